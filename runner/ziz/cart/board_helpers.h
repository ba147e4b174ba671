// The board authors' helpers: banking primitives, the latch boards' resets,
// bus conflicts, the standard battery slot, and the serial EEPROMs and bar
// code reader of the Bandai boards. For the board files of cart/ only.
#pragma once

#include <cstdint>

#include "cart/hw_cart.h"

// Banking primitives; bank numbers wrap to the buffer size.
void map_prg16(int half, uint32_t bank);
void map_prg32(uint32_t bank);
void map_chr4(int half, uint32_t bank);
void map_chr8(uint32_t bank);
// 8 KB PRG bank into CPU slots 2q, 2q+1 ($8000 + q * $2000).
void map_prg8(int quarter, uint32_t bank);
// 1 KB / 2 KB CHR banks into PPU slot `slot` (a 2 KB bank fills slot, slot+1).
void map_chr1(int slot, uint32_t bank);
void map_chr2(int slot, uint32_t bank);
// The byte latched by a board with bus conflicts: the written value ANDed
// with what the cartridge drives at that address (ROM, RAM, or the data bus
// when the slot is unmapped).
uint8_t hw_cart_bus_conflict(uint16_t addr, uint8_t value);
void nrom_reset();
void cnrom_reset();
void gxrom_reset();
void uxrom_reset();
void axrom_reset();

// The slot as every board without a save memory of its own has it: the
// battery-backed part of the cartridge RAM and of the CHR RAM.
int cart_standard_save_slot(int slot, ZizCartPart out[3]);

// The board drives the EEPROM's clock and data lines at CPU cycle `cycles`
// (eeprom.cpp). A chip of size 0 is absent and ignores them.
void nes_eeprom_lines(ZizEeprom& e, bool scl, bool sda, uint64_t cycles);
// After the eighth bit of a received byte.
void nes_eeprom_received(ZizEeprom& e);
// Writes the pending page once its write cycle has ended by `cycles`.
void nes_eeprom_commit_due(ZizEeprom& e, uint64_t cycles);

// The Datach (datach.cpp): re-drives both EEPROMs from the board registers.
void datach_lines();
// The bar module under the reader now: 1 light, 0 dark or no scan.
uint8_t datach_bar_bit();
