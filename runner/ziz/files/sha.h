// SHA-256 and SHA-1 digests of a buffer in memory, in the standard
// big-endian byte order. Nothing is allocated.
#pragma once

#include <cstddef>
#include <cstdint>

void ziz_sha256(const void* data, size_t len, uint8_t out[32]);
void ziz_sha1(const void* data, size_t len, uint8_t out[20]);
