// The board's part of the hardware hash and dump.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "cart/hw_cart.h"
#include "support/test_support.h"

namespace {

// Works on the global hw_cart record directly, with no image loaded. Zeroing it before and after
// each test makes mapper 0 (NROM) the starting board and leaves nothing behind for tests that
// follow.
class CartState : public testing::Test {
protected:
    void SetUp() override { std::memset(&hw_cart, 0, sizeof hw_cart); }
    void TearDown() override { std::memset(&hw_cart, 0, sizeof hw_cart); }

    static std::string dump() { return ziztest::capture_text(hw_cart_state_dump); }
};

TEST_F(CartState, HashCoversBankingButOnlyTheBoardsOwnBlocks) {
    struct Case {
        const char* name;
        uint16_t mapper;
        // A lambda without captures converts to this plain function pointer, so each change has to
        // reach the record through the global hw_cart.
        void (*change)();
        // False rows matter as much as true ones: they pin that a field the board does not use
        // stays out of its hash.
        bool differs;
    } cases[] = {
        {"chr_off on NROM", 0, [] { hw_cart.chr_off[3] = 0x400; }, true},
        {"VRC fields on NROM", 0, [] { hw_cart.vrc_chr[2] = 7; hw_cart.irq_prescaler = -3; }, false},
        {"VRC fields on a VRC4", 21, [] { hw_cart.irq_prescaler = -3; }, true},
        {"VRC fields on a Taito X1", 80, [] { hw_cart.vrc_chr[0] = 1; }, true},
        {"EEPROM on the Jaleco board", 18, [] { hw_cart.eeprom[0].data[5] = 1; }, false},
        {"Jaleco irq counter high byte", 18, [] { hw_cart.jaleco.irq_counter = 0x100; }, true},
        {"EEPROM on a Bandai board", 16, [] { hw_cart.eeprom[1].data[5] = 1; }, true},
        {"bar stream only on the Datach", 16, [] { hw_cart.barcode_count = 9; }, false},
        {"bar stream on the Datach", 157, [] { hw_cart.barcode_count = 9; }, true},
        {"MMC5 block", 5, [] { hw_cart.mmc5.pcm_value = 1; }, true},
        {"last A17 bit of RAMBO-1", 64, [] { hw_cart.rambo.a17[7] = 1; }, true},
        {"5B noise register top byte", 69, [] { hw_cart.fme7.noise_shift[3] = 1; }, true},
        {"Namco CIRAM mask", 19, [] { hw_cart.chr_ciram_mask = 1; }, true},
        {"pattern latch of MMC2", 9, [] { hw_cart.pattern_addr = 0x0FD8; }, true},
        {"pattern latch elsewhere", 4, [] { hw_cart.pattern_addr = 0x0FD8; }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp runs once for the whole test, so each row clears what the previous one changed.
        std::memset(&hw_cart, 0, sizeof hw_cart);
        hw_cart.mapper = c.mapper;
        // The mapper is set before this first hash, so only the row's change can separate the two
        // results.
        const uint64_t before = hw_cart_state_hash(0x1234);
        c.change();
        EXPECT_EQ(hw_cart_state_hash(0x1234) != before, c.differs);
    }
}

TEST_F(CartState, HashOfAZeroNromRecordMixesThePolynomialIntoTheSeed) {
    // Every value is 0, so the polynomial is 0 and only the mix step remains.
    EXPECT_EQ(hw_cart_state_hash(7), 7u ^ (0x9E3779B97F4A7C15ull + (7u << 6) + (7u >> 2)));
    // Each value multiplies the running sum by 131 before being added, so the first is scaled by
    // the 42 that follow. Adding a hashed value changes this exponent. The product wraps modulo
    // 2^64, as the hash does.
    hw_cart.prg_off[0] = 1;  // the first of 43 values: h = 131^42
    uint64_t h = 1;
    for (int i = 0; i < 42; ++i) h *= 131;
    // With seed 0 both shifted seed terms vanish, leaving the polynomial plus the constant.
    EXPECT_EQ(hw_cart_state_hash(0), 0u ^ (h + 0x9E3779B97F4A7C15ull));
}

TEST_F(CartState, DumpLinesByBoard) {
    hw_cart.prg_off[7] = 0x7000;
    hw_cart.mirroring = 1;
    std::string text = dump();
    EXPECT_NE(text.find("cart.prg_off[7] 007000\n"), std::string::npos);
    EXPECT_NE(text.find("cart.mirroring 01\n"), std::string::npos);
    EXPECT_EQ(text.find("cart.vrc_chr"), std::string::npos);
    // The searched text is 14 characters long with its newline, so this pins it as the final line.
    EXPECT_EQ(text.rfind("cart.latch 00\n"), text.size() - 14);

    hw_cart.mapper = 80;  // hashed with the VRC fields, but not dumped
    EXPECT_EQ(dump().find("cart.vrc_chr"), std::string::npos);

    hw_cart.mapper = 23;
    hw_cart.irq_prescaler = -3;
    text = dump();
    EXPECT_NE(text.find("cart.vrc_chr[7] 000\n"), std::string::npos);
    EXPECT_NE(text.find("cart.irq_prescaler -3\n"), std::string::npos);

    hw_cart.mapper = 69;
    hw_cart.fme7.noise_shift[0] = 1;
    // Byte 0 gives bit 0 and byte 2 gives bit 16, low byte first: 1 + 0x10000 prints as 10001.
    hw_cart.fme7.noise_shift[2] = 0x01;
    text = dump();
    EXPECT_EQ(text.find("cart.fme7.command 0\n"), 0u);
    EXPECT_NE(text.find("cart.5b.lfsr 10001\n"), std::string::npos);
    EXPECT_NE(text.find("cart.5b.regF 00\n"), std::string::npos);
}

// A loaded state's 5B envelope level indexes the 32 amplitudes: one past
// the table is refused, the top level is not.
TEST(CartStateCheck, RefusesA5bEnvelopeLevelPastItsTable) {
    ASSERT_TRUE(ziztest::power_on_image(ziztest::sound_program(69, {})));
    // The edits go to a heap copy of a powered-on record, so the live board keeps its state.
    // Accepting 31 first shows the other fields pass, which leaves the level as the reason 32 is
    // refused.
    const auto record = std::make_unique<ZizCart>(hw_cart);
    record->fme7.env_level = 31;
    EXPECT_TRUE(hw_cart_state_valid(*record));
    record->fme7.env_level = 32;
    EXPECT_FALSE(hw_cart_state_valid(*record));
}

}  // namespace
