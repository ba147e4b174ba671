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

void lm_settle_rewind_and_run_ahead(PlinthLauncherCSettings* s, bool clamp_run_ahead) {
    const int depth = s->rewind_depth;
    if (depth != 50 && depth != 100 && depth != 150 && depth != 200) s->rewind_depth = 50;
    const int interval = s->rewind_interval;
    if (interval != 1 && interval != 4 && interval != 8 && interval != 12 && interval != 15) s->rewind_interval = 15;
    if (clamp_run_ahead) s->run_ahead = std::clamp(s->run_ahead, 0, 4);
}

// The game's defaults over the live settings. The defaults were copied
// unchecked when the model was built; only the rewind and run-ahead values
// are brought back into range here (run-ahead whether offered or not).
void launcher_model_restore_defaults(LauncherModel* m) {
    if (!m || !m->defaults_valid) return;
    m->settings = m->defaults_copy;
    lm_settle_rewind_and_run_ahead(&m->settings, true);
    m->restore_defaults_open = false;
}

void launcher_model_cancel_restore_defaults(LauncherModel* m) {
    if (m) m->restore_defaults_open = false;
}
