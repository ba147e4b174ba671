// Colour emoji for the launcher's text: finding emoji sequences in UTF-8,
// and drawing one sequence at a time into an RGBA bitmap. Country flags
// (pairs of regional-indicator letters) come from the flag sheet shipped in
// assets/img/flags.png; every other sequence needs a colour-font renderer,
// which this build does not have (backend "none"), so only the sheet's
// flags are ever drawn. UI thread only; the state is process-wide.
#pragma once

#include <cstddef>
#include <cstdint>

// One rendered sequence: width x height x 4 bytes, RGBA, straight alpha,
// rows top to bottom. The caller frees it with plinth_emoji_free.
struct EmojiBitmap {
    int32_t width;
    int32_t height;
    uint8_t* pixels;
};

namespace emoji {

// Decodes one code point from at most `available` bytes into *out and
// returns the bytes it used. 0 bytes give code point 0 and 0. Well-formed
// leads with their continuation bytes give 1 to 4; the payload bits are
// assembled unchecked (overlong forms and values above U+10FFFF pass).
// A stray continuation, a lead F8..FF, a cut or broken sequence: U+FFFD, 1.
size_t utf8_decode(const uint8_t* bytes, size_t available, uint32_t* out);

// Bytes of the single emoji element that starts at bytes[0] (a keycap, a
// regional indicator or a pair of them, an emoji with its selector, skin
// tone and tag run), or 0 when none starts there. Joiners are not followed.
size_t scan_element(const uint8_t* bytes, size_t available);

// The code point is shown as text unless U+FE0F follows it.
bool is_emoji_text_default(uint32_t cp);
// The code point is an emoji by itself.
bool is_emoji_presentation(uint32_t cp);

}  // namespace emoji

// Finds the first emoji sequence (elements joined by U+200D) that starts
// at or after byte `from`: 1 with its start offset and byte size, 0 when
// there is none or text, start or size is null.
int plinth_emoji_scan(const char* text, size_t length, size_t from, size_t* start, size_t* size);

// Renders one sequence at the given pixel height: a flag the sheet has,
// else the colour-font back-end when there is one. False (output zeroed)
// when nothing can draw it, for an empty text or a height not above 0.
bool plinth_emoji_render(const char* text, size_t length, int pixel_height, EmojiBitmap* out);
// Frees the pixels and zeroes the record; null is ignored.
void plinth_emoji_free(EmojiBitmap* bitmap);

// Whether a colour-font back-end answered its test render, and its name
// ("none" in this build). The test render runs once per process.
bool plinth_emoji_backend_available();
const char* plinth_emoji_backend_name();

// The colour-font renderers of other platforms; here they draw nothing.
bool plinth_emoji_render_win32(const char* text, size_t length, int pixel_height, EmojiBitmap* out);
bool plinth_emoji_render_freetype();
const char* plinth_emoji_freetype_name();

// The flag sheet: a PNG whose width and height are multiples of 26 (and at
// least 26), a 26 x 26 grid of equal cells; row r, column c holds the flag
// of the code ('A' + r, 'A' + c). A cell with any non-transparent pixel
// holds a flag. A failed load keeps the sheet loaded before.
bool plinth_emoji_flags_load(const char* path);
bool plinth_emoji_flags_available();
// Forgets the loaded sheet (the launcher keeps it for the process; tests
// start from none).
void plinth_emoji_flags_unload();
// Both letters A..Z (lower case folded) and their cell holds a flag.
bool plinth_emoji_flags_has(char first, char second);
// The text is exactly one pair of regional indicators (8 bytes); the
// letters they stand for go to the outputs.
bool plinth_emoji_flags_code(const char* text, size_t length, char* first, char* second);
// One cell scaled to the pixel height, keeping the cell's aspect: each
// output pixel is the alpha-weighted mean of the source pixels it covers.
bool plinth_emoji_flags_render(char first, char second, int pixel_height, EmojiBitmap* out);
