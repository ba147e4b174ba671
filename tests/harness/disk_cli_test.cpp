// The runner with Disk System images, as a user runs it: the real binary,
// the stand-in BIOS with its side file, images written to files, exit
// statuses and messages.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "files/crc32.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>
#include "support/audio_analysis.h"
#include "support/fds_image.h"
#include "support/fds_standin.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace ziztest;

using Result = RunResult;

class DiskCli : public testing::Test {
protected:
    fs::path dir;

    void SetUp() override {
        dir = ziztest::fresh_test_dir("ziz_disk_cli");
        const std::vector<uint8_t>& bios = fds_standin_bios();
        ASSERT_EQ(bios.size(), 8192u);
        ASSERT_TRUE(write_fds_standin(dir, true));
        bios_crc = nes_crc32(0, bios.data(), bios.size());
    }
    void TearDown() override { fs::remove_all(dir); }

    void put(const std::string& name, const std::vector<uint8_t>& bytes) const { write_file(dir / name, bytes); }
    void put_text(const std::string& name, const std::string& text) const { write_text(dir / name, text); }

    Result run(const std::string& args) const { return run_in(dir, ZIZ_BINARY, args); }

    // CPU RAM bytes from a --mem-out dump.
    std::vector<int> ram(const std::string& name, uint16_t addr, size_t count) const {
        return mem_dump_ram(dir / name, addr, count);
    }

    // Builds the exact start line, newline included, for comparison with stdout: one side gives "1
    // side", two give "2 sides". The BIOS name is fixed to standin.bin, so a run with another BIOS
    // file must spell out its own line.
    std::string fds_line(const std::string& image, unsigned sides, const char* drive) const {
        char line[512];
        std::snprintf(line, sizeof line, "fds: %s, %u side%s, BIOS standin.bin (CRC32 %08X), drive %s\n",
                      image.c_str(), sides, sides == 1 ? "" : "s", bios_crc, drive);
        return line;
    }

    uint32_t bios_crc = 0;
};

// Starts with a space so that it can be appended straight to an argument list. It is a plain char
// pointer, so where it follows a string literal it must first be wrapped in std::string; two
// pointers cannot be added.
constexpr const char* kBios = " --fds-bios standin.bin";

// Frames count from 0, so a dump at frame 199 shows memory at the last of 200 frames. The marker
// byte 0xA1 in RAM proves that the program from the disk ran, which the start line alone would
// not.
TEST_F(DiskCli, BootsTheDiskProgram) {
    put("game.fds", make_fds_program_image(FdsFormat::Headered, 0));
    Result res = run("game.fds --frames 200 --mem-frame 199 --mem-out mem.txt" + std::string(kBios));
    ASSERT_EQ(res.status, 0) << res.err;
    EXPECT_NE(res.out.find(fds_line("game.fds", 2, "loaded")), std::string::npos) << res.out;
    EXPECT_EQ(ram("mem.txt", kFdsMarkerA, 1), std::vector<int>{0xA1});

    // An empty drive until a scripted insert: the program starts later.
    res = run("game.fds --frames 260 --mem-frame 259 --mem-out late.txt --fds-boot-disk none --fds-event 30:insert=A" +
              std::string(kBios));
    // Exit status comes first because a failed run leaves no dump worth reading. The start line
    // must say "empty", and the insert must be logged at frame 30; together they show that the
    // disk arrived through the event and not at power-on.
    ASSERT_EQ(res.status, 0) << res.err;
    EXPECT_NE(res.out.find(fds_line("game.fds", 2, "empty")), std::string::npos) << res.out;
    EXPECT_NE(res.out.find("f=30 insert side 0"), std::string::npos) << res.out;
    EXPECT_EQ(ram("late.txt", kFdsMarkerA, 1), std::vector<int>{0xA1});
}

TEST_F(DiskCli, QuickDiskByName) {
    // 65536 bytes of anything are a one-sided QuickDisk image under a ".qd"
    // name, and no image at all under another.
    put("blank.qd", std::vector<uint8_t>(65536, 0x11));
    // Byte for byte the same content as blank.qd, so the file name is the one thing that can
    // explain the different outcome.
    put("blank.fds", std::vector<uint8_t>(65536, 0x11));
    Result res = run("blank.qd --frames 2" + std::string(kBios));
    EXPECT_EQ(res.status, 0) << res.err;
    EXPECT_NE(res.out.find(fds_line("blank.qd", 1, "loaded")), std::string::npos) << res.out;
    res = run("blank.fds --frames 2" + std::string(kBios));
    EXPECT_EQ(res.status, 2);
    EXPECT_NE(res.err.find("cannot load blank.fds (invalid or unsupported cartridge"), std::string::npos);
    // A QuickDisk image of the program, named so, boots.
    put("game.qd", make_fds_program_image(FdsFormat::Qd, 0));
    // The blank image above only had to load. This one must also run its program, so it gets 200
    // frames and a check of the marker in RAM.
    res = run("game.qd --frames 200 --mem-frame 199 --mem-out mem.txt" + std::string(kBios));
    ASSERT_EQ(res.status, 0) << res.err;
    EXPECT_EQ(ram("mem.txt", kFdsMarkerA, 1), std::vector<int>{0xA1});
}

TEST_F(DiskCli, FastLoadPlan) {
    put("two.fds", make_fds_program_image(FdsFormat::Headered, kFdsLoadSideB));
    FdsImageSpec one = fds_program_spec(FdsFormat::Headered, 0);
    // Dropping the second side description before the image is built gives a proper one-sided
    // image, not a two-sided one cut short. The table below needs it for the case where auto-swap
    // has no other side to turn to.
    one.sides.resize(1);
    put("one.fds", make_fds_image(one));

    // The program asks for side B and reaches it alone.
    Result res = run("two.fds --frames 400 --mem-frame 399 --mem-out mem.txt --fds-hle all" + std::string(kBios));
    ASSERT_EQ(res.status, 0) << res.err;
    EXPECT_NE(res.out.find("fds hle: auto-swap on (cli), fast-load on (cli)\n"), std::string::npos) << res.out;
    EXPECT_EQ(ram("mem.txt", kFdsMarkerB, 1), std::vector<int>{0xB1});
    // This summary reports what the layers did during the run, while the plan line above reports
    // what was asked for. Both are checked, since a layer could be switched on and yet do nothing.
    EXPECT_NE(res.out.find("fds hle: HLE SWAP FAST; "), std::string::npos) << res.out;
    EXPECT_NE(res.out.find(", 1 auto swap, "), std::string::npos) << res.out;
    // Without the swap it waits for side B for ever.
    res = run("two.fds --frames 400 --mem-frame 399 --mem-out off.txt" + std::string(kBios));
    ASSERT_EQ(res.status, 0) << res.err;
    // With no setting from the command line or the environment the plan line is left out
    // altogether, yet the summary still appears and says OFF.
    EXPECT_EQ(res.out.find("fds hle: auto-swap"), std::string::npos) << "no layer set, no plan line";
    EXPECT_NE(res.out.find("fds hle: HLE OFF; "), std::string::npos) << res.out;
    EXPECT_NE(ram("off.txt", kFdsMarkerB, 1), std::vector<int>{0xB1});

    // `env` is put directly in front of the program's path in a shell command, so a value that is
    // not empty must end with a space. An empty one means a plain run.
    struct Case {
        std::string args;
        std::string env;
        std::string line;
    };
    // Each layer is settled by itself, and the word in brackets names the source that decided it.
    // In the second case the environment says auto-swap,no-fast-load and the command line says
    // fast-load: auto-swap stays on from the environment, while fast-load is turned on by the
    // command line, which wins over the environment.
    const Case cases[] = {
        {"one.fds --fds-hle all", "",
         "fds hle: auto-swap REFUSED (cli): the image has one side, fast-load on (cli)\n"},
        {"two.fds --fds-hle fast-load", "ZOVOZAVIV_FDS_HLE=auto-swap,no-fast-load ",
         "fds hle: auto-swap on (env), fast-load on (cli)\n"},
        {"two.fds", "ZOVOZAVIV_FDS_HLE=off ", "fds hle: auto-swap off (env), fast-load off (env)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        res = run("--frames 1 " + c.args + kBios);
        if (!c.env.empty()) {
            // Goes through the shell because run() takes arguments only. Both output streams land
            // in env_out.txt, whose text then replaces the output of the plain run made just
            // above, so the check below sees the run with the variable set.
            const std::string cmd = "cd '" + dir.string() + "' && env " + c.env + "'" +
                                    program_in(dir, ZIZ_BINARY).string() + "' --frames 1 " + c.args + kBios +
                                    " > env_out.txt 2>&1";
            ASSERT_EQ(std::system(cmd.c_str()), 0);
            res.out = read_text(dir / "env_out.txt");
        }
        EXPECT_NE(res.out.find(c.line), std::string::npos) << res.out;
    }
    // No anchor known without the side file's lines.
    put_text("standin.toml", "crc32 = 0x" + [&] {
        char hex[16];
        // Eight digits with leading zeros keep the number in the same form as the messages. The
        // rewritten side file holds the CRC and nothing else: the BIOS is still recognised, but
        // the anchor needed by auto-swap is gone.
        std::snprintf(hex, sizeof hex, "%08X", bios_crc);
        return std::string(hex);
    }() + "\n");
    // Auto-swap is refused, not treated as a fatal error, and fast-load, which nobody mentioned,
    // is reported with its default.
    res = run("two.fds --frames 1 --fds-hle auto-swap" + std::string(kBios));
    EXPECT_NE(res.out.find("fds hle: auto-swap REFUSED (cli): no disk-ID check anchor is known for this BIOS, "
                           "fast-load off (default)\n"),
              std::string::npos)
        << res.out;
}

// Covers input that must stop the run with status 2 and a message naming the cause, then one
// damaged image that is still accepted. Messages are matched as substrings, so surrounding text
// may change without breaking the cases.
TEST_F(DiskCli, BadInputs) {
    const std::vector<uint8_t> image = make_fds_program_image(FdsFormat::Headered, 0);
    put("game.fds", image);
    std::vector<uint8_t> bios = fds_standin_bios();
    // One byte too many gives the 8193 bytes that the message must report. The copied side file
    // sits beside long.bin under the same stem, as standin.toml does for standin.bin.
    bios.push_back(0);
    put("long.bin", bios);
    put_text("long.toml", read_text(dir / "standin.toml"));
    put("big.bin", fds_standin_bios());
    // The reverse case: the BIOS is the right one, but its side file now demands 16384 bytes. The
    // message must therefore show equal CRCs and differing sizes.
    put_text("big.toml", read_text(dir / "standin.toml") + "size = 16384\n");
    std::vector<uint8_t> zero_count = image;
    // Byte 4 of the 16-byte image header is the number of sides; zero sides make the header
    // unusable.
    zero_count[4] = 0;
    put("zero.fds", zero_count);
    std::vector<uint8_t> raw = make_fds_program_image(FdsFormat::Raw, 0);
    // One byte less than a full side of 65500, with no header to say how many sides there should
    // be.
    raw.resize(65499);
    put("short.fds", raw);
    char crc[16];
    std::snprintf(crc, sizeof crc, "%08X", bios_crc);
    struct Case {
        std::string args;
        std::string message;
    };
    // Some cases spell the same file in two ways, such as game.fds and ./game.fds. The runner must
    // see that they are one file, or a save could overwrite the image, the BIOS or the other
    // output.
    const Case cases[] = {
        {"game.fds --fds-bios long.bin",
         "long.bin (--fds-bios) is not the FDS BIOS: 8193 bytes, CRC32 "},
        {"game.fds --fds-bios big.bin",
         "big.bin (--fds-bios) is not the FDS BIOS: 8192 bytes, CRC32 " + std::string(crc) +
             "; expected 16384 bytes, CRC32 " + crc + ".\nTo use the right file, give --fds-bios the RAM Adapter BIOS.\n"},
        {"game.fds --fds-bios gone.bin", "Cannot read the FDS BIOS gone.bin (--fds-bios).\n"},
        {"game.fds",
         "game.fds needs the Famicom Disk System BIOS, and none is selected.\nTo provide it, give --fds-bios FILE, "
         "or build with game.toml [fds] bios (the window reads [FDS] Bios in its config.ini; headless runs do not).\n"},
        {"zero.fds --fds-bios standin.bin", "cannot load zero.fds (invalid or unsupported cartridge"},
        {"short.fds --fds-bios standin.bin", "cannot load short.fds (invalid or unsupported cartridge"},
        {"game.fds --fds-bios standin.bin --fds-hle fast", "--fds-hle: unknown word at 'fast' (auto-swap, fast-load, all, off)\n"},
        {"game.fds --fds-bios standin.bin --save-file ./game.fds", "./game.fds is the disk image; saves never write the image\n"},
        {"game.fds --fds-bios standin.bin --fds-export-ips standin.bin",
         "standin.bin is the FDS BIOS; saves never write the BIOS\n"},
        {"game.fds --fds-bios standin.bin --save-file a.sav --fds-export-ips ./a.sav",
         "the disk save and --fds-export-ips must be different files\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const Result res = run(c.args + " --frames 1");
        EXPECT_EQ(res.status, 2);
        EXPECT_NE(res.err.find(c.message), std::string::npos) << res.err;
        // The start line must be missing: the refusal has to come before the disk is reported as
        // loaded.
        EXPECT_EQ(res.out.find("fds:"), std::string::npos);
    }
    EXPECT_FALSE(fs::exists(dir / "a.sav"));

    // A headered image cut short loads with its missing bytes as zeros.
    std::vector<uint8_t> cut = image;
    // Keeps the 16-byte header, all 65500 bytes of the first side and 1000 bytes of the second.
    // The program boots from the first side, so it must still reach its marker, and the header
    // still makes the image count as two sides.
    cut.resize(16 + 65500 + 1000);
    put("cut.fds", cut);
    const Result res = run("cut.fds --frames 200 --mem-frame 199 --mem-out mem.txt" + std::string(kBios));
    EXPECT_EQ(res.status, 0) << res.err;
    EXPECT_NE(res.out.find(fds_line("cut.fds", 2, "loaded")), std::string::npos) << res.out;
    EXPECT_EQ(ram("mem.txt", kFdsMarkerA, 1), std::vector<int>{0xA1});
}

// Sets four bytes at `at` so that the CRC-32 of the whole buffer becomes
// `target`. The CRC is affine in those 32 bits, so the bits come from a
// 32 x 32 system over GF(2).
bool steer_crc(std::vector<uint8_t>* data, size_t at, uint32_t target) {
    // Writes the trial bits into the buffer, lowest byte first, and leaves them there. Each call
    // replaces the bits of the call before.
    auto crc_with = [&](uint32_t bits) {
        for (int i = 0; i < 4; ++i) (*data)[at + i] = static_cast<uint8_t>(bits >> (8 * i));
        return nes_crc32(0, data->data(), data->size());
    };
    // The CRC with all four bytes zero is the constant part. Flipping input bit k always changes
    // the CRC by the same pattern, column[k], whatever the other bits are, so any choice of bits
    // gives base XOR the columns chosen.
    const uint32_t base = crc_with(0);
    uint32_t column[32];
    for (int k = 0; k < 32; ++k) column[k] = crc_with(1u << k) ^ base;
    // Rows: equation r says XOR over k of bit r of column[k] times x_k is
    // bit r of (target ^ base). Kept as 33-bit rows: 32 coefficients and the
    // right-hand side.
    uint64_t rows[32];
    const uint32_t want = target ^ base;
    for (int r = 0; r < 32; ++r) {
        uint64_t row = static_cast<uint64_t>((want >> r) & 1) << 32;
        // Turns the table on its side: columns hold one input bit each, rows one CRC bit each. Bit
        // 32 of a row carries the wanted value, so the row operations below update it along with
        // the coefficients.
        for (int k = 0; k < 32; ++k) row |= static_cast<uint64_t>((column[k] >> r) & 1) << k;
        rows[r] = row;
    }
    // Gauss-Jordan elimination, where adding rows is XOR. The pivot is searched from row k down,
    // because the rows above already serve earlier columns. Clearing column k in all the other
    // rows, above as well as below, leaves row k saying just "x_k = bit 32", so no back
    // substitution is needed.
    for (int k = 0; k < 32; ++k) {
        int pivot = -1;
        for (int r = k; r < 32 && pivot < 0; ++r)
            if ((rows[r] >> k) & 1) pivot = r;
        // Without a pivot the four bytes cannot reach every CRC. The caller then gets false, and
        // the buffer keeps the last trial bits, not its former content.
        if (pivot < 0) return false;
        std::swap(rows[k], rows[pivot]);
        for (int r = 0; r < 32; ++r)
            if (r != k && ((rows[r] >> k) & 1)) rows[r] ^= rows[k];
    }
    uint32_t bits = 0;
    for (int k = 0; k < 32; ++k) bits |= static_cast<uint32_t>((rows[k] >> 32) & 1) << k;
    // This call does more than check the result: it is what puts the solved bytes into the buffer.
    return crc_with(bits) == target;
}

TEST_F(DiskCli, StandardBiosNeedsNoSideFileAndHasTheBuiltInAnchor) {
    // The stand-in with JSR $E6E3 at $E445 (unused fill there) and four
    // spare bytes at $FFF0 steered to the standard BIOS's CRC-32.
    std::vector<uint8_t> bios = fds_standin_bios();
    ASSERT_EQ(bios[0x445], 0xFF);
    // JSR is opcode 0x20 followed by the target's low byte and then its high byte: 20 E3 E6 calls
    // $E6E3.
    bios[0x445] = 0x20;
    bios[0x446] = 0xE3;
    bios[0x447] = 0xE6;
    // Has to come after the patch, since any later change to the bytes would alter the CRC again.
    ASSERT_TRUE(steer_crc(&bios, 0x1FF0, 0x5E607DCF));
    put("disksys.rom", bios);
    put("game.fds", make_fds_program_image(FdsFormat::Headered, 0));
    Result res = run("game.fds --frames 200 --mem-frame 199 --mem-out mem.txt --fds-hle auto-swap --fds-bios "
                     "disksys.rom");
    ASSERT_EQ(res.status, 0) << res.err;
    EXPECT_NE(res.out.find("fds: game.fds, 2 sides, BIOS disksys.rom (CRC32 5E607DCF), drive loaded\n"),
              std::string::npos)
        << res.out;
    EXPECT_NE(res.out.find("fds hle: auto-swap on (cli), fast-load off (default)\n"), std::string::npos) << res.out;
    EXPECT_EQ(ram("mem.txt", kFdsMarkerA, 1), std::vector<int>{0xA1});

    // The same CRC without the JSR where the built-in anchor expects it.
    bios[0x445] = 0xFF;
    bios[0x446] = 0xFF;
    bios[0x447] = 0xFF;
    ASSERT_TRUE(steer_crc(&bios, 0x1FF0, 0x5E607DCF));
    put("disksys.rom", bios);
    res = run("game.fds --frames 1 --fds-hle auto-swap --fds-bios disksys.rom");
    ASSERT_EQ(res.status, 0) << res.err;
    EXPECT_NE(res.out.find("auto-swap REFUSED (cli): no disk-ID check anchor is known for this BIOS"),
              std::string::npos)
        << res.out;
}

// Runs ZIZ_GAME_BINARY, the program with compiled native code, instead of the general runner. The
// disk program is the one that writes to its disk, so the absence of game.sav at the end shows
// that it never got as far as saving.
TEST_F(DiskCli, TheGameProgramRefusesADiskAtTheIdentityCheck) {
    put("game.fds", make_fds_program_image(FdsFormat::Headered, kFdsWriteSave));
    const std::string cmd = "cd '" + dir.string() + "' && '" + program_in(dir, ZIZ_GAME_BINARY).string() +
                            "' game.fds --frames 300 --save-file game.sav --fds-bios standin.bin >out.txt 2>err.txt";
    const int raw = std::system(cmd.c_str());
    // system() returns a wait status, not an exit code. WEXITSTATUS has a meaning only after
    // WIFEXITED has confirmed a normal end.
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 2);
    EXPECT_EQ(read_text(dir / "err.txt"), "Cartridge metadata differs from the compiled program; regenerate native code\n");
    EXPECT_FALSE(fs::exists(dir / "game.sav"));
}


// The first action only shows the state: side 0 stays in. The second one ejects it at frame 160,
// and side 1 follows 30 frames later, at 190. The two states are taken on either side of that
// sequence, at frames 20 and 170.
TEST_F(DiskCli, DiskActionSwapsSidesAndStatesKeepTheSchedule) {
    put("game.fds", make_fds_program_image(FdsFormat::Headered, 0));
    // Shared by the full run and both resumed runs. The frame numbers are absolute, so a run
    // resumed from frame 20 still meets both actions at 100 and 160.
    const std::string events = " --fds-event 100:action --fds-event 160:action" + std::string(kBios);
    Result res = run("game.fds --frames 260 --hash-out full.txt --save-state 20:motor.cyc --save-state 170:swap.cyc" +
                     events);
    ASSERT_EQ(res.status, 0) << res.err;
    for (const char* line : {"[ziz disk] f=100 disk action: peek (side 0, target -1)\n",
                             "[ziz disk] f=160 eject side 0 (disk action)\n",
                             "[ziz disk] f=160 disk action: swap (side -1, target 1)\n",
                             "[ziz disk] f=190 insert side 1 (disk action)\n",
                             "fds: side 1 in the drive at exit, 0 disk bytes written, 0 disk saves written (no "
                             "--save-file: in memory only), "}) {
        EXPECT_NE(res.out.find(line), std::string::npos) << line << res.out;
    }
    // Resumed while the BIOS reads with the motor on, and while side B is
    // due: the same frames follow as in the run that never stopped.
    for (const auto& [state, first] : {std::pair<const char*, long>{"motor.cyc", 21}, {"swap.cyc", 171}}) {
        SCOPED_TRACE(state);
        res = run(std::string("game.fds --frames 260 --hash-out resumed.txt --load-state ") + state + events);
        ASSERT_EQ(res.status, 0) << res.err;
        const std::vector<std::string> resumed = hash_lines_from(dir / "resumed.txt", first);
        // A state saved at frame 20 resumes with frame 21, which leaves 260 - 21 = 239 lines; from
        // 170 it is 89. The count is checked first because two empty lists would compare equal and
        // prove nothing.
        ASSERT_EQ(resumed.size(), static_cast<size_t>(260 - first));
        EXPECT_EQ(resumed, hash_lines_from(dir / "full.txt", first));
    }
    // `res` is the run resumed from swap.cyc, the last one in the loop. It began after the action
    // at frame 160, so the insert at 190 can only come from the pending swap kept in the state.
    EXPECT_NE(res.out.find("[ziz disk] f=190 insert side 1 (disk action)\n"), std::string::npos) << res.out;
}

TEST_F(DiskCli, TheToastIsInThePresentationImage) {
    put("game.fds", make_fds_program_image(FdsFormat::Headered, 0));
    // Stops ten frames after the action's frame, while the message is still on the screen.
    const Result res = run("game.fds --frames 110 --fds-event 100:action --present-out toast.png" + std::string(kBios));
    ASSERT_EQ(res.status, 0) << res.err;
    int w = 0, h = 0, channels = 0;
    // The final 3 makes stb return three bytes per pixel whatever the file holds; `channels`
    // receives the file's own count and plays no part in the indexing below.
    stbi_uc* png = stbi_load((dir / "toast.png").c_str(), &w, &h, &channels, 3);
    ASSERT_NE(png, nullptr);
    auto rgb = [&](int x, int y) {
        const stbi_uc* p = png + (size_t(y) * w + x) * 3;
        return uint32_t(p[0]) << 16 | p[1] << 8 | p[2];
    };
    // Title, motor, save status and hint: four lines, rules at rows 6 and 42.
    EXPECT_EQ(rgb(w / 2, 6), 0xFFD25Au);
    EXPECT_EQ(rgb(w / 2, 42), 0xFFD25Au);
    // The neighbouring samples must differ in colour. Row 5 shows that the upper rule starts at
    // row 6 and no earlier, and row 50 that the colour does not simply fill the area below.
    EXPECT_NE(rgb(w / 2, 50), 0xFFD25Au);
    EXPECT_NE(rgb(w / 2, 5), 0xFFD25Au);
    stbi_image_free(png);
}

// A disk-save file with its record and trailing CRC-32s worked out again
// after an edit.
void reseal(std::vector<uint8_t>* save) {
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) (*save)[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    auto get32 = [&](size_t at) {
        // The top byte is widened before the shift, so that a value of 0x80 or more does not run
        // into the sign bit of int.
        return (*save)[at] | (*save)[at + 1] << 8 | (*save)[at + 2] << 16 | uint32_t((*save)[at + 3]) << 24;
    };
    // Records start at offset 40 and byte 35 counts them. Each has a 12-byte head, with the side
    // index at its start, the payload length at +4 and the payload's CRC at +8, followed by the
    // payload itself.
    size_t at = 40;
    for (unsigned i = 0; i < (*save)[35]; ++i) {
        const uint32_t length = get32(at + 4);
        put32(at + 8, nes_crc32(0, save->data() + at + 12, length));
        at += 12 + length;
    }
    // Must come last: the trailing CRC covers the whole file before it, including the record CRCs
    // just rewritten.
    put32(save->size() - 4, nes_crc32(0, save->data(), save->size() - 4));
}

// The same command is run twice. The program first copies what it loaded to $0510 and then writes
// to the disk, so the first run sees the image's 55 55 and the second sees the C0 C1 left by the
// first.
TEST_F(DiskCli, DiskSavesKeepTheWrittenSide) {
    put("game.fds", make_fds_program_image(FdsFormat::Headered, kFdsWriteSave));
    const std::vector<uint8_t> image_before = read_file(dir / "game.fds");
    const std::string args = "game.fds --frames 300 --mem-frame 299 --mem-out mem.txt --save-file game.sav" +
                             std::string(kBios);
    Result res = run(args);
    ASSERT_EQ(res.status, 0) << res.err;
    EXPECT_NE(res.out.find("fds: no disk save yet at game.sav; writes will be saved there\n"), std::string::npos);
    EXPECT_NE(res.out.find("saved 1 changed side to game.sav\n"), std::string::npos) << res.out;
    EXPECT_EQ(ram("mem.txt", kFdsWriteResult, 1), std::vector<int>{0xA2});
    EXPECT_EQ(ram("mem.txt", 0x0510, 2), (std::vector<int>{0x55, 0x55})) << "the first run loads the image's bytes";
    const std::vector<uint8_t> save = read_file(dir / "game.sav");
    // The smallest file with one record: 40 bytes before it, its 12-byte head and the 4-byte CRC
    // at the end.
    ASSERT_GE(save.size(), 44u + 12u);
    EXPECT_EQ(std::string(save.begin(), save.begin() + 8), std::string("PLFDSAV\x1A"));
    EXPECT_EQ(save[35], 1) << "one side record";
    EXPECT_EQ(read_file(dir / "game.fds"), image_before) << "the image is never written";

    res = run(args);
    ASSERT_EQ(res.status, 0) << res.err;
    EXPECT_NE(res.out.find("fds: disk save game.sav: 1 changed side put back\n"), std::string::npos) << res.out;
    EXPECT_EQ(ram("mem.txt", 0x0510, 2), (std::vector<int>{0xC0, 0xC1})) << "the second run reads the saved bytes";

    // Without --save-file a headless run keeps its writes in memory.
    fs::remove(dir / "game.sav");
    res = run("game.fds --frames 300" + std::string(kBios));
    EXPECT_EQ(res.status, 0);
    // Looks for "saved" and not "save", because the exit line itself may speak of "disk saves
    // written".
    EXPECT_EQ(res.out.find("saved"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir / "game.sav"));
}

// A few lines of IPS, independent of the runner's own.
std::vector<uint8_t> apply_ips(std::vector<uint8_t> image, const std::vector<uint8_t>& ips) {
    // Skips the five letters of "PATCH". A record is a 3-byte offset and a 2-byte length, both
    // high byte first, then the data. Length 0 marks a run: a 2-byte count and one value. For
    // example 00 00 10 00 00 00 04 FF sets four bytes from offset 16 to FF. The patch is expected
    // to be well formed.
    for (size_t at = 5; at + 3 <= ips.size() && std::string(ips.begin() + at, ips.begin() + at + 3) != "EOF";) {
        const size_t offset = ips[at] << 16 | ips[at + 1] << 8 | ips[at + 2];
        size_t length = ips[at + 3] << 8 | ips[at + 4];
        at += 5;
        const bool run = length == 0;
        if (run) length = ips[at] << 8 | ips[at + 1];
        // A record may reach beyond the image; the gap is filled with zeros before the data goes
        // in.
        if (image.size() < offset + length) image.resize(offset + length);
        for (size_t i = 0; i < length; ++i) image[offset + i] = run ? ips[at + 2] : ips[at + i];
        at += run ? 3 : length;
    }
    return image;
}

// Follows one save through three routes: exported by the runner, imported again by the runner, and
// applied to the image by apply_ips. In the last two, C0 C1 at $0510 shows that the program loaded
// the saved bytes and not the image's 55 55.
TEST_F(DiskCli, IpsExportAndImport) {
    put("game.fds", make_fds_program_image(FdsFormat::Headered, kFdsWriteSave));
    Result res = run("game.fds --frames 300 --save-file game.sav --fds-export-ips game.ips" + std::string(kBios));
    ASSERT_EQ(res.status, 0) << res.err;
    const std::vector<uint8_t> ips = read_file(dir / "game.ips");
    ASSERT_GE(ips.size(), 8u);
    EXPECT_EQ(std::string(ips.begin(), ips.begin() + 5), "PATCH");
    EXPECT_EQ(std::string(ips.end() - 3, ips.end()), "EOF");

    // The patch alone brings the save back, and exports the same patch.
    res = run("game.fds --frames 300 --mem-frame 299 --mem-out mem.txt --fds-import-ips game.ips "
              "--fds-export-ips again.ips" + std::string(kBios));
    ASSERT_EQ(res.status, 0) << res.err;
    EXPECT_NE(res.out.find("fds: Mesen save game.ips: 1 side from it\n"), std::string::npos) << res.out;
    EXPECT_EQ(ram("mem.txt", 0x0510, 2), (std::vector<int>{0xC0, 0xC1}));
    // The second run has no --save-file, so its exported patch rests on the import and on what the
    // program writes again. Equal files mean the round trip neither loses nor adds a record.
    EXPECT_EQ(read_file(dir / "again.ips"), ips);

    // The image patched by another applier boots with the save.
    put("patched.fds", apply_ips(read_file(dir / "game.fds"), ips));
    res = run("patched.fds --frames 300 --mem-frame 299 --mem-out patched.txt" + std::string(kBios));
    ASSERT_EQ(res.status, 0) << res.err;
    EXPECT_EQ(ram("patched.txt", 0x0510, 2), (std::vector<int>{0xC0, 0xC1}));

    // Patches and images the import cannot take.
    std::vector<uint8_t> past_end = ips;
    // Takes off "EOF" and the last two bytes of the record before it, so that record's data is
    // announced but not all there.
    past_end.resize(past_end.size() - 5);
    put("past_end.ips", past_end);
    put("game.qd", make_fds_program_image(FdsFormat::Qd, 0));
    std::vector<uint8_t> odd = make_fds_program_image(FdsFormat::Headered, 0);
    // The full image is 16 + 2 x 65500 = 131016 bytes; one less gives the 131015 in the message.
    odd.resize(odd.size() - 1);
    put("odd.fds", odd);
    const struct {
        std::string args;
        std::string message;
    } cases[] = {
        {"game.fds --fds-import-ips past_end.ips", "past_end.ips is not a Mesen disk save for this image\n"},
        {"game.fds --fds-import-ips missing.ips", "cannot read missing.ips\n"},
        {"game.qd --fds-export-ips q.ips", "--fds-export-ips / --fds-import-ips: Mesen 0.9.9 has no .qd saves\n"},
        {"odd.fds --fds-export-ips o.ips",
         "--fds-export-ips / --fds-import-ips: the image is not a whole number of sides (131015 bytes)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        res = run(c.args + " --frames 1" + kBios);
        EXPECT_EQ(res.status, 2);
        // Compares all of stderr, not a part of it, so an extra line of output fails the case too.
        EXPECT_EQ(res.err, c.message);
    }
}

TEST_F(DiskCli, BadDiskSavesAreNeitherAppliedNorOverwritten) {
    put("game.fds", make_fds_program_image(FdsFormat::Headered, kFdsWriteSave));
    // The extra flag changes the program and with it the image, so a save made from this disk
    // belongs to another image although its format is perfectly good.
    put("other.fds", make_fds_program_image(FdsFormat::Headered, kFdsWriteSave | kFdsLoadSideB));
    ASSERT_EQ(run("game.fds --frames 300 --save-file good.sav" + std::string(kBios)).status, 0);
    ASSERT_EQ(run("other.fds --frames 300 --save-file other.sav" + std::string(kBios)).status, 0);
    const std::vector<uint8_t> good = read_file(dir / "good.sav");
    ASSERT_FALSE(good.empty());
    std::vector<uint8_t> flipped = good;
    // Not resealed, on purpose: the checksums have to catch a single changed bit.
    flipped[flipped.size() / 2] ^= 0x01;
    std::vector<uint8_t> newer = good;
    // Byte 8 holds the format version. With the CRCs worked out again the file is intact in every
    // other way, so the refusal must come from the version and say so.
    newer[8] = 2;
    reseal(&newer);
    std::vector<uint8_t> unordered = good;  // record index past the header's side count
    unordered[40] = 7;
    reseal(&unordered);
    std::vector<uint8_t> cut = good;
    cut.resize(cut.size() - 9);
    reseal(&cut);
    const struct {
        const char* what;
        std::vector<uint8_t> file;
        const char* reason;
    } cases[] = {
        {"flipped byte", flipped, "corrupt or truncated"},
        {"version 2", newer, "written by a newer version"},
        {"side index past the count", unordered, "corrupt or truncated"},
        {"record cut short", cut, "corrupt or truncated"},
        {"another image", read_file(dir / "other.sav"), "made for a different disk image"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        put("bad.sav", c.file);
        const Result res = run("game.fds --frames 300 --save-file bad.sav" + std::string(kBios));
        EXPECT_EQ(res.status, 2);
        EXPECT_EQ(res.err, std::string("disk save bad.sav is ") + c.reason +
                               "; not applied, left as it is (move it away to start from the image)\n");
        // The file must keep its bytes even though the disk program is one that writes: a refused
        // save is not replaced at exit either.
        EXPECT_EQ(read_file(dir / "bad.sav"), c.file);
    }
}

TEST_F(DiskCli, AFailedFlushKeepsThePreviousSave) {
    put("game.fds", make_fds_program_image(FdsFormat::Headered, kFdsWriteSave));
    ASSERT_EQ(run("game.fds --frames 300 --save-file game.sav" + std::string(kBios)).status, 0);
    // A save whose side holds other bytes than the program writes, so the run
    // below has a change to flush.
    std::vector<uint8_t> save = read_file(dir / "game.sav");
    bool edited = false;
    // The search starts at 52, where the first record's payload begins (40 + 12), and stops short
    // of the trailing CRC, so that only disk data can be changed.
    for (size_t i = 52; i + 1 < save.size() - 4 && !edited; ++i) {
        if (save[i] == 0xC0 && save[i + 1] == 0xC1) save[i] = 0xAB, edited = true;
    }
    ASSERT_TRUE(edited);
    reseal(&save);
    put("game.sav", save);
    // Counted after game.sav is back in place, so the file under test is part of the number and
    // only new names can raise it.
    const auto files_before = std::distance(fs::directory_iterator(dir), fs::directory_iterator());

    // Files may not grow past 8 KB; the save needs more. SIGXFSZ is ignored,
    // so the write fails with EFBIG instead of ending the process.
    const fs::path out = dir / "limited_out.txt", err = dir / "limited_err.txt";
    const std::string program = program_in(dir, ZIZ_BINARY).string();
    // An ignored signal stays ignored across exec, which is how the runner inherits the trap. The
    // parentheses confine the trap and the size limit to a subshell, and its exit status becomes
    // that of the whole command.
    const std::string cmd = "cd '" + dir.string() + "' && (trap '' XFSZ; ulimit -f 8; exec '" + program +
                            "' game.fds --frames 300 --save-file game.sav" + kBios + ") >'" + out.string() + "' 2>'" +
                            err.string() + "'";
    const int raw = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 2);
    EXPECT_NE(read_text(err).find("cannot write disk save game.sav; previous file retained\n"), std::string::npos)
        << read_text(err);
    EXPECT_EQ(read_file(dir / "game.sav"), save);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), files_before + 2)
        << "only the two output files are new: no temporary file is left";
}

// A one-sided disk whose program only writes the sound channel's registers:
// a sine in the wave table, full envelope gain, a fixed frequency and a
// modulation unit that stands with a set counter, so its pitch offset is
// constant. The console's own channels are never started.
std::vector<uint8_t> tone_disk(uint16_t freq, int counter, uint8_t mod_gain, uint8_t master_vol) {
    // Bit 7 of $4089 opens the wave table for writing, so this has to precede the 64 samples. The
    // later write of master_vol, with that bit clear, closes it again and lets the channel play.
    std::vector<RegisterWrite> w = {{0x4089, 0x80}};
    // Scales the sine to the table's six bits: step 0 gives 32, step 16 gives 63 and step 48 gives
    // 0.
    for (int i = 0; i < 64; ++i)
        w.push_back({static_cast<uint16_t>(0x4040 + i),
                     static_cast<uint8_t>(std::lround(31.5 + 31.5 * std::sin(2 * std::numbers::pi * i / 64)))});
    // The frequency is split over two registers: 1500 is 0x5DC, so $4082 gets DC and $4083 gets
    // 45, where the added 0x40 stops the envelopes. $4087 halts the modulation table, which keeps
    // the counter where $4085 puts it. That counter is a 7-bit signed number: -20 is written as
    // 0x6C.
    w.insert(w.end(), {{0x4089, master_vol},
                       {0x4080, 0x80 | 32},
                       {0x4082, static_cast<uint8_t>(freq)},
                       {0x4083, static_cast<uint8_t>(0x40 | freq >> 8)},
                       {0x4087, 0x80},
                       {0x4084, static_cast<uint8_t>(0x80 | mod_gain)},
                       {0x4085, static_cast<uint8_t>(counter & 0x7F)}});
    FdsImageSpec spec;
    FdsSideSpec side;
    side.files.push_back({0, "TONE", 0x6000, 0, register_writes_code(w, 0x6000)});
    std::vector<uint8_t> vectors;
    // Five little-endian addresses fill $DFF6 to $DFFF, so the program at $6000 is entered
    // whichever vector the BIOS takes.
    for (int v = 0; v < 5; ++v) vectors.insert(vectors.end(), {0x00, 0x60});  // every vector at $6000
    side.files.push_back({1, "VECTORS", 0xDFF6, 0, vectors});
    spec.sides.push_back(side);
    return make_fds_image(spec);
}

// The tone recorded by --wav-out peaks at the channel's frequency
// (register value plus modulation offset) x CPU clock / 2^22, in every
// drive profile (the hardware one through its output filter).
TEST_F(DiskCli, ToneProgramPitchInTheWavFile) {
    struct Case {
        const char* profile;
        uint16_t freq;
        int counter;
        uint8_t mod_gain;
        uint8_t master_vol;
        int offset;  // the modulation output: counter x gain / 16, rounded the channel's way, x freq / 64
    };
    // For mesen2, 20 x 10 / 16 = 12.5 becomes 14 in the channel's rounding, and 14 x 1500 / 64
    // gives 328. For hardware, -12.5 becomes -13, and -13 x 2000 / 64 gives -406. The first row
    // has no modulation and checks the plain pitch.
    const Case cases[] = {
        {"mesen", 1500, 0, 0, 0, 0},
        {"mesen2", 1500, 20, 10, 0, 328},
        {"hardware", 2000, -20, 10, 2, -406},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile);
        put("tone.fds", tone_disk(c.freq, c.counter, c.mod_gain, c.master_vol));
        const Result res = run("tone.fds --frames 100 --wav-out tone.wav --fds-profile " + std::string(c.profile) + kBios);
        ASSERT_EQ(res.status, 0) << res.err;
        const std::vector<double> s = wav_samples(dir / "tone.wav");
        // Guards the fixed sample positions below. At 48000 samples a second 100 frames last about
        // 1.66 s, or nearly 80000 samples.
        ASSERT_GT(s.size(), 79000u) << "100 frames recorded";
        // Quiet while the BIOS loads the disk: nothing else sounds.
        EXPECT_LT(rms({s.begin() + 4800, s.begin() + 14400}), 20.0);
        // The tone from 0.75 s on, its filters settled.
        const std::vector<double> tone(s.begin() + 36000, s.end());
        EXPECT_GT(rms(tone), 1000.0);
        // Gives about 640, 780 and 680 Hz for the three rows. The half-percent tolerance is under
        // 4 Hz, so a missing offset fails, and so does a modulation of 13 instead of 14, which
        // would land near 770 Hz.
        const double expected = (c.freq + c.offset) * 1789772.67 / 4194304.0;
        EXPECT_NEAR(peak_hz(tone), expected, expected * 0.005);
    }
}

}  // namespace
