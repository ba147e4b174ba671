// Process-wide registries through which game code extends the runtime:
// function-entry plug-ins fired at hook sites, and save-state sections.
#pragma once

#include <cstdint>

using NesModFunctionFn = int (*)(uint16_t pc);

constexpr int kNesModMaxPlugins = 128;
constexpr int kNesModPluginNameSize = 128;

struct NesModFunctionPlugin {
    char name[kNesModPluginNameSize];  // 1-127 characters
    uint16_t address;
    int32_t enabled;  // 0 or 1; new plug-ins start disabled
    NesModFunctionFn fn;
};

int nes_mod_register_function_entry_plugin(const char* name, uint16_t address, NesModFunctionFn fn);
int nes_mod_set_function_hook_enabled(const char* name, bool enabled);
void nes_mod_disable_all_function_hooks();
int nes_mod_function_hook_enabled(const char* name);
int nes_mod_function_entry(uint16_t pc);
uint64_t nes_mod_function_hook_hits();
int nes_mod_function_hook_count();
// Any output may be null.
bool nes_mod_function_hook_at(int index, const char** name, uint16_t* address, int* enabled, NesModFunctionFn* fn);
int nes_mod_function_hooks_active();
// One listener, called after the enabled set changed; null removes it.
void nes_mod_function_hooks_set_listener(void (*listener)());

// Save-state sections.
using NesModStateSaveFn = uint32_t (*)(void* buf, uint32_t cap);
using NesModStateLoadFn = int (*)(const void* data, uint32_t len);
using NesModStateValidateFn = int (*)(const void* data, uint32_t len);

constexpr int kNesModMaxSections = 16;
constexpr int kNesModSectionIdSize = 64;

struct NesModSavestateHook {
    char id[kNesModSectionIdSize];  // 1-63 characters
    NesModStateSaveFn save;
    NesModStateLoadFn load;
    NesModStateValidateFn validate;  // optional
};

int nes_mod_register_savestate_hook(const char* id, NesModStateSaveFn save, NesModStateLoadFn load);
int nes_mod_register_savestate_validator(const char* id, NesModStateValidateFn validate);
int nes_mod_savestate_hook_count();
const char* nes_mod_savestate_hook_id_at(int index);
NesModStateSaveFn nes_mod_savestate_hook_get_at(int index);
NesModStateLoadFn nes_mod_savestate_hook_find_set(const char* id);
NesModStateValidateFn nes_mod_savestate_hook_validate_at(int index);

// Empty a registry again (the plug-in one also drops its listener). The
// program never removes anything; test fixtures start from empty tables.
void nes_mod_function_hooks_reset();
void nes_mod_savestate_hooks_reset();
