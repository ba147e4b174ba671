// Taito's mapper chips: the TC0190 and TC0690 (two 8 KB PRG banks, two 2 KB
// and four 1 KB CHR banks; the TC0690 adds the MMC3-style line counter) and
// the X1-005 and X1-017, whose registers and small RAM sit at $6000-$7FFF.
#include "cart/cart_boards.h"
#include "cart/hw_cart.h"

namespace {

// ---- TC0190 (33) and TC0690 (48)

void tc0190_apply() {
    const ZizCart& c = hw_cart;
    map_prg8(0, c.reg[0] & 0x3Fu);
    map_prg8(1, c.reg[1] & 0x3Fu);
    map_prg8(2, last_prg8() - 1);
    map_prg8(3, last_prg8());
    map_chr2(0, c.reg[2]);
    map_chr2(2, c.reg[3]);
    for (int i = 0; i < 4; ++i) map_chr1(4 + i, c.reg[4 + i]);
    hw_cart.mirroring = (c.mirror_reg & 0x40) ? 0 : 1;
}

// The bank registers both chips share; `addr` is already decoded.
void tc0190_bank_write(uint16_t addr, uint8_t value) {
    if (addr & 0x2000) {
        hw_cart.reg[4 + (addr & 3)] = value;
    } else {
        hw_cart.reg[addr & 3] = value;
    }
}

// The TC0190 decodes A15, A13 and A1-A0: its mirroring is bit 6 of the
// first PRG register.
void tc0190_write(uint16_t addr, uint8_t value) {
    addr &= 0xA003;
    tc0190_bank_write(addr, value);
    if (addr == 0x8000) hw_cart.mirror_reg = value;
    tc0190_apply();
}

void tc0690_write(uint16_t addr, uint8_t value) {
    ZizCart& c = hw_cart;
    addr &= 0xE003;
    switch (addr) {
        case 0xC000: c.irq_latch = static_cast<uint8_t>(~value); break;
        case 0xC001:
            c.irq_counter = 0;
            c.irq_reload = 1;
            break;
        case 0xC002: c.irq_enable = 1; break;
        case 0xC003:
            // Also drops an IRQ still waiting out its delay.
            c.irq_enable = 0;
            c.irq_out = 0;
            c.latch = 0;
            break;
        case 0xE000: c.mirror_reg = value; break;
        default:
            if (addr < 0xC000) tc0190_bank_write(addr, value);
            break;
    }
    tc0190_apply();
}

// ---- X1-005 (80, 207) and X1-017 (82, 552). The RAM enable codes live in
// vrc_chr[0..2]; the PRG registers in reg[6], reg[7] and chr0.

// The X1-017 on mapper 552 has its PRG bank lines wired in reverse.
uint8_t reversed6(uint8_t v) {
    uint8_t r = 0;
    for (int i = 0; i < 6; ++i)
        if (v & (1u << i)) r |= static_cast<uint8_t>(0x20u >> i);
    return r;
}

// The X1 chips and wirings the shared handlers tell apart (ZizBoard::variant).
enum X1Chip : uint8_t {
    kX1005,            // X1-005: PRG bank numbers as written
    kX1017,            // X1-017: PRG bank number in bits 2-5
    kX1017BitsReversed,  // X1-017 with the PRG bank lines wired in reverse
};

uint32_t x1_prg_bank(uint8_t value) {
    switch (board_variant()) {
        case kX1017: return (value >> 2) & 0xFu;
        case kX1017BitsReversed: return reversed6(value);
        default: return value & 0x3Fu;
    }
}

bool x1_017() { return board_variant() != kX1005; }

void x1_apply() {
    ZizCart& c = hw_cart;
    map_prg8(0, x1_prg_bank(c.reg[6]));
    map_prg8(1, x1_prg_bank(c.reg[7]));
    map_prg8(2, x1_prg_bank(c.chr0));
    map_prg8(3, last_prg8());
    // The 2 KB pair fills one half, the four 1 KB banks the other.
    const int pair = (x1_017() && (c.ctrl & 2)) ? 4 : 0;
    for (int i = 0; i < 2; ++i) {
        map_chr1(pair + 2 * i, c.reg[i] & 0xFEu);
        map_chr1(pair + 2 * i + 1, c.reg[i] | 1u);
    }
    for (int i = 0; i < 4; ++i) map_chr1((4 - pair) + i, c.reg[2 + i]);
    c.mirroring = c.ctrl & 1;
}

// Register r of $7EF0-$7EFF.
void x1_register_write(unsigned r, uint8_t value) {
    ZizCart& c = hw_cart;
    if (r < 6) {
        c.reg[r] = value;
    } else if (r == 6) {
        c.ctrl = value;
    } else if (x1_017()) {
        if (r <= 9) c.vrc_chr[r - 7] = value;
        else if (r == 10) c.reg[6] = value;
        else if (r == 11) c.reg[7] = value;
        else if (r == 12) c.chr0 = value;
    } else {
        if (r == 8 || r == 9) c.vrc_chr[0] = value;
        else if (r == 10 || r == 11) c.reg[6] = value;
        else if (r == 12 || r == 13) c.reg[7] = value;
        else if (r >= 14) c.chr0 = value;
    }
    x1_apply();
}

// The offset into the board RAM of a $6000-$7FFF address, or -1 where no
// RAM answers or its area is locked.
long x1_ram_offset(uint16_t addr) {
    const ZizCart& c = hw_cart;
    if (!c.wram_present || c.wram_size == 0) return -1;
    if (!x1_017()) {
        if (addr < 0x7F00 || c.vrc_chr[0] != 0xA3) return -1;
        return addr & 0x7F;
    }
    static constexpr struct {
        uint16_t end;
        uint8_t code;
    } kAreas[] = {{0x6800, 0xCA}, {0x7000, 0x69}, {0x7400, 0x84}};
    for (int i = 0; i < 3; ++i) {
        if (addr < kAreas[i].end) return c.vrc_chr[i] == kAreas[i].code ? long(addr - 0x6000) : -1;
    }
    return -1;
}

void x1_write_low(uint16_t addr, uint8_t value) {
    if (addr >= 0x7EF0 && addr <= 0x7EFF) {
        x1_register_write(addr & 0xF, value);
        return;
    }
    if (addr < 0x6000) return;
    const long off = x1_ram_offset(addr);
    if (off >= 0) hw_cart.wram[static_cast<size_t>(off) % hw_cart.wram_size] = value;
}

bool x1_cpu_read(uint16_t addr, uint8_t& value) {
    if (addr < 0x6000) return false;
    const long off = x1_ram_offset(addr);
    if (off < 0) return false;
    value = hw_cart.wram[static_cast<size_t>(off) % hw_cart.wram_size];
    return true;
}

void tc0190_power_on() { tc0190_apply(); }
void x1_power_on() { x1_apply(); }

constexpr ZizBoard x1_row(uint32_t number, const char* name, X1Chip chip, uint16_t (*nt_a10)(uint16_t) = nullptr) {
    return {
        .number = number,
        .name = name,
        .variant = chip,
        .power_on = x1_power_on,
        .write_low = x1_write_low,
        .cpu_read = x1_cpu_read,
        .nt_a10 = nt_a10,
        .hash = cart_hash_vrc,
    };
}

}  // namespace

const ZizBoard kBoardTc0190{
    .number = 33,
    .name = "Taito TC0190",
    .caps = kBoardRamWindowPlain,
    .power_on = tc0190_power_on,
    .write_high = tc0190_write,
};

const ZizBoard kBoardTc0690{
    .number = 48,
    .name = "Taito TC0690",
    .watch = ZizWatch::A12Counter,
    .caps = kBoardRamWindowPlain,
    .power_on = tc0190_power_on,
    .write_high = tc0690_write,
    .cpu_clock = tc0690_cpu_clock,
    .ppu_watch = tc0690_a12_watch,
};

const ZizBoard kBoardX1005 = x1_row(80, "Taito X1-005", kX1005);
const ZizBoard kBoardX1005Mirroring = x1_row(207, "Taito X1-005 (CHR mirroring)", kX1005, x1_207_nt_a10);
const ZizBoard kBoardX1017 = x1_row(82, "Taito X1-017", kX1017);
const ZizBoard kBoardX1017Nes2 = x1_row(552, "Taito X1-017 (NES 2.0)", kX1017BitsReversed);
