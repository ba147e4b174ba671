// The Disk System BIOS file: which file to use, whether it is the right one,
// and telling disk image files from cartridge files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// CRC-32 of the standard 8192-byte Disk System BIOS.
constexpr uint32_t kZizFdsStandardBiosCrc32 = 0x5E607DCFu;
constexpr uint32_t kZizFdsBiosSize = 8192;

// Where a BIOS may come from, in the order they are tried.
struct ZizBiosSources {
    const char* cli = nullptr;     // --fds-bios
    const char* config = nullptr;  // config.ini [FDS] Bios
    const char* toml = nullptr;    // the game description's [fds] bios
    uint32_t crc_override = 0;     // the game's expected CRC-32, 0 none
};

struct ZizBiosCheck {
    int32_t status = 1;  // 0 OK, 1 unreadable or none, 2 wrong file
    char path[1024] = {};
    const char* source = nullptr;
    uint64_t size = 0;
    uint32_t crc = 0;
    uint32_t expected_crc = 0;
    uint32_t expected_size = 0;
    std::vector<uint8_t> data;  // the BIOS bytes, when asked for and OK
    char message[160] = {};
};

// The BIOS path with its extension replaced by ".toml" (appended when the
// last path component has no '.').
std::string ziz_fds_bios_side_file(const char* bios_path);

// The keys of the BIOS side file (see ziz_fds_bios_side_file), each with
// whether it was given; the last line of a key wins. A missing or unreadable
// side file gives none.
struct ZizBiosSideKeys {
    bool has_crc32 = false, has_size = false, has_id_check = false, has_id_pointer = false;
    unsigned crc32 = 0, size = 0, hle_id_check = 0, hle_id_pointer = 0;
};
ZizBiosSideKeys ziz_fds_bios_side_keys(const char* bios_path);

// The expected CRC-32; *size gets the expected size. A non-zero override
// decides alone; else the side file's crc32 and size lines; else the
// standard BIOS.
uint32_t ziz_fds_bios_expected(const char* path, uint32_t crc_override, uint32_t* size);
int ziz_fds_bios_check(const char* path, uint32_t crc_override, bool keep, ZizBiosCheck* result);
int ziz_fds_bios_locate(const ZizBiosSources& sources, bool keep, ZizBiosCheck* result);

// Whether the name ends in ".qd" or ".QD" (a Quick Disk image).
bool ziz_fds_quick_disk_name(const char* path);

// Whether the file is a disk image rather than a cartridge or anything else.
bool ziz_fds_image_file(const char* path);
// Whether the bytes are a whole iNES / NES 2.0 cartridge (header, trainer,
// PRG of at least 4 KB, CHR), as the image-file test sees it.
bool ziz_fds_complete_cartridge(const uint8_t* data, size_t size);
