// The widescreen compositor, its water detectors and the flat present on
// synthetic pictures; Toy Land's water on synthetic PPU state of the
// stand-in (pattern bytes, nametable, palette, line records).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "cart/cart_record.h"
#include "compositor.h"
#include "game_fixture.h"
#include "game_layer.h"
#include "game_state.h"
#include "machine/machine.h"
#include "ppu/ppu.h"
#include "runtime/mod_api.h"
#include "runtime/render.h"
#include "runtime/video.h"

namespace {

using namespace borvik;
using gametest::GameTest;

constexpr int H = 240;
constexpr uint32_t kOpaqueBlack = 0xFF000000u;
constexpr uint32_t kDarkRed = 0xFF400000u;  // no colour class
constexpr uint32_t kWaterD = 0xFF0000F0u;   // two blues
constexpr uint32_t kWaterS = 0xFF4040FFu;
constexpr uint32_t kGrey = 0xFF808080u;
constexpr uint32_t kMagenta = 0xFFC000C0u;  // also pale
constexpr uint32_t kGreen = 0xFF00FF00u;    // bright green

// Dark red, with a grey last column: left and right edges unlike, so no
// stretch of the plain picture repeats as a periodic border.
struct Picture {
    std::vector<uint32_t> px = std::vector<uint32_t>(256 * H, kDarkRed);
    Picture() {
        for (int y = 0; y < H; ++y) set(255, y, kGrey);
    }
    void set(int x, int y, uint32_t c) { px[y * 256 + x] = c; }
    uint32_t at(int x, int y) const { return px[y * 256 + x]; }
    // Sets the first n pixels of a rectangle, row by row.
    void first(int n, int x0, int x1, int y0, int y1, uint32_t c) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                if (n-- > 0) set(x, y, c);
    }
    void tiled(const std::vector<uint32_t>& tile, int x0, int x1, int y0, int y1) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) set(x, y, tile[(y % 16) * 32 + x % 32]);
    }
};

// A 32 x 16 water tile of two blues whose every 8 x 8 cell holds a few S.
std::vector<uint32_t> water_tile() {
    std::vector<uint32_t> t(32 * 16, kWaterD);
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 32; ++c)
            if ((r * 7 + c * 3) % 11 == 0) t[r * 32 + c] = kWaterS;
    return t;
}

struct Canvas {
    int width, x0;
    std::vector<uint32_t> px;
    explicit Canvas(int w) : width(w), x0((w - 256) / 2), px(static_cast<size_t>(w) * H, kOpaqueBlack) {}
    int compose(const Picture& p) {
        std::fill(px.begin(), px.end(), kOpaqueBlack);
        return borvik::compose(px.data(), width, H, x0, p.px.data(), nullptr);
    }
    uint32_t at(int x, int y) const { return px[static_cast<size_t>(y) * width + x]; }
    // Canvas columns d from the native picture's left edge.
    uint32_t native_col(int d, int y) const { return at(x0 + d, y); }
};

// A learned tile whose every cell tells its row and column.
void marker_tile() {
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 32; ++c) last_water[r * 32 + c] = 0xFF000000u | static_cast<uint32_t>(r << 8 | c);
    have_water = 1;
}

class Compose : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        std::memset(hw_frame_lines, 0, sizeof hw_frame_lines);
        ziz_mod_poke(0x010A, 0);
        ziz_mod_poke(0x010B, 0);
    }
};

TEST_F(Compose, SwitchOffAndBossCentring) {
    Picture p;
    p.tiled(water_tile(), 0, 255, 0, H - 1);
    Canvas c(426);
    enabled = 0;
    EXPECT_EQ(c.compose(p), 0);

    enabled = 1;
    boss_presentation = 1;
    marker_tile();
    uncertain_frames = 2;
    std::vector<uint32_t> tile(last_water, last_water + 512);
    std::fill(c.px.begin(), c.px.end(), 0x12345678u);
    ASSERT_EQ(borvik::compose(c.px.data(), c.width, H, c.x0, p.px.data(), nullptr), 1);
    for (int y = 0; y < H; ++y) {
        ASSERT_EQ(c.at(0, y), kOpaqueBlack);
        ASSERT_EQ(c.at(c.x0 - 1, y), kOpaqueBlack);
        ASSERT_EQ(c.native_col(0, y), p.at(0, y));
        ASSERT_EQ(c.native_col(255, y), p.at(255, y));
        ASSERT_EQ(c.at(c.width - 1, y), kOpaqueBlack);
    }
    EXPECT_EQ(std::vector<uint32_t>(last_water, last_water + 512), tile);
    EXPECT_EQ(uncertain_frames, 2);
    EXPECT_EQ(have_water, 1);
}

TEST_F(Compose, BlackFrameThreshold) {
    // 57,120 pixels counted: 54,264 black is not a black frame, 54,265 is.
    for (int black : {54264, 54265}) {
        Picture p;
        std::fill(p.px.begin(), p.px.end(), kOpaqueBlack);
        p.first(57120 - black, 1, 255, 8, 231, kDarkRed);
        for (int y = 0; y < H; ++y) p.set(0, y, kDarkRed);
        uncertain_frames = 3;
        Canvas c(300);
        // Not a black frame, and no water: the runtime pillarboxes it.
        const int drawn = c.compose(p);
        EXPECT_EQ(drawn, black == 54265 ? 1 : 0) << black;
        if (drawn) {
            EXPECT_EQ(uncertain_frames, 0);
            EXPECT_EQ(c.native_col(0, 100), kOpaqueBlack);  // column 0 stays black
            EXPECT_EQ(c.native_col(1, 8), kDarkRed);
            EXPECT_EQ(c.at(0, 8), kOpaqueBlack);
        }
    }
}

TEST_F(Compose, GreyAndMagentaScreen) {
    struct Case {
        int grey, magenta, drawn;
    } cases[] = {{128, 128, 1}, {127, 128, 0}, {128, 127, 0}};
    for (const Case& k : cases) {
        Picture p;
        p.first(k.grey, 4, 4, 32, 223, kGrey);
        p.first(k.magenta, 1, 3, 32, 223, kMagenta);
        have_water = 0;
        toy_water_ready = 1;
        Canvas c(426);
        EXPECT_EQ(c.compose(p), k.drawn) << k.grey << "/" << k.magenta;
        EXPECT_EQ(toy_water_ready, k.drawn ? 0 : 1);
        if (k.drawn) {
            EXPECT_EQ(c.at(0, 40), kOpaqueBlack);
        }
    }
}

TEST_F(Compose, CakeLandTile) {
    struct Case {
        int pale, a, b;
        bool tile;
    } cases[] = {{2049, 513, 17, true}, {2048, 513, 17, false}, {2049, 512, 17, false}, {2049, 513, 16, false}};
    const uint32_t A = kWaterD, B = kWaterS;
    ziz_mod_poke(0x010A, 2);
    for (const Case& k : cases) {
        Picture p;
        p.first(k.pale, 16, 239, 32, 231, kMagenta);
        p.first(k.a, 0, 7, 32, 231, A);
        p.first(k.b, 0, 7, 150, 231, B);
        std::fill(last_water, last_water + 512, 0xFFFFFFFFu);
        have_water = 0;
        Canvas c(426);
        c.compose(p);
        EXPECT_EQ(have_water, k.tile ? 1 : 0) << k.pale << " " << k.a << " " << k.b;
        if (!k.tile) continue;
        const int sparkles[16][2] = {{12, 13}, {0, 1},  {5, 6},   {-1, -1}, {-1, -1}, {5, 6},   {0, 15},  {-1, -1},
                                     {1, 2},   {9, 10}, {-1, -1}, {6, 7},   {-1, -1}, {0, 15},  {4, 5},   {-1, -1}};
        for (int r = 0; r < 16; ++r)
            for (int col = 0; col < 32; ++col) {
                const bool b = col % 16 == sparkles[r][0] || col % 16 == sparkles[r][1];
                ASSERT_EQ(last_water[r * 32 + col], b ? B : A) << r << "," << col;
            }
        EXPECT_EQ(c.native_col(256 + 12, 0), B);  // just right of the picture: tile column 0, 1, ...
        EXPECT_EQ(c.native_col(-1, 1), A);       // just left: tile column 31
        EXPECT_EQ(c.native_col(-32, 1), B);      // tile column 0
        EXPECT_EQ(c.native_col(0, 100), p.at(0, 100));
    }
}

// Learned tile, frames without water: four painted over the native edges,
// then pillarboxed; a confirmed water frame paints again without the mask.
TEST_F(Compose, HoldThenConfirm) {
    marker_tile();
    Picture dry;
    Canvas c(426);
    for (int n = 0; n < 4; ++n) {
        ASSERT_EQ(c.compose(dry), 1) << n;
        EXPECT_EQ(c.native_col(3, 17), last_water[1 * 32 + 3]);
        EXPECT_EQ(c.native_col(250, 17), last_water[1 * 32 + 250 % 32]);
        EXPECT_EQ(c.native_col(8, 17), kDarkRed);
        EXPECT_EQ(c.native_col(247, 17), kDarkRed);
    }
    EXPECT_EQ(c.compose(dry), 0);
    EXPECT_EQ(uncertain_frames, 5);

    // Blue on most of the sample grid, one blue only, the right edge green:
    // a water scene with no tile to learn.
    Picture wet;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < 224; ++x) wet.set(x, y, kWaterD);
    const OpenWater w = open_water(wet.px.data(), H);
    EXPECT_FALSE(w.tile);
    EXPECT_TRUE(w.confirmed);
    ASSERT_EQ(c.compose(wet), 1);
    EXPECT_EQ(uncertain_frames, 0);
    EXPECT_EQ(c.native_col(3, 17), kWaterD);

    // The extension is anchored to the native picture.
    for (int k = 0; k < c.x0; ++k)
        for (int y : {0, 17, 239}) {
            ASSERT_EQ(c.native_col(256 + k, y), last_water[(y % 16) * 32 + k % 32]) << k;
            ASSERT_EQ(c.native_col(-1 - k, y), last_water[(y % 16) * 32 + 31 - k % 32]) << k;
        }
}

TEST_F(Compose, OpenWaterVerdict) {
    struct Case {
        const char* what;
        int samples, white, left_blue;
        bool confirmed;
    } cases[] = {
        {"256 samples", 256, 0, 0, true},   {"255 samples", 255, 0, 0, false},
        {"32 samples, 15 white", 32, 15, 0, true}, {"32 samples, 14 white", 32, 14, 0, false},
        {"left 1440", 0, 0, 1440, true},    {"left 1439", 0, 0, 1439, false},
    };
    for (const Case& k : cases) {
        Picture p;
        int n = k.samples;
        for (int y = 32; y < 232 && n > 0; y += 8)
            for (int x = 8; x <= 248 && n > 0; x += 8, --n) p.set(x, y, kWaterD);
        p.first(k.white, 8, 47, 8, 15, 0xFFFFFFFFu);
        p.first(k.left_blue, 0, 7, 32, 231, kWaterD);
        // Break the left and right edges' likeness, or the plain picture
        // would be a periodic border.
        for (int y = 0; y < H; ++y) p.set(255, y, kGrey);
        const OpenWater w = open_water(p.px.data(), H);
        EXPECT_EQ(w.confirmed, k.confirmed) << k.what;
        EXPECT_FALSE(w.tile) << k.what;  // one blue: nothing repeats
    }
}

TEST_F(Compose, PeriodicBorderNeeds64RowsAndThreeBands) {
    // Green water (not blue, so only the border can find it), alike on the
    // left and right edges from row 32 down to row 32 + rows - 1.
    std::vector<uint32_t> tile = water_tile();
    for (uint32_t& c : tile) c = c == kWaterD ? 0xFF206020u : 0xFF30A030u;
    struct Case {
        int rows;
        bool broken_bands;
        bool tile;
    } cases[] = {{63, false, false}, {64, false, true}, {64, true, false}};
    for (const Case& k : cases) {
        Picture p;
        p.tiled(tile, 0, 255, 0, H - 1);
        for (int y = 32 + k.rows; y < H; ++y) p.set(255, y, kGrey);
        if (k.broken_bands)
            for (int y : {50, 70}) p.set(0, y, kGrey), p.set(224, y, kGrey);  // rows still alike edge to edge
        std::fill(last_water, last_water + 512, 0u);
        const OpenWater w = open_water(p.px.data(), H);
        EXPECT_EQ(w.tile, k.tile) << k.rows;
        EXPECT_FALSE(w.confirmed);
        if (k.tile) {
            EXPECT_EQ(w.source, WaterSource::kPeriodic);
            EXPECT_EQ(std::vector<uint32_t>(last_water, last_water + 512), tile);
        }
    }
}

TEST_F(Compose, MinedTileAndItsBlocks) {
    const std::vector<uint32_t> tile = water_tile();
    Picture p;
    p.tiled(tile, 0, 247, 0, H - 1);  // columns 248-255 dark: no border to repeat
    OpenWater w = open_water(p.px.data(), H);
    EXPECT_EQ(w.source, WaterSource::kMined);
    EXPECT_EQ(std::vector<uint32_t>(last_water, last_water + 512), tile);

    // One S pixel in a cell (or 17) disqualifies its blocks: mining fails
    // whole, and the repeated block finds the tile instead.
    for (int s : {1, 17}) {
        std::vector<uint32_t> t = tile;
        for (int i = 0; i < 8; ++i)
            for (int j = 0; j < 8; ++j) t[(8 + i) * 32 + 24 + j] = i * 8 + j < s ? kWaterS : kWaterD;
        Picture q;
        q.tiled(t, 0, 247, 0, H - 1);
        w = open_water(q.px.data(), H);
        EXPECT_EQ(w.source, WaterSource::kRepeated) << s;
        EXPECT_EQ(std::vector<uint32_t>(last_water, last_water + 512), t) << s;
    }
}

// The Special Zones' 16 x 16 block: two blues, the minority between 8 and
// 48 pixels and at most 4 in a row.
TEST_F(Compose, SpecialZonesBlock) {
    ziz_mod_poke(0x010A, 4);
    ziz_mod_poke(0x010C, 3);  // a puzzle round: the board counts as seen
    struct Case {
        int minority, first_row;  // pixels in the first row, then 4 a row
        bool found;
    } cases[] = {{7, 4, false}, {8, 4, true}, {48, 4, true}, {49, 4, false}, {8, 5, false}};
    for (const Case& k : cases) {
        Picture p;
        for (int i = 0; i < 16; ++i)
            for (int j = 0; j < 16; ++j) p.set(8 + j, 16 + i, kWaterD);
        // Minority pixels in the block's left half only.
        const int columns[5] = {0, 2, 4, 6, 7};
        int left = k.minority;
        for (int i = 0; i < 16 && left > 0; ++i)
            for (int j = 0; j < (i == 0 ? k.first_row : 4) && left > 0; ++j, --left) p.set(8 + columns[j], 16 + i, kWaterS);
        reset_variables();
        Canvas c(426);
        EXPECT_EQ(c.compose(p), k.found ? 1 : 0) << k.minority << "/" << k.first_row;
        EXPECT_EQ(toy_water_ready, k.found ? 1 : 0);
        if (k.found) {
            for (int i = 0; i < 16; ++i)
                for (int j = 0; j < 32; ++j)
                    ASSERT_EQ(last_water[((16 + i) % 16) * 32 + (8 + j) % 32], p.at(8 + j % 16, 16 + i)) << i << "," << j;
        }
    }
}

// Toy Land keeps where each water cell comes from in the background and
// repaints the tile from the pattern memory every frame.
TEST_F(Compose, ToyLandFollowsThePatternBytes) {
    ziz_mod_poke(0x010A, 3);
    for (auto& line : hw_frame_lines) line.v = 2;  // scroll 0: the record holds v two tiles ahead
    size_t ciram_size = 0;
    uint8_t* ciram = ziz_ppu_ciram(&ciram_size);
    ASSERT_GE(ciram_size, 0x400u);
    std::memset(ciram, 1, 0x3C0);   // tile 1 everywhere
    std::memset(ciram + 0x3C0, 0, 0x40);  // palette 0
    uint8_t* palette = ziz_ppu_palette();
    palette[0] = 0x0F;
    palette[1] = 0x11;
    palette[3] = 0x16;
    ASSERT_NE(hw_cart.chr_data, nullptr);
    uint8_t* chr = hw_cart.chr_data + hw_cart.chr_off[0];
    std::memset(chr + 16, 0xFF, 8);  // tile 1: value 1
    std::memset(chr + 24, 0x00, 8);

    Picture p;
    for (int y = 200; y < 232; ++y)
        for (int x = 0; x < 256; ++x) p.set(x, y, kGreen);
    for (int i = 0; i < 16; ++i)
        for (int j = 0; j < 16; ++j) p.set(8 + j, 16 + i, (i < 2 && j % 4 == 0) ? kWaterS : kWaterD);
    Canvas c(426);
    ASSERT_EQ(c.compose(p), 1);
    EXPECT_EQ(toy_water_ready, 1);
    EXPECT_EQ(c.native_col(-5, 40), ziz_render_color(1));
    EXPECT_EQ(toy_water_pattern[0], 16);

    // The game animates the water: same tiles, new pattern bytes. The frame
    // shows no clean block, the learned cells repaint with value 3.
    std::memset(chr + 24, 0xFF, 8);
    for (int i = 0; i < 16; ++i)
        for (int j = 0; j < 16; ++j) p.set(8 + j, 16 + i, kWaterD);
    ASSERT_EQ(c.compose(p), 1);
    EXPECT_EQ(c.native_col(-5, 40), ziz_render_color(3));
    EXPECT_EQ(c.native_col(300, 3), ziz_render_color(3));
    EXPECT_NE(ziz_render_color(3), ziz_render_color(1));
}

TEST_F(Compose, FlatPresentEdges) {
    for (auto& row : hw_frame_index)
        for (auto& px : row) px = 0x21;  // light blue, every pixel
    ziz_render_frame_done();
    int w = 0, h = 0;
    enabled = 0;
    const uint32_t* pic = borvik_flat_present(&w, &h);
    ASSERT_NE(pic, nullptr);
    ASSERT_EQ(w, 256);
    ASSERT_EQ(h, 240);
    const uint32_t blue = ziz_frame_argb()[0];
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < 256; ++x)
            ASSERT_EQ(pic[y * 256 + x], x < 8 || x >= 248 ? kOpaqueBlack : blue) << x << "," << y;

    // A boss presentation keeps the edges as drawn.
    boss_presentation = 2;
    pic = borvik_flat_present(&w, &h);
    EXPECT_EQ(pic[0], blue);
    EXPECT_EQ(pic[255], blue);
}

}  // namespace
