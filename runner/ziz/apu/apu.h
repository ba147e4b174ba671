// APU, DMA and controller-port entry points called from the master clock
// and the CPU bus.
#pragma once

#include <cstdint>

void apu_cycle();
void apu_sample_irq();
uint8_t apu_read_status();
void apu_write(uint16_t addr, uint8_t value);

bool dma_wants_cycle();
void dma_cycle();
void dma_end_of_cycle();
bool hw_oam_dma_active();
uint8_t apu_read_controller(int port);
