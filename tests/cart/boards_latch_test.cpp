// The latch boards of other makers, on built images whose bytes tell their
// bank: register writes go through the CPU bus (so a write the dispatch
// gives to the wrong board, or to RAM, fails too), and the result is read
// back through CPU reads, PPU pattern reads and the nametable page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cart/hw_cart.h"
#include "cart_image.h"
#include "machine/hw_bus.h"
#include "support/test_support.h"

namespace {

constexpr uint32_t kKb = 1024;

using Layout = carttest::BankLayout;

// PRG bytes give the 4 KB bank, CHR bytes the 1 KB bank.
std::vector<uint8_t> latch_image(const Layout& l) { return carttest::numbered_banks_image(l); }

struct Write {
    uint16_t addr;
    uint8_t value;
};

// What the CPU and PPU see: the 4 KB PRG banks at $8000 and $C000, the
// 1 KB CHR banks at $0000 and $1000, the nametable layout ('H'orizontal,
// 'V'ertical, 'L'ower or 'U'pper one-screen).
struct Seen {
    int prg8, prgC, chr0, chr1;
    char mirroring;
    bool operator==(const Seen&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Seen& s) {
    return os << "PRG " << s.prg8 << "/" << s.prgC << " CHR " << s.chr0 << "/" << s.chr1 << " " << s.mirroring;
}

char nametable_layout() {
    const uint16_t a = hw_cart_nt_a10(0x2400), b = hw_cart_nt_a10(0x2800);
    if (a == 0 && b == 0) return 'L';
    if (a != 0 && b != 0) return 'U';
    return a != 0 ? 'V' : 'H';
}

Seen seen() {
    return {hw_read(0x8800), hw_read(0xC800), hw_cart_chr_read(0x0010), hw_cart_chr_read(0x1010), nametable_layout()};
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
        ASSERT_TRUE(ziztest::power_on_image(latch_image(c.layout)));
        for (const Write& w : c.writes) hw_write(w.addr, w.value);
        EXPECT_EQ(seen(), c.want);
    }
}

}  // namespace

// Power-on layouts, and the banks and mirroring one write selects. 16 KB
// bank n shows 4 KB banks 4n at $8000 or $C000; 32 KB bank n shows 8n and
// 8n + 4; 8 KB CHR bank n shows 1 KB banks 8n and 8n + 4.
TEST(LatchBoards, PowerOnAndOneWrite) {
    const std::vector<Case> cases = {
        {"11 power-on", {11}, {}, {0, 4, 0, 4, 'H'}},
        {"11", {11}, {{0x8000, 0x31}}, {8, 12, 24, 28, 'H'}},
        {"144 sets bit 0 first", {144}, {{0x8000, 0x30}}, {8, 12, 24, 28, 'H'}},
        {"184 power-on", {184}, {}, {0, 4, 0, 16, 'H'}},
        {"184", {184}, {{0x6000, 0x25}}, {0, 4, 20, 24, 'H'}},
        {"184 ignores $8000 and $5FFF", {184}, {{0x8000, 0x25}, {0x5FFF, 0x25}}, {0, 4, 0, 16, 'H'}},
        {"89 power-on", {89}, {}, {0, 28, 0, 4, 'H'}},
        {"89", {89}, {{0x8000, 0xBA}}, {12, 28, 80 % 64, 84 % 64, 'U'}},
        {"89 lower page", {89}, {{0x8000, 0x31}}, {12, 28, 8, 12, 'L'}},
        {"93 power-on", {93}, {}, {0, 28, 0, 4, 'H'}},
        {"93", {93}, {{0x8000, 0x51}}, {20, 28, 0, 4, 'H'}},
        {"180 power-on", {180}, {}, {0, 0, 0, 4, 'H'}},
        {"180", {180}, {{0x8000, 0x05}}, {0, 20, 0, 4, 'H'}},
        {"70 power-on", {70}, {}, {0, 28, 0, 4, 'H'}},
        {"70", {70, 0, 256}, {{0x8000, 0xA3}}, {40, 60, 24, 28, 'H'}},
        {"152 power-on", {152}, {}, {0, 28, 0, 4, 'L'}},
        {"152", {152}, {{0x8000, 0xA3}}, {8, 28, 24, 28, 'U'}},
        {"78", {78}, {{0x8000, 0x5D}}, {20, 28, 40, 44, 'U'}},
        {"78 lower page", {78}, {{0x8000, 0x12}}, {8, 28, 8, 12, 'L'}},
        {"78 submapper 3", {78, 3}, {{0x8000, 0x08}}, {0, 28, 0, 4, 'V'}},
        {"78 submapper 3 horizontal", {78, 3}, {{0x8000, 0x00}}, {0, 28, 0, 4, 'H'}},
        {"97 power-on", {97}, {}, {28, 0, 0, 4, 'H'}},
        {"97", {97}, {{0x8000, 0x83}}, {28, 12, 0, 4, 'V'}},
        {"97 ignores $C000", {97}, {{0xC000, 0x83}}, {28, 0, 0, 4, 'H'}},
        {"72 power-on", {72}, {}, {0, 28, 0, 4, 'H'}},
        {"72", {72}, {{0x8000, 0xC5}}, {20, 28, 40, 44, 'H'}},
        {"92", {92}, {{0x8000, 0xC5}}, {0, 20, 40, 44, 'H'}},
        {"86 power-on", {86}, {}, {0, 4, 0, 4, 'H'}},
        {"86", {86}, {{0x6000, 0x62}}, {16, 20, 48, 52, 'H'}},
        {"86 ignores $7000", {86, 0, 128, 64, 0, 7}, {{0x7000, 0x62}}, {0, 4, 0, 4, 'H'}},
        {"101", {101}, {{0x7FFF, 0x05}}, {0, 4, 40, 44, 'H'}},
        {"140", {140}, {{0x6000, 0x25}}, {16, 20, 40, 44, 'H'}},
        {"79", {79}, {{0x4100, 0x0D}}, {8, 12, 40, 44, 'H'}},
        {"79 at $5F00", {79}, {{0x5F00, 0x0D}}, {8, 12, 40, 44, 'H'}},
        {"79 ignores $4200 and $6100", {79}, {{0x4200, 0x0D}, {0x6100, 0x0D}}, {0, 4, 0, 4, 'H'}},
        {"146", {146}, {{0x4100, 0x0D}}, {8, 12, 40, 44, 'H'}},
        {"148", {148}, {{0x8000, 0x0D}}, {8, 12, 40, 44, 'H'}},
        {"113", {113, 0, 256}, {{0x4100, 0xD3}}, {16, 20, (11 * 8) % 64, (11 * 8 + 4) % 64, 'V'}},
        {"113 horizontal", {113}, {{0x4100, 0x08}}, {8, 12, 0, 4, 'H'}},
        {"87", {87}, {{0x6000, 0x01}}, {0, 4, 16, 20, 'H'}},
        {"87 other bit", {87}, {{0x6000, 0x02}}, {0, 4, 8, 12, 'H'}},
        {"71 power-on", {71}, {}, {0, 28, 0, 4, 'H'}},
        {"71", {71}, {{0xC000, 0x05}}, {20, 28, 0, 4, 'H'}},
        {"71 NES 2.0 submapper 0 has no mirroring", {71}, {{0x9000, 0x10}}, {0, 28, 0, 4, 'H'}},
        {"71 submapper 1 at $8000", {71, 1}, {{0x8000, 0x10}}, {0, 28, 0, 4, 'U'}},
        {"232 power-on", {232}, {}, {0, 12, 0, 4, 'H'}},
        {"232 outer $08", {232, 0, 256}, {{0x8000, 0x08}}, {16, 28, 0, 4, 'H'}},
        {"232 outer $08 submapper 1", {232, 1, 256}, {{0x8000, 0x08}}, {32, 44, 0, 4, 'H'}},
        {"232 outer $10", {232, 0, 256}, {{0x8000, 0x10}}, {32, 44, 0, 4, 'H'}},
        {"232 outer $10 submapper 1", {232, 1, 256}, {{0x8000, 0x10}}, {16, 28, 0, 4, 'H'}},
        {"232 inner", {232, 0, 256}, {{0x8000, 0x10}, {0xC000, 0x02}}, {40, 44, 0, 4, 'H'}},
    };
    run_cases(cases);
}

// Boards with bus conflicts latch the value ANDed with the ROM byte under
// the address ($00 in the second half of bank 0 of these images); the
// boards without keep the value.
TEST(LatchBoards, BusConflicts) {
    const std::vector<Case> cases = {
        {"11", {11}, {{0x8800, 0x31}}, {0, 4, 0, 4, 'H'}},
        {"144: bit 0 survives a $FF byte only", {144}, {{0x8800, 0x30}}, {0, 4, 0, 4, 'H'}},
        {"70", {70}, {{0x8800, 0xA3}}, {0, 28, 0, 4, 'H'}},
        {"78", {78}, {{0x8800, 0x5D}}, {0, 28, 0, 4, 'L'}},
        {"89", {89}, {{0x8800, 0xBA}}, {0, 28, 0, 4, 'L'}},
        {"148", {148}, {{0x8800, 0x0D}}, {0, 4, 0, 4, 'H'}},
        {"152", {152}, {{0x8800, 0xA3}}, {0, 28, 0, 4, 'L'}},
        {"180", {180}, {{0x8800, 0x05}}, {0, 0, 0, 4, 'H'}},
        {"72", {72}, {{0x8800, 0xC5}}, {0, 28, 0, 4, 'H'}},
        {"97 has none", {97}, {{0x8800, 0x83}}, {28, 12, 0, 4, 'V'}},
        {"232 has none", {232, 0, 256}, {{0x8800, 0x10}}, {32, 44, 0, 4, 'H'}},
    };
    run_cases(cases);
    // Death Race: a write of $00 over a ROM byte $FF still selects PRG bank 1.
    ASSERT_TRUE(ziztest::power_on_image(latch_image({144})));
    hw_write(0x8000, 0x00);
    EXPECT_EQ(seen(), (Seen{8, 12, 0, 4, 'H'}));
}

// JF-17 / JF-19 take a bank on a rising edge of its strobe bit.
TEST(LatchBoards, JalecoStrobes) {
    const std::vector<Case> cases = {
        {"PRG strobe held: the second write is ignored", {72}, {{0x8000, 0x82}, {0x8000, 0x85}}, {8, 28, 0, 4, 'H'}},
        {"strobe re-armed by $00", {72}, {{0x8000, 0x82}, {0x8000, 0x00}, {0x8000, 0x85}}, {20, 28, 0, 4, 'H'}},
        {"CHR strobe alone", {72}, {{0x8000, 0x43}}, {0, 28, 24, 28, 'H'}},
        {"CHR strobe held", {92}, {{0x8000, 0x43}, {0x8000, 0x45}}, {0, 28, 24, 28, 'H'}},
    };
    run_cases(cases);
}

// Vabu LROG017: a 2 KB CHR ROM bank at $0000-$07FF, then 6 KB of CHR-RAM;
// four screens.
TEST(LatchBoards, Lrog017ChrLayout) {
    const Layout l{77, 0, 128, 32, 7, 0, true};
    ASSERT_TRUE(ziztest::power_on_image(latch_image(l)));
    hw_write(0x8000, 0x52);
    EXPECT_EQ(hw_read(0x8800), 16);
    EXPECT_EQ(hw_cart_chr_read(0x0010), 10);
    EXPECT_EQ(hw_cart_chr_read(0x0410), 11);
    for (int slot = 0; slot < 8; ++slot) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(hw_cart.chr_writable[slot], slot >= 2 ? 1 : 0);
        if (slot >= 2) {
            EXPECT_EQ(hw_cart.chr_off[slot], hw_cart.chr_ram_off + (slot - 2) * kKb);
        }
    }
    // The CHR-RAM is behind the ROM: the ROM keeps its bytes.
    hw_cart.chr_data[hw_cart.chr_off[2] + 5] = 0x77;
    EXPECT_EQ(hw_cart_chr_read(0x0805), 0x77);
    EXPECT_EQ(hw_cart.chr_data[5], 0);
}

// Pattern reads the board changes: Sunsoft-2 on the 3R board gives the
// low address byte with its CHR disabled; the protected CNROM answers
// (address AND $FF) OR 1 until its condition holds.
TEST(LatchBoards, PatternReadsTheBoardChanges) {
    ASSERT_TRUE(ziztest::power_on_image(latch_image({93, 0, 128, 0, 7})));
    EXPECT_EQ(hw_cart.chr_writable[3], 1);
    hw_write(0x8000, 0x10);  // CHR disabled
    EXPECT_EQ(hw_cart_chr_read(0x1234), 0x34);
    EXPECT_EQ(hw_cart.chr_writable[3], 0);
    hw_write(0x8000, 0x11);
    EXPECT_EQ(hw_cart.chr_writable[3], 1);
    hw_cart.chr_data[0x234] = 0x5A;
    EXPECT_EQ(hw_cart_chr_read(0x0234), 0x5A);

    // Submapper 0: the first two $2007 reads still see the protection.
    ASSERT_TRUE(ziztest::power_on_image(latch_image({185, 0, 32, 8})));
    EXPECT_EQ(hw_cart_chr_read(0x0C40), 0x41);
    hw_read(0x2007);
    hw_read(0x2007);
    EXPECT_EQ(hw_cart_chr_read(0x0C40), 0x41);
    hw_read(0x2007);
    EXPECT_EQ(hw_cart_chr_read(0x0C40), 3);
    // Submapper 4-7: enabled while (latch AND 3) + 4 equals the submapper;
    // the CHR bank never changes.
    ASSERT_TRUE(ziztest::power_on_image(latch_image({185, 6, 32, 8})));
    EXPECT_EQ(hw_cart_chr_read(0x0C40), 0x41);
    hw_write(0x8000, 0x02);
    EXPECT_EQ(hw_cart_chr_read(0x0C40), 3);
    hw_write(0x8000, 0x03);
    EXPECT_EQ(hw_cart_chr_read(0x0C40), 0x41);
}

// Oeka Kids: $0000 shows the 4 KB bank of the nametable the PPU last began
// to fetch from, $1000 bank 3, both in the half the latch's bit 2 picks.
TEST(LatchBoards, OekaKidsFollowsTheNametable) {
    ASSERT_TRUE(ziztest::power_on_image(latch_image({96, 0, 128, 0, 9})));
    EXPECT_EQ(hw_cart.chr_off[0], 0u);
    EXPECT_EQ(hw_cart.chr_off[4], 3 * 4 * kKb);
    hw_write(0x8000, 0x06);  // 32 KB bank 2, upper CHR half
    EXPECT_EQ(hw_read(0x8800), 16);
    EXPECT_EQ(hw_cart.chr_off[4], 7 * 4 * kKb);
    hw_cart_ppu_addr_watched(0x0123);
    hw_cart_ppu_addr_watched(0x2A00);  // nametable 2: bank 2
    EXPECT_EQ(hw_cart.chr_off[0], 6 * 4 * kKb);
    hw_cart_ppu_addr_watched(0x2600);  // still a nametable fetch: no change
    EXPECT_EQ(hw_cart.chr_off[0], 6 * 4 * kKb);
}

// The registers below $8000 own their addresses: JF-13 ignores $7000 and
// the RAM under it; NINA-003/006 and HES leave every address but their
// pattern to the RAM rule.
TEST(LatchBoards, RegistersBelow8000AndTheRam) {
    ASSERT_TRUE(ziztest::power_on_image(latch_image({86, 0, 128, 64, 0, 7})));
    hw_write(0x7000, 0x62);
    hw_write(0x6000, 0x62);
    EXPECT_EQ(hw_cart.wram[0x1000], 0);
    EXPECT_EQ(hw_cart.wram[0], 0);
    for (uint16_t mapper : {79, 113, 146}) {
        SCOPED_TRACE(mapper);
        ASSERT_TRUE(ziztest::power_on_image(latch_image({mapper, 0, 128, 64, 0, 7})));
        hw_write(0x6100, 0x09);
        EXPECT_EQ(hw_read(0x6100), 0x09);
        EXPECT_EQ(hw_read(0x8800), 0) << "$6100 is not the register";
        hw_write(0x4100, 0x09);
        EXPECT_EQ(hw_read(0x8800), 8);
        EXPECT_EQ(hw_cart.wram[0x100], 0x09);
    }
}
