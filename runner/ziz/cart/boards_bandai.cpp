// Bandai's FCG / LZ93D50 family: eight CHR (or outer-bank) registers, a
// 16 KB PRG bank, the mirroring and a 16-bit CPU-cycle counter (register =
// address AND $F). The FCG / LZ93D50 boards (mappers 16 and 159) keep
// their saves in a serial EEPROM driven through register 13 and read back
// through bit 4 of $6000-$7FFF. The BA-JUMP2 (mapper 153) uses bit 0 of
// the CHR register the PPU is reading through as PRG A18 and has 8 KB of
// battery RAM instead of an EEPROM. The Datach (mapper 157) has CHR-RAM,
// two EEPROMs and a barcode reader (datach.cpp).
#include "cart/cart_boards.h"
#include "cart/hw_cart.h"
#include "machine/hw_bus.h"

namespace {

uint8_t bandai_mirroring() {
    static constexpr uint8_t kMirroring[4] = {1, 0, 2, 3};
    return kMirroring[hw_cart.mirror_reg & 3];
}

// The registers every board of the family has; false for those the board
// decides itself (13 and up). The FCG also answers at $6000-$7FFF, where
// registers 11 and 12 write the counter itself and 10 does not reload it.
bool bandai_common_write(uint16_t addr, uint8_t value) {
    const bool high = addr >= 0x8000;
    ZizCart& c = hw_cart;
    const unsigned r = addr & 0xF;
    if (r < 8) {
        c.reg[r] = value;
    } else if (r == 8) {
        c.prg = value;
    } else if (r == 9) {
        c.mirror_reg = value;
    } else if (r == 10) {
        c.irq_enable = value & 1;
        c.irq_out = 0;
        if (high) c.irq_counter16 = c.irq_latch16;
        // The counter skips the cycle after the write.
        c.write_cycle = hw.cycles + 1;
    } else if (r == 11 || r == 12) {
        uint16_t& target = high ? c.irq_latch16 : c.irq_counter16;
        target = r == 11 ? static_cast<uint16_t>((target & 0xFF00) | value)
                         : static_cast<uint16_t>((target & 0x00FF) | (value << 8));
    } else {
        return false;
    }
    return true;
}

// ---- FCG / LZ93D50 with one EEPROM (16, 159)

void fcg_apply() {
    ZizCart& c = hw_cart;
    map_prg16(0, c.prg & 0xFu);
    map_prg16(1, last_prg16());
    for (int i = 0; i < 8; ++i) map_chr1(i, c.reg[i]);
    c.mirroring = bandai_mirroring();
}

// The FCG rows the shared handlers tell apart (ZizBoard::variant).
enum FcgWiring : uint8_t {
    kFcgFixedWiring,       // the LZ93D50 with the 128-byte EEPROM: one wiring
    kFcgSubmapperWiring,   // the submapper says where the registers answer
};

// Register 13 at $8000-$FFFF: bit 5 is the EEPROM clock, bit 6 or 7 its
// data line.
void fcg_write_high(uint16_t addr, uint8_t value) {
    ZizCart& c = hw_cart;
    if (board_variant() == kFcgSubmapperWiring && c.header.submapper == 4) return;  // registers at $6000-$7FFF only
    if (bandai_common_write(addr, value)) {
        fcg_apply();
    } else if ((addr & 0xF) == 13) {
        c.ctrl = value;
        nes_eeprom_lines(c.eeprom[0], (value >> 5) & 1, (value & 0xC0) != 0, hw.cycles);
    }
}

// The FCG wiring (mapper 16, submapper 5 aside) also answers at $6000-$7FFF.
void fcg_write_low(uint16_t addr, uint8_t value) {
    if (addr < 0x6000 || hw_cart.header.submapper == 5) return;
    if (bandai_common_write(addr, value)) fcg_apply();
}

// While ctrl bit 7 is set, bit 4 of $6000-$7FFF is the EEPROM's data line
// (high unless the chip pulls it low); the other bits are the bus's.
bool fcg_cpu_read(uint16_t addr, uint8_t& value) {
    const ZizCart& c = hw_cart;
    if (addr < 0x6000 || !(c.ctrl & 0x80)) return false;
    if (board_variant() == kFcgSubmapperWiring && c.header.submapper == 4) return false;
    value = static_cast<uint8_t>((value & 0xEF) | (c.eeprom[0].out ? 0 : 0x10));
    return true;
}

// The boards whose save memory is an EEPROM have no RAM window.
void no_ram_window() {
    ZizCart& c = hw_cart;
    c.wram_present = c.wram_readable = c.wram_writable = 0;
}

void fcg_power_on() {
    no_ram_window();
    fcg_apply();
}

// Battery slot 0 is the EEPROM.
int fcg_save_slot(int slot, ZizCartPart out[3]) {
    if (slot != 0) return 0;
    out[0] = {hw_cart.eeprom[0].data, hw_cart.eeprom[0].size};
    return 1;
}

// The LZ93D50 with the 128-byte EEPROM and the Datach answer at
// $8000-$FFFF only.
void no_low_registers(uint16_t, uint8_t) {}

constexpr ZizBoard fcg_row(uint32_t number, const char* name, FcgWiring wiring,
                           void (*write_low)(uint16_t, uint8_t)) {
    return {
        .number = number,
        .name = name,
        .variant = wiring,
        .power_on = fcg_power_on,
        .write_high = fcg_write_high,
        .write_low = write_low,
        .cpu_read = fcg_cpu_read,
        .cpu_clock = bandai_cpu_clock,
        .save_slot = fcg_save_slot,
        .hash = cart_hash_bandai,
        .dump = cart_dump_vrc,
    };
}

// ---- Datach (157)

// The FCG's PRG banking over 8 KB of CHR-RAM.
void datach_apply() {
    ZizCart& c = hw_cart;
    map_prg16(0, c.prg & 0xFu);
    map_prg16(1, last_prg16());
    map_chr8(0);
    c.mirroring = bandai_mirroring();
}

// The CHR registers carry the small EEPROM's clock (bit 3) and register 13
// the big one's clock and the shared data line.
void datach_write(uint16_t addr, uint8_t value) {
    const unsigned r = addr & 0xF;
    if (bandai_common_write(addr, value)) {
        datach_apply();
        if (r < 8) datach_lines();
    } else if (r == 13) {
        hw_cart.ctrl = value;
        datach_lines();
    }
}

// While ctrl bit 7 is set, bit 4 of $6000-$7FFF is the shared data line and
// bit 3 the bar module under the reader; the other bits are the bus's.
bool datach_cpu_read(uint16_t addr, uint8_t& value) {
    const ZizCart& c = hw_cart;
    if (addr < 0x6000 || !(c.ctrl & 0x80)) return false;
    const bool line_high = !c.eeprom[0].out && !c.eeprom[1].out;
    value = static_cast<uint8_t>((value & 0xE7) | (line_high ? 0x10 : 0) | (datach_bar_bit() << 3));
    return true;
}

void datach_power_on() {
    no_ram_window();
    datach_apply();
}

// Battery slot 0 is the cartridge's own EEPROM (the second record, 128
// bytes or none), slot 1 the reader's 256-byte EEPROM.
int datach_save_slot(int slot, ZizCartPart out[3]) {
    if (slot != 0 && slot != 1) return 0;
    ZizEeprom& e = hw_cart.eeprom[1 - slot];
    out[0] = {e.data, e.size};
    return 1;
}

// ---- BA-JUMP2 (153)

void ba_jump2_apply() {
    ZizCart& c = hw_cart;
    bandai153_map_prg();
    map_chr8(0);
    c.mirroring = bandai_mirroring();
    c.wram_readable = c.wram_writable = (c.ctrl >> 5) & 1;
}

void ba_jump2_write(uint16_t addr, uint8_t value) {
    if (!bandai_common_write(addr, value)) {
        if ((addr & 0xF) != 13) return;
        hw_cart.ctrl = value;
    }
    ba_jump2_apply();
}

uint8_t* ba_jump2_ram(uint16_t addr) {
    ZizCart& c = hw_cart;
    if (!c.wram_present || c.wram_size == 0) return nullptr;
    return &c.wram[(addr & 0x1FFFu) % c.wram_size];
}

void ba_jump2_write_low(uint16_t addr, uint8_t value) {
    if (addr < 0x6000 || !hw_cart.wram_writable) return;
    if (uint8_t* p = ba_jump2_ram(addr)) *p = value;
}

// With ctrl bit 7 the board drives bit 4 low, with or without the RAM.
bool ba_jump2_cpu_read(uint16_t addr, uint8_t& value) {
    const ZizCart& c = hw_cart;
    if (addr < 0x6000) return false;
    const uint8_t* p = c.wram_readable ? ba_jump2_ram(addr) : nullptr;
    if (p) value = *p;
    if (c.ctrl & 0x80) {
        value &= 0xEF;
        return true;
    }
    return p != nullptr;
}

// The outer bank follows the CHR register the PPU address selects, so the
// mapping is steady only while all four agree.
bool ba_jump2_prg_is_stable() {
    const uint8_t* r = hw_cart.reg;
    const uint8_t b0 = r[0] & 1;
    return b0 == (r[1] & 1) && b0 == (r[2] & 1) && b0 == (r[3] & 1);
}

}  // namespace

const ZizBoard kBoardBandaiFcg = fcg_row(16, "Bandai FCG / LZ93D50", kFcgSubmapperWiring, fcg_write_low);
const ZizBoard kBoardBandaiX24c01 = fcg_row(159, "Bandai LZ93D50 / X24C01", kFcgFixedWiring, no_low_registers);

// The EEPROM clock of the small chip follows the PPU address, so the watch
// sees every address and the RAM window is not plain.
const ZizBoard kBoardDatach{
    .number = 157,
    .name = "Bandai Datach",
    .watch = ZizWatch::EveryAddress,
    .power_on = datach_power_on,
    .write_high = datach_write,
    .write_low = no_low_registers,
    .cpu_read = datach_cpu_read,
    .cpu_clock = bandai_cpu_clock,
    .ppu_watch = datach_watch,
    .save_slot = datach_save_slot,
    .hash = cart_hash_datach,
    .dump = cart_dump_vrc,
};

const ZizBoard kBoardBaJump2{
    .number = 153,
    .name = "Bandai BA-JUMP2",
    .watch = ZizWatch::EveryAddress,
    .ram_default = 1,
    .power_on = ba_jump2_apply,
    .write_high = ba_jump2_write,
    .write_low = ba_jump2_write_low,
    .cpu_read = ba_jump2_cpu_read,
    .cpu_clock = bandai_cpu_clock,
    .ppu_watch = bandai153_watch,
    .prg_is_stable = ba_jump2_prg_is_stable,
    .hash = cart_hash_bandai,
    .dump = cart_dump_vrc,
};
