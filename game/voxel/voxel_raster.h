// The voxel view's lowest layer: camera basis, projection, the textured
// triangle rasteriser with its depth buffer and overlay coverage mask, the
// textured quad and the soft shadow under cards. Internal to the renderer.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "voxel/nes_voxel.h"

namespace voxel {
struct Vec3 {
    float x, y, z;
};
}  // namespace voxel

// One rendering pass: the target and the camera that projects world points
// (x right, y up, one unit per pixel of the flat picture) to its pixels.
struct NesVoxelView {
    const NesVoxelScene* surface;  // only pixels (written through), width and height are used
    voxel::Vec3 eye;
    voxel::Vec3 right, up, forward;  // unit vectors
    float focal;                     // focal length in pixels
    float centre_x, centre_y;        // pixel onto which the forward axis projects
};
static_assert(offsetof(NesVoxelView, eye) == 8);
static_assert(offsetof(NesVoxelView, focal) == 56);
static_assert(sizeof(NesVoxelView) == 72);

struct NesVoxelTexture {
    const uint32_t* pixels;  // ARGB texels
    int32_t width, height;
    int32_t stride;      // texels per row
    float brightness;    // multiplies red, green and blue (1 = unchanged)
    int32_t alpha_test;  // drop texels whose alpha <= alpha_ref
    int32_t overlay;     // past the depth buffer, each pixel at most once per coverage clear
    int32_t bilinear;
    int32_t alpha_ref;
    uint32_t tint;  // ARGB mixed into every texel by its alpha; 0 = none
};
static_assert(offsetof(NesVoxelTexture, brightness) == 20);
static_assert(offsetof(NesVoxelTexture, tint) == 40);
static_assert(sizeof(NesVoxelTexture) == 48);

struct NesVoxelScreenVertex {
    float sx, sy;     // pixel coordinates
    float inv_depth;  // 1 / depth
    float u, v;       // texel coordinates, not normalised
};
static_assert(sizeof(NesVoxelScreenVertex) == 20);

namespace voxel {

constexpr int32_t kMaxWidth = 1024;
constexpr int32_t kMaxHeight = 480;
constexpr float kPi = 3.1415927f;

// Inverse depth per pixel (0 = empty), row stride = the surface's width.
extern float s_depth[kMaxWidth * kMaxHeight];
// 1 where an overlay primitive has written the pixel.
extern uint8_t s_overlay_coverage[kMaxWidth * kMaxHeight];

// The part of a texture that can be read: texels at or right of `width`, or
// at or below `height`, read as 0 (transparent black).
struct TexelWindow {
    int32_t width, height;
};

// A texture of brightness 1 with every flag off and no tint.
inline NesVoxelTexture plain_texture(const uint32_t* pixels, int32_t width, int32_t height, int32_t stride) {
    NesVoxelTexture t{};
    t.pixels = pixels;
    t.width = width;
    t.height = height;
    t.stride = stride;
    t.brightness = 1.0f;
    return t;
}

// Truncation towards zero, limited to lo..hi in floating point first; NaN
// gives lo.
inline int32_t clamp_to_int(float value, int32_t lo, int32_t hi) {
    if (!(value >= static_cast<float>(lo))) return lo;
    if (value >= static_cast<float>(hi)) return hi;
    return static_cast<int32_t>(value);
}

inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator*(Vec3 a, float k) { return {a.x * k, a.y * k, a.z * k}; }
inline float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Unit length when longer than 0.00001, unchanged otherwise.
Vec3 normalised(Vec3 v);

// Sine and cosine of a single-precision angle, rounded to single precision
// from a double-precision evaluation, so that every compiler and library
// agrees on the camera.
float sin_of(float radians);
float cos_of(float radians);

// Fills eye, right, up and forward; leaves surface, focal and centre alone.
void build_camera_basis(NesVoxelView* view, Vec3 eye, Vec3 target, float roll_degrees);

// False when the point is nearer than depth 1 (or not a finite number), which
// drops the primitive that owns it.
bool project(const NesVoxelView& view, Vec3 p, NesVoxelScreenVertex* out);

void draw_triangle(const NesVoxelScene* surface, const NesVoxelScreenVertex& a, const NesVoxelScreenVertex& b,
                   const NesVoxelScreenVertex& c, const NesVoxelTexture& texture);
void draw_triangle(const NesVoxelScene* surface, const NesVoxelScreenVertex& a, const NesVoxelScreenVertex& b,
                   const NesVoxelScreenVertex& c, const NesVoxelTexture& texture, TexelWindow window);

// p0 takes texel (0, 0), p1 the top right, p2 the bottom right, p3 the bottom left.
void draw_quad(const NesVoxelView& view, Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, const NesVoxelTexture& texture);
void draw_quad(const NesVoxelView& view, Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, const NesVoxelTexture& texture,
               TexelWindow window);

// A soft ellipse on the ground plane at height y under a card of the given width.
void draw_card_shadow(const NesVoxelView& view, float x, float y, float z, float width, float size, float opacity);

}  // namespace voxel
