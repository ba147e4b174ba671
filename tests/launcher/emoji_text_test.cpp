// The launcher's emoji text through a stand-in renderer: display forms and
// their cuts, restore round trips, the sprite and byte limits, renders at a
// new size, the sprites as glyphs of a real font atlas, and typing into a
// text field with the emoji callback in windowless ImGui frames.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "launcher/emoji.h"
#include "launcher/ui/emoji_atlas.h"
#include "launcher/ui/emoji_text.h"

namespace {

#define GRIN "\xF0\x9F\x98\x80"
#define HEART_EMOJI "\xE2\x9D\xA4\xEF\xB8\x8F"
#define FLAG_JP "\xF0\x9F\x87\xAF\xF0\x9F\x87\xB5"
#define FAMILY "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7"
// The sprites' code points in UTF-8.
#define G0 "\xEE\x80\x80"
#define G1 "\xEE\x80\x81"
#define G2 "\xEE\x80\x82"

// The stand-in renderer: a square of the requested height whose pixels
// are (first byte, length, height, 255); the red heart fails. Every call
// is logged.
std::vector<std::string> g_calls;
bool g_square_side_fixed = false;
int g_square_side = 0;

bool fake_render(const char* text, size_t length, int pixel_height, EmojiBitmap* out) {
    *out = EmojiBitmap{};
    g_calls.emplace_back(text, length);
    if (std::string(text, length) == HEART_EMOJI) return false;
    const int side = g_square_side_fixed ? g_square_side : pixel_height;
    auto* px = static_cast<uint8_t*>(std::malloc(size_t(side) * side * 4));
    for (int i = 0; i < side * side; ++i) {
        px[i * 4 + 0] = uint8_t(text[0]);
        px[i * 4 + 1] = uint8_t(length);
        px[i * 4 + 2] = uint8_t(pixel_height);
        px[i * 4 + 3] = 255;
    }
    *out = EmojiBitmap{side, side, px};
    return true;
}

class EmojiText : public ::testing::Test {
protected:
    void SetUp() override {
        emoji_text_reset();
        emoji_text_set_renderer(fake_render);
        g_calls.clear();
        g_square_side_fixed = false;
    }
    void TearDown() override {
        emoji_text_reset();
        emoji_text_set_renderer(nullptr);
    }
    static std::string restore(const std::string& display) {
        char out[kEmojiTextCapacity];
        std::memset(out, 'x', sizeof out);
        emoji_restore(display.c_str(), out);
        return out;
    }
};

TEST_F(EmojiText, EachSequenceRendersOnceAndRoundTrips) {
    emoji_text_set_pixel_size(16);
    EXPECT_FALSE(emoji_text_atlas_dirty());  // no sprites yet
    const std::string text = "hi " GRIN " and " FAMILY " " GRIN FLAG_JP "!";
    const std::string shown = emoji_display(text.c_str());
    EXPECT_EQ(shown, "hi " G0 " and " G1 " " G0 G2 "!");
    EXPECT_EQ(g_calls, (std::vector<std::string>{GRIN, FAMILY, FLAG_JP}));
    EXPECT_TRUE(emoji_text_atlas_dirty());
    EXPECT_EQ(emoji_text_sprite_bytes(), 3u * 16 * 16 * 4);
    ASSERT_EQ(emoji_text_sprites().size(), 3u);
    EXPECT_EQ(emoji_text_sprites()[2].codepoint, 0xE002);
    EXPECT_EQ(emoji_text_sprites()[2].pixels[0], 0xF0);
    EXPECT_EQ(emoji_text_sprites()[1].pixels[1], 18);  // the whole family went to the renderer
    EXPECT_EQ(restore(shown), text);

    // Shown again: no new render, the same code points.
    emoji_text_clear_atlas_dirty();
    EXPECT_EQ(emoji_display((GRIN " " FLAG_JP)), G0 " " G2);
    EXPECT_EQ(g_calls.size(), 3u);
    EXPECT_FALSE(emoji_text_atlas_dirty());
}

// A sequence whose render fails stays text and is never tried again; with
// conversion off everything stays text and nothing is rendered.
TEST_F(EmojiText, FailedRendersAndConversionOffKeepText) {
    const std::string text = "a " HEART_EMOJI " b " GRIN;
    EXPECT_EQ(emoji_display(text.c_str()), text);
    EXPECT_TRUE(g_calls.empty());
    emoji_text_set_pixel_size(16);
    EXPECT_EQ(emoji_display(text.c_str()), "a " HEART_EMOJI " b " G1);
    EXPECT_EQ(emoji_display(text.c_str()), "a " HEART_EMOJI " b " G1);
    EXPECT_EQ(g_calls, (std::vector<std::string>{HEART_EMOJI, GRIN}));
    EXPECT_EQ(restore("a " HEART_EMOJI " b " G1), text);
    EXPECT_EQ(emoji_display(nullptr), "");
}

struct CutCase {
    const char* name;
    int pixel_size;
    std::string text;
    size_t capacity;
    std::string expected;
};

TEST_F(EmojiText, DisplayCutsToTheCapacity) {
    const CutCase cases[] = {
        {"glyph fits exactly", 16, "ab" GRIN "cd", 6, "ab" G0},
        {"glyph one byte short ends the output", 16, "ab" GRIN "cd", 5, "ab"},
        {"plain run cut inside", 16, "abcdef" GRIN, 4, "abc"},
        {"whole text fits", 16, "ab" GRIN "cd", 64, "ab" G0 "cd"},
        {"conversion off: the input cut", 0, "ab" GRIN "cd", 5, "ab\xF0\x9F"},
        {"failed sequence cut as text", 16, "a" HEART_EMOJI, 4, "a\xE2\x9D"},
        {"one byte holds only the end", 16, "ab", 1, ""},
    };
    for (const CutCase& c : cases) {
        emoji_text_reset();
        emoji_text_set_pixel_size(c.pixel_size);
        std::vector<char> out(c.capacity + 8, 'x');
        emoji_display(c.text.c_str(), out.data(), c.capacity);
        EXPECT_EQ(std::string(out.data()), c.expected) << c.name;
        EXPECT_EQ(out[c.capacity], 'x') << c.name << ": wrote past the capacity";
    }
    char untouched = 'x';
    emoji_display("ab", &untouched, 0);
    EXPECT_EQ(untouched, 'x');
}

TEST_F(EmojiText, RestoreKeepsWhatIsNotASprite) {
    emoji_text_set_pixel_size(16);
    ASSERT_EQ(emoji_display(FLAG_JP), G0);
    const struct {
        const char* name;
        std::string display, expected;
    } cases[] = {
        {"sprite", "<" G0 ">", "<" FLAG_JP ">"},
        {"private code point past the sprites", G1 G0, G1 FLAG_JP},
        {"code point below the range", "\xED\x9F\xBF", "\xED\x9F\xBF"},
        {"four-byte code point", GRIN, GRIN},
        {"lead byte cut at the end", "a\xEE\x80", "a\xEE\x80"},
        {"stray bytes", "\x80\xFF" G0, "\x80\xFF" FLAG_JP},
    };
    for (const auto& c : cases) EXPECT_EQ(restore(c.display), c.expected) << c.name;
    EXPECT_EQ(restore(std::string()), "");
    char out[kEmojiTextCapacity] = "junk";
    emoji_restore(nullptr, out);
    EXPECT_STREQ(out, "");
}

// Restored pieces are written whole or end the output, within 1023 bytes.
TEST_F(EmojiText, RestoreCutsAtAWholePiece) {
    emoji_text_set_pixel_size(16);
    ASSERT_EQ(emoji_display(FLAG_JP), G0);
    std::string display;
    for (int i = 0; i < 200; ++i) display += G0;  // 200 x 8 bytes restored
    std::string flags;
    for (int i = 0; i < 127; ++i) flags += FLAG_JP;
    EXPECT_EQ(restore(display), flags);  // 127 x 8 = 1016; one more would pass 1023
    const std::string plain(1500, 'p');
    EXPECT_EQ(restore(plain), plain.substr(0, 1023));
    EXPECT_EQ(restore("abcdefg" + display), "abcdefg" + flags.substr(0, 127 * 8));
    EXPECT_EQ(restore(std::string(1020, 'q') + G0), std::string(1020, 'q'));
}

// 1104 distinct one-code-point sequences: U+1F300..U+1F64F, then
// U+1F900..U+1F9FF.
std::string distinct_emoji(int i) {
    const uint32_t cp = i < 0x350 ? 0x1F300 + uint32_t(i) : 0x1F900 + uint32_t(i - 0x350);
    char s[5] = {char(0xF0 | (cp >> 18)), char(0x80 | ((cp >> 12) & 0x3F)), char(0x80 | ((cp >> 6) & 0x3F)),
                 char(0x80 | (cp & 0x3F)), 0};
    return s;
}

TEST_F(EmojiText, NoSpritePastTheCountLimit) {
    emoji_text_set_pixel_size(1);
    for (int i = 0; i < 1024; ++i) ASSERT_EQ(emoji_display(distinct_emoji(i).c_str()).size(), 3u) << i;
    EXPECT_EQ(emoji_display(distinct_emoji(1023).c_str()), "\xEE\x8F\xBF");  // U+E3FF
    EXPECT_EQ(emoji_display(distinct_emoji(1024).c_str()), distinct_emoji(1024));
    EXPECT_EQ(emoji_text_sprites().size(), 1024u);
    EXPECT_EQ(g_calls.size(), 1024u);
}

// A sprite is made while the bytes so far are within the budget: two of 4
// MiB are made (the total ends above the budget), the third stays text.
// A new size renders them all again within the same budget.
TEST_F(EmojiText, ByteBudgetAndRenderingAgainAtANewSize) {
    emoji_text_set_pixel_size(8);
    EXPECT_EQ(emoji_display((GRIN FLAG_JP FAMILY)), G0 G1 G2);
    EXPECT_EQ(emoji_text_sprite_bytes(), 3u * 8 * 8 * 4);
    emoji_text_clear_atlas_dirty();

    emoji_text_set_pixel_size(1024);
    EXPECT_TRUE(emoji_text_atlas_dirty());
    const auto& sprites = emoji_text_sprites();
    ASSERT_EQ(sprites.size(), 3u);
    EXPECT_TRUE(sprites[0].rendered && sprites[1].rendered);
    EXPECT_EQ(sprites[1].width, 1024);
    EXPECT_EQ(sprites[1].pixels[2], 0);  // 1024 & 0xFF: drawn at the new size
    EXPECT_FALSE(sprites[2].rendered);
    EXPECT_TRUE(sprites[2].pixels.empty());
    EXPECT_EQ(emoji_text_sprite_bytes(), 2u * 1024 * 1024 * 4);
    // Known but not ready: shown as text; and no room for a new one.
    EXPECT_EQ(emoji_display((GRIN FAMILY)), G0 FAMILY);
    EXPECT_EQ(emoji_display("\xF0\x9F\x8E\x89"), "\xF0\x9F\x8E\x89");
    EXPECT_EQ(sprites.size(), 3u);
    // Restore still knows every sprite.
    EXPECT_EQ(restore(G2 G0), FAMILY GRIN);

    emoji_text_set_pixel_size(0);
    EXPECT_EQ(emoji_display(GRIN), GRIN);
}

// ---- In ImGui ----

class EmojiImgui : public EmojiText {
protected:
    void SetUp() override {
        EmojiText::SetUp();
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(400, 300);
        io.DeltaTime = 1.0f / 60;
        font = io.Fonts->AddFontDefault();
    }
    void TearDown() override {
        ImGui::DestroyContext();
        EmojiText::TearDown();
    }
    void build() {
        ImGuiIO& io = ImGui::GetIO();
        emoji_atlas_add_glyphs(io.Fonts, font, 13.0f);
        io.Fonts->Build();
        emoji_atlas_copy_pixels(io.Fonts, font);
    }
    ImFont* font = nullptr;
};

TEST_F(EmojiImgui, SpritesBecomeColouredGlyphs) {
    emoji_text_set_pixel_size(13);
    g_square_side_fixed = true;
    g_square_side = 9;
    ASSERT_EQ(emoji_display("x" FLAG_JP HEART_EMOJI GRIN), "x" G0 HEART_EMOJI G2);
    build();
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    unsigned char* tex = nullptr;
    int tw = 0, th = 0;
    atlas->GetTexDataAsRGBA32(&tex, &tw, &th);
    for (const EmojiSprite& s : emoji_text_sprites()) {
        SCOPED_TRACE(s.text);
        const ImFontGlyph* g = font->FindGlyphNoFallback(ImWchar(s.codepoint));
        if (!s.rendered) {
            EXPECT_EQ(s.rect_id, -1);
            EXPECT_EQ(g, nullptr);
            continue;
        }
        ASSERT_NE(g, nullptr);
        EXPECT_TRUE(g->Colored);
        EXPECT_EQ(g->AdvanceX, 10.0f);
        EXPECT_EQ(g->Y0, 2.0f);  // (13 - 9) / 2
        const ImFontAtlasCustomRect* r = atlas->GetCustomRectByIndex(s.rect_id);
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 9; ++x) {
                const unsigned char* p = tex + ((r->Y + y) * tw + r->X + x) * 4;
                ASSERT_TRUE(std::memcmp(p, &s.pixels[(y * 9 + x) * 4], 4) == 0) << x << "," << y;
            }
    }
    EXPECT_EQ(emoji_atlas_add_glyphs(atlas, font, 13.0f), 2);
}

// Typing into a field with the emoji callback: a sequence completed by the
// last key turns into its glyph at once, and typing goes on after it.
TEST_F(EmojiImgui, TypingKeepsTheFieldInDisplayForm) {
    emoji_text_set_pixel_size(13);
    build();
    char buf[64] = "";
    auto frame = [&](std::initializer_list<unsigned> keys, bool focus) {
        ImGuiIO& io = ImGui::GetIO();
        for (unsigned c : keys) io.AddInputCharacter(c);
        ImGui::NewFrame();
        ImGui::Begin("chat");
        if (focus) ImGui::SetKeyboardFocusHere();
        ImGui::InputText("##line", buf, sizeof buf, ImGuiInputTextFlags_CallbackEdit, emoji_input_callback);
        ImGui::End();
        ImGui::Render();
    };
    frame({}, true);
    frame({}, false);
    frame({'h', '1', 0xFE0F}, false);
    EXPECT_STREQ(buf, "h1\xEF\xB8\x8F");  // a keycap needs its U+20E3
    frame({0x20E3}, false);
    EXPECT_STREQ(buf, "h" G0);
    frame({'!'}, false);
    EXPECT_STREQ(buf, "h" G0 "!");
    EXPECT_EQ(restore(buf), "h1\xEF\xB8\x8F\xE2\x83\xA3!");
    // Above U+FFFF a typed character cannot reach the field: 16-bit glyph
    // codes turn it into U+FFFD.
    frame({0x1F600}, false);
    EXPECT_STREQ(buf, "h" G0 "!\xEF\xBF\xBD");
}

}  // namespace
