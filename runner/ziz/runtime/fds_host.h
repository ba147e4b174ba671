// Disk System host services: the automatic-swap and fast-load plan worked
// out from the request layers, and the frame pacing of disk loads.
#pragma once

#include <cstdint>

#include "runtime/fds_hle_words.h"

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

// One frame of 1/60.0988 s.
double ziz_host_frame_seconds();
// True while fast loading is on and the fast-load layer reports a load.
bool ziz_host_frame_unpaced();
