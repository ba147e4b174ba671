/*
 * Turns the home page's choices into reads, writes and actions on the game's registered menu
 * items, which it finds by key, so that the drawing code holds no game value of its own. The
 * start, level, reset and achievement functions are built on the small find, get, set and run
 * helpers, which accept a missing item or callback. Both start functions check the ROM and its
 * patch first, then run the game's action and set the model's action last, since that is what ends
 * the launcher's frame loop. The open page and the pending reset question are kept by the caller
 * in HomeState.
 */
#include "launcher/ui/home_page.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "launcher/model.h"
#include "menu/runtime_menu.h"

const char* const kHomePageNames[kHomePageCount] = {"Start Game",   "Display Options", "Audio Options",
                                                    "Controls",     "Cheats",          "Level Select",
                                                    "Additional Modes", "Achievements"};

const PlinthRuntimeUiItem* home_find(const GameMenu& menu, const char* key) {
    if (!menu.items || !key) return nullptr;
    for (size_t i = 0; i < menu.count; ++i)
        if (menu.items[i].key && std::strcmp(menu.items[i].key, key) == 0) return &menu.items[i];
    return nullptr;
}

int home_item_value(const GameMenu& menu, const PlinthRuntimeUiItem* item) {
    int32_t value = 0;
    if (item && menu.ops && menu.ops->get_value) menu.ops->get_value(menu.ops->ctx, item, &value);
    return value;
}

int home_value(const GameMenu& menu, const char* key) { return home_item_value(menu, home_find(menu, key)); }

void home_set(const GameMenu& menu, const char* key, int value) {
    const PlinthRuntimeUiItem* item = home_find(menu, key);
    if (item && menu.ops && menu.ops->set_value) menu.ops->set_value(menu.ops->ctx, item, value);
}

int home_run(const GameMenu& menu, const char* key) {
    const PlinthRuntimeUiItem* item = home_find(menu, key);
    if (!item || !menu.ops || !menu.ops->run_action) return 0;
    return menu.ops->run_action(menu.ops->ctx, item);
}

void home_back(HomeState& state) { state.page = kHomeStart; }

const char* home_start_action(const GameMenu& menu) {
    if (home_value(menu, "borvik.hardcore")) return "borvik.start_mode";
    if (home_value(menu, "borvik.boss_rush")) return "borvik.start_boss_rush";
    return "borvik.reset_title";
}

bool home_start_game(LauncherModel* m, const GameMenu& menu) {
    if (!launcher_model_can_launch(m) || !launcher_model_prepare_rom_patch(m)) return false;
    home_run(menu, home_start_action(menu));
    m->action = LAUNCHER_ACTION_PLAY;
    return true;
}

bool home_start_level(LauncherModel* m, const GameMenu& menu) {
    // The order of the tests matters: the game's level action runs after the ROM and its patch are
    // ready. An answer of 0, which home_run also gives for a missing item, leaves the launcher
    // open.
    if (!launcher_model_can_launch(m) || !launcher_model_prepare_rom_patch(m) || !home_run(menu, "borvik.start_level"))
        return false;
    m->action = LAUNCHER_ACTION_PLAY;
    return true;
}

int home_level_max(int world) { return world == 4 ? 30 : world == 2 ? 16 : 17; }

void home_reset_request(HomeState& state, const GameMenu& menu) {
    home_run(menu, "borvik.cancel_achievement_reset");
    state.confirm_reset = true;
}

void home_reset_confirm(HomeState& state, const GameMenu& menu) {
    home_run(menu, "borvik.reset_achievements");
    state.confirm_reset = false;
}

void home_reset_cancel(HomeState& state, const GameMenu& menu) {
    home_run(menu, "borvik.cancel_achievement_reset");
    state.confirm_reset = false;
}

bool home_is_achievement(const PlinthRuntimeUiItem* item) {
    return item && item->section && std::strcmp(item->section, "Achievements") == 0;
}

AchievementCount home_achievement_count(const GameMenu& menu) {
    AchievementCount c;
    for (size_t i = 0; menu.items && i < menu.count; ++i) {
        if (!home_is_achievement(&menu.items[i])) continue;
        ++c.total;
        if (home_value(menu, menu.items[i].key)) ++c.unlocked;
    }
    return c;
}

int home_badge_index(const char* key) {
    if (!key) return -1;
    unsigned n = 0;
    int used = 0;
    // %n stores how many characters were read, so text after the number is noticed: for
    // borvik.achievement.7 key[used] is the NUL, for borvik.achievement.7x it is the x and the
    // result is -1.
    if (std::sscanf(key, "borvik.achievement.%u%n", &n, &used) != 1 || key[used] != '\0') return -1;
    // Digits only after the prefix: "%u" alone would take a sign or blanks.
    const char* digits = key + std::strlen("borvik.achievement.");
    if (digits[0] < '0' || digits[0] > '9') return -1;
    return n < 23 ? int(n) : -1;
}

bool home_skip_box_enabled(const LauncherModel* m) {
    return m && (m->settings.skip_launcher != 0 || launcher_model_can_launch(m));
}

void home_set_skip(LauncherModel* m, bool on) {
    if (!m || (on && !launcher_model_can_launch(m))) return;
    m->settings.skip_launcher = on ? 1 : 0;
}

HomeLayout home_layout(float w, float h) {
    // At 1280 x 720 the window starts at x 588.8 and is 1280 - 588.8 - 51.2 = 640 wide. Below a
    // width of 1000 the left share drops to 0.08 to leave room for the controls.
    const float f = w >= 1000.0f ? 0.46f : 0.08f;
    HomeLayout l;
    l.x = f * w;
    l.y = 0.045f * h;
    l.width = w - f * w - 0.04f * w;
    l.height = 0.91f * h;
    l.font_scale = std::clamp(h / 720.0f, 1.0f, 1.6f);
    return l;
}
