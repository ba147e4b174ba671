// File-system helpers over the standard library and /proc.
#include "launcher/paths.h"

#include <unistd.h>

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

// These helpers build a result in local storage and copy it out only once it is known to fit, so a
// failed lookup leaves "" and not a shortened path that names something else. The plain text copy
// is the exception: it cuts.
bool launcher_exe_folder(char* out, size_t size) {
    if (!out || !size) return false;
    out[0] = 0;
    char buf[4096];
    // readlink adds no terminator, so one byte is held back for it.
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return false;
    buf[n] = 0;
    char* slash = std::strrchr(buf, '/');
    if (!slash) return false;
    *slash = 0;
    const size_t len = size_t(slash - buf);
    // "/opt/game/app" leaves "/opt/game", 9 characters, which needs a size of at least 10.
    if (len >= size) return false;
    std::memcpy(out, buf, len + 1);
    return true;
}

bool launcher_full_path(const char* path, char* out, size_t size) {
    if (!out || !size) return false;
    out[0] = 0;
    if (!path || !path[0]) return false;
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::absolute(path, ec);
    if (ec) return false;
    const std::string text = full.lexically_normal().string();
    if (text.empty() || text.size() >= size) return false;
    std::memcpy(out, text.c_str(), text.size() + 1);
    return true;
}

void launcher_copy_text(char* out, size_t size, const char* text) {
    if (!out || !size) return;
    if (!text) text = "";
    const size_t len = std::min(std::strlen(text), size - 1);
    // memmove allows text to overlap out, for instance when a buffer is shortened in place.
    std::memmove(out, text, len);
    out[len] = 0;
}

bool launcher_file_readable(const char* path) {
    if (!path || !path[0]) return false;
    // A folder opens too, but reads nothing.
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) return false;
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

const char* launcher_file_name_part(const char* path) {
    if (!path) return "";
    const char* name = path;
    // A path that ends in a separator yields "".
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\') name = p + 1;
    return name;
}
