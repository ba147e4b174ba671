// PPU throughput while rendering: background, 64 sprites spread over the
// screen and a test-pattern CHR, dots driven straight from the loop.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "ppu/ppu.h"
#include "support/test_support.h"

namespace {

// 341 dots on each of 262 lines, 89,342 per NTSC frame.
constexpr int kFrameDots = 341 * 262;

bool setup_rendering() {
    std::vector<uint8_t> image = ziztest::make_nrom_program({0x4C, 0x00, 0x80});
    // CHR follows the 16-byte iNES header and 32 KB of PRG; it is filled before the image is
    // powered on.
    uint8_t* chr = image.data() + 16 + 32768;
    for (int i = 0; i < 8192; ++i) chr[i] = static_cast<uint8_t>((i * 37) ^ (i >> 4));
    if (!ziztest::power_on_image(image)) return false;
    for (int i = 0; i < 2048; ++i) ppu.ciram[i] = static_cast<uint8_t>(i * 7);
    for (int i = 0; i < 32; ++i) ppu.palette[i] = static_cast<uint8_t>(i * 2 + 1);
    for (int s = 0; s < 64; ++s) {
        // Y runs from 0 to 189 and X from 0 to 252, a diagonal that spreads the sprites over many
        // lines.
        ppu.oam[s * 4 + 0] = static_cast<uint8_t>(s * 3);
        ppu.oam[s * 4 + 1] = static_cast<uint8_t>(s);
        // 0xE3 drops attribute bits 2 to 4, which the PPU does not implement.
        ppu.oam[s * 4 + 2] = static_cast<uint8_t>(s & 0xE3);
        ppu.oam[s * 4 + 3] = static_cast<uint8_t>(s * 4);
    }
    // 0x1E shows background and sprites, the leftmost 8 columns included.
    ppu_write(0x2001, 0x1E);
    return true;
}

void BM_PpuRenderingFrame(benchmark::State& state) {
    if (!setup_rendering()) {
        state.SkipWithError("image refused");
        return;
    }
    uint64_t dots = 0;
    for (auto _ : state) {
        for (int i = 0; i < kFrameDots; ++i) {
            ppu_dot();
            ppu_half_dot();
        }
        dots += kFrameDots;
    }
    // Reading one output pixel keeps the rendered result in use.
    benchmark::DoNotOptimize(hw_frame_index[120][128]);
    state.counters["dots_per_s"] = benchmark::Counter(static_cast<double>(dots), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PpuRenderingFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
