// The window's rewind ring over a real program: the cost of a frame with
// its snapshot offer, of a restore, and the memory the ring holds once it
// is full (300 snapshots). The program is ZIZ_BENCH_ROM when set, else
// programs/high-hopes.nes of the public ROM folder (an MMC3 board with
// 128 KB PRG ROM, like the game).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "cart/hw_cart.h"
#include "diag/ring.h"
#include "frontend/rewind.h"
#include "machine/machine.h"
#include "runtime/run.h"
#include "runtime/state.h"
#include "support/test_support.h"

namespace {

bool power_on_program(benchmark::State& state) {
    const char* env = std::getenv("ZIZ_BENCH_ROM");
    const std::string path = env && *env ? env : std::string(ZIZ_ROMS_DIR_DEFAULT) + "/programs/high-hopes.nes";
    const std::vector<uint8_t> image = ziztest::read_file(path);
    if (image.empty() || !ziz_load_ines(image.data(), image.size())) {
        state.SkipWithError(("cannot load " + path).c_str());
        return false;
    }
    ziz_ring_reset();
    ziz_power_on(0);
    ziz_run_power_on();
    for (int i = 0; i < 120; ++i) ziz_run_frame();
    return true;
}

// One frame and the ring's offer after it, as the window loop runs them;
// after 900 frames the ring is full and every third frame drops the oldest.
void BM_FrameWithRewindCapture(benchmark::State& state) {
    if (!power_on_program(state)) return;
    ZizRewindRing ring;
    for (auto _ : state) {
        ziz_run_frame();
        ring.capture(ziz_ring_frame);
    }
    state.counters["snapshots"] = ring.count();
    state.counters["ring_bytes"] = static_cast<double>(ring.bytes());
    state.counters["snapshot_bytes"] = ring.count() ? static_cast<double>(ring.bytes()) / ring.count() : 0;
}
BENCHMARK(BM_FrameWithRewindCapture)->Iterations(1200)->Unit(benchmark::kMicrosecond);

// The frame alone, for comparison.
void BM_FrameAlone(benchmark::State& state) {
    if (!power_on_program(state)) return;
    for (auto _ : state) ziz_run_frame();
}
BENCHMARK(BM_FrameAlone)->Iterations(1200)->Unit(benchmark::kMicrosecond);

// One restore of the newest snapshot (a rewinding iteration).
void BM_RewindRestore(benchmark::State& state) {
    if (!power_on_program(state)) return;
    ZizRewindRing ring;
    for (int i = 0; i < 900; ++i) {
        ziz_run_frame();
        ring.capture(ziz_ring_frame);
    }
    for (auto _ : state) {
        if (ring.restore() != ZizRewindRing::Restore::Restored) {
            state.SkipWithError("ring ran empty");
            break;
        }
    }
}
BENCHMARK(BM_RewindRestore)->Iterations(299)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
