// Bus-cycle patterns, interrupt timing and arithmetic of the interpreter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "cart/hw_cart.h"
#include "machine/cpu.h"
#include "machine/cpu_opcodes.h"
#include "machine/cycle_log.h"
#include "machine/hw_bus.h"
#include "ppu/ppu.h"
#include "support/test_support.h"

namespace {

// Boots a small NROM image, presets registers, RAM or interrupt lines directly in the machine's
// globals, runs the interpreter a step at a time and compares what it left behind. The bus-level
// tests read the cycles from a CycleLog, which is started only after boot and presets, so its text
// begins with the first cycle of the step under test. Interrupt tests also use its on_cycle
// callback to raise a line between two chosen cycles. The ADC/SBC test skips all this and calls
// the arithmetic directly. An interrupt sequence is a step of its own, which the instruction
// counts rely on.
constexpr uint16_t kNmiVec = 0x9000;
constexpr uint16_t kIrqVec = 0xA000;

// PRG bytes placed at CPU addresses; the rest of the 32 KB is NOP.
struct Prg {
    // Start address and bytes of each block. A block has to lie within $8000-$FFF9; where two
    // overlap, the later one wins.
    std::vector<std::pair<uint16_t, std::vector<uint8_t>>> blocks;
};

// The ASSERT below returns from this helper only, so after a failed load the calling test still
// runs on, with the failure recorded.
void boot(const Prg& prg) {
    // 0x7FFA bytes reach from $8000 to $FFF9, leaving the last six bytes of the bank for the three
    // vectors.
    std::vector<uint8_t> code(0x7FFA, 0xEA);
    for (const auto& [addr, bytes] : prg.blocks)
        for (size_t i = 0; i < bytes.size(); ++i) code[addr - 0x8000 + i] = bytes[i];
    // Reset goes to $8000, so a step right after boot fetches there. The NMI and IRQ vectors point
    // into the NOP fill, so a handler's first instruction is a NOP unless a block covers it.
    ASSERT_TRUE(ziztest::power_on_image(ziztest::make_nrom_program(code, kNmiVec, 0x8000, kIrqVec)));
}

struct PatternCase {
    const char* name;
    std::vector<uint8_t> code;  // at $8000
    // Runs after boot, which would otherwise overwrite what it sets; null when the power-on state
    // will do.
    std::function<void()> setup;
    const char* cycles;         // the whole instruction, opcode fetch included
    // Further checks on registers once the cycles are compared; may be null.
    std::function<void()> check;
};

TEST(CpuInterp, BusCyclePatterns) {
    // Worked values: $12FF + 1 is $1300, but the first read still has the old high byte, $1200.
    // SHX stores X AND (high byte + 1), $05 AND $13 = $01; as $F0 + $20 carries, that $01 also
    // becomes the high byte, giving $0110. PHP pushes the power-on $24 plus carry and B, $35. JMP
    // ($02FF) gets its high byte from $0200, not $0300. JSR at $8000 pushes $8002, and RTS adds
    // the one that makes it $8003.
    const std::vector<PatternCase> cases = {
        {"LDA abs,X crossing a page reads the unfixed address first", {0xBD, 0xFF, 0x12},
         [] { cpu.x = 1; }, "R8000 R8001 R8002 R1200 R1300", nullptr},
        {"LDA abs,X without a carry takes no dummy read", {0xBD, 0x10, 0x12},
         [] { cpu.x = 1; }, "R8000 R8001 R8002 R1211", nullptr},
        {"STA abs,X always takes the dummy read", {0x9D, 0xFF, 0x12},
         [] { cpu.x = 0; cpu.a = 0x42; }, "R8000 R8001 R8002 R12FF W12FF=42", nullptr},
        {"INC zp writes the old value, then the new one", {0xE6, 0x10},
         [] { hw.ram[0x10] = 5; }, "R8000 R8001 R0010 W0010=05 W0010=06", nullptr},
        {"ASL abs,X read-modify-write with dummy read", {0x1E, 0x00, 0x03},
         [] { cpu.x = 2; hw.ram[0x302] = 0x81; }, "R8000 R8001 R8002 R0302 R0302 W0302=81 W0302=02",
         [] { EXPECT_EQ(cpu.c, 1); }},
        {"JMP (ind) takes its high byte from the same page", {0x6C, 0xFF, 0x02},
         [] { hw.ram[0x2FF] = 0x34; hw.ram[0x200] = 0x92; }, "R8000 R8001 R8002 R02FF R0200",
         [] { EXPECT_EQ(cpu.pc, 0x9234); }},
        {"LDA (zp),Y crossing a page", {0xB1, 0x10},
         [] { hw.ram[0x10] = 0xF0; hw.ram[0x11] = 0x12; cpu.y = 0x20; }, "R8000 R8001 R0010 R0011 R1210 R1310",
         nullptr},
        {"LDA (zp,X) wraps in page zero", {0xA1, 0xFE},
         [] { cpu.x = 1; hw.ram[0xFF] = 0x00; hw.ram[0x00] = 0x03; }, "R8000 R8001 R00FE R00FF R0000 R0300",
         nullptr},
        {"JSR pushes the address of its last byte", {0x20, 0x00, 0x90},
         nullptr, "R8000 R8001 R01FD W01FD=80 W01FC=02 R8002",
         [] { EXPECT_EQ(cpu.pc, 0x9000); EXPECT_EQ(cpu.s, 0xFB); }},
        {"RTS reads the pulled address and returns past it", {0x60},
         [] { cpu.s = 0xFB; hw.ram[0x1FC] = 0x02; hw.ram[0x1FD] = 0x80; },
         "R8000 R8001 R01FB R01FC R01FD R8002", [] { EXPECT_EQ(cpu.pc, 0x8003); EXPECT_EQ(cpu.s, 0xFD); }},
        {"PHP pushes B and bit 5", {0x08}, [] { cpu.c = 1; }, "R8000 R8001 W01FD=35", nullptr},
        {"SHX with an index carry writes to the ANDed high byte", {0x9E, 0xF0, 0x12},
         [] { cpu.x = 0x05; cpu.y = 0x20; }, "R8000 R8001 R8002 R1210 W0110=01", nullptr},
        {"SHX without a carry keeps the address", {0x9E, 0xF0, 0x12},
         [] { cpu.x = 0x05; cpu.y = 0x0F; }, "R8000 R8001 R8002 R12FF W12FF=01", nullptr},
        {"SHY with an index carry", {0x9C, 0xF0, 0x12},
         [] { cpu.y = 0x05; cpu.x = 0x20; }, "R8000 R8001 R8002 R1210 W0110=01", nullptr},
        {"SHA abs,Y", {0x9F, 0xF0, 0x12},
         [] { cpu.a = 0xFF; cpu.x = 0x05; cpu.y = 0x20; }, "R8000 R8001 R8002 R1210 W0110=11", nullptr},
        {"SHA (zp),Y", {0x93, 0x10},
         [] { cpu.a = 0xFF; cpu.x = 0x05; cpu.y = 0x20; hw.ram[0x10] = 0xF0; hw.ram[0x11] = 0x12; },
         "R8000 R8001 R0010 R0011 R1210 W0110=11", nullptr},
        {"TAS sets S to A AND X", {0x9B, 0xF0, 0x12},
         [] { cpu.a = 0xFF; cpu.x = 0x05; cpu.y = 0x20; }, "R8000 R8001 R8002 R1210 W0110=11",
         [] { EXPECT_EQ(cpu.s, 0x05); }},
        {"LAS ANDs memory with S", {0xBB, 0x00, 0x03},
         [] { cpu.y = 0; hw.ram[0x300] = 0xF3; cpu.s = 0x3F; }, "R8000 R8001 R8002 R0300",
         [] { EXPECT_EQ(cpu.a, 0x33); EXPECT_EQ(cpu.x, 0x33); EXPECT_EQ(cpu.s, 0x33); }},
        {"JAM reads its operand and the top of memory, then stays", {0x02},
         nullptr, "R8000 R8001 RFFFF RFFFE RFFFE",
         [] { EXPECT_EQ(cpu.pc, 0x8000); EXPECT_EQ(cpu.jammed, 1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh machine for each case, so registers, RAM and a jammed CPU don't carry over into
        // the next one.
        boot(Prg{{{0x8000, c.code}}});
        if (c.setup) c.setup();
        // Declared inside the loop: its destructor turns tracing off before the next boot.
        ziztest::CycleLog log;
        log.start();
        cpu_interp_step();
        EXPECT_EQ(log.text, c.cycles);
        if (c.check) c.check();
    }
}

// BNE ($D0) is taken and BEQ ($F0) is not, because the power-on flags leave Z clear. From $80FD
// the next instruction is at $80FF, and $80FF + 5 = $8104; the extra read at $8004 has the right
// low byte with the high byte not yet fixed. $EE is -18, so $8012 goes back to $8000.
TEST(CpuInterp, BranchTimingByPage) {
    struct Case {
        uint16_t at;
        std::vector<uint8_t> code;
        const char* cycles;
        uint16_t pc_after;
    } cases[] = {
        {0x8000, {0xD0, 0x05}, "R8000 R8001 R8002", 0x8007},              // taken, same page
        {0x80FD, {0xD0, 0x05}, "R80FD R80FE R80FF R8004", 0x8104},        // taken, page crossed
        {0x8000, {0xF0, 0x05}, "R8000 R8001", 0x8002},                    // not taken
        {0x8010, {0xD0, 0xEE}, "R8010 R8011 R8012", 0x8000},              // backward, same page
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cycles);
        boot(Prg{{{c.at, c.code}}});
        // The reset vector points to $8000, so PC is moved by hand to where the branch lies.
        cpu.pc = c.at;
        ziztest::CycleLog log;
        log.start();
        cpu_interp_step();
        EXPECT_EQ(log.text, c.cycles);
        EXPECT_EQ(cpu.pc, c.pc_after);
    }
}

TEST(CpuInterp, PowerOnSequence) {
    std::vector<uint8_t> code(0x7FFA, 0xEA);
    // A reset address other than the usual $8000 shows that PC really came from the vector.
    auto image = ziztest::make_nrom_program(code, kNmiVec, 0x8123, kIrqVec);
    // Powers on by hand, since boot returns with this sequence already run.
    ASSERT_TRUE(ziz_load_ines(image.data(), image.size()));
    hw_power_on(0);
    cpu_power_on();
    ziztest::CycleLog log;
    log.start();
    cpu_power_on_sequence();
    // The three stack cycles are reads where an interrupt would write: S counts down from $00
    // through $FF and $FE and ends at $FD.
    EXPECT_EQ(log.text, "-0000 R0000 R0100 R01FF R01FE RFFFC RFFFD");
    EXPECT_EQ(hw.cycles, 7u);
    EXPECT_EQ(cpu.pc, 0x8123);
    EXPECT_EQ(cpu.s, 0xFD);
    EXPECT_EQ(cpu_get_p(0), 0x24);
    EXPECT_EQ(cpu.power_on_pending, 0);
    EXPECT_EQ(cpu.reset_pending, 0);
}

// Raises the PPU's NMI output at the end of cycle `index` of the next step.
void nmi_after_cycle(ziztest::CycleLog& log, size_t index) {
    // The index counts from zero since log.start(), across steps. It is captured by value because
    // the callback outlives this function.
    log.on_cycle = [index](size_t i) {
        if (i == index) {
            // The NMI output needs both the enable bit and the vblank flag, so both are set.
            ppu.nmi_enable = 1;
            ppu.vblank = 1;
        }
    };
}

TEST(CpuInterrupts, NmiDuringBrkCycle5HijacksTheVector) {
    boot(Prg{{{0x8000, {0x00, 0xFF}}}});
    ziztest::CycleLog log;
    log.start();
    nmi_after_cycle(log, 3);  // the edge is seen at tick 4 of cycle 5
    cpu_interp_step();
    EXPECT_EQ(cpu.pc, kNmiVec);
    // $34 is the power-on $24 with B ($10) added: only the vector changes, the push is still that
    // of BRK.
    EXPECT_EQ(hw.ram[0x1FB], 0x34) << "B stays set in the pushed byte";
    // The hijack uses up the NMI; left pending, it would enter the handler a second time.
    EXPECT_EQ(cpu.nmi_pending, 0);
    EXPECT_EQ(log.text, "R8000 R8001 W01FD=80 W01FC=02 W01FB=34 RFFFA RFFFB");
}

TEST(CpuInterrupts, NmiDuringBrkCycle6WaitsForOneHandlerInstruction) {
    boot(Prg{{{0x8000, {0x00, 0xFF}}}});
    ziztest::CycleLog log;
    log.start();
    // One cycle later than the test above: the edge comes when the vector is already chosen, so
    // BRK goes on to $FFFE and the NMI stays latched.
    nmi_after_cycle(log, 4);
    cpu_interp_step();
    EXPECT_EQ(cpu.pc, kIrqVec);
    EXPECT_EQ(cpu.nmi_pending, 1);
    log.on_cycle = nullptr;
    cpu_interp_step();  // first handler instruction
    EXPECT_EQ(cpu.pc, kIrqVec + 1);
    // The NMI sequence itself, taken after the one NOP at the IRQ vector.
    cpu_interp_step();
    EXPECT_EQ(cpu.pc, kNmiVec);
}

TEST(CpuInterrupts, HeldNmiLevelGivesOneNmi) {
    boot(Prg{});
    ppu.nmi_enable = 1;
    ppu.vblank = 1;
    ziztest::CycleLog log;
    log.start();
    for (int i = 0; i < 40; ++i) cpu_interp_step();
    size_t vector_reads = 0;
    // An NMI sequence reads $FFFA once, so counting that read counts the NMIs taken.
    for (size_t at = log.text.find("RFFFA"); at != std::string::npos; at = log.text.find("RFFFA", at + 1))
        ++vector_reads;
    EXPECT_EQ(vector_reads, 1u);
    // Dropping and raising the level again gives a second one.
    ppu.vblank = 0;
    // A step with the level low is needed for the edge detector to see it fall; without it,
    // raising vblank again would be no new edge.
    cpu_interp_step();
    ppu.vblank = 1;
    for (int i = 0; i < 4; ++i) cpu_interp_step();
    vector_reads = 0;
    for (size_t at = log.text.find("RFFFA"); at != std::string::npos; at = log.text.find("RFFFA", at + 1))
        ++vector_reads;
    // The log was not cleared, so this is the total: the first NMI and the second.
    EXPECT_EQ(vector_reads, 2u);
}

// Steps until the IRQ sequence has run; returns the number of instructions
// executed before it (the interrupt step not counted), or -1.
int instructions_before_irq(int limit) {
    for (int n = 0; n < limit; ++n) {
        cpu_interp_step();
        // The interrupt step leaves PC exactly on the vector, so the program under test must not
        // reach $A000 by itself. If the very first step is the interrupt, the result is 0.
        if (cpu.pc == kIrqVec) return n;
    }
    // Matches no expected count, so an IRQ that never comes fails the caller's comparison.
    return -1;
}

TEST(CpuInterrupts, IFlagLatencyOfCliPlpAndRti) {
    struct Case {
        const char* name;
        std::vector<uint8_t> code;
        int setup_steps;  // instructions before the one that clears I
        int expected;     // instructions after the clearing one before the IRQ
    } cases[] = {
        {"CLI: one more instruction runs", {0x58, 0xEA, 0xEA, 0xEA}, 0, 1},
        {"PLP: one more instruction runs", {0xA9, 0x00, 0x48, 0x28, 0xEA, 0xEA, 0xEA}, 2, 1},
        {"RTI: taken right after", {0xA9, 0x80, 0x48, 0xA9, 0x10, 0x48, 0xA9, 0x00, 0x48, 0x40}, 6, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        boot(Prg{{{0x8000, c.code}}});
        hw_cart.irq_out = 1;
        for (int i = 0; i < c.setup_steps; ++i) cpu_interp_step();
        ASSERT_EQ(cpu.pc == kIrqVec, false);
        cpu_interp_step();  // the instruction that clears I
        EXPECT_EQ(cpu.i, 0);
        EXPECT_EQ(instructions_before_irq(5), c.expected);
    }
}

// A taken branch within its page does not poll in its third cycle, so an IRQ rising after the
// operand read waits for one more instruction. When the page is crossed, the fourth cycle polls
// again and the IRQ comes right after the branch.
TEST(CpuInterrupts, IrqRisingDuringTakenBranch) {
    struct Case {
        uint16_t at;
        int expected;  // instructions after the branch before the IRQ
    } cases[] = {{0x8000, 1}, {0x80FD, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.at);
        boot(Prg{{{c.at, {0xD0, 0x05}}}});
        cpu.pc = c.at;
        // Set directly, so that the latency of CLI does not mix with that of the branch.
        cpu.i = 0;
        ziztest::CycleLog log;
        log.start();
        log.on_cycle = [](size_t i) {
            if (i == 1) hw_cart.irq_out = 1;  // rises after the operand cycle
        };
        cpu_interp_step();
        log.on_cycle = nullptr;
        EXPECT_EQ(instructions_before_irq(4), c.expected);
    }
}

TEST(CpuInterrupts, InterruptAtFetchRereadsTheOpcodeAddress) {
    boot(Prg{{{0x8000, {0xEA}}}});
    cpu.i = 0;
    hw_cart.irq_out = 1;
    cpu_interp_step();  // NOP; its last cycle polls the IRQ
    ziztest::CycleLog log;
    log.start();
    cpu_interp_step();
    EXPECT_EQ(log.text, "R8001 R8001 W01FD=80 W01FC=01 W01FB=20 RFFFE RFFFF");
    EXPECT_EQ(cpu.pc, kIrqVec);
    EXPECT_EQ(cpu.i, 1);
}

TEST(CpuInterrupts, WriteWithStickyFlagDoesNotPoll) {
    boot(Prg{});
    cpu.i = 0;
    hw_cart.irq_out = 1;
    // The write has to come first: the read below sets irq_take, which would hide whether the
    // write polled.
    cpu_write(0x0000, 1, CYCLE_POLL_STICKY);
    EXPECT_EQ(cpu.irq_take, 0);
    cpu_read(0x0000, CYCLE_POLL_STICKY);
    EXPECT_EQ(cpu.irq_take, 1);
}

TEST(CpuInterrupts, JammedCpuOnlyReadsFFFF) {
    boot(Prg{{{0x8000, {0x02}}}});
    cpu_interp_step();
    ASSERT_EQ(cpu.jammed, 1);
    ziztest::CycleLog log;
    log.start();
    cpu_jam_cycle();
    cpu_jam_cycle();
    EXPECT_EQ(log.text, "RFFFF RFFFF");
    EXPECT_EQ(cpu.pc, 0x8000);
}

// $09 + $01 must give $0A with D set as well, where decimal mode would give $10. For SBC a carry
// in of 1 means no borrow: $00 - $00 with carry 0 is $FF with carry out 0. $7F + $01 = $80 sets V,
// as two positive numbers give a negative one.
TEST(CpuArithmetic, AdcSbcIgnoreDecimalFlag) {
    struct Case {
        bool sbc;
        uint8_t a, m, c_in;
        uint8_t a_out, c_out, v_out, n_out, z_out;
    } cases[] = {
        {false, 0x09, 0x01, 0, 0x0A, 0, 0, 0, 0},
        {false, 0x7F, 0x01, 0, 0x80, 0, 1, 1, 0},
        {false, 0xFF, 0x01, 0, 0x00, 1, 0, 0, 1},
        {false, 0x80, 0x80, 1, 0x01, 1, 1, 0, 0},
        {true, 0x50, 0xB0, 1, 0xA0, 0, 1, 1, 0},
        {true, 0x50, 0x10, 1, 0x40, 1, 0, 0, 0},
        {true, 0x00, 0x00, 0, 0xFF, 0, 0, 1, 0},
        {true, 0x80, 0x01, 1, 0x7F, 1, 1, 0, 0},
    };
    for (const auto& c : cases) {
        for (uint8_t d : {0, 1}) {
            SCOPED_TRACE(testing::Message() << (c.sbc ? "SBC " : "ADC ") << +c.a << " " << +c.m << " d=" << +d);
            // No boot is needed, as the operand is passed in and nothing is fetched.
            cpu.a = c.a;
            cpu.c = c.c_in;
            cpu.d = d;
            c.sbc ? cpu_sbc(c.m) : cpu_adc(c.m);
            EXPECT_EQ(cpu.a, c.a_out);
            EXPECT_EQ(cpu.c, c.c_out);
            EXPECT_EQ(cpu.v, c.v_out);
            EXPECT_EQ(cpu.n, c.n_out);
            EXPECT_EQ(cpu.z, c.z_out);
        }
    }
}

// ARR ANDs, rotates right through carry, then takes C from bit 6 and V from bit 6 XOR bit 5: $C0
// with carry gives $E0, so C = 1 and V = 0; $40 gives $20, so C = 0 and V = 1. SBX computes (A AND
// X) - operand, $07 - $02 = $05, and ignores the carry in.
TEST(CpuArithmetic, ImmediateCombinations) {
    struct Case {
        const char* name;
        uint8_t op, imm, a, x, c;
        uint8_t a_out, x_out, c_out, v_out;
    } cases[] = {
        {"ANC copies N into C", 0x0B, 0x80, 0xC0, 0, 0, 0x80, 0, 1, 0},
        {"ALR", 0x4B, 0x03, 0xFF, 0, 0, 0x01, 0, 1, 0},
        {"ARR with carry in", 0x6B, 0xFF, 0xC0, 0, 1, 0xE0, 0, 1, 0},
        {"ARR overflow from bits 6 and 5", 0x6B, 0xFF, 0x40, 0, 0, 0x20, 0, 0, 1},
        {"ANE", 0x8B, 0x0F, 0xFF, 0x3C, 0, 0x0C, 0x3C, 0, 0},
        {"LXA", 0xAB, 0x5A, 0x00, 0x00, 0, 0x5A, 0x5A, 0, 0},
        {"SBX", 0xCB, 0x02, 0x0F, 0x07, 0, 0x0F, 0x05, 1, 0},
        {"SBC $EB", 0xEB, 0x01, 0x10, 0, 1, 0x0F, 0, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        boot(Prg{{{0x8000, {c.op, c.imm}}}});
        cpu.a = c.a;
        cpu.x = c.x;
        cpu.c = c.c;
        cpu.v = 0;
        cpu_interp_step();
        EXPECT_EQ(cpu.a, c.a_out);
        EXPECT_EQ(cpu.x, c.x_out);
        EXPECT_EQ(cpu.c, c.c_out);
        EXPECT_EQ(cpu.v, c.v_out);
        EXPECT_EQ(cpu.pc, 0x8002);
    }
}

TEST(CpuInterp, OpcodeLengthsFollowTheAddressingModes) {
    // Walk every opcode once from a fresh machine and compare the PC advance
    // with the table, for all opcodes that do not change the flow.
    for (int op = 0; op < 256; ++op) {
        // BRK, JSR, RTI, RTS, both JMPs, the eight branches (low five bits $10) and the JAMs. The
        // JAMs share low digit 2 with $82, $A2, $C2 and $E2, which are ordinary two-byte
        // immediates and stay in the test.
        const bool flow = op == 0x00 || op == 0x20 || op == 0x40 || op == 0x60 || op == 0x4C || op == 0x6C ||
                          (op & 0x1F) == 0x10 || ((op & 0x0F) == 0x02 && op != 0x82 && op != 0xA2 && op != 0xC2 &&
                                                   op != 0xE2);
        if (flow) continue;
        SCOPED_TRACE(op);
        // The operand bytes form $10 in page zero or $0310, both RAM, so no access touches a
        // hardware register.
        boot(Prg{{{0x8000, {static_cast<uint8_t>(op), 0x10, 0x03}}}});
        cpu_interp_step();
        EXPECT_EQ(cpu.pc, 0x8000 + kCpuOps[op].length);
    }
}

TEST(CpuInterp, CyclesWithoutOperandExtrasAreTheTablesFewest) {
    // With X and Y zero and the pointer in page zero zero, no index carries;
    // every opcode that does not change the flow then takes exactly the
    // table's fewest cycles (reads skip the carry's cycle, stores and
    // read-modify-writes never do).
    for (int op = 0; op < 256; ++op) {
        const CpuOp& row = kCpuOps[op];
        // Other kinds, such as branches and jumps, are left out.
        if (row.kind != CpuKind::READ && row.kind != CpuKind::STORE && row.kind != CpuKind::RMW &&
            row.kind != CpuKind::IMPL && row.kind != CpuKind::SHX)
            continue;
        SCOPED_TRACE(op);
        boot(Prg{{{0x8000, {static_cast<uint8_t>(op), 0x10, 0x03}}}});
        cpu.x = 0;
        cpu.y = 0;
        ziztest::CycleLog log;
        log.start();
        cpu_interp_step();
        // The log puts one space between cycles, so there is one more cycle than spaces.
        const auto cycles = 1 + std::count(log.text.begin(), log.text.end(), ' ');
        EXPECT_EQ(cycles, row.fewest()) << log.text;
    }
}

}  // namespace
