// The game's voxel view and its capture on a small test image: the test
// writes the pattern bytes, nametables, palette, OAM and scroll, the
// machine renders one frame, and the view builds its tables and picture
// from that frame's PPU state.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game_layer.h"
#include "game_state.h"
#include "machine/machine.h"
#include "runtime/render.h"
#include "runtime/video.h"
#include "support/alloc_count.h"
#include "support/golden_image.h"
#include "view_image.h"
#include "voxel_view.h"

namespace {

namespace fs = std::filesystem;
using namespace borvik;
using viewtest::Registers;
using viewtest::set_nametable;
using viewtest::set_palette;
using viewtest::set_pattern;
using viewtest::set_sprite;

constexpr uint32_t kSkyTop = 0xFF071731u;

int at(int l, int j) { return j * kViewMapW + l; }

// 8 rows of 8 digits: the first `n` pixels (row by row) of value v, the rest 0.
std::string first_pixels(int n, char v) {
    std::string rows(64, '0');
    for (int i = 0; i < n && i < 64; ++i) rows[i] = v;
    return rows;
}

struct Presented {
    const uint32_t* pixels;
    int width, height;
};

Presented present_view() {
    Presented p{nullptr, 0, 0};
    p.pixels = borvik_voxel_present(nullptr, &p.width, &p.height);
    return p;
}

class VoxelView : public testing::Test {
protected:
    void SetUp() override { start(false); }

    void start(bool vertical) {
        reset_variables();
        ziz_render_reset();
        ziz_video_reset();
        ASSERT_TRUE(viewtest::power_on(vertical));
        borvik_voxel_enabled = 1;
    }
};

// The view runs only with the setting on and at least 15 white pixels in
// the status box; otherwise the present slot shows the flat picture.
TEST_F(VoxelView, StatusBarAndSettingChooseThePicture) {
    struct Case {
        int white, enabled;
        bool view;
    } cases[] = {{14, 1, false}, {15, 1, true}, {64, 0, false}};
    for (const Case& c : cases) {
        start(false);
        viewtest::status_bar(c.white);
        viewtest::render_frame();
        borvik_voxel_enabled = c.enabled;
        int fw = 0, fh = 0;
        const uint32_t* flat = borvik_flat_present(&fw, &fh);
        const Presented p = present_view();
        int sw = 0, sh = 0;
        const uint32_t* slot = ziz_host_extras()->present(nullptr, &sw, &sh);
        EXPECT_EQ(slot, p.pixels) << c.white;
        EXPECT_EQ(sw, p.width);
        if (c.view) {
            EXPECT_NE(p.pixels, flat);
            EXPECT_EQ(p.width, kViewWidth);
            EXPECT_EQ(p.height, kViewHeight);
            EXPECT_EQ(p.pixels[0], kSkyTop);  // the sky's first row
        } else {
            EXPECT_EQ(p.pixels, flat) << c.white;
            EXPECT_EQ(p.width, fw);
            EXPECT_EQ(p.height, fh);
        }
    }
}

// Map row j samples scanline 8j + 20 at pixel 1 of every tile column, across
// into the next nametable; attributes give the quarter's palette and the
// background table of the line the pattern address.
TEST_F(VoxelView, TileMapFollowsTheScrollAcrossNametables) {
    start(true);  // vertical mirroring: $2000 and $2400 differ
    viewtest::status_sprite(63);
    set_nametable(0x2000 + 2 * 32 + 12, 0x21);
    set_nametable(0x2000 + 2 * 32 + 31, 0x22);
    set_nametable(0x2400 + 2 * 32 + 0, 0x23);
    set_nametable(0x2000 + 3 * 32 + 12, 0x24);  // map row 1
    set_nametable(0x23C3, 0x10);  // columns 12-15, rows 2-3: palette 1
    set_nametable(0x23C7, 0x80);  // columns 30-31, rows 2-3: palette 2
    set_nametable(0x27C0, 0x30);  // columns 0-1, rows 2-3: palette 3
    Registers r;
    r.ctrl = 0x10;  // background at $1000
    r.scroll_x = 100;
    viewtest::render_frame(r);
    ASSERT_EQ(present_view().width, kViewWidth);
    const VoxelViewTables& t = voxel_view_tables();
    struct Expect {
        int l, j;
        uint8_t tile, palette;
    } cases[] = {
        {0, 0, 0x21, 1},   // pixel 101: column 12
        {19, 0, 0x22, 2},  // pixel 253: column 31
        {20, 0, 0x23, 3},  // pixel 261: the next nametable's column 0
        {0, 1, 0x24, 1},
        {1, 0, 0x00, 1},
    };
    for (const Expect& e : cases) {
        EXPECT_EQ(t.tiles[at(e.l, e.j)], e.tile) << e.l << "," << e.j;
        EXPECT_EQ(t.palettes[at(e.l, e.j)], e.palette) << e.l << "," << e.j;
        EXPECT_EQ(t.patterns[at(e.l, e.j)], 0x1000 + e.tile * 16) << e.l << "," << e.j;
    }
}

// Scrolled 230 lines down, line 20 lies 10 lines into the nametable at
// $2800: that map row shows the tile at offset $40 with the palette of the
// first attribute byte's lower-left quarter; line 28 (18 lines in) reads
// its own row.
TEST_F(VoxelView, FirstSixteenLinesOfANametable) {
    viewtest::status_sprite(63);
    for (int c = 0; c < 32; ++c) {
        set_nametable(static_cast<uint16_t>(0x2800 + 2 * 32 + c), static_cast<uint8_t>(0x50 + c));
        set_nametable(static_cast<uint16_t>(0x2000 + 2 * 32 + c), static_cast<uint8_t>(0x90 + c));
    }
    set_nametable(0x2BC0, 0x20);  // lower-left quarter: palette 2
    set_nametable(0x2BC2, 0x10);  // columns 8-11, rows 2-3: palette 1
    Registers r;
    r.scroll_y = 230;
    viewtest::render_frame(r);
    ASSERT_EQ(ziz_render_line_scroll_y(20), 250);
    ASSERT_EQ(present_view().width, kViewWidth);
    const VoxelViewTables& t = voxel_view_tables();
    for (int l = 0; l < kViewMapW; ++l) {
        EXPECT_EQ(t.tiles[at(l, 0)], 0x50) << l;
        EXPECT_EQ(t.palettes[at(l, 0)], 2) << l;
    }
    EXPECT_EQ(t.tiles[at(5, 1)], 0x55);
    EXPECT_EQ(t.palettes[at(5, 1)], 0);
    EXPECT_EQ(t.tiles[at(8, 1)], 0x58);
    EXPECT_EQ(t.palettes[at(8, 1)], 1);
}

// A tile stands 3 tall when 16 of its 64 pixels have red, green and blue
// all at 0x8C or above.
TEST_F(VoxelView, BrightPixelsRaiseATile) {
    viewtest::status_bar(64);
    set_palette(2, 0x16);  // red: green and blue low
    set_palette(3, 0x10);  // grey 0xAEAEAE
    struct Case {
        uint8_t tile;
        int pixels;
        char value;
        float height;
    } cases[] = {{5, 16, '1', 3.0f}, {6, 15, '1', 0.0f}, {7, 64, '2', 0.0f}, {8, 16, '3', 3.0f}, {9, 15, '3', 0.0f}};
    for (int k = 0; k < 5; ++k) {
        set_pattern(static_cast<uint16_t>(cases[k].tile * 16), first_pixels(cases[k].pixels, cases[k].value).c_str());
        set_nametable(static_cast<uint16_t>(0x2000 + 10 * 32 + 3 + k), cases[k].tile);
    }
    viewtest::render_frame();
    ASSERT_EQ(present_view().width, kViewWidth);
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(voxel_view_tables().heights[at(3 + k, 8)], cases[k].height) << int(cases[k].tile);
    EXPECT_EQ(voxel_view_tables().heights[at(2, 8)], 0.0f);
}

// A card stands half a unit above the highest tile of the map row at its
// feet over the columns it spans (screen bounds, right and bottom
// exclusive); bounds off the map are clamped to its first or last column
// and row, and a card whose columns cross stands on its own height.
TEST_F(VoxelView, CardsStandOnTheTallestTileAtTheirFeet) {
    viewtest::status_bar(64);
    set_palette(3, 0x30);
    set_pattern(5 * 16, first_pixels(64, '3').c_str());
    set_nametable(0x2000 + 10 * 32 + 3, 5);   // map (3, 8): scanlines 84-91
    set_nametable(0x2000 + 2 * 32 + 0, 5);    // map (0, 0)
    set_nametable(0x2000 + 28 * 32 + 31, 5);  // map (31, 26)
    viewtest::render_frame();
    ASSERT_EQ(present_view().width, kViewWidth);
    ASSERT_EQ(voxel_view_tables().heights[at(3, 8)], 3.0f);
    struct Case {
        int left, right, bottom;
        float height, ground;
    } cases[] = {
        {24, 32, 88, 0.0f, 3.5f},     // over column 3 of row 8
        {17, 25, 95, 0.0f, 3.5f},     // columns 2-3
        {16, 24, 88, 0.0f, 0.5f},     // column 2 only
        {24, 32, 96, 0.0f, 0.5f},     // row 9
        {24, 32, 88, 4.0f, 4.5f},     // its own height is higher
        {-8, -7, 16, 0.0f, 3.5f},     // far left and above: column 0, row 0
        {-7, -6, 23, 0.0f, 3.5f},     // truncated towards zero: still column 0, row 0
        {300, 400, 1000, 0.0f, 3.5f}, // far right and below: column 31, row 26
        {300, 20, 88, 1.0f, 1.5f},    // columns cross: no tile
    };
    for (const Case& c : cases)
        EXPECT_EQ(voxel_sprite_ground(c.left, 0, c.right, c.bottom, c.height, nullptr), c.ground)
            << c.left << "," << c.right << "," << c.bottom;
}

// Tiles n, n + 2 over n + 1, n + 3 (n from the decoration list) make a
// decoration: marked 1 and -1, all four 3 tall, drawn without their
// background; squares that overlap a marked one, or whose last tile is
// wrong, stay ordinary.
TEST_F(VoxelView, DecorationsAreMarkedOnce) {
    viewtest::status_bar(64);
    const uint8_t first[2][4] = {{112, 114, 112, 114}, {113, 115, 113, 115}};  // two side by side
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 4; ++c)
            set_nametable(static_cast<uint16_t>(0x2000 + (12 + r) * 32 + 4 + c), first[r][c]);
    const uint8_t wrong[2][2] = {{120, 122}, {121, 124}};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c) set_nametable(static_cast<uint16_t>(0x2000 + (12 + r) * 32 + 10 + c), wrong[r][c]);
    set_nametable(0x2000 + 16 * 32 + 4, 112);  // alone: an ordinary tile
    set_pattern(112 * 16, "11000000" "11000000" "00000000" "00000000" "00000000" "00000000" "00000000" "00000033");
    viewtest::render_frame();
    ASSERT_EQ(present_view().width, kViewWidth);
    const VoxelViewTables& t = voxel_view_tables();
    const int8_t want[2][8] = {{1, -1, 1, -1, 0, 0, 0, 0}, {-1, -1, -1, -1, 0, 0, 0, 0}};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 8; ++c) {
            EXPECT_EQ(t.decorations[at(4 + c, 10 + r)], want[r][c]) << r << "," << c;
            EXPECT_EQ(t.heights[at(4 + c, 10 + r)], want[r][c] ? 3.0f : 0.0f) << r << "," << c;
        }
    EXPECT_EQ(t.decorations[at(4, 14)], 0);

    // The decoration's pixels of value 0 are transparent black; the same
    // tile alone keeps the background colour.
    uint32_t deco[64], alone[64];
    voxel_tile_pixels(deco, 8, 112, 4, 10, nullptr);
    voxel_tile_pixels(alone, 8, 112, 4, 14, nullptr);
    EXPECT_EQ(deco[0], ziz_render_color(1));
    EXPECT_EQ(deco[2], 0u);
    EXPECT_EQ(deco[63], ziz_render_color(3));
    EXPECT_EQ(alone[0], ziz_render_color(1));
    EXPECT_EQ(alone[2], ziz_render_color(0));
}

// Runs of OAM entries that make one object, per entry the first of its run.
TEST_F(VoxelView, SpriteRuns) {
    struct Sprite {
        int index, x, y;
        uint8_t tile;
    };
    struct Case {
        const char* name;
        bool tall;
        std::vector<Sprite> sprites;
        std::vector<std::pair<int, int>> groups;  // entry, first entry of its run
    } cases[] = {
        {"3 x 2 block of 8 x 16",
         true,
         {{0, 40, 100, 1}, {1, 48, 100, 1}, {2, 56, 100, 1}, {3, 40, 116, 1}, {4, 48, 116, 1}, {5, 56, 116, 1}},
         {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 6}}},
        {"3 x 2 block at 58, the last place for one",
         true,
         {{58, 40, 100, 1}, {59, 48, 100, 1}, {60, 56, 100, 1}, {61, 40, 116, 1}, {62, 48, 116, 1}, {63, 56, 116, 1}},
         {{58, 58}, {63, 58}}},
        {"the block's first five at 59",
         true,
         {{59, 40, 100, 1}, {60, 48, 100, 1}, {61, 56, 100, 1}, {62, 40, 116, 1}, {63, 48, 116, 1}},
         {{59, 59}, {60, 59}, {61, 61}, {62, 62}, {63, 62}}},
        {"63 after a pair", true, {{61, 40, 100, 1}, {62, 48, 100, 1}, {63, 56, 100, 1}}, {{61, 61}, {62, 61}, {63, 63}}},
        {"2 x 2 block of 8 x 8",
         false,
         {{10, 40, 100, 1}, {11, 48, 100, 1}, {12, 40, 108, 1}, {13, 48, 108, 1}},
         {{10, 10}, {11, 10}, {12, 10}, {13, 10}, {14, 14}}},
        {"strip of six",
         true,
         {{20, 80, 60, 40}, {21, 88, 60, 42}, {22, 96, 60, 44}, {23, 104, 60, 46}, {24, 112, 60, 40}, {25, 120, 60, 42}},
         {{20, 20}, {25, 20}, {26, 26}}},
        {"strip whose second pair differs",
         true,
         {{30, 80, 60, 40}, {31, 88, 60, 42}, {32, 96, 60, 44}, {33, 104, 60, 48}},
         {{30, 30}, {31, 30}, {32, 32}, {33, 32}}},
        {"strip of four from 59",
         true,
         {{59, 80, 60, 40}, {60, 88, 60, 42}, {61, 96, 60, 44}, {62, 104, 60, 46}, {63, 112, 60, 40}},
         {{59, 59}, {62, 59}, {63, 63}}},
    };
    for (const Case& c : cases) {
        start(false);
        viewtest::status_bar(64);
        for (const Sprite& s : c.sprites) set_sprite(s.index, s.x, s.y, s.tile, 0);
        Registers r;
        r.ctrl = c.tall ? 0x20 : 0x00;
        viewtest::render_frame(r);
        ASSERT_EQ(present_view().width, kViewWidth) << c.name;
        for (const auto& [entry, group] : c.groups)
            EXPECT_EQ(voxel_view_tables().sprite_groups[entry], group) << c.name << ": entry " << entry;
    }
    // The renderer joins exactly the entries of one run.
    EXPECT_EQ(voxel_sprite_connect(59, 62, nullptr), 1);
    EXPECT_EQ(voxel_sprite_connect(62, 63, nullptr), -1);
    EXPECT_EQ(voxel_sprite_connect(-1, 0, nullptr), -1);
}

// Rows 0-23 of the view's top come from the nametables without sprites,
// row y from nametable line y - 4 (rows 0-3 from the last lines of the
// lower nametable); rows 20-23 repeat the frame's first eight pixels; the
// columns beside the native picture keep the 3D view.
TEST_F(VoxelView, StatusRowsRedrawnFromTheNametables) {
    set_palette(0, 0x0F);
    set_palette(1, 0x30);
    set_palette(2, 0x16);
    set_palette(3, 0x1A);
    set_palette(5, 0x11);
    set_pattern(9 * 16, first_pixels(64, '2').c_str());
    set_pattern(10 * 16, first_pixels(64, '1').c_str());
    set_pattern(11 * 16, first_pixels(64, '3').c_str());
    for (int c = 0; c < 32; ++c) {
        set_nametable(static_cast<uint16_t>(0x2000 + c), 9);            // lines 0-7 red
        set_nametable(static_cast<uint16_t>(0x2000 + 32 + c), 10);      // lines 8-15 white
        set_nametable(static_cast<uint16_t>(0x2000 + 64 + c), 11);      // lines 16-23 green
        set_nametable(static_cast<uint16_t>(0x2800 + 29 * 32 + c), 10);  // the lower nametable's last row
    }
    for (int i = 0; i < 64; ++i) set_nametable(static_cast<uint16_t>(0x2BC0 + i), 0x55);  // palette 1 there
    set_pattern(0x0FF0, first_pixels(64, '1').c_str());
    set_palette(17, 0x28);
    set_sprite(0, 100, 9, 0xFF, 0);  // a yellow square over rows 10-17
    viewtest::render_frame();
    const uint32_t* frame = ziz_frame_argb();
    ASSERT_EQ(frame[12 * 256 + 100], ziz_render_color(17));  // the frame shows the sprite
    const Presented p = present_view();
    ASSERT_EQ(p.width, kViewWidth);
    const auto out = [&](int x, int y) { return p.pixels[y * kViewWidth + kViewNativeX + x]; };
    const uint32_t red = ziz_render_color(2), white = ziz_render_color(1), blue = ziz_render_color(5);
    for (int x : {0, 100, 255}) {
        for (int y = 0; y < 4; ++y) EXPECT_EQ(out(x, y), blue) << x << "," << y;
        for (int y = 4; y < 12; ++y) EXPECT_EQ(out(x, y), red) << x << "," << y;
        for (int y = 12; y < 20; ++y) EXPECT_EQ(out(x, y), white) << x << "," << y;
    }
    for (int y = 20; y < 24; ++y)
        for (int x : {3, 100, 250}) EXPECT_EQ(out(x, y), frame[y * 256 + (x & 7)]) << x << "," << y;
    EXPECT_EQ(p.pixels[0], kSkyTop);
    EXPECT_EQ(p.pixels[kViewNativeX - 1], kSkyTop);
    EXPECT_EQ(p.pixels[kViewNativeX + 256], kSkyTop);
}

// The view's camera is fixed: the voxel camera settings change no pixel.
TEST_F(VoxelView, VoxelCameraChangesNothing) {
    viewtest::render_frame(viewtest::paint_level());
    Presented p = present_view();
    ASSERT_EQ(p.width, kViewWidth);
    const std::vector<uint32_t> before(p.pixels, p.pixels + kViewWidth * kViewHeight);
    ASSERT_TRUE(level_option(nullptr, "--voxel-camera", "20:-180:50"));
    ASSERT_EQ(borvik_voxel_pitch, 20);
    p = present_view();
    EXPECT_TRUE(std::equal(before.begin(), before.end(), p.pixels));
}

TEST_F(VoxelView, GoldenLevel) {
    viewtest::render_frame(viewtest::paint_level());
    const Presented p = present_view();
    ASSERT_EQ(p.width, kViewWidth);
    ziztest::expect_golden(fs::path(ZIZ_GAME_GOLDEN_DIR) / "voxel_view_level.png", p.pixels, p.width, p.height);
}

TEST_F(VoxelView, PresentAllocatesNothing) {
    viewtest::render_frame(viewtest::paint_level());
    int w1 = 0, w2 = 0, h = 0;
    const long before = ziztest::allocation_count();
    borvik_voxel_present(nullptr, &w1, &h);
    borvik_voxel_enabled = 0;
    borvik_voxel_present(nullptr, &w2, &h);
    const long made = ziztest::allocation_count() - before;
    EXPECT_EQ(w1, kViewWidth);
    EXPECT_EQ(w2, 256);
    EXPECT_EQ(made, 0);
}

// --voxel-capture: nothing before the capture frame, the five files at it,
// nothing again afterwards; the view stays on.
class VoxelCapture : public VoxelView {
protected:
    fs::path dir_;
    fs::path old_;
    void SetUp() override {
        VoxelView::SetUp();
        borvik_voxel_enabled = 0;
        old_ = fs::current_path();
        dir_ = fs::temp_directory_path() / ("ziz-voxel-capture-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        fs::current_path(dir_);
    }
    void TearDown() override {
        fs::current_path(old_);
        fs::remove_all(dir_);
    }
    static std::vector<std::string> lines(const char* name) {
        std::ifstream in(name);
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }
};

TEST_F(VoxelCapture, FilesAtTheCaptureFrameOnly) {
    const char* names[] = {"view.png", "voxel-atlas.png", "voxel-sprites.png", "voxel-tiles.txt", "voxel-oam.txt"};
    viewtest::render_frame(viewtest::paint_level());
    voxel_capture = "view.png";
    voxel_capture_frame = 3;
    capture_frame(nullptr);
    capture_frame(nullptr);
    for (const char* n : names) EXPECT_FALSE(fs::exists(n)) << n;
    EXPECT_EQ(borvik_voxel_enabled, 0);
    capture_frame(nullptr);
    EXPECT_EQ(borvik_voxel_enabled, 1);

    struct Picture {
        const char* name;
        int width, height;
    } pictures[] = {{"view.png", 426, 240}, {"voxel-atlas.png", 128, 512}, {"voxel-sprites.png", 128, 128}};
    std::vector<uint8_t> rgb[3];
    for (int i = 0; i < 3; ++i) {
        int w = 0, h = 0;
        ASSERT_TRUE(ziztest::read_png_rgb(pictures[i].name, &w, &h, &rgb[i])) << pictures[i].name;
        EXPECT_EQ(w, pictures[i].width);
        EXPECT_EQ(h, pictures[i].height);
    }
    const auto rgb_of = [](uint32_t c) { return std::vector<uint8_t>{uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)}; };
    const auto pixel = [](const std::vector<uint8_t>& v, int width, int x, int y) {
        const size_t i = (static_cast<size_t>(y) * width + x) * 3;
        return std::vector<uint8_t>(v.begin() + i, v.begin() + i + 3);
    };
    // Stone (tile 2) in palettes 0 and 1; the player's head (sprite 32,
    // pattern 0x1400) in sprite palette 1.
    EXPECT_EQ(pixel(rgb[1], 128, 16, 0), rgb_of(ziz_render_color(1)));
    EXPECT_EQ(pixel(rgb[1], 128, 16, 128), rgb_of(ziz_render_color(5)));
    EXPECT_EQ(pixel(rgb[1], 128, 0, 0), rgb_of(ziz_render_color(0)));
    EXPECT_EQ(pixel(rgb[2], 128, 5, 32), rgb_of(ziz_render_color(21)));
    EXPECT_EQ(pixel(rgb[2], 128, 0, 32), rgb_of(0));

    const std::vector<std::string> tiles = lines("voxel-tiles.txt");
    ASSERT_EQ(tiles.size(), 32u + 27u);
    EXPECT_EQ(tiles[0], "scroll 0: 0 0");
    EXPECT_EQ(tiles[31], "scroll 31: 0 31");
    EXPECT_EQ(tiles[32].substr(0, 10), "y=024: 00 ");
    std::string stone = "y=200:";
    for (int k = 0; k < 32; ++k) stone += " 02";
    EXPECT_EQ(tiles[32 + 22], stone);
    const std::vector<std::string> oam = lines("voxel-oam.txt");
    ASSERT_EQ(oam.size(), 64u);
    EXPECT_EQ(oam[0], "0: x=40 y=160 tile=41 attr=00");
    EXPECT_EQ(oam[4], "4: x=150 y=91 tile=28 attr=01");
    EXPECT_EQ(oam[63], "63: x=255 y=256 tile=FF attr=FF");

    for (const char* n : names) fs::remove(n);
    for (int i = 0; i < 5; ++i) capture_frame(nullptr);
    for (const char* n : names) EXPECT_FALSE(fs::exists(n)) << n;
    EXPECT_EQ(voxel_capture_count, 8);
}

}  // namespace
