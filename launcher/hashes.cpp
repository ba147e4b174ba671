// The launcher's digests over the runner's CRC-32 and SHA functions.
#include "launcher/hashes.h"

#include "files/crc32.h"
#include "files/sha.h"

// Buffers go straight to the shared digest routines, except that an empty CRC input returns before
// data is touched.
uint32_t plinthui_crc32_compute(const uint8_t* data, size_t len) { return len ? nes_crc32(0, data, len) : 0; }

void plinthui_sha256_compute(const uint8_t* data, size_t len, uint8_t out[32]) { ziz_sha256(data, len, out); }

void plinthui_sha1_compute(const uint8_t* data, size_t len, uint8_t out[20]) { ziz_sha1(data, len, out); }

void plinthui_sha1_hex(const uint8_t digest[20], char out[41]) {
    static const char kHex[] = "0123456789abcdef";
    for (int i = 0; i < 20; ++i) {
        // The high nibble comes first, so 0xA7 in digest[0] puts 'a' in out[0] and '7' in out[1].
        out[2 * i] = kHex[digest[i] >> 4];
        out[2 * i + 1] = kHex[digest[i] & 15];
    }
    out[40] = 0;
}
