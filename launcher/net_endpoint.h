// UDP port checks and "host:port" endpoint texts for the netplay dialogs,
// before an address goes to the game's netplay provider. A port test is a
// bind of a UDP socket on every local address that is closed at once; no
// other networking happens here, and nothing is kept between calls.
#pragma once

#include <cstddef>

constexpr int kLauncherNetDefaultPort = 7777;
constexpr int kLauncherNetGuestFirstPort = 7778;
constexpr int kLauncherNetGuestPorts = 32;  // 7778 .. 7809
constexpr size_t kLauncherEndpointHostMax = 63;

// 1 when a UDP socket can be bound to 0.0.0.0 and port (1..65535), else 0.
int launcher_udp_port_available(int port);

// The first bindable port of start, start + 1, ... within `tries` ports and
// below 65536, or -1. A start outside 1..65535 means 7777; tries below 1
// mean 32.
int launcher_udp_find_free_port(int start, int tries);

// Writes "0.0.0.0:<port>" with the first bindable port of 7778..7809 into
// buf. 0 on success; -1 (buf untouched) for a null buf, a size below 16 or
// no free port.
int launcher_udp_prepare_guest_bind(char* buf, size_t size);

// The port after the last ':' of an endpoint text: a decimal number
// (leading blanks and a sign allowed, read up to the first non-digit) in
// 1..65535; 7777 for a null or empty text, no ':', nothing after it or any
// other value.
int launcher_endpoint_port(const char* text);

// Rewrites text as "<host>:<port>", host being the text before the last ':'
// (the whole text without one; "0.0.0.0" when empty). 0 on success; -1,
// with the text left as it was, for a null text, a size below 4, a port
// outside 1..65535, a host over 63 characters or a result that does not
// fit in size.
int launcher_endpoint_set_port(char* text, size_t size, int port);
