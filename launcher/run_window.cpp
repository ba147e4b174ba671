// The launcher's public entry: the picker self-test, the netplay launch
// record, and one launcher life from opening the window to handing back
// the chosen image and the settings.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "launcher/binds_glue.h"
#include "launcher/launch_files.h"
#include "launcher/launcher_settings.h"
#include "launcher/launcher_api.h"
#include "launcher/model.h"
#include "launcher/paths.h"
#include "launcher/pickers.h"
#include "launcher/platform.h"
#include "launcher/ui/launcher_imgui.h"
#include "menu/launcher_theme.h"

namespace {

char g_last_relaunch_exe[512];

// This program's games carry no netplay table, so every launch record is
// refused with the first reason of the hand-off.
int settle_launch_record(const char* record) {
    const char* reason = "this build of the game cannot start a match it did not negotiate itself; update the game";
    std::fprintf(stderr, "netplay handoff: %s\n", reason);
    handoff_status(record, false, reason);
    return 1;
}

}  // namespace

void plinth_launcher_set_preserve_sdl(int preserve) { launcher_platform_set_quit_sdl(preserve == 0); }

int plinth_launcher_relaunch_exe(char* buf, size_t size) {
    if (!buf || !size || !g_last_relaunch_exe[0]) return 0;
    launcher_copy_text(buf, size, g_last_relaunch_exe);
    return 1;
}

int plinth_launcher_run_window(const char* title, PlinthLauncherCSettings* settings,
                               const PlinthLauncherCGameInfo* gi, const char* base_folder, const char* rom_path,
                               char* out_path, size_t out_size) {
    (void)base_folder;
    g_last_relaunch_exe[0] = 0;
    if (launcher_file_picker_selftest()) return 2;

    const char* record_env = std::getenv("PLINTH_NETPLAY_LAUNCH");
    if (record_env && record_env[0]) {
        char record[1024];
        launcher_copy_text(record, sizeof record, record_env);
        ::setenv("PLINTH_NETPLAY_LAUNCH", "", 1);
        return settle_launch_record(record);
    }

    launcher_boot_timing_mark("pui:run_window:enter");
    char ini_path[1100] = {};
    int width = kLauncherDefaultWidth, height = kLauncherDefaultHeight;
    if (gi && launcher_window_ini_path(gi->config_path, ini_path, sizeof ini_path))
        launcher_window_ini_read(ini_path, &width, &height);

    LauncherPlatform platform;
    if (!launcher_platform_open(&platform, title ? title : "Launcher", width, height)) return 2;
    if (gi) launcher_platform_set_icon(&platform, gi->icon_path);

    // The launcher's own config.ini keys (a profile this program does not
    // use; for the others the settings travel in the caller's record).
    if (!gi || !gi->in_game) launcher_settings_load(settings, gi);
    auto model = std::make_unique<LauncherModel>();
    launcher_model_init(model.get(), settings, gi, rom_path);
    launcher_binds_load(model.get(), gi ? gi->config_path : nullptr, gi ? gi->binds_path : nullptr);
    const PlinthLauncherCSettings before = model->settings;
    launcher_boot_timing_mark("pui:model+binds_ready");

    LauncherTheme theme = launcher_theme_by_name(gi ? gi->console_id : nullptr);
    const int action = launcher_backend_run(&platform, model.get(), &theme);
    // A job still running when the window closed is waited for: its
    // callback is the game's own work and must not be cut off.
    launcher_prep_wait();

    if (ini_path[0]) launcher_window_ini_write(ini_path, platform.logical_width, platform.logical_height);
    launcher_platform_close(&platform);
    launcher_boot_timing_mark("pui:platform_closed");
    launcher_model_commit(model.get(), settings);
    launcher_settings_save(&model->settings, &before, gi);

    if (action == LAUNCHER_ACTION_PLAY || action == LAUNCHER_ACTION_RELAUNCH) {
        if (out_path && out_size) {
            const char* chosen = launcher_model_effective_rom_path(model.get());
            launcher_copy_text(out_path, out_size, chosen[0] ? chosen : (rom_path ? rom_path : ""));
        }
        if (action == LAUNCHER_ACTION_PLAY) return 0;
        if (model->relaunch_exe[0])
            launcher_copy_text(g_last_relaunch_exe, sizeof g_last_relaunch_exe, model->relaunch_exe);
        return 3;
    }
    if (settings) std::memset(settings->netplay_match, 0, sizeof settings->netplay_match);
    return 1;
}
