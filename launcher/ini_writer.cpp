/*
 * Sets one key by loading the whole file, splitting it into lines, changing or inserting a single
 * line in memory and writing all lines back to the same path. Small line tests tell headers, live
 * keys, commented keys and blanks apart, and the writer uses them to find the section's range and
 * then the line to replace. No state survives a call, so changing several keys costs a full read
 * and rewrite for each. The plain whole-file read shares the size limit but hands out a malloc'd
 * buffer.
 */
#include "launcher/ini_writer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "files/read_file.h"

namespace {

// Byte limits for the text composed here, without its line end; lines already in the file are
// never shortened.
constexpr size_t kMaxLine = 767;
constexpr size_t kMaxHeader = 95;
// Larger than any settings file; a bigger one is not read, nor rewritten.
constexpr size_t kMaxFile = size_t(16) << 20;

// Lines come without their LF or CRLF, so "a\r\nb\n" gives "a" and "b". A final line end adds no
// empty line; otherwise each rewrite would lengthen the file by one.
std::vector<std::string> split_lines(const char* text, size_t count) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i < count; ++i) {
        if (text[i] != '\n') continue;
        size_t end = i;
        // The test against start keeps an empty line from looking at the byte before it.
        if (end > start && text[end - 1] == '\r') --end;
        lines.emplace_back(text + start, end - start);
        start = i + 1;
    }
    if (start < count) lines.emplace_back(text + start, count - start);
    return lines;
}

size_t skip_blanks(const std::string& s, size_t i) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    return i;
}

// The header's name when the line is a section header.
bool header_name(const std::string& line, std::string* name) {
    const size_t i = skip_blanks(line, 0);
    if (i >= line.size() || line[i] != '[') return false;
    // Without a ']' the rest of the line is taken as the name.
    const size_t close = line.find(']', i + 1);
    *name = line.substr(i + 1, close == std::string::npos ? std::string::npos : close - i - 1);
    return true;
}

// Sizes are compared first, because strncasecmp over a.size() bytes alone would also accept a mere
// prefix of b.
bool same_ci(const std::string& a, const char* b) {
    return a.size() == std::strlen(b) && strncasecmp(a.data(), b, a.size()) == 0;
}

// Whether the text from `i` is the key, optional blanks, then '='.
bool key_line_at(const std::string& line, size_t i, const char* key) {
    // Needs i <= line.size(), which skip_blanks keeps, so the subtraction below cannot wrap.
    const size_t n = std::strlen(key);
    if (line.size() - i < n || strncasecmp(line.data() + i, key, n) != 0) return false;
    // Requiring '=' next keeps the key "Depth" from matching a line such as "DepthMax = 3".
    const size_t j = skip_blanks(line, i + n);
    return j < line.size() && line[j] == '=';
}

bool active_key_line(const std::string& line, const char* key) {
    const size_t i = skip_blanks(line, 0);
    return !(i < line.size() && line[i] == '#') && key_line_at(line, i, key);
}

// Steps over one '#' and the blanks behind it: "#  Volume = 80" is tested from index 3. A second
// '#' stays and makes the match fail.
bool commented_key_line(const std::string& line, const char* key) {
    const size_t i = skip_blanks(line, 0);
    return i < line.size() && line[i] == '#' && key_line_at(line, skip_blanks(line, i + 1), key);
}

bool blank(const std::string& line) { return skip_blanks(line, 0) == line.size(); }

}  // namespace

char* read_whole(const char* path, size_t* count) {
    if (count) *count = 0;
    std::vector<uint8_t> bytes;
    if (!path || ziz_read_file(path, kMaxFile, &bytes) != ZizReadResult::ok) return nullptr;
    // The extra byte holds the NUL and also lets an empty file return an empty string, distinct
    // from the null of a failure.
    char* out = static_cast<char*>(std::malloc(bytes.size() + 1));
    if (!out) return nullptr;
    if (!bytes.empty()) std::memcpy(out, bytes.data(), bytes.size());
    out[bytes.size()] = '\0';
    if (count) *count = bytes.size();
    return out;
}

void launcher_ini_kv_write(const char* path, const char* section, const char* key, const char* value) {
    if (!path || !section || !key) return;
    // A missing file starts empty; one that exists but cannot be read is
    // left alone rather than replaced by the one new line.
    std::vector<uint8_t> bytes;
    const ZizReadResult read = ziz_read_file(path, kMaxFile, &bytes);
    if (read != ZizReadResult::ok && read != ZizReadResult::missing) return;
    std::vector<std::string> lines = split_lines(reinterpret_cast<const char*>(bytes.data()), bytes.size());

    std::string entry = std::string(key) + " = " + (value ? value : "");
    if (entry.size() > kMaxLine) entry.resize(kMaxLine);

    // The first header of that name opens the section; it ends at the next
    // header of any name.
    bool found = false;
    // For "[Sound]", "Volume = 50", "", "[General]" the section Sound gets begin 1 and end 3. In
    // the file's last section end stays at the line count.
    size_t begin = 0, end = lines.size();
    std::string name;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!header_name(lines[i], &name)) continue;
        if (!found) {
            if (same_ci(name, section)) {
                found = true;
                begin = i + 1;
            }
        } else {
            end = i;
            break;
        }
    }

    if (found) {
        // at == end means nothing is found yet and stops both loops at the first hit. The live
        // lines of the whole section are tried before the commented ones, so a commented sample
        // above a live line is left alone.
        size_t at = end;
        for (size_t i = begin; i < end && at == end; ++i)
            if (active_key_line(lines[i], key)) at = i;
        for (size_t i = begin; i < end && at == end; ++i)
            if (commented_key_line(lines[i], key)) at = i;
        if (at != end) {
            lines[at] = entry;
        } else {
            // Starting from begin puts the line right under the header of an empty section. With
            // begin 1 and end 3 as above, after becomes 2, so the blank line still separates the
            // next header.
            size_t after = begin;
            for (size_t i = begin; i < end; ++i)
                if (!blank(lines[i])) after = i + 1;
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(after), entry);
        }
    } else {
        // One empty line sets the new section apart, unless the file is empty or already ends with
        // one.
        if (!lines.empty() && !lines.back().empty()) lines.emplace_back();
        std::string header = "[" + std::string(section) + "]";
        if (header.size() > kMaxHeader) header.resize(kMaxHeader);
        lines.push_back(header);
        lines.push_back(entry);
    }

    FILE* f = std::fopen(path, "wb");
    if (!f) return;
    for (const std::string& line : lines) {
        std::fwrite(line.data(), 1, line.size(), f);
        std::fputc('\n', f);
    }
    std::fclose(f);
}
