// The serial EEPROM model driven line by line as a board's program drives
// it: start and stop conditions, device and word addresses, acknowledges,
// page writes that land only after the write cycle, and reads that wrap.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "cart/board_helpers.h"
#include "cart/hw_cart.h"
#include "eeprom_master.h"

namespace {

constexpr uint64_t kWriteCycle = 8949;

// The chip's lines, one change per CPU cycle.
struct ChipLines {
    ZizEeprom e{};
    uint64_t t = 1000;

    void lines(bool scl, bool sda) { nes_eeprom_lines(e, scl, sda, t++); }
    bool data_line() const { return e.out == 0; }
};

struct Master : carttest::EepromMaster<ChipLines> {
    explicit Master(uint16_t size) {
        std::memset(e.data, 0xFF, sizeof e.data);
        e.size = size;
        e.scl = e.sda = 1;
    }
    // The stop condition, at the cycle it returns.
    uint64_t stop_at() {
        const uint64_t at = t + 2;
        stop();
        return at;
    }
};

}  // namespace

// Five bytes from $10 in one transaction: the page wraps, so the fifth
// lands on $10; nothing reaches the memory before the write cycle ends.
TEST(Eeprom, PageWriteWrapsAndWaitsForTheWriteCycle) {
    Master m(256);
    m.start();
    ASSERT_TRUE(m.send(0xA0));
    ASSERT_TRUE(m.send(0x10));
    for (uint8_t v = 1; v <= 5; ++v) ASSERT_TRUE(m.send(v));
    const uint64_t stop = m.stop_at();
    nes_eeprom_commit_due(m.e, stop + kWriteCycle - 1);
    EXPECT_EQ(m.e.data[0x10], 0xFF);
    // A start while the chip is busy is ignored: no acknowledge.
    m.start();
    EXPECT_FALSE(m.send(0xA0));
    EXPECT_EQ(m.e.data[0x10], 0xFF);
    nes_eeprom_commit_due(m.e, stop + kWriteCycle);
    const std::vector<uint8_t> want = {5, 2, 3, 4, 0xFF};
    EXPECT_EQ(std::vector<uint8_t>(m.e.data + 0x10, m.e.data + 0x15), want);
}

// Reads continue past the last byte at 0: $FF on the 256-byte chip, $7F
// on the 128-byte one, whose first byte holds the address.
TEST(Eeprom, SequentialReadsWrap) {
    struct Case {
        uint16_t size;
        uint8_t last;
    };
    for (const Case c : {Case{256, 0xFF}, Case{128, 0x7F}}) {
        SCOPED_TRACE(c.size);
        Master m(c.size);
        m.e.data[c.last] = 0x12;
        m.e.data[0] = 0x34;
        m.start();
        if (c.size == 256) {
            ASSERT_TRUE(m.send(0xA0));
            ASSERT_TRUE(m.send(c.last));
            m.start();
            ASSERT_TRUE(m.send(0xA1));
        } else {
            ASSERT_TRUE(m.send(static_cast<uint8_t>((c.last << 1) | 1)));
        }
        EXPECT_EQ(m.receive(true), 0x12);
        EXPECT_EQ(m.receive(false), 0x34);
        m.stop();
        EXPECT_EQ(m.e.state, 0);
    }
}

// The 128-byte chip writes with the address in its first byte.
TEST(Eeprom, SmallChipWrite) {
    Master m(128);
    m.start();
    ASSERT_TRUE(m.send(static_cast<uint8_t>(0x21 << 1)));
    ASSERT_TRUE(m.send(0x5A));
    const uint64_t stop = m.stop_at();
    nes_eeprom_commit_due(m.e, stop + kWriteCycle);
    EXPECT_EQ(m.e.data[0x21], 0x5A);
    EXPECT_EQ(m.e.data[0x20], 0xFF);
}

// Only device address $A0/$A1 is answered on the 256-byte chip; an absent
// chip never answers.
TEST(Eeprom, OtherDevicesAndAbsentChipsGetNoAcknowledge) {
    Master m(256);
    m.start();
    EXPECT_FALSE(m.send(0xA2));
    Master none(0);
    none.start();
    EXPECT_FALSE(none.send(0xA0));
}
