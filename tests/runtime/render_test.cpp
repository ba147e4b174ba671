// Presentation at the current width, the PPU queries and the drawing helpers.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "cart/hw_cart.h"
#include "machine/machine.h"
#include "ppu/palette.h"
#include "ppu/ppu.h"
#include "runtime/render.h"
#include "runtime/video.h"
#include "support/test_support.h"

namespace {

// Checks the step from the finished 256 by 240 frame to the picture handed out, and the queries
// and drawing helpers that a wide picture can be built with. The fixture writes the PPU state, the
// line settings and the indexed frame directly, so expected colours come from the same tables. A
// presented picture is kept until the width, the margins or the frame generation changes, and
// ziz_render_frame_done starts a new generation. At wider modes a registered compositor fills the
// canvas; if there is none or it declines, the frame is centred between black bars.
constexpr uint32_t kOpaqueBlack = 0xFF000000u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

// CHR: tile 1 solid value 1, tile 2 solid value 2, tile 3 a marked corner
// (top-left pixel 1, top-right pixel 2, bottom-left pixel 3).
std::vector<uint8_t> image_with_chr(uint8_t flags6 = 0) {
    ziztest::InesSpec spec;
    spec.prg_16k = 1;
    spec.chr_8k = 1;
    spec.flags6 = flags6;
    std::vector<uint8_t> img = ziztest::make_ines(spec, 0);
    // Skips the 16-byte header and the 16 KB of PRG ROM.
    uint8_t* chr = img.data() + 16 + 16384;
    for (int r = 0; r < 8; ++r) {
        // A tile takes 16 bytes: eight rows of the low bit plane, then eight of the high one. Tile
        // 1 at $10 gets only its low plane and tile 2 at $20 only its high plane, from $28.
        chr[0x10 + r] = 0xFF;
        chr[0x28 + r] = 0xFF;
    }
    // Tile 3 starts at $30. Low bit 7 of row 0 gives value 1 at the left, and high bit 0 of the
    // same row gives value 2 at the right.
    chr[0x30] = 0x80;
    chr[0x38] = 0x01;
    // Bit 7 in both planes of row 7 gives value 3 at the bottom left. Three different corners make
    // each flip recognisable.
    chr[0x37] = 0x80;
    chr[0x3F] = 0x80;
    chr[0x123] = 0x5A;
    return img;
}

// Resets video and render state on both sides of a test, since the mode, compositor, margins and
// counters are global.
class Render : public testing::Test {
protected:
    void SetUp() override {
        hw_palette_init();
        ASSERT_TRUE(ziz_load_ines(image_with_chr().data(), image_with_chr().size()));
        std::memset(&ppu, 0, sizeof ppu);
        std::memset(hw_frame_lines, 0, sizeof hw_frame_lines);
        // Each slot holds a different colour number, so a wrong palette slot gives a wrong number.
        for (int i = 0; i < 32; ++i) ppu.palette[i] = static_cast<uint8_t>(i + 1);
        // A diagonal pattern: the index changes with each step in x or y, so a picture shifted by
        // one pixel holds the wrong index.
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 256; ++x) hw_frame_index[y][x] = static_cast<uint16_t>((x + y) & 0x3F);
        ziz_video_reset();
        ziz_render_reset();
    }
    void TearDown() override {
        ziz_video_reset();
        ziz_render_reset();
    }
    static uint32_t stock(int x, int y) { return hw_palette_argb[hw_frame_index[y][x]]; }
    // The mask keeps the six bits of a colour number; emphasis is off because the line settings
    // are zero.
    static uint32_t entry(int i) { return hw_palette_argb[ppu.palette[i] & 0x3F]; }
    static ZizRenderStats stats() {
        ZizRenderStats s;
        ziz_render_stats(&s);
        return s;
    }
};

// The compositor is a plain function, so it reports through these globals. g_result chooses
// whether it paints or declines, and a test that sets it to 0 puts it back to 1.
int g_calls = 0;
int g_last_width = 0;
int g_last_x0 = 0;
void* g_last_user = nullptr;
int g_result = 1;

int white_compositor(uint32_t* canvas, int width, int height, int x0, const uint32_t* stock, void* user) {
    ++g_calls;
    g_last_width = width;
    g_last_x0 = x0;
    g_last_user = user;
    // Declines before it touches the canvas.
    if (!g_result) return 0;
    EXPECT_EQ(canvas[0], kOpaqueBlack) << "the canvas arrives black";
    EXPECT_EQ(height, 240);
    EXPECT_NE(stock, nullptr);
    for (int i = 0; i < width * height; ++i) canvas[i] = kWhite;
    return 1;
}

TEST_F(Render, StockWidthHandsOutTheFrame) {
    int w = 0, h = 0;
    const uint32_t* p = ziz_render_present(&w, &h);
    EXPECT_EQ(w, 256);
    EXPECT_EQ(h, 240);
    EXPECT_EQ(p[5 * 256 + 7], stock(7, 5));
    ziz_render_present(&w, &h);
    EXPECT_EQ(stats().native, 1u) << "counted once per generation";
    // Ends the generation, so the next present counts again although the size is the same.
    ziz_render_frame_done();
    ziz_render_present(&w, &h);
    EXPECT_EQ(stats().native, 2u);
}

TEST_F(Render, PillarboxAtWidth426) {
    ziz_video_set_mode(1);
    int w = 0, h = 0;
    const uint32_t* p = ziz_render_present(&w, &h);
    ASSERT_EQ(w, 426);
    for (int y : {0, 100, 239}) {
        EXPECT_EQ(p[y * 426 + 84], kOpaqueBlack);
        // The left bar is (426 - 256) / 2 = 85 pixels wide, so the frame covers columns 85 to 340,
        // and column 200 shows frame column 200 - 85 = 115.
        EXPECT_EQ(p[y * 426 + 85], stock(0, y));
        EXPECT_EQ(p[y * 426 + 200], stock(115, y));
        EXPECT_EQ(p[y * 426 + 340], stock(255, y));
        EXPECT_EQ(p[y * 426 + 341], kOpaqueBlack);
        EXPECT_EQ(p[y * 426 + 0], kOpaqueBlack);
        EXPECT_EQ(p[y * 426 + 425], kOpaqueBlack);
    }
    ziz_render_present(&w, &h);
    EXPECT_EQ(stats().pillarboxed, 1u);
    EXPECT_EQ(stats().composed, 0u);
}

TEST_F(Render, CompositorRunsOncePerGenerationAndWidth) {
    g_calls = 0;
    g_result = 1;
    int user = 0;
    ziz_render_set_compositor(white_compositor, &user);
    EXPECT_TRUE(ziz_render_has_compositor());
    ziz_video_set_mode(2);
    int w = 0, h = 0;
    const uint32_t* p = ziz_render_present(&w, &h);
    // Same generation and same width, so the canvas is reused and the compositor is not called.
    ziz_render_present(&w, &h);
    EXPECT_EQ(g_calls, 1);
    EXPECT_EQ(g_last_width, 560);
    // (560 - 256) / 2 = 152 is the column where the stock frame would start.
    EXPECT_EQ(g_last_x0, 152);
    EXPECT_EQ(g_last_user, &user);
    EXPECT_EQ(p[0], kWhite);
    ziz_video_set_mode(1);
    ziz_render_present(&w, &h);
    EXPECT_EQ(g_calls, 2) << "a width change composes again";
    ziz_render_frame_done();
    ziz_render_present(&w, &h);
    EXPECT_EQ(g_calls, 3) << "a new generation composes again";
    EXPECT_EQ(stats().composed, 3u);
    // A null function removes the compositor whatever the user pointer is.
    ziz_render_set_compositor(nullptr, &user);
    EXPECT_FALSE(ziz_render_has_compositor());
}

TEST_F(Render, DecliningCompositorGivesThePillarbox) {
    g_calls = 0;
    g_result = 0;
    ziz_render_set_compositor(white_compositor, nullptr);
    ziz_video_set_mode(1);
    int w = 0, h = 0;
    const uint32_t* p = ziz_render_present(&w, &h);
    EXPECT_EQ(g_calls, 1);
    // The compositor was asked once, and the bars and the stock frame appear in place of its
    // picture.
    EXPECT_EQ(p[10 * 426 + 0], kOpaqueBlack);
    EXPECT_EQ(p[10 * 426 + 85], stock(0, 10));
    EXPECT_EQ(stats().pillarboxed, 1u);
    EXPECT_EQ(stats().composed, 0u);
    g_result = 1;
}

TEST_F(Render, MarginsBlackenTheComposedCanvas) {
    g_result = 1;
    ziz_render_set_compositor(white_compositor, nullptr);
    ziz_video_set_mode(1);
    int w = 0, h = 0;
    // A margin is the number of columns kept beside the frame, and -1 sets no limit on that side.
    // The first column kept is 85 - 10 = 75.
    ziz_render_set_margins(10, -1);
    const uint32_t* p = ziz_render_present(&w, &h);
    EXPECT_EQ(p[7 * 426 + 74], kOpaqueBlack);
    EXPECT_EQ(p[7 * 426 + 75], kWhite);
    EXPECT_EQ(p[7 * 426 + 425], kWhite);
    ziz_render_set_margins(-1, 10);
    // No frame ended in between; the new margins alone must cause a new picture.
    p = ziz_render_present(&w, &h);
    EXPECT_EQ(p[7 * 426 + 0], kWhite);
    EXPECT_EQ(p[7 * 426 + 350], kWhite);
    // The frame ends before column 85 + 256 = 341, and ten more columns are kept, so 351 is the
    // first black one.
    EXPECT_EQ(p[7 * 426 + 351], kOpaqueBlack);
    EXPECT_EQ(p[239 * 426 + 425], kOpaqueBlack);
}

TEST_F(Render, LineQueries) {
    // The first field holds the PPU address in its scroll layout, already two tiles ahead because
    // of the prefetch. Coarse X 2 therefore means a scroll of 0.
    hw_frame_lines[0] = {static_cast<uint16_t>(2), 0, 0x10, 0x1E, 0};                  // coarse X 2
    hw_frame_lines[1] = {static_cast<uint16_t>(1 | 0x400), 5, 0x28, 0x18, 0};          // coarse X 1, right table
    hw_frame_lines[239] = {static_cast<uint16_t>(0x800 | 3 << 5 | 6 << 12), 0, 0, 0, 0};  // lower pair, row 3, fine 6
    EXPECT_EQ(ziz_render_line_scroll_x(0), 0);
    EXPECT_EQ(ziz_render_line_scroll_x(-5), 0);
    // 33 * 8 + 496 = 760, where adding 496 steps back 16 pixels modulo 512. The mask leaves 248,
    // and fine X 5 makes 253.
    EXPECT_EQ(ziz_render_line_scroll_x(1), ((33 * 8 + 496) & 0x1F8) | 5);
    // The lower nametable pair adds 240, row 3 adds 24 and fine Y adds 6, which gives 270.
    EXPECT_EQ(ziz_render_line_scroll_y(300), 240 + 24 + 6);
    EXPECT_EQ(ziz_render_line_bg_table(0), 0x1000);
    EXPECT_EQ(ziz_render_line_sprite_table(0), 0);
    // In $28, bit 3 selects the sprite table at $1000 and bit 5 selects 8x16 sprites.
    EXPECT_EQ(ziz_render_line_sprite_table(1), 0x1000);
    EXPECT_EQ(ziz_render_line_sprite16(1), 1);
    EXPECT_EQ(ziz_render_line_sprite16(0), 0);
    EXPECT_EQ(ziz_render_line_mask(1), 0x18);
    hw_frame_lines[2] = {static_cast<uint16_t>(1), 0, 0, 0, 0};
    // Coarse X 1 less two tiles goes below zero and wraps to 512 - 8 = 504.
    EXPECT_EQ(ziz_render_line_scroll_x(2), 504);
}

TEST_F(Render, ChrNametablePaletteAndColour) {
    EXPECT_EQ(ziz_render_chr(0x0123), 0x5A);
    EXPECT_EQ(ziz_render_chr(0x0010), 0xFF);

    // Marks the same offset in both 1 KB pages, so the value read back tells which page an address
    // maps to.
    ppu.ciram[0x005] = 0x11;
    ppu.ciram[0x405] = 0x22;
    hw_cart.mirroring = 0;  // horizontal: $2400 shares the first page
    EXPECT_EQ(ziz_render_nametable(0x2405), 0x11);
    EXPECT_EQ(ziz_render_nametable(0x2805), 0x22);
    hw_cart.mirroring = 1;  // vertical
    EXPECT_EQ(ziz_render_nametable(0x2405), 0x22);
    EXPECT_EQ(ziz_render_nametable(0x2805), 0x11);

    ppu.palette[3] = 0x4F;
    // Index 35 wraps to 3 in the 32 entries, and $4F loses its upper bits to become $0F.
    EXPECT_EQ(ziz_render_palette(3 + 32), 0x0F);
    // Emphasis sits in the top three mask bits and is read from the last line. Value 2 selects the
    // third block of 64 colours, so the index is 2 * 64 + 15 = 143.
    hw_frame_lines[239].mask = 2 << 5;
    EXPECT_EQ(ziz_render_color(3), hw_palette_argb[2 * 64 + 0x0F]);
}

TEST_F(Render, ChrRamIndexWrapsIntoTheBuffer) {
    ziztest::InesSpec spec;
    // No CHR ROM in the header makes the loader provide CHR RAM.
    spec.chr_8k = 0;
    const std::vector<uint8_t> img = ziztest::make_ines(spec);
    ASSERT_TRUE(ziz_load_ines(img.data(), img.size()));
    ASSERT_TRUE(hw_cart.chr_is_ram);
    // The modulo keeps this write inside the buffer whatever its size, and the query must reach
    // the same byte.
    hw_cart.chr_data[0x1FFF % hw_cart.chr_len] = 0x77;
    EXPECT_EQ(ziz_render_chr(0x1FFF), 0x77);
}

TEST_F(Render, TileFlipsClipsAndMasks) {
    constexpr int W = 16, H = 12;
    std::vector<uint32_t> canvas(W * H, 0);
    std::vector<uint8_t> covered(W * H, 0);
    // Draws tile 3 at (2, 1) with palette 1, whose colours start at entry 4. Its marked corners
    // fall on (2, 1), (9, 1) and (2, 8).
    ziz_render_tile(canvas.data(), W, H, 2, 1, 0x30, 1, 0, nullptr, covered.data());
    EXPECT_EQ(canvas[1 * W + 2], entry(4 + 1));
    EXPECT_EQ(canvas[1 * W + 9], entry(4 + 2));
    EXPECT_EQ(canvas[8 * W + 2], entry(4 + 3));
    EXPECT_EQ(canvas[1 * W + 3], 0u) << "value 0 leaves the canvas";
    EXPECT_EQ(covered[1 * W + 2], 1);
    EXPECT_EQ(covered[1 * W + 3], 0);

    std::fill(canvas.begin(), canvas.end(), 0);
    // Both flips move each corner to the opposite one, so value 1 goes from (2, 1) to (9, 8).
    ziz_render_tile(canvas.data(), W, H, 2, 1, 0x30, 1, kZizTileFlipH | kZizTileFlipV, nullptr, nullptr);
    EXPECT_EQ(canvas[8 * W + 9], entry(4 + 1));
    EXPECT_EQ(canvas[8 * W + 2], entry(4 + 2));
    EXPECT_EQ(canvas[1 * W + 9], entry(4 + 3));

    std::vector<uint8_t> behind(W * H, 0);
    behind[1 * W + 2] = 1;
    std::fill(canvas.begin(), canvas.end(), 0);
    // With the behind flag, a pixel marked in the mask is left out while the rest of the tile is
    // drawn.
    ziz_render_tile(canvas.data(), W, H, 2, 1, 0x30, 1, kZizTileBehind, behind.data(), nullptr);
    EXPECT_EQ(canvas[1 * W + 2], 0u);
    EXPECT_EQ(canvas[1 * W + 9], entry(4 + 2));

    // Hanging off every edge: only the inside is drawn.
    std::fill(canvas.begin(), canvas.end(), 0);
    // At (-7, -7) only the tile's last pixel is inside the canvas, and the next call leaves only
    // its first pixel inside.
    ziz_render_tile(canvas.data(), W, H, -7, -7, 0x10, 0, 0, nullptr, nullptr);
    ziz_render_tile(canvas.data(), W, H, W - 1, H - 1, 0x10, 0, 0, nullptr, nullptr);
    EXPECT_EQ(canvas[0], entry(1));
    EXPECT_EQ(canvas[1], 0u);
    EXPECT_EQ(canvas[W * H - 1], entry(1));
    EXPECT_EQ(canvas[W * H - 2], 0u);
}

// An adjuster may change x through the pointer. Returning 0, as the next one does for sprite 0,
// drops the sprite.
int move_right_4(uint32_t, uint8_t, int, int* x, void*) {
    *x += 4;
    return 1;
}
int skip_sprite_0(uint32_t index, uint8_t, int, int*, void*) { return index != 0; }

TEST_F(Render, SpritesFollowOamAndTheLineSettings) {
    constexpr int W = 300, H = 240;
    // Mask bit 4 shows sprites. Bit 2 is clear, which hides them in the left 8 columns.
    for (auto& l : hw_frame_lines) l.mask = 0x10;  // sprites on, left 8 pixels hidden
    std::memset(ppu.oam, 0xFF, sizeof ppu.oam);          // Y 255: off screen
    // Each sprite is Y, tile, attributes and X, and its first line is Y + 1.
    const uint8_t oam[] = {
        9, 1, 0x00, 20,   // sprite 0: value 1, palette 4
        9, 2, 0x01, 24,   // sprite 1 under it: value 2, palette 5
        239, 1, 0, 60,    // not drawn at all
        30, 1, 0, 2,      // in the hidden left columns
        50, 1, 0x20, 80,  // behind the background
    };
    std::memcpy(ppu.oam, oam, sizeof oam);
    hw_frame_lines[51].mask = 0;  // sprite 4's first line hides sprites

    std::vector<uint32_t> canvas(W * H, 0);
    ziz_render_sprites(canvas.data(), W, H, 10, nullptr, nullptr, nullptr);
    EXPECT_EQ(canvas[10 * W + 30], entry(16 + 1)) << "first line is Y + 1, shifted by x_offset";
    EXPECT_EQ(canvas[17 * W + 37], entry(16 + 1));
    EXPECT_EQ(canvas[18 * W + 30], 0u);
    // The two sprites overlap on canvas columns 34 to 37, where the lower OAM index wins. Column
    // 38 belongs to sprite 1 alone.
    EXPECT_EQ(canvas[10 * W + 34], entry(16 + 1)) << "sprite 0 is on top";
    EXPECT_EQ(canvas[10 * W + 38], entry(16 + 4 + 2));
    EXPECT_EQ(canvas[9 * W + 30], 0u);
    // Sprite 3 covers screen columns 2 to 9. With the offset of 10, columns 7 and 8 are canvas 17
    // and 18.
    EXPECT_EQ(canvas[31 * W + 17], 0u) << "screen column 7 is hidden";
    EXPECT_EQ(canvas[31 * W + 18], entry(16 + 1)) << "screen column 8 is shown";
    EXPECT_EQ(canvas[52 * W + 91], 0u) << "sprite 4 skipped whole";

    std::fill(canvas.begin(), canvas.end(), 0);
    hw_frame_lines[51].mask = 0x10;
    hw_frame_lines[52].mask = 0;  // a later line without sprites does not stop it
    std::vector<uint8_t> behind(W * H, 0);
    // Covers only the first pixel of sprite 4, so its neighbours must still appear.
    behind[51 * W + 90] = 1;
    ziz_render_sprites(canvas.data(), W, H, 10, behind.data(), nullptr, nullptr);
    EXPECT_EQ(canvas[51 * W + 90], 0u);
    EXPECT_EQ(canvas[51 * W + 91], entry(16 + 1));
    EXPECT_EQ(canvas[52 * W + 90], entry(16 + 1));

    std::fill(canvas.begin(), canvas.end(), 0);
    ziz_render_sprites(canvas.data(), W, H, 10, nullptr, move_right_4, nullptr);
    // Sprite 3 moves from screen column 2 to 6, still among the left 8, and is now drawn at canvas
    // 16.
    EXPECT_EQ(canvas[31 * W + 16], entry(16 + 1)) << "a moved sprite ignores the left-column mask";
    EXPECT_EQ(canvas[10 * W + 34], entry(16 + 1));
    EXPECT_EQ(canvas[10 * W + 33], 0u);

    std::fill(canvas.begin(), canvas.end(), 0);
    ziz_render_sprites(canvas.data(), W, H, 10, nullptr, skip_sprite_0, nullptr);
    // With sprite 0 gone, sprite 1 shows in the columns it had covered.
    EXPECT_EQ(canvas[10 * W + 34], entry(16 + 4 + 2)) << "sprite 0 skipped";
    EXPECT_EQ(canvas[10 * W + 30], 0u);
}

TEST_F(Render, TallSpritesUseTheirOwnTableBit) {
    // Control bit 5 selects 8x16 sprites. Bit 0 of the tile number then picks the pattern table,
    // and the even tile 2 uses $0000.
    for (auto& l : hw_frame_lines) l = {0, 0, 0x20, 0x14, 0};  // 8x16, sprites and left column on
    std::memset(ppu.oam, 0xFF, sizeof ppu.oam);
    const uint8_t oam[] = {0, 2, 0x80, 0};  // tiles 2 (value 2) and 3 (corner), flipped vertically
    std::memcpy(ppu.oam, oam, sizeof oam);
    std::vector<uint32_t> canvas(8 * 20, 0);
    ziz_render_sprites(canvas.data(), 8, 20, 0, nullptr, nullptr, nullptr);
    // Flipped: screen row r shows pattern row 15 - r; rows 1-8 come from tile 3.
    EXPECT_EQ(canvas[1 * 8 + 0], entry(16 + 3)) << "tile 3 row 7 (bottom-left value 3)";
    // Y 0 puts the sprite on canvas rows 1 to 16. Canvas row 8 is sprite row 7, which flipped is
    // pattern row 15 - 7 = 8, the first row of tile 3.
    EXPECT_EQ(canvas[8 * 8 + 0], entry(16 + 1)) << "tile 3 row 0 (top-left value 1)";
    EXPECT_EQ(canvas[8 * 8 + 7], entry(16 + 2));
    EXPECT_EQ(canvas[9 * 8 + 3], entry(16 + 2)) << "tile 2 fills the lower half";
}

}  // namespace
