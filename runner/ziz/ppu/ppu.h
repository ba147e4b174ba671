// PPU entry points called from the master clock and the CPU bus.
#pragma once

#include <cstdint>

// PPU state. Only the two fields the clock samples for NMI exist so far.
struct ZizPpu {
    uint8_t nmi_enable;  // PPUCTRL bit 7
    uint8_t vblank;      // vertical-blank flag of PPUSTATUS
};
extern ZizPpu ppu;

void ppu_dot();
void ppu_half_dot();
uint8_t ppu_read(uint16_t addr);
void ppu_write(uint16_t addr, uint8_t value);
