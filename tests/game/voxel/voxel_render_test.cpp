// The scene renderer: validation, sky, status rows, tile textures with their
// representatives, walls, billboards and the camera's defaults.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "voxel_test_scene.h"

namespace {

using voxeltest::TestScene;

// Clears the global copies of PPU state before each test, because set_sprite and direct writes to
// borvik_voxel_ctrl and borvik_voxel_chr would otherwise leak into the next one. The tests share
// one pattern: a TestScene owns the picture, map and heights, and nes_voxel_render reads the flat
// picture from the same buffer it then draws the view into. A test that needs the flat pixels
// afterwards must therefore copy them before rendering.
class VoxelRender : public testing::Test {
protected:
    void SetUp() override { voxeltest::reset_ppu_copies(); }
};

// Writes nothing: the validation cases only need a pixels_fn that is not null, since that is what
// limits tile_size to 8.
void no_pixels(uint32_t*, int32_t, uint8_t, int32_t, int32_t, void*) {}

// Pins each limit from both sides where it matters: the smallest refused value appears in the
// table, and the largest accepted width, height and map size are rendered at the end. A refusal
// must happen before the first write to the buffer, which is why the picture is compared as well
// as the return value.
TEST_F(VoxelRender, RefusedScenesLeaveTheBufferUntouched) {
    struct Case {
        const char* name;
        std::function<void(NesVoxelScene&)> change;
        bool accepted;
    };
    // The last case guards the arithmetic of the check itself: 5 + INT32_MAX wraps to -2147483644
    // in 32 bits, which would pass as being below the width, so the sum must be compared without
    // overflowing.
    const Case cases[] = {
        {"valid", [](NesVoxelScene&) {}, true},
        {"no pixels", [](NesVoxelScene& s) { s.pixels = nullptr; }, false},
        {"no map", [](NesVoxelScene& s) { s.map = nullptr; }, false},
        {"no height_fn", [](NesVoxelScene& s) { s.height_fn = nullptr; }, false},
        {"width 0", [](NesVoxelScene& s) { s.width = 0; }, false},
        {"width 1025", [](NesVoxelScene& s) { s.width = 1025; }, false},
        {"height 0", [](NesVoxelScene& s) { s.height = 0; }, false},
        {"height 481", [](NesVoxelScene& s) { s.height = 481; }, false},
        {"map_w 0", [](NesVoxelScene& s) { s.map_w = 0; }, false},
        {"map_w 65", [](NesVoxelScene& s) { s.map_w = 65; }, false},
        {"map_h 0", [](NesVoxelScene& s) { s.map_h = 0; }, false},
        {"map_h 61", [](NesVoxelScene& s) { s.map_h = 61; }, false},
        {"tile_size 0", [](NesVoxelScene& s) { s.tile_size = 0; }, false},
        {"tile_size 9 with pixels_fn", [](NesVoxelScene& s) { s.tile_size = 9, s.pixels_fn = no_pixels; }, false},
        {"tile_size 8 with pixels_fn", [](NesVoxelScene& s) { s.tile_size = 8, s.pixels_fn = no_pixels; }, true},
        {"tile_size 9 without pixels_fn", [](NesVoxelScene& s) { s.tile_size = 9; }, true},
        {"src_x -1", [](NesVoxelScene& s) { s.src_x = -1; }, false},
        {"src_y -1", [](NesVoxelScene& s) { s.src_y = -1; }, false},
        {"src_x + src_w = width + 1", [](NesVoxelScene& s) { s.src_x = 1, s.src_w = s.width; }, false},
        {"src_x + src_w = width", [](NesVoxelScene& s) { s.src_x = 1, s.src_w = s.width - 1; }, true},
        {"src_y + src_h = height + 1", [](NesVoxelScene& s) { s.src_y = 2, s.src_h = s.height - 1; }, false},
        {"src_w past the integer range", [](NesVoxelScene& s) { s.src_x = 5, s.src_w = INT32_MAX; }, false},
    };
    for (const auto& c : cases) {
        TestScene t(64, 48, 8, 6, 8);
        // The multiplier is odd, so each pixel gets a different value modulo 2^32, and a stray
        // write or a shifted row shows in the comparison.
        for (size_t i = 0; i < t.picture.size(); ++i) t.picture[i] = static_cast<uint32_t>(i * 2654435761u);
        const std::vector<uint32_t> before = t.picture;
        NesVoxelScene scene = t.scene;
        // The change goes to a copy of the scene, but its pixels pointer still leads to t.picture,
        // so that is where any drawing shows up.
        c.change(scene);
        EXPECT_EQ(nes_voxel_render(&scene), c.accepted) << c.name;
        if (c.accepted) {
            EXPECT_NE(t.picture, before) << c.name;
        } else {
            EXPECT_EQ(t.picture, before) << c.name;
        }
    }
    EXPECT_FALSE(nes_voxel_render(nullptr));

    // The largest picture and map are accepted.
    TestScene big(1024, 480, 64, 60, 8);
    EXPECT_TRUE(big.render());
}

// Looks away from the map, so that only the sky is drawn.
void look_away(TestScene& t) {
    // With has_eye set the camera is taken from eye and look_at. It stands at z -50 and looks
    // towards z -100, leaving the map behind it. Both points are at height 10, so the view is
    // level and stays clear of the vertical direction, where the camera basis collapses.
    t.scene.has_eye = 1;
    t.scene.eye[1] = 10.0f;
    t.scene.eye[2] = -50.0f;
    t.scene.look_at[1] = 10.0f;
    t.scene.look_at[2] = -100.0f;
}

// The blend runs from the first row to the last inclusive, so both end rows must hold the exact
// end colours. The first scene sets no sky colours and therefore checks the defaults.
TEST_F(VoxelRender, SkyGradient) {
    TestScene t(40, 30, 4, 3, 8);
    look_away(t);
    ASSERT_TRUE(t.render());
    for (int x = 0; x < 40; ++x) {
        EXPECT_EQ(t.pixel(x, 0), 0xFF8CC8F0u);
        EXPECT_EQ(t.pixel(x, 29), 0xFFE8F4D8u);
    }
    // Channels truncate: row 1 of 3 between 0 and 255 is 127.
    TestScene three(5, 3, 1, 1, 1);
    look_away(three);
    three.scene.sky_top = 0xFF000000u;
    three.scene.sky_bottom = 0xFF10FF01u;
    ASSERT_TRUE(three.render());
    EXPECT_EQ(three.pixel(0, 0), 0xFF000000u);
    // Halfway down, red is 16 / 2 = 8, green 127.5 becomes 127 and blue 0.5 becomes 0; rounding to
    // nearest would give 0xFF088001 or similar.
    EXPECT_EQ(three.pixel(4, 1), 0xFF087F00u);
    EXPECT_EQ(three.pixel(2, 2), 0xFF10FF01u);
    // A sky of one row takes the top colour.
    TestScene one(5, 1, 1, 1, 1);
    look_away(one);
    one.scene.sky_top = 0xFF102030u;
    ASSERT_TRUE(one.render());
    // With a single row there is no distance between top and bottom to divide by, so this case
    // must not reach a division by rows - 1.
    EXPECT_EQ(one.pixel(3, 0), 0xFF102030u);
}

// The source columns are 85 to 212 (85 + 128 = 213 is the first one past them). In the top 24 rows
// they keep the flat picture, while the columns beside them take the fill colour, or show the view
// if hud_fill is 0.
TEST_F(VoxelRender, StatusRowsAreCopiedBackOverTheView) {
    for (const int fill : {0, 1}) {
        TestScene t(300, 60, 16, 4, 8);
        t.scene.src_x = 85;
        t.scene.src_w = 128;
        t.scene.src_h = 32;
        t.scene.hud_rows = 24;
        t.scene.hud_fill = fill;
        t.scene.hud_fill_color = 0xFF123456u;
        for (size_t i = 0; i < t.picture.size(); ++i) t.picture[i] = 0xFF000000u | static_cast<uint32_t>(i * 7919u);
        // Rendering overwrites the picture, so the expected status rows have to be saved first.
        const std::vector<uint32_t> flat = t.picture;
        ASSERT_TRUE(t.render());
        for (int y = 0; y < 60; ++y) {
            for (int x = 0; x < 300; ++x) {
                const uint32_t was = flat[static_cast<size_t>(y) * 300 + x];
                if (y < 24 && x >= 85 && x < 213)
                    ASSERT_EQ(t.pixel(x, y), was) << x << "," << y;
                else if (y < 24 && fill)
                    ASSERT_EQ(t.pixel(x, y), 0xFF123456u) << x << "," << y;
                else
                    ASSERT_NE(t.pixel(x, y), was) << x << "," << y;
            }
        }
    }
    // More rows than the picture has: every row.
    TestScene all(20, 10, 2, 1, 8);
    all.scene.hud_rows = 1000;
    // The source spans the full width, so no column is left beside the status rows and the whole
    // picture must survive.
    all.scene.src_w = 20;
    std::fill(all.picture.begin(), all.picture.end(), 0xFF445566u);
    ASSERT_TRUE(all.render());
    EXPECT_EQ(all.count(0xFF445566u), all.picture.size());
}

// Paints tile position (x, y) of the flat picture (map at the picture's
// top-left corner offset by src_y) with a pattern made from seed.
void paint_tile(TestScene& t, int x, int y, uint32_t seed) {
    // Reads src_y, so the scene's src_y must be set before painting. With 8-pixel tiles no two
    // texels of a tile are equal: a row spans 7 * 31 = 217, less than the row step of 977. Nor do
    // two seeds overlap, as a tile spans 7056 and the seeds are 40503 apart.
    const int ts = t.scene.tile_size;
    for (int py = 0; py < ts; ++py)
        for (int px = 0; px < ts; ++px)
            t.pixel(x * ts + px, t.scene.src_y + y * ts + py) = 0xFF000000u | (seed * 40503u + py * 977u + px * 31u);
}

// Tiles with the same id share one representative position, chosen among the places no sprite
// covers, so that sprite pixels baked into the flat picture don't end up on the ground. Three
// renders of one map compare a clean picture, a spoilt copy under a sprite and the same spoilt
// copy without a sprite.
TEST_F(VoxelRender, TilesCoveredBySpritesShowTheirRepresentative) {
    // Tile ids: row 0: 1 2 1 3, row 1: 2 1 3 3; the map starts at row 8.
    // Tile 2 has different pixels at its two places.
    const uint8_t ids[8] = {1, 2, 1, 3, 2, 1, 3, 3};
    const auto make = [&](TestScene& t, bool dirty_copy, bool cover_copy, bool cover_tile_2) {
        t.scene.src_y = 8;
        t.scene.src_h = 16;
        for (int i = 0; i < 8; ++i) {
            t.tile(i % 4, i / 4) = ids[i];
            paint_tile(t, i % 4, i / 4, ids[i]);
        }
        // Overwrites the two equal tiles painted by the loop. Were one place of tile 2 used for
        // the other, the pictures would now differ.
        paint_tile(t, 1, 0, 50);
        paint_tile(t, 0, 1, 51);
        if (dirty_copy) paint_tile(t, 2, 0, 99);  // the second tile 1, as if drawn over
        t.height(1, 1) = 2.0f;
        // Runs once per call, since the fixture resets only once per test and the sprites of the
        // previous call would still cover tiles in this one.
        voxeltest::reset_ppu_copies();
        // Columns 20-27 of row 0: tile 1's second place and tile 3's first.
        if (cover_copy) voxeltest::set_sprite(5, 20, 7, 0);
        if (cover_tile_2) {
            voxeltest::set_sprite(6, 8, 7, 0);   // tile (1, 0)
            voxeltest::set_sprite(7, 0, 15, 0);  // tile (0, 1)
        }
        return t.render();
    };
    TestScene clean(32, 24, 4, 2, 8), covered(32, 24, 4, 2, 8), uncovered(32, 24, 4, 2, 8);
    ASSERT_TRUE(make(clean, false, false, false));
    // The covered copy shows position 0 (tile 3 its clean place (2, 1)); tile
    // 2, clean nowhere, keeps its own pixels at both places.
    ASSERT_TRUE(make(covered, true, true, true));
    EXPECT_EQ(covered.picture, clean.picture);
    // Uncovered, the changed copy shows in the view.
    ASSERT_TRUE(make(uncovered, true, false, false));
    EXPECT_NE(uncovered.picture, clean.picture);
}

// A 5 x 5 map of green tiles with a grey one in the middle, seen from the
// four sides: each side of a tall middle tile shows its wall.
TEST_F(VoxelRender, WallsFaceLowerNeighbours) {
    // Brightness truncates: 128 * 0.76 = 97.28 gives 97 (0x61), and 128 * 0.62 = 79.36 gives 79
    // (0x4F).
    constexpr uint32_t kSouthEast = 0xFF616161u;  // grey 128 at brightness 0.76
    constexpr uint32_t kNorthWest = 0xFF4F4F4Fu;  // and at 0.62
    struct View {
        float yaw;
        uint32_t wall;
    };
    const View views[] = {{0, kSouthEast}, {90, kSouthEast}, {180, kNorthWest}, {-90, kNorthWest}};
    for (const float middle : {3.0f, 0.0f}) {
        for (const auto& v : views) {
            TestScene t(96, 72, 5, 5, 8);
            t.use_tile_colours();
            // Green has no red or blue, and brightness only scales channels, so the walls at the
            // map's edge can never be counted as one of the greys.
            t.tile_colours[0] = 0xFF00A000u;
            t.tile_colours[1] = 0xFF808080u;
            t.tile(2, 2) = 1;
            t.height(2, 2) = middle;
            t.look_at(20, 20, 30, v.yaw, 60);
            ASSERT_TRUE(t.render());
            // Only the side turned to the camera may show, so the other wall colour must be absent
            // altogether. With the middle tile at 0 no neighbour is lower and neither colour may
            // appear.
            const uint32_t other = v.wall == kSouthEast ? kNorthWest : kSouthEast;
            if (middle > 0) {
                EXPECT_GT(t.count(v.wall), 20u) << "yaw " << v.yaw;
                EXPECT_EQ(t.count(other), 0u) << "yaw " << v.yaw;
            } else {
                EXPECT_EQ(t.count(v.wall) + t.count(other), 0u) << "flat, yaw " << v.yaw;
            }
            EXPECT_GT(t.count(0xFF808080u), 20u);  // the top
        }
    }
}

// Beside the map, walls reach down to -6: one tile alone looks like the same
// tile beside an invisible one at -6.
TEST_F(VoxelRender, EdgeWallsReachDownToMinusSix) {
    for (const float yaw : {0.0f, 60.0f, 120.0f}) {
        TestScene alone(96, 72, 1, 1, 8), pair(96, 72, 2, 1, 8);
        for (TestScene* t : {&alone, &pair}) {
            t->use_tile_colours();
            t->tile_colours[0] = 0xFF808080u;
            t->tile_colours[1] = 0x00000000u;  // drawn, but leaves the sky as it is
            t->look_at(4, 4, 35, yaw, 60);
        }
        pair.tile(1, 0) = 1;
        // At -6 the second tile is level with the bottom of the edge walls, so it adds no walls of
        // its own, and the first tile's wall towards it ends where an edge wall would.
        pair.height(1, 0) = -6.0f;
        ASSERT_TRUE(alone.render());
        ASSERT_TRUE(pair.render());
        EXPECT_EQ(alone.picture, pair.picture) << "yaw " << yaw;
        // Keeps the comparison from passing on two pictures of bare sky.
        EXPECT_GT(alone.count(0xFF616161u), 20u);
    }
}

TEST_F(VoxelRender, TilesBelowZeroAreDarker) {
    // Grey 100 drops to 86 below zero. A height of exactly 0 is not darkened, and raised ground is
    // no brighter than level ground.
    for (const auto& [height, want] : {std::pair{-0.5f, 0xFF565656u}, {0.0f, 0xFF646464u}, {2.0f, 0xFF646464u}}) {
        TestScene t(64, 48, 1, 1, 16);
        std::fill(t.picture.begin(), t.picture.end(), 0xFF646464u);
        t.height(0, 0) = height;
        t.look_at(8, 8, 60, 0, 60);
        ASSERT_TRUE(t.render());
        // The sampled pixel has to fall on the tile's top face at all three heights; keep that in
        // mind when moving the camera. The picture is one flat grey, so it doesn't matter which
        // texel is hit.
        EXPECT_EQ(t.pixel(32, 28), want) << height;
    }
}

// What billboard_fn answers for the tile in column x of row 1: its return value and a size in
// tiles. ordinary means the picture must equal the one drawn without a callback.
struct BillboardCase {
    int32_t result, width, height, x;
    bool ordinary;
};

// A billboard must fit the map: from column 4 a width of 2 ends at 6, the map's width, and is
// accepted, while from column 5 it ends at 7 and is not. An answer that doesn't qualify must leave
// no trace in the picture.
TEST_F(VoxelRender, BillboardsOfAnInvalidSizeAreOrdinaryTiles) {
    // Static because billboard_fn is a plain function pointer: a lambda converts to one only if it
    // captures nothing, yet it may use a static variable.
    static BillboardCase current;
    const BillboardCase cases[] = {
        {1, 5, 1, 0, true},                         // 40 pixels wide
        {1, 1, 5, 0, true},                         // taller than the map
        {1, 0, 1, 0, true},  {1, 2, 2, 5, true},    // past the map's right edge
        {0, 2, 2, 0, true},  {1, 4, 1, 0, false},   // 32 pixels: a billboard
        {1, 2, 2, 4, false}, {-1, 1, 1, 0, false},  // ground only
    };
    TestScene plain(96, 72, 6, 4, 8);
    // Each position has its own id, so no tile can borrow pixels from another place, and the
    // callback is the only difference between the two scenes.
    for (int i = 0; i < 24; ++i) plain.tile(i % 6, i / 6) = static_cast<uint8_t>(i);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 48; ++x) plain.pixel(x, y) = 0xFF000000u | static_cast<uint32_t>(x * 5 + y * 1000);
    plain.height(1, 1) = 2.0f;
    const std::vector<uint32_t> flat = plain.picture;
    ASSERT_TRUE(plain.render());
    for (const auto& c : cases) {
        current = c;
        TestScene t(96, 72, 6, 4, 8);
        // The vectors have equal sizes, so the assignments reuse their storage and the scene's
        // pointers stay valid. The picture comes from flat because plain.picture already holds the
        // rendered view.
        t.map = plain.map;
        t.heights = plain.heights;
        t.picture = flat;
        t.scene.billboard_fn = [](uint8_t, int32_t x, int32_t y, int32_t* w, int32_t* h, void*) -> int32_t {
            // If the sizes were not preset, the callback would decline and the cases that expect a
            // billboard would fail.
            if (*w != 1 || *h != 1) return 0;  // the sizes come preset to 1
            if (x != current.x || y != 1) return 0;
            *w = current.width;
            *h = current.height;
            return current.result;
        };
        ASSERT_TRUE(t.render());
        EXPECT_EQ(t.picture == plain.picture, c.ordinary)
            << c.result << " " << c.width << " x " << c.height << " at " << c.x;
    }
}

TEST_F(VoxelRender, DistanceUpToOneMeans285) {
    const auto view = [](float distance) {
        TestScene t(64, 48, 8, 6, 8);
        for (size_t i = 0; i < t.picture.size(); ++i) t.picture[i] = 0xFF000000u | static_cast<uint32_t>(i * 40503u);
        t.scene.distance = distance;
        t.scene.pitch = 50;
        // EXPECT rather than ASSERT, because a failing ASSERT returns without a value, which a
        // lambda returning the picture cannot do.
        EXPECT_TRUE(t.render());
        return t.picture;
    };
    const std::vector<uint32_t> standard = view(285.0f);
    EXPECT_EQ(view(0.5f), standard);
    EXPECT_EQ(view(1.0f), standard);
    EXPECT_EQ(view(-3.0f), standard);
    // Just above 1 the distance is used as given, so the default replaces only values up to and
    // including 1.
    EXPECT_NE(view(1.01f), standard);
    EXPECT_NE(view(300.0f), standard);
}

// Tile texels below the picture's last row read as transparent black: a map
// that runs past the bottom looks like one over a taller picture whose extra
// rows hold 0 (seen through the same projection centre).
TEST_F(VoxelRender, TexelsOutsideThePictureReadZero) {
    // The map is 16 pixels high: its second row of tiles uses picture rows 8 to 15, of which the
    // shorter picture ends at 11.
    TestScene cut(24, 12, 3, 2, 8), tall(24, 16, 3, 2, 8);
    for (TestScene* t : {&cut, &tall}) {
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 24; ++x)
                t->pixel(x, y) = 0xFF000000u | static_cast<uint32_t>(x * 0x0A0B0C + y * 0x151003);
        for (int x = 0; x < 3; ++x) t->height(x, 1) = 3.0f;
        t->scene.src_h = 12;
        // One colour for the whole sky, since a gradient over 12 rows would differ from one over
        // 16.
        t->scene.sky_top = t->scene.sky_bottom = 0xFF336699u;
        t->look_at(12, 8, 50, 10, 30);
    }
    cut.scene.horizon = 0.5f;     // centre row 6
    tall.scene.horizon = 0.375f;  // centre row 6
    // First leave other pixels in the renderer's copy beyond row 12.
    const std::vector<uint32_t> flat = tall.picture;
    for (int y = 12; y < 16; ++y)
        for (int x = 0; x < 24; ++x) tall.pixel(x, y) = 0xFFFFFFFFu;
    ASSERT_TRUE(tall.render());
    tall.picture = flat;
    for (int y = 12; y < 16; ++y)
        for (int x = 0; x < 24; ++x) tall.pixel(x, y) = 0;
    // Must come between the two renders of the taller picture: the first leaves white in rows 12
    // to 15 of the renderer's copy, and the second would replace it with the very zeros this
    // render has to produce itself.
    ASSERT_TRUE(cut.render());
    ASSERT_TRUE(tall.render());
    // Both pictures are 24 wide, so the shorter one lines up with the first 12 rows of the taller.
    EXPECT_TRUE(std::equal(cut.picture.begin(), cut.picture.end(), tall.picture.begin()));
}

// Scenes at and beyond the limits: every one renders without reading or
// writing outside its buffers (checked under the sanitizers) and without
// undefined conversions. Sprites of every kind are on screen throughout.
TEST_F(VoxelRender, ExtremeScenesStayInBounds) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    // These carry a case's value into callbacks that cannot capture. The change function sets them
    // just before its scene is rendered, so a value left by an earlier case does no harm.
    static float g_height = 0.0f;
    static int32_t g_size = 1;
    struct Case {
        const char* name;
        std::function<void(NesVoxelScene&)> change;
    };
    const auto set_height = [](float h) {
        return [h](NesVoxelScene& s) {
            g_height = h;
            // Only every third tile along a row or column gets the extreme height; the others stay
            // at 0, so walls between extreme and normal heights are built too.
            s.height_fn = [](uint8_t, int32_t x, int32_t y, void*) { return (x + y) % 3 ? 0.0f : g_height; };
        };
    };
    const auto billboards = [](int32_t size) {
        return [size](NesVoxelScene& s) {
            g_size = size;
            s.billboard_shadow_alpha = 0.5f;
            s.billboard_fn = [](uint8_t tile, int32_t, int32_t, int32_t* w, int32_t* h, void*) -> int32_t {
                *w = *h = g_size;
                // Mixes all three answers in one map: a billboard, ground only and an ordinary
                // tile.
                return tile % 3 == 0 ? 1 : tile % 3 == 1 ? -1 : 0;
            };
        };
    };
    const Case cases[] = {
        {"plain", [](NesVoxelScene&) {}},
        {"tiles larger than the picture", [](NesVoxelScene& s) { s.tile_size = 5000; }},
        {"map past the picture's edges", [](NesVoxelScene& s) { s.tile_size = 40; }},
        {"relief blocks past the work area",
         [](NesVoxelScene& s) { s.relief = 1, s.relief_block = 4, s.tile_size = 40; }},
        {"relief rows past the work area",
         [](NesVoxelScene& s) { s.relief = 1, s.relief_block = 1, s.tile_size = 3000; }},
        {"relief block sizes clamped", [](NesVoxelScene& s) { s.relief = 1, s.relief_block = 1000; }},
        {"relief block below one", [](NesVoxelScene& s) { s.relief = 1, s.relief_block = -5; }},
        {"far away", [](NesVoxelScene& s) { s.origin_x = 1e30f, s.distance = 1e30f; }},
        {"angles not numbers", [](NesVoxelScene& s) { s.pitch = kNaN, s.yaw = kInf, s.roll = kNaN; }},
        {"eye not a number", [](NesVoxelScene& s) { s.has_eye = 1, s.eye[0] = kNaN; }},
        {"eye on the target", [](NesVoxelScene& s) { s.has_eye = 1; }},
        {"focal and horizon", [](NesVoxelScene& s) { s.focal = 1e30f, s.horizon = kNaN; }},
        {"heights not numbers", set_height(kNaN)},
        {"infinite heights", set_height(kInf)},
        {"huge heights", set_height(-1e30f)},
        {"billboards", billboards(2)},
        {"billboards of the largest size", billboards(4)},
        {"billboards of absurd sizes", billboards(INT32_MAX)},
        {"billboards of negative sizes", billboards(-3)},
        {"billboards with pixels_fn",
         [&](NesVoxelScene& s) {
             // Applied first, so the billboards take their pixels from the callback below, which
             // fills an 8 x 8 tile with rows stride pixels apart.
             billboards(2)(s);
             s.pixels_fn = [](uint32_t* out, int32_t stride, uint8_t tile, int32_t, int32_t, void*) {
                 for (int i = 0; i < 64; ++i) out[i / 8 * stride + i % 8] = tile * 0x01030507u;
             };
         }},
        {"cards wider than their picture",
         [](NesVoxelScene& s) {
             s.card_max_width = INT32_MAX;
             s.connect_fn = [](int32_t, int32_t, void*) -> int32_t { return 1; };
         }},
        {"cards scaled beyond reason",
         [](NesVoxelScene& s) { s.card_scale = 1e30f, s.card_pull = 1e30f, s.foot_dx = -1e30f, s.foot_dz = kNaN; }},
        {"8 x 16 sprites", [](NesVoxelScene&) { borvik_voxel_ctrl = 0x28; }},
        {"8 x 16 sprites in wide cards",
         [](NesVoxelScene& s) {
             // Bit 5 of the PPU control value selects 8 x 16 sprites.
             borvik_voxel_ctrl = 0x20;
             s.card_max_width = 300;
             s.connect_fn = [](int32_t, int32_t, void*) -> int32_t { return 1; };
         }},
        {"cards kept at size", [](NesVoxelScene& s) { s.card_keep_size = 1, s.card_face_camera = 1, s.card_pull = 3; }},
        {"cards clipped to nothing", [](NesVoxelScene& s) { s.card_clip = 1, s.src_w = 0; }},
        {"card callbacks",
         [](NesVoxelScene& s) {
             // These lambdas may use kNaN and kInf without capturing them because both are
             // constexpr.
             s.ground_fn = [](int32_t, int32_t, int32_t, int32_t, float, void*) { return kNaN; };
             s.shadow_fn = [](int32_t, int32_t, int32_t, int32_t, void*) { return kInf; };
             s.shadow_size = 1e30f;
             s.card_rows_fn = [](const int32_t*, int32_t count, void*) { return count == 1 ? INT32_MAX : 3; };
             s.overlay_fn = [](int32_t left, int32_t, int32_t, int32_t, void*) -> int32_t { return left & 1; };
         }},
        {"cards in relief mode",
         [](NesVoxelScene& s) {
             s.relief = 1, s.foot_dz = 20, s.shadow_fn = [](int32_t, int32_t, int32_t, int32_t, void*) { return 1.0f; };
         }},
        {"status rows past the end",
         [](NesVoxelScene& s) { s.hud_rows = INT32_MAX, s.hud_fill = 1, s.src_x = 50, s.src_w = -100; }},
        {"column-major map", [](NesVoxelScene& s) { s.map_column_major = 1, s.map_stride = s.map_h; }},
        {"one pixel", [](NesVoxelScene& s) { s.width = 1, s.height = 1, s.src_w = 1, s.src_h = 1; }},
    };
    // The global state is rebuilt for each case before its change runs. That order matters, as
    // some cases set borvik_voxel_ctrl themselves and would otherwise be undone.
    for (const auto& c : cases) {
        voxeltest::reset_ppu_copies();
        borvik_voxel_ctrl = 0x08;
        // Positions reach the right edge and below the last line, so some sprites are cut off or
        // hidden. The attribute takes both the flips and the palette from the low two bits of i: 1
        // gives 0x41, 3 gives 0xC3. The mask clears the priority bit.
        for (int i = 0; i < 64; ++i)
            voxeltest::set_sprite(i, (i * 37) % 256, (i * 53) % 250, 0xF0 + i % 16, ((i * 0x40) | i) & 0xC3);
        for (int i = 0; i < 0x2000; ++i) borvik_voxel_chr[i] = static_cast<uint8_t>(i * 131);
        TestScene t(256, 240, 32, 30, 8);
        for (size_t i = 0; i < t.map.size(); ++i) {
            t.map[i] = static_cast<uint8_t>(i * 7);
            // Raised, sunken and level tiles in a cycle of five. As 32 is no multiple of 5, the
            // cycle shifts from row to row and the heights also differ between rows.
            t.heights[i] = i % 5 < 2 ? 2.5f : i % 5 == 2 ? -1.0f : 0.0f;
        }
        // Alpha varies as well here, unlike in the tests that force it to 0xFF, so blending and
        // the alpha test see every kind of texel.
        for (size_t i = 0; i < t.picture.size(); ++i) t.picture[i] = static_cast<uint32_t>(i * 2654435761u);
        t.scene.sprites = 1;
        t.scene.hud_rows = 16;
        c.change(t.scene);
        // Being accepted is part of the check: strange camera, height, card and callback values
        // must be coped with, not refused.
        EXPECT_TRUE(nes_voxel_render(&t.scene)) << c.name;
    }
}

}  // namespace
