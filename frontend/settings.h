// The window frontend's settings record and its file, config.ini: display,
// audio, controller sources and bindings, the launcher switch, the Disk
// System options and the game's own [Game] keys.
//
// This header does not include SDL.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "frontend/bindings.h"

constexpr size_t kZizBiosPathSize = 512;

struct ZizSettings {
    int32_t window_scale;   // WindowScale, 1..8
    int32_t fullscreen;     // Fullscreen: 0 windowed, 1 desktop, 2 exclusive at the desktop mode
    int32_t integer_scale;  // IntegerScale, 0 or 1
    int32_t linear_filter;  // LinearFilter, 0 nearest or 1 linear
    int32_t audio_enabled;  // [Audio] Enabled, 0 or 1
    int32_t volume;         // Volume, percent
    int32_t skip_launcher;  // SkipLauncher, 0 or 1
    int32_t view_mode;      // [Game] ViewMode, 0..2
    int8_t fds_auto_swap;   // AutoSwap: 1 on, 0 off, -1 the game's default
    int8_t fds_fast_load;   // FastLoad: likewise
    char bios[kZizBiosPathSize];
    ZizBindings bindings;
};

// The game's [Game] keys: load gets every key other than ViewMode, save
// appends the game's lines to the open file.
struct ZizSettingsExtension {
    void* ctx;
    void (*load)(void* ctx, const char* key, const char* value);
    void (*save)(void* ctx, FILE* file);
};

// The defaults, everything else zero, and the default bindings.
void ziz_settings_default(ZizSettings* settings);
// "<the executable's folder>/config.ini", in a static buffer.
const char* ziz_settings_default_path();
// Reads the file over the values already in settings. False only when the
// file cannot be opened; a bad value keeps the field and is reported to
// messages (may be null).
bool ziz_settings_load(ZizSettings* settings, const char* path, FILE* messages, const ZizSettingsExtension* extension);
// Rewrites the whole file atomically; false leaves the old file as it was.
bool ziz_settings_save(const ZizSettings* settings, const char* path, const ZizSettingsExtension* extension);

// Equality of two texts without regard to letter case.
bool eq_ci(const char* a, const char* b);
// A strict decimal integer: optional white space and sign, digits, nothing
// but white space after. The value is stored only on success.
bool parse_int(const char* text, int32_t* value);
