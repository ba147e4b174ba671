// Draws the program's own artwork and unlock chime into an assets folder:
//   make_assets <assets folder>
// Everything is drawn here from shapes; nothing is read. The colours follow
// the menu and launcher themes: deep navy, ice blue and cyan, a warm gold
// for rewards.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "canvas.h"
#include "menu/achievement_badges.h"
#include "writers.h"

using namespace art;

namespace {

// Every picture is built on an art::Canvas by layering fills from back to front, then passed to a
// writer whose result goes through check. main creates the output folder and runs the draw_
// functions one after another; they share only the palette below and g_failed, which becomes the
// exit code. night_scene and emblem are reused by several pictures, while glyph and snowflake
// return shapes for others to fill. Positions are in pixels or in fractions of the canvas, and
// random details come from fixed seeds, so the order in which numbers are drawn affects the
// result.
const Rgba kNavy = rgb(6, 11, 22);
const Rgba kDeep = rgb(20, 64, 110);
const Rgba kCyan = rgb(77, 191, 242);
const Rgba kIce = rgb(166, 240, 255);
const Rgba kSnow = rgb(226, 240, 250);
const Rgba kGold = rgb(255, 209, 51);

// Set by check and never cleared, so one failed write makes the whole run return 1.
bool g_failed = false;

// Reports a failure without stopping, so the remaining files are still attempted and each path
// that fails is named.
void check(bool ok, const std::string& path) {
    if (!ok) {
        std::fprintf(stderr, "make_assets: cannot write %s\n", path.c_str());
        g_failed = true;
    }
}

// A deterministic stream of numbers in 0..1, so every build draws the same.
struct Lcg {
    // The state is also the seed. Its arithmetic wraps modulo 2^32, which unsigned integers
    // guarantee.
    uint32_t s;
    float next() {
        s = s * 1664525u + 1013904223u;
        // The top 24 bits are kept because a float holds 24 bits exactly; dividing by 2^24 then
        // gives values from 0 up to but not including 1.
        return static_cast<float>(s >> 8) / 16777216.0f;
    }
};

// A six-armed snowflake of radius r with side branches; `width` is the
// stroke's half width.
Sdf snowflake(V2 c, float r, float width) {
    // Captured by value, since the returned function outlives this call's parameters.
    return [=](V2 p) {
        float d = 1e9f;
        for (int i = 0; i < 6; ++i) {
            // The quarter turn subtracted here points the first arm straight up; the others follow
            // at 60 degrees.
            const float a = i * 3.14159265f / 3 - 3.14159265f / 2;
            const V2 tip = c + rot({r, 0}, a);
            d = std::min(d, sd_segment(p, c, tip, width));
            // Two branches leave each arm at 0.55 of its length, 0.8 radians to either side, with
            // a slightly thinner stroke. Taking the minimum of the distances joins all strokes
            // into one shape, so overlaps are not blended twice when the paint is translucent.
            const V2 mid = c + rot({r * 0.55f, 0}, a);
            d = std::min(d, sd_segment(p, mid, mid + rot({r * 0.28f, 0}, a + 0.8f), width * 0.8f));
            d = std::min(d, sd_segment(p, mid, mid + rot({r * 0.28f, 0}, a - 0.8f), width * 0.8f));
        }
        return std::min(d, sd_circle(p, c, width * 1.6f));
    };
}

// A hexagonal ice column: front face, a lit left face and a cap.
void ice_pillar(Canvas& img, float cx, float base, float half_w, float height, float light) {
    // base is the y of the foot and height runs upwards from it, so top is the smaller y.
    const float top = base - height;
    const float cap = half_w * 0.45f;
    const Rgba face = mix(rgb(40, 95, 150), kIce, light * 0.6f);
    const Rgba side = mix(rgb(25, 60, 105), kCyan, light * 0.4f);
    // The two faces share the edge at cx - 0.25 * half_w, which puts the column's front corner
    // left of centre. The lid uses the same upper points, so the three pieces meet.
    const std::vector<V2> left{{cx - half_w, top + cap}, {cx - half_w * 0.25f, top + cap * 1.6f},
                               {cx - half_w * 0.25f, base}, {cx - half_w, base}};
    const std::vector<V2> right{{cx - half_w * 0.25f, top + cap * 1.6f}, {cx + half_w, top + cap},
                                {cx + half_w, base}, {cx - half_w * 0.25f, base}};
    const std::vector<V2> lid{{cx - half_w, top + cap}, {cx - half_w * 0.1f, top},
                              {cx + half_w, top + cap}, {cx - half_w * 0.25f, top + cap * 1.6f}};
    const float x0 = cx - half_w, x1 = cx + half_w;
    // The lambdas may capture by reference because fill has finished with them when it returns.
    // This face fades from a 0.35 mix of ice at the top to its plain colour at the base; the right
    // one darkens towards its base instead.
    img.fill([&](V2 p) { return sd_polygon(p, left); },
             [&](V2 p) { return mix(side, kIce, 0.35f * (1 - (p.y - top) / height)); }, x0, top, x1, base);
    img.fill([&](V2 p) { return sd_polygon(p, right); },
             [&](V2 p) { return mix(face, kNavy, 0.55f * (p.y - top) / height); }, x0, top, x1, base);
    img.fill([&](V2 p) { return sd_polygon(p, lid); }, mix(kIce, kSnow, 0.5f), x0, top, x1, base);
}

// The icy night scene behind the menus and on the box.
Canvas night_scene(int w, int h, uint32_t seed) {
    Canvas img(w, h);
    const float horizon = h * 0.66f;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Squaring t keeps the upper sky dark and puts most of the change near the horizon.
            // Below the horizon t stays at 1. Writing through at also makes each pixel opaque, as
            // the canvas starts transparent.
            const float t = std::min(1.0f, (y + 0.5f) / horizon);
            img.at(x, y) = mix(kNavy, rgb(24, 62, 104), t * t);
        }
    Lcg rnd{seed};
    // The shorter side sets the scale of stars and pillars, so portrait and landscape scenes keep
    // similar proportions.
    const float unit = static_cast<float>(std::min(w, h));
    // The star count follows the area: 1280 x 720 gives 354 and 360 x 500 gives 69.
    for (int i = 0; i < w * h / 2600; ++i) {
        // Braces evaluate their values left to right, so x takes the first number and y the
        // second. Passing both as function arguments would leave that order open and could change
        // the sky.
        const V2 c{rnd.next() * w, rnd.next() * horizon * 0.9f};
        const float r = (0.6f + rnd.next() * 1.2f) * unit / 720;
        // A tight box keeps this to a few pixels per star; fill_all would evaluate the whole
        // canvas for each one.
        img.fill([=](V2 p) { return sd_circle(p, c, r); }, with_alpha(kSnow, 0.35f + rnd.next() * 0.55f), c.x - r,
                 c.y - r, c.x + r, c.y + r);
    }
    // A soft aurora ribbon.
    img.fill_all(
        [=](V2 p) {
            const float mid = h * (0.22f + 0.06f * std::sin(p.x / w * 6.3f)) + h * 0.03f * std::sin(p.x / w * 17.0f);
            // With the soft width of 0.06 h, the centre line has d = -0.02 h and so a coverage of
            // about 0.83, which is roughly 0.18 alpha after the paint's 0.22. The ribbon fades out
            // 0.05 h from its centre line.
            return std::fabs(p.y - mid) - h * 0.02f;
        },
        [=](V2 p) { return with_alpha(mix(rgb(60, 220, 200), kCyan, p.x / w), 0.22f); }, h * 0.06f);
    // Ice pillars, far ones first.
    const float pw = unit * 0.055f;
    for (int layer = 0; layer < 2; ++layer)
        for (int i = 0; i < 9; ++i) {
            // The near layer is shifted by 0.05 w, a little under half the spacing, so its pillars
            // fall between the far ones. The jitter is up to 0.015 w either way, and whatever
            // passes the right border is clipped by fill.
            const float cx = w * (0.04f + i * 0.118f + layer * 0.05f) + (rnd.next() - 0.5f) * w * 0.03f;
            // Only the chosen branch is evaluated, so each pillar takes exactly two numbers, one
            // for its place and one for its height.
            const float height = h * (layer ? 0.2f + rnd.next() * 0.22f : 0.12f + rnd.next() * 0.12f);
            const float base = horizon + h * (layer ? 0.06f : 0.015f);
            ice_pillar(img, cx, base, pw * (layer ? 1.0f : 0.7f), height, layer ? 0.8f : 0.35f);
        }
    // Snow fields.
    img.fill_all([=](V2 p) { return (horizon + h * 0.05f + h * 0.03f * std::sin(p.x / w * 5.0f + 1)) - p.y; },
                 [=](V2 p) { return mix(rgb(150, 190, 220), rgb(90, 130, 175), (p.y - horizon) / (h - horizon)); });
    // The edge's y minus p.y is a vertical distance, negative below the edge, so everything from
    // the wave down is filled. This edge lies 0.11 to 0.19 h under the horizon and the previous
    // field's 0.02 to 0.08 h, so a band of the farther snow stays visible.
    img.fill_all([=](V2 p) { return (horizon + h * 0.15f + h * 0.04f * std::sin(p.x / w * 3.0f + 4)) - p.y; },
                 [=](V2 p) { return mix(kSnow, rgb(170, 205, 230), (p.y - horizon) / (h - horizon)); });
    return img;
}

// The game's emblem: a hexagonal crystal with a snowflake, within a ring.
void emblem(Canvas& img, V2 c, float r) {
    // The glow goes first so that the crystal covers its middle. A soft width of 0.3 r fades it
    // from full at 0.9 r to nothing at 1.2 r, within the 1.4 r box.
    img.fill([=](V2 p) { return sd_circle(p, c, r * 1.05f); }, with_alpha(kCyan, 0.25f), c.x - r * 1.4f,
             c.y - r * 1.4f, c.x + r * 1.4f, c.y + r * 1.4f, r * 0.3f);
    // Starting at 30 degrees puts one corner at the top and one at the bottom, with upright sides
    // left and right.
    const std::vector<V2> hex = regular(c, r, 6, 3.14159265f / 6);
    img.fill([&](V2 p) { return sd_polygon(p, hex); },
             [=](V2 p) { return mix(kDeep, kNavy, (p.y - (c.y - r)) / (2 * r)); }, c.x - r, c.y - r, c.x + r, c.y + r);
    // The absolute distance less a half width turns the filled shape into an outline centred on
    // its edge; the other outlines here use the same form.
    img.fill([&](V2 p) { return std::fabs(sd_polygon(p, hex)) - r * 0.035f; }, kIce, c.x - r, c.y - r, c.x + r,
             c.y + r);
    img.fill(snowflake(c, r * 0.62f, r * 0.055f), kSnow, c.x - r, c.y - r, c.x + r, c.y + r);
}

// All measures are fractions of the size, so both icons have the same design; the 64 pixel one is
// written as BMP and the 128 pixel one as PNG.
void draw_icon(const std::string& dir) {
    for (const int size : {64, 128}) {
        Canvas img(size, size);
        const float s = static_cast<float>(size);
        const V2 c{s / 2, s / 2};
        img.fill_all([=](V2 p) { return sd_box(p, c, {s * 0.47f, s * 0.47f}, s * 0.18f); },
                     [=](V2 p) { return mix(kDeep, kNavy, p.y / s); });
        img.fill_all([=](V2 p) { return std::fabs(sd_box(p, c, {s * 0.47f, s * 0.47f}, s * 0.18f)) - s * 0.012f; },
                     kCyan);
        img.fill_all(snowflake(c, s * 0.33f, s * 0.04f), kIce);
        if (size == 64)
            check(write_bmp32(dir + "/icon.bmp", img), dir + "/icon.bmp");
        else
            check(write_png(dir + "/icon.png", img), dir + "/icon.png");
    }
}

// The TV frame. The presentation draws it as nine slices around the
// centre rectangle 320,210 .. 1216,892, which the picture covers; the
// edges stretch to the window's edges.
void draw_bezel(const std::string& dir) {
    const int w = 1536, h = 1024;
    // These four values must agree with the centre rectangle the presentation slices around; the
    // lip, recess and screen are all derived from them.
    const float sx0 = 320, sy0 = 210, sx1 = 1216, sy1 = 892;
    Canvas img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The shade depends on the row only: it is brightest at 45 percent of the height, and
            // v falls to about 0.73 at the bottom.
            const float v = 1 - 0.5f * std::fabs((y + 0.5f) / h - 0.45f);
            img.at(x, y) = mix(rgb(10, 16, 28), rgb(30, 42, 62), v * v);
        }
    // The centre is 768, 551 and the half size 448 x 341, which is the form sd_box takes.
    const V2 c{(sx0 + sx1) / 2, (sy0 + sy1) / 2};
    const V2 half{(sx1 - sx0) / 2, (sy1 - sy0) / 2};
    // Raised lip, recess and screen.
    img.fill_all([=](V2 p) { return sd_box(p, c, half + V2{64, 56}, 46); },
                 [=](V2 p) { return mix(rgb(52, 70, 96), rgb(22, 32, 48), (p.y - sy0 + 56) / (sy1 - sy0 + 112)); });
    img.fill_all([=](V2 p) { return std::fabs(sd_box(p, c, half + V2{64, 56}, 46)) - 1.5f; }, with_alpha(kIce, 0.55f));
    // Drawn over the lip, the recess leaves 34 pixels of it showing at the sides and 30 above and
    // below. The screen is then laid over the recess in the same way.
    img.fill_all([=](V2 p) { return sd_box(p, c, half + V2{30, 26}, 26); }, rgb(4, 6, 10));
    img.fill_all([=](V2 p) { return std::fabs(sd_box(p, c, half + V2{30, 26}, 26)) - 1.0f; }, with_alpha(kCyan, 0.35f));
    img.fill_all([=](V2 p) { return sd_box(p, c, half, 6); }, rgb(0, 0, 0));
    // Accent bar and power light under the screen.
    img.fill_all([=](V2 p) { return sd_box(p, {c.x, 960}, {220, 3}, 3); }, with_alpha(kCyan, 0.7f));
    // The lip ends at y = 948, so the bar and light at 960 sit on the plain frame. The light
    // starts at x = 1136, well right of the bar's end at 988.
    img.fill_all([=](V2 p) { return sd_box(p, {1150, 960}, {14, 5}, 5); }, rgb(90, 230, 140));
    check(write_bmp24(dir + "/bezel.bmp", img), dir + "/bezel.bmp");
}

void draw_background_and_logo(const std::string& dir) {
    // The scene is drawn once and written in two formats, so both files show the same picture.
    const Canvas bg = night_scene(1280, 720, 7);
    check(write_bmp24(dir + "/background.bmp", bg), dir + "/background.bmp");
    check(write_tga32(dir + "/background.tga", bg), dir + "/background.tga");

    // 16:9 with a transparent surround: the menus draw it over the scene.
    Canvas logo(960, 540);
    // The emblem's glow ends 228 pixels from its centre, at x = 252 and 708. The pillars' inner
    // sides at 228 and 732 stay clear of it.
    emblem(logo, {480, 250}, 190);
    for (int i = 0; i < 2; ++i) {
        const float x = i ? 760 : 200;
        // The pillar runs from y = 150 to 450, the same span the paint divides by, so the gradient
        // covers it from end to end.
        logo.fill_all([=](V2 p) { return sd_box(p, {x, 300}, {28, 150}, 8); },
                      [=](V2 p) { return mix(kIce, kDeep, (p.y - 150) / 300); });
        logo.fill_all([=](V2 p) { return std::fabs(sd_box(p, {x, 300}, {28, 150}, 8)) - 2; }, kSnow);
    }
    logo.fill_all([](V2 p) { return sd_box(p, {480, 490}, {300, 6}, 6); }, kGold);
    check(write_bmp32(dir + "/logo.bmp", logo), dir + "/logo.bmp");
    check(write_tga32(dir + "/logo.tga", logo), dir + "/logo.tga");
}

// The unlock card, 2171 x 724. The menu places the badge at (0.055, 0.45)
// of the card, 0.14 of its width square; the title in the dark band at
// (0.225, 0.49) .. (0.785, 0.71); the description centred at (0.5125,
// 0.7925) in dark text, so on the light strip; the points in the gold
// disc at (0.892, 0.685) .. (0.952, 0.835).
void draw_card(const std::string& dir) {
    // Float copies of the canvas size, so that the menu's fractions can be used directly. The
    // title band reaches from 0.215 to 0.795 of the width, a margin of 0.01 on either side of the
    // title area; moving a text area in the menu means moving its backing here.
    const float w = 2171, h = 724;
    Canvas img(2171, 724);
    const V2 c{w / 2, h / 2};
    img.fill_all([=](V2 p) { return sd_box(p, c, {w / 2 - 6, h / 2 - 6}, 60); },
                 [=](V2 p) { return mix(rgb(18, 44, 78), kNavy, p.y / h); });
    // The outline is centred 10 pixels in and reaches 4 to either side, so its outer edge falls on
    // the plate's edge 6 pixels in. The radius of 56 plus 4 likewise matches the plate's 60.
    img.fill_all([=](V2 p) { return std::fabs(sd_box(p, c, {w / 2 - 10, h / 2 - 10}, 56)) - 4; }, kCyan);
    // Header: a row of snowflakes and a gold rule.
    for (int i = 0; i < 5; ++i) {
        const V2 f{w * (0.35f + i * 0.075f), h * 0.2f};
        const float r = h * 0.1f;
        // A flake reaches 0.09 h plus its half width of 5, about 70 pixels, which fits the 72
        // pixel box. The middle one sits on the card's centre line and is drawn at full strength.
        img.fill(snowflake(f, h * 0.09f, 5), with_alpha(kIce, i == 2 ? 1.0f : 0.55f), f.x - r, f.y - r, f.x + r, f.y + r);
    }
    img.fill_all([=](V2 p) { return sd_box(p, {w * 0.5f, h * 0.36f}, {w * 0.3f, 4}, 4); }, kGold);
    // Badge frame.
    const float b = 0.14f * w;
    // The menu's position is the badge's top left corner, so half its size is added to get a
    // centre. b is about 304 pixels, and the frame extends 14 beyond it on each side.
    const V2 bc{0.055f * w + b / 2, 0.45f * h + b / 2};
    img.fill_all([=](V2 p) { return sd_box(p, bc, {b / 2 + 14, b / 2 + 14}, 24); }, rgb(8, 20, 36));
    img.fill_all([=](V2 p) { return std::fabs(sd_box(p, bc, {b / 2 + 14, b / 2 + 14}, 24)) - 3; }, kGold);
    // Title band.
    img.fill_all([=](V2 p) { return sd_box(p, {0.505f * w, 0.6f * h}, {0.29f * w, 0.12f * h}, 18); },
                 rgb(6, 14, 28, 0.9f));
    // Description strip.
    img.fill_all([=](V2 p) { return sd_box(p, {0.5125f * w, 0.7925f * h}, {0.3f * w, 0.062f * h}, 14); },
                 rgb(214, 232, 244));
    // Points disc.
    const V2 pc{0.922f * w, 0.76f * h};
    img.fill_all([=](V2 p) { return sd_circle(p, pc, 0.055f * w); }, rgb(70, 44, 4));
    // The ring covers radii of about 101 to 117 inside the 119 pixel disc, leaving a thin dark
    // rim. The points area's corners are about 85 from the centre, so the text stays within the
    // ring.
    img.fill_all([=](V2 p) { return sd_ring(p, pc, 0.05f * w, 8); }, kGold);
    check(write_png(dir + "/achievement-card.png", img), dir + "/achievement-card.png");
}

// One of eight glyphs for the badges.
Sdf glyph(int kind, V2 c, float r) {
    // r is the glyph's nominal half size. Shapes made from point lists capture the vector by
    // value, because the local one is gone when the returned function runs. Kinds outside 0..6 get
    // the kite-shaped gem.
    switch (kind) {
        case 0: return snowflake(c, r, r * 0.12f);
        case 1: {
            const std::vector<V2> v = star(c, r, r * 0.45f, 5);
            return [v](V2 p) { return sd_polygon(p, v); };
        }
        case 2:
            return [=](V2 p) {
                float d = 1e9f;
                for (int i = -1; i <= 1; ++i) {
                    const float hh = r * (i == 0 ? 0.95f : 0.65f);
                    // Placing each centre at c.y + r - hh stands the three bars on a common line
                    // at c.y + r; the middle one rises to 0.9 r above c and the outer ones to 0.3
                    // r.
                    d = std::min(d, sd_box(p, {c.x + i * r * 0.62f, c.y + r - hh}, {r * 0.22f, hh}, r * 0.08f));
                }
                return d;
            };
        case 3: {
            const std::vector<V2> v{{c.x - r * 0.95f, c.y - r * 0.1f}, {c.x, c.y + r}, {c.x + r * 0.95f, c.y - r * 0.1f}};
            return [=](V2 p) {
                // The minimum is a union: two circles make the lobes and the triangle the point of
                // a heart.
                return std::min({sd_polygon(p, v), sd_circle(p, {c.x - r * 0.47f, c.y - r * 0.3f}, r * 0.5f),
                                 sd_circle(p, {c.x + r * 0.47f, c.y - r * 0.3f}, r * 0.5f)});
            };
        }
        case 4: {
            // This bolt and the crown below are concave, which sd_polygon handles as long as the
            // points follow the outline in order.
            const std::vector<V2> v{{c.x + r * 0.2f, c.y - r},  {c.x - r * 0.6f, c.y + r * 0.15f},
                                    {c.x - r * 0.05f, c.y + r * 0.15f}, {c.x - r * 0.25f, c.y + r},
                                    {c.x + r * 0.6f, c.y - r * 0.2f}, {c.x + r * 0.05f, c.y - r * 0.2f}};
            return [v](V2 p) { return sd_polygon(p, v); };
        }
        case 5: {
            const std::vector<V2> v{{c.x - r, c.y + r * 0.6f}, {c.x - r, c.y - r * 0.6f}, {c.x - r * 0.5f, c.y},
                                    {c.x, c.y - r * 0.8f},     {c.x + r * 0.5f, c.y},     {c.x + r, c.y - r * 0.6f},
                                    {c.x + r, c.y + r * 0.6f}};
            return [v](V2 p) { return sd_polygon(p, v); };
        }
        case 6: {
            const std::vector<V2> v{{c.x - r * 0.55f, c.y - r}, {c.x + r * 0.9f, c.y - r * 0.55f},
                                    {c.x - r * 0.55f, c.y - r * 0.05f}};
            return [=](V2 p) {
                return std::min(sd_polygon(p, v), sd_segment(p, {c.x - r * 0.6f, c.y - r}, {c.x - r * 0.6f, c.y + r},
                                                             r * 0.12f));
            };
        }
        default: {
            const std::vector<V2> v{{c.x, c.y - r}, {c.x + r * 0.8f, c.y - r * 0.25f}, {c.x, c.y + r},
                                    {c.x - r * 0.8f, c.y - r * 0.25f}};
            return [v](V2 p) { return sd_polygon(p, v); };
        }
    }
}

// A 64 x 64 badge: a hexagon in the badge's own colour with its glyph and
// one to three pips. The locked badge is the same in grey under a padlock.
Canvas badge(int k, bool unlocked) {
    Canvas img(64, 64);
    const V2 c{32, 30};
    // 22 steps go once round the colour circle, so k = 22 would have the same tone as k = 0.
    const float hue = k * 6.2831853f / 22;
    // Each channel is a cosine shifted by a third of a turn and kept within 0.05..0.95. k = 0
    // gives about 0.95, 0.275, 0.275, a red.
    Rgba tone{0.5f + 0.45f * std::cos(hue), 0.5f + 0.45f * std::cos(hue - 2.094f), 0.5f + 0.45f * std::cos(hue + 2.094f),
              1};
    Rgba dark = mix(tone, kNavy, 0.65f);
    Rgba rim = mix(tone, kSnow, 0.45f);
    Rgba mark = kSnow;
    // The colours are replaced before anything is drawn, so both states share the same geometry.
    // dark and rim are fixed here, and only tone still varies slightly with k.
    if (!unlocked) {
        tone = grey_of(tone, 0.1f);
        dark = rgb(34, 38, 46);
        rim = rgb(96, 104, 116);
        mark = rgb(120, 128, 140);
    }
    const std::vector<V2> hex = regular(c, 29, 6, 3.14159265f / 6);
    img.fill_all([&](V2 p) { return sd_polygon(p, hex); }, [=](V2 p) { return mix(tone, dark, (p.y - 4) / 52); });
    img.fill_all([&](V2 p) { return std::fabs(sd_polygon(p, hex) + 2) - 1.6f; }, rim);
    img.fill_all(glyph(k % 8, {32, 28}, 13), mark);
    // k % 8 picks the glyph and k / 8 the pips, so k = 17 is a star with three pips. The pair does
    // not repeat for k from 0 to 23; k = 24 would already show four pips.
    const int pips = k / 8 + 1;
    for (int i = 0; i < pips; ++i) {
        // Pips are 7 pixels apart and centred on x = 32: two lie at 28.5 and 35.5, three at 25, 32
        // and 39.
        const V2 pc{32 + (i - (pips - 1) / 2.0f) * 7, 50};
        img.fill_all([=](V2 p) { return sd_circle(p, pc, 2.2f); }, unlocked ? kGold : rgb(150, 156, 166));
    }
    if (!unlocked) {
        // Adding 100 below y = 44 pushes the lower half of the ring far outside the shape, leaving
        // an arch that meets the lock's body.
        img.fill_all([](V2 p) { return sd_ring(p, {46, 44}, 5.5f, 1.8f) + (p.y > 44 ? 100.0f : 0.0f); },
                     rgb(210, 214, 222));
        img.fill_all([](V2 p) { return sd_box(p, {46, 51}, {8, 6.5f}, 1.5f); }, rgb(210, 214, 222));
        img.fill_all([](V2 p) { return sd_circle(p, {46, 50.5f}, 1.6f); }, rgb(40, 44, 52));
    }
    return img;
}

void draw_badges(const std::string& dir) {
    std::filesystem::create_directories(dir + "/badges");
    std::set<std::string> done;
    int k = 0;
    // k counts distinct ids in list order and determines colour, glyph and pips. A repeated id
    // does not advance it, but inserting a new one changes the look of every badge after it.
    for (const char* id : borvik_badge_ids) {
        if (!done.insert(id).second) continue;  // an id may serve two achievements
        for (const bool on : {false, true}) {
            // The locked picture takes the suffix _lock and the unlocked one the plain id.
            const std::string path = dir + "/badges/" + id + (on ? "" : "_lock") + ".png";
            check(write_png(path, badge(k, on)), path);
        }
        ++k;
    }
}

// A short rising chime: three bell tones a major third apart.
void draw_chime(const std::string& dir) {
    const int rate = 44100;
    const float notes[] = {1318.5f, 1661.2f, 1975.5f};
    std::vector<int16_t> out(static_cast<size_t>(rate * 0.7));
    for (size_t i = 0; i < out.size(); ++i) {
        const float t = static_cast<float>(i) / rate;
        float v = 0;
        for (int n = 0; n < 3; ++n) {
            // u is the time since this note began. The notes start 75 ms apart and ring on over
            // one another.
            const float u = t - n * 0.075f;
            if (u < 0) continue;
            // A 4 ms rise avoids a click at the start of the note, then the exponential decay
            // takes over.
            const float env = std::min(1.0f, u / 0.004f) * std::exp(-u * 7.0f);
            // The second partial sits slightly off the octave, at 2.01 times the note, which gives
            // the tone its bell colour.
            v += env * (std::sin(6.2831853f * notes[n] * u) + 0.3f * std::sin(6.2831853f * notes[n] * 2.01f * u));
        }
        // The last 50 ms, 2205 samples, fall linearly towards zero so the file does not end on a
        // step. i is below the size, so the unsigned difference is at least 1.
        const float fade = std::min(1.0f, (out.size() - i) / (rate * 0.05f));
        // The clamp keeps the product within what int16_t can hold; 1.0 becomes 32767.
        out[i] = static_cast<int16_t>(std::lround(std::clamp(v * 0.28f * fade, -1.0f, 1.0f) * 32767));
    }
    check(write_wav_mono16(dir + "/unlock.wav", rate, out), dir + "/unlock.wav");
}

// The launcher's pictures for the NES profile.
void draw_launcher_images(const std::string& dir) {
    std::filesystem::create_directories(dir);
    {  // Box art, portrait.
        // A different seed and shape from the background, so the stars and pillars fall elsewhere.
        Canvas box = night_scene(360, 500, 11);
        emblem(box, {180, 150}, 90);
        box.fill_all([](V2 p) { return std::fabs(sd_box(p, {180, 250}, {172, 242}, 14)) - 3; }, kCyan);
        check(write_tga32(dir + "/boxart.tga", box), dir + "/boxart.tga");
    }
    {  // The controller: a grey slab with a dark face, cross, two small keys
       // and two round buttons. 32-bit so it keeps its own alpha.
        Canvas pad(512, 224);
        const Rgba shell = rgb(196, 198, 204), face = rgb(36, 38, 44), key = rgb(24, 24, 28);
        // The slab stops 8 pixels short of the canvas on each side, and that margin stays
        // transparent.
        pad.fill_all([](V2 p) { return sd_box(p, {256, 112}, {248, 104}, 14); }, shell);
        pad.fill_all([](V2 p) { return sd_box(p, {256, 128}, {228, 72}, 8); }, face);
        pad.fill_all([](V2 p) { return sd_box(p, {256, 30}, {150, 6}, 3); }, rgb(160, 40, 48));
        // Two crossed bars of 88 x 28 and 28 x 88 joined into one shape.
        pad.fill_all([](V2 p) { return std::min(sd_box(p, {110, 128}, {44, 14}, 3), sd_box(p, {110, 128}, {14, 44}, 3)); },
                     key);
        for (const float x : {222.0f, 290.0f})
            pad.fill_all([=](V2 p) { return sd_box(p, {x, 140}, {22, 7}, 7); }, rgb(120, 122, 128));
        for (const float x : {382.0f, 448.0f}) {
            pad.fill_all([=](V2 p) { return sd_box(p, {x, 132}, {30, 30}, 6); }, rgb(210, 212, 216));
            pad.fill_all([=](V2 p) { return sd_circle(p, {x, 132}, 22); }, rgb(200, 40, 44));
        }
        check(write_tga32(dir + "/pad_nes.tga", pad), dir + "/pad_nes.tga");
    }
    {  // Brand mark: a small console shape with a cartridge slot, in the
       // launcher's text colour.
        Canvas brand(256, 64);
        brand.fill_all([](V2 p) { return sd_box(p, {128, 36}, {120, 24}, 8); }, kIce);
        brand.fill_all([](V2 p) { return sd_box(p, {92, 30}, {64, 8}, 2); }, kNavy);
        brand.fill_all([](V2 p) { return sd_box(p, {208, 30}, {8, 5}, 2); }, rgb(220, 60, 60));
        brand.fill_all([](V2 p) { return sd_box(p, {208, 46}, {8, 5}, 2); }, kDeep);
        check(write_tga32(dir + "/brand_nes.tga", brand), dir + "/brand_nes.tga");
    }
    // name becomes the file name, colour fills the sign, and mark selects both the symbol and the
    // sign's outline.
    struct Verdict {
        const char* name;
        Rgba colour;
        int mark;  // 0 tick, 1 exclamation, 2 cross, 3 dash
    };
    for (const Verdict& v : {Verdict{"verdict_ok", rgb(60, 190, 110), 0}, Verdict{"verdict_warn", rgb(240, 180, 40), 1},
                             Verdict{"verdict_bad", rgb(220, 70, 70), 2}, Verdict{"verdict_none", rgb(110, 120, 135), 3}}) {
        Canvas img(64, 64);
        if (v.mark == 1) {
            const std::vector<V2> tri{{32, 5}, {60, 56}, {4, 56}};
            // Subtracting 2 grows the triangle by two pixels and rounds its corners, since
            // distances outside a corner form arcs.
            img.fill_all([&](V2 p) { return sd_polygon(p, tri) - 2; }, v.colour);
            img.fill_all([](V2 p) { return std::min(sd_segment(p, {32, 22}, {32, 38}, 3.5f), sd_circle(p, {32, 47}, 3.5f)); },
                         kNavy);
        } else {
            img.fill_all([](V2 p) { return sd_circle(p, {32, 32}, 29); }, v.colour);
            // Each branch below must assign a shape, because calling an empty std::function
            // throws.
            Sdf mark;
            if (v.mark == 0)
                mark = [](V2 p) { return std::min(sd_segment(p, {18, 33}, {28, 43}, 4), sd_segment(p, {28, 43}, {46, 22}, 4)); };
            else if (v.mark == 2)
                mark = [](V2 p) { return std::min(sd_segment(p, {21, 21}, {43, 43}, 4), sd_segment(p, {43, 21}, {21, 43}, 4)); };
            else
                mark = [](V2 p) { return sd_segment(p, {20, 32}, {44, 32}, 4); };
            img.fill_all(mark, kSnow);
        }
        const std::string path = dir + "/" + v.name + ".tga";
        check(write_tga32(path, img), path);
    }
    {  // Memory card: a card with a cut corner, a label and contacts.
        Canvas card(64, 80);
        const std::vector<V2> body{{6, 4}, {46, 4}, {58, 16}, {58, 76}, {6, 76}};
        // Adding 1 draws the edge one pixel inside the listed points, the opposite of the growth
        // used for the warning triangle.
        card.fill_all([&](V2 p) { return sd_polygon(p, body) + 1; }, rgb(60, 68, 84));
        card.fill_all([](V2 p) { return sd_box(p, {32, 34}, {18, 16}, 3); }, kIce);
        for (int i = 0; i < 5; ++i)
            card.fill_all([=](V2 p) { return sd_box(p, {16.0f + i * 8, 68}, {2.5f, 5}, 1); }, kGold);
        check(write_tga32(dir + "/memcard.tga", card), dir + "/memcard.tga");
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_assets <assets folder>\n");
        return 2;
    }
    const std::string root = argv[1];
    const std::string borvik = root + "/borvik";
    std::error_code ec;
    // The folder must exist before draw_icon writes into it. The badges and img folders are
    // created by the functions that fill them.
    std::filesystem::create_directories(borvik, ec);
    draw_icon(borvik);
    draw_bezel(borvik);
    draw_background_and_logo(borvik);
    draw_card(borvik);
    draw_badges(borvik);
    draw_chime(borvik);
    draw_launcher_images(root + "/img");
    // A failed write does not stop the run, so a result of 1 can come with some files already
    // written.
    return g_failed ? 1 : 0;
}
