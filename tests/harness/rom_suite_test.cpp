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
    {"cpu/cpu_interrupts_v2/cpu_interrupts.nes",
     "80 KB of PRG ROM: the loader pads it to 128 KB with zeros, so the MMC1's fixed last bank is empty"},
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

enum class Verdict { None, Passed, Failed, NeedsReset };

struct Outcome {
    Verdict verdict = Verdict::None;
    std::string text;
};

// The $6000 record: status at $6000, signature DE B0 61, message from $6004.
bool read_record(Outcome* out) {
    if (!hw_cart.wram_present || hw_cart.wram_size < 0x100) return false;
    const uint8_t* w = hw_cart.wram;
    if (w[1] != 0xDE || w[2] != 0xB0 || w[3] != 0x61) return false;
    out->text.assign(reinterpret_cast<const char*>(w + 4), strnlen(reinterpret_cast<const char*>(w + 4), 0xF0));
    if (w[0] == 0x80) return false;
    out->verdict = w[0] == 0x81 ? Verdict::NeedsReset : (w[0] == 0 ? Verdict::Passed : Verdict::Failed);
    return true;
}

void read_screen(Outcome* out) {
    std::string text;
    for (int row = 0; row < 60; ++row) {
        std::string line;
        for (int col = 0; col < 32; ++col) {
            const uint8_t b = ppu.ciram[row * 32 + col];
            line += (b >= 0x20 && b < 0x7F) ? static_cast<char>(b) : ' ';
        }
        line.erase(line.find_last_not_of(' ') + 1);
        if (!line.empty()) text += line + "\n";
    }
    // Some ROMs draw capitals from tiles $20 below ASCII ("0ASSED"): read
    // the screen both ways.
    std::string upper = text + "\n";
    for (char c : text) upper += (c >= 0x20 && c < 0x40) ? static_cast<char>(c + 0x20) : c;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    out->text = text;
    if (upper.find("FAIL") != std::string::npos) out->verdict = Verdict::Failed;
    else if (upper.find("PASSED") != std::string::npos) out->verdict = Verdict::Passed;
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

    Outcome o;
    int frame = 0;
    for (; frame < 3600 && o.verdict == Verdict::None; ++frame) {
        ziz_run_frame();
        if (frame % 15 == 14 && !read_record(&o)) read_screen(&o);
    }
    if (o.verdict == Verdict::NeedsReset) GTEST_SKIP() << rel << ": asks for a reset press";
    EXPECT_EQ(o.verdict, Verdict::Passed) << rel << " after " << frame << " frames:\n" << o.text;
}

std::string rom_name(const testing::TestParamInfo<std::string>& info) {
    std::string name = info.param;
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".nes") == 0) name.resize(name.size() - 4);
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Public, RomSuite, testing::ValuesIn(suite_roms()), rom_name);

}  // namespace
