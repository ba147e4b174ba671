// Cycles run in one step by translated code leave the machine as the same
// cycles on the cycle-by-cycle bus do: inserted into a running program at
// several points, each way, the frame ends in the same state.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "apu/apu_internal.h"
#include "cart/hw_cart.h"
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

// The same on MMC3 with sprites from $1000, so the owed steps carry A12
// rises whose filter looks at the cycle of each dot. The code sits at $E000.
std::vector<uint8_t> mmc3_image() {
    std::vector<uint8_t> code = kProgram;
    code.insert(code.begin() + 5, {0xA9, 0x08, 0x8D, 0x00, 0x20});  // LDA #$08, STA $2000
    code[code.size() - 2] = 0x0F;                                   // JMP $E00F
    code[code.size() - 1] = 0xE0;
    ziztest::InesSpec spec;
    spec.prg_16k = 2;
    spec.mapper = 4;
    std::vector<uint8_t> image = ziztest::make_ines(spec, 0xEA);
    uint8_t* prg = image.data() + 16;
    std::copy(code.begin(), code.end(), prg + 0x6000);
    for (int v = 0x7FFA; v < 0x8000; v += 2) {
        prg[v] = 0x00;
        prg[v + 1] = 0xE0;
    }
    return image;
}

struct Outcome {
    uint64_t hw, mem, a12_low_cycle;
    uint8_t irq_counter;
    bool inserted;
};

// Runs frame 3 from power-on; after `at` instructions of it, `n` extra ROM
// read cycles at the loop's start go in, in one step or one by one.
Outcome run(const std::vector<uint8_t>& image, int at, uint32_t n, bool whole) {
    EXPECT_TRUE(ziztest::power_on_image(image, 1));
    const uint16_t loop = hw_cart.mapper == 4 ? 0xE00F : 0x800A;
    hw_frame_done = 0;
    Outcome o{};
    for (int f = 0; f < 3; ++f) {
        hw_lazy = 1;
        hw_ppu_horizon = 0;
        for (int step = 0; !hw_frame_done; ++step) {
            if (f == 2 && step == at && hw_fast_room(n)) {
                o.inserted = true;
                if (whole) {
                    hw_fast_cycles(n, loop, true, 0xE6);
                } else {
                    for (uint32_t i = 0; i < n; ++i) {
                        hw_cycle_start(loop, HW_CYCLE_READ);
                        hw_read_rom(loop, 0xE6);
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
    o.a12_low_cycle = hw_cart.a12_low_cycle;
    o.irq_counter = hw_cart.irq_counter;
    return o;
}

TEST(FastCycles, LeaveTheMachineAsTheBusCyclesDo) {
    for (const bool mmc3 : {false, true}) {
        const std::vector<uint8_t> image = mmc3 ? mmc3_image() : ziztest::make_nrom_program(kProgram);
        int inserted = 0;
        for (const int at : {100, 101, 2000, 2001, 5003}) {
            for (const uint32_t n : {1u, 2u, 3u, 6u, 7u}) {
                SCOPED_TRACE(testing::Message() << (mmc3 ? "MMC3" : "NROM") << ", after " << at << " instructions, "
                                                << n << " cycles");
                const Outcome whole = run(image, at, n, true);
                const Outcome stepped = run(image, at, n, false);
                ASSERT_EQ(whole.inserted, stepped.inserted);
                inserted += whole.inserted;
                EXPECT_EQ(whole.hw, stepped.hw);
                EXPECT_EQ(whole.mem, stepped.mem);
                EXPECT_EQ(whole.a12_low_cycle, stepped.a12_low_cycle);
                EXPECT_EQ(whole.irq_counter, stepped.irq_counter);
            }
        }
        EXPECT_GT(inserted, 15) << "the bus had room at most of the points";
    }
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
    // Owed steps brought up to date between instructions (as before a hook)
    // start afresh only with the next bus cycle.
    ASSERT_TRUE(hw_fast_room(1));
    hw_ppu_sync();
    EXPECT_FALSE(hw_fast_room(1)) << "after a catch-up";
    cpu_interp_step();
    EXPECT_TRUE(hw_fast_room(1)) << "open again after a bus cycle";
    hw_lazy_end();
    EXPECT_FALSE(hw_fast_room(1)) << "outside the frame runner";
}

}  // namespace
