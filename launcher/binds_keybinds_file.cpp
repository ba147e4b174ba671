// The generic two-player keybinds file: sixteen rows per player for every
// profile without a store of its own, rewritten whole on every save.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/binds_stores.h"
#include "launcher/binds_text.h"

namespace {

// The position in this list is the row number used by the default table, the live table and the
// mask bits in plinthui_keybinds_read_player, so all of them must change together. Names stay
// lower case because the loader lowers a key before comparing it.
const char* const s_buttons[kKeybindsRows] = {"a",  "b",    "x",    "y",     "l",  "r",  "start", "select",
                                              "up", "down", "left", "right", "l2", "r2", "l3",    "r3"};
constexpr int s_default_binds[kKeybindsRows] = {27, 29, 22, 4, 6, 25, 40, 229, 82, 81, 80, 79, 20, 8, 0, 0};

// Starts as a copy of s_default_binds, so any row the file does not mention keeps its default.
// Reset copies from s_default_binds, so a changed default belongs in both tables.
int s_binds[2][kKeybindsRows] = {
    {27, 29, 22, 4, 6, 25, 40, 229, 82, 81, 80, 79, 20, 8, 0, 0},
    {27, 29, 22, 4, 6, 25, 40, 229, 82, 81, 80, 79, 20, 8, 0, 0},
};
char s_ini_path[512];

// Players count from 1 here. Any number other than 2 falls to the first player, which keeps the
// index inside s_binds.
int index_of(int player) { return player == 2 ? 1 : 0; }

// Builds the whole file from s_binds alone, so comments or unknown keys a user added by hand do
// not survive a save.
std::string file_text() {
    std::string t =
        "# Controller Keybinds\n"
        "# Edit values to customize. Restart the game to apply.\n"
        "# Use SDL key names. Common: A B C ... Z, 0-9, F1-F12, Up Down Left Right,\n"
        "# Return, Tab, Space, Left Shift, Right Shift, Left Ctrl, Right Ctrl,\n"
        "# Backspace, Escape, Backslash. Use \"None\" to leave a button unbound.\n"
        "#\n"
        "# l2/r2/l3/r3 are only used by systems with a deeper button set than\n"
        "# SNES (e.g. PSX L2/R2 shoulders, L3/R3 stick clicks); harmless if unused.\n"
        "#\n"
        "# Both players default to the same keys. Only a player whose Input\n"
        "# source is Keyboard reads them, so this is not a conflict unless you\n"
        "# put BOTH players on the keyboard -- rebind one if you do.\n"
        "\n";
    char line[96];
    for (int p = 0; p < 2; ++p) {
        t += p == 0 ? "[player1]\n" : "[player2]\n";
        for (int r = 0; r < kKeybindsRows; ++r) {
            std::snprintf(line, sizeof line, "%-7s = %s\n", s_buttons[r], binds_key_name(s_binds[p][r]));
            t += line;
        }
        t += "\n";
    }
    return t;
}

const char* path_or_default() { return s_ini_path[0] ? s_ini_path : "keybinds.ini"; }

}  // namespace

void plinthui_keybinds_init(const char* near) {
    std::string path = "keybinds.ini";
    if (near) {
        const char* slash = std::strrchr(near, '/');
        const char* back = std::strrchr(near, '\\');
        // Takes whichever separator comes last, as a path can mix both: "C:\games/x.bin" gives the
        // folder "C:\games/".
        const char* sep = (slash && back) ? (slash > back ? slash : back) : (slash ? slash : back);
        // A folder part of at most 497 characters plus the 12 of "keybinds.ini" and the terminator
        // makes 510, which fits s_ini_path. A longer one falls back to the bare file name.
        if (sep && static_cast<size_t>(sep - near + 1) < 498) path = std::string(near, sep - near + 1) + "keybinds.ini";
    }
    binds_text::copy(s_ini_path, sizeof s_ini_path, path.c_str());
    std::vector<std::string> raw;
    // When the file can't be read, the bindings in memory stay as they are and are written out as
    // a starting file.
    if (!binds_text::read_lines(s_ini_path, 256, &raw)) {
        if (binds_text::write_text(s_ini_path, file_text())) std::printf("[Keybinds] Wrote %s\n", s_ini_path);
        return;
    }
    // Stays -1 before the first header and under any unknown section, so the rows there are
    // skipped.
    int player = -1;
    for (const std::string& piece : raw) {
        const std::string line = binds_text::trim_space(piece);
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        if (line[0] == '[') {
            const std::string name = binds_text::header_text(line);
            player = name == "player1" ? 0 : name == "player2" ? 1 : -1;
            continue;
        }
        // Splits at the first '=' only, so "a = =" still yields the value "=".
        const size_t eq = line.find('=');
        if (eq == std::string::npos || player < 0) continue;
        const std::string key = binds_text::lower(binds_text::trim_space(line.substr(0, eq)));
        const std::string value = binds_text::trim_space(line.substr(eq + 1));
        for (int r = 0; r < kKeybindsRows; ++r)
            if (key == s_buttons[r]) s_binds[player][r] = binds_key_from_name(value, false);
    }
    std::printf("[Keybinds] Loaded %s\n", s_ini_path);
}

const int (*plinthui_keybinds_get())[kKeybindsRows] { return s_binds; }

int plinthui_keybinds_button_count() { return kKeybindsRows; }

const char* plinthui_keybinds_button_name(int row) { return (row < 0 || row >= kKeybindsRows) ? "?" : s_buttons[row]; }

int plinthui_keybinds_get_button(int player, int row) {
    return (row < 0 || row >= kKeybindsRows) ? 0 : s_binds[index_of(player)][row];
}

// Changes memory only; plinthui_keybinds_save must follow for the binding to last.
void plinthui_keybinds_set_button(int player, int row, int code) {
    if (row < 0 || row >= kKeybindsRows) return;
    s_binds[index_of(player)][row] = code;
}

void plinthui_keybinds_reset_player(int player) {
    for (int r = 0; r < kKeybindsRows; ++r) s_binds[index_of(player)][r] = s_default_binds[r];
}

void plinthui_keybinds_save() {
    if (binds_text::write_text(path_or_default(), file_text())) std::printf("[Keybinds] Wrote %s\n", path_or_default());
}

// Returns the held buttons of one player as a mask. The keys array needs 512 entries indexed by
// key code; the last four rows, l2 to r3, have no bit.
int plinthui_keybinds_read_player(const uint8_t* keys, int player) {
    if (!keys) return 0;
    // Mask bit per row: b 11, y 10, select 9, start 8, up 7, down 6, left 5,
    // right 4, a 3, x 2, l 1, r 0.
    static const int kBit[12] = {3, 11, 2, 10, 1, 0, 8, 9, 7, 6, 5, 4};
    const int* row = s_binds[index_of(player)];
    int mask = 0;
    // The range test skips unbound rows (0) and mouse codes (513 and up), which would index past
    // the key array. With the keys of rows 0 and 6 held, bits 3 and 8 give 0x108.
    for (int r = 0; r < 12; ++r)
        if (row[r] > 0 && row[r] < 512 && keys[row[r]]) mask |= 1 << kBit[r];
    return mask;
}
