// The loopback control server on POSIX sockets, its request readers and
// its reply writers.
#include "frontend/tcp_server.h"
#include "frontend/sibling_path.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Entries keep bare pointers, so the strings behind them must live as long as the command stays
// registered.
struct Command {
    const char* name;
    const char* summary;
    ZizTcpHandler handler;
};

constexpr size_t kNameSize = 64;
constexpr size_t kErrorSize = 512;
constexpr size_t kRecvBlock = 2048;
// What one poll takes from a client at most: 64 KB, and no further block
// once 4 ms have gone on serving, so a flood of costly requests cannot hold
// the window; the rest waits in the socket for the next pass.
constexpr size_t kRecvPerPoll = 64 * 1024;
constexpr auto kPollBudget = std::chrono::milliseconds(4);
constexpr int kSendBudgetMs = 100;

// The server: the registered commands, the listening socket and the one
// client with its serial, the line being assembled, and the test sink
// that stands in for a client.
struct Server {
    Command cmds[kZizTcpMaxCommands];
    int ncmds = 0;

    int listen = -1;
    int client = -1;
    int port = 0;
    // Moves once on accept and once on close, so 0 becomes 1 with the first client, 2 when it
    // leaves and 3 with the next.
    uint32_t serial = 0;

    char buf[kZizTcpLineSize];
    // Stays at or below kZizTcpLineSize - 1, which leaves serve_line a byte for the terminator;
    // buf is not terminated before that.
    size_t len = 0;

    ZizTcpSink sink = nullptr;
    void* sink_user = nullptr;
};

// The process's one server, behind the functions of tcp_server.h.
Server s_server;

// Does nothing without a client, so the serial moves only for a real disconnect. A failed reply
// gets here from inside a command handler, so code that runs handlers must look at the client
// again afterwards.
void close_client() {
    if (s_server.client >= 0) {
        ::close(s_server.client);
        ++s_server.serial;
    }
    s_server.client = -1;
}

bool set_nonblocking(int fd) {
    // The current flags are read first so that setting O_NONBLOCK keeps the others.
    const int flags = ::fcntl(fd, F_GETFL, 0);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

// Sends all of data within the reply's time budget; false drops the client.
bool send_all(const char* data, size_t size, std::chrono::steady_clock::time_point deadline) {
    while (size > 0) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; without it
        // SIGPIPE would by default end the process.
        const ssize_t n = ::send(s_server.client, data, size, MSG_NOSIGNAL);
        if (n > 0) {
            data += n;
            size -= static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // The socket is non-blocking, so a full send buffer shows up here. The wait lasts only for
        // what is left until the deadline, and a poll that times out loops to one more send before
        // the client is dropped.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() > 0) {
                pollfd p{s_server.client, POLLOUT, 0};
                if (::poll(&p, 1, static_cast<int>(left.count())) >= 0) continue;
                if (errno == EINTR) continue;
            }
        }
        close_client();
        return false;
    }
    return true;
}

// Where a member's value starts: after "key", blanks and a colon.
const char* find_member(const char* line, const char* key) {
    if (!line || !key) return nullptr;
    const size_t klen = std::strlen(key);
    // Each quote in the line is tried as the start of the key, and a hit counts only when a colon
    // follows. With key id, the line {"cmd":"id","id":7} fails at the first "id", which a comma
    // follows, and returns the position of 7 at the second.
    for (const char* p = std::strchr(line, '"'); p; p = std::strchr(p + 1, '"')) {
        // The order matters: the character after the key is read only once the key has matched, so
        // the scan cannot run past the terminator.
        if (std::strncmp(p + 1, key, klen) != 0 || p[1 + klen] != '"') continue;
        const char* q = p + 2 + klen;
        while (*q == ' ' || *q == '\t') ++q;
        if (*q != ':') continue;
        ++q;
        while (*q == ' ' || *q == '\t') ++q;
        return q;
    }
    return nullptr;
}

void help(int id, const char*) {
    size_t size = 256;
    for (int i = 0; i < s_server.ncmds; ++i) size += std::strlen(s_server.cmds[i].name) + 2 * std::strlen(s_server.cmds[i].summary) + 40;
    std::string fields = "\"commands\":[";
    fields.reserve(size);
    char quoted[kErrorSize];
    for (int i = 0; i < s_server.ncmds; ++i) {
        // A long summary is shortened to fit quoted, while the name goes in as it stands and
        // therefore must need no escaping.
        ziz_tcp_quote(s_server.cmds[i].summary, quoted, sizeof quoted);
        if (i > 0) fields += ',';
        fields += "{\"name\":\"";
        fields += s_server.cmds[i].name;
        fields += "\",\"summary\":";
        fields += quoted;
        fields += '}';
    }
    fields += ']';
    ziz_tcp_ok(id, fields.c_str());
}

// Whether a reply can still reach the one who asked: a test sink always,
// otherwise a connected client.
bool serving() { return s_server.sink || s_server.client >= 0; }

// Trailing blanks and a carriage return are cut, so CR LF line ends work too, and a blank line
// gets no reply.
void serve_line() {
    while (s_server.len > 0 && (s_server.buf[s_server.len - 1] == ' ' || s_server.buf[s_server.len - 1] == '\r')) --s_server.len;
    s_server.buf[s_server.len] = '\0';
    if (s_server.len == 0) return;
    char name[kNameSize];
    // Without a "cmd" member the whole line is the command name, so a plain help typed by hand
    // works.
    if (!ziz_tcp_str(s_server.buf, "cmd", name, sizeof name)) std::snprintf(name, sizeof name, "%s", s_server.buf);
    // A request without a readable id is answered with id 0.
    int32_t id = 0;
    ziz_tcp_long(s_server.buf, "id", &id);
    for (int i = 0; i < s_server.ncmds; ++i)
        if (std::strcmp(s_server.cmds[i].name, name) == 0) {
            // The handler sees the shared line buffer, which the next request overwrites, so it
            // must copy what it wants to keep. The first entry with the name wins; a later
            // duplicate is never reached.
            s_server.cmds[i].handler(id, s_server.buf);
            return;
        }
    ziz_tcp_err(id, "unknown command (try help)");
}

}  // namespace

void ziz_tcp_register(const char* name, const char* summary, ZizTcpHandler handler) {
    if (s_server.ncmds >= kZizTcpMaxCommands || !name || !handler) return;
    s_server.cmds[s_server.ncmds++] = Command{name, summary ? summary : "", handler};
}

bool ziz_tcp_start(int port) {
    if (port < 1 || port > 65535 || s_server.listen >= 0) return false;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const int one = 1;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // SO_REUSEADDR must be set before bind; it lets a restarted program take the port while old
    // connections are still in TIME_WAIT.
    if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0 ||
        ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 1) != 0 ||
        !set_nonblocking(fd)) {
        ::close(fd);
        return false;
    }
    s_server.listen = fd;
    s_server.port = port;
    bool have_help = false;
    // Looks for an existing entry so that a caller's own help is kept and a stop followed by a
    // start does not add a second one.
    for (int i = 0; i < s_server.ncmds; ++i) have_help = have_help || std::strcmp(s_server.cmds[i].name, "help") == 0;
    if (!have_help) ziz_tcp_register("help", "list the commands", help);
    return true;
}

void ziz_tcp_poll() {
    if (s_server.listen < 0) return;
    if (s_server.client < 0) {
        const int fd = ::accept4(s_server.listen, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) return;
        s_server.client = fd;
        ++s_server.serial;
        // Drops any unfinished line of the previous client, which would otherwise become the start
        // of this one's first request.
        s_server.len = 0;
    }
    char block[kRecvBlock];
    const auto started = std::chrono::steady_clock::now();
    for (size_t taken = 0; taken < kRecvPerPoll && std::chrono::steady_clock::now() - started < kPollBudget;) {
        const ssize_t n = ::recv(s_server.client, block, sizeof block, 0);
        if (n < 0 && errno == EINTR) continue;
        // Nothing more is waiting; the client and its partial line stay for the next poll.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        // Zero means the peer has closed its side; an unfinished line is then never served.
        if (n <= 0) {
            close_client();
            return;
        }
        taken += static_cast<size_t>(n);
        ziz_tcp_feed(block, static_cast<size_t>(n));
        // A reply that could not be sent may have closed the client while the block was being
        // served.
        if (s_server.client < 0) return;
    }
}

// The commands stay registered, so the server can be started again.
void ziz_tcp_stop() {
    close_client();
    if (s_server.listen >= 0) ::close(s_server.listen);
    s_server.listen = -1;
    s_server.port = 0;
}

int ziz_tcp_port() { return s_server.port; }

uint32_t ziz_tcp_client_serial() { return s_server.serial; }

void ziz_tcp_feed(const char* data, size_t size) {
    for (size_t i = 0; i < size; ++i) {
        if (data[i] != '\n') {
            // Characters beyond the limit are dropped but the line is still served: of 9000
            // characters the first 8191 remain.
            if (s_server.len < kZizTcpLineSize - 1) s_server.buf[s_server.len++] = data[i];
            continue;
        }
        serve_line();
        s_server.len = 0;
        // The rest of the block came from a client that is gone, so its requests are not run.
        if (!serving()) return;
    }
}

void ziz_tcp_set_sink(ZizTcpSink sink, void* user) {
    s_server.sink = sink;
    s_server.sink_user = user;
}

void ziz_tcp_reset() {
    s_server.ncmds = 0;
    s_server.len = 0;
}

void ziz_tcp_send_line(const char* text) {
    if (!text || !*text) return;
    // A sink takes precedence over a connected client and gets the text without a line feed.
    if (s_server.sink) {
        s_server.sink(text, s_server.sink_user);
        return;
    }
    if (s_server.client < 0) return;
    // One send for the text and its line feed, so the reply leaves at once.
    std::string line = text;
    line += '\n';
    // The deadline is fixed once for the whole reply, so partial sends do not extend it.
    send_all(line.data(), line.size(), std::chrono::steady_clock::now() + std::chrono::milliseconds(kSendBudgetMs));
}

// The fields must already be valid JSON members, without a leading comma.
void ziz_tcp_ok(int id, const char* fields) {
    const bool with = fields && *fields;
    std::string reply = "{\"id\":" + std::to_string(id) + ",\"ok\":true";
    if (with) reply.append(",").append(fields);
    reply += '}';
    ziz_tcp_send_line(reply.c_str());
}

void ziz_tcp_err(int id, const char* message) {
    char quoted[kErrorSize];
    ziz_tcp_quote(message, quoted, sizeof quoted);
    // The 64 extra bytes hold the frame: with the longest id, -2147483648, it takes 36 characters
    // plus the terminator.
    char reply[kErrorSize + 64];
    std::snprintf(reply, sizeof reply, "{\"id\":%d,\"ok\":false,\"err\":%s}", id, quoted);
    ziz_tcp_send_line(reply);
}

void ziz_tcp_quote(const char* text, char* buffer, size_t size) {
    if (!buffer || size == 0) return;
    if (size < 3) {
        buffer[0] = '\0';
        return;
    }
    size_t pos = 0;
    buffer[pos++] = '"';
    // Eight bytes are the longest escape, six characters, plus the closing quote and the
    // terminator. A size of 9 thus has room for one character or escape, while a size of 8 gives
    // just the two quotes.
    for (const char* p = text ? text : ""; *p && size - pos >= 8; ++p) {
        // Unsigned, so that bytes from 0x80 up are copied and not taken for control characters.
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == '\n') {
            buffer[pos++] = '\\';
            buffer[pos++] = 'n';
        } else if (c == '"' || c == '\\') {
            buffer[pos++] = '\\';
            buffer[pos++] = static_cast<char>(c);
        } else if (c < 0x20) {
            std::snprintf(buffer + pos, size - pos, "\\u%04x", c);
            pos += 6;
        } else {
            buffer[pos++] = static_cast<char>(c);
        }
    }
    buffer[pos++] = '"';
    buffer[pos] = '\0';
}

namespace {

// Copies a string member's value; *closed tells whether it ended at its
// closing quote, *cut whether characters were left over.
bool read_str(const char* line, const char* key, char* out, size_t size, bool* closed, bool* cut) {
    if (size == 0 || !out) return false;
    const char* p = find_member(line, key);
    if (!p || *p != '"') return false;
    ++p;
    size_t n = 0;
    // Stops one short of size for the terminator. With size 3, "ab" fits and counts as closed,
    // while "abcd" leaves ab and counts as cut.
    while (*p && *p != '"' && n + 1 < size) {
        if (*p == '\\' && p[1]) {
            out[n++] = p[1] == 'n' ? '\n' : p[1];
            p += 2;
        } else {
            out[n++] = *p++;
        }
    }
    out[n] = '\0';
    *closed = *p == '"';
    *cut = *p && *p != '"';
    return true;
}

}  // namespace

// Lenient, unlike ziz_tcp_path: a shortened or unclosed value still returns true.
bool ziz_tcp_str(const char* line, const char* key, char* out, size_t size) {
    bool closed = false, cut = false;
    return read_str(line, key, out, size, &closed, &cut);
}

bool ziz_tcp_path(const char* line, const char* key, char* out, size_t size) {
    bool closed = false, cut = false;
    // A shortened path could name a different file, so it is refused; out may already have been
    // written by then.
    if (!read_str(line, key, out, size, &closed, &cut) || !closed || cut || !out[0]) return false;
    // Checks the decoded text, so a line feed written as an escape is refused as well.
    for (const char* p = out; *p; ++p)
        if (static_cast<unsigned char>(*p) < 0x20 || *p == 0x7F) return false;
    return true;
}

bool ziz_tcp_long(const char* line, const char* key, int32_t* out) {
    const char* p = find_member(line, key);
    if (!p) return false;
    if (*p == '"') ++p;
    char* end = nullptr;
    // Base 0 reads 0x10 as 16 and 010 as 8.
    const long value = std::strtol(p, &end, 0);
    if (end == p) return false;
    *out = static_cast<int32_t>(value);
    return true;
}

bool ziz_tcp_bool(const char* line, const char* key, bool* out) {
    const char* p = find_member(line, key);
    if (!p) return false;
    if (std::strncmp(p, "true", 4) == 0 || *p == '1') {
        *out = true;
        return true;
    }
    if (std::strncmp(p, "false", 5) == 0 || *p == '0') {
        *out = false;
        return true;
    }
    return false;
}

// Does no range check; ziz_tcp_start refuses a port outside 1 to 65535.
int ziz_tcp_choose_port(int option, const char* env_value, const char* default_config_path) {
    if (option != 0) return option;
    if (env_value && *env_value) {
        const int port = std::atoi(env_value);
        // atoi gives 0 for text that is not a number, which falls through to the debug.ini test
        // just as an unset variable does.
        if (port != 0) return port;
    }
    if (!default_config_path) return 0;
    const std::string path =
        std::string(default_config_path, ziz_folder_end(default_config_path)) + "debug.ini";
    // Only whether the file can be opened counts; its content is not read.
    if (FILE* f = std::fopen(path.c_str(), "r")) {
        std::fclose(f);
        return kZizTcpDebugPort;
    }
    return 0;
}
