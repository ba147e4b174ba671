// Vabu's mapper chips: the G-101 (two switchable 8 KB PRG banks, eight 1 KB
// CHR banks) and the H3001, which adds a 16-bit CPU-cycle counter.
#include "cart/cart_boards.h"
#include "cart/hw_cart.h"

namespace {

// ---- G-101 (32). Submapper 1 is the one-screen wiring with the PRG mode
// tied low.

void g101_apply() {
    ZizCart& c = hw_cart;
    const bool one_screen = c.header.submapper == 1;
    // Swap exchanges slots 0 and 2: at 0 the switchable bank sits in slot 0 and the second-last
    // bank in slot 2, at 2 the other way round. Submapper 1 ignores ctrl bit 1, so it stays at 0.
    const int swap = (!one_screen && (c.ctrl & 2)) ? 2 : 0;
    const uint32_t last = last_prg8();
    map_prg8(swap, c.reg[0] & 0x1Fu);
    map_prg8(2 - swap, last - 1);
    map_prg8(1, c.reg[1] & 0x1Fu);
    map_prg8(3, last);
    // Mirroring codes are 0 horizontal, 1 vertical and 3 one-screen.
    c.mirroring = one_screen ? 3 : ((c.ctrl & 1) ? 0 : 1);
}

void g101_write(uint16_t addr, uint8_t value) {
    ZizCart& c = hw_cart;
    switch (addr >> 12) {
        case 0x8: c.reg[0] = value; break;
        case 0x9: c.ctrl = value; break;
        case 0xA: c.reg[1] = value; break;
        // CHR goes straight to its slot and returns, since g101_apply maps only PRG and mirroring.
        case 0xB: map_chr1(addr & 7, value); return;
        default: return;
    }
    g101_apply();
}

void g101_power_on() {
    g101_apply();
    map_chr8(0);
}

// ---- H3001 (65)

void h3001_apply() {
    ZizCart& c = hw_cart;
    // The fixed banks come from the first 512 KB.
    uint32_t banks8 = c.prg_banks4k / 2;
    // For example, 1 MB of PRG has 128 banks of 8 KB, so the fixed banks become 62 and 63 rather
    // than 126 and 127.
    if (banks8 > 64) banks8 = 64;
    const uint32_t last = banks8 - 1;
    const int swap = (c.ctrl & 0x80) ? 2 : 0;
    map_prg8(swap, c.reg[0]);
    map_prg8(2 - swap, last - 1);
    map_prg8(1, c.reg[1]);
    map_prg8(3, last);
    // Indexed by the top two register bits: 0x80 gives index 2, code 0, horizontal; 0x40 and 0xC0
    // both give a one-screen code.
    static constexpr uint8_t kMirroring[4] = {1, 2, 0, 2};
    c.mirroring = kMirroring[c.mirror_reg >> 6];
}

void h3001_write(uint16_t addr, uint8_t value) {
    ZizCart& c = hw_cart;
    switch (addr >> 12) {
        case 0x8: c.reg[0] = value; break;
        case 0xA: c.reg[1] = value; break;
        case 0xB: map_chr1(addr & 7, value); return;
        case 0x9:
            switch (addr & 7) {
                case 0: c.ctrl = value; break;
                case 1: c.mirror_reg = value; break;
                case 3:
                    c.irq_enable = value >> 7;
                    c.irq_out = 0;
                    return;
                case 4:
                    // The latch reaches the counter only here, so writes to selects 5 and 6 leave
                    // a running count alone. h3001_cpu_clock counts down and stops at zero: a
                    // latch of 3 fires on the third enabled cycle, a latch of 0 not at all.
                    c.irq_counter16 = c.irq_latch16;
                    c.irq_out = 0;
                    return;
                case 5: c.irq_latch16 = static_cast<uint16_t>((c.irq_latch16 & 0x00FF) | (value << 8)); return;
                case 6: c.irq_latch16 = static_cast<uint16_t>((c.irq_latch16 & 0xFF00) | value); return;
                default: return;
            }
            break;
        default: return;
    }
    h3001_apply();
}

void h3001_power_on() {
    hw_cart.reg[1] = 1;
    h3001_apply();
    // h3001_apply leaves CHR alone, so the slots need their first banks here.
    map_chr8(0);
}

}  // namespace

const ZizBoard kBoardG101{
    .number = 32,
    .name = "Vabu G-101",
    .caps = kBoardRamWindowPlain,
    .power_on = g101_power_on,
    .write_high = g101_write,
};

const ZizBoard kBoardH3001{
    .number = 65,
    .name = "Vabu H3001",
    .caps = kBoardRamWindowPlain,
    .power_on = h3001_power_on,
    .write_high = h3001_write,
    .cpu_clock = h3001_cpu_clock,
    .hash = cart_hash_vrc,
    .dump = cart_dump_vrc,
};
