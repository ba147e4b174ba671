// How many bytes precede the ROM body of a cartridge image: the 16-byte
// header after "NES\x1a", else a 512-byte copier header when the size is 512
// past a whole kilobyte, else none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

inline size_t ziz_image_header_size(const uint8_t* data, size_t size) {
    if (size > 16 && std::memcmp(data, "NES\x1a", 4) == 0) return 16;
    return size % 1024 == 512 ? 512 : 0;
}
