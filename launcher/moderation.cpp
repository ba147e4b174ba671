// moderation.ini: reading, writing and the table behind the lookups.
#include "launcher/moderation.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "files/read_file.h"
#include "files/save_atomic.h"
#include "launcher/paths.h"

namespace {

// Keeps the ignore and block list in one fixed array and mirrors it to disk.
// plinth_moderation_load has to run first: it sets the path, fills the array and decides whether
// saves are permitted. After that plinth_moderation_set changes the array and calls
// plinth_moderation_save, which rewrites the whole file from memory, while the lookups read the
// array alone. read_line appends without looking for an earlier entry, so duplicates can come from
// the file, and the searches go by the first match.
constexpr size_t kMaxLine = 511;
// Far above anything the launcher writes (about 55 KB when full), so a
// hand-edited file with long comments still reads.
constexpr size_t kMaxFileSize = 4u << 20;

// Only the first g_count elements are live, and they are kept without gaps. Their order is not
// stable, since remove_at moves the last one forward.
PlinthModerationEntry g_entries[kModerationMaxEntries];
int g_count = 0;
bool g_loaded = false;
char g_path[1024];

constexpr const char kHeader[] =
    "# Players you have chosen not to hear from, or not to meet.\n"
    "#\n"
    "# The key on the left is an opaque account id from the lobby server.\n"
    "# The name on the right is only a LABEL, so this file is readable --\n"
    "# it is never matched on, and it is whatever the player was last\n"
    "# called. Renaming does not escape this list, and nobody inherits an\n"
    "# entry by taking a name.\n"
    "#\n"
    "#   [ignored]  their chat is hidden\n"
    "#   [blocked]  hidden everywhere, and the matchmaker is asked not to\n"
    "#              pair you\n"
    "#\n"
    "# Written by the launcher; safe to edit by hand while it is closed.\n";

bool blank(char c) { return c == ' ' || c == '\t'; }
// The parameter is unsigned so that bytes from 0x80 up, as in UTF-8 names, do not turn negative
// and count as below 0x20.
bool control(unsigned char c) { return c < 0x20 || c == 0x7f; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && (blank(s.back()) || s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
    return s;
}

void copy_view(char* out, size_t size, std::string_view s) {
    const size_t n = s.size() < size - 1 ? s.size() : size - 1;
    if (n) std::memcpy(out, s.data(), n);
    out[n] = 0;
}

int find(const char* id) {
    for (int i = 0; i < g_count; ++i)
        if (std::strcmp(g_entries[i].id, id) == 0) return i;
    return -1;
}

// Removes entry i by moving the last entry into its place.
void remove_at(int i) {
    g_entries[i] = g_entries[g_count - 1];
    --g_count;
}

// One line of the file, NUL bytes ending its text as they end a C string.
// False once the table is full.
bool read_line(std::string_view line, int* level) {
    const size_t nul = line.find('\0');
    if (nul != std::string_view::npos) line = line.substr(0, nul);
    line = trim(line);
    if (line.empty() || line[0] == '#' || line[0] == ';') return true;
    if (line[0] == '[') {
        *level = line == "[ignored]" ? 1 : line == "[blocked]" ? 2 : 0;
        return true;
    }
    if (*level == 0) return true;
    if (g_count >= kModerationMaxEntries) return false;
    // The first '=' splits, so a label may hold more of them: "abc = x=y" gives key abc and label
    // x=y. Without one the whole line is the key and the label is empty.
    const size_t eq = line.find('=');
    const std::string_view key = trim(line.substr(0, eq));
    std::string_view label = eq == std::string_view::npos ? std::string_view() : trim(line.substr(eq + 1));
    if (key.empty() || key.size() > kModerationIdSize - 1) return true;
    // A label cut to its field keeps no trailing blanks, so that it reads
    // back the same after a save.
    label = trim(label.substr(0, kModerationLabelSize - 1));
    PlinthModerationEntry& e = g_entries[g_count++];
    copy_view(e.id, sizeof e.id, key);
    copy_view(e.label, sizeof e.label, label);
    e.level = *level;
    return true;
}

// Whether an id written as "<id> = <label>" reads back as the same text.
bool id_round_trips(std::string_view id) {
    if (id.empty() || blank(id.front()) || blank(id.back())) return false;
    // read_line would take such a line for a comment or a section. The loop below refuses ';' as
    // well: in front it starts a comment, and further in it would split the id in
    // plinth_moderation_blocked_list's text.
    if (id[0] == '#' || id[0] == '[') return false;
    for (const char c : id)
        if (control(static_cast<unsigned char>(c)) || c == '=' || c == ';') return false;
    return true;
}

void append_section(std::string* out, int level, const char* name) {
    bool any = false;
    for (int i = 0; i < g_count; ++i) {
        if (g_entries[i].level != level) continue;
        if (!any) {
            *out += "\n";
            *out += name;
            *out += "\n";
            any = true;
        }
        *out += g_entries[i].id;
        *out += " = ";
        *out += g_entries[i].label;
        *out += "\n";
    }
}

}  // namespace

void plinth_moderation_load(const char* folder) {
    g_count = 0;
    g_loaded = true;
    const int n = std::snprintf(g_path, sizeof g_path, "%s/moderation.ini", folder && folder[0] ? folder : ".");
    // A path that does not fit names another file: nothing is read and
    // nothing will be written.
    if (n < 0 || size_t(n) >= sizeof g_path) {
        g_path[0] = 0;
        g_loaded = false;
        return;
    }
    std::vector<uint8_t> bytes;
    const ZizReadResult r = ziz_read_file(g_path, kMaxFileSize, &bytes);
    if (r == ZizReadResult::missing) return;
    if (r != ZizReadResult::ok) {
        // Something is there that this reader cannot take: leave it alone.
        g_loaded = false;
        return;
    }
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    int level = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t end = text.find('\n', pos);
        std::string_view line = text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
        // With "a\nb" the first pass takes "a" and sets pos to 2; the second finds no newline,
        // takes "b" and ends the loop at pos 3.
        pos = end == std::string_view::npos ? text.size() : end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.size() > kMaxLine) continue;
        if (!read_line(line, &level)) break;
    }
}

int plinth_moderation_save() {
    if (!g_loaded || !g_path[0]) return -1;
    std::string out = kHeader;
    append_section(&out, 1, "[ignored]");
    append_section(&out, 2, "[blocked]");
    return save_atomic(g_path, out.data(), out.size()) ? 0 : -1;
}

int plinth_moderation_level(const char* id) {
    if (!id || !id[0]) return 0;
    const int i = find(id);
    return i < 0 ? 0 : g_entries[i].level;
}

int plinth_moderation_is_ignored(const char* id) { return plinth_moderation_level(id) != 0 ? 1 : 0; }

int plinth_moderation_is_blocked(const char* id) { return plinth_moderation_level(id) == 2 ? 1 : 0; }

void plinth_moderation_set(const char* id, const char* label, int level) {
    if (!id || !id[0] || level < 0 || level > 2) return;
    // Cut first, checked second: an overlong id whose 39th character is a blank is refused.
    const std::string_view key(id, strnlen(id, kModerationIdSize - 1));
    if (!id_round_trips(key)) return;
    char key_text[kModerationIdSize];
    copy_view(key_text, sizeof key_text, key);
    int i = find(key_text);

    if (level == 0) {
        if (i < 0) return;
        // Every entry with the id goes: a duplicate left behind would keep
        // the player listed.
        while (i < g_count) {
            // After a removal i stays put, because the former last entry now sits there and has
            // not been tested.
            if (std::strcmp(g_entries[i].id, key_text) == 0) remove_at(i);
            else ++i;
        }
        plinth_moderation_save();
        return;
    }

    if (i < 0) {
        if (g_count >= kModerationMaxEntries) return;
        i = g_count++;
        g_entries[i] = PlinthModerationEntry{};
        copy_view(g_entries[i].id, sizeof g_entries[i].id, key);
    } else {
        // Duplicates are sought above i only, so the removals cannot move entry i itself.
        for (int j = i + 1; j < g_count;) {
            if (std::strcmp(g_entries[j].id, key_text) == 0) remove_at(j);
            else ++j;
        }
    }
    if (label && label[0]) {
        char clean[kModerationLabelSize];
        std::string_view l(label, strnlen(label, kModerationLabelSize - 1));
        copy_view(clean, sizeof clean, l);
        // A newline in a label would start a new line in the file. "\tBob\n" becomes " Bob " here
        // and "Bob" after the trim; when nothing is left, the old label stays.
        for (char* c = clean; *c; ++c)
            if (control(static_cast<unsigned char>(*c))) *c = ' ';
        const std::string_view trimmed = trim(clean);
        if (!trimmed.empty()) copy_view(g_entries[i].label, sizeof g_entries[i].label, trimmed);
    }
    g_entries[i].level = level;
    plinth_moderation_save();
}

int plinth_moderation_count() { return g_count; }

int plinth_moderation_get(int index, char* id_buf, size_t id_size, char* label_buf, size_t label_size,
                          int* level_out) {
    // An index holds only until the next change, since removals reorder the table.
    if (index < 0 || index >= g_count) return 0;
    const PlinthModerationEntry& e = g_entries[index];
    if (id_buf && id_size) launcher_copy_text(id_buf, id_size, e.id);
    if (label_buf && label_size) launcher_copy_text(label_buf, label_size, e.label);
    if (level_out) *level_out = e.level;
    return 1;
}

unsigned plinth_moderation_blocked_list(char* buf, size_t size) {
    if (buf && size >= 1) buf[0] = 0;
    size_t need = 0, used = 0;
    bool fits = buf && size >= 1;
    for (int i = 0; i < g_count; ++i) {
        // find returns the first entry with the id, so a later duplicate is passed over, and so is
        // a blocked one whose first entry is only ignored. This agrees with
        // plinth_moderation_level.
        if (g_entries[i].level != 2 || find(g_entries[i].id) != i) continue;
        const size_t len = std::strlen(g_entries[i].id);
        const size_t sep = need ? 1 : 0;
        need += sep + len;
        // need counts even the ids left out, while used counts the bytes written. For ids "a1" and
        // "b22" and size 5, the first fits (2 + 1 <= 5) and the second does not (6 + 1 > 5): buf
        // holds "a1" and 6 is returned. Once fits is false, shorter ids later on are left out too.
        if (fits && need + 1 <= size) {
            if (sep) buf[used++] = ';';
            std::memcpy(buf + used, g_entries[i].id, len + 1);
            used += len;
        } else {
            fits = false;
        }
    }
    return unsigned(need);
}

std::string plinth_moderation_blocked_ids() {
    std::string out(plinth_moderation_blocked_list(nullptr, 0), '\0');
    // A std::string keeps its own NUL past size(), so size() + 1 bytes may be offered; the NUL
    // written there changes nothing.
    if (!out.empty()) plinth_moderation_blocked_list(out.data(), out.size() + 1);
    return out;
}
