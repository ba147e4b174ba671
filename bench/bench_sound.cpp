// Cartridge sound cost: samples per second of the FM core with six
// channels sounding, and whole frames of a program playing each sound board
// (the VRC7, the 5B, the Namco 163) beside the same on boards without sound:
// the Sunsoft-3 (67), clocked every CPU cycle for its counter as the sound
// boards are, and NROM.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "cart/cart_record.h"
#include "cart/fm_core.h"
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

// A program (register writes, then a loop) playing each board's chip:
// six FM notes on mapper 85 (boards 67 and 0 take the same writes and
// ignore them), the 5B's three channels with noise and the envelope on 69,
// eight wavetable channels on the Namco 163 (19).
std::vector<uint8_t> program(uint16_t mapper) {
    std::vector<ziztest::RegisterWrite> w;
    if (mapper == 69) {
        const std::pair<uint8_t, uint8_t> regs[] = {{0, 100}, {2, 0x40}, {4, 0x80}, {6, 0x0F}, {7, 0x28},
                                                    {8, 12},  {9, 10},   {10, 0x10}, {11, 0x40}, {13, 0x0E}};
        for (const auto& [reg, value] : regs) w.insert(w.end(), {{0xC000, reg}, {0xE000, value}});
    } else if (mapper == 19) {
        w.push_back({0xF800, 0x80});  // a 16-step sine at sound RAM 0, auto-increment
        for (uint8_t b : {0xB8, 0xED, 0xEF, 0xBD, 0x58, 0x23, 0x21, 0x53}) w.push_back({0x4800, b});
        w.push_back({0xF800, 0xC0});  // the eight channels' registers at $40
        for (uint8_t ch = 0; ch < 8; ++ch)
            for (uint8_t b : {static_cast<uint8_t>(0x40 + 16 * ch), uint8_t{0}, uint8_t{0x0F}, uint8_t{0}, uint8_t{0xF0},
                              uint8_t{0}, uint8_t{0}, static_cast<uint8_t>(ch == 7 ? 0x78 : 0x08)})
                w.push_back({0x4800, b});
    } else {
        for (const auto& [reg, value] : six_notes()) w.insert(w.end(), {{0x9010, reg}, {0x9030, value}});
    }
    return ziztest::sound_program(mapper, w);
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
BENCHMARK(BM_Frames)->Arg(85)->Arg(69)->Arg(19)->Arg(67)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
