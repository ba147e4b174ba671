// The CPU reproduces the reference trace of the nestest ROM's automatic mode
// (started at $C000): registers and cycle count before every instruction.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "machine/cpu.h"
#include "machine/hw_bus.h"
#include "support/test_support.h"

namespace {

// Runs the nestest ROM in lockstep with its text log: parse_line turns a log line into a LogLine,
// the test compares it with the CPU and only then executes the instruction. The first difference
// ends the test, since later lines would only repeat its effects.
struct LogLine {
    unsigned pc, a, x, y, p, sp;
    unsigned long long cyc;
};

// The PC opens the line without a label; other fields are found by the first match of theirs. "P:"
// also occurs inside "SP:", so this relies on P standing before SP in the line.
bool parse_line(const std::string& line, LogLine& out) {
    if (line.size() < 4 || std::sscanf(line.c_str(), "%4x", &out.pc) != 1) return false;
    auto field = [&](const char* key, const char* fmt, auto* dst) {
        size_t at = line.find(key);
        return at != std::string::npos && std::sscanf(line.c_str() + at + std::char_traits<char>::length(key), fmt, dst) == 1;
    };
    return field("A:", "%2x", &out.a) && field("X:", "%2x", &out.x) && field("Y:", "%2x", &out.y) &&
           field("P:", "%2x", &out.p) && field("SP:", "%2x", &out.sp) && field("CYC:", "%llu", &out.cyc);
}

TEST(CpuNestest, MatchesReferenceLogLineByLine) {
    ZIZ_REQUIRE_ROMS(roms);
    const auto image = ziztest::read_file(roms / "cpu/nestest/nestest.nes");
    std::ifstream log(roms / "cpu/nestest/nestest.log");
    ASSERT_FALSE(image.empty());
    ASSERT_TRUE(log.is_open());
    ASSERT_TRUE(ziztest::power_on_image(image));
    cpu.pc = 0xC000;  // automatic mode

    std::string text;
    size_t lines = 0;
    while (std::getline(log, text)) {
        LogLine want{};
        ASSERT_TRUE(parse_line(text, want)) << "unreadable log line " << lines + 1;
        const unsigned p = cpu_get_p(0);
        // The cycle count includes the power-on sequence, so it is not zero at the first line.
        const bool same = cpu.pc == want.pc && cpu.a == want.a && cpu.x == want.x && cpu.y == want.y &&
                          p == want.p && cpu.s == want.sp && hw.cycles == want.cyc;
        ASSERT_TRUE(same) << "line " << lines + 1 << ": expected " << text << "\n got PC:" << std::hex << cpu.pc
                          << " A:" << +cpu.a << " X:" << +cpu.x << " Y:" << +cpu.y << " P:" << p
                          << " SP:" << +cpu.s << std::dec << " CYC:" << hw.cycles;
        cpu_interp_step();
        ++lines;
    }
    // Without this, an empty or cut-off log would pass.
    EXPECT_EQ(lines, 8991u);
    // The ROM leaves its error codes for official and unofficial opcodes at $02 and $03.
    EXPECT_EQ(hw.ram[2], 0);
    EXPECT_EQ(hw.ram[3], 0);
}

}  // namespace
