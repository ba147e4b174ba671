// Disk System media: recognising disk images, building the byte stream the
// drive sees on each side, the counters that disk saves rely on, media
// snapshots and the media blob of save states.
#include <cstdlib>
#include <cstring>

#include "cart/fds.h"
#include "cart/fds_internal.h"
#include "diag/trace.h"
#include "files/crc32.h"

// Turns a disk image into one byte stream per side, with lead-in, start marks, check bytes and
// gaps, and keeps the result in the global fds_media that the functions below share. nes_fds_image
// classifies the image, nes_fds_side_stream lays out a side, and ziz_fds_load_media runs it twice
// per side, first to measure and then to fill. Each side holds a live stream that may change and a
// base copy whose length and CRC identify the disk, which lets a save blob be refused over
// different media. ziz_load_fds needs the media in place before it rebuilds the cartridge record
// and powers it on.
ZizFdsMedia fds_media;

namespace {

// Side size of headered and raw images; a QD side takes the next constant instead.
constexpr uint32_t kSideBytes = 65500;
constexpr uint32_t kQdSideBytes = 65536;
// Fixed part of the blob: options at 0, side count at 20, inserted side at 24, CRC flag at 28,
// content hash at 32, write count at 40, generation at 48 and nine write-run words at 56 to 91.
// The last four bytes stay zero.
constexpr size_t kBlobHeader = 96;
const uint8_t kDiskMagic[15] = {0x01, '*', 'N', 'I', 'N', 'T', 'E', 'N', 'D', 'O', '-', 'H', 'V', 'C', '*'};

// Built byte by byte, so blobs are little-endian on every host and the pointer needs no alignment.
uint32_t get_u32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

uint64_t get_u64(const uint8_t* p) { return get_u32(p) | static_cast<uint64_t>(get_u32(p + 4)) << 32; }

void put_u32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

void put_u64(uint8_t* p, uint64_t v) {
    put_u32(p, static_cast<uint32_t>(v));
    put_u32(p + 4, static_cast<uint32_t>(v >> 32));
}

// The options as the blob stores them (20 bytes).
void options_bytes(const ZizFdsOptions& o, uint8_t out[20]) {
    // Byte 15 is written by nothing else here. Clearing it first matters because
    // fds_media_deserialize compares all 20 bytes.
    std::memset(out, 0, 20);
    put_u32(out, static_cast<uint32_t>(o.profile));
    put_u32(out + 4, static_cast<uint32_t>(o.crc));
    put_u32(out + 8, static_cast<uint32_t>(o.write_at));
    out[12] = o.crc_check;
    out[13] = o.write_protect;
    out[14] = o.qd;
    put_u32(out + 16, static_cast<uint32_t>(o.boot_side));
}

// The word order is part of the blob format. run_from fills the structure by position, so this
// list, run_from and the member order must change together.
uint32_t run_word(const ZizFdsWriteRun& r, int i) {
    const uint32_t words[9] = {r.active,      r.side,        r.start,           r.bytes,     r.changed,
                               r.block_state, r.block_start, r.block_crc_bytes, r.block_code};
    return words[i];
}

ZizFdsWriteRun run_from(const uint8_t* p) {
    return ZizFdsWriteRun{get_u32(p),      get_u32(p + 4),  get_u32(p + 8),  get_u32(p + 12), get_u32(p + 16),
                          get_u32(p + 20), get_u32(p + 24), get_u32(p + 28), get_u32(p + 32)};
}

// Accepts a partly filled table: the entries come from calloc, and free ignores the null pointers
// of sides that got no buffers.
void free_sides(ZizFdsSide* sides, uint32_t count) {
    if (!sides) return;
    for (uint32_t i = 0; i < count; ++i) {
        std::free(sides[i].stream);
        std::free(sides[i].base);
    }
    std::free(sides);
}

// Writes a stream, dropping what falls past the capacity.
struct StreamOut {
    uint8_t* buffer;
    size_t capacity;
    // Counts every byte offered, including dropped ones, so a run with a null buffer yields the
    // length to allocate.
    size_t n = 0;
    void put(uint8_t b) {
        if (buffer && n < capacity) buffer[n] = b;
        ++n;
    }
    void zeros(size_t count) {
        // The n < capacity test comes first so that capacity - n cannot wrap around.
        if (buffer && n < capacity) std::memset(buffer + n, 0, (capacity - n < count) ? capacity - n : count);
        n += count;
    }
    void bytes(const uint8_t* p, size_t count) {
        if (buffer && n < capacity) std::memcpy(buffer + n, p, (capacity - n < count) ? capacity - n : count);
        n += count;
    }
};

// Length of the block whose code is at `pos`, 0 for an unknown code.
uint32_t block_length(uint8_t code, size_t pos, bool qd, uint8_t (*byte_at)(const void*, size_t), const void* ctx) {
    uint32_t len;
    switch (code) {
        // Lengths include the code byte itself, so a file-count block is its code plus one count
        // byte.
        case 1: len = 56; break;
        case 2: len = 2; break;
        case 3: len = 16; break;
        case 4: {
            // The file size, bytes 13-14 of the file header before it (which
            // a QD image follows with its two CRC bytes).
            const size_t back = qd ? 5 : 3;
            // Too close to the start of the image there is no file header to look back at, and pos
            // - back would wrap.
            if (pos < back) {
                len = 1;
            } else {
                // The code byte plus the little-endian size: bytes 0x00 0x20 give 0x2000, so the
                // block is 8193 bytes long.
                len = 1u + (byte_at(ctx, pos - back) | static_cast<uint32_t>(byte_at(ctx, pos - back + 1)) << 8);
            }
            break;
        }
        default: return 0;
    }
    // A QD image carries two CRC bytes behind each block, and they count as part of it.
    return qd ? len + 2 : len;
}

// Context handed through block_length's untyped pointer to side_byte. side_end is an offset in the
// image, not in the side.
struct SideReader {
    const ZizFdsImage* image;
    size_t side_end;
    bool exact;
};

// Reads past the image give 0. In exact mode reads past the side do too; otherwise they run on
// into the next side's bytes.
uint8_t side_byte(const void* ctx, size_t pos) {
    const auto* r = static_cast<const SideReader*>(ctx);
    if (pos >= r->image->size) return 0;
    if (r->exact && pos >= r->side_end) return 0;
    return r->image->data[pos];
}

}  // namespace

const ZizFdsProfile kFdsProfiles[3] = {
    {kFdsByteCycles, kFdsRewindCycles, 0x2C},
    {kFdsByteCycles, kFdsRewindCycles, 0x24},
    {kFdsByteCycles, kFdsRewindCycles, 0x24},
};

// All zeros means computed CRC bytes, no forced QD layout and side 0 inserted at boot, since "no
// disk" is -1 and not 0.
void ziz_fds_default_options(ZizFdsOptions* options) {
    if (options) std::memset(options, 0, sizeof *options);
}

// Mode 3 forces the QD layout and skips the header test. The record is written on success alone
// and keeps the caller's image pointer, so the image must outlive its use.
bool nes_fds_image(const uint8_t* image, size_t size, int mode, ZizFdsImage* record) {
    if (!image || !record) return false;
    const bool force_qd = mode == 3;
    ZizFdsImage r{image, size, 0, kSideBytes, 0, 0};
    if (size >= 16 && image[0] == 'F' && image[1] == 'D' && image[2] == 'S' && image[3] == 0x1A && !force_qd) {
        r.kind = kFdsImageHeadered;
        r.header_offset = 16;
        // The count is taken from the header and not checked against the file size; side_byte
        // supplies zeros for what a short image lacks.
        r.side_count = image[4];
    } else if (size >= 15 && std::memcmp(image, kDiskMagic, sizeof kDiskMagic) == 0) {
        // A QD image keeps the disk header's two CRC bytes behind it, so the
        // file-count block's code follows at 58.
        const bool qd_by_content = size >= 59 && image[58] == 2 &&
                                   fds_crc16(kFdsCrcAfterMark, image, 56) == (image[56] | image[57] << 8);
        r.kind = force_qd || qd_by_content ? kFdsImageQd : kFdsImageRaw;
    } else if (force_qd && size > 0) {
        // When QD is forced, an image that does not start with the disk magic is accepted as well.
        r.kind = kFdsImageQd;
    } else {
        return false;
    }
    if (r.kind != kFdsImageHeadered) {
        r.side_size = r.kind == kFdsImageQd ? kQdSideBytes : kSideBytes;
        // The division drops a partial last side: 131000 raw bytes give two sides, 65499 give none
        // and are refused below.
        const size_t count = size / r.side_size;
        r.side_count = count > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(count);
    }
    if (r.side_count == 0) return false;
    *record = r;
    return true;
}

size_t nes_fds_side_stream(const ZizFdsImage& image, uint32_t side, bool exact, bool mesen_crc, uint8_t* buffer,
                           size_t capacity) {
    // Returns the full stream length whatever the capacity, or 0 for a side the image doesn't
    // have.
    if (side >= image.side_count) return 0;
    const bool qd = image.kind == kFdsImageQd;
    const size_t base = image.header_offset + static_cast<size_t>(side) * image.side_size;
    const SideReader reader{&image, base + image.side_size, exact};
    StreamOut out{buffer, capacity};
    out.zeros(kFdsLeadIn);

    // The rest of the side as it is (zeros past the image), behind one
    // start mark.
    auto raw_rest = [&](size_t from) {
        out.put(0x80);
        const size_t present = image.size < reader.side_end ? image.size : reader.side_end;
        if (from < present) out.bytes(image.data + from, present - from);
        // from stays below side_end, because the exact walk moves past a block only if it ends
        // before side_end. The subtraction therefore cannot wrap.
        out.zeros(reader.side_end - (from > present ? from : present));
    };
    size_t pos = base;
    for (;;) {
        if (exact && pos >= image.size) {
            raw_rest(pos);
            break;
        }
        const uint8_t code = side_byte(&reader, pos);
        const uint32_t len = block_length(code, pos, qd, side_byte, &reader);
        if (len == 0) {
            // The exact profiles keep the bytes behind the last known block as one raw run. The
            // other profile drops them, and the padding after the loop takes their place.
            if (exact) raw_rest(pos);
            break;
        }
        // An exact block must end strictly before the side does: with side_end 65500, a block at
        // 65000 is taken at 499 bytes but not at 500. Otherwise its last byte need only lie inside
        // the image, even if that is in the next side.
        const bool taken = exact ? pos + len < reader.side_end : pos + len - 1 < image.size;
        if (!taken) break;
        out.put(0x80);
        uint16_t crc = kFdsCrcAfterMark;
        for (size_t p = pos; p < pos + len; ++p) {
            const uint8_t b = side_byte(&reader, p);
            out.put(b);
            crc = fds_crc16_byte(crc, b);
        }
        // QD blocks already brought their CRC bytes through len, so the computed value goes unused
        // there.
        if (!qd) {
            // Low byte first, so a CRC register run on through both bytes ends at zero. With
            // mesen_crc two fixed letters stand in their place.
            out.put(mesen_crc ? 'M' : static_cast<uint8_t>(crc));
            out.put(mesen_crc ? 'b' : static_cast<uint8_t>(crc >> 8));
        }
        out.zeros(kFdsBlockGap);
        pos += len;
    }
    // Pads short sides to the image's side size, so an existing side gives a stream of at least
    // 65500 bytes.
    if (out.n < image.side_size) out.zeros(image.side_size - out.n);
    return out.n;
}

bool ziz_fds_load_media(const uint8_t* image, size_t size, const ZizFdsOptions* options) {
    ZizFdsOptions o{};
    if (options) o = *options;
    ZizFdsImage record;
    if (!nes_fds_image(image, size, o.qd ? 3 : 0, &record)) return false;
    const bool exact = fds_exact_profile(o.profile);
    const bool mesen_crc = o.crc == 1;

    // The new table is built completely before the old one is released, so a failed load leaves
    // the current disk as it was. calloc lets free_sides clean up at any stage.
    auto* sides = static_cast<ZizFdsSide*>(std::calloc(record.side_count, sizeof(ZizFdsSide)));
    if (!sides) return false;
    for (uint32_t i = 0; i < record.side_count; ++i) {
        const size_t len = nes_fds_side_stream(record, i, exact, mesen_crc, nullptr, 0);
        ZizFdsSide& s = sides[i];
        s.stream = static_cast<uint8_t*>(std::malloc(len));
        s.base = static_cast<uint8_t*>(std::malloc(len));
        // Lengths are stored in 32 bits, so a longer stream counts as a failure.
        if (!s.stream || !s.base || len > UINT32_MAX) {
            free_sides(sides, record.side_count);
            return false;
        }
        nes_fds_side_stream(record, i, exact, mesen_crc, s.stream, len);
        std::memcpy(s.base, s.stream, len);
        s.stream_len = s.base_len = static_cast<uint32_t>(len);
        s.base_crc = nes_crc32(0, s.base, len);
    }

    ZizFdsMedia& m = fds_media;
    free_sides(m.sides, m.count);
    // Resets the write count, generation, content hash and write run along with the rest; the
    // fields set below must follow this line.
    m = ZizFdsMedia{};
    m.options = o;
    m.sides = sides;
    m.count = record.side_count;
    // A boot side out of range, negative ones included, starts with no disk inserted (-1).
    m.side = o.boot_side >= 0 && static_cast<uint32_t>(o.boot_side) < m.count ? o.boot_side : -1;
    m.crc_sides = record.kind == kFdsImageQd;
    return true;
}

size_t fds_block1_offset(const uint8_t* stream, size_t length) {
    size_t i = 0;
    while (i < length && stream[i] == 0) ++i;
    // 57 bytes are the start mark plus the 56 bytes of block 1. A built stream has 3537 lead-in
    // zeros, so the mark sits at 3537 and the result is 3538. As a hit is at least 1, 0 can mean
    // "not found".
    if (length - i < 57 || stream[i] != 0x80 || stream[i + 1] != 0x01) return 0;
    return i + 1;
}

// ---------------------------------------------------------------------------
// Queries

bool ziz_is_fds() { return hw_cart_is_disk_system(); }

uint32_t ziz_fds_side_count() { return fds_media.count; }

int ziz_fds_side() { return fds_media.side; }

namespace {

// A side's live stream or its base; null past the count.
const uint8_t* side_bytes(uint32_t side, bool base, uint32_t* length) {
    const ZizFdsSide* s = side < fds_media.count ? &fds_media.sides[side] : nullptr;
    if (length) *length = s ? (base ? s->base_len : s->stream_len) : 0;
    return s ? (base ? s->base : s->stream) : nullptr;
}

}  // namespace

// Points into the live buffer. Setting a stream of another length, applying a blob with another
// length or loading media frees that buffer.
const uint8_t* ziz_fds_side_stream(uint32_t side, uint32_t* length) { return side_bytes(side, false, length); }

// The base stays as loaded: neither ziz_fds_set_side_stream nor a save blob changes it.
const uint8_t* ziz_fds_side_base(uint32_t side, uint32_t* length) { return side_bytes(side, true, length); }

uint32_t ziz_fds_disk_writes() { return fds_media.disk_writes; }

uint64_t ziz_fds_disk_generation() { return fds_media.generation; }

// The motor bit counts only for a Disk System cartridge with a side inserted.
bool ziz_fds_motor_on() { return ziz_is_fds() && fds_media.side >= 0 && hw_cart.fds.drive.motor; }

bool ziz_fds_writing() { return ziz_fds_motor_on() && fds_media.write_run.active; }

bool ziz_fds_set_side_stream(uint32_t side, const uint8_t* data, uint32_t length) {
    ZizFdsMedia& m = fds_media;
    if (!data || length == 0 || side >= m.count) return false;
    // The inserted side can't be replaced while its motor runs; other sides can.
    if (static_cast<int32_t>(side) == m.side && ziz_fds_motor_on()) return false;
    ZizFdsSide& s = m.sides[side];
    if (length != s.stream_len) {
        auto* grown = static_cast<uint8_t*>(std::malloc(length));
        // The old stream is still in place here, so a failed allocation changes nothing.
        if (!grown) return false;
        std::free(s.stream);
        s.stream = grown;
        s.stream_len = length;
        ++m.generation;
        std::memcpy(s.stream, data, length);
        // A new length moves the generation by two, changed bytes of the same length by one, and
        // identical bytes leave it alone. Compare it for inequality rather than counting edits.
        ++m.generation;
    } else if (std::memcmp(s.stream, data, length) != 0) {
        std::memcpy(s.stream, data, length);
        ++m.generation;
    }
    // Mixed in on every accepted call, even if the bytes are identical. The CRC fills the low 32
    // bits and the side starts at bit 40, so the two don't overlap; the multiplication makes the
    // order of calls matter.
    m.content_hash = (m.content_hash ^ (nes_crc32(0, data, length) | static_cast<uint64_t>(side) << 40)) * kFdsFnvPrime;
    ZizFdsDrive& d = hw_cart.fds.drive;
    // Keeps the head inside a shortened stream: position 70000 with length 68000 becomes 67999.
    // length is not 0 here, so the subtraction is fine.
    if (static_cast<int32_t>(side) == m.side && d.position >= length) d.position = length - 1;
    return true;
}

// ---------------------------------------------------------------------------
// Snapshots and the save-state blob

size_t fds_media_snapshot_size() { return sizeof(ZizFdsMedia); }

// A flat copy of the structure: it holds the side table's pointer but none of the stream bytes.
void fds_media_snapshot(uint8_t* out) { std::memcpy(out, &fds_media, sizeof fds_media); }

void fds_media_restore(const uint8_t* in) {
    // The snapshot's pointer may be stale after a media load, so the current table and count are
    // kept. Stream contents are not rolled back.
    ZizFdsSide* const sides = fds_media.sides;
    const uint32_t count = fds_media.count;
    std::memcpy(&fds_media, in, sizeof fds_media);
    fds_media.sides = sides;
    fds_media.count = count;
}

size_t fds_media_serialize(uint8_t* buffer, size_t capacity) {
    const ZizFdsMedia& m = fds_media;
    size_t size = kBlobHeader;
    for (uint32_t i = 0; i < m.count; ++i) size += 12 + static_cast<size_t>(m.sides[i].stream_len);
    // Returns the size needed without writing anything when the buffer is null or too small;
    // callers compare the result with their capacity.
    if (!buffer || capacity < size) return size;
    std::memset(buffer, 0, kBlobHeader);
    options_bytes(m.options, buffer);
    put_u32(buffer + 20, m.count);
    put_u32(buffer + 24, static_cast<uint32_t>(m.side));
    buffer[28] = m.crc_sides;
    put_u64(buffer + 32, m.content_hash);
    put_u32(buffer + 40, m.disk_writes);
    put_u64(buffer + 48, m.generation);
    for (int i = 0; i < 9; ++i) put_u32(buffer + 56 + 4 * i, run_word(m.write_run, i));
    uint8_t* p = buffer + kBlobHeader;
    for (uint32_t i = 0; i < m.count; ++i) {
        const ZizFdsSide& s = m.sides[i];
        // Only the base's length and CRC are stored, not its bytes, so the same disk must be
        // loaded before the blob is applied.
        put_u32(p, s.base_len);
        put_u32(p + 4, s.base_crc);
        put_u32(p + 8, s.stream_len);
        std::memcpy(p + 12, s.stream, s.stream_len);
        p += 12 + s.stream_len;
    }
    return size;
}

bool fds_media_deserialize(const uint8_t* blob, size_t size, bool apply) {
    ZizFdsMedia& m = fds_media;
    // Everything is checked before anything changes; with apply false the call is a pure test.
    if (!blob || size < kBlobHeader || get_u32(blob + 20) != m.count) return false;
    uint8_t options[20];
    options_bytes(m.options, options);
    // The options shape the streams, so a blob made under other options is refused.
    if (std::memcmp(blob, options, sizeof options) != 0) return false;
    const int32_t side = static_cast<int32_t>(get_u32(blob + 24));
    if (side < -1 || (side >= 0 && static_cast<uint32_t>(side) >= m.count)) return false;
    size_t off = kBlobHeader;
    for (uint32_t i = 0; i < m.count; ++i) {
        // off never exceeds size in this loop, which keeps size - off from wrapping.
        if (size - off < 12) return false;
        const uint32_t stream_len = get_u32(blob + off + 8);
        if (get_u32(blob + off) != m.sides[i].base_len || get_u32(blob + off + 4) != m.sides[i].base_crc) return false;
        off += 12;
        if (stream_len == 0 || stream_len > size - off) return false;
        off += stream_len;
    }
    // Trailing bytes make the blob invalid too.
    if (off != size) return false;
    if (!apply) return true;

    // Every buffer that must change size is had before any stream changes.
    auto** fresh = static_cast<uint8_t**>(std::calloc(m.count ? m.count : 1, sizeof(uint8_t*)));
    if (!fresh) return false;
    off = kBlobHeader;
    for (uint32_t i = 0; i < m.count; ++i) {
        const uint32_t stream_len = get_u32(blob + off + 8);
        // An entry stays null when the length is unchanged, and the side then reuses its buffer.
        if (stream_len != m.sides[i].stream_len && !(fresh[i] = static_cast<uint8_t*>(std::malloc(stream_len)))) {
            for (uint32_t j = 0; j < i; ++j) std::free(fresh[j]);
            std::free(fresh);
            return false;
        }
        off += 12 + stream_len;
    }
    off = kBlobHeader;
    for (uint32_t i = 0; i < m.count; ++i) {
        ZizFdsSide& s = m.sides[i];
        const uint32_t stream_len = get_u32(blob + off + 8);
        if (fresh[i]) {
            std::free(s.stream);
            s.stream = fresh[i];
            s.stream_len = stream_len;
        }
        std::memcpy(s.stream, blob + off + 12, stream_len);
        off += 12 + stream_len;
    }
    std::free(fresh);
    m.side = side;
    m.crc_sides = blob[28];
    m.content_hash = get_u64(blob + 32);
    m.disk_writes = get_u32(blob + 40);
    m.write_run = run_from(blob + 56);
    // The blob's stored generation is not read back. Counting on from the live value shows
    // observers that the streams may have changed.
    ++m.generation;
    return true;
}

uint64_t fds_media_hash(uint64_t h) {
    // Widened as signed before adding 1, so "no disk" (-1) becomes 0 and side 1 becomes 2, placed
    // in the top byte.
    const uint64_t side = static_cast<uint64_t>(static_cast<int64_t>(fds_media.side) + 1);
    return ziz_trace_mix(h, (side << 56) ^ fds_media.content_hash);
}

// ---------------------------------------------------------------------------
// Loading a Disk System setup

bool ziz_load_fds(const uint8_t* bios, size_t bios_size, const uint8_t* image, size_t image_size,
                  const ZizFdsOptions* options) {
    constexpr uint32_t kBios = 8192;
    constexpr uint32_t kChrRam = 8192;
    constexpr uint32_t kRam = 32768;
    if (!bios || bios_size != kBios) return false;
    ZizFdsOptions defaults;
    ziz_fds_default_options(&defaults);
    auto* prg = static_cast<uint8_t*>(std::malloc(kBios));
    auto* chr = static_cast<uint8_t*>(std::calloc(kChrRam, 1));
    // Media loading comes last among the steps that can fail, and is skipped if an allocation
    // failed, so a false return leaves the old cartridge and disk in place.
    if (!prg || !chr || !ziz_fds_load_media(image, image_size, options ? options : &defaults)) {
        std::free(prg);
        std::free(chr);
        return false;
    }
    std::memcpy(prg, bios, kBios);

    ZizCart& c = hw_cart;
    std::free(c.prg_data);
    std::free(c.chr_data);
    // Clears chr_is_ram and every member declared after it. This depends on the member order of
    // ZizCart, and the assignments below must come after it.
    std::memset(&c.chr_is_ram, 0, sizeof(ZizCart) - offsetof(ZizCart, chr_is_ram));
    c.header.prg_rom_size = kBios;
    c.header.prg_ram_size = kRam;
    c.header.chr_ram_size = kChrRam;
    c.header.vertical = 1;
    // 20 is the iNES mapper number set aside for the Disk System.
    c.header.mapper = 20;
    c.prg_data = prg;
    c.prg_len = kBios;
    c.prg_banks4k = kBios / 4096;
    c.chr_data = chr;
    c.chr_len = kChrRam;
    c.chr_banks1k = kChrRam / 1024;
    c.chr_is_ram = 1;
    c.chr_ram_len = kChrRam;
    c.mapper = 20;
    c.wram_size = kRam;
    c.mirroring = 1;
    // Must come last, once the media and the cartridge record are complete.
    hw_cart_power_on();
    return true;
}
