// Disk System host services: the automatic-swap and fast-load plan worked
// out from the request layers, and the frame pacing of disk loads.
#pragma once

#include <cstdint>

#include "runtime/disk_action.h"
#include "runtime/fds_hle_words.h"
#include "runtime/state.h"

// The request layers, from the most to the least decisive: toggle, cli,
// env, settings, game.toml.
struct ZizHleRequest {
    ZizHlePair game;      // the game description's [fds] hle words
    ZizHlePair settings;  // config.ini [FDS] AutoSwap / FastLoad, menu, TCP
    ZizHlePair env;       // ZOVOZAVIV_FDS_HLE
    ZizHlePair cli;       // --fds-hle
    ZizHlePair toggle;
    uint8_t disk_program = 0;
    uint8_t anchor_known = 0;
    uint32_t sides = 0;
    uint32_t sides_with_header = 0;
    // Handed to the fast-load layer with the plan.
    uint16_t anchor = 0;
    uint8_t id_ptr = 0;
};

struct ZizHlePlan {
    uint8_t swap_on = 0;
    uint8_t fast_on = 0;
    uint8_t swap_refused = 0;
    uint8_t fast_refused = 0;
    const char* swap_reason = nullptr;
    const char* fast_reason = nullptr;
    const char* swap_source = "default";
    const char* fast_source = "default";
    uint8_t anchor_known = 0;
};

// The two switches, shared with the settings file, the menu and TCP.
struct ZizFdsHleAxis {
    const char* word;
    const char* config_key;
    const char* label;
    const char* help;
};
extern const ZizFdsHleAxis nes_fds_hle_axes[2];

ZizHleRequest* ziz_host_hle_request();
const ZizHlePlan* ziz_host_hle_plan();
// "HLE SWAP FAST", "HLE FAST (NO SWAP)", "HLE OFF", ...
const char* ziz_host_hle_text();
// Works the plan out, configures the fast-load layer and, when a layer is
// set, prints the "fds hle:" line.
void hle_apply();
// Axis 0 auto-swap, 1 fast-load: the settings layer by the sign of value.
void ziz_host_hle_user_set(int axis, int value);
// Flips the axis through the toggle layer; returns the HUD text.
const char* ziz_host_hle_toggle(int axis);

// Whether the loaded game runs from a disk.
bool ziz_host_is_disk();
// The process-wide disk action, bound to the drive on first use.
ZizDiskAction* ziz_host_disk_action();
// The one button; logs the result and returns it (ZIZ_DISK_*).
int ziz_host_disk_press(uint64_t now_ms, long frame);
// A side picked from the menu.
int ziz_host_disk_choose(uint64_t now_ms, long frame, int side);
// Advances the disk action one frame on a disk game; 0 on cartridges.
int ziz_host_disk_frame(uint64_t now_ms, long frame);
// Host eject and insert: any pending action is dropped first.
bool ziz_host_disk_eject(long frame);
bool ziz_host_disk_insert(long frame, int side);
// The disk save's flush after an eject.
void ziz_host_disk_ejected();
// The side last ejected, inserted or selected.
int ziz_host_disk_selected();
// Selects a side below the count; returns the count.
uint32_t ziz_host_disk_select(int side);
// Milliseconds of a frame: frame x 1000 / 60.0988, truncated.
uint64_t ziz_host_frame_ms(long frame);

// The host's save-state section: the disk action's schedule and the
// selected side, 40 bytes.
constexpr size_t kZizHostStateSize = 40;
size_t host_state_save(void* buffer, size_t capacity);
bool host_state_load(const void* data, size_t length, bool apply);
extern const ZizStateHost kHostState;

// One frame of 1/60.0988 s.
double ziz_host_frame_seconds();
// True while fast loading is on and the fast-load layer reports a load.
bool ziz_host_frame_unpaced();
// The disk-save bookkeeping of the frame just run.
void ziz_host_frame_done(long frame);
