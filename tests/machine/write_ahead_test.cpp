// Writes to the scroll registers applied while the PPU still owes steps
// (ppu_write_ahead) must leave the machine exactly as the same writes made
// with the PPU brought up to date first.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "cart/cart_record.h"
#include "diag/trace.h"
#include "machine/cpu.h"
#include "machine/hw_bus.h"
#include "machine/machine.h"
#include "ppu/ppu.h"
#include "runtime/snapshot.h"
#include "runtime/state.h"
#include "support/test_support.h"

namespace {

constexpr uint16_t kOrigin = 0xE000;

// An 8 KB bank, run at $E000: palette and nametables filled, background
// from $0000 and sprites from $1000 on, then each frame: wait for the
// vertical blank, wait about 655 cycles times the frame count (about six
// lines and 260 dots more each frame), make `writes`, and three times more
// wait about 6,200 cycles (54 lines and 136 dots) and make them again: over
// the frames they land through the pre-render line and the picture.
// `irq_latch` (not 0): on a board with the scanline counter, the counter
// counts from it with its interrupt enabled and taken; the handler
// acknowledges it, enables it again and counts it in $11-$12, so it fires
// every irq_latch + 1 lines, a little further on each frame, and moves the
// writes that follow.
std::vector<uint8_t> program(const std::vector<ziztest::RegisterWrite>& writes, uint8_t irq_latch = 0) {
    std::vector<uint8_t> code = {
        0x78, 0xD8, 0xA2, 0xFF, 0x9A,        // SEI, CLD, LDX #$FF, TXS
        0xA9, 0x00, 0x8D, 0x00, 0x20,        // LDA #0, STA $2000
        0x8D, 0x01, 0x20,                    // STA $2001
        0x2C, 0x02, 0x20, 0x10, 0xFB,        // vb1: BIT $2002, BPL vb1
        0x2C, 0x02, 0x20, 0x10, 0xFB,        // vb2: BIT $2002, BPL vb2
        0xA9, 0x3F, 0x8D, 0x06, 0x20,        // LDA #$3F, STA $2006
        0xA9, 0x00, 0x8D, 0x06, 0x20,        // LDA #0, STA $2006
        0xA2, 0x00,                          // LDX #0
        0x8A, 0x49, 0x2A, 0x8D, 0x07, 0x20,  // pal: TXA, EOR #$2A, STA $2007
        0xE8, 0xE0, 0x20, 0xD0, 0xF5,        // INX, CPX #$20, BNE pal
        0xA9, 0x20, 0x8D, 0x06, 0x20,        // LDA #$20, STA $2006
        0xA9, 0x00, 0x8D, 0x06, 0x20,        // LDA #0, STA $2006
        0xA0, 0x08, 0xA2, 0x00,              // LDY #8, LDX #0
        0x8A, 0x8D, 0x07, 0x20,              // nt: TXA, STA $2007
        0xE8, 0xD0, 0xF9, 0x88, 0xD0, 0xF6,  // INX, BNE nt, DEY, BNE nt
        0xA9, 0x08, 0x8D, 0x00, 0x20,        // LDA #$08, STA $2000
        0xA9, 0x1E, 0x8D, 0x01, 0x20,        // LDA #$1E, STA $2001
    };
    if (irq_latch) {
        const std::vector<uint8_t> arm = {
            0xA9, 0x40, 0x8D, 0x17, 0x40,       // LDA #$40, STA $4017: no frame interrupt
            0xA9, irq_latch, 0x8D, 0x00, 0xC0,  // LDA #latch, STA $C000
            0x8D, 0x01, 0xC0,                   // STA $C001: reload
            0x8D, 0x01, 0xE0,                   // STA $E001: enable
            0x58,                               // CLI
        };
        code.insert(code.end(), arm.begin(), arm.end());
    }
    const size_t main = code.size();
    const std::vector<uint8_t> wait = {
        0x2C, 0x02, 0x20, 0x10, 0xFB,  // main: BIT $2002, BPL main
        0xE6, 0x10, 0xA4, 0x10,        // INC $10, LDY $10
        0xA2, 0x82,                    // o: LDX #130
        0xCA, 0xD0, 0xFD,              // i: DEX, BNE i
        0x88, 0xD0, 0xF8,              // DEY, BNE o
    };
    code.insert(code.end(), wait.begin(), wait.end());
    const std::vector<uint8_t> pause = {
        0xA0, 0x0C,        // LDY #12
        0xA2, 0x66,        // o: LDX #102
        0xCA, 0xD0, 0xFD,  // i: DEX, BNE i
        0x88, 0xD0, 0xF8,  // DEY, BNE o
    };
    for (int block = 0; block < 4; ++block) {
        if (block) code.insert(code.end(), pause.begin(), pause.end());
        for (const ziztest::RegisterWrite& w : writes)
            code.insert(code.end(),
                        {0xA9, w.value, 0x8D, static_cast<uint8_t>(w.addr), static_cast<uint8_t>(w.addr >> 8)});
    }
    const uint16_t back = static_cast<uint16_t>(kOrigin + main);
    code.insert(code.end(), {0x4C, static_cast<uint8_t>(back), static_cast<uint8_t>(back >> 8)});
    const uint16_t handler = static_cast<uint16_t>(kOrigin + code.size());
    const std::vector<uint8_t> irq = {
        0x48,              // PHA
        0xE6, 0x11,        // INC $11
        0xD0, 0x02,        // BNE +2
        0xE6, 0x12,        // INC $12
        0x8D, 0x00, 0xE0,  // STA $E000: acknowledge (and disable)
        0x8D, 0x01, 0xE0,  // STA $E001: enable
        0x68, 0x40,        // PLA, RTI
    };
    code.insert(code.end(), irq.begin(), irq.end());
    std::vector<uint8_t> bank(8192, 0xEA);
    std::copy(code.begin(), code.end(), bank.begin());
    for (const size_t vector : {0x1FFAu, 0x1FFCu, 0x1FFEu}) {
        const uint16_t to = vector == 0x1FFE ? handler : kOrigin;
        bank[vector] = static_cast<uint8_t>(to);
        bank[vector + 1] = static_cast<uint8_t>(to >> 8);
    }
    return bank;
}

struct Frame {
    uint64_t hw, mem;
    uint64_t a12_low_cycle;  // the board's A12 watch, outside the state hash
    uint64_t between;        // the scroll state after each instruction, when synced there
};

uint64_t scroll_state_hash(uint64_t h) {
    const ZizPpu& p = ppu;
    for (const uint64_t x : {uint64_t{p.t}, uint64_t{p.v}, uint64_t{p.fine_x}, uint64_t{p.addr_latch},
                             uint64_t{p.w2005_delay}, uint64_t{p.w2005_value}, uint64_t{p.w2006_old_v},
                             uint64_t{p.io_bus}, p.io_decay_clock, uint64_t{p.scanline} * 341 + p.dot,
                             hw_cart.a12_low_cycle, uint64_t{hw_cart.irq_counter}})
        h = (h ^ x) * 1099511628211ull;
    return h;
}

// The run with the PPU owed as the frame runner owes it; `ahead` lets
// writes go ahead of it. `sync_between`: the PPU is brought up to date
// after every instruction, as before a hook, and its scroll state hashed.
// `applied`: how many writes went ahead.
std::vector<Frame> run(const std::vector<uint8_t>& image, int align, int frames, bool ahead, bool sync_between,
                       uint64_t* applied) {
    std::vector<Frame> out;
    hw_write_ahead = ahead;
    if (!ziztest::power_on_image(image, static_cast<uint8_t>(align))) {
        hw_write_ahead = 1;
        ADD_FAILURE() << "image refused";
        return out;
    }
    const uint64_t before = hw_writes_ahead;
    hw_frame_done = 0;
    for (int f = 0; f < frames; ++f) {
        hw_sched.lazy = 1;
        hw_sched.ppu_horizon = 0;
        uint64_t between = 0;
        while (!hw_frame_done) {
            cpu_interp_step();
            if (sync_between) {
                hw_ppu_sync();
                between = scroll_state_hash(between);
            }
        }
        hw_lazy_end();
        hw_frame_done = 0;
        out.push_back({ziz_hw_state_hash(), ziz_mem_state_hash(), hw_cart.a12_low_cycle, between});
    }
    *applied = hw_writes_ahead - before;
    hw_write_ahead = 1;
    return out;
}

// Each sequence starts with the write toggle clear (the $2002 reads of the
// wait) and lands, over the frames, before and after dot 257 of lines of
// the picture and across the pre-render line's vertical copy.
TEST(Deferral, WritesAheadOfThePpuLeaveTheStateOfWritesInOrder) {
    struct Case {
        const char* what;
        std::vector<ziztest::RegisterWrite> writes;
    };
    std::vector<Case> cases = {
        {"scroll split: $2006, $2005 twice, $2006, $2000 as it was",
         {{0x2006, 0x00}, {0x2005, 0x58}, {0x2005, 0x00}, {0x2006, 0x4B}, {0x2000, 0x08}}},
        {"t only (coarse X left in t for the copies), then fine X set and cleared",
         {{0x2006, 0x01}, {0x2005, 0x28}, {0x2005, 0x18}, {0x2005, 0x30}, {0x2005, 0x1D}, {0x2005, 0x10},
          {0x2005, 0x08}, {0x2005, 0x40}}},
        {"$2000 (and a mirror): name table bits, the background table and sprite size; then writes while "
         "a $2006 copy is still running",
         {{0x3FF8, 0x09}, {0x2000, 0x18}, {0x2000, 0x2A}, {0x2000, 0x0A}, {0x2006, 0x21}, {0x2006, 0xA0},
          {0x2005, 0x08}, {0x2005, 0x40}, {0x2000, 0x0B}, {0x2000, 0x08}}},
        {"background from $1000: split with fine Y odd (A12 on the bus at the copy), a $2000 that keeps t "
         "while the copy runs, then a second address pair right behind the first",
         {{0x2000, 0x18}, {0x2006, 0x00}, {0x2005, 0x5F}, {0x2005, 0x40}, {0x2006, 0x47}, {0x2000, 0x18},
          {0x2006, 0x23}, {0x2006, 0xC1}, {0x2000, 0x18}}},
        {"address pairs alone, one pointing into the palette", {{0x2006, 0x3F}, {0x2006, 0x11}, {0x2006, 0x01},
                                                                 {0x2006, 0xE3}, {0x2000, 0x08}}},
    };
    {
        // A $2000 that keeps t's name table, through a mirror whose address
        // byte, the last on the data bus, selects another: each line's copy
        // of t into v at dot 257 sees that byte when it falls inside the
        // write's access. The board with the A12 watch keeps such writes in
        // order there; on the other, the name tables hold the same bytes, so
        // only v between instructions shows a wrong copy.
        Case& k = cases.emplace_back();
        k.what = "$2000 keeping the name table through a mirror $21xx, 40 in a row";
        k.writes.assign(40, {0x2100, 0x08});
    }
    {
        // Address pairs back to back, over the frames also across the end
        // of the pre-render line, which is a dot shorter on odd frames: the
        // v a second write keeps for a copy on dot 256 counts the coarse X
        // steps of the dots the PPU still owes there.
        Case& k = cases.emplace_back();
        k.what = "60 address pairs in a row";
        for (int i = 0; i < 60; ++i) k.writes.insert(k.writes.end(), {{0x2006, 0x00}, {0x2006, 0x41}});
    }
    {
        // 8x16 sprites: A12 of a sprite's pattern reads is its tile's bit 0
        // (set for the empty slots), whatever the sprite table.
        Case& k = cases.emplace_back();
        k.what = "$2000 with 8x16 sprites, 40 in a row, then as it was";
        k.writes.assign(40, {0x2000, 0x20});
        k.writes.push_back({0x2000, 0x08});
    }
    constexpr int kFrames = 24;
    // On the board with the scanline counter, also with its interrupt taken
    // every 4 lines: a write that goes ahead must not move the interrupt (a
    // copy of an address with A12 set, such as the palette's, clocks it).
    constexpr uint8_t kIrqLatch = 3;
    for (const uint32_t mapper : {0u, 4u}) {
        for (const Case& k : cases) {
            for (const uint8_t irq_latch : {uint8_t{0}, kIrqLatch}) {
                if (irq_latch && mapper != 4) continue;
                const std::vector<uint8_t> image = ziztest::board_image(mapper, program(k.writes, irq_latch));
                ASSERT_FALSE(image.empty());
                for (int align = 0; align < 4; ++align) {
                    const std::string what = std::string(k.what) + ", mapper " + std::to_string(mapper) +
                                             (irq_latch ? ", interrupts taken" : "") + ", align " +
                                             std::to_string(align);
                    // Synced between instructions, a $2005 delay may still be
                    // running there (on the board with the A12 watch), and v
                    // shows what a copy took before the next one replaces it.
                    for (const bool sync_between : {false, true}) {
                        const std::string how = what + (sync_between ? ", synced between instructions" : "");
                        uint64_t in_order = 0, applied = 0;
                        const std::vector<Frame> want = run(image, align, kFrames, false, sync_between, &in_order);
                        if (irq_latch) {
                            ASSERT_NE(hw.ram[0x11] | hw.ram[0x12], 0) << how << ": no interrupt taken";
                        }
                        const std::vector<Frame> got = run(image, align, kFrames, true, sync_between, &applied);
                        ASSERT_EQ(got.size(), want.size()) << how;
                        EXPECT_EQ(in_order, 0u) << how;
                        EXPECT_GT(applied, 0u) << how;
                        for (size_t f = 0; f < want.size(); ++f) {
                            ASSERT_EQ(got[f].hw, want[f].hw) << how << ": hardware state differs after frame " << f;
                            ASSERT_EQ(got[f].mem, want[f].mem) << how << ": memory or picture differs after frame " << f;
                            ASSERT_EQ(got[f].a12_low_cycle, want[f].a12_low_cycle) << how << ": A12 watch differs after frame " << f;
                            ASSERT_EQ(got[f].between, want[f].between)
                                << how << ": state between instructions differs in frame " << f;
                        }
                    }
                }
            }
        }
    }
}

// A snapshot restored while a $2005 write applied ahead is still on record
// (the run stopped right after it): the restored run owes nothing of the
// replaced one, so every write that went ahead from that snapshot before
// goes ahead again.
TEST(Deferral, RestoreForgetsAWriteStillAhead) {
    const std::vector<uint8_t> image =
        ziztest::board_image(0, program({{0x2005, 0x08}, {0x2005, 0x40}, {0x2005, 0x10}, {0x2005, 0x28}}));
    ASSERT_FALSE(image.empty());
    ASSERT_TRUE(ziztest::power_on_image(image, 0));
    // Frames with the PPU owed, counting the writes that went ahead; with
    // `stop_after_ahead` the run stops after the instruction that made the
    // first one.
    const auto lazy_frame = [](bool stop_after_ahead) {
        const uint64_t before = hw_writes_ahead;
        hw_frame_done = 0;
        hw_sched.lazy = 1;
        hw_sched.ppu_horizon = 0;
        while (!hw_frame_done && !(stop_after_ahead && hw_writes_ahead != before)) cpu_interp_step();
        return hw_writes_ahead - before;
    };
    for (int f = 0; f < 4; ++f) {
        lazy_frame(false);
        hw_lazy_end();
    }
    ZizSnapshot* snap = ziz_snapshot_new();
    ASSERT_NE(snap, nullptr);
    ziz_snapshot_take(snap);
    const uint64_t want = lazy_frame(false);
    hw_lazy_end();
    const uint64_t want_hw = ziz_hw_state_hash();
    ASSERT_GT(want, 0u);

    ziz_snapshot_restore(snap);
    ASSERT_EQ(lazy_frame(true), 1u);
    ASSERT_NE(hw_sched.ppu_lag, 0u) << "stopped with steps owed";
    ziz_snapshot_restore(snap);
    EXPECT_EQ(lazy_frame(false), want) << "a write was refused after the restore";
    hw_lazy_end();
    EXPECT_EQ(ziz_hw_state_hash(), want_hw);
    ziz_snapshot_free(snap);
}

// The ways back to a point in the middle of a frame, a snapshot restored
// and a saved state loaded, after a detour that left PPU steps owed and the
// deferral horizon worked out from the detour's PPU: from there on the run
// must be the run that never left, frame by frame (on the board with the
// scanline counter, whose interrupt is taken every 4 lines). At the point the PPU is brought up to
// date, as before a hook, which is where a snapshot or a save is made.
TEST(Deferral, RunGoesOnAfterADetourAsThoughItNeverLeft) {
    enum class Back { Snapshot, StateLoad };
    constexpr int kFrames = 5;          // frames compared from the point on
    constexpr uint64_t kPoint = 3000;   // instructions into the third frame
    constexpr uint64_t kDetour = 1500;  // instructions of the detour, at least
    const std::vector<uint8_t> image = ziztest::board_image(
        4, program({{0x2006, 0x00}, {0x2005, 0x58}, {0x2005, 0x00}, {0x2006, 0x4B}, {0x2000, 0x08}}, 3));
    ASSERT_FALSE(image.empty());
    ziz_state_set_host(nullptr);

    // Powers on, runs two frames and kPoint instructions of the third with
    // the PPU owed, then brings it up to date.
    const auto to_point = [&](int align) {
        if (!ziztest::power_on_image(image, static_cast<uint8_t>(align))) return false;
        for (int f = 0; f < 2; ++f) {
            hw_frame_done = 0;
            hw_sched.lazy = 1;
            hw_sched.ppu_horizon = 0;
            while (!hw_frame_done) cpu_interp_step();
            hw_lazy_end();
        }
        hw_frame_done = 0;
        hw_sched.lazy = 1;
        hw_sched.ppu_horizon = 0;
        for (uint64_t i = 0; i < kPoint && !hw_frame_done; ++i) cpu_interp_step();
        hw_ppu_sync();
        return !hw_frame_done;
    };
    // The rest of the frame and the frames after it.
    const auto rest = [&] {
        std::vector<Frame> out;
        for (int f = 0; f < kFrames; ++f) {
            while (!hw_frame_done) cpu_interp_step();
            hw_lazy_end();
            out.push_back({ziz_hw_state_hash(), ziz_mem_state_hash(), hw_cart.a12_low_cycle, 0});
            hw_frame_done = 0;
            hw_sched.lazy = 1;
            hw_sched.ppu_horizon = 0;
        }
        hw_lazy_end();
        return out;
    };

    for (const Back back : {Back::Snapshot, Back::StateLoad}) {
        for (int align = 0; align < 4; ++align) {
            const std::string what = std::string(back == Back::Snapshot ? "snapshot restored" : "state loaded") +
                                     ", align " + std::to_string(align);
            ASSERT_TRUE(to_point(align)) << what;
            const std::vector<Frame> want = rest();

            ASSERT_TRUE(to_point(align)) << what;
            ZizSnapshot* snap = ziz_snapshot_new();
            ASSERT_NE(snap, nullptr);
            ziz_snapshot_take(snap);
            uint8_t* saved = nullptr;
            size_t saved_len = 0;
            char msg[256] = "";
            ASSERT_TRUE(ziz_state_save(&saved, &saved_len, msg, sizeof msg)) << what << ": " << msg;
            // The detour: on until it stops with steps owed.
            uint64_t steps = 0;
            while ((steps < kDetour || hw_sched.ppu_lag == 0) && !hw_frame_done) {
                cpu_interp_step();
                ++steps;
            }
            ASSERT_NE(hw_sched.ppu_lag, 0u) << what << ": the detour owes no steps";
            if (back == Back::Snapshot) {
                ziz_snapshot_restore(snap);
            } else {
                ASSERT_TRUE(ziz_state_load(saved, saved_len, msg, sizeof msg)) << what << ": " << msg;
            }
            std::free(saved);
            ziz_snapshot_free(snap);
            const std::vector<Frame> got = rest();

            ASSERT_EQ(got.size(), want.size()) << what;
            for (size_t f = 0; f < want.size(); ++f) {
                ASSERT_EQ(got[f].hw, want[f].hw) << what << ": hardware state differs after frame " << f;
                ASSERT_EQ(got[f].mem, want[f].mem) << what << ": memory or picture differs after frame " << f;
                ASSERT_EQ(got[f].a12_low_cycle, want[f].a12_low_cycle)
                    << what << ": A12 watch differs after frame " << f;
            }
        }
    }
}

}  // namespace

// A cycle hook installed while the PPU is owed steps, with room to owe many
// more: from its first cycle on, every cycle it sees has the PPU up to date,
// and none runs past it (no cycle taken in one step).
struct HookWatch {
    uint64_t seen = 0;
    uint64_t lagging = 0;  // cycles seen with PPU steps still owed
    static HookWatch& current() {
        static HookWatch w;
        return w;
    }
    static void hook(const ZizTraceCycle&) {
        HookWatch& w = current();
        ++w.seen;
        if (hw_sched.ppu_lag != 0) ++w.lagging;
    }
};

TEST(Deferral, CycleHookInstalledMidFrameSeesEveryCycleWithThePpuUpToDate) {
    const std::vector<uint8_t> image = ziztest::board_image(0, program({}));
    ASSERT_FALSE(image.empty());
    ASSERT_TRUE(ziztest::power_on_image(image, 0));
    // Rendering is on from the third frame; stop in the fourth while the
    // PPU is owed steps and the horizon leaves room for 200 cycles more.
    hw_frame_done = 0;
    for (int f = 0; f < 3; ++f) {
        hw_sched.lazy = 1;
        hw_sched.ppu_horizon = 0;
        while (!hw_frame_done) cpu_interp_step();
        hw_lazy_end();
        hw_frame_done = 0;
    }
    hw_sched.lazy = 1;
    hw_sched.ppu_horizon = 0;
    int steps = 0;
    while (!(hw_sched.ppu_lag != 0 && hw_sched.ppu_horizon > hw_sched.ppu_lag + 12 * 200) && steps < 100000) {
        cpu_interp_step();
        ++steps;
    }
    ASSERT_LT(steps, 100000) << "the PPU was never owed steps with room to spare";

    HookWatch& w = HookWatch::current();
    w = HookWatch{};
    ziz_trace_file = nullptr;
    ziz_trace_enabled = 1;
    ziz_trace_set_cycle_hook(&HookWatch::hook);
    const uint64_t start = hw.cycles;
    for (int i = 0; i < 50; ++i) cpu_interp_step();
    const uint64_t ran = hw.cycles - start;
    ziz_trace_set_cycle_hook(nullptr);
    ziz_trace_enabled = 0;
    hw_lazy_end();

    EXPECT_GE(ran, 100u);
    EXPECT_EQ(w.seen, ran) << "cycles ran past the hook";
    EXPECT_EQ(w.lagging, 0u) << "the hook saw the PPU behind";
}
