// The MMC5 on built images: its registers through CPU bus writes and reads,
// its CHR through the pattern index the PPU and the render services use,
// its nametable sources through the PPU's nametable hooks, and a small
// program's picture, line IRQ and split checked at known pixels.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "cart/hw_cart.h"
#include "machine/cpu.h"
#include "machine/hw_bus.h"
#include "machine/machine.h"
#include "ppu/ppu.h"
#include "support/files.h"
#include "support/test_support.h"

namespace {

constexpr uint32_t kKb = 1024;

// 128 KB PRG (every byte its 8 KB bank's number), 256 KB CHR ROM (every
// byte its 1 KB bank's number) and the NES 2.0 PRG-RAM byte given
// (low nibble PRG-RAM, high nibble PRG-NVRAM).
void load(uint8_t prg_ram = 0x07) {
    ziztest::InesSpec spec;
    spec.mapper = 5;
    spec.flags7 = 0x08;
    spec.prg_16k = 8;
    spec.chr_8k = 32;
    spec.byte10 = prg_ram;
    std::vector<uint8_t> img = ziztest::make_ines(spec);
    uint8_t* prg = img.data() + 16;
    for (uint32_t i = 0; i < 128 * kKb; ++i) prg[i] = static_cast<uint8_t>(i >> 13);
    uint8_t* chr = prg + 128 * kKb;
    for (uint32_t i = 0; i < 256 * kKb; ++i) chr[i] = static_cast<uint8_t>(i >> 10);
    ASSERT_TRUE(ziz_load_ines(img.data(), img.size()));
}

void unlock_ram() {
    hw_write(0x5102, 2);
    hw_write(0x5103, 1);
}

// The $6000 window's byte, or -1 when the page is unmapped.
int window_byte() {
    uint8_t v = 0x5A;
    return hw_cart_cpu_read(0x6000, v) ? v : -1;
}

// The 1 KB CHR bank each pattern slot reads, checked against the byte a
// PPU pattern read returns.
std::array<uint32_t, 8> chr_banks() {
    std::array<uint32_t, 8> out{};
    for (uint16_t s = 0; s < 8; ++s) {
        const uint16_t a = static_cast<uint16_t>(s * 0x400 + 9);
        out[s] = hw_cart_chr_index(a) >> 10;
        EXPECT_EQ(hw_cart_chr_read(a), out[s] & 0xFF) << "slot " << s;
    }
    return out;
}

}  // namespace

// PRG modes with ROM and RAM: RAM page p holds $A0 + p, ROM bytes are
// their 8 KB bank's number.
TEST(Mmc5, PrgModesMapRomAndRam) {
    struct Case {
        const char* what;
        uint8_t mode;
        uint8_t regs[4];  // $5114-$5117
        std::array<int, 4> want;  // $8000, $A000, $C000, $E000
    };
    const Case cases[] = {
        {"power-on", 3, {0x80, 0x81, 0x82, 0xFF}, {0, 1, 2, 15}},
        {"32 KB", 0, {0, 0, 0, 0x04}, {4, 5, 6, 7}},
        {"32 KB, last", 0, {0, 0, 0, 0xFF}, {12, 13, 14, 15}},
        {"16+16 ROM", 1, {0, 0x84, 0, 0x86}, {4, 5, 6, 7}},
        {"16 RAM + 16", 1, {0, 0x01, 0, 0x0F}, {0xA0, 0xA1, 14, 15}},
        {"16 RAM + 8 ROM + 8", 2, {0, 0x02, 0x89, 0x03}, {0xA2, 0xA3, 9, 3}},
        {"8 x 4 with RAM", 3, {0x85, 0x03, 0x00, 0x07}, {5, 0xA3, 0xA0, 7}},
        {"$E000 is always ROM", 3, {0x85, 0x86, 0x87, 0x01}, {5, 6, 7, 1}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        load(0x09);  // 32 KB of PRG-RAM
        unlock_ram();
        for (uint8_t p = 0; p < 4; ++p) {
            hw_write(0x5113, p);
            hw_write(0x6000, static_cast<uint8_t>(0xA0 + p));
        }
        if (k.mode != 3 || k.regs[3] != 0xFF) {
            hw_write(0x5100, k.mode);
            for (int i = 0; i < 4; ++i) hw_write(static_cast<uint16_t>(0x5114 + i), k.regs[i]);
        }
        const std::array<int, 4> got = {hw_read(0x8000), hw_read(0xA000), hw_read(0xC000), hw_read(0xE000)};
        EXPECT_EQ(got, k.want);
    }
}

// The RAM page rule per RAM size: page p (0-7) written with $10 + p in
// order, then each read back (-1: unmapped).
TEST(Mmc5, RamPagesPerRamSize) {
    struct Case {
        const char* what;
        uint8_t prg_ram;  // NES 2.0 byte 10
        std::array<int, 8> want;
    };
    const Case cases[] = {
        {"none", 0x00, {-1, -1, -1, -1, -1, -1, -1, -1}},
        {"8 KB", 0x07, {0x13, 0x13, 0x13, 0x13, -1, -1, -1, -1}},
        {"16 KB", 0x08, {0x13, 0x13, 0x13, 0x13, 0x17, 0x17, 0x17, 0x17}},
        {"32 KB", 0x09, {0x10, 0x11, 0x12, 0x13, -1, -1, -1, -1}},
        {"64 KB", 0x0A, {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17}},
        {"8 KB RAM + 8 KB NVRAM", 0x77, {0x13, 0x13, 0x13, 0x13, 0x17, 0x17, 0x17, 0x17}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        load(k.prg_ram);
        unlock_ram();
        for (uint8_t p = 0; p < 8; ++p) {
            hw_write(0x5113, p);
            hw_write(0x6000, static_cast<uint8_t>(0x10 + p));
        }
        std::array<int, 8> got{};
        for (uint8_t p = 0; p < 8; ++p) {
            hw_write(0x5113, p);
            got[p] = window_byte();
        }
        EXPECT_EQ(got, k.want);
    }
    // With both kinds, a clear bit 2 selects the battery-backed part, which
    // sits behind the PRG-RAM.
    EXPECT_EQ(hw_cart.wram[8 * kKb], 0x13);
    EXPECT_EQ(hw_cart.wram[0], 0x17);
}

// RAM writes need $5102 = 2 and $5103 = 1, at $6000 and where RAM is mapped
// into $8000-$DFFF; reads never do.
TEST(Mmc5, RamWriteProtect) {
    struct Case {
        uint8_t p1, p2;
        bool writes;
    };
    const Case cases[] = {{2, 1, true}, {1, 2, false}, {2, 0, false}, {0, 1, false}, {3, 3, false}, {2, 5, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << int(k.p1) << "/" << int(k.p2));
        load(0x09);
        unlock_ram();
        hw_write(0x5113, 1);
        hw_write(0x6000, 0x11);
        hw_write(0x5115, 0x01);  // RAM page 1 at $A000 (mode 3)
        hw_write(0x5102, k.p1);
        hw_write(0x5103, k.p2);
        hw_write(0x6001, 0x22);
        hw_write(0xA002, 0x33);
        EXPECT_EQ(hw_read(0xA000), 0x11) << "RAM reads at $A000";
        EXPECT_EQ(hw_read(0x6001), k.writes ? 0x22 : 0x00);
        EXPECT_EQ(hw_read(0x6002), k.writes ? 0x33 : 0x00);
    }
}

// CHR modes and the two register sets.
TEST(Mmc5, ChrModesAndSets) {
    using Banks = std::array<uint32_t, 8>;
    struct Write {
        uint16_t addr;
        uint8_t value;
    };
    struct Case {
        const char* what;
        std::vector<Write> writes;
        Banks want;
    };
    const Case cases[] = {
        {"8 KB", {{0x5101, 0}, {0x5127, 3}}, {24, 25, 26, 27, 28, 29, 30, 31}},
        {"4 KB", {{0x5101, 1}, {0x5123, 2}, {0x5127, 5}}, {8, 9, 10, 11, 20, 21, 22, 23}},
        {"2 KB", {{0x5101, 2}, {0x5121, 1}, {0x5123, 2}, {0x5125, 3}, {0x5127, 4}}, {2, 3, 4, 5, 6, 7, 8, 9}},
        {"1 KB",
         {{0x5101, 3}, {0x5120, 10}, {0x5121, 11}, {0x5122, 12}, {0x5123, 13}, {0x5124, 14}, {0x5125, 15},
          {0x5126, 16}, {0x5127, 17}},
         {10, 11, 12, 13, 14, 15, 16, 17}},
        {"upper bits", {{0x5101, 3}, {0x5130, 1}, {0x5120, 2}}, {2, 0, 0, 0, 0, 0, 0, 0}},
        // A register keeps the shift of the mode it was written in.
        {"written in 8 KB mode, read in 1 KB", {{0x5101, 0}, {0x5127, 2}, {0x5101, 3}}, {0, 0, 0, 0, 0, 0, 0, 16}},
        // Set B only with 8x16 sprites; outside a frame the set written last.
        {"set B, 8x8 sprites", {{0x5101, 3}, {0x5120, 7}, {0x5128, 40}}, {7, 0, 0, 0, 0, 0, 0, 0}},
        {"set B, 8x16 sprites",
         {{0x5101, 3}, {0x2000, 0x20}, {0x5120, 7}, {0x5128, 40}, {0x5129, 41}, {0x512A, 42}, {0x512B, 43}},
         {40, 41, 42, 43, 40, 41, 42, 43}},
        {"set A written last", {{0x5101, 3}, {0x2000, 0x20}, {0x5128, 40}, {0x5120, 7}}, {7, 0, 0, 0, 0, 0, 0, 0}},
        {"set B in 4 KB mode", {{0x5101, 1}, {0x2000, 0x20}, {0x512B, 5}}, {20, 21, 22, 23, 20, 21, 22, 23}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        load();
        // The "upper bits" case reads bank 258 of 256: it wraps.
        for (const Write& w : k.writes) hw_write(w.addr, w.value);
        EXPECT_EQ(chr_banks(), k.want);
    }
}

// ExRAM through the CPU in each mode, and the nametable sources of $5105.
TEST(Mmc5, ExramModesAndNametableSources) {
    load();
    struct Mode {
        uint8_t mode;
        bool cpu_reads;
        int stored;  // what a write outside a frame leaves (-1: the old byte)
    };
    const Mode modes[] = {{0, false, 0}, {1, false, 0}, {2, true, 0x5D}, {3, true, -1}};
    for (const Mode& m : modes) {
        SCOPED_TRACE(int(m.mode));
        hw_cart.exram[0x123] = 0x77;
        hw_write(0x5104, m.mode);
        hw_write(0x5D23, 0x5D);
        EXPECT_EQ(hw_cart.exram[0x123], m.stored < 0 ? 0x77 : m.stored);
        uint8_t v = 0x5A;
        EXPECT_EQ(hw_cart_cpu_read(0x5D23, v), m.cpu_reads);
        if (m.cpu_reads) {
            EXPECT_EQ(v, hw_cart.exram[0x123]);
        }
    }

    // Quarters: CIRAM page 0, CIRAM page 1, ExRAM, fill.
    hw_write(0x5105, 0xE4);
    hw_write(0x5106, 0x3C);
    hw_write(0x5107, 2);
    EXPECT_EQ(hw_cart_nt_a10(0x2000), 0);
    EXPECT_EQ(hw_cart_nt_a10(0x2400), 0x400);
    uint8_t v = 0;
    EXPECT_FALSE(hw_cart_nt_read(0x2005, true, v)) << "CIRAM answers";
    hw_write(0x5104, 0);
    EXPECT_TRUE(hw_cart_nt_write(0x2810, 0x66));
    EXPECT_EQ(hw_cart.exram[0x10], 0x66);
    EXPECT_TRUE(hw_cart_nt_read(0x2810, true, v));
    EXPECT_EQ(v, 0x66);
    hw_write(0x5104, 2);
    EXPECT_TRUE(hw_cart_nt_read(0x2810, true, v));
    EXPECT_EQ(v, 0) << "ExRAM as plain RAM gives the PPU 0";
    EXPECT_TRUE(hw_cart_nt_write(0x2811, 0x99));
    EXPECT_NE(hw_cart.exram[0x11], 0x99) << "nor takes its writes";
    EXPECT_TRUE(hw_cart_nt_read(0x2C45, true, v));
    EXPECT_EQ(v, 0x3C) << "fill tile";
    EXPECT_TRUE(hw_cart_nt_read(0x2FC5, true, v));
    EXPECT_EQ(v, 0xAA) << "fill attribute in all four fields";
    EXPECT_TRUE(hw_cart_nt_write(0x2C45, 0x12)) << "fill swallows writes";
    v = 0x42;
    EXPECT_TRUE(hw_cart_nt_read(0x2C45, false, v));
    EXPECT_EQ(v, 0x42) << "a read without the strobe leaves the bus";
}

// The multiplier, the pins, the PCM IRQ of $5010 and the timer of $5209.
TEST(Mmc5, MultiplierPinsPcmAndTimer) {
    load();
    struct Product {
        uint8_t a, b;
        uint16_t want;
    };
    for (const Product& k : {Product{0, 0, 0}, {7, 9, 63}, {128, 2, 256}, {255, 255, 65025}}) {
        hw_write(0x5205, k.a);
        hw_write(0x5206, k.b);
        EXPECT_EQ(hw_read(0x5205) | hw_read(0x5206) << 8, k.want) << int(k.a) << " x " << int(k.b);
    }

    uint8_t v = 0x2A;
    hw_write(0x5208, 0xC0);
    EXPECT_TRUE(hw_cart_cpu_read(0x5208, v));
    EXPECT_EQ(v, 0x2A) << "pins are inputs at power-on";
    hw_write(0x5207, 0x00);
    v = 0xEA;
    EXPECT_TRUE(hw_cart_cpu_read(0x5208, v));
    EXPECT_EQ(v, 0xEA);

    // PCM: a write of 0 in write mode raises the PCM IRQ, seen when $5010
    // bit 7 enables it; reading $5010 acknowledges.
    hw_write(0x5010, 0x80);
    hw_write(0x5011, 0x00);
    EXPECT_TRUE(hw_cart_irq());
    EXPECT_EQ(hw_read(0x5010), 0x81);
    EXPECT_FALSE(hw_cart_irq());
    EXPECT_EQ(hw_read(0x5010), 0x01);
    hw_write(0x5010, 0x81);  // read mode: writes are ignored
    hw_write(0x5011, 0x00);
    EXPECT_FALSE(hw_cart_irq());

    // Timer: the cycle after the write does not count, then N cycles.
    for (const uint16_t n : {1, 2, 300}) {
        hw_write(0x520A, static_cast<uint8_t>(n >> 8));
        hw_write(0x5209, static_cast<uint8_t>(n));
        int cycles = 0;
        while (!hw_cart_irq() && cycles < 1000) {
            ++hw.cycles;
            hw_cart_cpu_clock();
            ++cycles;
        }
        EXPECT_EQ(cycles, n + 1) << n;
        EXPECT_EQ(hw_read(0x5209), 0x80);
        EXPECT_FALSE(hw_cart_irq());
        EXPECT_EQ(hw_read(0x5209), 0x00);
        for (int i = 0; i < 2000; ++i) {
            ++hw.cycles;
            hw_cart_cpu_clock();
        }
        EXPECT_FALSE(hw_cart_irq()) << "the timer stops at 0";
    }
    hw_write(0x5209, 0);
    for (int i = 0; i < 100; ++i) {
        ++hw.cycles;
        hw_cart_cpu_clock();
    }
    EXPECT_FALSE(hw_cart_irq()) << "a zero timer does not run";
}

namespace {

// One PPU read with the read strobe, then the strobe's end.
void fetch(uint16_t addr) {
    uint8_t v = 0;
    if (addr >= 0x2000)
        hw_cart_nt_read(addr, true, v);
    else
        hw_cart_chr_read(addr);
    hw_cart_ppu_rd(false);
}

// A line as the tracker sees it: reads of changing addresses, then the
// three reads of one nametable address that end it.
void line_of_fetches() {
    for (uint16_t i = 0; i < 40; ++i) fetch(static_cast<uint16_t>((i & 1) ? 0x2000 + i : 0x0100 + i));
    for (int i = 0; i < 3; ++i) fetch(0x2021);
}

}  // namespace

// The line IRQ from the fetch tracker: raised as the counted line reaches
// $5203 (never for 0), acknowledged by reading $5204 while the frame goes
// on, ended with the frame by a read of the NMI vector or by the PPU going
// quiet for three CPU cycles.
TEST(Mmc5, LineIrqFromFetches) {
    struct Case {
        uint8_t irq_line;
        int raised_after;  // lines of fetches (the first starts the frame); -1: never
    };
    for (const Case& k : {Case{0, -1}, Case{1, 2}, Case{5, 6}, Case{12, 13}}) {
        SCOPED_TRACE(int(k.irq_line));
        load();
        hw_write(0x2001, 0x18);
        hw_write(0x5203, k.irq_line);
        hw_write(0x5204, 0x80);
        int raised = -1;
        for (int l = 1; l <= 20 && raised < 0; ++l) {
            line_of_fetches();
            fetch(0x23C1);  // the first read of the next line counts it
            if (hw_cart_irq()) raised = l;
        }
        EXPECT_EQ(raised, k.raised_after);
        if (raised < 0) continue;
        EXPECT_EQ(hw_read(0x5204), 0xC0);
        EXPECT_FALSE(hw_cart_irq());
        EXPECT_EQ(hw_read(0x5204), 0x40) << "still in the frame";
        hw_read(0xFFFA);
        EXPECT_EQ(hw_read(0x5204), 0x00) << "the NMI vector read ends the frame";
    }
    // Three CPU cycles without a PPU read leave the frame, keeping a
    // pending IRQ.
    line_of_fetches();
    fetch(0x23C1);
    EXPECT_EQ(hw_read(0x5204) & 0x40, 0x40);
    // (Tick 0 of a CPU cycle: the board's clock and its look at the PPU.)
    const auto tick0 = [] {
        hw_cart_cpu_clock();
        hw_board.row->ppu_sample();
    };
    ppu.rd = 0;
    for (int i = 0; i < 2; ++i) tick0();
    EXPECT_EQ(hw_read(0x5204) & 0x40, 0x40);
    tick0();
    EXPECT_EQ(hw_read(0x5204) & 0x40, 0x00);
}

namespace {

std::vector<uint8_t> mmc5_program() { return ziztest::read_file(ZIZ_MMC5_PROGRAM); }

// Runs frames by the interpreter; `on_irq` sees every instruction start.
template <typename Step>
void run_frames(int frames, Step&& step) {
    for (int f = 0; f < frames; ++f) {
        hw_frame_done = 0;
        while (!hw_frame_done) {
            step();
            cpu_interp_step();
        }
    }
}

int pixel(int x, int y) { return ziz_frame_index()[y * 256 + x] & 0x3F; }

}  // namespace

// The program's frame: the split and extended attributes above line 120,
// fill mode from CHR set B below it, 8x16 sprites from set A over both. The
// colour of a pixel names its palette (high digit) and its tile's bank.
TEST(Mmc5Program, SplitExtendedAttributesFillAndTallSprites) {
    const std::vector<uint8_t> image = mmc5_program();
    ASSERT_FALSE(image.empty()) << ZIZ_MMC5_PROGRAM;
    ASSERT_TRUE(ziztest::power_on_image(image));
    const uint16_t irq_handler = static_cast<uint16_t>(image[16 + 0x7FFE] | image[16 + 0x7FFF] << 8);
    std::vector<int> irq_lines;
    run_frames(12, [&] {
        if (cpu.pc == irq_handler) irq_lines.push_back(ppu.scanline);
    });
    ASSERT_GE(ziz_cpu_ram()[0x10], 8) << "frames seen by NMI";
    // One line IRQ a frame, taken on line 120; $5204 read 1 (pending) and
    // 1 (in frame).
    ASSERT_GE(irq_lines.size(), 8u);
    for (const int line : irq_lines) EXPECT_EQ(line, 120);
    EXPECT_EQ(ziz_cpu_ram()[0x11], irq_lines.size());
    EXPECT_EQ(ziz_cpu_ram()[0x14], 0xC0);

    struct Probe {
        const char* what;
        int x, y, want;
    };
    const Probe probes[] = {
        {"split: tile 5 of split bank 3, split palette 3", 10, 60, 0x33},
        {"split, its last column", 31, 100, 0x33},
        {"extended attribute $46: bank 6, palette 1", 64, 60, 0x12},
        {"extended attribute $89: bank 9, palette 2", 200, 60, 0x22},
        {"above the IRQ line", 200, 118, 0x22},
        {"fill: tile 2 of set B's bank 11, palette 3", 10, 130, 0x32},
        {"fill", 64, 200, 0x32},
        {"fill", 250, 230, 0x32},
        {"8x16 sprite top: tile 0 of set A's bank 13", 103, 44, 0x06},
        {"8x16 sprite bottom: tile 1", 103, 52, 0x07},
        {"8x16 sprite over fill, top", 203, 154, 0x06},
        {"8x16 sprite over fill, bottom", 203, 163, 0x07},
    };
    for (const Probe& p : probes)
        EXPECT_EQ(pixel(p.x, p.y), p.want) << p.what << " at " << p.x << "," << p.y << std::hex << " got $"
                                           << pixel(p.x, p.y);
}

// ZIZ_MMC5_TRACE: a line per counted PPU read on standard error, with the
// line counter going through a whole frame; nothing without the variable.
TEST(Mmc5Program, TraceLinesOnRequest) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("ziz_mmc5_trace_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const auto run = [&](bool trace) {
        const fs::path err = dir / "err.txt";
        const std::string cmd = std::string(trace ? "ZIZ_MMC5_TRACE=1 " : "") + "'" + ZIZ_BINARY + "' '" +
                                ZIZ_MMC5_PROGRAM + "' --frames 8 >/dev/null 2>'" + err.string() + "'";
        const int raw = std::system(cmd.c_str());
        EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << cmd;
        std::ifstream in(err);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    };
    const std::vector<std::string> lines = run(true);
    const std::regex format(
        R"(M5 ([0-9a-f]{4}) fetch=(\d+) line=(\d+) frame=([01]) repeats=(\d+) split=([01]) y=(\d+) nt=(\d+))");
    int most_line = -1, bad = 0;
    for (const std::string& l : lines) {
        std::smatch m;
        if (!std::regex_match(l, m, format)) {
            ++bad;
            continue;
        }
        if (m[4] == "1") most_line = std::max(most_line, std::stoi(m[3]));
    }
    EXPECT_GT(lines.size(), 100000u);
    EXPECT_EQ(bad, 0);
    EXPECT_EQ(most_line, 239);
    EXPECT_TRUE(run(false).empty());
    fs::remove_all(dir);
}
