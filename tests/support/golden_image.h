// Pictures compared pixel for pixel (RGB, alpha ignored) with PNG files kept
// in the source tree. ZIZ_UPDATE_GOLDEN=1 rewrites the file instead (and
// skips the comparison); on a difference the picture made is written to the
// working directory as NAME-actual.png.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace ziztest {

void expect_golden(const std::filesystem::path& golden, const uint32_t* argb, int width, int height);

// Reads a PNG as 8-bit RGB; false when it cannot be read.
bool read_png_rgb(const std::filesystem::path& path, int* width, int* height, std::vector<uint8_t>* rgb);

}  // namespace ziztest
