// Feeds arbitrary bytes to the image loader. Besides the loader itself, the
// header stages run on their own so the acceptance rules of every board are
// reached, and an accepted image is read through all its slots.
#include <cstddef>
#include <cstdint>

#include "cart/board_helpers.h"
#include "cart/cart_load_internal.h"
#include "cart/hw_cart.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ZizInesInfo info;
    if (ziz_ines_describe(data, size, nullptr, 0, info)) (void)ziz_ines_acceptable(info);

    if (ziz_load_ines(data, size)) {
        for (uint32_t addr = 0; addr < 0x2000; addr += 0x3FF) (void)hw_cart_chr_read(static_cast<uint16_t>(addr));
        for (uint32_t addr = 0x8000; addr < 0x10000; addr += 0xFFF)
            (void)hw_cart_bus_conflict(static_cast<uint16_t>(addr), 0xFF);
        uint8_t value = 0;
        (void)hw_cart_cpu_read(0x7FFF, value);
        hw_cart_cpu_write(0x6000, value);
    }
    return 0;
}
