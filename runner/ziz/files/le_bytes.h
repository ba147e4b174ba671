// Little-endian integers in byte buffers, as the save and state files keep
// them.
#pragma once

#include <cstdint>

// The low `bytes` bytes of v at p, lowest first.
inline void ziz_put_le(uint8_t* p, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline uint64_t ziz_get_le(const uint8_t* p, int bytes) {
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | p[i];
    return v;
}
inline void ziz_put_le32(uint8_t* p, uint32_t v) { ziz_put_le(p, v, 4); }
inline void ziz_put_le64(uint8_t* p, uint64_t v) { ziz_put_le(p, v, 8); }
inline uint32_t ziz_get_le32(const uint8_t* p) { return static_cast<uint32_t>(ziz_get_le(p, 4)); }
inline uint64_t ziz_get_le64(const uint8_t* p) { return ziz_get_le(p, 8); }
