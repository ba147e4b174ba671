// CRC-32, SHA-256 and SHA-1 of a buffer in memory, and the hex form of a
// SHA-1. One call hashes a whole buffer; nothing is allocated.
#pragma once

#include <cstddef>
#include <cstdint>

// The reflected CRC-32 (polynomial 0xEDB88320, the one zlib computes); 0 for
// an empty buffer.
uint32_t plinthui_crc32_compute(const uint8_t* data, size_t len);
void plinthui_sha256_compute(const uint8_t* data, size_t len, uint8_t out[32]);
void plinthui_sha1_compute(const uint8_t* data, size_t len, uint8_t out[20]);
// 40 lowercase hex digits and a terminating zero.
void plinthui_sha1_hex(const uint8_t digest[20], char out[41]);
