// Open water: a 32 x 16 tile that repeats in phase with the picture, found
// from the native picture alone in four ways, in this order: a periodic
// border, blocks mined along the water, a border band, a repeated block.
#include <cstring>
#include <initializer_list>

#include "compositor.h"
#include "game_state.h"
#include "picture_scan.h"

namespace borvik {

namespace {

// Turns one frame's pixels into a water tile in last_water. open_water measures the whole picture
// once; the measurements decide whether the scene counts as water and supply the band for the
// periodic border. The searches then run one after another until one succeeds, and they all leave
// out the rows above 32 and the last 8 rows. The miner assembles its tile and writes last_water
// itself, while the others only yield a position from which open_water copies 16 rows. If they all
// fail, last_water keeps its previous content.
constexpr int kBand = 16;
constexpr int kMaxBlocks = 32;

const uint32_t* px(const uint32_t* native, int y, int x) { return native + y * kNativeW + x; }

bool same(const uint32_t* a, const uint32_t* b, int n) { return std::memcmp(a, b, n * sizeof(uint32_t)) == 0; }

// Bands are 16 rows from 32 on, ending by row h - 9.
int band_count(int h) { return h - 8 >= 48 ? (h - 8 - 32) / kBand : 0; }
// At h = 240 there are (240 - 40) / 16 = 12 bands, the last on rows 208-223. Each starts on a
// multiple of 16, so its first row is row 0 of the tile.
int band_row(int i) { return 32 + kBand * i; }

using Source = WaterSource;

struct Measures {
    // Rows whose columns 0-31 equal columns 224-255.
    int edge_rows = 0;
    int best_band = 0;  // row of the first band with the most matches
    int best_count = 0;
    // Taken on an 8-pixel grid: 25 rows of 32 samples at h = 240, so at most 800.
    int blue_samples = 0;
    int white = 0;
    int left_blue = 0;
};

Measures measure(const uint32_t* native, int h) {
    Measures m;
    if (h >= 41) {
        for (int r = 32; r <= h - 9; ++r) m.edge_rows += same(px(native, r, 0), px(native, r, 224), 32);
        for (int y = 32; y < h - 8; y += 8)
            for (int x = 0; x <= 248; x += 8) m.blue_samples += is_blue(*px(native, y, x));
        for (int y = 32; y <= h - 9; ++y)
            for (int x = 0; x <= 7; ++x) m.left_blue += is_blue(*px(native, y, x));
    }
    for (int y = 8; y <= 15 && y < h; ++y)
        for (int x = 8; x <= 47; ++x) m.white += is_white(*px(native, y, x));
    if (h >= 56) {
        const int bands = band_count(h);
        for (int i = 0; i < bands; ++i) {
            const int a = band_row(i);
            int count = 0;
            for (int j = 0; j < bands; ++j) {
                const int b = band_row(j);
                // Band b must show the left 32 columns of band a at both picture edges, so a band
                // matches even itself only if its own two edges agree.
                bool match = true;
                for (int k = 0; k < kBand && match; ++k)
                    match = same(px(native, a + k, 0), px(native, b + k, 0), 32) &&
                            same(px(native, a + k, 0), px(native, b + k, 224), 32);
                count += match;
            }
            // Strictly greater, so the upper band wins a tie.
            if (count > m.best_count) {
                m.best_count = count;
                m.best_band = a;
            }
        }
    }
    return m;
}

bool confirmed(const Measures& m, int h) {
    // One of the three signs is enough. The last asks for 90% of the left 8 columns: at h = 240
    // the limit is (17280 - 2880) / 10 = 1440 of 1600 pixels.
    return m.blue_samples > 255 || (m.blue_samples >= 32 && m.white > 14) || m.left_blue >= (72 * h - 2880) / 10;
}

// The two most frequent blue colours of a rectangle, by first appearance on ties.
struct Pair {
    bool two = false;
    uint32_t d = 0, s = 0;
};

// Both bounds are inclusive. With fewer than two blue colours `two` stays false, and callers must
// test it before they use s.
Pair blue_pair(const uint32_t* native, int y0, int y1, int x0, int x1) {
    ColourTally<64> tally;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            if (is_blue(*px(native, y, x))) tally.add(*px(native, y, x));
    Pair p;
    const int d = tally.dominant(), s = tally.second();
    if (d >= 0) p.d = tally.colour[d];
    if (s >= 0) p.two = true, p.s = tally.colour[s];
    return p;
}

// Mining: each 8 x 8 cell of the tile is the block that recurs most along
// the water in that phase.
bool mine(const uint32_t* native, int h) {
    const Pair c = blue_pair(native, 32, h - 9, 0, 7);
    if (!c.two) return false;
    uint32_t tile[kWaterH * kWaterW];
    for (int R = 0; R < 2; ++R) {
        // The scan below tests its limit only after a pass, so this check keeps the first pass, at
        // row 32 + 8 * R, off the bottom 8 rows. Heights under 56 fail here by R = 1 at the
        // latest.
        if (8 * R > h - 48) return false;
        for (int C = 0; C < 32; C += 8) {
            uint32_t blocks[kMaxBlocks][64];
            int counts[kMaxBlocks];
            int listed = 0;
            // Steps of 16 rows and 32 columns keep the phase: R = 1, C = 8 visits columns 8, 40,
            // 72 and so on of rows 40, 56, 72.
            for (int t = 32 + 8 * R;; t += 16) {
                for (int x = C; x <= C + 224; x += 32) {
                    uint32_t block[64];
                    int second = 0;
                    bool ok = true;
                    for (int i = 0; i < 8 && ok; ++i)
                        for (int j = 0; j < 8; ++j) {
                            const uint32_t p = *px(native, t + i, x + j);
                            if (p != c.d && p != c.s) {
                                ok = false;
                                break;
                            }
                            second += p == c.s;
                            block[i * 8 + j] = p;
                        }
                    // The second colour must fill 2 to 16 of the 64 pixels, which rejects plain
                    // blocks and evenly mixed ones.
                    if (!ok || second < 2 || second > 16) continue;
                    int k = 0;
                    while (k < listed && !same(blocks[k], block, 64)) ++k;
                    // Once 32 different blocks are listed, new ones are dropped, but those already
                    // listed go on counting.
                    if (k < listed) {
                        ++counts[k];
                    } else if (listed < kMaxBlocks) {
                        std::memcpy(blocks[listed], block, sizeof block);
                        counts[listed++] = 1;
                    }
                }
                // The last pass starts no lower than h - 16: at h = 240 and R = 0 that is row 224,
                // whose block ends on row 231.
                if (t > h - 32) break;
            }
            int best = -1;
            for (int k = 0; k < listed; ++k)
                if (best < 0 || counts[k] > counts[best]) best = k;
            // Every cell needs a block seen at least twice. The tile is still local here, so
            // giving up leaves last_water as it was.
            if (best < 0 || counts[best] < 2) return false;
            for (int i = 0; i < 8; ++i) std::memcpy(&tile[(8 * R + i) * kWaterW + C], &blocks[best][i * 8], 8 * sizeof(uint32_t));
        }
    }
    std::memcpy(last_water, tile, sizeof tile);
    return true;
}

bool band_sides_equal(const uint32_t* native, int a, int b) {
    for (int k = 0; k < kBand; ++k)
        if (!same(px(native, a + k, 0), px(native, b + k, 0), 16) ||
            !same(px(native, a + k, 240), px(native, b + k, 240), 16))
            return false;
    return true;
}

// A band whose left and right 16 columns are all blue, not one colour, and
// recur down the picture more often than any band so far.
int border_band(const uint32_t* native, int h, int best_so_far) {
    int chosen = -1;
    const int bands = band_count(h);
    for (int i = 0; i < bands; ++i) {
        const int a = band_row(i);
        const uint32_t first = *px(native, a, 0);
        bool blue = true, varied = false;
        for (int k = 0; k < kBand && blue; ++k)
            for (int x : {0, 240})
                for (int j = 0; j < 16; ++j) {
                    const uint32_t p = *px(native, a + k, x + j);
                    blue = blue && is_blue(p);
                    varied = varied || p != first;
                }
        if (!blue || !varied) continue;
        int count = 0;
        for (int j = 0; j < bands; ++j) count += band_sides_equal(native, a, band_row(j));
        // The band counts itself, so 3 means two others share its sides. best_so_far begins with
        // the count from the periodic measurement, which a border band therefore has to beat.
        if (count >= 3 && count > best_so_far) {
            chosen = a;
            best_so_far = count;
        }
    }
    return chosen;
}

bool block_equal(const uint32_t* native, int t, int x, int b, int x2) {
    for (int k = 0; k < kBand; ++k)
        if (!same(px(native, t + k, x), px(native, b + k, x2), 32)) return false;
    return true;
}

// A two-colour 32 x 16 block that recurs across and down the picture.
bool repeated_block(const uint32_t* native, int h, int* top, int* left) {
    // Unlike the miner, this takes its two colours from the full width of the picture.
    const Pair c = h >= 41 ? blue_pair(native, 32, h - 9, 0, kNativeW - 1) : Pair{};
    if (h < 56 || !c.two) return false;
    int best = 0;
    for (int t = 32;; t += 4) {
        for (int x = 0; x <= 224; x += 8) {
            const uint32_t corner = *px(native, t, x);
            bool ok = true, varied = false;
            for (int k = 0; k < kBand && ok; ++k)
                for (int j = 0; j < 32; ++j) {
                    const uint32_t p = *px(native, t + k, x + j);
                    if (p != c.d && p != c.s) {
                        ok = false;
                        break;
                    }
                    varied = varied || p != corner;
                }
            if (!ok || !varied) continue;
            int count = 0;
            // Only positions in the same phase are compared: t = 52 gives b = 36, 52, 68 and so
            // on. The block itself is among them, so the final minimum of 3 means two more copies.
            for (int b = 32 + t % 16; b + kBand <= h - 8; b += kBand)
                for (int x2 = x % 32; x2 <= 224; x2 += 32) count += block_equal(native, t, x, b, x2);
            if (count > best) {
                best = count;
                *top = t;
                *left = x;
            }
        }
        if (t > h - 28) break;
    }
    // On failure top and left may already hold a weaker candidate; the caller must not use them
    // then.
    return best >= 3;
}

}  // namespace

OpenWater open_water(const uint32_t* native, int h) {
    const Measures m = measure(native, h);
    const bool scene = confirmed(m, h);
    Source source = Source::kNone;
    int a = 0, x = 0;
    // This is the one way that works without a confirmed scene.
    if (h >= 56 && m.edge_rows >= 64 && m.best_count >= 3) {
        source = Source::kPeriodic;
        a = m.best_band;
    }
    if (source == Source::kNone && scene && h >= 41 && mine(native, h)) source = Source::kMined;
    if (source == Source::kNone && scene && h >= 56) {
        const int band = border_band(native, h, m.best_count);
        if (band >= 0) {
            source = Source::kBorderBand;
            a = band;
        }
    }
    if (source == Source::kNone && scene && repeated_block(native, h, &a, &x)) source = Source::kRepeated;
    if (source == Source::kNone) return {false, scene, source};
    for (int k = 0; k < kBand && source != Source::kMined; ++k) {
        // The position modulo the tile size keeps the phase: a block found at row 36, column 40
        // starts at tile row 4, column 8.
        uint32_t* row = last_water + ((a + k) % kWaterH) * kWaterW;
        const uint32_t* pic = px(native, a + k, 0);
        if (source == Source::kPeriodic) {
            std::memcpy(row, pic, 32 * sizeof(uint32_t));
        } else if (source == Source::kBorderBand) {
            std::memcpy(row, pic, 16 * sizeof(uint32_t));
            // Column 240 is 16 modulo 32, so the right edge of the picture supplies the right half
            // of the tile.
            std::memcpy(row + 16, pic + 240, 16 * sizeof(uint32_t));
        } else {
            for (int j = 0; j < 32; ++j) row[(x + j) % 32] = pic[x + j];
        }
    }
    return {true, scene, source};
}

}  // namespace borvik
