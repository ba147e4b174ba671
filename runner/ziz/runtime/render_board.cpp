// The MMC5 board is not built yet, so no cartridge with its mapper can be
// loaded; until it is, its pattern addresses follow the common slot table.
// With the board this becomes hw_cart_mmc5_chr_index.
#include "runtime/render_board.h"

#include "cart/hw_cart.h"

uint32_t ziz_render_mmc5_chr_index(uint16_t address) {
    return hw_cart.chr_off[(address >> 10) & 7] | (address & 0x3FFu);
}
