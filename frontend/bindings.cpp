/*
 * Turns a snapshot of keyboard and controllers into one NES button byte per player plus shortcut
 * flags, and converts bindings to and from text. A binding pairs an SDL scancode with a pad code,
 * 0 meaning unbound; the code's range tells a button, one half of an axis or a chord apart.
 * Evaluation handles shortcuts first, then deals controllers to players, then builds each byte
 * without the input that shortcuts used. Nothing is remembered between calls, so the caller
 * supplies the bindings and a full snapshot each time.
 */
#include "frontend/bindings.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

struct NameRow {
    const char* key;
    const char* label;
};

// The row number is the button index, shared with kDefaultKeys and kDefaultPads, so the three
// tables must keep the same order.
constexpr NameRow kButtons[kZizButtonCount] = {
    {"a", "A"},         {"b", "B"},       {"select", "Select"}, {"start", "Start"},
    {"up", "Up"},       {"down", "Down"}, {"left", "Left"},     {"right", "Right"},
};

// Rows must stay in step with kDefaultShortcuts: row 2, fast-forward, gets Tab and the right
// trigger there.
constexpr NameRow kShortcuts[kZizShortcutCount] = {
    {"disk", "Disk (show / swap side)"},
    {"menu", "Menu"},
    {"fast_forward", "Fast-forward (hold)"},
    {"screenshot", "Screenshot"},
    {"fullscreen", "Fullscreen"},
    {"save_state", "Save state"},
    {"load_state", "Load state"},
    {"rewind", "Rewind (hold)"},
};

// Player 1's default keys in button order; player 2 has none.
constexpr int32_t kDefaultKeys[kZizButtonCount] = {
    SDL_SCANCODE_Z,  SDL_SCANCODE_X,    SDL_SCANCODE_BACKSLASH, SDL_SCANCODE_RETURN,
    SDL_SCANCODE_UP, SDL_SCANCODE_DOWN, SDL_SCANCODE_LEFT,      SDL_SCANCODE_RIGHT,
};

// Both players start with these codes; ziz_input_assign decides which controller each one reads.
constexpr int32_t kDefaultPads[kZizButtonCount] = {
    ziz_pad_button_code(SDL_CONTROLLER_BUTTON_A),         ziz_pad_button_code(SDL_CONTROLLER_BUTTON_X),
    ziz_pad_button_code(SDL_CONTROLLER_BUTTON_BACK),      ziz_pad_button_code(SDL_CONTROLLER_BUTTON_START),
    ziz_pad_button_code(SDL_CONTROLLER_BUTTON_DPAD_UP),   ziz_pad_button_code(SDL_CONTROLLER_BUTTON_DPAD_DOWN),
    ziz_pad_button_code(SDL_CONTROLLER_BUTTON_DPAD_LEFT), ziz_pad_button_code(SDL_CONTROLLER_BUTTON_DPAD_RIGHT),
};

// A pad code of 0 leaves the shortcut on the keyboard alone.
constexpr ZizBinding kDefaultShortcuts[kZizShortcutCount] = {
    {SDL_SCANCODE_D, ziz_pad_button_code(SDL_CONTROLLER_BUTTON_LEFTSHOULDER)},
    {SDL_SCANCODE_ESCAPE, ziz_pad_button_code(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER)},
    {SDL_SCANCODE_TAB, ziz_pad_axis_code(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, true)},
    {SDL_SCANCODE_F12, 0},
    {SDL_SCANCODE_F11, 0},
    {SDL_SCANCODE_F8, 0},
    {SDL_SCANCODE_F9, 0},
    {SDL_SCANCODE_R, ziz_pad_axis_code(SDL_CONTROLLER_AXIS_TRIGGERLEFT, true)},
};

// Key names SDL does not know, matched without regard to case.
struct KeyAlias {
    const char* name;
    int32_t scancode;
};
constexpr KeyAlias kKeyAliases[] = {
    {"enter", SDL_SCANCODE_RETURN}, {"esc", SDL_SCANCODE_ESCAPE},   {"lshift", SDL_SCANCODE_LSHIFT},
    {"rshift", SDL_SCANCODE_RSHIFT}, {"lctrl", SDL_SCANCODE_LCTRL}, {"rctrl", SDL_SCANCODE_RCTRL},
};

// Half of the axis range: the fixed threshold of shortcuts on axes.
constexpr int kShortcutAxisThreshold = 16383;

// Cuts text that is too long but still terminates it; a null or zero-sized buffer is left alone.
void copy_text(char* buffer, size_t size, const char* text) {
    if (buffer && size) std::snprintf(buffer, size, "%s", text);
}

const char* table_text(const NameRow* rows, int i, bool label) {
    // The limit of 8 is the row count of both tables and must follow if either grows. Other
    // indexes give an empty string, not null.
    if (i < 0 || i >= 8) return "";
    return label ? rows[i].label : rows[i].key;
}

// Returns null for 0, for values out of range and for keys SDL has no name for, so that the caller
// chooses the replacement text.
const char* key_name(int32_t scancode) {
    if (scancode < 1 || scancode >= kZizKeyCount) return nullptr;
    const char* name = SDL_GetScancodeName(static_cast<SDL_Scancode>(scancode));
    return name && *name ? name : nullptr;
}

const char* button_name(int button) {
    if (button < 0 || button >= SDL_CONTROLLER_BUTTON_MAX) return nullptr;
    return SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(button));
}

const char* axis_name(int axis) {
    if (axis < 0 || axis >= SDL_CONTROLLER_AXIS_MAX) return nullptr;
    return SDL_GameControllerGetStringForAxis(static_cast<SDL_GameControllerAxis>(axis));
}

// The three ranges follow one another: buttons, axes, chords. An axis code may still lie past the
// last real axis, which code_axis checks.
bool is_button_code(int32_t c) { return c >= kZizPadButtonBase && c < kZizPadAxisBase; }
bool is_axis_code(int32_t c) { return c >= kZizPadAxisBase && c < kZizPadChordBase; }
bool is_chord_code(int32_t c) { return c > kZizPadChordBase; }
// A chord code is the base plus a mask with bit n for SDL button n: A (0) and B (1) together are
// base + 3.
uint32_t chord_mask(int32_t c) { return static_cast<uint32_t>(c - kZizPadChordBase); }

bool button_down(const ZizPadState& pad, int button) {
    // The range check must come first, since shifting a 32-bit value by 32 or more is undefined.
    return button >= 0 && button < 32 && ((pad.buttons >> button) & 1u) != 0;
}

// Extra buttons do not matter. An empty mask would match at all times, which is why is_chord_code
// excludes the base itself.
bool chord_down(const ZizPadState& pad, uint32_t mask) { return (pad.buttons & mask) == mask; }

// The axis of an axis code, or -1 when it is not one of the six.
int code_axis(int32_t c) {
    // Each axis owns two codes, the even one for its negative half and the odd one for its
    // positive half: offset 9 is axis 4, positive.
    const int axis = (c - kZizPadAxisBase) / 2;
    return axis < kZizPadAxes ? axis : -1;
}

bool axis_pushed(const ZizPadState& pad, int32_t code, int threshold) {
    const int axis = code_axis(code);
    if (axis < 0) return false;
    const int v = pad.axes[axis];
    return (code & 1) ? v >= threshold : v <= -threshold;
}

int deadzone_threshold(int32_t deadzone) {
    // The percentage is held between 5 and 95, here as ready-made results: 5 * 32767 / 100 is
    // 1638. The lower bound keeps a resting stick from counting as pushed; the default of 30 gives
    // 9830.
    if (deadzone < 5) return 1638;
    if (deadzone > 95) return 31128;
    return deadzone * 32767 / 100;
}

}  // namespace

const char* ziz_button_key(int i) { return table_text(kButtons, i, false); }
const char* ziz_button_label(int i) { return table_text(kButtons, i, true); }
const char* ziz_shortcut_key(int i) { return table_text(kShortcuts, i, false); }
const char* ziz_shortcut_label(int i) { return table_text(kShortcuts, i, true); }

// The whole struct is reset first, which covers fields the loops do not set, such as the
// configured devices.
void ziz_bindings_default(ZizBindings* b) {
    if (!b) return;
    *b = {};
    for (int p = 0; p < 2; ++p) {
        b->source[p] = kZizSourceController;
        b->deadzone[p] = 30;
        for (int i = 0; i < kZizButtonCount; ++i) {
            b->button[p][i].key = p == 0 ? kDefaultKeys[i] : 0;
            b->button[p][i].pad = kDefaultPads[i];
        }
    }
    for (int i = 0; i < kZizShortcutCount; ++i) b->shortcut[i] = kDefaultShortcuts[i];
}

// "None" stands for a key without a name, and ziz_key_parse reads that word back as 0.
void ziz_key_text(int32_t scancode, char* buffer, size_t size) {
    const char* name = key_name(scancode);
    copy_text(buffer, size, name ? name : "None");
}

// Returns false for an unknown name and leaves *scancode as it was. Empty text and "none" succeed
// with 0, which unbinds the key.
bool ziz_key_parse(const char* text, int32_t* scancode) {
    if (!text || !scancode) return false;
    while (*text == ' ' || *text == '\t') ++text;
    if (!*text || strcasecmp(text, "none") == 0) {
        *scancode = 0;
        return true;
    }
    const SDL_Scancode sc = SDL_GetScancodeFromName(text);
    if (sc != SDL_SCANCODE_UNKNOWN) {
        *scancode = sc;
        return true;
    }
    for (const KeyAlias& a : kKeyAliases) {
        if (strcasecmp(text, a.name) == 0) {
            *scancode = a.scancode;
            return true;
        }
    }
    return false;
}

// Writes the form ziz_pad_parse reads: a button name, an axis name with a sign such as "leftx-",
// or button names joined by '+'.
void ziz_pad_text(int32_t code, char* buffer, size_t size) {
    if (!buffer || !size) return;
    if (is_button_code(code)) {
        const char* name = button_name(code - kZizPadButtonBase);
        copy_text(buffer, size, name ? name : "none");
    } else if (is_axis_code(code)) {
        const char* name = axis_name((code - kZizPadAxisBase) / 2);
        std::snprintf(buffer, size, "%s%c", name ? name : "none", (code & 1) ? '+' : '-');
    } else if (code >= kZizPadChordBase) {
        const uint32_t mask = chord_mask(code);
        size_t used = 0;
        buffer[0] = '\0';
        for (int b = 0; b < kZizPadButtons && used + 1 < size; ++b) {
            if (!((mask >> b) & 1u)) continue;
            const char* name = button_name(b);
            const int n = std::snprintf(buffer + used, size - used, "%s%s", used ? "+" : "", name ? name : "?");
            if (n < 0) break;
            // snprintf returns the length it wanted, not what fitted. With a size of 8,
            // "leftshoulder" returns 12 and used stops at 7, so size - used cannot wrap and the
            // loop ends.
            used = std::min(size - 1, used + static_cast<size_t>(n));
        }
        // Reached when the mask names no button in range, as with the bare chord base.
        if (used == 0) copy_text(buffer, size, "none");
    } else {
        copy_text(buffer, size, "none");
    }
}

// On failure *code stays unchanged. Empty text and "none" succeed with 0.
bool ziz_pad_parse(const char* text, int32_t* code) {
    if (!text || !code) return false;
    while (*text == ' ' || *text == '\t') ++text;
    char s[128];
    // Works on a copy because the parser cuts the text in place.
    std::snprintf(s, sizeof s, "%s", text);
    // Only the part before the first comma counts: "a,b" gives the A button.
    if (char* comma = std::strchr(s, ',')) *comma = '\0';
    size_t n = std::strlen(s);
    while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\t')) s[--n] = '\0';
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(s[i])));
    if (n == 0 || std::strcmp(s, "none") == 0) {
        *code = 0;
        return true;
    }

    // A sign at the end marks an axis, while '+' in a chord stands between names, so this test has
    // to come before the split. "lefttrigger+" becomes the positive half of axis 4.
    const char last = s[n - 1];
    if (last == '+' || last == '-') {
        s[n - 1] = '\0';
        const SDL_GameControllerAxis axis = SDL_GameControllerGetAxisFromString(s);
        if (axis == SDL_CONTROLLER_AXIS_INVALID) return false;
        *code = ziz_pad_axis_code(axis, last == '+');
        return true;
    }

    uint32_t mask = 0;
    for (char* part = s;;) {
        char* plus = std::strchr(part, '+');
        if (plus) *plus = '\0';
        const SDL_GameControllerButton button = SDL_GameControllerGetButtonFromString(part);
        // One unknown part rejects the whole text, including the empty part in "a++b".
        if (button == SDL_CONTROLLER_BUTTON_INVALID) return false;
        mask |= 1u << button;
        if (!plus) break;
        part = plus + 1;
    }
    // Clearing the lowest set bit leaves 0 when only one button was named, so "a" and "a+a" both
    // give a plain button code and "a+b" a chord. The mask is not 0 here, so the search below
    // ends.
    if ((mask & (mask - 1)) == 0) {
        int button = 0;
        while (!((mask >> button) & 1u)) ++button;
        *code = ziz_pad_button_code(button);
    } else {
        *code = kZizPadChordBase + static_cast<int32_t>(mask);
    }
    return true;
}

// Makes a short upper-case label: the D key with the left shoulder reads "D / LB". With neither
// part bound the text is "DISK".
void ziz_binding_hint(const ZizBinding& binding, char* buffer, size_t size) {
    if (!buffer || !size) return;
    const char* key = "";
    if (binding.key != 0) {
        const char* name = key_name(binding.key);
        key = name ? name : "None";
    }

    char pad[96] = "";
    // The cases are whole pad codes: 5 is SDL's Back, button 4, and 109 is the positive half of
    // axis 4, the left trigger. Others use their SDL names.
    switch (binding.pad) {
        case 0: break;
        case 5: std::snprintf(pad, sizeof pad, "BACK"); break;
        case 6: std::snprintf(pad, sizeof pad, "GUIDE"); break;
        case 7: std::snprintf(pad, sizeof pad, "START"); break;
        case 8: std::snprintf(pad, sizeof pad, "L3"); break;
        case 9: std::snprintf(pad, sizeof pad, "R3"); break;
        case 10: std::snprintf(pad, sizeof pad, "LB"); break;
        case 11: std::snprintf(pad, sizeof pad, "RB"); break;
        case 109: std::snprintf(pad, sizeof pad, "LT"); break;
        case 111: std::snprintf(pad, sizeof pad, "RT"); break;
        default: ziz_pad_text(binding.pad, pad, sizeof pad); break;
    }

    if (*key && *pad) std::snprintf(buffer, size, "%s / %s", key, pad);
    else if (*key) std::snprintf(buffer, size, "%s", key);
    else if (*pad) std::snprintf(buffer, size, "%s", pad);
    else std::snprintf(buffer, size, "DISK");
    for (char* p = buffer; *p; ++p) *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
}

// Fills in a controller index per player, or -1 for none. No controller goes to both players.
void ziz_input_assign(const ZizBindings* b, const ZizInputState* in, int32_t assigned[2]) {
    assigned[0] = assigned[1] = -1;
    if (!b || !in) return;
    const int n = std::min(in->pad_count, kZizMaxPads);
    if (n < 1) return;
    bool taken[kZizMaxPads] = {};
    auto wants_pad = [&](int p) { return b->source[p] == kZizSourceController; };
    // Configured controllers first, found by their GUID whatever their index.
    for (int p = 0; p < 2; ++p) {
        if (!wants_pad(p) || !b->device[p][0]) continue;
        for (int j = 0; j < n; ++j) {
            // Skipping taken controllers lets two with the same GUID go to one player each.
            if (taken[j] || std::strncmp(in->pads[j].guid, b->device[p], kZizGuidSize) != 0) continue;
            assigned[p] = j;
            taken[j] = true;
            break;
        }
    }
    // Runs after both configured choices are settled, so it cannot take a controller the other
    // player asked for. If player 2 is set to controller 0, player 1 gets 1. A player whose own
    // controller is absent also gets the first free one.
    for (int p = 0; p < 2; ++p) {
        if (!wants_pad(p) || assigned[p] >= 0) continue;
        for (int j = 0; j < n; ++j) {
            if (taken[j]) continue;
            assigned[p] = j;
            taken[j] = true;
            break;
        }
    }
}

void ziz_input_eval(const ZizBindings* b, const ZizInputState* in, ZizInputResult* r) {
    if (!r) return;
    *r = {};
    // The reset left 0, which would mean the first controller.
    r->assigned_pad[0] = r->assigned_pad[1] = -1;
    if (!b || !in) return;
    const int n = std::min(std::max(in->pad_count, 0), kZizMaxPads);
    // Requiring k > 0 makes an unbound key read as up; a null key array reads as all up.
    auto key_down = [&](int32_t k) { return in->keys && k > 0 && k < in->key_count && in->keys[k] != 0; };

    // Shortcuts first: what they use is not seen by the NES buttons.
    int32_t consumed_keys[kZizShortcutCount] = {};
    // Kept per controller, so a shortcut on one does not block the same button on another.
    uint32_t consumed_buttons[kZizMaxPads] = {};
    int32_t consumed_axis[kZizMaxPads] = {};
    for (int i = 0; i < kZizShortcutCount; ++i) {
        const ZizBinding& s = b->shortcut[i];
        if (key_down(s.key)) {
            r->shortcut[i] = 1;
            consumed_keys[i] = s.key;
        }
        const int32_t c = s.pad;
        // Shortcuts listen to each connected controller, whether or not a player has it.
        for (int j = 0; j < n; ++j) {
            const ZizPadState& pad = in->pads[j];
            if (is_button_code(c)) {
                if (button_down(pad, c - kZizPadButtonBase)) {
                    r->shortcut[i] = 1;
                    consumed_buttons[j] |= 1u << (c - kZizPadButtonBase);
                }
            } else if (c >= kZizPadAxisBase && c < kZizPadAxisBase + 2 * kZizPadAxes) {
                if (axis_pushed(pad, c, kShortcutAxisThreshold + 1)) {
                    r->shortcut[i] = 1;
                    consumed_axis[j] = c;
                }
            } else if (is_chord_code(c)) {
                if (chord_down(pad, chord_mask(c))) {
                    r->shortcut[i] = 1;
                    consumed_buttons[j] |= chord_mask(c);
                }
            }
        }
    }
    auto key_consumed = [&](int32_t k) {
        // Unused entries are 0, which does no harm because key_down already refuses key 0.
        for (int32_t c : consumed_keys)
            if (c == k) return true;
        return false;
    };

    ziz_input_assign(b, in, r->assigned_pad);

    for (int p = 0; p < 2; ++p) {
        // The player's own deadzone applies to bound axes and to the left stick; shortcuts use the
        // fixed threshold.
        const int t = deadzone_threshold(b->deadzone[p]);
        bool pressed[kZizButtonCount] = {};
        if (b->source[p] == kZizSourceKeyboard) {
            for (int i = 0; i < kZizButtonCount; ++i) {
                const int32_t k = b->button[p][i].key;
                pressed[i] = key_down(k) && !key_consumed(k);
            }
        } else if (b->source[p] == kZizSourceController && r->assigned_pad[p] >= 0) {
            const int j = r->assigned_pad[p];
            const ZizPadState& pad = in->pads[j];
            for (int i = 0; i < kZizButtonCount; ++i) {
                const int32_t c = b->button[p][i].pad;
                if (is_button_code(c)) {
                    const int button = c - kZizPadButtonBase;
                    pressed[i] = button_down(pad, button) && !((consumed_buttons[j] >> button) & 1u);
                } else if (is_axis_code(c)) {
                    // Whole codes are compared, so a shortcut on one half of an axis leaves the
                    // other half usable.
                    pressed[i] = axis_pushed(pad, c, t) && c != consumed_axis[j];
                } else if (is_chord_code(c)) {
                    // One button used by a shortcut is enough to block the whole chord.
                    pressed[i] = chord_down(pad, chord_mask(c)) && (consumed_buttons[j] & chord_mask(c)) == 0;
                }
            }
            // The left stick always steers like the d-pad.
            const int lx = pad.axes[SDL_CONTROLLER_AXIS_LEFTX];
            const int ly = pad.axes[SDL_CONTROLLER_AXIS_LEFTY];
            // SDL's Y axis is negative upwards. The stick only adds presses and never clears one
            // made by a binding.
            if (ly <= -t) pressed[kZizButtonUp] = true;
            if (ly >= t) pressed[kZizButtonDown] = true;
            if (lx <= -t) pressed[kZizButtonLeft] = true;
            if (lx >= t) pressed[kZizButtonRight] = true;
        }
        // Opposite directions cancel to neither, as when the d-pad holds up while the stick points
        // down. This follows all the sources so that it sees their combined result.
        if (pressed[kZizButtonUp] && pressed[kZizButtonDown]) pressed[kZizButtonUp] = pressed[kZizButtonDown] = false;
        if (pressed[kZizButtonLeft] && pressed[kZizButtonRight])
            pressed[kZizButtonLeft] = pressed[kZizButtonRight] = false;
        uint8_t byte = 0;
        // Button 0 lands in the top bit: A is 0x80, Start (3) is 0x10, and A with Right (7) gives
        // 0x81. A player with no usable source gets 0.
        for (int i = 0; i < kZizButtonCount; ++i)
            if (pressed[i]) byte |= static_cast<uint8_t>(0x80u >> i);
        r->pad[p] = byte;
    }
}
