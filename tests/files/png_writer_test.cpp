// Uncompressed PNG files: byte layout, and a standard decoder reads them back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <iterator>
#include <vector>

#include "files/png_writer.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

namespace {

namespace fs = std::filesystem;

// Gives each test its own empty folder and a helper that reads a whole file back as bytes.
class PngWriter : public testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        // The process id and the test name keep test programs that run at the same time out of
        // each other's folders.
        dir = fs::temp_directory_path() / ("ziz_png_" + std::to_string(::getpid()) + "_" +
                                           testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    static std::vector<uint8_t> bytes(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
};

TEST_F(PngWriter, OnePixelFileLayout) {
    const uint32_t px = 0xFF123456;
    const fs::path p = dir / "one.png";
    ASSERT_TRUE(ziz_write_png(p.c_str(), &px, 1, 1));
    const auto f = bytes(p);
    // Signature 8, IHDR 25, IDAT 12 + 15 (zlib 2 + block header 5 + raw 4 + adler 4), IEND 12.
    ASSERT_EQ(f.size(), 8u + 25u + 27u + 12u);
    // The IDAT data starts at 41: 33 bytes of signature and IHDR, then 8 for the chunk's own
    // length and type.
    const std::vector<uint8_t> idat(f.begin() + 33 + 8, f.begin() + 33 + 8 + 15);
    const std::vector<uint8_t> want = {0x78, 0x01, 0x01, 0x04, 0x00, 0xFB, 0xFF, 0x00, 0x12,
                                       0x34, 0x56, 0x00, 0xF8, 0x00, 0x9D};
    EXPECT_EQ(idat, want);
}

TEST_F(PngWriter, FullFrameSplitsIntoStoredBlocksAndDecodesExactly) {
    const int w = 256, h = 240;
    std::vector<uint32_t> argb(static_cast<size_t>(w) * h);
    // The multiplication scatters neighbouring indices over the 24 colour bits, so a shifted row
    // or swapped channel shows up as mismatches. Alpha stays FF because the file stores only three
    // channels.
    for (size_t i = 0; i < argb.size(); ++i) argb[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
    const fs::path p = dir / "frame.png";
    ASSERT_TRUE(ziz_write_png(p.c_str(), argb.data(), w, h));

    // 769-byte rows: 184,560 raw bytes in blocks of 65535, 65535 and 53490.
    const auto f = bytes(p);
    const size_t z = 33 + 8;
    // Each stored block begins with 5 header bytes, the first being 1 only in the last block. A
    // full block takes 5 + 65535 = 65540 bytes, so the third header lies 131080 bytes after the
    // first. Its length follows low byte first: 184560 - 131070 = 53490.
    EXPECT_EQ(f[z + 2], 0);
    EXPECT_EQ(f[z + 2 + 5 + 65535], 0);
    EXPECT_EQ(f[z + 2 + 2 * (5 + 65535)], 1);
    EXPECT_EQ(f[z + 2 + 2 * (5 + 65535) + 1] | f[z + 2 + 2 * (5 + 65535) + 2] << 8, 53490);

    int dw = 0, dh = 0, channels = 0;
    unsigned char* img = stbi_load(p.c_str(), &dw, &dh, &channels, 3);
    ASSERT_NE(img, nullptr) << stbi_failure_reason();
    EXPECT_EQ(dw, w);
    EXPECT_EQ(dh, h);
    // Counting the differences gives one failure line instead of up to 61440, one per pixel.
    size_t mismatches = 0;
    for (size_t i = 0; i < argb.size(); ++i) {
        const uint32_t got = 0xFF000000u | img[3 * i] << 16 | img[3 * i + 1] << 8 | img[3 * i + 2];
        mismatches += got != argb[i];
    }
    stbi_image_free(img);
    EXPECT_EQ(mismatches, 0u);
}

TEST_F(PngWriter, RefusesMissingFolderAndBadArguments) {
    const uint32_t px = 0;
    // The writer must report the missing folder and not create it.
    const fs::path p = dir / "no" / "such" / "x.png";
    EXPECT_FALSE(ziz_write_png(p.c_str(), &px, 1, 1));
    EXPECT_FALSE(fs::exists(p));
    EXPECT_FALSE(ziz_write_png((dir / "y.png").c_str(), nullptr, 1, 1));
    EXPECT_FALSE(ziz_write_png((dir / "z.png").c_str(), &px, 0, 1));
}

TEST_F(PngWriter, ReportsAFullDisk) {
    // Opening /dev/full succeeds and writing to it fails with no space left, so the failure can
    // only be noticed while writing, flushing or closing.
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "/dev/full is not available";
    const uint32_t px = 0;
    EXPECT_FALSE(ziz_write_png("/dev/full", &px, 1, 1));
}

}  // namespace
