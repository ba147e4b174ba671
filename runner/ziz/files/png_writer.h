#pragma once

#include <cstddef>
#include <cstdint>

// Writes an uncompressed RGB PNG of width x height ARGB pixels (rows top to
// bottom, alpha dropped). True when every byte was written and the file closed.
bool ziz_write_png(const char* path, const uint32_t* argb, int width, int height);

// The file of one picture of a numbered series:
// "<path without extension>_<frame, 5+ digits><extension or .png>".
void numbered_path(char* out, size_t out_size, const char* path, long frame);
