// Board IRQ counters timed by built programs. Each program sets a counter
// up, makes the write that starts it and then runs a straight slide of NOPs
// placed a known number of cycles after that write; its IRQ handler stores
// the return address, which tells after which NOP the CPU took the IRQ. Two
// builds whose slides start one cycle apart pin the first instruction poll
// that saw the board's IRQ line to one CPU cycle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "cart/cart_record.h"
#include "irq_program.h"
#include "machine/cpu.h"
#include "machine/hw_bus.h"

namespace {

using carttest::BoardProgram;

struct Write {
    uint16_t addr;
    uint8_t value;
};

// A write made `at` cycles after the starting write (its own write cycle).
struct TimedWrite {
    uint32_t at;
    uint16_t addr;
    uint8_t value;
};

struct Counter {
    uint16_t mapper;
    uint8_t sub = 0;
    BoardProgram::Shape shape{};
    bool rendering = false;           // background at $0000, sprites at $1000, NMI off
    std::vector<Write> before{};      // programming, before the starting write
    Write start{};                    // the write that starts the count
    std::vector<TimedWrite> later{};  // in order
};

// Where the IRQ was taken, as the handler stored it.
struct Taken {
    bool irq;
    uint16_t ret;
};

// The handler: TSX; LDA $0102,X; STA $00; LDA $0103,X; STA $01; INC $02;
// then it spins with I set.
constexpr uint16_t kSpinAt = BoardProgram::kHandler + 13;

std::vector<uint8_t> build(const Counter& s, uint32_t window, uint32_t length, uint32_t shift, uint16_t* slide,
                           uint32_t* slide_cycle) {
    BoardProgram p;
    if (s.rendering) {
        p.wait_vblanks(2);  // the PPU takes its registers after warming up
        p.write(0x2000, 0x08).write(0x2001, 0x18);
        p.wait_vblanks(1);  // the count starts in vertical blank
    }
    for (const Write& w : s.before) p.write(w.addr, w.value);
    p.cli().write(s.start.addr, s.start.value).mark();
    for (const TimedWrite& w : s.later) {
        assert(w.at >= p.elapsed() + 6 + 2);
        p.delay(w.at - 6 - p.elapsed());
        p.write(w.addr, w.value);
    }
    assert(window >= p.elapsed());
    p.delay(window + 2 + shift - p.elapsed());  // at least a NOP, so both shifts can be made
    *slide = p.here();
    *slide_cycle = p.elapsed();
    p.nops(length).spin();
    p.handler({0xBA, 0xBD, 0x02, 0x01, 0x85, 0x00, 0xBD, 0x03, 0x01, 0x85, 0x01, 0xE6, 0x02, 0x4C,
               static_cast<uint8_t>(kSpinAt), static_cast<uint8_t>(kSpinAt >> 8)});
    return p.image(s.mapper, s.sub, s.shape);
}

std::optional<Taken> run(const std::vector<uint8_t>& image, uint64_t cycles, uint8_t align) {
    if (!ziztest::power_on_image(image, align)) return std::nullopt;
    const uint64_t end = hw.cycles + cycles;
    while (hw.cycles < end && hw.ram[2] == 0) cpu_interp_step();
    return Taken{hw.ram[2] != 0, static_cast<uint16_t>(hw.ram[0] | hw.ram[1] << 8)};
}

// The first instruction poll that saw the IRQ, in CPU cycles after the
// starting write's cycle, when the IRQ came within [window, window +
// 2 * length); nullopt when none came by the end of the slide. The slide's
// k-th NOP takes cycles `slide_cycle` + 1 + 2k and + 2 + 2k and polls in the
// second, so one build narrows the poll that first saw the IRQ to two
// cycles and the build shifted by one cycle to one.
std::optional<int64_t> measure(const Counter& s, uint32_t window, uint32_t length = 200, uint8_t align = 0) {
    int64_t lo = INT64_MIN, hi = INT64_MAX;
    for (uint32_t shift : {0u, 1u}) {
        uint16_t slide = 0;
        uint32_t slide_cycle = 0;
        const std::optional<Taken> t = run(build(s, window, length, shift, &slide, &slide_cycle), 200000, align);
        if (!t) {
            ADD_FAILURE() << "the image does not load";
            return std::nullopt;
        }
        if (!t->irq) return std::nullopt;
        const int64_t k = static_cast<int64_t>(t->ret) - slide - 1;  // the NOP after which it was taken
        EXPECT_GE(k, 1) << "IRQ taken before the window (return address $" << std::hex << t->ret << ")";
        EXPECT_LT(k + 1, static_cast<int64_t>(length)) << "IRQ taken after the window";
        const int64_t poll = slide_cycle + 2 + 2 * k;
        lo = std::max(lo, poll - 1);
        hi = std::min(hi, poll);
    }
    EXPECT_EQ(lo, hi) << "the two builds disagree";
    return hi;
}

}  // namespace

// Counters clocked by the CPU. `raise` is the board clock call that raises
// the IRQ, counted from the first call after the starting write (call 1),
// as each board's counting rule gives it for the programmed values. The
// board clocks at the start of a CPU cycle and the CPU polls at the start
// of an instruction's last cycle, after the line was sampled, so the first
// poll that sees the IRQ is the one in that very cycle.
TEST(BoardIrqTiming, CpuCycleCounters) {
    struct Case {
        const char* what;
        Counter counter;
        int64_t raise;
    };
    const BoardProgram::Shape k128Eeprom{.prg_ram = 0x10};
    const BoardProgram::Shape kBaJump2{.chr_8k = 0, .prg_ram = 0x70, .chr_ram = 0x07};
    const BoardProgram::Shape kDatach{.chr_8k = 0, .chr_ram = 0x07};
    const std::vector<Write> jaleco_123a = {{0xE000, 0xA}, {0xE001, 3}, {0xE002, 2}, {0xE003, 1}, {0xF000, 0}};
    const Case cases[] = {
        // Bandai: the IRQ when a counted cycle finds 0; the write's own
        // cycle is not counted. $800A reloads the latch (300), $600A keeps
        // the counter written at $600B/$600C (100).
        {"Bandai 16 $800A reloads",
         {.mapper = 16, .before = {{0x800B, 0x2C}, {0x800C, 0x01}, {0x600B, 100}, {0x600C, 0}}, .start = {0x800A, 1}},
         300 + 2},
        {"Bandai 16 $600A keeps the counter",
         {.mapper = 16, .before = {{0x800B, 0x2C}, {0x800C, 0x01}, {0x600B, 100}, {0x600C, 0}}, .start = {0x600A, 1}},
         100 + 2},
        {"Bandai 159",
         {.mapper = 159, .shape = k128Eeprom, .before = {{0x800B, 200}, {0x800C, 0}}, .start = {0x800A, 1}},
         200 + 2},
        {"Bandai 153",
         {.mapper = 153, .shape = kBaJump2, .before = {{0x800B, 150}, {0x800C, 0}}, .start = {0x800A, 1}},
         150 + 2},
        {"Bandai 157 (Datach)",
         {.mapper = 157, .shape = kDatach, .before = {{0x800B, 250}, {0x800C, 0}}, .start = {0x800A, 1}},
         250 + 2},
        // Jaleco: reload $123A; the IRQ when a clock finds the bits under
        // the width mask all 0.
        {"Jaleco 16-bit", {.mapper = 18, .before = jaleco_123a, .start = {0xF001, 0x01}}, 0x123A + 1},
        {"Jaleco 12-bit", {.mapper = 18, .before = jaleco_123a, .start = {0xF001, 0x03}}, 0x23A + 1},
        {"Jaleco 8-bit", {.mapper = 18, .before = jaleco_123a, .start = {0xF001, 0x05}}, 0x3A + 1},
        {"Jaleco 4-bit", {.mapper = 18, .before = jaleco_123a, .start = {0xF001, 0x09}}, 0xA + 1},
        // Namco 163: counts up from $7ED3 and stops at $7FFF.
        {"Namco 163", {.mapper = 19, .before = {{0x5000, 0xD3}}, .start = {0x5800, 0xFE}}, 0x7FFF - 0x7ED3},
        // NTDEC: 4096 counted cycles after $A000, the write's own not
        // counted; a second $A000 write does not start it again, one after
        // $8000 does.
        {"NTDEC", {.mapper = 40, .shape = {.prg_16k = 4}, .start = {0xA000, 0}}, 4096 + 1},
        {"NTDEC second $A000",
         {.mapper = 40, .shape = {.prg_16k = 4}, .start = {0xA000, 0}, .later = {{2000, 0xA000, 0}}},
         4096 + 1},
        {"NTDEC $8000 then $A000",
         {.mapper = 40, .shape = {.prg_16k = 4}, .start = {0xA000, 0}, .later = {{2000, 0x8000, 0}, {2100, 0xA000, 0}}},
         2100 + 4096 + 1},
        // RAMBO-1 in CPU-cycle mode: a clock every fourth cycle from the
        // write; the reload loads latch OR 1, the IRQ one cycle after 0.
        {"RAMBO-1 latch 4", {.mapper = 64, .before = {{0xC000, 4}, {0xE001, 0}}, .start = {0xC001, 1}}, 4 * (5 + 1) + 1},
        {"RAMBO-1 latch 5", {.mapper = 64, .before = {{0xC000, 5}, {0xE001, 0}}, .start = {0xC001, 1}}, 4 * (5 + 1) + 1},
        {"RAMBO-1 latch 6", {.mapper = 64, .before = {{0xC000, 6}, {0xE001, 0}}, .start = {0xC001, 1}}, 4 * (7 + 1) + 1},
        {"800037 latch 20",
         {.mapper = 158, .before = {{0xC000, 20}, {0xE001, 0}}, .start = {0xC001, 1}},
         4 * (21 + 1) + 1},
        // H3001: reload 300 at $9004, counts down to 0 while enabled.
        {"H3001", {.mapper = 65, .before = {{0x9005, 0x01}, {0x9006, 0x2C}, {0x9004, 0}}, .start = {0x9003, 0x80}}, 300},
        // Sunsoft-3 and FME-7: the IRQ when a clock finds 0.
        {"Sunsoft-3", {.mapper = 67, .before = {{0xC800, 0x01}, {0xC800, 0x2C}}, .start = {0xD800, 0x10}}, 300 + 1},
        {"FME-7",
         {.mapper = 69,
          .before = {{0x8000, 14}, {0xA000, 0x2C}, {0x8000, 15}, {0xA000, 0x01}, {0x8000, 13}},
          .start = {0xA000, 0x81}},
         300 + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const uint32_t window = c.raise > 100 ? static_cast<uint32_t>(c.raise - 100) : 0;
        const std::optional<int64_t> poll = measure(c.counter, window);
        ASSERT_TRUE(poll.has_value()) << "no IRQ";
        EXPECT_EQ(*poll, c.raise);
    }
}

namespace {

// A line counter programmed during vertical blank with rendering on
// (background at $0000, sprites at $1000: one A12 rise per line, in the
// sprite fetches from dot 257).
Counter line_counter(uint16_t mapper, std::vector<Write> before, Write start, std::vector<TimedWrite> later = {}) {
    return {.mapper = mapper, .rendering = true, .before = std::move(before), .start = start, .later = std::move(later)};
}

// After the $2002 read that saw the vertical blank: BPL, DEX, BNE, two
// programming writes, CLI and the starting write, whose write cycle ends
// 26 cycles after the read; the read comes 0-6 cycles after the flag rose
// (line 241, dot 1), as the polling loop takes 7 cycles a turn.
constexpr double kStartAfterVblank = 26 + 3;

// The PPU line and dot of a cycle counted from the starting write.
std::pair<int, int> line_and_dot(int64_t cycle) {
    const double dots = (static_cast<double>(cycle) + kStartAfterVblank) * 3 + 1;
    const int64_t d = std::lround(dots);
    return {static_cast<int>((241 + d / 341) % 262), static_cast<int>(d % 341)};
}

}  // namespace

// Counters clocked by PPU A12, timed from the rise that clocks them. The
// MMC3's latch 5 raises its IRQ at the rise in line 4 (reloaded at the
// pre-render line, then one count per line); the TC0690 raises it 22 CPU
// cycles after that rise and the RAMBO-1 two cycles after it, and the
// RAMBO-1 reload loads latch OR 1, so latch 4 counts like latch 5.
TEST(BoardIrqTiming, LineCounters) {
    // Vertical blank to line 4, dot 260, less the start's place after it.
    constexpr uint32_t kAround = 25 * 341 / 3 + 260 / 3 - 29;
    // The MMC3 raises the line in the PPU dot of the rise, which at one of
    // the PPU phases 0 and 1 comes before the CPU cycle's IRQ sample and at
    // the other after it: the earlier sighting is the rise's own cycle.
    const Counter mmc3_latch5 = line_counter(4, {{0xC000, 5}, {0xC001, 0}}, {0xE001, 0});
    const std::optional<int64_t> seen[2] = {measure(mmc3_latch5, kAround - 150, 200, 0),
                                            measure(mmc3_latch5, kAround - 150, 200, 1)};
    ASSERT_TRUE(seen[0] && seen[1]) << "no MMC3 IRQ";
    const int64_t rise = std::min(*seen[0], *seen[1]);
    EXPECT_EQ(std::max(*seen[0], *seen[1]), rise + 1);
    const auto [line, dot] = line_and_dot(rise);
    EXPECT_EQ(line, 4);
    EXPECT_NEAR(dot, 260, 15);
    const std::optional<int64_t> next =
        measure(line_counter(4, {{0xC000, 6}, {0xC001, 0}}, {0xE001, 0}), kAround - 50, 200, 0);
    ASSERT_TRUE(next.has_value()) << "no MMC3 IRQ with latch 6";
    EXPECT_NEAR(static_cast<double>(*next - *seen[0]), 341.0 / 3, 0.7) << "one line later";

    // Ten cycles into the TC0690's delay a write elsewhere leaves the IRQ
    // and $C003 cancels it.
    const uint32_t mid_delay = static_cast<uint32_t>(rise + 10);
    struct Case {
        const char* what;
        Counter counter;
        uint32_t window;
        std::optional<int64_t> after_rise;
    };
    const Case cases[] = {
        {"TC0690", line_counter(48, {{0xC000, 0xFA}, {0xC001, 0}}, {0xC002, 0}), kAround - 150, 22},
        {"TC0690, $8000 during the delay",
         line_counter(48, {{0xC000, 0xFA}, {0xC001, 0}}, {0xC002, 0}, {{mid_delay, 0x8000, 0}}), mid_delay + 4, 22},
        {"TC0690, $C003 during the delay",
         line_counter(48, {{0xC000, 0xFA}, {0xC001, 0}}, {0xC002, 0}, {{mid_delay, 0xC003, 0}}), mid_delay + 4,
         std::nullopt},
        {"RAMBO-1 latch 5", line_counter(64, {{0xC000, 5}, {0xC001, 0}}, {0xE001, 0}), kAround - 150, 2},
        {"RAMBO-1 latch 4", line_counter(64, {{0xC000, 4}, {0xC001, 0}}, {0xE001, 0}), kAround - 150, 2},
        {"800037 latch 4", line_counter(158, {{0xC000, 4}, {0xC001, 0}}, {0xE001, 0}), kAround - 150, 2},
    };
    for (const Case& c : cases)
        for (uint8_t align : {0, 1}) {
            SCOPED_TRACE(::testing::Message() << c.what << ", PPU phase " << int{align});
            const std::optional<int64_t> poll = measure(c.counter, c.window, 200, align);
            EXPECT_EQ(poll.has_value(), c.after_rise.has_value());
            if (poll && c.after_rise) {
                EXPECT_EQ(*poll - rise, *c.after_rise);
            }
        }
}
