/*
 * Turns the launcher's netplay actions into calls on a provider's callback table and writes the
 * outcome into LauncherModel, which holds the status text, dialog flags and room details. A null
 * table or a missing callback makes an operation stop early or skip that step. Settings are loaded
 * first, then the host address is picked from them; hosting, joining and browsing build on those
 * fields. Joins share one path that finds a guest port and calls the provider, and a ready match
 * ends in a play action. File-level state remembers whether settings were loaded and which block
 * list was last sent.
 */
#include "launcher/netplay_ops.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "launcher/model.h"
#include "launcher/moderation.h"
#include "launcher/net_endpoint.h"
#include "launcher/netplay_api.h"
#include "launcher/paths.h"
#include "runner/ziz/files/save_atomic.h"

namespace {

// Lines of the settings file longer than this are not ours.
constexpr size_t kSettingsLineMax = 319;
// Nor is a file larger than this.
constexpr long kSettingsFileMax = 1 << 20;

// Set by np_first_browser_frame and cleared by np_reset_run_state, so the settings file is read
// once per run.
bool s_settings_loaded = false;
// Together with s_last_blocked this tells np_push_blocks whether the current connection already
// has the list.
bool s_was_connected = false;
std::string s_last_blocked;

// Gives null both for a null model and for unavailable netplay, so one null test in a caller also
// proves that the model is usable.
const PlinthLauncherCNetplayCallbacks* table_of(const LauncherModel* m) {
    return (m && m->netplay_available) ? m->netplay : nullptr;
}

bool starts_with(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

// Truncates to the size of the status field; the text replaces whatever message stood there.
void set_status(LauncherModel* m, const char* text) {
    launcher_copy_text(m->netplay_status, sizeof m->netplay_status, text);
}

// A fixed text field the provider filled: its last byte is ours.
template <size_t N>
void terminate(char (&field)[N]) {
    field[N - 1] = 0;
}

// A missing table or callback counts as the answer 0, the same as "no".
int query(const PlinthLauncherCNetplayCallbacks* t, int (*fn)(void*)) { return (t && fn) ? fn(t->ctx) : 0; }

// Fills a lobby row; false when the slot is missing or answers 0.
bool fetch_lobby(const PlinthLauncherCNetplayCallbacks* t, int index, PlinthLauncherCNetplayLobby* row) {
    // Zeroed first, so fields the provider leaves alone read as empty or 0 instead of stack
    // leftovers.
    std::memset(row, 0, sizeof *row);
    // A negative index, which is what no selection looks like, is refused before the provider sees
    // it.
    if (!t || !t->lobby_at || index < 0 || !t->lobby_at(t->ctx, index, row)) return false;
    terminate(row->lobby_id);
    terminate(row->name);
    terminate(row->country);
    return true;
}

// After a join: where the room is, and its size.
void note_joined_room(LauncherModel* m, const char* id, int max_players) {
    // For an id of "lan:gamebox:7778" the four-character prefix is skipped and direct_address
    // becomes "gamebox:7778"; other ids clear the address so that none is left from an earlier
    // room.
    const bool lan = starts_with(id, "lan:");
    m->lobby_is_lan = lan;
    if (lan)
        launcher_copy_text(m->direct_address, sizeof m->direct_address, id + 4);
    else
        m->direct_address[0] = 0;
    // A reported size below 2 cannot be a real room, so the model's own limit for that kind of
    // lobby stands in.
    m->room_size = max_players >= 2 ? max_players : launcher_model_netplay_room_max_players(m, lan ? 1 : 0);
}

void apply_setting(LauncherModel* m, const std::string& line) {
    const size_t eq = line.find('=');
    // Needs an equals sign with at least one character after it. A line such as "lobby_url="
    // therefore leaves the current value alone instead of clearing it.
    if (eq == std::string::npos || eq + 1 >= line.size()) return;
    const std::string key = line.substr(0, eq);
    const char* value = line.c_str() + eq + 1;
    if (key == "lobby_url") {
        launcher_copy_text(m->lobby_url, sizeof m->lobby_url, value);
    } else if (key == "preferred_ip") {
        // Sets both fields, so np_refresh_host_ip looks for this address and the model has one to
        // show before that runs.
        launcher_copy_text(m->host_ip, sizeof m->host_ip, value);
        launcher_copy_text(m->preferred_ip, sizeof m->preferred_ip, value);
    } else if (key == "preferred_port") {
        launcher_copy_text(m->host_port, sizeof m->host_port, value);
    }
}

const char* or_default(const char* text, const char* fallback) { return (text && text[0]) ? text : fallback; }

}  // namespace

// Works on a counted buffer that needs no terminator, and may be called with any text in the
// key=value form. Unknown keys are ignored, and a repeated key takes its last non-empty value.
void np_apply_network_settings(LauncherModel* m, const char* text, size_t size) {
    if (!m || !text) return;
    size_t pos = 0;
    while (pos < size) {
        const void* nl = std::memchr(text + pos, '\n', size - pos);
        // The last line may lack a newline and then runs to the end of the buffer. For "a=1\nb=2"
        // the first pass has pos 0 and end 3, the second has pos 4 and end 7.
        const size_t end = nl ? size_t(static_cast<const char*>(nl) - text) : size;
        const size_t len = end - pos;
        // An overlong line is dropped whole, not cut, but pos still moves past it so the following
        // lines are read.
        if (len <= kSettingsLineMax) {
            std::string line(text + pos, len);
            // A line ends at its first carriage return or NUL.
            const size_t stop = line.find_first_of(std::string("\r\0", 2));
            // The stop set is built with an explicit length of 2, since a plain literal would end
            // at the NUL and leave it out of the search.
            if (stop != std::string::npos) line.resize(stop);
            apply_setting(m, line);
        }
        pos = end + 1;
    }
}

// A missing file is no error: the model keeps the values it has.
void np_load_network_settings(LauncherModel* m) {
    if (!m) return;
    if (FILE* f = std::fopen(kNetplaySettingsPath, "rb")) {
        std::string data;
        char buf[4096];
        size_t n;
        // Reading stops once the data has passed the limit, so memory use stays within the limit
        // plus one buffer however large the file is.
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0 && data.size() <= size_t(kSettingsFileMax))
            data.append(buf, n);
        // After a read error or an oversized file nothing is applied, so settings never come from
        // a partial read.
        const bool whole = !std::ferror(f) && data.size() <= size_t(kSettingsFileMax);
        std::fclose(f);
        if (whole) np_apply_network_settings(m, data.data(), data.size());
    }
    const PlinthLauncherCNetplayCallbacks* t = table_of(m);
    // Runs even when no file was read, because the model may already hold a URL; an empty one is
    // not sent.
    if (t && t->set_lobby_url && m->lobby_url[0]) t->set_lobby_url(t->ctx, m->lobby_url);
}

// Writes the same three keys that apply_setting reads, so saved text loads back. Without a
// preferred address the current host address is written instead.
std::string np_network_settings_text(const LauncherModel* m) {
    if (!m) return "";
    return std::string("lobby_url=") + m->lobby_url + "\npreferred_ip=" +
           (m->preferred_ip[0] ? m->preferred_ip : m->host_ip) + "\npreferred_port=" + m->host_port + "\n";
}

// Returns 0 when the file was written and -1 otherwise. The mkdir results are ignored because an
// existing folder also makes mkdir fail; a folder that is really missing shows up when the save
// fails.
int np_save_network_settings(LauncherModel* m) {
    if (!m) return -1;
    ::mkdir("saves", 0777);
    ::mkdir(kNetplaySettingsFolder, 0777);
    const std::string text = np_network_settings_text(m);
    return save_atomic(kNetplaySettingsPath, text.data(), text.size()) ? 0 : -1;
}

// Rebuilds the address list from the provider and then settles which entry is used for hosting.
// Without a provider the old list and choice stay as they are.
void np_refresh_host_ip(LauncherModel* m) {
    const PlinthLauncherCNetplayCallbacks* t = table_of(m);
    if (!t) return;
    m->host_ip_count = 0;
    // Compares against the entries added so far, so an address reported for two slots appears
    // once, with the label it had first.
    auto listed = [m](const char* address) {
        for (int i = 0; i < m->host_ip_count; ++i)
            if (std::strcmp(m->host_ips[i].address, address) == 0) return true;
        return false;
    };
    if (t->host_address_at) {
        for (int i = 0; i < kNetplayHostAddressSlots; ++i) {
            PlinthLauncherCNetplayHostAddress a{};
            // The first slot that answers 0 ends the list, so a provider must fill its slots
            // without gaps. An empty or repeated address is merely skipped.
            if (!t->host_address_at(t->ctx, i, &a)) break;
            terminate(a.address);
            terminate(a.label);
            if (!a.address[0] || listed(a.address)) continue;
            LauncherModel::HostIp& e = m->host_ips[m->host_ip_count++];
            launcher_copy_text(e.address, sizeof e.address, a.address);
            launcher_copy_text(e.label, sizeof e.label, a.label);
        }
    }
    // The single-address callback is a fallback, asked only when the listing gave nothing usable.
    if (m->host_ip_count == 0 && t->local_ip) {
        PlinthLauncherCNetplayHostAddress a{};
        if (t->local_ip(t->ctx, a.address, sizeof a.address)) {
            terminate(a.address);
            if (a.address[0]) {
                LauncherModel::HostIp& e = m->host_ips[m->host_ip_count++];
                launcher_copy_text(e.address, sizeof e.address, a.address);
                launcher_copy_text(e.label, sizeof e.label, "Local network");
            }
        }
    }
    // The placeholder makes np_host_create_enabled refuse to host. preferred_ip is left untouched,
    // so a later refresh can still find the wanted address.
    if (m->host_ip_count == 0) {
        launcher_copy_text(m->host_ip, sizeof m->host_ip, "Unavailable");
        return;
    }
    // The saved preference wins over the address now shown. With entries A and B and a preference
    // for B, pick becomes 1; if the preference is not listed, pick stays 0 and A is used.
    const std::string wanted = m->preferred_ip[0] ? m->preferred_ip : m->host_ip;
    int pick = 0;
    for (int i = 0; i < m->host_ip_count; ++i)
        if (wanted == m->host_ips[i].address) {
            pick = i;
            break;
        }
    const std::string chosen = m->host_ips[pick].address;
    launcher_copy_text(m->host_ip, sizeof m->host_ip, chosen.c_str());
    // The choice also becomes the preference, so when the wanted address has gone, its replacement
    // is what later refreshes look for.
    launcher_copy_text(m->preferred_ip, sizeof m->preferred_ip, chosen.c_str());
}

// Takes one pending error from the provider, shows it and clears it. Name problems reopen the
// dialog where they can be corrected; the rest end up in the status line.
void np_ingest_last_error(LauncherModel* m, const PlinthLauncherCNetplayCallbacks* t) {
    if (!m || !t || !t->last_error_code) return;
    const char* code_text = t->last_error_code(t->ctx);
    if (!code_text || !code_text[0]) return;
    const std::string code = code_text;  // the provider's text lives only until its next call
    // Codes are matched exactly and appear once each in the table; one that is not listed is shown
    // raw after "Lobby error:".
    static const struct {
        const char* code;
        const char* message;
    } kMessages[] = {
        {"password_invalid", "That password can't be used. Use a shorter one without control characters."},
        {"need_players", "Need two players before starting."},
        {"missing_endpoints", "Peer connection info missing — have guests rejoin, then retry Play."},
        {"relay_unavailable",
         "Couldn't start through the host. A guest can't reach your port, or no public endpoint was found. Remove "
         "any spectators and retry."},
        {"host_slot_fixed", "Host stays in seat 1. Rearrange guests among the other seats."},
        {"not_host", "Only the host can start the match."},
        {"not_all_ready", "Lobby server is outdated (ready gate). Retry Play, or redeploy plinth-net-server main."},
        {"connect_timeout_ice", "Online connection timed out. Allow the game through your firewall, then rejoin and retry."},
        {"connect_timeout_lan",
         "LAN connection timed out. Check the address, firewall, and that both players are still in the lobby."},
        {"peer_disconnected", "The other player stopped responding. Rejoin to retry."},
        {"transport_unavailable", "Online transport could not start. This build must include ICE/NAT traversal."},
        {"netplay_start_failed", "Netplay could not start. Check the log and retry."},
        {"disc_mismatch", "Disc dump does not match the host (TOC / tracks). Mount the same supported .cue dump."},
        {"version_mismatch", "Game version does not match the lobby."},
        {"game_mismatch", "This lobby is for a different game."},
        {"peer_needs_mods",
         "Cannot start yet: a player is missing mods this lobby uses. Open Mods to see who, or turn the mod off."},
        {"need_mods", "This lobby needs mods you do not have. Open Mods to see which, install them, then join again."},
        {"mod_offer_too_large", "Too many mods installed to announce to the lobby. Remove some and try again."},
    };
    if (code == "name_rejected") {
        launcher_copy_text(m->name_error, sizeof m->name_error, "That name can't be used. Please pick another one.");
        // The refused name is dropped from the settings, so np_np_host_lobby_action asks again
        // unless an account name is available.
        m->settings.player_name[0] = 0;
        m->name_dialog_open = true;
        m->name_prompted = true;
    } else if (code == "lobby_name_rejected") {
        launcher_copy_text(m->lobby_name_error, sizeof m->lobby_name_error,
                           "That lobby name can't be used. Please rename the lobby.");
        m->host_dialog_open = true;
    } else if (code == "cooldown") {
        // The provider's own wording is preferred; a null or empty answer falls back to a fixed
        // text.
        const char* why = t->automatch_message ? t->automatch_message(t->ctx) : nullptr;
        std::snprintf(m->netplay_status, sizeof m->netplay_status, "Matchmaking: %s",
                      or_default(why, "Cooldown For Declining"));
    } else {
        const char* message = nullptr;
        for (const auto& row : kMessages)
            if (code == row.code) message = row.message;
        if (message)
            set_status(m, message);
        else
            std::snprintf(m->netplay_status, sizeof m->netplay_status, "Lobby error: %s", code.c_str());
    }
    // Done last, so the error is not reported again at the next call.
    if (t->clear_last_error) t->clear_last_error(t->ctx);
}

// Starts the game once the provider has a valid match record. It returns without a change while
// there is none, so it can be called repeatedly.
void np_try_launch(LauncherModel* m) {
    const PlinthLauncherCNetplayCallbacks* t = table_of(m);
    if (!t || !t->match_info) return;
    // Zeroed so that the valid flag reads as 0 if the provider leaves it unwritten.
    uint8_t record[kLauncherNetplayMatchSize] = {};
    if (!t->match_info(t->ctx, record)) return;
    int32_t valid = 0;
    // The record opens with a 32-bit flag; memcpy reads it without assuming that the byte array is
    // aligned for an int32_t.
    std::memcpy(&valid, record, sizeof valid);
    if (!valid) return;
    // The model never holds a mods table, so no lobby mods are applied here.
    std::memcpy(m->settings.netplay_match, record, sizeof record);
    // Acknowledged only after the record has been copied into the settings, where the play action
    // leaves it for the game start.
    if (t->ack_match) t->ack_match(t->ctx);
    m->action = LAUNCHER_ACTION_PLAY;
}

namespace {

// No guest port was free: the status says so and nothing was called.
constexpr int kNoGuestPort = -1000;

// Joins a row from the first free guest port.
int join_row(LauncherModel* m, const PlinthLauncherCNetplayLobby& row, const char* password) {
    // Uses the table unchecked: callers must have passed table_of and tested join_lobby first.
    const PlinthLauncherCNetplayCallbacks* t = m->netplay;
    char bind[64];
    // On failure the status is already set, and the special return value lets callers leave that
    // message alone instead of replacing it with a join error.
    if (launcher_udp_prepare_guest_bind(bind, sizeof bind) != 0) {
        set_status(m, "No free UDP port near 7778. Try again.");
        return kNoGuestPort;
    }
    return t->join_lobby(t->ctx, &row, password, bind);
}

}  // namespace

// Joins the highlighted lobby directly if it is open. For a locked one it just opens the password
// dialog, and np_join_with_password does the join later.
void np_join_selected(LauncherModel* m) {
    const PlinthLauncherCNetplayCallbacks* t = table_of(m);
    if (!t) return;
    if (m->selected_lobby < 0) return set_status(m, "Select a lobby from the server list.");
    PlinthLauncherCNetplayLobby row;
    // The row is fetched anew at the time of the join, since the list may have shrunk after the
    // selection was made.
    if (!fetch_lobby(t, m->selected_lobby, &row)) return set_status(m, "Selected lobby is no longer available.");
    if (row.has_password) {
        // Cleared so that a password typed for another lobby does not appear in the dialog.
        m->join_password[0] = 0;
        m->join_dialog_open = true;
        return;
    }
    if (!t->join_lobby) return;
    const int rc = join_row(m, row, "");
    if (rc == kNoGuestPort) return;
    if (rc == -3)
        return set_status(m, "No LAN/Direct IP lobby at that address. If the host is online, join from the server list.");
    if (rc != 0) return set_status(m, "Could not join lobby.");
    note_joined_room(m, row.lobby_id, row.max_players);
}

// True means the room was joined and the dialog closed. On false the dialog flag is unchanged, so
// another password can be tried.
bool np_join_with_password(LauncherModel* m) {
    const PlinthLauncherCNetplayCallbacks* t = table_of(m);
    if (!t || !t->lobby_at || !t->join_lobby) return false;
    PlinthLauncherCNetplayLobby row;
    // The row comes from the selection index again, so a selection that was reset to -1 while the
    // dialog was open fails here without a message.
    if (!fetch_lobby(t, m->selected_lobby, &row)) return false;
    const std::string password = m->join_password;
    const int rc = join_row(m, row, password.c_str());
    if (rc == kNoGuestPort) return false;
    if (rc == -3)
        set_status(m, "No LAN/Direct IP lobby at that address.");
    else if (rc == -2)
        set_status(m, "Incorrect password.");
    else if (rc != 0)
        set_status(m, "Could not join lobby.");
    if (rc != 0) return false;
    note_joined_room(m, row.lobby_id, row.max_players);
    m->join_dialog_open = false;
    // Removes a message left by an earlier failed attempt, such as a wrong password.
    m->netplay_status[0] = 0;
    return true;
}

bool np_join_direct_enabled(const LauncherModel* m) { return m && m->direct_host[0] && np_port_text_ok(m->direct_port); }

// Joins by typed address, without a listed lobby: the row is built here and carries the address in
// its id.
bool np_join_direct(LauncherModel* m) {
    const PlinthLauncherCNetplayCallbacks* t = table_of(m);
    if (!t || !t->join_lobby || !np_join_direct_enabled(m)) return false;
    PlinthLauncherCNetplayLobby row{};
    const std::string id = std::string("lan:") + m->direct_host + ":" + m->direct_port;
    // Strictly less, to leave room for the terminator. Host "gamebox" and port "7778" give
    // "lan:gamebox:7778", 16 characters that need 17 bytes.
    if (id.size() < sizeof row.lobby_id) {
        launcher_copy_text(row.lobby_id, sizeof row.lobby_id, id.c_str());
    } else {
        // Too long for the id field: the id says "lan:" and the whole
        // address travels in the name field, which holds it with room over.
        launcher_copy_text(row.lobby_id, sizeof row.lobby_id, "lan:");
        launcher_copy_text(row.name, sizeof row.name, id.c_str());
    }
    const int rc = join_row(m, row, m->join_password);
    if (rc == kNoGuestPort) return false;
    if (rc == -3) {
        set_status(m, "No response from that IP:port. Check the host is in the LAN waiting room, UDP is forwarded, "
                      "and the firewall allows the game port.");
    } else if (rc == -2) {
        set_status(m, "Incorrect password.");
    } else if (rc != 0) {
        set_status(m, "Could not join (lobby full, already started, or game/version mismatch).");
    }
    if (rc != 0) return false;
    // Set here and not through note_joined_room, because a long address leaves just "lan:" in the
    // row's id. The local id string still has the full address after its first four characters.
    m->lobby_is_lan = true;
    launcher_copy_text(m->direct_address, sizeof m->direct_address, id.c_str() + 4);
    m->room_size = launcher_model_netplay_room_max_players(m, 1);
    m->netplay_status[0] = 0;
    m->join_direct_open = false;
    return true;
}

// Connects if needed and asks for the lobby list. It is harmless to repeat, since connect is
// skipped while a connection exists or is being made.
void np_connect_and_list(LauncherModel* m) {
    const PlinthLauncherCNetplayCallbacks* t = table_of(m);
    if (!t) return;
    // The name goes to the provider before connect is called, so it is already known when the
    // connection starts.
    if (m->settings.player_name[0] && t->set_player_name) t->set_player_name(t->ctx, m->settings.player_name);
    const int connected = query(t, t->is_connected);
    const int connecting = query(t, t->is_connecting);
    if (!connected && !connecting && t->connect) t->connect(t->ctx);
    if (t->refresh_lobbies) t->refresh_lobbies(t->ctx);
    m->lobby_browser_seen = true;
    // Uses the state from before the connect call, so a fresh connection shows this message even
    // if it completes at once.
    if (!connected) set_status(m, "Connecting to lobby server…");
}

// Sends the block list when it has changed or when the connection is new, which keeps repeated
// calls cheap.
void np_push_blocks(LauncherModel* m) {
    const PlinthLauncherCNetplayCallbacks* t = table_of(m);
    if (!t || !t->set_blocked_ids) return;
    const std::string list = plinth_moderation_blocked_ids();
    if (!query(t, t->is_connected)) {
        // Forgetting the connection makes the next connected call send the list again, even if it
        // is the same as before.
        s_was_connected = false;
        return;
    }
    if (s_was_connected && list == s_last_blocked) return;
    s_last_blocked = list;
    s_was_connected = true;
    t->set_blocked_ids(t->ctx, s_last_blocked.c_str());
}

// Accepts plain digits with a value from 1 to 65535; signs and spaces are refused. Leading zeros
// pass, so "007" counts as 7, while "0" fails at the end.
bool np_port_text_ok(const char* text) {
    if (!text || !text[0]) return false;
    long value = 0;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9') return false;
        value = value * 10 + (*p - '0');
        // Tested after every digit, so value is at most 65535 before the next multiplication and a
        // long string of digits cannot overflow it.
        if (value > 65535) return false;
    }
    return value >= 1;
}

bool np_host_create_enabled(const LauncherModel* m) {
    if (!m || !np_port_text_ok(m->host_port) || !m->host_ip[0]) return false;
    // These texts stand in host_ip while there is no real address, so being non-empty is not
    // enough.
    if (std::strcmp(m->host_ip, "Unavailable") == 0 || std::strcmp(m->host_ip, "Detecting...") == 0) return false;
    return launcher_model_netplay_disc_ok(m);
}

// Creates a lobby from the model's fields. Port and creation failures are written to status, a
// refused lobby name goes to lobby_name_error, and the remaining early exits return false without
// text.
bool np_host_create(LauncherModel* m, char* status, size_t status_size) {
    const PlinthLauncherCNetplayCallbacks* t = table_of(m);
    if (!m || !np_host_create_enabled(m)) return false;
    if (t && t->name_rejected && m->lobby_name[0] && t->name_rejected(t->ctx, m->lobby_name)) {
        launcher_copy_text(m->lobby_name_error, sizeof m->lobby_name_error,
                           "That lobby name can't be used. Please rename the lobby.");
        return false;
    }
    if (!t || !t->host_lobby) return false;
    const bool lan = m->hosting_lan;
    if (!lan) np_connect_and_list(m);
    const std::string port_text = m->host_port[0] ? m->host_port : "7777";
    char endpoint[96];
    std::snprintf(endpoint, sizeof endpoint, "%s:%s", m->host_ip[0] ? m->host_ip : "127.0.0.1", port_text.c_str());
    // Read back from the endpoint, so the port that is probed is the one the provider will be
    // given.
    const int port = launcher_endpoint_port(endpoint);
    // An online lobby may move to another port: with 7777 taken and 7779 found free, the endpoint
    // is rewritten to end in ":7779". A LAN lobby keeps the chosen port or fails.
    if (!lan) {
        const int free = launcher_udp_find_free_port(port, 32);
        if (free < 0 || (free != port && launcher_endpoint_set_port(endpoint, sizeof endpoint, free) != 0)) {
            std::snprintf(status, status_size, "No free UDP port near %s. Try again.", port_text.c_str());
            return false;
        }
    } else if (!launcher_udp_port_available(port)) {
        std::snprintf(status, status_size, "Port %s is already in use. Choose a different port for this LAN lobby.",
                      port_text.c_str());
        return false;
    }
    const char* name = m->lobby_name[0] ? m->lobby_name : "Netplay Lobby";
    const int limit = launcher_model_netplay_room_max_players(m, lan ? 1 : 0);
    // Holds the seats between 2 and the room limit. With a limit of 4, a value of 0 becomes 2 and
    // 9 becomes 4.
    m->room_seats = m->room_seats < 2 ? 2 : (m->room_seats > limit ? limit : m->room_seats);
    // These three go to the provider before host_lobby, so they are in place when the lobby is
    // created.
    if (t->set_rollback) t->set_rollback(t->ctx, m->rollback_allowed ? 1 : 0);
    if (t->set_input_prediction) t->set_input_prediction(t->ctx, m->input_prediction_frames);
    if (t->set_input_delay) t->set_input_delay(t->ctx, m->input_delay_frames);
    const int rc = t->host_lobby(t->ctx, name, endpoint, m->host_password, &m->settings, lan ? 1 : 0, m->room_seats);
    // The provider can still find the port taken after the probe above succeeded; the messages are
    // the same as for the probe.
    if (rc == -4) {
        std::snprintf(status, status_size,
                      lan ? "Port %s is already in use. Choose a different port for this LAN lobby."
                          : "No free UDP port near %s. Try again.",
                      port_text.c_str());
        return false;
    }
    if (rc != 0) {
        std::snprintf(status, status_size, "%s", "Could not create lobby.");
        return false;
    }
    // The port follows the last colon, and may differ from the typed one after the search. Storing
    // it makes the model and the saved file show the port really used.
    const char* colon = std::strrchr(endpoint, ':');
    launcher_copy_text(m->host_port, sizeof m->host_port, colon ? colon + 1 : "");
    launcher_copy_text(m->direct_address, sizeof m->direct_address, endpoint);
    launcher_copy_text(m->preferred_ip, sizeof m->preferred_ip, m->host_ip);
    np_save_network_settings(m);
    m->room_size = m->room_seats;
    if (status_size) status[0] = 0;
    // A lobby requested as online is also marked LAN when the provider says it is not connected.
    // Without an is_connected callback the request alone decides.
    m->lobby_is_lan = lan || (t->is_connected && t->is_connected(t->ctx) == 0);
    m->host_dialog_open = false;
    return true;
}

// Empty unless the sign-in state is 2, so callers can test for an account by testing for an empty
// name.
std::string np_signed_in_name(const LauncherModel* m) {
    const PlinthLauncherCNetplayCallbacks* t = table_of(m);
    if (!t || !t->sign_in_state || t->sign_in_state(t->ctx) != 2 || !t->signed_in_name) return "";
    const char* name = t->signed_in_name(t->ctx);
    return name ? name : "";
}

// Checks what hosting needs and then opens the host dialog; the lobby itself is made by
// np_host_create.
void np_host_lobby_action(LauncherModel* m) {
    if (!m) return;
    if (!launcher_model_netplay_disc_ok(m)) {
        set_status(m, "Mount the supported .cue dump before hosting.");
        return;
    }
    const std::string account = np_signed_in_name(m);
    // With neither an account nor a player name the name dialog opens instead, and the host action
    // has to be started again afterwards.
    if (account.empty() && !m->settings.player_name[0]) {
        m->name_edit[0] = 0;
        m->name_error[0] = 0;
        m->name_dialog_open = true;
        return;
    }
    m->hosting_lan = m->netplay_mode == 1;
    if (!m->hosting_lan) np_connect_and_list(m);
    // Refreshed before the dialog opens, so it starts with addresses that are current.
    np_refresh_host_ip(m);
    // Filled in only when empty, so a name the player chose is kept. For "Ann" this gives "Ann's
    // Lobby", the pattern np_name_save looks for.
    if (!m->lobby_name[0])
        std::snprintf(m->lobby_name, sizeof m->lobby_name, "%s's Lobby",
                      account.empty() ? m->settings.player_name : account.c_str());
    m->host_password[0] = 0;
    m->host_dialog_open = true;
}

void np_refresh_action(LauncherModel* m) {
    if (!m) return;
    np_connect_and_list(m);
    // The selection is an index into the list, and after a refresh the same index may mean another
    // lobby.
    m->selected_lobby = -1;
}

// Stores the edited name locally or on the account, depending on sign-in. When the name is refused
// it returns false, with the dialog still open and the reason in name_error.
bool np_name_save(LauncherModel* m) {
    if (!m || !m->name_edit[0]) return false;
    const PlinthLauncherCNetplayCallbacks* t = table_of(m);
    const char* rejected = "That name can't be used. Please pick another one.";
    if (t && t->name_rejected && t->name_rejected(t->ctx, m->name_edit)) {
        launcher_copy_text(m->name_error, sizeof m->name_error, rejected);
        return false;
    }
    const bool signed_in = t && t->sign_in_state && t->sign_in_state(t->ctx) == 2;
    if (!signed_in) {
        // Built before player_name is overwritten, and in a buffer of lobby_name's size so that
        // both are cut at the same point. Going from "Ann" to "Bob" turns "Ann's Lobby" into
        // "Bob's Lobby", but a custom lobby name stays.
        char old_default[sizeof m->lobby_name];
        std::snprintf(old_default, sizeof old_default, "%s's Lobby", m->settings.player_name);
        launcher_copy_text(m->settings.player_name, sizeof m->settings.player_name, m->name_edit);
        if (!m->lobby_name[0] || std::strcmp(m->lobby_name, old_default) == 0) {
            const std::string account = np_signed_in_name(m);
            std::snprintf(m->lobby_name, sizeof m->lobby_name, "%s's Lobby",
                          account.empty() ? m->settings.player_name : account.c_str());
        }
        if (t && t->set_player_name) t->set_player_name(t->ctx, m->settings.player_name);
    } else {
        // A nonzero answer means the account name was refused. The stored player_name is not
        // touched in this branch, and t is known to be non-null because signed_in requires it.
        if (t->set_account_name && t->set_account_name(t->ctx, m->name_edit)) {
            launcher_copy_text(m->name_error, sizeof m->name_error, rejected);
            return false;
        }
        if (t->set_player_name) t->set_player_name(t->ctx, m->name_edit);
    }
    m->name_dialog_open = false;
    m->name_error[0] = 0;
    return true;
}

// Puts the edit field back to the name in force and closes the dialog.
void np_name_cancel(LauncherModel* m) {
    if (!m) return;
    const std::string account = np_signed_in_name(m);
    if (!account.empty()) {
        launcher_copy_text(m->name_edit, sizeof m->name_edit, account.c_str());
    } else {
        launcher_copy_text(m->name_edit, sizeof m->name_edit, m->settings.player_name);
        // Without any name the player is sent back to the dashboard, and clearing name_prompted
        // records that the prompt is still due.
        if (!m->settings.player_name[0]) {
            m->name_prompted = false;
            launcher_model_set_view(m, LAUNCHER_VIEW_DASHBOARD);
        }
    }
    m->name_dialog_open = false;
    m->name_error[0] = 0;
}

// Makes the next browser frame reload the settings and the next np_push_blocks on a live
// connection send its list again.
void np_reset_run_state() {
    s_settings_loaded = false;
    s_was_connected = false;
    s_last_blocked.clear();
}

void np_first_browser_frame(LauncherModel* m) {
    if (!m || s_settings_loaded) return;
    s_settings_loaded = true;
    // Must come before the address refresh, which picks its entry by the preferred_ip read here.
    np_load_network_settings(m);
    np_refresh_host_ip(m);
}
