// Helpers of the APU tests: power-on of a small program image, running it
// for a number of CPU cycles, and a bus-cycle recorder.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "apu/apu.h"
#include "cart/hw_cart.h"
#include "diag/trace.h"
#include "machine/cpu.h"
#include "machine/hw_bus.h"
#include "ppu/ppu.h"
#include "support/test_support.h"

namespace aputest {

// Loads an NROM image and powers the machine on in the machine's order: bus
// record, APU record, the first tick-0 APU step, then the CPU's reset
// sequence. The next interpreter step runs the first instruction.
inline bool boot_image(const std::vector<uint8_t>& image, uint8_t align = 0) {
    if (!ziz_load_ines(image.data(), image.size())) return false;
    std::memset(&ppu, 0, sizeof ppu);
    std::memset(hw_code_watch, 0, sizeof hw_code_watch);
    hw_code_write = no_code_write;
    hw_isolated = 0;
    hw_power_on(align);
    apu_power_on();
    apu_cycle();
    hw.tick = 1;
    cpu_power_on();
    cpu_power_on_sequence();
    return true;
}

inline bool boot(const std::vector<uint8_t>& code, uint8_t align = 0) {
    return boot_image(ziztest::make_nrom_program(code), align);
}

// Runs whole instructions until at least n more CPU cycles have passed.
inline void run_cycles(uint64_t n) {
    const uint64_t end = hw.cycles + n;
    while (hw.cycles < end) cpu_interp_step();
}

// One closed bus cycle with the APU half-cycle it ran in.
struct BusCycle {
    uint16_t addr;
    uint8_t value;
    char kind;  // 'R', 'W' or '-'
    bool dma;
    bool halt;
    bool put;
};

// Records every closed bus cycle while alive.
class BusRecorder {
public:
    std::vector<BusCycle> cycles;
    bool dma_only = false;  // keep only the cycles the DMA stole

    BusRecorder() {
        current() = this;
        ziz_trace_set_cycle_hook(&BusRecorder::hook);
        ziz_trace_file = nullptr;
        ziz_trace_enabled = 1;
    }
    ~BusRecorder() {
        ziz_trace_enabled = 0;
        ziz_trace_set_cycle_hook(nullptr);
        current() = nullptr;
    }
    BusRecorder(const BusRecorder&) = delete;
    BusRecorder& operator=(const BusRecorder&) = delete;

    // Lengths of the runs of consecutive DMA cycles, with the half-cycle of
    // each run's first cycle.
    struct Run {
        size_t start;
        size_t length;
        bool first_put;
    };
    std::vector<Run> dma_runs() const {
        std::vector<Run> runs;
        for (size_t i = 0; i < cycles.size(); ++i) {
            if (!cycles[i].dma) continue;
            if (i == 0 || !cycles[i - 1].dma)
                runs.push_back({i, 0, cycles[i].put});
            runs.back().length++;
        }
        return runs;
    }

private:
    static BusRecorder*& current() {
        static BusRecorder* r = nullptr;
        return r;
    }
    static void hook(const ZizTraceCycle& c) {
        if (current()->dma_only && !c.is_dma) return;
        current()->cycles.push_back({c.address, c.value, c.kind, c.is_dma != 0, c.is_halt != 0, apu.put != 0});
    }
};

}  // namespace aputest
