// Emoji sequences in UTF-8 and the flag sheet: the decoder and the scanner
// on tables of byte strings, sheets of chosen sizes written as PNGs into a
// private folder, the scaled flag bitmaps pixel by pixel, and the render
// entry without a colour-font back-end.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "launcher/emoji.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace {

namespace fs = std::filesystem;

// ---- Decoder ----

struct DecodeCase {
    // Built from a literal, so the text ends at the first NUL. The overlong NUL case uses only
    // nonzero bytes, and its explicit length of 2 matches the literal.
    std::string bytes;
    size_t available;  // bytes offered (may be fewer than the string holds)
    uint32_t cp;
    // Bytes the decoder must report as consumed: the whole sequence when it decodes, 1 for a
    // fault, and 0 only for empty input. A loop that advances by this value therefore moves on
    // while input is left.
    size_t used;
};

// A good sequence gives its lead and continuation bits joined: E2 82 AC is (2 << 12) | (2 << 6) |
// 0x2C = 0x20AC. A fault gives U+FFFD and consumes one byte, so after E2 41 42 the 'A' and 'B' are
// still there to be decoded.
TEST(EmojiDecode, EachFormAndEachFault) {
    const DecodeCase cases[] = {
        {"", 0, 0, 0},
        {"A", 1, 'A', 1},
        {"\x7F", 1, 0x7F, 1},
        {"\xC3\xA9", 2, 0xE9, 2},
        {"\xE2\x82\xAC", 3, 0x20AC, 3},
        {"\xF0\x9F\x98\x80", 4, 0x1F600, 4},
        {std::string("\xC0\x80", 2), 2, 0, 2},  // overlong NUL passes unchecked
        {"\xF4\x90\x80\x80", 4, 0x110000, 4},   // above the last code point
        {"\xF7\xBF\xBF\xBF", 4, 0x1FFFFF, 4},
        {"\x80", 1, 0xFFFD, 1},                 // lone continuation
        {"\xF8\x88\x80\x80\x80", 5, 0xFFFD, 1}, // five-byte lead
        {"\xFF", 1, 0xFFFD, 1},
        {"\xE2\x82", 2, 0xFFFD, 1},              // cut short
        {"\xF0\x9F\x98\x80", 3, 0xFFFD, 1},      // cut by `available`
        {"\xE2\x41\x42", 3, 0xFFFD, 1},          // continuation missing
        {"\xF0\x9F\xC0\x80", 4, 0xFFFD, 1},      // bad third byte
    };
    for (const DecodeCase& c : cases) {
        // Primed with a value no case expects, so a decoder that left the output untouched would
        // fail, even on empty input, where 0 must be written.
        uint32_t cp = 12345;
        const size_t used =
            emoji::utf8_decode(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.available, &cp);
        EXPECT_EQ(used, c.used) << testing::PrintToString(c.bytes) << " available " << c.available;
        EXPECT_EQ(cp, c.cp) << testing::PrintToString(c.bytes) << " available " << c.available;
    }
}

// The set tables' edges, where an off-by-one would show.
TEST(EmojiDecode, SetBoundaries) {
    // Rows mostly come in neighbouring pairs, one code point inside a set and one outside it.
    // U+1F237 and U+1F238 lie on either side of a change from one set to the other. No row is in
    // both sets.
    const struct {
        uint32_t cp;
        bool presentation, text_default;
    } cases[] = {
        {0x2319, false, false}, {0x231A, true, false},   {0x231B, true, false},   {0x231C, false, false},
        {0x00A9, false, true},  {0x00AA, false, false},  {0x2193, false, false},  {0x2194, false, true},
        {0x2199, false, true},  {0x219A, false, false},  {0x1F2FF, false, false}, {0x1F300, true, false},
        {0x1F64F, true, false}, {0x1F650, false, false}, {0x1FAFF, true, false},  {0x1FB00, false, false},
        {0x1F237, false, true}, {0x1F238, true, false},  {0x3299, false, true},   {0x329A, false, false},
        {'A', false, false},    {0, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(emoji::is_emoji_presentation(c.cp), c.presentation) << std::hex << c.cp;
        EXPECT_EQ(emoji::is_emoji_text_default(c.cp), c.text_default) << std::hex << c.cp;
    }
}

// ---- Scanner ----

#define RI_J "\xF0\x9F\x87\xAF"
// A regional indicator is U+1F1E6 plus the letter's index: P is index 15, giving U+1F1F5, whose
// last UTF-8 byte is B5. These macros are string literals, so writing them side by side joins
// them. Text after one stays in a literal of its own, because "\x80cd" in a single literal would
// be read as one long hex escape.
#define RI_P "\xF0\x9F\x87\xB5"
#define RI_U "\xF0\x9F\x87\xBA"
#define GRIN "\xF0\x9F\x98\x80"
#define MAN "\xF0\x9F\x91\xA8"
#define WOMAN "\xF0\x9F\x91\xA9"
#define GIRL "\xF0\x9F\x91\xA7"
// U+200D, three bytes long. It joins the emoji on both sides into one sequence, and the family
// case relies on that.
#define ZWJ "\xE2\x80\x8D"
// U+FE0F, the selector that asks for emoji presentation, three bytes long.
#define VS16 "\xEF\xB8\x8F"
#define KEYCAP "\xE2\x83\xA3"
#define HEART "\xE2\x9D\xA4"
#define TONE3 "\xF0\x9F\x8F\xBD"
#define THUMBS "\xF0\x9F\x91\x8D"
#define BLACK_FLAG "\xF0\x9F\x8F\xB4"
// Tag characters are U+E0000 plus an ASCII code, so this is a tag 'g', U+E0067. They follow the
// black flag to name a region, and U+E007F must close the run.
#define TAG_G "\xF3\xA0\x81\xA7"
#define TAG_B "\xF3\xA0\x81\xA2"
#define TAG_CANCEL "\xF3\xA0\x81\xBF"

struct ScanCase {
    const char* name;
    std::string text;
    // Byte offset at which the search begins. The expected start is still counted from the
    // beginning of the text: in "search from an offset" the search begins at 1 and finds the
    // second face at 5.
    size_t from;
    bool found;
    // Both in bytes. Rows that expect nothing hold zeros here, which are not compared.
    size_t start, size;
};

// Sizes are sums of the encoded parts: the keycap with selector is 1 + 3 + 3 = 7, and the family
// is 4 + 3 + 4 + 3 + 4 = 18. A part that does not complete a sequence is left out rather than
// spoiling what came before. A heart without its selector is passed over, so the tone behind it is
// found alone at offset 3.
TEST(EmojiScan, SequencesTheirStartAndSize) {
    const ScanCase cases[] = {
        {"keycap with selector", "1" VS16 KEYCAP, 0, true, 0, 7},
        {"keycap without selector", "1" KEYCAP, 0, true, 0, 4},
        {"star keycap", "x*" KEYCAP, 0, true, 1, 4},
        {"hash alone", "#", 0, false, 0, 0},
        {"hash and selector, no keycap", "#" VS16 " ", 0, false, 0, 0},
        {"digits are text", "2024", 0, false, 0, 0},
        {"text-default alone", HEART, 0, false, 0, 0},
        {"text-default with selector", HEART VS16, 0, true, 0, 6},
        {"text-default, selector, tone", HEART VS16 TONE3, 0, true, 0, 10},
        {"text-default, tone without selector", HEART TONE3, 0, true, 3, 4},
        {"presentation alone", GRIN, 0, true, 0, 4},
        {"presentation after text", "ab" GRIN "cd", 0, true, 2, 4},
        {"presentation with selector", "\xE2\x8C\x9A" VS16, 0, true, 0, 6},
        {"skin tone taken", THUMBS TONE3, 0, true, 0, 8},
        {"tone after tone is its own", TONE3 TONE3, 0, true, 0, 4},
        {"three regional indicators", RI_J RI_P RI_U, 0, true, 0, 8},
        {"the third one after them", RI_J RI_P RI_U, 8, true, 8, 4},
        {"one regional indicator", "a" RI_J "b", 0, true, 1, 4},
        {"family", MAN ZWJ WOMAN ZWJ GIRL, 0, true, 0, 18},
        {"trailing joiner left out", GRIN ZWJ, 0, true, 0, 4},
        {"joiner before text left out", GRIN ZWJ "x", 0, true, 0, 4},
        {"tags with cancel", BLACK_FLAG TAG_G TAG_B TAG_G TAG_CANCEL, 0, true, 0, 20},
        {"tags without cancel", BLACK_FLAG TAG_G TAG_B "x", 0, true, 0, 4},
        {"search from an offset", GRIN "x" GRIN, 1, true, 5, 4},
        {"offset at the end", GRIN, 4, false, 0, 0},
        {"offset past the end", GRIN, 9, false, 0, 0},
        {"bad bytes skipped", "\xFF\x80" GRIN, 0, true, 2, 4},
        {"cut sequence", "\xF0\x9F\x98", 0, false, 0, 0},
        {"empty", "", 0, false, 0, 0},
    };
    for (const ScanCase& c : cases) {
        size_t start = 99, size = 99;
        const int found = plinth_emoji_scan(c.text.data(), c.text.size(), c.from, &start, &size);
        EXPECT_EQ(found, c.found ? 1 : 0) << c.name;
        // The outputs are compared only after a hit that was also expected. A wrong result has
        // already been reported above, and comparing the 99s would add noise.
        if (c.found && found) {
            EXPECT_EQ(start, c.start) << c.name;
            EXPECT_EQ(size, c.size) << c.name;
        }
    }
}

TEST(EmojiScan, NullArgumentsFindNothing) {
    size_t start = 0, size = 0;
    EXPECT_EQ(plinth_emoji_scan(nullptr, 4, 0, &start, &size), 0);
    EXPECT_EQ(plinth_emoji_scan(GRIN, 4, 0, nullptr, &size), 0);
    EXPECT_EQ(plinth_emoji_scan(GRIN, 4, 0, &start, nullptr), 0);
}

// The length bounds the scan: bytes past it are never read as part of it.
TEST(EmojiScan, LengthCutsTheSequence) {
    // 4 + 3 + 4 = 11 bytes. A length of 9 ends inside the second person, so the joiner has no
    // complete partner and the match falls back to the first 4 bytes. A length of 3 cuts the first
    // person too, leaving nothing to find.
    const std::string text = MAN ZWJ WOMAN;
    size_t start = 0, size = 0;
    ASSERT_EQ(plinth_emoji_scan(text.data(), 9, 0, &start, &size), 1);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(plinth_emoji_scan(text.data(), 3, 0, &start, &size), 0);
}

TEST(EmojiFlags, CodeOfARegionalIndicatorPair) {
    char a = 0, b = 0;
    ASSERT_TRUE(plinth_emoji_flags_code(RI_J RI_P, 8, &a, &b));
    EXPECT_EQ(a, 'J');
    EXPECT_EQ(b, 'P');
    // The ends of the range: byte A6 is 'A' (U+1F1E6) and BF is 'Z' (U+1F1FF).
    ASSERT_TRUE(plinth_emoji_flags_code("\xF0\x9F\x87\xA6\xF0\x9F\x87\xBF", 8, &a, &b));
    EXPECT_EQ(a, 'A');
    EXPECT_EQ(b, 'Z');
    // The code needs exactly two indicators, 8 bytes. The first three rows have 4, 12 and 9 bytes.
    // The others have 8 but the wrong content: A5 lies one below 'A', C0 is no continuation byte,
    // and two faces are not indicators.
    for (const std::string& bad : {std::string(RI_J), std::string(RI_J RI_P RI_U), std::string(RI_J RI_P "x"),
                                  std::string("\xF0\x9F\x87\xA5" RI_P), std::string(RI_J "\xF0\x9F\x87\xC0"),
                                  std::string(GRIN GRIN)})
        EXPECT_FALSE(plinth_emoji_flags_code(bad.data(), bad.size(), &a, &b)) << testing::PrintToString(bad);
}

// ---- Flag sheet ----

struct Px {
    // Channels in the byte order of the PNG writer's four-channel format. Colour is not multiplied
    // by alpha, neither in the painted sheets nor in the rendered bitmaps.
    uint8_t r, g, b, a;
};

// A sheet of 26 x 26 cells of cw x ch pixels; cells are painted by a
// function of (row, column, x, y) and stay transparent where it gives
// nothing.
class Sheet {
public:
    // The zero fill is what makes unpainted cells transparent, and so empty to the loader.
    Sheet(int cw, int ch) : cw_(cw), ch_(ch), px_(size_t(cw) * 26 * size_t(ch) * 26 * 4, 0) {}
    // Both letters must be capitals from 'A' to 'Z', because they become indexes without a check.
    // The function f receives coordinates inside the cell and returns the pixel to store.
    template <class F>
    void paint(char first, char second, F f) {
        // The first letter picks the row and the second the column: JP is row 9, column 15.
        const int r = first - 'A', c = second - 'A';
        for (int y = 0; y < ch_; ++y)
            for (int x = 0; x < cw_; ++x) {
                const Px p = f(x, y);
                // Pixel rows run across the whole sheet, not across one cell. With 2 x 2 cells,
                // pixel (1, 0) of JP is in sheet row 18 at column 31, so its index is 18 * 52 + 31
                // = 967 and its byte offset 3868.
                uint8_t* o = &px_[((size_t(r) * ch_ + y) * cw_ * 26 + size_t(c) * cw_ + x) * 4];
                o[0] = p.r, o[1] = p.g, o[2] = p.b, o[3] = p.a;
            }
    }
    bool write(const std::string& path) const {
        return stbi_write_png(path.c_str(), cw_ * 26, ch_ * 26, 4, px_.data(), cw_ * 26 * 4) != 0;
    }

private:
    int cw_, ch_;
    std::vector<uint8_t> px_;
};

// The loaded sheet is held by the emoji code for the whole process, not by the fixture. It is
// dropped before and after each test, so that no test sees a flag left by another and "no sheet
// yet" checks hold in any order.
class EmojiSheet : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        // The process id keeps test programs that run at the same time out of each other's folder.
        dir = fs::temp_directory_path() / ("ziz_emoji_sheet_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        plinth_emoji_flags_unload();
    }
    void TearDown() override {
        plinth_emoji_flags_unload();
        fs::remove_all(dir);
    }
    std::string path(const std::string& name) const { return (dir / name).string(); }
};

// Owns the pixels that a render call puts into b. The destructor also runs when a failed ASSERT
// leaves the test early. It must not be copied, since both copies would then free the same pixels.
struct Bitmap {
    EmojiBitmap b{};
    ~Bitmap() { plinth_emoji_free(&b); }
    Px at(int x, int y) const {
        // Rows follow one another without padding, four bytes a pixel. The coordinates are not
        // checked, so tests confirm the size first.
        const uint8_t* p = b.pixels + (size_t(y) * b.width + x) * 4;
        return {p[0], p[1], p[2], p[3]};
    }
};

// Compares colour even where alpha is zero.
bool same(Px a, Px b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

TEST_F(EmojiSheet, LoadAcceptsOnlyPngGridsOf26) {
    const struct {
        int w, h;
        // Both sides must be multiples of 26: 520 = 20 * 26 and 390 = 15 * 26, while 400 leaves 10
        // over. The last two rows are smaller than one pixel per cell in at least one direction.
        bool loads;
    } sizes[] = {{520, 390, true}, {26, 26, true}, {520, 400, false}, {25, 26, false}, {13, 13, false}};
    for (const auto& s : sizes) {
        const std::string p = path(std::to_string(s.w) + "x" + std::to_string(s.h) + ".png");
        std::vector<uint8_t> px(size_t(s.w) * s.h * 4, 255);
        ASSERT_TRUE(stbi_write_png(p.c_str(), s.w, s.h, 4, px.data(), s.w * 4));
        // A failed load keeps the sheet before it, so without this the 520 x 400 row would still
        // report a sheet as available.
        plinth_emoji_flags_unload();
        EXPECT_EQ(plinth_emoji_flags_load(p.c_str()), s.loads) << s.w << "x" << s.h;
        EXPECT_EQ(plinth_emoji_flags_available(), s.loads) << s.w << "x" << s.h;
    }
    // A 520 x 390 sheet has 20 x 15 cells: a 15-pixel height keeps the cell.
    ASSERT_TRUE(plinth_emoji_flags_load(path("520x390.png").c_str()));
    Bitmap out;
    ASSERT_TRUE(plinth_emoji_flags_render('A', 'A', 15, &out.b));
    EXPECT_EQ(out.b.width, 20);
    EXPECT_EQ(out.b.height, 15);
}

TEST_F(EmojiSheet, FailedLoadsKeepThePreviousSheet) {
    Sheet sheet(2, 2);
    sheet.paint('J', 'P', [](int, int) { return Px{1, 2, 3, 255}; });
    ASSERT_TRUE(sheet.write(path("flags.png")));
    std::vector<uint8_t> px(52 * 52 * 4, 255);
    // The size would be a good grid and the pixels are opaque, so the file format is the only
    // reason to refuse this one.
    ASSERT_TRUE(stbi_write_tga(path("flags.tga").c_str(), 52, 52, 4, px.data()));
    ASSERT_TRUE(stbi_write_png(path("odd.png").c_str(), 52, 50, 4, px.data(), 52 * 4));
    fs::copy_file(path("flags.png"), path("cut.png"));
    // Half of a good PNG: the header is intact but the image data ends early, so a check of the
    // header alone would not catch it.
    fs::resize_file(path("cut.png"), fs::file_size(path("cut.png")) / 2);

    ASSERT_TRUE(plinth_emoji_flags_load(path("flags.png").c_str()));
    for (const std::string& bad : {path("flags.tga"), path("odd.png"), path("cut.png"), path("missing.png"), dir.string(),
                                  std::string()}) {
        EXPECT_FALSE(plinth_emoji_flags_load(bad.c_str())) << bad;
        EXPECT_TRUE(plinth_emoji_flags_has('J', 'P')) << "after " << bad;
    }
    EXPECT_FALSE(plinth_emoji_flags_load(nullptr));
    EXPECT_TRUE(plinth_emoji_flags_has('j', 'p'));
}

TEST_F(EmojiSheet, CellsHoldAFlagWhenAnyPixelShows) {
    Sheet sheet(3, 2);
    sheet.paint('J', 'P', [](int, int) { return Px{255, 0, 0, 255}; });
    // One faint pixel at the far corner of its cell is enough.
    sheet.paint('Z', 'Z', [](int x, int y) { return x == 2 && y == 1 ? Px{0, 0, 0, 1} : Px{9, 9, 9, 0}; });
    // Colour without alpha is no flag.
    sheet.paint('A', 'B', [](int, int) { return Px{255, 255, 255, 0}; });
    ASSERT_TRUE(sheet.write(path("flags.png")));
    EXPECT_FALSE(plinth_emoji_flags_has('J', 'P'));  // nothing loaded yet
    ASSERT_TRUE(plinth_emoji_flags_load(path("flags.png").c_str()));
    // '@' and '[' are the characters just before 'A' and just after 'Z'. PJ is the painted code
    // reversed, which would pass if row and column were swapped.
    const struct {
        char a, b;
        bool has;
    } cases[] = {{'J', 'P', true},  {'j', 'p', true},  {'Z', 'Z', true},  {'A', 'B', false}, {'P', 'J', false},
                 {'J', 'Q', false}, {'@', 'P', false}, {'J', '[', false}, {'1', '2', false}};
    for (const auto& c : cases) EXPECT_EQ(plinth_emoji_flags_has(c.a, c.b), c.has) << c.a << c.b;
}

// A 60 x 40 cell drawn 20 high is 30 x 20: each pixel the mean of a 2 x 2
// block, weighted by alpha so that transparent white does not pale it.
TEST_F(EmojiSheet, DownscaleWeighsByAlpha) {
    Sheet sheet(60, 40);
    // Each 2 x 2 block holds one red, one blue and two transparent white pixels. Alpha is 510 / 4
    // = 127.5, rounded to 128. Red is 255 * 255 / 510 = 127.5, also 128, and so is blue. A plain
    // mean would give red 191 and let green in at about 128.
    sheet.paint('J', 'P', [](int x, int y) {
        if (y % 2) return Px{255, 255, 255, 0};
        return x % 2 ? Px{0, 0, 255, 255} : Px{255, 0, 0, 255};
    });
    // Neighbours that a wrong cell offset would sample.
    for (auto [a, b] : {std::pair{'J', 'O'}, {'J', 'Q'}, {'I', 'P'}, {'K', 'P'}})
        sheet.paint(a, b, [](int, int) { return Px{0, 255, 0, 255}; });
    ASSERT_TRUE(sheet.write(path("flags.png")));
    ASSERT_TRUE(plinth_emoji_flags_load(path("flags.png").c_str()));

    Bitmap out;
    ASSERT_TRUE(plinth_emoji_flags_render('J', 'P', 20, &out.b));
    ASSERT_EQ(out.b.width, 30);
    ASSERT_EQ(out.b.height, 20);
    // Counted rather than checked one by one, so that a fault in all 600 pixels prints one
    // message.
    int wrong = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x) wrong += !same(out.at(x, y), Px{128, 0, 128, 128});
    EXPECT_EQ(wrong, 0) << "first pixel " << int(out.at(0, 0).r) << "," << int(out.at(0, 0).g) << ","
                        << int(out.at(0, 0).b) << "," << int(out.at(0, 0).a);
}

// At the cell's own height every pixel is copied; above it, pixels repeat.
TEST_F(EmojiSheet, NativeAndEnlargedHeights) {
    Sheet sheet(16, 11);
    // Gives every pixel of the cell its own colour, so a shifted or swapped read shows. The
    // largest values are 240, 200 and 25, which fit in a byte.
    auto pattern = [](int x, int y) { return Px{uint8_t(x * 16), uint8_t(y * 20), uint8_t(x + y), 255}; };
    sheet.paint('Q', 'Z', pattern);
    sheet.paint('Q', 'Y', [](int, int) { return Px{1, 1, 1, 255}; });
    sheet.paint('R', 'Z', [](int, int) { return Px{1, 1, 1, 255}; });
    ASSERT_TRUE(sheet.write(path("flags.png")));
    ASSERT_TRUE(plinth_emoji_flags_load(path("flags.png").c_str()));

    Bitmap same_size;
    ASSERT_TRUE(plinth_emoji_flags_render('q', 'z', 11, &same_size.b));
    ASSERT_EQ(same_size.b.width, 16);
    ASSERT_EQ(same_size.b.height, 11);
    Bitmap doubled;
    ASSERT_TRUE(plinth_emoji_flags_render('Q', 'Z', 22, &doubled.b));
    ASSERT_EQ(doubled.b.width, 32);
    ASSERT_EQ(doubled.b.height, 22);
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 16; ++x) {
            EXPECT_TRUE(same(same_size.at(x, y), pattern(x, y))) << x << "," << y;
            // Looks at the last pixel of each 2 x 2 block: source pixel (3, 4) is expected at (7,
            // 9).
            EXPECT_TRUE(same(doubled.at(2 * x + 1, 2 * y + 1), pattern(x, y))) << x << "," << y;
        }
    // Width rounds to nearest: 16 x 5 / 11 = 7.27 -> 7, 16 x 8 / 11 = 11.6 -> 12.
    Bitmap small, mid;
    ASSERT_TRUE(plinth_emoji_flags_render('Q', 'Z', 5, &small.b));
    EXPECT_EQ(small.b.width, 7);
    ASSERT_TRUE(plinth_emoji_flags_render('Q', 'Z', 8, &mid.b));
    EXPECT_EQ(mid.b.width, 12);
}

TEST_F(EmojiSheet, RefusedRendersLeaveAZeroedBitmap) {
    Sheet sheet(4, 4);
    sheet.paint('J', 'P', [](int, int) { return Px{9, 9, 9, 255}; });
    ASSERT_TRUE(sheet.write(path("flags.png")));
    // Starts with a false size so that the zeroing can be seen. The pointer starts null because
    // refused calls leave nothing to free.
    EmojiBitmap out{7, 7, nullptr};
    EXPECT_FALSE(plinth_emoji_flags_render('J', 'P', 8, &out));  // no sheet yet
    EXPECT_EQ(out.width, 0);
    ASSERT_TRUE(plinth_emoji_flags_load(path("flags.png").c_str()));
    // In order: no height, a negative height, an empty cell, a letter outside the grid, and a size
    // too large to allocate. The cell is square, so the last would need 2^30 * 2^30 * 4 = 2^62
    // bytes.
    const struct {
        char a, b;
        int h;
    } refused[] = {{'J', 'P', 0}, {'J', 'P', -4}, {'J', 'Q', 8}, {'@', 'P', 8}, {'J', 'P', 1 << 30}};
    for (const auto& r : refused) {
        out = EmojiBitmap{7, 7, nullptr};
        EXPECT_FALSE(plinth_emoji_flags_render(r.a, r.b, r.h, &out)) << r.a << r.b << " " << r.h;
        EXPECT_EQ(out.width, 0);
        EXPECT_EQ(out.height, 0);
        EXPECT_EQ(out.pixels, nullptr);
    }
    EXPECT_FALSE(plinth_emoji_flags_render('J', 'P', 8, nullptr));
}

// Without a colour-font back-end only the sheet's flags render.
TEST_F(EmojiSheet, RenderDrawsOnlyTheSheetsFlags) {
    // This test expects a build without a colour-font back-end, and would fail in one that has it.
    EXPECT_FALSE(plinth_emoji_backend_available());
    EXPECT_STREQ(plinth_emoji_backend_name(), "none");
    EXPECT_STREQ(plinth_emoji_freetype_name(), "none");
    EXPECT_FALSE(plinth_emoji_render_freetype());

    Sheet sheet(4, 4);
    sheet.paint('J', 'P', [](int, int) { return Px{200, 10, 20, 255}; });
    ASSERT_TRUE(sheet.write(path("flags.png")));
    Bitmap flag;
    // 8 is the length of the text in bytes and 12 the height in pixels. The 4 x 4 cell is square,
    // so the flag comes out 12 wide as well.
    EXPECT_FALSE(plinth_emoji_render(RI_J RI_P, 8, 12, &flag.b));  // no sheet yet
    ASSERT_TRUE(plinth_emoji_flags_load(path("flags.png").c_str()));
    ASSERT_TRUE(plinth_emoji_render(RI_J RI_P, 8, 12, &flag.b));
    EXPECT_EQ(flag.b.width, 12);
    EXPECT_EQ(flag.b.height, 12);
    EXPECT_TRUE(same(flag.at(11, 11), Px{200, 10, 20, 255}));

    // An indicator pair whose cell is empty, an emoji that is no flag, half a pair, and a pair
    // with a trailing space. The text must be exactly one flag, not merely begin with one.
    const std::string others[] = {RI_J RI_U, GRIN, RI_J, RI_J RI_P " "};
    for (const std::string& text : others) {
        EmojiBitmap out{5, 5, nullptr};
        EXPECT_FALSE(plinth_emoji_render(text.data(), text.size(), 12, &out)) << testing::PrintToString(text);
        EXPECT_EQ(out.pixels, nullptr);
        EXPECT_EQ(out.width, 0);
    }
    EmojiBitmap out{};
    EXPECT_FALSE(plinth_emoji_render(RI_J RI_P, 8, 0, &out));
    EXPECT_FALSE(plinth_emoji_render(RI_J RI_P, 0, 12, &out));
    EXPECT_FALSE(plinth_emoji_render(nullptr, 8, 12, &out));
    EXPECT_FALSE(plinth_emoji_render(RI_J RI_P, 8, 12, nullptr));
    plinth_emoji_free(nullptr);
}

#ifdef ZIZ_FLAG_SHEET
// The sheet the build assembles: a 26 x 26 grid of 16 x 11 flags in which
// the country codes sit at their letters and unused codes are empty.
TEST_F(EmojiSheet, TheBuiltSheet) {
    // A missing sheet skips the test instead of failing it, while a sheet that exists must load.
    if (!fs::exists(ZIZ_FLAG_SHEET)) GTEST_SKIP() << "no flag sheet was built at " << ZIZ_FLAG_SHEET;
    ASSERT_TRUE(plinth_emoji_flags_load(ZIZ_FLAG_SHEET));
    for (const char* code : {"JP", "DE", "US", "BR", "ZA", "GB", "FR"})
        EXPECT_TRUE(plinth_emoji_flags_has(code[0], code[1])) << code;
    for (const char* code : {"AA", "ZZ", "QQ", "XX", "JQ"}) EXPECT_FALSE(plinth_emoji_flags_has(code[0], code[1])) << code;
    Bitmap jp;
    // Goes in through the text entry, so it covers the path from indicator bytes to letters to
    // cell. Height 11 is the cell's own, so the colours checked below are unscaled.
    ASSERT_TRUE(plinth_emoji_render(RI_J RI_P, 8, 11, &jp.b));
    EXPECT_EQ(jp.b.width, 16);
    EXPECT_EQ(jp.b.height, 11);
    // Japan's flag: white field, red disc in the middle.
    const Px corner = jp.at(0, 0), centre = jp.at(8, 5);
    // Green tells the two apart, as white has it high and red has it low. The wide limits allow
    // for the exact shades of the artwork.
    EXPECT_GT(corner.g, 200);
    EXPECT_GT(centre.r, 150);
    EXPECT_LT(centre.g, 100);
}
#endif

}  // namespace
