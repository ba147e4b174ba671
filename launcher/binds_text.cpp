/*
 * Reads and writes binding text files and turns key names into scancodes and back. read_lines
 * keeps each line as fgets delivers it, while split_whole cuts one in-memory read into lines
 * without their newline, the form write_lines expects. The trimming, folding and parsing helpers
 * work on copies and keep no state between calls. On the key side, binds_key_from_name asks SDL
 * first and falls back on its own alias table, and binds_key_name goes the other way.
 */
#include "launcher/binds_text.h"

#include <SDL2/SDL.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "launcher/ini_writer.h"

namespace binds_text {

namespace {
bool blank_char(char c) { return c == ' ' || c == '\t'; }
// isspace is only defined for unsigned char values and EOF, so a char with its high bit set must
// be cast before the call.
bool space_char(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
}  // namespace

std::string trim_blanks_left(const std::string& s) {
    size_t i = 0;
    while (i < s.size() && blank_char(s[i])) ++i;
    return s.substr(i);
}

std::string trim_blanks_right(const std::string& s) {
    size_t n = s.size();
    while (n > 0 && blank_char(s[n - 1])) --n;
    return s.substr(0, n);
}

std::string trim_space_left(const std::string& s) {
    size_t i = 0;
    while (i < s.size() && space_char(s[i])) ++i;
    return s.substr(i);
}

std::string trim_space_right(const std::string& s) {
    size_t n = s.size();
    while (n > 0 && space_char(s[n - 1])) --n;
    return s.substr(0, n);
}

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Comparing sizes first avoids two lower-case copies when the lengths already differ.
bool equal_ci(const std::string& a, const std::string& b) { return a.size() == b.size() && lower(a) == lower(b); }

void copy(char* out, size_t cap, const char* text) {
    if (!out || cap == 0) return;
    if (!text) text = "";
    size_t n = std::strlen(text);
    // One byte stays free for the terminator: with cap 4, "abcdef" becomes "abc".
    if (n > cap - 1) n = cap - 1;
    std::memcpy(out, text, n);
    out[n] = '\0';
}

bool read_lines(const char* path, size_t buffer_size, std::vector<std::string>* lines) {
    lines->clear();
    if (!path) return false;
    FILE* f = std::fopen(path, "r");
    if (!f) return false;
    // The terminator takes one byte of the buffer. With buffer_size 8, the line "abcdefghij"
    // arrives as "abcdefg" and then "hij" with its newline.
    std::vector<char> buf(buffer_size);
    while (std::fgets(buf.data(), static_cast<int>(buffer_size), f)) lines->emplace_back(buf.data());
    std::fclose(f);
    return true;
}

// The buffer from read_whole belongs to this function and is released with std::free after the
// lines have been copied out. A null buffer gives an empty list, and `opened` tells that apart
// from a file that was read but held no lines.
std::vector<std::string> split_whole(const char* path, bool drop_cr, bool* opened) {
    std::vector<std::string> lines;
    size_t count = 0;
    char* text = read_whole(path, &count);
    if (opened) *opened = text != nullptr;
    if (!text) return lines;
    size_t start = 0;
    for (size_t i = 0; i < count; ++i) {
        if (text[i] != '\n') continue;
        size_t end = i;
        // The end > start test keeps an empty line from looking at a byte before its own start.
        if (drop_cr && end > start && text[end - 1] == '\r') --end;
        lines.emplace_back(text + start, end - start);
        start = i + 1;
    }
    // Text that ends in '\n' leaves start equal to count, so no extra empty line appears.
    if (start < count) lines.emplace_back(text + start, count - start);
    std::free(text);
    return lines;
}

bool write_lines(const char* path, const std::vector<std::string>& lines) {
    // Binary mode keeps each '\n' a single byte on platforms whose text mode would write CR LF.
    FILE* f = path ? std::fopen(path, "wb") : nullptr;
    if (!f) return false;
    for (const std::string& line : lines) {
        std::fwrite(line.data(), 1, line.size(), f);
        std::fputc('\n', f);
    }
    std::fclose(f);
    return true;
}

bool write_text(const char* path, const std::string& text) {
    FILE* f = path ? std::fopen(path, "w") : nullptr;
    if (!f) return false;
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    return true;
}

// A line without '[' is taken from its beginning, so "[Pad 1] x" and "Pad 1] x" both give "Pad 1".
std::string header_text(const std::string& line) {
    const size_t open = line.find('[');
    std::string name = open == std::string::npos ? line : line.substr(open + 1);
    const size_t close = name.find(']');
    if (close != std::string::npos) name.resize(close);
    return name;
}

// *out is written only on success, so a caller's default survives a false return. "+7" gives 7,
// while "-" alone fails because no digit follows the sign.
bool parse_int(const std::string& s, int* out) {
    if (s.empty()) return false;
    size_t i = (s[0] == '-' || s[0] == '+') ? 1 : 0;
    if (i >= s.size()) return false;
    for (size_t j = i; j < s.size(); ++j)
        if (!std::isdigit(static_cast<unsigned char>(s[j]))) return false;
    *out = static_cast<int>(std::strtol(s.c_str(), nullptr, 10));
    return true;
}

}  // namespace binds_text

const char* binds_scancode_name(int code) {
    // Code 0 is SDL's unknown scancode, so it is treated like a code outside the table.
    if (code <= 0 || code >= SDL_NUM_SCANCODES) return "";
    const char* name = SDL_GetScancodeName(static_cast<SDL_Scancode>(code));
    return name ? name : "";
}

int binds_scancode_from_name(const char* name) {
    if (!name || !name[0]) return 0;
    return static_cast<int>(SDL_GetScancodeFromName(name));
}

int binds_key_from_name(const std::string& text, bool mouse_and_alt) {
    if (text.empty()) return 0;
    if (int code = binds_scancode_from_name(text.c_str())) return code;
    static const struct {
        const char* alias;
        int code;
        bool extended;
    } kAliases[] = {{"enter", 40, false},     {"return", 40, false},  {"tab", 43, false},    {"space", 44, false},
                    {"lshift", 225, false},   {"rshift", 229, false}, {"lctrl", 224, false}, {"rctrl", 228, false},
                    {"backslash", 49, false}, {"esc", 41, false},     {"escape", 41, false}, {"backspace", 42, false},
                    {"lalt", 226, true},      {"ralt", 230, true},    {"mouse1", 513, true}, {"mouse2", 514, true},
                    {"mouse3", 515, true},    {"mouse4", 516, true},  {"mouse5", 517, true}, {"lmb", 513, true},
                    {"mmb", 514, true},       {"rmb", 515, true}};
    // The cut bounds the work on long input and cannot create a false match: a cut text has 31
    // characters, far more than the longest alias.
    const std::string low = binds_text::lower(binds_text::cut(text, 31));
    // An extended alias is passed over unless mouse_and_alt is set, so "lalt" gives 226 with the
    // flag and 0 without it.
    for (const auto& a : kAliases)
        if (low == a.alias && (mouse_and_alt || !a.extended)) return a.code;
    return 0;
}

const char* binds_key_name(int code) {
    // The name can be tested without a null check because binds_scancode_name returns "" instead
    // of null.
    const char* name = binds_scancode_name(code);
    return name[0] ? name : "None";
}
