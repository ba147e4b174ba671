/*
 * Builds small cartridge images in memory and runs programs in folders of their own, reading back
 * what they wrote. The image builders share make_ines for the header and size, then fill the PRG
 * area from offset 16. The board search tries layouts until the loader accepts one, which leaves
 * that cartridge in the global hw_cart. The process helpers place the program, its output files
 * and its working directory in one folder.
 */
#include "support/test_support.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "cart/hw_cart.h"
#include "diag/trace.h"
#include "machine/cpu.h"
#include "machine/hw_bus.h"
#include "ppu/ppu.h"
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

namespace ziztest {

std::optional<std::filesystem::path> roms_dir() {
    const char* env = std::getenv("ZIZ_ROMS_DIR");
    if (!env || !*env) return std::nullopt;
    std::filesystem::path p(env);
    std::error_code ec;
    // The error_code form makes an unreadable path count as absent instead of throwing.
    if (!std::filesystem::is_directory(p, ec)) return std::nullopt;
    return p;
}

std::string capture_text(const std::function<void(FILE*)>& write) {
    FILE* f = std::tmpfile();
    if (!f) return {};
    write(f);
    // The stream position serves as the length, so the writer must leave it at the end of its
    // output.
    std::string text(static_cast<size_t>(std::ftell(f)), '\0');
    std::rewind(f);
    text.resize(std::fread(text.data(), 1, text.size(), f));
    std::fclose(f);
    return text;
}

std::vector<std::string> hash_lines_from(const std::filesystem::path& path, long first) {
    std::ifstream in(path);
    std::vector<std::string> out;
    // stol reads the leading decimal number and ignores the rest, but throws when a line does not
    // start with one.
    for (std::string line; std::getline(in, line);)
        if (std::stol(line) >= first) out.push_back(line);
    return out;
}

std::vector<uint8_t> make_ines(const InesSpec& spec, uint8_t fill) {
    std::vector<uint8_t> img(16, 0);
    img[0] = 'N';
    img[1] = 'E';
    img[2] = 'S';
    img[3] = 0x1A;
    img[4] = static_cast<uint8_t>(spec.prg_16k & 0xFF);
    img[5] = static_cast<uint8_t>(spec.chr_8k & 0xFF);
    // The mapper number is split by nibbles: $45 puts 5 in the top of byte 6 and 4 in the top of
    // byte 7.
    img[6] = static_cast<uint8_t>((spec.flags6 & 0x0F) | ((spec.mapper & 0x0F) << 4));
    img[7] = static_cast<uint8_t>((spec.flags7 & 0x0F) | (spec.mapper & 0xF0));
    img[8] = spec.byte8;
    img[9] = spec.byte9;
    img[10] = spec.byte10;
    img[11] = spec.byte11;
    img[12] = spec.byte12;
    // Bits 2-3 of byte 7 equal to binary 10 mark NES 2.0, where the low nibble of byte 8 carries
    // mapper bits 8-11. Mapper $105 stores 1 there, and the caller's high nibble, the submapper,
    // is kept.
    if ((spec.flags7 & 0x0C) == 0x08) img[8] = static_cast<uint8_t>((spec.byte8 & 0xF0) | ((spec.mapper >> 8) & 0x0F));
    size_t body = static_cast<size_t>(spec.prg_16k) * 16384 + static_cast<size_t>(spec.chr_8k) * 8192;
    // A trainer lies between header and PRG, so builders that write PRG at offset 16 must leave
    // this flag clear.
    if (spec.flags6 & 0x04) body += 512;
    img.resize(16 + body, fill);
    return img;
}

std::vector<uint8_t> make_nrom_program(const std::vector<uint8_t>& code, uint16_t nmi, uint16_t reset,
                                       uint16_t irq) {
    InesSpec spec;
    spec.prg_16k = 2;
    spec.chr_8k = 1;
    std::vector<uint8_t> img = make_ines(spec, 0xEA);
    uint8_t* prg = img.data() + 16;
    // Code stops short of the last six bytes, which hold the vectors; offset $7FFA is CPU address
    // $FFFA, low byte first.
    for (size_t i = 0; i < code.size() && i < 0x7FFA; ++i) prg[i] = code[i];
    prg[0x7FFA] = static_cast<uint8_t>(nmi);
    prg[0x7FFB] = static_cast<uint8_t>(nmi >> 8);
    prg[0x7FFC] = static_cast<uint8_t>(reset);
    prg[0x7FFD] = static_cast<uint8_t>(reset >> 8);
    prg[0x7FFE] = static_cast<uint8_t>(irq);
    prg[0x7FFF] = static_cast<uint8_t>(irq >> 8);
    return img;
}

std::vector<uint8_t> register_writes_code(const std::vector<RegisterWrite>& writes, uint16_t origin) {
    std::vector<uint8_t> code = {0x78};  // SEI
    for (const RegisterWrite& w : writes) {
        // Both branches land on the BIT, so X is loaded once. Reading $2002 clears the vertical
        // blank flag, so each pass waits for a new one. A value of 0 waits 256 times, because DEX
        // wraps to $FF before the test.
        if (w.addr == 0)  // LDX #n; BIT $2002; BPL -5; DEX; BNE -8
            code.insert(code.end(), {0xA2, w.value, 0x2C, 0x02, 0x20, 0x10, 0xFB, 0xCA, 0xD0, 0xF8});
        else
            code.insert(code.end(),
                        {0xA9, w.value, 0x8D, static_cast<uint8_t>(w.addr), static_cast<uint8_t>(w.addr >> 8)});
    }
    // The jump targets its own address, the only place where the origin matters. With no writes
    // and origin $E000, SEI is at $E000 and the jump at $E001 is 4C 01 E0.
    const uint16_t loop = static_cast<uint16_t>(origin + code.size());
    code.insert(code.end(), {0x4C, static_cast<uint8_t>(loop), static_cast<uint8_t>(loop >> 8)});
    return code;
}

std::vector<uint8_t> sound_program(uint16_t mapper, const std::vector<RegisterWrite>& writes) {
    InesSpec spec;
    spec.mapper = mapper;
    spec.prg_16k = 2;
    spec.chr_8k = 1;
    std::vector<uint8_t> img = make_ines(spec, 0xEA);
    uint8_t* prg = img.data() + 16;
    const std::vector<uint8_t> code = register_writes_code(writes, 0xE000);
    // Offset $6000 starts the last 8 KB. The code must fit in the $1FFA bytes below the vectors,
    // room for 1636 plain writes of five bytes besides SEI and the jump.
    std::copy(code.begin(), code.end(), prg + 0x6000);
    for (int v = 0; v < 3; ++v) {  // NMI, reset and IRQ all at $E000
        prg[0x7FFA + 2 * v] = 0x00;
        prg[0x7FFB + 2 * v] = 0xE0;
    }
    return img;
}

std::vector<uint8_t> board_layout_image(uint32_t mapper, const std::vector<uint8_t>& prg_unit,
                                        const BoardLayout& layout) {
    // A power of two shares no bit with the number below it: $2000 & $1FFF is 0, but $3000 & $2FFF
    // is $2000.
    if (prg_unit.empty() || prg_unit.size() > 32768 || (prg_unit.size() & (prg_unit.size() - 1))) return {};
    InesSpec spec;
    spec.mapper = static_cast<uint16_t>(mapper);
    spec.flags7 = 0x08;  // NES 2.0
    spec.flags6 = static_cast<uint8_t>((layout.four_screen ? 8 : 0) | (layout.battery ? 2 : 0));
    spec.byte8 = static_cast<uint8_t>(layout.submapper << 4);
    // Both divisions truncate, so the layout must use multiples of 16 KB and 8192 bytes for the
    // fills below to stay inside the image.
    spec.prg_16k = layout.prg_kb / 16;
    spec.chr_8k = layout.chr_rom / 8192;
    spec.byte10 = layout.ram_shifts;
    spec.byte11 = layout.chr_ram_shift;
    std::vector<uint8_t> img = make_ines(spec);
    uint8_t* prg = img.data() + 16;
    // An 8 KB unit appears 16 times in 128 KB, so the same code shows whichever 8 KB bank the
    // board maps.
    for (uint32_t i = 0; i < layout.prg_kb * 1024; ++i) prg[i] = prg_unit[i % prg_unit.size()];
    uint8_t* chr_rom = prg + layout.prg_kb * 1024;
    for (uint32_t i = 0; i < layout.chr_rom; ++i) chr_rom[i] = board_chr_byte(i);
    if (!ziz_load_ines(img.data(), img.size())) return {};
    return img;
}

std::vector<uint8_t> board_image(uint32_t mapper, const std::vector<uint8_t>& prg_unit) {
    struct Chr {
        uint32_t rom;       // bytes of CHR ROM
        uint8_t ram_shift;  // NES 2.0 CHR-RAM size shift (0: none)
    };
    struct Ram {
        uint8_t shifts;  // NES 2.0 byte 10: PRG-RAM low nibble, PRG-NVRAM high nibble
        bool battery;
    };
    const uint32_t prg_sizes[] = {128, 64, 32, 256, 512};
    const Chr chrs[] = {{64 * 1024, 0}, {8 * 1024, 0}, {0, 7}, {0, 9}, {0, 8}, {32 * 1024, 7}, {8 * 1024, 7}};
    const Ram rams[] = {{0x07, false}, {0x00, false}, {0x70, true}, {0x20, true}, {0x10, true}};
    // RAM varies fastest and four-screen slowest, so 5 x 7 x 5 = 175 layouts are tried before the
    // first with four screens. Reordering the lists changes which layout a board gets.
    for (const bool four : {false, true})
        for (uint32_t prg_kb : prg_sizes)
            for (const Chr& chr : chrs)
                for (const Ram& ram : rams) {
                    const BoardLayout layout{prg_kb, chr.rom, chr.ram_shift, ram.shifts, ram.battery, four, 0};
                    std::vector<uint8_t> img = board_layout_image(mapper, prg_unit, layout);
                    if (!img.empty()) return img;
                }
    return {};
}

// Must be called while a test runs, as the current test info is null otherwise. A parameterized
// test's name contains a slash, which makes nested folders, hence create_directories.
std::filesystem::path fresh_test_dir(const std::string& prefix) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() /
        (prefix + "_" + std::to_string(::getpid()) + "_" +
         testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

std::filesystem::path program_in(const std::filesystem::path& dir, const std::string& binary) {
    namespace fs = std::filesystem;
    const fs::path placed = dir / fs::path(binary).filename();
    // A file already there is returned without comparing it with the binary.
    if (fs::exists(placed)) return placed;
    std::error_code ec;
    fs::create_hard_link(binary, placed, ec);
    // Any link error leads to the copy, which throws if it fails too.
    if (ec) fs::copy_file(binary, placed);
    return placed;
}

RunResult run_in(const std::filesystem::path& dir, const std::string& binary, const std::string& args,
                 int timeout_s) {
    const std::filesystem::path out = dir / "stdout.txt", err = dir / "stderr.txt";
    const std::filesystem::path program = program_in(dir, binary);
    // Redirections are opened after the cd, so the folder must be an absolute path. Quotes keep
    // spaces in paths intact, while the arguments stay unquoted for the shell to split.
    const std::string cmd = "cd '" + dir.string() + "' && timeout " + std::to_string(timeout_s) + " '" +
                            program.string() + "' " + args + " >'" + out.string() + "' 2>'" + err.string() + "'";
    const int raw = std::system(cmd.c_str());
    // When the time runs out, timeout itself exits with 124, so the status is then 124 and not -1.
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, read_text(out), read_text(err)};
}

// Rows "ram XXXX: b0 b1 ... b31", 32 bytes each.
std::vector<int> mem_dump_ram(const std::filesystem::path& dump, uint16_t addr, size_t count) {
    std::ifstream in(dump);
    std::map<unsigned, std::vector<int>> rows;
    for (std::string line; std::getline(in, line);) {
        unsigned row = 0;
        if (std::sscanf(line.c_str(), "ram %4X:", &row) != 1) continue;
        std::istringstream fields(line.substr(line.find(':') + 1));
        std::vector<int>& bytes = rows[row];
        for (std::string hex; fields >> hex;) bytes.push_back(std::stoi(hex, nullptr, 16));
    }
    std::vector<int> out;
    for (size_t i = 0; i < count; ++i) {
        const unsigned a = addr + static_cast<unsigned>(i);
        // Rows are keyed by their first address: $0045 is byte 5 of row $0040. Stopping at the
        // first gap keeps the result contiguous from the start address.
        const auto row = rows.find(a & ~31u);
        if (row == rows.end() || (a & 31u) >= row->second.size()) break;
        out.push_back(row->second[a & 31u]);
    }
    return out;
}

}  // namespace ziztest
