// The launcher's ImGui screens: the frame loop with its fonts and textures,
// the page shell (background, header, accent rule, body of the current
// view), the footer with the play call-to-action, and the confirmation
// dialogs the model opens.
//
// Panel bodies, the game's home page, the controller screens and the
// netplay pages are drawn by later screens; until they exist the shell
// lays out the panels it resolves and draws those that have a body.
#include "launcher/ui/launcher_imgui.h"

#include <SDL.h>
#include <SDL_opengl.h>
#include <imgui_impl_opengl3.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "launcher/debug_driver.h"
#include "launcher/i18n.h"
#include "launcher/launch_files.h"
#include "launcher/launcher_api.h"
#include "launcher/model.h"
#include "launcher/paths.h"
#include "launcher/platform.h"
#include "launcher/textures.h"
#include "menu/achievement_badges.h"
#include "menu/imgui_shim.h"
#include "menu/launcher_theme.h"
#include "menu/runtime_menu.h"

namespace {

// The game's registered menu rows.
const PlinthRuntimeUiItem* g_game_items = nullptr;
size_t g_game_item_count = 0;
const PlinthRuntimeUiItemOps* g_game_callbacks = nullptr;

const LauncherTheme* g_th = nullptr;

LauncherTexture g_borvik_background, g_borvik_logo, g_boxart, g_pad, g_pad_analog, g_pad_digital, g_brand, g_wordmark,
    g_verdict_ok, g_verdict_warn, g_verdict_bad, g_verdict_none, g_memcard;
LauncherTexture g_borvik_badges[kBorvikBadgeCount][2];  // locked, unlocked

// A controller button has reached ImGui since start; until then ImGui's
// gamepad navigation stays off.
bool s_pad_nav_armed = false;

// Layout flags the shell sets for the panels.
bool g_settings_two_col = false;
bool g_game_fill_h = false;

ImVec4 col(const LauncherColor& c, float alpha_scale = 1.0f) { return ImVec4(c.r, c.g, c.b, c.a * alpha_scale); }
ImU32 col32(const LauncherColor& c, float alpha_scale = 1.0f) { return ImGui::GetColorU32(col(c, alpha_scale)); }

// A button at least `width` wide, widened to its label where the font
// draws the label wider than the layout planned.
bool sized_button(const char* label, float width, float height = 0) {
    const float needed = ImGui::CalcTextSize(label, nullptr, true).x + 2 * ImGui::GetStyle().FramePadding.x;
    return ImGui::Button(label, ImVec2(std::max(width, needed), height));
}

// ---- Panels ----

bool avail_identity(const LauncherModel* m) { return m->identity_offered; }
bool avail_save(const LauncherModel* m) {
    const int kind = m->profile ? m->profile->features.save_kind : 0;
    return kind == 2 || (kind == 1 && m->save_offered);
}
// Pak and input devices, and the solar sensor, come with their panels.
bool avail_tpak(const LauncherModel*) { return false; }
bool avail_input(const LauncherModel*) { return false; }
bool avail_system(const LauncherModel* m) { return launcher_model_bios_applies(m); }
bool avail_solar(const LauncherModel* m) { return m->solar_offered; }

const LauncherPanel kPanelRegistry[] = {
    {"game", 0, 0, nullptr, nullptr},
    {"controller", 0, 1, nullptr, nullptr},
    {"identity", 0, 1, avail_identity, nullptr},
    {"save", 0, 2, avail_save, nullptr},
    {"tpak", 0, 1, avail_tpak, nullptr},
    {"video", 1, 0, nullptr, nullptr},
    {"audio", 1, 1, nullptr, nullptr},
    {"input", 1, 1, avail_input, nullptr},
    {"system", 1, 1, avail_system, nullptr},
    {"solar", 1, 1, avail_solar, nullptr},
    {"hotkeys", 1, 2, nullptr, nullptr},
    {"controller_config", 2, 2, nullptr, nullptr},
    {nullptr, 0, 0, nullptr, nullptr},
};

bool listed(const char* const* list, const char* id) {
    for (; list && *list; ++list)
        if (std::strcmp(*list, id) == 0) return true;
    return false;
}

// The panel when the profile lists it for the view and it is available.
const LauncherPanel* resolve(const LauncherModel* m, const char* const* list, const char* id) {
    if (!listed(list, id)) return nullptr;
    const LauncherPanel* row = launcher_panel_find(id);
    return launcher_panel_available(row, m) ? row : nullptr;
}

void draw_panel(const LauncherPanel* row, LauncherModel* m, const LauncherTheme* th) {
    if (row && row->draw) row->draw(m, th);
}

// ---- Widgets ----

// The large call-to-action: glow, gradient body, focus ring, label with an
// optional arrow. True only when enabled and clicked.
bool neon_cta(const char* id, const char* label, ImVec2 size, bool enabled, bool arrow) {
    const LauncherTheme& t = *g_th;
    const float r = t.rounding_small;
    const ImVec2 p0 = ImGui::GetCursorScreenPos();
    const ImVec2 p1(p0.x + size.x, p0.y + size.y);
    // Disabled: drawn faded, never hovered or clicked.
    ImGui::BeginDisabled(!enabled);
    const bool clicked = ImGui::InvisibleButton(id, size) && enabled;
    const bool hovered = enabled && ImGui::IsItemHovered();
    const bool focused = enabled && ImGui::IsItemFocused();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const float intensity = hovered ? 0.16f : 0.1f;
    for (int i = 0; i < 6; ++i) {
        const float grow = 12.0f - 2.0f * i;
        dl->AddRectFilled(ImVec2(p0.x - grow, p0.y - grow), ImVec2(p1.x + grow, p1.y + grow),
                          col32(t.accent, intensity * float(i + 1) / 6.0f), r + grow);
    }
    dl->AddRectFilled(p0, p1, col32(t.accent_active), r);
    dl->PushClipRect(p0, p1, true);
    dl->AddRectFilledMultiColor(p0, p1, col32(t.accent), col32(t.accent), col32(t.accent_active),
                                col32(t.accent_active));
    dl->PopClipRect();
    dl->AddRect(p0, p1, col32(t.accent, hovered ? 0.9f : 0.5f), r, 0, 1.0f);
    if (focused)
        dl->AddRect(ImVec2(p0.x - 2, p0.y - 2), ImVec2(p1.x + 2, p1.y + 2), col32(t.info), r + 2, 0, t.size_d);
    const ImVec2 text = ImGui::CalcTextSize(label);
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

// ---- Shell ----

void draw_background(const LauncherTheme& t) {
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    ImDrawList* dl = ImGui::GetBackgroundDrawList();
    const ImVec2 a = vp->Pos;
    const ImVec2 b(a.x + vp->Size.x, a.y + vp->Size.y);
    const float mid = a.y + vp->Size.y * 0.42f;
    dl->AddRectFilledMultiColor(a, ImVec2(b.x, mid), col32(t.bg), col32(t.bg), col32(t.bg_alt), col32(t.bg_alt));
    dl->AddRectFilledMultiColor(ImVec2(a.x, mid), b, col32(t.bg_alt), col32(t.bg_alt), col32(t.bg), col32(t.bg));
    dl->AddRectFilledMultiColor(a, ImVec2(b.x, a.y + 90), col32(t.accent, 0.1f), col32(t.accent, 0.1f),
                                col32(t.accent, 0.0f), col32(t.accent, 0.0f));
    if (t.scanlines) {
        ImDrawList* fg = ImGui::GetForegroundDrawList();
        for (float y = a.y; y < b.y; y += 3) fg->AddLine(ImVec2(a.x, y), ImVec2(b.x, y), col32(t.shadow), 1.0f);
    }
}

void draw_header(LauncherModel* m, const LauncherTheme& t) {
    const float line = ImGui::GetTextLineHeight();
    const float block_h = line * 1.55f + ImGui::GetStyle().ItemSpacing.y + line;
    const float top = ImGui::GetCursorPosY();
    if (g_brand.id) {
        float bw = 44, bh = 33;
        if (m->profile && m->profile->brand_image && m->profile->brand_image[0] && g_brand.height) {
            bh = 32;
            bw = std::min(130.0f, float(g_brand.width) * 32.0f / float(g_brand.height));
        }
        const float s = std::min(bw / float(g_brand.width), bh / float(g_brand.height));
        const ImVec2 size(g_brand.width * s, g_brand.height * s);
        ImGui::SetCursorPosY(top + (block_h - size.y) / 2);
        ImGui::Image(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(g_brand.id)), size);
        ImGui::SameLine(0, 12);
        ImGui::SetCursorPosY(top);
    }
    ImGui::BeginGroup();
    ImGui::SetWindowFontScale(1.55f);
    ImGui::TextUnformatted(m->title ? m->title : "(null)");
    ImGui::SetWindowFontScale(1.0f);
    if (g_wordmark.id) {
        ImGui::Dummy(ImVec2(0, 2));
        const float s = std::min(240.0f / std::max(1, g_wordmark.width), 20.0f / std::max(1, g_wordmark.height));
        ImGui::Image(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(g_wordmark.id)),
                     ImVec2(g_wordmark.width * s, g_wordmark.height * s));
    } else if (m->platform && m->platform[0]) {
        ImGui::PushStyleColor(ImGuiCol_Text, col(t.text_dim));
        ImGui::TextUnformatted(m->platform);
        ImGui::PopStyleColor();
    }
    ImGui::EndGroup();
    const float after_y = ImGui::GetCursorPosY();

    // Right part, on the title row.
    const float right = ImGui::GetWindowContentRegionMax().x;
    const float y = top + 6;
    if (m->view == LAUNCHER_VIEW_DASHBOARD) {
        struct Nav {
            const char* label;
            int view;
        };
        Nav navs[4];
        int n = 0;
        navs[n++] = {"Settings", LAUNCHER_VIEW_SETTINGS};
        if (m->mods) navs[n++] = {"Mods", LAUNCHER_VIEW_MODS};
        if (m->assist_tools_offered) navs[n++] = {"Assist Tools", LAUNCHER_VIEW_ASSIST};
        if (m->credits_text && m->credits_text[0]) navs[n++] = {"Credits", LAUNCHER_VIEW_CREDITS};
        float x = right - (110.0f * n + 6.0f * (n - 1));
        for (int i = 0; i < n; ++i) {
            ImGui::SetCursorPos(ImVec2(x, y));
            if (ImGui::Button(launcher_i18n_text(navs[i].label), ImVec2(110, 34))) launcher_model_set_view(m, navs[i].view);
            x += 116;
        }
    } else if (m->view == LAUNCHER_VIEW_LOBBY) {
        const ImVec2 ts = ImGui::CalcTextSize("LOBBY");
        ImGui::SetCursorPos(ImVec2(right - ts.x, y + (34 - ts.y) / 2));
        ImGui::TextColored(col(t.accent2), "LOBBY");
    } else {
        ImGui::SetCursorPos(ImVec2(right - 110, y));
        if (ImGui::Button(launcher_i18n_text("< Back"), ImVec2(110, 34)))
            launcher_model_set_view(m, (m->view == 9 || m->view == 3) ? LAUNCHER_VIEW_NETPLAY_MODE : LAUNCHER_VIEW_DASHBOARD);
    }
    ImGui::SetCursorPosY(std::max(after_y, top + 40));

    // Accent rule.
    ImGui::Dummy(ImVec2(0, 8));
    const ImVec2 p = ImGui::GetCursorScreenPos();
    const float w = ImGui::GetContentRegionAvail().x;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const float glows[3][2] = {{6, 1.0f / 60}, {4, 1.0f / 30}, {2, 1.0f / 20}};
    for (const auto& g : glows)
        dl->AddRectFilled(ImVec2(p.x - g[0], p.y - g[0]), ImVec2(p.x + w / 2 + g[0], p.y + 2 + g[0]),
                          col32(t.accent2, g[1]), g[0]);
    dl->AddRectFilledMultiColor(p, ImVec2(p.x + w, p.y + 2), col32(t.accent2, 0.9f), col32(t.accent2, 0.15f),
                                col32(t.accent2, 0.15f), col32(t.accent2, 0.9f));
    ImGui::Dummy(ImVec2(w, 2));
    ImGui::Dummy(ImVec2(0, 12));
}

void draw_dashboard(LauncherModel* m, const LauncherTheme& t, float width) {
    const char* const* list = m->profile ? m->profile->dashboard_panels : nullptr;
    const LauncherPanel* game = resolve(m, list, "game");
    const LauncherPanel* controller = resolve(m, list, "controller");
    const LauncherPanel* save = resolve(m, list, "save");
    const LauncherPanel* tpak = resolve(m, list, "tpak");
    const LauncherPanel* identity = resolve(m, list, "identity");
    const float gap = t.pad;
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
        ImGui::Dummy(ImVec2(400, 0));
        draw_panel(game, m, &t);
        imgui_shim::end_auto_height_child(400);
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
    g_settings_two_col = column >= ImGui::CalcTextSize("Affine background smoothing").x + 150 + 3 * gap;
    const char* const* list = m->profile ? m->profile->settings_panels : nullptr;
    const LauncherPanel* video = resolve(m, list, "video");
    const LauncherPanel* audio = resolve(m, list, "audio");
    const float cw = g_settings_two_col ? column : avail;
    if (video) {
        imgui_shim::begin_auto_height_child("set_l", cw);
        draw_panel(video, m, &t);
        imgui_shim::end_auto_height_child(cw);
    }
    if (audio) {
        if (video && g_settings_two_col) ImGui::SameLine(0, gap);
        imgui_shim::begin_auto_height_child("set_r", cw);
        draw_panel(audio, m, &t);
        for (const char* const* id = list; id && *id; ++id) {
            if (!std::strcmp(*id, "video") || !std::strcmp(*id, "audio") || !std::strcmp(*id, "hotkeys")) continue;
            const LauncherPanel* row = resolve(m, list, *id);
            if (!row || row->column != 1) continue;
            ImGui::Dummy(ImVec2(0, gap));
            draw_panel(row, m, &t);
        }
        imgui_shim::end_auto_height_child(cw);
    }
    if (const LauncherPanel* hotkeys = resolve(m, list, "hotkeys")) {
        ImGui::Dummy(ImVec2(0, gap));
        draw_panel(hotkeys, m, &t);
    }
}

const char* disabled_play_tooltip(const LauncherModel* m, char* buf, size_t size) {
    const char* noun = (m->media_noun && m->media_noun[0]) ? m->media_noun : "ROM";
    if (m->bios_label && launcher_model_bios_missing(m)) {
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

void draw_footer(LauncherModel* m, const LauncherTheme& t) {
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const float w = ImGui::GetContentRegionAvail().x;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilledMultiColor(origin, ImVec2(origin.x + w, origin.y + 1.5f), col32(t.border, 0.2f),
                                col32(t.accent2, 0.7f), col32(t.accent2, 0.7f), col32(t.border, 0.2f));
    const float x = ImGui::GetCursorPosX();
    const float r = ImGui::GetCursorPosY() + 1.5f + 22.25f;

    if (m->view == LAUNCHER_VIEW_SETTINGS && launcher_model_can_restore_defaults(m)) {
        ImGui::SetCursorPos(ImVec2(x, r + 6));
        if (sized_button(launcher_i18n_text("Restore Defaults"), 150, 34)) launcher_model_request_restore_defaults(m);
    } else if (m->view == LAUNCHER_VIEW_DASHBOARD) {
        const float box = ImGui::GetFrameHeight();
        ImGui::SetCursorPos(ImVec2(x, r + (46 - box) / 2));
        bool skip = m->settings.skip_launcher != 0;
        if (ImGui::Checkbox(launcher_i18n_text("Skip launcher on boot"), &skip)) launcher_model_request_skip_toggle(m);
    }
    // The lobby pages' rows come with the netplay screens.
    if (m->view == LAUNCHER_VIEW_NETPLAY || m->view == LAUNCHER_VIEW_LOBBY) return;

    const ImGuiIO& io = ImGui::GetIO();
    if (!io.WantTextInput && !ImGui::IsAnyItemActive() && !ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId) &&
        imgui_shim::key_pressed(ImGuiKey_Backspace, false))
        ImGui::SetKeyboardFocusHere();  // the next footer control: the play button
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
    const bool blocks = launcher_model_bios_blocks_play(m);
    const bool enabled = launcher_model_can_launch(m) || blocks;
    ImGui::SetCursorPos(ImVec2(p, r));
    if (enabled) ImGui::SetItemDefaultFocus();
    if (neon_cta("##play", launcher_i18n_text(m->in_game ? "RESUME" : "PLAY"), ImVec2(210, 46), enabled, true)) {
        if (blocks)
            launcher_model_bios_play_prompt(m);
        else
            m->action = LAUNCHER_ACTION_PLAY;  // ROM patching and the mods step come with their pages
    }
    if (!enabled) {
        if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
            char tip[256];
            ImGui::SetTooltip("%s", disabled_play_tooltip(m, tip, sizeof tip));
        }
        if (ImGui::IsItemClicked() && m->setup_enabled) m->setup_open = true;
    }
}

void centred_next_window() {
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(ImVec2(vp->Pos.x + vp->Size.x / 2, vp->Pos.y + vp->Size.y / 2), ImGuiCond_Appearing,
                            ImVec2(0.5f, 0.5f));
}

// A modal that opens while its flag is set and closes when it is cleared.
bool begin_flag_modal(const char* title, bool open) {
    if (open && !ImGui::IsPopupOpen(title)) ImGui::OpenPopup(title);
    centred_next_window();
    if (!ImGui::BeginPopupModal(title, nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return false;
    if (!open) {
        ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
        return false;
    }
    return true;
}

void bios_buttons(LauncherModel* m, void (*accept)(LauncherModel*), void (*openbios)(LauncherModel*),
                  void (*cancel)(LauncherModel*)) {
    const bool prepare = launcher_model_bios_prepare_available(m);
    // Without the game's disc-prepare callbacks a build cannot start here.
    const bool enabled = prepare;
    ImGui::BeginDisabled(!enabled);
    if (ImGui::Button(prepare ? launcher_model_bios_prepare_button(m) : launcher_i18n_text("Generate & rebuild…"),
                      ImVec2(200, 32)))
        accept(m);
    ImGui::EndDisabled();
    if (!enabled && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
        ImGui::SetTooltip("%s", launcher_i18n_text("Generate is unavailable (project/SDK not found).\nLaunch from "
                                                   "Hearth Launcher, or run the game from its source tree "
                                                   "(src/current)."));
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

void draw_dialogs(LauncherModel* m, const LauncherTheme& t) {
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
                launcher_model_bios_confirm_cancel(mm);
                launcher_model_request_bios_path(mm, "");
            },
            launcher_model_bios_confirm_cancel);
        ImGui::EndPopup();
    }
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
    confirm_dialog(m, "Skip the launcher on boot?", m->skip_confirm_open,
                   "The launcher will no longer appear - the game boots straight in. Run with \"--launcher\" or set "
                   "\"SkipLauncher = 0\" in config.ini to bring it back.",
                   "Skip on Boot", 140, launcher_model_skip_cancel, launcher_model_skip_confirm);
    confirm_dialog(m, "Restore default settings?", m->restore_defaults_open,
                   "This resets display, audio, controller, and launcher choices. Your selected ROM, SRAM, and save "
                   "states are not changed.",
                   "Restore Defaults", 150, launcher_model_cancel_restore_defaults, launcher_model_restore_defaults);
}

void draw_ui(LauncherModel* m, const LauncherTheme& t, int width) {
    // The game's own home page takes view 0 once it exists; until then the
    // dashboard shell shows.
    draw_background(t);
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(vp->Pos);
    ImGui::SetNextWindowSize(vp->Size);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, ImVec4(0, 0, 0, 0));
    ImGui::Begin("##launcher", nullptr,
                 ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoBringToFrontOnFocus);
    ImGui::PopStyleColor();
    draw_header(m, t);
    const float body_h = std::max(80.0f, ImGui::GetContentRegionAvail().y - 92);
    ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0, 0, 0, 0));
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
    default:
        break;  // the other pages come with their screens
    }
    ImGui::EndChild();
    ImGui::PopStyleColor();
    draw_footer(m, t);
    draw_dialogs(m, t);
    ImGui::End();
}

// ---- Fonts and style ----

void apply_scale(const LauncherTheme& t, float ui_scale, const std::string& main_font) {
    ImGuiIO& io = ImGui::GetIO();
    io.Fonts->Clear();
    ImFontConfig config;
    config.OversampleH = 2;
    config.OversampleV = 2;
    imgui_shim::set_font_density(io, config, t.size_a, ui_scale > 0 ? ui_scale : 1.0f);
    // Latin-1 and the general punctuation block (dashes, quotes, ellipsis).
    static const ImWchar kRanges[] = {0x0020, 0x00FF, 0x2010, 0x2027, 0};
    ImFont* font = nullptr;
    if (!main_font.empty() && launcher_file_readable(main_font.c_str()))
        font = io.Fonts->AddFontFromFileTTF(main_font.c_str(), config.SizePixels, &config, kRanges);
    if (!font) io.Fonts->AddFontDefault(&config);
    // The Japanese, symbol and emoji fonts, and colour emoji, come with the
    // emoji text; the package's 16-bit glyph codes cannot hold the emoji
    // planes above U+FFFF at all.
    io.Fonts->Build();
    ImGui_ImplOpenGL3_DestroyFontsTexture();
    ImGui_ImplOpenGL3_CreateFontsTexture();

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
        alpha = std::fread(header, 1, 18, f) == 18 && header[16] == 32;
        std::fclose(f);
    }
    g_pad = alpha ? launcher_texture_load(pad.c_str()) : launcher_texture_load_colorkey(pad.c_str(), 24);
    if (pr && pr->pad_art[1]) g_pad_analog = launcher_texture_load(asset((std::string("assets/img/") + pr->pad_art[1]).c_str()).c_str());
    if (pr && pr->pad_art[2]) g_pad_digital = launcher_texture_load(asset((std::string("assets/img/") + pr->pad_art[2]).c_str()).c_str());
    const char* brand = pr ? (pr->brand_image ? pr->brand_image : "brand_mark.tga") : "brand_mark.tga";
    if (brand[0]) g_brand = launcher_texture_load(asset((std::string("assets/img/") + brand).c_str()).c_str());
    if (pr && pr->wordmark_image && pr->wordmark_image[0])
        g_wordmark = launcher_texture_load(asset((std::string("assets/img/") + pr->wordmark_image).c_str()).c_str());
    g_verdict_ok = launcher_texture_load(asset("assets/img/verdict_ok.tga").c_str());
    g_verdict_warn = launcher_texture_load(asset("assets/img/verdict_warn.tga").c_str());
    g_verdict_bad = launcher_texture_load(asset("assets/img/verdict_bad.tga").c_str());
    g_verdict_none = launcher_texture_load(asset("assets/img/verdict_none.tga").c_str());
    g_memcard = launcher_texture_load(asset("assets/img/memcard.tga").c_str());
}

void free_textures() {
    for (LauncherTexture* t : {&g_borvik_background, &g_borvik_logo, &g_boxart, &g_pad, &g_pad_analog, &g_pad_digital,
                               &g_brand, &g_wordmark, &g_verdict_ok, &g_verdict_warn, &g_verdict_bad, &g_verdict_none,
                               &g_memcard})
        launcher_texture_free(t);
    for (auto& pair : g_borvik_badges)
        for (LauncherTexture& t : pair) launcher_texture_free(&t);
}

}  // namespace

void plinth_launcher_set_game_menu(const PlinthRuntimeUiItem* items, size_t count,
                                   const PlinthRuntimeUiItemOps* callbacks) {
    g_game_items = items;
    g_game_item_count = count;
    g_game_callbacks = callbacks;
}

const char* launcher_backend_name() { return "Dear ImGui"; }

std::string asset(const char* path) {
    std::string p = path ? path : "";
    for (char& c : p)
        if (c == '\\') c = '/';
    if (!p.empty() && (p[0] == '/' || (p.size() >= 3 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':' && p[2] == '/')))
        return p;
    std::string base;
    if (char* b = SDL_GetBasePath()) {
        base = b;
        SDL_free(b);
    }
    for (char& c : base)
        if (c == '\\') c = '/';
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
    return !row->available || row->available(model);
}

int launcher_backend_run(LauncherPlatform* platform, LauncherModel* model, LauncherTheme* theme) {
    launcher_boot_timing_mark("pui:backend_run:begin");
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    s_pad_nav_armed = false;
    io.IniFilename = nullptr;
    const char* nav_always = SDL_getenv("ZIV_NAV_ALWAYS");
    const bool keep_nav = nav_always && nav_always[0] == '1';
    g_th = theme;
    ImGui_ImplSDL2_InitForOpenGL(platform->window, platform->gl_context);
    ImGui_ImplOpenGL3_Init("#version 330");
    launcher_boot_timing_mark("pui:imgui_gl_ready");
    load_textures(model);
    launcher_boot_timing_mark("pui:textures_loaded");
    const std::string main_font = asset("assets/fonts/LatoLatin-Regular.ttf");
    launcher_debug_init();
    const char* smoke_env = SDL_getenv("ZIV_SMOKE_FRAMES");
    const int smoke = std::max(0, launcher_leading_int(smoke_env));

    float font_scale = -1.0f;
    bool swapped = false;
    int frames = 0;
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
        if (SDL_WaitEventTimeout(&e, 16)) {
            do {
                const float wpl = platform->window_per_logical;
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
                // Binding captures take the events once they exist.
                if (e.type == SDL_CONTROLLERBUTTONDOWN || e.type == SDL_JOYBUTTONDOWN) s_pad_nav_armed = true;
                ImGui_ImplSDL2_ProcessEvent(&e);
            } while (SDL_PollEvent(&e));
        }
        launcher_platform_refresh_metrics(platform);
        if (platform->ui_scale != font_scale) {
            font_scale = platform->ui_scale;
            apply_scale(*theme, font_scale, main_font);
            if (!swapped) launcher_boot_timing_mark("pui:fonts_built");
        }
        ImGui_ImplOpenGL3_NewFrame();
        const bool capturing = model->capture_active || model->hotkey_capture_active || model->camera_capture_active;
        if (s_pad_nav_armed && !capturing)
            io.ConfigFlags |= ImGuiConfigFlags_NavEnableGamepad;
        else
            io.ConfigFlags &= ~ImGuiConfigFlags_NavEnableGamepad;
        ImGui_ImplSDL2_NewFrame();
        if (platform->window_per_logical != 1.0f && platform->logical_width > 0) {
            if (SDL_GetWindowFlags(platform->window) & SDL_WINDOW_MINIMIZED) {
                io.DisplaySize = ImVec2(0, 0);
            } else {
                io.DisplaySize = ImVec2(float(platform->logical_width), float(platform->logical_height));
                io.DisplayFramebufferScale = ImVec2(platform->ui_scale, platform->ui_scale);
                if (!mouse_event && (SDL_GetWindowFlags(platform->window) & SDL_WINDOW_INPUT_FOCUS)) {
                    int gx = 0, gy = 0, wx = 0, wy = 0;
                    SDL_GetGlobalMouseState(&gx, &gy);
                    SDL_GetWindowPosition(platform->window, &wx, &wy);
                    imgui_shim::mouse_pos(io, float(gx - wx) / platform->window_per_logical,
                                          float(gy - wy) / platform->window_per_logical);
                }
            }
        }
        if (mouse_event) imgui_shim::mouse_pos_from_event(io, mouse_x, mouse_y);
        imgui_shim::enter_activates(io);
        ImGui::NewFrame();
        if (keep_nav) imgui_shim::keep_nav_cursor_visible();
        draw_ui(model, *theme, platform->logical_width);
        ImGui::Render();
        glViewport(0, 0, platform->drawable_width, platform->drawable_height);
        glClearColor(theme->bg.r, theme->bg.g, theme->bg.b, theme->bg.a);
        glClear(GL_COLOR_BUFFER_BIT);
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        launcher_debug_step(platform, model);
        launcher_platform_present(platform);
        if (!swapped) {
            swapped = true;
            launcher_boot_timing_mark("pui:first_swap");
        }
    }

    launcher_boot_timing_mark("pui:action_requested");
    launcher_boot_timing_mark("pui:input_closed");
    free_textures();
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
    g_th = nullptr;
    launcher_boot_timing_mark("pui:backend_closed");
    if (platform->close_requested && model->action == LAUNCHER_ACTION_NONE)
        model->action = model->in_game ? LAUNCHER_ACTION_PLAY : LAUNCHER_ACTION_QUIT;
    return model->action;
}
