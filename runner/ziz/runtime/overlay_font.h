// A tiny 3 x 5 font and a toast box drawn straight into ARGB pictures, for
// the toasts burnt into headless presentation images.
#pragma once

#include <cstdint>

extern const char kOverlayGlyphChars[];
extern const uint8_t kOverlayGlyphs[48][5];

// The five rows of a character's glyph (bit 2 the left column), or null for
// a space and anything outside the set; lower case folds to upper case.
const uint8_t* ziz_overlay_glyph(char c);
// Draws text; returns the x after its last character.
int ziz_overlay_text(uint32_t* pixels, int width, int height, int x, int y, int scale, uint32_t colour,
                     const char* text);
// A darkened box from row 6 with a title line and the body's lines.
void ziz_overlay_toast(uint32_t* pixels, int width, int height, const char* title, const char* body);
