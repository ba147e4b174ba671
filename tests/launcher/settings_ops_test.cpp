// The settings operations on a bare model record: each step from values
// inside and just outside its range, the gates, the view-mode and aspect
// cycles for each aspect setup, and the labels.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "launcher/model.h"

namespace {

using Field = int32_t PlinthLauncherCSettings::*;
using Op = std::function<void(LauncherModel*)>;

// Each test gets a fresh, value-initialised model, because GoogleTest builds a new fixture object
// for each one. No launcher_model_init runs here: a test writes the switches, lists and profile it
// needs straight into the record, calls the operations, and reads the result back through s. Lists
// are handed over as plain pointers to arrays local to the test, so an array has to stay in scope
// for as long as the model is used with it.
class SettingsOps : public ::testing::Test {
protected:
    std::unique_ptr<LauncherModel> owner = std::make_unique<LauncherModel>();
    LauncherModel* m = owner.get();
    // The order of these three members matters, since m is taken from owner and s from m. The
    // reference stays good when a test assigns a new LauncherModel to *m, because the assignment
    // overwrites the same object in place; replacing owner's object instead would leave m and s
    // dangling.
    PlinthLauncherCSettings& s = m->settings;

    // Every switch the operations look at, on.
    void offer_all() {
        // The switches for integer scale, HD pack, MSU1 and internal resolution are not among
        // these; tests that need them set them by hand. Languages and display layouts are governed
        // by their lists and counts, which the caller fills in separately.
        m->sharp_fractional_offered = m->affine_filter_offered = m->frame_blend_offered = m->run_ahead_offered =
            m->widescreen_offered = m->adaptive_view_offered = m->fmv_filter_offered = m->shader_offered =
                m->scanlines_offered = m->rewind_offered = m->vsync_offered = m->renderer_offered = true;
    }
};

// Table test: a row puts a start value into one field, runs one operation and compares that same
// field. Start values are written directly, not through the setters, which is how values outside
// the range get in.
TEST_F(SettingsOps, StepsFromInsideAndOutsideTheirRange) {
    struct Row {
        const char* name;
        Op op;
        // A pointer to member lets one loop serve all the int32_t fields. A setting of another
        // type, such as a path, cannot be put in this table and needs a test of its own.
        Field field;
        int from, to;
    };
    auto cycle = [](void (*f)(LauncherModel*)) { return Op(f); };
    // A pointer to a function returning int does not convert to the pointer type that cycle takes,
    // so these operations need a wrapper, which drops the result. ReturnedValuesAndPairedFields
    // checks some of the returned values.
    auto cycle_int = [](int (*f)(LauncherModel*)) { return Op([f](LauncherModel* x) { f(x); }); };
    // The argument is captured by value, so it is fixed when the row is built and the loop can
    // call all operations alike, with the model alone.
    auto with = [](void (*f)(LauncherModel*, int), int v) { return Op([f, v](LauncherModel* x) { f(x, v); }); };
    using S = PlinthLauncherCSettings;
    // Values off the list are not all handled alike. Some count as a default and step on from
    // there: width 1000 goes to 1280 as 960 does, rewind interval 7 goes to 30 as 15 does, and 0
    // widescreen cells plus 1 gives 9 because 0 stands for 8. Others land on the first choice, as
    // scale 0 and FMV filter 5 both go to 1. Setters differ too: scale 7 is clamped to 6, while
    // vsync 4 is refused and the old 1 stays.
    const Row rows[] = {
        {"scale", cycle_int(launcher_model_cycle_scale), &S::window_scale, 1, 2},
        {"scale", cycle_int(launcher_model_cycle_scale), &S::window_scale, 5, 6},
        {"scale", cycle_int(launcher_model_cycle_scale), &S::window_scale, 6, 1},
        {"scale", cycle_int(launcher_model_cycle_scale), &S::window_scale, 0, 1},
        {"set scale", with(launcher_model_set_scale, 6), &S::window_scale, 1, 6},
        {"set scale", with(launcher_model_set_scale, 7), &S::window_scale, 1, 6},
        {"set scale", with(launcher_model_set_scale, 0), &S::window_scale, 3, 1},
        {"freq", cycle(launcher_model_cycle_freq), &S::audio_rate, 32040, 32000},
        {"freq", cycle(launcher_model_cycle_freq), &S::audio_rate, 44100, 48000},
        {"freq", cycle(launcher_model_cycle_freq), &S::audio_rate, 48000, 32040},
        {"freq", cycle(launcher_model_cycle_freq), &S::audio_rate, 22050, 32000},
        {"volume", with(launcher_model_volume_delta, -5), &S::volume, 50, 45},
        {"volume", with(launcher_model_volume_delta, 10), &S::volume, 95, 100},
        {"volume", with(launcher_model_volume_delta, -10), &S::volume, 5, 0},
        {"window width", cycle(launcher_model_cycle_window_size), &S::window_width, 960, 1280},
        {"window width", cycle(launcher_model_cycle_window_size), &S::window_width, 1920, 960},
        {"window width", cycle(launcher_model_cycle_window_size), &S::window_width, 1000, 1280},
        {"supersampling", cycle(launcher_model_cycle_supersampling), &S::supersampling, 0, 2},
        {"supersampling", cycle(launcher_model_cycle_supersampling), &S::supersampling, 3, 4},
        {"supersampling", cycle(launcher_model_cycle_supersampling), &S::supersampling, 4, 1},
        {"supersampling", cycle(launcher_model_cycle_supersampling), &S::supersampling, 5, 1},
        {"aa", cycle(launcher_model_cycle_aa), &S::antialiasing, 0, 2},
        {"aa", cycle(launcher_model_cycle_aa), &S::antialiasing, 1, 0},
        {"aa", cycle(launcher_model_cycle_aa), &S::antialiasing, 4, 8},
        {"aa", cycle(launcher_model_cycle_aa), &S::antialiasing, 8, 0},
        {"aa", cycle(launcher_model_cycle_aa), &S::antialiasing, -2, 0},
        {"fmv filter", cycle(launcher_model_cycle_fmv_filter), &S::fmv_filter, 3, 4},
        {"fmv filter", cycle(launcher_model_cycle_fmv_filter), &S::fmv_filter, 4, 1},
        {"fmv filter", cycle(launcher_model_cycle_fmv_filter), &S::fmv_filter, 0, 1},
        {"fmv filter", cycle(launcher_model_cycle_fmv_filter), &S::fmv_filter, 5, 1},
        {"interp fps", cycle_int(launcher_model_cycle_interp_fps), &S::interp_fps, 0, 90},
        {"interp fps", cycle_int(launcher_model_cycle_interp_fps), &S::interp_fps, 165, 240},
        {"interp fps", cycle_int(launcher_model_cycle_interp_fps), &S::interp_fps, 240, 0},
        {"interp fps", cycle_int(launcher_model_cycle_interp_fps), &S::interp_fps, 60, 90},
        {"rewind depth", cycle(launcher_model_cycle_rewind_depth), &S::rewind_depth, 150, 200},
        {"rewind depth", cycle(launcher_model_cycle_rewind_depth), &S::rewind_depth, 200, 50},
        {"rewind depth", cycle(launcher_model_cycle_rewind_depth), &S::rewind_depth, 75, 100},
        {"rewind interval", cycle(launcher_model_cycle_rewind_interval), &S::rewind_interval, 15, 30},
        {"rewind interval", cycle(launcher_model_cycle_rewind_interval), &S::rewind_interval, 30, 1},
        {"rewind interval", cycle(launcher_model_cycle_rewind_interval), &S::rewind_interval, 7, 30},
        {"vsync", cycle(launcher_model_cycle_vsync), &S::vsync, 1, 2},
        {"vsync", cycle(launcher_model_cycle_vsync), &S::vsync, 3, 1},
        {"vsync", cycle(launcher_model_cycle_vsync), &S::vsync, 0, 2},
        {"vsync", cycle(launcher_model_cycle_vsync), &S::vsync, 4, 2},
        {"set vsync", with(launcher_model_set_vsync, 3), &S::vsync, 1, 3},
        {"set vsync", with(launcher_model_set_vsync, 4), &S::vsync, 1, 1},
        {"set vsync", with(launcher_model_set_vsync, 0), &S::vsync, 2, 2},
        {"toggle vsync", cycle(launcher_model_toggle_vsync), &S::vsync, 2, 1},
        {"toggle vsync", cycle(launcher_model_toggle_vsync), &S::vsync, 3, 2},
        {"fullscreen", cycle_int(launcher_model_cycle_fullscreen), &S::fullscreen, -1, 1},
        {"fullscreen", cycle_int(launcher_model_cycle_fullscreen), &S::fullscreen, 1, 2},
        {"fullscreen", cycle_int(launcher_model_cycle_fullscreen), &S::fullscreen, 2, 0},
        {"fullscreen", cycle_int(launcher_model_cycle_fullscreen), &S::fullscreen, 3, 0},
        {"set fullscreen", with(launcher_model_set_fullscreen, 5), &S::fullscreen, 0, 2},
        {"toggle fullscreen", cycle(launcher_model_toggle_fullscreen), &S::fullscreen, 2, 0},
        {"toggle fullscreen", cycle(launcher_model_toggle_fullscreen), &S::fullscreen, 0, 1},
        {"run ahead", with(launcher_model_set_run_ahead, 5), &S::run_ahead, 0, 4},
        {"run ahead", with(launcher_model_set_run_ahead, -1), &S::run_ahead, 2, 0},
        {"scanline strength", with(launcher_model_set_scanline_strength_pct, 0), &S::scanline_strength, 40, 1},
        {"scanline strength", with(launcher_model_set_scanline_strength_pct, 101), &S::scanline_strength, 40, 100},
        {"screen kind", cycle(launcher_model_cycle_screen_kind), &S::screen_kind, 0, 1},
        {"screen kind", cycle(launcher_model_cycle_screen_kind), &S::screen_kind, 3, 0},
        {"screen kind", cycle(launcher_model_cycle_screen_kind), &S::screen_kind, -2, 1},
        {"screen kind", cycle(launcher_model_cycle_screen_kind), &S::screen_kind, 9, 0},
        {"ws cells", with(launcher_model_ws_cells_delta, 1), &S::widescreen_cells, 0, 9},
        {"ws cells", with(launcher_model_ws_cells_delta, 1), &S::widescreen_cells, 16, 16},
        {"ws cells", with(launcher_model_ws_cells_delta, -3), &S::widescreen_cells, 2, 1},
        {"language", cycle(launcher_model_cycle_language), &S::language_index, 2, 0},
        {"language", cycle(launcher_model_cycle_language), &S::language_index, -4, 1},
        {"layout", cycle(launcher_model_cycle_display_layout), &S::display_layout, 1, 0},
        {"layout", cycle(launcher_model_cycle_display_layout), &S::display_layout, -1, 1},
        {"layout", cycle(launcher_model_cycle_display_layout), &S::display_layout, 7, 0},
    };
    // Without the switches the gated operations would leave the start value in place and their
    // rows would fail; GatesKeepTheSettings covers that side.
    offer_all();
    m->profile = &kSystemProfileGenesis;  // has the widescreen cells
    const char* const languages[] = {"English", "Deutsch", "Français"};
    m->language_names = languages;
    // The count sets the wrap: with three languages index 2 goes to 0, and -4 counts as 0 and goes
    // to 1. The two layouts below work the same way, so 1 goes to 0 and -1 goes to 1.
    m->language_count = 3;
    const char* const layouts[] = {"Stacked", "Side"};
    m->display_layouts = layouts;
    m->display_layout_count = 2;
    for (const Row& r : rows) {
        // The rows share one model and only the tested field is set again, so other fields keep
        // what earlier rows left in them. A new row whose operation also reads a second field must
        // not count on that field being zero.
        s.*r.field = r.from;
        r.op(m);
        EXPECT_EQ(s.*r.field, r.to) << r.name << " from " << r.from;
    }
}

// Covers what the table cannot: return values, operations that write more than one field, and
// settings that are strings. The steps build on each other within one model, so their order
// matters.
TEST_F(SettingsOps, ReturnedValuesAndPairedFields) {
    s.window_scale = 4;
    EXPECT_EQ(launcher_model_cycle_scale(m), 5);
    s.fullscreen = 1;
    EXPECT_EQ(launcher_model_cycle_fullscreen(m), 2);
    // These toggles start from 0 and return the new state. The test has turned on no switch at
    // this point, so they are expected to work without one.
    EXPECT_EQ(launcher_model_toggle_frame_interp(m), 1);
    EXPECT_EQ(launcher_model_toggle_frame_interp(m), 0);
    EXPECT_EQ(launcher_model_toggle_geometry_correction(m), 1);
    EXPECT_EQ(launcher_model_toggle_spu_hq(m), 1);
    EXPECT_EQ(launcher_model_toggle_skip_fmv(m), 1);
    EXPECT_EQ(launcher_model_toggle_turbo_loads(m), 1);

    // The dead zone steps both players together, from player 1's value.
    struct Dz {
        int from, to;
    };
    // Player 2 starts at 33 in each round, so a step taken from its own value would show. 12 goes
    // to 15 and not to 17, so the step lands on a multiple of five; 50 wraps to 0, 63 also goes to
    // 0, and -5 goes to 5 as 0 would.
    for (const Dz d : {Dz{12, 15}, Dz{45, 50}, Dz{50, 0}, Dz{63, 0}, Dz{-5, 5}}) {
        s.deadzone[0] = d.from;
        s.deadzone[1] = 33;
        EXPECT_EQ(launcher_model_cycle_deadzone_pct(m), d.to) << d.from;
        EXPECT_EQ(s.deadzone[0], d.to);
        EXPECT_EQ(s.deadzone[1], d.to);
    }

    // Scan lines switched on take a strength of 50 only when they had none.
    m->scanlines_offered = true;
    for (const Dz d : {Dz{0, 50}, Dz{30, 30}}) {
        s.scanlines = 0;
        s.scanline_strength = d.from;
        launcher_model_toggle_scanlines(m);
        EXPECT_EQ(s.scanlines, 1);
        EXPECT_EQ(s.scanline_strength, d.to);
    }

    // Nearest -> Linear -> Sharp fractional -> Nearest, and switching the
    // plain filter on drops the sharp one where it is offered.
    m->sharp_fractional_offered = true;
    std::vector<std::string> seen;
    // The label is read before each step, so the fourth reading shows the wrap after three steps.
    // The fourth step then leaves the filter on Linear, which is why both fields are set again
    // below before the plain toggle is tried.
    for (int i = 0; i < 4; ++i) {
        seen.push_back(launcher_model_scaling_filter_label(m));
        launcher_model_cycle_scaling_filter(m);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"Nearest", "Linear", "Sharp fractional", "Nearest"}));
    s.sharp_fractional = 1;
    s.linear_filtering = 0;
    launcher_model_toggle_filter(m);
    EXPECT_EQ(s.linear_filtering, 1);
    EXPECT_EQ(s.sharp_fractional, 0);
    m->sharp_fractional_offered = false;
    s.sharp_fractional = 1;
    // Linear filtering is on here, so the first call switches it off and the second on again. Only
    // switching on could drop the sharp filter, and as that filter is not offered now, its stored
    // 1 has to survive.
    launcher_model_toggle_filter(m);
    launcher_model_toggle_filter(m);
    EXPECT_EQ(s.sharp_fractional, 1);

    // A shader path moves the output to OpenGL and the second renderer.
    m->shader_offered = true;
    const char* const ids[] = {"sw", "gl"};
    m->renderer_ids = ids;
    m->renderer_count = 2;
    launcher_model_set_shader_path(m, "/s/crt.glslp");
    EXPECT_STREQ(s.shader_path, "/s/crt.glslp");
    EXPECT_EQ(s.output_method, 2);
    EXPECT_EQ(s.renderer_index, 1);
    EXPECT_STREQ(s.renderer_id, "gl");
    // With a single renderer there is no second one to pick, so the stored id becomes empty
    // instead of keeping "gl". The same call checks that a path of 600 characters is cut to 511
    // and still terminated.
    m->renderer_count = 1;
    launcher_model_set_shader_path(m, std::string(600, 'p').c_str());
    EXPECT_EQ(std::strlen(s.shader_path), 511u);
    EXPECT_STREQ(s.renderer_id, "");
    // The earlier calls left the output at 2, so it is put back to 0 first; otherwise a null path
    // that wrongly selected OpenGL would go unnoticed.
    s.output_method = 0;
    launcher_model_set_shader_path(m, nullptr);
    EXPECT_STREQ(s.shader_path, "");
    EXPECT_EQ(s.output_method, 0) << "an empty path leaves the output alone";
    launcher_model_set_shader_path(m, "x");
    launcher_model_clear_shader_path(m);
    EXPECT_STREQ(s.shader_path, "");
}

// With the game's switch off (and for a null model) nothing changes.
TEST_F(SettingsOps, GatesKeepTheSettings) {
    // A failure names an operation only by its position in this array, counted from 0. The lambdas
    // supply the second argument, with values that differ from the settings prepared below
    // wherever a change should show.
    const Op gated[] = {
        launcher_model_cycle_scaling_filter,
        launcher_model_toggle_affine_filter,
        launcher_model_toggle_frame_blend,
        [](LauncherModel* x) { launcher_model_set_run_ahead(x, 3); },
        launcher_model_toggle_widescreen,
        launcher_model_toggle_adaptive_view,
        launcher_model_cycle_display_layout,
        [](LauncherModel* x) { launcher_model_ws_cells_delta(x, 2); },
        launcher_model_cycle_fmv_filter,
        [](LauncherModel* x) { launcher_model_set_shader_path(x, "a.glslp"); },
        launcher_model_clear_shader_path,
        launcher_model_toggle_scanlines,
        [](LauncherModel* x) { launcher_model_set_scanline_strength_pct(x, 20); },
        launcher_model_toggle_rewind_enabled,
        launcher_model_cycle_rewind_depth,
        launcher_model_cycle_rewind_interval,
        [](LauncherModel* x) { launcher_model_set_vsync(x, 3); },
        launcher_model_cycle_vsync,
        launcher_model_toggle_vsync,
        launcher_model_cycle_language,
        [](LauncherModel* x) { launcher_model_set_renderer(x, 1); },
        [](LauncherModel* x) { launcher_model_set_renderer_id(x, "gl"); },
        [](LauncherModel* x) { launcher_model_set_internal_resolution(x, 0); },
        launcher_model_toggle_msu1,
        [](LauncherModel* x) { launcher_model_set_msu1_dir(x, "/music"); },
        launcher_model_toggle_integer_scale,
        launcher_model_toggle_hdpack,
        [](LauncherModel* x) { launcher_model_set_hdpack_dir(x, "/hd"); },
    };
    m->profile = &kSystemProfileNes;
    // These start values are ones a missing gate would visibly change: a rewind depth of 50 would
    // step to 100, vsync 2 would toggle to 1, and the shader path would be cleared.
    s.rewind_depth = 50;
    s.vsync = 2;
    s.fmv_filter = 2;
    std::strcpy(s.shader_path, "keep.glslp");
    const char* const ids[] = {"sw", "gl"};
    m->renderer_ids = ids;
    m->renderer_count = 2;
    const int32_t values[] = {1, 2};
    const char* const labels[] = {"1x", "2x"};
    // The renderer and resolution lists are filled while their switches stay off, so it is the
    // switch that must stop the call and not an empty list. With the gate gone, index 0 would
    // store resolution 1 over the present 0.
    m->internal_resolution_values = values;
    m->internal_resolution_labels = labels;
    m->internal_resolution_count = 2;
    const PlinthLauncherCSettings before = s;
    for (size_t i = 0; i < std::size(gated); ++i) {
        gated[i](m);
        // Comparing the whole record also catches a write to a field the operation has no business
        // with. The settings are not restored between rounds, so one leaking operation makes the
        // later ones fail too; the lowest number reported is the one to look at.
        EXPECT_EQ(std::memcmp(&s, &before, sizeof s), 0) << "operation " << i;
        // There is nothing to compare for a null model; the call passes by returning without a
        // crash.
        gated[i](nullptr);
    }
}

TEST_F(SettingsOps, Labels) {
    struct Row {
        const char* (*label)(const LauncherModel*);
        Field field;
        int value;
        const char* text;
    };
    using S = PlinthLauncherCSettings;
    // Labels must cope with stored values that no button would produce, and they do so without
    // changing them. Some clamp to the nearest end, such as supersampling 9 to "4x" and 40 cells
    // to "16 cells"; others show the default, such as rewind depth 120 to "50" and interval 7 to
    // "15". The last two rows have no list behind them, which gives "Default" for the layout and
    // an empty text for the language.
    const Row rows[] = {
        {launcher_model_aa_label, &S::antialiasing, 4, "4x"},
        {launcher_model_aa_label, &S::antialiasing, 6, "On"},
        {launcher_model_aa_label, &S::antialiasing, 0, "Off"},
        {launcher_model_supersampling_label, &S::supersampling, 0, "1x"},
        {launcher_model_supersampling_label, &S::supersampling, 3, "3x"},
        {launcher_model_supersampling_label, &S::supersampling, 9, "4x"},
        {launcher_model_texture_filter_label, &S::texture_filter, 1, "Bilinear"},
        {launcher_model_fmv_filter_label, &S::fmv_filter, 3, "Sharp"},
        {launcher_model_fmv_filter_label, &S::fmv_filter, 0, "Bicubic"},
        {launcher_model_interp_fps_label, &S::interp_fps, 0, "Display refresh"},
        {launcher_model_interp_fps_label, &S::interp_fps, 144, "144 fps"},
        {launcher_model_rewind_depth_label, &S::rewind_depth, 150, "150"},
        {launcher_model_rewind_depth_label, &S::rewind_depth, 120, "50"},
        {launcher_model_rewind_interval_label, &S::rewind_interval, 30, "30"},
        {launcher_model_rewind_interval_label, &S::rewind_interval, 7, "15"},
        {launcher_model_vsync_label, &S::vsync, 3, "Adaptive"},
        {launcher_model_vsync_label, &S::vsync, 0, "On"},
        {launcher_model_fullscreen_label, &S::fullscreen, 1, "Borderless"},
        {launcher_model_fullscreen_label, &S::fullscreen, 7, "Exclusive"},
        {launcher_model_fullscreen_label, &S::fullscreen, -1, "Off"},
        {launcher_model_ws_cells_label, &S::widescreen_cells, 0, "8 cells"},
        {launcher_model_ws_cells_label, &S::widescreen_cells, 40, "16 cells"},
        {launcher_model_screen_kind_label, &S::screen_kind, 2, "Composite"},
        {launcher_model_screen_kind_label, &S::screen_kind, 8, "Trinitron"},
        {launcher_model_aspect_label, &S::display_aspect, 1, "16:9 (Widescreen)"},
        {launcher_model_aspect_label, &S::display_aspect, 5, "21:9 (Ultrawide)"},
        {launcher_model_display_layout_label, &S::display_layout, 0, "Default"},
        {launcher_model_language_label, &S::language_index, 0, ""},
    };
    for (const Row& r : rows) {
        s.*r.field = r.value;
        EXPECT_STREQ(r.label(m), r.text) << r.text;
    }

    // The window's height follows the aspect; width 0 counts as 960.
    struct Size {
        int width, aspect;
        const char* text;
    };
    // The height is cut down, not rounded: 1280 x 9 / 21 is 548.57 and shows as 548. Aspect 3 is
    // past the last one and counts as 21:9, so width 0 gives 960 x 9 / 21 = 411.43, shown as 411.
    for (const Size z : {Size{1280, 0, "1280 \u00d7 960"}, Size{1280, 1, "1280 \u00d7 720"},
                         Size{1280, 2, "1280 \u00d7 548"}, Size{0, 3, "960 \u00d7 411"}}) {
        s.window_width = z.width;
        s.display_aspect = z.aspect;
        EXPECT_STREQ(launcher_model_window_size_label(m), z.text);
    }

    // A stored dead zone above the range is shown as the 50 percent maximum, though cycling from
    // such a value goes to 0.
    s.deadzone[0] = 70;
    EXPECT_STREQ(launcher_model_deadzone_pct_label(m), "50%");

    // A null model shows each label's default.
    EXPECT_STREQ(launcher_model_scaling_filter_label(nullptr), "Nearest");
    EXPECT_STREQ(launcher_model_view_mode_label(nullptr), "Native");
    EXPECT_STREQ(launcher_model_fmv_filter_label(nullptr), "Bicubic");
    EXPECT_STREQ(launcher_model_rewind_depth_label(nullptr), "50");
    EXPECT_STREQ(launcher_model_display_layout_label(nullptr), "Default");
    EXPECT_EQ(launcher_model_scanline_strength_pct(nullptr), 50);
    EXPECT_STREQ(launcher_model_vsync_label(nullptr), "On");
}

// The view-mode button and the aspect button, for each way a game may
// describe its aspects.
TEST_F(SettingsOps, ViewModeAndAspectCycles) {
    const char* const names[] = {"Full", "Wide", "Tall"};
    struct Setup {
        // Bit n stands for aspect n: 2 offers 16:9, 4 offers 21:9 and 6 both. 4:3 needs no bit and
        // is in the cycle whenever another aspect is.
        int bits;
        bool names, widescreen, adaptive;
        std::vector<std::string> view_modes;  // labels, starting from the first mode
        std::vector<int> aspects;             // display_aspect through cycle_aspect from 0
    };
    // Adaptive is a stop of the view-mode button but not of the aspect button, so the two lists
    // differ in length. Bits 4 must skip aspect 1 and go 0, 2, 0. When the game names its aspects,
    // the widescreen switch adds no "16:9 fixed" stop, as the last row shows. With neither bits
    // nor names the aspect button does nothing.
    const Setup setups[] = {
        {0, false, true, true, {"Native", "16:9 fixed", "Adaptive", "Native"}, {0, 0}},
        {0, false, false, true, {"Native", "Adaptive", "Native"}, {0, 0}},
        {0, false, false, false, {"Native", "Native"}, {0, 0}},
        {6, false, false, true, {"4:3 (Native)", "16:9 (Widescreen)", "21:9 (Ultrawide)", "Adaptive", "4:3 (Native)"},
         {0, 1, 2, 0}},
        {2, false, false, true, {"4:3 (Native)", "16:9 (Widescreen)", "Adaptive", "4:3 (Native)"}, {0, 1, 0}},
        {4, false, false, false, {"4:3 (Native)", "21:9 (Ultrawide)", "4:3 (Native)"}, {0, 2, 0}},
        {0, true, false, false, {"Full", "Wide", "Tall", "Full"}, {0, 1, 2, 0}},
        {0, true, true, true, {"Full", "Wide", "Tall", "Adaptive", "Full"}, {0, 1, 2, 0}},
    };
    for (const Setup& u : setups) {
        *m = LauncherModel{};
        m->aspect_bits = u.bits;
        m->aspect_names = u.names ? names : nullptr;
        m->aspect_count = u.names ? 3 : 0;
        m->widescreen_offered = u.widescreen;
        m->adaptive_view_offered = u.adaptive;
        std::vector<std::string> modes{launcher_model_view_mode_label(m)};
        for (size_t i = 1; i < u.view_modes.size(); ++i) {
            launcher_model_cycle_view_mode(m);
            modes.push_back(launcher_model_view_mode_label(m));
        }
        EXPECT_EQ(modes, u.view_modes) << "bits " << u.bits << " names " << u.names;
        // The view modes have come full circle, so the flags behind "Adaptive" and "16:9 fixed"
        // must both be cleared again when their mode is left.
        EXPECT_EQ(s.adaptive_view, 0);
        EXPECT_EQ(s.widescreen, 0);

        // Only the settings are cleared, so the aspect cycle starts from 0 while the model keeps
        // the setup under test.
        s = PlinthLauncherCSettings{};
        std::vector<int> aspects{s.display_aspect};
        for (size_t i = 1; i < u.aspects.size(); ++i) {
            launcher_model_cycle_aspect(m);
            aspects.push_back(s.display_aspect);
        }
        EXPECT_EQ(aspects, u.aspects) << "bits " << u.bits << " names " << u.names;
    }

    // Outside values: a negative aspect steps to 4:3 (bits) or to the second
    // name; Adaptive in fullscreen holds the aspect.
    *m = LauncherModel{};
    m->aspect_bits = 6;
    s.display_aspect = -3;
    // The two buttons treat the same -3 differently: this one lands on 0, while the aspect button
    // below takes it as 0 and steps on to 1.
    launcher_model_cycle_view_mode(m);
    EXPECT_EQ(s.display_aspect, 0);
    s.display_aspect = -3;
    launcher_model_cycle_aspect(m);
    EXPECT_EQ(s.display_aspect, 1);
    m->adaptive_view_offered = true;
    s.adaptive_view = 1;
    s.fullscreen = 1;
    // With bits 6 the next aspect after 1 would be 2, so an unchanged 1 shows the hold.
    launcher_model_cycle_aspect(m);
    EXPECT_EQ(s.display_aspect, 1);
    m->aspect_names = names;
    m->aspect_count = 3;
    // Fullscreen is still on, so the step that follows also shows that fullscreen alone does not
    // hold the aspect.
    s.adaptive_view = 0;
    s.display_aspect = -5;
    launcher_model_cycle_aspect(m);
    EXPECT_EQ(s.display_aspect, 1);

    // The answer follows the bits even though three names are set: aspect 2 is offered with bits 6
    // and no longer with bits 2. Aspect 0 is offered without having a bit.
    EXPECT_TRUE(launcher_model_aspect_offered(m, 0));
    EXPECT_TRUE(launcher_model_aspect_offered(m, 2));
    m->aspect_bits = 2;
    EXPECT_FALSE(launcher_model_aspect_offered(m, 2));
    EXPECT_FALSE(launcher_model_aspect_offered(m, 3));
}

TEST_F(SettingsOps, DeviceSettings) {
    // offer_all leaves these three off, and without them the toggles and folder setters below
    // would change nothing.
    m->integer_scale_offered = m->hd_pack_offered = m->msu1_offered = true;
    launcher_model_toggle_integer_scale(m);
    launcher_model_toggle_hdpack(m);
    launcher_model_toggle_msu1(m);
    EXPECT_EQ(s.integer_scale, 1);
    EXPECT_EQ(s.hdpack, 1);
    EXPECT_EQ(s.msu1_enabled, 1);
    launcher_model_set_hdpack_dir(m, std::string(700, 'h').c_str());
    EXPECT_EQ(std::strlen(s.hdpack_dir), 511u);
    launcher_model_set_msu1_dir(m, "/music");
    EXPECT_STREQ(s.msu1_dir, "/music");

    EXPECT_STREQ(launcher_model_audio_device_label(m), "(system default)");
    // Device names have a shorter limit than paths: 127 characters plus the terminator, against
    // 511 for the folders above. Null stores an empty name, the state that the label shows as the
    // system default.
    launcher_model_set_audio_device(m, std::string(200, 'd').c_str());
    EXPECT_EQ(std::strlen(s.audio_device), 127u);
    launcher_model_set_audio_device(m, "Speakers");
    EXPECT_STREQ(launcher_model_audio_device_label(m), "Speakers");
    launcher_model_set_audio_device(m, nullptr);
    EXPECT_STREQ(s.audio_device, "");

    s.audio_rate = 44100;
    EXPECT_STREQ(launcher_model_freq_label(m), "44100 Hz");
}

// Goes from no renderer list, through labels alone, to labels with ids, then to an empty list, and
// ends with the internal resolutions. Each stage relies on what the one before left in the model.
TEST_F(SettingsOps, RendererAndInternalResolutionLists) {
    m->renderer_offered = true;
    m->profile = &kSystemProfileNes;
    // No lists: the profile's two names.
    EXPECT_EQ(launcher_model_renderer_count(m), 2);
    EXPECT_STREQ(launcher_model_renderer_label_at(m, 0), "Accelerated");
    // With the profile's names, an index past the end still gives a name. With a list from the
    // game the same lookup gives an empty text, as index 8 does further down.
    EXPECT_STREQ(launcher_model_renderer_label_at(m, 5), "Software");
    m->profile = &kSystemProfileSnes;
    EXPECT_STREQ(launcher_model_renderer_label_at(m, 1), "OpenGL");
    launcher_model_toggle_renderer(m);
    EXPECT_EQ(s.renderer_index, 1);
    launcher_model_set_renderer(m, 9);
    EXPECT_EQ(s.renderer_index, 1);

    // Labels only: indices wrap over the labels, the label clamps.
    const char* const labels[] = {"Soft", "", "Vulkan"};
    m->renderer_labels = labels;
    m->renderer_count = 3;
    s.renderer_index = 2;
    launcher_model_toggle_renderer(m);
    EXPECT_EQ(s.renderer_index, 0);
    // Written directly, since the operations keep the index within the list. The label of the
    // current renderer clamps 8 to the last entry, while the lookup by index does not.
    s.renderer_index = 8;
    EXPECT_STREQ(launcher_model_renderer_label(m), "Vulkan");
    EXPECT_STREQ(launcher_model_renderer_label_at(m, 8), "");

    // Ids: stored in the settings; an empty label shows the id.
    const char* const ids[] = {"soft", "gl", "vk"};
    // Ids and labels are parallel arrays sharing renderer_count. Entry 1 has an empty label on
    // purpose, so stepping from 0 to 1 shows the fallback to "gl".
    m->renderer_ids = ids;
    s.renderer_index = 0;
    launcher_model_toggle_renderer(m);
    EXPECT_STREQ(s.renderer_id, "gl");
    EXPECT_STREQ(launcher_model_renderer_label(m), "gl");
    launcher_model_set_renderer(m, -4);
    EXPECT_EQ(s.renderer_index, 0);
    EXPECT_STREQ(s.renderer_id, "soft");
    launcher_model_set_renderer_id(m, "vk");
    EXPECT_EQ(s.renderer_index, 2);
    launcher_model_set_renderer_id(m, "VK");
    EXPECT_EQ(s.renderer_index, 2) << "ids compare exactly";
    // A count of 0 with the lists still set means no renderers, so the choice is not offered
    // although its switch is on. That differs from having no lists at all, where the profile's two
    // names are used.
    m->renderer_count = 0;
    EXPECT_EQ(launcher_model_renderer_count(m), 0);
    EXPECT_FALSE(launcher_model_renderer_offered(m));

    const int32_t values[] = {1, 2, 4};
    const char* const res[] = {"Native", "2x", "4x"};
    EXPECT_EQ(launcher_model_internal_resolution_index(m), -1);
    m->internal_resolution_offered = true;
    m->internal_resolution_values = values;
    m->internal_resolution_labels = res;
    m->internal_resolution_count = 3;
    m->internal_resolution_note = "note";
    // 3 is not among the values 1, 2 and 4, so it has no index and its label is empty; it is not
    // rounded to a neighbour.
    s.internal_resolution = 3;
    EXPECT_EQ(launcher_model_internal_resolution_index(m), -1);
    EXPECT_STREQ(launcher_model_internal_resolution_label(m), "");
    // The argument is a position in the list, not a resolution: position 2 stores the value 4.
    // Position 3 is past the end and must not store anything from beyond the array.
    launcher_model_set_internal_resolution(m, 2);
    EXPECT_EQ(s.internal_resolution, 4);
    EXPECT_STREQ(launcher_model_internal_resolution_label(m), "4x");
    launcher_model_set_internal_resolution(m, 3);
    EXPECT_EQ(s.internal_resolution, 4);
    EXPECT_STREQ(launcher_model_internal_resolution_note(m), "note");

    // Geometry correction is inert at native resolution, or without the
    // list below 2x supersampling.
    s.geometry_correction = 1;
    EXPECT_FALSE(launcher_model_geometry_correction_inert(m));
    s.internal_resolution = 1;
    EXPECT_TRUE(launcher_model_geometry_correction_inert(m));
    m->internal_resolution_offered = false;
    // The stored internal resolution is still 1 here, so the result shows that it no longer counts
    // once the list is not offered; supersampling alone decides.
    s.supersampling = 2;
    EXPECT_FALSE(launcher_model_geometry_correction_inert(m));
    s.supersampling = 1;
    EXPECT_TRUE(launcher_model_geometry_correction_inert(m));
}

}  // namespace
