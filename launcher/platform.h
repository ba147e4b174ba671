// The launcher's own window: an SDL2 window with an OpenGL 3.3 core
// context, its first size and placement on the display, and the metrics
// that relate window pixels, drawable pixels and logical UI units.
#pragma once

struct SDL_Window;

struct LauncherPlatform {
    SDL_Window* window;
    void* gl_context;
    int logical_width, logical_height;    // the UI's size in logical units
    int drawable_width, drawable_height;  // GL drawable pixels
    float ui_scale;                       // drawable pixels per logical unit
    float window_per_logical;             // window pixels per logical unit
    unsigned char close_requested;
};

// Opens the window at a logical size (fitted to the display); false after
// printing SDL's reason. A null title is "Launcher".
bool launcher_platform_open(LauncherPlatform* platform, const char* title, int logical_width, int logical_height);
void launcher_platform_refresh_metrics(LauncherPlatform* platform);
void launcher_platform_set_icon(LauncherPlatform* platform, const char* path);
void launcher_platform_present(LauncherPlatform* platform);
void launcher_platform_close(LauncherPlatform* platform);
// Whether closing the window (or failing to open it) ends with SDL_Quit.
void launcher_platform_set_quit_sdl(int quit);
