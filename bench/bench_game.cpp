// The game layer's per-frame picture work: the display filter at the stock
// and the 16:9 width, the widescreen compositor on a frame that runs every
// one of its searches, and the voxel view.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "game_layer.h"
#include "game_state.h"
#include "display_filter.h"
#include "runtime/host_display.h"
#include "runtime/mod_api.h"
#include "support/test_support.h"
#include "view_image.h"

namespace {

constexpr int H = 240;

std::vector<uint32_t> noise_picture(int width) {
    std::vector<uint32_t> p(static_cast<size_t>(width) * H);
    uint32_t s = 0x2545F491u;
    for (uint32_t& px : p) {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        px = 0xFF000000u | (s & 0xFFFFFFu);
    }
    return p;
}

void BM_Filter(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    borvik_filter_mode = static_cast<int32_t>(state.range(1));
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 16, 16, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
    if (!renderer) {
        state.SkipWithError("no software renderer");
        return;
    }
    const std::vector<uint32_t> picture = noise_picture(width);
    int scale = 0;
    for (auto _ : state) benchmark::DoNotOptimize(borvik_filter_texture(renderer, picture.data(), width, H, &scale));
    if (scale != 4) state.SkipWithError("the filter returned no texture");
    borvik::filter_release();
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
}
// Widths 256 and 426, filters CRT Soft (tables only) and Warm Composite
// (neighbour arithmetic).
BENCHMARK(BM_Filter)->ArgsProduct({{256, 426}, {1, 4}})->Unit(benchmark::kMillisecond);

// Toy Land water that the sampled searches reject (14 of 64 pixels of each
// 8 x 8 block in the second blue, 17 in one), the board seen, the right
// edge dry: the block and phase searches find nothing, the periodic border
// and the border band fail, mining fails at its last cell, and the
// repeated-block search runs all its candidates.
std::vector<uint32_t> every_search_frame() {
    constexpr uint32_t D = 0xFF0000F0u, S = 0xFF4040FFu, GREEN = 0xFF00FF00u, DRY = 0xFF400000u;
    std::vector<uint32_t> tile(32 * 16, D);
    for (int cell = 0; cell < 8; ++cell) {
        const int r0 = 8 * (cell / 4), c0 = 8 * (cell % 4);
        int n = 0;
        const int want = cell == 7 ? 17 : 14;
        for (int i = 0; i < 8 && n < want; ++i)
            for (int k = 0; k < 3 && n < want; ++k)
                if (k < 2 || i == 7) tile[(r0 + i) * 32 + c0 + (i * 3 + k * 4) % 8] = S, ++n;
    }
    std::vector<uint32_t> p(256 * H, DRY);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < 248; ++x) p[y * 256 + x] = y >= 200 && y < 232 ? GREEN : tile[(y % 16) * 32 + x % 32];
    return p;
}

void BM_ComposeEverySearch(benchmark::State& state) {
    if (!ziztest::power_on_image(ziztest::make_nrom_program(std::vector<uint8_t>(16, 0xEA)))) {
        state.SkipWithError("no machine");
        return;
    }
    borvik::reset_variables();
    ziz_mod_poke(0x010A, 3);
    const std::vector<uint32_t> frame = every_search_frame();
    const int width = 426, x0 = (width - 256) / 2;
    std::vector<uint32_t> canvas(static_cast<size_t>(width) * H, 0xFF000000u);
    int drawn = 0;
    for (auto _ : state) {
        borvik::clear_water_tracking();
        drawn = borvik::compose(canvas.data(), width, H, x0, frame.data(), nullptr);
        benchmark::DoNotOptimize(canvas.data());
    }
    if (drawn != 1 || !borvik::have_water || borvik::toy_water_ready) state.SkipWithError("the frame took another path");
}
BENCHMARK(BM_ComposeEverySearch)->Unit(benchmark::kMillisecond);

// The whole voxel view per frame, the 426 x 240 picture the window shows:
// the tables gathered from the PPU state, the flat picture with its status
// rows, and the render, on the test image's level (status bar, ground and
// platforms, a decoration, sprites).
void BM_VoxelPresent426x240(benchmark::State& state) {
    borvik::reset_variables();
    if (!viewtest::power_on()) {
        state.SkipWithError("no machine");
        return;
    }
    viewtest::render_frame(viewtest::paint_level());
    borvik_voxel_enabled = 1;
    int width = 0, height = 0;
    for (auto _ : state) benchmark::DoNotOptimize(borvik_voxel_present(nullptr, &width, &height));
    if (width != 426 || height != 240) state.SkipWithError("the view fell back to the flat picture");
}
BENCHMARK(BM_VoxelPresent426x240)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
