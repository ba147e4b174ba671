#pragma once

#include <cstdint>

// Writes an uncompressed RGB PNG of width x height ARGB pixels (rows top to
// bottom, alpha dropped). True when every byte was written and the file closed.
bool ziz_write_png(const char* path, const uint32_t* argb, int width, int height);
