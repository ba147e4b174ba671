/*
 * Enlarges a picture on the CPU, turning each source pixel into a 4 x 4 block, and hands it back
 * as a cached SDL texture. borvik_filter_texture drives it: prepare checks the input, rebuilds the
 * lookup tables when the mode has changed and grows the output buffer; filter_rows then fills that
 * buffer, which is uploaded. The work is split in two: filter_rows mixes neighbouring pixels into
 * three table indices, and the tables add the pattern inside the block. Tables, buffer and texture
 * are static and unlocked, so calls must not overlap. A null result means no filtered picture,
 * with the scale left at 1.
 */
#include "display_filter.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "game_state.h"
#include "runtime/host_display.h"

// The order must match the Mode values below, which index it.
const char* const borvik_filter_names[5] = {"Off", "CRT Soft", "LCD Grid", "Sharp", "Warm Composite"};

namespace borvik {

namespace {

constexpr int kScale = 4;
enum Mode { kOff = 0, kCrtSoft = 1, kLcdGrid = 2, kSharp = 3, kWarmComposite = 4 };

// Per column phase, sub-row, sub-column and channel (red, green, blue): the
// output value of each input value.
uint8_t s_table[kScale][kScale][kScale][3][256];
// Matches no mode, so the first filtered frame builds the tables.
int s_table_mode = -1;
// Only grows; filter_release leaves it and the tables in place.
uint32_t* s_buffer = nullptr;
size_t s_capacity = 0;  // pixels
SDL_Texture* s_texture = nullptr;
// Size in enlarged pixels, four times the source; zero while there is no texture.
int s_texture_w = 0;
int s_texture_h = 0;
FilterStats s_stats{};

// Eases from 0 to 1 with flat ends: 0.25 gives 0.0625 * 2.5 = 0.156, and 0.5 gives 0.5.
float smooth(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// Caps before adding the half, so 255.5 cannot wrap to 0. Expects a value that is not negative.
uint8_t rounded(float v) { return static_cast<uint8_t>(static_cast<int>(std::min(v, 255.0f) + 0.5f)); }

void fill_entry(uint8_t* row, float gain, float factor) {
    for (int v = 0; v < 256; ++v) row[v] = rounded(static_cast<float>(v) * gain * factor);
}

void build_tables(int mode) {
    for (int phase = 0; phase < kScale; ++phase)
        for (int sy = 0; sy < kScale; ++sy)
            for (int sx = 0; sx < kScale; ++sx) {
                // Samples at sub-pixel centres: 0.125, 0.375, 0.625 and 0.875.
                const float x = (static_cast<float>(sx) + 0.5f) / kScale;
                const float y = (static_cast<float>(sy) + 0.5f) / kScale;
                uint8_t(&entry)[3][256] = s_table[phase][sy][sx];
                if (mode == kCrtSoft) {
                    // Rises over the upper part of the pixel and falls over the lower: the four
                    // sub-rows get about 0.72, 0.96, 1.04 and 0.73, which makes the scan line.
                    const float scan = 0.72f + 0.36f * smooth((y - 0.18f) / 0.32f) * (1.0f - smooth((y - 0.55f) / 0.37f));
                    // One mask stripe spans 4/3 source pixels, so four pixels hold exactly three
                    // stripes. That is why the tables need four phases and no more. In phase 0 the
                    // fractions are 0.09, 0.28, 0.47 and 0.66, so the first two sub-columns are
                    // bright and the other two dark.
                    const float pos = (static_cast<float>(phase) + x) * 0.75f;
                    const float mask = pos - std::trunc(pos) <= 0.33f ? 1.04f : 0.92f;
                    const float base = mask * scan;
                    fill_entry(entry[0], base, 1.05f);
                    fill_entry(entry[1], base, 1.0f);
                    fill_entry(entry[2], base, 0.94f);
                } else if (mode == kLcdGrid) {
                    const float edge = std::min({smooth((x - 0.04f) / 0.12f), smooth((x - 0.84f) / 0.12f),
                                                 smooth((y - 0.04f) / 0.12f), smooth((y - 0.84f) / 0.12f)});
                    const float gain = 0.72f + 0.33f * edge;
                    for (auto& channel : entry) fill_entry(channel, gain, 1.0f);
                } else {
                    // Sharp and Warm Composite do their work in filter_rows, so their tables
                    // return the input value unchanged.
                    for (auto& channel : entry) fill_entry(channel, 1.0f, 1.0f);
                }
            }
    s_table_mode = mode;
    ++s_stats.table_builds;
}

// Allocates before freeing, so a failure keeps the old buffer and its capacity. The old pixels are
// not copied, because filter_rows rewrites the whole output each time.
bool ensure_buffer(size_t pixels) {
    if (s_capacity >= pixels) return true;
    auto* grown = static_cast<uint32_t*>(std::malloc(pixels * sizeof(uint32_t)));
    if (!grown) return false;
    std::free(s_buffer);
    s_buffer = grown;
    s_capacity = pixels;
    return true;
}

struct Rgb {
    float r, g, b;
};

Rgb rgb_of(uint32_t p) {
    return {static_cast<float>((p >> 16) & 0xFF), static_cast<float>((p >> 8) & 0xFF), static_cast<float>(p & 0xFF)};
}

// Clamping comes first because sharpening can leave 0-255 at both ends and the result indexes
// 256-entry tables.
int index_of(float c) { return static_cast<int>(std::clamp(c, 0.0f, 255.0f) + 0.5f); }

void filter_rows(const uint32_t* pixels, int width, int height, int mode) {
    const size_t out_stride = static_cast<size_t>(width) * kScale;
    for (int y = 0; y < height; ++y) {
        const uint32_t* row = pixels + static_cast<size_t>(y) * width;
        // At the picture's border the pixel itself stands in for the missing neighbour, so nothing
        // is read outside the picture.
        const uint32_t* up = y > 0 ? row - width : row;
        const uint32_t* down = y + 1 < height ? row + width : row;
        uint32_t* out = s_buffer + static_cast<size_t>(y) * kScale * out_stride;
        for (int x = 0; x < width; ++x) {
            int ir, ig, ib;
            if (mode == kSharp || mode == kWarmComposite) {
                const Rgb c = rgb_of(row[x]);
                const Rgb l = rgb_of(row[x > 0 ? x - 1 : x]);
                const Rgb r = rgb_of(row[x + 1 < width ? x + 1 : x]);
                if (mode == kSharp) {
                    const Rgb u = rgb_of(up[x]);
                    const Rgb d = rgb_of(down[x]);
                    // Adds 35 percent of the difference from the neighbours' average: 200 among
                    // four 100s becomes 235, while a flat area keeps its value.
                    const auto sharp = [](float cc, float ll, float uu, float dd, float rr) {
                        return cc + (cc - (ll + uu + dd + rr) * 0.25f) * 0.35f;
                    };
                    ir = index_of(sharp(c.r, l.r, u.r, d.r, r.r));
                    ig = index_of(sharp(c.g, l.g, u.g, d.g, r.g));
                    ib = index_of(sharp(c.b, l.b, u.b, d.b, r.b));
                } else {
                    // The weights sum to 1, so flat areas keep their level; 200 between two 100s
                    // becomes 164. The warm tint comes from the channel factors applied
                    // afterwards.
                    const auto blend = [](float cc, float ll, float rr) { return rr * 0.18f + (ll * 0.18f + cc * 0.64f); };
                    ir = index_of(blend(c.r, l.r, r.r) * 1.06f);
                    ig = index_of(blend(c.g, l.g, r.g) * 1.01f);
                    ib = index_of(blend(c.b, l.b, r.b) * 0.92f);
                }
            } else {
                ir = static_cast<int>((row[x] >> 16) & 0xFF);
                ig = static_cast<int>((row[x] >> 8) & 0xFF);
                ib = static_cast<int>(row[x] & 0xFF);
            }
            // The phase follows the source column, which keeps the mask stripes unbroken across
            // pixel borders.
            const auto& phase = s_table[x % kScale];
            uint32_t* block = out + static_cast<size_t>(x) * kScale;
            for (int sy = 0; sy < kScale; ++sy) {
                uint32_t* o = block + sy * out_stride;
                for (int sx = 0; sx < kScale; ++sx) {
                    const auto& t = phase[sy][sx];
                    o[sx] = 0xFF000000u | static_cast<uint32_t>(t[0][ir]) << 16 | static_cast<uint32_t>(t[1][ig]) << 8 |
                            t[2][ib];
                }
            }
        }
    }
}

// The tables for the current mode and room for the output; false when
// nothing is to be filtered or no memory is left.
bool prepare(const uint32_t* pixels, int width, int height) {
    // Mode and size are checked before any work, so Off costs neither tables nor memory. The
    // largest input, 2048 x 2048, needs 67,108,864 output pixels; the product starts as size_t to
    // hold such sizes.
    const int mode = borvik_filter_mode;
    if (!pixels || width < 1 || width > kFilterMaxSide || height < 1 || height > kFilterMaxSide) return false;
    if (mode <= kOff || mode >= kFilterModes) return false;
    if (mode != s_table_mode) build_tables(mode);
    return ensure_buffer(static_cast<size_t>(kScale * kScale) * width * height);
}

}  // namespace

FilterStats filter_stats() { return s_stats; }

void filter_release() {
    if (s_texture) SDL_DestroyTexture(s_texture);
    s_texture = nullptr;
    s_texture_w = s_texture_h = 0;
}

}  // namespace borvik

// The texture stays owned by this cache, so the caller must not destroy it. The scale becomes 4
// only after a successful upload, so a caller that gets null can draw its own picture at scale 1.
SDL_Texture* borvik_filter_texture(SDL_Renderer* renderer, const uint32_t* pixels, int width, int height, int* scale) {
    using namespace borvik;
    if (scale) *scale = 1;
    if (!renderer || !prepare(pixels, width, height)) return nullptr;
    const int tw = width * kScale, th = height * kScale;
    // Only the size is compared, not the renderer, so a change of renderer needs a release first.
    if (!s_texture || s_texture_w != tw || s_texture_h != th) {
        filter_release();
        s_texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, tw, th);
        if (!s_texture) return nullptr;
        // Nearest sampling keeps the sub-pixel pattern from being blurred when the window scales
        // it.
        SDL_SetTextureScaleMode(s_texture, SDL_ScaleModeNearest);
        s_texture_w = tw;
        s_texture_h = th;
        ++s_stats.textures_made;
    }
    filter_rows(pixels, width, height, borvik_filter_mode);
    // The pitch is in bytes, hence the factor of four. The texture stays cached if the upload
    // fails, and the next call tries again.
    if (SDL_UpdateTexture(s_texture, nullptr, s_buffer, tw * static_cast<int>(sizeof(uint32_t))) != 0) return nullptr;
    if (scale) *scale = kScale;
    return s_texture;
}

void borvik_display_release() { borvik::filter_release(); }
