// The launcher's own keys in the game's config.ini, read before the model
// is built and written back (only what changed) when the launcher ends.
// Only the SNES setups keep settings there; every other platform keeps
// them in the caller's record, and then both operations do nothing.
#pragma once

struct PlinthLauncherCSettings;
struct PlinthLauncherCGameInfo;

// 1 for a game info whose platform is "SUPER NINTENDO" (letters in any
// case), else 0.
int launcher_settings_supported(const PlinthLauncherCGameInfo* game_info);
// Fills `settings` from the game info's config file ("config.ini" when it
// names none); a bad value leaves its field unchanged.
void launcher_settings_load(PlinthLauncherCSettings* settings, const PlinthLauncherCGameInfo* game_info);
// Writes the keys whose value differs between `before` and `now`.
void launcher_settings_save(const PlinthLauncherCSettings* now, const PlinthLauncherCSettings* before,
                            const PlinthLauncherCGameInfo* game_info);
