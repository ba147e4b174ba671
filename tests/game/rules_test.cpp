// The rule plug-ins on synthetic state: game RAM poked, the CPU registers
// set, each plug-in called through the registry as the hook layer calls it;
// and one fired by the hook layer at its declared site of the stand-in.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "game_fixture.h"
#include "game_state.h"
#include "machine/cpu.h"
#include "runtime/hooks.h"
#include "runtime/mod_api.h"
#include "toast.h"

namespace {

using namespace borvik;
using gametest::GameTest;
using gametest::plugin;

// What a plug-in left behind: its return value, and the PC and A as they stand after the call.
// Comparing pc with the site shows whether the game goes on at the same instruction or somewhere
// else.
struct Call {
    int result;
    uint16_t pc;
    uint8_t a;
};

// Calls a plug-in with the CPU at its site, as the hook layer does.
Call call(const std::string& name, uint16_t site, uint8_t a = 0) {
    // The EXPECT only records the failure and lets the function run on, so the null check after it
    // is what keeps an unregistered name from being called. The zeros it returns then fail most of
    // the caller's own checks too.
    const gametest::Handler fn = plugin(name);
    EXPECT_NE(fn, nullptr) << name;
    if (!fn) return {0, 0, 0};
    // Both registers are set afresh for each call, so a plug-in that changes nothing gives back
    // exactly the site and the A passed in.
    cpu.pc = site;
    cpu.a = a;
    const int result = fn(site);
    return {result, cpu.pc, cpu.a};
}

// The hit sites lose bit 1 of A: $FF becomes $FD and $02 becomes $00. The hazard sites lose the
// bits of $86, so $FF becomes $79 and $86 becomes $00. At the ice site $0C and $0D are replaced by
// $01, while $0E passes unchanged. A cheat that is off, or a hardcore status of 1, 2 or 3, leaves
// A as it came in.
TEST_F(GameTest, CheatsChangeAOnlyWhenOnAndNoHardcoreRun) {
    struct Case {
        const char* name;
        uint16_t site;
        uint8_t a_in;
        int cheat, hardcore;
        uint8_t a_out;
    } cases[] = {
        {"borvik.invincibility.hit-4", 0xB74F, 0xFF, 1, 0, 0xFD},
        {"borvik.invincibility.hit-0", 0xA2C2, 0x02, 1, 0, 0x00},
        {"borvik.invincibility.hit-4", 0xB74F, 0xFF, 1, 1, 0xFF},
        {"borvik.invincibility.hit-8", 0x8439, 0xFF, 0, 0, 0xFF},
        {"borvik.invincibility.current-hazard", 0xA08B, 0xFF, 1, 0, 0x79},
        {"borvik.invincibility.destination-hazard", 0xA183, 0x86, 1, 0, 0x00},
        {"borvik.invincibility.destination-hazard", 0xA183, 0x86, 1, 3, 0x86},
        {"borvik.invincibility.current-ice", 0xA29B, 0x0D, 1, 0, 0x01},
        {"borvik.invincibility.current-ice", 0xA29B, 0x0C, 1, 0, 0x01},
        {"borvik.invincibility.current-ice", 0xA29B, 0x0E, 1, 0, 0x0E},
        {"borvik.invincibility.current-ice", 0xA29B, 0x0D, 1, 2, 0x0D},
        {"borvik.invincibility.current-ice", 0xA29B, 0x0D, 0, 0, 0x0D},
    };
    for (const Case& c : cases) {
        invincibility = c.cheat;
        hardcore_status = c.hardcore;
        const Call r = call(c.name, c.site, c.a_in);
        // In these cases the plug-in may change A alone: the result stays 0 and the PC stays at
        // the site, whether or not the cheat applies.
        EXPECT_EQ(r.result, 0) << c.name;
        EXPECT_EQ(r.pc, c.site) << c.name;
        EXPECT_EQ(r.a, c.a_out) << c.name << " A=" << int(c.a_in) << " hardcore " << c.hardcore;
    }
}

// A becomes $01 only if $0E equals the rounded $0404 and $0F the rounded $0402. Rounding adds 8
// and drops the low four bits: $57 + 8 = $5F gives $50, $A8 + 8 = $B0 stays $B0. The second case
// swaps the two values to prove that the axes are not mixed up, and the last two are one tile off
// on one axis each.
TEST_F(GameTest, IceNeedsThePlayersRoundedTile) {
    invincibility = 1;
    // Player at ($0402, $0404) = ($57, $A8): rounded $50 and $B0.
    ziz_mod_poke(0x0402, 0x57);
    ziz_mod_poke(0x0404, 0xA8);
    struct Case {
        uint8_t e, f, a_out;
    } cases[] = {{0xB0, 0x50, 0x01}, {0x50, 0xB0, 0x0D}, {0xB0, 0x40, 0x0D}, {0xA0, 0x50, 0x0D}};
    const std::pair<const char*, uint16_t> sites[] = {{"borvik.invincibility.move-ice", 0xA17A},
                                                      {"borvik.invincibility.start-ice", 0xA329}};
    for (const auto& [name, site] : sites)
        for (const Case& c : cases) {
            ziz_mod_poke(0x000E, c.e);
            ziz_mod_poke(0x000F, c.f);
            EXPECT_EQ(call(name, site, 0x0D).a, c.a_out) << name << " $0E=" << int(c.e) << " $0F=" << int(c.f);
        }
    // $FF + 8 wraps in eight bits: rounded $00.
    ziz_mod_poke(0x0402, 0xFF);
    // $0404 still holds $A8 from above, so $0E must be $B0. For the other axis $FF + 8 = $107 is
    // cut to $07 and rounds to $00.
    ziz_mod_poke(0x000E, 0xB0);
    ziz_mod_poke(0x000F, 0x00);
    EXPECT_EQ(call("borvik.invincibility.move-ice", 0xA17A, 0x0C).a, 0x01);
}

// With the cheat on, the plug-in moves the PC itself and clears bit 1 of $B1, $FF to $FD, while
// still returning 0. The cheat stays on for the second half, so the unchanged PC and $B1 there
// come from the hardcore run alone.
TEST_F(GameTest, PlayerDeathGoesOnAtA361) {
    invincibility = 1;
    ziz_mod_poke(0x00B1, 0xFF);
    Call r = call("borvik.invincibility.player-death", 0xA099);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.pc, 0xA361);
    EXPECT_EQ(ziz_mod_peek(0x00B1), 0xFD);

    hardcore_status = 1;
    // The first call cleared a bit here, so the byte is filled again; otherwise the last check
    // could not tell an untouched value from an old one.
    ziz_mod_poke(0x00B1, 0xFF);
    r = call("borvik.invincibility.player-death", 0xA099);
    EXPECT_EQ(r.pc, 0xA099);
    EXPECT_EQ(ziz_mod_peek(0x00B1), 0xFF);
}

// The countdown routine returns to its caller at once: the hook layer pulls
// the JSR's return address, S ends 2 higher.
TEST_F(GameTest, FreezeTimerReturnsBehindTheJsr) {
    // The pass with the timer frozen comes first, then the one with the cheat off. The stack bytes
    // and registers are set again in each pass, because the first one moves both S and the PC.
    for (int on : {1, 0}) {
        freeze_timer = on;
        ziz_mod_poke(0x01FE, 0x02);  // a JSR at $C100 pushed $C102
        ziz_mod_poke(0x01FF, 0xC1);
        // With S at $FD the next pulls read $01FE, then $01FF: low byte $02, high byte $C1. That
        // makes $C102, and a return goes on one byte further, at $C103, with S at $FF.
        cpu.s = 0xFD;
        cpu.pc = 0xCEEE;
        cpu.reset_pending = cpu.nmi_take = cpu.irq_take = 0;
        // This test goes through the hook layer instead of call(), so it also covers the declared
        // site. If no hook were due at $CEEE, the checks after the fire would mean nothing, hence
        // the ASSERT.
        ASSERT_TRUE(ziz_hooks_due(0xCEEE));
        ziz_hooks_fire(0xCEEE);
        if (on) {
            EXPECT_EQ(cpu.pc, 0xC103);
            EXPECT_EQ(cpu.s, 0xFF);
        } else {
            EXPECT_EQ(cpu.pc, 0xCEEE);
            EXPECT_EQ(cpu.s, 0xFD);
        }
    }
    ZizHookStats total;
    // Read before the direct call below, so the numbers describe the two fires: both ran the
    // callback, but only the pass with the freeze on counts as handled.
    ziz_hooks_stats(-1, &total);
    EXPECT_EQ(total.callbacks, 2u);
    EXPECT_EQ(total.handled, 1u);
    EXPECT_EQ(total.mismatches, 0u);

    // The loop ended with the freeze off. It is turned on again so that the result of 0 is owed to
    // the hardcore run and not to the switch.
    freeze_timer = 1;
    hardcore_status = 1;
    EXPECT_EQ(call("borvik.freeze-timer.countdown", 0xCEEE).result, 0);
}

TEST_F(GameTest, SpecialStartOnlyInTheSpecialZones) {
    // Worlds 3 and 5 are tried as well, so a comparison such as "4 or higher" would fail. Only 4
    // moves the PC on to $8314.
    for (uint8_t world = 0; world <= 5; ++world) {
        ziz_mod_poke(0x010A, world);
        EXPECT_EQ(call("borvik.select.special-start", 0x8306).pc, world == 4 ? 0x8314 : 0x8306) << int(world);
    }
}

TEST_F(GameTest, LevelSelectWritesTheWorldAndLevel) {
    // The index is the chosen level minus one, except in a Boss Rush, where world 2 gets 15
    // whatever level was chosen. The expected $0101 values fit $31 plus the index, held at $3B:
    // index 4 gives $35, while 16 would give $41 and is cut. A hardcore run takes the lives in $B6
    // from 7 to 0.
    struct Case {
        int world, level, rush, hardcore;
        uint8_t level_index, param, lives;
    } cases[] = {
        {3, 5, 0, 0, 4, 0x35, 7},
        {2, 5, 1, 0, 15, 0x3B, 7},
        {0, 17, 0, 1, 16, 0x3B, 0},
        {4, 30, 0, 0, 29, 0x3B, 7},
    };
    for (const Case& c : cases) {
        reset_variables();
        selected_world = c.world;
        selected_level = c.level;
        boss_rush = c.rush;
        hardcore_status = c.hardcore;
        pending_level = 1;
        // Set to a nonzero value, as pending_level is, so that the zeros checked below prove the
        // plug-in cleared them.
        boss_presentation = 2;
        ziz_mod_poke(0x00B6, 7);
        testing::internal::CaptureStderr();
        EXPECT_EQ(call("borvik.select.world-init", 0x82BB).pc, 0x82BB);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "level-select: hook $82BB world=" + std::to_string(c.world) +
                                                              " level=" + std::to_string(c.level) + "\n");
        EXPECT_EQ(ziz_mod_peek(0x010A), c.world);
        EXPECT_EQ(ziz_mod_peek(0x010B), c.level_index);
        EXPECT_EQ(ziz_mod_peek(0x010C), c.level_index);
        EXPECT_EQ(ziz_mod_peek(0x0101), c.param);
        EXPECT_EQ(ziz_mod_peek(0x00B6), c.lives);
        EXPECT_EQ(pending_level, 0);
        EXPECT_EQ(boss_entry_pending, c.rush);
        EXPECT_EQ(boss_presentation, 0);
    }

    // Nothing pending: a Boss Rush sends the next world to its boss level,
    // and ends after the fourth world.
    reset_variables();
    boss_rush = 1;
    ziz_mod_poke(0x010A, 1);
    ziz_mod_poke(0x0101, 0x77);
    // Capturing here proves silence: the log line belongs to a pending selection only. For the
    // same reason $0101 must keep its $77.
    testing::internal::CaptureStderr();
    call("borvik.select.world-init", 0x82BB);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(ziz_mod_peek(0x010B), 16);
    EXPECT_EQ(ziz_mod_peek(0x010C), 16);
    EXPECT_EQ(ziz_mod_peek(0x0101), 0x77);
    EXPECT_EQ(boss_entry_pending, 1);
    EXPECT_EQ(boss_rush, 1);
    // Worlds count from 0, so 4 is the first value past the fourth world.
    ziz_mod_poke(0x010A, 4);
    call("borvik.select.world-init", 0x82BB);
    EXPECT_EQ(boss_rush, 0);
}

TEST_F(GameTest, RushRoomReadySendsThePlayerOn) {
    // One case meets all three conditions, and each of the others breaks just one: no Boss Rush,
    // no pending entry, or $0400 not equal to 2. Sending the player on uses up the pending flag; a
    // refused call leaves it as it was.
    struct Case {
        int rush, pending;
        uint8_t player;
        bool sent;
    } cases[] = {{1, 1, 2, true}, {0, 1, 2, false}, {1, 0, 2, false}, {1, 1, 3, false}};
    for (const Case& c : cases) {
        boss_rush = c.rush;
        boss_entry_pending = c.pending;
        ziz_mod_poke(0x0400, c.player);
        ziz_mod_poke(0x00B1, 0x40);
        call("borvik.rush.room-ready", 0x83D2);
        EXPECT_EQ(ziz_mod_peek(0x00B1), c.sent ? 0x41 : 0x40);
        EXPECT_EQ(boss_entry_pending, c.sent ? 0 : c.pending);
    }
}

TEST_F(GameTest, BossPhasesAndTheirResets) {
    struct Case {
        const char* name;
        uint16_t site;
        int phase;
        bool clears_tracking;
    } cases[] = {
        {"borvik.boss.room-visible", 0x9A43, 2, false},   {"borvik.boss.clean-room", 0x9AB5, 2, false},
        {"borvik.princess.clean-room", 0x9F22, 3, false}, {"borvik.boss.end", 0x89FF, 3, false},
        {"borvik.boss.cinematic", 0x889A, 1, true},       {"borvik.boss.arena", 0x9889, 2, true},
        {"borvik.boss.combat", 0x9AD3, 2, true},          {"borvik.boss.world-transition", 0x9EC2, 3, true},
    };
    for (const Case& c : cases) {
        boss_presentation = 0;
        have_water = toy_water_ready = 1;
        uncertain_frames = 3;
        combat_check_frames = 50;
        boss_rush = 1;
        ziz_mod_poke(0x00E8, 0xFF);
        EXPECT_EQ(call(c.name, c.site).result, 0);
        EXPECT_EQ(boss_presentation, c.phase) << c.name;
        // The three values start as 1 + 1 + 3, so a sum of 5 means none was touched and 0 that all
        // were cleared.
        EXPECT_EQ(have_water + toy_water_ready + uncertain_frames, c.clears_tracking ? 0 : 5) << c.name;
        const bool combat = c.site == 0x9AD3;
        EXPECT_EQ(combat_check_frames, combat ? 0 : 50) << c.name;
        // In a Boss Rush the combat site clears bit 5 of $E8, $FF to $DF. It is also the only one
        // here that restarts combat_check_frames.
        EXPECT_EQ(ziz_mod_peek(0x00E8), combat ? 0xDF : 0xFF) << c.name;
    }
    // Outside a Boss Rush the combat keeps $E8.
    boss_rush = 0;
    ziz_mod_poke(0x00E8, 0xFF);
    call("borvik.boss.combat", 0x9AD3);
    EXPECT_EQ(ziz_mod_peek(0x00E8), 0xFF);

    // The input diagnostic prints the phase line.
    boss_input_check = 1;
    ziz_mod_poke(0x0400, 0x12);
    ziz_mod_poke(0x00C1, 0x34);
    ziz_mod_poke(0x00DC, 0x56);
    ziz_mod_poke(0x00B1, 0x78);
    testing::internal::CaptureStderr();
    call("borvik.boss.arena", 0x9889);
    call("borvik.boss.end", 0x89FF);
    // Two sites are called but one line is expected: the arena prints its site and the four pokes
    // in hex, the end site prints nothing.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "boss phase 9889 player=12 C1=34 DC=56 B1=78\n");
}

TEST_F(GameTest, HardcoreDeathEndsTheRunOnce) {
    // The toast count is compared with its value at the start, since only the growth during this
    // test matters.
    const uint32_t toasts = toast_log().count;
    hardcore_status = 1;
    ziz_mod_poke(0x00B6, 3);
    call("borvik.hardcore.puzzle-death", 0x8679);
    EXPECT_EQ(hardcore_status, 2);
    EXPECT_EQ(ziz_mod_peek(0x00B6), 0);
    EXPECT_EQ(toast_log().count, toasts + 1);
    EXPECT_STREQ(toast_log().title, "1 Life, 1 Credit");
    EXPECT_STREQ(toast_log().body, "Run ended. Start a new attempt from Additional Modes.");

    // Status 2 marks the run as already ended. A further death still empties the lives, but must
    // not show a second toast.
    ziz_mod_poke(0x00B6, 2);
    call("borvik.hardcore.boss-death", 0x8BB7);
    EXPECT_EQ(hardcore_status, 2);
    EXPECT_EQ(ziz_mod_peek(0x00B6), 0);
    EXPECT_EQ(toast_log().count, toasts + 1);

    // No hardcore run: a death is the game's own business.
    hardcore_status = 0;
    ziz_mod_poke(0x00B6, 2);
    call("borvik.hardcore.puzzle-death", 0x8679);
    EXPECT_EQ(ziz_mod_peek(0x00B6), 2);
    EXPECT_EQ(hardcore_status, 0);
}

}  // namespace
