// The board framework: the board table, power-on, the cartridge RAM window,
// the banking primitives, pattern reads and the dispatcher queries.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cart/board_helpers.h"
#include "cart/hw_cart.h"
#include "cart_image.h"
#include "machine/hw_bus.h"

using carttest::Image;

namespace {

constexpr uint32_t kKb = 1024;

void load_or_die(const Image& img) {
    auto v = img.bytes();
    ASSERT_TRUE(ziz_load_ines(v.data(), v.size()));
}

// NES 2.0 NROM with the given PRG / CHR sizes in 16 KB / 8 KB units and
// RAM shift bytes.
Image nes2_nrom(uint8_t prg16k, uint8_t chr8k, uint8_t byte10 = 0, uint8_t byte11 = 0) {
    Image img = Image{}.nes2();
    img.h[4] = prg16k;
    img.h[5] = chr8k;
    img.h[10] = byte10;
    img.h[11] = byte11;
    img.prg_bytes = prg16k * 16 * kKb;
    img.chr_bytes = chr8k * 8 * kKb;
    return img;
}

}  // namespace

TEST(CartBoards, TableLookup) {
    EXPECT_TRUE(hw_cart_supports(0));
    EXPECT_STREQ(hw_cart_mapper_name(0), "NROM");
    for (uint32_t m : {6u, 8u, 15u, 100u, 256u, 4095u, 0xFFFFFFFFu}) {
        EXPECT_FALSE(hw_cart_supports(m)) << m;
        EXPECT_STREQ(hw_cart_mapper_name(m), "unsupported") << m;
    }
    for (size_t i = 0; i < kMappersCount; ++i) EXPECT_TRUE(hw_cart_supports(kMappers[i]->number));
}

// $6000-$7FFF by the default rule for boards without RAM, with a window-sized
// RAM and with a smaller RAM that repeats through the window.
TEST(CartRamWindow, DefaultRule) {
    struct Case {
        const char* what;
        Image img;
        uint32_t wram_size;
    };
    Image with_8k = carttest::nrom();
    with_8k.h[8] = 1;
    const Case cases[] = {
        {"no RAM", carttest::nrom(), 0},
        {"8 KB", with_8k, 8192},
        {"2 KB", nes2_nrom(1, 1, 0x05), 2048},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        load_or_die(c.img);
        ASSERT_EQ(hw_cart.wram_size, c.wram_size);

        hw_cart_cpu_write(0x6000, 0x42);
        hw_cart_cpu_write(0x7FFF, 0x24);
        hw.data_bus = 0x5A;
        uint8_t v = hw.data_bus;
        const bool driven = hw_cart_cpu_read(0x6000, v);
        if (c.wram_size == 0) {
            EXPECT_FALSE(driven);
            EXPECT_EQ(v, 0x5A);  // open bus: the value is left alone
            for (uint8_t b : hw_cart.wram) ASSERT_EQ(b, 0);
            continue;
        }
        EXPECT_TRUE(driven);
        EXPECT_EQ(v, 0x42);
        v = hw.data_bus;
        ASSERT_TRUE(hw_cart_cpu_read(0x7FFF, v));
        EXPECT_EQ(v, 0x24);
        EXPECT_EQ(hw_cart.wram[0x1FFF % c.wram_size], 0x24);
        // The window repeats the RAM every wram_size bytes.
        for (uint32_t a = 0x6000; a < 0x8000; a += c.wram_size) {
            v = hw.data_bus;
            ASSERT_TRUE(hw_cart_cpu_read(static_cast<uint16_t>(a), v));
            EXPECT_EQ(v, 0x42) << std::hex << a;
        }
    }

    // Below $6000 nothing answers and writes change nothing.
    load_or_die(nes2_nrom(1, 1, 0x07));
    hw_cart_cpu_write(0x5FFF, 0x11);
    for (uint8_t b : hw_cart.wram) ASSERT_EQ(b, 0);
    uint8_t v = 0x77;
    EXPECT_FALSE(hw_cart_cpu_read(0x5000, v));
    EXPECT_FALSE(hw_cart_cpu_read(0x4020, v));
    EXPECT_EQ(v, 0x77);

    // Read and write enables are separate.
    hw_cart_cpu_write(0x6010, 0x99);
    hw_cart.wram_writable = 0;
    hw_cart_cpu_write(0x6010, 0x01);
    ASSERT_TRUE(hw_cart_cpu_read(0x6010, v));
    EXPECT_EQ(v, 0x99);
    hw_cart.wram_readable = 0;
    v = 0x77;
    EXPECT_FALSE(hw_cart_cpu_read(0x6010, v));
    EXPECT_EQ(v, 0x77);
}

TEST(CartPowerOn, BatteryMemorySurvivesVolatileIsCleared) {
    // 2 KB PRG-RAM followed by 8 KB PRG-NVRAM, battery set.
    Image bat = nes2_nrom(1, 1, 0x75).flags6(2);
    load_or_die(bat);
    ASSERT_EQ(hw_cart.wram_size, 10 * kKb);
    hw_cart.wram[0] = 1;
    hw_cart.wram[2 * kKb - 1] = 2;
    hw_cart.wram[2 * kKb] = 3;
    hw_cart.wram[10 * kKb - 1] = 4;
    hw_cart.exram[0] = 5;
    hw_cart.irq_out = 1;
    hw_cart.latch = 9;
    hw_cart.vrc7.regs[3] = 7;
    hw_cart.eeprom[0].state = 4;
    hw_cart.eeprom[0].scl = 0;
    hw_cart.eeprom[0].data[0] = 0x12;
    hw_cart.barcode_cycles = 10;
    hw_cart.prg_off[3] = kHwPrgOpen;
    hw_cart_power_on();
    EXPECT_EQ(hw_cart.wram[0], 0);
    EXPECT_EQ(hw_cart.wram[2 * kKb - 1], 0);
    EXPECT_EQ(hw_cart.wram[2 * kKb], 3);
    EXPECT_EQ(hw_cart.wram[10 * kKb - 1], 4);
    EXPECT_EQ(hw_cart.exram[0], 5);
    EXPECT_FALSE(hw_cart_irq());
    EXPECT_EQ(hw_cart.latch, 0);
    EXPECT_EQ(hw_cart.vrc7.regs[3], 0);
    EXPECT_EQ(hw_cart.eeprom[0].state, 0);
    EXPECT_EQ(hw_cart.eeprom[0].scl, 1);
    EXPECT_EQ(hw_cart.eeprom[0].data[0], 0x12);  // contents are kept
    EXPECT_EQ(hw_cart.barcode_cycles, 0u);
    EXPECT_EQ(hw_cart.prg_off[3], 3 * 4096u);
    const uint8_t one[4] = {1, 0, 0, 0};
    EXPECT_EQ(std::memcmp(hw_cart.fme7.noise_shift, one, 4), 0);
    EXPECT_EQ(hw_cart.wram_present, 1);
    EXPECT_EQ(hw_cart.a12_watch, 0);
    EXPECT_EQ(hw_cart.cpu_clocked, 0);
    EXPECT_EQ(hw_cart.late_clocked, 0);

    // Without a battery everything volatile goes.
    load_or_die(nes2_nrom(1, 1, 0x07));
    hw_cart.wram[100] = 1;
    hw_cart.wram[0x1FFFF] = 2;
    hw_cart.exram[10] = 3;
    hw_cart_power_on();
    EXPECT_EQ(hw_cart.wram[100], 0);
    EXPECT_EQ(hw_cart.wram[0x1FFFF], 0);
    EXPECT_EQ(hw_cart.exram[10], 0);

    // NVRAM alone, without the battery bit, also keeps the board RAM.
    load_or_die(nes2_nrom(1, 1, 0x70));
    hw_cart.exram[10] = 3;
    hw_cart.wram[0] = 4;
    hw_cart_power_on();
    EXPECT_EQ(hw_cart.exram[10], 3);
    EXPECT_EQ(hw_cart.wram[0], 4);
}

TEST(CartPowerOn, IrqLineFollowsBoardOutput) {
    load_or_die(carttest::nrom());
    EXPECT_FALSE(hw_cart_irq());
    hw_cart.irq_out = 1;
    EXPECT_TRUE(hw_cart_irq());
}

// Bank numbers wrap to the buffer; 64 KB PRG (16 banks of 4 KB) and
// 32 KB CHR (32 banks of 1 KB).
TEST(CartBanking, PrimitivesWrapBankNumbers) {
    load_or_die(nes2_nrom(4, 4));
    ASSERT_EQ(hw_cart.prg_banks4k, 16u);
    ASSERT_EQ(hw_cart.chr_banks1k, 32u);

    map_prg16(0, 1);
    map_prg16(1, 7);  // 7 & 3 = 3
    const uint32_t want16[8] = {0x4000, 0x5000, 0x6000, 0x7000, 0xC000, 0xD000, 0xE000, 0xF000};
    for (int s = 0; s < 8; ++s) EXPECT_EQ(hw_cart.prg_off[s], want16[s]) << s;

    map_prg32(3);  // 3 & 1 = 1
    for (uint32_t s = 0; s < 8; ++s) EXPECT_EQ(hw_cart.prg_off[s], 0x8000 + s * 0x1000) << s;

    map_chr8(5);  // 5 & 3 = 1
    for (uint32_t s = 0; s < 8; ++s) EXPECT_EQ(hw_cart.chr_off[s], 0x2000 + s * 0x400) << s;
    map_chr4(0, 2);
    map_chr4(1, 9);  // 9 & 7 = 1
    for (uint32_t s = 0; s < 4; ++s) {
        EXPECT_EQ(hw_cart.chr_off[s], 0x2000 + s * 0x400) << s;
        EXPECT_EQ(hw_cart.chr_off[4 + s], 0x1000 + s * 0x400) << s;
    }
    // The pattern read follows the offsets.
    EXPECT_EQ(hw_cart_chr_read(0x1005), carttest::chr_byte(0x1005));
    EXPECT_EQ(hw_cart_chr_read(0x03FF), carttest::chr_byte(0x23FF));
}

TEST(CartBanking, PowerOnLayouts) {
    load_or_die(nes2_nrom(8, 1));  // 128 KB
    uxrom_reset();
    for (uint32_t s = 0; s < 4; ++s) {
        EXPECT_EQ(hw_cart.prg_off[s], s * 0x1000);
        EXPECT_EQ(hw_cart.prg_off[4 + s], 0x1C000 + s * 0x1000);
    }
    hw_cart.mirroring = 1;
    axrom_reset();
    EXPECT_EQ(hw_cart.mirroring, 2);
    for (uint32_t s = 0; s < 8; ++s) EXPECT_EQ(hw_cart.prg_off[s], s * 0x1000);
    cnrom_reset();
    gxrom_reset();
    for (uint32_t s = 0; s < 8; ++s) EXPECT_EQ(hw_cart.chr_off[s], s * 0x400);
}

TEST(CartChr, RamSmallerThanBufferRepeats) {
    // 2 KB of CHR RAM in a 4 KB buffer: $0800 shows the byte of $0000.
    load_or_die(nes2_nrom(1, 0, 0, 0x05));
    ASSERT_EQ(hw_cart.chr_len, 2048u);
    hw_cart.chr_data[0] = 0x77;
    hw_cart.chr_data[0x7FF] = 0x66;
    hw_cart.chr_data[0x800] = 0x55;  // beyond the RAM; never shown
    EXPECT_EQ(hw_cart_chr_read(0x0000), 0x77);
    EXPECT_EQ(hw_cart_chr_read(0x0800), 0x77);
    EXPECT_EQ(hw_cart_chr_read(0x1FFF), 0x66);

    // ROM is never reduced: slot offsets index the buffer directly.
    load_or_die(carttest::nrom());
    EXPECT_EQ(hw_cart_chr_read(0x0800), carttest::chr_byte(0x800));
}

// The byte a bus-conflict board latches: value AND what the cartridge drives.
TEST(CartBusConflict, AndsWithDrivenByte) {
    load_or_die(carttest::nrom());
    hw.data_bus = 0xF0;
    const uint8_t rom = carttest::prg_byte(0x0123);
    EXPECT_EQ(hw_cart_bus_conflict(0x8123, 0xFF), rom);
    EXPECT_EQ(hw_cart_bus_conflict(0xC123, 0x0F), rom & 0x0F);

    hw_cart.prg_off[1] = kHwPrgOpen;
    EXPECT_EQ(hw_cart_bus_conflict(0x9000, 0x3C), 0x30);

    hw_cart.prg_off[2] = kHwPrgWram | 0x2000;
    hw_cart.wram[0x2456] = 0x0C;
    EXPECT_EQ(hw_cart_bus_conflict(0xA456, 0xFF), 0x0C);
    EXPECT_FALSE(hw_prg_is_rom(0x9000));
    EXPECT_FALSE(hw_prg_is_rom(0xA000));
    EXPECT_TRUE(hw_prg_is_rom(0xB000));
}

TEST(CartQueries, PrgStability) {
    struct Case {
        const char* what;
        uint16_t mapper;
        uint32_t banks;
        uint8_t ctrl, chr0, chr1;
        uint8_t reg[4];
        bool stable;
    };
    const Case cases[] = {
        {"small MMC1", 1, 64, 0x10, 0x10, 0x00, {}, true},
        {"MMC1 4K CHR, outer bits agree", 1, 128, 0x10, 0x13, 0x10, {}, true},
        {"MMC1 4K CHR, outer bits differ", 155, 128, 0x10, 0x10, 0x00, {}, false},
        {"MMC1 8K CHR", 1, 128, 0x00, 0x10, 0x00, {}, true},
        {"153 all agree", 153, 128, 0, 0, 0, {1, 1, 1, 1}, true},
        {"153 reg1 differs", 153, 128, 0, 0, 0, {1, 0, 1, 1}, false},
        {"153 reg3 differs", 153, 128, 0, 0, 0, {0, 0, 0, 1}, false},
        {"other board", 4, 128, 0x10, 0x10, 0x00, {1, 0, 0, 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hw_cart.mapper = c.mapper;
        hw_cart_bind_board();
        hw_cart.prg_banks4k = c.banks;
        hw_cart.ctrl = c.ctrl;
        hw_cart.chr0 = c.chr0;
        hw_cart.chr1 = c.chr1;
        std::memcpy(hw_cart.reg, c.reg, 4);
        EXPECT_EQ(hw_prg_is_stable(), c.stable);
    }
    // Leave a consistent cartridge behind for later tests.
    load_or_die(carttest::nrom());
}
