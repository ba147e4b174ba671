// The launcher's own view of the connected game controllers: each frame's
// poll opens new ones and closes vanished ones (at most 8 open), keeps an
// optional gyro running, and answers which buttons a controller holds and
// whether it is at rest. Needs SDL's game-controller subsystem.
#pragma once

#include <cstdint>

#include "launcher/gamepad_info.h"

constexpr int kLauncherPadSlots = 8;

// Fills up to `capacity` entries (at most 8) and returns how many.
int launcher_input_poll(LauncherGamepadInfo* entries, int capacity, bool want_gyro);
// Bit n while button n (0..20) is held; 0 for a controller not opened here.
uint32_t launcher_input_gamepad_button_mask(int32_t instance_id);
// No button held and every axis within -7999..7999; true for a controller
// not opened here.
bool launcher_input_gamepad_at_rest(int32_t instance_id);
// Closes every opened controller (gyro off first where it was switched on).
void launcher_input_shutdown();
// Controllers open now (for tests and the frame loop's checks).
int launcher_input_open_count();
