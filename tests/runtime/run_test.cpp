// The frame runner and dispatcher with the empty native index: miss
// counting, cycle accounting, the observer, isolated runs and the register
// snapshot.
#include <gtest/gtest.h>

#include <vector>

#include "cart/hw_cart.h"
#include "diag/ring.h"
#include "machine/cpu.h"
#include "machine/hw_bus.h"
#include "machine/machine.h"
#include "runtime/run.h"
#include "support/test_support.h"

namespace {

// $8000 LDA #$60; STA $0300 (an RTS in RAM); $8005 JSR $0300; JMP $8005.
// $8010 LDA #$01; RTS.  $8020 PLA; PLA; PLA; RTS.  $8030 JAM.
std::vector<uint8_t> program() {
    // Offset 0 of this buffer is $8000, so the pieces copied to 0x10, 0x20 and set at 0x30 can be
    // entered at $8010, $8020 and $8030. The gaps hold $EA, a NOP.
    std::vector<uint8_t> c(0x40, 0xEA);
    const uint8_t main[] = {0xA9, 0x60, 0x8D, 0x00, 0x03, 0x20, 0x00, 0x03, 0x4C, 0x05, 0x80};
    std::copy(std::begin(main), std::end(main), c.begin());
    const uint8_t ret[] = {0xA9, 0x01, 0x60};
    std::copy(std::begin(ret), std::end(ret), c.begin() + 0x10);
    const uint8_t pulls[] = {0x68, 0x68, 0x68, 0x60};
    std::copy(std::begin(pulls), std::end(pulls), c.begin() + 0x20);
    c[0x30] = 0x02;
    return c;
}

// Loads the small program and powers it on afresh for each test. The cycle and frame counters are
// not reset here, so the tests read them first and compare differences.
class Run : public testing::Test {
protected:
    void SetUp() override {
        const std::vector<uint8_t> img = ziztest::make_nrom_program(program());
        ASSERT_TRUE(ziz_load_ines(img.data(), img.size()));
        ziz_power_on(0);
        ziz_run_power_on();
        ziz_run_native = 1;
        hw_observe_line = -1;
        ziz_run_observer = nullptr;
    }
    // The miss pointers lead into vectors local to a test body, which are gone once it returns.
    // They have to be cleared before another test runs a frame, or the runner would count into
    // freed memory.
    void TearDown() override {
        ziz_run_miss = nullptr;
        ziz_run_ram_miss = nullptr;
        ziz_run_ram_opcodes = nullptr;
        ziz_run_native = 1;
        hw_observe_line = -1;
        ziz_run_observer = nullptr;
    }
    // Sums interpreted cycles by where the code was fetched from; cycles of native code are left
    // out.
    uint64_t interp_total() const {
        return ziz_run_interp_rom_cycles + ziz_run_interp_ram_cycles + ziz_run_interp_prg_ram_cycles +
               ziz_run_interp_other_cycles;
    }
};

TEST(MissIndex, DecodeSplitsBankAndAddress) {
    struct Row {
        uint32_t index, bank;
        uint16_t address;
    };
    // An index holds the bank above bit 15 and the low 15 address bits below it. 0x12345 is 2 <<
    // 15 plus 0x2345, and setting bit 15 again gives $A345.
    for (const Row& r : {Row{0x12345, 2, 0xA345}, Row{0, 0, 0x8000}, Row{0x7FFF, 0, 0xFFFF},
                         Row{31u << 15 | 0x1234, 31, 0x9234}}) {
        // 99 is none of the expected banks, so a decode that leaves the output unwritten fails.
        uint32_t bank = 99;
        uint16_t address = 0;
        EXPECT_EQ(ziz_run_miss_decode(r.index, &bank, &address), r.bank);
        EXPECT_EQ(bank, r.bank);
        EXPECT_EQ(address, r.address);
    }
    // Both outputs are optional; the bank is also the return value.
    EXPECT_EQ(ziz_run_miss_decode(0x12345, nullptr, nullptr), 2u);
}

TEST_F(Run, MissIndexFollowsTheMapping) {
    EXPECT_EQ(ziz_run_miss_slots(), 8u * 32768u) << "32 KB of PRG is eight 4 KB banks";
    // $C123 lies 0x4123 bytes into PRG, which is 4 KB bank 4. The index keeps that bank and the
    // address without its top bit: 0x20000 | 0x4123 = 0x24123.
    const uint32_t index = ziz_run_miss_index(0xC123);
    EXPECT_EQ(index, 4u << 15 | 0x4123);
    uint16_t address = 0;
    EXPECT_EQ(ziz_run_miss_decode(index, nullptr, &address), 4u);
    EXPECT_EQ(address, 0xC123);
}

TEST_F(Run, InterpretedFrameCountsMissesAndCycles) {
    std::vector<uint32_t> miss(ziz_run_miss_slots());
    std::vector<uint32_t> ram_miss(65536);
    // Each address has 32 bytes, 256 bits, with one bit for each opcode value.
    std::vector<uint8_t> opcodes(65536 * 32);
    ziz_run_miss = miss.data();
    ziz_run_ram_miss = ram_miss.data();
    ziz_run_ram_opcodes = opcodes.data();
    const uint64_t native0 = ziz_run_native_cycles, interp0 = interp_total(), other0 = ziz_run_interp_other_cycles,
                   prg_ram0 = ziz_run_interp_prg_ram_cycles, ram0 = ziz_run_interp_ram_cycles;
    const uint32_t frame0 = ziz_ring_frame;
    const uint64_t cycles0 = ziz_cycle_count();

    ziz_run_frame();
    ziz_run_frame();

    EXPECT_EQ(ziz_ring_frame, frame0 + 2);
    EXPECT_EQ(ziz_run_native_cycles, native0) << "the empty index translates nothing";
    EXPECT_EQ(ziz_run_interp_other_cycles, other0);
    EXPECT_EQ(ziz_run_interp_prg_ram_cycles, prg_ram0);
    EXPECT_GT(ziz_run_interp_ram_cycles, ram0);
    // Every cycle but the power-on sequence's went to an instruction.
    EXPECT_GE(interp_total() - interp0, ziz_cycle_count() - cycles0 - 10);

    // The two instructions before the loop run once, so a count of 1 also shows that the second
    // frame continued and did not start over.
    EXPECT_EQ(miss[ziz_run_miss_index(0x8000)], 1u);
    EXPECT_EQ(miss[ziz_run_miss_index(0x8002)], 1u);
    EXPECT_EQ(miss[ziz_run_miss_index(0x8001)], 0u) << "an operand byte is no instruction start";
    const uint32_t loops = miss[ziz_run_miss_index(0x8005)];
    // One pass is JSR, RTS and JMP, 6 + 6 + 3 = 15 cycles. A thousand passes take 15,000 cycles,
    // about half an NTSC frame, so two frames clear this bound easily.
    EXPECT_GT(loops, 1000u);
    // The second frame may end between the JSR and the RTS or JMP of the same pass, so these
    // counts may differ by one.
    EXPECT_NEAR(static_cast<double>(ram_miss[0x0300]), loops, 1.0);
    EXPECT_NEAR(static_cast<double>(miss[ziz_run_miss_index(0x8008)]), loops, 1.0);
    // For RTS, 0x60 / 8 is byte 12 and 0x60 & 7 is bit 0, so that byte must be exactly 1. Another
    // opcode of the same group of eight would set a further bit.
    EXPECT_EQ(opcodes[0x0300 * 32 + 0x60 / 8], 1u << (0x60 & 7)) << "RTS seen at $0300";
    EXPECT_EQ(opcodes[0x0301 * 32 + 0x60 / 8], 0u);
}

TEST_F(Run, InterpretOnlyCountsTheSameMisses) {
    // Switches native code off altogether, where the test above leaves it on with nothing to find.
    // Misses must be counted either way.
    ziz_run_native = 0;
    std::vector<uint32_t> miss(ziz_run_miss_slots());
    ziz_run_miss = miss.data();
    const uint64_t native0 = ziz_run_native_cycles;
    ziz_run_frame();
    EXPECT_EQ(ziz_run_native_cycles, native0);
    EXPECT_GT(miss[ziz_run_miss_index(0x8005)], 0u);
}

int g_observer_calls = 0;
void observer() { ++g_observer_calls; }

TEST_F(Run, ObserverRunsOnceInsideTheFrame) {
    ziz_run_frame();
    ziz_run_observer = observer;
    // Covers a line inside the picture, the line after it and the line where vertical blank
    // begins. The call count is cleared for each, so a second call within one frame shows.
    for (int line : {100, 240, 241}) {
        hw_observe_line = line;
        g_observer_calls = 0;
        const uint32_t frame0 = ziz_ring_frame;
        ziz_run_frame();
        EXPECT_EQ(g_observer_calls, 1) << "line " << line;
        EXPECT_EQ(ziz_ring_frame, frame0 + 1);
        EXPECT_EQ(hw_frame_end_hit, 1) << "the frame still ends at its own end, line " << line;
    }
}

TEST_F(Run, IsolatedRunsTellWhyTheyStopped) {
    ziz_run_frame();
    // Builds the stack as a JSR would leave it: RTS pulls $33 and $12, adds one and lands on $1234
    // with S back at 0xFF. Those are the two values the isolated run waits for.
    auto call = [](uint16_t entry) {
        cpu.s = 0xFF;
        hw.ram[0x1FF] = 0x12;  // return address $1234 - 1
        hw.ram[0x1FE] = 0x33;
        cpu.s = 0xFD;
        cpu.pc = entry;
        cpu.nmi_take = cpu.irq_take = 0;
        return ziz_run_isolated(0x1234, 0xFF);
    };
    // A set hw_frame_done ends an isolated run with 1, as the last check shows, so it must be
    // clear for the other results to appear.
    hw_frame_done = 0;
    EXPECT_EQ(call(0x8010), 0);
    EXPECT_EQ(cpu.a, 1);
    EXPECT_EQ(cpu.pc, 0x1234);
    // Starting at S = 0xFD, two pulls reach 0xFF and the third wraps to 0x00, past the level the
    // caller expects.
    EXPECT_EQ(call(0x8020), 2) << "pulled more than the call pushed";
    EXPECT_EQ(call(0x8030), 3);
    EXPECT_EQ(cpu.jammed, 1);

    // The previous call left the CPU jammed. PC and S are then set to the very target, so the run
    // returns 0 without spending a cycle.
    cpu.jammed = 0;
    cpu.pc = 0x4321;
    cpu.s = 0x80;
    const uint64_t c0 = ziz_cycle_count();
    EXPECT_EQ(ziz_run_isolated(0x4321, 0x80), 0);
    EXPECT_EQ(ziz_cycle_count(), c0) << "already there: nothing runs";
    hw_frame_done = 1;
    // PC is still $4321 here, so the target is not met and the finished frame is the reason to
    // stop.
    EXPECT_EQ(ziz_run_isolated(0x1234, 0x80), 1);
    hw_frame_done = 0;
}

TEST_F(Run, JammedCpuKeepsTimeMovingToTheFrameEnd) {
    ziz_run_frame();
    // Enters the JAM instruction directly. Two frames follow, since the second starts with the CPU
    // already jammed and still has to come to an end.
    cpu.pc = 0x8030;
    const uint32_t frame0 = ziz_ring_frame;
    ziz_run_frame();
    ziz_run_frame();
    EXPECT_EQ(cpu.jammed, 1);
    EXPECT_EQ(ziz_ring_frame, frame0 + 2);
}

TEST(CpuState, PacksTheFlags) {
    cpu = {};
    cpu.pc = 0xBEEF;
    cpu.a = 1;
    cpu.x = 2;
    cpu.y = 3;
    cpu.s = 0xFD;
    cpu.n = cpu.v = cpu.d = cpu.i = cpu.z = cpu.c = 1;
    cpu.nmi_take = 1;
    ZizCpuState st{};
    ziz_cpu_state(&st);
    EXPECT_EQ(st.pc, 0xBEEF);
    EXPECT_EQ(st.a, 1);
    EXPECT_EQ(st.x, 2);
    EXPECT_EQ(st.y, 3);
    EXPECT_EQ(st.s, 0xFD);
    // N, V, D, I, Z and C are 0x80 + 0x40 + 0x08 + 0x04 + 0x02 + 0x01 = 0xCF.
    EXPECT_EQ(st.p, 0xCF) << "bits 4 and 5 stay clear";
    EXPECT_EQ(st.nmi_take, 1);
    EXPECT_EQ(st.irq_take, 0);
    cpu.n = cpu.d = cpu.c = 0;
    ziz_cpu_state(&st);
    EXPECT_EQ(st.p, 0x46);
}

}  // namespace
