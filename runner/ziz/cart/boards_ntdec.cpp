// NTDEC's 2722 (mapper 40): one switchable 8 KB bank at $C000, fixed banks
// elsewhere (also at $6000-$7FFF) and a 12-bit CPU-cycle counter.
#include "cart/cart_boards.h"
#include "cart/hw_cart.h"
#include "machine/hw_bus.h"

namespace {

// The fixed layout is cut from the end of the image: with 64 KB, banks 4,
// 5 and 7 at $8000, $A000 and $E000, and bank 6 at $6000.
uint32_t ntdec_last4k() { return hw_cart.prg_banks4k * 0x1000u - 0x1000u; }

void ntdec_power_on() {
    static constexpr uint32_t kSlots[8] = {0x8000, 0x9000, 0xA000, 0xB000, 0x0000, 0x1000, 0xE000, 0xF000};
    for (int i = 0; i < 8; ++i) hw_cart.prg_off[i] = ntdec_last4k() & kSlots[i];
    map_chr8(0);
}

void ntdec_write_high(uint16_t addr, uint8_t value) {
    ZizCart& c = hw_cart;
    switch (addr >> 13) {
        case 4:
            c.irq_enable = 0;
            c.irq_out = 0;
            c.irq_counter16 = 0;
            break;
        case 5:
            // Enabling starts the count on the next cycle; a second enable
            // does not restart it.
            if (!c.irq_enable) c.write_cycle = hw.cycles + 1;
            c.irq_enable = 1;
            break;
        case 7:
            c.prg = value & 7;
            map_prg8(2, c.prg);
            break;
        default: break;
    }
}

// Nothing below $8000 is a register or RAM.
void ntdec_write_low(uint16_t, uint8_t) {}

bool ntdec_cpu_read(uint16_t addr, uint8_t& value) {
    if (addr < 0x6000) return false;
    value = hw_cart.prg_data[(addr & 0x1FFFu) | (ntdec_last4k() & 0xC000u)];
    return true;
}

}  // namespace

const ZizBoard kBoardNtdec2722{
    .number = 40,
    .name = "NTDEC 2722",
    .power_on = ntdec_power_on,
    .write_high = ntdec_write_high,
    .write_low = ntdec_write_low,
    .cpu_read = ntdec_cpu_read,
    .cpu_clock = ntdec_cpu_clock,
    .hash = cart_hash_vrc,
    .dump = cart_dump_vrc,
};
