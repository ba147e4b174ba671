// The ImGui launcher screens: the frame loop that runs the launcher window
// until the user plays or quits, and the page shell with its footer and
// dialogs.
#pragma once

#include <cstddef>
#include <string>

struct LauncherModel;
struct LauncherPlatform;
struct LauncherTheme;

// Runs frames until the model's action is set or the window closes;
// returns the action (1 play, 2 quit, 3 play after a rebuild).
int launcher_backend_run(LauncherPlatform* platform, LauncherModel* model, LauncherTheme* theme);

// The user-interface clock (ImGui's time) advances by `seconds` each
// frame instead of by the time that passed; 0, the start value, goes back
// to the time that passed. For unattended runs that check timed texts.
void launcher_ui_set_frame_step(double seconds);

// An asset path: absolute paths unchanged (backslashes made '/'), others
// behind the program's folder.
std::string asset(const char* path);

// The text cut from the front, behind a leading ellipsis, until it fits
// `width`; written into buf.
const char* elide_left(const char* text, float width, char* buf, size_t size);

// One row of the panel registry.
struct LauncherPanel {
    const char* id;
    int page;    // 0 dashboard, 1 settings, 2 controller view
    int column;  // 0 main, 1 side, 2 full width
    bool (*available)(const LauncherModel* model);
    void (*draw)(LauncherModel* model, const LauncherTheme* theme);  // null until the panel's body exists
};

const LauncherPanel* launcher_panels_all();
const LauncherPanel* launcher_panel_find(const char* id);
bool launcher_panel_available(const LauncherPanel* row, const LauncherModel* model);
