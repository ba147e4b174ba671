// Hook sites fired end to end on a small program, and native dispatch,
// through the tests' own native index (see test_index.cpp).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "diag/ring.h"
#include "machine/cpu.h"
#include "machine/hw_bus.h"
#include "machine/machine.h"
#include "runtime/hooks.h"
#include "runtime/mod_registry.h"
#include "runtime/native_index.h"
#include "runtime/run.h"
#include "runtime/test_program.h"
#include "support/test_support.h"

namespace {

// Runs a small NROM program with plug-ins attached to its hook sites, and checks when they fire,
// how their result steers the CPU, and when translated code replaces the interpreter. Hook tests
// register with add, call validate_quietly, then run a frame or fire a site by hand, and read
// counters, RAM and statistics. The Dispatch tests reuse that fixture, park the CPU in a NOP loop
// and compare cycle and miss counts. CPU, cartridge mapping and run switches are globals, so the
// fixture or the test has to put back what it changes.
struct Calls {
    int hit = 0, other = 0, a = 0, b = 0, counted = 0;
    uint16_t last_pc = 0;
};
// Plug-ins are plain function pointers that receive only the pc, so their counts have to go to a
// global, which SetUp clears.
Calls g;

// Returning 1 claims the call: the routine at the site is skipped and its return is emulated,
// without the plug-in touching the pc.
int hit_handled(uint16_t pc) {
    ++g.hit;
    g.last_pc = pc;
    return 1;
}
// Returning 0 with the pc unchanged lets the site's own instruction run.
int hit_declined(uint16_t) {
    ++g.hit;
    return 0;
}
int other_handled(uint16_t) {
    ++g.other;
    return 1;
}
// Returns 0 although it moves the pc, so the changed pc alone has to keep later plug-ins from
// running.
int a_moves_pc(uint16_t) {
    ++g.a;
    cpu.pc = rtprog::kAnon + 4;  // straight to the routine's RTS
    return 0;
}
int b_counts(uint16_t) {
    ++g.b;
    return 0;
}
int counted(uint16_t) {
    ++g.counted;
    return 0;
}

// Index -1 gives the totals over the sites. The struct starts zeroed, so an index past the last
// site reads as zeros even if the call leaves it untouched.
ZizHookStats stats(int index) {
    ZizHookStats s{};
    ziz_hooks_stats(index, &s);
    return s;
}

class Hooks : public testing::Test {
protected:
    void SetUp() override {
        g = {};
        nes_mod_function_hooks_reset();
        ziz_hooks_suspend(false);
        ziz_run_native = 1;
        const std::vector<uint8_t> img = ziztest::make_nrom_program(rtprog::code());
        ASSERT_TRUE(ziz_load_ines(img.data(), img.size()));
        // Must be set before power-on. Several tests take a zero in RAM as proof that a routine
        // never stored its value.
        ziz_ram_init = 1;  // RAM starts zeroed
        ziz_power_on(0);
        ziz_run_power_on();
    }
    void TearDown() override {
        ziz_ram_init = 0;
        // Validating the emptied registry drops the plug-ins attached to the sites, so none
        // carries over into the next test.
        nes_mod_function_hooks_reset();
        ziz_hooks_validate();
        // In Dispatch tests this points into miss_, which is destroyed with the fixture.
        ziz_run_miss = nullptr;
        ziz_run_native = 1;
    }
    // A plug-in must be both registered and enabled to be called, and validation must follow to
    // match it against the declared sites.
    static void add(const char* name, uint16_t address, NesModFunctionFn fn) {
        ASSERT_EQ(nes_mod_register_function_entry_plugin(name, address, fn), 1);
        ASSERT_EQ(nes_mod_set_function_hook_enabled(name, true), 1);
    }
    // Captures stderr so that messages can be compared exactly. The captured text is fetched even
    // when err is null, because that call also ends the capture.
    static bool validate_quietly(std::string* err = nullptr) {
        testing::internal::CaptureStderr();
        const bool ok = ziz_hooks_validate();
        const std::string text = testing::internal::GetCapturedStderr();
        if (err) *err = text;
        return ok;
    }
    static uint8_t ram(uint16_t a) { return hw.ram[a]; }
};

TEST_F(Hooks, HandledPluginReturnsForTheRoutine) {
    add("t.hit", rtprog::kHit, hit_handled);
    ASSERT_TRUE(validate_quietly());
    EXPECT_EQ(ziz_hooks_armed, 1);
    // Taken before the frames run, so that earlier events of this kind do not count.
    const uint64_t events0 = ziz_ring_kind_total(28);
    ziz_run_frame();
    ziz_run_frame();

    EXPECT_EQ(g.hit, 1);
    EXPECT_EQ(g.last_pc, rtprog::kHit);
    EXPECT_EQ(ram(0x00), 0x00) << "the hooked routine did not run";
    EXPECT_EQ(ram(0x03), 0x22) << "the routine before it ran";
    EXPECT_EQ(ram(0x04), 0x33) << "the emulated return continued the caller";
    EXPECT_EQ(ram(0x01), 0x33);
    EXPECT_EQ(stats(0).callbacks, 1u);
    EXPECT_EQ(stats(0).handled, 1u);

    EXPECT_EQ(ziz_ring_kind_total(28), events0 + 1);
    ZizRingEvent e{};
    // Walks back from the newest event. The bound is tested before the decrement takes effect, so
    // with a total of 10 the first index read is 9, and the oldest event is still read. If no
    // event matches, e keeps another kind and the assertion below fails.
    uint64_t n = ziz_ring_total();
    while (n-- > ziz_ring_oldest() && ziz_ring_get(n, e) && e.kind != 28) {
    }
    ASSERT_EQ(e.kind, 28);
    EXPECT_EQ(e.a, rtprog::kHit);
    EXPECT_EQ(e.b, 1u << 16 | 0u);
    EXPECT_EQ(e.value, 1u);
}

TEST_F(Hooks, ContentCheckRefusesASiteWithOtherBytes) {
    add("t.hit", rtprog::kHit, hit_handled);
    add("t.other", rtprog::kOther, other_handled);
    // Validation passes although the bytes at kOther differ: the content is compared when the site
    // is reached, and counted there as a mismatch.
    ASSERT_TRUE(validate_quietly());
    ziz_run_frame();

    EXPECT_EQ(g.other, 0);
    EXPECT_EQ(ram(0x03), 0x22) << "the mismatching site's routine ran normally";
    EXPECT_EQ(stats(1).mismatches, 1u);
    EXPECT_EQ(stats(1).callbacks, 0u);
    EXPECT_EQ(stats(-1).mismatches, 1u);
    EXPECT_EQ(g.hit, 1) << "the matching site still fires";
    EXPECT_EQ(stats(-1).callbacks, 1u);
    EXPECT_EQ(stats(-1).handled, 1u);
    EXPECT_EQ(stats(3).callbacks + stats(3).mismatches + stats(3).handled, 0u) << "past the last site";
}

// After a refusal the pc still stands on the site, so it would be due again at once;
// ziz_hook_passed marks it as done, as DueTestAndArming shows.
TEST_F(Hooks, DecliningPluginRunsTheSiteOnce) {
    add("t.hit", rtprog::kHit, hit_declined);
    ASSERT_TRUE(validate_quietly());
    ziz_run_frame();
    EXPECT_EQ(g.hit, 1) << "the passed site does not fire again before its instruction";
    EXPECT_EQ(ram(0x00), 0x11);
    EXPECT_EQ(stats(0).handled, 0u);
}

TEST_F(Hooks, PluginThatMovesThePcStopsTheOthers) {
    add("a", rtprog::kAnon, a_moves_pc);
    add("b", rtprog::kAnon, b_counts);
    ASSERT_TRUE(validate_quietly());
    ziz_run_frame();
    EXPECT_EQ(g.a, 1);
    EXPECT_EQ(g.b, 0);
    EXPECT_EQ(ram(0x04), 0x00) << "the routine body was skipped";
    // $01 ends as 0x33 when the routine body runs, as in the first test, so 0x11 shows that the
    // caller went on without it.
    EXPECT_EQ(ram(0x01), 0x11) << "its RTS returned to the caller";
}

TEST_F(Hooks, NinthPluginAtASiteIsRefused) {
    for (int i = 0; i < 9; ++i) add(("p" + std::to_string(i)).c_str(), rtprog::kAnon, counted);
    std::string err;
    EXPECT_FALSE(validate_quietly(&err));
    // Compared exactly, including the two spaces before the address.
    EXPECT_EQ(err, "[ziz hooks] more than 8 plugins at site  $8040\n");
    EXPECT_EQ(ziz_hooks_armed, 0);

    cpu.pc = rtprog::kAnon;
    // Firing directly bypasses the armed flag, which the failed validation left at 0. The callback
    // returns 0 and leaves the pc alone, so nothing ends the chain before the eighth.
    ziz_hooks_fire(rtprog::kAnon);
    EXPECT_EQ(g.counted, 8) << "the first eight stay attached";
}

TEST_F(Hooks, ValidationReportsPluginsWithoutASite) {
    // One byte off a declared site whose name is known gives two messages, the first naming the
    // right address; the unknown name below gives only one.
    add("t.hit", rtprog::kHit + 1, hit_handled);
    add("stray", 0x9999, hit_handled);
    std::string err;
    EXPECT_FALSE(validate_quietly(&err));
    EXPECT_EQ(err,
              "[ziz hooks] plugin t.hit registered at $8021, but game.toml declares that site at $8020\n"
              "[ziz hooks] plugin t.hit registered at $8021: this program declares no such [[mod_function_hook]] "
              "site (game.toml)\n"
              "[ziz hooks] plugin stray registered at $9999: this program declares no such [[mod_function_hook]] "
              "site (game.toml)\n");
    EXPECT_EQ(ziz_hooks_armed, 0);
}

TEST_F(Hooks, HandledCallPopsTheCallersReturnAddress) {
    add("t.hit", rtprog::kHit, hit_handled);
    ASSERT_TRUE(validate_quietly());
    cpu.pc = rtprog::kHit;
    // As in a 6502 RTS, S is raised before each pull: low byte 0x34 from $01FE, high byte 0x12
    // from $01FF. That makes 0x1234, plus one is 0x1235, and S ends at 0xFF.
    cpu.s = 0xFD;
    hw.ram[0x1FE] = 0x34;
    hw.ram[0x1FF] = 0x12;
    // A pending interrupt or reset makes a site not due, so leftovers from power-on must be
    // cleared first.
    cpu.nmi_take = cpu.irq_take = cpu.reset_pending = 0;
    ASSERT_TRUE(ziz_hooks_due(rtprog::kHit));
    ziz_hooks_fire(rtprog::kHit);
    EXPECT_EQ(cpu.pc, 0x1235);
    EXPECT_EQ(cpu.s, 0xFF);
}

TEST_F(Hooks, DueTestAndArming) {
    add("t.hit", rtprog::kHit, hit_handled);
    ASSERT_TRUE(validate_quietly());
    cpu.nmi_take = cpu.irq_take = cpu.reset_pending = 0;
    // -1 matches no 16-bit address, so no site counts as already passed.
    ziz_hook_passed = -1;
    EXPECT_TRUE(ziz_hooks_due(rtprog::kHit));
    EXPECT_TRUE(ziz_hooks_due(rtprog::kOther)) << "a declared site is tested even without plug-ins";
    EXPECT_FALSE(ziz_hooks_due(rtprog::kHit + 1));
    for (uint8_t* flag : {&cpu.nmi_take, &cpu.irq_take, &cpu.reset_pending}) {
        *flag = 1;
        EXPECT_FALSE(ziz_hooks_due(rtprog::kHit));
        *flag = 0;
    }
    ziz_hook_passed = rtprog::kHit;
    EXPECT_FALSE(ziz_hooks_due(rtprog::kHit));

    // No validation follows the switch; the armed flag has to follow the registry by itself, and
    // disarming also forgets the passed site.
    nes_mod_set_function_hook_enabled("t.hit", false);
    EXPECT_EQ(ziz_hooks_armed, 0) << "the registry listener disarms";
    EXPECT_EQ(ziz_hook_passed, -1);
    nes_mod_set_function_hook_enabled("t.hit", true);
    EXPECT_EQ(ziz_hooks_armed, 1);
    ziz_hooks_suspend(true);
    EXPECT_EQ(ziz_hooks_armed, 0);
    ziz_hooks_suspend(false);
    EXPECT_EQ(ziz_hooks_armed, 1);
}

TEST_F(Hooks, DisabledPluginIsNotCalled) {
    add("t.hit", rtprog::kHit, hit_handled);
    add("a", rtprog::kAnon, a_moves_pc);
    ASSERT_TRUE(validate_quietly());
    // Switched off after validation while t.hit stays on, so this covers more than the disarming
    // that follows when the last plug-in goes.
    nes_mod_set_function_hook_enabled("a", false);
    ziz_run_frame();
    EXPECT_EQ(g.a, 0);
    EXPECT_EQ(ram(0x04), 0x33);
}

class Dispatch : public Hooks {
protected:
    void SetUp() override {
        Hooks::SetUp();
        ASSERT_TRUE(validate_quietly());
        ziz_run_frame();  // reset, then the program parks at $800B
        cpu.pc = rtprog::kNopStart;
        // Installed after the first frame so that its misses are not counted. The vector must not
        // be resized while ziz_run_miss points into it.
        miss_.assign(ziz_run_miss_slots(), 0);
        ziz_run_miss = miss_.data();
    }
    uint32_t misses(uint16_t a) const { return miss_[ziz_run_miss_index(a)]; }
    std::vector<uint32_t> miss_;
};

TEST_F(Dispatch, TranslatedEntriesRunNatively) {
    const uint64_t native0 = ziz_run_native_cycles, rom0 = ziz_run_interp_rom_cycles;
    rtprog::chunk_calls = 0;
    ziz_run_frame();
    // The JMP at kNopEnd has no translation and misses once per pass, so its misses count the
    // loops. The tolerances below allow for a loop cut by the end of the frame: at most 32 native
    // cycles or 16 chunk calls.
    const uint32_t loops = misses(rtprog::kNopEnd);
    ASSERT_GT(loops, 100u);
    EXPECT_EQ(misses(rtprog::kNopStart), 0u);
    EXPECT_EQ(misses(rtprog::kNopStart + 5), 0u);
    // Each loop: 16 translated NOPs of 2 cycles, one interpreted JMP of 3.
    EXPECT_NEAR(static_cast<double>(ziz_run_native_cycles - native0), 32.0 * loops, 40.0);
    EXPECT_NEAR(static_cast<double>(ziz_run_interp_rom_cycles - rom0), 3.0 * loops, 6.0);
    EXPECT_NEAR(static_cast<double>(rtprog::chunk_calls), 16.0 * loops, 20.0);
}

TEST_F(Dispatch, StaleHookStopDoesNotBlockNativeCode) {
    // Native code stopped at a site just as the frame ended, and the game
    // disabled its plug-ins before the next frame.
    ASSERT_EQ(ziz_hooks_armed, 0);
    ziz_hook_hit = 1;
    const uint64_t native0 = ziz_run_native_cycles;
    ziz_run_frame();
    EXPECT_GT(ziz_run_native_cycles, native0);
}

TEST_F(Dispatch, InterpretOnlyIgnoresTheIndex) {
    ziz_run_native = 0;
    rtprog::chunk_calls = 0;
    const uint64_t native0 = ziz_run_native_cycles;
    ziz_run_frame();
    EXPECT_EQ(rtprog::chunk_calls, 0);
    EXPECT_EQ(ziz_run_native_cycles, native0);
    EXPECT_GT(misses(rtprog::kNopStart), 100u);
    // Both ends of the loop miss once per pass; the frame may end between them, hence the
    // difference of one.
    EXPECT_NEAR(static_cast<double>(misses(rtprog::kNopStart)), misses(rtprog::kNopEnd), 1.0);
}

TEST_F(Dispatch, EntryNeedsAStableRomMapping) {
    EXPECT_TRUE(ziz_native_has(rtprog::kNopStart));
    // The translated range is half open: the last NOP has an entry, the JMP at kNopEnd has none.
    EXPECT_TRUE(ziz_native_has(rtprog::kNopEnd - 1));
    EXPECT_FALSE(ziz_native_has(rtprog::kNopEnd));
    EXPECT_FALSE(ziz_native_has(rtprog::kHit));
    EXPECT_FALSE(ziz_native_has(rtprog::kNopStart & 0x0FFF)) << "the same offset in RAM";
    const uint32_t saved = hw_cart.prg_off[1];
    // The first two values keep the valid offset and add only a flag, so the flag alone must cause
    // the refusal. The third is a plain offset to bank 33, 0x21000.
    for (uint32_t off : {saved | kHwPrgWram, saved | kHwPrgOpen, 33u << 12}) {
        hw_cart.prg_off[1] = off;
        EXPECT_FALSE(ziz_native_has(rtprog::kNopStart)) << std::hex << off;
    }
    hw_cart.prg_off[1] = saved;
}

// An index has one row per 4 KB bank of its image, however many: the lookup
// reaches its last row and nothing past it (here a filled row that lies right
// behind the index in memory).
template <size_t Banks>
struct GuardedIndex {
    // Every slot starts empty, so a lookup can succeed only through an entry the test copied in.
    ZizViewEntry rows[Banks][kZizViewSlots] = {};
    ZizViewEntry behind[kZizViewSlots] = {};
};

TEST_F(Dispatch, LookupCoversEveryBankOfTheIndexAndNoMore) {
    // A real entry that covers kNopStart. It goes into slot 1 of each filled row because the slot
    // depends on the address, not on the bank.
    const ZizViewEntry nop = VIEWS[1][1];
    ASSERT_NE(nop.bits, nullptr);
    auto small = std::make_unique<GuardedIndex<32>>();
    auto large = std::make_unique<GuardedIndex<64>>();
    for (uint32_t b : {0u, 31u}) small->rows[b][1] = nop;
    for (uint32_t b : {0u, 31u, 32u, 63u}) large->rows[b][1] = nop;
    small->behind[1] = nop;
    large->behind[1] = nop;
    struct Row {
        uint32_t bank;
        bool in_small, in_large;
    };
    const Row rows[] = {{0, true, true}, {31, true, true}, {32, false, true}, {63, false, true}, {64, false, false}};
    const uint32_t saved = hw_cart.prg_off[1];
    for (const Row& r : rows) {
        // The bank sits above the 12 offset bits. Bank 32 in the small index, or 64 in the large
        // one, would land on the filled row behind it, so a missing bounds check would wrongly
        // report an entry.
        hw_cart.prg_off[1] = r.bank << 12;
        EXPECT_EQ(ziz_native_has_in(small->rows, rtprog::kNopStart), r.in_small) << "32 banks, bank " << r.bank;
        EXPECT_EQ(ziz_native_has_in(large->rows, rtprog::kNopStart), r.in_large) << "64 banks, bank " << r.bank;
    }
    hw_cart.prg_off[1] = saved;
}

}  // namespace
