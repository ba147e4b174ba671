// A netplay provider for the launcher's tests: every slot of the table is
// set, any of them can be switched to null, every call is recorded by its
// slot name, and the answers come from plain fields the test sets. Hosting
// and joining use real UDP sockets on 127.0.0.1: a hosted room holds its
// port, and a join sends one datagram from the guest port the launcher
// chose to the room's address and waits at most 200 ms for the answer
// (nobody there: -3). Rooms hosted by any fake in the process answer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "launcher/netplay_api.h"

class FakeNetplay {
public:
    FakeNetplay();
    ~FakeNetplay();
    FakeNetplay(const FakeNetplay&) = delete;
    FakeNetplay& operator=(const FakeNetplay&) = delete;

    // The table handed to the launcher; tests null slots in it directly.
    PlinthLauncherCNetplayCallbacks table{};
    // Sets every slot again.
    void restore_all_slots();

    // Calls in order: the slot name, then its arguments as " a, b".
    std::vector<std::string> calls;
    int count(const std::string& slot) const;
    // The recorded argument text of the last call of a slot ("" when none).
    std::string last_args(const std::string& slot) const;

    // Answers.
    std::string lobby_url = "https://lobby.test/";
    std::string player_name;
    bool connected = false;
    bool connecting = false;
    std::vector<PlinthLauncherCNetplayLobby> lobbies;
    std::vector<bool> lobby_fills;  // per index; missing = filled
    std::vector<PlinthLauncherCNetplayHostAddress> host_addresses;
    std::string local_address;  // empty: local_ip answers 0
    std::string error_code;     // empty: last_error_code answers null
    std::string automatch_text; // empty: automatch_message answers null
    bool match_is_ready = false;
    uint8_t match_record[kLauncherNetplayMatchSize] = {};
    int name_rejected_answer = 0;
    int sign_in_offered_answer = 0;
    int sign_in_state_answer = 0;
    std::string account_name;
    int room_size_limit_answer[2] = {0, 0};  // online, LAN
    int host_result_override = 0;  // non-zero: host_lobby answers it without a socket
    std::string join_password;     // a room that asks for one answers -2 otherwise
    std::vector<PlinthLauncherCNetplayOnlinePlayer> online;
    bool in_room = false;
    bool hosting = false;
    std::string blocked_ids;  // the last set_blocked_ids text, whole

    // The room: member_at fills these in order; the answers of its seat,
    // spectator, link and chat queries; what its requests answer.
    std::vector<PlinthLauncherCNetplayMember> members;
    int room_max_players_answer = 0;
    bool spectator_table = false;  // room_has_spectators
    int spectator_capacity_answer = 0;
    int first_spectator_answer = 0;
    int host_can_spectate_answer = 0;
    int link_mode_answer = 0;
    int link_supported_answer = 0;
    int room_request_answer = 0;  // move_member, request_seat, request_swap
    std::vector<PlinthLauncherCNetplayChatLine> lobby_chat;
    int chat_send_answer = 0;  // lobby_chat_send and server_chat_send
    int report_answer = 0;

    // The room this fake hosts: its UDP socket on 127.0.0.1 and port.
    int hosted_port() const { return host_port_; }
    // Answers every datagram waiting on the hosted room's socket.
    void serve();

private:
    void record(const char* slot, const std::string& args = "");
    static FakeNetplay* self(void* ctx) { return static_cast<FakeNetplay*>(ctx); }
    static int host(void* ctx, const char* name, const char* endpoint, const char* password,
                    const PlinthLauncherCSettings* settings, int lan, int max_players);
    static int join(void* ctx, const PlinthLauncherCNetplayLobby* lobby, const char* password, const char* bind);
    void close_room();

    int host_fd_ = -1;
    int host_port_ = 0;
    std::string last_text_;  // keeps a returned text alive until the next call
};
