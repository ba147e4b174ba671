// The runner as a user runs it: the real binary, real files, exit statuses
// and messages.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ppu/palette.h"
#include "support/test_support.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

namespace {

namespace fs = std::filesystem;

using Result = ziztest::RunResult;

class Cli : public testing::Test {
protected:
    fs::path dir;
    fs::path rom;

    void SetUp() override {
        dir = ziztest::fresh_test_dir("ziz_cli");
        // Turns the background on, plays a square wave and idles.
        const std::vector<uint8_t> code = {
            0xA9, 0x3F, 0x8D, 0x06, 0x20,  // LDA #$3F; STA $2006
            0xA9, 0x00, 0x8D, 0x06, 0x20,  // LDA #$00; STA $2006
            0xA9, 0x21, 0x8D, 0x07, 0x20,  // LDA #$21; STA $2007 (backdrop colour)
            0xA9, 0x01, 0x8D, 0x15, 0x40,  // pulse 1 on
            0xA9, 0xBF, 0x8D, 0x00, 0x40,  // duty 2, constant volume 15
            0xA9, 0xFD, 0x8D, 0x02, 0x40,  // period low
            0xA9, 0x08, 0x8D, 0x03, 0x40,  // period high, length
            0xA9, 0x0A, 0x8D, 0x01, 0x20,  // show the background
            0x4C, 0x28, 0x80,              // JMP *
        };
        auto image = ziztest::make_nrom_program(code);
        std::fill(image.end() - 8192, image.end(), 0);  // blank tiles: only the backdrop shows
        rom = dir / "tone.nes";
        ziztest::write_file(rom, image);
    }
    void TearDown() override { fs::remove_all(dir); }

    // The runner in the test folder; a run that would hang is stopped.
    Result run(const std::string& args) { return ziztest::run_in(dir, ZIZ_BINARY, args); }
    std::string r() const { return "'" + rom.string() + "'"; }

    void write(const fs::path& name, const std::string& text) const {
        ziztest::write_text(dir / name, text);
    }
    // An NROM image with 8 KB of battery RAM that its program fills in.
    std::string battery_rom() const {
        const std::vector<uint8_t> code = {
            0xA9, 0x5A, 0x8D, 0x00, 0x60,  // LDA #$5A; STA $6000
            0xA9, 0xA5, 0x8D, 0xFF, 0x7F,  // LDA #$A5; STA $7FFF
            0x4C, 0x0A, 0x80,              // JMP *
        };
        auto image = ziztest::make_nrom_program(code);
        image[6] |= 0x02;  // battery
        image[8] = 1;      // 8 KB of PRG RAM
        write("battery.nes", std::string(image.begin(), image.end()));
        return "battery.nes";
    }
};

// Every odd input a user may give ends with its message: status 2 where the
// run cannot do what was asked, status 0 where only a side output is lost.
TEST_F(Cli, OddInputEndsWithItsMessage) {
    fs::create_directory(dir / "folder");
    write("odd.txt", "10 A+Q\ngarbage\n# a comment\n\n20 2:start\n");
    // A state whose APU sits between its two halves with an OAM copy that
    // never aligns: no running machine makes it, and once loaded it would
    // stall the clock.
    ASSERT_EQ(run(r() + " --frames 3 --save-state 2:good.st").status, 0);
    std::string state = ziztest::read_text(dir / "good.st");
    const size_t apu = state.find(std::string("APU \x84\0\0\0", 8));
    ASSERT_NE(apu, std::string::npos);
    state[apu + 8] = 0x37;
    state[apu + 8 + 79] = static_cast<char>(0x91);
    write("bad.st", state);

    struct Case {
        std::string args;
        int status;
        std::vector<std::string> messages;
    } cases[] = {
        {"folder/ --frames 5", 2, {"cannot load folder/ (invalid or unsupported cartridge"}},
        {r() + " --frames abc", 2, {"--frames: invalid value abc\n"}},
        {r() + " --frames -3", 2, {"--frames: invalid value -3\n"}},
        {r() + " --frames 99999999999999999999", 2, {"--frames: invalid value 99999999999999999999\n"}},
        {r() + " --frames 12x", 2, {"--frames: invalid value 12x\n"}},
        {r() + " --align 9", 2, {"--align: invalid value 9\n"}},
        {r() + " --frames 1 --spam-seed 4294967296", 2, {"--spam-seed: invalid value 4294967296\n"}},
        {r() + " --frames 1 --ring-frames 0:99999999999", 2, {"--ring-frames: expected FIRST:LAST\n"}},
        {r() + " --frames 1 --present-size 640x480x2", 2, {"--present-size: WxH\n"}},
        {r() + " --frames 1 --hash-out no/such/dir/h.txt", 0, {"cannot write no/such/dir/h.txt\n"}},
        {r() + " --frames 1 --wav-out no/such/dir/a.wav", 0, {"cannot write no/such/dir/a.wav\n"}},
        {r() + " --frames 1 --state-frame 0 --state-out no/such/dir/s.txt", 0, {"cannot write no/such/dir/s.txt\n"}},
        {r() + " --frames 1 --mem-frame 0 --mem-out no/such/dir/m.txt", 0, {"cannot write no/such/dir/m.txt\n"}},
        {r() + " --frames 1 --trace-frame 0 --trace-out no/such/dir/t.txt", 0, {"cannot write no/such/dir/t.txt\n"}},
        {r() + " --frames 1 --input odd.txt", 0,
         {"odd.txt:1: ignored unknown button Q\n", "odd.txt:2: ignored line without a frame number\n",
          "odd.txt: 2 items ignored\n"}},
        {r() + " --acccoin", 2, {"--acccoin: the image holds no AccuracyCoin test table\n"}},
        {r() + " --spam 0 0 --frames 5", 2, {"--spam: the image holds no AccuracyCoin test table\n"}},
        {r() + " --frames 1 --input folder/", 2, {"cannot read folder/\n"}},
        {r() + " --frames 8 --load-state bad.st", 2, {"--load-state bad.st: save state's machine records are out of range\n"}},
        {r() + " --frames 1 --miss-log folder", 2, {"cannot read folder\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const Result res = run(c.args);
        EXPECT_EQ(res.status, c.status) << res.err;
        for (const std::string& m : c.messages) EXPECT_NE(res.err.find(m), std::string::npos) << res.err;
        // Each failure is said once.
        if (!c.messages.empty()) {
            EXPECT_EQ(res.err.find(c.messages[0]), res.err.rfind(c.messages[0])) << res.err;
        }
    }

    // The usage lists every option, those it used to leave out as well.
    const Result bare = run("");
    EXPECT_EQ(bare.status, 2);
    for (const char* option : {"--ram-init", "--mem-frame", "--mem-out", "--frame-log-at", "--headless", "--hidden"})
        EXPECT_NE(bare.err.find(option), std::string::npos) << option;
}

// What is not a whole, regular file within its format's size is refused
// before it is read: a folder, a fifo (which would block the open), an
// empty file, 300 MB of zeros (a sparse file: refused before allocation).
TEST_F(Cli, FilesThatAreNotImagesScriptsStatesOrSaves) {
    const std::string battery = battery_rom();
    fs::create_directory(dir / "folder");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    write("empty", "");
    write("huge", "");
    fs::resize_file(dir / "huge", 300u << 20);
    ASSERT_EQ(run(r() + " --frames 1 --save-state 0:state.st").status, 0);

    struct Case {
        std::string args;
        int status;
        std::string message;
    };
    std::vector<Case> cases;
    for (const char* file : {"folder", "fifo", "empty", "huge", "state.st"})
        cases.push_back({std::string(file) + " --frames 1", 2,
                         std::string("cannot load ") + file + " (invalid or unsupported cartridge"});
    for (const char* file : {"folder", "fifo", "huge"})
        cases.push_back({r() + " --frames 1 --input " + file, 2, std::string("cannot read ") + file + "\n"});
    cases.push_back({r() + " --frames 1 --input empty", 0, "input: 0 steps, 0 disk events from empty\n"});
    for (const char* file : {"folder", "fifo", "empty", "huge"})
        cases.push_back({r() + " --frames 1 --load-state " + file, 2,
                         std::string("--load-state ") + file + ": cannot read the save state file\n"});
    for (const char* file : {"folder", "fifo"})
        cases.push_back({battery + " --frames 1 --save-file " + file, 2,
                         std::string("cannot read save ") + file + ": not a regular file\n"});
    for (const char* file : {"empty", "huge"})
        cases.push_back({battery + " --frames 1 --save-file " + file, 2,
                         std::string("invalid save ") + file + ": expected exactly 8192 bytes\n"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const Result res = run(c.args);
        EXPECT_EQ(res.status, c.status) << res.err;
        EXPECT_NE((res.out + res.err).find(c.message), std::string::npos) << res.out << res.err;
    }
    EXPECT_EQ(fs::file_size(dir / "huge"), 300u << 20) << "a refused save is left as it was";
}

// A failed state save does not cost the run its battery save, and a save
// reached through a link updates the link's target with its permissions.
TEST_F(Cli, SavesSurviveFailuresAndKeepLinks) {
    const std::string battery = battery_rom();
    Result res = run(battery + " --frames 3 --save-state 2:no/such/dir/x.st --save-file game.sav");
    EXPECT_EQ(res.status, 2);
    EXPECT_NE(res.err.find("--save-state no/such/dir/x.st: cannot write the save state file\n"), std::string::npos)
        << res.err;
    const std::string save = ziztest::read_text(dir / "game.sav");
    ASSERT_EQ(save.size(), 8192u) << "the battery save is written all the same";
    EXPECT_EQ(static_cast<uint8_t>(save[0]), 0x5A);
    EXPECT_EQ(static_cast<uint8_t>(save[8191]), 0xA5);

    fs::create_directory(dir / "real");
    write("real/game.sav", std::string(8192, '\0'));
    fs::permissions(dir / "real" / "game.sav", fs::perms(0644));
    fs::create_symlink("real/game.sav", dir / "link.sav");
    res = run(battery + " --frames 3 --save-file link.sav");
    ASSERT_EQ(res.status, 0) << res.err;
    EXPECT_TRUE(fs::is_symlink(dir / "link.sav"));
    EXPECT_EQ(static_cast<uint8_t>(ziztest::read_text(dir / "real" / "game.sav")[0]), 0x5A);
    EXPECT_EQ(fs::status(dir / "real" / "game.sav").permissions() & fs::perms::all, fs::perms(0644));
}

TEST_F(Cli, CommandLineErrors) {
    struct Case {
        std::string args;
        std::string message;
    } cases[] = {
        {r() + " --frames", "unknown argument: --frames\n"},
        {r() + " --headless second.nes", "unknown argument: second.nes\n"},
        {r() + " --ring-frames 5:3 --headless", "--ring-frames: expected FIRST:LAST\n"},
        {r() + " --fds-boot-disk 256 --headless", "--fds-boot-disk: none or a side\n"},
        {r() + " --console pal --headless", "--console: nes, famicom or default\n"},
        {"missing.nes --headless",
         "cannot load missing.nes (invalid or unsupported cartridge; see runner/ziz/MAPPERS.md)\n"},
        {r() + " --headless --save-file " + r(), "save files must be different from the ROM image\n"},
        {r() + " --headless --save-file " + (dir / "." / "tone.nes").string(),
         "save files must be different from the ROM image\n"},
        {r() + " --headless --input nope.txt", "cannot read nope.txt\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const Result res = run(c.args);
        EXPECT_EQ(res.status, 2);
        EXPECT_NE(res.err.find(c.message), std::string::npos) << res.err;
    }
    // A window run without an image: the settings are written, then the usage.
    const Result bare = run("--config window.ini");
    EXPECT_EQ(bare.status, 2);
    EXPECT_NE(bare.err.find("usage: "), std::string::npos);
    EXPECT_TRUE(fs::exists(dir / "window.ini"));
}

// Images of boards the machine has no row for are refused with status 2,
// whether the number fits the old header or needs the NES 2.0 one.
TEST_F(Cli, UnsupportedBoardsAreRefused) {
    for (uint16_t mapper : {6, 15, 100, 256, 4095}) {
        SCOPED_TRACE(mapper);
        ziztest::InesSpec spec;
        spec.mapper = mapper;
        spec.flags7 = 0x08;  // NES 2.0
        spec.prg_16k = 2;
        const std::vector<uint8_t> image = ziztest::make_ines(spec);
        const std::string name = "board" + std::to_string(mapper) + ".nes";
        ziztest::write_file(dir / name, image);
        const Result res = run(name + " --headless");
        EXPECT_EQ(res.status, 2);
        EXPECT_EQ(res.err, "cannot load " + name + " (invalid or unsupported cartridge; see runner/ziz/MAPPERS.md)\n");
    }
}

TEST_F(Cli, DiskImagesNeedACartridgeForTheTestDriver) {
    std::string disk = "FDS\x1A\x01";
    disk.resize(16 + 65500, '\0');
    ziztest::write_text(dir / "game.fds", disk);
    const Result res = run("game.fds --acccoin");
    EXPECT_EQ(res.err, "--acccoin/--spam need a cartridge\n");
}

TEST_F(Cli, ZeroFramesStillWritesTheEndOutputs) {
    const Result res = run(r() + " --frames 0 --screenshot end.png --wav-out a.wav");
    ASSERT_EQ(res.status, 0) << res.err;
    EXPECT_NE(res.out.find("mode=native frames=0 "), std::string::npos) << res.out;
    EXPECT_TRUE(fs::exists(dir / "end.png"));
    EXPECT_EQ(fs::file_size(dir / "a.wav"), 44u);
}

TEST_F(Cli, ScreenshotsAreNumberedAndDecode) {
    const Result res = run(r() + " --frames 61 --shot-every 60 --screenshot shot.png");
    ASSERT_EQ(res.status, 0) << res.err;
    for (const char* name : {"shot_00000.png", "shot_00060.png", "shot.png"}) {
        SCOPED_TRACE(name);
        int w = 0, h = 0, n = 0;
        unsigned char* px = stbi_load((dir / name).c_str(), &w, &h, &n, 3);
        ASSERT_NE(px, nullptr) << stbi_failure_reason();
        EXPECT_EQ(w, 256);
        EXPECT_EQ(h, 240);
        if (std::string(name) != "shot_00000.png") {
            // The backdrop colour $21 everywhere.
            hw_palette_init();
            const uint32_t want = hw_palette_argb[0x21];
            size_t off = 0;
            for (int i = 0; i < 256 * 240; ++i)
                off += (0xFF000000u | px[3 * i] << 16 | px[3 * i + 1] << 8 | px[3 * i + 2]) != want;
            EXPECT_EQ(off, 0u);
        }
        stbi_image_free(px);
    }
    EXPECT_FALSE(fs::exists(dir / "shot_00030.png"));
}

TEST_F(Cli, IdenticalRunsGiveIdenticalHashFiles) {
    ASSERT_EQ(run(r() + " --frames 120 --hash-out a.txt").status, 0);
    ASSERT_EQ(run(r() + " --frames 120 --hash-out b.txt").status, 0);
    const std::string a = ziztest::read_text(dir / "a.txt");
    EXPECT_EQ(std::count(a.begin(), a.end(), '\n'), 120);
    EXPECT_EQ(a, ziztest::read_text(dir / "b.txt"));
    EXPECT_EQ(a.rfind("119 trace=", 0) == std::string::npos, true);
    EXPECT_NE(a.find("\n119 trace="), std::string::npos);
    ASSERT_EQ(run(r() + " --frames 120 --hash-out c.txt --align 1").status, 0);
    EXPECT_NE(a, ziztest::read_text(dir / "c.txt")) << "another CPU/PPU phase is another machine";
}

TEST_F(Cli, WavHoldsTheTone) {
    const Result res = run(r() + " --frames 60 --wav-out tone.wav");
    ASSERT_EQ(res.status, 0) << res.err;
    EXPECT_NE(res.out.find("audio: 48000 Hz, nes output stage"), std::string::npos) << res.out;
    const std::string wav = ziztest::read_text(dir / "tone.wav");
    ASSERT_GT(wav.size(), 44u);
    auto u32 = [&](size_t at) {
        return static_cast<uint32_t>(static_cast<uint8_t>(wav[at]) | static_cast<uint8_t>(wav[at + 1]) << 8 |
                                     static_cast<uint8_t>(wav[at + 2]) << 16 | static_cast<uint8_t>(wav[at + 3]) << 24);
    };
    EXPECT_EQ(u32(40), wav.size() - 44);
    EXPECT_EQ(u32(4), wav.size() - 8);
    const size_t samples = (wav.size() - 44) / 2;
    EXPECT_NEAR(static_cast<double>(samples), 60 * 48000 / 60.0988, 200.0);
    int peak = 0;
    for (size_t i = 44; i + 1 < wav.size(); i += 2) {
        const int s = static_cast<int16_t>(static_cast<uint8_t>(wav[i]) | static_cast<uint8_t>(wav[i + 1]) << 8);
        peak = std::max(peak, std::abs(s));
    }
    EXPECT_GT(peak, 1000);
}

}  // namespace
