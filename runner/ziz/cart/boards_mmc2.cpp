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

// The MMC2 maps an 8 KB bank at $8000, the MMC4 a 16 KB one.
void mmc2_write(uint16_t addr, uint8_t value, bool mmc4) {
    ZizCart& c = hw_cart;
    if (addr < 0xA000) return;
    if (addr < 0xB000) {
        c.prg = value & 0xF;
        if (mmc4) {
            map_prg16(0, c.prg);
        } else {
            map_prg8(0, c.prg);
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

void mmc2_write_high(uint16_t addr, uint8_t value) { mmc2_write(addr, value, false); }
void mmc4_write_high(uint16_t addr, uint8_t value) { mmc2_write(addr, value, true); }

// The MMC2's lower latch reacts to one exact address, every other latch to
// the eight addresses of the tile's upper plane.
void latch_take(bool mmc4) {
    ZizCart& c = hw_cart;
    if (!c.pattern_pending) return;
    c.pattern_pending = 0;
    const uint16_t a = c.pattern_addr;
    const uint16_t key = (mmc4 || (a & 0x1000)) ? (a & 0x1FF8) : a;
    switch (key) {
        case 0x0FD8: c.chr0 = 0; break;
        case 0x0FE8: c.chr0 = 1; break;
        case 0x1FD8: c.chr1 = 0; break;
        case 0x1FE8: c.chr1 = 1; break;
        default: return;
    }
    mmc2_map_chr();
}

void mmc2_latch_take() { latch_take(false); }
void mmc4_latch_take() { latch_take(true); }

void latches_power_on() {
    ZizCart& c = hw_cart;
    c.chr0 = c.chr1 = 1;
    mmc2_map_chr();
}

// MMC2: 8 KB bank 0 at $8000, the last three 8 KB banks behind it.
void mmc2_power_on() {
    const uint32_t banks8k = hw_cart.prg_banks4k / 2;
    map_prg8(0, 0);
    map_prg8(1, banks8k - 3);
    map_prg8(2, banks8k - 2);
    map_prg8(3, banks8k - 1);
    map_chr8(0);
    latches_power_on();
}

void mmc4_power_on() {
    uxrom_reset();
    latches_power_on();
}

constexpr ZizBoard latch_row(uint32_t number, const char* name, uint8_t ram_default, void (*power_on)(),
                             void (*write_high)(uint16_t, uint8_t), void (*fetch_latch)()) {
    return {
        .number = number,
        .name = name,
        .ram_default = ram_default,
        .caps = kBoardRamWindowPlain,
        .power_on = power_on,
        .write_high = write_high,
        .fetch_latch = fetch_latch,
        .hash = cart_hash_pattern_latch,
        .dump = cart_dump_pattern_latch,
    };
}

}  // namespace

const ZizBoard kBoardMmc2 = latch_row(9, "MMC2", 0, mmc2_power_on, mmc2_write_high, mmc2_latch_take);
const ZizBoard kBoardMmc4 = latch_row(10, "MMC4", 1, mmc4_power_on, mmc4_write_high, mmc4_latch_take);
