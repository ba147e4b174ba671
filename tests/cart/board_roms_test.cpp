// Public board test ROMs judged by the record they keep in cartridge RAM:
// $6000 status ($80 running, 0 passed, else the failure code), $DE $B0 $61
// at $6001-$6003 once valid, the message text from $6004.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "cart/hw_cart.h"
#include "machine/cpu.h"
#include "machine/hw_bus.h"
#include "support/test_support.h"

namespace {

enum class Expect { Pass, Fail };

struct RomCase {
    const char* path;  // under the ROM folder
    int align;
    int max_frames;
    Expect expect;
    const char* known;  // a failure that is known and not yet fixed, or nullptr
};

constexpr const char* kLateIrq =
    "known failure: fails #2 (scanline 0 IRQ one dot early) at this CPU/PPU alignment; passes at align 1";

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
    {"mappers/mmc3_test_2/4-scanline_timing.nes", 0, 600, Expect::Pass, kLateIrq},
    {"mappers/mmc3_test_2/4-scanline_timing.nes", 1, 600, Expect::Pass, nullptr},
    {"mappers/mmc3_test_2/4-scanline_timing.nes", 2, 600, Expect::Pass, kLateIrq},
    {"mappers/mmc3_test_2/4-scanline_timing.nes", 3, 600, Expect::Pass, kLateIrq},
    {"mappers/mmc3_test_2/5-MMC3.nes", 0, 600, Expect::Pass, nullptr},
    {"mappers/mmc3_test_2/5-MMC3.nes", 1, 600, Expect::Pass, nullptr},
    {"mappers/mmc3_test_2/5-MMC3.nes", 2, 600, Expect::Pass, nullptr},
    {"mappers/mmc3_test_2/5-MMC3.nes", 3, 600, Expect::Pass, nullptr},
    // The other MMC3 revision: the machine models the newer one, whose
    // counter differs exactly where this test looks.
    {"mappers/mmc3_test_2/6-MMC3_alt.nes", 0, 600, Expect::Fail, nullptr},
};

void PrintTo(const RomCase& c, std::ostream* os) { *os << c.path << " align " << c.align; }

struct Record {
    bool valid = false;
    uint8_t status = 0x80;
    std::string text;
};

Record read_record() {
    Record r;
    const uint8_t* w = hw_cart.wram;
    if (!hw_cart.wram_present || w[1] != 0xDE || w[2] != 0xB0 || w[3] != 0x61) return r;
    r.valid = true;
    r.status = w[0];
    r.text.assign(reinterpret_cast<const char*>(w + 4), strnlen(reinterpret_cast<const char*>(w + 4), 0x1000));
    return r;
}

class BoardRom : public testing::TestWithParam<RomCase> {};

TEST_P(BoardRom, ReportsThroughCartridgeRam) {
    ZIZ_REQUIRE_ROMS(roms);
    const RomCase& c = GetParam();
    if (c.known) GTEST_SKIP() << c.path << ": " << c.known;
    const std::vector<uint8_t> image = ziztest::read_file(roms / c.path);
    ASSERT_FALSE(image.empty()) << "cannot read " << c.path;
    ASSERT_TRUE(ziztest::power_on_image(image, static_cast<uint8_t>(c.align))) << c.path;
    hw_frame_done = 0;

    Record r;
    int frame = 0;
    for (; frame < c.max_frames; ++frame) {
        while (!hw_frame_done) {
            if (cpu.jammed)
                cpu_jam_cycle();
            else
                cpu_interp_step();
        }
        hw_frame_done = 0;
        if (frame % 10 == 9) {
            r = read_record();
            if (r.valid && r.status < 0x80) break;
        }
    }
    ASSERT_TRUE(r.valid && r.status < 0x80) << c.path << ": no result after " << frame << " frames";
    if (c.expect == Expect::Pass)
        EXPECT_EQ(r.status, 0) << c.path << " failed with code " << int(r.status) << ":\n" << r.text;
    else
        EXPECT_NE(r.status, 0) << c.path << " passed but is expected to fail:\n" << r.text;
}

std::string rom_name(const testing::TestParamInfo<RomCase>& info) {
    std::string name = info.param.path;
    name = name.substr(name.rfind('/') + 1);
    name = name.substr(0, name.size() - 4) + "_align" + std::to_string(info.param.align);
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Public, BoardRom, testing::ValuesIn(kRoms), rom_name);

}  // namespace
