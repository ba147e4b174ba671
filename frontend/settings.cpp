/*
 * Reads and writes a sectioned "key = value" text file over a settings record. Loading trims each
 * line, remembers the last section header and hands every pair to apply_key, which picks the field
 * by section and key and leaves it alone when the value does not read. Saving builds the whole
 * text in memory and replaces the file in one step. The writer's section and key names have to
 * match those the reader looks for, or a saved value is ignored on the next load.
 */
#include "frontend/settings.h"

#include <cerrno>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "files/save_atomic.h"
#include "runtime/cart_files.h"

namespace {

constexpr size_t kLinePiece = 512;  // lines are read in pieces of at most 511 characters

enum class Section { None, Display, Audio, Input, Launcher, Fds, Game, KeyPlayer, PadPlayer, KeyShortcuts, PadShortcuts };

struct SectionState {
    Section section = Section::None;
    int player = 0;
};

// Works in place: trailing white space is overwritten with terminators and the result points into
// s, so s must be writable and outlive it. The casts matter because isspace is undefined for
// negative char values.
char* trim(char* s) {
    while (std::isspace(static_cast<unsigned char>(*s))) ++s;
    size_t n = std::strlen(s);
    while (n > 0 && std::isspace(static_cast<unsigned char>(s[n - 1]))) s[--n] = '\0';
    return s;
}

// Takes the text after '[' and cuts it at ']'. The names in the table match in any letter case,
// but the "Keyboard." and "Gamepad." prefixes and the player names must match exactly. An unknown
// name gives Section::None, so the keys below it are skipped until the next header.
SectionState parse_section(char* name) {
    if (char* close = std::strchr(name, ']')) *close = '\0';
    struct Named {
        const char* name;
        Section section;
    };
    static const Named kNamed[] = {{"Display", Section::Display}, {"Audio", Section::Audio},
                                   {"Input", Section::Input},     {"Launcher", Section::Launcher},
                                   {"FDS", Section::Fds},         {"Game", Section::Game}};
    for (const Named& n : kNamed)
        if (eq_ci(name, n.name)) return {n.section, 0};

    bool keys = false;
    const char* rest = nullptr;
    if (std::strncmp(name, "Keyboard.", 9) == 0) {
        keys = true;
        rest = name + 9;
    } else if (std::strncmp(name, "Gamepad.", 8) == 0) {
        rest = name + 8;
    } else {
        return {};
    }
    if (eq_ci(rest, "Shortcuts")) return {keys ? Section::KeyShortcuts : Section::PadShortcuts, 0};
    // Players are counted from 0 here: "Gamepad.Player2" becomes PadPlayer with player 1.
    if (std::strcmp(rest, "Player1") == 0) return {keys ? Section::KeyPlayer : Section::PadPlayer, 0};
    if (std::strcmp(rest, "Player2") == 0) return {keys ? Section::KeyPlayer : Section::PadPlayer, 1};
    return {};
}

// Asks name for indices 0 to 7 and returns the first match, or -1. A null name is harmless, since
// eq_ci matches null with nothing.
int index_of(const char* key, const char* (*name)(int)) {
    for (int i = 0; i < 8; ++i)
        if (eq_ci(key, name(i))) return i;
    return -1;
}

// An "on" / "off" / "default" word of [FDS].
bool parse_tristate(const char* value, int8_t* out) {
    // An empty value reads as default, and a word that fits none of the three leaves *out
    // untouched.
    if (eq_ci(value, "on") || std::strcmp(value, "1") == 0) *out = 1;
    else if (eq_ci(value, "off") || std::strcmp(value, "0") == 0) *out = 0;
    else if (eq_ci(value, "default") || !*value) *out = -1;
    else return false;
    return true;
}

const char* tristate_text(int8_t v) { return v > 0 ? "on" : (v == 0 ? "off" : "default"); }

// Reads an integer into *field, clamped to lo..hi.
bool read_clamped(const char* value, int32_t* field, int32_t lo, int32_t hi) {
    int32_t v = 0;
    // Text that is no integer leaves the field alone, while a number out of range is pulled in: a
    // WindowScale of 12 is stored as 8.
    if (!parse_int(value, &v)) return false;
    *field = v < lo ? lo : (v > hi ? hi : v);
    return true;
}

// Reads an integer into *field as 0 or 1.
bool read_flag(const char* value, int32_t* field) {
    int32_t v = 0;
    if (!parse_int(value, &v)) return false;
    *field = v != 0;
    return true;
}

void copy_cut(char* dst, size_t size, const char* src) { std::snprintf(dst, size, "%s", src); }

// Applies one key of a known section. Returns false for a value that does
// not read; an unknown key is ignored and counts as read.
bool apply_key(ZizSettings* s, const SectionState& sec, const char* key, const char* value,
               const ZizSettingsExtension* ext) {
    ZizBindings& b = s->bindings;
    switch (sec.section) {
        // Keys before the first header or under an unknown one count as read, so they cause no
        // message.
        case Section::None: return true;
        case Section::Display:
            if (eq_ci(key, "WindowScale")) return read_clamped(value, &s->window_scale, 1, 8);
            if (eq_ci(key, "Fullscreen")) return read_clamped(value, &s->fullscreen, 0, 2);
            if (eq_ci(key, "IntegerScale")) return read_flag(value, &s->integer_scale);
            if (eq_ci(key, "LinearFilter")) return read_flag(value, &s->linear_filter);
            return true;
        case Section::Audio:
            if (eq_ci(key, "Enabled")) return read_flag(value, &s->audio_enabled);
            if (eq_ci(key, "Volume")) return read_clamped(value, &s->volume, 0, 100);
            return true;
        case Section::Input: {
            // Splits a key such as "Player2Deadzone" into p = 1 and the field "Deadzone". "Player"
            // must match in letter case, the field name need not.
            if (std::strncmp(key, "Player", 6) != 0 || (key[6] != '1' && key[6] != '2')) return true;
            const int p = key[6] - '1';
            const char* field = key + 7;
            if (eq_ci(field, "Source")) return read_clamped(value, &b.source[p], 0, 2);
            if (eq_ci(field, "Deadzone")) return read_clamped(value, &b.deadzone[p], 0, 100);
            if (eq_ci(field, "Device")) copy_cut(b.device[p], sizeof b.device[p], value);
            return true;
        }
        case Section::Launcher:
            if (eq_ci(key, "SkipLauncher")) return read_flag(value, &s->skip_launcher);
            return true;
        case Section::Fds:
            if (eq_ci(key, "AutoSwap")) return parse_tristate(value, &s->fds_auto_swap);
            if (eq_ci(key, "FastLoad")) return parse_tristate(value, &s->fds_fast_load);
            if (eq_ci(key, "Bios")) copy_cut(s->bios, sizeof s->bios, value);
            return true;
        case Section::Game:
            if (eq_ci(key, "ViewMode")) return read_clamped(value, &s->view_mode, 0, 2);
            // The extension's load returns nothing, so a value it cannot use is not reported by
            // ziz_settings_load.
            if (ext && ext->load) ext->load(ext->ctx, key, value);
            return true;
        case Section::KeyPlayer:
        case Section::PadPlayer: {
            const int i = index_of(key, ziz_button_key);
            if (i < 0) return true;
            ZizBinding& bind = b.button[sec.player][i];
            // One binding row holds both a key and a controller code; the section decides which
            // half is parsed, and the other half stays as it was.
            return sec.section == Section::KeyPlayer ? ziz_key_parse(value, &bind.key) : ziz_pad_parse(value, &bind.pad);
        }
        case Section::KeyShortcuts:
        case Section::PadShortcuts: {
            const int i = index_of(key, ziz_shortcut_key);
            if (i < 0) return true;
            ZizBinding& bind = b.shortcut[i];
            return sec.section == Section::KeyShortcuts ? ziz_key_parse(value, &bind.key)
                                                        : ziz_pad_parse(value, &bind.pad);
        }
    }
    return true;
}

// Called twice for the same rows, once for the keyboard half and once for the controller half,
// under separate headers.
void write_bindings(FILE* f, const ZizBinding* rows, int count, const char* (*name)(int), bool keys) {
    char text[96];
    for (int i = 0; i < count; ++i) {
        if (keys) ziz_key_text(rows[i].key, text, sizeof text);
        else ziz_pad_text(rows[i].pad, text, sizeof text);
        std::fprintf(f, "%s = %s\n", name(i), text);
    }
}

// Every header and key written here needs its counterpart in parse_section and apply_key. Lines
// starting with '#' are for the reader of the file and are skipped on load.
void write_settings(FILE* f, const ZizSettings* s, const ZizSettingsExtension* ext) {
    const ZizBindings& b = s->bindings;
    std::fputs("# ZOVOzaviv cycle-backend settings: the launcher, the in-game menu and the\n"
               "# window write this file. Keys are SDL key and controller names.\n",
               f);
    std::fprintf(f, "[Display]\nWindowScale = %d\nFullscreen = %d\nIntegerScale = %d\nLinearFilter = %d\n",
                 s->window_scale, s->fullscreen, s->integer_scale, s->linear_filter);
    std::fprintf(f, "[Audio]\nEnabled = %d\nVolume = %d\n", s->audio_enabled, s->volume);
    std::fputs("[Input]\n", f);
    for (int p = 0; p < 2; ++p)
        std::fprintf(f, "Player%dSource = %d\nPlayer%dDevice = %s\nPlayer%dDeadzone = %d\n", p + 1, b.source[p], p + 1,
                     b.device[p], p + 1, b.deadzone[p]);
    std::fprintf(f, "[Launcher]\nSkipLauncher = %d\n", s->skip_launcher);
    std::fputs("[FDS]\n# on, off, or default (the game's own setting)\n", f);
    std::fprintf(f, "%s = %s\n", "AutoSwap", tristate_text(s->fds_auto_swap));
    std::fprintf(f, "%s = %s\n", "FastLoad", tristate_text(s->fds_fast_load));
    std::fprintf(f,
                 "# the FDS BIOS file, any name (checked by size and CRC); empty: the launcher asks for it\n"
                 "Bios = %s\n",
                 s->bios);
    for (int p = 0; p < 2; ++p) {
        std::fprintf(f, "[Keyboard.Player%d]\n", p + 1);
        write_bindings(f, b.button[p], kZizButtonCount, ziz_button_key, true);
        std::fprintf(f, "[Gamepad.Player%d]\n", p + 1);
        write_bindings(f, b.button[p], kZizButtonCount, ziz_button_key, false);
    }
    std::fputs("[Keyboard.Shortcuts]\n", f);
    write_bindings(f, b.shortcut, kZizShortcutCount, ziz_shortcut_key, true);
    std::fputs("[Gamepad.Shortcuts]\n", f);
    write_bindings(f, b.shortcut, kZizShortcutCount, ziz_shortcut_key, false);
    // [Game] comes last because the extension appends its lines right after it; a header in
    // between would send them to another section.
    std::fprintf(f, "[Game]\nViewMode = %d\n", s->view_mode);
    if (ext && ext->save) ext->save(ext->ctx, f);
}

}  // namespace

// Null equals nothing, not even another null.
bool eq_ci(const char* a, const char* b) { return a && b && strcasecmp(a, b) == 0; }

bool parse_int(const char* text, int32_t* value) {
    if (!text || !value) return false;
    const char* p = text;
    while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    const char* digits = p + ((*p == '+' || *p == '-') ? 1 : 0);
    // strtol reports no error for text without digits, so an empty value or a lone sign would
    // otherwise pass as 0.
    if (!std::isdigit(static_cast<unsigned char>(*digits))) return false;
    // strtol sets errno on overflow but does not clear it on success, so an older ERANGE would
    // make a good number fail.
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(p, &end, 10);
    // Where long has 64 bits, 3000000000 raises no ERANGE and is caught by the int32_t limits
    // instead.
    if (errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return false;
    while (std::isspace(static_cast<unsigned char>(*end))) ++end;
    // Refuses leftovers after the number, such as "12px".
    if (*end) return false;
    *value = static_cast<int32_t>(v);
    return true;
}

void ziz_settings_default(ZizSettings* s) {
    if (!s) return;
    *s = {};
    s->window_scale = 3;
    s->fullscreen = 0;
    s->integer_scale = 1;
    s->linear_filter = 0;
    s->audio_enabled = 1;
    s->volume = 100;
    s->skip_launcher = 0;
    s->view_mode = 0;
    s->fds_auto_swap = -1;
    s->fds_fast_load = -1;
    // Comes after the record has been zeroed, which would otherwise wipe the bindings.
    ziz_bindings_default(&s->bindings);
}

const char* ziz_settings_default_path() {
    // Each call rewrites this buffer, so a caller must not free the result or share it between
    // threads calling at once.
    static char path[1024];
    char folder[900];
    ziz_program_folder(folder, sizeof folder);
    std::snprintf(path, sizeof path, "%s/config.ini", folder);
    return path;
}

// Does not reset the record first: keys absent from the file keep what the caller put there,
// normally the defaults.
bool ziz_settings_load(ZizSettings* s, const char* path, FILE* messages, const ZizSettingsExtension* ext) {
    if (!s || !path) return false;
    FILE* f = std::fopen(path, "r");
    if (!f) return false;
    char piece[kLinePiece];
    int line = 0;
    SectionState sec;
    while (std::fgets(piece, sizeof piece, f)) {
        ++line;
        char* text = trim(piece);
        // A '#' or ';' starts a comment only at the beginning of a line; after a value it belongs
        // to the value.
        if (!*text || *text == '#' || *text == ';') continue;
        if (*text == '[') {
            sec = parse_section(text + 1);
            continue;
        }
        // Splits at the first '=', so the value may hold more of them: "Bios = a=b" gives "a=b".
        char* eq = std::strchr(text, '=');
        if (!eq) continue;
        *eq = '\0';
        const char* key = trim(text);
        const char* value = trim(eq + 1);
        if (!apply_key(s, sec, key, value, ext) && messages)
            std::fprintf(messages, "%s:%d: cannot read %s = %s (kept the default)\n", path, line, key, value);
    }
    std::fclose(f);
    return true;
}

bool ziz_settings_save(const ZizSettings* s, const char* path, const ZizSettingsExtension* ext) {
    if (!s || !path) return false;
    char* data = nullptr;
    size_t size = 0;
    // Collecting the text in memory means that a failure while formatting is noticed before the
    // old file is touched.
    FILE* f = open_memstream(&data, &size);
    if (!f) return false;
    write_settings(f, s, ext);
    // The two results are taken separately so that the stream is closed even after a failed flush.
    // fclose frees the stream but not its buffer, which is why data is freed below.
    const bool written = std::fflush(f) == 0 && !std::ferror(f);
    const bool closed = std::fclose(f) == 0;
    const bool ok = written && closed && save_atomic(path, data, size) == 1;
    std::free(data);
    return ok;
}
