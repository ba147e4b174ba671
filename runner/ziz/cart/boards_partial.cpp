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

// Mappers 23 and 25 with submapper 3 are VRC2 wirings, without the counter.
void vrc2_or_vrc4_power_on() {
    nrom_reset();
    if (hw_cart.header.submapper == 3) hw_cart.cpu_clocked = 0;
}

// Datach: the cartridge's EEPROM (the second record) first, then the
// reader's own.
int datach_save_slot(int slot, ZizCartPart out[3]) {
    if (slot != 0 && slot != 1) return 0;
    ZizEeprom& e = hw_cart.eeprom[1 - slot];
    out[0] = {e.data, e.size};
    return 1;
}

// Battery slot 0 with the board RAM kept in exram behind the usual parts.
int exram_save_slot(int slot, ZizCartPart out[3], bool kept, size_t size) {
    int n = cart_standard_save_slot(slot, out);
    if (n && kept) out[n++] = {hw_cart.exram, size};
    return n;
}
int mmc5_save_slot(int slot, ZizCartPart out[3]) {
    const ZizCartHeader& h = hw_cart.header;
    return exram_save_slot(slot, out, h.battery || h.prg_nvram_size, sizeof hw_cart.exram);
}

constexpr ZizBoard kMmc5{
    .number = 5,
    .name = "MMC5",
    .ram_default = 1,
    .caps = BOARD_LOW_WRITES,
    .exram_state = 1024,
    .save_slot = mmc5_save_slot,
    .hash = cart_hash_mmc5,
};


// Boards with a CPU-cycle counter in the VRC fields, hashed and dumped.
constexpr ZizBoard vrc_fields_row(uint32_t number, const char* name, void (*cpu_clock)(), uint8_t ram_default = 0,
                                  void (*power_on)() = nullptr) {
    return {
        .number = number,
        .name = name,
        .ram_default = ram_default,
        .power_on = power_on,
        .cpu_clock = cpu_clock,
        .hash = cart_hash_vrc,
        .dump = cart_dump_vrc,
    };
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


constexpr ZizBoard kVrc7{
    .number = 85,
    .name = "VRC7",
    .ram_default = 1,
    .caps = BOARD_FAMICOM_AUDIO,
    .cpu_clock = vrc_cpu_clock,
    .hash = cart_hash_vrc7,
    .dump = cart_dump_vrc7,
};

constexpr ZizBoard vrc6_row(uint32_t number, const char* name) {
    return {
        .number = number,
        .name = name,
        .ram_default = 1,
        .caps = BOARD_FAMICOM_AUDIO,
        .cpu_clock = vrc_cpu_clock,
        .nt_a10 = vrc6_nt_a10,
        .nt_read = vrc6_nt_read,
        .nt_write = vrc6_nt_write,
        .hash = cart_hash_vrc6,
        .dump = cart_dump_vrc6,
    };
}
constexpr ZizBoard kVrc6a = vrc6_row(24, "VRC6a");
constexpr ZizBoard kVrc6b = vrc6_row(26, "VRC6b");

constexpr ZizBoard kVrc4ac = vrc_fields_row(21, "VRC4a/c", vrc_cpu_clock, 1);
constexpr ZizBoard kVrc2a = vrc_fields_row(22, "VRC2a", nullptr);
constexpr ZizBoard kVrc2bVrc4ef = vrc_fields_row(23, "VRC2b / VRC4e/f", vrc_cpu_clock, 1, vrc2_or_vrc4_power_on);
constexpr ZizBoard kVrc2cVrc4bd = vrc_fields_row(25, "VRC2c / VRC4b/d", vrc_cpu_clock, 1, vrc2_or_vrc4_power_on);
constexpr ZizBoard kVrc3 = vrc_fields_row(73, "VRC3", vrc3_cpu_clock, 1);

}  // namespace

// In the order of the full table.
const ZizBoard* const BOARDS_PARTIAL[] = {
    &kMmc5,   &kDatach, &kVrc7,        &kVrc6a,        &kVrc6b,
    &kVrc4ac, &kVrc2a,  &kVrc2bVrc4ef, &kVrc2cVrc4bd,  &kVrc3,
};
const size_t BOARDS_PARTIAL_COUNT = sizeof(BOARDS_PARTIAL) / sizeof(BOARDS_PARTIAL[0]);
