// The APU record's field table, its hash and its text dump.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "apu/apu.h"

namespace {

// Checks that the APU record's field table, text dump and hash agree on which bytes count as
// state. The table test only reads apu_fields, while the dump and hash tests write to the global
// apu record, so both call apu_power_on first. This helper sends the dump through a temporary file
// and returns its lines without their newlines.
std::vector<std::string> dump_lines() {
    FILE* f = std::tmpfile();
    EXPECT_NE(f, nullptr);
    if (!f) return {};
    apu_state_dump(f);
    std::rewind(f);
    std::vector<std::string> lines;
    std::string line;
    for (int c; (c = std::fgetc(f)) != EOF;) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += static_cast<char>(c);
        }
    }
    EXPECT_TRUE(line.empty()) << "the dump ends with a newline";
    std::fclose(f);
    return lines;
}

TEST(ApuState, FieldTableCoversTheFirst94BytesOnce) {
    std::vector<int> seen(sizeof(ZizApu), 0);
    std::set<std::string> names;
    for (const ZizApuField& f : apu_fields) {
        names.insert(f.name);
        // Counting instead of flagging makes an overlap show as 2 and a gap as 0.
        for (size_t i = 0; i < f.size; ++i) seen[f.offset + i]++;
    }
    // A name used twice enters the set once, leaving it smaller than the table.
    EXPECT_EQ(names.size(), kApuFieldCount);
    for (size_t i = 0; i < sizeof(ZizApu); ++i) {
        const int expected = (i < 94 && i != 55) ? 1 : 0;  // 55 is padding
        EXPECT_EQ(seen[i], expected) << "byte " << i;
    }
    // Table order follows the record except for the DMC bytes.
    EXPECT_STREQ(apu_fields[22].name, "dmc_buffer");
    EXPECT_STREQ(apu_fields[23].name, "dmc_shifter");
    EXPECT_STREQ(apu_fields[26].name, "dmc_bits");
}

TEST(ApuState, DumpWritesOneLinePerFieldInHex) {
    apu_power_on();
    auto* len = reinterpret_cast<uint8_t*>(apu.len);
    // Twenty different bytes, A0 to B3, so a swapped or dropped one changes the expected text.
    for (int i = 0; i < 20; ++i) len[i] = static_cast<uint8_t>(0xA0 + i);
    apu.dmc_sample_addr = 0xC040;
    const std::vector<std::string> lines = dump_lines();
    ASSERT_EQ(lines.size(), kApuFieldCount);
    EXPECT_EQ(lines[0], "apu.put 01");
    EXPECT_EQ(lines[10], "apu.len A0A1A2A3A4A5A6A7A8A9AAABACADAEAFB0B1B2B3") << "20 bytes: one space, 40 digits";
    EXPECT_EQ(lines[18], "apu.dmc_sample_addr 40C0") << "little-endian bytes in address order";
    EXPECT_EQ(lines[48], "apu.buttons 0000");
}

TEST(ApuState, HashCoversTheTableBytesOnly) {
    apu_power_on();
    const uint64_t base = apu_state_hash(0);
    EXPECT_NE(apu_state_hash(1), base) << "the running hash is mixed in";
    auto* bytes = reinterpret_cast<uint8_t*>(&apu);
    for (size_t i = 0; i < sizeof(ZizApu); ++i) {
        SCOPED_TRACE(i);
        // XOR with a nonzero value changes the byte whatever it holds, and repeating it below
        // restores the byte, so each pass differs from the hashed base in one byte only.
        bytes[i] ^= 0x5A;
        const bool covered = i < 94 && i != 55;
        if (covered)
            EXPECT_NE(apu_state_hash(0), base);
        else
            EXPECT_EQ(apu_state_hash(0), base);
        bytes[i] ^= 0x5A;
    }
    size_t size = 0;
    EXPECT_EQ(apu_state_ptr(&size), static_cast<void*>(&apu));
    EXPECT_EQ(size, 132u);
}

}  // namespace
