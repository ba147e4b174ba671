// Board-specific CHR addressing used by the render services.
#pragma once

#include <cstdint>

// Byte index into the CHR buffer of a pattern address on the MMC5 board.
uint32_t ziz_render_mmc5_chr_index(uint16_t address);
