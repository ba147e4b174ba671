// The width of the presented picture: stock 256, fixed aspect modes, or the
// shape of the window; changes wait for a frame boundary once a window shows.
#pragma once

#include <cstdint>

constexpr int kZizVideoMinWidth = 256;
constexpr int kZizVideoMaxWidth = 864;

// 0 stock, 1 16:9, 2 21:9, 3 32:9, 4 fit the window; others are ignored.
void ziz_video_set_mode(int mode);
int ziz_video_mode();
// The name of a mode ("stock", "16:9", "21:9", "32:9", "fit"), or "?".
const char* ziz_video_mode_name(int mode);
int ziz_video_width();
int ziz_video_native_x0();
void ziz_video_request_width(int width);
void ziz_video_window_ready();
void ziz_video_window_resized(int w, int h);
bool ziz_video_apply_pending();

// Back to the start-up state (stock width, no window); for test fixtures.
void ziz_video_reset();
