// The host-extras record: the first request, the view mode, the [Game] keys
// and the game's command-line options.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "game_fixture.h"
#include "game_layer.h"
#include "game_state.h"
#include "title_menu.h"
#include "runtime/host_display.h"
#include "runtime/mod_registry.h"
#include "runtime/video.h"
#include "support/test_support.h"

namespace {

using namespace borvik;
using gametest::GameTest;

// Lists the registered function hooks in index order and marks disabled ones in the name itself,
// so one vector comparison checks count, order and enabled state together. The lookup has to fill
// n for each index below the count, because a std::string can't be built from null.
std::vector<std::string> plugin_names() {
    std::vector<std::string> names;
    for (int i = 0; i < nes_mod_function_hook_count(); ++i) {
        const char* n = nullptr;
        int enabled = 0;
        nes_mod_function_hook_at(i, &n, nullptr, &enabled, nullptr);
        names.push_back(std::string(n) + (enabled ? "" : " (disabled)"));
    }
    return names;
}

TEST_F(GameTest, FirstRequestRegistersOnceInOrder) {
    const ZizHostExtras* x = ziz_host_extras();
    ASSERT_NE(x, nullptr);
    // A second request returns the same record. The lists read below come after both requests, so
    // a hook registered twice would show up as a duplicate.
    EXPECT_EQ(ziz_host_extras(), x);

    // The twelve achievement events, then the rule plug-ins, all enabled,
    // in their order; the two sections once each, with their validators.
    std::vector<std::string> want;
    for (int i = 0; i < 12; ++i) want.push_back("borvik.achievement.event-" + std::to_string(i));
    for (size_t i = 0; i < rule_plugins_first_count; ++i) want.push_back(rule_plugins_first[i].name);
    for (size_t i = 0; i < rule_plugins_second_count; ++i) want.push_back(rule_plugins_second[i].name);
    // 12 events plus 29 rule plug-ins. The expected list is built from the rule tables themselves,
    // so the comparison alone would follow a change made in them; this count and the two names
    // spelled out below hold the tables still.
    EXPECT_EQ(want.size(), 41u);
    EXPECT_EQ(plugin_names(), want);
    EXPECT_EQ(want[29], "borvik.hardcore.boss-death");
    EXPECT_EQ(want[30], "borvik.boss.room-visible");
    uint16_t site = 0;
    // Index 11 is the last achievement event, as the events come first. Outputs that aren't wanted
    // are passed as null.
    ASSERT_TRUE(nes_mod_function_hook_at(11, nullptr, &site, nullptr, nullptr));
    EXPECT_EQ(site, 0xA8F0);
    ASSERT_EQ(nes_mod_savestate_hook_count(), 2);
    EXPECT_STREQ(nes_mod_savestate_hook_id_at(0), "borvik.achievement-attempt");
    EXPECT_STREQ(nes_mod_savestate_hook_id_at(1), "borvik.presentation");
    EXPECT_NE(nes_mod_savestate_hook_validate_at(0), nullptr);
    EXPECT_NE(nes_mod_savestate_hook_validate_at(1), nullptr);

    EXPECT_EQ(x->user, nullptr);
    EXPECT_EQ(x->view_modes, 7);
    EXPECT_EQ(x->option_count, 7);
    EXPECT_EQ(x->item_count, 42);
    EXPECT_EQ(x->present, &title_menu_present);
    EXPECT_EQ(x->frame_begin, &level_frame);
    EXPECT_EQ(x->tcp_starting, nullptr);
    EXPECT_EQ(x->reserved, nullptr);
}

TEST_F(GameTest, ViewModeSetsTheWidth) {
    const ZizHostExtras* x = ziz_host_extras();
    struct Case {
        int widescreen, mode;
        bool accepted;
        int mode_after, width;
    } cases[] = {
        {1, 1, true, 1, 426},  {1, 0, true, 0, 256}, {1, 3, false, 0, 256},
        {1, -1, false, 0, 256}, {0, 2, true, 2, 256}, {0, 1, true, 1, 256},
    };
    // Each case starts from mode 0 and a reset video state, so a refused mode must leave 0 and 256
    // behind. With widescreen off, a valid mode is still accepted and remembered, but the width
    // stays 256: {0, 1} reads back mode 1, while {1, 1} gives 426.
    for (const Case& c : cases) {
        ziz_video_reset();
        enabled = c.widescreen;
        mode = 0;
        EXPECT_EQ(x->set_mode(x->user, c.mode), c.accepted) << c.mode;
        EXPECT_EQ(x->get_mode(x->user), c.mode_after) << c.mode;
        EXPECT_EQ(ziz_video_width(), c.width) << c.mode;
    }
    // Adaptive: the width follows the window, so only its mode is known here.
    enabled = 1;
    EXPECT_TRUE(x->set_mode(x->user, 2));
    EXPECT_EQ(ziz_video_mode(), 4);
}

// Loading is forgiving about text but strict about range. A leading number counts ("3x" gives 3),
// text without one reads as 0, and a filter outside the range leaves the old value. 4294967297 is
// 2^32 + 1 and must not wrap round to filter 1. Key names are case-sensitive.
TEST_F(GameTest, GameKeysAsTheyLoad) {
    const ZizHostExtras* x = ziz_host_extras();
    struct Case {
        const char* key;
        const char* value;
        int32_t* variable;
        int32_t before, after;
    } cases[] = {
        {"DisplayFilter", "7", &borvik_filter_mode, 2, 2},
        {"DisplayFilter", "-1", &borvik_filter_mode, 2, 2},
        {"DisplayFilter", "3x", &borvik_filter_mode, 2, 3},
        {"DisplayFilter", "x3", &borvik_filter_mode, 2, 0},
        {"DisplayFilter", "4294967297", &borvik_filter_mode, 2, 2},
        {"displayfilter", "1", &borvik_filter_mode, 2, 2},
        {"WidescreenEnabled", "true", &enabled, 1, 0},
        {"WidescreenEnabled", "10", &enabled, 0, 1},
        {"WidescreenEnabled", "", &enabled, 1, 0},
        {"AchievementsEnabled", "0", &achievements_enabled, 1, 0},
        {"BezelMode", "1", &borvik_bezel_enabled, 0, 1},
        {"Invincibility", "1", &invincibility, 0, 1},
        {"FreezeTimer", "1", &freeze_timer, 0, 1},
        {"InfiniteLives", "1", &infinite_lives, 0, 1},
        {"ZephyrRevel", "1", &zephyr_mode, 1, 0},
        {"ZephyrRevel", "1", &selected_zephyr, 1, 0},
        {"IsometricEnabled", "1", &borvik_voxel_enabled, 1, 0},
        {"VoxelEnabled", "1", &borvik_voxel_enabled, 1, 0},
        {"ViewMode", "2", &mode, 0, 0},
    };
    // Where a key should act, before differs from after, so a load that did nothing would fail;
    // where it should be ignored, they are equal. ZephyrRevel and both voxel keys start at 1
    // because loading forces them off even when the value says "1".
    for (const Case& c : cases) {
        *c.variable = c.before;
        x->load_setting(x->user, c.key, c.value);
        EXPECT_EQ(*c.variable, c.after) << c.key << " = " << c.value;
    }
}

// Passes null for user, which is also what the record holds.
std::string saved_lines() {
    return ziztest::capture_text([](FILE* f) { ziz_host_extras()->save_setting(nullptr, f); });
}

TEST_F(GameTest, GameKeysWrittenAndReadBack) {
    const ZizHostExtras* x = ziz_host_extras();
    enabled = 0;
    achievements_enabled = 1;
    borvik_bezel_enabled = 1;
    borvik_filter_mode = 4;
    freeze_timer = 1;
    infinite_lives = 0;
    invincibility = 1;
    borvik_voxel_enabled = 1;
    // Saving writes this and the voxel view as they are; only loading turns them off, so both must
    // be on here for the round trip to show the difference.
    zephyr_mode = 1;
    const std::string written = saved_lines();
    EXPECT_EQ(written,
              "WidescreenEnabled = 0\nAchievementsEnabled = 1\nBezelMode = 1\nDisplayFilter = 4\nFreezeTimer = 1\n"
              "InfiniteLives = 0\nInvincibility = 1\nIsometricEnabled = 1\nZephyrRevel = 1\n");

    // Read back as the settings reader hands them over: the game mode and
    // the voxel view come back off, everything else as written.
    reset_variables();
    size_t at = 0;
    // Every line, the last included, must end in a newline, so that end + 1 reaches the next key
    // or the end of the text. For "BezelMode = 1", eq is 9 and the value starts at 12, past the
    // three characters of " = ".
    while (at < written.size()) {
        const size_t end = written.find('\n', at);
        const std::string line = written.substr(at, end - at);
        const size_t eq = line.find(" = ");
        x->load_setting(x->user, line.substr(0, eq).c_str(), line.substr(eq + 3).c_str());
        at = end + 1;
    }
    EXPECT_EQ(saved_lines(),
              "WidescreenEnabled = 0\nAchievementsEnabled = 1\nBezelMode = 1\nDisplayFilter = 4\nFreezeTimer = 1\n"
              "InfiniteLives = 0\nInvincibility = 1\nIsometricEnabled = 0\nZephyrRevel = 0\n");
}

// Limits are tried on both sides: world 3 takes level 16 but not 17, and boss rush takes 4 but not
// 5. Spaces before a number and text after the last one pass, a space before the colon doesn't,
// and option names must match in full.
TEST_F(GameTest, OptionsAcceptedAndRefused) {
    const ZizHostExtras* x = ziz_host_extras();
    struct Case {
        const char* name;
        const char* value;
        bool accepted;
    } cases[] = {
        {"--start-level", "5:30", true},  {"--start-level", "3:16", true},  {"--start-level", " 2: 7x", true},
        {"--start-level", "3:17", false}, {"--start-level", "0:1", false},  {"--start-level", "2", false},
        {"--start-level", "2 :3", false}, {"--start-level", "6:1", false},  {"--start-level", "1:0", false},
        {"--start-level", "4294967297:1", false},
        {"--boss-rush", "4", true},       {"--boss-rush", "5", false},      {"--boss-rush", "0", false},
        {"--boss-rush", "", false},
        {"--voxel-camera", "20:-180:50", true}, {"--voxel-camera", "85:180:180", true},
        {"--voxel-camera", "19:0:100", false},  {"--voxel-camera", "20:0", false},
        {"--voxel-capture-frame", "5", true},   {"--voxel-capture-frame", "0", false},
        {"--voxel-capture", "out.png", true},   {"--boss-input-check", nullptr, true},
        {"--boss-scene-check", nullptr, true},  {"--start-levels", "1:1", false},
    };
    for (const Case& c : cases) {
        reset_variables();
        const bool accepted = x->apply_option(x->user, c.name, c.value);
        // Options without a value carry null, which must not be streamed as a C string.
        EXPECT_EQ(accepted, c.accepted) << c.name << " " << (c.value ? c.value : "");
        if (!accepted && std::strcmp(c.name, "--voxel-capture-frame") != 0) {
            // A refused option changes nothing.
            EXPECT_EQ(selected_world, 0);
            EXPECT_EQ(selected_level, 1);
            // The flags are 0 or 1, so a zero sum means none of them was set.
            EXPECT_EQ(reset_queued + pending_level + boss_rush + skip_title_requested, 0);
            EXPECT_EQ(borvik_voxel_pitch, 59);
        }
    }

    reset_variables();
    ASSERT_TRUE(x->apply_option(x->user, "--start-level", "5:30"));
    // Worlds are typed from 1 but stored from 0, while levels keep their typed number: "5:30"
    // becomes world 4, level 30.
    EXPECT_EQ(selected_world, 4);
    EXPECT_EQ(selected_level, 30);
    EXPECT_EQ(reset_queued, 1);
    EXPECT_EQ(pending_level, 1);
    EXPECT_EQ(skip_title_requested, 0);
    EXPECT_EQ(boss_rush, 0);

    reset_variables();
    // The reset already leaves level 1, so another value is planted to prove that boss rush sets
    // it.
    selected_level = 9;
    ASSERT_TRUE(x->apply_option(x->user, "--boss-rush", "4"));
    EXPECT_EQ(selected_world, 3);
    EXPECT_EQ(selected_level, 1);
    // Four means all four flags are on; unlike a start level, boss rush also asks to skip the
    // title.
    EXPECT_EQ(reset_queued + pending_level + boss_rush + skip_title_requested, 4);

    reset_variables();
    ASSERT_TRUE(x->apply_option(x->user, "--voxel-camera", "85:-7:50"));
    EXPECT_EQ(borvik_voxel_pitch, 85);
    EXPECT_EQ(borvik_voxel_yaw, -7);
    EXPECT_EQ(borvik_voxel_zoom, 50);

    reset_variables();
    ASSERT_TRUE(x->apply_option(x->user, "--boss-scene-check", nullptr));
    // The scene check turns the input check on as well, hence two.
    EXPECT_EQ(boss_input_check + boss_scene_check, 2);
}

TEST_F(GameTest, AssistsOnlyWithoutAHardcoreRun) {
    const ZizHostExtras* x = ziz_host_extras();
    // Only status 0 allows assists; 1 to 3 all refuse them.
    for (int status = 0; status <= 3; ++status) {
        hardcore_status = status;
        EXPECT_EQ(x->assists_allowed(x->user), status == 0) << status;
    }
}

TEST_F(GameTest, BezelOnlyWithoutWidescreen) {
    borvik_bezel_enabled = 1;
    enabled = 1;
    EXPECT_EQ(borvik_bezel_active(), 0);
    enabled = 0;
    // Any nonzero result counts as active, so the test doesn't insist on 1.
    EXPECT_NE(borvik_bezel_active(), 0);
    borvik_bezel_enabled = 0;
    EXPECT_EQ(borvik_bezel_active(), 0);
}

}  // namespace
