// Namco's 163 (mapper 19) and 175 / 340 (mapper 210): one register per
// 2 KB of $8000-$FFFF, eight 1 KB CHR banks, three 8 KB PRG banks. The 163
// can show the console's nametable RAM in its CHR slots, routes its
// nametables through CHR, write-protects its RAM in 2 KB pieces and has a
// sound RAM and a 15-bit CPU-cycle counter at $4800-$5FFF. The 108-family
// boards are in boards_mmc3.cpp.
#include "cart/cart_boards.h"
#include "cart/hw_cart.h"

namespace {

void namco_map_prg() {
    const uint8_t* reg = hw_cart.namco.reg;
    for (int q = 0; q < 3; ++q) map_prg8(q, reg[12 + q] & 0x3Fu);
    map_prg8(3, last_prg8());
}

// ---- 163 (19)

void namco163_apply() {
    ZizCart& c = hw_cart;
    const uint8_t* reg = c.namco.reg;
    c.chr_ciram_mask = 0;
    for (int slot = 0; slot < 8; ++slot) {
        const uint8_t v = reg[slot];
        // $E0 and up pick nametable RAM, unless reg[13] bit 6 (low half)
        // or bit 7 (high half) asks for CHR ROM throughout.
        const uint8_t rom_only = slot < 4 ? (reg[13] & 0x40) : (reg[13] & 0x80);
        if (v >= 0xE0 && !rom_only) {
            c.chr_off[slot] = (v & 1u) * 0x400u;
            c.chr_ciram_mask |= static_cast<uint8_t>(1u << slot);
            c.chr_writable[slot] = 1;
        } else {
            map_chr1(slot, v);
            c.chr_writable[slot] = 0;
        }
    }
    namco_map_prg();
    c.wram_readable = c.wram_present;
    c.wram_writable = 0;
}

void namco163_write_high(uint16_t addr, uint8_t value) {
    ZizNamco& n = hw_cart.namco;
    const unsigned p = (addr >> 11) & 0xF;
    n.reg[p] = value;
    if (p == 15) {
        n.sound_addr = value & 0x7F;
        n.auto_inc = value >> 7;
    }
    namco163_apply();
}

// The sound RAM port: the address moves on after each access when asked
// to, and stops at the last byte.
uint8_t& namco163_sound_byte() { return hw_cart.exram[hw_cart.namco.sound_addr & 0x7F]; }
void sound_addr_advance() {
    ZizNamco& n = hw_cart.namco;
    if (n.auto_inc && n.sound_addr != 127) ++n.sound_addr;
}

void namco163_write_low(uint16_t addr, uint8_t value) {
    ZizCart& c = hw_cart;
    ZizNamco& n = c.namco;
    if (addr >= 0x6000) {
        // RAM writes need $4x in reg[15]'s high nibble and the 2 KB piece's
        // protect bit clear.
        const uint8_t protect = n.reg[15];
        if ((protect & 0xF0) != 0x40 || (protect & (1u << ((addr >> 11) & 3)))) return;
        if (c.wram_present && c.wram_size) c.wram[((addr & 0x1FFFu) + c.wram_off) % c.wram_size] = value;
    } else if (addr >= 0x5800) {
        n.irq_counter = static_cast<uint16_t>((n.irq_counter & 0x00FF) | (value << 8));
        c.irq_out = 0;
    } else if (addr >= 0x5000) {
        n.irq_counter = static_cast<uint16_t>((n.irq_counter & 0xFF00) | value);
        c.irq_out = 0;
    } else if (addr >= 0x4800) {
        namco163_sound_byte() = value;
        sound_addr_advance();
    }
}

bool namco163_cpu_read(uint16_t addr, uint8_t& value) {
    ZizCart& c = hw_cart;
    if (addr >= 0x6000) return cart_wram_read(addr, value);
    if (addr >= 0x5800) {
        value = static_cast<uint8_t>(c.namco.irq_counter >> 8);
    } else if (addr >= 0x5000) {
        value = static_cast<uint8_t>(c.namco.irq_counter);
    } else if (addr >= 0x4800) {
        value = namco163_sound_byte();
        sound_addr_advance();
    } else {
        return false;
    }
    return true;
}

// Battery slot 0 also keeps the sound RAM, on a battery board or the
// 163 wiring that always has one (submapper 1).
int namco163_save_slot(int slot, ZizCartPart out[3]) {
    const ZizCartHeader& h = hw_cart.header;
    int n = cart_standard_save_slot(slot, out);
    if (n && (h.battery || h.submapper == 1)) out[n++] = {hw_cart.exram, 128};
    return n;
}

// Its RAM has write protection of its own: the window is plain only
// without RAM.
bool namco163_ram_window_plain() { return !hw_cart.wram_present || hw_cart.wram_size == 0; }

void namco163_power_on() {
    hw_cart.namco.channel = 7;
    namco163_apply();
}

// The counter first, then the sound, in each CPU cycle.
void namco163_clock() {
    namco163_cpu_clock();
    namco163_sound_step();
}

// ---- 175 / 340 (210)

void namco175_apply() {
    ZizCart& c = hw_cart;
    const uint8_t* reg = c.namco.reg;
    for (int slot = 0; slot < 8; ++slot) map_chr1(slot, reg[slot]);
    namco_map_prg();
    // The 340 has its mirroring in the top bits of the first PRG register.
    if (c.header.submapper == 2) {
        static constexpr uint8_t kMirroring[4] = {2, 1, 3, 0};
        c.mirroring = kMirroring[reg[12] >> 6];
    }
    c.wram_readable = c.wram_writable = c.wram_present && (c.namco.ram_enable & 1);
}

void namco175_write(uint16_t addr, uint8_t value) {
    ZizNamco& n = hw_cart.namco;
    const unsigned p = (addr >> 11) & 0xF;
    if (p >= 8 && p <= 11) {
        if (p == 8 && hw_cart.header.submapper == 1) n.ram_enable = value;
    } else if (p != 15) {
        n.reg[p] = value;
    }
    namco175_apply();
}

}  // namespace

const ZizBoard kBoardNamco163{
    .number = 19,
    .name = "Namco 163",
    .caps = kBoardFamicomAudio,
    .exram_state = 128,
    .power_on = namco163_power_on,
    .write_high = namco163_write_high,
    .write_low = namco163_write_low,
    .cpu_read = namco163_cpu_read,
    .ram_window_plain = namco163_ram_window_plain,
    .cpu_clock = namco163_clock,
    .nt_a10 = namco163_nt_a10,
    .nt_read = namco163_nt_read,
    .nt_write = namco163_nt_write,
    .audio_level = namco163_sound_level,
    .save_slot = namco163_save_slot,
    .hash = cart_hash_namco,
};

const ZizBoard kBoardNamco175{
    .number = 210,
    .name = "Namco 175 / 340",
    .caps = kBoardRamWindowPlain,
    .power_on = namco175_apply,
    .write_high = namco175_write,
    .hash = cart_hash_namco,
};
