// Frame counter events, the frame IRQ and the length counters, stepping the
// APU one CPU cycle at a time the way the clock does (IRQ sample at tick 7,
// then the step at tick 0).
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

#include "apu/apu.h"
#include "cart/cart_record.h"
#include "machine/hw_bus.h"

namespace {

class FrameCounter : public testing::Test {
protected:
    void SetUp() override {
        apu_power_on();
        hw.irq_line = 0;
    }
    void TearDown() override { apu_audio_enable(false, 0); }

    // One CPU cycle of the APU.
    static void cycle() {
        apu_sample_irq();
        apu_cycle();
    }
};

struct Events {
    std::set<uint64_t> quarter, half, irq_flag;
    uint64_t first_line_high = 0;  // cycle whose IRQ sample first drove the line
};

// Writes $4017 on the chosen half-cycle and records, by step number (the
// writing cycle's step is 1), the quarter clocks (seen as envelope changes
// of pulse 1), the half clocks (its length counter) and the rises of the
// frame IRQ flag. The flag is acknowledged through $4015 after each rise.
Events record_4017(uint8_t value, bool on_put, uint64_t steps) {
    apu_audio_enable(true, 48000);  // envelopes only run with output on
    apu_write(0x4015, 0x01);
    apu_write(0x4000, 0x00);  // envelope period 0, length counting
    apu_write(0x4003, 0x08);  // length 254, envelope restart
    apu_cycle();
    if ((apu.put != 0) != on_put) apu_cycle();
    Events ev;
    apu_write(0x4017, value);
    uint8_t vol = apu.pulse[0].env_volume;
    uint8_t len = apu.len[0].counter;
    uint8_t flag = apu.frame_irq;
    uint64_t ack_at = 0;
    for (uint64_t s = 1; s <= steps; ++s) {
        if (s > 1) {
            apu_sample_irq();
            if (hw.irq_line && !ev.first_line_high) ev.first_line_high = s;
        }
        if (s == ack_at) apu_read_status();
        apu_cycle();
        if (apu.pulse[0].env_volume != vol) ev.quarter.insert(s);
        if (apu.len[0].counter != len) ev.half.insert(s);
        if (apu.frame_irq && !flag) {
            ev.irq_flag.insert(s);
            ack_at = s + 8;
        }
        vol = apu.pulse[0].env_volume;
        len = apu.len[0].counter;
        flag = apu.frame_irq;
    }
    return ev;
}

std::set<uint64_t> shifted(std::initializer_list<uint64_t> xs, uint64_t base) {
    std::set<uint64_t> out;
    for (uint64_t x : xs) out.insert(x + base);
    return out;
}

TEST_F(FrameCounter, FourStepSequenceAfterA4017Write) {
    for (bool put : {true, false}) {
        SCOPED_TRACE(put ? "written on a put cycle" : "written on a get cycle");
        SetUp();
        // The sequence restarts in the 4th (put) or 5th (get) step.
        const uint64_t b = put ? 3 : 4;
        Events ev = record_4017(0x00, put, 2 * 29830 + 100);
        EXPECT_EQ(ev.quarter, shifted({7457, 14913, 22371, 29829, 37287, 44743, 52201, 59659}, b));
        EXPECT_EQ(ev.half, shifted({14913, 29829, 44743, 59659}, b));
        EXPECT_EQ(ev.irq_flag, shifted({29828, 59658}, b));
        // The line follows frame_irq_out, which the sample after the flag raises.
        EXPECT_EQ(ev.first_line_high, b + 29830);
    }
}

TEST_F(FrameCounter, FiveStepSequenceClocksAtOnceAndRaisesNoIrq) {
    for (bool put : {true, false}) {
        SCOPED_TRACE(put ? "written on a put cycle" : "written on a get cycle");
        SetUp();
        const uint64_t b = put ? 3 : 4;
        Events ev = record_4017(0x80, put, 2 * 37282 + 100);
        std::set<uint64_t> q = shifted({7457, 14913, 22371, 37281, 44739, 52195, 59653, 74563}, b);
        q.insert(1);
        std::set<uint64_t> h = shifted({14913, 37281, 52195, 74563}, b);
        h.insert(1);
        EXPECT_EQ(ev.quarter, q);
        EXPECT_EQ(ev.half, h);
        EXPECT_TRUE(ev.irq_flag.empty());
        EXPECT_EQ(ev.first_line_high, 0u);
    }
}

TEST_F(FrameCounter, InhibitedIrqFlagShowsBrieflyButNeverDrivesTheLine) {
    Events ev = record_4017(0x40, true, 29830 + 100);
    EXPECT_EQ(ev.irq_flag, shifted({29828}, 3));
    EXPECT_EQ(ev.first_line_high, 0u);
    EXPECT_EQ(apu.frame_irq, 0);
}

TEST_F(FrameCounter, StatusReadClearsTheFlagAtTheNextPutCycle) {
    // Past the steps that raise the flag (29828-29830), on a get cycle.
    while (!(apu.frame_irq && apu.counter >= 3 && apu.counter < 100 && !apu.put)) cycle();
    EXPECT_EQ(hw.irq_line, 1);
    EXPECT_EQ(apu_read_status() & 0x40, 0x40);
    cycle();  // the get step keeps it
    EXPECT_EQ(apu.frame_irq, 1);
    cycle();  // the put step clears it
    EXPECT_EQ(apu.frame_irq, 0);
    EXPECT_EQ(apu_read_status() & 0x40, 0);
    cycle();
    EXPECT_EQ(hw.irq_line, 0);
}

TEST_F(FrameCounter, IrqLineCombinesTheBoardIrq) {
    apu_sample_irq();
    EXPECT_EQ(hw.irq_line, 0);
    hw_cart.irq_out = 1;
    apu_sample_irq();
    EXPECT_EQ(hw.irq_line, 1);
    hw_cart.irq_out = 0;
    apu.dmc_irq = 1;
    apu_sample_irq();
    EXPECT_EQ(hw.irq_line, 1);
}

// Step number (from power-on, 4-step mode) of the k-th half-frame clock.
uint64_t half_clock_step(uint64_t k) { return 29830 * ((k - 1) / 2) + (k % 2 ? 14913 : 29829); }

TEST_F(FrameCounter, LengthCountersRunOutAtTheHalfFrameRateWithAudioOff) {
    struct Case {
        uint8_t index;
        unsigned length;
    };
    const Case cases[] = {{0, 10}, {1, 254}, {3, 2}, {0x17, 22}, {0x1F, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        apu_power_on();
        apu_write(0x4015, 0x0F);
        apu_write(0x4000, 0x00);
        apu_write(0x4004, 0x00);
        apu_write(0x4008, 0x00);
        apu_write(0x400C, 0x00);
        apu_write(0x4003, static_cast<uint8_t>(c.index << 3));
        apu_write(0x4007, static_cast<uint8_t>(c.index << 3));
        apu_write(0x400B, static_cast<uint8_t>(c.index << 3));
        apu_write(0x400F, static_cast<uint8_t>(c.index << 3));
        // Power-on's own step is step 1 of the sequence.
        apu_cycle();
        uint64_t s = 1;
        const uint64_t expected = half_clock_step(c.length);
        while ((apu_read_status() & 0x0F) == 0x0F && s < expected + 10) {
            apu_cycle();
            ++s;
        }
        EXPECT_EQ(s, expected);
        EXPECT_EQ(apu_read_status() & 0x0F, 0);
    }
}

TEST_F(FrameCounter, HaltedLengthCounterHolds) {
    apu_write(0x4015, 0x01);
    apu_write(0x4000, 0x20);
    apu_write(0x4003, 0x18);  // length 2
    for (int i = 0; i < 3 * 29830; ++i) apu_cycle();
    EXPECT_EQ(apu.len[0].counter, 2);
}

TEST_F(FrameCounter, WritesInTheStepOfAHalfClock) {
    // Run to the cycle whose step is the first half clock (step 14913).
    auto run_to_half_clock_cycle = [] {
        apu_cycle();  // power-on step
        for (uint64_t s = 2; s < 14913; ++s) apu_cycle();
    };
    struct Case {
        const char* what;
        uint8_t counter_before;
        uint16_t reg;
        uint8_t value;
        uint8_t counter_after;
    };
    const Case cases[] = {
        {"a load onto 0 is taken without a decrement", 0, 0x4003, 0x18, 2},
        {"a load onto a nonzero counter is dropped", 10, 0x4003, 0x18, 9},
        {"halt set in that cycle does not stop the decrement", 10, 0x4000, 0x20, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        apu_power_on();
        apu_write(0x4015, 0x01);
        apu.len[0].counter = c.counter_before;
        run_to_half_clock_cycle();
        apu_write(c.reg, c.value);
        apu_cycle();
        EXPECT_EQ(apu.len[0].counter, c.counter_after);
    }
}

TEST_F(FrameCounter, LengthLoadWhileDisabledKeepsZero) {
    apu_write(0x4015, 0x00);
    apu_write(0x4003, 0x08);
    apu_cycle();
    apu_cycle();
    EXPECT_EQ(apu.len[0].counter, 0);
    EXPECT_EQ(apu_read_status() & 0x01, 0);
}

TEST_F(FrameCounter, Write4017With80ClocksEverythingInThatStep) {
    apu_audio_enable(true, 48000);
    apu_write(0x4015, 0x05);
    apu_write(0x4000, 0x00);
    apu_write(0x4003, 0x08);
    apu_write(0x4008, 0x05);  // linear reload 5, length counting
    apu_write(0x400B, 0x08);
    apu_cycle();
    const uint8_t len = apu.len[0].counter;
    apu_write(0x4017, 0x80);
    apu_cycle();
    EXPECT_EQ(apu.pulse[0].env_volume, 15) << "envelope restarted by the quarter clock";
    EXPECT_EQ(apu.tri.linear, 5) << "linear counter reloaded";
    EXPECT_EQ(apu.len[0].counter, len - 1) << "length counter clocked";
}

}  // namespace
