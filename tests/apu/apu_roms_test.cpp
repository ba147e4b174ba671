// The public APU and DMA test ROMs, run with each power-on fill of CPU RAM.
// They print their verdict on screen, so the test reads the text from the
// first nametable (tile numbers are ASCII).
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "support/test_roms.h"
#include "support/test_support.h"

namespace {

// Runs each listed ROM once per RAM fill and turns the text it leaves on screen into a pass or a
// failure. The table pairs a path with an optional skip reason, the instantiation at the end
// crosses it with the fills, and one test body powers on the image, runs frames and polls for a
// verdict.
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
     "prints only its result table and a CRC by design, no verdict (this machine: 5E3DF9C4)"},
    {"apu/dmc_dma_during_read4/dma_2007_write.nes", nullptr},
    {"apu/dmc_dma_during_read4/dma_4016_read.nes", nullptr},
    {"apu/dmc_dma_during_read4/double_2007_read.nes",
     "prints only its results and a CRC by design, no verdict (this machine: 85CFD627)"},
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

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of RomCase;
// without it a failing case would print as raw bytes.
void PrintTo(const RomCase& c, std::ostream* os) { *os << c.path; }

using Case = std::tuple<RomCase, ziztest::RamFill>;

class ApuRom : public testing::TestWithParam<Case> {};

TEST_P(ApuRom, PrintsPassed) {
    const auto& [c, fill] = GetParam();
    if (c.skip_why) GTEST_SKIP() << c.path << ": " << c.skip_why;
    ZIZ_REQUIRE_ROMS(roms);
    const std::vector<uint8_t> image = ziztest::read_file(roms / c.path);
    ASSERT_FALSE(image.empty()) << "cannot read " << c.path;
    ASSERT_TRUE(ziztest::power_on_image(image, 0, fill.value)) << "board not supported";
    ziztest::RomVerdict v = ziztest::RomVerdict::None;
    std::string text;
    // Gives a ROM at most 1200 frames, about 20 seconds of play, and stops early at the first
    // verdict.
    for (int frame = 0; frame < 60 * 20 && v == ziztest::RomVerdict::None; ++frame) {
        ASSERT_TRUE(ziztest::run_frame_bounded()) << "no frame ended after 40000 cycles (frame " << frame << ")";
        // Polls on frames 29, 59 and so on up to 1199, so the last frame allowed is still checked.
        if (frame % 30 == 29) v = ziztest::rom_verdict(&text);
    }
    // A ROM that gave no verdict in time also fails here, with the text from the last poll.
    EXPECT_EQ(v, ziztest::RomVerdict::Passed) << c.path << " (" << fill.name << " fill) screen:\n" << text;
}

// The folder is dropped, so "apu/apu_test/1-len_ctr.nes" is named from "1-len_ctr.nes" plus the
// fill. GoogleTest needs unique names: two ROMs with the same file name in different folders would
// clash.
std::string case_name(const testing::TestParamInfo<Case>& info) {
    const std::string path = std::get<0>(info.param).path;
    return ziztest::rom_test_name(path.substr(path.find_last_of('/') + 1)) + "_" + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(Roms, ApuRom,
                         testing::Combine(testing::ValuesIn(kRoms), testing::ValuesIn(ziztest::kRamFills)),
                         case_name);

}  // namespace
