// Pixel access for 32-bit frames with a stride in bytes. Pixels go through
// memcpy, since a padded stride need not keep rows 4-byte aligned.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace argb_rows {

inline uint8_t* row(uint32_t* pixels, int stride, int y) {
    return reinterpret_cast<uint8_t*>(pixels) + size_t(y) * size_t(stride);
}

inline uint32_t load(const uint8_t* row, int x) {
    uint32_t v;
    memcpy(&v, row + size_t(x) * 4, 4);
    return v;
}

inline void store(uint8_t* row, int x, uint32_t v) { memcpy(row + size_t(x) * 4, &v, 4); }

}  // namespace argb_rows
