// Bulk paths of the PPU: whole spans of settled rendering dots between two
// observations, run as tile groups and sprite slots from the latched state
// instead of dot by dot. Every span leaves the record exactly as the dot
// machine (ppu.cpp, ppu_render.cpp, ppu_sprites.cpp) would. This file sets
// a span up and runs it range of dots by range of dots; the tile groups
// are in ppu_span_background.cpp, the sprite side and the sprite slots in
// ppu_span_sprites.cpp.
#include <cstring>

#include "ppu/ppu_span_parts.h"

using namespace ppu_span;

namespace {

// Dots 1-256 while no sprite shifter holds a pixel: the composition has no
// sprite to pick (the pixel is the background's) and the shifters would
// only count their x counters down, which the caller does afterwards (see
// ppu_count_sprites_down). Otherwise as compose_pixel<true> and output_pixel.
inline void render_dot_quiet_no_sprites(int line, int dot, const SpanLook& look) {
    ZizPpu& p = ppu;
    ppu_bg_fetch_step<true>((dot - 1) & 7);
    if (line >= 240) return;
    uint8_t pix = 0;
    uint8_t pal = 0;
    if (dot >= look.bg_from) {
        const int fx = p.fine_x & 7;
        pix = static_cast<uint8_t>(((p.bg_lo >> (15 - fx)) & 1) | (((p.bg_hi >> (15 - fx)) & 1) << 1));
        if (pix) pal = static_cast<uint8_t>(((p.attr_lo >> (7 - fx)) & 1) | (((p.attr_hi >> (7 - fx)) & 1) << 1));
    }
    hw_frame_bg[line][dot - 1] = pix != 0;
    const uint8_t colour = p.palette[pal * 4 + pix] & 0x3F;
    ppu_background_color[0] = colour;
    p.color[0] = colour;
    if (dot >= 4) {
        const int x = dot - 4;
        hw_frame_index[line][x] = static_cast<uint16_t>(look.emph | (p.color[3] & look.grey_mask));
        frame_background_index[line][x] = static_cast<uint16_t>(look.emph | (ppu_background_color[3] & look.grey_mask));
    }
}

// One dot and its half dot of ppu_render_span_quiet; d is the dot before
// the advance. kScroll: with the scroll registers' delays, for a dot one
// of them acts on.
template <bool kScroll = false>
[[gnu::always_inline]] inline void span_dot(int line, int d, SpanContext& c) {
    ZizPpu& p = ppu;
    if (c.clock) c.clock->sample_before_dot();
    // The dot.
    if constexpr (kScroll) ppu_scroll_delay_2005(p);
    ppu_scroll_updates_quiet(line, d);
    const int dot = d + 1;
    p.dot = static_cast<uint16_t>(dot);
    ppu_render_latches_quiet(p, dot);
    if constexpr (kScroll) ppu_scroll_delay_2006(p, line, dot);
    ppu_sprite_dot_quiet(line, dot);
    ppu_shift_colors();
    if (dot <= 256 && c.no_sprite_pixels) {
        render_dot_quiet_no_sprites(line, dot, c.look);
        ++c.counted;
    } else {
        flush_counted(c);
        ppu_render_dot_quiet(line, dot);
    }
    if (c.decay_per_dot) ppu_io_decay_step();
    span_watch(c, p.vbus);
    // The half dot.
    ppu_half_dot_fetch_side(p, true);
    p.oam_buffer = p.oam_buffer_in;
    ppu_s0hit_pipeline(p);
    p.ale = 0;
    p.wr = 0;
}

// The dots of the span that fall in kFirst..kLast (after the advance), so
// that each range's dot dispatch folds away.
template <int kFirst, int kLast>
[[gnu::always_inline]] inline void span_segment(int line, int& d, int end, SpanContext& c) {
    const int stop = end < kLast ? end : kLast;
    while (d < stop) {
        if (d + 1 < kFirst || d + 1 > kLast) __builtin_unreachable();
        if constexpr (kLast <= 256) {
            if (c.groups) {
                const int tile_end = (d & ~7) + 8;
                if ((d & 7) == 0 && tile_end <= stop) {
                    // A run of whole groups: the sprite side of all of them
                    // first, then each group's pixels and fetches.
                    const int run_end = stop & ~7;
                    sprite_side_run(ppu, line, d + 1, run_end);
                    span_groups(line, d, run_end, c);
                    d = run_end;
                } else {
                    const int e = tile_end < stop ? tile_end : stop;
                    span_group_part(line, d, e, c);
                    d = e;
                }
                continue;
            }
        } else if constexpr (kFirst == 257) {
            if (c.groups && (d & 7) == 0 && d + 8 <= stop && ppu.oam2_reset == 0) {
                span_sprite_slot(line, d, c);
                d += 8;
                continue;
            }
            if (c.groups && (ppu.oam2_reset | ppu.commit) == 0) {
                // A span that starts or ends inside the slot.
                const int slot_end = (d & ~7) + 8;
                const int e = slot_end < stop ? slot_end : stop;
                if (d < 264) span_slot_part<true>(line, d, e, c);
                else span_slot_part<false>(line, d, e, c);
                d = e;
                continue;
            }
        } else if constexpr (kFirst == 321) {
            if (c.groups && (d & 7) == 0 && d + 8 <= stop && ppu.oam2_reset == 0) {
                span_group_next_tile(d, c);
                d += 8;
                continue;
            }
        }
        span_dot(line, d, c);
        ++d;
    }
}

// Dots d+1 .. end of a span with no scroll delay acting on them, through
// the segments in turn.
[[gnu::always_inline]] inline void span_segments(int line, int& d, int end, SpanContext& c) {
    span_segment<3, 64>(line, d, end, c);
    span_segment<65, 256>(line, d, end, c);
    span_segment<257, 320>(line, d, end, c);
    span_segment<321, 336>(line, d, end, c);
    span_segment<337, 339>(line, d, end, c);
}

// The span's settings that stay fixed through it.
[[gnu::always_inline]] inline void span_setup(SpanContext& c, int line, int d, int end, PpuClock* clock) {
    ZizPpu& p = ppu;
    c.clock = clock;
    // vset and vblank_pending are 0 on these lines, so the vertical-blank
    // pipeline settles on its first step.
    p.vset_latch1 = 1;
    p.vset_latch2 = 0;
    take_read2002(p);
    p.blnk_latch = 0;
    p.pal_enable = 0;
    // The I/O latch decay clock runs dot by dot only where it may expire.
    c.decay_per_dot = p.io_bus != 0 && p.io_decay_next - p.io_decay_clock <= static_cast<uint64_t>(end - d);
    // Without a sprite pixel in the shifters (they only fill at dots
    // 257-320) the x counters are stepped in one go.
    uint64_t lo, hi;
    std::memcpy(&lo, p.spr_lo, 8);
    std::memcpy(&hi, p.spr_hi, 8);
    c.no_sprite_pixels = (lo | hi) == 0;
    c.look = span_look();
    // Groups leave out the per-dot decay and /RD calls, and run the address
    // watch after the sprite side and pixels: only where that changes nothing.
    const uint32_t paths = ppu_span_paths(clock && hw_cart.a12_watch);
    c.edges_only = hw_cart_watch_a12_edges_only();
    c.watched = clock && hw_cart.a12_watch;
    c.groups = line < 240 && !c.decay_per_dot && (paths & kPpuSpanGroups);
    c.fixed_allowed = c.groups && (paths & kPpuSpanFixedPages);
    c.pairs = background_pairs(p.palette);
}



}  // namespace

// Runs of dots no scroll delay acts on, each but the last followed by the
// dot one acts on. Such a dot changes t, fine X or v, which every group
// reads from the record as it starts, and nothing the context holds.
[[gnu::flatten]] void ppu_render_span_scrolling(int line, int d, int end, PpuClock* clock) {
    ZizPpu& p = ppu;
    SpanContext c{};
    span_setup(c, line, d, end, clock);
    const int first = d;
    for (;;) {
        const uint32_t free = ppu_scroll_delay_free_dots(p, d);
        const int stop = free < static_cast<uint32_t>(end - d) ? d + static_cast<int>(free) : end;
        // The copy flag drops on the run's first dot, before any vertical
        // step of the run reads it.
        ppu_scroll_delays_pass(p, static_cast<uint32_t>(stop - d));
        span_segments(line, d, stop, c);
        if (d == end || ppu_scroll_delay_arms_corruption(p)) break;
        span_dot<true>(line, d, c);
        ++d;
    }
    flush_counted(c);
    if (p.io_bus != 0 && !c.decay_per_dot) p.io_decay_clock += static_cast<uint64_t>(d - first);
}

[[gnu::flatten]] void ppu_render_span_quiet(int line, int d, int end, PpuClock* clock) {
    ZizPpu& p = ppu;
    SpanContext c{};
    span_setup(c, line, d, end, clock);
    if (p.io_bus != 0 && !c.decay_per_dot) p.io_decay_clock += static_cast<uint64_t>(end - d);
    span_segments(line, d, end, c);
    flush_counted(c);
}
