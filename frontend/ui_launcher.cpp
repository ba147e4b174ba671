// The launcher hand-over. Every record handed to the launcher is part of
// one file-static record here, so it stays valid for the whole launcher
// run; the hand-over runs at most once per start.
#include "frontend/ui_launcher.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "frontend/bindings.h"
#include "frontend/sibling_path.h"
#include "frontend/ui_host.h"
#include "menu/runtime_menu.h"
#include "runtime/fds_bios.h"
#include "runtime/native_index.h"

namespace {

// The launcher keeps a player's buttons as Up, Down, Left, Right, A, B,
// Start, Select; position i holds the frontend's button kLauncherButton[i].
constexpr int kLauncherButton[kZizButtonCount] = {kZizButtonUp, kZizButtonDown, kZizButtonLeft,  kZizButtonRight,
                                                   kZizButtonA,  kZizButtonB,    kZizButtonStart, kZizButtonSelect};

// The count of 2 handed over with these patterns is a literal in ziz_ui_launcher, so a new pattern
// needs that number raised as well; BIOS_PATTERNS has the same tie to its 3.
const char* const FDS_PATTERNS[] = {"*.fds", "*.qd"};
const char* const BIOS_PATTERNS[] = {"*.rom", "*.bin", "*.*"};

// Everything the launcher is handed, kept for its whole run.
struct Handover {
    PlinthLauncherCSettings io;
    PlinthLauncherCSettings defaults;
    PlinthLauncherCGameInfo gi;
    // The shortcut arrays run in parallel: row i has its label, default key and default pad at
    // index i, and 8 is the most rows ziz_ui_shortcut_list gives.
    const char* shortcut_labels[8];
    int32_t default_key[8];
    int32_t default_pad[8];
    char name[256];
    char rom_cache[1100];
    char icon_path[1100];
    // After a played result *image may point straight into this buffer, so the choice lasts until
    // the next hand-over empties it.
    char out_rom[1024];
    ZizBiosSources bios_lookup;
    uint8_t sha256[1][32];
};

// gi holds pointers to its sibling members here, so a copy of this record would still point into
// the original.
Handover s_handover;

void copy_text(char* out, size_t size, const char* text) { std::snprintf(out, size, "%s", text ? text : ""); }

// Takes exactly 64 hex digits in either case, two per byte: "1f" gives 1 * 16 + 15 = 31. A bad
// digit stops midway with the earlier bytes already written, so out counts only after a true
// return.
bool parse_sha256(const char* hex, uint8_t out[32]) {
    if (!hex || std::strlen(hex) != 64) return false;
    for (int i = 0; i < 32; ++i) {
        int v = 0;
        for (int k = 0; k < 2; ++k) {
            const char c = hex[2 * i + k];
            const int d = (c >= '0' && c <= '9') ? c - '0'
                          : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                          : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                                   : -1;
            if (d < 0) return false;
            v = v * 16 + d;
        }
        out[i] = uint8_t(v);
    }
    return true;
}

// The display name, the program name, else the image's base name without
// its extension ("NES" without an image).
void fill_name(const char* image) {
    if (ziz_native_display_name && ziz_native_display_name[0]) {
        copy_text(s_handover.name, sizeof s_handover.name, ziz_native_display_name);
    } else if (ziz_native_program_name && ziz_native_program_name[0]) {
        copy_text(s_handover.name, sizeof s_handover.name, ziz_native_program_name);
    } else if (image && image[0]) {
        const char* base = image;
        // Both separators count, so "roms\disk/Game.v1.nes" yields "Game.v1.nes"; the cut below
        // removes the last extension alone and leaves "Game.v1".
        for (const char* p = image; *p; ++p)
            if (*p == '/' || *p == '\\') base = p + 1;
        copy_text(s_handover.name, sizeof s_handover.name, base);
        // A leading dot is no extension: ".nes" keeps its whole name instead of ending up empty.
        if (char* dot = std::strrchr(s_handover.name, '.'); dot && dot != s_handover.name) *dot = 0;
    } else {
        copy_text(s_handover.name, sizeof s_handover.name, "NES");
    }
}

// rom.cfg beside the config file ("rom.cfg" in the working folder without
// a folder part).
void fill_rom_cache(const char* config_path) {
    const char* path = (config_path && config_path[0]) ? config_path : "config.ini";
    ziz_sibling_path(s_handover.rom_cache, sizeof s_handover.rom_cache, path, "rom.cfg");
}

}  // namespace

// Walks the shortcut enumeration from the disk entry or the menu entry to its end, so the
// enumeration's order is the row order, and list must have room for every value from the disk
// entry on.
int ziz_ui_shortcut_list(bool is_fds, int list[8]) {
    int n = 0;
    for (int s = is_fds ? kZizShortcutDisk : kZizShortcutMenu; s < kZizShortcutCount; ++s) list[n++] = s;
    return n;
}

// Writes the fields named here and the first count shortcut rows, nothing else, which is why
// ziz_ui_launcher zeroes the record first.
void to_launcher(const ZizSettings* s, PlinthLauncherCSettings* out, const int* list, int count) {
    out->window_scale = s->window_scale;
    out->fullscreen = s->fullscreen;
    out->integer_scale = s->integer_scale;
    out->linear_filtering = s->linear_filter;
    out->audio_enabled = s->audio_enabled;
    out->volume = s->volume;
    out->skip_launcher = s->skip_launcher;
    copy_text(out->bios_path, sizeof out->bios_path, s->bios);
    const ZizBindings& b = s->bindings;
    for (int p = 0; p < 2; ++p) {
        out->player_source[p] = b.source[p];
        out->deadzone[p] = b.deadzone[p];
        copy_text(out->pad_guid[p], sizeof out->pad_guid[p], b.device[p]);
        for (int i = 0; i < kZizButtonCount; ++i) {
            // Position i is translated through kLauncherButton: position 4, the launcher's A,
            // reads the frontend's kZizButtonA entry. from_launcher uses the same table the other
            // way, so the two stay in step.
            out->key_binds[p][i] = b.button[p][kLauncherButton[i]].key;
            out->pad_binds[p][i] = b.button[p][kLauncherButton[i]].pad;
        }
    }
    for (int i = 0; i < count && i < 8; ++i) {
        out->shortcut_keys[i] = b.shortcut[list[i]].key;
        out->shortcut_pads[i] = b.shortcut[list[i]].pad;
    }
}

// Numbers coming back are forced into range before they reach the settings: a window scale of 0
// becomes 1, a volume of 130 becomes 100, and a non-zero switch becomes 1. Key and pad codes pass
// unchanged.
void from_launcher(const PlinthLauncherCSettings* in, ZizSettings* s, const int* list, int count) {
    s->window_scale = std::clamp<int>(in->window_scale, 1, 8);
    s->fullscreen = std::clamp<int>(in->fullscreen, 0, 2);
    s->integer_scale = in->integer_scale != 0;
    s->linear_filter = in->linear_filtering != 0;
    s->audio_enabled = in->audio_enabled != 0;
    s->volume = std::clamp<int>(in->volume, 0, 100);
    s->skip_launcher = in->skip_launcher != 0;
    // The precision stops the copy after 511 bytes of the launcher's text; the device id below is
    // held to 39 the same way.
    std::snprintf(s->bios, sizeof s->bios, "%.511s", in->bios_path);
    ZizBindings& b = s->bindings;
    for (int p = 0; p < 2; ++p) {
        b.source[p] = std::clamp<int>(in->player_source[p], 0, 2);
        b.deadzone[p] = std::clamp<int>(in->deadzone[p], 0, 100);
        std::snprintf(b.device[p], sizeof b.device[p], "%.39s", in->pad_guid[p]);
        for (int i = 0; i < kZizButtonCount; ++i) {
            b.button[p][kLauncherButton[i]].key = in->key_binds[p][i];
            b.button[p][kLauncherButton[i]].pad = in->pad_binds[p][i];
        }
    }
    // Shortcuts outside the list keep their bindings, so a cartridge run leaves the disk shortcut
    // as it was.
    for (int i = 0; i < count && i < 8; ++i) {
        b.shortcut[list[i]].key = in->shortcut_keys[i];
        b.shortcut[list[i]].pad = in->shortcut_pads[i];
    }
}

int ziz_ui_bios_verify(void* user, const char* bios_path, const char* rom_path, PlinthLauncherCBiosStatus* status) {
    // Cleared before anything else, so ok reads 0 on each path that does not set it.
    if (status) std::memset(status, 0, sizeof *status);
    if (!user) return 0;
    if (!status) return 1;
    const ZizBiosSources& sources = *static_cast<const ZizBiosSources*>(user);
    // An expected CRC turns the check on even for a cartridge; without one, an image that is not a
    // disk image is passed as needing no BIOS.
    if (sources.crc_override == 0 && !ziz_fds_image_file(rom_path)) {
        status->ok = 1;
        status->not_needed = 1;
        return 1;
    }
    ZizBiosCheck check;
    if (sources.cli && sources.cli[0]) {
        // The command line's BIOS is the one this run uses whatever is
        // picked; a picked file that is wrong still says so.
        if (bios_path && bios_path[0] && ziz_fds_bios_check(bios_path, sources.crc_override, false, &check) != 0) {
            copy_text(status->message, sizeof status->message, check.message);
            return 1;
        }
        // Reached when nothing was picked or the picked file passed; the verdict is then on the
        // file the lookup finds, with a note that the command line chose it.
        ZizBiosCheck located;
        status->ok = ziz_fds_bios_locate(sources, false, &located) == 0;
        std::snprintf(status->message, sizeof status->message, "%s (--fds-bios, this run)", located.message);
        return 1;
    }
    // Works on a copy because the sources are shared between calls: the picked path takes the
    // config entry's place for this one lookup.
    ZizBiosSources picked = sources;
    picked.config = bios_path;
    status->ok = ziz_fds_bios_locate(picked, false, &check) == 0;
    copy_text(status->message, sizeof status->message, check.message);
    return 1;
}

int ziz_ui_launcher(ZizSettings* settings, const char* config_path, const ZizHostExtras* extras, const char** image,
                    bool is_fds, const ZizBiosSources* sources, const PlinthLauncherCModCallbacks* mods) {
    int list[8];
    const int count = ziz_ui_shortcut_list(is_fds, list);
    std::memset(&s_handover.io, 0, sizeof s_handover.io);
    to_launcher(settings, &s_handover.io, list, count);
    // A record at its defaults goes through the same conversion, so the launcher's defaults share
    // the row order of the live values.
    ZizSettings fresh;
    ziz_settings_default(&fresh);
    std::memset(&s_handover.defaults, 0, sizeof s_handover.defaults);
    to_launcher(&fresh, &s_handover.defaults, list, count);
    for (int i = 0; i < count; ++i) {
        s_handover.shortcut_labels[i] = ziz_shortcut_label(list[i]);
        s_handover.default_key[i] = fresh.bindings.shortcut[list[i]].key;
        s_handover.default_pad[i] = fresh.bindings.shortcut[list[i]].pad;
    }

    const char* image_path = (image && *image) ? *image : "";
    fill_name(image_path);
    fill_rom_cache(config_path);
    // Stays empty when SDL reports no base path. The string SDL returns belongs to the caller and
    // is released with SDL_free.
    s_handover.icon_path[0] = 0;
    if (char* base = SDL_GetBasePath()) {
        std::snprintf(s_handover.icon_path, sizeof s_handover.icon_path, "%sassets/borvik/icon.png", base);
        SDL_free(base);
    }
    std::memset(&s_handover.gi, 0, sizeof s_handover.gi);
    const bool menu = ziz_host_has_game_menu(extras);
    s_handover.gi.title = menu ? "Borvik Quarlen NES Plinth" : s_handover.name;
    // A missing or malformed digest leaves the list null and the count 0 from the clearing above.
    if (parse_sha256(ziz_native_rom_sha256, s_handover.sha256[0])) {
        s_handover.gi.sha256_list = s_handover.sha256;
        s_handover.gi.sha256_count = 1;
    }
    s_handover.gi.players = 1;
    s_handover.gi.integer_scale_offered = 1;
    s_handover.gi.platform = is_fds ? "FAMICOM DISK SYSTEM" : "NINTENDO ENTERTAINMENT SYSTEM";
    s_handover.gi.console_id = "nes";
    s_handover.gi.media_noun = is_fds ? "Disk" : "ROM";
    s_handover.gi.config_path = config_path;
    s_handover.gi.rom_sidecar = s_handover.rom_cache;
    s_handover.gi.mods = mods;
    s_handover.gi.defaults = &s_handover.defaults;
    s_handover.gi.shortcuts_offered = 1;
    s_handover.gi.shortcut_names = s_handover.shortcut_labels;
    s_handover.gi.shortcut_count = count;
    s_handover.gi.shortcut_default_keys = s_handover.default_key;
    s_handover.gi.shortcut_default_pads = s_handover.default_pad;
    s_handover.gi.icon_path = s_handover.icon_path;
    if (is_fds) {
        s_handover.gi.rom_patterns = FDS_PATTERNS;
        s_handover.gi.rom_pattern_count = 2;
        s_handover.gi.rom_filter = "Famicom Disk System image (.fds, .qd)";
    }
    if (sources) {
        // The check decides per image: a cartridge needs no BIOS. The
        // chosen file stands in for config.ini's, so that entry is cleared;
        // the path travels back in the settings, not in side files.
        s_handover.bios_lookup = *sources;
        s_handover.bios_lookup.config = nullptr;
        s_handover.gi.bios_offered = 1;
        s_handover.gi.bios_label = "FDS BIOS";
        s_handover.gi.bios_patterns = BIOS_PATTERNS;
        s_handover.gi.bios_pattern_count = 3;
        s_handover.gi.bios_filter = "Famicom Disk System BIOS";
        s_handover.gi.bios_verify_ex = ziz_ui_bios_verify;
        s_handover.gi.bios_verify_user = &s_handover.bios_lookup;
        s_handover.gi.no_side_files = 1;
    }

    if (menu)
        plinth_launcher_set_game_menu(extras->items, extras->item_count, extras->item_callbacks);
    else
        plinth_launcher_set_game_menu(nullptr, 0, nullptr);
    plinth_launcher_set_preserve_sdl(1);
    // Emptied first, so that text found here after the run is the launcher's own.
    s_handover.out_rom[0] = 0;
    const int result = plinth_launcher_run_window("Borvik Quarlen v0.0.4", &s_handover.io, &s_handover.gi, ".", image_path, s_handover.out_rom,
                                                  sizeof s_handover.out_rom);
    // Runs before the result is looked at, so changes made in the window survive a quit as well.
    from_launcher(&s_handover.io, settings, list, count);
    if (result == 0) {
        if (s_handover.out_rom[0] && image) *image = s_handover.out_rom;
        return 0;
    }
    // Results other than 0 and 1 fold into 2: -1 and 5 both come back as 2.
    return result == 1 ? 1 : 2;
}
