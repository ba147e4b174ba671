// Address decode, open bus, the 2A03 register quirks, code-watch writes and
// isolated (frozen-time) execution.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "cart/cart_record.h"
#include "machine/cpu.h"
#include "machine/hw_bus.h"
#include "support/test_support.h"

namespace {

// Runs bus accesses against a freshly powered-on NROM image and checks the global hw state they
// leave behind. The two helpers wrap one access in hw_cycle_start and hw_cycle_finish, as a CPU
// cycle would; tests that need a different address on the CPU side make those calls themselves.
class Bus : public testing::Test {
protected:
    void SetUp() override {
        // NOPs fill $8000 to $FFF9, stopping short of the six vector bytes at $FFFA.
        std::vector<uint8_t> code(0x7FFA, 0xEA);
        code[0x2000] = 0x77;  // $A000
        ASSERT_TRUE(ziztest::power_on_image(ziztest::make_nrom_program(code)));
    }
    // These are globals outside the fixture, so a frozen clock or a leftover callback would
    // otherwise carry over into the next test.
    void TearDown() override {
        hw_isolated = 0;
        hw_code_write = no_code_write;
        hw_code_watch[0x10] = 0;
    }
    static uint8_t read_cycle(uint16_t addr) {
        hw_cycle_start(addr, kHwCycleRead);
        uint8_t v = hw_read(addr);
        hw_cycle_finish(0);
        return v;
    }
    static void write_cycle(uint16_t addr, uint8_t value) {
        hw_cycle_start(addr, kHwCycleWrite);
        hw_write(addr, value);
        hw_cycle_finish(0);
    }
};

TEST_F(Bus, RamIsMirroredFourTimes) {
    // $1805 and $0805 both reduce to index 5 under the 2 KB mask 0x7FF.
    write_cycle(0x1805, 0xAB);
    EXPECT_EQ(hw.ram[5], 0xAB);
    EXPECT_EQ(read_cycle(0x0805), 0xAB);
    EXPECT_EQ(hw.data_driven, 1);
}

TEST_F(Bus, Status4015LeavesTheExternalBus) {
    read_cycle(0x0000);
    // Poking the array does not touch the bus; the read of $0001 is what puts 0x5C there.
    hw.ram[1] = 0x5C;
    read_cycle(0x0001);
    read_cycle(0x4015);
    EXPECT_EQ(hw.data_bus, 0x5C);
    EXPECT_EQ(read_cycle(0x5000), 0x5C) << "an unmapped read returns the byte before the $4015 read";
    EXPECT_EQ(hw.data_driven, 0);
}

TEST_F(Bus, ControllerReadsKeepOpenBusInTheHighBits) {
    // LDA $4016: the operand's high byte $40 is on the bus when the port answers.
    std::vector<uint8_t> code(0x7FFA, 0xEA);
    // The bytes encode LDA $4016 and then LDA $4017, placed at the start of the program so that
    // two interpreter steps run them.
    code[0] = 0xAD;
    code[1] = 0x16;
    code[2] = 0x40;
    code[3] = 0xAD;
    code[4] = 0x17;
    code[5] = 0x40;
    ASSERT_TRUE(ziztest::power_on_image(ziztest::make_nrom_program(code)));
    cpu_interp_step();
    EXPECT_EQ(cpu.a & 0xE0, 0x40);
    cpu_interp_step();
    EXPECT_EQ(cpu.a & 0xE0, 0x40);
}

TEST_F(Bus, DmaStyleReadOfAPortAddressWithCpuElsewhereTouchesNoRegister) {
    hw.data_bus = 0x3A;
    // The CPU address of this cycle is $0300, so the $4016 read below is not decoded as a port and
    // returns the 0x3A already on the bus.
    hw_cycle_start(0x0300, kHwCycleRead);
    EXPECT_EQ(hw_bus_read(0x4016), 0x3A);
    hw_cycle_finish(0);
}

TEST_F(Bus, WritesTo4018Through401FOnlyDriveTheBus) {
    uint8_t ram_before[2048];
    std::memcpy(ram_before, hw.ram, sizeof ram_before);
    for (uint16_t a = 0x4018; a <= 0x401F; ++a) {
        // The value is the address's low byte, different on each pass, so a bus left over from the
        // previous write would fail.
        write_cycle(a, static_cast<uint8_t>(a));
        EXPECT_EQ(hw.data_bus, static_cast<uint8_t>(a));
        EXPECT_EQ(hw.internal_bus, static_cast<uint8_t>(a));
    }
    EXPECT_EQ(std::memcmp(ram_before, hw.ram, sizeof ram_before), 0);
}

TEST_F(Bus, UnmappedPrgSlotIsOpenBusButStillSnooped) {
    EXPECT_EQ(read_cycle(0xA000), 0x77);
    // Slots are 4 KB, so index 2 covers $A000. The flag is OR-ed in to keep the slot's offset.
    hw_cart.prg_off[2] |= kHwPrgOpen;
    hw.ram[0] = 0x19;
    read_cycle(0x0000);
    EXPECT_EQ(read_cycle(0xA000), 0x19);
    EXPECT_EQ(hw.data_driven, 0);
}

TEST_F(Bus, PrgSlotMappedToCartridgeRam) {
    hw_cart.wram[0x1234] = 0x66;
    // $9234 lies in slot 1 at offset 0x234; adding 0x1000 gives index 0x1234 in cartridge RAM.
    hw_cart.prg_off[1] = kHwPrgWram | 0x1000;
    EXPECT_EQ(read_cycle(0x9234), 0x66);
    EXPECT_EQ(hw.data_driven, 1);
}

// The callback is a lambda without captures, so it reports through these globals.
std::vector<std::pair<uint32_t, uint8_t>> g_watch_calls;
uint8_t g_ram_at_call;

TEST_F(Bus, CodeWatchSeesOnlyChangingStoresBeforeTheStore) {
    g_watch_calls.clear();
    hw_code_watch[0x10] = 1;
    hw_code_write = [](uint32_t index, uint8_t value) {
        g_watch_calls.emplace_back(index, value);
        g_ram_at_call = hw.ram[index];
    };
    hw.ram[0x10] = 0x42;
    write_cycle(0x0810, 0x42);  // same byte: no call
    EXPECT_TRUE(g_watch_calls.empty());
    // $1010 mirrors RAM index 0x10, and the callback receives that index instead of the CPU
    // address. It still sees 0x42 in RAM because it runs ahead of the store.
    write_cycle(0x1010, 0x43);
    ASSERT_EQ(g_watch_calls.size(), 1u);
    EXPECT_EQ(g_watch_calls[0].first, 0x10u);
    EXPECT_EQ(g_watch_calls[0].second, 0x43);
    EXPECT_EQ(g_ram_at_call, 0x42);
    EXPECT_EQ(hw.ram[0x10], 0x43);
}

TEST_F(Bus, IsolatedExecutionFreezesTimeAndStopsPastTheBudget) {
    const uint64_t cycles = hw.cycles;
    const uint8_t tick = hw.tick;
    hw_isolated = 1;
    hw_isolated_budget = 3;
    hw_isolated_cycles = 0;
    hw_isolated_io_writes = 0;
    hw_frame_done = 0;
    write_cycle(0x0000, 1);   // RAM: not an I/O write
    write_cycle(0x6000, 1);   // cartridge RAM window: not an I/O write
    write_cycle(0x2000, 1);   // PPU: counted
    // Three cycles use up the budget of 3 without exceeding it, so the stop flag is still clear.
    EXPECT_EQ(hw_frame_done, 0);
    write_cycle(0x8000, 1);   // ROM: counted, and the fourth cycle exceeds the budget
    EXPECT_EQ(hw_frame_done, 1);
    EXPECT_EQ(hw_isolated_cycles, 4u);
    EXPECT_EQ(hw_isolated_io_writes, 2u);
    EXPECT_EQ(hw.cycles, cycles);
    EXPECT_EQ(hw.tick, tick);
    EXPECT_EQ(hw.ram[0], 1) << "accesses still happen while frozen";
}

TEST_F(Bus, PrgBankQueries) {
    // Offset 0x6000 is bank 6 counted in 4 KB units and bank 3 in 8 KB units.
    hw_cart.prg_off[3] = 0x6000;
    EXPECT_EQ(hw_prg_bank4(0xB123), 6u);
    EXPECT_EQ(hw_prg_bank(0xB123), 3u);
    hw_cart.prg_off[3] = kHwPrgWram;
    EXPECT_GE(hw_prg_bank4(0xB000), 0x40000u);
}

TEST_F(Bus, ReadRomDrivesTheBusWithTheKnownValue) {
    hw_cycle_start(0x8000, kHwCycleRead);
    // The image holds 0xEA at $8000, so getting 0x99 shows that the value comes from the caller's
    // argument.
    EXPECT_EQ(hw_read_rom(0x8000, 0x99), 0x99);
    hw_cycle_finish(0);
    EXPECT_EQ(hw.data_bus, 0x99);
    EXPECT_EQ(hw.internal_bus, 0x99);
    EXPECT_EQ(hw.data_driven, 1);
}

}  // namespace
