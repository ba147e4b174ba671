// Binding captures fed with SDL events the tests build, on bare model
// records, and the controller poll on SDL's virtual controllers under the
// dummy drivers. The glue's routes are a recorder: a store-form capture
// must call it, a settings-form capture must not.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "launcher/binds_routes.h"
#include "launcher/capture.h"
#include "launcher/capture_rules.h"
#include "launcher/model.h"
#include "launcher/pad_poll.h"

namespace {

// Shared by the whole program and filled by the recorder. A test or table row that checks it has
// to clear it first, or it would see the calls of the one before.
std::vector<std::string> g_calls;

// Each route passes as many numbers as its format names and the rest default to 0. printf-style
// functions ignore arguments beyond the format, so one recorder serves formats with two to five
// numbers.
void record(const char* format, int a, int b = 0, int c = 0, int d = 0, int e = 0) {
    char line[96];
    std::snprintf(line, sizeof line, format, a, b, c, d, e);
    g_calls.emplace_back(line);
}

// Starts as a zeroed record, so a route not assigned here stays empty. The player is logged as the
// glue receives it, counted from 1: the model's player 0 appears as p1.
const LauncherBindsRoutes kRecorder = [] {
    LauncherBindsRoutes r{};
    r.set_button = [](LauncherModel*, int p, int b, int code) { record("button p%d b%d =%d", p, b, code); };
    r.set_button_slot = [](LauncherModel*, int p, int b, int slot, int code) {
        record("slot p%d b%d s%d =%d", p, b, slot, code);
    };
    r.set_field = [](LauncherModel*, int p, int b, int slot, int kind, int value) {
        record("field p%d b%d s%d k%d =%d", p, b, slot, kind, value);
    };
    r.set_pad_button = [](LauncherModel*, int p, int b, int type, int index, int dir) {
        record("pad p%d b%d t%d i%d d%d", p, b, type, index, dir);
    };
    r.set_camera = [](LauncherModel*, int action, int code) { record("camera %d =%d", action, code); };
    r.set_hotkey = [](LauncherModel*, int hk, int key, int mod) { record("hotkey %d =%d m%d", hk, key, mod); };
    return r;
}();

SDL_Event key(SDL_Scancode sc, bool repeat = false, Uint16 mod = 0) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.repeat = repeat;
    e.key.keysym.scancode = sc;
    // Without a video subsystem SDL has no keymap: letters by hand.
    const SDL_Keycode sym = SDL_GetKeyFromScancode(sc);
    // The condition covers everything before the '?': a keycode SDL knows, or a key that is not a
    // letter, is used as it is. For K the sum is 'a' + (14 - 4) = 97 + 10 = 107, the number the
    // hotkey row expects.
    e.key.keysym.sym = sym || sc < SDL_SCANCODE_A || sc > SDL_SCANCODE_Z ? sym : SDLK_a + (sc - SDL_SCANCODE_A);
    e.key.keysym.mod = mod;
    return e;
}

// In controller events which is the instance id, the number a model keeps in pad_instance_id, and
// not the device's place in SDL's list.
SDL_Event pad_button(int which, int button) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERBUTTONDOWN;
    e.cbutton.which = which;
    e.cbutton.button = Uint8(button);
    e.cbutton.state = SDL_PRESSED;
    return e;
}

SDL_Event pad_axis(int which, int axis, int value) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.which = which;
    e.caxis.axis = Uint8(axis);
    e.caxis.value = Sint16(value);
    return e;
}

const char* const kShortcutNames[] = {"Menu", "Fast-forward", "Screenshot"};

// This program's form: the NES profile with the game's own shortcuts.
void nes_settings_form(LauncherModel* m) {
    m->profile = &kSystemProfileNes;
    m->shortcuts_offered = true;
    m->shortcut_names = kShortcutNames;
    m->shortcut_count = 3;
}

class Capture : public ::testing::Test {
protected:
    std::unique_ptr<LauncherModel> owner = std::make_unique<LauncherModel>();
    // Tests start over by assigning a new LauncherModel through this pointer. The object stays
    // where it is, so the pointer remains valid.
    LauncherModel* m = owner.get();
    void SetUp() override {
        g_calls.clear();
        launcher_binds_set_routes(&kRecorder);
    }
    // The routes are shared by the program, so the recorder is taken out again before another
    // fixture runs.
    void TearDown() override { launcher_binds_set_routes(nullptr); }
    // Passes no controller entries, so a shortcut capture has the event alone to go by. Chords
    // need the held buttons and are tested on virtual controllers instead.
    bool feed(const SDL_Event& e) { return launcher_capture_event(m, e, nullptr, 0); }
};

// One event on one capture: what is stored where, and whether the capture
// still runs.
TEST_F(Capture, EventsOnThisProgramsForm) {
    using Start = std::function<void(LauncherModel*)>;
    struct Row {
        const char* name;
        Start start;
        SDL_Event event;
        int key_a, pad_a;          // key_binds[0][4] and pad_binds[0][4] after
        int short_key, short_pad;  // shortcut row 1 after
        bool running;
    };
    // Both button starters use button 4, the one whose table entries the rows check; the shortcut
    // starters use row 1.
    const Start key_a = [](LauncherModel* x) { launcher_model_begin_capture(x, 4); };
    const Start pad_a = [](LauncherModel* x) { launcher_model_begin_pad_capture(x, 4); };
    const Start key_row = [](LauncherModel* x) { launcher_model_begin_assist_capture(x, 1, false); };
    const Start pad_row = [](LauncherModel* x) { launcher_model_begin_assist_capture(x, 1, true); };
    const int K = SDL_SCANCODE_K, Z = SDL_SCANCODE_Z, BS = SDL_SCANCODE_BACKSPACE;
    // A button is stored as its SDL number plus 1: X is 2, so 3. An axis is 100 + twice its
    // number, plus 1 for the positive side: the right trigger is axis 5, so 111, and the left
    // stick pushed left is 100. 0 is unbound. A move counts from 20000 on, so 19999 is dropped,
    // and -32768 covers the one value with no positive 16-bit counterpart.
    const Row rows[] = {
        {"key", key_a, key(SDL_SCANCODE_K), K, 2, 0, 0, false},
        {"key repeat outside a walk", key_a, key(SDL_SCANCODE_K, true), K, 2, 0, 0, false},
        {"escape keeps the binding", key_a, key(SDL_SCANCODE_ESCAPE), Z, 2, 0, 0, false},
        {"backspace unbinds the key", key_a, key(SDL_SCANCODE_BACKSPACE), 0, 2, 0, 0, false},
        {"held backspace is a key", key_a, key(SDL_SCANCODE_BACKSPACE, true), BS, 2, 0, 0, false},
        {"controller event on a key capture", key_a, pad_button(0, 3), Z, 2, 0, 0, true},
        {"button", pad_a, pad_button(0, SDL_CONTROLLER_BUTTON_X), Z, 3, 0, 0, false},
        {"trigger", pad_a, pad_axis(0, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 20000), Z, 111, 0, 0, false},
        {"stick left", pad_a, pad_axis(0, SDL_CONTROLLER_AXIS_LEFTX, -32768), Z, 100, 0, 0, false},
        {"small stick move", pad_a, pad_axis(0, SDL_CONTROLLER_AXIS_LEFTX, 19999), Z, 2, 0, 0, true},
        {"backspace unbinds the button", pad_a, key(SDL_SCANCODE_BACKSPACE), Z, 0, 0, 0, false},
        {"key on a button capture", pad_a, key(SDL_SCANCODE_K), Z, 2, 0, 0, true},
        {"shortcut key", key_row, key(SDL_SCANCODE_F5), Z, 2, SDL_SCANCODE_F5, 0, false},
        {"shortcut backspace", key_row, key(SDL_SCANCODE_BACKSPACE), Z, 2, 0, 0, false},
        {"shortcut button", pad_row, pad_button(0, SDL_CONTROLLER_BUTTON_Y), Z, 2, 0, 4, false},
        {"shortcut trigger", pad_row, pad_axis(0, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 25000), Z, 2, 0, 109, false},
        {"select alone keeps listening", pad_row, pad_button(0, SDL_CONTROLLER_BUTTON_BACK), Z, 2, 0, 0, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        *m = LauncherModel{};
        nes_settings_form(m);
        // Both tables start with a value other than 0, so a row can tell a binding left alone from
        // one that was cleared.
        m->settings.key_binds[0][4] = Z;
        m->settings.pad_binds[0][4] = 2;
        r.start(m);
        // The event counts as taken even when the capture drops it and goes on, so the screens do
        // not react to it as well.
        ASSERT_TRUE(feed(r.event));
        EXPECT_EQ(m->settings.key_binds[0][4], r.key_a);
        EXPECT_EQ(m->settings.pad_binds[0][4], r.pad_a);
        EXPECT_EQ(m->settings.shortcut_keys[1], r.short_key);
        EXPECT_EQ(m->settings.shortcut_pads[1], r.short_pad);
        EXPECT_EQ(m->capture_active, r.running);
        for (int b = 0; b < 24; ++b) {
            if (b != 4) {
                // The OR is 0 just when both tables are empty at b, which catches a value stored
                // for the wrong button.
                ASSERT_EQ(m->settings.key_binds[0][b] | m->settings.pad_binds[0][b], 0) << b;
            }
        }
        // The message is put together after a failure, when g_calls has at least one entry, so
        // front() is not reached on an empty list.
        EXPECT_TRUE(g_calls.empty()) << "the glue was called: " << g_calls.front();
    }
    // No capture: the event is the screens'.
    *m = LauncherModel{};
    EXPECT_FALSE(feed(key(SDL_SCANCODE_K)));
}

TEST_F(Capture, PlayerTwoAndTheButtonLimit) {
    nes_settings_form(m);
    // The player being configured picks the row of the table: 1 is the second player, and the
    // first player's row has to stay empty.
    m->config_player = 1;
    launcher_model_begin_capture(m, 7);
    feed(key(SDL_SCANCODE_RSHIFT));
    EXPECT_EQ(m->settings.key_binds[1][7], SDL_SCANCODE_RSHIFT);
    EXPECT_EQ(m->settings.key_binds[0][7], 0);
    // The NES has 8 buttons: 8 starts nothing, and a capture never stores
    // past the active count.
    EXPECT_EQ(launcher_model_begin_capture(m, 8), 8);
    EXPECT_FALSE(m->capture_active);
    EXPECT_EQ(launcher_model_begin_capture(m, -1), 8);
    EXPECT_FALSE(m->capture_active);
}

// Other forms hand the input to the glue and leave the tables alone.
TEST_F(Capture, StoreFormsRouteToTheGlue) {
    struct Row {
        const char* name;
        const LauncherSystemProfile* profile;
        std::function<void(LauncherModel*)> start;
        SDL_Event event;
        const char* call;
    };
    // The profile decides the route and how an unbinding is spelled: code 0 for a plain button or
    // a slot, kind 0 with value -1 for a field. Hotkeys carry a keycode and the modifiers, 107 for
    // 'k' and 64 for left Ctrl, while the other rows carry scancodes such as 14 for K.
    const Row rows[] = {
        {"nes key", &kSystemProfileNes, [](LauncherModel* x) { launcher_model_begin_capture(x, 4); },
         key(SDL_SCANCODE_K), "button p1 b4 =14"},
        {"nes unbind", &kSystemProfileNes, [](LauncherModel* x) { launcher_model_begin_capture(x, 4); },
         key(SDL_SCANCODE_BACKSPACE), "button p1 b4 =0"},
        {"psx alternate key", &kSystemProfilePsx, [](LauncherModel* x) { launcher_model_begin_capture_slot(x, 5, 1); },
         key(SDL_SCANCODE_K), "slot p1 b5 s1 =14"},
        {"psx unbind slot", &kSystemProfilePsx, [](LauncherModel* x) { launcher_model_begin_capture_slot(x, 5, 1); },
         key(SDL_SCANCODE_BACKSPACE), "slot p1 b5 s1 =0"},
        {"gb unbind field", &kSystemProfileGb, [](LauncherModel* x) { launcher_model_begin_capture_slot(x, 2, 1); },
         key(SDL_SCANCODE_BACKSPACE), "field p1 b2 s1 k0 =-1"},
        {"hotkey after a lone modifier", nullptr, [](LauncherModel* x) { launcher_model_begin_hk_capture(x, 3); },
         key(SDL_SCANCODE_K, false, KMOD_LCTRL), "hotkey 3 =107 m64"},
        {"hotkey unbind", nullptr, [](LauncherModel* x) { launcher_model_begin_hk_capture(x, 17); },
         key(SDL_SCANCODE_BACKSPACE), "hotkey 17 =0 m0"},
        {"camera key", &kSystemProfileNes, [](LauncherModel* x) { launcher_model_begin_camera_capture(x, 11); },
         key(SDL_SCANCODE_KP_8), "camera 11 =96"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        *m = LauncherModel{};
        g_calls.clear();
        m->profile = r.profile;
        r.start(m);
        if (m->hotkey_capture_active) {
            feed(key(SDL_SCANCODE_LCTRL));  // a lone modifier keeps the hotkey capture running
            EXPECT_TRUE(m->hotkey_capture_active);
        }
        feed(r.event);
        EXPECT_FALSE(launcher_model_capturing(m));
        // Exactly one call, also for the hotkey rows, so the lone Ctrl before the key was not
        // passed on.
        ASSERT_EQ(g_calls.size(), 1u);
        EXPECT_EQ(g_calls[0], r.call);
        // The glue owns the binding on these forms; the settings table must not get a second copy.
        EXPECT_EQ(m->settings.key_binds[0][4], 0);
    }
}

// The "psx" controller rules: each direction only its own d-pad button,
// the sticks only for the stick rows, triggers anywhere, and only the
// player's own controller.
TEST_F(Capture, PsxControllerRules) {
    struct Row {
        const char* name;
        int button;
        SDL_Event event;
        const char* call;  // null: dropped, the capture goes on
    };
    // The glue gets SDL's own numbers and not the settings codes: t1 with the button number, so
    // d-pad up is i11, or t2 with the axis number and its side, so the left trigger is i4 d1.
    // Button 16 is the first of the stick rows.
    const Row rows[] = {
        {"up takes d-pad up", 0, pad_button(7, SDL_CONTROLLER_BUTTON_DPAD_UP), "pad p1 b0 t1 i11 d0"},
        {"up refuses d-pad down", 0, pad_button(7, SDL_CONTROLLER_BUTTON_DPAD_DOWN), nullptr},
        {"up refuses cross", 0, pad_button(7, SDL_CONTROLLER_BUTTON_A), nullptr},
        {"up refuses a stick", 0, pad_axis(7, SDL_CONTROLLER_AXIS_LEFTY, -30000), nullptr},
        {"up takes a trigger", 0, pad_axis(7, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 30000), "pad p1 b0 t2 i4 d1"},
        {"right takes d-pad right", 3, pad_button(7, SDL_CONTROLLER_BUTTON_DPAD_RIGHT), "pad p1 b3 t1 i14 d0"},
        {"cross refuses the d-pad", 4, pad_button(7, SDL_CONTROLLER_BUTTON_DPAD_LEFT), nullptr},
        {"cross takes a button", 4, pad_button(7, SDL_CONTROLLER_BUTTON_A), "pad p1 b4 t1 i0 d0"},
        {"stick row takes the stick", 16, pad_axis(7, SDL_CONTROLLER_AXIS_LEFTY, -30000), "pad p1 b16 t2 i1 d-1"},
        {"another controller", 4, pad_button(8, SDL_CONTROLLER_BUTTON_A), nullptr},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        *m = LauncherModel{};
        g_calls.clear();
        m->profile = &kSystemProfilePsx;
        // Controller 7 belongs to the player. The last row sends a button from controller 8, one
        // that would have been accepted from 7.
        m->pad_instance_id[0] = 7;
        launcher_model_begin_pad_capture(m, r.button);
        feed(r.event);
        if (r.call) {
            ASSERT_EQ(g_calls.size(), 1u);
            EXPECT_EQ(g_calls[0], r.call);
        } else {
            EXPECT_TRUE(g_calls.empty());
        }
        // A capture ends exactly when it has stored something; a refused input leaves it waiting
        // for another.
        EXPECT_EQ(m->capture_active, r.call == nullptr);
    }
    // Without a chosen controller "psx" and "n64" listen to none, the
    // others to any.
    for (const LauncherSystemProfile* p : {&kSystemProfilePsx, &kSystemProfileN64, &kSystemProfileSnes}) {
        *m = LauncherModel{};
        g_calls.clear();
        m->profile = p;
        launcher_model_begin_pad_capture(m, 4);
        // With no controller chosen, the event from controller 3 is a stranger to the "psx" and
        // "n64" forms and is dropped, while the "snes" form stores it.
        feed(pad_button(3, SDL_CONTROLLER_BUTTON_A));
        EXPECT_EQ(g_calls.size(), p == &kSystemProfileSnes ? 1u : 0u) << p->id;
    }
}

TEST_F(Capture, EscapeEndsEveryCapture) {
    // A hotkey capture and a button capture can be active together, since starting one does not
    // end the other. One Escape has to clear whatever is waiting.
    launcher_model_begin_camera_capture(m, 2);
    launcher_model_begin_hk_capture(m, 1);
    launcher_model_begin_capture(m, 0);
    ASSERT_TRUE(m->capture_active && m->hotkey_capture_active);
    feed(key(SDL_SCANCODE_ESCAPE));
    EXPECT_FALSE(launcher_model_capturing(m));
    // Indices out of range change nothing, negative ones included.
    launcher_model_begin_hk_capture(m, -1);
    // Hotkeys run from 0 to 17 and camera keys from 0 to 11, so 18 and 12 are the first numbers
    // past the end.
    launcher_model_begin_hk_capture(m, 18);
    launcher_model_begin_camera_capture(m, 12);
    launcher_model_begin_assist_capture(m, 0, false);  // no shortcuts offered
    EXPECT_FALSE(launcher_model_capturing(m));
    EXPECT_TRUE(g_calls.empty());
}

// The keyboard walk visits the 24 buttons in the walk's order; a repeat
// is dropped, Backspace unbinds and moves on.
TEST_F(Capture, PsxMapAllKeyboardWalk) {
    m->profile = &kSystemProfilePsx;
    launcher_model_begin_map_all(m);
    for (int step = 0; step < 24; ++step) {
        ASSERT_TRUE(m->capture_active) << step;
        // The walk's order and the button numbers are two different things, so each step is looked
        // up in the order table. The expected calls below use the same table.
        ASSERT_EQ(m->capture_index, kPsxGamepadBindOrder[step]);
        // If the repeat were accepted it would store A and use up the step. Outside a walk a
        // repeat does count, as the table of single events shows.
        feed(key(SDL_SCANCODE_A, true));  // a held key from the last step
        if (step == 5)
            feed(key(SDL_SCANCODE_BACKSPACE));
        else
            feed(key(SDL_Scancode(SDL_SCANCODE_A + step)));
    }
    EXPECT_FALSE(m->capture_active);
    EXPECT_FALSE(m->map_all_active);
    EXPECT_EQ(m->map_all_step, 0);
    // One call for each step: the repeats added none, and the unbinding counts as a call with code
    // 0.
    ASSERT_EQ(g_calls.size(), 24u);
    for (int step = 0; step < 24; ++step) {
        char want[64];
        std::snprintf(want, sizeof want, "slot p1 b%d s0 =%d", kPsxGamepadBindOrder[step],
                      step == 5 ? 0 : SDL_SCANCODE_A + step);
        EXPECT_EQ(g_calls[step], want);
    }
}

// The controller walk waits for the controller's release between steps:
// the first event after a store only finds it at rest.
TEST_F(Capture, PsxMapAllControllerWaitsForRelease) {
    m->profile = &kSystemProfilePsx;
    // Source 2 is a controller, which makes the walk listen for controller input and not for keys.
    // The instance id below says which controller it follows.
    m->settings.player_source[0] = 2;
    std::strcpy(m->settings.pad_guid[0], "0300aaaa");
    m->pad_instance_id[0] = 9;
    launcher_model_begin_map_all(m);
    ASSERT_TRUE(m->capture_pad);
    // The first press stores Up and moves on to button 1, but also sets the wait, so that a button
    // still held cannot fill the next step.
    feed(pad_button(9, SDL_CONTROLLER_BUTTON_DPAD_UP));
    EXPECT_TRUE(m->map_all_wait_release);
    EXPECT_EQ(m->capture_index, 1);
    // Nothing has opened controller 9 here, and an unopened instance counts as at rest, so the
    // wait ends at once. This press is used up by that, and the same press has to be sent again to
    // be stored.
    feed(pad_button(9, SDL_CONTROLLER_BUTTON_DPAD_DOWN));  // only ends the wait
    EXPECT_FALSE(m->map_all_wait_release);
    feed(pad_button(9, SDL_CONTROLLER_BUTTON_DPAD_DOWN));
    EXPECT_EQ(g_calls, (std::vector<std::string>{"pad p1 b0 t1 i11 d0", "pad p1 b1 t1 i12 d0"}));
    EXPECT_EQ(m->map_all_step, 2);
    // Map-all is the "psx" walk only.
    *m = LauncherModel{};
    m->profile = &kSystemProfileNes;
    launcher_model_begin_map_all(m);
    EXPECT_FALSE(m->capture_active);
}

TEST(CaptureLabels, PadCodes) {
    struct Row {
        LauncherPadCode code;
        const char* text;
    };
    // Codes below 100 are an SDL button plus 1, so 5 is button 4, select. From 1000 on, the rest
    // is a mask of held buttons: 1006 leaves 6, bits 1 and 2, "b + x", and 0x810 is bits 4 and 11.
    // 1000 itself has an empty mask and reads as unbound.
    const Row rows[] = {{0, "(unbound)"},    {-4, "(unbound)"},
                        {1000, "(unbound)"}, {1, "a"},
                        {5, "select"},       {10, "l1"},
                        {8, "l3"},           {101, "leftx+"},
                        {100, "leftx-"},     {111, "righttrigger+"},
                        {1006, "b + x"},     {1000 + 0x810, "select + dpup"}};
    for (const Row& r : rows) {
        char buf[96];
        settings_pad_label(r.code, buf, sizeof buf);
        EXPECT_STREQ(buf, r.text) << r.code;
    }
    // 11 is the last named button; names asked for past the end, or for a negative view, come back
    // as "?".
    EXPECT_STREQ(launcher_button_name(11), "Select");
    EXPECT_STREQ(launcher_button_name(12), "?");
    EXPECT_STREQ(launcher_hotkey_name(17), "Fast-forward toggle");
    EXPECT_STREQ(launcher_view_name(-1), "?");
}

// ---- Virtual controllers under the dummy drivers ----

class Pads : public ::testing::Test {
protected:
    std::vector<SDL_Joystick*> held;  // the tests' own handles, to drive them
    static void SetUpTestSuite() {
        // SDL reads the driver names while it starts, so they have to be in the environment before
        // SDL_Init.
        SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
        SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_GAMECONTROLLER | SDL_INIT_SENSOR), 0) << SDL_GetError();
    }
    static void TearDownTestSuite() { SDL_Quit(); }
    void TearDown() override {
        // The poll's handles are closed first, then the tests' own, and the devices are detached
        // last, once nothing holds them open.
        launcher_input_shutdown();
        for (SDL_Joystick* j : held) SDL_JoystickClose(j);
        // Detaching moves the later devices down, so index 0 is the next one each time. The count
        // is taken once, and a failure ends the loop.
        for (int n = SDL_NumJoysticks(); n > 0; --n)
            if (SDL_JoystickDetachVirtual(0) != 0) break;
    }

    // A virtual game controller with every standard button and axis.
    SDL_Joystick* attach(const char* name = "Test Pad") {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = name;
        // This is a place in the device list, which shifts when devices go. It is good for opening
        // the joystick; the tests use the instance id from then on.
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        EXPECT_GE(index, 0) << SDL_GetError();
        SDL_Joystick* j = SDL_JoystickOpen(index);
        held.push_back(j);
        return j;
    }
    static int32_t id(SDL_Joystick* j) { return SDL_JoystickInstanceID(j); }
    // The value the controller reports; a trigger's 0..32767 comes from
    // the joystick's whole range.
    static void set_axis(SDL_Joystick* j, int axis, int value) {
        const bool trigger = axis >= SDL_CONTROLLER_AXIS_TRIGGERLEFT;
        // A trigger at 0 is the joystick axis at -32768: 8100 becomes 8100 * 2 - 32768 = -16568.
        // Sticks pass through unchanged. The new value becomes visible with the update that
        // follows.
        SDL_JoystickSetVirtualAxis(j, axis, Sint16(trigger ? value * 2 - 32768 : value));
        SDL_GameControllerUpdate();
    }
    static void set_button(SDL_Joystick* j, int button, bool down) {
        SDL_JoystickSetVirtualButton(j, button, down ? SDL_PRESSED : SDL_RELEASED);
        SDL_GameControllerUpdate();
    }
    // entries has room for 8, so the capacity must not be larger. The update comes first so that
    // the poll sees the controllers' present state.
    int poll(int capacity = 8, bool gyro = false) {
        SDL_GameControllerUpdate();
        return launcher_input_poll(entries, capacity, gyro);
    }
    LauncherGamepadInfo entries[8];
};

TEST_F(Pads, RestButtonsAndTriggers) {
    SDL_Joystick* j = attach();
    ASSERT_EQ(poll(), 1);
    EXPECT_EQ(entries[0].instance_id, id(j));
    EXPECT_STREQ(entries[0].name, "Test Pad");
    EXPECT_NE(entries[0].guid[0], 0);
    const int32_t pad = id(j);
    EXPECT_TRUE(launcher_input_gamepad_at_rest(pad));
    struct Row {
        int axis, value;
        bool rest;
    };
    const Row rows[] = {{SDL_CONTROLLER_AXIS_LEFTX, 7999, true},         {SDL_CONTROLLER_AXIS_LEFTX, -7999, true},
                        {SDL_CONTROLLER_AXIS_LEFTX, 8000, false},        {SDL_CONTROLLER_AXIS_RIGHTY, -8000, false},
                        {SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 8100, false}, {SDL_CONTROLLER_AXIS_TRIGGERLEFT, 7900, true}};
    for (const Row& r : rows) {
        set_axis(j, r.axis, r.value);
        EXPECT_EQ(launcher_input_gamepad_at_rest(pad), r.rest) << r.axis << " at " << r.value;
        // Put back to the middle so that the next row tests its own axis and nothing else.
        set_axis(j, r.axis, 0);
    }
    // (A trigger's controller value is the joystick's halved, so its edge
    // is not exact; the sticks show the exact edge.)
    set_button(j, SDL_CONTROLLER_BUTTON_B, true);
    set_button(j, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
    // The mask uses SDL's button numbers as bits, without the plus 1 of the stored codes: B is bit
    // 1 and d-pad right bit 14.
    EXPECT_EQ(launcher_input_gamepad_button_mask(pad), (1u << 1) | (1u << 14));
    EXPECT_FALSE(launcher_input_gamepad_at_rest(pad));
    // An instance this poll never opened holds nothing and rests.
    EXPECT_EQ(launcher_input_gamepad_button_mask(pad + 100), 0u);
    EXPECT_TRUE(launcher_input_gamepad_at_rest(pad + 100));
}

// A shortcut capture sees what the controller holds: Select alone waits,
// Select with another button, or two buttons, make a chord.
TEST_F(Pads, ShortcutChords) {
    SDL_Joystick* j = attach();
    ASSERT_EQ(poll(), 1);
    auto m = std::make_unique<LauncherModel>();
    nes_settings_form(m.get());
    launcher_model_begin_assist_capture(m.get(), 2, true);
    set_button(j, SDL_CONTROLLER_BUTTON_B, true);
    launcher_capture_event(m.get(), pad_button(id(j), SDL_CONTROLLER_BUTTON_B), entries, 1);
    EXPECT_EQ(m->settings.shortcut_pads[2], 2);  // B alone

    // Released before the next capture; otherwise B would still be held and would form a chord
    // with Select.
    set_button(j, SDL_CONTROLLER_BUTTON_B, false);
    launcher_model_begin_assist_capture(m.get(), 2, true);
    set_button(j, SDL_CONTROLLER_BUTTON_BACK, true);
    launcher_capture_event(m.get(), pad_button(id(j), SDL_CONTROLLER_BUTTON_BACK), entries, 1);
    EXPECT_TRUE(m->capture_active) << "Select alone keeps listening";
    set_button(j, SDL_CONTROLLER_BUTTON_DPAD_UP, true);
    launcher_capture_event(m.get(), pad_button(id(j), SDL_CONTROLLER_BUTTON_DPAD_UP), entries, 1);
    EXPECT_FALSE(m->capture_active);
    // Select is button 4 and d-pad up button 11, so the chord is 1000 + 16 + 2048 = 3064.
    EXPECT_EQ(m->settings.shortcut_pads[2], 1000 + (1 << 4) + (1 << 11));

    set_button(j, SDL_CONTROLLER_BUTTON_BACK, false);
    set_button(j, SDL_CONTROLLER_BUTTON_DPAD_UP, false);
    launcher_model_begin_assist_capture(m.get(), 0, true);
    set_button(j, SDL_CONTROLLER_BUTTON_B, true);
    set_button(j, SDL_CONTROLLER_BUTTON_X, true);
    // The event names X alone. B comes from what the controller holds, giving 1000 + 2 + 4 = 1006.
    launcher_capture_event(m.get(), pad_button(id(j), SDL_CONTROLLER_BUTTON_X), entries, 1);
    EXPECT_EQ(m->settings.shortcut_pads[0], 1006);
}

// After the poll a "psx" direction capture takes the d-pad button the
// chosen controller holds, and a walk's wait ends once it is released.
TEST_F(Pads, ChecksAfterThePoll) {
    SDL_Joystick* j = attach();
    ASSERT_EQ(poll(), 1);
    g_calls.clear();
    // This fixture does not install the recorder, so the test does it itself and takes it out
    // again at the end.
    launcher_binds_set_routes(&kRecorder);
    auto m = std::make_unique<LauncherModel>();
    m->profile = &kSystemProfilePsx;
    // Chosen from the source list; alone in its process the controller is
    // SDL's instance 0.
    launcher_model_set_source(m.get(), 0, 2, id(j), "Test Pad", nullptr);
    launcher_model_begin_pad_capture(m.get(), 2);
    set_button(j, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
    launcher_capture_after_poll(m.get(), entries, 1);
    EXPECT_TRUE(m->capture_active) << "Left refuses d-pad right";
    // D-pad right is still down. The capture looks for Left's own button among those held and is
    // not put off by another.
    set_button(j, SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
    launcher_capture_after_poll(m.get(), entries, 1);
    EXPECT_FALSE(m->capture_active);
    EXPECT_EQ(g_calls, std::vector<std::string>{"pad p1 b2 t1 i13 d0"});

    launcher_model_begin_pad_capture(m.get(), 5);
    // Set by hand on a plain capture: the wait is a flag of its own and can be checked here
    // without going through a walk.
    m->map_all_wait_release = true;
    launcher_capture_after_poll(m.get(), entries, 1);
    EXPECT_TRUE(m->map_all_wait_release) << "buttons still held";
    set_button(j, SDL_CONTROLLER_BUTTON_DPAD_LEFT, false);
    set_button(j, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, false);
    launcher_capture_after_poll(m.get(), entries, 1);
    EXPECT_FALSE(m->map_all_wait_release);
    launcher_binds_set_routes(nullptr);
}

TEST_F(Pads, UnplugReplugAndCapacity) {
    attach();
    testing::internal::CaptureStderr();
    ASSERT_EQ(poll(), 1);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[launcher] gamepad opened: id="), std::string::npos) << err;
    EXPECT_NE(err.find(" name=\"Test Pad\" guid="), std::string::npos) << err;
    testing::internal::CaptureStderr();
    // A controller that stays plugged in keeps its handle from one poll to the next, so the
    // message must not appear again.
    ASSERT_EQ(poll(), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "opened once while it stays";

    SDL_JoystickClose(held.back());
    // Taken off the list because it is already closed; TearDown closes what is left in it.
    held.pop_back();
    SDL_JoystickDetachVirtual(0);
    EXPECT_EQ(poll(), 0);
    EXPECT_EQ(launcher_input_open_count(), 0);
    attach();
    testing::internal::CaptureStderr();
    ASSERT_EQ(poll(), 1);
    err = testing::internal::GetCapturedStderr();
    // The message appears again after replugging, so the first device's handle was let go and the
    // new device was opened afresh.
    EXPECT_NE(err.find("[launcher] gamepad opened: id="), std::string::npos) << "replugged: " << err;
    EXPECT_EQ(launcher_input_open_count(), 1);

    for (int i = 0; i < 4; ++i) attach();
    EXPECT_EQ(poll(), 5);
    EXPECT_EQ(launcher_input_open_count(), 5);
    EXPECT_EQ(poll(3), 3);
    // A handle is kept just for the controllers that fit into the result, so asking for fewer
    // closes the others.
    EXPECT_EQ(launcher_input_open_count(), 3) << "the two past the capacity are closed";
    // The results follow the order in which the controllers were attached.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(entries[i].instance_id, id(held[size_t(i)]));
    // Without room for a result the poll answers 0 and leaves the open handles as they were,
    // unlike a poll with a small capacity.
    EXPECT_EQ(launcher_input_poll(nullptr, 3, false), 0);
    EXPECT_EQ(launcher_input_poll(entries, 0, false), 0);
    EXPECT_EQ(launcher_input_open_count(), 3);
    launcher_input_shutdown();
    EXPECT_EQ(launcher_input_open_count(), 0);
}

// SDL's virtual controllers have no sensors: with the gyro wanted the
// poll reports no sample, and the path that switches it off runs clean.
TEST_F(Pads, GyroWantedWithoutASensor) {
    attach();
    ASSERT_EQ(poll(8, true), 1);
    EXPECT_EQ(entries[0].has_gyro, 0);
    EXPECT_EQ(entries[0].gyro, 0.0f);
    // The second poll no longer wants the gyro, which takes the path that turns the sensor off.
    ASSERT_EQ(poll(8, false), 1);
    EXPECT_EQ(entries[0].has_gyro, 0);
}

}  // namespace
