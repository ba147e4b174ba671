// The hand-over to the launcher window before power-on: the frontend's
// settings converted into the launcher's record and back, the game's
// launcher configuration, and the BIOS check the launcher calls back.
#pragma once

#include <cstddef>

#include "frontend/settings.h"
#include "launcher/launcher_api.h"
#include "runtime/host_extras.h"

struct ZizBiosSources;

// The frontend's shortcuts in the launcher's row order: 8 rows (the disk
// shortcut first) for a Disk System image, else the 7 without it. Returns
// the count.
int ziz_ui_shortcut_list(bool is_fds, int list[8]);

// Copies the frontend settings into the launcher's record (the rest is
// left as the caller set it); shortcut row i takes shortcut list[i].
void to_launcher(const ZizSettings* settings, PlinthLauncherCSettings* out, const int* list, int count);
// Copies the launcher's record back, clamped to what config.ini holds.
void from_launcher(const PlinthLauncherCSettings* in, ZizSettings* settings, const int* list, int count);

// Shows the launcher. Returns 0 to play (*image then names the launcher's
// choice when it gave one), 1 when the user quit, 2 for anything else
// (the window could not open, a relaunch). The settings are updated in
// every case; saving them is the caller's business.
int ziz_ui_launcher(ZizSettings* settings, const char* config_path, const ZizHostExtras* extras, const char** image,
                    bool is_fds, const ZizBiosSources* sources, const PlinthLauncherCModCallbacks* mods);

// The launcher's BIOS check, with the ZizBiosSources as user data: the
// chosen BIOS file judged for the chosen image. A cartridge (without an
// expected CRC) needs none; with --fds-bios that file is the one located.
// Returns 1 when it answered, 0 only without sources.
int ziz_ui_bios_verify(void* sources, const char* bios_path, const char* rom_path, PlinthLauncherCBiosStatus* status);
