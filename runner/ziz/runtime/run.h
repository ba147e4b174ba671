// The frame runner and the dispatcher between translated code, RAM code
// views and the interpreter, with its cycle and miss counters.
#pragma once

#include <cstdint>

extern uint8_t ziz_run_native;  // 0 = interpret everything
extern uint64_t ziz_run_native_cycles;
extern uint64_t ziz_run_interp_rom_cycles;
extern uint64_t ziz_run_interp_ram_cycles;
extern uint64_t ziz_run_interp_prg_ram_cycles;
extern uint64_t ziz_run_interp_other_cycles;

// Miss counters, allocated by the caller: ziz_run_miss with
// ziz_run_miss_slots() entries, ziz_run_ram_miss with 65,536 and
// ziz_run_ram_opcodes with 65,536 x 32 bytes. Null turns counting off.
extern uint32_t* ziz_run_miss;
extern uint32_t* ziz_run_ram_miss;
extern uint8_t* ziz_run_ram_opcodes;

// Called once per frame when the PPU stops at the observe line.
extern void (*ziz_run_observer)();

struct ZizCpuState {
    uint16_t pc;
    uint8_t a, x, y, s;
    uint8_t p;  // N V - - D I Z C, bits 4 and 5 clear
    uint8_t nmi_take;
    uint8_t irq_take;
};

void ziz_run_frame();
void ziz_run_power_on();
// 0 returned to (return_pc, return_s), 1 the frame stopped, 2 the stack
// underflowed, 3 the CPU jammed.
int ziz_run_isolated(uint16_t return_pc, uint8_t return_s);

uint64_t ziz_run_miss_slots();
uint32_t ziz_run_miss_index(uint16_t address);
// Splits a miss index; either output may be null. Returns the bank.
uint32_t ziz_run_miss_decode(uint32_t index, uint32_t* bank, uint16_t* address);
void ziz_cpu_state(ZizCpuState* out);
