// Cycles run in one step by translated code, and the interpreter's light
// cycles, leave the machine as the same cycles on the cycle-by-cycle bus do.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "apu/apu_internal.h"
#include "cart/cart_record.h"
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
// read cycles at the loop's start go in, in one step or one by one; with
// `synced` the owed PPU steps are run first, so owing starts afresh.
Outcome run(const std::vector<uint8_t>& image, int at, uint32_t n, bool whole, bool synced) {
    EXPECT_TRUE(ziztest::power_on_image(image, 1));
    const uint16_t loop = hw_cart.mapper == 4 ? 0xE00F : 0x800A;
    hw_frame_done = 0;
    Outcome o{};
    for (int f = 0; f < 3; ++f) {
        hw_sched.lazy = 1;
        hw_sched.ppu_horizon = 0;
        for (int step = 0; !hw_frame_done; ++step) {
            if (f == 2 && step == at && synced) hw_ppu_sync();
            if (f == 2 && step == at && hw_fast_room(n)) {
                o.inserted = true;
                if (whole) {
                    hw_fast_cycles(n, loop, true, 0xE6);
                } else {
                    for (uint32_t i = 0; i < n; ++i) {
                        hw_cycle_start(loop, kHwCycleRead);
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
                for (const bool synced : {false, true}) {
                    SCOPED_TRACE(testing::Message() << (mmc3 ? "MMC3" : "NROM") << ", after " << at
                                                    << " instructions, " << n << " cycles"
                                                    << (synced ? ", PPU synced" : ""));
                    const Outcome whole = run(image, at, n, true, synced);
                    const Outcome stepped = run(image, at, n, false, synced);
                    ASSERT_EQ(whole.inserted, stepped.inserted);
                    inserted += whole.inserted;
                    EXPECT_EQ(whole.hw, stepped.hw);
                    EXPECT_EQ(whole.mem, stepped.mem);
                    EXPECT_EQ(whole.a12_low_cycle, stepped.a12_low_cycle);
                    EXPECT_EQ(whole.irq_counter, stepped.irq_counter);
                }
            }
        }
        EXPECT_GT(inserted, 30) << "the bus had room at most of the points";
    }
}

// Whatever may need the cycles one by one closes the fast path.
TEST(FastCycles, NoRoomWhileSomethingNeedsTheCycles) {
    ASSERT_TRUE(ziztest::power_on_image(ziztest::make_nrom_program(kProgram), 0));
    hw_frame_done = 0;
    hw_sched.lazy = 1;
    hw_sched.ppu_horizon = 0;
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
    // start afresh from there.
    ASSERT_TRUE(hw_fast_room(1));
    hw_ppu_sync();
    ASSERT_EQ(hw_sched.ppu_lag, 0u);
    EXPECT_TRUE(hw_fast_room(1)) << "open again after a catch-up";
    hw_fast_cycles(1, cpu.pc, true, 0xEA);
    EXPECT_EQ(hw_sched.ppu_lag, 12u);
    hw_lazy_end();
    EXPECT_FALSE(hw_fast_room(1)) << "outside the frame runner";
}

// The interpreter's light cycles: a program mixing RAM and ROM accesses of
// every kind with PPU reads, a running DMC (its DMA steals cycles), SHY and
// an NMI handler leaves every frame as it does on the cycle-by-cycle bus.
std::vector<uint8_t> light_program() {
    std::vector<uint8_t> code(0x80, 0xEA);
    const std::vector<uint8_t> setup = {
        0xA9, 0x40, 0x8D, 0x17, 0x40,  // LDA #$40, STA $4017
        0xA9, 0x1E, 0x8D, 0x01, 0x20,  // LDA #$1E, STA $2001
        0xA9, 0x80, 0x8D, 0x00, 0x20,  // LDA #$80, STA $2000
        0xA9, 0x4F, 0x8D, 0x10, 0x40,  // LDA #$4F, STA $4010 (DMC loop, fastest rate)
        0xA9, 0x00, 0x8D, 0x12, 0x40,  // LDA #$00, STA $4012
        0x8D, 0x13, 0x40,              // STA $4013
        0x85, 0x20, 0x85, 0x22,        // STA $20, STA $22
        0xA9, 0x03, 0x85, 0x21,        // LDA #$03, STA $21
        0x85, 0x23,                    // STA $23
        0xA9, 0x10, 0x8D, 0x15, 0x40,  // LDA #$10, STA $4015
        0xA2, 0x00, 0xA0, 0x00,        // LDX #0, LDY #0
        // loop ($802F)
        0xE6, 0x10,                    // INC $10
        0xA5, 0x10,                    // LDA $10
        0x9D, 0x00, 0x03,              // STA $0300,X
        0xB9, 0xF0, 0x80,              // LDA $80F0,Y (ROM, crossing a page)
        0x71, 0x20,                    // ADC ($20),Y
        0x91, 0x22,                    // STA ($22),Y
        0x20, 0x60, 0x80,              // JSR $8060
        0x48, 0x68, 0x08, 0x28,        // PHA, PLA, PHP, PLP
        0x9C, 0x00, 0x04,              // SHY $0400,X
        0x2C, 0x02, 0x20,              // BIT $2002
        0xC8, 0xE8,                    // INY, INX
        0xD0, 0xE1,                    // BNE loop
        0x4C, 0x2F, 0x80,              // JMP loop
    };
    std::copy(setup.begin(), setup.end(), code.begin());
    const std::vector<uint8_t> sub = {0xA9, 0x01, 0x60};                          // $8060: LDA #1, RTS
    const std::vector<uint8_t> nmi = {0x48, 0xAD, 0x02, 0x20, 0xE6, 0x11, 0x68, 0x40};  // $8070
    std::copy(sub.begin(), sub.end(), code.begin() + 0x60);
    std::copy(nmi.begin(), nmi.end(), code.begin() + 0x70);
    return ziztest::make_nrom_program(code, 0x8070);
}

// The hardware and memory hashes after each of `frames` frames from
// power-on, run by the frame runner's lazy PPU with `step` for each
// instruction; `light` gets the light cycles run.
template <typename Step>
std::vector<std::pair<uint64_t, uint64_t>> frame_hashes(const std::vector<uint8_t>& image, int align, int frames,
                                                        uint64_t* light, Step step) {
    std::vector<std::pair<uint64_t, uint64_t>> out;
    EXPECT_TRUE(ziztest::power_on_image(image, static_cast<uint8_t>(align)));
    const uint64_t before = cpu_interp_light_cycles;
    hw_frame_done = 0;
    for (int f = 0; f < frames; ++f) {
        hw_sched.lazy = 1;
        hw_sched.ppu_horizon = 0;
        while (!hw_frame_done) step();
        hw_lazy_end();
        hw_frame_done = 0;
        out.emplace_back(ziz_hw_state_hash(), ziz_mem_state_hash());
    }
    *light = cpu_interp_light_cycles - before;
    return out;
}

TEST(LightCycles, LeaveEveryFrameAsTheBusCyclesDo) {
    const std::vector<uint8_t> image = light_program();
    for (const int align : {0, 2}) {
        std::vector<std::pair<uint64_t, uint64_t>> frames[2];
        uint64_t light[2] = {};
        for (const bool on : {false, true}) {
            cpu_interp_set_light_cycles(on);
            frames[on] = frame_hashes(image, align, 8, &light[on], cpu_interp_step);
        }
        cpu_interp_set_light_cycles(true);
        EXPECT_EQ(light[0], 0u);
        EXPECT_GT(light[1], 50000u) << "most cycles ran light";
        EXPECT_GT(ziz_cpu_ram()[0x11], 5) << "the NMI handler ran";
        for (int f = 0; f < 8; ++f) {
            EXPECT_EQ(frames[1][f].first, frames[0][f].first) << "align " << align << ", hardware after frame " << f;
            EXPECT_EQ(frames[1][f].second, frames[0][f].second) << "align " << align << ", memory after frame " << f;
        }
    }
}

// A program that idles in a jump to itself (or, with `sled`, in a run of
// NOPs at `sled_at` and a jump back) between NMIs, with the DMC running (its
// fetches end the APU's idle steps) and rendering on.
std::vector<uint8_t> idle_program(bool sled = false, uint16_t sled_at = 0x801E) {
    std::vector<uint8_t> code(std::max<size_t>(0x80, sled_at - 0x8000u + 0x20u), 0xEA);
    const std::vector<uint8_t> setup = {
        0xA9, 0x40, 0x8D, 0x17, 0x40,  // LDA #$40, STA $4017
        0xA9, 0x1E, 0x8D, 0x01, 0x20,  // LDA #$1E, STA $2001
        0xA9, 0x80, 0x8D, 0x00, 0x20,  // LDA #$80, STA $2000
        0xA9, 0x4C, 0x8D, 0x10, 0x40,  // LDA #$4C, STA $4010 (DMC loop)
        0xA9, 0x02, 0x8D, 0x13, 0x40,  // LDA #$02, STA $4013
        0xA9, 0x10, 0x8D, 0x15, 0x40,  // LDA #$10, STA $4015
        0x4C, 0x1E, 0x80,              // $801E: JMP $801E
    };
    std::copy(setup.begin(), setup.end(), code.begin());
    if (sled) {
        // 29 NOPs of two kinds (rows of 11 EAs), a jump back to the first;
        // the idle loop at $801E jumps there.
        const size_t at = sled_at - 0x8000u;
        for (size_t i = 0; i < 29; ++i) code[at + i] = (i % 12 == 11) ? 0x1A : 0xEA;
        for (const size_t jmp : {at + 29, size_t{0x1E}}) {
            code[jmp] = 0x4C;
            code[jmp + 1] = static_cast<uint8_t>(sled_at);
            code[jmp + 2] = static_cast<uint8_t>(sled_at >> 8);
        }
    }
    const std::vector<uint8_t> nmi = {0xE6, 0x11, 0xA5, 0x11, 0x8D, 0x05, 0x20, 0x40};  // INC, LDA, STA $2005, RTI
    std::copy(nmi.begin(), nmi.end(), code.begin() + 0x70);
    return ziztest::make_nrom_program(code, 0x8070);
}

bool any_pc(uint16_t) { return true; }
bool below_8030(uint16_t pc) { return pc < 0x8030; }

// The passes of a jump to itself, and a run of NOPs, run at once leave
// every frame, and the count of light cycles, as the same instructions
// stepped one by one; both match the bus cycles.
TEST(LightCycles, IdlePassesAtOnceAsOneByOne) {
    enum Mode { kBus, kLight, kRepeat };
    struct Case {
        bool sled;
        int align;
        uint16_t sled_at;
        // The stop address makes NOP runs end inside the sled too; with no
        // test, the run scans ROM pages (the one at $8FF0 crosses into the
        // next page).
        bool (*may_enter)(uint16_t);
    };
    for (const Case& c : {Case{false, 0, 0x801E, any_pc}, Case{false, 3, 0x801E, any_pc}, Case{true, 1, 0x801E, any_pc},
                          Case{true, 2, 0x801E, below_8030}, Case{true, 3, 0x801E, nullptr},
                          Case{true, 0, 0x8FF0, nullptr}}) {
        const bool sled = c.sled;
        const int align = c.align;
        const uint16_t sled_at = c.sled_at;
        bool (*const may_enter)(uint16_t) = c.may_enter;
        const std::vector<uint8_t> image = idle_program(sled, sled_at);
        std::vector<std::pair<uint64_t, uint64_t>> frames[3];
        uint64_t light[3] = {};
        uint64_t repeated = 0;
        for (const Mode mode : {kBus, kLight, kRepeat}) {
            cpu_interp_set_light_cycles(mode != kBus);
            frames[mode] = frame_hashes(image, align, 6, &light[mode], [&] {
                cpu_interp_step();
                if (mode == kRepeat) {
                    repeated += cpu_interp_repeat_self_jump();
                    const uint32_t nops = cpu_interp_repeat_nops(may_enter);
                    repeated += nops;
                    if (nops && may_enter == below_8030) {
                        EXPECT_LE(cpu.pc, 0x8030) << "ran past the first refused address";
                    }
                } else if (mode == kBus) {
                    EXPECT_EQ(cpu_interp_repeat_self_jump(), 0u) << "only after light cycles";
                    EXPECT_EQ(cpu_interp_repeat_nops(any_pc), 0u) << "only after light cycles";
                }
            });
        }
        cpu_interp_set_light_cycles(true);
        EXPECT_GT(repeated, 5000u) << "most passes ran at once";
        EXPECT_EQ(light[kRepeat], light[kLight]);
        EXPECT_GT(ziz_cpu_ram()[0x11], 4) << "the NMI handler ran";
        for (int f = 0; f < 6; ++f) {
            SCOPED_TRACE(testing::Message() << (sled ? "NOP run" : "jump to itself") << " (sled at $" << std::hex
                                            << sled_at << std::dec << "), align " << align << ", after frame " << f);
            EXPECT_EQ(frames[kRepeat][f], frames[kLight][f]);
            EXPECT_EQ(frames[kRepeat][f], frames[kBus][f]);
        }
    }
}

// The machine between instructions, as a record to compare: the clock and
// what is still owed to the PPU and the APU along with the state hashes.
struct Checkpoint {
    uint64_t cycles, hw, mem;
    uint32_t ppu_lag, apu_idle;
    uint16_t pc;
    bool operator==(const Checkpoint&) const = default;
};

Checkpoint checkpoint() {
    return {hw.cycles, ziz_hw_state_hash(), ziz_mem_state_hash(), hw_sched.ppu_lag, apu_idle_steps, cpu.pc};
}

// Light cycles left owed from one instruction to the next and accounted
// together leave the machine as when each instruction accounts its own:
// at checkpoints inside the frames (settled there) and after every frame.
TEST(LightCycles, OwedAcrossInstructionsAsAccountedEach) {
    struct Case {
        const char* name;
        std::vector<uint8_t> image;
        int align;
        // Whether runs of instructions keep cycles owed (the repeats of a
        // jump to itself or a NOP account at every pass).
        bool runs;
    };
    const Case cases[] = {{"mixed accesses", light_program(), 0, true},
                          {"mixed accesses", light_program(), 3, true},
                          {"NOP run", idle_program(true), 1, false},
                          {"jump to itself", idle_program(false), 2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << ", align " << c.align);
        std::vector<Checkpoint> seen[2];
        uint64_t light[2] = {};
        // The most cycles one settle accounted in the owing run.
        uint64_t most_owed = 0;
        for (const bool owing : {false, true}) {
            ASSERT_TRUE(ziztest::power_on_image(c.image, static_cast<uint8_t>(c.align)));
            const uint64_t light_before = cpu_interp_light_cycles;
            hw_frame_done = 0;
            for (int f = 0; f < 6; ++f) {
                hw_sched.lazy = 1;
                hw_sched.ppu_horizon = 0;
                for (int step = 1; !hw_frame_done; ++step) {
                    if (owing)
                        cpu_interp_step_owing();
                    else
                        cpu_interp_step();
                    cpu_interp_repeat_self_jump();
                    cpu_interp_repeat_nops(any_pc);
                    if (step % 97 == 0 || hw_frame_done) {
                        const uint64_t at = hw.cycles;
                        cpu_interp_settle();
                        most_owed = std::max(most_owed, hw.cycles - at);
                        if (step % 97 == 0) seen[owing].push_back(checkpoint());
                    }
                }
                hw_lazy_end();
                hw_frame_done = 0;
                seen[owing].push_back(checkpoint());
            }
            light[owing] = cpu_interp_light_cycles - light_before;
        }
        EXPECT_GT(light[0], 10000u) << "most cycles ran light";
        EXPECT_EQ(light[1], light[0]);
        if (c.runs) EXPECT_GT(most_owed, 20u) << "cycles of several instructions stayed owed";
        ASSERT_EQ(seen[1].size(), seen[0].size());
        for (size_t i = 0; i < seen[0].size(); ++i) {
            ASSERT_TRUE(seen[1][i] == seen[0][i])
                << "checkpoint " << i << ": cycles " << seen[1][i].cycles << " vs " << seen[0][i].cycles << ", lag "
                << seen[1][i].ppu_lag << " vs " << seen[0][i].ppu_lag << ", pc " << seen[1][i].pc << " vs "
                << seen[0][i].pc;
        }
    }
}

// hw_fast_repeats counts exactly the passes that would find room one at a
// time, for any room tested and any pass length within it.
TEST(FastCycles, RepeatsCountThePassesThatFindRoom) {
    const std::vector<uint8_t> image = idle_program();
    int counted = 0;
    for (const auto& [room, n] : {std::pair{3u, 3u}, std::pair{7u, 3u}, std::pair{6u, 2u}}) {
        for (const int at : {400, 5001, 9002}) {
            uint32_t passes[2] = {};
            uint64_t hw_hash[2] = {};
            for (const bool at_once : {false, true}) {
                ASSERT_TRUE(ziztest::power_on_image(image, 1));
                hw_frame_done = 0;
                hw_sched.lazy = 1;
                hw_sched.ppu_horizon = 0;
                for (int step = 0; step < at && !hw_frame_done; ++step) cpu_interp_step();
                // A first pass starts owing, as the step before the repeats.
                if (!hw_fast_room(room)) continue;
                hw_fast_cycles(n, 0x801E, true, 0x4C);
                if (at_once) {
                    passes[1] = hw_fast_repeats(room, n);
                    hw_fast_cycles(n * passes[1], 0x801E, true, 0x4C);
                } else {
                    while (hw_fast_room(room)) {
                        hw_fast_cycles(n, 0x801E, true, 0x4C);
                        ++passes[0];
                    }
                }
                EXPECT_FALSE(hw_fast_room(room));
                hw_lazy_end();
                hw_hash[at_once] = ziz_hw_state_hash();
            }
            SCOPED_TRACE(testing::Message() << "room " << room << ", passes of " << n << ", after " << at);
            EXPECT_EQ(passes[1], passes[0]);
            EXPECT_EQ(hw_hash[1], hw_hash[0]);
            counted += passes[0] > 0;
        }
    }
    EXPECT_GT(counted, 5) << "most points had room for more passes";
}

}  // namespace
