// Whole runs through the frame runner for the frame-rate benchmarks.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>

#include "machine/machine.h"
#include "runtime/run.h"

namespace zizbench {

// Times `frames` frames after `load` (not timed) has loaded a program and
// the machine is powered on; false from `load` stops the benchmark.
template <typename Load>
void run_frames(benchmark::State& state, int frames, Load load) {
    int64_t done = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!load()) {
            state.SkipWithError("image refused");
            return;
        }
        ziz_power_on(0);
        ziz_run_power_on();
        state.ResumeTiming();
        for (int f = 0; f < frames; ++f) ziz_run_frame();
        done += frames;
    }
    state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(done), benchmark::Counter::kIsRate);
}

}  // namespace zizbench
