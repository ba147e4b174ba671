// In-place edits of config.ini-style files: one "key = value" line is set
// and every other line, comment and section stays as it was.
#pragma once

#include <cstddef>

// The whole file and a NUL after it (the caller frees it with free), with
// its byte count; null and 0 when it is missing, not a regular file, too
// large for a settings file or cannot be read.
char* read_whole(const char* path, size_t* count);

// Sets `key` in `section` (names compared ignoring case): the active line
// of the key, else its first commented line ("# key = ..."), is replaced;
// otherwise the line goes after the section's last non-blank line, or a
// new section is appended at the end. value may be null (written empty).
// Line ends come back as LF. A missing file is created; one that cannot be
// read or written is left alone.
void launcher_ini_kv_write(const char* path, const char* section, const char* key, const char* value);
