/*
 * Carries a fixed table of settings between the settings record and the game's ini file, for one
 * platform only. A table row ties a section and key to a field's offset, a value range, a text
 * form and an optional switch in the game info that must be on for the row to count. Loading walks
 * the file's lines and stores the values that parse, so a field without a valid line keeps what it
 * held before the call. Saving compares the record with an earlier copy and writes just the rows
 * that differ, so that copy has to be taken before the settings are changed.
 */
#include "launcher/launcher_settings.h"

#include <strings.h>

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "launcher/ini_writer.h"
#include "launcher/launch_files.h"
#include "launcher/launcher_api.h"

namespace {

// Picks how a value is read and written. kInteger and kBoolean are saved as numbers, kText as it
// stands, and the last three through fixed names.
enum Kind { kInteger, kBoolean, kText, kOutputMethod, kVsync, kDisplayAspect };
// Negative because 0 is a valid offset.
constexpr ptrdiff_t kNoGate = -1;

// Fields are reached by offset so that one loop can serve all rows. Except for kText, the field
// must be an int32_t, as it is read and written as one.
struct LauncherSettingDef {
    const char* section;
    const char* key;
    size_t field;  // offset in PlinthLauncherCSettings
    size_t size;   // bytes of the field (a text's buffer size)
    ptrdiff_t gate;  // offset of the game info's int32 "offered" switch, or kNoGate
    Kind kind;
    // Inclusive. Loading applies them to numbers, saving to all kinds but kText, which ignores
    // them.
    int min, max;
};

// Expands to two initialisers, field and size, which is why a row shows fewer entries than the
// struct has members.
#define LS_INT(name) offsetof(PlinthLauncherCSettings, name), sizeof(int32_t)
#define LS_TEXT(name) offsetof(PlinthLauncherCSettings, name), sizeof(PlinthLauncherCSettings::name)
// Signed, to share the gate member with kNoGate.
#define LS_GATE(name) static_cast<ptrdiff_t>(offsetof(PlinthLauncherCGameInfo, name))

// A new row is picked up by both load and save. Its gate must name an int32_t member, and its
// section and key pair must be unique, since loading stops at the first row that applies.
const LauncherSettingDef kSettings[] = {
    {"Graphics", "WindowScale", LS_INT(window_scale), kNoGate, kInteger, 1, 8},
    {"Graphics", "Fullscreen", LS_INT(fullscreen), kNoGate, kInteger, 0, 2},
    {"Graphics", "IgnoreAspectRatio", LS_INT(ignore_aspect_ratio), kNoGate, kBoolean, 0, 1},
    {"Graphics", "LinearFiltering", LS_INT(linear_filtering), kNoGate, kBoolean, 0, 1},
    {"Graphics", "OutputMethod", LS_INT(output_method), kNoGate, kOutputMethod, 0, 2},
    {"Graphics", "Shader", LS_TEXT(shader_path), LS_GATE(shader_offered), kText, 0, 0},
    {"Graphics", "DisplayAspect", LS_INT(display_aspect), LS_GATE(display_aspect_offered), kDisplayAspect, 0, 2},
    {"Graphics", "FrameBlend", LS_INT(frame_blend), LS_GATE(frame_blend_offered), kBoolean, 0, 1},
    {"Graphics", "VSync", LS_INT(vsync), LS_GATE(vsync_offered), kVsync, 1, 3},
    {"Graphics", "Renderer", LS_TEXT(renderer_id), LS_GATE(renderer_offered), kText, 0, 0},
    {"Sound", "EnableAudio", LS_INT(audio_enabled), kNoGate, kBoolean, 0, 1},
    {"Sound", "AudioFreq", LS_INT(audio_rate), kNoGate, kInteger, 8000, 96000},
    {"Sound", "Volume", LS_INT(volume), kNoGate, kInteger, 0, 100},
    {"Sound", "Msu1Enabled", LS_INT(msu1_enabled), LS_GATE(msu1_offered), kBoolean, 0, 1},
    {"Sound", "Msu1Dir", LS_TEXT(msu1_dir), LS_GATE(msu1_offered), kText, 0, 0},
    {"General", "SkipLauncher", LS_INT(skip_launcher), kNoGate, kBoolean, 0, 1},
    {"General", "RunAhead", LS_INT(run_ahead), LS_GATE(run_ahead_offered), kInteger, 0, 4},
    {"Rewind", "Enabled", LS_INT(rewind_enabled), LS_GATE(rewind_offered), kBoolean, 0, 1},
    {"Rewind", "Depth", LS_INT(rewind_depth), LS_GATE(rewind_offered), kInteger, 1, 600},
    {"Rewind", "Interval", LS_INT(rewind_interval), LS_GATE(rewind_offered), kInteger, 1, 60},
    {"Controller", "SourceP1", LS_INT(player_source[0]), kNoGate, kInteger, 0, 2},
    {"Controller", "SourceP2", LS_INT(player_source[1]), kNoGate, kInteger, 0, 2},
    {"GamepadMap", "Deadzone", LS_INT(deadzone[0]), kNoGate, kInteger, 0, 100},
    {"GamepadMap", "DeadzoneP2", LS_INT(deadzone[1]), kNoGate, kInteger, 0, 100},
    {"Controller", "GuidP1", LS_TEXT(pad_guid[0]), kNoGate, kText, 0, 0},
    {"Controller", "GuidP2", LS_TEXT(pad_guid[1]), kNoGate, kText, 0, 0},
};
// Has to be changed along with the table, or the build stops here.
static_assert(std::size(kSettings) == 26);

#undef LS_INT
#undef LS_TEXT
#undef LS_GATE

// The names of the enumerated kinds, by value.
struct Name {
    const char* text;
    int value;
};
// Names are the accepted form here, so a plain "2" in the file is ignored.
const Name kOutputMethodNames[] = {{"SDL", 0}, {"SDL-Software", 1}, {"OpenGL", 2}};
// The file's text and the stored value differ: "0" is stored as 2 and "1" as 1, while the texts
// "2" and "3" match nothing.
const Name kVsyncNames[] = {{"adaptive", 3}, {"0", 2}, {"false", 2}, {"1", 1}, {"true", 1}};
// Three spellings for each value; saving uses the first of each.
const Name kAspectNames[] = {{"4:3", 0},          {"CRT", 0}, {"0", 0}, {"8:7", 1},         {"SquarePixels", 1},
                             {"1", 1},            {"1:1", 2}, {"SquareFrame", 2}, {"2", 2}};

// gi must not be null for a gated row. Load and save ensure this by checking
// launcher_settings_supported first.
bool applies(const LauncherSettingDef& row, const PlinthLauncherCGameInfo* gi) {
    if (row.gate == kNoGate) return true;
    int32_t offered = 0;
    std::memcpy(&offered, reinterpret_cast<const char*>(gi) + row.gate, sizeof offered);
    return offered != 0;
}

// Not for kText rows, whose field is a character buffer.
int32_t* int_field(PlinthLauncherCSettings* s, const LauncherSettingDef& row) {
    return reinterpret_cast<int32_t*>(reinterpret_cast<char*>(s) + row.field);
}
int32_t int_value(const PlinthLauncherCSettings* s, const LauncherSettingDef& row) {
    int32_t v = 0;
    std::memcpy(&v, reinterpret_cast<const char*>(s) + row.field, sizeof v);
    return v;
}
const char* text_field(const PlinthLauncherCSettings* s, const LauncherSettingDef& row) {
    return reinterpret_cast<const char*>(s) + row.field;
}

std::string trim(const std::string& s) {
    const char* blanks = " \t\r\n\f\v";
    const size_t a = s.find_first_not_of(blanks);
    if (a == std::string::npos) return "";
    // A non-blank character is known to exist, so the second search cannot fail. For "  ab " a is
    // 2 and the last is 3, giving a length of 2.
    return s.substr(a, s.find_last_not_of(blanks) - a + 1);
}

// Ignores case and takes the first match; out stays untouched when nothing matches.
bool lookup(const Name* names, size_t count, const std::string& text, int32_t* out) {
    for (size_t i = 0; i < count; ++i)
        if (strcasecmp(names[i].text, text.c_str()) == 0) {
            *out = names[i].value;
            return true;
        }
    return false;
}

// A value that does not parse, fit or lie in range leaves the field as it was.
void store(PlinthLauncherCSettings* s, const LauncherSettingDef& row, std::string value) {
    if (row.kind == kText) {
        // The buffer must also hold the NUL, so a 64-byte field takes up to 63 bytes. Longer text
        // is dropped whole, since a shortened path or id would name something else.
        if (value.size() < row.size) std::memcpy(reinterpret_cast<char*>(s) + row.field, value.c_str(), value.size() + 1);
        return;
    }
    // Numbers and names may carry a trailing comment: "80 ; loud" becomes "80". The second trim
    // matters because launcher_parse_int refuses trailing blanks. Text returned above keeps '#'
    // and ';', which can occur in paths.
    const size_t comment = value.find_first_of("#;");
    if (comment != std::string::npos) value = trim(value.substr(0, comment));
    int32_t v = 0;
    long n = 0;
    bool ok = false;
    switch (row.kind) {
    case kInteger:
        ok = launcher_parse_int(value.c_str(), row.min, row.max, &n);
        // On failure n is still 0 and is not stored; on success the row's range fits an int32_t.
        v = int32_t(n);
        break;
    case kBoolean:
        if (strcasecmp(value.c_str(), "true") == 0) {
            v = 1;
            ok = true;
        } else if (strcasecmp(value.c_str(), "false") == 0) {
            v = 0;
            ok = true;
        } else {
            // Besides the two words, a number within the row's range is accepted, here 0 or 1.
            ok = launcher_parse_int(value.c_str(), row.min, row.max, &n);
            v = int32_t(n);
        }
        break;
    case kOutputMethod: ok = lookup(kOutputMethodNames, std::size(kOutputMethodNames), value, &v); break;
    case kVsync: ok = lookup(kVsyncNames, std::size(kVsyncNames), value, &v); break;
    case kDisplayAspect: ok = lookup(kAspectNames, std::size(kAspectNames), value, &v); break;
    case kText: break;
    }
    if (ok) *int_field(s, row) = v;
}

// Must produce text that store accepts for the same value, or a saved setting would be ignored at
// the next load. Booleans take the default branch and come out as 0 or 1.
std::string value_text(const LauncherSettingDef& row, int32_t v) {
    switch (row.kind) {
    case kOutputMethod: return v == 0 ? "SDL" : v == 1 ? "SDL-Software" : "OpenGL";
    // Value 2 is written as "0", the spelling that kVsyncNames maps back to 2.
    case kVsync: return v == 2 ? "0" : v == 3 ? "adaptive" : "1";
    case kDisplayAspect: return v == 0 ? "4:3" : v == 1 ? "8:7" : "1:1";
    default: return std::to_string(v);
    }
}

// Used by both load and save so that they work on the same file. The fallback name is relative to
// the current folder.
const char* config_file(const PlinthLauncherCGameInfo* gi) {
    return gi->config_path && gi->config_path[0] ? gi->config_path : "config.ini";
}

}  // namespace

// Accepts a null gi or platform and answers 0, which lets load and save use gi freely after this
// check.
int launcher_settings_supported(const PlinthLauncherCGameInfo* gi) {
    return gi && gi->platform && strcasecmp(gi->platform, "SUPER NINTENDO") == 0 ? 1 : 0;
}

void launcher_settings_load(PlinthLauncherCSettings* settings, const PlinthLauncherCGameInfo* gi) {
    if (!settings || !launcher_settings_supported(gi)) return;
    size_t size = 0;
    // Allocated with malloc, so it is released with std::free after the loop; an early return
    // added in between would leak it.
    char* text = read_whole(config_file(gi), &size);
    if (!text) return;
    std::string section;
    for (size_t start = 0; start < size;) {
        const char* newline = static_cast<const char*>(std::memchr(text + start, '\n', size - start));
        const size_t end = newline ? size_t(newline - text) : size;
        const size_t length = end - start;
        const char* first = text + start;
        // Moved on before any of the skips below, so a continue cannot repeat the same line.
        start = newline ? end + 1 : size;
        // Over 2047 bytes with its line end: the whole line is skipped. A
        // NUL ends the line's text.
        if (length > 2046) continue;
        const std::string line = trim(std::string(first, length).c_str());
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        if (line[0] == '[') {
            const size_t close = line.find(']');
            // A header without ']' empties the section name, so the keys below it match no row
            // until the next complete header. Keys above the first header are passed over in the
            // same way.
            section = close == std::string::npos ? "" : trim(line.substr(1, close - 1)).substr(0, 63);
            continue;
        }
        // The first '=' divides the line, so a text value may contain more of them.
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = trim(line.substr(0, eq));
        for (const LauncherSettingDef& row : kSettings) {
            if (strcasecmp(row.section, section.c_str()) != 0 || strcasecmp(row.key, key.c_str()) != 0 ||
                !applies(row, gi))
                continue;
            store(settings, row, trim(line.substr(eq + 1)));
            break;
        }
    }
    std::free(text);
}

void launcher_settings_save(const PlinthLauncherCSettings* now, const PlinthLauncherCSettings* before,
                            const PlinthLauncherCGameInfo* gi) {
    if (!now || !before || !launcher_settings_supported(gi)) return;
    const char* path = config_file(gi);
    for (const LauncherSettingDef& row : kSettings) {
        // A switched-off row is left out even if its field changed, so its line in the file stays
        // as it is.
        if (!applies(row, gi)) continue;
        if (row.kind == kText) {
            const char* a = text_field(now, row);
            const char* b = text_field(before, row);
            // The two memchr calls must come first: strcmp and strpbrk rely on a NUL inside the
            // buffer. A line break is refused because it would split the value into a second line
            // of the file.
            if (!std::memchr(a, 0, row.size) || !std::memchr(b, 0, row.size) || std::strcmp(a, b) == 0 ||
                std::strpbrk(a, "\r\n"))
                continue;
            launcher_ini_kv_write(path, row.section, row.key, a);
        } else {
            const int32_t v = int_value(now, row);
            // Volume going from 80 to 70 writes "Volume = 70"; going to 120 writes nothing and the
            // old line remains.
            if (v == int_value(before, row) || v < row.min || v > row.max) continue;
            launcher_ini_kv_write(path, row.section, row.key, value_text(row, v).c_str());
        }
    }
    // These two keys have no row in the table and are not read back by the load above. A first
    // player going from 1 to 2 gets "SourceP1 = 2" from the table and "EnableGamepad1 = true"
    // here.
    for (int p = 0; p < 2; ++p)
        if (now->player_source[p] != before->player_source[p])
            launcher_ini_kv_write(path, "GamepadMap", p == 0 ? "EnableGamepad1" : "EnableGamepad2",
                                  now->player_source[p] == 2 ? "true" : "false");
}
