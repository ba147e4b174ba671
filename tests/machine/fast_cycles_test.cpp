// Cycles run in one step by translated code leave the machine as the same
// cycles on the cycle-by-cycle bus do: inserted into a running program at
// several points, each way, the frame ends in the same state.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "apu/apu_internal.h"
#include "machine/cpu.h"
#include "machine/hw_bus.h"
#include "machine/hw_fast.h"
#include "machine/machine.h"
#include "ppu/ppu.h"
#include "runtime/snapshot.h"
#include "support/test_support.h"

namespace {

// Rendering on, APU frame IRQ inhibited, then a loop of RAM and ROM work.
const std::vector<uint8_t> kProgram = {
    0xA9, 0x40, 0x8D, 0x17, 0x40,  // LDA #$40, STA $4017
    0xA9, 0x1E, 0x8D, 0x01, 0x20,  // LDA #$1E, STA $2001
    0xE6, 0x10,                    // loop: INC $10
    0xA5, 0x10,                    // LDA $10
    0x95, 0x20,                    // STA $20,X
    0xE8,                          // INX
    0x4C, 0x0A, 0x80,              // JMP loop
};

struct Outcome {
    uint64_t hw, mem;
    bool inserted;
};

// Runs frame 3 from power-on; after `at` instructions of it, `n` extra ROM
// read cycles at $800A go in, in one step or one by one.
Outcome run(int at, uint32_t n, bool whole) {
    EXPECT_TRUE(ziztest::power_on_image(ziztest::make_nrom_program(kProgram), 1));
    hw_frame_done = 0;
    Outcome o{};
    for (int f = 0; f < 3; ++f) {
        hw_lazy = 1;
        hw_ppu_horizon = 0;
        for (int step = 0; !hw_frame_done; ++step) {
            if (f == 2 && step == at && hw_fast_room(n)) {
                o.inserted = true;
                if (whole) {
                    hw_fast_cycles(n, 0x800A, true, 0xE6);
                } else {
                    for (uint32_t i = 0; i < n; ++i) {
                        hw_cycle_start(0x800A, HW_CYCLE_READ);
                        hw_read_rom(0x800A, 0xE6);
                        hw_cycle_finish(0);
                    }
                }
            }
            cpu_interp_step();
        }
        hw_lazy_end();
        hw_frame_done = 0;
    }
    o.hw = ziz_hw_state_hash();
    o.mem = ziz_mem_state_hash();
    return o;
}

TEST(FastCycles, LeaveTheMachineAsTheBusCyclesDo) {
    int inserted = 0;
    for (const int at : {100, 101, 2000, 2001, 5003}) {
        for (const uint32_t n : {1u, 2u, 3u, 6u, 7u}) {
            SCOPED_TRACE(testing::Message() << "after " << at << " instructions, " << n << " cycles");
            const Outcome whole = run(at, n, true);
            const Outcome stepped = run(at, n, false);
            ASSERT_EQ(whole.inserted, stepped.inserted);
            inserted += whole.inserted;
            EXPECT_EQ(whole.hw, stepped.hw);
            EXPECT_EQ(whole.mem, stepped.mem);
        }
    }
    EXPECT_GT(inserted, 15) << "the bus had room at most of the points";
}

// Whatever may need the cycles one by one closes the fast path.
TEST(FastCycles, NoRoomWhileSomethingNeedsTheCycles) {
    ASSERT_TRUE(ziztest::power_on_image(ziztest::make_nrom_program(kProgram), 0));
    hw_frame_done = 0;
    hw_lazy = 1;
    hw_ppu_horizon = 0;
    for (int step = 0; step < 3000; ++step) cpu_interp_step();
    ASSERT_TRUE(hw_fast_room(2)) << "a settled frame has room";
    EXPECT_FALSE(hw_fast_room(1000000)) << "not past the PPU's horizon";
    apu.oam_dma = 1;
    EXPECT_FALSE(hw_fast_check()) << "DMA pending";
    apu.oam_dma = 0;
    cpu.nmi_pending = 1;
    EXPECT_FALSE(hw_fast_check()) << "NMI to take";
    cpu.nmi_pending = 0;
    hw.irq_line = 1;
    cpu.i = 0;
    EXPECT_FALSE(hw_fast_check()) << "IRQ line up";
    hw.irq_line = 0;
    EXPECT_TRUE(hw_fast_check());
    hw_lazy_end();
    EXPECT_FALSE(hw_fast_room(1)) << "outside the frame runner";
}

}  // namespace
