// Frames per second of whole runs through the frame runner: the stand-in
// Disk System BIOS loading the tests' disk program (drive, sound channel
// and fast-load layer clocked every CPU cycle), beside a cartridge program
// with the same kind of polling loop.
#include <benchmark/benchmark.h>

#include <vector>

#include "cart/fds.h"
#include "frame_runs.h"
#include "machine/machine.h"
#include "runtime/run.h"
#include "support/fds_image.h"
#include "support/test_support.h"

namespace {

constexpr int kFrames = 120;

template <typename Load>
void run_frames(benchmark::State& state, Load load) {
    zizbench::run_frames(state, kFrames, load);
}

// Boot, the swap to side B and its load: 120 frames, most of them with the
// motor running.
void BM_DiskLoadFrames(benchmark::State& state) {
    const std::vector<uint8_t>& bios = ziztest::fds_standin_bios();
    const std::vector<uint8_t> image =
        ziztest::make_fds_program_image(ziztest::FdsFormat::Headered, ziztest::kFdsLoadSideB);
    const ZizFdsHleConfig hle{1, 1, ziztest::kFdsStandinAnchor, ziztest::kFdsStandinIdPtr};
    ziz_fds_hle_configure(&hle);
    run_frames(state, [&] { return ziz_load_fds(bios.data(), bios.size(), image.data(), image.size(), nullptr); });
    uint8_t marker = 0;
    ziz_debug_peek(ziztest::kFdsMarkerB, &marker);
    if (marker != 0xB1) state.SkipWithError("side B did not load");
}
BENCHMARK(BM_DiskLoadFrames)->Unit(benchmark::kMillisecond);

// An NROM program polling a register and counting in RAM.
void BM_CartridgeFrames(benchmark::State& state) {
    const std::vector<uint8_t> code = {
        0xAD, 0x02, 0x20,  // $8000 LDA $2002
        0xE6, 0x10,        // INC $10
        0x4C, 0x00, 0x80,  // JMP $8000
    };
    const std::vector<uint8_t> image = ziztest::make_nrom_program(code);
    run_frames(state, [&] { return ziz_load_ines(image.data(), image.size()); });
}
BENCHMARK(BM_CartridgeFrames)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
