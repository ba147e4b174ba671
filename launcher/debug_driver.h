// The scripted driver for unattended launcher runs: ZIV_SCRIPT holds
// commands separated by ';', and the frame loop runs at most one per frame
// after drawing and before presenting (views, window size, clicks, keys,
// text, waits, PNG shots, quit).
#pragma once

#include <cstdint>

struct LauncherModel;
struct LauncherPlatform;

void launcher_debug_init();
bool launcher_debug_active();
void launcher_debug_step(LauncherPlatform* platform, LauncherModel* model);
// Writes the current read framebuffer (width x height from the origin) as
// an RGB PNG, top row first.
bool launcher_capture_png(const char* path, int width, int height);
void synth_click(LauncherPlatform* platform, float x, float y);
// Queues a left button press and its release at (x, y) in the window of
// that SDL id: a click where the pointer rests.
void push_left_click(uint32_t window_id, int x, int y);
void synth_key(int keycode);
