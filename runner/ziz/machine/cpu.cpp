/*
 * Holds the CPU record and takes it through power-on, interrupts and a jam, one bus cycle after
 * another. Power-on itself just clears the record and raises two flags; the sequence run
 * afterwards enters the shared interrupt code, which finds reset_pending set and loads the reset
 * vector. The small access, flag and arithmetic functions forward to the bus and to the
 * instruction operations.
 */
#include "machine/cpu.h"

#include <cstring>
#include <initializer_list>

#include "machine/cpu_ops.h"
#include "machine/hw_bus.h"

ZizCpu cpu;

namespace {

inline uint16_t stack_addr(uint8_t s) { return static_cast<uint16_t>(0x100 | s); }

}  // namespace

uint8_t cpu_read(uint16_t addr, int flags) { return bus_read(addr, flags); }

uint8_t cpu_read_rom(uint16_t addr, uint8_t value, int flags) { return bus_read_rom(addr, value, flags); }

void cpu_write(uint16_t addr, uint8_t value, int flags) { bus_write(addr, value, flags); }

uint8_t cpu_get_p(uint8_t b) { return get_p(b); }

void cpu_set_p(uint8_t p) { set_p(p); }

void cpu_adc(uint8_t m) { adc(m); }

void cpu_sbc(uint8_t m) { sbc(m); }

bool cpu_state_valid(const ZizCpu& c) {
    for (uint8_t v : {c.c, c.z, c.i, c.d, c.v, c.n, c.nmi_line, c.nmi_pending, c.nmi_take, c.irq_take,
                      c.reset_pending, c.jammed, c.power_on_pending})
        if (v > 1) return false;
    return true;
}

void cpu_power_on() {
    std::memset(&cpu, 0, sizeof cpu);
    cpu.reset_pending = 1;
    cpu.power_on_pending = 1;
}

void cpu_power_on_sequence() {
    cpu.power_on_pending = 0;
    // This cycle without an access stands in for the opcode fetch that precedes cpu_interrupt in a
    // normal step.
    hw_cycle_start(0, kHwCycleNone);
    hw_cycle_finish(0);
    cpu_interrupt(0);
}

void cpu_nmi_input(uint8_t level) {
    // Only a rise counts: a level that stays high gives no second NMI, and a fall leaves the
    // pending one in place.
    if (level && !cpu.nmi_line) cpu.nmi_pending = 1;
    cpu.nmi_line = level;
}

void cpu_interrupt(uint8_t is_brk) {
    const uint16_t pc = cpu.pc;
    cpu_read(is_brk ? static_cast<uint16_t>(pc + 1) : pc, 0);
    // BRK at 0x8000 returns to 0x8002; an interrupt returns to pc, whose instruction has not run
    // yet.
    const uint16_t ret = is_brk ? static_cast<uint16_t>(pc + 2) : pc;
    if (!cpu.reset_pending) {
        cpu_write(stack_addr(cpu.s), static_cast<uint8_t>(ret >> 8), 0);
        cpu.s--;
        cpu_write(stack_addr(cpu.s), static_cast<uint8_t>(ret), 0);
        cpu.s--;
    } else {
        // A reset reads instead of pushing, so the stack keeps its bytes while S still drops by 3,
        // from 0 at power-on to 0xFD.
        cpu_read(stack_addr(cpu.s), 0);
        cpu.s--;
        cpu_read(stack_addr(cpu.s), 0);
        cpu.s--;
    }
    // Cycle 5 polls NMI only; an edge seen here steers the vector.
    const uint16_t p_addr = stack_addr(cpu.s);
    if (!cpu.reset_pending) {
        hw_cycle_start(p_addr, kHwCycleWrite);
        if (cpu.nmi_pending) cpu.nmi_take = 1;
        hw_write(p_addr, cpu_get_p(is_brk));
    } else {
        hw_cycle_start(p_addr, kHwCycleRead);
        if (cpu.nmi_pending) cpu.nmi_take = 1;
        hw_read(p_addr);
    }
    hw_cycle_finish(0);
    cpu.s--;
    uint16_t vector;
    // An NMI seen by now takes over a BRK or IRQ already under way, whose P is pushed by then.
    if (cpu.nmi_take) {
        cpu.nmi_pending = 0;
        vector = 0xFFFA;
    } else {
        vector = cpu.reset_pending ? 0xFFFC : 0xFFFE;
    }
    const uint8_t lo = cpu_read(vector, 0);
    const uint8_t hi = cpu_read(static_cast<uint16_t>(vector + 1), CYCLE_LAST);
    cpu.pc = static_cast<uint16_t>(lo | hi << 8);
    cpu.nmi_take = 0;
    cpu.irq_take = 0;
    cpu.reset_pending = 0;
    cpu.i = 1;
}

void cpu_jam() {
    cpu_read(static_cast<uint16_t>(cpu.pc + 1), 0);
    cpu_read(0xFFFF, 0);
    cpu_read(0xFFFE, 0);
    cpu_read(0xFFFE, 0);
    // PC stays on the JAM opcode, and the memset of cpu_power_on clears this flag.
    cpu.jammed = 1;
}

void cpu_jam_cycle() { cpu_read(0xFFFF, 0); }
