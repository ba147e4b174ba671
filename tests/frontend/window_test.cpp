// The runner in a real SDL window, as a user runs it: a copy of the built
// binary in a folder of its own (config.ini and saves/ live beside it), the
// probe ROM, SDL's dummy video and audio drivers and scripted virtual
// controller input; and once under a private Xvfb with the X11 driver and
// the OpenGL renderer. Every scripted run holds fast-forward (the right
// trigger) so it is not paced to 60 frames per second.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "default_config.h"
#include "support/child_process.h"
#include "support/fds_image.h"
#include "support/fds_standin.h"
#include "support/test_support.h"
#include "support/xvfb.h"
#include "ppu/palette.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

namespace {

namespace fs = std::filesystem;

struct Result {
    int status;
    std::string out;
    std::string err;
};



struct Image {
    int w = 0, h = 0;
    std::vector<uint32_t> px;  // 0xFFRRGGBB
    uint32_t at(int x, int y) const { return px[static_cast<size_t>(y) * w + x]; }
};

Image load_png(const fs::path& p) {
    Image img;
    int n = 0;
    unsigned char* data = stbi_load(p.c_str(), &img.w, &img.h, &n, 3);
    if (!data) return img;
    img.px.resize(static_cast<size_t>(img.w) * img.h);
    for (size_t i = 0; i < img.px.size(); ++i)
        img.px[i] = 0xFF000000u | data[3 * i] << 16 | data[3 * i + 1] << 8 | data[3 * i + 2];
    stbi_image_free(data);
    return img;
}

uint32_t nes_colour(int index) {
    hw_palette_init();
    return hw_palette_argb[index];
}

// The launcher's PLAY button in its picture: the middle of the console
// theme's accent (0xE53227) in the lower right quarter, as a "click:X,Y"
// command; empty when too little of the accent is there.
std::string play_click(const Image& shot) {
    long sx = 0, sy = 0, n = 0;
    for (int y = shot.h / 2; y < shot.h; ++y)
        for (int x = shot.w / 2; x < shot.w; ++x) {
            const uint32_t c = shot.at(x, y);
            const int r = c >> 16 & 255, g = c >> 8 & 255, b = c & 255;
            if (std::abs(r - 0xE5) < 30 && std::abs(g - 0x32) < 30 && std::abs(b - 0x27) < 30) {
                sx += x;
                sy += y;
                ++n;
            }
        }
    if (n <= 500) return "";
    return "click:" + std::to_string(sx / n) + "," + std::to_string(sy / n);
}

// Shortcuts on buttons of the virtual controller.
const char* const kConfig =
    "[Launcher]\nSkipLauncher = 1\n"
    "[Gamepad.Shortcuts]\nscreenshot = y\nsave_state = leftstick\nload_state = rightstick\nfullscreen = guide\n";

class Window : public testing::Test {
protected:
    fs::path dir, bin, work;
    std::string exe = "ziz";  // the program in bin that start() runs

    void SetUp() override {
        dir = fs::temp_directory_path() / ("ziz_window_" + std::to_string(::getpid()) + "_" +
                                           testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        bin = dir / "bin";
        work = dir / "work";
        fs::create_directories(bin);
        fs::create_directories(work);
        fs::copy_file(ZIZ_BINARY, bin / "ziz");
        fs::copy_file(ZIZ_PROBE_ROM, work / "probe.nes");
        ziztest::write_text(work / "config.ini", kConfig);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Starts the copy in the work folder with the dummy drivers, unless env
    // names others; its output goes to files.
    pid_t start(const std::string& args, const std::vector<std::string>& env = {"SDL_VIDEODRIVER=dummy"}) {
        std::vector<std::string> words{(bin / exe).string()};
        for (size_t from = 0; from < args.size();) {
            const size_t space = std::min(args.find(' ', from), args.size());
            if (space > from) words.push_back(args.substr(from, space - from));
            from = space + 1;
        }
        std::vector<std::string> vars{"SDL_AUDIODRIVER=dummy"};
        vars.insert(vars.end(), env.begin(), env.end());
        return ziztest::start_child(words, ziztest::env_with(vars), {work, dir / "stdout.txt", dir / "stderr.txt"});
    }

    // Waits for the run to end; one that is still going after two minutes
    // has hung and is killed.
    Result finish(pid_t pid) {
        if (pid < 0) return {-1, "", "could not run ziz"};
        const ziztest::ChildEnd end = ziztest::wait_child(pid, 120000);
        const std::string out = ziztest::read_text(dir / "stdout.txt"), err = ziztest::read_text(dir / "stderr.txt");
        return {end.status, out, end.hung ? "hung: " + err : err};
    }

    Result run(const std::string& args, const std::vector<std::string>& env = {"SDL_VIDEODRIVER=dummy"}) {
        return finish(start(args, env));
    }

    // Writes the virtual controller's script.
    void script(const std::vector<std::string>& lines) {
        std::string text;
        for (const std::string& line : lines) text += line + "\n";
        ziztest::write_text(work / "pad.txt", text);
    }

    // The stand-in BIOS as standin.bin, made right by standin.toml, and
    // the disk program as game.fds with its configuration byte.
    bool disk_files(uint8_t config) {
        // The side file leaves the fast-load anchor out.
        return ziztest::write_fds_standin(work, false) &&
               ziztest::write_file(work / "game.fds",
                                   ziztest::make_fds_program_image(ziztest::FdsFormat::Headered, config));
    }

    // A window run of the probe ROM driven by a script.
    Result play(const std::vector<std::string>& lines, long exit_after, const std::string& more = "") {
        script(lines);
        return run("probe.nes --hidden --scale 1 --config config.ini --virtual-pad pad.txt --exit-after " +
                   std::to_string(exit_after) + " " + more);
    }
};

// Holds fast-forward (the right trigger) on a script line.
#define FF " righttrigger+"

TEST_F(Window, FirstRunWritesTheDefaultSettings) {
    Result res = run("probe.nes --hidden --exit-after 0");
    ASSERT_EQ(res.status, 0) << res.err;
    EXPECT_EQ(ziztest::read_text(bin / "config.ini"), ziztest::kDefaultConfig);
    // SkipLauncher is 0 by default: the launcher is shown, cannot open its
    // OpenGL window under the dummy driver, and the run goes on.
    EXPECT_NE(res.err.find("[launcher] SDL_CreateWindow failed: "), std::string::npos) << res.err;
    EXPECT_EQ(fs::file_size(bin / "saves" / "probe.sav"), 8192u) << "the battery save is written at exit";

    // Loaded and written back at exit, the file stays the same.
    res = run("probe.nes --hidden --exit-after 0");
    ASSERT_EQ(res.status, 0) << res.err;
    EXPECT_EQ(ziztest::read_text(bin / "config.ini"), ziztest::kDefaultConfig);

    // A hidden window never waits for focus.
    res = run("probe.nes --hidden --pause-unfocused --exit-after 3");
    ASSERT_EQ(res.status, 0) << res.err;

    // --scale replaces the window scale, within the same 1..8.
    res = run("probe.nes --hidden --exit-after 0 --scale 12");
    ASSERT_EQ(res.status, 0) << res.err;
    std::string want = ziztest::kDefaultConfig;
    want.replace(want.find("WindowScale = 3"), 15, "WindowScale = 8");
    EXPECT_EQ(ziztest::read_text(bin / "config.ini"), want);
}

TEST_F(Window, PadPressesReachTheRomAndScreenshotsAreKept) {
    const Result res =
        play({"0" FF, "10 a" FF, "20 a y" FF, "21 x" FF, "30 x y" FF, "31" FF, "40 guide" FF, "41" FF}, 60);
    ASSERT_EQ(res.status, 0) << res.err;
    EXPECT_NE(res.out.find("[ziz input] virtual controller attached (8 steps)\n"), std::string::npos) << res.out;
    EXPECT_NE(ziztest::read_text(work / "config.ini").find("Fullscreen = 1\n"), std::string::npos)
        << "the fullscreen shortcut switches and keeps the setting";
    EXPECT_EQ(res.err.find("Could not"), std::string::npos) << res.err;
    EXPECT_NE(res.out.find("[ziz input] controller 0: ZOVOzaviv virtual controller ("), std::string::npos);
    EXPECT_NE(res.out.find("saved ziz_shot_0000.png\n"), std::string::npos) << res.out;
    EXPECT_NE(res.out.find("saved ziz_shot_0001.png\n"), std::string::npos) << res.out;

    // The backdrop shows the buttons the ROM read: red with A, blue with B.
    const Image red = load_png(work / "ziz_shot_0000.png");
    const Image blue = load_png(work / "ziz_shot_0001.png");
    ASSERT_EQ(red.w, 256);
    ASSERT_EQ(blue.h, 240);
    EXPECT_EQ(red.at(128, 16), nes_colour(0x16));
    EXPECT_EQ(blue.at(128, 16), nes_colour(0x12));

    // Battery RAM, written at exit: the buttons seen and the NMI count,
    // which a headless run of as many frames must match.
    const std::string sav = ziztest::read_text(bin / "saves" / "probe.sav");
    ASSERT_EQ(sav.size(), 8192u);
    EXPECT_EQ(static_cast<uint8_t>(sav[0]), 0x00);
    EXPECT_EQ(static_cast<uint8_t>(sav[1]), 0xC0);
    ASSERT_EQ(run("probe.nes --frames 60 --save-file headless.sav").status, 0);
    const std::string headless = ziztest::read_text(work / "headless.sav");
    ASSERT_EQ(headless.size(), 8192u);
    EXPECT_EQ(sav.substr(2, 2), headless.substr(2, 2));
    EXPECT_GT(static_cast<uint8_t>(sav[2]), 40);

    // A later run numbers on after the highest screenshot there.
    const std::string first = ziztest::read_text(work / "ziz_shot_0000.png");
    ziztest::write_text(work / "ziz_shot_0009.png", "keep");
    const Result again = play({"0" FF, "5 y" FF, "6" FF}, 10);
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_NE(again.out.find("saved ziz_shot_0010.png\n"), std::string::npos) << again.out;
    EXPECT_EQ(ziztest::read_text(work / "ziz_shot_0009.png"), "keep");
    EXPECT_EQ(ziztest::read_text(work / "ziz_shot_0000.png"), first);
    EXPECT_EQ(load_png(work / "ziz_shot_0010.png").w, 256);
}

// The slot holds the machine of its frame exactly: a run that saves at 30,
// presses A, plays to 60 and loads goes on from 30 as if nothing had
// happened, so its slot saved at 61 equals the one of a run that never
// pressed anything.
TEST_F(Window, SlotLoadRestoresTheSavedMachine) {
    const fs::path slot = bin / "saves" / "probe.cycstate";
    Result res = play({"0" FF, "30 leftstick" FF, "31" FF, "40 a" FF, "45" FF, "60 rightstick" FF,
                       "61 leftstick" FF, "62" FF},
                      63, "--no-save");
    ASSERT_EQ(res.status, 0) << res.err;
    EXPECT_NE(res.out.find("[ziz input] f=30 virtual controller step 2\n[ziz state] f=30 STATE SAVED\n"),
              std::string::npos)
        << res.out;
    EXPECT_NE(res.out.find("[ziz input] f=60 virtual controller step 6\n[ziz state] f=30 STATE LOADED\n"
                           "[ziz input] f=61 virtual controller step 7\n[ziz state] f=61 STATE SAVED\n"),
              std::string::npos)
        << res.out;
    const std::string reloaded = ziztest::read_text(slot);
    ASSERT_GT(reloaded.size(), 32u);

    res = play({"0" FF, "61 leftstick" FF, "62" FF}, 63, "--no-save");
    ASSERT_EQ(res.status, 0) << res.err;
    EXPECT_TRUE(ziztest::read_text(slot) == reloaded) << "the machine after the load went another way";
}

// Holding rewind steps back three frames an iteration down to the oldest
// snapshot, which is the first one after the last slot load, and the game
// then stands still there: the picture and battery RAM are those of that
// frame in a plain run (the A press before the load is undone). Nothing in
// a script can release a held rewind (its steps wait for frames the rewind
// never reaches again), so the test quits the window once the oldest frame
// shows. The captures read the whole window back, and under fast-forward the
// "STATE LOADED" note is still up when the rewind arrives, so the picture
// compared is one captured after the note's 2.5 seconds have passed.
TEST_F(Window, RewindStepsBackToTheFirstSnapshotAfterALoad) {
    script({"0" FF, "20 leftstick" FF, "21" FF, "25 a" FF, "28" FF, "35 rightstick" FF, "200 lefttrigger+"});
    const pid_t pid = start("probe.nes --hidden --config config.ini --virtual-pad pad.txt --scale 1 "
                            "--present-out shot.png --present-every 1");
    ASSERT_GT(pid, 0);
    const fs::path oldest = work / "shot_00021.png";
    auto wait_for_oldest = [&] {
        for (int wait = 0; wait < 6000; ++wait) {
            ::usleep(5000);
            if (fs::exists(oldest)) return true;
        }
        return false;
    };
    bool arrived = false;
    for (int wait = 0; wait < 6000; ++wait) {
        ::usleep(5000);
        if (ziztest::read_text(dir / "stdout.txt").find("f=200 virtual controller step 7\n") != std::string::npos) {
            fs::remove(oldest);
            arrived = wait_for_oldest();
            break;
        }
    }
    if (arrived) {
        ::usleep(2600 * 1000);
        fs::remove(oldest);
        arrived = wait_for_oldest();
    }
    ::kill(pid, SIGTERM);
    const Result res = finish(pid);
    ASSERT_TRUE(arrived) << res.out << res.err;
    ASSERT_EQ(res.status, 0) << res.err;
    EXPECT_NE(res.out.find("[ziz state] f=20 STATE LOADED\n"), std::string::npos) << res.out;

    ASSERT_EQ(run("probe.nes --frames 21 --screenshot headless.png --save-file headless.sav").status, 0);
    const Image window = load_png(oldest);
    const Image headless = load_png(work / "headless.png");
    ASSERT_EQ(window.w, 256);
    ASSERT_EQ(headless.h, 240);
    size_t differ = 0;
    for (int y = 8; y < 232; ++y)
        for (int x = 0; x < 256; ++x) differ += window.at(x, y) != headless.at(x, y);
    EXPECT_EQ(differ, 0u);
    EXPECT_TRUE(ziztest::read_text(bin / "saves" / "probe.sav") == ziztest::read_text(work / "headless.sav"));
}

// The game program opens its window without a headless option, and its
// game layer's display calls take part: a selected display filter changes
// the presented picture, and the bezel mode (which the game allows only
// without widescreen) looks for its artwork once.
TEST_F(Window, GameProgramShowsItsFilterAndBezel) {
    exe = "zovozaviv";
    fs::copy_file(ZIZ_GAME_BINARY, bin / exe);
    fs::copy_file(ZIZ_STANDIN_IMAGE, work / "standin.nes");
    const std::string args = "standin.nes --hidden --no-save --config config.ini --scale 1 --exit-after 61 "
                             "--present-out run.png --present-every 60";
    const auto presented = [&](const std::string& game_keys) {
        ziztest::write_text(work / "config.ini", std::string(kConfig) + "[Game]\nWidescreenEnabled = 0\n" + game_keys);
        fs::remove(work / "run_00061.png");
        const Result res = run(args);
        EXPECT_EQ(res.status, 0) << res.err;
        return std::make_pair(res, load_png(work / "run_00061.png"));
    };
    const auto [plain_run, plain] = presented("DisplayFilter = 0\nBezelMode = 0\n");
    const auto [filter_run, filtered] = presented("DisplayFilter = 1\nBezelMode = 0\n");
    ASSERT_EQ(plain.w, 256);
    ASSERT_EQ(plain.h, 240);
    ASSERT_EQ(filtered.w, 256);
    std::vector<uint32_t> colours;
    size_t differ = 0;
    for (int y = 8; y < 232; ++y)
        for (int x = 0; x < 256; ++x) {
            differ += plain.at(x, y) != filtered.at(x, y);
            if (colours.size() < 2 && std::find(colours.begin(), colours.end(), plain.at(x, y)) == colours.end())
                colours.push_back(plain.at(x, y));
        }
    ASSERT_EQ(colours.size(), 2u) << "the stand-in's picture is blank at frame 61";
    EXPECT_GT(differ, 0u) << "the display filter's texture was not drawn";
    EXPECT_EQ(plain_run.err.find("Bezel artwork"), std::string::npos) << plain_run.err;

    // No artwork beside the program: said once, and the picture is drawn
    // as without the bezel.
    const auto [bezel_run, framed] = presented("DisplayFilter = 0\nBezelMode = 1\n");
    const std::string& err = bezel_run.err;
    const size_t said = err.find("Bezel artwork unavailable: ");
    EXPECT_NE(said, std::string::npos) << err;
    EXPECT_EQ(err.find("Bezel artwork unavailable", said + 1), std::string::npos) << err;
    EXPECT_TRUE(framed.px == plain.px);
}

// The game's [Game] keys go through config.ini and come back as the game
// writes them, whatever their order and spacing: the voxel view's switch
// is not kept, the reverted rules drop back to 0 and the bezel goes off
// with widescreen on. ViewMode 1 with
// widescreen widens the window's picture to 426 columns.
TEST_F(Window, GameKeysRoundTripAndViewModeWidensThePicture) {
    exe = "zovozaviv";
    fs::copy_file(ZIZ_GAME_BINARY, bin / exe);
    fs::copy_file(ZIZ_STANDIN_IMAGE, work / "standin.nes");
    ziztest::write_text(work / "config.ini", std::string(kConfig) +
                                  "[Game]\nViewMode = 1\n  DisplayFilter =  2 \nAchievementsEnabled = 0\nBezelMode = 1\n"
                                  "FreezeTimer = 1\nInfiniteLives = 1\nInvincibility = 1\nIsometricEnabled = 1\n"
                                  "ZephyrRevel = 1\nWidescreenEnabled = 1\n");
    const Result res = run("standin.nes --hidden --no-save --config config.ini --scale 1 --exit-after 31 "
                           "--present-out run.png --present-every 30");
    ASSERT_EQ(res.status, 0) << res.err;
    const std::string written = ziztest::read_text(work / "config.ini");
    const size_t from = written.find("[Game]\n");
    ASSERT_NE(from, std::string::npos) << written;
    const size_t to = std::min(written.find("\n[", from), written.size());
    EXPECT_EQ(written.substr(from, to - from + (to < written.size() ? 1 : 0)),
              "[Game]\nViewMode = 1\nWidescreenEnabled = 1\nAchievementsEnabled = 0\nBezelMode = 0\nDisplayFilter = 2\n"
              "FreezeTimer = 1\nInfiniteLives = 1\nInvincibility = 1\nIsometricEnabled = 0\nZephyrRevel = 0\n");
    const Image out = load_png(work / "run_00031.png");
    EXPECT_EQ(out.w, 426);
    EXPECT_EQ(out.h, 240);
}

// Bezel artwork of the expected 1536 x 1024 layout, each of its nine
// slices one colour: 0xFF000000 | slice number (row x 3 + column) x 0x1C1C1C
// with slice 4 (the centre) in 0xFFFF00FF.
uint32_t slice_colour(int slice) { return slice == 4 ? 0xFFFF00FFu : 0xFF000000u | (slice + 1) * 0x1C1C1Cu; }

void write_bezel_bmp(const fs::path& p) {
    constexpr int kW = 1536, kH = 1024;
    const int xs[3] = {0, 320, 1216}, ys[3] = {0, 210, 892};
    std::string bmp(54, '\0');
    const auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) bmp[at + i] = static_cast<char>(v >> (8 * i));
    };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put32(2, 54 + kW * kH * 4);
    put32(10, 54);
    put32(14, 40);
    put32(18, kW);
    put32(22, static_cast<uint32_t>(-kH));  // top-down rows
    put32(26, 1 | 32 << 16);                 // one plane, 32 bits
    bmp.reserve(bmp.size() + kW * kH * 4);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const int row = y >= ys[2] ? 2 : y >= ys[1] ? 1 : 0;
            const int col = x >= xs[2] ? 2 : x >= xs[1] ? 1 : 0;
            const uint32_t c = slice_colour(row * 3 + col);
            for (int i = 0; i < 4; ++i) bmp += static_cast<char>(c >> (8 * i));
        }
    fs::create_directories(p.parent_path());
    ziztest::write_text(p, bmp);
}

// With the artwork beside the program, the bezel's nine slices frame the
// picture: in a 256 x 240 output the 256 x 224 picture fits 199 x 192 at
// 0.777..., so it covers 199 x 174 at (28, 42) and the slices stretch from
// there to the edges.
TEST_F(Window, BezelFramesThePicture) {
    exe = "zovozaviv";
    fs::copy_file(ZIZ_GAME_BINARY, bin / exe);
    fs::copy_file(ZIZ_STANDIN_IMAGE, work / "standin.nes");
    write_bezel_bmp(bin / "assets" / "borvik" / "bezel.bmp");
    ziztest::write_text(work / "config.ini", std::string(kConfig) + "[Game]\nWidescreenEnabled = 0\nBezelMode = 1\n");
    const Result res = run("standin.nes --hidden --no-save --config config.ini --scale 1 --exit-after 61 "
                           "--present-out run.png --present-every 60");
    ASSERT_EQ(res.status, 0) << res.err;
    EXPECT_EQ(res.err.find("Bezel artwork"), std::string::npos) << res.err;
    const Image out = load_png(work / "run_00061.png");
    ASSERT_EQ(out.w, 256);
    ASSERT_EQ(out.h, 240);
    constexpr int dx = 28, dy = 42, dw = 199, dh = 174;
    const int col_x[3] = {dx - 1, dx + dw / 2, dx + dw}, row_y[3] = {dy - 1, dy + dh / 2, dy + dh};
    const int edge_x[3] = {0, dx, 255}, edge_y[3] = {0, dy, 239};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            if (row == 1 && col == 1) continue;
            const uint32_t want = slice_colour(row * 3 + col);
            EXPECT_EQ(out.at(col_x[col], row_y[row]), want) << "slice " << row * 3 + col;
            EXPECT_EQ(out.at(edge_x[col], edge_y[row]), want) << "slice " << row * 3 + col << " at the edge";
        }
    // The picture covers the centre slice entirely.
    size_t centre = 0, picture_colours = 0;
    std::vector<uint32_t> seen;
    for (int y = dy; y < dy + dh; ++y)
        for (int x = dx; x < dx + dw; ++x) {
            centre += out.at(x, y) == slice_colour(4);
            if (std::find(seen.begin(), seen.end(), out.at(x, y)) == seen.end()) seen.push_back(out.at(x, y));
        }
    picture_colours = seen.size();
    EXPECT_EQ(centre, 0u);
    EXPECT_GE(picture_colours, 2u);
}

// The controller's menu shortcut (the right shoulder) at frame 30 opens the
// in-game menu: the line on standard output, no frame after it (the
// captures stop at 30) and the menu over the picture, whose uncovered
// edge is dimmed by the backdrop. SIGTERM ends the run normally.
TEST_F(Window, MenuShortcutOpensTheMenuAndStopsTheGame) {
    script({"0" FF, "30 rightshoulder" FF});
    const pid_t pid = start("probe.nes --hidden --config config.ini --virtual-pad pad.txt --scale 2 "
                            "--present-out shot.png --present-every 1");
    ASSERT_GT(pid, 0);
    bool open = false;
    for (int wait = 0; wait < 6000 && !open; ++wait) {
        ::usleep(5000);
        open = ziztest::read_text(dir / "stdout.txt").find("[ziz ui] f=30 menu open\n") != std::string::npos;
    }
    // Some more iterations with the menu open.
    const fs::path shot = work / "shot_00030.png";
    for (int wait = 0; wait < 100; ++wait) ::usleep(5000);
    fs::remove(shot);
    for (int wait = 0; wait < 2000 && !fs::exists(shot); ++wait) ::usleep(5000);
    ::kill(pid, SIGTERM);
    const Result res = finish(pid);
    ASSERT_TRUE(open) << res.out << res.err;
    ASSERT_EQ(res.status, 0) << res.err;
    EXPECT_NE(ziztest::read_text(work / "config.ini").find("[Keyboard.Player1]"), std::string::npos)
        << "config.ini is written at the end";

    long last = -1;
    for (const auto& e : fs::directory_iterator(work)) {
        const std::string name = e.path().filename().string();
        if (name.rfind("shot_", 0) == 0) last = std::max(last, std::stol(name.substr(5, 5)));
    }
    EXPECT_EQ(last, 30) << "a frame ran after the menu opened";

    ASSERT_EQ(run("probe.nes --frames 30 --screenshot headless.png").status, 0);
    const Image menu = load_png(shot);
    const Image picture = load_png(work / "headless.png");
    ASSERT_EQ(menu.w, 512);
    ASSERT_EQ(menu.h, 480);
    ASSERT_EQ(picture.w, 256);
    // Left of the menu window: the picture under the backdrop's 150/255.
    size_t checked = 0;
    for (int y = 40; y < 440; y += 20) {
        const uint32_t p = picture.at(4, y / 2), m = menu.at(8, y);
        for (int shift : {0, 8, 16}) {
            const int want = static_cast<int>((p >> shift & 0xFF) * (1 - 150 / 255.0) + 0.5);
            EXPECT_NEAR(static_cast<int>(m >> shift & 0xFF), want, 2) << "y " << y;
        }
        ++checked;
    }
    EXPECT_EQ(checked, 20u);
    // The menu window in the middle is not the picture.
    size_t differ = 0;
    for (int y = 100; y < 380; ++y)
        for (int x = 100; x < 412; ++x) differ += menu.at(x, y) != picture.at(x / 2, y / 2);
    EXPECT_GT(differ, 80000u);
}

// The X11 driver and the OpenGL renderer: the presented picture, read back
// from the window, is the headless picture of the same frame with the top
// and bottom eight lines black.
TEST_F(Window, X11OpenGlShowsThePicture) {
    const ziztest::Xvfb x;
    NEED_XVFB(x);
    const Result res = run("probe.nes --config config.ini --scale 1 --exit-after 31 --present-out run.png "
                           "--present-every 10",
                           {"SDL_VIDEODRIVER=x11", "SDL_RENDER_DRIVER=opengl", "LD_DEBUG=libs", "DISPLAY=" + x.display(),
                            // SDL's X11 driver loads libdbus, whose global locks stay
                            // allocated (SDL 2.26 never shuts it down); the leak check
                            // of the window's own code runs with the dummy drivers.
                            "ASAN_OPTIONS=detect_leaks=0"});
    ASSERT_EQ(res.status, 0) << res.err.substr(res.err.size() > 4000 ? res.err.size() - 4000 : 0);
    EXPECT_NE(res.err.find("_dri.so"), std::string::npos)
        << "Mesa's OpenGL driver was not loaded";
    EXPECT_NE(res.err.find("libGLX_mesa.so"), std::string::npos);
    for (const char* name : {"run_00001.png", "run_00011.png", "run_00021.png"})
        EXPECT_TRUE(fs::exists(work / name)) << name;

    ASSERT_EQ(run("probe.nes --frames 31 --screenshot headless.png").status, 0);
    const Image window = load_png(work / "run_00031.png");
    const Image headless = load_png(work / "headless.png");
    ASSERT_EQ(window.w, 256);
    ASSERT_EQ(window.h, 240);
    ASSERT_EQ(headless.w, 256);
    size_t differ = 0, border = 0;
    std::vector<uint32_t> colours;
    for (int y = 0; y < 240; ++y) {
        for (int x0 = 0; x0 < 256; ++x0) {
            const uint32_t c = window.at(x0, y);
            if (y < 8 || y >= 232) {
                border += c != 0xFF000000u;
                continue;
            }
            differ += c != headless.at(x0, y);
            if (std::find(colours.begin(), colours.end(), c) == colours.end()) colours.push_back(c);
        }
    }
    EXPECT_EQ(differ, 0u);
    EXPECT_EQ(border, 0u);
    EXPECT_GE(colours.size(), 6u) << "the picture is not blank";
}

// A disk game in the window: the disk shortcut works the disk action, the
// action steps every frame, and the disk save is written after the motor
// stops rather than only when the window closes.
TEST_F(Window, DiskShortcutSwapsSidesAndTheDiskSaveFollowsTheFrames) {
    ASSERT_TRUE(disk_files(ziztest::kFdsWriteSave));
    ziztest::write_text(work / "config.ini", "[Launcher]\nSkipLauncher = 1\n[FDS]\nBios = standin.bin\n"
                              "[Gamepad.Shortcuts]\ndisk = back\n");
    // The second press must come while the first one's note is still up
    // (3 s of the wall clock): two frames later, however slow the machine.
    script({"0" FF, "200 back" FF, "201" FF, "202 back" FF, "203" FF});
    const Result res = run("game.fds --hidden --scale 1 --config config.ini --virtual-pad pad.txt --exit-after 300 "
                           "--save-file game.sav");
    ASSERT_EQ(res.status, 0) << res.err;
    for (const char* line : {"] f=200 disk action: peek (side 0, target -1)\n", "] f=202 eject side 0 (disk action)\n",
                             "] f=232 insert side 1 (disk action)\n", " saved 1 changed side to game.sav\n"}) {
        EXPECT_NE(res.out.find(line), std::string::npos) << line << res.out;
    }
    EXPECT_EQ(res.out.find("] f=0 saved"), std::string::npos) << res.out;
    EXPECT_TRUE(fs::exists(work / "game.sav"));
}

// The launcher before the game, in a real X11 window: PLAY (found in a
// first picture by the theme's accent colour) runs the game to
// --exit-after; rom.cfg then names the image by its full path and the
// launcher's size is kept beside config.ini. Quitting ends with status 0.
TEST_F(Window, LauncherPlayThenTheGame) {
    const ziztest::Xvfb x;
    NEED_XVFB(x);
    const std::vector<std::string> x11 = {"SDL_VIDEODRIVER=x11", "DISPLAY=" + x.display(), "ZOVOZAVIV_SHOW_LAUNCHER=1",
                                          "ASAN_OPTIONS=detect_leaks=0"};
    auto with = [&](const std::string& script) {
        std::vector<std::string> env = x11;
        env.push_back("ZIV_SCRIPT=" + script);
        return env;
    };
    Result res = run("probe.nes --config config.ini --exit-after 20 --present-out run.png --present-every 19",
                     with("wait:2;shot:launcher.png"));
    ASSERT_EQ(res.status, 0) << res.err;
    EXPECT_FALSE(fs::exists(work / "run_00001.png")) << "the game ran after the launcher quit";
    EXPECT_NE(ziztest::read_text(work / "config.ini").find("SkipLauncher = 1\n"), std::string::npos);
    // The test display is 640 x 480: the launcher's 1100 x 880 is fitted
    // into it, and the picture has the window's drawable size.
    const Image shot = load_png(work / "launcher.png");
    ASSERT_GT(shot.w, 0);
    ASSERT_LE(shot.w, 640);
    ASSERT_LE(shot.h, 480);
    const std::string click = play_click(shot);
    ASSERT_FALSE(click.empty()) << "no PLAY button in the launcher's picture";
    fs::remove(work / "rom.cfg");

    res = run("probe.nes --config config.ini --exit-after 20 --present-out run.png --present-every 19",
              with("wait:2;" + click + ";wait:30"));
    ASSERT_EQ(res.status, 0) << res.err;
    EXPECT_TRUE(fs::exists(work / "run_00020.png")) << "the game did not run to --exit-after\n" << res.err;
    EXPECT_EQ(ziztest::read_text(work / "rom.cfg"), (work / "probe.nes").string() + "\n");
    EXPECT_EQ(ziztest::read_text(work / "launcher-window.ini"),
              "# Launcher dimensions in logical UI units.\nlogical_width=" + std::to_string(shot.w) +
                  "\nlogical_height=" + std::to_string(shot.h) + "\n");
}

// The runner without an image, in a real X11 window large enough for the
// launcher's own size (1100 x 880): the dashboard's browse button takes a
// ROM from the desktop dialog (a stub that answers with the probe), two
// presses of the Settings view's volume "-" and PLAY run the game to
// --exit-after with the volume 10 lower. Then "Skip launcher on boot" and
// its confirmation, and the next start goes straight to rom.cfg's ROM.
TEST_F(Window, LauncherDashboardBrowseSettingsThenSkip) {
    const ziztest::Xvfb x("1280x1024x24", "96");
    NEED_XVFB(x);
    fs::create_directories(work / "bin");
    ziztest::write_text(work / "bin" / "zenity",
                        "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> argv.log; done\n"
                        "printf '%s\\n' \"$STUB_ANSWER\"\n");
    fs::permissions(work / "bin" / "zenity", fs::perms::owner_all);
    const std::vector<std::string> x11 = {"SDL_VIDEODRIVER=x11", "DISPLAY=" + x.display(),
                                          "ASAN_OPTIONS=detect_leaks=0",
                                          "PATH=" + (work / "bin").string() + ":/usr/bin:/bin",
                                          "STUB_ANSWER=" + (work / "probe.nes").string()};
    auto with = [&](const std::string& script) {
        std::vector<std::string> env = x11;
        env.push_back("ZIV_SCRIPT=" + script);
        return env;
    };
    const std::string args = "--config config.ini --exit-after 20 --present-out run.png --present-every 19";
    // Browse For ROM, the header's Settings, "-" twice, PLAY.
    Result res = run(args, with("wait:2;click:224,660;wait:3;click:1020,47;wait:2;click:926,206;wait:2;"
                                "click:926,206;wait:2;click:971,818;wait:30"));
    ASSERT_EQ(res.status, 0) << res.err;
    EXPECT_TRUE(fs::exists(work / "run_00020.png")) << "the game did not run to --exit-after\n" << res.err;
    const std::string config = ziztest::read_text(work / "config.ini");
    EXPECT_NE(config.find("\nVolume = 90\n"), std::string::npos) << config;
    EXPECT_EQ(ziztest::read_text(work / "rom.cfg"), (work / "probe.nes").string() + "\n");
    EXPECT_EQ(ziztest::read_text(work / "argv.log"), "--file-selection\n--title=Select ROM\n--file-filter=NES ROM (.nes) | *.nes\n");

    // The footer's box asks first; "Skip on Boot" sets the key.
    std::string cleared = ziztest::read_text(work / "config.ini");
    const size_t key = cleared.find("SkipLauncher = ");
    ASSERT_NE(key, std::string::npos) << cleared;
    cleared[key + 15] = '0';
    ziztest::write_text(work / "config.ini", cleared);
    std::vector<std::string> shown = with("wait:2;click:40,818;wait:3;click:561,510;wait:3;quit");
    shown.push_back("ZOVOZAVIV_SHOW_LAUNCHER=1");
    res = run(args, shown);
    ASSERT_EQ(res.status, 0) << res.err;
    EXPECT_NE(ziztest::read_text(work / "config.ini").find("SkipLauncher = 1\n"), std::string::npos);

    fs::remove(work / "run_00020.png");
    res = run(args, with("quit"));
    ASSERT_EQ(res.status, 0) << res.err;
    EXPECT_EQ(res.err.find("[dbg]"), std::string::npos) << "the launcher opened:\n" << res.err;
    EXPECT_TRUE(fs::exists(work / "run_00020.png")) << "rom.cfg's ROM did not run\n" << res.err;
}

// A BIOS chosen in config.ini whose file was deleted since: the refusal
// says the file is gone before it says how to choose another, and the way
// it names exists (the launcher's System card).
TEST_F(Window, DeletedBiosIsReportedAsGone) {
    ASSERT_TRUE(disk_files(0));
    ziztest::write_text(work / "config.ini", "[FDS]\nBios = deleted.bin\n");
    const Result res = run("game.fds --config config.ini --exit-after 5",
                           {"SDL_VIDEODRIVER=dummy", "ZOVOZAVIV_NO_LAUNCHER=1"});
    EXPECT_EQ(res.status, 2);
    EXPECT_NE(res.err.find("The selected file is gone. game.fds needs the Famicom Disk System BIOS, and none is "
                           "selected.\nTo provide it, choose it with Select BIOS... in the launcher"),
              std::string::npos)
        << res.err;
}

// A disk image in the launcher, in a real X11 window: without a BIOS,
// PLAY starts nothing; with the stand-in BIOS from config.ini (made right
// by its side file) PLAY runs the disk game. The BIOS path goes back in
// config.ini; the launcher writes no bios.cfg beside it.
TEST_F(Window, LauncherDiskGameNeedsTheBios) {
    const ziztest::Xvfb x;
    NEED_XVFB(x);
    ASSERT_TRUE(disk_files(0));
    const auto with = [&](const std::string& script) {
        return std::vector<std::string>{"SDL_VIDEODRIVER=x11", "DISPLAY=" + x.display(), "ZOVOZAVIV_SHOW_LAUNCHER=1",
                                        "ASAN_OPTIONS=detect_leaks=0", "ZIV_SCRIPT=" + script};
    };
    const std::string args = "game.fds --config config.ini --exit-after 20 --present-out run.png --present-every 19";

    // Where PLAY is, with the BIOS in place.
    ziztest::write_text(work / "config.ini", "[FDS]\nBios = standin.bin\n");
    Result res = run(args, with("wait:2;shot:launcher.png;quit"));
    ASSERT_EQ(res.status, 0) << res.err;
    const std::string click = play_click(load_png(work / "launcher.png"));
    ASSERT_FALSE(click.empty()) << "no PLAY button in the launcher's picture";
    const std::string play = "wait:2;" + click + ";wait:30;quit";

    ziztest::write_text(work / "config.ini", "[FDS]\nBios = missing.bin\n");
    res = run(args, with(play));
    ASSERT_EQ(res.status, 0) << res.err;
    EXPECT_FALSE(fs::exists(work / "run_00020.png")) << "the disk game ran without a BIOS\n" << res.err;

    ziztest::write_text(work / "config.ini", "[FDS]\nBios = standin.bin\n");
    res = run(args, with(play));
    ASSERT_EQ(res.status, 0) << res.err;
    EXPECT_TRUE(fs::exists(work / "run_00020.png")) << "the disk game did not run to --exit-after\n" << res.err;
    EXPECT_NE(res.out.find("fds:"), std::string::npos) << res.out;
    EXPECT_NE(ziztest::read_text(work / "config.ini").find("Bios = standin.bin\n"), std::string::npos);
    EXPECT_FALSE(fs::exists(work / "bios.cfg"));
}

}  // namespace
