// Cartridge sound cost: samples per second of the FM core with six
// channels sounding, and whole frames of a program playing six FM channels
// beside the same program on a board without sound.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "cart/fm_core.h"
#include "cart/hw_cart.h"
#include "machine/cpu.h"
#include "machine/hw_bus.h"
#include "support/test_support.h"

namespace {

// Custom patch with feedback, vibrato and tremolo, then six notes.
std::vector<std::pair<uint8_t, uint8_t>> six_notes() {
    std::vector<std::pair<uint8_t, uint8_t>> w = {{0x00, 0xE1}, {0x01, 0xE1}, {0x02, 0x10}, {0x03, 0x05},
                                                  {0x04, 0xF2}, {0x05, 0xF2}, {0x06, 0x24}, {0x07, 0x24}};
    for (uint8_t c = 0; c < 6; ++c) {
        w.push_back({static_cast<uint8_t>(0x10 + c), static_cast<uint8_t>(0x40 + 30 * c)});
        w.push_back({static_cast<uint8_t>(0x30 + c), 0x00});
        w.push_back({static_cast<uint8_t>(0x20 + c), 0x19});
    }
    return w;
}

void BM_FmSamples(benchmark::State& state) {
    ZizFmCore fm;
    std::memset(&fm, 0, sizeof fm);
    fm_reset(fm);
    for (const auto& [reg, value] : six_notes()) fm_write(fm, reg, value);
    int sink = 0;
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) sink += fm_sample(fm);
    }
    benchmark::DoNotOptimize(sink);
    state.counters["samples_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 1000, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FmSamples)->Unit(benchmark::kMicrosecond);

// The same program (register writes, then a loop) on mapper 85 or 0.
std::vector<uint8_t> program(uint16_t mapper) {
    std::vector<ziztest::RegisterWrite> writes;
    for (const auto& [reg, value] : six_notes()) writes.insert(writes.end(), {{0x9010, reg}, {0x9030, value}});
    return ziztest::sound_program(mapper, writes);
}

void BM_Frames(benchmark::State& state) {
    if (!ziztest::power_on_image(program(static_cast<uint16_t>(state.range(0))))) {
        state.SkipWithError("image refused");
        return;
    }
    for (auto _ : state) {
        hw_frame_done = 0;
        while (!hw_frame_done) cpu_interp_step();
    }
    state.counters["frames_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Frames)->Arg(85)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
