// The in-game menu's rows and values: the frontend's own rows (keys
// "ziz."), the launcher switch, the game's rows and any mod rows, put
// behind the standard catalogue; every menu callback answered by key.
#include "frontend/ui_menu.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frontend/bindings.h"
#include "runtime/disk_action.h"
#include "runtime/fds_host.h"
#include "runtime/fds_save.h"
#include "runtime/mods_interface.h"

namespace {

constexpr int kMaxItems = 128;
constexpr int kMaxModRows = 48;
constexpr int kMaxModChoices = 16;

const char* const kLauncherChoices[] = {"Disabled", "Enabled"};
const char* const kHleChoices[] = {"Game default", "On", "Off"};
const int32_t kHleValues[] = {-1, 1, 0};
constexpr int kMaxSideChoices = 16;
constexpr const char* kShortcutHelp = "Change bindings in the launcher's Controls page.";

// Kinds of a mod row: a feature's switch, or one of its options.
enum : int32_t { kModFeature = -1, kModSwitch = 0, kModChoice = 1, kModInteger = 2 };

struct ModRow {
    char key[24];
    char label[160];
    char description[512];
    char package_id[96];
    char feature_id[96];
    char option_key[96];
    int32_t kind;
    char choice_value[kMaxModChoices][128];
    char choice_label[kMaxModChoices][128];
    const char* choice_ptr[kMaxModChoices];
    int32_t choice_count;
};

ZizUiHost s_host{};
PlinthRuntimeUiItem s_items[kMaxItems];
int s_item_count = 0;
PlinthRuntimeUi* s_ui = nullptr;

char s_shortcut_label[ZIZ_SHORTCUT_COUNT][96];
char s_shortcut_key[ZIZ_SHORTCUT_COUNT][24];

// The Disk System rows: live texts, the two switch keys and the side
// choices ("Empty", then one name per side).
bool s_axes = false;
char s_drive_desc[128];
char s_eject_label[48];
char s_axis_desc[2][160];
char s_axis_key[2][16];
char s_side_names[1 + kMaxSideChoices][24];
const char* s_side_choices[1 + kMaxSideChoices];
int32_t s_side_values[1 + kMaxSideChoices];
ModRow s_mod[kMaxModRows];
int s_mod_count = 0;

bool starts_with(const char* text, const char* prefix) {
    return text && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}
bool key_is(const PlinthRuntimeUiItem* row, const char* key) { return row->key && std::strcmp(row->key, key) == 0; }

void add_row(const PlinthRuntimeUiItem& row) {
    if (s_item_count < kMaxItems) s_items[s_item_count++] = row;
}

PlinthRuntimeUiItem action_row(const char* key, const char* section, const char* label, const char* description) {
    return {key, section, label, description, PLINTH_UI_ACTION, 0, 0, 0, nullptr, 0, nullptr};
}

// A key the game answers: anything but the frontend's and the catalogue's.
bool game_row(const char* key) {
    return key && !starts_with(key, "ziz.") && !starts_with(key, "display.") && !starts_with(key, "graphics.") &&
           !starts_with(key, "audio.") && !starts_with(key, "system.");
}

const PlinthRuntimeUiItemOps* game_ops() {
    return s_host.extras ? s_host.extras->item_callbacks : nullptr;
}

void apply() {
    if (s_host.apply_settings) s_host.apply_settings();
}

// --- Mod rows ---

const PlinthLauncherCModCallbacks* mods() {
    const PlinthLauncherCModCallbacks* m = s_host.mods;
    return m && m->feature_count && m->get_feature && m->get_feature_option ? m : nullptr;
}

// The row kind of an option type; text options have no row.
bool option_row_kind(int32_t type, int32_t* kind) {
    if (type == PLINTH_MOD_OPTION_TEXT) return false;
    *kind = type == PLINTH_MOD_OPTION_SWITCH ? kModSwitch : type == PLINTH_MOD_OPTION_CHOICE ? kModChoice : kModInteger;
    return true;
}

int32_t to_i32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// The mod row of a "ziz.mod.N" key, or null.
ModRow* mod_row(const char* key) {
    if (!starts_with(key, "ziz.mod.")) return nullptr;
    char* end = nullptr;
    const long n = std::strtol(key + 8, &end, 10);
    if (end == key + 8 || *end || n < 0 || n >= s_mod_count) return nullptr;
    return &s_mod[n];
}

bool find_feature(const ModRow& row, PlinthLauncherCModFeature* out) {
    const PlinthLauncherCModCallbacks* m = mods();
    if (!m) return false;
    const int count = m->feature_count(m->context);
    for (int i = 0; i < count; ++i) {
        *out = PlinthLauncherCModFeature{};
        if (m->get_feature(m->context, i, out) && std::strcmp(out->package_id, row.package_id) == 0 &&
            std::strcmp(out->id, row.feature_id) == 0)
            return true;
    }
    return false;
}

// The row's option of the listed feature `feature`.
bool find_option(const ModRow& row, const PlinthLauncherCModFeature& feature, PlinthLauncherCModOption* out) {
    const PlinthLauncherCModCallbacks* m = mods();
    if (!m) return false;
    for (int j = 0;; ++j) {
        *out = PlinthLauncherCModOption{};
        if (!m->get_feature_option(m->context, row.package_id, &feature, j, out)) return false;
        if (std::strcmp(out->id, row.option_key) == 0) return true;
    }
}

ModRow* new_mod_row(const PlinthLauncherCModFeature& feature) {
    ModRow& row = s_mod[s_mod_count];
    row = ModRow{};
    std::snprintf(row.key, sizeof row.key, "ziz.mod.%d", s_mod_count);
    std::snprintf(row.package_id, sizeof row.package_id, "%s", feature.package_id);
    std::snprintf(row.feature_id, sizeof row.feature_id, "%s", feature.id);
    ++s_mod_count;
    return &row;
}

void add_mod_rows() {
    s_mod_count = 0;
    const PlinthLauncherCModCallbacks* m = mods();
    if (!m) return;
    const int features = m->feature_count(m->context);
    for (int i = 0; i < features && s_mod_count < kMaxModRows; ++i) {
        PlinthLauncherCModFeature feature{};
        if (!m->get_feature(m->context, i, &feature)) continue;
        if (feature.concealable && !feature.listed_when_concealable) continue;
        ModRow* sw = new_mod_row(feature);
        sw->kind = kModFeature;
        std::snprintf(sw->label, sizeof sw->label, "%s", feature.name);
        std::snprintf(sw->description, sizeof sw->description, "%s", feature.description);
        add_row({sw->key, "Mods", sw->label, sw->description, PLINTH_UI_TOGGLE, 0, 1, 1, nullptr, 0, nullptr});

        PlinthLauncherCModOption option{};
        for (int j = 0; s_mod_count < kMaxModRows &&
                        m->get_feature_option(m->context, feature.package_id, &feature, j, &option);
             ++j, option = PlinthLauncherCModOption{}) {
            int32_t kind = 0;
            if (!option_row_kind(option.type, &kind)) continue;
            ModRow* row = new_mod_row(feature);
            row->kind = kind;
            std::snprintf(row->option_key, sizeof row->option_key, "%s", option.id);
            std::snprintf(row->label, sizeof row->label, "%s", option.label);
            if (option.description[0])
                std::snprintf(row->description, sizeof row->description, "%.159s: %.350s", feature.name,
                              option.description);
            else
                std::snprintf(row->description, sizeof row->description, "%s", feature.name);
            PlinthRuntimeUiItem item{row->key, "Mods", row->label, row->description, PLINTH_UI_TOGGLE, 0, 1, 1,
                                     nullptr, 0, nullptr};
            if (kind == kModInteger) {
                item.kind = PLINTH_UI_INTEGER;
                item.min = to_i32(option.min);
                item.max = to_i32(option.max);
                item.step = std::max(to_i32(option.step), 1);
            } else if (kind == kModChoice) {
                PlinthLauncherCModChoice choice{};
                while (row->choice_count < kMaxModChoices && m->get_feature_option_choice &&
                       m->get_feature_option_choice(m->context, feature.package_id, &feature, &option,
                                                    row->choice_count, &choice)) {
                    const int k = row->choice_count++;
                    std::snprintf(row->choice_value[k], sizeof row->choice_value[k], "%s", choice.value);
                    std::snprintf(row->choice_label[k], sizeof row->choice_label[k], "%s",
                                  choice.label[0] ? choice.label : choice.value);
                    row->choice_ptr[k] = row->choice_label[k];
                    choice = PlinthLauncherCModChoice{};
                }
                if (row->choice_count == 0) {
                    --s_mod_count;  // an option without choices has no row
                    continue;
                }
                item.kind = PLINTH_UI_CHOICE;
                item.max = row->choice_count - 1;
                item.choices = row->choice_ptr;
                item.choice_count = static_cast<uint64_t>(row->choice_count);
            }
            add_row(item);
        }
    }
}

bool mod_get(const ModRow& row, int32_t* out) {
    PlinthLauncherCModFeature feature{};
    if (!find_feature(row, &feature)) return false;
    if (row.kind == kModFeature) {
        *out = feature.enabled ? 1 : 0;
        return true;
    }
    PlinthLauncherCModOption option{};
    if (!find_option(row, feature, &option)) return false;
    if (row.kind == kModSwitch) {
        *out = std::strcmp(option.value, "1") == 0 || std::strcmp(option.value, "true") == 0;
    } else if (row.kind == kModChoice) {
        *out = 0;
        for (int k = 0; k < row.choice_count; ++k)
            if (std::strcmp(row.choice_value[k], option.value) == 0) *out = k;
    } else {
        *out = to_i32(std::strtoll(option.value, nullptr, 10));
    }
    return true;
}

bool mod_set(const ModRow& row, int32_t value) {
    const PlinthLauncherCModCallbacks* m = mods();
    if (!m) return false;
    char text[128] = "";
    if (row.kind == kModSwitch) {
        std::snprintf(text, sizeof text, "%s", value ? "true" : "false");
    } else if (row.kind == kModChoice) {
        if (value < 0 || value >= row.choice_count) return false;
        std::snprintf(text, sizeof text, "%s", row.choice_value[value]);
    } else if (row.kind == kModInteger) {
        std::snprintf(text, sizeof text, "%d", value);
    }
    bool ok = false;
    PlinthLauncherCModFeature feature{};
    PlinthLauncherCModOption option{};
    if (find_feature(row, &feature)) {
        if (row.kind == kModFeature)
            ok = m->set_feature_enabled &&
                 m->set_feature_enabled(m->context, row.package_id, &feature, value != 0 ? 1 : 0);
        else
            ok = m->set_feature_option && find_option(row, feature, &option) &&
                 m->set_feature_option(m->context, row.package_id, &feature, &option, text);
    }
    if (ok && m->apply && m->apply(m->context, s_host.image_path ? s_host.image_path : "")) {
        if (s_host.mods_reapply) s_host.mods_reapply();
        plinth_runtime_ui_set_status(s_ui, "Mod setting applied");
        return true;
    }
    const char* error = m->last_error ? m->last_error(m->context) : nullptr;
    plinth_runtime_ui_set_status(s_ui, error && error[0] ? error : "The mod setting was not applied");
    return false;
}

bool mod_enabled(const ModRow& row) {
    if (row.kind == kModFeature) return true;
    PlinthLauncherCModFeature feature{};
    PlinthLauncherCModOption option{};
    return find_feature(row, &feature) && feature.enabled && find_option(row, feature, &option) && !option.locked;
}

// --- Disk System rows ---

long frames_now() { return s_host.frames_done ? static_cast<long>(s_host.frames_done()) : 0; }
uint64_t now() { return s_host.now_ms ? s_host.now_ms() : 0; }

ZizDiskToast drive_state() {
    ZizDiskToast t{};
    ziz_disk_action_toast(ziz_host_disk_action(), now(), &t);
    return t;
}

// Axis N of a "ziz.hle.N" key, or -1.
int axis_of(const char* key) {
    if (!starts_with(key, "ziz.hle.")) return -1;
    const char* n = key + 8;
    return (n[0] == '0' || n[0] == '1') && !n[1] ? n[0] - '0' : -1;
}

int8_t* axis_setting(int axis) {
    if (!s_host.settings) return nullptr;
    return axis == 0 ? &s_host.settings->fds_auto_swap : &s_host.settings->fds_fast_load;
}

void add_disk_rows() {
    const uint32_t sides = std::min<uint32_t>(drive_state().side_count, kMaxSideChoices);
    std::snprintf(s_side_names[0], sizeof s_side_names[0], "Empty");
    s_side_values[0] = -1;
    for (uint32_t i = 0; i < sides; ++i) {
        std::snprintf(s_side_names[i + 1], sizeof s_side_names[i + 1], "Disk %u Side %c", i / 2 + 1, 'A' + i % 2);
        s_side_values[i + 1] = static_cast<int32_t>(i);
    }
    for (uint32_t i = 0; i <= sides; ++i) s_side_choices[i] = s_side_names[i];
    add_row({"ziz.disk.side", "Disk Drive", "In the drive", s_drive_desc, PLINTH_UI_CHOICE, -1,
             static_cast<int32_t>(sides) - 1, 1, s_side_choices, sides + 1, s_side_values});
    add_row(action_row("ziz.disk.next", "Disk Drive", "Swap to the next side", "Eject, turn the disk over, insert."));
    add_row(action_row("ziz.disk.eject", "Disk Drive", s_eject_label, "Take the disk out, or put the selected side in."));
    for (int n = 0; n < 2; ++n) {
        std::snprintf(s_axis_key[n], sizeof s_axis_key[n], "ziz.hle.%d", n);
        add_row({s_axis_key[n], "Disk Drive", nes_fds_hle_axes[n].label, s_axis_desc[n], PLINTH_UI_CHOICE, -1, 1, 1, kHleChoices,
                 3, kHleValues});
    }
    s_axes = true;
}

// Takes the side out, drops a swap under way, or puts the remembered side
// back into an empty drive.
// The side remembered for the next insert, as a side of a disk of count sides.
int remembered_side(uint32_t count) {
    const int remembered = ziz_host_disk_selected();
    return static_cast<int>(static_cast<uint32_t>(remembered < 0 ? 0 : remembered) % count);
}

bool eject_or_insert() {
    const ZizDiskToast t = drive_state();
    if (t.side_count == 0) return false;
    if (t.has_target) {
        ziz_disk_action_cancel(ziz_host_disk_action());
        return true;
    }
    if (t.side >= 0) return ziz_host_disk_eject(frames_now());
    return ziz_host_disk_insert(frames_now(), remembered_side(t.side_count));
}

// The disk button as the menu presses it: the first press only shows the
// drive when its toast is not up yet.
bool press_next() {
    ZizDiskToast t{};
    if (!ziz_disk_action_toast(ziz_host_disk_action(), now(), &t)) ziz_host_disk_press(now(), frames_now());
    return ziz_host_disk_press(now(), frames_now()) != ZIZ_DISK_NONE;
}

bool axis_enabled(int axis) {
    const ZizHlePlan* plan = ziz_host_hle_plan();
    const char* source = axis == 0 ? plan->swap_source : plan->fast_source;
    for (const char* fixed : {"env", "cli", "toggle"})
        if (source && std::strcmp(source, fixed) == 0) return false;
    const bool refused = axis == 0 ? plan->swap_refused : plan->fast_refused;
    const int8_t* setting = axis_setting(axis);
    return !refused || (setting && *setting == 1);
}

void refresh_disk_texts() {
    const ZizDiskToast t = drive_state();
    if (t.waiting_write) {
        std::snprintf(s_drive_desc, sizeof s_drive_desc, "Waiting for the disk write to finish.");
    } else if (t.has_target) {
        std::snprintf(s_drive_desc, sizeof s_drive_desc, "Swapping: the drive is empty for a moment.");
    } else if (t.side < 0) {
        std::snprintf(s_drive_desc, sizeof s_drive_desc, "The drive is empty.");
    } else {
        const char* save = ziz_host_disk_save_status();
        const bool has_save = save && *save;
        std::snprintf(s_drive_desc, sizeof s_drive_desc, "Motor %s.%s%s", t.motor_on ? "on" : "off",
                      has_save ? " Save: " : "", has_save ? save : "");
    }
    if (t.side >= 0 || t.has_target) {
        std::snprintf(s_eject_label, sizeof s_eject_label, "Eject the disk");
    } else {
        const uint32_t count = t.side_count ? t.side_count : 1;
        char name[32];
        ziz_disk_side_name(name, sizeof name, remembered_side(count));
        std::snprintf(s_eject_label, sizeof s_eject_label, "Insert %s", name);
    }
    const ZizHlePlan* plan = ziz_host_hle_plan();
    for (int n = 0; n < 2; ++n) {
        const bool refused = n == 0 ? plan->swap_refused : plan->fast_refused;
        const char* reason = n == 0 ? plan->swap_reason : plan->fast_reason;
        if (refused) {
            std::snprintf(s_axis_desc[n], sizeof s_axis_desc[n], "Unavailable: %s.", reason ? reason : "");
            continue;
        }
        const char* source = n == 0 ? plan->swap_source : plan->fast_source;
        const char* from = !source                             ? ""
                           : std::strcmp(source, "game.toml") == 0 ? "the game's default"
                           : std::strcmp(source, "settings") == 0  ? "your setting"
                                                                   : source;
        const bool on = n == 0 ? plan->swap_on : plan->fast_on;
        std::snprintf(s_axis_desc[n], sizeof s_axis_desc[n], "%s Now %s (%s).", nes_fds_hle_axes[n].help,
                      on ? "on" : "off", from);
    }
}

// --- Callbacks ---

bool get_value(const PlinthRuntimeUiItem* row, int32_t* out) {
    ZizSettings* s = s_host.settings;
    const char* key = row->key;
    if (!s || !key) return false;
    if (key_is(row, "display.fullscreen")) *out = s->fullscreen;
    else if (key_is(row, "display.window_scale")) *out = s->window_scale;
    else if (key_is(row, "graphics.integer_scale")) *out = s->integer_scale;
    else if (key_is(row, "graphics.linear_filter")) *out = s->linear_filter;
    else if (key_is(row, "audio.enabled")) *out = s->audio_enabled;
    else if (key_is(row, "audio.volume")) *out = s->volume;
    else if (key_is(row, "launcher.enabled")) *out = s->skip_launcher == 0 ? 1 : 0;
    else if (key_is(row, "display.view_mode")) {
        const ZizHostExtras* x = s_host.extras;
        *out = x && x->get_mode ? x->get_mode(x->user) : s->view_mode;
    } else if (starts_with(key, "ziz.mod.")) {
        const ModRow* mod = mod_row(key);
        return mod && mod_get(*mod, out);
    } else if (key_is(row, "ziz.disk.side")) {
        const ZizDiskToast t = drive_state();
        *out = t.has_target ? t.target : t.side;
    } else if (axis_of(key) >= 0) {
        *out = *axis_setting(axis_of(key));
    } else if (game_row(key)) {
        const PlinthRuntimeUiItemOps* ops = game_ops();
        return ops && ops->get_value && ops->get_value(ops->ctx, row, out);
    } else {
        return false;
    }
    return true;
}

bool set_value(const PlinthRuntimeUiItem* row, int32_t value) {
    ZizSettings* s = s_host.settings;
    const char* key = row->key;
    if (!s || !key) return false;
    if (key_is(row, "display.fullscreen")) s->fullscreen = std::clamp<int32_t>(value, 0, 2);
    else if (key_is(row, "display.window_scale")) s->window_scale = std::clamp<int32_t>(value, 1, 8);
    else if (key_is(row, "graphics.integer_scale")) s->integer_scale = value ? 1 : 0;
    else if (key_is(row, "graphics.linear_filter")) s->linear_filter = value ? 1 : 0;
    else if (key_is(row, "audio.enabled")) s->audio_enabled = value ? 1 : 0;
    else if (key_is(row, "audio.volume")) s->volume = std::clamp<int32_t>(value, 0, 100);
    else if (key_is(row, "launcher.enabled")) s->skip_launcher = value == 0 ? 1 : 0;
    else if (key_is(row, "display.view_mode")) {
        const ZizHostExtras* x = s_host.extras;
        if (!x || !x->set_mode || !x->set_mode(x->user, value)) return false;
        s->view_mode = value;
    } else if (starts_with(key, "ziz.mod.")) {
        const ModRow* mod = mod_row(key);
        return mod && mod_set(*mod, value);
    } else if (key_is(row, "ziz.disk.side")) {
        if (value < 0) return ziz_host_disk_eject(frames_now());
        return ziz_host_disk_choose(now(), frames_now(), value) != ZIZ_DISK_NONE;
    } else if (axis_of(key) >= 0) {
        const int axis = axis_of(key);
        *axis_setting(axis) = static_cast<int8_t>(std::clamp(value, -1, 1));
        ziz_host_hle_user_set(axis, value);
    } else if (game_row(key)) {
        const PlinthRuntimeUiItemOps* ops = game_ops();
        return ops && ops->set_value && ops->set_value(ops->ctx, row, value);
    } else {
        return false;
    }
    apply();
    return true;
}

int cb_get_value(void*, const PlinthRuntimeUiItem* row, int32_t* out) { return get_value(row, out) ? 1 : 0; }
int cb_set_value(void*, const PlinthRuntimeUiItem* row, int32_t value) { return set_value(row, value) ? 1 : 0; }

int cb_run_action(void*, const PlinthRuntimeUiItem* row) {
    if (key_is(row, "ziz.controls")) {
        ziz_ui_open_controls();
        return 1;
    }
    if (key_is(row, "system.resume")) {
        plinth_runtime_ui_close(s_ui);
        return 1;
    }
    if (key_is(row, "system.save_state")) {
        if (!s_host.save_state_slot) return 0;
        const bool ok = s_host.save_state_slot();
        plinth_runtime_ui_set_status(s_ui, ok ? "State saved" : "The state was not saved");
        return ok;
    }
    if (key_is(row, "system.load_state")) {
        if (!s_host.load_state_slot) return 0;
        const bool ok = s_host.load_state_slot();
        plinth_runtime_ui_set_status(s_ui, ok ? "State loaded" : "No state to load for this game");
        if (ok) plinth_runtime_ui_close(s_ui);
        return ok;
    }
    if (key_is(row, "ziz.quit")) {
        if (s_host.request_quit) s_host.request_quit();
        return 1;
    }
    if (key_is(row, "ziz.disk.eject")) return eject_or_insert();
    if (key_is(row, "ziz.disk.next")) return press_next();
    if (game_row(row->key)) {
        const PlinthRuntimeUiItemOps* ops = game_ops();
        return ops && ops->run_action && ops->run_action(ops->ctx, row);
    }
    return 0;
}

int cb_is_enabled(void*, const PlinthRuntimeUiItem* row) {
    const char* key = row->key;
    if (!key) return 1;
    if (starts_with(key, "ziz.shortcut.")) return 0;
    if (axis_of(key) >= 0) return axis_enabled(axis_of(key));
    if (key_is(row, "display.window_scale")) return s_host.settings && s_host.settings->fullscreen == 0;
    if (starts_with(key, "ziz.mod.")) {
        const ModRow* mod = mod_row(key);
        if (mod) return mod_enabled(*mod);
        return 1;
    }
    if (game_row(key)) {
        const PlinthRuntimeUiItemOps* ops = game_ops();
        return ops && ops->is_enabled ? ops->is_enabled(ops->ctx, row) : 1;
    }
    return 1;
}

void cb_save(void*) {
    if (s_host.save_settings) s_host.save_settings();
}

void cb_visibility(void*, int open) {
    if (open) ziz_ui_menu_refresh();
}

// The frontend's rows, in the order the menu shows them within their
// sections.
void build_rows() {
    s_item_count = 0;
    add_row({"launcher.enabled", "Display Options", "Launcher",
             "Show the launcher when starting the game. Takes effect on the next launch.", PLINTH_UI_CHOICE, 0, 1, 1,
             kLauncherChoices, 2, nullptr});
    s_axes = false;
    if (s_host.is_fds) add_disk_rows();
    add_row(action_row("ziz.controls", "Controls", "Control Setup",
                       "Configure keyboard and controller bindings. A: Ice pillars. B: Freeze/Push."));
    // The disk shortcut's row belongs to the Disk System rows.
    for (int i = s_host.is_fds ? 0 : 1; i < ZIZ_SHORTCUT_COUNT; ++i) {
        std::snprintf(s_shortcut_key[i], sizeof s_shortcut_key[i], "ziz.shortcut.%d", i);
        add_row(action_row(s_shortcut_key[i], "Controls", s_shortcut_label[i], kShortcutHelp));
    }
    const ZizHostExtras* x = s_host.extras;
    if (x && x->items)
        for (intptr_t i = 0; i < x->item_count; ++i) add_row(x->items[i]);
    add_mod_rows();
    add_row(action_row("ziz.quit", "System", "Quit", "Close the game (the disk save is written first)."));
}

}  // namespace

PlinthRuntimeUi* ziz_ui_menu_create(const ZizUiHost* host) {
    ziz_ui_menu_destroy();
    s_host = host ? *host : ZizUiHost{};
    build_rows();
    ziz_ui_menu_refresh();

    PlinthRuntimeUiStandardDesc d{};
    d.base.title = s_host.title;
    d.base.subtitle = s_host.is_fds ? "FAMICOM DISK SYSTEM" : "NES";
    d.base.theme = "nes";
    const ZizHostExtras* x = s_host.extras;
    if (ziz_host_has_game_menu(x)) {
        d.base.title = "Borvik Quarlen";
        d.base.subtitle = "NES PLINTH";
        d.base.theme = "borvik";
    }
    d.base.select_label = "Enter / A";
    d.base.back_label = "Backspace / B";
    d.base.get_value = cb_get_value;
    d.base.set_value = cb_set_value;
    d.base.run_action = cb_run_action;
    d.base.is_enabled = cb_is_enabled;
    d.base.save = cb_save;
    d.base.visibility = cb_visibility;
    d.features = s_host.save_state_slot && s_host.load_state_slot ? 0x7C33 : 0x1C33;
    if (x && x->view_modes && x->set_mode && std::strcmp(d.base.theme, "borvik") != 0) {
        d.features |= PLINTH_STD_VIEW_MODE;
        d.view_modes = static_cast<uint32_t>(x->view_modes);
    }
    d.extra_items = s_items;
    d.extra_count = static_cast<uint64_t>(s_item_count);
    s_ui = plinth_runtime_ui_create_standard(&d);
    return s_ui;
}

void ziz_ui_menu_destroy() {
    plinth_runtime_ui_destroy(s_ui);
    s_ui = nullptr;
}

void ziz_ui_menu_refresh() {
    if (s_axes) refresh_disk_texts();
    const ZizSettings* s = s_host.settings;
    for (int i = 0; i < ZIZ_SHORTCUT_COUNT; ++i) {
        const ZizBinding b = s ? s->bindings.shortcut[i] : ZizBinding{0, 0};
        char hint[64] = "unbound";
        if (b.key != 0 || b.pad != 0) ziz_binding_hint(b, hint, sizeof hint);
        std::snprintf(s_shortcut_label[i], sizeof s_shortcut_label[i], "%s: %s", ziz_shortcut_label(i), hint);
    }
}

PlinthRuntimeUi* ziz_ui_runtime() { return s_ui; }

bool ziz_ui_menu_open() {
    return ziz_ui_controls_is_open() || ziz_ui_achievements_is_open() || plinth_runtime_ui_is_open(s_ui);
}

void ziz_ui_toggle_menu() {
    if (ziz_ui_controls_is_open()) {
        ziz_ui_controls_nav(PLINTH_NAV_BACK);
    } else if (ziz_ui_achievements_is_open()) {
        ziz_ui_achievements_nav(PLINTH_NAV_BACK);
    } else {
        plinth_runtime_ui_handle_input(s_ui, PLINTH_NAV_TOGGLE, 1, 0);  // opens or closes
    }
}

void ziz_ui_nav(uint32_t code, bool repeat) {
    if (ziz_ui_controls_is_open()) ziz_ui_controls_nav(code);
    else if (ziz_ui_achievements_is_open()) ziz_ui_achievements_nav(code);
    else plinth_runtime_ui_handle_input(s_ui, code, 1, repeat ? 1 : 0);
}

void ziz_ui_set_toast(const char* title, const char* body) { plinth_runtime_ui_set_toast(s_ui, title, body); }

bool ziz_ui_setting_get(const char* key, int32_t* out) {
    if (!s_ui || !s_host.settings || !out) return false;
    const PlinthRuntimeUiItem row{key, nullptr, nullptr, nullptr, 0, 0, 0, 0, nullptr, 0, nullptr};
    return get_value(&row, out);
}

bool ziz_ui_setting_set(const char* key, int32_t value) {
    if (!s_ui || !s_host.settings) return false;
    const PlinthRuntimeUiItem row{key, nullptr, nullptr, nullptr, 0, 0, 0, 0, nullptr, 0, nullptr};
    if (!set_value(&row, value)) return false;
    if (s_host.save_settings) s_host.save_settings();
    return true;
}

void ziz_ui_save_settings() {
    if (s_ui && s_host.save_settings) s_host.save_settings();
}

void ziz_ui_quit() {
    if (s_ui && s_host.request_quit) s_host.request_quit();
}

bool ziz_ui_load_save_state() { return s_ui && s_host.load_state_slot && s_host.load_state_slot(); }
