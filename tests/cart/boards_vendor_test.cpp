// The vendor mapper-chip boards on built images whose bytes tell their
// bank: register writes go through the CPU bus (so a write the dispatch
// gives to the wrong register, the RAM or nothing fails too), and the
// result is read back through CPU reads of every 8 KB of $8000-$FFFF,
// pattern reads of every 1 KB PPU slot and the nametable pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cart/hw_cart.h"
#include "cart_image.h"
#include "eeprom_master.h"
#include "machine/hw_bus.h"
#include "machine/machine.h"
#include "support/test_support.h"

namespace {

struct Layout {
    uint16_t mapper;
    uint8_t sub = 0;
    uint8_t prg_ram = 0;  // NES 2.0 PRG-RAM size shift (0: none)
    uint32_t prg_kb = 256;
    uint32_t chr_kb = 256;
    uint8_t chr_ram = 0;  // NES 2.0 CHR-RAM size shift (0: none)
};

// 256 KB of PRG and of CHR ROM unless the layout says otherwise; the bytes
// tell their bank.
std::vector<uint8_t> vendor_image(const Layout& l) {
    return carttest::numbered_banks_image({l.mapper, l.sub, l.prg_kb, l.chr_kb, l.chr_ram, l.prg_ram});
}

struct Write {
    uint16_t addr;
    uint8_t value;
};

// The 4 KB PRG bank at $8000, $A000, $C000 and $E000; the 1 KB CHR bank
// of every PPU slot; the CIRAM page of each nametable quarter ("0101" is
// vertical mirroring, "0011" horizontal).
struct Seen {
    std::vector<int> prg, chr;
    std::string pages;
    bool operator==(const Seen&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Seen& s) {
    os << "PRG";
    for (int b : s.prg) os << ' ' << b;
    os << " CHR";
    for (int b : s.chr) os << ' ' << b;
    return os << " NT " << s.pages;
}

Seen seen() {
    Seen s;
    for (int q = 0; q < 4; ++q) s.prg.push_back(hw_read(static_cast<uint16_t>(0x8800 + q * 0x2000)));
    for (int slot = 0; slot < 8; ++slot) s.chr.push_back(hw_cart_chr_read(static_cast<uint16_t>(slot * 0x400 + 0x10)));
    for (int q = 0; q < 4; ++q) s.pages += hw_cart_nt_a10(static_cast<uint16_t>(0x2000 + q * 0x400)) ? '1' : '0';
    return s;
}

struct Case {
    const char* what;
    Layout layout;
    std::vector<Write> writes;
    Seen want;
};

void run_cases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(ziztest::power_on_image(vendor_image(c.layout)));
        for (const Write& w : c.writes) hw_write(w.addr, w.value);
        EXPECT_EQ(seen(), c.want);
    }
}

// A read the board answers below $8000, with $FF on the data bus before
// it (-1: the board leaves the bus open).
int cart_read(uint16_t addr) {
    uint8_t v = 0xFF;
    return hw_cart_cpu_read(addr, v) ? v : -1;
}

// What $6000-$7FFF answers, step by step: -1 is open bus.
struct RamStep {
    const char* what;
    std::vector<Write> writes;
    uint16_t addr;
    int want;
};

void run_ram_steps(const Layout& layout, const std::vector<RamStep>& steps) {
    ASSERT_TRUE(ziztest::power_on_image(vendor_image(layout)));
    for (const RamStep& s : steps) {
        SCOPED_TRACE(s.what);
        for (const Write& w : s.writes) hw_write(w.addr, w.value);
        EXPECT_EQ(cart_read(s.addr), s.want);
    }
}

// FME-7: command, then parameter.
std::vector<Write> fme7(uint8_t cmd, uint8_t value) { return {{0x8000, cmd}, {0xA000, value}}; }
std::vector<Write> operator+(std::vector<Write> a, const std::vector<Write>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

// Taito: 8 KB banks n show 4 KB banks 2n; the last two 8 KB banks of 256 KB
// are 4 KB banks 60 and 62.
TEST(VendorBoards, TaitoBanks) {
    const std::vector<Write> tc0190 = {{0x8000, 0x45}, {0x8001, 0x07}, {0x8002, 0x03}, {0x8003, 0x05},
                                       {0xA000, 0x10}, {0xA001, 0x11}, {0xA002, 0x12}, {0xA003, 0x13}};
    const std::vector<Write> x1_chr = {{0x7EF0, 0x05}, {0x7EF1, 0x0A}, {0x7EF2, 20},
                                       {0x7EF3, 21},   {0x7EF4, 22},   {0x7EF5, 23}};
    run_cases({
        {"33 power-on", {33}, {}, {{0, 0, 60, 62}, {0, 1, 0, 1, 0, 0, 0, 0}, "0101"}},
        {"33", {33}, tc0190, {{10, 14, 60, 62}, {6, 7, 10, 11, 16, 17, 18, 19}, "0011"}},
        // A14 is not decoded: $C000 is $8000 and $E002 is $A002.
        {"33 mirrors", {33}, {{0xC000, 0x03}, {0xE002, 0x09}}, {{6, 0, 60, 62}, {0, 1, 0, 1, 0, 0, 9, 0}, "0101"}},
        {"48", {48}, tc0190, {{10, 14, 60, 62}, {6, 7, 10, 11, 16, 17, 18, 19}, "0101"}},
        {"48 mirroring at $E000, counter at $C000",
         {48},
         {{0xE000, 0x40}, {0xC000, 0x03}, {0xE002, 0x09}},
         {{0, 0, 60, 62}, {0, 1, 0, 1, 0, 0, 0, 0}, "0011"}},
        {"80 power-on", {80}, {}, {{0, 0, 0, 62}, {0, 1, 0, 1, 0, 0, 0, 0}, "0011"}},
        {"80",
         {80},
         x1_chr + std::vector<Write>{{0x7EF6, 1}, {0x7EFA, 3}, {0x7EFD, 4}, {0x7EFE, 0x45}},
         {{6, 8, 10, 62}, {4, 5, 10, 11, 20, 21, 22, 23}, "0101"}},
        {"80 ignores $8000 and $6000", {80}, {{0x8000, 3}, {0x6000, 3}, {0x7EEF, 3}},
         {{0, 0, 0, 62}, {0, 1, 0, 1, 0, 0, 0, 0}, "0011"}},
        {"207 nametables follow the CHR registers", {207}, {{0x7EF0, 0x80}, {0x7EF6, 1}},
         {{0, 0, 0, 62}, {128, 129, 0, 1, 0, 0, 0, 0}, "1100"}},
        {"82",
         {82},
         x1_chr + std::vector<Write>{{0x7EFA, 0x0C}, {0x7EFB, 0x10}, {0x7EFC, 0x17}, {0x7EFD, 0x08}},
         {{6, 8, 10, 62}, {4, 5, 10, 11, 20, 21, 22, 23}, "0011"}},
        {"82 halves exchanged", {82}, x1_chr + std::vector<Write>{{0x7EF6, 3}},
         {{0, 0, 0, 62}, {20, 21, 22, 23, 4, 5, 10, 11}, "0101"}},
        {"552 reversed bank lines", {552}, {{0x7EFA, 0x04}, {0x7EFB, 0x10}, {0x7EFC, 0x21}},
         {{16, 4, 2, 62}, {0, 1, 0, 1, 0, 0, 0, 0}, "0011"}},
    });
}

TEST(VendorBoards, SunsoftBanks) {
    run_cases({
        {"67 power-on", {67}, {}, {{0, 2, 60, 62}, {0, 1, 2, 3, 4, 5, 6, 7}, "0011"}},
        {"67",
         {67},
         {{0x8800, 3}, {0x9800, 4}, {0xA800, 5}, {0xBFFF, 6}, {0xE800, 1}, {0xF800, 3}, {0x9000, 9}},
         {{12, 14, 60, 62}, {6, 7, 8, 9, 10, 11, 12, 13}, "0011"}},
        {"67 one-screen upper", {67}, {{0xE800, 3}}, {{0, 2, 60, 62}, {0, 1, 2, 3, 4, 5, 6, 7}, "1111"}},
        {"68 power-on", {68}, {}, {{0, 2, 60, 62}, {0, 1, 0, 1, 0, 1, 0, 1}, "0101"}},
        {"68",
         {68},
         {{0x8000, 1}, {0x9FFF, 2}, {0xA000, 3}, {0xB000, 4}, {0xF000, 0x15}, {0xE000, 2}},
         {{20, 22, 60, 62}, {2, 3, 4, 5, 6, 7, 8, 9}, "0000"}},
        {"69 power-on", {69}, {}, {{0, 0, 0, 62}, {0, 0, 0, 0, 0, 0, 0, 0}, "0101"}},
        {"69",
         {69},
         fme7(0, 10) + fme7(1, 11) + fme7(2, 12) + fme7(3, 13) + fme7(4, 14) + fme7(5, 15) + fme7(6, 16) +
             fme7(7, 17) + fme7(9, 3) + fme7(10, 4) + fme7(11, 0x45) + fme7(12, 1),
         {{6, 8, 10, 62}, {10, 11, 12, 13, 14, 15, 16, 17}, "0011"}},
        // The command register keeps only four bits; $C000/$E000 are the
        // sound chip's and change no bank.
        {"69 command nibble, sound ports", {69}, fme7(0x19, 2) + std::vector<Write>{{0xC000, 9}, {0xE000, 5}},
         {{4, 0, 0, 62}, {0, 0, 0, 0, 0, 0, 0, 0}, "0101"}},
    });
}

TEST(VendorBoards, VabuAndJalecoBanks) {
    run_cases({
        {"32 power-on", {32}, {}, {{0, 0, 60, 62}, {0, 1, 2, 3, 4, 5, 6, 7}, "0101"}},
        {"32 swapped",
         {32},
         {{0x8000, 3}, {0xA000, 4}, {0x9000, 3}, {0xB000, 10}, {0xB007, 17}},
         {{60, 8, 6, 62}, {10, 1, 2, 3, 4, 5, 6, 17}, "0011"}},
        {"32 submapper 1", {32, 1}, {{0x8000, 3}, {0x9000, 2}}, {{6, 0, 60, 62}, {0, 1, 2, 3, 4, 5, 6, 7}, "1111"}},
        {"65 power-on", {65}, {}, {{0, 2, 60, 62}, {0, 1, 2, 3, 4, 5, 6, 7}, "0101"}},
        {"65 swapped",
         {65},
         {{0x8000, 3}, {0xA000, 4}, {0x9000, 0x80}, {0x9001, 0x80}, {0xB003, 9}},
         {{60, 8, 6, 62}, {0, 1, 2, 9, 4, 5, 6, 7}, "0011"}},
        {"65 one-screen", {65}, {{0x9001, 0x40}}, {{0, 2, 60, 62}, {0, 1, 2, 3, 4, 5, 6, 7}, "0000"}},
        {"18 power-on", {18}, {}, {{0, 0, 0, 62}, {0, 0, 0, 0, 0, 0, 0, 0}, "0011"}},
        {"18 nibbles",
         {18},
         {{0x8000, 5}, {0x8001, 0}, {0x8002, 6}, {0x8003, 1}, {0x9000, 7}, {0xA000, 10}, {0xA002, 11},
          {0xD002, 1}, {0xD003, 1}, {0xF002, 1}},
         {{10, 44, 14, 62}, {10, 11, 0, 0, 0, 0, 0, 17}, "0101"}},
    });
    // SS88006 RAM: $9002 bit 0 lets reads through, bits 0 and 1 writes.
    run_ram_steps({18, 0, 7}, {
                                  {"disabled", {{0x6000, 0x05}}, 0x6000, -1},
                                  {"enabled", {{0x9002, 3}, {0x6000, 0x44}}, 0x6000, 0x44},
                                  {"read-only", {{0x9002, 1}, {0x6000, 0x55}}, 0x6000, 0x44},
                                  {"$9003 is no register", {{0x9003, 0}}, 0x6000, 0x44},
                              });
}

TEST(VendorBoards, TengenAndNamcoBanks) {
    // RAMBO-1 R0-R5 and R8/R9 (CHR), R6, R7, R15 (PRG) through $8000/$8001.
    std::vector<Write> rambo;
    const uint8_t values[16] = {16, 20, 24, 25, 26, 27, 3, 4, 48, 49, 0, 0, 0, 0, 0, 5};
    for (uint8_t r : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 15}) rambo = rambo + std::vector<Write>{{0x8000, r}, {0x8001, values[r]}};
    run_cases({
        {"64 power-on", {64}, {}, {{0, 0, 0, 62}, {0, 1, 0, 1, 0, 0, 0, 0}, "0101"}},
        {"64 2 KB mode", {64}, rambo + std::vector<Write>{{0xA000, 1}},
         {{6, 8, 10, 62}, {16, 17, 20, 21, 24, 25, 26, 27}, "0011"}},
        {"64 1 KB mode", {64}, rambo + std::vector<Write>{{0x8000, 0x20}},
         {{6, 8, 10, 62}, {16, 48, 20, 49, 24, 25, 26, 27}, "0101"}},
        {"64 halves and PRG exchanged", {64}, rambo + std::vector<Write>{{0x8000, 0xE0}},
         {{10, 8, 6, 62}, {24, 25, 26, 27, 16, 48, 20, 49}, "0101"}},
        {"158 nametables follow CHR bit 7", {158}, {{0x8000, 0x20}, {0x8001, 0x80}, {0xA000, 1}},
         {{0, 0, 0, 62}, {128, 0, 0, 0, 0, 0, 0, 0}, "1000"}},
        {"19 power-on", {19}, {}, {{0, 0, 0, 62}, {0, 0, 0, 0, 0, 0, 0, 0}, "0000"}},
        {"19",
         {19},
         {{0x8000, 10}, {0x8800, 11}, {0x9000, 12}, {0x9800, 13}, {0xA000, 14}, {0xA800, 15}, {0xB000, 16},
          {0xB800, 17}, {0xC000, 0xE0}, {0xC800, 0xE1}, {0xD000, 0xE0}, {0xD800, 0xE1}, {0xE000, 3},
          {0xE800, 4}, {0xF000, 0x45}},
         {{6, 8, 10, 62}, {10, 11, 12, 13, 14, 15, 16, 17}, "0101"}},
        {"19 reg 13 bit 6 keeps CHR ROM in the low half", {19}, {{0x8000, 0xE1}, {0xE800, 0x40}},
         {{0, 0, 0, 62}, {225, 0, 0, 0, 0, 0, 0, 0}, "0000"}},
        {"210", {210}, {{0x8000, 3}, {0xB800, 7}, {0xE000, 0xC3}, {0xC000, 5}, {0xF800, 9}},
         {{6, 0, 0, 62}, {3, 0, 0, 0, 0, 0, 0, 7}, "0011"}},
        {"210 submapper 2 mirroring", {210, 2}, {{0xE000, 0x43}}, {{6, 0, 0, 62}, {0, 0, 0, 0, 0, 0, 0, 0}, "0101"}},
        {"210 submapper 2 one-screen", {210, 2}, {{0xE000, 0x83}}, {{6, 0, 0, 62}, {0, 0, 0, 0, 0, 0, 0, 0}, "1111"}},
    });
}

// Namco 163: the CIRAM slots, the sound RAM port, the IRQ counter ports and
// the RAM write protection; Namco 175's RAM enable.
TEST(VendorBoards, Namco163Ports) {
    ASSERT_TRUE(ziztest::power_on_image(vendor_image({19})));
    hw_write(0xA000, 0xE1);
    EXPECT_EQ(hw_cart.chr_ciram_mask, 0x10);
    EXPECT_EQ(hw_cart.chr_off[4], 0x400u);
    EXPECT_EQ(hw_cart.chr_writable[4], 1);
    EXPECT_EQ(hw_cart.chr_writable[0], 0);
    hw_write(0xE800, 0x80);  // reg 13 bit 7: the high half shows CHR ROM
    EXPECT_EQ(hw_cart.chr_ciram_mask, 0);

    run_ram_steps({19, 0, 7}, {
                                  {"sound RAM at 127 stays there", {{0xF800, 0xFF}, {0x4800, 0xAA}, {0x4800, 0xBB}},
                                   0x4FFF, 0xBB},
                                  {"auto-increment on reads", {{0xF800, 0x80}, {0x4800, 1}, {0x4800, 2}, {0xF800, 0x80}},
                                   0x4800, 1},
                                  {"second byte", {}, 0x4800, 2},
                                  {"IRQ counter low", {{0x5000, 0x34}, {0x5800, 0x92}}, 0x57FF, 0x34},
                                  {"IRQ counter high", {}, 0x5FFF, 0x92},
                                  {"RAM write without the $40 key", {{0xF800, 0x00}, {0x6000, 7}}, 0x6000, 0},
                                  {"$41 protects $6000-$67FF", {{0xF800, 0x41}, {0x6000, 7}}, 0x6000, 0},
                                  {"and leaves $6800", {{0x6800, 8}}, 0x6800, 8},
                              });
    EXPECT_EQ(hw_cart.namco.irq_counter, 0x9234);
    run_ram_steps({210, 1, 7}, {
                                   {"disabled", {{0x6000, 0x42}}, 0x6000, -1},
                                   {"enabled by $C000", {{0xC000, 1}, {0x6000, 0x42}}, 0x6000, 0x42},
                                   {"disabled again", {{0xC000, 0}}, 0x6000, -1},
                               });
}

TEST(VendorBoards, MulticartNsfAndNtdecBanks) {
    const std::vector<int> chr0 = {0, 1, 2, 3, 4, 5, 6, 7};
    const Layout kNtdec = {40, 0, 0, 64, 8};  // the board's only layout
    run_cases({
        {"31 power-on", {31}, {}, {{0, 0, 0, 0}, chr0, "0011"}},
        {"31", {31}, {{0x5000, 5}, {0x5FF2, 9}, {0x5006, 7}, {0x6000, 3}}, {{5, 9, 0, 7}, chr0, "0011"}},
        // The fixed banks are those of a 64 KB image: 8/9, 10/11, 14/15.
        {"40 power-on", kNtdec, {}, {{8, 10, 0, 14}, chr0, "0011"}},
        {"40", kNtdec, {{0xE000, 0x0B}, {0xC000, 1}, {0x8000, 1}, {0xA000, 1}}, {{8, 10, 6, 14}, chr0, "0011"}},
        {"41 power-on", {41}, {}, {{0, 2, 4, 6}, chr0, "0101"}},
        {"41 outer and inner",
         {41},
         {{0x603C, 0}, {0x8000, 3}},
         {{32, 34, 36, 38}, {120, 121, 122, 123, 124, 125, 126, 127}, "0011"}},
        {"41 inner locked", {41}, {{0x6018, 0}, {0x8000, 3}}, {{0, 2, 4, 6}, {96, 97, 98, 99, 100, 101, 102, 103}, "0101"}},
        {"41 $6800 is no register", {41}, {{0x683C, 0}}, {{0, 2, 4, 6}, chr0, "0101"}},
        {"228 power-on", {228}, {}, {{0, 2, 4, 6}, chr0, "0101"}},
        {"228 16 KB mode", {228}, {{0xA162, 1}}, {{20, 22, 20, 22}, {72, 73, 74, 75, 76, 77, 78, 79}, "0011"}},
        {"228 32 KB mode", {228}, {{0x8140, 0}}, {{16, 18, 20, 22}, chr0, "0101"}},
    });
    // NTDEC 2722: $6000-$7FFF reads the fixed bank 6 of 64 KB.
    run_ram_steps(kNtdec, {
                              {"bank 6", {}, 0x6800, 12},
                              {"second half", {}, 0x7800, 13},
                          });
    // NSF cartridge: the last 4 KB at $F000 at power-on.
    ASSERT_TRUE(ziztest::power_on_image(vendor_image({31})));
    EXPECT_EQ(hw_read(0xF800), 63);
}

// A 1.5 MB Active Enterprises image has no third chip: selecting it leaves
// $8000-$FFFF open, and the fourth chip sits at 1 MB.
TEST(VendorBoards, ActiveEnterprisesMissingChip) {
    const auto image = carttest::Image{}.ines1(96, 1).mapper(228).bytes();
    ASSERT_TRUE(ziz_load_ines(image.data(), image.size()));
    hw_cart_cpu_write(0x9000, 0);  // chip 2
    for (int slot = 0; slot < 8; ++slot) EXPECT_FALSE(hw_prg_is_rom(static_cast<uint16_t>(0x8000 + slot * 0x1000)));
    hw_cart_cpu_write(0x9800, 0);  // chip 3
    EXPECT_EQ(hw_cart.prg_off[0], 0x100000u);
    EXPECT_EQ(hw_cart.prg_off[7], 0x107000u);
}

// BA-JUMP2: bit 0 of the CHR register the PPU reads through is PRG A18;
// the RAM follows ctrl bit 5, and ctrl bit 7 drives bit 4 of $6000-$7FFF
// low.
TEST(VendorBoards, BaJump2) {
    const Layout ba_jump2 = {153, 0, 0x70, 512, 0, 7};  // 8 KB battery RAM, 8 KB CHR-RAM
    const std::vector<int> chr_ram(8, 0);
    run_cases({
        {"power-on", ba_jump2, {}, {{0, 2, 60, 62}, chr_ram, "0101"}},
        {"outer bank from register 0", ba_jump2, {{0x8000, 1}, {0x8008, 3}, {0xC009, 1}},
         {{76, 78, 124, 126}, chr_ram, "0011"}},
        {"$6008 is no register", ba_jump2, {{0x6008, 3}}, {{0, 2, 60, 62}, chr_ram, "0101"}},
    });
    ASSERT_TRUE(ziztest::power_on_image(vendor_image(ba_jump2)));
    hw_write(0x8000, 1);
    hw_write(0x8008, 3);
    EXPECT_EQ(hw_read(0x8800), 76);
    hw_cart_ppu_addr_watched(0x0400);  // register 1: outer bank 0
    EXPECT_EQ(hw_read(0x8800), 12);
    EXPECT_FALSE(hw_prg_is_stable());
    hw_cart_ppu_addr_watched(0x0000);
    EXPECT_EQ(hw_read(0x8800), 76);

    run_ram_steps(ba_jump2, {
                                {"disabled", {{0x6000, 0x12}}, 0x6000, -1},
                                {"enabled", {{0x800D, 0x20}, {0x6000, 0x12}}, 0x6000, 0x12},
                                {"bit 4 driven low", {{0x800D, 0xA0}, {0x7FFF, 0x33}}, 0x7FFF, 0x23},
                                {"bit 4 low without the RAM", {{0x800D, 0x80}}, 0x6000, 0xEF},
                            });
}

// Sunsoft-4 with ctrl bit 4: the nametables show CHR ROM banks $80 + n,
// picked per CIRAM page, and take no writes.
TEST(VendorBoards, Sunsoft4NametablesFromChrRom) {
    ASSERT_TRUE(ziztest::power_on_image(vendor_image({68})));
    for (const Write& w : std::vector<Write>{{0xC000, 0x02}, {0xD000, 0x03}, {0xE000, 0x10}}) hw_write(w.addr, w.value);
    uint8_t v = 0;
    ASSERT_TRUE(hw_cart_nt_read(0x2010, true, v));
    EXPECT_EQ(v, 0x82);
    ASSERT_TRUE(hw_cart_nt_read(0x2410, true, v));
    EXPECT_EQ(v, 0x83);
    EXPECT_TRUE(hw_cart_nt_write(0x2010, 0x55));
    hw_write(0xE000, 0x00);
    EXPECT_FALSE(hw_cart_nt_read(0x2010, true, v));
}

TEST(VendorBoards, X1RamNeedsItsEnableCode) {
    // X1-005: 128 bytes at $7F00, mirrored at $7F80, while $7EF8 holds $A3.
    run_ram_steps({80, 0, 7}, {
                                  {"locked", {{0x7F00, 0x11}}, 0x7F00, -1},
                                  {"unlocked, nothing stored while locked", {{0x7EF8, 0xA3}}, 0x7F00, 0},
                                  {"stored", {{0x7F00, 0x5A}}, 0x7F80, 0x5A},
                                  {"$7EF9 is the same register", {{0x7EF9, 0x00}}, 0x7F00, -1},
                                  {"no RAM below $7F00", {{0x7EF9, 0xA3}, {0x6000, 0x77}}, 0x6000, -1},
                              });
    // X1-017: three areas with codes $CA, $69, $84 in $7EF7-$7EF9.
    run_ram_steps({82, 0, 7}, {
                                  {"$6800 locked", {{0x7EF7, 0xCA}, {0x6000, 0x21}, {0x6800, 0x22}}, 0x6800, -1},
                                  {"$6000 open", {}, 0x6000, 0x21},
                                  {"$6800 open", {{0x7EF8, 0x69}, {0x6800, 0x22}}, 0x6800, 0x22},
                                  {"$7000 open", {{0x7EF9, 0x84}, {0x73FF, 0x23}}, 0x73FF, 0x23},
                                  {"nothing at $7400", {{0x7400, 0x24}}, 0x7400, -1},
                                  {"a wrong code locks", {{0x7EF7, 0xCB}}, 0x6000, -1},
                              });
}

TEST(VendorBoards, Fme7WindowAt6000) {
    run_ram_steps({69, 0, 7}, {
                                  {"ROM bank 3", fme7(8, 0x03), 0x6800, 6},
                                  {"ROM bank 3, second half", {}, 0x7800, 7},
                                  {"RAM selected but disabled", fme7(8, 0x40) + std::vector<Write>{{0x6000, 9}},
                                   0x6000, -1},
                                  {"RAM enabled", fme7(8, 0xC0) + std::vector<Write>{{0x6000, 0x31}}, 0x6000, 0x31},
                              });
    // Sunsoft-4: the RAM follows bit 4 of the PRG register.
    run_ram_steps({68, 0, 7}, {
                                  {"disabled at power-on", {{0x6000, 0x12}}, 0x6000, -1},
                                  {"enabled", {{0xF000, 0x10}, {0x6000, 0x34}}, 0x6000, 0x34},
                              });
}

// An FME-7 image of one 4 KB PRG bank: the $6000 ROM bank wraps to that
// bank instead of reading far outside the buffer.
TEST(VendorBoards, Fme7RomWindowWrapsInASmallImage) {
    carttest::Image img = carttest::Image{}.nes2().mapper(69);
    img.h[4] = 0x30;  // 2^12 bytes, exponent form
    img.h[9] = 0x0F;
    img.h[5] = 1;
    img.prg_bytes = 4096;
    const auto bytes = img.bytes();
    ASSERT_TRUE(ziz_load_ines(bytes.data(), bytes.size()));
    for (uint8_t bank : {0x01, 0x3F}) {
        SCOPED_TRACE(int(bank));
        hw_cart_cpu_write(0x8000, 8);
        hw_cart_cpu_write(0xA000, bank);
        EXPECT_EQ(cart_read(0x6123), carttest::prg_byte(0x123));
        EXPECT_EQ(cart_read(0x7FFF), carttest::prg_byte(0xFFF));
    }
}

// The counters' registers: Sunsoft-3 takes its counter high byte first
// (an enable write starts over with the high byte), the FME-7 by command;
// both IRQs are acknowledged by a register write.
TEST(VendorBoards, CounterRegisters) {
    ASSERT_TRUE(ziztest::power_on_image(vendor_image({67})));
    for (const Write& w : std::vector<Write>{{0xC800, 0x12}, {0xD800, 0x00}, {0xC800, 0x34}, {0xC800, 0x56}})
        hw_write(w.addr, w.value);
    EXPECT_EQ(hw_cart.irq_counter16, 0x3456);
    hw_write(0xC800, 0x00);
    hw_write(0xC800, 0x00);
    hw_write(0xD800, 0x10);
    hw_cart_cpu_clock();
    ASSERT_TRUE(hw_cart_irq());
    hw_write(0x8000, 0);
    EXPECT_FALSE(hw_cart_irq());

    ASSERT_TRUE(ziztest::power_on_image(vendor_image({69})));
    for (const Write& w : fme7(14, 0x34) + fme7(15, 0x12)) hw_write(w.addr, w.value);
    EXPECT_EQ(hw_cart.fme7.counter, 0x1234);
    for (const Write& w : fme7(14, 0) + fme7(15, 0) + fme7(13, 0x81)) hw_write(w.addr, w.value);
    hw_cart_cpu_clock();
    ASSERT_TRUE(hw_cart_irq());
    for (const Write& w : fme7(13, 0x81)) hw_write(w.addr, w.value);
    EXPECT_FALSE(hw_cart_irq());

    // SS88006: the counter loads its four reload nibbles on $F000.
    ASSERT_TRUE(ziztest::power_on_image(vendor_image({18})));
    for (const Write& w : std::vector<Write>{{0xE000, 4}, {0xE001, 3}, {0xE002, 2}, {0xE003, 0x11}, {0xF000, 0}})
        hw_write(w.addr, w.value);
    EXPECT_EQ(hw_cart.jaleco.irq_counter, 0x1234);
    // H3001: the latch, written a byte at a time, goes into the counter on $9004.
    ASSERT_TRUE(ziztest::power_on_image(vendor_image({65})));
    for (const Write& w : std::vector<Write>{{0x9005, 0x12}, {0x9006, 0x34}}) hw_write(w.addr, w.value);
    EXPECT_EQ(hw_cart.irq_counter16, 0);
    hw_write(0x9004, 0);
    EXPECT_EQ(hw_cart.irq_counter16, 0x1234);

    // NTDEC 2722: the count starts the cycle after $A000; a second $A000
    // does not restart it, $8000 stops and clears it.
    ASSERT_TRUE(ziztest::power_on_image(vendor_image({40, 0, 0, 64, 8})));
    hw.cycles = 1000;
    hw_write(0xA000, 0);
    for (int i = 0; i < 100; ++i) {
        ++hw.cycles;
        hw_cart_cpu_clock();
    }
    EXPECT_EQ(hw_cart.irq_counter16, 99);
    hw_write(0xA000, 0);
    ++hw.cycles;
    hw_cart_cpu_clock();
    EXPECT_EQ(hw_cart.irq_counter16, 100);
    hw_write(0x8000, 0);
    ++hw.cycles;
    hw_cart_cpu_clock();
    EXPECT_EQ(hw_cart.irq_counter16, 0);
}

// The Datach: 256 KB of PRG, 8 KB of CHR-RAM, the 128-byte EEPROM.
constexpr Layout kDatach = {157, 0, 0x10, 256, 0, 7};

// The FCG / LZ93D50 banks; the counter registers at $6000-$7FFF write the
// counter itself, and only $800A reloads it from the latch.
TEST(VendorBoards, BandaiFcg) {
    const Layout fcg = {16, 0, 0, 256, 256};
    run_cases({
        {"16 power-on", fcg, {}, {{0, 2, 60, 62}, {0, 0, 0, 0, 0, 0, 0, 0}, "0101"}},
        {"16 at $8000", fcg, {{0x8000, 9}, {0x8007, 16}, {0x8008, 3}, {0x8009, 1}},
         {{12, 14, 60, 62}, {9, 0, 0, 0, 0, 0, 0, 16}, "0011"}},
        {"16 at $6000", fcg, {{0x6001, 9}, {0x6008, 3}, {0x6009, 3}}, {{12, 14, 60, 62}, {0, 9, 0, 0, 0, 0, 0, 0}, "1111"}},
        {"16 submapper 5 ignores $6000", {16, 5}, {{0x6008, 3}}, {{0, 2, 60, 62}, {0, 0, 0, 0, 0, 0, 0, 0}, "0101"}},
        {"16 submapper 4 ignores $8000", {16, 4}, {{0x8008, 3}, {0x6001, 2}}, {{0, 2, 60, 62}, {0, 2, 0, 0, 0, 0, 0, 0}, "0101"}},
        {"159 ignores $6000", {159, 0, 0x10}, {{0x6008, 3}, {0x8008, 2}}, {{8, 10, 60, 62}, {0, 0, 0, 0, 0, 0, 0, 0}, "0101"}},
        {"157 at $8000 over CHR-RAM", kDatach, {{0x6008, 2}, {0x8008, 3}, {0x8000, 5}, {0x8009, 1}},
         {{12, 14, 60, 62}, {0, 0, 0, 0, 0, 0, 0, 0}, "0011"}},
    });
    ASSERT_TRUE(ziztest::power_on_image(vendor_image(fcg)));
    for (const Write& w : std::vector<Write>{{0x800B, 0x34}, {0x800C, 0x12}, {0x600A, 1}}) hw_write(w.addr, w.value);
    EXPECT_EQ(hw_cart.irq_counter16, 0);
    hw_write(0x800A, 1);
    EXPECT_EQ(hw_cart.irq_counter16, 0x1234);
    for (const Write& w : std::vector<Write>{{0x600B, 0x78}, {0x600C, 0x56}}) hw_write(w.addr, w.value);
    EXPECT_EQ(hw_cart.irq_counter16, 0x5678);
    EXPECT_EQ(hw_cart.irq_latch16, 0x1234);
}

namespace {

// A program driving the board's EEPROM through register 13 (bit 5 clock,
// bit 7 data, also the read enable) and reading bit 4 of $6000 back, one
// register write per CPU cycle.
struct RegisterLines {
    void lines(bool scl, bool sda) {
        ++hw.cycles;
        hw_write(0x800D, static_cast<uint8_t>((scl ? 0x20 : 0) | (sda ? 0x80 : 0)));
    }
    bool data_line() { return (cart_read(0x6000) & 0x10) != 0; }
};
using EepromProgram = carttest::EepromMaster<RegisterLines>;

}  // namespace

// Mapper 16 with its 256-byte EEPROM and 159 with the 128-byte one: a byte
// written through $800D lands once the write cycle has passed under the
// board's clock, and reads back through $6000 bit 4.
TEST(VendorBoards, BandaiEepromThroughTheRegisters) {
    struct Case {
        Layout layout;
        uint16_t size;
    };
    for (const Case& c : {Case{{16, 0, 0x20}, 256}, Case{{159, 0, 0x10}, 128}}) {  // 256 / 128 bytes of NVRAM
        SCOPED_TRACE(c.size);
        ASSERT_TRUE(ziztest::power_on_image(vendor_image(c.layout)));
        ASSERT_EQ(hw_cart.eeprom[0].size, c.size);
        EepromProgram p;
        const bool big = c.size == 256;
        p.start();
        ASSERT_TRUE(p.send(big ? 0xA0 : 0x03 << 1));
        if (big) {
            ASSERT_TRUE(p.send(0x03));
        }
        ASSERT_TRUE(p.send(0x5A));
        p.stop();
        // A battery save taken during the write cycle already holds the
        // byte; the chip itself does not yet.
        std::vector<uint8_t> saved(ziz_nvram_size(0));
        ASSERT_EQ(saved.size(), c.size);
        ASSERT_TRUE(ziz_nvram_export(0, saved.data(), saved.size()));
        EXPECT_EQ(saved[3], 0x5A);
        EXPECT_EQ(hw_cart.eeprom[0].data[3], 0xFF);
        for (int i = 0; i < 9000; ++i) {
            ++hw.cycles;
            hw_cart_cpu_clock();
        }
        EXPECT_EQ(hw_cart.eeprom[0].data[3], 0x5A);
        p.start();
        if (big) {
            ASSERT_TRUE(p.send(0xA0));
            ASSERT_TRUE(p.send(0x03));
            p.start();
            ASSERT_TRUE(p.send(0xA1));
        } else {
            ASSERT_TRUE(p.send(0x03 << 1 | 1));
        }
        EXPECT_EQ(p.receive(false), 0x5A);
        p.stop();
    }
}

namespace {

// The Datach's lines: the data line is bit 7 of register 13 for both chips;
// the 256-byte chip's clock is bit 5 of register 13, the 128-byte chip's
// bit 3 of the CHR register the PPU address selects. `Clock` says how a
// clock edge is made: through register 13, through CHR register 0, or by
// moving the PPU address between CHR registers 0 (clock low) and 1 (high).
enum class Clock { Register13, ChrRegister, PpuAddress };

template <Clock kClock>
struct DatachLines {
    void lines(bool scl, bool sda) {
        ++hw.cycles;
        if (kClock == Clock::Register13) {
            hw_write(0x800D, static_cast<uint8_t>((scl ? 0x20 : 0) | (sda ? 0x80 : 0)));
            return;
        }
        // One line at a time: data before a rising clock, after a falling one.
        const bool falling = clock && !scl;
        if (!falling) hw_write(0x800D, sda ? 0x80 : 0);
        if (kClock == Clock::ChrRegister)
            hw_write(0x8000, scl ? 0x08 : 0);
        else
            hw_cart_ppu_addr_watched(scl ? 0x0400 : 0x0010);
        if (falling) hw_write(0x800D, sda ? 0x80 : 0);
        clock = scl;
    }
    bool data_line() { return (cart_read(0x6000) & 0x10) != 0; }
    bool clock = true;
};

template <Clock kClock>
void datach_write_then_read(bool big) {
    carttest::EepromMaster<DatachLines<kClock>> p;
    if (kClock == Clock::PpuAddress) {
        hw_write(0x8001, 0x08);  // CHR register 1 holds the clock high
        hw_cart_ppu_addr_watched(0x0010);
    }
    const auto addressing = [&](bool read) {
        p.start();
        if (big) {
            ASSERT_TRUE(p.send(0xA0));
            ASSERT_TRUE(p.send(0x03));
            if (read) {
                p.start();
                ASSERT_TRUE(p.send(0xA1));
            }
        } else {
            ASSERT_TRUE(p.send(static_cast<uint8_t>(0x03 << 1 | (read ? 1 : 0))));
        }
    };
    addressing(false);
    ASSERT_TRUE(p.send(0x5A));
    p.stop();
    for (int i = 0; i < 9000; ++i) {
        ++hw.cycles;
        hw_cart_cpu_clock();
    }
    addressing(true);
    EXPECT_EQ(p.receive(false), 0x5A);
    p.stop();
}

}  // namespace

// The Datach's two EEPROMs on their shared data line: each takes a byte
// through its own clock and reads it back through bit 4 of $6000 while the
// other chip stays as it was; the small chip's clock also moves with the
// PPU address alone.
TEST(VendorBoards, DatachEepromsShareTheDataLine) {
    struct Case {
        const char* what;
        void (*drive)(bool);
        bool big;
    } cases[] = {
        {"256 bytes, clock in register 13", datach_write_then_read<Clock::Register13>, true},
        {"128 bytes, clock in CHR register 0", datach_write_then_read<Clock::ChrRegister>, false},
        {"128 bytes, clock from the PPU address", datach_write_then_read<Clock::PpuAddress>, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(ziztest::power_on_image(vendor_image(kDatach)));
        ASSERT_EQ(hw_cart.eeprom[0].size, 256);
        ASSERT_EQ(hw_cart.eeprom[1].size, 128);
        c.drive(c.big);
        const ZizEeprom& used = hw_cart.eeprom[c.big ? 0 : 1];
        const ZizEeprom& other = hw_cart.eeprom[c.big ? 1 : 0];
        EXPECT_EQ(used.data[3], 0x5A);
        EXPECT_EQ(std::count(used.data, used.data + used.size, 0xFF), used.size - 1);
        EXPECT_EQ(std::count(other.data, other.data + other.size, 0xFF), other.size);
    }
}

// The chips settle the shared line among themselves within one register
// write: the big chip's acknowledge, which pulls the line low on its clock's
// fall, is at once a start condition for the small chip, whose clock is high.
TEST(VendorBoards, DatachAcknowledgeReachesTheOtherChipAtOnce) {
    ASSERT_TRUE(ziztest::power_on_image(vendor_image(kDatach)));
    hw_write(0x8000, 0x08);  // the small chip's clock high
    hw_write(0x800D, 0xA0);  // the big chip's clock high, the line released
    ZizEeprom& big = hw_cart.eeprom[0];
    // The big chip has taken a byte meant for it and owes its acknowledge.
    big.state = 4;
    big.ack_phase = 0;
    big.next = 2;
    ASSERT_EQ(hw_cart.eeprom[1].state, 0);
    hw_write(0x800D, 0x80);  // its clock falls
    EXPECT_EQ(big.out, 1);
    EXPECT_EQ(hw_cart.eeprom[1].state, 1) << "the small chip saw the line fall with its clock high";
    EXPECT_EQ(cart_read(0x6000) & 0x10, 0);
}
