// Bindings: the default codes, the text forms of keys and controller inputs,
// hints, the assignment of controllers to players and the evaluation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "frontend/bindings.h"

namespace {

ZizBindings defaults() {
    ZizBindings b;
    ziz_bindings_default(&b);
    return b;
}

// One controller as a test describes it: a mask of held buttons, the axes that are off centre as
// pairs of axis number and value, and an identifier.
struct Pad {
    uint32_t buttons;
    std::vector<std::pair<int, int16_t>> axes;
    std::string guid;
    Pad(uint32_t b = 0, std::vector<std::pair<int, int16_t>> a = {}, std::string g = "0300000000000000")
        : buttons(b), axes(std::move(a)), guid(std::move(g)) {}
};

// An input record over a key array and some controllers.
struct Input {
    uint8_t keys[kZizKeyCount] = {};
    // The state points into the keys array of this same object, so a copy would still point at the
    // original's keys. Build it as a local and pass it by reference, as eval does.
    ZizInputState state{};

    explicit Input(const std::vector<Pad>& pads = {}, std::vector<int> down = {}) {
        // Scancodes and controller counts are not checked here; a test must stay within
        // kZizKeyCount and the size of state.pads.
        for (int k : down) keys[k] = 1;
        state.keys = keys;
        state.key_count = kZizKeyCount;
        state.pad_count = static_cast<int>(pads.size());
        for (size_t i = 0; i < pads.size(); ++i) {
            state.pads[i].buttons = pads[i].buttons;
            for (auto [axis, v] : pads[i].axes) state.pads[i].axes[axis] = v;
            std::snprintf(state.pads[i].guid, sizeof state.pads[i].guid, "%s", pads[i].guid.c_str());
        }
    }
};

ZizInputResult eval(const ZizBindings& b, const Input& in) {
    ZizInputResult r;
    ziz_input_eval(&b, &in.state, &r);
    return r;
}

// Button numbers start at 0 in the mask, while a binding code is the number plus 1, leaving code 0
// for no binding. Button A is bit 0 and code 1.
constexpr uint32_t bit(int button) { return 1u << button; }

// SDL numbering.
enum { A = 0, B = 1, X = 2, kBack = 4, kStart = 6, kLshoulder = 9, kRshoulder = 10, kDpup = 11, kDpright = 14 };
enum { kLeftx = 0, kLefty = 1, kLtrigger = 4, kRtrigger = 5 };
enum { kScZ = 29, kScX = 27, kScBackslash = 49, kScReturn = 40, kScEscape = 41, kScTab = 43, kScR = 21 };

TEST(Bindings, Defaults) {
    const ZizBindings b = defaults();
    // Both lists run in NES button order: A, B, Select, Start, Up, Down, Left, Right. The last
    // four keys are the SDL scancodes of the arrow keys.
    const int keys[8] = {kScZ, kScX, kScBackslash, kScReturn, 82, 81, 80, 79};
    const int pads[8] = {1, 3, 5, 7, 12, 13, 14, 15};
    for (int p = 0; p < 2; ++p) {
        EXPECT_EQ(b.source[p], kZizSourceController);
        EXPECT_EQ(b.deadzone[p], 30);
        EXPECT_STREQ(b.device[p], "");
        for (int i = 0; i < 8; ++i) {
            // Only player 1 has default keys; both players share the same controller codes.
            EXPECT_EQ(b.button[p][i].key, p == 0 ? keys[i] : 0) << p << " " << i;
            EXPECT_EQ(b.button[p][i].pad, pads[i]) << p << " " << i;
        }
    }
    // Pairs of key and controller code. Codes from 100 are axis directions: 100 + 2 * axis, plus 1
    // for the positive side. The right trigger is axis 5, so pulling it is 111, and the left
    // trigger, axis 4, gives 109.
    const ZizBinding shortcuts[8] = {{7, 10}, {41, 11}, {43, 111}, {69, 0}, {68, 0}, {65, 0}, {66, 0}, {21, 109}};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(b.shortcut[i].key, shortcuts[i].key) << ziz_shortcut_key(i);
        EXPECT_EQ(b.shortcut[i].pad, shortcuts[i].pad) << ziz_shortcut_key(i);
    }
    EXPECT_STREQ(ziz_shortcut_key(2), "fast_forward");
    EXPECT_STREQ(ziz_shortcut_label(7), "Rewind (hold)");
    EXPECT_STREQ(ziz_button_label(2), "Select");
    // An index outside the table gives an empty text, not a null pointer.
    EXPECT_STREQ(ziz_button_key(8), "");
    EXPECT_STREQ(ziz_shortcut_label(-1), "");
}

// Parsing ignores case and leading blanks and knows short forms such as Esc and RCtrl beside the
// SDL names. None and an empty text are valid and mean no key, which is different from an unknown
// name.
TEST(Bindings, KeyTextParsesBack) {
    struct Case {
        const char* text;
        bool ok;
        int32_t code;
    } cases[] = {
        {"Z", true, kScZ},           {"z", true, kScZ},         {"\\", true, kScBackslash},
        {"Return", true, kScReturn}, {"  F12", true, 69},       {"Esc", true, kScEscape},
        {"ENTER", true, kScReturn},  {"lshift", true, 225},     {"RCtrl", true, 228},
        {"None", true, 0},           {"", true, 0},             {"Left Shift", true, 225},
        {"NotAKey", false, -7},      {"nonee", false, -7},
    };
    for (const Case& c : cases) {
        // The starting value -7 shows that a failed parse leaves the output alone.
        int32_t code = -7;
        EXPECT_EQ(ziz_key_parse(c.text, &code), c.ok) << c.text;
        EXPECT_EQ(code, c.code) << c.text;
    }
    // Every named scancode prints and reads back as a key of the same name
    // (a few SDL names, such as Return, belong to two scancodes).
    for (int32_t sc = 1; sc < kZizKeyCount; ++sc) {
        char text[96], again[96];
        ziz_key_text(sc, text, sizeof text);
        if (std::strcmp(text, "None") == 0) continue;
        int32_t back = 0;
        ASSERT_TRUE(ziz_key_parse(text, &back)) << text;
        // Compares the names and not the codes, because the code read back may be the other
        // scancode of the same name.
        ziz_key_text(back, again, sizeof again);
        EXPECT_STREQ(again, text);
    }
    char text[16];
    ziz_key_text(0, text, sizeof text);
    EXPECT_STREQ(text, "None");
    // A number that belongs to no key prints like 0 does.
    ziz_key_text(600, text, sizeof text);
    EXPECT_STREQ(text, "None");
}

// Controller codes have three forms: 1 + button, 100 + 2 * axis + side, and 1000 + a mask for
// several buttons held together. For a+start the mask is bit 0 and bit 6, 1 + 64 = 65, giving 1065
// in either order. Naming the same button twice falls back to the plain code 1. Reading stops at a
// blank or comma after a complete name, but a plus sign with no name after it is an error.
TEST(Bindings, PadTextParsesBack) {
    struct Case {
        const char* text;
        bool ok;
        int32_t code;
    } cases[] = {
        {"a", true, 1},
        {"dpup", true, 12},
        {"  LeftTrigger+  , and more", true, 109},
        {"righttrigger+", true, 111},
        {"leftx-", true, 100},
        {"a+start", true, 1065},
        {"start+a", true, 1065},
        {"a+a", true, 1},
        {"A + START", false, -7},
        {"a++start", false, -7},
        {"bogus", false, -7},
        {"bogus+", false, -7},
        {"", true, 0},
        {"NONE", true, 0},
    };
    for (const Case& c : cases) {
        int32_t code = -7;
        EXPECT_EQ(ziz_pad_parse(c.text, &code), c.ok) << c.text;
        EXPECT_EQ(code, c.code) << c.text;
    }
    // Covers 21 single buttons, both directions of six axes and three chords. Printing and parsing
    // must return the identical code, which is stricter than for keys.
    std::vector<int32_t> codes;
    for (int32_t b = 1; b <= 21; ++b) codes.push_back(b);
    for (int32_t a = 100; a < 112; ++a) codes.push_back(a);
    codes.insert(codes.end(), {1065, 1000 + 0x3F, 1000 + (1 << 11 | 1 << 14)});
    for (int32_t code : codes) {
        char text[96];
        ziz_pad_text(code, text, sizeof text);
        int32_t back = 0;
        ASSERT_TRUE(ziz_pad_parse(text, &back)) << text;
        EXPECT_EQ(back, code) << text;
    }
    // None of these names an input: 1000 is a chord with an empty mask, and 50 lies between the
    // buttons and the axes.
    for (int32_t code : {0, -5, 1000, 50}) {
        char text[16];
        ziz_pad_text(code, text, sizeof text);
        EXPECT_STREQ(text, "none") << code;
    }
    // a+start has seven characters and fills the buffer exactly with its closing zero. The chord
    // of all 21 buttons cannot fit, and its text must be cut but still terminated.
    char small[8];
    ziz_pad_text(1065, small, sizeof small);
    EXPECT_STREQ(small, "a+start");
    ziz_pad_text(1000 + 0x1FFFFF, small, sizeof small);
    EXPECT_LT(std::strlen(small), sizeof small);
}

TEST(Bindings, Hints) {
    const ZizBindings b = defaults();
    // A hint is the key name in capitals and a short controller name, joined by a slash; a side
    // without a binding is left out together with the slash.
    const char* want[8] = {"D / LB", "ESCAPE / RB", "TAB / RT", "F12", "F11", "F8", "F9", "R / LT"};
    for (int i = 0; i < 8; ++i) {
        char hint[64];
        ziz_binding_hint(b.shortcut[i], hint, sizeof hint);
        EXPECT_STREQ(hint, want[i]) << i;
    }
    // Only a binding with both codes 0 reads DISK. Key 700 is set but has no name, so it reads
    // NONE.
    const struct {
        ZizBinding b;
        const char* hint;
    } cases[] = {{{0, 0}, "DISK"}, {{0, 1065}, "A+START"}, {{0, 100}, "LEFTX-"}, {{700, 0}, "NONE"}, {{0, 7}, "START"}};
    for (const auto& c : cases) {
        char hint[64];
        ziz_binding_hint(c.b, hint, sizeof hint);
        EXPECT_STREQ(hint, c.hint);
    }
}

// Configured devices are matched first, for both players, and only then do players without a match
// take the first free controller. With player 2 set to g1 at index 0, player 1 therefore gets
// index 1. A controller is never given to both players; if both ask for the same one, player 1
// gets it. The result -1 means no controller.
TEST(Bindings, ControllersGoToPlayers) {
    struct Case {
        const char* name;
        // In these rows 2 is a controller player, 1 a keyboard player and 0 a disabled one; the
        // last two take no controller.
        int32_t source[2];
        const char* device[2];
        std::vector<std::string> guids;
        int32_t want[2];
    } cases[] = {
        {"no controller", {2, 2}, {"", ""}, {}, {-1, -1}},
        {"one controller", {2, 2}, {"", ""}, {"g1"}, {0, -1}},
        {"same model twice", {2, 2}, {"", ""}, {"g1", "g1"}, {0, 1}},
        {"player 2 configured at index 0", {2, 2}, {"", "g1"}, {"g1", "g2"}, {1, 0}},
        {"player 1 configured at index 2", {2, 2}, {"g3", ""}, {"g1", "g2", "g3"}, {2, 0}},
        {"both configured the same, one present", {2, 2}, {"g1", "g1"}, {"g1"}, {0, -1}},
        {"keyboard player takes none", {1, 2}, {"", ""}, {"g1", "g2"}, {-1, 0}},
        {"configured pad missing falls back", {2, 0}, {"gx", ""}, {"g1"}, {0, -1}},
    };
    for (const Case& c : cases) {
        ZizBindings b = defaults();
        std::vector<Pad> pads;
        for (int p = 0; p < 2; ++p) {
            b.source[p] = c.source[p];
            std::snprintf(b.device[p], sizeof b.device[p], "%s", c.device[p]);
        }
        for (const std::string& g : c.guids) pads.push_back(Pad{0, {}, g});
        const Input in(pads);
        int32_t got[2];
        ziz_input_assign(&b, &in.state, got);
        EXPECT_EQ(got[0], c.want[0]) << c.name;
        EXPECT_EQ(got[1], c.want[1]) << c.name;
    }
}

// Shortcuts are decided first, and a key, button or trigger that sets one off is withheld from the
// NES buttons. An axis must reach 16384 to set off a shortcut, so a trigger at 16000 still presses
// the button bound to it, and at 30000 it does not.
TEST(Bindings, Evaluation) {
    struct Case {
        const char* name;
        // Changes the default bindings for one row; null keeps them as they are.
        void (*setup)(ZizBindings&);
        std::vector<Pad> pads;
        std::vector<int> keys;
        // One byte per player: A 0x80, B 0x40, Select 0x20, Start 0x10, Up 0x08, Down 0x04, Left
        // 0x02, Right 0x01. Opposite directions held together clear each other, even when one
        // comes from the stick and the other from the d-pad. The dead zone is a percentage of
        // 32767 held between 5 and 95 and rounded down, and reaching it is enough: 30 percent
        // gives 9830, so 9830 presses and -9829 does not.
        uint8_t want_pad[2];
        std::vector<int> want_shortcuts;
    } cases[] = {
        {"defaults, no controller: no buttons, keyboard shortcuts work", nullptr, {}, {kScZ, kScEscape, kScTab},
         {0, 0}, {kZizShortcutMenu, kZizShortcutFastForward}},
        {"keyboard player", [](ZizBindings& b) { b.source[0] = 1; }, {}, {kScZ, kScReturn, 80},
         {0x80 | 0x10 | 0x02, 0}, {}},
        {"a key on a shortcut and a button acts only as the shortcut",
         [](ZizBindings& b) {
             b.source[0] = 1;
             // Escape is already the default menu key, so A stays up and only X, the B button,
             // comes through as 0x40.
             b.button[0][kZizButtonA].key = kScEscape;
         },
         {}, {kScEscape, kScX}, {0x40, 0}, {kZizShortcutMenu}},
        {"controller buttons through the defaults", nullptr, {Pad{bit(A) | bit(X) | bit(kStart) | bit(kDpup)}}, {},
         {0x80 | 0x40 | 0x10 | 0x08, 0}, {}},
        {"two controllers, one per player", nullptr, {Pad{bit(A)}, Pad{bit(kDpright)}}, {}, {0x80, 0x01}, {}},
        {"shortcut button is not also a NES button",
         [](ZizBindings& b) { b.button[0][kZizButtonB].pad = kLshoulder + 1; }, {Pad{bit(kLshoulder) | bit(A)}}, {},
         {0x80, 0}, {kZizShortcutDisk}},
        {"fast-forward trigger stops the same trigger pressing a button",
         [](ZizBindings& b) { b.button[0][kZizButtonSelect].pad = 111; }, {Pad{0, {{kRtrigger, 30000}}}}, {},
         {0, 0}, {kZizShortcutFastForward}},
        {"trigger under the shortcut's half range presses the button only",
         [](ZizBindings& b) { b.button[0][kZizButtonSelect].pad = 111; }, {Pad{0, {{kRtrigger, 16000}}}}, {},
         {0x20, 0}, {}},
        {"shortcut axis needs more than half the range", nullptr, {Pad{0, {{kLtrigger, 16383}}}}, {}, {0, 0}, {}},
        {"shortcut axis past half the range", nullptr, {Pad{0, {{kLtrigger, 16384}}}}, {}, {0, 0},
         {kZizShortcutRewind}},
        {"dead zone 0 acts as 5: 1638", [](ZizBindings& b) { b.deadzone[0] = 0; }, {Pad{0, {{kLeftx, 1638}}}}, {},
         {0x01, 0}, {}},
        {"dead zone 0 below 1638", [](ZizBindings& b) { b.deadzone[0] = 0; }, {Pad{0, {{kLeftx, 1637}}}}, {},
         {0, 0}, {}},
        {"dead zone 100 acts as 95: 31128", [](ZizBindings& b) { b.deadzone[0] = 100; },
         {Pad{0, {{kLefty, -31127}}}}, {}, {0, 0}, {}},
        {"dead zone 100 reached", [](ZizBindings& b) { b.deadzone[0] = 100; }, {Pad{0, {{kLefty, -31128}}}}, {},
         {0x08, 0}, {}},
        {"dead zone 30: 9830", nullptr, {Pad{0, {{kLefty, 9830}, {kLeftx, -9829}}}}, {}, {0x04, 0}, {}},
        {"left and right cancel", nullptr, {Pad{bit(kDpright) | bit(13), {}}}, {}, {0, 0}, {}},
        {"stick and d-pad in opposite directions cancel", nullptr, {Pad{bit(kDpup), {{kLefty, 20000}}}}, {}, {0, 0},
         {}},
        {"a chord presses its button only with every part",
         [](ZizBindings& b) { b.button[0][kZizButtonStart].pad = 1000 + (1 << A | 1 << B); }, {Pad{bit(A) | bit(B)}},
         {}, {0x80 | 0x10, 0}, {}},
        {"a chord shortcut consumes its buttons",
         [](ZizBindings& b) { b.shortcut[kZizShortcutSaveState].pad = 1000 + (1 << kBack | 1 << kStart); },
         {Pad{bit(kBack) | bit(kStart) | bit(X)}}, {}, {0x40, 0}, {kZizShortcutSaveState}},
        {"disabled player", [](ZizBindings& b) { b.source[0] = 0; }, {Pad{bit(A)}}, {kScZ}, {0, 0x80}, {}},
        {"shortcut on any controller", nullptr, {Pad{}, Pad{bit(kRshoulder)}}, {}, {0, 0}, {kZizShortcutMenu}},
    };
    for (const Case& c : cases) {
        ZizBindings b = defaults();
        if (c.setup) c.setup(b);
        const Input in(c.pads, c.keys);
        const ZizInputResult r = eval(b, in);
        EXPECT_EQ(r.pad[0], c.want_pad[0]) << c.name;
        EXPECT_EQ(r.pad[1], c.want_pad[1]) << c.name;
        // Goes through every shortcut and not just the wanted ones, so one that fires by mistake
        // fails the row too.
        for (int i = 0; i < kZizShortcutCount; ++i) {
            const bool want = std::find(c.want_shortcuts.begin(), c.want_shortcuts.end(), i) != c.want_shortcuts.end();
            EXPECT_EQ(r.shortcut[i] != 0, want) << c.name << ": " << ziz_shortcut_key(i);
        }
    }
}

}  // namespace
