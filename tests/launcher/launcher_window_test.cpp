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
#include "launcher/memcard_format.h"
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

    // Runs the host in the work folder with a clean environment plus env;
    // bare: a copy of it without the assets folder beside it.
    Result run(const std::vector<std::string>& args, const std::vector<std::string>& env, bool bare = false,
               const char* program = LAUNCHER_HOST) {
        if (bare) fs::create_directories(work / "bare");
        std::vector<std::string> argv_s = {
            bare ? ziztest::program_in(work / "bare", program).string() : std::string(program)};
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
    // The flag sheet beside the program is loaded at start.
    const bool sheet = fs::exists(fs::path(LAUNCHER_HOST).parent_path() / "assets/img/flags.png");
    EXPECT_NE(r.err.find(std::string("[pui] color emoji backend: none; flags: ") +
                         (sheet ? "bundled sheet" : "provider") + "\n"),
              std::string::npos)
        << r.err;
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
    EXPECT_NE(r.out.find(" volume=70 "), std::string::npos) << r.out;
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
    EXPECT_NE(r.out.find(" volume=35 "), std::string::npos)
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


// ---- The game home page of a host that registers a game menu ----

// Places on the home page of the 1100 x 880 window (the window's left edge
// at 46 % of the width, font scale 880 / 720), drawn by a host without
// assets beside it: no logo above the rows, ImGui's own font.
const char* const kNavRows[] = {"click:620,137", "click:620,181", "click:620,225", "click:620,269",
                                "click:620,313", "click:620,357", "click:620,401", "click:620,445"};
const char kLoadRom[] = "click:878,269";
const char kStartGame[] = "click:878,335";

// A stub dialog program: its arguments, one a line, go to argv.log; it
// answers with $STUB_ANSWER.
void install_stub_zenity(const fs::path& bin) {
    fs::create_directories(bin);
    const fs::path stub = bin / "zenity";
    std::ofstream(stub) << "#!/bin/sh\n"
                           "for a in \"$@\"; do printf '%s\\n' \"$a\" >> argv.log; done\n"
                           "printf '%s\\n' \"$STUB_ANSWER\"\n";
    fs::permissions(stub, fs::perms::owner_all);
}

// Every sub-page in a picture; Start Game stays disabled without a ROM;
// Escape returns to the first sub-page; the backdrop without background
// art.
TEST_F(LauncherWindow, HomePageSubPagesWithoutARom) {
    const Xvfb x;
    NEED_XVFB(x);
    std::string script = "ZIV_SCRIPT=wait:2;shot:home0.png";
    for (int i = 1; i < 8; ++i) script += std::string(";") + kNavRows[i] + ";wait:2;shot:home" + std::to_string(i) + ".png";
    script += std::string(";") + kNavRows[0] + ";wait:1;" + kStartGame + ";wait:2;" + kNavRows[4] +
              ";wait:2;key:escape;wait:2;shot:back.png";
    const Result r = run({config(), "", "--menu"}, x11(x, {script}), true);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("result=1 out=[]"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("[game] run"), std::string::npos) << "Start Game ran without a ROM:\n" << r.out;

    std::vector<Image> pages;
    for (int i = 0; i < 8; ++i) {
        pages.push_back(load_png(work / ("home" + std::to_string(i) + ".png")));
        ASSERT_EQ(pages.back().w, 1100) << i;
    }
    // Each sub-page draws something of its own in the options column.
    auto column = [](const Image& img) {
        std::vector<uint8_t> out;
        for (int y = 120; y < 760; ++y)
            for (int x0 = 740; x0 < 1020; ++x0) out.insert(out.end(), img.at(x0, y), img.at(x0, y) + 3);
        return out;
    };
    for (int i = 1; i < 8; ++i) EXPECT_NE(column(pages[i]), column(pages[i - 1])) << "sub-page " << i;
    EXPECT_EQ(column(load_png(work / "back.png")), column(pages[0])) << "Escape leads back to Start Game";

    // Without background art: the theme's background at 0.2 W, the
    // translucent backdrop over it from 0.44 W.
    const LauncherTheme nes = launcher_theme_nes();
    const Image& img = pages[0];
    EXPECT_TRUE(near(img.at(220, 440), nes.bg, 2));
    const float a = 100.0f / 255.0f;
    const LauncherColor over{nes.bg.r * (1 - a) + 4.0f / 255 * a, nes.bg.g * (1 - a) + 24.0f / 255 * a,
                             nes.bg.b * (1 - a) + 53.0f / 255 * a, 1};
    EXPECT_TRUE(near(img.at(495, 440), over, 2)) << int(img.at(495, 440)[0]) << "," << int(img.at(495, 440)[1]) << ","
                                                 << int(img.at(495, 440)[2]);
}

// "Load ROM" through the desktop dialog, then Start Game runs the game's
// start action for the selected mode and plays.
TEST_F(LauncherWindow, HomePageLoadRomThroughTheDialogThenStart) {
    const Xvfb x;
    NEED_XVFB(x);
    const std::string hex = write_rom(work / "game.nes");
    install_stub_zenity(work / "bin");
    const std::string path = "PATH=" + (work / "bin").string() + ":/usr/bin:/bin";
    const std::string answer = "STUB_ANSWER=" + (work / "game.nes").string();
    const std::string script = std::string("ZIV_SCRIPT=wait:2;") + kLoadRom + ";wait:3;shot:loaded.png;" + kStartGame + ";wait:5";
    struct Case {
        const char* hardcore;
        const char* action;
    };
    for (const Case c : {Case{"HOST_NONE=1", "[game] run borvik.reset_title\n"},
                         Case{"HOST_HARDCORE=1", "[game] run borvik.start_mode\n"}}) {
        fs::remove(work / "argv.log");
        fs::remove(work / "rom.cfg");
        const Result r = run({config(), "", hex, "--menu"}, x11(x, {path, answer, script, c.hardcore}), true);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find(c.action), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("result=0 out=[" + (work / "game.nes").string() + "]"), std::string::npos) << r.out;
        EXPECT_EQ(read_text(work / "argv.log"),
                  "--file-selection\n--title=Load Borvik Quarlen ROM\n--file-filter=NES ROM | *.nes\n");
    }
}

// No dialog program: "Load ROM" opens the built-in browser as a modal. An
// empty name keeps it open with its message; a typed name is confirmed.
TEST_F(LauncherWindow, HomePageBuiltInBrowserWithoutADialogProgram) {
    const Xvfb x;
    NEED_XVFB(x);
    const std::string hex = write_rom(work / "game.nes");
    // The modal sizes itself to its rows and stays centred: the message
    // line moves the name field and the buttons up and down.
    const std::string script = std::string("ZIV_SCRIPT=wait:2;") + kLoadRom +
                               ";wait:3;click:304,725;wait:2;shot:refused.png;click:576,656;text:game.nes;wait:2;"
                               "shot:typed.png;click:304,738;wait:3;" +
                               kStartGame + ";wait:5";
    const Result r = run({config(), "", hex, "--menu"}, x11(x, {"PATH=/nonexistent", script}), true);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("[game] run borvik.reset_title\n"), std::string::npos) << r.out << r.err;
    EXPECT_NE(r.out.find("result=0 out=[game.nes]"), std::string::npos) << r.out;
    // The refusal's message is drawn in the warning colour inside the modal.
    const LauncherTheme nes = launcher_theme_nes();
    auto warn_pixels = [&](const Image& img) {
        int n = 0;
        for (int y = 680; y < 720; ++y)
            for (int x0 = 200; x0 < 900; ++x0) n += near(img.at(x0, y), nes.bad, 40);
        return n;
    };
    EXPECT_GT(warn_pixels(load_png(work / "refused.png")), 30);
}

// The system card's "Select BIOS..." with the game's check: a file the
// check refuses keeps the chosen BIOS and shows the check's message.
TEST_F(LauncherWindow, SystemCardRefusesABiosTheCheckRejects) {
    const Xvfb x;
    NEED_XVFB(x);
    std::ofstream(work / "good.rom", std::ios::binary) << std::string(8192, '\0');
    std::ofstream(work / "bad.rom", std::ios::binary) << std::string(100, '\0');
    install_stub_zenity(work / "bin");
    const std::string path = "PATH=" + (work / "bin").string() + ":/usr/bin:/bin";
    const Result r = run({config(), "", "--bios", "8192"},
                         x11(x, {path, "STUB_ANSWER=" + (work / "bad.rom").string(),
                                 "HOST_BIOS_PATH=" + (work / "good.rom").string(),
                                 "ZIV_SCRIPT=view:settings;wait:2;shot:before.png;click:1000,346;wait:3;shot:bios.png"}));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("bios=[" + (work / "good.rom").string() + "]"), std::string::npos) << r.out;
    EXPECT_NE(read_text(work / "argv.log").find("--title=Select FDS BIOS\n"), std::string::npos);
    // The status line under the BIOS row: the check's OK in the good
    // colour, then its refusal in the warning colour.
    const LauncherTheme nes = launcher_theme_nes();
    auto count = [](const Image& img, const LauncherColor& c) {
        int n = 0;
        for (int y = 368; y < 394; ++y)
            for (int x0 = 570; x0 < 1070; ++x0) n += near(img.at(x0, y), c, 40);
        return n;
    };
    const Image before = load_png(work / "before.png"), after = load_png(work / "bios.png");
    ASSERT_EQ(after.w, 1100);
    EXPECT_GT(count(before, nes.good), 30);
    EXPECT_EQ(count(before, nes.bad), 0);
    EXPECT_GT(count(after, nes.bad), 30);
    EXPECT_EQ(count(after, nes.good), 0);
}

// A PlayStation game's memory cards on the dashboard: "New" on card 1 asks
// the desktop dialog for a place to save, writes a formatted card there and
// shows it empty; card 2, given at start, shows its three used blocks.
TEST_F(LauncherWindow, MemoryCardNewMakesAnEmptyCard) {
    const Xvfb x;
    NEED_XVFB(x);
    std::vector<uint8_t> used(kMemcardImageSize);
    plinthui_memcard_format_image(used.data());
    for (int block : {1, 2, 15}) used[size_t(block) * kMemcardFrameSize] = 0x51;
    std::ofstream(work / "used.mcr", std::ios::binary).write(reinterpret_cast<const char*>(used.data()), used.size());
    install_stub_zenity(work / "bin");
    const std::string card = (work / "card.mcr").string();
    const Result r = run({config(), "", "--psx"},
                         x11(x, {"PATH=" + (work / "bin").string() + ":/usr/bin:/bin", "STUB_ANSWER=" + card,
                                 "HOST_CARD2=" + (work / "used.mcr").string(),
                                 "ZIV_SCRIPT=wait:2;shot:before.png;click:658,616;wait:3;shot:after.png"}));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("card1=[" + card + "] card2=[" + (work / "used.mcr").string() + "]"), std::string::npos)
        << r.out;
    EXPECT_EQ(read_text(work / "argv.log"),
              "--file-selection\n--title=Create new memory card\n--save\n--confirm-overwrite\n"
              "--file-filter=PS1 memory card (.mcd) | *.mcd *.mcr *.mc\n");
    std::vector<uint8_t> blank(kMemcardImageSize);
    plinthui_memcard_format_image(blank.data());
    EXPECT_EQ(read_text(card), std::string(blank.begin(), blank.end()));

    // The block squares of each card (x from..to), in the accent colour
    // where a block is in use: none on the new card, three on card 2.
    const LauncherTheme theme = launcher_theme_by_name("psx");
    auto used_pixels = [&](const Image& img, int x0, int x1) {
        int n = 0;
        for (int y = 545; y < 575; ++y)
            for (int px = x0; px < x1; ++px) n += near(img.at(px, y), theme.accent, 30);
        return n;
    };
    const Image before = load_png(work / "before.png"), after = load_png(work / "after.png");
    ASSERT_EQ(after.w, 1100);
    EXPECT_EQ(used_pixels(before, 450, 740), 0);
    EXPECT_EQ(used_pixels(after, 450, 740), 0);
    const int three = used_pixels(after, 758, 1045);
    EXPECT_GT(three, 3 * 100);
    EXPECT_LT(three, 3 * 18 * 18);
    // Card 1's name line changes from the slot's name to the file's.
    auto name_line = [](const Image& img) {
        std::vector<uint8_t> out;
        for (int y = 478; y < 500; ++y)
            for (int px = 550; px < 730; ++px) out.insert(out.end(), img.at(px, y), img.at(px, y) + 3);
        return out;
    };
    EXPECT_NE(name_line(before), name_line(after));
}

// The netplay pages with the fake provider (netplay_calls counts what it
// was asked): the mode cards, the lobby browser with its three rows, a
// locked room's longer name and an unknown latency's lone dash, then Host
// Lobby from the footer. The same table handed over with netplay switched
// off draws the same guest card and is never called.
TEST_F(LauncherWindow, NetplayPagesWithAndWithoutTheProvider) {
    const Xvfb x;
    NEED_XVFB(x);
    const LauncherTheme nes = launcher_theme_nes();
    const int host_x = 118, host_y = 818;  // the footer's Host Lobby button
    Result r = run({config(), "", "", "--netplay"},
                   x11(x, {"ZIV_SCRIPT=view:netplay_mode;wait:2;shot:mode.png;view:netplay;wait:2;shot:browser.png;"
                           "click:" + std::to_string(host_x) + "," + std::to_string(host_y) + ";wait:2;shot:host.png"}));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("result=1 "), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("netplay_calls=0\n"), std::string::npos) << r.out;
    const Image mode = load_png(work / "mode.png"), browser = load_png(work / "browser.png"),
                host = load_png(work / "host.png");
    ASSERT_EQ(browser.w, 1100);

    // Bright text pixels in a box: their count and the rows they cover.
    struct Ink {
        int n = 0, right = -1, top = 1 << 30, bottom = -1;
    };
    auto ink = [](const Image& img, int x0, int y0, int x1, int y1, int level = 120) {
        Ink k;
        for (int y = y0; y < y1; ++y)
            for (int xx = x0; xx < x1; ++xx) {
                const uint8_t* p = img.at(xx, y);
                if ((p[0] + p[1] + p[2]) / 3 > level) {
                    ++k.n;
                    k.right = std::max(k.right, xx);
                    k.top = std::min(k.top, y);
                    k.bottom = std::max(k.bottom, y);
                }
            }
        return k;
    };
    // Lobby rows start 197, 233, 269: three rows, no fourth.
    const Ink garden = ink(browser, 24, 197, 370, 215), cake = ink(browser, 24, 233, 370, 251),
              unnamed = ink(browser, 24, 269, 370, 287), none = ink(browser, 24, 305, 370, 323);
    EXPECT_GT(garden.n, 40);
    EXPECT_GT(unnamed.n, 40);
    EXPECT_EQ(none.n, 0);
    EXPECT_GT(cake.right, garden.right + 20) << "\"Cake run  [locked]\" outruns \"Garden party\"";
    // Latency column: "12 ms" against a single dash one or two pixels high.
    const Ink ms = ink(browser, 584, 197, 660, 215, 90), dash = ink(browser, 584, 233, 660, 251, 60);
    EXPECT_GT(ms.n, 20);
    ASSERT_GT(dash.n, 3) << "no dash for the unknown latency";
    EXPECT_LE(dash.bottom - dash.top, 2);
    EXPECT_TRUE(near(browser.at(host_x, host_y - 14), nes.accent, 60)) << "the click missed Host Lobby";

    // Host Lobby: a modal with a blue title bar over the browser.
    auto blue = [](const Image& img) {
        int n = 0;
        for (int y = 120; y < 700; ++y)
            for (int xx = 0; xx < img.w; ++xx) n += img.at(xx, y)[2] - img.at(xx, y)[0] > 40;
        return n;
    };
    EXPECT_EQ(blue(browser), 0);
    EXPECT_GT(blue(host), 5000);

    r = run({config(), "", "", "--netplay-off"}, x11(x, {"ZIV_SCRIPT=view:netplay_mode;wait:2;shot:off.png"}));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("netplay_calls=0\n"), std::string::npos) << r.out;
    // Both runs' online card says the server offers no sign-in.
    const Image off = load_png(work / "off.png");
    const Ink card_on = ink(mode, 470, 250, 885, 355), card_off = ink(off, 470, 250, 885, 355);
    EXPECT_GT(card_on.n, 200);
    EXPECT_EQ(card_off.n, card_on.n);
}

// Without a display SDL would fall back to its offscreen driver; the
// launcher opens there only when a run asks for that driver by name, so a
// script alone neither opens it nor leaves a window size behind.
TEST_F(LauncherWindow, NoDisplayNoLauncherEvenWithAScript) {
    const Result r = run({config(), ""}, {"ZIV_SCRIPT=wait:1;shot:none.png"});
    EXPECT_NE(r.out.find("result=2 "), std::string::npos) << r.out << r.err;
    EXPECT_FALSE(fs::exists(work / "launcher-window.ini"));
    EXPECT_FALSE(fs::exists(work / "none.png"));
}

// The Mods page over the mods test host's fake interface: the ROM-patch
// block above the mod manager's feature tab (groups, tier badges, a
// feature with a problem, the detail pane with its validation entry and
// options); then Backspace and Return press PLAY, which applies the mods
// for the verified ROM before the launcher hands it back. Closing the
// window over a running game applies them too.
TEST_F(LauncherWindow, ModsPageWithBothBlocksThenPlayAppliesTheMods) {
    const Xvfb x;
    NEED_XVFB(x);
    write_rom(work / "game.nes");
    const Result r = run({"game.nes"},
                         x11(x, {"ZIV_SCRIPT=wait:3;shot:mods.png;key:backspace;wait:2;key:return;wait:5"}), false,
                         MODS_HOST);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("[mods] apply game.nes\naction=1"), std::string::npos) << r.out << r.err;
    const Image img = load_png(work / "mods.png");
    ASSERT_GT(img.w, 0);
    // The warning colour marks the experimental badge, the problem mark and
    // the validation entry; nothing else on the page is drawn in it.
    const LauncherTheme theme = launcher_theme_by_name("nes");
    int warn = 0;
    for (int y = 0; y < img.h; ++y)
        for (int x0 = 0; x0 < img.w; ++x0) warn += near(img.at(x0, y), theme.bad, 12);
    EXPECT_GT(warn, 40);

    // Closed over a running game: the mods are applied and the game resumes.
    const Result closed = run({"game.nes"}, x11(x, {"ZIV_SMOKE_FRAMES=2", "HOST_IN_GAME=1"}), false, MODS_HOST);
    ASSERT_EQ(closed.status, 0) << closed.err;
    EXPECT_NE(closed.out.find("[mods] apply game.nes\naction=1"), std::string::npos) << closed.out << closed.err;
}

}  // namespace

// A game that builds on the user's machine: the first-run setup opens on
// its toolchain step. The fake refuses the automatic download as not
// available offline; a local zip from the dialog installs; the media
// step's generate button prepares the ROM (one long status line, held
// for a while) and the chained rebuild ends the launcher for a relaunch.
// Closing waits for the job, so the game's lines come before the result.
TEST_F(LauncherWindow, SetupWizardToolchainMediaAndProgress) {
    const Xvfb x;
    NEED_XVFB(x);
    write_rom(work / "game.nes");
    install_stub_zenity(work / "bin");
    const fs::path zip = work / "cmake-clang-v1-offline.zip";
    std::ofstream(zip) << "PK";
    const std::string script =
        "ZIV_SCRIPT=wait:3;click:323,603;wait:3;shot:offline.png;click:270,519;wait:3;click:317,615;wait:3;"
        "shot:zip.png;click:323,698;wait:4;shot:media.png;click:373,552;wait:3;shot:progress.png;wait:600";
    const Result r = run({config(), "game.nes", "--jobs"},
                         x11(x, {"PATH=" + (work / "bin").string() + ":/usr/bin:/bin", "STUB_ANSWER=" + zip.string(),
                                 "HOST_JOB_MS=800", script}));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "[game] toolchain mode=1 zip=[]\n"
                     "[game] toolchain mode=0 zip=[" + zip.string() + "]\n"
                     "[game] prepared [game.nes]\n"
                     "[game] rebuilt [game.nes]\n"
                     "result=3 out=[game.nes] skip=0 volume=70 bios=[] card1=[] card2=[]\n"
                     "relaunch=[/opt/launcher-test/game-rebuilt]\n") << r.err;
    EXPECT_EQ(read_text(work / "argv.log"),
              "--file-selection\n--title=Select cmake-clang-v1 toolchain zip\n"
              "--file-filter=Toolchain zip archives | *.zip\n");

    const LauncherTheme nes = launcher_theme_nes();
    // Pixels near a colour in a box of a picture.
    auto count = [](const Image& img, const LauncherColor& c, int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x1_ = x0; x1_ < x1; ++x1_) n += near(img.at(x1_, y), c, 30);
        return n;
    };
    const Image offline = load_png(work / "offline.png");
    ASSERT_EQ(offline.w, 1100);
    EXPECT_GT(count(offline, nes.bad, 250, 555, 700, 580), 150) << "the refusal in the warning colour";
    const Image zip_step = load_png(work / "zip.png");
    ASSERT_EQ(zip_step.w, 1100);
    EXPECT_GT(count(zip_step, nes.good, 250, 592, 280, 612), 20) << "the zip's OK badge";
    const Image media = load_png(work / "media.png");
    ASSERT_EQ(media.w, 1100);
    EXPECT_GT(count(media, nes.good, 250, 380, 280, 400), 20) << "the ROM's OK badge";
    // The long status fills two lines and stops there: nothing of it in
    // the rows between its second line and the bar.
    const Image progress = load_png(work / "progress.png");
    ASSERT_EQ(progress.w, 1100);
    EXPECT_GT(count(progress, nes.accent, 330, 465, 780, 503), 300);
    EXPECT_EQ(count(progress, nes.accent, 330, 506, 780, 522), 0);
}
