// The view mode, the [Game] keys of the settings file, the game's
// command-line options and the assists gate.
#include <cctype>
#include <climits>
#include <cstring>

#include "game_layer.h"
#include "game_state.h"
#include "runtime/host_display.h"
#include "runtime/video.h"

namespace borvik {

namespace {

// One "%d" conversion as scanf does it: white space, an optional sign, at
// least one digit; the pointer moves past what was read. A number beyond
// int's range stops growing there (still beyond it), so every range check
// refuses it.
bool scan_int(const char*& p, long long* out) {
    // Reading goes through a copy, so a failure leaves the caller's pointer where it was: "-x"
    // fails with p still on the minus sign.
    const char* s = p;
    while (std::isspace(static_cast<unsigned char>(*s))) ++s;
    bool negative = false;
    if (*s == '+' || *s == '-') negative = *s++ == '-';
    if (!std::isdigit(static_cast<unsigned char>(*s))) return false;
    long long v = 0;
    // The largest value still multiplied is 2147483648, which gives at most 21474836489 and fits a
    // long long. Further digits are consumed but not added. INT_MIN is still read exactly.
    for (; std::isdigit(static_cast<unsigned char>(*s)); ++s)
        if (v <= static_cast<long long>(INT_MAX) + 1) v = v * 10 + (*s - '0');
    *out = negative ? -v : v;
    p = s;
    return true;
}

// White space is not skipped before the character, so "1 :5" fails, while "1: 5" passes because
// scan_int skips it before the number.
bool scan_literal(const char*& p, char c) {
    if (*p != c) return false;
    ++p;
    return true;
}

bool in_range(long long v, long long lo, long long hi) { return v >= lo && v <= hi; }

// "On" is a value whose first character is '1'.
int32_t flag_of(const char* value) { return value && value[0] == '1' ? 1 : 0; }

// With widescreen off the width is stock whatever the view mode, and mode itself is kept for the
// next time it is switched on. Otherwise mode indexes the table and must be 0 to 2.
void apply_width_mode() {
    static constexpr int kWidthMode[3] = {0, 1, 4};  // stock, 16:9, fit the window
    ziz_video_set_mode(enabled ? kWidthMode[mode] : 0);
}

}  // namespace

const ZizHostOption level_options[kOptionCount] = {
    {"--boss-scene-check", 0, "Diagnostic: capture boss victory scenes"},
    {"--boss-input-check", 0, "Diagnostic: exercise boss movement"},
    {"--boss-rush", 1, "Start Boss Rush at world 1-4"},
    {"--start-level", 1, "Start at WORLD:LEVEL (world 1-4)"},
    {"--voxel-capture", 1, "Capture voxel diagnostics at frame 1800 to PATH"},
    {"--voxel-camera", 1, "Diagnostic camera PITCH:YAW:ZOOM"},
    {"--voxel-capture-frame", 1, "Diagnostic capture frame (default 1800)"},
};

int get_mode(void*) { return mode; }

bool set_mode(void*, int m) {
    if (m < 0 || m > 2) return false;
    mode = m;
    apply_width_mode();
    return true;
}

// Reapplies the stored view mode (the power-on step).
void apply_view_mode(int m) {
    // Unlike set_mode, this does not check the range, so the caller has to pass 0 to 2.
    mode = m;
    apply_width_mode();
}

// Loading only stores values. A loaded WidescreenEnabled reaches the video width when set_mode or
// apply_view_mode next runs. A null value counts as off or as 0, and unknown keys are ignored.
void load_setting(void*, const char* key, const char* value) {
    if (!key) return;
    const auto is = [key](const char* name) { return std::strcmp(key, name) == 0; };
    if (is("ZephyrRevel")) {
        selected_zephyr = 0;
        zephyr_mode = 0;
    } else if (is("AchievementsEnabled")) {
        achievements_enabled = flag_of(value);
    } else if (is("BezelMode")) {
        borvik_bezel_enabled = flag_of(value);
    } else if (is("DisplayFilter")) {
        const char* p = value ? value : "";
        long long v = 0;
        // Text without a number reads as 0 and switches the filter off, but a number outside 0 to
        // 4, such as 7, leaves the current filter in place.
        if (!scan_int(p, &v)) v = 0;
        if (in_range(v, 0, 4)) borvik_filter_mode = static_cast<int32_t>(v);
    } else if (is("WidescreenEnabled")) {
        enabled = flag_of(value);
    } else if (is("IsometricEnabled") || is("VoxelEnabled")) {
        borvik_voxel_enabled = 0;
    } else if (is("Invincibility")) {
        invincibility = flag_of(value);
    } else if (is("FreezeTimer")) {
        freeze_timer = flag_of(value);
    } else if (is("InfiniteLives")) {
        infinite_lives = flag_of(value);
    }
}

// Writes key lines without a section heading, so the file must already be positioned inside the
// section. The names have to match those compared in load_setting.
void save_setting(void*, FILE* file) {
    if (!file) return;
    std::fprintf(file, "WidescreenEnabled = %d\n", enabled);
    std::fprintf(file, "AchievementsEnabled = %d\n", achievements_enabled);
    std::fprintf(file, "BezelMode = %d\n", borvik_bezel_enabled);
    std::fprintf(file, "DisplayFilter = %d\n", borvik_filter_mode);
    std::fprintf(file, "FreezeTimer = %d\n", freeze_timer);
    std::fprintf(file, "InfiniteLives = %d\n", infinite_lives);
    std::fprintf(file, "Invincibility = %d\n", invincibility);
    std::fprintf(file, "IsometricEnabled = %d\n", borvik_voxel_enabled);
    std::fprintf(file, "ZephyrRevel = %d\n", zephyr_mode);
}

bool level_option(void*, const char* name, const char* value) {
    if (!name) return false;
    const auto is = [name](const char* option) { return std::strcmp(name, option) == 0; };
    // A missing value is read as an empty string, which makes the options that need a number
    // return false.
    const char* p = value ? value : "";
    if (is("--boss-scene-check")) {
        boss_input_check = 1;
        boss_scene_check = 1;
        return true;
    }
    if (is("--boss-input-check")) {
        boss_input_check = 1;
        return true;
    }
    if (is("--boss-rush")) {
        long long n = 0;
        if (!scan_int(p, &n) || !in_range(n, 1, 4)) return false;
        // Worlds count from 1 on the command line and from 0 inside, so "3" selects world 2. The
        // restart is only queued here.
        selected_world = static_cast<int32_t>(n - 1);
        selected_level = 1;
        skip_title_requested = 1;
        reset_queued = 1;
        pending_level = 1;
        boss_rush = 1;
        return true;
    }
    if (is("--start-level")) {
        long long w = 0, l = 0;
        if (!scan_int(p, &w) || !scan_literal(p, ':') || !scan_int(p, &l)) return false;
        // The world is checked first because it indexes level_limits. "4:17" gives world 3, level
        // 17, while "3:17" is refused since that world ends at 16.
        if (!in_range(w, 1, kWorldCount) || !in_range(l, 1, level_limits[w - 1])) return false;
        selected_world = static_cast<int32_t>(w - 1);
        selected_level = static_cast<int32_t>(l);
        reset_queued = 1;
        pending_level = 1;
        return true;
    }
    if (is("--voxel-capture")) {
        // Keeps the pointer, not a copy, so the argument string must outlive the capture.
        voxel_capture = value;
        return true;
    }
    if (is("--voxel-camera")) {
        long long pitch = 0, yaw = 0, zoom = 0;
        if (!scan_int(p, &pitch) || !scan_literal(p, ':') || !scan_int(p, &yaw) || !scan_literal(p, ':') ||
            !scan_int(p, &zoom))
            return false;
        // All three numbers are checked before any is stored, so a refused value leaves the whole
        // camera unchanged. The ranges are the ones set_by_key uses and must stay equal to them.
        if (!in_range(pitch, 20, 85) || !in_range(yaw, -180, 180) || !in_range(zoom, 50, 180)) return false;
        borvik_voxel_pitch = static_cast<int32_t>(pitch);
        borvik_voxel_yaw = static_cast<int32_t>(yaw);
        borvik_voxel_zoom = static_cast<int32_t>(zoom);
        return true;
    }
    if (is("--voxel-capture-frame")) {
        long long n = 0;
        if (!scan_int(p, &n) || !in_range(n, INT_MIN, INT_MAX)) return false;
        voxel_capture_frame = static_cast<int32_t>(n);
        return n > 0;
    }
    return false;
}

// Any nonzero status closes the gate, so it stays closed after a hardcore run has been lost or
// cleared, until the status returns to 0.
bool assists_allowed(void*) { return hardcore_status == 0; }

}  // namespace borvik
