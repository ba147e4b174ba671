// MMC2 and MMC4: PRG banking plus two CHR latches flipped by pattern
// fetches of the $FD / $FE tiles.
#include "cart/cart_boards.h"
#include "cart/hw_cart.h"

namespace {

void mmc2_map_chr() {
    ZizCart& c = hw_cart;
    map_chr4(0, c.reg[c.chr0 & 1]);
    map_chr4(1, c.reg[2 + (c.chr1 & 1)]);
}

}  // namespace

void mmc2_write(uint16_t addr, uint8_t value) {
    ZizCart& c = hw_cart;
    if (addr < 0xA000) return;
    if (addr < 0xB000) {
        c.prg = value & 0xF;
        if (c.mapper == 9) {
            map_prg8(0, c.prg);
        } else {
            map_prg16(0, c.prg);
        }
        return;
    }
    if (addr < 0xF000) {
        c.reg[(addr >> 12) - 0xB] = value & 0x1F;
        mmc2_map_chr();
        return;
    }
    c.mirroring = (value & 1) ? 0 : 1;
}

void mmc2_latch_take() {
    ZizCart& c = hw_cart;
    c.pattern_pending = 0;
    const uint16_t a = c.pattern_addr;
    // The MMC2's lower latch reacts to one exact address, every other latch
    // to the eight addresses of the tile's upper plane.
    const uint16_t key = (c.mapper == 10 || (a & 0x1000)) ? (a & 0x1FF8) : a;
    switch (key) {
        case 0x0FD8: c.chr0 = 0; break;
        case 0x0FE8: c.chr0 = 1; break;
        case 0x1FD8: c.chr1 = 0; break;
        case 0x1FE8: c.chr1 = 1; break;
        default: return;
    }
    mmc2_map_chr();
}

void mmc2_power_on() {
    ZizCart& c = hw_cart;
    if (c.mapper == 9) {
        const uint32_t banks8k = c.prg_banks4k / 2;
        map_prg8(0, 0);
        map_prg8(1, banks8k - 3);
        map_prg8(2, banks8k - 2);
        map_prg8(3, banks8k - 1);
        map_chr8(0);
    } else {
        uxrom_reset();
    }
    c.chr0 = c.chr1 = 1;
    mmc2_map_chr();
}
