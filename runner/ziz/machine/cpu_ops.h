// What each 6502 instruction does, written once: the flag helpers, the
// arithmetic, the effect of every mnemonic of cpu_opcodes.h by its class,
// and the bus cycles of the CPU. The interpreter (cpu_interp.cpp) and every
// translated unit include this header and call the same operations; its
// definitions live in an anonymous namespace, so each unit keeps its own
// copies and the compiler sees through all of them.
#pragma once

#include <cstdint>

#include "diag/trace.h"
#include "machine/cpu.h"
#include "machine/cpu_opcodes.h"
#include "machine/hw_bus.h"

// How the operations are inlined: always, by default, as translated units
// need them to be (their chunk functions are too large for the compiler to
// go on inlining into by itself, and the known operand bytes fold only once
// inlined). The interpreter defines it as plain `inline` before including
// this header and leaves the choice to the compiler.
#ifndef CPU_OPS_INLINE
#define CPU_OPS_INLINE [[gnu::always_inline]] inline
#endif

namespace {

// ---- Flags -------------------------------------------------------------------

CPU_OPS_INLINE void nz(uint8_t v) {
    cpu.z = v == 0;
    cpu.n = v >> 7;
}

[[maybe_unused]] uint8_t get_p(uint8_t b) {
    return static_cast<uint8_t>(cpu.n << 7 | cpu.v << 6 | 1 << 5 | (b & 1) << 4 | cpu.d << 3 | cpu.i << 2 |
                                cpu.z << 1 | cpu.c);
}

[[maybe_unused]] void set_p(uint8_t p) {
    cpu.c = p & 1;
    cpu.z = (p >> 1) & 1;
    cpu.i = (p >> 2) & 1;
    cpu.d = (p >> 3) & 1;
    cpu.v = (p >> 6) & 1;
    cpu.n = (p >> 7) & 1;
}

// ---- Arithmetic and logic ----------------------------------------------------

// Binary mode only: the console's CPU has no decimal adder.
[[maybe_unused]] void adc(uint8_t m) {
    const unsigned sum = cpu.a + m + cpu.c;
    cpu.v = (((cpu.a ^ sum) & ~(cpu.a ^ m)) >> 7) & 1;
    cpu.c = sum >= 0x100;
    cpu.a = static_cast<uint8_t>(sum);
    nz(cpu.a);
}

[[maybe_unused]] void sbc(uint8_t m) {
    const int diff = cpu.a - m - (1 - cpu.c);
    cpu.v = (((cpu.a ^ m) & (cpu.a ^ diff)) >> 7) & 1;
    cpu.c = diff >= 0;
    cpu.a = static_cast<uint8_t>(diff);
    nz(cpu.a);
}

CPU_OPS_INLINE void compare(uint8_t reg, uint8_t m) {
    cpu.c = m <= reg;
    nz(static_cast<uint8_t>(reg - m));
}

CPU_OPS_INLINE uint8_t op_asl(uint8_t v) {
    cpu.c = v >> 7;
    v = static_cast<uint8_t>(v << 1);
    nz(v);
    return v;
}

CPU_OPS_INLINE uint8_t op_lsr(uint8_t v) {
    cpu.c = v & 1;
    v = static_cast<uint8_t>(v >> 1);
    nz(v);
    return v;
}

CPU_OPS_INLINE uint8_t op_rol(uint8_t v) {
    const uint8_t c = cpu.c;
    cpu.c = v >> 7;
    v = static_cast<uint8_t>(v << 1 | c);
    nz(v);
    return v;
}

CPU_OPS_INLINE uint8_t op_ror(uint8_t v) {
    const uint8_t c = cpu.c;
    cpu.c = v & 1;
    v = static_cast<uint8_t>(v >> 1 | c << 7);
    nz(v);
    return v;
}

CPU_OPS_INLINE void lax(uint8_t m) {
    cpu.a = cpu.x = m;
    nz(m);
}

// ---- Effects by mnemonic -----------------------------------------------------
// Each class of cpu_opcodes.h calls the effect of its own kind with the
// mnemonic of the row; the cycles around it are the class's.

// A read's effect on the operand `m`.
template <CpuMn M>
CPU_OPS_INLINE void read_effect(uint8_t m) {
    using enum CpuMn;
    if constexpr (M == ORA) nz(cpu.a |= m);
    else if constexpr (M == AND) nz(cpu.a &= m);
    else if constexpr (M == EOR) nz(cpu.a ^= m);
    else if constexpr (M == ADC) adc(m);
    else if constexpr (M == SBC) sbc(m);
    else if constexpr (M == CMP) compare(cpu.a, m);
    else if constexpr (M == CPX) compare(cpu.x, m);
    else if constexpr (M == CPY) compare(cpu.y, m);
    else if constexpr (M == LDA) nz(cpu.a = m);
    else if constexpr (M == LDX) nz(cpu.x = m);
    else if constexpr (M == LDY) nz(cpu.y = m);
    else if constexpr (M == BIT) {
        cpu.z = (cpu.a & m) == 0;
        cpu.v = (m >> 6) & 1;
        cpu.n = m >> 7;
    } else if constexpr (M == LAX || M == LXA) lax(m);
    else if constexpr (M == NOP) (void)m;
    else if constexpr (M == ANC) {
        nz(cpu.a &= m);
        cpu.c = cpu.n;
    } else if constexpr (M == ALR) {
        const uint8_t t = cpu.a & m;
        cpu.c = t & 1;
        nz(cpu.a = t >> 1);
    } else if constexpr (M == ARR) {
        const uint8_t t = cpu.a & m;
        nz(cpu.a = static_cast<uint8_t>(cpu.c << 7 | t >> 1));
        cpu.c = t >> 7;
        cpu.v = ((t >> 7) ^ (t >> 6)) & 1;
    } else if constexpr (M == ANE) nz(cpu.a = cpu.x & m);
    else if constexpr (M == SBX) {
        const uint8_t t = cpu.a & cpu.x;
        cpu.c = m <= t;
        nz(cpu.x = static_cast<uint8_t>(t - m));
    } else if constexpr (M == LAS) {
        const uint8_t t = m & cpu.s;
        cpu.a = cpu.x = cpu.s = t;
        nz(t);
    } else static_assert(M == NOP, "a read without an effect");
}

// A read-modify-write's new value from the old one; the flags and the
// combined step (the unofficial ones) happen before the final write.
template <CpuMn M>
CPU_OPS_INLINE uint8_t rmw_effect(uint8_t m) {
    using enum CpuMn;
    if constexpr (M == ASL) return op_asl(m);
    else if constexpr (M == LSR) return op_lsr(m);
    else if constexpr (M == ROL) return op_rol(m);
    else if constexpr (M == ROR) return op_ror(m);
    else if constexpr (M == INC) {
        nz(++m);
        return m;
    } else if constexpr (M == DEC) {
        nz(--m);
        return m;
    } else if constexpr (M == SLO) {
        m = op_asl(m);
        nz(cpu.a |= m);
        return m;
    } else if constexpr (M == RLA) {
        m = op_rol(m);
        nz(cpu.a &= m);
        return m;
    } else if constexpr (M == SRE) {
        m = op_lsr(m);
        nz(cpu.a ^= m);
        return m;
    } else if constexpr (M == RRA) {
        m = op_ror(m);
        adc(m);
        return m;
    } else if constexpr (M == DCP) {
        --m;
        compare(cpu.a, m);
        return m;
    } else {
        static_assert(M == ISC, "a read-modify-write without an effect");
        ++m;
        sbc(m);
        return m;
    }
}

// A one-byte instruction's effect (the shifts' accumulator form included).
template <CpuMn M>
CPU_OPS_INLINE void implied_effect() {
    using enum CpuMn;
    if constexpr (M == ASL) cpu.a = op_asl(cpu.a);
    else if constexpr (M == LSR) cpu.a = op_lsr(cpu.a);
    else if constexpr (M == ROL) cpu.a = op_rol(cpu.a);
    else if constexpr (M == ROR) cpu.a = op_ror(cpu.a);
    else if constexpr (M == CLC) cpu.c = 0;
    else if constexpr (M == SEC) cpu.c = 1;
    else if constexpr (M == CLI) cpu.i = 0;
    else if constexpr (M == SEI) cpu.i = 1;
    else if constexpr (M == CLV) cpu.v = 0;
    else if constexpr (M == CLD) cpu.d = 0;
    else if constexpr (M == SED) cpu.d = 1;
    else if constexpr (M == DEY) nz(--cpu.y);
    else if constexpr (M == INY) nz(++cpu.y);
    else if constexpr (M == DEX) nz(--cpu.x);
    else if constexpr (M == INX) nz(++cpu.x);
    else if constexpr (M == TAX) nz(cpu.x = cpu.a);
    else if constexpr (M == TAY) nz(cpu.y = cpu.a);
    else if constexpr (M == TXA) nz(cpu.a = cpu.x);
    else if constexpr (M == TYA) nz(cpu.a = cpu.y);
    else if constexpr (M == TSX) nz(cpu.x = cpu.s);
    else if constexpr (M == TXS) cpu.s = cpu.x;
    else static_assert(M == NOP, "a one-byte instruction without an effect");
}

// The value a store writes.
template <CpuMn M>
CPU_OPS_INLINE uint8_t store_value() {
    using enum CpuMn;
    if constexpr (M == STA) return cpu.a;
    else if constexpr (M == STX) return cpu.x;
    else if constexpr (M == STY) return cpu.y;
    else {
        static_assert(M == SAX, "a store without a value");
        return static_cast<uint8_t>(cpu.a & cpu.x);
    }
}

template <CpuMn M>
CPU_OPS_INLINE bool branch_taken() {
    using enum CpuMn;
    if constexpr (M == BPL) return !cpu.n;
    else if constexpr (M == BMI) return cpu.n;
    else if constexpr (M == BVC) return !cpu.v;
    else if constexpr (M == BVS) return cpu.v;
    else if constexpr (M == BCC) return !cpu.c;
    else if constexpr (M == BCS) return cpu.c;
    else if constexpr (M == BNE) return !cpu.z;
    else {
        static_assert(M == BEQ, "a branch without a condition");
        return cpu.z;
    }
}

// ---- Cycle sequences ----------------------------------------------------------
// The cycles of each class and addressing form, on a cycle source `C` that
// the interpreter and translated code each give:
//   c.operand(k, flags)          the instruction's byte k (1 or 2), a read cycle
//   c.read(addr, flags)          a data read cycle
//   c.write(addr, value, flags)  a data write cycle
//   c.sync()                     brings the bus's own counts up to date
// with the poll flags of bus_read (0, or LAST on an instruction's last
// cycle). The opcode fetch comes before them; the program counter is the
// caller's to set.

constexpr int kLast = CYCLE_POLL | CYCLE_LAST;

CPU_OPS_INLINE uint16_t stack_at(uint8_t s) { return static_cast<uint16_t>(0x100 | s); }

// The address cycles of a form (everything before the final access).
// Reads take the index carry's dummy read only on a carry; stores and
// read-modify-writes always take it.
template <CpuMode Mode, bool Store, class C>
CPU_OPS_INLINE uint16_t address_cycles(const C& c) {
    using enum CpuMode;
    if constexpr (Mode == ZP) {
        return c.operand(1, 0);
    } else if constexpr (Mode == ZPX || Mode == ZPY) {
        const uint8_t zp = c.operand(1, 0);
        c.read(zp, 0);
        return static_cast<uint8_t>(zp + (Mode == ZPX ? cpu.x : cpu.y));
    } else if constexpr (Mode == ABS) {
        const uint8_t lo = c.operand(1, 0);
        const uint8_t hi = c.operand(2, 0);
        return static_cast<uint16_t>(lo | hi << 8);
    } else if constexpr (Mode == ABSX || Mode == ABSY) {
        const uint8_t lo = c.operand(1, 0);
        const uint8_t hi = c.operand(2, 0);
        const unsigned sum = lo + (Mode == ABSX ? cpu.x : cpu.y);
        if (Store || sum > 0xFF) c.read(static_cast<uint16_t>(hi << 8 | (sum & 0xFF)), 0);
        return static_cast<uint16_t>((hi << 8) + sum);
    } else if constexpr (Mode == IZX) {
        const uint8_t ptr = c.operand(1, 0);
        c.read(ptr, 0);
        const uint8_t p = static_cast<uint8_t>(ptr + cpu.x);
        const uint8_t lo = c.read(p, 0);
        const uint8_t hi = c.read(static_cast<uint8_t>(p + 1), 0);
        return static_cast<uint16_t>(lo | hi << 8);
    } else {
        static_assert(Mode == IZY, "a form without address cycles");
        const uint8_t ptr = c.operand(1, 0);
        const uint8_t lo = c.read(ptr, 0);
        const uint8_t hi = c.read(static_cast<uint8_t>(ptr + 1), 0);
        const unsigned sum = lo + cpu.y;
        if (Store || sum > 0xFF) c.read(static_cast<uint16_t>(hi << 8 | (sum & 0xFF)), 0);
        return static_cast<uint16_t>((hi << 8) + sum);
    }
}

template <CpuMn Mn, CpuMode Mode, class C>
CPU_OPS_INLINE void read_cycles(const C& c) {
    if constexpr (Mode == CpuMode::IMM)
        read_effect<Mn>(c.operand(1, kLast));
    else
        read_effect<Mn>(c.read(address_cycles<Mode, false>(c), kLast));
}

// A store; returns the address written.
template <CpuMn Mn, CpuMode Mode, class C>
CPU_OPS_INLINE uint16_t store_cycles(const C& c) {
    const uint8_t v = store_value<Mn>();
    const uint16_t ea = address_cycles<Mode, true>(c);
    c.write(ea, v, kLast);
    return ea;
}

// Read, dummy write of the old value, write of the new one; returns the
// address written.
template <CpuMn Mn, CpuMode Mode, class C>
CPU_OPS_INLINE uint16_t rmw_cycles(const C& c) {
    const uint16_t ea = address_cycles<Mode, true>(c);
    const uint8_t v = c.read(ea, 0);
    c.write(ea, v, 0);
    c.write(ea, rmw_effect<Mn>(v), kLast);
    return ea;
}

template <CpuMn Mn, class C>
CPU_OPS_INLINE void implied_cycles(const C& c) {
    c.operand(1, kLast);
    implied_effect<Mn>();
}

// JMP; returns the target.
template <class C>
CPU_OPS_INLINE uint16_t jmp_cycles(const C& c) {
    const uint8_t lo = c.operand(1, 0);
    const uint8_t hi = c.operand(2, kLast);
    return static_cast<uint16_t>(lo | hi << 8);
}

// JMP (ind), whose pointer's high byte comes from the same page; returns
// the target.
template <class C>
CPU_OPS_INLINE uint16_t jmp_indirect_cycles(const C& c) {
    const uint8_t lo = c.operand(1, 0);
    const uint8_t hi = c.operand(2, 0);
    const uint16_t ptr = static_cast<uint16_t>(lo | hi << 8);
    const uint8_t tlo = c.read(ptr, 0);
    const uint8_t thi = c.read(static_cast<uint16_t>((ptr & 0xFF00) | ((ptr + 1) & 0xFF)), kLast);
    return static_cast<uint16_t>(tlo | thi << 8);
}

// JSR, pushing `ret` (its own address plus 2); returns the target.
template <class C>
CPU_OPS_INLINE uint16_t jsr_cycles(const C& c, uint16_t ret) {
    const uint8_t lo = c.operand(1, 0);
    c.read(stack_at(cpu.s), 0);
    c.write(stack_at(cpu.s), static_cast<uint8_t>(ret >> 8), 0);
    c.write(stack_at(static_cast<uint8_t>(cpu.s - 1)), static_cast<uint8_t>(ret), 0);
    const uint8_t hi = c.operand(2, kLast);
    cpu.s = static_cast<uint8_t>(cpu.s - 2);
    return static_cast<uint16_t>(lo | hi << 8);
}

// RTS; returns the new program counter.
template <class C>
CPU_OPS_INLINE uint16_t rts_cycles(const C& c) {
    c.operand(1, 0);
    c.read(stack_at(cpu.s), 0);
    const uint8_t lo = c.read(stack_at(static_cast<uint8_t>(cpu.s + 1)), 0);
    const uint8_t hi = c.read(stack_at(static_cast<uint8_t>(cpu.s + 2)), 0);
    const uint16_t ret = static_cast<uint16_t>(lo | hi << 8);
    c.read(ret, kLast);
    cpu.s = static_cast<uint8_t>(cpu.s + 2);
    return static_cast<uint16_t>(ret + 1);
}

// RTI; returns the new program counter.
template <class C>
CPU_OPS_INLINE uint16_t rti_cycles(const C& c) {
    c.operand(1, 0);
    c.read(stack_at(cpu.s), 0);
    set_p(c.read(stack_at(static_cast<uint8_t>(cpu.s + 1)), 0));
    const uint8_t lo = c.read(stack_at(static_cast<uint8_t>(cpu.s + 2)), 0);
    const uint8_t hi = c.read(stack_at(static_cast<uint8_t>(cpu.s + 3)), kLast);
    cpu.s = static_cast<uint8_t>(cpu.s + 3);
    return static_cast<uint16_t>(lo | hi << 8);
}

// PHA, PHP.
template <CpuKind K, class C>
CPU_OPS_INLINE void push_cycles(const C& c) {
    static_assert(K == CpuKind::PHA || K == CpuKind::PHP);
    c.operand(1, 0);
    c.write(stack_at(cpu.s), K == CpuKind::PHA ? cpu.a : get_p(1), kLast);
    --cpu.s;
}

// PLA, PLP.
template <CpuKind K, class C>
CPU_OPS_INLINE void pull_cycles(const C& c) {
    static_assert(K == CpuKind::PLA || K == CpuKind::PLP);
    c.operand(1, 0);
    c.read(stack_at(cpu.s), 0);
    ++cpu.s;
    const uint8_t v = c.read(stack_at(cpu.s), kLast);
    if constexpr (K == CpuKind::PLA)
        nz(cpu.a = v);
    else
        set_p(v);
}

// SHY, SHX, SHA, TAS. TAS first sets S to A AND X. After the dummy read at
// the base plus the index (in the base's page), the written value is the
// source ANDed with the base's high byte plus one, unless a DMA stole
// cycles just before that read; on an index carry the address source ANDed
// with that same byte becomes the address's high byte. Returns the address
// written.
template <CpuMn Mn, class C>
CPU_OPS_INLINE uint16_t high_store_cycles(const C& c, uint16_t base) {
    using enum CpuMn;
    static_assert(Mn == SHY || Mn == SHX || Mn == SHA || Mn == TAS);
    const unsigned sum = (base & 0xFF) + (Mn == SHY ? cpu.x : cpu.y);
    c.read(static_cast<uint16_t>((base & 0xFF00) | (sum & 0xFF)), 0);
    c.sync();  // the stall count is the bus's
    const uint8_t h1 = static_cast<uint8_t>((base >> 8) + 1);
    const uint8_t src = Mn == SHY   ? cpu.y
                        : Mn == SHX ? cpu.x
                                    : static_cast<uint8_t>(cpu.a & (cpu.x | 0xF5));
    const uint8_t addr_src = Mn == SHY ? cpu.y : cpu.x;
    const uint8_t value = static_cast<uint8_t>(src & (hw_dma_stalls ? 0xFF : h1));
    uint16_t addr = static_cast<uint16_t>((base & 0xFF00) + sum);
    if (sum > 0xFF) addr = static_cast<uint16_t>(static_cast<uint8_t>(addr_src & h1) << 8 | (addr & 0xFF));
    c.write(addr, value, kLast);
    return addr;
}

struct HighStoreAt {
    uint16_t base, addr;  // the base address, and the address written
};

// The whole instruction of a high-byte store.
template <CpuMn Mn, CpuMode Mode, class C>
CPU_OPS_INLINE HighStoreAt high_store_all_cycles(const C& c) {
    if constexpr (Mn == CpuMn::TAS) cpu.s = cpu.a & cpu.x;
    uint16_t base;
    if constexpr (Mode == CpuMode::IZY) {
        const uint8_t ptr = c.operand(1, 0);
        const uint8_t lo = c.read(ptr, 0);
        const uint8_t hi = c.read(static_cast<uint8_t>(ptr + 1), 0);
        base = static_cast<uint16_t>(lo | hi << 8);
    } else {
        const uint8_t lo = c.operand(1, 0);
        const uint8_t hi = c.operand(2, 0);
        base = static_cast<uint16_t>(lo | hi << 8);
    }
    return {base, high_store_cycles<Mn>(c, base)};
}

// ---- Bus cycles --------------------------------------------------------------
// One CPU cycle each, with the interrupt poll of `flags` (CYCLE_*: a read
// polls with either poll flag, a write with CYCLE_POLL only).

[[maybe_unused]] uint8_t bus_read(uint16_t addr, int flags) {
    hw_cycle_start(addr, kHwCycleRead);
    if (flags & 3) cpu_poll(flags);
    const uint8_t value = hw_read(addr);
    hw_cycle_finish(flags >= CYCLE_LAST);
    return value;
}

// A read of PRG ROM whose byte is known already.
[[maybe_unused]] uint8_t bus_read_rom(uint16_t addr, uint8_t value, int flags) {
    hw_cycle_start(addr, kHwCycleRead);
    if (flags & 3) cpu_poll(flags);
    hw_read_rom(addr, value);
    hw_cycle_finish(flags >= CYCLE_LAST);
    return value;
}

[[maybe_unused]] void bus_write(uint16_t addr, uint8_t value, int flags) {
    hw_cycle_start(addr, kHwCycleWrite);
    if (flags & CYCLE_POLL) cpu_poll(flags);
    hw_write(addr, value);
    hw_cycle_finish(flags >= CYCLE_LAST);
}

// The opcode fetch of a known opcode from PRG ROM; true when an interrupt
// sequence runs instead of the instruction.
[[maybe_unused]] bool bus_fetch_rom(uint16_t pc, uint8_t opcode) {
    hw_cycle_start(pc, kHwCycleRead);
    if (ziz_trace_enabled == 1)
        ziz_trace_instruction(pc, cpu.a, cpu.x, cpu.y, cpu.s, static_cast<uint8_t>(get_p(0) & 0xCF));
    hw_read_rom(pc, opcode);
    hw_cycle_finish(0);
    return cpu.irq_take || cpu.nmi_take || cpu.reset_pending;
}

// The cycle source of translated code (see the cycle sequences above): the
// instruction's bytes are known when it is translated, so its operand
// cycles are ROM reads of known bytes; with `fetched` they have run already.
struct RomCycles {
    uint16_t pc;
    uint8_t b1, b2;
    bool fetched;

    [[gnu::always_inline]] uint8_t operand(unsigned k, int flags) const {
        const uint8_t v = k == 1 ? b1 : b2;
        if (!fetched) bus_read_rom(static_cast<uint16_t>(pc + k), v, flags);
        return v;
    }
    [[gnu::always_inline]] static uint8_t read(uint16_t addr, int flags) { return bus_read(addr, flags); }
    [[gnu::always_inline]] static void write(uint16_t addr, uint8_t value, int flags) { bus_write(addr, value, flags); }
    static void sync() {}
};

}  // namespace
