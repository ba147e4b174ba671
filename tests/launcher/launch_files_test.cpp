// launcher-window.ini lines, the status-file escaping, the window-size
// arithmetic and the number parsing, as pure functions and on real files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <string>

#include "launcher/launch_files.h"
#include "support/test_support.h"
#include "launcher/window_metrics.h"

namespace {

namespace fs = std::filesystem;

using ziztest::read_text;

// The rows show one rule: width and height are taken as a pair. A single missing, malformed or
// out-of-range value gives 1100x880 for both, even when the other line is good.
TEST(LauncherWindowIni, Lines) {
    struct Row {
        const char* text;
        int w, h;
    };
    // Accepted: trailing blanks, CRLF ends, comment lines and unknown keys. 16384 passes and 16385
    // does not, and 150 is too small. Of two equal keys the last counts, so 800 followed by 900
    // gives 900.
    const Row rows[] = {
        {"logical_width=1280\nlogical_height=720 \n", 1280, 720},
        {"# Launcher dimensions in logical UI units.\r\nlogical_width=1280\r\nlogical_height=720\r\n", 1280, 720},
        {"logical_width=1280px\nlogical_height=720\n", 1100, 880},
        {"logical_width=150\nlogical_height=720\n", 1100, 880},
        {"logical_width=16385\nlogical_height=720\n", 1100, 880},
        {"logical_width=99999999999999999999999\nlogical_height=720\n", 1100, 880},
        {"logical_width=\nlogical_height=720\n", 1100, 880},
        {"logical_width=-300\nlogical_height=720\n", 1100, 880},
        {"logical_width=800\nlogical_width=900\nlogical_height=16384\nother=1\n", 900, 16384},
        {"logical_width=800\n", 1100, 880},
        {"", 1100, 880},
    };
    for (const Row& r : rows) {
        // Neither -1 is an expected size, so a parse that leaves an output unwritten fails the
        // row.
        int w = -1, h = -1;
        launcher_window_ini_parse(r.text, &w, &h);
        EXPECT_EQ(w, r.w) << r.text;
        EXPECT_EQ(h, r.h) << r.text;
    }
}

TEST(LauncherWindowIni, FileRoundTripAndPath) {
    // The process id in the folder name keeps test processes running at the same time out of each
    // other's files.
    const fs::path dir = fs::temp_directory_path() / ("ziz_launcher_ini_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string path = (dir / "launcher-window.ini").string();
    ASSERT_TRUE(launcher_window_ini_write(path.c_str(), 1234, 567));
    EXPECT_EQ(read_text(path), "# Launcher dimensions in logical UI units.\nlogical_width=1234\nlogical_height=567\n");
    int w = 0, h = 0;
    launcher_window_ini_read(path.c_str(), &w, &h);
    EXPECT_EQ(w, 1234);
    EXPECT_EQ(h, 567);
    // A window left at 150 wide does not rewrite the file.
    EXPECT_FALSE(launcher_window_ini_write(path.c_str(), 150, 567));
    launcher_window_ini_read(path.c_str(), &w, &h);
    EXPECT_EQ(w, 1234);
    // w and h still hold 1234 and 567 here, so this also proves that a missing file overwrites
    // them with the defaults.
    launcher_window_ini_read((dir / "missing.ini").string().c_str(), &w, &h);
    EXPECT_EQ(w, 1100);
    EXPECT_EQ(h, 880);
    // A fifo, a folder and a file over 64 KiB read as no file (and a fifo
    // never blocks).
    const fs::path fifo = dir / "fifo.ini";
    // Nobody opens the write end: a plain blocking open for reading would hang here instead of
    // failing.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path big = dir / "big.ini";
    // The two size lines are valid and come first, so only the file's length can cause the
    // defaults: 38 bytes of lines plus 65536 make 65574. The temporary stream closes at the end of
    // the statement, so the bytes are on disk before the read.
    std::ofstream(big, std::ios::binary) << "logical_width=1234\nlogical_height=567\n" << std::string(65536, '#');
    for (const fs::path& p : {fifo, dir, big}) {
        // Cleared on each turn, or the defaults from the previous read would satisfy the checks.
        w = h = 0;
        launcher_window_ini_read(p.c_str(), &w, &h);
        EXPECT_EQ(w, 1100) << p;
        EXPECT_EQ(h, 880) << p;
    }
    fs::remove_all(dir);

    char out[1100];
    ASSERT_TRUE(launcher_window_ini_path("/a/b/config.ini", out, sizeof out));
    EXPECT_STREQ(out, "/a/b/launcher-window.ini");
    // A backslash ends the folder part as well, whatever the host system.
    ASSERT_TRUE(launcher_window_ini_path("c:\\games\\config.ini", out, sizeof out));
    EXPECT_STREQ(out, "c:\\games\\launcher-window.ini");
    ASSERT_TRUE(launcher_window_ini_path("config.ini", out, sizeof out));
    EXPECT_STREQ(out, "launcher-window.ini");
    EXPECT_FALSE(launcher_window_ini_path("", out, sizeof out));
    // The result would be 1010 + 20 characters and would fit the 1100-byte buffer, so the refusal
    // comes from a tighter limit than the size passed in.
    EXPECT_FALSE(launcher_window_ini_path((std::string(1010, 'd') + "/config.ini").c_str(), out, sizeof out));
}

TEST(LauncherStatusFile, Escaping) {
    const fs::path dir = fs::temp_directory_path() / ("ziz_launcher_status_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // The quote and the tab are in the file name itself, so the same path serves as a real file
    // and as text to be escaped.
    const std::string record = (dir / "rec\"\tord").string();
    handoff_status(record.c_str(), true, nullptr);
    EXPECT_EQ(read_text(record + ".status"), "{\"ok\":true}\n");
    handoff_status(record.c_str(), false, ("cannot read " + record + "\\x\n").c_str());
    // Inside the JSON string a quote gets a backslash, while the tab becomes a plain space.
    const std::string want_path = (dir / "rec\\\" ord").string();
    // The backslash before x is doubled and the final newline turns into a space, which keeps the
    // record on one line. Each call replaces the file's former content.
    EXPECT_EQ(read_text(record + ".status"), "{\"ok\":false,\"why\":\"cannot read " + want_path + "\\\\x \"}\n");
    // A failure without a reason still writes the "why" key, empty; a success leaves the key out.
    handoff_status(record.c_str(), false, nullptr);
    EXPECT_EQ(read_text(record + ".status"), "{\"ok\":false,\"why\":\"\"}\n");
    handoff_status("", false, "x");  // nothing, no crash
    fs::remove_all(dir);
}

TEST(LauncherWindowMetrics, FirstSize) {
    LauncherSize bounds{1000, 700};
    // Too large for the area in both directions, so both shrink: 820x636 leaves 180 pixels of
    // width and 64 of height free.
    LauncherSize s = launcher_first_window_size(1100, 880, &bounds, 0);
    EXPECT_EQ(s.width, 820);
    EXPECT_EQ(s.height, 636);
    // Fits: unchanged. Unknown or tiny bounds: unchanged.
    bounds = {1920, 1080};
    s = launcher_first_window_size(1100, 880, &bounds, 0);
    EXPECT_EQ(s.width, 1100);
    EXPECT_EQ(s.height, 880);
    bounds = {64, 64};
    s = launcher_first_window_size(1100, 880, &bounds, 0);
    EXPECT_EQ(s.width, 1100);
    // With no bounds to limit it, the forced scale simply multiplies: 1100 * 2 and 880 * 2.
    s = launcher_first_window_size(1100, 880, nullptr, 2.0f);
    EXPECT_EQ(s.width, 2200);
    EXPECT_EQ(s.height, 1760);

    // 0 stands for no forced scale, the same value the unforced calls in these tests pass on. Text
    // outside the accepted range gives it too, and so does NaN, which an ordinary less-or-greater
    // check can miss.
    EXPECT_EQ(launcher_parse_forced_scale("1"), 0.0f);
    EXPECT_EQ(launcher_parse_forced_scale("5"), 0.0f);
    EXPECT_EQ(launcher_parse_forced_scale("2"), 2.0f);
    EXPECT_EQ(launcher_parse_forced_scale("nan"), 0.0f);
    EXPECT_EQ(launcher_parse_forced_scale(""), 0.0f);
    LauncherSize b{};
    EXPECT_TRUE(launcher_parse_bounds("1000x700", &b));
    EXPECT_EQ(b.width, 1000);
    EXPECT_EQ(b.height, 700);
    // "0x700" must be read as a width of zero and refused, not taken as a hexadecimal number. The
    // twenty-digit width checks overflow.
    for (const char* bad : {"1000", "1000x", "x700", "0x700", "1000x-1", "99999999999999999999x700", ""})
        EXPECT_FALSE(launcher_parse_bounds(bad, &b)) << bad;
}

TEST(LauncherWindowMetrics, ScaleAndLogicalSize) {
    // A drawable twice the window: scale 2, logical = window.
    LauncherMetrics m = launcher_compute_metrics(800, 600, 1600, 1200, 96, 0);
    EXPECT_EQ(m.ui_scale, 2.0f);
    EXPECT_EQ(m.logical_width, 800);
    EXPECT_EQ(m.window_per_logical, 1.0f);
    // 144 DPI, same pixel sizes: 1.5, 1280 logical.
    m = launcher_compute_metrics(1920, 1080, 1920, 1080, 144, 0);
    EXPECT_EQ(m.ui_scale, 1.5f);
    EXPECT_EQ(m.logical_width, 1280);
    EXPECT_EQ(m.logical_height, 720);
    EXPECT_EQ(m.window_per_logical, 1.5f);
    // A forced scale of 2 on a doubled window: the requested logical size.
    m = launcher_compute_metrics(2200, 1760, 2200, 1760, 96, 2.0f);
    EXPECT_EQ(m.logical_width, 1100);
    EXPECT_EQ(m.logical_height, 880);
    EXPECT_EQ(m.ui_scale, 2.0f);
    // 96 DPI: plain.
    m = launcher_compute_metrics(1100, 880, 1100, 880, 96, 0);
    EXPECT_EQ(m.ui_scale, 1.0f);
    EXPECT_EQ(m.logical_width, 1100);

    // The second placement: 1100x880 into a 1000x700 area is capped to the
    // room, centred and maximised.
    const LauncherPlacement p = launcher_place_window(1100, 880, 0, 0, 1000, 700, 0, 0, 0, 0, 1.0f);
    EXPECT_EQ(p.width, 968);
    EXPECT_EQ(p.height, 668);
    EXPECT_TRUE(p.maximise);
    EXPECT_EQ(p.x, 16);
    EXPECT_EQ(p.y, 16);
}

TEST(LauncherNumbers, Parsing) {
    long v = 0;
    EXPECT_TRUE(launcher_parse_int("42", 0, 100, &v));
    EXPECT_EQ(v, 42);
    // The whole text must be a number within the limits; trailing characters or overflow make the
    // call fail rather than clamp.
    for (const char* bad : {"", "4x", "101", "-1", "99999999999999999999999"})
        EXPECT_FALSE(launcher_parse_int(bad, 0, 100, &v)) << bad;
    // The lenient counterpart: leading blanks and a sign are accepted, reading stops at the first
    // other character, and no digits give 0.
    EXPECT_EQ(launcher_leading_int("12abc"), 12);
    EXPECT_EQ(launcher_leading_int("  -3"), -3);
    EXPECT_EQ(launcher_leading_int("abc"), 0);
    // Overflow saturates at the int limits here, where launcher_parse_int refuses it.
    EXPECT_EQ(launcher_leading_int("99999999999999999999999"), INT_MAX);
    EXPECT_EQ(launcher_leading_int("-99999999999999999999999"), INT_MIN);
}

}  // namespace
