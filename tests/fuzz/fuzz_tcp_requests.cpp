// Request lines as a client sends them: line assembly, dispatch and the
// readers over arbitrary bytes. Every reply must be one closed JSON-like
// line that starts with the id member.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frontend/tcp_server.h"

namespace {

void sink(const char* line, void*) {
    const size_t n = std::strlen(line);
    if (n < 2 || std::strncmp(line, "{\"id\":", 6) != 0 || line[n - 1] != '}' || std::strchr(line, '\n')) std::abort();
}

// A handler that reads every kind of member the window's commands read.
void reader(int id, const char* line) {
    char text[64] = "";
    char path[1024];
    int32_t n = 0;
    bool b = false;
    char fields[160] = "";
    if (ziz_tcp_str(line, "name", text, sizeof text)) {
        char quoted[160];
        ziz_tcp_quote(text, quoted, sizeof quoted);
        std::snprintf(fields, sizeof fields, "\"name\":%s", quoted);
    }
    if (ziz_tcp_path(line, "path", path, sizeof path) && std::strlen(path) >= sizeof path) std::abort();
    ziz_tcp_long(line, "frames", &n);
    ziz_tcp_bool(line, "open", &b);
    if (n < 0)
        ziz_tcp_err(id, text);
    else
        ziz_tcp_ok(id, fields);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = false;
    if (!ready) {
        ziz_tcp_register("read", "every reader", reader);
        ziz_tcp_set_sink(sink, nullptr);
        ready = true;
    }
    // Two halves, so lines split across receives are assembled too.
    const size_t half = size / 2;
    ziz_tcp_feed(reinterpret_cast<const char*>(data), half);
    ziz_tcp_feed(reinterpret_cast<const char*>(data) + half, size - half);
    ziz_tcp_feed("\n", 1);
    return 0;
}
