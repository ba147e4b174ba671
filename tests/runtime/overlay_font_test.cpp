// The overlay font and the toast box drawn into pictures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/overlay_font.h"

namespace {

// Draws glyphs, text and toast boxes into small pictures in memory and reads single pixels back.
// Each picture starts in one known fill colour, so a pixel that still has it was not drawn on. The
// expected positions follow from glyphs 3 pixels wide and 5 high, placed 4 pixels apart and
// multiplied by the scale.
struct Picture {
    int w, h;
    std::vector<uint32_t> px;
    Picture(int width, int height, uint32_t fill = 0xFF102030) : w(width), h(height), px(size_t(width) * height, fill) {}
    uint32_t at(int x, int y) const { return px[size_t(y) * w + x]; }
};

TEST(OverlayFont, Glyphs) {
    EXPECT_EQ(std::string(kOverlayGlyphChars).size(), 48u);
    // Each row holds three bits, with 4 for the left column, 2 for the middle and 1 for the right.
    // The lower-case m must find the capital's shape.
    const struct {
        char c;
        uint8_t rows[5];
    } cases[] = {{'0', {7, 5, 5, 5, 7}}, {'A', {2, 5, 7, 5, 5}}, {'m', {5, 7, 7, 5, 5}},
                 {'Z', {7, 1, 2, 4, 7}}, {'?', {7, 1, 3, 0, 2}}, {'\'', {2, 2, 0, 0, 0}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.c);
        const uint8_t* g = ziz_overlay_glyph(c.c);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(std::vector<uint8_t>(g, g + 5), std::vector<uint8_t>(c.rows, c.rows + 5));
    }
    for (char c : {' ', '\0', '#', '\n', '_'}) EXPECT_EQ(ziz_overlay_glyph(c), nullptr) << int(c);
}

TEST(OverlayFont, TextIsOpaqueClippedAndAdvances) {
    Picture upper(40, 12), lower(40, 12);
    // The return value is the x after the last character: 1 + 7 * 4 = 29. Characters without a
    // glyph advance too.
    EXPECT_EQ(ziz_overlay_text(upper.px.data(), 40, 12, 1, 1, 1, 0x00ABCDEF, "DISK #1"), 1 + 7 * 4);
    ziz_overlay_text(lower.px.data(), 40, 12, 1, 1, 1, 0x00ABCDEF, "disk #1");
    EXPECT_EQ(upper.px, lower.px);
    EXPECT_EQ(upper.at(1, 1), 0xFFABCDEFu) << "D's top-left pixel, made opaque";
    EXPECT_EQ(upper.at(3, 1), 0xFF102030u) << "D's top row is 6: right column clear";
    // The space and # are characters 4 and 5, which cover columns 1 + 4 * 4 = 17 to 24.
    for (int x = 17; x < 25; ++x)
        for (int y = 0; y < 12; ++y) EXPECT_EQ(upper.at(x, y), 0xFF102030u) << "space and # draw nothing";
    EXPECT_EQ(upper.at(26, 1), 0xFFABCDEFu) << "'1' after the two gaps";

    // Scale 2 blocks, and clipping at every edge.
    Picture big(10, 10);
    // From x = -3 at scale 2 the glyph's columns cover -3 to -2, -1 to 0 and 1 to 2; from y = -2
    // its second row covers 0 to 1.
    ziz_overlay_text(big.px.data(), 10, 10, -3, -2, 2, 0xFF0000, "8");
    EXPECT_EQ(big.at(1, 0), 0xFFFF0000u) << "right column of the second row";
    EXPECT_EQ(big.at(0, 0), 0xFF102030u) << "its middle column is clear";
    EXPECT_EQ(big.at(1, 5), 0xFFFF0000u);
    ziz_overlay_text(big.px.data(), 10, 10, 8, 8, 3, 0xFF0000, "8");
    EXPECT_EQ(big.at(9, 9), 0xFFFF0000u);
}

TEST(OverlayFont, ToastBox) {
    Picture p(256, 240);
    // The newline at the end of the body does not open a fourth line.
    ziz_overlay_toast(p.px.data(), 256, 240, "DISK 1 SIDE A", "MOTOR ON\nDISK AGAIN: DISK 1 SIDE B\n");
    // Three lines: rows 6 to 34; the longest has 25 characters, so the box
    // is 4 x 25 + 7 = 107 wide, from x = 74.
    const int x0 = 74;
    EXPECT_EQ(p.at(x0, 6), 0xFFFFD25Au);
    EXPECT_EQ(p.at(x0 + 106, 34), 0xFFFFD25Au);
    EXPECT_EQ(p.at(x0 - 1, 6), 0xFF102030u);
    EXPECT_EQ(p.at(x0 + 107, 20), 0xFF102030u);
    EXPECT_EQ(p.at(x0, 35), 0xFF102030u);
    // The fill shows through with weight 27 of 255 and the box colour takes the other 228. For red
    // that is (16 * 27 + 228 * 24) / 255 = 23.
    const uint32_t r = (0x10 * 27 + 228 * 24) / 255, g = (0x20 * 27 + 228 * 24) / 255, b = (0x30 * 27 + 228 * 32) / 255;
    EXPECT_EQ(p.at(x0 + 1, 7), 0xFF000000u | r << 16 | g << 8 | b) << "the darkened background";
    // Text starts 4 pixels in from the box corner, and the next line starts 8 rows lower.
    EXPECT_EQ(p.at(x0 + 4, 10), 0xFFFFD25Au) << "title in the title colour";
    EXPECT_EQ(p.at(x0 + 4, 18), 0xFFE6E6E6u) << "M of MOTOR";

    // Ten body lines under a title: eight lines, rows 6 to 74.
    Picture tall(256, 240);
    ziz_overlay_toast(tall.px.data(), 256, 240, "T", "1\n2\n3\n4\n5\n6\n7\n8\n9\n10");
    EXPECT_EQ(tall.at(128, 74), 0xFFFFD25Au);
    // Row 82 is where the bottom rule would be if a ninth line were kept.
    EXPECT_NE(tall.at(128, 82), 0xFFFFD25Au);

    // Narrow and short pictures: width - 4 wide, no bottom rule past the end.
    Picture narrow(20, 20);
    ziz_overlay_toast(narrow.px.data(), 20, 20, nullptr, "A LONG LINE OF TEXT\nB");
    EXPECT_EQ(narrow.at(2, 6), 0xFFFFD25Au);
    EXPECT_EQ(narrow.at(17, 6), 0xFFFFD25Au);
    EXPECT_EQ(narrow.at(18, 6), 0xFF102030u);
    // Text starts at x = 6, and the top row of A lights only its middle column, x = 7.
    EXPECT_EQ(narrow.at(7, 10), 0xFFE6E6E6u) << "untitled first line in the body colour";
    // Two lines need rows 6 to 26, but the picture ends at row 19. The bottom rule must be left
    // out, not moved up to the last row.
    for (int x = 0; x < 20; ++x) EXPECT_NE(narrow.at(x, 19), 0xFFFFD25Au);

    Picture untouched(32, 32);
    ziz_overlay_toast(untouched.px.data(), 32, 32, "", "");
    EXPECT_EQ(untouched.px, Picture(32, 32).px);
}

}  // namespace
