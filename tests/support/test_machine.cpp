// Powers a test image on through the machine facade.
#include <cstring>

#include "cart/fds.h"
#include "cart/hw_cart.h"
#include "machine/cpu.h"
#include "machine/hw_bus.h"
#include "machine/machine.h"
#include "support/fds_image.h"
#include "support/test_support.h"

namespace ziztest {

bool power_on_image(const std::vector<uint8_t>& image, uint8_t align, int32_t ram_fill) {
    if (!ziz_load_ines(image.data(), image.size())) {
        // A disk image runs with the stand-in BIOS.
        const std::vector<uint8_t>& bios = fds_standin_bios();
        if (!ziz_load_fds(bios.data(), bios.size(), image.data(), image.size(), nullptr))
            return false;
    }
    std::memset(hw_code_watch, 0, sizeof hw_code_watch);
    hw_code_write = no_code_write;
    hw_isolated = 0;
    ziz_ram_init = ram_fill;
    ziz_power_on(align);
    cpu_power_on();
    cpu_power_on_sequence();
    return true;
}

}  // namespace ziztest
