// The Controller view of the consoles that keep bindings in stores of
// their own (SNES, PSX, N64): the test host under a private Xvfb, driven
// by ZIV_SCRIPT with the user-interface clock at 0.25 s a frame. A key
// captured on a button lands in the file the console's store owns, byte
// for byte; the pictures show where it changed, how long "Input Profile
// Saved!" stays, and what a rename through its modal does.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "menu/launcher_theme.h"
#include "scripted_window.h"

namespace {

namespace fs = std::filesystem;

using ziztest::read_text;

using scripted_window::Image;
using scripted_window::load_png;

struct Rect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // x1, y1 exclusive; empty when x1 <= x0
    bool empty() const { return x1 <= x0 || y1 <= y0; }
    bool inside(const Rect& outer) const {
        return x0 >= outer.x0 && y0 >= outer.y0 && x1 <= outer.x1 && y1 <= outer.y1;
    }
};

std::ostream& operator<<(std::ostream& os, const Rect& r) {
    return os << "(" << r.x0 << "," << r.y0 << ")-(" << r.x1 << "," << r.y1 << ")";
}

// The bounding box of the pixels that differ between two pictures of one
// size (empty when they are equal).
Rect changed(const Image& a, const Image& b) {
    Rect r{a.w, a.h, 0, 0};
    for (int y = 0; y < a.h; ++y)
        for (int x = 0; x < a.w; ++x) {
            const size_t i = (size_t(y) * a.w + x) * 3;
            if (a.rgb[i] == b.rgb[i] && a.rgb[i + 1] == b.rgb[i + 1] && a.rgb[i + 2] == b.rgb[i + 2]) continue;
            r.x0 = std::min(r.x0, x);
            r.y0 = std::min(r.y0, y);
            r.x1 = std::max(r.x1, x + 1);
            r.y1 = std::max(r.y1, y + 1);
        }
    return r.empty() ? Rect{} : r;
}

// Pixels of the rectangle within a small distance of a theme colour.
int pixels_near(const Image& img, const Rect& r, const LauncherColor& c) {
    const int want[3] = {int(std::lround(c.r * 255)), int(std::lround(c.g * 255)), int(std::lround(c.b * 255))};
    int count = 0;
    for (int y = r.y0; y < r.y1; ++y)
        for (int x = r.x0; x < r.x1; ++x) {
            const uint8_t* px = &img.rgb[(size_t(y) * img.w + x) * 3];
            bool close = true;
            for (int i = 0; i < 3; ++i) close = close && std::abs(int(px[i]) - want[i]) <= 40;
            count += close;
        }
    return count;
}

struct Point {
    int x = 0, y = 0;
};

std::string click(Point p) { return "click:" + std::to_string(p.x) + "," + std::to_string(p.y) + "; "; }

// An empty spot below the blocks: the pointer rests there between steps so
// that no hover or tooltip shows in the pictures.
constexpr Point kRest{600, 760};

// One console. Player 1 plays on the keyboard, or on the controller of
// `pad_guid` (which enables its profile buttons). "capbtn:4; key:K" binds
// button 4 of the console's store order to K.
struct ConsoleCase {
    const char* console;
    const char* pad_guid;
    const char* store_file;
    const char* golden;  // the store's new file with that one key changed
    Rect key_cell;       // where K shows; empty: the view shows controller inputs
    Point save;          // the "Save Profile" button; {0, 0}: none offered
    Rect note;           // the room "Input Profile Saved!" may use
    Point rename;        // the rename button; {0, 0}: not tried
    // A key bound on two buttons, drawn in the warning colour, and a key
    // bound once; empty: not checked.
    Rect repeated_key, single_key;
    // "Auto Map All"; {0, 0}: not tried. Q, W and E go to the first three
    // steps, which run down the grid's first column; Escape ends the walk,
    // so a fourth key lands nowhere.
    Point automap;
};

constexpr const char* kGuid = "030000005e0400008e02000010010000";

const ConsoleCase kCases[] = {
    // A: the file's row a (the SNES buttons map onto its rows).
    // A: the file's row a (the SNES buttons map onto its rows); then the
    // auto-map's first three steps.
    {"snes", nullptr, "keybinds.ini", "snes_keys_captured.ini", {442, 350, 602, 382}, {}, {}, {}, {}, {}, {99, 524}},
    // Triangle, the keyboard table's primary slot; its own save note. Up
    // and the left stick's up share a key by default, Cross has its own.
    {"psx",
     nullptr,
     "keybinds.ini",
     "psx_keys_triangle_captured.ini",
     {490, 506, 602, 538},
     {1000, 718},
     {350, 700, 935, 738},
     {},
     {130, 392, 242, 424},
     {490, 392, 602, 424},
     {}},
    // D-Up of the keyboard device, while the view shows the controller's
    // inputs: nothing on screen changes.
    {"n64",
     kGuid,
     "input.cfg",
     "n64_dpad_up_captured.cfg",
     {},
     {95, 240},
     {325, 225, 925, 256},
     {243, 240},
     {},
     {},
     {}},
};

class ConsoleWindow : public ::testing::Test {
protected:
    fs::path work;
    void TearDown() override {
        if (!work.empty()) fs::remove_all(work);
    }

    int run(const ConsoleCase& c, const ziztest::Xvfb& x, const std::string& script, std::string* err) {
        std::vector<std::string> argv = {
            LAUNCHER_HOST, (work / "config.ini").string(), "", "--console", c.console, "--frame-step", "0.25"};
        if (c.pad_guid) argv.insert(argv.end(), {"--pad", c.pad_guid});
        return scripted_window::run(argv, x, script, work, {}, err);
    }

    // The whole run of one console: its script, then the store's file and
    // the pictures.
    void check(const ConsoleCase& c);
};

void ConsoleWindow::check(const ConsoleCase& c) {
    const ziztest::Xvfb x("1280x1024x24", "96");
    NEED_XVFB(x);
    work =
        fs::temp_directory_path() / ("ziz_console_window_" + std::string(c.console) + "_" + std::to_string(::getpid()));
    fs::remove_all(work);
    fs::create_directories(work);
    std::string script =
        click(kRest) + "view:controller; wait:2; shot:before.png; capbtn:4; key:K; wait:2; shot:captured.png; ";
    if (c.automap.x) script += click(c.automap) + "wait:2; key:Q; key:W; key:E; key:escape; wait:0; key:R; wait:0; ";
    if (c.save.x) {
        // A script command takes a frame, "wait:N" N more, and a click
        // counts when the button is let go, a frame after it was pressed:
        // with the clock at 0.25 s a frame the pictures come 0.5 s, 2 s and
        // 3 s after the save.
        script += click(c.save) + "wait:0; " + click(kRest) +
                  "wait:0; shot:saved.png; wait:4; shot:still.png; wait:2; shot:gone.png; ";
    }
    if (c.rename.x)
        script += click(c.rename) + "wait:2; text:Blue Pad; wait:0; key:Return; wait:1; " + click(kRest) +
                  "wait:0; shot:renamed.png; ";
    std::string err;
    ASSERT_EQ(run(c, x, script + "quit", &err), 0) << err;

    EXPECT_EQ(read_text(work / c.store_file), read_text(fs::path(BINDS_GOLDEN_DIR) / c.golden));

    const Image before = load_png(work / "before.png"), captured = load_png(work / "captured.png");
    ASSERT_EQ(before.w, 1100);
    ASSERT_EQ(before.rgb.size(), captured.rgb.size());
    const Rect key_change = changed(before, captured);
    if (c.key_cell.empty()) {
        EXPECT_TRUE(key_change.empty()) << key_change;
    } else {
        EXPECT_FALSE(key_change.empty());
        EXPECT_TRUE(key_change.inside(c.key_cell)) << key_change;
    }

    if (!c.repeated_key.empty()) {
        const LauncherColor warn = launcher_theme_by_name(c.console).bad;
        EXPECT_GT(pixels_near(captured, c.repeated_key, warn), 10);
        EXPECT_EQ(pixels_near(captured, c.single_key, warn), 0);
    }

    if (c.save.x) {
        const Image saved = load_png(work / "saved.png"), still = load_png(work / "still.png"),
                    gone = load_png(work / "gone.png");
        ASSERT_EQ(saved.rgb.size(), before.rgb.size());
        EXPECT_TRUE(saved.rgb == still.rgb) << "the note changed before 2.5 s: " << changed(saved, still);
        const Rect note = changed(still, gone);
        EXPECT_FALSE(note.empty()) << "the note is still shown after 2.5 s";
        EXPECT_TRUE(note.inside(c.note)) << note;
    }

    if (c.rename.x) {
        // The controller's profile carries the new name, marked as chosen
        // by the user, and the source list shows it.
        const std::string ini = read_text(work / "input.ini");
        EXPECT_NE(ini.find("[gamepads]\n" + std::string(c.pad_guid) + " = Blue Pad\n"), std::string::npos) << ini;
        const size_t mapping = ini.find("[mapping." + std::string(c.pad_guid) + "]\n");
        ASSERT_NE(mapping, std::string::npos) << ini;
        EXPECT_NE(ini.find("name_custom = 1\n", mapping), std::string::npos) << ini;
        const Rect renamed = changed(load_png(work / "gone.png"), load_png(work / "renamed.png"));
        EXPECT_TRUE(renamed.inside({140, 182, 340, 215})) << renamed;  // the source combo
    }
}

TEST_F(ConsoleWindow, SnesKeyCaptureAndAutoMap) { check(kCases[0]); }
TEST_F(ConsoleWindow, PsxKeyCaptureRepeatedKeysAndSavedNote) { check(kCases[1]); }
TEST_F(ConsoleWindow, N64KeyCaptureSavedNoteAndRename) { check(kCases[2]); }

}  // namespace
