#include "runtime/run.h"

#include "cart/hw_cart.h"
#include "diag/ring.h"
#include "machine/cpu.h"
#include "machine/hw_bus.h"
#include "machine/machine.h"
#include "runtime/disk_frame.h"
#include "runtime/hooks.h"
#include "runtime/mod_api.h"
#include "runtime/native_index.h"
#include "runtime/ramview.h"

uint8_t ziz_run_native = 1;
uint64_t ziz_run_native_cycles = 0;
uint64_t ziz_run_interp_rom_cycles = 0;
uint64_t ziz_run_interp_ram_cycles = 0;
uint64_t ziz_run_interp_prg_ram_cycles = 0;
uint64_t ziz_run_interp_other_cycles = 0;
uint32_t* ziz_run_miss = nullptr;
uint32_t* ziz_run_ram_miss = nullptr;
uint8_t* ziz_run_ram_opcodes = nullptr;
void (*ziz_run_observer)() = nullptr;

namespace {

void count_rom_miss(uint16_t pc, uint32_t times = 1) {
    // The array was sized for the cartridge loaded when it was allocated.
    const uint32_t index = ziz_run_miss_index(pc);
    if (index < ziz_run_miss_slots()) ziz_run_miss[index] += times;
}

void count_ram_miss(uint16_t pc) {
    ++ziz_run_ram_miss[pc];
    uint8_t opcode = 0;
    if (ziz_run_ram_opcodes && ziz_debug_peek(pc, &opcode))
        ziz_run_ram_opcodes[static_cast<uint32_t>(pc) * 32 + opcode / 8] |= static_cast<uint8_t>(1u << (opcode & 7));
}

// Whether the dispatcher would interpret the ROM instruction at `pc` with
// nothing else to do first: no translated code or RAM view to enter there.
[[gnu::noinline]] bool no_code_to_enter(uint16_t pc) {
    uint32_t index = 0;
    return !ziz_native_has(pc) && !ziz_ramview_code_index(pc, &index);
}

inline bool plain_rom_step(uint16_t pc) { return hw_prg_is_rom(pc) && (!ziz_run_native || no_code_to_enter(pc)); }

// The test of plain_rom_step for the NOP runs: none where every ROM
// address is plain.
bool (*rom_step_test())(uint16_t) { return ziz_run_native ? plain_rom_step : nullptr; }

void interpret() {
    const uint16_t pc = cpu.pc;
    const uint64_t before = ziz_cycle_count();
    // Classified before the step: the step may switch banks.
    if (hw_prg_is_rom(pc)) {
        if (ziz_run_miss) count_rom_miss(pc);
        cpu_interp_step();
        // With no hook to stop at, a jump to itself repeats, and a run of
        // NOPs goes on, all at once.
        if (!ziz_hooks_armed) {
            const uint32_t passes = cpu_interp_repeat_self_jump();
            if (passes && ziz_run_miss) count_rom_miss(pc, passes);
            const uint16_t from = cpu.pc;
            const uint32_t nops = cpu_interp_repeat_nops(rom_step_test());
            if (ziz_run_miss)
                for (uint32_t i = 0; i < nops; ++i) count_rom_miss(static_cast<uint16_t>(from + i));
        }
        ziz_run_interp_rom_cycles += ziz_cycle_count() - before;
        return;
    }
    const bool ram_like = pc < 0x2000 || pc >= 0x6000;
    if (ram_like) {
        if (ziz_run_ram_miss) count_ram_miss(pc);
        ziz_ramview_interp(pc);
    }
    cpu_interp_step();
    const uint64_t spent = ziz_cycle_count() - before;
    if (pc <= 0x1FFF)
        ziz_run_interp_ram_cycles += spent;
    else if (pc < 0x6000)
        ziz_run_interp_other_cycles += spent;
    else
        ziz_run_interp_prg_ram_cycles += spent;
}

// With no hook armed and no miss log kept, the ROM instructions that the
// dispatcher would only interpret run one after another here, without its
// per-instruction work; returns false when the one at the PC is not such.
bool interpret_rom_run() {
    if (ziz_hooks_armed || ziz_run_miss || cpu.jammed || !plain_rom_step(cpu.pc)) return false;
    const uint64_t before = ziz_cycle_count();
    // Light cycles stay owed from one instruction to the next: what the
    // loop looks at (the frame flag, the registers, the mapping) is up to
    // date without them, and they are accounted before it returns.
    do {
        cpu_interp_step_owing();
        // A hook can only be armed inside a step by a cycle hook, and while
        // one is set the light cycles are off, so both repeats find no room.
        cpu_interp_repeat_self_jump();
        cpu_interp_repeat_nops(rom_step_test());
    } while (!hw_frame_done && !ziz_hooks_armed && !cpu.jammed && plain_rom_step(cpu.pc));
    cpu_interp_settle();
    ziz_run_interp_rom_cycles += ziz_cycle_count() - before;
    return true;
}

void dispatch() {
    if (cpu.jammed) {
        cpu_jam_cycle();
        return;
    }
    if (ziz_run_native) {
        if (ziz_native_has(cpu.pc)) {
            const uint64_t before = ziz_cycle_count();
            ziz_native_run();
            ziz_run_native_cycles += ziz_cycle_count() - before;
            return;
        }
        const int view = ziz_ramview_find(cpu.pc);
        if (view >= 0) {
            const uint64_t before = ziz_cycle_count();
            ziz_ramview_run(view);
            const uint64_t spent = ziz_cycle_count() - before;
            ziz_run_native_cycles += spent;
            ziz_ramview_stats[0] += spent;
            return;
        }
    }
    interpret();
}

void close_frame() {
    ziz_ramview_frame_end();
    ziz_hooks_frame_end();
    ziz_mod_frame_end();
    ziz_run_disk_frame_end();
    ++ziz_ring_frame;
}

}  // namespace

void ziz_run_frame() {
    hw_frame_end_hit = 0;
    hw_frame_done = 0;
    if (cpu.power_on_pending) cpu_power_on_sequence();
    hw_sched.lazy = 1;
    hw_sched_invalidate();
    for (;;) {
        while (!hw_frame_done) {
            // Cleared even while disarmed: a stop flag left from an armed
            // moment would keep native code from ever running again.
            ziz_hook_hit = 0;
            if (ziz_hooks_armed) {
                const uint16_t pc = cpu.pc;
                if (ziz_hooks_due(pc)) {
                    hw_ppu_sync();
                    ziz_hooks_fire(pc);
                    hw_sched_invalidate();  // a hook may have changed the CPU's registers
                    if (cpu.pc == pc) ziz_hook_passed = pc;
                    continue;
                }
            }
            if (!interpret_rom_run()) dispatch();
            ziz_hook_passed = -1;
        }
        hw_ppu_sync();
        if (!hw_observe_hit) break;
        hw_observe_hit = 0;
        if (ziz_run_observer) ziz_run_observer();
        hw_sched_invalidate();
        if (hw_frame_end_hit) break;
        hw_frame_done = 0;
    }
    hw_lazy_end();
    close_frame();
}

void ziz_run_power_on() {
    cpu_power_on();
    ziz_ramview_power_on();
    ziz_run_disk_parts_install();
}

int ziz_run_isolated(uint16_t return_pc, uint8_t return_s) {
    if (cpu.pc == return_pc && cpu.s == return_s) return 0;
    for (;;) {
        if (hw_frame_done) return 1;
        if (cpu.jammed) return 3;
        if (static_cast<int8_t>(static_cast<uint8_t>(cpu.s - return_s)) > 0) return 2;
        dispatch();
        if (cpu.pc == return_pc && cpu.s == return_s) return 0;
    }
}

uint64_t ziz_run_miss_slots() { return static_cast<uint64_t>(hw_cart.prg_banks4k) * 32768u; }

uint32_t ziz_run_miss_index(uint16_t address) { return hw_prg_bank4(address) << 15 | (address & 0x7FFFu); }

uint32_t ziz_run_miss_decode(uint32_t index, uint32_t* bank, uint16_t* address) {
    const uint32_t b = index >> 15;
    if (bank) *bank = b;
    if (address) *address = static_cast<uint16_t>(index | 0x8000u);
    return b;
}

void ziz_cpu_state(ZizCpuState* out) {
    if (!out) return;
    out->pc = cpu.pc;
    out->a = cpu.a;
    out->x = cpu.x;
    out->y = cpu.y;
    out->s = cpu.s;
    out->p = static_cast<uint8_t>(cpu.n << 7 | cpu.v << 6 | cpu.d << 3 | cpu.i << 2 | cpu.z << 1 | cpu.c);
    out->nmi_take = cpu.nmi_take;
    out->irq_take = cpu.irq_take;
}
