// Board IRQ counters: the MMC3 A12 counter and its filter, and the CPU-clocked
// counters of the vendor boards, driven through their registers where the
// board is built and through the record's fields where only its counter is.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "cart/hw_cart.h"
#include "cart_image.h"
#include "machine/hw_bus.h"

using carttest::Image;

namespace {

void load(uint16_t mapper) {
    Image img = Image{}.ines1(8, 16).mapper(mapper);
    auto v = img.bytes();
    ASSERT_TRUE(ziz_load_ines(v.data(), v.size()));
    hw.cycles = 1000;
}

// A board that is not built yet: its counter runs on the record alone.
void load_as(uint16_t mapper) {
    load(0);
    hw_cart.mapper = mapper;
    hw_cart_bind_board();
}

// One closed CPU cycle as the bus sees it: the count goes up, then the clock.
void cpu_cycle() {
    ++hw.cycles;
    hw_cart_cpu_clock();
}

// An FME-7 command and its parameter.
void fme7_param(uint8_t command, uint8_t value) {
    hw_cart_cpu_write(0x8000, command);
    hw_cart_cpu_write(0xA000, value);
}

// A12 low at the current cycle, high `gap` cycles later.
void a12_pulse(uint64_t gap) {
    hw_cart_ppu_addr_watched(0x0FF0);
    hw_cart_ppu_addr_watched(0x2000);  // nametable fetch: A12 stays low
    hw.cycles += gap;
    hw_cart_ppu_addr_watched(0x1000);
    hw_cart_ppu_addr_watched(0x1008);  // staying high is no new edge
}

}  // namespace

TEST(Mmc3Irq, A12FilterNeedsThreeLowCycles) {
    struct Case {
        uint64_t gap;
        bool clocks;
    };
    const Case cases[] = {{0, false}, {1, false}, {2, false}, {3, true}, {40, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gap);
        load(4);
        hw_cart_cpu_write(0xC000, 10);
        hw_cart_cpu_write(0xC001, 0);
        a12_pulse(10);  // reload: counter = 10
        ASSERT_EQ(hw_cart.irq_counter, 10);
        a12_pulse(c.gap);
        EXPECT_EQ(hw_cart.irq_counter, c.clocks ? 9 : 10);
        EXPECT_EQ(hw_cart.a12, 1);
    }
}

TEST(Mmc3Irq, CounterReloadAndIrq) {
    load(4);
    hw_cart_cpu_write(0xC000, 2);
    hw_cart_cpu_write(0xC001, 0);
    hw_cart_cpu_write(0xE001, 0);
    const uint8_t expect[] = {2, 1, 0, 2, 1, 0};
    for (int i = 0; i < 6; ++i) {
        a12_pulse(5);
        EXPECT_EQ(hw_cart.irq_counter, expect[i]) << i;
        EXPECT_EQ(hw_cart_irq(), i >= 2) << i;
    }
    // $E000 acknowledges and disables; the counter keeps running.
    hw_cart_cpu_write(0xE000, 0);
    EXPECT_FALSE(hw_cart_irq());
    for (int i = 0; i < 3; ++i) a12_pulse(5);
    EXPECT_EQ(hw_cart.irq_counter, 0);
    EXPECT_FALSE(hw_cart_irq());

    // Latch 0 with IRQs on: every clock raises the line.
    hw_cart_cpu_write(0xC000, 0);
    hw_cart_cpu_write(0xE001, 0);
    for (int i = 0; i < 3; ++i) {
        hw_cart_cpu_write(0xE000, 0);
        hw_cart_cpu_write(0xE001, 0);
        a12_pulse(5);
        EXPECT_TRUE(hw_cart_irq()) << i;
    }
    // A reload request takes effect on the next clock even mid-count.
    hw_cart_cpu_write(0xC000, 7);
    hw_cart_cpu_write(0xC001, 0);
    EXPECT_EQ(hw_cart.irq_reload, 1);
    a12_pulse(5);
    EXPECT_EQ(hw_cart.irq_counter, 7);
    EXPECT_EQ(hw_cart.irq_reload, 0);
}

// The MMC1 watches A12 too, but has no counter: it never raises the line.
TEST(Mmc3Irq, OtherWatchingBoardsDoNotCount) {
    load(1);
    for (int i = 0; i < 4; ++i) a12_pulse(5);
    EXPECT_EQ(hw_cart.irq_counter, 0);
    EXPECT_FALSE(hw_cart_irq());
}

TEST(Tc0690Irq, RaisedTwentyTwoCyclesAfterTheRise) {
    for (bool cancel : {false, true}) {
        SCOPED_TRACE(cancel);
        load_as(48);
        hw_cart_cpu_write(0xC000, static_cast<uint8_t>(~4));  // the latch is written inverted
        hw_cart_cpu_write(0xC002, 0);                          // enable
        hw_cart.irq_counter = 1;
        a12_pulse(5);
        ASSERT_EQ(hw_cart.irq_counter, 0);
        int seen = 0;
        for (int i = 1; i <= 40 && !seen; ++i) {
            if (cancel && i == 10) hw_cart_cpu_write(0xC003, 0);  // disable and acknowledge
            cpu_cycle();
            if (hw_cart_irq()) seen = i;
        }
        EXPECT_EQ(seen, cancel ? 0 : 22);
    }
}

TEST(RamboIrq, ReloadLoadsLatchOrOne) {
    struct Case {
        uint8_t latch, loaded;
    };
    const Case cases[] = {{4, 5}, {5, 5}, {0, 0}, {0x80, 0x81}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.latch));
        // CPU-cycle mode: the counter clocks every fourth cycle.
        load_as(64);
        hw_cart.rambo.irq_cycle_mode = 1;
        hw_cart.rambo.prescaler = 0;
        hw_cart.irq_latch = c.latch;
        hw_cart.irq_reload = 1;
        for (int i = 0; i < 3; ++i) cpu_cycle();
        EXPECT_EQ(hw_cart.irq_reload, 1);
        cpu_cycle();
        EXPECT_EQ(hw_cart.irq_counter, c.loaded);
        EXPECT_EQ(hw_cart.irq_reload, 0);

        // A12 mode loads the same way.
        load_as(64);
        hw_cart.irq_latch = c.latch;
        hw_cart.irq_reload = 1;
        a12_pulse(5);
        EXPECT_EQ(hw_cart.irq_counter, c.loaded);
    }
}

TEST(RamboIrq, IrqFollowsTheClockAfterADelay) {
    // A12 mode: two CPU cycles after the clock that reaches zero.
    load_as(64);
    hw_cart.irq_counter = 1;
    hw_cart.irq_enable = 1;
    a12_pulse(5);
    EXPECT_EQ(hw_cart.rambo.irq_delay, 2);
    cpu_cycle();
    EXPECT_FALSE(hw_cart_irq());
    cpu_cycle();
    EXPECT_TRUE(hw_cart_irq());

    // CPU-cycle mode: one cycle after the clock.
    load_as(64);
    hw_cart.rambo.irq_cycle_mode = 1;
    hw_cart.rambo.prescaler = 3;
    hw_cart.irq_counter = 1;
    hw_cart.irq_enable = 1;
    cpu_cycle();
    EXPECT_EQ(hw_cart.irq_counter, 0);
    EXPECT_FALSE(hw_cart_irq());
    cpu_cycle();
    EXPECT_TRUE(hw_cart_irq());
}

// Scanline mode: the prescaler starts at 341 and loses 3 per cycle, so the
// counter advances after 114, 114, 113 cycles (341 every three scanlines).
TEST(VrcIrq, PrescalerCountsScanlines) {
    load_as(21);
    hw_cart.irq_mode = 2;
    hw_cart.irq_enable = 1;
    hw_cart.irq_prescaler = 341;
    hw_cart.irq_latch = 0xFE;
    hw_cart.irq_counter = 0xFE;
    hw_cart.write_cycle = hw.cycles + 1;  // the control write's own cycle does not count
    cpu_cycle();
    EXPECT_EQ(hw_cart.irq_prescaler, 341);

    std::vector<int> gaps;
    std::vector<bool> irqs;
    int since = 0;
    uint8_t last = hw_cart.irq_counter;
    while (gaps.size() < 6) {
        cpu_cycle();
        ++since;
        if (hw_cart.irq_counter != last) {
            gaps.push_back(since);
            irqs.push_back(hw_cart_irq());
            hw_cart.irq_out = 0;
            since = 0;
            last = hw_cart.irq_counter;
        }
    }
    EXPECT_EQ(gaps, (std::vector<int>{114, 114, 113, 114, 114, 113}));
    // Latch $FE: an IRQ every second scanline, the first two after the write.
    EXPECT_EQ(irqs, (std::vector<bool>{false, true, false, true, false, true}));

    // Cycle mode: every cycle clocks.
    hw_cart.irq_mode = 6;
    const uint8_t before = hw_cart.irq_counter;
    cpu_cycle();
    EXPECT_EQ(hw_cart.irq_counter, static_cast<uint8_t>(before + 1));
}

TEST(NtdecIrq, FiresFourThousandNinetySixCyclesAfterEnabling) {
    load_as(40);
    hw_cart.irq_enable = 1;
    hw_cart.write_cycle = hw.cycles + 1;  // the $A000 write
    int seen = 0;
    for (int i = 0; i < 5000 && !seen; ++i) {
        cpu_cycle();
        if (hw_cart_irq()) seen = i;  // cycles after the write's own
    }
    EXPECT_EQ(seen, 4096);
    for (int i = 0; i < 100; ++i) cpu_cycle();
    EXPECT_EQ(hw_cart.irq_counter16, 4096);  // it stops there
}

// The remaining CPU-clocked counters, each from a set-up state through a
// number of cycles.
TEST(CpuClockedIrq, Counters) {
    struct Case {
        const char* what;
        uint16_t mapper;
        std::function<void()> setup;
        int cycles;
        std::function<uint16_t()> counter;
        uint16_t want_counter;
        bool want_irq;
    };
    ZizCart& c = hw_cart;
    const Case cases[] = {
        {"Bandai: zero raises and wraps", 16, [&] { c.irq_enable = 1; c.irq_counter16 = 0; }, 1,
         [&] { return c.irq_counter16; }, 0xFFFF, true},
        {"Bandai: not on the write's cycle", 16,
         [&] { c.irq_enable = 1; c.irq_counter16 = 0; c.write_cycle = hw.cycles + 1; }, 1,
         [&] { return c.irq_counter16; }, 0, false},
        {"Jaleco: 4-bit counter wraps in its nibble", 18,
         [&] { c.jaleco.irq_control = 0x09; c.jaleco.irq_counter = 0x1230; }, 1,
         [&] { return c.jaleco.irq_counter; }, 0x123F, true},
        {"Jaleco: 16-bit counter", 18, [&] { c.jaleco.irq_control = 0x01; c.jaleco.irq_counter = 0x0100; }, 1,
         [&] { return c.jaleco.irq_counter; }, 0x00FF, false},
        {"Namco 163: counts up to $7FFF and stops", 19, [&] { c.namco.irq_counter = 0xFFFD; }, 5,
         [&] { return c.namco.irq_counter; }, 0xFFFF, true},
        {"Namco 163: bit 15 clear holds", 19, [&] { c.namco.irq_counter = 0x1234; }, 5,
         [&] { return c.namco.irq_counter; }, 0x1234, false},
        {"H3001: stops at zero", 65, [&] { c.irq_enable = 1; c.irq_counter16 = 2; }, 5,
         [&] { return c.irq_counter16; }, 0, true},
        {"Sunsoft-3: underflow raises and stops", 67,
         [&] {
             hw_cart_cpu_write(0xC800, 0x00);  // high byte first
             hw_cart_cpu_write(0xC800, 0x01);
             hw_cart_cpu_write(0xD800, 0x10);
         },
         4,
         [&] { return c.irq_counter16; }, 0xFFFF, true},
        {"FME-7: needs control bit 0", 69, [&] { fme7_param(14, 0); fme7_param(15, 0); fme7_param(13, 0x80); }, 1,
         [&] { return c.fme7.counter; }, 0xFFFF, false},
        {"FME-7: raises", 69, [&] { fme7_param(14, 1); fme7_param(15, 0); fme7_param(13, 0x81); }, 2,
         [&] { return c.fme7.counter; }, 0xFFFF, true},
        {"VRC3: 8-bit mode reloads the low byte only", 73,
         [&] { c.irq_enable = 1; c.irq_mode = 4; c.irq_counter16 = 0x12FE; c.irq_latch16 = 0xABCD; }, 2,
         [&] { return c.irq_counter16; }, 0x12CD, true},
        {"VRC3: 16-bit mode", 73, [&] { c.irq_enable = 1; c.irq_counter16 = 0x12FE; c.irq_latch16 = 0xABCD; }, 2,
         [&] { return c.irq_counter16; }, 0x1300, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        load_as(k.mapper);
        k.setup();
        for (int i = 0; i < k.cycles; ++i) cpu_cycle();
        EXPECT_EQ(k.counter(), k.want_counter);
        EXPECT_EQ(hw_cart_irq(), k.want_irq);
    }
}
