// The power-on step and the frame driver on the stand-in: the queued
// restart, the Start schedule and the drop of a pending level, the title
// skip running whole frames, the cheats and the hardcore rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apu/apu.h"
#include "cart/cart_record.h"
#include "game_fixture.h"
#include "game_layer.h"
#include "game_state.h"
#include "machine/hw_bus.h"
#include "machine/machine.h"
#include "runtime/hooks.h"
#include "runtime/host_display.h"
#include "runtime/mod_api.h"
#include "runtime/render.h"
#include "runtime/run.h"
#include "runtime/video.h"
#include "support/test_support.h"
#include "toast.h"

namespace {

using namespace borvik;
using gametest::GameTest;

constexpr uint8_t kStart = 0x10;

TEST_F(GameTest, PowerOnResetsAndInstallsTheCompositor) {
    const uint32_t prg_hash = ziz_prg_hash();
    hw_cart.prg_data[0x12002] = 64;  // the alternate byte
    ziz_render_set_compositor(nullptr, nullptr);
    borvik_bezel_enabled = 1;
    zephyr_mode = selected_zephyr = 1;
    boss_presentation = 2;
    have_water = toy_water_ready = 1;
    uncertain_frames = 2;
    boss_input_check = 1;
    ASSERT_TRUE(power_on(nullptr));
    EXPECT_EQ(ziz_prg_hash(), prg_hash);
    EXPECT_EQ(hw_cart.prg_data[0x12002], 74);
    EXPECT_TRUE(ziz_render_has_compositor());
    EXPECT_EQ(borvik_bezel_enabled, 0);
    EXPECT_EQ(zephyr_mode + selected_zephyr + boss_presentation + have_water + toy_water_ready + uncertain_frames, 0);
    EXPECT_EQ(mode, 1);  // the boss input diagnostic watches in 16:9
    EXPECT_EQ(ziz_video_width(), 426);

    // Widescreen off keeps the bezel and the stock width.
    reset_variables();
    ziz_video_reset();
    enabled = 0;
    mode = 2;
    borvik_bezel_enabled = 1;
    power_on(nullptr);
    EXPECT_EQ(borvik_bezel_enabled, 1);
    EXPECT_EQ(mode, 2);
    EXPECT_EQ(ziz_video_width(), 256);
}

TEST(GameLayer, RestoreLeavesOtherSizesAlone) {
    gametest::reset_game();
    std::vector<uint8_t> code(16, 0xEA);
    ASSERT_TRUE(ziztest::power_on_image(ziztest::make_nrom_program(code)));
    ASSERT_EQ(hw_cart.prg_len, 32768u);
    const uint32_t prg_hash = ziz_prg_hash();
    restore_standard_bytes();
    power_on(nullptr);
    EXPECT_EQ(ziz_prg_hash(), prg_hash);
}

// --start-level 1:5: the first frame start powers the console on again and
// runs no frame itself; Start comes at the scheduled frame starts; the level
// is given up at boot frame 1801 when the game never reaches its world start.
TEST_F(GameTest, StartLevelScheduleAndDrop) {
    ASSERT_TRUE(level_option(nullptr, "--start-level", "1:5"));
    power_on(nullptr);
    ziz_mod_poke(0x0300, 0x55);
    std::vector<int> presses;
    for (int call = 0; call < 1801; ++call) {
        ziz_set_controller(0, 0);
        const int before = boot_frame;
        level_frame(nullptr);
        if (call == 0) {
            EXPECT_NE(ziz_mod_peek(0x0300), 0x55) << "no power-on";
            EXPECT_LT(ziz_cycle_count(), 1000u) << "a frame ran";
            EXPECT_EQ(reset_queued, 0);
        }
        if (hw_get_controller(0) == kStart) presses.push_back(before);
        if (call == 1799) {
            EXPECT_EQ(pending_level, 1);
        }
    }
    EXPECT_EQ(presses, (std::vector<int>{120, 121, 300, 301, 600, 601}));
    EXPECT_EQ(pending_level, 0);
    EXPECT_EQ(boot_frame, 1801);
}

struct SkipWatch {
    std::vector<int> presses;  // boot frames before the passes that held Start
    int frames = 0;
};
SkipWatch s_watch;

// At the observe line of each frame the title skip runs: notes the input
// and plays the game's part, reaching the world start at boot frame 124,
// the boss room at 126 and the boss at 128.
void watch_skip() {
    ++s_watch.frames;
    if (hw_get_controller(0) == kStart) s_watch.presses.push_back(boot_frame - 1);
    if (boot_frame == 124) {
        pending_level = 0;
        boss_entry_pending = 1;
        ziz_mod_poke(0x010A, 1);
    }
    if (boot_frame == 126) boss_entry_pending = 0;
    if (boot_frame == 128) ziz_mod_poke(0x0400, 0x41);
}

TEST_F(GameTest, BossRushTitleSkipRunsFramesInsideTheCall) {
    ASSERT_TRUE(level_option(nullptr, "--boss-rush", "2"));
    power_on(nullptr);
    ziz_hooks_suspend(true);  // the observer plays the hooks' part
    s_watch = {};
    hw_observe_line = 200;
    ziz_run_observer = watch_skip;
    ziz_set_controller(0, 0xFF);
    level_frame(nullptr);
    ziz_run_observer = nullptr;
    hw_observe_line = -1;
    EXPECT_EQ(s_watch.presses, (std::vector<int>{120, 121}));
    EXPECT_EQ(s_watch.frames, 128);
    EXPECT_EQ(boot_frame, 128);
    EXPECT_EQ(skip_title_requested, 0);
    EXPECT_EQ(hw_get_controller(0), 0);
    EXPECT_EQ(boss_rush, 1);
}

// A level start that skips the title: the world-init plug-in fires inside
// the skip's first frame, at its site of the stand-in, and ends the skip.
TEST_F(GameTest, SkipEndsWhenTheWorldStartTakesTheLevel) {
    selected_world = 3;
    selected_level = 5;
    pending_level = reset_queued = 1;
    skip_title_requested = 1;
    testing::internal::CaptureStderr();
    level_frame(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "level-select: hook $82BB world=3 level=5\n");
    // The stand-in's reset code waits for two frames before its main loop
    // calls the world-init routine.
    EXPECT_GE(boot_frame, 1);
    EXPECT_LE(boot_frame, 8);
    EXPECT_EQ(pending_level, 0);
    EXPECT_EQ(ziz_mod_peek(0x010A), 3);
    EXPECT_EQ(ziz_mod_peek(0x010B), 4);
    EXPECT_EQ(ziz_mod_peek(0x0101), 0x35);
}

TEST_F(GameTest, CheatsAndHardcoreRulesEachFrame) {
    struct Case {
        int hardcore, lives_cheat, invincible;
        uint8_t lives_in, port_in;
        uint8_t lives_out, flags_out, port_out;
    } cases[] = {
        {0, 1, 0, 8, 0xFF, 9, 0xFF, 0xFF},     {0, 1, 0, 0, 0xFF, 9, 0xFF, 0xFF},
        {0, 1, 0, 9, 0xFF, 9, 0xFF, 0xFF},     {0, 1, 0, 0xF0, 0xFF, 0xF0, 0xFF, 0xFF},
        {0, 0, 0, 2, 0xFF, 2, 0xFF, 0xFF},     {0, 0, 1, 2, 0xFF, 2, 0xFD, 0xFF},
        {1, 1, 1, 5, 0xFF, 0, 0xFF, 0xFF},     {2, 1, 1, 5, 0xFF, 0, 0xFF, 0x00},
        {3, 0, 0, 5, 0x81, 0, 0xFF, 0x81},
    };
    for (const Case& c : cases) {
        reset_variables();
        hardcore_status = c.hardcore;
        infinite_lives = c.lives_cheat;
        invincibility = c.invincible;
        freeze_timer = boss_rush = 1;
        ziz_mod_poke(0x00B6, c.lives_in);
        ziz_mod_poke(0x00B1, 0xFF);
        ziz_mod_poke(0x010A, 0);
        ziz_set_controller(0, c.port_in);
        level_frame(nullptr);
        EXPECT_EQ(ziz_mod_peek(0x00B6), c.lives_out) << "case hardcore " << c.hardcore << " lives " << int(c.lives_in);
        EXPECT_EQ(ziz_mod_peek(0x00B1), c.flags_out) << "case hardcore " << c.hardcore;
        EXPECT_EQ(hw_get_controller(0), c.port_out) << "case hardcore " << c.hardcore;
        if (c.hardcore) {
            EXPECT_EQ(boss_rush + freeze_timer + invincibility + infinite_lives, 0);
        }
    }
}

TEST_F(GameTest, ClearsAndTheirToasts) {
    const uint32_t toasts = toast_log().count;
    hardcore_status = 1;
    pending_level = 1;
    ziz_mod_poke(0x010A, 4);
    level_frame(nullptr);
    EXPECT_EQ(hardcore_status, 1);  // a level start under way
    pending_level = 0;
    ziz_mod_poke(0x010A, 3);
    level_frame(nullptr);
    EXPECT_EQ(hardcore_status, 1);
    EXPECT_EQ(toast_log().count, toasts);
    ziz_mod_poke(0x010A, 4);
    level_frame(nullptr);
    EXPECT_EQ(hardcore_status, 3);
    EXPECT_EQ(toast_log().count, toasts + 1);
    EXPECT_STREQ(toast_log().title, "1 Life, 1 Credit");
    EXPECT_STREQ(toast_log().body, "Clear! All four worlds completed without a death.");

    reset_variables();
    boss_rush = 1;
    ziz_mod_poke(0x010A, 5);
    level_frame(nullptr);
    EXPECT_EQ(boss_rush, 0);
    EXPECT_EQ(toast_log().count, toasts + 2);
    EXPECT_STREQ(toast_log().title, "Boss Rush");
    EXPECT_STREQ(toast_log().body, "All four bosses cleared");
}

TEST_F(GameTest, BossDiagnostics) {
    boss_scene_check = boss_input_check = 1;
    boss_presentation = 2;
    ziz_mod_poke(0x0400, 1);
    ziz_mod_poke(0x00B1, 0x00);
    std::vector<uint8_t> ports;
    testing::internal::CaptureStderr();
    for (int f = 0; f < 121; ++f) {
        ziz_set_controller(0, 0);
        level_frame(nullptr);
        ports.push_back(hw_get_controller(0));
        if (f == 118) {
            EXPECT_EQ(ziz_mod_peek(0x00B1), 0x00);
        }
    }
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ziz_mod_peek(0x00B1), 0x01);
    EXPECT_EQ(combat_check_frames, 121);
    EXPECT_EQ(ports[0], 0x81);
    EXPECT_EQ(ports[59], 0x81);
    EXPECT_EQ(ports[60], 0x82);
    EXPECT_EQ(ports[119], 0x82);
    EXPECT_EQ(ports[120], 0x81);
    // Every 30th frame of a boss phase: the player's object and a few flags.
    const std::string first =
        "boss player: 01 f0 0f 0f f0 f0 0f 0f f0 f0 0f 0f f0 f0 0f 0f C1=f0 DC=0f B1=00 E8=f0 input=0f\n";
    EXPECT_EQ(log.substr(0, first.size()), first);
    size_t lines = 0;
    for (size_t at = log.find("boss player:"); at != std::string::npos; at = log.find("boss player:", at + 1)) ++lines;
    EXPECT_EQ(lines, 4u) << log;
}

}  // namespace
