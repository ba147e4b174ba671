// Every CPU test ROM of the public set, run headless through the frame
// runner with each power-on fill of CPU RAM (the mapper ROMs run at every
// alignment in the board tests), judged by the ROM's final result: the $6000
// record where the board has cartridge RAM, else the text it prints into
// the nametables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "cart/hw_cart.h"
#include "machine/machine.h"
#include "ppu/ppu.h"
#include "runtime/run.h"
#include "support/test_roms.h"
#include "support/test_support.h"

#ifndef ZIZ_ROMS_DIR_DEFAULT
#define ZIZ_ROMS_DIR_DEFAULT ""
#endif

namespace {

namespace fs = std::filesystem;

constexpr int kAnyFill = -1;

struct Known {
    const char* path;  // relative to the ROM folder
    int fill;          // the ziz_ram_init value it fails with, or kAnyFill
    const char* why;   // why it is not expected to pass
};

// ROMs that cannot pass here, with the reason; they are reported as skipped.
const Known kKnown[] = {
    {"cpu/cpu_reset/ram_after_reset.nes", kAnyFill, "needs a reset press; the machine has no soft reset"},
    {"cpu/cpu_reset/registers.nes", kAnyFill, "needs a reset press; the machine has no soft reset"},
    {"cpu/nestest/nestest.nes", kAnyFill,
     "menu-driven; its automatic mode is checked line by line by the CPU trace test"},
    // The image's two banks keep their test counter at different addresses:
    // the reset code (in the last bank, which the MMC1 maps at $C000 at
    // power-on) clears $022C, while the first test's switch code increments
    // $0224, which nothing wrote. With $F0 there the bank number it shifts
    // into the MMC1 ($F1 OR $40) never reaches the 2 that ends its write
    // loop, and the ROM loops in RAM at $073F for good. Zeros and ones pass.
    {"cpu/instr_timing/instr_timing.nes", 0,
     "reads its test counter at $0224 without ever writing it; with the pattern fill ($F0) it hangs after "
     "the first test"},
};

fs::path roms_root() {
    if (auto dir = ziztest::roms_dir()) return *dir;
    return fs::path(ZIZ_ROMS_DIR_DEFAULT);
}

std::vector<std::string> suite_roms() {
    std::vector<std::string> out;
    std::error_code ec;
    const fs::path root = roms_root();
    for (const char* folder : {"cpu"}) {
        if (!fs::is_directory(root / folder, ec)) continue;
        for (const auto& e : fs::recursive_directory_iterator(root / folder, ec))
            if (e.path().extension() == ".nes") out.push_back(fs::relative(e.path(), root, ec).generic_string());
    }
    std::sort(out.begin(), out.end());
    if (out.empty()) out.push_back("(none)");  // keeps the suite visible without the ROM folder
    return out;
}

using Case = std::tuple<std::string, ziztest::RamFill>;

class RomSuite : public testing::TestWithParam<Case> {};

TEST_P(RomSuite, PassesByItsOwnResult) {
    ZIZ_REQUIRE_ROMS(roms);
    const auto& [rel, fill] = GetParam();
    for (const Known& k : kKnown)
        if (rel == k.path && (k.fill == kAnyFill || k.fill == fill.value))
            GTEST_SKIP() << rel << " (" << fill.name << "): " << k.why;
    const std::vector<uint8_t> image = ziztest::read_file(roms / rel);
    ASSERT_FALSE(image.empty()) << rel;
    if (!ziz_load_ines(image.data(), image.size()))
        GTEST_SKIP() << rel << ": its board is not supported yet (see runner/ziz/MAPPERS.md)";
    ziz_ram_init = fill.value;
    ziz_power_on(0);
    ziz_run_power_on();

    ziztest::RomVerdict verdict = ziztest::RomVerdict::None;
    std::string text;
    int frame = 0;
    for (; frame < 3600 && verdict == ziztest::RomVerdict::None; ++frame) {
        ziz_run_frame();
        if (frame % 15 == 14) verdict = ziztest::rom_verdict(&text);
    }
    if (verdict == ziztest::RomVerdict::NeedsReset) GTEST_SKIP() << rel << ": asks for a reset press";
    EXPECT_EQ(verdict, ziztest::RomVerdict::Passed) << rel << " (" << fill.name << " fill) after " << frame
                                                    << " frames:\n" << text;
}

INSTANTIATE_TEST_SUITE_P(Public, RomSuite,
                         testing::Combine(testing::ValuesIn(suite_roms()), testing::ValuesIn(ziztest::kRamFills)),
                         [](const testing::TestParamInfo<Case>& case_info) {
                             return ziztest::rom_test_name(std::get<0>(case_info.param)) + "_" +
                                    std::get<1>(case_info.param).name;
                         });

}  // namespace
