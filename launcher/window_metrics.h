// The arithmetic of the launcher window's size and scale, apart from SDL so
// it can be checked on its own: the first window size on the usable area
// of the display, and the logical size and UI scale from the window and
// drawable sizes.
#pragma once

struct LauncherSize {
    int width, height;
};

// ZIV_FORCE_USABLE_BOUNDS: "WxH" with two positive numbers; false when the
// text is missing, malformed or out of range.
bool launcher_parse_bounds(const char* text, LauncherSize* out);
// ZIV_FORCE_SCALE: a number above 1 and at most 4; 0 otherwise.
float launcher_parse_forced_scale(const char* text);

// The first window size for a requested logical size: shrunk to fit the
// usable bounds less 64 (kept at least 820 x 600 where the bounds allow),
// or scaled by a forced scale. bounds may be null (unknown).
LauncherSize launcher_first_window_size(int width, int height, const LauncherSize* bounds, float forced_scale);

struct LauncherMetrics {
    int logical_width, logical_height;
    float ui_scale;
    float window_per_logical;
};

// From the window and drawable sizes, the display's horizontal DPI (0 when
// unknown) and a forced scale (0 for none).
LauncherMetrics launcher_compute_metrics(int window_width, int window_height, int drawable_width,
                                         int drawable_height, float dpi, float forced_scale);

struct LauncherPlacement {
    int x, y, width, height;
    bool maximise;
};

// The second placement: the target size (requested size times the window
// pixels per logical unit) within the bounds less a margin and the window
// borders, centred. bounds_x/y/w/h are the usable area.
LauncherPlacement launcher_place_window(int target_width, int target_height, int bx, int by, int bw, int bh,
                                        int top, int left, int bottom, int right, float ratio);
