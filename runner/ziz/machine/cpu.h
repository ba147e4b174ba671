// The 6502 register record, interrupt sequences and the per-cycle routines
// shared by the interpreter and translated code.
#pragma once

#include <cstddef>
#include <cstdint>

struct ZizCpu {
    uint16_t pc;
    uint8_t a, x, y, s;
    uint8_t c, z, i, d, v, n;  // flags, each 0 or 1
    uint8_t nmi_line;          // NMI level at the last sample
    uint8_t nmi_pending;       // edge seen, vector not fetched yet
    uint8_t nmi_take;          // poll result: NMI after this instruction
    uint8_t irq_take;          // poll result: IRQ after this instruction
    uint8_t reset_pending;     // next sequence is a reset
    uint8_t jammed;            // JAM executed; only idle reads until power-on
    uint8_t power_on_pending;  // the frame runner runs the power-on sequence
    uint8_t pad0;
};

static_assert(sizeof(ZizCpu) == 20);
static_assert(offsetof(ZizCpu, pc) == 0);
static_assert(offsetof(ZizCpu, a) == 2);
static_assert(offsetof(ZizCpu, s) == 5);
static_assert(offsetof(ZizCpu, c) == 6);
static_assert(offsetof(ZizCpu, n) == 11);
static_assert(offsetof(ZizCpu, nmi_line) == 12);
static_assert(offsetof(ZizCpu, power_on_pending) == 18);

extern ZizCpu cpu;

// Cycle flags of cpu_read / cpu_write.
enum : int {
    CYCLE_POLL = 1,         // poll NMI and evaluate irq_take anew
    CYCLE_POLL_STICKY = 2,  // poll NMI; evaluate irq_take only while it is 0
    CYCLE_LAST = 4,         // final cycle of the instruction
};

bool hw_irq_line();

// The interrupt poll of a cycle (flags as cpu_read's). Runs after the
// cycle's ticks and before its access, so it sees the NMI edge of tick 4
// and the IRQ level of tick 7 of the same cycle.
inline void cpu_poll(int flags) {
    if (cpu.nmi_pending) cpu.nmi_take = 1;
    if ((flags & CYCLE_POLL) || ((flags & CYCLE_POLL_STICKY) && !cpu.irq_take))
        cpu.irq_take = (cpu.i == 0 && hw_irq_line()) ? 1 : 0;
}

void cpu_power_on();
// Whether a record (from a save state) holds flags and interrupt state of
// 0 or 1 only.
bool cpu_state_valid(const ZizCpu& record);
void cpu_power_on_sequence();
void cpu_nmi_input(uint8_t level);
void cpu_interrupt(uint8_t is_brk);
void cpu_jam();
void cpu_jam_cycle();

uint8_t cpu_read(uint16_t addr, int flags);
uint8_t cpu_read_rom(uint16_t addr, uint8_t value, int flags);
void cpu_write(uint16_t addr, uint8_t value, int flags);

uint8_t cpu_get_p(uint8_t b);
void cpu_set_p(uint8_t p);
void cpu_adc(uint8_t m);
void cpu_sbc(uint8_t m);

// The interpreter: one instruction, interrupt sequence or JAM sequence.
void cpu_interp_step();
// The same, but the light cycles it runs (see below) may stay owed to the
// bus, to be accounted together with those of the instructions after it.
// Only the clock, the APU's idle count and the bus record lag; memory and
// the registers are up to date. Whoever steps the interpreter this way
// calls cpu_interp_settle before anything else looks at the machine (the
// repeats below and cpu_interp_step settle by themselves).
void cpu_interp_step_owing();
void cpu_interp_settle();
// Light cycles (on by default): while the bus has no work in them, the
// interpreter's cycles that touch only internal RAM and plain PRG ROM skip
// the cycle-by-cycle bus and leave the state it would (see hw_fast.h).
// The count is of light cycles run since power-on of the program.
void cpu_interp_set_light_cycles(bool on);
extern uint64_t cpu_interp_light_cycles;
// After a step that ran a JMP to its own address in light cycles: runs the
// further passes of it that would also run light, all at once, and returns
// their number (0 after any other step). Whoever steps the interpreter
// calls it only where nothing is looked at between instructions.
uint32_t cpu_interp_repeat_self_jump();
// After a step that ran a one-byte NOP in light cycles: runs the one-byte
// NOPs that follow it and would also run light, all at once, up to the
// first address `may_enter` refuses (with none given: the first outside PRG
// ROM); returns their number.
uint32_t cpu_interp_repeat_nops(bool (*may_enter)(uint16_t pc));
