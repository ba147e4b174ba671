// Small scenes compared pixel for pixel with pictures kept beside this file.
// ZIZ_UPDATE_GOLDEN=1 rewrites the pictures (and skips the comparison); on
// a difference the picture made is written to the working directory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/golden_image.h"
#include "voxel_test_scene.h"

namespace {

using voxeltest::set_sprite;
using voxeltest::TestScene;

// Builds five small scenes from hand-drawn digit patterns and fixed cameras, renders each one and
// compares the result with a stored picture. Four use the scene renderer: they fill the flat
// picture or the tile colours, the tile map and the heights, and some add sprites through the PPU
// copies. The last draws triangles straight into a pixel buffer between mesh begin and end. The
// inputs are constants, so a change to a pattern, colour or camera here calls for a new stored
// picture too.
uint32_t nes(int colour) { return hw_palette_argb[colour]; }

// The name becomes a PNG file in the golden directory. The pixels are row by row, width * height
// of them.
void expect_golden(const std::string& name, const std::vector<uint32_t>& argb, int width, int height) {
    ziztest::expect_golden(std::filesystem::path(ZIZ_VOXEL_GOLDEN_DIR) / (name + ".png"), argb.data(), width, height);
}

// Resets the PPU copies before each test, so a scene doesn't depend on the sprites or palette of
// the test before it.
class VoxelGolden : public testing::Test {
protected:
    void SetUp() override { voxeltest::reset_ppu_copies(); }
};

// Fills tile (x, y) of the flat picture from an 8 x 8 pattern of digits that
// index the given colours.
void paint(TestScene& t, int x, int y, const char* pattern, std::initializer_list<uint32_t> colours) {
    // Copied because an initializer_list can't be indexed. Each digit must be below the number of
    // colours given. The source offset puts the tile where the map expects it: with src (32, 24),
    // tile (1, 0) starts at pixel (40, 24).
    const std::vector<uint32_t> c(colours);
    for (int py = 0; py < 8; ++py)
        for (int px = 0; px < 8; ++px)
            t.pixel(t.scene.src_x + x * 8 + px, t.scene.src_y + y * 8 + py) = c[pattern[py * 8 + px] - '0'];
}

// The eight strings join into one of 64 digits without separators, so row y, column x is at y * 8
// + x. The other patterns are laid out the same way.
const char kGround[] =
    "00000000"
    "00010000"
    "00000000"
    "00000010"
    "01000000"
    "00000000"
    "00001000"
    "00000000";
const char kBrick[] =
    "11111111"
    "00010000"
    "00010000"
    "00010000"
    "11111111"
    "00000001"
    "00000001"
    "00000001";
// Uses digits 0 to 2, so paint needs three colours for it, where the ground, brick and water
// patterns need two.
const char kStone[] =
    "22222221"
    "20000001"
    "20000001"
    "20000001"
    "20000001"
    "20000001"
    "20000001"
    "11111111";
const char kWater[] =
    "00000000"
    "01100000"
    "10011000"
    "00000110"
    "00000000"
    "00011000"
    "01100110"
    "00000000";
// The tree is one 16 x 16 drawing cut into four tiles: top left, top right, bottom left, bottom
// right. Its digit 0 marks the surroundings and 3 the trunk.
const char kTreeTL[] =
    "00000111"
    "00011222"
    "00122222"
    "01222221"
    "01222211"
    "12222211"
    "12221111"
    "12221111";
const char kTreeTR[] =
    "11100000"
    "22111000"
    "22221100"
    "22222110"
    "22222110"
    "11222211"
    "11122211"
    "11111111";
const char kTreeBL[] =
    "01211111"
    "01111111"
    "00111111"
    "00011113"
    "00000333"
    "00000333"
    "00000333"
    "00003333";
const char kTreeBR[] =
    "11111110"
    "11111110"
    "11111100"
    "31111000"
    "33300000"
    "33300000"
    "33300000"
    "33330000";

// A tile map in the middle of a flat picture with a status bar: ground,
// bricks, tall stone, water below zero and a tree that stands up as a card.
TEST_F(VoxelGolden, TerrainWallsAndBillboard) {
    // The same colour as the picture's background and the tree's digit 0.
    borvik_voxel_pal[0] = 0x21;
    TestScene t(128, 96, 8, 6, 8);
    t.scene.src_x = 32;
    t.scene.src_y = 24;
    std::fill(t.picture.begin(), t.picture.end(), nes(0x21));
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 128; ++x)
            t.pixel(x, y) = ((x / 4 + y / 4) % 3 == 0 && y > 1 && y < 10) ? nes(0x30) : nes(0x0F);
    // The digits are tile numbers: 1 ground, 2 brick, 3 stone, 8 water, and 4 to 7 the quarters of
    // the tree, with 4 and 5 above 6 and 7.
    const char* rows[6] = {"11122111", "14512131", "16711131", "11188111", "22188111", "11111111"};
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 8; ++x) {
            const int id = rows[y][x] - '0';
            t.tile(x, y) = static_cast<uint8_t>(id);
            switch (id) {
                case 1: paint(t, x, y, kGround, {nes(0x1A), nes(0x0A)}); break;
                case 2:
                    paint(t, x, y, kBrick, {nes(0x17), nes(0x27)});
                    t.height(x, y) = 1.5f;
                    break;
                case 3:
                    paint(t, x, y, kStone, {nes(0x00), nes(0x2D), nes(0x30)});
                    t.height(x, y) = 3.0f;
                    break;
                case 8:
                    paint(t, x, y, kWater, {nes(0x11), nes(0x21)});
                    t.height(x, y) = -2.0f;
                    break;
                // Takes each remaining number as a tree quarter, so rows may hold no digits but 1
                // to 8: id - 4 has to stay within the four entries.
                default: {
                    const char* tree[4] = {kTreeTL, kTreeTR, kTreeBL, kTreeBR};
                    paint(t, x, y, tree[id - 4], {nes(0x21), nes(0x09), nes(0x1A), nes(0x07)});
                }
            }
        }
    }
    // Tile 4, the tree's top left, claims a card of 2 x 2 tiles. The other three quarters answer
    // -1 as parts of it, and all the other tiles answer 0.
    t.scene.billboard_fn = [](uint8_t tile, int32_t, int32_t, int32_t* w, int32_t* h, void*) -> int32_t {
        if (tile == 4) {
            *w = 2;
            *h = 2;
            return 1;
        }
        return tile >= 5 && tile <= 7 ? -1 : 0;
    };
    t.scene.billboard_shadow_alpha = 0.5f;
    // Matches the 12 rows painted as the status bar above.
    t.scene.hud_rows = 12;
    t.scene.pitch = 50;
    t.scene.yaw = 20;
    t.scene.distance = 130;
    t.scene.horizon = 0.55f;
    ASSERT_TRUE(t.render());
    expect_golden("voxel_terrain", t.picture, 128, 96);
}

// Sprite patterns: a 16 x 16 figure in four tiles and a ball.
void load_sprite_patterns() {
    // The quarters go to tiles 1 to 4 in reading order, which place_figure relies on.
    const char* figure[4] = {
        "00001111"
        "00011111"
        "00122222"
        "01232322"
        "01222222"
        "00222112"
        "00022220"
        "00111111",
        "11110000"
        "11111000"
        "22222100"
        "22323210"
        "22222210"
        "21122200"
        "02222000"
        "11111100",
        "01111111"
        "11111111"
        "22111111"
        "22011110"
        "00011110"
        "00011110"
        "00330330"
        "03330333",
        "11111110"
        "11111111"
        "11111122"
        "01111022"
        "01111000"
        "01111000"
        "03303300"
        "33303330"};
    const char* ball =
        "00111100"
        "01122110"
        "11222211"
        "12222221"
        "12222221"
        "11222211"
        "01122110"
        "00111100";
    // Splits the digits into the two bit planes of an NES tile: the low bits go to bytes 0-7, the
    // high bits to bytes 8-15, and the leftmost pixel is bit 7. The row 01232322 becomes low $54
    // and high $3F.
    const auto store = [](int tile, const char* rows) {
        for (int y = 0; y < 8; ++y) {
            uint8_t low = 0, high = 0;
            for (int x = 0; x < 8; ++x) {
                const int v = rows[y * 8 + x] - '0';
                low |= static_cast<uint8_t>((v & 1) << (7 - x));
                high |= static_cast<uint8_t>((v >> 1) << (7 - x));
            }
            borvik_voxel_chr[tile * 16 + y] = low;
            borvik_voxel_chr[tile * 16 + y + 8] = high;
        }
    };
    for (int i = 0; i < 4; ++i) store(1 + i, figure[i]);
    store(5, ball);
    const uint8_t colours[3][3] = {{0x16, 0x36, 0x0F}, {0x12, 0x31, 0x0F}, {0x27, 0x38, 0x0F}};
    // Colour v of sprite palette p is entry 16 + 4p + v, so p = 1, v = 2 sets entry 22 to $31.
    // Colour 0 is transparent in sprites and is left alone.
    for (int p = 0; p < 3; ++p)
        for (int v = 1; v <= 3; ++v) borvik_voxel_pal[16 + p * 4 + v] = colours[p][v - 1];
}

// Uses four OAM entries in a row from first. Attribute bit 6 mirrors each tile only within itself,
// so a mirrored figure must also swap its left and right tiles: the top row becomes 2, 1 instead
// of 1, 2.
void place_figure(int first, int x, int y, int attributes) {
    const bool flip = attributes & 0x40;
    set_sprite(first, x, y, flip ? 2 : 1, attributes);
    set_sprite(first + 1, x + 8, y, flip ? 1 : 2, attributes);
    set_sprite(first + 2, x, y + 8, flip ? 4 : 3, attributes);
    set_sprite(first + 3, x + 8, y + 8, flip ? 3 : 4, attributes);
}

// Figures and a ball stand as cards with shadows on a green field with a
// stone block; one figure is mirrored and uses the second sprite palette.
TEST_F(VoxelGolden, SpriteCards) {
    load_sprite_patterns();
    place_figure(0, 80, 50, 0);
    // $41 is the mirror bit plus sprite palette 1. Entries 4-7 follow the first figure's 0-3, but
    // the two stand too far apart to join into one card.
    place_figure(4, 130, 70, 0x41);
    set_sprite(8, 108, 96, 5, 2);
    place_figure(9, 40, 30, 0);
    TestScene t(192, 128, 24, 16, 8);
    t.use_tile_colours();
    t.tile_colours[0] = nes(0x1A);
    t.tile_colours[1] = nes(0x2D);
    for (int y = 5; y < 7; ++y)
        for (int x = 7; x < 9; ++x) {
            // Tile 1 takes the second tile colour; the block covers columns 56-71 and rows 40-55.
            t.tile(x, y) = 1;
            t.height(x, y) = 12.0f;
        }
    t.scene.sprites = 1;
    t.scene.card_face_camera = 1;
    t.scene.card_pull = 0.5f;
    t.scene.shadow_fn = [](int32_t, int32_t, int32_t, int32_t, void*) { return 1.0f; };
    t.look_at(96, 64, 40, -15, 150);
    ASSERT_TRUE(t.render());
    expect_golden("voxel_sprite_cards", t.picture, 192, 128);
}

// The flat picture stands upright as blocks of 2 x 2 tiles wherever a tile
// has height.
TEST_F(VoxelGolden, ReliefBlocks) {
    TestScene t(96, 80, 12, 10, 8);
    std::fill(t.picture.begin(), t.picture.end(), nes(0x21));
    // Most shapes fill whole 2 x 2 blocks, but some blocks are tall in one row only, such as
    // columns 10-11 of rows 4 and 5, so mixed blocks are drawn as well.
    const char* rows[10] = {"............", "............", "....22......", "....22......", "..222222....",
                            "..222222..33", "........3333", "33....333333", "333333333333", "111111111111"};
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 12; ++x) {
            const char c = rows[y][x];
            if (c == '1') paint(t, x, y, kGround, {nes(0x1A), nes(0x0A)});
            if (c == '2') paint(t, x, y, kBrick, {nes(0x17), nes(0x27)});
            if (c == '3') paint(t, x, y, kStone, {nes(0x00), nes(0x2D), nes(0x30)});
            // The dot has to be caught first, since it is no digit; it becomes tile 0 with height
            // 0.
            t.tile(x, y) = static_cast<uint8_t>(c == '.' ? 0 : c - '0');
            t.height(x, y) = c == '.' ? 0.0f : 1.0f;
        }
    t.scene.relief = 1;
    t.scene.relief_block = 2;
    t.scene.has_eye = 1;
    const float eye[3] = {110, 70, 130}, look[3] = {48, 40, 0};
    std::copy(eye, eye + 3, t.scene.eye);
    std::copy(look, look + 3, t.scene.look_at);
    t.scene.sky_top = 0xFF203050u;
    t.scene.sky_bottom = 0xFF8090A0u;
    ASSERT_TRUE(t.render());
    expect_golden("voxel_relief", t.picture, 96, 80);
}

// Textured triangles through the mesh interface: a checkered floor
// (nearest), a standing bilinear panel, and a tinted overlay drawn behind
// the panel that still shows on top.
TEST_F(VoxelGolden, MeshQuads) {
    constexpr int W = 96, H = 64;
    // A gradient that shows where no triangle was drawn. At row 63 green is 189 and blue 166, so
    // neither spills into the next channel.
    std::vector<uint32_t> pixels(W * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) pixels[y * W + x] = 0xFF000000u | static_cast<uint32_t>(y * 3) << 8 | (40 + y * 2);
    uint32_t checker[16 * 16];
    // Squares of 4 x 4 texels: texel 20 is column 4, row 1, so 1 + 0 is odd and it is light.
    for (int i = 0; i < 256; ++i) checker[i] = ((i % 16) / 4 + (i / 16) / 4) % 2 ? 0xFFE0E0E0u : 0xFF404080u;
    const uint32_t panel[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u};
    uint32_t badge[4 * 4];
    // White, with the four corner texels fully transparent.
    for (int i = 0; i < 16; ++i) badge[i] = (i % 4 == 0 || i % 4 == 3) && (i / 4 == 0 || i / 4 == 3) ? 0u : 0xFFFFFFFFu;

    const NesVoxelCamera camera{{15, 45, 95}, {0, 10, 0}, 0.9f, 0.5f};
    ASSERT_EQ(nes_voxel_mesh_begin(pixels.data(), W, H, &camera), 1);
    // Corners go round the outline, because both triangles share the diagonal from a to c. They
    // are taken by value so that their addresses can be passed on.
    const auto quad = [](NesVoxelVertex a, NesVoxelVertex b, NesVoxelVertex c, NesVoxelVertex d) {
        nes_voxel_mesh_triangle(&a, &b, &c);
        nes_voxel_mesh_triangle(&a, &c, &d);
    };
    nes_voxel_mesh_bind_texture(checker, 16, 16, 16, 1.0f, 0);
    // 15.999 keeps the far edges on texel 15, the last one, in nearest sampling; 16 would lie past
    // it.
    quad({-40, 0, -40, 0, 0}, {40, 0, -40, 15.999f, 0}, {40, 0, 40, 15.999f, 15.999f}, {-40, 0, 40, 0, 15.999f});
    nes_voxel_mesh_bind_texture_bilinear(panel, 2, 2, 2, 0.9f, 0);
    quad({-20, 30, -5, 0, 0}, {20, 30, -5, 2, 0}, {20, 0, -5, 2, 2}, {-20, 0, -5, 0, 2});
    // Must come after the panel is drawn, because a tint also changes the texture that is already
    // bound. The badge's bind then takes it over.
    nes_voxel_mesh_set_color_overlay(0x60FF8000u);
    nes_voxel_mesh_bind_texture_bilinear_overlay(badge, 4, 4, 4, 1.0f, 128);
    // At z = -20 the badge lies behind the panel at z = -5, seen from z = 95, so only the overlay
    // bind lets it show. The threshold of 128 cuts off the corners, where blending leaves little
    // alpha.
    quad({-8, 22, -20, 0, 0}, {8, 22, -20, 4, 0}, {8, 6, -20, 4, 4}, {-8, 6, -20, 0, 4});
    nes_voxel_mesh_end();
    expect_golden("voxel_mesh", pixels, W, H);
}

}  // namespace
