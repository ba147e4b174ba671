// The memory-card formatter: the directory block byte by byte against the
// card layout, the check byte of every frame, and the file it writes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "launcher/memcard_format.h"

namespace {

namespace fs = std::filesystem;

TEST(MemcardFormat, DirectoryBlockLayout) {
    // The 0x5A fill matches no expected byte, so anything the formatter leaves unwritten shows up
    // as a mismatch.
    std::vector<uint8_t> card(kMemcardImageSize, 0x5A);
    plinthui_memcard_format_image(card.data());
    auto frame = [&](size_t i) { return card.data() + i * kMemcardFrameSize; };
    // The frame kinds: header, free entries, unused broken-frame slots, zero.
    for (size_t f = 0; f < kMemcardFramesPerBlock; ++f) {
        SCOPED_TRACE(f);
        std::vector<uint8_t> want(kMemcardFrameSize, 0);
        if (f == 0 || f == 63) {
            // Byte 127 is the XOR of the bytes before it: 'M' (0x4D) ^ 'C' (0x43) = 0x0E.
            want[0] = 'M', want[1] = 'C', want[127] = 0x0E;
        } else if (f <= 15) {
            // The two 0xFF bytes cancel out, leaving 0xA0 as the check byte.
            want[0] = 0xA0, want[8] = want[9] = 0xFF, want[127] = 0xA0;
        } else if (f <= 35) {
            // Six 0xFF bytes, an even number, XOR to 0x00. Frames 36 to 62 match no branch and
            // must stay all zero.
            want[0] = want[1] = want[2] = want[3] = 0xFF, want[8] = want[9] = 0xFF, want[127] = 0x00;
        }
        EXPECT_EQ(std::vector<uint8_t>(frame(f), frame(f) + kMemcardFrameSize), want);
        uint8_t x = 0;
        // Including the check byte itself in the XOR brings a valid frame to zero.
        for (size_t i = 0; i < kMemcardFrameSize; ++i) x ^= frame(f)[i];
        EXPECT_EQ(x, 0);
    }
    for (size_t i = kMemcardBlockSize; i < kMemcardImageSize; ++i)
        ASSERT_EQ(card[i], 0xFF) << "save area byte " << i;
}

TEST(MemcardFormat, WritesTheWholeCardOrNothing) {
    // The process id keeps concurrent test runs out of each other's directory.
    const fs::path dir = fs::temp_directory_path() / ("ziz_memcard_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path card = dir / "slot1.mcr";
    {
        std::ofstream old(card, std::ios::binary);
        old << "an older, shorter card";
    }
    ASSERT_EQ(plinthui_memcard_format_file(card.c_str()), 0);
    std::ifstream in(card, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    ASSERT_EQ(bytes.size(), 131072u);
    // With 128-byte frames, 0x80 starts frame 1, 0x1F80 starts frame 63 (63 * 128), and 0x2000 is
    // the first save-area byte.
    EXPECT_EQ(bytes[0x80], 0xA0);
    EXPECT_EQ(bytes[0x88], 0xFF);
    EXPECT_EQ(bytes[0x1F80], 'M');
    EXPECT_EQ(bytes[0x2000], 0xFF);

    EXPECT_EQ(plinthui_memcard_format_file(""), -1);
    EXPECT_EQ(plinthui_memcard_format_file(nullptr), -1);
    EXPECT_EQ(plinthui_memcard_format_file((dir / "missing" / "slot2.mcr").c_str()), -1);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    // The single name shows that neither the successful write nor the failed calls left a stray
    // file or created the "missing" directory.
    EXPECT_EQ(names, std::vector<std::string>{"slot1.mcr"});
    fs::remove_all(dir);
}

}  // namespace
