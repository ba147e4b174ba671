// Pieces shared between the PPU source files; not part of the public API.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "cart/hw_cart.h"
#include "machine/hw_bus.h"
#include "ppu/ppu.h"

// Test switch: never take the quiet paths.
extern uint8_t ppu_quiet_disabled;
// Background-only colour pipeline, parallel to ppu.color.
alignas(4) extern uint8_t ppu_background_color[4];

// Both colour pipelines move one step: [3] <- [2] <- [1] <- [0], [0] kept.
// Four bytes as one little-endian word.
inline void ppu_shift_colors() {
    static_assert(std::endian::native == std::endian::little);
    uint32_t c, b;
    std::memcpy(&c, ppu.color, 4);
    std::memcpy(&b, ppu_background_color, 4);
    c = (c << 8) | (c & 0xFF);
    b = (b << 8) | (b & 0xFF);
    std::memcpy(ppu.color, &c, 4);
    std::memcpy(ppu_background_color, &b, 4);
}

constexpr uint64_t kPpuIoDecayDots = 1786830;
constexpr uint64_t kPpuNoDeadline = ~0ull;

inline bool ppu_rendering() { return (ppu.show_bg | ppu.show_spr) != 0; }
inline bool ppu_sprite_line(int line) { return line < 240 || line == 261; }

// Palette index of the colour `v` points at (entries 0/4/8/12 shared by
// both halves); 0 when `v` is outside the palette area.
inline uint8_t ppu_pointed_palette_index(uint16_t v) {
    if ((v & 0x3F00) != 0x3F00) return 0;
    return static_cast<uint8_t>(v & ((v & 3) ? 0x1F : 0x0C));
}

// Vertical step of `v` at dot 256 (or of the access chain while rendering).
inline void ppu_v_vertical_step() {
    ZizPpu& p = ppu;
    if (p.copy_v) {
        p.v = static_cast<uint16_t>(p.w2006_value & p.w2006_old_v & 0x7FFF);
        return;
    }
    uint16_t v = p.v;
    if ((v & 0x7000) != 0x7000) {
        v = static_cast<uint16_t>(v + 0x1000);
    } else {
        v &= 0x0FFF;
        uint16_t y = (v >> 5) & 31;
        if (y == 29) {
            y = 0;
            v ^= 0x0800;
        } else if (y == 31) {
            y = 0;
        } else {
            ++y;
        }
        v = static_cast<uint16_t>((v & ~0x03E0) | (y << 5));
    }
    p.v = v & 0x7FFF;
}

// A $2005 byte reaching `t` (and fine X); which half depends on the write
// toggle, which the caller flips when the write is complete.
inline void ppu_apply_2005(uint8_t value) {
    ZizPpu& p = ppu;
    if (p.addr_latch == 0) {
        p.fine_x = value & 7;
        p.t = static_cast<uint16_t>((p.t & 0x7FE0) | (value >> 3));
    } else {
        p.t = static_cast<uint16_t>((p.t & 0x0C1F) | ((value & 7) << 12) | ((value >> 3) << 5));
    }
}

// Secondary-OAM address step: wraps at 32 and marks secondary OAM full.
inline void ppu_oam2_step() {
    ZizPpu& p = ppu;
    if (++p.oam2_addr >= 32) {
        p.oam2_addr = 0;
        p.oam2_full = 1;
    }
}

// I/O latch decay (ppu_regs.cpp).
void ppu_io_renew(uint8_t mask);
void ppu_io_decay_expire();

// One dot of the I/O latch decay clock; runs only while some bit is set.
// A $2002 read clears the vertical-blank flag on the next dot.
inline void take_read2002(ZizPpu& p) {
    if (p.read2002) {
        p.read2002 = 0;
        p.vblank = 0;
    }
}

inline void ppu_io_decay_step() {
    ZizPpu& p = ppu;
    if (p.io_bus == 0) return;
    if (++p.io_decay_clock == p.io_decay_next) ppu_io_decay_expire();
}

// v after the coarse X step of a tile fetch: the next column, across to
// the other horizontal nametable after column 31.
inline uint16_t ppu_coarse_x_step(uint16_t v) {
    return (v & 0x1F) == 0x1F ? static_cast<uint16_t>((v & 0x7FE0) ^ 0x400) : static_cast<uint16_t>((v + 1) & 0x7FFF);
}

// Commit of the fetched bytes (half dot).
inline void ppu_commit() {
    ZizPpu& p = ppu;
    const uint8_t c = p.commit;
    if (c & 1) {
        const uint8_t b = (p.dot >= 256 && p.dot <= 320) ? p.load_tile : static_cast<uint8_t>(p.vbus);
        p.par_chr = static_cast<uint16_t>((p.par_chr & 0x100F) | (b << 4));
    }
    if (c & 2) p.attribute = static_cast<uint8_t>((p.fetch_data >> (p.v & 2) >> ((p.v >> 4) & 4)) & 3);
    if (c & 4) p.lo_plane = p.fetch_data;
    if (c & 8) {
        p.hi_plane = p.fetch_data;
        p.bg_lo = static_cast<uint16_t>((p.bg_lo & 0xFF00) | p.lo_plane);
        p.bg_hi = static_cast<uint16_t>((p.bg_hi & 0xFF00) | p.hi_plane);
        p.attr_latch = p.attribute;
        p.v = ppu_coarse_x_step(p.v);
    }
    p.commit = 0;
}

// bg_lo, bg_hi, attr_lo and attr_hi shift left as one little-endian word;
// bg_hi fills with 1, the attribute shifters with the latched bits.
inline void ppu_bg_shift() {
    static_assert(offsetof(ZizPpu, bg_hi) == offsetof(ZizPpu, bg_lo) + 2);
    static_assert(offsetof(ZizPpu, attr_lo) == offsetof(ZizPpu, bg_lo) + 4);
    static_assert(offsetof(ZizPpu, attr_hi) == offsetof(ZizPpu, bg_lo) + 6);
    ZizPpu& p = ppu;
    uint64_t w;
    std::memcpy(&w, &p.bg_lo, 8);
    const uint64_t a = p.attr_latch;
    w = ((w << 1) & 0xFFFEFFFEFFFEFFFEull) | (1ull << 16) | ((a & 1) << 32) | ((a & 2) << 47);
    std::memcpy(&p.bg_lo, &w, 8);
}

// Rendering (ppu_render.cpp).
// CIRAM page (0 or $400) of a nametable address.
inline uint16_t ppu_nt_page(uint16_t vbus) {
    if (hw_board.caps & kBoardNtPage) return hw_cart_nt_a10(vbus);
    if (hw_cart.header.four_screen) return vbus & 0x0C00;
    switch (hw_cart.mirroring) {
        case 0: return (vbus >> 1) & 0x400;
        case 1: return vbus & 0x400;
        case 3: return 0x400;
        default: return 0;
    }
}
void ppu_store_write_data();
void ppu_render_dot(int line, int dot);
// ppu_render_dot for dots 3-340 of lines 0-239 / 261 while rendering and
// quiet (see hw_sched.ppu_quiet).
void ppu_render_dot_quiet(int line, int dot);
// The same for dot 0 (the pattern address set-up of the line's first tile).
void ppu_render_dot0_quiet(int line);

// The sprite and picture side of a dot on lines 0-239 / 261 with rendering
// off, quiet (dots 3-340 after the advance).
void ppu_idle_dot_quiet(int line, int dot);
// The same for the n dots after ppu.dot (up to 339) when they only repeat
// the dot before (see ppu_blank_span_quiet); ppu.dot is left as it is.
void ppu_idle_dots_quiet(int line, uint32_t n);

// Master tick and hw.cycles value of an owed PPU step; tick 0 belongs to
// the next CPU cycle.
struct PpuClock {
    uint64_t first_cycles;  // hw.cycles during master tick 0 of the count
    uint64_t ticks;         // master ticks since then
    // The next tick 0 whose look of the board at the PPU (ppu_sample) is
    // owed; UINT64_MAX for a board without one.
    uint64_t sample_at = UINT64_MAX;
    PpuClock(uint32_t first_tick, uint64_t cycles) : first_cycles(cycles), ticks(first_tick) {}
    void advance(uint32_t n) { ticks += n; }
    uint64_t cycles() const { return first_cycles + ticks / 12; }
    uint32_t tick() const { return static_cast<uint32_t>(ticks % 12); }
    // Before the dot at the clock's tick: the board's look at tick 0 of a
    // CPU cycle that began since the last dot (one at most: a cycle is
    // three dots), which sees what that dot left.
    void sample_before_dot() {
        if (ticks >= sample_at) [[unlikely]] {
            sample_at += 12;
            hw_board.row->ppu_sample();
        }
    }
};

// Half-dot steps 1-3: background shift, secondary-OAM address reset, commit.
// `fetching`: rendering on a rendering line.
inline void ppu_half_dot_fetch_side(ZizPpu& p, bool fetching) {
    const uint16_t dot = p.dot;
    if (fetching && (static_cast<uint16_t>(dot - 1) <= 256 || static_cast<uint16_t>(dot - 321) <= 15)) ppu_bg_shift();
    if (p.oam2_reset && --p.oam2_reset == 0) {
        p.oam2_addr = 0;
        p.oam2_full = 0;
    }
    if (p.commit) ppu_commit();
}

// The strobes and latches of a quiet rendering dot, after the advance.
inline void ppu_render_latches_quiet(ZizPpu& p, int dot) {
    p.overflow_late = p.overflow;
    const bool odd = dot & 1;
    p.rd = !odd;
    hw_cart_ppu_rd(!odd);
    p.ale = odd;
    p.oam_latch = p.oam_buffer;
    if (p.oam2_reset) --p.oam2_reset;
}

// The sprite-0 hit pipeline's half-dot step.
inline void ppu_s0hit_pipeline(ZizPpu& p) {
    p.s0hit_late = p.s0hit;
    if (p.s0hit_pending2) {
        p.s0hit_pending2 = 0;
        p.s0hit = 1;
    }
    if (p.s0hit_pending1) {
        p.s0hit_pending1 = 0;
        p.s0hit_pending2 = 1;
    }
}

// Three or more half-dot steps of the sprite-0 hit pipeline with no new
// hit: it settles.
inline void ppu_s0hit_pipeline_settle(ZizPpu& p) {
    p.s0hit_late = p.s0hit;
    if (p.s0hit_pending1 | p.s0hit_pending2) {
        p.s0hit_late = 1;
        p.s0hit = 1;
        p.s0hit_pending1 = 0;
        p.s0hit_pending2 = 0;
    }
}

// Scroll updates of a quiet rendering dot, decided before the advance
// from d: vertical step at 256, horizontal copy at 257, vertical copy at
// 280-304 of the pre-render line.
inline void ppu_scroll_updates_quiet(int line, int d) {
    ZizPpu& p = ppu;
    if (static_cast<uint16_t>(d - 256) <= 48) [[unlikely]] {
        if (d == 256) {
            ppu_v_vertical_step();
        } else if (d == 257) {
            p.v = static_cast<uint16_t>((p.v & 0x7BE0) | (p.t & 0x041F));
        } else if (line == 261 && d >= 280) {
            p.v = static_cast<uint16_t>((p.v & 0x041F) | (p.t & 0x7BE0));
        }
    }
}

// The bulk paths the cartridge allows a span of settled dots, decided from
// its capability bits alone (the PPU's own state decides the rest where the
// span starts). `watched`: the board watches the PPU address bus.
enum : uint32_t {
    // Whole tile groups, sprite slots and blank-dot runs in one step, with
    // the watch called only where A12 changes.
    kPpuSpanGroups = 1u << 0,
    // Group fetches read through fixed 1 KB pages: the board neither
    // supplies the bytes nor re-banks them as the fetches go.
    kPpuSpanFixedPages = 1u << 1,
};
inline uint32_t ppu_span_paths(bool watched) {
    const uint32_t caps = hw_board.caps;
    // A fetch latch must see every dot's read strobe, a watch of every
    // address every dot's address, and a board's look at the PPU each CPU
    // cycle the dot it comes after.
    if ((caps & (kBoardFetchLatches | kBoardPpuSample)) || (watched && !(caps & kBoardWatchA12Edges))) return 0;
    uint32_t paths = kPpuSpanGroups;
    if (!(caps & (kBoardNtRouted | kBoardPatternReads)) && (!watched || (caps & kBoardWatchCountsOnly)))
        paths |= kPpuSpanFixedPages;
    return paths;
}

// Where a line start of a board that follows the fetches can fall: from
// this many dots before a line's dot 0 to this dot of the line (the three
// reads of one nametable address that end a line, and the next read).
constexpr int32_t kPpuLineStartBefore = 8;
constexpr int32_t kPpuLineStartAfter = 12;

// Bulk spans (ppu_span.cpp; the blank one in ppu.cpp).
// Dots d+1 .. end of a rendering line (2 <= d < end <= 339), each followed
// by its half dot, in the settled state with vset and vblank_pending 0:
// exactly what ppu_dot and ppu_half_dot do there, without their dispatch.
// With `clock` (the cartridge watches the address bus) each dot's watch
// call sees its own hw.cycles, and the clock moves on with the dots.
void ppu_render_span_quiet(int line, int d, int end, PpuClock* clock);
// The same with the scroll registers' delays in flight (hw_sched.ppu_quiet clear);
// it stops before a dot whose $2006 copy arms the palette corruption
// (ppu.dot says where).
void ppu_render_span_scrolling(int line, int d, int end, PpuClock* clock);

// Dots d+1 .. end (2 <= d < end <= 339) of a line without background
// fetches, each followed by its half dot, as ppu_render_span_quiet: lines
// 240-260, or lines 0-239 / 261 with rendering off.
void ppu_blank_span_quiet(int line, int d, int end, PpuClock* clock);

// Pattern address of the sprite being fetched; bit 3 selects the plane.
inline uint16_t ppu_sprite_pattern_addr(bool high_plane) {
    const ZizPpu& p = ppu;
    unsigned r = p.sprite_row & 7;
    if (p.load_attr & 0x80) r ^= 7;
    unsigned a;
    if (p.sprite16) {
        a = ((p.load_tile & 1u) << 12) | (p.par_chr & 0x0FE8u) |
            (((p.sprite_row & 8u) << 1) ^ ((p.load_attr >> 7) << 4u)) | r;
    } else {
        a = (static_cast<unsigned>(p.sprite_table) << 12) | (p.par_chr & 0x0FF8u) | r;
    }
    a &= ~8u;
    if (high_plane) a |= 8u;
    return static_cast<uint16_t>(a);
}

constexpr uint8_t ppu_reverse_bits(uint8_t b) {
    b = static_cast<uint8_t>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
    b = static_cast<uint8_t>((b & 0xCC) >> 2 | (b & 0x33) << 2);
    b = static_cast<uint8_t>((b & 0xAA) >> 1 | (b & 0x55) << 1);
    return b;
}

// Bit i set where sprite i's Y puts it on `line` (line - y < h, no borrow).
inline uint64_t sprites_on_line(const uint8_t* oam, int line, int h) {
#if defined(__SSE2__)
    const __m128i low = _mm_set1_epi32(0xFF);
    const __m128i l = _mm_set1_epi8(static_cast<char>(line));
    const __m128i top = _mm_set1_epi8(static_cast<char>(h - 1));
    const __m128i zero = _mm_setzero_si128();
    uint64_t mask = 0;
    for (int q = 0; q < 4; ++q) {
        const auto ys = [&](int k) {
            return _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(oam + 64 * q + 16 * k)), low);
        };
        const __m128i y = _mm_packus_epi16(_mm_packs_epi32(ys(0), ys(1)), _mm_packs_epi32(ys(2), ys(3)));
        const __m128i above = _mm_cmpeq_epi8(_mm_subs_epu8(y, l), zero);                       // y <= line
        const __m128i near = _mm_cmpeq_epi8(_mm_subs_epu8(_mm_sub_epi8(l, y), top), zero);  // line - y < h
        mask |= static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(_mm_and_si128(above, near)))) << (16 * q);
    }
    return mask;
#else
    uint64_t mask = 0;
    for (int i = 0; i < 64; ++i)
        if (static_cast<uint16_t>(line - oam[4 * i]) < h) mask |= 1ull << i;
    return mask;
#endif
}

// CHR buffer index of pattern address `a` as the board maps it now, or -1
// where no CHR byte sits behind it.
int64_t ppu_chr_index(uint16_t a);

// Sprite evaluation, sprite fetches and OAM corruption (ppu_sprites.cpp).
void ppu_sprite_dot(int line, int dot);
// ppu_sprite_dot under the same conditions as ppu_render_dot_quiet.
void ppu_sprite_dot_quiet(int line, int dot);
