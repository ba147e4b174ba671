// IPS patches of disk saves: the records the export writes and the patches
// the import takes or refuses.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "runtime/fds_ips.h"

namespace {

// Runs the two passes a caller needs: the first, without an output buffer, checks the patch and
// reports the size, and the second writes into a buffer of that size. A patch refused in the first
// pass gives an empty vector; otherwise result is that of the second pass.
std::vector<uint8_t> apply(const std::vector<uint8_t>& patch, const std::vector<uint8_t>& image, int* result) {
    size_t size = 0;
    *result = nes_fds_ips_apply(patch.data(), patch.size(), image.data(), image.size(), nullptr, 0, &size);
    if (!*result) return {};
    std::vector<uint8_t> out(size);
    *result = nes_fds_ips_apply(patch.data(), patch.size(), image.data(), image.size(), out.data(), out.size(), &size);
    return out;
}

// After the magic, a record is a 3-byte offset and a 2-byte length, high byte first, then the
// data. Length 0 marks a run: a 2-byte count and one value follow. So 300 equal bytes from offset
// 100 become 0, 0, 100, 0, 0, 0x01, 0x2C, 0x22.
TEST(FdsIps, ExportRecords) {
    std::vector<uint8_t> original(1000, 0x11);
    std::vector<uint8_t> patched = original;
    std::fill(patched.begin() + 100, patched.begin() + 400, 0x22);
    EXPECT_EQ(nes_fds_ips_diff(original.data(), patched.data(), patched.size()),
              (std::vector<uint8_t>{'P', 'A', 'T', 'C', 'H', 0, 0, 100, 0, 0, 0x01, 0x2C, 0x22, 'E', 'O', 'F'}))
        << "one run record of 300";

    patched = original;
    const uint8_t distinct[5] = {1, 2, 3, 4, 5};
    std::copy(distinct, distinct + 5, patched.begin() + 10);
    std::fill(patched.begin() + 15, patched.begin() + 35, 0x33);
    EXPECT_EQ(nes_fds_ips_diff(original.data(), patched.data(), patched.size()),
              (std::vector<uint8_t>{'P', 'A', 'T', 'C', 'H', 0, 0, 10, 0, 5, 1, 2, 3, 4, 5, 0, 0, 15, 0, 0, 0, 20, 0x33,
                                    'E', 'O', 'F'}))
        << "a data record of 5, then a run record of 20";

    // Three equal bytes stay in a data record; a record is at most 65535
    // bytes long.
    patched = original;
    // A run record costs 8 bytes. Splitting off the three sevens would take 8 + 7 = 15 bytes,
    // while one data record of 5 takes 10.
    const uint8_t short_run[5] = {7, 7, 7, 8, 9};
    std::copy(short_run, short_run + 5, patched.begin());
    EXPECT_EQ(nes_fds_ips_diff(original.data(), patched.data(), patched.size()),
              (std::vector<uint8_t>{'P', 'A', 'T', 'C', 'H', 0, 0, 0, 0, 5, 7, 7, 7, 8, 9, 'E', 'O', 'F'}));
    std::vector<uint8_t> big(70000, 0), changed(70000);
    // The values go from 1 to 251, so every byte differs from the zeros and no two neighbours are
    // equal. That forces plain data records, and 70000 bytes don't fit in one.
    for (size_t i = 0; i < changed.size(); ++i) changed[i] = static_cast<uint8_t>(i % 251 + 1);
    const std::vector<uint8_t> two = nes_fds_ips_diff(big.data(), changed.data(), changed.size());
    ASSERT_GT(two.size(), 10u);
    // The first record's length is at bytes 8 and 9, behind the 5-byte magic and the 3-byte
    // offset.
    EXPECT_EQ(two[8] << 8 | two[9], 65535);
}

TEST(FdsIps, NoRecordStartsAtTheOffsetThatReadsAsEof) {
    // The three offset bytes 0x45, 0x4F, 0x46 are the letters EOF, so a reader would take a record
    // starting there for the end marker.
    const size_t eof = 0x454F46;
    std::vector<uint8_t> original(eof + 16, 0), patched(eof + 16, 0);
    patched[eof] = 0x99;
    patched[eof + 1] = 0x98;
    const std::vector<uint8_t> ips = nes_fds_ips_diff(original.data(), patched.data(), patched.size());
    ASSERT_GE(ips.size(), 10u);
    // The record begins one byte earlier, at 0x454F45, and carries that unchanged byte along.
    EXPECT_EQ((std::vector<uint8_t>(ips.begin() + 5, ips.begin() + 8)), (std::vector<uint8_t>{0x45, 0x4F, 0x45}));
    int result = 0;
    EXPECT_EQ(apply(ips, original, &result), patched);
    EXPECT_EQ(result, 1);
}

TEST(FdsIps, DiffThenApplyGivesThePatchedImage) {
    // The fixed seed and plain remainders, in place of library distributions, give the same images
    // on every platform, so a failing round can be repeated.
    std::mt19937 random(7);
    for (int round = 0; round < 20; ++round) {
        std::vector<uint8_t> original(5000), patched;
        for (auto& b : original) b = static_cast<uint8_t>(random() % 4);
        patched = original;
        for (int k = 0; k < 40; ++k) {
            // The largest start is 4899 and the largest length 99, so the last byte written is
            // 4997, inside the 5000. Edits may overlap, and random bytes may equal the original,
            // which leaves short unchanged gaps.
            const size_t at = random() % 4900, length = random() % 100;
            const bool run = random() % 2;
            for (size_t i = 0; i < length; ++i) patched[at + i] = static_cast<uint8_t>(run ? 0xAA : random());
        }
        int result = 0;
        EXPECT_EQ(apply(nes_fds_ips_diff(original.data(), patched.data(), patched.size()), original, &result), patched)
            << "round " << round;
        EXPECT_EQ(result, 1);
    }
}

TEST(FdsIps, ApplyTable) {
    const std::vector<uint8_t> image(16, 0x11);
    // Puts the magic in front; each case supplies its own end marker, so that leaving it out can
    // be tested.
    auto with = [](std::vector<uint8_t> records) {
        std::vector<uint8_t> p = {'P', 'A', 'T', 'C', 'H'};
        p.insert(p.end(), records.begin(), records.end());
        return p;
    };
    std::vector<uint8_t> grown(16, 0x11);
    // The record writes bytes 20 and 21 of a 16-byte image. The result grows to 22 bytes, and the
    // gap from 16 to 19 is filled with zeros.
    grown.resize(22, 0);
    grown[20] = 0xAB;
    grown[21] = 0xCD;
    std::vector<uint8_t> run_applied = image;
    std::fill(run_applied.begin() + 2, run_applied.begin() + 6, 0x44);
    const struct {
        const char* what;
        std::vector<uint8_t> patch;
        int result;
        std::vector<uint8_t> out;
    } cases[] = {
        {"too short", {'P', 'A', 'T', 'C', 'H', 'E', 'O'}, 0, {}},
        {"no magic", {'P', 'A', 'T', 'C', 'X', 'E', 'O', 'F'}, 0, {}},
        {"empty patch", with({'E', 'O', 'F'}), 1, image},
        {"grows the image, zero-filled", with({0, 0, 20, 0, 2, 0xAB, 0xCD, 'E', 'O', 'F'}), 1, grown},
        {"run record", with({0, 0, 2, 0, 0, 0, 4, 0x44, 'E', 'O', 'F'}), 1, run_applied},
        {"data past the patch end", with({0, 0, 2, 0, 9, 1, 2, 'E', 'O', 'F'}), 0, {}},
        {"run record cut short", with({0, 0, 2, 0, 0, 0}), 0, {}},
        {"no end marker", with({0, 0, 2, 0, 1, 0x55}), 0, {}},
        {"cut length at or past the full size", with({0, 0, 20, 0, 2, 0xAB, 0xCD, 'E', 'O', 'F', 0, 0, 30}), 1, grown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int result = -1;
        const std::vector<uint8_t> out = apply(c.patch, image, &result);
        EXPECT_EQ(result, c.result);
        // For a refused patch only the result counts; the out column is left empty there.
        if (c.result) {
            EXPECT_EQ(out, c.out);
        }
    }
    // A cut length below the full size is what the measure reports, and the
    // writing pass then refuses that buffer.
    const std::vector<uint8_t> cut = with({0, 0, 20, 0, 2, 0xAB, 0xCD, 'E', 'O', 'F', 0, 0, 8});
    size_t size = 0;
    EXPECT_EQ(nes_fds_ips_apply(cut.data(), cut.size(), image.data(), image.size(), nullptr, 0, &size), 1);
    EXPECT_EQ(size, 8u);
    std::vector<uint8_t> out(size);
    EXPECT_EQ(nes_fds_ips_apply(cut.data(), cut.size(), image.data(), image.size(), out.data(), out.size(), &size), 0);
}

}  // namespace
