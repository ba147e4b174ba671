/*
 * Parses the two override texts and computes window sizes, scales and positions from plain
 * integers, with no state kept between calls. A first size is chosen before the real scale is
 * known; metrics then come from the measured window and drawable, and their window_per_logical is
 * the ratio that placement takes for its margin.
 */
#include "launcher/window_metrics.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

bool launcher_parse_bounds(const char* text, LauncherSize* out) {
    if (!text || !text[0]) return false;
    char* end = nullptr;
    errno = 0;
    const long w = std::strtol(text, &end, 10);
    if (end == text || errno == ERANGE || *end != 'x') return false;
    const char* second = end + 1;
    const long h = std::strtol(second, &end, 10);
    if (end == second || errno == ERANGE || w <= 0 || h <= 0 || w > 1000000 || h > 1000000) return false;
    if (out) *out = {int(w), int(h)};
    return true;
}

float launcher_parse_forced_scale(const char* text) {
    if (!text || !text[0]) return 0.0f;
    char* end = nullptr;
    const float s = std::strtof(text, &end);
    if (end == text || !std::isfinite(s)) return 0.0f;
    return (s > 1.0f && s <= 4.0f) ? s : 0.0f;
}

LauncherSize launcher_first_window_size(int w, int h, const LauncherSize* bounds, float forced_scale) {
    LauncherSize size{w, h};
    if (w < 1 || h < 1) return size;
    if (bounds && bounds->width > 0 && bounds->height > 0 && bounds->width >= 65 && bounds->height >= 65) {
        const int avail_w = bounds->width - 64, avail_h = bounds->height - 64;
        if (w > avail_w || h > avail_h) {
            // One factor for both sides keeps the shape: 1280x800 on 1024x768 leaves 960x704, so f
            // is 0.75 and the result 960x600.
            const double f = std::min(double(avail_w) / w, double(avail_h) / h);
            if (f > 0.0 && f < 1.0) {
                int nw = int(w * f), nh = int(h * f);
                // 884 is 820 + 64 and 664 is 600 + 64, so each minimum applies only where it still
                // fits the available space.
                if (bounds->width >= 884) nw = std::max(nw, 820);
                if (bounds->height >= 664) nh = std::max(nh, 600);
                nw = std::min(nw, avail_w);
                nh = std::min(nh, avail_h);
                size = {nw > 0 ? nw : w, nh > 0 ? nh : h};
            }
        }
    }
    if (forced_scale > 1.0f && forced_scale <= 4.0f) size = {int(w * forced_scale), int(h * forced_scale)};
    return size;
}

LauncherMetrics launcher_compute_metrics(int ww, int wh, int dw, int dh, float dpi, float forced_scale) {
    float scale = 1.0f;
    if (ww > 0 && dw > 0) scale = float(dw) / float(ww);
    // A drawable no larger than the window says nothing about scale, so DPI decides, with 96 as
    // 1.0.
    if (scale <= 1.001f && dpi > 0.0f) scale = std::max(dpi / 96.0f, scale);
    if (scale <= 0.0f) scale = 1.0f;
    const bool forced = forced_scale > 1.0f && forced_scale <= 4.0f;
    const float s = forced ? forced_scale : scale;
    LauncherMetrics m{ww, wh, s, 1.0f};
    // Here window units are pixels: 1920 wide at 144 DPI gives scale 1.5, 1280 logical and 1.5
    // window units per logical one. Without a forced scale, a denser drawable keeps the window
    // size as the logical size.
    if (s > 1.0f && ww > 0 && (forced || dw == ww)) {
        const int lw = int(float(dw) / s), lh = int(float(dh) / s);
        if (lw <= 0) return m;
        m.logical_width = lw;
        m.logical_height = lh;
        m.window_per_logical = float(ww) / float(lw);
    }
    return m;
}

LauncherPlacement launcher_place_window(int tw, int th, int bx, int by, int bw, int bh, int top, int left, int bottom,
                                        int right, float r) {
    const int margin = 2 * int(16 * r);
    const int room_w = bw - margin - (left + right), room_h = bh - margin - (top + bottom);
    LauncherPlacement p{0, 0, tw, th, false};
    if (room_w > 0 && room_h > 0 && (tw > room_w || th > room_h)) {
        p.width = std::min(tw, room_w);
        p.height = std::min(th, room_h);
        p.maximise = true;
    }
    p.x = bx + left + std::max(0, bw - (left + p.width + right)) / 2;
    // Never above by + top, so the top border stays within the usable area even when the window is
    // too tall.
    p.y = std::max(by + top, by + top + (bh - (top + p.height + bottom)) / 2);
    return p;
}
