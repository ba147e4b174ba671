// The game's menu rows and their callbacks.
#include "menu_items.h"

#include <cstdio>
#include <cstring>

#include "achievements.h"
#include "display_filter.h"
#include "game_layer.h"
#include "game_state.h"
#include "runtime/host_display.h"
#include "runtime/menu_services.h"
#include "toast.h"

namespace borvik {

const char* const world_names[5] = {"Garden Land", "Fruit Land", "Cake Land", "Toy Land", "Special Zones"};

namespace {

constexpr int32_t kToggle = PLINTH_UI_TOGGLE, kInteger = PLINTH_UI_INTEGER, kChoice = PLINTH_UI_CHOICE,
                  kAction = PLINTH_UI_ACTION;

// The three numbers after the kind are the lowest value, the highest value and the step, so a
// toggle runs from 0 to 1.
constexpr PlinthRuntimeUiItem toggle(const char* key, const char* section, const char* label, const char* help) {
    return {key, section, label, help, kToggle, 0, 1, 1, nullptr, 0, nullptr};
}
constexpr PlinthRuntimeUiItem action(const char* key, const char* section, const char* label, const char* help) {
    return {key, section, label, help, kAction, 0, 0, 0, nullptr, 0, nullptr};
}
// The range 0 to 4 and the count of 5 are fixed here, so the labels array must hold five strings.
// A list of another length needs its own numbers.
constexpr PlinthRuntimeUiItem choice(const char* key, const char* section, const char* label, const char* help,
                                     const char* const* labels) {
    return {key, section, label, help, kChoice, 0, 4, 1, labels, 5, nullptr};
}
constexpr PlinthRuntimeUiItem achievement(const char* key, const char* label, const char* help) {
    return toggle(key, "Achievements", label, help);
}

constexpr const char* kDisplay = "Display Options";
constexpr const char* kModes = "Additional Modes";
constexpr const char* kCheats = "Cheats";
constexpr const char* kLevels = "Level select";
constexpr const char* kAchievementOptions = "Achievement Options";

}  // namespace

// A row carries no pointer to its variable; its key is the only link to the code below, so a key
// changed here must be changed in the lookup table, the setter or the action list as well. The
// number at the end of an achievement key is the bit tested in achievement_earned, which means
// those rows can change places but not numbers. With fewer rows than kItemCount the rest would be
// filled with null keys and labels.
const PlinthRuntimeUiItem items[kItemCount] = {
    toggle("borvik.bezel", kDisplay, "Bezel Mode",
           "Larger native game screen with a fitted TV frame. Available when widescreen is off."),
    action("borvik.start_mode", kModes, "Start normal game", "Start a fresh Garden Land level 1 run."),
    choice("borvik.filter", kDisplay, "Display Filter",
           "Off, CRT Soft, LCD Grid, Sharp or Warm Composite. Adapted from the shared SNES shader presets.",
           borvik_filter_names),
    toggle("borvik.freeze_timer", kCheats, "Freeze Timer",
           "Stop the level countdown at its current value. Completion time bonuses still count down normally. "
           "Unavailable in hardcore mode."),
    toggle("borvik.invincibility", kCheats, "Invincibility", "Prevent lethal enemy and hazard collisions."),
    toggle("borvik.hardcore", kModes, "1 Life, 1 Credit Clear (Experimental)",
           "Experimental: a complete run has not been verified. Bugs may interrupt or end an attempt. One death "
           "ends the run. No cheats, extra lives, rewind, fast-forward or save/load states."),
    action("borvik.start_hardcore", kModes, "Start hardcore attempt",
           "Restart from Garden Land level 1 with all restrictions enabled."),
    action("borvik.end_hardcore", kModes, "End hardcore run", "Abandon this attempt and start a fresh normal run."),
    toggle("borvik.infinite_lives", kCheats, "Infinite Lives",
           "Keep nine spare lives. Death and respawning still work normally."),
    toggle("borvik.boss_rush", kModes, "Boss Rush active",
           "Skip puzzle stages between bosses. Turn off to return to normal progression."),
    action("borvik.start_boss_rush", kModes, "Start Boss Rush",
           "Start a fresh run: Garden, Fruit, Cake, then Toy boss. Infinite Lives is optional."),
    toggle("borvik.widescreen", kDisplay, "Enable widescreen (Experimental)",
           "Extend the surrounding water while preserving the original puzzle board. Experimental: visual issues "
           "may still occur."),
    choice("borvik.world", kLevels, "World", nullptr, world_names),
    {"borvik.level", kLevels, "Level",
     "Garden/Fruit/Toy: 1\u201317; Cake: 1\u201316; Special Zones: 1\u201330. Starts a fresh run.", kInteger, 1, 30, 1,
     nullptr, 0, nullptr},
    action("borvik.start_level", kLevels, "Start selected level",
           "Starts a fresh run and closes this menu automatically."),
    achievement("borvik.achievement.0", "Kicking the Ice", "Clear any puzzle level. (2G)"),
    achievement("borvik.achievement.1", "Sweet Tooth", "Collect all 12 ice pops in Garden Land 3. (3G)"),
    achievement("borvik.achievement.2", "Cool as Ice", "Collect all 7 ice pops in Fruit Land 4. (10G)"),
    achievement("borvik.achievement.3", "Dodging Diagonals", "Collect all 9 ice pops in Toy Land 1. (25G)"),
    achievement("borvik.achievement.4", "Triple-Double",
                "Crush all 3 ice pops with ice blocks in Garden Land 15. (5G)"),
    achievement("borvik.achievement.5", "Brisk Quarlen", "Clear Garden Land 12 with 09600 or more on the timer. (5G)"),
    achievement("borvik.achievement.6", "Speedy Borvik", "Clear Fruit Land 16 with 09400 or more on the timer. (10G)"),
    achievement("borvik.achievement.7", "Shooting Star", "Clear a puzzle level as the timer reaches 00000. (10G)"),
    achievement("borvik.achievement.8", "Chicken Shift", "Defeat Vusk during his first charge attack. (25G)"),
    achievement("borvik.achievement.9", "Clowning Around", "Defeat Telm without missing an ice-block shot. (10G)"),
    achievement("borvik.achievement.10", "Shell Company", "Avoid 20 consecutive Drosk spin attacks. (10G)"),
    achievement("borvik.achievement.11", "Cold Storage",
                "Have four frozen ice blocks at once against the Hollow Monarch. (25G)"),
    achievement("borvik.achievement.12", "Can't Touch This",
                "Clear all four worlds in one run without a continue. (25G)"),
    achievement("borvik.achievement.13", "Gracious Gardens",
                "Clear Garden Land from level 1 through its boss in one session. (10G)"),
    achievement("borvik.achievement.14", "Funky Fruits",
                "Clear Fruit Land from level 1 through its boss in one session. (10G)"),
    achievement("borvik.achievement.15", "Taking the Cake",
                "Clear Cake Land from level 1 through its boss in one session. (25G)"),
    achievement("borvik.achievement.16", "Playtime's Over!",
                "Clear Toy Land from level 1 through its boss in one session. (25G)"),
    achievement("borvik.achievement.17", "Quarlen Work I", "Clear Special Game rounds 1-5 consecutively. (10G)"),
    achievement("borvik.achievement.18", "Quarlen Work II", "Clear Special Game rounds 6-10 consecutively. (10G)"),
    achievement("borvik.achievement.19", "Quarlen Work III", "Clear Special Game rounds 11-15 consecutively. (10G)"),
    achievement("borvik.achievement.20", "Quarlen Work IV", "Clear Special Game rounds 16-20 consecutively. (25G)"),
    achievement("borvik.achievement.21", "Quarlen Work V", "Clear Special Game rounds 21-25 consecutively. (25G)"),
    achievement("borvik.achievement.22", "Quarlen Champion!", "Clear Special Game rounds 26-30 consecutively. (25G)"),
    achievement("borvik.achievement.23", "Boss Rush Champion",
                "Defeat all four bosses in a single Boss Rush run. (25G)"),
    toggle("borvik.achievements_enabled", kAchievementOptions, "Enable Achievements",
           "Allow local unlocks, cards and sounds."),
    action("borvik.reset_achievements", kAchievementOptions, "Reset Achievements",
           "Erase local unlocks and attempt progress after confirmation."),
    action("borvik.reset_title", "System", "Reset to Title Screen",
           "End the current run and return to the game's title screen."),
};

// The entries are matched by position, so their order must follow the struct's. The first is the
// context pointer, which is null because the callbacks work on globals.
const PlinthRuntimeUiItemOps callbacks = {
    nullptr, checkbox_get, checkbox_set, level_action, display_item_enabled, nullptr, nullptr, nullptr, nullptr,
};

namespace {

// Pairs a key with the address of its variable. get_by_key reads every entry this way, while
// set_by_key uses the table only for plain on/off keys and handles the others itself, because they
// have ranges or side effects.
struct KeyedVariable {
    const char* key;
    int32_t* variable;
};

// The keys whose value is one variable, in lookup order; five of them have
// no row and are reached by key alone.
const KeyedVariable kVariables[] = {
    {"borvik.bezel", &borvik_bezel_enabled},
    {"borvik.filter", &borvik_filter_mode},
    {"borvik.achievements_enabled", &achievements_enabled},
    {"borvik.freeze_timer", &freeze_timer},
    {"borvik.invincibility", &invincibility},
    {"borvik.hardcore", &selected_hardcore},
    {"borvik.game_mode", &selected_zephyr},
    {"borvik.infinite_lives", &infinite_lives},
    {"borvik.boss_rush", &boss_rush},
    {"borvik.voxel", &borvik_voxel_enabled},
    {"borvik.pitch", &borvik_voxel_pitch},
    {"borvik.yaw", &borvik_voxel_yaw},
    {"borvik.zoom", &borvik_voxel_zoom},
    {"borvik.world", &selected_world},
    {"borvik.level", &selected_level},
    {"borvik.widescreen", &enabled},
};

// Parts of keys that a hardcore run locks, whether or not the key exists.
const char* const kLockedWords[] = {"infinite_lives", "invincibility", "freeze_timer", "boss_rush",
                                    "game_mode",      "hardcore",      "world",        "level"};

bool is(const char* key, const char* name) { return std::strcmp(key, name) == 0; }

// Any nonzero value becomes 1, so a stored flag is 0 or 1 whatever a caller passes.
int32_t flag(int32_t value) { return value != 0 ? 1 : 0; }

// Matches by substring, so "borvik.level" is caught by "level" and a new key containing one of the
// words is locked without further code. Display keys such as "borvik.filter" and
// "borvik.widescreen" contain none of them and stay changeable. The lock holds for every nonzero
// status, so a run that has ended by a death or a clear keeps it until a new run or a reset to the
// title changes the status.
bool locked_in_hardcore(const char* key) {
    if (hardcore_status == 0) return false;
    for (const char* word : kLockedWords)
        if (std::strstr(key, word)) return true;
    return false;
}

bool in_range(int32_t value, int32_t low, int32_t high) { return value >= low && value <= high; }

// An unknown world gets 1 as its last level, which avoids reading outside level_limits and leaves
// level 1 as the one choice.
int32_t last_level(int32_t world) { return in_range(world, 0, kWorldCount - 1) ? level_limits[world] : 1; }

// The runtime call is a toggle, so without the test it would open a closed menu. Actions can
// arrive by key with no menu open.
void close_menu() {
    if (ziz_menu_is_open()) ziz_menu_toggle();
}

// Nothing restarts here. The two flags are picked up later by the frame driver, so callers may set
// the world, level and mode before or after this call as long as they do so in the same action.
void queue_fresh_run() {
    reset_queued = 1;
    pending_level = 1;
}

// Shared by the normal and the hardcore start: selected_hardcore decides which one it is, so
// "Start normal game" begins a hardcore run if that toggle is on. The selected options become the
// run's own here, which is why changing selected_zephyr during a run has no effect on zephyr_mode
// until the next start.
int start_run() {
    hardcore_status = selected_hardcore != 0 ? 1 : 0;
    // The assists are switched off because the lock only refuses changes; one that was already on
    // would otherwise stay active through the attempt.
    if (hardcore_status != 0) freeze_timer = invincibility = infinite_lives = 0;
    zephyr_mode = selected_zephyr;
    boss_rush = 0;
    selected_world = 0;
    selected_level = 1;
    queue_fresh_run();
    close_menu();
    show_toast("Game mode", zephyr_mode != 0 ? "Starting Zephyr Revel" : "Starting Original");
    return 1;
}

}  // namespace

int get_by_key(const char* key, int32_t* value) {
    if (!key || !value) return 0;
    unsigned n = 0;
    // The bound on n also keeps the shift below within the mask. For example, key number 5 with
    // achievement_earned at 0x21 gives (0x21 >> 5) & 1 = 1. "borvik.achievements_enabled" does not
    // match, since it has an s where the pattern has a dot, and goes on to the table.
    if (std::sscanf(key, "borvik.achievement.%u", &n) == 1 && n < kAchievementCount) {
        *value = (achievement_earned >> n) & 1u;
        return 1;
    }
    for (const KeyedVariable& k : kVariables)
        if (is(key, k.key)) {
            *value = *k.variable;
            return 1;
        }
    return 0;
}

// The order is: keys that work in any run, then the hardcore lock, then the rest. Returning 0
// leaves the variable as it was. Achievement keys match no branch and end at the final 0, so their
// toggles can be read but not set.
int set_by_key(const char* key, int32_t value) {
    if (!key) return 0;
    if (is(key, "borvik.bezel")) {
        // Bezel and widescreen exclude each other. Switching the bezel on is refused while
        // widescreen is on, but switching it off is accepted at any time.
        if (value != 0 && enabled) return 0;
        borvik_bezel_enabled = flag(value);
        return 1;
    }
    if (is(key, "borvik.filter")) {
        if (!in_range(value, 0, kFilterModes - 1)) return 0;
        borvik_filter_mode = value;
        return 1;
    }
    if (is(key, "borvik.achievements_enabled")) {
        // Runs for both directions, and also when the value does not change.
        achievement_attempt_restart();
        achievements_enabled = flag(value);
        if (value == 0) ziz_menu_achievement(nullptr, nullptr, 0);
        return 1;
    }
    // Stands before every mode and cheat branch, so none of them needs its own check. It also
    // answers for unknown keys that contain a locked word, with the message and a 0.
    if (locked_in_hardcore(key)) {
        show_toast("Hardcore run", "Locked. End this run before changing modes or cheats.");
        return 0;
    }
    if (is(key, "borvik.freeze_timer") || is(key, "borvik.invincibility") || is(key, "borvik.infinite_lives") ||
        is(key, "borvik.boss_rush") || is(key, "borvik.voxel")) {
        for (const KeyedVariable& k : kVariables)
            if (is(key, k.key)) *k.variable = flag(value);
        return 1;
    }
    if (is(key, "borvik.hardcore")) {
        selected_hardcore = flag(value);
        // A hardcore run and Boss Rush do not go together, so choosing the first drops the second.
        // The choice itself takes effect when start_run reads it.
        if (value != 0) boss_rush = 0;
        return 1;
    }
    struct Ranged {
        const char* key;
        int32_t* variable;
        int32_t low, high;
    };
    // Built anew on each call because the upper bound of the level depends on the world selected
    // at that moment. A static table would keep the bound of the first call. It follows that the
    // world has to be set before the level: with Garden Land selected, level 30 is refused, and
    // after switching to world 4 it is accepted.
    const Ranged ranged[] = {
        {"borvik.game_mode", &selected_zephyr, 0, 1},
        {"borvik.pitch", &borvik_voxel_pitch, 20, 85},
        {"borvik.yaw", &borvik_voxel_yaw, -180, 180},
        {"borvik.zoom", &borvik_voxel_zoom, 50, 180},
        {"borvik.world", &selected_world, 0, kWorldCount - 1},
        {"borvik.level", &selected_level, 1, last_level(selected_world)},
    };
    for (const Ranged& r : ranged) {
        if (!is(key, r.key)) continue;
        if (!in_range(value, r.low, r.high)) return 0;
        *r.variable = value;
        // Keeps the level valid when the new world is shorter: going from world 0, level 17 to
        // world 2 lowers the level to 16. The value has passed its range check, and the index is
        // evaluated only for the world entry.
        if (r.variable == &selected_world && selected_level > level_limits[value]) selected_level = level_limits[value];
        return 1;
    }
    if (is(key, "borvik.widescreen")) {
        enabled = flag(value);
        // Widescreen takes the bezel's place. View mode 0 would still give the stock width, so it
        // is raised to 1; a stored 2 is kept, and it also survives switching off and on again.
        if (enabled) {
            borvik_bezel_enabled = 0;
            if (mode == 0) mode = 1;
        }
        set_mode(nullptr, mode);  // the video width follows, also when switching off
        return 1;
    }
    return 0;
}

// The actions above the hardcore check are allowed during an attempt, since they end it, restart
// it or leave the run alone. Everything below it is refused then, unknown keys included.
int action_by_key(const char* key) {
    if (!key) return 0;
    if (is(key, "borvik.reset_title")) {
        boss_entry_pending = boss_rush = selected_hardcore = hardcore_status = 0;
        skip_title_requested = 0;
        // With pending_level at 0 the restart does not take the selected world and level, which
        // sets this reset apart from the fresh runs.
        pending_level = boss_presentation = 0;
        achievement_attempt_restart();
        reset_queued = 1;
        close_menu();
        return 1;
    }
    if (is(key, "borvik.reset_achievements")) {
        achievement_earned = 0;
        for (uint64_t& date : achievement_dates) date = 0;
        achievement_attempt_restart();
        // Saved after the mask and the dates are cleared, so that the empty state is what gets
        // written.
        achievement_save();
        ziz_menu_achievement(nullptr, nullptr, 0);
        show_toast("Achievements reset", "All challenges can be earned again.");
        return 1;
    }
    if (is(key, "borvik.end_hardcore")) {
        selected_hardcore = hardcore_status = boss_rush = selected_world = 0;
        selected_level = 1;
        queue_fresh_run();
        close_menu();
        return 1;
    }
    if (is(key, "borvik.start_hardcore")) {
        // Must be set before start_run, which reads it to decide on the status and the assists.
        selected_hardcore = 1;
        return start_run();
    }
    if (is(key, "borvik.start_mode")) return start_run();
    if (hardcore_status != 0) {
        show_toast("Hardcore run", "Level select and Boss Rush are locked during this attempt.");
        return 0;
    }
    if (is(key, "borvik.start_boss_rush")) {
        // Asks the restart to press through the title at once, as the level start below also does;
        // start_run leaves this flag alone.
        skip_title_requested = 1;
        zephyr_mode = selected_zephyr;
        boss_rush = 1;
        selected_world = 0;
        selected_level = 1;
        queue_fresh_run();
        close_menu();
        show_toast("Boss Rush", "Starting the Garden boss");
        return 1;
    }
    if (is(key, "borvik.start_level")) {
        skip_title_requested = 1;
        zephyr_mode = selected_zephyr;
        boss_rush = 0;
        // The command line writes these globals without going through set_by_key, so the level is
        // limited again before the run is queued.
        if (selected_level > last_level(selected_world)) selected_level = last_level(selected_world);
        queue_fresh_run();
        close_menu();
        show_toast("Level select", "Starting a fresh run at the selected world and level");
        return 1;
    }
    return 0;
}

int checkbox_get(void*, const PlinthRuntimeUiItem* item, int32_t* value) {
    return item ? get_by_key(item->key, value) : 0;
}

int checkbox_set(void*, const PlinthRuntimeUiItem* item, int32_t value) {
    return item ? set_by_key(item->key, value) : 0;
}

int level_action(void*, const PlinthRuntimeUiItem* item) { return item ? action_by_key(item->key) : 0; }

int display_item_enabled(void*, const PlinthRuntimeUiItem* item) {
    // A null row or a null key counts as enabled. The test only affects how the row is offered;
    // set_by_key makes its own check, because a caller can reach it by key alone.
    return !(item && item->key && is(item->key, "borvik.bezel") && enabled);
}

}  // namespace borvik
