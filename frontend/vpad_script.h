// The virtual controller's script: lines "FRAME INPUT..." that set the whole
// pad from a frame on (SDL controller names: a, b, start, dpup, a+start,
// leftx-, righttrigger+, none; a lone "-" ends the line).
#pragma once

#include <cstdint>
#include <vector>

#include "frontend/bindings.h"

struct ZizVpadStep {
    int32_t frame;                // frames run when it applies
    uint32_t buttons;             // bit n = SDL controller button n
    int16_t axes[kZizPadAxes];  // left x, left y, right x, right y, left and right trigger
};

// Appends the steps of the script at path. False when the file cannot be
// read or a token is not a controller input; both are reported on standard
// error, and reading stops at the bad token with the steps before it kept.
bool ziz_vpad_read_script(const char* path, std::vector<ZizVpadStep>* steps);
