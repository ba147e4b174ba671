// Every CPU test ROM of the public set, run headless through the frame
// runner (the mapper ROMs run at every alignment in the board tests), judged by the ROM's own result: the $6000 record where the
// board has cartridge RAM, else the text it prints into the nametables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <string>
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

struct Known {
    const char* path;  // relative to the ROM folder
    const char* why;   // why it is not expected to pass
};

// ROMs that cannot pass here, with the reason; they are reported as skipped.
const Known kKnown[] = {
    {"cpu/cpu_reset/ram_after_reset.nes", "needs a reset press; the machine has no soft reset"},
    {"cpu/cpu_reset/registers.nes", "needs a reset press; the machine has no soft reset"},
    {"cpu/nestest/nestest.nes", "menu-driven; its automatic mode is checked line by line by the CPU trace test"},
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

class RomSuite : public testing::TestWithParam<std::string> {};

TEST_P(RomSuite, PassesByItsOwnResult) {
    ZIZ_REQUIRE_ROMS(roms);
    const std::string& rel = GetParam();
    for (const Known& k : kKnown)
        if (rel == k.path) GTEST_SKIP() << rel << ": " << k.why;
    const std::vector<uint8_t> image = ziztest::read_file(roms / rel);
    ASSERT_FALSE(image.empty()) << rel;
    if (!ziz_load_ines(image.data(), image.size()))
        GTEST_SKIP() << rel << ": its board is not supported yet (see runner/ziz/MAPPERS.md)";
    ziz_ram_init = 0;
    ziz_power_on(0);
    ziz_run_power_on();

    ziztest::RomVerdict verdict = ziztest::RomVerdict::None;
    std::string text;
    int frame = 0;
    for (; frame < 3600 && verdict == ziztest::RomVerdict::None; ++frame) {
        ziz_run_frame();
        if (frame % 15 != 14) continue;
        const ziztest::RomRecord record = ziztest::result_record();
        if (record.status != 0x80 || record.verdict != ziztest::RomVerdict::None) {
            verdict = record.verdict;
            text = record.text;
        } else {
            text = ziztest::nametable_text();
            verdict = ziztest::screen_verdict(text);
        }
    }
    if (verdict == ziztest::RomVerdict::NeedsReset) GTEST_SKIP() << rel << ": asks for a reset press";
    EXPECT_EQ(verdict, ziztest::RomVerdict::Passed) << rel << " after " << frame << " frames:\n" << text;
}

INSTANTIATE_TEST_SUITE_P(Public, RomSuite, testing::ValuesIn(suite_roms()),
                         [](const testing::TestParamInfo<std::string>& info) { return ziztest::rom_test_name(info.param); });

}  // namespace
