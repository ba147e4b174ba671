// The runtime-menu model driven through its callbacks: sections, cursor,
// value changes of every kind, confirmations, text editing, status and toast.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "menu/runtime_menu.h"

namespace {

// The owner of a test menu: answers every callback from its own tables and
// records what was asked of it.
struct Owner {
    std::map<std::string, int32_t> values;  // rows without an entry have no value
    std::map<std::string, std::string> texts;
    // Keys of rows that is_enabled() reports as off. A row not listed here is enabled.
    std::set<std::string> disabled;
    std::vector<std::string> log;  // "set key=v", "run key", "save", "visible 0/1", "commit key=text"
    // Makes set_value() answer 0 and leave `values` alone. The attempt is still logged.
    bool refuse_set = false;
    // What an action answers, and the status it sets first (none when null).
    PlinthRuntimeUi* menu = nullptr;
    bool action_answer = true;
    const char* action_status = nullptr;

    // `user` is the Owner that desc() put into the description, so that Owner has to stay alive
    // and in place for as long as the menu may call back.
    static Owner& of(void* user) { return *static_cast<Owner*>(user); }
    static int get_value(void* user, const PlinthRuntimeUiItem* item, int32_t* out) {
        auto& o = of(user);
        auto it = o.values.find(item->key);
        // Answering 0 means "no value", and *out is left untouched.
        if (it == o.values.end()) return 0;
        *out = it->second;
        return 1;
    }
    static int set_value(void* user, const PlinthRuntimeUiItem* item, int32_t v) {
        auto& o = of(user);
        // Logged before the refusal check, so a test can tell a refused change from one that was
        // never tried.
        o.log.push_back("set " + std::string(item->key) + "=" + std::to_string(v));
        if (o.refuse_set) return 0;
        o.values[item->key] = v;
        return 1;
    }
    static int run_action(void* user, const PlinthRuntimeUiItem* item) {
        auto& o = of(user);
        o.log.push_back("run " + std::string(item->key));
        // The status is set from inside the action, before it answers, so the menu has to notice
        // this by the time the callback returns. `menu` must be filled in first, because a null
        // menu ignores the call and the text would be lost.
        if (o.action_status) plinth_runtime_ui_set_status(o.menu, o.action_status);
        return o.action_answer ? 1 : 0;
    }
    static int is_enabled(void* user, const PlinthRuntimeUiItem* item) { return !of(user).disabled.count(item->key); }
    static void save(void* user) { of(user).log.push_back("save"); }
    static void visibility(void* user, int open) { of(user).log.push_back("visible " + std::to_string(open)); }
    static int get_text(void* user, const PlinthRuntimeUiItem* item, char* buffer, size_t size) {
        auto& o = of(user);
        auto it = o.texts.find(item->key);
        if (it == o.texts.end()) return 0;
        // snprintf cuts the text to size - 1 characters and terminates it, so a small buffer gets
        // a valid, shorter string.
        snprintf(buffer, size, "%s", it->second.c_str());
        return 1;
    }
    static int commit_text(void* user, const PlinthRuntimeUiItem* item, const char* text) {
        auto& o = of(user);
        o.log.push_back("commit " + std::string(item->key) + "=" + text);
        // Stored as well as logged, so a later get_text() returns what was committed.
        o.texts[item->key] = text;
        return 1;
    }

    // Wires the static callbacks to this Owner. `items` is passed on as a bare pointer, so callers
    // keep the array alive along with the menu.
    PlinthRuntimeUiDesc desc(const PlinthRuntimeUiItem* items, size_t count, const char* theme = "nes") {
        // Value-initialised, so a field not set below is null or zero.
        PlinthRuntimeUiDesc d{};
        d.title = "Test";
        d.items = items;
        d.item_count = count;
        d.user = this;
        d.get_value = get_value;
        d.set_value = set_value;
        d.run_action = run_action;
        d.is_enabled = is_enabled;
        d.save = save;
        d.visibility = visibility;
        d.get_text = get_text;
        d.commit_text = commit_text;
        d.theme = theme;
        return d;
    }
};

// Lets unique_ptr end a menu through the library's own destroy call. unique_ptr doesn't invoke it
// for a null pointer, so a failed creation needs no special handling.
struct MenuDeleter {
    void operator()(PlinthRuntimeUi* ui) const { plinth_runtime_ui_destroy(ui); }
};
using Menu = std::unique_ptr<PlinthRuntimeUi, MenuDeleter>;

// Labels shared by both choice rows. With kModeValues they pair up by index, so the value 20 is
// "Mid".
const char* const kModes[] = {"Low", "Mid", "High"};
const int32_t kModeValues[] = {10, 20, 40};

// One section "Rows" with a row of every kind, then "Actions".
const PlinthRuntimeUiItem kRows[] = {
    {"t.toggle", "Rows", "Toggle", "a toggle", PLINTH_UI_TOGGLE, 0, 1, 1, nullptr, 0, nullptr},
    {"t.int", "Rows", "Volume", nullptr, PLINTH_UI_INTEGER, 0, 100, 5, nullptr, 0, nullptr},
    {"t.valued", "Rows", "Mode", nullptr, PLINTH_UI_CHOICE, 0, 2, 1, kModes, 3, kModeValues},
    {"t.indexed", "Rows", "Level", nullptr, PLINTH_UI_CHOICE, 2, 4, 1, kModes, 0, nullptr},
    {"t.text", "Rows", "Name", nullptr, PLINTH_UI_TEXT, 0, 0, 0, nullptr, 0, nullptr},
    {"ziz.quit", "Actions", "Quit", nullptr, PLINTH_UI_ACTION, 0, 0, 0, nullptr, 0, nullptr},
    {"borvik.reset_achievements", "Actions", "Reset", nullptr, PLINTH_UI_ACTION, 0, 0, 0, nullptr, 0, nullptr},
    {"borvik.reset_title", "Actions", "Title", nullptr, PLINTH_UI_ACTION, 0, 0, 0, nullptr, 0, nullptr},
    {"t.plain", "Actions", "Plain", nullptr, PLINTH_UI_ACTION, 0, 0, 0, nullptr, 0, nullptr},
};

// Gives each test a fresh menu over kRows. Cursor rows count within a section: "Rows" has 0 to 4
// and "Actions" has 0 to 3.
class RuntimeMenu : public ::testing::Test {
protected:
    // Declared before `ui` on purpose. Members are destroyed in reverse order, and destroying an
    // open menu still calls visibility(), which writes to this log.
    Owner owner;
    Menu ui;
    void SetUp() override {
        PlinthRuntimeUiDesc d = owner.desc(kRows, std::size(kRows));
        ui.reset(plinth_runtime_ui_create(&d));
        // A fatal failure in SetUp makes the framework skip the test body, so the tests can use
        // `ui` without checking it.
        ASSERT_NE(ui, nullptr);
        // The text and action rows have no entry, so get_value() answers 0 for them.
        owner.values = {{"t.toggle", 0}, {"t.int", 50}, {"t.valued", 20}, {"t.indexed", 3}};
    }
    // Sends a key-down and expects the menu to take it. That holds for an open menu, but a closed
    // one takes only a fresh TOGGLE, so other keys need select() or an open call first.
    void press(uint32_t code, bool repeat = false) {
        EXPECT_TRUE(plinth_runtime_ui_handle_input(ui.get(), code, 1, repeat));
    }
    // Opens the menu on row `row` of section `section`.
    void select(uint64_t section, uint64_t row) {
        plinth_runtime_ui_open(ui.get());
        plinth_runtime_ui_enter_section(ui.get(), section);
        // Set after entering the section, since entering by key puts the cursor back on row 0.
        ui->item = row;
        // Cleared last, so the "visible 1" from opening doesn't show up in what the test compares.
        owner.log.clear();
    }
    // The frame counter decides whether a status counts as shown. Text left in the buffer with a
    // counter of 0 reads as none.
    std::string status() const { return ui->status_frames > 0 ? ui->status : ""; }
};

// Copies the names into strings so that vectors compare by content and not by pointer.
std::vector<std::string> section_names(const PlinthRuntimeUi* ui) {
    return std::vector<std::string>(ui->sections, ui->sections + ui->section_count);
}

TEST(RuntimeMenuSections, ListedInFirstAppearanceWithEmptyAsSettings) {
    const PlinthRuntimeUiItem items[] = {
        {"a1", "A", "a1", nullptr, PLINTH_UI_TOGGLE, 0, 1, 1, nullptr, 0, nullptr},
        {"b1", "B", "b1", nullptr, PLINTH_UI_TOGGLE, 0, 1, 1, nullptr, 0, nullptr},
        {"a2", "A", "a2", nullptr, PLINTH_UI_TOGGLE, 0, 1, 1, nullptr, 0, nullptr},
        {"e1", "", "e1", nullptr, PLINTH_UI_TOGGLE, 0, 1, 1, nullptr, 0, nullptr},
        {"n1", nullptr, "n1", nullptr, PLINTH_UI_TOGGLE, 0, 1, 1, nullptr, 0, nullptr},
    };
    Owner o;
    PlinthRuntimeUiDesc d = o.desc(items, std::size(items));
    Menu ui(plinth_runtime_ui_create(&d));
    ASSERT_NE(ui, nullptr);
    // The second "A" row joins the first instead of opening a new section, and the empty and null
    // names share one "Settings".
    EXPECT_EQ(section_names(ui.get()), (std::vector<std::string>{"A", "B", "Settings"}));
    EXPECT_EQ(plinth_runtime_ui_section_item_count(ui.get(), 0), 2u);
    // The index counts within the section: row 1 of "A" is the third entry of the table.
    EXPECT_STREQ(plinth_runtime_ui_section_item(ui.get(), 0, 1)->key, "a2");
    EXPECT_EQ(plinth_runtime_ui_section_item_count(ui.get(), 2), 2u);
    EXPECT_STREQ(plinth_runtime_ui_section_item(ui.get(), 2, 0)->key, "e1");
    EXPECT_STREQ(plinth_runtime_ui_section_item(ui.get(), 2, 1)->key, "n1");
    // A row past the end and a section past the end both give null, and such a section counts 0
    // rows.
    EXPECT_EQ(plinth_runtime_ui_section_item(ui.get(), 2, 2), nullptr);
    EXPECT_EQ(plinth_runtime_ui_section_item(ui.get(), 3, 0), nullptr);
    EXPECT_EQ(plinth_runtime_ui_section_item_count(ui.get(), 3), 0u);
}

// Only the exact name "borvik" triggers the move: "borvik2" keeps the order of the table. The
// other sections keep their relative order when System goes last.
TEST(RuntimeMenuSections, BorvikThemeMovesSystemLast) {
    const PlinthRuntimeUiItem items[] = {
        {"s", "System", "s", nullptr, PLINTH_UI_ACTION, 0, 0, 0, nullptr, 0, nullptr},
        {"d", "Display Options", "d", nullptr, PLINTH_UI_TOGGLE, 0, 1, 1, nullptr, 0, nullptr},
        {"c", "Cheats", "c", nullptr, PLINTH_UI_TOGGLE, 0, 1, 1, nullptr, 0, nullptr},
    };
    struct Case {
        const char* theme;
        std::vector<std::string> order;
    } cases[] = {
        {"borvik", {"Display Options", "Cheats", "System"}},
        {"nes", {"System", "Display Options", "Cheats"}},
        {"borvik2", {"System", "Display Options", "Cheats"}},
        {nullptr, {"System", "Display Options", "Cheats"}},
    };
    for (const Case& c : cases) {
        Owner o;
        PlinthRuntimeUiDesc d = o.desc(items, std::size(items), c.theme);
        Menu ui(plinth_runtime_ui_create(&d));
        ASSERT_NE(ui, nullptr);
        EXPECT_EQ(section_names(ui.get()), c.order) << (c.theme ? c.theme : "(null)");
    }
}

// Creation returns null for a missing description, for a count of 0, and for null rows even when
// the count says 3.
TEST(RuntimeMenuSections, CreationRefusesNoRows) {
    Owner o;
    EXPECT_EQ(plinth_runtime_ui_create(nullptr), nullptr);
    PlinthRuntimeUiDesc d = o.desc(kRows, 0);
    EXPECT_EQ(plinth_runtime_ui_create(&d), nullptr);
    d = o.desc(nullptr, 3);
    EXPECT_EQ(plinth_runtime_ui_create(&d), nullptr);
}

TEST_F(RuntimeMenu, OpensOnlyOnAPressOfToggle) {
    // A closed menu answers false, leaving the input to the caller. The three cases are another
    // key, a held TOGGLE and a released TOGGLE.
    EXPECT_FALSE(plinth_runtime_ui_handle_input(ui.get(), PLINTH_NAV_DOWN, 1, 0));
    EXPECT_FALSE(plinth_runtime_ui_handle_input(ui.get(), PLINTH_NAV_TOGGLE, 1, 1));
    EXPECT_FALSE(plinth_runtime_ui_handle_input(ui.get(), PLINTH_NAV_TOGGLE, 0, 0));
    EXPECT_FALSE(plinth_runtime_ui_is_open(ui.get()));
    // Puts the cursor somewhere other than the start, so the checks below can tell what opening
    // resets (the row) from what it keeps (the section).
    ui->section = 1;
    ui->item = 3;
    press(PLINTH_NAV_TOGGLE);
    EXPECT_TRUE(plinth_runtime_ui_is_open(ui.get()));
    EXPECT_EQ(ui->section, 1u);  // the remembered section stays
    EXPECT_EQ(ui->item, 0u);
    EXPECT_FALSE(ui->in_items);
    EXPECT_EQ(owner.log, (std::vector<std::string>{"visible 1"}));
    // Open: every input is taken, a release does nothing.
    EXPECT_TRUE(plinth_runtime_ui_handle_input(ui.get(), PLINTH_NAV_DOWN, 0, 0));
    EXPECT_EQ(ui->section, 1u);
}

TEST_F(RuntimeMenu, UpAndDownWrapAndSectionMovesKeepTheRow) {
    plinth_runtime_ui_open(ui.get());
    // A leftover row that no section move may touch. It goes back to 0 only when ACCEPT enters a
    // section.
    ui->item = 2;
    press(PLINTH_NAV_DOWN);
    EXPECT_EQ(ui->section, 1u);
    EXPECT_EQ(ui->item, 2u);  // unchanged until a section is entered
    // With two sections, down from 1 wraps to 0, and up from 0 wraps to 1, here with a held key.
    press(PLINTH_NAV_DOWN);
    EXPECT_EQ(ui->section, 0u);
    press(PLINTH_NAV_UP, true);
    EXPECT_EQ(ui->section, 1u);
    press(PLINTH_NAV_ACCEPT);
    EXPECT_TRUE(ui->in_items);
    EXPECT_EQ(ui->item, 0u);
    press(PLINTH_NAV_UP);
    EXPECT_EQ(ui->item, 3u);  // first to last
    press(PLINTH_NAV_DOWN, true);
    EXPECT_EQ(ui->item, 0u);  // last to first
    // Back goes up one level at a time: first from the rows to the section list, then out of the
    // menu.
    press(PLINTH_NAV_BACK);
    EXPECT_FALSE(ui->in_items);
    EXPECT_TRUE(ui->open);
    press(PLINTH_NAV_BACK);
    EXPECT_FALSE(ui->open);
}

// The step is 5 within 0 to 100. Unlike choices, integers don't wrap: 98 + 5 stops at 100 and 3 -
// 5 stops at 0.
TEST_F(RuntimeMenu, IntegerStepsClampAndStopsAtItsEnds) {
    select(0, 1);
    press(PLINTH_NAV_RIGHT);
    EXPECT_EQ(owner.values["t.int"], 55);
    // The save comes after the accepted change, once per change.
    EXPECT_EQ(owner.log, (std::vector<std::string>{"set t.int=55", "save"}));
    EXPECT_EQ(status(), "Saved");
    EXPECT_EQ(ui->status_frames, 90);
    owner.values["t.int"] = 98;
    // A held key keeps stepping an integer, whereas it leaves a toggle alone.
    press(PLINTH_NAV_RIGHT, true);
    EXPECT_EQ(owner.values["t.int"], 100);
    // Drops the traces of the earlier steps, so what follows shows only what a press at the
    // maximum does.
    owner.log.clear();
    ui->status_frames = 0;
    press(PLINTH_NAV_RIGHT);
    press(PLINTH_NAV_ACCEPT);
    EXPECT_TRUE(owner.log.empty());  // at its maximum: no set_value, no status
    EXPECT_EQ(status(), "");
    owner.values["t.int"] = 3;
    press(PLINTH_NAV_LEFT);
    EXPECT_EQ(owner.values["t.int"], 0);
}

// With a value array the menu steps through positions, not numbers: 40 is position 2, so right
// wraps to position 0, which is 10. The value 99 behaves like position 0: right gives 20 and left
// wraps to 40. Without an array the numbers from min to max are the choices themselves.
TEST_F(RuntimeMenu, ChoicesWrapWithAndWithoutValueArrays) {
    struct Case {
        const char* key;
        uint64_t row;
        int32_t from;
        uint32_t code;
        int32_t to;
    } cases[] = {
        {"t.valued", 2, 20, PLINTH_NAV_RIGHT, 40},
        {"t.valued", 2, 40, PLINTH_NAV_RIGHT, 10},
        {"t.valued", 2, 10, PLINTH_NAV_LEFT, 40},
        {"t.valued", 2, 99, PLINTH_NAV_RIGHT, 20},  // not in the array: second choice
        {"t.valued", 2, 99, PLINTH_NAV_LEFT, 40},   // and the last on left
        {"t.indexed", 3, 4, PLINTH_NAV_RIGHT, 2},   // min 2, three choices
        {"t.indexed", 3, 2, PLINTH_NAV_LEFT, 4},
        {"t.indexed", 3, 3, PLINTH_NAV_ACCEPT, 4},
    };
    for (const Case& c : cases) {
        select(0, c.row);
        // Set directly in the owner's table. The menu has to read the current value through
        // get_value() on the press, or the cases would run on from each other.
        owner.values[c.key] = c.from;
        press(c.code);
        EXPECT_EQ(owner.values[c.key], c.to) << c.key << " from " << c.from << " code " << c.code;
    }
}

// With two states each direction means the same flip, so the value goes 0, 1, 0, 1. Repeats are
// ignored, as holding the key would otherwise keep flipping it.
TEST_F(RuntimeMenu, TogglesFlipOnEveryDirectionButNotOnRepeat) {
    select(0, 0);
    press(PLINTH_NAV_LEFT);
    EXPECT_EQ(owner.values["t.toggle"], 1);
    press(PLINTH_NAV_RIGHT);
    EXPECT_EQ(owner.values["t.toggle"], 0);
    press(PLINTH_NAV_ACCEPT);
    EXPECT_EQ(owner.values["t.toggle"], 1);
    owner.log.clear();
    press(PLINTH_NAV_RIGHT, true);
    press(PLINTH_NAV_ACCEPT, true);
    EXPECT_EQ(owner.values["t.toggle"], 1);
    EXPECT_TRUE(owner.log.empty());
}

TEST_F(RuntimeMenu, RefusedOrDisabledRowsChangeNothing) {
    select(0, 1);
    owner.refuse_set = true;
    press(PLINTH_NAV_RIGHT);
    // The change was offered and turned down, so neither a save nor a "Saved" status may follow.
    EXPECT_EQ(owner.log, (std::vector<std::string>{"set t.int=55"}));
    EXPECT_EQ(status(), "");
    // Refusal is lifted again so that the rest depends on the disabled rows alone.
    owner.refuse_set = false;
    for (const PlinthRuntimeUiItem& row : kRows) owner.disabled.insert(row.key);
    owner.log.clear();
    for (uint64_t section = 0; section < 2; ++section) {
        // Five rows are tried in both sections, but "Actions" has four. Its row 4 therefore also
        // covers a cursor past the end, which must do nothing.
        for (uint64_t row = 0; row < 5; ++row) {
            select(section, row);
            for (uint32_t code : {PLINTH_NAV_LEFT, PLINTH_NAV_RIGHT, PLINTH_NAV_ACCEPT}) press(code);
            EXPECT_TRUE(owner.log.empty()) << section << "/" << row;
            // A disabled action mustn't even ask its question, and a disabled text row mustn't
            // start editing.
            EXPECT_EQ(ui->confirm_item, nullptr);
            EXPECT_FALSE(ui->editing);
        }
    }
}

TEST_F(RuntimeMenu, ConfirmedKeysAskFirstWithTheirOwnAnswer) {
    select(1, 0);  // ziz.quit
    press(PLINTH_NAV_ACCEPT);
    ASSERT_NE(ui->confirm_item, nullptr);
    EXPECT_STREQ(ui->confirm_item->key, "ziz.quit");
    EXPECT_EQ(ui->confirm_yes, 1);
    EXPECT_TRUE(owner.log.empty());
    // A direction key flips between yes and no, so one press turns the preselected 1 into 0.
    press(PLINTH_NAV_DOWN);
    EXPECT_EQ(ui->confirm_yes, 0);
    press(PLINTH_NAV_ACCEPT);  // No
    EXPECT_EQ(ui->confirm_item, nullptr);
    EXPECT_TRUE(owner.log.empty());

    // Answering no leaves the menu open among the rows, so moving the cursor is enough and
    // select() isn't needed.
    ui->item = 1;  // borvik.reset_achievements: No first
    press(PLINTH_NAV_ACCEPT);
    EXPECT_EQ(ui->confirm_yes, 0);
    press(PLINTH_NAV_RIGHT, true);  // repeats do nothing
    EXPECT_EQ(ui->confirm_yes, 0);
    press(PLINTH_NAV_RIGHT);
    press(PLINTH_NAV_ACCEPT);
    EXPECT_EQ(owner.log, (std::vector<std::string>{"run borvik.reset_achievements"}));
    EXPECT_EQ(status(), "");  // no status line after a confirmed action

    ui->item = 2;  // borvik.reset_title: Yes first; back cancels
    owner.log.clear();
    press(PLINTH_NAV_ACCEPT);
    EXPECT_EQ(ui->confirm_yes, 1);
    press(PLINTH_NAV_BACK);
    EXPECT_EQ(ui->confirm_item, nullptr);
    EXPECT_TRUE(ui->open);
    EXPECT_TRUE(owner.log.empty());

    ui->item = 3;  // any other action runs at once with "Done"
    press(PLINTH_NAV_ACCEPT);
    EXPECT_EQ(owner.log, (std::vector<std::string>{"run t.plain"}));
    EXPECT_EQ(status(), "Done");

    ui->item = 0;
    owner.log.clear();
    press(PLINTH_NAV_ACCEPT);
    // Answers the pending quit question without a key press. The log shows that the action runs
    // once.
    plinth_runtime_ui_confirm_quit(ui.get(), 1);
    EXPECT_EQ(owner.log, (std::vector<std::string>{"run ziz.quit"}));
}

// "Done" is the status of an action that succeeded and set none; whatever
// an action set itself, even an empty status, stays.
TEST_F(RuntimeMenu, ActionsKeepTheStatusTheySet) {
    struct Case {
        const char* sets;
        bool answer;
        const char* shown;
    } cases[] = {
        {nullptr, true, "Done"},
        {"State saved", true, "State saved"},
        {"No state to load for this game", false, "No state to load for this game"},
        {nullptr, false, ""},
        {"", true, ""},
    };
    // run_action() sets the status through this pointer, so it has to be in place before the first
    // case.
    owner.menu = ui.get();
    for (const Case& c : cases) {
        // Removes the status of the previous case, which would otherwise still count as shown in
        // the cases that expect none.
        plinth_runtime_ui_set_status(ui.get(), nullptr);
        owner.action_status = c.sets;
        owner.action_answer = c.answer;
        select(1, 3);  // t.plain
        press(PLINTH_NAV_ACCEPT);
        EXPECT_EQ(owner.log, (std::vector<std::string>{"run t.plain"}));
        // The last case tells "set to empty" from "not set": the action succeeds, but its empty
        // status must not be replaced by "Done".
        EXPECT_EQ(status(), c.shown) << (c.sets ? c.sets : "(none)") << " " << c.answer;
    }
}

TEST_F(RuntimeMenu, ClosingDropsEditingAndConfirmation) {
    select(0, 4);
    owner.texts["t.text"] = "Borvik";
    press(PLINTH_NAV_ACCEPT);
    EXPECT_TRUE(ui->editing);
    EXPECT_STREQ(ui->edit_text, "Borvik");
    EXPECT_TRUE(plinth_runtime_ui_wants_text_input(ui.get()));
    // TOGGLE closes the menu even in the middle of editing. The log then holds "visible 0" and no
    // commit, so the edit is dropped.
    press(PLINTH_NAV_TOGGLE);
    EXPECT_FALSE(ui->open);
    EXPECT_FALSE(ui->editing);
    EXPECT_FALSE(plinth_runtime_ui_wants_text_input(ui.get()));
    EXPECT_EQ(owner.log, (std::vector<std::string>{"visible 0"}));

    // Opens the menu again, this time to close it while a question is pending.
    select(1, 0);
    press(PLINTH_NAV_ACCEPT);
    ASSERT_NE(ui->confirm_item, nullptr);
    plinth_runtime_ui_close(ui.get());
    EXPECT_EQ(ui->confirm_item, nullptr);
    EXPECT_EQ(owner.log, (std::vector<std::string>{"visible 0"}));  // not run
    plinth_runtime_ui_close(ui.get());                              // already closed: no second call
    EXPECT_EQ(owner.log.size(), 1u);
}

TEST_F(RuntimeMenu, TextRowsReadAndCommitThroughTheirCallbacks) {
    const PlinthRuntimeUiItem* row = &kRows[4];
    // Room for three characters and the terminator, so "Quarlen" comes back as "Qua".
    char buffer[4];
    owner.texts["t.text"] = "Quarlen";
    plinth_runtime_ui_current_text(ui.get(), row, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "Qua");
    owner.texts.clear();
    // A row without text must overwrite the buffer with an empty string, not leave the earlier
    // "Qua" in it.
    plinth_runtime_ui_current_text(ui.get(), row, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "");
    select(0, 4);
    press(PLINTH_NAV_ACCEPT, true);  // not on repeat
    EXPECT_FALSE(ui->editing);
    press(PLINTH_NAV_ACCEPT);
    EXPECT_TRUE(ui->editing);
    EXPECT_STREQ(ui->edit_text, "");  // no text: starts empty
    // Committing calls the owner first and saves after it, as with a changed value.
    EXPECT_TRUE(plinth_runtime_ui_commit_text(ui.get(), row, "Zed"));
    EXPECT_EQ(owner.log, (std::vector<std::string>{"commit t.text=Zed", "save"}));
    EXPECT_EQ(status(), "Saved");
    EXPECT_TRUE(ui->editing);  // the renderer ends editing
}

TEST_F(RuntimeMenu, StatusAndToastLimits) {
    const std::string sixty(60, 'x');
    plinth_runtime_ui_set_status(ui.get(), sixty.c_str());
    // The status keeps 47 characters and drops the rest without an error.
    EXPECT_EQ(std::string(ui->status), sixty.substr(0, 47));
    // A status set from outside lasts 180 frames, twice as long as the menu's own "Saved".
    EXPECT_EQ(ui->status_frames, 180);
    // Empty and null both clear the status by setting its counter to 0.
    plinth_runtime_ui_set_status(ui.get(), "");
    EXPECT_EQ(ui->status_frames, 0);
    plinth_runtime_ui_set_status(ui.get(), nullptr);
    EXPECT_EQ(ui->status_frames, 0);

    EXPECT_FALSE(plinth_runtime_ui_toast_visible(ui.get()));
    const std::string long_title(200, 't'), long_body(500, 'b');
    plinth_runtime_ui_set_toast(ui.get(), long_title.c_str(), long_body.c_str());
    // The toast has its own limits: 95 characters of title and 319 of body.
    EXPECT_EQ(strlen(ui->toast_title), 95u);
    EXPECT_EQ(strlen(ui->toast_body), 319u);
    // One of the two parts is enough to show a toast. It disappears when both are empty or null.
    plinth_runtime_ui_set_toast(ui.get(), nullptr, "body only");
    EXPECT_TRUE(plinth_runtime_ui_toast_visible(ui.get()));
    plinth_runtime_ui_open(ui.get());
    plinth_runtime_ui_close(ui.get());
    EXPECT_TRUE(plinth_runtime_ui_toast_visible(ui.get()));  // survives closing
    plinth_runtime_ui_set_toast(ui.get(), "", nullptr);
    EXPECT_FALSE(plinth_runtime_ui_toast_visible(ui.get()));

    EXPECT_FLOAT_EQ(ui->backdrop_alpha, 150.0f / 255.0f);
    // Both strengths clamp to the range 0 to 1, the backdrop first and the panel second.
    plinth_runtime_ui_set_backdrop(ui.get(), -0.5f, 1.5f);
    EXPECT_EQ(ui->backdrop_alpha, 0.0f);
    EXPECT_EQ(ui->panel_alpha, 1.0f);
}

TEST_F(RuntimeMenu, NullMenuIsIgnoredAndDestroyClosesAnOpenMenu) {
    // A null menu answers false, like a closed one that doesn't take the key.
    EXPECT_FALSE(plinth_runtime_ui_handle_input(nullptr, PLINTH_NAV_TOGGLE, 1, 0));
    plinth_runtime_ui_open(nullptr);
    plinth_runtime_ui_close(nullptr);
    plinth_runtime_ui_set_status(nullptr, "x");
    plinth_runtime_ui_set_toast(nullptr, "x", "y");
    plinth_runtime_ui_destroy(nullptr);
    EXPECT_FALSE(plinth_runtime_ui_toast_visible(nullptr));
    plinth_runtime_ui_open(ui.get());
    // Drops the "visible 1" of the opening, so the single entry checked at the end can come only
    // from the destruction.
    owner.log.clear();
    ui.reset();
    EXPECT_EQ(owner.log, (std::vector<std::string>{"visible 0"}));
}

}  // namespace
