// Disk System media: image recognition, side streams in the three profiles,
// stream replacement, the save-state blob, snapshots and the loader.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "cart/fds.h"
#include "cart/hw_cart.h"
#include "diag/trace.h"
#include "fds_test_util.h"
#include "files/crc32.h"
#include "support/fds_image.h"
#include "support/test_support.h"

using namespace ziztest;

namespace {

// Zero bytes ahead of the first start mark. The mark 0x80 therefore sits at index 3537 and the
// first block's code at 3538.
constexpr uint32_t kLeadIn = 3537;
// Zero bytes between a block's check bytes and the next mark. Around its own bytes a block costs 1
// mark + 2 check bytes + 122 zeros = 125 bytes of stream, the figure behind the size sums below.
constexpr uint32_t kGap = 122;

// One side with one file. The default five data bytes give blocks of 56, 2, 16 and 6 bytes, 80 in
// all, and several tests below rely on that sum.
FdsImageSpec one_side(FdsFormat format, std::vector<uint8_t> data = {1, 2, 3, 4, 5}) {
    FdsImageSpec spec;
    spec.format = format;
    FdsSideSpec side;
    side.files.push_back({7, "FILE", 0x6000, 0, std::move(data)});
    spec.sides = {side};
    return spec;
}

// A block as found in a stream behind its start mark.
struct Found {
    std::vector<uint8_t> bytes;  // block code first
    uint8_t check[2];
};

// Walks a stream the way a drive reader sees it: zeros, a mark, the block
// (its length from its code), two check bytes. Stops at the first gap that
// runs to the end.
std::vector<Found> walk(const uint8_t* s, size_t n, bool qd) {
    // Block 4 has no length of its own, so the loop carries file_size over from the last block 3.
    // An unknown code ends the walk: that is how it stops at the rest of the side, which the exact
    // streams copy behind a mark and which starts with a zero byte in these images.
    std::vector<Found> out;
    size_t p = 0;
    uint32_t file_size = 0;
    for (;;) {
        while (p < n && s[p] == 0) ++p;
        // The length test comes first, so s[p] is not read when the zeros ran to the end. A mark
        // with fewer than two bytes behind it ends the walk as well.
        if (p + 2 >= n || s[p] != 0x80) break;
        ++p;
        size_t len = 0;
        switch (s[p]) {
            case 1: len = 56; break;
            case 2: len = 2; break;
            case 3: len = 16; break;
            // The block code counts too: five data bytes make a block of 6.
            case 4: len = file_size + 1; break;
            default: return out;
        }
        // A block counts only if its two check bytes fit as well; a cut-off one is dropped, not
        // returned short.
        if (p + len + 2 > n) break;
        Found f;
        f.bytes.assign(s + p, s + p + len);
        f.check[0] = s[p + len];
        f.check[1] = s[p + len + 1];
        // The size is stored low byte first at offsets 13 and 14 of the file header: 0xE8, 0x03 is
        // 1000, so the data block that follows is 1001 bytes long.
        if (s[p] == 3) file_size = s[p + 13] | s[p + 14] << 8;
        out.push_back(f);
        // The check bytes must be stepped over here. They can hold any value, and a 0x00 or 0x80
        // among them would otherwise be taken for gap or mark.
        p += len + 2;
        (void)qd;
    }
    return out;
}

// Calls the builder twice: with no buffer to learn the length, then with one of just that size.
// Both calls must report the same length.
std::vector<uint8_t> build(const ZizFdsImage& img, uint32_t side, bool exact, bool mesen_crc) {
    const size_t n = nes_fds_side_stream(img, side, exact, mesen_crc, nullptr, 0);
    std::vector<uint8_t> out(n);
    EXPECT_EQ(nes_fds_side_stream(img, side, exact, mesen_crc, out.data(), out.size()), n);
    return out;
}

}  // namespace

// Mode 0 recognises the image by its content, mode 3 forces QD. Sides are counted in whole units
// of the side size: two raw sides are 131000 bytes, which holds only one QD side of 65536.
TEST(FdsImage, Recognition) {
    const std::vector<uint8_t> headered = make_fds_image(one_side(FdsFormat::Headered));
    const std::vector<uint8_t> raw = make_fds_image(one_side(FdsFormat::Raw));
    const std::vector<uint8_t> qd = make_fds_image(one_side(FdsFormat::Qd));
    std::vector<uint8_t> raw_short(raw.begin(), raw.end() - 1);
    std::vector<uint8_t> two_raw = raw;
    two_raw.insert(two_raw.end(), raw.begin(), raw.end());
    std::vector<uint8_t> header_no_sides = headered;
    // Byte 4 of the header is the side count.
    header_no_sides[4] = 0;
    // Long enough for one QD side and no more, so forcing QD finds exactly one.
    std::vector<uint8_t> garbage(70000, 0x42);
    struct Case {
        const char* what;
        const std::vector<uint8_t>* image;
        int mode;
        bool ok;
        int32_t kind;
        uint32_t offset, side_size, count;
    };
    const Case cases[] = {
        {"headered", &headered, 0, true, kFdsImageHeadered, 16, 65500, 1},
        {"raw", &raw, 0, true, kFdsImageRaw, 0, 65500, 1},
        {"two raw sides", &two_raw, 0, true, kFdsImageRaw, 0, 65500, 2},
        {"raw of 65499 bytes: no whole side", &raw_short, 0, false, 0, 0, 0, 0},
        {"QD by its stored CRC", &qd, 0, true, kFdsImageQd, 0, 65536, 1},
        {"QD forced on 65500 bytes: no whole side", &raw, 3, false, 0, 0, 0, 0},
        {"QD forced on two raw sides", &two_raw, 3, true, kFdsImageQd, 0, 65536, 1},
        {"header with no sides", &header_no_sides, 0, false, 0, 0, 0, 0},
        {"neither header nor disk magic", &garbage, 0, false, 0, 0, 0, 0},
        {"anything is QD when forced", &garbage, 3, true, kFdsImageQd, 0, 65536, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZizFdsImage r{};
        ASSERT_EQ(nes_fds_image(c.image->data(), c.image->size(), c.mode, &r), c.ok);
        // A refused image has nothing further to compare; the zeros in those rows are only
        // fillers.
        if (!c.ok) continue;
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.header_offset, c.offset);
        EXPECT_EQ(r.side_size, c.side_size);
        EXPECT_EQ(r.side_count, c.count);
    }
    ZizFdsImage r{};
    // A null pointer is refused although the size is not zero, and below a size of zero is refused
    // even with QD forced.
    EXPECT_FALSE(nes_fds_image(nullptr, 100, 0, &r));
    EXPECT_FALSE(nes_fds_image(garbage.data(), 0, 3, &r));
}

TEST(FdsStream, BlocksGapsAndCheckBytes) {
    const FdsImageSpec spec = one_side(FdsFormat::Headered);
    const std::vector<uint8_t> image = make_fds_image(spec);
    ZizFdsImage img{};
    ASSERT_TRUE(nes_fds_image(image.data(), image.size(), 0, &img));
    for (bool exact : {false, true}) {
        SCOPED_TRACE(exact ? "exact" : "mesen");
        const std::vector<uint8_t> s = build(img, 0, exact, false);
        // The exact profiles copy the unused rest of the side behind a mark.
        const size_t used = 56 + 2 + 16 + 6;
        // With 80 bytes used, the exact stream is 3537 + 4 * 125 + 80 + 1 + 65420 = 69538 bytes.
        // It grows with the marks and gaps, while the mesen stream stays at the side's 65500.
        EXPECT_EQ(s.size(), exact ? kLeadIn + 4 * (1 + 2 + kGap) + used + 1 + (65500 - used) : 65500u);
        for (uint32_t i = 0; i < kLeadIn; ++i) ASSERT_EQ(s[i], 0) << i;
        EXPECT_EQ(s[kLeadIn], 0x80);
        const std::vector<Found> blocks = walk(s.data(), s.size(), false);
        ASSERT_EQ(blocks.size(), 4u);
        for (const Found& f : blocks) {
            // The CRC runs over the block with its code but without the mark, and is stored low
            // byte first.
            const uint16_t crc = fds_block_crc(f.bytes.data(), f.bytes.size());
            EXPECT_EQ(f.check[0], crc & 0xFF);
            EXPECT_EQ(f.check[1], crc >> 8);
        }
        EXPECT_EQ(blocks[0].bytes, fds_disk_header(spec, spec.sides[0]));
        EXPECT_EQ(blocks[3].bytes, (std::vector<uint8_t>{4, 1, 2, 3, 4, 5}));
        // The second mark follows the header's check bytes and the gap.
        EXPECT_EQ(s[kLeadIn + 1 + 56 + 2 + kGap], 0x80);
    }
    // The "mesen" check bytes are the letters Mb behind every block.
    const std::vector<uint8_t> mb = build(img, 0, false, true);
    for (const Found& f : walk(mb.data(), mb.size(), false)) {
        EXPECT_EQ(f.check[0], 'M');
        EXPECT_EQ(f.check[1], 'b');
    }
}

TEST(FdsStream, QdKeepsTheDisksOwnCheckBytes) {
    FdsImageSpec spec = one_side(FdsFormat::Qd);
    spec.broken_crc = true;  // the stored bytes are copied as they are
    const std::vector<uint8_t> image = make_fds_image(spec);
    ZizFdsImage img{};
    ASSERT_TRUE(nes_fds_image(image.data(), image.size(), 0, &img));
    // The letters are asked for here, yet the image's own check bytes must win: a QD image already
    // holds two behind each block, so the comparison below covers 58 bytes in one piece.
    const std::vector<uint8_t> s = build(img, 0, false, true);
    EXPECT_EQ(s.size(), 65536u);
    // Mark, 56 + 2 bytes of the image as they are, then the gap.
    EXPECT_EQ(0, std::memcmp(s.data() + kLeadIn + 1, image.data(), 58));
    for (uint32_t i = 0; i < kGap; ++i) ASSERT_EQ(s[kLeadIn + 1 + 58 + i], 0);
    EXPECT_EQ(s[kLeadIn + 1 + 58 + kGap], 0x80);
    const std::vector<Found> blocks = walk(s.data(), s.size(), true);
    ASSERT_EQ(blocks.size(), 4u);
    // Recomputes what a correct CRC would be. The stored one has to differ from it, which shows
    // that the builder did not repair it.
    const uint16_t good = fds_block_crc(blocks[3].bytes.data(), blocks[3].bytes.size());
    EXPECT_NE(blocks[3].check[0] | blocks[3].check[1] << 8, good);
}

TEST(FdsStream, ProfilesDifferAtTheEdges) {
    // A header that claims two sides over the bytes of one.
    std::vector<uint8_t> two = make_fds_image(one_side(FdsFormat::Headered));
    // The side count comes from the header and not from the file's length, so side 1 is accepted
    // although it starts where the image ends.
    two[4] = 2;
    ZizFdsImage img{};
    ASSERT_TRUE(nes_fds_image(two.data(), two.size(), 0, &img));
    ASSERT_EQ(img.side_count, 2u);
    const std::vector<uint8_t> mesen = build(img, 1, false, false);
    EXPECT_EQ(mesen, std::vector<uint8_t>(65500, 0));
    const std::vector<uint8_t> exact = build(img, 1, true, false);
    // The exact stream still gets its lead-in and one mark, then a whole side read as zeros: 3537
    // + 1 + 65500 = 69038 bytes. The mesen stream above has no mark at all.
    std::vector<uint8_t> expected(kLeadIn + 1 + 65500, 0);
    expected[kLeadIn] = 0x80;
    EXPECT_EQ(exact, expected);

    // A file whose data would run past the image's end.
    FdsImageSpec spec = one_side(FdsFormat::Headered, std::vector<uint8_t>(1000, 0x77));
    std::vector<uint8_t> cut = make_fds_image(spec);
    const size_t data_block = 16 + 56 + 2 + 16;  // file data block's code
    // data_block is 90, so the image ends after 100 bytes: the block code and 9 of the 1000 data
    // bytes remain.
    cut.resize(data_block + 10);
    ASSERT_TRUE(nes_fds_image(cut.data(), cut.size(), 0, &img));
    const std::vector<uint8_t> m = build(img, 0, false, false);
    // Mesen leaves out the incomplete data block altogether, so only the disk header, the file
    // count and the file header are found. The stream is still padded to its full size.
    EXPECT_EQ(walk(m.data(), m.size(), false).size(), 3u);
    EXPECT_EQ(m.size(), 65500u);
    const std::vector<uint8_t> e = build(img, 0, true, false);
    const std::vector<Found> eb = walk(e.data(), e.size(), false);
    ASSERT_EQ(eb.size(), 4u);  // read as zeros past the end
    EXPECT_EQ(eb[3].bytes.size(), 1001u);

    // After the last file: mesen stops, the exact profiles copy the rest of
    // the side behind one mark.
    std::vector<uint8_t> tail = make_fds_image(one_side(FdsFormat::Raw));
    const size_t after = 56 + 2 + 16 + 6;
    // A zero where the next block code would stand ends the block list. The 0x99 behind it and the
    // 0x55 in the side's last byte then show whether the rest was copied, and how far.
    tail[after] = 0x00;
    tail[after + 1] = 0x99;
    tail[65499] = 0x55;
    ASSERT_TRUE(nes_fds_image(tail.data(), tail.size(), 0, &img));
    const std::vector<uint8_t> ex = build(img, 0, true, false);
    // 3537 + 4 * 125 + 80 = 4117: the position right after the fourth block's gap.
    const size_t rest_mark = kLeadIn + 4 * (1 + 2 + kGap) + after;
    ASSERT_EQ(ex.size(), rest_mark + 1 + (65500 - after));
    EXPECT_EQ(ex[rest_mark], 0x80);
    EXPECT_EQ(ex[rest_mark + 2], 0x99);
    EXPECT_EQ(ex.back(), 0x55);
    const std::vector<uint8_t> me = build(img, 0, false, false);
    EXPECT_EQ(me.size(), 65500u);
    // The count starts at 4117, behind all four blocks, so a single copied byte of the tail would
    // show up.
    EXPECT_EQ(std::count(me.begin() + rest_mark, me.end(), 0x99), 0);
}

TEST(FdsStream, MeasuringWritesNothingPastTheCapacity) {
    const std::vector<uint8_t> image = make_fds_image(one_side(FdsFormat::Raw));
    ZizFdsImage img{};
    ASSERT_TRUE(nes_fds_image(image.data(), image.size(), 0, &img));
    const size_t full = nes_fds_side_stream(img, 0, true, false, nullptr, 0);
    // The capacity passed below is 4 bytes short of the buffer, so the last four 0xEE bytes act as
    // a guard. The return value is the full length whether or not the buffer could hold it.
    std::vector<uint8_t> buf(kLeadIn + 8, 0xEE);
    EXPECT_EQ(nes_fds_side_stream(img, 0, true, false, buf.data(), kLeadIn + 4), full);
    EXPECT_EQ(buf[kLeadIn], 0x80);
    EXPECT_EQ(buf[kLeadIn + 3], 'N');
    for (size_t i = kLeadIn + 4; i < buf.size(); ++i) EXPECT_EQ(buf[i], 0xEE);
    // A side past the count yields length 0, not an empty side's stream.
    EXPECT_EQ(nes_fds_side_stream(img, 1, true, false, nullptr, 0), 0u);
}

TEST(FdsMedia, LoadKeepsTheOldMediaOnRefusal) {
    const std::vector<uint8_t> two = make_fds_program_image(FdsFormat::Raw, 0);
    // The second argument is the boot side, so side 1 starts out in the drive.
    ZizFdsOptions o = fdstest::options(kFdsProfileMesen, 1);
    ASSERT_TRUE(ziz_fds_load_media(two.data(), two.size(), &o));
    EXPECT_EQ(ziz_fds_side_count(), 2u);
    EXPECT_EQ(ziz_fds_side(), 1);
    EXPECT_EQ(ziz_fds_disk_generation(), 0u);
    const std::vector<uint8_t> junk(100, 1);
    EXPECT_FALSE(ziz_fds_load_media(junk.data(), junk.size(), &o));
    // The refused load must leave the two sides loaded before it in place.
    EXPECT_EQ(ziz_fds_side_count(), 2u);
    // Boot sides past the count, or -1, leave the drive empty.
    for (int32_t boot : {-1, 2, 7}) {
        o.boot_side = boot;
        ASSERT_TRUE(ziz_fds_load_media(two.data(), two.size(), &o));
        EXPECT_EQ(ziz_fds_side(), -1);
    }
    uint32_t len = 0;
    const uint8_t* stream = ziz_fds_side_stream(0, &len);
    const uint8_t* base = ziz_fds_side_base(0, &len);
    ASSERT_NE(stream, nullptr);
    // The live stream and the base are held at different addresses; the blob test below relies on
    // the base to tell which image a blob belongs to.
    EXPECT_NE(stream, base);
    // A side past the count gives null and also clears the length, so a caller does not keep the
    // one from the call before.
    EXPECT_EQ(ziz_fds_side_stream(2, &len), nullptr);
    EXPECT_EQ(len, 0u);
}

TEST(FdsMedia, ReplacingAStream) {
    const std::vector<uint8_t> image = make_fds_program_image(FdsFormat::Headered, 0);
    ASSERT_TRUE(fdstest::load(image, fdstest::options(kFdsProfileMesen)));
    uint32_t len = 0;
    const uint8_t* s1 = ziz_fds_side_stream(1, &len);
    // A copy is needed, because s1 points into the media that the calls below replace.
    std::vector<uint8_t> same(s1, s1 + len);

    // Same bytes: the hash moves, the generation does not.
    const uint64_t h0 = fds_media.content_hash;
    ASSERT_TRUE(ziz_fds_set_side_stream(1, same.data(), len));
    EXPECT_EQ(ziz_fds_disk_generation(), 0u);
    // The CRC fills the low 32 bits and the tag sits at bit 40, so the OR loses nothing.
    // Multiplying by the 64-bit FNV prime after the XOR makes the hash depend on the order of
    // replacements, not only on their content.
    const uint64_t expected = (h0 ^ (nes_crc32(0, same.data(), len) | uint64_t{1} << 40)) * 0x100000001B3ull;
    EXPECT_EQ(fds_media.content_hash, expected);

    // Other bytes: one bump; another length: two.
    same[5000] ^= 1;
    ASSERT_TRUE(ziz_fds_set_side_stream(1, same.data(), len));
    EXPECT_EQ(ziz_fds_disk_generation(), 1u);
    // Growing the stream takes the generation from 1 to 3.
    same.resize(len + 100, 0);
    ASSERT_TRUE(ziz_fds_set_side_stream(1, same.data(), len + 100));
    EXPECT_EQ(ziz_fds_disk_generation(), 3u);
    // The stream is fetched again instead of using s1, which may no longer be valid after the
    // replacements.
    EXPECT_EQ(ziz_fds_side_stream(1, &len)[5000], same[5000]);
    EXPECT_EQ(len, same.size());

    // Refusals.
    EXPECT_FALSE(ziz_fds_set_side_stream(1, same.data(), 0));
    EXPECT_FALSE(ziz_fds_set_side_stream(1, nullptr, 10));
    EXPECT_FALSE(ziz_fds_set_side_stream(2, same.data(), 10));
    // With the motor running, the side in the drive is refused, while the other side can still be
    // replaced.
    fdstest::spin_up();
    ASSERT_TRUE(ziz_fds_motor_on());
    EXPECT_FALSE(ziz_fds_set_side_stream(0, same.data(), 10));
    EXPECT_TRUE(ziz_fds_set_side_stream(1, same.data(), 10));  // not in the drive

    // With the motor off, a shorter stream pulls the head onto its last byte.
    fds_cpu_write(0x4025, 0x06);
    // Far past the 300 bytes that follow, so the position has to be pulled back to 300 - 1 = 299.
    fdstest::drive().position = 40000;
    std::vector<uint8_t> small(300, 0);
    ASSERT_TRUE(ziz_fds_set_side_stream(0, small.data(), 300));
    EXPECT_EQ(fdstest::drive().position, 299u);
}

TEST(FdsMedia, BlobRoundTripAndRefusals) {
    const std::vector<uint8_t> image = make_fds_program_image(FdsFormat::Headered, 0);
    ASSERT_TRUE(fdstest::load(image, fdstest::options(kFdsProfileMESEN2)));
    const size_t n = fds_media_serialize(nullptr, 0);
    uint32_t len0 = 0, len1 = 0;
    ziz_fds_side_stream(0, &len0);
    ziz_fds_side_stream(1, &len1);
    // 96 bytes of header, then 12 for each of the two sides, then both streams. A side's entry
    // holds base length, base CRC and stream length, four bytes each, so the first one's are at
    // 96, 100 and 104.
    EXPECT_EQ(n, 96u + 24 + len0 + len1);
    std::vector<uint8_t> blob(n);
    EXPECT_EQ(fds_media_serialize(blob.data(), n - 1), n);  // too small: nothing written
    // The vector started out zeroed and a real blob has 2 here, so a zero shows that nothing was
    // written.
    EXPECT_EQ(blob[20], 0);
    ASSERT_EQ(fds_media_serialize(blob.data(), n), n);
    EXPECT_EQ(blob[0], kFdsProfileMESEN2);
    EXPECT_EQ(blob[20], 2);  // side count
    EXPECT_EQ(blob[24], 0);  // side in the drive

    // Change the live media, then put the blob back.
    uint32_t len = 0;
    const uint8_t* s0 = ziz_fds_side_stream(0, &len);
    // One byte more and an empty drive: the live media now differs from the blob in both stream
    // length and side, and the restore has to undo both.
    std::vector<uint8_t> longer(s0, s0 + len);
    longer.push_back(9);
    ASSERT_TRUE(ziz_fds_set_side_stream(0, longer.data(), len + 1));
    ASSERT_TRUE(fds_drive_eject(0));
    const uint64_t gen = ziz_fds_disk_generation();
    // The last argument chooses between checking only (false) and applying (true).
    ASSERT_TRUE(fds_media_deserialize(blob.data(), n, false));
    EXPECT_EQ(ziz_fds_side(), -1);  // checking changes nothing
    ASSERT_TRUE(fds_media_deserialize(blob.data(), n, true));
    EXPECT_EQ(ziz_fds_side(), 0);
    EXPECT_EQ(fds_media.content_hash, 0u);
    // The generation moves on and is not taken from the blob, so it cannot return to a number
    // already used for other bytes.
    EXPECT_EQ(ziz_fds_disk_generation(), gen + 1);
    ziz_fds_side_stream(0, &len);
    EXPECT_EQ(len, len0);

    struct Case {
        const char* what;
        size_t at;
        uint8_t value;
        size_t size;
    };
    // Each row changes one byte of a good blob or passes another size. The last two rows write the
    // profile that is already there, so only their size is wrong.
    const Case cases[] = {
        {"another profile", 0, kFdsProfileHardware, n},
        {"write protection", 13, 1, n},
        {"another side count", 20, 3, n},
        {"side past the count", 24, 2, n},
        {"another base length", 96, 0x01, n},
        {"another base CRC", 100, 0x11, n},
        {"zero stream length", 104, 0, n},
        {"truncated", 0, kFdsProfileMESEN2, n - 1},
        {"shorter than its header", 0, kFdsProfileMESEN2, 95},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bad = blob;
        bad[c.at] = c.value;
        // The length is a four-byte field; clearing one byte alone would leave it non-zero.
        if (c.at == 104) std::memset(&bad[104], 0, 4);
        EXPECT_FALSE(fds_media_deserialize(bad.data(), c.size, false));
        EXPECT_FALSE(fds_media_deserialize(bad.data(), c.size, true));
    }
    std::vector<uint8_t> trailing = blob;
    trailing.push_back(0);
    // The size must match exactly, so one surplus byte is refused just like a missing one.
    EXPECT_FALSE(fds_media_deserialize(trailing.data(), trailing.size(), true));

    // A blob of another image of the same shape.
    FdsImageSpec other = fds_program_spec(FdsFormat::Headered, 0);
    // The two specs differ in the maker alone, so neither the profile nor the side count can give
    // the blob away.
    other.maker = 0x01;
    const std::vector<uint8_t> other_image = make_fds_image(other);
    ASSERT_TRUE(fdstest::load(other_image, fdstest::options(kFdsProfileMESEN2)));
    EXPECT_FALSE(fds_media_deserialize(blob.data(), n, false));
}

TEST(FdsMedia, SnapshotKeepsTheLiveStreams) {
    const std::vector<uint8_t> image = make_fds_program_image(FdsFormat::Raw, 0);
    ASSERT_TRUE(fdstest::load(image, fdstest::options(kFdsProfileMesen)));
    std::vector<uint8_t> snap(fds_media_snapshot_size());
    fds_media_snapshot(snap.data());
    // The pointer is noted so that the restore can be seen to keep the same side array. The fields
    // changed next are plain values, which it has to put back.
    ZizFdsSide* const sides = fds_media.sides;
    fds_media.disk_writes = 77;
    fds_media.side = -1;
    fds_media.write_run.active = 1;
    fds_media_restore(snap.data());
    EXPECT_EQ(fds_media.disk_writes, 0u);
    EXPECT_EQ(fds_media.side, 0);
    EXPECT_EQ(fds_media.write_run.active, 0u);
    EXPECT_EQ(fds_media.sides, sides);
    EXPECT_EQ(fds_media.count, 2u);
}

TEST(FdsMedia, HashFollowsTheSideAndTheContent) {
    const std::vector<uint8_t> image = make_fds_program_image(FdsFormat::Raw, 0);
    ASSERT_TRUE(fdstest::load(image, fdstest::options(kFdsProfileMesen)));
    // After a load the content hash is 0 and side 0 is in the drive, which goes in as (0 + 1) <<
    // 56.
    EXPECT_EQ(fds_media_hash(5), ziz_trace_mix(5, uint64_t{1} << 56));
    fds_media.content_hash = 0x1234;
    // An empty drive gives (-1 + 1) << 56 = 0, so the content hash is mixed in alone.
    fds_media.side = -1;
    EXPECT_EQ(fds_media_hash(5), ziz_trace_mix(5, 0x1234));
    // Part of the memory hash on board 20 only.
    const uint64_t with = ziz_mem_state_hash();
    // The smallest possible change, one bit, has to reach the hash of the whole memory.
    fds_media.content_hash = 0x1235;
    EXPECT_NE(ziz_mem_state_hash(), with);
}

TEST(FdsLoad, BiosAndBoardChecks) {
    const std::vector<uint8_t> image = make_fds_program_image(FdsFormat::Headered, 0);
    const std::vector<uint8_t>& bios = fds_standin_bios();
    ASSERT_EQ(bios.size(), 8192u);
    // A cartridge stays when the BIOS or the image is refused.
    ASSERT_TRUE(power_on_image(make_nrom_program({0xEA})));
    // One byte short of the 8192 that are required.
    const std::vector<uint8_t> short_bios(8191, 0);
    EXPECT_FALSE(ziz_load_fds(short_bios.data(), short_bios.size(), image.data(), image.size(), nullptr));
    EXPECT_FALSE(ziz_load_fds(nullptr, 8192, image.data(), image.size(), nullptr));
    const std::vector<uint8_t> junk(10, 0);
    EXPECT_FALSE(ziz_load_fds(bios.data(), bios.size(), junk.data(), junk.size(), nullptr));
    // Mapper 0 is the cartridge powered on above, so the three refused loads did not touch it.
    EXPECT_EQ(hw_cart.mapper, 0);
    EXPECT_FALSE(ziz_is_fds());

    // Null options are the defaults.
    ASSERT_TRUE(ziz_load_fds(bios.data(), bios.size(), image.data(), image.size(), nullptr));
    EXPECT_TRUE(ziz_is_fds());
    EXPECT_EQ(fds_media.options.profile, kFdsProfileMesen);
    EXPECT_EQ(ziz_fds_side(), 0);
    EXPECT_EQ(hw_cart.prg_len, 8192u);
    // 32768 bytes are exactly $6000 to $DFFF.
    EXPECT_EQ(hw_cart.wram_size, 32768u);
    EXPECT_EQ(hw_cart.chr_ram_len, 8192u);
    EXPECT_EQ(hw_cart.mirroring, 1);
    EXPECT_TRUE(hw_cart.late_clocked);
    EXPECT_TRUE(hw_cart_famicom_only());
    EXPECT_STREQ(hw_cart_mapper_name(20), "FDS RAM Adapter");
    // $6000-$DFFF is one piece of RAM, $E000-$FFFF the BIOS.
    ziz_power_on(0);
    // The RAM index is the address minus $6000, so $7FFF and $8000 land side by side at 0x1FFF and
    // 0x2000, with no bank border between them.
    hw_bus_write(0x7FFF, 0x12);
    hw_bus_write(0x8000, 0x34);
    hw_bus_write(0xDFFF, 0x56);
    EXPECT_EQ(hw_cart.wram[0x1FFF], 0x12);
    EXPECT_EQ(hw_cart.wram[0x2000], 0x34);
    EXPECT_EQ(hw_bus_read(0xDFFF), 0x56);
    hw_bus_write(0xE000, 0x00);
    EXPECT_EQ(hw_bus_read(0xE000), bios[0]);
    // $FFFC - $E000 = 0x1FFC: the reset vector comes from the BIOS.
    EXPECT_EQ(hw_bus_read(0xFFFC), bios[0x1FFC]);
    EXPECT_EQ(fdstest::peek(0x6000 + 0x1FFF), 0x12);

    // An iNES header naming board 20 stays refused.
    InesSpec spec;
    spec.mapper = 20;
    spec.chr_8k = 0;
    const std::vector<uint8_t> ines = make_ines(spec);
    EXPECT_FALSE(ziz_load_ines(ines.data(), ines.size()));
    // The refused iNES load leaves the disk system in place, as the refused disk loads left the
    // cartridge.
    EXPECT_TRUE(ziz_is_fds());
}
