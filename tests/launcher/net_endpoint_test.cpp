// Netplay's UDP port checks against ports this test holds on 127.0.0.1
// (Linux then refuses the wildcard bind the checks make), and the endpoint
// text edits. The tests share one CTest resource lock; a port some other
// program holds skips the test with a message.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "launcher/net_endpoint.h"

namespace {

// UDP sockets bound to 127.0.0.1, closed with the holder.
class PortHolder {
public:
    ~PortHolder() { release(); }
    bool hold(int port) {
        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
        if (fd < 0) return false;
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(static_cast<uint16_t>(port));
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
            ::close(fd);
            return false;
        }
        fds_.push_back(fd);
        return true;
    }
    // Holds first .. last; false (holding none of them) when one is taken.
    bool hold_range(int first, int last) {
        for (int p = first; p <= last; ++p)
            if (!hold(p)) {
                release();
                return false;
            }
        return true;
    }
    void release() {
        for (const int fd : fds_) ::close(fd);
        fds_.clear();
    }

private:
    std::vector<int> fds_;
};

#define HOLD_OR_SKIP(holder, first, last)                                                                  \
    if (!(holder).hold_range((first), (last)))                                                             \
    GTEST_SKIP() << "UDP ports " << (first) << ".." << (last) << " are in use by another program"

// Whether the ports are free now (for the cases that need them free).
bool free_range(int first, int last) {
    PortHolder probe;
    return probe.hold_range(first, last);
}

TEST(LauncherUdp, PortAvailability) {
    for (const int port : {0, -1, 65536, 100000}) EXPECT_EQ(launcher_udp_port_available(port), 0) << port;
    PortHolder held;
    HOLD_OR_SKIP(held, 7777, 7777);
    EXPECT_EQ(launcher_udp_port_available(7777), 0);
    held.release();
    EXPECT_EQ(launcher_udp_port_available(7777), 1);
}

TEST(LauncherUdp, FindFreePortFromTheDefault) {
    PortHolder held;
    HOLD_OR_SKIP(held, 7777, 7807);
    if (!free_range(7808, 7808)) GTEST_SKIP() << "UDP port 7808 is in use by another program";
    EXPECT_EQ(launcher_udp_find_free_port(0, 0), 7808);
    EXPECT_EQ(launcher_udp_find_free_port(70000, -5), 7808);
    // 32 tries end at 7808: with it held as well nothing is found, though
    // 7809 may be free.
    HOLD_OR_SKIP(held, 7808, 7808);
    EXPECT_EQ(launcher_udp_find_free_port(0, 0), -1);
    EXPECT_EQ(launcher_udp_find_free_port(7777, 31), -1);
}

TEST(LauncherUdp, FindFreePortStopsAtTheLastPort) {
    PortHolder held;
    HOLD_OR_SKIP(held, 65534, 65535);
    EXPECT_EQ(launcher_udp_find_free_port(65535, 32), -1);
    EXPECT_EQ(launcher_udp_find_free_port(65534, 32), -1);
    held.release();
    HOLD_OR_SKIP(held, 65534, 65534);
    EXPECT_EQ(launcher_udp_find_free_port(65534, 32), 65535);
    EXPECT_EQ(launcher_udp_find_free_port(65534, 1), -1);
}

TEST(LauncherUdp, GuestBind) {
    PortHolder held;
    HOLD_OR_SKIP(held, 7778, 7809);
    char buf[64];
    std::memset(buf, 'x', sizeof buf);
    buf[63] = 0;
    const std::string before = buf;
    EXPECT_EQ(launcher_udp_prepare_guest_bind(buf, sizeof buf), -1);
    EXPECT_EQ(before, buf);
    held.release();

    HOLD_OR_SKIP(held, 7778, 7800);
    if (!free_range(7801, 7801)) GTEST_SKIP() << "UDP port 7801 is in use by another program";
    EXPECT_EQ(launcher_udp_prepare_guest_bind(buf, 15), -1);
    EXPECT_EQ(before, buf);
    EXPECT_EQ(launcher_udp_prepare_guest_bind(nullptr, 64), -1);
    ASSERT_EQ(launcher_udp_prepare_guest_bind(buf, 16), 0);
    EXPECT_STREQ(buf, "0.0.0.0:7801");
}

TEST(LauncherEndpoint, Port) {
    struct Row {
        const char* text;
        int port;
    };
    const Row rows[] = {
        {"192.168.1.5:7000", 7000},
        {"192.168.1.5", 7777},
        {"192.168.1.5:", 7777},
        {"192.168.1.5:0", 7777},
        {"192.168.1.5:70000", 7777},
        {"192.168.1.5:65535", 65535},
        {"192.168.1.5:65536", 7777},
        {"192.168.1.5:12ab", 12},
        {"192.168.1.5:+80", 80},
        {"192.168.1.5: \t81", 81},
        {"192.168.1.5:-80", 7777},
        {"192.168.1.5:abc", 7777},
        // 20 digits overflow a long: out of range, never a wrapped value.
        {"host:18446744073709559808", 7777},
        {"host:00000000000000007000", 7000},
        // 2^32 + 7000: a reader that narrows to int before its range check
        // would take 7000.
        {"host:4294974296", 7777},
        {"[::1]:7000", 7000},
        {"::1", 1},
        {"a:1:2", 2},
        {"", 7777},
        {nullptr, 7777},
    };
    for (const Row& r : rows) EXPECT_EQ(launcher_endpoint_port(r.text), r.port) << (r.text ? r.text : "(null)");
}

TEST(LauncherEndpoint, SetPort) {
    const std::string host63(63, 'h');
    const std::string host64(64, 'h');
    struct Row {
        std::string text;
        size_t size;
        int port;
        int result;
        std::string after;
    };
    const Row rows[] = {
        {"192.168.1.5:7000", 64, 7001, 0, "192.168.1.5:7001"},
        {":7000", 64, 7001, 0, "0.0.0.0:7001"},
        {"", 64, 7001, 0, "0.0.0.0:7001"},
        {"10.0.0.2", 64, 7001, 0, "10.0.0.2:7001"},
        {"[::1]:7000", 64, 7001, 0, "[::1]:7001"},
        {"10.0.0.2:1", 64, 65535, 0, "10.0.0.2:65535"},
        {host63 + ":1", 80, 2, 0, host63 + ":2"},
        // Refused, the text left as it was.
        {host64 + ":1", 80, 2, -1, host64 + ":1"},
        {host64, 80, 2, -1, host64},
        {"10.0.0.2:1", 64, 0, -1, "10.0.0.2:1"},
        {"10.0.0.2:1", 64, 65536, -1, "10.0.0.2:1"},
        {"a:1", 3, 2, -1, "a:1"},
        // "10.0.0.2:7001" needs 14 bytes.
        {"10.0.0.2:1", 13, 7001, -1, "10.0.0.2:1"},
        {"10.0.0.2:1", 14, 7001, 0, "10.0.0.2:7001"},
    };
    for (const Row& r : rows) {
        std::vector<char> buf(std::max(r.size, r.text.size() + 1), 0);
        std::memcpy(buf.data(), r.text.c_str(), r.text.size() + 1);
        EXPECT_EQ(launcher_endpoint_set_port(buf.data(), r.size, r.port), r.result) << r.text << " " << r.port;
        EXPECT_EQ(std::string(buf.data()), r.after) << r.text << " " << r.port;
    }
    EXPECT_EQ(launcher_endpoint_set_port(nullptr, 64, 7001), -1);
}

}  // namespace
