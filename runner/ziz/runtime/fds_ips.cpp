// IPS disk saves: patch apply, import and export.
#include "runtime/fds_ips.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "files/read_file.h"
#include "files/save_atomic.h"
#include "runtime/fds_save.h"

namespace {

constexpr size_t kSideBytes = 65500;
// A record's length field is two bytes, so 65535 is the longest span one record can carry.
// nes_fds_ips_diff splits longer differences at this size.
constexpr size_t kMaxRecord = 65535;
// Far above any patch of a disk image.
constexpr size_t kMaxPatchFile = 256u << 20;
// A record at this offset would read as the end marker "EOF".
constexpr size_t kEofOffset = 0x454F46;

uint32_t be24(const uint8_t* p) { return static_cast<uint32_t>(p[0]) << 16 | p[1] << 8 | p[2]; }
uint32_t be16(const uint8_t* p) { return static_cast<uint32_t>(p[0]) << 8 | p[1]; }

// Appends the low bytes of value, highest first: 0x012345 with bytes = 3 gives 01 23 45.
void push_be(std::vector<uint8_t>* out, uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out->push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// One walk over the records; apply writes them into out.
bool walk(const uint8_t* patch, size_t size, uint8_t* out, size_t* furthest, bool* eof, uint32_t* cut) {
    // Records start after the five bytes of "PATCH". The caller must have checked that size is at
    // least 8. Each step below tests the remaining length before it advances, so at never passes
    // size and size - at cannot wrap.
    size_t at = 5;
    *eof = false;
    while (true) {
        // The end marker is tested before a record header is read, because its three bytes sit
        // where an offset would and would otherwise be taken as one.
        if (size - at >= 3 && std::memcmp(patch + at, "EOF", 3) == 0) {
            *eof = true;
            // Three bytes after the marker give a size to cut the result to. Without them *cut
            // keeps the caller's value, which nes_fds_ips_apply sets to UINT32_MAX so that the
            // full size wins.
            if (size - at - 3 >= 3) *cut = be24(patch + at + 3);
            return true;
        }
        if (size - at < 5) return false;
        const uint32_t offset = be24(patch + at);
        const uint32_t length = be16(patch + at + 3);
        at += 5;
        // Length 0 marks a run: a two-byte count and one fill byte follow, in place of literal
        // data.
        if (length == 0) {
            if (size - at < 3) return false;
            const uint32_t count = be16(patch + at);
            if (out) std::memset(out + offset, patch[at + 2], count);
            *furthest = std::max<size_t>(*furthest, offset + size_t{count});
            at += 3;
        } else {
            if (size - at < length) return false;
            if (out) std::memcpy(out + offset, patch + at, length);
            *furthest = std::max<size_t>(*furthest, offset + size_t{length});
            at += length;
        }
    }
}

// Gives a block's length including its code byte. A code 3 block leaves the size of its file's
// data in *file_size, and the code 4 block after it uses that, so the caller must pass the same
// variable for all blocks of a side. An unknown code counts as one byte.
size_t block_length(const uint8_t* stream, size_t length, size_t code_at, size_t* file_size) {
    switch (stream[code_at]) {
    case 1: return 56;
    case 2: return 2;
    case 3:
        // When the two size bytes lie outside the stream, fewer than 16 bytes remain, so the
        // caller's own length test ends the side and the old *file_size is not used.
        if (code_at + 14 < length) *file_size = stream[code_at + 13] | stream[code_at + 14] << 8;
        return 16;
    case 4: return *file_size + 1;
    default: return 1;
    }
}

}  // namespace

int nes_fds_ips_apply(const uint8_t* patch, size_t patch_size, const uint8_t* image, size_t image_size, uint8_t* out,
                      size_t out_capacity, size_t* out_size) {
    // The shortest patch is "PATCH" directly followed by "EOF", 8 bytes.
    if (!patch || patch_size < 8 || std::memcmp(patch, "PATCH", 5) != 0) return 0;
    size_t furthest = image_size;
    bool eof = false;
    uint32_t cut = UINT32_MAX;
    // The first pass has a null out, so it checks every record and finds the furthest end before a
    // byte is written. Starting furthest at image_size means a patch can lengthen the image but
    // not shorten it, except through the cut.
    if (!walk(patch, patch_size, nullptr, &furthest, &eof, &cut)) return 0;
    const size_t full = furthest;
    if (out_size) *out_size = cut < full ? cut : full;
    if (!out) return 1;
    // A patch whose cut length is below its full size does not fit what the
    // measuring pass reported, and is refused.
    if (out_capacity < full) return 0;
    if (image_size) std::memcpy(out, image, image_size);
    // Bytes between the end of the image and the furthest record start as zero. With a 65500-byte
    // image and 10 bytes patched at 70000, full is 70010 and 65500 to 69999 stay zero.
    std::memset(out + image_size, 0, full - image_size);
    return walk(patch, patch_size, out, &furthest, &eof, &cut) ? 1 : 0;
}

std::vector<uint8_t> nes_fds_ips_diff(const uint8_t* original, const uint8_t* patched, size_t size) {
    std::vector<uint8_t> ips = {'P', 'A', 'T', 'C', 'H'};
    size_t i = 0;
    while (i < size) {
        if (patched[i] == original[i]) {
            ++i;
            continue;
        }
        const size_t start = i == kEofOffset ? i - 1 : i;
        size_t length = 0, run = 0;
        bool is_run = false;
        for (size_t j = start; j < size && length < kMaxRecord; ++j) {
            if (j != start && patched[j] == original[j]) break;
            const uint8_t b = patched[j];
            if (is_run) {
                if (b != patched[start]) break;
            } else {
                run = length > 0 && b == patched[j - 1] ? run + 1 : 1;
                // run equals length + 1 only while every byte of the record so far is the same.
                // From four bytes on, a run record (8 bytes) is shorter than a literal one (5 + 4
                // = 9).
                if (run == length + 1 && run >= 4) {
                    is_run = true;
                } else if (run >= 14 && run < length + 1) {
                    // Cut before the run; it begins the next record.
                    length = length + 1 - run;
                    break;
                }
            }
            ++length;
        }
        // Three bytes are enough for the offset, since fds_save_open allows at most 256 sides: 16
        // + 256 * 65500 = 16768016, below 2^24 = 16777216.
        push_be(&ips, static_cast<uint32_t>(start), 3);
        if (is_run) {
            push_be(&ips, 0, 2);
            push_be(&ips, static_cast<uint32_t>(length), 2);
            ips.push_back(patched[start]);
        } else {
            push_be(&ips, static_cast<uint32_t>(length), 2);
            ips.insert(ips.end(), patched + start, patched + start + length);
        }
        i = start + length;
    }
    ips.insert(ips.end(), {'E', 'O', 'F'});
    return ips;
}

std::vector<uint8_t> fds_plain_image(const ZizFdsImage& loaded, bool* cut) {
    *cut = false;
    std::vector<uint8_t> plain(loaded.header_offset + size_t{loaded.side_count} * kSideBytes, 0);
    if (loaded.header_offset) {
        std::memcpy(plain.data(), "FDS\x1A", 4);
        plain[4] = static_cast<uint8_t>(loaded.side_count);
    }
    for (uint32_t side = 0; side < loaded.side_count; ++side) {
        uint32_t length = 0;
        const uint8_t* stream = ziz_fds_side_stream(side, &length);
        uint8_t* out = plain.data() + loaded.header_offset + size_t{side} * kSideBytes;
        size_t written = 0, file_size = 0;
        for (size_t at = 0; stream && at < length;) {
            // A block begins after the 0x80 byte that ends its gap. A side without a further mark,
            // or with a block running past the stream, ends here and the rest of its 65500 bytes
            // stays zero.
            const uint8_t* mark = static_cast<const uint8_t*>(std::memchr(stream + at, 0x80, length - at));
            if (!mark) break;
            const size_t code_at = static_cast<size_t>(mark - stream) + 1;
            if (code_at >= length) break;
            const size_t block = block_length(stream, length, code_at, &file_size);
            if (block > length - code_at) break;
            for (size_t k = 0; k < block; ++k, ++written) {
                if (written < kSideBytes) {
                    out[written] = stream[code_at + k];
                } else {
                    *cut = true;
                }
            }
            // Steps over the block and its two check bytes. This may land past the end of the
            // stream, which the loop condition catches.
            at = code_at + block + 2;
        }
    }
    return plain;
}

bool fds_ips_import(const char* path, const ZizFdsImage& loaded, const ZizFdsOptions& options, uint32_t* replaced,
                    size_t* patch_size) {
    std::vector<uint8_t> bytes;
    if (ziz_read_file(path, kMaxPatchFile, &bytes) != ZizReadResult::ok) {
        std::fprintf(stderr, "cannot read %s\n", path);
        return false;
    }
    static const uint8_t kEmpty = 0;
    const uint8_t* patch = bytes.empty() ? &kEmpty : bytes.data();
    const size_t size = bytes.size();
    *patch_size = size;
    *replaced = 0;
    bool ok = false;
    size_t out_size = 0;
    if (nes_fds_ips_apply(patch, size, loaded.data, loaded.size, nullptr, 0, &out_size)) {
        std::vector<uint8_t> patched(out_size);
        ZizFdsImage record;
        ok = nes_fds_ips_apply(patch, size, loaded.data, loaded.size, patched.data(), patched.size(), &out_size) &&
             nes_fds_image(patched.data(), patched.size(), 0, &record) && record.side_count == loaded.side_count;
        const bool exact = options.profile != kFdsProfileMesen;
        const bool mesen_crc = options.crc == 1;
        for (uint32_t side = 0; ok && side < record.side_count; ++side) {
            // The first call, with no buffer, only yields the size. The same profile and crc
            // options as for the loaded media are used, so that an unchanged side compares equal
            // below.
            std::vector<uint8_t> stream(nes_fds_side_stream(record, side, exact, mesen_crc, nullptr, 0));
            nes_fds_side_stream(record, side, exact, mesen_crc, stream.data(), stream.size());
            uint32_t current_length = 0;
            const uint8_t* current = ziz_fds_side_stream(side, &current_length);
            if (current_length == stream.size() && std::memcmp(current, stream.data(), stream.size()) == 0) continue;
            // A refusal ends the loop, but sides set before it stay set. fds_save_open then
            // returns 0, and the program must not go on with that media.
            ok = ziz_fds_set_side_stream(side, stream.data(), static_cast<uint32_t>(stream.size()));
            if (ok) ++*replaced;
        }
    }
    if (!ok) std::fprintf(stderr, "%s is not a Mesen disk save for this image\n", path);
    return ok;
}

bool fds_ips_export(const char* path, const ZizFdsImage& loaded) {
    bool cut = false;
    const std::vector<uint8_t> plain = fds_plain_image(loaded, &cut);
    if (cut) std::fputs("--fds-export-ips: a side's blocks exceed 65500 bytes; cut there\n", stderr);
    // The diff reads both buffers up to plain.size(). That holds because fds_save_open, when given
    // an export path, refuses an image that is not exactly its header plus whole sides.
    const std::vector<uint8_t> ips = nes_fds_ips_diff(loaded.data, plain.data(), plain.size());
    if (save_atomic(path, ips.data(), ips.size()) == 1) return true;
    std::fprintf(stderr, "cannot write %s\n", path);
    return false;
}
