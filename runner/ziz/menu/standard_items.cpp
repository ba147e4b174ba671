// The standard catalogue of menu rows: the keys, captions, ranges and
// choice lists that every owner of a runtime menu shares, picked by a
// feature mask and followed by the owner's own rows.
#include "menu/runtime_menu.h"

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

const char* const kFullscreenChoices[] = {"Windowed", "Borderless", "Exclusive"};
const char* const kTextureFilterChoices[] = {"Nearest", "Linear"};
const char* const kFmvFilterChoices[] = {"Nearest", "Bilinear", "Sharp", "Bicubic"};

// Section names resolved per menu.
enum class Section { Display, Graphics, Audio, System };

struct CatalogueRow {
    int bit;
    const char* key;
    Section section;
    const char* label;
    const char* description;
    int32_t kind;
    int32_t min, max, step;
    const char* const* choices;
    uint64_t choice_count;
};

constexpr int32_t T = PLINTH_UI_TOGGLE, I = PLINTH_UI_INTEGER, C = PLINTH_UI_CHOICE, A = PLINTH_UI_ACTION;

// In placement order; bit 16 stands between bits 6 and 7. A max of 0 on the
// two scale rows and the view-mode row is filled per menu.
const CatalogueRow kCatalogue[] = {
    {0, "display.fullscreen", Section::Display, "Fullscreen", "Choose windowed or fullscreen output.", C, 0, 2, 1,
     kFullscreenChoices, 3},
    {1, "display.window_scale", Section::Display, "Window scale", "Resize the window in native-size steps.", I, 1, 0,
     1, nullptr, 0},
    {2, "display.view_mode", Section::Display, "View mode", "Native, fixed widescreen, or live window aspect.", C, 0,
     2, 1, nullptr, 0},
    {3, "display.widescreen_hud", Section::Display, "Edge HUD", "Anchor status groups to widescreen edges.", T, 0, 1,
     1, nullptr, 0},
    {4, "graphics.integer_scale", Section::Graphics, "Integer scaling", "Snap output to whole native-pixel multiples.",
     T, 0, 1, 1, nullptr, 0},
    {5, "graphics.linear_filter", Section::Graphics, "Linear filter", "Smooth the final game image.", T, 0, 1, 1,
     nullptr, 0},
    {6, "graphics.texture_filter", Section::Graphics, "Texture filtering", "Choose nearest or linear sampling.", C, 0,
     1, 1, kTextureFilterChoices, 2},
    {16, "graphics.fmv_filter", Section::Graphics, "FMV filtering", "Choose how full-motion video is scaled up.", C, 0,
     3, 1, kFmvFilterChoices, 4},
    {7, "graphics.resolution_scale", Section::Graphics, "Resolution scale", "Set the internal rendering resolution.",
     I, 1, 0, 1, nullptr, 0},
    {8, "graphics.color_correction", Section::Graphics, "Color correction",
     "Use display-aware handheld color correction.", T, 0, 1, 1, nullptr, 0},
    {9, "graphics.lcd_ghosting", Section::Graphics, "LCD ghosting", "Simulate the original LCD response.", T, 0, 1, 1,
     nullptr, 0},
    {10, "audio.enabled", Section::Audio, "Audio", "Enable or mute game audio output.", T, 0, 1, 1, nullptr, 0},
    {11, "audio.volume", Section::Audio, "Volume", "Set the in-game mixer volume.", I, 0, 100, 5, nullptr, 0},
    {12, "system.resume", Section::System, "Resume game", "Close settings and return to the game.", A, 0, 0, 0,
     nullptr, 0},
    {13, "system.save_state", Section::System, "Save state", "Save the current state.", A, 0, 0, 0, nullptr, 0},
    {14, "system.load_state", Section::System, "Load state", "Load the current state slot.", A, 0, 0, 0, nullptr, 0},
    {15, "system.reset", Section::System, "Reset game", "Reset the emulated machine.", A, 0, 0, 0, nullptr, 0},
};

}  // namespace

PlinthRuntimeUi* plinth_runtime_ui_create_standard(const PlinthRuntimeUiStandardDesc* desc) {
    if (!desc) return nullptr;
    // Bits without a catalogue row only enlarge the allocation; the menu
    // gets the rows actually built.
    const uint64_t extra = desc->extra_items ? desc->extra_count : 0;
    const uint64_t count = uint64_t(std::popcount(desc->features)) + desc->extra_count;
    if (count == 0 || desc->extra_count > SIZE_MAX / sizeof(PlinthRuntimeUiItem) - 64) return nullptr;

    auto* rows = static_cast<PlinthRuntimeUiItem*>(calloc(count, sizeof(PlinthRuntimeUiItem)));
    if (!rows) return nullptr;
    const char** view_labels = nullptr;
    int32_t* view_values = nullptr;
    uint64_t view_count = 0;
    if (desc->features & PLINTH_STD_VIEW_MODE) {
        view_labels = static_cast<const char**>(calloc(3, sizeof(const char*)));
        view_values = static_cast<int32_t*>(calloc(3, sizeof(int32_t)));
        if (!view_labels || !view_values) {
            free(rows);
            free(view_labels);
            free(view_values);
            return nullptr;
        }
        view_labels[view_count] = desc->native_label ? desc->native_label : "Native";
        view_values[view_count++] = 0;
        if (desc->view_modes & 2u) {
            view_labels[view_count] = desc->widescreen_label ? desc->widescreen_label : "16:9 fixed";
            view_values[view_count++] = 1;
        }
        if (desc->view_modes & 4u) {
            view_labels[view_count] = desc->adaptive_label ? desc->adaptive_label : "Adaptive";
            view_values[view_count++] = 2;
        }
    }

    const bool borvik = desc->base.theme && strcmp(desc->base.theme, "borvik") == 0;
    auto section_name = [&](Section s) {
        switch (s) {
        case Section::Display: return borvik ? "Display Options" : "Display";
        case Section::Graphics: return "Graphics";
        case Section::Audio: return "Audio";
        case Section::System: return "System";
        }
        return "Settings";
    };

    uint64_t n = 0;
    for (const CatalogueRow& c : kCatalogue) {
        if (!(desc->features & (1ull << c.bit))) continue;
        PlinthRuntimeUiItem& row = rows[n++];
        row = {c.key, section_name(c.section), c.label, c.description, c.kind, c.min, c.max, c.step,
               c.choices, c.choice_count, nullptr};
        if (c.bit == 1) row.max = desc->window_scale_max < 1 ? 8 : desc->window_scale_max;
        if (c.bit == 7) row.max = desc->resolution_scale_max < 1 ? 8 : desc->resolution_scale_max;
        if (c.bit == 2) {
            row.choices = view_labels;
            row.choice_count = view_count;
            row.choice_values = view_values;
        }
    }
    if (extra) memcpy(rows + n, desc->extra_items, extra * sizeof(PlinthRuntimeUiItem));

    PlinthRuntimeUiDesc base = desc->base;
    base.items = rows;
    base.item_count = n + extra;
    PlinthRuntimeUi* ui = plinth_runtime_ui_create(&base);
    if (!ui) {
        free(rows);
        free(view_labels);
        free(view_values);
        return nullptr;
    }
    ui->owned_items = rows;
    ui->owned_choice_labels = view_labels;
    ui->owned_choice_values = view_values;
    return ui;
}
