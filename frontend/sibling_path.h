// A file beside another one, such as rom.cfg or debug.ini beside the
// settings file.
#pragma once

#include <cstddef>
#include <cstdio>

// Position just after the later of the last '/' and '\\'; 0 without either.
inline size_t ziz_folder_end(const char* path) {
    size_t cut = 0;
    for (size_t i = 0; path[i]; ++i)
        if (path[i] == '/' || path[i] == '\\') cut = i + 1;
    return cut;
}

// NAME in the folder of PATH (just NAME when PATH has no folder part).
inline void ziz_sibling_path(char* out, size_t size, const char* path, const char* name) {
    std::snprintf(out, size, "%.*s%s", static_cast<int>(ziz_folder_end(path)), path, name);
}
