// A frame of the voxel renderer allocates nothing. The program counts every
// allocation (support/alloc_count.h).
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/alloc_count.h"
#include "voxel_test_scene.h"

namespace {

using voxeltest::set_sprite;
using voxeltest::TestScene;

// Checks that rendering makes no heap allocation by reading one running allocation count before
// and after the work. The first test shows that the counter sees both malloc and new, without
// which a count of zero would prove nothing. The second builds its whole scene first, then renders
// it three ways and draws a mesh pass into the same picture, so that only the renderer's own work
// falls between the two readings.
void* volatile g_sink;

TEST(VoxelAllocations, TheCounterSeesAllocations) {
    const long before = ziztest::allocation_count();
    // The volatile sink makes the compiler store each pointer, so it can't drop an allocation that
    // is freed at once. Freeing doesn't lower the count: one malloc and one new give 2.
    g_sink = std::malloc(16);
    std::free(g_sink);
    g_sink = new int(3);
    delete static_cast<int*>(g_sink);
    EXPECT_EQ(ziztest::allocation_count() - before, 2);
}

TEST(VoxelAllocations, RenderingAllocatesNothing) {
    voxeltest::reset_ppu_copies();
    for (int i = 0; i < 0x2000; ++i) borvik_voxel_chr[i] = static_cast<uint8_t>(i * 37);
    for (int i = 0; i < 24; ++i) set_sprite(i, 20 + (i % 6) * 8, 40 + (i / 6) * 8, i, i & 3);

    // Tiles from the flat picture with sprites over them, billboards,
    // shadows and overlay cards; then from pixels_fn; then the relief mode.
    TestScene t(426, 240, 32, 27, 8);
    t.scene.src_x = 85;
    t.scene.src_y = 20;
    for (size_t i = 0; i < t.picture.size(); ++i) t.picture[i] = 0xFF000000u | static_cast<uint32_t>(i % 7 * 0x203040);
    for (size_t i = 0; i < t.map.size(); ++i) {
        // Tile numbers run from 0 to 10, so the map holds the tiles 5 and 6 that billboard_fn
        // answers specially.
        t.map[i] = static_cast<uint8_t>(i % 11);
        t.heights[i] = i % 4 == 0 ? 3.0f : 0.0f;
    }
    t.scene.sprites = 1;
    t.scene.hud_rows = 24;
    t.scene.billboard_shadow_alpha = 0.5f;
    t.scene.billboard_fn = [](uint8_t tile, int32_t, int32_t, int32_t* w, int32_t* h, void*) -> int32_t {
        *w = *h = 2;
        return tile == 5 ? 1 : tile == 6 ? -1 : 0;
    };
    t.scene.shadow_fn = [](int32_t, int32_t, int32_t, int32_t, void*) { return 1.0f; };
    t.scene.overlay_fn = [](int32_t left, int32_t, int32_t, int32_t, void*) -> int32_t { return left < 40; };
    t.scene.card_keep_size = 1;
    t.scene.card_pull = 0.5f;

    uint32_t texels[16];
    for (int i = 0; i < 16; ++i) texels[i] = 0x80FFFFFFu + static_cast<uint32_t>(i);
    const NesVoxelCamera camera{{0, 40, 80}, {0, 0, 0}, 0, 0};
    const NesVoxelVertex a{-30, 0, -30, 0, 0}, b{30, 0, -30, 4, 0}, c{0, 0, 30, 2, 4};

    // Results are checked after counting: only passing checks allocate nothing.
    const long before = ziztest::allocation_count();
    const bool tiles = t.render();
    t.use_tile_colours();
    const bool custom = t.render();
    t.scene.relief = 1;
    t.scene.relief_block = 2;
    const bool relief = t.render();
    const int begun = nes_voxel_mesh_begin(t.picture.data(), 426, 240, &camera);
    nes_voxel_mesh_bind_texture(texels, 4, 4, 4, 0.8f, 1);
    nes_voxel_mesh_triangle(&a, &b, &c);
    // Set between binds, so the texture already bound and the two bound after it in this pass are
    // tinted.
    nes_voxel_mesh_set_color_overlay(0x40FF0000u);
    nes_voxel_mesh_bind_texture_bilinear(texels, 4, 4, 4, 1.0f, 0);
    nes_voxel_mesh_triangle(&a, &b, &c);
    nes_voxel_mesh_bind_texture_bilinear_overlay(texels, 4, 4, 4, 1.0f, 10);
    nes_voxel_mesh_triangle(&a, &b, &c);
    nes_voxel_mesh_end();
    const long made = ziztest::allocation_count() - before;
    EXPECT_TRUE(tiles && custom && relief);
    EXPECT_EQ(begun, 1);
    EXPECT_EQ(made, 0);
}

}  // namespace
