// Order of the master-tick work inside CPU cycles, register accesses that
// advance the clock, and cycles stolen by DMA. The PPU and APU entry points
// are replaced by recorders defined in this file.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "apu/apu.h"
#include "apu/apu_internal.h"
#include "cart/hw_cart.h"
#include "machine/cpu.h"
#include "machine/hw_bus.h"
#include "ppu/ppu.h"
#include "support/test_support.h"

// Recording stand-ins for the PPU, APU and DMA unit.
ZizPpu ppu;
namespace {
std::string g_log;
int g_ppu_read_ticks = 0;   // ticks a PPU register read advances
int g_dma_steals = 0;       // cycles the DMA steals at g_dma_addr
uint16_t g_dma_addr = 0;
int g_raise_nmi_on_event = -1;  // raise the NMI output at this log position
void note(char c) {
    g_log += c;
    if (static_cast<int>(g_log.size()) == g_raise_nmi_on_event) {
        ppu.nmi_enable = 1;
        ppu.vblank = 1;
    }
}
}  // namespace
void ppu_dot() { note('D'); }
void ppu_half_dot() { note('H'); }
// The stand-in PPU never lets its steps be owed.
void ppu_run_steps(uint32_t, uint8_t, uint64_t) { note('!'); }
uint32_t ppu_deferrable_ticks() { return 0; }
uint8_t ppu_read(uint16_t) {
    hw_clock_run_ticks(g_ppu_read_ticks);
    return 0;
}
void ppu_write(uint16_t, uint8_t) {}
PpuAhead ppu_write_ahead(uint16_t, uint8_t, uint8_t, uint32_t, uint32_t, uint32_t*) { return kPpuAheadNone; }
void ppu_write_ahead_settle(uint32_t) {}
uint32_t ppu_dots_before_ahead(uint16_t, uint8_t, uint8_t, uint32_t) { return 0; }
bool ppu_write_only_t(uint16_t, uint8_t, uint8_t) { return false; }
ZizApu apu;
uint32_t apu_idle_steps;
void apu_cycle() { note('A'); }
void apu_sample_irq() { note('I'); }
uint8_t apu_read_status() { return 0; }
void apu_write(uint16_t, uint8_t) {}
bool dma_wants_cycle() {
    if (g_dma_steals > 0 && hw.cpu_reading && hw.cpu_addr == g_dma_addr) {
        --g_dma_steals;
        return true;
    }
    return false;
}
void dma_cycle() {
    note('M');
    hw_bus_read(hw.cpu_addr);
}
void dma_end_of_cycle() {}
bool hw_oam_dma_active() { return false; }
uint8_t apu_read_controller(int) { return 0; }

namespace {

void reset_machine(uint8_t align, const std::vector<uint8_t>& code = {}) {
    std::vector<uint8_t> prg(0x7FFA, 0xEA);
    for (size_t i = 0; i < code.size(); ++i) prg[i] = code[i];
    g_ppu_read_ticks = 0;
    g_dma_steals = 0;
    g_raise_nmi_on_event = -1;
    // The machine facade would pull in the real PPU and APU, so power the
    // bus and CPU on directly.
    const auto image = ziztest::make_nrom_program(prg);
    ASSERT_TRUE(ziz_load_ines(image.data(), image.size()));
    std::memset(&ppu, 0, sizeof ppu);
    hw_power_on(align);
    hw.tick = 1;
    cpu_power_on();
    cpu_power_on_sequence();
    g_log.clear();
}

struct AlignCase {
    uint8_t align;
    const char* ticks_1_to_11;
    const char* tick_0;
};
const AlignCase kAligns[] = {
    {0, "HIDHDH", "DA"},
    {1, "HDIHDHD", "A"},
    {2, "DIHDHD", "HA"},
    {3, "DHIDHDH", "A"},
};

TEST(TickOrder, EachAlignmentRunsItsFixedSequence) {
    for (const auto& c : kAligns) {
        SCOPED_TRACE(+c.align);
        reset_machine(c.align);
        hw_cycle_start(0x0000, kHwCycleRead);
        EXPECT_EQ(g_log, c.ticks_1_to_11);
        EXPECT_EQ(hw.tick, 0);
        g_log.clear();
        hw_read(0x0000);
        hw_cycle_finish(0);
        EXPECT_EQ(g_log, c.tick_0);
        EXPECT_EQ(hw.tick, 1);
    }
}

TEST(TickOrder, SingleTickPathMatchesTheFixedSequence) {
    for (const auto& c : kAligns) {
        SCOPED_TRACE(+c.align);
        reset_machine(c.align);
        for (int t = 1; t < 12; ++t) run_tick(t);
        EXPECT_EQ(g_log, c.ticks_1_to_11);
        g_log.clear();
        run_tick(0);
        EXPECT_EQ(g_log, c.tick_0);
    }
}

TEST(TickOrder, NmiSampleFollowsEarlierTicksOfTheCycle) {
    // Align 2 has a dot at tick 2, before the sample at tick 4: an NMI raised
    // there is seen in the same cycle. Align 0's first dot is at tick 4, after
    // the sample within that tick: seen one cycle later.
    struct Case {
        uint8_t align;
        int dot_event;  // log position of the first full dot
        bool same_cycle;
    } cases[] = {{2, 1, true}, {0, 2, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(+c.align);
        reset_machine(c.align);
        g_raise_nmi_on_event = c.dot_event;
        hw_cycle_start(0x0000, kHwCycleRead);
        EXPECT_EQ(cpu.nmi_pending, c.same_cycle ? 1 : 0);
        hw_read(0x0000);
        hw_cycle_finish(0);
        hw_cycle_start(0x0000, kHwCycleRead);
        EXPECT_EQ(cpu.nmi_pending, 1);
        hw_read(0x0000);
        hw_cycle_finish(0);
    }
}

TEST(TickOrder, RegisterReadAdvancingSevenTicks) {
    reset_machine(0);
    g_ppu_read_ticks = 7;
    hw_cycle_start(0x2002, kHwCycleRead);
    g_log.clear();
    hw_read(0x2002);
    EXPECT_EQ(g_log, "DAHIDH") << "ticks 0-6 run inside the access";
    g_log.clear();
    hw_cycle_finish(0);
    EXPECT_EQ(g_log, "") << "the close runs tick 7";
    g_log.clear();
    g_ppu_read_ticks = 0;
    hw_cycle_start(0x0000, kHwCycleRead);
    EXPECT_EQ(g_log, "DH") << "the next open runs only ticks 8-11";
    hw_read(0x0000);
    hw_cycle_finish(0);
}

TEST(TickOrder, DmaStealsWholeCyclesBeforeTheCpuReadOnly) {
    reset_machine(0);
    const uint64_t before = hw.cycles;
    g_dma_addr = 0x0123;
    g_dma_steals = 2;
    hw_cycle_start(0x0123, kHwCycleWrite);
    EXPECT_EQ(hw_dma_stalls, 0u) << "a write cycle is never stolen";
    hw_write(0x0123, 0);
    hw_cycle_finish(0);
    g_log.clear();
    hw_cycle_start(0x0123, kHwCycleRead);
    EXPECT_EQ(hw_dma_stalls, 2u);
    EXPECT_EQ(hw.cycles, before + 3);
    EXPECT_EQ(g_log, "HIDHDHMDAHIDHDHMDAHIDHDH");
    hw_read(0x0123);
    hw_cycle_finish(0);
}

TEST(TickOrder, HighByteStoresDropTheAndTermAfterADmaStall) {
    // SHX/SHY/SHA/TAS with the dummy read stolen by a DMA: the value loses its
    // (H + 1) term; the address rule stays.
    struct Case {
        const char* name;
        std::vector<uint8_t> code;
        uint8_t a, x, y;
        uint16_t dummy, target;
        uint8_t plain, stalled;
    } cases[] = {
        {"SHX", {0x9E, 0xF0, 0x12}, 0x00, 0x05, 0x0F, 0x12FF, 0x12FF, 0x01, 0x05},
        {"SHY", {0x9C, 0xF0, 0x12}, 0x00, 0x0F, 0x35, 0x12FF, 0x12FF, 0x11, 0x35},
        {"SHA", {0x9F, 0xF0, 0x12}, 0x0F, 0x02, 0x0F, 0x12FF, 0x12FF, 0x03, 0x07},
        {"TAS", {0x9B, 0xF0, 0x12}, 0x0F, 0x02, 0x0F, 0x12FF, 0x12FF, 0x03, 0x07},
        {"SHX carry", {0x9E, 0xF0, 0x12}, 0x00, 0x05, 0x20, 0x1210, 0x0110, 0x01, 0x05},
    };
    for (const auto& c : cases) {
        for (bool stall : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << (stall ? " with stall" : ""));
            reset_machine(0, c.code);
            cpu.a = c.a;
            cpu.x = c.x;
            cpu.y = c.y;
            g_dma_addr = c.dummy;
            g_dma_steals = stall ? 1 : 0;
            hw.ram[c.target & 0x7FF] = 0xEE;
            cpu_interp_step();
            if (c.target < 0x2000) {
                EXPECT_EQ(hw.ram[c.target & 0x7FF], stall ? c.stalled : c.plain);
            }
            EXPECT_EQ(hw.data_bus, stall ? c.stalled : c.plain);
        }
    }
}

}  // namespace
