// The in-game menu's rows and values: the catalogue rows the window uses,
// the frontend's own rows (keys "ziz."), the launcher switch, the game's
// rows and any mod rows. The fixed rows are bound in one table with their
// reader, writer or action and enable rule; the families (disk drive,
// shortcuts, game, mods) answer by key.
#include "frontend/ui_menu.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frontend/bindings.h"
#include "frontend/window_internal.h"
#include "menu/standard_rows.h"
#include "runtime/disk_action.h"
#include "runtime/fds_host.h"
#include "runtime/fds_save.h"
#include "runtime/mods_interface.h"

namespace {

// Room for the frontend's own rows, the game's and the mods' together; the catalogue's rows do not
// use it. add_row drops what comes after the last slot.
constexpr int kMaxItems = 128;
constexpr int kMaxModRows = 48;
constexpr int kMaxModChoices = 16;

constexpr const char* kLauncherChoices[] = {"Disabled", "Enabled"};
const char* const kHleChoices[] = {"Game default", "On", "Off"};
const int32_t kHleValues[] = {-1, 1, 0};
constexpr int kMaxSideChoices = 16;
constexpr const char* kShortcutHelp = "Change bindings in the launcher's Controls page.";

// Kinds of a mod row: a feature's switch, or one of its options.
enum : int32_t { kModFeature = -1, kModSwitch = 0, kModChoice = 1, kModInteger = 2 };

// A mod row with the storage for its own texts. The menu item holds pointers into it and
// choice_ptr points at choice_label, so a row must stay where it is in MenuRows::mod while the
// menu lives. The stored ids find the feature or option again on each use.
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

}  // namespace

namespace zizwin {

// The window's menu: the host record it was made from, its row table and
// the live texts and choice lists the rows point at.
struct MenuRows {
    // Kept by value, so the caller's ZizUiHost need not outlive the create call, though what its
    // pointers refer to must.
    ZizUiHost host{};
    PlinthRuntimeUiItem items[kMaxItems];
    int item_count = 0;
    PlinthRuntimeUi* ui = nullptr;

    char shortcut_label[kZizShortcutCount][96];
    char shortcut_key[kZizShortcutCount][24];

    // The Disk System rows: live texts, the two switch keys and the side
    // choices ("Empty", then one name per side).
    bool axes = false;
    // Rows point at these buffers, so rewriting the text in place changes a row without building
    // it again.
    char drive_desc[128];
    char eject_label[48];
    char axis_desc[2][160];
    char axis_key[2][16];
    char side_names[1 + kMaxSideChoices][24];
    const char* side_choices[1 + kMaxSideChoices];
    // Maps a choice index to a side, shifted by one for "Empty": index 0 is -1, index 1 is side 0.
    int32_t side_values[1 + kMaxSideChoices];
    ModRow mod[kMaxModRows];
    int mod_count = 0;
};

MenuRows* new_menu_rows() { return new MenuRows; }
void MenuRowsRelease::operator()(MenuRows* m) const { delete m; }

}  // namespace zizwin

namespace {

using zizwin::MenuRows;

// The menu of the window session: the functions of ui_menu.h reach it here,
// the menu's callbacks through their user pointer.
MenuRows& session_menu() { return *zizwin::window_session().menu; }

bool starts_with(const char* text, const char* prefix) {
    return text && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}
bool key_is(const PlinthRuntimeUiItem* row, const char* key) { return row->key && std::strcmp(row->key, key) == 0; }

// Copies the row but not its texts or choice arrays, so those must outlive the menu. A full table
// ignores further rows without telling the caller.
void add_row(MenuRows& m, const PlinthRuntimeUiItem& row) {
    if (m.item_count < kMaxItems) m.items[m.item_count++] = row;
}

PlinthRuntimeUiItem action_row(const char* key, const char* section, const char* label, const char* description) {
    return {key, section, label, description, PLINTH_UI_ACTION, 0, 0, 0, nullptr, 0, nullptr};
}

// A key the game answers: anything but the frontend's and the catalogue's.
bool game_row(const char* key) {
    return key && !starts_with(key, "ziz.") && !starts_with(key, "display.") && !starts_with(key, "graphics.") &&
           !starts_with(key, "audio.") && !starts_with(key, "system.");
}

const PlinthRuntimeUiItemOps* game_ops(const MenuRows& m) {
    return m.host.extras ? m.host.extras->item_callbacks : nullptr;
}

void apply(const MenuRows& m) {
    if (m.host.apply_settings) m.host.apply_settings();
}

// --- Mod rows ---

const PlinthLauncherCModCallbacks* mods(const MenuRows& m) {
    // Listing needs all three of these callbacks, so a set lacking one counts as no mods at all.
    // The setters, the choice reader, apply and last_error are optional and tested where they are
    // called.
    const PlinthLauncherCModCallbacks* mc = m.host.mods;
    return mc && mc->feature_count && mc->get_feature && mc->get_feature_option ? mc : nullptr;
}

// The row kind of an option type; text options have no row.
bool option_row_kind(int32_t type, int32_t* kind) {
    // A text type returns before kind is written; a type that is neither switch nor choice is
    // treated as an integer.
    if (type == PLINTH_MOD_OPTION_TEXT) return false;
    *kind = type == PLINTH_MOD_OPTION_SWITCH ? kModSwitch : type == PLINTH_MOD_OPTION_CHOICE ? kModChoice : kModInteger;
    return true;
}

// Clamps before the cast, so a wide limit saturates rather than wraps: 5000000000 becomes
// 2147483647.
int32_t to_i32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// The mod row of a "ziz.mod.N" key, or null.
const ModRow* mod_row(const MenuRows& m, const char* key) {
    if (!starts_with(key, "ziz.mod.")) return nullptr;
    char* end = nullptr;
    // The number starts after the 8 characters of the prefix and must be all that follows:
    // "ziz.mod.3" gives row 3 if it exists, while "ziz.mod." and "ziz.mod.3x" give null.
    const long n = std::strtol(key + 8, &end, 10);
    if (end == key + 8 || *end || n < 0 || n >= m.mod_count) return nullptr;
    return &m.mod[n];
}

// Searches the current feature list by package and feature id rather than by a kept index, so a
// row still finds its feature after the list has changed order. On false, out may hold the last
// record read.
bool find_feature(const MenuRows& m, const ModRow& row, PlinthLauncherCModFeature* out) {
    const PlinthLauncherCModCallbacks* mc = mods(m);
    if (!mc) return false;
    const int count = mc->feature_count(mc->context);
    for (int i = 0; i < count; ++i) {
        *out = PlinthLauncherCModFeature{};
        if (mc->get_feature(mc->context, i, out) && std::strcmp(out->package_id, row.package_id) == 0 &&
            std::strcmp(out->id, row.feature_id) == 0)
            return true;
    }
    return false;
}

// The row's option of the listed feature `feature`.
bool find_option(const MenuRows& m, const ModRow& row, const PlinthLauncherCModFeature& feature,
                 PlinthLauncherCModOption* out) {
    const PlinthLauncherCModCallbacks* mc = mods(m);
    if (!mc) return false;
    for (int j = 0;; ++j) {
        *out = PlinthLauncherCModOption{};
        if (!mc->get_feature_option(mc->context, row.package_id, &feature, j, out)) return false;
        if (std::strcmp(out->id, row.option_key) == 0) return true;
    }
}

// The caller has to check mod_count against kMaxModRows first. The number in the key is the slot's
// index in m.mod, which mod_row relies on to get back here.
ModRow* new_mod_row(MenuRows& m, const PlinthLauncherCModFeature& feature) {
    ModRow& row = m.mod[m.mod_count];
    row = ModRow{};
    std::snprintf(row.key, sizeof row.key, "ziz.mod.%d", m.mod_count);
    std::snprintf(row.package_id, sizeof row.package_id, "%s", feature.package_id);
    std::snprintf(row.feature_id, sizeof row.feature_id, "%s", feature.id);
    ++m.mod_count;
    return &row;
}

// Lists each visible feature as a switch followed by its options, reading from the mod callbacks
// as it goes. When the slots run out, the remaining options and features get no row.
void add_mod_rows(MenuRows& m) {
    m.mod_count = 0;
    const PlinthLauncherCModCallbacks* mc = mods(m);
    if (!mc) return;
    const int features = mc->feature_count(mc->context);
    for (int i = 0; i < features && m.mod_count < kMaxModRows; ++i) {
        PlinthLauncherCModFeature feature{};
        if (!mc->get_feature(mc->context, i, &feature)) continue;
        if (feature.concealable && !feature.listed_when_concealable) continue;
        ModRow* sw = new_mod_row(m, feature);
        sw->kind = kModFeature;
        std::snprintf(sw->label, sizeof sw->label, "%s", feature.name);
        std::snprintf(sw->description, sizeof sw->description, "%s", feature.description);
        add_row(m, {sw->key, "Mods", sw->label, sw->description, PLINTH_UI_TOGGLE, 0, 1, 1, nullptr, 0, nullptr});

        PlinthLauncherCModOption option{};
        // The room is tested before the callback is asked, and option is reset between rounds so
        // that no field of one option carries over to the next. A continue below still moves on to
        // the next j.
        for (int j = 0; m.mod_count < kMaxModRows &&
                        mc->get_feature_option(mc->context, feature.package_id, &feature, j, &option);
             ++j, option = PlinthLauncherCModOption{}) {
            int32_t kind = 0;
            if (!option_row_kind(option.type, &kind)) continue;
            ModRow* row = new_mod_row(m, feature);
            row->kind = kind;
            std::snprintf(row->option_key, sizeof row->option_key, "%s", option.id);
            std::snprintf(row->label, sizeof row->label, "%s", option.label);
            // The two limits add up to fit: 159 characters of name, 2 for the separator and 350 of
            // description make 511, leaving one byte of the 512 for the terminator.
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
                // A step of 0 or below is raised to 1, so the row can move through its range.
                item.step = std::max(to_i32(option.step), 1);
            } else if (kind == kModChoice) {
                PlinthLauncherCModChoice choice{};
                // Choices past the 16th are not read. Without the choice callback the loop does
                // not run and the row is given up just below.
                while (row->choice_count < kMaxModChoices && mc->get_feature_option_choice &&
                       mc->get_feature_option_choice(mc->context, feature.package_id, &feature, &option,
                                                    row->choice_count, &choice)) {
                    const int k = row->choice_count++;
                    std::snprintf(row->choice_value[k], sizeof row->choice_value[k], "%s", choice.value);
                    std::snprintf(row->choice_label[k], sizeof row->choice_label[k], "%s",
                                  choice.label[0] ? choice.label : choice.value);
                    row->choice_ptr[k] = row->choice_label[k];
                    choice = PlinthLauncherCModChoice{};
                }
                if (row->choice_count == 0) {
                    // The slot and its key go to the next row made; the item table does not point
                    // at it yet because add_row has not run.
                    --m.mod_count;  // an option without choices has no row
                    continue;
                }
                item.kind = PLINTH_UI_CHOICE;
                item.max = row->choice_count - 1;
                item.choices = row->choice_ptr;
                item.choice_count = static_cast<uint64_t>(row->choice_count);
            }
            add_row(m, item);
        }
    }
}

// Asks the mod callbacks afresh on each read, so a change made elsewhere shows up. A feature or
// option that is gone gives false. An integer option's text is parsed and then clamped to 32 bits,
// with text that is no number read as 0.
bool mod_get(const MenuRows& m, const ModRow& row, int32_t* out) {
    PlinthLauncherCModFeature feature{};
    if (!find_feature(m, row, &feature)) return false;
    if (row.kind == kModFeature) {
        *out = feature.enabled ? 1 : 0;
        return true;
    }
    PlinthLauncherCModOption option{};
    if (!find_option(m, row, feature, &option)) return false;
    if (row.kind == kModSwitch) {
        *out = std::strcmp(option.value, "1") == 0 || std::strcmp(option.value, "true") == 0;
    } else if (row.kind == kModChoice) {
        *out = 0;
        // A stored value that matches no listed choice shows as the first; if two choices share a
        // value, the later index wins.
        for (int k = 0; k < row.choice_count; ++k)
            if (std::strcmp(row.choice_value[k], option.value) == 0) *out = k;
    } else {
        *out = to_i32(std::strtoll(option.value, nullptr, 10));
    }
    return true;
}

// Turns the menu's number into the option's text, stores it through the callbacks and then applies
// it. Once the early checks are passed, success and failure both set the status line.
bool mod_set(const MenuRows& m, const ModRow& row, int32_t value) {
    const PlinthLauncherCModCallbacks* mc = mods(m);
    if (!mc) return false;
    char text[128] = "";
    if (row.kind == kModSwitch) {
        std::snprintf(text, sizeof text, "%s", value ? "true" : "false");
    } else if (row.kind == kModChoice) {
        // The value is about to index choice_value, so it is held to the row's own count first.
        if (value < 0 || value >= row.choice_count) return false;
        std::snprintf(text, sizeof text, "%s", row.choice_value[value]);
    } else if (row.kind == kModInteger) {
        std::snprintf(text, sizeof text, "%d", value);
    }
    bool ok = false;
    PlinthLauncherCModFeature feature{};
    PlinthLauncherCModOption option{};
    if (find_feature(m, row, &feature)) {
        if (row.kind == kModFeature)
            ok = mc->set_feature_enabled &&
                 mc->set_feature_enabled(mc->context, row.package_id, &feature, value != 0 ? 1 : 0);
        else
            ok = mc->set_feature_option && find_option(m, row, feature, &option) &&
                 mc->set_feature_option(mc->context, row.package_id, &feature, &option, text);
    }
    // Storing alone is not success: apply has to exist and return true too. mods_reapply follows
    // it, so the host acts on settings already applied.
    if (ok && mc->apply && mc->apply(mc->context, m.host.image_path ? m.host.image_path : "")) {
        if (m.host.mods_reapply) m.host.mods_reapply();
        plinth_runtime_ui_set_status(m.ui, "Mod setting applied");
        return true;
    }
    const char* error = mc->last_error ? mc->last_error(mc->context) : nullptr;
    plinth_runtime_ui_set_status(m.ui, error && error[0] ? error : "The mod setting was not applied");
    return false;
}

bool mod_enabled(const MenuRows& m, const ModRow& row) {
    if (row.kind == kModFeature) return true;
    PlinthLauncherCModFeature feature{};
    PlinthLauncherCModOption option{};
    // An option can be changed while its feature is on and the option is not locked. The switch
    // itself returned earlier, since otherwise a disabled feature could not be turned on again.
    return find_feature(m, row, &feature) && feature.enabled && find_option(m, row, feature, &option) && !option.locked;
}

// --- Disk System rows ---

long frames_now(const MenuRows& m) { return m.host.frames_done ? static_cast<long>(m.host.frames_done()) : 0; }
uint64_t now(const MenuRows& m) { return m.host.now_ms ? m.host.now_ms() : 0; }

// The toast call's return value is dropped because the drive's fields in t are what the callers
// want; press_next is the one that looks at the return value.
ZizDiskToast drive_state(const MenuRows& m) {
    ZizDiskToast t{};
    ziz_disk_action_toast(ziz_host_disk_action(), now(m), &t);
    return t;
}

// Axis N of a "ziz.hle.N" key, or -1.
int axis_of(const char* key) {
    if (!starts_with(key, "ziz.hle.")) return -1;
    // One digit and nothing after it: "ziz.hle.1" gives 1, while "ziz.hle.10" and "ziz.hle.2" give
    // -1.
    const char* n = key + 8;
    return (n[0] == '0' || n[0] == '1') && !n[1] ? n[0] - '0' : -1;
}

int8_t* axis_setting(const MenuRows& m, int axis) {
    // Null without settings; get_value and set_value test for settings before they dereference the
    // result.
    if (!m.host.settings) return nullptr;
    return axis == 0 ? &m.host.settings->fds_auto_swap : &m.host.settings->fds_fast_load;
}

void add_disk_rows(MenuRows& m) {
    // Sides past the 16th get no choice, which keeps the writes below inside the 17 slots, the
    // first being "Empty".
    const uint32_t sides = std::min<uint32_t>(drive_state(m).side_count, kMaxSideChoices);
    std::snprintf(m.side_names[0], sizeof m.side_names[0], "Empty");
    m.side_values[0] = -1;
    for (uint32_t i = 0; i < sides; ++i) {
        // Two sides to a disk: side 3 gives 3 / 2 + 1 = 2 and 'A' + 1, so "Disk 2 Side B".
        std::snprintf(m.side_names[i + 1], sizeof m.side_names[i + 1], "Disk %u Side %c", i / 2 + 1, 'A' + i % 2);
        m.side_values[i + 1] = static_cast<int32_t>(i);
    }
    for (uint32_t i = 0; i <= sides; ++i) m.side_choices[i] = m.side_names[i];
    // The value is the side itself, with -1 for the empty drive. Two sides give a range of -1 to 1
    // and three choices. drive_desc is still to be filled: ziz_ui_menu_create refreshes the texts
    // after building the rows.
    add_row(m, {"ziz.disk.side", "Disk Drive", "In the drive", m.drive_desc, PLINTH_UI_CHOICE, -1,
             static_cast<int32_t>(sides) - 1, 1, m.side_choices, sides + 1, m.side_values});
    add_row(m,
            action_row("ziz.disk.next", "Disk Drive", "Swap to the next side", "Eject, turn the disk over, insert."));
    add_row(m, action_row("ziz.disk.eject", "Disk Drive", m.eject_label,
                          "Take the disk out, or put the selected side in."));
    for (int n = 0; n < 2; ++n) {
        std::snprintf(m.axis_key[n], sizeof m.axis_key[n], "ziz.hle.%d", n);
        add_row(m, {m.axis_key[n], "Disk Drive", nes_fds_hle_axes[n].label, m.axis_desc[n], PLINTH_UI_CHOICE, -1, 1, 1, kHleChoices,
                 3, kHleValues});
    }
    m.axes = true;
}

// Takes the side out, drops a swap under way, or puts the remembered side
// back into an empty drive.
// The side remembered for the next insert, as a side of a disk of count sides.
int remembered_side(uint32_t count) {
    // A negative selection counts as side 0, and the remainder brings one from a larger disk set
    // into range: 5 with 4 sides gives 1. count must not be 0; both callers see to that.
    const int remembered = ziz_host_disk_selected();
    return static_cast<int>(static_cast<uint32_t>(remembered < 0 ? 0 : remembered) % count);
}

bool eject_or_insert(const MenuRows& m) {
    const ZizDiskToast t = drive_state(m);
    if (t.side_count == 0) return false;
    // Tested before the side because the drive can read as empty during a swap; the press then has
    // to cancel the swap, not insert a disk.
    if (t.has_target) {
        ziz_disk_action_cancel(ziz_host_disk_action());
        return true;
    }
    if (t.side >= 0) return ziz_host_disk_eject(frames_now(m));
    return ziz_host_disk_insert(frames_now(m), remembered_side(t.side_count));
}

// The disk button as the menu presses it: the first press only shows the
// drive when its toast is not up yet.
bool press_next(const MenuRows& m) {
    ZizDiskToast t{};
    if (!ziz_disk_action_toast(ziz_host_disk_action(), now(m), &t)) ziz_host_disk_press(now(m), frames_now(m));
    return ziz_host_disk_press(now(m), frames_now(m)) != kZizDiskNone;
}

bool axis_enabled(const MenuRows& m, int axis) {
    const ZizHlePlan* plan = ziz_host_hle_plan();
    const char* source = axis == 0 ? plan->swap_source : plan->fast_source;
    // A value from one of these three sources is fixed as far as the menu goes, whatever the
    // settings say.
    for (const char* fixed : {"env", "cli", "toggle"})
        if (source && std::strcmp(source, fixed) == 0) return false;
    const bool refused = axis == 0 ? plan->swap_refused : plan->fast_refused;
    const int8_t* setting = axis_setting(m, axis);
    // A refused axis is normally disabled, but stays open while the player's own setting is on, so
    // that setting can still be taken back.
    return !refused || (setting && *setting == 1);
}

void refresh_disk_texts(MenuRows& m) {
    const ZizDiskToast t = drive_state(m);
    // First match wins: a pending write is named before a swap, and a swap before an empty drive,
    // since a swap leaves the drive empty too.
    if (t.waiting_write) {
        std::snprintf(m.drive_desc, sizeof m.drive_desc, "Waiting for the disk write to finish.");
    } else if (t.has_target) {
        std::snprintf(m.drive_desc, sizeof m.drive_desc, "Swapping: the drive is empty for a moment.");
    } else if (t.side < 0) {
        std::snprintf(m.drive_desc, sizeof m.drive_desc, "The drive is empty.");
    } else {
        const char* save = ziz_host_disk_save_status();
        const bool has_save = save && *save;
        std::snprintf(m.drive_desc, sizeof m.drive_desc, "Motor %s.%s%s", t.motor_on ? "on" : "off",
                      has_save ? " Save: " : "", has_save ? save : "");
    }
    // A swap under way keeps the eject label though the drive may read empty. For a plain empty
    // drive the label names the side that eject_or_insert would put in, as both use
    // remembered_side.
    if (t.side >= 0 || t.has_target) {
        std::snprintf(m.eject_label, sizeof m.eject_label, "Eject the disk");
    } else {
        const uint32_t count = t.side_count ? t.side_count : 1;
        char name[32];
        ziz_disk_side_name(name, sizeof name, remembered_side(count));
        std::snprintf(m.eject_label, sizeof m.eject_label, "Insert %s", name);
    }
    const ZizHlePlan* plan = ziz_host_hle_plan();
    for (int n = 0; n < 2; ++n) {
        const bool refused = n == 0 ? plan->swap_refused : plan->fast_refused;
        const char* reason = n == 0 ? plan->swap_reason : plan->fast_reason;
        if (refused) {
            std::snprintf(m.axis_desc[n], sizeof m.axis_desc[n], "Unavailable: %s.", reason ? reason : "");
            continue;
        }
        const char* source = n == 0 ? plan->swap_source : plan->fast_source;
        // Two known sources get a readable name, others appear as they are, and a null source
        // leaves the brackets empty.
        const char* from = !source                             ? ""
                           : std::strcmp(source, "game.toml") == 0 ? "the game's default"
                           : std::strcmp(source, "settings") == 0  ? "your setting"
                                                                   : source;
        const bool on = n == 0 ? plan->swap_on : plan->fast_on;
        std::snprintf(m.axis_desc[n], sizeof m.axis_desc[n], "%s Now %s (%s).", nes_fds_hle_axes[n].help,
                      on ? "on" : "off", from);
    }
}

// --- The row table ---

// What a fixed row does: reads and writes its value (one of the settings,
// or through a reader and a writer), or runs its action; may be enabled by
// a rule (else as its key's family decides); may be shown only on some
// menus (else always).
using Reader = bool (*)(const MenuRows& m, int32_t* out);
using Writer = bool (*)(const MenuRows& m, int32_t value);
using Action = int (*)(const MenuRows& m);
using Rule = int (*)(const MenuRows& m);
using Shown = bool (*)(const MenuRows& m);
// Adds a family of rows whose texts are made per menu.
using Family = void (*)(MenuRows& m);

// A row's value kept in one of the settings: clamped to [lo, hi], a switch
// (any value but 0 stores 1), or a switch stored the other way round.
enum class Store : uint8_t { kClamped, kSwitch, kInverted };
// Names one setting through a member pointer, so a table row can read and write it without a
// function of its own. A default-made one has a null field, the sign that the row uses read and
// write or an action.
struct SettingField {
    int32_t ZizSettings::*field;
    Store store;
    int32_t lo, hi;
};
constexpr SettingField clamped(int32_t ZizSettings::*field, int32_t lo, int32_t hi) {
    return {field, Store::kClamped, lo, hi};
}
constexpr SettingField on_off(int32_t ZizSettings::*field) { return {field, Store::kSwitch, 0, 1}; }
constexpr SettingField off_on(int32_t ZizSettings::*field) { return {field, Store::kInverted, 0, 1}; }

// One entry of the table: a catalogue row, a row of the window's own or a family. The helpers
// below leave the members an entry does not use null, and rows_agree checks the combinations at
// compile time.
struct BoundRow {
    uint64_t feature;          // its catalogue bit; 0 for the window's own rows and families
    PlinthRuntimeUiItem item;  // the row (a catalogue row's key and kind come from the catalogue)
    SettingField setting;      // field null: the value goes through read and write
    Reader read;
    Writer write;
    Action act;
    Rule enabled;
    Shown shown;
    Family family;
};

constexpr PlinthRuntimeUiItem catalogue_item(uint64_t feature) {
    const PlinthStdRow& c = *plinth_std_row(feature);  // no catalogue row: not a constant expression
    return {c.key, nullptr, c.label, c.description, c.kind, c.min, c.max, c.step, c.choices, c.choice_count, nullptr};
}

constexpr BoundRow catalogue_setting(uint64_t feature, SettingField setting, Rule enabled = nullptr) {
    return {feature, catalogue_item(feature), setting, nullptr, nullptr, nullptr, enabled, nullptr, nullptr};
}
constexpr BoundRow catalogue_value(uint64_t feature, Reader read, Writer write, Shown shown) {
    return {feature, catalogue_item(feature), {}, read, write, nullptr, nullptr, shown, nullptr};
}
constexpr BoundRow catalogue_action(uint64_t feature, Action act, Shown shown = nullptr) {
    return {feature, catalogue_item(feature), {}, nullptr, nullptr, act, nullptr, shown, nullptr};
}
constexpr BoundRow own_setting(const PlinthRuntimeUiItem& item, SettingField setting) {
    return {0, item, setting, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
}
constexpr BoundRow own_action(const char* key, const char* section, const char* label, const char* description,
                              Action act) {
    return {0, {key, section, label, description, PLINTH_UI_ACTION, 0, 0, 0, nullptr, 0, nullptr},
            {}, nullptr, nullptr, act, nullptr, nullptr, nullptr};
}
constexpr BoundRow family(Family add) {
    return {0, {}, {}, nullptr, nullptr, nullptr, nullptr, nullptr, add};
}

// The settings are there: the callbacks check first.
int32_t read_setting(const MenuRows& m, const SettingField& f) {
    const int32_t v = m.host.settings->*f.field;
    // An inverted switch is turned round for display: skip_launcher at 0 shows as 1, "Enabled".
    // The other kinds are shown as stored, without a clamp.
    return f.store == Store::kInverted ? (v == 0 ? 1 : 0) : v;
}
// Brings the value into its stored form: a volume of 150 is kept as 100, and choosing "Enabled"
// for the launcher, value 1, stores skip_launcher as 0. set_value applies the change afterwards.
void write_setting(const MenuRows& m, const SettingField& f, int32_t value) {
    int32_t& v = m.host.settings->*f.field;
    switch (f.store) {
        case Store::kClamped: v = std::clamp(value, f.lo, f.hi); break;
        case Store::kSwitch: v = value ? 1 : 0; break;
        case Store::kInverted: v = value == 0 ? 1 : 0; break;
    }
}

int window_scale_enabled(const MenuRows& m) { return m.host.settings && m.host.settings->fullscreen == 0; }
// The game's own view mode when it reports one, else the setting.
bool read_view_mode(const MenuRows& m, int32_t* out) {
    const ZizHostExtras* x = m.host.extras;
    *out = x && x->get_mode ? x->get_mode(x->user) : m.host.settings->view_mode;
    return true;
}
bool write_view_mode(const MenuRows& m, int32_t v) {
    const ZizHostExtras* x = m.host.extras;
    // The game has the say: the setting is stored after it accepts the mode, so a refused mode
    // leaves the old value in place.
    if (!x || !x->set_mode || !x->set_mode(x->user, v)) return false;
    m.host.settings->view_mode = v;
    return true;
}
// The view modes' row is for games that offer modes and do not bring their own menu.
bool view_mode_shown(const MenuRows& m) {
    const ZizHostExtras* x = m.host.extras;
    return x && x->view_modes && x->set_mode && !ziz_host_has_game_menu(x);
}

int resume(const MenuRows& m) {
    plinth_runtime_ui_close(m.ui);
    return 1;
}
bool has_slots(const MenuRows& m) { return m.host.save_state_slot && m.host.load_state_slot; }
int save_state(const MenuRows& m) {
    if (!m.host.save_state_slot) return 0;
    const bool ok = m.host.save_state_slot();
    plinth_runtime_ui_set_status(m.ui, ok ? "State saved" : "The state was not saved");
    return ok;
}
int load_state(const MenuRows& m) {
    if (!m.host.load_state_slot) return 0;
    const bool ok = m.host.load_state_slot();
    plinth_runtime_ui_set_status(m.ui, ok ? "State loaded" : "No state to load for this game");
    // A loaded state closes the menu and returns to play; after a failure it stays open so the
    // status text can be read.
    if (ok) plinth_runtime_ui_close(m.ui);
    return ok;
}
int open_controls(const MenuRows&) {
    ziz_ui_open_controls();
    return 1;
}
int quit(const MenuRows& m) {
    if (m.host.request_quit) m.host.request_quit();
    return 1;
}

void add_disk_family(MenuRows& m) {
    if (m.host.is_fds) add_disk_rows(m);
}

// The shortcuts' rows show their bindings; the disk shortcut's row belongs
// to the Disk System rows.
void add_shortcut_rows(MenuRows& m) {
    // Index 0 is the disk shortcut, so a cartridge's menu begins at 1. The number in the key is
    // the shortcut's index, and ziz_ui_menu_refresh fills the labels for all of them.
    for (int i = m.host.is_fds ? 0 : 1; i < kZizShortcutCount; ++i) {
        std::snprintf(m.shortcut_key[i], sizeof m.shortcut_key[i], "ziz.shortcut.%d", i);
        add_row(m, {m.shortcut_key[i], "Controls", m.shortcut_label[i], kShortcutHelp, PLINTH_UI_ACTION, 0, 0, 0,
                    nullptr, 0, nullptr});
    }
}

void add_game_rows(MenuRows& m) {
    const ZizHostExtras* x = m.host.extras;
    if (x && x->items)
        for (intptr_t i = 0; i < x->item_count; ++i) add_row(m, x->items[i]);
}

// Every fixed row of the menu and the place of each family. The catalogue
// places its rows itself, ahead of the rest; the others follow in this
// order within their sections.
constexpr BoundRow kRows[] = {
    catalogue_setting(PLINTH_STD_FULLSCREEN, clamped(&ZizSettings::fullscreen, 0, 2)),
    catalogue_setting(PLINTH_STD_WINDOW_SCALE, clamped(&ZizSettings::window_scale, 1, 8), window_scale_enabled),
    catalogue_value(PLINTH_STD_VIEW_MODE, read_view_mode, write_view_mode, view_mode_shown),
    catalogue_setting(PLINTH_STD_INTEGER_SCALE, on_off(&ZizSettings::integer_scale)),
    catalogue_setting(PLINTH_STD_LINEAR_FILTER, on_off(&ZizSettings::linear_filter)),
    catalogue_setting(PLINTH_STD_AUDIO, on_off(&ZizSettings::audio_enabled)),
    catalogue_setting(PLINTH_STD_VOLUME, clamped(&ZizSettings::volume, 0, 100)),
    catalogue_action(PLINTH_STD_RESUME, resume),
    catalogue_action(PLINTH_STD_SAVE_STATE, save_state, has_slots),
    catalogue_action(PLINTH_STD_LOAD_STATE, load_state, has_slots),
    own_setting({"launcher.enabled", "Display Options", "Launcher",
                 "Show the launcher when starting the game. Takes effect on the next launch.", PLINTH_UI_CHOICE, 0,
                 1, 1, kLauncherChoices, 2, nullptr},
                off_on(&ZizSettings::skip_launcher)),
    family(add_disk_family),
    own_action("ziz.controls", "Controls", "Control Setup",
               "Configure keyboard and controller bindings. A: Ice pillars. B: Freeze/Push.", open_controls),
    family(add_shortcut_rows),
    family(add_game_rows),
    family(add_mod_rows),
    own_action("ziz.quit", "System", "Quit", "Close the game (the disk save is written first).", quit),
};

constexpr bool same_text(const char* a, const char* b) {
    while (*a && *a == *b) ++a, ++b;
    return *a == *b;
}

// Each fixed row has a key of its own; value rows keep a setting or read
// and write, action rows act; only the catalogue's rows come and go with
// the menu.
constexpr bool rows_agree() {
    for (const BoundRow& r : kRows) {
        if (r.family) {
            if (r.item.key || r.setting.field || r.read || r.write || r.act) return false;
            continue;
        }
        if (!r.item.key || !r.item.label) return false;
        // Exactly one way to the value: a setting with neither function, or both functions with no
        // setting.
        const bool value = r.setting.field ? !r.read && !r.write : r.read && r.write;
        if ((r.item.kind == PLINTH_UI_ACTION) != (r.act != nullptr)) return false;
        if ((r.item.kind != PLINTH_UI_ACTION) != value) return false;
        // build_rows asks shown for catalogue rows alone, so a rule on one of the window's own
        // rows would have no effect; such a row also has to bring its section.
        if (!r.feature && (r.shown || !r.item.section)) return false;
        for (const BoundRow& other : kRows)
            if (&other != &r && other.item.key && same_text(other.item.key, r.item.key)) return false;
    }
    return true;
}
static_assert(rows_agree(), "a menu row without its value or its action, or a key bound twice");

// Family entries have no key and are passed over, so a row added by a family gives null and the
// callbacks go on to match its key.
const BoundRow* bound_row(const char* key) {
    if (!key) return nullptr;
    for (const BoundRow& r : kRows)
        if (r.item.key && std::strcmp(r.item.key, key) == 0) return &r;
    return nullptr;
}

bool shown(const MenuRows& m, const BoundRow& r) { return !r.shown || r.shown(m); }

// --- Callbacks ---

bool get_value(const MenuRows& m, const PlinthRuntimeUiItem* row, int32_t* out) {
    const char* key = row->key;
    // Guards the code below, which follows the settings pointer without a test of its own.
    if (!m.host.settings || !key) return false;
    if (const BoundRow* r = bound_row(key)) {
        if (r->setting.field) *out = read_setting(m, r->setting);
        return r->setting.field || (r->read && r->read(m, out));
    }
    if (starts_with(key, "ziz.mod.")) {
        const ModRow* mod = mod_row(m, key);
        return mod && mod_get(m, *mod, out);
    }
    if (key_is(row, "ziz.disk.side")) {
        // During a swap the side on its way in is shown, so the row already agrees with the
        // player's choice while the drive is empty.
        const ZizDiskToast t = drive_state(m);
        *out = t.has_target ? t.target : t.side;
        return true;
    }
    if (axis_of(key) >= 0) {
        *out = *axis_setting(m, axis_of(key));
        return true;
    }
    if (game_row(key)) {
        const PlinthRuntimeUiItemOps* ops = game_ops(m);
        return ops && ops->get_value && ops->get_value(ops->ctx, row, out);
    }
    return false;
}

bool set_value(const MenuRows& m, const PlinthRuntimeUiItem* row, int32_t value) {
    const char* key = row->key;
    if (!m.host.settings || !key) return false;
    if (const BoundRow* r = bound_row(key)) {
        if (r->setting.field) write_setting(m, r->setting, value);
        else if (!r->write || !r->write(m, value)) return false;
    } else if (starts_with(key, "ziz.mod.")) {
        const ModRow* mod = mod_row(m, key);
        // Returns here because mod_set does its own applying and status text; the disk side and
        // the game's rows also leave without reaching apply.
        return mod && mod_set(m, *mod, value);
    } else if (key_is(row, "ziz.disk.side")) {
        // -1 is the "Empty" choice and means eject; values from 0 up are side numbers.
        if (value < 0) return ziz_host_disk_eject(frames_now(m));
        return ziz_host_disk_choose(now(m), frames_now(m), value) != kZizDiskNone;
    } else if (axis_of(key) >= 0) {
        // The settings hold this as an int8_t, so the value is clamped to -1..1 before it is
        // narrowed.
        const int axis = axis_of(key);
        *axis_setting(m, axis) = static_cast<int8_t>(std::clamp(value, -1, 1));
        ziz_host_hle_user_set(axis, value);
    } else if (game_row(key)) {
        const PlinthRuntimeUiItemOps* ops = game_ops(m);
        return ops && ops->set_value && ops->set_value(ops->ctx, row, value);
    } else {
        return false;
    }
    apply(m);
    return true;
}

// user is the MenuRows that ziz_ui_menu_create put in the description, so the callbacks need not
// ask the window session.
const MenuRows& rows_of(void* user) { return *static_cast<const MenuRows*>(user); }

int cb_get_value(void* user, const PlinthRuntimeUiItem* row, int32_t* out) {
    return get_value(rows_of(user), row, out) ? 1 : 0;
}
int cb_set_value(void* user, const PlinthRuntimeUiItem* row, int32_t value) {
    return set_value(rows_of(user), row, value) ? 1 : 0;
}

// A row without an action of its own in the table goes to its family.
int cb_run_action(void* user, const PlinthRuntimeUiItem* row) {
    const MenuRows& m = rows_of(user);
    const BoundRow* r = bound_row(row->key);
    if (r && r->act) return r->act(m);
    if (key_is(row, "ziz.disk.eject")) return eject_or_insert(m);
    if (key_is(row, "ziz.disk.next")) return press_next(m);
    if (game_row(row->key)) {
        const PlinthRuntimeUiItemOps* ops = game_ops(m);
        return ops && ops->run_action && ops->run_action(ops->ctx, row);
    }
    return 0;
}

// A row without an enable rule of its own in the table goes to its family.
int cb_is_enabled(void* user, const PlinthRuntimeUiItem* row) {
    const MenuRows& m = rows_of(user);
    const char* key = row->key;
    // Rows are enabled unless something objects: no key, an unknown mod number and a game without
    // is_enabled all give 1.
    if (!key) return 1;
    const BoundRow* r = bound_row(key);
    if (r && r->enabled) return r->enabled(m);
    // Shortcut rows show a binding and have no action to run, so they stay disabled.
    if (starts_with(key, "ziz.shortcut.")) return 0;
    if (axis_of(key) >= 0) return axis_enabled(m, axis_of(key));
    if (starts_with(key, "ziz.mod.")) {
        const ModRow* mod = mod_row(m, key);
        if (mod) return mod_enabled(m, *mod);
        return 1;
    }
    if (game_row(key)) {
        const PlinthRuntimeUiItemOps* ops = game_ops(m);
        return ops && ops->is_enabled ? ops->is_enabled(ops->ctx, row) : 1;
    }
    return 1;
}

void cb_save(void* user) {
    const MenuRows& m = rows_of(user);
    if (m.host.save_settings) m.host.save_settings();
}

void cb_visibility(void*, int open) {
    // Bindings and the drive may have changed while the menu was closed, so its texts are written
    // again on opening; closing needs nothing.
    if (open) ziz_ui_menu_refresh();
}

// The window's rows after the catalogue's, and the catalogue's bits.
uint64_t build_rows(MenuRows& m) {
    // Starts over before the families run, since they append to the table and add_disk_rows sets
    // axes again.
    m.item_count = 0;
    m.axes = false;
    uint64_t features = 0;
    // Table order is row order for the window's own rows and the families. A catalogue row adds
    // its bit instead of an item, and a hidden one adds no bit.
    for (const BoundRow& r : kRows) {
        if (r.family) r.family(m);
        else if (r.feature) features |= shown(m, r) ? r.feature : 0;
        else add_row(m, r.item);
    }
    return features;
}

}  // namespace

PlinthRuntimeUi* ziz_ui_menu_create(const ZizUiHost* host) {
    // The old menu goes first, because the steps after this overwrite the rows and texts it was
    // built on.
    ziz_ui_menu_destroy();
    MenuRows& m = session_menu();
    // Has to come before build_rows, whose families and shown rules read the host. A null host
    // gives an empty one: no settings, no extras and no callbacks.
    m.host = host ? *host : ZizUiHost{};
    const uint64_t features = build_rows(m);
    // Fills the label and description buffers the new rows point at before the menu is made from
    // them.
    ziz_ui_menu_refresh();

    PlinthRuntimeUiStandardDesc d{};
    d.base.title = m.host.title;
    d.base.subtitle = m.host.is_fds ? "FAMICOM DISK SYSTEM" : "NES";
    d.base.theme = "nes";
    const ZizHostExtras* x = m.host.extras;
    if (ziz_host_has_game_menu(x)) {
        d.base.title = "Borvik Quarlen";
        d.base.subtitle = "NES PLINTH";
        d.base.theme = "borvik";
    }
    d.base.select_label = "Enter / A";
    d.base.back_label = "Backspace / B";
    d.base.user = &m;
    d.base.get_value = cb_get_value;
    d.base.set_value = cb_set_value;
    d.base.run_action = cb_run_action;
    d.base.is_enabled = cb_is_enabled;
    d.base.save = cb_save;
    d.base.visibility = cb_visibility;
    d.features = features;
    // x is not null here: view_mode_shown lets this bit through only for extras that offer view
    // modes.
    if (features & PLINTH_STD_VIEW_MODE) d.view_modes = static_cast<uint32_t>(x->view_modes);
    d.extra_items = m.items;
    d.extra_count = static_cast<uint64_t>(m.item_count);
    m.ui = plinth_runtime_ui_create_standard(&d);
    return m.ui;
}

void ziz_ui_menu_destroy() {
    plinth_runtime_ui_destroy(session_menu().ui);
    session_menu().ui = nullptr;
}

void ziz_ui_menu_refresh() {
    MenuRows& m = session_menu();
    if (m.axes) refresh_disk_texts(m);
    const ZizSettings* s = m.host.settings;
    for (int i = 0; i < kZizShortcutCount; ++i) {
        // Without settings each shortcut reads as unbound; a binding with a key, a pad or both
        // goes to ziz_binding_hint for its text.
        const ZizBinding b = s ? s->bindings.shortcut[i] : ZizBinding{0, 0};
        char hint[64] = "unbound";
        if (b.key != 0 || b.pad != 0) ziz_binding_hint(b, hint, sizeof hint);
        std::snprintf(m.shortcut_label[i], sizeof m.shortcut_label[i], "%s: %s", ziz_shortcut_label(i), hint);
    }
}

PlinthRuntimeUi* ziz_ui_runtime() { return session_menu().ui; }

// The controls and achievements pages count as an open menu too, so the answer is true with either
// of them up.
bool ziz_ui_menu_open() {
    return ziz_ui_controls_is_open() || ziz_ui_achievements_is_open() || plinth_runtime_ui_is_open(session_menu().ui);
}

void ziz_ui_toggle_menu() {
    // An open page gets the press as Back, so the button leaves a page first and opens or closes
    // the menu itself when no page is up. ziz_ui_nav asks in the same order.
    if (ziz_ui_controls_is_open()) {
        ziz_ui_controls_nav(PLINTH_NAV_BACK);
    } else if (ziz_ui_achievements_is_open()) {
        ziz_ui_achievements_nav(PLINTH_NAV_BACK);
    } else {
        plinth_runtime_ui_handle_input(session_menu().ui, PLINTH_NAV_TOGGLE, 1, 0);  // opens or closes
    }
}

// Key repeats are marked for the menu alone; the two pages get the code without the flag.
void ziz_ui_nav(uint32_t code, bool repeat) {
    if (ziz_ui_controls_is_open()) ziz_ui_controls_nav(code);
    else if (ziz_ui_achievements_is_open()) ziz_ui_achievements_nav(code);
    else plinth_runtime_ui_handle_input(session_menu().ui, code, 1, repeat ? 1 : 0);
}

void ziz_ui_set_toast(const char* title, const char* body) { plinth_runtime_ui_set_toast(session_menu().ui, title, body); }

bool ziz_ui_setting_get(const char* key, int32_t* out) {
    const MenuRows& m = session_menu();
    if (!m.ui || !m.host.settings || !out) return false;
    // A row with nothing but a key is enough, since get_value finds its answer by key. A game's
    // reader gets this bare row as well, with null texts and kind 0.
    const PlinthRuntimeUiItem row{key, nullptr, nullptr, nullptr, 0, 0, 0, 0, nullptr, 0, nullptr};
    return get_value(m, &row, out);
}

bool ziz_ui_setting_set(const char* key, int32_t value) {
    const MenuRows& m = session_menu();
    if (!m.ui || !m.host.settings) return false;
    const PlinthRuntimeUiItem row{key, nullptr, nullptr, nullptr, 0, 0, 0, 0, nullptr, 0, nullptr};
    if (!set_value(m, &row, value)) return false;
    if (m.host.save_settings) m.host.save_settings();
    return true;
}

void ziz_ui_save_settings() {
    // Does nothing before the menu is created or after it is destroyed, when the ui pointer is
    // null.
    if (session_menu().ui && session_menu().host.save_settings) session_menu().host.save_settings();
}

void ziz_ui_quit() {
    if (session_menu().ui && session_menu().host.request_quit) session_menu().host.request_quit();
}

// Loads without a status text and without closing the menu, unlike the load_state action.
bool ziz_ui_load_save_state() { return session_menu().ui && session_menu().host.load_state_slot && session_menu().host.load_state_slot(); }
