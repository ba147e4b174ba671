/*
 * Draws the netplay pages outside the room (mode choice, sign-in, lobby browser, footer buttons)
 * and the modal dialogs over them, immediate mode, afresh each frame. Data comes from the game's
 * callback table: a page pumps the provider, then reads connection, sign-in and queue state back
 * through it. Clicks either call the provider or an np_ action, or set a flag in the model, and
 * draw_netplay_dialogs turns those flags into open popups. Errors travel the same way, as
 * untranslated text in the model's netplay status that whichever page or dialog is showing
 * translates and draws. np_lobby_auto_switch ties the view to room membership, moving the user
 * into the room page and back to the browser.
 */
#include "launcher/ui/netplay_screens.h"

#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "launcher/i18n.h"
#include "launcher/model.h"
#include "launcher/moderation.h"
#include "launcher/netplay_api.h"
#include "launcher/netplay_ops.h"
#include "launcher/paths.h"
#include "launcher/ui/netplay_chat.h"
#include "launcher/ui/netplay_room.h"
#include "menu/imgui_shim.h"
#include "menu/launcher_theme.h"

namespace {

ImVec4 col(const LauncherColor& c) { return ImVec4(c.r, c.g, c.b, c.a); }
// GetColorU32 multiplies in the current style alpha, so shapes drawn straight to a draw list still
// fade inside BeginDisabled, as the mode cards rely on.
ImU32 col32(const LauncherColor& c) { return ImGui::GetColorU32(col(c)); }
const char* tr(const char* text) { return launcher_i18n_text(text); }

// Null until np_set_flag_drawer is called; np_draw_country_flag then draws nothing and takes no
// space.
NpFlagDrawer s_flag_drawer = nullptr;
// ImGui time at which the mode page first saw sign-in state 1, with 0 meaning the timer is not
// running. Leaving state 1 must set it back to 0, or the next check would count from the old
// start.
double s_quiet_signin_since = 0;
// The same kind of timer for the sign-in page, where it decides when the retry button appears.
double s_signin_waiting_since = 0;
// Message np_host_create leaves for the Host Lobby dialog. It outlives a frame, so
// draw_host_dialog empties it whenever the dialog is closed.
char s_host_create_status[160];

// Gives null both for a missing model and while netplay is marked unavailable, even if the model
// still holds a table. Callers test this one pointer instead of the two fields.
const PlinthLauncherCNetplayCallbacks* table_of(const LauncherModel* m) {
    return (m && m->netplay_available) ? m->netplay : nullptr;
}
// A missing table or callback reads as 0, which the callers here take as "no" or as the idle
// state. Note that `t->member` in the argument is evaluated first, so call sites that may have a
// null table write `t ? t->member : nullptr`.
int query(const PlinthLauncherCNetplayCallbacks* t, int (*fn)(void*)) { return (t && fn) ? fn(t->ctx) : 0; }
// Copies the provider's text into a string at once, so nothing here holds on to the provider's
// pointer. Null and a missing callback both become empty text.
std::string text_of(const PlinthLauncherCNetplayCallbacks* t, const char* (*fn)(void*)) {
    const char* s = (t && fn) ? fn(t->ctx) : nullptr;
    return s ? s : "";
}

void dim_text(const LauncherTheme& th, const char* text) { ImGui::TextColored(col(th.text_dim), "%s", text); }
void wrapped(const LauncherTheme& th, const LauncherColor& c, const char* text, float width) {
    (void)th;
    // ImGui takes the wrap position as an x coordinate inside the window, not as a width, hence
    // the cursor's x is added. At x 20 with width 640 the text wraps at 660.
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + width);
    ImGui::PushStyleColor(ImGuiCol_Text, col(c));
    ImGui::TextUnformatted(text);
    ImGui::PopStyleColor();
    ImGui::PopTextWrapPos();
}

bool starts_with(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

// Clearing lobby_browser_seen makes the next draw_netplay connect and list again. The status has
// to go on starting with "Connecting", because draw_netplay finds it by that prefix to clear it
// once connected or replace it on failure.
void enter_online_browsing(LauncherModel* m) {
    m->netplay_mode = 2;
    m->lobby_browser_seen = false;
    launcher_copy_text(m->netplay_status, sizeof m->netplay_status, "Connecting to lobby server…");
    launcher_model_set_view(m, LAUNCHER_VIEW_NETPLAY);
}

// "Your display": the game's netplay view sizes, when it offers several.
void draw_display_head(LauncherModel* m) {
    // With no choice or a single one there is nothing to pick, and the clamp below needs a count
    // of at least 1 to have a valid range.
    if (m->netplay_view_count < 2) return;
    ImGui::SetNextItemWidth(200);
    // Clamps for display alone: a saved index of 5 with 3 views shows view 2, while the stored
    // setting keeps its value until the user picks an entry.
    const int current = std::clamp(m->settings.netplay_view, 0, m->netplay_view_count - 1);
    const char* preview = m->netplay_views[current] ? m->netplay_views[current] : "";
    if (ImGui::BeginCombo(tr("Your display##netplay_view"), preview)) {
        for (int i = 0; i < m->netplay_view_count; ++i)
            if (ImGui::Selectable(m->netplay_views[i] ? m->netplay_views[i] : "", i == current))
                m->settings.netplay_view = i;
        ImGui::EndCombo();
    }
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", tr("Only changes your view. Other players can use a different size."));
    ImGui::Spacing();
}

// A text field over a fixed buffer, limited to `max_chars` characters.
bool text_field(const char* id, char* buf, size_t size, size_t max_chars, float width, ImGuiInputTextFlags flags = 0) {
    ImGui::SetNextItemWidth(width);
    // InputText's size includes the terminator, hence the + 1: a limit of 63 passes 64, or the
    // buffer's real size when that is smaller. The min is what keeps a generous limit from running
    // past the buffer.
    return ImGui::InputText(id, buf, std::min(size, max_chars + 1), flags);
}

}  // namespace

void draw_netplay_display_head(LauncherModel* m) {
    if (m) draw_display_head(m);
}

void np_set_flag_drawer(NpFlagDrawer drawer) { s_flag_drawer = drawer; }

void np_draw_country_flag(const char* code, float height) {
    if (s_flag_drawer && code && code[0]) s_flag_drawer(code, height);
}

// Lays an invisible button over the card's area for clicks, hover and keyboard focus, then paints
// the card by hand on the window's draw list. The return value is the click for this frame. The id
// scopes the "##card" button, so two cards on one page need different ids.
bool np_mode_card(const LauncherTheme& th, const char* id, const char* title, const char* text, float width,
                  bool featured) {
    ImGui::PushID(id);
    // Two sets of coordinates are kept: screen coordinates for the draw list, and window
    // coordinates for putting the layout cursor back afterwards.
    const ImVec2 p0 = ImGui::GetCursorScreenPos();
    const float x0 = ImGui::GetCursorPosX(), y0 = ImGui::GetCursorPosY();
    const bool clicked = ImGui::InvisibleButton("##card", ImVec2(width, 150));
    const bool hot = ImGui::IsItemHovered() || ImGui::IsItemFocused();
    const ImVec2 p1(p0.x + width, p0.y + 150);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilled(p0, p1, col32(hot ? th.panel_hover : th.panel), 10);
    if (hot)
        dl->AddRect(p0, p1, col32(featured ? th.accent : th.info), 10, 0, 2);
    else
        dl->AddRect(p0, p1, col32(th.border), 10, 0, 1);
    dl->AddText(ImVec2(p0.x + 20, p0.y + 18), col32(featured ? th.accent2 : th.text), title);
    // A null font and size 0 mean the current font at its current size. The wrap width leaves 20
    // on the left and 48 on the right, so a 420 wide card wraps its text at 352.
    dl->AddText(nullptr, 0, ImVec2(p0.x + 20, p0.y + 50), col32(th.text_dim), text, nullptr, width - 48 - 20);
    // The draw list calls do not move the layout cursor, so it is placed by hand: 150 for the card
    // plus a gap of 14.
    ImGui::SetCursorPos(ImVec2(x0, y0 + 164));
    ImGui::PopID();
    return clicked;
}

void draw_netplay_mode_page(LauncherModel* m, const LauncherTheme& th) {
    const PlinthLauncherCNetplayCallbacks* t = table_of(m);
    draw_display_head(m);
    // Pumped before the sign-in state is read below, so the cards and the status line reflect what
    // the provider knows this frame.
    if (t && t->pump) t->pump(t->ctx);
    ImGui::TextColored(col(th.accent2), "%s", tr("NETPLAY"));
    wrapped(th, th.text_dim, tr("How do you want to play? You can change this any time by coming back here."),
            std::min(ImGui::GetContentRegionAvail().x, 760.0f));
    ImGui::Dummy(ImVec2(0, 18));

    const float avail = ImGui::GetContentRegionAvail().x;
    // Wide pages get fixed 420 cards; narrower ones share the width. With 830 available each card
    // is 400, and with the 24 between them the pair spans 824.
    const float w = avail > 900 ? 420 : (avail - 30) / 2;
    // Both cards hang from this saved corner. The first card moves the cursor down, so the second
    // one and the status line are placed from these values, not from wherever the cursor ended up.
    const float top = ImGui::GetCursorPosY(), left = ImGui::GetCursorPosX();
    if (np_mode_card(th, "lan", tr("LAN / Direct IP"),
                     tr("Play with someone on your network, or connect straight to an address they give you. No "
                        "account, no lobby server."),
                     w, false)) {
        // Mode 1 is LAN and direct play. draw_netplay leaves out the online player panel and the
        // server chat for it, and the footer offers Join Direct in place of Automatch.
        m->netplay_mode = 1;
        m->lobby_browser_seen = false;
        m->netplay_status[0] = 0;
        launcher_model_set_view(m, LAUNCHER_VIEW_NETPLAY);
    }

    // Sign-in counts as offered when the provider has all three callbacks and the server itself
    // says so. Otherwise the card describes guest play and leads straight to the browser.
    const bool sign_in = t && t->sign_in_state && t->begin_sign_in && t->sign_in_offered && t->sign_in_offered(t->ctx);
    // The states as used here: 1 in progress, 2 signed in, 3 failed with a reason in
    // sign_in_error. Anything else is treated as not signed in.
    const int state = query(t, t ? t->sign_in_state : nullptr);
    const char* signed_text = "Find players on the lobby server. Sign in with Discord so your name is yours across sessions.";
    const char* text = sign_in ? signed_text
                               : "Find players on the lobby server. This server does not offer sign-in, so you will "
                                 "play as a guest.";
    bool checking = false, card_enabled = true;
    const double now = ImGui::GetTime();
    if (sign_in && state == 1) {
        if (s_quiet_signin_since == 0) s_quiet_signin_since = now;
        // For the first 5 seconds of a check the card is disabled, so a saved sign-in that is
        // about to succeed does not send the user through the sign-in page. After that it can be
        // clicked again, even if the check is still running.
        checking = now - s_quiet_signin_since < 5.0;
        if (checking) {
            text = "Checking your saved sign-in…";
            card_enabled = false;
        }
    } else {
        // Any state other than 1 stops the timer, so a later check gets its full 5 seconds.
        s_quiet_signin_since = 0;
    }
    ImGui::SetCursorPos(ImVec2(left + w + 24, top));
    ImGui::BeginDisabled(!card_enabled);
    if (np_mode_card(th, "online", tr("Online Netplay"), tr(text), w, true)) {
        // A state other than 2 goes to the sign-in page, which forwards to the browser by itself
        // as soon as the state becomes 2.
        if (sign_in && state != 2)
            launcher_model_set_view(m, LAUNCHER_VIEW_SIGN_IN);
        else
            enter_online_browsing(m);
    }
    ImGui::EndDisabled();

    // Starts 40 below the cards' bottom edge, since they are 150 high.
    ImGui::SetCursorPos(ImVec2(left, top + 190));
    if (sign_in && state == 2) {
        dim_text(th, tr("Signed in as"));
        ImGui::SameLine();
        const std::string name = text_of(t, t->signed_in_name).substr(0, 127);
        ImGui::TextColored(col(th.good), "%s", name.c_str());
    } else if (sign_in && state == 1) {
        dim_text(th, checking ? tr("Checking your saved sign-in…")
                              : tr("Still checking your saved sign-in — you can continue as a guest."));
    } else if (sign_in && state == 3) {
        const std::string why = text_of(t, t->sign_in_error);
        char line[512];
        // The translated format must keep both %s: the first takes the dash, the second the
        // reason. With no reason both are empty and the line reads just "Not signed in".
        std::snprintf(line, sizeof line, tr("Not signed in%s%s"), why.empty() ? "" : " — ", why.c_str());
        wrapped(th, th.bad, line, 760);
    }
}

// Pumps and reads the state before drawing, so a finished sign-in leaves for the browser without
// showing this page again. Otherwise it shows either the sign-in button or, in state 1, the
// waiting text with a late retry.
void draw_netplay_signin_page(LauncherModel* m, const LauncherTheme& th) {
    const PlinthLauncherCNetplayCallbacks* t = table_of(m);
    int state = 0;
    if (t) {
        if (t->pump) t->pump(t->ctx);
        state = query(t, t->sign_in_state);
        if (state == 2) return enter_online_browsing(m);
    }
    ImGui::TextColored(col(th.accent2), "%s", tr("SIGN IN"));
    wrapped(th, th.text,
            tr("Signing in with Discord gives you a name that is yours across sessions and devices, on this server "
               "and any other that uses it."),
            640);
    wrapped(th, th.text_dim,
            tr("Online play on this server needs an account. LAN and Direct IP do not — go back and pick those to "
               "play without signing in."),
            640);
    ImGui::Dummy(ImVec2(0, 16));
    const double now = ImGui::GetTime();
    if (state != 1) {
        // Reset whenever no sign-in is running, so the 10 seconds before the retry offer count
        // from the start of the next attempt.
        s_signin_waiting_since = 0;
        // ImGui::Button comes first in the condition because it also draws the button. Putting the
        // callback test in front would make the button vanish when the callback is missing.
        if (ImGui::Button(tr("Sign in with Discord"), ImVec2(240, 40)) && t && t->begin_sign_in) t->begin_sign_in(t->ctx);
        if (state == 3) {
            const std::string why = text_of(t, t ? t->sign_in_error : nullptr);
            if (!why.empty()) wrapped(th, th.bad, why.c_str(), 640);
        }
    } else {
        if (s_signin_waiting_since == 0) s_signin_waiting_since = now;
        ImGui::TextColored(col(th.accent2), "%s", tr("Waiting for Discord…"));
        dim_text(th, tr("Finish signing in on the page that opened in your browser. This screen will move on by itself."));
        if (now - s_signin_waiting_since > 10.0) {
            dim_text(th, tr("Still waiting. If the browser never opened, or you closed the page, start again:"));
            if (ImGui::Button(tr("Retry Discord Sign In"), ImVec2(240, 36)) && t) {
                // Restarting the timer hides the retry button for another 10 seconds, which keeps
                // repeated clicks from starting one sign-in after another.
                s_signin_waiting_since = now;
                if (t->begin_sign_in) t->begin_sign_in(t->ctx);
            }
        }
    }
    ImGui::Dummy(ImVec2(0, 20));
    if (ImGui::Button(tr("Back"), ImVec2(120, 34)) && t) launcher_model_set_view(m, LAUNCHER_VIEW_NETPLAY_MODE);
}

namespace {

// Calls online_count and online_player_at without testing them, so it may be called only when both
// exist; draw_netplay checks that through players_panel. The height is the lobby list's, so that
// the two columns end level.
void draw_online_panel(LauncherModel* m, const LauncherTheme& th, float height) {
    const PlinthLauncherCNetplayCallbacks* t = m->netplay;
    ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0, 0, 0, 0));
    imgui_shim::begin_child("netplay_online", ImVec2(300, height), false);
    const int count = t->online_count(t->ctx);
    ImGui::TextColored(col(th.accent2), "%s", tr("PLAYERS ONLINE"));
    ImGui::SameLine();
    ImGui::TextColored(col(th.text_dim), "%d", count);
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", tr("Players on the lobby server for this game."));
    ImGui::Spacing();
    if (count < 1) {
        dim_text(th, tr("Nobody else is online for this game."));
    } else if (ImGui::BeginTable("netplay_online_table", 2, ImGuiTableFlags_RowBg)) {
        ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(8, 3));
        ImGui::TableSetupColumn(tr("Player"), ImGuiTableColumnFlags_WidthStretch);
        ImGui::TableSetupColumn(tr("Where"), ImGuiTableColumnFlags_WidthFixed, 72);
        for (int i = 0; i < count; ++i) {
            PlinthLauncherCNetplayOnlinePlayer p{};
            // The provider can refuse an index, for instance one past a list that shrank; the row
            // is then left out.
            if (!t->online_player_at(t->ctx, i, &p)) continue;
            // The fixed arrays are filled by the provider, so the last byte of each is forced to 0
            // before any is read as a string.
            p.name[sizeof p.name - 1] = p.account_id[sizeof p.account_id - 1] = 0;
            p.country[sizeof p.country - 1] = p.lobby_name[sizeof p.lobby_name - 1] = 0;
            // Blocked players are hidden, except that the local player's own row stays. The number
            // in the heading comes from the provider and still counts them.
            if (!p.is_self && plinth_moderation_is_blocked(p.account_id)) continue;
            ImGui::TableNextRow(0, 26);
            ImGui::TableNextColumn();
            np_draw_country_flag(p.country, ImGui::GetTextLineHeight());
            const char* name = p.name[0] ? p.name : "Player";
            if (p.is_self) {
                ImGui::TextColored(col(th.accent2), "%s", name);
                ImGui::SameLine();
                dim_text(th, tr("(you)"));
            } else {
                ImGui::TextColored(col(th.text), "%s", name);
                np_player_menu(m, &th, p.account_id, p.name, nullptr);
                if (plinth_moderation_is_ignored(p.account_id)) {
                    ImGui::SameLine();
                    dim_text(th, tr("(ignored)"));
                }
            }
            ImGui::TableNextColumn();
            if (p.in_lobby) {
                if (p.hosting)
                    ImGui::TextColored(col(th.good), "%s", tr("Hosting"));
                else
                    ImGui::TextColored(col(th.text), "%s", tr("In lobby"));
                // IsItemHovered refers to the last item drawn, here whichever of the two texts
                // above was chosen, so the tooltip has to follow them directly.
                if (p.lobby_name[0] && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", p.lobby_name);
            } else {
                dim_text(th, tr("Browsing"));
            }
        }
        ImGui::PopStyleVar();
        ImGui::EndTable();
    }
    // ImGui wants EndChild after every begin, whether or not the child is visible, and the colour
    // pushed before it is popped after it.
    ImGui::EndChild();
    ImGui::PopStyleColor();
}

// Lists the provider's lobbies as rows that can be selected, double-clicked or joined by their own
// button. All three work through selected_lobby, an index into the provider's current list. The
// caller must have checked the table pointer.
void draw_lobby_table(LauncherModel* m, const LauncherTheme& th) {
    const PlinthLauncherCNetplayCallbacks* t = m->netplay;
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(14, 3));
    const ImGuiTableFlags flags =
        ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerH | ImGuiTableFlags_SizingStretchProp;
    // EndTable is called only after a successful BeginTable, but the style variable was pushed
    // before it and has to be popped on this path too.
    if (!ImGui::BeginTable("netplay_lobby_table", 5, flags)) {
        ImGui::PopStyleVar();
        return;
    }
    ImGui::TableSetupColumn(tr("Lobby"), ImGuiTableColumnFlags_WidthStretch);
    ImGui::TableSetupColumn(tr("Players"), ImGuiTableColumnFlags_WidthFixed, 64);
    ImGui::TableSetupColumn(tr("Spectators"), ImGuiTableColumnFlags_WidthFixed, 82);
    ImGui::TableSetupColumn(tr("Latency"), ImGuiTableColumnFlags_WidthFixed, 64);
    ImGui::TableSetupColumn(tr("Join"), ImGuiTableColumnFlags_WidthFixed, 80);
    ImGui::TableHeadersRow();
    const float row_h = 32;
    // Centres a line of text in the row. The 3 is the vertical cell padding pushed above, which
    // already moves the cell's content down: a 16 high line in a 32 high row gives 8 - 3 = 5.
    const float text_pad = (row_h - ImGui::GetTextLineHeight()) / 2 - 3;
    auto centred = [&]() { ImGui::SetCursorPosY(ImGui::GetCursorPosY() + text_pad); };
    const int count = t->lobby_count ? t->lobby_count(t->ctx) : 0;
    if (count <= 0) {
        ImGui::TableNextRow(0, row_h);
        ImGui::TableNextColumn();
        centred();
        ImGui::TextUnformatted(tr("No lobbies yet - host one."));
        // Steps through the other four columns so that the message row is complete. A count of
        // zero or less also skips the loop below.
        for (int c = 0; c < 4; ++c) ImGui::TableNextColumn();
    }
    // The answer depends on the mounted disc and not on a row, so it is asked once for the whole
    // table.
    const bool can_join = launcher_model_netplay_disc_ok(m);
    for (int i = 0; i < count; ++i) {
        PlinthLauncherCNetplayLobby row{};
        if (!t->lobby_at || !t->lobby_at(t->ctx, i, &row)) continue;
        row.lobby_id[sizeof row.lobby_id - 1] = row.name[sizeof row.name - 1] = row.country[sizeof row.country - 1] = 0;
        // The rows reuse the same labels for the selectable and the button, so the index is what
        // gives them separate ImGui ids.
        ImGui::PushID(i);
        ImGui::TableNextRow(0, row_h);
        ImGui::TableNextColumn();
        // Remembered because the selectable moves the cursor below itself. The name and the Join
        // button are placed from this value to land on the same row.
        const float row_top = ImGui::GetCursorPosY();
        // The selectable covers the whole row, so it has to allow overlap or it would swallow
        // clicks meant for the Join button in the last column. Its height is the row's 32 less 3
        // of cell padding above and below.
        if (ImGui::Selectable("##lobby_row", i == m->selected_lobby,
                              ImGuiSelectableFlags_SpanAllColumns | ImGuiSelectableFlags_AllowItemOverlap |
                                  ImGuiSelectableFlags_AllowDoubleClick,
                              ImVec2(0, row_h - 6))) {
            m->selected_lobby = i;
            m->netplay_status[0] = 0;
            // A double click reports twice here: the first press selects the row, the second joins
            // it. The selection must already be set, because np_join_selected gets no index of its
            // own.
            if (ImGui::IsMouseDoubleClicked(0)) np_join_selected(m);
        }
        ImGui::SameLine(0, 0);
        ImGui::SetCursorPosY(row_top + text_pad);
        np_draw_country_flag(row.country, ImGui::GetTextLineHeight());
        const char* suffix = row.linked ? (row.has_password ? "  [DEZ-Erov] [locked]" : "  [DEZ-Erov]")
                                        : (row.has_password ? "  [locked]" : "");
        std::string label = std::string(row.name[0] ? row.name : tr("Unnamed lobby")) + suffix;
        if (label.size() > 95) label.resize(95);
        ImGui::TextUnformatted(label.c_str());
        ImGui::TableNextColumn();
        centred();
        ImGui::Text("%d/%d", row.players, row.max_players);
        ImGui::TableNextColumn();
        centred();
        // Capacity is checked as well as the permission, so a lobby that allows spectators but has
        // no places shows "No" and not "0/0".
        if (!row.spectators_allowed || row.spectator_capacity < 1)
            dim_text(th, tr("No"));
        else
            ImGui::Text("%d/%d", row.spectators, row.spectator_capacity);
        ImGui::TableNextColumn();
        centred();
        // A negative latency stands for "not measured"; 0 is a real value and is printed.
        if (row.latency_ms < 0)
            dim_text(th, "—");
        else
            ImGui::Text("%d ms", row.latency_ms);
        ImGui::TableNextColumn();
        ImGui::SetCursorPosY(row_top + 4);
        // Centres the 64 wide button in what the column offers: with 80 available it moves 8 to
        // the right.
        ImGui::SetCursorPosX(ImGui::GetCursorPosX() + (ImGui::GetContentRegionAvail().x - 64) / 2);
        ImGui::BeginDisabled(!can_join);
        if (ImGui::Button(tr("Join"), ImVec2(64, 24))) {
            m->selected_lobby = i;
            m->netplay_status[0] = 0;
            np_join_selected(m);
        }
        ImGui::EndDisabled();
        ImGui::PopID();
    }
    ImGui::EndTable();
    ImGui::PopStyleVar();
}

}  // namespace

// The order matters: connect if the list has not been loaded, pump, take over errors, then read
// the connection state. Layout is worked out last, because the chat panel depends on being
// connected. Nothing is drawn without a provider.
void draw_netplay(LauncherModel* m, const LauncherTheme& th) {
    const PlinthLauncherCNetplayCallbacks* t = table_of(m);
    if (!t) return;
    draw_display_head(m);
    np_first_browser_frame(m);
    const std::string account = np_signed_in_name(m);
    // Asks for a name when there is neither an account name nor a saved one. name_prompted is set
    // as the dialog opens, so cancelling it does not bring it straight back on the next frame.
    if (account.empty() && !m->settings.player_name[0] && !m->name_dialog_open && !m->name_prompted) {
        m->name_prompted = true;
        m->name_edit[0] = 0;
        m->name_error[0] = 0;
        m->name_dialog_open = true;
    }
    if (!m->lobby_browser_seen) {
        np_connect_and_list(m);
        // Rows are selected by index, and an index into the old list would point at some other
        // lobby in the new one.
        m->selected_lobby = -1;
    }
    if (t->pump) t->pump(t->ctx);
    np_ingest_last_error(m, t);
    // Checked right after the pump, so a match that became ready in this frame is tried at once.
    if (query(t, t->match_ready)) np_try_launch(m);

    const bool connected = query(t, t->is_connected) != 0;
    // The prefix test works in any language because the status is stored in English and translated
    // when drawn.
    if (connected && starts_with(m->netplay_status, "Connecting")) m->netplay_status[0] = 0;
    // Replaces the waiting text once the provider is neither connected nor trying. Waiting for
    // lobby_browser_seen keeps this from firing before a connection has been asked for, and the
    // prefix test keeps other messages from being overwritten.
    if (!connected && !query(t, t->is_connecting) && m->lobby_browser_seen && starts_with(m->netplay_status, "Connecting"))
        launcher_copy_text(m->netplay_status, sizeof m->netplay_status, "Could not reach lobby server.");

    const bool online = m->netplay_mode != 1;
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    // Below 880 the 300 wide panel would squeeze the lobby table, so the list gets the full width
    // instead.
    const bool players_panel = online && t->online_count && t->online_player_at && avail.x >= 880;
    const bool chat = online && t->server_chat_send && t->server_chat_count && t->server_chat_line && connected;
    const float gap = std::max(10.0f, 2 * ImGui::GetStyle().ItemSpacing.y);
    // Reserves the chat's 230, the gap and 2 spare: 600 high with a spacing of 4 leaves 600 - 230
    // - 10 - 2 = 358. In a space of 430 or less, or without chat, 0 lets the list take what
    // remains.
    const float list_h = (chat && avail.y > 430) ? avail.y - 230 - gap - 2 : 0;
    // With 1000 available and the panel shown the list gets 680: 300 for the panel and 20 between
    // them. 0 means the full width.
    const float list_w = players_panel ? avail.x - 300 - 20 : 0;

    ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0, 0, 0, 0));
    imgui_shim::begin_child("netplay_lobbies", ImVec2(list_w, list_h), false);
    ImGui::TextColored(col(th.accent2), "%s", tr("LOBBIES"));
    if (m->netplay_status[0]) ImGui::TextColored(col(th.bad), "%s", tr(m->netplay_status));
    ImGui::Spacing();
    np_push_blocks(m);
    // Reported on each frame the browser is drawn: 2 while browsing online, 1 in LAN mode.
    if (t->set_presence) t->set_presence(t->ctx, online ? 2 : 1);
    draw_lobby_table(m, th);
    ImGui::EndChild();
    ImGui::PopStyleColor();
    if (players_panel) {
        ImGui::SameLine(0, 20);
        draw_online_panel(m, th, list_h > 0 ? list_h : ImGui::GetContentRegionAvail().y);
    }
    if (chat) {
        // Makes the space before the chat equal to `gap`. ImGui adds its spacing before and after
        // the dummy, so a spacing of 4 gives 4 + 2 + 4 = 10, and a spacing of 8 gives 8 + 0 + 8 =
        // 16.
        ImGui::Dummy(ImVec2(0, std::max(0.0f, 10 - 2 * ImGui::GetStyle().ItemSpacing.y)));
        ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0, 0, 0, 0));
        imgui_shim::begin_child("netplay_server_chat", ImVec2(0, 230), false);
        // Adapts the server chat callbacks to the shared chat panel, with the provider's context
        // first. The draft text, the seen marker and the refocus flag are handed over from the
        // model, so they survive from frame to frame.
        const ChatPanelIo io{t->ctx, t->server_chat_send, t->server_chat_count, t->server_chat_line};
        draw_chat_panel(m, &th, io, "server_chat", "SERVER CHAT",
                        "Everyone online for this game sees this \u2014 no history, only what is said while you are "
                        "here.",
                        "Message everyone playing this game\u2026", "Server chat is not available right now.",
                        m->server_chat_input, &m->server_chat_seen, &m->server_chat_refocus);
        ImGui::EndChild();
        ImGui::PopStyleColor();
    }
}

void draw_netplay_name_button(LauncherModel* m) {
    if (!m || !m->netplay_available) return;
    const std::string account = np_signed_in_name(m);
    // The account name wins over the locally saved one, and the prompt text appears only when both
    // are empty.
    const char* label = !account.empty()           ? account.c_str()
                        : m->settings.player_name[0] ? m->settings.player_name
                                                     : tr("Set player name");
    char id[96];
    std::snprintf(id, sizeof id, "%s##np_name", label);
    if (ImGui::Button(id, ImVec2(170, 34))) {
        // The edit buffer is filled on opening, not while the dialog is up, so typing is not
        // overwritten. Clearing the old error belongs to the same fresh start.
        launcher_copy_text(m->name_edit, sizeof m->name_edit, account.empty() ? m->settings.player_name : account.c_str());
        m->name_error[0] = 0;
        m->name_dialog_open = true;
    }
}

// Makes the view follow the provider, so joining, being kicked or losing the room need no view
// change of their own. It acts only when view and membership disagree, which makes it harmless to
// call on every frame.
void np_lobby_auto_switch(LauncherModel* m) {
    if (!m || !m->netplay_available) return;
    const PlinthLauncherCNetplayCallbacks* t = m->netplay;
    // A provider without in_lobby is judged by the model's lobby_is_lan flag. With no table at all
    // the user counts as outside any room.
    const bool in_room = t ? (t->in_lobby ? t->in_lobby(t->ctx) != 0 : m->lobby_is_lan) : false;
    if (in_room && m->view != LAUNCHER_VIEW_LOBBY) {
        launcher_model_set_view(m, LAUNCHER_VIEW_LOBBY);
        g_lobby_settings_synced = false;
    } else if (!in_room && m->view == LAUNCHER_VIEW_LOBBY) {
        m->lobby_is_lan = false;
        // The room's dialog is closed along with the room, so it does not reappear in the next
        // one, and clearing the seen flag below makes the browser fetch a fresh list.
        m->lobby_settings_open = false;
        g_lobby_settings_synced = false;
        launcher_model_set_view(m, LAUNCHER_VIEW_NETPLAY);
        m->lobby_browser_seen = false;
    }
}

// Draws the browser's buttons from x at height r across width w, or a single Actions menu when
// they do not fit. `cta` draws an emphasised button and returns whether it was clicked. The two
// layouts share the lambdas below, so an action behaves the same in both.
void draw_netplay_footer_row(LauncherModel* m, const LauncherTheme& th, float x, float r, float w,
                             bool (*cta)(const char* id, const char* label, float w, float h, bool enabled)) {
    const PlinthLauncherCNetplayCallbacks* t = table_of(m);
    const bool has_automatch = t && t->automatch_offered;
    // Two separate questions: whether the provider knows automatch at all, and whether this server
    // offers it. The tooltips tell them apart.
    const bool supported = has_automatch && t->automatch_offered(t->ctx);
    const int state = query(t, t ? t->automatch_state : nullptr);
    // State 1 is waiting in a queue; 2 and 3 are the two stages of a match offer, which
    // draw_match_found handles. While an offer is pending the button is disabled.
    const bool queued = state == 1, pending = state == 2 || state == 3;
    const int waiting = query(t, t ? t->queue_waiting : nullptr);
    const int seconds = query(t, t ? t->queue_seconds : nullptr);
    char automatch[64];
    if (queued)
        std::snprintf(automatch, sizeof automatch, "⚡ %s %d:%02d", tr("Queued"), seconds / 60, seconds % 60);
    else
        std::snprintf(automatch, sizeof automatch, "⚡ %s", tr("Automatch"));
    // The first true test wins, so the order carries meaning: the queue texts are reached only
    // when automatch is supported and no offer is pending.
    const char* tip = !has_automatch ? "This build has no automatch support yet"
                      : !supported   ? "This lobby server does not offer automatch"
                      : pending      ? "Answer the match offer to continue"
                      : !queued      ? "Queue for a match against anyone else waiting"
                      : waiting >= 1 ? "Others are waiting in this queue - click to leave"
                                     : "Nobody else is waiting yet - click to leave";
    // One button, three results: leave the queue when in one, open the picker when there are
    // several queues to choose from, otherwise join directly.
    auto automatch_action = [&]() {
        if (!t) return;
        if (queued) {
            if (t->leave_queue) t->leave_queue(t->ctx);
        } else if (t->queue_count && t->queue_count(t->ctx) > 1) {
            m->automatch_open = true;
        } else if (t->join_queue) {
            // A non-zero return means failure, the reverse of a yes/no callback. The reason comes
            // from automatch_message, with a general text when that is empty, and success clears
            // an older error.
            if (t->join_queue(t->ctx, "")) {
                const std::string why = text_of(t, t->automatch_message);
                launcher_copy_text(m->netplay_status, sizeof m->netplay_status,
                                   why.empty() ? "Could not join the automatch queue." : why.c_str());
            } else {
                m->netplay_status[0] = 0;
            }
        }
    };
    auto network_settings = [&]() {
        // Reloaded from the provider at each opening, so the dialog starts from the address in use
        // and not from an earlier edit.
        launcher_copy_text(m->lobby_url, sizeof m->lobby_url,
                           text_of(t, t ? t->provider_lobby_url : nullptr).c_str());
        m->network_dialog_open = true;
    };
    const char* refresh_tip = "Reload server lobbies and rescan LAN/Direct IP";
    // The full row needs 190 + 10 + 170 + 10 + 120 = 500 on the left and 190 on the right. At 708
    // the right button starts at 518, which leaves 18 between them; below that the actions move
    // into the popup menu.
    if (w < 708) {
        ImGui::SetCursorPos(ImVec2(x, r));
        if (ImGui::Button(tr("Actions##np_footer"), ImVec2(160, 46))) ImGui::OpenPopup("##netplay_footer_menu");
        if (ImGui::BeginPopup("##netplay_footer_menu")) {
            imgui_shim::begin_child("##np_footer_scroll", ImVec2(220, 168), false, ImGuiWindowFlags_AlwaysVerticalScrollbar);
            if (ImGui::Selectable(tr("Host Lobby"))) np_host_lobby_action(m);
            if (ImGui::Selectable(tr("Network Settings"))) network_settings();
            if (ImGui::Selectable(tr("Refresh"))) np_refresh_action(m);
            if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", tr(refresh_tip));
            if (m->netplay_mode == 1) {
                if (ImGui::Selectable(tr("Join Direct"))) m->join_direct_open = true;
            } else {
                ImGui::BeginDisabled(pending || !supported);
                if (ImGui::Selectable(automatch)) automatch_action();
                ImGui::EndDisabled();
                // Disabled items normally do not count as hovered. The flag lets the tooltip
                // explain why the entry cannot be used.
                if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) ImGui::SetTooltip("%s", tr(tip));
            }
            ImGui::EndChild();
            ImGui::EndPopup();
        }
        return;
    }
    ImGui::SetCursorPos(ImVec2(x, r));
    if (cta("##np_host", tr("Host Lobby"), 190, 46, true)) np_host_lobby_action(m);
    ImGui::SetCursorPos(ImVec2(x + 200, r));
    if (ImGui::Button(tr("Network Settings"), ImVec2(170, 46))) network_settings();
    ImGui::SetCursorPos(ImVec2(x + 380, r));
    if (ImGui::Button(tr("Refresh"), ImVec2(120, 46))) np_refresh_action(m);
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", tr(refresh_tip));
    ImGui::SetCursorPos(ImVec2(x + w - 190, r));
    if (m->netplay_mode == 1) {
        if (ImGui::Button(tr("Join Direct"), ImVec2(190, 46))) m->join_direct_open = true;
    } else {
        if (cta("##np_automatch", automatch, 190, 46, supported && !pending)) automatch_action();
        if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) ImGui::SetTooltip("%s", tr(tip));
        if (queued) {
            char line[32];
            std::snprintf(line, sizeof line, tr("%d waiting"), waiting);
            const float tw = ImGui::CalcTextSize(line).x;
            // Centres the count under the automatch button: a text 70 wide starts 60 in from the
            // button's left edge, 2 below its height of 46.
            ImGui::SetCursorPos(ImVec2(x + w - 190 + (190 - tw) / 2, r + 46 + 2));
            dim_text(th, line);
        }
    }
}

namespace {

void centre_next() {
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    // ImGuiCond_Appearing applies the position only when the window appears, so the user can still
    // drag it. The 0.5 pivot puts the window's centre, not its corner, at the middle of the
    // viewport.
    ImGui::SetNextWindowPos(ImVec2(vp->Pos.x + vp->Size.x / 2, vp->Pos.y + vp->Size.y / 2), ImGuiCond_Appearing,
                            ImVec2(0.5f, 0.5f));
}

// A modal open while its flag is set.
bool begin_modal(const char* title, bool open, float start_width = 0) {
    if (open && !ImGui::IsPopupOpen(title)) ImGui::OpenPopup(title);
    centre_next();
    if (start_width > 0) ImGui::SetNextWindowSize(ImVec2(start_width, 0), ImGuiCond_Appearing);
    if (!ImGui::BeginPopupModal(title, nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return false;
    // CloseCurrentPopup works only between begin and end of the popup, so a dialog whose flag was
    // cleared is begun once more just to be closed. That is why the dialogs have to be called even
    // while their flags are off.
    if (!open) {
        ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
        return false;
    }
    return true;
}

void draw_name_dialog(LauncherModel* m, const LauncherTheme& th) {
    if (!begin_modal("Player Name", m->name_dialog_open)) return;
    const PlinthLauncherCNetplayCallbacks* t = table_of(m);
    bool signed_in = false;
    // The account part appears only when the server offers sign-in. Without it the dialog is just
    // the name field, labelled for a guest.
    if (t && t->sign_in_state && t->sign_in_offered && t->sign_in_offered(t->ctx)) {
        const int state = t->sign_in_state(t->ctx);
        if (state == 2) {
            signed_in = true;
            dim_text(th, tr("Signed in as"));
            ImGui::SameLine();
            std::string name = text_of(t, t->signed_in_name);
            if (name.empty()) name = tr("Signed in");
            ImGui::TextColored(col(th.good), "%s", name.substr(0, 127).c_str());
            const std::string handle = text_of(t, t->signed_in_handle);
            if (!handle.empty()) {
                ImGui::SameLine();
                ImGui::TextColored(col(th.text_dim), "@%s", handle.c_str());
            }
            if (ImGui::Button(tr("Sign out")) && t->sign_out) {
                t->sign_out(t->ctx);
                m->name_error[0] = 0;
            }
        } else if (state == 1) {
            ImGui::TextColored(col(th.accent2), "%s", tr("Waiting for Discord…"));
            wrapped(th, th.text_dim, tr("Finish signing in on the page that opened in your browser, then come back here."),
                    360);
        } else {
            wrapped(th, th.text_dim,
                    tr("Sign in with Discord so your name is yours across sessions. Optional — you can play as a guest."),
                    360);
            if (ImGui::Button(tr("Sign in with Discord"), ImVec2(200, 0)) && t->begin_sign_in) {
                // As with join_queue, non-zero means the start failed. Failures that come later
                // show up as state 3 and are printed below.
                if (t->begin_sign_in(t->ctx)) {
                    const std::string why = text_of(t, t->sign_in_error);
                    launcher_copy_text(m->name_error, sizeof m->name_error,
                                       why.empty() ? "Could not start the sign-in." : why.c_str());
                } else {
                    m->name_error[0] = 0;
                }
            }
            if (state == 3) {
                const std::string why = text_of(t, t->sign_in_error);
                if (!why.empty()) wrapped(th, th.bad, why.c_str(), 360);
            }
        }
        ImGui::Spacing();
        ImGui::Separator();
        ImGui::Spacing();
    }
    dim_text(th, signed_in ? tr("Display name (other players see this)") : tr("Player name"));
    const bool enter = text_field("##player_name", m->name_edit, sizeof m->name_edit, 63, 320,
                                  ImGuiInputTextFlags_EnterReturnsTrue);
    // Has to follow the text field directly, since it asks about the last item. The first change
    // to the text removes the old error.
    if (ImGui::IsItemEdited())
        m->name_error[0] = 0;
    else if (m->name_error[0])
        wrapped(th, th.bad, m->name_error, 320);
    if (ImGui::Button(tr("Cancel"), ImVec2(120, 0))) np_name_cancel(m);
    ImGui::SameLine();
    ImGui::BeginDisabled(!m->name_edit[0]);
    const bool save = ImGui::Button(tr("Save"), ImVec2(120, 0));
    ImGui::EndDisabled();
    // Enter does not pass through the disabled button, so the check for an empty name is repeated
    // for it. The open flag is tested again because the Cancel handling above runs first and may
    // have closed the dialog in this frame.
    if ((save || (enter && m->name_edit[0])) && m->name_dialog_open) np_name_save(m);
    ImGui::EndPopup();
}

void draw_network_dialog(LauncherModel* m, const LauncherTheme& th) {
    if (!begin_modal("Network Settings", m->network_dialog_open, 520)) return;
    const PlinthLauncherCNetplayCallbacks* t = table_of(m);
    dim_text(th, tr("Lobby server URL"));
    const bool enter = text_field("##lobby_server_url", m->lobby_url, sizeof m->lobby_url, 255, 440,
                                  ImGuiInputTextFlags_EnterReturnsTrue);
    if (ImGui::Button(tr("Cancel"), ImVec2(120, 0))) {
        // The field edits the model's copy directly, so cancelling puts the provider's address
        // back.
        launcher_copy_text(m->lobby_url, sizeof m->lobby_url, text_of(t, t ? t->provider_lobby_url : nullptr).c_str());
        m->network_dialog_open = false;
    }
    ImGui::SameLine();
    ImGui::BeginDisabled(!m->lobby_url[0]);
    const bool save = ImGui::Button(tr("Save"), ImVec2(120, 0));
    ImGui::EndDisabled();
    if ((save || enter) && m->lobby_url[0] && m->network_dialog_open) {
        // The provider gets the new address before the settings are saved and the connection is
        // made again, so the reconnect uses it.
        if (t && t->set_lobby_url) t->set_lobby_url(t->ctx, m->lobby_url);
        np_save_network_settings(m);
        np_connect_and_list(m);
        m->network_dialog_open = false;
    }
    ImGui::EndPopup();
}

// Gives "address (label)", or the bare address when the label is empty.
std::string host_ip_label(const LauncherModel::HostIp& e) {
    return e.label[0] ? std::string(e.address) + " (" + e.label + ")" : std::string(e.address);
}

void draw_host_dialog(LauncherModel* m, const LauncherTheme& th) {
    // Runs before begin_modal so that it also covers the frames when the dialog is closed; an old
    // failure message is gone by the next opening.
    if (!m->host_dialog_open) s_host_create_status[0] = 0;
    if (!begin_modal("Host Lobby", m->host_dialog_open, 520)) return;
    const PlinthLauncherCNetplayCallbacks* t = table_of(m);
    dim_text(th, tr("Lobby name"));
    text_field("##host_lobby_name", m->lobby_name, sizeof m->lobby_name, 95, 430);
    if (ImGui::IsItemEdited())
        m->lobby_name_error[0] = 0;
    else if (m->lobby_name_error[0])
        wrapped(th, th.bad, m->lobby_name_error, 430);

    const bool lobby_type = t && t->link_supported && t->link_supported(t->ctx);
    const char* type_note = nullptr;
    if (lobby_type) {
        const char* kStandard = "Standard — 1 console, 2 players";
        const char* kLinked = "DEZ-Erov — 2 consoles, 4 players";
        dim_text(th, tr("Lobby Type"));
        ImGui::SetNextItemWidth(220);
        const bool linked_now = t->link_mode && t->link_mode(t->ctx) == 1;
        if (ImGui::BeginCombo("##host_lobby_kind", tr(linked_now ? kLinked : kStandard))) {
            if (ImGui::Selectable(tr(kStandard), !linked_now) && t->set_link_mode) t->set_link_mode(t->ctx, 0);
            if (ImGui::Selectable(tr(kLinked), linked_now) && t->set_link_mode) t->set_link_mode(t->ctx, 1);
            ImGui::EndCombo();
        }
        // Read again, because a choice in the combo above may have changed the mode in this frame.
        // The seats and the note then match at once.
        const bool linked = t->link_mode && t->link_mode(t->ctx) == 1;
        if (linked) {
            ImGui::SameLine();
            dim_text(th, tr("P1/P2 on console A, P3/P4 on console B"));
        }
        // The lobby type dictates the seats: 4 when linked, 2 otherwise. This repeats each frame,
        // which is why the Max Players combo is disabled whenever a type can be chosen.
        m->room_seats = linked ? 4 : 2;
        type_note = linked ? "(set by lobby type)" : "(one console seats 2)";
        ImGui::Spacing();
    }
    const int limit = launcher_model_netplay_room_max_players(m, m->hosting_lan ? 1 : 0);
    const int online_limit = launcher_model_netplay_room_max_players(m, 0);
    // Comes after the lobby type so that the limit has the last word: 4 seats with a limit of 2
    // become 2. std::clamp needs an ordered range, so the limit must be at least 2.
    m->room_seats = std::clamp(m->room_seats, 2, limit);
    dim_text(th, tr("Max Players"));
    // With a limit of 2 there is nothing to choose, so the combo shows the value without opening.
    const bool combo_off = lobby_type || limit < 3;
    ImGui::BeginDisabled(combo_off);
    ImGui::SetNextItemWidth(140);
    char preview[16];
    std::snprintf(preview, sizeof preview, "%d", m->room_seats);
    if (ImGui::BeginCombo("##host_max_players", preview)) {
        for (int n = 2; n <= limit; ++n) {
            char item[16];
            std::snprintf(item, sizeof item, "%d", n);
            if (ImGui::Selectable(item, n == m->room_seats)) {
                m->room_seats = n;
                if (t && t->set_room_size) {
                    const int r = t->set_room_size(t->ctx, n);
                    // A negative result leaves rollback_allowed as it was; 0 and above is the
                    // answer for the new size, with 0 meaning not allowed.
                    if (r >= 0) m->rollback_allowed = r != 0;
                }
            }
        }
        ImGui::EndCombo();
    }
    ImGui::EndDisabled();
    ImGui::SameLine();
    // Explains a LAN limit lower than the online one. The first line sits beside the combo, the
    // second below it.
    if (m->hosting_lan && !lobby_type && limit < online_limit) {
        char line[96];
        std::snprintf(line, sizeof line, tr("(LAN / Direct IP rooms are %d-player)"), limit);
        dim_text(th, line);
        std::snprintf(line, sizeof line, tr("Host online for up to %d players."), online_limit);
        dim_text(th, line);
    } else if (combo_off) {
        dim_text(th, tr(lobby_type ? type_note : "(this game is 2-player)"));
    } else {
        // Ends the line that SameLine kept open, or the next widget would land beside the combo.
        ImGui::NewLine();
    }

    if (t && t->spectators_allowed && t->set_spectators_allowed && !m->hosting_lan) {
        // The provider holds this setting; the local copy exists for one frame so the checkbox has
        // something to change.
        bool allow = t->spectators_allowed(t->ctx) != 0;
        if (ImGui::Checkbox(tr("Allow Spectators"), &allow)) t->set_spectators_allowed(t->ctx, allow ? 1 : 0);
        ImGui::SameLine();
        char line[64];
        // The 4 is written out here and equals kRoomMaxSpectators in netplay_room.h, so the two
        // have to change together.
        std::snprintf(line, sizeof line, tr("up to %d, on top of the players"), 4);
        dim_text(th, line);
    }

    if (ImGui::BeginTable("##host_lan_conn", 2, ImGuiTableFlags_SizingFixedFit)) {
        ImGui::TableSetupColumn("ip", ImGuiTableColumnFlags_WidthFixed, 300);
        ImGui::TableSetupColumn("port", ImGuiTableColumnFlags_WidthFixed, 120);
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        dim_text(th, tr("Advertised IP Address"));
        ImGui::TableNextColumn();
        dim_text(th, tr("Port"));
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        ImGui::SetNextItemWidth(-1);
        // With one address or none there is nothing to pick, so it is shown as read-only text.
        if (m->host_ip_count < 2) {
            ImGui::InputText("##host_ip", m->host_ip, sizeof m->host_ip, ImGuiInputTextFlags_ReadOnly);
        } else {
            // An address that is not in the list previews the first entry, while host_ip itself
            // stays unchanged until the user picks one.
            int current = 0;
            for (int i = 0; i < m->host_ip_count; ++i)
                if (std::strcmp(m->host_ips[i].address, m->host_ip) == 0) current = i;
            if (ImGui::BeginCombo("##host_ip", host_ip_label(m->host_ips[current]).c_str())) {
                for (int i = 0; i < m->host_ip_count; ++i)
                    if (ImGui::Selectable(host_ip_label(m->host_ips[i]).c_str(), i == current)) {
                        launcher_copy_text(m->host_ip, sizeof m->host_ip, m->host_ips[i].address);
                        // The choice is stored both as the address for this room and as the
                        // preferred one, and both are set before the save.
                        launcher_copy_text(m->preferred_ip, sizeof m->preferred_ip, m->host_ips[i].address);
                        np_save_network_settings(m);
                    }
                ImGui::EndCombo();
            }
        }
        ImGui::TableNextColumn();
        ImGui::SetNextItemWidth(-1);
        ImGui::InputText("##host_port", m->host_port, sizeof m->host_port, ImGuiInputTextFlags_CharsDecimal);
        // True once, when the field loses focus after a change, so the settings are saved per edit
        // and not per keystroke.
        if (ImGui::IsItemDeactivatedAfterEdit()) np_save_network_settings(m);
        ImGui::EndTable();
    }
    dim_text(th, tr("Password (optional)"));
    text_field("##host_password", m->host_password, sizeof m->host_password, 63, 430, ImGuiInputTextFlags_Password);

    if (ImGui::Button(tr("Cancel"), ImVec2(120, 0))) {
        s_host_create_status[0] = 0;
        m->host_dialog_open = false;
    }
    ImGui::SameLine();
    const bool enabled = np_host_create_enabled(m);
    ImGui::BeginDisabled(!enabled);
    if (ImGui::Button(tr("Create Lobby"), ImVec2(150, 0)))
        np_host_create(m, s_host_create_status, sizeof s_host_create_status);
    ImGui::EndDisabled();
    // Asks about the Create button, the last item drawn. It is disabled without the right disc,
    // hence the flag that allows hovering over disabled items.
    if (!launcher_model_netplay_disc_ok(m) && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
        ImGui::SetTooltip("%s", tr("Mount the supported .cue dump for netplay."));
    if (s_host_create_status[0]) ImGui::TextColored(col(th.bad), "%s", tr(s_host_create_status));
    ImGui::EndPopup();
}

void draw_join_dialog(LauncherModel* m, const LauncherTheme& th) {
    // Join does not clear the open flag here, so a refusal can be shown in place through the
    // netplay status. join_password is shared with the Join Direct dialog.
    if (!begin_modal("Join Lobby", m->join_dialog_open)) return;
    text_field(tr("Password"), m->join_password, sizeof m->join_password, 63, 320, ImGuiInputTextFlags_Password);
    if (m->netplay_status[0]) ImGui::TextColored(col(th.bad), "%s", tr(m->netplay_status));
    if (ImGui::Button(tr("Cancel"), ImVec2(120, 0))) m->join_dialog_open = false;
    ImGui::SameLine();
    if (ImGui::Button(tr("Join"), ImVec2(120, 0)) && m->netplay_available) np_join_with_password(m);
    ImGui::EndPopup();
}

void draw_join_direct_dialog(LauncherModel* m, const LauncherTheme& th) {
    if (!begin_modal("Join Direct", m->join_direct_open)) return;
    wrapped(th, th.text,
            tr("Join a LAN/Direct IP lobby by IP (or pick a LAN row from the lobby list after Refresh — hosts announce "
               "via UDP broadcast). The host must create with LAN/Direct IP Only checked and keep the waiting room "
               "open. Use their LAN IP on the same network, or their Public IP with UDP port-forwarded to the host PC. "
               "Online (Ovari) lobbies: join from the server list instead."),
            480);
    text_field(tr("Host IP"), m->direct_host, sizeof m->direct_host, 63, 280);
    text_field(tr("Port"), m->direct_port, sizeof m->direct_port, 15, 160, ImGuiInputTextFlags_CharsDecimal);
    text_field(tr("Password (optional)"), m->join_password, sizeof m->join_password, 63, 280,
               ImGuiInputTextFlags_Password);
    ImGui::Spacing();
    if (m->netplay_status[0]) ImGui::TextColored(col(th.bad), "%s", tr(m->netplay_status));
    if (ImGui::Button(tr("Cancel"), ImVec2(120, 0))) m->join_direct_open = false;
    ImGui::SameLine();
    ImGui::BeginDisabled(!np_join_direct_enabled(m));
    if (ImGui::Button(tr("Join Direct"), ImVec2(140, 0))) np_join_direct(m);
    ImGui::EndDisabled();
    ImGui::EndPopup();
}

void draw_automatch_dialog(LauncherModel* m, const LauncherTheme& th) {
    const PlinthLauncherCNetplayCallbacks* t = table_of(m);
    if (!t) return;
    if (!begin_modal("Automatch", m->automatch_open)) return;
    wrapped(th, th.text,
            tr("Pick a queue. The server owns these settings for the whole match -- both players agreed to them by "
               "queueing here, so neither side can change them once a pair is found."),
            420);
    // Both callbacks are needed to list anything; lacking either, the dialog says there are no
    // queues.
    const int queues = (t->queue_count && t->queue_at) ? t->queue_count(t->ctx) : 0;
    if (queues < 1) ImGui::TextColored(col(th.bad), "%s", tr("This server has no automatch queues."));
    for (int i = 0; i < queues; ++i) {
        PlinthLauncherCNetplayQueue q{};
        if (!t->queue_at(t->ctx, i, &q)) continue;
        q.id[sizeof q.id - 1] = q.label[sizeof q.label - 1] = 0;
        q.description[sizeof q.description - 1] = q.release[sizeof q.release - 1] = 0;
        // Separates the ids, since two queues may carry the same label.
        ImGui::PushID(i);
        if (ImGui::Button(q.label[0] ? q.label : q.id, ImVec2(280, 34)) && t->join_queue) {
            if (t->join_queue(t->ctx, q.id)) {
                const std::string why = text_of(t, t->automatch_message);
                launcher_copy_text(m->netplay_status, sizeof m->netplay_status,
                                   why.empty() ? "Could not join the automatch queue." : why.c_str());
            } else {
                m->netplay_status[0] = 0;
            }
            // Closes on failure as well: the reason sits in the netplay status, which the lobby
            // browser shows above its list.
            m->automatch_open = false;
        }
        if (q.description[0]) dim_text(th, q.description);
        if (q.release[0]) ImGui::TextColored(col(th.text_dim), tr("Release %s"), q.release);
        ImGui::Spacing();
        ImGui::PopID();
    }
    if (ImGui::Button(tr("Cancel"), ImVec2(120, 0))) m->automatch_open = false;
    ImGui::EndPopup();
}

// Does not use begin_modal, because the provider's state opens this popup and not a flag the user
// sets. State 2 asks for an answer; state 3 waits for the other player.
void draw_match_found(LauncherModel* m, const LauncherTheme& th) {
    const PlinthLauncherCNetplayCallbacks* t = table_of(m);
    if (!t) return;
    const int state = t->automatch_state ? t->automatch_state(t->ctx) : 0;
    const bool active = state == 2 || state == 3;
    // match_found_shown makes the popup open once per offer. It holds through the step from state
    // 2 to 3 and is cleared when no offer is active, ready for the next one.
    if (active && !m->match_found_shown) {
        m->match_found_shown = true;
        ImGui::OpenPopup("Match found");
    } else if (!active) {
        m->match_found_shown = false;
    }
    centre_next();
    if (!ImGui::BeginPopupModal("Match found", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return;
    if (!active) {
        ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
        return;
    }
    PlinthLauncherCNetplayMatchOffer offer{};
    // The offer starts zeroed, so when the provider has no details its strings are empty and the
    // general texts are used instead.
    const bool have = t->match_offer && t->match_offer(t->ctx, &offer);
    offer.opponent_name[sizeof offer.opponent_name - 1] = offer.handle[sizeof offer.handle - 1] = 0;
    offer.country[sizeof offer.country - 1] = offer.queue_name[sizeof offer.queue_name - 1] = 0;
    if (have) {
        np_draw_country_flag(offer.country, ImGui::GetTextLineHeight());
        ImGui::TextUnformatted(offer.opponent_name[0] ? offer.opponent_name : tr("Opponent"));
        if (offer.handle[0]) ImGui::TextColored(col(th.text_dim), "@%s", offer.handle);
        ImGui::Spacing();
        if (offer.queue_name[0]) ImGui::TextColored(col(th.text_dim), tr("Queue: %s"), offer.queue_name);
        if (offer.latency_ms < 0)
            dim_text(th, tr("Estimated latency: unknown"));
        else
            ImGui::TextColored(col(th.text_dim), tr("Estimated latency: ~%d ms"), offer.latency_ms);
        ImGui::Spacing();
        if (state == 2)
            ImGui::TextColored(col(offer.seconds_left < 6 ? th.bad : th.text), tr("Auto-declines in %ds"),
                               offer.seconds_left);
    } else {
        ImGui::TextUnformatted(tr("An opponent is ready."));
        ImGui::Spacing();
    }
    if (state == 2) {
        ImGui::Spacing();
        // 1 accepts, 0 declines. Nothing is changed locally; the popup follows the provider's
        // state on a later frame.
        if (ImGui::Button(tr("Accept"), ImVec2(140, 34)) && t->answer_match) t->answer_match(t->ctx, 1);
        ImGui::SameLine();
        if (ImGui::Button(tr("Decline"), ImVec2(140, 34)) && t->answer_match) t->answer_match(t->ctx, 0);
        dim_text(th, tr("Declining or letting this lapse puts you on a short queue cooldown."));
    } else {
        ImGui::TextColored(col(th.accent2), tr("Waiting for %s to accept..."),
                           have && offer.opponent_name[0] ? offer.opponent_name : tr("the other player"));
        ImGui::Spacing();
        dim_text(th, tr("If they decline you go back to the front of the queue, not the back."));
    }
    ImGui::EndPopup();
}

}  // namespace

// To be called on each frame whichever dialog is open, because each one watches its own flag or
// state here and also closes itself here.
void draw_netplay_dialogs(LauncherModel* m, const LauncherTheme& th) {
    if (!m) return;
    draw_name_dialog(m, th);
    draw_network_dialog(m, th);
    draw_host_dialog(m, th);
    draw_join_dialog(m, th);
    draw_join_direct_dialog(m, th);
    draw_automatch_dialog(m, th);
    draw_match_found(m, th);
}
