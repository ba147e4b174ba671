// One connected game controller as the launcher's controller poll lists it.
#pragma once

#include <cstdint>

struct LauncherGamepadInfo {
    int32_t instance_id;  // SDL joystick instance id
    char name[64];        // SDL's controller name, "Gamepad" when it has none
    char guid[40];        // SDL's GUID text of the device
    int32_t has_gyro;     // a gyro sample was read this frame
    float gyro;           // rotation rate about the controller's Z axis, 0 without a sample
};
