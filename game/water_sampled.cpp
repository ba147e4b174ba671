// The water of Toy Land and the Special Zones: a 16 x 16 two-colour pattern
// tiled in phase with the background. Toy Land animates it by changing the
// pattern memory behind the same tiles, so its tile keeps, per cell, where
// the pixel comes from in the background and is repainted every frame; the
// Special Zones' tile is copied from the picture.
#include <initializer_list>

#include "compositor.h"
#include "game_ram.h"
#include "game_state.h"
#include "picture_scan.h"
#include "runtime/render.h"

namespace borvik {

namespace {

// Finds a patch of water in the picture, turns it into the tile in last_water and paints the
// canvas with it. sampled_water first looks for a whole 16 x 16 block and, if none is usable, may
// assemble the pattern from four 8 x 8 quarters. What was learned stays in the toy_water arrays
// and last_water between frames, with toy_water_ready and have_water marking it usable, so
// painting goes on while no water can be found. The world number selects between replaying pattern
// memory and copying pixels.
constexpr int kSpecial = 4;

// Where a screen pixel's background comes from.
struct BgSource {
    uint16_t pattern;  // low-plane byte; the high plane is 8 further
    uint8_t palette;   // 0-3
    uint8_t bit;       // 7 for the leftmost pixel of a tile
};

BgSource bg_source(int x, int y) {
    const int bx = ziz_render_line_scroll_x(y) + x;
    const int by = ziz_render_line_scroll_y(y) % 480;
    const int base = 0x2000 + ((bx & 0x100) ? 0x400 : 0) + (by >= 240 ? 0x800 : 0);
    const int ty = by % 240;
    const int column = (bx / 8) % 32, row = ty / 8;
    const uint8_t tile = ziz_render_nametable(static_cast<uint16_t>(base + row * 32 + column));
    const uint8_t attribute = ziz_render_nametable(static_cast<uint16_t>(base + 0x3C0 + (ty / 32) * 8 + column / 4));
    BgSource s;
    // An attribute byte holds four 2-bit palettes, one per 2 x 2 tiles; column 2, row 2 gives a
    // shift of 2 + 4 = 6.
    s.palette = static_cast<uint8_t>((attribute >> ((column & 2) + 2 * (row & 2))) & 3);
    s.pattern = static_cast<uint16_t>(ziz_render_line_bg_table(y) + tile * 16 + by % 8);
    s.bit = static_cast<uint8_t>(7 - bx % 8);
    return s;
}

uint32_t colour_of(uint16_t pattern, uint8_t palette, uint8_t bit) {
    const int lo = (ziz_render_chr(pattern) >> bit) & 1;
    const int hi = (ziz_render_chr(static_cast<uint16_t>(pattern + 8)) >> bit) & 1;
    const int value = lo + 2 * hi;
    // Value 0 is the shared background colour whatever the palette; palette 2 with value 3 is
    // entry 11.
    return ziz_render_color(value ? palette * 4 + value : 0);
}

// Stores where a pixel comes from in the cell; returns its colour.
uint32_t learn_cell(int cell, const BgSource& s) {
    // The address is kept rather than the colour, so a later repaint picks up whatever pattern
    // memory holds by then.
    toy_water_pattern[cell] = s.pattern;
    toy_water_palette[cell] = s.palette;
    toy_water_bit[cell] = s.bit;
    return colour_of(s.pattern, s.palette, s.bit);
}

// While the bit is clear, the picture's first 8 columns show no background, so the water searches
// must not read them.
bool leftmost_shown(int line) { return (ziz_render_line_mask(line) & 0x02) != 0; }

// The two water colours of the left edge, either possibly missing.
struct WaterColours {
    bool has_primary = false, has_secondary = false;
    uint32_t primary = 0, secondary = 0;

    bool allows(uint32_t p) const {
        // Without a primary colour there is nothing to compare with, so the filter lets everything
        // through.
        if (!has_primary) return true;
        return p == primary || (has_secondary && p == secondary);
    }
};

// A block's pixels: all blue (and of the water colours in the Special
// Zones), and at most two distinct colours with their counts per row.
struct BlockColours {
    // While this is false the other fields may be partly filled, because block_colours returns at
    // the first pixel that does not fit.
    bool ok = false;  // every pixel qualifies and at most two colours
    int distinct = 0;
    uint32_t colour[2] = {0, 0};
    int count[2] = {0, 0};
    int row_count[16][2] = {};
};

BlockColours block_colours(const uint32_t* native, int t, int x, int size, int world, const WaterColours& water) {
    BlockColours b;
    for (int i = 0; i < size; ++i)
        for (int j = 0; j < size; ++j) {
            const uint32_t p = native[(t + i) * kNativeW + x + j];
            if (!is_blue(p) || (world == kSpecial && !water.allows(p))) return b;
            int k = 0;
            while (k < b.distinct && b.colour[k] != p) ++k;
            if (k == b.distinct) {
                if (b.distinct == 2) return b;
                b.colour[b.distinct++] = p;
            }
            ++b.count[k];
            ++b.row_count[i][k];
        }
    b.ok = true;
    return b;
}

// A two-colour block with a sparse minority colour spread over its rows.
bool two_colour_pattern(const BlockColours& b, int size, int min_minority, int max_minority, int max_per_row, int world,
                        const WaterColours& water) {
    if (!b.ok || b.distinct != 2) return false;
    // On equal counts the second colour seen is taken as the minority.
    const int minority = b.count[0] < b.count[1] ? 0 : 1;
    const int majority = 1 - minority;
    if (b.count[minority] < min_minority || b.count[minority] > max_minority) return false;
    // In the Special Zones the majority must be the main colour of the left edge, so a block with
    // the two colours swapped is refused.
    if (world == kSpecial && water.has_primary && b.colour[majority] != water.primary) return false;
    for (int i = 0; i < size; ++i)
        if (b.row_count[i][minority] > max_per_row) return false;
    return true;
}

bool board_seen(const uint32_t* native, int height, int world) {
    if (height >= 41) {
        int count = 0;
        for (int y = 32; y < height - 8; y += 4)
            for (int x = 16; x <= 236; x += 4) {
                const uint32_t p = native[y * kNativeW + x];
                count += is_bright_green(p) || (world == kSpecial && is_bright_magenta(p));
            }
        // The grid has 56 samples per row, so more than two full rows' worth must match.
        if (count > 128) return true;
    }
    return world == kSpecial && peek(kRamLevelNumber) < 30;
}

WaterColours water_colours(const uint32_t* native, int height) {
    WaterColours w;
    if (height < 25) return w;
    ColourTally<32> tally;
    for (int y = 16; y <= height - 9; ++y) {
        // Hidden lines are left out so that they cannot add a false edge colour.
        if (!leftmost_shown(y)) continue;
        for (int x = 0; x <= 3; ++x)
            if (is_blue(native[y * kNativeW + x])) tally.add(native[y * kNativeW + x]);
    }
    const int d = tally.dominant(), s = tally.second();
    if (d >= 0) w.has_primary = true, w.primary = tally.colour[d];
    if (s >= 0) w.has_secondary = true, w.secondary = tally.colour[s];
    return w;
}

struct Block {
    bool found = false;
    int t = 0, x = 0;
};

Block find_block(const uint32_t* native, int height, int world, const WaterColours& water) {
    // The first pass runs without a limit check; the caller's minimum height of 40 keeps its rows
    // 16-31 above the last 8.
    for (int t = 16; t == 16 || t + 16 <= height - 8; t += 8) {
        for (int x = leftmost_shown(t) ? 0 : 8; x <= 240; x += 8) {
            const BlockColours b = block_colours(native, t, x, 16, world, water);
            if (two_colour_pattern(b, 16, 8, 48, 4, world, water)) return {true, t, x};
        }
    }
    return {};
}

void learn_block(const uint32_t* native, const Block& b, int world) {
    if (world == kSpecial) {
        // The pattern is 16 wide and the tile 32, so each pixel is written twice. For b.x = 8, j =
        // 0 goes to column 8 and j = 16, the same pixel, to column 24.
        for (int i = 0; i < 16; ++i)
            for (int j = 0; j < 32; ++j)
                last_water[((b.t + i) % 16) * kWaterW + (b.x + j) % 32] = native[(b.t + i) * kNativeW + b.x + j % 16];
    } else {
        toy_water_sample(1, b.x, b.t);
    }
}

// Searches one 8 x 8 phase of the 16 x 16 pattern.
Block find_phase_block(const uint32_t* native, int height, int phase, int world, const WaterColours& water,
                       bool has_edge, uint32_t edge) {
    // Phases 0 to 3 are the upper left, upper right, lower left and lower right quarters. The
    // steps of 16 below stay within one quarter.
    const int row0 = 8 * (phase / 2), column0 = 8 * (phase % 2);
    if (height - 8 < row0 + 8) return {};
    Block plain;
    for (int t = row0; t == row0 || t + 8 <= height - 8; t += 16) {
        for (int x = column0; x <= 248; x += 16) {
            if (x == 0 && !leftmost_shown(t)) continue;
            const BlockColours b = block_colours(native, t, x, 8, world, water);
            if (!b.ok) continue;
            // A plain block in the edge colour is only a fallback: the first is remembered while
            // the search goes on for one with both colours.
            if (b.distinct == 1 && has_edge && b.colour[0] == edge) {
                if (!plain.found) plain = {true, t, x};
            } else if (two_colour_pattern(b, 8, 2, 12, 2, world, water)) {
                return {true, t, x};
            }
        }
    }
    return plain;
}

void phase_search(const uint32_t* native, int height, int world, const WaterColours& water) {
    bool has_edge = false;
    uint32_t edge = 0;
    if (height >= 9) {
        // This tally includes rows 0-15 and does not ask whether the left columns are shown,
        // unlike water_colours.
        ColourTally<32> tally;
        for (int y = 0; y <= height - 9; ++y)
            for (int x = 0; x <= 3; ++x)
                if (is_blue(native[y * kNativeW + x])) tally.add(native[y * kNativeW + x]);
        const int d = tally.dominant();
        if (d >= 0) has_edge = true, edge = tally.colour[d];
    }
    Block blocks[4];
    for (int p = 0; p < 4; ++p) blocks[p] = find_phase_block(native, height, p, world, water, has_edge, edge);
    // A missing right quarter borrows the left one of the same half. Without a left quarter the
    // search ends before anything is written.
    if (!blocks[1].found) blocks[1] = blocks[0];
    if (!blocks[3].found) blocks[3] = blocks[2];
    for (const Block& b : blocks)
        if (!b.found) return;
    for (int p = 0; p < 4; ++p) {
        const Block& b = blocks[p];
        for (int i = 0; i < 8; ++i)
            for (int j = 0; j < 8; ++j) {
                const int row = 8 * (p / 2) + i, column = 8 * (p % 2) + j;
                const BgSource source = bg_source(b.x + j, b.t + i);
                // Each pixel goes into both halves of the tile. Blocks already lie in phase, so no
                // wrapping is needed: quarter 3 fills rows 8-15 of columns 8-15 and 24-31.
                for (int cell : {row * kWaterW + column, row * kWaterW + 16 + column}) {
                    learn_cell(cell, source);
                    if (world == kSpecial) last_water[cell] = native[(b.t + i) * kNativeW + b.x + j];
                }
            }
    }
    // Set after all cells are filled, so a failed search leaves the earlier water in use.
    have_water = 1;
    toy_water_ready = 1;
}

}  // namespace

// With learn set, the 16 x 16 block at (x, y) is stored twice across the tile; otherwise x and y
// are ignored and the stored cells are coloured anew. The result is the colour of the last cell
// handled.
uint32_t toy_water_sample(int learn, int x, int y) {
    uint32_t colour = 0;
    if (learn) {
        for (int i = 0; i < 16; ++i)
            for (int j = 0; j < 32; ++j) {
                const int cell = ((y + i) % 16) * kWaterW + (x + j) % 32;
                colour = learn_cell(cell, bg_source(x + j % 16, y + i));
                last_water[cell] = colour;
            }
    } else {
        for (int cell = 0; cell < kWaterW * kWaterH; ++cell) {
            colour = colour_of(toy_water_pattern[cell], toy_water_palette[cell], toy_water_bit[cell]);
            last_water[cell] = colour;
        }
    }
    return colour;
}

bool sampled_water(uint32_t* canvas, int width, int height, int x0, const uint32_t* native, int world) {
    const bool board = board_seen(native, height, world);
    const WaterColours water = water_colours(native, height);
    const Block found = height >= 40 ? find_block(native, height, world, water) : Block{};
    // A block alone is not enough: either water was learned before or the board is in view now,
    // which keeps other blue patterns from starting the effect.
    if (found.found && (toy_water_ready || board)) {
        learn_block(native, found, world);
        have_water = 1;
        toy_water_ready = 1;
        uncertain_frames = 0;
        paint_canvas(canvas, width, height, x0, native, false);
        return true;
    }
    // Toy Land needs this search only until its cells are known; the Special Zones repeat it
    // because their tile is a copy of the picture.
    if (board && (!toy_water_ready || world == kSpecial)) phase_search(native, height, world, water);
    if (toy_water_ready && have_water) {
        // The Special Zones are left out because learn_block does not fill their cells, and a
        // repaint would overwrite the copied tile.
        if (world != kSpecial) toy_water_sample(0, 0, 0);
        uncertain_frames = 0;
        paint_canvas(canvas, width, height, x0, native, false);
        return true;
    }
    return false;
}

}  // namespace borvik
