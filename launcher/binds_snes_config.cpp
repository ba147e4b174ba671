// What the launcher keeps in config.ini for the SNES profile: the two
// controller order lists of [GamepadMap] and one profile section per
// controller GUID. Every read opens config.ini again; every write edits one
// line in place.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/binds_glue.h"
#include "launcher/binds_internal.h"
#include "launcher/binds_text.h"
#include "launcher/ini_writer.h"
#include "launcher/model.h"

using binds_text::copy;

namespace {

// Moves a pad mapping between two places in config.ini: the order list a player has in
// [GamepadMap] and the profile stored under the pad's GUID. Saving copies list to profile,
// applying copies profile to list, so the file itself carries the tokens from one to the other.
// Lists are handled in file order, the order of these defaults; snes_gamepad_read_controls alone
// converts to the UI's order. The snes_gamepad functions take a player index from 0, the
// launcher_binds functions count players from 1.
const char* const kDefaultOrder[kSnesOrderLen] = {"DpadUp", "DpadDown", "DpadLeft", "DpadRight", "Back", "Start",
                                                  "B",      "A",        "Y",        "X",         "Lb",   "Rb"};
// Indexed by UI row, gives the position in the file's list. Row 4 reads entry 6, "B" by default;
// rows 10 and 11 read entries 5 and 4, which puts Start before Back.
constexpr int kSnesUiToGamepadConfig[kSnesOrderLen] = {0, 1, 2, 3, 6, 7, 8, 9, 10, 11, 5, 4};

// config.ini cut at '\n' into trimmed lines; empty ones vanish.
std::vector<std::string> config_lines() {
    std::vector<std::string> out;
    for (const std::string& raw : binds_text::split_whole(lb_config_path(), false)) {
        std::string line = binds_text::trim_blanks_left(raw);
        // Also strips the '\r' that a CRLF file leaves before the cut, so values read to the end
        // of the line carry no stray character.
        while (!line.empty() &&
               (line.back() == ' ' || line.back() == '\t' || line.back() == '\r' || line.back() == '\n'))
            line.pop_back();
        if (!line.empty()) out.push_back(line);
    }
    return out;
}

// The range test has to come before the array access, since player counts from 1 and indexes
// pad_guid as player - 1. An empty GUID fails too, because it would name no profile section.
bool player_ok(const LauncherModel* m, int player) {
    return is_snes_profile(m) && player >= 1 && player <= 2 && m->settings.pad_guid[player - 1][0];
}

std::string profile_section(const char* guid) { return std::string("Controller.") + guid; }

// Takes the list from config.ini, with defaults filling missing entries. The cut at 767 leaves
// room for the terminator in the 768-byte buffer that reads the value back when a profile is
// applied.
std::string joined_order(int player0) {
    char list[kSnesOrderLen][kSnesTokenSize];
    snes_gamepad_read_config_order(player0, list);
    std::string text;
    for (int i = 0; i < kSnesOrderLen; ++i) text += (i ? ", " : "") + std::string(list[i]);
    return binds_text::cut(text, 767);
}

}  // namespace

bool is_snes_profile(const LauncherModel* model) { return lb_profile_is(model, "snes"); }

bool token_eq(const char* a, const char* b) { return a && b && binds_text::equal_ci(a, b); }

// Returns true only for a non-empty value. The first line with the key inside the section decides:
// if it is empty, the search ends there with false. A section that occurs twice is searched in
// both places, since each header sets the inside flag anew.
bool snes_profile_get(const char* guid, const char* key, char* out, size_t cap) {
    // Cleared before any early return, so a failed lookup leaves an empty string instead of old
    // text.
    if (out && cap) out[0] = '\0';
    if (!guid || !guid[0] || !key) return false;
    const std::string wanted = profile_section(guid);
    bool inside = false;
    for (const std::string& line : config_lines()) {
        if (line[0] == '#' || line[0] == ';') continue;
        if (line[0] == '[') {
            inside = binds_text::equal_ci(binds_text::header_text(line), wanted);
            continue;
        }
        const size_t eq = line.find('=');
        if (!inside || eq == std::string::npos) continue;
        const std::string k = binds_text::trim_blanks_left(binds_text::trim_blanks_right(line.substr(0, eq)));
        if (!binds_text::equal_ci(k, key)) continue;
        const std::string value = binds_text::trim_blanks_left(line.substr(eq + 1));
        copy(out, cap, value.c_str());
        // With a cap of 1 there is room for the terminator alone, so even a value that was found
        // counts as missing.
        return !value.empty() && cap > 1;
    }
    return false;
}

void snes_gamepad_read_config_order(int player0, char out[kSnesOrderLen][kSnesTokenSize]) {
    // Defaults go in first and the file overwrites from the front. "Controls = A, B" changes
    // entries 0 and 1 and leaves "DpadLeft" and what follows it; without a matching line all
    // twelve stay default.
    for (int i = 0; i < kSnesOrderLen; ++i) copy(out[i], kSnesTokenSize, kDefaultOrder[i]);
    const char* key = player0 == 0 ? "Controls" : "ControlsP2";
    bool inside = false;
    for (const std::string& line : config_lines()) {
        if (line[0] == '#') continue;
        if (line[0] == '[') {
            inside = binds_text::equal_ci(binds_text::header_text(line), "GamepadMap");
            continue;
        }
        const size_t eq = line.find('=');
        if (!inside || eq == std::string::npos) continue;
        if (!binds_text::equal_ci(binds_text::trim_blanks_right(line.substr(0, eq)), key)) continue;
        std::string value = line.substr(eq + 1);
        // Drops a trailing comment, which would otherwise become part of the last token.
        const size_t hash = value.find('#');
        if (hash != std::string::npos) value.resize(hash);
        int pos = 0;
        size_t start = 0;
        // Tokens past the twelfth are ignored. An empty piece, as between two commas, is stored as
        // an empty token and so overrides the default; snes_gamepad_label shows it as unbound.
        while (pos < kSnesOrderLen) {
            const size_t comma = value.find(',', start);
            std::string piece = value.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            piece = binds_text::trim_blanks_left(piece);
            while (!piece.empty() &&
                   (piece.back() == ' ' || piece.back() == '\t' || piece.back() == '\r' || piece.back() == '\n'))
                piece.pop_back();
            copy(out[pos++], kSnesTokenSize, binds_text::cut(piece, 47).c_str());
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
        return;
    }
}

// Expects the list in file order, not in the order snes_gamepad_read_controls returns; passing
// that one back would shift the buttons.
void snes_gamepad_write_config_order(int player0, const char list[kSnesOrderLen][kSnesTokenSize]) {
    std::string text;
    for (int i = 0; i < kSnesOrderLen; ++i) text += (i ? ", " : "") + std::string(list[i]);
    text = binds_text::cut(text, 767);
    launcher_ini_kv_write(lb_config_path(), "GamepadMap", player0 == 0 ? "Controls" : "ControlsP2", text.c_str());
}

void snes_gamepad_read_controls(int player0, char out[kSnesOrderLen][kSnesTokenSize]) {
    char list[kSnesOrderLen][kSnesTokenSize];
    snes_gamepad_read_config_order(player0, list);
    for (int i = 0; i < kSnesOrderLen; ++i) copy(out[i], kSnesTokenSize, list[kSnesUiToGamepadConfig[i]]);
}

void snes_gamepad_reset_player(int player0) {
    char list[kSnesOrderLen][kSnesTokenSize];
    for (int i = 0; i < kSnesOrderLen; ++i) copy(list[i], kSnesTokenSize, kDefaultOrder[i]);
    snes_gamepad_write_config_order(player0, list);
}

// The out buffer must hold kLauncherLabelSize bytes. Case is ignored, and two spellings may share
// a label: "Lb" and "L1" both give "L1". A token outside the table, such as "A", is shown as it
// stands.
void snes_gamepad_label(const char* token, char* out) {
    static const struct {
        const char* token;
        const char* label;
    } kLabels[] = {{"DpadUp", "D-Pad Up"},
                   {"DpadDown", "D-Pad Down"},
                   {"DpadLeft", "D-Pad Left"},
                   {"DpadRight", "D-Pad Right"},
                   {"Back", "Back"},
                   {"Guide", "Guide"},
                   {"Start", "Start"},
                   {"L1", "L1"},
                   {"Lb", "L1"},
                   {"R1", "R1"},
                   {"Rb", "R1"},
                   {"L2", "L2"},
                   {"R2", "R2"},
                   {"L3", "L3"},
                   {"R3", "R3"}};
    if (!token || !token[0]) {
        copy(out, kLauncherLabelSize, "(unbound)");
        return;
    }
    for (const auto& l : kLabels)
        if (token_eq(token, l.token)) {
            copy(out, kLauncherLabelSize, l.label);
            return;
        }
    copy(out, kLauncherLabelSize, token);
}

// Either a saved mapping or a saved name is enough, so a pad that was only renamed counts as
// having a profile.
bool launcher_binds_snes_profile_exists(const LauncherModel* m, int player) {
    if (!player_ok(m, player)) return false;
    char buf[768];
    const char* guid = m->settings.pad_guid[player - 1];
    return snes_profile_get(guid, "Controls", buf, sizeof buf) || snes_profile_get(guid, "Name", buf, sizeof buf);
}

// Works in two passes: players set to source 2 without a GUID first get a free pad from the list,
// then names are filled in for those that have a GUID. With a null or empty list the first pass is
// skipped, but saved names still reach the model.
void launcher_binds_hydrate_snes_pad_names(LauncherModel* m, const LauncherGamepadInfo* pads, int count) {
    if (!is_snes_profile(m)) return;
    const bool list = pads && count >= 1;
    if (list) {
        for (int p = 0; p < 2; ++p) {
            const int other = 1 - p;
            if (m->settings.player_source[p] != 2 || m->settings.pad_guid[p][0]) continue;
            for (int i = 0; i < count; ++i) {
                // Pads are told apart by GUID, not by instance, so a second pad with the other
                // player's GUID counts as taken.
                const bool taken = m->settings.player_source[other] == 2 &&
                                   std::strcmp(m->settings.pad_guid[other], pads[i].guid) == 0;
                if (!pads[i].guid[0] || taken) continue;
                lb_set_source(m, p, 2, pads[i].instance_id, pads[i].name, pads[i].guid);
                launcher_binds_apply_snes_pad_profile(m, p + 1);
                break;
            }
        }
    }
    for (int p = 0; p < 2; ++p) {
        if (m->settings.player_source[p] != 2 || !m->settings.pad_guid[p][0]) continue;
        char name[64];
        // A saved name wins over the one the connected pad reports.
        if (snes_profile_get(m->settings.pad_guid[p], "Name", name, sizeof name)) {
            copy(m->pad_display_name[p], sizeof m->pad_display_name[p], name);
            continue;
        }
        for (int i = 0; list && i < count; ++i)
            if (std::strcmp(pads[i].guid, m->settings.pad_guid[p]) == 0) {
                copy(m->pad_display_name[p], sizeof m->pad_display_name[p], pads[i].name);
                m->pad_instance_id[p] = pads[i].instance_id;
                break;
            }
    }
}

// Without a saved mapping the player's order list stays as it is. The display is reloaded last,
// once the file and the model fields have been updated.
void launcher_binds_apply_snes_pad_profile(LauncherModel* m, int player) {
    if (!player_ok(m, player)) return;
    const int p = player - 1;
    const char* guid = m->settings.pad_guid[p];
    char controls[768];
    if (snes_profile_get(guid, "Controls", controls, sizeof controls))
        launcher_ini_kv_write(lb_config_path(), "GamepadMap", p == 0 ? "Controls" : "ControlsP2", controls);
    char dz[32];
    // A missing or empty entry gives 10. Other values are clamped, so "150" becomes 100, and text
    // that is not a number becomes 0 through atoi.
    m->settings.deadzone[p] =
        snes_profile_get(guid, "Deadzone", dz, sizeof dz) ? std::clamp(std::atoi(dz), 0, 100) : 10;
    char name[64];
    if (snes_profile_get(guid, "Name", name, sizeof name))
        copy(m->pad_display_name[p], sizeof m->pad_display_name[p], name);
    reload_player_display(m, player);
}

// The mapping comes from the player's list in config.ini, while deadzone and name come from the
// model. An empty display name leaves the stored Name line untouched.
void launcher_binds_save_snes_gamepad(LauncherModel* m, int player) {
    if (!player_ok(m, player)) return;
    const int p = player - 1;
    const std::string section = profile_section(m->settings.pad_guid[p]);
    launcher_ini_kv_write(lb_config_path(), section.c_str(), "Controls", joined_order(p).c_str());
    const std::string dz = std::to_string(std::clamp(m->settings.deadzone[p], 0, 100));
    launcher_ini_kv_write(lb_config_path(), section.c_str(), "Deadzone", dz.c_str());
    if (m->pad_display_name[p][0])
        launcher_ini_kv_write(lb_config_path(), section.c_str(), "Name", m->pad_display_name[p]);
}

// A null or empty name is ignored, so renaming cannot blank a stored name. The file is written
// first, then the model's display name follows.
void launcher_binds_rename_snes_gamepad(LauncherModel* m, int player, const char* name) {
    if (!player_ok(m, player) || !name || !name[0]) return;
    const int p = player - 1;
    const std::string section = profile_section(m->settings.pad_guid[p]);
    launcher_ini_kv_write(lb_config_path(), section.c_str(), "Name", name);
    launcher_ini_kv_write(lb_config_path(), section.c_str(), "NameCustom", "1");
    copy(m->pad_display_name[p], sizeof m->pad_display_name[p], name);
}

// Blanks the values instead of removing the section. Since snes_profile_get treats empty as
// missing, the profile no longer counts as existing and a later apply falls back to deadzone 10.
// The player's order list and the model are not touched.
void launcher_binds_delete_snes_gamepad(LauncherModel* m, int player) {
    if (!player_ok(m, player)) return;
    const std::string section = profile_section(m->settings.pad_guid[player - 1]);
    launcher_ini_kv_write(lb_config_path(), section.c_str(), "Controls", "");
    launcher_ini_kv_write(lb_config_path(), section.c_str(), "Name", "");
    launcher_ini_kv_write(lb_config_path(), section.c_str(), "NameCustom", "0");
    launcher_ini_kv_write(lb_config_path(), section.c_str(), "Deadzone", "");
}
