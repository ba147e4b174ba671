// Whole instructions without the cycle-by-cycle bus. Translated code that
// knows an instruction touches only internal RAM and PRG ROM may run it in
// one step, when nothing else on the bus has work during its cycles: the
// PPU steps are owed anyway, the APU only counts, no DMA, board clock,
// tracer or interrupt is in play. The machine state afterwards is the one
// the cycle-by-cycle path leaves.
#pragma once

#include <cstdint>

#include "apu/apu.h"
#include "cart/hw_cart.h"
#include "machine/hw_bus.h"

// Tests the conditions that hold until the next bus cycle (see above) and
// sets hw_sched.fast_ok.
bool hw_fast_check();

// hw_fast_room with no PPU steps owed yet (the PPU was just brought up to
// date): owing starts here when the PPU may lag `n` cycles.
bool hw_fast_room_start(uint32_t n);

// Whether the next `n` cycles may run in one step.
[[gnu::always_inline]] inline bool hw_fast_room(uint32_t n) {
    if (!hw_sched.fast_ok && !hw_fast_check()) return false;
    if (hw_sched.ppu_lag == 0) return hw_fast_room_start(n);
    return hw_sched.ppu_lag + 12 * n <= hw_sched.ppu_horizon && apu_idle_steps >= n;
}

// hw_fast_room right after cycles run in one step (hw_fast_cycles, with no
// bus cycle since): the conditions are known to hold and owing has started,
// so only the room is left to test.
[[gnu::always_inline]] inline bool hw_fast_room_more(uint32_t n) {
    return hw_sched.ppu_lag + 12 * n <= hw_sched.ppu_horizon && apu_idle_steps >= n;
}

// How many passes of `n` cycles in a row the bus has room for now, when
// each pass starts by testing hw_fast_room(room): the passes one at a time
// would find room exactly this many times. 0 before owing has started (the
// first pass's test may move the horizon) or while the conditions are not
// known to hold.
[[gnu::always_inline]] inline uint32_t hw_fast_repeats(uint32_t room, uint32_t n) {
    if (!hw_sched.fast_ok || hw_sched.ppu_lag == 0) return 0;
    if (hw_sched.ppu_lag + 12 * room > hw_sched.ppu_horizon || apu_idle_steps < room) return 0;
    const uint32_t by_ppu = (hw_sched.ppu_horizon - hw_sched.ppu_lag - 12 * room) / (12 * n) + 1;
    const uint32_t by_apu = (apu_idle_steps - room) / n + 1;
    return by_ppu < by_apu ? by_ppu : by_apu;
}

// Accounts `n` cycles run in one step (n <= the room tested); the last one
// accessed `addr` (reading when `read`) with `value` on the bus.
[[gnu::always_inline]] inline void hw_fast_cycles(uint32_t n, uint16_t addr, bool read, uint8_t value) {
    hw.cycles += n;
    hw_sched.ppu_lag += 12 * n;
    ZizApu& a = apu;
    // The APU's idle steps: a get step first while put is 0.
    a.dmc_timer = static_cast<uint16_t>(a.dmc_timer - 2 * ((n + (a.put ? 0u : 1u)) / 2));
    a.counter = static_cast<uint16_t>(a.counter + n);
    a.put ^= n & 1;
    apu_idle_steps -= n;
    hw.cpu_addr = addr;
    hw.cpu_reading = read;
    hw.data_bus = value;
    hw.internal_bus = value;
    hw.data_driven = 1;  // every read of such an instruction is answered
    hw_dma_stalls = 0;
}

inline uint8_t hw_fast_ram(uint16_t addr) { return hw.ram[addr & 0x7FF]; }

inline void hw_fast_ram_write(uint16_t addr, uint8_t value) {
    const uint32_t i = addr & 0x7FFu;
    if (hw_code_watch[i] && hw.ram[i] != value) hw_code_write(i, value);
    hw.ram[i] = value;
}

// The byte a read of `addr` gets from internal RAM or mapped PRG ROM;
// false for any other address.
inline bool hw_fast_plain_byte(uint16_t addr, uint8_t* value) {
    if (addr < 0x2000) {
        *value = hw.ram[addr & 0x7FF];
        return true;
    }
    if (addr < 0x8000) return false;
    const uint32_t off = hw_cart.prg_off[(addr >> 12) & 7];
    if (off & (kHwPrgOpen | kHwPrgWram)) return false;
    *value = hw_cart.prg_data[off | (addr & 0xFFFu)];
    return true;
}
