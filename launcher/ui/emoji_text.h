// Emoji in the launcher's text. ImGui draws text from one font atlas and
// cannot draw colour emoji, so every emoji sequence about to be shown is
// rendered once into an RGBA sprite and given a private-use code point; the
// display form of a text carries that code point in place of the sequence,
// and the frame loop puts each sprite into the font atlas as that code
// point's glyph. Text leaving the screen is restored to its emoji form.
//
// The glyph codes of this ImGui are 16-bit, so the sprites take U+E000 +
// index (U+E000..U+E3FF, three bytes in UTF-8: U+E000 is EE 80 80).
// UI thread only; the sprites are process-wide and only grow until
// emoji_text_reset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "launcher/emoji.h"

struct EmojiSprite {
    std::string text;             // the sequence's UTF-8 bytes (the lookup key)
    int32_t codepoint = 0;        // kEmojiFirstCodepoint + index
    int32_t width = 0, height = 0;  // 0 while not rendered
    std::vector<uint8_t> pixels;  // width x height x 4, RGBA
    bool rendered = false;        // has pixels; its glyph may be used
    int32_t rect_id = -1;         // the font atlas's glyph rectangle, -1 none
};

constexpr int32_t kEmojiFirstCodepoint = 0xE000;
constexpr size_t kEmojiMaxSprites = 1024;
// A new sprite is made only while the sprites' pixels take at most this
// many bytes, so the total may end a little above it.
constexpr uint64_t kEmojiSpriteByteBudget = 0x7FFFFF;
// The size of emoji_restore's output and of the text fields that take emoji.
constexpr size_t kEmojiTextCapacity = 1024;

// Writes the display form of `text` into `out` (at most capacity - 1 bytes
// and a NUL). Each sequence becomes its sprite's code point, rendering it the
// first time it is seen; with conversion off (pixel size 0), a failed render
// or a limit reached, the sequence stays as text. Output that does not fit
// is cut: a plain run anywhere, a code point only whole. Null text gives "".
void emoji_display(const char* text, char* out, size_t capacity);
std::string emoji_display(const char* text, size_t capacity = kEmojiTextCapacity);

// Writes the emoji form of a display text into `out`, which holds
// kEmojiTextCapacity bytes: every sprite code point becomes its sequence.
// A piece that does not fit ends the output. Null text gives "".
void emoji_restore(const char* text, char* out);

// The pixel height sprites are rendered at; 0 (the start) turns conversion
// off. A new size renders every sprite again, in order, within the byte
// budget; those beyond it, or failing, are left not rendered.
int emoji_text_pixel_size();
void emoji_text_set_pixel_size(int pixel_height);

// The sprites in order of first sight, and the pixel bytes they hold.
std::vector<EmojiSprite>& emoji_text_sprites();
uint64_t emoji_text_sprite_bytes();

// Set when a sprite was rendered since the atlas was last built.
bool emoji_text_atlas_dirty();
void emoji_text_clear_atlas_dirty();

// The renderer the sprites come from: plinth_emoji_render unless a test
// puts another in; null puts the default back.
using EmojiRenderFn = bool (*)(const char* text, size_t length, int pixel_height, EmojiBitmap* out);
void emoji_text_set_renderer(EmojiRenderFn render);

// Forgets every sprite and turns conversion off (end of a launcher run).
void emoji_text_reset();
