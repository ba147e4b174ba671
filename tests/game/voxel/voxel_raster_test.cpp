// The rasteriser and the camera, on exact screen vertices.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "voxel/voxel_raster.h"

namespace {

using voxel::draw_triangle;
using voxel::Vec3;
using Pixels = std::set<std::pair<int, int>>;

constexpr int W = 16, H = 16;
constexpr uint32_t kClear = 0xFF000000u;

NesVoxelScreenVertex vertex(float sx, float sy, float inv_depth = 0.5f, float u = 0.0f, float v = 0.0f) {
    return {sx, sy, inv_depth, u, v};
}

NesVoxelTexture solid_texture(const uint32_t* texel) { return voxel::plain_texture(texel, 1, 1, 1); }

class VoxelRaster : public testing::Test {
protected:
    std::vector<uint32_t> pixels = std::vector<uint32_t>(W * H, kClear);
    NesVoxelScene surface{};

    void SetUp() override {
        surface.pixels = pixels.data();
        surface.width = W;
        surface.height = H;
        clear();
    }

    void clear() {
        std::fill(pixels.begin(), pixels.end(), kClear);
        std::fill(voxel::s_depth, voxel::s_depth + W * H, 0.0f);
        std::fill(voxel::s_overlay_coverage, voxel::s_overlay_coverage + W * H, uint8_t{0});
    }

    Pixels changed() const {
        Pixels out;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                if (pixels[y * W + x] != kClear) out.insert({x, y});
        return out;
    }

    Pixels draw(const NesVoxelScreenVertex& a, const NesVoxelScreenVertex& b, const NesVoxelScreenVertex& c,
                uint32_t colour = 0xFFFFFFFFu) {
        clear();
        draw_triangle(&surface, a, b, c, solid_texture(&colour));
        return changed();
    }

    uint32_t at(int x, int y) const { return pixels[y * W + x]; }
};

TEST_F(VoxelRaster, SharedEdgeIsCoveredByBothTriangles) {
    // The two halves of the square (2, 2)-(10, 10): pixel centres on the
    // diagonal belong to both, every other pixel to exactly one. Each
    // rotation of the corners puts the diagonal opposite another corner.
    Pixels diagonal, square;
    for (int i = 2; i < 10; ++i) diagonal.insert({i, i});
    for (int y = 2; y < 10; ++y)
        for (int x = 2; x < 10; ++x) square.insert({x, y});
    const NesVoxelScreenVertex up[3] = {vertex(2, 2), vertex(10, 2), vertex(10, 10)};
    const NesVoxelScreenVertex down[3] = {vertex(2, 2), vertex(10, 10), vertex(2, 10)};
    for (int r = 0; r < 3; ++r) {
        const Pixels upper = draw(up[r], up[(r + 1) % 3], up[(r + 2) % 3]);
        const Pixels lower = draw(down[r], down[(r + 1) % 3], down[(r + 2) % 3]);
        Pixels both, either = upper;
        either.insert(lower.begin(), lower.end());
        for (const auto& p : upper)
            if (lower.count(p)) both.insert(p);
        EXPECT_EQ(both, diagonal) << "rotation " << r;
        EXPECT_EQ(either, square) << "rotation " << r;
    }
}

TEST_F(VoxelRaster, BothWindingsDrawTheSamePixels) {
    const NesVoxelScreenVertex cases[][3] = {
        {vertex(1.3f, 0.7f), vertex(14.2f, 3.1f), vertex(6.6f, 13.9f)},
        {vertex(-4, -4), vertex(20, 1), vertex(3, 22)},  // clipped on every side
        {vertex(0, 0), vertex(16, 0), vertex(0, 16)},
        {vertex(5.5f, 2.5f), vertex(9.5f, 2.5f), vertex(7.5f, 12.5f)},
    };
    for (const auto& t : cases) {
        const Pixels clockwise = draw(t[0], t[1], t[2]);
        const std::vector<uint32_t> first = pixels;
        const Pixels counter = draw(t[0], t[2], t[1]);
        EXPECT_FALSE(clockwise.empty());
        EXPECT_EQ(clockwise, counter);
        EXPECT_EQ(first, pixels);
    }
}

TEST_F(VoxelRaster, StrictDepthTestKeepsTheFirstFragmentAtEqualDepth) {
    const uint32_t red = 0xFFFF0000u, blue = 0xFF0000FFu, green = 0xFF00FF00u;
    const auto a = vertex(0, 0, 0.25f), b = vertex(16, 0, 0.25f), c = vertex(0, 16, 0.25f);
    draw_triangle(&surface, a, b, c, solid_texture(&red));
    draw_triangle(&surface, a, b, c, solid_texture(&blue));
    EXPECT_EQ(at(3, 3), red);
    EXPECT_FLOAT_EQ(voxel::s_depth[3 * W + 3], 0.25f);
    // Farther: hidden. Nearer: wins and replaces the depth.
    draw_triangle(&surface, vertex(0, 0, 0.2f), vertex(16, 0, 0.2f), vertex(0, 16, 0.2f), solid_texture(&blue));
    EXPECT_EQ(at(3, 3), red);
    draw_triangle(&surface, vertex(0, 0, 0.3f), vertex(16, 0, 0.3f), vertex(0, 16, 0.3f), solid_texture(&green));
    EXPECT_EQ(at(3, 3), green);
    EXPECT_FLOAT_EQ(voxel::s_depth[3 * W + 3], 0.3f);
}

TEST_F(VoxelRaster, DegenerateAndUnusableInputDrawNothing) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Collinear; an area of 0.00005 (below 0.0001); NaN and infinite corners.
    EXPECT_TRUE(draw(vertex(1, 1), vertex(8, 8), vertex(15, 15)).empty());
    EXPECT_TRUE(draw(vertex(4, 4), vertex(4.01f, 4), vertex(4, 4.005f)).empty());
    EXPECT_TRUE(draw(vertex(nan, 1), vertex(8, 8), vertex(1, 15)).empty());
    EXPECT_TRUE(draw(vertex(1, 1), vertex(inf, 8), vertex(1, 15)).empty());
    EXPECT_TRUE(draw(vertex(1, 1, 0.5f, nan), vertex(15, 8), vertex(1, 15)).empty());
    // A triangle far beyond the integer range only costs its set-up.
    EXPECT_TRUE(draw(vertex(3e9f, 3e9f), vertex(4e9f, 3e9f), vertex(3e9f, 4e9f)).empty());
    EXPECT_EQ(draw(vertex(-3e9f, -3e9f), vertex(3e9f, -3e9f), vertex(-3e9f, 3e9f)).size(), size_t{W * H});
    // A texture without texels.
    clear();
    const uint32_t texel = 0xFFFFFFFFu;
    NesVoxelTexture empty = solid_texture(&texel);
    empty.width = 0;
    draw_triangle(&surface, vertex(0, 0), vertex(16, 0), vertex(0, 16), empty);
    EXPECT_TRUE(changed().empty());
}

// Every pixel samples the same texel coordinates.
struct SampleCase {
    float u, v;
    bool bilinear;
    uint32_t want;
};

TEST_F(VoxelRaster, NearestAndBilinearSampling) {
    // 3 x 2 texels; channels chosen so that each tap shows in the result.
    const uint32_t texels[6] = {0xFF000000u, 0xFF640000u, 0xFFC80000u,  // row 0: red 0, 100, 200
                                0xFF0000FFu, 0xFF640064u, 0xFFC800C8u};
    const SampleCase cases[] = {
        {0.2f, 0.2f, false, 0xFF000000u},   {1.99f, 0.2f, false, 0xFF640000u},
        {-7.0f, 9.0f, false, 0xFF0000FFu},   // clamped to column 0, row 1
        {50.0f, -1.0f, false, 0xFFC80000u},  // past the last texel
        {0.2f, 0.5f, true, 0xFF000000u},     // u' = -0.3: column 0 alone
        {1.0f, 0.5f, true, 0xFF320000u},     // halfway between columns 0 and 1: 50
        {1.25f, 0.5f, true, 0xFF4B0000u},    // a quarter of the way: 75
        {2.5f, 0.5f, true, 0xFFC80000u},     // exactly the last column
        {9.0f, 0.5f, true, 0xFFC80000u},     // beyond it: the last column repeats
        {2.75f, 0.5f, true, 0xFFC80000u},    // between the last column and itself
        {0.5f, 1.0f, true, 0xFF000080u},     // halfway down: blue 127.5 + 0.5, truncated
        {1.0f, 1.0f, true, 0xFF320059u},     // four taps: red 25 + 25, blue 0.5 * 177.5
    };
    for (const auto& c : cases) {
        clear();
        NesVoxelTexture t = solid_texture(texels);
        t.width = 3;
        t.height = 2;
        t.stride = 3;
        t.bilinear = c.bilinear;
        draw_triangle(&surface, vertex(0, 0, 0.5f, c.u, c.v), vertex(16, 0, 0.5f, c.u, c.v),
                      vertex(0, 16, 0.5f, c.u, c.v), t);
        EXPECT_EQ(at(2, 2), c.want) << "u " << c.u << " v " << c.v << " bilinear " << c.bilinear;
    }
}

struct ShadeCase {
    uint32_t texel, target, tint;
    float brightness;
    uint32_t want;
};

TEST_F(VoxelRaster, TintBrightnessAndBlending) {
    const ShadeCase cases[] = {
        // Opaque texels replace the pixel whatever was there.
        {0xFF102030u, 0x00000000u, 0, 1.0f, 0xFF102030u},
        // Tint by its alpha, rounded: (255 * 128 + 16 * 127 + 127) / 255 = 136 ...
        {0xFF102030u, kClear, 0x80FFFFFFu, 1.0f, 0xFF889098u},
        // Brightness truncates and saturates: 75 * 0.84f is just below 63.
        {0xFF4B4B4Bu, kClear, 0, 0.84f, 0xFF3E3E3Eu},
        {0xFF646464u, kClear, 0, 0.62f, 0xFF3E3E3Eu},
        {0xFF102031u, kClear, 0, 0.5f, 0xFF081018u},
        {0xFF90A0B0u, kClear, 0, 2.0f, 0xFFFFFFFFu},
        {0xFF646464u, kClear, 0, -1.0f, 0xFF000000u},
        // Alpha 0 over an opaque pixel leaves it; over alpha 0 gives 0.
        {0x00FF00FFu, 0xFF123456u, 0, 1.0f, 0xFF123456u},
        {0x00FF00FFu, 0x00123456u, 0, 1.0f, 0x00000000u},
        // Half alpha over opaque and over half alpha (colours not premultiplied).
        {0x80FF0000u, 0xFF0000FFu, 0, 1.0f, 0xFF80007Fu},
        {0x80FF0000u, 0x800000FFu, 0, 1.0f, 0xC0AA0055u},
    };
    for (const auto& c : cases) {
        clear();
        std::fill(pixels.begin(), pixels.end(), c.target);
        NesVoxelTexture t = solid_texture(&c.texel);
        t.tint = c.tint;
        t.brightness = c.brightness;
        draw_triangle(&surface, vertex(0, 0), vertex(16, 0), vertex(0, 16), t);
        EXPECT_EQ(at(2, 2), c.want) << std::hex << "texel " << c.texel << " target " << c.target;
    }
}

TEST_F(VoxelRaster, AlphaTestDropsTexelsAtOrBelowTheThreshold) {
    for (const auto& [alpha, ref, drawn] :
         {std::tuple{0x40u, 0x40, false}, {0x41u, 0x40, true}, {0x00u, 0, false}, {0x00u, -1, true}}) {
        clear();
        const uint32_t texel = alpha << 24 | 0xFFFFFFu;
        NesVoxelTexture t = solid_texture(&texel);
        t.alpha_test = 1;
        t.alpha_ref = ref;
        draw_triangle(&surface, vertex(0, 0), vertex(16, 0), vertex(0, 16), t);
        EXPECT_EQ(voxel::s_depth[2 * W + 2] != 0.0f, drawn) << alpha << " against " << ref;
    }
}

TEST_F(VoxelRaster, OverlayWritesEachPixelOnceAndLeavesDepthAlone) {
    const uint32_t red = 0xFFFF0000u, blue = 0xFF0000FFu;
    NesVoxelTexture t = solid_texture(&red);
    t.overlay = 1;
    // Behind an existing fragment: drawn anyway, and the depth stays.
    std::fill(voxel::s_depth, voxel::s_depth + W * H, 0.9f);
    draw_triangle(&surface, vertex(0, 0, 0.1f), vertex(16, 0, 0.1f), vertex(0, 16, 0.1f), t);
    EXPECT_EQ(at(2, 2), red);
    t.pixels = &blue;
    draw_triangle(&surface, vertex(0, 0, 0.1f), vertex(16, 0, 0.1f), vertex(0, 16, 0.1f), t);
    EXPECT_EQ(at(2, 2), red);
    EXPECT_TRUE(std::all_of(voxel::s_depth, voxel::s_depth + W * H, [](float d) { return d == 0.9f; }));
    EXPECT_EQ(voxel::s_overlay_coverage[2 * W + 2], 1);
    EXPECT_EQ(voxel::s_overlay_coverage[15 * W + 15], 0);
    std::fill(voxel::s_overlay_coverage, voxel::s_overlay_coverage + W * H, uint8_t{0});
    draw_triangle(&surface, vertex(0, 0, 0.1f), vertex(16, 0, 0.1f), vertex(0, 16, 0.1f), t);
    EXPECT_EQ(at(2, 2), blue);
}

TEST_F(VoxelRaster, TexelWindowReadsZeroOutside) {
    // Column 1 lies outside a window one texel wide: it reads as transparent
    // black, which leaves the grey target as it was but is still drawn.
    const uint32_t texels[2] = {0xFFFF0000u, 0xFF00FF00u};
    NesVoxelTexture t = solid_texture(texels);
    t.width = 2;
    t.stride = 2;
    for (const auto& [u, want] : {std::pair{1.5f, 0xFF808080u}, {0.5f, 0xFFFF0000u}}) {
        clear();
        std::fill(pixels.begin(), pixels.end(), 0xFF808080u);
        draw_triangle(&surface, vertex(0, 0, 0.5f, u), vertex(16, 0, 0.5f, u), vertex(0, 16, 0.5f, u), t, {1, 1});
        EXPECT_EQ(at(2, 2), want);
        EXPECT_EQ(voxel::s_depth[2 * W + 2], 0.5f);
    }
}

// A view over the surface: camera on the given eye, looking at the target.
NesVoxelView make_view(const NesVoxelScene* surface, Vec3 eye, Vec3 target, float roll = 0.0f) {
    NesVoxelView view{};
    view.surface = surface;
    voxel::build_camera_basis(&view, eye, target, roll);
    view.focal = static_cast<float>(surface->width) * 0.92f;
    view.centre_x = static_cast<float>(surface->width) * 0.5f;
    view.centre_y = static_cast<float>(surface->height) * 0.5f;
    return view;
}

bool same_basis(const NesVoxelView& a, const NesVoxelView& b) {
    return std::memcmp(&a.eye, &b.eye, sizeof(Vec3) * 4) == 0;
}

TEST_F(VoxelRaster, CameraBasisAndRoll) {
    const NesVoxelView level = make_view(&surface, {0, 0, 10}, {0, 0, 0});
    EXPECT_EQ(level.forward.z, -1.0f);
    EXPECT_EQ(level.right.x, 1.0f);
    EXPECT_EQ(level.up.y, 1.0f);
    // |roll| of 0.00005 degrees is below 0.0001 radians: the basis stays.
    EXPECT_TRUE(same_basis(level, make_view(&surface, {0, 0, 10}, {0, 0, 0}, 0.00005f)));
    EXPECT_TRUE(same_basis(level, make_view(&surface, {0, 0, 10}, {0, 0, 0}, -0.0057f)));
    EXPECT_FALSE(same_basis(level, make_view(&surface, {0, 0, 10}, {0, 0, 0}, 0.0058f)));
    // 90 degrees turns right into up.
    const NesVoxelView rolled = make_view(&surface, {0, 0, 10}, {0, 0, 0}, 90.0f);
    EXPECT_NEAR(rolled.right.y, 1.0f, 1e-6f);
    EXPECT_NEAR(rolled.up.x, -1.0f, 1e-6f);

    // The projection: a point 8 units right of the axis at depth 10.
    NesVoxelScreenVertex s;
    ASSERT_TRUE(voxel::project(level, {8, 4, 0}, &s));
    EXPECT_FLOAT_EQ(s.sx, 8.0f + 16 * 0.92f * 8 / 10);
    EXPECT_FLOAT_EQ(s.sy, 8.0f - 16 * 0.92f * 4 / 10);
    EXPECT_FLOAT_EQ(s.inv_depth, 0.1f);
    EXPECT_TRUE(voxel::project(level, {0, 0, 9}, &s));      // depth exactly 1
    EXPECT_FALSE(voxel::project(level, {0, 0, 9.5f}, &s));  // depth 0.5
}

TEST_F(VoxelRaster, QuadWithACornerNearerThanDepthOneDrawsNothing) {
    const uint32_t white = 0xFFFFFFFFu;
    const NesVoxelView view = make_view(&surface, {0, 0, 10}, {0, 0, 0});
    for (const auto& [near_z, drawn] : {std::pair{9.01f, false}, {9.0f, true}}) {
        clear();
        voxel::draw_quad(view, {-40, -40, 0}, {40, -40, 0}, {40, 40, near_z}, {-40, 40, 0}, solid_texture(&white));
        EXPECT_EQ(!changed().empty(), drawn) << near_z;
    }
}

TEST_F(VoxelRaster, EyeStraightAboveTheTargetDrawsNothing) {
    const uint32_t white = 0xFFFFFFFFu;
    for (const float y : {100.0f, -100.0f}) {
        clear();
        const NesVoxelView view = make_view(&surface, {5, y, 5}, {5, 0, 5});
        EXPECT_EQ(view.right.x, 0.0f);
        EXPECT_EQ(view.right.z, 0.0f);
        voxel::draw_quad(view, {-40, 0, -40}, {40, 0, -40}, {40, 0, 40}, {-40, 0, 40}, solid_texture(&white));
        voxel::draw_card_shadow(view, 5, 0, 5, 20, 1, 1);
        EXPECT_TRUE(changed().empty());
    }
}

TEST_F(VoxelRaster, CardShadow) {
    // Looking down at 45 degrees onto the origin over a white target.
    const NesVoxelView view = make_view(&surface, {0, 10, 10}, {0, 0, 0});
    const auto shadow = [&](float size, float opacity) {
        std::fill(pixels.begin(), pixels.end(), 0xFFFFFFFFu);
        std::fill(voxel::s_depth, voxel::s_depth + W * H, 0.0f);
        voxel::draw_card_shadow(view, 0, -0.08f, 0, 20, size, opacity);
        return pixels;
    };
    const std::vector<uint32_t> full = shadow(1, 1);
    // At the centre: texel alpha 255 * 31 / 32 = 247, black over white: 8.
    EXPECT_EQ(at(8, 8), 0xFF080808u);
    EXPECT_EQ(shadow(1, 2), full);
    // Opacity 0.5: alpha trunc(0.5 * 255 + 0.5) * 31 / 32 = 124; (131 * 255 + 127) / 255 ...
    shadow(1, 0.5f);
    EXPECT_EQ(at(8, 8), 0xFF838383u);
    // The corners of the mask are transparent and dropped by the alpha test.
    EXPECT_EQ(at(0, 0), 0xFFFFFFFFu);
    const std::vector<uint32_t> white(W * H, 0xFFFFFFFFu);
    EXPECT_EQ(shadow(0, 1), white);
    EXPECT_EQ(shadow(1, 0), white);
    EXPECT_EQ(shadow(1, -1), white);
}

}  // namespace
