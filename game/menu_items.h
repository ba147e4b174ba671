// The game's rows in the menus and the callbacks behind them. The runtime
// menu, the launcher's game page and the title-screen menu change the game's
// options only through these four callbacks, which go by the row's key alone.
#pragma once

#include <cstdint>

#include "menu/runtime_menu.h"

namespace borvik {

constexpr int kItemCount = 42;
extern const PlinthRuntimeUiItem items[kItemCount];
extern const PlinthRuntimeUiItemOps callbacks;
extern const char* const world_names[5];

// Each takes the callbacks' context (unused) and a row of which only the
// key is read.
// Writes the key's value and returns 1; 0 for a key it does not know.
int checkbox_get(void* context, const PlinthRuntimeUiItem* item, int32_t* value);
// 1 when the value was stored, 0 when refused.
int checkbox_set(void* context, const PlinthRuntimeUiItem* item, int32_t value);
// 1 when the action ran, 0 when refused or not an action.
int level_action(void* context, const PlinthRuntimeUiItem* item);
// 0 for the bezel row while widescreen is on, 1 otherwise.
int display_item_enabled(void* context, const PlinthRuntimeUiItem* item);

// The same callbacks by key, for callers that have no row.
int get_by_key(const char* key, int32_t* value);
int set_by_key(const char* key, int32_t value);
int action_by_key(const char* key);

}  // namespace borvik
