#pragma once

#include <cstddef>

// Replaces the file at path with exactly these bytes, or leaves it as it was.
// Returns 1 on success, 0 on failure.
int save_atomic(const char* path, const void* data, size_t size);
