// The NES key store: four players' keys, the Zapper options and the voxel
// camera keys in the NES runtime's keybinds.ini. Every change edits its one
// line in place, so the runtime's own sections and comments stay.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/binds_stores.h"
#include "launcher/binds_text.h"
#include "launcher/ini_writer.h"

using binds_text::lower;

namespace {

// Position is the button number in s_nes_binds and in both players' default tables. The names are
// lower-case because init lowers a key before comparing it.
const char* const kNesKbKeyName[8] = {"up", "down", "left", "right", "a", "b", "start", "select"};
const char* const kNesCameraKeyName[12] = {"look_up",        "look_down",     "look_left", "look_right",
                                           "roll_left",      "roll_right",    "zoom_in",   "zoom_out",
                                           "sprite_smaller", "sprite_larger", "reset",     "toggle"};
constexpr int kNesDefaultsP1[8] = {82, 81, 80, 79, 29, 27, 40, 49};
constexpr int kNesDefaultsP2[8] = {26, 22, 4, 7, 14, 15, 49, 229};
constexpr int kNesCameraDefaults[12] = {96, 90, 92, 94, 95, 97, 87, 86, 89, 91, 93, 98};

int s_nes_binds[4][8];
int s_nes_camera_binds[12];
// Marks the camera keys found in the file, so that init can add the ones that weren't.
int s_nes_camera_seen[12];
int s_nes_zapper_mouse = 1;
int s_nes_zapper_crosshair = 1;
bool s_nes_binds_init = false;

const char* file_of(const char* path) { return (path && path[0]) ? path : "keybinds.ini"; }

// Case doesn't matter, so "Yes" is on; other text, "on" included, counts as off, as does an empty
// value.
bool flag_value(const std::string& value) {
    const std::string v = lower(binds_text::cut(value, 15));
    return v == "1" || v == "yes" || v == "true";
}

// Players 3 and 4 start with code 0. The seen marks are cleared too, so that a second init judges
// the new file by its own lines.
void defaults() {
    for (int b = 0; b < 8; ++b) {
        s_nes_binds[0][b] = kNesDefaultsP1[b];
        s_nes_binds[1][b] = kNesDefaultsP2[b];
        s_nes_binds[2][b] = 0;
        s_nes_binds[3][b] = 0;
    }
    for (int a = 0; a < 12; ++a) {
        s_nes_camera_binds[a] = kNesCameraDefaults[a];
        s_nes_camera_seen[a] = 0;
    }
    s_nes_zapper_mouse = 1;
    s_nes_zapper_crosshair = 1;
}

// Written from the tables as they stand, which init has just set to the defaults. Players 3 and 4
// get no section here.
void write_new_file(const char* path) {
    std::string t =
        "# NES Controller Keybinds\n"
        "# Edit key names to customize. Use SDL key names.\n"
        "# Common keys: Z, X, Tab, Return, Up, Down, Left, Right\n"
        "# A, B, C, ..., W, S, D, K, L, Space, Left Shift, Right Shift\n"
        "\n";
    // Sets the order of lines in the file and nothing more; init finds keys by name.
    static const int kFileOrder[8] = {4, 5, 7, 6, 0, 1, 2, 3};  // a, b, select, start, up, down, left, right
    for (int p = 0; p < 2; ++p) {
        t += "[player" + std::to_string(p + 1) + "]\n";
        for (int b : kFileOrder) t += std::string(kNesKbKeyName[b]) + " = " + binds_key_name(s_nes_binds[p][b]) + "\n";
        t += "\n";
    }
    t += "[zapper]\n"
         "# Mouse as the Zapper light gun (default on for Zapper games):\n"
         "# left click = trigger, mouse position = aim.  Set false to disable.\n";
    t += std::string("mouse = ") + (s_nes_zapper_mouse ? "true" : "false") + "\n";
    t += "# Show a crosshair at the aim point (and hide the OS cursor).\n";
    t += std::string("crosshair = ") + (s_nes_zapper_crosshair ? "true" : "false") + "\n\n";
    t += "[camera]\n"
         "# Optional Voxel/3D camera keys. Gamepad look defaults to the right stick.\n";
    for (int a = 0; a < 12; ++a)
        t += std::string(kNesCameraKeyName[a]) + " = " + binds_key_name(s_nes_camera_binds[a]) + "\n";
    t += "\n"
         "# Gamepad bindings (SDL game-controller button names).\n"
         "# Values may list multiple buttons separated by commas, e.g. \"a, b\".\n"
         "# Valid names: a b x y back start guide leftshoulder rightshoulder\n"
         "#   leftstick rightstick dpup dpdown dpleft dpright (use \"none\" to unbind).\n"
         "# deadzone: left-stick threshold 0-32767.  analog: stick also moves the d-pad.\n"
         "# Names are positional (a=bottom, b=right, x=left, y=top on an Xbox pad).\n"
         "\n";
    // init takes no section from these headers, so "a = a,b" under [gamepad1] is not read as a
    // player's key.
    for (int g = 1; g <= 2; ++g) {
        t += "[gamepad" + std::to_string(g) + "]\n";
        t += "a = a,b\nb = x,y\nselect = back\nstart = start\nup = dpup\ndown = dpdown\nleft = dpleft\n"
             "right = dpright\ndeadzone = 16000\nanalog = true\n\n";
    }
    binds_text::write_text(path, t);
}

// The load happens once; a later call with another path doesn't reload, though its edits go to
// that path.
void ensure(const char* path) {
    if (!s_nes_binds_init) pui_nes_binds_init(path);
}

// Writes one key line, with the code turned into the name that binds_key_from_name reads back at
// the next load.
void write_key(const char* path, const char* section, const char* key, int code) {
    launcher_ini_kv_write(file_of(path), section, key, binds_key_name(code));
}

std::string player_section(int player) { return "player" + std::to_string(player + 1); }

}  // namespace

// Defaults go in first and the file's lines over them, so a key the file doesn't mention keeps its
// default. A key given twice takes its last value.
void pui_nes_binds_init(const char* path) {
    const char* file = file_of(path);
    defaults();
    std::vector<std::string> raw;
    if (!binds_text::read_lines(file, 256, &raw)) {
        // The new file already lists the twelve camera keys, so the step at the end of init isn't
        // needed on this path.
        write_new_file(file);
        s_nes_binds_init = true;
        return;
    }
    enum { kNone, kPlayer, kZapper, kCamera } section = kNone;
    int player = 0;
    for (const std::string& piece : raw) {
        const std::string line = binds_text::trim_space(piece);
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        if (line[0] == '[') {
            const std::string name = binds_text::header_text(line);
            // An unknown header must end the section before it, or its keys would land in the last
            // player's table.
            section = kNone;
            for (int p = 0; p < 4; ++p)
                if (name == player_section(p)) {
                    section = kPlayer;
                    player = p;
                }
            if (name == "zapper") section = kZapper;
            if (name == "camera") section = kCamera;
            continue;
        }
        const size_t eq = line.find('=');
        // Lines above the first header or under a foreign one are passed over here, but stay in
        // the file.
        if (eq == std::string::npos || section == kNone) continue;
        const std::string key = lower(binds_text::trim_space_right(line.substr(0, eq)));
        const std::string value = binds_text::trim_space(line.substr(eq + 1));
        if (section == kPlayer) {
            for (int b = 0; b < 8; ++b)
                if (key == kNesKbKeyName[b]) s_nes_binds[player][b] = binds_key_from_name(value, false);
        } else if (section == kZapper) {
            if (key == "mouse") s_nes_zapper_mouse = flag_value(value);
            if (key == "crosshair") s_nes_zapper_crosshair = flag_value(value);
        } else {
            for (int a = 0; a < 12; ++a)
                if (key == kNesCameraKeyName[a]) {
                    s_nes_camera_binds[a] = binds_key_from_name(value, false);
                    s_nes_camera_seen[a] = 1;
                }
        }
    }
    // A file from before the camera keys gains them with their defaults.
    for (int a = 0; a < 12; ++a)
        if (!s_nes_camera_seen[a]) write_key(file, "camera", kNesCameraKeyName[a], s_nes_camera_binds[a]);
    s_nes_binds_init = true;
}

// A bad number gives 0, which is also what an unset key of players 3 and 4 holds.
int pui_nes_binds_get(const char* path, int player, int button) {
    ensure(path);
    if (player < 0 || player > 3 || button < 0 || button > 7) return 0;
    return s_nes_binds[player][button];
}

// Changes memory and the file together; a number out of range changes neither.
void pui_nes_binds_set(const char* path, int player, int button, int code) {
    ensure(path);
    if (player < 0 || player > 3 || button < 0 || button > 7) return;
    s_nes_binds[player][button] = code;
    write_key(path, player_section(player).c_str(), kNesKbKeyName[button], code);
}

void pui_nes_binds_reset(const char* path, int player) {
    ensure(path);
    if (player < 0 || player > 3) return;
    // Memory first, then eight single-line edits, so that other lines in the player's section
    // stay. Players 3 and 4 go back to 0.
    for (int b = 0; b < 8; ++b)
        s_nes_binds[player][b] = player == 0 ? kNesDefaultsP1[b] : player == 1 ? kNesDefaultsP2[b] : 0;
    for (int b = 0; b < 8; ++b)
        write_key(path, player_section(player).c_str(), kNesKbKeyName[b], s_nes_binds[player][b]);
}

// Either pointer may be null when the caller wants just one option.
void pui_nes_zapper_get(const char* path, int* mouse, int* crosshair) {
    ensure(path);
    if (mouse) *mouse = s_nes_zapper_mouse;
    if (crosshair) *crosshair = s_nes_zapper_crosshair;
}

// A non-zero value is stored as 1 and written as "true", which flag_value reads back as on.
void pui_nes_zapper_set(const char* path, int mouse, int crosshair) {
    s_nes_zapper_mouse = mouse != 0;
    s_nes_zapper_crosshair = crosshair != 0;
    launcher_ini_kv_write(file_of(path), "zapper", "mouse", s_nes_zapper_mouse ? "true" : "false");
    launcher_ini_kv_write(file_of(path), "zapper", "crosshair", s_nes_zapper_crosshair ? "true" : "false");
}

int pui_nes_camera_bind_get(const char* path, int action) {
    ensure(path);
    return (action < 0 || action > 11) ? 0 : s_nes_camera_binds[action];
}

void pui_nes_camera_bind_set(const char* path, int action, int code) {
    ensure(path);
    if (action < 0 || action > 11) return;
    s_nes_camera_binds[action] = code;
    write_key(path, "camera", kNesCameraKeyName[action], code);
}

// Touches the camera table and section alone; the players' keys and the Zapper options keep their
// values.
void pui_nes_camera_bind_reset(const char* path) {
    ensure(path);
    for (int a = 0; a < 12; ++a) s_nes_camera_binds[a] = kNesCameraDefaults[a];
    for (int a = 0; a < 12; ++a) write_key(path, "camera", kNesCameraKeyName[a], s_nes_camera_binds[a]);
}
