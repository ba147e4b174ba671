// OAM and DMC DMA: stolen-cycle counts by APU half-cycle, the DMC sample
// address and length, and a DMC fetch landing inside an OAM copy.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "apu_test_util.h"

namespace {

using aputest::BusCycle;
using aputest::BusRecorder;

// Fills $0200-$02FF with its own index, optionally burns 3 cycles to flip
// the APU half-cycle, then starts an OAM copy of page 2 and spins.
std::vector<uint8_t> oam_program(bool flip_parity) {
    std::vector<uint8_t> code = {
        0xA2, 0x00,        // LDX #0
        0x8A,              // loop: TXA
        0x9D, 0x00, 0x02,  // STA $0200,X
        0xE8,              // INX
        0xD0, 0xF9,        // BNE loop
    };
    if (flip_parity) code.insert(code.end(), {0xA5, 0x00});  // LDA $00 (3 cycles)
    code.insert(code.end(), {0xA9, 0x02, 0x8D, 0x14, 0x40});  // LDA #2; STA $4014
    const uint16_t here = static_cast<uint16_t>(0x8000 + code.size());
    code.insert(code.end(), {0x4C, static_cast<uint8_t>(here), static_cast<uint8_t>(here >> 8)});  // JMP *
    return code;
}

std::vector<uint8_t> oam_writes(const std::vector<BusCycle>& cycles, size_t start, size_t length) {
    std::vector<uint8_t> out;
    for (size_t i = start; i < start + length; ++i)
        if (cycles[i].kind == 'W' && cycles[i].addr == 0x2004) out.push_back(cycles[i].value);
    return out;
}

std::vector<uint8_t> identity_page() {
    std::vector<uint8_t> v(256);
    for (int i = 0; i < 256; ++i) v[i] = static_cast<uint8_t>(i);
    return v;
}

TEST(Dma, OamCopyTakes513Or514CyclesByHalfCycle) {
    std::vector<size_t> lengths;
    for (bool flip : {false, true}) {
        SCOPED_TRACE(flip ? "parity flipped" : "plain");
        ASSERT_TRUE(aputest::boot(oam_program(flip)));
        BusRecorder rec;
        aputest::run_cycles(6000);
        auto runs = rec.dma_runs();
        ASSERT_EQ(runs.size(), 1u);
        const auto& run = runs[0];
        ASSERT_GT(run.start, 0u);
        const BusCycle& before = rec.cycles[run.start - 1];
        EXPECT_EQ(before.kind, 'W');
        EXPECT_EQ(before.addr, 0x4014);
        EXPECT_EQ(run.length, run.first_put ? 513u : 514u);
        EXPECT_EQ(oam_writes(rec.cycles, run.start, run.length), identity_page());
        // The halted opcode fetch of the next instruction lands after the copy.
        const BusCycle& after = rec.cycles[run.start + run.length];
        EXPECT_FALSE(after.dma);
        EXPECT_EQ(after.addr, rec.cycles[run.start].addr);
        lengths.push_back(run.length);
    }
    EXPECT_NE(lengths[0], lengths[1]) << "the two programs must start the copy on different half-cycles";
}

// Sets up the DMC ($4010, $4012, $4013), enables it and repeats `loop`;
// `prefix` runs first.
std::vector<uint8_t> dmc_program(uint8_t ctrl, uint8_t addr_reg, uint8_t len_reg, const std::vector<uint8_t>& loop,
                                 const std::vector<uint8_t>& prefix = {}) {
    std::vector<uint8_t> code = prefix;
    code.insert(code.end(), {
        0xA9, ctrl,     0x8D, 0x10, 0x40,  // $4010
        0xA9, addr_reg, 0x8D, 0x12, 0x40,  // $4012
        0xA9, len_reg,  0x8D, 0x13, 0x40,  // $4013
        0xA9, 0x10,     0x8D, 0x15, 0x40,  // $4015: DMC on
    });
    const uint16_t top = static_cast<uint16_t>(0x8000 + code.size());
    code.insert(code.end(), loop.begin(), loop.end());
    code.insert(code.end(), {0x4C, static_cast<uint8_t>(top), static_cast<uint8_t>(top >> 8)});  // JMP top
    return code;
}

TEST(Dma, LongestSampleStartsAtFFC0WrapsTo8000AndRaisesTheIrq) {
    // $4010 = $8F: IRQ on, no loop, rate 54. $4012 = $FF, $4013 = $FF.
    ASSERT_TRUE(aputest::boot(dmc_program(0x8F, 0xFF, 0xFF, {})));
    BusRecorder rec;
    rec.dma_only = true;
    const uint64_t budget = 4081ull * 8 * 54 + 20000;
    const uint64_t end = hw.cycles + budget;
    while (hw.cycles < end && !apu.dmc_irq) cpu_interp_step();
    ASSERT_EQ(apu.dmc_irq, 1);

    std::vector<uint16_t> fetched;
    for (const BusCycle& c : rec.cycles)
        if (c.kind == 'R' && !c.halt) fetched.push_back(c.addr);
    ASSERT_EQ(fetched.size(), 4081u);
    EXPECT_EQ(fetched[0], 0xFFC0);
    EXPECT_EQ(fetched[63], 0xFFFF);
    EXPECT_EQ(fetched[64], 0x8000);
    EXPECT_EQ(fetched.back(), 0x8000 + 4081 - 64 - 1);
    const uint8_t status = apu_read_status();
    EXPECT_EQ(status & 0x80, 0x80) << "DMC interrupt flag";
    EXPECT_EQ(status & 0x10, 0) << "no bytes remain";
}

TEST(Dma, DmcFetchStealsThreeOrFourCyclesByHalfCycle) {
    // A 13-cycle loop with one and two write cycles in a row (STA zp, INC
    // zp): fetches land on both half-cycles, some waiting for a read cycle.
    ASSERT_TRUE(aputest::boot(dmc_program(0x4F, 0x00, 0xFF, {0x85, 0x10, 0xE6, 0x10, 0xEA})));
    BusRecorder rec;
    aputest::run_cycles(200 * 432);
    auto runs = rec.dma_runs();
    ASSERT_GT(runs.size(), 100u);
    size_t three = 0, four = 0;
    for (size_t i = 1; i < runs.size(); ++i) {
        const auto& r = runs[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(r.length, r.first_put ? 4u : 3u);
        const BusCycle& last = rec.cycles[r.start + r.length - 1];
        EXPECT_FALSE(last.halt);
        EXPECT_GE(last.addr, 0xC000) << "the last stolen cycle is the sample fetch";
        for (size_t k = r.start; k + 1 < r.start + r.length; ++k) {
            EXPECT_TRUE(rec.cycles[k].halt);
            EXPECT_EQ(rec.cycles[k].kind, 'R');
        }
        // Only a read cycle of the CPU is ever halted.
        EXPECT_EQ(rec.cycles[r.start + r.length].kind, 'R');
        (r.length == 3 ? three : four)++;
    }
    EXPECT_GT(three, 0u);
    EXPECT_GT(four, 0u);
}

TEST(Dma, DmcFetchInsideAnOamCopyKeepsTheCopyIntact) {
    // Looping DMC sample at rate 54 while OAM copies of page 2 repeat.
    const std::vector<uint8_t> fill_page_2 = {0xA2, 0x00, 0x8A, 0x9D, 0x00, 0x02, 0xE8, 0xD0, 0xF9};
    ASSERT_TRUE(aputest::boot(dmc_program(0x4F, 0x00, 0x10, {0xA9, 0x02, 0x8D, 0x14, 0x40}, fill_page_2)));
    BusRecorder rec;
    aputest::run_cycles(40 * 520);

    size_t copies = 0, with_fetch = 0;
    for (const auto& r : rec.dma_runs()) {
        std::vector<uint8_t> writes = oam_writes(rec.cycles, r.start, r.length);
        if (writes.empty()) continue;  // a DMC fetch on its own
        // Runs cut by the end of the recording are incomplete.
        if (r.start + r.length >= rec.cycles.size()) continue;
        ++copies;
        SCOPED_TRACE(copies);
        EXPECT_EQ(writes, identity_page());
        size_t fetches = 0;
        for (size_t k = r.start; k < r.start + r.length; ++k)
            if (rec.cycles[k].kind == 'R' && !rec.cycles[k].halt && rec.cycles[k].addr >= 0xC000) ++fetches;
        if (fetches) ++with_fetch;
        const size_t base = r.first_put ? 513 : 514;
        EXPECT_GE(r.length, base + fetches);
    }
    EXPECT_GT(copies, 20u);
    EXPECT_GT(with_fetch, 0u);
}

}  // namespace
