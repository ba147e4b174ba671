// The runtime-menu model: sections, cursor, confirmation, text editing,
// status line and toast. Everything shown or changed goes through the
// owner's callbacks; the model stores no setting values.
#include "menu/runtime_menu.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Turns navigation codes into cursor moves, value changes and actions on an owner's table of rows.
// Input enters through plinth_runtime_ui_handle_input, where a pending confirmation takes it
// first; otherwise in_items decides whether a code acts on the section list or on the rows. Row
// changes go on to plinth_runtime_ui_adjust_current, which reads the value by callback, works out
// the next one and hands it back. A section is just a distinct name: its rows are found by
// comparing names on each call, so they need not be adjacent in the table.
constexpr const char* kDefaultSection = "Settings";
// Status times count drawn frames, not milliseconds: the renderer takes one off for each frame it
// draws with the menu open. At 60 frames a second, 90 lasts 1.5 seconds.
constexpr int kBuiltInStatusFrames = 90;
constexpr int kStatusFrames = 180;

const char* section_of(const PlinthRuntimeUiItem& item) {
    return (item.section && item.section[0]) ? item.section : kDefaultSection;
}

// Copies text into a fixed buffer, cut to the buffer less one byte.
void copy_cut(char* dst, size_t size, const char* src) {
    // A null source gives an empty string. The size must be at least 1, because size - 1 would
    // wrap around for 0.
    size_t n = src ? strnlen(src, size - 1) : 0;
    if (n) memcpy(dst, src, n);
    dst[n] = '\0';
}

// Null or empty text clears the line and its timer. The counter still goes up, so
// plinth_runtime_ui_adjust_current also sees an action that cleared the status on purpose.
void show_status(PlinthRuntimeUi* ui, const char* text, int frames) {
    copy_cut(ui->status, sizeof ui->status, text);
    ui->status_frames = ui->status[0] ? frames : 0;
    ++ui->status_count;
}

bool key_is(const PlinthRuntimeUiItem* item, const char* key) {
    return item->key && strcmp(item->key, key) == 0;
}

bool needs_confirmation(const PlinthRuntimeUiItem* item) {
    return key_is(item, "ziz.quit") || key_is(item, "borvik.reset_title") ||
           key_is(item, "borvik.reset_achievements");
}

uint64_t list_length(const PlinthRuntimeUi* ui) {
    return ui->in_items ? plinth_runtime_ui_section_item_count(ui, ui->section) : ui->section_count;
}

// Up goes to the previous entry and from the first to the last; down to the
// next and from the last to the first.
uint64_t step_cursor(uint64_t index, uint64_t count, bool up) {
    // An empty list keeps the cursor at 0. An index past the end counts as being at the edge: with
    // 3 entries, index 5 goes up to 2 and down to 0.
    if (count == 0) return 0;
    if (up) return (index == 0 || index >= count) ? count - 1 : index - 1;
    return (index + 1 >= count) ? 0 : index + 1;
}

// The remainder in C++ takes the sign of x, so -1 % 4 is -1; adding n and reducing again gives 3.
// n must be positive.
int64_t wrap(int64_t x, int64_t n) { return ((x % n) + n) % n; }

void adjust_value(PlinthRuntimeUi* ui, const PlinthRuntimeUiItem* item, int32_t direction, int repeat) {
    const PlinthRuntimeUiDesc& d = ui->desc;
    if (!d.set_value || !d.get_value) return;
    int32_t v = 0;
    if (!d.get_value(d.user, item, &v)) return;
    // Direction 0 counts as forward, so a value row reached through accept steps up.
    const int s = direction < 0 ? -1 : 1;
    int64_t next;
    if (item->kind == PLINTH_UI_CHOICE) {
        // Without a choice count, the range min to max gives the number of choices. The sum is
        // done in 64 bits so that extreme limits do not overflow.
        int64_t n = item->choice_count ? int64_t(item->choice_count) : int64_t(item->max) - item->min + 1;
        if (n < 1) return;
        if (item->choice_values) {
            // A value absent from the table is treated as entry 0. With values 10, 20, 40 and a
            // current 15, right gives 20 and left gives 40.
            int64_t i = 0;
            for (int64_t k = 0; k < n; ++k) {
                if (item->choice_values[k] == v) {
                    i = k;
                    break;
                }
            }
            next = item->choice_values[wrap(n + i + s, n)];
        } else {
            // Wraps within the range: with min 1, n 3 and value 3, a step right gives wrap(1 + 3 +
            // 3 - 1, 3) = 0, so the next value is 1.
            next = item->min + wrap(s + int64_t(v) + n - item->min, n);
        }
    } else if (item->kind == PLINTH_UI_TOGGLE) {
        // A held key must not flip the toggle back and forth.
        if (repeat) return;
        next = v == 0 ? 1 : 0;
    } else {
        int64_t step = std::max<int64_t>(item->step, 1);
        // Steps stop at the limits: 95 with step 10 and max 100 becomes 100. The upper bound is
        // raised to min when max lies below it, since std::clamp requires ordered bounds.
        next = std::clamp<int64_t>(int64_t(v) + s * step, item->min, std::max(item->min, item->max));
    }
    // At a limit, or with a single choice, nothing has changed, so neither the status nor a save
    // is triggered.
    if (next == v) return;
    if (d.set_value(d.user, item, int32_t(next))) {
        // The status is set before the save callback runs, so a status set by that callback
        // replaces "Saved".
        show_status(ui, "Saved", kBuiltInStatusFrames);
        if (d.save) d.save(d.user);
    }
}

}  // namespace

// Returns null for a missing description, an empty row table or failed allocation. The description
// is copied but its pointers are not followed, so rows and their texts stay with the owner. The
// zeroed allocation starts the menu closed, on section 0, with no status or toast.
PlinthRuntimeUi* plinth_runtime_ui_create(const PlinthRuntimeUiDesc* desc) {
    if (!desc || !desc->items || desc->item_count == 0) return nullptr;
    auto* ui = static_cast<PlinthRuntimeUi*>(calloc(1, sizeof(PlinthRuntimeUi)));
    if (!ui) return nullptr;
    ui->desc = *desc;
    ui->backdrop_alpha = 150.0f / 255.0f;
    ui->panel_alpha = 1.0f;
    // There can be at most one section per row, so item_count slots are enough.
    ui->sections = static_cast<const char**>(calloc(desc->item_count, sizeof(const char*)));
    if (!ui->sections) {
        free(ui);
        return nullptr;
    }
    for (uint64_t i = 0; i < desc->item_count; ++i) {
        const char* name = section_of(desc->items[i]);
        bool listed = false;
        // Sections keep the order of their first row, and later rows with the same name add
        // nothing. Names are compared by content because equal texts may have different addresses.
        for (uint64_t k = 0; k < ui->section_count && !listed; ++k) listed = strcmp(ui->sections[k], name) == 0;
        if (!listed) ui->sections[ui->section_count++] = name;
    }
    if (desc->theme && strcmp(desc->theme, "borvik") == 0) {
        const char** end = ui->sections + ui->section_count;
        const char** system =
            std::find_if(ui->sections, end, [](const char* s) { return strcmp(s, "System") == 0; });
        // Moves "System" last and keeps the order of the others: System, Video, Audio becomes
        // Video, Audio, System.
        if (system != end) std::rotate(system, system + 1, end);
    }
    return ui;
}

void plinth_runtime_ui_destroy(PlinthRuntimeUi* ui) {
    if (!ui) return;
    // The owner hears of the closing before anything is freed, so the menu is still whole during
    // the callback. The owned_ pointers are null unless storage was attached, and free accepts
    // null.
    if (ui->open && ui->desc.visibility) ui->desc.visibility(ui->desc.user, 0);
    free(ui->sections);
    free(ui->owned_items);
    free(ui->owned_choice_labels);
    free(ui->owned_choice_values);
    free(ui);
}

int plinth_runtime_ui_is_open(const PlinthRuntimeUi* ui) { return ui && ui->open; }

// Puts the focus back on the section list but keeps the section last chosen. The visibility
// callback runs just on the change from closed to open, so opening twice reports once.
void plinth_runtime_ui_open(PlinthRuntimeUi* ui) {
    if (!ui) return;
    ui->in_items = 0;
    ui->item = 0;
    if (!ui->open) {
        ui->open = 1;
        if (ui->desc.visibility) ui->desc.visibility(ui->desc.user, 1);
    }
}

void plinth_runtime_ui_close(PlinthRuntimeUi* ui) {
    if (!ui) return;
    // Editing and any pending question are dropped even if the menu is already closed, so neither
    // can reappear at the next opening.
    ui->editing = 0;
    ui->confirm_item = nullptr;
    if (ui->open) {
        ui->open = 0;
        ui->in_items = 0;
        if (ui->desc.visibility) ui->desc.visibility(ui->desc.user, 0);
    }
}

uint64_t plinth_runtime_ui_section_item_count(const PlinthRuntimeUi* ui, uint64_t section) {
    if (!ui || section >= ui->section_count) return 0;
    const char* name = ui->sections[section];
    uint64_t n = 0;
    for (uint64_t i = 0; i < ui->desc.item_count; ++i) n += strcmp(section_of(ui->desc.items[i]), name) == 0;
    return n;
}

const PlinthRuntimeUiItem* plinth_runtime_ui_section_item(const PlinthRuntimeUi* ui, uint64_t section,
                                                          uint64_t row) {
    if (!ui || section >= ui->section_count) return nullptr;
    const char* name = ui->sections[section];
    for (uint64_t i = 0; i < ui->desc.item_count; ++i) {
        if (strcmp(section_of(ui->desc.items[i]), name) != 0) continue;
        // Counts down over matching rows: for row 2 the first two matches are passed and the third
        // is returned. A row past the end runs out of the loop and gives null.
        if (row-- == 0) return &ui->desc.items[i];
    }
    return nullptr;
}

const PlinthRuntimeUiItem* plinth_runtime_ui_current_item(const PlinthRuntimeUi* ui) {
    return ui ? plinth_runtime_ui_section_item(ui, ui->section, ui->item) : nullptr;
}

const char* plinth_runtime_ui_choice_label(const PlinthRuntimeUiItem* item, int32_t value) {
    if (!item || !item->choices) return nullptr;
    if (item->choice_values) {
        for (uint64_t i = 0; i < item->choice_count; ++i)
            if (item->choice_values[i] == value) return item->choices[i];
        return nullptr;
    }
    // Without a value array the label index is the distance from min: with min 2, value 4 uses
    // label 2. Subtracting in 64 bits avoids overflow, and values outside the labels give null.
    const int64_t index = int64_t(value) - item->min;
    return (index >= 0 && uint64_t(index) < item->choice_count) ? item->choices[index] : nullptr;
}

int plinth_runtime_ui_item_enabled(const PlinthRuntimeUi* ui, const PlinthRuntimeUiItem* item) {
    if (!ui) return 0;
    if (!ui->desc.is_enabled) return 1;
    return ui->desc.is_enabled(ui->desc.user, item) ? 1 : 0;
}

int plinth_runtime_ui_current_value(const PlinthRuntimeUi* ui, const PlinthRuntimeUiItem* item, int32_t* out) {
    if (!ui || !ui->desc.get_value || !out) return 0;
    return ui->desc.get_value(ui->desc.user, item, out) ? 1 : 0;
}

void plinth_runtime_ui_current_text(const PlinthRuntimeUi* ui, const PlinthRuntimeUiItem* item, char* buffer,
                                    size_t size) {
    if (!buffer || size == 0) return;
    buffer[0] = '\0';
    // A failing callback may have written part of a text, so the buffer is emptied again. The last
    // byte is then forced to NUL in case the callback filled the whole buffer.
    if (ui && ui->desc.get_text && !ui->desc.get_text(ui->desc.user, item, buffer, size)) buffer[0] = '\0';
    buffer[size - 1] = '\0';
}

// Stores an edited text and follows a success with the same status and save as a value change. If
// the callback is missing or refuses the text, it returns 0 and neither happens.
int plinth_runtime_ui_commit_text(PlinthRuntimeUi* ui, const PlinthRuntimeUiItem* item, const char* text) {
    if (!ui || !ui->desc.commit_text) return 0;
    if (!ui->desc.commit_text(ui->desc.user, item, text)) return 0;
    show_status(ui, "Saved", kBuiltInStatusFrames);
    if (ui->desc.save) ui->desc.save(ui->desc.user);
    return 1;
}

int plinth_runtime_ui_wants_text_input(const PlinthRuntimeUi* ui) { return ui && ui->open && ui->editing; }

void plinth_runtime_ui_adjust_current(PlinthRuntimeUi* ui, int32_t direction, int activate, int repeat) {
    const PlinthRuntimeUiItem* item = plinth_runtime_ui_current_item(ui);
    if (!item || !plinth_runtime_ui_item_enabled(ui, item)) return;
    const PlinthRuntimeUiDesc& d = ui->desc;
    switch (item->kind) {
    case PLINTH_UI_TEXT:
        if (!activate || repeat) return;
        // Editing starts from the row's present text, or from an empty one if it cannot be read.
        // The editing flag is set last, once edit_text is ready.
        memset(ui->edit_text, 0, sizeof ui->edit_text);
        if (d.get_text && !d.get_text(d.user, item, ui->edit_text, sizeof ui->edit_text)) ui->edit_text[0] = '\0';
        ui->edit_text[sizeof ui->edit_text - 1] = '\0';
        ui->editing = 1;
        return;
    case PLINTH_UI_ACTION: {
        if (!activate || repeat || !d.run_action) return;
        if (needs_confirmation(item)) {
            ui->confirm_item = item;
            // Resetting achievements starts on No and the other questions on Yes, so pressing
            // accept twice runs a quit but cancels an achievement reset.
            ui->confirm_yes = key_is(item, "borvik.reset_achievements") ? 0 : 1;
            return;
        }
        // An action that says how it went ("State saved") keeps its words.
        const uint32_t statuses = ui->status_count;
        // The menu is read again after the action returns, so the callback must not destroy it.
        // "Done" appears just when the action succeeds and has set no status itself.
        if (d.run_action(d.user, item) && ui->status_count == statuses) show_status(ui, "Done", kBuiltInStatusFrames);
        return;
    }
    default:
        adjust_value(ui, item, direction, repeat);
    }
}

int plinth_runtime_ui_handle_input(PlinthRuntimeUi* ui, uint32_t code, int pressed, int repeat) {
    if (!ui) return 0;
    if (!ui->open) {
        if (code != PLINTH_NAV_TOGGLE || !pressed || repeat) return 0;
        ui->item = 0;
        ui->open = 1;
        ui->in_items = 0;
        if (ui->desc.visibility) ui->desc.visibility(ui->desc.user, 1);
        return 1;
    }
    // While the menu is open, key releases are reported as handled but change nothing.
    if (!pressed) return 1;
    if (ui->confirm_item) {
        if (repeat) return 1;
        switch (code) {
        case PLINTH_NAV_TOGGLE:
        case PLINTH_NAV_BACK:
            ui->confirm_item = nullptr;
            break;
        case PLINTH_NAV_ACCEPT: {
            const PlinthRuntimeUiItem* item = ui->confirm_item;
            // The question is cleared before the action runs, so the callback finds no
            // confirmation pending. The menu is not touched after the call.
            ui->confirm_item = nullptr;
            if (ui->confirm_yes && ui->desc.run_action) ui->desc.run_action(ui->desc.user, item);
            break;
        }
        case PLINTH_NAV_UP:
        case PLINTH_NAV_DOWN:
        case PLINTH_NAV_LEFT:
        case PLINTH_NAV_RIGHT:
            ui->confirm_yes = !ui->confirm_yes;
            break;
        }
        return 1;
    }
    switch (code) {
    case PLINTH_NAV_BACK:
        if (repeat) break;
        if (ui->in_items) {
            plinth_runtime_ui_leave_section(ui);
        } else {
            plinth_runtime_ui_close(ui);
        }
        break;
    case PLINTH_NAV_TOGGLE:
        if (!repeat) plinth_runtime_ui_close(ui);
        break;
    case PLINTH_NAV_UP:
    case PLINTH_NAV_DOWN: {
        // One reference serves both lists, so the same step moves either the row or the section
        // cursor. Repeats are let through, which makes a held key scroll.
        uint64_t& cursor = ui->in_items ? ui->item : ui->section;
        cursor = step_cursor(cursor, list_length(ui), code == PLINTH_NAV_UP);
        break;
    }
    case PLINTH_NAV_ACCEPT:
        if (ui->in_items) {
            plinth_runtime_ui_adjust_current(ui, +1, 1, repeat);
        } else if (!repeat) {
            plinth_runtime_ui_enter_section(ui, ui->section);
        }
        break;
    case PLINTH_NAV_LEFT:
    case PLINTH_NAV_RIGHT:
        // Activate is 0 here, so left and right change values but do not start text editing or run
        // an action.
        if (ui->in_items) plinth_runtime_ui_adjust_current(ui, code == PLINTH_NAV_LEFT ? -1 : +1, 0, repeat);
        break;
    }
    return 1;
}

// Answers whichever confirmation is pending, resets included. The yes argument decides, and the
// choice highlighted in confirm_yes is ignored.
void plinth_runtime_ui_confirm_quit(PlinthRuntimeUi* ui, int yes) {
    if (!ui || !ui->confirm_item) return;
    const PlinthRuntimeUiItem* item = ui->confirm_item;
    ui->confirm_item = nullptr;
    if (yes && ui->desc.run_action) ui->desc.run_action(ui->desc.user, item);
}

void plinth_runtime_ui_set_backdrop(PlinthRuntimeUi* ui, float backdrop_alpha, float panel_alpha) {
    if (!ui) return;
    // The comparison is false for NaN, so NaN becomes 0 just as negative values do; values above 1
    // become 1.
    auto unit = [](float a) { return a > 0.0f ? std::min(a, 1.0f) : 0.0f; };
    ui->backdrop_alpha = unit(backdrop_alpha);
    ui->panel_alpha = unit(panel_alpha);
}

void plinth_runtime_ui_set_status(PlinthRuntimeUi* ui, const char* text) {
    if (ui) show_status(ui, text, kStatusFrames);
}

// Both texts are replaced together, so passing null for both hides the toast.
void plinth_runtime_ui_set_toast(PlinthRuntimeUi* ui, const char* title, const char* body) {
    if (!ui) return;
    copy_cut(ui->toast_title, sizeof ui->toast_title, title);
    copy_cut(ui->toast_body, sizeof ui->toast_body, body);
}

int plinth_runtime_ui_toast_visible(const PlinthRuntimeUi* ui) {
    return ui && (ui->toast_title[0] || ui->toast_body[0]);
}

// An index out of range is ignored and leaves the focus as it was. Rows start from the top,
// because the old row index belonged to another list.
void plinth_runtime_ui_enter_section(PlinthRuntimeUi* ui, uint64_t section) {
    if (!ui || section >= ui->section_count) return;
    ui->section = section;
    ui->item = 0;
    ui->in_items = 1;
}

void plinth_runtime_ui_leave_section(PlinthRuntimeUi* ui) {
    if (!ui) return;
    ui->in_items = 0;
    ui->item = 0;
}
