// How a player plays: input sources, dead zones, the capture of new
// bindings as a small state machine in the model, the controller input
// code the settings and the labels share, and the small label tables.
#pragma once

#include <cstdint>

struct LauncherModel;

// One game-controller input as a signed 32-bit code: 0 (or negative)
// unbound; 1..99 SDL game-controller button + 1; 100..999 an axis
// direction, 100 + axis * 2 + 1 when positive; 1000 + mask of the held
// buttons for a chord of two or more.
using LauncherPadCode = int32_t;
constexpr LauncherPadCode kPadCodeAxisBase = 100;
constexpr LauncherPadCode kPadCodeChordBase = 1000;
constexpr LauncherPadCode launcher_pad_code_button(int button) { return button + 1; }
constexpr LauncherPadCode launcher_pad_code_axis(int axis, bool positive) {
    return kPadCodeAxisBase + axis * 2 + (positive ? 1 : 0);
}

// The order of the PSX map-all walk (button indices of the "psx" profile).
extern const int32_t kPsxGamepadBindOrder[24];

// Sources (0 none, 1 keyboard, 2 gamepad) and controller settings.
int launcher_model_active_button_count(const LauncherModel* model, int player);
void launcher_model_set_pad_mode(LauncherModel* model, int player, int mode);
int launcher_model_cycle_player_src(LauncherModel* model, int player);
void launcher_model_set_source(LauncherModel* model, int player, int type, int instance, const char* name,
                               const char* guid);
void launcher_model_set_mouse_source(LauncherModel* model, int on);
int launcher_model_deadzone_delta(LauncherModel* model, int player, int delta);
void launcher_model_set_deadzone(LauncherModel* model, int player, int value);
void launcher_model_set_mouse_sensitivity(LauncherModel* model, float value);
void launcher_model_toggle_mouse_invert_x(LauncherModel* model);
void launcher_model_toggle_mouse_invert_y(LauncherModel* model);
void launcher_model_set_mouse_bind(LauncherModel* model, int click, int position);
void launcher_model_set_gyro_sensitivity(LauncherModel* model, float value);

// Starting and ending captures. The begin operations for player buttons
// return the button limit (the profile's count cut to 24, 12 without one).
int launcher_model_begin_capture(LauncherModel* model, int button);
int launcher_model_begin_capture_slot(LauncherModel* model, int button, int slot);
int launcher_model_begin_pad_capture(LauncherModel* model, int button);
void launcher_model_begin_map_all(LauncherModel* model);
void launcher_model_map_all_advance(LauncherModel* model);
void launcher_model_begin_assist_capture(LauncherModel* model, int row, bool pad);
void launcher_model_begin_hk_capture(LauncherModel* model, int hotkey);
void launcher_model_begin_camera_capture(LauncherModel* model, int action);
void launcher_model_cancel_capture(LauncherModel* model);
void launcher_model_cancel_hk_capture(LauncherModel* model);
void launcher_model_cancel_camera_capture(LauncherModel* model);
// Any of the three captures runs.
bool launcher_model_capturing(const LauncherModel* model);

// Storing captured values: a shortcut row with capture_assist, else the
// config player's button in key_binds or pad_binds.
void launcher_model_set_captured_key(LauncherModel* model, int scancode);
void launcher_model_set_captured_pad(LauncherModel* model, LauncherPadCode code);
void launcher_model_reset_player_bindings(LauncherModel* model, int player);
void launcher_model_reset_assist_bindings(LauncherModel* model);

// Labels: never null; formatted ones live in a buffer of their own.
const char* launcher_model_scale_label(const LauncherModel* model);
const char* launcher_model_player_src_label(const LauncherModel* model, int player);
const char* launcher_button_name(int i);
const char* launcher_hotkey_name(int i);
const char* launcher_view_name(int i);
