/*
 * Checks the little-endian byte helpers by storing values in a small buffer and reading them back,
 * and checks how many leading bytes of a cartridge image count as header, using images built from
 * a size and an optional four-byte mark.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "files/image_header.h"
#include "files/le_bytes.h"

namespace {

TEST(LeBytes, LowestByteFirstAndBack) {
    uint8_t b[8] = {};
    ziz_put_le32(b, 0x12345678u);
    EXPECT_EQ(b[0], 0x78);
    EXPECT_EQ(b[3], 0x12);
    EXPECT_EQ(ziz_get_le32(b), 0x12345678u);
    ziz_put_le64(b, 0x8877665544332211ull);
    EXPECT_EQ(b[0], 0x11);
    EXPECT_EQ(b[7], 0x88);
    EXPECT_EQ(ziz_get_le64(b), 0x8877665544332211ull);
    EXPECT_EQ(ziz_get_le32(b + 4), 0x88776655u) << "the high bit survives";
    ziz_put_le(b, 0xABCDEF, 2);
    EXPECT_EQ(ziz_get_le(b, 2), 0xCDEFu) << "only the low bytes are written";
    EXPECT_EQ(b[2], 0x33) << "bytes past the count stay";
}

TEST(ImageHeader, InesHeaderElseCopierHeaderElseNone) {
    const struct {
        // 33280 bytes is 512 past a multiple of 1024, while 1124 is only 100 past one. A marked
        // image of just 16 bytes has nothing after its header and gives 0.
        size_t size;
        bool ines;
        size_t header;
    } cases[] = {
        {16 + 32768, true, 16}, {512 + 32768, false, 512}, {512 + 32768, true, 16},
        {32768, false, 0},      {16, true, 0},              {1024 + 100, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        std::vector<uint8_t> image(c.size, 0xEE);
        if (c.ines) image[0] = 'N', image[1] = 'E', image[2] = 'S', image[3] = 0x1A;
        EXPECT_EQ(ziz_image_header_size(image.data(), image.size()), c.header);
    }
}

}  // namespace
