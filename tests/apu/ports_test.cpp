// Controller ports: strobe, shift order, open-bus high bits and the delay
// before a read shifts the register.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "apu_test_util.h"

namespace {

uint8_t read_cycle(uint16_t addr) {
    hw_cycle_start(addr, kHwCycleRead);
    uint8_t v = hw_read(addr);
    hw_cycle_finish(0);
    return v;
}

void write_cycle(uint16_t addr, uint8_t value) {
    hw_cycle_start(addr, kHwCycleWrite);
    hw_write(addr, value);
    hw_cycle_finish(0);
}

TEST(Ports, NineReadsGiveTheEightButtonsThenOnes) {
    // Strobe, then nine LDA $4016 / STA $20,X and nine LDA $4017 / STA $30,X.
    const std::vector<uint8_t> code = {
        0xA9, 0x01, 0x8D, 0x16, 0x40,  // LDA #1; STA $4016
        0xA9, 0x00, 0x8D, 0x16, 0x40,  // LDA #0; STA $4016
        0xA2, 0x00,                    // LDX #0
        0xAD, 0x16, 0x40,              // loop: LDA $4016
        0x95, 0x20,                    // STA $20,X
        0xAD, 0x17, 0x40,              // LDA $4017
        0x95, 0x30,                    // STA $30,X
        0xE8,                          // INX
        0xE0, 0x09,                    // CPX #9
        0xD0, 0xF1,                    // BNE loop
        0x4C, 0x1B, 0x80,              // JMP *
    };
    ASSERT_TRUE(aputest::boot(code));
    hw_set_controller(0, 0xA5);  // A, Select, Down, Right
    hw_set_controller(3, 0x5A);  // port 3 is port 1: B, Start, Up, Left
    EXPECT_EQ(hw_get_controller(1), 0x5A);
    aputest::run_cycles(400);
    // Bits 5-7 are open bus: the operand's high byte $40.
    const uint8_t port0[9] = {0x41, 0x40, 0x41, 0x40, 0x40, 0x41, 0x40, 0x41, 0x41};
    const uint8_t port1[9] = {0x40, 0x41, 0x40, 0x41, 0x41, 0x40, 0x41, 0x40, 0x41};
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(hw.ram[0x20 + i], port0[i]);
        EXPECT_EQ(hw.ram[0x30 + i], port1[i]);
    }
}

TEST(Ports, BackToBackReadsShiftOnceAfterTheLast) {
    ASSERT_TRUE(aputest::boot({0x4C, 0x00, 0x80}));
    hw_set_controller(0, 0x80);  // only A
    write_cycle(0x4016, 1);
    read_cycle(0x0000);
    read_cycle(0x0000);  // a get cycle latches the buttons
    write_cycle(0x4016, 0);
    EXPECT_EQ(read_cycle(0x4016) & 1, 1);
    EXPECT_EQ(read_cycle(0x4016) & 1, 1) << "the shift lands at the end of the following cycle";
    read_cycle(0x0000);
    EXPECT_EQ(read_cycle(0x4016) & 1, 0) << "shifted once: B";
    read_cycle(0x0000);
    read_cycle(0x0000);
    EXPECT_EQ(read_cycle(0x4016) & 1, 0);
}

TEST(Ports, ReadsWhileStrobeIsHighKeepReturningA) {
    ASSERT_TRUE(aputest::boot({0x4C, 0x00, 0x80}));
    hw_set_controller(0, 0x80);
    write_cycle(0x4016, 1);
    read_cycle(0x0000);
    read_cycle(0x0000);  // a get cycle latches the buttons
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(read_cycle(0x4016) & 1, 1);
        read_cycle(0x0000);
        read_cycle(0x0000);
    }
    // With the strobe high the buttons are latched once; a read lets the
    // next get cycle latch them again.
    hw_set_controller(0, 0x00);
    read_cycle(0x0000);
    read_cycle(0x0000);
    EXPECT_EQ(read_cycle(0x4016) & 1, 1);
    read_cycle(0x0000);
    read_cycle(0x0000);
    EXPECT_EQ(read_cycle(0x4016) & 1, 0);
}

}  // namespace
