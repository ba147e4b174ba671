// ROM patches: IPS (three-byte offsets, "PATCH" ... "EOF"), its IPS32 form
// (four-byte offsets, "IPS32" ... "EEOF") and BPS ("BPS1" with its three
// CRC-32 checks), applied to a ROM held in memory, and the small file helpers
// the patch step of the Play button uses.
#pragma once

#include <cstddef>
#include <cstdint>

// No patch result may be larger than this; a patch asking for more (an IPS32
// record near 4 GiB, a BPS target of 2^60 bytes) is refused before anything
// of that size is allocated.
constexpr size_t kRomPatchMaxResult = size_t{256} << 20;

// Sizes of the fixed parts of the formats.
constexpr size_t kIpsHeaderSize = 5;     // "PATCH" or "IPS32"
constexpr size_t kBpsMagicSize = 4;      // "BPS1"
constexpr size_t kBpsFooterSize = 12;    // source, target and patch CRC-32
constexpr int kBpsNumberMaxBytes = 10;   // a 64-bit value in 7-bit groups
static_assert(kIpsHeaderSize == sizeof "PATCH" - 1 && kIpsHeaderSize == sizeof "IPS32" - 1);
static_assert(kBpsFooterSize == 3 * sizeof(uint32_t));
static_assert((kBpsNumberMaxBytes - 1) * 7 < 64 && kBpsNumberMaxBytes * 7 >= 64);

// Reads a whole file in binary into a malloc'd buffer (at least one byte
// long, freed by the caller). False, with nothing handed out, when the file
// does not open, its size does not fit a 32-bit signed value, or it reads
// short.
bool lm_read_whole_file(const char* path, uint8_t** out, size_t* out_len);

// The file name's extension from its last '.' when shorter than 13
// characters, else ".rom" (also for a name without '.').
const char* lm_path_extension(const char* path);

// 0 unknown, 1 "PATCH", 2 "IPS32", 3 "BPS1".
int ips_detect_format(const uint8_t* data, size_t length);

// Each applier hands back a new malloc'd buffer and its length on success;
// on failure it frees what it allocated and leaves the outputs untouched.
// The source is only read.
bool rom_patch_apply(const uint8_t* source, size_t source_length, const uint8_t* patch, size_t patch_length,
                     uint8_t** out, size_t* out_length);
// The same with a smaller result cap (max_result, at most kRomPatchMaxResult).
bool rom_patch_apply_within(const uint8_t* source, size_t source_length, const uint8_t* patch, size_t patch_length,
                            uint8_t** out, size_t* out_length, size_t max_result);
bool ips_apply(const uint8_t* source, size_t source_length, const uint8_t* patch, size_t patch_length, uint8_t** out,
               size_t* out_length);
bool bps_apply(const uint8_t* source, size_t source_length, const uint8_t* patch, size_t patch_length, uint8_t** out,
               size_t* out_length);

// One BPS variable-length number at *reader (advanced past it); every byte
// must lie before limit. At most ten bytes, the tenth exactly 0x80, and the
// value within 64 bits.
bool bps_read_number(const uint8_t* patch, size_t limit, size_t* reader, uint64_t* value);
