// Nametable routing through the PPU's $2006 / $2007 port: mirroring, four
// screens, and the boards that pick the CIRAM page or supply CHR bytes.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "cart/hw_cart.h"
#include "machine/hw_bus.h"
#include "ppu/ppu.h"
#include "support/test_support.h"

namespace {

void boot(uint8_t flags6 = 0) {
    std::vector<uint8_t> image = ziztest::make_nrom_program({0x4C, 0x00, 0x80});  // JMP $8000
    image[6] = static_cast<uint8_t>((image[6] & 0xF0) | flags6);
    ASSERT_TRUE(ziztest::power_on_image(image));
}

void bus_write(uint16_t addr, uint8_t value) {
    hw_cycle_start(addr, kHwCycleWrite);
    hw_write(addr, value);
    hw_cycle_finish(1);
}
uint8_t bus_read(uint16_t addr) {
    hw_cycle_start(addr, kHwCycleRead);
    uint8_t v = hw_read(addr);
    hw_cycle_finish(1);
    return v;
}
void idle(int n) {
    for (int i = 0; i < n; ++i) bus_read(0x0000);
}
void set_addr(uint16_t addr) {
    bus_write(0x2006, static_cast<uint8_t>(addr >> 8));
    bus_write(0x2006, static_cast<uint8_t>(addr));
    idle(3);
}
void vram_store(uint16_t addr, uint8_t value) {
    set_addr(addr);
    bus_write(0x2007, value);
    idle(3);
}
uint8_t vram_load(uint16_t addr) {
    set_addr(addr);
    bus_read(0x2007);
    idle(3);
    return bus_read(0x2007);
}

// Stores $10 + q at byte $45 of each quarter q in turn, then reads each
// back: quarters sharing a page show the last store into that page.
std::array<uint8_t, 4> quarters() {
    for (int q = 0; q < 4; ++q) vram_store(static_cast<uint16_t>(0x2045 + q * 0x400), static_cast<uint8_t>(0x10 + q));
    std::array<uint8_t, 4> out{};
    for (int q = 0; q < 4; ++q) out[q] = vram_load(static_cast<uint16_t>(0x2045 + q * 0x400));
    return out;
}

using Q = std::array<uint8_t, 4>;

}  // namespace

TEST(Nametables, MirroringAndFourScreen) {
    struct Case {
        const char* what;
        uint8_t flags6;
        int mirroring;  // -1: as the header sets it
        Q seen;
    };
    const Case cases[] = {
        {"horizontal", 0x00, -1, {0x11, 0x11, 0x13, 0x13}},
        {"vertical", 0x01, -1, {0x12, 0x13, 0x12, 0x13}},
        {"one-screen lower", 0x00, 2, {0x13, 0x13, 0x13, 0x13}},
        {"one-screen upper", 0x00, 3, {0x13, 0x13, 0x13, 0x13}},
        {"four-screen", 0x08, -1, {0x10, 0x11, 0x12, 0x13}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boot(c.flags6);
        if (c.mirroring >= 0) hw_cart.mirroring = static_cast<uint8_t>(c.mirroring);
        EXPECT_EQ(quarters(), c.seen);
    }
    // The one-screen settings pick different pages.
    boot();
    hw_cart.mirroring = 3;
    const uint8_t lower = ppu.ciram[0x000];
    vram_store(0x2000, static_cast<uint8_t>(lower ^ 0x5A));
    EXPECT_EQ(ppu.ciram[0x400], lower ^ 0x5A);
    EXPECT_EQ(ppu.ciram[0x000], lower);
}

TEST(Nametables, TxsromPageFollowsChrRegisters) {
    boot();
    hw_cart.mapper = 118;
    hw_cart_bind_board();
    // Bit 7 of the bank select: slots 0-3 hold reg[2..5]; only reg[3] has bit 7.
    hw_cart.bank_select = 0x80;
    hw_cart.reg[2] = 0x00;
    hw_cart.reg[3] = 0x80;
    hw_cart.reg[4] = 0x00;
    hw_cart.reg[5] = 0x00;
    vram_store(0x2400, 0x77);
    EXPECT_EQ(ppu.ciram[0x400], 0x77);
    EXPECT_EQ(quarters(), (Q{0x13, 0x11, 0x13, 0x13}));
    // Without the swap slots 0-3 hold reg[0] twice and reg[1] twice.
    hw_cart.bank_select = 0x00;
    hw_cart.reg[0] = 0x80;
    hw_cart.reg[1] = 0x00;
    EXPECT_EQ(quarters(), (Q{0x11, 0x11, 0x13, 0x13}));
}

TEST(Nametables, Namco163ChrOrCiram) {
    boot();
    hw_cart.mapper = 19;
    hw_cart_bind_board();
    for (int q = 0; q < 4; ++q) hw_cart.namco.reg[8 + q] = 0xE0;
    hw_cart.namco.reg[8] = 0xE1;  // quarter 0: CIRAM page 1
    vram_store(0x2010, 0x3C);
    EXPECT_EQ(ppu.ciram[0x410], 0x3C);
    EXPECT_EQ(vram_load(0x2010), 0x3C);

    hw_cart.namco.reg[8] = 0x05;  // quarter 0: CHR ROM bank 5, writes dropped
    hw_cart.chr_data[5 * 1024 + 0x10] = 0xA7;
    std::vector<uint8_t> ciram(ppu.ciram, ppu.ciram + sizeof ppu.ciram);
    vram_store(0x2010, 0x11);
    EXPECT_EQ(hw_cart.chr_data[5 * 1024 + 0x10], 0xA7);
    EXPECT_EQ(std::memcmp(ciram.data(), ppu.ciram, ciram.size()), 0);
    EXPECT_EQ(vram_load(0x2010), 0xA7);
}

TEST(Nametables, Vrc6Modes) {
    struct Case {
        const char* what;
        uint8_t ctrl;
        Q seen;
    };
    const Case cases[] = {
        {"$20: vertical by address", 0x20, {0x12, 0x13, 0x12, 0x13}},
        {"$24: horizontal by address", 0x24, {0x11, 0x11, 0x13, 0x13}},
        {"$2C: upper page", 0x2C, {0x13, 0x13, 0x13, 0x13}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boot();
        hw_cart.mapper = 24;
        hw_cart_bind_board();
        hw_cart.ctrl = c.ctrl;
        EXPECT_EQ(quarters(), c.seen);
    }
    boot();
    hw_cart.mapper = 24;
    hw_cart_bind_board();
    hw_cart.ctrl = 0x2C;
    vram_store(0x2000, 0x42);
    EXPECT_EQ(ppu.ciram[0x400], 0x42);

    // Register-chosen pages: mode 1 gives each quarter its own register.
    boot();
    hw_cart.mapper = 26;
    hw_cart_bind_board();
    hw_cart.ctrl = 0x01;
    const uint16_t banks[4] = {1, 0, 0, 1};
    for (int q = 0; q < 4; ++q) hw_cart.vrc_chr[4 + q] = banks[q];
    EXPECT_EQ(quarters(), (Q{0x13, 0x12, 0x12, 0x13}));

    // Bit 4: the nametables come from CHR; with CHR-RAM writes are stored.
    boot();
    hw_cart.mapper = 26;
    hw_cart_bind_board();
    hw_cart.ctrl = 0x11;
    hw_cart.vrc_chr[4] = 3;
    hw_cart.chr_is_ram = 1;
    std::vector<uint8_t> ciram(ppu.ciram, ppu.ciram + sizeof ppu.ciram);
    vram_store(0x2008, 0x99);
    EXPECT_EQ(hw_cart.chr_data[3 * 1024 + 8], 0x99);
    EXPECT_EQ(vram_load(0x2008), 0x99);
    EXPECT_EQ(std::memcmp(ciram.data(), ppu.ciram, ciram.size()), 0);
}
