// BIOS checks and location, and the disk-image file test.
#include "runtime/fds_bios.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "cart/fds.h"
#include "files/crc32.h"
#include "files/read_file.h"

namespace {

// Finds a BIOS file and judges it by size and CRC-32, and separately decides whether a file holds
// a disk image. ziz_fds_bios_locate picks the first candidate that opens and hands it to
// ziz_fds_bios_check, which takes its expected values from ziz_fds_bios_expected and so, without
// an override, from the .toml beside the BIOS. The outcome travels in the caller's ZizBiosCheck;
// no state is kept between calls. The image test goes the other way round: it rules out a whole
// cartridge first, then lets the disk parser decide.
struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// A null or empty path gives an empty File, which callers treat like a failed open; unique_ptr
// never runs the closer on null.
File open_read(const char* path) { return File(path && *path ? std::fopen(path, "rb") : nullptr); }

void set_path(ZizBiosCheck* r, const char* path) { std::snprintf(r->path, sizeof r->path, "%s", path ? path : ""); }

// "key = 0x1234" or "key = \"0x1234\"" with any spacing around '='.
bool side_file_hex(const char* line, const char* key, unsigned* value) {
    char plain[64], quoted[64];
    // The doubled %% leaves a %x for sscanf: key "crc32" becomes " crc32 = 0x%x". A blank in a
    // scanf format matches any run of whitespace, even none.
    std::snprintf(plain, sizeof plain, " %s = 0x%%x", key);
    std::snprintf(quoted, sizeof quoted, " %s = \"0x%%x\"", key);
    return std::sscanf(line, plain, value) == 1 || std::sscanf(line, quoted, value) == 1;
}

// A side file is a few lines; anything larger is not one.
constexpr size_t kMaxSideFile = 1u << 20;
// Disk images and cartridges both stay far below this.
constexpr size_t kMaxImageFile = 256u << 20;

}  // namespace

std::string ziz_fds_bios_side_file(const char* bios_path) {
    std::string path = bios_path ? bios_path : "";
    const size_t dot = path.rfind('.');
    const size_t slash = path.find_last_of("/\\");
    // A dot before the last slash belongs to a directory and must stay: "a.b/bios" becomes
    // "a.b/bios.toml", while "a.b/bios.rom" loses ".rom" first.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) path.erase(dot);
    return path + ".toml";
}

ZizBiosSideKeys ziz_fds_bios_side_keys(const char* bios_path) {
    ZizBiosSideKeys keys;
    std::vector<uint8_t> text;
    if (!bios_path || !*bios_path ||
        ziz_read_file(ziz_fds_bios_side_file(bios_path).c_str(), kMaxSideFile, &text) != ZizReadResult::ok) {
        return keys;
    }
    // Lines of at most 256 characters; a longer one is read as several.
    for (size_t at = 0; at < text.size();) {
        char line[257];
        size_t n = 0;
        // Stops one short of the buffer so the terminator fits; a last line without a newline is
        // still parsed.
        while (n < sizeof line - 1 && at < text.size()) {
            line[n++] = static_cast<char>(text[at++]);
            if (line[n - 1] == '\n') break;
        }
        line[n] = '\0';
        unsigned value = 0;
        if (side_file_hex(line, "crc32", &value)) keys.has_crc32 = true, keys.crc32 = value;
        // The size is read as unquoted decimal, unlike the other keys, which need a 0x prefix.
        if (std::sscanf(line, " size = %u", &value) == 1) keys.has_size = true, keys.size = value;
        if (side_file_hex(line, "hle_id_check", &value)) keys.has_id_check = true, keys.hle_id_check = value;
        if (side_file_hex(line, "hle_id_pointer", &value)) keys.has_id_pointer = true, keys.hle_id_pointer = value;
    }
    return keys;
}

uint32_t ziz_fds_bios_expected(const char* path, uint32_t crc_override, uint32_t* size) {
    uint32_t expected_size = kZizFdsBiosSize;
    uint32_t crc = kZizFdsStandardBiosCrc32;
    // With an override the side file is not read at all, so its size line is ignored too and the
    // size stays 8192.
    if (crc_override != 0) {
        crc = crc_override;
    } else if (path && *path) {
        const ZizBiosSideKeys keys = ziz_fds_bios_side_keys(path);
        if (keys.has_crc32) crc = keys.crc32;
        if (keys.has_size) expected_size = keys.size;
    }
    if (size) *size = expected_size;
    return crc;
}

// Returns the status it also stores in *r. A file that opens but is empty gets status 2, not 1,
// because just a failed open counts as unreadable.
int ziz_fds_bios_check(const char* path, uint32_t crc_override, bool keep, ZizBiosCheck* r) {
    *r = ZizBiosCheck{};
    set_path(r, path);
    r->expected_crc = ziz_fds_bios_expected(path, crc_override, &r->expected_size);
    File f = open_read(path);
    if (!f) {
        r->status = 1;
        std::snprintf(r->message, sizeof r->message, "Cannot read %s", path && *path ? path : "(no file)");
        return r->status;
    }
    std::vector<uint8_t> first;
    uint32_t crc = 0;
    uint8_t chunk[kZizFdsBiosSize];
    size_t n;
    // Reads to the end even past 8192 bytes, so the size and CRC in the message describe the whole
    // file, while no more than the first 8192 bytes are held in memory.
    while ((n = std::fread(chunk, 1, sizeof chunk, f.get())) > 0) {
        if (first.size() < kZizFdsBiosSize) {
            const size_t take = std::min<size_t>(n, kZizFdsBiosSize - first.size());
            first.insert(first.end(), chunk, chunk + take);
        }
        crc = nes_crc32(crc, chunk, n);
        r->size += n;
    }
    r->crc = crc;
    // The expected size must itself be 8192: a side file that says size = 16384 makes the check
    // fail whatever the file holds. Since the real size is 8192 here, the bytes in first are the
    // complete file.
    if (r->size == kZizFdsBiosSize && r->expected_size == kZizFdsBiosSize && crc == r->expected_crc) {
        r->status = 0;
        std::snprintf(r->message, sizeof r->message, "FDS BIOS OK (CRC %08X)", crc);
        if (keep) r->data = std::move(first);
    } else {
        r->status = 2;
        std::snprintf(r->message, sizeof r->message,
                      "Not the FDS BIOS: %zu bytes, CRC %08X (expected %u bytes, CRC %08X)",
                      static_cast<size_t>(r->size), crc, r->expected_size, r->expected_crc);
    }
    return r->status;
}

// An openable candidate ends the search even when it is the wrong file: a bad config.ini choice
// returns status 2 and game.toml is not tried. Candidates that cannot be opened are skipped.
int ziz_fds_bios_locate(const ZizBiosSources& sources, bool keep, ZizBiosCheck* result) {
    struct Candidate {
        const char* path;
        const char* name;
        bool config;
    };
    Candidate candidates[2];
    size_t count = 0;
    // A command-line path shuts out the other two sources, so a mistyped one is reported instead
    // of being replaced quietly.
    const bool have_cli = sources.cli && *sources.cli;
    if (have_cli) {
        candidates[count++] = {sources.cli, "--fds-bios", false};
    } else {
        if (sources.config && *sources.config) candidates[count++] = {sources.config, "config.ini [FDS] Bios", true};
        if (sources.toml && *sources.toml) candidates[count++] = {sources.toml, "game.toml [fds] bios", false};
    }
    bool config_gone = false;
    for (size_t i = 0; i < count; ++i) {
        const Candidate& c = candidates[i];
        if (!open_read(c.path)) {
            // Remembered so that a fallback to game.toml, or the final failure, can tell the user
            // that the chosen file has disappeared.
            if (c.config) config_gone = true;
            continue;
        }
        const int status = ziz_fds_bios_check(c.path, sources.crc_override, keep, result);
        if (status == 1) continue;
        result->source = c.name;
        // A good config.ini file keeps the plain message from the check; other sources are named
        // in it.
        if (status == 0 && !c.config) {
            std::snprintf(result->message, sizeof result->message, "%sFDS BIOS OK (CRC %08X), from %s",
                          config_gone ? "The selected file is gone; " : "", result->crc, c.name);
        }
        return status;
    }
    *result = ZizBiosCheck{};
    result->status = 1;
    if (have_cli) {
        result->source = "--fds-bios";
        set_path(result, sources.cli);
        std::snprintf(result->message, sizeof result->message, "Cannot read --fds-bios %s", sources.cli);
    } else {
        std::snprintf(result->message, sizeof result->message, "%sNo FDS BIOS selected",
                      config_gone ? "The selected file is gone. " : "");
    }
    return 1;
}

bool ziz_fds_complete_cartridge(const uint8_t* d, size_t size) {
    // The size test comes first, so the header bytes up to d[9] can be read without further
    // checks.
    if (size < 16 || std::memcmp(d, "NES\x1A", 4) != 0) return false;
    // Bits 2 and 3 of byte 7 equal to binary 10 mark NES 2.0; otherwise byte 9 is left out of the
    // sizes.
    const bool nes2 = (d[7] & 0x0C) == 0x08;
    constexpr uint64_t kMaxSize = 64ull << 20;
    // PRG in 16 KB units from byte 4, CHR in 8 KB units from byte 5; NES 2.0
    // adds byte 9's nibbles, and a nibble of 15 selects the exponent form.
    auto rom_size = [&](uint8_t low, unsigned nibble, uint64_t unit, uint64_t high_unit, uint64_t* out) {
        if (nes2 && nibble == 0xF) {
            const unsigned exponent = low >> 2;
            // Bounds the shift before it is made. At 107 the result is 7 << 26, which fits in 64
            // bits and is then refused by the 64 MB limit; 57 gives 3 << 14, or 49152 bytes.
            if (low > 107) return false;
            *out = (2ull * (low & 3) + 1) << exponent;
        } else {
            *out = low * unit + (nes2 ? nibble * high_unit : 0);
        }
        return *out <= kMaxSize;
    };
    uint64_t prg = 0, chr = 0;
    if (!rom_size(d[4], d[9] & 0x0F, 16384, 4ull << 20, &prg)) return false;
    if (!rom_size(d[5], d[9] >> 4, 8192, 2ull << 20, &chr)) return false;
    if (prg < 4096) return false;
    const uint64_t trainer = (d[6] & 0x04) ? 512 : 0;
    // Extra bytes after the ROM data are accepted, but a file cut short is not a complete
    // cartridge. Both sizes are at most 64 MB, so the sum cannot overflow.
    return size >= 16 + trainer + prg + chr;
}

bool ziz_fds_quick_disk_name(const char* path) {
    const size_t len = path ? std::strlen(path) : 0;
    // Mixed case such as ".Qd" does not match. The length test keeps the pointer arithmetic inside
    // short names.
    return len >= 3 && (std::strcmp(path + len - 3, ".qd") == 0 || std::strcmp(path + len - 3, ".QD") == 0);
}

bool ziz_fds_image_file(const char* path) {
    std::vector<uint8_t> data;
    if (ziz_read_file(path, kMaxImageFile, &data) != ZizReadResult::ok || data.empty()) return false;
    // Must precede the disk parser, so that a complete cartridge is refused whatever the parser
    // would make of its bytes.
    if (ziz_fds_complete_cartridge(data.data(), data.size())) return false;
    ZizFdsImage record;
    // The name affects just the format argument; the bytes still have to be accepted by the
    // parser.
    return nes_fds_image(data.data(), data.size(), ziz_fds_quick_disk_name(path) ? 3 : 0, &record);
}
