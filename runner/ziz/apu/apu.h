// The 2A03's audio unit, its two DMA engines and the controller ports, all
// kept in one record, plus the audio output path that turns the channel
// levels into host-rate samples.
#pragma once

#include <cstddef>
#include <cstdint>

#include "diag/field_table.h"
#include <cstdio>

// One length-counter unit.
struct ZizApuLength {
    uint8_t counter;
    uint8_t halt;            // latched from the register at the end of each step
    uint8_t reload_pending;  // a register write asked to load reload_value
    uint8_t reload_value;
    uint8_t enabled;         // $4015 bit
};
static_assert(sizeof(ZizApuLength) == 5);

struct ZizApuPulse {
    uint16_t period;
    uint16_t timer;
    uint8_t step;  // 0-7
    uint8_t env_start;
    uint8_t env_divider;
    uint8_t env_volume;
    uint8_t sweep_divider;
    uint8_t sweep_reload;
};
static_assert(sizeof(ZizApuPulse) == 10);

struct ZizApuTriangle {
    uint16_t period;
    uint16_t timer;
    uint8_t step;  // 0-31
    uint8_t linear;
    uint8_t linear_reload;
    uint8_t output;
};
static_assert(sizeof(ZizApuTriangle) == 8);

struct ZizApuNoise {
    uint16_t period;
    uint16_t timer;
    uint16_t lfsr;
    uint8_t env_start;
    uint8_t env_divider;
    uint8_t env_volume;
    uint8_t pad0;
};
static_assert(sizeof(ZizApuNoise) == 10);

// Saved raw (132 bytes); the offsets are part of the save format.
struct ZizApu {
    uint8_t put;  // 1 on the put half-cycle, 0 on the get half-cycle
    uint8_t five_step;
    uint8_t irq_inhibit;
    uint8_t reset_delay;  // steps until a $4017 write restarts the counter; 255 idle
    uint16_t counter;     // frame counter, CPU cycles
    uint8_t quarter;
    uint8_t half;
    uint8_t frame_irq;
    uint8_t frame_irq_clear;
    uint8_t frame_irq_out;
    ZizApuLength len[4];  // pulse 1, pulse 2, triangle, noise
    uint8_t reg[16];      // last values written to $4000-$400F

    uint8_t dmc_irq_enable;
    uint8_t dmc_loop;
    uint8_t dmc_irq;
    uint16_t dmc_rate;
    uint16_t dmc_timer;
    uint8_t dmc_level;
    uint8_t pad0;
    uint16_t dmc_sample_addr;
    uint16_t dmc_sample_len;
    uint16_t dmc_bytes;
    uint16_t dmc_addr;
    uint8_t dmc_buffer;
    uint8_t dmc_bits;
    uint8_t dmc_silent;
    uint8_t dmc_have_buffer;
    uint8_t dmc_shifter;
    uint8_t dmc_out_silent;
    uint8_t dmc_playing;
    uint8_t dmc_enable;
    uint8_t dmc_enable_delay;
    uint8_t dmc_start_delay;
    uint8_t dmc_dma_cooldown;
    uint8_t implicit_abort;
    uint8_t implicit_abort_armed;

    uint8_t dmc_dma;
    uint8_t dmc_dma_halt;
    uint8_t oam_dma;
    uint8_t oam_dma_first;
    uint8_t oam_dma_halt;
    uint8_t oam_dma_aligned;
    uint8_t oam_dma_page;
    uint8_t oam_dma_index;
    uint8_t oam_dma_value;
    uint8_t strobe;
    uint8_t strobed;
    uint8_t shift[2];
    uint8_t shift_delay[2];
    uint8_t buttons[2];

    ZizApuPulse pulse[2];
    ZizApuTriangle tri;
    ZizApuNoise noise;
};

static_assert(sizeof(ZizApu) == 132);
static_assert(offsetof(ZizApu, counter) == 4);
static_assert(offsetof(ZizApu, frame_irq_out) == 10);
static_assert(offsetof(ZizApu, len) == 11);
static_assert(offsetof(ZizApu, reg) == 31);
static_assert(offsetof(ZizApu, dmc_irq_enable) == 47);
static_assert(offsetof(ZizApu, dmc_rate) == 50);
static_assert(offsetof(ZizApu, dmc_timer) == 52);
static_assert(offsetof(ZizApu, dmc_level) == 54);
static_assert(offsetof(ZizApu, dmc_sample_addr) == 56);
static_assert(offsetof(ZizApu, dmc_addr) == 62);
static_assert(offsetof(ZizApu, dmc_buffer) == 64);
static_assert(offsetof(ZizApu, implicit_abort_armed) == 76);
static_assert(offsetof(ZizApu, dmc_dma) == 77);
static_assert(offsetof(ZizApu, oam_dma_value) == 85);
static_assert(offsetof(ZizApu, strobe) == 86);
static_assert(offsetof(ZizApu, shift) == 88);
static_assert(offsetof(ZizApu, shift_delay) == 90);
static_assert(offsetof(ZizApu, buttons) == 92);
static_assert(offsetof(ZizApu, pulse) == 94);
static_assert(offsetof(ZizApu, tri) == 114);
static_assert(offsetof(ZizApu, noise) == 122);

extern ZizApu apu;

// Rows of the hash and dump, over the first 94 bytes of the record.
using ZizApuField = ZizStateField;
constexpr size_t kApuFieldCount = 49;
extern const ZizApuField apu_fields[kApuFieldCount];

// Record lifecycle, hash and dump.
void apu_power_on();
void* apu_state_ptr(size_t* size);
// Whether a record (from a save state) holds only values the running chip
// can reach: flags 0 or 1, delays, timers and counters within their ranges,
// rates and periods from the chip's tables.
bool apu_state_valid(const ZizApu& record);
uint64_t apu_state_hash(uint64_t h);
void apu_state_dump(FILE* out);

// Per-cycle entry points of the clock and the bus.
void apu_cycle();
// Test switch: every step runs in full (no idle steps).
void apu_set_idle_steps(bool on);
void apu_sample_irq();
uint8_t apu_read_status();
void apu_write(uint16_t addr, uint8_t value);
// Beside the record, not saved: the number of coming steps that only move
// the frame counter, the DMC timer and the put/get half (no delay, flag,
// clock or output due). Cleared by everything that changes the record from
// outside the step. The bus's multi-cycle path reads it to know how far it
// may run ahead and counts down the steps it takes over (hw_fast_cycles).
extern uint32_t apu_idle_steps;

// DMA unit.
bool dma_wants_cycle();
void dma_cycle();
void dma_end_of_cycle();
bool hw_oam_dma_active();

// Controller ports. Button bits: 7 A, 6 B, 5 Select, 4 Start, 3 Up, 2 Down,
// 1 Left, 0 Right.
uint8_t apu_read_controller(int port);
void hw_set_controller(int port, uint8_t value);
uint8_t hw_get_controller(int port);

// Audio output: the mixer, the console filters and the sample ring.
void apu_audio_enable(bool on, int rate);
int apu_audio_read(int16_t* out, int max);
void apu_set_console(int console);  // 0 automatic, 1 NES, 2 Famicom
int apu_console();
void apu_debug_emit(double x);

// Debug accessors.
struct ZizApuDmcDebug {
    uint16_t addr;
    uint16_t bytes;
    uint16_t timer;
    uint8_t buffer;
    uint8_t have_buffer;
    uint8_t shifter;
    uint8_t bits;
    uint8_t out_silent;
    uint8_t playing;
    uint8_t enable;
    uint8_t dma;
};
static_assert(sizeof(ZizApuDmcDebug) == 14);

bool apu_irq_output();
uint16_t apu_noise_lfsr();
void apu_debug_set_noise(uint16_t lfsr, uint16_t timer);
void apu_debug_set_dmc_timer(uint16_t timer);
void apu_debug_dmc(ZizApuDmcDebug* out);
