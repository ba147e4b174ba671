// The window frontend as main sees it: window options, the start-up step
// before the image is loaded (settings, launcher decision), and the window
// loop after power-on.
#pragma once

#include <cstdint>

// Stores one window option: --virtual-pad FILE, --exit-after N, --config
// PATH, --tcp PORT, --hidden, --pause-unfocused (value "" for the last two).
// Other words have no effect.
void ziz_sdl_option(const char* arg, const char* value);

// Loads config.ini (writing the defaults when it cannot be opened), finds
// the image through rom.cfg when the launcher is skipped and decides
// whether the launcher runs. *image may be replaced. Out: the [FDS]
// AutoSwap and FastLoad values (1, 0, -1 default) and the [FDS] Bios path
// (null when empty). Returns 0 to go on, 1 when the program is to end.
int ziz_sdl_prelaunch(const char** image, const char* bios, int8_t hle_pair[2], const char** bios_path);

// main's --present-out path and --present-every period for window captures.
void ziz_sdl_present_out(const char* path, int every);
// The running image's path: names the save-state slot.
void ziz_sdl_image_path(const char* path);

// An error message box without parent; false without showing anything with
// --hidden, the dummy or offscreen video driver, or when SDL cannot show it.
bool ziz_sdl_error_box(const char* title, const char* message);

// Opens the window and runs the machine one frame per iteration until the
// user quits or --exit-after is reached. scale >= 1 replaces WindowScale
// (at most 8). Returns 0, or 1 when SDL or the window cannot be set up.
int ziz_sdl_main(const char* title, int scale);
