// Window options, the start-up step before the image is loaded (settings,
// mods, rom.cfg and the launcher decision) and the error box.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frontend/sdl_frontend.h"
#include "frontend/sibling_path.h"
#include "frontend/ui_launcher.h"
#include "frontend/window_internal.h"
#include "runtime/cart_files.h"
#include "runtime/fds_bios.h"
#include "runtime/native_index.h"
#include "runtime/session.h"

namespace zizwin {

// Keeps the one window session that the option setters, the prelaunch step and the settings
// helpers share. Option calls store into its options, so they must come before prelaunch, which
// uses the settings path and the image choice. Prelaunch loads the settings, starts the mods in
// two steps with the launcher decision between them, and hands the final image path, BIOS path and
// disk settings back through the caller's pointers. It returns 1 when the launcher returned 1 or
// the mods failed, and 0 otherwise.
WindowSession& window_session() {
    static WindowSession session;
    return session;
}

namespace {

// The settings file's [Game] keys go to the game of the window session.
void game_load(void*, const char* key, const char* value) {
    // The hooks are looked up at call time, so the session's extras must be set before the
    // settings are loaded; without them the game's keys are dropped silently.
    const ZizHostExtras* x = window_session().extras;
    if (x && x->load_setting) x->load_setting(x->user, key, value);
}

void game_save(void*, FILE* file) {
    const ZizHostExtras* x = window_session().extras;
    if (x && x->save_setting) x->save_setting(x->user, file);
}

const ZizSettingsExtension GAME_KEYS = {nullptr, game_load, game_save};

// Set to a value that is not empty and does not begin with '0'.
bool env_on(const char* name) {
    // "1" and "yes" count as on; "0", "01" and an empty value count as off.
    const char* v = std::getenv(name);
    return v && *v && *v != '0';
}

bool quiet_video_driver() {
    const char* v = std::getenv("SDL_VIDEODRIVER");
    return v && (std::strcmp(v, "dummy") == 0 || std::strcmp(v, "offscreen") == 0);
}

// The first line of rom.cfg beside the settings file, without its line end;
// empty when the file is missing or its first line is.
void read_rom_cfg(const WindowSession& w, char* out, size_t size) {
    out[0] = '\0';
    char path[kPathSize + 16];
    ziz_sibling_path(path, sizeof path, w.opt.set_path, "rom.cfg");
    FILE* f = std::fopen(path, "r");
    if (!f) return;
    // An empty file makes fgets fail without storing a string, so the buffer is emptied again.
    if (!std::fgets(out, static_cast<int>(size), f)) out[0] = '\0';
    std::fclose(f);
    // strcspn gives the index of the first CR or LF, or the length if there is none, so
    // "game.nes\r\n" is cut at index 8 and a last line without a line end stays whole.
    out[std::strcspn(out, "\r\n")] = '\0';
}

// Usable means only that the file opens for reading; its contents are not looked at.
bool usable_image(const char* image) {
    if (!image || !*image) return false;
    FILE* f = std::fopen(image, "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

// A disk game: the native code was made from a Disk System image, or the
// image is one.
bool disk_game(const char* image) { return ziz_native_fds_bios_crc32 != 0 || ziz_fds_image_file(image); }

}  // namespace

const ZizSettingsExtension* game_keys() { return &GAME_KEYS; }

void save_settings(const WindowSession& w) {
    if (!w.opt.set_path[0]) return;
    if (!ziz_settings_save(&w.set, w.opt.set_path, game_keys()))
        std::fprintf(stderr, "cannot write the settings file %s\n", w.opt.set_path);
}

}  // namespace zizwin

using namespace zizwin;

// Unknown options are ignored, a null value counts as empty, and text without a leading number
// gives 0 for the numeric options.
void ziz_sdl_option(const char* arg, const char* value) {
    if (!arg) return;
    if (!value) value = "";
    WindowOptions& o = window_session().opt;
    if (std::strcmp(arg, "--virtual-pad") == 0) o.vpad_path = value;
    else if (std::strcmp(arg, "--exit-after") == 0) o.exit_after = std::strtol(value, nullptr, 10);
    else if (std::strcmp(arg, "--config") == 0) std::snprintf(o.set_path, sizeof o.set_path, "%s", value);
    else if (std::strcmp(arg, "--tcp") == 0) o.tcp_port = static_cast<int>(std::strtol(value, nullptr, 10));
    else if (std::strcmp(arg, "--hidden") == 0) o.hidden = true;
    else if (std::strcmp(arg, "--pause-unfocused") == 0) o.pause_unfocused = true;
}

void ziz_sdl_present_out(const char* path, int every) {
    WindowOptions& o = window_session().opt;
    o.present_out = path;
    o.present_every = every;
}

void ziz_sdl_image_path(const char* path) {
    WindowOptions& o = window_session().opt;
    std::snprintf(o.image, sizeof o.image, "%s", path ? path : "");
}

bool ziz_sdl_error_box(const char* title, const char* message) {
    // The message box blocks until it is dismissed, which nobody could do in a hidden or headless
    // run.
    if (window_session().opt.hidden || quiet_video_driver()) return false;
    return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, message, nullptr) == 0;
}

int ziz_sdl_prelaunch(const char** image, const char* bios, int8_t hle_pair[2], const char** bios_path) {
    WindowSession& w = window_session();
    ZizSettings& set = w.set;
    char* const set_path = w.opt.set_path;
    w.extras = ziz_session_extras();
    // A path already given with --config wins over the default one.
    if (!set_path[0]) std::snprintf(set_path, kPathSize, "%s", ziz_settings_default_path());

    ziz_settings_default(&set);
    // When loading fails, the defaults are written out instead; the message appears only if that
    // fails too.
    if (!ziz_settings_load(&set, set_path, stderr, game_keys()) &&
        !ziz_settings_save(&set, set_path, game_keys()))
        std::fprintf(stderr, "cannot write the settings file %s\n", set_path);

    w.fds = disk_game(image ? *image : nullptr);

    char folder[kPathSize];
    ziz_program_folder(folder, sizeof folder);
    char mods[kPathSize + 8];
    std::snprintf(mods, sizeof mods, "%s/mods", folder);
    char message[600] = "";
    bool mods_ok = ziz_session_mods_init(mods, message, sizeof message);

    if (mods_ok) {
        const char* path = image ? *image : nullptr;
        if (set.skip_launcher && (!path || !*path)) {
            // The name is read into the session, so the path handed back to the caller stays valid
            // after this function returns.
            read_rom_cfg(w, w.opt.rom_cfg_image, sizeof w.opt.rom_cfg_image);
            if (w.opt.rom_cfg_image[0]) path = w.opt.rom_cfg_image;
        }
        // ZOVOZAVIV_NO_LAUNCHER beats everything, even an unusable image. Otherwise one reason is
        // enough: with skip_launcher on and a readable image, only ZOVOZAVIV_SHOW_LAUNCHER still
        // brings the launcher up.
        const bool wanted = !env_on("ZOVOZAVIV_NO_LAUNCHER") &&
                            (!usable_image(path) || !set.skip_launcher || env_on("ZOVOZAVIV_SHOW_LAUNCHER"));
        if (wanted) {
            // The launcher's BIOS check: the command line's file, else the
            // one the user picks, against the game's expected CRC.
            ZizBiosSources sources;
            sources.cli = bios;
            sources.crc_override = ziz_native_fds_bios_crc32;
            const int shown = ziz_ui_launcher(&set, set_path, w.extras, &path, w.fds, &sources,
                                              ziz_session_mods_provider());
            // Saved before the result is checked, so changed settings are kept even when the
            // launcher returns 1.
            save_settings(w);
            if (shown == 1) return 1;
            // The launcher may have changed the path, so the disk decision is made again.
            w.fds = disk_game(path);
        }
        if (image) *image = path;
        mods_ok = ziz_session_mods_start(image ? *image : nullptr, message, sizeof message);
    }
    // Reached by a failure of either mods step; a failed init has skipped the launcher and the
    // start step.
    if (!mods_ok) {
        std::fprintf(stderr, "%s\n", message);
        ziz_sdl_error_box("Mods", message);
        return 1;
    }

    if (w.extras && w.extras->set_mode && set.view_mode != 0) w.extras->set_mode(w.extras->user, set.view_mode);

    if (hle_pair) {
        hle_pair[0] = set.fds_auto_swap;
        hle_pair[1] = set.fds_fast_load;
    }
    // Null tells the caller that the settings name no BIOS file; the command line's file is not
    // merged in here.
    if (bios_path) *bios_path = set.bios[0] ? set.bios : nullptr;
    return 0;
}
