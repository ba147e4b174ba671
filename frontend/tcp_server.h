// The loopback control server: one client at a time, one request per line,
// one JSON line per reply, polled by the window loop between frames.
// Requests are read with naive scans over the raw line (no JSON parser).
//
// This header does not include SDL or the socket headers.
#pragma once

#include <cstddef>
#include <cstdint>

using ZizTcpHandler = void (*)(int id, const char* line);

constexpr int kZizTcpMaxCommands = 64;
constexpr size_t kZizTcpLineSize = 8192;  // a line keeps at most 8191 characters
constexpr int kZizTcpDebugPort = 4370;

// Appends a command (name and summary are borrowed); ignored once 64 exist.
void ziz_tcp_register(const char* name, const char* summary, ZizTcpHandler handler);
// Listens on 127.0.0.1:port (backlog 1, non-blocking) and adds "help" when
// there is room and no command of that name. False when it cannot listen.
bool ziz_tcp_start(int port);
// Accepts a waiting client, reads what it sent (at most 64 KB, and no
// further block after 4 ms of serving) and serves every complete line.
void ziz_tcp_poll();
void ziz_tcp_stop();
// The listening port, 0 when not listening.
int ziz_tcp_port();
// Changes each time a client is accepted or leaves: a reply kept for later
// goes out only while this value is the one seen with the request.
uint32_t ziz_tcp_client_serial();

// Replies: {"id":N,"ok":true[,FIELDS]} and {"id":N,"ok":false,"err":"..."}.
void ziz_tcp_ok(int id, const char* fields);
void ziz_tcp_err(int id, const char* message);
// Sends text and a line feed to the client; a client that does not take it
// within about 100 ms is dropped.
void ziz_tcp_send_line(const char* text);

// Request members. A member is "key" followed by optional blanks and a
// colon; the first such occurrence counts.
// A string member: escapes \n and \<c>; at most size - 1 characters.
bool ziz_tcp_str(const char* line, const char* key, char* out, size_t size);
// A file path member, strictly: false when it is missing, empty, lacks its
// closing quote, holds a control byte or does not fit in size - 1.
bool ziz_tcp_path(const char* line, const char* key, char* out, size_t size);
// A number (strtol base 0, an optional opening quote skipped), kept as 32 bits.
bool ziz_tcp_long(const char* line, const char* key, int32_t* out);
// true / 1 or false / 0 at the start of the value; out untouched otherwise.
bool ziz_tcp_bool(const char* line, const char* key, bool* out);
// text as a JSON string literal that always fits and is closed; a buffer of
// 1 or 2 bytes gets "", a null text gives a pair of quotes.
void ziz_tcp_quote(const char* text, char* buffer, size_t size);

// The port to listen on: the --tcp value when nonzero, else the variable's
// value when it is set and nonzero, else 4370 when debug.ini exists beside
// the default config.ini path, else 0.
int ziz_tcp_choose_port(int option, const char* env_value, const char* default_config_path);

// Line assembly and dispatch without a socket, for tests and the fuzzer:
// the bytes are handled as if received, replies go to the sink.
void ziz_tcp_feed(const char* data, size_t size);
using ZizTcpSink = void (*)(const char* line, void* user);
void ziz_tcp_set_sink(ZizTcpSink sink, void* user);
// Forgets the commands and the partial line (the server must be stopped).
void ziz_tcp_reset();
