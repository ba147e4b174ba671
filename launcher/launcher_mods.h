// The launcher's mods interface as the in-game menu calls it: the features
// and options of the installed mods, read and changed through a table of
// operations that each take the interface's context first. This program
// installs no mods, so no such table is ever handed out here; the records
// exist so the menu's mod rows can be built and tested.
#pragma once

#include <cstdint>

struct PlinthLauncherCModFeature {
    char feature_id[96];
    char package_id[96];
    char display_name[160];
    char description[512];
    int32_t enabled;
    int32_t concealable;              // hidden from lists unless listed_when_concealable
    int32_t listed_when_concealable;
};

// Option kinds.
enum : int32_t { PLINTH_MOD_OPTION_BOOL = 0, PLINTH_MOD_OPTION_CHOICE = 1, PLINTH_MOD_OPTION_INT = 2 };

struct PlinthLauncherCModOption {
    char key[96];
    char label[160];
    char description[512];
    int32_t kind;
    int32_t min;
    int32_t max;
    int32_t step;
    char value[128];   // the current value as text
    int32_t inactive;  // non-zero: the option does not apply now
};

struct PlinthLauncherCModChoice {
    char value[128];
    char label[128];
};

struct PlinthLauncherCModCallbacks {
    void* ctx;
    bool (*apply)(void* ctx, const char* image_path);
    const char* (*last_error)(void* ctx);
    int (*feature_count)(void* ctx);
    bool (*get_feature)(void* ctx, int index, PlinthLauncherCModFeature* out);
    bool (*get_option)(void* ctx, const char* package_id, const char* feature_id, int index,
                       PlinthLauncherCModOption* out);
    bool (*get_option_choice)(void* ctx, const char* package_id, const char* feature_id, const char* option_key,
                              int index, PlinthLauncherCModChoice* out);
    bool (*set_feature_enabled)(void* ctx, const char* package_id, const char* feature_id, bool enabled);
    bool (*set_option)(void* ctx, const char* package_id, const char* feature_id, const char* option_key,
                       const char* value);
};
