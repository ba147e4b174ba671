// Master clock and CPU bus: every CPU cycle, whoever executes it, goes
// through hw_cycle_start / one access / hw_cycle_finish.
#pragma once

#include <cstddef>
#include <cstdint>

struct ZizHw {
    uint8_t tick;          // master tick that runs next (0 during the access)
    uint8_t align;         // CPU/PPU phase 0-3
    uint8_t pad0[6];
    uint64_t cycles;       // CPU cycles since power-on, DMA cycles included
    uint16_t cpu_addr;     // address of the current CPU cycle
    uint8_t cpu_reading;   // current cycle is a read
    uint8_t data_bus;      // external bus value (open bus)
    uint8_t internal_bus;  // CPU-internal bus value
    uint8_t data_driven;   // last read was answered by a device
    uint8_t irq_line;      // combined IRQ input, refreshed at tick 7
    uint8_t ram[2048];
    uint8_t pad1;
};

static_assert(sizeof(ZizHw) == 2072);
static_assert(offsetof(ZizHw, tick) == 0);
static_assert(offsetof(ZizHw, align) == 1);
static_assert(offsetof(ZizHw, cycles) == 8);
static_assert(offsetof(ZizHw, cpu_addr) == 16);
static_assert(offsetof(ZizHw, cpu_reading) == 18);
static_assert(offsetof(ZizHw, data_bus) == 19);
static_assert(offsetof(ZizHw, internal_bus) == 20);
static_assert(offsetof(ZizHw, data_driven) == 21);
static_assert(offsetof(ZizHw, irq_line) == 22);
static_assert(offsetof(ZizHw, ram) == 23);

extern ZizHw hw;

// Cycle kinds of hw_cycle_start.
enum : int { kHwCycleNone = 0, kHwCycleRead = 1, kHwCycleWrite = 2 };

// Run control and isolation.
extern uint8_t hw_isolated;
extern uint64_t hw_isolated_budget;
extern uint64_t hw_isolated_cycles;
extern uint64_t hw_isolated_io_writes;
extern uint32_t hw_dma_stalls;
extern uint8_t hw_frame_done;
extern int32_t hw_observe_line;
extern uint8_t hw_observe_hit;
extern uint8_t hw_frame_end_hit;

// Writes to RAM that holds compiled code.
constexpr size_t kHwCodeWatchSize = 34816;
extern uint8_t hw_code_watch[kHwCodeWatchSize];
using HwCodeWriteFn = void (*)(uint32_t index, uint8_t value);
extern HwCodeWriteFn hw_code_write;
void no_code_write(uint32_t index, uint8_t value);

// The bus-cycle interface.
void hw_cycle_start(uint16_t addr, int kind);
uint8_t hw_read(uint16_t addr);
uint8_t hw_read_rom(uint16_t addr, uint8_t value);
void hw_write(uint16_t addr, uint8_t value);
void hw_cycle_finish(uint8_t last);

// Address decode; the DMA unit calls these for its own accesses.
uint8_t hw_bus_read(uint16_t addr);
void hw_bus_write(uint16_t addr, uint8_t value);

void hw_clock_run_ticks(int n);
void run_tick(int t);

// The scheduling record: what the bus and the PPU work out from the
// machine's state about how far the PPU may run behind and which fast paths
// are open. Never saved; whatever it was worked out from may be replaced
// (a state load, a snapshot restore) or changed from outside the bus (a
// hook), and then hw_sched_after_restore or hw_sched_invalidate sets it
// right.
//
// Deferred PPU steps: while the frame runner allows it (`lazy`) and the PPU
// is settled, the PPU's dots are not run tick by tick but owed (`ppu_lag`
// master ticks) and run in one go when something may observe or change
// what they depend on: a PPU or cartridge access, a DMA, the end of the
// run, or the approach of a line event that changes the PPU's outputs
// (vertical blank, frame end, the observed line). The order of every
// observable event is the same as with tick-by-tick stepping.
struct ZizSched {
    uint8_t lazy;
    // Whole-instruction steps of translated code (hw_fast.h) are open: 1
    // once hw_fast_check has found the conditions met; every bus cycle, PPU
    // catch-up and hook call clears it.
    uint8_t fast_ok;
    // The $2007 access chain is idle (1). A $2007 access clears it.
    uint8_t ppu_sm_rest;
    // Nothing is in flight in the PPU (1): no register delay, access chain,
    // corruption trigger or half-applied $2001 change, so ppu_dot /
    // ppu_half_dot may take their quiet paths. Cleared by the register
    // accesses that start a delay or a chain ($2001, $2005, the second $2006
    // write, $2007), power-on and state reload; set again by the full dot
    // once the state has settled.
    uint8_t ppu_quiet;
    uint32_t ppu_lag;
    // Master ticks the PPU may lag behind its synced position; 0 = none.
    uint32_t ppu_horizon;
    // The first owed tick: its master tick and hw.cycles during it.
    uint8_t lag_tick;
    uint64_t lag_cycles;
    // A $2005 write applied ahead of the PPU whose delay may still be
    // running: the master tick of the write (cycles * 12 + tick), the owed
    // ticks before it, and the ticks its delay takes.
    uint8_t ahead_pending;
    uint64_t ahead_at;
    uint32_t ahead_owed;
    uint32_t ahead_ticks;
};
extern ZizSched hw_sched;
void hw_ppu_catch_up();
// Test switch: 0 = every write to a PPU register brings the PPU up to date
// first, none is applied ahead of it (see ppu_write_ahead).
extern uint8_t hw_write_ahead;
// Writes applied ahead of the PPU since power-on of the process.
extern uint64_t hw_writes_ahead;
inline void hw_ppu_sync() {
    if (hw_sched.ppu_lag) hw_ppu_catch_up();
}
// Runs every owed step and stops deferring (until hw_sched.lazy is set again).
void hw_lazy_end();
// What the record says about the way ahead is worked out anew: the horizon
// and the open fast paths. For whoever changed what they were worked out
// from outside the bus (a hook, a test switch, the frame runner).
void hw_sched_invalidate();
// The machine's state was replaced (a state load or snapshot restore): the
// steps still owed and any write applied ahead of them belonged to the
// replaced state, the PPU's quiet flags are looked at again, and the rest
// is worked out anew.
void hw_sched_after_restore();

bool hw_irq_line();
uint32_t hw_prg_bank(uint16_t addr);
uint32_t hw_prg_bank4(uint16_t addr);

// Clears the bus record and the run-control flags and sets the phase; the
// machine power-on (ziz_power_on) calls it first.
void hw_power_on(uint8_t align);
// Whether a record (from a save state) holds a tick and phase the clock can
// be at and flags of 0 or 1.
bool hw_state_valid(const ZizHw& record);
