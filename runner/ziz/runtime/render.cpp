/*
 * Picks the picture to show for the last frame: the stock frame itself up to 256 columns, and
 * above that a canvas painted by the registered compositor or, without one or when it declines,
 * the stock frame between black bars. A generation counter, raised by finished frames and by
 * changes of compositor or margins, tells whether the canvas still holds the current picture. The
 * query and drawing helpers give a compositor what it needs for a wider picture: they read the
 * PPU's memories, the cartridge's CHR mapping and the per-line records of the frame.
 */
#include "runtime/render.h"

#include <algorithm>
#include <cstring>

#include "cart/hw_cart.h"
#include "machine/machine.h"
#include "ppu/palette.h"
#include "ppu/ppu.h"
#include "runtime/video.h"

namespace {

constexpr int kHeight = 240;
constexpr int kStock = 256;
constexpr uint32_t kOpaqueBlack = 0xFF000000u;

ZizCompositorFn s_fn = nullptr;
void* s_user = nullptr;
// Starts one ahead of s_composed_generation, so the first present cannot mistake the empty canvas
// for a finished picture.
uint64_t s_generation = 1;
// Columns left visible beyond the stock frame on each side; a negative value means no limit.
int32_t s_margin_left = -1;
int32_t s_margin_right = -1;
// Rows are packed at the width being presented, not at the maximum, so a canvas composed for one
// width is useless at another.
uint32_t s_canvas[kZizVideoMaxWidth * kHeight];
uint64_t s_composed_generation = 0;
int32_t s_composed_width = 0;
ZizRenderStats s_stats;

const ZizFrameLine& line_record(int line) { return hw_frame_lines[std::clamp(line, 0, kHeight - 1)]; }

// Emphasis bits of the last visible line select the colour table.
uint32_t emphasis_base() { return static_cast<uint32_t>(hw_frame_lines[kHeight - 1].mask >> 5) * 64; }

// The palette byte is cut to six bits to stay inside the 64-colour block that base selects: with
// base 128, byte 0x21 reads colour 161.
uint32_t argb_of_entry(uint32_t base, uint32_t entry) { return hw_palette_argb[base + (ppu.palette[entry & 0x1F] & 0x3F)]; }

void black_columns(int width, int from, int to) {
    if (from >= to) return;
    for (int y = 0; y < kHeight; ++y) std::fill(s_canvas + y * width + from, s_canvas + y * width + to, kOpaqueBlack);
}

void apply_margins(int width, int x0) {
    if (s_margin_left < 0 && s_margin_right < 0) return;
    // At width 400 the stock frame starts at x0 = 72; a right margin of 20 blacks columns 348-399,
    // and a left margin of 10 blacks columns 0-61.
    const int right = s_margin_right < 0 ? width : std::min(x0 + kStock + s_margin_right, width);
    black_columns(width, right, width);
    if (s_margin_left >= 0 && s_margin_left < x0) black_columns(width, 0, x0 - s_margin_left);
}

}  // namespace

void ziz_render_set_compositor(ZizCompositorFn fn, void* user) {
    s_fn = fn;
    s_user = fn ? user : nullptr;
    ++s_generation;
}

bool ziz_render_has_compositor() { return s_fn != nullptr; }

void ziz_render_set_margins(int left, int right) {
    // Setting the same margins again must not raise the generation, or a caller doing so per frame
    // would force needless recomposition.
    if (left == s_margin_left && right == s_margin_right) return;
    ++s_generation;
    s_margin_left = left;
    s_margin_right = right;
}

void ziz_render_frame_done() { ++s_generation; }

void ziz_render_stats(ZizRenderStats* out) {
    if (out) *out = s_stats;
}

const uint32_t* ziz_render_present(int* width_out, int* height_out) {
    const int width = std::min(ziz_video_width(), kZizVideoMaxWidth);
    if (height_out) *height_out = kHeight;
    if (width <= kStock) {
        if (width_out) *width_out = kStock;
        // Counts a picture once however often it is presented. Recording the stock width also
        // makes a later return to a wide picture compose again, even within the same generation.
        if (s_composed_generation != s_generation || s_composed_width != kStock) {
            ++s_stats.native;
            s_composed_generation = s_generation;
            s_composed_width = kStock;
        }
        return ziz_frame_argb();
    }
    if (width_out) *width_out = width;
    if (s_composed_generation == s_generation && s_composed_width == width) return s_canvas;

    const uint32_t* stock = ziz_frame_argb();
    // The fallback below copies only the middle 256 columns and relies on this fill for its bars.
    std::fill(s_canvas, s_canvas + width * kHeight, kOpaqueBlack);
    // An odd surplus goes to the right: width 399 leaves 71 columns on the left and 72 on the
    // right.
    const int x0 = (width - kStock) / 2;
    if (s_fn && s_fn(s_canvas, width, kHeight, x0, stock, s_user) != 0) {
        ++s_stats.composed;
        apply_margins(width, x0);
    } else {
        for (int y = 0; y < kHeight; ++y) std::memcpy(s_canvas + y * width + x0, stock + y * kStock, kStock * sizeof(uint32_t));
        ++s_stats.pillarboxed;
    }
    s_composed_generation = s_generation;
    s_composed_width = width;
    return s_canvas;
}

int ziz_render_line_scroll_x(int line) {
    const ZizFrameLine& l = line_record(line);
    // Bit 10 of v, the horizontal nametable, becomes bit 5 of the tile column. Adding 496 modulo
    // 512 then takes off 16 pixels, the two tiles the PPU fetches ahead of a line: column 2 gives
    // 0, column 0 wraps to 496.
    const int coarse = (l.v & 0x1F) | ((l.v >> 10) & 1) << 5;
    return ((coarse * 8 + 496) & 0x1F8) | (l.fine_x & 7);
}

int ziz_render_line_scroll_y(int line) {
    const ZizFrameLine& l = line_record(line);
    // A nametable is 240 lines high, so bit 11 adds 240 rather than 256. For v = 0x2820 the sum is
    // 240 + 8 + 2 = 250.
    return ((l.v & 0x800) ? 240 : 0) + ((l.v >> 5) & 31) * 8 + ((l.v >> 12) & 7);
}

int ziz_render_line_bg_table(int line) { return (line_record(line).ctrl & 0x10) ? 0x1000 : 0; }

int ziz_render_line_sprite_table(int line) { return (line_record(line).ctrl & 0x08) ? 0x1000 : 0; }

int ziz_render_line_sprite16(int line) { return (line_record(line).ctrl >> 5) & 1; }

int ziz_render_line_mask(int line) { return line_record(line).mask; }

const uint8_t* ziz_render_oam() { return ppu.oam; }

uint8_t ziz_render_chr(uint16_t address) {
    const ZizCart& c = hw_cart;
    if (!c.chr_data) return 0;
    uint32_t index = hw_cart_chr_index(address & 0x1FFF);
    // CHR RAM wraps at its size, while a ROM index past the end reads as 0. The length test keeps
    // the modulo from dividing by zero.
    if (c.chr_is_ram && c.chr_len) index %= c.chr_len;
    return index < c.chr_len ? c.chr_data[index] : 0;
}

uint8_t ziz_render_nametable(uint16_t address) {
    const uint32_t page = hw_cart_nt_a10(static_cast<uint16_t>((address & 0xFFF) | 0x2000));
    // The mask wraps the index correctly only while the size of ciram is a power of two.
    return ppu.ciram[(page | (address & 0x3FFu)) & (sizeof ppu.ciram - 1)];
}

uint8_t ziz_render_palette(int i) { return ppu.palette[i & 0x1F] & 0x3F; }

uint32_t ziz_render_color(int i) { return argb_of_entry(emphasis_base(), static_cast<uint32_t>(i)); }

void ziz_render_tile(uint32_t* canvas, int width, int height, int x, int y, uint32_t pattern, uint32_t palette,
                     uint32_t flags, const uint8_t* behind, uint8_t* covered) {
    if (!canvas || width <= 0 || height <= 0) return;
    const uint32_t base = emphasis_base();
    // Both conditions are needed: without a behind plane the flag has no effect. The plane holds
    // one byte per canvas pixel, and a nonzero byte hides the tile there.
    const bool test_behind = (flags & kZizTileBehind) && behind;
    for (int i = 0; i < 8; ++i) {
        const int cy = y + i;
        if (cy < 0 || cy >= height) continue;
        const uint32_t row = (flags & kZizTileFlipV) ? 7 - i : i;
        const uint8_t lo = ziz_render_chr(static_cast<uint16_t>((pattern + row) & 0x1FFF));
        const uint8_t hi = ziz_render_chr(static_cast<uint16_t>((pattern + row + 8) & 0x1FFF));
        for (int j = 0; j < 8; ++j) {
            const int cx = x + j;
            if (cx < 0 || cx >= width) continue;
            const int bit = (flags & kZizTileFlipH) ? j : 7 - j;
            const uint32_t q = ((lo >> bit) & 1) | ((hi >> bit) & 1) << 1;
            // Pixel value 0 is transparent and leaves both the canvas and the covered plane
            // untouched.
            if (q == 0) continue;
            const size_t at = static_cast<size_t>(cy) * width + cx;
            if (test_behind && behind[at]) continue;
            canvas[at] = argb_of_entry(base, (palette & 7) * 4 + q);
            if (covered) covered[at] = 1;
        }
    }
}

void ziz_render_sprites(uint32_t* canvas, int width, int height, int x_offset, const uint8_t* behind,
                        ZizSpriteFn callback, void* user) {
    if (!canvas || width <= 0 || height <= 0) return;
    const uint32_t base = emphasis_base();
    // Runs backwards so that sprites with lower indices are painted last and end up on top.
    for (int s = 63; s >= 0; --s) {
        const uint8_t* o = ppu.oam + s * 4;
        const int y_oam = o[0];
        if (y_oam > 238) continue;
        const int first = y_oam + 1;
        // The sprite's first line decides visibility, height and pattern table for all its rows,
        // even if the registers changed further down.
        const ZizFrameLine& head = hw_frame_lines[first];
        if (!(head.mask & 0x10)) continue;
        const int x_oam = o[3];
        int x = x_offset + x_oam;
        if (callback && callback(static_cast<uint32_t>(s), static_cast<uint8_t>(x_oam), first, &x, user) == 0) continue;
        const bool moved = x - x_offset != x_oam;
        const uint8_t tile = o[1];
        const uint8_t attr = o[2];
        const bool tall = (head.ctrl & 0x20) != 0;
        const int h = tall ? 16 : 8;
        const bool test_behind = (attr & 0x20) && behind;
        for (int r = 0; r < h; ++r) {
            const int cy = first + r;
            if (cy >= height || cy >= kHeight) break;
            // The flip covers the full height, so in a tall sprite the two tiles swap places as
            // well.
            const int n = (attr & 0x80) ? h - 1 - r : r;
            uint32_t addr = static_cast<uint32_t>(n & 7);
            // A tall sprite takes its table from bit 0 of the tile number, not from ctrl. Tile
            // 0x35 at row 9 gives 0x1000 + 0x340 + 0x10 + 1 = 0x1351.
            if (tall)
                addr += static_cast<uint32_t>((n > 7) << 4 | (tile >> 1) << 5 | (tile & 1) << 12);
            else
                addr += static_cast<uint32_t>(tile << 4 | ((head.ctrl & 0x08) ? 0x1000 : 0));
            const uint8_t lo = ziz_render_chr(static_cast<uint16_t>(addr));
            const uint8_t hi = ziz_render_chr(static_cast<uint16_t>(addr + 8));
            const bool left_shown = (hw_frame_lines[cy].mask & 0x04) != 0;
            for (int j = 0; j < 8; ++j) {
                const int cx = x + j;
                if (cx < 0 || cx >= width) continue;
                const int bit = (attr & 0x40) ? j : 7 - j;
                const uint32_t q = ((lo >> bit) & 1) | ((hi >> bit) & 1) << 1;
                if (q == 0) continue;
                // The left eight columns are judged by the OAM position, not the canvas column, so
                // x_offset does not matter. A sprite moved by the callback is exempt.
                if (!(x_oam + j > 7 || left_shown || moved)) continue;
                const size_t at = static_cast<size_t>(cy) * width + cx;
                if (test_behind && behind[at]) continue;
                canvas[at] = argb_of_entry(base, 16 + (attr & 3) * 4 + q);
            }
        }
    }
}

void ziz_render_reset() {
    s_fn = nullptr;
    s_user = nullptr;
    s_margin_left = -1;
    s_margin_right = -1;
    // Zero never matches, because s_generation keeps counting up instead of restarting.
    s_composed_generation = 0;
    s_composed_width = 0;
    s_stats = {};
    ++s_generation;
}
