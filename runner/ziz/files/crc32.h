#pragma once

#include <cstddef>
#include <cstdint>

// CRC-32 (reflected polynomial 0xEDB88320, pre- and post-inverted),
// continued from crc; nes_crc32(0, ...) is the plain checksum.
uint32_t nes_crc32(uint32_t crc, const void* data, size_t size);
