// The netplay room page: seats, spectators, drops, kicks, swaps, the chat
// beside them and the room's dialogs.
#include "launcher/ui/netplay_room.h"

#include <imgui.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "launcher/i18n.h"
#include "launcher/model.h"
#include "launcher/netplay_ops.h"
#include "launcher/paths.h"
#include "launcher/ui/emoji_text.h"
#include "launcher/ui/netplay_chat.h"
#include "launcher/ui/netplay_screens.h"
#include "launcher/ui/netplay_text.h"
#include "menu/imgui_shim.h"
#include "menu/launcher_theme.h"

// Copies the provider's member list into a LobbySnapshot each frame and draws the seat tables and
// dialogs from it, so they agree within that frame. draw_lobby_room pumps the provider first, then
// takes the snapshot. A row dropped on a seat table goes to np_room_drop, which picks a host move,
// a swap request or a seat request. np_host_play pushes rollback, delay and prediction before it
// starts the match. The model keeps edited values and status text between frames; this flag
// records whether the settings dialog has already read the host's values since it was opened.
bool g_lobby_settings_synced = false;

namespace {

// ImGui time until which incoming seat-swap requests are declined.
double s_swap_decline_until = 0;

ImVec4 col(const LauncherColor& c) { return ImVec4(c.r, c.g, c.b, c.a); }
// GetColorU32 also multiplies in the current style alpha, so shapes drawn by hand fade together
// with the widgets around them.
ImU32 col32(const LauncherColor& c) { return ImGui::GetColorU32(col(c)); }

// Takes the array by reference so that N is its real size; a plain pointer does not compile here.
// Text the provider filled up to the last byte loses that byte but can then be read as a C string.
template <size_t N>
void terminate_last(char (&field)[N]) {
    field[N - 1] = '\0';
}

// Calls an argument-less provider query and treats a missing function as the answer 0. The table
// itself must not be null, so callers check np first.
int ask(const PlinthLauncherCNetplayCallbacks* np, int (*query)(void*)) { return query ? query(np->ctx) : 0; }

// Formats into a local buffer as large as the status field, so longer text is cut instead of
// overrunning. The format may be a translated string, so a translation must keep the same
// placeholders in the same order.
void status(LauncherModel* m, const char* format, ...) {
    char text[sizeof m->netplay_status];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    launcher_copy_text(m->netplay_status, sizeof m->netplay_status, text);
}

// Null when there is no model, when netplay is not available, or when no table is set. Callers
// outside the drawing helpers test this one result instead of three conditions.
const PlinthLauncherCNetplayCallbacks* table_of(const LauncherModel* m) {
    return (m && m->netplay_available) ? m->netplay : nullptr;
}

// One seat table's rows: members, presence, first slot number, kind.
struct SeatGroup {
    // Borrowed from the snapshot passed to group_of, as is the presence array, so a group must not
    // outlive that snapshot.
    const PlinthLauncherCNetplayMember* members;
    const bool* present;
    int count;
    // A row's room-wide slot is first_slot + row. With spectators starting at slot 8, row 1 of the
    // spectator table is slot 9 and is labelled S2.
    int first_slot;
    bool spectator;
    const char* prefix;
};

// Any value other than kRoomSpectators yields the seats, so np_room_drop rejects unknown groups
// before calling this.
SeatGroup group_of(const LobbySnapshot& s, int g) {
    if (g == kRoomSpectators)
        return {s.spectators, s.spectator_present, s.spectator_capacity, s.first_spectator_slot, true, "S"};
    return {s.seats, s.seat_present, s.seat_count, 0, false, "P"};
}

// The group holding a slot number: seats first, then spectator places; -1
// when neither does.
int group_holding(const LobbySnapshot& s, int slot) {
    // With 4 seats and 2 spectator places from slot 8, slots 0 to 3 are seats, 8 and 9 are
    // spectator places, and 5 belongs to neither and gives -1.
    if (slot >= 0 && slot < s.seat_count) return kRoomSeats;
    if (s.spectator_capacity > 0 && slot >= s.first_spectator_slot &&
        slot < s.first_spectator_slot + s.spectator_capacity)
        return kRoomSpectators;
    return -1;
}

// Appends to a comma-separated list held in a fixed buffer. The list must already be
// NUL-terminated, and size must be at least 1 because one byte is kept for the NUL.
void append_name(char* list, size_t size, const char* name) {
    std::string joined(list);
    if (!joined.empty()) joined += ", ";
    joined += name;
    // Cutting at a whole character keeps a long list valid UTF-8; a plain byte cut could leave
    // half of a multi-byte name at the end.
    const size_t keep = utf8_whole_prefix(joined.c_str(), joined.size(), size - 1);
    std::memcpy(list, joined.c_str(), keep);
    list[keep] = '\0';
}

}  // namespace

// Rebuilds the whole snapshot from provider calls and keeps nothing from the previous one. Without
// a model or table the result is an empty room with two seats, so callers can still draw or count
// it.
void np_lobby_snapshot(LauncherModel* m, const PlinthLauncherCNetplayCallbacks* np, LobbySnapshot* s) {
    if (!s) return;
    // Clearing the bytes sets each seat to absent and each text to empty. This needs LobbySnapshot
    // to stay plain data, with no members that have constructors.
    std::memset(s, 0, sizeof *s);
    s->seat_count = 2;
    if (!m || !np) return;
    s->is_host = ask(np, np->is_host) != 0;
    const int n = ask(np, np->member_count);

    // Room size comes from the provider when it reports at least 2, and is then remembered in the
    // model. Otherwise the remembered size is used, and only then the model's default for LAN or
    // online rooms.
    int room = np->room_max_players ? np->room_max_players(np->ctx) : 0;
    if (room >= 2)
        m->room_size = room;
    else if (m->room_size >= 1)
        room = m->room_size;
    else
        room = launcher_model_netplay_room_max_players(m, m->lobby_is_lan ? 1 : 0);
    // The clamp keeps the loops over seats inside the fixed arrays. A remembered size of 1 becomes
    // 2 here, while the unclamped room value still decides about linking below.
    s->seat_count = std::clamp(room, 2, kRoomMaxSeats);

    if (ask(np, np->room_has_spectators) != 0) {
        s->spectator_capacity = std::clamp(ask(np, np->spectator_capacity), 0, kRoomMaxSpectators);
        s->first_spectator_slot = np->first_spectator_slot ? np->first_spectator_slot(np->ctx, 0) : 0;
        // Slot 0 is always a player seat, so a spectator range starting below 1 would overlap the
        // seats. The spectator table is dropped instead.
        if (s->first_spectator_slot < 1) s->spectator_capacity = 0;
    }

    // Members arrive in provider order and are placed by their slot number, not by their index. If
    // two report the same place, the later one overwrites the earlier.
    for (int i = 0; np->member_at && i < n; ++i) {
        PlinthLauncherCNetplayMember rec{};
        if (!np->member_at(np->ctx, i, &rec)) continue;
        // The provider's texts are ended before anything reads them, since the name test below and
        // the drawing code treat them as C strings.
        terminate_last(rec.name);
        terminate_last(rec.account_id);
        terminate_last(rec.country);
        if (rec.is_spectator) {
            // Spectator slots are room-wide and the array is zero-based: with the first spectator
            // slot at 8, slot 9 lands in place 1. Slots outside the capacity are skipped.
            const int place = rec.slot - s->first_spectator_slot;
            if (place < 0 || place >= s->spectator_capacity) continue;
            s->spectators[place] = rec;
            // A record with an empty name is stored but counts as an open place, so the presence
            // array, not the record, tells whether somebody sits there.
            s->spectator_present[place] = rec.name[0] != '\0';
        } else if (rec.slot >= 0 && rec.slot < kRoomMaxSeats) {
            // Bounded by the array size, not by seat_count, so a member beyond the current room
            // size can be stored here. The count below and the seat table stop at seat_count.
            s->seats[rec.slot] = rec;
            s->seat_present[rec.slot] = rec.name[0] != '\0';
        }
    }

    for (int i = 0; i < s->seat_count; ++i) {
        if (!s->seat_present[i]) continue;
        ++s->seated_count;
        // The host is never waited for: an unready host adds to seated_count but not to
        // waiting_count or the list of names.
        if (!s->seats[i].ready && !s->seats[i].is_host) {
            ++s->waiting_count;
            append_name(s->waiting_names, sizeof s->waiting_names, s->seats[i].name);
        }
    }

    // Linking needs two consoles with two players each, so it is considered only for rooms of 4 or
    // more. Link mode 1 is enough by itself; otherwise link_supported decides.
    if (room > 3) {
        const int mode = ask(np, np->link_mode);
        s->linked = mode == 1 || ask(np, np->link_supported) != 0;
    }
}

// Carries out a drop of dragged_slot onto a row of group g. A host with move_member moves others
// directly; anyone else can only move themselves, by a swap request for an occupied place or a
// seat request for an open one. It changes only the status text here; new seating appears with a
// later snapshot.
void np_room_drop(LauncherModel* m, const PlinthLauncherCNetplayCallbacks* np, const LobbySnapshot& s,
                  int dragged_slot, int g, int row) {
    if (!m || !np || (g != kRoomSeats && g != kRoomSpectators)) return;
    const SeatGroup target = group_of(s, g);
    if (row < 0 || row >= target.count) return;
    // From here on places are compared and sent as room-wide slots, so a drop between the two
    // tables works the same way as one within a table.
    const int u = target.first_slot + row;
    const int source_g = group_holding(s, dragged_slot);
    // Ends the drop when the dragged slot is in neither table or the row was dropped onto itself.
    // The slot comes from a drag payload and may no longer fit the room.
    if (source_g < 0 || dragged_slot == u) return;
    const SeatGroup source = group_of(s, source_g);
    const int source_row = dragged_slot - source.first_slot;
    // The member may have left while the row was being dragged, in which case there is nobody to
    // move.
    if (!source.present[source_row]) return;
    const PlinthLauncherCNetplayMember& mover = source.members[source_row];
    const bool spectators = source.spectator || target.spectator;
    const bool can_spectate = ask(np, np->host_can_spectate) != 0;

    // The host moves others with move_member. For itself it uses that call only when a spectator
    // place is involved and the host may spectate; its own move between two player seats takes the
    // request path below.
    if (s.is_host && np->move_member && (!mover.is_self || (spectators && can_spectate))) {
        // A nonzero return from move_member, and likewise from request_swap and request_seat
        // below, means the provider refused.
        if (np->move_member(np->ctx, dragged_slot, u) != 0)
            status(m, launcher_i18n_text("Could not move %s to %s%d."), mover.name, target.prefix, row + 1);
        return;
    }
    // Only the member's own row gets past this point, so a guest who drags somebody else's row
    // changes nothing.
    if (!mover.is_self) return;

    const bool occupied = target.present[row];
    const PlinthLauncherCNetplayMember& there = target.members[row];
    // Swapping with a host who holds a player seat would put the host in the spectator table,
    // which matters only when the one asking is a spectator.
    const bool onto_host_seat = !target.spectator && occupied && there.is_host;
    // Stops both ways the host could end up watching: the host dragging itself to a spectator
    // place, or a spectator asking to swap with the seated host. It applies only while
    // host_can_spectate answers 0 or is missing.
    if (spectators && ((s.is_host && target.spectator) || (!s.is_host && source.spectator && onto_host_seat)) &&
        !can_spectate) {
        status(m, "%s", launcher_i18n_text("This room cannot run the match with the host in the spectator table."));
        return;
    }
    // An occupied place is never requested as a seat: it is either asked for as a swap or the drop
    // ends here.
    if (occupied) {
        if (np->request_swap) {
            if (np->request_swap(np->ctx, u) != 0)
                status(m, launcher_i18n_text("Could not ask %s to swap seats."), there.name);
        } else if (spectators) {
            status(m, launcher_i18n_text("%s%d is taken."), target.prefix, row + 1);
        }
        return;
    }
    // A missing request_seat counts as a refusal, so the player still gets a message.
    if (!np->request_seat || np->request_seat(np->ctx, u) != 0)
        status(m, launcher_i18n_text("Could not move to %s%d (seat refused by the host)."), target.prefix, row + 1);
}

// Turns the highest peer latency into an input delay in frames. Rollback uses fixed steps with
// exclusive upper bounds, so 49 ms gives 4 and 50 ms gives 5. Negative latency counts as 0.
int np_auto_input_delay(int latency_ms, bool rollback) {
    const int l = std::max(0, latency_ms);
    if (rollback) {
        if (l < 50) return 4;
        if (l < 80) return 5;
        if (l < 120) return 7;
        if (l < 160) return 8;
        if (l < 200) return 9;
        return 10;
    }
    if (l == 0) return 4;
    // Rounds latency / 33 up and adds 3 spare frames: 33 ms gives 1 + 3 = 4, 34 ms gives 2 + 3 =
    // 5, 100 ms gives 4 + 3 = 7. Capping the first part at 17 keeps the result at 20 or less, the
    // top of the settings field.
    return std::min((l + 32) / 33, 17) + 3;
}

// Pushes the match settings and then asks the provider to start. Settings go first so that they
// are in place when start_match runs; the delay must also precede the prediction, which is
// computed from it.
void np_host_play(LauncherModel* m) {
    const PlinthLauncherCNetplayCallbacks* np = table_of(m);
    if (!np) return;
    if (np->set_rollback) np->set_rollback(np->ctx, m->rollback_allowed ? 1 : 0);

    // Starting at 0 makes negative latencies count as no delay. Spectators are included in the
    // maximum, and the local player is left out.
    int highest = 0;
    const int n = ask(np, np->member_count);
    for (int i = 0; np->member_at && i < n; ++i) {
        PlinthLauncherCNetplayMember rec{};
        if (!np->member_at(np->ctx, i, &rec) || rec.is_self) continue;
        highest = std::max(highest, rec.latency_ms);
    }
    // A manual delay is left as it is; frames_field already sent it to the provider when it was
    // edited.
    if (!m->manual_input_delay && np->set_input_delay) {
        m->input_delay_frames = np_auto_input_delay(highest, m->rollback_allowed);
        np->set_input_delay(np->ctx, m->input_delay_frames);
    }
    if (m->rollback_allowed && !m->manual_input_prediction && np->set_input_prediction) {
        // Prediction is the delay plus 4, at least 6 and at most 16: delay 2 gives 6, delay 7
        // gives 11, delay 13 gives 17 and is cut to 16. The delay may be the automatic value from
        // above or the manual one.
        const int window = m->input_delay_frames < 3 ? 6 : m->input_delay_frames + 4;
        m->input_prediction_frames = std::min(window, 16);
        np->set_input_prediction(np->ctx, m->input_prediction_frames);
    }
    if (np->set_prestart_flag)
        np->set_prestart_flag(np->ctx, (np->prestart_query && np->prestart_query(np->ctx) != 0) ? 0 : 1);

    // A missing start_match is treated like a refused start. Nonzero means refusal, and the
    // model's settings are handed over by address.
    if (!np->start_match || np->start_match(np->ctx, &m->settings) != 0) {
        status(m, "%s",
               launcher_i18n_text(
                   "Could not start lobby (need at least two players, or server rejected start)."));
        return;
    }
    // Removes the text of an earlier failed attempt before launching.
    m->netplay_status[0] = '\0';
    // The match may be ready at once or only later. In the second case draw_lobby_room checks
    // match_ready again each frame and launches from there.
    if (ask(np, np->match_ready) != 0)
        np_try_launch(m);
    else
        status(m, "%s", launcher_i18n_text("Starting match…"));
}

// Takes its own snapshot because the footer is computed apart from the page. Without a provider it
// returns no host, no play and no tooltip.
RoomFooterState np_room_footer_state(LauncherModel* m) {
    RoomFooterState f{false, false, nullptr};
    const PlinthLauncherCNetplayCallbacks* np = table_of(m);
    if (!np) return f;
    LobbySnapshot s;
    np_lobby_snapshot(m, np, &s);
    f.is_host = s.is_host;
    // Members missing the lobby's mods come from the mods table, which this
    // launcher never holds: only the seated count gates PLAY.
    f.can_play = s.seated_count >= 2;
    // The tooltip stays null while play is possible, so a caller must check it before showing it.
    if (!f.can_play) f.play_tooltip = launcher_i18n_text("Waiting for another player to join");
    return f;
}

// The local room state is reset even when no provider is present, so the page can always be left.
void np_leave_lobby(LauncherModel* m) {
    if (!m) return;
    m->lobby_is_lan = false;
    m->lobby_settings_open = false;
    // Forgets the remembered size; otherwise np_lobby_snapshot could use this room's size for the
    // next one when the provider reports none.
    m->room_size = 0;
    const PlinthLauncherCNetplayCallbacks* np = table_of(m);
    if (np && np->leave_lobby) np->leave_lobby(np->ctx);
    launcher_model_set_view(m, LAUNCHER_VIEW_NETPLAY);
    // Cleared after the view change, so it is false on return whatever the view change does with
    // it.
    m->lobby_browser_seen = false;
}

void np_open_lobby_settings(LauncherModel* m) {
    if (!m) return;
    // Makes the dialog read the provider's values again on its next frame; without this a host
    // would see what the model held from an earlier opening.
    g_lobby_settings_synced = false;
    m->lobby_settings_open = true;
}

// ---- Drawing ----

namespace {

// Drag source and drop target must use the same type name, or ImGui does not offer the payload to
// the row.
constexpr const char* kDragPayload = "NETPLAY_MEMBER_SLOT";

void dim_text(const LauncherTheme& t, const char* text) { ImGui::TextColored(col(t.text_dim), "%s", text); }

// The text goes through a "%s" format, so a percent sign in a player's name or status cannot be
// taken as a placeholder.
void wrapped_colored(const LauncherColor& c, const char* text) {
    ImGui::PushStyleColor(ImGuiCol_Text, col(c));
    ImGui::TextWrapped("%s", text);
    ImGui::PopStyleColor();
}

// Text centred vertically in a row of height h that starts at row_y.
void centre_in_row(float row_y, float h) {
    ImGui::SetCursorPosY(row_y + (h - ImGui::GetTextLineHeight()) / 2);
}

// Draws three short lines centred in the 28 by 42 handle: x runs from 7 to 21, and y is 17, 21 and
// 25. They are only painted; the button drawn before them takes the mouse.
void draw_grip(const ImVec2& p, const LauncherColor& c) {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const float x0 = p.x + 7, y0 = p.y + 21 - 4;
    for (int i = 0; i < 3; ++i)
        dl->AddLine(ImVec2(x0, y0 + 4.0f * i), ImVec2(x0 + 14, y0 + 4.0f * i), col32(c), 1.5f);
}

// The kick mark: the boot emoji when a sprite can show it, else a cross.
const char* kick_glyph() {
    // Static so that the returned pointer stays valid after the call. The next call rewrites the
    // string, so the pointer must not be kept across calls.
    static std::string glyph;
    const char* boot = "\xF0\x9F\xA5\xBE";  // U+1F97E
    glyph = emoji_display(boot, 32);
    // Text that comes back unchanged means no sprite replaced the emoji, and the cross is used
    // instead.
    if (glyph == boot) glyph = "\u00D7";
    return glyph.c_str();
}

// Draws a real button only when the local player is host, the member is not, and the provider can
// kick. Otherwise it paints a faint look-alike of the same size, with a tooltip giving the reason.
void kick_cell(const LauncherTheme& t, const PlinthLauncherCNetplayCallbacks* np,
               const LobbySnapshot& s, const SeatGroup& g, int row, int slot) {
    const bool occupied = g.present[row];
    const PlinthLauncherCNetplayMember& member = g.members[row];
    const char* glyph = kick_glyph();
    if (occupied && !member.is_host && s.is_host && np->kick) {
        char label[32];
        std::snprintf(label, sizeof label, "%s##kick", glyph);
        // Sends the room-wide slot, not the table row, since both tables start their rows at 0.
        if (ImGui::Button(label, ImVec2(34, 34))) np->kick(np->ctx, slot);
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", launcher_i18n_text("Kick player"));
        return;
    }
    const ImVec2 p = ImGui::GetCursorScreenPos();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRect(p, ImVec2(p.x + 34, p.y + 34), col32(t.border), 4.0f);
    const ImVec2 size = ImGui::CalcTextSize(glyph);
    dl->AddText(ImVec2(p.x + (34 - size.x) / 2, p.y + (34 - size.y) / 2), ImGui::GetColorU32(ImVec4(t.text_dim.r, t.text_dim.g, t.text_dim.b, t.text_dim.a * 0.5f)),
                glyph);
    // Draw-list shapes take up no layout space and cannot be hovered, so this empty item reserves
    // the cell and gives the tooltip something to attach to.
    ImGui::Dummy(ImVec2(34, 34));
    // The first reason that applies wins, so a guest always reads that only the host can kick. The
    // last text is reached when the host looks at another member and the provider has no kick
    // function.
    const char* why = !s.is_host                 ? "Only the host can kick"
                      : !occupied                ? (g.spectator ? "Open seat" : "Open slot")
                      : member.is_host           ? "Cannot kick the host"
                                                 : "Kick unavailable";
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) ImGui::SetTooltip("%s", launcher_i18n_text(why));
}

// Draws rows r0 up to but not including r1 of one group. The linked layout uses this to split the
// seats over two tables while labels and slots still count through the whole group.
void draw_seat_table(LauncherModel* m, const LauncherTheme& t, const PlinthLauncherCNetplayCallbacks* np,
                     const LobbySnapshot& s, const char* table_id, const char* header, int gi, int r0, int r1) {
    const SeatGroup g = group_of(s, gi);
    if (header) dim_text(t, launcher_i18n_text(header));
    if (!ImGui::BeginTable(table_id, 6,
                           ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerH | ImGuiTableFlags_SizingStretchProp))
        return;
    ImGui::TableSetupColumn("##move", ImGuiTableColumnFlags_WidthFixed, 32);
    ImGui::TableSetupColumn(launcher_i18n_text("Slot"), ImGuiTableColumnFlags_WidthFixed, 40);
    ImGui::TableSetupColumn(launcher_i18n_text(g.spectator ? "Spectator" : "Player"), ImGuiTableColumnFlags_WidthStretch);
    ImGui::TableSetupColumn(launcher_i18n_text("Status"), ImGuiTableColumnFlags_WidthFixed, 100);
    ImGui::TableSetupColumn(launcher_i18n_text("Latency"), ImGuiTableColumnFlags_WidthFixed, 72);
    ImGui::TableSetupColumn(launcher_i18n_text("Kick"), ImGuiTableColumnFlags_WidthFixed, 56);
    ImGui::TableHeadersRow();
    // A drop is only noted while the rows are drawn, and carried out after the table has ended.
    int drop_slot = -1, drop_row = -1;
    for (int r = r0; r < r1 && r < g.count; ++r) {
        const int u = g.first_slot + r;
        const PlinthLauncherCNetplayMember& member = g.members[r];
        const bool occupied = g.present[r];
        // The widgets below use the same labels in each row, so the row number is needed to keep
        // their ImGui ids apart.
        ImGui::PushID(r);
        ImGui::TableNextRow(0, 42);
        ImGui::TableSetColumnIndex(0);
        const float row_y = ImGui::GetCursorPosY();

        // The whole row takes drops.
        ImGui::Selectable("##member_row_drop", false,
                          ImGuiSelectableFlags_SpanAllColumns | imgui_shim::kSelectableAllowOverlap, ImVec2(0, 42));
        if (ImGui::BeginDragDropTarget()) {
            if (const ImGuiPayload* payload = ImGui::AcceptDragDropPayload(kDragPayload)) {
                // The size is checked before the copy, so a payload of another shape is ignored
                // instead of being read as a slot number.
                if (payload->DataSize == int(sizeof(int))) {
                    std::memcpy(&drop_slot, payload->Data, sizeof(int));
                    drop_row = r;
                }
            }
            ImGui::EndDragDropTarget();
        }

        // The selectable moved the cursor below the row; going back lets the handle be drawn over
        // it in the same 42 pixels.
        ImGui::SetCursorPosY(row_y);
        // Mirrors who can act in np_room_drop: a host that can move members may drag any occupied
        // row, others only their own, and only if a seat or swap request exists.
        const bool draggable = occupied && ((s.is_host && np->move_member) ||
                                            (member.is_self && (np->request_seat || np->request_swap)));
        const ImVec2 grip = ImGui::GetCursorScreenPos();
        ImGui::InvisibleButton("##member_drag_handle", ImVec2(28, 42));
        draw_grip(grip, draggable ? t.text_dim : t.border);
        if (draggable) {
            if (ImGui::IsItemHovered()) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
            if (ImGui::BeginDragDropSource()) {
                // ImGui copies the payload, so the address of the loop variable is enough. It
                // carries the room-wide slot, which np_room_drop maps back to a table.
                ImGui::SetDragDropPayload(kDragPayload, &u, sizeof u);
                ImGui::Text("%s%d", g.prefix, r + 1);
                ImGui::TextUnformatted(member.name);
                ImGui::TextColored(col(t.good), "%s",
                                   launcher_i18n_text(member.is_host ? "Host" : g.spectator ? "Watching" : "Connected"));
                ImGui::EndDragDropSource();
            }
        }

        ImGui::TableSetColumnIndex(1);
        centre_in_row(row_y, 42);
        ImGui::Text("%s%d", g.prefix, r + 1);

        ImGui::TableSetColumnIndex(2);
        centre_in_row(row_y, 42);
        if (occupied) {
            np_draw_country_flag(&t, member.country);
            netplay_text_colored(col(t.text), member.name, sizeof member.name);
            // The menu attaches to the item drawn last, so it must directly follow the name. Null
            // stands for no message, which leaves out the report entry.
            if (!member.is_self) np_player_menu(m, &t, member.account_id, member.name, nullptr);
        } else {
            dim_text(t, launcher_i18n_text(g.spectator ? "Open seat" : "Open slot"));
        }

        ImGui::TableSetColumnIndex(3);
        centre_in_row(row_y, 42);
        if (occupied) {
            if (member.is_host)
                ImGui::TextColored(col(t.good), "%s", launcher_i18n_text("Host"));
            else if (g.spectator)
                dim_text(t, launcher_i18n_text("Watching"));
            else
                ImGui::TextColored(col(t.good), "%s", launcher_i18n_text("Connected"));
            // Refers to the status text just drawn, whichever of the three branches drew it.
            if (ImGui::IsItemHovered()) {
                if (g.spectator)
                    ImGui::SetTooltip("%s", launcher_i18n_text("Runs the match in sync. Its controllers do not reach the game."));
                else if (member.bios_known)
                    ImGui::SetTooltip(launcher_i18n_text("BIOS: %s%s"), member.uses_open_bios ? "OpenBIOS" : "SCPH-1001",
                                      member.has_bios_dump ? "" : launcher_i18n_text(" (no SCPH dump)"));
            }
        } else {
            dim_text(t, launcher_i18n_text("Waiting"));
        }

        ImGui::TableSetColumnIndex(4);
        centre_in_row(row_y, 42);
        // The player's own row and a negative latency both show a dash, so 0 ms appears only as a
        // reported value for somebody else.
        if (occupied && !member.is_self && member.latency_ms >= 0)
            ImGui::Text("%d ms", member.latency_ms);
        else
            dim_text(t, "\u2014");

        ImGui::TableSetColumnIndex(5);
        // Four pixels centre the 34-pixel kick cell in the 42-pixel row: (42 - 34) / 2 = 4.
        ImGui::SetCursorPosY(row_y + 4);
        kick_cell(t, np, s, g, r, u);
        ImGui::PopID();
    }
    ImGui::EndTable();
    // Runs after EndTable so that no provider call changes the room halfway through the rows. Only
    // one drop is handled, the one noted last.
    if (drop_row >= 0) np_room_drop(m, np, s, drop_slot, gi, drop_row);
}

void draw_lobby_seats(LauncherModel* m, const LauncherTheme& t, const PlinthLauncherCNetplayCallbacks* np,
                      const LobbySnapshot& s) {
    // An ordinary room gets one table, with a heading only when a spectator table will follow it.
    // A linked room gets two tables cut from the same seat group, so the second starts at P3.
    if (!s.linked) {
        draw_seat_table(m, t, np, s, "lobby_players", s.spectator_capacity >= 1 ? "Players" : nullptr, kRoomSeats, 0,
                        s.seat_count);
    } else {
        ImGui::TextColored(col(t.accent), "%s", launcher_i18n_text("DEZ-Erov lobby"));
        ImGui::SameLine(0, 0);
        dim_text(t, launcher_i18n_text(" \u2014 two linked consoles, 2 players each"));
        draw_seat_table(m, t, np, s, "lobby_players_a", "Console A \u2014 Players 1 & 2", kRoomSeats, 0, 2);
        ImGui::Spacing();
        draw_seat_table(m, t, np, s, "lobby_players_b", "Console B \u2014 Players 3 & 4", kRoomSeats, 2,
                        std::min(s.seat_count, 4));
        // Console B counts as empty when neither seat 2 nor seat 3 is taken, or when the room is
        // too small to have them.
        const bool b_empty = s.seat_count < 3 || (s.seat_count == 3 && !s.seat_present[2]) ||
                             (!s.seat_present[2] && !s.seat_present[3]);
        if (b_empty)
            dim_text(t, launcher_i18n_text(
                            "Console B is empty \u2014 the match will start as a standard 2-player race."));
    }
    if (s.spectator_capacity >= 1) {
        ImGui::Spacing();
        draw_seat_table(m, t, np, s, "lobby_spectators", "Spectators", kRoomSpectators, 0, s.spectator_capacity);
        for (int i = 0; i < s.spectator_capacity; ++i) {
            if (!s.spectator_present[i] || !s.spectators[i].is_host) continue;
            ImGui::PushStyleColor(ImGuiCol_Text, col(t.text_dim));
            ImGui::TextWrapped("%s", launcher_i18n_text(
                                         s.spectators[i].is_self
                                             ? "You are hosting from the spectator table: you keep save states and "
                                               "the host controls; your controller is not in the game."
                                             : "The host is spectating and still runs the match."));
            ImGui::PopStyleColor();
            // A room has one host, so the search ends at the first one found among the spectators.
            break;
        }
    }
}

// Shows another player's swap request as a modal and sends the answer back. It runs each frame,
// because a request can also vanish on the provider's side while the modal is open.
void draw_swap_prompt(const LauncherTheme& t, const PlinthLauncherCNetplayCallbacks* np, const LobbySnapshot& s) {
    if (!np->incoming_swap) return;
    char name[64] = {};
    int from = -1;
    const bool asked = np->incoming_swap(np->ctx, name, sizeof name, &from) != 0;
    name[sizeof name - 1] = '\0';
    const char* title = "Swap seats?";
    if (!asked) {
        // With no request pending, a modal left open from an earlier frame is closed here. Closing
        // works only between Begin and End, and Begin returns false when nothing is open.
        if (ImGui::BeginPopupModal(title, nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
            ImGui::CloseCurrentPopup();
            ImGui::EndPopup();
        }
        return;
    }
    const double now = ImGui::GetTime();
    // Within the decline period a new request is answered with 0 at once and the modal is never
    // opened.
    if (now < s_swap_decline_until) {
        if (np->answer_swap) np->answer_swap(np->ctx, 0);
        return;
    }
    if (!ImGui::IsPopupOpen(title)) ImGui::OpenPopup(title);
    if (!ImGui::BeginPopupModal(title, nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return;
    ImGui::Text(launcher_i18n_text("%s wants to swap seats with you."), name[0] ? name : launcher_i18n_text("Another player"));
    char where[160];
    // A slot at or above the first spectator slot is a spectator place: with that slot at 8, slot
    // 9 reads S2. Player slots are shown as slot + 1, so slot 1 reads P2.
    if (from >= 0 && s.first_spectator_slot >= 1 && from >= s.first_spectator_slot)
        std::snprintf(where, sizeof where,
                      launcher_i18n_text("They are watching from S%d; you would move there and they would take your seat."),
                      from - s.first_spectator_slot + 1);
    else
        std::snprintf(where, sizeof where, launcher_i18n_text("They are in P%d; you would move there."), from + 1);
    dim_text(t, where);
    if (ImGui::Button(launcher_i18n_text("Swap"), ImVec2(120, 0))) {
        if (np->answer_swap) np->answer_swap(np->ctx, 1);
        ImGui::CloseCurrentPopup();
    }
    ImGui::SameLine();
    if (ImGui::Button(launcher_i18n_text("Keep my seat"), ImVec2(140, 0))) {
        if (np->answer_swap) np->answer_swap(np->ctx, 0);
        // Choosing to keep the seat also declines further requests for 30 seconds of ImGui time;
        // draw_lobby_room shows the countdown.
        s_swap_decline_until = now + 30.0;
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
}

// The id carries a visible question mark and a hidden part after ##, which keeps several marks in
// one dialog apart. Clicking does nothing; the tip shows on hover.
void help_mark(const char* id, const char* tip) {
    const float h = ImGui::GetFrameHeight();
    ImGui::Button(id, ImVec2(h, h));
    if (ImGui::IsItemHovered()) {
        ImGui::BeginTooltip();
        ImGui::PushTextWrapPos(360);
        ImGui::TextUnformatted(launcher_i18n_text(tip));
        ImGui::PopTextWrapPos();
        ImGui::EndTooltip();
    }
}

// A number field that keeps *value within lo..hi and reports each change to the provider. A null
// send only updates the model.
void frames_field(const char* id, int* value, int lo, int hi, bool enabled, const PlinthLauncherCNetplayCallbacks* np,
                  void (*send)(void*, int)) {
    ImGui::BeginDisabled(!enabled);
    ImGui::SetNextItemWidth(140);
    // ImGui edits a copy, so a number outside the range never reaches *value: 25 typed into a
    // 2..20 field is stored and sent as 20.
    int v = *value;
    const bool changed = ImGui::InputInt(id, &v, 1);
    const bool finished = ImGui::IsItemDeactivatedAfterEdit();
    if (changed || finished) {
        *value = std::clamp(v, lo, hi);
        if (send) send(np->ctx, *value);
    }
    ImGui::EndDisabled();
}

// The model's lobby_settings_open flag drives the modal, and the popup follows it. Guests see the
// same fields greyed out with the provider's current values, while the host edits them.
void draw_lobby_settings(LauncherModel* m, const LauncherTheme& t, const PlinthLauncherCNetplayCallbacks* np,
                         const LobbySnapshot& s) {
    const char* title = "Lobby Settings";
    if (m->lobby_settings_open && !ImGui::IsPopupOpen(title)) ImGui::OpenPopup(title);
    ImGui::SetNextWindowSize(ImVec2(520, 0), ImGuiCond_Appearing);
    // ImGui clears this copy when the title bar's close button is pressed; the model's flag is
    // then updated from it.
    bool open = m->lobby_settings_open;
    // When ImGui reports the modal as not shown, the flag is cleared too, so that the next frame
    // does not open it again.
    if (!ImGui::BeginPopupModal(title, &open, ImGuiWindowFlags_AlwaysAutoResize)) {
        m->lobby_settings_open = false;
        return;
    }
    // Covers both ways of closing, the title bar and the flag, and ends the popup it has just
    // begun, which ImGui requires after a successful Begin.
    if (!open || !m->lobby_settings_open) {
        m->lobby_settings_open = false;
        ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
        return;
    }
    ImGui::TextColored(col(t.accent2), "%s", launcher_i18n_text("ROOM"));
    ImGui::Spacing();
    if (!m->lobby_is_lan) {
        const char* url = np->provider_lobby_url ? np->provider_lobby_url(np->ctx) : nullptr;
        // The provider's address comes first, then the one stored in the model, and a plain label
        // when both are empty, so the field is never blank.
        if (!url || !url[0]) url = m->lobby_url[0] ? m->lobby_url : "lobby server";
        dim_text(t, launcher_i18n_text("Lobby Server"));
        ImGui::SetNextItemWidth(-1);
        np_copyable_readonly_input("##lobby_server", url, 256, &t);
        if (np->match_relay) {
            // Emptied before the call, so a relay text from an earlier frame cannot remain when
            // the provider has nothing to report.
            m->match_relay_text[0] = '\0';
            if (np->match_relay(np->ctx, m->match_relay_text, sizeof m->match_relay_text)) {
                terminate_last(m->match_relay_text);
                if (m->match_relay_text[0]) {
                    ImGui::Spacing();
                    dim_text(t, launcher_i18n_text("Match Relay"));
                    ImGui::TextWrapped("%s", m->match_relay_text);
                }
            }
        }
    } else {
        char address[64] = {}, port[16] = "7777";
        // Splits at the last colon: "host:7000" gives "host" and "7000". Without a colon the whole
        // text is the address and the port stays at its default.
        const char* colon = std::strrchr(m->direct_address, ':');
        if (m->direct_address[0] && colon) {
            // One byte is kept back in the zeroed buffer, so a cut address is still
            // NUL-terminated.
            const size_t n = std::min(size_t(colon - m->direct_address), sizeof address - 1);
            std::memcpy(address, m->direct_address, n);
            launcher_copy_text(port, sizeof port, colon + 1);
        } else {
            launcher_copy_text(address, sizeof address, m->direct_address);
        }
        // The flag is set before the call, so the lookup is made once and not repeated each frame,
        // even when it fails. An empty answer is shown as unavailable as well.
        if (!m->public_ip_queried) {
            m->public_ip_queried = true;
            m->public_ip_text[0] = '\0';
            if (np->public_ip && np->public_ip(np->ctx, m->public_ip_text, sizeof m->public_ip_text))
                terminate_last(m->public_ip_text);
            else
                m->public_ip_text[0] = '\0';
            if (!m->public_ip_text[0]) launcher_copy_text(m->public_ip_text, sizeof m->public_ip_text, "Unavailable");
        }
        const float w = ImGui::GetContentRegionAvail().x;
        dim_text(t, launcher_i18n_text("LAN IP Address"));
        ImGui::SameLine(w - 96);
        dim_text(t, launcher_i18n_text("Port"));
        // The widths add up to the full line: the address takes w - 104, the gap 8 and the port
        // 96.
        ImGui::SetNextItemWidth(w - 96 - 8);
        np_copyable_readonly_input("##lobby_ip", address, sizeof address, &t);
        ImGui::SameLine(0, 8);
        ImGui::SetNextItemWidth(96);
        np_copyable_readonly_input("##lobby_port", port, sizeof port, &t);
        ImGui::Spacing();
        dim_text(t, launcher_i18n_text("Public IP Address"));
        ImGui::SetNextItemWidth(w - ImGui::GetFrameHeight() - 8);
        np_copyable_readonly_input("##lobby_public_ip", m->public_ip_text, sizeof m->public_ip_text, &t);
        ImGui::SameLine(0, 8);
        help_mark("?##public_ip_help",
                  "Direct IP over the internet needs UDP port forwarding on your router.\n\n1. On your router, forward "
                  "the Port shown above (UDP) from the Public IP Address to this PC's LAN IP Address.\n2. Remote "
                  "friends Join Direct with your Public IP and that Port.\n3. Players on your local network can keep "
                  "using the LAN IP Address.\n\nRouter menus differ (Port Forwarding, Virtual Server, or NAT). Leave "
                  "the lobby open while they connect.");
    }

    ImGui::Dummy(ImVec2(0, 14));
    ImGui::TextColored(col(t.accent2), "%s", launcher_i18n_text("MATCH SETTINGS"));
    if (!s.is_host) {
        ImGui::SameLine(0, 0);
        dim_text(t, launcher_i18n_text(" (set by the host)"));
    }
    ImGui::Spacing();
    // A guest reads the provider's values each frame and so follows the host's changes. The host
    // reads them once after opening, so that its own edits in the model are not overwritten on the
    // next frame.
    if (!s.is_host || !g_lobby_settings_synced) {
        // The clamps match the ranges of the two number fields below, so a value from the provider
        // always lies within what the fields accept.
        if (np->input_delay) m->input_delay_frames = std::clamp(np->input_delay(np->ctx), 2, 20);
        if (np->input_prediction) m->input_prediction_frames = std::clamp(np->input_prediction(np->ctx), 2, 16);
        if (np->rollback_available) m->rollback_allowed = np->rollback_available(np->ctx) != 0;
        if (!m->lobby_is_lan) {
            ask(np, np->room_flag_a);
            ask(np, np->room_flag_b);
        }
        g_lobby_settings_synced = true;
    }

    // Greys out all match settings for guests. It needs its own EndDisabled after the prediction
    // block, which nests a second one.
    ImGui::BeginDisabled(!s.is_host);
    if (np->connection_type_count && np->connection_type_at && np->connection_type) {
        const int count = np->connection_type_count(np->ctx);
        if (count >= 1) {
            const int current = np->connection_type(np->ctx);
            const char* preview = nullptr;
            for (int i = 0; i < count; ++i) {
                int id = 0;
                const char* label = np->connection_type_at(np->ctx, i, &id);
                if (label && id == current) preview = label;
            }
            // When the current id matches none of the listed types, the box says so instead of
            // staying empty.
            std::string shown = preview ? preview : launcher_i18n_text("Unsupported connection type");
            if (ImGui::BeginCombo(launcher_i18n_text("Connection type"), shown.c_str())) {
                for (int i = 0; i < count; ++i) {
                    int id = 0;
                    const char* label = np->connection_type_at(np->ctx, i, &id);
                    if (!label) continue;
                    // Keeps entries apart by index, so two types with the same label can still be
                    // chosen separately.
                    ImGui::PushID(i);
                    if (ImGui::Selectable(label, id == current) && np->set_connection_type)
                        np->set_connection_type(np->ctx, id);
                    ImGui::PopID();
                }
                ImGui::EndCombo();
            }
        }
    }

    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(launcher_i18n_text("Manual Input Delay"));
    ImGui::SameLine();
    dim_text(t, launcher_i18n_text("(frames)"));
    // Changes only the model. np_host_play reads it at match start and leaves the delay alone when
    // it is set.
    ImGui::Checkbox("##manual_input_delay", &m->manual_input_delay);
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("%s", launcher_i18n_text("Off (default): at match start the host sets input delay from the "
                                                   "highest peer latency in the lobby.\n\nOn: use the frame value to "
                                                   "the right for every player."));
    ImGui::SameLine();
    frames_field("##lobby_input_delay", &m->input_delay_frames, 2, 20, m->manual_input_delay, np, np->set_input_delay);
    ImGui::SameLine();
    help_mark("?##input_delay_help",
              "Committed input delay D (send lead / buffer).\n\nWith rollback (Disable Rollback off), auto D from max "
              "peer RTT (\u00a759/\u00a760 WAN-aware):\n  0\u201350 ms \u2192 4, 50\u201380 \u2192 5, 80\u2013120 "
              "\u2192 7,\n  120\u2013160 \u2192 8, 160\u2013200 \u2192 9, 200+ \u2192 10.\nForced TURN floors at 6 "
              "(lobby RTT underestimates the relay path).\n\nWith delay-sync (Disable Rollback on), auto D covers "
              "one-way RTT at 60 Hz plus a 3-frame jitter pad:\n  D = ceil(RTT_ms / 33.3) + 3  (min 3, max 20)\n\n"
              "Too low stalls when packets arrive late. Too high adds input lag for everyone.");

    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(launcher_i18n_text("Manual Input Prediction"));
    ImGui::SameLine();
    dim_text(t, launcher_i18n_text("(frames)"));
    // Prediction has no effect without rollback, so this block is locked for the host as well
    // while rollback is off.
    ImGui::BeginDisabled(!m->rollback_allowed);
    ImGui::Checkbox("##manual_input_prediction", &m->manual_input_prediction);
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
        ImGui::SetTooltip("%s", launcher_i18n_text("Rollback invent runway P. Off (default): host sets P from peer "
                                                   "RTT at match start. On: use the frame value to the right.\n\n"
                                                   "Locked when Disable Rollback is on (delay-sync)."));
    ImGui::SameLine();
    frames_field("##lobby_input_prediction", &m->input_prediction_frames, 2, 16, m->manual_input_prediction, np,
                 np->set_input_prediction);
    ImGui::SameLine();
    help_mark("?##input_prediction_help",
              "How far ahead of the remote tip a peer may invent hold-last inputs before stalling (phase_lock).\n\n"
              "Tip: prediction should be 4 + delay.\n\nAuto (checkbox off): P = 4 + D (clamped 6..16).\nManual: keep "
              "the same relationship unless you are deliberately tuning.\n\nOutside this window the fast peer freezes "
              "until the buffer refills; sustained freezes raise delay.");
    ImGui::EndDisabled();
    ImGui::EndDisabled();

    // Drawn after both disabled blocks have ended, so that guests can press it too.
    if (ImGui::Button(launcher_i18n_text("Close"), ImVec2(120, 0))) {
        m->lobby_settings_open = false;
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
}

}  // namespace

// Draws the page for one frame. Events are pumped and a ready match is launched before the
// snapshot is taken, so the tables show the state after this frame's events.
void draw_lobby_room(LauncherModel* m, const LauncherTheme* th) {
    const PlinthLauncherCNetplayCallbacks* np = table_of(m);
    if (!np || !th) return;
    const LauncherTheme& t = *th;
    draw_netplay_display_head(m);
    if (np->pump) np->pump(np->ctx);
    np_ingest_last_error(m, np);
    if (ask(np, np->match_ready) != 0) np_try_launch(m);

    // Without an in_lobby function the LAN flag decides; np_leave_lobby clears it, so such a room
    // stops being drawn after leaving.
    const bool in_room = np->in_lobby ? np->in_lobby(np->ctx) != 0 : m->lobby_is_lan;
    if (!in_room) {
        dim_text(t, launcher_i18n_text("Leaving lobby…"));
        return;
    }
    LobbySnapshot s;
    np_lobby_snapshot(m, np, &s);

    const float avail_w = ImGui::GetContentRegionAvail().x;
    // From 920 pixels on, the chat sits beside the seats: at 920 the seats get 520, the gap 20 and
    // the chat 380. Below that the chat goes underneath, with a fixed height of 320.
    const bool wide = avail_w >= 920;
    const float seats_w = wide ? avail_w - 380 - 20 : avail_w;
    // Stays in force for both child windows, so the pop must come after the second one has ended.
    ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0, 0, 0, 0));
    if (wide)
        imgui_shim::begin_child("lobby_seats", ImVec2(seats_w, 0), false);
    else
        imgui_shim::begin_auto_height_child("lobby_seats", seats_w);

    ImGui::TextColored(col(t.accent2), "%s", launcher_i18n_text("PLAYERS"));
    ImGui::SameLine(0, 0);
    char seated[64];
    std::snprintf(seated, sizeof seated, launcher_i18n_text("  %d / %d seated"), s.seated_count, s.seat_count);
    dim_text(t, seated);
    if (m->netplay_status[0]) wrapped_colored(t.bad, m->netplay_status);
    ImGui::Spacing();
    draw_lobby_seats(m, t, np, s);

    if (np->swap_result) {
        // A refusal (-1) stays on screen until the player presses OK. A pending request (1) shows
        // a waiting line, and a result of 2 is cleared without a message.
        switch (np->swap_result(np->ctx)) {
        case -1:
            ImGui::TextColored(col(t.bad), "%s", launcher_i18n_text("That player kept their seat."));
            ImGui::SameLine();
            if (ImGui::SmallButton("OK##swapres") && np->clear_swap_result) np->clear_swap_result(np->ctx);
            break;
        case 1:
            dim_text(t, launcher_i18n_text("Waiting for the other player to accept the seat swap…"));
            break;
        case 2:
            if (np->clear_swap_result) np->clear_swap_result(np->ctx);
            break;
        default:
            break;
        }
    }
    const double now = ImGui::GetTime();
    if (now < s_swap_decline_until) {
        char line[96];
        // Adding 1 after cutting the fraction avoids showing 0 during the last second: 29.4
        // seconds left reads as 30, and 0.5 reads as 1.
        std::snprintf(line, sizeof line, launcher_i18n_text("Declining seat requests for another %d s."),
                      int(s_swap_decline_until - now) + 1);
        dim_text(t, line);
    }
    if (s.is_host && (np->move_member || np->kick)) {
        ImGui::Spacing();
        dim_text(t, launcher_i18n_text(s.spectator_capacity >= 1
                                           ? "Drag a row to move a player; drag between the tables to move somebody "
                                             "in or out of play."
                                           : "Drag a row to move a player to another seat."));
    }
    if (wide) {
        ImGui::EndChild();
        ImGui::SameLine(0, 20);
        imgui_shim::begin_child("lobby_side", ImVec2(380, 0), false);
    } else {
        // Takes the same width that was passed when this child was begun; the wide layout ends its
        // child with plain EndChild instead.
        imgui_shim::end_auto_height_child(seats_w);
        ImGui::Dummy(ImVec2(0, 12));
        imgui_shim::begin_child("lobby_side", ImVec2(0, 320), false);
    }
    // The chat box is drawn only when sending, counting and reading lines are all provided;
    // otherwise a short note takes its place.
    if (np->lobby_chat_send && np->lobby_chat_count && np->lobby_chat_line) {
        ChatPanelIo io{np->ctx, np->lobby_chat_send, np->lobby_chat_count, np->lobby_chat_line};
        draw_chat_panel(m, &t, io, "lobby_chat", "CHAT", "Say hello \u2014 everyone in the room sees this.",
                        "Message the lobby\u2026", "Chat is not available in this room.", m->lobby_chat_input,
                        &m->lobby_chat_seen, &m->lobby_chat_refocus);
    } else {
        ImGui::TextColored(col(t.accent2), "%s", launcher_i18n_text("CHAT"));
        ImGui::Spacing();
        wrapped_colored(t.text_dim, launcher_i18n_text("This build does not have lobby chat."));
    }
    ImGui::EndChild();
    ImGui::PopStyleColor();

    // The dialogs come after both children have ended, so their popups belong to the page's own
    // window and are not affected by the transparent child background.
    draw_lobby_settings(m, t, np, s);
    draw_swap_prompt(t, np, s);
}
