// Keyboard and game-controller bindings: the binding record, its text forms
// and the evaluation that turns the keyboard and up to eight controllers
// into the two NES controller bytes and the frontend's shortcuts.
//
// This header does not include SDL: key codes are SDL scancodes and
// controller codes are plain integers.
#pragma once

#include <cstddef>
#include <cstdint>

// NES buttons in binding order; the controller byte has A in bit 7 down to
// Right in bit 0.
enum ZizButton : int {
    kZizButtonA,
    kZizButtonB,
    kZizButtonSelect,
    kZizButtonStart,
    kZizButtonUp,
    kZizButtonDown,
    kZizButtonLeft,
    kZizButtonRight,
    kZizButtonCount
};

enum ZizShortcut : int {
    kZizShortcutDisk,
    kZizShortcutMenu,
    kZizShortcutFastForward,
    kZizShortcutScreenshot,
    kZizShortcutFullscreen,
    kZizShortcutSaveState,
    kZizShortcutLoadState,
    kZizShortcutRewind,
    kZizShortcutCount
};

// Where a player's buttons come from.
enum ZizInputSource : int32_t { kZizSourceDisabled = 0, kZizSourceKeyboard = 1, kZizSourceController = 2 };

// Controller codes: 0 unbound; 1..99 button (code - 1); 100..999 axis
// (code - 100) / 2, odd = positive direction; 1000 nothing; above 1000 a
// chord of the buttons whose bits are set in (code - 1000).
constexpr int32_t kZizPadButtonBase = 1;
constexpr int32_t kZizPadAxisBase = 100;
constexpr int32_t kZizPadChordBase = 1000;
constexpr int kZizPadButtons = 21;  // SDL game-controller buttons 0..20
constexpr int kZizPadAxes = 6;      // SDL game-controller axes 0..5
constexpr int kZizMaxPads = 8;
constexpr int kZizGuidSize = 40;
constexpr int kZizKeyCount = 512;

constexpr int32_t ziz_pad_button_code(int button) { return kZizPadButtonBase + button; }
constexpr int32_t ziz_pad_axis_code(int axis, bool positive) { return kZizPadAxisBase + 2 * axis + (positive ? 1 : 0); }

// One binding: an SDL scancode (0 unbound) and a controller code.
struct ZizBinding {
    int32_t key;
    int32_t pad;
};

struct ZizBindings {
    int32_t source[2];                 // ZizInputSource per player
    char device[2][kZizGuidSize];     // preferred controller's GUID text; empty = any
    int32_t deadzone[2];               // percent, 0..100
    ZizBinding button[2][kZizButtonCount];
    ZizBinding shortcut[kZizShortcutCount];
};

// What the window hands to the evaluation.
struct ZizPadState {
    uint32_t buttons;          // bit n = SDL controller button n
    int16_t axes[kZizPadAxes];
    char guid[kZizGuidSize];
};

struct ZizInputState {
    const uint8_t* keys;  // nonzero = down, indexed by scancode
    int key_count;
    int pad_count;
    ZizPadState pads[kZizMaxPads];
};

struct ZizInputResult {
    uint8_t pad[2];                       // NES controller bytes of players 1 and 2
    uint8_t shortcut[kZizShortcutCount];  // 1 while held
    int32_t assigned_pad[2];              // controller index used by each player, -1 none
};

// Table texts for index 0..7; "" otherwise.
const char* ziz_button_key(int i);
const char* ziz_button_label(int i);
const char* ziz_shortcut_key(int i);
const char* ziz_shortcut_label(int i);

void ziz_bindings_default(ZizBindings* bindings);

// SDL's scancode name for 1..511, else "None".
void ziz_key_text(int32_t scancode, char* buffer, size_t size);
// A scancode name, "None" or empty (unbound), or one of a few aliases. The
// output is untouched on failure.
bool ziz_key_parse(const char* text, int32_t* scancode);
void ziz_pad_text(int32_t code, char* buffer, size_t size);
// A button, a chord "a+start", an axis with '+' or '-', "none" or empty.
// The output is untouched on failure.
bool ziz_pad_parse(const char* text, int32_t* code);
// Short upper-case text of one binding for toasts and menus ("TAB / RT").
void ziz_binding_hint(const ZizBinding& binding, char* buffer, size_t size);

void ziz_input_assign(const ZizBindings* bindings, const ZizInputState* input, int32_t assigned_pad[2]);
void ziz_input_eval(const ZizBindings* bindings, const ZizInputState* input, ZizInputResult* result);
