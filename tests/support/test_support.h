// Shared helpers of the test programs: the public test-ROM folder and small
// cartridge images built in memory.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/files.h"

namespace ziztest {

// Folder of the public test ROMs (ZIZ_ROMS_DIR), or nullopt when absent.
std::optional<std::filesystem::path> roms_dir();

// The lines of a --hash-out file whose frame number is at least `first`.
std::vector<std::string> hash_lines_from(const std::filesystem::path& path, long first);

// An empty folder of the running test's own under the temporary folder,
// named from `prefix`, the process and the test.
std::filesystem::path fresh_test_dir(const std::string& prefix);

// One run of a program: its exit status (-1 when it did not exit) and what
// it wrote to standard output and error.
struct RunResult {
    int status;
    std::string out;
    std::string err;
};
// Runs `binary` with `args` (shell words) in folder `dir`, stopped after
// `timeout_s` seconds; its output goes through stdout.txt and stderr.txt
// there. The program runs from a link (or copy) of itself in `dir`
// (program_in), so the files it keeps beside itself (config.ini, rom.cfg)
// are the test's own, never those beside the built program.
RunResult run_in(const std::filesystem::path& dir, const std::string& binary, const std::string& args,
                 int timeout_s = 120);
// The program `binary` placed in `dir` under its own name: a hard link, or
// a copy where the two folders are on different file systems. Made once.
std::filesystem::path program_in(const std::filesystem::path& dir, const std::string& binary);

// CPU RAM bytes addr .. addr + count - 1 from a --mem-out dump; shorter
// when the dump lacks rows.
std::vector<int> mem_dump_ram(const std::filesystem::path& dump, uint16_t addr, size_t count);

// The text a writer puts into a stream (a temporary file).
std::string capture_text(const std::function<void(FILE*)>& write);

// An iNES 1 header followed by the given PRG and CHR bytes.
struct InesSpec {
    uint32_t prg_16k = 1;  // PRG ROM in 16 KB units
    uint32_t chr_8k = 1;   // CHR ROM in 8 KB units
    uint8_t flags6 = 0;    // mirroring, battery, trainer, four-screen, mapper low
    uint8_t flags7 = 0;    // console type, NES 2.0 mark, mapper high
    uint8_t byte8 = 0;
    uint8_t byte9 = 0;
    uint8_t byte10 = 0;
    uint8_t byte11 = 0;
    uint8_t byte12 = 0;
    uint16_t mapper = 0;   // merged into flags6/flags7 (and byte 8 for NES 2.0)
};
std::vector<uint8_t> make_ines(const InesSpec& spec, uint8_t fill = 0);

// An NROM image of 32 KB PRG holding code at $8000 and the reset, NMI and
// IRQ vectors. Unused PRG bytes are $EA (NOP).
std::vector<uint8_t> make_nrom_program(const std::vector<uint8_t>& code_at_8000, uint16_t nmi = 0x8000,
                                       uint16_t reset = 0x8000, uint16_t irq = 0x8000);

// Straight-line code for a program that only writes registers: SEI, each
// write as LDA #value / STA addr (an `addr` of 0 waits for `value` vertical
// blanks, polling $2002), then a jump to itself. `origin` is where it runs.
struct RegisterWrite {
    uint16_t addr;
    uint8_t value;
};
std::vector<uint8_t> register_writes_code(const std::vector<RegisterWrite>& writes, uint16_t origin);

// A 32 KB program for a board whose last 8 KB sit at $E000: the writes in
// order (register_writes_code), then a loop; the APU is never touched.
std::vector<uint8_t> sound_program(uint16_t mapper, const std::vector<RegisterWrite>& writes);

// A NES 2.0 image of board `mapper` that the loader accepts: the first of
// a fixed list of layouts, largest banks first (PRG ROM 128, 64, 32, 256 or
// 512 KB; CHR ROM 64 or 8 KB, CHR RAM 8, 32 or 16 KB, or ROM with 8 KB of
// RAM; 8 KB of PRG RAM, none, or battery-backed RAM of 8 KB, 256 or 128
// bytes; then the same with four screens) that ziz_load_ines takes, so
// hw_cart holds it on return. The PRG ROM repeats `prg_unit` (a power of two
// of at most 32 KB); CHR ROM byte i is board_chr_byte(i). Empty when no
// layout loads.
std::vector<uint8_t> board_image(uint32_t mapper, const std::vector<uint8_t>& prg_unit);
// One layout of those: sizes in bytes or KB as named, the NES 2.0 size
// bytes as they are written.
struct BoardLayout {
    uint32_t prg_kb;        // PRG ROM
    uint32_t chr_rom;       // bytes of CHR ROM
    uint8_t chr_ram_shift;  // NES 2.0 byte 11: CHR-RAM size shift (0: none)
    uint8_t ram_shifts;     // NES 2.0 byte 10: PRG-RAM low nibble, PRG-NVRAM high nibble
    bool battery;
    bool four_screen;
    uint8_t submapper;
};
// The image of board `mapper` in one layout, loaded into hw_cart; empty
// when the loader does not take it (or `prg_unit` is not as above).
std::vector<uint8_t> board_layout_image(uint32_t mapper, const std::vector<uint8_t>& prg_unit,
                                        const BoardLayout& layout);
inline uint8_t board_chr_byte(uint32_t i) { return static_cast<uint8_t>((i * 37) ^ (i >> 4) ^ (i >> 10)); }

// Loads an image (a cartridge, or a disk image with the stand-in BIOS) and
// powers the CPU and bus on (CPU RAM filled as ziz_ram_init `ram_fill`
// says: zeros by default), then runs the power-on sequence, so the next step
// fetches the reset vector's opcode.
bool power_on_image(const std::vector<uint8_t>& image, uint8_t align = 0, int32_t ram_fill = 1);

}  // namespace ziztest

// Skips the current test when the public ROM folder is missing.
#define ZIZ_REQUIRE_ROMS(var)                                                                   \
    auto var##_opt = ::ziztest::roms_dir();                                                     \
    if (!var##_opt) GTEST_SKIP() << "public test ROMs not found (set ZIZ_ROMS_DIR or place them " \
                                    "in ../shared/roms); skipping";                             \
    const std::filesystem::path var = *var##_opt
