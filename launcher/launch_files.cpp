// launcher-window.ini, the launch-record status file, boot timing and safe
// number parsing.
#include "launcher/launch_files.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "files/read_file.h"

namespace {

// Shared by the parser and the writer, so a size that is written is also accepted when read back.
constexpr int kMinSide = 200;
constexpr int kMaxSide = 16384;

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The value behind "key=": all digits, in range, then blanks only.
int ini_value(const char* v) {
    // Checking the limit after each digit keeps n below 163850, so a long run of digits cannot
    // overflow. "1100\r" gives 1100, while "1100px", "-5" and "199" give 0.
    long n = 0;
    const char* p = v;
    if (*p < '0' || *p > '9') return 0;
    while (*p >= '0' && *p <= '9') {
        n = n * 10 + (*p - '0');
        if (n > kMaxSide) return 0;
        ++p;
    }
    while (*p) {
        if (!blank(*p)) return 0;
        ++p;
    }
    return n >= kMinSide ? int(n) : 0;
}

}  // namespace

// A later line for the same value replaces an earlier one, even when it is bad: a width of 1280
// followed by "logical_width=x" ends as 0 and brings in both defaults.
void launcher_window_ini_parse(const char* text, int* width, int* height) {
    int w = 0, h = 0;
    const char* p = text ? text : "";
    while (*p) {
        const char* end = std::strchr(p, '\n');
        const size_t len = end ? size_t(end - p) : std::strlen(p);
        // Lines longer than 255 characters are cut there.
        const std::string line(p, std::min<size_t>(len, 255));
        // The name must start the line and match in case; 14 and 15 are the lengths of the two
        // prefixes.
        if (line.rfind("logical_width=", 0) == 0) w = ini_value(line.c_str() + 14);
        else if (line.rfind("logical_height=", 0) == 0) h = ini_value(line.c_str() + 15);
        // Steps past the full line, not the cut copy, so the tail of a long line is never parsed
        // as a line of its own.
        p += len + (end ? 1 : 0);
    }
    // The sizes are used as a pair; one good value is not combined with a default.
    if (!w || !h) {
        w = kLauncherDefaultWidth;
        h = kLauncherDefaultHeight;
    }
    if (width) *width = w;
    if (height) *height = h;
}

void launcher_window_ini_read(const char* path, int* width, int* height) {
    // 64 KiB is far more than a valid file holds; a larger one, a folder or a
    // fifo reads as empty.
    std::vector<uint8_t> bytes;
    if (path && path[0]) ziz_read_file(path, 65536, &bytes);
    // The string supplies the NUL that the parser stops at.
    const std::string text(bytes.begin(), bytes.end());
    launcher_window_ini_parse(text.c_str(), width, height);
}

bool launcher_window_ini_write(const char* path, int width, int height) {
    // Checked before the open, since "wb" would already have emptied the existing file.
    if (!path || !path[0] || width < kMinSide || width > kMaxSide || height < kMinSide || height > kMaxSide)
        return false;
    FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    std::fprintf(f, "# Launcher dimensions in logical UI units.\nlogical_width=%d\nlogical_height=%d\n", width, height);
    // Text still in the stream's buffer is written by fclose, so its result counts towards
    // success.
    return std::fclose(f) == 0;
}

bool launcher_window_ini_path(const char* config_path, char* out, size_t size) {
    if (!out || !size) return false;
    out[0] = 0;
    if (!config_path || !config_path[0]) return false;
    const char* cut = nullptr;
    for (const char* p = config_path; *p; ++p)
        if (*p == '/' || *p == '\\') cut = p;
    // The separator is kept: "cfg/config.ini" has its cut at 3, giving folder 4 and
    // "cfg/launcher-window.ini". Without a separator the precision is 0 and just the file name
    // remains.
    const size_t folder = cut ? size_t(cut - config_path) + 1 : 0;
    if (folder > 1004) return false;
    const int n = std::snprintf(out, size, "%.*slauncher-window.ini", int(folder), config_path);
    // snprintf returns the length it needed, so a result of size or more means a cut path; it is
    // cleared so that no partial path is left in out.
    if (n <= 0 || size_t(n) >= size) {
        out[0] = 0;
        return false;
    }
    return true;
}

void handoff_status(const char* record_path, bool ok, const char* reason) {
    if (!record_path || !record_path[0]) return;
    char path[1100];
    const int n = std::snprintf(path, sizeof path, "%s.status", record_path);
    // A path that does not fit is dropped rather than written under a shortened name.
    if (n <= 0 || size_t(n) >= sizeof path) return;
    FILE* f = std::fopen(path, "wb");
    if (!f) return;
    if (ok) {
        std::fputs("{\"ok\":true}\n", f);
    } else {
        std::fputs("{\"ok\":false,\"why\":\"", f);
        // Read as unsigned char so that UTF-8 bytes above 0x7F do not compare as negative and turn
        // into spaces. Control bytes become spaces because JSON allows none of them raw inside a
        // string.
        for (const unsigned char* p = reinterpret_cast<const unsigned char*>(reason ? reason : ""); *p; ++p) {
            if (*p == '\\' || *p == '"') std::fputc('\\', f);
            std::fputc(*p < 0x21 ? ' ' : *p, f);
        }
        std::fputs("\"}\n", f);
    }
    std::fclose(f);
}

void launcher_boot_timing_mark(const char* label) {
    using Clock = std::chrono::steady_clock;
    // The first call decides for the rest of the process and starts the clock, so its own line
    // shows times near zero and later changes to the environment have no effect.
    static int s_state = -1;  // -1 undecided, 0 off, 1 on
    static Clock::time_point s_start, s_last;
    if (s_state < 0) {
        const char* v = std::getenv("PSX_LAUNCHER_BOOT_TIMING");
        // The second variable counts when the first is unset or empty; a first one of "0" switches
        // the output off without asking it.
        if (!v || !v[0]) v = std::getenv("ZIV_BOOT_TIMING");
        s_state = (v && v[0] && v[0] != '0') ? 1 : 0;
        s_start = s_last = Clock::now();
    }
    if (!s_state) return;
    const Clock::time_point now = Clock::now();
    const double step = std::chrono::duration<double, std::milli>(now - s_last).count();
    const double total = std::chrono::duration<double, std::milli>(now - s_start).count();
    s_last = now;
    std::fprintf(stderr, "[boot-timing] +%7.1f ms  total %7.1f ms  %s\n", step, total,
                 (label && label[0]) ? label : "?");
    std::fflush(stderr);
}

bool launcher_parse_int(const char* text, long min, long max, long* out) {
    if (!text) return false;
    // strtol sets errno on overflow but does not clear it, so an old ERANGE would reject a good
    // number.
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    // *end rejects whatever follows the digits, even a blank: "12 " fails. On failure out is left
    // untouched.
    if (end == text || errno == ERANGE || *end || v < min || v > max) return false;
    if (out) *out = v;
    return true;
}

int launcher_leading_int(const char* text) {
    if (!text) return 0;
    const char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v') ++p;
    bool negative = false;
    // Either sign is stepped over, and '-' alone sets the flag.
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    long long v = 0;
    while (*p >= '0' && *p <= '9') {
        // The last multiplication starts from at most INT_MAX, so the result fits a long long.
        // "99999999999" stops growing at 9999999999, and the remaining digits are skipped before
        // the clamp.
        if (v <= INT_MAX) v = v * 10 + (*p - '0');  // stops growing once past the range
        ++p;
    }
    if (negative) v = -v;
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return int(v);
}
