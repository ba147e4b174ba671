// The quiet dot paths and the APU's idle steps must leave every observable
// field and buffer exactly as the full machine does: the same programs run
// with and without them and the machine state is compared every frame, at
// all four alignments, for every board of the table too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "apu/apu.h"
#include "cart/hw_cart.h"
#include "machine/cpu.h"
#include "machine/hw_bus.h"
#include "machine/machine.h"
#include "ppu/ppu.h"
#include "ppu/ppu_internal.h"
#include "runtime/snapshot.h"
#include "runtime/state.h"
#include "support/fds_image.h"
#include "support/test_support.h"

namespace {

// NROM program: palette, nametables and 64 sprites set up, rendering on with
// NMI. Each frame it waits for the sprite-0 hit, then writes $2005, turns
// rendering off and on ($2001), reads $2004, writes $2006, reads and writes
// $2007 and flips greyscale/emphasis, at a point that moves with the frame
// count. The NMI handler runs OAM DMA, writes palette and nametable bytes,
// moves sprites and changes scroll, nametable and sprite size. $10 counts
// frames, $11 sprite-0 hits seen.
const std::vector<uint8_t> kProgram = {
    0x78,               // reset: SEI
    0xD8,               // CLD
    0xA2, 0xFF,         // LDX #$FF
    0x9A,               // TXS
    0xA9, 0x00,         // LDA #$00
    0x8D, 0x00, 0x20,   // STA $2000
    0x8D, 0x01, 0x20,   // STA $2001
    0x2C, 0x02, 0x20,   // vb1: BIT $2002
    0x10, 0xFB,         // BPL vb1
    0x2C, 0x02, 0x20,   // vb2: BIT $2002
    0x10, 0xFB,         // BPL vb2
    0xA9, 0x3F,         // LDA #$3F
    0x8D, 0x06, 0x20,   // STA $2006
    0xA9, 0x00,         // LDA #$00
    0x8D, 0x06, 0x20,   // STA $2006
    0xA2, 0x00,         // LDX #$00
    0x8A,               // pal: TXA
    0x49, 0x2A,         // EOR #$2A
    0x8D, 0x07, 0x20,   // STA $2007
    0xE8,               // INX
    0x8A,               // TXA
    0x29, 0x1F,         // AND #$1F
    0xD0, 0xF4,         // BNE pal
    0xA9, 0x20,         // LDA #$20
    0x8D, 0x06, 0x20,   // STA $2006
    0xA9, 0x00,         // LDA #$00
    0x8D, 0x06, 0x20,   // STA $2006
    0xA0, 0x08,         // LDY #$08
    0xA2, 0x00,         // LDX #$00
    0x8A,               // nt: TXA
    0x8D, 0x07, 0x20,   // STA $2007
    0xE8,               // INX
    0xD0, 0xF9,         // BNE nt
    0x88,               // DEY
    0xD0, 0xF6,         // BNE nt
    0x8A,               // oam: TXA
    0x0A,               // ASL
    0x49, 0x35,         // EOR #$35
    0x9D, 0x00, 0x02,   // STA $0200,X
    0xE8,               // INX
    0xD0, 0xF6,         // BNE oam
    0xA9, 0x20,         // LDA #$20
    0x8D, 0x00, 0x02,   // STA $0200
    0xA9, 0x03,         // LDA #$03
    0x8D, 0x01, 0x02,   // STA $0201
    0xA9, 0x00,         // LDA #$00
    0x8D, 0x02, 0x02,   // STA $0202
    0xA9, 0x30,         // LDA #$30
    0x8D, 0x03, 0x02,   // STA $0203
    0xA9, 0x02,         // LDA #$02
    0x8D, 0x14, 0x40,   // STA $4014
    0xA9, 0x90,         // LDA #$90
    0x8D, 0x00, 0x20,   // STA $2000
    0xA9, 0x1E,         // LDA #$1E
    0x8D, 0x01, 0x20,   // STA $2001
    0x2C, 0x02, 0x20,   // main: BIT $2002
    0x70, 0xFB,         // BVS main
    0x2C, 0x02, 0x20,   // w1: BIT $2002
    0x50, 0xFB,         // BVC w1
    0xE6, 0x11,         // INC $11
    0xA6, 0x10,         // LDX $10
    0xCA,               // d1: DEX
    0xD0, 0xFD,         // BNE d1
    0xA5, 0x10,         // LDA $10
    0x8D, 0x05, 0x20,   // STA $2005
    0x8D, 0x05, 0x20,   // STA $2005
    0xA9, 0x06,         // LDA #$06
    0x8D, 0x01, 0x20,   // STA $2001
    0xAD, 0x04, 0x20,   // LDA $2004
    0xA9, 0x18,         // LDA #$18
    0x8D, 0x01, 0x20,   // STA $2001
    0xA5, 0x10,         // LDA $10
    0x29, 0x07,         // AND #$07
    0xAA,               // TAX
    0xCA,               // d2: DEX
    0x10, 0xFD,         // BPL d2
    0xA9, 0x21,         // LDA #$21
    0x8D, 0x06, 0x20,   // STA $2006
    0xA5, 0x10,         // LDA $10
    0x8D, 0x06, 0x20,   // STA $2006
    0xAD, 0x07, 0x20,   // LDA $2007
    0x8D, 0x07, 0x20,   // STA $2007
    0xAD, 0x04, 0x20,   // LDA $2004
    0xA9, 0xFF,         // LDA #$FF
    0x8D, 0x01, 0x20,   // STA $2001
    0xA9, 0x1E,         // LDA #$1E
    0x8D, 0x01, 0x20,   // STA $2001
    0x4C, 0x74, 0x80,   // JMP main
    0x48,               // nmi: PHA
    0xE6, 0x10,         // INC $10
    0xA9, 0x02,         // LDA #$02
    0x8D, 0x14, 0x40,   // STA $4014
    0xAD, 0x02, 0x20,   // LDA $2002
    0xA9, 0x3F,         // LDA #$3F
    0x8D, 0x06, 0x20,   // STA $2006
    0xA5, 0x10,         // LDA $10
    0x29, 0x1F,         // AND #$1F
    0x8D, 0x06, 0x20,   // STA $2006
    0xA5, 0x10,         // LDA $10
    0x8D, 0x07, 0x20,   // STA $2007
    0xA9, 0x20,         // LDA #$20
    0x8D, 0x06, 0x20,   // STA $2006
    0xA5, 0x10,         // LDA $10
    0x8D, 0x06, 0x20,   // STA $2006
    0xA5, 0x10,         // LDA $10
    0x8D, 0x07, 0x20,   // STA $2007
    0xEE, 0x07, 0x02,   // INC $0207
    0xEE, 0x0B, 0x02,   // INC $020B
    0xEE, 0x04, 0x02,   // INC $0204
    0xA5, 0x10,         // LDA $10
    0x8D, 0x05, 0x20,   // STA $2005
    0x4A,               // LSR
    0x8D, 0x05, 0x20,   // STA $2005
    0xA5, 0x10,         // LDA $10
    0x29, 0x21,         // AND #$21
    0x09, 0x90,         // ORA #$90
    0x8D, 0x00, 0x20,   // STA $2000
    0x68,               // PLA
    0x40,               // RTI
};
constexpr uint16_t kNmi = 0x80C2;

std::vector<uint8_t> rendering_image() {
    std::vector<uint8_t> image = ziztest::make_nrom_program(kProgram, kNmi);
    uint8_t* chr = image.data() + 16 + 32768;
    for (int i = 0; i < 8192; ++i) chr[i] = static_cast<uint8_t>((i * 37) ^ (i >> 4));
    return image;
}

struct FrameHashes {
    uint64_t hw;
    uint64_t mem;
    uint64_t pictures;  // background layer, opacity and line buffers
    uint64_t a12_low_cycle;  // the board's A12 watch, outside the state hash
    uint8_t a12;
};

uint64_t buffers_hash() {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](const void* data, size_t n) {
        const auto* b = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    };
    mix(ziz_frame_background_argb(), sizeof(uint32_t) * 240 * 256);
    mix(hw_frame_bg, sizeof hw_frame_bg);
    mix(hw_frame_lines, sizeof hw_frame_lines);
    return h;
}

struct Run {
    std::vector<FrameHashes> frames;
    uint64_t quiet_steps = 0;     // instructions that ended with the quiet paths armed
    uint64_t deferred_steps = 0;  // instructions that ended with PPU steps owed
    uint64_t light_cycles = 0;    // interpreter cycles that skipped the bus
    uint64_t steps = 0;
};

enum class Mode { Full, Quiet, Deferred };

// Runs `frames` frames from power-on; `press` holds Start on controller 1
// for frames 40-44 (AccuracyCoin's run-all). Deferred also lets the PPU
// steps be owed, as the frame runner does.
// `prepare` runs after power-on (the same in every mode).
Run run_image(const std::vector<uint8_t>& image, int align, int frames, Mode mode, bool press,
              void (*prepare)() = nullptr) {
    Run r;
    const bool quiet = mode != Mode::Full;
    ppu_set_quiet_paths(quiet);
    apu_set_idle_steps(quiet);
    if (!ziztest::power_on_image(image, static_cast<uint8_t>(align))) {
        ppu_set_quiet_paths(true);
        apu_set_idle_steps(true);
        ADD_FAILURE() << "image refused";
        return r;
    }
    if (prepare) prepare();
    hw_frame_done = 0;
    const uint64_t light_before = cpu_interp_light_cycles;
    for (int f = 0; f < frames; ++f) {
        if (press) ziz_set_controller(0, f >= 40 && f < 45 ? 0x10 : 0);
        if (mode == Mode::Deferred) {
            hw_sched.lazy = 1;
            hw_sched.ppu_horizon = 0;
        }
        while (!hw_frame_done) {
            if (cpu.jammed)
                cpu_jam_cycle();
            else
                cpu_interp_step();
            ++r.steps;
            r.quiet_steps += hw_sched.ppu_quiet;
            r.deferred_steps += hw_sched.ppu_lag != 0;
        }
        hw_lazy_end();
        hw_frame_done = 0;
        r.frames.push_back(
            {ziz_hw_state_hash(), ziz_mem_state_hash(), buffers_hash(), hw_cart.a12_low_cycle, hw_cart.a12});
    }
    r.light_cycles = cpu_interp_light_cycles - light_before;
    ppu_set_quiet_paths(true);
    apu_set_idle_steps(true);
    return r;
}

void expect_same(const std::vector<uint8_t>& image, int align, int frames, bool press, const std::string& what,
                 void (*prepare)() = nullptr) {
    const Run full = run_image(image, align, frames, Mode::Full, press, prepare);
    ASSERT_EQ(full.frames.size(), static_cast<size_t>(frames)) << what;
    EXPECT_EQ(full.quiet_steps, 0u) << what;
    EXPECT_EQ(full.deferred_steps, 0u) << what;
    EXPECT_EQ(full.light_cycles, 0u) << what;
    for (const Mode mode : {Mode::Quiet, Mode::Deferred}) {
        const Run fast = run_image(image, align, frames, mode, press, prepare);
        const std::string how = what + (mode == Mode::Quiet ? " (quiet)" : " (deferred)");
        ASSERT_EQ(fast.frames.size(), static_cast<size_t>(frames)) << how;
        // The run really took its paths.
        EXPECT_GT(fast.quiet_steps, fast.steps / 4) << how;
        // A board that follows the PPU every cycle keeps it from being owed
        // (one that bounds its line starts does not).
        const bool every_cycle = hw_cart_follows_ppu() && !hw_board.row->line_starts_before_irq;
        if (mode == Mode::Deferred && !every_cycle && (!hw_cart.a12_watch || hw_cart_a12_may_run_late())) {
            EXPECT_GT(fast.deferred_steps, fast.steps / 4) << how;
            // Light cycles need owed steps; a few per instruction. A board
            // clocked every cycle, or one that sees reads or low writes,
            // takes none.
            if (hw_cart.cpu_clocked || hw_cart.late_clocked || (hw_board.caps & (kBoardLowWrites | kBoardReadSnoop)))
                EXPECT_EQ(fast.light_cycles, 0u) << how;
            else
                EXPECT_GT(fast.light_cycles, fast.steps / 2) << how;
        } else {
            EXPECT_EQ(fast.deferred_steps, 0u) << how;
            EXPECT_EQ(fast.light_cycles, 0u) << how;
        }
        for (int f = 0; f < frames; ++f) {
            ASSERT_EQ(fast.frames[f].hw, full.frames[f].hw) << how << ": hardware state differs after frame " << f;
            ASSERT_EQ(fast.frames[f].mem, full.frames[f].mem) << how << ": memory or picture differs after frame " << f;
            ASSERT_EQ(fast.frames[f].pictures, full.frames[f].pictures)
                << how << ": background layer differs after frame " << f;
            ASSERT_EQ(fast.frames[f].a12_low_cycle, full.frames[f].a12_low_cycle)
                << how << ": A12 watch differs after frame " << f;
            ASSERT_EQ(fast.frames[f].a12, full.frames[f].a12) << how << ": A12 differs after frame " << f;
        }
    }
}

// However far the PPU may lag, it never runs into a line event window
// (vertical-blank set and frame end, vertical-blank clear, the observed
// line), even when the odd-frame skip brings the event a dot closer.
// MMC3: the clocks that cannot raise the IRQ, and a horizon that stops
// before the sprite fetches of the first line whose A12 rises may take the
// counter to 0 (at most one rise a line with 8x8 sprites, four with 8x16),
// however far that is.
TEST(Deferral, HorizonStopsBeforeTheLineThatMayRaiseTheMmc3Irq) {
    struct Case {
        uint8_t enable, counter, reload, latch;
        uint32_t clocks;
    };
    const Case cases[] = {
        {0, 5, 0, 9, UINT32_MAX},  // IRQ off
        {1, 1, 0, 9, 0},           // the next clock leaves 0
        {1, 40, 0, 9, 39},
        {1, 0, 0, 0, 0},           // reload to 0 raises at once
        {1, 0, 0, 200, 200},       // reload, then 200 more
        {1, 7, 1, 100, 100},       // a pending reload wins over the count
    };
    constexpr int kLine = 341, kFrame = 262 * 341;
    // Each case with 8x8 and with 8x16 sprites.
    for (size_t i = 0; i < 2 * std::size(cases); ++i) {
        const Case& k = cases[i / 2];
        const uint8_t sprite16 = i & 1;
        SCOPED_TRACE(testing::Message() << "counter " << int(k.counter) << " reload " << int(k.reload) << " latch "
                                        << int(k.latch) << " 8x16 sprites " << int(sprite16));
        ppu_power_on();
        ppu.sprite16 = sprite16;
        hw_cart = ZizCart{};
        hw_cart.mapper = 4;
        hw_cart_bind_board();
        hw_cart.irq_enable = k.enable;
        hw_cart.irq_counter = k.counter;
        hw_cart.irq_reload = k.reload;
        hw_cart.irq_latch = k.latch;
        ASSERT_EQ(hw_cart_a12_clocks_before_irq(), k.clocks);
        ppu.show_bg = ppu.show_spr = 1;
        uint32_t longest = 0;  // from the start of a rendering line
        for (int pos = 0; pos < kFrame; pos += 13) {
            ppu.scanline = static_cast<uint16_t>(pos / kLine);
            ppu.dot = static_cast<uint16_t>(pos % kLine);
            hw_sched.ppu_quiet = 1;
            const uint32_t ticks = ppu_deferrable_ticks();
            if (pos / kLine < 200 && pos % kLine < 200) longest = std::max(longest, ticks);
            if (ticks == 0 || k.clocks == UINT32_MAX) continue;
            // Sprite lines whose fetch window is still ahead, in order; the
            // first one whose rises may reach the IRQ is closed.
            uint32_t passable = k.clocks / (sprite16 ? 4 : 1);
            for (int ahead = 0, line = pos / kLine; ahead <= 262; ++ahead, line = (line + 1) % 262) {
                const bool sprite_line = line < 240 || line == 261;
                const int start = line * kLine + 256 + (ahead > 0 && line * kLine + 322 < pos ? kFrame : 0);
                if (!sprite_line || start + 66 < pos) continue;
                if (passable-- == 0) {
                    ASSERT_LT(pos + static_cast<int>(ticks / 4), start)
                        << "position " << pos / kLine << "/" << pos % kLine << " lags into line " << line;
                    break;
                }
            }
        }
        hw_sched.ppu_quiet = 0;
        if (k.clocks >= 100) {
            EXPECT_GT(longest, 4u * 5 * kLine) << "a far IRQ leaves lags over several lines";
        }
        if (k.clocks == 0) {
            EXPECT_LT(longest, 4u * kLine) << "a near IRQ keeps the next window exact";
        }
    }
    hw_cart = ZizCart{};
    hw_cart_bind_board();
    ppu_power_on();
}

// Of the states a register write leaves unsettled, only the scroll
// registers' delays let the PPU lag, and a $2006 write on its way to v
// counts as one more MMC3 clock (v taking t may raise A12): with one clock
// left the horizon stops before the next line's sprite fetches instead of
// the one after, and with none the PPU may not lag at all, rendering or not.
TEST(Deferral, OnlyScrollDelaysLetThePpuLagAndAPendingCopyTakesAClock) {
    constexpr int kLine = 341;
    const int pos = 10 * kLine + 100;  // line 10, before its sprite fetches
    struct Case {
        const char* what;
        void (*unsettle)();
        uint8_t rendering, counter;
        int32_t lag_until;  // dot the horizon reaches (-1: none allowed, 0: settled's)
    };
    const Case cases[] = {
        {"$2005 delay", [] { ppu.w2005_delay = 1; }, 1, 3, 0},
        {"$2006 delay, clocks to spare", [] { ppu.w2006_delay = 4; }, 1, 3, 11 * kLine + 256},
        {"$2006 delay, IRQ on the next rise", [] { ppu.w2006_delay = 4; }, 1, 2, 10 * kLine + 256},
        {"$2006 delay, rendering off, IRQ on the next rise", [] { ppu.w2006_delay = 4; }, 0, 1, -1},
        {"$2006 delay, rendering off, a clock to spare", [] { ppu.w2006_delay = 4; }, 0, 2, 0},
        {"$2001 delay", [] { ppu.w2001_delay = 2; }, 1, 200, -1},
        {"$2007 access chain", [] { hw_sched.ppu_sm_rest = 0; }, 1, 200, -1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        auto setup = [&] {
            ppu_power_on();
            ppu.show_bg = ppu.show_spr = ppu.eval_bg = ppu.eval_spr = ppu.instant_bg = ppu.instant_spr = k.rendering;
            ppu.render_count = k.rendering ? 5 : 0;
            ppu.scanline = static_cast<uint16_t>(pos / kLine);
            ppu.dot = static_cast<uint16_t>(pos % kLine);
            hw_sched.ppu_sm_rest = 1;
            hw_cart = ZizCart{};
            hw_cart.mapper = 4;
            hw_cart_bind_board();
            hw_cart.irq_enable = 1;
            hw_cart.irq_counter = k.counter;
        };
        setup();
        hw_sched.ppu_quiet = 1;
        const uint32_t settled = ppu_deferrable_ticks();
        ASSERT_GT(settled, 0u);
        setup();
        k.unsettle();
        hw_sched.ppu_quiet = 0;
        const uint32_t ticks = ppu_deferrable_ticks();
        if (k.lag_until < 0) {
            EXPECT_EQ(ticks, 0u);
        } else if (k.lag_until == 0) {
            EXPECT_EQ(ticks, settled);
        } else {
            // Four dots short of the window, as every horizon keeps.
            EXPECT_EQ(ticks, 4u * static_cast<uint32_t>(k.lag_until - 4 - pos));
        }
    }
    hw_sched.ppu_sm_rest = 1;
    hw_cart = ZizCart{};
    hw_cart_bind_board();
    ppu_power_on();
}

TEST(Deferral, HorizonStopsShortOfEveryLineEvent) {
    ppu_power_on();
    constexpr int kLine = 341, kFrame = 262 * 341;
    struct Window {
        int start, end;
    };
    for (const int observed : {-1, 50, 250}) {
        SCOPED_TRACE(observed);
        hw_observe_line = observed;
        std::vector<Window> windows = {{241 * kLine, 241 * kLine + 8}, {261 * kLine, 261 * kLine + 4}};
        if (observed >= 0) windows.push_back({observed * kLine, observed * kLine + 2});
        uint32_t longest = 0;
        for (int pos = 0; pos < kFrame; pos += 7) {
            ppu.scanline = static_cast<uint16_t>(pos / kLine);
            ppu.dot = static_cast<uint16_t>(pos % kLine);
            hw_sched.ppu_quiet = 1;
            const uint32_t ticks = ppu_deferrable_ticks();
            longest = std::max(longest, ticks);
            const int reach = pos + static_cast<int>(ticks / 4) + 1;  // one dot more for the skip
            for (const Window& w : windows) {
                for (int start = w.start; start <= w.start + kFrame; start += kFrame) {
                    const bool enters = reach >= start && pos <= start + (w.end - w.start);
                    ASSERT_FALSE(enters && ticks > 0) << "position " << pos / kLine << "/" << pos % kLine << " lags "
                                                      << ticks << " ticks into the window at " << w.start / kLine;
                }
            }
            hw_sched.ppu_quiet = 0;
            EXPECT_EQ(ppu_deferrable_ticks(), 0u) << "an unsettled PPU never lags";
        }
        EXPECT_GT(longest, 4u * 150 * kLine) << "far from the events the PPU may lag for many lines";
    }
    hw_observe_line = -1;
    ppu_power_on();
}

// A snapshot restored in the middle of a frame while PPU steps are owed
// (as a hook may do): the steps owed by the replaced state are dropped and
// the frame then runs exactly as it does from that snapshot without them.
TEST(Deferral, SnapshotRestoredMidFrameDropsOwedSteps) {
    ASSERT_TRUE(ziztest::power_on_image(rendering_image(), 0));
    hw_frame_done = 0;
    auto run_frame = [](bool deferred, int stop_line) {
        hw_sched.lazy = deferred ? 1 : 0;
        hw_sched.ppu_horizon = 0;
        while (!hw_frame_done && !(stop_line >= 0 && ppu.scanline == stop_line && hw_sched.ppu_lag != 0))
            cpu_interp_step();
    };
    for (int f = 0; f < 20; ++f) {
        run_frame(false, -1);
        hw_frame_done = 0;
    }
    ZizSnapshot* snap = ziz_snapshot_new();
    ASSERT_NE(snap, nullptr);
    ziz_snapshot_take(snap);

    run_frame(false, -1);
    hw_lazy_end();
    const uint64_t want_hw = ziz_hw_state_hash();
    const uint64_t want_mem = ziz_mem_state_hash();

    ziz_snapshot_restore(snap);
    hw_frame_done = 0;
    run_frame(true, 120);
    ASSERT_NE(hw_sched.ppu_lag, 0u) << "stopped with steps owed";
    ziz_snapshot_restore(snap);
    hw_frame_done = 0;
    run_frame(true, -1);
    hw_lazy_end();
    EXPECT_EQ(ziz_hw_state_hash(), want_hw);
    EXPECT_EQ(ziz_mem_state_hash(), want_mem);
    ziz_snapshot_free(snap);
}

// An MMC3 cartridge whose program only loops, so that a test drives the
// PPU itself.
std::vector<uint8_t> idle_mmc3_image() {
    std::vector<uint8_t> unit(4096, 0xEA);
    const uint8_t loop[] = {0x4C, 0x00, 0x80};  // JMP $8000
    std::copy(std::begin(loop), std::end(loop), unit.begin());
    for (int i = 0; i < 3; ++i) {
        unit[0xFFA + 2 * i] = 0x00;
        unit[0xFFB + 2 * i] = 0x80;
    }
    return ziztest::board_image(4, unit);
}

// n dots, each with its half dot, on whichever path the PPU takes.
void full_dots(int n) {
    for (; n > 0; --n) {
        ppu_dot();
        ppu_half_dot();
    }
}

// Palette, nametables and (with `sprites`) an OAM whose sprites fall on
// every stretch of lines, for tests that drive the PPU directly; without,
// every sprite sits below the picture.
void fill_ppu_memory(bool sprites) {
    ZizPpu& p = ppu;
    for (int i = 0; i < 32; ++i) p.palette[i] = static_cast<uint8_t>((i * 7 + 3) & 0x3F);
    for (int i = 0; i < 0x800; ++i) p.ciram[i] = ziztest::board_chr_byte(static_cast<uint32_t>(i) * 5);
    for (int i = 0; i < 64; ++i) {
        if (!sprites) {
            std::fill_n(&p.oam[4 * i], 4, uint8_t{0xF0});
            continue;
        }
        p.oam[4 * i] = static_cast<uint8_t>(4 * i);
        p.oam[4 * i + 1] = static_cast<uint8_t>(i * 3);
        p.oam[4 * i + 2] = static_cast<uint8_t>(i & 0xE3);
        p.oam[4 * i + 3] = static_cast<uint8_t>(i * 29);
    }
}

// What a run of dots leaves on one line: the machine and PPU record, the
// colour pipeline, the line's pixels and the board's watch and counter.
struct LineOutcome {
    uint64_t hash;
    ZizPpu ppu;
    uint8_t colours[4];
    uint16_t picture[256], background[256];
    uint8_t opaque[256];
    uint64_t a12_low_cycle;
    uint8_t a12;
    decltype(hw_cart.irq_counter) irq_counter;
};

LineOutcome line_outcome(int line) {
    LineOutcome r{ziz_hw_state_hash(), ppu, {}, {}, {}, {}, hw_cart.a12_low_cycle, hw_cart.a12, hw_cart.irq_counter};
    std::memcpy(r.colours, ppu_background_color, 4);
    std::memcpy(r.picture, hw_frame_index[line], sizeof r.picture);
    std::memcpy(r.background, frame_background_index[line], sizeof r.background);
    std::memcpy(r.opaque, hw_frame_bg[line], sizeof r.opaque);
    return r;
}

// The last frame's pixels would hide any a run does not draw.
void blank_line(int line) {
    std::fill(std::begin(hw_frame_index[line]), std::end(hw_frame_index[line]), uint16_t{0xFFFF});
    std::fill(std::begin(frame_background_index[line]), std::end(frame_background_index[line]), uint16_t{0xFFFF});
    std::fill(std::begin(hw_frame_bg[line]), std::end(hw_frame_bg[line]), uint8_t{0xFF});
}

void expect_same_line(const LineOutcome& fast, const LineOutcome& full) {
    EXPECT_EQ(fast.hash, full.hash) << "machine state";
    const auto* x = reinterpret_cast<const uint8_t*>(&fast.ppu);
    const auto* y = reinterpret_cast<const uint8_t*>(&full.ppu);
    const size_t at = static_cast<size_t>(std::mismatch(x, x + sizeof(ZizPpu), y).first - x);
    EXPECT_EQ(at, sizeof(ZizPpu)) << "PPU record differs at byte " << at;
    EXPECT_EQ(std::memcmp(fast.colours, full.colours, 4), 0) << "colour pipeline";
    EXPECT_EQ(std::memcmp(fast.picture, full.picture, sizeof fast.picture), 0) << "picture";
    EXPECT_EQ(std::memcmp(fast.background, full.background, sizeof fast.background), 0) << "background layer";
    EXPECT_EQ(std::memcmp(fast.opaque, full.opaque, sizeof fast.opaque), 0) << "opacity";
    EXPECT_EQ(fast.a12_low_cycle, full.a12_low_cycle) << "A12 watch";
    EXPECT_EQ(fast.a12, full.a12) << "A12";
    EXPECT_EQ(fast.irq_counter, full.irq_counter) << "MMC3 counter";
}

// The bound the MMC3 horizon relies on, on the full path: with the
// background at $0000, the MMC3 counter takes one clock a line from 8x8
// sprites at $1000, none from sprites at $0000, and four from 8x16 sprites
// whose tiles alternate between the two tables in every slot of the line.
TEST(Deferral, SpriteFetchesClockTheMmc3CounterAtMostAsTheHorizonAssumes) {
    struct Case {
        uint8_t ctrl;  // $2000: sprite table (bit 3), 8x16 sprites (bit 5)
        uint8_t clocks;
    };
    const Case cases[] = {{0x08, 1}, {0x00, 0}, {0x20, 4}};
    const std::vector<uint8_t> image = idle_mmc3_image();
    ASSERT_FALSE(image.empty());
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "$2000 = " << int(k.ctrl));
        ppu_set_quiet_paths(false);
        if (!ziztest::power_on_image(image, 0)) {
            ppu_set_quiet_paths(true);
            FAIL() << "image refused";
        }
        ZizPpu& p = ppu;
        p.sprite_table = (k.ctrl >> 3) & 1;
        p.sprite16 = (k.ctrl >> 5) & 1;
        p.bg_table = 0;
        p.show_bg = p.show_spr = p.instant_bg = p.instant_spr = 1;
        // Eight sprites on each line of 0-127, tiles even and odd in turn.
        for (int i = 0; i < 64; ++i) {
            p.oam[4 * i] = static_cast<uint8_t>((i / 8) * 16);
            p.oam[4 * i + 1] = static_cast<uint8_t>(2 * i + (i & 1));
            p.oam[4 * i + 2] = 0;
            p.oam[4 * i + 3] = static_cast<uint8_t>(8 * (i & 7));
        }
        hw_cart.irq_latch = 200;
        hw_cart.irq_counter = 200;
        // Clocks a line: the counter is read and set back near the start of
        // each line, ahead of its sprite fetches.
        std::vector<int> per_line;
        int line = -1;
        for (int frames = 0; frames < 3;) {
            cpu_interp_step();
            if (ppu.scanline == line) continue;
            if (line == 0) ++frames;
            if (line >= 1 && line < 239 && frames >= 1) per_line.push_back(200 - hw_cart.irq_counter);
            hw_cart.irq_counter = 200;
            line = ppu.scanline;
        }
        ppu_set_quiet_paths(true);
        ASSERT_FALSE(per_line.empty());
        EXPECT_EQ(*std::max_element(per_line.begin(), per_line.end()), k.clocks);
    }
}

// A $2005 or $2006 write still on its way while the PPU runs a stretch of
// dots in one go acts on its own dot there, as the full dot machine has
// it: fine X and t from $2005, v taking t from $2006 (and the vertical
// step of dot 256 reading the copy flag the dot before left), a copy out
// of the palette area that arms the palette corruption, and the copy's
// address on the bus where an MMC3 counts A12 rises. Each case starts from
// a settled picture on an MMC3 board (sprites from $1000, IRQ a clock
// away), makes its writes at a dot of a line, then runs the same stretch
// of dots on the full path and with the quiet paths, and compares the PPU
// and machine state, the pictures and the board's watch.
TEST(QuietPathScrollDelays, RunsOfDotsTakeTheDelaysOnTheirDot) {
    struct Write {
        uint16_t addr;
        uint8_t value;
        int full_dots_after;  // run on the full path before the next write
    };
    struct Case {
        const char* what;
        uint8_t mask;  // $2001
        int line, dot;
        std::vector<Write> writes;
        int dots;
    };
    const Case cases[] = {
        {"$2006 copy among the tile groups", 0x1E, 20, 100, {{0x2006, 0x22, 0}, {0x2006, 0xA7, 0}}, 60},
        {"$2005 fine X mid-group", 0x1E, 20, 101, {{0x2005, 0x5D, 0}}, 40},
        {"$2005 and $2006 in flight together", 0x1E, 20, 130, {{0x2006, 0x21, 0}, {0x2005, 0x6B, 0}, {0x2006, 0x4C, 0}}, 40},
        {"copy on the dot before the vertical step", 0x1E, 20, 252, {{0x2006, 0x23, 0}, {0x2006, 0xC4, 0}}, 20},
        {"copy four dots before the vertical step", 0x1E, 20, 248, {{0x2006, 0x23, 0}, {0x2006, 0xC4, 0}}, 30},
        {"copy among the sprite fetches", 0x1E, 20, 270, {{0x2006, 0x13, 0}, {0x2006, 0x00, 0}}, 60},
        {"copy out of the palette, rendering",
         0x1E, 20, 100, {{0x2006, 0x3F, 0}, {0x2006, 0x05, 6}, {0x2006, 0x21, 0}, {0x2006, 0x00, 0}}, 60},
        {"copy out of the palette, rendering off",
         0x00, 20, 100, {{0x2006, 0x3F, 0}, {0x2006, 0x05, 6}, {0x2006, 0x21, 0}, {0x2006, 0x00, 0}}, 60},
        {"copy out of the palette, vertical blank",
         0x1E, 250, 100, {{0x2006, 0x3F, 0}, {0x2006, 0x05, 6}, {0x2006, 0x21, 0}, {0x2006, 0x00, 0}}, 60},
        {"copy raising A12, rendering off",
         0x00, 20, 100, {{0x2006, 0x00, 0}, {0x2006, 0x00, 6}, {0x2006, 0x10, 0}, {0x2006, 0x00, 0}}, 60},
    };
    const std::vector<uint8_t> image = idle_mmc3_image();
    ASSERT_FALSE(image.empty());
    struct Result {
        uint64_t hash;
        ZizPpu ppu;
        std::vector<uint16_t> picture, background;
        std::vector<uint8_t> opaque;
        uint64_t a12_low_cycle;
        uint8_t a12;
    };
    const auto result = [] {
        Result r{ziz_hw_state_hash(), ppu, {}, {}, {}, hw_cart.a12_low_cycle, hw_cart.a12};
        r.picture.assign(&hw_frame_index[0][0], &hw_frame_index[0][0] + 240 * 256);
        r.background.assign(&frame_background_index[0][0], &frame_background_index[0][0] + 240 * 256);
        r.opaque.assign(&hw_frame_bg[0][0], &hw_frame_bg[0][0] + sizeof hw_frame_bg);
        return r;
    };
    ZizSnapshot* snap = ziz_snapshot_new();
    ASSERT_NE(snap, nullptr);
    for (const uint8_t align : {0, 2}) {
        for (const Case& k : cases) {
            SCOPED_TRACE(testing::Message() << k.what << ", alignment " << int(align));
            ppu_set_quiet_paths(false);
            ASSERT_TRUE(ziztest::power_on_image(image, align));
            fill_ppu_memory(true);
            ppu_write(0x2000, 0x08);
            ppu_write(0x2001, k.mask);
            // A frame to settle, then on to the case's dot.
            full_dots(262 * 341);
            while (ppu.scanline != k.line || ppu.dot != k.dot) full_dots(1);
            hw_cart.irq_enable = 1;
            hw_cart.irq_latch = 5;
            hw_cart.irq_counter = 1;
            for (const Write& w : k.writes) {
                ppu_write(w.addr, w.value);
                full_dots(w.full_dots_after);
            }
            ziz_snapshot_take(snap);
            uint8_t colours[4];
            std::memcpy(colours, ppu_background_color, 4);
            // Both runs start on a dot, far enough on for the A12 filter.
            const auto run = [&](bool quiet) {
                ziz_snapshot_restore(snap);
                std::memcpy(ppu_background_color, colours, 4);
                ppu_quiet_disabled = !quiet;
                hw_sched.ppu_quiet = 0;
                ppu_run_steps(4 * static_cast<uint32_t>(k.dots), static_cast<uint8_t>((4 - align) & 3),
                              hw.cycles + 100);
                ppu_quiet_disabled = 0;
                return result();
            };
            const Result full = run(false);
            const Result fast = run(true);
            EXPECT_EQ(fast.hash, full.hash) << "machine state";
            EXPECT_EQ(std::memcmp(&fast.ppu, &full.ppu, sizeof(ZizPpu)), 0) << "PPU record";
            EXPECT_EQ(fast.picture, full.picture) << "picture";
            EXPECT_EQ(fast.background, full.background) << "background layer";
            EXPECT_EQ(fast.opaque, full.opaque) << "background opacity";
            EXPECT_EQ(fast.a12_low_cycle, full.a12_low_cycle) << "A12 watch";
            EXPECT_EQ(fast.a12, full.a12) << "A12";
        }
    }
    ziz_snapshot_free(snap);
    ppu_set_quiet_paths(true);
}

// A line run as two spans, with something the spans' colour tables and
// fetch pages are made from changed between them (a background palette
// byte, a CHR bank, the mirroring, the background table), equals the same
// dots run one by one with the same change at the same dot. The MMC3 watches the address bus,
// so runs of groups whose fetches may move A12 (background at $1000, or
// the next line's tiles after the sprite fetches) and runs where they
// cannot are both among the cases.
TEST(QuietPathSpan, ChangesBetweenSpansOfALineMatchDotByDot) {
    using Change = void (*)();
    struct Case {
        const char* what;
        uint8_t ctrl;  // $2000
        int line, d, mid, end;
        Change change;  // at dot `mid`, between the two spans
    };
    const Change backdrop = [] { ppu.palette[0] ^= 0x15; };
    const Change low_entry = [] { ppu.palette[6] ^= 0x21; };
    const Change high_entry = [] { ppu.palette[13] ^= 0x0B; };
    const Change bank_at_0000 = [] {
        hw_cart_cpu_write(0x8000, 0x00);
        hw_cart_cpu_write(0x8001, 0x16);
    };
    const Change bank_at_1000 = [] {
        hw_cart_cpu_write(0x8000, 0x03);
        hw_cart_cpu_write(0x8001, 0x2D);
    };
    const Change mirroring = [] { hw_cart_cpu_write(0xA000, hw_cart.mirroring); };
    // The background table alone, as a $2000 write leaves it (the write
    // itself would also run two master ticks).
    const Change table_to_1000 = [] { ppu.bg_table = 1; };
    const Change table_to_0000 = [] { ppu.bg_table = 0; };
    // The same with a counter that shows its next clock: the run's first
    // rise comes after A12 was low since the last line's sprite fetches and
    // reloads the counter from the latch.
    const Change table_to_1000_counting = [] {
        hw_cart_cpu_write(0xC000, 7);
        hw_cart_cpu_write(0xC001, 0);
        ppu.bg_table = 1;
    };
    const Change nothing = [] {};
    const Case cases[] = {
        {"backdrop", 0x08, 20, 5, 100, 300, backdrop},
        {"palette entry, lower half", 0x08, 20, 5, 128, 256, low_entry},
        {"palette entry, upper half", 0x08, 33, 17, 91, 339, high_entry},
        {"CHR bank under the background", 0x08, 20, 5, 100, 300, bank_at_0000},
        {"CHR bank under the background at $1000", 0x10, 20, 5, 100, 300, bank_at_1000},
        {"CHR bank, the next line's tiles", 0x08, 20, 200, 318, 339, bank_at_0000},
        {"mirroring", 0x08, 20, 5, 100, 300, mirroring},
        {"mirroring, background at $1000", 0x18, 20, 5, 136, 256, mirroring},
        {"background at $1000", 0x10, 20, 5, 100, 339, nothing},
        {"background table to $1000 on a group's last dot", 0x08, 20, 5, 96, 256, table_to_1000},
        {"background table to $0000 on a group's last dot", 0x18, 20, 5, 96, 256, table_to_0000},
        {"background table to $1000 on a group's last dot, counter reloading", 0x08, 20, 5, 96, 256,
         table_to_1000_counting},
        {"background table to $1000 mid-group", 0x08, 20, 5, 101, 339, table_to_1000},
        {"the next line's tiles after the sprite fetches", 0x08, 20, 250, 319, 339, nothing},
    };
    const std::vector<uint8_t> image = idle_mmc3_image();
    ASSERT_FALSE(image.empty());
    struct Result {
        uint64_t hash;
        ZizPpu ppu;
        uint8_t colours[4];
        std::vector<uint16_t> picture, background;
        std::vector<uint8_t> opaque;
        uint64_t a12_low_cycle;
        uint8_t a12;
        decltype(hw_cart.irq_counter) irq_counter;
    };
    const auto result = [] {
        Result r{ziz_hw_state_hash(), ppu, {}, {}, {}, {}, hw_cart.a12_low_cycle, hw_cart.a12, hw_cart.irq_counter};
        std::memcpy(r.colours, ppu_background_color, 4);
        r.picture.assign(&hw_frame_index[0][0], &hw_frame_index[0][0] + 240 * 256);
        r.background.assign(&frame_background_index[0][0], &frame_background_index[0][0] + 240 * 256);
        r.opaque.assign(&hw_frame_bg[0][0], &hw_frame_bg[0][0] + sizeof hw_frame_bg);
        return r;
    };
    ZizSnapshot* snap = ziz_snapshot_new();
    ASSERT_NE(snap, nullptr);
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.what << ", line " << k.line << ", dots " << k.d + 1 << "-" << k.mid
                                        << " and " << k.mid + 1 << "-" << k.end);
        ppu_set_quiet_paths(false);
        ASSERT_TRUE(ziztest::power_on_image(image, 0));
        fill_ppu_memory(true);
        ppu_write(0x2000, k.ctrl);
        ppu_write(0x2001, 0x1E);
        full_dots(262 * 341);
        while (ppu.scanline != k.line || ppu.dot != k.d) full_dots(1);
        ziz_snapshot_take(snap);
        uint8_t colours[4];
        std::memcpy(colours, ppu_background_color, 4);
        const auto run = [&](bool quiet) {
            ziz_snapshot_restore(snap);
            std::memcpy(ppu_background_color, colours, 4);
            ppu_quiet_disabled = !quiet;
            hw_sched.ppu_quiet = 0;
            // The two runs of steps follow each other on the master clock.
            uint64_t cycles = hw.cycles + 100;
            ppu_run_steps(4 * static_cast<uint32_t>(k.mid - k.d), 0, cycles);
            k.change();
            const uint32_t tick = 4 * static_cast<uint32_t>(k.mid - k.d);
            cycles += tick / 12;
            ppu_run_steps(4 * static_cast<uint32_t>(k.end - k.mid), static_cast<uint8_t>(tick % 12), cycles);
            ppu_quiet_disabled = 0;
            return result();
        };
        const Result full = run(false);
        const Result fast = run(true);
        ASSERT_EQ(full.ppu.scanline, k.line);
        ASSERT_EQ(full.ppu.dot, k.end);
        EXPECT_EQ(fast.hash, full.hash) << "machine state";
        EXPECT_EQ(std::memcmp(&fast.ppu, &full.ppu, sizeof(ZizPpu)), 0) << "PPU record";
        EXPECT_EQ(std::memcmp(fast.colours, full.colours, 4), 0) << "background colour pipeline";
        EXPECT_EQ(fast.picture, full.picture) << "picture";
        EXPECT_EQ(fast.background, full.background) << "background layer";
        EXPECT_EQ(fast.opaque, full.opaque) << "background opacity";
        EXPECT_EQ(fast.a12_low_cycle, full.a12_low_cycle) << "A12 watch";
        EXPECT_EQ(fast.a12, full.a12) << "A12";
        EXPECT_EQ(fast.irq_counter, full.irq_counter) << "MMC3 counter";
    }
    ziz_snapshot_free(snap);
    ppu_set_quiet_paths(true);
}

// Spans that start and end inside one tile group, as register accesses cut
// a line: every start phase and length, each fine X, with the background
// on either pattern table (from $1000 the MMC3's counting A12 watch acts
// inside the group), in a group whose tile is the last of its nametable
// (its coarse X step wraps into the next) and in one that is not, and with
// the name, attribute or low-plane commit of the dot before still pending
// where the span starts. Each runs from the same
// record on the full path and with the quiet paths, and the PPU and
// machine state, the line's pixels and the board's watch are compared.
TEST(QuietPathSpan, PartialGroupsMatchDotByDot) {
    constexpr int kLine = 20;
    const std::vector<uint8_t> image = idle_mmc3_image();
    ASSERT_FALSE(image.empty());
    ZizSnapshot* snap = ziz_snapshot_new();
    ASSERT_NE(snap, nullptr);
    for (const uint8_t ctrl : {uint8_t{0x08}, uint8_t{0x10}}) {
        for (int fine = 0; fine < 8; ++fine) {
            ppu_set_quiet_paths(false);
            ASSERT_TRUE(ziztest::power_on_image(image, 0));
            // No sprite on the line: the part's pixels are the background's.
            fill_ppu_memory(false);
            // Each write with the dots of its delay.
            const auto write = [](uint16_t addr, uint8_t value) {
                ppu_write(addr, value);
                full_dots(4);
            };
            write(0x2000, ctrl);
            write(0x2001, 0x1E);
            write(0x2005, static_cast<uint8_t>(0x88 + fine));
            write(0x2005, 0x00);
            full_dots(262 * 341);
            // Group g (dots 8g+1 .. 8g+8) fetches the tile v points at on
            // dot 1, plus g: one group inside the nametable and the one
            // whose tile is its last.
            while (ppu.scanline != kLine || ppu.dot != 1) full_dots(1);
            ASSERT_EQ(ppu.fine_x, fine);
            const int wrap_group = (31 - (ppu.v & 0x1F)) & 31;
            ASSERT_GT(wrap_group, 5);
            const int groups[] = {5, wrap_group};
            hw_cart.irq_enable = 1;
            hw_cart.irq_latch = 5;
            hw_cart.irq_counter = 3;
            for (const int group : groups) {
                for (int phase = 0; phase < 8; ++phase) {
                    // A restored record runs its first dot in full: the
                    // snapshot is taken a dot ahead of the span.
                    const int d = 8 * group + phase;
                    while (ppu.scanline != kLine || ppu.dot != d - 1) full_dots(1);
                    ziz_snapshot_take(snap);
                    uint8_t colours[4];
                    std::memcpy(colours, ppu_background_color, 4);
                    for (int n = 1; phase + n <= 8; ++n) {
                        for (const bool pending : {false, true}) {
                            // A pending high-plane commit at a group's start
                            // reloads the shifters and steps v before the
                            // dot's fetch: not a state a span starts from.
                            if (pending && phase == 0) continue;
                            SCOPED_TRACE(testing::Message()
                                         << "$2000 $" << std::hex << int(ctrl) << std::dec << ", fine X " << fine
                                         << ", dots " << d + 1 << "-" << d + n
                                         << (pending ? ", commit pending" : ""));
                            const auto run = [&](bool quiet) {
                                ziz_snapshot_restore(snap);
                                std::memcpy(ppu_background_color, colours, 4);
                                blank_line(kLine);
                                ppu_quiet_disabled = !quiet;
                                hw_sched.ppu_quiet = 0;
                                ppu_run_steps(4, 0, hw.cycles + 100);
                                // The read step before the span left its
                                // commit for the half dot.
                                if (pending) ppu.commit = static_cast<uint8_t>(1u << (((phase + 7) & 7) >> 1));
                                ppu_run_steps(4 * static_cast<uint32_t>(n), 0, hw.cycles + 100);
                                ppu_quiet_disabled = 0;
                                return line_outcome(kLine);
                            };
                            const LineOutcome full = run(false);
                            const LineOutcome fast = run(true);
                            ASSERT_EQ(full.ppu.dot, d + n);
                            expect_same_line(fast, full);
                        }
                    }
                    ziz_snapshot_restore(snap);
                    std::memcpy(ppu_background_color, colours, 4);
                }
            }
        }
    }
    ziz_snapshot_free(snap);
    ppu_set_quiet_paths(true);
}

// Spans that start or end inside a sprite slot (dots 257-320), as register
// accesses in the horizontal blank cut a line: every start phase and
// length, also running on into the next slot, in the first slot (vertical
// step, horizontal copy, the line's last three pixels), a middle one and
// the last one (where secondary OAM wraps and is full), with 8x8 and 8x16 sprites on either
// pattern table and the background on the other, so that the MMC3's A12
// watch acts on the sprite fetches or on the fall after the background's.
// The line holds three sprites (the later slots fetch empty ones) or ten
// (secondary OAM full), flipped either way and cut at every row. Each
// runs from the same record on the full path and with the quiet paths,
// and the PPU and machine state, the line's pixels and the board's watch
// and counter are compared.
TEST(QuietPathSpan, PartialSpriteSlotsMatchDotByDot) {
    constexpr int kLine = 37;
    const std::vector<uint8_t> image = idle_mmc3_image();
    ASSERT_FALSE(image.empty());
    ZizSnapshot* snap = ziz_snapshot_new();
    ASSERT_NE(snap, nullptr);
    // $2000: sprites from $1000 or $0000 (bit 3), background from $1000
    // (bit 4), 8x16 sprites (bit 5), whose tiles pick their own table.
    for (const uint8_t ctrl : {uint8_t{0x08}, uint8_t{0x10}, uint8_t{0x20}, uint8_t{0x30}}) {
        for (const int on_line : {3, 10}) {
            ppu_set_quiet_paths(false);
            ASSERT_TRUE(ziztest::power_on_image(image, 0));
            fill_ppu_memory(false);
            const int h = (ctrl & 0x20) ? 16 : 8;
            // Sprite k goes to slot k: rows in both halves of a tall
            // sprite, tiles odd and even, flips that differ from slot to
            // slot and from case to case.
            for (int k = 0; k < on_line; ++k) {
                uint8_t* s = &ppu.oam[4 * (5 + 3 * k)];
                s[0] = static_cast<uint8_t>(kLine - (5 * k + 11) % h);
                s[1] = static_cast<uint8_t>(37 * k + 0x51);
                s[2] = static_cast<uint8_t>(((k + (ctrl >> 3)) * 0x41) & 0xC3);
                s[3] = static_cast<uint8_t>(29 * k);
            }
            const auto write = [](uint16_t addr, uint8_t value) {
                ppu_write(addr, value);
                full_dots(4);
            };
            write(0x2000, ctrl);
            write(0x2001, 0x1E);
            full_dots(262 * 341);
            for (const int slot : {0, 3, 7}) {
                for (int phase = 0; phase < 8; ++phase) {
                    // A restored record runs its first dot in full: the
                    // snapshot is taken a dot ahead of the span.
                    const int d = 256 + 8 * slot + phase;
                    while (ppu.scanline != kLine || ppu.dot != d - 1) full_dots(1);
                    hw_cart.irq_enable = 1;
                    hw_cart.irq_latch = 5;
                    hw_cart.irq_counter = 2;
                    ziz_snapshot_take(snap);
                    uint8_t colours[4];
                    std::memcpy(colours, ppu_background_color, 4);
                    for (int n = 1; phase + n <= 12; ++n) {
                        SCOPED_TRACE(testing::Message() << "$2000 $" << std::hex << int(ctrl) << std::dec << ", "
                                                        << on_line << " sprites on the line, dots " << d + 1 << "-"
                                                        << d + n);
                        const auto run = [&](bool quiet) {
                            ziz_snapshot_restore(snap);
                            std::memcpy(ppu_background_color, colours, 4);
                            blank_line(kLine);
                            ppu_quiet_disabled = !quiet;
                            hw_sched.ppu_quiet = 0;
                            ppu_run_steps(4, 0, hw.cycles + 100);
                            ppu_run_steps(4 * static_cast<uint32_t>(n), 0, hw.cycles + 100);
                            ppu_quiet_disabled = 0;
                            return line_outcome(kLine);
                        };
                        const LineOutcome full = run(false);
                        const LineOutcome fast = run(true);
                        ASSERT_EQ(full.ppu.dot, d + n);
                        expect_same_line(fast, full);
                    }
                    ziz_snapshot_restore(snap);
                    std::memcpy(ppu_background_color, colours, 4);
                }
            }
        }
    }
    ziz_snapshot_free(snap);
    ppu_set_quiet_paths(true);
}

class QuietPath : public testing::TestWithParam<int> {};

TEST_P(QuietPath, RenderingProgramMatchesFullPath) {
    const int align = GetParam();
    const std::vector<uint8_t> image = rendering_image();
    expect_same(image, align, 90, false, "rendering program");
    // The program got past its sprite-0 wait in most frames, so the
    // mid-frame writes ran.
    EXPECT_GT(ziz_cpu_ram()[0x11], 60) << "sprite-0 hits";
    EXPECT_GT(ziz_cpu_ram()[0x10], 80) << "frames seen by NMI";
}

INSTANTIATE_TEST_SUITE_P(Aligns, QuietPath, testing::Values(0, 1, 2, 3));

// A stretch of one rendering line run as one span equals the same dots run
// one by one through the dot machine, from the same record: the fine X
// scrolls, attribute squares that change from tile to tile (upper and lower
// halves), a coarse X that wraps into the next nametable mid-run, the
// background off or clipped, greyscale and emphasis, sprites in front of
// and behind it, and background shifters holding any bits at all where the
// span starts (on a tile boundary or inside a tile).
TEST(QuietPathSpan, LineStretchesMatchDotByDot) {
    struct Case {
        const char* what;
        uint8_t mask;    // $2001
        uint8_t scroll;  // $2005 X (coarse and fine)
        int line, d, end;
        bool scramble;   // random bits in the background shifters and latch, the
                         // sprite x counters and the sprite-0 hit pipeline
        bool sprites = true;  // sprites on the line
    };
    std::vector<Case> cases;
    for (uint8_t fine = 0; fine < 8; ++fine) {
        cases.push_back({"lower attribute halves", 0x1E, static_cast<uint8_t>(0x58 | fine), 21, 8, 256, false});
        cases.push_back({"upper attribute halves", 0x1E, static_cast<uint8_t>(0x58 | fine), 5, 2, 339, false});
        cases.push_back({"scrambled shifters, group start", 0x1E, static_cast<uint8_t>(0xA0 | fine), 40, 16, 200, true});
        cases.push_back({"scrambled shifters, mid tile", 0x1E, static_cast<uint8_t>(0x08 | fine), 90, 13, 251, true});
    }
    cases.push_back({"background off", 0x14, 0x63, 30, 8, 256, false});
    cases.push_back({"background and sprites off in the left column", 0x18, 0x63, 30, 2, 256, false});
    cases.push_back({"greyscale and emphasis", 0xFF, 0x35, 60, 8, 256, false});
    cases.push_back({"greyscale and emphasis, scrambled", 0xE9, 0x35, 61, 24, 256, true});
    for (const int d : {8, 11}) cases.push_back({"no sprites, scrambled", 0x1E, 0x42, 70, d, 256, true, false});

    std::vector<uint8_t> image = ziztest::make_nrom_program({0x4C, 0x00, 0x80});  // JMP $8000
    image[6] = static_cast<uint8_t>((image[6] & 0xF0) | 0x01);                  // vertical mirroring
    uint32_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<uint8_t>(seed >> 16);
    };
    for (int i = 0; i < 8192; ++i) image[16 + 32768 + i] = next();
    const auto step = [] {
        ppu_dot();
        ppu_half_dot();
    };
    struct Result {
        ZizPpu record;
        uint8_t colours[4];
        uint16_t index[256], background[256];
        uint8_t opaque[256];
    };
    const auto result = [](int line) {
        Result r;
        std::memcpy(&r.record, &ppu, sizeof ppu);
        std::memcpy(r.colours, ppu_background_color, 4);
        std::memcpy(r.index, hw_frame_index[line], sizeof r.index);
        std::memcpy(r.background, frame_background_index[line], sizeof r.background);
        std::memcpy(r.opaque, hw_frame_bg[line], sizeof r.opaque);
        return r;
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.what) + ", $2005 X $" + std::to_string(k.scroll) + ", line " +
                     std::to_string(k.line) + ", dots " + std::to_string(k.d + 1) + "-" + std::to_string(k.end));
        ppu_set_quiet_paths(false);
        ASSERT_TRUE(ziztest::power_on_image(image, 0));
        // Names, attributes and palette of every value; sprites across the
        // line, some behind the background, sprite 0 among them.
        for (uint8_t& b : ppu.ciram) b = next();
        for (uint8_t& b : ppu.palette) b = next() & 0x3F;
        for (int i = 0; i < 64; ++i) {
            ppu.oam[4 * i] = static_cast<uint8_t>(k.sprites ? k.line - 1 - (i & 3) : 0xF0);
            ppu.oam[4 * i + 1] = next();
            ppu.oam[4 * i + 2] = next() & 0xE3;
            ppu.oam[4 * i + 3] = static_cast<uint8_t>(i * 31);
        }
        hw_write(0x2000, 0x10);  // background from $1000, sprites from $0000
        hw_write(0x2005, k.scroll);
        hw_write(0x2005, 0x00);
        hw_write(0x2001, k.mask);
        while (ppu.scanline != 261) step();
        while (ppu.scanline != k.line || ppu.dot != k.d) step();
        if (k.scramble) {
            ppu.bg_lo = static_cast<uint16_t>(next() << 8 | next());
            ppu.bg_hi = static_cast<uint16_t>(next() << 8 | next());
            ppu.attr_lo = static_cast<uint16_t>(next() << 8 | next());
            ppu.attr_hi = static_cast<uint16_t>(next() << 8 | next());
            ppu.attr_latch = next() & 3;
            for (uint8_t& x : ppu.spr_x) x = next();
            ppu.s0hit_pending1 = next() & 1;
            ppu.s0hit_pending2 = next() & 1;
        }
        ASSERT_EQ(ppu.vset | ppu.vblank_pending, 0);
        // The line as the last frame left it would hide pixels not drawn.
        std::fill(std::begin(hw_frame_index[k.line]), std::end(hw_frame_index[k.line]), uint16_t{0xFFFF});
        std::fill(std::begin(frame_background_index[k.line]), std::end(frame_background_index[k.line]),
                  uint16_t{0xFFFF});
        std::fill(std::begin(hw_frame_bg[k.line]), std::end(hw_frame_bg[k.line]), uint8_t{0xFF});
        const Result start = result(k.line);
        for (int dot = k.d; dot < k.end; ++dot) step();
        const Result dots = result(k.line);
        std::memcpy(&ppu, &start.record, sizeof ppu);
        std::memcpy(ppu_background_color, start.colours, 4);
        std::memcpy(hw_frame_index[k.line], start.index, sizeof start.index);
        std::memcpy(frame_background_index[k.line], start.background, sizeof start.background);
        std::memcpy(hw_frame_bg[k.line], start.opaque, sizeof start.opaque);
        ppu_set_quiet_paths(true);
        ppu_render_span_quiet(k.line, k.d, k.end, nullptr);
        const Result span = result(k.line);
        for (int x = 0; x < 256; ++x) {
            ASSERT_EQ(span.index[x], dots.index[x]) << "picture at x " << x;
            ASSERT_EQ(span.background[x], dots.background[x]) << "background layer at x " << x;
            ASSERT_EQ(span.opaque[x], dots.opaque[x]) << "opaque flag at x " << x;
        }
        EXPECT_EQ(std::memcmp(span.colours, dots.colours, 4), 0) << "background colour pipeline";
        const auto* a = reinterpret_cast<const uint8_t*>(&span.record);
        const auto* b = reinterpret_cast<const uint8_t*>(&dots.record);
        const size_t at = std::mismatch(a, a + sizeof(ZizPpu), b).first - a;
        EXPECT_EQ(at, sizeof(ZizPpu)) << "PPU record differs at byte " << at;
        // The stretch drew its pixels.
        const int last_x = std::min(k.end, 256) - 4;
        EXPECT_NE(dots.index[last_x], 0xFFFF);
        EXPECT_NE(dots.background[last_x], 0xFFFF);
    }
}

// The same program over each nametable layout (the NMI handler moves the
// scroll across nametables).
TEST(QuietPathLayouts, EveryNametableLayoutMatchesFullPath) {
    struct Layout {
        const char* name;
        uint8_t flags6;
    };
    const Layout layouts[] = {{"horizontal", 0x00}, {"vertical", 0x01}, {"four-screen", 0x08}};
    for (const Layout& l : layouts) {
        std::vector<uint8_t> image = rendering_image();
        image[6] = static_cast<uint8_t>((image[6] & 0xF0) | l.flags6);
        for (const int align : {0, 3}) expect_same(image, align, 60, false, l.name);
    }
}

// Every board of the table, each with a small image of its own: the
// rendering program, with its NMI handler and its main loop each first
// writing a changing value to a list of board register addresses and to
// the cartridge RAM window (and reading each back), so banks, mirroring,
// RAM enables and counters change before and in the middle of frames. All
// 4 KB of PRG are alike (program at $x000, vectors at $xFFA), so whatever a
// write maps, the program stays where it runs.
std::vector<uint8_t> board_program() {
    std::vector<uint8_t> unit(4096, 0xEA);
    std::copy(kProgram.begin(), kProgram.end(), unit.begin());
    // The main loop goes round through `main2`.
    const uint8_t jmp_main[] = {0x4C, 0x74, 0x80};
    auto at = std::search(unit.begin(), unit.begin() + static_cast<long>(kProgram.size()), std::begin(jmp_main),
                          std::end(jmp_main));
    at[1] = 0x80;
    at[2] = 0x83;
    const std::vector<uint8_t> nmi2 = {
        0x48, 0x8A, 0x48, 0x98, 0x48,  // $8300 nmi2: PHA; TXA; PHA; TYA; PHA
        0xA2, 0x00,                    // LDX #0 (the first list)
        0x20, 0x40, 0x83,              // JSR stir
        0x68, 0xA8, 0x68, 0xAA, 0x68,  // PLA; TAY; PLA; TAX; PLA
        0x4C, 0xC2, 0x80,              // JMP nmi
    };
    const std::vector<uint8_t> stir = {
        0xE6, 0x12,        // $8340 stir: INC $12
        0xA5, 0x12,        // LDA $12
        0x0A,              // ASL
        0x45, 0x10,        // EOR $10
        0x85, 0x13,        // STA $13 (the value)
        0xBD, 0x00, 0x84,  // $8349 next: LDA list,X
        0x85, 0x20,        // STA $20
        0xBD, 0x01, 0x84,  // LDA list+1,X
        0xF0, 0x14,        // BEQ done
        0x85, 0x21,        // STA $21
        0xA5, 0x13,        // LDA $13
        0xA0, 0x00,        // LDY #0
        0x91, 0x20,        // STA ($20),Y
        0xB1, 0x20,        // LDA ($20),Y
        0x45, 0x13,        // EOR $13
        0x69, 0x35,        // ADC #$35
        0x85, 0x13,        // STA $13
        0xE8, 0xE8,        // INX; INX
        0xD0, 0xE2,        // BNE next
        0x60,              // $8367 done: RTS
    };
    const std::vector<uint8_t> main2 = {
        0xA2, 0x2A,        // $8380 main2: LDX #42 (the second list)
        0x20, 0x40, 0x83,  // JSR stir
        0x4C, 0x74, 0x80,  // JMP main
    };
    // Two lists of addresses, each ending in 0: before the frame (ending
    // with an MMC3 IRQ enable) and in its middle (ending with the disable).
    // The registers below $8000 (NINA-003/006 and HES at $4100, the Taito
    // X1 boards' CHR, control and PRG registers at $7EFx) are in the first
    // list only: a write there brings the PPU up to date, and in the middle
    // of a frame that would leave the deferred path too little to do.
    const uint16_t lists[] = {0x8000, 0x8001, 0x8000, 0x8001, 0xA000, 0xA001, 0xC000, 0xC001, 0x9000, 0xB000,
                              0xD000, 0xF000, 0x4100, 0x6000, 0x7FFE, 0x6ABC, 0x7EF0, 0x7EF6, 0x7EFA, 0xE001,
                              0,      0x8000, 0x8001, 0xA000, 0xC000, 0xB000, 0xD000, 0xF000, 0x9000, 0x6000,
                              0x7FFF, 0x7FFD, 0x6DEF, 0xE000, 0};
    std::copy(nmi2.begin(), nmi2.end(), unit.begin() + 0x300);
    std::copy(stir.begin(), stir.end(), unit.begin() + 0x340);
    std::copy(main2.begin(), main2.end(), unit.begin() + 0x380);
    unit[0x3F0] = 0x40;  // irq: RTI
    for (size_t i = 0; i < std::size(lists); ++i) {
        unit[0x400 + 2 * i] = static_cast<uint8_t>(lists[i]);
        unit[0x401 + 2 * i] = static_cast<uint8_t>(lists[i] >> 8);
    }
    const uint16_t vectors[] = {0x8300, 0x8000, 0x83F0};  // NMI, reset, IRQ
    for (int i = 0; i < 3; ++i) {
        unit[0xFFA + 2 * i] = static_cast<uint8_t>(vectors[i]);
        unit[0xFFB + 2 * i] = static_cast<uint8_t>(vectors[i] >> 8);
    }
    return unit;
}

// CHR RAM, and the CHR-RAM behind the ROM of a board that has both, gets
// the pattern a CHR ROM would hold, so tiles show.
void fill_chr_ram() {
    if (!hw_cart.chr_data) return;
    if (hw_cart.chr_is_ram) {
        for (uint32_t i = 0; i < hw_cart.chr_len; ++i) hw_cart.chr_data[i] = ziztest::board_chr_byte(i);
    } else {
        for (uint32_t i = 0; i < hw_cart.chr_ram_len; ++i)
            hw_cart.chr_data[hw_cart.chr_ram_off + i] = ziztest::board_chr_byte(i);
    }
}

// Frames of the disk run: the boot, the program's load and its save-file
// write (done by frame 54).
constexpr int kDiskFrames = 60;

class QuietPathBoard : public testing::TestWithParam<std::tuple<size_t, int>> {};

TEST_P(QuietPathBoard, MatchesFullPath) {
    const auto& [index, align] = GetParam();
    const ZizBoard& row = *kMappers[index];
    if (row.caps & kBoardDiskSystem) {
        // Disk images only: the stand-in BIOS boots the tests' disk program,
        // with the motor, the byte-transfer IRQs and a timer IRQ running.
        const std::vector<uint8_t> image =
            ziztest::make_fds_program_image(ziztest::FdsFormat::Headered, ziztest::kFdsWriteSave);
        expect_same(image, align, kDiskFrames, false, row.name);
        EXPECT_EQ(ziz_cpu_ram()[ziztest::kFdsMarkerA], 0xA1) << "the disk program ran";
        EXPECT_EQ(ziz_cpu_ram()[ziztest::kFdsWriteResult], 0xA2) << "the save file was written";
        return;
    }
    const std::vector<uint8_t> image = ziztest::board_image(row.number, board_program());
    ASSERT_FALSE(image.empty()) << "no layout of board " << row.number << " loads";
    constexpr int kFrames = 30;
    expect_same(image, align, kFrames, false, row.name, fill_chr_ram);
    // Register writes ran before most frames and in the middle of some.
    EXPECT_GT(ziz_cpu_ram()[0x12], kFrames) << "register write rounds";
    EXPECT_GT(ziz_cpu_ram()[0x11], 5) << "sprite-0 hits (the main loop ran)";
}

// Per board: the register-writing program saved after frame 60 and loaded
// into a machine that has run on differently since gives the uninterrupted
// run's hashes from frame 61 on.
class BoardSaveLoad : public testing::TestWithParam<size_t> {};

// Saves after frame 60 of a run of `image`, runs on, loads and checks the
// next 20 frames against the uninterrupted run.
void expect_resumed_run_matches(const std::vector<uint8_t>& image, const char* what) {
    constexpr int kSaveAt = 60, kAfter = 20;
    auto frames = [](int n) {
        std::vector<uint64_t> out;
        for (int f = 0; f < n; ++f) {
            while (!hw_frame_done) {
                if (cpu.jammed)
                    cpu_jam_cycle();
                else
                    cpu_interp_step();
            }
            hw_frame_done = 0;
            out.push_back(ziz_hw_state_hash() ^ ziz_mem_state_hash() * 31);
        }
        return out;
    };
    ziz_state_set_host(nullptr);
    ASSERT_TRUE(ziztest::power_on_image(image, 1));
    fill_chr_ram();
    hw_frame_done = 0;
    const std::vector<uint64_t> whole = frames(kSaveAt + kAfter);

    ASSERT_TRUE(ziztest::power_on_image(image, 1));
    fill_chr_ram();
    hw_frame_done = 0;
    frames(kSaveAt);
    uint8_t* buf = nullptr;
    size_t len = 0;
    char msg[256] = "";
    ASSERT_TRUE(ziz_state_save(&buf, &len, msg, sizeof msg)) << msg;
    const std::vector<uint8_t> state(buf, buf + len);
    std::free(buf);
    frames(7);  // the machine moves on before the load
    ASSERT_TRUE(ziz_state_load(state.data(), state.size(), msg, sizeof msg)) << msg;
    hw_frame_done = 0;
    const std::vector<uint64_t> resumed = frames(kAfter);
    for (int f = 0; f < kAfter; ++f)
        ASSERT_EQ(resumed[f], whole[kSaveAt + f]) << what << ": frame " << kSaveAt + 1 + f << " differs";
}

TEST_P(BoardSaveLoad, ResumedRunMatchesUninterruptedRun) {
    const ZizBoard& row = *kMappers[GetParam()];
    const std::vector<uint8_t> image = ziztest::board_image(row.number, board_program());
    ASSERT_FALSE(image.empty()) << "no layout of board " << row.number << " loads";
    expect_resumed_run_matches(image, row.name);
    EXPECT_GT(ziz_cpu_ram()[0x12], 60) << "register write rounds";
}

// The cartridge rows; the Disk System's states are checked in the middle of
// disk work by its own tests.
std::vector<size_t> cartridge_rows() {
    std::vector<size_t> rows;
    for (size_t i = 0; i < kMappersCount; ++i)
        if (!(kMappers[i]->caps & kBoardDiskSystem)) rows.push_back(i);
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Table, BoardSaveLoad, testing::ValuesIn(cartridge_rows()),
                         [](const testing::TestParamInfo<size_t>& row) {
                             return "mapper" + std::to_string(kMappers[row.param]->number);
                         });

std::string board_case_name(const testing::TestParamInfo<std::tuple<size_t, int>>& info) {
    return "mapper" + std::to_string(kMappers[std::get<0>(info.param)]->number) + "_align" +
           std::to_string(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(Table, QuietPathBoard,
                         testing::Combine(testing::Range<size_t>(0, kMappersCount), testing::Values(0, 1, 2, 3)),
                         board_case_name);

// The VRC6 with its nametables taken from CHR (control bit 4; mode 1 maps
// each quarter from its own register, which the program's $E000 writes
// move in the middle of frames), on both wirings, at all four alignments.
// Named with the board suite, so the sanitizer pass leaves it out likewise.
TEST(QuietPathBoardVrc6, NametablesFromChrMatchFullPath) {
    for (const uint32_t mapper : {24u, 26u}) {
        const std::vector<uint8_t> image = ziztest::board_image(mapper, board_program());
        ASSERT_FALSE(image.empty());
        for (const int align : {0, 1, 2, 3}) {
            expect_same(image, align, 30, false, "VRC6 nametables from CHR", [] {
                fill_chr_ram();
                for (uint16_t r = 0; r < 4; ++r) hw_cart_cpu_write(static_cast<uint16_t>(0xE000 + r), 0x10 + r);
                hw_cart_cpu_write(0xB003, 0x31);
            });
            EXPECT_EQ(hw_cart.ctrl & 0x10, 0x10);
            EXPECT_GT(ziz_cpu_ram()[0x11], 5) << "sprite-0 hits (the main loop ran)";
        }
    }
}

// The MMC5 picture program (split, extended attributes, a line IRQ that
// switches to fill mode, 8x16 sprites): every alignment, and a save and
// load in the middle of it.
TEST(QuietPathBoardMmc5, PictureProgramMatchesFullPath) {
    const std::vector<uint8_t> image = ziztest::read_file(ZIZ_MMC5_PROGRAM);
    ASSERT_FALSE(image.empty()) << ZIZ_MMC5_PROGRAM;
    for (const int align : {0, 1, 2, 3}) {
        expect_same(image, align, 30, false, "MMC5 picture program");
        EXPECT_GT(ziz_cpu_ram()[0x11], 25) << "line IRQs taken";
    }
}

// MMC5 program: extended attributes and a split whose side, width and
// scroll change every frame or IRQ; the IRQ acknowledges, moves the IRQ
// line, steps the ExRAM mode through all four and every eighth time turns
// rendering off for a few cycles (out of the frame, then a restart); the
// main loop writes ExRAM without pause (what lands depends on the mode and
// the in-frame flag) and, every fourth frame, reads the NMI vector (which
// restarts the MMC5's frame) and the status. $10 counts frames, $11 IRQs.
std::vector<uint8_t> mmc5_mid_frame_unit() {
    const std::vector<uint8_t> code = {
    0x78,                // $8000 reset: SEI
    0xD8,                // $8001 CLD
    0xA2, 0xFF,          // $8002 LDX #$FF
    0x9A,                // $8004 TXS
    0xA9, 0x40,          // $8005 LDA #$40
    0x8D, 0x17, 0x40,    // $8007 STA $4017
    0xA9, 0x00,          // $800A LDA #$00
    0x8D, 0x00, 0x20,    // $800C STA $2000
    0x8D, 0x01, 0x20,    // $800F STA $2001
    0x2C, 0x02, 0x20,    // $8012 vb1: BIT $2002
    0x10, 0xFB,          // $8015 BPL vb1
    0x2C, 0x02, 0x20,    // $8017 vb2: BIT $2002
    0x10, 0xFB,          // $801A BPL vb2
    0xA9, 0x01,          // $801C LDA #$01
    0x8D, 0x01, 0x51,    // $801E STA $5101 (CHR in 4 KB banks)
    0xA9, 0x02,          // $8021 LDA #$02
    0x8D, 0x04, 0x51,    // $8023 STA $5104 (ExRAM as RAM while filled)
    0xA9, 0x44,          // $8026 LDA #$44
    0x8D, 0x05, 0x51,    // $8028 STA $5105 (CIRAM pages 0 1 0 1)
    0xA9, 0x00,          // $802B LDA #$00
    0x8D, 0x23, 0x51,    // $802D STA $5123
    0xA9, 0x01,          // $8030 LDA #$01
    0x8D, 0x27, 0x51,    // $8032 STA $5127
    0xA9, 0x02,          // $8035 LDA #$02
    0x8D, 0x2B, 0x51,    // $8037 STA $512B
    0xA2, 0x00,          // $803A LDX #$00
    0x8A,                // $803C fill: TXA
    0x49, 0x5A,          // $803D EOR #$5A
    0x9D, 0x00, 0x5C,    // $803F STA $5C00,X
    0x9D, 0x00, 0x5D,    // $8042 STA $5D00,X
    0x0A,                // $8045 ASL
    0x9D, 0x00, 0x5E,    // $8046 STA $5E00,X
    0x9D, 0x00, 0x5F,    // $8049 STA $5F00,X
    0xE8,                // $804C INX
    0xD0, 0xED,          // $804D BNE fill
    0xA9, 0x20,          // $804F LDA #$20
    0x8D, 0x06, 0x20,    // $8051 STA $2006
    0xA9, 0x00,          // $8054 LDA #$00
    0x8D, 0x06, 0x20,    // $8056 STA $2006
    0xA0, 0x08,          // $8059 LDY #$08
    0xA2, 0x00,          // $805B LDX #$00
    0x8A,                // $805D nt: TXA
    0x8D, 0x07, 0x20,    // $805E STA $2007
    0xE8,                // $8061 INX
    0xD0, 0xF9,          // $8062 BNE nt
    0x88,                // $8064 DEY
    0xD0, 0xF6,          // $8065 BNE nt
    0xA9, 0x3F,          // $8067 LDA #$3F
    0x8D, 0x06, 0x20,    // $8069 STA $2006
    0xA9, 0x00,          // $806C LDA #$00
    0x8D, 0x06, 0x20,    // $806E STA $2006
    0xA2, 0x00,          // $8071 LDX #$00
    0x8A,                // $8073 pal: TXA
    0x49, 0x16,          // $8074 EOR #$16
    0x8D, 0x07, 0x20,    // $8076 STA $2007
    0xE8,                // $8079 INX
    0xE0, 0x20,          // $807A CPX #$20
    0xD0, 0xF5,          // $807C BNE pal
    0xA9, 0x01,          // $807E LDA #$01
    0x8D, 0x04, 0x51,    // $8080 STA $5104 (extended attributes)
    0xA9, 0x8A,          // $8083 LDA #$8A
    0x8D, 0x00, 0x52,    // $8085 STA $5200 (split on the left, 10 tiles)
    0xA9, 0x05,          // $8088 LDA #$05
    0x8D, 0x02, 0x52,    // $808A STA $5202
    0xA9, 0x40,          // $808D LDA #$40
    0x8D, 0x03, 0x52,    // $808F STA $5203 (IRQ at line 64)
    0xA9, 0x80,          // $8092 LDA #$80
    0x8D, 0x04, 0x52,    // $8094 STA $5204
    0xA9, 0xB0,          // $8097 LDA #$B0
    0x8D, 0x00, 0x20,    // $8099 STA $2000 (NMI, 8x16 sprites, background at $1000)
    0xA9, 0x1E,          // $809C LDA #$1E
    0x8D, 0x01, 0x20,    // $809E STA $2001
    0x58,                // $80A1 CLI
    0xE6, 0x12,          // $80A2 main: INC $12
    0xA6, 0x12,          // $80A4 LDX $12
    0xA5, 0x10,          // $80A6 LDA $10
    0x9D, 0x00, 0x5C,    // $80A8 STA $5C00,X (ExRAM, as the mode and the frame flag allow)
    0x29, 0x03,          // $80AB AND #$03
    0xD0, 0x08,          // $80AD BNE skip
    0xAD, 0xFA, 0xFF,    // $80AF LDA $FFFA (as the NMI does: the frame restarts)
    0xAD, 0x04, 0x52,    // $80B2 LDA $5204 (status, every fourth frame)
    0x85, 0x13,          // $80B5 STA $13
    0x4C, 0xA2, 0x80,    // $80B7 skip: JMP main
    0x48,                // $80BA irq: PHA
    0xAD, 0x04, 0x52,    // $80BB LDA $5204 (acknowledge)
    0xE6, 0x11,          // $80BE INC $11
    0xA5, 0x11,          // $80C0 LDA $11
    0x29, 0x03,          // $80C2 AND #$03
    0x8D, 0x04, 0x51,    // $80C4 STA $5104 (ExRAM mode from the IRQ count)
    0xA5, 0x11,          // $80C7 LDA $11
    0x8D, 0x01, 0x52,    // $80C9 STA $5201 (split scroll)
    0x29, 0x7F,          // $80CC AND #$7F
    0x69, 0x14,          // $80CE ADC #$14
    0x8D, 0x03, 0x52,    // $80D0 STA $5203 (next IRQ line)
    0xA5, 0x11,          // $80D3 LDA $11
    0x29, 0x07,          // $80D5 AND #$07
    0xD0, 0x0B,          // $80D7 BNE on
    0x8D, 0x01, 0x20,    // $80D9 STA $2001 (rendering off for a few cycles)
    0xEA,                // $80DC NOP
    0xEA,                // $80DD NOP
    0xEA,                // $80DE NOP
    0xA9, 0x1E,          // $80DF LDA #$1E
    0x8D, 0x01, 0x20,    // $80E1 STA $2001
    0x68,                // $80E4 on: PLA
    0x40,                // $80E5 RTI
    0x48,                // $80E6 nmi: PHA
    0xE6, 0x10,          // $80E7 INC $10
    0xA5, 0x10,          // $80E9 LDA $10
    0x29, 0x1F,          // $80EB AND #$1F
    0x09, 0x80,          // $80ED ORA #$80
    0x8D, 0x00, 0x52,    // $80EF STA $5200 (split side and width)
    0xA5, 0x10,          // $80F2 LDA $10
    0x8D, 0x05, 0x20,    // $80F4 STA $2005
    0x8D, 0x05, 0x20,    // $80F7 STA $2005
    0x68,                // $80FA PLA
    0x40,                // $80FB RTI
    };
    std::vector<uint8_t> unit(4096, 0xEA);
    std::copy(code.begin(), code.end(), unit.begin());
    const uint16_t vectors[] = {0x80E6, 0x8000, 0x80BA};  // NMI, reset, IRQ
    for (int i = 0; i < 3; ++i) {
        unit[0xFFA + 2 * i] = static_cast<uint8_t>(vectors[i]);
        unit[0xFFB + 2 * i] = static_cast<uint8_t>(vectors[i] >> 8);
    }
    return unit;
}

// The PPU owed over MMC5 frames (line IRQ, split, ExRAM modes, writes in
// the middle of the frame) against the dot machine, at every alignment:
// the benchmark's split program and the program above.
TEST(QuietPathBoardMmc5, OwedFramesMatchFullPath) {
    struct Program {
        const char* what;
        std::vector<uint8_t> image;
        uint8_t irq_count;  // zero-page counter of IRQs taken
    };
    const Program programs[] = {
        {"MMC5 split benchmark", ziztest::read_file(std::string(ZIZ_BENCH_PROGRAMS) + "/bench_mmc5_split.nes"), 0x02},
        {"MMC5 mid-frame writes", ziztest::board_image(5, mmc5_mid_frame_unit()), 0x11},
    };
    for (const Program& program : programs) {
        ASSERT_FALSE(program.image.empty()) << program.what;
        for (const int align : {0, 1, 2, 3}) {
            expect_same(program.image, align, 30, false, program.what);
            EXPECT_GT(ziz_cpu_ram()[program.irq_count], 20) << program.what << ": line IRQs taken";
        }
    }
}

// Where the MMC5 starts a line: the dot machine stepped dot by dot over two
// frames (with the board's look at the PPU every third dot, as each CPU
// cycle brings) moves the line counter or the in-frame flag only within a
// few dots of a line's first dot, as the horizon assumes.
TEST(Deferral, Mmc5LineStartsFallWhereTheHorizonExpectsThem) {
    const std::vector<uint8_t> image = ziztest::read_file(ZIZ_MMC5_PROGRAM);
    ASSERT_FALSE(image.empty()) << ZIZ_MMC5_PROGRAM;
    for (const bool sprite16 : {false, true}) {
        SCOPED_TRACE(testing::Message() << "8x16 sprites " << sprite16);
        ASSERT_TRUE(ziztest::power_on_image(image, 0));
        for (int f = 0; f < 5; ++f) {
            while (!hw_frame_done) cpu_interp_step();
            hw_frame_done = 0;
        }
        ASSERT_TRUE(ppu_rendering());
        ppu.sprite16 = sprite16;
        constexpr int kLine = 341;
        int starts = 0;
        uint8_t line = hw_cart.mmc5.line, in_frame = hw_cart.mmc5.in_frame;
        for (int dot = 0; dot < 2 * 262 * kLine; ++dot) {
            if (dot % 3 == 0) {
                // (Leaving the frame there is no line start.)
                hw_board.row->ppu_sample();
                line = hw_cart.mmc5.line;
                in_frame = hw_cart.mmc5.in_frame;
            }
            ppu_dot();
            ppu_half_dot();
            if (hw_cart.mmc5.line == line && hw_cart.mmc5.in_frame == in_frame) continue;
            line = hw_cart.mmc5.line;
            in_frame = hw_cart.mmc5.in_frame;
            ++starts;
            const int from_start = ppu.dot <= kPpuLineStartAfter ? ppu.dot : ppu.dot - kLine;
            EXPECT_GE(from_start, -kPpuLineStartBefore) << "line " << ppu.scanline << " dot " << ppu.dot;
            EXPECT_LE(from_start, kPpuLineStartAfter) << "line " << ppu.scanline << " dot " << ppu.dot;
        }
        EXPECT_GE(starts, 2 * 240) << "every rendering line starts";
    }
    hw_frame_done = 0;
}

// A catch-up of owed ticks gives the board one look at the PPU for every
// tick 0 among them, wherever the run starts and ends and at every
// alignment: in vertical blank (no reads) the MMC5 counts them, and the
// third takes it out of the frame.
TEST(Deferral, CatchUpLooksAtThePpuOnceForEveryOwedTickZero) {
    ASSERT_TRUE(ziztest::power_on_image(ziztest::board_image(5, mmc5_mid_frame_unit()), 0));
    ZizMmc5& m = hw_cart.mmc5;
    for (uint8_t align = 0; align < 4; ++align) {
        hw.align = align;
        for (uint32_t first = 0; first < 12; ++first) {
            for (uint32_t n = 1; n <= 40; ++n) {
                ppu.scanline = 245;
                ppu.dot = 10;
                ppu.rd = 0;
                hw_sched.ppu_quiet = 1;
                m.idle_cycles = 0;
                m.in_frame = 1;
                ppu_run_steps(n, static_cast<uint8_t>(first), 100);
                const uint32_t looks = (first + n + 11) / 12 - (first + 11) / 12;
                ASSERT_EQ(m.idle_cycles, std::min(looks, 3u))
                    << "align " << int{align} << ", from tick " << first << ", " << n << " ticks";
                ASSERT_EQ(m.in_frame, looks < 3 ? 1 : 0);
            }
        }
    }
    hw.align = 0;
}

// The MMC5's IRQ may change only at a line start: with it on, the PPU may
// lag over the line starts that cannot reach the IRQ line (or clear a
// pending IRQ) and stops short of the window of the first one that may.
TEST(Deferral, HorizonStopsBeforeTheLineStartThatMayChangeTheMmc5Irq) {
    struct Case {
        uint8_t enable, pending, in_frame, line, irq_line;
        uint32_t passable;
    };
    const Case cases[] = {
        {0, 1, 1, 10, 20, UINT32_MAX},  // IRQ off
        {1, 0, 1, 10, 0, UINT32_MAX},   // line 0 never raises it
        {1, 1, 1, 10, 20, 0},           // pending: the next start may clear it
        {1, 0, 1, 10, 20, 9},           // counting up to it
        {1, 0, 1, 30, 20, 20},          // past it: a new frame, then 20 lines
        {1, 0, 0, 0, 5, 5},             // out of the frame
        {1, 0, 1, 0, 200, 199},
    };
    constexpr int kLine = 341, kFrame = 262 * 341;
    const std::vector<uint8_t> image = ziztest::board_image(5, mmc5_mid_frame_unit());
    ASSERT_TRUE(ziztest::power_on_image(image, 0));
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "enable " << int(k.enable) << " pending " << int(k.pending) << " in frame "
                                        << int(k.in_frame) << " line " << int(k.line) << " IRQ line "
                                        << int(k.irq_line));
        ZizMmc5& m = hw_cart.mmc5;
        m.irq_enable = k.enable;
        m.irq_pending = k.pending;
        m.in_frame = k.in_frame;
        m.line = k.line;
        m.irq_line = k.irq_line;
        ASSERT_EQ(hw_board.row->line_starts_before_irq(), k.passable);
        ppu_power_on();
        ppu.show_bg = ppu.show_spr = ppu.eval_bg = ppu.eval_spr = ppu.instant_bg = ppu.instant_spr = 1;
        ppu.render_count = 5;
        uint32_t longest = 0;
        for (int pos = 0; pos < kFrame; pos += 7) {
            ppu.scanline = static_cast<uint16_t>(pos / kLine);
            ppu.dot = static_cast<uint16_t>(pos % kLine);
            hw_sched.ppu_quiet = 1;
            const uint32_t ticks = ppu_deferrable_ticks();
            if (pos / kLine < 200) longest = std::max(longest, ticks);
            if (k.passable == UINT32_MAX || ticks == 0) continue;
            // The line starts ahead, in order: the first whose window has
            // not ended, then one a line.
            int first = pos / kLine + (pos % kLine > kPpuLineStartAfter ? 1 : 0);
            const int closed = first + static_cast<int>(k.passable);
            const int window_start = closed * kLine - kPpuLineStartBefore;
            ASSERT_LT(pos + static_cast<int>(ticks / 4), window_start)
                << "position " << pos / kLine << "/" << pos % kLine << " lags into the start of line " << closed;
        }
        hw_sched.ppu_quiet = 0;
        if (k.passable == 0) {
            EXPECT_LT(longest, 4u * kLine) << "an IRQ that may change at the next start keeps that start exact";
        } else if (k.passable >= 20) {
            EXPECT_GT(longest, 4u * 15 * kLine) << "a far IRQ line leaves lags over many lines";
        }
    }
    // The image's buffers go with the record this test leaves behind.
    std::free(hw_cart.prg_data);
    std::free(hw_cart.chr_data);
    hw_cart = ZizCart{};
    hw_cart_bind_board();
    ppu_power_on();
}

TEST(BoardSaveLoadMmc5, PictureProgramResumes) {
    const std::vector<uint8_t> image = ziztest::read_file(ZIZ_MMC5_PROGRAM);
    ASSERT_FALSE(image.empty()) << ZIZ_MMC5_PROGRAM;
    expect_resumed_run_matches(image, "MMC5 picture program");
    EXPECT_GT(ziz_cpu_ram()[0x11], 75) << "line IRQs taken";
}

// The benchmark programs that used to leave the bulk paths: a raster
// program that switches rendering off and on, writes a $2006/$2005 pair, a
// palette byte through $2007 and a DMC level on every line; MMC3 line IRQs
// with rendering off below the split (an OAM corruption pending for the
// rest of the frame); a loop polling $2002 and $4015; MMC1 WRAM polled
// mid-frame. Each at every alignment, against the dot-by-dot run.
class QuietPathBench : public testing::TestWithParam<std::tuple<const char*, int>> {};

TEST_P(QuietPathBench, MatchesFullPath) {
    const auto& [name, align] = GetParam();
    const std::filesystem::path path = std::filesystem::path(ZIZ_BENCH_PROGRAMS) / (std::string(name) + ".nes");
    const std::vector<uint8_t> image = ziztest::read_file(path);
    ASSERT_FALSE(image.empty()) << path;
    expect_same(image, align, 30, false, name);
}

INSTANTIATE_TEST_SUITE_P(Programs, QuietPathBench,
                         testing::Combine(testing::Values("bench_raster", "bench_mmc3_scanline", "bench_polling",
                                                          "bench_mmc1_wram"),
                                          testing::Values(0, 1, 2, 3)),
                         [](const testing::TestParamInfo<std::tuple<const char*, int>>& info) {
                             return std::string(std::get<0>(info.param)) + "_align" +
                                    std::to_string(std::get<1>(info.param));
                         });

struct PublicRom {
    const char* path;
    int frames;
    bool press_start;
};

const PublicRom kPublicRoms[] = {
    {"accuracycoin/AccuracyCoin.nes", 700, true},
    {"programs/nes15-NTSC.nes", 240, false},
    {"programs/spritecans.nes", 240, false},
    {"programs/high-hopes.nes", 240, false},
    {"programs/smwstomp.nes", 240, false},
    {"ppu/sprite_hit_tests/09.timing_basics.nes", 200, false},
    {"ppu/sprite_hit_tests/11.edge_timing.nes", 200, false},
    {"ppu/sprite_overflow_tests/3.Timing.nes", 200, false},
    {"ppu/ppu_vbl_nmi/10-even_odd_timing.nes", 200, false},
    {"ppu/oam_read/oam_read.nes", 120, false},
    // Boards whose A12 watch runs with owed steps: MMC3 IRQ timing, MMC1.
    {"mappers/mmc3_test_2/4-scanline_timing.nes", 300, false},
    {"mappers/mmc3_test_2/5-MMC3.nes", 200, false},
    {"cpu/instr_test-v5/all_instrs.nes", 200, false},
};

class QuietPathRom : public testing::TestWithParam<std::tuple<PublicRom, int>> {};

TEST_P(QuietPathRom, MatchesFullPath) {
    ZIZ_REQUIRE_ROMS(roms);
    const auto& [rom, align] = GetParam();
    const std::filesystem::path path = roms / rom.path;
    if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " not present";
    const std::vector<uint8_t> image = ziztest::read_file(path);
    ASSERT_FALSE(image.empty()) << path;
    expect_same(image, align, rom.frames, rom.press_start, rom.path);
}

std::string rom_case_name(const testing::TestParamInfo<std::tuple<PublicRom, int>>& info) {
    std::string name = std::filesystem::path(std::get<0>(info.param).path).stem().string();
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name + "_align" + std::to_string(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(Public, QuietPathRom,
                         testing::Combine(testing::ValuesIn(kPublicRoms), testing::Values(0, 1, 2, 3)),
                         rom_case_name);

}  // namespace
