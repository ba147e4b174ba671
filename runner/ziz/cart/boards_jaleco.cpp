// Jaleco's SS88006 (mapper 18): three 8 KB PRG banks and eight 1 KB CHR
// banks, every register written a nibble at a time, and a CPU-cycle
// counter of 4 to 16 bits. The Jaleco latch boards are in boards_latch.cpp.
#include "cart/cart_boards.h"
#include "cart/hw_cart.h"

namespace {

void ss88006_apply() {
    ZizCart& c = hw_cart;
    const ZizJaleco& j = c.jaleco;
    for (int q = 0; q < 3; ++q) map_prg8(q, j.prg[q] & 0x3Fu);
    map_prg8(3, last_prg8());
    for (int i = 0; i < 8; ++i) map_chr1(i, j.chr[i]);
    c.mirroring = j.mirror;
    const bool ram = c.wram_present && c.wram_size;
    c.wram_readable = ram && (j.ram_control & 1);
    c.wram_writable = ram && (j.ram_control & 3) == 3;
}

// Address bit 0 picks the high (1) or the low (0) nibble.
void set_nibble(uint8_t& reg, uint16_t addr, uint8_t value) {
    if (addr & 1)
        reg = static_cast<uint8_t>((reg & 0x0F) | (value << 4));
    else
        reg = static_cast<uint8_t>((reg & 0xF0) | (value & 0x0F));
}

void ss88006_write(uint16_t addr, uint8_t value) {
    ZizCart& c = hw_cart;
    ZizJaleco& j = c.jaleco;
    // Two registers per 4 KB, told apart by A1.
    const unsigned k = ((addr >> 11) & 0xE) | ((addr >> 1) & 1);
    if (k < 3) {
        set_nibble(j.prg[k], addr, value);
    } else if (k == 3) {
        if (!(addr & 1)) j.ram_control = value & 0xF;
    } else if (k < 12) {
        set_nibble(j.chr[k - 4], addr, value);
    } else if (k < 14) {
        j.irq_reload[addr & 3] = value & 0xF;
        return;
    } else {
        switch (addr & 3) {
            case 0:
                j.irq_counter = static_cast<uint16_t>(j.irq_reload[0] | (j.irq_reload[1] << 4) |
                                                      (j.irq_reload[2] << 8) | (j.irq_reload[3] << 12));
                c.irq_out = 0;
                return;
            case 1:
                j.irq_control = value & 0xF;
                c.irq_out = 0;
                return;
            case 2: j.mirror = value & 3; break;
            default: return;
        }
    }
    ss88006_apply();
}

}  // namespace

const ZizBoard kBoardSs88006{
    .number = 18,
    .name = "Jaleco SS88006",
    .caps = kBoardRamWindowPlain,
    .power_on = ss88006_apply,
    .write_high = ss88006_write,
    .cpu_clock = jaleco_cpu_clock,
    .hash = cart_hash_jaleco,
};
