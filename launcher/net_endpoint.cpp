// UDP bind tests on POSIX sockets and endpoint text edits.
#include "launcher/net_endpoint.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>


namespace {

// Answers port questions by binding a throwaway UDP socket, and edits endpoint texts around their
// last ':'. The port scan and the guest bind both go through launcher_udp_port_available, so they
// agree on what counts as free. The answer is a snapshot: the socket is closed before the return,
// and another process may take the port before it is bound again.
constexpr int kDefaultTries = 32;
constexpr size_t kGuestBindMin = 16;  // "0.0.0.0:65535" and a NUL, with room

bool port_in_range(long port) { return port >= 1 && port <= 65535; }

}  // namespace

int launcher_udp_port_available(int port) {
    if (!port_in_range(port)) return 0;
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (fd < 0) return 0;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return bound ? 1 : 0;
}

int launcher_udp_find_free_port(int start, int tries) {
    if (!port_in_range(start)) start = kLauncherNetDefaultPort;
    if (tries < 1) tries = kDefaultTries;
    // The second condition stops the scan at the last port: start 65530 with 32 tries tests six
    // ports, 65530 to 65535.
    for (int i = 0; i < tries && start + i <= 65535; ++i)
        if (launcher_udp_port_available(start + i)) return start + i;
    return -1;
}

int launcher_udp_prepare_guest_bind(char* buf, size_t size) {
    if (!buf || size < kGuestBindMin) return -1;
    for (int i = 0; i < kLauncherNetGuestPorts; ++i) {
        const int port = kLauncherNetGuestFirstPort + i;
        if (!launcher_udp_port_available(port)) continue;
        char text[32];
        const int n = std::snprintf(text, sizeof text, "0.0.0.0:%d", port);
        if (n <= 0 || size_t(n) >= size) return -1;
        std::memcpy(buf, text, size_t(n) + 1);
        return 0;
    }
    return -1;
}

int launcher_endpoint_port(const char* text) {
    if (!text || !text[0]) return kLauncherNetDefaultPort;
    const char* colon = std::strrchr(text, ':');
    if (!colon || !colon[1]) return kLauncherNetDefaultPort;
    // strtol sets errno on overflow but does not clear it, so an older ERANGE would otherwise
    // reject a good port.
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(colon + 1, &end, 10);
    if (end == colon + 1 || errno == ERANGE || !port_in_range(value)) return kLauncherNetDefaultPort;
    return int(value);
}

int launcher_endpoint_set_port(char* text, size_t size, int port) {
    // The shortest result, such as "h:1", needs 4 bytes with its NUL.
    if (!text || size < 4 || !port_in_range(port)) return -1;
    const char* colon = std::strrchr(text, ':');
    const size_t host_len = colon ? size_t(colon - text) : std::strlen(text);
    if (host_len > kLauncherEndpointHostMax) return -1;
    char host[kLauncherEndpointHostMax + 1];
    std::memcpy(host, text, host_len);
    host[host_len] = 0;
    // Formatted aside first, so that a result that does not fit leaves the
    // text as it was.
    char out[kLauncherEndpointHostMax + 16];
    // out holds the longest case: 63 host characters, ':', five digits and the NUL take 70 of its
    // 79 bytes.
    const int n = std::snprintf(out, sizeof out, "%s:%d", host_len ? host : "0.0.0.0", port);
    if (n <= 0 || size_t(n) >= size) return -1;
    std::memcpy(text, out, size_t(n) + 1);
    return 0;
}
