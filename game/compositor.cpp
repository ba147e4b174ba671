// The widescreen compositor: repeats the water around the puzzle boards to
// the left and right of the native picture, centres the scenes that have
// none, and declines (the runtime pillarboxes) when no water is known.
#include <algorithm>
#include <cstring>

#include "compositor.h"
#include "game_layer.h"
#include "game_ram.h"
#include "game_state.h"
#include "picture_scan.h"

namespace borvik {

namespace {

// Alpha is the top byte, so this is black at full opacity, not a cleared pixel.
constexpr uint32_t kOpaqueBlack = 0xFF000000u;
constexpr int32_t kHoldFrames = 4;  // unconfirmed frames painted with the old tile

// The Cake Land sparkle pattern: per row, the columns of colour B.
struct SparkleRow {
    // Row and columns are positions in a pattern 16 pixels wide; cake_land_tile stamps each column
    // twice, at c and at c + 16.
    int row;
    int columns[2];
};
constexpr SparkleRow kCakeSparkles[] = {{0, {12, 13}}, {1, {0, 1}},  {2, {5, 6}},   {5, {5, 6}},  {6, {0, 15}},
                                        {8, {1, 2}},   {9, {9, 10}}, {11, {6, 7}}, {13, {0, 15}}, {14, {4, 5}}};

// Relies on compose having checked that x0 + kNativeW fits in width; the copy itself has no bounds
// test.
void centre(uint32_t* canvas, int width, int height, int x0, const uint32_t* native) {
    for (int y = 0; y < height; ++y) {
        uint32_t* row = canvas + y * width;
        std::fill(row, row + width, kOpaqueBlack);
        std::memcpy(row + x0, native + y * kNativeW, kNativeW * sizeof(uint32_t));
    }
}

// Takes the frame when more than 95 percent of the counted pixels are black: at height 240 that is
// 224 rows of 255 columns, 57,120 pixels, and the limit is 224 * 24225 / 100 = 54,264. Column 0 is
// neither counted nor copied, so it stays black. The hold count restarts, but last_water and
// have_water are kept for the scene that follows.
bool black_frame(uint32_t* canvas, int width, int height, int x0, const uint32_t* native) {
    int count = 0;
    for (int y = 8; y <= height - 9; ++y)
        for (int x = 1; x < kNativeW; ++x) count += is_black(native[y * kNativeW + x]);
    if (count <= (height - 16) * 24225 / 100) return false;
    uncertain_frames = 0;
    for (int y = 0; y < height; ++y) {
        uint32_t* row = canvas + y * width;
        std::fill(row, row + width, kOpaqueBlack);
        std::memcpy(row + x0 + 1, native + y * kNativeW + 1, (kNativeW - 1) * sizeof(uint32_t));
    }
    return true;
}

// Looks for one column between 4 and 23 with at least 128 grey pixels and at least 128 magenta
// ones in the three columns to its left. At height 240 the scan covers rows 32-223, so grey must
// fill 128 of 192 rows. Starting at 4 keeps c - 3 off column 0.
bool grey_and_magenta(const uint32_t* native, int height) {
    if (height < 49) return false;
    for (int c = 4; c <= 23; ++c) {
        int grey = 0, magenta = 0;
        for (int y = 32; y <= height - 17; ++y) {
            const uint32_t* row = native + y * kNativeW;
            grey += is_grey(row[c]);
            magenta += is_magenta(row[c - 3]) + is_magenta(row[c - 2]) + is_magenta(row[c - 1]);
        }
        if (grey >= 128 && magenta >= 128) return true;
    }
    return false;
}

// Rebuilds the tile from a fixed pattern, taking only its two colours from the frame. Pale pixels
// must exceed 2048 first; then the blues of the left eight columns are tallied, 1600 pixels at
// height 240, where the commonest must pass 512 and the runner-up 16. Nothing shared is written
// until every test has passed, so a refusal leaves the old tile whole.
bool cake_land_tile(const uint32_t* native, int height) {
    if (height < 41 || peek(kRamWorld) != 2 || peek(kRamLevel) != 0) return false;
    int pale = 0;
    for (int y = 32; y <= height - 9; ++y)
        for (int x = 16; x <= 239; ++x) pale += is_pale(native[y * kNativeW + x]);
    if (pale <= 2048) return false;
    ColourTally<32> tally;
    for (int y = 32; y <= height - 9; ++y)
        for (int x = 0; x <= 7; ++x)
            if (is_blue(native[y * kNativeW + x])) tally.add(native[y * kNativeW + x]);
    const int a = tally.dominant(), b = tally.second();
    if (a < 0 || tally.count[a] <= 512 || b < 0 || tally.count[b] <= 16) return false;
    const uint32_t background = tally.colour[a], sparkle = tally.colour[b];
    std::fill(last_water, last_water + kWaterW * kWaterH, background);
    for (const SparkleRow& s : kCakeSparkles)
        for (int c : s.columns) {
            last_water[s.row * kWaterW + c] = sparkle;
            last_water[s.row * kWaterW + c + 16] = sparkle;
        }
    have_water = 1;
    uncertain_frames = 0;
    return true;
}

}  // namespace

// With edge_mask only native columns 8-247 are copied and water covers the eight on each side. For
// x0 = 72 the copy then runs from canvas column 80 up to 320, starting at native column 8. Water
// is looked up by x - x0, negative on the left, so the tile stays in phase with the native picture
// wherever it is placed.
void paint_canvas(uint32_t* canvas, int width, int height, int x0, const uint32_t* native, bool edge_mask) {
    const int first = edge_mask ? 8 : 0, last = edge_mask ? 247 : kNativeW - 1;
    const int from = std::clamp(x0 + first, 0, width), to = std::clamp(x0 + last + 1, 0, width);
    for (int y = 0; y < height; ++y) {
        uint32_t* row = canvas + y * width;
        for (int x = 0; x < from; ++x) row[x] = water_at(last_water, y, x - x0);
        if (to > from)
            std::memcpy(row + from, native + y * kNativeW + (from - x0), (to - from) * sizeof(uint32_t));
        for (int x = to; x < width; ++x) row[x] = water_at(last_water, y, x - x0);
    }
}

// The first rule that matches paints the whole canvas and returns 1; 0 means the frame is
// declined. The order matters: scenes that must be centred are caught before the water rules can
// learn a tile from them.
int compose(uint32_t* canvas, int width, int height, int x0, const uint32_t* native, void*) {
    if (!enabled) return 0;
    // The native picture has 240 rows, and every rule assumes it fits the canvas.
    if (!canvas || !native || height < 1 || height > 240 || x0 < 0 || x0 + kNativeW > width) return 0;
    // Leaves the tile and the hold count untouched, so they carry over to the first frame after
    // the boss scene.
    if (boss_presentation != 0) {
        centre(canvas, width, height, x0, native);
        return 1;
    }
    if (black_frame(canvas, width, height, x0, native)) return 1;
    if (grey_and_magenta(native, height)) {
        clear_water_tracking();
        centre(canvas, width, height, x0, native);
        return 1;
    }
    if (cake_land_tile(native, height)) {
        paint_canvas(canvas, width, height, x0, native, false);
        return 1;
    }
    const int world = peek(kRamWorld);
    // A refusal here is not final: the frame still goes through open_water below.
    if ((world == 3 || world == 4) && sampled_water(canvas, width, height, x0, native, world)) return 1;
    const OpenWater found = open_water(native, height);
    if (found.tile) {
        have_water = 1;
        uncertain_frames = 0;
        paint_canvas(canvas, width, height, x0, native, false);
        return 1;
    }
    // The hold: a confirmed scene keeps its tile; an unconfirmed one keeps it
    // for a few frames, over the native edges too, then gives way.
    if (have_water && found.confirmed) {
        uncertain_frames = 0;
        paint_canvas(canvas, width, height, x0, native, false);
        return 1;
    }
    if (!have_water) return 0;
    // The old count is tested, so values 0 to 3 paint and 4 declines. It stops at INT32_MAX
    // instead of overflowing, and goes back to zero when water is found or confirmed.
    const int32_t n = uncertain_frames;
    if (n < INT32_MAX) uncertain_frames = n + 1;
    if (n >= kHoldFrames) return 0;
    paint_canvas(canvas, width, height, x0, native, true);
    return 1;
}

}  // namespace borvik
