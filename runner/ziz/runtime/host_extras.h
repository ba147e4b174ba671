// The game layer's description of itself, fetched through ziz_host_extras.
#pragma once

#include <cstdint>
#include <cstdio>

// The menu rows and their callback table; the menu layer depends on nothing
// of the runner, so the runtime may include it.
#include "menu/runtime_menu.h"

struct ZizHostOption {
    const char* name;  // the option word, such as "--start-level"
    uint8_t takes_value;
    const char* help;  // may be null
};

// Every slot is pointer-sized; every callback takes user first.
struct ZizHostExtras {
    void* user;
    const uint32_t* (*present)(void* user, int* width, int* height);
    intptr_t view_modes;
    int (*get_mode)(void* user);
    bool (*set_mode)(void* user, int mode);
    const PlinthRuntimeUiItem* items;
    intptr_t item_count;
    const PlinthRuntimeUiItemOps* item_callbacks;
    void (*load_setting)(void* user, const char* key, const char* value);
    void (*save_setting)(void* user, FILE* file);
    bool (*power_on)(void* user);
    void (*frame_begin)(void* user);
    void (*frame_end)(void* user);
    const ZizHostOption* options;
    intptr_t option_count;
    bool (*apply_option)(void* user, const char* name, const char* value);
    void (*tcp_starting)(void* user);
    bool (*assists_allowed)(void* user);
    void* reserved;
};
static_assert(sizeof(ZizHostExtras) == 19 * sizeof(void*));

// The game's record, or null when no game layer is linked. Provided by the
// game layer, or by the default host library of the generic runner.
const ZizHostExtras* ziz_host_extras();
