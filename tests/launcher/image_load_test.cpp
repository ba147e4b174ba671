// Image decoding into RGBA from real files: PNG (8- and 16-bit), JPEG and
// TGA decode; other formats, damaged files and bad paths give null.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <string>
#include <vector>

#include "launcher/images.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace {

namespace fs = std::filesystem;

// Each test works in a folder named after the process id, so test processes running at once do not
// share files. GoogleTest calls TearDown after a failed ASSERT too, so the folder goes away in
// that case as well.
class ImageLoad : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        dir = fs::temp_directory_path() / ("ziz_image_load_" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    // Returns a temporary string; path(...).c_str() is valid only until the end of the full
    // expression that uses it.
    std::string path(const char* name) const { return (dir / name).string(); }
};

// A 3 x 2 picture: red, green, blue / white, black, half-transparent grey.
const uint8_t kRgba[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255,
                         255, 255, 255, 255, 0, 0, 0, 255, 128, 128, 128, 64};

// Owns the decoded pixels for one scope, so they are freed even when an ASSERT leaves the test
// early. It must not be copied, since both copies would free the same pixels. The sizes start at
// -1, so a load that never sets them is noticed.
struct Loaded {
    uint8_t* pixels = nullptr;
    int width = -1, height = -1;
    explicit Loaded(const std::string& p) { pixels = launcher_image_load_rgba(p.c_str(), &width, &height); }
    ~Loaded() { launcher_image_free(pixels); }
};

TEST_F(ImageLoad, LosslessFormatsGiveTheExactPixels) {
    // The last argument is the length of a row in bytes: 3 pixels of 4 bytes make 12.
    ASSERT_TRUE(stbi_write_png(path("a.png").c_str(), 3, 2, 4, kRgba, 12));
    ASSERT_TRUE(stbi_write_tga(path("a.tga").c_str(), 3, 2, 4, kRgba));
    for (const char* name : {"a.png", "a.tga"}) {
        Loaded img(path(name));
        ASSERT_NE(img.pixels, nullptr) << name;
        EXPECT_EQ(img.width, 3);
        EXPECT_EQ(img.height, 2);
        // 24 bytes are 3 x 2 pixels of 4. The grey pixel must come back as 128 with alpha 64,
        // which also shows that colours are not multiplied by alpha.
        EXPECT_EQ(std::vector<uint8_t>(img.pixels, img.pixels + 24), std::vector<uint8_t>(kRgba, kRgba + 24))
            << name;
    }
    // Three channels in the file: opaque alpha added.
    const uint8_t rgb[] = {10, 20, 30, 40, 50, 60};
    ASSERT_TRUE(stbi_write_png(path("rgb.png").c_str(), 2, 1, 3, rgb, 6));
    Loaded img(path("rgb.png"));
    ASSERT_NE(img.pixels, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(img.pixels, img.pixels + 8),
              (std::vector<uint8_t>{10, 20, 30, 255, 40, 50, 60, 255}));
    // Null size pointers are allowed.
    uint8_t* p = launcher_image_load_rgba(path("rgb.png").c_str(), nullptr, nullptr);
    EXPECT_NE(p, nullptr);
    launcher_image_free(p);
}

TEST_F(ImageLoad, JpegDecodesCloseToTheSource) {
    std::vector<uint8_t> grey(16 * 16 * 3, 0);
    // A flat picture leaves JPEG little to lose, so the tolerance below can be as small as 3.
    for (int i = 0; i < 16 * 16; ++i) grey[i * 3] = grey[i * 3 + 1] = grey[i * 3 + 2] = 200;
    ASSERT_TRUE(stbi_write_jpg(path("a.jpg").c_str(), 16, 16, 3, grey.data(), 95));
    Loaded img(path("a.jpg"));
    ASSERT_NE(img.pixels, nullptr);
    EXPECT_EQ(img.width, 16);
    for (int i = 0; i < 16 * 16; ++i) {
        // The source has 3 bytes per pixel and the result 4, so pixel i moves from i * 3 to i * 4.
        // JPEG carries no alpha, hence the 255 expected in the fourth byte.
        EXPECT_NEAR(img.pixels[i * 4], 200, 3);
        EXPECT_EQ(img.pixels[i * 4 + 3], 255);
    }
}

// A one-pixel 16-bit RGB PNG, stored uncompressed (zlib stored block).
std::vector<uint8_t> png16(uint16_t r, uint16_t g, uint16_t b) {
    // The CRC-32 that PNG uses, bit by bit. 0u - (c & 1) is all ones when the low bit is set and 0
    // otherwise, so the polynomial is applied without a branch.
    auto crc = [](const std::vector<uint8_t>& d, size_t from) {
        uint32_t c = 0xFFFFFFFFu;
        for (size_t i = from; i < d.size(); ++i) {
            c ^= d[i];
            for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
        }
        return ~c;
    };
    // Most significant byte first, as PNG wants its lengths and checksums and zlib its closing
    // checksum.
    auto be32 = [](std::vector<uint8_t>& v, uint32_t x) {
        for (int s = 24; s >= 0; s -= 8) v.push_back(uint8_t(x >> s));
    };
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', 13, 10, 26, 10};
    auto chunk = [&](const char* type, const std::vector<uint8_t>& data) {
        be32(out, uint32_t(data.size()));
        // Taken after the length is written, because the checksum covers the type and the data but
        // not the length.
        const size_t start = out.size();
        out.insert(out.end(), type, type + 4);
        out.insert(out.end(), data.begin(), data.end());
        be32(out, crc(out, start));
    };
    // Width 1, height 1, 16 bits per sample, colour type 2 (RGB), then zeros for compression,
    // filter and interlace.
    chunk("IHDR", {0, 0, 0, 1, 0, 0, 0, 1, 16, 2, 0, 0, 0});
    // The single row: filter byte 0, then three samples with the high byte first, 7 bytes in all.
    const std::vector<uint8_t> raw = {0, uint8_t(r >> 8), uint8_t(r), uint8_t(g >> 8), uint8_t(g), uint8_t(b >> 8),
                                      uint8_t(b)};
    // Adler-32 over the uncompressed bytes, which zlib expects after the data.
    uint32_t a = 1, s2 = 0;
    for (uint8_t byte : raw) {
        a = (a + byte) % 65521;
        s2 = (s2 + a) % 65521;
    }
    // A zlib header, the mark of a last stored block, then the length and its complement with the
    // low byte first: 7 gives 07 00 F8 FF. The fixed high bytes hold only while raw is shorter
    // than 256 bytes.
    std::vector<uint8_t> z = {0x78, 0x01, 0x01, uint8_t(raw.size()), 0, uint8_t(~raw.size()), 0xFF};
    z.insert(z.end(), raw.begin(), raw.end());
    be32(z, (s2 << 16) | a);
    chunk("IDAT", z);
    chunk("IEND", {});
    return out;
}

TEST_F(ImageLoad, SixteenBitSamplesKeepTheirHighByte) {
    const std::vector<uint8_t> file = png16(0x12FF, 0xAB01, 0x0080);
    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is loaded.
    std::ofstream(path("deep.png"), std::ios::binary).write(reinterpret_cast<const char*>(file.data()), file.size());
    Loaded img(path("deep.png"));
    ASSERT_NE(img.pixels, nullptr);
    // The low byte is dropped, not rounded: 0x12FF gives 0x12, and 0x0080 gives 0x00.
    EXPECT_EQ(std::vector<uint8_t>(img.pixels, img.pixels + 4), (std::vector<uint8_t>{0x12, 0xAB, 0x00, 0xFF}));
}

// The in-game menu's artwork is BMP (background.bmp, logo.bmp), so the
// decoder reads BMP beside PNG, JPEG and TGA.
TEST_F(ImageLoad, BmpDecodesForTheMenuArtwork) {
    ASSERT_TRUE(stbi_write_bmp(path("a.bmp").c_str(), 3, 2, 4, kRgba));
    Loaded img(path("a.bmp"));
    ASSERT_NE(img.pixels, nullptr);
    EXPECT_EQ(img.width, 3);
    EXPECT_EQ(img.height, 2);
    // BMP commonly stores its rows from the bottom up and its colours as blue, green, red. The top
    // left pixel is pure red, so a mistake in either order would show.
    EXPECT_EQ(std::vector<uint8_t>(img.pixels, img.pixels + 3), std::vector<uint8_t>(kRgba, kRgba + 3));
}

TEST_F(ImageLoad, OtherFormatsDamagedFilesAndBadPathsGiveNull) {
    ASSERT_TRUE(stbi_write_png(path("cut.png").c_str(), 3, 2, 4, kRgba, 12));
    // 40 bytes keep the 8-byte signature and the 25-byte header chunk and end inside the next
    // chunk, so the header is good but the picture data is gone.
    fs::resize_file(path("cut.png"), 40);
    std::ofstream(path("text.png")) << "not an image";
    std::ofstream(path("a.gif"), std::ios::binary) << "GIF89a\x03\x00\x02\x00\x80\x00\x00";
    for (const char* name : {"a.gif", "cut.png", "text.png", "missing.png"}) {
        // No picture has a size of -7, so finding it afterwards shows that a failed load wrote
        // nothing.
        int w = -7, h = -7;
        EXPECT_EQ(launcher_image_load_rgba(path(name).c_str(), &w, &h), nullptr) << name;
        EXPECT_EQ(w, -7);  // untouched on failure
        EXPECT_EQ(h, -7);
    }
    EXPECT_EQ(launcher_image_load_rgba("", nullptr, nullptr), nullptr);
    EXPECT_EQ(launcher_image_load_rgba(nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(launcher_image_load_rgba(dir.string().c_str(), nullptr, nullptr), nullptr);  // a folder
    launcher_image_free(nullptr);
}

}  // namespace
