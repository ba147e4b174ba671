// Command-line parsing and the small text formats of the headless run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <unistd.h>
#include <fstream>
#include <string>
#include <vector>

#include "harness/headless.h"
#include "harness/options.h"
#include "support/test_support.h"

namespace {

// The inserted word stands in for argv[0], so the parser sees the same layout as from main. Taking
// the words by value lets callers pass a braced list or reuse their own vector. In these tests -1
// means the line was accepted and 2 that it was refused.
int parse(std::vector<const char*> words, ZizOptions* o) {
    words.insert(words.begin(), "ziz");
    return parse_command_line(static_cast<int>(words.size()), words.data(), o);
}

TEST(Options, ValuesAndHeadlessDetection) {
    ZizOptions o;
    ASSERT_EQ(parse({"game.nes", "--frames", "120", "--align", "3", "--ram-init", "ones", "--console", "default",
                     "--ring-frames", "3:9", "--spam", "2", "5", "--save-state", "99:s.state", "--interp-only"},
                    &o),
              -1);
    EXPECT_STREQ(o.image, "game.nes");
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.frames, 120);
    EXPECT_TRUE(o.frames_set);
    EXPECT_EQ(o.align, 3);
    EXPECT_EQ(o.ram_init, 2);
    EXPECT_EQ(o.console, 0);
    EXPECT_EQ(o.ring_first, 3);
    EXPECT_EQ(o.ring_last, 9);
    EXPECT_EQ(o.spam_page, 2);
    EXPECT_EQ(o.spam_row, 5);
    ASSERT_EQ(o.state_saves.size(), 1u);
    EXPECT_EQ(o.state_saves[0].frame, 99);
    EXPECT_EQ(o.state_saves[0].file, "s.state");
    EXPECT_TRUE(o.interp_only);

    // None of these three options asks for a headless run, so the flag must stay off, unlike after
    // the set above.
    ZizOptions window;
    ASSERT_EQ(parse({"game.nes", "--scale", "3", "--tcp", "4370", "--hidden"}, &window), -1);
    EXPECT_FALSE(window.headless);
    EXPECT_EQ(window.window_options.size(), 2u);
}

TEST(Options, Refusals) {
    struct Case {
        std::vector<const char*> words;
        int status;
    } cases[] = {
        {{"game.nes", "--frames"}, 2},                   // value missing: not an option of ours
        {{"game.nes", "other.nes"}, 2},                  // second image word
        {{"game.nes", "--ring-frames", "5:3"}, 2},       // first above last
        {{"game.nes", "--ring-frames", "-1:4"}, 2},      // negative first
        {{"game.nes", "--fds-boot-disk", "256"}, 2},     // no such side
        {{"game.nes", "--ram-init", "random"}, 2},
        {{"game.nes", "--present-size", "640"}, 2},
        {{"game.nes", "--save-state", "x:file"}, 2},
        {{"game.nes", "--fds-event", "10:spin"}, 2},
        {{"game.nes", "--fds-boot-disk", "2b"}, -1},
        {{"game.nes", "--fds-event", "10:insert=B"}, -1},
    };
    for (const auto& c : cases) {
        // The script state lives outside ZizOptions, so a fresh options object alone would not
        // clear what an earlier case left behind.
        headless_reset_scripts();
        ZizOptions o;
        std::string words;
        for (const char* w : c.words) words += std::string(w) + " ";
        SCOPED_TRACE(words);
        EXPECT_EQ(parse(c.words, &o), c.status);
    }
    ZizOptions o;
    ASSERT_EQ(parse({"game.nes", "--fds-boot-disk", "2b"}, &o), -1);
    // Sides count from 0, two to a disk: 2b is (2 - 1) * 2 + 1 = 3.
    EXPECT_EQ(o.fds_boot_side, 3);
    headless_reset_scripts();
}

TEST(Options, SidesAndRanges) {
    // A letter alone means disk 1, and a digit with a letter gives (disk - 1) * 2 plus 1 for B, so
    // 9B is 17. A plain number is the side itself, up to 255. Disks count from 1, which is why 0A
    // is refused, and -1 marks each refusal.
    const struct {
        const char* text;
        int side;
    } sides[] = {{"A", 0}, {"b", 1}, {"1A", 0}, {"1b", 1}, {"2B", 3}, {"9B", 17}, {"255", 255},
                 {"256", -1}, {"0A", -1}, {"C", -1}, {"", -1}, {"3 ", -1}};
    for (const auto& s : sides) EXPECT_EQ(parse_side(s.text), s.side) << '"' << s.text << '"';
    long a = 0, b = 0;
    EXPECT_TRUE(parse_range("0:0", &a, &b));
    EXPECT_TRUE(parse_range("12:40", &a, &b));
    EXPECT_EQ(a, 12);
    EXPECT_EQ(b, 40);
    // Both numbers are required and must use up the whole text; equal ends, as in 0:0 above, are
    // still a range.
    for (const char* bad : {"5:3", "-1:4", "4", ":4", "4:", "1:2x"}) EXPECT_FALSE(parse_range(bad, &a, &b)) << bad;
}

TEST(Options, DecimalsAreWholeAndWithinRange) {
    // Both bounds are inclusive. The last two rows exceed 64 bits: 18446744073709551616 is
    // UINT64_MAX + 1 and would wrap to 0 if the digits were summed without an overflow check.
    const struct {
        const char* text;
        uint64_t min, max;
        bool ok;
    } cases[] = {
        {"0", 0, 3, true},           {"3", 0, 3, true},    {"4", 0, 3, false},  {"9", 0, 3, false},
        {"007", 0, 10, true},        {"", 0, 10, false},   {"+1", 0, 10, false}, {"-1", 0, 10, false},
        {"1 ", 0, 10, false},        {"1e3", 0, 9999, false}, {"0", 1, 10, false},
        {"2147483647", 0, 2147483647, true},   {"2147483648", 0, 2147483647, false},
        {"18446744073709551615", 0, UINT64_MAX, true}, {"18446744073709551616", 0, UINT64_MAX, false},
        {"99999999999999999999", 0, UINT64_MAX, false},
    };
    for (const auto& c : cases) {
        // No row spells this number, so a refused text that still wrote its result would show.
        uint64_t v = 12345;
        EXPECT_EQ(parse_decimal(c.text, c.min, c.max, &v), c.ok) << '"' << c.text << '"';
        if (!c.ok) {
            EXPECT_EQ(v, 12345u) << "left alone on refusal";
        }
    }
}

TEST(Options, DiskEventsStayInTheOptions) {
    ZizOptions o;
    ASSERT_EQ(parse({"game.nes", "--fds-event", "10:insert=B", "--fds-event", "5:eject"}, &o), -1);
    // Events keep the order of the command line: frame 10 stays ahead of frame 5. An eject names
    // no side and carries -1.
    ASSERT_EQ(o.disk_events.size(), 2u);
    EXPECT_EQ(o.disk_events[0].frame, 10);
    EXPECT_EQ(o.disk_events[0].kind, 'I');
    EXPECT_EQ(o.disk_events[0].side, 1);
    EXPECT_EQ(o.disk_events[1].kind, 'E');
    EXPECT_EQ(o.disk_events[1].side, -1);
}

// Reads a script as --input does (after a reset); the messages it gave.
std::string read_script(const std::string& script, bool* ok) {
    headless_reset_scripts();
    return ziztest::capture_text([&](FILE* f) {
        *ok = load_input_text("s.txt", reinterpret_cast<const uint8_t*>(script.data()), script.size(), f);
    });
}

TEST(Headless, IgnoredScriptItemsAreToldWithTheirLines) {
    // These three lines give one ignored item each and the 25 lines below one more each, 28 in
    // all. The first line is only partly bad: Q is dropped while A is kept.
    std::string script = "5 A+Q\nnot a step\n99999999999 START\n";
    for (int i = 0; i < 25; ++i) script += "7 X\n";
    bool ok = false;
    const std::string text = read_script(script, &ok);
    ASSERT_TRUE(ok);
    // rfind with position 0 can match only at the very start, so this is a prefix test.
    EXPECT_EQ(text.rfind("s.txt:1: ignored unknown button Q\n"
                         "s.txt:2: ignored line without a frame number\n"
                         "s.txt:3: ignored line whose frame number is out of range\n"
                         "s.txt:4: ignored unknown button X\n",
                         0),
              0u)
        << text;
    // Three messages for the first lines and 17 for the X lines make twenty; the closing count is
    // the 21st line.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 21) << "twenty items, then the count:\n" << text;
    EXPECT_NE(text.find("s.txt: 28 items ignored\n"), std::string::npos) << text;
    input_tick(5);
    EXPECT_EQ(input_held(0), 0x80) << "the known button of the line still counts";
    headless_reset_scripts();
}

TEST(Headless, BadDiskCommandEndsTheScriptWithItsLine) {
    // The empty ending checks that a last line without a newline is still read as a full command,
    // with the same message.
    for (const std::string ending : {"\n", ""}) {
        bool ok = true;
        EXPECT_EQ(read_script("1 A\n5 DISK_SELECT" + ending, &ok), "s.txt: bad disk command: DISK_SELECT\n")
            << "line end " << ending.size();
        EXPECT_FALSE(ok);
    }
    headless_reset_scripts();
}

TEST(Headless, NumberedPaths) {
    // The frame is padded to five digits, but a longer one is kept whole. Only a .png ending is
    // split off: the dot in the folder a.b is no extension, and pic.x keeps its own dot.
    const struct {
        const char* path;
        long frame;
        const char* want;
    } cases[] = {{"shot.png", 60, "shot_00060.png"},
                 {"out/shot", 7, "out/shot_00007.png"},
                 {"a.b/shot", 123456, "a.b/shot_123456.png"},
                 {"dir\\pic.x.png", 1, "dir\\pic.x_00001.png"}};
    for (const auto& c : cases) {
        char buf[1024];
        numbered_path(buf, sizeof buf, c.path, c.frame);
        EXPECT_STREQ(buf, c.want);
    }
}

TEST(Headless, InputScriptStepsApplyInOrder) {
    namespace fs = std::filesystem;
    // The process id keeps test processes running at the same time off each other's file.
    const fs::path path = fs::temp_directory_path() / ("ziz_input_" + std::to_string(::getpid()) + ".txt");
    {
        // The inner block closes the stream, so the text is on disk before load_input opens the
        // file.
        std::ofstream f(path);
        f << "# comment\n\n  10 START\n12 2:a+b\n20 -\n 30 1:up down Left x\n25 SELECT\nnot a step\n"
             "40 DISK_EJECT\n";
    }
    headless_reset_scripts();
    ASSERT_TRUE(load_input(path.c_str()));
    input_tick(9);
    EXPECT_EQ(input_held(0), 0);
    input_tick(12);
    // The frame-12 step names player 2 only, so player 1 still holds START from frame 10.
    EXPECT_EQ(input_held(0), 0x10);
    // A is 0x80 and B is 0x40; lower-case names count too.
    EXPECT_EQ(input_held(1), 0xC0);
    input_tick(25);
    EXPECT_EQ(input_held(0), 0x00) << "the frame-25 step waits behind the frame-30 step listed before it";
    input_tick(30);
    // Both steps are due in this one tick. Each replaces what the player held, so only SELECT,
    // 0x20, is left.
    EXPECT_EQ(input_held(0), 0x20) << "steps apply in list order: frame 30 (UP+DOWN+LEFT), then frame 25";

    {
        // Opening the file again truncates it, so the earlier steps are gone.
        std::ofstream f(path);
        f << "5 DISK_SELECT\n";
    }
    headless_reset_scripts();
    EXPECT_FALSE(load_input(path.c_str())) << "select needs a side";
    fs::remove(path);
    headless_reset_scripts();
    EXPECT_FALSE(load_input((path.string() + ".missing").c_str()));
}

TEST(Headless, WavHeader) {
    FILE* f = std::tmpfile();
    wav_header(f, 1000);
    ASSERT_EQ(std::ftell(f), 44);
    // C requires a reposition or flush between writing and reading the same stream.
    std::rewind(f);
    uint8_t h[44];
    ASSERT_EQ(std::fread(h, 1, 44, f), 44u);
    std::fclose(f);
    // WAV fields are little-endian, so they are put together byte by byte, whatever the host's
    // order.
    auto u32 = [&](int at) { return static_cast<uint32_t>(h[at] | h[at + 1] << 8 | h[at + 2] << 16 | h[at + 3] << 24); };
    auto u16 = [&](int at) { return static_cast<uint32_t>(h[at] | h[at + 1] << 8); };
    EXPECT_EQ(std::string(reinterpret_cast<char*>(h), 4), "RIFF");
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36, plus 1000 mono samples of 2
    // bytes.
    EXPECT_EQ(u32(4), 36u + 2000u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(h) + 8, 8), "WAVEfmt ");
    EXPECT_EQ(u32(16), 16u);
    EXPECT_EQ(u16(20), 1u);
    EXPECT_EQ(u16(22), 1u);
    EXPECT_EQ(u32(24), 48000u);
    // Bytes per second: 48000 samples * 1 channel * 2 bytes.
    EXPECT_EQ(u32(28), 96000u);
    EXPECT_EQ(u16(32), 2u);
    EXPECT_EQ(u16(34), 16u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(h) + 36, 4), "data");
    EXPECT_EQ(u32(40), 2000u);
}

}  // namespace
