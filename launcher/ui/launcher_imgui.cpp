// The launcher's ImGui screens: the frame loop with its fonts and textures,
// the page shell (background, header, accent rule, body of the current
// view), the footer with the play call-to-action, and the confirmation
// dialogs the model opens. The pages themselves (home, controller, Mods,
// netplay, device panels, setup wizard) live in their own files beside
// this one; the shell lays out the panels it resolves and draws those that
// have a body.
#include "launcher/ui/launcher_imgui.h"

#include <SDL.h>
#include <SDL_opengl.h>
#include <imgui_impl_opengl3.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "launcher/binds_glue.h"
#include "launcher/capture.h"
#include "launcher/capture_rules.h"
#include "launcher/debug_driver.h"
#include "launcher/emoji.h"
#include "launcher/devices.h"
#include "launcher/i18n.h"
#include "launcher/launch_files.h"
#include "launcher/launcher_api.h"
#include "launcher/model.h"
#include "launcher/mod_rules.h"
#include "launcher/moderation.h"
#include "launcher/netplay_ops.h"
#include "launcher/pad_poll.h"
#include "launcher/paths.h"
#include "launcher/platform.h"
#include "launcher/textures.h"
#include "launcher/pickers.h"
#include "launcher/ui/controller_view.h"
#include "launcher/ui/emoji_atlas.h"
#include "launcher/ui/emoji_text.h"
#include "launcher/ui/device_panels.h"
#include "launcher/ui/file_browser.h"
#include "launcher/ui/home_page.h"
#include "launcher/ui/mods_page.h"
#include "launcher/ui/setup_wizard.h"
#include "launcher/ui/netplay_chat.h"
#include "launcher/ui/netplay_room.h"
#include "launcher/ui/netplay_screens.h"
#include "launcher/ui/shader_presets.h"
#include "menu/achievement_badges.h"
#include "menu/imgui_shim.h"
#include "menu/launcher_theme.h"
#include "menu/runtime_menu.h"

namespace {

// The game's registered menu rows.
const PlinthRuntimeUiItem* g_game_items = nullptr;
// The length of g_game_items. plinth_launcher_set_game_menu sets it together with the items and
// the callbacks, and the three are passed on as one GameMenu.
size_t g_game_item_count = 0;
const PlinthRuntimeUiItemOps* g_game_callbacks = nullptr;

// The theme of the running launcher: launcher_backend_run sets it before the first frame and
// clears it after the last. The widgets here dereference it without a test, so they may be drawn
// only during a run.
const LauncherTheme* g_th = nullptr;

// Filled by load_textures once the OpenGL context is ready and released by free_textures before
// the launcher's back ends shut down. An id of 0 means there is no picture, so drawing code tests
// the id before it uses the size or the texture.
LauncherTexture g_borvik_background, g_borvik_logo, g_boxart, g_pad, g_pad_analog, g_pad_digital, g_brand, g_wordmark,
    g_verdict_ok, g_verdict_warn, g_verdict_bad, g_verdict_none, g_memcard;
LauncherTexture g_borvik_badges[kBorvikBadgeCount][2];  // locked, unlocked

// A controller button has reached ImGui since start; until then ImGui's
// gamepad navigation stays off.
bool s_pad_nav_armed = false;
// The emoji back-end line is printed once per process.
bool s_logged = false;
// A fixed step of the user-interface clock per frame (0: the time that passed).
double s_frame_step = 0;

// Layout flags the shell sets for the panels.
bool g_settings_two_col = false;
bool g_game_fill_h = false;

// alpha_scale multiplies the theme colour's own alpha, so a translucent colour keeps its
// proportion: an alpha of 0.5 with a scale of 0.1 gives 0.05.
ImVec4 col(const LauncherColor& c, float alpha_scale = 1.0f) { return ImVec4(c.r, c.g, c.b, c.a * alpha_scale); }
// GetColorU32 also multiplies in the current style alpha. That is how shapes put into a draw list
// by hand fade inside BeginDisabled just as ordinary widgets do.
ImU32 col32(const LauncherColor& c, float alpha_scale = 1.0f) { return ImGui::GetColorU32(col(c, alpha_scale)); }

// A button at least `width` wide, widened to its label where the font
// draws the label wider than the layout planned.
bool sized_button(const char* label, float width, float height = 0) {
    // The last argument leaves anything after ## out of the measurement, so an id suffix does not
    // widen the button. A label 100 wide with a frame padding of 12 needs 124, which wins over a
    // planned width of 120.
    const float needed = ImGui::CalcTextSize(label, nullptr, true).x + 2 * ImGui::GetStyle().FramePadding.x;
    return ImGui::Button(label, ImVec2(std::max(width, needed), height));
}

// ---- Panels ----

bool avail_identity(const LauncherModel* m) { return m->identity_offered; }
bool avail_system(const LauncherModel* m) { return launcher_model_bios_applies(m); }

// Declared ahead of their bodies because the registry below takes their addresses, while the
// bodies need the widgets defined further down.
void panel_game_draw(LauncherModel* m, const LauncherTheme* th);
void panel_identity_draw(LauncherModel* m, const LauncherTheme* th);
void panel_video_draw(LauncherModel* m, const LauncherTheme* th);
void panel_audio_draw(LauncherModel* m, const LauncherTheme* th);
void panel_system_draw(LauncherModel* m, const LauncherTheme* th);
void panel_controller_draw(LauncherModel* m, const LauncherTheme* th);
void panel_hotkeys_draw(LauncherModel* m, const LauncherTheme* th);
void panel_controller_config_draw(LauncherModel* m, const LauncherTheme* th) { draw_controller_config_view(m, th); }

// Each row ties an id to its layout numbers, an availability test and a drawing function. A null
// test means the panel is available whatever the model offers. The row with the null id ends the
// walk in launcher_panel_find, so new rows belong before it.
const LauncherPanel kPanelRegistry[] = {
    {"game", 0, 0, nullptr, panel_game_draw},
    {"controller", 0, 1, nullptr, panel_controller_draw},
    {"identity", 0, 1, avail_identity, panel_identity_draw},
    {"save", 0, 2, avail_save, panel_save_draw},
    {"tpak", 0, 1, avail_tpak, panel_tpak_draw},
    {"video", 1, 0, nullptr, panel_video_draw},
    {"audio", 1, 1, nullptr, panel_audio_draw},
    {"input", 1, 1, avail_input, panel_input_draw},
    {"system", 1, 1, avail_system, panel_system_draw},
    {"solar", 1, 1, avail_solar, panel_solar_draw},
    {"hotkeys", 1, 2, nullptr, panel_hotkeys_draw},
    {"controller_config", 2, 2, nullptr, panel_controller_config_draw},
    {nullptr, 0, 0, nullptr, nullptr},
};

// The profile's lists are arrays of ids ended by a null pointer. A null list counts as empty, so
// the pages that pass null when there is no profile resolve no panels.
bool listed(const char* const* list, const char* id) {
    for (; list && *list; ++list)
        if (std::strcmp(*list, id) == 0) return true;
    return false;
}

// The panel when the profile lists it for the view and it is available.
const LauncherPanel* resolve(const LauncherModel* m, const char* const* list, const char* id) {
    if (!listed(list, id)) return nullptr;
    const LauncherPanel* row = launcher_panel_find(id);
    // An id that is listed but has no registry row gives a null row here. launcher_panel_available
    // answers false for it, so callers have a single null case to handle.
    return launcher_panel_available(row, m) ? row : nullptr;
}

// Accepts null, so a caller can pass on what resolve returned without testing it first.
void draw_panel(const LauncherPanel* row, LauncherModel* m, const LauncherTheme* th) {
    if (row && row->draw) row->draw(m, th);
}

// ---- Widgets ----

// The large call-to-action: glow, gradient body, focus ring, label with an
// optional arrow. True only when enabled and clicked.
bool neon_cta(const char* id, const char* label, ImVec2 size, bool enabled, bool arrow) {
    const LauncherTheme& t = *g_th;
    const float r = t.rounding_small;
    // The cursor is read before the button is submitted, because submitting an item moves it. The
    // shapes that follow are all placed relative to the rectangle from p0 to p1 that the button
    // occupies.
    const ImVec2 p0 = ImGui::GetCursorScreenPos();
    const ImVec2 p1(p0.x + size.x, p0.y + size.y);
    // Disabled: drawn faded, never hovered or clicked.
    ImGui::BeginDisabled(!enabled);
    // InvisibleButton supplies the click, focus and navigation handling and draws nothing. It has
    // to stay the last item submitted here, since callers ask ImGui about hovering over it right
    // after this function returns.
    const bool clicked = ImGui::InvisibleButton(id, size) && enabled;
    const bool hovered = enabled && ImGui::IsItemHovered();
    const bool focused = enabled && ImGui::IsItemFocused();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const float intensity = hovered ? 0.16f : 0.1f;
    // Six nested rectangles, from 12 units outside the body down to 2, each more opaque than the
    // one before: the outermost has a sixth of the intensity, the innermost all of it. They
    // overlap, so the glow builds up towards the button.
    for (int i = 0; i < 6; ++i) {
        const float grow = 12.0f - 2.0f * i;
        dl->AddRectFilled(ImVec2(p0.x - grow, p0.y - grow), ImVec2(p1.x + grow, p1.y + grow),
                          col32(t.accent, intensity * float(i + 1) / 6.0f), r + grow);
    }
    dl->AddRectFilled(p0, p1, col32(t.accent_active), r);
    dl->PushClipRect(p0, p1, true);
    // The corner colours run top left, top right, bottom right, bottom left, so this is a vertical
    // gradient from accent at the top to accent_active at the bottom.
    dl->AddRectFilledMultiColor(p0, p1, col32(t.accent), col32(t.accent), col32(t.accent_active),
                                col32(t.accent_active));
    dl->PopClipRect();
    dl->AddRect(p0, p1, col32(t.accent, hovered ? 0.9f : 0.5f), r, 0, 1.0f);
    if (focused)
        dl->AddRect(ImVec2(p0.x - 2, p0.y - 2), ImVec2(p1.x + 2, p1.y + 2), col32(t.info), r + 2, 0, t.size_d);
    const ImVec2 text = ImGui::CalcTextSize(label);
    // The arrow is 11 wide with 10 between it and the label, and both are centred as one unit. In
    // a button 210 wide, a label of 49 with the arrow takes 70 and starts 70 from the left edge.
    const float arrow_w = arrow ? 11.0f + 10.0f : 0.0f;
    float x = p0.x + (size.x - (text.x + arrow_w)) / 2;
    const float cy = p0.y + size.y / 2;
    if (arrow) {
        dl->AddTriangleFilled(ImVec2(x, cy - 6.05f), ImVec2(x + 11, cy), ImVec2(x, cy + 6.05f), col32(t.on_accent));
        x += arrow_w;
    }
    dl->AddText(ImVec2(x, cy - text.y / 2), col32(t.on_accent), label);
    ImGui::EndDisabled();
    return clicked;
}

// ---- Shared panel widgets ----

// The right edge (screen x) of the card being drawn; 0 outside cards.
float g_card_right = 0;
// The width the page shell gives the panels it lays out; 0: the full row.
float g_panel_width = 0;

// Inside a card the room ends at the card's inner edge, which ImGui's content region does not know
// about, so it is measured from the cursor to g_card_right. A cursor already past that edge gives
// 0 and not a negative width.
float row_avail() {
    if (g_card_right > 0) return std::max(0.0f, g_card_right - ImGui::GetCursorScreenPos().x);
    return ImGui::GetContentRegionAvail().x;
}

// An explicit width wins, then the width the page shell planned, then the full row. The right edge
// is taken from the cursor before the card opens: a card at x 100 that is 400 wide with a pad of
// 12 ends its rows at 488. Each call needs its end_card.
void begin_card(const char* id, float width = 0) {
    const LauncherTheme& t = *g_th;
    const float w = width > 0 ? width : g_panel_width > 0 ? g_panel_width : ImGui::GetContentRegionAvail().x;
    g_card_right = ImGui::GetCursorScreenPos().x + w - t.pad;
    imgui_shim::begin_card(id, w, t.pad);
}

// Cards do not nest: this puts g_card_right back to 0, so rows drawn afterwards measure against
// the content region, even if another card were still open around them.
void end_card() {
    const LauncherTheme& t = *g_th;
    imgui_shim::end_card(t.pad, col32(t.panel), col32(t.border), t.rounding_small);
    g_card_right = 0;
}


}  // namespace

// The text cut from the front with a leading ellipsis until it fits.
const char* elide_left(const char* text, float width, char* buf, size_t size) {
    // Keeps the end of the text, which for a path is the part that tells files apart. Null counts
    // as empty. The result is buf in each case and not the passed text, so it lives as long as the
    // caller's buffer.
    const char* s = text ? text : "";
    if (ImGui::CalcTextSize(s).x <= width) {
        launcher_copy_text(buf, size, s);
        return buf;
    }
    char tmp[320];
    const size_t n = std::strlen(s);
    // Each round drops one more byte from the front: abcd is tried as …bcd, …cd and …d. When none
    // fits, the bare ellipsis after the loop remains. A text of fewer than two bytes skips the
    // loop, since nothing would be left after a cut.
    for (size_t cut = 1; n >= 2 && cut < n; ++cut) {
        std::snprintf(tmp, sizeof tmp, "\u2026%s", s + cut);
        if (ImGui::CalcTextSize(tmp).x <= width) {
            launcher_copy_text(buf, size, tmp);
            return buf;
        }
    }
    launcher_copy_text(buf, size, "\u2026");
    return buf;
}

namespace {

// All points are fractions of the line height, so the tick or cross scales with the font. The
// Dummy at the end reserves the square, because shapes in a draw list take no layout space of
// their own and the text after the mark would overlap it.
void state_mark(bool ok) {
    const LauncherTheme& t = *g_th;
    const float h = ImGui::GetTextLineHeight();
    const ImVec2 p = ImGui::GetCursorScreenPos();
    const float yc = p.y + h / 2;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    if (ok) {
        const ImVec2 pts[3] = {ImVec2(p.x + 0.16f * h, yc), ImVec2(p.x + 0.4f * h, yc + 0.26f * h),
                               ImVec2(p.x + 0.84f * h, yc - 0.26f * h)};
        dl->AddPolyline(pts, 3, col32(t.good), 0, 2.0f);
    } else {
        dl->AddLine(ImVec2(p.x + 0.22f * h, yc - 0.24f * h), ImVec2(p.x + 0.78f * h, yc + 0.24f * h), col32(t.bad), 2.0f);
        dl->AddLine(ImVec2(p.x + 0.78f * h, yc - 0.24f * h), ImVec2(p.x + 0.22f * h, yc + 0.24f * h), col32(t.bad), 2.0f);
    }
    ImGui::Dummy(ImVec2(h, h));
}

void tooltip_text(const char* text) {
    ImGui::BeginTooltip();
    // The wrap position is measured from the window's left edge and not from the cursor, so the
    // cursor's x is added to wrap the text 320 after its start.
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 320);
    ImGui::TextUnformatted(text);
    ImGui::PopTextWrapPos();
    ImGui::EndTooltip();
}

void delayed_tooltip(const char* text, bool when_disabled = false) {
    // Asks about the last submitted item, so a call has to follow its control directly. Null and
    // empty texts show nothing, which lets callers pass an optional tooltip such as the aspect
    // ratio's without testing it. The text is translated here.
    if (text && text[0] && imgui_shim::item_hovered_delayed(when_disabled)) tooltip_text(launcher_i18n_text(text));
}

// The text goes through a fixed %s format, so a percent sign in a path or a device note is shown
// as it is and not read as a conversion.
void muted(const char* text) { ImGui::TextColored(col(g_th->text_dim), "%s", text); }

// A row label, then the control's place: at least a medium space on, and
// right-aligned for a control `w` wide where the row leaves room.
void row_label(const char* label, float w) {
    ImGui::AlignTextToFramePadding();
    muted(launcher_i18n_text(label));
    ImGui::SameLine(0, 0);
    // The room is measured after SameLine, from the end of the label. With 300 left and a control
    // 150 wide, the cursor moves 150 on and the control ends at the right edge. With only 100 left
    // it moves by the theme's pad, so label and control do not touch.
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(g_th->pad, row_avail() - w));
}

bool cycle_row(const char* label, const char* id, const char* value, float w = 150, float h = 30) {
    row_label(label, w);
    // ImGui derives a button's identity from its label, and here the label is the current value.
    // The pushed id keeps apart two rows that both show the same value, such as Off.
    ImGui::PushID(id);
    const bool clicked = ImGui::Button(launcher_i18n_text(value), ImVec2(w, h));
    ImGui::PopID();
    return clicked;
}

bool checkbox_row(const char* label, const char* id, bool on) {
    row_label(label, ImGui::GetFrameHeight());
    // The checkbox works on a copy. The function reports just the click, and the caller then asks
    // the model to toggle the setting, so the change goes through the model's function and not
    // through ImGui.
    bool v = on;
    return ImGui::Checkbox(id, &v);
}

// One entry of a settings combo: the value kept in the settings and the label shown for it, which
// is translated when drawn. Values need not follow the order of the rows, as the VSync modes 2, 1
// and 3 show.
struct SettingsChoice {
    int value;
    const char* label;
};
const SettingsChoice kScaleChoices[] = {{1, "1x"}, {2, "2x"}, {3, "3x"}, {4, "4x"}, {5, "5x"}, {6, "6x"}};
const SettingsChoice kFullscreenChoices[] = {{0, "Off"}, {1, "Borderless"}, {2, "Exclusive"}};
const SettingsChoice kRunAheadChoices[] = {
    {0, "Off"}, {1, "1 frame"}, {2, "2 frames"}, {3, "3 frames"}, {4, "4 frames"}};

int settings_combo_row(const char* label, const char* id, const SettingsChoice* rows, int count, int current) {
    row_label(label, 150);
    // The preview stays empty when no row has the current value. Such a value is also returned
    // unchanged, so drawing the row does not alter a setting it cannot show.
    const char* preview = "";
    for (int i = 0; i < count; ++i)
        if (rows[i].value == current) {
            preview = launcher_i18n_text(rows[i].label);
            break;
        }
    int result = current;
    ImGui::SetNextItemWidth(150);
    // BeginCombo is true only while the list is open, and EndCombo may be called only in that
    // case. The picked value is returned and not stored, so callers compare it with the one they
    // passed in and tell the model about a difference.
    if (ImGui::BeginCombo(id, preview)) {
        for (int i = 0; i < count; ++i)
            if (ImGui::Selectable(launcher_i18n_text(rows[i].label), rows[i].value == current)) result = rows[i].value;
        ImGui::EndCombo();
    }
    return result;
}

// ---- Display, shader and audio controls ----

std::vector<ShaderPresetEntry> g_shader_presets;

const std::string& shader_root() {
    // Resolved on the first call and kept for the process, because asset asks SDL for the
    // program's folder on each call and this path is needed in every frame that draws the shader
    // row.
    static const std::string root = asset("assets/shaders");
    return root;
}

void refresh_shader_presets() { g_shader_presets = scan_shader_presets(shader_root()); }

bool preset_matches(const ShaderPresetEntry& p, const char* current) {
    // The setting may hold a path relative to the program or an absolute one, so the preset is
    // compared with the stored text and with its resolved form. An empty setting is passed on as
    // empty, since asset would turn it into the program's folder.
    return shader_path_matches(p.path, current, current && current[0] ? asset(current) : std::string());
}


void draw_aspect_row(LauncherModel* m) {
    // The row appears when the game names its aspect ratios or sets any aspect bit. With neither
    // there is nothing to cycle through, and the function leaves before it draws a label.
    const bool has_names = m->aspect_names && m->aspect_count > 0;
    if (!has_names && !m->aspect_bits) return;
    const char* label = m->aspect_experimental_label && m->aspect_experimental_label[0]
                            ? m->aspect_experimental_label
                            : "Aspect ratio";
    float w = 180;
    // The badge and its gap are added to the button's 180, so that row_label moves the button far
    // enough to the left for both to fit at the end of the row.
    if (m->aspect_experimental) w += 8 + ImGui::CalcTextSize("EXPERIMENTAL").x;
    row_label(label, w);
    ImGui::PushID("aspect_ratio");
    if (ImGui::Button(launcher_model_aspect_label(m), ImVec2(180, 30))) launcher_model_cycle_aspect(m);
    ImGui::PopID();
    delayed_tooltip(m->aspect_experimental_tooltip);
    if (m->aspect_experimental) {
        ImGui::SameLine(0, 8);
        ImGui::AlignTextToFramePadding();
        ImGui::TextColored(col(g_th->bad), "EXPERIMENTAL");
    }
}

void draw_layout_and_aspect_rows(LauncherModel* m) {
    // cycle_row stands last in the condition because evaluating it draws the row: without layouts
    // it is not reached and nothing appears. The optional settings rows further down use the same
    // form, so the order of such conditions must be kept.
    if (m->display_layouts && m->display_layout_count > 0 &&
        cycle_row("Screen layout", "screen_layout", launcher_model_display_layout_label(m), 180))
        launcher_model_cycle_display_layout(m);
    draw_aspect_row(m);
}

void draw_shader_row(LauncherModel* m) {
    if (!m->shader_offered) return;
    const LauncherTheme& t = *g_th;
    ImGui::AlignTextToFramePadding();
    muted(launcher_i18n_text("Shader"));
    ImGui::SameLine(0, t.pad);
    // The folder is scanned again whenever the row is drawn, so a preset copied into it shows up
    // without a restart of the launcher.
    refresh_shader_presets();
    const char* current = m->settings.shader_path;
    // Custom is the first assumption for any stored path. The loop replaces it with a preset's
    // label when the path belongs to one of the files found in the shader folder.
    std::string preview = launcher_i18n_text(current[0] ? "Custom" : "None");
    for (const ShaderPresetEntry& p : g_shader_presets)
        if (preset_matches(p, current)) {
            preview = p.label;
            break;
        }
    // 214 is the width of the three buttons that follow, 78 + 72 + 64, and the three gaps stand
    // before each of them. The combo takes what is left, for example 500 - 214 - 24 = 262 with a
    // gap of 8, but at least 120.
    ImGui::SetNextItemWidth(std::max(120.0f, row_avail() - 214 - 3 * t.gap));
    if (ImGui::BeginCombo("##shader_preset", preview.c_str())) {
        refresh_shader_presets();
        if (ImGui::Selectable(launcher_i18n_text("None"), !current[0])) launcher_model_clear_shader_path(m);
        // Records whether any listed preset matches the stored path. If none does, a disabled
        // Custom entry is added, so the open list still shows that a shader from elsewhere is
        // selected.
        bool matched = false;
        for (const ShaderPresetEntry& p : g_shader_presets) {
            const bool on = preset_matches(p, current);
            matched = matched || on;
            if (ImGui::Selectable(p.label.c_str(), on)) {
                // Decides in which form the preset's path is stored. shader_preset_stored_path
                // gets the flag together with the shader root, and preset_matches has to recognise
                // the result again in the next frame.
                const bool beside_program = lps_streq_ci(m->platform, "SUPER NINTENDO");
                launcher_model_set_shader_path(
                    m, shader_preset_stored_path(p.path, shader_root(), beside_program).c_str());
            }
            delayed_tooltip(p.path.c_str());
        }
        if (current[0] && !matched) {
            ImGui::BeginDisabled();
            ImGui::Selectable(launcher_i18n_text("Custom"), true);
            ImGui::EndDisabled();
        }
        ImGui::EndCombo();
    } else if (current[0]) {
        // With the list closed, the tooltip belongs to the combo itself and shows the stored path,
        // which the preview reduces to a label or to Custom.
        delayed_tooltip(current);
    }
    ImGui::SameLine(0, t.gap);
    // The completion may run long after this click, so it captures the model pointer and no local
    // of this function. The model therefore has to outlive the request. A null path means the user
    // cancelled, and the stored shader then stays.
    if (ImGui::Button(launcher_i18n_text("Browse"), ImVec2(78, 30)))
        ui_pick_file(m, "Select GLSL shader", {"*.glsl", "*.glslp"}, "GLSL shader (.glsl .glslp)",
                     [m](const char* path) {
                         if (path) launcher_model_set_shader_path(m, path);
                     });
    ImGui::SameLine(0, t.gap);
    if (ImGui::Button(launcher_i18n_text("Folder"), ImVec2(72, 30))) {
        std::error_code ec;
        // The folder is created first, so that there is something to open when no preset was ever
        // added. The overload with an error code reports a failure without throwing, and the
        // result is left unread.
        std::filesystem::create_directories(shader_root(), ec);
        imgui_shim::open_in_shell(shader_root().c_str());
    }
    delayed_tooltip("Open assets/shaders to add presets.");
    ImGui::SameLine(0, t.gap);
    ImGui::BeginDisabled(!current[0]);
    if (ImGui::Button(launcher_i18n_text("Clear"), ImVec2(64, 30))) launcher_model_clear_shader_path(m);
    ImGui::EndDisabled();
}

// A switch, then a folder shown from its end and a Browse button at the
// row's right end.
void folder_row(LauncherModel* m, const char* check, bool on, void (*toggle)(LauncherModel*), const char* folder,
                const char* title, void (*set)(LauncherModel*, const char*)) {
    bool v = on;
    if (ImGui::Checkbox(launcher_i18n_text(check), &v)) toggle(m);
    ImGui::SameLine(0, 14);
    char buf[512];
    // 78 is the width of the Browse button. The folder text gets the rest of the row, at least 50,
    // and loses its beginning when too long, so the innermost folder stays readable.
    const float room = std::max(50.0f, row_avail() - 78 - g_th->gap);
    ImGui::AlignTextToFramePadding();
    muted(elide_left(folder[0] ? folder : launcher_i18n_text("(not set)"), room, buf, sizeof buf));
    ImGui::SameLine(0, 0);
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(g_th->gap, row_avail() - 78));
    // The switch's label serves as the id scope, because the Browse buttons of several rows carry
    // the same text and ImGui would take them for one item.
    ImGui::PushID(check);
    if (ImGui::Button(launcher_i18n_text("Browse"), ImVec2(78, 30)))
        ui_pick_folder(m, title, [m, set](const char* path) {
            if (path) set(m, path);
        });
    ImGui::PopID();
}

void draw_display_controls(LauncherModel* m) {
    eyebrow_tracked(launcher_i18n_text("DISPLAY"));
    PlinthLauncherCSettings& s = m->settings;
    // Any one of these offers selects the long form of the page. A game with none of them gets the
    // short list, which ends in an early return. The rows both forms share are the lambdas below,
    // so a change to one of them shows in both.
    const bool full = m->window_size_offered || launcher_model_renderer_offered(m) ||
                      m->internal_resolution_offered || m->antialiasing_offered || m->texture_filter_offered ||
                      m->fmv_filter_offered || m->screen_kind_offered || m->scanlines_offered ||
                      m->frame_interp_offered || m->skip_fmv_offered || m->perspective_offered || m->rewind_offered;
    const auto scale_row = [&] {
        // A stored scale below 1 is shown as 1, and the comparison uses the same lifted value.
        // Drawing the row with a stored 0 therefore calls nothing, and the model is told only when
        // the user picks another scale.
        const int v = settings_combo_row("Window scale", "##window_scale", kScaleChoices, 6, std::max(1, s.window_scale));
        if (v != std::max(1, s.window_scale)) launcher_model_set_scale(m, v);
    };
    const auto fullscreen_row = [&] {
        const int v = settings_combo_row("Fullscreen", "##fullscreen", kFullscreenChoices, 3, s.fullscreen);
        if (v != s.fullscreen) launcher_model_set_fullscreen(m, v);
    };
    const auto integer_row = [&] {
        if (m->integer_scale_offered && checkbox_row("Integer scaling", "##intscale", s.integer_scale))
            launcher_model_toggle_integer_scale(m);
    };
    const auto frame_blend_row = [&] {
        // The early return also skips the tooltip. Without it delayed_tooltip would attach to
        // whatever item happened to be drawn before this row.
        if (!m->frame_blend_offered) return;
        if (checkbox_row("Frame blending", "##frame_blend", s.frame_blend)) launcher_model_toggle_frame_blend(m);
        delayed_tooltip("Average each frame with the previous one.\nSteadies alternate-frame flicker transparency\n"
                        "(thrusters, explosions) as a CRT would; costs a\nlittle motion ghosting.");
    };
    const auto affine_row = [&] {
        if (m->affine_filter_offered && checkbox_row("Affine background smoothing", "##affine_filter", s.affine_filter))
            launcher_model_toggle_affine_filter(m);
    };
    const auto run_ahead_row = [&] {
        if (!m->run_ahead_offered) return;
        const int v = settings_combo_row("Run-ahead", "##run_ahead", kRunAheadChoices, 5, s.run_ahead);
        if (v != s.run_ahead) launcher_model_set_run_ahead(m, v);
        delayed_tooltip("Emulate ahead and show a frame from the future, so\nthe game's own input lag is hidden. Each "
                        "frame of depth\ncosts one extra emulated frame -- start at 1.\n\nLocal only: the runtime "
                        "turns it off during netplay,\nwhere a peer's input cannot be predicted.");
    };

    if (!full) {
        scale_row();
        fullscreen_row();
        draw_layout_and_aspect_rows(m);
        integer_row();
        // One of two filter rows appears. Where sharp fractional scaling is offered, a cycling
        // filter takes the place of the linear filtering switch.
        if (m->sharp_fractional_offered) {
            if (cycle_row("Scaling filter", "scaling_filter", launcher_model_scaling_filter_label(m), 180))
                launcher_model_cycle_scaling_filter(m);
        } else if (checkbox_row("Linear filtering", "##filter", s.linear_filtering)) {
            launcher_model_toggle_filter(m);
        }
        affine_row();
        frame_blend_row();
        run_ahead_row();
        if (m->vsync_offered) {
            // In the settings a vsync of 2 means off, as the mode list of the long form shows. Any
            // other value is drawn as ticked here, so the adaptive mode, 3, also appears as on.
            if (checkbox_row("VSync", "##vsync", s.vsync != 2)) launcher_model_toggle_vsync(m);
            delayed_tooltip("On: the swap waits for the panel \u2014 no tearing.\nOff: swap immediately \u2014 lowest "
                            "display latency, may tear.\n\nThe runtime still paces frames to the console's own rate "
                            "either way, so Off does not run the game fast.");
        }
        draw_shader_row(m);
        if (m->hd_pack_offered)
            folder_row(m, "HD texture pack", s.hdpack, launcher_model_toggle_hdpack, s.hdpack_dir,
                       "Select HD pack folder (contains hires.txt)", launcher_model_set_hdpack_dir);
        return;
    }

    if (m->window_size_offered) {
        if (cycle_row("Window size", "window_size", launcher_model_window_size_label(m)))
            launcher_model_cycle_window_size(m);
    } else {
        scale_row();
    }
    integer_row();
    if (launcher_model_renderer_offered(m)) {
        row_label("Renderer", 150);
        ImGui::SetNextItemWidth(150);
        if (ImGui::BeginCombo("##renderer", launcher_model_renderer_label(m))) {
            for (int i = 0; i < launcher_model_renderer_count(m); ++i) {
                // The loop index is the renderer index kept in the settings. An entry with an
                // empty label is skipped but still counts, so the entries after it keep their
                // numbers.
                const char* label = launcher_model_renderer_label_at(m, i);
                if (label[0] && ImGui::Selectable(launcher_i18n_text(label), i == s.renderer_index))
                    launcher_model_set_renderer(m, i);
            }
            ImGui::EndCombo();
        }
        delayed_tooltip(launcher_model_renderer_label(m));
        const char* note = launcher_model_renderer_note(m);
        if (note && note[0]) muted(note);
    }
    // The combo of render heights is used where the model offers it. A game that has just the
    // internal_resolution_offered flag gets the supersampling button in the branch below.
    if (launcher_model_internal_resolution_offered(m)) {
        row_label("Internal resolution", 150);
        ImGui::SetNextItemWidth(150);
        if (ImGui::BeginCombo("##internal_resolution", launcher_model_internal_resolution_label(m))) {
            const int current = launcher_model_internal_resolution_index(m);
            for (int i = 0; i < launcher_model_internal_resolution_count(m); ++i) {
                const char* label = launcher_model_internal_resolution_label_at(m, i);
                if (label[0] && ImGui::Selectable(label, i == current)) launcher_model_set_internal_resolution(m, i);
            }
            ImGui::EndCombo();
        }
        delayed_tooltip("Renders the game at this height, not an upscale.\nCost grows with the square of the "
                        "scale.\nMatch display uses your monitor's full resolution.\nApplies when the game "
                        "starts.\nNetplay: your view only; other players are unaffected.");
        const char* note = launcher_model_internal_resolution_note(m);
        if (note && note[0]) {
            // TextWrapped takes its colour from the style, so the dim colour is pushed around it.
            // muted would give the same colour but keep a long note on one line.
            ImGui::PushStyleColor(ImGuiCol_Text, col(g_th->text_dim));
            ImGui::TextWrapped("%s", note);
            ImGui::PopStyleColor();
        }
    } else if (m->internal_resolution_offered) {
        if (cycle_row("Supersampling", "supersampling", launcher_model_supersampling_label(m)))
            launcher_model_cycle_supersampling(m);
        delayed_tooltip("Internal-resolution SSAA.\nOffline: full software/GL supersampling.\nNetplay (OpenGL): "
                        "present quality via GPU FBO;\nCPU VRAM authority stays at 1x for snaps/digests.");
    }
    fullscreen_row();
    draw_layout_and_aspect_rows(m);
    // Exactly one filter row is drawn: the scaling filter if sharp fractional scaling is offered,
    // else the texture filter if offered, else the plain linear filtering switch.
    if (m->sharp_fractional_offered) {
        if (cycle_row("Scaling filter", "scaling_filter", launcher_model_scaling_filter_label(m)))
            launcher_model_cycle_scaling_filter(m);
    } else if (m->texture_filter_offered) {
        if (cycle_row("Texture filtering", "texture_filter", launcher_model_texture_filter_label(m)))
            launcher_model_toggle_texture_filter(m);
    } else if (checkbox_row("Linear filtering", "##filter", s.linear_filtering)) {
        launcher_model_toggle_filter(m);
    }
    frame_blend_row();
    if (m->antialiasing_offered && cycle_row("Antialiasing", "antialiasing", launcher_model_aa_label(m)))
        launcher_model_cycle_aa(m);
    if (m->fmv_filter_offered) {
        // With antialiasing offered and set to 0, the row shows Nearest and is disabled whatever
        // filter is stored. The stored choice is not touched, so it shows again as soon as
        // antialiasing is turned on.
        const bool hard = m->antialiasing_offered && s.antialiasing == 0;
        ImGui::BeginDisabled(hard);
        if (cycle_row("FMV filtering", "fmv_filter", hard ? "Nearest" : launcher_model_fmv_filter_label(m)))
            launcher_model_cycle_fmv_filter(m);
        ImGui::EndDisabled();
        // ImGui reports no hover for a disabled item unless this flag is given, and the disabled
        // state is exactly when the reason has to be shown.
        if (hard && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
            tooltip_text(launcher_i18n_text("Antialiasing is off, so video is presented with hard pixels."));
    }
    affine_row();
    draw_shader_row(m);
    if (m->perspective_offered) {
        if (checkbox_row("Perspective textures", "##persptex", s.perspective_texturing))
            launcher_model_toggle_perspective_texturing(m);
        delayed_tooltip("Interpolates textures with perspective, which stops large floors and walls from warping as "
                        "the camera moves.\n\nApplied only to polygons the runtime can prove came from the 3D "
                        "pipeline, so 2D art and menus are left alone.");
    }
    if (m->screen_kind_offered && cycle_row("Screen model", "screen_kind", launcher_model_screen_kind_label(m), 220))
        launcher_model_cycle_screen_kind(m);
    if (m->scanlines_offered) {
        ImGui::AlignTextToFramePadding();
        muted(launcher_i18n_text("Scanlines"));
        ImGui::SameLine(0, g_th->pad);
        bool on = s.scanlines;
        if (ImGui::Checkbox("##scanlines", &on)) launcher_model_toggle_scanlines(m);
        delayed_tooltip("Darkens the gaps between display lines for a CRT look.\nApplied at the console's own "
                        "scanline pitch; cleanest when the\nwindow is at least twice the console's line count tall.");
        if (s.scanlines) {
            ImGui::AlignTextToFramePadding();
            muted(launcher_i18n_text("Scanline strength"));
            ImGui::SameLine(0, g_th->pad);
            // The slider moves a local copy in whole percent. The model gets the new value when
            // the slider reports a change, and in the next frame the copy is read from the model
            // again.
            int pct = launcher_model_scanline_strength_pct(m);
            ImGui::SetNextItemWidth(150);
            ImGui::PushID("scanline_strength");
            if (ImGui::SliderInt("##scanline_strength", &pct, 1, 100, "%d%%")) launcher_model_set_scanline_strength_pct(m, pct);
            ImGui::PopID();
        }
    }
    // Frame interpolation is left out for the renderer at index 0 even when the game offers it, so
    // picking another renderer above can make these rows appear.
    if (m->frame_interp_offered && s.renderer_index != 0) {
        if (checkbox_row("Frame interpolation", "##fi", s.frame_interp)) launcher_model_toggle_frame_interp(m);
        if (s.frame_interp && cycle_row("Presentation target", "interp_fps", launcher_model_interp_fps_label(m)))
            launcher_model_cycle_interp_fps(m);
    }
    if (m->vsync_offered) {
        row_label("VSync", 150);
        ImGui::SetNextItemWidth(150);
        if (ImGui::BeginCombo("##vsync_mode", launcher_i18n_text(launcher_model_vsync_label(m)))) {
            // The modes stand in reading order and not in the order of their values: 2 is off, 1
            // is on and 3 is adaptive. A stored value outside these leaves every entry unmarked.
            const SettingsChoice modes[] = {{2, "Off"}, {1, "On"}, {3, "Adaptive"}};
            for (const SettingsChoice& c : modes)
                if (ImGui::Selectable(launcher_i18n_text(c.label), s.vsync == c.value)) launcher_model_set_vsync(m, c.value);
            ImGui::EndCombo();
        }
        delayed_tooltip("On: the swap waits for the panel \u2014 no tearing.\nOff: swap immediately \u2014 lowest "
                        "display latency, may tear.\nAdaptive: vsync while the game keeps up, immediate when it "
                        "drops below the refresh rate.\n\nThe runtime still paces frames to the console's own rate "
                        "either way, so Off does not run the game fast.");
    }
    if (m->skip_fmv_offered && checkbox_row("Skip FMVs", "##skipfmv", s.skip_fmv)) launcher_model_toggle_skip_fmv(m);
    if (m->rewind_offered) {
        if (checkbox_row("Rewind", "##rewind_enabled", s.rewind_enabled)) launcher_model_toggle_rewind_enabled(m);
        delayed_tooltip("Rewind the last few seconds of play (F8, or Select+R3).\nOff by default: it keeps "
                        "whole-machine snapshots in memory,\nwhich costs hundreds of MB and a capture every few "
                        "frames.\nTurning it off frees that immediately.");
        // BeginDisabled takes the condition itself, so the matching EndDisabled can be called
        // without a test and the pair stays balanced. The depth and interval remain readable while
        // rewind is off.
        ImGui::BeginDisabled(!s.rewind_enabled);
        if (cycle_row("Rewind buffer", "rewind_depth", launcher_model_rewind_depth_label(m)))
            launcher_model_cycle_rewind_depth(m);
        delayed_tooltip("How many local rewind snapshots to keep (50 / 100 / 150 / 200).\nEach one is a few MB of "
                        "machine state.\nTakes effect on the next launch.");
        if (cycle_row("Rewind interval", "rewind_interval", launcher_model_rewind_interval_label(m)))
            launcher_model_cycle_rewind_interval(m);
        delayed_tooltip("Frames between rewind snapshots (1 / 4 / 8 / 12 / 15).\nFMV still densifies toward 4 "
                        "when this is sparser.\nTakes effect on the next launch.");
        ImGui::EndDisabled();
    }
    run_ahead_row();
    if (m->hd_pack_offered) {
        bool on = s.hdpack;
        if (ImGui::Checkbox(launcher_i18n_text("HD textures"), &on)) launcher_model_toggle_hdpack(m);
        ImGui::SameLine(0, 14);
        const char* dir = s.hdpack_dir;
        // Looks for the last part of the path. A separator counts only when something follows it,
        // so packs/hires/ yields hires/ and not an empty text. Both kinds of slash are accepted,
        // and a path without any is shown whole.
        const char* last = dir;
        for (const char* c = dir; *c; ++c)
            if ((*c == '/' || *c == '\\') && c[1]) last = c + 1;
        char buf[512];
        ImGui::AlignTextToFramePadding();
        muted(elide_left(dir[0] ? last : launcher_i18n_text("(none selected)"), row_avail(), buf, sizeof buf));
        if (dir[0] && ImGui::IsItemHovered()) tooltip_text(dir);
    }
}

void draw_audio_controls(LauncherModel* m) {
    const LauncherTheme& t = *g_th;
    PlinthLauncherCSettings& s = m->settings;
    eyebrow_tracked(launcher_i18n_text("AUDIO"));
    // The profile can hide the row. Without a profile it is shown, because the negated condition
    // is true when there is nothing to ask.
    if (!(m->profile && m->profile->hide_sample_rate) &&
        cycle_row("Sample rate", "sample_rate", launcher_model_freq_label(m)))
        launcher_model_cycle_freq(m);
    row_label("Volume", 150);
    ImGui::PushID("vol");
    if (ImGui::Button("-", ImVec2(32, 30))) launcher_model_volume_delta(m, -5);
    ImGui::SameLine(0, 6);
    char text[16];
    std::snprintf(text, sizeof text, "%d%s", s.volume, "%");
    // The parts add up to the 150 given to row_label: 32 + 6 + 74 + 6 + 32. The number is centred
    // in its 74, and the plus button is placed from this remembered x, so it does not shift when
    // the text grows from 5% to 100%.
    const float x = ImGui::GetCursorPosX();
    ImGui::AlignTextToFramePadding();
    ImGui::SetCursorPosX(x + (74 - ImGui::CalcTextSize(text).x) / 2);
    ImGui::TextUnformatted(text);
    ImGui::SameLine(0, 0);
    ImGui::SetCursorPosX(x + 74 + 6);
    if (ImGui::Button("+", ImVec2(32, 30))) launcher_model_volume_delta(m, 5);
    ImGui::PopID();
    if (m->audio_devices && m->audio_device_count > 0) {
        ImGui::AlignTextToFramePadding();
        muted(launcher_i18n_text("Output device"));
        ImGui::SameLine(0, t.pad);
        ImGui::SetNextItemWidth(row_avail());
        if (ImGui::BeginCombo("##audiodev", launcher_model_audio_device_label(m))) {
            // The system default is an empty device name in the settings. Choosing it passes null
            // to the model and not a name, so no real device can be confused with it.
            if (ImGui::Selectable(launcher_i18n_text("(system default)"), !s.audio_device[0]))
                launcher_model_set_audio_device(m, nullptr);
            for (int i = 0; i < m->audio_device_count; ++i) {
                const char* name = m->audio_devices[i];
                // The device is remembered by its name, so a different order of the devices on the
                // next start does not change the choice. When the stored device is absent, no
                // entry is marked. Null and empty names in the list are skipped.
                if (name && name[0] && ImGui::Selectable(name, std::strcmp(name, s.audio_device) == 0))
                    launcher_model_set_audio_device(m, name);
            }
            ImGui::EndCombo();
        }
    }
    if (m->spu_hq_offered && checkbox_row("High-quality SPU", "##spuhq", s.spu_hq)) launcher_model_toggle_spu_hq(m);
    if (m->msu1_offered) {
        bool on = s.msu1_enabled;
        if (ImGui::Checkbox(launcher_i18n_text("Enable MSU-1 music"), &on)) launcher_model_toggle_msu1(m);
        if (m->msu1_help && m->msu1_help[0]) {
            ImGui::SameLine(0, 6);
            ImGui::TextColored(col(t.accent), "(?)");
            if (ImGui::IsItemHovered()) {
                ImGui::BeginTooltip();
                ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 360);
                ImGui::TextUnformatted(m->msu1_help);
                ImGui::PopTextWrapPos();
                ImGui::EndTooltip();
            }
        }
        ImGui::SameLine(0, 14);
        char buf[512];
        ImGui::AlignTextToFramePadding();
        // Laid out like folder_row: 78 and a gap are kept for the Browse button, and the folder is
        // cut from the front to at least 50. The row is written out here because the help mark
        // stands between the switch and the folder.
        muted(elide_left(s.msu1_dir[0] ? s.msu1_dir : launcher_i18n_text("(not set)"),
                         std::max(50.0f, row_avail() - 78 - t.gap), buf, sizeof buf));
        ImGui::SameLine(0, 0);
        ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(t.gap, row_avail() - 78));
        ImGui::PushID("msu1");
        if (ImGui::Button(launcher_i18n_text("Browse"), ImVec2(78, 30)))
            ui_pick_folder(m, "Select MSU-1 music folder", [m](const char* path) {
                if (path) launcher_model_set_msu1_dir(m, path);
            });
        ImGui::PopID();
    }
    // One language is enough for the row, so a game with a single name still shows which one it
    // uses. The section sits inside the audio controls and therefore also appears wherever those
    // are drawn.
    if (m->language_names && m->language_count >= 1) {
        ImGui::Dummy(ImVec2(0, 6));
        eyebrow_tracked(launcher_i18n_text("LOCALIZATION"));
        if (cycle_row("Language", "language", launcher_model_language_label(m))) launcher_model_cycle_language(m);
    }
}

// ---- Settings panels ----

void panel_video_draw(LauncherModel* m, const LauncherTheme*) {
    // The controls are a function of their own because the game home page draws them too, without
    // a card. row_avail then falls back to the content region, so the same rows fit both places.
    begin_card("disp");
    draw_display_controls(m);
    end_card();
}

void panel_audio_draw(LauncherModel* m, const LauncherTheme*) {
    begin_card("audio");
    draw_audio_controls(m);
    end_card();
}

void panel_identity_draw(LauncherModel* m, const LauncherTheme*) {
    begin_card("identity");
    eyebrow_tracked(launcher_i18n_text("ONLINE"));
    ImGui::TextUnformatted(launcher_i18n_text("Player name"));
    ImGui::SetNextItemWidth(row_avail());
    // ImGui edits the nickname directly in the model's settings, so there is no separate step to
    // accept it. The size includes the terminating NUL, which limits the name to one byte less
    // than the field.
    ImGui::InputTextWithHint("##identity_name", launcher_i18n_text("console default"), m->settings.console_nickname,
                             sizeof m->settings.console_nickname);
    if (ImGui::IsItemHovered())
        tooltip_text(launcher_i18n_text(
            "The name other players see online (the console nickname). Leave empty for the default."));
    if (m->identity_text && m->identity_text[0]) {
        ImGui::Dummy(ImVec2(0, 4));
        ImGui::PushStyleColor(ImGuiCol_Text, col(g_th->text_dim));
        ImGui::TextWrapped("%s", m->identity_text);
        ImGui::PopStyleColor();
    }
    end_card();
}

void panel_system_draw(LauncherModel* m, const LauncherTheme*) {
    const LauncherTheme& t = *g_th;
    // Pushed before the card opens and popped after it closes, so the larger padding covers the
    // whole card. The value 14 is also part of the button width worked out below.
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(14, 8));
    begin_card("system");
    eyebrow_tracked(launcher_i18n_text("SYSTEM"));
    const char* path = m->settings.bios_path;
    // The panel has two forms. A game that gives its BIOS a label gets a status line and can find
    // the file automatically. Any other game gets the generic row, whose wording and second button
    // depend on whether the profile is gba or psx.
    const bool labelled = m->bios_label && m->bios_label[0];
    const bool gba = m->profile && m->profile->id && std::strcmp(m->profile->id, "gba") == 0;
    const bool psx = m->profile && m->profile->id && std::strcmp(m->profile->id, "psx") == 0;
    // 28 is twice the horizontal frame padding of 14 pushed above, so the translated label fits
    // the button. The path beside it is cut to what this width leaves.
    const float button_w =
        labelled ? std::max(120.0f, ImGui::CalcTextSize(launcher_i18n_text("Select BIOS...")).x + 28) : 96;
    ImGui::AlignTextToFramePadding();
    muted(launcher_i18n_text("BIOS"));
    ImGui::SameLine(0, t.pad);
    // The first match wins: a chosen path, then for a labelled BIOS whether one was found, then
    // the demand for a retail BIOS on gba. OpenBIOS is what remains when nothing was chosen and
    // none of the other cases applies.
    const char* shown = path[0]                ? path
                        : labelled && m->bios_ok ? launcher_i18n_text("Found automatically")
                        : labelled             ? launcher_i18n_text("Not selected")
                        : gba                  ? launcher_i18n_text("Retail GBA BIOS required")
                                               : launcher_i18n_text("OpenBIOS");
    char buf[512];
    ImGui::TextColored(col(path[0] ? t.text : t.text_dim), "%s",
                       elide_left(shown, std::max(50.0f, row_avail() - button_w - t.gap), buf, sizeof buf));
    ImGui::SameLine(0, 0);
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(t.gap, row_avail() - button_w));
    if (labelled) {
        char title[96];
        std::snprintf(title, sizeof title, "Select %s", m->bios_label);
        if (ImGui::Button(launcher_i18n_text("Select BIOS..."), ImVec2(button_w, 34))) request_bios_picker(m, title, false);
        // The line turns green when the BIOS is accepted and not also marked as rejected. With
        // bios_ok and bios_rejected both set it stays red.
        const bool good = m->bios_ok && !m->bios_rejected;
        char status[300];
        // The model's own status text takes precedence. Without one, the line is put together from
        // the label and OK or required.
        if (m->bios_status[0])
            launcher_copy_text(status, sizeof status, m->bios_status);
        else
            std::snprintf(status, sizeof status, "%s %s", m->bios_label,
                          launcher_i18n_text(m->bios_ok ? "OK" : "required"));
        ImGui::PushStyleColor(ImGuiCol_Text, col(good ? t.good : t.bad));
        ImGui::TextWrapped("%s", status);
        ImGui::PopStyleColor();
        if (path[0]) {
            // An empty path asks the model to forget the file. It goes through the same request as
            // a newly chosen file and does not clear the buffer here, so the model can treat both
            // as a change of BIOS.
            if (ImGui::Button(launcher_i18n_text("Clear"), ImVec2(0, 34))) launcher_model_request_bios_path(m, "");
            if (ImGui::IsItemHovered()) {
                char tip[256];
                // The translated text is itself the format string, so each translation has to keep
                // exactly one %s for the label.
                std::snprintf(tip, sizeof tip,
                              launcher_i18n_text(
                                  "Forget this file and look for %s automatically (beside the game, then in bios/)."),
                              m->bios_label);
                tooltip_text(tip);
            }
        }
    } else {
        if (ImGui::Button(launcher_i18n_text("Browse"), ImVec2(96, 34)))
            request_bios_picker(m, gba ? "Select Game Boy Advance BIOS (gba_bios.bin)" : "Select BIOS file", false);
        if (path[0] || psx) {
            // Indents the second row so that it starts under the path: the width of the BIOS
            // caption plus the pad is the distance the first row put before it.
            ImGui::SetCursorPosX(ImGui::GetCursorPosX() + ImGui::CalcTextSize(launcher_i18n_text("BIOS")).x + t.pad);
            // On psx the button is present even without a chosen file, but disabled, and its
            // tooltip then says that OpenBIOS is already in use. Other consoles get Clear, which
            // is drawn only when there is a file to clear.
            if (psx) {
                ImGui::BeginDisabled(!path[0]);
                if (ImGui::Button(launcher_i18n_text("Use OpenBIOS"), ImVec2(0, 34)))
                    launcher_model_request_bios_path(m, "");
                ImGui::EndDisabled();
                if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
                    tooltip_text(launcher_i18n_text(path[0] ? "Switch to bundled OpenBIOS (no rebuild)."
                                                            : "OpenBIOS is already selected."));
                if (m->pgo_optimize) {
                    ImGui::Dummy(ImVec2(0, 14));
                    ImGui::PushStyleColor(ImGuiCol_Text, col(t.text_dim));
                    ImGui::TextWrapped("%s", launcher_i18n_text(
                                                 "Train this PC on the intro FMV, then rebuild with profile-guided "
                                                 "optimization. Safe for rollback netplay — each peer may optimize "
                                                 "independently."));
                    ImGui::PopStyleColor();
                    ImGui::Dummy(ImVec2(0, 8));
                    // Training needs a disc image that is set, has a path and can be read. The
                    // readability test comes last and is reached only when there is a path. A
                    // running job disables the button as well, and the tooltip names the job
                    // first.
                    const bool no_file = !m->rom_set || !m->rom_path[0] || !launcher_model_rom_readable(m);
                    ImGui::BeginDisabled(no_file || m->job_running);
                    if (ImGui::Button(launcher_i18n_text("Optimize FMV Playback"), ImVec2(0, 34)))
                        launcher_model_request_pgo_optimize(m);
                    ImGui::EndDisabled();
                    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
                        tooltip_text(launcher_i18n_text(
                            m->job_running ? "A build job is already running."
                            : no_file      ? "Select a disc image first."
                                           : "Instrument → play intro (~3 min) → rebuild with PGO. Uses existing "
                                             "generated C (no setup wizard)."));
                }
            } else {
                if (ImGui::Button(launcher_i18n_text("Clear"), ImVec2(0, 34))) launcher_model_request_bios_path(m, "");
                if (ImGui::IsItemHovered())
                    tooltip_text(launcher_i18n_text(
                        gba ? "Remove this selection. A retail GBA BIOS is required before the game can launch."
                            : "Stop using this BIOS and go back to the one included with this build."));
            }
        }
    }
    end_card();
    ImGui::PopStyleVar();
}

// Player cards in rows, one per visible player.
void panel_controller_draw(LauncherModel* m, const LauncherTheme* th) {
    if (m->controller_panel_hidden) return;
    // Kept within 1 to 8, so there is at least one card even when the model reports no visible
    // player, and the divisions below cannot divide by zero.
    const int n = std::clamp(launcher_model_visible_player_count(m), 1, 8);
    const float avail = ImGui::GetContentRegionAvail().x;
    // Adding one pad on both sides of the division accounts for the last card of a row having no
    // gap after it. With 800 available and a pad of 16, 816 / 256 gives 3 cards, each (800 - 32) /
    // 3 = 256 wide.
    const int per_row = std::clamp(int((avail + th->pad) / (240 + th->pad)), 1, n);
    const float w = (avail - th->pad * float(per_row - 1)) / float(per_row);
    for (int i = 0; i < n; ++i) {
        if (i % per_row) ImGui::SameLine(0, th->pad);
        char id[8];
        std::snprintf(id, sizeof id, "pc%d", i);
        ImGui::PushID(id);
        draw_player_panel(m, th, i, w);
        ImGui::PopID();
    }
}

// The hotkey rows of the profile's mask, each with its key and a capture
// button.
void panel_hotkeys_draw(LauncherModel* m, const LauncherTheme* th) {
    begin_card("hotkeys");
    const float card_w = ImGui::CalcItemWidth() + 2 * th->pad;
    eyebrow_tracked(launcher_i18n_text("HOTKEYS"));
    // One bit for each hotkey index. Without a profile, 2047 turns on bits 0 to 10. The solar
    // keys, bits 11 to 13, and the launcher key, bit 16, are added by their own offers, whether or
    // not the profile lists them.
    uint32_t mask = m->profile ? uint32_t(m->profile->hotkey_mask) : 2047u;
    if (m->solar_offered) mask |= (1u << 11) | (1u << 12) | (1u << 13);
    if (m->launcher_hotkey_offered) mask |= 1u << 16;
    // The widest of the names that will be shown, after translation. Each button starts 16 beyond
    // it, so the buttons line up within a column however long the single names are.
    float widest = 0;
    for (int i = 0; i < 18; ++i)
        if (mask & (1u << i))
            widest = std::max(widest, ImGui::CalcTextSize(launcher_i18n_text(launcher_hotkey_name(i))).x);
    // One column for each full 280 of width, from 1 to 3: a width of 600 gives 2, and a width of
    // 200 still gives 1.
    const int columns = std::clamp(int(card_w / 280), 1, 3);
    if (ImGui::BeginTable("hk", columns)) {
        for (int i = 0; i < 18; ++i) {
            if (!(mask & (1u << i))) continue;
            ImGui::TableNextColumn();
            // The index separates rows whose buttons carry the same text, such as several that
            // read (unbound).
            ImGui::PushID(i);
            ImGui::AlignTextToFramePadding();
            muted(launcher_i18n_text(launcher_hotkey_name(i)));
            ImGui::SameLine(widest + 16);
            // Read once for the whole row, because the click below starts a capture. Asking the
            // model again before the pop could give another answer than at the push and leave the
            // style stack unbalanced.
            const bool listening = m->hotkey_capture_active && m->hotkey_capture_index == i;
            if (listening) ImGui::PushStyleColor(ImGuiCol_Button, col(th->accent));
            const char* label = listening ? "[ press... ]" : m->hotkey_labels[i][0] ? m->hotkey_labels[i] : "(unbound)";
            char text[64];
            std::snprintf(text, sizeof text, "%s##hk", label);
            if (ImGui::Button(text, ImVec2(130, 0))) launcher_model_begin_hk_capture(m, i);
            if (listening) ImGui::PopStyleColor();
            ImGui::PopID();
        }
        ImGui::EndTable();
    }
    end_card();
}

void panel_game_draw(LauncherModel* m, const LauncherTheme*) {
    const LauncherTheme& t = *g_th;
    begin_card("game");
    const float w = row_avail();
    const char* noun = m->media_noun && m->media_noun[0] ? m->media_noun : "ROM";
    // Art: the box art when there is one, else a drawn cartridge.
    // The art takes what the rows below it leave.
    float reserved = launcher_profile_disc_based(m->profile) ? 318 : 198;
    // Each optional row adds its height here, so the art shrinks and the rows stay in view. A
    // cartridge game with a save row reserves 198 + 96 = 294: with 600 left the art gets 306, and
    // the clamp keeps it between 248 and 368. A new row in the card needs its height added.
    if (m->disc_count >= 2) reserved += 62;
    if (m->save_offered) reserved += 96;
    if ((m->password_text_path && m->password_text_path[0]) || (m->password_binary_path && m->password_binary_path[0]))
        reserved += 96;
    if (m->bios_label && launcher_model_bios_missing(m)) reserved += 110;
    if (m->msu1_offer) reserved += 198;
    const float h = std::clamp(ImGui::GetContentRegionAvail().y - reserved, 248.0f, 368.0f);
    const ImVec2 p = ImGui::GetCursorScreenPos();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    if (g_boxart.id && g_boxart.height > 0) {
        // The picture is fitted to the height first and reduced to the width if it is still too
        // wide. With h 300 and w 376, an 800 x 400 picture becomes 600 x 300 and then 376 x 188,
        // which keeps its shape.
        float aw = h * float(g_boxart.width) / float(g_boxart.height), ah = h;
        if (aw > w) {
            ah = ah * w / aw;
            aw = w;
        }
        const ImVec2 a(p.x + (w - aw) / 2, p.y);
        // The OpenGL back end takes the texture's name as ImGui's texture handle, so the number
        // itself is carried in the handle and no pointer is involved.
        dl->AddImageRounded(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(g_boxart.id)), a,
                            ImVec2(a.x + aw, a.y + ah), ImVec2(0, 0), ImVec2(1, 1), IM_COL32_WHITE, 4);
        dl->AddRect(a, ImVec2(a.x + aw, a.y + ah), col32(t.border), 4);
        ImGui::Dummy(ImVec2(w, ah));
    } else {
        // The cartridge takes its width from the height, limited to the card, and its label from
        // the width: at h 300 it is 216 wide and the label about 112 x 117. It therefore keeps its
        // look when the art shrinks.
        const float pw = std::min(0.72f * h, w);
        const ImVec2 a(p.x + (w - pw) / 2, p.y), b(a.x + pw, a.y + h);
        dl->AddRectFilled(a, b, col32(t.panel_hover), 6);
        dl->AddRect(a, b, col32(t.border), 6);
        const float lw = 0.52f * pw, lh = 1.04f * lw;
        const ImVec2 la(a.x + (pw - lw) / 2, a.y + (h - lh) / 2), lb(la.x + lw, la.y + lh);
        dl->AddRectFilled(la, lb, col32(t.accent_active), 0.1f * lw);
        for (int i = 0; i < 3; ++i) {
            const float y = la.y + lh * (0.2f + 0.12f * i);
            dl->AddRectFilled(ImVec2(la.x + 0.15f * lw, y), ImVec2(lb.x - 0.15f * lw, y + 0.04f * lh), col32(t.accent));
        }
        dl->AddRectFilled(ImVec2(la.x, lb.y - 0.16f * lh), lb, col32(t.panel));
        // Reserves the full width and height for the shapes above, which did not move the cursor
        // themselves.
        ImGui::Dummy(ImVec2(w, h));
    }
    ImGui::Dummy(ImVec2(0, 10));
    // Verdict line, centred.
    const bool verified = launcher_model_rom_verified(m);
    char verdict[96];
    // Whichever text is chosen becomes the format, so each of the three and each of their
    // translations must contain one %s for the noun.
    std::snprintf(verdict, sizeof verdict,
                  verified ? launcher_i18n_text("%s verified")
                  : m->rom_set ? launcher_i18n_text("%s not recognized")
                               : launcher_i18n_text("No %s loaded"),
                  noun);
    const float line = ImGui::GetTextLineHeight();
    const float vw = line + 6 + ImGui::CalcTextSize(verdict).x;
    // The mark, which is as wide as a line is high, the gap of 6 and the text are centred as one.
    // The lower limit of 0 lets a verdict wider than the card start at its left edge and not
    // outside it.
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, (w - vw) / 2));
    state_mark(verified);
    ImGui::SameLine(0, 6);
    ImGui::TextColored(col(verified ? t.good : t.bad), "%s", verdict);
    ImGui::Dummy(ImVec2(0, 10));
    if (ImGui::BeginTable("meta", 2)) {
        ImGui::TableSetupColumn("k", ImGuiTableColumnFlags_WidthFixed, 76);
        ImGui::TableSetupColumn("v", ImGuiTableColumnFlags_WidthStretch);
        if (m->region && m->region[0]) {
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            muted(launcher_i18n_text("Region"));
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(m->region);
        }
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        muted(launcher_i18n_text("File"));
        ImGui::TableNextColumn();
        ImGui::TextUnformatted(m->rom_file_name);
        ImGui::EndTable();
    }
    ImGui::Dummy(ImVec2(0, 12));
    char browse[64];
    std::snprintf(browse, sizeof browse, "%s %s", launcher_i18n_text("Browse For"), launcher_i18n_text(noun));
    // The game's own patterns win over the profile's. count repeats the same test, so pointer and
    // length come from the same source. The two conditions must be changed together, or the picker
    // would read one list with the other's length.
    const char* const* patterns = m->rom_patterns && m->rom_pattern_count > 0 ? m->rom_patterns
                                  : m->profile                                ? m->profile->profile_rom_patterns
                                                                              : nullptr;
    const int count = m->rom_patterns && m->rom_pattern_count > 0 ? m->rom_pattern_count
                      : m->profile                                ? m->profile->profile_rom_pattern_count
                                                                  : 0;
    const char* filter = m->rom_filter ? m->rom_filter : m->profile ? m->profile->profile_rom_filter : nullptr;
    char title[64];
    std::snprintf(title, sizeof title, "Select %s", noun);
    if (ImGui::Button(browse, ImVec2(w, 34))) request_rom_picker(m, title, patterns, count, filter, false);
    const bool available = launcher_native_file_picker_available();
    // The built-in browser gets a button of its own once a desktop dialog has failed or when no
    // dialog program was found. The normal button stays, so both ways remain open.
    if (g_native_picker_failed || !available) {
        muted(launcher_i18n_text(g_native_picker_failed ? "The desktop file picker could not run."
                                                        : "No desktop file picker (zenity/kdialog) found."));
        char builtin[80];
        std::snprintf(builtin, sizeof builtin, "%s (built-in)", browse);
        if (ImGui::Button(builtin, ImVec2(w, 28))) {
            // The request is moved into the browser's state, which keeps it for later frames. Its
            // completion therefore captures just the model pointer, and a null path, the cancel,
            // leaves the loaded ROM alone.
            PickRequest r = rom_pick_request(m, title, patterns, count, filter, false);
            r.on_pick = [m](const char* path) {
                if (path) launcher_model_set_rom(m, path);
            };
            open_builtin_picker(m, std::move(r));
        }
    }
    if (m->bios_label && launcher_model_bios_missing(m)) {
        ImGui::Dummy(ImVec2(0, 10));
        ImGui::PushStyleColor(ImGuiCol_Text, col(t.bad));
        ImGui::TextWrapped("%s %s", m->bios_label, launcher_i18n_text("required"));
        ImGui::PopStyleColor();
        ImGui::PushStyleColor(ImGuiCol_Text, col(t.text_dim));
        if (m->bios_status[0]) ImGui::TextWrapped("%s", m->bios_status);
        ImGui::TextWrapped("%s", launcher_i18n_text("Select it in Settings > System."));
        ImGui::PopStyleColor();
    }
    if (m->job_error[0]) {
        ImGui::PushStyleColor(ImGuiCol_Text, col(t.bad));
        ImGui::TextWrapped("%s", m->job_error);
        ImGui::PopStyleColor();
    }
    if (m->msu1_offer) {
        ImGui::Dummy(ImVec2(0, 10));
        draw_msu1_block(m, t, w);
    }
    if (m->save_offered || launcher_model_password_offered(m)) {
        ImGui::Dummy(ImVec2(0, 8));
        const ImVec2 at = ImGui::GetCursorScreenPos();
        // Drawn by hand so that the line ends at the card's inner width w. A draw-list line takes
        // no layout space, and the Dummy after it makes the room below.
        ImGui::GetWindowDrawList()->AddLine(at, ImVec2(at.x + w, at.y), col32(t.border));
        ImGui::Dummy(ImVec2(0, 6));
        draw_save_row(m, t, w);
    }
    end_card();
}

// ---- Assist tools and credits ----

void draw_assist_page(LauncherModel* m) {
    const LauncherTheme& t = *g_th;
    begin_card("assist_tools_page");
    eyebrow_tracked(launcher_i18n_text("ASSIST TOOLS / CHEATS"));
    bool on = m->settings.assist_enabled != 0;
    if (ImGui::Checkbox(launcher_i18n_text("Enable Assist Tools / Cheats"), &on)) m->settings.assist_enabled = on ? 1 : 0;
    ImGui::Dummy(ImVec2(0, 6));
    ImGui::PushStyleColor(ImGuiCol_Text, col(t.text_dim));
    ImGui::TextWrapped("%s", m->assist_text && m->assist_text[0]
                                 ? m->assist_text
                                 : launcher_i18n_text("This optional host mode enables game-specific convenience "
                                                      "features. The game window should disclose when it is active."));
    ImGui::PopStyleColor();
    // Differing limits are the offer: where minimum and maximum are equal there is no speed to
    // choose, and no slider is drawn. The slider writes straight into the settings field.
    if (m->fast_forward_min < m->fast_forward_max) {
        ImGui::Dummy(ImVec2(0, 8));
        ImGui::TextColored(col(t.accent2), "%s", launcher_i18n_text("FAST-FORWARD SPEED"));
        muted(launcher_i18n_text("Target emulation speed while Fast-forward is held or latched."));
        ImGui::SetNextItemWidth(360);
        ImGui::SliderInt("##assist_fast_forward_speed", &m->settings.fast_forward_speed, m->fast_forward_min,
                         m->fast_forward_max, "%dx");
    }
    if (m->shortcuts_offered) {
        ImGui::Dummy(ImVec2(0, 8));
        draw_assist_shortcut_table(m, &t);
    }
    end_card();
}

void draw_credits_page(LauncherModel* m) {
    begin_card("credits_page");
    eyebrow_tracked(launcher_i18n_text("CREDITS"));
    ImGui::TextWrapped("%s", m->credits_text && m->credits_text[0]
                                 ? m->credits_text
                                 : launcher_i18n_text("Credits have not been supplied for this title."));
    end_card();
}

// ---- Built-in file browser ----

void draw_builtin_rom_picker_contents(bool standalone) {
    // Draws the single picker state either in a popup of its own, when standalone, or inside the
    // setup wizard. The decisions are made by the builtin_picker functions; this one draws the
    // controls and passes on what the user did.
    const LauncherTheme& t = *g_th;
    BuiltinPickerState& p = g_picker;
    ImGui::TextColored(col(t.accent), "%s", p.title);
    muted("Built-in browser (no desktop file-picker service required)");
    if (!p.filter.empty()) ImGui::TextColored(col(t.text_dim), "Showing: %s", p.filter.c_str());
    ImGui::Dummy(ImVec2(0, 6));
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(launcher_i18n_text("Folder"));
    ImGui::SameLine();
    ImGui::SetNextItemWidth(500);
    // With EnterReturnsTrue the call answers true on Enter and not on each keystroke, so the
    // folder is entered once the user has finished typing it.
    if (ImGui::InputText("##builtin_picker_directory", p.folder, sizeof p.folder, ImGuiInputTextFlags_EnterReturnsTrue))
        builtin_picker_folder_entered();
    if (ImGui::Button("Up", ImVec2(82, 30))) builtin_picker_up();
    ImGui::SameLine();
    if (ImGui::Button("Home", ImVec2(82, 30))) builtin_picker_home();
    // Listed anew in each frame, after the folder field and the Up and Home buttons, so a change
    // of folder made above already shows in this frame's list.
    const std::vector<PickerEntry> entries = builtin_picker_list();
    imgui_shim::begin_child("##builtin_picker_entries", ImVec2(0, 300), true);
    // The pick is carried out after the loop and EndChild, since choosing a folder changes the
    // picker's state while the rows are still being drawn from it. The pointer refers into
    // entries, which lives until the end of the function.
    const PickerEntry* chosen = nullptr;
    for (const PickerEntry& e : entries) {
        const std::string name = std::filesystem::path(e.path).filename().string();
        // The part after ## is not displayed. It gives each row an identity made from its full
        // path, while the visible part is the bare name, marked when it is a folder.
        const std::string label = (e.is_dir ? "[Folder] " + name : name) + "##" + e.path;
        const bool selected = !e.is_dir && e.path == p.file_name;
        if (ImGui::Selectable(label.c_str(), selected, ImGuiSelectableFlags_AllowDoubleClick)) chosen = &e;
    }
    ImGui::EndChild();
    if (chosen) builtin_picker_choose(*chosen);
    if (p.mode != kPickFolder) {
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted(p.mode == kPickSave ? "Save as" : "File");
        ImGui::SameLine();
        // SetKeyboardFocusHere applies to the next widget, so it has to stand directly before the
        // name field. The flag is cleared at once, or the field would take the focus back in each
        // frame.
        if (p.focus_name) {
            ImGui::SetKeyboardFocusHere();
            p.focus_name = false;
        }
        ImGui::SetNextItemWidth(-1);
        if (ImGui::InputText("##builtin_picker_selected", p.file_name, sizeof p.file_name)) builtin_picker_name_edited();
    }
    if (p.message[0]) ImGui::TextColored(col(t.bad), "%s", p.message);
    ImGui::Dummy(ImVec2(0, 6));
    std::string result;
    bool finish = false, cancel = false;
    if (ImGui::Button(builtin_picker_confirm_label(), ImVec2(180, 34))) finish = builtin_picker_confirm(&result);
    ImGui::SameLine();
    if (ImGui::Button(launcher_i18n_text("Cancel"), ImVec2(110, 34))) cancel = true;
    // The popup is closed before the picker finishes, because finishing calls the requester's
    // completion, which may run arbitrary code. result is a local string, so the path stays valid
    // throughout that call. Cancel reports null.
    if (finish || cancel) {
        if (standalone) ImGui::CloseCurrentPopup();
        builtin_picker_finish(finish ? result.c_str() : nullptr);
    }
}

void draw_standalone_builtin_rom_picker() {
    // An embedded request belongs to the setup wizard, which draws the same contents inside its
    // own window. This test keeps the picker from showing twice.
    if (!g_picker.open || g_picker.embedded) return;
    // Asked for in each frame while the picker is open. The picker's state decides whether the
    // popup exists, so nothing else has to remember that it was opened.
    ImGui::OpenPopup("##builtin_picker_modal");
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    // The pivot of 0.5, 0.5 puts the window's centre at this position. It is applied in each frame
    // because the height follows the content and changes with the message line.
    ImGui::SetNextWindowPos(ImVec2(vp->Pos.x + vp->Size.x / 2, vp->Pos.y + vp->Size.y / 2), ImGuiCond_Always,
                            ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(ImVec2(720, 0), ImGuiCond_Always);
    if (ImGui::BeginPopupModal("##builtin_picker_modal", nullptr,
                               ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoMove)) {
        draw_builtin_rom_picker_contents(true);
        ImGui::EndPopup();
    }
}

// ---- Game home page ----

HomeState g_home;

// A view made afresh from the registered pointers wherever it is needed. It copies no items, so it
// costs little and cannot go stale.
GameMenu game_menu() { return GameMenu{g_game_items, g_game_item_count, g_game_callbacks}; }

void wrapped(const char* text) { ImGui::TextWrapped("%s", text); }

void borvik_toggle(const char* label, const char* key) {
    const GameMenu menu = game_menu();
    // The value comes from the game in each frame and goes back to it on a click, with nothing
    // kept in between. If the game does not take the new value, the box shows the old one again in
    // the next frame. A missing item gives an empty box whose click does nothing.
    bool on = home_value(menu, key) != 0;
    if (ImGui::Checkbox(label, &on)) home_set(menu, key, on ? 1 : 0);
}

// A combo over an item's choices, or nothing without the item.
void borvik_choice(const char* label, const char* key) {
    const GameMenu menu = game_menu();
    const PlinthRuntimeUiItem* item = home_find(menu, key);
    if (!item) return;
    const int value = home_item_value(menu, item);
    // The count is limited to 64 before it is narrowed to int, so a very large count from the game
    // cannot turn negative.
    const int count = int(std::min<uint64_t>(item->choice_count, 64));
    // The value and the table of choices both come from the game, so the index is checked against
    // the limited count and the entry against null. Anything that fails gives an empty preview.
    const char* preview = (item->choices && value >= 0 && value < count && item->choices[value]) ? item->choices[value] : "";
    if (ImGui::BeginCombo(label, preview)) {
        for (int i = 0; i < count; ++i)
            if (ImGui::Selectable(item->choices && item->choices[i] ? item->choices[i] : "", i == value))
                home_set(menu, key, i);
        ImGui::EndCombo();
    }
}

void home_start_page(LauncherModel* m) {
    const GameMenu menu = game_menu();
    wrapped(m->rom_set ? m->rom_file_name : "Select your Borvik Quarlen (USA) ROM.");
    const float w = ImGui::GetContentRegionAvail().x;
    if (ImGui::Button("Load ROM", ImVec2(w, 48))) {
        const char* const nes[] = {"*.nes"};
        request_rom_picker(m, "Load Borvik Quarlen ROM", nes, 1, "NES ROM", false);
    }
    const bool can = launcher_model_can_launch(m);
    ImGui::BeginDisabled(!can);
    // The disabled state only shows the rule to the user. home_start_game tests the ROM again and
    // prepares its patch before it runs the start action.
    if (ImGui::Button("Start Game", ImVec2(w, 56))) home_start_game(m, menu);
    ImGui::EndDisabled();
    if (!can) wrapped("A matching original ROM is required to start.");
    ImGui::Spacing();
    wrapped("Choose display settings, cheats and additional modes before starting.");
}

void home_level_page(LauncherModel* m) {
    const GameMenu menu = game_menu();
    const bool hardcore = home_value(menu, "borvik.hardcore") != 0;
    // A hardcore run disables the whole group. The inner pair around the button adds the ROM test,
    // and a false condition there does not lift the outer state, so the button works only when
    // both allow it.
    ImGui::BeginDisabled(hardcore);
    if (menu.count > 0) {
        borvik_choice("World", "borvik.world");
        if (const PlinthRuntimeUiItem* level = home_find(menu, "borvik.level")) {
            int v = home_item_value(menu, level);
            // The upper limit comes from the world as the game reports it after the combo above,
            // so the slider's range follows the choice: 30 for world 4, 16 for world 2 and 17 for
            // the others.
            if (ImGui::SliderInt("Level", &v, 1, home_level_max(home_value(menu, "borvik.world")), "%d"))
                home_set(menu, "borvik.level", v);
        }
    }
    ImGui::BeginDisabled(!launcher_model_can_launch(m));
    if (ImGui::Button("Start Selected Level", ImVec2(ImGui::GetContentRegionAvail().x, 48))) home_start_level(m, menu);
    ImGui::EndDisabled();
    ImGui::EndDisabled();
    wrapped(hardcore ? "Level Select is unavailable in 1 Life, 1 Credit Clear mode."
                     : "Starts a fresh run at this puzzle. Special Zones selects the 30 post-game rounds. Boss Rush is "
                       "turned off.");
    if (!launcher_model_can_launch(m)) wrapped("Load your matching ROM on the Start Game page first.");
}

void home_achievements_page() {
    const GameMenu menu = game_menu();
    borvik_toggle("Enable Achievements", "borvik.achievements_enabled");
    wrapped("Disabling pauses new unlocks and notifications. Earned achievements are kept.");
    // The first button merely switches to the question, and erasing takes a second, different
    // button. The flag lives in g_home, and leaving the page does not clear it, so the question is
    // still there on return.
    if (!g_home.confirm_reset) {
        if (ImGui::Button("Reset Achievements")) home_reset_request(g_home, menu);
    } else {
        wrapped("Erase every local unlock and start earning them again?");
        if (ImGui::Button("Confirm Reset")) home_reset_confirm(g_home, menu);
        ImGui::SameLine();
        if (ImGui::Button("Cancel")) home_reset_cancel(g_home, menu);
    }
    ImGui::Separator();
    const AchievementCount c = home_achievement_count(menu);
    ImGui::Text("%d / %d unlocked locally", c.unlocked, c.total);
    wrapped("Assists are allowed. Regular challenges exclude Boss Rush, which has its own achievement. No website "
            "account or connection is used.");
    ImGui::Spacing();
    for (size_t i = 0; i < menu.count; ++i) {
        const PlinthRuntimeUiItem* item = &menu.items[i];
        if (!home_is_achievement(item)) continue;
        // The achievement's key identifies the row, which keeps widgets in different rows apart
        // even where their texts are equal. A null key is replaced because PushID needs a string.
        ImGui::PushID(item->key ? item->key : "");
        const bool unlocked = home_value(menu, item->key) != 0;
        // -1 means the key is not a numbered achievement with a badge. In that case, or when the
        // picture was not loaded, the row starts with its text.
        const int badge = home_badge_index(item->key);
        if (badge >= 0 && g_borvik_badges[badge][unlocked ? 1 : 0].id) {
            ImGui::Image(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(g_borvik_badges[badge][unlocked ? 1 : 0].id)),
                         ImVec2(64, 64));
            ImGui::SameLine();
        }
        // The group makes the lines one block to the right of the badge. Without it, the second
        // line would go back to the left edge of the window.
        ImGui::BeginGroup();
        wrapped(item->label ? item->label : "");
        if (unlocked)
            ImGui::TextColored(ImVec4(0.4f, 1.0f, 0.5f, 1.0f), "Unlocked");
        else
            ImGui::TextColored(ImVec4(0.75f, 0.8f, 0.9f, 1.0f), "Locked");
        if (item->description && item->description[0]) {
            ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(0.88f, 0.93f, 1.0f, 1.0f));
            ImGui::TextWrapped("Challenge: %s", item->description);
            ImGui::PopStyleColor();
        }
        ImGui::EndGroup();
        ImGui::Separator();
        ImGui::PopID();
    }
    ImGui::Dummy(ImVec2(0, 24));
}

void draw_borvik_frontend(LauncherModel* m, const LauncherTheme&) {
    // Handled before anything is drawn, so the page drawn in this frame is already the start page.
    // The test runs wherever the focus is on the home page.
    if (imgui_shim::key_pressed(ImGuiKey_Escape, true) || imgui_shim::pad_back_pressed()) home_back(g_home);
    const ImGuiIO& io = ImGui::GetIO();
    const float W = io.DisplaySize.x, H = io.DisplaySize.y;
    ImDrawList* bg = ImGui::GetBackgroundDrawList();
    if (g_borvik_background.id)
        bg->AddImage(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(g_borvik_background.id)), ImVec2(0, 0),
                     ImVec2(W, H));
    // A translucent veil over the right part of the picture, behind the options window. The draw
    // list paints in order, so it has to come after the image.
    bg->AddRectFilled(ImVec2(0.44f * W, 0), ImVec2(W, H), IM_COL32(4, 24, 53, 100));

    const HomeLayout l = home_layout(W, H);
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                                   ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse |
                                   ImGuiWindowFlags_NoSavedSettings;
    // Six colours and three style variables are pushed here and popped by count at the end of the
    // function. A push added or removed has to change the matching count there.
    ImGui::PushStyleColor(ImGuiCol_WindowBg, ImVec4(0.025f, 0.09f, 0.18f, 0.91f));
    ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0.08f, 0.25f, 0.43f, 1.0f));
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ImVec4(0.15f, 0.43f, 0.62f, 1.0f));
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, ImVec4(0.10f, 0.55f, 0.70f, 1.0f));
    ImGui::PushStyleColor(ImGuiCol_CheckMark, ImVec4(0.55f, 0.94f, 1.0f, 1.0f));
    ImGui::PushStyleColor(imgui_shim::kColNavCursor, ImVec4(1.0f, 0.82f, 0.20f, 1.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 18);
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 8);
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(14, 14));
    ImGui::SetNextWindowPos(ImVec2(l.x, l.y));
    ImGui::SetNextWindowSize(ImVec2(l.width, l.height));
    ImGui::Begin("##borvik-home", nullptr, flags);
    // The page never scrolls sideways, not even to show a focused control
    // that a narrow column cuts.
    ImGui::SetScrollX(0);
    ImGui::SetWindowFontScale(l.font_scale);
    const float ww = ImGui::GetWindowWidth();
    if (g_borvik_logo.id) {
        // The logo is at most 220 wide and keeps 20 free on either side of a narrow window. Its
        // height follows from a fixed 16 to 9 shape and not from the loaded picture.
        const float lw = std::min(ww - 40, 220.0f);
        ImGui::SetCursorPosX((ww - lw) / 2);
        ImGui::Image(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(g_borvik_logo.id)), ImVec2(lw, lw * 9 / 16));
    } else {
        ImGui::TextUnformatted("BORVIK QUARLEN NES PLINTH");
    }
    // 42 is kept for the hint line under the two columns. The lower limit matters because ImGui
    // reads a child height of 0 or less as the remaining room or as a distance from its end, not
    // as a small window.
    const float column_h = std::max(1.0f, ImGui::GetContentRegionAvail().y - 42);
    bool chosen = false;
    // NavFlattened lets keyboard and controller navigation pass between this column and the
    // options beside it as if they were one window. Both children need the flag.
    imgui_shim::begin_child("##borvik-nav", ImVec2(std::min(0.33f * ww, 190.0f), column_h), true,
                            ImGuiWindowFlags_NavFlattened);
    ImGui::SetScrollX(0);
    for (int i = 0; i < kHomePageCount; ++i)
        if (ImGui::Selectable(kHomePageNames[i], g_home.page == i, 0, ImVec2(0, 30))) {
            g_home.page = i;
            chosen = true;
        }
    ImGui::Spacing();
    // Just records the wish. The rest of the frame is still drawn, and the frame loop ends when it
    // tests the action at its top.
    if (ImGui::Button("Quit", ImVec2(-1, 32))) m->action = LAUNCHER_ACTION_QUIT;
    ImGui::EndChild();
    ImGui::SameLine();
    imgui_shim::begin_child("##borvik-options", ImVec2(0, column_h), true, ImGuiWindowFlags_NavFlattened);
    ImGui::SetScrollX(0);
    ImGui::TextUnformatted(kHomePageNames[g_home.page]);
    ImGui::Separator();
    ImGui::Spacing();
    // The options child has just begun, so both calls act on it: the scroll offset left by the
    // previous page is dropped, and the keyboard focus goes to the first control of the new page.
    if (chosen) {
        ImGui::SetScrollY(0);
        ImGui::SetKeyboardFocusHere();
    }
    switch (g_home.page) {
    case kHomeStart: home_start_page(m); break;
    case kHomeDisplay:
        draw_display_controls(m);
        borvik_choice("Display Filter", "borvik.filter");
        borvik_toggle("Widescreen Mode", "borvik.widescreen");
        break;
    case kHomeAudio: draw_audio_controls(m); break;
    case kHomeControls:
        wrapped("Choose keyboard or controller, then Configure to remap buttons and shortcuts.");
        draw_player_panel(m, g_th, 0, ImGui::GetContentRegionAvail().x);
        break;
    case kHomeCheats: {
        struct Cheat {
            const char *label, *key, *text;
        };
        const Cheat cheats[] = {
            {"Infinite Lives", "borvik.infinite_lives", "Keep nine spare lives. Death and respawning still work normally."},
            {"Invincibility", "borvik.invincibility", "Prevent lethal enemy and hazard collisions."},
            {"Freeze Timer", "borvik.freeze_timer",
             "Stop the level countdown at its current value. Completion time bonuses still count down normally."}};
        for (const Cheat& c : cheats) {
            borvik_toggle(c.label, c.key);
            wrapped(c.text);
        }
        wrapped("Cheats are unavailable during a hardcore run.");
        break;
    }
    case kHomeLevelSelect: home_level_page(m); break;
    case kHomeModes:
        borvik_toggle("1 Life, 1 Credit Clear (Experimental)", "borvik.hardcore");
        wrapped("Hardcore: one life, no cheats, rewind, fast-forward or save/load states.");
        wrapped("Caution: a complete hardcore run has not been verified. Bugs may interrupt or end your attempt.");
        borvik_toggle("Boss Rush", "borvik.boss_rush");
        wrapped("Boss Rush visits all four bosses. Start Game begins the selected mode.");
        break;
    case kHomeAchievements: home_achievements_page(); break;
    default: break;
    }
    ImGui::EndChild();
    ImGui::SetCursorPosX(310);
    ImGui::TextDisabled("D-pad / Stick: Navigate    A: Select    Mouse: Click");
    ImGui::SameLine();
    ImGui::TextDisabled("v0.0.4");
    ImGui::End();

    // Placed by its lower left corner, pivot 0, 1, so a window that resizes itself grows upwards
    // and stays 16 above the edge of the display.
    ImGui::SetNextWindowPos(ImVec2(16, H - 16), ImGuiCond_Always, ImVec2(0, 1));
    ImGui::Begin("##borvik-boot-option", nullptr, flags | ImGuiWindowFlags_AlwaysAutoResize);
    bool skip = m->settings.skip_launcher != 0;
    ImGui::BeginDisabled(!home_skip_box_enabled(m));
    // skip is a copy that the checkbox flips. home_set_skip decides whether the setting follows,
    // and it takes a change to on only with a ROM that may launch.
    if (ImGui::Checkbox("Skip launcher next time", &skip)) home_set_skip(m, skip);
    ImGui::EndDisabled();
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
        tooltip_text("Boot directly into the loaded ROM on future launches.");
    ImGui::End();
    ImGui::PopStyleVar(3);
    ImGui::PopStyleColor(6);
    // draw_ui returns right after this page and does not reach draw_dialogs, so the file browser
    // opened by Load ROM has to be drawn here.
    draw_standalone_builtin_rom_picker();
}

// ---- Shell ----

void draw_background(const LauncherTheme& t) {
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    ImDrawList* dl = ImGui::GetBackgroundDrawList();
    const ImVec2 a = vp->Pos;
    const ImVec2 b(a.x + vp->Size.x, a.y + vp->Size.y);
    // Two gradients meet at 42 percent of the height: from bg to bg_alt above it and back to bg
    // below. A third one lays a faint accent over the top 90 units and fades out downwards.
    const float mid = a.y + vp->Size.y * 0.42f;
    dl->AddRectFilledMultiColor(a, ImVec2(b.x, mid), col32(t.bg), col32(t.bg), col32(t.bg_alt), col32(t.bg_alt));
    dl->AddRectFilledMultiColor(ImVec2(a.x, mid), b, col32(t.bg_alt), col32(t.bg_alt), col32(t.bg), col32(t.bg));
    dl->AddRectFilledMultiColor(a, ImVec2(b.x, a.y + 90), col32(t.accent, 0.1f), col32(t.accent, 0.1f),
                                col32(t.accent, 0.0f), col32(t.accent, 0.0f));
    if (t.scanlines) {
        // The lines go into the foreground list, which ImGui paints over all windows, so they
        // cover the panels as well as the background. There is one line for each 3 units of
        // height.
        ImDrawList* fg = ImGui::GetForegroundDrawList();
        for (float y = a.y; y < b.y; y += 3) fg->AddLine(ImVec2(a.x, y), ImVec2(b.x, y), col32(t.shadow), 1.0f);
    }
}

void draw_header(LauncherModel* m, const LauncherTheme& t) {
    const float line = ImGui::GetTextLineHeight();
    // The height of the title block: the title at 1.55 times the line height, one item spacing and
    // the line for the platform name. The brand picture is centred against it before the text has
    // been drawn.
    const float block_h = line * 1.55f + ImGui::GetStyle().ItemSpacing.y + line;
    const float top = ImGui::GetCursorPosY();
    if (g_brand.id) {
        float bw = 44, bh = 33;
        // A profile's own picture gets a box 32 high and up to 130 wide, the default mark one of
        // 44 x 33. The smaller of the two ratios then fits the picture inside: 400 x 100 gets a
        // box of 128 x 32 and a scale of 0.32.
        if (m->profile && m->profile->brand_image && m->profile->brand_image[0] && g_brand.height) {
            bh = 32;
            bw = std::min(130.0f, float(g_brand.width) * 32.0f / float(g_brand.height));
        }
        const float s = std::min(bw / float(g_brand.width), bh / float(g_brand.height));
        const ImVec2 size(g_brand.width * s, g_brand.height * s);
        ImGui::SetCursorPosY(top + (block_h - size.y) / 2);
        ImGui::Image(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(g_brand.id)), size);
        ImGui::SameLine(0, 12);
        // The picture was moved down to be centred, so the cursor goes back to the top before the
        // title is drawn beside it.
        ImGui::SetCursorPosY(top);
    }
    ImGui::BeginGroup();
    ImGui::SetWindowFontScale(1.55f);
    ImGui::TextUnformatted(m->title ? m->title : "(null)");
    ImGui::SetWindowFontScale(1.0f);
    if (g_wordmark.id) {
        ImGui::Dummy(ImVec2(0, 2));
        // The wordmark is fitted into 240 x 20 by the smaller ratio. The lower limit of 1 on each
        // side keeps a picture with a zero size from causing a division by zero.
        const float s = std::min(240.0f / std::max(1, g_wordmark.width), 20.0f / std::max(1, g_wordmark.height));
        ImGui::Image(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(g_wordmark.id)),
                     ImVec2(g_wordmark.width * s, g_wordmark.height * s));
    } else if (m->platform && m->platform[0]) {
        ImGui::PushStyleColor(ImGuiCol_Text, col(t.text_dim));
        ImGui::TextUnformatted(m->platform);
        ImGui::PopStyleColor();
    }
    ImGui::EndGroup();
    // Remembered because the buttons on the right are placed at fixed positions and move the
    // cursor. The accent rule starts below whichever of the two parts reaches further down.
    const float after_y = ImGui::GetCursorPosY();

    // Right part, on the title row.
    const float right = ImGui::GetWindowContentRegionMax().x;
    const float y = top + 6;
    if (m->view == LAUNCHER_VIEW_DASHBOARD) {
        struct Nav {
            const char* label;
            int view;
        };
        // Four places are enough for Settings and the three optional entries. A further entry
        // needs a larger array, as n is not checked against it.
        Nav navs[4];
        int n = 0;
        navs[n++] = {"Settings", LAUNCHER_VIEW_SETTINGS};
        if (m->mods) navs[n++] = {"Mods", LAUNCHER_VIEW_MODS};
        if (m->assist_tools_offered) navs[n++] = {"Assist Tools", LAUNCHER_VIEW_ASSIST};
        if (m->credits_text && m->credits_text[0]) navs[n++] = {"Credits", LAUNCHER_VIEW_CREDITS};
        // Each button is 110 wide with 6 between them, and the row is aligned to the right: two
        // buttons take 226, so the first starts 226 before the right edge. The step of 116 in the
        // loop is the same width plus gap.
        float x = right - (110.0f * n + 6.0f * (n - 1));
        for (int i = 0; i < n; ++i) {
            ImGui::SetCursorPos(ImVec2(x, y));
            if (ImGui::Button(launcher_i18n_text(navs[i].label), ImVec2(110, 34))) launcher_model_set_view(m, navs[i].view);
            x += 116;
        }
    } else if (m->view == LAUNCHER_VIEW_LOBBY) {
        // The lobby gets a caption in place of a Back button. Leaving goes through Leave Lobby in
        // the footer, which calls np_leave_lobby and does more than change the view.
        const ImVec2 ts = ImGui::CalcTextSize("LOBBY");
        ImGui::SetCursorPos(ImVec2(right - ts.x, y + (34 - ts.y) / 2));
        ImGui::TextColored(col(t.accent2), "LOBBY");
    } else {
        if (m->view == LAUNCHER_VIEW_NETPLAY || m->view == LAUNCHER_VIEW_NETPLAY_MODE) {
            // Keeps 6 between the name button, whose place is 170 wide, and the 110 of the Back
            // button at the right edge.
            ImGui::SetCursorPos(ImVec2(right - 110 - 170 - 6, y));
            draw_netplay_name_button(m);
        }
        ImGui::SetCursorPos(ImVec2(right - 110, y));
        // Two of the views go back to the netplay mode page and the others to the dashboard. A new
        // view nested below another one needs a case of its own here.
        if (ImGui::Button(launcher_i18n_text("< Back"), ImVec2(110, 34)))
            launcher_model_set_view(m, (m->view == 9 || m->view == 3) ? LAUNCHER_VIEW_NETPLAY_MODE : LAUNCHER_VIEW_DASHBOARD);
    }
    ImGui::SetCursorPosY(std::max(after_y, top + 40));

    // Accent rule.
    ImGui::Dummy(ImVec2(0, 8));
    const ImVec2 p = ImGui::GetCursorScreenPos();
    const float w = ImGui::GetContentRegionAvail().x;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // Each pair is a margin and an opacity: the widest rectangle reaches 6 units out at 1/60, the
    // narrowest 2 units at 1/20. They cover the left half, where the rule itself is brightest.
    const float glows[3][2] = {{6, 1.0f / 60}, {4, 1.0f / 30}, {2, 1.0f / 20}};
    for (const auto& g : glows)
        dl->AddRectFilled(ImVec2(p.x - g[0], p.y - g[0]), ImVec2(p.x + w / 2 + g[0], p.y + 2 + g[0]),
                          col32(t.accent2, g[1]), g[0]);
    // The left corners have an opacity of 0.9 and the right ones 0.15, so the rule fades from left
    // to right.
    dl->AddRectFilledMultiColor(p, ImVec2(p.x + w, p.y + 2), col32(t.accent2, 0.9f), col32(t.accent2, 0.15f),
                                col32(t.accent2, 0.15f), col32(t.accent2, 0.9f));
    ImGui::Dummy(ImVec2(w, 2));
    ImGui::Dummy(ImVec2(0, 12));
}

void draw_dashboard(LauncherModel* m, const LauncherTheme& t, float width) {
    const char* const* list = m->profile ? m->profile->dashboard_panels : nullptr;
    // resolve gives null for a panel that the profile does not list or that is not available. The
    // layout below depends on which of these pointers are set, so a null panel leaves neither a
    // gap nor an empty card.
    const LauncherPanel* game = resolve(m, list, "game");
    const LauncherPanel* controller = resolve(m, list, "controller");
    const LauncherPanel* save = resolve(m, list, "save");
    const LauncherPanel* tpak = resolve(m, list, "tpak");
    const LauncherPanel* identity = resolve(m, list, "identity");
    const float gap = t.pad;
    // Below 820 the panels share one column, with the game card first and the save panel last.
    // From 820 on, the game card gets a column of 400 and the others stand to its right.
    if (width < 820) {
        g_game_fill_h = false;
        for (const LauncherPanel* row : {game, controller, tpak, identity, save}) {
            if (!row) continue;
            draw_panel(row, m, &t);
            ImGui::Spacing();
        }
        return;
    }
    g_game_fill_h = !save;
    if (game) {
        imgui_shim::begin_auto_height_child("dash_l", 400);
        // Tells begin_card the width of the column. It is put back to 0 right after the game card,
        // so the panels of the right column use the full width of theirs.
        g_panel_width = 400;
        draw_panel(game, m, &t);
        g_panel_width = 0;
        imgui_shim::end_auto_height_child(400);
        // The right column is built around the controller panel, with the transfer paks, the
        // identity and the save panel under it. Without a controller panel there is no right
        // column.
        if (!controller) return;
        ImGui::SameLine(0, gap);
    } else if (!controller) {
        return;
    }
    imgui_shim::begin_auto_height_child("dash_r", 0);
    draw_panel(controller, m, &t);
    for (const LauncherPanel* row : {tpak, identity, save}) {
        if (!row) continue;
        ImGui::Dummy(ImVec2(0, gap));
        draw_panel(row, m, &t);
    }
    imgui_shim::end_auto_height_child(0);
}

void draw_settings(LauncherModel* m, const LauncherTheme& t) {
    if (m->settings_supported) {
        ImGui::TextColored(col(t.text_dim), "%s", launcher_i18n_text("Changes are saved when you press Play or close the launcher."));
        ImGui::Spacing();
    }
    const float avail = ImGui::GetContentRegionAvail().x;
    const float gap = t.pad;
    const float column = (avail - gap) / 2;
    // Two columns are used when one of them can hold a long label, a control 150 wide and three
    // gaps. With a label measuring 180 and a gap of 16 that is 378, so a column of 492 qualifies.
    // The measure follows the font.
    g_settings_two_col = column >= ImGui::CalcTextSize("Affine background smoothing").x + 150 + 3 * gap;
    const char* const* list = m->profile ? m->profile->settings_panels : nullptr;
    const LauncherPanel* video = resolve(m, list, "video");
    const LauncherPanel* audio = resolve(m, list, "audio");
    const float cw = g_settings_two_col ? column : avail;
    // Stays set for the video, audio and right-hand panels, so that their cards match the column,
    // and goes back to 0 before the hotkeys, which take the full width.
    g_panel_width = cw;
    if (video) {
        imgui_shim::begin_auto_height_child("set_l", cw);
        draw_panel(video, m, &t);
        imgui_shim::end_auto_height_child(cw);
    }
    if (audio) {
        if (video && g_settings_two_col) ImGui::SameLine(0, gap);
        imgui_shim::begin_auto_height_child("set_r", cw);
        draw_panel(audio, m, &t);
        // The remaining panels follow the audio card in the order of the profile's list. Video and
        // audio are already drawn, and hotkeys come last below both columns, so these three ids
        // are passed over.
        for (const char* const* id = list; id && *id; ++id) {
            if (!std::strcmp(*id, "video") || !std::strcmp(*id, "audio") || !std::strcmp(*id, "hotkeys")) continue;
            const LauncherPanel* row = resolve(m, list, *id);
            // A listed panel that belongs to another column is left out here. resolve has already
            // dropped those that are not available.
            if (!row || row->column != 1) continue;
            ImGui::Dummy(ImVec2(0, gap));
            draw_panel(row, m, &t);
        }
        imgui_shim::end_auto_height_child(cw);
    }
    g_panel_width = 0;
    if (const LauncherPanel* hotkeys = resolve(m, list, "hotkeys")) {
        ImGui::Dummy(ImVec2(0, gap));
        draw_panel(hotkeys, m, &t);
    }
}

const char* disabled_play_tooltip(const LauncherModel* m, char* buf, size_t size) {
    const char* noun = (m->media_noun && m->media_noun[0]) ? m->media_noun : "ROM";
    // The reasons are tested in the order in which the user has to act: a missing labelled BIOS
    // first, then a generic BIOS that is not accepted. Only when no BIOS stands in the way do the
    // reasons about the ROM and a running job apply.
    if (m->bios_label && launcher_model_bios_missing(m)) {
        // The translation is used as the format, so it has to keep its one %s. The same holds for
        // the texts below that name the medium.
        std::snprintf(buf, size, launcher_i18n_text("Select the %s first"), m->bios_label);
    } else if (!m->bios_offered || m->bios_ok) {
        if (!launcher_model_rom_readable(m))
            std::snprintf(buf, size, launcher_i18n_text("Select a valid %s first"), noun);
        else if (launcher_profile_disc_based(m->profile) && launcher_model_disc_rejected(m))
            std::snprintf(buf, size, launcher_i18n_text("Select a verified %s first"), noun);
        else if (m->job_running)
            std::snprintf(buf, size, "%s", launcher_i18n_text("Wait for the current setup job to finish"));
        else
            std::snprintf(buf, size, launcher_i18n_text("Select a valid %s first"), noun);
    } else {
        std::snprintf(buf, size, "%s",
                      launcher_i18n_text("Select a valid BIOS first (or Use OpenBIOS when this build allows it)."));
    }
    return buf;
}

// The room's row: leave, the lobby settings, and the host's PLAY or the
// guests' waiting line.
void draw_room_footer_row(LauncherModel* m, float x, float r, float w) {
    const RoomFooterState f = np_room_footer_state(m);
    ImGui::SetCursorPos(ImVec2(x, r));
    // Four colours are pushed for the one red button and popped together right after it, before
    // the next button is drawn with the theme's colours.
    ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0.72f, 0.2f, 0.24f, 1));
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ImVec4(0.84f, 0.28f, 0.32f, 1));
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, ImVec4(0.58f, 0.14f, 0.18f, 1));
    ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1, 1, 1, 1));
    // The click is just noted here and carried out at the end of the row, so the buttons after it
    // are still drawn from the room as it was at the start of the frame.
    const bool leave = ImGui::Button(launcher_i18n_text("Leave Lobby"), ImVec2(150, 46));
    ImGui::PopStyleColor(4);
    ImGui::SetCursorPos(ImVec2(x + 160, r));
    if (ImGui::Button(launcher_i18n_text(f.is_host ? "Settings" : "Room Info"), ImVec2(130, 46)))
        np_open_lobby_settings(m);
    delayed_tooltip(f.is_host ? "Room address, match settings, and the mod plan"
                              : "Room address and the settings the host chose");
    if (!f.is_host) {
        ImGui::SetCursorPos(ImVec2(x + w - 210, r + (46 - ImGui::GetTextLineHeight()) / 2));
        muted(launcher_i18n_text("Waiting for the host to start…"));
    } else {
        ImGui::SetCursorPos(ImVec2(x + w - 210, r));
        // neon_cta answers false while it is disabled, so np_host_play is reached only when the
        // footer state allows a start. For the other cases the state carries the reason as a
        // tooltip.
        if (neon_cta("##lobby_play", launcher_i18n_text("PLAY"), ImVec2(210, 46), f.can_play, true)) np_host_play(m);
        if (!f.can_play && f.play_tooltip && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
            ImGui::SetTooltip("%s", f.play_tooltip);
    }
    if (leave) np_leave_lobby(m);
}

void draw_footer(LauncherModel* m, const LauncherTheme& t) {
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const float w = ImGui::GetContentRegionAvail().x;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilledMultiColor(origin, ImVec2(origin.x + w, origin.y + 1.5f), col32(t.border, 0.2f),
                                col32(t.accent2, 0.7f), col32(t.accent2, 0.7f), col32(t.border, 0.2f));
    const float x = ImGui::GetCursorPosX();
    // The top of the controls. draw_ui leaves 92 for the footer, so after the rule of 1.5 a button
    // 46 high is centred in the rest: 1.5 + (92 - 1.5 - 46) / 2 = 23.75. Changing one of these
    // numbers means changing the others.
    const float r = ImGui::GetCursorPosY() + 1.5f + 22.25f;

    if (m->view == LAUNCHER_VIEW_SETTINGS && launcher_model_can_restore_defaults(m)) {
        ImGui::SetCursorPos(ImVec2(x, r + 6));
        if (sized_button(launcher_i18n_text("Restore Defaults"), 150, 34)) launcher_model_request_restore_defaults(m);
    } else if (m->view == LAUNCHER_VIEW_DASHBOARD) {
        const float box = ImGui::GetFrameHeight();
        ImGui::SetCursorPos(ImVec2(x, r + (46 - box) / 2));
        bool skip = m->settings.skip_launcher != 0;
        // The box shows the stored setting, and a click goes to the model as a request. The model
        // has a confirmation dialog for this, so the tick need not change in the same frame.
        if (ImGui::Checkbox(launcher_i18n_text("Skip launcher on boot"), &skip)) launcher_model_request_skip_toggle(m);
    }
    if (m->view == LAUNCHER_VIEW_NETPLAY) {
        // neon_cta is private to this source file, so the netplay code receives it through this
        // callback, with the arrow turned off. The return after it keeps the local play button off
        // the netplay page.
        draw_netplay_footer_row(m, t, x, r, w, [](const char* id, const char* label, float bw, float bh, bool on) {
            return neon_cta(id, label, ImVec2(bw, bh), on, false);
        });
        return;
    }
    if (m->view == LAUNCHER_VIEW_LOBBY && m->netplay_available && m->netplay) {
        draw_room_footer_row(m, x, r, w);
        return;
    }

    const ImGuiIO& io = ImGui::GetIO();
    // Backspace is a shortcut to the play button only while no text field wants the keyboard, no
    // control is held and no popup is open. Without these tests, deleting a character would move
    // the focus away.
    if (!io.WantTextInput && !ImGui::IsAnyItemActive() && !ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId) &&
        imgui_shim::key_pressed(ImGuiKey_Backspace, false))
        ImGui::SetKeyboardFocusHere();  // the next footer control: the play button
    // The play button is 210 wide at the right end. The button before it is 170 wide and starts
    // 182 earlier, which leaves 12 between the two.
    const float p = x + w - 210;
    if (m->in_game) {
        ImGui::SetCursorPos(ImVec2(p - 182, r));
        if (ImGui::Button(launcher_i18n_text("QUIT GAME"), ImVec2(170, 46))) m->action = LAUNCHER_ACTION_QUIT;
    } else if (m->netplay_available && m->view < 3) {
        ImGui::SetCursorPos(ImVec2(p - 182, r));
        if (ImGui::Button(launcher_i18n_text("NETPLAY"), ImVec2(170, 46)))
            launcher_model_set_view(m, LAUNCHER_VIEW_NETPLAY_MODE);
    }
    if (m->view == LAUNCHER_VIEW_NETPLAY_MODE) return;
    // When the BIOS is what blocks the start, the button stays enabled although the game cannot
    // launch, because the click then opens a prompt with ways to solve it.
    const bool blocks = launcher_model_bios_blocks_play(m);
    const bool enabled = launcher_model_can_launch(m) || blocks;
    ImGui::SetCursorPos(ImVec2(p, r));
    if (enabled) ImGui::SetItemDefaultFocus();
    if (neon_cta("##play", launcher_i18n_text(m->in_game ? "RESUME" : "PLAY"), ImVec2(210, 46), enabled, true)) {
        if (blocks)
            launcher_model_bios_play_prompt(m);
        else if (launcher_model_prepare_rom_patch(m)) {
            // The action is set only when the patch is ready and the mods were applied. If the
            // mods fail, it stays unset and the launcher remains open.
            if (launcher_model_apply_mods(m)) m->action = LAUNCHER_ACTION_PLAY;
        } else if (m->rom_patch_offered && m->settings.rom_patch_enabled) {
            launcher_model_set_view(m, LAUNCHER_VIEW_MODS);  // where the patch's status shows
        }
    }
    if (!enabled) {
        // The hover test refers to the play button, so nothing may be submitted between neon_cta
        // and this test. The flag is needed because the button is disabled at this point.
        if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
            char tip[256];
            ImGui::SetTooltip("%s", disabled_play_tooltip(m, tip, sizeof tip));
        }
        if (ImGui::IsItemClicked() && m->setup_enabled) m->setup_open = true;
    }
}

void centred_next_window() {
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    // Centred only when the window appears, so the user can move a dialog afterwards and it stays
    // where it was put.
    ImGui::SetNextWindowPos(ImVec2(vp->Pos.x + vp->Size.x / 2, vp->Pos.y + vp->Size.y / 2), ImGuiCond_Appearing,
                            ImVec2(0.5f, 0.5f));
}

// A modal that opens while its flag is set and closes when it is cleared.
bool begin_flag_modal(const char* title, bool open) {
    // The model's flag leads and the popup follows it. The test for an open popup keeps the dialog
    // from being opened again in each frame while the flag stays set.
    if (open && !ImGui::IsPopupOpen(title)) ImGui::OpenPopup(title);
    centred_next_window();
    if (!ImGui::BeginPopupModal(title, nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return false;
    // The model can clear the flag between two frames, while ImGui still holds the popup open. A
    // popup can be closed only between its begin and end, so it is begun once more, closed and
    // ended here. When this function returns false the caller must not call EndPopup, and when it
    // returns true it must.
    if (!open) {
        ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
        return false;
    }
    return true;
}

void bios_buttons(LauncherModel* m, void (*accept)(LauncherModel*), void (*openbios)(LauncherModel*),
                  void (*cancel)(LauncherModel*)) {
    // The two BIOS dialogs share these buttons but not their effects, which is why the three
    // answers come in as functions. Generating is possible through the BIOS preparation, or
    // through a disc preparation once a disc image has been chosen.
    const bool prepare = launcher_model_bios_prepare_available(m);
    const bool disc_prepare = m->prepare_disc || m->prepare_disc_progress;
    const bool enabled = prepare || (m->rom_set && m->rom_path[0] && disc_prepare);
    ImGui::BeginDisabled(!enabled);
    if (ImGui::Button(prepare ? launcher_model_bios_prepare_button(m) : launcher_i18n_text("Generate & rebuild…"),
                      ImVec2(200, 32)))
        accept(m);
    ImGui::EndDisabled();
    // Two reasons can disable the first button: the game can prepare a disc but none is chosen, or
    // it has no such preparation at all. The tooltip tells them apart.
    if (!enabled && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
        ImGui::SetTooltip("%s", disc_prepare ? launcher_i18n_text("Select a disc image first")
                                             : launcher_i18n_text("Generate is unavailable (project/SDK not "
                                                                  "found).\nLaunch from Hearth Launcher, or run the "
                                                                  "game from its source tree (src/current)."));
    ImGui::SameLine();
    if (ImGui::Button(launcher_i18n_text("Use OpenBIOS"), ImVec2(130, 32))) openbios(m);
    ImGui::SameLine();
    if (ImGui::Button(launcher_i18n_text("Cancel"), ImVec2(100, 32))) cancel(m);
}

// A yes/no confirmation: its text, "Cancel" and the confirming button; both
// buttons answer through the model, which clears the flag.
void confirm_dialog(LauncherModel* m, const char* title, bool open, const char* text, const char* confirm,
                    float confirm_width, void (*on_cancel)(LauncherModel*), void (*on_confirm)(LauncherModel*)) {
    if (!begin_flag_modal(title, open)) return;
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 420);
    ImGui::TextUnformatted(launcher_i18n_text(text));
    ImGui::PopTextWrapPos();
    ImGui::Spacing();
    if (sized_button(launcher_i18n_text("Cancel"), 120)) on_cancel(m);
    ImGui::SameLine();
    if (sized_button(launcher_i18n_text(confirm), confirm_width)) on_confirm(m);
    ImGui::EndPopup();
}

// A job's confirmation: its text, a warning, a note and the two buttons.
void job_confirm_dialog(LauncherModel* m, const char* title, bool open, const char* text, const char* warning,
                        const char* note, const char* confirm, float confirm_width,
                        void (*on_confirm)(LauncherModel*), void (*on_cancel)(LauncherModel*)) {
    if (!begin_flag_modal(title, open)) return;
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 460);
    // The texts are translated here, so callers pass the English ones, which are the lookup keys.
    // The warning and the note differ from the text only in colour.
    ImGui::TextUnformatted(launcher_i18n_text(text));
    ImGui::Dummy(ImVec2(0, 8));
    ImGui::PushStyleColor(ImGuiCol_Text, col(g_th->bad));
    ImGui::TextUnformatted(launcher_i18n_text(warning));
    ImGui::PopStyleColor();
    ImGui::Dummy(ImVec2(0, 6));
    ImGui::PushStyleColor(ImGuiCol_Text, col(g_th->text_dim));
    ImGui::TextUnformatted(launcher_i18n_text(note));
    ImGui::PopStyleColor();
    ImGui::PopTextWrapPos();
    ImGui::Dummy(ImVec2(0, 12));
    if (ImGui::Button(launcher_i18n_text(confirm), ImVec2(confirm_width, 32))) on_confirm(m);
    ImGui::SameLine();
    if (ImGui::Button(launcher_i18n_text("Cancel"), ImVec2(100, 32))) on_cancel(m);
    ImGui::EndPopup();
}

// Handed to the setup wizard as the body of its file picker. The false keeps the picker's buttons
// from closing the popup that is current then, which is the wizard's own.
void draw_embedded_picker() { draw_builtin_rom_picker_contents(false); }

void draw_dialogs(LauncherModel* m, const LauncherTheme& t) {
    draw_setup_wizard_modal(m, &t, draw_embedded_picker);
    if (begin_flag_modal("Switch BIOS?", m->bios_confirm_open)) {
        ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 420);
        ImGui::TextUnformatted(launcher_model_bios_prepare_available(m)
                                   ? launcher_model_bios_prepare_note(m)
                                   : launcher_i18n_text(
                                         "This retail BIOS is not compiled into the current build yet. Generate & "
                                         "rebuild will emit its BIOS C and rebuild the game binary with your current "
                                         "disc and toolchain. OpenBIOS switches never need this — use Use OpenBIOS "
                                         "instead."));
        ImGui::Dummy(ImVec2(0, 8));
        // An empty pending path stands for OpenBIOS, the same meaning an empty path has when it is
        // sent as a request.
        if (m->bios_pending_path[0])
            ImGui::TextColored(col(t.text_dim), "%s %s", launcher_i18n_text("Selected:"), m->bios_pending_path);
        else
            ImGui::TextColored(col(t.text_dim), "%s", launcher_i18n_text("Selected: OpenBIOS"));
        if (m->bios_status[0]) {
            ImGui::Dummy(ImVec2(0, 6));
            ImGui::TextColored(col(t.bad), "%s", m->bios_status);
        }
        ImGui::PopTextWrapPos();
        ImGui::Dummy(ImVec2(0, 12));
        bios_buttons(
            m, launcher_model_bios_confirm_accept,
            [](LauncherModel* mm) {
                // The pending change is cancelled first and OpenBIOS requested afterwards. In the
                // other order the cancel would follow the new request and could undo it.
                launcher_model_bios_confirm_cancel(mm);
                launcher_model_request_bios_path(mm, "");
            },
            launcher_model_bios_confirm_cancel);
        ImGui::EndPopup();
    }
    // Opened through the footer's play button, which asks the model for this prompt and does not
    // start the game while the BIOS blocks it. It speaks of the stored BIOS path, whereas the
    // dialog above deals with a pending one.
    if (begin_flag_modal("BIOS not ready to Play", m->bios_play_prompt_open)) {
        ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 440);
        ImGui::TextUnformatted(launcher_model_bios_prepare_available(m)
                                   ? launcher_model_bios_prepare_note(m)
                                   : launcher_i18n_text(
                                         "The selected retail BIOS is not compiled into this build. Generate & "
                                         "rebuild with it (same disc and toolchain), switch to OpenBIOS to Play "
                                         "without rebuilding, or cancel and keep the current selection."));
        if (m->settings.bios_path[0])
            ImGui::Text("%s %s", launcher_i18n_text("Current selection:"), m->settings.bios_path);
        else
            ImGui::TextUnformatted(launcher_i18n_text("Current selection: OpenBIOS"));
        if (m->bios_status[0]) ImGui::TextColored(col(t.bad), "%s", m->bios_status);
        ImGui::PopTextWrapPos();
        ImGui::Dummy(ImVec2(0, 12));
        bios_buttons(m, launcher_model_bios_play_generate, launcher_model_bios_play_use_openbios,
                     launcher_model_bios_play_cancel);
        ImGui::EndPopup();
    }
    job_confirm_dialog(m, "Optimize FMV Playback?", m->pgo_confirm_open,
                       "This will rebuild an instrumented binary, run the intro FMV in PGO training mode (video "
                       "window open — do not close or interact with it), then rebuild the game with those profiles. "
                       "Existing generated C is reused; the setup wizard is not run.",
                       "Expect several minutes. Keep this launcher open until training finishes, then the optimized "
                       "binary relaunches.",
                       "Each peer may run this independently for rollback netplay. Digests must still match.",
                       "Start training", 160, launcher_model_pgo_confirm_accept, launcher_model_pgo_confirm_cancel);
    job_confirm_dialog(m, "Apply FMV Timing Opt?", m->fmv_confirm_open,
                       "This regenerates game C from game.toml (including load_charge_batch for VLC leaves), then "
                       "rebuilds. It does not disable load-delay and does not run PGO training.",
                       "Expect a few minutes for generate + rebuild. The launcher will relaunch the new binary when "
                       "done.",
                       "Both peers need the same load_charge_batch setting for matching rollback digests.",
                       "Generate & rebuild", 180, launcher_model_fmv_timing_confirm_accept,
                       launcher_model_fmv_timing_confirm_cancel);
    draw_standalone_builtin_rom_picker();
    confirm_dialog(m, "Skip the launcher on boot?", m->skip_confirm_open,
                   "The launcher will no longer appear - the game boots straight in. Run with \"ZOVOZAVIV_SHOW_LAUNCHER=1\" or set "
                   "\"SkipLauncher = 0\" in config.ini to bring it back.",
                   "Skip on Boot", 140, launcher_model_skip_cancel, launcher_model_skip_confirm);
    confirm_dialog(m, "Restore default settings?", m->restore_defaults_open,
                   "This resets display, audio, controller, and launcher choices. Your selected ROM, SRAM, and save "
                   "states are not changed.",
                   "Restore Defaults", 150, launcher_model_cancel_restore_defaults, launcher_model_restore_defaults);
    draw_netplay_dialogs(m, t);
    draw_standalone_builtin_rom_picker();
    draw_netplay_moderation_modal(m, &t);
    draw_netplay_report_modal(m, &t);
}

void draw_ui(LauncherModel* m, const LauncherTheme& t, int width) {
    // A game with its own menu shows its home page in place of the
    // dashboard.
    if (g_game_items && m->view == LAUNCHER_VIEW_DASHBOARD) {
        // Only the dashboard is replaced. When a control on the home page switches to another
        // view, the shell below draws that view, and going back to the dashboard leads here again.
        draw_borvik_frontend(m, t);
        return;
    }
    // Comes before the header, body and footer read m->view, so a switch made here shows in the
    // whole frame and not in a part of it.
    np_lobby_auto_switch(m);
    draw_background(t);
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(vp->Pos);
    ImGui::SetNextWindowSize(vp->Size);
    // The window covers the whole viewport, so its own background is made transparent. Otherwise
    // it would hide what draw_background has put into the background list.
    ImGui::PushStyleColor(ImGuiCol_WindowBg, ImVec4(0, 0, 0, 0));
    ImGui::Begin("##launcher", nullptr,
                 ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoBringToFrontOnFocus);
    // Begin has used the colour by now, so it is taken back at once and windows opened later in
    // the frame get their normal background.
    ImGui::PopStyleColor();
    draw_header(m, t);
    // 92 is kept for the footer. The body still gets at least 80, so in a very low window the page
    // keeps some room and the footer is what runs out of the window.
    const float body_h = std::max(80.0f, ImGui::GetContentRegionAvail().y - 92);
    ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0, 0, 0, 0));
    // The page is a child window so that it scrolls by itself while the header and the footer stay
    // in place. Its background is transparent for the same reason as the window's.
    imgui_shim::begin_child("body", ImVec2(0, body_h), false);
    switch (m->view) {
    case LAUNCHER_VIEW_DASHBOARD:
        draw_dashboard(m, t, float(width));
        break;
    case LAUNCHER_VIEW_SETTINGS:
        draw_settings(m, t);
        break;
    case LAUNCHER_VIEW_CONTROLLER:
        if (const LauncherPanel* row =
                resolve(m, m->profile ? m->profile->controller_panels : nullptr, "controller_config"))
            draw_panel(row, m, &t);
        break;
    case LAUNCHER_VIEW_MODS:
        draw_mods_page(m, &t);
        break;
    case LAUNCHER_VIEW_ASSIST:
        draw_assist_page(m);
        break;
    case LAUNCHER_VIEW_CREDITS:
        draw_credits_page(m);
        break;
    case LAUNCHER_VIEW_NETPLAY:
        draw_netplay(m, t);
        break;
    case LAUNCHER_VIEW_NETPLAY_MODE:
        draw_netplay_mode_page(m, t);
        break;
    case LAUNCHER_VIEW_SIGN_IN:
        draw_netplay_signin_page(m, t);
        break;
    case LAUNCHER_VIEW_LOBBY:
        draw_lobby_room(m, &t);
        break;
    default:
        break;
    }
    ImGui::EndChild();
    ImGui::PopStyleColor();
    draw_footer(m, t);
    draw_dialogs(m, t);
    ImGui::End();
}

// ---- Fonts and style ----

// The launcher's fonts: the main one, and the two merged into it for what
// it lacks (kana and kanji; arrows, shapes, stars, check marks, dingbats).
struct LauncherFonts {
    std::string main, japanese, symbols;
};

void apply_scale(const LauncherTheme& t, float ui_scale, const LauncherFonts& fonts) {
    ImGuiIO& io = ImGui::GetIO();
    // The atlas is emptied and built again from the files, which invalidates every font pointer.
    // This must therefore run between two frames, and the frame loop calls it before NewFrame.
    io.Fonts->Clear();
    ImFontConfig config;
    config.OversampleH = 2;
    config.OversampleV = 2;
    // The theme's font size and the interface scale together give the size the glyphs are drawn
    // at, which the code below reads from config.SizePixels. A scale of 0 or less counts as 1.
    imgui_shim::set_font_density(io, config, t.size_a, ui_scale > 0 ? ui_scale : 1.0f);
    // Latin-1 and the general punctuation block (dashes, quotes, ellipsis).
    static const ImWchar kRanges[] = {0x0020, 0x00FF, 0x2010, 0x2027, 0};
    // ImGui keeps just the pointer to the ranges until the atlas is built, so the arrays are
    // static. They hold pairs of first and last code point and end with a 0.
    ImFont* font = nullptr;
    if (!fonts.main.empty() && launcher_file_readable(fonts.main.c_str()))
        font = io.Fonts->AddFontFromFileTTF(fonts.main.c_str(), config.SizePixels, &config, kRanges);
    // Used when the font file is missing, cannot be read or does not load. The merges and the
    // emoji glyphs below need a font to join, so font must not stay null.
    if (!font) font = io.Fonts->AddFontDefault(&config);
    // Merged into it, each only when its file opens. The monochrome emoji
    // font's planes above U+FFFF do not fit the package's 16-bit glyph codes.
    static const ImWchar kSymbolRanges[] = {0x2000, 0x206F, 0x2190, 0x21FF, 0x2300, 0x23FF, 0x2460, 0x24FF, 0x25A0,
                                            0x25FF, 0x2600, 0x26FF, 0x2700, 0x27BF, 0x2B00, 0x2BFF, 0};
    // Copied from the main font's settings so that size and oversampling agree. With MergeMode the
    // glyphs go into the font added before, so nothing else may be added in between. A character
    // the main font already has keeps its glyph from there.
    ImFontConfig merge = config;
    merge.MergeMode = true;
    if (!fonts.japanese.empty() && launcher_file_readable(fonts.japanese.c_str()))
        io.Fonts->AddFontFromFileTTF(fonts.japanese.c_str(), config.SizePixels, &merge,
                                     io.Fonts->GetGlyphRangesJapanese());
    merge.PixelSnapH = true;
    if (!fonts.symbols.empty() && launcher_file_readable(fonts.symbols.c_str()))
        io.Fonts->AddFontFromFileTTF(fonts.symbols.c_str(), config.SizePixels, &merge, kSymbolRanges);
    //
    // Colour emoji: the sprites are drawn at the atlas's pixel size of the
    // font (its logical size times the density) and become glyphs of their
    // private-use code points.
    emoji_text_set_pixel_size(int(config.SizePixels + 0.5f));
    // The order is fixed: the sprites have their size now, their rectangles are reserved before
    // the build, and their pixels are copied after it, when the atlas has a texture. Clearing the
    // dirty flag comes last, or the frame loop would build the atlas again in the next frame.
    emoji_atlas_add_glyphs(io.Fonts, font, config.SizePixels);
    io.Fonts->Build();
    emoji_atlas_copy_pixels(io.Fonts, font);
    emoji_text_clear_atlas_dirty();
    if (!s_logged) {
        s_logged = true;
        std::fprintf(stderr, "[pui] color emoji backend: %s; flags: %s\n", plinth_emoji_backend_name(),
                     plinth_emoji_flags_available() ? "bundled sheet" : "provider");
    }
    // The old texture still holds the previous atlas. It is deleted and a new one is made from the
    // atlas just built.
    ImGui_ImplOpenGL3_DestroyFontsTexture();
    ImGui_ImplOpenGL3_CreateFontsTexture();

    // Filled as a fresh object and assigned whole at the end, so nothing from an earlier call
    // remains and sizes are not added to twice. Colours not set below keep the values of ImGui's
    // dark style.
    ImGuiStyle style;
    ImGui::StyleColorsDark(&style);
    style.WindowRounding = style.ChildRounding = t.rounding;
    style.FrameRounding = style.GrabRounding = t.rounding_small;
    style.WindowPadding = ImVec2(t.window_pad, t.window_pad);
    style.FramePadding = ImVec2(t.pad, t.gap);
    style.ItemSpacing = ImVec2(t.pad, t.gap);
    style.ChildBorderSize = 1;
    style.FrameBorderSize = 1;
    ImVec4* c = style.Colors;
    c[ImGuiCol_Text] = col(t.text);
    c[ImGuiCol_TextDisabled] = col(t.text_dim);
    c[ImGuiCol_WindowBg] = col(t.bg);
    c[ImGuiCol_ChildBg] = c[ImGuiCol_PopupBg] = c[ImGuiCol_ScrollbarBg] = col(t.panel);
    c[ImGuiCol_Border] = c[ImGuiCol_ScrollbarGrab] = c[ImGuiCol_Separator] = col(t.border);
    c[ImGuiCol_FrameBg] = c[ImGuiCol_Button] = col(t.control);
    c[ImGuiCol_FrameBgHovered] = c[ImGuiCol_FrameBgActive] = c[ImGuiCol_ScrollbarGrabHovered] =
        c[ImGuiCol_ButtonHovered] = c[ImGuiCol_Header] = c[ImGuiCol_HeaderHovered] = col(t.control_hover);
    c[ImGuiCol_CheckMark] = c[ImGuiCol_ButtonActive] = c[ImGuiCol_HeaderActive] = col(t.accent);
    c[imgui_shim::kColNavCursor] = col(t.info);
    ImGui::GetStyle() = style;
}

// ---- Textures ----

void load_textures(const LauncherModel* m) {
    // The home page's art is loaded only for a game with a registered menu, so the menu has to be
    // registered before the launcher runs.
    if (g_game_items) {
        g_borvik_background = launcher_texture_load(asset("assets/borvik/background.tga").c_str());
        g_borvik_logo = launcher_texture_load(asset("assets/borvik/logo.tga").c_str());
        for (int i = 0; i < kBorvikBadgeCount; ++i) {
            for (int on = 0; on < 2; ++on) {
                char name[64];
                borvik_badge_file(name, sizeof name, i, on != 0);
                g_borvik_badges[i][on] = launcher_texture_load(asset((std::string("assets/borvik/") + name).c_str()).c_str());
            }
        }
    }
    g_boxart = launcher_texture_load(
        asset(m->boxart_path && m->boxart_path[0] ? m->boxart_path : "assets/img/boxart.tga").c_str());
    const LauncherSystemProfile* pr = m->profile;
    const std::string pad = asset((std::string("assets/img/") + (pr && pr->pad_art[0] ? pr->pad_art[0] : "pad.tga")).c_str());
    // A 32-bit TGA keeps its own alpha; older art gets the colour key.
    bool alpha = false;
    if (FILE* f = std::fopen(pad.c_str(), "rb")) {
        unsigned char header[18];
        // Byte 16 of a TGA header gives the bits for each pixel, and 32 means there is an alpha
        // channel. A missing file or one shorter than the 18 byte header leaves alpha false and
        // goes to the loader with the colour key.
        alpha = std::fread(header, 1, 18, f) == 18 && header[16] == 32;
        std::fclose(f);
    }
    // 24 is the tolerance on each colour channel, so a background that varies slightly from the
    // top left pixel still becomes transparent. A picture with its own alpha must not get the key,
    // as it could remove parts of the pad.
    g_pad = alpha ? launcher_texture_load(pad.c_str()) : launcher_texture_load_colorkey(pad.c_str(), 24);
    if (pr && pr->pad_art[1]) g_pad_analog = launcher_texture_load(asset((std::string("assets/img/") + pr->pad_art[1]).c_str()).c_str());
    if (pr && pr->pad_art[2]) g_pad_digital = launcher_texture_load(asset((std::string("assets/img/") + pr->pad_art[2]).c_str()).c_str());
    // A null brand_image means the default mark, while an empty one means no mark at all. This is
    // why the two are tested separately.
    const char* brand = pr ? (pr->brand_image ? pr->brand_image : "brand_mark.tga") : "brand_mark.tga";
    if (brand[0]) g_brand = launcher_texture_load(asset((std::string("assets/img/") + brand).c_str()).c_str());
    if (pr && pr->wordmark_image && pr->wordmark_image[0])
        g_wordmark = launcher_texture_load(asset((std::string("assets/img/") + pr->wordmark_image).c_str()).c_str());
    g_verdict_ok = launcher_texture_load(asset("assets/img/verdict_ok.tga").c_str());
    g_verdict_warn = launcher_texture_load(asset("assets/img/verdict_warn.tga").c_str());
    g_verdict_bad = launcher_texture_load(asset("assets/img/verdict_bad.tga").c_str());
    g_verdict_none = launcher_texture_load(asset("assets/img/verdict_none.tga").c_str());
    g_memcard = launcher_texture_load(asset("assets/img/memcard.tga").c_str());
    // Passes the address of the global, which stays owned here: the panels draw it, and
    // free_textures releases it.
    device_panels_use_memcard_art(&g_memcard);
}

void free_textures() {
    // This list has to name each of the single textures declared above. One that is added there
    // but not here would not be released at the end of a run.
    for (LauncherTexture* t : {&g_borvik_background, &g_borvik_logo, &g_boxart, &g_pad, &g_pad_analog, &g_pad_digital,
                               &g_brand, &g_wordmark, &g_verdict_ok, &g_verdict_warn, &g_verdict_bad, &g_verdict_none,
                               &g_memcard})
        launcher_texture_free(t);
    for (auto& pair : g_borvik_badges)
        for (LauncherTexture& t : pair) launcher_texture_free(&t);
}

}  // namespace

// A caption with letter spacing: a short bar, then each letter on its own.
void eyebrow_tracked(const char* text) {
    const LauncherTheme& t = *g_th;
    const ImVec2 p = ImGui::GetCursorScreenPos();
    const float h = ImGui::GetTextLineHeight();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilled(ImVec2(p.x, p.y + 0.12f * h), ImVec2(p.x + 3, p.y + 0.9f * h), col32(t.accent2), 1.5f);
    float x = p.x + 10;
    // ImGui has no letter spacing, so each char is drawn as a string of its own and the next one
    // starts 2.2 beyond its width. Null text draws the bar alone.
    for (const char* c = text; c && *c; ++c) {
        const char one[2] = {*c, 0};
        dl->AddText(ImVec2(x, p.y), col32(t.accent2), one);
        x += ImGui::CalcTextSize(one).x + 2.2f;
    }
    // The bar and the letters went straight into the draw list and took no space. This reserves
    // what they cover, so the next item does not land on top of them.
    ImGui::Dummy(ImVec2(x - p.x, h));
    ImGui::Spacing();
}

void plinth_launcher_set_game_menu(const PlinthRuntimeUiItem* items, size_t count,
                                   const PlinthRuntimeUiItemOps* callbacks) {
    // Keeps the pointers and copies nothing, so the items and callbacks must stay valid for as
    // long as the launcher runs. Null items turn the home page off and bring the ordinary
    // dashboard back.
    g_game_items = items;
    g_game_item_count = count;
    g_game_callbacks = callbacks;
}

const char* launcher_backend_name() { return "Dear ImGui"; }

std::string asset(const char* path) {
    std::string p = path ? path : "";
    // Separators are unified first, so the tests for an absolute path and the joining below have
    // one kind of slash to deal with.
    for (char& c : p)
        if (c == '\\') c = '/';
    // Absolute paths, such as /games/a.tga or C:/games/a.tga, are returned without the program's
    // folder. A drive letter needs the slash after its colon to count as absolute.
    if (!p.empty() && (p[0] == '/' || (p.size() >= 3 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':' && p[2] == '/')))
        return p;
    std::string base;
    // SDL allocates this string and the caller frees it. If SDL has no base path, base stays empty
    // and the path is returned relative to the working directory.
    if (char* b = SDL_GetBasePath()) {
        base = b;
        SDL_free(b);
    }
    for (char& c : base)
        if (c == '\\') c = '/';
    // A slash is added only where both parts exist and the folder does not end with one. An empty
    // path therefore gives the folder just as SDL reported it, which the moderation list below
    // relies on.
    if (!base.empty() && base.back() != '/' && !p.empty()) base += '/';
    return base + p;
}

const LauncherPanel* launcher_panels_all() { return kPanelRegistry; }

const LauncherPanel* launcher_panel_find(const char* id) {
    if (!id) return nullptr;
    for (const LauncherPanel* row = kPanelRegistry; row->id; ++row)
        if (std::strcmp(row->id, id) == 0) return row;
    return nullptr;
}

bool launcher_panel_available(const LauncherPanel* row, const LauncherModel* model) {
    if (!row) return false;
    // A panel without a test is available whatever the model says, so panels that are part of any
    // game need no function here.
    return !row->available || row->available(model);
}

// With a fixed step, animations and deadlines depend on the number of frames and not on how long
// each took. 0 and negative values return to the measured time.
void launcher_ui_set_frame_step(double seconds) { s_frame_step = seconds > 0 ? seconds : 0; }

// Runs the launcher in a window that is already open: it sets up ImGui, loads textures and fonts,
// and repeats input, layout and drawing until the model has an action or the window is to close.
// Then it takes everything down again. The result is the model's final action, which is not none
// when this returns.
int launcher_backend_run(LauncherPlatform* platform, LauncherModel* model, LauncherTheme* theme) {
    launcher_boot_timing_mark("pui:backend_run:begin");
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    s_pad_nav_armed = false;
    // With no file name ImGui neither reads nor writes a layout file of its own.
    io.IniFilename = nullptr;
    const char* nav_always = SDL_getenv("ZIV_NAV_ALWAYS");
    const bool keep_nav = nav_always && nav_always[0] == '1';
    g_th = theme;
    // The netplay pages' flags: the sheet's, else the code in brackets.
    np_set_flag_drawer([](const char* code, float) { np_draw_country_flag(g_th, code); });
    ImGui_ImplSDL2_InitForOpenGL(platform->window, platform->gl_context);
    ImGui_ImplOpenGL3_Init("#version 330");
    launcher_boot_timing_mark("pui:imgui_gl_ready");
    load_textures(model);
    // The textures are handed over by value, so this has to follow load_textures. The copies hold
    // the same texture ids and are of no use after free_textures.
    controller_view_set_art({g_pad, g_pad_analog, g_pad_digital});
    if (!plinth_emoji_flags_load(asset("assets/img/flags.png").c_str()))
        std::fprintf(stderr, "[pui] no flag sheet at assets/img/flags.png; flags fall back to the emoji provider\n");
    launcher_boot_timing_mark("pui:textures_loaded");
    // Resolved once before the loop, since apply_scale needs the paths again each time the scale
    // changes or a new emoji sprite has to enter the atlas.
    const LauncherFonts fonts{asset("assets/fonts/LatoLatin-Regular.ttf"), asset("assets/fonts/NotoSansJP-Subset.ttf"),
                              asset("assets/fonts/NotoSansSymbols2-Regular.ttf")};
    launcher_debug_init();
    {
        // The moderation list lives beside the program, like the assets.
        std::string folder = asset("");
        while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
        // The loop before this has removed the trailing slashes. It stops at one character, so a
        // program in the root folder still passes a slash and not an empty text.
        plinth_moderation_load(folder.c_str());
    }
    np_reset_run_state();
    const char* smoke_env = SDL_getenv("ZIV_SMOKE_FRAMES");
    // A positive number ends the run after that many frames, as if the window had been closed.
    // Negative numbers count as 0, which means no limit.
    const int smoke = std::max(0, launcher_leading_int(smoke_env));

    // No real scale has this value, so the first pass through the loop finds a difference and
    // builds the fonts before the first frame.
    float font_scale = -1.0f;
    bool swapped = false;
    int frames = 0;
    // The condition is read between frames, so the frame in which the user pressed Play is still
    // laid out, rendered and shown in full before the loop ends.
    while (model->action == LAUNCHER_ACTION_NONE && !platform->close_requested) {
        if (smoke > 0) {
            if (frames >= smoke) {
                platform->close_requested = 1;
                break;
            }
        }
        ++frames;
        bool mouse_event = false;
        float mouse_x = 0, mouse_y = 0;
        SDL_Event e;
        // Waits up to 16 ms for the first event and then empties the queue. The timeout keeps
        // frames coming without any input, which polling the controllers and running jobs depend
        // on, and the waiting keeps an idle launcher from using a whole core.
        if (SDL_WaitEventTimeout(&e, 16)) {
            do {
                const float wpl = platform->window_per_logical;
                // SDL gives mouse positions in window units, while the screens are laid out in
                // logical ones. With 2 window units to a logical one, x 300 becomes 150. The event
                // itself is changed, so the capture code and ImGui both see the converted
                // position.
                if (wpl != 1.0f && wpl > 0.0f) {
                    if (e.type == SDL_MOUSEMOTION) {
                        e.motion.x = int(e.motion.x / wpl);
                        e.motion.y = int(e.motion.y / wpl);
                        e.motion.xrel = int(e.motion.xrel / wpl);
                        e.motion.yrel = int(e.motion.yrel / wpl);
                    } else if (e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP) {
                        e.button.x = int(e.button.x / wpl);
                        e.button.y = int(e.button.y / wpl);
                    }
                }
                if (e.type == SDL_MOUSEMOTION) {
                    mouse_event = true;
                    mouse_x = float(e.motion.x);
                    mouse_y = float(e.motion.y);
                } else if (e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP) {
                    mouse_event = true;
                    mouse_x = float(e.button.x);
                    mouse_y = float(e.button.y);
                }
                if (e.type == SDL_QUIT) platform->close_requested = 1;
                if (e.type == SDL_CONTROLLERBUTTONDOWN || e.type == SDL_JOYBUTTONDOWN) s_pad_nav_armed = true;
                // A running capture takes every event before the screens see it.
                const bool escape = e.type == SDL_KEYDOWN && e.key.keysym.scancode == SDL_SCANCODE_ESCAPE;
                // An Escape that the capture took also ends the auto-map, which would otherwise
                // start the next capture. The continue goes on to the loop's condition, so the
                // next event is still fetched and just ImGui misses this one.
                if (launcher_capture_event(model, e, g_pads, g_pad_count)) {
                    if (escape) controller_view_escape();
                    continue;
                }
                ImGui_ImplSDL2_ProcessEvent(&e);
            } while (SDL_PollEvent(&e));
        }
        // The list is polled once and shared by everything in this frame. Binding sources and
        // names are brought up to date from it before the capture rules look at it, and the
        // screens draw from the same list later.
        g_pad_count = launcher_input_poll(g_pads, 8, model->gyro_offered);
        launcher_binds_sync_psx_pad_sources(model, g_pads, g_pad_count);
        launcher_binds_hydrate_snes_pad_names(model, g_pads, g_pad_count);
        launcher_capture_after_poll(model, g_pads, g_pad_count);
        launcher_platform_refresh_metrics(platform);
        // The window may have moved to a display with another density, or the last frame may have
        // met an emoji that has no glyph yet. Both need a new atlas, and here, before the next
        // frame begins, is the place where it may be replaced.
        if (platform->ui_scale != font_scale || emoji_text_atlas_dirty()) {
            font_scale = platform->ui_scale;
            apply_scale(*theme, font_scale, fonts);
            if (!swapped) launcher_boot_timing_mark("pui:fonts_built");
        }
        ImGui_ImplOpenGL3_NewFrame();
        // While a binding is being captured, a controller press is the answer and not a command.
        // Navigation by controller is switched off for that time, or the same press would also
        // move the focus.
        const bool capturing = launcher_model_capturing(model) || controller_view_automap_running();
        if (s_pad_nav_armed && !capturing)
            io.ConfigFlags |= ImGuiConfigFlags_NavEnableGamepad;
        else
            io.ConfigFlags &= ~ImGuiConfigFlags_NavEnableGamepad;
        ImGui_ImplSDL2_NewFrame();
        // The back end has just stored the measured time, so the fixed step has to replace it
        // after that call and before ImGui::NewFrame reads it.
        if (s_frame_step > 0) io.DeltaTime = float(s_frame_step);
        // Where window units and logical units differ, the sizes the back end has set do not fit
        // the layout. They are replaced by the logical size and the scale from there to pixels.
        if (platform->window_per_logical != 1.0f && platform->logical_width > 0) {
            if (SDL_GetWindowFlags(platform->window) & SDL_WINDOW_MINIMIZED) {
                // A minimized window has no area to draw on, and with an empty display the OpenGL
                // back end skips its drawing.
                io.DisplaySize = ImVec2(0, 0);
            } else {
                io.DisplaySize = ImVec2(float(platform->logical_width), float(platform->logical_height));
                io.DisplayFramebufferScale = ImVec2(platform->ui_scale, platform->ui_scale);
                // Without a mouse event the position is worked out from the pointer on the
                // desktop: at 500, with the window at 100 and a factor of 2, it is (500 - 100) / 2
                // = 200. This is done only with the input focus, so a window in the background
                // does not react to the pointer.
                if (!mouse_event && (SDL_GetWindowFlags(platform->window) & SDL_WINDOW_INPUT_FOCUS)) {
                    int gx = 0, gy = 0, wx = 0, wy = 0;
                    SDL_GetGlobalMouseState(&gx, &gy);
                    SDL_GetWindowPosition(platform->window, &wx, &wy);
                    imgui_shim::mouse_pos(io, float(gx - wx) / platform->window_per_logical,
                                          float(gy - wy) / platform->window_per_logical);
                }
            }
        }
        // The position from the event comes after the back end's update, so it is the last one
        // given for this frame and agrees with the converted click.
        if (mouse_event) imgui_shim::mouse_pos_from_event(io, mouse_x, mouse_y);
        imgui_shim::enter_activates(io);
        ImGui::NewFrame();
        if (keep_nav) imgui_shim::keep_nav_cursor_visible();
        draw_ui(model, *theme, platform->logical_width);
        ImGui::Render();
        // The viewport is measured in the pixels of the drawable, which can be more than the
        // logical units ImGui lays out in.
        glViewport(0, 0, platform->drawable_width, platform->drawable_height);
        glClearColor(theme->bg.r, theme->bg.g, theme->bg.b, theme->bg.a);
        glClear(GL_COLOR_BUFFER_BIT);
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        // Runs between rendering and presenting, while the finished frame is still in the back
        // buffer.
        launcher_debug_step(platform, model);
        launcher_platform_present(platform);
        if (!swapped) {
            swapped = true;
            launcher_boot_timing_mark("pui:first_swap");
        }
    }

    launcher_boot_timing_mark("pui:action_requested");
    // The game opens the controllers again in its own window.
    launcher_input_shutdown();
    controller_view_reset();
    mods_page_reset();
    launcher_boot_timing_mark("pui:input_closed");
    // The textures and the renderer's objects are released while the OpenGL context still exists.
    // The ImGui context goes last, because both back ends keep their data in it.
    free_textures();
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
    // The sprites remember rectangles of the atlas that has just been destroyed. Forgetting them
    // lets a later run in the same process start from nothing.
    emoji_text_reset();
    g_th = nullptr;
    launcher_boot_timing_mark("pui:backend_closed");
    // An action that was chosen before the window closed takes precedence. Only a bare close is
    // turned into resuming the game or quitting.
    if (platform->close_requested && model->action == LAUNCHER_ACTION_NONE) {
        // Closing over a running game resumes it, with the mods as they now
        // stand (a failed apply only leaves its line in the mod status).
        if (model->in_game) launcher_model_apply_mods(model);
        model->action = model->in_game ? LAUNCHER_ACTION_PLAY : LAUNCHER_ACTION_QUIT;
    }
    // The last poll's list: the controllers themselves are closed.
    if (model->action == LAUNCHER_ACTION_PLAY || model->action == LAUNCHER_ACTION_RELAUNCH)
        launcher_binds_prepare_psx_launch(model, g_pads, g_pad_count);
    // Emptied only after the launch preparation has used the list, so no later code takes these
    // controllers for connected ones.
    g_pad_count = 0;
    return model->action;
}
