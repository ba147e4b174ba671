// The game's menu rows and the four callbacks behind them, on the game
// layer's variables alone, with a stand-in for the window's menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "achievements.h"
#include "game_layer.h"
#include "game_state.h"
#include "menu_items.h"
#include "menu_test_services.h"
#include "runtime/host_display.h"
#include "runtime/host_extras.h"
#include "runtime/video.h"
#include "toast.h"

namespace {

using namespace borvik;

class MenuItems : public testing::Test {
protected:
    void SetUp() override {
        reset_variables();
        ziz_video_reset();
        menu = &gametest::install_fake_menu();
    }
    void TearDown() override { gametest::uninstall_fake_menu(); }
    gametest::FakeMenu* menu = nullptr;
};

PlinthRuntimeUiItem row(const char* key) { return {key, nullptr, nullptr, nullptr, 0, 0, 0, 0, nullptr, 0, nullptr}; }

int get(const char* key, int32_t* value) {
    const PlinthRuntimeUiItem r = row(key);
    return callbacks.get_value(callbacks.ctx, &r, value);
}
int set(const char* key, int32_t value) {
    const PlinthRuntimeUiItem r = row(key);
    return callbacks.set_value(callbacks.ctx, &r, value);
}
int act(const char* key) {
    const PlinthRuntimeUiItem r = row(key);
    return callbacks.run_action(callbacks.ctx, &r);
}

const PlinthRuntimeUiItem* find(const char* key) {
    for (const PlinthRuntimeUiItem& r : items)
        if (std::strcmp(r.key, key) == 0) return &r;
    return nullptr;
}

// The record hands the menus the table and the callbacks; the rows keep the
// shapes the menus draw them by, and the sections come in the order the
// runtime menu lists them ("System" last by its theme anyway).
TEST_F(MenuItems, RecordTableAndCallbacks) {
    const ZizHostExtras* x = ziz_host_extras();
    ASSERT_EQ(x->items, items);
    ASSERT_EQ(x->item_count, 42);
    ASSERT_EQ(x->item_callbacks, &callbacks);
    EXPECT_EQ(callbacks.ctx, nullptr);
    EXPECT_EQ(callbacks.get_value, checkbox_get);
    EXPECT_EQ(callbacks.set_value, checkbox_set);
    EXPECT_EQ(callbacks.run_action, level_action);
    EXPECT_EQ(callbacks.is_enabled, display_item_enabled);
    EXPECT_EQ(callbacks.changed, nullptr);
    EXPECT_EQ(callbacks.open_changed, nullptr);
    EXPECT_EQ(callbacks.get_text, nullptr);
    EXPECT_EQ(callbacks.set_text, nullptr);

    std::vector<std::string> sections;
    for (int i = 0; i < kItemCount; ++i) {
        const PlinthRuntimeUiItem& r = items[i];
        EXPECT_EQ(std::strncmp(r.key, "borvik.", 7), 0) << r.key;
        if (r.kind == PLINTH_UI_ACTION) {
            EXPECT_TRUE(r.min == 0 && r.max == 0 && r.step == 0) << r.key;
        }
        EXPECT_EQ(r.choices != nullptr, r.kind == PLINTH_UI_CHOICE) << r.key;
        EXPECT_EQ(r.choice_count, r.kind == PLINTH_UI_CHOICE ? 5u : 0u) << r.key;
        EXPECT_EQ(r.choice_values, nullptr);
        if (i >= 15 && i <= 38) {
            EXPECT_EQ(std::string(r.key), "borvik.achievement." + std::to_string(i - 15));
            EXPECT_STREQ(r.section, "Achievements");
            const std::string d = r.description;
            EXPECT_EQ(d.back(), ')') << d;
            EXPECT_NE(d.find("G)"), std::string::npos) << d;
        }
        if (sections.empty() || std::find(sections.begin(), sections.end(), r.section) == sections.end())
            sections.push_back(r.section);
    }
    EXPECT_EQ(sections, (std::vector<std::string>{"Display Options", "Additional Modes", "Cheats", "Level select",
                                                  "Achievements", "Achievement Options", "System"}));
    EXPECT_STREQ(items[0].key, "borvik.bezel");
    EXPECT_STREQ(items[41].key, "borvik.reset_title");
    EXPECT_STREQ(find("borvik.level")->description,
                 "Garden/Fruit/Toy: 1\xE2\x80\x93"
                 "17; Cake: 1\xE2\x80\x93"
                 "16; Special Zones: 1\xE2\x80\x93"
                 "30. "
                 "Starts a fresh run.");
    EXPECT_EQ(find("borvik.level")->kind, PLINTH_UI_INTEGER);
    EXPECT_EQ(find("borvik.level")->max, 30);
    EXPECT_STREQ(find("borvik.world")->choices[4], "Special Zones");
    EXPECT_STREQ(find("borvik.filter")->choices[4], "Warm Composite");
    EXPECT_EQ(find("borvik.world")->description, nullptr);
    EXPECT_STREQ(items[38].label, "Boss Rush Champion");
}

// Reads: every listed key gives its variable, an achievement key its earned
// bit; unknown keys, the achievement numbers past 23 and a letter after the
// prefix give nothing.
TEST_F(MenuItems, GetReadsTheVariables) {
    achievement_earned = (1u << 23) | (1u << 5);
    selected_world = 3;
    selected_level = 9;
    borvik_voxel_yaw = -7;
    selected_zephyr = 1;
    struct Case {
        const char* key;
        int ok;
        int32_t value;
    } cases[] = {
        {"borvik.world", 1, 3},           {"borvik.level", 1, 9},          {"borvik.yaw", 1, -7},
        {"borvik.game_mode", 1, 1},       {"borvik.widescreen", 1, 1},     {"borvik.achievements_enabled", 1, 1},
        {"borvik.achievement.23", 1, 1},  {"borvik.achievement.5", 1, 1},  {"borvik.achievement.4", 1, 0},
        {"borvik.achievement.24", 0, -1}, {"borvik.achievement.x", 0, -1}, {"borvik.nothing", 0, -1},
        {"borvik.worl", 0, -1},
    };
    for (const Case& c : cases) {
        int32_t v = -1;
        EXPECT_EQ(get(c.key, &v), c.ok) << c.key;
        EXPECT_EQ(v, c.value) << c.key;
    }
}

// Sets outside a hardcore run: ranges, the side effects on other options,
// and refusals that leave everything as it was.
TEST_F(MenuItems, SetValidatesAndStores) {
    struct Case {
        const char* key;
        int32_t value;
        int accepted;
        int32_t* variable;
        int32_t after;
    } cases[] = {
        {"borvik.filter", 4, 1, &borvik_filter_mode, 4},
        {"borvik.filter", 5, 0, &borvik_filter_mode, 4},
        {"borvik.filter", -1, 0, &borvik_filter_mode, 4},
        {"borvik.yaw", -180, 1, &borvik_voxel_yaw, -180},
        {"borvik.yaw", 180, 1, &borvik_voxel_yaw, 180},
        {"borvik.yaw", 181, 0, &borvik_voxel_yaw, 180},
        {"borvik.pitch", 19, 0, &borvik_voxel_pitch, 59},
        {"borvik.pitch", 86, 0, &borvik_voxel_pitch, 59},
        {"borvik.zoom", 49, 0, &borvik_voxel_zoom, 100},
        {"borvik.zoom", 181, 0, &borvik_voxel_zoom, 100},
        {"borvik.zoom", 50, 1, &borvik_voxel_zoom, 50},
        {"borvik.game_mode", 2, 0, &selected_zephyr, 0},
        {"borvik.invincibility", 7, 1, &invincibility, 1},
        {"borvik.voxel", 3, 1, &borvik_voxel_enabled, 1},
        // The bezel waits for widescreen to be off; off is always taken.
        {"borvik.bezel", 1, 0, &borvik_bezel_enabled, 0},
        {"borvik.bezel", 0, 1, &borvik_bezel_enabled, 0},
        // Level within the selected world: Cake Land ends at 16, the
        // Special Zones at 30; a world with a shorter list lowers the level.
        {"borvik.level", 17, 1, &selected_level, 17},
        {"borvik.world", 2, 1, &selected_level, 16},
        {"borvik.level", 17, 0, &selected_level, 16},
        {"borvik.world", 4, 1, &selected_level, 16},
        {"borvik.level", 30, 1, &selected_level, 30},
        {"borvik.level", 31, 0, &selected_level, 30},
        {"borvik.world", 5, 0, &selected_world, 4},
        {"borvik.level", 0, 0, &selected_level, 30},
        {"borvik.achievement.3", 1, 0, &achievements_enabled, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(set(c.key, c.value), c.accepted) << c.key << " = " << c.value;
        EXPECT_EQ(*c.variable, c.after) << c.key << " = " << c.value;
    }
    EXPECT_EQ(display_item_enabled(nullptr, find("borvik.bezel")), 0);
    EXPECT_EQ(display_item_enabled(nullptr, find("borvik.filter")), 1);
    enabled = 0;
    EXPECT_EQ(display_item_enabled(nullptr, find("borvik.bezel")), 1);
    EXPECT_EQ(set("borvik.bezel", 1), 1);
    EXPECT_EQ(borvik_bezel_enabled, 1);

    boss_rush = 1;
    EXPECT_EQ(set("borvik.hardcore", 1), 1);
    EXPECT_EQ(boss_rush, 0);
    EXPECT_EQ(selected_hardcore, 1);
    EXPECT_EQ(toast_log().count, 0u);  // no refusal above toasts
}

// Widescreen on switches the bezel off and a stock view mode to 16:9; the
// video width follows both ways.
TEST_F(MenuItems, WidescreenChangesTheVideoWidth) {
    enabled = 0;
    mode = 0;
    borvik_bezel_enabled = 1;
    set_mode(nullptr, 0);
    ASSERT_EQ(ziz_video_width(), 256);
    EXPECT_EQ(set("borvik.widescreen", 1), 1);
    EXPECT_EQ(borvik_bezel_enabled, 0);
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(ziz_video_width(), 426);
    EXPECT_EQ(set("borvik.widescreen", 0), 1);
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(ziz_video_width(), 256);
}

// During a hardcore run: keys with a locked word toast first and are
// refused (also keys nobody could set); display and achievement options
// still pass, silently.
TEST_F(MenuItems, HardcoreLocksByWord) {
    hardcore_status = 1;
    selected_hardcore = 1;
    struct Case {
        const char* key;
        int32_t value;
        int accepted;
        bool toast;
    } cases[] = {
        {"borvik.invincibility", 1, 0, true},
        {"borvik.world", 1, 0, true},
        {"borvik.hardcore", 0, 0, true},
        {"borvik.level_nothing", 1, 0, true},
        {"borvik.game_mode", 1, 0, true},
        {"borvik.filter", 2, 1, false},
        {"borvik.bezel", 0, 1, false},
        {"borvik.widescreen", 0, 1, false},
        {"borvik.achievements_enabled", 0, 1, false},
        {"borvik.zoom", 60, 1, false},
    };
    for (const Case& c : cases) {
        const uint32_t before = toast_log().count;
        EXPECT_EQ(set(c.key, c.value), c.accepted) << c.key;
        EXPECT_EQ(toast_log().count - before, c.toast ? 1u : 0u) << c.key;
        if (c.toast) {
            EXPECT_STREQ(toast_log().title, "Hardcore run");
            EXPECT_STREQ(toast_log().body, "Locked. End this run before changing modes or cheats.");
        }
    }
    EXPECT_EQ(invincibility, 0);
    EXPECT_EQ(selected_world, 0);
    EXPECT_EQ(selected_hardcore, 1);
    EXPECT_EQ(borvik_filter_mode, 2);
}

// Achievements off drops the queued unlock cards; setting the same value
// again is still taken.
TEST_F(MenuItems, AchievementsEnabledDropsCards) {
    EXPECT_EQ(set("borvik.achievements_enabled", 1), 1);
    EXPECT_EQ(menu->card_drops, 0);
    EXPECT_EQ(set("borvik.achievements_enabled", 0), 1);
    EXPECT_EQ(achievements_enabled, 0);
    EXPECT_EQ(menu->card_drops, 1);
    EXPECT_EQ(set("borvik.achievements_enabled", 0), 1);
    EXPECT_EQ(menu->card_drops, 2);
}

// The actions: which run in a hardcore run, what they queue, the toasts,
// and that an open menu is closed by the ones that start a run.
TEST_F(MenuItems, ActionsQueueRunsAndToast) {
    selected_zephyr = 1;
    menu->open = true;
    EXPECT_EQ(act("borvik.start_mode"), 1);
    EXPECT_STREQ(toast_log().body, "Starting Zephyr Revel");
    EXPECT_STREQ(toast_log().title, "Game mode");
    EXPECT_EQ(zephyr_mode, 1);
    EXPECT_EQ(hardcore_status, 0);
    EXPECT_EQ(reset_queued, 1);
    EXPECT_EQ(pending_level, 1);
    EXPECT_FALSE(menu->open);
    EXPECT_EQ(act("borvik.start_mode"), 1);
    EXPECT_EQ(menu->toggles, 1);  // a closed menu stays closed

    // A hardcore start clears the cheats; level select and Boss Rush are
    // then locked, the starts, the end and the reset are not.
    reset_queued = pending_level = 0;
    selected_zephyr = 0;
    invincibility = infinite_lives = freeze_timer = 1;
    EXPECT_EQ(act("borvik.start_hardcore"), 1);
    EXPECT_STREQ(toast_log().body, "Starting Original");
    EXPECT_EQ(hardcore_status, 1);
    EXPECT_EQ(invincibility + infinite_lives + freeze_timer, 0);
    EXPECT_FALSE(ziz_host_extras()->assists_allowed(nullptr));
    for (const char* key : {"borvik.start_level", "borvik.start_boss_rush"}) {
        EXPECT_EQ(act(key), 0) << key;
        EXPECT_STREQ(toast_log().body, "Level select and Boss Rush are locked during this attempt.") << key;
    }
    EXPECT_EQ(boss_rush, 0);
    selected_world = 3;
    EXPECT_EQ(act("borvik.end_hardcore"), 1);
    EXPECT_EQ(hardcore_status + selected_hardcore + selected_world, 0);
    EXPECT_TRUE(ziz_host_extras()->assists_allowed(nullptr));

    selected_world = 2;
    selected_level = 17;
    const uint32_t before = toast_log().count;
    EXPECT_EQ(act("borvik.start_level"), 1);
    EXPECT_EQ(selected_level, 16);
    EXPECT_EQ(skip_title_requested, 1);
    EXPECT_EQ(toast_log().count, before + 1);
    EXPECT_STREQ(toast_log().title, "Level select");

    EXPECT_EQ(act("borvik.start_boss_rush"), 1);
    EXPECT_EQ(boss_rush, 1);
    EXPECT_EQ(selected_world, 0);
    EXPECT_STREQ(toast_log().body, "Starting the Garden boss");

    hardcore_status = 2;
    boss_presentation = 3;
    pending_level = 1;
    reset_queued = 0;
    const uint32_t quiet = toast_log().count;
    EXPECT_EQ(act("borvik.reset_title"), 1);
    EXPECT_EQ(hardcore_status + boss_rush + boss_presentation + pending_level + skip_title_requested, 0);
    EXPECT_EQ(reset_queued, 1);
    EXPECT_EQ(toast_log().count, quiet);

    EXPECT_EQ(act("borvik.widescreen"), 0);  // not an action
    EXPECT_EQ(act("borvik.nothing"), 0);
    EXPECT_EQ(toast_log().count, quiet);
}

// A fresh attempt, as the attempt-start event makes it.
bool attempt_is_fresh(uint32_t rush_seen) {
    AchievementAttempt fresh{};
    fresh.version = 1;
    fresh.level_world = fresh.level_index = 255;
    fresh.rush_seen = rush_seen;
    return std::memcmp(&achievement_attempt, &fresh, sizeof fresh) == 0;
}

// The three operations that restart the attempt, and the reset of the
// earned set: cleared, written at once, cards dropped, its toast.
TEST_F(MenuItems, AchievementOperationsRestartTheAttempt) {
    const auto dirty = [] {
        achievement_attempt = {};
        achievement_attempt.version = 1;
        achievement_attempt.continued = 1;
        achievement_attempt.world_levels[2] = 0x55;
        achievement_attempt.level_world = 3;
    };
    dirty();
    boss_rush = 1;
    EXPECT_EQ(set("borvik.achievements_enabled", 1), 1);
    EXPECT_TRUE(attempt_is_fresh(1));

    dirty();
    boss_rush = 1;
    EXPECT_EQ(act("borvik.reset_title"), 1);
    EXPECT_TRUE(attempt_is_fresh(0));  // Boss Rush was cleared first

    const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / "menu_items_reset";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string file = (dir / "offline-achievements.ini").string();
    {
        std::ofstream(file) << "3=12\n7=34\n";
    }
    ASSERT_TRUE(achievement_set_folder((dir.string() + "/").c_str()));
    ASSERT_EQ(std::string(achievement_path), file);
    achievement_earned = (1u << 3) | (1u << 7);
    achievement_dates[3] = 12;
    achievement_dates[7] = 34;
    dirty();
    const int drops = menu->card_drops;
    EXPECT_EQ(act("borvik.reset_achievements"), 1);
    EXPECT_EQ(achievement_earned, 0u);
    for (const uint64_t d : achievement_dates) EXPECT_EQ(d, 0u);
    EXPECT_TRUE(attempt_is_fresh(0));
    EXPECT_EQ(menu->card_drops, drops + 1);
    EXPECT_STREQ(toast_log().title, "Achievements reset");
    EXPECT_STREQ(toast_log().body, "All challenges can be earned again.");
    std::stringstream text;
    text << std::ifstream(file).rdbuf();
    EXPECT_EQ(text.str(), "");
    achievement_forget();
    std::filesystem::remove_all(dir);
}

}  // namespace

