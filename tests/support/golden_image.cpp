/*
 * Reduces a rendered ARGB picture to packed RGB bytes and checks it against a stored PNG decoded
 * to the same layout, so the comparison is a plain walk over byte triples. The update path returns
 * before the stored file is read, which lets it create a picture that does not exist yet. The stb
 * code is compiled in here with static linkage, so other units can hold their own copy without
 * clashing symbols.
 */
#include "support/golden_image.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-function"
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace ziztest {

namespace fs = std::filesystem;

bool read_png_rgb(const fs::path& path, int* width, int* height, std::vector<uint8_t>* rgb) {
    int channels = 0;
    stbi_uc* data = stbi_load(path.c_str(), width, height, &channels, 3);
    if (!data) return false;
    // The final 3 in the load call forces three channels whatever the file holds, so a 2x2 picture
    // gives 12 bytes.
    rgb->assign(data, data + static_cast<size_t>(*width) * *height * 3);
    stbi_image_free(data);
    return true;
}

void expect_golden(const fs::path& golden, const uint32_t* argb, int width, int height) {
    std::vector<uint8_t> rgb;
    rgb.reserve(static_cast<size_t>(width) * height * 3);
    for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) {
        const uint32_t p = argb[i];
        rgb.insert(rgb.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)});
    }
    // Unset, empty or starting with 0 keeps the comparison on.
    if (const char* update = std::getenv("ZIZ_UPDATE_GOLDEN"); update && *update && *update != '0') {
        ASSERT_TRUE(stbi_write_png(golden.c_str(), width, height, 3, rgb.data(), width * 3));
        GTEST_SKIP() << "rewrote " << golden;
    }
    int w = 0, h = 0;
    std::vector<uint8_t> want;
    ASSERT_TRUE(read_png_rgb(golden, &w, &h, &want)) << "cannot read " << golden << " (ZIZ_UPDATE_GOLDEN=1 writes it)";
    // Both sizes must match before the loop, which indexes the stored bytes by this picture's
    // length.
    ASSERT_EQ(w, width);
    ASSERT_EQ(h, height);
    size_t differing = 0;
    for (size_t i = 0; i < rgb.size(); i += 3)
        if (rgb[i] != want[i] || rgb[i + 1] != want[i + 1] || rgb[i + 2] != want[i + 2]) ++differing;
    if (differing) {
        const std::string actual = golden.stem().string() + "-actual.png";
        stbi_write_png(actual.c_str(), width, height, 3, rgb.data(), width * 3);
        ADD_FAILURE() << differing << " pixels differ from " << golden << "; this run's picture is "
                      << fs::absolute(actual);
    }
}

}  // namespace ziztest
