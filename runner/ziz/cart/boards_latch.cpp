// Other makers' latch boards: one or two registers of discrete logic that
// select the PRG and CHR banks and, on some, the mirroring. Color Dreams,
// the Bandai 74161 boards and Oeka Kids, Sunsoft-1 and -2, Jaleco JF-xx,
// the Vabu and Tengen latches, NINA-003/006, Sachen, HES, Camerica and the
// CNROM with copy protection.
#include "cart/cart_boards.h"
#include "cart/hw_cart.h"

namespace {

// Mirroring values: 0 horizontal, 1 vertical, 2 / 3 one-screen lower / upper.
uint8_t one_screen(bool upper) { return upper ? 3 : 2; }

// The latched byte of a board with bus conflicts.
uint8_t latch_conflict(uint16_t addr, uint8_t value) {
    hw_cart.latch = hw_cart_bus_conflict(addr, value);
    return hw_cart.latch;
}

// The $4100-$5FFF registers of NINA-003/006, Sachen 3015 and HES decode
// A15 = 0, A14 = 1, A13 = 0 and A8 = 1.
bool is_4100_register(uint16_t addr) { return (addr & 0xE100) == 0x4100; }

// ---- Color Dreams (11) and its Death Race wiring (144)

void color_dreams_apply() {
    map_prg32(hw_cart.latch & 3);
    map_chr8(hw_cart.latch >> 4);
}

void color_dreams_write(uint16_t addr, uint8_t value) {
    latch_conflict(addr, value);
    color_dreams_apply();
}

// Bit 0 of the written value is set before the conflict.
void death_race_write(uint16_t addr, uint8_t value) {
    latch_conflict(addr, value | 1);
    color_dreams_apply();
}

// ---- CNROM with copy protection (185): the latch only decides whether the
// CHR answers.

void cnrom185_write(uint16_t addr, uint8_t value) { latch_conflict(addr, value); }

bool cnrom185_chr_enabled() {
    const ZizCart& c = hw_cart;
    const uint8_t sub = c.header.submapper;
    if (sub == 0) return c.read_count > 2;
    return sub == (c.latch & 3) + 4;
}

uint8_t cnrom185_chr_read(uint16_t addr) {
    if (!cnrom185_chr_enabled()) return static_cast<uint8_t>((addr & 0xFF) | 1);
    return hw_cart_chr_banked(addr);
}

// The copy protection counts $2007 reads.
void cnrom185_ppu_data_read() {
    if (hw_cart.read_count != 255) ++hw_cart.read_count;
}

// ---- Sunsoft-1 (184): two 4 KB CHR banks at $6000-$7FFF.

void sunsoft1_write_low(uint16_t addr, uint8_t value) {
    if (addr < 0x6000) return;
    map_chr4(0, value & 7);
    map_chr4(1, 4 + ((value >> 4) & 3));
}

void sunsoft1_power_on() {
    nrom_reset();
    map_chr4(1, 4);
}

// ---- Sunsoft-2 on the Sunsoft-3 board (89) and the Sunsoft-3R board (93)

void sunsoft2_89_write(uint16_t addr, uint8_t value) {
    const uint8_t l = latch_conflict(addr, value);
    map_prg16(0, (l >> 4) & 7);
    map_chr8(((l >> 4) & 8) | (l & 7));
    hw_cart.mirroring = one_screen(l & 8);
}

void sunsoft2_93_write(uint16_t addr, uint8_t value) {
    ZizCart& c = hw_cart;
    const uint8_t l = latch_conflict(addr, value);
    map_prg16(0, (l >> 4) & 7);
    c.ctrl = l & 1;
    for (uint8_t& w : c.chr_writable) w = c.chr_is_ram & c.ctrl;
}

// With the CHR disabled the pattern bus reads back the low address byte.
uint8_t sunsoft2_93_chr_read(uint16_t addr) {
    if (hw_cart.ctrl == 0) return static_cast<uint8_t>(addr);
    return hw_cart_chr_banked(addr);
}

void sunsoft2_93_power_on() {
    uxrom_reset();
    hw_cart.ctrl = 1;
}

// ---- Crazy Climber (180): the switched bank is at $C000.

void crazy_climber_write(uint16_t addr, uint8_t value) { map_prg16(1, latch_conflict(addr, value) & 7); }

void crazy_climber_power_on() {
    map_prg16(0, 0);
    map_prg16(1, 0);
    map_chr8(0);
}

// ---- Bandai 74161/7432 (70) and its one-screen wiring (152)

void bandai74_write(uint16_t addr, uint8_t value) {
    const uint8_t l = latch_conflict(addr, value);
    map_prg16(0, (l >> 4) & 0xF);
    map_chr8(l & 0xF);
}

void bandai74_one_screen_write(uint16_t addr, uint8_t value) {
    const uint8_t l = latch_conflict(addr, value);
    map_prg16(0, (l >> 4) & 7);
    map_chr8(l & 0xF);
    hw_cart.mirroring = one_screen(l & 0x80);
}

void bandai74_one_screen_power_on() {
    uxrom_reset();
    hw_cart.mirroring = 2;
}

// ---- Vabu 74HC161 / Jaleco JF-16 (78)

void jf16_write(uint16_t addr, uint8_t value) {
    ZizCart& c = hw_cart;
    const uint8_t l = latch_conflict(addr, value);
    map_prg16(0, l & 7);
    map_chr8(l >> 4);
    if (c.header.submapper == 3)
        c.mirroring = (l >> 3) & 1;
    else
        c.mirroring = one_screen(l & 8);
}

// ---- Vabu TAM-S1 (97): the register is at $8000-$BFFF and switches $C000.

void tam_s1_write(uint16_t addr, uint8_t value) {
    if (addr >= 0xC000) return;
    hw_cart.latch = value;
    map_prg16(1, value & 0x1F);
    hw_cart.mirroring = value >> 7;
}

void tam_s1_power_on() {
    map_prg16(0, last_prg16());
    map_prg16(1, 0);
    map_chr8(0);
}

// ---- Vabu LROG017 (77): a 2 KB CHR ROM bank at $0000 and 6 KB of CHR-RAM
// behind it.

void lrog017_chr(uint32_t bank) {
    ZizCart& c = hw_cart;
    map_chr2(0, bank);
    c.chr_writable[0] = c.chr_writable[1] = 0;
    for (int slot = 2; slot < 8; ++slot) {
        c.chr_off[slot] = c.chr_ram_off + static_cast<uint32_t>(slot - 2) * 0x400;
        c.chr_writable[slot] = 1;
    }
}

void lrog017_write(uint16_t addr, uint8_t value) {
    const uint8_t l = latch_conflict(addr, value);
    map_prg32(l & 0xF);
    lrog017_chr(l >> 4);
}

void lrog017_power_on() {
    map_prg32(0);
    lrog017_chr(0);
}

// ---- Jaleco JF-17 (72) and JF-19 (92): a bank is taken on a rising edge of
// its strobe bit.

void jaleco_strobe_write(uint16_t addr, uint8_t value, int prg_half) {
    ZizCart& c = hw_cart;
    const uint8_t before = c.latch;
    const uint8_t r = hw_cart_bus_conflict(addr, value);
    if ((r & 0x80) && !(before & 0x80)) map_prg16(prg_half, r & 0xF);
    if ((r & 0x40) && !(before & 0x40)) map_chr8(r & 0xF);
    c.latch = r;
}

void jf17_write(uint16_t addr, uint8_t value) { jaleco_strobe_write(addr, value, 0); }
void jf19_write(uint16_t addr, uint8_t value) { jaleco_strobe_write(addr, value, 1); }

// ---- Jaleco boards with their register at $6000-$7FFF: JF-13 (86), JF-10
// (101), JF-11/14 (140). Nothing of the window is RAM.

void first_32k_power_on() {
    map_prg32(0);
    map_chr8(0);
}

void jf13_write_low(uint16_t addr, uint8_t value) {
    if (addr < 0x6000 || addr >= 0x7000) return;
    map_prg32((value >> 4) & 3);
    map_chr8(((value >> 4) & 4) | (value & 3));
}

void jf10_write_low(uint16_t addr, uint8_t value) {
    if (addr >= 0x6000) map_chr8(value);
}

void jf11_write_low(uint16_t addr, uint8_t value) {
    if (addr < 0x6000) return;
    map_prg32((value >> 4) & 3);
    map_chr8(value & 0xF);
}

// ---- J87 (87): the CHR bank with bits 0 and 1 exchanged.

void j87_write_low(uint16_t addr, uint8_t value) {
    if (addr >= 0x6000) map_chr8(((value & 1) << 1) | ((value >> 1) & 1));
}

// ---- Bandai Oeka Kids (96): the CHR follows the nametable the PPU fetches
// (the watch in cart_irq.cpp).

void oeka_kids_write(uint16_t addr, uint8_t value) {
    const uint8_t l = latch_conflict(addr, value);
    map_prg32(l & 3);
    hw_cart.ctrl = l & 4;
    oeka_kids_map_chr();
}

void oeka_kids_power_on() {
    map_prg32(0);
    hw_cart.pattern_addr = 0;
    oeka_kids_map_chr();
}

// The watch only re-banks CHR (so the RAM window is plain too).
bool oeka_kids_may_run_late() { return true; }

// ---- NINA-003/006 (79), Sachen 3015 (146) at $4100; Sachen SA-008-A /
// Tengen 800008 (148) at $8000-$FFFF; HES (113) at $4100.

void nina03_apply() {
    map_prg32((hw_cart.latch >> 3) & 1);
    map_chr8(hw_cart.latch & 7);
}

void nina03_write_low(uint16_t addr, uint8_t value) {
    if (is_4100_register(addr)) {
        hw_cart.latch = value;
        nina03_apply();
    } else if (addr >= 0x6000) {
        cart_wram_write(addr, value);
    }
}

void sa008_write(uint16_t addr, uint8_t value) {
    latch_conflict(addr, value);
    nina03_apply();
}

void hes_write_low(uint16_t addr, uint8_t value) {
    if (is_4100_register(addr)) {
        hw_cart.latch = value;
        map_prg32((value >> 3) & 7);
        map_chr8(((value >> 3) & 8) | (value & 7));
        hw_cart.mirroring = value >> 7;
    } else if (addr >= 0x6000) {
        cart_wram_write(addr, value);
    }
}

// ---- Camerica (71) and Camerica Quattro (232)

void camerica_write(uint16_t addr, uint8_t value) {
    ZizCart& c = hw_cart;
    if (addr >= 0xC000) {
        map_prg16(0, value & 0xF);
        return;
    }
    const bool mirror_register =
        c.header.nes2 ? (c.header.submapper == 1 && addr < 0xA000) : (addr >= 0x9000 && addr < 0xA000);
    if (mirror_register) c.mirroring = one_screen(value & 0x10);
}

void quattro_apply() {
    const ZizCart& c = hw_cart;
    map_prg16(0, c.ctrl | c.prg);
    map_prg16(1, c.ctrl | 3u);
}

void quattro_write(uint16_t addr, uint8_t value) {
    ZizCart& c = hw_cart;
    if (addr < 0xC000) {
        if (c.header.submapper == 1)
            c.ctrl = static_cast<uint8_t>(((value >> 2) & 4) | (value & 8));
        else
            c.ctrl = (value >> 1) & 0xC;
    } else {
        c.prg = value & 3;
    }
    quattro_apply();
}

void quattro_power_on() {
    map_prg16(0, 0);
    map_prg16(1, 3);
    map_chr8(0);
}

// A board whose register is below $8000: at $6000-$7FFF, or at $4100 with
// the RAM window the plain RAM rule.
constexpr ZizBoard low_latch_row(uint32_t number, const char* name, void (*power_on)(),
                                 void (*write_low)(uint16_t, uint8_t), uint32_t caps = 0) {
    return {
        .number = number,
        .name = name,
        .caps = caps,
        .power_on = power_on,
        .write_low = write_low,
    };
}

}  // namespace

const ZizBoard kBoardColorDreams = cart_latch_row(11, "Color Dreams", nullptr, color_dreams_write);
const ZizBoard kBoardDeathRace = cart_latch_row(144, "Color Dreams (Death Race)", nullptr, death_race_write);
const ZizBoard kBoardCnromProtected{
    .number = 185,
    .name = "CNROM + copy protection",
    .caps = kBoardRamWindowPlain,
    .write_high = cnrom185_write,
    .chr_read = cnrom185_chr_read,
    .ppu_data_read = cnrom185_ppu_data_read,
};
const ZizBoard kBoardSunsoft1 = low_latch_row(184, "Sunsoft-1", sunsoft1_power_on, sunsoft1_write_low);
const ZizBoard kBoardSunsoft2_89 = cart_latch_row(89, "Sunsoft-2 (Sunsoft-3 board)", uxrom_reset, sunsoft2_89_write);
const ZizBoard kBoardSunsoft2_93{
    .number = 93,
    .name = "Sunsoft-2 (Sunsoft-3R board)",
    .caps = kBoardRamWindowPlain,
    .power_on = sunsoft2_93_power_on,
    .write_high = sunsoft2_93_write,
    .chr_read = sunsoft2_93_chr_read,
};
const ZizBoard kBoardCrazyClimber = cart_latch_row(180, "Crazy Climber", crazy_climber_power_on, crazy_climber_write);
const ZizBoard kBoardBandai74 = cart_latch_row(70, "Bandai 74161/7432", uxrom_reset, bandai74_write);
const ZizBoard kBoardBandai74OneScreen = cart_latch_row(152, "Bandai 74161/7432 (one-screen)",
                                                          bandai74_one_screen_power_on, bandai74_one_screen_write);
const ZizBoard kBoardJf16 = cart_latch_row(78, "Vabu 74HC161 / Jaleco JF-16", uxrom_reset, jf16_write);
const ZizBoard kBoardTamS1 = cart_latch_row(97, "Vabu TAM-S1", tam_s1_power_on, tam_s1_write);
const ZizBoard kBoardLrog017 = cart_latch_row(77, "Vabu LROG017", lrog017_power_on, lrog017_write);
const ZizBoard kBoardJf17 = cart_latch_row(72, "Jaleco JF-17", uxrom_reset, jf17_write);
const ZizBoard kBoardJf19 = cart_latch_row(92, "Jaleco JF-19", uxrom_reset, jf19_write);
const ZizBoard kBoardJf13 = low_latch_row(86, "Jaleco JF-13", first_32k_power_on, jf13_write_low);
const ZizBoard kBoardJf10 = low_latch_row(101, "Jaleco JF-10 (mapper 101)", first_32k_power_on, jf10_write_low);
const ZizBoard kBoardJf11 = low_latch_row(140, "Jaleco JF-11/14", nullptr, jf11_write_low);
const ZizBoard kBoardJ87 = low_latch_row(87, "J87", nullptr, j87_write_low);
const ZizBoard kBoardOekaKids{
    .number = 96,
    .name = "Bandai Oeka Kids",
    .watch = ZizWatch::EveryAddress,
    .caps = kBoardRamWindowPlain,
    .power_on = oeka_kids_power_on,
    .write_high = oeka_kids_write,
    .ppu_watch = oeka_kids_watch,
    .a12_may_run_late = oeka_kids_may_run_late,
    .hash = cart_hash_pattern_latch,
};
const ZizBoard kBoardNina03 = low_latch_row(79, "NINA-003/006", nullptr, nina03_write_low, kBoardRamWindowPlain);
const ZizBoard kBoardSachen3015 = low_latch_row(146, "Sachen 3015 / SA-016", nullptr, nina03_write_low,
                                                kBoardRamWindowPlain);
const ZizBoard kBoardSa008 = cart_latch_row(148, "Sachen SA-008-A / Tengen 800008", nullptr, sa008_write);
const ZizBoard kBoardHes = low_latch_row(113, "HES", nullptr, hes_write_low, kBoardRamWindowPlain);
const ZizBoard kBoardCamerica = cart_latch_row(71, "Camerica", uxrom_reset, camerica_write);
const ZizBoard kBoardQuattro = cart_latch_row(232, "Camerica Quattro", quattro_power_on, quattro_write);
