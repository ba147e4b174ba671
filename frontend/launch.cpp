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

const char* s_vpad_path = nullptr;
long s_exit_after = -1;
char s_set_path[kPathSize] = "";
int s_tcp_port = 0;
bool s_hidden = false;
bool s_pause_unfocused = false;
const char* s_present_out = nullptr;
int s_present_every = 0;
char s_image[kPathSize] = "";
const ZizHostExtras* s_extras = nullptr;
ZizSettings s_set;
bool s_fds = false;

namespace {

void game_load(void*, const char* key, const char* value) {
    if (s_extras && s_extras->load_setting) s_extras->load_setting(s_extras->user, key, value);
}

void game_save(void*, FILE* file) {
    if (s_extras && s_extras->save_setting) s_extras->save_setting(s_extras->user, file);
}

const ZizSettingsExtension GAME_KEYS = {nullptr, game_load, game_save};

// Set to a value that is not empty and does not begin with '0'.
bool env_on(const char* name) {
    const char* v = std::getenv(name);
    return v && *v && *v != '0';
}

bool quiet_video_driver() {
    const char* v = std::getenv("SDL_VIDEODRIVER");
    return v && (std::strcmp(v, "dummy") == 0 || std::strcmp(v, "offscreen") == 0);
}

// The first line of rom.cfg beside the settings file, without its line end;
// empty when the file is missing or its first line is.
void read_rom_cfg(char* out, size_t size) {
    out[0] = '\0';
    char path[kPathSize + 16];
    ziz_sibling_path(path, sizeof path, s_set_path, "rom.cfg");
    FILE* f = std::fopen(path, "r");
    if (!f) return;
    if (!std::fgets(out, static_cast<int>(size), f)) out[0] = '\0';
    std::fclose(f);
    out[std::strcspn(out, "\r\n")] = '\0';
}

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

void save_settings() {
    if (!s_set_path[0]) return;
    if (!ziz_settings_save(&s_set, s_set_path, game_keys()))
        std::fprintf(stderr, "cannot write the settings file %s\n", s_set_path);
}

}  // namespace zizwin

using namespace zizwin;

void ziz_sdl_option(const char* arg, const char* value) {
    if (!arg) return;
    if (!value) value = "";
    if (std::strcmp(arg, "--virtual-pad") == 0) s_vpad_path = value;
    else if (std::strcmp(arg, "--exit-after") == 0) s_exit_after = std::strtol(value, nullptr, 10);
    else if (std::strcmp(arg, "--config") == 0) std::snprintf(s_set_path, sizeof s_set_path, "%s", value);
    else if (std::strcmp(arg, "--tcp") == 0) s_tcp_port = static_cast<int>(std::strtol(value, nullptr, 10));
    else if (std::strcmp(arg, "--hidden") == 0) s_hidden = true;
    else if (std::strcmp(arg, "--pause-unfocused") == 0) s_pause_unfocused = true;
}

void ziz_sdl_present_out(const char* path, int every) {
    s_present_out = path;
    s_present_every = every;
}

void ziz_sdl_image_path(const char* path) { std::snprintf(s_image, sizeof s_image, "%s", path ? path : ""); }

bool ziz_sdl_error_box(const char* title, const char* message) {
    if (s_hidden || quiet_video_driver()) return false;
    return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, message, nullptr) == 0;
}

int ziz_sdl_prelaunch(const char** image, const char* bios, int8_t hle_pair[2], const char** bios_path) {
    static char cached_rom[4096];
    s_extras = ziz_session_extras();
    if (!s_set_path[0]) std::snprintf(s_set_path, sizeof s_set_path, "%s", ziz_settings_default_path());

    ziz_settings_default(&s_set);
    if (!ziz_settings_load(&s_set, s_set_path, stderr, game_keys()) &&
        !ziz_settings_save(&s_set, s_set_path, game_keys()))
        std::fprintf(stderr, "cannot write the settings file %s\n", s_set_path);

    s_fds = disk_game(image ? *image : nullptr);

    char folder[kPathSize];
    ziz_program_folder(folder, sizeof folder);
    char mods[kPathSize + 8];
    std::snprintf(mods, sizeof mods, "%s/mods", folder);
    char message[600] = "";
    bool mods_ok = ziz_session_mods_init(mods, message, sizeof message);

    if (mods_ok) {
        const char* path = image ? *image : nullptr;
        if (s_set.skip_launcher && (!path || !*path)) {
            read_rom_cfg(cached_rom, sizeof cached_rom);
            if (cached_rom[0]) path = cached_rom;
        }
        const bool wanted = !env_on("ZOVOZAVIV_NO_LAUNCHER") &&
                            (!usable_image(path) || !s_set.skip_launcher || env_on("ZOVOZAVIV_SHOW_LAUNCHER"));
        if (wanted) {
            // The launcher's BIOS check: the command line's file, else the
            // one the user picks, against the game's expected CRC.
            ZizBiosSources sources;
            sources.cli = bios;
            sources.crc_override = ziz_native_fds_bios_crc32;
            const int shown = ziz_ui_launcher(&s_set, s_set_path, s_extras, &path, s_fds, &sources,
                                              ziz_session_mods_provider());
            save_settings();
            if (shown == 1) return 1;
            s_fds = disk_game(path);
        }
        if (image) *image = path;
        mods_ok = ziz_session_mods_start(image ? *image : nullptr, message, sizeof message);
    }
    if (!mods_ok) {
        std::fprintf(stderr, "%s\n", message);
        ziz_sdl_error_box("Mods", message);
        return 1;
    }

    if (s_extras && s_extras->set_mode && s_set.view_mode != 0) s_extras->set_mode(s_extras->user, s_set.view_mode);

    if (hle_pair) {
        hle_pair[0] = s_set.fds_auto_swap;
        hle_pair[1] = s_set.fds_fast_load;
    }
    if (bios_path) *bios_path = s_set.bios[0] ? s_set.bios : nullptr;
    return 0;
}
