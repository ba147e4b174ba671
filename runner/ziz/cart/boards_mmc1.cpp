// MMC1 and MMC1A: the five-write serial port and its banking, including the
// 512 KB boards whose outer PRG bank follows the CHR register in use.
#include "cart/cart_boards.h"
#include "cart/hw_cart.h"
#include "machine/hw_bus.h"

namespace {

constexpr uint32_t KB = 1024;

// The MMC1A keeps PRG bit 3 for the fixed bank and has no RAM disable bit.
bool mmc1a_rule() { return hw_cart.mapper == 155 || hw_cart.header.submapper == 3; }

}  // namespace

void mmc1_apply() {
    ZizCart& c = hw_cart;
    const uint8_t sub = c.header.submapper;
    const bool rule_a = mmc1a_rule();

    if (sub == 7) {
        c.mirroring = c.header.vertical ? 1 : 0;
    } else {
        static const uint8_t kMirror[4] = {2, 3, 1, 0};
        c.mirroring = kMirror[c.ctrl & 3];
    }

    const uint8_t sel = ((c.ctrl & 0x10) && c.a12) ? c.chr1 : c.chr0;
    const bool big_prg = c.prg_banks4k > 64;
    const uint32_t outer = big_prg ? (sel & 0x10u) : 0u;
    const uint32_t prg = c.prg;
    const bool prg_high = (prg & 0x10) != 0;

    if (sub == 5) {
        for (uint32_t i = 0; i < 8; ++i) c.prg_off[i] = (i & (c.prg_banks4k - 1)) << 12;
    } else {
        switch ((c.ctrl >> 2) & 3) {
            case 0:
            case 1:
                map_prg16(0, outer | (prg & 0xE));
                map_prg16(1, outer | (prg & 0xF) | 1);
                break;
            case 2:
                map_prg16(0, outer | ((rule_a && prg_high) ? (prg & 8) : 0));
                map_prg16(1, outer | (prg & 0xF));
                break;
            default:
                map_prg16(0, outer | (prg & 0xF));
                map_prg16(1, (rule_a && prg_high) ? (outer | (prg & 8) | 7) : (outer | 15));
                break;
        }
    }

    if (c.ctrl & 0x10) {
        map_chr4(0, c.chr0);
        map_chr4(1, c.chr1);
    } else {
        map_chr8(c.chr0 >> 1);
    }

    uint32_t page = 0;
    if (c.wram_size >= 16 * KB && c.chr_banks1k >= 9)
        page = (sel >> 4) & 1;
    else if (c.wram_size >= 32 * KB)
        page = (sel >> 2) & 3;
    else if (c.wram_size >= 16 * KB)
        page = (sel >> 3) & 1;
    c.wram_off = page * 8 * KB;

    bool disable = !rule_a && prg_high;
    if (c.wram_size == 8 * KB && !big_prg && c.chr_banks1k <= 8 && (sel & 0x10)) disable = true;
    c.wram_readable = c.wram_writable = disable ? 0 : 1;
}

void mmc1_write(uint16_t addr, uint8_t value) {
    ZizCart& c = hw_cart;
    // The second write of a read-modify-write lands on the next cycle and
    // is not seen by the serial port.
    if (hw.cycles == c.write_cycle + 1) return;
    c.write_cycle = hw.cycles;

    if (value & 0x80) {
        c.shift = 0;
        c.shift_count = 0;
        c.ctrl |= 0x0C;
        mmc1_apply();
        return;
    }
    c.shift = static_cast<uint8_t>((c.shift >> 1) | ((value & 1) << 4));
    if (++c.shift_count < 5) return;
    switch ((addr >> 13) & 3) {
        case 0: c.ctrl = c.shift; break;
        case 1: c.chr0 = c.shift; break;
        case 2: c.chr1 = c.shift; break;
        default: c.prg = c.shift; break;
    }
    c.shift = 0;
    c.shift_count = 0;
    mmc1_apply();
}

void mmc1_power_on() {
    ZizCart& c = hw_cart;
    c.ctrl = 0x0C;
    c.chr0 = c.chr1 = c.prg = 0;
    mmc1_apply();
}
