// Sprite cards: grouping of the OAM entries, painting, and where cards stand.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "voxel_test_scene.h"

namespace {

using voxeltest::set_sprite;
using voxeltest::TestScene;

// Renders small scenes with OAM sprites and checks how the renderer turns them into standing
// cards. The grouping test records what the renderer passes to group_fn; the others look at the
// finished picture, by counting a sprite's colour, reading single pixels or comparing whole
// pictures. SetUp gives tiles 1 and 2 one solid colour each, so a colour found in the picture
// tells which sprite put it there. Sprites must be placed before render, which draws over the flat
// picture it was given.
class VoxelCards : public testing::Test {
protected:
    void SetUp() override {
        voxeltest::reset_ppu_copies();
        voxeltest::solid_pattern(0x0010, 1);  // tile 1: colour 1 everywhere
        voxeltest::solid_pattern(0x0020, 2);  // tile 2: colour 2
        // Sprite palettes start at entry 16, so colours 1 and 2 of the first one are entries 17
        // and 18.
        borvik_voxel_pal[17] = 0x16;
        borvik_voxel_pal[18] = 0x2A;
    }
    static uint32_t colour_1() { return hw_palette_argb[0x16]; }
    static uint32_t colour_2() { return hw_palette_argb[0x2A]; }
};

// One call of group_fn. The bounds are left, top, right, bottom, with right and bottom exclusive
// and the top one row below the OAM y: an 8 x 8 sprite at (100, 50) gives {100, 51, 108, 59}.
struct Group {
    std::vector<int> members;
    std::array<int, 4> bounds;
    bool operator==(const Group&) const = default;
};

// Global because group_fn is a plain function pointer and can't capture; it has to be emptied
// before each render.
std::vector<Group> g_groups;

// Copies the members into a vector, so the record doesn't depend on the renderer's array after the
// call.
int32_t record_group(const int32_t* members, int32_t count, int32_t left, int32_t top, int32_t right, int32_t bottom,
                     void*) {
    g_groups.push_back({std::vector<int>(members, members + count), {left, top, right, bottom}});
    return 0;
}

// Filled by position: a case that sets a late field such as connect must write out the ones before
// it, while short cases keep the defaults.
struct GroupCase {
    const char* name;
    std::vector<std::array<int, 3>> sprites;  // index, x, y
    std::vector<Group> want;
    uint8_t ctrl = 0;
    int32_t max_width = 0;
    int32_t src_y = 0, src_h = 240;
    int32_t (*connect)(int32_t, int32_t, void*) = nullptr;
};

// Counts down with both ends included, the order in which groups list their members: run(59, 44)
// gives 16 indices.
std::vector<int> run(int first, int last) {
    std::vector<int> out;
    for (int i = first; i >= last; --i) out.push_back(i);
    return out;
}

TEST_F(VoxelCards, Grouping) {
    // Groups are expected from the highest OAM index down. Two 8 x 16 sprites 16 apart make a card
    // of 83 - 51 = 32 rows, which is allowed; 17 apart would make 33. With source rows 100-199, a
    // sprite at y 91 ends on row 99 and is left out, y 92 reaches row 100, y 198 starts on row 199
    // and y 199 starts too low. A connect_fn that returns 1 joins indices 40 and 50 into 48
    // columns, but index 3 would widen the card to 68.
    const GroupCase cases[] = {
        {"side by side", {{10, 100, 50}, {11, 108, 50}}, {{{11, 10}, {100, 51, 116, 59}}}},
        {"indices 5 apart", {{10, 100, 50}, {15, 108, 50}}, {{{15}, {108, 51, 116, 59}}, {{10}, {100, 51, 108, 59}}}},
        {"9 apart across", {{10, 100, 50}, {11, 109, 50}}, {{{11, 10}, {100, 51, 117, 59}}}},
        {"10 apart across", {{10, 100, 50}, {11, 110, 50}}, {{{11}, {110, 51, 118, 59}}, {{10}, {100, 51, 108, 59}}}},
        {"9 apart down", {{10, 100, 50}, {11, 100, 59}}, {{{11, 10}, {100, 51, 108, 68}}}},
        {"10 apart down", {{10, 100, 50}, {11, 100, 60}}, {{{11}, {100, 61, 108, 69}}, {{10}, {100, 51, 108, 59}}}},
        {"8 x 16: 16 apart down", {{10, 100, 50}, {11, 100, 66}}, {{{11, 10}, {100, 51, 108, 83}}}, 0x20},
        {"8 x 16: 17 apart down is too tall",
         {{10, 100, 50}, {11, 100, 67}},
         {{{11}, {100, 68, 108, 84}}, {{10}, {100, 51, 108, 67}}},
         0x20},
        {"no taller than 32",
         {{20, 100, 50}, {21, 100, 58}, {22, 100, 66}, {23, 100, 74}, {24, 100, 82}},
         {{{24, 23, 22, 21}, {100, 59, 108, 91}}, {{20}, {100, 51, 108, 59}}}},
        {"no wider than card_max_width",
         {{30, 100, 50}, {31, 108, 50}, {32, 116, 50}},
         {{{32, 31}, {108, 51, 124, 59}}, {{30}, {100, 51, 108, 59}}},
         0,
         16},
        {"at most 16 members",
         [] {
             std::vector<std::array<int, 3>> v;
             // All 20 sprites share one place, so only the member limit can split them: 59-44,
             // then 43-40.
             for (int i = 40; i < 60; ++i) v.push_back({i, 100, 50});
             return v;
         }(),
         {{run(59, 44), {100, 51, 108, 59}}, {run(43, 40), {100, 51, 108, 59}}}},
        {"row 239 is the last", {{1, 10, 239}, {2, 20, 238}}, {{{2}, {20, 239, 28, 247}}}},
        {"rows outside the source rows",
         {{1, 10, 239}, {2, 20, 238}, {3, 30, 91}, {4, 40, 92}, {5, 50, 198}, {6, 60, 199}},
         {{{5}, {50, 199, 58, 207}}, {{4}, {40, 93, 48, 101}}},
         0,
         0,
         100,
         100},
        {"connect_fn: never",
         {{10, 100, 50}, {11, 108, 50}},
         {{{11}, {108, 51, 116, 59}}, {{10}, {100, 51, 108, 59}}},
         0,
         0,
         0,
         240,
         [](int32_t, int32_t, void*) -> int32_t { return -1; }},
        {"connect_fn: always, within the size",
         {{3, 0, 0}, {40, 20, 20}, {50, 60, 20}},
         {{{50, 40}, {20, 21, 68, 29}}, {{3}, {0, 1, 8, 9}}},
         0,
         48,
         0,
         240,
         [](int32_t, int32_t, void*) -> int32_t { return 1; }},
        {"connect_fn: 0 falls back",
         {{10, 100, 50}, {11, 108, 50}},
         {{{11, 10}, {100, 51, 116, 59}}},
         0,
         0,
         0,
         240,
         [](int32_t, int32_t, void*) -> int32_t { return 0; }},
    };
    for (const auto& c : cases) {
        voxeltest::reset_ppu_copies();
        borvik_voxel_ctrl = c.ctrl;
        for (const auto& [index, x, y] : c.sprites) set_sprite(index, x, y, 1);
        TestScene t(256, 240, 32, 30, 8);
        t.scene.sprites = 1;
        t.scene.card_max_width = c.max_width;
        t.scene.src_y = c.src_y;
        t.scene.src_h = c.src_h;
        t.scene.connect_fn = c.connect;
        t.scene.group_fn = record_group;
        g_groups.clear();
        ASSERT_TRUE(t.render());
        EXPECT_EQ(g_groups.size(), c.want.size()) << c.name;
        // A wrong number of groups fails this case only; going on would index past the end of the
        // shorter list.
        if (g_groups.size() != c.want.size()) continue;
        for (size_t i = 0; i < c.want.size(); ++i) {
            EXPECT_EQ(g_groups[i].members, c.want[i].members) << c.name << ", group " << i;
            EXPECT_EQ(g_groups[i].bounds, c.want[i].bounds) << c.name << ", group " << i;
        }
    }
}

TEST_F(VoxelCards, LowerOamIndexIsPaintedOnTop) {
    // Both sprites cover the same pixels. Swapping their tiles shows that the OAM index decides
    // which is seen, not the tile or its colour.
    for (const bool swap : {false, true}) {
        set_sprite(10, 124, 100, swap ? 2 : 1);
        set_sprite(11, 124, 100, swap ? 1 : 2);
        TestScene t(256, 240, 32, 30, 8);
        std::fill(t.picture.begin(), t.picture.end(), 0xFF606060u);
        t.scene.sprites = 1;
        t.look_at(128, 109, 45, 0, 80);
        ASSERT_TRUE(t.render());
        const uint32_t top = swap ? colour_2() : colour_1(), under = swap ? colour_1() : colour_2();
        EXPECT_GT(t.count(top), 20u);
        EXPECT_EQ(t.count(under), 0u);
    }
}

TEST_F(VoxelCards, SpritesThatShowNothingDrawNoCard) {
    // The map covers rows 40-95; cards cast shadows.
    const auto view = [](auto place, int cards) {
        // The view runs several times in one test, so each run drops the sprites of the one
        // before.
        voxeltest::reset_ppu_copies();
        voxeltest::solid_pattern(0x0010, 1);
        place();
        TestScene t(128, 96, 16, 7, 8);
        t.scene.src_y = 40;
        t.scene.src_h = 56;
        // Each of the 12288 pixels gets its own colour (12287 * 977 still fits in 24 bits), so
        // even a small change of the drawing shows in the comparison.
        for (size_t i = 0; i < t.picture.size(); ++i) t.picture[i] = 0xFF000000u | static_cast<uint32_t>(i * 977u);
        t.scene.sprites = cards;
        t.scene.shadow_fn = [](int32_t, int32_t, int32_t, int32_t, void*) { return 1.0f; };
        EXPECT_TRUE(t.render());
        return t.picture;
    };
    const std::vector<uint32_t> none = view([] {}, 1);
    EXPECT_EQ(view([] { set_sprite(3, 40, 239, 1); }, 1), none);
    EXPECT_EQ(view([] { set_sprite(3, 40, 250, 1); }, 1), none);
    EXPECT_EQ(view([] { set_sprite(3, 40, 20, 1); }, 1), none);  // rows 21-28, above the map
    // A sprite whose pattern is all transparent (tile 0) draws no card.
    EXPECT_EQ(view([] { set_sprite(3, 40, 60, 0); }, 1), view([] { set_sprite(3, 40, 60, 0); }, 0));
    // The counter-check: a solid sprite on the map must change the picture, or the equalities
    // above would hold for a view that never draws cards.
    EXPECT_NE(view([] { set_sprite(3, 40, 60, 1); }, 1), view([] { set_sprite(3, 40, 60, 1); }, 0));
}

// A level camera at the expected foot height: the card's bottom edge lies
// exactly on the projection centre row, 120.
TEST_F(VoxelCards, CardsStandOnTheTileUnderTheirFeet) {
    // foot is the expected height of the card's bottom edge: the tile's height, or what ground_fn
    // makes of it, raised to at least 0, plus 0.2. A height of 3 with 2 added gives 5.2; -4 gives
    // 0.2.
    struct Case {
        float tile_height;
        float (*ground)(int32_t, int32_t, int32_t, int32_t, float, void*);
        float foot;
    };
    const Case cases[] = {
        {3.0f, nullptr, 3.2f},
        {-2.0f, nullptr, 0.2f},
        {0.0f, nullptr, 0.2f},
        {3.0f, [](int32_t, int32_t, int32_t, int32_t, float h, void*) { return h + 2.0f; }, 5.2f},
        {3.0f, [](int32_t, int32_t, int32_t, int32_t, float, void*) { return -4.0f; }, 0.2f},
    };
    for (const auto& c : cases) {
        set_sprite(0, 100, 50, 1);  // card 100-108 x 51-59: foot (104, 59), tile (13, 7)
        TestScene t(256, 240, 32, 30, 8);
        std::fill(t.picture.begin(), t.picture.end(), 0x00000000u);  // the terrain stays invisible
        std::fill(t.heights.begin(), t.heights.end(), c.tile_height);
        t.scene.sprites = 1;
        t.scene.ground_fn = c.ground;
        t.scene.has_eye = 1;
        // Eye and target share the foot's x and height, 20 units apart in z, so the view is level
        // and the card's middle falls on column 128.
        t.scene.eye[0] = t.scene.look_at[0] = 104.0f;
        t.scene.eye[1] = t.scene.look_at[1] = c.foot;
        t.scene.eye[2] = 79.0f;
        t.scene.look_at[2] = 59.0f;
        t.scene.horizon = 0.5f;
        ASSERT_TRUE(t.render());
        // Rows 119 and 120 enclose the edge: a card standing too high leaves 119 empty, one
        // standing too low colours 120.
        EXPECT_EQ(t.pixel(128, 119), colour_1()) << c.foot;
        EXPECT_EQ(t.pixel(128, 90), colour_1()) << c.foot;
        EXPECT_NE(t.pixel(128, 120), colour_1()) << c.foot;
    }
}

// Overlay cards ignore the depth buffer; the coverage of one frame does not
// hide them in the next.
TEST_F(VoxelCards, OverlayCardsShowOnEveryFrame) {
    set_sprite(10, 124, 100, 1);
    TestScene t(256, 240, 32, 30, 8);
    std::fill(t.picture.begin(), t.picture.end(), 0xFF606060u);
    const std::vector<uint32_t> flat = t.picture;
    for (int x = 14; x < 18; ++x) t.height(x, 14) = 20.0f;  // a wall in front of the card
    t.scene.sprites = 1;
    t.look_at(128, 109, 30, 0, 80);
    ASSERT_TRUE(t.render());
    // Shows that the wall really hides the card, so the overlay result below can't come from a
    // card that was visible anyway.
    EXPECT_EQ(t.count(colour_1()), 0u);
    t.scene.overlay_fn = [](int32_t, int32_t, int32_t, int32_t, void*) -> int32_t { return 1; };
    for (int frame = 0; frame < 2; ++frame) {
        // render has drawn over the picture, which is also the source of the terrain, so each
        // frame needs the flat one again.
        t.picture = flat;
        ASSERT_TRUE(t.render());
        EXPECT_GT(t.count(colour_1()), 20u) << "frame " << frame;
    }
}

}  // namespace
