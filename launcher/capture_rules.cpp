// The capture rules over SDL events, the checks after each controller
// poll, and the labels of controller input codes.
#include "launcher/capture_rules.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "launcher/binds_routes.h"
#include "launcher/model.h"
#include "launcher/pad_poll.h"

namespace {

const LauncherBindsRoutes& glue() { return launcher_binds_routes(); }

// SDL reports stick axes from -32768 to 32767, so an axis must move about 61 percent of its way
// before it counts as a choice.
constexpr int kStickThreshold = 20000;
// SDL numbers the four directions consecutively, so kDpadUp + index gives the direction for button
// indices 0 to 3.
constexpr int kDpadUp = SDL_CONTROLLER_BUTTON_DPAD_UP;  // then down, left, right

bool profile_is(const LauncherModel* m, const char* id) {
    return m->profile && m->profile->id && std::strcmp(m->profile->id, id) == 0;
}

// Keyboard keys per button in the consoles' own stores.
int key_slots(const LauncherModel* m) { return m->profile ? m->profile->key_slots : 0; }

// Clamps to 0 to 7 as player_index does in the model's own functions, so both address the same
// player.
int player(const LauncherModel* m) { return m->config_player < 0 ? 0 : m->config_player > 7 ? 7 : m->config_player; }

bool shortcut_row(const LauncherModel* m) { return m->shortcuts_offered && m->capture_assist; }

// Call this only after the input has been stored: advancing the walk changes capture_index, and
// cancelling clears the flags the store functions check.
void advance_or_cancel(LauncherModel* m) {
    if (m->map_all_active)
        launcher_model_map_all_advance(m);
    else
        launcher_model_cancel_capture(m);
}

// A player's key: the settings' key_binds in the settings-table form, else
// the profile's store through the glue.
void store_player_key(LauncherModel* m, int code) {
    // The routes count players from 1, the model from 0.
    const int p1 = player(m) + 1;
    if (launcher_binds_settings_table_form(m)) {
        launcher_model_set_captured_key(m, code);
    } else if (key_slots(m) >= 2) {
        if (profile_is(m, "n64"))
            binds_route(glue().set_field, m, p1, m->capture_index, m->capture_slot, 1, code);
        else
            binds_route(glue().set_button_slot, m, p1, m->capture_index, m->capture_slot, code);
    } else {
        binds_route(glue().set_button, m, p1, m->capture_index, code);
    }
}

// Chooses the store by the same settings-table and slot-count tests as store_player_key, but each
// store has its own way to say empty: 0 for a plain key or a slot, and the pair 0 and -1 for
// set_field.
void unbind_player_key(LauncherModel* m) {
    const int p1 = player(m) + 1;
    if (launcher_binds_settings_table_form(m))
        launcher_model_set_captured_key(m, 0);
    else if (key_slots(m) < 2)
        binds_route(glue().set_button, m, p1, m->capture_index, 0);
    else if (profile_is(m, "psx"))
        binds_route(glue().set_button_slot, m, p1, m->capture_index, m->capture_slot, 0);
    else
        binds_route(glue().set_field, m, p1, m->capture_index, m->capture_slot, 0, -1);
}

// A player's controller input (type 0 unbind, 1 button, 2 axis).
void store_player_pad(LauncherModel* m, int type, int index, int direction) {
    if (launcher_binds_settings_table_form(m)) {
        // Type 0 matches neither test below and leaves the code 0, which is unbound. Button 0
        // becomes 1, and axis 1 pushed negative becomes 102.
        LauncherPadCode code = 0;
        if (type == 1) code = launcher_pad_code_button(index);
        if (type == 2) code = launcher_pad_code_axis(index, direction > 0);
        launcher_model_set_captured_pad(m, code);
    } else {
        binds_route(glue().set_pad_button, m, player(m) + 1, m->capture_index, type, index, direction);
    }
}

// Clears the binding being captured instead of giving it a new one. The camera is looked at first,
// then the hotkey, then the button. Clearing counts as an answer, so a map-all walk goes on to its
// next button.
void backspace(LauncherModel* m) {
    if (m->camera_capture_active) {
        binds_route(glue().set_camera, m, m->camera_capture_index, 0);
        launcher_model_cancel_camera_capture(m);
        return;
    }
    if (m->hotkey_capture_active) {
        binds_route(glue().set_hotkey, m, m->hotkey_capture_index, 0, 0);
        launcher_model_cancel_hk_capture(m);
        return;
    }
    if (!m->capture_active) return;
    if (m->capture_pad) {
        if (shortcut_row(m))
            launcher_model_set_captured_pad(m, 0);
        else
            store_player_pad(m, 0, 0, 0);
    } else if (shortcut_row(m)) {
        launcher_model_set_captured_key(m, 0);
    } else {
        unbind_player_key(m);
    }
    advance_or_cancel(m);
}

// SDL's left and right Ctrl, Shift, Alt and GUI scancodes form one unbroken range.
bool is_modifier(SDL_Scancode sc) { return sc >= SDL_SCANCODE_LCTRL && sc <= SDL_SCANCODE_RGUI; }

void key_capture(LauncherModel* m, const SDL_Event& e) {
    if (e.type == SDL_KEYDOWN) {
        // A key held down during a walk sends repeats, which would fill the following buttons with
        // the same key.
        if (m->map_all_active && e.key.repeat) return;
        const int sc = e.key.keysym.scancode;
        if (shortcut_row(m))
            launcher_model_set_captured_key(m, sc);
        else
            store_player_key(m, sc);
        advance_or_cancel(m);
    } else if (e.type == SDL_MOUSEBUTTONDOWN && key_slots(m) >= 2 && m->capture_mouse_ok && e.button.button >= 1 &&
               e.button.button <= 5) {
        // Mouse buttons share the number space of keys from 513 on: SDL's right button, 3, is
        // stored as 515, the value the "rmb" alias has in binds_key_from_name.
        binds_route(glue().set_button_slot, m, player(m) + 1, m->capture_index, m->capture_slot, 512 + e.button.button);
        advance_or_cancel(m);
    }
}

// Instance numbers start at 0, so -1 is free to mark an event that comes from no controller.
int32_t event_pad(const SDL_Event& e) {
    switch (e.type) {
        case SDL_CONTROLLERAXISMOTION: return e.caxis.which;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: return e.cbutton.which;
        default: return -1;
    }
}

void player_pad_capture(LauncherModel* m, const SDL_Event& e, const LauncherGamepadInfo* pads, int count) {
    const int32_t which = event_pad(e);
    if (which < 0) return;
    const int accepted = launcher_capture_accepted_pad(m, pads, count);
    // -2 refuses every controller, -1 accepts any of them, and a value from 0 up accepts only that
    // instance.
    if (accepted == -2 || (accepted >= 0 && which != accepted)) return;
    if (m->map_all_wait_release) {
        // The event that finds the controller at rest is used up by ending the wait; only a later
        // one can be stored.
        if (launcher_input_gamepad_at_rest(which)) m->map_all_wait_release = false;
        return;
    }
    const bool psx = profile_is(m, "psx");
    const int index = m->capture_index;
    if (e.type == SDL_CONTROLLERAXISMOTION) {
        const int axis = e.caxis.axis, value = e.caxis.value;
        if (std::abs(value) < kStickThreshold) return;
        // On the PSX profile the four stick axes, 0 to 3, may only fill buttons 16 to 23. The
        // triggers, axes 4 and 5, are not held back by this test.
        if (psx && axis <= 3 && (index < 16 || index > 23)) return;
        store_player_pad(m, 2, axis, value < 0 ? -1 : 1);
        advance_or_cancel(m);
    } else if (e.type == SDL_CONTROLLERBUTTONDOWN) {
        const int button = e.cbutton.button;
        const bool dpad = button >= kDpadUp && button <= kDpadUp + 3;
        // PSX buttons 0 to 3 each take only the matching d-pad direction, and the next line keeps
        // the d-pad off all higher buttons. A refused press leaves the capture waiting.
        if (psx && index >= 0 && index <= 3 && button != kDpadUp + index) return;
        if (psx && index > 3 && dpad) return;
        store_player_pad(m, 1, button, 0);
        advance_or_cancel(m);
    }
}

void shortcut_pad_capture(LauncherModel* m, const SDL_Event& e) {
    if (e.type == SDL_CONTROLLERAXISMOTION) {
        if (std::abs(int(e.caxis.value)) < kStickThreshold) return;
        launcher_model_set_captured_pad(m, launcher_pad_code_axis(e.caxis.axis, e.caxis.value > 0));
        launcher_model_cancel_capture(m);
    } else if (e.type == SDL_CONTROLLERBUTTONDOWN) {
        const int button = e.cbutton.button;
        uint32_t mask = launcher_input_gamepad_button_mask(e.cbutton.which);
        // The polled mask may not hold the button of this event yet, so it is added here. The
        // bound of 32 keeps the shift within the mask's width.
        if (button < 32) mask |= 1u << button;
        // Two or more held buttons make a chord. With buttons 0 and 4 down, the mask is 1 + 16 =
        // 17 and the stored code is 1017.
        if (__builtin_popcount(mask) >= 2) {
            launcher_model_set_captured_pad(m, kPadCodeChordBase + LauncherPadCode(mask));
            launcher_model_cancel_capture(m);
        } else if (std::strcmp(settings_pad_button_label(button), "select") != 0) {
            launcher_model_set_captured_pad(m, launcher_pad_code_button(button));
            launcher_model_cancel_capture(m);
        }  // Select alone starts a chord: keep listening
    }
}

}  // namespace

// Decides where player bindings live: in the settings' own tables, or in the profile's store
// behind the routes. Storing and unbinding both ask here, so they reach the same place.
bool launcher_binds_settings_table_form(const LauncherModel* m) {
    return m && m->shortcuts_offered && !profile_is(m, "psx");
}

int launcher_capture_accepted_pad(const LauncherModel* m, const LauncherGamepadInfo* pads, int count) {
    const int p = player(m);
    // SDL numbers the first controller 0, which pad_instance_id cannot tell
    // from none: the settings' pad_instance (instance + 1) can.
    if (m->settings.pad_instance[p] > 0) return m->settings.pad_instance[p] - 1;
    // Reached only when the settings hold no instance; a nonzero number here is unambiguous.
    if (m->pad_instance_id[p] != 0) return m->pad_instance_id[p];
    const char* guid = m->settings.pad_guid[p];
    // A saved GUID finds its controller again among those connected now, where the instance number
    // may differ. With several of the same GUID, the first in the list wins.
    if (m->settings.player_source[p] == 2 && guid[0])
        for (int i = 0; i < count; ++i)
            if (std::strcmp(pads[i].guid, guid) == 0) return pads[i].instance_id;
    // Without a chosen controller, the psx and n64 profiles accept none, and the others accept
    // any.
    return (profile_is(m, "psx") || profile_is(m, "n64")) ? -2 : -1;
}

// Returns true for every event while a capture runs, even one that stores nothing, so the caller
// can keep it from also acting on the menus behind.
bool launcher_capture_event(LauncherModel* m, const SDL_Event& e, const LauncherGamepadInfo* pads, int count) {
    if (!m || !launcher_model_capturing(m)) return false;
    // Tested before anything else, so Escape leaves whichever capture is running and can never be
    // captured as a key itself.
    if (e.type == SDL_KEYDOWN && e.key.keysym.scancode == SDL_SCANCODE_ESCAPE) {
        launcher_model_cancel_capture(m);
        launcher_model_cancel_hk_capture(m);
        launcher_model_cancel_camera_capture(m);
        return true;
    }
    if (e.type == SDL_KEYDOWN && e.key.keysym.scancode == SDL_SCANCODE_BACKSPACE && !e.key.repeat) {
        backspace(m);
        return true;
    }
    if (m->camera_capture_active) {
        if (e.type == SDL_KEYDOWN) {
            binds_route(glue().set_camera, m, m->camera_capture_index, e.key.keysym.scancode);
            launcher_model_cancel_camera_capture(m);
        }
        return true;
    }
    // A running button capture takes precedence over a hotkey capture.
    if (m->hotkey_capture_active && !m->capture_active) {
        // A modifier pressed alone is passed over, so the capture waits for the main key and
        // stores it with the modifiers held, as for Ctrl+F5. Hotkeys store SDL's key symbol, not
        // the scancode that buttons and camera actions use.
        if (e.type == SDL_KEYDOWN && !is_modifier(e.key.keysym.scancode)) {
            binds_route(glue().set_hotkey, m, m->hotkey_capture_index, e.key.keysym.sym, e.key.keysym.mod);
            launcher_model_cancel_hk_capture(m);
        }
        return true;
    }
    if (!m->capture_active) return true;
    if (!m->capture_pad)
        key_capture(m, e);
    else if (!m->capture_assist)
        player_pad_capture(m, e, pads, count);
    else
        shortcut_pad_capture(m, e);
    return true;
}

// Works from the polled state and so needs no event: it can end the wait for release, and it can
// take a d-pad direction that is already down. Call it after the poll, or it judges old button
// states.
void launcher_capture_after_poll(LauncherModel* m, const LauncherGamepadInfo* pads, int count) {
    if (!m || !m->capture_active || !m->capture_pad || m->capture_assist) return;
    const int accepted = launcher_capture_accepted_pad(m, pads, count);
    if (accepted < 0) return;  // no chosen controller
    if (m->map_all_wait_release) {
        // Returns even when the wait has just ended, so the next button is looked for on a later
        // poll at the earliest.
        if (launcher_input_gamepad_at_rest(accepted)) m->map_all_wait_release = false;
        return;
    }
    const int index = m->capture_index;
    // Only the four PSX direction buttons are read from the mask; all other inputs are left to the
    // event path.
    if (!profile_is(m, "psx") || index < 0 || index > 3) return;
    const int button = kDpadUp + index;
    // SDL numbers d-pad up 11, so button index 2, left, tests bit 13.
    if (launcher_input_gamepad_button_mask(accepted) & (1u << button)) {
        store_player_pad(m, 1, button, 0);
        advance_or_cancel(m);
    }
}

const char* settings_pad_button_label(int button) {
    const char* name = SDL_GameControllerGetStringForButton(SDL_GameControllerButton(button));
    if (!name || !name[0]) return "button";
    struct Rename {
        const char *sdl, *shown;
    };
    // SDL's names on the left, PlayStation-style ones on the right; names not listed are shown as
    // SDL gives them. shortcut_pad_capture compares with "select", so changing that text would
    // also change how chords start.
    static const Rename kRenames[] = {
        {"back", "select"}, {"leftstick", "l3"}, {"rightstick", "r3"}, {"leftshoulder", "l1"}, {"rightshoulder", "r1"}};
    for (const Rename& r : kRenames)
        if (std::strcmp(name, r.sdl) == 0) return r.shown;
    return name;
}

// The ranges are tested from low to high, and the return value is the label's length. Buttons are
// stored one higher than SDL's number, so code 1 names button 0.
int settings_pad_label(LauncherPadCode code, char* buf, size_t size) {
    if (code >= 1 && code < kPadCodeAxisBase)
        return std::snprintf(buf, size, "%s", settings_pad_button_label(code - 1));
    if (code >= kPadCodeAxisBase && code < kPadCodeChordBase) {
        // Undoes launcher_pad_code_axis. Code 103 gives (103 - 100) / 2 = axis 1, and being odd it
        // ends in '+'. The parity test works because the base, 100, is even.
        const int axis = (code - kPadCodeAxisBase) / 2;
        const char* name = SDL_GameControllerGetStringForAxis(SDL_GameControllerAxis(axis));
        return std::snprintf(buf, size, "%s%c", name && name[0] ? name : "axis", (code & 1) ? '+' : '-');
    }
    if (code > kPadCodeChordBase) {
        const uint32_t mask = uint32_t(code - kPadCodeChordBase);
        int n = 0;
        if (size) buf[0] = 0;
        // Buttons are listed from the lowest bit up, whatever order they were pressed in: code
        // 1017 has mask 17, bits 0 and 4, and reads "a + select".
        for (int b = 0; b < 32; ++b) {
            if (!(mask & (1u << b))) continue;
            const size_t used = std::strlen(buf);
            if (used >= size) break;
            std::snprintf(buf + used, size - used, "%s%s", n ? " + " : "", settings_pad_button_label(b));
            ++n;
        }
        // Measured from the buffer, so for a chord that was cut short this is the length really
        // written, not the length wanted.
        return int(std::strlen(buf));
    }
    // Reached by 0, by negative codes and by exactly 1000, a chord with no buttons.
    return std::snprintf(buf, size, "(unbound)");
}
