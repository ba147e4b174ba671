// The overlay font and the toast box.
#include "runtime/overlay_font.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

// A character's position here is its row number in kOverlayGlyphs, so both must keep the same
// order and the same 48 entries.
const char kOverlayGlyphChars[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-.:/()=+!?,'";

// Bit value 4 is the left column, 2 the middle and 1 the right: {4, 4, 4, 4, 7} draws L as a left
// stroke above a full bottom row.
const uint8_t kOverlayGlyphs[48][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1}, {7, 4, 7, 1, 7},
    {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7}, {2, 5, 7, 5, 5}, {6, 5, 6, 5, 6},
    {3, 4, 4, 4, 3}, {6, 5, 5, 5, 6}, {7, 4, 6, 4, 7}, {7, 4, 6, 4, 4}, {3, 4, 5, 5, 3}, {5, 5, 7, 5, 5},
    {7, 2, 2, 2, 7}, {1, 1, 1, 5, 2}, {5, 5, 6, 5, 5}, {4, 4, 4, 4, 7}, {5, 7, 7, 5, 5}, {6, 5, 5, 5, 5},
    {2, 5, 5, 5, 2}, {6, 5, 6, 4, 4}, {2, 5, 5, 6, 3}, {6, 5, 6, 5, 5}, {3, 4, 2, 1, 6}, {7, 2, 2, 2, 2},
    {5, 5, 5, 5, 7}, {5, 5, 5, 5, 2}, {5, 5, 7, 7, 5}, {5, 5, 2, 5, 5}, {5, 5, 2, 2, 2}, {7, 1, 2, 4, 7},
    {0, 0, 7, 0, 0}, {0, 0, 0, 0, 2}, {0, 2, 0, 2, 0}, {1, 1, 2, 4, 4}, {1, 2, 2, 2, 1}, {4, 2, 2, 2, 4},
    {0, 7, 0, 7, 0}, {0, 2, 7, 2, 0}, {2, 2, 2, 0, 2}, {7, 1, 3, 0, 2}, {0, 0, 0, 2, 4}, {2, 2, 0, 0, 0},
};

const uint8_t* ziz_overlay_glyph(char c) {
    // strchr also matches the string's terminator, so without this test a '\0' would give index
    // 48, one past the table.
    if (c == '\0' || c == ' ') return nullptr;
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const char* at = std::strchr(kOverlayGlyphChars, upper);
    return at ? kOverlayGlyphs[at - kOverlayGlyphChars] : nullptr;
}

int ziz_overlay_text(uint32_t* pixels, int width, int height, int x, int y, int scale, uint32_t colour,
                     const char* text) {
    const uint32_t opaque = (colour & 0xFFFFFFu) | 0xFF000000u;
    // The step covers three glyph columns and one blank. It sits in the loop header, so it also
    // runs on continue, and spaces or unknown characters leave a gap.
    for (const char* p = text; p && *p; ++p, x += 4 * scale) {
        const uint8_t* glyph = ziz_overlay_glyph(*p);
        if (!glyph) continue;
        for (int row = 0; row < 5; ++row) {
            for (int column = 0; column < 3; ++column) {
                if (!((glyph[row] >> (2 - column)) & 1)) continue;
                const int bx = x + column * scale, by = y + row * scale;
                // Blocks are clipped to the picture, so text may start at negative coordinates or
                // run past an edge without writing outside the buffer.
                for (int py = std::max(by, 0); py < std::min(by + scale, height); ++py)
                    for (int px = std::max(bx, 0); px < std::min(bx + scale, width); ++px)
                        pixels[static_cast<size_t>(py) * width + px] = opaque;
            }
        }
    }
    return x;
}

void ziz_overlay_toast(uint32_t* pixels, int width, int height, const char* title, const char* body) {
    std::vector<std::string> lines;
    const bool has_title = title && *title;
    if (has_title) lines.emplace_back(title);
    // The limit of eight lines includes the title. An empty line between two newlines is kept, but
    // a trailing newline adds none.
    for (const char* p = body; p && *p && lines.size() < 8;) {
        const char* end = std::strchr(p, '\n');
        lines.emplace_back(p, end ? end : p + std::strlen(p));
        p = end ? end + 1 : p + std::strlen(p);
    }
    if (lines.empty()) return;
    for (std::string& line : lines) line.resize(std::min<size_t>(line.size(), 95));
    size_t longest = 0;
    for (const std::string& line : lines) longest = std::max(longest, line.size());
    // Four pixels per character plus 7 for the margins: 10 characters give 47, unless the picture
    // is too narrow for that.
    const int d = std::min(static_cast<int>(4 * longest + 7), width - 4);
    const int x0 = (width - d) / 2;
    // Lines start at row 10 and are 8 rows apart, so two lines end at row 22 and the lower border
    // is row 26.
    const int bottom = 8 * static_cast<int>(lines.size()) + 10;
    const int x1 = std::min(x0 + d, width);
    for (int y = 6; y <= bottom && y < height; ++y) {
        for (int x = std::max(x0, 0); x < x1; ++x) {
            uint32_t& px = pixels[static_cast<size_t>(y) * width + x];
            // The weights 27 and 228 add up to 255, so a channel cannot overflow: a red of 255
            // becomes 48 and a red of 0 becomes 21.
            const uint32_t r = (((px >> 16) & 0xFF) * 27 + 228 * 24) / 255;
            const uint32_t g = (((px >> 8) & 0xFF) * 27 + 228 * 24) / 255;
            const uint32_t b = ((px & 0xFF) * 27 + 228 * 32) / 255;
            px = 0xFF000000u | r << 16 | g << 8 | b;
        }
    }
    for (const int y : {6, bottom}) {
        if (y >= height) continue;
        for (int x = std::max(x0, 0); x < x1; ++x) pixels[static_cast<size_t>(y) * width + x] = 0xFFFFD25Au;
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        const uint32_t colour = i == 0 && has_title ? 0xFFD25Au : 0xE6E6E6u;
        ziz_overlay_text(pixels, width, height, x0 + 4, 10 + 8 * static_cast<int>(i), 1, colour, lines[i].c_str());
    }
}
