// The standard catalogue of menu rows as a table the compiler can read: one
// entry per feature bit with the row's key, section, caption, description,
// kind, range and choices. plinth_runtime_ui_create_standard builds its rows
// from it; an owner that binds behaviour to catalogue rows looks them up by
// feature bit at compile time, so a binding always names a row that exists.
#pragma once

#include <cstdint>
#include <cstring>

#include "menu/runtime_menu.h"

// Section names are resolved per menu (the Display section takes the
// "borvik" theme's name).
enum class PlinthStdSection { Display, Graphics, Audio, System };

struct PlinthStdRow {
    uint64_t feature;  // its PLINTH_STD_* bit
    const char* key;
    PlinthStdSection section;
    const char* label;
    const char* description;
    int32_t kind;
    int32_t min, max, step;
    const char* const* choices;
    uint64_t choice_count;
};

inline constexpr const char* kPlinthFullscreenChoices[] = {"Windowed", "Borderless", "Exclusive"};
inline constexpr const char* kPlinthTextureFilterChoices[] = {"Nearest", "Linear"};
inline constexpr const char* kPlinthFmvFilterChoices[] = {"Nearest", "Bilinear", "Sharp", "Bicubic"};

// In placement order; the FMV row stands between texture filtering and
// resolution scale. A max of 0 on the two scale rows and the view-mode row
// is filled per menu.
inline constexpr PlinthStdRow kPlinthStdRows[] = {
    {PLINTH_STD_FULLSCREEN, "display.fullscreen", PlinthStdSection::Display, "Fullscreen",
     "Choose windowed or fullscreen output.", PLINTH_UI_CHOICE, 0, 2, 1, kPlinthFullscreenChoices, 3},
    {PLINTH_STD_WINDOW_SCALE, "display.window_scale", PlinthStdSection::Display, "Window scale",
     "Resize the window in native-size steps.", PLINTH_UI_INTEGER, 1, 0, 1, nullptr, 0},
    {PLINTH_STD_VIEW_MODE, "display.view_mode", PlinthStdSection::Display, "View mode",
     "Native, fixed widescreen, or live window aspect.", PLINTH_UI_CHOICE, 0, 2, 1, nullptr, 0},
    {PLINTH_STD_WIDESCREEN_HUD, "display.widescreen_hud", PlinthStdSection::Display, "Edge HUD",
     "Anchor status groups to widescreen edges.", PLINTH_UI_TOGGLE, 0, 1, 1, nullptr, 0},
    {PLINTH_STD_INTEGER_SCALE, "graphics.integer_scale", PlinthStdSection::Graphics, "Integer scaling",
     "Snap output to whole native-pixel multiples.", PLINTH_UI_TOGGLE, 0, 1, 1, nullptr, 0},
    {PLINTH_STD_LINEAR_FILTER, "graphics.linear_filter", PlinthStdSection::Graphics, "Linear filter",
     "Smooth the final game image.", PLINTH_UI_TOGGLE, 0, 1, 1, nullptr, 0},
    {PLINTH_STD_TEXTURE_FILTER, "graphics.texture_filter", PlinthStdSection::Graphics, "Texture filtering",
     "Choose nearest or linear sampling.", PLINTH_UI_CHOICE, 0, 1, 1, kPlinthTextureFilterChoices, 2},
    {PLINTH_STD_FMV_FILTER, "graphics.fmv_filter", PlinthStdSection::Graphics, "FMV filtering",
     "Choose how full-motion video is scaled up.", PLINTH_UI_CHOICE, 0, 3, 1, kPlinthFmvFilterChoices, 4},
    {PLINTH_STD_RESOLUTION_SCALE, "graphics.resolution_scale", PlinthStdSection::Graphics, "Resolution scale",
     "Set the internal rendering resolution.", PLINTH_UI_INTEGER, 1, 0, 1, nullptr, 0},
    {PLINTH_STD_COLOR_CORRECTION, "graphics.color_correction", PlinthStdSection::Graphics, "Color correction",
     "Use display-aware handheld color correction.", PLINTH_UI_TOGGLE, 0, 1, 1, nullptr, 0},
    {PLINTH_STD_LCD_GHOSTING, "graphics.lcd_ghosting", PlinthStdSection::Graphics, "LCD ghosting",
     "Simulate the original LCD response.", PLINTH_UI_TOGGLE, 0, 1, 1, nullptr, 0},
    {PLINTH_STD_AUDIO, "audio.enabled", PlinthStdSection::Audio, "Audio", "Enable or mute game audio output.",
     PLINTH_UI_TOGGLE, 0, 1, 1, nullptr, 0},
    {PLINTH_STD_VOLUME, "audio.volume", PlinthStdSection::Audio, "Volume", "Set the in-game mixer volume.",
     PLINTH_UI_INTEGER, 0, 100, 5, nullptr, 0},
    {PLINTH_STD_RESUME, "system.resume", PlinthStdSection::System, "Resume game",
     "Close settings and return to the game.", PLINTH_UI_ACTION, 0, 0, 0, nullptr, 0},
    {PLINTH_STD_SAVE_STATE, "system.save_state", PlinthStdSection::System, "Save state", "Save the current state.",
     PLINTH_UI_ACTION, 0, 0, 0, nullptr, 0},
    {PLINTH_STD_LOAD_STATE, "system.load_state", PlinthStdSection::System, "Load state",
     "Load the current state slot.", PLINTH_UI_ACTION, 0, 0, 0, nullptr, 0},
    {PLINTH_STD_RESET, "system.reset", PlinthStdSection::System, "Reset game", "Reset the emulated machine.",
     PLINTH_UI_ACTION, 0, 0, 0, nullptr, 0},
};

// The catalogue row of one feature bit; null for a mask that is not one
// catalogue bit. Usable in constant expressions.
constexpr const PlinthStdRow* plinth_std_row(uint64_t feature) {
    for (const PlinthStdRow& row : kPlinthStdRows)
        if (row.feature == feature) return &row;
    return nullptr;
}

// The catalogue row of a key, or null.
inline const PlinthStdRow* plinth_std_row_of_key(const char* key) {
    if (!key) return nullptr;
    for (const PlinthStdRow& row : kPlinthStdRows)
        if (std::strcmp(row.key, key) == 0) return &row;
    return nullptr;
}
