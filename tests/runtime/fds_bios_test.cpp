// The Disk System BIOS checks and location, the disk-image file test, the
// fast-load words, the disk-ID anchor and the disk-header test.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cart/fds.h"
#include "files/crc32.h"
#include "runtime/fds_bios.h"
#include "runtime/fds_hle_words.h"
#include "runtime/fds_host.h"
#include "support/fds_image.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using namespace ziztest;

namespace {

// The disk program with the stand-in BIOS, loaded as board 20.
bool load_program() {
    ZizFdsOptions o;
    ziz_fds_default_options(&o);
    const std::vector<uint8_t>& bios = fds_standin_bios();
    const std::vector<uint8_t> image = make_fds_program_image(FdsFormat::Headered, 0);
    return bios.size() == 8192 && ziz_load_fds(bios.data(), bios.size(), image.data(), image.size(), &o);
}

// Gives each test a folder of its own under the system's temporary path, named after the process
// id and the test, so test processes running side by side don't overwrite each other's files. The
// tests lean on neighbouring names there: a side file is found purely by its name next to the BIOS
// file.
class FdsFiles : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("ziz_fdsbios_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids get reused, so a run that was killed may have left a folder of this name.
        // Stale side files in it would change what the BIOS checks find. Removing a path that
        // doesn't exist is no error.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Returns the full path by value. A caller that hands on c_str() must keep the string alive
    // for as long as the pointer is used.
    std::string put(const std::string& name, const std::vector<uint8_t>& bytes) {
        const fs::path p = dir_ / name;
        ziztest::write_file(p, bytes);
        return p.string();
    }
    // Writes the characters as they are, with no line end or zero byte added, so a case can test a
    // last line without a newline.
    std::string put_text(const std::string& name, const std::string& text) {
        return put(name, std::vector<uint8_t>(text.begin(), text.end()));
    }
    // Fills the buffer with 3, 10, 17 and so on, wrapping at 256 (byte 36 is 255, byte 37 is 6).
    // The content is the same in every run, so its CRC is too, and it isn't the standard BIOS.
    // Another size makes a file that fails the length check.
    static std::vector<uint8_t> bios_bytes(size_t size = 8192) {
        std::vector<uint8_t> b(size);
        for (size_t i = 0; i < size; ++i) b[i] = static_cast<uint8_t>(i * 7 + 3);
        return b;
    }
    static uint32_t crc(const std::vector<uint8_t>& b) { return nes_crc32(0, b.data(), b.size()); }
    // The form used in side files: 0x and eight digits, ten characters that fit the buffer with
    // their end mark.
    static std::string hex(uint32_t v) {
        char text[16];
        std::snprintf(text, sizeof text, "0x%08x", v);
        return text;
    }
    // The form the check's messages use: eight upper-case digits without a prefix, zeros kept in
    // front.
    static std::string upper_hex(uint32_t v) {
        char text[16];
        std::snprintf(text, sizeof text, "%08X", v);
        return text;
    }

    fs::path dir_;
};

// The dot in "dir.v2" belongs to a folder, so the name behind it gets .toml appended instead of
// being cut at that dot. A backslash ends a folder name just as a slash does. With several dots in
// the name only the last part goes: a.b.c becomes a.b.toml.
TEST_F(FdsFiles, SideFileNameReplacesOnlyTheLastComponentsExtension) {
    EXPECT_EQ(ziz_fds_bios_side_file("dir/disksys.rom"), "dir/disksys.toml");
    EXPECT_EQ(ziz_fds_bios_side_file("dir.v2/disksys"), "dir.v2/disksys.toml");
    EXPECT_EQ(ziz_fds_bios_side_file("dir.v2\\disksys"), "dir.v2\\disksys.toml");
    EXPECT_EQ(ziz_fds_bios_side_file("a.b.c"), "a.b.toml");
}

TEST_F(FdsFiles, BiosCheckAgainstSideFileAndOverride) {
    const std::vector<uint8_t> good = bios_bytes();
    // The accepted content plus one zero byte: 8193 bytes, so the length alone is enough to refuse
    // it.
    std::vector<uint8_t> longer = good;
    longer.push_back(0);
    // Status 0 means accepted, 1 unreadable and 2 readable but not the expected BIOS. An
    // override_crc of 0 means that no override is given.
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        std::string side;  // side file text, empty for none
        uint32_t override_crc;
        int status;
        uint32_t expected_size;
    };
    // The expected CRC comes from the override if there is one, then from the side file, then from
    // the built-in standard value. So "override wrong" is refused although its side file matches,
    // and "override decides" passes although its side file doesn't. A size line changes only the
    // expected length: with 16384 the 8192-byte file fails despite its matching CRC.
    const Case cases[] = {
        {"side file crc", good, "crc32 = " + hex(crc(good)) + "\n", 0, 0, 8192},
        {"quoted crc", good, "  crc32 = \"" + hex(crc(good)) + "\"\n", 0, 0, 8192},
        {"later line wins", good, "crc32 = 0x1\ncrc32 = " + hex(crc(good)) + "\n", 0, 0, 8192},
        {"one byte more", longer, "crc32 = " + hex(crc(good)) + "\n", 0, 2, 8192},
        {"size line 16384", good, "crc32 = " + hex(crc(good)) + "\nsize = 16384\n", 0, 2, 16384},
        {"no side file: standard crc", good, "", 0, 2, 8192},
        {"override decides", good, "crc32 = 0x12345678\n", crc(good), 0, 8192},
        {"override wrong", good, "crc32 = " + hex(crc(good)) + "\n", 0x12345678, 2, 8192},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one folder. Without this, a case that has no side file would be judged
        // by the one left from the case before.
        fs::remove(dir_ / "bios.toml");
        const std::string path = put("bios.rom", c.file);
        if (!c.side.empty()) put_text("bios.toml", c.side);
        ZizBiosCheck r;
        EXPECT_EQ(ziz_fds_bios_check(path.c_str(), c.override_crc, true, &r), c.status);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.size, c.file.size());
        EXPECT_EQ(r.crc, crc(c.file));
        EXPECT_EQ(r.expected_size, c.expected_size);
        EXPECT_STREQ(r.path, path.c_str());
        // The bytes are handed over only for an accepted file. After a refusal the buffer must be
        // empty, so a caller can't go on with a wrong BIOS.
        if (c.status == 0) {
            EXPECT_EQ(r.data, good);
            EXPECT_EQ(std::string(r.message), "FDS BIOS OK (CRC " + upper_hex(crc(good)) + ")");
        } else {
            EXPECT_TRUE(r.data.empty());
            // The rest of a refusal's text varies with size and CRC, so only the fixed first 17
            // characters are compared here; the full text is checked once further down.
            EXPECT_EQ(std::string(r.message, 17), "Not the FDS BIOS:");
        }
    }
    ZizBiosCheck r;
    // The BIOS file itself doesn't exist. The expected value depends only on the override and the
    // side file, and with neither it is the standard CRC. The third argument may be null.
    EXPECT_EQ(ziz_fds_bios_expected((dir_ / "none.rom").c_str(), 0, nullptr), kZizFdsStandardBiosCrc32);
    const std::string path = put("bios.rom", good);
    put_text("bios.toml", "crc32 = " + hex(crc(good)) + "\n");
    // The third argument chooses whether the bytes are kept. Without it the file is still read and
    // judged, but data stays empty even on success.
    ziz_fds_bios_check(path.c_str(), 0, false, &r);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.data.empty()) << "bytes kept without keep";
    char text[160];
    std::snprintf(text, sizeof text, "Not the FDS BIOS: 8193 bytes, CRC %08X (expected 8192 bytes, CRC %08X)",
                  crc(longer), crc(good));
    // The side file written above still names the CRC of the shorter content, so the message must
    // show both pairs: 8193 bytes found and 8192 expected, each with its CRC.
    put("bios.rom", longer);
    ziz_fds_bios_check(path.c_str(), 0, false, &r);
    EXPECT_STREQ(r.message, text);
    // A null path and a missing file both give status 1, but the message names the path only when
    // there is one.
    EXPECT_EQ(ziz_fds_bios_check(nullptr, 0, false, &r), 1);
    EXPECT_STREQ(r.message, "Cannot read (no file)");
    const std::string missing = (dir_ / "missing.rom").string();
    EXPECT_EQ(ziz_fds_bios_check(missing.c_str(), 0, false, &r), 1);
    EXPECT_EQ(std::string(r.message), "Cannot read " + missing);
}

// The candidates are the command line, then config.ini, then game.toml. A path given on the
// command line is final even when the file is missing. A config.ini path is passed over only when
// its file is gone; a file that is there but wrong ends the search with status 2.
TEST_F(FdsFiles, LocateTriesTheCandidatesInOrder) {
    const std::vector<uint8_t> good = bios_bytes();
    const std::string good_path = put("good.rom", good);
    put_text("good.toml", "crc32 = " + hex(crc(good)) + "\n");
    // A 100-byte file without a side file: it can be read but fails the check, which keeps "wrong"
    // apart from "gone" in the table.
    const std::string wrong_path = put("wrong.rom", bios_bytes(100));
    const std::string gone = (dir_ / "gone.rom").string();
    const std::string okhex = upper_hex(crc(good));
    // The sources hold plain pointers into the path strings above, which therefore have to outlive
    // the table. An empty message means that the text isn't compared.
    struct Case {
        const char* what;
        ZizBiosSources sources;
        int status;
        const char* source;  // null: none
        std::string message;
    };
    // An empty command-line string counts as not given, just like null. The messages differ on
    // purpose: a find through config.ini keeps the check's own text, while the other two sources
    // add "from" and their name. When config.ini's file is gone, the text says so first, whether
    // or not game.toml then helps.
    const Case cases[] = {
        {"missing cli beats a good config", {gone.c_str(), good_path.c_str(), good_path.c_str(), 0}, 1, "--fds-bios",
         "Cannot read --fds-bios " + gone},
        {"cli", {good_path.c_str(), nullptr, nullptr, 0}, 0, "--fds-bios",
         "FDS BIOS OK (CRC " + okhex + "), from --fds-bios"},
        {"config keeps the check's message", {"", good_path.c_str(), wrong_path.c_str(), 0}, 0,
         "config.ini [FDS] Bios", "FDS BIOS OK (CRC " + okhex + ")"},
        {"config gone, toml good", {nullptr, gone.c_str(), good_path.c_str(), 0}, 0, "game.toml [fds] bios",
         "The selected file is gone; FDS BIOS OK (CRC " + okhex + "), from game.toml [fds] bios"},
        {"wrong config decides", {nullptr, wrong_path.c_str(), good_path.c_str(), 0}, 2, "config.ini [FDS] Bios",
         ""},
        {"config gone, no toml", {nullptr, gone.c_str(), nullptr, 0}, 1, nullptr,
         "The selected file is gone. No FDS BIOS selected"},
        {"nothing", {}, 1, nullptr, "No FDS BIOS selected"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZizBiosCheck r;
        EXPECT_EQ(ziz_fds_bios_locate(c.sources, true, &r), c.status);
        EXPECT_EQ(r.status, c.status);
        if (c.source) {
            EXPECT_STREQ(r.source, c.source);
        } else {
            EXPECT_EQ(r.source, nullptr);
        }
        if (!c.message.empty()) {
            EXPECT_EQ(std::string(r.message), c.message);
        }
        // Keeping is asked for in each case, so the presence of data must agree exactly with
        // status 0.
        EXPECT_EQ(!r.data.empty(), c.status == 0);
    }
}

TEST_F(FdsFiles, DiskImageFilesAndCartridges) {
    // Bits 2 and 3 of header byte 7 holding the value 2 mark a NES 2.0 header, which 0x08 does.
    InesSpec nes2;
    nes2.flags7 = 0x08;
    nes2.prg_16k = 2;
    std::vector<uint8_t> exponent_header(16, 0);  // NES 2.0, PRG 2^12 bytes in exponent form, no CHR
    std::memcpy(exponent_header.data(), "NES\x1A", 4);
    // In exponent form the upper six bits of byte 4 are the exponent and the lower two the
    // multiplier: 12 << 2 gives 2^12 x 1 = 4096 bytes. The low half of byte 9 being 0x0F is what
    // selects this form.
    exponent_header[4] = 12 << 2;
    exponent_header[7] = 0x08;
    exponent_header[9] = 0x0F;
    std::vector<uint8_t> exponent_cart = exponent_header;
    exponent_cart.resize(16 + 4096);
    std::vector<uint8_t> huge_exponent = exponent_header;
    // 108 is 27 << 2, so the header asks for 2^27 bytes, far more than the 65536 present. The file
    // therefore can't pass as a cartridge, and its .qd name and size make it a disk.
    huge_exponent[4] = 108;
    huge_exponent.resize(65536);
    std::vector<uint8_t> headered_zero = make_fds_image(fds_program_spec(FdsFormat::Headered, 0));
    // Byte 4 of the disk image header is the number of sides. With zero sides the file is refused
    // although the rest of it is unchanged.
    headered_zero[4] = 0;
    InesSpec big;  // 64 KB PRG and 8 KB CHR do not fit in 65536 bytes
    big.prg_16k = 4;
    std::vector<uint8_t> short_cart = make_ines(big);
    std::vector<uint8_t> raw_short = make_fds_image(fds_program_spec(FdsFormat::Raw, 0));
    // A raw side has 65500 bytes; this is one byte less.
    raw_short.resize(65499);
    // PRG, CHR and the 16-byte header would need 73744 bytes. Cutting the file to 65536 makes the
    // header promise more than is there, at exactly the length a .qd file needs.
    short_cart.resize(65536);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool disk;
    };
    // Filler bytes of 0x11 have no recognizable content, so those rows show the name rule alone:
    // .qd or .QD counts from 65536 bytes on, and .fds doesn't help. Real disk content is accepted
    // under a foreign name such as .bin, and a complete cartridge is refused even under a disk
    // name.
    const Case cases[] = {
        {"a.qd", std::vector<uint8_t>(65535, 0x11), false},
        {"b.qd", std::vector<uint8_t>(65536, 0x11), true},
        {"c.QD", std::vector<uint8_t>(65536, 0x11), true},
        {"d.fds", std::vector<uint8_t>(65536, 0x11), false},
        {"cart.fds", make_ines({}), false},
        {"nes2.fds", make_ines(nes2), false},
        {"exp.qd", exponent_cart, false},
        {"exp_past_107.qd", huge_exponent, true},
        {"short_cart.qd", short_cart, true},
        {"headered.fds", make_fds_image(fds_program_spec(FdsFormat::Headered, 0)), true},
        {"count0.fds", headered_zero, false},
        {"raw.fds", make_fds_image(fds_program_spec(FdsFormat::Raw, 0)), true},
        {"raw_short.fds", raw_short, false},
        {"qd_content.bin", make_fds_image(fds_program_spec(FdsFormat::Qd, 0)), true},
        {"empty.fds", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ziz_fds_image_file(put(c.name, c.bytes).c_str()), c.disk);
    }
    EXPECT_FALSE(ziz_fds_image_file((dir_ / "missing.fds").c_str()));
    EXPECT_FALSE(ziz_fds_image_file(""));
}

// In both fields -1 means not mentioned, 0 off and 1 on, so a layer that is silent about one axis
// can leave it to another.
TEST(FdsHleWords, ParseTable) {
    struct Case {
        const char* text;
        bool ok;
        int8_t swap, fast;
        const char* bad;  // the rest of the text from the bad word
    };
    // Spaces, tabs, commas and plus signs separate words; letter case doesn't matter, and - and _
    // are equal. Words act from left to right, so "all,no_fast_load" sets both and then clears the
    // second, and "all off" ends with both at 0. Words must match whole: neither "fast" nor
    // "fast-loads" is taken for fast-load.
    const Case cases[] = {
        {nullptr, true, -1, -1, nullptr},
        {"", true, -1, -1, nullptr},
        {" +,\t ", true, -1, -1, nullptr},
        {"FAST_LOAD+no-auto-swap", true, 0, 1, nullptr},
        {"all,no_fast_load", true, 1, 0, nullptr},
        {"On", true, 1, 1, nullptr},
        {"none", true, 0, 0, nullptr},
        {"all off", true, 0, 0, nullptr},
        {"Auto_Swap", true, 1, -1, nullptr},
        {"no-fast-load", true, -1, 0, nullptr},
        {"auto-swap fast", false, 1, -1, "fast"},
        {"fast-loads", false, -1, -1, "fast-loads"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        ZizHlePair pair;
        const char* bad = nullptr;
        EXPECT_EQ(nes_fds_hle_parse(c.text, &pair, &bad), c.ok);
        // A refused text is judged by the pointer alone, which must stand at the start of the
        // unknown word inside the caller's text.
        if (c.ok) {
            EXPECT_EQ(pair.auto_swap, c.swap);
            EXPECT_EQ(pair.fast_load, c.fast);
        } else {
            ASSERT_NE(bad, nullptr);
            EXPECT_STREQ(bad, c.bad);
        }
    }
}

TEST(FdsHleWords, DiskHeaderAfterTheLeadingGap) {
    std::vector<uint8_t> side(200, 0);
    // Bytes 0 to 99 are the zero gap, byte 100 is the start mark, and the 56-byte header block
    // lies at 101 to 156, beginning with its block code 1.
    side[100] = 0x80;
    side[101] = 0x01;
    for (int i = 0; i < 56; ++i) side[101 + i] = static_cast<uint8_t>(i == 0 ? 1 : i);
    uint8_t header[56] = {};
    EXPECT_TRUE(nes_fds_hle_block1(side.data(), side.size(), header));
    EXPECT_EQ(header[0], 1);
    EXPECT_EQ(header[55], 55);
    // A length of 156 ends at index 155, so the last header byte at 156 is outside; 157 is the
    // shortest length that works.
    EXPECT_FALSE(nes_fds_hle_block1(side.data(), 156, header)) << "56 bytes after the mark are one too few";
    EXPECT_TRUE(nes_fds_hle_block1(side.data(), 157, header));
    // A side of zeros has no start mark, so the search has to stop at the end of the side and
    // report failure.
    const std::vector<uint8_t> blank(65500, 0);
    EXPECT_FALSE(nes_fds_hle_block1(blank.data(), blank.size(), header));
    // The mark is still in place but the block code is now 2. The first block must be the disk
    // header; a later kind isn't taken in its place.
    side[101] = 0x02;
    EXPECT_FALSE(nes_fds_hle_block1(side.data(), side.size(), header));

    ASSERT_TRUE(load_program());
    for (uint32_t s = 0; s < ziz_fds_side_count(); ++s) {
        uint32_t length = 0;
        const uint8_t* stream = ziz_fds_side_stream(s, &length);
        ASSERT_TRUE(nes_fds_hle_block1(stream, length, header));
        // The 15 bytes are the block code and the 14 characters of the signature. The escape \x01
        // ends before the asterisk because that is no hex digit.
        EXPECT_EQ(std::memcmp(header, "\x01*NINTENDO-HVC*", 15), 0);
    }
}

// The extension is accepted in all lower or all upper case, but not mixed as in "a.Qd". A bare
// "qd" has no dot and therefore no extension, while ".qd" does count. A null path gives false.
TEST(FdsNames, QuickDiskNameIsTheLastExtensionOnly) {
    const struct {
        const char* path;
        bool qd;
    } cases[] = {{"a.qd", true},   {"dir/a.QD", true},  {".qd", true},     {"a.Qd", false},
                 {"a.qd.fds", false}, {"qd", false}, {"a.fds", false}, {"", false}, {nullptr, false}};
    for (const auto& c : cases) EXPECT_EQ(ziz_fds_quick_disk_name(c.path), c.qd) << (c.path ? c.path : "(null)");
}

TEST_F(FdsFiles, SideFileKeysReadOnceForEveryUser) {
    // No file of this name is ever written. The path only serves to derive keys.toml, so the keys
    // are read without the BIOS being there.
    const std::string bios = dir_.string() + "/keys.bin";
    struct Case {
        const char* what;
        std::string side;  // empty: no side file
        bool crc, size, check, pointer;
        unsigned crc_value, size_value, check_value, pointer_value;
    };
    // Each key has its own presence flag, so a missing key can be told from one set to 0. Values
    // may be decimal, hexadecimal or quoted. The 256 spaces push the key beyond the first piece of
    // the line, and it must still be found in the remainder.
    const Case cases[] = {
        {"all four", "crc32 = 0xABCD\nsize = 4096\nhle_id_check = \"0xE010\"\nhle_id_pointer = 0x10\n", true, true,
         true, true, 0xABCD, 4096, 0xE010, 0x10},
        {"later line wins", "size = 1\nsize = 2\n", false, true, false, false, 0, 2, 0, 0},
        {"no line end", "crc32=0x12", true, false, false, false, 0x12, 0, 0, 0},
        {"a line over 256 characters is read in two", std::string(256, ' ') + "crc32 = 0x77\n", true, false, false,
         false, 0x77, 0, 0, 0},
        {"no side file", "", false, false, false, false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(dir_ / "keys.toml");
        if (!c.side.empty()) put_text("keys.toml", c.side);
        const ZizBiosSideKeys k = ziz_fds_bios_side_keys(bios.c_str());
        EXPECT_EQ(k.has_crc32, c.crc);
        EXPECT_EQ(k.has_size, c.size);
        EXPECT_EQ(k.has_id_check, c.check);
        EXPECT_EQ(k.has_id_pointer, c.pointer);
        if (c.crc) {
            EXPECT_EQ(k.crc32, c.crc_value);
        }
        if (c.size) {
            EXPECT_EQ(k.size, c.size_value);
        }
        if (c.check) {
            EXPECT_EQ(k.hle_id_check, c.check_value);
        }
        if (c.pointer) {
            EXPECT_EQ(k.hle_id_pointer, c.pointer_value);
        }
    }
    fs::remove(dir_ / "keys.toml");
    // A folder in the side file's place must count as no keys at all, not as a failure. TearDown
    // removes it together with the rest.
    fs::create_directories(dir_ / "keys.toml");
    EXPECT_FALSE(ziz_fds_bios_side_keys(bios.c_str()).has_crc32) << "a folder is no side file";
}

TEST_F(FdsFiles, AnchorFromTheSideFileMustReadBackFromTheBios) {
    ASSERT_TRUE(load_program());
    const std::vector<uint8_t>& bios = fds_standin_bios();
    // The 8192 BIOS bytes are mapped at $E000, so an address minus 0xE000 is the offset: $E100 is
    // byte 0x100. 0x20 is the 6502 opcode of JSR, which an anchor has to hold.
    ASSERT_EQ(bios[kFdsStandinAnchor - 0xE000], 0x20) << "the stand-in's anchor holds a JSR";
    // The "no JSR there" row relies on this; if the byte were 0x20, that row would expect the
    // wrong result.
    ASSERT_NE(bios[0xE100 - 0xE000], 0x20);
    const std::string path = put("standin.bin", bios);
    struct Case {
        const char* what;
        std::string side;
        uint16_t anchor;
        uint8_t id_ptr;
    };
    // Numbers too large for their field lose the upper bits: 0x1E010 becomes 0xE010 and 0x1F3
    // becomes 0xF3. In "later line wins" the first address has no JSR, so a reader that kept the
    // first line would return 0. A refused anchor also drops the pointer given with it.
    const Case cases[] = {
        {"anchor and pointer", "hle_id_check = 0xE010\nhle_id_pointer = 0x10\n", 0xE010, 0x10},
        {"quoted, low bits taken", "hle_id_check = \"0x1E010\"\nhle_id_pointer = \"0x1F3\"\n", 0xE010, 0xF3},
        {"later line wins", "hle_id_check = 0xE100\nhle_id_check = 0xE010\n", 0xE010, 0},
        {"outside the BIOS", "hle_id_check = 0xC000\n", 0, 0},
        {"no JSR there", "hle_id_check = 0xE100\nhle_id_pointer = 0x10\n", 0, 0},
        {"no side file", "", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(dir_ / "standin.toml");
        if (!c.side.empty()) put_text("standin.toml", c.side);
        const ZizHleAnchor a = hle_anchor(path.c_str(), crc(bios));
        EXPECT_EQ(a.anchor, c.anchor);
        EXPECT_EQ(a.id_ptr, c.id_ptr);
        EXPECT_EQ(a.expected_count, c.anchor ? 1 : 0);
    }
    // The standard BIOS's CRC selects the built-in anchor at $E445, which the
    // stand-in does not hold, so it is dropped.
    put_text("standin.toml", "hle_id_check = 0xE010\n");
    EXPECT_EQ(hle_anchor(path.c_str(), kZizFdsStandardBiosCrc32).anchor, 0);
}

TEST(FdsHostPlan, LayersRefusalsAndHudText) {
    // This is the process-wide request that hle_apply() reads, taken by reference so that each
    // assignment below changes the host's own record.
    ZizHleRequest& r = *ziz_host_hle_request();
    // Meets every condition of the automatic swap: a disk program, a known anchor, and two sides
    // that both have a readable header. The requests derived from it each break one condition or
    // set one layer.
    const ZizHleRequest two_sided = [] {
        ZizHleRequest q;
        q.disk_program = 1;
        q.anchor_known = 1;
        q.sides = q.sides_with_header = 2;
        return q;
    }();
    struct Case {
        const char* what;
        ZizHleRequest request;
        const char* text;
        const char* swap_source;
        const char* swap_reason;
    };
    ZizHleRequest all_cli = two_sided;
    all_cli.cli = {1, 1};
    ZizHleRequest one_side = all_cli;
    one_side.sides = one_side.sides_with_header = 1;
    ZizHleRequest no_header = all_cli;
    no_header.sides_with_header = 1;
    ZizHleRequest no_anchor = all_cli;
    no_anchor.anchor_known = 0;
    // The environment turns the swap off and leaves fast loading at -1, so that axis falls through
    // to the settings, which have it on. The layers are resolved for each axis separately, and the
    // result is "HLE FAST".
    ZizHleRequest env_beats_settings = two_sided;
    env_beats_settings.settings = {1, 1};
    env_beats_settings.env = {0, -1};
    ZizHleRequest game_only = two_sided;
    game_only.game = {-1, 1};
    ZizHleRequest cartridge;
    cartridge.cli = {1, 1};
    // swap_source names the layer that asked, even when the swap is then refused; swap_reason is
    // set only for a refusal. A missing side, header or anchor blocks the swap alone, and fast
    // loading stays on.
    const Case cases[] = {
        {"nothing set", two_sided, "HLE OFF", "default", nullptr},
        {"all on the command line", all_cli, "HLE SWAP FAST", "cli", nullptr},
        {"one side", one_side, "HLE FAST (NO SWAP)", "cli", "the image has one side"},
        {"a side without header", no_header, "HLE FAST (NO SWAP)", "cli", "a side has no readable disk header"},
        {"no anchor", no_anchor, "HLE FAST (NO SWAP)", "cli", "no disk-ID check anchor is known for this BIOS"},
        {"env beats settings", env_beats_settings, "HLE FAST", "env", nullptr},
        {"game description", game_only, "HLE FAST", "default", nullptr},
        {"cartridge", cartridge, "HLE OFF (NO SWAP)", "cli", "not a Famicom Disk System program"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The whole record is replaced, so no layer survives from the previous case. The plan and
        // its text change only with the hle_apply() that follows.
        r = c.request;
        hle_apply();
        const ZizHlePlan& plan = *ziz_host_hle_plan();
        EXPECT_STREQ(ziz_host_hle_text(), c.text);
        EXPECT_STREQ(plan.swap_source, c.swap_source);
        if (c.swap_reason) {
            EXPECT_STREQ(plan.swap_reason, c.swap_reason);
        } else {
            EXPECT_EQ(plan.swap_reason, nullptr);
        }
    }
    // This reads the plan left by the last row of the table, so the cartridge case has to stay
    // last.
    EXPECT_TRUE(ziz_host_hle_plan()->fast_refused) << "a cartridge refuses fast loading too";

    // The menu's setting is overridden by a command-line value of its axis;
    // the toggle overrides everything and flips what is on.
    r = two_sided;
    r.cli = {0, -1};
    // Axis 0 is the swap and axis 1 fast loading; a value such as 5 counts as on. The swap setting
    // is stored as 1 although the command line's 0 keeps it off in the plan.
    ziz_host_hle_user_set(0, 1);
    ziz_host_hle_user_set(1, 5);
    EXPECT_STREQ(ziz_host_hle_text(), "HLE FAST");
    EXPECT_EQ(r.settings.auto_swap, 1);
    // The toggle starts from what the plan has in force, not from the stored setting: the swap was
    // off because of the command line, so it goes on.
    EXPECT_STREQ(ziz_host_hle_toggle(0), "HLE SWAP FAST");
    EXPECT_STREQ(ziz_host_hle_plan()->swap_source, "toggle");
    EXPECT_STREQ(ziz_host_hle_toggle(1), "HLE SWAP");
    // There is no axis 7, so the call must leave the text as it was.
    ziz_host_hle_user_set(7, 1);
    EXPECT_STREQ(ziz_host_hle_text(), "HLE SWAP");
    // The request and the plan outlive this test, so both are put back for the tests that run
    // after it.
    r = ZizHleRequest{};
    hle_apply();
}

TEST(FdsHostState, SectionSizeVersionAndRoundTrip) {
    // One byte more than a section needs, so that a length that is too long can be offered without
    // reading outside the array.
    uint8_t section[41] = {};
    // Saving returns the size needed whether or not it wrote anything, so a null buffer of length
    // 0 asks for the size.
    EXPECT_EQ(host_state_save(nullptr, 0), kZizHostStateSize);
    EXPECT_EQ(host_state_save(section, 39), kZizHostStateSize);
    EXPECT_EQ(section[0], 0) << "too small a buffer gets nothing";
    ZizDiskAction* m = ziz_host_disk_action();
    m->target = 1;
    m->last_side = 0;
    m->act_at = 190;
    m->waiting = 1;
    ASSERT_EQ(host_state_save(section, sizeof section), kZizHostStateSize);
    // Only the exact length of 40 is accepted; one byte less or more is refused.
    EXPECT_FALSE(host_state_load(section, 39, false));
    EXPECT_FALSE(host_state_load(section, 41, false));
    EXPECT_TRUE(host_state_load(section, 40, false));
    uint8_t newer[40];
    std::memcpy(newer, section, 40);
    newer[0] = 2;
    EXPECT_FALSE(host_state_load(newer, 40, false));
    // The version goes back to 1 so that the next refusal can come only from the frame number,
    // whose sign bit is in byte 15.
    newer[0] = 1;
    newer[15] = 0x80;  // a negative frame number
    EXPECT_FALSE(host_state_load(newer, 40, false));

    // Moves the live record away from the saved values. Otherwise the checks below couldn't tell a
    // load that restores from one that does nothing.
    ziz_disk_action_cancel(m);
    m->act_at = 0;
    m->last_side = -1;
    // With false as the last argument the section is only validated; with true it is also applied.
    // That lets a caller check it before changing anything.
    EXPECT_TRUE(host_state_load(section, 40, false));
    EXPECT_EQ(m->target, -1) << "a check changes nothing";
    EXPECT_TRUE(host_state_load(section, 40, true));
    EXPECT_EQ(m->target, 1);
    EXPECT_EQ(m->act_at, 190);
    EXPECT_EQ(m->last_side, 0);
    EXPECT_EQ(m->waiting, 1);
    // The record is shared by the whole process, so the waiting side change mustn't be left for
    // later tests.
    ziz_disk_action_cancel(m);
}

}  // namespace
