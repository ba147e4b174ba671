// A freshly formatted PlayStation memory-card image: 128 KiB, a directory
// block with 15 free entries and an empty broken-frame list, then 15 save
// blocks of 0xFF.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t kMemcardFrameSize = 128;
constexpr size_t kMemcardFramesPerBlock = 64;
constexpr size_t kMemcardBlockSize = kMemcardFrameSize * kMemcardFramesPerBlock;
constexpr size_t kMemcardBlocks = 16;
constexpr size_t kMemcardImageSize = kMemcardBlockSize * kMemcardBlocks;
static_assert(kMemcardBlockSize == 8192 && kMemcardImageSize == 131072);

// Fills out with the formatted image.
void plinthui_memcard_format_image(uint8_t out[kMemcardImageSize]);

// Writes the formatted image to path (replacing the file as a whole, never
// leaving a part-written card). 0 on success, -1 for a null or empty path or
// a failed write.
int plinthui_memcard_format_file(const char* path);
