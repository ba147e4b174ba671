// The console's colours: 64 palette values under 8 emphasis states, as ARGB.
#pragma once

#include <cstdint>

// Index = emphasis << 6 | colour. Filled by hw_palette_init.
extern uint32_t hw_palette_argb[512];

// Computes the table from a model of the composite video signal; runs once
// per process, later calls do nothing.
void hw_palette_init();
