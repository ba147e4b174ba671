// One 6502 instruction at a time, cycle by cycle, through the CPU's bus
// routines (or as light cycles, which leave the same state while the bus
// has no work in them). All 256 opcodes, including the unofficial ones and
// the JAMs.
#include <array>
#include <cstdint>
#include <cstring>

#include "diag/trace.h"
#include "machine/cpu.h"
#include "machine/hw_bus.h"
#include "machine/hw_fast.h"

// Instruction length by opcode.
const uint8_t cpu6502_op_length[256] = {
    // x0 x1 x2 x3 x4 x5 x6 x7 x8 x9 xA xB xC xD xE xF
    2, 2, 1, 2, 2, 2, 2, 2, 1, 2, 1, 2, 3, 3, 3, 3,  // 0x
    2, 2, 1, 2, 2, 2, 2, 2, 1, 3, 1, 3, 3, 3, 3, 3,  // 1x
    3, 2, 1, 2, 2, 2, 2, 2, 1, 2, 1, 2, 3, 3, 3, 3,  // 2x
    2, 2, 1, 2, 2, 2, 2, 2, 1, 3, 1, 3, 3, 3, 3, 3,  // 3x
    1, 2, 1, 2, 2, 2, 2, 2, 1, 2, 1, 2, 3, 3, 3, 3,  // 4x
    2, 2, 1, 2, 2, 2, 2, 2, 1, 3, 1, 3, 3, 3, 3, 3,  // 5x
    1, 2, 1, 2, 2, 2, 2, 2, 1, 2, 1, 2, 3, 3, 3, 3,  // 6x
    2, 2, 1, 2, 2, 2, 2, 2, 1, 3, 1, 3, 3, 3, 3, 3,  // 7x
    2, 2, 2, 2, 2, 2, 2, 2, 1, 2, 1, 2, 3, 3, 3, 3,  // 8x
    2, 2, 1, 2, 2, 2, 2, 2, 1, 3, 1, 3, 3, 3, 3, 3,  // 9x
    2, 2, 2, 2, 2, 2, 2, 2, 1, 2, 1, 2, 3, 3, 3, 3,  // Ax
    2, 2, 1, 2, 2, 2, 2, 2, 1, 3, 1, 3, 3, 3, 3, 3,  // Bx
    2, 2, 2, 2, 2, 2, 2, 2, 1, 2, 1, 2, 3, 3, 3, 3,  // Cx
    2, 2, 1, 2, 2, 2, 2, 2, 1, 3, 1, 3, 3, 3, 3, 3,  // Dx
    2, 2, 2, 2, 2, 2, 2, 2, 1, 2, 1, 2, 3, 3, 3, 3,  // Ex
    2, 2, 1, 2, 2, 2, 2, 2, 1, 3, 1, 3, 3, 3, 3, 3,  // Fx
};

namespace {

constexpr int LAST = CYCLE_POLL | CYCLE_LAST;

inline uint16_t u16(unsigned v) { return static_cast<uint16_t>(v); }

// The most cycles an instruction takes (an index carry and a taken branch
// across a page included): what a light grant covers. The JAMs and BRK,
// which never run light, have 7.
constexpr uint8_t kMostCycles[256] = {
    // x0 x1 x2 x3 x4 x5 x6 x7 x8 x9 xA xB xC xD xE xF
    7, 6, 7, 8, 3, 3, 5, 5, 3, 2, 2, 2, 4, 4, 6, 6,  // 0x
    4, 6, 7, 8, 4, 4, 6, 6, 2, 5, 2, 7, 5, 5, 7, 7,  // 1x
    6, 6, 7, 8, 3, 3, 5, 5, 4, 2, 2, 2, 4, 4, 6, 6,  // 2x
    4, 6, 7, 8, 4, 4, 6, 6, 2, 5, 2, 7, 5, 5, 7, 7,  // 3x
    6, 6, 7, 8, 3, 3, 5, 5, 3, 2, 2, 2, 3, 4, 6, 6,  // 4x
    4, 6, 7, 8, 4, 4, 6, 6, 2, 5, 2, 7, 5, 5, 7, 7,  // 5x
    6, 6, 7, 8, 3, 3, 5, 5, 4, 2, 2, 2, 5, 4, 6, 6,  // 6x
    4, 6, 7, 8, 4, 4, 6, 6, 2, 5, 2, 7, 5, 5, 7, 7,  // 7x
    2, 6, 2, 6, 3, 3, 3, 3, 2, 2, 2, 2, 4, 4, 4, 4,  // 8x
    4, 6, 7, 6, 4, 4, 4, 4, 2, 5, 2, 5, 5, 5, 5, 5,  // 9x
    2, 6, 2, 6, 3, 3, 3, 3, 2, 2, 2, 2, 4, 4, 4, 4,  // Ax
    4, 6, 7, 6, 4, 4, 4, 4, 2, 5, 2, 5, 5, 5, 5, 5,  // Bx
    2, 6, 2, 8, 3, 3, 5, 5, 2, 2, 2, 2, 4, 4, 6, 6,  // Cx
    4, 6, 7, 8, 4, 4, 6, 6, 2, 5, 2, 7, 5, 5, 7, 7,  // Dx
    2, 6, 2, 8, 3, 3, 5, 5, 2, 2, 2, 2, 4, 4, 6, 6,  // Ex
    4, 6, 7, 8, 4, 4, 6, 6, 2, 5, 2, 7, 5, 5, 7, 7,  // Fx
};

bool light_on = true;
// Cycles of the current instruction that may still run light: granted at
// its opcode fetch for its most cycles, when the bus has room for them;
// any access elsewhere than internal RAM or plain PRG ROM goes the whole
// way and ends the grant (the bus may have work again after it).
uint32_t light_left = 0;
// Light cycles run but not yet accounted, and the last one's access. After
// cpu_interp_step_owing they stay owed across instructions until a cycle
// goes the whole way or cpu_interp_settle runs.
struct LightOwed {
    uint32_t n;
    uint16_t addr;
    uint8_t value;
    bool read;
};
LightOwed light_owed{};
// The step just run was a JMP to its own address, or a one-byte NOP, whose
// cycles all ran light.
bool self_jump = false;
bool light_nop = false;

constexpr auto kOneByteNop = [] {
    std::array<bool, 256> t{};
    for (int op : {0xEA, 0x1A, 0x3A, 0x5A, 0x7A, 0xDA, 0xFA}) t[op] = true;
    return t;
}();

inline bool one_byte_nop(uint8_t op) { return kOneByteNop[op]; }

[[gnu::always_inline]] inline void light_account_here() {
    LightOwed& o = light_owed;
    hw_fast_cycles(o.n, o.addr, o.read, o.value);
    cpu_interp_light_cycles += o.n;
    o.n = 0;
}

[[gnu::noinline]] void light_account() { light_account_here(); }

inline void light_settle() {
    if (light_owed.n) light_account();
}

inline void light_cycle(uint16_t a, uint8_t v, bool read) {
    LightOwed& o = light_owed;
    --light_left;
    ++o.n;
    o.addr = a;
    o.value = v;
    o.read = read;
}

// A bus cycle of the instruction: read or write, with the poll of `flags`.
// A light cycle polls nothing: it runs only while the conditions of
// hw_fast_check hold (no NMI edge, nothing taken, the IRQ input low or
// masked, and no instruction that clears I runs light), under which the
// poll would leave nmi_take and irq_take at 0.
inline uint8_t cycle_read(uint16_t a, int flags) {
    if (light_left) {
        uint8_t v;
        if (hw_fast_plain_byte(a, &v)) {
            light_cycle(a, v, true);
            return v;
        }
        light_left = 0;
    }
    light_settle();
    return cpu_read(a, flags);
}

inline void cycle_write(uint16_t a, uint8_t v, int flags) {
    if (light_left && a < 0x2000) {
        // A write over watched code sees the cycles before it accounted.
        if (hw_code_watch[a & 0x7FF]) light_settle();
        hw_fast_ram_write(a, v);
        light_cycle(a, v, false);
        return;
    }
    light_left = 0;
    light_settle();
    cpu_write(a, v, flags);
}

inline uint8_t rd(uint16_t a) { return cycle_read(a, 0); }
inline uint8_t rd_last(uint16_t a) { return cycle_read(a, LAST); }
inline void wr(uint16_t a, uint8_t v) { cycle_write(a, v, 0); }
inline void wr_last(uint16_t a, uint8_t v) { cycle_write(a, v, LAST); }

// The opcode's own bytes while its cycles run light: the opcode and the two
// bytes after it, when all three lie in one plain page (null otherwise). The
// mapping cannot change under them, as any access that could change it ends
// the grant first; a RAM page is read live, so a write into it shows.
const uint8_t* op_bytes = nullptr;

inline const uint8_t* plain_code(uint16_t pc) {
    if (pc < 0x2000) {
        const uint32_t i = pc & 0x7FFu;
        return i <= 0x7FD ? &hw.ram[i] : nullptr;
    }
    if (pc < 0x8000 || (pc & 0xFFFu) > 0xFFD) return nullptr;
    const uint32_t off = hw_cart.prg_off[(pc >> 12) & 7];
    if (off & (HW_PRG_OPEN | HW_PRG_WRAM)) return nullptr;
    return &hw_cart.prg_data[off | (pc & 0xFFFu)];
}

// Byte `k` (1 or 2) after the opcode at `pc`, as a read cycle with `flags`.
inline uint8_t operand(uint16_t pc, unsigned k, int flags = 0) {
    if (light_left && op_bytes) {
        const uint8_t v = op_bytes[k];
        light_cycle(u16(pc + k), v, true);
        return v;
    }
    return cycle_read(u16(pc + k), flags);
}

// Opcodes whose cycles may run light: all but those that may change the
// interrupt disable flag (CLI, PLP, RTI), BRK and the JAMs.
constexpr auto kLightOp = [] {
    std::array<bool, 256> t{};
    t.fill(true);
    for (int op : {0x00, 0x28, 0x40, 0x58}) t[op] = false;
    for (int op : {0x02, 0x12, 0x22, 0x32, 0x42, 0x52, 0x62, 0x72, 0x92, 0xB2, 0xD2, 0xF2}) t[op] = false;
    return t;
}();

// Whether the bus has room for an instruction of at most `n` cycles after
// the light cycles still owed: as hw_fast_room would find it with those
// accounted first.
[[gnu::always_inline]] inline bool light_room(uint32_t n) {
    const uint32_t owed = light_owed.n;
    if (owed == 0) return hw_fast_room(n);
    // Owing started with the first of them and nothing since has touched
    // the bus, so the conditions still hold.
    const uint32_t m = owed + n;
    if (hw_fast_ok && hw_ppu_lag + 12 * m <= hw_ppu_horizon && apu_idle_steps >= m) return true;
    light_account();
    return hw_fast_room(n);
}

inline uint16_t stack(uint8_t s) { return u16(0x100 | s); }

inline void nz(uint8_t v) {
    cpu.z = v == 0;
    cpu.n = v >> 7;
}

enum Mode { IMM, ZP, ZPX, ZPY, ABS, ABSX, ABSY, IZX, IZY };

// The address cycles of a mode (everything before the final access).
// Reads take the index carry's dummy read only on a carry; stores and
// read-modify-writes always take it.
template <Mode M, bool Store>
inline uint16_t ea(uint16_t pc) {
    if constexpr (M == ZP) {
        cpu.pc = u16(pc + 2);
        return operand(pc, 1);
    } else if constexpr (M == ZPX || M == ZPY) {
        uint8_t zp = operand(pc, 1);
        rd(zp);
        cpu.pc = u16(pc + 2);
        return static_cast<uint8_t>(zp + (M == ZPX ? cpu.x : cpu.y));
    } else if constexpr (M == ABS) {
        uint8_t lo = operand(pc, 1);
        uint8_t hi = operand(pc, 2);
        cpu.pc = u16(pc + 3);
        return u16(lo | hi << 8);
    } else if constexpr (M == ABSX || M == ABSY) {
        uint8_t lo = operand(pc, 1);
        uint8_t hi = operand(pc, 2);
        cpu.pc = u16(pc + 3);
        unsigned sum = lo + (M == ABSX ? cpu.x : cpu.y);
        if (Store || sum > 0xFF) rd(u16(hi << 8 | (sum & 0xFF)));
        return u16((hi << 8) + sum);
    } else if constexpr (M == IZX) {
        uint8_t ptr = operand(pc, 1);
        rd(ptr);
        uint8_t p = static_cast<uint8_t>(ptr + cpu.x);
        uint8_t lo = rd(p);
        uint8_t hi = rd(static_cast<uint8_t>(p + 1));
        cpu.pc = u16(pc + 2);
        return u16(lo | hi << 8);
    } else {
        static_assert(M == IZY);
        uint8_t ptr = operand(pc, 1);
        uint8_t lo = rd(ptr);
        uint8_t hi = rd(static_cast<uint8_t>(ptr + 1));
        cpu.pc = u16(pc + 2);
        unsigned sum = lo + cpu.y;
        if (Store || sum > 0xFF) rd(u16(hi << 8 | (sum & 0xFF)));
        return u16((hi << 8) + sum);
    }
}

template <Mode M>
inline uint8_t load(uint16_t pc) {
    if constexpr (M == IMM) {
        cpu.pc = u16(pc + 2);
        return operand(pc, 1, LAST);
    } else {
        return rd_last(ea<M, false>(pc));
    }
}

template <Mode M>
inline void store(uint16_t pc, uint8_t v) {
    wr_last(ea<M, true>(pc), v);
}

// Read, dummy write of the old value, write of the new one.
template <Mode M, typename F>
inline void rmw(uint16_t pc, F f) {
    uint16_t a = ea<M, true>(pc);
    uint8_t v = rd(a);
    wr(a, v);
    wr_last(a, f(v));
}

inline void implied(uint16_t pc) {
    operand(pc, 1, LAST);
    cpu.pc = u16(pc + 1);
}

inline void compare(uint8_t reg, uint8_t m) {
    cpu.c = m <= reg;
    nz(static_cast<uint8_t>(reg - m));
}

inline uint8_t asl(uint8_t v) {
    cpu.c = v >> 7;
    v = static_cast<uint8_t>(v << 1);
    nz(v);
    return v;
}
inline uint8_t lsr(uint8_t v) {
    cpu.c = v & 1;
    v >>= 1;
    nz(v);
    return v;
}
inline uint8_t rol(uint8_t v) {
    uint8_t c = cpu.c;
    cpu.c = v >> 7;
    v = static_cast<uint8_t>(v << 1 | c);
    nz(v);
    return v;
}
inline uint8_t ror(uint8_t v) {
    uint8_t c = cpu.c;
    cpu.c = v & 1;
    v = static_cast<uint8_t>(v >> 1 | c << 7);
    nz(v);
    return v;
}
inline uint8_t inc(uint8_t v) {
    v++;
    nz(v);
    return v;
}
inline uint8_t dec(uint8_t v) {
    v--;
    nz(v);
    return v;
}

inline void ora(uint8_t m) { nz(cpu.a |= m); }
inline void and_(uint8_t m) { nz(cpu.a &= m); }
inline void eor(uint8_t m) { nz(cpu.a ^= m); }
inline void bit(uint8_t m) {
    cpu.z = (cpu.a & m) == 0;
    cpu.v = (m >> 6) & 1;
    cpu.n = m >> 7;
}
inline void lax(uint8_t m) {
    cpu.a = cpu.x = m;
    nz(m);
}

inline void branch(uint16_t pc, bool taken) {
    if (!taken) {
        operand(pc, 1, LAST);
        cpu.pc = u16(pc + 2);
        return;
    }
    uint8_t off = operand(pc, 1, CYCLE_POLL);
    uint16_t next = u16(pc + 2);
    uint16_t target = u16(next + static_cast<int8_t>(off));
    if (((next ^ target) & 0xFF00) == 0) {
        cycle_read(next, CYCLE_LAST);
    } else {
        cycle_read(next, 0);
        cycle_read(u16((next & 0xFF00) | (target & 0xFF)), CYCLE_POLL_STICKY | CYCLE_LAST);
    }
    cpu.pc = target;
}

// SHY, SHX, SHA, TAS: the written value is ANDed with the base's high byte
// plus one (unless a DMA stole cycles just before the dummy read), and on an
// index carry that same AND becomes the address's high byte.
enum class HighKind { Y, X, AX };
template <HighKind K>
inline void store_high(uint16_t base, uint8_t index) {
    unsigned sum = (base & 0xFF) + index;
    uint8_t h = static_cast<uint8_t>(base >> 8);
    rd(u16((base & 0xFF00) | (sum & 0xFF)));
    light_settle();  // the stall count is the bus's
    uint8_t h1 = static_cast<uint8_t>(h + 1);
    uint8_t and_term = hw_dma_stalls ? 0xFF : h1;
    uint8_t src;
    uint8_t addr_src;
    if constexpr (K == HighKind::Y) {
        src = cpu.y;
        addr_src = cpu.y;
    } else if constexpr (K == HighKind::X) {
        src = cpu.x;
        addr_src = cpu.x;
    } else {
        src = static_cast<uint8_t>(cpu.a & (cpu.x | 0xF5));
        addr_src = cpu.x;
    }
    uint8_t value = static_cast<uint8_t>(src & and_term);
    uint16_t addr = u16((base & 0xFF00) + sum);
    if (sum > 0xFF) addr = u16(static_cast<uint8_t>(addr_src & h1) << 8 | (addr & 0xFF));
    wr_last(addr, value);
}

inline uint16_t abs_operand(uint16_t pc) {
    uint8_t lo = operand(pc, 1);
    uint8_t hi = operand(pc, 2);
    cpu.pc = u16(pc + 3);
    return u16(lo | hi << 8);
}

}  // namespace

uint64_t cpu_interp_light_cycles = 0;

void cpu_interp_set_light_cycles(bool on) {
    light_settle();
    light_on = on;
}

uint32_t cpu_interp_repeat_self_jump() {
    if (!self_jump) return 0;
    self_jump = false;
    light_settle();
    if (hw_isolated) return 0;
    // Each pass would start as the step did, with room for its 3 cycles.
    const uint32_t passes = hw_fast_repeats(kMostCycles[0x4C], 3);
    if (passes) {
        hw_fast_cycles(3 * passes, u16(cpu.pc + 2), true, static_cast<uint8_t>(cpu.pc >> 8));
        cpu_interp_light_cycles += 3 * passes;
    }
    return passes;
}

uint32_t cpu_interp_repeat_nops(bool (*may_enter)(uint16_t pc)) {
    if (!light_nop) return 0;
    light_nop = false;
    light_settle();
    if (hw_isolated) return 0;
    // Each NOP would start as the step did, with room for its 2 cycles,
    // and run light while its opcode and the byte after it are plain.
    const uint32_t room = hw_fast_repeats(kMostCycles[0xEA], 2);
    uint16_t at = cpu.pc;
    uint32_t run = 0;
    uint8_t after = 0;
    while (run < room) {
        if (!may_enter && at >= 0x8000) {
            // Within one ROM page every NOP but the page's last has its next
            // byte in the page too.
            const uint32_t off = hw_cart.prg_off[(at >> 12) & 7];
            if (off & (HW_PRG_OPEN | HW_PRG_WRAM)) break;
            const uint8_t* code = &hw_cart.prg_data[off | (at & 0xFFFu)];
            const uint32_t in_page = 0xFFFu - (at & 0xFFFu);
            const uint32_t limit = in_page < room - run ? in_page : room - run;
            uint32_t k = 0;
            // Eight at a time through a row of EAs, the usual NOP.
            constexpr uint64_t kEight = 0xEAEAEAEAEAEAEAEAull;
            for (uint64_t word; k + 8 <= limit && (std::memcpy(&word, code + k, 8), word == kEight);) k += 8;
            while (k < limit && one_byte_nop(code[k])) ++k;
            if (k) {
                run += k;
                at = u16(at + k);
                after = code[k];
                continue;
            }
        }
        uint8_t op = 0;
        if (!hw_fast_plain_byte(at, &op) || !one_byte_nop(op) || !hw_fast_plain_byte(u16(at + 1), &after) ||
            !(may_enter ? may_enter(at) : at >= 0x8000))
            break;
        ++run;
        at = u16(at + 1);
    }
    if (run) {
        hw_fast_cycles(2 * run, at, true, after);
        cpu_interp_light_cycles += 2 * run;
        cpu.pc = at;
    }
    return run;
}

void cpu_interp_settle() { light_settle(); }

namespace {

// One instruction; light cycles it runs may stay owed (see light_owed).
[[gnu::always_inline]] inline void step() {
    const uint16_t pc = cpu.pc;
    self_jump = false;
    light_nop = false;
    // The grant is for the opcode's most cycles, when the bus has room for
    // them; a cycle beyond it would go the whole way.
    uint8_t op = 0;
    bool light = false;
    if (light_on) {
        op_bytes = plain_code(pc);
        if (op_bytes) op = op_bytes[0];
        light = (op_bytes || hw_fast_plain_byte(pc, &op)) && kLightOp[op] && light_room(kMostCycles[op]);
    }
    // Light cycles owed from before this instruction.
    uint32_t before = 0;
    if (light) {
        before = light_owed.n;
        light_left = kMostCycles[op];
        light_cycle(pc, op, true);
    } else {
        light_settle();
        hw_cycle_start(pc, HW_CYCLE_READ);
        if (ziz_trace_enabled)
            ziz_trace_instruction(pc, cpu.a, cpu.x, cpu.y, cpu.s, static_cast<uint8_t>(cpu_get_p(0) & 0xCF));
        op = hw_read(pc);
        hw_cycle_finish(0);
        if (cpu.irq_take || cpu.nmi_take || cpu.reset_pending) {
            cpu_interrupt(0);
            return;
        }
    }

    switch (op) {
        // ORA
        case 0x01: ora(load<IZX>(pc)); break;
        case 0x05: ora(load<ZP>(pc)); break;
        case 0x09: ora(load<IMM>(pc)); break;
        case 0x0D: ora(load<ABS>(pc)); break;
        case 0x11: ora(load<IZY>(pc)); break;
        case 0x15: ora(load<ZPX>(pc)); break;
        case 0x19: ora(load<ABSY>(pc)); break;
        case 0x1D: ora(load<ABSX>(pc)); break;
        // AND
        case 0x21: and_(load<IZX>(pc)); break;
        case 0x25: and_(load<ZP>(pc)); break;
        case 0x29: and_(load<IMM>(pc)); break;
        case 0x2D: and_(load<ABS>(pc)); break;
        case 0x31: and_(load<IZY>(pc)); break;
        case 0x35: and_(load<ZPX>(pc)); break;
        case 0x39: and_(load<ABSY>(pc)); break;
        case 0x3D: and_(load<ABSX>(pc)); break;
        // EOR
        case 0x41: eor(load<IZX>(pc)); break;
        case 0x45: eor(load<ZP>(pc)); break;
        case 0x49: eor(load<IMM>(pc)); break;
        case 0x4D: eor(load<ABS>(pc)); break;
        case 0x51: eor(load<IZY>(pc)); break;
        case 0x55: eor(load<ZPX>(pc)); break;
        case 0x59: eor(load<ABSY>(pc)); break;
        case 0x5D: eor(load<ABSX>(pc)); break;
        // ADC
        case 0x61: cpu_adc(load<IZX>(pc)); break;
        case 0x65: cpu_adc(load<ZP>(pc)); break;
        case 0x69: cpu_adc(load<IMM>(pc)); break;
        case 0x6D: cpu_adc(load<ABS>(pc)); break;
        case 0x71: cpu_adc(load<IZY>(pc)); break;
        case 0x75: cpu_adc(load<ZPX>(pc)); break;
        case 0x79: cpu_adc(load<ABSY>(pc)); break;
        case 0x7D: cpu_adc(load<ABSX>(pc)); break;
        // STA
        case 0x81: store<IZX>(pc, cpu.a); break;
        case 0x85: store<ZP>(pc, cpu.a); break;
        case 0x8D: store<ABS>(pc, cpu.a); break;
        case 0x91: store<IZY>(pc, cpu.a); break;
        case 0x95: store<ZPX>(pc, cpu.a); break;
        case 0x99: store<ABSY>(pc, cpu.a); break;
        case 0x9D: store<ABSX>(pc, cpu.a); break;
        // LDA
        case 0xA1: nz(cpu.a = load<IZX>(pc)); break;
        case 0xA5: nz(cpu.a = load<ZP>(pc)); break;
        case 0xA9: nz(cpu.a = load<IMM>(pc)); break;
        case 0xAD: nz(cpu.a = load<ABS>(pc)); break;
        case 0xB1: nz(cpu.a = load<IZY>(pc)); break;
        case 0xB5: nz(cpu.a = load<ZPX>(pc)); break;
        case 0xB9: nz(cpu.a = load<ABSY>(pc)); break;
        case 0xBD: nz(cpu.a = load<ABSX>(pc)); break;
        // CMP
        case 0xC1: compare(cpu.a, load<IZX>(pc)); break;
        case 0xC5: compare(cpu.a, load<ZP>(pc)); break;
        case 0xC9: compare(cpu.a, load<IMM>(pc)); break;
        case 0xCD: compare(cpu.a, load<ABS>(pc)); break;
        case 0xD1: compare(cpu.a, load<IZY>(pc)); break;
        case 0xD5: compare(cpu.a, load<ZPX>(pc)); break;
        case 0xD9: compare(cpu.a, load<ABSY>(pc)); break;
        case 0xDD: compare(cpu.a, load<ABSX>(pc)); break;
        // SBC
        case 0xE1: cpu_sbc(load<IZX>(pc)); break;
        case 0xE5: cpu_sbc(load<ZP>(pc)); break;
        case 0xE9:
        case 0xEB: cpu_sbc(load<IMM>(pc)); break;
        case 0xED: cpu_sbc(load<ABS>(pc)); break;
        case 0xF1: cpu_sbc(load<IZY>(pc)); break;
        case 0xF5: cpu_sbc(load<ZPX>(pc)); break;
        case 0xF9: cpu_sbc(load<ABSY>(pc)); break;
        case 0xFD: cpu_sbc(load<ABSX>(pc)); break;
        // Shifts and rotates
        case 0x0A: implied(pc); cpu.a = asl(cpu.a); break;
        case 0x06: rmw<ZP>(pc, asl); break;
        case 0x0E: rmw<ABS>(pc, asl); break;
        case 0x16: rmw<ZPX>(pc, asl); break;
        case 0x1E: rmw<ABSX>(pc, asl); break;
        case 0x2A: implied(pc); cpu.a = rol(cpu.a); break;
        case 0x26: rmw<ZP>(pc, rol); break;
        case 0x2E: rmw<ABS>(pc, rol); break;
        case 0x36: rmw<ZPX>(pc, rol); break;
        case 0x3E: rmw<ABSX>(pc, rol); break;
        case 0x4A: implied(pc); cpu.a = lsr(cpu.a); break;
        case 0x46: rmw<ZP>(pc, lsr); break;
        case 0x4E: rmw<ABS>(pc, lsr); break;
        case 0x56: rmw<ZPX>(pc, lsr); break;
        case 0x5E: rmw<ABSX>(pc, lsr); break;
        case 0x6A: implied(pc); cpu.a = ror(cpu.a); break;
        case 0x66: rmw<ZP>(pc, ror); break;
        case 0x6E: rmw<ABS>(pc, ror); break;
        case 0x76: rmw<ZPX>(pc, ror); break;
        case 0x7E: rmw<ABSX>(pc, ror); break;
        // INC, DEC
        case 0xC6: rmw<ZP>(pc, dec); break;
        case 0xCE: rmw<ABS>(pc, dec); break;
        case 0xD6: rmw<ZPX>(pc, dec); break;
        case 0xDE: rmw<ABSX>(pc, dec); break;
        case 0xE6: rmw<ZP>(pc, inc); break;
        case 0xEE: rmw<ABS>(pc, inc); break;
        case 0xF6: rmw<ZPX>(pc, inc); break;
        case 0xFE: rmw<ABSX>(pc, inc); break;
        // STX, LDX, STY, LDY
        case 0x86: store<ZP>(pc, cpu.x); break;
        case 0x8E: store<ABS>(pc, cpu.x); break;
        case 0x96: store<ZPY>(pc, cpu.x); break;
        case 0xA2: nz(cpu.x = load<IMM>(pc)); break;
        case 0xA6: nz(cpu.x = load<ZP>(pc)); break;
        case 0xAE: nz(cpu.x = load<ABS>(pc)); break;
        case 0xB6: nz(cpu.x = load<ZPY>(pc)); break;
        case 0xBE: nz(cpu.x = load<ABSY>(pc)); break;
        case 0x84: store<ZP>(pc, cpu.y); break;
        case 0x8C: store<ABS>(pc, cpu.y); break;
        case 0x94: store<ZPX>(pc, cpu.y); break;
        case 0xA0: nz(cpu.y = load<IMM>(pc)); break;
        case 0xA4: nz(cpu.y = load<ZP>(pc)); break;
        case 0xAC: nz(cpu.y = load<ABS>(pc)); break;
        case 0xB4: nz(cpu.y = load<ZPX>(pc)); break;
        case 0xBC: nz(cpu.y = load<ABSX>(pc)); break;
        // CPX, CPY, BIT
        case 0xE0: compare(cpu.x, load<IMM>(pc)); break;
        case 0xE4: compare(cpu.x, load<ZP>(pc)); break;
        case 0xEC: compare(cpu.x, load<ABS>(pc)); break;
        case 0xC0: compare(cpu.y, load<IMM>(pc)); break;
        case 0xC4: compare(cpu.y, load<ZP>(pc)); break;
        case 0xCC: compare(cpu.y, load<ABS>(pc)); break;
        case 0x24: bit(load<ZP>(pc)); break;
        case 0x2C: bit(load<ABS>(pc)); break;
        // Branches
        case 0x10: branch(pc, !cpu.n); break;
        case 0x30: branch(pc, cpu.n); break;
        case 0x50: branch(pc, !cpu.v); break;
        case 0x70: branch(pc, cpu.v); break;
        case 0x90: branch(pc, !cpu.c); break;
        case 0xB0: branch(pc, cpu.c); break;
        case 0xD0: branch(pc, !cpu.z); break;
        case 0xF0: branch(pc, cpu.z); break;
        // Control flow
        case 0x00: cpu_interrupt(1); break;
        case 0x20: {
            uint8_t lo = operand(pc, 1);
            rd(stack(cpu.s));
            uint16_t ret = u16(pc + 2);
            wr(stack(cpu.s), static_cast<uint8_t>(ret >> 8));
            wr(stack(static_cast<uint8_t>(cpu.s - 1)), static_cast<uint8_t>(ret));
            uint8_t hi = operand(pc, 2, LAST);
            cpu.s = static_cast<uint8_t>(cpu.s - 2);
            cpu.pc = u16(lo | hi << 8);
            break;
        }
        case 0x40: {
            operand(pc, 1);
            rd(stack(cpu.s));
            cpu_set_p(rd(stack(static_cast<uint8_t>(cpu.s + 1))));
            uint8_t lo = rd(stack(static_cast<uint8_t>(cpu.s + 2)));
            uint8_t hi = rd_last(stack(static_cast<uint8_t>(cpu.s + 3)));
            cpu.s = static_cast<uint8_t>(cpu.s + 3);
            cpu.pc = u16(lo | hi << 8);
            break;
        }
        case 0x60: {
            operand(pc, 1);
            rd(stack(cpu.s));
            uint8_t lo = rd(stack(static_cast<uint8_t>(cpu.s + 1)));
            uint8_t hi = rd(stack(static_cast<uint8_t>(cpu.s + 2)));
            uint16_t addr = u16(lo | hi << 8);
            rd_last(addr);
            cpu.s = static_cast<uint8_t>(cpu.s + 2);
            cpu.pc = u16(addr + 1);
            break;
        }
        case 0x4C: {
            uint8_t lo = operand(pc, 1);
            uint8_t hi = operand(pc, 2, LAST);
            cpu.pc = u16(lo | hi << 8);
            self_jump = cpu.pc == pc && light_owed.n - before == 3;
            break;
        }
        case 0x6C: {
            uint8_t lo = operand(pc, 1);
            uint8_t hi = operand(pc, 2);
            uint16_t ptr = u16(lo | hi << 8);
            uint8_t tlo = rd(ptr);
            uint8_t thi = rd_last(u16((ptr & 0xFF00) | ((ptr + 1) & 0xFF)));
            cpu.pc = u16(tlo | thi << 8);
            break;
        }
        // Stack
        case 0x08:
            operand(pc, 1);
            wr_last(stack(cpu.s), cpu_get_p(1));
            cpu.s--;
            cpu.pc = u16(pc + 1);
            break;
        case 0x48:
            operand(pc, 1);
            wr_last(stack(cpu.s), cpu.a);
            cpu.s--;
            cpu.pc = u16(pc + 1);
            break;
        case 0x28:
            operand(pc, 1);
            rd(stack(cpu.s));
            cpu.s++;
            cpu_set_p(rd_last(stack(cpu.s)));
            cpu.pc = u16(pc + 1);
            break;
        case 0x68:
            operand(pc, 1);
            rd(stack(cpu.s));
            cpu.s++;
            nz(cpu.a = rd_last(stack(cpu.s)));
            cpu.pc = u16(pc + 1);
            break;
        // Implied
        case 0x88: implied(pc); nz(--cpu.y); break;
        case 0xC8: implied(pc); nz(++cpu.y); break;
        case 0xCA: implied(pc); nz(--cpu.x); break;
        case 0xE8: implied(pc); nz(++cpu.x); break;
        case 0xAA: implied(pc); nz(cpu.x = cpu.a); break;
        case 0xA8: implied(pc); nz(cpu.y = cpu.a); break;
        case 0x8A: implied(pc); nz(cpu.a = cpu.x); break;
        case 0x98: implied(pc); nz(cpu.a = cpu.y); break;
        case 0xBA: implied(pc); nz(cpu.x = cpu.s); break;
        case 0x9A: implied(pc); cpu.s = cpu.x; break;
        case 0x18: implied(pc); cpu.c = 0; break;
        case 0x38: implied(pc); cpu.c = 1; break;
        case 0x58: implied(pc); cpu.i = 0; break;
        case 0x78: implied(pc); cpu.i = 1; break;
        case 0xB8: implied(pc); cpu.v = 0; break;
        case 0xD8: implied(pc); cpu.d = 0; break;
        case 0xF8: implied(pc); cpu.d = 1; break;
        case 0x1A: case 0x3A: case 0x5A: case 0x7A: case 0xDA: case 0xEA: case 0xFA:
            implied(pc);
            light_nop = light_owed.n - before == 2;
            break;
        // NOPs with operands
        case 0x80: case 0x82: case 0x89: case 0xC2: case 0xE2: load<IMM>(pc); break;
        case 0x04: case 0x44: case 0x64: load<ZP>(pc); break;
        case 0x14: case 0x34: case 0x54: case 0x74: case 0xD4: case 0xF4: load<ZPX>(pc); break;
        case 0x0C: load<ABS>(pc); break;
        case 0x1C: case 0x3C: case 0x5C: case 0x7C: case 0xDC: case 0xFC: load<ABSX>(pc); break;
        // JAM
        case 0x02: case 0x12: case 0x22: case 0x32: case 0x42: case 0x52:
        case 0x62: case 0x72: case 0x92: case 0xB2: case 0xD2: case 0xF2: cpu_jam(); break;
        // SLO
        case 0x03: rmw<IZX>(pc, [](uint8_t m) { m = asl(m); ora(m); return m; }); break;
        case 0x07: rmw<ZP>(pc, [](uint8_t m) { m = asl(m); ora(m); return m; }); break;
        case 0x0F: rmw<ABS>(pc, [](uint8_t m) { m = asl(m); ora(m); return m; }); break;
        case 0x13: rmw<IZY>(pc, [](uint8_t m) { m = asl(m); ora(m); return m; }); break;
        case 0x17: rmw<ZPX>(pc, [](uint8_t m) { m = asl(m); ora(m); return m; }); break;
        case 0x1B: rmw<ABSY>(pc, [](uint8_t m) { m = asl(m); ora(m); return m; }); break;
        case 0x1F: rmw<ABSX>(pc, [](uint8_t m) { m = asl(m); ora(m); return m; }); break;
        // RLA
        case 0x23: rmw<IZX>(pc, [](uint8_t m) { m = rol(m); and_(m); return m; }); break;
        case 0x27: rmw<ZP>(pc, [](uint8_t m) { m = rol(m); and_(m); return m; }); break;
        case 0x2F: rmw<ABS>(pc, [](uint8_t m) { m = rol(m); and_(m); return m; }); break;
        case 0x33: rmw<IZY>(pc, [](uint8_t m) { m = rol(m); and_(m); return m; }); break;
        case 0x37: rmw<ZPX>(pc, [](uint8_t m) { m = rol(m); and_(m); return m; }); break;
        case 0x3B: rmw<ABSY>(pc, [](uint8_t m) { m = rol(m); and_(m); return m; }); break;
        case 0x3F: rmw<ABSX>(pc, [](uint8_t m) { m = rol(m); and_(m); return m; }); break;
        // SRE
        case 0x43: rmw<IZX>(pc, [](uint8_t m) { m = lsr(m); eor(m); return m; }); break;
        case 0x47: rmw<ZP>(pc, [](uint8_t m) { m = lsr(m); eor(m); return m; }); break;
        case 0x4F: rmw<ABS>(pc, [](uint8_t m) { m = lsr(m); eor(m); return m; }); break;
        case 0x53: rmw<IZY>(pc, [](uint8_t m) { m = lsr(m); eor(m); return m; }); break;
        case 0x57: rmw<ZPX>(pc, [](uint8_t m) { m = lsr(m); eor(m); return m; }); break;
        case 0x5B: rmw<ABSY>(pc, [](uint8_t m) { m = lsr(m); eor(m); return m; }); break;
        case 0x5F: rmw<ABSX>(pc, [](uint8_t m) { m = lsr(m); eor(m); return m; }); break;
        // RRA
        case 0x63: rmw<IZX>(pc, [](uint8_t m) { m = ror(m); cpu_adc(m); return m; }); break;
        case 0x67: rmw<ZP>(pc, [](uint8_t m) { m = ror(m); cpu_adc(m); return m; }); break;
        case 0x6F: rmw<ABS>(pc, [](uint8_t m) { m = ror(m); cpu_adc(m); return m; }); break;
        case 0x73: rmw<IZY>(pc, [](uint8_t m) { m = ror(m); cpu_adc(m); return m; }); break;
        case 0x77: rmw<ZPX>(pc, [](uint8_t m) { m = ror(m); cpu_adc(m); return m; }); break;
        case 0x7B: rmw<ABSY>(pc, [](uint8_t m) { m = ror(m); cpu_adc(m); return m; }); break;
        case 0x7F: rmw<ABSX>(pc, [](uint8_t m) { m = ror(m); cpu_adc(m); return m; }); break;
        // DCP
        case 0xC3: rmw<IZX>(pc, [](uint8_t m) { m--; compare(cpu.a, m); return m; }); break;
        case 0xC7: rmw<ZP>(pc, [](uint8_t m) { m--; compare(cpu.a, m); return m; }); break;
        case 0xCF: rmw<ABS>(pc, [](uint8_t m) { m--; compare(cpu.a, m); return m; }); break;
        case 0xD3: rmw<IZY>(pc, [](uint8_t m) { m--; compare(cpu.a, m); return m; }); break;
        case 0xD7: rmw<ZPX>(pc, [](uint8_t m) { m--; compare(cpu.a, m); return m; }); break;
        case 0xDB: rmw<ABSY>(pc, [](uint8_t m) { m--; compare(cpu.a, m); return m; }); break;
        case 0xDF: rmw<ABSX>(pc, [](uint8_t m) { m--; compare(cpu.a, m); return m; }); break;
        // ISC
        case 0xE3: rmw<IZX>(pc, [](uint8_t m) { m++; cpu_sbc(m); return m; }); break;
        case 0xE7: rmw<ZP>(pc, [](uint8_t m) { m++; cpu_sbc(m); return m; }); break;
        case 0xEF: rmw<ABS>(pc, [](uint8_t m) { m++; cpu_sbc(m); return m; }); break;
        case 0xF3: rmw<IZY>(pc, [](uint8_t m) { m++; cpu_sbc(m); return m; }); break;
        case 0xF7: rmw<ZPX>(pc, [](uint8_t m) { m++; cpu_sbc(m); return m; }); break;
        case 0xFB: rmw<ABSY>(pc, [](uint8_t m) { m++; cpu_sbc(m); return m; }); break;
        case 0xFF: rmw<ABSX>(pc, [](uint8_t m) { m++; cpu_sbc(m); return m; }); break;
        // SAX, LAX
        case 0x83: store<IZX>(pc, cpu.a & cpu.x); break;
        case 0x87: store<ZP>(pc, cpu.a & cpu.x); break;
        case 0x8F: store<ABS>(pc, cpu.a & cpu.x); break;
        case 0x97: store<ZPY>(pc, cpu.a & cpu.x); break;
        case 0xA3: lax(load<IZX>(pc)); break;
        case 0xA7: lax(load<ZP>(pc)); break;
        case 0xAF: lax(load<ABS>(pc)); break;
        case 0xB3: lax(load<IZY>(pc)); break;
        case 0xB7: lax(load<ZPY>(pc)); break;
        case 0xBF: lax(load<ABSY>(pc)); break;
        // Immediate combinations
        case 0x0B:
        case 0x2B:
            and_(load<IMM>(pc));
            cpu.c = cpu.n;
            break;
        case 0x4B: {
            uint8_t t = cpu.a & load<IMM>(pc);
            cpu.c = t & 1;
            nz(cpu.a = t >> 1);
            break;
        }
        case 0x6B: {
            uint8_t t = cpu.a & load<IMM>(pc);
            nz(cpu.a = static_cast<uint8_t>(cpu.c << 7 | t >> 1));
            cpu.c = t >> 7;
            cpu.v = ((t >> 7) ^ (t >> 6)) & 1;
            break;
        }
        case 0x8B: nz(cpu.a = cpu.x & load<IMM>(pc)); break;
        case 0xAB: lax(load<IMM>(pc)); break;
        case 0xCB: {
            uint8_t m = load<IMM>(pc);
            uint8_t t = cpu.a & cpu.x;
            cpu.c = m <= t;
            nz(cpu.x = static_cast<uint8_t>(t - m));
            break;
        }
        case 0xBB: {
            uint8_t t = load<ABSY>(pc) & cpu.s;
            cpu.a = cpu.x = cpu.s = t;
            nz(t);
            break;
        }
        // Stores with the high-byte quirk
        case 0x9C: store_high<HighKind::Y>(abs_operand(pc), cpu.x); break;
        case 0x9E: store_high<HighKind::X>(abs_operand(pc), cpu.y); break;
        case 0x9F: store_high<HighKind::AX>(abs_operand(pc), cpu.y); break;
        case 0x9B:
            cpu.s = cpu.a & cpu.x;
            store_high<HighKind::AX>(abs_operand(pc), cpu.y);
            break;
        case 0x93: {
            uint8_t ptr = operand(pc, 1);
            uint8_t lo = rd(ptr);
            uint8_t hi = rd(static_cast<uint8_t>(ptr + 1));
            cpu.pc = u16(pc + 2);
            store_high<HighKind::AX>(u16(lo | hi << 8), cpu.y);
            break;
        }
    }
    light_left = 0;
}

}  // namespace

void cpu_interp_step() {
    step();
    if (light_owed.n) light_account_here();
}

void cpu_interp_step_owing() { step(); }
