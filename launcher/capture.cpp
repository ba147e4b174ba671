// Input sources, controller settings, the capture state machine's begin,
// cancel and store operations, and the small label tables.
#include "launcher/capture.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "launcher/model.h"
#include "launcher/paths.h"

// Position is the step of the walk, value is the button index to ask for. Each index from 0 to 23
// occurs once, so a full walk visits every button; step 8, for example, asks for button 6.
const int32_t kPsxGamepadBindOrder[24] = {0,  1,  2,  3,  16, 17, 18, 19, 6,  5,  7,  4,
                                          20, 21, 22, 23, 8,  9,  10, 11, 14, 15, 12, 13};

namespace {

// Indexed by the player_source value, so the order must stay none, keyboard, gamepad.
const char* const kSrcNames[] = {"None", "Keyboard", "Gamepad"};
const char* const kButtonNames[] = {"Up", "Down", "Left", "Right", "A", "B", "X", "Y", "L", "R", "Start", "Select"};
// The position is the hotkey index. The limits in launcher_hotkey_name and
// launcher_model_begin_hk_capture are written as numbers and must change with the length of this
// table.
const char* const kHotkeyNames[] = {"Fullscreen",
                                    "Reset",
                                    "Pause",
                                    "Pause (dimmed)",
                                    "Fast-forward",
                                    "Window bigger",
                                    "Window smaller",
                                    "Volume up",
                                    "Volume down",
                                    "FPS readout",
                                    "Toggle renderer",
                                    "Solar level up",
                                    "Solar level down",
                                    "Resume live solar",
                                    "Rewind",
                                    "Save states menu",
                                    "Open launcher",
                                    "Fast-forward toggle"};
const char* const kViewNames[] = {"Dashboard", "Settings",     "Controller", "Netplay",
                                  "Mods",      "Assist Tools", "Credits",    "Lobby"};

// Out-of-range players are pulled to the nearest end, so -1 uses player 0 and 9 uses player 7,
// instead of being refused.
int player_index(int player) { return std::clamp(player, 0, 7); }

// The buttons a player capture may address.
int capture_limit(const LauncherModel* m) { return m->profile ? std::clamp(m->profile->button_count, 0, 24) : 12; }

// True when a change of source may also choose the pad mode. A profile with its own mode list is
// left out, since its mode numbers need not be the 1 and 2 that the source setters write.
bool pad_mode_free(const LauncherModel* m) {
    return m->pad_modes_offered && m->pad_mode_selectable && !(m->profile && m->profile->pad_mode_count > 0);
}

// Only two ports hold a pad mode: player 0 the first entry, the rest the
// second.
int mode_port(int player) { return player <= 0 ? 0 : 1; }

// Clears capture_pad and capture_assist, so a caller that wants a controller capture must set
// capture_pad after this call. The map-all fields stay as they are, which lets the walk use this
// for each of its steps. Any slot other than 1 becomes slot 0.
void start_binding_capture(LauncherModel* m, int button, int slot) {
    m->capture_active = true;
    m->capture_index = button;
    m->capture_slot = slot == 1 ? 1 : 0;
    m->capture_mouse_ok = true;
    m->capture_pad = false;
    m->capture_assist = false;
}

// Ends the walk together with the button capture it was driving, and puts the step back to 0 for
// the next walk.
void end_map_all(LauncherModel* m) {
    m->map_all_active = false;
    m->map_all_wait_release = false;
    m->capture_active = false;
    m->capture_pad = false;
    m->map_all_step = 0;
}

}  // namespace

int launcher_model_active_button_count(const LauncherModel* m, int player) {
    if (!m) return 0;
    if (!m->profile) return 12;
    const LauncherSystemProfile* p = m->profile;
    (void)player;  // the profiles' pad-mode lists carry no button counts of their own
    // The upper bound of 24 matches the length of the map-all order and the limit used by
    // capture_limit.
    return std::clamp(p->button_count, 0, 24);
}

void launcher_model_set_pad_mode(LauncherModel* m, int player, int mode) {
    if (!m || !m->pad_modes_offered || !m->pad_mode_selectable) return;
    const int port = mode_port(player);
    const LauncherSystemProfile* p = m->profile;
    // With a profile list, only a mode found in that list is stored; any other value leaves the
    // setting unchanged.
    if (p && p->pad_mode_count > 0 && p->pad_mode_list) {
        for (int i = 0; i < p->pad_mode_count; ++i)
            if (p->pad_mode_list[i] == mode) m->settings.pad_mode[port] = mode;
        return;
    }
    // Without a list, mode 2 is accepted for every source, but another mode is ignored while the
    // port's source is the keyboard. For other sources, 0 and 1 store 1, and anything above 2
    // stores 2.
    if (mode == 2) {
        m->settings.pad_mode[port] = 2;
    } else if (m->settings.player_source[port] != 1) {
        m->settings.pad_mode[port] = mode < 2 ? 1 : 2;
    }
}

int launcher_model_cycle_player_src(LauncherModel* m, int player) {
    const int p = player_index(player);
    if (!m) return p;
    // Steps through none, keyboard, gamepad and back to none: 0, 1, 2, 0.
    const int src = (m->settings.player_source[p] + 1) % 3;
    m->settings.player_source[p] = src;
    if (pad_mode_free(m)) {
        if (src == 1) m->settings.pad_mode[p] = 2;
        if (src == 2) m->settings.pad_mode[p] = 1;
    }
    // Returns the clamped player, so the caller learns which entry was really changed.
    return p;
}

// The source and the controller's identity change together: a gamepad fills in the instance, name
// and GUID, and any other type clears them so that no old controller stays attached to the player.
// Types outside 0 to 2 are clamped.
void launcher_model_set_source(LauncherModel* m, int player, int type, int instance, const char* name,
                               const char* guid) {
    if (!m) return;
    const int p = player_index(player);
    PlinthLauncherCSettings& s = m->settings;
    type = std::clamp(type, 0, 2);
    s.player_source[p] = type;
    if (type == 2) {
        m->pad_instance_id[p] = instance;
        // Stored one higher than SDL's instance number so that 0 can mean none: controller 0 is
        // saved as 1. launcher_capture_accepted_pad takes the one off again.
        s.pad_instance[p] = instance + 1;
        launcher_copy_text(m->pad_display_name[p], sizeof m->pad_display_name[p], name ? name : "Gamepad");
        launcher_copy_text(s.pad_guid[p], sizeof s.pad_guid[p], guid ? guid : "");
    } else {
        m->pad_instance_id[p] = 0;
        s.pad_instance[p] = 0;
        m->pad_display_name[p][0] = 0;
        s.pad_guid[p][0] = 0;
    }
    if (pad_mode_free(m)) {
        if (type == 1) s.pad_mode[p] = 2;
        if (type == 2) s.pad_mode[p] = 1;
    }
}

// Acts on player 0 only. The mouse goes with the keyboard source, so the controller's identity is
// cleared just as in launcher_model_set_source.
void launcher_model_set_mouse_source(LauncherModel* m, int on) {
    if (!m || !m->mouse_offered) return;
    PlinthLauncherCSettings& s = m->settings;
    s.player_source[0] = 1;
    m->pad_instance_id[0] = 0;
    s.pad_instance[0] = 0;
    m->pad_display_name[0][0] = 0;
    s.pad_guid[0][0] = 0;
    if (pad_mode_free(m)) s.pad_mode[0] = 2;
    s.mouse_source = on;
}

int launcher_model_deadzone_delta(LauncherModel* m, int player, int delta) {
    if (!m) return 0;
    int& dz = m->settings.deadzone[player_index(player)];
    // The sum is clamped, not refused: 95 with a delta of 10 ends at 100. The stored result is
    // returned for display.
    dz = std::clamp(dz + delta, 0, 100);
    return dz;
}

void launcher_model_set_deadzone(LauncherModel* m, int player, int value) {
    if (m) m->settings.deadzone[player_index(player)] = std::clamp(value, 0, 100);
}

void launcher_model_set_mouse_sensitivity(LauncherModel* m, float value) {
    if (m) m->settings.mouse_sensitivity = std::clamp(value, 0.01f, 0.5f);
}

void launcher_model_toggle_mouse_invert_x(LauncherModel* m) {
    if (m) m->settings.mouse_invert_x = !m->settings.mouse_invert_x;
}

void launcher_model_toggle_mouse_invert_y(LauncherModel* m) {
    if (m) m->settings.mouse_invert_y = !m->settings.mouse_invert_y;
}

void launcher_model_set_mouse_bind(LauncherModel* m, int click, int position) {
    if (!m || click < 0 || click > 2) return;
    // Every negative position is stored as -1, so there is a single value for an unbound click.
    m->settings.mouse_binds[click] = position < 0 ? -1 : position;
}

void launcher_model_set_gyro_sensitivity(LauncherModel* m, float value) {
    if (m && m->gyro_offered) m->settings.gyro_sensitivity = std::clamp(value, 0.25f, 4.0f);
}

int launcher_model_begin_capture(LauncherModel* m, int button) {
    return launcher_model_begin_capture_slot(m, button, 0);
}

// A button outside the limit starts nothing and leaves a running capture alone, but the limit is
// still returned.
int launcher_model_begin_capture_slot(LauncherModel* m, int button, int slot) {
    if (!m) return 0;
    const int limit = capture_limit(m);
    if (button >= 0 && button < limit) start_binding_capture(m, button, slot);
    return limit;
}

int launcher_model_begin_pad_capture(LauncherModel* m, int button) {
    if (!m) return 0;
    const int limit = capture_limit(m);
    if (button >= 0 && button < limit) {
        start_binding_capture(m, button, 0);
        m->capture_pad = true;
    } else if (m->capture_active) {
        m->capture_pad = true;
    }
    return limit;
}

void launcher_model_begin_map_all(LauncherModel* m) {
    // The walk follows the PSX button order, so every other profile is refused.
    if (!m || !m->profile || std::strcmp(m->profile->id, "psx") != 0) return;
    m->map_all_active = true;
    m->map_all_wait_release = false;
    m->hotkey_capture_active = false;
    m->map_all_step = 0;
    const int p = player_index(m->config_player);
    // Controller input is chosen only when the player's source is a gamepad with a known GUID;
    // otherwise the walk asks for keyboard keys.
    const bool pad = m->settings.player_source[p] == 2 && m->settings.pad_guid[p][0];
    if (m->profile->button_count < 1) {
        if (pad && m->capture_active) m->capture_pad = true;
        return;
    }
    start_binding_capture(m, kPsxGamepadBindOrder[0], 0);
    // Must follow start_binding_capture, which sets capture_pad to false.
    m->capture_pad = pad;
}

// Called after a step's input has been stored. The old step number decides what comes next: old
// step 22 leads to entry 23, the last one, and old step 23 ends the walk.
void launcher_model_map_all_advance(LauncherModel* m) {
    if (!m || !m->map_all_active) return;
    const int old = m->map_all_step++;
    if (old >= 23) {
        end_map_all(m);
        return;
    }
    const int button = kPsxGamepadBindOrder[old + 1];
    const bool below = button < capture_limit(m);
    if (m->capture_pad) {
        // The controller has to come to rest before the next step listens. Otherwise the button or
        // stick still held from this step would be stored for the next one too.
        m->map_all_wait_release = true;
        if (below) {
            start_binding_capture(m, button, 0);
            // Set again because start_binding_capture has just cleared it; without this the walk
            // would fall back to keyboard input after its first step.
            m->capture_pad = true;
        }
    } else {
        m->map_all_wait_release = false;
        if (below) {
            m->hotkey_capture_active = false;
            start_binding_capture(m, button, 0);
        }
    }
}

// The row goes into capture_index, which otherwise holds a button. capture_assist is what tells
// the store functions which of the two it is.
void launcher_model_begin_assist_capture(LauncherModel* m, int row, bool pad) {
    if (!m || !m->shortcuts_offered || row < 0 || row >= m->shortcut_count) return;
    m->capture_active = true;
    m->capture_assist = true;
    m->capture_pad = pad;
    m->capture_index = row;
    m->capture_slot = 0;
}

void launcher_model_begin_hk_capture(LauncherModel* m, int hotkey) {
    // Negative indices are refused as well as those above the table.
    if (!m || hotkey < 0 || hotkey > 17) return;
    // The other two captures are switched off first, so one key press cannot be meant for two
    // targets.
    m->capture_active = false;
    m->camera_capture_active = false;
    m->hotkey_capture_active = true;
    m->hotkey_capture_index = hotkey;
}

void launcher_model_begin_camera_capture(LauncherModel* m, int action) {
    if (!m || action < 0 || action >= 12) return;
    m->capture_active = false;
    m->capture_pad = false;
    m->hotkey_capture_active = false;
    m->camera_capture_active = true;
    m->camera_capture_index = action;
}

// Stops a button or shortcut capture and the map-all walk with it. Hotkey and camera captures have
// cancel functions of their own and keep running.
void launcher_model_cancel_capture(LauncherModel* m) {
    if (!m) return;
    m->capture_active = false;
    m->capture_pad = false;
    m->capture_assist = false;
    m->map_all_active = false;
    m->map_all_wait_release = false;
    m->map_all_step = 0;
}

void launcher_model_cancel_hk_capture(LauncherModel* m) {
    if (m) m->hotkey_capture_active = false;
}

void launcher_model_cancel_camera_capture(LauncherModel* m) {
    if (m) m->camera_capture_active = false;
}

bool launcher_model_capturing(const LauncherModel* m) {
    return m && (m->capture_active || m->hotkey_capture_active || m->camera_capture_active);
}

// Only stores the key; the capture stays active until the caller cancels or advances it. It does
// nothing while controller input is awaited. Scancode 0 clears the binding.
void launcher_model_set_captured_key(LauncherModel* m, int scancode) {
    if (!m || !m->capture_active || m->capture_pad) return;
    const int i = m->capture_index;
    if (m->capture_assist) {
        // The row is checked against 8 as well as shortcut_count, which comes from the model and
        // is not bounded here.
        if (i >= 0 && i < m->shortcut_count && i < 8) m->settings.shortcut_keys[i] = scancode;
        return;
    }
    const int p = player_index(m->config_player);
    if (i >= 0 && i < launcher_model_active_button_count(m, p)) m->settings.key_binds[p][i] = scancode;
}

// The controller counterpart of launcher_model_set_captured_key: it needs capture_pad set, so a
// key and a controller code cannot both be taken by one capture.
void launcher_model_set_captured_pad(LauncherModel* m, LauncherPadCode code) {
    if (!m || !m->capture_active || !m->capture_pad) return;
    const int i = m->capture_index;
    if (m->capture_assist) {
        if (i >= 0 && i < m->shortcut_count && i < 8) m->settings.shortcut_pads[i] = code;
        return;
    }
    const int p = player_index(m->config_player);
    if (i >= 0 && i < launcher_model_active_button_count(m, p)) m->settings.pad_binds[p][i] = code;
}

void launcher_model_reset_player_bindings(LauncherModel* m, int player) {
    // Without a valid copy of the defaults there is nothing to restore, and the current bindings
    // stay.
    if (!m || !m->shortcuts_offered || !m->defaults_valid) return;
    const int p = player_index(player);
    std::memcpy(m->settings.key_binds[p], m->defaults_copy.key_binds[p], sizeof m->settings.key_binds[p]);
    std::memcpy(m->settings.pad_binds[p], m->defaults_copy.pad_binds[p], sizeof m->settings.pad_binds[p]);
}

void launcher_model_reset_assist_bindings(LauncherModel* m) {
    if (!m || !m->shortcuts_offered) return;
    std::memcpy(m->settings.shortcut_keys, m->shortcut_default_keys, sizeof m->settings.shortcut_keys);
    std::memcpy(m->settings.shortcut_pads, m->shortcut_default_pads, sizeof m->settings.shortcut_pads);
}

const char* launcher_model_scale_label(const LauncherModel* m) {
    // The buffer is shared by all calls, so a returned label lasts only until the next one. Scales
    // below 2, zero and negative ones included, read "1x".
    static char buf[16];
    const int scale = m ? m->settings.window_scale : 1;
    std::snprintf(buf, sizeof buf, "%dx", scale < 2 ? 1 : scale);
    return buf;
}

// For a gamepad, the text goes from most to least specific: its own name, then its GUID, then the
// plain "Gamepad". The result may point into the model, so it changes or ends with the model's own
// text.
const char* launcher_model_player_src_label(const LauncherModel* m, int player) {
    if (!m) return kSrcNames[0];
    const int p = player_index(player);
    const int src = m->settings.player_source[p];
    if (src == 1 && p == 0 && m->mouse_offered) return m->settings.mouse_source ? "Keyboard + Mouse" : "Keyboard";
    if (src == 2) {
        const char* name = m->pad_display_name[p];
        // "Gamepad" is the name launcher_model_set_source stores when it gets none, so it counts
        // as no name and the GUID is tried next.
        if (name[0] && std::strcmp(name, "Gamepad") != 0) return name;
        if (m->settings.pad_guid[p][0]) return m->settings.pad_guid[p];
    }
    return kSrcNames[std::clamp(src, 0, 2)];
}

// The bounds here and in the next two functions equal their tables' lengths; an index outside
// gives "?" and never null.
const char* launcher_button_name(int i) { return i >= 0 && i < 12 ? kButtonNames[i] : "?"; }
const char* launcher_hotkey_name(int i) { return i >= 0 && i < 18 ? kHotkeyNames[i] : "?"; }
const char* launcher_view_name(int i) { return i >= 0 && i < 8 ? kViewNames[i] : "?"; }
