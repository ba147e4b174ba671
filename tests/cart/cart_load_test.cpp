// The image loader: header decoding, board defaults, known-dump corrections,
// acceptance checks, buffers and the commit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "cart/cart_load_internal.h"
#include "cart/hw_cart.h"
#include "cart_image.h"
#include "files/crc32.h"

using carttest::Image;

namespace {

// Unsigned 32-bit, so a product such as 64u * kKb * kKb (67108864) stays in range and compares
// with the loader's size fields without a sign change.
constexpr uint32_t kKb = 1024;

// The result is just the verdict. What was loaded is read back from the global hw_cart, so a test
// must finish its checks before it loads the next image.
bool load(const std::vector<uint8_t>& img) { return ziz_load_ines(img.data(), img.size()); }

// The loader sees exactly n bytes on the heap, so any read past them is
// caught by the address sanitizer.
bool load_exact(const uint8_t* src, size_t n) {
    // For n = 0 one spare byte is allocated, but the loader is still told the length is 0. The
    // copy below is skipped then, so src is not read.
    std::unique_ptr<uint8_t[]> copy(new uint8_t[n ? n : 1]);
    if (n) std::memcpy(copy.get(), src, n);
    return ziz_load_ines(copy.get(), n);
}

// The CRC starts after header_len, so header edits leave it unchanged. That lets one row match the
// same ROM under different header bytes. The caller must keep header_len + rom_bytes within img.
uint32_t rom_crc(const std::vector<uint8_t>& img, size_t header_len, size_t rom_bytes) {
    return nes_crc32(0, img.data() + header_len, rom_bytes);
}

}  // namespace

// ---------------------------------------------------------------------------
// Header sizes

TEST(CartHeader, RomSizes) {
    // b4, b5 and b9 are raw header bytes. prg and chr are the expected sizes in bytes and are not
    // looked at when ok is false.
    struct Case {
        const char* what;
        bool nes2;
        uint8_t b4, b5, b9;
        bool ok;
        uint32_t prg, chr;
    };
    // In NES 2.0 rows the low nibble of byte 9 extends byte 4 and the high nibble extends byte 5:
    // 0x21 with 0x01 and 0x02 gives 0x101 = 257 and 0x202 = 514 units. A nibble of $F switches to
    // the exponent form, 2^(b >> 2) * (2 * (b & 3) + 1) bytes: $35 is 2^13 * 3 = 24 KB, $68 is
    // 2^26 = 64 MB, and $6C is 2^27, past the limit.
    const Case cases[] = {
        {"ines1 units", false, 2, 3, 0x00, true, 32 * kKb, 24 * kKb},
        {"ines1 ignores byte 9", false, 2, 1, 0x11, true, 32 * kKb, 8 * kKb},
        {"nes2 high nibbles", true, 0x01, 0x02, 0x21, true, 257 * 16 * kKb, 514 * 8 * kKb},
        {"nes2 exponent 16K / 8K", true, 0x38, 0x34, 0xFF, true, 16 * kKb, 8 * kKb},
        {"nes2 exponent 3 x 8K = 24K", true, 0x35, 0x00, 0x0F, true, 24 * kKb, 0},
        {"nes2 exponent 7 x 32K", true, 0x3F, 0x01, 0x0F, true, 7 * 32 * kKb, 8 * kKb},
        {"nes2 exponent 64 MB is the limit", true, 0x68, 0x00, 0x0F, true, 64u * kKb * kKb, 0},
        {"nes2 exponent $6C rejected", true, 0x6C, 0x00, 0x0F, false, 0, 0},
        {"nes2 exponent $6B over 64 MB rejected", true, 0x6B, 0x00, 0x0F, false, 0, 0},
        {"nes2 CHR exponent $6C rejected", true, 0x01, 0x6C, 0xF0, false, 0, 0},
        {"nes2 exponent $20 = 256 bytes", true, 0x20, 0x00, 0x0F, true, 256, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Image img;
        if (c.nes2) img.nes2();
        img.h[4] = c.b4;
        img.h[5] = c.b5;
        img.h[9] = c.b9;
        ZizInesInfo info;
        // Just the 16 header bytes are passed, so a 64 MB claim can succeed here with no body
        // behind it. The file length is checked later, by ziz_ines_describe.
        ASSERT_EQ(ziz_ines_read_header(img.h, 16, info), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(info.header.prg_rom_size, c.prg);
        EXPECT_EQ(info.header.chr_rom_size, c.chr);
    }
}

TEST(CartHeader, FieldsAndBasicRejections) {
    Image img;
    // Each setter masks its own bits, so they chain in any order. Mapper 0x2A7 is split as 7 into
    // byte 6, $A into byte 7 and 2 into byte 8, where submapper 9 fills the high nibble (byte 8 =
    // $92). The flags nibble $F turns on vertical, battery, trainer and four-screen together.
    img.nes2().mapper(0x2A7).sub(9).flags6(0x0F);
    img.h[7] |= 0x01;
    img.h[10] = 0x87;  // PRG-NVRAM 64 << 8, PRG-RAM 64 << 7
    img.h[11] = 0x05;  // CHR-RAM 64 << 5
    img.h[12] = 0x03;
    ZizInesInfo info;
    ASSERT_TRUE(ziz_ines_read_header(img.h, 16, info));
    const ZizCartHeader& h = info.header;
    EXPECT_EQ(h.mapper, 0x2A7);
    EXPECT_EQ(h.submapper, 9);
    EXPECT_EQ(h.nes2, 1);
    EXPECT_EQ(h.vertical, 1);
    EXPECT_EQ(h.battery, 1);
    EXPECT_EQ(h.trainer, 1);
    EXPECT_EQ(h.four_screen, 1);
    // Timing 3 and console type 1 decode without complaint here. Refusing them is the job of
    // ziz_ines_acceptable, so the two steps can be tested apart.
    EXPECT_EQ(h.timing, 3);
    // 16 header bytes plus the 512-byte trainer, because flag bit 2 is set.
    EXPECT_EQ(h.header_len, 528u);
    EXPECT_EQ(h.prg_ram_size, 8192u);
    EXPECT_EQ(h.prg_nvram_size, 16384u);
    EXPECT_EQ(h.chr_ram_size, 2048u);
    EXPECT_EQ(h.chr_nvram_size, 0u);
    EXPECT_EQ(info.console, 1);

    // iNES 1: byte 8 is RAM, not mapper / submapper bits; byte 12 is no timing.
    Image old = carttest::nrom();
    old.mapper(0x34);
    // Must come after mapper(), which writes the low nibble of byte 8. If the byte were read the
    // NES 2.0 way, $FF would turn mapper 0x34 into 0xF34 with submapper 15.
    old.h[8] = 0xFF;
    old.h[12] = 0x01;
    ASSERT_TRUE(ziz_ines_read_header(old.h, 16, info));
    EXPECT_EQ(info.header.mapper, 0x34);
    EXPECT_EQ(info.header.submapper, 0);
    EXPECT_EQ(info.header.timing, 0);
    EXPECT_EQ(info.header.nes2, 0);

    EXPECT_FALSE(ziz_ines_read_header(nullptr, 16, info));
    EXPECT_FALSE(ziz_ines_read_header(old.h, 15, info));
    Image bad = carttest::nrom();
    // One wrong bit in the last magic byte ($1A to $1B) is enough for a rejection, so the whole
    // four-byte signature has to be compared.
    bad.h[3] = 0x1B;
    EXPECT_FALSE(ziz_ines_read_header(bad.h, 16, info));
}

// iNES 1 images: cartridge RAM and CHR RAM per board when the header is silent.
TEST(CartHeader, Ines1BoardDefaults) {
    // RAM sizes are in bytes. four_screen comes last with a default so that only the rows that
    // care about it spell it out.
    struct Case {
        uint16_t mapper;
        uint8_t chr8k;  // byte 5
        uint8_t byte8;
        bool battery;
        uint32_t prg_ram, prg_nvram, chr_ram;
        uint8_t four_screen = 0;
    };
    // Where a board uses byte 8, it counts 8 KB units: 2 gives 16384. The battery moves the size
    // from prg_ram to prg_nvram, as the two mapper 4 rows show, while 153 and 159 get NVRAM even
    // without it. Some boards disregard byte 8: 159 with 3 still gets 128 bytes. Mapper 34 depends
    // on CHR size: no RAM with one 8 KB unit, 8192 bytes with two.
    const Case cases[] = {
        {0, 1, 0, false, 0, 0, 0},
        {0, 1, 1, false, 8192, 0, 0},
        {0, 0, 2, true, 0, 16384, 8192},
        {4, 1, 0, false, 8192, 0, 0},
        {4, 1, 0, true, 0, 8192, 0},
        {1, 1, 0, false, 32768, 0, 0},
        {1, 1, 1, false, 8192, 0, 0},
        {155, 0, 0, true, 0, 32768, 8192},
        {5, 1, 0, false, 65536, 0, 0},
        {5, 1, 2, true, 0, 16384, 0},
        {69, 1, 0, false, 8192, 0, 0},
        {85, 0, 0, false, 8192, 0, 8192},
        {16, 1, 0, false, 0, 0, 0},
        {16, 1, 4, true, 0, 256, 0},  // byte 8 ignored
        {153, 0, 0, false, 0, 8192, 8192},
        {157, 0, 0, false, 0, 0, 8192},
        {157, 0, 0, true, 0, 128, 8192},
        {159, 1, 3, false, 0, 128, 0},
        {80, 1, 0, false, 128, 0, 0},
        {80, 1, 0, true, 0, 128, 0},
        {207, 1, 2, true, 0, 128, 0},
        {82, 1, 0, false, 5120, 0, 0},
        {18, 1, 0, false, 0, 0, 0},
        {18, 1, 0, true, 0, 8192, 0},
        {206, 1, 0, true, 0, 8192, 0},
        {34, 1, 0, false, 0, 0, 0},
        {34, 2, 0, false, 8192, 0, 0},
        {210, 1, 1, false, 0, 0, 0},  // no cartridge RAM without the battery
        {210, 1, 0, true, 0, 8192, 0},
        {13, 0, 0, false, 0, 0, 16384},
        {96, 0, 0, false, 0, 0, 32768},
        {77, 2, 0, false, 0, 0, 8192, 1},
        {119, 4, 0, false, 0, 0, 8192, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mapper " << c.mapper << " byte5 " << int(c.chr8k) << " byte8 "
                                        << int(c.byte8) << " battery " << c.battery);
        Image img;
        // Of the flag bits only battery (2) is ever set, so four_screen = 1 in the mapper 77 row
        // has to come from the board's default and not from the header.
        img.ines1(2, c.chr8k).mapper(c.mapper).flags6(c.battery ? 2 : 0);
        // Set after mapper(), which would otherwise overwrite the low nibble of byte 8 with mapper
        // bits.
        img.h[8] = c.byte8;
        ZizInesInfo info;
        ASSERT_TRUE(ziz_ines_read_header(img.h, 16, info));
        EXPECT_EQ(info.header.prg_ram_size, c.prg_ram);
        EXPECT_EQ(info.header.prg_nvram_size, c.prg_nvram);
        EXPECT_EQ(info.header.chr_ram_size, c.chr_ram);
        EXPECT_EQ(info.header.chr_nvram_size, 0u);
        EXPECT_EQ(info.header.four_screen, c.four_screen);
    }
}

// Fixes applied by board number when no known dump matched.
TEST(CartDescribe, BoardFixes) {
    // The calls in this test pass a null table of length 0. No dump can match, so the fixes by
    // board number get their turn.
    ZizInesInfo info;

    Image m78 = Image{}.ines1(2, 1).mapper(78).flags6(8);
    auto v = m78.bytes();
    ASSERT_TRUE(ziz_ines_describe(v.data(), v.size(), nullptr, 0, info));
    EXPECT_EQ(info.header.submapper, 3);
    EXPECT_EQ(info.header.four_screen, 0);

    // The same in NES 2.0 keeps its header.
    Image m78n = Image{}.nes2().mapper(78).flags6(8);
    // nes2() sets no sizes, so the counts are written by hand. Two 16 KB units need prg_bytes
    // raised to 32 KB to match; the default chr_bytes already equals one 8 KB unit.
    m78n.h[4] = 2;
    m78n.h[5] = 1;
    m78n.prg_bytes = 32 * kKb;
    v = m78n.bytes();
    ASSERT_TRUE(ziz_ines_describe(v.data(), v.size(), nullptr, 0, info));
    EXPECT_EQ(info.header.submapper, 0);
    EXPECT_EQ(info.header.four_screen, 1);

    // byte10 is the raw RAM size byte; ram and nvram are the sizes expected in bytes after the
    // fix.
    struct RamCase {
        uint16_t mapper;
        uint8_t byte10;
        uint32_t ram, nvram;
    };
    // With byte 10 silent, the board number supplies the RAM size. In the last row the high nibble
    // 1 declares 64 << 1 = 128 bytes of NVRAM, so the 5120-byte default for mapper 82 is not
    // added.
    const RamCase ram_cases[] = {
        {80, 0x00, 128, 0}, {207, 0x00, 128, 0}, {82, 0x00, 5120, 0}, {552, 0x00, 5120, 0},
        {82, 0x10, 0, 128},  // declared NVRAM is kept
    };
    for (const RamCase& c : ram_cases) {
        SCOPED_TRACE(c.mapper);
        Image img = Image{}.nes2().mapper(c.mapper);
        // One unit of each matches the default body of 16 KB + 8 KB, so the length check passes
        // and the RAM fix is what gets tested.
        img.h[4] = 1;
        img.h[5] = 1;
        img.h[10] = c.byte10;
        v = img.bytes();
        ASSERT_TRUE(ziz_ines_describe(v.data(), v.size(), nullptr, 0, info));
        EXPECT_EQ(info.header.prg_ram_size, c.ram);
        EXPECT_EQ(info.header.prg_nvram_size, c.nvram);
    }

    // The header's submapper is 0 in both rounds, so the battery bit alone decides between
    // submapper 1 and 2.
    for (bool battery : {false, true}) {
        Image img = Image{}.nes2().mapper(210).flags6(battery ? 2 : 0);
        img.h[4] = 1;
        img.h[5] = 1;
        v = img.bytes();
        ASSERT_TRUE(ziz_ines_describe(v.data(), v.size(), nullptr, 0, info));
        EXPECT_EQ(info.header.submapper, battery ? 1 : 2);
    }
}

TEST(CartDescribe, MinimumPrgAndFileLength) {
    ZizInesInfo info;
    // $20 gives 256 bytes of PRG ROM: too small even with the bytes present.
    Image tiny = Image{}.nes2();
    tiny.h[4] = 0x20;
    // The low nibble $F puts PRG in the exponent form, while the high nibble 0 leaves byte 5 a
    // plain count of 8 KB units.
    tiny.h[9] = 0x0F;
    tiny.prg_bytes = 256;
    tiny.chr_bytes = 8192;
    tiny.h[5] = 1;
    auto v = tiny.bytes();
    EXPECT_FALSE(ziz_ines_describe(v.data(), v.size(), nullptr, 0, info));

    // Exactly 4 KB is enough.
    tiny.h[4] = 0x30;
    tiny.prg_bytes = 4096;
    v = tiny.bytes();
    EXPECT_TRUE(ziz_ines_describe(v.data(), v.size(), nullptr, 0, info));
    // $30 means 2^12 = 4096 bytes, so the complete file is 16 + 4096 + 8192 = 12304 bytes.
    // Dropping one byte separates the length check from the minimum-size check that has just
    // passed.
    v.pop_back();
    EXPECT_FALSE(ziz_ines_describe(v.data(), v.size(), nullptr, 0, info));

    // The trainer counts towards the length.
    auto t = carttest::nrom().flags6(4).bytes();
    EXPECT_TRUE(ziz_ines_describe(t.data(), t.size(), nullptr, 0, info));
    // The complete file is 16 + 512 + 16384 + 8192 = 25104 bytes. If the trainer were left out of
    // the sum, 25103 bytes would look like more than enough.
    EXPECT_FALSE(ziz_ines_describe(t.data(), t.size() - 1, nullptr, 0, info));
}

// ---------------------------------------------------------------------------
// Known dumps

TEST(CartKnownDumps, LookupAndCorrections) {
    // A 48 board dumped with header mapper 33.
    Image img = Image{}.ines1(2, 2).mapper(33).flags6(1);
    auto v = img.bytes();
    // Covers PRG and CHR together, 32 KB + 16 KB here, since the image has no trainer.
    const uint32_t crc = rom_crc(v, 16, v.size() - 16);
    // After the CRC, a row gives the board to assign and then the mapper number the header is
    // expected to carry. The first row differs in a single CRC bit, so it must be passed over
    // although its header mapper fits.
    const ZizKnownDump table[] = {
        {crc ^ 1, 1, 33, 0, 0, 0, 0, 0, 0, 0},    // another dump
        {crc, 48, 33, 0, 1, 0, 0, 0, 0, 0},       // horizontal
        {crc, 99, 33, 0, 2, 0, 0, 0, 0, 0},       // never reached: first match wins
    };
    ZizInesInfo info;
    ASSERT_TRUE(ziz_ines_describe(v.data(), v.size(), table, 3, info));
    // match points into the caller's own table, so that table has to live as long as info.match is
    // used. Comparing addresses also proves which of the two rows with equal CRCs was taken.
    EXPECT_EQ(info.match, &table[1]);
    EXPECT_EQ(info.header.mapper, 48);
    // The header asked for vertical mirroring (flag bit 0), so a 0 here shows the row overriding
    // it.
    EXPECT_EQ(info.header.vertical, 0);

    // The same dump whose header already says 48 matches the same row.
    auto v48 = Image{img}.mapper(48).bytes();
    // mapper() changes the image in place, hence the copy through Image{img}. The ROM bytes are
    // the same, so the CRC still fits the table.
    ASSERT_TRUE(ziz_ines_describe(v48.data(), v48.size(), table, 3, info));
    EXPECT_EQ(info.match, &table[1]);
    EXPECT_EQ(info.header.mapper, 48);

    // A header naming another board does not match.
    auto v34 = Image{img}.mapper(34).bytes();
    ASSERT_TRUE(ziz_ines_describe(v34.data(), v34.size(), table, 3, info));
    EXPECT_EQ(info.match, nullptr);
    EXPECT_EQ(info.header.mapper, 34);

    // A different ROM does not match.
    auto other = v;
    // Changes the last CHR byte and leaves the header at mapper 33, so the CRC alone prevents the
    // match. It also shows that the CRC reaches the end of CHR.
    other.back() ^= 0xFF;
    ASSERT_TRUE(ziz_ines_describe(other.data(), other.size(), table, 3, info));
    EXPECT_EQ(info.match, nullptr);
}

TEST(CartKnownDumps, SizesFourScreenAndSkippedFixes) {
    // iNES 1 mapper 16 with battery defaults to 256 bytes of NVRAM; the row
    // moves it to 159 with 128 bytes.
    Image img = Image{}.ines1(2, 1).mapper(16).flags6(2 | 8);
    auto v = img.bytes();
    const uint32_t crc = rom_crc(v, 16, v.size() - 16);
    // The 1 after the mirroring value says that the row's sizes apply; 128 is the NVRAM size that
    // replaces the 256-byte default.
    ZizKnownDump rows[] = {{crc, 159, 16, 0, 0, 1, 0, 0, 128, 0}};
    ZizInesInfo info;
    ASSERT_TRUE(ziz_ines_describe(v.data(), v.size(), rows, 1, info));
    EXPECT_EQ(info.header.mapper, 159);
    EXPECT_EQ(info.header.prg_ram_size, 0u);
    EXPECT_EQ(info.header.prg_nvram_size, 128u);
    EXPECT_EQ(info.header.battery, 1);
    // The header set the four-screen bit (8), and the matched row, which does not ask for
    // four-screen, clears it.
    EXPECT_EQ(info.header.four_screen, 0);

    // Row sizes without NVRAM drop the battery.
    rows[0] = {crc, 16, 16, 4, 0, 1, 0, 0, 0, 0};
    ASSERT_TRUE(ziz_ines_describe(v.data(), v.size(), rows, 1, info));
    EXPECT_EQ(info.header.submapper, 4);
    EXPECT_EQ(info.header.prg_nvram_size, 0u);
    EXPECT_EQ(info.header.battery, 0);

    // sizes = 0 keeps the header's RAM.
    rows[0] = {crc, 16, 16, 5, 0, 0, 0, 0, 0, 0};
    ASSERT_TRUE(ziz_ines_describe(v.data(), v.size(), rows, 1, info));
    // The row's size values are all 0 as well, so 256 can only be the default that mapper 16 got
    // from its battery bit.
    EXPECT_EQ(info.header.prg_nvram_size, 256u);
    EXPECT_EQ(info.header.battery, 1);

    // A match skips the board fixes: 78 with four-screen keeps the row's
    // submapper instead of becoming submapper 3.
    Image m78 = Image{}.ines1(2, 1).mapper(78).flags6(8);
    auto w = m78.bytes();
    const ZizKnownDump row78 = {rom_crc(w, 16, w.size() - 16), 78, 78, 1, 0, 0, 0, 0, 0, 0};
    ASSERT_TRUE(ziz_ines_describe(w.data(), w.size(), &row78, 1, info));
    EXPECT_EQ(info.header.submapper, 1);
    EXPECT_EQ(info.header.four_screen, 0);
}

TEST(CartKnownDumps, Nes2LookedUpOnlyFor185And210WithSubmapper0) {
    Image img = Image{}.nes2().mapper(185);
    img.h[4] = 2;
    img.h[5] = 1;
    img.prg_bytes = 32 * kKb;
    auto v = img.bytes();
    const uint32_t crc = rom_crc(v, 16, v.size() - 16);
    // The second row has the same CRC and fits mapper 0. Without it, the last check of this test
    // would pass even if mapper 0 were looked up, because there would be nothing to find.
    const ZizKnownDump rows[] = {{crc, 185, 185, 6, 0, 0, 0, 0, 0, 0}, {crc, 0, 0, 0, 2, 0, 0, 0, 0, 0}};
    ZizInesInfo info;

    ASSERT_TRUE(ziz_ines_describe(v.data(), v.size(), rows, 2, info));
    EXPECT_EQ(info.match, &rows[0]);
    EXPECT_EQ(info.header.submapper, 6);

    // CRC and mapper still fit rows[0]. The submapper stated in the header is what keeps the
    // lookup from running.
    auto v4 = Image{img}.sub(4).bytes();
    ASSERT_TRUE(ziz_ines_describe(v4.data(), v4.size(), rows, 2, info));
    EXPECT_EQ(info.match, nullptr);
    EXPECT_EQ(info.header.submapper, 4);

    // Other NES 2.0 boards are never looked up.
    auto v0 = Image{img}.mapper(0).bytes();
    ASSERT_TRUE(ziz_ines_describe(v0.data(), v0.size(), rows, 2, info));
    EXPECT_EQ(info.match, nullptr);
}

TEST(CartKnownDumps, LoaderAppliesRowThroughToTheBoard) {
    auto v = carttest::nrom().bytes();
    // Mirroring value 2 selects vertical. The sizes flag is 1 with 8192 bytes of NVRAM, which
    // should also turn on the battery that the plain header lacks.
    const ZizKnownDump row = {rom_crc(v, 16, v.size() - 16), 0, 0, 0, 2, 1, 0, 0, 8192, 0};
    ASSERT_TRUE(ziz_load_ines_with(v.data(), v.size(), &row, 1));
    EXPECT_EQ(hw_cart.mirroring, 1);
    EXPECT_EQ(hw_cart.header.vertical, 1);
    EXPECT_EQ(hw_cart.header.battery, 1);
    EXPECT_EQ(hw_cart.wram_size, 8192u);
    EXPECT_EQ(hw_cart.wram_present, 1);

    // Without the row the same image has no RAM and horizontal mirroring.
    ASSERT_TRUE(load(v));
    // This load follows the corrected one directly, so it also shows that no mirroring or RAM from
    // the row stays behind in hw_cart.
    EXPECT_EQ(hw_cart.mirroring, 0);
    EXPECT_EQ(hw_cart.wram_size, 0u);
    EXPECT_EQ(hw_cart.wram_present, 0);
}

// ---------------------------------------------------------------------------
// Acceptance

namespace {

// Builds the decoded record directly, because ziz_ines_acceptable judges that record and needs no
// image. Fields not set here are zero: submapper, timing, console type, cartridge RAM and
// four-screen. Sizes are taken in KB and stored in bytes.
ZizInesInfo info_of(uint16_t mapper, uint32_t prg_kb, uint32_t chr_rom_kb, uint32_t chr_ram_kb) {
    ZizInesInfo i{};
    i.header.mapper = mapper;
    i.header.nes2 = 1;
    i.header.prg_rom_size = prg_kb * kKb;
    i.header.chr_rom_size = chr_rom_kb * kKb;
    i.header.chr_ram_size = chr_ram_kb * kKb;
    return i;
}

}  // namespace

TEST(CartAccept, GeneralRules) {
    struct Case {
        const char* what;
        ZizInesInfo info;
        bool ok;
    };
    // Takes the record by value, so each case edits its own copy and base stays valid for the
    // next. The callback gets the header and the whole record, since console sits outside the
    // header.
    auto with = [](ZizInesInfo i, auto f) {
        f(i.header, i);
        return i;
    };
    const ZizInesInfo base = info_of(0, 32, 8, 0);
    // The RAM limits apply to volatile and battery-backed RAM added together: 64 + 64 KB passes
    // and 64 + 65 KB fails, though neither part alone exceeds 128 KB. Likewise 1024 KB of CHR RAM
    // fails once 64 bytes of CHR NVRAM are added.
    const Case cases[] = {
        {"plain NROM", base, true},
        {"Vs. System", with(base, [](auto&, auto& i) { i.console = 1; }), false},
        {"PlayChoice", with(base, [](auto&, auto& i) { i.console = 2; }), false},
        {"timing PAL", with(base, [](auto& h, auto&) { h.timing = 1; }), false},
        {"timing multi", with(base, [](auto& h, auto&) { h.timing = 2; }), true},
        {"timing Dendy", with(base, [](auto& h, auto&) { h.timing = 3; }), false},
        {"RAM 128 KB", with(base, [](auto& h, auto&) { h.prg_ram_size = h.prg_nvram_size = 64 * kKb; }), true},
        {"RAM over 128 KB", with(base, [](auto& h, auto&) { h.prg_ram_size = 64 * kKb, h.prg_nvram_size = 65 * kKb; }),
         false},
        {"CHR RAM over 1 MB", with(info_of(0, 32, 0, 1024), [](auto& h, auto&) { h.chr_nvram_size = 64; }), false},
        {"CHR RAM only", info_of(0, 32, 0, 8), true},
        {"CHR NVRAM only", with(info_of(0, 32, 0, 0), [](auto& h, auto&) { h.chr_nvram_size = 8 * kKb; }), true},
        {"CHR ROM and RAM", info_of(0, 32, 8, 8), false},
        {"no CHR", info_of(0, 32, 0, 0), false},
        {"other board sub 1", with(base, [](auto& h, auto&) { h.submapper = 1; }), false},
        {"board 20", info_of(20, 32, 0, 8), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ziz_ines_acceptable(c.info), c.ok);
    }
}

TEST(CartAccept, PerBoardLimits) {
    // Units are mixed: ROM and CHR RAM sizes are in KB, while ram and nvram are in bytes because
    // some boards have as little as 128.
    struct Case {
        uint16_t mapper;
        uint8_t sub;
        uint32_t prg_kb, chr_rom_kb, chr_ram_kb, ram, nvram;
        uint8_t four;
        bool ok;
    };
    // Many rows come in pairs that differ in one value, so a failure points at one limit. For
    // example, mapper 40 passes with 64 KB of PRG and fails with 128 KB, and MMC5 takes 8 KB RAM +
    // 32 KB NVRAM but not 8 + 16. A new limit should get a row on each side of it.
    const Case cases[] = {
        // MMC1 and its submappers.
        {1, 0, 512, 0, 8, 8 * kKb, 0, 0, true},
        {1, 0, 512, 16, 0, 0, 0, 0, false},  // >256 KB PRG needs CHR <= 8 KB
        {1, 0, 256, 256, 0, 0, 0, 0, false},
        {1, 0, 128, 16, 0, 0, 16 * kKb, 0, true},
        {1, 0, 128, 16, 0, 0, 32 * kKb, 0, false},
        {1, 0, 128, 8, 0, 0, 0, 1, false},
        {1, 1, 512, 8, 0, 0, 8 * kKb, 0, true},
        {1, 1, 256, 8, 0, 0, 8 * kKb, 0, false},
        {1, 2, 256, 8, 0, 0, 16 * kKb, 0, true},
        {1, 4, 128, 0, 8, 0, 32 * kKb, 0, true},
        {155, 5, 32, 16, 0, 0, 0, 0, true},
        {155, 5, 64, 16, 0, 0, 0, 0, false},
        {1, 6, 32, 8, 0, 0, 0, 0, false},
        {1, 7, 32, 8, 0, 0, 0, 0, true},
        {1, 8, 32, 8, 0, 0, 0, 0, false},
        // Discrete boards with a submapper limit.
        {2, 2, 128, 0, 8, 0, 0, 0, true},
        {2, 3, 128, 0, 8, 0, 0, 0, false},
        {23, 3, 128, 128, 0, 0, 0, 0, true},
        {25, 4, 128, 128, 0, 0, 0, 0, false},
        {4, 1, 128, 128, 0, 0, 0, 0, false},
        // MMC5 RAM layouts.
        {5, 0, 1024, 1024, 0, 32 * kKb, 0, 0, true},
        {5, 0, 1024, 1024, 0, 48 * kKb, 0, 0, false},
        {5, 0, 256, 256, 0, 8 * kKb, 32 * kKb, 0, true},
        {5, 0, 256, 256, 0, 8 * kKb, 16 * kKb, 0, false},
        {5, 0, 2048, 256, 0, 0, 0, 0, false},
        // Bandai boards.
        {16, 5, 256, 256, 0, 0, 256, 0, true},
        {16, 4, 256, 256, 0, 0, 256, 0, false},
        {16, 4, 256, 256, 0, 0, 0, 0, true},
        {16, 0, 256, 256, 0, 8 * kKb, 0, 0, false},
        {153, 0, 512, 0, 8, 0, 8 * kKb, 0, true},
        {153, 0, 512, 0, 8, 8 * kKb, 0, 0, false},
        {157, 0, 256, 0, 8, 0, 128, 0, true},
        {157, 0, 256, 0, 8, 0, 256, 0, false},
        {159, 0, 256, 256, 0, 0, 128, 0, true},
        {159, 0, 256, 256, 0, 0, 0, 0, false},
        // Taito, Jaleco and Namco.
        {82, 0, 128, 128, 0, 5120, 0, 0, true},
        {80, 0, 128, 128, 0, 128, 0, 1, false},
        {18, 0, 128, 128, 0, 0, 16 * kKb, 0, false},
        {19, 1, 128, 128, 0, 0, 0, 0, true},
        {19, 1, 128, 128, 0, 0, 8 * kKb, 0, false},
        {19, 0, 128, 0, 8, 0, 0, 0, false},
        {210, 1, 128, 128, 0, 0, 8 * kKb, 0, true},
        {210, 2, 128, 128, 0, 0, 8 * kKb, 0, false},
        {210, 0, 128, 128, 0, 0, 0, 0, false},
        // Fixed-shape boards.
        {40, 0, 64, 8, 0, 0, 0, 0, true},
        {40, 0, 128, 8, 0, 0, 0, 0, false},
        {68, 0, 128, 0, 8, 0, 0, 0, false},
        {77, 0, 32, 32, 8, 0, 0, 1, true},
        {77, 0, 32, 32, 8, 0, 0, 0, false},
        {77, 0, 32, 64, 8, 0, 0, 1, false},
        {119, 0, 128, 64, 8, 0, 0, 0, true},
        {119, 0, 128, 64, 0, 0, 0, 0, false},
        {78, 3, 128, 64, 0, 0, 0, 0, true},
        {78, 2, 128, 64, 0, 0, 0, 0, false},
        {96, 0, 128, 0, 32, 0, 0, 0, true},
        {96, 0, 128, 0, 8, 0, 0, 0, false},
        {185, 5, 32, 8, 0, 0, 0, 0, true},
        {185, 3, 32, 8, 0, 0, 0, 0, false},
        {185, 0, 32, 16, 0, 0, 0, 0, false},
        {71, 1, 128, 0, 8, 0, 0, 0, true},
        {32, 1, 128, 128, 0, 0, 0, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mapper " << c.mapper << " sub " << int(c.sub) << " prg " << c.prg_kb
                                        << "K chr " << c.chr_rom_kb << "K+" << c.chr_ram_kb << "K ram " << c.ram
                                        << "+" << c.nvram << " four " << int(c.four));
        // info_of marks the record as NES 2.0, so the whole table is judged by those rules. The
        // iNES 1 exception is checked separately after the loop.
        ZizInesInfo i = info_of(c.mapper, c.prg_kb, c.chr_rom_kb, c.chr_ram_kb);
        i.header.submapper = c.sub;
        i.header.prg_ram_size = c.ram;
        i.header.prg_nvram_size = c.nvram;
        i.header.four_screen = c.four;
        EXPECT_EQ(ziz_ines_acceptable(i), c.ok);
    }

    // The large-RAM-with-large-CHR limit of MMC1 holds for NES 2.0 headers
    // only; iNES 1 images get 32 KB by default whatever their CHR.
    ZizInesInfo mmc1 = info_of(1, 128, 16, 0);
    mmc1.header.prg_ram_size = 32 * kKb;
    EXPECT_FALSE(ziz_ines_acceptable(mmc1));
    // Nothing but the header format changes between the two checks, so the change of verdict comes
    // from that alone.
    mmc1.header.nes2 = 0;
    EXPECT_TRUE(ziz_ines_acceptable(mmc1));
}

TEST(CartLoad, RejectsThroughTheLoader) {
    // Holds a complete image, not a decoded record, so these cases go through decoding, the length
    // check and acceptance in one call.
    struct Case {
        const char* what;
        Image img;
        bool ok;
    };
    auto nes2_nrom = [] {
        Image i = Image{}.nes2();
        i.h[4] = 1;
        i.h[5] = 1;
        return i;
    };
    auto timing = [&](uint8_t t) {
        Image i = nes2_nrom();
        i.h[12] = t;
        return i;
    };
    Image chr_both = nes2_nrom();
    // 64 << 7 = 8192 bytes of CHR RAM, declared beside the 8 KB of CHR ROM that stays in place.
    chr_both.h[11] = 0x07;
    Image chr_ram = nes2_nrom();
    chr_ram.h[5] = 0;
    // The body shrinks along with byte 5, so the file holds exactly what its header claims.
    chr_ram.chr_bytes = 0;
    chr_ram.h[11] = 0x07;
    // Copied after the edits above, so it differs from the accepted CHR RAM image only in byte 11.
    Image chr_none = chr_ram;
    chr_none.h[11] = 0;
    Image vs = carttest::nrom();
    vs.h[7] |= 1;
    const Case cases[] = {
        {"timing NTSC", timing(0), true},
        {"timing multi-region", timing(2), true},
        {"timing PAL", timing(1), false},
        {"timing Dendy", timing(3), false},
        {"console type", vs, false},
        {"CHR ROM and CHR RAM", chr_both, false},
        {"CHR RAM only", chr_ram, true},
        {"no CHR", chr_none, false},
        {"unsupported board", Image{}.ines1(2, 1).mapper(6), false},
        {"board 20", Image{}.ines1(2, 0).mapper(20), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(load(c.img.bytes()), c.ok);
    }
}

// ---------------------------------------------------------------------------
// Buffers and commit

TEST(CartLoad, TrainerIsSkipped) {
    Image img = Image{}.ines1(1, 1).flags6(4);
    auto v = img.bytes();
    ASSERT_EQ(v.size(), 16u + 512 + 16384 + 8192);
    ASSERT_TRUE(load(v));
    EXPECT_EQ(hw_cart.header.trainer, 1);
    EXPECT_EQ(hw_cart.header.header_len, 528u);
    for (uint32_t i = 0; i < 16384; ++i) ASSERT_EQ(hw_cart.prg_data[i], carttest::prg_byte(i)) << i;
    for (uint32_t i = 0; i < 8192; ++i) ASSERT_EQ(hw_cart.chr_data[i], carttest::chr_byte(i)) << i;
    // The trainer is a run of $AA; no such run reaches either buffer.
    const uint8_t run[8] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
    // std::search returns the end of the range when nothing is found. Neighbouring PRG bytes
    // differ by 7 and CHR bytes by 13 (mod 256), so the test pattern itself cannot produce a run
    // of equal bytes.
    EXPECT_EQ(std::search(hw_cart.prg_data, hw_cart.prg_data + 16384, run, run + 8), hw_cart.prg_data + 16384);
    EXPECT_EQ(std::search(hw_cart.chr_data, hw_cart.chr_data + 8192, run, run + 8), hw_cart.chr_data + 8192);
}

TEST(CartLoad, OddPrgSizeIsHeldInPowerOfTwoBuffer) {
    Image img = Image{}.nes2();
    img.h[4] = 0x35;  // 3 x 8 KB
    img.h[9] = 0x0F;
    img.h[5] = 1;
    img.prg_bytes = 24 * kKb;
    ASSERT_TRUE(load(img.bytes()));
    EXPECT_EQ(hw_cart.prg_len, 24 * kKb);
    // 24 KB is six 4 KB banks, rounded up to eight so that the bank count is a power of two.
    // prg_len keeps the true size.
    EXPECT_EQ(hw_cart.prg_banks4k, 8u);
    for (uint32_t i = 0; i < 24 * kKb; ++i) ASSERT_EQ(hw_cart.prg_data[i], carttest::prg_byte(i)) << i;
    for (uint32_t i = 24 * kKb; i < 32 * kKb; ++i) ASSERT_EQ(hw_cart.prg_data[i], 0) << i;
    // The image acts as a 16 KB and an 8 KB chip: slots 0-5 show the image
    // in order, and the 8 KB chip repeats in slots 6-7, so the vectors come
    // from the image's last bytes and never from the padding.
    for (uint32_t s = 0; s < 8; ++s) EXPECT_EQ(hw_cart.prg_off[s], (s < 6 ? s : s - 2) * 4096) << s;
}

TEST(CartLoad, NromPowerOnLayouts) {
    // 16 KB: the same bank at $8000 and $C000.
    ASSERT_TRUE(load(carttest::nrom().bytes()));
    EXPECT_EQ(hw_cart.prg_banks4k, 4u);
    for (uint32_t s = 0; s < 4; ++s) {
        EXPECT_EQ(hw_cart.prg_off[s], s * 4096);
        // The image has just four 4 KB banks, so slot 4 ($C000) shows bank 0 again and slot 7
        // shows bank 3, which holds the vectors.
        EXPECT_EQ(hw_cart.prg_off[s + 4], s * 4096);
    }
    for (uint32_t s = 0; s < 8; ++s) EXPECT_EQ(hw_cart.chr_off[s], s * 1024);
    EXPECT_EQ(hw_cart.chr_is_ram, 0);
    EXPECT_EQ(hw_cart.chr_len, 8192u);
    EXPECT_EQ(hw_cart.chr_banks1k, 8u);
    EXPECT_EQ(hw_cart.chr_ram_len, 0u);
    for (uint8_t w : hw_cart.chr_writable) EXPECT_EQ(w, 0);
    // Together with the next line this checks both sides of the ROM area: $C000 lies in it, and
    // $7FFF is the last address below $8000.
    EXPECT_TRUE(hw_prg_is_rom(0xC000));
    EXPECT_FALSE(hw_prg_is_rom(0x7FFF));

    // 32 KB: no mirroring.
    ASSERT_TRUE(load(Image{}.ines1(2, 1).flags6(1).bytes()));
    for (uint32_t s = 0; s < 8; ++s) EXPECT_EQ(hw_cart.prg_off[s], s * 4096);
    EXPECT_EQ(hw_cart.mirroring, 1);
}

TEST(CartLoad, ChrRamBuffer) {
    // 2 KB of CHR RAM sits in a 4 KB buffer; chr_len keeps the real size.
    Image img = Image{}.nes2();
    img.h[4] = 1;
    img.h[5] = 0;
    img.chr_bytes = 0;
    // 64 << 5 = 2048 bytes. Byte 5 and chr_bytes are 0, so this RAM is the board's whole CHR.
    img.h[11] = 0x05;
    ASSERT_TRUE(load(img.bytes()));
    EXPECT_EQ(hw_cart.chr_is_ram, 1);
    EXPECT_EQ(hw_cart.chr_len, 2048u);
    // Counts the banks of the 4 KB buffer, not of the 2 KB chip, so it must not be used to work
    // out the real size; chr_len is there for that.
    EXPECT_EQ(hw_cart.chr_banks1k, 4u);
    EXPECT_EQ(hw_cart.chr_ram_off, 0u);
    EXPECT_EQ(hw_cart.chr_ram_len, 2048u);
    for (uint8_t w : hw_cart.chr_writable) EXPECT_EQ(w, 1);
    for (uint32_t i = 0; i < 4096; ++i) ASSERT_EQ(hw_cart.chr_data[i], 0);
}

TEST(CartLoad, RejectionLeavesLoadedCartridgeUntouched) {
    ASSERT_TRUE(load(Image{}.ines1(2, 1).flags6(3).bytes()));
    // These marks stand for state of a running game. A load that began clearing or committing
    // before it had finished its checks would wipe them and fail the comparison below.
    hw_cart.wram[5] = 0x5A;
    hw_cart.exram[7] = 0x33;
    hw_cart.irq_out = 1;
    // A byte-for-byte copy of the whole record, including pointer values. It does not cover the
    // memory those pointers lead to, so PRG gets its own copy.
    std::vector<uint8_t> before(reinterpret_cast<uint8_t*>(&hw_cart),
                                reinterpret_cast<uint8_t*>(&hw_cart) + sizeof(ZizCart));
    std::vector<uint8_t> prg_before(hw_cart.prg_data, hw_cart.prg_data + 32 * kKb);

    Image bad_magic = carttest::nrom();
    bad_magic.h[0] = 'M';
    auto truncated = carttest::nrom().bytes();
    truncated.pop_back();
    Image pal = Image{}.nes2();
    pal.h[4] = 1;
    pal.h[5] = 1;
    pal.h[12] = 1;
    // The images fail for different reasons: signature, length, timing, board number and an empty
    // input. The cartridge has to survive each of them.
    const std::vector<uint8_t> bad[] = {
        bad_magic.bytes(), truncated, pal.bytes(), Image{}.ines1(2, 1).mapper(6).bytes(), {},
    };
    for (const auto& v : bad) {
        EXPECT_FALSE(ziz_load_ines(v.empty() ? nullptr : v.data(), v.size()));
        ASSERT_EQ(std::memcmp(before.data(), &hw_cart, sizeof(ZizCart)), 0);
        ASSERT_EQ(std::memcmp(prg_before.data(), hw_cart.prg_data, prg_before.size()), 0);
    }
}

TEST(CartLoad, CommitClearsPreviousState) {
    ASSERT_TRUE(load(Image{}.ines1(2, 1).flags6(2).bytes()));
    hw_cart.wram[100] = 9;
    hw_cart.exram[3] = 4;
    hw_cart.barcode_count = 5;
    // An erased EEPROM byte is $FF, so 0 is a value that the next load visibly has to reset.
    hw_cart.eeprom[0].data[0] = 0;
    ASSERT_TRUE(load(carttest::nrom().bytes()));
    EXPECT_EQ(hw_cart.wram[100], 0);
    EXPECT_EQ(hw_cart.exram[3], 0);
    EXPECT_EQ(hw_cart.barcode_count, 0u);
    // NROM has no EEPROM, yet both records must be put back to idle: size 0, clock and data lines
    // high, contents $FF. Filling the record with zeros would not be enough.
    for (const ZizEeprom& e : hw_cart.eeprom) {
        EXPECT_EQ(e.size, 0);
        EXPECT_EQ(e.scl, 1);
        EXPECT_EQ(e.sda, 1);
        EXPECT_EQ(e.state, 0);
        for (uint8_t b : e.data) ASSERT_EQ(b, 0xFF);
    }
    EXPECT_EQ(hw_cart.mapper, 0);
    EXPECT_EQ(hw_cart.header.battery, 0);
}

// ---------------------------------------------------------------------------
// Robustness: no input may make the loader read outside it or crash.

TEST(CartLoadRobust, EveryTruncation) {
    // 4 KB PRG + 4 KB CHR with a trainer.
    Image img = Image{}.nes2().flags6(4);
    img.h[4] = 0x30;
    img.h[5] = 0x30;
    // Both nibbles are $F, so $30 means 2^12 = 4096 bytes for PRG and for CHR alike. The full file
    // is 16 + 512 + 4096 + 4096 = 8720 bytes.
    img.h[9] = 0xFF;
    img.prg_bytes = 4096;
    img.chr_bytes = 4096;
    const auto v = img.bytes();
    // Lengths 0 to 8719 end inside the header, the trainer, PRG and CHR in turn. Each must be
    // refused without reading past the n bytes on the heap.
    for (size_t n = 0; n < v.size(); ++n) ASSERT_FALSE(load_exact(v.data(), n)) << n;
    ASSERT_TRUE(load_exact(v.data(), v.size()));
    EXPECT_EQ(hw_cart.prg_len, 4096u);
    EXPECT_EQ(hw_cart.chr_len, 4096u);
    EXPECT_EQ(hw_cart.prg_off[7], 0u);  // 4 KB appears in every slot
}

TEST(CartLoadRobust, OversizedClaims) {
    const auto base = carttest::nrom().bytes();
    struct Case {
        uint8_t b4, b5, b7, b9;
    };
    // The second row claims 0xEFF = 3839 units: about 60 MB of PRG and 30 MB of CHR. Both are
    // below 64 MB, and the third row sits exactly on that limit, so these must be refused because
    // the file is too short. The sizes must be compared before anything is copied.
    const Case cases[] = {
        {0xFF, 0xFF, 0x00, 0x00},  // iNES 1: 4 MB + 2 MB
        {0xFF, 0xFF, 0x08, 0xEE},  // NES 2.0: largest unit counts
        {0x68, 0x68, 0x08, 0xFF},  // NES 2.0: 64 MB each
        {0x01, 0x68, 0x08, 0xF0},
        {0x67, 0x01, 0x08, 0x0F},  // 7 x 16 MB > 64 MB
    };
    for (const Case& c : cases) {
        auto v = base;
        // Patched into the finished bytes, so the body stays at 24 KB whatever the header now
        // claims.
        v[4] = c.b4;
        v[5] = c.b5;
        v[7] = c.b7;
        v[9] = c.b9;
        EXPECT_FALSE(load_exact(v.data(), v.size()));
    }
}

TEST(CartLoadRobust, RandomHeaders) {
    // A fixed seed makes each run produce the same headers, so a failure can be repeated. Adding
    // or removing an rng() call changes everything generated after it.
    std::mt19937 rng(0x5eed1234u);
    int loaded = 0;
    for (int iter = 0; iter < 20000; ++iter) {
        uint8_t h[16];
        for (uint8_t& b : h) b = static_cast<uint8_t>(rng());
        h[0] = 'N';
        h[1] = 'E';
        h[2] = 'S';
        h[3] = 0x1A;
        size_t body = rng() % 65536;
        if (rng() & 1) {
            // Plausible small images so that the accepting paths run too.
            h[4] = static_cast<uint8_t>(rng() % 3);
            h[5] = static_cast<uint8_t>(rng() % 2);
            // Together with the masks on bytes 7 and 8 this forces mapper 0 and console type 0, in
            // either header format. The low nibble stays random, so trainer, battery and mirroring
            // bits still vary.
            h[6] &= 0x0F;
            h[7] &= (rng() & 1) ? 0x08 : 0x00;
            h[8] &= 0xF0;
            h[9] = 0;
            // Leaves timing 0 or 2, the two values that are accepted.
            h[12] &= 2;
            if (rng() & 1) h[8] = 0;
            // The body length the header asks for. With a trainer, two PRG units and one CHR unit
            // it is 512 + 32768 + 8192 = 41472 bytes.
            size_t need = (h[6] & 4 ? 512u : 0u) + h[4] * 16384u + h[5] * 8192u;
            body = need + rng() % 3;
            // Makes about a quarter of these images one byte too short. The test on need keeps 0 -
            // 1 from wrapping round to a huge size.
            if (rng() % 4 == 0 && need) body = need - 1;
        }
        std::unique_ptr<uint8_t[]> img(new uint8_t[16 + body]);
        std::memcpy(img.get(), h, 16);
        for (size_t i = 0; i < body; ++i) img[16 + i] = static_cast<uint8_t>(i);
        // A rejection is a valid outcome here; the point is that it happens without a crash or a
        // stray read.
        if (!ziz_load_ines(img.get(), 16 + body)) continue;
        ++loaded;
        // Whatever was accepted has consistent buffers.
        ASSERT_EQ(hw_cart.mapper, 0);
        ASSERT_GE(hw_cart.prg_len, 4096u);
        ASSERT_GE(uint64_t(hw_cart.prg_banks4k) * 4096, hw_cart.prg_len);
        // n & (n - 1) is 0 for a power of two: 8 & 7 = 0, but 6 & 5 = 4.
        ASSERT_EQ(hw_cart.prg_banks4k & (hw_cart.prg_banks4k - 1), 0u);
        ASSERT_EQ(hw_cart.chr_banks1k & (hw_cart.chr_banks1k - 1), 0u);
        ASSERT_GE(hw_cart.chr_banks1k, 4u);
        ASSERT_GE(uint64_t(hw_cart.chr_banks1k) * 1024, hw_cart.chr_len);
        // What was accepted must fit in the file. Spare bytes at the end are allowed, hence LE and
        // not EQ.
        ASSERT_LE(hw_cart.header.header_len + hw_cart.prg_len + hw_cart.header.chr_rom_size, 16 + body);
        // header_len is 16, or 528 with a trainer, so this catches PRG copied from the wrong
        // offset.
        ASSERT_EQ(hw_cart.prg_data[0], img[hw_cart.header.header_len]);
        for (uint32_t s = 0; s < 8; ++s) ASSERT_LT(hw_cart.prg_off[s], hw_cart.prg_banks4k * 4096u);
        (void)hw_cart_chr_read(0x1FFF);
    }
    // Without a minimum the test would also pass if the loader refused everything, since the
    // checks above run only for accepted images.
    EXPECT_GT(loaded, 100);
}
