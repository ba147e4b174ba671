// Running hash over every instruction and bus cycle, the mixing step of all
// state hashes, and the hash and text dump of the machine's memories.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

extern uint8_t ziz_trace_enabled;
extern uint64_t ziz_trace_hash;
extern uint32_t ziz_trace_cycle;
extern FILE* ziz_trace_file;

// One closed cycle, handed to ziz_trace_cycle_hook.
struct ZizTraceCycle {
    uint32_t cycle;
    uint16_t address;
    uint8_t value;
    uint8_t data_bus;
    char kind;  // 'R', 'W' or '-'
    uint8_t is_dma;
    uint8_t is_halt;
    uint8_t last;
};
using ZizTraceCycleHook = void (*)(const ZizTraceCycle& cycle);
extern ZizTraceCycleHook ziz_trace_cycle_hook;
// Installs (or with null removes) the cycle hook. A hook sees every cycle
// with the PPU up to date, so how far the PPU may lag is worked out anew.
void ziz_trace_set_cycle_hook(ZizTraceCycleHook hook);

uint64_t ziz_trace_mix(uint64_t h, uint64_t v);

void ziz_trace_instruction(uint16_t pc, uint8_t a, uint8_t x, uint8_t y, uint8_t s, uint8_t p);
void ziz_trace_access(uint16_t address, uint8_t value, bool write);
void ziz_trace_dma(bool halt);
void ziz_trace_cycle_end(uint8_t last, uint8_t data_bus);

// Clears the per-cycle state, the hash and the cycle count.
void ziz_trace_reset();

uint64_t ziz_mem_hash(uint64_t h, const uint8_t* ram, const uint8_t* ciram, size_t ciram_len,
                      const uint8_t* oam, const uint8_t* palette, const uint8_t* chr_ram, size_t chr_len,
                      const uint8_t* wram, size_t wram_len, const uint16_t* frame);
void ziz_mem_dump(FILE* out, uint64_t cycles, const uint8_t* ram, const uint8_t* ciram, size_t ciram_len,
                  const uint8_t* oam, const uint8_t* palette, const uint8_t* chr_ram, size_t chr_len,
                  const uint8_t* wram, size_t wram_len, const uint16_t* frame);
