// The game home page's decisions against a fake item table whose
// callbacks record every call: the launcher stores no game value, chooses
// the start action from the game's answers, erases achievements only when
// confirmed, and gates Start and the skip box on a ROM that may launch.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "launcher/model.h"
#include "launcher/ui/home_page.h"
#include "menu/runtime_menu.h"

namespace {

// Stands in for the game behind a GameMenu. Each callback gets this object back through ctx and
// adds a line to calls before it does its work, so a test can check both which callbacks ran and
// in what order.
struct FakeGame {
    std::map<std::string, int> values;
    std::map<std::string, int> results;  // run_action answers; 1 when absent
    std::vector<std::string> calls;

    static FakeGame* self(void* ctx) { return static_cast<FakeGame*>(ctx); }
    static int get(void* ctx, const PlinthRuntimeUiItem* item, int32_t* out) {
        self(ctx)->calls.push_back(std::string("get ") + item->key);
        *out = self(ctx)->values[item->key];
        return 1;
    }
    static int set(void* ctx, const PlinthRuntimeUiItem* item, int32_t v) {
        self(ctx)->calls.push_back(std::string("set ") + item->key + "=" + std::to_string(v));
        self(ctx)->values[item->key] = v;
        return 1;
    }
    static int run(void* ctx, const PlinthRuntimeUiItem* item) {
        self(ctx)->calls.push_back(std::string("run ") + item->key);
        auto it = self(ctx)->results.find(item->key);
        // The default of 1 is the answer home_start_level takes as acceptance, so a test lists
        // only the actions that should answer otherwise.
        return it == self(ctx)->results.end() ? 1 : it->second;
    }
};

// The item keeps the pointers it is given, so the texts must outlive it; the callers here pass
// string literals. Fields not named stay zero.
PlinthRuntimeUiItem item(const char* key, const char* section = "Additional Modes", const char* label = "x",
                         const char* description = "") {
    PlinthRuntimeUiItem i{};
    i.key = key;
    i.section = section;
    i.label = label;
    i.description = description;
    return i;
}

class HomePage : public ::testing::Test {
protected:
    // Members are built in declaration order, so game must stand before ops, which takes its
    // address, and items and ops before menu.
    FakeGame game;
    PlinthRuntimeUiItemOps ops{&game, FakeGame::get, FakeGame::set, FakeGame::run, nullptr, nullptr, nullptr,
                               nullptr, nullptr};
    // The achievement numbers jump from 1 to 23, so a count of these items (3) cannot be confused
    // with the highest number.
    std::vector<PlinthRuntimeUiItem> items = {
        item("borvik.hardcore"),        item("borvik.boss_rush"),      item("borvik.start_mode"),
        item("borvik.start_boss_rush"), item("borvik.reset_title"),    item("borvik.start_level"),
        item("borvik.world", "Level select"), item("borvik.level", "Level select"),
        item("borvik.reset_achievements", "Achievement Options"),
        item("borvik.achievement.0", "Achievements", "First", "Clear 1-1"),
        item("borvik.achievement.1", "Achievements", "Second"),
        item("borvik.achievement.23", "Achievements", "Last"),
    };
    // Gets the array pointer and the size as they are now. A test that adds to items has to build
    // menu again, because push_back may move the array and changes the count.
    GameMenu menu{items.data(), items.size(), &ops};
    std::unique_ptr<LauncherModel> owner = std::make_unique<LauncherModel>();
    LauncherModel* m = owner.get();

    // A ROM that matches the game's digest, or one that does not.
    void rom(bool matching) {
        // Sets the outcome of the check directly, without reading a file. rom(false) is still a
        // ROM that is present, which differs from a model on which rom() was never called.
        m->rom_set = true;
        std::strcpy(m->rom_size_label, "256 KB");
        m->sha256_count = 1;
        m->sha256_ok = matching;
    }
};

TEST_F(HomePage, StartGameChoosesTheActionFromTheGamesAnswers) {
    struct Row {
        int hardcore, boss_rush;
        const char* action;
    };
    // hardcore outranks boss_rush: with both at 1 the action is still start_mode. Only 0 and 0
    // leads to reset_title.
    const Row rows[] = {{0, 0, "borvik.reset_title"},
                        {0, 1, "borvik.start_boss_rush"},
                        {1, 0, "borvik.start_mode"},
                        {1, 1, "borvik.start_mode"}};
    rom(true);
    for (const Row& r : rows) {
        game.values["borvik.hardcore"] = r.hardcore;
        game.values["borvik.boss_rush"] = r.boss_rush;
        game.results[r.action] = 0;  // plays whatever the action answers
        // Cleared for each row, together with the action below, so that neither the last call nor
        // a PLAY left by the previous row can satisfy the checks.
        game.calls.clear();
        m->action = LAUNCHER_ACTION_NONE;
        EXPECT_TRUE(home_start_game(m, menu));
        EXPECT_EQ(m->action, LAUNCHER_ACTION_PLAY);
        ASSERT_FALSE(game.calls.empty());
        // Only the last call is compared, which leaves open how often and in what order the two
        // values are read before the action runs.
        EXPECT_EQ(game.calls.back(), std::string("run ") + r.action);
    }

    // Without a matching ROM nothing runs; a missing item still plays.
    rom(false);
    game.calls.clear();
    m->action = LAUNCHER_ACTION_NONE;
    EXPECT_FALSE(home_start_game(m, menu));
    EXPECT_EQ(m->action, LAUNCHER_ACTION_NONE);
    // The refusal comes before any callback, even before the reads of hardcore and boss_rush.
    EXPECT_TRUE(game.calls.empty());
    rom(true);
    // A count of 0 hides all items although the pointer is valid, so no start action can be found.
    // The action is still NONE from the refused start, so the PLAY below comes from this call.
    GameMenu empty{items.data(), 0, &ops};
    EXPECT_TRUE(home_start_game(m, empty));
    EXPECT_EQ(m->action, LAUNCHER_ACTION_PLAY);
}

TEST_F(HomePage, ARefusedRomPatchStartsNothing) {
    // The ROM itself matches, so the refusals below can only come from the patch step.
    rom(true);
    std::strcpy(m->rom_path, "game.nes");
    m->rom_patch_offered = true;
    m->settings.rom_patch_enabled = 1;
    std::strcpy(m->settings.rom_patch_path, "fix.ips");
    // The ROM's SHA-1 was never taken, so the patch step refuses.
    EXPECT_FALSE(home_start_game(m, menu));
    // Both ways to start pass the patch step before they ask the game anything, which is why calls
    // stays empty.
    EXPECT_FALSE(home_start_level(m, menu));
    EXPECT_EQ(m->action, LAUNCHER_ACTION_NONE);
    EXPECT_TRUE(game.calls.empty());
    EXPECT_STREQ(m->patch_status, "The source ROM must verify before applying a patch.");
    // With the patch off the start records the ROM it starts from.
    m->settings.rom_patch_enabled = 0;
    EXPECT_TRUE(home_start_game(m, menu));
    EXPECT_STREQ(m->settings.patch_source_rom, "game.nes");
}

TEST_F(HomePage, StartLevelPlaysOnlyWhenTheGameAccepts) {
    rom(true);
    game.results["borvik.start_level"] = 0;
    // An answer of 0 stops this start, unlike home_start_game, which plays whatever its action
    // answers.
    EXPECT_FALSE(home_start_level(m, menu));
    EXPECT_EQ(m->action, LAUNCHER_ACTION_NONE);
    game.results["borvik.start_level"] = 1;
    EXPECT_TRUE(home_start_level(m, menu));
    EXPECT_EQ(m->action, LAUNCHER_ACTION_PLAY);
    // Both attempts reached the game, so the first refusal was the game's answer and not a check
    // made before the call.
    EXPECT_EQ(game.calls, (std::vector<std::string>{"run borvik.start_level", "run borvik.start_level"}));

    // World 2 ends at 16 and world 4 at 30. The out-of-range world -1 gets 17, the same as world
    // 0.
    const std::pair<int, int> worlds[] = {{0, 17}, {1, 17}, {2, 16}, {3, 17}, {4, 30}, {-1, 17}};
    for (const auto& [world, top] : worlds) EXPECT_EQ(home_level_max(world), top) << world;
}

TEST_F(HomePage, ValuesGoThroughTheCallbacksOnly) {
    game.values["borvik.world"] = 3;
    EXPECT_EQ(home_value(menu, "borvik.world"), 3);
    // A key in the wrong case counts as missing: it reads 0 without reaching the get callback, so
    // the list below holds one get. The set and the run of borvik.missing leave no entry either.
    EXPECT_EQ(home_value(menu, "BORVIK.WORLD"), 0) << "keys compare exactly";
    home_set(menu, "borvik.level", 12);
    home_set(menu, "borvik.missing", 1);
    EXPECT_EQ(home_run(menu, "borvik.missing"), 0);
    EXPECT_EQ(game.calls, (std::vector<std::string>{"get borvik.world", "set borvik.level=12"}));

    // Missing slots read 0 and run nothing.
    PlinthRuntimeUiItemOps bare{&game, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    GameMenu no_slots{items.data(), items.size(), &bare};
    // The game still holds 3 for this key, so the 0 comes from the empty get slot and not from the
    // stored value.
    EXPECT_EQ(home_value(no_slots, "borvik.world"), 0);
    EXPECT_EQ(home_run(no_slots, "borvik.reset_title"), 0);
    home_set(no_slots, "borvik.level", 3);
    GameMenu no_ops{items.data(), items.size(), nullptr};
    EXPECT_EQ(home_value(no_ops, "borvik.world"), 0);
    // Still the two calls recorded before the bare tables were tried; none of the later calls
    // reached the game.
    EXPECT_EQ(game.calls.size(), 2u);
}

TEST_F(HomePage, AchievementsAreErasedOnlyAfterTheConfirmation) {
    HomeState state;
    home_reset_request(state, menu);
    EXPECT_TRUE(state.confirm_reset);
    home_reset_cancel(state, menu);
    EXPECT_FALSE(state.confirm_reset);
    EXPECT_TRUE(game.calls.empty()) << "this game has no cancel item, and nothing was erased";
    home_reset_request(state, menu);
    home_reset_confirm(state, menu);
    EXPECT_FALSE(state.confirm_reset);
    // Request, cancel, request and confirm together give a single call, and it comes from the
    // confirm.
    EXPECT_EQ(game.calls, (std::vector<std::string>{"run borvik.reset_achievements"}));

    // With a cancel item the game hears of both the question and the cancel.
    items.push_back(item("borvik.cancel_achievement_reset"));
    // The push_back may have moved the array, so menu needs the new pointer as well as the new
    // size before it is used again.
    menu = GameMenu{items.data(), items.size(), &ops};
    game.calls.clear();
    home_reset_request(state, menu);
    home_reset_cancel(state, menu);
    // The same action runs once for the request and once for the cancel. The erasing action is not
    // in the list.
    EXPECT_EQ(game.calls, (std::vector<std::string>{"run borvik.cancel_achievement_reset",
                                                    "run borvik.cancel_achievement_reset"}));

    game.values["borvik.achievement.1"] = 1;
    // A value of 5 counts as unlocked just as 1 does. Item 0 was never set and reads 0, so the
    // result is 2 of 3.
    game.values["borvik.achievement.23"] = 5;
    const AchievementCount c = home_achievement_count(menu);
    EXPECT_EQ(c.total, 3);
    EXPECT_EQ(c.unlocked, 2);

    // The number must be plain digits after the prefix, and 22 is the highest accepted here; 23
    // has no badge although its item counts in the total above. The minus sign and the leading
    // space are listed because common number parsers would let them through.
    const std::pair<const char*, int> badges[] = {
        {"borvik.achievement.0", 0},   {"borvik.achievement.22", 22}, {"borvik.achievement.23", -1},
        {"borvik.achievement.7x", -1}, {"borvik.achievement.", -1},   {"borvik.achievement.-1", -1},
        {"borvik.achievement. 3", -1}, {"borvik.hardcore", -1},       {nullptr, -1}};
    for (const auto& [key, badge] : badges) EXPECT_EQ(home_badge_index(key), badge) << (key ? key : "null");
}

TEST_F(HomePage, SkipBoxNeedsAMatchingRomToBeSet) {
    // No ROM has been set on this model yet, so the request is dropped and the box is disabled.
    home_set_skip(m, true);
    EXPECT_EQ(m->settings.skip_launcher, 0);
    EXPECT_FALSE(home_skip_box_enabled(m));
    // Ticked in an earlier run: it can be cleared without a ROM...
    m->settings.skip_launcher = 1;
    // A box that is already ticked is enough to enable it, otherwise the setting could not be
    // undone while the ROM is missing.
    EXPECT_TRUE(home_skip_box_enabled(m));
    home_set_skip(m, false);
    EXPECT_EQ(m->settings.skip_launcher, 0);
    // ... but set again only with a matching one.
    rom(false);
    home_set_skip(m, true);
    EXPECT_EQ(m->settings.skip_launcher, 0);
    rom(true);
    EXPECT_TRUE(home_skip_box_enabled(m));
    home_set_skip(m, true);
    EXPECT_EQ(m->settings.skip_launcher, 1);
}

TEST_F(HomePage, LayoutAndBackButton) {
    struct Row {
        float w, h, x, font;
    };
    // Below a width of 1000 the column starts at 8 percent of the width, from 1000 on at 46
    // percent, so 1000 gives 460. The font scale fits h / 720 held between 1.0 and 1.6: 900 gives
    // 1.25, 600 stays at 1.0, and 1440 gives 1.6 instead of 2.0.
    const Row rows[] = {{999, 720, 0.08f * 999, 1.0f}, {1000, 720, 460, 1.0f}, {1920, 1440, 0.46f * 1920, 1.6f},
                        {1280, 600, 0.46f * 1280, 1.0f}, {1280, 900, 0.46f * 1280, 1.25f}};
    for (const Row& r : rows) {
        const HomeLayout l = home_layout(r.w, r.h);
        EXPECT_FLOAT_EQ(l.x, r.x) << r.w;
        // The column ends 4 percent before the right edge: at a width of 1000 that is 1000 - 460 -
        // 40 = 500.
        EXPECT_FLOAT_EQ(l.width, r.w - r.x - 0.04f * r.w);
        EXPECT_FLOAT_EQ(l.y, 0.045f * r.h);
        EXPECT_FLOAT_EQ(l.font_scale, r.font) << r.h;
    }
    HomeState state;
    state.page = kHomeCheats;
    home_back(state);
    EXPECT_EQ(state.page, kHomeStart);
    // The page constants index the name table, so the two must keep the same order.
    EXPECT_STREQ(kHomePageNames[kHomeAchievements], "Achievements");
}

}  // namespace
