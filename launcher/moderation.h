// The player's own list of netplay accounts they ignore (chat hidden) or
// block (hidden everywhere, and kept out of matchmaking), keyed by the
// lobby server's opaque account id and kept in "<folder>/moderation.ini".
// One process-wide table; the launcher's UI thread only.
#pragma once

#include <cstddef>
#include <string>

constexpr int kModerationMaxEntries = 512;
constexpr size_t kModerationIdSize = 40;
constexpr size_t kModerationLabelSize = 64;
// The longest text plinth_moderation_blocked_list can need: every entry
// blocked with a 39-character id, joined by ';'.
constexpr size_t kModerationBlockedListMax = kModerationMaxEntries * (kModerationIdSize - 1) + kModerationMaxEntries - 1;

struct PlinthModerationEntry {
    char id[kModerationIdSize];        // compared exactly
    char label[kModerationLabelSize];  // the name last seen; never compared
    int level;                         // 1 ignored, 2 blocked
};

// Sets the file to "<folder>/moderation.ini" (null or empty folder: ".")
// and reads it again. A missing file gives an empty list that saves create.
// A file that exists but cannot be read (a folder, too large, a read error)
// also gives an empty list, and saves are refused so that it is not
// replaced. Lines over 511 characters are skipped whole; entries past the
// 512th are dropped.
void plinth_moderation_load(const char* folder);

// Writes the whole list (fixed header, then the [ignored] and [blocked]
// sections) through an atomic replace. 0 written; -1 before any load, after
// a load that refused saves, or when the file cannot be written (the old
// file then stays as it was).
int plinth_moderation_save();

// 0 not listed, 1 ignored, 2 blocked: the first entry with this id decides.
int plinth_moderation_level(const char* id);
// 1 when listed at any level (a blocked player is ignored too).
int plinth_moderation_is_ignored(const char* id);
// 1 when listed as blocked.
int plinth_moderation_is_blocked(const char* id);

// Level 1 or 2 adds the id, or changes its level (and its label when one is
// given) and drops later duplicates of it; level 0 removes every entry with
// the id. Each change is saved. Ids over 39 characters are cut to 39; an id
// that would not read back from the file as the same text is refused:
// control characters, '=' or ';' anywhere, blanks at either end, or a first
// '#' or '['. Control characters in a label become spaces; blanks around it
// are dropped and it is cut to 63 characters. Other levels, a full table and
// a removal of an unlisted id change nothing.
void plinth_moderation_set(const char* id, const char* label, int level);

int plinth_moderation_count();

// 1 with copies of entry index (each bounded by its size; a null buffer, a
// zero size or a null level pointer is skipped); 0 for an index outside
// 0 .. count - 1.
int plinth_moderation_get(int index, char* id_buf, size_t id_size, char* label_buf, size_t label_size,
                          int* level_out);

// The blocked ids joined by ';' (an id counts once, where its first entry is
// blocked). Ids that do not fit in buf after the ones before them are left
// out; the return value is always the length the whole list needs, without
// the NUL. A null buf only measures.
unsigned plinth_moderation_blocked_list(char* buf, size_t size);

// The whole blocked list, sized from plinth_moderation_blocked_list's own
// answer, so no id is ever dropped (for the provider's set_blocked_ids).
std::string plinth_moderation_blocked_ids();
