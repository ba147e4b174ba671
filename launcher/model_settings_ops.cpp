// The settings operations behind the display, audio and system controls:
// the values each setting may take, the order a button steps through them,
// their clamps and the texts the controls show.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "launcher/model.h"
#include "launcher/paths.h"

namespace {

// Unlike std::clamp, this is defined even when lo exceeds hi; it then gives hi.
int clamp_int(int v, int lo, int hi) { return std::min(std::max(v, lo), hi); }

bool one_of(int v, std::initializer_list<int> set) { return std::find(set.begin(), set.end(), v) != set.end(); }

// The value after `v` in `order`, wrapping at the end; `other` for a value
// not in the list.
int next_in(std::initializer_list<int> order, int v, int other) {
    const int* at = std::find(order.begin(), order.end(), v);
    if (at == order.end()) return other;
    return ++at == order.end() ? *order.begin() : *at;
}

// Any non-zero value counts as on and becomes 0, so after a flip the setting holds exactly 0 or 1.
void flip(int32_t& v) { v = v ? 0 : 1; }

// Indexed by display_aspect when the game brings no names of its own.
const char* const kAspectNames[] = {"4:3 (Native)", "16:9 (Widescreen)", "21:9 (Ultrawide)"};
// Fallback for profiles without their own kinds. The 4 in cycle_screen_kind and the 3 in its label
// function must follow the length of this list.
const char* const kScreenKinds[] = {"Raw", "CRT", "Composite", "Trinitron"};
const char* const kFullscreenNames[] = {"Off", "Borderless", "Exclusive"};

// The game's own names take precedence over aspect_bits wherever both are present.
bool has_aspect_names(const LauncherModel* m) { return m->aspect_names && m->aspect_count > 0; }
// In this case the view mode is kept in the widescreen flag and display_aspect plays no part in
// it.
bool no_aspect_choices(const LauncherModel* m) { return !has_aspect_names(m) && m->aspect_bits == 0; }
// A stored adaptive_view has no effect when the game does not offer the mode, so a leftover value
// does not change cycling or labels.
bool adaptive_active(const LauncherModel* m) { return m->adaptive_view_offered && m->settings.adaptive_view; }

// Steps an index through a list of n entries: clamped into it, then one on,
// wrapping.
int cycle_index(int v, int n) { return (clamp_int(v, 0, n - 1) + 1) % n; }

// Game-supplied lists may hold null entries; the label functions pass them through here so that
// they return an empty string instead.
const char* safe(const char* text) { return text ? text : ""; }

// The labels and values are parallel arrays, so both must be present before an index may be used
// in either.
bool internal_resolution_usable(const LauncherModel* m) {
    return m->internal_resolution_offered && m->internal_resolution_labels && m->internal_resolution_values &&
           m->internal_resolution_count > 0;
}

}  // namespace

int launcher_model_cycle_scale(LauncherModel* m) {
    if (!m) return 0;
    int& v = m->settings.window_scale;
    // Scales 1 to 5 step up by one; 6 and any stray value go to 1.
    v = (v >= 1 && v <= 5) ? v + 1 : 1;
    return v;
}

void launcher_model_set_scale(LauncherModel* m, int scale) {
    if (m) m->settings.window_scale = clamp_int(scale, 1, 6);
}

void launcher_model_toggle_filter(LauncherModel* m) {
    if (!m) return;
    flip(m->settings.linear_filtering);
    // Linear and sharp fractional exclude each other, and switching linear on must drop the other
    // because the label gives sharp fractional priority.
    if (m->settings.linear_filtering && m->sharp_fractional_offered) m->settings.sharp_fractional = 0;
}

// Steps Nearest, Linear, Sharp fractional and back to Nearest through two flags. The sharp flag is
// tested first, as in the label, so a record with both set leaves from the mode it shows.
void launcher_model_cycle_scaling_filter(LauncherModel* m) {
    if (!m || !m->sharp_fractional_offered) return;
    PlinthLauncherCSettings& s = m->settings;
    if (s.sharp_fractional) {
        s.sharp_fractional = 0;
        s.linear_filtering = 0;
    } else if (s.linear_filtering) {
        s.linear_filtering = 0;
        s.sharp_fractional = 1;
    } else {
        s.linear_filtering = 1;
    }
}

// Both flags clear means Nearest, which is also the text without a model.
const char* launcher_model_scaling_filter_label(const LauncherModel* m) {
    if (!m) return "Nearest";
    if (m->settings.sharp_fractional) return "Sharp fractional";
    return m->settings.linear_filtering ? "Linear" : "Nearest";
}

void launcher_model_toggle_affine_filter(LauncherModel* m) {
    if (m && m->affine_filter_offered) flip(m->settings.affine_filter);
}

void launcher_model_toggle_frame_blend(LauncherModel* m) {
    if (m && m->frame_blend_offered) flip(m->settings.frame_blend);
}

// The same 0 to 4 range is applied when the defaults are restored, so the two limits belong
// together.
void launcher_model_set_run_ahead(LauncherModel* m, int frames) {
    if (m && m->run_ahead_offered) m->settings.run_ahead = clamp_int(frames, 0, 4);
}

void launcher_model_toggle_widescreen(LauncherModel* m) {
    if (m && m->widescreen_offered) flip(m->settings.widescreen);
}

void launcher_model_toggle_adaptive_view(LauncherModel* m) {
    if (m && m->adaptive_view_offered) flip(m->settings.adaptive_view);
}

// The view modes in order: the aspect choices, then Adaptive where the game
// offers it, then the first again. Without aspect choices the choices are
// native and, where offered, the fixed 16:9 mode.
void launcher_model_cycle_view_mode(LauncherModel* m) {
    if (!m) return;
    PlinthLauncherCSettings& s = m->settings;
    // Adaptive is the last mode, so leaving it means going back to the first. The stored aspect or
    // widescreen flag is reset because it still holds the mode that came before Adaptive.
    if (adaptive_active(m)) {
        s.adaptive_view = 0;
        if (no_aspect_choices(m))
            s.widescreen = 0;
        else
            s.display_aspect = 0;
        return;
    }
    // Here the order is native, 16:9, Adaptive, leaving out what is not offered. With neither
    // extra mode the flag simply stays 0.
    if (no_aspect_choices(m)) {
        if (m->widescreen_offered && !s.widescreen) {
            s.widescreen = 1;
            return;
        }
        s.widescreen = 0;
        if (m->adaptive_view_offered) s.adaptive_view = 1;
        return;
    }
    bool finished = false;
    const int a = s.display_aspect;
    if (has_aspect_names(m)) {
        // An index of -1 steps to 0. The last name, or an index past the list or below -1, ends
        // the aspect part of the cycle.
        if (a >= -1 && a + 1 < m->aspect_count)
            s.display_aspect = a + 1;
        else
            finished = true;
    } else {
        // Bit 2 stands for 16:9 and bit 4 for 21:9. With aspect_bits = 4 the step goes from 0
        // straight to 2, and the next press ends the list.
        const bool wide = m->aspect_bits & 2, ultra = m->aspect_bits & 4;
        if (a < 0)
            s.display_aspect = 0;
        else if (a == 0 && (wide || ultra))
            s.display_aspect = wide ? 1 : 2;
        else if (a == 1 && ultra)
            s.display_aspect = 2;
        else
            finished = true;
    }
    if (!finished) return;
    // display_aspect keeps its last value while Adaptive is on; the branch at the top resets it on
    // the way out.
    if (m->adaptive_view_offered)
        s.adaptive_view = 1;
    else
        s.display_aspect = 0;
}

// Tests the cases in the order the cycle uses: Adaptive covers everything, then the game's names,
// then the widescreen flag, then the built-in names.
const char* launcher_model_view_mode_label(const LauncherModel* m) {
    if (!m) return "Native";
    if (adaptive_active(m)) return "Adaptive";
    if (has_aspect_names(m)) return launcher_model_aspect_label(m);
    if (no_aspect_choices(m)) return m->settings.widescreen ? "16:9 fixed" : "Native";
    return kAspectNames[clamp_int(m->settings.display_aspect, 0, 2)];
}

// The index is clamped for display only, so an out-of-range setting is shown as the nearest entry
// and stays stored as it is.
const char* launcher_model_aspect_label(const LauncherModel* m) {
    if (!m) return kAspectNames[0];
    if (has_aspect_names(m))
        return safe(m->aspect_names[clamp_int(m->settings.display_aspect, 0, m->aspect_count - 1)]);
    return kAspectNames[clamp_int(m->settings.display_aspect, 0, 2)];
}

// 4:3 needs no bit and is offered for any model; an unknown kind is refused.
bool launcher_model_aspect_offered(const LauncherModel* m, int kind) {
    if (!m) return false;
    switch (kind) {
    case 0: return true;
    case 1: return m->aspect_bits & 2;
    case 2: return m->aspect_bits & 4;
    default: return false;
    }
}

void launcher_model_cycle_aspect(LauncherModel* m) {
    // While Adaptive fills a fullscreen display the aspect cannot be changed. In a window it still
    // can, even with Adaptive on.
    if (!m || (adaptive_active(m) && m->settings.fullscreen != 0)) return;
    int& a = m->settings.display_aspect;
    if (has_aspect_names(m)) {
        a = cycle_index(a, m->aspect_count);
        return;
    }
    const bool wide = m->aspect_bits & 2, ultra = m->aspect_bits & 4;
    // With 4:3 as the only choice there is nothing to step to, and the stored value is left alone.
    if (!wide && !ultra) return;
    if (!wide) {  // 21:9 alone
        a = a <= 0 ? 2 : 0;
        return;
    }
    // With both wide formats the steps are 0, 1, 2, 0. With 16:9 alone, 1 would lead to 2, which
    // the next line turns into 0.
    int next = a <= 0 ? 1 : a == 1 ? 2 : 0;
    if (!ultra && next != 1) next = 0;
    a = next;
}

// The list and its count are both tested, because cycle_index needs a count above 0.
void launcher_model_cycle_display_layout(LauncherModel* m) {
    if (!m || !m->display_layouts || m->display_layout_count <= 0) return;
    m->settings.display_layout = cycle_index(m->settings.display_layout, m->display_layout_count);
}

const char* launcher_model_display_layout_label(const LauncherModel* m) {
    if (!m || !m->display_layouts || m->display_layout_count <= 0) return "Default";
    return safe(m->display_layouts[clamp_int(m->settings.display_layout, 0, m->display_layout_count - 1)]);
}

void launcher_model_ws_cells_delta(LauncherModel* m, int delta) {
    if (!m || !launcher_profile_ws_cells(m->profile)) return;
    // A stored 0 stands for the default of 8, so a delta of 1 gives 9. The clamp starts at 1, so
    // stepping does not bring the 0 back.
    const int v = m->settings.widescreen_cells ? m->settings.widescreen_cells : 8;
    m->settings.widescreen_cells = clamp_int(v + delta, 1, 16);
}

const char* launcher_model_ws_cells_label(const LauncherModel* m) {
    // The buffer is shared by all calls, so the returned text holds only until the next call. The
    // other labels built in a static buffer work the same way.
    static char buf[16];
    const int v = m ? m->settings.widescreen_cells : 0;
    std::snprintf(buf, sizeof buf, "%d cells", v == 0 ? 8 : clamp_int(v, 1, 16));
    return buf;
}

void launcher_model_cycle_freq(LauncherModel* m) {
    // 32040 goes to 32000, then 44100, 48000 and back to 32040. A rate outside the list becomes
    // 32000.
    if (m) m->settings.audio_rate = next_in({32040, 32000, 44100, 48000}, m->settings.audio_rate, 32000);
}

void launcher_model_volume_delta(LauncherModel* m, int delta) {
    // Steps past either end stop there: 95 plus 10 gives 100.
    if (m) m->settings.volume = clamp_int(m->settings.volume + delta, 0, 100);
}

void launcher_model_cycle_window_size(LauncherModel* m) {
    // An unlisted width goes to 1280. That suits an unset width, which the label shows as 960, the
    // entry before 1280.
    if (m) m->settings.window_width = next_in({960, 1280, 1600, 1920}, m->settings.window_width, 1280);
}

const char* launcher_model_window_size_label(const LauncherModel* m) {
    static char buf[32];
    int w = m ? m->settings.window_width : 0;
    if (w <= 0) w = 960;
    const int aspect = m ? m->settings.display_aspect : 0;
    // The height follows from the width and the aspect, rounded down. A width of 1280 gives 960
    // for 4:3, 720 for 16:9 and 548 for 21:9.
    const int h = aspect >= 2 ? w * 9 / 21 : aspect == 1 ? w * 9 / 16 : w * 3 / 4;
    std::snprintf(buf, sizeof buf, "%d \u00d7 %d", w, h);
    return buf;
}

void launcher_model_cycle_supersampling(LauncherModel* m) {
    if (!m) return;
    int& v = m->settings.supersampling;
    // Steps 1, 2, 3, 4 and back to 1. Values below 1 count as 1 and go to 2; values above 4 go to
    // 1.
    v = v <= 1 ? 2 : v < 4 ? v + 1 : 1;
}

const char* launcher_model_supersampling_label(const LauncherModel* m) {
    static char buf[8];
    const int v = m ? m->settings.supersampling : 1;
    // Clamps in the same way as the cycle reads the value, so 0 is shown as 1x and 7 as 4x.
    std::snprintf(buf, sizeof buf, "%dx", v <= 1 ? 1 : std::min(v, 4));
    return buf;
}

void launcher_model_cycle_aa(LauncherModel* m) {
    // An unlisted sample count, which the label shows as "On", is switched off by the next step.
    if (m) m->settings.antialiasing = next_in({0, 2, 4, 8}, m->settings.antialiasing, 0);
}

const char* launcher_model_aa_label(const LauncherModel* m) {
    switch (m ? m->settings.antialiasing : 0) {
    case 0: return "Off";
    case 2: return "2x";
    case 4: return "4x";
    case 8: return "8x";
    default: return "On";
    }
}

void launcher_model_toggle_texture_filter(LauncherModel* m) {
    if (m) flip(m->settings.texture_filter);
}

const char* launcher_model_texture_filter_label(const LauncherModel* m) {
    return m && m->settings.texture_filter ? "Bilinear" : "Nearest";
}

void launcher_model_cycle_fmv_filter(LauncherModel* m) {
    // Unlisted values go to 1. The label shows them as Bicubic, the name of 4, whose next step is
    // also 1, so shown text and step agree.
    if (m && m->fmv_filter_offered) m->settings.fmv_filter = next_in({1, 2, 3, 4}, m->settings.fmv_filter, 1);
}

const char* launcher_model_fmv_filter_label(const LauncherModel* m) {
    switch (m ? m->settings.fmv_filter : 0) {
    case 1: return "Nearest";
    case 2: return "Bilinear";
    case 3: return "Sharp";
    default: return "Bicubic";
    }
}

void launcher_model_set_shader_path(LauncherModel* m, const char* path) {
    if (!m || !m->shader_offered) return;
    PlinthLauncherCSettings& s = m->settings;
    launcher_copy_text(s.shader_path, sizeof s.shader_path, path);
    // An empty path only removes the shader; the output method and renderer are changed only for a
    // real path.
    if (!s.shader_path[0]) return;
    // A shader needs the OpenGL output and the second renderer.
    s.output_method = 2;
    s.renderer_index = 1;
    // Index 1 exists only when the game lists at least two renderers, hence the count test before
    // the read.
    const char* id = (m->renderer_ids && m->renderer_count > 1) ? m->renderer_ids[1] : nullptr;
    launcher_copy_text(s.renderer_id, sizeof s.renderer_id, id);
}

void launcher_model_clear_shader_path(LauncherModel* m) {
    // The output method and renderer that set_shader_path picked stay in force; only the path is
    // removed.
    if (m && m->shader_offered) m->settings.shader_path[0] = '\0';
}

// Returns the new state, 0 or 1, so the caller need not read the settings again. Without a model
// the result is 0.
int launcher_model_toggle_geometry_correction(LauncherModel* m) {
    if (!m) return 0;
    flip(m->settings.geometry_correction);
    return m->settings.geometry_correction;
}

void launcher_model_toggle_perspective_texturing(LauncherModel* m) {
    if (m) flip(m->settings.perspective_texturing);
}

// True when the correction is on while rendering stays at 1x. Where the game has a usable
// internal-resolution list, that setting alone decides and supersampling is not looked at; the
// test is on the stored value, not its index.
bool launcher_model_geometry_correction_inert(const LauncherModel* m) {
    if (!m || !m->settings.geometry_correction) return false;
    if (internal_resolution_usable(m)) return m->settings.internal_resolution == 1;
    return m->settings.supersampling < 2;
}

namespace {
// 0 tells the callers to use the four built-in kinds. A profile needs both a list and a positive
// count to replace them.
int screen_kind_count(const LauncherModel* m) {
    const LauncherSystemProfile* p = m->profile;
    return (p && p->screen_kinds && p->screen_kind_count > 0) ? p->screen_kind_count : 0;
}
}  // namespace

void launcher_model_cycle_screen_kind(LauncherModel* m) {
    if (!m) return;
    const int n = screen_kind_count(m);
    m->settings.screen_kind = cycle_index(m->settings.screen_kind, n > 0 ? n : 4);
}

const char* launcher_model_screen_kind_label(const LauncherModel* m) {
    if (!m) return kScreenKinds[0];
    const int n = screen_kind_count(m);
    // A result above 0 from screen_kind_count also proves that the profile and its list exist, so
    // they are read without a further test.
    if (n > 0) return safe(m->profile->screen_kinds[clamp_int(m->settings.screen_kind, 0, n - 1)]);
    return kScreenKinds[clamp_int(m->settings.screen_kind, 0, 3)];
}

void launcher_model_toggle_scanlines(LauncherModel* m) {
    if (!m || !m->scanlines_offered) return;
    flip(m->settings.scanlines);
    // Switching the lines on with strength 0 would show nothing, so 50 is filled in. A strength
    // chosen earlier is kept.
    if (m->settings.scanlines && m->settings.scanline_strength == 0) m->settings.scanline_strength = 50;
}

void launcher_model_set_scanline_strength_pct(LauncherModel* m, int pct) {
    // The range starts at 1, since a stored 0 means that no strength was chosen and reads back as
    // 50.
    if (m && m->scanlines_offered) m->settings.scanline_strength = clamp_int(pct, 1, 100);
}

int launcher_model_scanline_strength_pct(const LauncherModel* m) {
    const int v = m ? m->settings.scanline_strength : 0;
    // Values outside 1 to 100 read as 50 without being changed in the settings.
    return (v >= 1 && v <= 100) ? v : 50;
}

int launcher_model_toggle_frame_interp(LauncherModel* m) {
    if (!m) return 0;
    flip(m->settings.frame_interp);
    return m->settings.frame_interp;
}

int launcher_model_cycle_interp_fps(LauncherModel* m) {
    if (!m) return 0;
    // 0 is a real entry, shown as "Display refresh"; an unlisted rate goes to 90, the entry after
    // it.
    m->settings.interp_fps = next_in({0, 90, 120, 144, 165, 240}, m->settings.interp_fps, 90);
    return m->settings.interp_fps;
}

const char* launcher_model_interp_fps_label(const LauncherModel* m) {
    static char buf[16];
    const int v = m ? m->settings.interp_fps : 0;
    if (v == 0) return "Display refresh";
    std::snprintf(buf, sizeof buf, "%d fps", v);
    return buf;
}

int launcher_model_toggle_spu_hq(LauncherModel* m) {
    if (!m) return 0;
    flip(m->settings.spu_hq);
    return m->settings.spu_hq;
}

void launcher_model_toggle_rewind_enabled(LauncherModel* m) {
    if (m && m->rewind_offered) flip(m->settings.rewind_enabled);
}

void launcher_model_cycle_rewind_depth(LauncherModel* m) {
    // Unlisted depths go to 100 because the label shows them as 50, whose next step is 100.
    if (m && m->rewind_offered)
        m->settings.rewind_depth = next_in({50, 100, 150, 200}, m->settings.rewind_depth, 100);
}

const char* launcher_model_rewind_depth_label(const LauncherModel* m) {
    static char buf[16];
    const int v = m ? m->settings.rewind_depth : 0;
    std::snprintf(buf, sizeof buf, "%d", one_of(v, {50, 100, 150, 200}) ? v : 50);
    return buf;
}

void launcher_model_cycle_rewind_interval(LauncherModel* m) {
    // An unlisted interval is shown as 15, so the step for it is 30, the entry after 15.
    if (m && m->rewind_offered)
        m->settings.rewind_interval = next_in({1, 4, 8, 12, 15, 30}, m->settings.rewind_interval, 30);
}

const char* launcher_model_rewind_interval_label(const LauncherModel* m) {
    static char buf[16];
    const int v = m ? m->settings.rewind_interval : 0;
    std::snprintf(buf, sizeof buf, "%d", one_of(v, {1, 4, 8, 12, 15, 30}) ? v : 15);
    return buf;
}

void launcher_model_set_vsync(LauncherModel* m, int mode) {
    // A mode outside 1 to 3 is ignored rather than clamped, so a bad request keeps the current
    // mode.
    if (m && m->vsync_offered && mode >= 1 && mode <= 3) m->settings.vsync = mode;
}

void launcher_model_cycle_vsync(LauncherModel* m) {
    // An unknown mode is shown as "On", the same as 1, and so steps to 2 as 1 does.
    if (m && m->vsync_offered) m->settings.vsync = next_in({1, 2, 3}, m->settings.vsync, 2);
}

const char* launcher_model_vsync_label(const LauncherModel* m) {
    switch (m ? m->settings.vsync : 1) {
    case 2: return "Off";
    case 3: return "Adaptive";
    default: return "On";
    }
}

void launcher_model_toggle_vsync(LauncherModel* m) {
    // Only 2 is off. Both 1 and 3 switch to 2, and switching on again gives 1, so an Adaptive
    // choice is not restored.
    if (m && m->vsync_offered) m->settings.vsync = m->settings.vsync == 2 ? 1 : 2;
}

int launcher_model_toggle_skip_fmv(LauncherModel* m) {
    if (!m) return 0;
    flip(m->settings.skip_fmv);
    return m->settings.skip_fmv;
}

int launcher_model_toggle_turbo_loads(LauncherModel* m) {
    if (!m) return 0;
    flip(m->settings.turbo_loads);
    return m->settings.turbo_loads;
}

int launcher_model_cycle_fullscreen(LauncherModel* m) {
    if (!m) return 0;
    int& v = m->settings.fullscreen;
    // Steps off, borderless, exclusive and back to off. Negative values count as off, and values
    // above 2 return to it.
    v = v <= 0 ? 1 : v == 1 ? 2 : 0;
    return v;
}

const char* launcher_model_fullscreen_label(const LauncherModel* m) {
    return kFullscreenNames[clamp_int(m ? m->settings.fullscreen : 0, 0, 2)];
}

void launcher_model_set_fullscreen(LauncherModel* m, int mode) {
    if (m) m->settings.fullscreen = clamp_int(mode, 0, 2);
}

void launcher_model_toggle_fullscreen(LauncherModel* m) {
    // A plain on/off switch: off becomes borderless, and both fullscreen modes become off.
    if (m) m->settings.fullscreen = m->settings.fullscreen == 0 ? 1 : 0;
}

// A negative index (from a hand-edited record) is clamped first, as the
// label does, so the step never yields a negative remainder.
void launcher_model_cycle_language(LauncherModel* m) {
    if (!m || m->language_count <= 0) return;
    m->settings.language_index = (std::max(m->settings.language_index, 0) + 1) % m->language_count;
}

const char* launcher_model_language_label(const LauncherModel* m) {
    if (!m || !m->language_names || m->language_count <= 0) return "";
    // Clamped for display, so an index past the last language shows the last one.
    return safe(m->language_names[clamp_int(m->settings.language_index, 0, m->language_count - 1)]);
}

int launcher_model_cycle_deadzone_pct(LauncherModel* m) {
    if (!m) return 0;
    // Integer division rounds down to a multiple of 5 before the step, so 12 becomes 10 and then
    // 15. From 50 the next value is 0.
    const int v = clamp_int(m->settings.deadzone[0], 0, 50) / 5 * 5;
    const int next = v >= 50 ? 0 : v + 5;
    // Both entries take the same value, and the label reads only the first one.
    m->settings.deadzone[0] = next;
    m->settings.deadzone[1] = next;
    return next;
}

const char* launcher_model_deadzone_pct_label(const LauncherModel* m) {
    static char buf[8];
    std::snprintf(buf, sizeof buf, "%d%%", clamp_int(m ? m->settings.deadzone[0] : 0, 0, 50));
    return buf;
}

// Renderers: the game's ids (stored in the settings), else its labels,
// else the profile's two names.
int launcher_model_renderer_count(const LauncherModel* m) {
    if (!m) return 0;
    // Once the game supplies ids they decide alone: a zero or negative count means no renderers,
    // not the built-in two.
    if (m->renderer_ids) return std::max(m->renderer_count, 0);
    if (m->renderer_labels && m->renderer_count > 0) return m->renderer_count;
    return 2;
}

bool launcher_model_renderer_offered(const LauncherModel* m) {
    // An id list that is present but empty withdraws the offer; without ids there are still labels
    // or the two default names.
    return m && m->renderer_offered && (!m->renderer_ids || m->renderer_count > 0);
}

const char* launcher_model_renderer_id(const LauncherModel* m) { return m ? m->settings.renderer_id : ""; }

const char* launcher_model_renderer_note(const LauncherModel* m) { return m ? m->renderer_note : nullptr; }

const char* launcher_model_renderer_label_at(const LauncherModel* m, int i) {
    if (!m) return "";
    if (m->renderer_ids) {
        if (i < 0 || i >= m->renderer_count) return "";
        // An id without a usable label is shown as the id itself.
        if (m->renderer_labels && m->renderer_labels[i] && m->renderer_labels[i][0]) return m->renderer_labels[i];
        return safe(m->renderer_ids[i]);
    }
    if (m->renderer_labels && m->renderer_count > 0)
        return (i >= 0 && i < m->renderer_count) ? safe(m->renderer_labels[i]) : "";
    const LauncherSystemProfile* p = m->profile;
    // Both profile names must be set, or neither is used. With two names any index other than 0
    // means the second.
    if (p && p->renderer_names[0] && p->renderer_names[1]) return p->renderer_names[i == 0 ? 0 : 1];
    return i == 0 ? "Software" : "OpenGL";
}

const char* launcher_model_renderer_label(const LauncherModel* m) {
    if (!m) return "";
    int i = m->settings.renderer_index;
    // Only the label-only list is clamped here. The two-name case needs no clamp, as any non-zero
    // index maps to the second name.
    if (!m->renderer_ids && m->renderer_labels && m->renderer_count > 0) i = clamp_int(i, 0, m->renderer_count - 1);
    return launcher_model_renderer_label_at(m, i);
}

void launcher_model_toggle_renderer(LauncherModel* m) {
    if (!m) return;
    PlinthLauncherCSettings& s = m->settings;
    if (m->renderer_ids) {
        if (m->renderer_count < 1) return;
        // Negative indexes count as 0 before the step, which keeps the remainder from going
        // negative. The id is stored in the same step so that it stays in line with the index.
        s.renderer_index = (std::max(s.renderer_index, 0) + 1) % m->renderer_count;
        launcher_copy_text(s.renderer_id, sizeof s.renderer_id, m->renderer_ids[s.renderer_index]);
    } else if (m->renderer_labels && m->renderer_count >= 1) {
        s.renderer_index = (std::max(s.renderer_index, 0) + 1) % m->renderer_count;
    } else {
        s.renderer_index = s.renderer_index == 0 ? 1 : 0;
    }
}

void launcher_model_set_renderer(LauncherModel* m, int i) {
    if (!m || !m->renderer_offered) return;
    // Two is the count for the built-in or profile names; a list from the game replaces it. The
    // count is at least 1 by the time the index is clamped.
    int count = 2;
    if (m->renderer_ids) {
        if (m->renderer_count < 1) return;
        count = m->renderer_count;
    } else if (m->renderer_labels && m->renderer_count >= 1) {
        count = m->renderer_count;
    }
    PlinthLauncherCSettings& s = m->settings;
    s.renderer_index = clamp_int(i, 0, count - 1);
    // Without an id list the stored id is emptied, so no id from an earlier choice stays beside
    // the new index.
    launcher_copy_text(s.renderer_id, sizeof s.renderer_id, m->renderer_ids ? m->renderer_ids[s.renderer_index] : "");
}

void launcher_model_set_renderer_id(LauncherModel* m, const char* id) {
    if (!m || !m->renderer_offered || !m->renderer_ids || !id || !id[0]) return;
    // The id must match exactly, including letter case. Index and id are changed together on a
    // match, and an unknown id leaves both as they were.
    for (int i = 0; i < m->renderer_count; ++i)
        if (m->renderer_ids[i] && std::strcmp(m->renderer_ids[i], id) == 0) {
            m->settings.renderer_index = i;
            launcher_copy_text(m->settings.renderer_id, sizeof m->settings.renderer_id, id);
            return;
        }
}

bool launcher_model_internal_resolution_offered(const LauncherModel* m) { return m && internal_resolution_usable(m); }

// Returns 0 for a null model or an incomplete list. The functions below check an index against
// this count, which also spares them a null test of their own.
int launcher_model_internal_resolution_count(const LauncherModel* m) {
    return launcher_model_internal_resolution_offered(m) ? m->internal_resolution_count : 0;
}

const char* launcher_model_internal_resolution_label_at(const LauncherModel* m, int i) {
    if (i < 0 || i >= launcher_model_internal_resolution_count(m)) return "";
    return safe(m->internal_resolution_labels[i]);
}

// The settings store the resolution value, not its position, so the index is searched for each
// time. A value that is not in the list gives -1.
int launcher_model_internal_resolution_index(const LauncherModel* m) {
    const int n = launcher_model_internal_resolution_count(m);
    for (int i = 0; i < n; ++i)
        if (m->internal_resolution_values[i] == m->settings.internal_resolution) return i;
    return -1;
}

const char* launcher_model_internal_resolution_label(const LauncherModel* m) {
    // An index of -1 is passed on as it is and comes back as an empty label.
    return launcher_model_internal_resolution_label_at(m, launcher_model_internal_resolution_index(m));
}

void launcher_model_set_internal_resolution(LauncherModel* m, int i) {
    // A bad index is ignored, and with a null model the count is 0, so m is not read.
    if (i >= 0 && i < launcher_model_internal_resolution_count(m))
        m->settings.internal_resolution = m->internal_resolution_values[i];
}

const char* launcher_model_internal_resolution_note(const LauncherModel* m) {
    return launcher_model_internal_resolution_offered(m) ? m->internal_resolution_note : nullptr;
}

const char* launcher_model_freq_label(const LauncherModel* m) {
    static char buf[16];
    // Prints the stored rate without checking it against the list in cycle_freq, so an unlisted
    // rate is visible as it is.
    std::snprintf(buf, sizeof buf, "%d Hz", m ? m->settings.audio_rate : 0);
    return buf;
}

void launcher_model_set_audio_device(LauncherModel* m, const char* name) {
    if (m) launcher_copy_text(m->settings.audio_device, sizeof m->settings.audio_device, name);
}

const char* launcher_model_audio_device_label(const LauncherModel* m) {
    // An empty device name stands for the system's default output, so storing an empty string
    // selects it.
    return m && m->settings.audio_device[0] ? m->settings.audio_device : "(system default)";
}

void launcher_model_toggle_msu1(LauncherModel* m) {
    if (m && m->msu1_offered) flip(m->settings.msu1_enabled);
}

void launcher_model_set_msu1_dir(LauncherModel* m, const char* dir) {
    // The folder is stored whether or not msu1_enabled is set, so it can be chosen before the
    // feature is switched on.
    if (m && m->msu1_offered) launcher_copy_text(m->settings.msu1_dir, sizeof m->settings.msu1_dir, dir);
}

void launcher_model_toggle_integer_scale(LauncherModel* m) {
    if (m && m->integer_scale_offered) flip(m->settings.integer_scale);
}

void launcher_model_toggle_hdpack(LauncherModel* m) {
    if (m && m->hd_pack_offered) flip(m->settings.hdpack);
}

void launcher_model_set_hdpack_dir(LauncherModel* m, const char* dir) {
    // Ignored when the game offers no packs. The folder and the on/off flag are independent, so
    // switching the pack off keeps the folder.
    if (m && m->hd_pack_offered) launcher_copy_text(m->settings.hdpack_dir, sizeof m->settings.hdpack_dir, dir);
}
