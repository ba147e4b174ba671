// Controller port reads; the shift and latch timing runs in the APU step.
#include "apu/apu.h"
#include "apu/apu_internal.h"

uint8_t apu_read_controller(int port) {
    port &= 1;
    apu_idle_steps = 0;
    const uint8_t bit = apu.shift[port] >> 7;
    apu.shift_delay[port] = 2;
    apu.strobed = 0;
    return bit;
}
