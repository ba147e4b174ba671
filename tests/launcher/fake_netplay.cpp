/*
 * Plays the network side of a netplay launcher: it fills a table of C callbacks whose answers come
 * from fields a test sets, and logs many of the calls as text for the test to inspect. Hosting and
 * joining use real UDP sockets on loopback: host() binds the room's port, and join() sends the
 * password there, lets each registered fake answer, and reads the verdict in the same call,
 * without threads. Fakes find each other through one process-wide list, which they enter on
 * construction and leave on destruction. The table carries the object's address as ctx, so a fake
 * has to outlive its users.
 */
#include "tests/launcher/fake_netplay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Live fakes in order of construction. The list is static inside the function, so it exists before
// the first constructor pushes to it, whatever the order of static initialization. It holds plain
// pointers and owns nothing.
std::vector<FakeNetplay*>& registry() {
    static std::vector<FakeNetplay*> all;
    return all;
}

// Quotes the text so that the log tells a null pointer (null) from an empty string ("").
std::string str(const char* s) { return s ? std::string("\"") + s + "\"" : std::string("null"); }

// The port after the last ':' of "host:port", or 0.
int port_of(const std::string& endpoint) {
    const size_t colon = endpoint.rfind(':');
    if (colon == std::string::npos) return 0;
    // atoi gives 0 for text that is not a number, so "host:" and "host:abc" both end as 0, and so
    // does "host:70000" by the range check.
    const int port = std::atoi(endpoint.c_str() + colon + 1);
    return (port >= 1 && port <= 65535) ? port : 0;
}

// Address and port go in network byte order. Callers pass ports that port_of() has already limited
// to 1..65535, so the cast loses nothing.
sockaddr_in loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    return a;
}

// Returns a bound UDP socket that the caller must close, or -1. After a -1 host() reads errno to
// tell a taken port from other failures, so anything added to the failure path must leave errno as
// it was. Address reuse is not requested, so a second socket on the same port is refused.
int bind_loopback(int port) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (fd < 0) return -1;
    const sockaddr_in a = loopback(port);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

// Both the table's ctx and the registry store this address, so the object has to stay where it was
// built.
FakeNetplay::FakeNetplay() {
    restore_all_slots();
    registry().push_back(this);
}

FakeNetplay::~FakeNetplay() {
    close_room();
    auto& all = registry();
    // Without this removal a later join() on another fake would walk into a destroyed object.
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

// An entry is the slot name alone, or the name, one space and the arguments, as in "kick 2".
// count() and last_args() rely on that single space.
void FakeNetplay::record(const char* slot, const std::string& args) {
    calls.push_back(args.empty() ? std::string(slot) : std::string(slot) + " " + args);
}

int FakeNetplay::count(const std::string& slot) const {
    return static_cast<int>(std::count_if(calls.begin(), calls.end(), [&](const std::string& c) {
        // The space in the prefix test keeps a name that is merely the start of a longer slot name
        // from matching it.
        return c == slot || c.rfind(slot + " ", 0) == 0;
    }));
}

// Searches from the newest entry, so after "kick 1" and "kick 2" it returns "2". Entries logged
// without arguments are skipped, and an empty result can therefore also mean that the slot was
// called with none.
std::string FakeNetplay::last_args(const std::string& slot) const {
    for (auto it = calls.rbegin(); it != calls.rend(); ++it)
        if (it->rfind(slot + " ", 0) == 0) return it->substr(slot.size() + 1);
    return "";
}

// Can be called repeatedly. Port 0 marks the room as closed for join(); in_room and hosting are
// not touched here, so leave_lobby clears them itself.
void FakeNetplay::close_room() {
    if (host_fd_ >= 0) ::close(host_fd_);
    host_fd_ = -1;
    host_port_ = 0;
}

// Answers the requests already queued and returns as soon as a read would block or fails, so it
// never waits.
void FakeNetplay::serve() {
    if (host_fd_ < 0) return;
    char buf[256];
    for (;;) {
        sockaddr_in from{};
        socklen_t len = sizeof from;
        // One byte is held back for the terminator written below, so a longer datagram is cut to
        // 255 bytes.
        const ssize_t n = ::recvfrom(host_fd_, buf, sizeof buf - 1, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &len);
        if (n < 0) return;
        buf[n] = 0;
        // "join <password>": the room answers "ok" or "password".
        const std::string pw = std::strncmp(buf, "join ", 5) == 0 ? std::string(buf + 5) : std::string();
        // An empty join_password admits everyone. A message without the "join " prefix counts as
        // an empty password, so it gets "ok" only in such an open room.
        const char* answer = (join_password.empty() || pw == join_password) ? "ok" : "password";
        ::sendto(host_fd_, answer, std::strlen(answer), 0, reinterpret_cast<const sockaddr*>(&from), len);
    }
}

int FakeNetplay::host(void* ctx, const char* name, const char* endpoint, const char* password,
                      const PlinthLauncherCSettings* settings, int lan, int max_players) {
    FakeNetplay* f = self(ctx);
    f->record("host_lobby", str(name) + ", " + str(endpoint) + ", " + str(password) + ", " +
                                (settings ? "settings" : "null") + ", " + std::to_string(lan) + ", " +
                                std::to_string(max_players));
    // A nonzero override is returned before any socket work, so the room state stays as it was.
    // Zero means no override.
    if (f->host_result_override) return f->host_result_override;
    const int port = port_of(endpoint ? endpoint : "");
    if (!port) return -1;
    // The old room closes only after the new port has parsed, so a bad endpoint leaves it open. It
    // must close before the bind, or hosting again on the same port would collide with itself.
    f->close_room();
    const int fd = bind_loopback(port);
    // The host part of the endpoint is ignored and loopback is used every time, so two fakes
    // hosting on one port collide and the second gets -4.
    if (fd < 0) return errno == EADDRINUSE ? -4 : -1;
    f->host_fd_ = fd;
    f->host_port_ = port;
    f->in_room = f->hosting = true;
    return 0;
}

int FakeNetplay::join(void* ctx, const PlinthLauncherCNetplayLobby* lobby, const char* password, const char* bind) {
    FakeNetplay* f = self(ctx);
    // A "lan:" id too long for the id field arrives whole in the name field.
    std::string id = lobby ? std::string(lobby->lobby_id, strnlen(lobby->lobby_id, sizeof lobby->lobby_id)) : "";
    // Both fields are read with strnlen because a full field may have no terminator.
    if (id == "lan:" && lobby) id = std::string(lobby->name, strnlen(lobby->name, sizeof lobby->name));
    f->record("join_lobby", str(id.c_str()) + ", " + str(password) + ", " + str(bind));
    int port = 0;
    if (id.rfind("lan:", 0) == 0) {
        const std::string host = id.substr(4, id.rfind(':') - 4);
        if (host != "127.0.0.1" && host != "localhost") return -3;  // the fake sends to loopback only
        port = port_of(id);
    } else {
        // Any other id is not compared with anything: the most recently constructed fake with an
        // open room wins, which may be the caller itself. With no open room the port stays 0.
        for (FakeNetplay* other : registry())
            if (other->host_port_) port = other->host_port_;
    }
    const int guest_port = port_of(bind ? bind : "");
    // A missing guest port fails just like an unknown room, so bind must be given as "host:port".
    if (!port || !guest_port) return -3;
    // The guest socket lives for this call only. It needs a port of its own: one already held,
    // such as the room's, gives -1.
    const int fd = bind_loopback(guest_port);
    if (fd < 0) return -1;
    const std::string msg = std::string("join ") + (password ? password : "");
    const sockaddr_in to = loopback(port);
    // Stands for no answer: a failed send, a timeout and an empty reply all keep it.
    int rc = -3;
    if (::sendto(fd, msg.data(), msg.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) >= 0) {
        // The rooms must answer between the send and the poll. Nothing else runs serve(), so
        // without this the poll would time out. Fakes without a room return at once.
        for (FakeNetplay* other : registry()) other->serve();
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 200) == 1 && (p.revents & POLLIN)) {
            char buf[32] = {};
            const ssize_t n = ::recv(fd, buf, sizeof buf - 1, 0);
            // Any reply other than "ok" counts as a refusal, -2. The zeroed buffer and the byte
            // held back keep the text terminated for strcmp.
            if (n > 0) rc = std::strcmp(buf, "ok") == 0 ? 0 : -2;
        }
    }
    ::close(fd);
    // A failed join leaves in_room as it was, and hosting is not changed either way.
    if (rc == 0) f->in_room = true;
    return rc;
}

// Rebuilds the whole table, undoing slots a test has replaced or nulled, while the fake's other
// fields keep their values. The lambdas capture nothing, as C function pointers require, and reach
// the object through ctx. Several queries, such as is_connected and lobby_count, are not logged,
// so count() gives 0 for them.
void FakeNetplay::restore_all_slots() {
    PlinthLauncherCNetplayCallbacks& t = table;
    t = PlinthLauncherCNetplayCallbacks{};
    t.ctx = this;
    t.provider_lobby_url = [](void* c) {
        self(c)->record("provider_lobby_url");
        // An empty field is reported as null. Otherwise the pointer goes into the fake's own
        // string and is good only until that string changes.
        return self(c)->lobby_url.empty() ? static_cast<const char*>(nullptr) : self(c)->lobby_url.c_str();
    };
    t.set_lobby_url = [](void* c, const char* url) { self(c)->record("set_lobby_url", str(url)); };
    t.connect = [](void* c) { self(c)->record("connect"); };
    t.is_connected = [](void* c) { return self(c)->connected ? 1 : 0; };
    t.pump = [](void* c) { self(c)->record("pump"); };
    t.set_player_name = [](void* c, const char* name) { self(c)->record("set_player_name", str(name)); };
    t.provider_player_name = [](void* c) {
        self(c)->record("provider_player_name");
        return self(c)->player_name.empty() ? static_cast<const char*>(nullptr) : self(c)->player_name.c_str();
    };
    t.refresh_lobbies = [](void* c) { self(c)->record("refresh_lobbies"); };
    t.lobby_count = [](void* c) { return static_cast<int>(self(c)->lobbies.size()); };
    t.lobby_at = [](void* c, int i, PlinthLauncherCNetplayLobby* out) {
        FakeNetplay* f = self(c);
        if (i < 0 || i >= static_cast<int>(f->lobbies.size())) return 0;
        // Lets a listed lobby fail to load: with two lobbies and lobby_fills {false}, lobby_count
        // still says 2, index 0 returns 0 and index 1 is filled. Indexes past the end of
        // lobby_fills succeed.
        if (i < static_cast<int>(f->lobby_fills.size()) && !f->lobby_fills[i]) return 0;
        *out = f->lobbies[i];
        return 1;
    };
    t.local_ip = [](void* c, char* buf, size_t size) {
        self(c)->record("local_ip", std::to_string(size));
        if (self(c)->local_address.empty()) return 0;
        std::snprintf(buf, size, "%s", self(c)->local_address.c_str());
        return 1;
    };
    t.public_ip = [](void* c, char*, size_t) {
        self(c)->record("public_ip");
        return 0;
    };
    t.host_lobby = host;
    t.join_lobby = join;
    t.leave_lobby = [](void* c) {
        self(c)->record("leave_lobby");
        // Frees the port, so it can be hosted on again, and hides the room from later joins.
        self(c)->close_room();
        self(c)->in_room = self(c)->hosting = false;
    };
    t.in_lobby = [](void* c) { return self(c)->in_room ? 1 : 0; };
    t.is_host = [](void* c) { return self(c)->hosting ? 1 : 0; };
    t.member_count = [](void* c) { return static_cast<int>(self(c)->members.size()); };
    t.member_at = [](void* c, int i, PlinthLauncherCNetplayMember* out) {
        if (i < 0 || i >= static_cast<int>(self(c)->members.size())) return 0;
        *out = self(c)->members[i];
        return 1;
    };
    // Only logs and answers; members keeps its order until the test changes it. request_seat and
    // request_swap return the same room_request_answer.
    t.move_member = [](void* c, int from, int to) {
        self(c)->record("move_member", std::to_string(from) + ", " + std::to_string(to));
        return self(c)->room_request_answer;
    };
    t.set_prestart_flag = [](void* c, int v) { self(c)->record("set_prestart_flag", std::to_string(v)); };
    // Does not make a match ready: match_ready follows match_is_ready, which the test sets, and
    // ack_match does not clear it.
    t.start_match = [](void* c, const PlinthLauncherCSettings*) {
        self(c)->record("start_match");
        return 0;
    };
    t.match_ready = [](void* c) { return self(c)->match_is_ready ? 1 : 0; };
    t.ack_match = [](void* c) { self(c)->record("ack_match"); };
    t.match_info = [](void* c, uint8_t* rec) {
        self(c)->record("match_info");
        // No size is passed in, so rec must have room for the whole match_record.
        std::memcpy(rec, self(c)->match_record, sizeof self(c)->match_record);
        return 1;
    };
    t.host_address_at = [](void* c, int i, PlinthLauncherCNetplayHostAddress* out) {
        FakeNetplay* f = self(c);
        f->record("host_address_at", std::to_string(i));
        if (i < 0 || i >= static_cast<int>(f->host_addresses.size())) return 0;
        *out = f->host_addresses[i];
        return 1;
    };
    t.kick = [](void* c, int slot) { self(c)->record("kick", std::to_string(slot)); };
    t.last_error_code = [](void* c) {
        return self(c)->error_code.empty() ? static_cast<const char*>(nullptr) : self(c)->error_code.c_str();
    };
    t.clear_last_error = [](void* c) {
        self(c)->record("clear_last_error");
        // From here last_error_code returns null, and a pointer it gave out earlier must no longer
        // be used.
        self(c)->error_code.clear();
    };
    // Fixed: set_input_delay is logged, but reading back still gives 6. The rollback, prediction
    // and link setters likewise change no answer.
    t.input_delay = [](void*) { return 6; };
    t.set_input_delay = [](void* c, int v) { self(c)->record("set_input_delay", std::to_string(v)); };
    t.room_flag_a = [](void*) { return 0; };
    t.room_max_players = [](void* c) { return self(c)->room_max_players_answer; };
    t.room_flag_b = [](void*) { return 0; };
    t.rollback_available = [](void*) { return 1; };
    t.set_rollback = [](void* c, int v) { self(c)->record("set_rollback", std::to_string(v)); };
    t.input_prediction = [](void*) { return 10; };
    t.set_input_prediction = [](void* c, int v) { self(c)->record("set_input_prediction", std::to_string(v)); };
    t.multitap_analog_on = [](void*) { return 0; };
    t.set_multitap_analog = [](void* c, int v) { self(c)->record("set_multitap_analog", std::to_string(v)); };
    t.is_connecting = [](void* c) { return self(c)->connecting ? 1 : 0; };
    t.link_supported = [](void* c) { return self(c)->link_supported_answer; };
    t.link_mode = [](void* c) { return self(c)->link_mode_answer; };
    t.set_link_mode = [](void* c, int v) { self(c)->record("set_link_mode", std::to_string(v)); };
    t.prestart_query = [](void*) { return 0; };
    t.request_seat = [](void* c, int s) {
        self(c)->record("request_seat", std::to_string(s));
        return self(c)->room_request_answer;
    };
    t.request_swap = [](void* c, int s) {
        self(c)->record("request_swap", std::to_string(s));
        return self(c)->room_request_answer;
    };
    t.incoming_swap = [](void*, char*, size_t, int*) { return 0; };
    t.answer_swap = [](void* c, int v) { self(c)->record("answer_swap", std::to_string(v)); };
    t.swap_result = [](void*) { return 0; };
    t.clear_swap_result = [](void* c) { self(c)->record("clear_swap_result"); };
    t.spectators_allowed = [](void*) { return 0; };
    t.set_spectators_allowed = [](void* c, int v) { self(c)->record("set_spectators_allowed", std::to_string(v)); };
    t.room_has_spectators = [](void* c) { return self(c)->spectator_table ? 1 : 0; };
    t.spectator_capacity = [](void* c) { return self(c)->spectator_capacity_answer; };
    t.first_spectator_slot = [](void* c, int) { return self(c)->first_spectator_answer; };
    t.set_memory_card_offer = [](void* c, int a, int b) {
        self(c)->record("set_memory_card_offer", std::to_string(a) + ", " + std::to_string(b));
    };
    t.guest_cards_allowed = [](void*) { return 0; };
    t.set_guest_cards_allowed = [](void* c, int v) { self(c)->record("set_guest_cards_allowed", std::to_string(v)); };
    // The line is logged but not added to lobby_chat, so a test that wants an echo appends it.
    // server_chat_send shares the same answer.
    t.lobby_chat_send = [](void* c, const char* s) {
        self(c)->record("lobby_chat_send", str(s));
        return self(c)->chat_send_answer;
    };
    t.lobby_chat_count = [](void* c) { return static_cast<int>(self(c)->lobby_chat.size()); };
    t.lobby_chat_line = [](void* c, int i, PlinthLauncherCNetplayChatLine* out) {
        if (i < 0 || i >= static_cast<int>(self(c)->lobby_chat.size())) return 0;
        *out = self(c)->lobby_chat[i];
        return 1;
    };
    t.host_can_spectate = [](void* c) { return self(c)->host_can_spectate_answer; };
    t.online_count = [](void* c) { return static_cast<int>(self(c)->online.size()); };
    t.online_player_at = [](void* c, int i, PlinthLauncherCNetplayOnlinePlayer* out) {
        if (i < 0 || i >= static_cast<int>(self(c)->online.size())) return 0;
        *out = self(c)->online[i];
        return 1;
    };
    t.server_chat_send = [](void* c, const char* s) {
        self(c)->record("server_chat_send", str(s));
        return self(c)->chat_send_answer;
    };
    t.server_chat_count = [](void*) { return 0; };
    t.server_chat_line = [](void*, int, PlinthLauncherCNetplayChatLine*) { return 0; };
    t.name_rejected = [](void* c, const char* name) {
        self(c)->record("name_rejected", str(name));
        return self(c)->name_rejected_answer;
    };
    t.sign_in_offered = [](void* c) { return self(c)->sign_in_offered_answer; };
    t.begin_sign_in = [](void* c) {
        self(c)->record("begin_sign_in");
        return 0;
    };
    t.sign_in_state = [](void* c) { return self(c)->sign_in_state_answer; };
    t.signed_in_name = [](void* c) {
        return self(c)->account_name.empty() ? static_cast<const char*>(nullptr) : self(c)->account_name.c_str();
    };
    // The cast gives the lambda the return type const char*. A bare nullptr would make it
    // std::nullptr_t, and the lambda would no longer convert to the slot's type.
    t.signed_in_handle = [](void*) { return static_cast<const char*>(nullptr); };
    t.sign_in_error = [](void*) { return static_cast<const char*>(nullptr); };
    // account_name stays set, so signed_in_name goes on returning it until the test clears the
    // field.
    t.sign_out = [](void* c) { self(c)->record("sign_out"); };
    t.set_account_name = [](void* c, const char* name) {
        self(c)->record("set_account_name", str(name));
        return 0;
    };
    t.report_messages = [](void* c, const char* const*, int n, const char* reason, const char*) {
        // Only the message count and the reason are logged, not the messages or the last argument.
        self(c)->record("report_messages", std::to_string(n) + ", " + str(reason));
        return self(c)->report_answer;
    };
    t.set_blocked_ids = [](void* c, const char* ids) {
        // The list goes to blocked_ids instead of the log, so last_args() finds nothing for this
        // slot. Null is stored as an empty string.
        self(c)->record("set_blocked_ids");
        self(c)->blocked_ids = ids ? ids : "";
    };
    t.set_presence = [](void* c, int v) { self(c)->record("set_presence", std::to_string(v)); };
    t.automatch_offered = [](void*) { return 0; };
    t.queue_count = [](void*) { return 0; };
    t.queue_at = [](void*, int, PlinthLauncherCNetplayQueue*) { return 0; };
    t.join_queue = [](void* c, const char* id) {
        self(c)->record("join_queue", str(id));
        return 0;
    };
    t.leave_queue = [](void* c) { self(c)->record("leave_queue"); };
    t.automatch_state = [](void*) { return 0; };
    t.queue_seconds = [](void*) { return 0; };
    t.queue_waiting = [](void*) { return 0; };
    t.match_offer = [](void*, PlinthLauncherCNetplayMatchOffer*) { return 0; };
    t.answer_match = [](void* c, int v) { self(c)->record("answer_match", std::to_string(v)); };
    t.automatch_message = [](void* c) {
        return self(c)->automatch_text.empty() ? static_cast<const char*>(nullptr) : self(c)->automatch_text.c_str();
    };
    t.connection_type_count = [](void*) { return 0; };
    t.connection_type_at = [](void*, int, int*) { return static_cast<const char*>(nullptr); };
    t.connection_type = [](void*) { return 0; };
    t.set_connection_type = [](void* c, int v) { self(c)->record("set_connection_type", std::to_string(v)); };
    // Entry 1 answers for any nonzero lan, entry 0 for the rest.
    t.room_size_limit = [](void* c, int lan) { return self(c)->room_size_limit_answer[lan ? 1 : 0]; };
    t.set_room_size = [](void* c, int n) {
        self(c)->record("set_room_size", std::to_string(n));
        // Refused every time, though the requested size is logged.
        return -1;
    };
    t.accept_launch_record = [](void* c, const char*, char*, size_t) {
        self(c)->record("accept_launch_record");
        return 0;
    };
    t.match_relay = [](void*, char*, size_t) { return 0; };
}
