/*
 * Builds a blank card image in memory and saves it in one call. The builder fills block 0 frame by
 * frame, sealing the structured frames with a checksum; the file function allocates the buffer,
 * runs the builder and hands the bytes to save_atomic.
 */
#include "launcher/memcard_format.h"

#include <cstdlib>
#include <cstring>

#include "files/save_atomic.h"

namespace {

constexpr size_t kDirectoryEntries = 15;  // frames 1..15
constexpr size_t kBrokenListFirst = 16;   // frames 16..35
constexpr size_t kBrokenListFrames = 20;
constexpr size_t kZeroFirst = 36;         // frames 36..62
constexpr size_t kWriteTestFrame = 63;

// The last byte becomes the XOR of the 127 before it, so seal runs after the other bytes are set.
// The header gives 0x4D ^ 0x43 = 0x0E.
void seal(uint8_t* frame) {
    uint8_t x = 0;
    for (size_t i = 0; i + 1 < kMemcardFrameSize; ++i) x ^= frame[i];
    frame[kMemcardFrameSize - 1] = x;
}

}  // namespace

void plinthui_memcard_format_image(uint8_t out[kMemcardImageSize]) {
    std::memset(out, 0xFF, kMemcardImageSize);
    uint8_t* frame = out;
    std::memset(frame, 0, kMemcardFrameSize);
    frame[0] = 'M';
    frame[1] = 'C';
    seal(frame);
    for (size_t i = 1; i <= kDirectoryEntries; ++i) {
        frame = out + i * kMemcardFrameSize;
        std::memset(frame, 0, kMemcardFrameSize);
        frame[0] = 0xA0;  // free block
        frame[8] = frame[9] = 0xFF;  // no next block
        seal(frame);
    }
    for (size_t i = kBrokenListFirst; i < kBrokenListFirst + kBrokenListFrames; ++i) {
        frame = out + i * kMemcardFrameSize;
        std::memset(frame, 0, kMemcardFrameSize);
        std::memset(frame, 0xFF, 4);  // no broken frame
        frame[8] = frame[9] = 0xFF;
        seal(frame);
    }
    // These 27 frames need no seal, since the XOR of zeros is already 0.
    std::memset(out + kZeroFirst * kMemcardFrameSize, 0, (kWriteTestFrame - kZeroFirst) * kMemcardFrameSize);
    // Copied after sealing, so the checksum comes along.
    std::memcpy(out + kWriteTestFrame * kMemcardFrameSize, out, kMemcardFrameSize);
}

int plinthui_memcard_format_file(const char* path) {
    if (!path || !path[0]) return -1;
    auto* image = static_cast<uint8_t*>(std::malloc(kMemcardImageSize));
    if (!image) return -1;
    plinthui_memcard_format_image(image);
    const int saved = save_atomic(path, image, kMemcardImageSize);
    std::free(image);
    // save_atomic reports success as nonzero; callers here get 0 for success.
    return saved ? 0 : -1;
}
