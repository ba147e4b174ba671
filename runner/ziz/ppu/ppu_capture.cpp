// The line capture: at dot 1 of each visible line, the registers the line
// starts with (for redrawing the picture in layers) and, for every sprite
// on the line, its row of pixels in the colours the line shows them in.
#include <array>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "cart/cart_record.h"
#include "ppu/palette.h"
#include "ppu/ppu.h"
#include "ppu/ppu_internal.h"

namespace {

// The bits of a byte in reverse order: a pattern byte with the pixel of
// column j in bit j.
constexpr auto kReversed = [] {
    std::array<uint8_t, 256> t{};
    for (int b = 0; b < 256; ++b) t[b] = ppu_reverse_bits(static_cast<uint8_t>(b));
    return t;
}();

// Columns 0-7 of a sprite at `x` the line shows: none past the right edge,
// none in the left eight pixels when they hide sprites.
inline unsigned shown_columns(int x, bool left8) {
    unsigned columns = x > 248 ? (1u << (256 - x)) - 1 : 0xFFu;
    if (!left8 && x < 8) columns &= 0xFFu << (8 - x);
    return columns;
}

// Zeroes the sprite layer with 16-byte stores: a memset of this size becomes
// a byte-counted string store, as many counted instructions as bytes.
inline void clear_sprite_pixels() {
#if defined(__SSE2__)
    static_assert(sizeof frame_sprite_pixels % 64 == 0);
    auto* out = reinterpret_cast<__m128i*>(frame_sprite_pixels);
    const __m128i zero = _mm_setzero_si128();
    for (size_t i = 0; i < sizeof frame_sprite_pixels / 16; i += 4) {
        _mm_storeu_si128(out + i, zero);
        _mm_storeu_si128(out + i + 1, zero);
        _mm_storeu_si128(out + i + 2, zero);
        _mm_storeu_si128(out + i + 3, zero);
    }
#else
    std::memset(frame_sprite_pixels, 0, sizeof frame_sprite_pixels);
#endif
}

}  // namespace

void capture_line(int line) {
    const ZizPpu& p = ppu;
    ZizFrameLine& l = hw_frame_lines[line];
    l.v = p.v;
    l.fine_x = p.fine_x;
    l.ctrl = static_cast<uint8_t>((p.sprite_table << 3) | (p.bg_table << 4) | (p.sprite16 << 5));
    l.mask = static_cast<uint8_t>(p.greyscale | (p.show_bg8 << 1) | (p.show_spr8 << 2) | (p.show_bg << 3) |
                                  (p.show_spr << 4) | (p.emphasis << 5));
    l.pad = 0;
    if (line == 0) {
        // No sprite row starts above line 1, so line 0 only takes the OAM.
        std::memcpy(frame_sprite_oam, p.oam, sizeof frame_sprite_oam);
        clear_sprite_pixels();
        return;
    }
    if (!p.show_spr || !hw_cart.chr_data) return;
    // Sprite rows start the line after the sprite's Y.
    const int h = p.sprite16 ? 16 : 8;
    uint64_t on = sprites_on_line(frame_sprite_oam, line - 1, h);
    if (!on) return;

    uint32_t colours[16];
    const uint8_t grey_mask = p.greyscale ? 0x30 : 0x3F;
    const uint32_t* argb = hw_palette_argb + p.emphasis * 64;
    for (int i = 0; i < 16; ++i) colours[i] = argb[p.palette[16 + i] & grey_mask];

    do {
        const int s = std::countr_zero(on);
        on &= on - 1;
        const uint8_t* spr = &frame_sprite_oam[4 * s];
        const int tile = spr[1], attr = spr[2], x = spr[3];
        const int row = line - 1 - spr[0];
        const int n = (attr & 0x80) ? h - 1 - row : row;
        const uint16_t a = p.sprite16
                               ? static_cast<uint16_t>(((tile & 1) << 12) | ((tile & 0xFE) << 4) | ((n & 8) << 1) | (n & 7))
                               : static_cast<uint16_t>((p.sprite_table << 12) | (tile << 4) | n);
        const int64_t lo_i = ppu_chr_index(a);
        const int64_t hi_i = ppu_chr_index(static_cast<uint16_t>(a + 8));
        if (lo_i < 0 || hi_i < 0) continue;
        unsigned lo = hw_cart.chr_data[lo_i];
        unsigned hi = hw_cart.chr_data[hi_i];
        if (!(attr & 0x40)) {
            lo = kReversed[lo];
            hi = kReversed[hi];
        }
        unsigned opaque = (lo | hi) & shown_columns(x, p.show_spr8);
        uint32_t* out = &frame_sprite_pixels[row][8 * s];
        const uint32_t* c = colours + 4 * (attr & 3);
        while (opaque) {
            const int j = std::countr_zero(opaque);
            opaque &= opaque - 1;
            out[j] = c[((lo >> j) & 1) | (((hi >> j) & 1) << 1)];
        }
    } while (on);
}
