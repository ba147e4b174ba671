// The binding-glue operations that the capture rules and the controller
// screens call, as a table: the glue's own functions, or a table put in
// their place (tests record the calls that way).
#pragma once

struct LauncherModel;

struct LauncherBindsRoutes {
    void (*set_button)(LauncherModel* model, int player, int button, int code);
    void (*set_button_slot)(LauncherModel* model, int player, int button, int slot, int code);
    void (*set_field)(LauncherModel* model, int player, int input, int slot, int kind, int value);
    void (*set_pad_button)(LauncherModel* model, int player, int button, int type, int index, int direction);
    void (*set_camera)(LauncherModel* model, int action, int code);
    void (*set_hotkey)(LauncherModel* model, int hotkey, int keycode, int modifiers);
    void (*refresh)(LauncherModel* model);
    void (*apply_psx_pad_profile)(LauncherModel* model, int player0);
    void (*apply_snes_pad_profile)(LauncherModel* model, int player);
    void (*hydrate_psx_pad_names)(LauncherModel* model);
    void (*save_snes_gamepad)(LauncherModel* model, int player);
    void (*rename_snes_gamepad)(LauncherModel* model, int player, const char* name);
    void (*delete_snes_gamepad)(LauncherModel* model, int player);
    void (*save_n64_gamepad)(LauncherModel* model, int player);
    void (*rename_n64_gamepad)(LauncherModel* model, int player, const char* name);
    void (*delete_n64_gamepad)(LauncherModel* model, int player);
    void (*rename_psx_gamepad)(LauncherModel* model, int player, const char* name);
    void (*delete_psx_gamepad)(LauncherModel* model, int player);
};

// The table stays the caller's and must outlive its use; null restores the
// glue.
void launcher_binds_set_routes(const LauncherBindsRoutes* routes);
const LauncherBindsRoutes& launcher_binds_routes();

// Calls a route when the table has one.
template <class Fn, class... Args>
void binds_route(Fn fn, Args... args) {
    if (fn) fn(args...);
}
