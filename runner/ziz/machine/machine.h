// The machine's public face: power-on, battery images, identity hash,
// controllers, frames, audio and side-effect-free peeks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// CPU RAM fill at power-on: 0 pattern, 1 zeros, 2 ones.
extern int32_t ziz_ram_init;

// Powers the loaded cartridge on; align 0-3 (taken modulo 4) fixes the
// CPU/PPU phase. The CPU itself is powered on by the frame runner.
void ziz_power_on(int align);

size_t ziz_nvram_size(int slot);
bool ziz_nvram_export(int slot, uint8_t* dst, size_t size);
bool ziz_nvram_import(int slot, const uint8_t* src, size_t size);

uint32_t ziz_prg_hash();
const char* ziz_hw_name();

uint8_t* ziz_cpu_ram();
uint8_t* ziz_cart_ram(size_t* size);
uint8_t* ziz_chr_ram(size_t* size);
uint8_t* ziz_ppu_ciram(size_t* size);
uint8_t* ziz_ppu_palette();
uint8_t* ziz_ppu_oam();
bool ziz_debug_peek(uint16_t addr, uint8_t* out);

void ziz_set_controller(int port, uint8_t buttons);
uint64_t ziz_cycle_count();
const uint16_t* ziz_frame_index();
const uint32_t* ziz_frame_argb();

bool ziz_audio_enable(int rate);
int ziz_audio_read(int16_t* out, int max);
void ziz_set_console(int model);
int ziz_console();
const char* ziz_console_name(int model);

// Whole-machine hashes and dumps for comparing runs.
uint64_t ziz_mem_state_hash();
uint64_t ziz_hw_state_hash();
void ziz_mem_state_dump(FILE* out);
void ziz_hw_state_dump(FILE* out);
