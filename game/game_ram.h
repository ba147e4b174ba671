// The game's RAM as the game layer reads and writes it, always through the
// runtime's side-effect-free peek and poke.
#pragma once

#include <cstdint>

#include "runtime/mod_api.h"

namespace borvik {

constexpr uint16_t kRamFlags = 0x00B1;         // bit 0 sends the player on, bit 1 the hit flag
constexpr uint16_t kRamLives = 0x00B6;         // spare lives
constexpr uint16_t kRamWorld = 0x010A;         // 0-3 the four lands, 4 the Special Zones
constexpr uint16_t kRamLevel = 0x010B;         // level within the world, 0 for the first
constexpr uint16_t kRamLevelNumber = 0x010C;  // a second level counter (the Special Zones' round)
constexpr uint16_t kRamPlayer = 0x0400;        // the player object's state byte

inline uint8_t peek(uint16_t address) { return ziz_mod_peek(address); }
inline void poke(uint16_t address, uint8_t value) { ziz_mod_poke(address, value); }

}  // namespace borvik
