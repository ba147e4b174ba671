// The Zapper's mouse options: kept in the model for the screens and in the
// NES key store, which the binding glue writes.
#include "launcher/binds_glue.h"
#include "launcher/devices.h"

namespace {

void store(const LauncherModel* m) { launcher_binds_set_zapper(m->zapper_mouse ? 1 : 0, m->zapper_crosshair ? 1 : 0); }

}  // namespace

void launcher_model_toggle_zapper_mouse(LauncherModel* m) {
    if (!m || !m->zapper_offered) return;
    m->zapper_mouse = !m->zapper_mouse;
    store(m);
}

void launcher_model_toggle_zapper_crosshair(LauncherModel* m) {
    if (!m || !m->zapper_offered) return;
    m->zapper_crosshair = !m->zapper_crosshair;
    store(m);
}
