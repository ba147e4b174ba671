// Simple latch boards: UxROM, UN1ROM, CNROM, CPROM, AxROM, GxROM and
// BNROM / NINA-001.
#include "cart/cart_boards.h"
#include "cart/hw_cart.h"

void discrete_write(uint16_t addr, uint8_t value) {
    ZizCart& c = hw_cart;
    switch (c.mapper) {
        case 2:
            c.latch = value;
            map_prg16(0, value);
            break;
        case 94:
            c.latch = hw_cart_bus_conflict(addr, value);
            map_prg16(0, (c.latch >> 2) & 7);
            break;
        case 3:
            c.latch = value;
            map_chr8(value);
            break;
        case 13:
            c.latch = hw_cart_bus_conflict(addr, value);
            map_chr4(1, c.latch & 3);
            break;
        case 7:
            c.latch = value;
            map_prg32(value & 7);
            c.mirroring = (value & 0x10) ? 3 : 2;
            break;
        case 66:
            c.latch = value;
            map_prg32((value >> 4) & 3);
            map_chr8(value & 3);
            break;
        default:
            break;
    }
}

void cprom_power_on() {
    nrom_reset();
    map_chr4(1, 0);
    hw_cart.mirroring = 1;
}

bool bnrom_is_nina001() {
    const ZizCartHeader& h = hw_cart.header;
    if (h.submapper == 1) return true;
    if (h.submapper != 0) return false;
    if (h.prg_rom_size == 0) return hw_cart.chr_banks1k > 8;
    return h.chr_rom_size > 8192;
}

void bnrom_write(uint16_t addr, uint8_t value) {
    ZizCart& c = hw_cart;
    if (bnrom_is_nina001()) {
        if (addr >= 0x8000) return;
        switch (addr) {
            case 0x7FFD: map_prg32(value & 1); break;
            case 0x7FFE: map_chr4(0, value & 0xF); break;
            case 0x7FFF: map_chr4(1, value & 0xF); break;
            default: break;
        }
        // The RAM under the registers takes the byte as well.
        if (addr >= 0x6000) cart_wram_write(addr, value);
        return;
    }
    if (addr < 0x8000) {
        if (addr >= 0x6000) cart_wram_write(addr, value);
        return;
    }
    c.latch = hw_cart_bus_conflict(addr, value);
    map_prg32(c.latch);
}
