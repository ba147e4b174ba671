// Translated code against the interpreter, cycle by cycle: every opcode in
// several operand forms, from several register and memory states, with an
// NMI, an IRQ, a DMA or the frame end arriving after each cycle, and with
// hooks armed. The program is diff_program.h, translated by ziz_gen at build
// time; the native side runs through ziz_native_run like the dispatcher.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "apu/apu.h"
#include "diag/trace.h"
#include "diff_program.h"
#include "machine/cpu.h"
#include "machine/hw_bus.h"
#include "machine/machine.h"
#include "runtime/hooks.h"
#include "runtime/mod_registry.h"
#include "runtime/native_index.h"
#include "runtime/run.h"
#include "runtime/snapshot.h"
#include "support/test_support.h"

namespace {

struct Rec {
    uint16_t addr;
    uint8_t value, data_bus;
    char kind;
    uint8_t dma, halt, last;
    bool operator==(const Rec&) const = default;
};

enum class Inject { kNone, kNmi, kIrq, kDma, kFrameDone };

std::vector<Rec> g_recs;
Inject g_inject = Inject::kNone;
int g_inject_at = -1;

void on_cycle(const ZizTraceCycle& c) {
    if (static_cast<int>(g_recs.size()) == g_inject_at) {
        switch (g_inject) {
            case Inject::kNmi: cpu.nmi_pending = 1; break;
            case Inject::kIrq: apu.dmc_irq = 1; break;
            case Inject::kDma:
                apu.oam_dma_page = 0x03;
                apu.oam_dma_index = 0;
                apu.oam_dma = 1;
                apu.oam_dma_first = 1;
                break;
            case Inject::kFrameDone: hw_frame_done = 1; break;
            case Inject::kNone: break;
        }
    }
    g_recs.push_back({c.address, c.value, c.data_bus, c.kind, c.is_dma, c.is_halt, c.last});
}

struct Outcome {
    std::vector<Rec> recs;
    ZizCpu cpu;
    uint64_t cycles;
    int native_calls;
    int32_t hook_passed;
    uint8_t hook_hit;
};

struct State {
    uint8_t a, x, y, s, p;
    uint32_t ram_seed;
};

const diffprog::Layout& layout() {
    static const diffprog::Layout l;
    return l;
}

class NativeDiff : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(ziztest::power_on_image(layout().image()));
        snap_ = ziz_snapshot_new();
        ASSERT_NE(snap_, nullptr);
        ziz_snapshot_take(snap_);
    }
    static void TearDownTestSuite() {
        ziz_snapshot_free(snap_);
        snap_ = nullptr;
    }

    // Puts the machine in the case's state: registers, RAM, and the stack
    // and pointers that steer control flow onto JAMs.
    static void prepare(const diffprog::Case& c, const State& st) {
        ziz_snapshot_restore(snap_);
        cpu.pc = c.addr;
        cpu.a = st.a;
        cpu.x = st.x;
        cpu.y = st.y;
        cpu.s = st.s;
        cpu_set_p(st.p);
        cpu.nmi_pending = cpu.nmi_take = cpu.irq_take = cpu.reset_pending = cpu.jammed = 0;
        std::mt19937 rng(st.ram_seed);
        for (uint8_t& b : hw.ram) b = static_cast<uint8_t>(rng());
        auto put16 = [](uint16_t at, uint16_t v) {
            hw.ram[at & 0x7FF] = static_cast<uint8_t>(v);
            hw.ram[(at + 1) & 0x7FF] = static_cast<uint8_t>(v >> 8);
        };
        const uint16_t target = diffprog::kFarTarget;
        put16(0x0200, target);
        hw.ram[0x00FF] = static_cast<uint8_t>(target);  // JMP ($10FF): $00FF and $0000
        hw.ram[0x0000] = static_cast<uint8_t>(target >> 8);
        const uint8_t s = cpu.s;
        if (kCpuOps[c.bytes[0]].kind == CpuKind::RTS) {
            hw.ram[0x100 | static_cast<uint8_t>(s + 1)] = static_cast<uint8_t>(target - 1);
            hw.ram[0x100 | static_cast<uint8_t>(s + 2)] = static_cast<uint8_t>((target - 1) >> 8);
        } else if (kCpuOps[c.bytes[0]].kind == CpuKind::RTI) {
            hw.ram[0x100 | static_cast<uint8_t>(s + 2)] = static_cast<uint8_t>(target);
            hw.ram[0x100 | static_cast<uint8_t>(s + 3)] = static_cast<uint8_t>(target >> 8);
        }
        hw_frame_done = 0;
        ziz_hooks_armed = 0;
        ziz_hook_hit = 0;
        ziz_hook_passed = -1;
    }

    // Runs to the jam (or the frame end) natively where translated code
    // exists, or with the interpreter only.
    static Outcome run(bool native, Inject inject, int at) {
        g_recs.clear();
        g_inject = inject;
        g_inject_at = at;
        ziz_trace_enabled = 1;
        ziz_trace_set_cycle_hook(on_cycle);
        Outcome o{};
        for (int step = 0; step < 64 && !cpu.jammed && !hw_frame_done && !ziz_hook_hit; ++step) {
            if (native && ziz_native_has(cpu.pc)) {
                ziz_native_run();
                ++o.native_calls;
            } else {
                cpu_interp_step();
            }
        }
        ziz_trace_enabled = 0;
        ziz_trace_set_cycle_hook(nullptr);
        o.recs = g_recs;
        o.cpu = cpu;
        o.cycles = hw.cycles;
        o.hook_passed = ziz_hook_passed;
        o.hook_hit = ziz_hook_hit;
        return o;
    }

    static std::string describe(const diffprog::Case& c, const State& st, Inject inject, int at) {
        char buf[160];
        std::snprintf(buf, sizeof buf, "$%04X: %02X %02X %02X  A=%02X X=%02X Y=%02X S=%02X P=%02X  inject %d at %d",
                      c.addr, c.bytes[0], c.length > 1 ? c.bytes[1] : 0, c.length > 2 ? c.bytes[2] : 0, st.a, st.x,
                      st.y, st.s, st.p, static_cast<int>(inject), at);
        return buf;
    }

    static void expect_same(const Outcome& n, const Outcome& i, const std::string& what) {
        ASSERT_EQ(n.recs.size(), i.recs.size()) << what;
        for (size_t k = 0; k < n.recs.size(); ++k) {
            const Rec& a = n.recs[k];
            const Rec& b = i.recs[k];
            ASSERT_EQ(a, b) << what << "\n  cycle " << k << ": native " << a.kind << " $" << std::hex << a.addr
                            << "=" << +a.value << " db=" << +a.data_bus << " last=" << +a.last << " dma=" << +a.dma
                            << ", interpreter " << b.kind << " $" << b.addr << "=" << +b.value
                            << " db=" << +b.data_bus << " last=" << +b.last << " dma=" << +b.dma;
        }
        ASSERT_EQ(0, std::memcmp(&n.cpu, &i.cpu, sizeof(ZizCpu)))
            << what << "\n  native PC=" << std::hex << n.cpu.pc << " A=" << +n.cpu.a << " X=" << +n.cpu.x
            << " S=" << +n.cpu.s << ", interpreter PC=" << i.cpu.pc << " A=" << +i.cpu.a << " X=" << +i.cpu.x
            << " S=" << +i.cpu.s;
        ASSERT_EQ(n.cycles, i.cycles) << what;
    }

    // Both ways from the same state; returns the cycle count of the run.
    static size_t compare(const diffprog::Case& c, const State& st, Inject inject, int at, size_t* runs) {
        prepare(c, st);
        const Outcome ref = run(false, inject, at);
        prepare(c, st);
        const Outcome nat = run(true, inject, at);
        ++*runs;
        const std::string what = describe(c, st, inject, at);
        EXPECT_GT(nat.native_calls, 0) << what;
        expect_same(nat, ref, what);
        return ref.recs.size();
    }

    static std::vector<State> states() {
        return {
            {0x00, 0x00, 0x00, 0xFD, 0x24, 1},  // I set
            {0xFF, 0xFF, 0xFF, 0x00, 0xC3, 2},  // all ones, S at the bottom
            {0x5A, 0x57, 0xFF, 0x80, 0x08, 3},  // D set, I clear
            {0x80, 0x5B, 0x10, 0x01, 0x41, 4},  // I clear
            {0x9B, 0x5A, 0xE0, 0xFF, 0x00, 5},
        };
    }

    static ZizSnapshot* snap_;
};

ZizSnapshot* NativeDiff::snap_ = nullptr;

// The whole matrix: every case from every state, plain and with an NMI or
// IRQ arriving after each of its cycles, DMA for the unstable stores, and
// the frame end after each cycle.
TEST_F(NativeDiff, EveryOpcodeMatchesTheInterpreterCycleForCycle) {
    size_t runs = 0;
    std::vector<bool> opcodes(256, false);
    for (const diffprog::Case& c : layout().cases) {
        if (c.addr == layout().hook_site) continue;
        opcodes[c.bytes[0]] = true;
        for (const State& st : states()) {
            const size_t n = compare(c, st, Inject::kNone, -1, &runs);
            if (HasFatalFailure()) return;
            const bool unstable = kCpuOps[c.bytes[0]].kind == CpuKind::SHX;
            for (int at = 0; at <= static_cast<int>(n); ++at) {
                for (Inject k : {Inject::kNmi, Inject::kIrq, Inject::kFrameDone}) {
                    compare(c, st, k, at, &runs);
                    if (HasFatalFailure()) return;
                }
                if (unstable) {
                    compare(c, st, Inject::kDma, at, &runs);
                    if (HasFatalFailure()) return;
                }
            }
        }
    }
    for (int op = 0; op < 256; ++op) EXPECT_TRUE(opcodes[op]) << "opcode " << op << " not covered";
    std::printf("[ differential ] %zu cases, %zu native/interpreter run pairs\n", layout().cases.size(), runs);
}

// The two modes share their arithmetic, so agreeing with each other says
// nothing about it: ADC and SBC (immediate) in both modes against sums
// worked out here in plain signed and unsigned integers.
TEST_F(NativeDiff, AddAndSubtractMatchIntegerArithmeticInBothModes) {
    size_t checked = 0;
    for (const diffprog::Case& c : layout().cases) {
        const bool add = c.bytes[0] == 0x69;
        if (!add && c.bytes[0] != 0xE9) continue;
        const uint8_t m = c.bytes[1];
        for (const uint8_t a : {0x00, 0x01, 0x50, 0x7F, 0x80, 0xFF}) {
            for (const int carry : {0, 1}) {
                const int borrow = 1 - carry;
                const int wide = add ? a + m + carry : a - m - borrow;
                const int sa = static_cast<int8_t>(a), sm = static_cast<int8_t>(m);
                const int signed_result = add ? sa + sm + carry : sa - sm - borrow;
                const uint8_t result = static_cast<uint8_t>(wide);
                const bool want_c = add ? wide > 0xFF : wide >= 0;
                const bool want_v = signed_result < -128 || signed_result > 127;
                const State st{a, 0x00, 0x00, 0xFD, static_cast<uint8_t>(0x24 | carry), 1};
                for (const bool native : {false, true}) {
                    prepare(c, st);
                    const Outcome o = run(native, Inject::kNone, -1);
                    const std::string what = describe(c, st, Inject::kNone, -1) + (native ? " native" : " interpreted");
                    EXPECT_EQ(o.cpu.a, result) << what;
                    EXPECT_EQ(o.cpu.c, want_c) << what;
                    EXPECT_EQ(o.cpu.v, want_v) << what;
                    EXPECT_EQ(o.cpu.n, result >> 7) << what;
                    EXPECT_EQ(o.cpu.z, result == 0) << what;
                    if (native) {
                        EXPECT_GT(o.native_calls, 0) << what;
                    }
                    ++checked;
                }
            }
        }
    }
    EXPECT_EQ(checked, 2u * 3 * 6 * 2 * 2);  // both opcodes, three operands
}

// Untraced, in the frame runner's deferred mode, translated code runs whole
// instructions, and the fetches ahead of other accesses, in one step
// wherever the bus has room. Every case, from a just-synced PPU and with
// steps already owed, ends as the interpreter leaves it with every cycle on
// the bus.
TEST_F(NativeDiff, OneStepFormsLeaveTheStateTheBusCyclesDo) {
    struct End {
        ZizCpu cpu;
        uint64_t cycles, hw, mem;
    };
    // Two bus cycles first (so the APU has counted its idle run and PPU
    // steps are owed), then with `synced` the PPU brought up to date.
    auto run_deferred = [](bool native, bool synced) {
        hw_sched.lazy = 1;
        hw_sched.ppu_horizon = 0;
        for (int i = 0; i < 2; ++i) {
            hw_cycle_start(cpu.pc, kHwCycleRead);
            hw_read_rom(cpu.pc, 0x02);
            hw_cycle_finish(0);
        }
        if (synced) hw_ppu_sync();
        cpu_interp_set_light_cycles(false);
        for (int step = 0; step < 64 && !cpu.jammed; ++step) {
            if (native && ziz_native_has(cpu.pc))
                ziz_native_run();
            else
                cpu_interp_step();
        }
        cpu_interp_set_light_cycles(true);
        hw_lazy_end();
        return End{cpu, hw.cycles, ziz_hw_state_hash(), ziz_mem_state_hash()};
    };
    size_t runs = 0;
    for (const diffprog::Case& c : layout().cases) {
        if (c.addr == layout().hook_site) continue;
        for (const State& st : states()) {
            for (const bool synced : {false, true}) {
                prepare(c, st);
                const End ref = run_deferred(false, synced);
                prepare(c, st);
                const End nat = run_deferred(true, synced);
                const std::string what = describe(c, st, Inject::kNone, -1) + (synced ? " (PPU synced)" : "");
                ASSERT_EQ(0, std::memcmp(&nat.cpu, &ref.cpu, sizeof(ZizCpu))) << what;
                ASSERT_EQ(nat.cycles, ref.cycles) << what;
                ASSERT_EQ(nat.hw, ref.hw) << what;
                ASSERT_EQ(nat.mem, ref.mem) << what;
                ++runs;
            }
        }
    }
    EXPECT_GT(runs, 6000u);
}

// An instruction run in one step that goes on to another such instruction
// tests only the room left, not the conditions again. A loop of them,
// started at many distances from the frame's end, stops where the
// interpreter stops (the room runs out where the PPU must catch up) and
// leaves the same machine.
TEST_F(NativeDiff, ChainedOneStepFormsStopWhereTheInterpreterDoes) {
    struct End {
        ZizCpu cpu;
        uint64_t cycles, hw, mem;
        uint8_t frame_done;
    };
    const diffprog::Case chain{layout().chain_site, {0xA2, 0xC8, 0xA5}, 2};
    // Bus cycles before the loop starts; returns how many ran before the
    // frame ended (all of them if it did not).
    auto lead_in = [](int lead) {
        hw_sched.lazy = 1;
        hw_sched.ppu_horizon = 0;
        int i = 0;
        for (; i < lead && !hw_frame_done; ++i) {
            hw_cycle_start(cpu.pc, kHwCycleRead);
            hw_read_rom(cpu.pc, 0xA2);
            hw_cycle_finish(0);
        }
        return i;
    };
    prepare(chain, states()[0]);
    const int to_frame_end = lead_in(40000);
    hw_lazy_end();
    ASSERT_LT(to_frame_end, 40000);
    auto run_from = [&](bool native, int lead) {
        prepare(chain, states()[0]);
        lead_in(lead);
        cpu_interp_set_light_cycles(false);
        int native_calls = 0;
        for (int step = 0; step < 2000 && !cpu.jammed && !hw_frame_done; ++step) {
            if (native && ziz_native_has(cpu.pc)) {
                ziz_native_run();
                ++native_calls;
            } else {
                cpu_interp_step();
            }
        }
        cpu_interp_set_light_cycles(true);
        hw_lazy_end();
        EXPECT_TRUE(!native || native_calls > 0);
        return End{cpu, hw.cycles, ziz_hw_state_hash(), ziz_mem_state_hash(), hw_frame_done};
    };
    int ended_in_frame = 0;
    // The loop takes 2 + 200 * 13 - 1 cycles.
    for (int lead = to_frame_end - 2700; lead < to_frame_end; lead += 37) {
        const End ref = run_from(false, lead);
        const End nat = run_from(true, lead);
        const std::string what = "lead " + std::to_string(lead);
        ASSERT_EQ(0, std::memcmp(&nat.cpu, &ref.cpu, sizeof(ZizCpu))) << what;
        ASSERT_EQ(nat.cycles, ref.cycles) << what;
        ASSERT_EQ(nat.frame_done, ref.frame_done) << what;
        ASSERT_EQ(nat.hw, ref.hw) << what;
        ASSERT_EQ(nat.mem, ref.mem) << what;
        ended_in_frame += ref.frame_done;
    }
    // Some runs met the frame's end inside the loop, some ran to the JAM.
    EXPECT_GT(ended_in_frame, 0);
    EXPECT_LT(ended_in_frame, 73);
}

// With the frame already done, a chunk spends no cycle and leaves the PC at
// its entry; ziz_native_run does not even enter it.
TEST_F(NativeDiff, FrameDoneStopsBeforeTheFirstInstruction) {
    const diffprog::Case& c = layout().cases.front();
    prepare(c, states()[0]);
    hw_frame_done = 1;
    const uint64_t before = hw.cycles;
    const ZizViewEntry& e = VIEWS[(c.addr - 0x8000) >> 12][(c.addr >> 12) & 7];
    ASSERT_NE(e.chunks, nullptr);
    e.chunks[(c.addr & 0xFFF) >> 10]();
    ziz_native_run();
    EXPECT_EQ(hw.cycles, before);
    EXPECT_EQ(cpu.pc, c.addr);
}

// A hook site on a jump to itself is checked before every pass: over a
// frame of the real dispatcher, a plug-in there is called as often in
// translated code as in the interpreter (once per pass), though translated
// code elsewhere takes the passes the bus has room for at once.
int g_spin_calls = 0;
int count_spin(uint16_t) {
    ++g_spin_calls;
    return 0;
}

TEST_F(NativeDiff, HookSiteOnAJumpToItselfFiresEveryPass) {
    const uint16_t site = layout().spin_site;
    const diffprog::Case spin{site, {0x4C, static_cast<uint8_t>(site), static_cast<uint8_t>(site >> 8)}, 3};
    const auto frame_calls = [&](bool native) {
        prepare(spin, states()[0]);
        nes_mod_function_hooks_reset();
        ziz_hooks_suspend(false);
        EXPECT_EQ(nes_mod_register_function_entry_plugin("diff.spin", site, count_spin), 1);
        EXPECT_EQ(nes_mod_set_function_hook_enabled("diff.spin", true), 1);
        EXPECT_TRUE(ziz_hooks_validate());
        g_spin_calls = 0;
        const int was = ziz_run_native;
        ziz_run_native = native ? 1 : 0;
        ziz_run_frame();
        ziz_run_native = was;
        nes_mod_function_hooks_reset();
        ziz_hooks_validate();
        EXPECT_EQ(cpu.pc, site);
        return g_spin_calls;
    };
    const int interpreted = frame_calls(false);
    const int translated = frame_calls(true);
    EXPECT_GT(interpreted, 1000);
    EXPECT_EQ(translated, interpreted);
}

// An armed hook site stops without a cycle; once passed it runs exactly as
// the interpreter; an interrupt due at the site runs the interrupt instead.
TEST_F(NativeDiff, ArmedHookSiteStopsThenRunsOncePassed) {
    const uint16_t site = layout().hook_site;
    const diffprog::Case* c = nullptr;
    for (const diffprog::Case& k : layout().cases)
        if (k.addr == site) c = &k;
    ASSERT_NE(c, nullptr);
    const State st = states()[3];

    prepare(*c, st);
    ziz_hooks_armed = 1;
    const Outcome stop = run(true, Inject::kNone, -1);
    EXPECT_TRUE(stop.recs.empty());
    EXPECT_EQ(stop.hook_hit, 1);
    EXPECT_EQ(stop.cpu.pc, site);

    prepare(*c, st);
    const Outcome ref = run(false, Inject::kNone, -1);
    prepare(*c, st);
    ziz_hooks_armed = 1;
    ziz_hook_passed = site;
    const Outcome passed = run(true, Inject::kNone, -1);
    expect_same(passed, ref, "passed hook site");
    EXPECT_EQ(passed.hook_passed, -1);
    EXPECT_EQ(passed.hook_hit, 0);

    prepare(*c, st);
    cpu.nmi_take = 1;
    const Outcome iref = run(false, Inject::kNone, -1);
    prepare(*c, st);
    cpu.nmi_take = 1;
    ziz_hooks_armed = 1;
    const Outcome inmi = run(true, Inject::kNone, -1);
    expect_same(inmi, iref, "hook site with an NMI due");
    EXPECT_EQ(inmi.hook_hit, 0);

    // Armed hooks change nothing away from the site.
    size_t runs = 0;
    for (const diffprog::Case& k : layout().cases) {
        if (k.addr == site) continue;
        prepare(k, st);
        const Outcome r = run(false, Inject::kNone, -1);
        prepare(k, st);
        ziz_hooks_armed = 1;
        const Outcome n = run(true, Inject::kNone, -1);
        expect_same(n, r, describe(k, st, Inject::kNone, -1) + " (hooks armed)");
        if (HasFatalFailure()) return;
        ++runs;
    }
    EXPECT_GT(runs, 600u);
}

// Two decodes that share bytes: each continues in its own successor's code.
TEST_F(NativeDiff, OverlappingDecodesKeepTheirOwnSuccessors) {
    for (int entry : {0, 1}) {
        diffprog::Case c{static_cast<uint16_t>(layout().overlap_outer + entry), {}, 0};
        prepare(c, states()[2]);
        const Outcome r = run(false, Inject::kNone, -1);
        prepare(c, states()[2]);
        const Outcome n = run(true, Inject::kNone, -1);
        expect_same(n, r, entry ? "inner decode" : "outer decode");
        EXPECT_EQ(n.cpu.a, entry ? 0xEA : 0xA9);
    }
}

// Calls the chunk that holds pc once and reports where it left the PC.
uint16_t chunk_exit(uint16_t pc) {
    const ZizViewEntry& e = VIEWS[(pc - 0x8000) >> 12][(pc >> 12) & 7];
    if (!e.chunks || !e.chunks[(pc & 0xFFF) >> 10]) return 0;
    cpu.pc = pc;
    e.chunks[(pc & 0xFFF) >> 10]();
    return cpu.pc;
}

const diffprog::Case& find_case(uint8_t op, uint8_t lo, uint8_t hi) {
    for (const diffprog::Case& c : layout().cases)
        if (c.bytes[0] == op && c.bytes[1] == lo && (c.length < 3 || c.bytes[2] == hi)) return c;
    static const diffprog::Case none{};
    return none;
}

// Where a chunk hands control back: after stores that may reach the board's
// registers, decided at generation time where the operand decides it.
TEST_F(NativeDiff, StoresIntoRomSpaceReturnToTheDispatcher) {
    struct Row {
        uint8_t op, lo, hi, x, y;
        bool exits;
        const char* what;
    };
    const Row rows[] = {
        {0x8D, 0x01, 0x80, 0, 0, true, "STA $8001"},
        {0x8D, 0x00, 0x03, 0, 0, false, "STA $0300"},
        {0xFF, 0xA5, 0xFF, 0x5A, 0, true, "ISC $FFA5,X reaching $FFFF"},
        {0xFF, 0xA5, 0xFF, 0x5B, 0, false, "ISC $FFA5,X wrapping to $0000"},
        {0x7F, 0x7F, 0x7F, 0x81, 0, true, "RRA $7F7F,X reaching $8000"},
        {0x7F, 0x7F, 0x7F, 0x10, 0, false, "RRA $7F7F,X below $8000"},
        {0xEE, 0x01, 0x80, 0, 0, true, "INC $8001"},
        {0x9C, 0xA9, 0x83, 0x57, 0xFF, true, "SHY $83A9,X"},
        {0x9E, 0xF0, 0x06, 0, 0x05, false, "SHX $06F0,Y without carry"},
        {0x9E, 0x7F, 0x7F, 0xFF, 0x81, true, "SHX $7F7F,Y carrying to $8000"},
    };
    for (const Row& r : rows) {
        const diffprog::Case& c = find_case(r.op, r.lo, r.hi);
        ASSERT_NE(c.length, 0) << r.what;
        prepare(c, {0, r.x, r.y, 0xFD, 0x24, 9});
        const uint16_t next = static_cast<uint16_t>(c.addr + c.length);
        const uint16_t left = chunk_exit(c.addr);
        // Without an exit the chunk goes on to the JAM after the store and
        // leaves the PC there.
        EXPECT_EQ(left, next) << r.what;
        EXPECT_EQ(cpu.jammed != 0, !r.exits) << r.what;
    }

    // STA ($84),Y: only an effective address at $8000 or above exits.
    const diffprog::Case& sta = find_case(0x91, 0x9B, 0);
    ASSERT_NE(sta.length, 0);
    for (uint16_t ptr : {uint16_t{0x0400}, uint16_t{0x8000}}) {
        prepare(sta, {0, 0, 0x01, 0xFD, 0x24, 9});
        hw.ram[0x9B] = static_cast<uint8_t>(ptr);
        hw.ram[0x9C] = static_cast<uint8_t>(ptr >> 8);
        chunk_exit(sta.addr);
        EXPECT_EQ(cpu.jammed != 0, ptr < 0x8000) << "STA ($9B),Y to " << ptr;
    }
}

// SHY $83A9,X with X = $57, Y = $FF writes $84 to $8400; with a DMA before
// the dummy read it writes $FF.
TEST_F(NativeDiff, UnstableStoreWritesTheMaskedValue) {
    const diffprog::Case& c = find_case(0x9C, 0xA9, 0x83);
    ASSERT_NE(c.length, 0);
    for (bool dma : {false, true}) {
        prepare(c, {0, 0x57, 0xFF, 0xFD, 0x24, 9});
        const Outcome o = run(true, dma ? Inject::kDma : Inject::kNone, 2);
        const Rec* write = nullptr;
        for (const Rec& r : o.recs)
            if (r.kind == 'W' && !r.dma) write = &r;
        ASSERT_NE(write, nullptr);
        EXPECT_EQ(write->addr, 0x8400);
        EXPECT_EQ(write->value, dma ? 0xFF : 0x84);
    }
}

}  // namespace
