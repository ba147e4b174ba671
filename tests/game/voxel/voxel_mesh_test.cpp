// The immediate-mode mesh interface.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "voxel/nes_voxel.h"

namespace {

constexpr int W = 16, H = 16;
constexpr uint32_t kClear = 0xFF000000u;

// Looks along -z from z = 10; the triangles lie in the plane z = 0 and
// cover the whole buffer.
const NesVoxelCamera kCamera{{0, 0, 10}, {0, 0, 0}, 0, 0.5f};
const NesVoxelVertex kA{-20, -20, 0, 0.5f, 0.5f}, kB{20, -20, 0, 0.5f, 0.5f}, kC{0, 30, 0, 0.5f, 0.5f};

class VoxelMesh : public testing::Test {
protected:
    std::vector<uint32_t> pixels = std::vector<uint32_t>(W * H, kClear);

    void TearDown() override { nes_voxel_mesh_end(); }

    bool begin() { return nes_voxel_mesh_begin(pixels.data(), W, H, &kCamera) == 1; }
    void triangle(float z = 0.0f) {
        NesVoxelVertex a = kA, b = kB, c = kC;
        a.z = b.z = c.z = z;
        nes_voxel_mesh_triangle(&a, &b, &c);
    }
    uint32_t centre() const { return pixels[8 * W + 8]; }
    bool untouched() const {
        return std::all_of(pixels.begin(), pixels.end(), [](uint32_t p) { return p == kClear; });
    }
};

const uint32_t kRed = 0xFFFF0000u, kBlue = 0xFF0000FFu;

TEST_F(VoxelMesh, RefusedPassesDrawNothing) {
    const NesVoxelCamera* camera = &kCamera;
    EXPECT_EQ(nes_voxel_mesh_begin(pixels.data(), 1025, H, camera), 0);
    nes_voxel_mesh_bind_texture(&kRed, 1, 1, 1, 1.0f, 0);
    triangle();
    EXPECT_TRUE(untouched());
    EXPECT_EQ(nes_voxel_mesh_begin(pixels.data(), W, 481, camera), 0);
    EXPECT_EQ(nes_voxel_mesh_begin(pixels.data(), 0, H, camera), 0);
    EXPECT_EQ(nes_voxel_mesh_begin(nullptr, W, H, camera), 0);
    EXPECT_EQ(nes_voxel_mesh_begin(pixels.data(), W, H, nullptr), 0);
    // A good pass, then a failed begin: inactive again.
    ASSERT_TRUE(begin());
    EXPECT_EQ(nes_voxel_mesh_begin(pixels.data(), 1025, H, camera), 0);
    nes_voxel_mesh_bind_texture(&kRed, 1, 1, 1, 1.0f, 0);
    triangle();
    EXPECT_TRUE(untouched());
    // After the end.
    ASSERT_TRUE(begin());
    nes_voxel_mesh_bind_texture(&kRed, 1, 1, 1, 1.0f, 0);
    nes_voxel_mesh_end();
    triangle();
    EXPECT_TRUE(untouched());
}

TEST_F(VoxelMesh, TrianglesNeedABoundTextureAndVerticesAtDepthOne) {
    ASSERT_TRUE(begin());
    triangle();
    EXPECT_TRUE(untouched());
    nes_voxel_mesh_bind_texture(&kRed, 0, 1, 1, 1.0f, 0);  // no texels
    triangle();
    EXPECT_TRUE(untouched());
    nes_voxel_mesh_bind_texture(&kRed, 1, 1, 1, 1.0f, 0);
    NesVoxelVertex near_a = kA;
    near_a.z = 9.5f;  // depth 0.5
    nes_voxel_mesh_triangle(&near_a, &kB, &kC);
    EXPECT_TRUE(untouched());
    near_a.z = 9.0f;  // depth 1
    nes_voxel_mesh_triangle(&near_a, &kB, &kC);
    EXPECT_FALSE(untouched());
}

TEST_F(VoxelMesh, EachBeginStartsWithAnEmptyDepthBuffer) {
    ASSERT_TRUE(begin());
    nes_voxel_mesh_bind_texture(&kRed, 1, 1, 1, 1.0f, 0);
    triangle(0.0f);
    nes_voxel_mesh_bind_texture(&kBlue, 1, 1, 1, 1.0f, 0);
    triangle(-5.0f);  // farther: hidden
    EXPECT_EQ(centre(), kRed);
    ASSERT_TRUE(begin());  // the buffer is kept, the depth cleared
    EXPECT_EQ(centre(), kRed);
    nes_voxel_mesh_bind_texture(&kBlue, 1, 1, 1, 1.0f, 0);
    triangle(-5.0f);
    EXPECT_EQ(centre(), kBlue);
}

TEST_F(VoxelMesh, BilinearBind) {
    const uint32_t texels[2] = {0xFF000000u, 0xFFC8C8C8u};
    ASSERT_TRUE(begin());
    nes_voxel_mesh_bind_texture_bilinear(texels, 2, 1, 2, 1.0f, 0);
    NesVoxelVertex a = kA, b = kB, c = kC;
    a.u = b.u = c.u = 1.0f;  // halfway between the two texels
    nes_voxel_mesh_triangle(&a, &b, &c);
    EXPECT_EQ(centre(), 0xFF646464u);
}

TEST_F(VoxelMesh, OverlayBindsClearTheCoverage) {
    ASSERT_TRUE(begin());
    nes_voxel_mesh_bind_texture_bilinear_overlay(&kRed, 1, 1, 1, 1.0f, 0);
    triangle();
    triangle(-5.0f);  // same pass: each pixel is written once
    EXPECT_EQ(centre(), kRed);
    nes_voxel_mesh_bind_texture_bilinear_overlay(&kBlue, 1, 1, 1, 1.0f, 0);
    triangle(-5.0f);  // a new overlay bind: drawn again, past the depth buffer
    EXPECT_EQ(centre(), kBlue);
}

TEST_F(VoxelMesh, OverlayThresholdBelowZeroIsZero) {
    const uint32_t clear_texel = 0x00FFFFFFu, faint = 0x01FFFFFFu;
    ASSERT_TRUE(begin());
    nes_voxel_mesh_bind_texture_bilinear_overlay(&clear_texel, 1, 1, 1, 1.0f, -5);
    std::fill(pixels.begin(), pixels.end(), 0x00123456u);
    triangle();  // alpha 0 over alpha 0 gives 0 when drawn
    EXPECT_EQ(centre(), 0x00123456u);
    nes_voxel_mesh_bind_texture_bilinear_overlay(&faint, 1, 1, 1, 1.0f, -5);
    triangle();
    EXPECT_EQ(centre(), 0x01FFFFFFu);
}

TEST_F(VoxelMesh, TintIsCopiedIntoBinds) {
    const uint32_t grey = 0xFF808080u;
    // Set before the pass: begin clears it.
    nes_voxel_mesh_set_color_overlay(0xFFFF0000u);
    ASSERT_TRUE(begin());
    nes_voxel_mesh_bind_texture(&grey, 1, 1, 1, 1.0f, 0);
    triangle();
    EXPECT_EQ(centre(), grey);
    // Set after the bind: the bound texture changes at once.
    ASSERT_TRUE(begin());
    nes_voxel_mesh_bind_texture(&grey, 1, 1, 1, 1.0f, 0);
    nes_voxel_mesh_set_color_overlay(0xFFFF0000u);
    triangle();
    EXPECT_EQ(centre(), 0xFFFF0000u);
    // And later binds of the pass take it too.
    ASSERT_TRUE(begin());
    nes_voxel_mesh_set_color_overlay(0x80FF0000u);
    nes_voxel_mesh_bind_texture(&grey, 1, 1, 1, 1.0f, 0);
    triangle();
    EXPECT_EQ(centre(), 0xFFC04040u);
}

}  // namespace
