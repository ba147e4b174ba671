// Two small stores that edit only their own lines of another runtime's
// settings file: the Genesis keys and controller inputs in [input.pN] of
// settings.ini, and the Game Boy keys as flat lines of runtime_prefs.ini.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/binds_stores.h"
#include "launcher/binds_text.h"

namespace {

// --- Genesis ---

struct PadEntry {
    int kind;  // 0 none, 1 button, 2 axis
    int index;
    // -1 or 1 for an axis and 0 for the other kinds, which is how the defaults, the loader and
    // pui_genesis_binds_set_pad fill it.
    int sign;
};

// Column order of s_key, s_pad and the default tables. The names are also the suffixes of the
// file's key. and pad. lines and are compared case-sensitively, so renaming one orphans lines
// already written.
const char* const kGenKeyName[12] = {"Up", "Down", "Left", "Right", "A", "B", "C", "Start", "X", "Y", "Z", "Mode"};
constexpr int kGenDefaultKeyP1[12] = {82, 81, 80, 79, 29, 27, 6, 40, 4, 22, 7, 42};
constexpr int kGenDefaultKeyP2[12] = {12, 14, 13, 15, 17, 16, 54, 229, 24, 18, 19, 56};
constexpr int kGenDefaultPad[12] = {11, 12, 13, 14, 1, 0, 2, 6, 3, 9, 10, 4};

// Key codes by zero-based player and button; 0 means no key.
int s_key[4][12];
PadEntry s_pad[4][12];
// Once this is true the tables are not read again on demand: the path given to a getter stops
// mattering, and a setter uses it as the place to write.
bool s_init = false;

bool gen_in_range(int player, int button) { return player >= 0 && player < 4 && button >= 0 && button < 12; }

// Players 0 and 1 have their own keyboard defaults and players 2 and 3 get code 0 on every button,
// while all four share one set of controller defaults.
void gen_defaults_of(int player) {
    for (int b = 0; b < 12; ++b) {
        s_key[player][b] = player == 0 ? kGenDefaultKeyP1[b] : player == 1 ? kGenDefaultKeyP2[b] : 0;
        s_pad[player][b] = {1, kGenDefaultPad[b], 0};
    }
}

const char* gen_file(const char* path) { return (path && path[0]) ? path : "settings.ini"; }

void gen_ensure(const char* path) {
    if (!s_init) pui_genesis_binds_init(path);
}

// Produces the text that pui_genesis_binds_init parses back, so both must change together: {1, 11,
// 0} becomes "button:11", {2, 3, -1} becomes "axis:3:-", and kinds other than 1 and 2 become
// "none".
std::string gen_pad_field(const PadEntry& e) {
    char buf[48];
    if (e.kind == 1)
        std::snprintf(buf, sizeof buf, "button:%d", e.index);
    else if (e.kind == 2)
        std::snprintf(buf, sizeof buf, "axis:%d:%c", e.index, e.sign < 0 ? '-' : '+');
    else
        return "none";
    return buf;
}

// Whether the line, after leading blanks and tabs, is `key`, optional
// blanks or tabs, then '='.
bool line_sets(const std::string& line, const std::string& key) {
    const std::string body = binds_text::trim_blanks_left(line);
    if (body.compare(0, key.size(), key) != 0) return false;
    // Requiring '=' next keeps a name from matching a longer one that starts with it: for "key.A",
    // the line "key.A = 29" matches but "key.Alt = 5" leaves "lt = 5" and fails.
    const std::string rest = binds_text::trim_blanks_left(body.substr(key.size()));
    return !rest.empty() && rest[0] == '=';
}

// Drops the CR and LF at the end of each piece. The test for an empty last line in
// gen_write_player depends on this.
std::vector<std::string> read_capped_lines(const char* path, size_t buffer) {
    std::vector<std::string> raw, lines;
    binds_text::read_lines(path, buffer, &raw);
    for (std::string line : raw) {
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// Rewrites the 24 lines of one player from s_key and s_pad: a line present in the section is
// replaced in place, a missing one is inserted, and other lines, comments and sections go back out
// as read.
void gen_write_player(const char* path, int player) {
    std::vector<std::string> lines = read_capped_lines(path, 512);
    const std::string header = "[input.p" + std::to_string(player + 1) + "]";
    std::vector<std::pair<std::string, std::string>> entries;  // key, whole line
    for (int b = 0; b < 12; ++b)
        entries.emplace_back(std::string("key.") + kGenKeyName[b],
                             std::string("key.") + kGenKeyName[b] + " = " + std::to_string(s_key[player][b]));
    for (int b = 0; b < 12; ++b)
        entries.emplace_back(std::string("pad.") + kGenKeyName[b],
                             std::string("pad.") + kGenKeyName[b] + " = " + gen_pad_field(s_pad[player][b]));

    bool found = false;
    size_t begin = 0;
    // The header includes its closing bracket, so "[input.p1]" does not match "[input.p10]". The
    // first matching section is used.
    for (size_t i = 0; i < lines.size() && !found; ++i)
        if (binds_text::trim_blanks_left(lines[i]).rfind(header, 0) == 0) {
            found = true;
            begin = i + 1;
        }
    if (found) {
        // The section runs from begin up to, not including, the next line that opens with '[' or
        // the end of the file.
        size_t end = begin;
        while (end < lines.size()) {
            const std::string body = binds_text::trim_blanks_left(lines[end]);
            if (!body.empty() && body[0] == '[') break;
            ++end;
        }
        for (const auto& [key, text] : entries) {
            bool replaced = false;
            for (size_t i = begin; i < end && !replaced; ++i)
                if (line_sets(lines[i], key)) {
                    lines[i] = text;
                    replaced = true;
                }
            if (replaced) continue;
            // A missing entry goes after the last non-blank line, so blank lines before the next
            // section stay there. With begin 5, one entry at 5, a blank at 6 and end 7, the new
            // line lands at 6. An empty section takes it right under the header.
            size_t after = begin;
            for (size_t i = begin; i < end; ++i)
                if (!binds_text::trim_blanks_left(lines[i]).empty()) after = i + 1;
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(after), text);
            // The insertion pushed the section's last line down by one, so the end must follow for
            // the remaining entries.
            ++end;
        }
    } else {
        // Separates the new section from existing text with one blank line, unless the file is
        // empty or already ends in one.
        if (!lines.empty() && !lines.back().empty()) lines.emplace_back();
        lines.push_back(header);
        for (const auto& entry : entries) lines.push_back(entry.second);
    }
    binds_text::write_lines(path, lines);
}

// --- Game Boy ---

const char* const kGbActionName[8] = {"up", "down", "left", "right", "a", "b", "start", "select"};
// Slot 0 and slot 1 of each action, in the order of kGbActionName. A 0 means the slot has no key,
// as in slot 1 of start.
constexpr int kGbDefaults[8][2] = {{82, 26}, {81, 22}, {80, 4}, {79, 7}, {29, 13}, {27, 14}, {40, 0}, {42, 229}};

int s_gb_binds[8][2];
bool s_gb_binds_init = false;

// Clears the key from every place except the given one, so that one key drives at most one action.
// Code 0 is left alone because any number of slots may be unbound at once.
void gb_take_key(int code, int action, int slot) {
    if (code == 0) return;
    for (int a = 0; a < 8; ++a)
        for (int s = 0; s < 2; ++s)
            if ((a != action || s != slot) && s_gb_binds[a][s] == code) s_gb_binds[a][s] = 0;
}

std::string gb_line_name(int action, int slot) {
    return std::string("keyboard.") + kGbActionName[action] + "." + std::to_string(slot);
}

// Replaces the first line that sets each of the 16 names, such as "keyboard.up.0=key:82", and
// appends names not found. Without a path the change stays in memory.
void gb_write_prefs(const char* path) {
    if (!path) return;
    std::vector<std::string> lines = binds_text::split_whole(path, true);
    for (int a = 0; a < 8; ++a)
        for (int s = 0; s < 2; ++s) {
            const std::string name = gb_line_name(a, s);
            const std::string text =
                s_gb_binds[a][s] ? name + "=key:" + std::to_string(s_gb_binds[a][s]) : name + "=none";
            bool replaced = false;
            for (std::string& line : lines)
                if (line_sets(line, name)) {
                    line = text;
                    replaced = true;
                    break;
                }
            if (!replaced) lines.push_back(text);
        }
    binds_text::write_lines(path, lines);
}

void gb_ensure(const char* path) {
    if (!s_gb_binds_init) pui_gb_binds_init(path);
}

// Among the places holding the key: a place for which it is not the default
// first, then slot 0 before slot 1, then the lower action.
void gb_resolve_duplicates() {
    for (int a = 0; a < 8; ++a)
        for (int s = 0; s < 2; ++s) {
            const int key = s_gb_binds[a][s];
            if (!key) continue;
            int best_a = -1, best_s = -1;
            // The first pass looks at places where the key is not the default, so a choice from
            // the file beats a default left standing. If the file gives 82 to slot 0 of a, up also
            // holds it by default; a keeps it and up's slot 0 becomes 0.
            for (int rank_default = 0; rank_default < 2 && best_a < 0; ++rank_default)
                for (int ss = 0; ss < 2 && best_a < 0; ++ss)
                    for (int aa = 0; aa < 8 && best_a < 0; ++aa)
                        if (s_gb_binds[aa][ss] == key && (kGbDefaults[aa][ss] == key) == (rank_default == 1)) {
                            best_a = aa;
                            best_s = ss;
                        }
            gb_take_key(key, best_a, best_s);
        }
}

}  // namespace

// --- Genesis interface ---

void pui_genesis_binds_init(const char* path) {
    // Defaults go in first, so a missing file or a missing line leaves usable bindings.
    for (int p = 0; p < 4; ++p) gen_defaults_of(p);
    s_init = true;
    std::vector<std::string> raw;
    if (!binds_text::read_lines(gen_file(path), 512, &raw)) return;
    int player = -1;
    for (const std::string& piece : raw) {
        const std::string line =
            binds_text::trim_blanks_left(binds_text::trim_space_right(piece));  // blanks, tabs, CR, LF
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        if (line[0] == '[') {
            const size_t close = line.find(']');
            if (close == std::string::npos) continue;
            const std::string name = line.substr(1, close - 1);
            // Any other section header ends the current player's section, so the lines below it
            // are skipped by the player < 0 test.
            player = -1;
            for (int p = 0; p < 4; ++p)
                if (name == "input.p" + std::to_string(p + 1)) player = p;
            continue;
        }
        const size_t eq = line.find('=');
        if (eq == std::string::npos || player < 0) continue;
        const std::string key = binds_text::trim_blanks_left(binds_text::trim_blanks_right(line.substr(0, eq)));
        const std::string value = binds_text::trim_blanks_left(line.substr(eq + 1));
        const bool is_key = key.rfind("key.", 0) == 0;
        const bool is_pad = key.rfind("pad.", 0) == 0;
        if (!is_key && !is_pad) continue;
        const int button = gen_button_by_name(key.c_str() + 4);
        if (button < 0) continue;
        if (is_key) {
            s_key[player][button] = static_cast<int>(std::strtol(value.c_str(), nullptr, 10));
            continue;
        }
        // An unrecognised value, "none" included, leaves this empty entry and so unbinds the
        // input.
        PadEntry e{0, 0, 0};
        if (value.rfind("button:", 0) == 0) {
            e = {1, static_cast<int>(std::strtol(value.c_str() + 7, nullptr, 10)), 0};
        } else if (value.rfind("axis:", 0) == 0) {
            // The direction follows the last colon: "axis:2:-" gives index 2 and sign -1, since
            // strtol stops at the second colon. Anything but '-' counts as positive.
            const size_t colon = value.rfind(':');
            const char dir = colon + 1 < value.size() ? value[colon + 1] : 0;
            e = {2, static_cast<int>(std::strtol(value.c_str() + 5, nullptr, 10)), dir == '-' ? -1 : 1};
        }
        s_pad[player][button] = e;
    }
}

int pui_genesis_binds_get_key(const char* path, int player, int button) {
    gen_ensure(path);
    return gen_in_range(player, button) ? s_key[player][button] : 0;
}

int pui_genesis_binds_get_pad(const char* path, int player, int button, int* kind, int* index, int* sign) {
    gen_ensure(path);
    // Out-of-range requests report an unbound input instead of reading past the table. Each output
    // pointer may be null.
    const PadEntry e = gen_in_range(player, button) ? s_pad[player][button] : PadEntry{0, 0, 0};
    if (kind) *kind = e.kind;
    if (index) *index = e.index;
    if (sign) *sign = e.sign;
    return e.sign;
}

void pui_genesis_binds_set_key(const char* path, int player, int button, int code) {
    gen_ensure(path);
    if (!gen_in_range(player, button)) return;
    s_key[player][button] = code;
    gen_write_player(gen_file(path), player);
}

void pui_genesis_binds_set_pad(const char* path, int player, int button, int type, int index, int direction) {
    gen_ensure(path);
    if (!gen_in_range(player, button)) return;
    // The sign is normalised here: a direction of 0 counts as positive for an axis, and other
    // types store 0.
    s_pad[player][button] = {type, index, type == 2 ? (direction < 0 ? -1 : 1) : 0};
    gen_write_player(gen_file(path), player);
}

void pui_genesis_binds_reset(const char* path, int player) {
    gen_ensure(path);
    if (player < 0 || player > 3) return;
    gen_defaults_of(player);
    gen_write_player(gen_file(path), player);
}

int gen_button_by_name(const char* name) {
    if (!name) return -1;
    for (int b = 0; b < 12; ++b)
        if (std::strcmp(name, kGenKeyName[b]) == 0) return b;
    return -1;
}

// --- GB interface ---

void pui_gb_binds_init(const char* path) {
    for (int a = 0; a < 8; ++a)
        for (int s = 0; s < 2; ++s) s_gb_binds[a][s] = kGbDefaults[a][s];
    std::vector<std::string> raw;
    // A null path skips the file but still leaves the defaults loaded and the store marked as
    // ready.
    if (path && binds_text::read_lines(path, 256, &raw)) {
        for (const std::string& piece : raw) {
            const std::string line = binds_text::trim_blanks_left(piece);
            if (line.empty() || line[0] == '#' || line[0] == ';') continue;
            const size_t eq = line.find('=');
            if (eq == std::string::npos) continue;
            const std::string key = binds_text::trim_space_right(line.substr(0, eq));
            const std::string value = binds_text::trim_space_right(binds_text::trim_blanks_left(line.substr(eq + 1)));
            for (int a = 0; a < 8; ++a)
                for (int s = 0; s < 2; ++s) {
                    if (key != gb_line_name(a, s)) continue;
                    // Text after "key:" that is not a number yields 0 from strtol, which unbinds
                    // the slot. Values of other forms keep the default.
                    if (value.rfind("key:", 0) == 0)
                        s_gb_binds[a][s] = static_cast<int>(std::strtol(value.c_str() + 4, nullptr, 10));
                    else if (value == "none")
                        s_gb_binds[a][s] = 0;
                }
        }
    }
    // Has to wait until the whole file is read, because a later line can give a key away that an
    // earlier one or a default holds.
    gb_resolve_duplicates();
    s_gb_binds_init = true;
}

int pui_gb_binds_get_slot(const char* path, int action, int slot) {
    gb_ensure(path);
    if (action < 0 || action > 7 || slot < 0 || slot > 1) return 0;
    return s_gb_binds[action][slot];
}

int pui_gb_binds_get(const char* path, int action) { return pui_gb_binds_get_slot(path, action, 0); }

void pui_gb_binds_set_slot(const char* path, int action, int slot, int code) {
    gb_ensure(path);
    // Code 0 is accepted and unbinds the slot; codes above 511 are refused without touching the
    // file.
    if (action < 0 || action > 7 || slot < 0 || slot > 1 || code < 0 || code > 511) return;
    gb_take_key(code, action, slot);
    s_gb_binds[action][slot] = code;
    gb_write_prefs(path);
}

void pui_gb_binds_set(const char* path, int action, int code) { pui_gb_binds_set_slot(path, action, 0, code); }

void pui_gb_binds_reset(const char* path) {
    gb_ensure(path);
    for (int a = 0; a < 8; ++a)
        for (int s = 0; s < 2; ++s) s_gb_binds[a][s] = kGbDefaults[a][s];
    gb_write_prefs(path);
}
