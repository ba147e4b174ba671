// Disk System images built in memory for tests, fuzzers and benchmarks:
// headered, raw or QD, one or more sides, and the tests' disk program with
// the stand-in BIOS assembled at build time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ziztest {

enum class FdsFormat { Headered, Raw, Qd };

struct FdsFile {
    uint8_t id = 0;
    std::string name;  // up to 8 characters
    uint16_t address = 0;
    uint8_t type = 0;  // 0 program, 1 character, 2 nametable
    std::vector<uint8_t> data;
};

struct FdsSideSpec {
    uint8_t side_number = 0;  // 0 side A, 1 side B
    uint8_t disk_number = 0;
    std::vector<FdsFile> files;
};

struct FdsImageSpec {
    FdsFormat format = FdsFormat::Headered;
    std::vector<FdsSideSpec> sides;
    // QD only (the other formats get their check bytes when loaded): the
    // stored CRC of every side's last block is wrong.
    bool broken_crc = false;
    uint8_t maker = 0x5A;
    char game[3] = {'Z', 'I', 'Z'};
};

// The 56-byte disk header block of a side (block code 1 first).
std::vector<uint8_t> fds_disk_header(const FdsImageSpec& image, const FdsSideSpec& side);
// One side's data: 65500 bytes, or 65536 for QD with each block's CRC.
std::vector<uint8_t> fds_side_data(const FdsImageSpec& image, const FdsSideSpec& side);
std::vector<uint8_t> make_fds_image(const FdsImageSpec& spec);

// CRC-16 of a block as the check bytes carry it (seed 0x8408, the value
// after the start mark).
uint16_t fds_block_crc(const uint8_t* block, size_t length);

// The stand-in BIOS and the disk program, read from the build tree; empty
// when missing.
const std::vector<uint8_t>& fds_standin_bios();
const std::vector<uint8_t>& fds_disk_program();

// Stand-in BIOS addresses (also in tests/cart/fds/standin.inc).
constexpr uint16_t kFdsStandinAnchor = 0xE010;
constexpr uint16_t kFdsStandinIdPtr = 0x00;
constexpr uint16_t kFdsStandinError = 0xF6;
constexpr uint16_t kFdsStandinTimerIrqs = 0xF3;
// Disk program markers and configuration bits.
constexpr uint16_t kFdsMarkerA = 0x0400;       // $A1
constexpr uint16_t kFdsWriteResult = 0x0401;   // $A2 written, $E0 + error
constexpr uint16_t kFdsMarkerB = 0x0403;       // $B1
constexpr uint16_t kFdsRetries = 0x0404;
constexpr uint8_t kFdsLoadSideB = 1;
constexpr uint8_t kFdsWriteSave = 2;
// The save file: the third file of side A, 16 bytes, rewritten as $C0-$CF.
constexpr size_t kFdsSaveFileIndex = 2;
constexpr size_t kFdsSaveSize = 16;

// A two-sided image of the disk program: side A with the code, the
// configuration byte, the save file (16 x $55) and the vectors; side B with
// its code.
FdsImageSpec fds_program_spec(FdsFormat format, uint8_t config);
std::vector<uint8_t> make_fds_program_image(FdsFormat format, uint8_t config);

}  // namespace ziztest
