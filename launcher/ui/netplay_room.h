// The netplay room page (view 7): seats and spectator places with drag and
// drop moves, kicks and seat swaps, the chat beside them, the "Lobby
// Settings" and "Swap seats?" dialogs, the room's footer row with the
// host's PLAY. Everything goes through the game's netplay provider; the
// texts the user keeps live in the model. UI thread only.
#pragma once

#include "launcher/netplay_api.h"

struct LauncherModel;
struct LauncherTheme;

constexpr int kRoomMaxSeats = 8;
constexpr int kRoomMaxSpectators = 4;

// One frame's view of the room, rebuilt from the provider every frame.
struct LobbySnapshot {
    PlinthLauncherCNetplayMember seats[kRoomMaxSeats];
    bool seat_present[kRoomMaxSeats];
    PlinthLauncherCNetplayMember spectators[kRoomMaxSpectators];
    bool spectator_present[kRoomMaxSpectators];
    int seat_count;          // 2..8
    int spectator_capacity;  // 0..4
    int first_spectator_slot;
    int seated_count;
    int waiting_count;
    char waiting_names[160];  // seated players neither ready nor host, joined by ", "
    bool is_host;             // the local player hosts
    bool linked;              // laid out as two linked consoles
};

// Fills the snapshot from the provider (zeroed first). May store the
// room's size in the model when the provider reports one.
void np_lobby_snapshot(LauncherModel* model, const PlinthLauncherCNetplayCallbacks* table, LobbySnapshot* snapshot);

// The seat groups: 0 the seats, 1 the spectator places (present when the
// capacity is 1 or more).
enum RoomGroup : int { kRoomSeats = 0, kRoomSpectators = 1 };

// A row carrying slot `dragged_slot` dropped on row `row` of a group: a
// move by the host, or the local player's own seat or swap request.
// Refusals go to the model's netplay status.
void np_room_drop(LauncherModel* model, const PlinthLauncherCNetplayCallbacks* table, const LobbySnapshot& snapshot,
                  int dragged_slot, int group, int row);

// The input delay the host's PLAY picks for the highest latency among the
// other members.
int np_auto_input_delay(int latency_ms, bool rollback);

// The host's PLAY: match settings to the provider, then the start.
void np_host_play(LauncherModel* model);

// Lobby Settings read the provider's match settings since it was opened;
// cleared whenever the shell moves the user into or out of a room.
extern bool g_lobby_settings_synced;

// The room page's body, its dialogs included.
void draw_lobby_room(LauncherModel* model, const LauncherTheme* theme);

// What the room's footer row shows: the host's PLAY or the guests' waiting
// line. `play_tooltip` explains a disabled PLAY (null while enabled).
struct RoomFooterState {
    bool is_host;
    bool can_play;
    const char* play_tooltip;
};
RoomFooterState np_room_footer_state(LauncherModel* model);

// "Leave Lobby": forgets the room and returns to the browser.
void np_leave_lobby(LauncherModel* model);
// "Settings" / "Room Info": opens Lobby Settings, read afresh.
void np_open_lobby_settings(LauncherModel* model);
