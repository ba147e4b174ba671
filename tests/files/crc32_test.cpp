/*
 * Checks the CRC-32 routine against known values and shows that the result of one call can be
 * passed to the next, so data may arrive in pieces.
 */
#include "files/crc32.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(Crc32, KnownValues) {
    struct Case {
        const char* text;
        uint32_t crc;
    };
    const Case cases[] = {
        {"", 0x00000000u},
        {"a", 0xE8B7BE43u},
        {"abc", 0x352441C2u},
        {"123456789", 0xCBF43926u},
    };
    for (const Case& c : cases) EXPECT_EQ(nes_crc32(0, c.text, std::strlen(c.text)), c.crc) << c.text;
    EXPECT_EQ(nes_crc32(0, nullptr, 0), 0u);
}

TEST(Crc32, ChainedCallsMatchOneCall) {
    const uint32_t a = nes_crc32(0, "a", 1);
    EXPECT_EQ(nes_crc32(a, "bc", 2), 0x352441C2u);
    EXPECT_EQ(nes_crc32(a, "", 0), a);

    const char* text = "123456789";
    // Splits 0 and 9 make the first or the second call empty, and an empty call must hand the
    // running value on unchanged.
    for (size_t split = 0; split <= 9; ++split)
        EXPECT_EQ(nes_crc32(nes_crc32(0, text, split), text + split, 9 - split), 0xCBF43926u) << split;
}

}  // namespace
