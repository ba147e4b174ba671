// Disk saves: the file format, opening, the autosave clock and flushing.
#include "runtime/fds_save.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "diag/ring.h"
#include "files/crc32.h"
#include "files/le_bytes.h"
#include "files/read_file.h"
#include "files/save_atomic.h"
#include "runtime/fds_ips.h"

namespace {

// Event kinds of the ring's Disk System range.
constexpr uint16_t kEventSave = 14;
constexpr uint16_t kEventLoad = 15;

constexpr char kMagic[8] = {'P', 'L', 'F', 'D', 'S', 'A', 'V', 0x1A};
// Header layout, little-endian: magic at 0, version at 8, the identity's CRC-32 at 12, its 64-bit
// hash at 16, side bytes at 24, side count at 28, side size at 30, three option bytes from 32,
// record count at 35, and four bytes at 36 that must be zero.
constexpr size_t kHeaderSize = 40;
// Side index, stream length and CRC-32 of the stream, four bytes each; the stream itself follows.
constexpr size_t kRecordHeader = 12;
constexpr uint32_t kMaxStream = 1u << 20;
constexpr uint32_t kMaxRecords = 255;
// Every record at its largest, with room for the headers.
constexpr size_t kMaxSaveFile = (kMaxRecords + 1) * (size_t{kMaxStream} + 64);
// Counted in emulated frames: at about 60 a second, a save comes after one second of still motor,
// or after about a minute of unsaved changes if the motor does not rest.
constexpr long kStillFrames = 60;
constexpr long kUnsavedFrames = 3600;

// The paths are kept as pointers and read again at later flushes, so the caller's strings must
// outlive the session.
struct SaveContext {
    const char* save_path = nullptr;
    const char* export_path = nullptr;
    const char* import_path = nullptr;
    const uint8_t* image = nullptr;
    size_t image_size = 0;
    ZizFdsImage parse{};
    ZizFdsIdentity identity{};
    ZizFdsOptions options{};
    // The disk generation last known to be on file. Any other current value means there are
    // unsaved changes.
    uint64_t saved_generation = 0;
    long frame = 0;
    // Frame at which the unsaved clock started, or -1 while nothing is unsaved.
    long first_change = -1;
    long still_frames = 0;
    // What was put in at start, for fds_save_powered_on: kind 0 is a disk save, 1 an imported
    // patch.
    struct {
        uint32_t kind = 0;
        uint32_t sides = 0;
        uint32_t bytes = 0;
        uint8_t present = 0;
    } loaded;
    uint32_t saves = 0;
    uint32_t failures = 0;
    char status[96] = "SAVING OFF";
};

SaveContext s;

bool disk_changed() { return ziz_is_fds() && ziz_fds_disk_generation() != s.saved_generation; }

// The sides whose stream is no longer the one built at load.
std::vector<uint32_t> changed_sides() {
    std::vector<uint32_t> sides;
    // Comparing with the stream built at load, not with the last save, makes each save file
    // complete in itself. The sides come out in ascending order; fds_save_build takes the last as
    // the largest, and fds_save_check refuses any other order.
    for (uint32_t side = 0; side < ziz_fds_side_count(); ++side) {
        uint32_t length = 0, base_length = 0;
        const uint8_t* stream = ziz_fds_side_stream(side, &length);
        const uint8_t* base = ziz_fds_side_base(side, &base_length);
        if (length != base_length || (length && std::memcmp(stream, base, length) != 0)) sides.push_back(side);
    }
    return sides;
}

const char* plural(uint32_t n) { return n == 1 ? "" : "s"; }

}  // namespace

// Compared field by field because the struct can have padding bytes, which memcmp would include.
bool nes_fds_identity_equal(const ZizFdsIdentity& a, const ZizFdsIdentity& b) {
    return a.crc32 == b.crc32 && a.fnv64 == b.fnv64 && a.side_bytes == b.side_bytes && a.side_count == b.side_count &&
           a.side_size == b.side_size;
}

ZizFdsIdentity nes_fds_identity(const ZizFdsImage& image) {
    ZizFdsIdentity id{};
    const uint64_t total = static_cast<uint64_t>(image.side_count) * image.side_size;
    uint32_t crc = 0;
    // Start value of 64-bit FNV-1a; the loop below xors each byte in and then multiplies. This
    // hash and the CRC-32 run over the same bytes.
    uint64_t fnv = 0xCBF29CE484222325ull;
    static const uint8_t kZeros[4096] = {};
    for (uint64_t at = 0; at < total;) {
        const uint64_t offset = image.header_offset + at;
        const uint8_t* p;
        size_t n;
        // The header is left out, and side data the file lacks is hashed as zeros. A headerless
        // 65000-byte image with one 65500-byte side hashes its own bytes first and then 500 zeros,
        // so it has the same identity as the file padded with zeros.
        if (offset < image.size) {
            p = image.data + offset;
            n = static_cast<size_t>(std::min<uint64_t>(total - at, image.size - offset));
        } else {
            p = kZeros;
            n = static_cast<size_t>(std::min<uint64_t>(total - at, sizeof kZeros));
        }
        crc = nes_crc32(crc, p, n);
        for (size_t i = 0; i < n; ++i) fnv = (fnv ^ p[i]) * 0x100000001B3ull;
        at += n;
    }
    id.crc32 = crc;
    id.fnv64 = fnv;
    id.side_bytes = static_cast<uint32_t>(total);
    id.side_count = static_cast<uint16_t>(image.side_count);
    id.side_size = static_cast<uint16_t>(image.side_size);
    return id;
}

// On success the caller owns *out and releases it with free. On failure *out is not a usable
// buffer, but *records is set. With no changed sides the result is still a valid file of 40 + 4
// bytes, so a disk written back to its first state replaces an older save.
bool fds_save_build(uint8_t** out, size_t* out_size, uint32_t* records) {
    const std::vector<uint32_t> sides = changed_sides();
    *records = static_cast<uint32_t>(sides.size());
    // The count is one byte and a side index one byte wide: a save that cannot
    // hold every changed side is not written at all.
    if (sides.size() > kMaxRecords || (!sides.empty() && sides.back() > 255)) return false;
    std::vector<uint8_t> file(kHeaderSize, 0);
    std::memcpy(file.data(), kMagic, 8);
    ziz_put_le32(&file[8], 1);
    ziz_put_le32(&file[12], s.identity.crc32);
    ziz_put_le64(&file[16], s.identity.fnv64);
    ziz_put_le32(&file[24], s.identity.side_bytes);
    file[28] = static_cast<uint8_t>(s.identity.side_count);
    file[29] = static_cast<uint8_t>(s.identity.side_count >> 8);
    file[30] = static_cast<uint8_t>(s.identity.side_size);
    file[31] = static_cast<uint8_t>(s.identity.side_size >> 8);
    // The three option bytes are a record of how the streams were made. fds_save_check and
    // fds_save_apply do not compare them.
    file[32] = s.options.profile != kFdsProfileMesen ? 1 : 0;
    file[33] = s.options.crc == 1 ? 1 : 0;
    file[34] = s.options.write_at == 1 ? 2 : 0;
    file[35] = static_cast<uint8_t>(sides.size());
    for (uint32_t side : sides) {
        uint32_t length = 0;
        const uint8_t* stream = ziz_fds_side_stream(side, &length);
        uint8_t record[kRecordHeader];
        ziz_put_le32(record, side);
        ziz_put_le32(record + 4, length);
        ziz_put_le32(record + 8, nes_crc32(0, stream, length));
        file.insert(file.end(), record, record + kRecordHeader);
        file.insert(file.end(), stream, stream + length);
    }
    uint8_t crc[4];
    // The closing CRC covers the header and all records, so it has to be computed after everything
    // else is in place.
    ziz_put_le32(crc, nes_crc32(0, file.data(), file.size()));
    file.insert(file.end(), crc, crc + 4);
    *out = static_cast<uint8_t*>(std::malloc(file.size()));
    if (!*out) return false;
    std::memcpy(*out, file.data(), file.size());
    *out_size = file.size();
    return true;
}

// The reason starts as "corrupt or truncated", and every plain return false below leaves it so.
// Only a newer version and a foreign image set their own text.
bool fds_save_check(const uint8_t* d, size_t size, const ZizFdsIdentity& identity, const char** reason) {
    static const char* const kCorrupt = "corrupt or truncated";
    *reason = kCorrupt;
    // At least 44 bytes are needed before the fixed header offsets can be read and 4 can be taken
    // from size without wrapping.
    if (size < kHeaderSize + 4 || std::memcmp(d, kMagic, 8) != 0) return false;
    const size_t end = size - 4;
    // Checked before the version, so damage to the version field is reported as damage and not as
    // a newer file.
    if (nes_crc32(0, d, end) != ziz_get_le32(d + end)) return false;
    const uint32_t version = ziz_get_le32(d + 8);
    if (version > 1) {
        *reason = "written by a newer version";
        return false;
    }
    if (version != 1) return false;
    const uint16_t side_count = static_cast<uint16_t>(d[28] | d[29] << 8);
    if (ziz_get_le32(d + 36) != 0 || d[35] > side_count) return false;
    size_t at = kHeaderSize;
    int previous = -1;
    for (unsigned i = 0; i < d[35]; ++i) {
        // at never exceeds end, as each record is measured before it is stepped over, so the
        // unsigned difference cannot wrap.
        if (end - at < kRecordHeader) return false;
        const uint32_t index = ziz_get_le32(d + at), length = ziz_get_le32(d + at + 4), crc = ziz_get_le32(d + at + 8);
        // Indexes must rise strictly, which also rules out a side given twice.
        if (index > 255 || index >= side_count || static_cast<int>(index) <= previous) return false;
        // The record header's 12 bytes are known to fit by now, so the subtraction is in range.
        // With 100 bytes left, a stream may have at most 88.
        if (length < 1 || length > kMaxStream || end - at - kRecordHeader < length) return false;
        if (nes_crc32(0, d + at + kRecordHeader, length) != crc) return false;
        previous = static_cast<int>(index);
        at += kRecordHeader + length;
    }
    // The records must end exactly at the closing CRC; leftover bytes mean the count is wrong.
    if (at != end) return false;
    const ZizFdsIdentity header{ziz_get_le32(d + 12), ziz_get_le64(d + 16), ziz_get_le32(d + 24), side_count,
                                static_cast<uint16_t>(d[30] | d[31] << 8)};
    // The identity comes last, so only an intact file is called one for a different image.
    if (!nes_fds_identity_equal(header, identity)) {
        *reason = "made for a different disk image";
        return false;
    }
    *reason = nullptr;
    return true;
}

// Walks the records without any bounds check and so must only get data that fds_save_check has
// accepted. Sides set before a refused one stay set.
bool fds_save_apply(const uint8_t* data, uint32_t* bad_side) {
    size_t at = kHeaderSize;
    for (unsigned i = 0; i < data[35]; ++i) {
        const uint32_t index = ziz_get_le32(data + at), length = ziz_get_le32(data + at + 4);
        if (!ziz_fds_set_side_stream(index, data + at + kRecordHeader, length)) {
            *bad_side = index;
            return false;
        }
        at += kRecordHeader + length;
    }
    return true;
}

int fds_save_open(const char* save_path, const char* import_path, const char* export_path, const uint8_t* image,
                  size_t size, const ZizFdsOptions* options) {
    s = SaveContext{};
    s.save_path = save_path;
    s.import_path = import_path;
    s.export_path = export_path;
    s.image = image;
    s.image_size = size;
    if (options) s.options = *options;
    if (!nes_fds_image(image, size, s.options.qd ? 3 : 0, &s.parse)) return 0;
    s.identity = nes_fds_identity(s.parse);
    if (import_path || export_path) {
        static const char* const kWhich = "--fds-export-ips / --fds-import-ips";
        // The exact size that a patch's offsets are counted against: a headered image with two
        // sides must have 16 + 2 * 65500 = 131016 bytes.
        const size_t whole = (s.parse.kind == kFdsImageHeadered ? 16 : 0) + size_t{s.parse.side_count} * 65500;
        if (s.parse.kind == kFdsImageQd) {
            std::fprintf(stderr, "%s: Mesen 0.9.9 has no .qd saves\n", kWhich);
            return 0;
        }
        if (size != whole) {
            std::fprintf(stderr, "%s: the image is not a whole number of sides (%zu bytes)\n", kWhich, size);
            return 0;
        }
        // Patch offsets are 24 bits wide: side 257 would start past them.
        if (s.parse.side_count > 256) {
            std::fprintf(stderr, "%s: the image has more than 256 sides\n", kWhich);
            return 0;
        }
    }
    std::snprintf(s.status, sizeof s.status, "%s", save_path ? "NO SAVE YET" : "SAVING OFF");
    if (save_path) {
        std::vector<uint8_t> bytes;
        const ZizReadResult read = ziz_read_file(save_path, kMaxSaveFile, &bytes);
        // A missing file is the normal first start. Any other read failure stops the program,
        // since going on would let a later flush replace a save that was never read.
        if (read == ZizReadResult::missing) {
            std::printf("fds: no disk save yet at %s; writes will be saved there\n", save_path);
        } else if (read != ZizReadResult::ok) {
            std::fprintf(stderr, "cannot read disk save %s: %s\n", save_path,
                         read == ZizReadResult::failed ? std::strerror(errno) : ziz_read_result_text(read));
            return 0;
        } else {
            const uint8_t* data = bytes.data();
            const size_t file_size = bytes.size();
            const char* reason = nullptr;
            if (!fds_save_check(data, file_size, s.identity, &reason)) {
                std::fprintf(stderr,
                             "disk save %s is %s; not applied, left as it is (move it away to start from the "
                             "image)\n",
                             save_path, reason);
                return 0;
            }
            const unsigned records = data[35];
            uint32_t bad_side = 0;
            if (!fds_save_apply(data, &bad_side)) {
                std::fprintf(stderr, "disk save %s: side %u could not be put back\n", save_path, bad_side);
                return 0;
            }
            std::printf("fds: disk save %s: %u changed side%s put back\n", save_path, records, plural(records));
            s.loaded = {0, records, static_cast<uint32_t>(file_size), 1};
            std::snprintf(s.status, sizeof s.status, "SAVE LOADED");
        }
    }
    // Taken after the disk save is put back and before the import. Restored sides therefore count
    // as saved, while a generation change made by the import counts as unsaved and leads to a
    // flush.
    s.saved_generation = ziz_fds_disk_generation();
    if (import_path) {
        uint32_t replaced = 0;
        size_t patch_size = 0;
        if (!fds_ips_import(import_path, s.parse, s.options, &replaced, &patch_size)) return 0;
        std::printf("fds: Mesen save %s: %u side%s from it%s\n", import_path, replaced, plural(replaced),
                    save_path ? " (written to the disk save at the next save)" : "");
        // Replaces the entry of a disk save loaded above, so with both given only the import is
        // reported after power-on.
        s.loaded = {1, replaced, static_cast<uint32_t>(patch_size), 1};
        std::snprintf(s.status, sizeof s.status, "MESEN SAVE LOADED");
    }
    return 1;
}

void fds_save_frame(long frame) {
    s.frame = frame;
    // Also true again after a successful flush from elsewhere, such as an eject, so the clock
    // stops without that caller's help.
    if (!disk_changed()) {
        s.first_change = -1;
        return;
    }
    if (s.first_change < 0) {
        s.first_change = frame;
        s.still_frames = 0;
        if (s.save_path) std::snprintf(s.status, sizeof s.status, "UNSAVED");
    }
    // A running motor sets the count back to 0. The first changed frame is counted too: with the
    // motor off from frame 100 on, the flush comes at frame 159.
    s.still_frames = ziz_fds_motor_on() ? 0 : s.still_frames + 1;
    if (s.still_frames >= kStillFrames) {
        fds_save_flush(kFdsFlushMotorStill);
    } else if (frame - s.first_change >= kUnsavedFrames) {
        fds_save_flush(kFdsFlushUnsavedTooLong);
    }
}

int fds_save_flush(int reason) {
    if (!disk_changed()) return 1;
    bool ok = true;
    if (s.save_path) {
        uint8_t* file = nullptr;
        size_t file_size = 0;
        uint32_t records = 0;
        const bool written =
            fds_save_build(&file, &file_size, &records) && save_atomic(s.save_path, file, file_size) == 1;
        // When the build failed, file is still null and free does nothing.
        std::free(file);
        // The reason and the outcome share one field, the lowest bit being success: a motor-still
        // flush (1) is logged as 3 when written and 2 when not.
        ziz_ring_push_len(kEventSave, static_cast<uint16_t>(reason * 2 + (written ? 1 : 0)), records,
                          static_cast<uint32_t>(file_size));
        if (written) {
            ++s.saves;
            std::printf("[ziz disk] f=%ld saved %u changed side%s to %s\n", s.frame, records, plural(records),
                        s.save_path);
            std::fflush(stdout);
            std::snprintf(s.status, sizeof s.status, "SAVED F%ld", s.frame);
        } else {
            ++s.failures;
            std::fprintf(stderr, "cannot write disk save %s; previous file retained\n", s.save_path);
            std::snprintf(s.status, sizeof s.status, "SAVE FAILED F%ld", s.frame);
            ok = false;
        }
    }
    // Tried even if the disk save failed, so one bad path does not hold back the other file.
    if (s.export_path && !fds_ips_export(s.export_path, s.parse)) ok = false;
    // The changes count as saved only when every configured file was written. If just one failed,
    // the next flush writes both again. With no path set, the generation is simply accepted.
    if (ok) {
        s.saved_generation = ziz_fds_disk_generation();
        s.first_change = -1;
        return 1;
    }
    // Restarts both clocks, so a failing path is tried again after another 60 still frames or 3600
    // frames in all, not on every frame.
    s.first_change = s.frame;
    s.still_frames = 0;
    return 0;
}

void fds_save_powered_on() {
    if (s.loaded.present) ziz_ring_push_len(kEventLoad, static_cast<uint16_t>(s.loaded.kind), s.loaded.sides, s.loaded.bytes);
}

// Points into the shared state, so the text changes under the caller with later saves.
const char* ziz_host_disk_save_status() { return s.status; }

uint32_t fds_save_count() { return s.saves; }
const char* fds_save_path() { return s.save_path; }

// Drops unsaved changes from the books without writing them; flush first if they matter.
void fds_save_reset() { s = SaveContext{}; }
