// The launcher's file-system helpers: the running program's folder, full
// paths and small text copies into fixed buffers.
#pragma once

#include <cstddef>

// The folder of the running program (from /proc/self/exe), without a
// trailing '/'. False when it cannot be read or does not fit.
bool launcher_exe_folder(char* out, size_t size);

// The path made absolute against the working folder and normalised
// ("a/./b/../c" becomes "a/c"); the file need not exist. False for an
// empty path or a result that does not fit (out then holds "").
bool launcher_full_path(const char* path, char* out, size_t size);

// Copies text (null as "") cut to size - 1 bytes and terminated.
void launcher_copy_text(char* out, size_t size, const char* text);

// Whether the file opens for reading.
bool launcher_file_readable(const char* path);

// The part after the last '/' or '\\'.
const char* launcher_file_name_part(const char* path);
