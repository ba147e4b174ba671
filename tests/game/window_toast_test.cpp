// The game layer's toasts in the real window loop, in process (SDL's dummy
// drivers): a toast the frame driver raises during a frame stays over the
// picture for the note's 2.5 seconds, although the loop settles its toast
// once per iteration, and then goes; after the window has closed, the same
// toast in a headless run reaches no screen and leaves the picture alone.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "frontend/sdl_frontend.h"
#include "game_fixture.h"
#include "game_state.h"
#include "machine/machine.h"
#include "runtime/mod_api.h"
#include "runtime/render.h"
#include "runtime/run.h"
#include "runtime/session.h"
#include "runtime/toast.h"
#include "support/golden_image.h"
#include "toast.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFrames = 200;
constexpr int kEvery = 10;  // captures after frames 1, 11, ..., 191

// A Boss Rush whose last boss is down: the next frame start clears it and
// toasts "Boss Rush" / "All four bosses cleared".
void start_cleared_boss_rush() {
    gametest::reset_game();
    ASSERT_TRUE(gametest::load_standin());
    ASSERT_TRUE(ziz_mod_poke(0x010A, 4));
    borvik::boss_rush = 1;
    // The stand-in's filler code reaches the achievement events too; their
    // unlock cards would share the picture with the toast.
    borvik::achievements_enabled = 0;
}

struct Difference {
    size_t pixels = 0;
    int x0 = 256, y0 = 240, x1 = -1, y1 = -1;
};

// The window shows source rows 8 to 231 at the same place.
Difference compare(const std::vector<uint8_t>& rgb, const uint32_t* argb) {
    Difference d;
    for (int y = 8; y < 232; ++y)
        for (int x = 0; x < 256; ++x) {
            const uint8_t* p = &rgb[(static_cast<size_t>(y) * 256 + x) * 3];
            const uint32_t q = argb[y * 256 + x];
            if (p[0] == (q >> 16 & 0xFF) && p[1] == (q >> 8 & 0xFF) && p[2] == (q & 0xFF)) continue;
            ++d.pixels;
            d.x0 = std::min(d.x0, x);
            d.y0 = std::min(d.y0, y);
            d.x1 = std::max(d.x1, x);
            d.y1 = std::max(d.y1, y);
        }
    return d;
}

TEST(GameWindow, GameToastStaysForTheNoteTimeAndGoes) {
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    const fs::path dir = fs::temp_directory_path() / ("game_toast_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string capture = (dir / "run.png").string();
    const auto capture_of = [&](int frame) {
        char name[32];
        std::snprintf(name, sizeof name, "run_%05d.png", frame);
        return dir / name;
    };

    start_cleared_boss_rush();
    const uint32_t toasts = borvik::toast_log().count;
    ziz_sdl_option("--hidden", "");
    ziz_sdl_option("--exit-after", std::to_string(kFrames).c_str());
    ziz_sdl_present_out(capture.c_str(), kEvery);
    // The toast is raised after this moment and before frame 1's capture.
    const fs::file_time_type started = fs::file_time_type::clock::now();
    const int status = ziz_sdl_main("standin", 1);
    ziz_sdl_present_out(nullptr, 0);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(borvik::toast_log().count, toasts + 1);
    ASSERT_STREQ(borvik::toast_log().title, "Boss Rush");
    // The window takes its sinks away when it closes.
    EXPECT_EQ(ziz_toast_set_sink(nullptr), nullptr);

    // The same frames headless: the toast is raised again and goes nowhere,
    // so these are the plain pictures the captures are compared with.
    start_cleared_boss_rush();
    std::vector<Difference> diffs;
    std::vector<fs::file_time_type> written;
    for (int frame = 1; frame <= kFrames; ++frame) {
        ziz_set_controller(0, 0);
        ziz_set_controller(1, 0);
        ziz_session_frame_begin();
        ziz_run_frame();
        ziz_session_frame_end();
        if (frame % kEvery != 1) continue;
        int w = 0, h = 0;
        const uint32_t* plain = ziz_render_present(&w, &h);
        ASSERT_EQ(w, 256);
        ASSERT_EQ(h, 240);
        int cw = 0, ch = 0;
        std::vector<uint8_t> rgb;
        ASSERT_TRUE(ziztest::read_png_rgb(capture_of(frame), &cw, &ch, &rgb)) << capture_of(frame);
        ASSERT_EQ(cw, 256);
        ASSERT_EQ(ch, 240);
        diffs.push_back(compare(rgb, plain));
        written.push_back(fs::last_write_time(capture_of(frame)));
    }
    EXPECT_EQ(borvik::toast_log().count, toasts + 2);

    // A new overlay window shows from its second frame, so the capture of
    // frame 1 is not judged. The toast is raised after `started` and lasts
    // the note's time (2.5 s) of the wall clock, however fast the loop runs
    // (slower than the console on a loaded machine). A capture is drawn
    // before its file is written, so one written within 2 s of `started`
    // was drawn within 2 s of the toast and shows it, however long the
    // window took to start or a capture took to write; the toast stays up
    // without a gap, then goes for good and leaves the plain picture, and a
    // capture without it cannot have been written sooner than 2 s after
    // `started` (the margin covers the rest of that iteration).
    const auto since_start = [&](size_t i) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(written[i] - started).count();
    };
    for (size_t i = 1; i < diffs.size() && since_start(i) < 2000; ++i)
        ASSERT_GT(diffs[i].pixels, 0u) << "no toast at frame " << i * kEvery + 1 << ", " << since_start(i)
                                       << " ms after the window was started";
    size_t gone = 1;
    while (gone < diffs.size() && diffs[gone].pixels > 0) ++gone;
    ASSERT_LT(gone, diffs.size()) << "the toast never went";
    for (size_t i = gone; i < diffs.size(); ++i)
        EXPECT_EQ(diffs[i].pixels, 0u) << "toast back at frame " << i * kEvery + 1;
    EXPECT_GE(since_start(gone), 2000) << "gone at frame " << gone * kEvery + 1;
    // It is a box at the top centre, in front of an unchanged picture.
    for (size_t i = 1; i < gone; ++i) {
        EXPECT_LT(diffs[i].y1, 120) << "frame " << i * kEvery + 1;
        EXPECT_LE(std::abs(diffs[i].x0 + diffs[i].x1 - 255), 4) << "frame " << i * kEvery + 1;
    }
    fs::remove_all(dir);
}

}  // namespace
