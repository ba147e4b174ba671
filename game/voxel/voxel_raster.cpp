/*
 * Projects world-space quads and fills textured triangles into an ARGB surface. A quad goes
 * through project for each corner and is split into two triangles; draw_triangle then finds the
 * covered pixels, samples the texture and blends the result. Normal drawing tests and updates a
 * shared inverse depth buffer, while overlay drawing uses a shared coverage mask instead. Neither
 * buffer is cleared here, so callers must reset them before a new picture or overlay layer. The
 * camera basis has to be built before anything is projected.
 */
#include "voxel/voxel_raster.h"

#include <algorithm>

namespace voxel {

// Inverse depth, where larger is nearer. Rows are packed at the surface width, not at kMaxWidth,
// so the contents mean nothing for a surface of another width.
float s_depth[kMaxWidth * kMaxHeight];
uint8_t s_overlay_coverage[kMaxWidth * kMaxHeight];

namespace {

constexpr float kTiny = 0.00001f;
// A small negative tolerance, so pixel centres on an edge shared by two triangles do not fall
// through the gap that rounding leaves.
constexpr float kEdge = -0.0001f;

bool finite(const NesVoxelScreenVertex& v) {
    return std::isfinite(v.sx) && std::isfinite(v.sy) && std::isfinite(v.inv_depth) && std::isfinite(v.u) &&
           std::isfinite(v.v);
}

// Texels outside the window read as transparent black. There is no test for negative indices; the
// callers limit them to 0 or more.
uint32_t fetch(const NesVoxelTexture& t, TexelWindow window, int32_t x, int32_t y) {
    if (x >= window.width || y >= window.height) return 0;
    return t.pixels[static_cast<ptrdiff_t>(y) * t.stride + x];
}

// floor(coordinate) limited to 0..size - 1.
int32_t nearest_index(float coordinate, int32_t size) {
    // The negated test also sends NaN to 0, and the next line catches large values before the
    // cast, which would be undefined for them.
    if (!(coordinate >= 0.0f)) return 0;
    if (coordinate >= static_cast<float>(size)) return size - 1;
    return static_cast<int32_t>(coordinate);
}

// The two columns (or rows) of a bilinear tap and the weight of the second.
struct Taps {
    int32_t first, second;
    float weight;
};

// Texel centres lie at half coordinates, hence the shift: 2.75 becomes 2.25, which is columns 2
// and 3 with weight 0.25 on the second. Within half a texel of either border the edge texel is
// used alone.
Taps bilinear_taps(float coordinate, int32_t size) {
    const float shifted = coordinate - 0.5f;
    if (!(shifted >= 0.0f)) return {0, std::min(1, size - 1), 0.0f};
    if (shifted >= static_cast<float>(size)) return {size - 1, size - 1, 0.0f};
    const int32_t base = static_cast<int32_t>(shifted);
    return {std::min(base, size - 1), std::min(base + 1, size - 1), shifted - static_cast<float>(base)};
}

// Blends all four channels, alpha included. Taps outside the window count as transparent, so the
// picture fades out at the window's edge.
uint32_t sample_bilinear(const NesVoxelTexture& t, TexelWindow window, float u, float v) {
    const Taps col = bilinear_taps(u, t.width);
    const Taps row = bilinear_taps(v, t.height);
    const uint32_t c00 = fetch(t, window, col.first, row.first);
    const uint32_t c10 = fetch(t, window, col.second, row.first);
    const uint32_t c01 = fetch(t, window, col.first, row.second);
    const uint32_t c11 = fetch(t, window, col.second, row.second);
    const float fx = col.weight, fy = row.weight;
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const auto ch = [shift](uint32_t c) { return static_cast<float>((c >> shift) & 0xFF); };
        // The weights add up to 1, so a channel reaches 255.5 at most and the cast rounds it
        // without spilling into the next byte.
        const float value =
            (1.0f - fy) * ((1.0f - fx) * ch(c00) + fx * ch(c10)) + fy * ((1.0f - fx) * ch(c01) + fx * ch(c11)) + 0.5f;
        out |= static_cast<uint32_t>(value) << shift;
    }
    return out;
}

// Tint, brightness and the write (opaque, or blended over the target).
void shade_and_write(uint32_t* target, uint32_t texel, const NesVoxelTexture& t) {
    uint32_t a = texel >> 24;
    uint32_t r = (texel >> 16) & 0xFF, g = (texel >> 8) & 0xFF, b = texel & 0xFF;
    const uint32_t ta = t.tint >> 24;
    // The tint's alpha is its strength, and 127 rounds the division. Red 100 with tint red 200 at
    // alpha 128 gives (25600 + 12700 + 127) / 255 = 150. Brightness comes after, so it scales the
    // tint too.
    if (ta > 0) {
        r = (((t.tint >> 16) & 0xFF) * ta + r * (255 - ta) + 127) / 255;
        g = (((t.tint >> 8) & 0xFF) * ta + g * (255 - ta) + 127) / 255;
        b = ((t.tint & 0xFF) * ta + b * (255 - ta) + 127) / 255;
    }
    if (t.brightness != 1.0f) {
        r = static_cast<uint32_t>(clamp_to_int(static_cast<float>(r) * t.brightness, 0, 255));
        g = static_cast<uint32_t>(clamp_to_int(static_cast<float>(g) * t.brightness, 0, 255));
        b = static_cast<uint32_t>(clamp_to_int(static_cast<float>(b) * t.brightness, 0, 255));
    }
    if (a == 255) {
        *target = 0xFF000000u | r << 16 | g << 8 | b;
        return;
    }
    const uint32_t d = *target;
    const uint32_t ad = d >> 24;
    // Source over target, with the target's own alpha counted. Black at alpha 128 over an opaque
    // 200 gives rest = 127 * 255 = 32385, ao = 255 and a channel of 100.
    const uint32_t rest = (255 - a) * ad;
    const uint32_t ao = a + (rest + 127) / 255;
    // Both sides are transparent; leaving here avoids a division by zero in mix.
    if (ao == 0) {
        *target = 0;
        return;
    }
    const uint32_t denominator = ao * 255;
    const uint32_t half = denominator / 2;
    const auto mix = [&](uint32_t c, uint32_t dc) { return (c * a * 255 + dc * rest + half) / denominator; };
    *target = ao << 24 | mix(r, (d >> 16) & 0xFF) << 16 | mix(g, (d >> 8) & 0xFF) << 8 | mix(b, d & 0xFF);
}

}  // namespace

// A vector of almost no length comes back unchanged, so callers cannot count on unit length for
// such input.
Vec3 normalised(Vec3 v) {
    const float length = std::sqrt(dot(v, v));
    if (length > kTiny) return {v.x / length, v.y / length, v.z / length};
    return v;
}

float sin_of(float radians) { return static_cast<float>(std::sin(static_cast<double>(radians))); }
float cos_of(float radians) { return static_cast<float>(std::cos(static_cast<double>(radians))); }

// right is kept level, and up is right x forward; looking along -z gives right = +x and up = +y.
// The target must not be straight above or below the eye, where right would have no length. A
// positive roll turns right towards up.
void build_camera_basis(NesVoxelView* view, Vec3 eye, Vec3 target, float roll_degrees) {
    const Vec3 forward = normalised(target - eye);
    Vec3 right = normalised({-forward.z, 0.0f, forward.x});
    Vec3 up = normalised({right.y * forward.z - right.z * forward.y, right.z * forward.x - right.x * forward.z,
                          right.x * forward.y - right.y * forward.x});
    const float theta = roll_degrees * kPi / 180.0f;
    if (std::fabs(theta) > 0.0001f) {
        const float c = cos_of(theta), s = sin_of(theta);
        // Both rolled vectors need the old pair, so neither is replaced until both are computed.
        const Vec3 rolled_right = normalised(right * c + up * s);
        const Vec3 rolled_up = normalised(up * c - right * s);
        right = rolled_right;
        up = rolled_up;
    }
    view->eye = eye;
    view->right = right;
    view->up = up;
    view->forward = forward;
}

bool project(const NesVoxelView& view, Vec3 p, NesVoxelScreenVertex* out) {
    const Vec3 d = p - view.eye;
    const float depth = dot(d, view.forward);
    // Points nearer than 1 unit, behind the eye or NaN are refused, which also keeps the divisions
    // below bounded. At focal 200 and depth 400, a point 10 units to the right lands 5 pixels
    // right of the centre.
    if (!(depth >= 1.0f)) return false;
    out->sx = view.centre_x + view.focal * dot(d, view.right) / depth;
    out->sy = view.centre_y - view.focal * dot(d, view.up) / depth;
    out->inv_depth = 1.0f / depth;
    return std::isfinite(out->sx) && std::isfinite(out->sy);
}

void draw_triangle(const NesVoxelScene* surface, const NesVoxelScreenVertex& a, const NesVoxelScreenVertex& b,
                   const NesVoxelScreenVertex& c, const NesVoxelTexture& texture) {
    draw_triangle(surface, a, b, c, texture, {texture.width, texture.height});
}

void draw_triangle(const NesVoxelScene* surface, const NesVoxelScreenVertex& a, const NesVoxelScreenVertex& b,
                   const NesVoxelScreenVertex& c, const NesVoxelTexture& texture, TexelWindow window) {
    if (!surface || !surface->pixels || !texture.pixels || texture.width < 1 || texture.height < 1) return;
    if (surface->width < 1 || surface->width > kMaxWidth || surface->height < 1 || surface->height > kMaxHeight) return;
    if (!finite(a) || !finite(b) || !finite(c)) return;
    // Twice the signed area. The weights are divided by it, sign included, so both windings are
    // drawn; slivers near zero are dropped before they can blow up the division.
    const float area = (b.sy - a.sy) * (c.sx - a.sx) - (b.sx - a.sx) * (c.sy - a.sy);
    if (!(std::fabs(area) >= 0.0001f)) return;

    const int32_t width = surface->width, height = surface->height;
    const float left = std::floor(std::min({a.sx, b.sx, c.sx}));
    const float right = std::ceil(std::max({a.sx, b.sx, c.sx}));
    const float top = std::floor(std::min({a.sy, b.sy, c.sy}));
    const float bottom = std::ceil(std::max({a.sy, b.sy, c.sy}));
    // Rejected while still in floats, because the clamping below would otherwise pull an
    // off-screen triangle onto the border pixels.
    if (left > static_cast<float>(width - 1) || right < 0.0f || top > static_cast<float>(height - 1) || bottom < 0.0f)
        return;
    const int32_t x_first = clamp_to_int(left, 0, width - 1), x_last = clamp_to_int(right, 0, width - 1);
    const int32_t y_first = clamp_to_int(top, 0, height - 1), y_last = clamp_to_int(bottom, 0, height - 1);

    // The edge functions, with their per-row and per-column factors hoisted;
    // each weight is still evaluated in the same order per pixel.
    const float wa_dy = c.sy - b.sy, wa_dx = c.sx - b.sx;
    const float wb_dy = a.sy - c.sy, wb_dx = a.sx - c.sx;
    const bool overlay = texture.overlay != 0;
    const bool alpha_test = texture.alpha_test != 0;

    for (int32_t y = y_first; y <= y_last; ++y) {
        const float py = static_cast<float>(y) + 0.5f;
        const float wa_row = (py - b.sy) * wa_dx;
        const float wb_row = (py - c.sy) * wb_dx;
        uint32_t* row = surface->pixels + static_cast<ptrdiff_t>(y) * width;
        float* depth_row = s_depth + static_cast<ptrdiff_t>(y) * width;
        uint8_t* coverage_row = s_overlay_coverage + static_cast<ptrdiff_t>(y) * width;
        for (int32_t x = x_first; x <= x_last; ++x) {
            // Coverage is tested at the pixel centre. The weights of a and b come from edge
            // functions and the third is what remains of 1; the negated comparisons also reject
            // NaN.
            const float px = static_cast<float>(x) + 0.5f;
            const float wa = ((px - b.sx) * wa_dy - wa_row) / area;
            if (!(wa >= kEdge)) continue;
            const float wb = ((px - c.sx) * wb_dy - wb_row) / area;
            if (!(wb >= kEdge)) continue;
            const float wc = 1.0f - wa - wb;
            if (!(wc >= kEdge)) continue;

            // Inverse depth is linear on the screen, unlike depth itself. On equal depth the pixel
            // drawn first stays.
            const float q = wa * a.inv_depth + wb * b.inv_depth + wc * c.inv_depth;
            if (!overlay && depth_row[x] >= q) continue;
            // Perspective-correct: u / depth is interpolated, then divided by q. Halfway between u
            // 0 at depth 1 and u 8 at depth 4, q is 0.625 and u is 1 / 0.625 = 1.6, not 4.
            const float u = (wa * a.u * a.inv_depth + wb * b.u * b.inv_depth + wc * c.u * c.inv_depth) / q;
            const float v = (wa * a.v * a.inv_depth + wb * b.v * b.inv_depth + wc * c.v * c.inv_depth) / q;

            const uint32_t texel = texture.bilinear ? sample_bilinear(texture, window, u, v)
                                                    : fetch(texture, window, nearest_index(u, texture.width),
                                                            nearest_index(v, texture.height));
            // Comes before the depth and coverage writes, so the holes of a cut-out texture do not
            // block what is drawn behind them later.
            if (alpha_test && static_cast<int32_t>(texel >> 24) <= texture.alpha_ref) continue;
            if (overlay && coverage_row[x]) continue;
            shade_and_write(row + x, texel, texture);
            // Blended pixels claim depth as well, so translucent things must be drawn after
            // whatever should show through them.
            if (overlay)
                coverage_row[x] = 1;
            else
                depth_row[x] = q;
        }
    }
}

void draw_quad(const NesVoxelView& view, Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, const NesVoxelTexture& texture) {
    draw_quad(view, p0, p1, p2, p3, texture, {texture.width, texture.height});
}

// The corners run top left, top right, bottom right, bottom left of the texture. If one cannot be
// projected, the whole quad is skipped. The window limits which texels are visible without
// changing the mapping.
void draw_quad(const NesVoxelView& view, Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, const NesVoxelTexture& texture,
               TexelWindow window) {
    NesVoxelScreenVertex s[4];
    if (!project(view, p0, &s[0]) || !project(view, p1, &s[1]) || !project(view, p2, &s[2]) ||
        !project(view, p3, &s[3]))
        return;
    // Just short of the full size, so the far edge still falls in the last texel.
    const float u_end = static_cast<float>(texture.width) - 0.001f;
    const float v_end = static_cast<float>(texture.height) - 0.001f;
    s[0].u = 0.0f, s[0].v = 0.0f;
    s[1].u = u_end, s[1].v = 0.0f;
    s[2].u = u_end, s[2].v = v_end;
    s[3].u = 0.0f, s[3].v = v_end;
    draw_triangle(view.surface, s[0], s[1], s[2], texture, window);
    draw_triangle(view.surface, s[0], s[2], s[3], texture, window);
}

void draw_card_shadow(const NesVoxelView& view, float x, float y, float z, float width, float size, float opacity) {
    if (!(opacity > 0.0f)) return;
    const float half = width * size * 0.5f;
    if (!(half > 0.0f)) return;
    static constexpr uint8_t kMask[4][8] = {
        {0, 0, 3, 7, 7, 3, 0, 0},
        {0, 7, 15, 19, 19, 15, 7, 0},
        {3, 15, 23, 27, 27, 23, 15, 3},
        {7, 19, 27, 31, 31, 27, 19, 7},
    };
    // Opacity becomes 0..255 before the mask scales it in 32nds: 0.38 gives 97, and the darkest
    // texels get 97 * 31 / 32 = 93. The texels are black with varying alpha, and the lower four
    // rows mirror the upper.
    const uint32_t strength = static_cast<uint32_t>(std::min(opacity, 1.0f) * 255.0f + 0.5f);
    uint32_t texels[64];
    for (int row = 0; row < 8; ++row)
        for (int col = 0; col < 8; ++col)
            texels[row * 8 + col] = (strength * kMask[row < 4 ? row : 7 - row][col] / 32) << 24;
    NesVoxelTexture texture = plain_texture(texels, 8, 8, 8);
    texture.alpha_test = 1;  // alpha_ref 0: the transparent corners are dropped
    // Raised a little so the ground's own depth does not hide it.
    const float ground = y + 0.08f;
    // The shadow is flattened to 0.34 of its width in z. Width 16 at size 0.62 gives half = 4.96,
    // so it reaches about 1.69 either way.
    const float near_z = z - 0.34f * half, far_z = z + 0.34f * half;
    draw_quad(view, {x - half, ground, near_z}, {x + half, ground, near_z}, {x + half, ground, far_z},
              {x - half, ground, far_z}, texture);
}

}  // namespace voxel
