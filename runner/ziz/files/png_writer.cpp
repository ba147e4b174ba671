/*
 * Writes an ARGB picture as an uncompressed PNG file and builds numbered file names. The pixels
 * are first laid out as PNG rows in one buffer, then wrapped in a second one as a zlib stream of
 * stored blocks, which needs no compressor. That stream goes out as a single IDAT chunk between
 * IHDR and IEND.
 */
#include "files/png_writer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "files/crc32.h"

namespace {

void put_be32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

// One chunk: length, type, data, CRC-32 of type and data. False when a
// write fell short.
bool chunk(FILE* f, const char* type, const uint8_t* data, uint32_t length) {
    uint8_t head[8];
    put_be32(head, length);
    std::memcpy(head + 4, type, 4);
    // The checksum runs on from the type into the data; the length field isn't part of it.
    uint32_t crc = nes_crc32(0, type, 4);
    if (length) crc = nes_crc32(crc, data, length);
    uint8_t tail[4];
    put_be32(tail, crc);
    bool ok = std::fwrite(head, 1, 8, f) == 8;
    // The write stands before ok, so it is still tried after an earlier one fell short. IEND
    // passes null data with length 0 and skips this.
    if (length) ok = std::fwrite(data, 1, length, f) == length && ok;
    return std::fwrite(tail, 1, 4, f) == 4 && ok;
}

}  // namespace

bool ziz_write_png(const char* path, const uint32_t* argb, int width, int height) {
    if (!path || !argb || width <= 0 || height <= 0) return false;
    // Three colour bytes per pixel and one filter byte in front: width 256 gives 769.
    const size_t row = 3 * static_cast<size_t>(width) + 1;
    const size_t raw_size = row * static_cast<size_t>(height);
    const size_t blocks = (raw_size + 65534) / 65535;
    // A stored block holds at most 65535 bytes and costs 5 bytes of header; 6 more are the 2-byte
    // zlib header and the 4-byte checksum. For 256 x 240, raw_size is 184560, which takes 3 blocks
    // and 184581 bytes.
    const size_t z_size = raw_size + 5 * blocks + 6;

    uint8_t* raw = static_cast<uint8_t*>(std::malloc(raw_size));
    uint8_t* z = static_cast<uint8_t*>(std::malloc(z_size));
    if (!raw || !z) {
        std::free(raw);
        std::free(z);
        return false;
    }

    uint8_t* out = raw;
    for (int y = 0; y < height; ++y) {
        *out++ = 0;  // filter: none
        // Rows follow each other without padding, and the alpha byte is dropped.
        const uint32_t* px = argb + static_cast<size_t>(y) * static_cast<size_t>(width);
        for (int x = 0; x < width; ++x) {
            *out++ = static_cast<uint8_t>(px[x] >> 16);
            *out++ = static_cast<uint8_t>(px[x] >> 8);
            *out++ = static_cast<uint8_t>(px[x]);
        }
    }

    // zlib stream of stored deflate blocks.
    size_t zp = 0;
    z[zp++] = 0x78;
    z[zp++] = 0x01;
    // Adler-32 of the uncompressed bytes, carried across all blocks; the block headers don't
    // count.
    uint32_t s1 = 1, s2 = 0;
    for (size_t pos = 0; pos < raw_size;) {
        const size_t len = raw_size - pos < 65535 ? raw_size - pos : 65535;
        const bool final_block = pos + len == raw_size;
        z[zp++] = final_block ? 1 : 0;
        z[zp++] = static_cast<uint8_t>(len);
        z[zp++] = static_cast<uint8_t>(len >> 8);
        // The format wants the length repeated as its complement, low byte first like the length
        // itself.
        z[zp++] = static_cast<uint8_t>(~len);
        z[zp++] = static_cast<uint8_t>(~len >> 8);
        std::memcpy(z + zp, raw + pos, len);
        zp += len;
        for (size_t i = 0; i < len; ++i) {
            s1 = (s1 + raw[pos + i]) % 65521;
            s2 = (s2 + s1) % 65521;
        }
        pos += len;
    }
    put_be32(z + zp, s2 << 16 | s1);
    zp += 4;

    bool ok = false;
    if (FILE* f = std::fopen(path, "wb")) {
        static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        uint8_t ihdr[13];
        put_be32(ihdr, static_cast<uint32_t>(width));
        put_be32(ihdr + 4, static_cast<uint32_t>(height));
        ihdr[8] = 8;   // bit depth
        ihdr[9] = 2;   // RGB
        ihdr[10] = 0;  // compression
        ihdr[11] = 0;  // filter
        ihdr[12] = 0;  // interlace
        ok = std::fwrite(kSignature, 1, 8, f) == 8;
        ok = chunk(f, "IHDR", ihdr, 13) && ok;
        ok = chunk(f, "IDAT", z, static_cast<uint32_t>(zp)) && ok;
        ok = chunk(f, "IEND", nullptr, 0) && ok;
        // Closing flushes buffered data, so a full disk may show up only here.
        ok = std::fclose(f) == 0 && ok;
    }
    std::free(raw);
    std::free(z);
    return ok;
}

// Puts the frame number before the extension: "out/shot.png" with frame 12 becomes
// "out/shot_00012.png". Numbers above 99999 simply get longer, and a result too long for out_size
// is cut off.
void numbered_path(char* out, size_t out_size, const char* path, long frame) {
    const char* base = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\') base = p + 1;
    // Searched only after the last separator, so a dot in a folder name isn't taken for an
    // extension: "a.b/shot" becomes "a.b/shot_00012.png".
    const char* dot = std::strrchr(base, '.');
    const int stem = static_cast<int>(dot ? dot - path : std::strlen(path));
    std::snprintf(out, out_size, "%.*s_%05ld%s", stem, path, frame, dot ? dot : ".png");
}
