// The control server: request readers, quoting, line assembly and
// dispatch, "help", the port choice, and the listener on real loopback
// sockets.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "frontend/tcp_server.h"

namespace {

struct StrCase {
    const char* line;
    const char* key;
    // Size of the output buffer including the terminator: with 4, "abcdef" comes back as "abc",
    // and with 1 as an empty string, both still reported as found.
    size_t size;
    bool found;
    const char* value;
};

// Escapes are read loosely: \n becomes a line feed, while other escaped characters just lose the
// backslash, so \t yields a plain t. A string cut off before its closing quote is still accepted,
// with a lone backslash at its end kept.
TEST(TcpReaders, StringMembers) {
    const StrCase cases[] = {
        {R"({"cmd":"ping"})", "cmd", 64, true, "ping"},
        {R"({ "cmd" :	 "ping" })", "cmd", 64, true, "ping"},
        {R"({"name":"a\"b\\c\nd\te"})", "name", 64, true, "a\"b\\c\nd" "te"},
        {R"({"x":"cmd","cmd":"key"})", "cmd", 64, true, "key"},      // a value "cmd" has no colon behind it
        {R"({"cmd" "x","cmd":"key"})", "cmd", 64, true, "key"},      // a key without colon is skipped
        {R"({"cmd":5})", "cmd", 64, false, ""},                      // not a string: false at once
        {R"({"cmd":5,"cmd":"ping"})", "cmd", 64, false, ""},         // the first occurrence wins
        {R"({"Cmd":"ping"})", "cmd", 64, false, ""},                 // keys match case-sensitively
        {R"({"cmd":"unterminated)", "cmd", 64, true, "unterminated"},
        {R"({"cmd":"ends in \)", "cmd", 64, true, "ends in \\"},
        {R"({"cmd":"abcdef"})", "cmd", 4, true, "abc"},
        {R"({"cmd":"abcdef"})", "cmd", 1, true, ""},
        {"ping", "cmd", 64, false, ""},
    };
    for (const StrCase& c : cases) {
        char out[64] = "untouched";
        EXPECT_EQ(ziz_tcp_str(c.line, c.key, out, c.size), c.found) << c.line;
        // The buffer is checked for found members only, so this table promises nothing about its
        // content after a miss.
        if (c.found) {
            EXPECT_STREQ(out, c.value) << c.line;
        }
    }
    // With size 0 there is no room even for a terminator, so nothing may be written and the old
    // text stays.
    char out[4] = "xy";
    EXPECT_FALSE(ziz_tcp_str(R"({"cmd":"ping"})", "cmd", out, 0));
    EXPECT_STREQ(out, "xy");
}

// Numbers may be quoted and follow C prefixes: 0x10 is 16 and 010 is octal 8. Booleans take true,
// false, 1 and 0, but not quoted. A failed read leaves the caller's variable alone, so callers can
// preset a default.
TEST(TcpReaders, NumbersAndBools) {
    struct LongCase {
        const char* line;
        bool found;
        int32_t value;
    } longs[] = {
        {R"({"id":7})", true, 7},       {R"({"id":"12"})", true, 12},    {R"({"id":0x10})", true, 16},
        {R"({"id": -3})", true, -3},    {R"({"id":010})", true, 8},      {R"({"id":"x"})", false, 99},
        {R"({"id":})", false, 99},      {R"({"idx":4})", false, 99},     {"id:4", false, 99},
    };
    for (const LongCase& c : longs) {
        // 99 is no row's real value, so a failed read that wrote something would show.
        int32_t v = 99;
        EXPECT_EQ(ziz_tcp_long(c.line, "id", &v), c.found) << c.line;
        EXPECT_EQ(v, c.value) << c.line;
    }
    struct BoolCase {
        const char* line;
        bool found;
        bool value;
    } bools[] = {
        {R"({"open":true})", true, true},   {R"({"open": 1})", true, true},     {R"({"open":false})", true, false},
        {R"({"open":0})", true, false},     {R"({"open":"true"})", false, true}, {R"({"open":yes})", false, true},
        {R"({"shut":true})", false, true},
    };
    for (const BoolCase& c : bools) {
        bool v = true;
        EXPECT_EQ(ziz_tcp_bool(c.line, "open", &v), c.found) << c.line;
        EXPECT_EQ(v, c.value) << c.line;
    }
}

TEST(TcpReaders, PathsAreTakenWholeOrNotAtAll) {
    // Sixteen bytes hold 15 characters and the terminator; "fifteen-chars-xx" has 16 characters
    // and is therefore refused, where ziz_tcp_str would cut it.
    char out[16];
    EXPECT_TRUE(ziz_tcp_path(R"({"path":"/tmp/a b.png"})", "path", out, sizeof out));
    EXPECT_STREQ(out, "/tmp/a b.png");
    EXPECT_TRUE(ziz_tcp_path(R"({"path":"rel/\"q\".png"})", "path", out, sizeof out));
    EXPECT_STREQ(out, "rel/\"q\".png");
    for (const char* bad : {R"({"path":""})", R"({"path":"open)", R"({"path":"a\nb"})", "{\"path\":\"a\x01\"}",
                            R"({"path":"fifteen-chars-xx"})", R"({"path":7})", R"({"cmd":"x"})"})
        EXPECT_FALSE(ziz_tcp_path(bad, "path", out, sizeof out)) << bad;
}

TEST(TcpQuote, EscapesAndLimits) {
    struct Case {
        const char* text;
        size_t size;
        const char* quoted;
    } cases[] = {
        {"plain", 64, "\"plain\""},
        {"a\"b\\c\nd", 64, R"("a\"b\\c\nd")"},
        {"tab\there\x01", 64, R"("tab\u0009here\u0001")"},
        {"caf\xc3\xa9", 64, "\"caf\xc3\xa9\""},
        {nullptr, 64, "\"\""},
        {"abc", 1, ""},
        {"abc", 2, ""},
        {"abc", 3, "\"\""},
        {"abcdefghij", 10, "\"ab\""},  // characters stop with fewer than 8 bytes left
    };
    for (const Case& c : cases) {
        char buf[64];
        // Filled without any terminator, so a call that wrote nothing could not pass for one that
        // wrote an empty string.
        std::memset(buf, '#', sizeof buf);
        ziz_tcp_quote(c.text, buf, c.size);
        EXPECT_STREQ(buf, c.quoted) << (c.text ? c.text : "(null)");
        EXPECT_LT(std::strlen(buf), c.size);
    }
}

// Replies collected from the sink; the tests feed bytes as if received.
struct Replies {
    std::vector<std::string> lines;
};

// The user pointer must be the Replies given to ziz_tcp_set_sink. The text is copied into a
// string, so line need not outlive the call.
void collect(const char* line, void* user) { static_cast<Replies*>(user)->lines.emplace_back(line); }

// Handlers get no context pointer, so the echo handler leaves its last call in globals. They are
// not cleared between tests; check them only after feeding an echo.
int g_seen_id = 0;
std::string g_seen_line;
void echo_handler(int id, const char* line) {
    g_seen_id = id;
    g_seen_line = line;
    // The second argument is raw JSON, put in behind "ok":true as further members, so its quotes
    // are written out here.
    ziz_tcp_ok(id, "\"echo\":1");
}
// Quote, backslash and line feed each need escaping; an unescaped line feed would split the reply
// in two.
void failing_handler(int id, const char*) { ziz_tcp_err(id, "bad \"thing\" \\ here\nnext"); }
// Each quote doubles to two bytes when escaped, so 2000 of them go far beyond the limit on errors.
void long_error_handler(int id, const char*) { ziz_tcp_err(id, std::string(2000, '"').c_str()); }

// Feeds bytes straight into line assembly and catches replies in the sink, so dispatch is tested
// without a client. The command table is shared by the whole process, hence the reset on both
// sides of a test.
class TcpDispatch : public ::testing::Test {
  protected:
    Replies replies;
    void SetUp() override {
        ziz_tcp_reset();
        ziz_tcp_set_sink(collect, &replies);
        ziz_tcp_register("echo", "says \"hi\"", echo_handler);
        ziz_tcp_register("fail", nullptr, failing_handler);
        ziz_tcp_register("long", "", long_error_handler);
    }
    void TearDown() override {
        // The sink points into this fixture, which is destroyed after the test, so it has to be
        // taken off here.
        ziz_tcp_set_sink(nullptr, nullptr);
        ziz_tcp_reset();
    }
    void feed(const std::string& s) { ziz_tcp_feed(s.data(), s.size()); }
};

// A bare word runs as a command with id 0. Lines of nothing but blanks and carriage returns get no
// reply, so the six replies match the six lines with content, in order.
TEST_F(TcpDispatch, LinesNamesAndIds) {
    feed("echo\n{\"cmd\":\"echo\",\"id\":7}\n   \r \r\n\n{\"cmd\":\"nope\",\"id\":3}\nfail\r\n");
    feed("{\"cmd\":\"echo\",\"id\":\"12\"}\n{\"id\":0x10,\"cmd\":\"echo\"}\n");
    const std::vector<std::string> want = {
        R"({"id":0,"ok":true,"echo":1})",
        R"({"id":7,"ok":true,"echo":1})",
        R"x({"id":3,"ok":false,"err":"unknown command (try help)"})x",
        R"({"id":0,"ok":false,"err":"bad \"thing\" \\ here\nnext"})",
        R"({"id":12,"ok":true,"echo":1})",
        R"({"id":16,"ok":true,"echo":1})",
    };
    EXPECT_EQ(replies.lines, want);
}

TEST_F(TcpDispatch, ByteAtATimeAndOverlongLines) {
    // An unfinished line has to be kept between calls, since a socket may deliver it in pieces of
    // any size.
    for (char c : std::string("{\"cmd\":\"echo\",\"id\":5}\n")) feed(std::string(1, c));
    ASSERT_EQ(replies.lines.size(), 1u);
    EXPECT_EQ(g_seen_id, 5);
    // 10,000 characters: the first 8191 are kept, so the command still runs.
    std::string big = "{\"cmd\":\"echo\",\"pad\":\"" + std::string(10000, 'x') + "\"}\n";
    feed(big);
    // One new reply only: the dropped rest of the line must not be taken for another command.
    ASSERT_EQ(replies.lines.size(), 2u);
    EXPECT_EQ(g_seen_line.size(), kZizTcpLineSize - 1);
    EXPECT_EQ(g_seen_line, big.substr(0, kZizTcpLineSize - 1));
    // A bare word longer than a name is cut to 63 characters.
    feed(std::string(63, 'e') + "tail\n");
    EXPECT_EQ(replies.lines.back(), R"x({"id":0,"ok":false,"err":"unknown command (try help)"})x");
}

TEST_F(TcpDispatch, ErrorsStayWithin512Bytes) {
    feed("long\n");
    ASSERT_EQ(replies.lines.size(), 1u);
    const std::string& r = replies.lines[0];
    // rfind with start 0 tests for a prefix without searching the rest of the string.
    EXPECT_EQ(r.rfind("{\"id\":0,\"ok\":false,\"err\":\"\\\"", 0), 0u);
    EXPECT_EQ(r.substr(r.size() - 2), "\"}");
    // Takes off the fixed frame and leaves the quoted text with its two quotes. In 512 bytes the
    // opening quote leaves 511; pairs of 2 bytes are added until 7 are left, which makes 252
    // pairs, 504 bytes, and 506 with both quotes.
    const size_t quoted = r.size() - std::strlen("{\"id\":0,\"ok\":false,\"err\":}");
    EXPECT_LT(quoted, 512u);
    EXPECT_GT(quoted, 500u);
}

TEST_F(TcpDispatch, HelpListsCommandsAndIsNotAddedToAFullTable) {
    EXPECT_FALSE(ziz_tcp_start(0));  // port 0 never listens
    // Empties the command table, so the fixture's "long" is missing from the list below. The sink
    // stays in place, as the replies further down still arrive.
    ziz_tcp_reset();
    ziz_tcp_register("echo", "says \"hi\"", echo_handler);
    ziz_tcp_register("fail", nullptr, failing_handler);
    int port = 0;
    // Tries up to 100 ports, since others may be in use, and ends at the first that starts.
    for (int p = 43000; p < 43100 && !port; ++p)
        if (ziz_tcp_start(p)) port = p;
    ASSERT_NE(port, 0);
    EXPECT_EQ(ziz_tcp_port(), port);
    // Starting the server is what adds "help", which is why it comes last in the list.
    feed("{\"cmd\":\"help\",\"id\":2}\n");
    ziz_tcp_stop();
    EXPECT_EQ(ziz_tcp_port(), 0);
    ASSERT_EQ(replies.lines.size(), 1u);
    EXPECT_EQ(replies.lines[0], R"({"id":2,"ok":true,"commands":[{"name":"echo","summary":"says \"hi\""},)"
                                R"({"name":"fail","summary":""},{"name":"help","summary":"list the commands"}]})");

    ziz_tcp_reset();
    static char names[70][8];
    // The table takes 64 commands: c0 to c63 get in, c64 to c69 are dropped.
    for (int i = 0; i < 70; ++i) {
        std::snprintf(names[i], sizeof names[i], "c%d", i);
        ziz_tcp_register(names[i], "", echo_handler);
    }
    // Starting still succeeds with a full table; the server then simply has no "help", as the
    // first reply shows.
    ASSERT_TRUE(ziz_tcp_start(port));
    ziz_tcp_stop();
    replies.lines.clear();
    feed("help\nc63\nc64\n");
    ASSERT_EQ(replies.lines.size(), 3u);
    EXPECT_NE(replies.lines[0].find("unknown command"), std::string::npos);
    EXPECT_NE(replies.lines[1].find("\"ok\":true"), std::string::npos);
    EXPECT_NE(replies.lines[2].find("unknown command"), std::string::npos);
}

TEST(TcpPort, Choice) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("ziz_tcp_port_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // The file is never created; just its folder matters for finding debug.ini.
    const std::string config = (dir / "config.ini").string();
    EXPECT_EQ(ziz_tcp_choose_port(5000, "6000", config.c_str()), 5000);
    EXPECT_EQ(ziz_tcp_choose_port(-1, "6000", config.c_str()), -1);  // negative: no server
    EXPECT_EQ(ziz_tcp_choose_port(0, "6000", config.c_str()), 6000);
    EXPECT_EQ(ziz_tcp_choose_port(0, "", config.c_str()), 0);
    EXPECT_EQ(ziz_tcp_choose_port(0, "abc", config.c_str()), 0);
    EXPECT_EQ(ziz_tcp_choose_port(0, nullptr, config.c_str()), 0);
    // An empty file is enough, because its presence alone decides.
    std::fclose(std::fopen((dir / "debug.ini").string().c_str(), "w"));
    EXPECT_EQ(ziz_tcp_choose_port(0, nullptr, config.c_str()), kZizTcpDebugPort);
    // A text of "0" counts as no choice and falls through to debug.ini.
    EXPECT_EQ(ziz_tcp_choose_port(0, "0", config.c_str()), kZizTcpDebugPort);
    EXPECT_EQ(ziz_tcp_choose_port(0, "6001", config.c_str()), 6001);
    fs::remove_all(dir);
}

// The listener on loopback: one client at a time, replies over the socket,
// a client that leaves frees the server for the next.
int connect_to(int port) {
    // The caller owns the returned socket and closes it; -1 means the connection failed and
    // nothing is left open.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Reads byte by byte so that a following reply stays in the socket for the next call. After two
// seconds without data, or when the peer closes, it returns what has come so far, so a missing
// reply fails the comparison instead of hanging the test.
std::string read_line(int fd) {
    std::string s;
    char c;
    timeval tv{2, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    while (::recv(fd, &c, 1, 0) == 1 && c != '\n') s += c;
    return s;
}

TEST(TcpSocket, ServesOneClientAtATimeOnLoopback) {
    ziz_tcp_reset();
    ziz_tcp_register("echo", "", echo_handler);
    int port = 0;
    for (int p = 43100; p < 43200 && !port; ++p)
        if (ziz_tcp_start(p)) port = p;
    ASSERT_NE(port, 0);
    const int a = connect_to(port);
    // Succeeds although the server has accepted nobody yet: the system completes connections to a
    // listening socket by itself and queues them.
    const int b = connect_to(port);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    ASSERT_EQ(::send(a, "echo\n{\"cmd\":\"echo\",\"id\":9}\n", 28, 0), 28);
    ASSERT_EQ(::send(b, "{\"cmd\":\"echo\",\"id\":4}\n", 23, 0), 23);
    // The server works only inside ziz_tcp_poll, and this same thread reads the replies, so
    // polling has to come before reading. Fifty rounds with 2 ms pauses give loopback at least 100
    // ms to deliver.
    for (int i = 0; i < 50; ++i) {
        ziz_tcp_poll();
        ::usleep(2000);
    }
    EXPECT_EQ(read_line(a), R"({"id":0,"ok":true,"echo":1})");
    EXPECT_EQ(read_line(a), R"({"id":9,"ok":true,"echo":1})");
    ::close(a);
    // These rounds let the server notice that a has left and take b, whose request has been
    // waiting in its socket since before the first poll.
    for (int i = 0; i < 50; ++i) {
        ziz_tcp_poll();
        ::usleep(2000);
    }
    EXPECT_EQ(read_line(b), R"({"id":4,"ok":true,"echo":1})");
    ::close(b);
    ziz_tcp_stop();
    ziz_tcp_reset();
}

}  // namespace
