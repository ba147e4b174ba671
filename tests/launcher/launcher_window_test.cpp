// The launcher window as a user sees it: the test host under a private
// Xvfb (X11 driver, Mesa's OpenGL, 96 DPI), driven by ZIV_SCRIPT, with the
// pictures it writes read back. The exits that must not open a window
// run without any display.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "files/sha.h"
#include "menu/launcher_theme.h"
#include "support/child_process.h"
#include "support/test_support.h"
#include "support/xvfb.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>

namespace {

namespace fs = std::filesystem;

using ziztest::read_text;


// A private X server at 96 DPI, large enough for the launcher's window.
struct Xvfb : ziztest::Xvfb {
    explicit Xvfb(const char* screen = "1280x1024x24") : ziztest::Xvfb(screen, "96") {}
};

struct Image {
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
    const uint8_t* at(int x, int y) const { return &rgb[(size_t(y) * w + x) * 3]; }
};

Image load_png(const fs::path& p) {
    Image img;
    int n = 0;
    if (stbi_uc* d = stbi_load(p.c_str(), &img.w, &img.h, &n, 3)) {
        img.rgb.assign(d, d + size_t(img.w) * img.h * 3);
        stbi_image_free(d);
    }
    return img;
}

bool near(const uint8_t* px, const LauncherColor& c, int tolerance) {
    const float want[3] = {c.r, c.g, c.b};
    for (int i = 0; i < 3; ++i)
        if (std::abs(int(px[i]) - int(std::lround(want[i] * 255))) > tolerance) return false;
    return true;
}

// A small iNES image in the folder and the hex SHA-256 of its bytes after
// the header, the digest the launcher checks.
std::string write_rom(const fs::path& path) {
    std::string rom("NES\x1a\x02\x01\0\0\0\0\0\0\0\0\0\0", 16);
    for (int i = 0; i < 32768; ++i) rom += char(i * 3);
    std::ofstream(path, std::ios::binary) << rom;
    uint8_t d[32];
    ziz_sha256(reinterpret_cast<const uint8_t*>(rom.data()) + 16, rom.size() - 16, d);
    char hex[65];
    for (int i = 0; i < 32; ++i) std::snprintf(hex + 2 * i, 3, "%02x", d[i]);
    return hex;
}

struct Result {
    int status = -1;
    std::string out, err;
};

class LauncherWindow : public ::testing::Test {
protected:
    fs::path work;
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        work = fs::temp_directory_path() / ("ziz_launcher_window_" + std::string(info->name()) + "_" + std::to_string(::getpid()));
        fs::remove_all(work);
        fs::create_directories(work);
    }
    void TearDown() override { fs::remove_all(work); }

    // Runs the host in the work folder with a clean environment plus env.
    Result run(const std::vector<std::string>& args, const std::vector<std::string>& env) {
        std::vector<std::string> argv_s = {LAUNCHER_HOST};
        argv_s.insert(argv_s.end(), args.begin(), args.end());
        // The given variables first: the first of two equal names counts.
        std::vector<std::string> env_s = env;
        env_s.insert(env_s.end(), {"PATH=/usr/bin:/bin", "HOME=" + work.string()});
        for (const char* keep : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
            if (const char* v = std::getenv(keep)) env_s.push_back(std::string(keep) + "=" + v);
        const fs::path out = work / "host.out", err = work / "host.err";
        Result r;
        r.status = ziztest::wait_child(ziztest::start_child(argv_s, env_s, {work, out, err})).status;
        r.out = read_text(out);
        r.err = read_text(err);
        return r;
    }
    std::vector<std::string> x11(const Xvfb& x, std::vector<std::string> more = {}) {
        // Mesa and SDL's X11 libraries keep allocations of their own; the
        // launcher's code is leak-checked in the runs without a window.
        more.insert(more.end(), {"DISPLAY=" + x.display(), "SDL_VIDEODRIVER=x11", "ASAN_OPTIONS=detect_leaks=0"});
        return more;
    }
    std::string config() const { return (work / "config.ini").string(); }
};

TEST_F(LauncherWindow, ShotHasTheDrawableSizeAndTheThemeColours) {
    const Xvfb x;
    NEED_XVFB(x);
    const std::string hex = write_rom(work / "game.nes");
    const Result r = run({config(), "game.nes", hex}, x11(x, {"ZIV_SCRIPT=wait:2;shot:shot.png", "ZIV_BOOT_TIMING=1"}));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("result=1 out=[]"), std::string::npos) << r.out;  // the script quits after its last command
    EXPECT_NE(r.err.find("[dbg] script: 2 commands"), std::string::npos);
    EXPECT_NE(r.err.find("[dbg] shot -> shot.png (1100x880)"), std::string::npos) << r.err;
    const Image img = load_png(work / "shot.png");
    ASSERT_EQ(img.w, 1100);
    ASSERT_EQ(img.h, 880);
    const LauncherTheme nes = launcher_theme_nes();
    // The page gradient returns to the background colour at the bottom.
    EXPECT_TRUE(near(img.at(2, img.h - 1), nes.bg, 3));
    // The PLAY call-to-action, enabled for the verified ROM, sits in the
    // bottom-right corner in the accent colours.
    int accent = 0;
    for (int y = img.h - 100; y < img.h; ++y)
        for (int x0 = img.w - 260; x0 < img.w; ++x0) accent += near(img.at(x0, y), nes.accent, 40);
    EXPECT_GT(accent, 500);
    // Not one colour: the title's text is light on the dark header.
    int light = 0;
    for (int y = 0; y < 120; ++y)
        for (int x0 = 0; x0 < 600; ++x0) light += img.at(x0, y)[0] > 180;
    EXPECT_GT(light, 50);

    // The boot stages, in order, with the first swap among them.
    const char* labels[] = {"pui:run_window:enter", "pui:platform_open:begin", "pui:platform_open:window+gl_ready",
                            "pui:model+binds_ready", "pui:backend_run:begin", "pui:imgui_gl_ready",
                            "pui:textures_loaded", "pui:fonts_built", "pui:first_swap", "pui:action_requested",
                            "pui:backend_closed", "pui:platform_closed"};
    size_t at = 0;
    for (const char* label : labels) {
        const size_t found = r.err.find(std::string("  ") + label + "\n", at);
        ASSERT_NE(found, std::string::npos) << label << " missing or out of order";
        at = found;
    }
    // The window size is kept beside config.ini.
    EXPECT_EQ(read_text(work / "launcher-window.ini"),
              "# Launcher dimensions in logical UI units.\nlogical_width=1100\nlogical_height=880\n");
}

TEST_F(LauncherWindow, ForcedScaleDoublesTheWindow) {
    const Xvfb x("2400x1900x24");
    NEED_XVFB(x);
    const Result r = run({config(), ""}, x11(x, {"ZIV_SCRIPT=wait:1;shot:big.png", "ZIV_FORCE_SCALE=2",
                                                 "ZIV_FORCE_USABLE_BOUNDS=2400x1900"}));
    ASSERT_EQ(r.status, 0) << r.err;
    const Image img = load_png(work / "big.png");
    EXPECT_EQ(img.w, 2200);
    EXPECT_EQ(img.h, 1760);
    // The logical size stays the requested one.
    EXPECT_NE(read_text(work / "launcher-window.ini").find("logical_width=1100\nlogical_height=880\n"),
              std::string::npos);
}

TEST_F(LauncherWindow, SmokeFramesQuitAndBadIniGivesDefaultSize) {
    const Xvfb x;
    NEED_XVFB(x);
    std::ofstream(work / "launcher-window.ini") << "logical_width=1280px\nlogical_height=700\n";
    const Result r = run({config(), ""}, x11(x, {"ZIV_SMOKE_FRAMES=3"}));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("result=1 "), std::string::npos) << r.out;
    EXPECT_NE(read_text(work / "launcher-window.ini").find("logical_width=1100\n"), std::string::npos);
}

// A click on PLAY, found in a first picture by its accent colour, plays the
// verified ROM and records its full path in rom.cfg.
TEST_F(LauncherWindow, ClickOnPlayPlaysTheVerifiedRom) {
    const Xvfb x;
    NEED_XVFB(x);
    const std::string hex = write_rom(work / "game.nes");

    Result r = run({config(), "game.nes", hex}, x11(x, {"ZIV_SCRIPT=wait:2;shot:before.png"}));
    ASSERT_EQ(r.status, 0) << r.err;
    const Image img = load_png(work / "before.png");
    ASSERT_EQ(img.w, 1100);
    const LauncherTheme nes = launcher_theme_nes();
    long sx = 0, sy = 0, n = 0;
    for (int y = img.h / 2; y < img.h; ++y)
        for (int x0 = img.w / 2; x0 < img.w; ++x0)
            if (near(img.at(x0, y), nes.accent, 30)) {
                sx += x0;
                sy += y;
                ++n;
            }
    ASSERT_GT(n, 500) << "no PLAY button in the picture";
    const std::string click = "click:" + std::to_string(sx / n) + "," + std::to_string(sy / n);
    // The verified ROM is recorded however the launcher ends; start afresh.
    fs::remove(work / "rom.cfg");

    r = run({config(), "game.nes", hex}, x11(x, {"ZIV_SCRIPT=wait:2;" + click + ";wait:30"}));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("result=0 out=[game.nes]"), std::string::npos) << r.out << r.err;
    EXPECT_EQ(read_text(work / "rom.cfg"), (work / "game.nes").string() + "\n");

    // A wrong digest disables PLAY: the same click does nothing.
    fs::remove(work / "rom.cfg");
    const std::string wrong(64, '0');
    r = run({config(), "game.nes", wrong}, x11(x, {"ZIV_SCRIPT=wait:2;" + click + ";wait:5"}));
    EXPECT_NE(r.out.find("result=1 "), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(work / "rom.cfg"));
}

// The keyboard: Backspace moves the focus to PLAY, and Return (as in later
// ImGui, not only Space) presses the focused button. A script's key is
// let go a frame after it is pressed, so ImGui sees it down.
TEST_F(LauncherWindow, BackspaceThenReturnPlays) {
    const Xvfb x;
    NEED_XVFB(x);
    const std::string hex = write_rom(work / "game.nes");
    const Result r =
        run({config(), "game.nes", hex}, x11(x, {"ZIV_SCRIPT=wait:2;key:backspace;wait:2;key:return;wait:5"}));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("result=0 out=[game.nes]"), std::string::npos) << r.out << r.err;
}

// Restore Defaults on the Settings page: the footer button (left of the
// footer row, level with PLAY) opens the confirmation, whose own Restore
// Defaults button (the right one of its two) puts the game's defaults back;
// the host's defaults differ only in the volume.
TEST_F(LauncherWindow, RestoreDefaultsThroughTheFooterAndItsConfirmation) {
    const Xvfb x;
    NEED_XVFB(x);
    const LauncherTheme nes = launcher_theme_nes();
    // A verified ROM: PLAY is drawn in its full accent colour.
    const std::string hex = write_rom(work / "game.nes");
    Result r = run({config(), "game.nes", hex}, x11(x, {"ZIV_SCRIPT=view:settings;wait:2;shot:settings.png"}));
    ASSERT_EQ(r.status, 0) << r.err;
    const Image page = load_png(work / "settings.png");
    ASSERT_EQ(page.w, 1100);
    long play_y = 0, n = 0;
    for (int y = page.h / 2; y < page.h; ++y)
        for (int x0 = page.w / 2; x0 < page.w; ++x0)
            if (near(page.at(x0, y), nes.accent, 30)) {
                play_y += y;
                ++n;
            }
    ASSERT_GT(n, 500) << "no PLAY button in the picture";
    play_y /= n;
    const int footer_x = int(nes.window_pad) + 20;
    EXPECT_TRUE(near(page.at(footer_x - 12, int(play_y)), nes.control, 8)) << "no footer button left of PLAY";
    const std::string open =
        "view:settings;wait:2;click:" + std::to_string(footer_x) + "," + std::to_string(play_y) + ";wait:3";

    r = run({config(), "game.nes", hex}, x11(x, {"ZIV_SCRIPT=" + open + ";shot:dialog.png"}));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("result=1 "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(" volume=70\n"), std::string::npos) << r.out;
    // The confirmation: a modal whose title bar is blue, on a page dimmed
    // lighter than the modal's body. Its two buttons end the body, and the
    // right one, Restore Defaults, spans the modal's middle. Going up that
    // middle from the footer: the dimmed page, the modal's bottom padding,
    // then the button's lighter outline.
    const Image dialog = load_png(work / "dialog.png");
    const int bottom = int(play_y) - 60;
    int left = dialog.w, right = -1;
    for (int y = 120; y < bottom; ++y)
        for (int x0 = 0; x0 < dialog.w; ++x0) {
            const uint8_t* p = dialog.at(x0, y);
            if (p[2] - p[0] > 40) {
                left = std::min(left, x0);
                right = std::max(right, x0);
            }
        }
    ASSERT_GT(right - left, 300) << "no confirmation in the picture";
    const int mid = (left + right) / 2;
    int y = bottom;
    while (y > 120 && dialog.at(mid, y)[0] >= 40) --y;
    while (y > 120 && dialog.at(mid, y)[0] < 40) --y;
    ASSERT_GT(y, 200) << "no button at the confirmation's foot";
    const std::string restore = "click:" + std::to_string(mid) + "," + std::to_string(y - 6);

    r = run({config(), "game.nes", hex}, x11(x, {"ZIV_SCRIPT=" + open + ";" + restore + ";wait:3"}));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("result=1 "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(" volume=35\n"), std::string::npos)
        << r.out << restore << " after " << open;
}

// The picker self-test and a launch record answer without any window: no
// display is given, so a window would fail with 2 and its SDL line.
TEST_F(LauncherWindow, SelfTestAndLaunchRecordOpenNoWindow) {
    Result r = run({config(), ""}, {"PLINTH_UI_PICKER_SELFTEST=1", "PATH=/nonexistent"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("result=2 "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("[picker-selftest] native_available=0\n[picker-selftest] result=0 path=[]\n"
                         "[picker-selftest] builtin_fallback=yes\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.err.find("SDL runtime"), std::string::npos);

    const std::string record = (work / "match \"1\".rec").string();
    std::ofstream(record) << "{}";
    r = run({config(), ""}, {"PLINTH_NETPLAY_LAUNCH=" + record});
    EXPECT_NE(r.out.find("result=1 "), std::string::npos) << r.out << r.err;
    EXPECT_EQ(read_text(record + ".status"),
              "{\"ok\":false,\"why\":\"this build of the game cannot start a match it did not negotiate itself; "
              "update the game\"}\n");
    EXPECT_EQ(r.err.find("SDL runtime"), std::string::npos);

    // Set but empty: ignored, so the launcher tries its window (and fails
    // without a display).
    r = run({config(), ""}, {"PLINTH_NETPLAY_LAUNCH=", "SDL_VIDEODRIVER=x11"});
    EXPECT_NE(r.out.find("result=2 "), std::string::npos) << r.out;
}

}  // namespace
