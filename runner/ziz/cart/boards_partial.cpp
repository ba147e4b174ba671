// Rows of boards whose counters, PPU watches, nametable routing or state
// values are built but whose registers are not. They are not in MAPPERS:
// no image of them loads, and binding one by number (as the tests of those
// parts do) drives the built parts through the framework. When a board is
// built, its row moves to its family's file, complete, and into MAPPERS.
#include "cart/cart_boards.h"
#include "cart/hw_cart.h"

namespace {

// Battery slot 0 with the board RAM kept in exram behind the usual parts.
int exram_save_slot(int slot, ZizCartPart out[3], bool kept, size_t size) {
    int n = cart_standard_save_slot(slot, out);
    if (n && kept) out[n++] = {hw_cart.exram, size};
    return n;
}
int mmc5_save_slot(int slot, ZizCartPart out[3]) {
    const ZizCartHeader& h = hw_cart.header;
    return exram_save_slot(slot, out, h.battery || h.prg_nvram_size, sizeof hw_cart.exram);
}

constexpr ZizBoard kMmc5{
    .number = 5,
    .name = "MMC5",
    .ram_default = 1,
    .caps = BOARD_LOW_WRITES,
    .exram_state = 1024,
    .save_slot = mmc5_save_slot,
    .hash = cart_hash_mmc5,
};

}  // namespace

// In the order of the full table.
const ZizBoard* const BOARDS_PARTIAL[] = {
    &kMmc5,
};
const size_t BOARDS_PARTIAL_COUNT = sizeof(BOARDS_PARTIAL) / sizeof(BOARDS_PARTIAL[0]);
