// The N64 store: one keyboard device and one controller device shared by
// every player, two sources per input, in the N64 runtime's input.cfg.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/binds_stores.h"
#include "launcher/binds_text.h"

namespace {

// Kind is an index into kKindName and value is the scancode, button or axis number that goes with
// it; {0, -1} stands for an empty slot.
struct Entry {
    int kind;
    int value;
};

// The position here is the input number used by s_binds, the default tables and the callers, so a
// new order would shift them too. parse_line compares these names case-sensitively.
const char* const kN64InputKey[18] = {"A",         "B",          "Z",        "START",      "DPAD_UP",    "DPAD_DOWN",
                                      "DPAD_LEFT", "DPAD_RIGHT", "L",        "R",          "C_UP",       "C_DOWN",
                                      "C_LEFT",    "C_RIGHT",    "STICK_UP", "STICK_DOWN", "STICK_LEFT", "STICK_RIGHT"};
const char* const kDeviceName[2] = {"kb", "pad"};
const char* const kKindName[8] = {"none", "key", "button", "axis+", "axis-", "joybtn", "joyaxis+", "joyaxis-"};

// Slot 0 of every input, then the two slot-1 defaults.
constexpr Entry kN64DefaultsKb[18] = {{1, 27}, {1, 29}, {1, 225}, {1, 40}, {1, 82}, {1, 81}, {1, 80}, {1, 79}, {1, 20},
                                      {1, 8},  {1, 12}, {1, 14},  {1, 13}, {1, 15}, {1, 26}, {1, 22}, {1, 4},  {1, 7}};
// Same order as kN64InputKey: C_UP, number 10, is {4, 3}, which save_file writes as
// "pad.C_UP.0=axis-:3" and the label function calls "R-Stick Up".
constexpr Entry kN64DefaultsPad[18] = {{2, 0},  {2, 1}, {3, 4}, {2, 6}, {2, 11}, {2, 12}, {2, 13}, {2, 14}, {2, 9},
                                       {2, 10}, {4, 3}, {3, 3}, {4, 2}, {3, 2},  {4, 1},  {3, 1},  {4, 0},  {3, 0}};

Entry s_binds[2][18][2];
bool s_init = false;

// Fills one device's rows and leaves the other's alone, so a reset of the keyboard keeps the
// controller's binds.
void defaults_of(int device) {
    for (int i = 0; i < 18; ++i) {
        s_binds[device][i][0] = device == 0 ? kN64DefaultsKb[i] : kN64DefaultsPad[i];
        s_binds[device][i][1] = {0, -1};
    }
    // These must follow the loop, which empties slot 1 of every input.
    if (device == 0) {
        s_binds[0][2][1] = {1, 44};  // Z: Space
        s_binds[0][3][1] = {1, 88};  // START: Keypad Enter
    } else {
        s_binds[1][2][1] = {3, 5};  // Z: right trigger
    }
}

const char* file_of(const char* path) { return (path && path[0]) ? path : "input.cfg"; }

// Loads on first use. After that the path no longer matters here: a call with another path keeps
// the binds in memory.
void ensure(const char* path) {
    if (!s_init) pui_n64_binds_init(path);
}

// Rebuilds the text from s_binds alone, so lines a user added to the file by hand are not carried
// over.
void save_file(const char* path) {
    std::string t =
        "# TorvaPlinth input bindings - managed by the launcher's\n"
        "# per-controller rebinding menu. Format: <dev>.<input>.<idx>=<field>\n"
        "#   dev:   kb (keyboard) | pad (controller, shared by all gamepads)\n"
        "#   field: key:<scancode> | button:<n> | axis+:<n> | axis-:<n> | none\n";
    char line[96];
    for (int d = 0; d < 2; ++d)
        for (int i = 0; i < 18; ++i)
            for (int s = 0; s < 2; ++s) {
                const Entry& e = s_binds[d][i][s];
                // A slot 1 that is empty needs no line, since parse_line clears slot 1 when it
                // reads slot 0.
                if (e.kind == 0) continue;
                // Keeps kKindName in range, because pui_n64_binds_set stores the kind it is given
                // unchecked.
                if (e.kind >= 1 && e.kind <= 7)
                    std::snprintf(line, sizeof line, "%s.%s.%d=%s:%d\n", kDeviceName[d], kN64InputKey[i], s,
                                  kKindName[e.kind], e.value);
                else
                    std::snprintf(line, sizeof line, "%s.%s.%d=none\n", kDeviceName[d], kN64InputKey[i], s);
                t += line;
            }
    binds_text::write_text(path, t);
}

// Takes "kb.Z.1=key:44" apart into device 0, input 2, slot 1 and {1, 44}. A line that fails a
// check returns false before s_binds is touched.
bool parse_line(const std::string& line) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos) return false;
    const std::string name = line.substr(0, eq);
    const size_t first = name.find('.');
    const size_t last = name.rfind('.');
    if (first == std::string::npos || first == last) return false;
    const std::string dev = name.substr(0, first);
    const std::string input = name.substr(first + 1, last - first - 1);
    int device = -1, in = -1, slot = -1;
    for (int d = 0; d < 2; ++d)
        if (dev == kDeviceName[d]) device = d;
    for (int i = 0; i < 18; ++i)
        if (input == kN64InputKey[i]) in = i;
    if (device < 0 || in < 0 || !binds_text::parse_int(name.substr(last + 1), &slot) || slot < 0 || slot > 1)
        return false;
    const std::string field = line.substr(eq + 1);
    Entry e{0, -1};
    if (field != "none") {
        const size_t colon = field.find(':');
        if (colon == std::string::npos) return false;
        const std::string kind = field.substr(0, colon);
        e.kind = -1;
        // Starts at 1, so "none:3" matches no kind and is refused; plain "none" was dealt with
        // above.
        for (int k = 1; k < 8; ++k)
            if (kind == kKindName[k]) e.kind = k;
        if (e.kind < 0 || !binds_text::parse_int(field.substr(colon + 1), &e.value)) return false;
    }
    s_binds[device][in][slot] = e;
    // A file that names slot 0 thereby decides the whole input: "kb.Z.0=key:27" alone drops the
    // default Space. The slot 1 line has to come after it, which is the order save_file writes
    // them in.
    if (slot == 0) s_binds[device][in][1] = {0, -1};
    return true;
}

}  // namespace

void pui_n64_binds_init(const char* path) {
    defaults_of(0);
    defaults_of(1);
    // Set before the read, so a missing file also counts as loaded and the defaults stand without
    // another try on the next call.
    s_init = true;
    std::vector<std::string> raw;
    if (!binds_text::read_lines(file_of(path), 256, &raw)) return;
    for (std::string line : raw) {
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        parse_line(line);
    }
}

// The outputs are set to an empty slot first, so a number out of range reads as unbound. Either
// pointer may be null.
void pui_n64_binds_get(const char* path, int device, int input, int slot, int* kind, int* value) {
    if (kind) *kind = 0;
    if (value) *value = -1;
    ensure(path);
    if (device < 0 || device > 1 || slot < 0 || slot > 1 || input < 0 || input > 17) return;
    if (kind) *kind = s_binds[device][input][slot].kind;
    if (value) *value = s_binds[device][input][slot].value;
}

// The load comes first, since save_file writes out the whole table and would otherwise drop the
// file's other binds.
void pui_n64_binds_set(const char* path, int device, int input, int slot, int kind, int value) {
    ensure(path);
    if (device < 0 || device > 1 || slot < 0 || slot > 1 || input < 0 || input > 17) return;
    s_binds[device][input][slot] = {kind, value};
    save_file(file_of(path));
}

void pui_n64_binds_reset_device(const char* path, int device) {
    ensure(path);
    if (device < 0 || device > 1) return;
    defaults_of(device);
    save_file(file_of(path));
}

// Builds the text in buf and then copies it out within cap. A button or axis number beyond the
// tables gets a general word such as "Button".
void pui_n64_binds_label(int kind, int value, char* out, size_t cap) {
    if (!out || cap == 0) return;
    static const char* const kButtons[15] = {"A",     "B",        "X",          "Y",          "Back",
                                             "Guide", "Start",    "L3",         "R3",         "LB",
                                             "RB",    "D-Pad Up", "D-Pad Down", "D-Pad Left", "D-Pad Right"};
    static const char* const kAxisPlus[6] = {"L-Stick Right", "L-Stick Down", "R-Stick Right",
                                             "R-Stick Down",  "LT",           "RT"};
    static const char* const kAxisMinus[6] = {"L-Stick Left", "L-Stick Up", "R-Stick Left", "R-Stick Up", "LT", "RT"};
    char buf[64];
    switch (kind) {
        case 1: {
            const char* name = binds_scancode_name(value);
            if (name[0])
                binds_text::copy(buf, sizeof buf, name);
            else
                std::snprintf(buf, sizeof buf, "Key %d", value);
            break;
        }
        case 2: binds_text::copy(buf, sizeof buf, (value >= 0 && value < 15) ? kButtons[value] : "Button"); break;
        case 3: binds_text::copy(buf, sizeof buf, (value >= 0 && value < 6) ? kAxisPlus[value] : "Axis+"); break;
        case 4: binds_text::copy(buf, sizeof buf, (value >= 0 && value < 6) ? kAxisMinus[value] : "Axis-"); break;
        case 5: std::snprintf(buf, sizeof buf, "Btn %d", value); break;
        case 6: std::snprintf(buf, sizeof buf, "Axis %d+", value); break;
        case 7: std::snprintf(buf, sizeof buf, "Axis %d-", value); break;
        default: binds_text::copy(buf, sizeof buf, "\xE2\x80\x94"); break;
    }
    binds_text::copy(out, cap, buf);
}
