// The benchmark programs of bench/programs, as scripts/bench.sh runs them:
// each must load, run headless without error and show a picture, so that
// a broken one cannot stay in the benchmark measuring nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/golden_image.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

TEST(BenchPrograms, RunAndShowAPicture) {
    const fs::path dir = ziztest::fresh_test_dir("ziz_bench_programs");
    for (const char* name :
         {"bench_mmc5_split", "bench_mmc3_scanline", "bench_raster", "bench_mmc1_wram", "bench_polling"}) {
        SCOPED_TRACE(name);
        const fs::path image = fs::path(ZIZ_BENCH_PROGRAMS) / (std::string(name) + ".nes");
        const fs::path shot = dir / (std::string(name) + ".png");
        ASSERT_TRUE(fs::is_regular_file(image)) << image;
        const ziztest::RunResult res = ziztest::run_in(
            dir, ZIZ_BINARY, "'" + image.string() + "' --headless --frames 60 --screenshot '" + shot.string() + "'");
        ASSERT_EQ(res.status, 0) << res.err;

        int width = 0, height = 0;
        std::vector<uint8_t> rgb;
        ASSERT_TRUE(ziztest::read_png_rgb(shot, &width, &height, &rgb));
        ASSERT_EQ(width, 256);
        ASSERT_EQ(height, 240);
        // Each picture has tiles in several palettes and sprites: far more
        // than the backdrop and a colour or two a program that went astray
        // (never turned rendering on, lost its nametable) would show.
        std::set<uint32_t> colours;
        for (size_t i = 0; i + 2 < rgb.size(); i += 3)
            colours.insert(rgb[i] << 16 | rgb[i + 1] << 8 | rgb[i + 2]);
        EXPECT_GE(colours.size(), 8u);
    }
    fs::remove_all(dir);
}

}  // namespace
