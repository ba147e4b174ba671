// Frames per second of whole runs through the frame runner on a board that
// follows the PPU every CPU cycle (the MMC5 picture program: split,
// extended attributes, a line IRQ, fill mode, 8x16 sprites), beside an NROM
// program that renders the same kind of screen.
#include <benchmark/benchmark.h>

#include <vector>

#include "cart/hw_cart.h"
#include "frame_runs.h"
#include "support/files.h"
#include "support/test_support.h"

namespace {

constexpr int kFrames = 120;

void run_frames(benchmark::State& state, const std::vector<uint8_t>& image) {
    zizbench::run_frames(state, kFrames,
                         [&] { return !image.empty() && ziz_load_ines(image.data(), image.size()); });
}

void BM_Mmc5PictureFrames(benchmark::State& state) {
    run_frames(state, ziztest::read_file(ZIZ_MMC5_PROGRAM));
}
BENCHMARK(BM_Mmc5PictureFrames)->Unit(benchmark::kMillisecond);

// Background and 8x16 sprites on, NMI on, an idle loop.
void BM_NromPictureFrames(benchmark::State& state) {
    const std::vector<uint8_t> code = {
        0xA9, 0xA0, 0x8D, 0x00, 0x20,  // LDA #$A0; STA $2000
        0xA9, 0x1E, 0x8D, 0x01, 0x20,  // LDA #$1E; STA $2001
        0x4C, 0x0A, 0x80,              // JMP *
        0x40,                          // $800D nmi: RTI
    };
    run_frames(state, ziztest::make_nrom_program(code, 0x800D));
}
BENCHMARK(BM_NromPictureFrames)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
