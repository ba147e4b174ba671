// Public board test ROMs, run with each power-on fill of CPU RAM and judged
// by the record they keep in cartridge RAM: $6000 status ($80 running, 0
// passed, else the failure code), $DE $B0 $61 at $6001-$6003 once valid,
// the message text from $6004.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "cart/cart_record.h"
#include "machine/cpu.h"
#include "machine/hw_bus.h"
#include "support/test_roms.h"
#include "support/test_support.h"

namespace {

// Runs every row of a ROM table under each RAM fill and checks the verdict the ROM itself leaves
// behind. The table and the fills are crossed into test parameters, and each pair powers the
// machine on afresh. The test then runs frame by frame, looking at the result record at intervals
// until a final status appears or the row's frame budget runs out. Only a finished status is
// compared with the row's expectation, so a timeout fails either way.
enum class Expect { Pass, Fail };

struct RomCase {
    const char* path;  // under the ROM folder
    int align;
    // The record is read after every tenth frame, so a budget that is a multiple of ten gets its
    // last look on its final frame; one below ten would never look at all.
    int max_frames;
    Expect expect;
    const char* known;  // a failure that is known and not yet fixed, or nullptr
};


const RomCase kRoms[] = {
    {"mappers/mmc3_test_2/1-clocking.nes", 0, 600, Expect::Pass, nullptr},
    {"mappers/mmc3_test_2/1-clocking.nes", 1, 600, Expect::Pass, nullptr},
    {"mappers/mmc3_test_2/1-clocking.nes", 2, 600, Expect::Pass, nullptr},
    {"mappers/mmc3_test_2/1-clocking.nes", 3, 600, Expect::Pass, nullptr},
    {"mappers/mmc3_test_2/2-details.nes", 0, 600, Expect::Pass, nullptr},
    {"mappers/mmc3_test_2/2-details.nes", 1, 600, Expect::Pass, nullptr},
    {"mappers/mmc3_test_2/2-details.nes", 2, 600, Expect::Pass, nullptr},
    {"mappers/mmc3_test_2/2-details.nes", 3, 600, Expect::Pass, nullptr},
    {"mappers/mmc3_test_2/3-A12_clocking.nes", 0, 600, Expect::Pass, nullptr},
    {"mappers/mmc3_test_2/3-A12_clocking.nes", 1, 600, Expect::Pass, nullptr},
    {"mappers/mmc3_test_2/3-A12_clocking.nes", 2, 600, Expect::Pass, nullptr},
    {"mappers/mmc3_test_2/3-A12_clocking.nes", 3, 600, Expect::Pass, nullptr},
    {"mappers/mmc3_test_2/4-scanline_timing.nes", 0, 600, Expect::Pass, nullptr},
    {"mappers/mmc3_test_2/4-scanline_timing.nes", 1, 600, Expect::Pass, nullptr},
    {"mappers/mmc3_test_2/4-scanline_timing.nes", 2, 600, Expect::Pass, nullptr},
    {"mappers/mmc3_test_2/4-scanline_timing.nes", 3, 600, Expect::Pass, nullptr},
    {"mappers/mmc3_test_2/5-MMC3.nes", 0, 600, Expect::Pass, nullptr},
    {"mappers/mmc3_test_2/5-MMC3.nes", 1, 600, Expect::Pass, nullptr},
    {"mappers/mmc3_test_2/5-MMC3.nes", 2, 600, Expect::Pass, nullptr},
    {"mappers/mmc3_test_2/5-MMC3.nes", 3, 600, Expect::Pass, nullptr},
    // The other MMC3 revision: the machine models the newer one, whose
    // counter differs exactly where this test looks.
    {"mappers/mmc3_test_2/6-MMC3_alt.nes", 0, 600, Expect::Fail, nullptr},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of RomCase;
// without it a failing parameter prints as raw bytes.
void PrintTo(const RomCase& c, std::ostream* os) { *os << c.path << " align " << c.align; }

using Case = std::tuple<RomCase, ziztest::RamFill>;

class BoardRom : public testing::TestWithParam<Case> {};

TEST_P(BoardRom, ReportsThroughCartridgeRam) {
    ZIZ_REQUIRE_ROMS(roms);
    const auto& [c, fill] = GetParam();
    // The skip comes before the file is read, so a known failure is skipped even when its ROM is
    // absent.
    if (c.known) GTEST_SKIP() << c.path << ": " << c.known;
    const std::vector<uint8_t> image = ziztest::read_file(roms / c.path);
    ASSERT_FALSE(image.empty()) << "cannot read " << c.path;
    ASSERT_TRUE(ziztest::power_on_image(image, static_cast<uint8_t>(c.align), fill.value)) << c.path;

    ziztest::RomRecord r;
    int frame = 0;
    for (; frame < c.max_frames; ++frame) {
        ASSERT_TRUE(ziztest::run_frame_bounded()) << c.path << ": no frame end (frame " << frame << ")";
        // True at frames 9, 19, 29 and so on: a budget of 600 gives 60 looks, the last at frame
        // 599.
        if (frame % 10 == 9) {
            r = ziztest::result_record();
            // Zero and failure codes up to $7F both end the run; any status with bit 7 set keeps
            // it going.
            if (r.status < 0x80) break;
        }
    }
    // Being fatal, this keeps a ROM that never finished from satisfying Expect::Fail, since $80 is
    // also non-zero.
    ASSERT_LT(r.status, 0x80) << c.path << " (" << fill.name << " fill): no result after " << frame << " frames";
    if (c.expect == Expect::Pass)
        EXPECT_EQ(r.status, 0) << c.path << " (" << fill.name << " fill) failed with code " << int(r.status) << ":\n"
                               << r.text;
    else
        EXPECT_NE(r.status, 0) << c.path << " (" << fill.name << " fill) passed but is expected to fail:\n" << r.text;
}

// GoogleTest needs unique names, and the folder is dropped here, so two ROMs with the same file
// name and alignment in different folders would collide. A path without a slash is used whole,
// because npos + 1 wraps to 0.
std::string rom_name(const testing::TestParamInfo<Case>& info) {
    const RomCase& c = std::get<0>(info.param);
    const std::string path = c.path;
    return ziztest::rom_test_name(path.substr(path.rfind('/') + 1)) + "_align" + std::to_string(c.align) + "_" +
           std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(Public, BoardRom,
                         testing::Combine(testing::ValuesIn(kRoms), testing::ValuesIn(ziztest::kRamFills)),
                         rom_name);

}  // namespace
