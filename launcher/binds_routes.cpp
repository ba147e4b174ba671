// The binding-glue routes: the glue itself unless a table was registered.
#include "launcher/binds_routes.h"

#include "launcher/binds_glue.h"

namespace {

// Hands callers one table of binding operations, so a substitute can stand in for the glue without
// their knowing. The initializer is positional: entries must follow the field order of
// LauncherBindsRoutes, and since several share a signature, a swapped pair would still compile.
const LauncherBindsRoutes kGlue = {
    launcher_binds_set_button,
    launcher_binds_set_button_slot,
    launcher_binds_set_field,
    launcher_binds_set_pad_button,
    launcher_binds_set_camera,
    launcher_binds_set_hotkey,
    launcher_binds_refresh,
    launcher_binds_apply_psx_pad_profile,
    launcher_binds_apply_snes_pad_profile,
    launcher_binds_hydrate_psx_pad_names,
    launcher_binds_save_snes_gamepad,
    launcher_binds_rename_snes_gamepad,
    launcher_binds_delete_snes_gamepad,
    launcher_binds_save_n64_gamepad,
    launcher_binds_rename_n64_gamepad,
    launcher_binds_delete_n64_gamepad,
    launcher_binds_rename_psx_gamepad,
    launcher_binds_delete_psx_gamepad,
};

const LauncherBindsRoutes* s_routes = nullptr;

}  // namespace

// Stores only the pointer, with no locking, so a later change to the caller's table takes effect
// at once.
void launcher_binds_set_routes(const LauncherBindsRoutes* routes) { s_routes = routes; }

const LauncherBindsRoutes& launcher_binds_routes() { return s_routes ? *s_routes : kGlue; }
