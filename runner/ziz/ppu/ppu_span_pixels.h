// The pixels of tile groups: the background colours of a group or part of
// one from the shifters, and the rest of its pixel stream (sprites, the
// sprite-0 hit pipeline, the picture three dots behind, both colour
// pipelines). Used by the tile groups (ppu_span_background.cpp). Not part of
// the public API.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "ppu/ppu_span_parts.h"

namespace ppu_span {

// Bit 7 - k of the index in bit 0 of byte k: eight pixels of a shifter
// window, first dot in byte 0.
inline constexpr auto kSpreadBits = [] {
    std::array<uint64_t, 256> t{};
    for (int x = 0; x < 256; ++x)
        for (int k = 0; k < 8; ++k) t[x] |= static_cast<uint64_t>((x >> (7 - k)) & 1) << (8 * k);
    return t;
}();

// The background of eight dots from d+1 as the shifters give it: each
// dot's colour (`colours`, one byte per dot, first dot in byte 0) and
// whether its pixel is opaque (`opaque_bytes`, 0 or 1 per byte). Only the
// first kLooked dots' colours are looked up; the bytes after them are
// left to the caller. The shifter values come from the caller, who may
// hold them in copied registers or read them from the PPU record.
struct BackgroundBytes {
    uint64_t colours;
    uint64_t opaque_bytes;
};

template <int kLooked>
[[gnu::always_inline]] inline BackgroundBytes background_bytes(uint8_t fine_x, uint8_t attr_latch, uint16_t bg_lo,
                                                               uint16_t bg_hi, uint16_t attr_lo, uint16_t attr_hi,
                                                               bool bg_on, const uint16_t* pairs) {
    static_assert(kLooked >= 1 && kLooked <= 8);
    // The pixel of dot d+1+j sits at bit 15 - fine_x after j shifts: the
    // eight dots' pixels, the first in bit 7.
    const unsigned sh = 8u - (fine_x & 7u);
    const uint32_t fill_lo = (attr_latch & 1) ? 0xFF : 0;
    const uint32_t fill_hi = (attr_latch & 2) ? 0xFF : 0;
    const uint32_t lo8 = bg_on ? (bg_lo >> sh) & 0xFF : 0;
    const uint32_t hi8 = bg_on ? (bg_hi >> sh) & 0xFF : 0;
    const uint32_t al8 = ((((attr_lo & 0xFFu) << 8) | fill_lo) >> sh) & 0xFF;
    const uint32_t ah8 = ((((attr_hi & 0xFFu) << 8) | fill_hi) >> sh) & 0xFF;
    // Palette index of each dot's pixel, one byte per dot; the attribute
    // bits only count where the pixel is opaque.
    const uint32_t opaque = lo8 | hi8;
    const uint64_t pix = kSpreadBits[lo8] | (kSpreadBits[hi8] << 1) | (kSpreadBits[al8 & opaque] << 2) |
                         (kSpreadBits[ah8 & opaque] << 3);
    // Each even byte of `pairs_at` holds its own and the next dot's index.
    const uint64_t pairs_at = pix | (pix >> 4);
    uint64_t colours = 0;
#pragma GCC unroll 4
    for (int j = 0; j < kLooked; j += 2) colours |= static_cast<uint64_t>(pairs[(pairs_at >> (8 * j)) & 0xFF]) << (8 * j);
    return {colours, kSpreadBits[opaque]};
}

// The rest of the pixel stream of dots d+1 .. d+n (n <= 8) inside one
// tile group of a visible line, from the background's colours `bg_new` and
// opaque flags `opaque_bytes` (0 or 1), one byte per dot, first dot in
// byte 0: the background flags of the line, the sprites (which may win),
// the sprite-0 hit pipeline, the output three dots behind and both colour
// pipelines, which `old` and `old_bg` hold oldest first (the record's
// bytes reversed). kSprites false: the caller knows the sprite shifters
// are empty and itself counts the x counters down and settles the sprite-0
// hit pipeline.
template <int n, bool kSprites = true>
[[gnu::always_inline]] inline void group_pixels_from(ZizPpu& p, int line, int d, SpanContext& c, uint64_t bg_new,
                                                     uint64_t opaque_bytes, uint64_t& old, uint64_t& old_bg) {
    static_assert(n >= 1 && n <= 8);
    static_assert(kSprites || n == 8);
    std::memcpy(&hw_frame_bg[line][d], &opaque_bytes, n);
    uint64_t slo = 0, shi = 0;
    if constexpr (kSprites) {
        std::memcpy(&slo, p.spr_lo, 8);
        std::memcpy(&shi, p.spr_hi, 8);
    }
    const uint8_t* palette = p.palette;
    uint64_t new_colours = bg_new;
    if (!kSprites) {
        // Nothing to compose, and the caller counts and settles.
    } else if ((slo | shi) == 0) {
        // No sprite pixel: the shifters stay empty and only the x counters run.
        c.counted += static_cast<uint32_t>(n);
        if constexpr (n >= 3) {
            ppu_s0hit_pipeline_settle(p);
        } else {
            for (int j = 0; j < n; ++j) ppu_s0hit_pipeline(p);
        }
    } else {
        flush_counted(c);
        PpuSpriteWords sw = ppu_load_sprites();
        uint64_t spr_attr;
        std::memcpy(&spr_attr, p.spr_attr, 8);
        uint8_t s0hit = p.s0hit, s0late = p.s0hit_late, pend1 = p.s0hit_pending1, pend2 = p.s0hit_pending2;
        uint8_t can_s0hit = p.can_s0hit;
        const bool spr_on = p.show_spr != 0;
        const bool spr8 = p.show_spr8 != 0;
        const bool s0_ok = p.show_bg && p.cur_has_s0;
#pragma GCC unroll 8
        for (int j = 0; j < n; ++j) {
            const int dot = d + 1 + j;
            if ((sw.lo | sw.hi | sw.x) != 0) {
                if (spr_on && (dot > 8 || spr8)) {
                    const uint64_t front = (sw.lo | sw.hi) & kPpuBytes80 & ppu_zero_bytes(sw.x);
                    if (front) {
                        const int bit = std::countr_zero(front);
                        const int chosen = bit >> 3;
                        const uint8_t q = static_cast<uint8_t>((((sw.hi >> bit) & 1) << 1) | ((sw.lo >> bit) & 1));
                        const uint8_t attr = static_cast<uint8_t>(spr_attr >> (chosen * 8));
                        const bool bg_opaque = ((opaque_bytes >> (8 * j)) & 1) != 0;
                        if (chosen == 0 && bg_opaque && s0_ok && can_s0hit && dot <= 255 && (dot > 8 || spr8)) {
                            pend1 = 1;
                            can_s0hit = 0;
                        }
                        if (!bg_opaque || !(attr & 0x20)) {
                            const uint64_t sprite = palette[((attr & 3) | 4) * 4 + q] & 0x3F;
                            new_colours = (new_colours & ~(0xFFull << (8 * j))) | (sprite << (8 * j));
                        }
                    }
                }
                const uint64_t zero = (ppu_zero_bytes(sw.x) >> 7) * 0xFF;
                sw.lo = (sw.lo & ~zero) | ((sw.lo << 1) & kPpuBytesFE & zero);
                sw.hi = (sw.hi & ~zero) | ((sw.hi << 1) & kPpuBytesFE & zero);
                sw.x -= ~zero & kPpuBytes01;
            }
            // The half dot's sprite-0 hit pipeline.
            s0late = s0hit;
            if (pend2) {
                pend2 = 0;
                s0hit = 1;
            }
            if (pend1) {
                pend1 = 0;
                pend2 = 1;
            }
        }
        std::memcpy(p.spr_lo, &sw.lo, 8);
        std::memcpy(p.spr_hi, &sw.hi, 8);
        std::memcpy(p.spr_x, &sw.x, 8);
        p.s0hit = s0hit;
        p.s0hit_late = s0late;
        p.s0hit_pending1 = pend1;
        p.s0hit_pending2 = pend2;
        p.can_s0hit = can_s0hit;
    }
    // Output of dots d+1 .. d+n: pixels d-3 .. d+n-4, three dots behind.
    // The pipelines hold dots d .. d-3 newest first; oldest first they are
    // the first four bytes of each stream, the new colours follow.
    const uint64_t grey = c.look.grey_mask * kPpuBytes01;
    const uint16_t emph = c.look.emph;
    uint16_t* const index_row = hw_frame_index[line];
    uint16_t* const bg_row = frame_background_index[line];
    // Byte k: the colour of pixel d-3+k (dot d-2+k), greyscale applied.
    const uint64_t out = ((old >> 8) | (new_colours << 24)) & grey;
    const uint64_t bg_out = ((old_bg >> 8) | (bg_new << 24)) & grey;
    if constexpr (n == 8) {
#if defined(__SSE2__)
        // Both rows' eight entries widened to 16 bits in one go each.
        const __m128i e = _mm_set1_epi16(static_cast<short>(emph));
        const __m128i bytes = _mm_set_epi64x(static_cast<long long>(bg_out), static_cast<long long>(out));
        const __m128i zero = _mm_setzero_si128();
        _mm_storeu_si128(reinterpret_cast<__m128i*>(&index_row[d - 3]),
                         _mm_or_si128(_mm_unpacklo_epi8(bytes, zero), e));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(&bg_row[d - 3]), _mm_or_si128(_mm_unpackhi_epi8(bytes, zero), e));
#else
#pragma GCC unroll 8
        for (int k = 0; k < 8; ++k) {
            index_row[d - 3 + k] = static_cast<uint16_t>(emph | ((out >> (8 * k)) & 0xFF));
            bg_row[d - 3 + k] = static_cast<uint16_t>(emph | ((bg_out >> (8 * k)) & 0xFF));
        }
#endif
    } else {
        const auto output = [&](int k) {
            index_row[d - 3 + k] = static_cast<uint16_t>(emph | ((out >> (8 * k)) & 0xFF));
            bg_row[d - 3 + k] = static_cast<uint16_t>(emph | ((bg_out >> (8 * k)) & 0xFF));
        };
        if (d >= 3) {
#pragma GCC unroll 8
            for (int k = 0; k < n; ++k) output(k);
        } else {
            // Dots before 4 output nothing.
            for (int k = 3 - d; k < n; ++k) output(k);
        }
    }
    // The pipelines after the n dots: dots d+n-3 .. d+n, which are bytes
    // n .. n+3 of the old dots followed by the new ones.
    const auto last_four = [](uint64_t old_w, uint64_t fresh) {
        return static_cast<uint32_t>(n > 4 ? fresh >> (8 * (n - 4)) : (old_w | (fresh << 32)) >> (8 * n));
    };
    old = last_four(old, new_colours);
    old_bg = last_four(old_bg, bg_new);
}

// group_pixels_from<8, false> where both colour pipelines hold the same
// colours (`old`), as after any group without a sprite pixel: the picture
// and the background layer take the same entries.
[[gnu::always_inline]] inline void group_pixels_alike(int line, int d, const SpanContext& c, uint64_t colours,
                                                      uint64_t opaque_bytes, uint64_t& old) {
    std::memcpy(&hw_frame_bg[line][d], &opaque_bytes, 8);
    const uint64_t out = ((old >> 8) | (colours << 24)) & (c.look.grey_mask * kPpuBytes01);
    uint16_t* const index_row = hw_frame_index[line];
    uint16_t* const bg_row = frame_background_index[line];
#if defined(__SSE2__)
    const __m128i wide = _mm_or_si128(_mm_unpacklo_epi8(_mm_cvtsi64_si128(static_cast<long long>(out)), _mm_setzero_si128()),
                                      _mm_set1_epi16(static_cast<short>(c.look.emph)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&index_row[d - 3]), wide);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&bg_row[d - 3]), wide);
#else
    for (int k = 0; k < 8; ++k)
        index_row[d - 3 + k] = bg_row[d - 3 + k] = static_cast<uint16_t>(c.look.emph | ((out >> (8 * k)) & 0xFF));
#endif
    old = static_cast<uint32_t>(colours >> 32);
}

// The pixel stream of dots d+1 .. d+n (n <= 8) inside one tile group of a
// visible line, from the shifters as they stand. n is a compile-time
// choice, so that every loop over the dots unrolls.
template <int n>
[[gnu::always_inline]] inline void group_pixels(ZizPpu& p, GroupRegs& r, int line, int d, SpanContext& c) {
    static_assert(n >= 1 && n <= 8);
    // Only the n dots' colours count: the pipelines and the output take no
    // byte after them.
    const BackgroundBytes b = background_bytes<n>(p.fine_x, r.attr_latch, r.bg_lo, r.bg_hi, r.attr_lo, r.attr_hi,
                                                  c.look.bg_from <= d + 1, c.pairs);
    uint64_t old = __builtin_bswap32(r.pipe);
    uint64_t old_bg = __builtin_bswap32(r.bg_pipe);
    group_pixels_from<n>(p, line, d, c, b.colours, b.opaque_bytes, old, old_bg);
    r.pipe = __builtin_bswap32(static_cast<uint32_t>(old));
    r.bg_pipe = __builtin_bswap32(static_cast<uint32_t>(old_bg));
}

// The pixels of dots d+1 .. d+n (1 <= n <= 7) inside one tile group of a
// visible line with a sprite pixel in the shifters, as group_pixels<n>
// makes them; kept out of line, as parts seldom meet sprites.
[[gnu::noinline]] inline void part_pixels_sprites(ZizPpu& p, int line, int d, int n, SpanContext& c) {
    GroupRegs r = group_regs_load(p);
    switch (n) {
        case 1: group_pixels<1>(p, r, line, d, c); break;
        case 2: group_pixels<2>(p, r, line, d, c); break;
        case 3: group_pixels<3>(p, r, line, d, c); break;
        case 4: group_pixels<4>(p, r, line, d, c); break;
        case 5: group_pixels<5>(p, r, line, d, c); break;
        case 6: group_pixels<6>(p, r, line, d, c); break;
        default: group_pixels<7>(p, r, line, d, c); break;
    }
    group_regs_store(p, r);
}

// The same with the sprite shifters empty: the pixels are the
// background's, the x counters only run down and the sprite-0 hit pipeline
// takes no new hit. Only the n dots' colours are looked up, and from three
// entries on each row's entries go in with one blended store where the
// eight entries from the first lie in the row.
template <int n>
[[gnu::always_inline]] inline void part_pixels(ZizPpu& p, int line, int d, SpanContext& c) {
    static_assert(n >= 1 && n <= 7);
    const auto [colours, opaque_bytes] = background_bytes<n>(p.fine_x, p.attr_latch, p.bg_lo, p.bg_hi, p.attr_lo,
                                                             p.attr_hi, c.look.bg_from <= d + 1, c.pairs);
    std::memcpy(&hw_frame_bg[line][d], &opaque_bytes, n);
    c.counted += static_cast<uint32_t>(n);
    if constexpr (n >= 3) {
        ppu_s0hit_pipeline_settle(p);
    } else {
        for (int j = 0; j < n; ++j) ppu_s0hit_pipeline(p);
    }
    // Output three dots behind from both colour pipelines, oldest first
    // after the byte swap (see group_pixels_from).
    uint32_t pipe, bg_pipe;
    std::memcpy(&pipe, p.color, 4);
    std::memcpy(&bg_pipe, ppu_background_color, 4);
    const uint64_t old = __builtin_bswap32(pipe);
    const uint64_t old_bg = __builtin_bswap32(bg_pipe);
    const uint64_t grey = c.look.grey_mask * kPpuBytes01;
    const uint64_t out = ((old >> 8) | (colours << 24)) & grey;
    const uint64_t bg_out = ((old_bg >> 8) | (colours << 24)) & grey;
    const uint16_t emph = c.look.emph;
    uint16_t* const index_row = hw_frame_index[line];
    uint16_t* const bg_row = frame_background_index[line];
    const auto output = [&](int k) {
        index_row[d - 3 + k] = static_cast<uint16_t>(emph | ((out >> (8 * k)) & 0xFF));
        bg_row[d - 3 + k] = static_cast<uint16_t>(emph | ((bg_out >> (8 * k)) & 0xFF));
    };
#if defined(__SSE2__)
    if (n >= 3 && d >= 3 && d - 3 + 8 <= 256) {
        const __m128i e = _mm_set1_epi16(static_cast<short>(emph));
        const __m128i bytes = _mm_set_epi64x(static_cast<long long>(bg_out), static_cast<long long>(out));
        const __m128i zero = _mm_setzero_si128();
        const __m128i take = _mm_cmpgt_epi16(_mm_set1_epi16(n), _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7));
        const auto blend = [&](uint16_t* at, __m128i fresh) {
            const __m128i was = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(at),
                             _mm_or_si128(_mm_and_si128(take, fresh), _mm_andnot_si128(take, was)));
        };
        blend(&index_row[d - 3], _mm_or_si128(_mm_unpacklo_epi8(bytes, zero), e));
        blend(&bg_row[d - 3], _mm_or_si128(_mm_unpackhi_epi8(bytes, zero), e));
    } else
#endif
    if (d >= 3) {
#pragma GCC unroll 8
        for (int k = 0; k < n; ++k) output(k);
    } else {
        // Dots before 4 output nothing.
        for (int k = 3 - d; k < n; ++k) output(k);
    }
    // The pipelines after the n dots: the newest four of the old dots and
    // the new ones.
    const auto last_four = [](uint64_t old_w, uint64_t fresh) {
        return static_cast<uint32_t>(n > 4 ? fresh >> (8 * (n - 4)) : (old_w | (fresh << 32)) >> (8 * n));
    };
    pipe = __builtin_bswap32(last_four(old, colours));
    bg_pipe = __builtin_bswap32(last_four(old_bg, colours));
    std::memcpy(p.color, &pipe, 4);
    std::memcpy(ppu_background_color, &bg_pipe, 4);
}

// Background colours of whole tiles for a run of groups: entry [a][q]
// holds, first pixel in byte 0, the four pixels whose two-bit values are
// q's bit pairs from the top down, in attribute a's palette; each byte is
// the colour, with bit 7 set where the pixel is opaque.
struct TileColours {
    uint32_t quads[4][256];
};

// Bit k of the index in bit 2k: a plane's pixels spread apart, so that the
// other plane's fit between them.
inline constexpr auto kSpreadPairs = [] {
    std::array<uint16_t, 256> t{};
    for (int x = 0; x < 256; ++x)
        for (int k = 0; k < 8; ++k) t[x] = static_cast<uint16_t>(t[x] | ((x >> k) & 1) << (2 * k));
    return t;
}();

// The eight pixels of a fetched tile (first pixel in byte 0) as
// TileColours gives them: both planes and its attribute bits.
inline uint64_t tile_word(const TileColours& t, uint8_t lo, uint8_t hi, uint8_t attribute) {
    const uint32_t* q = t.quads[attribute & 3];
    const uint32_t pixels = kSpreadPairs[lo] | kSpreadPairs[hi] << 1;  // first pixel in bits 14-15
    return q[pixels >> 8] | static_cast<uint64_t>(q[pixels & 0xFF]) << 32;
}

// The same for a tile whose attribute bits may differ from pixel to pixel
// (the attribute shifters' bytes al and ah, first pixel in bit 7).
inline uint64_t tile_word_any(const SpanContext& c, uint8_t lo, uint8_t hi, uint8_t al, uint8_t ah) {
    const uint32_t opaque = lo | hi;
    const uint64_t pix = kSpreadBits[lo] | (kSpreadBits[hi] << 1) | (kSpreadBits[al & opaque] << 2) |
                         (kSpreadBits[ah & opaque] << 3);
    const uint64_t pairs_at = pix | (pix >> 4);
    uint64_t w = kSpreadBits[opaque] << 7;
    for (int j = 0; j < 8; j += 2) w |= static_cast<uint64_t>(c.pairs[(pairs_at >> (8 * j)) & 0xFF]) << (8 * j);
    return w;
}

}  // namespace ppu_span
