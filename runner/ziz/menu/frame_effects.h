// Two display effects over presented 32-bit ARGB frames (strides in bytes):
// the frame blend, which mixes each frame with the one before it, and the
// flash guard, which limits how fast the mean colour of the picture may
// change.
#pragma once

#include <cstddef>
#include <cstdint>

struct PlinthFrameBlend {
    uint32_t* previous;  // packed width x height
    size_t capacity;     // pixels
    int32_t width;
    int32_t height;
    int32_t valid;
};

PlinthFrameBlend* plinth_frame_blend_create();
void plinth_frame_blend_destroy(PlinthFrameBlend* state);
void plinth_frame_blend_reset(PlinthFrameBlend* state);
// Blends the frame with the previous one and keeps the frame; 1 when blended.
int plinth_frame_blend_apply(PlinthFrameBlend* state, uint32_t* pixels, int width, int height, int stride);
// Blends the frame with the held one and keeps what is held; 1 when blended.
int plinth_frame_blend_apply_holding(PlinthFrameBlend* state, uint32_t* pixels, int width, int height, int stride);

struct PlinthFlashGuard {
    uint32_t* previous;  // the frame last shown, packed width x height
    size_t capacity;
    int32_t width;
    int32_t height;
    int32_t valid;
    int32_t limit;          // allowed change of a channel mean; 0 = off
    int32_t held_mean[3];   // blue, green, red
    int32_t last_mean[3];
    int32_t hold_run;
    int32_t direction;
    int32_t flash_countdown;
    uint64_t frames;
    uint64_t attenuated;
    uint64_t flashes;
    int32_t peak;
};

struct PlinthFlashGuardStats {
    uint64_t frames;
    uint64_t attenuated;
    uint64_t flashes;
    int32_t peak;
    int32_t flashing;
};

PlinthFlashGuard* plinth_flash_guard_create();
void plinth_flash_guard_destroy(PlinthFlashGuard* guard);
void plinth_flash_guard_set_limit(PlinthFlashGuard* guard, int limit);
int plinth_flash_guard_get_limit(const PlinthFlashGuard* guard);
void plinth_flash_guard_reset(PlinthFlashGuard* guard);
// 1 when the frame was toned down.
int plinth_flash_guard_apply(PlinthFlashGuard* guard, uint32_t* pixels, int width, int height, int stride);
void plinth_flash_guard_get_stats(const PlinthFlashGuard* guard, PlinthFlashGuardStats* out);
