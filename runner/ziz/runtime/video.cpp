/*
 * Chooses the picture width from a fixed mode, the window's shape or a direct request. Before
 * ziz_video_window_ready a new width takes effect at once; after it, set_width only stores the
 * width until ziz_video_apply_pending is called, so the caller decides when the size may change.
 * Each actual change is logged to the ring.
 */
#include "runtime/video.h"

#include <cmath>

#include "diag/ring.h"

namespace {

constexpr uint16_t kRingVideo = 32;
constexpr double kMinAspect = 16.0 / 15.0;
constexpr double kMaxAspect = 32.0 / 9.0;

int32_t s_mode = 0;
int32_t s_width = kZizVideoMinWidth;
int32_t s_pending_width = kZizVideoMinWidth;
uint8_t s_pending = 0;
uint8_t s_window = 0;
int32_t s_draw_w = 0;
int32_t s_draw_h = 0;

int width_from_aspect(double a) {
    // Written as a negation so that NaN falls back to the minimum width too.
    if (!(a > 0)) return kZizVideoMinWidth;
    // Rounds to an even width for 240 lines: 16:9 gives 426.67, half of it rounds to 213, and the
    // result is 426.
    const double w = 2.0 * std::floor(a * 240.0 * 0.5 + 0.5);
    if (w < 257) return kZizVideoMinWidth;
    if (w > kZizVideoMaxWidth) return kZizVideoMaxWidth;
    return static_cast<int>(w);
}

double fit_aspect() {
    // The minimum stands in until a usable drawable size is known, and for narrower windows. A
    // 1920 by 1080 window gives 16:9.
    double a = kMinAspect;
    if (s_draw_w >= 1 && s_draw_h >= 1) {
        const double window = static_cast<double>(s_draw_w) / s_draw_h;
        if (window > a) a = window;
    }
    return a > kMaxAspect ? kMaxAspect : a;
}

int mode_width(int mode) {
    switch (mode) {
        case 1: return width_from_aspect(16.0 / 9.0);
        case 2: return width_from_aspect(7.0 / 3.0);
        case 3: return width_from_aspect(32.0 / 9.0);
        case 4: return width_from_aspect(fit_aspect());
        default: return kZizVideoMinWidth;
    }
}

void push_event() {
    const uint32_t drawable = s_mode == 4 && s_draw_w > 0 ? static_cast<uint32_t>(s_draw_w) : 0;
    ziz_ring_push_len(kRingVideo, static_cast<uint16_t>(s_width), static_cast<uint32_t>(s_mode), drawable);
}

void set_width(int w) {
    if (s_window) {
        // Asking for the current width again cancels a change still waiting.
        s_pending = w != s_width;
        s_pending_width = w;
        return;
    }
    if (w != s_width) {
        s_width = w;
        push_event();
    }
    s_pending = 0;
}

}  // namespace

void ziz_video_set_mode(int mode) {
    if (mode < 0 || mode > 4) return;
    s_mode = mode;
    set_width(mode_width(mode));
}

int ziz_video_mode() { return s_mode; }

int ziz_video_width() { return s_width; }

int ziz_video_native_x0() { return (s_width - kZizVideoMinWidth) / 2; }

void ziz_video_request_width(int width) {
    s_mode = 0;
    if (width < kZizVideoMinWidth) width = kZizVideoMinWidth;
    if (width > kZizVideoMaxWidth) width = kZizVideoMaxWidth;
    // Clears the lowest bit to keep the width even: 301 becomes 300.
    set_width(width & ~1);
}

void ziz_video_window_ready() { s_window = 1; }

void ziz_video_window_resized(int w, int h) {
    s_draw_w = w;
    s_draw_h = h;
    // Only the fit mode follows the window; the others just remember its size for later.
    if (s_mode == 4) set_width(mode_width(4));
}

bool ziz_video_apply_pending() {
    if (!s_pending) return false;
    s_pending = 0;
    if (s_pending_width == s_width) return false;
    s_width = s_pending_width;
    push_event();
    return true;
}

void ziz_video_reset() {
    s_mode = 0;
    s_width = kZizVideoMinWidth;
    s_pending_width = kZizVideoMinWidth;
    s_pending = 0;
    s_window = 0;
    s_draw_w = 0;
    s_draw_h = 0;
}

const char* ziz_video_mode_name(int mode) {
    static const char* const kNames[] = {"stock", "16:9", "21:9", "32:9", "fit"};
    return mode >= 0 && mode <= 4 ? kNames[mode] : "?";
}
