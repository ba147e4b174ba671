// Draws the runtime menu and its toast straight into a 32-bit ARGB frame
// with a built-in 5x7 font, in a fixed integer-scaled layout, for hosts
// that present a software frame. Strides are in bytes.
#pragma once

#include <cstdint>

#include "menu/runtime_menu.h"

// Draws over the buffer; nothing for a null menu or buffer, a width or
// height below 1, or a stride below 4 x width. While the menu is open each
// call counts its status line down by one.
void plinth_runtime_ui_render_argb8888(PlinthRuntimeUi* ui, uint32_t* pixels, int width, int height, int stride);

namespace plinth_argb {

// The toast box at the given scale.
void render_toast_argb(const PlinthRuntimeUi* ui, uint32_t* pixels, int width, int height, int stride, int scale);

// Fills a rectangle clipped to the buffer: alpha 255 writes the colour
// opaque, a smaller alpha mixes it over the pixel.
void rect(uint32_t* pixels, int width, int height, int stride, int x, int y, int w, int h, uint32_t rgb, int alpha);

// The four edges of a rectangle, each thickness pixels wide, opaque.
void outline(uint32_t* pixels, int width, int height, int stride, int x, int y, int w, int h, int thickness,
             uint32_t rgb);

// ASCII text in the built-in font, 6 x scale pixels per character; bytes of
// 0x80 and above are skipped, and drawing stops before a character whose
// right edge would pass `right`.
void draw_text(uint32_t* pixels, int width, int height, int stride, int x, int y, int scale, uint32_t rgb,
               const char* text, int right);

// Width in pixels of text drawn at the given scale (no trailing gap).
int text_width(const char* text, int scale);

// The glyph of a character: 35 bits, bit 5 x row + 4 - column.
uint64_t glyph(unsigned char c);

}  // namespace plinth_argb
