// Rows of boards whose counters, PPU watches, nametable routing or state
// values are built but whose registers are not. They are not in MAPPERS:
// no image of them loads, and binding one by number (as the tests of those
// parts do) drives the built parts through the framework. When a board is
// built, its row moves to its family's file, complete, and into MAPPERS.
#include "cart/cart_boards.h"
#include "cart/hw_cart.h"

namespace {

// The boards whose save memory is a serial EEPROM have no RAM window.
void eeprom_board_power_on() {
    nrom_reset();
    hw_cart.wram_present = hw_cart.wram_readable = hw_cart.wram_writable = 0;
}

// Datach: the cartridge's EEPROM (the second record) first, then the
// reader's own.
int datach_save_slot(int slot, ZizCartPart out[3]) {
    if (slot != 0 && slot != 1) return 0;
    ZizEeprom& e = hw_cart.eeprom[1 - slot];
    out[0] = {e.data, e.size};
    return 1;
}

constexpr ZizBoard kDatach{
    .number = 157,
    .name = "Bandai Datach",
    .watch = ZizWatch::EveryAddress,
    .power_on = eeprom_board_power_on,
    .cpu_clock = bandai_cpu_clock,
    .ppu_watch = datach_watch,
    .save_slot = datach_save_slot,
    .hash = cart_hash_datach,
    .dump = cart_dump_vrc,
};

}  // namespace

// In the order of the full table.
const ZizBoard* const BOARDS_PARTIAL[] = {
    &kDatach,
};
const size_t BOARDS_PARTIAL_COUNT = sizeof(BOARDS_PARTIAL) / sizeof(BOARDS_PARTIAL[0]);
