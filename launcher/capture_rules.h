// The capture rules: while a binding, hotkey or camera capture runs, the
// frame loop hands every SDL event here instead of to the user interface,
// and the rules store the input or cancel. Also the per-frame checks after
// the controller poll and the labels of controller inputs.
#pragma once

#include <cstddef>

#include "launcher/capture.h"
#include "launcher/gamepad_info.h"

union SDL_Event;
struct LauncherModel;

// The binding block's form: true when the game supplies its own shortcut
// bindings and the profile is not "psx", so that the players' keys and
// controller inputs live in the settings' key_binds and pad_binds.
bool launcher_binds_settings_table_form(const LauncherModel* model);

// Applies the rules to one event. True when a capture was running, so the
// event must not reach the user interface.
bool launcher_capture_event(LauncherModel* model, const SDL_Event& event, const LauncherGamepadInfo* pads,
                            int pad_count);
// Once a frame after polling: ends the wait for release of a controller
// capture, and takes a held d-pad button for a "psx" direction.
void launcher_capture_after_poll(LauncherModel* model, const LauncherGamepadInfo* pads, int pad_count);

// The controller a player capture listens to: the player's chosen one, or
// the polled one with the player's GUID; -1 for any controller, -2 for
// none.
int launcher_capture_accepted_pad(const LauncherModel* model, const LauncherGamepadInfo* pads, int pad_count);

// The text of a controller input code into buf (96 bytes are enough);
// returns the snprintf result.
int settings_pad_label(LauncherPadCode code, char* buf, size_t size);
// SDL's name of a controller button, with the console names for back,
// the stick clicks and the shoulders.
const char* settings_pad_button_label(int button);
