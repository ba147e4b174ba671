// The Bandai boards' serial EEPROMs and the Datach's barcode reader through
// the real runner: programs assembled from tests/cart/programs, real save
// files, exit statuses and messages.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using ziztest::RunResult;

class BandaiRunner : public testing::Test {
protected:
    fs::path dir;

    void SetUp() override {
        dir = ziztest::fresh_test_dir("ziz_bandai");
        for (const char* name : {"bandai16_eeprom.nes", "bandai159_eeprom.nes", "datach_bars.nes"})
            fs::copy_file(fs::path(ZIZ_BANDAI_PROGRAMS) / name, dir / name);
    }
    void TearDown() override { fs::remove_all(dir); }

    RunResult run(const std::string& args) const { return ziztest::run_in(dir, ZIZ_BINARY, args); }
    std::vector<uint8_t> file(const std::string& name) const { return ziztest::read_file(dir / name); }
};

// Each run of the program reads byte 4 of the EEPROM through bit 4 of
// $6000 and writes (byte + 1, byte) to bytes 4 and 5 through $800D; the
// save file carries the count from one run of the runner to the next.
TEST_F(BandaiRunner, EepromSaveCarriesTheCountAcrossRuns) {
    struct Case {
        const char* image;
        size_t size;
    } cases[] = {{"bandai16_eeprom.nes", 256}, {"bandai159_eeprom.nes", 128}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image);
        std::vector<uint8_t> want(c.size, 0xFF);
        // Erased, the chip reads $FF: the first run writes $00, $FF.
        for (const uint8_t read : {0xFF, 0x00}) {
            const RunResult res = run(std::string(c.image) + " --frames 4 --save-file game.sav");
            ASSERT_EQ(res.status, 0) << res.err;
            want[4] = static_cast<uint8_t>(read + 1);
            want[5] = read;
            EXPECT_EQ(file("game.sav"), want);
        }
        fs::remove(dir / "game.sav");
    }
}

// The module streams (1 = dark) of the symbols between the quiet zones, as
// the standard draws them.
struct Code {
    const char* digits;
    const char* symbol;
};
const Code kCodes[] = {
    {"4006381333931",  // EAN-13
     "10100011010100111010111101111010001001011001101010100001010000101000010111010010000101100110101"},
    {"036000291452",  // UPC-A, read as the EAN-13 code 0036000291452
     "10100011010111101010111100011010001101000110101010110110011101001100110101110010011101101100101"},
    {"96385074",  // EAN-8
     "1010001011010111101111010110111010101001110111001010001001011100101"},
};

// The Datach program waits for the first light module of a scan, then
// samples bit 3 of $6000 once per module (14 CPU cycles) into $0300-$03FF.
// What it records: the rest of the 33 light modules before the symbol, the
// symbol, 32 light modules after it, then dark once the scan is over.
TEST_F(BandaiRunner, DatachProgramSamplesTheBarStream) {
    for (const Code& code : kCodes) {
        SCOPED_TRACE(code.digits);
        const RunResult res = run(std::string("datach_bars.nes --barcode ") + code.digits +
                                  " --barcode-module-cycles 14 --frames 2 --ram-init zeros --mem-frame 1 --mem-out mem.txt");
        ASSERT_EQ(res.status, 0) << res.err;
        ASSERT_EQ(ziztest::mem_dump_ram(dir / "mem.txt", 0x02FF, 1), std::vector<int>{1}) << "the sampling ended";
        std::string seen;
        for (int b : ziztest::mem_dump_ram(dir / "mem.txt", 0x0300, 256)) seen += (b & 0x08) ? '0' : '1';
        ASSERT_EQ(seen.size(), 256u);
        const size_t lead = seen.find('1');
        ASSERT_GE(lead, 1u);
        ASSERT_LE(lead, 33u);
        const std::string symbol = code.symbol;
        std::string want = std::string(lead, '0') + symbol + std::string(32, '0');
        want += std::string(256 - want.size(), '1');
        EXPECT_EQ(seen, want);
    }
}

// --barcode-frame scans at that frame of the headless loop, not before.
TEST_F(BandaiRunner, DatachScansAtTheBarcodeFrame) {
    const std::string args = std::string("datach_bars.nes --barcode ") + kCodes[2].digits +
                             " --barcode-frame 3 --barcode-module-cycles 14 --frames 5 --ram-init zeros";
    for (const auto& [frame, sampled] : {std::pair{2, 0}, std::pair{4, 1}}) {
        SCOPED_TRACE(frame);
        const RunResult res = run(args + " --mem-frame " + std::to_string(frame) + " --mem-out mem.txt");
        ASSERT_EQ(res.status, 0) << res.err;
        EXPECT_EQ(ziztest::mem_dump_ram(dir / "mem.txt", 0x02FF, 1), std::vector<int>{sampled});
    }
}

// Codes the reader cannot take, boards without it and save files of the
// wrong size end the run with status 2 and their message; the Datach's two
// slots take files of their own sizes and keep them.
TEST_F(BandaiRunner, RefusedCodesBoardsAndSaves) {
    const std::string refused =
        "barcode requires Datach, 8/12/13 digits with valid checksum, and a positive module duration\n";
    ziztest::write_file(dir / "128.sav", std::vector<uint8_t>(128, 0x12));
    ziztest::write_file(dir / "256.sav", std::vector<uint8_t>(256, 0x34));
    std::vector<uint8_t> no_battery = file("datach_bars.nes");
    no_battery[6] &= ~0x02;
    ziztest::write_file(dir / "datach_no_battery.nes", no_battery);
    struct Case {
        std::string args;
        std::string message;
    } cases[] = {
        {"datach_bars.nes --barcode 4006381333932", refused},  // wrong check digit
        {"datach_bars.nes --barcode 03600029145", refused},    // 11 digits
        {"datach_bars.nes --barcode 9638507x", refused},
        {"datach_bars.nes --barcode 96385074 --barcode-module-cycles 0", refused},
        {"bandai16_eeprom.nes --barcode 96385074", refused},
        {"datach_bars.nes --frames 1 --save-file 256.sav", "invalid save 256.sav: expected exactly 128 bytes\n"},
        {"datach_bars.nes --frames 1 --datach-save-file 128.sav",
         "invalid save 128.sav: expected exactly 256 bytes\n"},
        {"datach_no_battery.nes --frames 1 --save-file 128.sav", "save region 0 has no nonvolatile storage\n"},
        {"bandai16_eeprom.nes --frames 1 --datach-save-file 256.sav", "save region 1 has no nonvolatile storage\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const RunResult res = run(c.args);
        EXPECT_EQ(res.status, 2);
        EXPECT_EQ(res.err, c.message);
    }
    const RunResult res = run("datach_bars.nes --frames 2 --save-file 128.sav --datach-save-file 256.sav");
    ASSERT_EQ(res.status, 0) << res.err;
    EXPECT_EQ(file("128.sav"), std::vector<uint8_t>(128, 0x12));
    EXPECT_EQ(file("256.sav"), std::vector<uint8_t>(256, 0x34));
}

}  // namespace
