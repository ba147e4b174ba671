// IPS, IPS32 and BPS appliers. Every length and record end is computed in
// 64 bits and checked against the patch, the source and kRomPatchMaxResult
// before it is used, so a hostile patch is refused instead of read past or
// allowed to allocate without bound.
#include "launcher/rom_patch.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "files/crc32.h"

namespace {

// Joins the bytes one by one, so neither alignment nor the machine's byte order matters: 78 56 34
// 12 gives 0x12345678. The caller makes sure four bytes are there.
uint32_t read_le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Most significant byte first: 01 02 03 gives 0x010203. More than 8 bytes would push the first
// ones out of the result; the callers here pass 2, 3 or 4.
uint64_t read_be(const uint8_t* p, size_t n) {
    uint64_t v = 0;
    for (size_t i = 0; i < n; ++i) v = v << 8 | p[i];
    return v;
}

// Grows the IPS output's room by doubling until it holds need bytes (need
// is already within cap). False when memory runs out.
bool grow_room(uint8_t** buf, size_t* room, size_t need, size_t cap) {
    if (need <= *room) return true;
    // Room must not start at 0, or doubling would never end. From 4096 with need 10000 it goes to
    // 8192, then 16384. Past half of cap it jumps straight to cap, which keeps the doubling from
    // overflowing and still covers need.
    size_t r = *room;
    while (r < need) r = (r > cap / 2) ? cap : r * 2;
    // The result goes into its own variable because a failed realloc leaves the old block alive;
    // *buf still points to it and the caller frees it.
    auto* grown = static_cast<uint8_t*>(std::realloc(*buf, r));
    if (!grown) return false;
    *buf = grown;
    *room = r;
    return true;
}

// Moves a relative BPS offset by a signed distance (bit 0 the sign) without
// leaving 0..2^64-1.
bool move_offset(uint64_t* offset, uint64_t encoded) {
    // 6 means 3 forward and 7 means 3 back. Both limits are tested before the offset changes, so a
    // refused move leaves it as it was.
    const uint64_t distance = encoded >> 1;
    if (encoded & 1) {
        if (distance > *offset) return false;
        *offset -= distance;
    } else {
        if (distance > UINT64_MAX - *offset) return false;
        *offset += distance;
    }
    return true;
}

}  // namespace

// On success the caller owns the buffer and releases it with free. On failure the outputs are left
// untouched.
bool lm_read_whole_file(const char* path, uint8_t** out, size_t* out_len) {
    if (!path || !out || !out_len) return false;
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    long size = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
    // A failed seek or ftell leaves size at -1 and ends here too. The seek back to the start must
    // succeed, or the read would begin at the end of the file.
    if (size < 0 || size > long(INT32_MAX) || std::fseek(f, 0, SEEK_SET) != 0) {
        std::fclose(f);
        return false;
    }
    // An empty file still gets one byte, since malloc(0) may return null and would look like a
    // lack of memory. It succeeds with length 0.
    auto* buf = static_cast<uint8_t*>(std::malloc(size > 0 ? size_t(size) : 1));
    if (!buf) {
        std::fclose(f);
        return false;
    }
    const bool whole = std::fread(buf, 1, size_t(size), f) == size_t(size);
    std::fclose(f);
    if (!whole) {
        std::free(buf);
        return false;
    }
    *out = buf;
    *out_len = size_t(size);
    return true;
}

// The result points into path, or to a constant ".rom", so it is not to be freed and lives no
// longer than path does.
const char* lm_path_extension(const char* path) {
    if (!path) return ".rom";
    const char* name = path;
    // Finds the file name first, so a dot in a folder does not count: "a.b/game" gives ".rom".
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\') name = p + 1;
    const char* dot = std::strrchr(name, '.');
    // At most 12 characters, dot included, are accepted as an extension.
    if (!dot || std::strlen(dot) >= 13) return ".rom";
    return dot;
}

// Looks at the leading magic only, so a nonzero answer does not mean the patch will apply. Lengths
// are tested before each comparison to stay inside the data.
int ips_detect_format(const uint8_t* data, size_t length) {
    if (!data || length < 4) return 0;
    if (length > 4 && std::memcmp(data, "PATCH", 5) == 0) return 1;
    if (length > 4 && std::memcmp(data, "IPS32", 5) == 0) return 2;
    if (std::memcmp(data, "BPS1", 4) == 0) return 3;
    return 0;
}

bool rom_patch_apply(const uint8_t* source, size_t source_length, const uint8_t* patch, size_t patch_length,
                     uint8_t** out, size_t* out_length) {
    return rom_patch_apply_within(source, source_length, patch, patch_length, out, out_length, kRomPatchMaxResult);
}

namespace {

// Copies the source into a working buffer and lays the records over it in patch order, so later
// ones overwrite earlier ones. The outputs are set only on success, and the caller then frees the
// buffer.
bool ips_apply_within(const uint8_t* source, size_t source_length, const uint8_t* patch, size_t patch_length,
                      uint8_t** out, size_t* out_length, size_t cap) {
    if (!out || !out_length || (!source && source_length) || !patch || patch_length <= 4) return false;
    size_t offset_size;
    const char* marker;
    // The smallest patch is the five-byte header plus an end marker: 5 + 3 = 8 here, 5 + 4 = 9 for
    // IPS32.
    if (patch_length >= 8 && std::memcmp(patch, "PATCH", 5) == 0) {
        offset_size = 3;
        marker = "EOF";
    } else if (patch_length >= 9 && std::memcmp(patch, "IPS32", 5) == 0) {
        offset_size = 4;
        marker = "EEOF";
    } else {
        return false;
    }
    if (source_length > cap) return false;

    // Starts above 0 even for an empty source, as grow_room needs.
    size_t room = source_length ? source_length : 4096;
    auto* buf = static_cast<uint8_t*>(std::malloc(room));
    if (!buf) return false;
    if (source_length) std::memcpy(buf, source, source_length);
    size_t length = source_length;

    size_t pos = kIpsHeaderSize;
    bool ok = true;
    while (ok) {
        // A patch that ends here, with or without its marker, is complete.
        if (patch_length - pos < offset_size || std::memcmp(patch + pos, marker, offset_size) == 0) break;
        // The marker is tested before these bytes are taken as an offset, so no record can start
        // at the offset that spells it. Whatever follows the marker is not read.
        const uint64_t offset = read_be(patch + pos, offset_size);
        pos += offset_size;
        if (patch_length - pos < 2) {
            ok = false;
            break;
        }
        const uint64_t size = read_be(patch + pos, 2);
        pos += 2;
        uint64_t count;
        const uint8_t* data = nullptr;
        uint8_t fill = 0;
        if (size) {
            if (patch_length - pos < size) {
                ok = false;
                break;
            }
            data = patch + pos;
            count = size;
            pos += size_t(size);
        } else {
            // Size 0 announces a run: a two-byte count and one fill byte. Offset 00 00 10, size 00
            // 00, count 00 04 and fill FF write four FF bytes at 0x10.
            if (patch_length - pos < 3) {
                ok = false;
                break;
            }
            count = read_be(patch + pos, 2);
            fill = patch[pos + 2];
            pos += 3;
        }
        const uint64_t end = offset + count;  // at most 2^32 + 2^16: no overflow
        if (end > cap) {
            ok = false;
            break;
        }
        // A record may start beyond the current end. With length 16, offset 32 and count 4 the
        // length becomes 36, and bytes 16 to 31 must be zeroed because fresh memory has no defined
        // content. A run with count 0 can also lengthen the output this way.
        if (end > length) {
            if (!grow_room(&buf, &room, size_t(end), cap)) {
                ok = false;
                break;
            }
            std::memset(buf + length, 0, size_t(end) - length);
            length = size_t(end);
        }
        if (data)
            std::memcpy(buf + offset, data, size_t(count));
        else
            std::memset(buf + offset, fill, size_t(count));
    }
    if (!ok) {
        std::free(buf);
        return false;
    }
    *out = buf;
    *out_length = length;
    return true;
}

}  // namespace

bool ips_apply(const uint8_t* source, size_t source_length, const uint8_t* patch, size_t patch_length, uint8_t** out,
               size_t* out_length) {
    return ips_apply_within(source, source_length, patch, patch_length, out, out_length, kRomPatchMaxResult);
}

// Seven bits per byte, lowest first, with bit 7 marking the last byte. Each continuing byte also
// adds the next place value, so 81 is 1, 00 80 is 128 and 01 81 is 1 + 128 + 128 = 257. The reader
// advances only on success and never passes limit.
bool bps_read_number(const uint8_t* patch, size_t limit, size_t* reader, uint64_t* value) {
    if (!patch || !reader || !value) return false;
    uint64_t v = 0, shift = 1;
    size_t at = *reader;
    for (int i = 0; i < kBpsNumberMaxBytes; ++i) {
        if (at >= limit) return false;
        const uint8_t b = patch[at++];
        if (i == kBpsNumberMaxBytes - 1) {
            // Only a bare stop byte keeps the value within 64 bits here.
            if (b != 0x80) return false;
            *reader = at;
            *value = v;
            return true;
        }
        uint64_t part;
        if (__builtin_mul_overflow(uint64_t(b & 0x7F), shift, &part) || __builtin_add_overflow(v, part, &v))
            return false;
        if (b & 0x80) {
            *reader = at;
            *value = v;
            return true;
        }
        if (__builtin_mul_overflow(shift, uint64_t{128}, &shift) || __builtin_add_overflow(v, shift, &v))
            return false;
    }
    return false;
}

namespace {

// Checks the patch and source checksums, then runs actions until the target is full, and hands the
// buffer over only if the finished target matches its checksum too.
bool bps_apply_within(const uint8_t* source, size_t source_length, const uint8_t* patch, size_t patch_length,
                      uint8_t** out, size_t* out_length, size_t cap) {
    // 19 bytes is the least possible: 4 of magic, three numbers of at least one byte, and 12 of
    // checksums.
    if (!out || !out_length || !patch || patch_length <= 18 || (!source && source_length) ||
        std::memcmp(patch, "BPS1", kBpsMagicSize) != 0)
        return false;
    // Also serves as the limit for numbers and carried data, so neither can run into the
    // checksums.
    const size_t footer = patch_length - kBpsFooterSize;
    const uint32_t source_crc = read_le32(patch + footer);
    const uint32_t target_crc = read_le32(patch + footer + 4);
    const uint32_t patch_crc = read_le32(patch + footer + 8);
    // The patch checksum covers everything before itself, including the other two checksums.
    if (nes_crc32(0, patch, patch_length - 4) != patch_crc) return false;
    if (nes_crc32(0, source, source_length) != source_crc) return false;

    size_t reader = kBpsMagicSize;
    uint64_t source_size, target_size, metadata_size;
    if (!bps_read_number(patch, footer, &reader, &source_size) ||
        !bps_read_number(patch, footer, &reader, &target_size) ||
        !bps_read_number(patch, footer, &reader, &metadata_size))
        return false;
    // The reader is at most footer here, so the subtraction cannot wrap.
    if (source_size != source_length || metadata_size > footer - reader) return false;
    reader += size_t(metadata_size);
    if (target_size > cap) return false;

    const size_t target_length = size_t(target_size);
    auto* target = static_cast<uint8_t*>(std::malloc(target_length ? target_length : 1));
    if (!target) return false;
    size_t written = 0;
    // Each copy kind keeps its own position from one action to the next, because the encoded moves
    // are relative to where the last copy of that kind ended.
    uint64_t source_offset = 0, target_offset = 0;
    bool ok = true;
    while (ok && written < target_length) {
        uint64_t action;
        if (!bps_read_number(patch, footer, &reader, &action)) {
            ok = false;
            break;
        }
        // The low two bits choose the action and the rest is the length less one: 13 is action 1
        // with length 3 + 1 = 4. A length is thus at least 1, so every action brings the loop
        // nearer its end.
        const uint64_t length = (action >> 2) + 1;
        if (length > target_length - written) {
            ok = false;
            break;
        }
        const size_t n = size_t(length);
        switch (action & 3) {
            case 0:  // source read: the same position in the source
                // The target may outgrow the source, so written is compared first to keep the
                // subtraction from wrapping.
                ok = written <= source_length && n <= source_length - written;
                if (ok) std::memcpy(target + written, source + written, n);
                break;
            case 1:  // target read: bytes carried in the patch
                ok = n <= footer - reader;
                if (ok) {
                    std::memcpy(target + written, patch + reader, n);
                    reader += n;
                }
                break;
            case 2: {  // source copy from a moving source offset
                uint64_t encoded;
                // The order matters: the number is read, the offset moved, and only the moved
                // offset is tested against the source.
                ok = bps_read_number(patch, footer, &reader, &encoded) && move_offset(&source_offset, encoded) &&
                     source_offset <= source_length && length <= source_length - source_offset;
                if (ok) {
                    std::memcpy(target + written, source + source_offset, n);
                    source_offset += length;
                }
                break;
            }
            default: {  // target copy from what is already written; runs may overlap themselves
                uint64_t encoded;
                // Only the start needs a test. Each byte read lies as far behind the byte being
                // written as the start lies behind written, so it has already been filled.
                ok = bps_read_number(patch, footer, &reader, &encoded) && move_offset(&target_offset, encoded) &&
                     target_offset < written;
                if (ok) {
                    // Must go forward byte by byte. With offset 0, one byte written and n = 4, the
                    // first byte is repeated four times; memcpy does not allow such overlap, and
                    // memmove would copy bytes not yet filled.
                    for (size_t i = 0; i < n; ++i) target[written + i] = target[size_t(target_offset) + i];
                    target_offset += length;
                }
                break;
            }
        }
        if (ok) written += n;
    }
    // Bytes left over between the last action and the checksums also make the patch fail.
    ok = ok && reader == footer && nes_crc32(0, target, target_length) == target_crc;
    if (!ok) {
        std::free(target);
        return false;
    }
    *out = target;
    *out_length = target_length;
    return true;
}

}  // namespace

bool bps_apply(const uint8_t* source, size_t source_length, const uint8_t* patch, size_t patch_length, uint8_t** out,
               size_t* out_length) {
    return bps_apply_within(source, source_length, patch, patch_length, out, out_length, kRomPatchMaxResult);
}

bool rom_patch_apply_within(const uint8_t* source, size_t source_length, const uint8_t* patch, size_t patch_length,
                            uint8_t** out, size_t* out_length, size_t max_result) {
    // The caller can lower the limit but not raise it above kRomPatchMaxResult.
    const size_t cap = max_result < kRomPatchMaxResult ? max_result : kRomPatchMaxResult;
    // Everything that is not BPS goes to the IPS applier, which tests the header again and refuses
    // null or unknown patches.
    if (ips_detect_format(patch, patch_length) == 3)
        return bps_apply_within(source, source_length, patch, patch_length, out, out_length, cap);
    return ips_apply_within(source, source_length, patch, patch_length, out, out_length, cap);
}
