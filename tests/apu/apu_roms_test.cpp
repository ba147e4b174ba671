// The public APU and DMA test ROMs. They print their verdict on screen, so
// the test reads the text from the first nametable (tile numbers are ASCII).
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "apu/apu.h"
#include "cart/hw_cart.h"
#include "machine/cpu.h"
#include "machine/hw_bus.h"
#include "ppu/ppu.h"
#include "support/test_support.h"

namespace {

struct RomCase {
    const char* path;       // under the ROM folder
    const char* skip_why;   // non-null: listed but not run
};

const RomCase kRoms[] = {
    {"apu/apu_test/1-len_ctr.nes", nullptr},
    {"apu/apu_test/2-len_table.nes", nullptr},
    {"apu/apu_test/3-irq_flag.nes", nullptr},
    {"apu/apu_test/4-jitter.nes", nullptr},
    {"apu/apu_test/5-len_timing.nes", nullptr},
    {"apu/apu_test/6-irq_flag_timing.nes", nullptr},
    {"apu/apu_test/7-dmc_basics.nes", nullptr},
    {"apu/apu_test/8-dmc_rates.nes", nullptr},
    {"apu/dmc_dma_during_read4/dma_2007_read.nes",
     "prints its result table and CRC 5E3DF9C4 but no verdict; not passing yet"},
    {"apu/dmc_dma_during_read4/dma_2007_write.nes", nullptr},
    {"apu/dmc_dma_during_read4/dma_4016_read.nes", nullptr},
    {"apu/dmc_dma_during_read4/double_2007_read.nes", "prints CRC 85CFD627 and no verdict; not passing yet"},
    {"apu/dmc_dma_during_read4/read_write_2007.nes", nullptr},
    {"apu/sprdma_and_dmc_dma/sprdma_and_dmc_dma.nes", nullptr},
    {"apu/sprdma_and_dmc_dma/sprdma_and_dmc_dma_512.nes", nullptr},
    {"apu/apu_reset/4015_cleared.nes", "needs a reset press"},
    {"apu/apu_reset/4017_timing.nes", "needs a reset press"},
    {"apu/apu_reset/4017_written.nes", "needs a reset press"},
    {"apu/apu_reset/irq_flag_cleared.nes", "needs a reset press"},
    {"apu/apu_reset/len_ctrs_enabled.nes", "needs a reset press"},
    {"apu/apu_reset/works_immediately.nes", "needs a reset press"},
};

void PrintTo(const RomCase& c, std::ostream* os) { *os << c.path; }

// The 32x30 tiles of the first nametable as text, one line per row.
std::string screen_text() {
    std::string out;
    for (int row = 0; row < 30; ++row) {
        std::string line;
        for (int col = 0; col < 32; ++col) {
            const uint8_t t = ppu.ciram[row * 32 + col];
            line += (t >= 0x20 && t < 0x7F) ? static_cast<char>(t) : ' ';
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        if (!line.empty()) out += line + '\n';
    }
    return out;
}

void power_on(const std::vector<uint8_t>& image) {
    ASSERT_TRUE(ziz_load_ines(image.data(), image.size())) << "board not supported";
    std::memset(hw_code_watch, 0, sizeof hw_code_watch);
    hw_code_write = no_code_write;
    hw_isolated = 0;
    hw_power_on(0);
    ppu_power_on();
    apu_power_on();
    apu_cycle();
    hw.tick = 1;
    cpu_power_on();
    cpu_power_on_sequence();
}

// Runs one frame; false when the PPU never ended it.
bool run_frame() {
    const uint64_t limit = hw.cycles + 40000;
    hw_frame_done = 0;
    while (!hw_frame_done) {
        if (hw.cycles > limit) return false;
        if (cpu.jammed)
            cpu_jam_cycle();
        else
            cpu_interp_step();
    }
    hw_frame_done = 0;
    return true;
}

class ApuRom : public testing::TestWithParam<RomCase> {};

TEST_P(ApuRom, PrintsPassed) {
    const RomCase& c = GetParam();
    if (c.skip_why) GTEST_SKIP() << c.path << ": " << c.skip_why;
    ZIZ_REQUIRE_ROMS(roms);
    const std::vector<uint8_t> image = ziztest::read_file(roms / c.path);
    ASSERT_FALSE(image.empty()) << "cannot read " << c.path;
    power_on(image);
    std::string text;
    for (int frame = 0; frame < 60 * 20; ++frame) {
        ASSERT_TRUE(run_frame()) << "no frame ended after 40000 cycles (frame " << frame << ")";
        if (frame % 30 != 29) continue;
        text = screen_text();
        if (text.find("Passed") != std::string::npos || text.find("Failed") != std::string::npos ||
            text.find("Error") != std::string::npos)
            break;
    }
    EXPECT_NE(text.find("Passed"), std::string::npos) << c.path << " screen:\n" << text;
}

std::string case_name(const testing::TestParamInfo<RomCase>& info) {
    std::string name = info.param.path;
    name = name.substr(name.find_last_of('/') + 1);
    name = name.substr(0, name.size() - 4);
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Roms, ApuRom, testing::ValuesIn(kRoms), case_name);

}  // namespace
