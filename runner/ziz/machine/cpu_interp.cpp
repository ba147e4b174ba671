// One 6502 instruction at a time, cycle by cycle, through the CPU's bus
// routines (or as light cycles, which leave the same state while the bus
// has no work in them). All 256 opcodes, including the unofficial ones and
// the JAMs, as the opcode matrix of cpu_opcodes.h gives them.
#include <array>
#include <cstdint>
#include <cstring>

// The compiler chooses which of the instruction operations to inline into
// the dispatch, as it does with the light cycles below (see cpu_ops.h).
#define CPU_OPS_INLINE inline

#include "diag/trace.h"
#include "machine/cpu.h"
#include "machine/cpu_ops.h"
#include "machine/hw_bus.h"
#include "machine/hw_fast.h"

namespace {

inline uint16_t u16(unsigned v) { return static_cast<uint16_t>(v); }

// Columns of the opcode matrix the dispatch reads on every instruction,
// one byte an opcode: the most cycles an instruction takes (an index carry
// and a taken branch across a page included), which is what a light grant
// covers, and whether it is a one-byte NOP.
constexpr auto kMostCycles = [] {
    std::array<uint8_t, 256> t{};
    for (int op = 0; op < 256; ++op) t[op] = kCpuOps[op].most;
    return t;
}();

constexpr auto kOneByteNop = [] {
    std::array<bool, 256> t{};
    for (int op = 0; op < 256; ++op) t[op] = cpu_one_byte_nop(static_cast<uint8_t>(op));
    return t;
}();

inline uint32_t most_cycles(uint8_t op) { return kMostCycles[op]; }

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
[[gnu::always_inline]] inline uint8_t cycle_read(uint16_t a, int flags) {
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

[[gnu::always_inline]] inline void cycle_write(uint16_t a, uint8_t v, int flags) {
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
    if (off & (kHwPrgOpen | kHwPrgWram)) return nullptr;
    return &hw_cart.prg_data[off | (pc & 0xFFFu)];
}

// Byte `k` (1 or 2) after the opcode at `pc`, as a read cycle with `flags`.
[[gnu::always_inline]] inline uint8_t operand_cycle(uint16_t pc, unsigned k, int flags) {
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
    for (int op = 0; op < 256; ++op) {
        const CpuOp& o = kCpuOps[op];
        t[op] = o.mn != CpuMn::CLI && o.kind != CpuKind::PLP && o.kind != CpuKind::RTI && o.kind != CpuKind::BRK &&
                o.kind != CpuKind::JAM;
    }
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
    if (hw_sched.fast_ok && hw_sched.ppu_lag + 12 * m <= hw_sched.ppu_horizon && apu_idle_steps >= m) return true;
    light_account();
    return hw_fast_room(n);
}

// The interpreter's cycle source for the cycle sequences of cpu_ops.h.
struct Cycles {
    uint16_t pc;

    [[gnu::always_inline]] uint8_t operand(unsigned k, int flags) const { return operand_cycle(pc, k, flags); }
    [[gnu::always_inline]] static uint8_t read(uint16_t a, int flags) { return cycle_read(a, flags); }
    [[gnu::always_inline]] static void write(uint16_t a, uint8_t v, int flags) { cycle_write(a, v, flags); }
    [[gnu::always_inline]] static void sync() { light_settle(); }
};

inline void branch(uint16_t pc, bool taken) {
    if (!taken) {
        operand_cycle(pc, 1, kLast);
        cpu.pc = u16(pc + 2);
        return;
    }
    uint8_t off = operand_cycle(pc, 1, CYCLE_POLL);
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

// One instruction after its opcode fetch, as its row in kCpuOps gives it:
// the cycle sequence of its class and form around its mnemonic's effect.
// `before` is the count of light cycles owed before the instruction.
template <int Op>
[[gnu::always_inline]] inline void execute(uint16_t pc, uint32_t before) {
    constexpr CpuOp o = kCpuOps[Op];
    constexpr CpuMn mn = o.mn;
    using K = CpuKind;
    const Cycles c{pc};
    const uint16_t next = u16(pc + o.length);
    if constexpr (o.kind == K::READ) {
        read_cycles<mn, o.mode>(c);
        cpu.pc = next;
    } else if constexpr (o.kind == K::STORE) {
        store_cycles<mn, o.mode>(c);
        cpu.pc = next;
    } else if constexpr (o.kind == K::RMW) {
        rmw_cycles<mn, o.mode>(c);
        cpu.pc = next;
    } else if constexpr (o.kind == K::SHX) {
        high_store_all_cycles<mn, o.mode>(c);
        cpu.pc = next;
    } else if constexpr (o.kind == K::IMPL) {
        implied_cycles<mn>(c);
        cpu.pc = next;
        if constexpr (mn == CpuMn::NOP) light_nop = light_owed.n - before == 2;
    } else if constexpr (o.kind == K::PHA || o.kind == K::PHP) {
        push_cycles<o.kind>(c);
        cpu.pc = next;
    } else if constexpr (o.kind == K::PLA || o.kind == K::PLP) {
        pull_cycles<o.kind>(c);
        cpu.pc = next;
    } else if constexpr (o.kind == K::BRANCH) {
        branch(pc, branch_taken<mn>());
    } else if constexpr (o.kind == K::JMP) {
        cpu.pc = jmp_cycles(c);
        self_jump = cpu.pc == pc && light_owed.n - before == 3;
    } else if constexpr (o.kind == K::JMPI) {
        cpu.pc = jmp_indirect_cycles(c);
    } else if constexpr (o.kind == K::JSR) {
        cpu.pc = jsr_cycles(c, u16(pc + 2));
    } else if constexpr (o.kind == K::RTS) {
        cpu.pc = rts_cycles(c);
    } else if constexpr (o.kind == K::RTI) {
        cpu.pc = rti_cycles(c);
    } else if constexpr (o.kind == K::BRK) {
        cpu_interrupt(1);
    } else {
        static_assert(o.kind == K::JAM);
        cpu_jam();
    }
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
    const uint32_t passes = hw_fast_repeats(most_cycles(0x4C), 3);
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
    const uint32_t room = hw_fast_repeats(most_cycles(0xEA), 2);
    uint16_t at = cpu.pc;
    uint32_t run = 0;
    uint8_t after = 0;
    while (run < room) {
        if (!may_enter && at >= 0x8000) {
            // Within one ROM page every NOP but the page's last has its next
            // byte in the page too.
            const uint32_t off = hw_cart.prg_off[(at >> 12) & 7];
            if (off & (kHwPrgOpen | kHwPrgWram)) break;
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
        light = (op_bytes || hw_fast_plain_byte(pc, &op)) && kLightOp[op] && light_room(most_cycles(op));
    }
    // Light cycles owed from before this instruction.
    uint32_t before = 0;
    if (light) {
        before = light_owed.n;
        light_left = most_cycles(op);
        light_cycle(pc, op, true);
    } else {
        light_settle();
        hw_cycle_start(pc, kHwCycleRead);
        if (ziz_trace_enabled)
            ziz_trace_instruction(pc, cpu.a, cpu.x, cpu.y, cpu.s, static_cast<uint8_t>(get_p(0) & 0xCF));
        op = hw_read(pc);
        hw_cycle_finish(0);
        if (cpu.irq_take || cpu.nmi_take || cpu.reset_pending) {
            cpu_interrupt(0);
            return;
        }
    }

    switch (op) {
#define OP_CASE(n) \
    case n: execute<n>(pc, before); break;
#define OP_ROW(h)                                                                                                   \
    OP_CASE(h + 0x0) OP_CASE(h + 0x1) OP_CASE(h + 0x2) OP_CASE(h + 0x3) OP_CASE(h + 0x4) OP_CASE(h + 0x5)        \
    OP_CASE(h + 0x6) OP_CASE(h + 0x7) OP_CASE(h + 0x8) OP_CASE(h + 0x9) OP_CASE(h + 0xA) OP_CASE(h + 0xB)        \
    OP_CASE(h + 0xC) OP_CASE(h + 0xD) OP_CASE(h + 0xE) OP_CASE(h + 0xF)
        OP_ROW(0x00) OP_ROW(0x10) OP_ROW(0x20) OP_ROW(0x30) OP_ROW(0x40) OP_ROW(0x50) OP_ROW(0x60) OP_ROW(0x70)
        OP_ROW(0x80) OP_ROW(0x90) OP_ROW(0xA0) OP_ROW(0xB0) OP_ROW(0xC0) OP_ROW(0xD0) OP_ROW(0xE0) OP_ROW(0xF0)
#undef OP_ROW
#undef OP_CASE
    }
    light_left = 0;
}

}  // namespace

void cpu_interp_step() {
    step();
    if (light_owed.n) light_account_here();
}

void cpu_interp_step_owing() { step(); }
