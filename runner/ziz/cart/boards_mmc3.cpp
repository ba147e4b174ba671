// MMC3 with its TxSROM and TQROM wirings, and the Namco 108 family that
// shares its banking without the IRQ counter. The counter itself runs off
// the PPU address bus (cart_irq.cpp).
#include <cstdint>

#include "cart/cart_boards.h"
#include "cart/hw_cart.h"

namespace {

// The wirings the shared MMC3 and Namco 108 handlers tell apart
// (ZizBoard::variant).
enum Mmc3Wiring : uint8_t {
    kMmc3Plain,            // the chip's own CHR banking and mirroring
    kMmc3TxsromMirroring,  // the CHR banks drive CIRAM A10; $A000 changes nothing
    kMmc3TqromChrRam,      // bank bit 6 maps 8 KB of CHR RAM instead of ROM
    kMmc3ChrA16FromA12,    // CHR A16 follows PPU A12
    kMmc3ChrA16OneScreen,  // the same, and writes pick a one-screen page by bit 6
    kMmc3Dxrom,            // DxROM: submapper 1 has no PRG banking
};

// One 1 KB CHR slot from a bank value, by the board's CHR wiring.
inline void mmc3_chr_slot(int slot, uint32_t value) {
    ZizCart& c = hw_cart;
    switch (board_variant()) {
        case kMmc3ChrA16FromA12:
        case kMmc3ChrA16OneScreen:
            // CHR A16 follows PPU A12.
            value = (value & 0x3F) | (slot >= 4 ? 0x40u : 0u);
            break;
        case kMmc3TqromChrRam:
            if (value & 0x40) {
                c.chr_off[slot] = c.chr_ram_off + (value & 7) * 1024u;
                c.chr_writable[slot] = 1;
                return;
            }
            value &= 0x3F;
            c.chr_writable[slot] = 0;
            map_chr1(slot, value);
            return;
        default:
            break;
    }
    map_chr1(slot, value);
    c.chr_writable[slot] = c.chr_is_ram;
}

}  // namespace

void mmc3_apply() {
    ZizCart& c = hw_cart;
    const uint32_t last = last_prg8();
    if (board_variant() == kMmc3Dxrom && c.header.submapper == 1) {
        for (uint32_t i = 0; i < 8; ++i) c.prg_off[i] = (i & (c.prg_banks4k - 1)) << 12;
    } else if (c.bank_select & 0x40) {
        map_prg8(0, last - 1);
        map_prg8(1, c.reg[7]);
        map_prg8(2, c.reg[6]);
        map_prg8(3, last);
    } else {
        map_prg8(0, c.reg[6]);
        map_prg8(1, c.reg[7]);
        map_prg8(2, last - 1);
        map_prg8(3, last);
    }

    // Slots 0-3 hold the two 2 KB banks, slots 4-7 the four 1 KB banks;
    // bit 7 of the bank select swaps the halves.
    const int swap = (c.bank_select & 0x80) ? 4 : 0;
    mmc3_chr_slot(0 ^ swap, c.reg[0] & 0xFEu);
    mmc3_chr_slot(1 ^ swap, c.reg[0] | 1u);
    mmc3_chr_slot(2 ^ swap, c.reg[1] & 0xFEu);
    mmc3_chr_slot(3 ^ swap, c.reg[1] | 1u);
    for (int i = 0; i < 4; ++i) mmc3_chr_slot((4 + i) ^ swap, c.reg[2 + i]);
}

void mmc3_write(uint16_t addr, uint8_t value) {
    ZizCart& c = hw_cart;
    switch (addr & 0xE001) {
        case 0x8000:
            c.bank_select = value;
            mmc3_apply();
            break;
        case 0x8001:
            c.reg[c.bank_select & 7] = value;
            mmc3_apply();
            break;
        case 0xA000:
            c.mirror_reg = value;
            if (board_variant() != kMmc3TxsromMirroring) c.mirroring = (value & 1) ? 0 : 1;
            break;
        case 0xA001:
            c.ram_protect = value;
            c.wram_readable = (value & 0x80) ? 1 : 0;
            c.wram_writable = ((value & 0xC0) == 0x80) ? 1 : 0;
            break;
        case 0xC000:
            c.irq_latch = value;
            break;
        case 0xC001:
            c.irq_counter = 0;
            c.irq_reload = 1;
            break;
        case 0xE000:
            c.irq_enable = 0;
            c.irq_out = 0;
            break;
        default:  // $E001
            c.irq_enable = 1;
            break;
    }
}

namespace {

// The counter's clocks from now that cannot raise the IRQ: the clock that
// leaves the counter at 0 raises it; a reload (pending, or from 0) takes
// one clock first.
uint32_t mmc3_clocks_before_irq() {
    const ZizCart& c = hw_cart;
    if (!c.irq_enable) return UINT32_MAX;
    if (c.irq_reload || c.irq_counter == 0) return c.irq_latch;
    return static_cast<uint32_t>(c.irq_counter) - 1;
}

// The watch only clocks the counter, except while tracing it.
bool mmc3_may_run_late() { return !mmc3_trace_on(); }

// TxSROM: the CIRAM page is bit 7 of the CHR register that maps the pattern
// slot of the quarter's number.
uint16_t txsrom_nt_a10(uint16_t vbus) {
    const ZizCart& c = hw_cart;
    const unsigned q = (vbus >> 10) & 3;
    const unsigned b = (c.bank_select & 0x80) ? (q ^ 4) : q;
    return static_cast<uint16_t>(((c.reg[b < 4 ? (b >> 1) : (2 + q)] >> 7) & 1) << 10);
}

// Namco 118 with CHR A15 = CIRAM A10: bit 5 of the 2 KB CHR register.
uint16_t namco118_95_nt_a10(uint16_t vbus) {
    return static_cast<uint16_t>(((hw_cart.reg[(vbus & 0x0800) ? 1 : 0] >> 5) & 1) << 10);
}

}  // namespace

void mmc3_power_on() {
    ZizCart& c = hw_cart;
    c.bank_select = 0;
    for (int i = 0; i < 7; ++i) c.reg[i] = 0;
    c.reg[7] = 1;
    c.irq_latch = c.irq_counter = c.irq_reload = c.irq_enable = c.irq_out = 0;
    c.a12_low_cycle = 0;
    c.wram_readable = c.wram_writable = 1;
    mmc3_apply();
    c.mirroring = 1;
}

void namco108_write(uint16_t addr, uint8_t value) {
    ZizCart& c = hw_cart;
    if (board_variant() == kMmc3ChrA16OneScreen) c.mirroring = (value & 0x40) ? 3 : 2;
    if (addr >= 0xA000) return;
    if (!(addr & 1)) {
        c.bank_select = value & 7;
    } else {
        c.reg[c.bank_select] = value & (c.bank_select < 6 ? 0x3F : 0x0F);
    }
    mmc3_apply();
}

void namco108_power_on() {
    hw_cart.reg[7] = 1;
    mmc3_apply();
    if (board_variant() == kMmc3ChrA16OneScreen) hw_cart.mirroring = 2;
}

namespace {

void namco109_map() {
    const ZizCart& c = hw_cart;
    map_prg8(0, c.reg[6] & 0xF);
    map_prg8(1, c.reg[7] & 0xF);
    for (int i = 0; i < 4; ++i) map_chr2(2 * i, c.reg[2 + i]);
}

}  // namespace

void namco109_write(uint16_t addr, uint8_t value) {
    ZizCart& c = hw_cart;
    if (addr >= 0xA000) return;
    if (!(addr & 1)) {
        c.bank_select = value & 7;
    } else {
        c.reg[c.bank_select] = value & 0x3F;
    }
    namco109_map();
}

void namco109_power_on() {
    uxrom_reset();
    hw_cart.reg[7] = 1;
    for (int i = 0; i < 4; ++i) map_chr2(2 * i, 0);
}

// The MMC3 wirings share the chip's handlers; the routines take the CHR and
// mirroring differences from the row's variant.
constexpr ZizBoard mmc3_row(uint32_t number, const char* name, uint8_t ram_default, Mmc3Wiring wiring,
                            uint16_t (*nt_a10)(uint16_t) = nullptr) {
    return {
        .number = number,
        .name = name,
        .watch = ZizWatch::A12Counter,
        .ram_default = ram_default,
        .variant = wiring,
        .caps = kBoardRamWindowPlain,
        .power_on = mmc3_power_on,
        .write_high = mmc3_write,
        .ppu_watch = mmc3_a12_watch,
        .a12_clocks_before_irq = mmc3_clocks_before_irq,
        .a12_may_run_late = mmc3_may_run_late,
        .nt_a10 = nt_a10,
    };
}

// The Namco 108 family likewise, without the IRQ counter.
constexpr ZizBoard namco108_row(uint32_t number, const char* name, Mmc3Wiring wiring,
                                uint16_t (*nt_a10)(uint16_t) = nullptr) {
    return {
        .number = number,
        .name = name,
        .variant = wiring,
        .caps = kBoardRamWindowPlain,
        .power_on = namco108_power_on,
        .write_high = namco108_write,
        .nt_a10 = nt_a10,
    };
}

const ZizBoard kBoardMmc3 = mmc3_row(4, "MMC3", 1, kMmc3Plain);
const ZizBoard kBoardTxsrom = mmc3_row(118, "TxSROM", 1, kMmc3TxsromMirroring, txsrom_nt_a10);
const ZizBoard kBoardTqrom = mmc3_row(119, "TQROM", 0, kMmc3TqromChrRam);
const ZizBoard kBoardDxrom = namco108_row(206, "DxROM", kMmc3Dxrom);
const ZizBoard kBoardNamco118_88 = namco108_row(88, "Namco 118 (CHR A16 = PPU A12)", kMmc3ChrA16FromA12);
const ZizBoard kBoardNamco118_95 =
    namco108_row(95, "Namco 118 (CHR A15 = CIRAM A10)", kMmc3Plain, namco118_95_nt_a10);
const ZizBoard kBoardNamco118_154 =
    namco108_row(154, "Namco 118 (CHR A16 = PPU A12, one-screen)", kMmc3ChrA16OneScreen);

const ZizBoard kBoardNamco109{
    .number = 76,
    .name = "Namco 109",
    .caps = kBoardRamWindowPlain,
    .power_on = namco109_power_on,
    .write_high = namco109_write,
};
