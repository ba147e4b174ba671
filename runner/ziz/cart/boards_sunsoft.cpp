// Sunsoft's mapper chips: the Sunsoft-3 (2 KB CHR banks, a 16-bit CPU-cycle
// counter), the Sunsoft-4 (CHR ROM that can stand in for the nametables)
// and the FME-7 / 5B (command and parameter registers, a $6000 bank of ROM
// or RAM, a 16-bit CPU-cycle counter; the 5B adds sound). The Sunsoft-1
// and -2 latches are in boards_latch.cpp.
#include "cart/cart_boards.h"
#include "cart/hw_cart.h"

namespace {

// The mirroring the 2-bit control values of these chips select: vertical,
// horizontal, one-screen lower, one-screen upper.
uint8_t sunsoft_mirroring(uint8_t v) {
    static constexpr uint8_t kMirroring[4] = {1, 0, 2, 3};
    return kMirroring[v & 3];
}

// ---- Sunsoft-3 (67), one register per 2 KB of $8000-$FFFF.

void sunsoft3_write(uint16_t addr, uint8_t value) {
    ZizCart& c = hw_cart;
    const unsigned r = (addr - 0x8000u) >> 11;
    switch (r) {
        case 0: c.irq_out = 0; break;
        case 1:
        case 3:
        case 5:
        case 7: map_chr2(static_cast<int>(r - 1), value); break;
        case 9:
            // The counter is written high byte first; irq_mode says which
            // byte comes next.
            if (c.irq_mode == 0) {
                c.irq_counter16 = static_cast<uint16_t>((c.irq_counter16 & 0x00FF) | (value << 8));
            } else {
                c.irq_counter16 = static_cast<uint16_t>((c.irq_counter16 & 0xFF00) | value);
            }
            c.irq_mode ^= 1;
            break;
        case 11:
            c.irq_enable = (value >> 4) & 1;
            c.irq_mode = 0;
            break;
        case 13: c.mirroring = sunsoft_mirroring(value); break;
        case 15: map_prg16(0, value); break;
        default: break;
    }
}

// ---- Sunsoft-4 (68)

void sunsoft4_apply() {
    ZizCart& c = hw_cart;
    for (int i = 0; i < 4; ++i) map_chr2(2 * i, c.reg[i]);
    map_prg16(0, c.prg & 0xFu);
    map_prg16(1, c.prg_banks4k / 4 - 1);
    c.mirroring = sunsoft_mirroring(c.ctrl);
    c.wram_readable = c.wram_writable = (c.prg >> 4) & 1;
}

void sunsoft4_write(uint16_t addr, uint8_t value) {
    ZizCart& c = hw_cart;
    const unsigned page = addr >> 12;
    if (page < 0xC) {
        c.reg[page - 8] = value;
    } else if (page < 0xE) {
        // The nametable banks always select from the upper 128 KB.
        c.reg[4 + (page - 0xC)] = static_cast<uint8_t>(value | 0x80);
    } else if (page == 0xE) {
        c.ctrl = value;
    } else {
        c.prg = value;
    }
    sunsoft4_apply();
}

// ---- FME-7 / 5B (69)

void fme7_apply() {
    ZizCart& c = hw_cart;
    const ZizFme7& f = c.fme7;
    for (int i = 0; i < 8; ++i) map_chr1(i, f.chr[i]);
    for (int q = 0; q < 3; ++q) map_prg8(q, f.prg[1 + q] & 0x3Fu);
    map_prg8(3, last_prg8());
    c.mirroring = sunsoft_mirroring(f.mirror);
    c.wram_off = c.wram_size ? ((f.prg[0] & 0x3Fu) * 0x2000u) % c.wram_size : 0;
    c.wram_readable = c.wram_writable = f.prg[0] >= 0xC0;
}

void fme7_write(uint16_t addr, uint8_t value) {
    ZizCart& c = hw_cart;
    ZizFme7& f = c.fme7;
    switch (addr >> 13) {
        case 4: f.command = value & 0xF; break;
        case 5: {
            const unsigned cmd = f.command;
            if (cmd < 8) {
                f.chr[cmd] = value;
            } else if (cmd < 12) {
                f.prg[cmd - 8] = value;
            } else if (cmd == 12) {
                f.mirror = value & 3;
            } else if (cmd == 13) {
                f.irq_control = value;
                c.irq_out = 0;
            } else if (cmd == 14) {
                f.counter = static_cast<uint16_t>((f.counter & 0xFF00) | value);
            } else {
                f.counter = static_cast<uint16_t>((f.counter & 0x00FF) | (value << 8));
            }
            if (cmd <= 12) fme7_apply();
            break;
        }
        case 6: f.s5b_addr = value; break;
        default:
            // Addresses 16 and up select nothing: the data port drops the
            // byte.
            if (f.s5b_addr < 16) s5b_sound_write(f.s5b_addr, value);
            break;
    }
}

// $6000-$7FFF: with bit 6 of the $6000 register clear a PRG ROM bank, with
// it set the RAM (open bus while the RAM is absent or disabled). The ROM
// index wraps to the PRG buffer like every other bank, so an image of a
// single 4 KB bank reads that bank twice.
bool fme7_cpu_read(uint16_t addr, uint8_t& value) {
    const ZizCart& c = hw_cart;
    if (addr < 0x6000) return false;
    const uint8_t p = c.fme7.prg[0];
    if (!(p & 0x40)) {
        const uint32_t size = c.prg_banks4k * 0x1000u;
        value = c.prg_data[((p & 0x3Fu) * 0x2000u + (addr & 0x1FFFu)) & (size - 1)];
        return true;
    }
    return cart_wram_read(addr, value);
}

// The counter first, then the sound, in each CPU cycle.
void fme7_clock() {
    fme7_cpu_clock();
    s5b_sound_step();
}

}  // namespace

const ZizBoard kBoardFme7{
    .number = 69,
    .name = "Sunsoft FME-7 / 5B",
    .ram_default = 1,
    .power_on = fme7_apply,
    .write_high = fme7_write,
    .cpu_read = fme7_cpu_read,
    .cpu_clock = fme7_clock,
    .audio_level = s5b_sound_level,
    .hash = cart_hash_fme7,
    .dump = cart_dump_fme7,
};

const ZizBoard kBoardSunsoft4{
    .number = 68,
    .name = "Sunsoft-4",
    .ram_default = 1,
    .caps = kBoardRamWindowPlain,
    .power_on = sunsoft4_apply,
    .write_high = sunsoft4_write,
    .nt_read = sunsoft4_nt_read,
    .nt_write = sunsoft4_nt_write,
};

const ZizBoard kBoardSunsoft3{
    .number = 67,
    .name = "Sunsoft-3",
    .caps = kBoardRamWindowPlain,
    .power_on = uxrom_reset,
    .write_high = sunsoft3_write,
    .cpu_clock = sunsoft3_cpu_clock,
    .hash = cart_hash_vrc,
    .dump = cart_dump_vrc,
};
