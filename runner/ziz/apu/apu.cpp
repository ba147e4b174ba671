#include "apu/apu.h"

#include "machine/hw_bus.h"

// The APU, its DMA unit and the controller ports are not built yet: nothing
// runs per cycle, no cycle is stolen and the registers read as the bus.
void apu_cycle() {}
void apu_sample_irq() {}
uint8_t apu_read_status() { return hw.internal_bus; }
void apu_write(uint16_t, uint8_t) {}

bool dma_wants_cycle() { return false; }
void dma_cycle() {}
void dma_end_of_cycle() {}
bool hw_oam_dma_active() { return false; }
uint8_t apu_read_controller(int) { return 0; }
