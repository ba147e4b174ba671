// What the glue's units share among themselves.
#pragma once

struct LauncherModel;

// The config.ini the glue edits: g_launcher_config_path, or "config.ini".
const char* lb_config_path();
// Sets a player's (0..7) input source: 0 none, 1 keyboard, 2 the controller
// with that instance, name and GUID.
void lb_set_source(LauncherModel* model, int player, int type, int instance, const char* name, const char* guid);
// A profile id test; false without a model or profile.
bool lb_profile_is(const LauncherModel* model, const char* id);
