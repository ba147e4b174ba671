// The probe ROM loaded and powered on the way main starts a game, with the
// ring frame counting from 0.
#pragma once

#include <vector>

#include "cart/hw_cart.h"
#include "diag/ring.h"
#include "machine/machine.h"
#include "runtime/run.h"
#include "support/test_support.h"

namespace ziztest {

inline bool power_on_probe() {
    const std::vector<uint8_t> image = read_file(ZIZ_PROBE_ROM);
    if (!ziz_load_ines(image.data(), image.size())) return false;
    ziz_ring_reset();
    ziz_power_on(0);
    ziz_run_power_on();
    return true;
}

}  // namespace ziztest
