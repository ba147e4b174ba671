/*
 * Initialises the 512-entry ARGB palette in each test, then checks it against fixed colours and
 * against rules on opacity and emphasis.
 */
#include <gtest/gtest.h>

#include "ppu/palette.h"

namespace {

TEST(Palette, KnownEntries) {
    hw_palette_init();
    // An index holds the colour in bits 0-5 and emphasis in bits 6-8, so 0x1C0 is colour 0x00 with
    // emphasis 7.
    const struct {
        int index;
        uint32_t argb;
    } cases[] = {
        {0x00, 0xFF666666}, {0x10, 0xFFAEAEAE}, {0x20, 0xFFFFFFFF}, {0x30, 0xFFFFFFFF},
        {0x0D, 0xFF000000}, {0x0E, 0xFF000000}, {0x0F, 0xFF000000}, {0x1D, 0xFF000000},
        {0x2D, 0xFF4E4E4E}, {0x3D, 0xFFB6B6B6}, {0x01, 0xFF0020B9}, {0x16, 0xFFC63500},
        {0x40, 0xFF6C442D}, {0x1C0, 0xFF353535},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hw_palette_argb[c.index], c.argb) << "index " << std::hex << c.index;
    }
}

TEST(Palette, EveryEntryIsOpaqueAndEmphasisNeverBrightens) {
    hw_palette_init();
    for (int i = 0; i < 512; ++i) {
        ASSERT_EQ(hw_palette_argb[i] >> 24, 0xFFu) << i;
    }
    // Attenuation only lowers the signal, so the luma of an emphasised grey
    // never exceeds the plain one.
    auto luma = [](uint32_t c) { return ((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF); };
    // For e = 7 the entry 0xFF353535 sums to 159, against 306 for plain 0xFF666666.
    for (int e = 1; e < 8; ++e) EXPECT_LE(luma(hw_palette_argb[e << 6 | 0x00]), luma(hw_palette_argb[0x00])) << e;
}

}  // namespace
