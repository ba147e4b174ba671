// Page operations of the settings screens and the restore-defaults flow.
#include <algorithm>

#include "launcher/model.h"

void launcher_model_open_config(LauncherModel* m, int player) {
    if (!m) return;
    m->config_player = std::clamp(player, 0, 7);
    m->view = LAUNCHER_VIEW_CONTROLLER;
}

bool launcher_model_can_restore_defaults(const LauncherModel* m) { return m && m->defaults_valid; }

void launcher_model_request_restore_defaults(LauncherModel* m) {
    if (m && m->defaults_valid) m->restore_defaults_open = true;
}

// The game's defaults over the live settings. Only the rewind and run-ahead
// values are brought back into range here; the defaults were checked when
// the model was built.
void launcher_model_restore_defaults(LauncherModel* m) {
    if (!m || !m->defaults_valid) return;
    m->settings = m->defaults_copy;
    PlinthLauncherCSettings& s = m->settings;
    const int depth = s.rewind_depth;
    if (depth != 50 && depth != 100 && depth != 150 && depth != 200) s.rewind_depth = 50;
    const int interval = s.rewind_interval;
    if (interval != 1 && interval != 4 && interval != 8 && interval != 12 && interval != 15) s.rewind_interval = 15;
    s.run_ahead = std::clamp(s.run_ahead, 0, 4);
    m->restore_defaults_open = false;
}

void launcher_model_cancel_restore_defaults(LauncherModel* m) {
    if (m) m->restore_defaults_open = false;
}
