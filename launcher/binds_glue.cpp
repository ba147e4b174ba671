// The binding glue: routes every binding change of the launcher to the
// store of the active profile and keeps the label buffers current.
#include "launcher/binds_glue.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/binds_internal.h"
#include "launcher/binds_stores.h"
#include "launcher/binds_text.h"
#include "launcher/ini_writer.h"
#include "launcher/model.h"

using binds_text::copy;

// Both pointers are kept as passed to launcher_binds_load, not copied, so the caller's strings
// must outlive every later call here. Null or empty selects the default file names.
const char* g_launcher_config_path = nullptr;
const char* g_launcher_keybinds_path = nullptr;

namespace {

// Filled anew by each psx_ini call, and the returned pointer refers to this shared buffer; n64_ini
// does the same with the one below.
char psx_input_ini_path[1024];
char n64_input_ini_path[1024];

// Names of the lines under [KeyMap] in the config file. The position is the hotkey number and must
// stay in step with kDefaultHotkeyLabel: number 2 is "Pause" with the default "Shift+P".
const char* const kHotkeyKey[18] = {"Fullscreen",     "Reset",         "Pause",       "PauseDimmed", "Turbo",
                                    "WindowBigger",   "WindowSmaller", "VolumeUp",    "VolumeDown",  "DisplayPerf",
                                    "ToggleRenderer", "SolarBrighter", "SolarDimmer", "SolarLive",   "Rewind",
                                    "SaveStateMenu",  "OpenLauncher",  "TurboToggle"};
const char* const kDefaultHotkeyLabel[18] = {"Alt+Return", "Ctrl+R",   "Shift+P",  "P",  "Tab",    "",
                                             "",           "Keypad +", "Keypad -", "F",  "R",      "",
                                             "",           "",         "F8",       "F7", "Ctrl+L", "F9"};
// Labels for codes 513 to 517, in that order.
const char* const kMouseNames[5] = {"Mouse1", "Mouse2", "Mouse3", "Mouse4", "Mouse5"};
// The two-player file's rows of each profile button.
constexpr int kKbIndexSnes[12] = {8, 9, 10, 11, 0, 1, 2, 3, 4, 5, 6, 7};
// Ten buttons, so rows 2 and 3 of the file are not used by this profile.
constexpr int kGbaKbIndex[10] = {8, 9, 10, 11, 0, 1, 4, 5, 6, 7};
// Maps a button number to its position in the list used by snes_gamepad_read_config_order. The
// first four agree; after that they differ, for example button 4 is at position 6 and button 10 at
// position 5.
constexpr int kSnesUiToGamepadConfig[12] = {0, 1, 2, 3, 6, 7, 8, 9, 10, 11, 5, 4};

// Gives "" for a missing model, profile or id, so is() answers false for each profile name used
// here. Functions that start with an is() test rely on this to turn away a null model.
const char* profile_id(const LauncherModel* m) { return (m && m->profile && m->profile->id) ? m->profile->id : ""; }
bool is(const LauncherModel* m, const char* id) { return std::strcmp(profile_id(m), id) == 0; }
bool is_gb(const LauncherModel* m) { return is(m, "gb") || is(m, "gbc"); }
bool empty(const char* s) { return !s || !s[0]; }

// In the settings-table form the players' bindings are the settings' own
// tables, which the host reads back; no key store is involved.
bool settings_table_form(const LauncherModel* m) { return m && m->shortcuts_offered && !is(m, "psx"); }

// The path given at load wins; otherwise each profile falls back to its own file name in the
// working directory. Every store call passes this result, so loads and writes agree on the file.
const char* binds_file(const LauncherModel* m) {
    if (!empty(g_launcher_keybinds_path)) return g_launcher_keybinds_path;
    if (is(m, "n64")) return "input.cfg";
    if (is(m, "genesis")) return "settings.ini";
    if (is_gb(m)) return "runtime_prefs.ini";
    return "keybinds.ini";
}

// The pad profiles live in input.ini, with its path derived from the key file's. It is worked out
// on each call, so it follows a path set by a later launcher_binds_load.
const char* psx_ini() {
    pui_pad_binds_sibling_path(empty(g_launcher_keybinds_path) ? "keybinds.ini" : g_launcher_keybinds_path, "input.ini",
                               psx_input_ini_path, sizeof psx_input_ini_path);
    return psx_input_ini_path;
}

const char* n64_ini() {
    pui_pad_binds_sibling_path(empty(g_launcher_keybinds_path) ? "input.cfg" : g_launcher_keybinds_path, "input.ini",
                               n64_input_ini_path, sizeof n64_input_ini_path);
    return n64_input_ini_path;
}

// Returns the table that turns a button number into a row of the two-player key file and stores
// its length in count. Callers must check the button against that length before indexing.
const int* active_kb_index(const LauncherModel* m, int* count) {
    if (is(m, "gba")) {
        *count = 10;
        return kGbaKbIndex;
    }
    *count = 12;
    return kKbIndexSnes;
}

// Upper limit for button numbers in the settings tables: 12 without a profile, otherwise the
// profile's count held within 0 to 24, so a negative count accepts no button.
int profile_buttons(const LauncherModel* m) {
    if (!m->profile) return 12;
    return std::clamp(static_cast<int>(m->profile->button_count), 0, 24);
}

// "Gamepad" is the placeholder lb_set_source writes when it gets no name, so it counts as no name
// and may be replaced by a better one.
bool name_missing(const char* name) { return empty(name) || std::strcmp(name, "Gamepad") == 0; }

// Builds a name from the end of the guid so that pads can be told apart: "0300abcd12345678" gives
// "Controller", a space, an ellipsis and "12345678". A guid under 8 characters is shown whole, and
// an empty one gives plain "Controller".
void default_controller_name(const char* guid, char* out, size_t cap) {
    char buf[64];
    const size_t n = guid ? std::strlen(guid) : 0;
    if (n == 0)
        copy(buf, sizeof buf, "Controller");
    else if (n < 8)
        std::snprintf(buf, sizeof buf, "Controller %s", guid);
    else
        std::snprintf(buf, sizeof buf, "Controller \xE2\x80\xA6%s", guid + n - 8);
    copy(out, cap, buf);
}

// Takes a zero-based player. Source 2 alone is not enough, since a pad can be chosen before it is
// identified, and the profile stores look entries up by guid.
bool gamepad_with_guid(const LauncherModel* m, int p) {
    return m->settings.player_source[p] == 2 && m->settings.pad_guid[p][0];
}

void set_label(char* out, const char* text) { copy(out, kLauncherLabelSize, text); }

void key_label_into(char* out, int code) {
    char buf[kLauncherLabelSize];
    scancode_label(code, buf);
    set_label(out, buf);
}

void reload_all(LauncherModel* m) {
    for (int p = 1; p <= 8; ++p) reload_player_display(m, p);
}

// Starts from the default labels and lets the [KeyMap] lines of the config file override them.
// Section and key names match without regard to case, and a later line for the same hotkey wins.
void load_hotkey_labels(LauncherModel* m) {
    for (int h = 0; h < 18; ++h) set_label(m->hotkey_labels[h], kDefaultHotkeyLabel[h]);
    bool opened = false;
    const std::vector<std::string> lines = binds_text::split_whole(lb_config_path(), false, &opened);
    bool in_keymap = false;
    for (const std::string& raw : lines) {
        const std::string line = binds_text::trim_blanks_left(binds_text::trim_space_right(raw));
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '[') {
            in_keymap = binds_text::equal_ci(binds_text::header_text(line), "KeyMap");
            continue;
        }
        const size_t eq = line.find('=');
        if (!in_keymap || eq == std::string::npos) continue;
        const std::string key = binds_text::trim_blanks_right(line.substr(0, eq));
        std::string value = binds_text::trim_blanks_left(line.substr(eq + 1));
        // Text from '#' on is a trailing comment, so "F5 # quick" becomes "F5" once the blanks are
        // trimmed.
        const size_t hash = value.find('#');
        if (hash != std::string::npos) value.resize(hash);
        value = binds_text::trim_blanks_right(value);
        for (int h = 0; h < 18; ++h) {
            if (!binds_text::equal_ci(key, kHotkeyKey[h])) continue;
            // An entry that is present but empty reads as unbound, whereas a hotkey with no line
            // at all keeps its default label.
            const bool unbound =
                value.empty() || binds_text::equal_ci(value, "None") || binds_text::equal_ci(value, "(unbound)");
            set_label(m->hotkey_labels[h], unbound ? "(unbound)" : value.c_str());
        }
    }
}

// --- Settings-table form ------------------------------------------------------

void table_set_key(LauncherModel* m, int player, int button, int code) {
    if (player < 1 || player > 8 || button < 0 || button >= profile_buttons(m)) return;
    m->settings.key_binds[player - 1][button] = code;
    key_label_into(m->key_labels[player - 1][button], code);
}

// Packs a controller input into one number: 0 for none, 1 to 99 for buttons 0 to 98, and from 100
// on two codes per axis, negative first. Axis 1 negative is 102 and axis 1 positive is 103; the
// largest is 999 for axis 449.
void table_set_pad(LauncherModel* m, int player, int button, int type, int index, int direction) {
    if (player < 1 || player > 8 || button < 0 || button >= profile_buttons(m)) return;
    int code = 0;
    if (type == 1 && index >= 0 && index < 99) code = index + 1;
    if (type == 2 && index >= 0 && index < 450) code = 100 + index * 2 + (direction < 0 ? 0 : 1);
    // An input that has no code is refused and the old binding stays; type 0 is the way to clear
    // one.
    if (type != 0 && code == 0) return;
    m->settings.pad_binds[player - 1][button] = code;
}

// Copies the player's whole rows from the defaults kept in the model, and does nothing while those
// are not marked valid.
void table_reset(LauncherModel* m, int player) {
    if (player < 1 || player > 8 || !m->defaults_valid) return;
    std::memcpy(m->settings.key_binds[player - 1], m->defaults_copy.key_binds[player - 1],
                sizeof m->settings.key_binds[player - 1]);
    std::memcpy(m->settings.pad_binds[player - 1], m->defaults_copy.pad_binds[player - 1],
                sizeof m->settings.pad_binds[player - 1]);
}

}  // namespace

// --- Shared with the SNES unit -----------------------------------------------------

const char* lb_config_path() { return empty(g_launcher_config_path) ? "config.ini" : g_launcher_config_path; }

bool lb_profile_is(const LauncherModel* model, const char* id) { return is(model, id); }

// Unlike most functions here, this takes a zero-based player. It sets the source together with the
// instance, name and guid, clearing these for other sources so that no stale pad identity remains.
void lb_set_source(LauncherModel* m, int player, int type, int instance, const char* name, const char* guid) {
    if (!m) return;
    const int p = std::clamp(player, 0, 7);
    type = std::clamp(type, 0, 2);
    m->settings.player_source[p] = type;
    if (type == 2) {
        m->pad_instance_id[p] = instance;
        // Stored one higher than the instance so that 0 can mean no pad: instance 0 is saved as 1.
        m->settings.pad_instance[p] = instance + 1;
        copy(m->pad_display_name[p], sizeof m->pad_display_name[p], name ? name : "Gamepad");
        copy(m->settings.pad_guid[p], sizeof m->settings.pad_guid[p], guid ? guid : "");
    } else {
        m->pad_instance_id[p] = 0;
        m->settings.pad_instance[p] = 0;
        m->pad_display_name[p][0] = '\0';
        m->settings.pad_guid[p][0] = '\0';
    }
    // The pad mode follows the source only where the profile brings no mode list of its own.
    // Source 0 leaves the mode as it was.
    const bool no_mode_list = !m->profile || !m->profile->pad_mode_list || m->profile->pad_mode_count <= 0;
    if (m->pad_modes_offered && m->pad_mode_selectable && no_mode_list) {
        if (type == 1) m->settings.pad_mode[p] = 2;
        if (type == 2) m->settings.pad_mode[p] = 1;
    }
}

// --- Load and labels -------------------------------------------------------------

void scancode_label(int code, char* out) {
    if (code >= 513 && code <= 517) {
        copy(out, kLauncherLabelSize, kMouseNames[code - 513]);
        return;
    }
    const char* name = code == 0 ? "" : binds_scancode_name(code);
    copy(out, kLauncherLabelSize, name[0] ? name : "(unbound)");
}

void launcher_binds_load(LauncherModel* model, const char* config_path, const char* binds_path) {
    // The paths must be set before anything else, since binds_file, psx_ini, n64_ini and
    // lb_config_path read them.
    g_launcher_config_path = config_path;
    g_launcher_keybinds_path = binds_path;
    const char* file = binds_file(model);
    if (is(model, "psx")) {
        pui_psx_binds_init(file);
        pui_psx_pad_binds_init(psx_ini());
        // Needs the pad store opened just above, because the missing names are looked up there.
        launcher_binds_hydrate_psx_pad_names(model);
    } else if (is(model, "n64")) {
        pui_n64_binds_init(file);
        pui_n64_pad_binds_init(n64_ini());
    } else if (is(model, "nes")) {
        // With shortcuts offered, the NES bindings come from the settings tables, so its key store
        // is not opened.
        if (!model->shortcuts_offered) {
            pui_nes_binds_init(file);
            int mouse = 1, crosshair = 1;
            pui_nes_zapper_get(file, &mouse, &crosshair);
            model->zapper_mouse = mouse != 0;
            model->zapper_crosshair = crosshair != 0;
        }
    } else if (is(model, "genesis")) {
        pui_genesis_binds_init(file);
    } else if (is_gb(model)) {
        pui_gb_binds_init(file);
    } else {
        plinthui_keybinds_init(nullptr);
    }
    // A null model still reaches the general key store above, but there are no labels to fill.
    if (!model) return;
    reload_all(model);
    launcher_binds_refresh_camera(model);
    load_hotkey_labels(model);
}

// Rebuilds one player's label buffers from the stores. The player counts from 1, while the label
// rows and most stores count from 0. Profiles with fewer players return early and leave the other
// rows untouched.
void reload_player_display(LauncherModel* m, int player) {
    if (!m || player < 1 || player > 8) return;
    const int p = player - 1;
    const char* file = binds_file(m);
    char buf[kLauncherLabelSize];
    if (is(m, "psx")) {
        for (int b = 0; b < 24; ++b) {
            // Each button has two key slots, and the pad label depends on the player's guid, so
            // the labels go stale when another pad is assigned.
            key_label_into(m->key_labels[p][b], pui_psx_binds_get_slot(file, p, b, 0));
            key_label_into(m->alt_key_labels[p][b], pui_psx_binds_get_slot(file, p, b, 1));
            pui_psx_pad_binds_label(psx_ini(), m->settings.pad_guid[p], b, m->pad_labels[p][b], kLauncherLabelSize);
        }
    } else if (is(m, "nes")) {
        if (m->shortcuts_offered) return;
        for (int b = 0; b < 8; ++b) key_label_into(m->key_labels[p][b], pui_nes_binds_get(file, p, b));
    } else if (is(m, "genesis")) {
        for (int b = 0; b < 12; ++b) {
            key_label_into(m->key_labels[p][b], pui_genesis_binds_get_key(file, p, b));
            int kind = 0, index = 0, sign = 0;
            pui_genesis_binds_get_pad(file, p, b, &kind, &index, &sign);
            genesis_pad_label(kind, index, sign, m->pad_labels[p][b]);
        }
    } else if (is_gb(m)) {
        if (player != 1) return;
        for (int a = 0; a < 8; ++a) {
            key_label_into(m->key_labels[0][a], pui_gb_binds_get_slot(file, a, 0));
            key_label_into(m->alt_key_labels[0][a], pui_gb_binds_get_slot(file, a, 1));
        }
    } else if (is(m, "n64")) {
        for (int i = 0; i < 18; ++i) {
            int kind = 0, value = -1;
            // The key bindings are read from device 0 with no player argument, so all players show
            // the same keys; the pad labels below differ by guid.
            pui_n64_binds_get(file, 0, i, 0, &kind, &value);
            pui_n64_binds_label(kind, value, buf, sizeof buf);
            set_label(m->key_labels[p][i], buf);
            pui_n64_pad_binds_source(n64_ini(), m->settings.pad_guid[p], i, m->pad_labels[p][i], kLauncherLabelSize);
        }
    } else {
        // The two-player file has no rows for players 3 to 8.
        if (player > 2) return;
        int count = 0;
        const int* rows = active_kb_index(m, &count);
        for (int i = 0; i < count; ++i)
            key_label_into(m->key_labels[p][i], plinthui_keybinds_get_button(player, rows[i]));
        if (is_snes_profile(m)) {
            char tokens[kSnesOrderLen][kSnesTokenSize];
            // These tokens are indexed by button number, unlike the config-order list in
            // launcher_binds_set_pad_button, which needs kSnesUiToGamepadConfig.
            snes_gamepad_read_controls(p, tokens);
            for (int i = 0; i < kSnesOrderLen; ++i) snes_gamepad_label(tokens[i], m->pad_labels[p][i]);
        }
    }
}

void launcher_binds_refresh(LauncherModel* model) {
    if (model) reload_all(model);
}

// Refreshes the 12 camera labels. reload_player_display does not cover them, so load and reset
// call this separately.
void launcher_binds_refresh_camera(LauncherModel* m) {
    if (!is(m, "nes") || m->shortcuts_offered) return;
    for (int a = 0; a < 12; ++a) key_label_into(m->camera_labels[a], pui_nes_camera_bind_get(binds_file(m), a));
}

// --- Keys ------------------------------------------------------------------------

void launcher_binds_set_button(LauncherModel* m, int player, int button, int code) {
    if (!m) return;
    if (settings_table_form(m)) {
        table_set_key(m, player, button, code);
        return;
    }
    if (is(m, "n64")) {
        launcher_binds_set_field(m, player, button, 0, 1, code);
        return;
    }
    if (is(m, "psx")) {
        launcher_binds_set_button_slot(m, player, button, 0, code);
        return;
    }
    if (is(m, "nes")) {
        if (button < 0 || button > 7 || player < 1 || player > 8) return;
        pui_nes_binds_set(binds_file(m), player - 1, button, code);
        key_label_into(m->key_labels[player - 1][button], code);
        return;
    }
    // The remaining profiles accept players 1 and 2; N64, PSX and NES were handled above because
    // they take up to 8.
    if (player < 1 || player > 2) return;
    if (is(m, "genesis")) {
        if (button < 0 || button > 11) return;
        pui_genesis_binds_set_key(binds_file(m), player - 1, button, code);
        key_label_into(m->key_labels[player - 1][button], code);
    } else if (is_gb(m)) {
        launcher_binds_set_button_slot(m, player, button, 0, code);
    } else {
        int count = 0;
        const int* rows = active_kb_index(m, &count);
        if (button < 0 || button >= count) return;
        // Setting changes the loaded bindings and the separate save call writes them out, so the
        // two belong together.
        plinthui_keybinds_set_button(player, rows[button], code);
        plinthui_keybinds_save();
        key_label_into(m->key_labels[player - 1][button], code);
    }
}

void launcher_binds_set_button_slot(LauncherModel* m, int player, int button, int slot, int code) {
    if (!m) return;
    if (settings_table_form(m)) {
        // The settings' tables hold one key per button.
        if (slot == 0) table_set_key(m, player, button, code);
        return;
    }
    const char* file = binds_file(m);
    if (is_gb(m)) {
        if (player != 1 || button < 0 || button > 7) return;
        pui_gb_binds_set_slot(file, button, slot, code);
        // Re-reads every label because pui_gb_binds_set_slot takes the key away from any other
        // action that held it.
        reload_player_display(m, 1);
    } else if (is(m, "psx")) {
        if (player < 1 || player > 8 || button < 0 || button > 23) return;
        pui_psx_binds_set_slot(file, player - 1, button, slot, code);
        // Re-reads both slots of all 24 buttons, so the labels show what the store holds after the
        // call, not just the requested change.
        for (int b = 0; b < 24; ++b) {
            key_label_into(m->key_labels[player - 1][b], pui_psx_binds_get_slot(file, player - 1, b, 0));
            key_label_into(m->alt_key_labels[player - 1][b], pui_psx_binds_get_slot(file, player - 1, b, 1));
        }
    }
}

void launcher_binds_set_field(LauncherModel* m, int player, int input, int slot, int kind, int value) {
    if (settings_table_form(m)) {
        // A table entry can hold a key or nothing: kind 1 stores the value, kind 0 stores 0, and
        // other kinds and slots are ignored.
        if (slot == 0 && (kind == 0 || kind == 1)) table_set_key(m, player, input, kind == 1 ? value : 0);
        return;
    }
    if (!is(m, "n64") || input < 0 || input > 17 || player < 1 || player > 8) return;
    // Keys (kind 1) go to device 0 whatever the player uses. Other kinds, clearing included, go to
    // device 1 when the player's source is a pad, so clearing affects the device in use.
    const int device = (kind != 1 && m->settings.player_source[player - 1] == 2) ? 1 : 0;
    pui_n64_binds_set(binds_file(m), device, input, slot, kind, value);
    // The bindings belong to a device, not a player, so one change can alter every player's
    // labels.
    reload_all(m);
}

void launcher_binds_reset_player(LauncherModel* m, int player) {
    if (!m || player < 1 || player > 8) return;
    if (settings_table_form(m)) {
        table_reset(m, player);
        return;
    }
    const int p = player - 1;
    const char* file = binds_file(m);
    if (is(m, "n64")) {
        // With an identified pad, both its own profile and the shared device 1 rows are reset,
        // matching the two places launcher_binds_set_pad_button writes. Otherwise the keyboard
        // rows of device 0 are reset.
        if (gamepad_with_guid(m, p)) {
            pui_n64_pad_binds_reset(n64_ini(), m->settings.pad_guid[p]);
            pui_n64_binds_reset_device(file, 1);
        } else {
            pui_n64_binds_reset_device(file, 0);
        }
        reload_all(m);
        return;
    }
    if (is(m, "psx")) {
        // A player with a pad guid gets that pad's profile reset and keeps the keys; without one,
        // the keys are reset.
        if (m->settings.pad_guid[p][0])
            pui_psx_pad_binds_reset(psx_ini(), m->settings.pad_guid[p]);
        else
            pui_psx_binds_reset(file, p);
        reload_player_display(m, player);
        return;
    }
    if (is(m, "nes")) {
        pui_nes_binds_reset(file, p);
        reload_player_display(m, player);
        return;
    }
    if (player > 2) return;
    if (is(m, "genesis")) {
        pui_genesis_binds_reset(file, p);
    } else if (is_gb(m)) {
        if (player != 1) return;
        pui_gb_binds_reset(file);
    } else {
        plinthui_keybinds_reset_player(player);
        plinthui_keybinds_save();
        // SNES controller inputs are kept apart from the key file, so they need their own reset.
        if (is_snes_profile(m)) snes_gamepad_reset_player(p);
    }
    reload_player_display(m, player);
}

// --- Controller inputs ---------------------------------------------------------------

void launcher_binds_set_pad_button(LauncherModel* m, int player, int button, int type, int index, int direction) {
    if (!m || player < 1 || player > 8) return;
    if (settings_table_form(m)) {
        table_set_pad(m, player, button, type, index, direction);
        return;
    }
    const int p = player - 1;
    const char* guid = m->settings.pad_guid[p];
    if (is(m, "psx")) {
        if (button < 0 || button > 23 || !guid[0]) return;
        pui_psx_pad_binds_set(psx_ini(), guid, button, type, index, direction);
        pui_psx_pad_binds_remember(psx_ini(), guid, m->pad_display_name[p], -1);
        pui_psx_pad_binds_label(psx_ini(), guid, button, m->pad_labels[p][button], kLauncherLabelSize);
    } else if (is(m, "n64")) {
        if (button < 0 || button > 17 || !guid[0]) return;
        pui_n64_pad_binds_set(n64_ini(), guid, button, type, index, direction);
        pui_n64_pad_binds_remember(n64_ini(), guid, m->pad_display_name[p], -1);
        // Converts to the key file's kinds: a button becomes 2, a positive axis 3, a negative axis
        // 4 and none 0 with value -1. Axis 1 pushed negative is stored as kind 4, value 1.
        const int kind = type == 1 ? 2 : type == 2 ? (direction < 0 ? 4 : 3) : 0;
        pui_n64_binds_set(binds_file(m), 1, button, 0, kind, kind == 0 ? -1 : index);
        pui_n64_pad_binds_source(n64_ini(), guid, button, m->pad_labels[p][button], kLauncherLabelSize);
    } else if (is_snes_profile(m)) {
        // Indexed by SDL's game controller button numbers, from A at 0 to right on the pad at 14.
        static const char* const kButtonTokens[15] = {"A",     "B",      "X",        "Y",        "Back",
                                                      "Guide", "Start",  "L3",       "R3",       "Lb",
                                                      "Rb",    "DpadUp", "DpadDown", "DpadLeft", "DpadRight"};
        if (player > 2 || button < 0 || button > 11) return;
        // Stays null for inputs that have no token. An empty token is different: it is a valid
        // request to clear the button.
        const char* token = nullptr;
        if (type == 0) token = "";
        if (type == 1 && index >= 0 && index <= 14) token = kButtonTokens[index];
        // Among the axes just 4 and 5, SDL's left and right triggers, have a token; stick
        // movements end at the null test below and change nothing.
        if (type == 2 && direction >= 0 && index == 4) token = "L2";
        if (type == 2 && direction >= 0 && index == 5) token = "R2";
        if (!token) return;
        char list[kSnesOrderLen][kSnesTokenSize];
        // The store takes the whole list, so the current one is read, one position replaced and
        // all of it written back. Button 10 changes position 5.
        snes_gamepad_read_config_order(p, list);
        copy(list[kSnesUiToGamepadConfig[button]], kSnesTokenSize, token);
        snes_gamepad_write_config_order(p, list);
        snes_gamepad_label(token, m->pad_labels[p][button]);
    } else if (is(m, "genesis")) {
        if (player > 2 || button < 0 || button > 11) return;
        pui_genesis_binds_set_pad(binds_file(m), p, button, type, index, direction);
        genesis_pad_label(type, index, direction, m->pad_labels[p][button]);
    }
}

// Names the input with SDL's own strings: axis 1 with direction -1 gives "lefty-". An axis SDL has
// no name for shows as "axis" plus the sign, and an unnamed button as "(unbound)".
void genesis_pad_label(int type, int index, int direction, char* out) {
    std::string text = "(unbound)";
    if (type == 2) {
        const char* axis = SDL_GameControllerGetStringForAxis(static_cast<SDL_GameControllerAxis>(index));
        text = empty(axis) ? "axis" : axis;
        text += direction < 0 ? '-' : '+';
    } else if (type == 1) {
        const char* name = SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(index));
        if (!empty(name)) text = name;
    }
    copy(out, kLauncherLabelSize, text.c_str());
}

// --- Camera, Zapper, hotkeys -------------------------------------------------------

void launcher_binds_set_camera(LauncherModel* m, int action, int code) {
    if (!is(m, "nes") || m->shortcuts_offered || action < 0 || action > 11) return;
    pui_nes_camera_bind_set(binds_file(m), action, code);
    key_label_into(m->camera_labels[action], code);
}

void launcher_binds_reset_camera(LauncherModel* m) {
    if (!is(m, "nes") || m->shortcuts_offered) return;
    pui_nes_camera_bind_reset(binds_file(m));
    launcher_binds_refresh_camera(m);
}

// There is no model to pass to binds_file, so the same fallback name that function gives for NES
// is spelled out here.
void launcher_binds_set_zapper(int mouse, int crosshair) {
    pui_nes_zapper_set(empty(g_launcher_keybinds_path) ? "keybinds.ini" : g_launcher_keybinds_path, mouse, crosshair);
}

// Writes the hotkey to [KeyMap] as text that load_hotkey_labels can read back. Modifiers come in
// the fixed order Ctrl, Alt, Shift, so Shift and Ctrl held with F5 gives "Ctrl+Shift+F5".
void launcher_binds_set_hotkey(LauncherModel* m, int hotkey, int keycode, int modifiers) {
    if (!m || hotkey < 0 || hotkey > 17) return;
    std::string text = "None";
    if (keycode != 0) {
        const char* name = SDL_GetKeyName(static_cast<SDL_Keycode>(keycode));
        // A key without an SDL name leaves the text at "None", so the hotkey is stored as unbound
        // instead of as bare modifiers.
        if (!empty(name)) {
            text.clear();
            if (modifiers & KMOD_CTRL) text += "Ctrl+";
            if (modifiers & KMOD_ALT) text += "Alt+";
            if (modifiers & KMOD_SHIFT) text += "Shift+";
            text = binds_text::cut(text + name, 63);
        }
    }
    launcher_ini_kv_write(lb_config_path(), "KeyMap", kHotkeyKey[hotkey], text.c_str());
    set_label(m->hotkey_labels[hotkey], text == "None" ? "(unbound)" : text.c_str());
}

// --- PSX controller profiles -----------------------------------------------------

void launcher_binds_hydrate_psx_pad_names(LauncherModel* m) {
    if (!is(m, "psx")) return;
    for (int p = 0; p < 8; ++p) {
        if (!gamepad_with_guid(m, p) || !name_missing(m->pad_display_name[p])) continue;
        char stored[64];
        pui_psx_pad_binds_name(psx_ini(), m->settings.pad_guid[p], stored, sizeof stored);
        if (name_missing(stored))
            default_controller_name(m->settings.pad_guid[p], m->pad_display_name[p], sizeof m->pad_display_name[p]);
        else
            copy(m->pad_display_name[p], sizeof m->pad_display_name[p], stored);
    }
}

// Tells whether another of the 8 players with source 2 holds this guid; player is zero-based. An
// empty guid counts as unclaimed.
bool psx_guid_claimed_by_other(const LauncherModel* m, int player, const char* guid) {
    if (!m || empty(guid)) return false;
    for (int p = 0; p < 8; ++p)
        if (p != player && m->settings.player_source[p] == 2 && std::strcmp(m->settings.pad_guid[p], guid) == 0)
            return true;
    return false;
}

// Brings the visible pad players in line with the connected controllers: first a player without a
// guid gets a pad, then the instance and name are refreshed. Players are handled in order, so with
// pads A and B and two unassigned players, the first gets A and the second B.
void launcher_binds_sync_psx_pad_sources(LauncherModel* m, const LauncherGamepadInfo* pads, int count) {
    if (!is(m, "psx")) return;
    const bool list = pads && count >= 1;
    const int players = std::min(launcher_model_visible_player_count(m), 8);
    for (int p = 0; p < players; ++p) {
        if (m->settings.player_source[p] != 2) continue;
        if (!m->settings.pad_guid[p][0]) {
            if (list) {
                // The first pad is the fallback when every listed one is claimed or has no guid.
                const LauncherGamepadInfo* pick = &pads[0];
                for (int i = 0; i < count; ++i)
                    if (pads[i].guid[0] && !psx_guid_claimed_by_other(m, p, pads[i].guid)) {
                        pick = &pads[i];
                        break;
                    }
                lb_set_source(m, p, 2, pick->instance_id, pick->name, pick->guid);
            } else {
                // With nothing connected, the first remembered pad that no other player holds is
                // taken, with instance 0, so that its bindings can still be shown and edited.
                const int known = pui_psx_pad_binds_known_count(psx_ini());
                for (int i = 0; i < known; ++i) {
                    char guid[40], name[64];
                    if (!pui_psx_pad_binds_known_at(psx_ini(), i, guid, sizeof guid, name, sizeof name)) continue;
                    if (psx_guid_claimed_by_other(m, p, guid)) continue;
                    if (name_missing(name)) default_controller_name(guid, name, sizeof name);
                    lb_set_source(m, p, 2, 0, name, guid);
                    break;
                }
            }
            // Without a guid there is nothing to look up in the pad store.
            if (!m->settings.pad_guid[p][0]) continue;
        }
        const char* guid = m->settings.pad_guid[p];
        const LauncherGamepadInfo* listed = nullptr;
        for (int i = 0; list && i < count && !listed; ++i)
            if (std::strcmp(pads[i].guid, guid) == 0) listed = &pads[i];
        char stored[64];
        pui_psx_pad_binds_name(psx_ini(), guid, stored, sizeof stored);
        // The assigned pad is not connected: its guid stays, the instance is cleared and the name
        // comes from the store, the model or the guid, in that order.
        if (!listed) {
            m->pad_instance_id[p] = 0;
            if (!name_missing(stored))
                copy(m->pad_display_name[p], sizeof m->pad_display_name[p], stored);
            else if (name_missing(m->pad_display_name[p]))
                default_controller_name(guid, m->pad_display_name[p], sizeof m->pad_display_name[p]);
            continue;
        }
        m->pad_instance_id[p] = listed->instance_id;
        // A name chosen by the user outranks the one the device reports.
        if (pui_psx_pad_binds_name_is_custom(psx_ini(), guid)) {
            if (stored[0]) copy(m->pad_display_name[p], sizeof m->pad_display_name[p], stored);
        } else if (!name_missing(listed->name)) {
            const bool changed = std::strcmp(m->pad_display_name[p], listed->name) != 0;
            copy(m->pad_display_name[p], sizeof m->pad_display_name[p], listed->name);
            // The store is told just when the name differs from the one shown, so repeated syncs
            // do not repeat the write.
            if (changed) pui_psx_pad_binds_remember(psx_ini(), guid, listed->name, -1);
        }
    }
}

// Covers all 8 players, not just the visible ones, and saves a profile for each pad player with a
// guid, so that the name and deadzone are in input.ini.
void launcher_binds_prepare_psx_launch(LauncherModel* m, const LauncherGamepadInfo* pads, int count) {
    if (!is(m, "psx")) return;
    const bool list = pads && count >= 1;
    for (int p = 0; p < 8; ++p) {
        if (m->settings.player_source[p] != 2) continue;
        if (!m->settings.pad_guid[p][0] && list) {
            const LauncherGamepadInfo* pick = &pads[0];
            // The loop does not run for player 0, who gets the first pad. Later players take the
            // first pad whose guid no earlier player holds, or the first pad if there is none.
            for (int i = 0; p > 0 && i < count; ++i) {
                bool used = false;
                for (int q = 0; q < p; ++q)
                    used |=
                        m->settings.player_source[q] == 2 && std::strcmp(m->settings.pad_guid[q], pads[i].guid) == 0;
                if (!used) {
                    pick = &pads[i];
                    break;
                }
            }
            lb_set_source(m, p, 2, pick->instance_id, pick->name, pick->guid);
        }
        const char* guid = m->settings.pad_guid[p];
        if (!guid[0]) continue;
        const bool custom = pui_psx_pad_binds_name_is_custom(psx_ini(), guid);
        char name[64];
        if (custom) {
            pui_psx_pad_binds_name(psx_ini(), guid, name, sizeof name);
            if (!name[0]) default_controller_name(guid, name, sizeof name);
        } else {
            if (!name_missing(m->pad_display_name[p]))
                copy(name, sizeof name, m->pad_display_name[p]);
            else
                default_controller_name(guid, name, sizeof name);
            // For a name that is not custom, the connected pad's current name beats the one in the
            // model, and the model is updated along with it.
            for (int i = 0; list && i < count; ++i)
                if (std::strcmp(pads[i].guid, guid) == 0 && pads[i].name[0]) {
                    copy(name, sizeof name, pads[i].name);
                    copy(m->pad_display_name[p], sizeof m->pad_display_name[p], pads[i].name);
                    m->pad_instance_id[p] = pads[i].instance_id;
                    break;
                }
        }
        pui_psx_pad_binds_save_profile(psx_ini(), guid, name, custom, std::clamp(m->settings.deadzone[p], 0, 100));
    }
}

// Pulls a stored profile into the model, the reverse of saving: name and deadzone are copied over,
// then the labels reloaded. player0 counts from 0, hence the + 1 for the reload.
void launcher_binds_apply_psx_pad_profile(LauncherModel* m, int player0) {
    if (!is(m, "psx")) return;
    const int p = std::clamp(player0, 0, 7);
    if (!gamepad_with_guid(m, p)) return;
    char stored[64];
    pui_psx_pad_binds_name(psx_ini(), m->settings.pad_guid[p], stored, sizeof stored);
    if (!name_missing(stored)) copy(m->pad_display_name[p], sizeof m->pad_display_name[p], stored);
    m->settings.deadzone[p] = pui_psx_pad_binds_deadzone(psx_ini(), m->settings.pad_guid[p]);
    reload_player_display(m, p + 1);
}

namespace {

// Save, rename and delete are the same for the PSX and N64 pad stores.
struct PadProfileOps {
    // A function instead of a stored path, because these tables are built before
    // launcher_binds_load sets the paths.
    const char* (*ini)();
    void (*name)(const char*, const char*, char*, size_t);
    bool (*name_is_custom)(const char*, const char*);
    void (*save_profile)(const char*, const char*, const char*, int, int);
    void (*rename)(const char*, const char*, const char*);
    void (*remove)(const char*, const char*);
};
const PadProfileOps kPsxOps = {psx_ini,
                               pui_psx_pad_binds_name,
                               pui_psx_pad_binds_name_is_custom,
                               pui_psx_pad_binds_save_profile,
                               pui_psx_pad_binds_rename,
                               pui_psx_pad_binds_delete};
const PadProfileOps kN64Ops = {n64_ini,
                               pui_n64_pad_binds_name,
                               pui_n64_pad_binds_name_is_custom,
                               pui_n64_pad_binds_save_profile,
                               pui_n64_pad_binds_rename,
                               pui_n64_pad_binds_delete};

// Saves the player's pad under its guid with the deadzone limited to 0 to 100, passing on whether
// the name is custom so that the mark is not lost.
void save_gamepad(LauncherModel* m, int player, const PadProfileOps& ops, bool all_labels) {
    if (player < 1 || player > 8 || !gamepad_with_guid(m, player - 1)) return;
    const int p = player - 1;
    const char* guid = m->settings.pad_guid[p];
    char name[64];
    if (!name_missing(m->pad_display_name[p]))
        copy(name, sizeof name, m->pad_display_name[p]);
    else
        default_controller_name(guid, name, sizeof name);
    ops.save_profile(ops.ini(), guid, name, ops.name_is_custom(ops.ini(), guid),
                     std::clamp(m->settings.deadzone[p], 0, 100));
    // Puts a name generated from the guid into the model too, so the screen matches what was
    // saved.
    copy(m->pad_display_name[p], sizeof m->pad_display_name[p], name);
    if (all_labels)
        reload_all(m);
    else
        reload_player_display(m, player);
}

void rename_gamepad(LauncherModel* m, int player, const char* name, const PadProfileOps& ops) {
    // Needs a guid but does not test the source; an empty new name is refused.
    if (player < 1 || player > 8 || empty(name) || !m->settings.pad_guid[player - 1][0]) return;
    ops.rename(ops.ini(), m->settings.pad_guid[player - 1], name);
    copy(m->pad_display_name[player - 1], sizeof m->pad_display_name[player - 1], name);
}

void delete_gamepad(LauncherModel* m, int player, const PadProfileOps& ops) {
    if (player < 1 || player > 8 || !m->settings.pad_guid[player - 1][0]) return;
    char guid[40];
    // A copy is needed because lb_set_source clears the player's guid in the model. Comparing
    // against the model's own string would stop matching the remaining players once that one was
    // cleared.
    copy(guid, sizeof guid, m->settings.pad_guid[player - 1]);
    ops.remove(ops.ini(), guid);
    for (int i = 0; i < 8; ++i)
        if (m->settings.player_source[i] == 2 && std::strcmp(m->settings.pad_guid[i], guid) == 0)
            lb_set_source(m, i, 1, 0, nullptr, nullptr);
    reload_all(m);
}

}  // namespace

void launcher_binds_save_psx_gamepad(LauncherModel* m, int player) {
    if (is(m, "psx")) save_gamepad(m, player, kPsxOps, false);
}

void launcher_binds_rename_psx_gamepad(LauncherModel* m, int player, const char* name) {
    if (is(m, "psx")) rename_gamepad(m, player, name, kPsxOps);
}

void launcher_binds_delete_psx_gamepad(LauncherModel* m, int player) {
    if (is(m, "psx")) delete_gamepad(m, player, kPsxOps);
}

void launcher_binds_save_psx_keyboard(LauncherModel* m, int player) {
    if (!is(m, "psx") || player < 1 || player > 8) return;
    pui_psx_binds_save(binds_file(m));
    reload_player_display(m, player);
}

int launcher_binds_psx_known_count() { return pui_psx_pad_binds_known_count(psx_ini()); }

bool launcher_binds_psx_known_at(int i, char* guid_out, size_t guid_cap, char* name_out, size_t name_cap) {
    return pui_psx_pad_binds_known_at(psx_ini(), i, guid_out, guid_cap, name_out, name_cap);
}

bool launcher_binds_psx_name_is_custom(const char* guid) {
    // An empty guid answers false without asking the store.
    return !empty(guid) && pui_psx_pad_binds_name_is_custom(psx_ini(), guid);
}

void launcher_binds_save_n64_gamepad(LauncherModel* m, int player) {
    // Reloads all players' labels, where the PSX version reloads just the one saved.
    if (is(m, "n64")) save_gamepad(m, player, kN64Ops, true);
}

void launcher_binds_rename_n64_gamepad(LauncherModel* m, int player, const char* name) {
    if (is(m, "n64")) rename_gamepad(m, player, name, kN64Ops);
}

void launcher_binds_delete_n64_gamepad(LauncherModel* m, int player) {
    if (is(m, "n64")) delete_gamepad(m, player, kN64Ops);
}
