// What the window hands to the in-game menu: the live settings, the game's
// host extras and the window's services.
#pragma once

#include <cstdint>
#include <cstring>

#include "frontend/settings.h"
#include "runtime/host_extras.h"

struct PlinthLauncherCModCallbacks;

struct ZizUiHost {
    ZizSettings* settings;
    const ZizHostExtras* extras;  // may be null
    uint8_t is_fds;
    void (*apply_settings)();
    void (*save_settings)();
    void (*request_quit)();
    uint32_t (*frames_done)();
    uint64_t (*now_ms)();
    const char* title;
    bool (*save_state_slot)();
    bool (*load_state_slot)();
    const PlinthLauncherCModCallbacks* mods;  // null in this program
    const char* image_path;
    void (*mods_reapply)();
};

// The game brings its own menu: its first row's key starts with "borvik.".
inline bool ziz_host_has_game_menu(const ZizHostExtras* x) {
    return x && x->items && x->item_count > 0 && x->items[0].key && std::strncmp(x->items[0].key, "borvik.", 7) == 0;
}
