// The in-game menu's rows, values, enable rules and actions with a real
// settings record, a recording host and two game records: a plain one
// offering view modes, and a "borvik." one with reset actions and 24
// achievements, which also drives the browser and the unlock cards in a
// real SDL window (dummy video and audio drivers).
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "files/png_writer.h"
#include "frontend/settings.h"
#include "frontend/ui_menu.h"
#include "frontend/ui_views_probe.h"
#include "runtime/mods_interface.h"

namespace {

namespace fs = std::filesystem;

// --- The recording host ---

struct Calls {
    // Each counter goes up by one per call of the matching host callback, so a test can tell
    // exactly how often the menu reached the host. SetUp puts a fresh record in place, which is
    // why tests may compare with absolute numbers.
    int apply = 0, save = 0, quit = 0, save_slot = 0, load_slot = 0, reapply = 0;
    // What both slot callbacks answer. They count the call before answering, so a refused save or
    // load still shows in save_slot or load_slot.
    bool slot_answer = true;
    // Milliseconds as host_now reports them. Time stands still until a test assigns a new value,
    // which makes fades and timeouts exact.
    uint64_t clock = 1000;
    std::vector<std::string> game;  // "get key", "set key=v", "run key", "enabled key"
};
// Global because the host callbacks are plain functions without a user pointer and have no other
// way to find their record.
Calls g;
ZizSettings g_settings;

void host_apply() { ++g.apply; }
void host_save() { ++g.save; }
void host_quit() { ++g.quit; }
uint32_t host_frames() { return 77; }
uint64_t host_now() { return g.clock; }
bool host_save_slot() {
    ++g.save_slot;
    return g.slot_answer;
}
bool host_load_slot() {
    ++g.load_slot;
    return g.slot_answer;
}
void host_reapply() { ++g.reapply; }

// Resets g_settings on each call, so a test has to change settings after this call, and a second
// host in the same test wipes the earlier changes. The record holds the address of g_settings,
// which lets later edits reach a menu that already exists. With slots false both slot callbacks
// are null.
ZizUiHost make_host(const ZizHostExtras* extras, bool slots = true) {
    ziz_settings_default(&g_settings);
    return ZizUiHost{&g_settings, extras,         0,       host_apply,      host_save,
                     host_quit,   host_frames,    host_now, "Window title", slots ? host_save_slot : nullptr,
                     slots ? host_load_slot : nullptr, nullptr, "game.nes", host_reapply};
}

// --- The game's rows ---

std::map<std::string, int32_t> g_game_values;
// Logs the request before the lookup, so a failed read is recorded too. A key without a value
// answers 0 and leaves *out untouched.
int game_get(void*, const PlinthRuntimeUiItem* row, int32_t* out) {
    g.game.push_back(std::string("get ") + row->key);
    auto it = g_game_values.find(row->key);
    if (it == g_game_values.end()) return 0;
    *out = it->second;
    return 1;
}
// Stores the value as it comes, without a range check, so a later game_get returns exactly what
// the menu sent.
int game_set(void*, const PlinthRuntimeUiItem* row, int32_t v) {
    g.game.push_back(std::string("set ") + row->key + "=" + std::to_string(v));
    g_game_values[row->key] = v;
    return 1;
}
int game_run(void*, const PlinthRuntimeUiItem* row) {
    g.game.push_back(std::string("run ") + row->key);
    return 1;
}
int game_enabled(void*, const PlinthRuntimeUiItem* row) {
    g.game.push_back(std::string("enabled ") + row->key);
    return std::strcmp(row->key, "game.locked") != 0;
}
// Filled by position: after the leading pointer come get, set, run and enabled, and the remaining
// callbacks stay null. A change to the order of the struct's fields has to be followed here.
const PlinthRuntimeUiItemOps kGameOps = {nullptr, game_get, game_set, game_run, game_enabled,
                                         nullptr, nullptr,  nullptr,  nullptr};

int g_mode = 0;
// When false, set_mode refuses and leaves g_mode as it was, like a game that cannot enter the mode
// asked for.
bool g_mode_answer = true;
int get_mode(void*) { return g_mode; }
bool set_mode(void*, int mode) {
    if (g_mode_answer) g_mode = mode;
    return g_mode_answer;
}

// Static storage, because the extras record keeps only a pointer to these rows. They cover an
// integer from 1 to 5, a toggle that game_enabled reports as disabled, and an action; the toggle
// also serves as filler in the full-table test.
const PlinthRuntimeUiItem kPlainRows[] = {
    {"game.speed", "Game", "Speed", nullptr, PLINTH_UI_INTEGER, 1, 5, 1, nullptr, 0, nullptr},
    {"game.locked", "Game", "Locked", nullptr, PLINTH_UI_TOGGLE, 0, 1, 1, nullptr, 0, nullptr},
    {"game.reset", "Game", "Reset", nullptr, PLINTH_UI_ACTION, 0, 0, 0, nullptr, 0, nullptr},
};

ZizHostExtras plain_extras() {
    ZizHostExtras x{};
    x.view_modes = 6;
    x.get_mode = get_mode;
    x.set_mode = set_mode;
    x.items = kPlainRows;
    x.item_count = 3;
    x.item_callbacks = &kGameOps;
    return x;
}

// The "borvik." table: reset actions in a System section of the game's
// own, 24 achievements (the last without a badge), a cheat switch.
std::vector<std::string> g_texts;
// Built on the first call only; later calls return a copy of the same rows. The copies share their
// key and label pointers, which lead to string literals or into g_texts, so g_texts must not be
// changed afterwards.
std::vector<PlinthRuntimeUiItem> borvik_rows() {
    static std::vector<PlinthRuntimeUiItem> rows;
    if (!rows.empty()) return rows;
    // The rows keep c_str() pointers into these strings, and a growing vector would move the
    // strings and leave the pointers dangling. The loop adds two strings for each of 24
    // achievements, 48 in all, which fits in the 64 reserved.
    g_texts.reserve(64);
    rows.push_back({"borvik.reset_title", "System", "Reset to title", nullptr, PLINTH_UI_ACTION, 0, 0, 0, nullptr, 0,
                    nullptr});
    rows.push_back({"borvik.reset_achievements", "System", "Reset achievements", nullptr, PLINTH_UI_ACTION, 0,
                    0, 0, nullptr, 0, nullptr});
    for (int i = 0; i < 24; ++i) {
        g_texts.push_back("borvik.achievement." + std::to_string(i));
        const char* key = g_texts.back().c_str();
        g_texts.push_back("Feat " + std::to_string(i));
        rows.push_back({key, "Achievements", g_texts.back().c_str(), "Do it.", PLINTH_UI_TOGGLE, 0, 1, 1, nullptr,
                        0, nullptr});
    }
    rows.push_back({"borvik.cheats", "Cheats", "Cheats", nullptr, PLINTH_UI_TOGGLE, 0, 1, 1, nullptr, 0, nullptr});
    return rows;
}

ZizHostExtras borvik_extras() {
    // A static copy gives x.items an address that stays valid after the function returns.
    static std::vector<PlinthRuntimeUiItem> rows = borvik_rows();
    // Keeps set_mode and the other callbacks of the plain record, so a missing view-mode row in
    // the borvik tests comes from the theme and not from a missing callback.
    ZizHostExtras x = plain_extras();
    x.view_modes = 7;
    x.items = rows.data();
    x.item_count = static_cast<intptr_t>(rows.size());
    return x;
}

std::vector<std::string> keys_of(const PlinthRuntimeUi* ui) {
    std::vector<std::string> keys;
    for (uint64_t i = 0; i < ui->desc.item_count; ++i) keys.push_back(ui->desc.items[i].key);
    return keys;
}

// Returns the first row with this key, or null if there is none; several tests use the null to
// prove a row absent. The pointer leads into the menu's own table, so look the row up again after
// creating another menu.
const PlinthRuntimeUiItem* row_of(const PlinthRuntimeUi* ui, const std::string& key) {
    for (uint64_t i = 0; i < ui->desc.item_count; ++i)
        if (key == ui->desc.items[i].key) return &ui->desc.items[i];
    return nullptr;
}

// Puts the cursor on a row, as the arrow keys would.
void select(PlinthRuntimeUi* ui, const std::string& key) {
    for (uint64_t s = 0; s < ui->section_count; ++s)
        for (uint64_t r = 0; r < plinth_runtime_ui_section_item_count(ui, s); ++r)
            if (key == plinth_runtime_ui_section_item(ui, s, r)->key) {
                // The menu is opened and the section entered before the row is set, so neither
                // call can move the cursor away again.
                plinth_runtime_ui_open(ui);
                plinth_runtime_ui_enter_section(ui, s);
                ui->item = r;
                return;
            }
    // FAIL returns from this helper alone. The calling test carries on with the cursor where it
    // was, so later failures in that test may only follow from this one.
    FAIL() << key;
}

class UiMenu : public testing::Test {
protected:
    // Covers the recording host and the fake game, but not g_settings, which make_host resets, nor
    // g_mods, which the mod test resets itself.
    void SetUp() override {
        g = Calls{};
        g_game_values = {{"game.speed", 3}, {"game.locked", 0}};
        g_mode = 0;
        g_mode_answer = true;
    }
    // ziz_ui_setting_get and its like take no menu and work on the one current menu. Destroying it
    // here keeps a test from reaching the previous test's host.
    void TearDown() override { ziz_ui_menu_destroy(); }
};

TEST_F(UiMenu, PlainRowsTitleAndFeatures) {
    const ZizHostExtras x = plain_extras();
    const ZizUiHost host = make_host(&x);
    PlinthRuntimeUi* ui = ziz_ui_menu_create(&host);
    ASSERT_NE(ui, nullptr);
    EXPECT_STREQ(ui->desc.title, "Window title");
    EXPECT_STREQ(ui->desc.subtitle, "NES");
    EXPECT_STREQ(ui->desc.theme, "nes");
    // The order matters: the display, graphics, audio and system rows first, then the frontend's
    // own, then the game's, with Quit last. The list has no ziz.shortcut.0, a row that appears
    // only with a disk host.
    const std::vector<std::string> want = {
        "display.fullscreen", "display.window_scale", "display.view_mode", "graphics.integer_scale",
        "graphics.linear_filter", "audio.enabled", "audio.volume", "system.resume", "system.save_state",
        "system.load_state", "launcher.enabled", "ziz.controls", "ziz.shortcut.1", "ziz.shortcut.2",
        "ziz.shortcut.3", "ziz.shortcut.4", "ziz.shortcut.5", "ziz.shortcut.6", "ziz.shortcut.7", "game.speed",
        "game.locked", "game.reset", "ziz.quit"};
    EXPECT_EQ(keys_of(ui), want);
    // View modes 6: native, fixed and adaptive labels by value.
    const PlinthRuntimeUiItem* view = row_of(ui, "display.view_mode");
    ASSERT_EQ(view->choice_count, 3u);
    EXPECT_STREQ(plinth_runtime_ui_choice_label(view, 2), "Adaptive");

    // Without both slot callbacks there are no save and load rows; without
    // set_mode no view-mode row.
    ZizHostExtras no_set = x;
    // Both features are taken away at once: this copy drops the view-mode setter, and the false
    // passed to make_host drops the slot callbacks. Resume depends on neither and must remain.
    no_set.set_mode = nullptr;
    const ZizUiHost bare = make_host(&no_set, false);
    ui = ziz_ui_menu_create(&bare);
    ASSERT_NE(ui, nullptr);
    EXPECT_EQ(row_of(ui, "system.save_state"), nullptr);
    EXPECT_EQ(row_of(ui, "display.view_mode"), nullptr);
    EXPECT_NE(row_of(ui, "system.resume"), nullptr);
}

TEST_F(UiMenu, SettingsValuesClampAndApply) {
    const ZizHostExtras x = plain_extras();
    const ZizUiHost host = make_host(&x);
    ASSERT_NE(ziz_ui_menu_create(&host), nullptr);
    // Each case writes a value, then checks both what the menu reads back and what the settings
    // record holds. Ranges clamp to the nearer end: a window scale of 9 becomes 8 and -4 becomes
    // 1. Switches take any non-zero value as on, so 7 and -1 both become 1. The launcher row is
    // stored inverted: writing 0 sets skip_launcher to 1.
    struct Case {
        const char* key;
        int32_t write;
        int32_t read;
        // A pointer to member lets one loop check a different settings field for each case.
        int32_t ZizSettings::*field;
        int32_t stored;
    } cases[] = {
        {"display.window_scale", 9, 8, &ZizSettings::window_scale, 8},
        {"display.window_scale", -4, 1, &ZizSettings::window_scale, 1},
        {"audio.volume", -3, 0, &ZizSettings::volume, 0},
        {"audio.volume", 250, 100, &ZizSettings::volume, 100},
        {"display.fullscreen", 5, 2, &ZizSettings::fullscreen, 2},
        {"graphics.integer_scale", 7, 1, &ZizSettings::integer_scale, 1},
        {"graphics.linear_filter", 0, 0, &ZizSettings::linear_filter, 0},
        {"audio.enabled", -1, 1, &ZizSettings::audio_enabled, 1},
        {"launcher.enabled", 0, 0, &ZizSettings::skip_launcher, 1},
        {"launcher.enabled", 1, 1, &ZizSettings::skip_launcher, 0},
        {"display.view_mode", 2, 2, &ZizSettings::view_mode, 2},
    };
    for (const Case& c : cases) {
        // The counters keep growing through the loop, so each case compares with its own starting
        // point: one write must cause exactly one apply and one save. The cases also share one
        // settings record, and the last leaves view mode 2 for the checks after the loop.
        const int apply = g.apply, save = g.save;
        ASSERT_TRUE(ziz_ui_setting_set(c.key, c.write)) << c.key;
        int32_t v = -99;
        ASSERT_TRUE(ziz_ui_setting_get(c.key, &v)) << c.key;
        EXPECT_EQ(v, c.read) << c.key << " " << c.write;
        EXPECT_EQ(g_settings.*c.field, c.stored) << c.key << " " << c.write;
        EXPECT_EQ(g.apply, apply + 1) << c.key;
        EXPECT_EQ(g.save, save + 1) << c.key;
    }
    EXPECT_EQ(g_mode, 2) << "the view mode goes to the game";

    // The game refuses a view mode: nothing changes, nothing is written.
    g_mode_answer = false;
    const int save = g.save;
    EXPECT_FALSE(ziz_ui_setting_set("display.view_mode", 1));
    EXPECT_EQ(g_settings.view_mode, 2);
    EXPECT_EQ(g.save, save);
    // A frontend key nobody answers, and a null key.
    int32_t v = 0;
    EXPECT_FALSE(ziz_ui_setting_get("ziz.nothing", &v));
    EXPECT_FALSE(ziz_ui_setting_set("system.nothing", 1));
    EXPECT_FALSE(ziz_ui_setting_get(nullptr, &v));

    // Game keys reach the game's callbacks; without the callbacks they fail.
    g.game.clear();
    EXPECT_TRUE(ziz_ui_setting_set("game.speed", 4));
    EXPECT_TRUE(ziz_ui_setting_get("game.speed", &v));
    EXPECT_EQ(v, 4);
    EXPECT_EQ(g.game, (std::vector<std::string>{"set game.speed=4", "get game.speed"}));
    // Only the callbacks are removed; the rows stay in the table. That shows a listed game row
    // still fails to read or write when there is nobody to ask.
    ZizHostExtras no_ops = x;
    no_ops.item_callbacks = nullptr;
    const ZizUiHost bare = make_host(&no_ops);
    ASSERT_NE(ziz_ui_menu_create(&bare), nullptr);
    EXPECT_FALSE(ziz_ui_setting_get("game.speed", &v));
    EXPECT_FALSE(ziz_ui_setting_set("game.speed", 1));
    // Without a menu nothing answers.
    ziz_ui_menu_destroy();
    EXPECT_FALSE(ziz_ui_setting_get("audio.volume", &v));
    EXPECT_FALSE(ziz_ui_setting_set("audio.volume", 1));
}

TEST_F(UiMenu, EnableRulesAndShortcutTexts) {
    const ZizHostExtras x = plain_extras();
    const ZizUiHost host = make_host(&x);
    // Must stand between make_host, which would restore the default binding, and the creation of
    // the menu, which builds the label from it. Zero for both key and pad means unbound.
    g_settings.bindings.shortcut[kZizShortcutMenu] = ZizBinding{0, 0};
    PlinthRuntimeUi* ui = ziz_ui_menu_create(&host);
    ASSERT_NE(ui, nullptr);
    // Asks afresh on every call, so the change of fullscreen below counts at once, with no
    // refresh. Labels behave differently: they are rebuilt when the menu opens.
    auto enabled = [&](const char* key) { return plinth_runtime_ui_item_enabled(ui, row_of(ui, key)); };
    EXPECT_EQ(enabled("display.window_scale"), 1);
    g_settings.fullscreen = 1;
    EXPECT_EQ(enabled("display.window_scale"), 0) << "no window size in fullscreen";
    // Shortcut rows only show their binding, so they are disabled whatever the settings are.
    EXPECT_EQ(enabled("ziz.shortcut.3"), 0);
    EXPECT_EQ(enabled("ziz.controls"), 1);
    EXPECT_EQ(enabled("system.load_state"), 1);
    EXPECT_EQ(enabled("game.speed"), 1);
    EXPECT_EQ(enabled("game.locked"), 0) << "the game decides for its rows";

    EXPECT_STREQ(row_of(ui, "ziz.shortcut.1")->label, "Menu: unbound");
    EXPECT_STREQ(row_of(ui, "ziz.shortcut.2")->label, "Fast-forward (hold): TAB / RT");
    // Labels follow the bindings when the menu opens.
    g_settings.bindings.shortcut[kZizShortcutMenu] = ZizBinding{SDL_SCANCODE_ESCAPE, 0};
    // The menu is closed at this point, so the toggle opens it, and opening rewrites the label
    // from the new binding.
    plinth_runtime_ui_handle_input(ui, PLINTH_NAV_TOGGLE, 1, 0);
    EXPECT_STREQ(row_of(ui, "ziz.shortcut.1")->label, "Menu: ESCAPE");
}

TEST_F(UiMenu, ActionsByKey) {
    const ZizHostExtras x = plain_extras();
    const ZizUiHost host = make_host(&x);
    PlinthRuntimeUi* ui = ziz_ui_menu_create(&host);
    ASSERT_NE(ui, nullptr);

    // A failed load keeps the menu open and says why; a good one closes it.
    // Each says how it went, in place of the model's "Done".
    g.slot_answer = false;
    select(ui, "system.load_state");
    plinth_runtime_ui_handle_input(ui, PLINTH_NAV_ACCEPT, 1, 0);
    EXPECT_EQ(g.load_slot, 1);
    EXPECT_STREQ(ui->status, "No state to load for this game");
    EXPECT_TRUE(ziz_ui_menu_open());
    select(ui, "system.save_state");
    plinth_runtime_ui_handle_input(ui, PLINTH_NAV_ACCEPT, 1, 0);
    EXPECT_EQ(g.save_slot, 1);
    EXPECT_STREQ(ui->status, "The state was not saved");
    g.slot_answer = true;
    // No new select is needed: saving, unlike a successful load, leaves the menu open with the
    // cursor on the same row.
    plinth_runtime_ui_handle_input(ui, PLINTH_NAV_ACCEPT, 1, 0);
    EXPECT_EQ(g.save_slot, 2);
    EXPECT_STREQ(ui->status, "State saved");
    select(ui, "system.load_state");
    plinth_runtime_ui_handle_input(ui, PLINTH_NAV_ACCEPT, 1, 0);
    EXPECT_EQ(g.load_slot, 2);
    EXPECT_FALSE(ziz_ui_menu_open());
    EXPECT_STREQ(ui->status, "State loaded");
    // Calls the host's load directly, with no row selected and the menu closed, so the count goes
    // from 2 to 3.
    EXPECT_TRUE(ziz_ui_load_save_state());
    EXPECT_EQ(g.load_slot, 3);

    select(ui, "system.resume");
    plinth_runtime_ui_handle_input(ui, PLINTH_NAV_ACCEPT, 1, 0);
    EXPECT_FALSE(ziz_ui_menu_open());

    // Quit asks first: No does nothing, Yes asks the window to end.
    select(ui, "ziz.quit");
    // The first accept only opens the question, which starts on Yes. Right moves to No, and
    // accepting there leaves the quit count at 0. The next accept asks again, and the one after it
    // takes Yes, bringing the count to 1.
    plinth_runtime_ui_handle_input(ui, PLINTH_NAV_ACCEPT, 1, 0);
    ASSERT_NE(ui->confirm_item, nullptr);
    plinth_runtime_ui_handle_input(ui, PLINTH_NAV_RIGHT, 1, 0);
    plinth_runtime_ui_handle_input(ui, PLINTH_NAV_ACCEPT, 1, 0);
    EXPECT_EQ(g.quit, 0);
    plinth_runtime_ui_handle_input(ui, PLINTH_NAV_ACCEPT, 1, 0);
    plinth_runtime_ui_handle_input(ui, PLINTH_NAV_ACCEPT, 1, 0);
    EXPECT_EQ(g.quit, 1);

    g.game.clear();
    select(ui, "game.reset");
    plinth_runtime_ui_handle_input(ui, PLINTH_NAV_ACCEPT, 1, 0);
    // The whole list is compared, which also proves that opening the menu and moving the cursor
    // ask the game nothing. The enable rule is asked once, just before the action runs.
    EXPECT_EQ(g.game, (std::vector<std::string>{"enabled game.reset", "run game.reset"}));

    // The toggle opens and closes; the toast and the small entry points.
    plinth_runtime_ui_close(ui);
    ziz_ui_toggle_menu();
    EXPECT_TRUE(ziz_ui_menu_open());
    ziz_ui_nav(PLINTH_NAV_BACK, false);
    EXPECT_FALSE(ziz_ui_menu_open());
    ziz_ui_set_toast("T", "B");
    EXPECT_TRUE(plinth_runtime_ui_toast_visible(ui));
    ziz_ui_set_toast(nullptr, nullptr);
    EXPECT_FALSE(plinth_runtime_ui_toast_visible(ui));
    // This entry point skips the question that the Quit row asks, so the count rises from 1 to 2
    // at once.
    ziz_ui_quit();
    EXPECT_EQ(g.quit, 2);
    ziz_ui_save_settings();
    // A total of 1 also shows that none of the actions above saved the settings.
    EXPECT_EQ(g.save, 1);
}

TEST_F(UiMenu, BorvikTableTakesTitleAndThemeAndPutsSystemLast) {
    const ZizHostExtras x = borvik_extras();
    const ZizUiHost host = make_host(&x);
    PlinthRuntimeUi* ui = ziz_ui_menu_create(&host);
    ASSERT_NE(ui, nullptr);
    EXPECT_STREQ(ui->desc.title, "Borvik Quarlen");
    EXPECT_STREQ(ui->desc.subtitle, "NES PLINTH");
    EXPECT_STREQ(ui->desc.theme, "borvik");
    EXPECT_EQ(row_of(ui, "display.view_mode"), nullptr) << "no view mode with the borvik theme";
    std::vector<std::string> sections(ui->sections, ui->sections + ui->section_count);
    // The game's two reset rows come first in its table and name the section System, yet they join
    // the frontend's section of that name, which moves to the end. The 24 achievement rows make a
    // single section.
    EXPECT_EQ(sections, (std::vector<std::string>{"Display Options", "Graphics", "Audio", "Controls", "Achievements",
                                                  "Cheats", "System"}));
    // Reset actions are confirmed and go to the game.
    g.game.clear();
    select(ui, "borvik.reset_title");
    plinth_runtime_ui_handle_input(ui, PLINTH_NAV_ACCEPT, 1, 0);
    ASSERT_NE(ui->confirm_item, nullptr);
    // The question starts on Yes, so a second accept confirms. Only the last log entry is
    // compared, because enable checks may be logged before it.
    plinth_runtime_ui_handle_input(ui, PLINTH_NAV_ACCEPT, 1, 0);
    EXPECT_EQ(g.game.back(), "run borvik.reset_title");
}

// The row table holds 128 rows; further rows are dropped and Quit, the
// last, with them.
TEST_F(UiMenu, FullTableDropsFurtherRows) {
    // All 130 rows share one key, so the test also shows that duplicates each take a place in the
    // table.
    std::vector<PlinthRuntimeUiItem> rows(130, kPlainRows[1]);
    ZizHostExtras x = plain_extras();
    x.items = rows.data();
    x.item_count = 130;
    const ZizUiHost host = make_host(&x);
    PlinthRuntimeUi* ui = ziz_ui_menu_create(&host);
    ASSERT_NE(ui, nullptr);
    // The first 10 are the rows from display.fullscreen to system.load_state, which do not count
    // towards the limit. The 128 start with nine frontend rows: launcher.enabled, the controls row
    // and seven shortcuts. That leaves room for 119 of the 130 game rows, and nothing for Quit.
    EXPECT_EQ(ui->desc.item_count, 10u + 128u);
    EXPECT_EQ(row_of(ui, "ziz.quit"), nullptr);
}

// --- Mod rows, through a fake mods interface ---

struct FakeMods {
    // The size has to agree with mods_count and with the range check in mods_feature.
    PlinthLauncherCModFeature features[3];
    std::vector<PlinthLauncherCModOption> options;  // of feature 0
    bool apply_answer = true;
    std::vector<std::string> calls;
};
FakeMods g_mods;

int mods_count(void*) { return 3; }
// Copies the current record on every call, so a test can change g_mods after the menu is built and
// see the effect on the next query.
int mods_feature(void*, int i, PlinthLauncherCModFeature* out) {
    if (i < 0 || i >= 3) return 0;
    *out = g_mods.features[i];
    return 1;
}
// Only the feature "fast" of package "pkg" has options. An index past the end answers 0, which
// tells the caller that the list is over.
int mods_option(void*, const char* package, const PlinthLauncherCModFeature* feature, int i,
                PlinthLauncherCModOption* out) {
    if (std::strcmp(package, "pkg") != 0 || std::strcmp(feature->id, "fast") != 0) return 0;
    if (i < 0 || size_t(i) >= g_mods.options.size()) return 0;
    *out = g_mods.options[size_t(i)];
    return 1;
}
// Only "speed" has choices. The option "empty" has the same type but gets 0 for its first choice,
// which is how the test makes a choice option without choices.
int mods_choice(void*, const char*, const PlinthLauncherCModFeature*, const PlinthLauncherCModOption* option, int i,
                PlinthLauncherCModChoice* out) {
    if (std::strcmp(option->id, "speed") != 0 || i >= 3) return 0;
    // For index 2 the label is not written at all, so it counts as empty only if the caller passes
    // in a cleared record.
    std::snprintf(out->value, sizeof out->value, "v%d", i);
    // The last choice has no label of its own: its value is shown.
    if (i < 2) std::snprintf(out->label, sizeof out->label, "Speed %d", i);
    return 1;
}
// Records the switch without changing g_mods.features, so a feature still reads as before after
// the menu has switched it.
int mods_enable(void*, const char* package, const PlinthLauncherCModFeature* feature, int on) {
    g_mods.calls.push_back(std::string("enable ") + package + "/" + feature->id + (on ? " on" : " off"));
    return 1;
}
// Unlike mods_enable this stores the new text in the option, so a later read returns it. The log
// shows the text form the menu sent, such as "v0" or "false".
int mods_set(void*, const char*, const PlinthLauncherCModFeature* feature, const PlinthLauncherCModOption* option,
             const char* value) {
    g_mods.calls.push_back(std::string("set ") + feature->id + "." + option->id + "=" + value);
    for (auto& o : g_mods.options)
        if (std::strcmp(o.id, option->id) == 0) std::snprintf(o.value, sizeof o.value, "%s", value);
    return 1;
}
int mods_apply(void*, const char* image) {
    g_mods.calls.push_back(std::string("apply ") + image);
    return g_mods.apply_answer;
}
const char* mods_error(void*) { return "disk full"; }

// Every option gets the range 2 to 9, whether its type uses it or not. The zeroed record leaves
// the description empty, and then the row's description is just the feature's name.
PlinthLauncherCModOption option(const char* key, int type, const char* value, int locked = 0) {
    PlinthLauncherCModOption o{};
    std::snprintf(o.id, sizeof o.id, "%s", key);
    std::snprintf(o.label, sizeof o.label, "Option %s", key);
    o.type = type;
    o.min = 2;
    o.max = 9;
    // A step of 0 could not move a value. The menu is expected to turn it into 1, checked below on
    // the integer row.
    o.step = 0;
    std::snprintf(o.value, sizeof o.value, "%s", value);
    o.locked = locked;
    return o;
}

TEST_F(UiMenu, ModRowsThroughTheModsInterface) {
    // The fixture does not reset the fake mods, so the test starts them afresh itself.
    g_mods = FakeMods{};
    auto feature = [](const char* id, const char* name, int enabled, int concealable) {
        PlinthLauncherCModFeature f{};
        std::snprintf(f.id, sizeof f.id, "%s", id);
        std::snprintf(f.package_id, sizeof f.package_id, "pkg");
        std::snprintf(f.name, sizeof f.name, "%s", name);
        std::snprintf(f.description, sizeof f.description, "About %s", name);
        f.enabled = enabled;
        f.concealable = concealable;
        return f;
    };
    g_mods.features[0] = feature("fast", "Fast", 1, 0);
    g_mods.features[1] = feature("secret", "Secret", 0, 1);  // concealed: no row
    g_mods.features[2] = feature("slow", "Slow", 0, 0);
    // Types 0, 1 and 2 become a toggle, a choice and an integer row. Only "level" is locked, which
    // is what disables its row further down.
    g_mods.options = {option("boost", 0, "true"), option("speed", 1, "v2"), option("level", 2, "7", 1),
                      option("empty", 1, "x"), option("text", PLINTH_MOD_OPTION_TEXT, "abc")};
    std::snprintf(g_mods.options[0].description, sizeof g_mods.options[0].description, "Go faster");
    PlinthLauncherCModCallbacks mods{};
    mods.apply = mods_apply;
    mods.last_error = mods_error;
    mods.feature_count = mods_count;
    mods.get_feature = mods_feature;
    mods.get_feature_option = mods_option;
    mods.get_feature_option_choice = mods_choice;
    mods.set_feature_enabled = mods_enable;
    mods.set_feature_option = mods_set;

    const ZizHostExtras x = plain_extras();
    ZizUiHost host = make_host(&x);
    // Has to be set before the menu is created, because the mod rows are built then.
    host.mods = &mods;
    PlinthRuntimeUi* ui = ziz_ui_menu_create(&host);
    ASSERT_NE(ui, nullptr);
    // Fast, its three usable options (the choice-less and the text option
    // add none), then Slow; Quit stays last.
    for (int i = 0; i < 5; ++i) ASSERT_NE(row_of(ui, "ziz.mod." + std::to_string(i)), nullptr) << i;
    EXPECT_EQ(row_of(ui, "ziz.mod.5"), nullptr);
    EXPECT_EQ(keys_of(ui).back(), "ziz.quit");
    const PlinthRuntimeUiItem* sw = row_of(ui, "ziz.mod.0");
    EXPECT_STREQ(sw->label, "Fast");
    EXPECT_STREQ(sw->section, "Mods");
    EXPECT_EQ(sw->kind, PLINTH_UI_TOGGLE);
    EXPECT_STREQ(row_of(ui, "ziz.mod.1")->description, "Fast: Go faster");
    EXPECT_STREQ(row_of(ui, "ziz.mod.2")->description, "Fast");
    const PlinthRuntimeUiItem* choice = row_of(ui, "ziz.mod.2");
    EXPECT_EQ(choice->kind, PLINTH_UI_CHOICE);
    EXPECT_EQ(choice->choice_count, 3u);
    EXPECT_STREQ(plinth_runtime_ui_choice_label(choice, 1), "Speed 1");
    EXPECT_STREQ(plinth_runtime_ui_choice_label(choice, 2), "v2") << "a choice without a label shows its value";
    const PlinthRuntimeUiItem* level = row_of(ui, "ziz.mod.3");
    EXPECT_EQ(level->kind, PLINTH_UI_INTEGER);
    EXPECT_EQ(level->step, 1);
    EXPECT_STREQ(row_of(ui, "ziz.mod.4")->label, "Slow");

    int32_t v = -1;
    // Option values are text and the rows need integers: "true" reads as 1, "v2" as 2 because it
    // is the third choice, counted from 0, and "7" as 7. The two feature switches read their
    // enabled flag.
    const std::pair<const char*, int32_t> reads[] = {{"ziz.mod.0", 1}, {"ziz.mod.1", 1}, {"ziz.mod.2", 2},
                                                     {"ziz.mod.3", 7}, {"ziz.mod.4", 0}};
    for (const auto& [key, want] : reads) {
        ASSERT_TRUE(ziz_ui_setting_get(key, &v)) << key;
        EXPECT_EQ(v, want) << key;
    }
    auto enabled = [&](const char* key) { return plinth_runtime_ui_item_enabled(ui, row_of(ui, key)); };
    EXPECT_EQ(enabled("ziz.mod.4"), 1) << "feature switches are always enabled";
    EXPECT_EQ(enabled("ziz.mod.1"), 1);
    EXPECT_EQ(enabled("ziz.mod.3"), 0) << "an inactive option";
    // Changes the fake without rebuilding the menu, so the enable rule has to ask the mods
    // interface each time. The flag stays off for the rest of the test.
    g_mods.features[0].enabled = 0;
    EXPECT_EQ(enabled("ziz.mod.1"), 0) << "options of a switched-off feature";

    // Feature 0 is still switched off here, and yet its options accept new values: the enable rule
    // governs the rows in the menu and is not checked by ziz_ui_setting_set.
    ASSERT_TRUE(ziz_ui_setting_set("ziz.mod.2", 0));
    ASSERT_TRUE(ziz_ui_setting_set("ziz.mod.1", 0));
    ASSERT_TRUE(ziz_ui_setting_set("ziz.mod.4", 1));
    // The choices are numbered 0 to 2. The refusal comes before any callback, so the list below
    // has no entry for it: three accepted writes, each followed by one apply.
    EXPECT_FALSE(ziz_ui_setting_set("ziz.mod.2", 3)) << "a choice out of range";
    EXPECT_EQ(g_mods.calls, (std::vector<std::string>{"set fast.speed=v0", "apply game.nes", "set fast.boost=false",
                                                      "apply game.nes", "enable pkg/slow on", "apply game.nes"}));
    EXPECT_EQ(g.reapply, 3);
    EXPECT_STREQ(ui->status, "Mod setting applied");
    g_mods.apply_answer = false;
    // The fake accepts the value and only the apply fails. The status then shows the interface's
    // own error text, and the host is not asked to reapply, so its count stays at 3.
    EXPECT_FALSE(ziz_ui_setting_set("ziz.mod.3", 5));
    EXPECT_STREQ(ui->status, "disk full");
    EXPECT_EQ(g.reapply, 3);
}

// --- Views in a real window ---

// A window with a software renderer on SDL's dummy drivers.
class UiViews : public UiMenu {
protected:
    // Null until created, because TearDown also runs when SetUp stops halfway and must know what
    // there is to destroy.
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    fs::path assets;

    void SetUp() override {
        UiMenu::SetUp();
        // SDL picks its drivers in SDL_Init, so both variables have to be set before it.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO), 0) << SDL_GetError();
        window = SDL_CreateWindow("views", 0, 0, 640, 480, 0);
        ASSERT_NE(window, nullptr);
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
        ASSERT_NE(renderer, nullptr);
        // The process id keeps test programs running side by side apart. The tests of one process
        // share the name, so leftovers are removed first. The folder is not created here: without
        // a write helper there are no assets.
        assets = fs::temp_directory_path() / ("ziz_ui_assets_" + std::to_string(::getpid()));
        fs::remove_all(assets);
        zizui::set_asset_root(assets.c_str());
    }
    void TearDown() override {
        // Comes first, while the renderer that the views draw with still exists. The renderer then
        // goes before its window, and SDL itself last.
        ziz_ui_shutdown();
        zizui::set_asset_root(nullptr);
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) SDL_DestroyWindow(window);
        SDL_Quit();
        fs::remove_all(assets);
    }

    // A mono 16-bit WAV of constant samples as the unlock sound.
    void write_unlock_sound(int16_t sample, int count) {
        fs::create_directories(assets / "assets" / "borvik");
        std::ofstream f(assets / "assets" / "borvik" / "unlock.wav", std::ios::binary);
        // Writes the bytes as they lie in memory. WAV numbers are little-endian, so this needs a
        // little-endian machine.
        auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
        auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
        const uint32_t bytes = uint32_t(count) * 2;
        f.write("RIFF", 4);
        // The RIFF size counts everything after this field: 4 bytes for "WAVE", 24 for the format
        // chunk and 8 for the data header make 36, plus the samples. With 2205 samples that is 36
        // + 4410 = 4446.
        u32(36 + bytes);
        f.write("WAVEfmt ", 8);
        u32(16);
        // The format fields in order: PCM, one channel, 22050 samples a second, 44100 bytes a
        // second, 2 bytes a sample frame, 16 bits. The rates and sizes depend on each other, so
        // change them together.
        u16(1);
        u16(1);
        u32(22050);
        u32(44100);
        u16(2);
        u16(16);
        f.write("data", 4);
        u32(bytes);
        for (int i = 0; i < count; ++i) u16(uint16_t(sample));
    }

    // A picture of one colour under assets/borvik/.
    void write_art(const std::string& name, int w, int h, uint32_t argb) {
        const fs::path path = assets / "assets" / "borvik" / name;
        // The name may contain a folder, as in "badges/30323.png", so the folder is taken from the
        // full path.
        fs::create_directories(path.parent_path());
        const std::vector<uint32_t> px(size_t(w) * h, argb);
        ASSERT_TRUE(ziz_write_png(path.c_str(), px.data(), w, h));
    }

    // Clears to a known colour before drawing: red 200, green 120 and blue 40 read back as
    // 0xFFC87828, so a pixel with that value was left untouched. The pixel at x, y is at index y *
    // 640 + x. Each call also moves the unlock cards on to the current g.clock.
    std::vector<uint32_t> frame() {
        SDL_SetRenderDrawColor(renderer, 200, 120, 40, 255);
        SDL_RenderClear(renderer);
        ziz_ui_render();
        std::vector<uint32_t> px(640 * 480);
        SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(), 640 * 4);
        return px;
    }
};

TEST_F(UiViews, BrowserPagesWrapBothWays) {
    const ZizHostExtras x = borvik_extras();
    const ZizUiHost host = make_host(&x);
    ASSERT_TRUE(ziz_ui_init(window, renderer, &host));
    EXPECT_EQ(zizui::probe().browser_entries, 24) << "every row of the section Achievements";
    plinth_runtime_ui_open(ziz_ui_runtime());
    ziz_ui_open_achievements();
    EXPECT_TRUE(ziz_ui_achievements_is_open());
    EXPECT_FALSE(plinth_runtime_ui_is_open(ziz_ui_runtime())) << "the browser replaces the menu";
    EXPECT_TRUE(ziz_ui_menu_open());

    // Steps down until the entry is reached. Down wraps from 23 to 0, so any start works, but an
    // entry outside 0 to 23 would keep the loop running for good.
    auto at = [](int sel) {
        while (zizui::probe().browser_selected != sel) ziz_ui_achievements_nav(PLINTH_NAV_DOWN);
    };
    // Left and right move by six entries, one page, and wrap over all 24: 22 + 6 = 28 becomes 4,
    // and 3 - 6 = -3 becomes 21. Up and down move by one with the same wrap, and accept leaves the
    // selection alone.
    const struct {
        int from;
        uint32_t code;
        int to;
    } moves[] = {{22, PLINTH_NAV_RIGHT, 4},  {3, PLINTH_NAV_LEFT, 21}, {0, PLINTH_NAV_UP, 23},
                 {23, PLINTH_NAV_DOWN, 0}, {7, PLINTH_NAV_ACCEPT, 7}, {10, PLINTH_NAV_RIGHT, 16}};
    for (const auto& m : moves) {
        at(m.from);
        ziz_ui_achievements_nav(m.code);
        EXPECT_EQ(zizui::probe().browser_selected, m.to) << m.from << " code " << m.code;
    }
    // Drawn on every page; the browser dims the whole picture.
    g_game_values["borvik.achievement.3"] = 1;
    for (int page = 0; page < 4; ++page) {
        const std::vector<uint32_t> px = frame();
        EXPECT_NE(px[0], 0xFFC87828u) << "page " << page;
        ziz_ui_achievements_nav(PLINTH_NAV_RIGHT);
    }
    // Back closes it and leaves the menu closed.
    ziz_ui_toggle_menu();
    // With the browser open, the toggle closes it instead of opening the menu.
    EXPECT_FALSE(ziz_ui_achievements_is_open());
    EXPECT_FALSE(ziz_ui_menu_open());
    EXPECT_EQ(frame()[0], 0xFFC87828u) << "nothing drawn when every view is closed";
}

TEST_F(UiViews, CardsPlayInTurnWithTheirSound) {
    // Written before ziz_ui_init, because the sound must already be loaded when the probe is read
    // right after it.
    write_unlock_sound(10000, 2205);
    const ZizHostExtras x = borvik_extras();
    const ZizUiHost host = make_host(&x);
    ASSERT_TRUE(ziz_ui_init(window, renderer, &host));
    ASSERT_TRUE(zizui::probe().has_sound);
    EXPECT_FALSE(zizui::probe().has_card_art) << "no card picture here: the plain window";

    g_settings.volume = 50;
    ziz_ui_achievement("Feat 1", "First", 10);
    ziz_ui_achievement("Feat 2", nullptr, 20);
    ziz_ui_achievement("Feat 3", "Third", 30);
    // Cards only queue up here. The first starts when a frame is drawn, and its time counts from
    // that frame.
    EXPECT_EQ(zizui::probe().cards, 3);
    EXPECT_FALSE(zizui::probe().card_started);

    g.clock = 5000;
    std::vector<uint32_t> px = frame();
    EXPECT_TRUE(zizui::probe().card_started);
    EXPECT_EQ(zizui::probe().sound_level, 64) << "volume 50 mixes at 64 of 128";
    EXPECT_EQ(zizui::probe().card_alpha, 0.0f);
    g.clock = 5100;
    frame();
    EXPECT_FLOAT_EQ(zizui::probe().card_alpha, 0.5f) << "fading in over 0.2 s";
    g.clock = 7000;
    px = frame();
    EXPECT_FLOAT_EQ(zizui::probe().card_alpha, 1.0f);
    EXPECT_NE(px[size_t(455) * 640 + 610], 0xFFC87828u) << "the card sits in the bottom-right corner";
    EXPECT_EQ(px[size_t(10) * 640 + 10], 0xFFC87828u) << "and covers nothing else";
    // The card started at 5000, so 5.3 of its 5.5 seconds have passed. With 0.2 seconds left of
    // the 0.4 second fade, its alpha is one half.
    g.clock = 10300;
    frame();
    EXPECT_NEAR(zizui::probe().card_alpha, 0.5f, 1e-4) << "fading out over the last 0.4 s";
    g.clock = 10500;
    frame();
    EXPECT_EQ(zizui::probe().cards, 2) << "dropped after 5.5 s";
    // The frame that drops a card does not start the next one. That leaves time to switch the
    // audio off before the second card starts and its sound level is decided.
    EXPECT_FALSE(zizui::probe().card_started);
    g_settings.audio_enabled = 0;
    frame();
    EXPECT_TRUE(zizui::probe().card_started) << "the next starts on a later frame";
    EXPECT_EQ(zizui::probe().sound_level, -1) << "audio off: no sound";

    // A null title empties the queue and silences the sound.
    ziz_ui_achievement(nullptr, nullptr, 0);
    EXPECT_EQ(zizui::probe().cards, 0);
    EXPECT_EQ(zizui::probe().sound_queued, 0u);
    EXPECT_EQ(frame()[size_t(455) * 640 + 610], 0xFFC87828u);

    // Volume 0 plays nothing; full volume at 128.
    g_settings.audio_enabled = 1;
    g_settings.volume = 0;
    ziz_ui_achievement("Feat 4", "", 1);
    frame();
    EXPECT_TRUE(zizui::probe().card_started);
    EXPECT_EQ(zizui::probe().sound_level, -1);
    // Feat 4 would otherwise still be playing, as the clock stands still, and Feat 5 would wait
    // behind it without a sound level of its own.
    ziz_ui_achievement(nullptr, nullptr, 0);
    g_settings.volume = 180;
    ziz_ui_achievement("Feat 5", "", 1);
    frame();
    // The volume is limited to 100 before scaling, so 180 gives the full 128 and not 230.
    EXPECT_EQ(zizui::probe().sound_level, 128);
}

// With the card picture: the card fills the bottom right, the badge of a
// named achievement sits on it, and a description too long for the card
// shrinks to 57.5 % of its width. Entry 23 has no badge.
TEST_F(UiViews, CardWithArtFitsItsTexts) {
    write_art("achievement-card.png", 217, 72, 0xFFC8C8C8u);
    write_art("badges/30323.png", 8, 8, 0xFFFF0000u);  // achievement 0, unlocked
    const ZizHostExtras x = borvik_extras();
    const ZizUiHost host = make_host(&x);
    ASSERT_TRUE(ziz_ui_init(window, renderer, &host));
    ASSERT_TRUE(zizui::probe().has_card_art);

    // 640 x 480: card width 604, height 201.4, at (18, 260.6) once in.
    // 64 characters of the 12-pixel font would take about 440 pixels.
    const std::string long_text(64, 'W');
    ziz_ui_achievement("Feat 0", long_text.c_str(), 25);
    // The first frame starts the card at 2000. The one at 4000 comes two seconds later, after the
    // fade-in and well before the fade-out, so the pixels show the card's full colours.
    g.clock = 2000;
    frame();
    g.clock = 4000;
    std::vector<uint32_t> px = frame();
    auto at = [&](int x0, int y0) { return px[size_t(y0) * 640 + size_t(x0)]; };
    EXPECT_EQ(at(30, 300), 0xFFC8C8C8u) << "the card";
    EXPECT_EQ(at(10, 300), 0xFFC87828u) << "the picture left of it";
    EXPECT_EQ(at(90, 390), 0xFFFF0000u) << "the badge of achievement 0";
    // Finds the left and right edge of the dark text pixels. Comparing the whole colour mostly
    // limits red, so green is tested separately; the grey card, the red badge and the background
    // all fail. The starting values mean "nothing found", which leaves right at -1 and is caught
    // before the width is judged.
    int left = 640, right = -1;
    for (int y0 = 405; y0 < 436; ++y0)
        for (int x0 = 0; x0 < 540; ++x0)  // the points stand right of 540
            if ((at(x0, y0) & 0xFFFFFF) < 0x505050 && (at(x0, y0) >> 8 & 0xFF) < 0x50) {
                left = std::min(left, x0);
                right = std::max(right, x0);
            }
    ASSERT_GE(right, 0) << "the description is drawn";
    // 57.5 % of the card's 604 pixels is about 347, so the text must lie between 153 and 502. At
    // its natural 440 or so it would break these bounds, and the check for more than 320 rules out
    // shrinking it too far.
    EXPECT_GE(left, 153);
    EXPECT_LE(right, 502);
    EXPECT_GT(right - left, 320) << "and uses the width it has";

    // Entry 23 draws no badge where achievement 0's was.
    ziz_ui_achievement(nullptr, nullptr, 0);
    ziz_ui_achievement("Feat 23", "", 5);
    g.clock = 6000;
    frame();
    g.clock = 8000;
    px = frame();
    // The same spot now has the card's grey. The background colour here would mean that the card
    // itself was missing.
    EXPECT_EQ(at(90, 390), 0xFFC8C8C8u);
}

}  // namespace
