// The gamepad binding store: input.ini beside a console's key file, with a
// default mapping and one profile per controller GUID. One generic store,
// parametrised by a per-console spec; the per-console functions bind one.
#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/binds_stores.h"
#include "launcher/binds_text.h"

using binds_text::copy;
using binds_text::cut;
using binds_text::lower;

namespace {

// Position is the button number and must match kPsxSources: "triangle", number 4, starts as "y".
// The first four are the d-pad, which heal_cardinals works on.
const char* const kPsxKeys[] = {"up",      "down",     "left",  "right",   "triangle", "circle",
                                "cross",   "square",   "l1",    "l2",      "r1",       "r2",
                                "l3",      "r3",       "start", "select",  "ls_up",    "ls_down",
                                "ls_left", "ls_right", "rs_up", "rs_down", "rs_left",  "rs_right"};
// SDL controller names; a trailing "-" or "+" picks one half of an axis, in the form
// pui_pad_binds_set builds.
const char* const kPsxSources[] = {
    "dpup",         "dpdown",      "dpleft",        "dpright",      "y",         "b",          "a",       "x",
    "leftshoulder", "lefttrigger", "rightshoulder", "righttrigger", "leftstick", "rightstick", "start",   "back",
    "lefty-",       "lefty+",      "leftx-",        "leftx+",       "righty-",   "righty+",    "rightx-", "rightx+"};
// Beginnings of lines that load looks for; a file with neither is rewritten. The null ends the
// list and must stay last.
const char* const kPsxProbes[] = {"ls_", "rs_", nullptr};

// "select" and "start" come before the letter buttons here, unlike the order
// pui_snes_pad_binds_index_from_ui maps from.
const char* const kSnesKeys[] = {"up", "down", "left", "right", "select", "start", "a", "b", "x", "y", "l", "r"};
const char* const kSnesSources[] = {"dpup", "dpdown", "dpleft", "dpright", "back",         "start",
                                    "b",    "a",      "y",      "x",       "leftshoulder", "rightshoulder"};

const char* const kN64Keys[] = {"a",         "b",          "z",        "start",      "dpad_up",    "dpad_down",
                                "dpad_left", "dpad_right", "l",        "r",          "c_up",       "c_down",
                                "c_left",    "c_right",    "stick_up", "stick_down", "stick_left", "stick_right"};
const char* const kN64Sources[] = {"a",       "b",       "lefttrigger+", "start",         "dpup",    "dpdown",
                                   "dpleft",  "dpright", "leftshoulder", "rightshoulder", "righty-", "righty+",
                                   "rightx-", "rightx+", "lefty-",       "lefty+",        "leftx-",  "leftx+"};

// Goes in when write_ini finds nothing in the file to keep; on later writes these lines are
// carried over like a user's own.
const char kPsxSeed[] =
    "; PSXPlinth input mapping. PSX buttons are active when any listed\n"
    "; source is pressed. Per-device overrides live in [mapping.<guid>].\n"
    "; [gamepads] lists previously used pads (guid = display name).\n"
    "\n"
    "[controller]\n"
    "enabled = true\n"
    "device = 0\n"
    "deadzone = 3277\n"
    "\n";
const char kSnesSeed[] =
    "; snesplinth input mapping. A SNES button is active when any listed\n"
    "; source is pressed. Per-device overrides live in [mapping.<guid>],\n"
    "; keyed by SDL joystick GUID so each controller keeps its own layout.\n"
    "; [gamepads] lists previously used pads (guid = display name).\n"
    "\n";
const char kN64Seed[] =
    "; n64kiln input mapping. An N64 input is active when its listed source is\n"
    "; pressed. Per-device overrides live in [mapping.<guid>], keyed by SDL\n"
    "; joystick GUID so each controller keeps its own layout.\n"
    "; [gamepads] lists previously used pads (guid = display name).\n"
    "; Keyboard binds are NOT here \xE2\x80\x94 they stay in the runners' own input.cfg.\n"
    "\n";

// A store with a null spec is free. Once given to a spec it stays with it, so there is room for
// PUI_PAD_MAX_STORES specs in one run.
PuiPadBindStore s_stores[PUI_PAD_MAX_STORES];

// Both the spec's arrays and the fixed binds arrays are indexed by button, so loops stop at the
// smaller size.
int button_limit(const PuiPadBindSpec* spec) { return std::min(spec->button_count, kPuiPadMaxButtons); }

bool empty(const char* s) { return !s || !s[0]; }

// Finds the store by the spec's address, not its contents, so a copy of a spec would claim a store
// of its own. With none free it reports the fact and returns null, and the callers then do nothing
// or give a default answer.
PuiPadBindStore* store_of(const PuiPadBindSpec* spec) {
    if (!spec) return nullptr;
    for (PuiPadBindStore& s : s_stores)
        if (s.spec == spec) return &s;
    for (PuiPadBindStore& s : s_stores) {
        if (s.spec) continue;
        std::memset(&s, 0, sizeof s);
        s.spec = spec;
        return &s;
    }
    std::fprintf(stderr, "[pad_binds] no free store for spec %p \xE2\x80\x94 raise PUI_PAD_MAX_STORES\n",
                 static_cast<const void*>(spec));
    return nullptr;
}

// Compared on the stored length, so an over-long GUID finds the profile it
// was stored as.
PuiPadMap* find_map(PuiPadBindStore* st, const char* guid) {
    if (empty(guid)) return nullptr;
    // Has to cut at the same length as PuiPadMap's guid field, or an over-long GUID would miss its
    // profile and alloc_map would claim a second one. The comparison is case-sensitive.
    char key[40];
    copy(key, sizeof key, guid);
    for (PuiPadMap& m : st->maps)
        if (m.used && std::strcmp(m.guid, key) == 0) return &m;
    return nullptr;
}

// Returns the GUID's profile or claims the first free one, so a second call gives the same
// profile. An empty GUID or a full table gives null, and the caller gives up.
PuiPadMap* alloc_map(PuiPadBindStore* st, const char* guid) {
    if (empty(guid)) return nullptr;
    if (PuiPadMap* m = find_map(st, guid)) return m;
    for (PuiPadMap& m : st->maps) {
        if (m.used) continue;
        std::memset(&m, 0, sizeof m);
        m.used = 1;
        copy(m.guid, sizeof m.guid, guid);
        m.deadzone = st->spec->default_deadzone;
        for (int b = 0; b < button_limit(st->spec); ++b) {
            // The built-in default goes in first and the store's [mapping] bind replaces it if
            // there is one, so a new profile takes no empty bind from [mapping].
            copy(m.binds[b], sizeof m.binds[b], st->spec->default_binds[b]);
            if (st->binds[b][0]) copy(m.binds[b], sizeof m.binds[b], st->binds[b]);
        }
        return &m;
    }
    return nullptr;
}

int clamp_pct(int v) { return std::clamp(v, 0, 100); }

// Keeps the first source of a comma list: "a = DPUP, x" stores "dpup". "none" and "disabled" store
// an empty string, and a key the spec doesn't have changes nothing.
void parse_mapping_line(const PuiPadBindSpec* spec, char (*binds)[48], const std::string& key,
                        const std::string& value) {
    const std::string k = lower(cut(key, 31));
    for (int b = 0; b < button_limit(spec); ++b) {
        if (k != spec->key_names[b]) continue;
        std::string v = cut(value, 47);
        const size_t comma = v.find(',');
        if (comma != std::string::npos) v.resize(comma);
        v = lower(binds_text::trim_space(v));
        if (v == "none" || v == "disabled") v.clear();
        copy(binds[b], 48, v.c_str());
        return;
    }
}

// A direction bound to another direction's default, while that direction
// still holds it, gets its own default back.
bool heal_cardinals(const PuiPadBindSpec* spec, char (*binds)[48]) {
    // On PSX with up and down both "dpdown", up goes back to "dpup". If down holds "dpup" instead,
    // the two were swapped and both stay, since down no longer holds its default.
    const int first = spec->cardinal_first;
    const int last = std::min({first + spec->cardinal_count, spec->button_count, kPuiPadMaxButtons});
    bool changed = false;
    for (int d = first; d < last; ++d) {
        const char* own = spec->default_binds[d];
        if (!binds[d][0] || std::strcmp(binds[d], own) == 0) continue;
        for (int e = first; e < last; ++e) {
            if (e == d) continue;
            if (std::strcmp(spec->default_binds[e], binds[d]) == 0 && std::strcmp(binds[e], binds[d]) == 0) {
                copy(binds[d], 48, own);
                changed = true;
                break;
            }
        }
    }
    return changed;
}

// 11 is the length of "name_custom", so that line lines up with the buttons even if their names
// are shorter.
int key_column(const PuiPadBindSpec* spec) {
    if (spec->key_width > 0) return spec->key_width;
    size_t w = 11;
    for (int b = 0; b < button_limit(spec); ++b) w = std::max(w, std::strlen(spec->key_names[b]));
    return static_cast<int>(w);
}

// Lower-cased, so "[Mapping.AB]" also counts and its GUID is taken as "ab".
std::string section_name(const std::string& line) { return lower(cut(binds_text::header_text(line), 95)); }

// The sections that write_ini drops and builds anew from memory; others belong to someone else and
// are copied.
bool own_section(const std::string& name) {
    return name == "mapping" || name == "gamepads" || name.rfind("mapping.", 0) == 0;
}

// The key is padded to width, so with 11 "up" is followed by nine spaces and then " = ". A longer
// key isn't cut to the width but pushes the sign to the right.
std::string format_line(int width, const char* key, const char* value) {
    char buf[128];
    std::snprintf(buf, sizeof buf, "%-*s = %s\n", width, key, value);
    return buf;
}

std::string format_int_line(int width, const char* key, int value) {
    char buf[128];
    std::snprintf(buf, sizeof buf, "%-*s = %d\n", width, key, value);
    return buf;
}

// Reads the file again before writing, to keep foreign sections and the comments in them. The
// store's own sections come from memory and go to the end, whatever place they had.
void write_ini(PuiPadBindStore* st, const char* path) {
    const PuiPadBindSpec* spec = st->spec;
    const int width = key_column(spec);
    std::vector<std::string> kept;
    // True at the start, so comments above the first header are kept.
    bool keep = true;
    for (const std::string& line : binds_text::split_whole(path, false)) {
        if (line.empty()) continue;
        const std::string body = binds_text::trim_blanks_left(line);
        // Holds from one header to the next, so comments inside an own section go with it.
        if (!body.empty() && body[0] == '[') keep = !own_section(section_name(body));
        if (keep) kept.push_back(line);
    }
    std::string text;
    if (kept.empty()) {
        text = spec->seed_text;
    } else {
        for (const std::string& line : kept) text += line + "\n";
    }
    bool any_name = false;
    for (const PuiPadMap& m : st->maps) any_name |= m.used && m.name[0];
    if (any_name) {
        text += "[gamepads]\n";
        for (const PuiPadMap& m : st->maps)
            if (m.used && m.name[0]) text += std::string(m.guid) + " = " + m.name + "\n";
        text += "\n";
    }
    text += "[mapping]\n";
    // An empty bind is written as "none", because a key left out would get its default at the next
    // load.
    for (int b = 0; b < button_limit(spec); ++b)
        text += format_line(width, spec->key_names[b], st->binds[b][0] ? st->binds[b] : "none");
    text += "\n";
    for (const PuiPadMap& m : st->maps) {
        if (!m.used) continue;
        text += "[mapping." + std::string(m.guid) + "]\n";
        text += format_int_line(width, "deadzone", clamp_pct(m.deadzone));
        text += format_int_line(width, "name_custom", m.name_custom ? 1 : 0);
        for (int b = 0; b < button_limit(spec); ++b)
            text += format_line(width, spec->key_names[b], m.binds[b][0] ? m.binds[b] : "none");
        text += "\n";
    }
    // Binary mode keeps the line ends as "\n" on Windows too. If the file can't be opened, the
    // change lives on in memory alone.
    FILE* f = std::fopen(path, "wb");
    if (!f) return;
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

void load(PuiPadBindStore* st) {
    const PuiPadBindSpec* spec = st->spec;
    // Runs over the full array, not just the spec's buttons, so nothing of a file loaded before
    // remains.
    for (int b = 0; b < kPuiPadMaxButtons; ++b)
        copy(st->binds[b], sizeof st->binds[b], b < button_limit(spec) ? spec->default_binds[b] : "");
    std::memset(st->maps, 0, sizeof st->maps);

    std::vector<std::string> raw;
    const bool existed = binds_text::read_lines(st->path, 256, &raw);
    enum { kNone, kMapping, kProfile, kGamepads } section = kNone;
    PuiPadMap* profile = nullptr;
    bool probe_seen = false;
    for (const std::string& piece : raw) {
        const std::string line = binds_text::trim_space(piece);
        if (spec->legacy_probes)
            for (const char* const* p = spec->legacy_probes; *p; ++p)
                if (line.rfind(*p, 0) == 0) probe_seen = true;
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        if (line[0] == '[') {
            const std::string name = section_name(line);
            // Cleared at each header, so lines under the next one can't reach the profile before
            // it.
            profile = nullptr;
            if (name == "mapping") {
                section = kMapping;
            } else if (name == "gamepads") {
                section = kGamepads;
            } else if (name.rfind("mapping.", 0) == 0 && name.size() > 8) {
                section = kProfile;
                // Skips the 8 characters of "mapping."; a bare "[mapping.]" has no GUID and is
                // passed over. A profile claimed here starts from [mapping] as read so far.
                profile = alloc_map(st, name.c_str() + 8);
            } else {
                section = kNone;
            }
            continue;
        }
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = binds_text::trim_space_right(line.substr(0, eq));
        const std::string value = binds_text::trim_space_left(line.substr(eq + 1));
        if (section == kProfile) {
            if (!profile) continue;
            const std::string k = lower(cut(key, 31));
            if (k == "deadzone") {
                // atoi gives 0 for text that isn't a number, and the clamp brings the rest into 0
                // to 100.
                profile->deadzone = clamp_pct(std::atoi(value.c_str()));
            } else if (k == "name_custom") {
                profile->name_custom = std::atoi(value.c_str()) != 0;
            } else if (k == "name") {
                // The [gamepads] name wins: read earlier it blocks this one, read later it
                // replaces it.
                if (!profile->name[0]) copy(profile->name, sizeof profile->name, value.c_str());
            } else {
                parse_mapping_line(spec, profile->binds, key, value);
            }
        } else if (section == kMapping) {
            parse_mapping_line(spec, st->binds, key, value);
        } else if (section == kGamepads) {
            const std::string guid = lower(cut(key, 39));
            // A pad listed here gets a profile even without a section of its own; a section that
            // follows later fills in the same profile.
            if (PuiPadMap* m = alloc_map(st, guid.c_str())) copy(m->name, sizeof m->name, value.c_str());
        }
    }
    bool healed = heal_cardinals(spec, st->binds);
    // The |= evaluates its right side each time, where || would skip the profiles after the first
    // one mended.
    for (PuiPadMap& m : st->maps)
        if (m.used) healed |= heal_cardinals(spec, m.binds);
    // A new file, a mended direction or a file in which no probe was found is written out at once;
    // otherwise loading leaves the file alone.
    if (!existed || healed || (spec->legacy_probes && !probe_seen)) write_ini(st, st->path);
    st->loaded = 1;
}

// A call with the path already loaded returns at once. Another path replaces the store's content,
// and a null one means "input.ini" and is read from disk at each call.
PuiPadBindStore* ensure_init(const PuiPadBindSpec* spec, const char* path) {
    PuiPadBindStore* st = store_of(spec);
    if (!st) return nullptr;
    if (path && st->loaded && std::strcmp(st->path, path) == 0) return st;
    copy(st->path, sizeof st->path, path ? path : "input.ini");
    load(st);
    return st;
}

}  // namespace

const PuiPadBindSpec kPsxPadSpec = {kPsxKeys, kPsxSources, 24, 4, 0, 10, 9, kPsxSeed, kPsxProbes};
const PuiPadBindSpec kSnesPadSpec = {kSnesKeys, kSnesSources, 12, 4, 0, 10, 11, kSnesSeed, nullptr};
const PuiPadBindSpec kN64PadSpec = {kN64Keys, kN64Sources, 18, 4, 4, 15, 11, kN64Seed, nullptr};

// Drops the loaded mark so that ensure_init reads the file again even under the same path.
void pui_pad_binds_init(const PuiPadBindSpec* spec, const char* path) {
    PuiPadBindStore* st = store_of(spec);
    if (!st) return;
    st->loaded = 0;
    ensure_init(spec, path);
}

void pui_pad_binds_label(const PuiPadBindSpec* spec, const char* path, const char* guid, int button, char* out,
                         size_t cap) {
    if (!out || cap < 1) return;
    PuiPadBindStore* st = ensure_init(spec, path);
    if (!st || button < 0 || button >= button_limit(spec)) {
        copy(out, cap, "(unbound)");
        return;
    }
    // Looks without claiming, so asking for a label makes no profile. An empty bind falls through
    // to [mapping] and then to the spec's default, and "(unbound)" appears when the last is empty
    // too.
    const PuiPadMap* m = find_map(st, guid);
    const char* src = (m && m->binds[button][0]) ? m->binds[button]
                      : st->binds[button][0]     ? st->binds[button]
                                                 : spec->default_binds[button];
    copy(out, cap, empty(src) ? "(unbound)" : src);
}

// Type 1 is a button, 2 an axis, and other types clear the bind. The first change for a GUID
// claims its profile, and the file is written at once.
void pui_pad_binds_set(const PuiPadBindSpec* spec, const char* path, const char* guid, int button, int type, int index,
                       int direction) {
    PuiPadBindStore* st = ensure_init(spec, path);
    if (!st || empty(guid) || button < 0 || button >= button_limit(spec)) return;
    PuiPadMap* m = alloc_map(st, guid);
    if (!m) return;
    std::string src;
    if (type == 2) {
        const char* axis = SDL_GameControllerGetStringForAxis(static_cast<SDL_GameControllerAxis>(index));
        // For SDL's axis "lefty" and direction -1 the bind becomes "lefty-"; direction 0 counts as
        // "+". A number SDL has no name for gives "axis" with the sign.
        src = empty(axis) ? "axis" : axis;
        src += direction < 0 ? '-' : '+';
    } else if (type == 1) {
        const char* name = SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(index));
        src = name ? name : "";
    }
    copy(m->binds[button], sizeof m->binds[button], src.c_str());
    write_ini(st, st->path);
}

// Goes back to the spec's defaults, not to [mapping], and keeps the profile's name and dead zone.
void pui_pad_binds_reset(const PuiPadBindSpec* spec, const char* path, const char* guid) {
    PuiPadBindStore* st = ensure_init(spec, path);
    if (!st || empty(guid)) return;
    PuiPadMap* m = alloc_map(st, guid);
    if (!m) return;
    for (int b = 0; b < button_limit(spec); ++b) copy(m->binds[b], sizeof m->binds[b], spec->default_binds[b]);
    write_ini(st, st->path);
}

void pui_pad_binds_remember(const PuiPadBindSpec* spec, const char* path, const char* guid, const char* name,
                            int deadzone) {
    PuiPadBindStore* st = ensure_init(spec, path);
    if (!st || empty(guid)) return;
    PuiPadMap* m = alloc_map(st, guid);
    if (!m) return;
    // "Gamepad" says nothing about the device, so it isn't taken as a name here. A custom name
    // stays, while one the device reported is brought up to date.
    if (!empty(name) && std::strcmp(name, "Gamepad") != 0 && (!m->name[0] || !m->name_custom))
        copy(m->name, sizeof m->name, name);
    // Negative means keep the stored dead zone; in pui_pad_binds_save_profile it means the
    // default.
    if (deadzone >= 0) m->deadzone = std::min(deadzone, 100);
    write_ini(st, st->path);
}

// Replaces a custom name too, which pui_pad_binds_remember doesn't. An empty name leaves the old
// one, but the custom mark is still set as given.
void pui_pad_binds_save_profile(const PuiPadBindSpec* spec, const char* path, const char* guid, const char* name,
                                int custom, int deadzone) {
    PuiPadBindStore* st = ensure_init(spec, path);
    if (!st || empty(guid)) return;
    PuiPadMap* m = alloc_map(st, guid);
    if (!m) return;
    if (!empty(name)) copy(m->name, sizeof m->name, name);
    m->name_custom = custom != 0;
    m->deadzone = clamp_pct(deadzone < 0 ? spec->default_deadzone : deadzone);
    write_ini(st, st->path);
}

// Marks the name as custom, which keeps pui_pad_binds_remember from replacing it with the device's
// own.
void pui_pad_binds_rename(const PuiPadBindSpec* spec, const char* path, const char* guid, const char* name) {
    PuiPadBindStore* st = ensure_init(spec, path);
    if (!st || empty(guid) || empty(name)) return;
    PuiPadMap* m = alloc_map(st, guid);
    if (!m) return;
    copy(m->name, sizeof m->name, name);
    m->name_custom = 1;
    write_ini(st, st->path);
}

// Zeroing frees the place for the next alloc_map, and write_ini then leaves the GUID out of the
// file. An unknown GUID writes nothing.
void pui_pad_binds_delete(const PuiPadBindSpec* spec, const char* path, const char* guid) {
    PuiPadBindStore* st = ensure_init(spec, path);
    if (!st) return;
    PuiPadMap* m = find_map(st, guid);
    if (!m) return;
    std::memset(m, 0, sizeof *m);
    write_ini(st, st->path);
}

int pui_pad_binds_known_count(const PuiPadBindSpec* spec, const char* path) {
    PuiPadBindStore* st = ensure_init(spec, path);
    if (!st) return 0;
    int n = 0;
    for (const PuiPadMap& m : st->maps) n += m.used ? 1 : 0;
    return n;
}

// i counts profiles in use, not places in the table, since a deletion can leave a gap. Valid
// values run from 0 to one less than pui_pad_binds_known_count.
bool pui_pad_binds_known_at(const PuiPadBindSpec* spec, const char* path, int i, char* guid_out, size_t guid_cap,
                            char* name_out, size_t name_cap) {
    PuiPadBindStore* st = ensure_init(spec, path);
    if (!st || i < 0) return false;
    for (const PuiPadMap& m : st->maps) {
        // With places 0 and 2 in use and i = 1, place 0 lowers i to 0 and place 2 is returned; an
        // unused place doesn't lower it.
        if (!m.used || i-- > 0) continue;
        if (guid_out && guid_cap > 0) copy(guid_out, guid_cap, m.guid);
        if (name_out && name_cap > 0) {
            if (m.name[0] && std::strcmp(m.name, "Gamepad") != 0) {
                copy(name_out, name_cap, m.name);
            } else if (std::strlen(m.guid) > 7) {
                // The test for more than 7 characters keeps the start of the last eight inside the
                // string; a 32-character GUID is shown from offset 24.
                char buf[64];
                std::snprintf(buf, sizeof buf, "Controller \xE2\x80\xA6%s", m.guid + std::strlen(m.guid) - 8);
                copy(name_out, name_cap, buf);
            } else {
                copy(name_out, name_cap, "Controller");
            }
        }
        return true;
    }
    return false;
}

void pui_pad_binds_name(const PuiPadBindSpec* spec, const char* path, const char* guid, char* out, size_t cap) {
    if (!out || cap < 1) return;
    out[0] = '\0';
    PuiPadBindStore* st = ensure_init(spec, path);
    if (!st) return;
    if (const PuiPadMap* m = find_map(st, guid)) copy(out, cap, m->name);
}

bool pui_pad_binds_name_is_custom(const PuiPadBindSpec* spec, const char* path, const char* guid) {
    PuiPadBindStore* st = ensure_init(spec, path);
    const PuiPadMap* m = st ? find_map(st, guid) : nullptr;
    return m && m->name_custom;
}

int pui_pad_binds_deadzone(const PuiPadBindSpec* spec, const char* path, const char* guid) {
    PuiPadBindStore* st = ensure_init(spec, path);
    if (!st) return spec ? spec->default_deadzone : 0;
    const PuiPadMap* m = find_map(st, guid);
    return m ? clamp_pct(m->deadzone) : spec->default_deadzone;
}

// "cfg/snes/keybinds.ini" with "input.ini" gives "cfg/snes/input.ini"; a null path, or one without
// a separator, gives the name alone.
void pui_pad_binds_sibling_path(const char* path, const char* name, char* out, size_t cap) {
    if (!out || cap < 1) return;
    if (empty(name)) {
        out[0] = '\0';
        return;
    }
    std::string folder;
    if (path) {
        const char* slash = std::strrchr(path, '/');
        const char* back = std::strrchr(path, '\\');
        const char* sep = (slash && back) ? std::max(slash, back) : (slash ? slash : back);
        if (sep) folder.assign(path, static_cast<size_t>(sep - path + 1));
    }
    copy(out, cap, (folder + name).c_str());
}

// Makes one set of functions per console, each passing its spec on. label_op is a parameter
// because the N64 set calls that function "source".
#define PUI_PAD_BINDS_WRAPPERS(prefix, label_op, spec)                                                                 \
    void prefix##init(const char* path) { pui_pad_binds_init(&spec, path); }                                           \
    void prefix##label_op(const char* path, const char* guid, int button, char* out, size_t cap) {                     \
        pui_pad_binds_label(&spec, path, guid, button, out, cap);                                                      \
    }                                                                                                                  \
    void prefix##set(const char* path, const char* guid, int button, int type, int index, int direction) {             \
        pui_pad_binds_set(&spec, path, guid, button, type, index, direction);                                          \
    }                                                                                                                  \
    void prefix##reset(const char* path, const char* guid) { pui_pad_binds_reset(&spec, path, guid); }                 \
    void prefix##remember(const char* path, const char* guid, const char* name, int deadzone) {                        \
        pui_pad_binds_remember(&spec, path, guid, name, deadzone);                                                     \
    }                                                                                                                  \
    void prefix##save_profile(const char* path, const char* guid, const char* name, int custom, int deadzone) {        \
        pui_pad_binds_save_profile(&spec, path, guid, name, custom, deadzone);                                         \
    }                                                                                                                  \
    void prefix##rename(const char* path, const char* guid, const char* name) {                                        \
        pui_pad_binds_rename(&spec, path, guid, name);                                                                 \
    }                                                                                                                  \
    void prefix##delete (const char* path, const char* guid) { pui_pad_binds_delete(&spec, path, guid); }              \
    int prefix##known_count(const char* path) { return pui_pad_binds_known_count(&spec, path); }                       \
    bool prefix##known_at(const char* path, int i, char* guid_out, size_t guid_cap, char* name_out, size_t name_cap) { \
        return pui_pad_binds_known_at(&spec, path, i, guid_out, guid_cap, name_out, name_cap);                         \
    }                                                                                                                  \
    void prefix##name(const char* path, const char* guid, char* out, size_t cap) {                                     \
        pui_pad_binds_name(&spec, path, guid, out, cap);                                                               \
    }                                                                                                                  \
    bool prefix##name_is_custom(const char* path, const char* guid) {                                                  \
        return pui_pad_binds_name_is_custom(&spec, path, guid);                                                        \
    }                                                                                                                  \
    int prefix##deadzone(const char* path, const char* guid) { return pui_pad_binds_deadzone(&spec, path, guid); }

PUI_PAD_BINDS_WRAPPERS(pui_psx_pad_binds_, label, kPsxPadSpec)
PUI_PAD_BINDS_WRAPPERS(pui_snes_pad_binds_, label, kSnesPadSpec)
PUI_PAD_BINDS_WRAPPERS(pui_n64_pad_binds_, source, kN64PadSpec)
#undef PUI_PAD_BINDS_WRAPPERS

void pui_n64_pad_binds_path(const char* binds_file, char* out, size_t cap) {
    pui_pad_binds_sibling_path(binds_file, "input.ini", out, cap);
}

// Turns an older button word into a source name as input.ini uses it; "L1" and "lb" both give
// "leftshoulder". An empty, unknown or over-long word gives null. The result points to static text
// and must not be freed.
const char* pui_snes_pad_binds_legacy_token(const char* token) {
    static const struct {
        const char* token;
        const char* source;
    } kLegacyToken[] = {{"DpadUp", "dpup"},
                        {"DpadDown", "dpdown"},
                        {"DpadLeft", "dpleft"},
                        {"DpadRight", "dpright"},
                        {"A", "a"},
                        {"B", "b"},
                        {"X", "x"},
                        {"Y", "y"},
                        {"Back", "back"},
                        {"Start", "start"},
                        {"Guide", "guide"},
                        {"L1", "leftshoulder"},
                        {"Lb", "leftshoulder"},
                        {"R1", "rightshoulder"},
                        {"Rb", "rightshoulder"},
                        {"L2", "lefttrigger"},
                        {"R2", "righttrigger"},
                        {"L3", "leftstick"},
                        {"R3", "rightstick"}};
    if (empty(token) || std::strlen(token) >= 24) return nullptr;
    for (const auto& e : kLegacyToken)
        if (binds_text::equal_ci(token, e.token)) return e.source;
    return nullptr;
}

// The UI lists the letter and shoulder buttons before start and select: its 4 is the store's 6,
// "a", and its 10 is 5, "start". Out of range gives -1, which the store functions refuse as a
// button.
int pui_snes_pad_binds_index_from_ui(int i) {
    static const int kUiToStore[] = {0, 1, 2, 3, 6, 7, 8, 9, 10, 11, 5, 4};
    return (i < 0 || i > 11) ? -1 : kUiToStore[i];
}
