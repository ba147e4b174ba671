// Flash guard: limits how fast the mean colour of the presented picture may
// change. A frame whose mean jumps by more than the limit from the frame
// last shown is moved only part of the way towards the new picture; while
// large changes keep reversing direction (a flashing sequence) it goes on
// doing so for a while.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "menu/argb_rows.h"
#include "menu/frame_effects.h"

namespace {

constexpr int kDefaultLimit = 12;
// Counted in applied frames, not in time. A reversal sets it and the same call already takes one
// off, so the reversal frame and the 43 after it are toned down without the two-frame bound in
// plinth_flash_guard_apply.
constexpr int kEpisodeFrames = 45;

struct Mean {
    int32_t c[3];  // blue, green, red
};

using argb_rows::load;
using argb_rows::store;

// Every fourth pixel of every second row.
Mean frame_mean(uint32_t* pixels, int width, int height, int stride) {
    uint64_t sum[3] = {0, 0, 0};
    uint64_t samples = 0;
    for (int y = 0; y < height; y += 2) {
        const uint8_t* row = argb_rows::row(pixels, stride, y);
        for (int x = 0; x < width; x += 4) {
            const uint32_t p = load(row, x);
            for (int ch = 0; ch < 3; ++ch) sum[ch] += (p >> (8 * ch)) & 0xFF;
            ++samples;
        }
    }
    samples = std::max<uint64_t>(samples, 1);
    return {{int32_t(sum[0] / samples), int32_t(sum[1] / samples), int32_t(sum[2] / samples)}};
}

// The widest single channel decides, so a jump in red alone weighs as much as one in grey: (10,
// 20, 30) against (12, 50, 25) gives 30.
int largest_difference(const int32_t* a, const int32_t* b) {
    int d = 0;
    for (int ch = 0; ch < 3; ++ch) d = std::max(d, std::abs(a[ch] - b[ch]));
    return d;
}

// Drops the stride padding, so `previous` must already hold width x height pixels.
void keep_frame(PlinthFlashGuard* g, uint32_t* pixels, int width, int height, int stride) {
    for (int y = 0; y < height; ++y)
        memcpy(g->previous + size_t(y) * size_t(width), argb_rows::row(pixels, stride, y), size_t(width) * 4);
}

}  // namespace

PlinthFlashGuard* plinth_flash_guard_create() {
    auto* g = static_cast<PlinthFlashGuard*>(calloc(1, sizeof(PlinthFlashGuard)));
    if (g) g->limit = kDefaultLimit;
    return g;
}

void plinth_flash_guard_destroy(PlinthFlashGuard* guard) {
    if (!guard) return;
    free(guard->previous);
    free(guard);
}

// Anything below 1 becomes 0, which switches the guard off, and anything above 255 becomes 255,
// the largest difference two channel means can have.
void plinth_flash_guard_set_limit(PlinthFlashGuard* guard, int limit) {
    if (guard) guard->limit = limit < 1 ? 0 : std::min(limit, 255);
}

int plinth_flash_guard_get_limit(const PlinthFlashGuard* guard) { return guard ? guard->limit : 0; }

// Forgets the picture and the flashing state but keeps the buffer, its size, the limit and the
// running statistics.
void plinth_flash_guard_reset(PlinthFlashGuard* guard) {
    if (!guard) return;
    guard->valid = 0;
    guard->hold_run = 0;
    guard->direction = 0;
    guard->flash_countdown = 0;
}

int plinth_flash_guard_apply(PlinthFlashGuard* g, uint32_t* pixels, int width, int height, int stride) {
    if (!g || !pixels || width < 1 || height < 1 || stride / 4 < width || g->limit == 0) return 0;
    if (!g->previous || g->width != width || g->height != height) {
        const size_t need = size_t(width) * size_t(height);
        if (g->capacity < need) {
            // The buffer grows but does not shrink. If realloc fails, the old buffer and size
            // stay, the frame passes untouched and the next call tries again.
            auto* grown = static_cast<uint32_t*>(realloc(g->previous, need * sizeof(uint32_t)));
            if (!grown) return 0;
            g->previous = grown;
            g->capacity = need;
        }
        g->width = width;
        g->height = height;
        plinth_flash_guard_reset(g);
    }

    ++g->frames;
    const Mean m = frame_mean(pixels, width, height, stride);
    if (g->valid) {
        const int d = largest_difference(m.c, g->last_mean);
        g->peak = std::max(g->peak, d);
        // The summed change gives the direction. Red up 20 with blue down 20 is a large change but
        // sums to 0, so it neither sets nor reverses a direction.
        const int s = (m.c[0] - g->last_mean[0]) + (m.c[1] - g->last_mean[1]) + (m.c[2] - g->last_mean[2]);
        if (d >= g->limit && s != 0) {
            const int direction = s > 0 ? 1 : -1;
            if (g->direction != 0 && direction != g->direction) {
                // A flashing sequence counts once, at its first reversal; later reversals refill
                // the countdown.
                if (g->flash_countdown == 0) ++g->flashes;
                g->flash_countdown = kEpisodeFrames;
            }
            g->direction = direction;
        }
    }
    if (g->flash_countdown > 0) --g->flash_countdown;
    // last_mean follows the incoming pictures, while held_mean below follows what was shown.
    // Flashes are therefore still detected while the output is toned down.
    memcpy(g->last_mean, m.c, sizeof m.c);

    if (!g->valid) {
        keep_frame(g, pixels, width, height, stride);
        memcpy(g->held_mean, m.c, sizeof m.c);
        g->valid = 1;
        g->hold_run = 0;
        return 0;
    }

    const int h = largest_difference(g->held_mean, m.c);
    // A lone cut is softened for two frames, then shown in full; flashing lifts that bound. With
    // limit 12, going from black to grey 112 gives f = 3072 / 112 = 27 and shows 11, then f = 3072
    // / 101 = 30 and shows 22, and the third frame shows 112.
    if (h > g->limit && (g->hold_run < 2 || g->flash_countdown > 0)) {
        const int f = std::clamp(g->limit * 256 / h, 1, 255);
        for (int y = 0; y < height; ++y) {
            uint8_t* row = argb_rows::row(pixels, stride, y);
            uint32_t* held = g->previous + size_t(y) * size_t(width);
            for (int x = 0; x < width; ++x) {
                const uint32_t cur = load(row, x);
                uint32_t out = cur & 0xFF000000u;
                for (int shift = 0; shift <= 16; shift += 8) {
                    const int hc = int((held[x] >> shift) & 0xFF), cc = int((cur >> shift) & 0xFF);
                    out |= uint32_t(hc + (((cc - hc) * f) >> 8)) << shift;
                }
                store(row, x, out);
                // The toned pixel becomes the new starting point, so the next frame moves on from
                // what was seen.
                held[x] = out;
            }
        }
        // Measured again from the written pixels, because rounding makes the result differ
        // slightly from the calculated step.
        const Mean shown = frame_mean(pixels, width, height, stride);
        memcpy(g->held_mean, shown.c, sizeof shown.c);
        ++g->hold_run;
        ++g->attenuated;
        return 1;
    }
    g->hold_run = 0;
    keep_frame(g, pixels, width, height, stride);
    memcpy(g->held_mean, m.c, sizeof m.c);
    return 0;
}

// A null guard gives all zeros. The peak is the largest jump between incoming means, before any
// toning.
void plinth_flash_guard_get_stats(const PlinthFlashGuard* guard, PlinthFlashGuardStats* out) {
    if (!out) return;
    *out = {};
    if (!guard) return;
    out->frames = guard->frames;
    out->attenuated = guard->attenuated;
    out->flashes = guard->flashes;
    out->peak = guard->peak;
    out->flashing = guard->flash_countdown > 0;
}
