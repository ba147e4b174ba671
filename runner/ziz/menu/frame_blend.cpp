// Frame blend: each presented frame mixed half and half with the frame
// before it, so that what a game shows on alternate frames is seen at half
// strength on both.
#include <cstdlib>
#include <cstring>

#include "menu/argb_rows.h"
#include "menu/frame_effects.h"

namespace {

// The per-byte average rounded down, alpha included.
uint32_t mix(uint32_t a, uint32_t b) { return (a & b) + (((a ^ b) >> 1) & 0x7F7F7F7Fu); }

bool bad_input(const PlinthFrameBlend* state, const uint32_t* pixels, int width, int height, int stride) {
    return !state || !pixels || width < 1 || height < 1 || stride / 4 < width;
}

// Makes room for a frame of a new size and forgets what was held; false
// when memory is short (nothing changes then).
bool take_size(PlinthFrameBlend* state, int width, int height) {
    const size_t need = size_t(width) * size_t(height);
    if (state->capacity < need) {
        auto* grown = static_cast<uint32_t*>(realloc(state->previous, need * sizeof(uint32_t)));
        if (!grown) return false;
        state->previous = grown;
        state->capacity = need;
    }
    state->width = width;
    state->height = height;
    state->valid = 0;
    return true;
}

bool same_size(const PlinthFrameBlend* state, int width, int height) {
    return state->previous && state->width == width && state->height == height;
}

int blend_frame(PlinthFrameBlend* state, uint32_t* pixels, int width, int height, int stride, bool holding) {
    if (holding && !state->valid) return 0;
    for (int y = 0; y < height; ++y) {
        uint8_t* row = argb_rows::row(pixels, stride, y);
        uint32_t* held = state->previous + size_t(y) * size_t(width);
        for (int x = 0; x < width; ++x) {
            const uint32_t p = argb_rows::load(row, x);
            if (state->valid) argb_rows::store(row, x, mix(p, held[x]));
            if (!holding) held[x] = p;
        }
    }
    const int was_valid = state->valid;
    if (!holding) state->valid = 1;
    return was_valid;
}

}  // namespace

PlinthFrameBlend* plinth_frame_blend_create() {
    return static_cast<PlinthFrameBlend*>(calloc(1, sizeof(PlinthFrameBlend)));
}

void plinth_frame_blend_destroy(PlinthFrameBlend* state) {
    if (!state) return;
    free(state->previous);
    free(state);
}

void plinth_frame_blend_reset(PlinthFrameBlend* state) {
    if (state) state->valid = 0;
}

int plinth_frame_blend_apply(PlinthFrameBlend* state, uint32_t* pixels, int width, int height, int stride) {
    if (bad_input(state, pixels, width, height, stride)) return 0;
    if (!same_size(state, width, height) && !take_size(state, width, height)) return 0;
    return blend_frame(state, pixels, width, height, stride, false);
}

int plinth_frame_blend_apply_holding(PlinthFrameBlend* state, uint32_t* pixels, int width, int height,
                                     int stride) {
    if (bad_input(state, pixels, width, height, stride)) return 0;
    if (!same_size(state, width, height)) {
        take_size(state, width, height);
        return 0;
    }
    return blend_frame(state, pixels, width, height, stride, true);
}
