// Board routines behind the framework's dispatch: register writes, the
// apply steps that turn registers into banking, and power-on layouts.
#pragma once

#include <cstdint>

// Discrete latch boards (2, 3, 7, 13, 66, 94) at $8000-$FFFF.
void discrete_write(uint16_t addr, uint8_t value);
void cprom_power_on();
// BNROM / NINA-001 (34): every write of $4020-$FFFF.
bool bnrom_is_nina001();
void bnrom_write(uint16_t addr, uint8_t value);

// MMC1 / MMC1A (1, 155).
void mmc1_write(uint16_t addr, uint8_t value);
void mmc1_apply();
void mmc1_power_on();

// MMC2 / MMC4 (9, 10).
void mmc2_write(uint16_t addr, uint8_t value);
void mmc2_power_on();
// Takes the pending pattern-fetch latch trigger.
void mmc2_latch_take();

// MMC3, TxSROM, TQROM (4, 118, 119) and the Namco 108 family (88, 95, 154,
// 206), which shares the MMC3 banking.
void mmc3_write(uint16_t addr, uint8_t value);
void mmc3_apply();
void mmc3_power_on();
void namco108_write(uint16_t addr, uint8_t value);
void namco108_power_on();
// Namco 109 (76).
void namco109_write(uint16_t addr, uint8_t value);
void namco109_power_on();

// The default $6000-$7FFF cartridge RAM rule.
void cart_wram_write(uint16_t addr, uint8_t value);
