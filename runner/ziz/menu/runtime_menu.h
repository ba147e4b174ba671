// The runtime menu: a drawing-free model of an in-game settings menu.
//
// This header is the one definition of the menu records for the whole
// program. It depends on nothing else of the runner, so every layer can
// include it: the runtime (whose host-extras record points at a game's menu
// rows), the game layer (which publishes its rows and their callbacks), the
// window frontend (which builds and drives the in-game menu) and the
// launcher (which draws the game's rows on its game page).
//
// Plain records and plain functions: texts are NUL-terminated byte strings,
// booleans are int (non-zero = true). Every function except
// plinth_runtime_ui_item_enabled, plinth_runtime_ui_current_value and
// plinth_runtime_ui_adjust_current accepts a null menu and then does nothing.
#pragma once

#include <cstddef>
#include <cstdint>

enum PlinthRuntimeUiKind : int32_t {
    PLINTH_UI_TOGGLE = 0,
    PLINTH_UI_INTEGER = 1,
    PLINTH_UI_CHOICE = 2,
    PLINTH_UI_ACTION = 3,
    PLINTH_UI_TEXT = 4,
};

// Navigation codes of plinth_runtime_ui_handle_input.
enum PlinthRuntimeUiNav : uint32_t {
    PLINTH_NAV_TOGGLE = 0,
    PLINTH_NAV_BACK = 1,
    PLINTH_NAV_UP = 2,
    PLINTH_NAV_DOWN = 3,
    PLINTH_NAV_LEFT = 4,
    PLINTH_NAV_RIGHT = 5,
    PLINTH_NAV_ACCEPT = 6,
};

// One menu row. Tables of rows belong to whoever publishes them and must
// outlive the menu.
struct PlinthRuntimeUiItem {
    const char* key;          // stable identifier; null matches nothing
    const char* section;      // null or empty: "Settings"
    const char* label;
    const char* description;  // may be null or empty
    int32_t kind;             // PlinthRuntimeUiKind
    int32_t min;
    int32_t max;
    int32_t step;             // below 2 steps by 1
    const char* const* choices;
    uint64_t choice_count;
    const int32_t* choice_values;  // null: label i stands for min + i
};
static_assert(sizeof(PlinthRuntimeUiItem) == 72);
static_assert(offsetof(PlinthRuntimeUiItem, kind) == 32);
static_assert(offsetof(PlinthRuntimeUiItem, choices) == 48);
static_assert(offsetof(PlinthRuntimeUiItem, choice_values) == 64);

// An owner's callback table for its rows (the game layer publishes one
// beside its row table). Every slot may be empty.
struct PlinthRuntimeUiItemOps {
    void* ctx;
    int (*get_value)(void* ctx, const PlinthRuntimeUiItem* item, int32_t* out);
    int (*set_value)(void* ctx, const PlinthRuntimeUiItem* item, int32_t value);
    int (*run_action)(void* ctx, const PlinthRuntimeUiItem* item);
    int (*is_enabled)(void* ctx, const PlinthRuntimeUiItem* item);
    void (*changed)(void* ctx);
    void (*open_changed)(void* ctx, int open);
    int (*get_text)(void* ctx, const PlinthRuntimeUiItem* item, char* buffer, size_t size);
    int (*set_text)(void* ctx, const PlinthRuntimeUiItem* item, const char* text);
};
static_assert(sizeof(PlinthRuntimeUiItemOps) == 9 * sizeof(void*));

// What an owner passes to plinth_runtime_ui_create; copied into the menu.
struct PlinthRuntimeUiDesc {
    const char* title;     // null: renderers show "Settings"
    const char* subtitle;  // may be empty
    const PlinthRuntimeUiItem* items;
    uint64_t item_count;
    void* user;
    int (*get_value)(void* user, const PlinthRuntimeUiItem* item, int32_t* out);
    int (*set_value)(void* user, const PlinthRuntimeUiItem* item, int32_t value);
    int (*run_action)(void* user, const PlinthRuntimeUiItem* item);
    int (*is_enabled)(void* user, const PlinthRuntimeUiItem* item);  // empty: all enabled
    void (*save)(void* user);                // after each committed change
    void (*visibility)(void* user, int open);
    int (*get_text)(void* user, const PlinthRuntimeUiItem* item, char* buffer, size_t size);
    int (*commit_text)(void* user, const PlinthRuntimeUiItem* item, const char* text);
    const char* theme;         // "nes", "borvik", ...
    const char* select_label;  // footer name of the accept control, may be null
    const char* back_label;    // footer name of the back control, may be null
    uint32_t flags;            // PLINTH_UI_FLAG_*
};

enum : uint32_t { PLINTH_UI_FLAG_TOUCH = 1u << 0 };

// The menu object, made by plinth_runtime_ui_create (or _create_standard)
// and freed by plinth_runtime_ui_destroy.
struct PlinthRuntimeUi {
    PlinthRuntimeUiDesc desc;
    const char** sections;  // distinct section names; the texts are the rows'
    uint64_t section_count;
    uint64_t section;       // current section
    uint64_t item;          // current row within the current section
    int32_t open;
    int32_t in_items;       // focus on the rows (0: on the section list)
    int32_t status_frames;
    char status[48];
    uint32_t status_count;  // statuses set so far: an action that sets none shows "Done"
    PlinthRuntimeUiItem* owned_items;  // storage of the standard catalogue
    const char** owned_choice_labels;
    int32_t* owned_choice_values;
    const PlinthRuntimeUiItem* confirm_item;  // action waiting for yes/no
    int32_t confirm_yes;
    int32_t editing;
    char edit_text[128];
    float backdrop_alpha;
    float panel_alpha;
    char toast_title[96];
    char toast_body[320];
};

// Input to plinth_runtime_ui_create_standard.
struct PlinthRuntimeUiStandardDesc {
    PlinthRuntimeUiDesc base;  // its items and item_count are ignored
    uint64_t features;         // one bit per catalogue row
    uint32_t view_modes;       // bit 1 fixed widescreen, bit 2 adaptive
    const char* native_label;      // null: "Native"
    const char* widescreen_label;  // null: "16:9 fixed"
    const char* adaptive_label;    // null: "Adaptive"
    int32_t window_scale_max;      // below 1: 8
    int32_t resolution_scale_max;  // below 1: 8
    const PlinthRuntimeUiItem* extra_items;
    uint64_t extra_count;
};

// Feature bits of the standard catalogue.
enum : uint64_t {
    PLINTH_STD_FULLSCREEN = 1ull << 0,
    PLINTH_STD_WINDOW_SCALE = 1ull << 1,
    PLINTH_STD_VIEW_MODE = 1ull << 2,
    PLINTH_STD_WIDESCREEN_HUD = 1ull << 3,
    PLINTH_STD_INTEGER_SCALE = 1ull << 4,
    PLINTH_STD_LINEAR_FILTER = 1ull << 5,
    PLINTH_STD_TEXTURE_FILTER = 1ull << 6,
    PLINTH_STD_RESOLUTION_SCALE = 1ull << 7,
    PLINTH_STD_COLOR_CORRECTION = 1ull << 8,
    PLINTH_STD_LCD_GHOSTING = 1ull << 9,
    PLINTH_STD_AUDIO = 1ull << 10,
    PLINTH_STD_VOLUME = 1ull << 11,
    PLINTH_STD_RESUME = 1ull << 12,
    PLINTH_STD_SAVE_STATE = 1ull << 13,
    PLINTH_STD_LOAD_STATE = 1ull << 14,
    PLINTH_STD_RESET = 1ull << 15,
    PLINTH_STD_FMV_FILTER = 1ull << 16,
};

PlinthRuntimeUi* plinth_runtime_ui_create(const PlinthRuntimeUiDesc* desc);
PlinthRuntimeUi* plinth_runtime_ui_create_standard(const PlinthRuntimeUiStandardDesc* desc);
void plinth_runtime_ui_destroy(PlinthRuntimeUi* ui);

int plinth_runtime_ui_is_open(const PlinthRuntimeUi* ui);
void plinth_runtime_ui_open(PlinthRuntimeUi* ui);
void plinth_runtime_ui_close(PlinthRuntimeUi* ui);
int plinth_runtime_ui_handle_input(PlinthRuntimeUi* ui, uint32_t code, int pressed, int repeat);
void plinth_runtime_ui_adjust_current(PlinthRuntimeUi* ui, int32_t direction, int activate, int repeat);

int plinth_runtime_ui_item_enabled(const PlinthRuntimeUi* ui, const PlinthRuntimeUiItem* item);
uint64_t plinth_runtime_ui_section_item_count(const PlinthRuntimeUi* ui, uint64_t section);
const PlinthRuntimeUiItem* plinth_runtime_ui_section_item(const PlinthRuntimeUi* ui, uint64_t section,
                                                          uint64_t row);
int plinth_runtime_ui_current_value(const PlinthRuntimeUi* ui, const PlinthRuntimeUiItem* item, int32_t* out);
void plinth_runtime_ui_current_text(const PlinthRuntimeUi* ui, const PlinthRuntimeUiItem* item, char* buffer,
                                    size_t size);
int plinth_runtime_ui_commit_text(PlinthRuntimeUi* ui, const PlinthRuntimeUiItem* item, const char* text);
int plinth_runtime_ui_wants_text_input(const PlinthRuntimeUi* ui);
void plinth_runtime_ui_confirm_quit(PlinthRuntimeUi* ui, int yes);

void plinth_runtime_ui_set_backdrop(PlinthRuntimeUi* ui, float backdrop_alpha, float panel_alpha);
void plinth_runtime_ui_set_status(PlinthRuntimeUi* ui, const char* text);
void plinth_runtime_ui_set_toast(PlinthRuntimeUi* ui, const char* title, const char* body);
int plinth_runtime_ui_toast_visible(const PlinthRuntimeUi* ui);
void plinth_runtime_ui_enter_section(PlinthRuntimeUi* ui, uint64_t section);
void plinth_runtime_ui_leave_section(PlinthRuntimeUi* ui);

// The label a choice row shows for a value: by its value array, or label
// value - min without one; null when it has none for that value.
const char* plinth_runtime_ui_choice_label(const PlinthRuntimeUiItem* item, int32_t value);

// The current row of the current section, or null (no menu, empty section,
// stale index).
const PlinthRuntimeUiItem* plinth_runtime_ui_current_item(const PlinthRuntimeUi* ui);
