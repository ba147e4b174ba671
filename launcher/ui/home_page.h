// The game home page's decisions, apart from its drawing: every game value
// is read, set and run through the game's own menu items and callbacks
// (the launcher keeps none of them), the start actions, the level range,
// the achievements' reset flow and counts, the skip box and the layout.
#pragma once

#include <cstddef>

struct LauncherModel;
struct PlinthRuntimeUiItem;
struct PlinthRuntimeUiItemOps;

// The game's registered menu; none of it is owned here.
struct GameMenu {
    const PlinthRuntimeUiItem* items = nullptr;
    size_t count = 0;
    const PlinthRuntimeUiItemOps* ops = nullptr;
};

enum HomePage : int {
    kHomeStart = 0,
    kHomeDisplay,
    kHomeAudio,
    kHomeControls,
    kHomeCheats,
    kHomeLevelSelect,
    kHomeModes,
    kHomeAchievements,
    kHomePageCount
};
extern const char* const kHomePageNames[kHomePageCount];

// Kept for the whole process, across views.
struct HomeState {
    int page = kHomeStart;
    bool confirm_reset = false;
};

// The first item whose key equals `key` exactly, or null.
const PlinthRuntimeUiItem* home_find(const GameMenu& menu, const char* key);
// The item's value; 0 when the item, the callbacks or get_value are missing.
int home_value(const GameMenu& menu, const char* key);
int home_item_value(const GameMenu& menu, const PlinthRuntimeUiItem* item);
// Sets the value when the item and set_value exist.
void home_set(const GameMenu& menu, const char* key, int value);
// Runs the action; 0 when it or run_action is missing.
int home_run(const GameMenu& menu, const char* key);

// Escape or the pad's back button: the first sub-page.
void home_back(HomeState& state);

// The start action "Start Game" runs: the hardcore run, else the boss rush,
// else the title screen.
const char* home_start_action(const GameMenu& menu);
// With a ROM that may launch: runs the start action and plays, whatever
// the action answered. False (nothing run) without one.
bool home_start_game(LauncherModel* model, const GameMenu& menu);
// With a ROM that may launch: runs the level start, and plays only when the
// game accepted it.
bool home_start_level(LauncherModel* model, const GameMenu& menu);
// The level slider's top for a world: 30 for the Special Zones (4), 16 for
// world 2, else 17.
int home_level_max(int world);

// The achievements' reset: asked first, erased only when confirmed.
void home_reset_request(HomeState& state, const GameMenu& menu);
void home_reset_confirm(HomeState& state, const GameMenu& menu);
void home_reset_cancel(HomeState& state, const GameMenu& menu);

struct AchievementCount {
    int unlocked = 0;
    int total = 0;
};
AchievementCount home_achievement_count(const GameMenu& menu);
bool home_is_achievement(const PlinthRuntimeUiItem* item);
// The badge number of an achievement key ("borvik.achievement.N", N below
// 23, nothing after it), else -1.
int home_badge_index(const char* key);

// "Skip launcher next time": may always be cleared, set only with a ROM
// that may launch.
bool home_skip_box_enabled(const LauncherModel* model);
void home_set_skip(LauncherModel* model, bool on);

// The main window's place for a display of W x H, and its font scale.
struct HomeLayout {
    float x, y, width, height, font_scale;
};
HomeLayout home_layout(float display_w, float display_h);
