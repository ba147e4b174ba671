// The Controller view's bindings block in its three forms.
#include "launcher/ui/controller_blocks.h"

#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "launcher/binds_glue.h"
#include "launcher/binds_routes.h"
#include "launcher/capture.h"
#include "launcher/capture_rules.h"
#include "launcher/model.h"
#include "launcher/pad_poll.h"
#include "launcher/ui/controller_view.h"
#include "launcher/ui/controller_widgets.h"

using namespace ctlview;

namespace {

// The next auto-map step to start, or -1 when no walk runs. It moves on as soon as a step's
// capture begins, so during a capture it is one ahead of the button being asked for.
int s_automap_i = -1;
// The zero-based player the walk belongs to. Only that player's grid advances it; another player's
// grid offers Auto Map All instead, which takes the walk over.
int s_automap_player = -1;
// Deadlines on ImGui's clock, in seconds; saved_note draws its text while the clock is below them,
// so 0 means no note.
double s_profile_saved_until = 0;     // "psx" controller profile
double s_kb_profile_saved_until = 0;  // "psx" keyboard profile

// Must equal three columns of kPsxRows, since psx_table reads the bind order at indexes 0 to 23.
constexpr int kPsxButtons = 24;
constexpr int kPsxRows = 8;
constexpr const char* kMapAllSuffix = " \xE2\x80\x94 Map All";

// Null and empty labels both show as unbound, so a cell button never has a blank face.
const char* shown_label(const char* label) { return label && label[0] ? label : "(unbound)"; }

float widest_label(const LauncherModel* m, int count) {
    float widest = 0;
    for (int b = 0; b < count; ++b) widest = std::max(widest, ImGui::CalcTextSize(button_label(m, b)).x);
    return widest;
}

// The player's controller is at rest, or no single controller is heard.
bool controller_at_rest(const LauncherModel* m) {
    const int chosen = launcher_capture_accepted_pad(m, g_pads, g_pad_count);
    // No accepted controller (a negative index) counts as at rest; otherwise a walk would wait for
    // a release that no device could report.
    return chosen < 0 || launcher_input_gamepad_at_rest(chosen);
}

// Shortcut captures share the same capture fields, so they are excluded here; without that, a
// shortcut row's index would light up the binding cell of the same number.
bool binding_capture(const LauncherModel* m) { return m->capture_active && !m->capture_assist; }

// The translated text is itself the format string, so each translation must keep exactly one %d.
// The player is zero-based here and shown from 1.
void heading(const char* format, int player) { ImGui::TextColored(col(g_theme->accent2), tr(format), player + 1); }

void label_cell(const LauncherModel* m, int button, float label_w) {
    ImGui::AlignTextToFramePadding();
    dim(button_label(m, button));
    // The offset is measured from the column's start, so controls line up however long the label
    // is.
    ImGui::SameLine(label_w);
}

// After a click started a controller capture: a controller still held
// must first be let go.
void wait_for_release(LauncherModel* m) {
    // Call this after the capture has begun, because it reads the capture fields. It only ever
    // sets the flag, so a caller wanting a fresh state clears it first.
    if (m->capture_active && m->capture_pad && !controller_at_rest(m)) m->map_all_wait_release = true;
}

// --- "psx" with a controller: its profile's inputs, in walk order -------------

// The PSX tables: eight rows, the walk order down each of three columns
// (the label column and `controls` wide each); cell(button) draws one.
template <class Cell>
void psx_table(const char* id, const LauncherModel* m, float controls, Cell cell) {
    // The label column is never under 90 wide: a widest label of 60 gives 90, one of 100 gives
    // 120.
    const float label_w = std::max(90.0f, widest_label(m, kPsxButtons) + 20);
    if (!ImGui::BeginTable(id, 3, ImGuiTableFlags_SizingFixedFit)) return;
    for (int c = 0; c < 3; ++c) ImGui::TableSetupColumn(nullptr, ImGuiTableColumnFlags_WidthFixed, label_w + controls);
    for (int row = 0; row < kPsxRows; ++row) {
        ImGui::TableNextRow();
        for (int c = 0; c < 3; ++c) {
            // ImGui fills the table row by row while the order runs down the columns, so row 2 of
            // column 1 reads entry 1 * 8 + 2 = 10.
            const int b = kPsxGamepadBindOrder[c * kPsxRows + row];
            ImGui::TableNextColumn();
            // Many cells can show the same text, such as "(unbound)", so the button number keeps
            // their ImGui ids apart.
            ImGui::PushID(b);
            label_cell(m, b, label_w);
            cell(b);
            ImGui::PopID();
        }
    }
    ImGui::EndTable();
}

// Below a PSX table: the map-all walk, the reset and the profile's save
// with its note (before the button, which ends the row).
void psx_footer(LauncherModel* m, int p, void (*save)(LauncherModel*, int), double* saved_until) {
    if (ImGui::Button(tr("Map All Bindings"))) {
        // The walk starts its capture first; the release check then sees whether that capture
        // listens to a controller.
        launcher_model_begin_map_all(m);
        wait_for_release(m);
    }
    ImGui::SameLine();
    // The model's arrays use the zero-based p, while the binds functions called here take the
    // player number from 1.
    if (ImGui::Button(tr("Reset to Defaults"))) launcher_binds_reset_player(m, p + 1);
    saved_note(*saved_until);
    right_aligned(120);
    if (ImGui::Button(tr("Save Profile"), ImVec2(120, 0))) {
        save(m, p + 1);
        *saved_until = ImGui::GetTime() + kSavedNoteSeconds;
    }
}

void psx_pad_block(LauncherModel* m, int p) {
    heading("GAMEPAD BINDINGS - PLAYER %d", p);
    // The controls width is the 140 wide button plus 16 of space before the next column.
    psx_table("psx_pad_binds", m, 140 + 16, [&](int b) {
        const bool listening = binding_capture(m) && m->capture_pad && m->capture_index == b;
        if (cell_button(shown_label(m->pad_labels[p][b]), "pad", 140, listening,
                        m->map_all_wait_release ? "[ release button... ]" : "[ press a button... ]")) {
            // Clicking one cell ends a running walk and drops its old wait. The wait is then set
            // again only if this capture finds the controller still held.
            m->map_all_active = m->map_all_wait_release = false;
            launcher_model_begin_pad_capture(m, b);
            wait_for_release(m);
        }
    });
    psx_footer(m, p, launcher_binds_save_psx_gamepad, &s_profile_saved_until);
    if (binding_capture(m) && m->capture_pad) {
        const char* suffix = m->map_all_active ? kMapAllSuffix : "";
        // While the wait lasts the prompt asks for a release, because the held button is not yet
        // meant as the new binding.
        if (m->map_all_wait_release)
            ImGui::TextColored(col(g_theme->bad), tr("Release Button (Esc cancels, Backspace unbinds)%s"), suffix);
        else
            ImGui::TextColored(col(g_theme->bad), tr("Map an input to %s (Esc cancels, Backspace unbinds)%s"),
                               m->capture_index < kPsxButtons ? button_label(m, m->capture_index) : "?", suffix);
    }
}

// --- "psx" on the keyboard: two keys per input ---------------------------------

const char* slot_label(const LauncherModel* m, int p, int b, int slot) {
    return slot == 0 ? m->key_labels[p][b] : m->alt_key_labels[p][b];
}

// Both an empty label and the literal "(unbound)" count as no key, so unbound slots are not
// reported as repeats of each other.
bool bound(const char* label) { return label[0] && std::strcmp(label, "(unbound)") != 0; }

// How often a key appears among the player's 48 slots (keys compared by
// their labels, one per key).
int key_uses(const LauncherModel* m, int p, const char* label) {
    // The count includes the slot being asked about, so a key used once gives 1 and a real repeat
    // starts at 2.
    int uses = 0;
    for (int b = 0; b < kPsxButtons; ++b)
        for (int slot = 0; slot < 2; ++slot) uses += std::strcmp(slot_label(m, p, b, slot), label) == 0;
    return uses;
}

// The buttons other than this slot that hold the same key, joined by ", ".
void also_bound(const LauncherModel* m, int p, int b, int slot, const char* label, char* out, size_t size) {
    out[0] = 0;
    size_t used = 0;
    for (int other = 0; other < kPsxButtons; ++other) {
        // Only the slot itself is left out, not its whole button: a key held in both slots of one
        // button lists that same button as the other user.
        const bool here = std::strcmp(slot_label(m, p, other, 0), label) == 0 && !(other == b && slot == 0);
        const bool alt = std::strcmp(slot_label(m, p, other, 1), label) == 0 && !(other == b && slot == 1);
        if (!here && !alt) continue;
        // The separator is written only once something is in the buffer, so the list never starts
        // with a comma.
        const int n = std::snprintf(out + used, size - used, "%s%s", used ? ", " : "", button_label(m, other));
        // snprintf returns the length it wanted to write. With 11 bytes left, 10 characters fit
        // beside the terminator and 11 do not, so the list stops there, cut short. This also keeps
        // used below size, so size - used cannot wrap.
        if (n < 0 || size_t(n) >= size - used) {
            out[size - 1] = 0;
            break;
        }
        used += size_t(n);
    }
}

void psx_key_slot(LauncherModel* m, int p, int b, int slot) {
    const char* label = slot_label(m, p, b, slot);
    const bool is_bound = bound(label);
    // The slot must match as well, or both key buttons of the row would show the listening prompt.
    const bool listening = binding_capture(m) && !m->capture_pad && m->capture_index == b && m->capture_slot == slot;
    const bool repeated = is_bound && key_uses(m, p, label) >= 2;
    // An empty alternate is shown as a dimmed dash, since a second key is optional; an empty
    // primary says it is unbound.
    const char* text = is_bound ? label : slot == 1 ? "-" : "(unbound)";
    int colours = 0;
    // A repeated key takes the warning colour before the dim one is considered. A listening slot
    // gets neither, as listening_button sets its own colours.
    if (!listening && (repeated || (slot == 1 && !is_bound))) {
        ImGui::PushStyleColor(ImGuiCol_Text, col(repeated ? g_theme->bad : g_theme->text_dim));
        colours = 1;
    }
    const bool clicked = cell_button(text, slot == 0 ? "primary" : "alternate", 112, listening, "[ press... ]");
    // Pops exactly what was pushed, 0 or 1 entries, to keep ImGui's style stack balanced.
    ImGui::PopStyleColor(colours);
    if (clicked) {
        // Rebinding one slot by hand ends a walk in progress, so the capture does not carry on to
        // the next button.
        m->map_all_active = false;
        launcher_model_begin_capture_slot(m, b, slot);
    }
    // The hover test refers to the last item drawn, so nothing may be drawn between the button and
    // this line. Clearing is held back during a capture, when a mouse button may itself be the
    // wanted input. Code 0 unbinds the slot.
    if (is_bound && !launcher_model_capturing(m) && ImGui::IsItemHovered() && ImGui::IsMouseReleased(1))
        binds_route(launcher_binds_routes().set_button_slot, m, p + 1, b, slot, 0);
    if (ImGui::IsItemHovered()) {
        const char* which = slot == 0 ? "Primary" : "Alternate";
        if (repeated) {
            // A long list is cut to 160 characters by also_bound rather than overrunning.
            char others[161];
            also_bound(m, p, b, slot, label, others, sizeof others);
            ImGui::SetTooltip(
                tr("%s bind: %s\nAlso bound to: %s\nClick to rebind (key or mouse button), right-click to clear"),
                tr(which), label, others);
        } else {
            ImGui::SetTooltip(tr("%s bind: %s\nClick to rebind (key or mouse button), right-click to clear"), tr(which),
                              is_bound ? label : "(unbound)");
        }
    }
}

void psx_key_block(LauncherModel* m, int p) {
    heading("KEYBOARD BINDINGS - PLAYER %d", p);
    ImGui::SameLine(0, 0);
    dim(tr("  (click to rebind, right-click to clear; yellow = bound more than once)"));
    // The controls width is two 112 wide slots, the 6 between them and 16 of space: 246.
    psx_table("psx_key_binds", m, 224 + 6 + 16, [&](int b) {
        psx_key_slot(m, p, b, 0);
        ImGui::SameLine(0, 6);
        psx_key_slot(m, p, b, 1);
    });
    psx_footer(m, p, launcher_binds_save_psx_keyboard, &s_kb_profile_saved_until);
    // The capture can be of a primary or an alternate slot, and the prompt says which; the suffix
    // shows that further buttons follow.
    if (binding_capture(m) && !m->capture_pad)
        ImGui::TextColored(col(g_theme->bad), tr("Map %s to %s (Esc cancels, Backspace unbinds)%s"),
                           tr(m->capture_slot == 1 ? "an alternate key / mouse button" : "a key"),
                           button_label(m, m->capture_index), m->map_all_active ? kMapAllSuffix : "");
}

// --- Every other console: the grid ---------------------------------------------

struct Grid {
    bool table_form;  // the settings' key_binds and pad_binds
    bool pad;         // cells bind controller inputs
    int slots;        // keys per button
    int count;
    int columns;
    // When set, it holds columns * rows entries; grid_of checks that against the count before
    // using it.
    const int32_t* layout;  // cell order, column by column; null: index order
    int rows;
    // The button of cell i: the table fills row by row, the layout lists
    // its buttons column by column.
    int button(int i) const { return layout ? layout[i / columns + (i % columns) * rows] : i; }
    // The button of auto-map step i: down each column in turn.
    int step_button(int i) const { return layout ? layout[i] : i; }
};

Grid grid_of(const LauncherModel* m, int p) {
    // Zeroing leaves layout null and rows 0, which is what the index-order form relies on.
    Grid g{};
    const LauncherSystemProfile* pr = m->profile;
    g.table_form = launcher_binds_settings_table_form(m);
    // The settings' own tables hold one key per button. Otherwise the profile decides, with a
    // missing profile or a count of 0 raised to 1.
    g.slots = g.table_form ? 1 : std::max(1, pr ? int(pr->key_slots) : 0);
    const bool keyboard_only = !g.table_form && !(pr && pr->pad_bindings);
    // Source 2 is a controller. A keyboard-only grid keeps showing keys even when the player has
    // chosen a controller.
    g.pad = !keyboard_only && m->settings.player_source[p] == 2;
    g.count = launcher_model_active_button_count(m, p);
    const float label_w = std::max(70.0f, widest_label(m, g.count) + 20);
    // The cell holds the label, one 160 wide button or two of 118 with 6 between, and 16 of space;
    // it must follow the widths used in grid_cell.
    const float cell_w = g.slots >= 2 ? label_w + 118 + 6 + 118 + 16 : label_w + 160 + 16;
    // A layout is used only if it covers exactly the active buttons, such as 3 by 4 for 12. With
    // any other count, cells would read past the layout or leave buttons out.
    if (pr && pr->bind_layout && pr->bind_layout_columns > 0 &&
        pr->bind_layout_columns * pr->bind_layout_rows == g.count) {
        g.layout = pr->bind_layout;
        g.columns = pr->bind_layout_columns;
        g.rows = pr->bind_layout_rows;
    } else {
        // With a 70 wide label and one key, a cell is 246 wide, so 800 of space gives 3 columns.
        // The lower bound of 1 keeps the table and the division in button() valid.
        g.columns = std::clamp(int(ImGui::GetContentRegionAvail().x / cell_w), 1, 4);
    }
    return g;
}

void grid_cell(LauncherModel* m, int p, const Grid& g, int b) {
    // The device must match too, so a keyboard capture does not light up a controller cell.
    const bool listening = binding_capture(m) && m->capture_index == b && m->capture_pad == g.pad;
    if (g.pad) {
        char label[96];
        // The table form reads codes straight from the settings and turns them into text; the
        // other form uses labels the model already holds.
        if (g.table_form)
            settings_pad_label(m->settings.pad_binds[p][b], label, sizeof label);
        else
            std::snprintf(label, sizeof label, "%s", shown_label(m->pad_labels[p][b]));
        if (cell_button(label, "pad", 160, listening, "[ press a button... ]")) launcher_model_begin_pad_capture(m, b);
    } else if (g.slots >= 2) {
        for (int slot = 0; slot < 2; ++slot) {
            if (slot == 1) ImGui::SameLine(0, 6);
            // The differing ids keep the two buttons apart when both show the same text.
            if (cell_button(shown_label(slot == 0 ? m->key_labels[p][b] : m->alt_key_labels[p][b]),
                            slot == 0 ? "key" : "key2", 118, listening && m->capture_slot == slot,
                            "[ press a key... ]"))
                launcher_model_begin_capture_slot(m, b, slot);
        }
    } else {
        const char* label =
            g.table_form ? scancode_text(m->settings.key_binds[p][b]) : shown_label(m->key_labels[p][b]);
        if (cell_button(label, "key", 160, listening, "[ press a key... ]")) launcher_model_begin_capture(m, b);
    }
}

// One auto-map step a frame, once no capture runs and the controller was
// let go.
void automap_step(LauncherModel* m, const Grid& g, bool at_rest) {
    // Waiting for rest keeps the button that answered one step from also answering the next while
    // it is still held.
    if (launcher_model_capturing(m) || !at_rest) return;
    // The end is noticed only after the last capture has finished. A grid without buttons stops
    // here on the first call.
    if (s_automap_i >= g.count) {
        controller_blocks_stop_automap();
        return;
    }
    const int b = g.step_button(s_automap_i);
    if (g.pad)
        launcher_model_begin_pad_capture(m, b);
    else
        launcher_model_begin_capture(m, b);
    // Advances at the start of the capture, not at its end, so a step that is cancelled or unbound
    // is not asked for again.
    ++s_automap_i;
}

void grid_block(LauncherModel* m, int p) {
    // Runs on each draw before any label is read, so the cells reflect the refreshed bindings.
    binds_route(launcher_binds_routes().refresh, m);
    const Grid g = grid_of(m, p);
    // The settings' tables can hold both kinds of input, so only a console store without
    // controller bindings gets the keyboard heading.
    const bool keyboard_heading = !g.table_form && !(m->profile && m->profile->pad_bindings);
    heading(keyboard_heading ? "KEYBOARD BINDINGS - PLAYER %d" : "INPUT BINDINGS - PLAYER %d", p);
    // The same formula as in grid_of, where it sized the columns; the two must stay equal for the
    // controls to fit.
    const float label_w = std::max(70.0f, widest_label(m, g.count) + 20);
    if (g.count > 0 && ImGui::BeginTable("binds", g.columns)) {
        for (int i = 0; i < g.count; ++i) {
            const int b = g.button(i);
            ImGui::TableNextColumn();
            ImGui::PushID(b);
            label_cell(m, b, label_w);
            grid_cell(m, p, g, b);
            ImGui::PopID();
        }
        ImGui::EndTable();
    }

    // Key steps never wait for a controller, even if one is being held.
    const bool at_rest = !g.pad || controller_at_rest(m);
    if (s_automap_i >= 0 && s_automap_player == p) {
        if (ImGui::Button(tr("Cancel Auto Map")))
            controller_blocks_stop_automap();
        else
            automap_step(m, g, at_rest);
    } else if (ImGui::Button(tr("Auto Map All"))) {
        // Only the start is recorded here; the first capture begins on the next draw, through
        // automap_step.
        s_automap_i = 0;
        s_automap_player = p;
    }
    ImGui::SameLine();
    if (ImGui::Button(tr("Reset to Defaults"))) {
        // The reset must act on the same store the cells were drawn from. The model's function
        // takes the zero-based player, the binds function the number from 1.
        if (g.table_form)
            launcher_model_reset_player_bindings(m, p);
        else
            launcher_binds_reset_player(m, p + 1);
    }
    const bool capturing = launcher_model_capturing(m);
    if (s_automap_i >= 0 && s_automap_player == p) {
        if (g.pad && !at_rest && !capturing) {
            ImGui::TextColored(col(g_theme->bad), "%s", tr("Auto Map - release the controller to continue"));
        } else if (g.count > 0) {
            // The step being captured (the counter has moved past it).
            const int step = std::clamp(capturing ? s_automap_i - 1 : s_automap_i, 0, g.count - 1);
            ImGui::TextColored(col(g_theme->accent), tr("Auto Map %d/%d - press %s%s"), step + 1, g.count,
                               button_label(m, g.step_button(step)), g.pad ? tr(" on the controller") : "");
        }
    } else if (capturing && !m->capture_assist) {
        ImGui::TextColored(col(g_theme->bad), "%s", tr("Listening... (Esc cancels, Backspace unbinds)"));
    }
}

}  // namespace

bool controller_blocks_automap_running() { return s_automap_i >= 0; }

// Ends the walk only; a capture already listening is left running.
void controller_blocks_stop_automap() { s_automap_i = s_automap_player = -1; }

void controller_blocks_reset() {
    controller_blocks_stop_automap();
    s_profile_saved_until = s_kb_profile_saved_until = 0;
}

void draw_bindings_block(LauncherModel* m, int p) {
    begin_block("cfg_binds");
    if (profile_is(m, "psx")) {
        // The controller table needs a stored GUID as well as a controller source; without one the
        // keyboard table is drawn.
        if (gamepad_with_guid(m, p))
            psx_pad_block(m, p);
        else
            psx_key_block(m, p);
    } else {
        grid_block(m, p);
    }
    end_block();
}
