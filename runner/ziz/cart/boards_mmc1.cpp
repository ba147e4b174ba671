// MMC1 and MMC1A: the five-write serial port and its banking, including the
// 512 KB boards whose outer PRG bank follows the CHR register in use.
#include "cart/cart_boards.h"
#include "cart/hw_cart.h"
#include "machine/hw_bus.h"

namespace {

constexpr uint32_t kKiB = 1024;

// The chips the shared handlers tell apart (ZizBoard::variant).
enum Mmc1Chip : uint8_t {
    kMmc1,   // the MMC1 (submapper 3 says the board carries an MMC1A)
    kMmc1a,
};

// The MMC1A keeps PRG bit 3 for the fixed bank and has no RAM disable bit.
bool mmc1a_rule() { return board_variant() == kMmc1a || hw_cart.header.submapper == 3; }

constexpr uint32_t kOuterBankPrg = 256 * kKiB;

// A12 selects the CHR register in use; in 4 KB CHR mode that re-banks.
void mmc1_watch(uint16_t vbus) {
    ZizCart& c = hw_cart;
    const uint8_t a = (vbus >> 12) & 1;
    if (a == c.a12) return;
    c.a12 = a;
    if (c.ctrl & 0x10) mmc1_apply();
}

// Up to 256 KB the A12-selected CHR register only banks CHR.
bool mmc1_may_run_late() { return hw_cart.prg_len <= kOuterBankPrg; }

// With the outer PRG bank in the CHR registers (4 KB CHR mode), the PRG
// mapping follows A12 while the two registers' bit 4 differ.
bool mmc1_prg_is_stable() {
    const ZizCart& c = hw_cart;
    if (!(c.ctrl & 0x10)) return true;
    return ((c.chr0 ^ c.chr1) & 0x10) == 0;
}

// What the CHR register in use drives of the PRG RAM, by the board's
// memory sizes: its 8 KB page from bit 4 (16 KB or more beside more than 8
// KB of CHR), bits 2-3 (32 KB and more) or bit 3 (16 KB), or its disable
// from bit 4 (8 KB beside at most 8 KB of CHR and 256 KB of PRG). Otherwise
// nothing: only the CPU's registers move the window.
enum class RamLines : uint8_t { None, PageBit4, PageBits23, PageBit3, DisableBit4 };

RamLines ram_lines() {
    const ZizCart& c = hw_cart;
    if (c.wram_size >= 16 * kKiB && c.chr_banks1k >= 9) return RamLines::PageBit4;
    if (c.wram_size >= 32 * kKiB) return RamLines::PageBits23;
    if (c.wram_size >= 16 * kKiB) return RamLines::PageBit3;
    if (c.wram_size == 8 * kKiB && c.prg_banks4k <= 64 && c.chr_banks1k <= 8) return RamLines::DisableBit4;
    return RamLines::None;
}

// Where A12 picks the CHR register (4 KB CHR mode) the PPU moves whatever
// the register drives; a board whose RAM takes nothing from it has a plain
// window.
bool mmc1_ram_window_plain() { return ram_lines() == RamLines::None; }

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
    bool disable = !rule_a && prg_high;
    switch (ram_lines()) {
        case RamLines::PageBit4: page = (sel >> 4) & 1; break;
        case RamLines::PageBits23: page = (sel >> 2) & 3; break;
        case RamLines::PageBit3: page = (sel >> 3) & 1; break;
        case RamLines::DisableBit4: disable = disable || (sel & 0x10); break;
        case RamLines::None: break;
    }
    c.wram_off = page * 8 * kKiB;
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

// The MMC1A differs from the MMC1 only in rules its routines take from the
// row's variant.
constexpr ZizBoard mmc1_row(uint32_t number, const char* name, Mmc1Chip chip) {
    return {
        .number = number,
        .name = name,
        .watch = ZizWatch::A12Banking,
        .ram_default = 1,
        .variant = chip,
        .power_on = mmc1_power_on,
        .write_high = mmc1_write,
        .ram_window_plain = mmc1_ram_window_plain,
        .ppu_watch = mmc1_watch,
        .a12_may_run_late = mmc1_may_run_late,
        .prg_is_stable = mmc1_prg_is_stable,
    };
}

const ZizBoard kBoardMmc1 = mmc1_row(1, "MMC1", kMmc1);
const ZizBoard kBoardMmc1a = mmc1_row(155, "MMC1A", kMmc1a);
