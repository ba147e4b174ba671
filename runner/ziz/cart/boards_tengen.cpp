// Tengen's RAMBO-1 (mapper 64): MMC3-like bank select and data registers
// with three PRG and up to eight 1 KB CHR banks, and a counter clocked by
// A12 or by the CPU. The 800037 board (mapper 158) wires bit 7 of each CHR
// bank to the nametable page instead of the mirroring register.
#include "cart/cart_boards.h"
#include "cart/hw_cart.h"

namespace {

// The mirroring wirings the shared handlers tell apart (ZizBoard::variant).
enum RamboMirroring : uint8_t {
    kRamboMirroringRegister,  // the chip's mirroring register
    kRamboMirroringFromChr,   // CHR A17 drives CIRAM A10 (the row's nt_a10)
};

void rambo_map_chr(int slot, uint8_t bank) {
    map_chr1(slot, bank);
    hw_cart.rambo.a17[slot] = bank >> 7;
}

void rambo_apply() {
    ZizCart& c = hw_cart;
    const uint8_t* r = c.rambo.r;
    const uint8_t sel = c.bank_select;
    const int swap = (sel & 0x40) ? 2 : 0;
    map_prg8(swap, r[6]);
    map_prg8(2 - swap, r[15]);
    map_prg8(1, r[7]);
    map_prg8(3, last_prg8());
    uint8_t banks[8];
    if (sel & 0x20) {
        banks[0] = r[0];
        banks[1] = r[8];
        banks[2] = r[1];
        banks[3] = r[9];
    } else {
        banks[0] = r[0] & 0xFE;
        banks[1] = r[0] | 1;
        banks[2] = r[1] & 0xFE;
        banks[3] = r[1] | 1;
    }
    for (int i = 0; i < 4; ++i) banks[4 + i] = r[2 + i];
    const int flip = (sel & 0x80) ? 4 : 0;
    for (int i = 0; i < 8; ++i) rambo_map_chr(i ^ flip, banks[i]);
    if (board_variant() == kRamboMirroringRegister) c.mirroring = (c.mirror_reg & 1) ? 0 : 1;
}

void rambo_write(uint16_t addr, uint8_t value) {
    ZizCart& c = hw_cart;
    switch (addr & 0xE001) {
        case 0x8000: c.bank_select = value; break;
        case 0x8001: c.rambo.r[c.bank_select & 0xF] = value; break;
        case 0xA000: c.mirror_reg = value; break;
        case 0xC000: c.irq_latch = value; return;
        case 0xC001:
            c.rambo.irq_cycle_mode = value & 1;
            c.irq_reload = 1;
            c.rambo.prescaler = 0;
            return;
        case 0xE000:
            c.irq_enable = 0;
            c.irq_out = 0;
            c.rambo.irq_delay = 0;
            return;
        case 0xE001: c.irq_enable = 1; return;
        default: return;
    }
    rambo_apply();
}

constexpr ZizBoard rambo_row(uint32_t number, const char* name, RamboMirroring mirroring,
                             uint16_t (*nt_a10)(uint16_t) = nullptr) {
    return {
        .number = number,
        .name = name,
        .watch = ZizWatch::A12Counter,
        .variant = mirroring,
        .caps = kBoardRamWindowPlain,
        .power_on = rambo_apply,
        .write_high = rambo_write,
        .cpu_clock = rambo_cpu_clock,
        .ppu_watch = rambo_a12_watch,
        .nt_a10 = nt_a10,
        .hash = cart_hash_rambo,
    };
}

}  // namespace

const ZizBoard kBoardRambo1 = rambo_row(64, "Tengen RAMBO-1", kRamboMirroringRegister);
const ZizBoard kBoardTengen800037 =
    rambo_row(158, "Tengen 800037 (RAMBO-1, CHR A17 mirroring)", kRamboMirroringFromChr, rambo158_nt_a10);
