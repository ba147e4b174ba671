#include "machine/hw_bus.h"

#include <cstring>
#include <utility>

#include "apu/apu.h"
#include "cart/hw_cart.h"
#include "diag/trace.h"
#include "machine/cpu.h"
#include "machine/hw_fast.h"
#include "ppu/ppu.h"

ZizHw hw;

uint8_t hw_isolated;
uint64_t hw_isolated_budget;
uint64_t hw_isolated_cycles;
uint64_t hw_isolated_io_writes;
uint32_t hw_dma_stalls;
uint8_t hw_frame_done;
int32_t hw_observe_line = -1;
uint8_t hw_observe_hit;
uint8_t hw_frame_end_hit;

ZizSched hw_sched;
uint8_t hw_write_ahead = 1;
uint64_t hw_writes_ahead;
namespace {
inline uint64_t lag_start() { return hw_sched.lag_cycles * 12 + hw_sched.lag_tick; }
}

uint8_t hw_code_watch[kHwCodeWatchSize];
void no_code_write(uint32_t, uint8_t) {}
HwCodeWriteFn hw_code_write = no_code_write;

namespace {

// Tick 0's board clock, and the board's look at the PPU there when the
// cycle's PPU steps run now (those of an owed tick 0 run in the catch-up).
// Only a clocked board looks.
inline void board_clock_and_sample() {
    if (hw_cart.cpu_clocked) {
        hw_cart_cpu_clock();
        if (hw_board.caps & kBoardPpuSample) hw_board.row->ppu_sample();
    }
}

// The work of master tick T with the PPU phase A, resolved at compile time.
template <int A, int T>
inline void tick_fixed() {
    if constexpr (T == 0) {
        board_clock_and_sample();
    } else if constexpr (T == 4) {
        cpu_nmi_input(ppu.nmi_enable != 0 && ppu.vblank != 0);
        apu_sample_irq();
    }
    constexpr int phase = (T + A) & 3;
    if constexpr (phase == 0) {
        ppu_dot();
    } else if constexpr (phase == 2) {
        ppu_half_dot();
    }
    if constexpr (T == 0) {
        apu_cycle();
    } else if constexpr (T == 11) {
        if (hw_cart.late_clocked) hw_cart_cpu_clock_late();
    }
}

template <int A, int... T>
inline void ticks_fixed(std::integer_sequence<int, T...>) {
    ((hw.tick = static_cast<uint8_t>(T + 2), tick_fixed<A, T + 1>()), ...);
}

// Runs the owed PPU steps before the PPU is stepped directly or something
// may observe or change what they depend on; how far it may lag is looked
// at again afterwards.
inline void sync_and_recheck() {
    hw_ppu_sync();
    hw_sched.ppu_horizon = 0;
}

// Ticks 1-11 with the PPU steps owed: only tick 4 and 11 have other work.
inline void run_ticks_1_to_11_owed() {
    if (hw_sched.ppu_lag == 0) {
        hw_sched.lag_tick = 1;
        hw_sched.lag_cycles = hw.cycles;
    }
    hw_sched.ppu_lag += 11;
    cpu_nmi_input(ppu.nmi_enable != 0 && ppu.vblank != 0);
    apu_sample_irq();
    if (hw_cart.late_clocked) hw_cart_cpu_clock_late();
    hw.tick = 12;
}

// Owes the PPU steps of ticks hw.tick .. end-1 of this cycle, running the
// other work of each.
inline void owe_ticks(int end) {
    int t = hw.tick;
    if (hw_sched.ppu_lag == 0) {
        hw_sched.lag_tick = static_cast<uint8_t>(t);
        hw_sched.lag_cycles = hw.cycles;
    }
    hw_sched.ppu_lag += static_cast<uint32_t>(end - t);
    for (; t < end; ++t) {
        if (t == 0) {
            if (hw_cart.cpu_clocked) hw_cart_cpu_clock();
            apu_cycle();
        } else if (t == 4) {
            cpu_nmi_input(ppu.nmi_enable != 0 && ppu.vblank != 0);
            apu_sample_irq();
        } else if (t == 11) {
            if (hw_cart.late_clocked) hw_cart_cpu_clock_late();
        }
    }
    hw.tick = static_cast<uint8_t>(end);
}

// How far the synced PPU may run behind, in master ticks: not at all while
// something follows it cycle by cycle (an A12 watch that may not run late,
// a board following every fetch with no line-start bound, a cycle hook);
// else as far as the PPU's plan allows (ppu_deferrable_ticks).
inline uint32_t sched_horizon() {
    const bool follows_every_cycle = hw_cart_follows_ppu() && !hw_board.row->line_starts_before_irq;
    if ((hw_cart.a12_watch && !hw_cart_a12_may_run_late()) || follows_every_cycle || ziz_trace_cycle_hook) return 0;
    return ppu_deferrable_ticks();
}

// Whether the next n master ticks may leave the PPU owed.
inline bool may_owe(uint32_t n) {
    if (hw_sched.ppu_lag + n <= hw_sched.ppu_horizon) return true;
    if (!hw_sched.lazy) return false;
    hw_ppu_sync();
    hw_sched.ppu_horizon = sched_horizon();
    return n <= hw_sched.ppu_horizon;
}

// Ticks 1-11 of a cycle as one straight sequence per phase.
inline void run_ticks_1_to_11() {
    using Seq = std::make_integer_sequence<int, 11>;
    switch (hw.align & 3) {
        case 0: ticks_fixed<0>(Seq{}); break;
        case 1: ticks_fixed<1>(Seq{}); break;
        case 2: ticks_fixed<2>(Seq{}); break;
        default: ticks_fixed<3>(Seq{}); break;
    }
}

inline void run_tick_0() {
    sync_and_recheck();
    hw.tick = 1;
    switch (hw.align & 3) {
        case 0: tick_fixed<0, 0>(); break;
        case 1: tick_fixed<1, 0>(); break;
        case 2: tick_fixed<2, 0>(); break;
        default: tick_fixed<3, 0>(); break;
    }
}

// Runs the ticks from hw.tick through 11.
inline void run_remaining_ticks() {
    if (hw.tick == 1) {
        if (may_owe(12)) {
            run_ticks_1_to_11_owed();
            return;
        }
        hw_sched.ppu_horizon = 0;
        run_ticks_1_to_11();
        return;
    }
    // After a write applied ahead of the PPU the owing goes on.
    if (hw_sched.ppu_lag != 0 && hw_sched.ppu_lag + (12u - hw.tick) <= hw_sched.ppu_horizon) {
        owe_ticks(12);
        return;
    }
    sync_and_recheck();
    while (hw.tick < 12) {
        int t = hw.tick;
        hw.tick = static_cast<uint8_t>(t + 1);
        run_tick(t);
    }
}

inline void trace_access(uint16_t addr, uint8_t value, bool write) {
    if (ziz_trace_enabled) ziz_trace_access(addr, value, write);
}

}  // namespace

void run_tick(int t) {
    sync_and_recheck();
    if (t == 0) {
        board_clock_and_sample();
    } else if (t == 4) {
        cpu_nmi_input(ppu.nmi_enable != 0 && ppu.vblank != 0);
        apu_sample_irq();
    }
    int phase = (t + hw.align) & 3;
    if (phase == 0) {
        ppu_dot();
    } else if (phase == 2) {
        ppu_half_dot();
    }
    if (t == 0) {
        apu_cycle();
    } else if (t == 11) {
        if (hw_cart.late_clocked) hw_cart_cpu_clock_late();
    }
}

void hw_cycle_start(uint16_t addr, int kind) {
    hw_sched.fast_ok = 0;
    hw.cpu_addr = addr;
    hw.cpu_reading = kind == kHwCycleRead;
    hw_dma_stalls = 0;
    if (hw_isolated) {
        if (++hw_isolated_cycles > hw_isolated_budget) hw_frame_done = 1;
        return;
    }
    run_remaining_ticks();
    hw.tick = 0;
    while (dma_wants_cycle()) {
        dma_cycle();
        dma_end_of_cycle();
        if (ziz_trace_enabled) ziz_trace_cycle_end(0, hw.data_bus);
        hw.cycles++;
        // A register read by the DMA may have advanced the clock inside the
        // access; run each remaining tick once, as a cycle's close does.
        if (hw.tick == 0) {
            run_tick_0();
        } else {
            int t = hw.tick;
            hw.tick = static_cast<uint8_t>(t + 1);
            run_tick(t);
        }
        hw_dma_stalls++;
        run_remaining_ticks();
        hw.tick = 0;
    }
}

void hw_cycle_finish(uint8_t last) {
    if (hw_isolated) return;
    dma_end_of_cycle();
    if (ziz_trace_enabled) ziz_trace_cycle_end(last, hw.data_bus);
    hw.cycles++;
    if (hw.tick == 0) {
        if (may_owe(1)) {
            // Tick 0 with its PPU step owed. After an access that synced the
            // PPU the horizon is looked at again here rather than running
            // this tick's dot at once.
            if (hw_sched.ppu_lag == 0) {
                hw_sched.lag_tick = 0;
                hw_sched.lag_cycles = hw.cycles;
            }
            ++hw_sched.ppu_lag;
            hw.tick = 1;
            if (hw_cart.cpu_clocked) hw_cart_cpu_clock();
            apu_cycle();
            return;
        }
        run_tick_0();
        return;
    }
    if (hw_sched.ppu_lag != 0 && hw_sched.ppu_lag + 1 <= hw_sched.ppu_horizon) {
        owe_ticks(hw.tick + 1);
        return;
    }
    int t = hw.tick;
    hw.tick = static_cast<uint8_t>(t + 1);
    run_tick(t);
}

bool hw_fast_room_start(uint32_t n) {
    // Between instructions at tick 1, as a cycle's start would owe ticks 1-11.
    if (apu_idle_steps < n || !may_owe(12 * n)) return false;
    hw_sched.lag_tick = 1;
    hw_sched.lag_cycles = hw.cycles;
    return true;
}

void hw_ppu_catch_up() {
    hw_sched.fast_ok = 0;  // owing starts afresh
    const uint32_t n = hw_sched.ppu_lag;
    hw_sched.ppu_lag = 0;
    // The horizon counts from the synced position, which moves by n.
    hw_sched.ppu_horizon = hw_sched.ppu_horizon > n ? hw_sched.ppu_horizon - n : 0;
    ppu_run_steps(n, hw_sched.lag_tick, hw_sched.lag_cycles);
    if (hw_sched.ahead_pending) {
        // Stopped inside the delay of a $2005 write applied ahead (a hook's
        // sync between instructions): the PPU takes the state the write at
        // its own moment leaves there. Only in the run of owed ticks the
        // write was made in.
        hw_sched.ahead_pending = 0;
        const uint64_t stop = lag_start() + n;
        if (lag_start() + hw_sched.ahead_owed == hw_sched.ahead_at && stop >= hw_sched.ahead_at &&
            stop < hw_sched.ahead_at + hw_sched.ahead_ticks)
            ppu_write_ahead_settle(static_cast<uint32_t>(stop - hw_sched.ahead_at));
    }
}

namespace {

// Runs the first `ticks` (< hw_sched.ppu_lag) owed ticks.
void catch_up_part(uint32_t ticks) {
    hw_sched.fast_ok = 0;
    ppu_run_steps(ticks, hw_sched.lag_tick, hw_sched.lag_cycles);
    const uint32_t at = hw_sched.lag_tick + ticks;
    hw_sched.lag_tick = static_cast<uint8_t>(at % 12);
    hw_sched.lag_cycles += at / 12;
    hw_sched.ppu_lag -= ticks;
    hw_sched.ppu_horizon -= ticks;
}

// The owed tick (counted from 0) that runs the first owed dot.
inline uint32_t first_owed_dot_tick() { return (4 - ((hw_sched.lag_tick + hw.align) & 3)) & 3; }

// Dots among the owed ticks.
uint32_t owed_dots() {
    const uint32_t first = first_owed_dot_tick();
    return hw_sched.ppu_lag > first ? (hw_sched.ppu_lag - first + 3) / 4 : 0;
}

// A write to a PPU register applied without bringing the PPU up to date
// (see ppu_write_ahead): while it owes steps that stay within the horizon,
// at a CPU write's own access. The PPU first runs what must see t before
// the write, when that ends within the owed steps.
bool write_ahead(uint16_t addr, uint8_t value) {
    // The horizon covers the write's own ticks (at most 7) and its cycle's.
    if (!hw_write_ahead || hw_sched.ppu_lag == 0 || hw.tick != 0 || hw_isolated ||
        hw_sched.ppu_lag + 12 > hw_sched.ppu_horizon || (hw_board.caps & kBoardLowWrites) ||
        !ppu_write_only_t(addr, value, hw.data_bus))
        return false;
    const uint64_t at = (hw.cycles + 1) * 12;
    if (hw_sched.ahead_pending) {
        if (at < hw_sched.ahead_at + hw_sched.ahead_ticks) return false;
        hw_sched.ahead_pending = 0;
    }
    // What the PPU must run first.
    const uint32_t dots = ppu_dots_before_ahead(addr, value, hw.data_bus, owed_dots());
    if (dots == UINT32_MAX) return false;
    if (dots) {
        const uint32_t ticks = first_owed_dot_tick() + 4 * (dots - 1) + 1;
        if (ticks >= hw_sched.ppu_lag) return false;
        catch_up_part(ticks);
    }
    uint32_t effect_ticks = 0;
    const PpuAhead kind = ppu_write_ahead(addr, value, hw.data_bus, hw_sched.ppu_lag, hw_sched.lag_tick, &effect_ticks);
    if (kind == kPpuAheadNone) return false;
    ++hw_writes_ahead;
    if (kind == kPpuAheadDelay) {
        hw_sched.ahead_pending = 1;
        hw_sched.ahead_at = at;
        hw_sched.ahead_owed = hw_sched.ppu_lag;
        hw_sched.ahead_ticks = effect_ticks;
    } else if (kind == kPpuAheadTicks) {
        owe_ticks(static_cast<int>(effect_ticks));
    }
    return true;
}

}  // namespace

void hw_lazy_end() {
    hw_sched.fast_ok = 0;
    hw_ppu_sync();
    hw_sched.lazy = 0;
    hw_sched.ppu_horizon = 0;
    hw_sched.ahead_pending = 0;
}

void hw_sched_invalidate() {
    hw_sched.ppu_horizon = 0;
    hw_sched.fast_ok = 0;
}

void hw_sched_after_restore() {
    hw_sched.ppu_lag = 0;
    hw_sched.ahead_pending = 0;
    hw_sched.ppu_sm_rest = 0;
    hw_sched.ppu_quiet = 0;
    hw_sched_invalidate();
}

void hw_clock_run_ticks(int n) {
    if (n <= 0 || hw_isolated) return;
    while (n-- > 0) {
        int t = hw.tick;
        hw.tick = static_cast<uint8_t>(t + 1);
        run_tick(t);
    }
}

namespace {
uint8_t bus_read_any(uint16_t addr);
}

uint8_t hw_bus_read(uint16_t addr) {
    // PRG reads of the CPU itself (the common case) in short.
    if (addr >= 0x8000 && static_cast<uint16_t>(hw.cpu_addr - 0x4000) >= 0x20 && !ziz_trace_enabled) {
        const uint32_t off = hw_cart.prg_off[(addr >> 12) & 7];
        uint8_t value;
        if (!(off & (kHwPrgOpen | kHwPrgWram))) {
            value = hw_cart.prg_data[off | (addr & 0xFFFu)];
            hw.data_driven = 1;
        } else if (off & kHwPrgOpen) {
            value = hw.data_bus;
            hw.data_driven = 0;
        } else {
            value = hw_cart.wram[(off | (addr & 0xFFFu)) & 0x1FFFFu];
            hw.data_driven = 1;
        }
        hw.data_bus = value;
        hw_cart_cpu_read_snoop(addr, value);
        hw.internal_bus = value;
        return value;
    }
    return bus_read_any(addr);
}

namespace {

[[gnu::noinline]] uint8_t bus_read_any(uint16_t addr) {
    hw.data_driven = 0;
    // The 2A03's own registers ($4000-$401F: status, controllers, open bus)
    // answer from the APU and the pads alone, which nothing the PPU does
    // changes: reading them leaves the owed PPU steps owed.
    if (addr < 0x8000 && addr >= 0x2000 && static_cast<uint16_t>(addr - 0x4000) >= 0x20 &&
        !(addr >= 0x6000 && hw_cart_wram_window_plain()))
        sync_and_recheck();
    if (addr >= 0x8000) {
        uint32_t off = hw_cart.prg_off[(addr >> 12) & 7];
        uint8_t value;
        if (off & kHwPrgOpen) {
            value = hw.data_bus;
        } else {
            if (off & kHwPrgWram) {
                value = hw_cart.wram[(off | (addr & 0xFFFu)) & 0x1FFFFu];
            } else {
                value = hw_cart.prg_data[off | (addr & 0xFFFu)];
            }
            hw.data_driven = 1;
        }
        hw.data_bus = value;
        hw_cart_cpu_read_snoop(addr, value);
    } else if (addr < 0x2000) {
        hw.data_bus = hw.ram[addr & 0x7FF];
        hw.data_driven = 1;
    } else if (addr < 0x4000) {
        hw.data_bus = ppu_read(addr);
        hw.data_driven = 1;
    } else if (addr >= 0x4020) {
        uint8_t value = hw.data_bus;
        if (hw_cart_cpu_read(addr, value)) {
            hw.data_bus = value;
            hw.data_driven = 1;
        }
    }
    // The 2A03's own registers answer while the CPU's address is one of them,
    // whatever address a DMA read puts on the bus.
    if ((addr < 0x2000 || addr >= 0x4000) && static_cast<uint16_t>(hw.cpu_addr - 0x4000) < 0x20) {
        if ((addr & 0x1F) == 0x15) {
            uint8_t value = apu_read_status();
            trace_access(addr, value, false);
            return value;
        }
        if ((addr & 0x1E) == 0x16) {
            uint8_t bit = apu_read_controller((addr & 0x1F) - 0x16);
            if (hw_oam_dma_active() && hw.data_driven) {
                trace_access(addr, hw.data_bus, false);
                return hw.data_bus;
            }
            hw.data_bus = static_cast<uint8_t>(bit | (hw.data_bus & 0xE0));
        }
    }
    hw.internal_bus = hw.data_bus;
    trace_access(addr, hw.data_bus, false);
    return hw.data_bus;
}

}  // namespace

void hw_bus_write(uint16_t addr, uint8_t value) {
    trace_access(addr, value, true);
    if (addr >= 0x2000 && addr < 0x4000 && write_ahead(addr, value)) {
        hw.data_bus = value;
        hw.internal_bus = value;
        return;
    }
    if (addr >= 0x2000 && !(addr >= 0x4000 && addr < 0x4014) && addr != 0x4015 &&
        !(addr >= 0x6000 && addr < 0x8000 && hw_cart_wram_window_plain()))
        sync_and_recheck();
    if (addr <= 0x401F && (hw_board.caps & kBoardLowWrites)) hw_cart_cpu_write(addr, value);
    if (addr < 0x2000) {
        uint32_t i = addr & 0x7FFu;
        if (hw_code_watch[i] && hw.ram[i] != value) hw_code_write(i, value);
        hw.ram[i] = value;
    } else if (addr < 0x4000) {
        ppu_write(addr, value);
    } else if (addr < 0x4018) {
        apu_write(addr, value);
    } else if (addr >= 0x4020) {
        hw_cart_cpu_write(addr, value);
    }
    hw.data_bus = value;
    hw.internal_bus = value;
}

uint8_t hw_read(uint16_t addr) { return hw_bus_read(addr); }

uint8_t hw_read_rom(uint16_t addr, uint8_t value) {
    hw_cart_cpu_read_snoop(addr, value);
    hw.data_driven = 1;
    hw.data_bus = value;
    hw.internal_bus = value;
    trace_access(addr, value, false);
    return value;
}

void hw_write(uint16_t addr, uint8_t value) {
    if (hw_isolated && addr >= 0x2000) {
        bool outside = hw_cart_is_disk_system() ? (addr < 0x6000 || addr >= 0xE000) : (addr < 0x6000 || addr >= 0x8000);
        if (outside) hw_isolated_io_writes++;
    }
    hw_bus_write(addr, value);
}

bool hw_irq_line() { return hw.irq_line != 0; }

uint32_t hw_prg_bank(uint16_t addr) { return hw_cart.prg_off[(addr >> 12) & 7] >> 13; }

uint32_t hw_prg_bank4(uint16_t addr) { return hw_cart.prg_off[(addr >> 12) & 7] >> 12; }

bool hw_state_valid(const ZizHw& h) {
    return h.tick <= 12 && h.align <= 3 && h.cpu_reading <= 1 && h.data_driven <= 1 && h.irq_line <= 1;
}

void hw_power_on(uint8_t align) {
    std::memset(&hw, 0, sizeof hw);
    hw_sched = ZizSched{};
    hw.align = align & 3;
    hw_dma_stalls = 0;
    hw_frame_done = 0;
    hw_observe_hit = 0;
    hw_frame_end_hit = 0;
}
