// Parts the span files share (ppu_span.cpp sets a span up and runs it dot
// range by dot range, ppu_span_background.cpp runs the tile groups,
// ppu_span_sprites.cpp the sprite side and the sprite slots): the span's
// context, the address watch, the background state passed from group to
// group and what each file runs for the others. Not part of the public API.
#pragma once

#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "cart/hw_cart.h"
#include "machine/hw_bus.h"
#include "ppu/ppu.h"
#include "ppu/ppu_dot_parts.h"
#include "ppu/ppu_internal.h"

namespace ppu_span {

// Settings that stay fixed through a quiet span.
struct SpanLook {
    int bg_from;        // first dot showing the background (257: none)
    uint8_t grey_mask;  // output mask of the greyscale bit
    uint16_t emph;      // emphasis bits of the output index
};

inline SpanLook span_look() {
    const ZizPpu& p = ppu;
    SpanLook l;
    l.bg_from = !p.show_bg ? 257 : (p.show_bg8 ? 1 : 9);
    l.grey_mask = p.greyscale ? 0x30 : 0x3F;
    l.emph = static_cast<uint16_t>(p.emphasis << 6);
    return l;
}

struct SpanContext {
    bool decay_per_dot;
    bool no_sprite_pixels;
    bool groups;      // aligned 8-dot groups may run as one step (span_group)
    bool edges_only;  // the address watch only acts on an A12 change
    bool watched;     // the board watches the address bus (else the clock is for ppu_sample)
    SpanLook look;
    uint32_t counted;  // x-counter steps not yet applied
    PpuClock* clock;
    // Tile fetches of whole groups read through `page` (1 KB pages of
    // $0000-$2FFF): the board's mapping stays as it is for the span.
    bool fixed_reads;
    bool fixed_allowed;  // the board allows fixed pages (kPpuSpanFixedPages)
    bool pages_known;    // fixed_reads and page are set (span_fixed_reads)
    const uint8_t* const* page;
    // Background colours of two pixels at once: entry lo | hi << 4 holds
    // the colours of palette indices lo and hi (0-15) in its two bytes.
    const uint16_t* pairs;
};

// Applies the x-counter steps not yet applied: each counter runs down by
// that many dots, stopping at 0.
inline void flush_counted(SpanContext& c) {
    if (c.counted) {
#if defined(__SSE2__)
        const __m128i x = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(ppu.spr_x));
        const __m128i n = _mm_set1_epi8(static_cast<char>(c.counted < 255 ? c.counted : 255));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(ppu.spr_x), _mm_subs_epu8(x, n));
#else
        ppu_count_sprites_down(c.counted);
#endif
        c.counted = 0;
    }
}

// The fixed pages of the board's mapping as it stands, or null where the
// fetches must go through the board (worked out anew only when the mapping
// changed).
const uint8_t* const* memo_fixed_pages();

// Whether the span's group fetches read through fixed pages, worked out at
// its first group fetch: a span without one leaves the pages alone.
inline bool span_fixed_reads(SpanContext& c) {
    if (!c.pages_known) {
        c.page = c.fixed_allowed ? memo_fixed_pages() : nullptr;
        c.fixed_reads = c.page != nullptr;
        c.pages_known = true;
    }
    return c.fixed_reads;
}

// The address watch after a dot, with hw.cycles at the dot's cycle where
// the board looks.
[[gnu::always_inline]] inline void span_watch(SpanContext& c, uint16_t vbus) {
    if (!c.clock) return;
    if (c.watched && (!c.edges_only || ((vbus >> 12) & 1) != hw_cart.a12)) {
        hw.cycles = c.clock->cycles();
        hw_cart_ppu_addr_watched(vbus);
    }
    c.clock->advance(4);
}

// The address watch for `vb` at master tick `at` of the 8-dot group that
// starts where the clock stands; the clock itself does not move.
[[gnu::always_inline]] inline void span_watch_at(const SpanContext& c, uint16_t vb, uint32_t at) {
    hw.cycles = c.clock->first_cycles + (c.clock->ticks + at) / 12;
    hw_cart_ppu_addr_watched(vb);
}

// Background read of a group fetch: the address latch holds the low byte
// of `vb`, the read strobe is up, no write pulse.
inline uint8_t group_read(uint16_t vb) { return ppu_bus_byte<PpuStrobes::Read>(vb, vb); }

// The commit latch, dot counter and strobes as the last dot of a group
// (dot d+8, an even one) and its half dot leave them.
inline void group_end_strobes(ZizPpu& p, int d) {
    p.commit = 0;
    p.dot = static_cast<uint16_t>(d + 8);
    p.rd = 1;
    p.ale = 0;
    p.wr = 0;
}

// Eight dots that compose no pixel: both colour pipelines fill with their
// newest colour, and the sprite-0 hit pipeline runs on.
inline void group_without_pixels(ZizPpu& p) {
    std::memset(p.color + 1, p.color[0], 3);
    std::memset(ppu_background_color + 1, ppu_background_color[0], 3);
    ppu_s0hit_pipeline_settle(p);
}

// The background state that passes from one tile group to the next: the
// four shifters, v, the attribute latch and both colour pipelines (four
// bytes each, newest first, as the record keeps them). A run of whole groups
// keeps it in locals and writes the record once at the run's end; nothing
// the run calls looks at these fields in between.
struct GroupRegs {
    uint16_t bg_lo, bg_hi, attr_lo, attr_hi;
    uint16_t v;
    uint8_t attr_latch;
    uint32_t pipe;     // p.color
    uint32_t bg_pipe;  // ppu_background_color
    uint16_t pattern;  // low-plane address of the last tile fetched
};

inline GroupRegs group_regs_load(const ZizPpu& p) {
    GroupRegs r;
    r.bg_lo = p.bg_lo;
    r.bg_hi = p.bg_hi;
    r.attr_lo = p.attr_lo;
    r.attr_hi = p.attr_hi;
    r.v = p.v;
    r.attr_latch = p.attr_latch;
    std::memcpy(&r.pipe, p.color, 4);
    std::memcpy(&r.bg_pipe, ppu_background_color, 4);
    r.pattern = 0;
    return r;
}

inline void group_regs_store(ZizPpu& p, const GroupRegs& r) {
    p.bg_lo = r.bg_lo;
    p.bg_hi = r.bg_hi;
    p.attr_lo = r.attr_lo;
    p.attr_hi = r.attr_hi;
    p.v = r.v;
    p.attr_latch = r.attr_latch;
    std::memcpy(p.color, &r.pipe, 4);
    std::memcpy(ppu_background_color, &r.bg_pipe, 4);
}

// The fetch latches, bus and strobes as the last dot of the group d+1 ..
// d+8 leaves them, from the tile it fetched: its low-plane address, both
// planes and its attribute bits.
inline void group_fetch_latches(ZizPpu& p, uint16_t pattern, uint8_t lo, uint8_t hi, uint8_t attribute, int d) {
    p.par_chr = static_cast<uint16_t>(pattern | 8);
    p.octal_latch = static_cast<uint8_t>(pattern | 8);
    p.vbus = static_cast<uint16_t>((pattern & 0xFF00) | hi);
    p.fetch_data = hi;
    p.attribute = attribute;
    p.lo_plane = lo;
    p.hi_plane = hi;
    group_end_strobes(p, d);
}

// group_fetch_latches for the last tile a run of groups fetched, which it
// left in `r`.
inline void group_fetch_latches(ZizPpu& p, const GroupRegs& r, int d) {
    group_fetch_latches(p, r.pattern, static_cast<uint8_t>(r.bg_lo), static_cast<uint8_t>(r.bg_hi), r.attr_latch, d);
}

// ---------------------------------------------------------------------------
// Tile groups (ppu_span_background.cpp)

// The pair table of the background palette `palette` (SpanContext::pairs).
const uint16_t* background_pairs(const uint8_t* palette);

// Whole groups from d up to `end` (both multiples of 8) of a visible line,
// pixels and fetches; the caller runs their sprite side first.
void span_groups(int line, int d, int end, SpanContext& c);

// Dots d+1 .. e of a visible line inside one tile's fetch group, not the
// whole group, sprite side included.
void span_group_part(int line, int d, int e, SpanContext& c);

// Dots d+1 .. d+8 (d = 320 or 328): the fetch group of one of the next
// line's first two tiles, with the reset counter at rest.
void span_group_next_tile(int d, SpanContext& c);

// ---------------------------------------------------------------------------
// Sprite side and sprite slots (ppu_span_sprites.cpp)

// The sprite side of dots `dot` .. `end` of a visible line (dot odd, end
// even, end <= 256).
void sprite_side_run(ZizPpu& p, int line, int dot, int end);

// The sprite side of dots `dot` .. `last` (1 <= dot <= last <= 256).
void sprite_side_range(ZizPpu& p, int line, int dot, int last);

// Dots d+1 .. d+8 (256 <= d <= 312): sprite slot (d - 256) / 8 of a
// visible line, with the reset counter at rest.
void span_sprite_slot(int line, int d, SpanContext& c);

// Dots d+1 .. e of sprite slot (d - 256) / 8 of a visible line, where a
// span starts or ends inside the slot, with the reset counter at rest and
// no commit pending; kFirst: slot 0.
template <bool kFirst>
void span_slot_part(int line, int d, int e, SpanContext& c);

}  // namespace ppu_span
