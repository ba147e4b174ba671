#include "ppu/ppu.h"

#include "machine/hw_bus.h"

ZizPpu ppu;

// The dot machine is not built yet: the PPU does nothing per dot and its
// registers do not answer, so reads see the bus value.
void ppu_dot() {}
void ppu_half_dot() {}
uint8_t ppu_read(uint16_t) { return hw.data_bus; }
void ppu_write(uint16_t, uint8_t) {}
