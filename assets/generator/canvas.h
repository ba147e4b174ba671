// A small raster canvas for the program's own artwork: shapes are signed
// distance functions in pixel units, painted with one pixel of
// anti-aliasing and blended over what is already there.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace art {

// Shapes are drawn by evaluating distance functions at pixel centres. An Sdf gives the signed
// distance from a point to a shape's edge, a Paint gives the colour there, and Canvas turns the
// distance into coverage and blends the colour into its stored pixels. The fill overloads all end
// in one loop that calls blend; rgba8 converts the result to bytes. The sd_ functions are the
// parts an Sdf is built from, and regular and star supply points for sd_polygon. y grows
// downwards, and later fills cover earlier ones, so call order is part of the picture.
struct V2 {
    float x = 0, y = 0;
};
inline V2 operator+(V2 a, V2 b) { return {a.x + b.x, a.y + b.y}; }
inline V2 operator-(V2 a, V2 b) { return {a.x - b.x, a.y - b.y}; }
inline V2 operator*(V2 a, float s) { return {a.x * s, a.y * s}; }
inline float dot(V2 a, V2 b) { return a.x * b.x + a.y * b.y; }
inline float len(V2 a) { return std::sqrt(dot(a, a)); }
inline V2 rot(V2 a, float radians) {
    const float c = std::cos(radians), s = std::sin(radians);
    return {a.x * c - a.y * s, a.x * s + a.y * c};
}

struct Rgba {
    float r = 0, g = 0, b = 0, a = 1;
};
inline Rgba rgb(int r, int g, int b, float a = 1) { return {r / 255.0f, g / 255.0f, b / 255.0f, a}; }
// Clamping t lets callers pass a raw ratio, such as a height over a span; past either end the
// colour stays at p or q.
inline Rgba mix(Rgba p, Rgba q, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return {p.r + (q.r - p.r) * t, p.g + (q.g - p.g) * t, p.b + (q.b - p.b) * t, p.a + (q.a - p.a) * t};
}
inline Rgba with_alpha(Rgba c, float a) { return {c.r, c.g, c.b, a}; }
inline Rgba grey_of(Rgba c, float lift) {
    const float y = 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
    const float v = std::clamp(y * 0.55f + lift, 0.0f, 1.0f);
    return {v, v, v * 1.04f > 1 ? 1 : v * 1.04f, c.a};
}

using Sdf = std::function<float(V2)>;
using Paint = std::function<Rgba(V2)>;

// Straight (not premultiplied) RGBA in floats, top row first.
class Canvas {
public:
    Canvas(int w, int h, Rgba fill = {0, 0, 0, 0}) : w_(w), h_(h), px_(static_cast<size_t>(w) * h, fill) {}
    int width() const { return w_; }
    int height() const { return h_; }
    // Indices are not checked: x must be in 0..w-1 and y in 0..h-1. fill clips its box to that
    // range before it calls blend.
    Rgba& at(int x, int y) { return px_[static_cast<size_t>(y) * w_ + x]; }
    const Rgba& at(int x, int y) const { return px_[static_cast<size_t>(y) * w_ + x]; }

    // Source-over for straight alpha: the colours are weighted by their alphas and divided by the
    // resulting alpha. Over an opaque pixel this is a plain mix by sa; over a fully transparent
    // one the pixel takes c's colour unchanged with alpha sa.
    void blend(int x, int y, Rgba c, float coverage) {
        const float sa = c.a * coverage;
        if (sa <= 0) return;
        Rgba& d = at(x, y);
        const float oa = sa + d.a * (1 - sa);
        if (oa <= 0) return;
        d.r = (c.r * sa + d.r * d.a * (1 - sa)) / oa;
        d.g = (c.g * sa + d.g * d.a * (1 - sa)) / oa;
        d.b = (c.b * sa + d.b * d.a * (1 - sa)) / oa;
        d.a = oa;
    }

    // Paints the shape (negative distance inside) within the box x0..x1,
    // y0..y1; `soft` widens the edge for glows.
    void fill(const Sdf& shape, const Paint& paint, float x0, float y0, float x1, float y1, float soft = 1.0f) {
        // The box is widened by the soft edge plus a pixel, so the outer half of the edge is not
        // cut off, then clipped to the canvas. A box wholly outside gives an empty loop.
        const int ix0 = std::max(0, static_cast<int>(std::floor(x0 - soft - 1)));
        const int iy0 = std::max(0, static_cast<int>(std::floor(y0 - soft - 1)));
        const int ix1 = std::min(w_ - 1, static_cast<int>(std::ceil(x1 + soft + 1)));
        const int iy1 = std::min(h_ - 1, static_cast<int>(std::ceil(y1 + soft + 1)));
        for (int y = iy0; y <= iy1; ++y)
            for (int x = ix0; x <= ix1; ++x) {
                const V2 p{x + 0.5f, y + 0.5f};
                const float d = shape(p);
                // Coverage is 0.5 on the edge, 1 from soft/2 inside and 0 from soft/2 outside.
                // With soft = 1, d = 0.25 gives 0.25. soft must be above zero, as it is a divisor.
                const float cover = std::clamp(0.5f - d / soft, 0.0f, 1.0f);
                if (cover > 0) blend(x, y, paint(p), cover);
            }
    }
    void fill(const Sdf& shape, Rgba c, float x0, float y0, float x1, float y1, float soft = 1.0f) {
        fill(shape, [c](V2) { return c; }, x0, y0, x1, y1, soft);
    }
    void fill_all(const Sdf& shape, const Paint& paint, float soft = 1.0f) {
        fill(shape, paint, 0, 0, static_cast<float>(w_), static_cast<float>(h_), soft);
    }
    void fill_all(const Sdf& shape, Rgba c, float soft = 1.0f) {
        fill(shape, c, 0, 0, static_cast<float>(w_), static_cast<float>(h_), soft);
    }

    // 8-bit RGBA bytes, top row first.
    std::vector<uint8_t> rgba8() const {
        std::vector<uint8_t> out(px_.size() * 4);
        for (size_t i = 0; i < px_.size(); ++i) {
            const Rgba& c = px_[i];
            out[i * 4 + 0] = to8(c.r);
            out[i * 4 + 1] = to8(c.g);
            out[i * 4 + 2] = to8(c.b);
            out[i * 4 + 3] = to8(c.a);
        }
        return out;
    }
    static uint8_t to8(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

private:
    int w_, h_;
    std::vector<Rgba> px_;
};

// Distance functions.
inline float sd_circle(V2 p, V2 c, float r) { return len(p - c) - r; }
inline float sd_ring(V2 p, V2 c, float r, float half_width) { return std::fabs(len(p - c) - r) - half_width; }
// `half` includes the rounding, so a larger radius cuts the corners without growing the box. With
// half {10, 10} and radius 2, a point 12 right of the centre has q = {4, -8} and a distance of 4 +
// 0 - 2 = 2.
inline float sd_box(V2 p, V2 c, V2 half, float radius) {
    const V2 q{std::fabs(p.x - c.x) - half.x + radius, std::fabs(p.y - c.y) - half.y + radius};
    const V2 o{std::max(q.x, 0.0f), std::max(q.y, 0.0f)};
    return len(o) + std::min(std::max(q.x, q.y), 0.0f) - radius;
}
inline float sd_segment(V2 p, V2 a, V2 b, float r) {
    const V2 pa = p - a, ba = b - a;
    // h is the nearest point's place along a..b, held to the segment, which gives round ends. The
    // small floor on the divisor makes a zero-length segment a circle.
    const float h = std::clamp(dot(pa, ba) / std::max(dot(ba, ba), 1e-6f), 0.0f, 1.0f);
    return len(pa - ba * h) - r;
}
// Any simple polygon (points in order).
inline float sd_polygon(V2 p, const std::vector<V2>& v) {
    // d holds the smallest squared distance so the root is taken once. v must not be empty, and
    // neighbouring points must differ because the squared edge length is a divisor.
    float d = dot(p - v[0], p - v[0]);
    float s = 1;
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
        const V2 e = v[j] - v[i], w = p - v[i];
        const V2 b = w - e * std::clamp(dot(w, e) / dot(e, e), 0.0f, 1.0f);
        d = std::min(d, dot(b, b));
        // An edge that crosses p's level on one particular side of p flips the sign, so an odd
        // number of crossings means inside. This works for concave outlines and for either
        // winding.
        const bool c1 = p.y >= v[i].y, c2 = p.y < v[j].y, c3 = e.x * w.y > e.y * w.x;
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
    }
    return s * std::sqrt(d);
}
inline std::vector<V2> regular(V2 c, float r, int n, float start_radians) {
    std::vector<V2> v;
    for (int i = 0; i < n; ++i) v.push_back(c + rot({r, 0}, start_radians + i * 6.2831853f / n));
    return v;
}
inline std::vector<V2> star(V2 c, float r_out, float r_in, int points) {
    std::vector<V2> v;
    // Even points lie on r_out and odd ones on r_in, starting straight up; five points give ten
    // vertices 36 degrees apart.
    for (int i = 0; i < points * 2; ++i)
        v.push_back(c + rot({0, -(i % 2 ? r_in : r_out)}, i * 3.14159265f / points));
    return v;
}

}  // namespace art
