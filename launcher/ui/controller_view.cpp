// The controller screens over the model: player card, source list,
// Controller view and the shortcut tables.
#include "launcher/ui/controller_view.h"

#include <SDL.h>
#include <imgui.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "launcher/binds_routes.h"
#include "launcher/capture.h"
#include "launcher/capture_rules.h"
#include "launcher/i18n.h"
#include "launcher/model.h"
#include "launcher/pad_poll.h"
#include "launcher/paths.h"
#include "launcher/ui/controller_blocks.h"
#include "launcher/ui/controller_widgets.h"
#include "menu/imgui_shim.h"
#include "menu/launcher_theme.h"

// The polled controllers, shared with the bindings block. Only the first g_pad_count entries are
// read.
LauncherGamepadInfo g_pads[8];
int g_pad_count = 0;

namespace ctlview {

// Set by each public draw function before it draws anything. The helpers dereference it unchecked,
// so a new entry point must set it too.
const LauncherTheme* g_theme = nullptr;

ImVec4 col(const LauncherColor& c) { return ImVec4(c.r, c.g, c.b, c.a); }
// GetColorU32 also applies the style's current alpha, so colours drawn straight to a draw list
// fade together with the widgets.
ImU32 col32(const LauncherColor& c) { return ImGui::GetColorU32(col(c)); }
const char* tr(const char* text) { return launcher_i18n_text(text); }
// The text goes through "%s", so a percent sign in it is printed as it stands. Callers translate
// it beforehand where wanted.
void dim(const char* text) { ImGui::TextColored(col(g_theme->text_dim), "%s", text); }

bool profile_is(const LauncherModel* m, const char* id) {
    // A model without a profile, or a profile without an id, matches no console and so takes the
    // general path everywhere.
    return m->profile && m->profile->id && std::strcmp(m->profile->id, id) == 0;
}

bool gamepad_with_guid(const LauncherModel* m, int p) {
    // Saved controller profiles are kept apart by GUID, so a controller source without one cannot
    // use them.
    return m->settings.player_source[p] == 2 && m->settings.pad_guid[p][0];
}

const char* button_label(const LauncherModel* m, int b) {
    // The range check lets callers pass a capture index straight in; anything outside the
    // profile's buttons shows as "?".
    if (m->profile && b >= 0 && b < m->profile->button_count) return m->profile->buttons[b].label;
    return "?";
}

const char* scancode_text(int code) {
    // Codes of 0 and below mean unbound. SDL gives an empty name for a code it does not know,
    // which is shown the same way.
    const char* name = code > 0 ? SDL_GetScancodeName(SDL_Scancode(code)) : nullptr;
    return name && name[0] ? name : "(unbound)";
}

bool listening_button(const char* label, const char* id, float width) {
    ImGui::PushStyleColor(ImGuiCol_Button, col(g_theme->accent));
    ImGui::PushStyleColor(ImGuiCol_Text, col(g_theme->on_accent));
    char text[128];
    // ImGui hides what follows "##" but uses the whole string as the id, so the id also changes
    // when the visible label does. Cells with equal labels rely on the suffix and the caller's
    // PushID.
    std::snprintf(text, sizeof text, "%s##%s", label, id);
    const bool clicked = ImGui::Button(text, ImVec2(width, 0));
    ImGui::PopStyleColor(2);
    return clicked;
}

bool cell_button(const char* label, const char* id, float width, bool listening, const char* listening_text) {
    if (listening) return listening_button(listening_text, id, width);
    char text[160];
    std::snprintf(text, sizeof text, "%s##%s", label, id);
    return ImGui::Button(text, ImVec2(width, 0));
}

void right_aligned(float width) {
    // The blocks are inset from the window's content edge by their padding.
    const float right = ImGui::GetWindowContentRegionMax().x - g_theme->pad;
    ImGui::SameLine();
    // The first SameLine makes the cursor report where the row ends. With a right edge of 600 and
    // a width of 120 the item starts at 480, but if the row already reaches 500 it starts there,
    // so it never overlaps what stands before it.
    ImGui::SameLine(std::max(ImGui::GetCursorPosX(), right - width));
}

void saved_note(double until) {
    if (ImGui::GetTime() < until) {
        ImGui::SameLine();
        ImGui::TextColored(col(g_theme->accent2), "%s", tr("Input Profile Saved!"));
    }
}

void tooltip(const char* text) {
    // Tooltips must also appear on greyed-out buttons, since the profile buttons are disabled
    // without a usable controller.
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) ImGui::SetTooltip("%s", tr(text));
}

// The card takes all the width available and must be closed by end_block, which passes the same
// padding.
void begin_block(const char* id) { imgui_shim::begin_card(id, ImGui::GetContentRegionAvail().x, g_theme->pad); }

void end_block() {
    imgui_shim::end_card(g_theme->pad, col32(g_theme->panel), col32(g_theme->border), g_theme->rounding_small);
}

}  // namespace ctlview

using namespace ctlview;

namespace {

const LauncherBindsRoutes& glue() { return launcher_binds_routes(); }

ControllerArt s_art;

// Each console has its own name buffer and open flag. The buffers must stay at 64 bytes, the size
// profile_buttons passes on. The flag is a one-time request that rename_modal clears when it opens
// the popup.
char s_snes_rename_buf[64];
bool s_snes_rename_open = false;
char s_n64_rename_buf[64];
bool s_n64_rename_open = false;
char s_rename_buf[64];
bool s_rename_open = false;
double s_n64_saved_until = 0;

// A rename modal: true when the user submitted a name. The name field
// takes the keyboard when the modal opens, its text selected, so typing
// replaces it.
bool rename_modal(const char* title, const char* prompt, const char* input_id, char* buf, size_t size, bool* open) {
    // OpenPopup may run only on the frame of the request. It must see the same title and id scope
    // as BeginPopupModal below, or the popup would never appear.
    if (*open) {
        ImGui::OpenPopup(title);
        *open = false;
    }
    bool submitted = false;
    const ImVec2 centre = ImGui::GetMainViewport()->GetCenter();
    // Centred only on appearing, so the user can move the window afterwards.
    ImGui::SetNextWindowPos(centre, ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    if (ImGui::BeginPopupModal(title, nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
        ImGui::TextUnformatted(tr(prompt));
        ImGui::SetNextItemWidth(320);
        // Focus goes to the next widget submitted, so this must stand directly before the text
        // field.
        if (ImGui::IsWindowAppearing()) ImGui::SetKeyboardFocusHere();
        const bool enter = ImGui::InputText(input_id, buf, size,
                                            ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_AutoSelectAll);
        if (ImGui::Button(tr("Cancel"), ImVec2(120, 0))) ImGui::CloseCurrentPopup();
        ImGui::SameLine();
        ImGui::BeginDisabled(buf[0] == 0);
        const bool ok = ImGui::Button("OK", ImVec2(120, 0));
        ImGui::EndDisabled();
        // Enter works even while the OK button is disabled, so the empty name has to be refused
        // here again.
        if ((ok || enter) && buf[0]) {
            submitted = true;
            ImGui::CloseCurrentPopup();
        }
        ImGui::EndPopup();
    }
    // True for the single frame of the submission, so the caller applies the name once.
    return submitted;
}

// The controller-profile buttons of one console's source block.
struct ProfileButtons {
    const char* id;  // ImGui id scope
    bool same_line;  // beside the source combo
    // Null leaves out the save button along with its tooltip.
    void (*save)(LauncherModel*, int);
    double* saved_until;  // null: no saved note
    // A null tip means no tooltip on the delete button; the two labels are required.
    const char *rename_label, *delete_label, *delete_tip;
    const char *modal_title, *prompt, *input_id;
    char* buf;
    bool* open;
    // The routes take the player number counted from 1.
    void (*rename)(LauncherModel*, int, const char*);
    void (*remove)(LauncherModel*, int);
};

void profile_buttons(LauncherModel* m, int p, const ProfileButtons& b) {
    // Read once, so that both disabled sections of the row agree even if a button pressed in
    // between changes the model.
    const bool enabled = gamepad_with_guid(m, p);
    if (b.same_line) ImGui::SameLine();
    // The scope covers the buttons and the modal, which must share it for the popup to be found.
    ImGui::PushID(b.id);
    ImGui::BeginDisabled(!enabled);
    if (b.save) {
        if (ImGui::Button(tr("Save Profile"))) {
            binds_route(b.save, m, p + 1);
            if (b.saved_until) *b.saved_until = ImGui::GetTime() + kSavedNoteSeconds;
        }
        tooltip("Store this controller's mapping, name and deadzone so it comes back next time it is selected");
        ImGui::SameLine();
    }
    if (ImGui::Button(tr(b.rename_label))) {
        // The field starts with the current name, refilled on each opening, so text from a
        // cancelled rename does not return.
        launcher_copy_text(b.buf, 64, m->pad_display_name[p]);
        *b.open = true;
    }
    ImGui::EndDisabled();
    // The note sits between the buttons: the delete button ends the row.
    if (b.saved_until) saved_note(*b.saved_until);
    // The disabled state is closed and reopened around the note, which would otherwise be drawn
    // dimmed.
    ImGui::BeginDisabled(!enabled);
    right_aligned(130);
    if (ImGui::Button(tr(b.delete_label), ImVec2(130, 0))) binds_route(b.remove, m, p + 1);
    if (b.delete_tip) tooltip(b.delete_tip);
    ImGui::EndDisabled();
    // Called on every draw, since ImGui closes a popup that is no longer submitted. It stands
    // outside the disabled section, so an open dialog stays usable if the controller goes away.
    if (rename_modal(tr(b.modal_title), b.prompt, b.input_id, b.buf, 64, b.open))
        binds_route(b.rename, m, p + 1, b.buf);
    ImGui::PopID();
}

// Picks the labels, buffers and routes for the consoles with saved controller profiles; other
// consoles get no buttons. PSX passes no save function, as its bindings block has its own Save
// Profile button.
void console_profile_buttons(LauncherModel* m, int p) {
    const LauncherBindsRoutes& g = glue();
    if (profile_is(m, "snes")) {
        profile_buttons(m, p,
                        {"snes", true, g.save_snes_gamepad, nullptr, "Rename", "Delete Profile",
                         "Forget this controller's saved profile. The mapping in use is not changed.",
                         "Rename Controller", "Display name for this controller:", "##snes_rename_pad",
                         s_snes_rename_buf, &s_snes_rename_open, g.rename_snes_gamepad, g.delete_snes_gamepad});
    } else if (profile_is(m, "n64")) {
        profile_buttons(m, p,
                        {"n64", false, g.save_n64_gamepad, &s_n64_saved_until, "Rename Gamepad", "Delete Gamepad",
                         "Forget this controller's saved mapping, name and deadzone.", "Rename Gamepad",
                         "Display name for this gamepad:", "##n64_rename_pad", s_n64_rename_buf, &s_n64_rename_open,
                         g.rename_n64_gamepad, g.delete_n64_gamepad});
    } else if (profile_is(m, "psx")) {
        // Names are fetched while the stored one is empty, and before the buttons are drawn, so
        // that Rename starts from the fetched name.
        if (gamepad_with_guid(m, p) && !m->pad_display_name[p][0]) binds_route(g.hydrate_psx_pad_names, m);
        profile_buttons(m, p,
                        {"psx", false, nullptr, nullptr, "Rename Gamepad", "Delete Gamepad", nullptr, "Rename Gamepad",
                         "Display name for this gamepad:", "##rename_pad", s_rename_buf, &s_rename_open,
                         g.rename_psx_gamepad, g.delete_psx_gamepad});
    }
}

void source_block(LauncherModel* m, int p) {
    begin_block("cfg_src");
    ImGui::TextColored(col(g_theme->accent2), "%s %d", tr("CONTROLLER - PLAYER"), p + 1);
    // The title may be null, which strstr does not accept, so it is tested first.
    if (m->title && std::strstr(m->title, "Borvik Quarlen"))
        ImGui::TextColored(col(g_theme->accent2), "A = Ice pillars    B = Freeze/Push");
    ImGui::AlignTextToFramePadding();
    dim(tr("Input source"));
    ImGui::SameLine(0, g_theme->pad);
    ImGui::SetNextItemWidth(200);
    if (ImGui::BeginCombo("##csrc", launcher_model_player_src_label(m, p))) {
        draw_source_selectables(m, p);
        ImGui::EndCombo();
    }
    // Must directly follow the combo, because the SNES form continues on the combo's line.
    console_profile_buttons(m, p);
    ImGui::AlignTextToFramePadding();
    dim(tr("Deadzone"));
    ImGui::SameLine(0, g_theme->pad);
    // The slider edits a copy, so the change reaches the settings only through the model's setter.
    int dz = m->settings.deadzone[p];
    ImGui::SetNextItemWidth(240);
    // The range normally ends at 50. A stored 70 widens it to 100 so that it is shown unchanged;
    // once the value is back at 50 or below, the next draw narrows it again. AlwaysClamp also
    // limits typed values.
    if (ImGui::SliderInt("##dz", &dz, 0, dz > 50 ? 100 : 50, "%d%%", ImGuiSliderFlags_AlwaysClamp))
        launcher_model_set_deadzone(m, p, dz);
    end_block();
}

// Player 1's controller is connected (for the "psx" shortcut column).
bool player1_pad_connected(const LauncherModel* m) {
    // Index 0 is player 1; without a controller source there is nothing to look for.
    if (m->settings.player_source[0] != 2) return false;
    for (int i = 0; i < g_pad_count; ++i) {
        // Instance id 0 proves nothing here, as it may simply be unset; such a controller can
        // still be found by its GUID on the next line.
        if (g_pads[i].instance_id != 0 && g_pads[i].instance_id == m->pad_instance_id[0]) return true;
        if (m->settings.pad_guid[0][0] && std::strcmp(m->settings.pad_guid[0], g_pads[i].guid) == 0) return true;
    }
    return false;
}

// Only PSX hides the controller column; the other consoles show it even with nothing connected.
bool shortcut_pad_column(const LauncherModel* m) { return !profile_is(m, "psx") || player1_pad_connected(m); }

// One shortcut row's two buttons (key and controller).
void shortcut_cells(LauncherModel* m, int r, bool pad_column, float key_w, float pad_w, const char* key_listen,
                    const char* pad_listen) {
    ImGui::TableNextColumn();
    // Only a shortcut capture counts, so capturing the binding with the same index does not light
    // up this row. capture_pad then picks which of the two cells is listening.
    const bool row_listening = m->capture_active && m->capture_assist && m->capture_index == r;
    if (cell_button(scancode_text(m->settings.shortcut_keys[r]), "key", key_w, row_listening && !m->capture_pad,
                    key_listen))
        launcher_model_begin_assist_capture(m, r, false);
    // The table was created with one column fewer in this case, so a further cell would spill into
    // the next row.
    if (!pad_column) return;
    ImGui::TableNextColumn();
    // The second buffer is larger because "select + " adds 9 characters to a label of up to 95.
    char label[96], shown[112];
    const LauncherPadCode code = m->settings.shortcut_pads[r];
    settings_pad_label(code, label, sizeof label);
    // On PSX, codes 1 to 999 are single buttons that work with Select held, so code 5 gets the
    // prefix, while 0 and 1000 are shown without it.
    if (profile_is(m, "psx") && code >= 1 && code <= 999)
        std::snprintf(shown, sizeof shown, "select + %s", label);
    else
        std::snprintf(shown, sizeof shown, "%s", label);
    if (cell_button(shown, "pad", pad_w, row_listening && m->capture_pad, pad_listen))
        launcher_model_begin_assist_capture(m, r, true);
}

// One table row per shortcut: its name, then its key and controller cells.
void shortcut_rows(LauncherModel* m, bool pad_column, float cell_w, const char* key_listen, const char* pad_listen) {
    // At most eight rows are drawn, however many shortcuts the game reports.
    for (int r = 0; r < m->shortcut_count && r < 8; ++r) {
        ImGui::TableNextRow();
        // Rows often show equal labels, so the row number has to be part of their ids.
        ImGui::PushID(r);
        ImGui::TableNextColumn();
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted(m->shortcut_names[r] ? m->shortcut_names[r] : "");
        shortcut_cells(m, r, pad_column, cell_w, cell_w, key_listen, pad_listen);
        ImGui::PopID();
    }
}

void shortcut_notes(LauncherModel* m, bool pad_column) {
    if (pad_column && profile_is(m, "psx")) {
        bool single = false;
        for (int r = 0; r < m->shortcut_count && r < 8; ++r)
            single |= m->settings.shortcut_pads[r] >= 1 && m->settings.shortcut_pads[r] <= 999;
        if (single)
            dim("Single-button shortcuts fire with Select held; capture two buttons together for a chord without "
                "Select.");
    } else if (!pad_column) {
        // The column is hidden either because no controller is chosen or because the chosen one is
        // not connected, and the source tells the two apart.
        dim(m->settings.player_source[0] == 2
                ? "Controller shortcuts hidden: Player 1's gamepad is not connected."
                : "Controller shortcuts hidden: set Player 1's input source to a gamepad.");
    }
}

void shortcut_block(LauncherModel* m) {
    begin_block("cfg_assist_binds");
    ImGui::TextColored(col(g_theme->accent2), "%s", m->assist_tools_offered ? "ASSIST SHORTCUTS" : "HOST SHORTCUTS");
    ImGui::SameLine();
    dim(m->assist_tools_offered ? "(global; requires Assist Tools)" : "(keyboard and controller)");
    // Decided once per draw, so that the column count, the header, the cells and the notes all
    // agree.
    const bool pad_column = shortcut_pad_column(m);
    if (ImGui::BeginTable("controller_assist_binds", pad_column ? 3 : 2, ImGuiTableFlags_SizingStretchProp)) {
        ImGui::TableSetupColumn("Action", ImGuiTableColumnFlags_WidthStretch, 1.1f);
        ImGui::TableSetupColumn("Keyboard", ImGuiTableColumnFlags_WidthStretch, 1.0f);
        if (pad_column) ImGui::TableSetupColumn("Controller", ImGuiTableColumnFlags_WidthStretch, 1.0f);
        ImGui::TableHeadersRow();
        // A width of -1 stretches each button to the right edge of its cell, to suit the
        // stretching columns.
        shortcut_rows(m, pad_column, -1, "[ key... ]", "[ button... ]");
        ImGui::EndTable();
    }
    shortcut_notes(m, pad_column);
    if (m->capture_active && m->capture_assist)
        ImGui::TextColored(col(g_theme->bad), "%s", tr("Listening... (Esc cancels, Backspace unbinds)"));
    end_block();
}

const LauncherTexture& card_art(const LauncherModel* m, int p) {
    const LauncherSystemProfile* pr = m->profile;
    // Without a second picture in the profile there is no analog and digital pair to choose from.
    if (!pr || !pr->pad_art[1]) return s_art.pad;
    const bool no_list = pr->pad_mode_count < 1;
    // Mode 2 is digital. A keyboard player also gets the digital picture, but only if the profile
    // has no mode list; with a list, the stored mode alone decides.
    if (m->settings.pad_mode[p] == 2 || (m->settings.player_source[p] == 1 && no_list)) return s_art.digital;
    return s_art.analog;
}

}  // namespace

// Copies the texture ids only. Nothing here frees them, so the owner must keep the textures alive
// while the views are drawn.
void controller_view_set_art(const ControllerArt& art) { s_art = art; }

bool controller_view_automap_running() { return controller_blocks_automap_running(); }

// Stops the auto-map walk only; a capture in progress is not ended here.
void controller_view_escape() { controller_blocks_stop_automap(); }

void controller_view_reset() {
    controller_blocks_reset();
    // Drops requests to open a rename dialog that were not served yet. The name buffers can stay,
    // since they are refilled on opening.
    s_snes_rename_open = s_n64_rename_open = s_rename_open = false;
    s_n64_saved_until = 0;
}

// Must be called inside an open combo; both the player card and the Controller view use it.
// Sources are 0 for none, 1 for keyboard and 2 for a controller.
void draw_source_selectables(LauncherModel* m, int p) {
    const int src = m->settings.player_source[p];
    const bool psx = profile_is(m, "psx");
    if (ImGui::Selectable(tr("None"), src == 0)) {
        launcher_model_set_source(m, p, 0, 0, nullptr, nullptr);
        // The PSX labels depend on the source, so they are refreshed after it has changed.
        if (psx) binds_route(glue().refresh, m);
    }
    // Only player 1 can be given the mouse. Both entries then go through the mouse setter, and the
    // stored mouse flag decides which is marked.
    if (p == 0 && m->mouse_offered) {
        if (ImGui::Selectable(tr("Keyboard + Mouse"), src == 1 && m->settings.mouse_source))
            launcher_model_set_mouse_source(m, 1);
        if (ImGui::Selectable(tr("Keyboard"), src == 1 && !m->settings.mouse_source))
            launcher_model_set_mouse_source(m, 0);
    } else if (ImGui::Selectable(tr("Keyboard"), src == 1)) {
        launcher_model_set_source(m, p, 1, 0, nullptr, nullptr);
        if (psx) binds_route(glue().refresh, m);
    }
    // This list shows every polled controller, including two of the same model, which share a
    // GUID.
    if (profile_is(m, "nes")) {
        for (int i = 0; i < g_pad_count; ++i) {
            const LauncherGamepadInfo& pad = g_pads[i];
            const int stored = m->settings.pad_instance[p];
            // The stored number is the instance id plus 1, so that 0 can mean none: a controller
            // with id 0 is stored as 1. Only with nothing stored does the GUID decide, and then
            // two equal controllers would both be marked.
            const char* guid = m->settings.pad_guid[p];
            const bool selected = src == 2 && (stored ? stored == pad.instance_id + 1
                                                      : guid[0] && pad.guid[0] && std::strcmp(guid, pad.guid) == 0);
            // Equal controllers have equal names, so the index keeps their entries apart.
            ImGui::PushID(i);
            if (ImGui::Selectable(pad.name, selected))
                launcher_model_set_source(m, p, 2, pad.instance_id, pad.name, pad.guid);
            ImGui::PopID();
        }
        if (g_pad_count == 0) {
            ImGui::BeginDisabled();
            ImGui::Selectable(tr("(no gamepad connected)"), false);
            ImGui::EndDisabled();
        }
        return;
    }
    // Every other profile: the polled controllers by GUID, without repeats.
    int shown = 0;
    for (int i = 0; i < g_pad_count && shown < 32; ++i) {
        const LauncherGamepadInfo& pad = g_pads[i];
        // These consoles recognise the stored choice by GUID, so a controller without one could
        // not be matched later and is left out.
        if (!pad.guid[0]) continue;
        bool repeat = false;
        // Compares with earlier entries only, so the first of several equal controllers is the one
        // offered.
        for (int j = 0; j < i && !repeat; ++j) repeat = std::strcmp(g_pads[j].guid, pad.guid) == 0;
        if (repeat) continue;
        ++shown;
        bool taken = false;
        // A controller held by another visible player is listed but cannot be picked. The player's
        // own is skipped in the test, so it stays selectable.
        for (int q = 0; q < launcher_model_visible_player_count(m); ++q)
            taken |= q != p && m->settings.player_source[q] == 2 && std::strcmp(m->settings.pad_guid[q], pad.guid) == 0;
        // An empty or merely generic name is shown as "Controller"; the model still receives the
        // name as polled.
        const char* name = pad.name[0] && std::strcmp(pad.name, "Gamepad") != 0 ? pad.name : "Controller";
        ImGui::PushID(i);
        ImGui::BeginDisabled(taken);
        if (ImGui::Selectable(name, src == 2 && std::strcmp(m->settings.pad_guid[p], pad.guid) == 0)) {
            // The source is set first, because the profile routes work on the player's chosen
            // controller. The refresh comes last, so it picks up what those routes changed.
            launcher_model_set_source(m, p, 2, pad.instance_id, pad.name, pad.guid);
            if (psx) binds_route(glue().apply_psx_pad_profile, m, p);
            if (profile_is(m, "snes")) binds_route(glue().apply_snes_pad_profile, m, p + 1);
            if (psx || profile_is(m, "snes") || profile_is(m, "n64")) binds_route(glue().refresh, m);
        }
        ImGui::EndDisabled();
        ImGui::PopID();
    }
    // Shown when nothing was listed, which includes controllers that are connected but have no
    // GUID.
    if (shown == 0) {
        ImGui::BeginDisabled();
        ImGui::Selectable(tr("(no gamepad connected)"), false);
        ImGui::EndDisabled();
    }
}

void draw_player_panel(LauncherModel* m, const LauncherTheme* th, int player, float width) {
    g_theme = th;
    // Clamped because it indexes the per-player settings; a value of 9 draws player 8.
    const int p = std::clamp(player, 0, 7);
    char id[16];
    // One id per player keeps the combos and buttons of neighbouring cards from clashing.
    std::snprintf(id, sizeof id, "player%d", p);
    imgui_shim::begin_card(id, width, th->pad);
    char title[64];
    std::snprintf(title, sizeof title, "%s %d", tr("PLAYER"), p + 1);
    eyebrow_tracked(title);
    const LauncherTexture& art = card_art(m, p);
    const float inner = ImGui::CalcItemWidth();
    // The full picture box is the default size, so a card without art keeps the same height.
    float w = 120, h = 78;
    if (art.id && art.width > 0 && art.height > 0) {
        // The smaller ratio fits both sides: art of 240 by 100 gives min(0.5, 0.78), so it is
        // drawn 120 by 50. Small art is enlarged in the same way.
        const float scale = std::min(120.0f / float(art.width), 78.0f / float(art.height));
        w = float(art.width) * scale;
        h = float(art.height) * scale;
    }
    // With 200 of inner width and a picture 120 wide it moves 40 to the right; the floor of 0
    // stops a narrow card from pushing it left out of the card.
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, (inner - w) / 2));
    if (art.id)
        ImGui::Image(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(art.id)), ImVec2(w, h));
    else
        ImGui::Dummy(ImVec2(w, h));
    ImGui::Dummy(ImVec2(0, 6 - ImGui::GetStyle().ItemSpacing.y));
    // A profile with its own mode list replaces this simple choice, so the two buttons are left
    // out for it.
    if (m->pad_modes_offered && m->pad_mode_selectable && !(m->profile && m->profile->pad_mode_count > 0)) {
        // Two equal buttons with a gap of 4 between them: 200 of width gives 98 each.
        const float bw = (inner - 4) / 2;
        for (int mode = 1; mode <= 2; ++mode) {
            if (mode == 2) ImGui::SameLine(0, 4);
            const bool on = m->settings.pad_mode[p == 0 ? 0 : 1] == mode;
            ImGui::PushStyleColor(ImGuiCol_Button, col(on ? th->accent : th->control));
            ImGui::PushStyleColor(ImGuiCol_Text, col(on ? th->on_accent : th->text));
            // A keyboard player cannot choose Analog, but D-Pad stays available.
            ImGui::BeginDisabled(mode == 1 && m->settings.player_source[p] == 1);
            if (ImGui::Button(mode == 1 ? "Analog" : "D-Pad", ImVec2(bw, 28))) launcher_model_set_pad_mode(m, p, mode);
            ImGui::EndDisabled();
            ImGui::PopStyleColor(2);
        }
    }
    ImGui::SetNextItemWidth(inner);
    if (ImGui::BeginCombo("##src", launcher_model_player_src_label(m, p))) {
        draw_source_selectables(m, p);
        ImGui::EndCombo();
    }
    ImGui::Dummy(ImVec2(0, 4 - ImGui::GetStyle().ItemSpacing.y));
    // Half the card, or the label's width where a narrow card cuts it.
    const char* configure = tr("Configure");
    const float label_w = ImGui::CalcTextSize(configure).x + 2 * ImGui::GetStyle().FramePadding.x;
    // With an inner width of 200 and a gap of 8 the button is 92 wide, unless its label and
    // padding need more.
    if (ImGui::Button(configure, ImVec2(std::max(inner / 2 - th->gap_small, label_w), 32)))
        launcher_model_open_config(m, p);
    ImGui::SameLine();
    const bool connected = m->settings.player_source[p] != 0;
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // 16 is half the 32 high button beside it, so the dot and the text are centred on the button.
    const ImVec2 dot(at.x + 6, at.y + 16);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    if (connected)
        dl->AddCircleFilled(dot, 5, col32(th->good));
    else
        dl->AddCircle(dot, 5, col32(th->text_dim), 0, 1.5f);
    // Drawn directly: text after a framed button would sit on its baseline.
    const char* state = tr(connected ? "connected" : "not assigned");
    dl->AddText(ImVec2(at.x + 16, at.y + 16 - ImGui::GetTextLineHeight() / 2),
                col32(connected ? th->good : th->text_dim), state);
    // Draw-list output takes no room in the layout, so this reserves the 16 before the text, the
    // text itself and the row's height.
    ImGui::Dummy(ImVec2(16 + ImGui::CalcTextSize(state).x, 32));
    imgui_shim::end_card(th->pad, col32(th->panel), col32(th->border), th->rounding_small);
}

void draw_controller_config_view(LauncherModel* m, const LauncherTheme* th) {
    g_theme = th;
    const int p = std::clamp(m->config_player, 0, 7);
    source_block(m, p);
    // Hidden bindings end the view here, so the shortcut table below is left out as well.
    if (m->bindings_hidden) return;
    ImGui::Dummy(ImVec2(0, th->gap));
    draw_bindings_block(m, p);
    // The names array may be null, and shortcut_rows indexes it without checking, so it is tested
    // here before the block is drawn.
    if (m->shortcut_count >= 1 && m->shortcut_names) {
        ImGui::Dummy(ImVec2(0, th->gap));
        shortcut_block(m);
    }
}

void draw_assist_shortcut_table(LauncherModel* m, const LauncherTheme* th) {
    g_theme = th;
    // The theme is set before this return, but nothing is drawn without shortcuts, not even the
    // heading.
    if (m->shortcut_count < 1 || !m->shortcut_names) return;
    // The model keeps no assist-shortcut switch: the game's rows are host
    // shortcuts.
    ImGui::TextColored(col(th->accent2), "%s", tr("HOST SHORTCUTS"));
    dim(tr("Press a controller button or chord."));
    const bool pad_column = shortcut_pad_column(m);
    const ImGuiTableFlags flags = ImGuiTableFlags_SizingFixedFit | ImGuiTableFlags_RowBg;
    if (ImGui::BeginTable("assist_binds", pad_column ? 3 : 2, flags)) {
        ImGui::TableSetupColumn(tr("Action"), ImGuiTableColumnFlags_WidthFixed, 150);
        ImGui::TableSetupColumn(tr("Keyboard"), ImGuiTableColumnFlags_WidthFixed, 180);
        if (pad_column) ImGui::TableSetupColumn(tr("Controller"), ImGuiTableColumnFlags_WidthFixed, 180);
        ImGui::TableHeadersRow();
        // The 170 wide buttons fit the fixed columns of 180 set above.
        shortcut_rows(m, pad_column, 170, "[ press a key... ]", "[ press a button... ]");
        ImGui::EndTable();
    }
    shortcut_notes(m, pad_column);
    // Resets through the model, which holds these shortcuts in its settings, so no binds route is
    // involved.
    if (ImGui::Button(tr("Reset Host Shortcuts"))) launcher_model_reset_assist_bindings(m);
    if (m->capture_active && m->capture_assist)
        ImGui::TextColored(col(th->bad), "%s", tr("Listening... (Esc cancels, Backspace unbinds)"));
}
