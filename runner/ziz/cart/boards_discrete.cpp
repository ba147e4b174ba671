// Simple latch boards: NROM, UxROM, UN1ROM, CNROM, CPROM, AxROM, GxROM and
// BNROM / NINA-001.
#include "cart/cart_boards.h"
#include "cart/hw_cart.h"

namespace {

// UxROM, CNROM and AxROM have bus conflicts only with submapper 2.
uint8_t conflict_with_submapper2(uint16_t addr, uint8_t value) {
    return hw_cart.header.submapper == 2 ? hw_cart_bus_conflict(addr, value) : value;
}

void uxrom_write(uint16_t addr, uint8_t value) {
    hw_cart.latch = conflict_with_submapper2(addr, value);
    map_prg16(0, hw_cart.latch);
}

void un1rom_write(uint16_t addr, uint8_t value) {
    hw_cart.latch = hw_cart_bus_conflict(addr, value);
    map_prg16(0, (hw_cart.latch >> 2) & 7);
}

void cnrom_write(uint16_t addr, uint8_t value) {
    hw_cart.latch = conflict_with_submapper2(addr, value);
    map_chr8(hw_cart.latch);
}

void cprom_write(uint16_t addr, uint8_t value) {
    hw_cart.latch = hw_cart_bus_conflict(addr, value);
    map_chr4(1, hw_cart.latch & 3);
}

void axrom_write(uint16_t addr, uint8_t value) {
    ZizCart& c = hw_cart;
    c.latch = conflict_with_submapper2(addr, value);
    map_prg32(c.latch & 7);
    c.mirroring = (c.latch & 0x10) ? 3 : 2;
}

void gxrom_write(uint16_t, uint8_t value) {
    hw_cart.latch = value;
    map_prg32((value >> 4) & 3);
    map_chr8(value & 3);
}

void cprom_power_on() {
    nrom_reset();
    map_chr4(1, 0);
    hw_cart.mirroring = 1;
}

// BNROM / NINA-001 (34): the NINA-001 wiring has registers at $7FFD-$7FFF,
// the BNROM a latch at $8000-$FFFF.
bool bnrom_is_nina001() {
    const ZizCartHeader& h = hw_cart.header;
    if (h.submapper == 1) return true;
    if (h.submapper != 0) return false;
    if (h.prg_rom_size == 0) return hw_cart.chr_banks1k > 8;
    return h.chr_rom_size > 8192;
}

void bnrom_write_low(uint16_t addr, uint8_t value) {
    if (bnrom_is_nina001()) {
        switch (addr) {
            case 0x7FFD: map_prg32(value & 1); break;
            case 0x7FFE: map_chr4(0, value & 0xF); break;
            case 0x7FFF: map_chr4(1, value & 0xF); break;
            default: break;
        }
    }
    // The RAM under the registers takes the byte as well.
    if (addr >= 0x6000) cart_wram_write(addr, value);
}

void bnrom_write_high(uint16_t addr, uint8_t value) {
    if (bnrom_is_nina001()) return;
    hw_cart.latch = hw_cart_bus_conflict(addr, value);
    map_prg32(hw_cart.latch);
}

// The BNROM's window is the RAM rule; the NINA-001's has its registers.
bool bnrom_ram_window_plain() { return !bnrom_is_nina001(); }

// Without an image header (no PRG ROM size) the board has 8 KB of RAM when
// its CHR is larger than 8 KB.
void bnrom_power_on() {
    nrom_reset();
    ZizCart& c = hw_cart;
    if (c.header.prg_rom_size != 0) return;
    const uint8_t present = c.chr_banks1k > 8;
    c.wram_size = present ? 8192 : 0;
    c.wram_present = c.wram_readable = c.wram_writable = present;
}

}  // namespace

const ZizBoard kBoardNrom = cart_latch_row(0, "NROM", nullptr, nullptr);
const ZizBoard kBoardUxrom = cart_latch_row(2, "UxROM", uxrom_reset, uxrom_write);
const ZizBoard kBoardUn1rom = cart_latch_row(94, "UN1ROM", uxrom_reset, un1rom_write);
const ZizBoard kBoardCnrom = cart_latch_row(3, "CNROM", cnrom_reset, cnrom_write);
const ZizBoard kBoardCprom = cart_latch_row(13, "CPROM", cprom_power_on, cprom_write);
const ZizBoard kBoardAxrom = cart_latch_row(7, "AxROM", axrom_reset, axrom_write);
const ZizBoard kBoardGxrom = cart_latch_row(66, "GxROM", gxrom_reset, gxrom_write);

const ZizBoard kBoardBnrom{
    .number = 34,
    .name = "BNROM / NINA-001",
    .power_on = bnrom_power_on,
    .write_high = bnrom_write_high,
    .write_low = bnrom_write_low,
    .ram_window_plain = bnrom_ram_window_plain,
};
