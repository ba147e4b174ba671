// Inside the board layer: the rows each family file defines, the routines
// the framework and the rows share, and the counters, watches, nametable
// routing and state pieces that rows name.
#pragma once

#include <cstdint>
#include <cstdio>

#include "cart/board_table.h"

// The rows of the supported boards, by family file.
// boards_discrete.cpp
extern const ZizBoard BOARD_NROM, BOARD_UXROM, BOARD_UN1ROM, BOARD_CNROM, BOARD_CPROM, BOARD_AXROM, BOARD_GXROM,
    BOARD_BNROM;
// boards_mmc1.cpp
extern const ZizBoard BOARD_MMC1, BOARD_MMC1A;
// boards_mmc2.cpp
extern const ZizBoard BOARD_MMC2, BOARD_MMC4;
// boards_mmc3.cpp
extern const ZizBoard BOARD_MMC3, BOARD_TXSROM, BOARD_TQROM, BOARD_DXROM, BOARD_NAMCO118_88, BOARD_NAMCO118_95,
    BOARD_NAMCO118_154, BOARD_NAMCO109;
// boards_fds.cpp
extern const ZizBoard BOARD_FDS;

// The row of a number: MAPPERS first, then BOARDS_PARTIAL, else a row with
// no parts (board_table.cpp).
const ZizBoard& cart_board_of(uint32_t mapper);

// The default $6000-$7FFF cartridge RAM rule (hw_cart.cpp).
void cart_wram_write(uint16_t addr, uint8_t value);
// The CIRAM page the mirroring (or the four-screen wiring) gives
// (cart_ppu_hooks.cpp).
uint16_t cart_mirroring_nt_a10(uint16_t vbus);

// MMC1 / MMC1A (boards_mmc1.cpp).
void mmc1_write(uint16_t addr, uint8_t value);
void mmc1_apply();
void mmc1_power_on();

// MMC3, TxSROM, TQROM (4, 118, 119) and the Namco 108 family (88, 95, 154,
// 206), which shares the MMC3 banking; Namco 109 (76) (boards_mmc3.cpp).
void mmc3_write(uint16_t addr, uint8_t value);
void mmc3_apply();
void mmc3_power_on();
void namco108_write(uint16_t addr, uint8_t value);
void namco108_power_on();
void namco109_write(uint16_t addr, uint8_t value);
void namco109_power_on();

// Counters clocked on every CPU cycle (cart_irq.cpp).
void vrc_cpu_clock();       // VRC2/4/6/7
void vrc3_cpu_clock();      // VRC3
void bandai_cpu_clock();    // 16, 153, 157, 159
void jaleco_cpu_clock();    // 18
void namco163_cpu_clock();  // 19
void ntdec_cpu_clock();     // 40
void tc0690_cpu_clock();    // 48: the IRQ delay
void rambo_cpu_clock();     // 64, 158
void h3001_cpu_clock();     // 65
void sunsoft3_cpu_clock();  // 67
void fme7_cpu_clock();      // 69
// PPU address watches (cart_irq.cpp).
void mmc3_a12_watch(uint16_t vbus);    // the MMC3 counter on filtered A12 rises
void tc0690_a12_watch(uint16_t vbus);  // the same counter, IRQ after a delay
void rambo_a12_watch(uint16_t vbus);
void oeka_kids_watch(uint16_t vbus);
void bandai153_watch(uint16_t vbus);
void datach_watch(uint16_t vbus);
// Whether ZIZ_MMC3_TRACE asks for a line per MMC3 counter clock.
bool mmc3_trace_on();

// Nametable routing (cart_ppu_hooks.cpp).
bool namco163_nt_read(uint16_t addr, bool reading, uint8_t& value);
bool namco163_nt_write(uint16_t addr, uint8_t value);
uint16_t namco163_nt_a10(uint16_t vbus);
bool sunsoft4_nt_read(uint16_t addr, bool reading, uint8_t& value);
bool sunsoft4_nt_write(uint16_t addr, uint8_t value);
bool vrc6_nt_read(uint16_t addr, bool reading, uint8_t& value);
bool vrc6_nt_write(uint16_t addr, uint8_t value);
uint16_t vrc6_nt_a10(uint16_t vbus);
uint16_t rambo158_nt_a10(uint16_t vbus);
uint16_t x1_207_nt_a10(uint16_t vbus);

// The boards' own values of the hardware hash and dump (cart_state.cpp).
void cart_hash_pattern_latch(ZizCartHash& h);  // MMC2, MMC4, Oeka Kids
void cart_hash_vrc(ZizCartHash& h);            // the VRC fields
void cart_hash_vrc6(ZizCartHash& h);           // VRC fields, VRC6 sound
void cart_hash_vrc7(ZizCartHash& h);           // VRC fields, VRC7 block
void cart_hash_mmc5(ZizCartHash& h);
void cart_hash_namco(ZizCartHash& h);
void cart_hash_jaleco(ZizCartHash& h);
void cart_hash_rambo(ZizCartHash& h);
void cart_hash_fme7(ZizCartHash& h);
void cart_hash_bandai(ZizCartHash& h);  // VRC fields, EEPROMs
void cart_hash_datach(ZizCartHash& h);  // the same, then the bar stream
void cart_dump_pattern_latch(FILE* out);
void cart_dump_vrc(FILE* out);
void cart_dump_vrc6(FILE* out);  // VRC6 sound, then the VRC fields
void cart_dump_vrc7(FILE* out);  // VRC7 block, then the VRC fields
void cart_dump_fme7(FILE* out);
