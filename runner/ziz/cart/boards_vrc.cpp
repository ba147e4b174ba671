// The Konami VRC family: VRC1 (75), VRC2 and VRC4 in their board wirings
// (21, 22, 23, 25), VRC3 (73), VRC6 (24, 26) and VRC7 (85). The IRQ
// counters they drive are in cart_irq.cpp, the VRC6 nametable modes in
// cart_ppu_hooks.cpp, the sound in sound_vrc6.cpp and sound_vrc7.cpp.
#include "cart/cart_boards.h"
#include "cart/hw_cart.h"
#include "machine/hw_bus.h"

namespace {

// Mirroring from a two-bit setting: 0 vertical, 1 horizontal, 2 and 3
// one-screen.
uint8_t vrc_mirroring(unsigned setting) {
    static constexpr uint8_t kModes[4] = {1, 0, 2, 3};
    return kModes[setting & 3];
}

// IRQ control and acknowledge, shared by the VRC3/4/6/7. The VRC3 reloads
// its 16-bit counter, the others their 8-bit one and the line prescaler.
void vrc_irq_control(uint8_t value, bool vrc3) {
    // The low three bits are kept in irq_mode for later: bit 0 becomes the enable on acknowledge,
    // and bit 2 picks CPU-cycle counting, or an 8-bit counter on the VRC3. Bit 1 is the enable
    // that takes effect now.
    ZizCart& c = hw_cart;
    c.irq_mode = value & 7;
    c.irq_enable = (value >> 1) & 1;
    c.irq_out = 0;
    // vrc_cpu_clock takes 3 off per CPU cycle and adds 341 back when the value reaches zero or
    // below. From 341 the counter ticks after 114, 114 and 113 cycles, which is 341 cycles for
    // three ticks.
    if (!vrc3) c.irq_prescaler = 341;
    if (value & 2) {
        if (vrc3)
            c.irq_counter16 = c.irq_latch16;
        else
            c.irq_counter = c.irq_latch;
        // Both counter clocks skip the cycle whose number equals write_cycle, so a freshly enabled
        // counter does not count on that cycle.
        c.write_cycle = hw.cycles + 1;
    }
}

void vrc_irq_acknowledge() {
    ZizCart& c = hw_cart;
    c.irq_out = 0;
    // The counter is not reloaded here; it goes on from its present value if mode bit 0 keeps it
    // enabled.
    c.irq_enable = c.irq_mode & 1;
}

// ---------------------------------------------------------------------------
// VRC1

void vrc1_apply() {
    const ZizCart& c = hw_cart;
    // Each CHR bank has five bits: four from its own register and the top one from ctrl, bit 1 for
    // slot 0 and bit 2 for slot 1. With chr0 at 5 and ctrl at 2 the bank is 5 + 16 = 21.
    map_chr4(0, c.chr0 | ((c.ctrl & 2u) << 3));
    map_chr4(1, c.chr1 | ((c.ctrl & 4u) << 2));
}

void vrc1_write(uint16_t addr, uint8_t value) {
    ZizCart& c = hw_cart;
    switch (addr >> 12) {
        case 0x8: map_prg8(0, value & 0xF); break;
        case 0xA: map_prg8(1, value & 0xF); break;
        case 0xC: map_prg8(2, value & 0xF); break;
        case 0x9:
            c.ctrl = value;
            c.mirroring = (value & 1) ? 0 : 1;
            break;
        case 0xE: c.chr0 = value & 0xF; break;
        case 0xF: c.chr1 = value & 0xF; break;
        default: break;
    }
    // The PRG cases map their slot at once; this call is for the CHR banks, whose top bits change
    // with $9000 as well as with $E000 and $F000.
    vrc1_apply();
}

void vrc1_power_on() {
    nrom_reset();
    // Slot 3 is set only at power-on, because vrc1_write switches just slots 0 to 2.
    map_prg8(3, last_prg8());
    map_chr4(1, 0);
    hw_cart.mirroring = 1;
}

// ---------------------------------------------------------------------------
// VRC2 and VRC4

// The board wirings the shared VRC2 / VRC4 handlers tell apart
// (ZizBoard::variant): how the register select lines are routed, and which
// chip a board carries.
enum Vrc24Wiring : uint8_t {
    kVrc4AC,        // VRC4a/c
    kVrc2A,         // VRC2a: always a VRC2, CHR banks in 2 KB units
    kVrc2BVrc4EF,   // VRC2b or VRC4e/f
    kVrc2CVrc4BD,   // VRC2c or VRC4b/d
};

// The chip's register select (0-3) from the CPU address, per board wiring
// and submapper: each board routes the two select lines from other address
// lines, and the plain submapper of 21, 23 and 25 listens to both wirings.
unsigned vrc24_select(uint16_t addr) {
    const auto bit = [addr](unsigned line) { return (addr >> line) & 1u; };
    unsigned sub = hw_cart.header.submapper;
    if (sub > 3) sub = 0;
    unsigned lo = 0, hi = 0;
    switch (board_variant()) {
        case kVrc4AC:
            lo = bit(1) | bit(2) << 1;
            hi = bit(6) | bit(7) << 1;
            break;
        // The submapper plays no part here, and the two lines are crossed: an address ending in 1
        // selects 2, and one ending in 2 selects 1.
        case kVrc2A: return bit(1) | bit(0) << 1;
        case kVrc2BVrc4EF:
            lo = bit(0) | bit(1) << 1;
            hi = bit(2) | bit(3) << 1;
            break;
        default:  // kVrc2CVrc4BD
            lo = bit(1) | bit(0) << 1;
            hi = bit(3) | bit(2) << 1;
            break;
    }
    switch (sub) {
        // Merging both wirings works as long as a program drives only one pair of lines. On the
        // kVrc2BVrc4EF wiring $F001 and $F004 both give select 1.
        case 0: return lo | hi;
        case 2: return hi;
        default: return lo;
    }
}

// The VRC2a, and the VRC2b/VRC4e/f and VRC2c/VRC4b/d wirings with
// submapper 3, carry a VRC2; every other wiring a VRC4.
bool is_vrc2() {
    const uint8_t wiring = board_variant();
    return wiring == kVrc2A ||
           ((wiring == kVrc2BVrc4EF || wiring == kVrc2CVrc4BD) && hw_cart.header.submapper == 3);
}

void vrc24_apply() {
    ZizCart& c = hw_cart;
    const bool vrc2 = is_vrc2();
    // Only a VRC4 can swap: with ctrl bit 1 set, reg[0] moves to slot 2 and the second-last bank
    // takes slot 0. Slots 1 and 3 are unaffected.
    const bool swapped = !vrc2 && (c.ctrl & 2);
    const uint32_t second_last = last_prg8() - 1;
    map_prg8(swapped ? 2 : 0, c.reg[0]);
    map_prg8(1, c.reg[1]);
    map_prg8(swapped ? 0 : 2, second_last);
    map_prg8(3, last_prg8());
    // The VRC2a drops the lowest register bit, so a register holding 0x0D maps bank 6. The
    // register keeps the full value, and the shift is applied only when mapping.
    const unsigned chr_shift = board_variant() == kVrc2A ? 1 : 0;
    for (int i = 0; i < 8; ++i) map_chr1(i, c.vrc_chr[i] >> chr_shift);
    // A VRC2 uses one mirroring bit, so it can reach vertical and horizontal but neither
    // one-screen mode.
    c.mirroring = vrc_mirroring(c.mirror_reg & (vrc2 ? 1 : 3));
    // On a VRC4 ctrl bit 0 opens the RAM for reads and writes together. A VRC2 has no such
    // control, so its flags are left as they were.
    if (!vrc2) c.wram_readable = c.wram_writable = c.ctrl & 1;
}

void vrc24_write(uint16_t addr, uint8_t value) {
    ZizCart& c = hw_cart;
    const bool vrc2 = is_vrc2();
    const unsigned h = vrc24_select(addr);
    const unsigned page = addr >> 12;
    switch (page) {
        case 0x8: c.reg[0] = value & 0x1F; break;
        case 0xA: c.reg[1] = value & 0x1F; break;
        case 0x9:
            // A VRC2 takes the mirroring at any select value. On a VRC4 only select 0 does, select
            // 2 holds the swap and RAM bits, and 1 and 3 store nothing.
            if (vrc2 || h == 0)
                c.mirror_reg = value;
            else if (h == 2)
                c.ctrl = value & 3;
            break;
        case 0xF:
            if (vrc2) return;
            switch (h) {
                // The 8-bit latch arrives as two nibbles, low at select 0 and high at select 1,
                // each keeping the other half. The running counter does not change until
                // vrc_irq_control or an overflow reloads it.
                case 0: c.irq_latch = static_cast<uint8_t>((c.irq_latch & 0xF0) | (value & 0xF)); break;
                case 1: c.irq_latch = static_cast<uint8_t>((c.irq_latch & 0x0F) | (value & 0xF) << 4); break;
                case 2: vrc_irq_control(value, false); break;
                default: vrc_irq_acknowledge(); break;
            }
            return;
        default: {  // $B000-$EFFF: CHR registers, low and high parts
            // Each page holds two registers, with select bit 1 choosing the register and bit 0 its
            // low or high part. $D000 with select 3 is (0xD - 0xB) * 2 + 1 = 5, high part. This
            // relies on addr being $8000 or above, as a lower page would index outside vrc_chr.
            uint16_t& r = c.vrc_chr[(page - 0xB) * 2 + (h >> 1)];
            if (h & 1) {
                // The VRC4 has one more high bit, making a 9-bit bank: low 0xA and high 0x12 give
                // 0x12A. On a VRC2 the same writes give 0x2A.
                const unsigned high = vrc2 ? (value & 0xF) : (value & 0x1F);
                r = static_cast<uint16_t>((r & 0xF) | high << 4);
            } else {
                r = static_cast<uint16_t>((r & ~0xFu) | (value & 0xF));
            }
            break;
        }
    }
    vrc24_apply();
}

// Below $8000: a VRC2 board without RAM has a one-bit latch at $6000-$6FFF
// (read back on data line 0) and nothing at $7000; a VRC4 with 2 KB of RAM
// answers only $6000-$6FFF.
enum class Window { Ram, Latch, Open };

// The one place that decides what answers below $8000, so that reads, writes and the plain-window
// test agree.
Window vrc24_window(uint16_t addr) {
    const ZizCart& c = hw_cart;
    if (addr < 0x6000) return Window::Open;
    if (is_vrc2()) {
        if (c.wram_present) return Window::Ram;
        return addr < 0x7000 ? Window::Latch : Window::Open;
    }
    if (c.wram_size == 2048 && addr >= 0x7000) return Window::Open;
    return Window::Ram;
}

void vrc24_write_low(uint16_t addr, uint8_t value) {
    switch (vrc24_window(addr)) {
        case Window::Ram: cart_wram_write(addr, value); break;
        case Window::Latch: hw_cart.latch = value & 1; break;
        case Window::Open: break;
    }
}

bool vrc24_cpu_read(uint16_t addr, uint8_t& value) {
    switch (vrc24_window(addr)) {
        case Window::Ram: return cart_wram_read(addr, value);
        // Only bit 0 comes from the latch; the other seven bits keep what the caller passed in.
        case Window::Latch: value = static_cast<uint8_t>((value & 0xFE) | hw_cart.latch); return true;
        case Window::Open: break;
    }
    return false;
}

// Plain where both halves are the RAM: not on a VRC2 without RAM (the
// latch), nor on a VRC4 with 2 KB (nothing at $7000).
bool vrc24_ram_window_plain() {
    // One probe per half is enough, because vrc24_window does not change its answer within
    // $6000-$6FFF or within $7000-$7FFF.
    return vrc24_window(0x6000) == Window::Ram && vrc24_window(0x7000) == Window::Ram;
}

void vrc24_power_on() {
    ZizCart& c = hw_cart;
    c.reg[1] = 1;
    c.irq_prescaler = 341;
    vrc24_apply();
    // The VRC2 wirings of 23 and 25 have no IRQ counter.
    if (is_vrc2()) c.cpu_clocked = 0;
}

// ---------------------------------------------------------------------------
// VRC3

void vrc3_write(uint16_t addr, uint8_t value) {
    ZizCart& c = hw_cart;
    const unsigned page = addr >> 12;
    if (page <= 0xB) {
        // Pages $8 to $B each set one nibble of the 16-bit latch, lowest first. Writing 5 to $A000
        // gives a shift of 8 and puts 5 in bits 8-11. Addresses below $8000 must not get here,
        // since the shift would be out of range.
        const unsigned shift = (page - 0x8) * 4;
        c.irq_latch16 = static_cast<uint16_t>((c.irq_latch16 & ~(0xFu << shift)) | (value & 0xFu) << shift);
    } else if (page == 0xC) {
        vrc_irq_control(value, true);
    } else if (page == 0xD) {
        vrc_irq_acknowledge();
    } else if (page == 0xF) {
        c.prg = value & 7;
        map_prg16(0, c.prg);
    }
}

// ---------------------------------------------------------------------------
// VRC6

void vrc6_apply() {
    ZizCart& c = hw_cart;
    map_prg16(0, c.prg);
    // On this board chr0 holds the 8 KB PRG bank for slot 2, set by $C000, and not a CHR bank.
    map_prg8(2, c.chr0);
    map_prg8(3, last_prg8());
    const uint16_t* r = c.vrc_chr;
    const bool pairs = c.ctrl & 0x20;
    // Slots in pairs: with ctrl bit 5 the pair is the register's even and
    // odd bank, without it the register's bank twice.
    const auto pair = [&](int slot, uint16_t reg) {
        // With register 7 and pairs on, the slots get banks 6 and 7; with pairs off, both get bank
        // 7.
        map_chr1(slot, pairs ? (reg & 0xFEu) : reg);
        map_chr1(slot + 1, pairs ? (reg | 1u) : reg);
    };
    // Mode 0 gives each slot its own register. Mode 1 spreads registers 0-3 over four pairs. Modes
    // 2 and 3 keep single slots for the first half and use registers 4 and 5 for the two pairs of
    // the second.
    switch (c.ctrl & 3) {
        case 0:
            for (int i = 0; i < 8; ++i) map_chr1(i, r[i]);
            break;
        case 1:
            for (int i = 0; i < 4; ++i) pair(2 * i, r[i]);
            break;
        default:
            for (int i = 0; i < 4; ++i) map_chr1(i, r[i]);
            pair(4, r[4]);
            pair(6, r[5]);
            break;
    }
    c.wram_readable = c.wram_writable = (c.ctrl >> 7) & 1;
}

void vrc6_write(uint16_t addr, uint8_t value, bool swapped_lines) {
    ZizCart& c = hw_cart;
    unsigned b = addr & 3;
    // Exchanges the two lowest address lines: 1 becomes 2 and 2 becomes 1, while 0 and 3 stay the
    // same.
    if (swapped_lines) b = ((b & 1) << 1) | (b >> 1);
    const unsigned page = addr >> 12;
    switch (page) {
        case 0x8: c.prg = value & 0xF; break;
        case 0xC: c.chr0 = value & 0x1F; break;
        case 0x9:
        case 0xA:
        case 0xB:
            if (b < 3) {
                // Three registers per page make the sound index 0-8; $B002 gives 2 * 3 + 2 = 8.
                // Sound writes change no banks, so they return before vrc6_apply.
                vrc6_sound_write((page - 0x9) * 3 + b, value);
                return;
            }
            // Only select 3 gets this far: $9003 is the sound control, $A003 does nothing and
            // $B003 sets the banking mode, mirroring and RAM bits.
            if (page == 0x9) c.vrc6.control = value & 7;
            if (page != 0xB) return;
            c.ctrl = value;
            break;
        case 0xD: c.vrc_chr[b] = value; break;
        case 0xE: c.vrc_chr[4 + b] = value; break;
        case 0xF:
            switch (b) {
                case 0: c.irq_latch = value; break;
                case 1: vrc_irq_control(value, false); break;
                case 2: vrc_irq_acknowledge(); break;
                default: break;
            }
            return;
        default: return;
    }
    vrc6_apply();
}

void vrc6a_write(uint16_t addr, uint8_t value) { vrc6_write(addr, value, false); }
void vrc6b_write(uint16_t addr, uint8_t value) { vrc6_write(addr, value, true); }

void vrc6_power_on() {
    ZizCart& c = hw_cart;
    c.vrc6.steps[0] = c.vrc6.steps[1] = 15;
    // Must be set before vrc6_apply, which reads it: CHR mode 0, with both RAM flags off until a
    // program writes $B003 with bit 7 set.
    c.ctrl = 0x20;
    c.irq_prescaler = 341;
    vrc6_apply();
}

// A row has a single CPU clock hook, so the counter and the sound share this one.
void vrc6_cpu_clock() {
    vrc_cpu_clock();
    vrc6_sound_step();
}

// ---------------------------------------------------------------------------
// VRC7

void vrc7_apply() {
    ZizCart& c = hw_cart;
    for (int i = 0; i < 3; ++i) map_prg8(i, c.reg[i]);
    map_prg8(3, last_prg8());
    for (int i = 0; i < 8; ++i) map_chr1(i, c.vrc_chr[i]);
    // Only the low two bits count here, as vrc_mirroring masks off the RAM and sound bits in the
    // same register.
    c.mirroring = vrc_mirroring(c.ctrl);
    c.wram_readable = c.wram_writable = (c.ctrl >> 7) & 1;
}

void vrc7_write(uint16_t addr, uint8_t value) {
    ZizCart& c = hw_cart;
    unsigned select_lines;
    switch (c.header.submapper) {
        case 1: select_lines = 0x08; break;
        case 2: select_lines = 0x10; break;
        default: select_lines = 0x18; break;
    }
    // Submapper 1 listens to A3, submapper 2 to A4, and any other to either of them, so both
    // wirings work when the header does not say.
    const unsigned s = (addr & select_lines) ? 1 : 0;
    const bool data_port = addr & 0x20;
    const unsigned page = addr >> 12;
    if (page == 0x9 && s) {
        // While ctrl bit 6 holds the sound in reset, both the address and the data port ignore
        // writes.
        if (c.ctrl & 0x40) return;
        if (!data_port) {
            c.vrc7.address = value;
        } else if (vrc7_register_accepted(c.vrc7.address)) {
            vrc7_sound_write(c.vrc7.address, value);
        }
        return;
    }
    // Apart from the sound data port, addresses with A5 set reach no register.
    if (data_port) return;
    switch (page) {
        case 0x8: c.reg[s] = value & 0x3F; break;
        case 0x9: c.reg[2] = value & 0x3F; break;
        case 0xA:
        case 0xB:
        case 0xC:
        // Two registers per page: $C000 with the select line high is (0xC - 0xA) * 2 + 1 = 5.
        case 0xD: c.vrc_chr[(page - 0xA) * 2 + s] = value; break;
        case 0xE:
            if (s) {
                c.irq_latch = value;
                return;
            }
            // True only when bit 6 goes from 0 to 1, so repeating the same value does not reset
            // again. The test needs the old ctrl and must stay ahead of the assignment.
            if ((value & ~c.ctrl) & 0x40) vrc7_sound_reset();
            c.ctrl = value;
            break;
        default:  // $F000
            if (s)
                vrc_irq_acknowledge();
            else
                vrc_irq_control(value, false);
            return;
    }
    vrc7_apply();
}

void vrc7_power_on() {
    ZizCart& c = hw_cart;
    c.reg[1] = 1;
    c.reg[2] = 2;
    c.irq_prescaler = 341;
    vrc7_apply();
    vrc7_sound_power_on();
}

void vrc7_cpu_clock() {
    vrc_cpu_clock();
    vrc7_sound_step();
}

// ---------------------------------------------------------------------------
// Rows

constexpr ZizBoard vrc24_row(uint32_t number, const char* name, Vrc24Wiring wiring, uint8_t ram_default,
                             void (*cpu_clock)()) {
    return {
        .number = number,
        .name = name,
        .ram_default = ram_default,
        .variant = wiring,
        .power_on = vrc24_power_on,
        .write_high = vrc24_write,
        .write_low = vrc24_write_low,
        .cpu_read = vrc24_cpu_read,
        .ram_window_plain = vrc24_ram_window_plain,
        .cpu_clock = cpu_clock,
        .hash = cart_hash_vrc,
        .dump = cart_dump_vrc,
    };
}

// The two VRC6 boards differ only in how the low address lines are routed, which the write_high
// handler passed in settles.
constexpr ZizBoard vrc6_row(uint32_t number, const char* name, void (*write_high)(uint16_t, uint8_t)) {
    return {
        .number = number,
        .name = name,
        .ram_default = 1,
        .caps = kBoardRamWindowPlain | kBoardFamicomAudio,
        .power_on = vrc6_power_on,
        .write_high = write_high,
        .cpu_clock = vrc6_cpu_clock,
        .nt_a10 = vrc6_nt_a10,
        .nt_read = vrc6_nt_read,
        .nt_write = vrc6_nt_write,
        .audio_level = vrc6_sound_level,
        .hash = cart_hash_vrc6,
        .dump = cart_dump_vrc6,
    };
}

}  // namespace

const ZizBoard kBoardVrc7{
    .number = 85,
    .name = "VRC7",
    .ram_default = 1,
    .caps = kBoardRamWindowPlain | kBoardFamicomAudio,
    .power_on = vrc7_power_on,
    .write_high = vrc7_write,
    .cpu_clock = vrc7_cpu_clock,
    .audio_level = vrc7_sound_level,
    .hash = cart_hash_vrc7,
    .dump = cart_dump_vrc7,
};
const ZizBoard kBoardVrc6a = vrc6_row(24, "VRC6a", vrc6a_write);
const ZizBoard kBoardVrc6b = vrc6_row(26, "VRC6b", vrc6b_write);
const ZizBoard kBoardVrc4ac = vrc24_row(21, "VRC4a/c", kVrc4AC, 1, vrc_cpu_clock);
// This wiring is a VRC2 under every submapper, so it has no counter to clock.
const ZizBoard kBoardVrc2a = vrc24_row(22, "VRC2a", kVrc2A, 0, nullptr);
const ZizBoard kBoardVrc2bVrc4ef = vrc24_row(23, "VRC2b / VRC4e/f", kVrc2BVrc4EF, 1, vrc_cpu_clock);
const ZizBoard kBoardVrc2cVrc4bd = vrc24_row(25, "VRC2c / VRC4b/d", kVrc2CVrc4BD, 1, vrc_cpu_clock);
const ZizBoard kBoardVrc3{
    .number = 73,
    .name = "VRC3",
    .ram_default = 1,
    .caps = kBoardRamWindowPlain,
    .power_on = uxrom_reset,
    .write_high = vrc3_write,
    .cpu_clock = vrc3_cpu_clock,
    .hash = cart_hash_vrc,
    .dump = cart_dump_vrc,
};
const ZizBoard kBoardVrc1{
    .number = 75,
    .name = "VRC1",
    .caps = kBoardRamWindowPlain,
    .power_on = vrc1_power_on,
    .write_high = vrc1_write,
    .hash = cart_hash_vrc,
    .dump = cart_dump_vrc,
};
