// Multicart boards whose registers take the written address as data: the
// Caltron 6-in-1 (mapper 41) and Active Enterprises' boards (mapper 228),
// and the NSF cartridge (mapper 31) with its eight 4 KB PRG slots.
#include "cart/cart_boards.h"
#include "cart/hw_cart.h"

namespace {

// ---- Caltron 6-in-1 (41): the outer register at $6000-$67FF, the inner
// CHR bank at $8000-$FFFF only while the outer register allows it.

void caltron_apply() {
    const ZizCart& c = hw_cart;
    map_prg32(c.prg);
    map_chr8(c.latch | (c.chr0 << 2));
}

void caltron_write_low(uint16_t addr, uint8_t value) {
    ZizCart& c = hw_cart;
    if (addr >= 0x6000 && addr < 0x6800) {
        c.prg = addr & 7;
        c.chr0 = (addr >> 3) & 3;
        c.mirroring = (addr & 0x20) ? 0 : 1;
        caltron_apply();
    } else if (addr >= 0x6000) {
        cart_wram_write(addr, value);
    }
}

void caltron_write_high(uint16_t addr, uint8_t value) {
    ZizCart& c = hw_cart;
    if (!(c.prg & 4)) return;
    c.latch = hw_cart_bus_conflict(addr, value) & 3;
    caltron_apply();
}

void caltron_power_on() {
    nrom_reset();
    hw_cart.mirroring = 1;
}

// ---- Active Enterprises (228). Up to four PRG chips of 512 KB; a 1.5 MB
// image has no chip in the third place, and its third chip answers as
// the fourth.

void active_write(uint16_t addr, uint8_t value) {
    ZizCart& c = hw_cart;
    c.latch = addr & 0xFF;
    c.chr1 = addr >> 8;
    c.chr0 = value & 3;
    const unsigned chip = (addr >> 11) & 3;
    const bool action52 = c.prg_len == 0x180000;
    const uint32_t base = (chip == 3 && action52) ? 64 : chip * 32;
    const uint32_t bank = base | ((addr >> 6) & 0x1F);
    if (action52 && chip == 2) {
        for (uint32_t& off : c.prg_off) off = 1u << 30;  // unmapped: open bus
    } else if (addr & 0x20) {
        map_prg16(0, bank);
        map_prg16(1, bank);
    } else {
        map_prg32(bank >> 1);
    }
    map_chr8(((addr & 0xFu) << 2) | (value & 3u));
    c.mirroring = (addr & 0x2000) ? 0 : 1;
}

void active_power_on() { active_write(0x8000, 0); }

// ---- NSF cartridge (31): a 4 KB bank per CPU slot, written at $5000-$5FFF.

void nsf_write_low(uint16_t addr, uint8_t value) {
    ZizCart& c = hw_cart;
    if (addr >= 0x5000 && addr < 0x6000) {
        c.reg[addr & 7] = value;
        c.prg_off[addr & 7] = (value & (c.prg_banks4k - 1)) << 12;
    } else if (addr >= 0x6000) {
        cart_wram_write(addr, value);
    }
}

void nsf_power_on() {
    ZizCart& c = hw_cart;
    for (int i = 0; i < 7; ++i) c.prg_off[i] = 0;
    c.prg_off[7] = (c.prg_banks4k - 1) << 12;
    map_chr8(0);
}

}  // namespace

const ZizBoard kBoardCaltron{
    .number = 41,
    .name = "Caltron 6-in-1",
    .power_on = caltron_power_on,
    .write_high = caltron_write_high,
    .write_low = caltron_write_low,
};

const ZizBoard kBoardActive{
    .number = 228,
    .name = "Active Enterprises",
    .caps = kBoardRamWindowPlain,
    .power_on = active_power_on,
    .write_high = active_write,
};

// Its registers end at $5FFF: the RAM window is the plain RAM rule.
const ZizBoard kBoardNsf{
    .number = 31,
    .name = "NSF cartridge",
    .caps = kBoardRamWindowPlain,
    .power_on = nsf_power_on,
    .write_low = nsf_write_low,
};
