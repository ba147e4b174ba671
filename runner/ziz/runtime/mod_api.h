// What game-side code uses to look at and change the machine: peeks and
// pokes, the registers, and 6502 routines run in a scope that is rolled
// back afterwards (isolated) or that keeps only its RAM changes (committed).
#pragma once

#include <cstdint>

struct ZizModRegs {
    uint8_t a, x, y, s;
    uint8_t p;  // C Z I D - - V N from bit 0; bit 5 reads 1, bit 4 reads 0
    uint16_t pc;
};

struct ZizModStats {
    uint64_t scopes;
    uint64_t calls;
    uint64_t failed;
    uint64_t cycles;
};

uint8_t ziz_mod_peek(uint16_t address);
bool ziz_mod_peek_ok(uint16_t address, uint8_t* out);
// Writes CPU RAM or work RAM; false for every other address.
bool ziz_mod_poke(uint16_t address, uint8_t value);
void ziz_mod_regs(ZizModRegs* out);
// Sets A, X, Y, S and the flags; not the PC.
void ziz_mod_set_regs(const ZizModRegs* regs);

bool ziz_mod_isolated();
// Bus cycles one call may spend; 0 counts as 1.
void ziz_mod_set_call_budget(uint64_t cycles);
bool ziz_mod_isolate_begin();
// Runs the routine at address until its RTS; true when it returned.
bool ziz_mod_call(uint16_t address, ZizModRegs* regs);
void ziz_mod_isolate_end();
// One call whose RAM changes and final A, X, Y and flags stay in force.
bool ziz_mod_call_commit(uint16_t address, ZizModRegs* regs);
void ziz_mod_stats(ZizModStats* out);

// Moves the frame's isolated-call records into the event ring.
void ziz_mod_frame_end();
