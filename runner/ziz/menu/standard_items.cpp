// The standard catalogue's menu: the rows of standard_rows.h that every
// owner of a runtime menu shares, picked by a feature mask and followed by
// the owner's own rows.
#include "menu/runtime_menu.h"
#include "menu/standard_rows.h"

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>

// Builds one row array, first the catalogue entries whose feature bit is set, in catalogue order,
// then the owner's extra rows, and passes it to plinth_runtime_ui_create through a copy of the
// base description. The view-mode labels and values are made first because that row points to
// them. On success the three arrays are recorded in the menu's owned fields; until then each
// failure frees them here and returns null. A null description, or one with neither features nor
// extra rows, also gives null.
PlinthRuntimeUi* plinth_runtime_ui_create_standard(const PlinthRuntimeUiStandardDesc* desc) {
    if (!desc) return nullptr;
    // Bits without a catalogue row only enlarge the allocation; the menu
    // gets the rows actually built.
    const uint64_t extra = desc->extra_items ? desc->extra_count : 0;
    const uint64_t count = uint64_t(std::popcount(desc->features)) + desc->extra_count;
    // The popcount adds at most 64, so with this bound count times the row size still fits size_t.
    if (count == 0 || desc->extra_count > SIZE_MAX / sizeof(PlinthRuntimeUiItem) - 64) return nullptr;

    auto* rows = static_cast<PlinthRuntimeUiItem*>(calloc(count, sizeof(PlinthRuntimeUiItem)));
    if (!rows) return nullptr;
    const char** view_labels = nullptr;
    int32_t* view_values = nullptr;
    uint64_t view_count = 0;
    if (desc->features & PLINTH_STD_VIEW_MODE) {
        view_labels = static_cast<const char**>(calloc(3, sizeof(const char*)));
        view_values = static_cast<int32_t*>(calloc(3, sizeof(int32_t)));
        // Either allocation may have failed alone; free accepts the null one.
        if (!view_labels || !view_values) {
            free(rows);
            free(view_labels);
            free(view_values);
            return nullptr;
        }
        view_labels[view_count] = desc->native_label ? desc->native_label : "Native";
        view_values[view_count++] = 0;
        // Labels and values stay parallel and without gaps: view_modes 4 gives Native and Adaptive
        // with values 0 and 2, so choice index 1 stands for value 2.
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
    auto section_name = [&](PlinthStdSection s) {
        switch (s) {
        case PlinthStdSection::Display: return borvik ? "Display Options" : "Display";
        case PlinthStdSection::Graphics: return "Graphics";
        case PlinthStdSection::Audio: return "Audio";
        case PlinthStdSection::System: return "System";
        }
        return "Settings";
    };

    uint64_t n = 0;
    for (const PlinthStdRow& c : kPlinthStdRows) {
        if (!(desc->features & c.feature)) continue;
        PlinthRuntimeUiItem& row = rows[n++];
        row = {c.key, section_name(c.section), c.label, c.description, c.kind, c.min, c.max, c.step,
               c.choices, c.choice_count, nullptr};
        // The catalogue's max is 0 here, so the owner's limit replaces it; a limit below 1 becomes
        // 8.
        if (c.feature == PLINTH_STD_WINDOW_SCALE) row.max = desc->window_scale_max < 1 ? 8 : desc->window_scale_max;
        if (c.feature == PLINTH_STD_RESOLUTION_SCALE) row.max = desc->resolution_scale_max < 1 ? 8 : desc->resolution_scale_max;
        if (c.feature == PLINTH_STD_VIEW_MODE) {
            row.choices = view_labels;
            row.choice_count = view_count;
            row.choice_values = view_values;
        }
    }
    // A byte copy: pointers inside the extra rows still refer to the owner's data.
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
