// PPU dot machine: the dot and scanline clock, vertical blank, register
// delays and the $2007 access chains.
#include "ppu/ppu.h"

#include <initializer_list>

#include "cart/hw_cart.h"
#include "machine/hw_bus.h"
#include "ppu/ppu_dot_parts.h"
#include "ppu/ppu_internal.h"

ZizPpu ppu;

namespace {

// Dot and line advance with the line events of the new position.
inline void advance_and_line_events() {
    ZizPpu& p = ppu;
    if (++p.dot > 340) {
        p.dot = 0;
        if (++p.scanline > 261) p.scanline = 0;
        if (static_cast<int32_t>(p.scanline) == hw_observe_line) {
            hw_frame_done = 1;
            hw_observe_hit = 1;
        }
    }
    const uint16_t line = p.scanline;
    const uint16_t dot = p.dot;
    if (line >= 241) [[unlikely]] {
        if (line == 241) {
            if (dot == 0) {
                p.vblank_pending = 1;
            } else if (dot == 1) {
                hw_frame_end_hit = 1;
                hw_frame_done = 1;
            }
        } else if (line == 260 && dot == 340) {
            p.odd_frame ^= 1;
        } else if (line == 261 && dot == 1) {
            p.vblank = 0;
            p.s0hit = 0;
            p.s0hit_late = 0;
            p.overflow = 0;
            p.can_s0hit = 1;
        }
    }
    // Vertical-blank pipeline.
    p.vset_latch1 = p.vset == 0;
    if (p.vset && !p.vset_latch2) p.vblank = 1;
    take_read2002(p);
    p.overflow_late = p.overflow;
}

inline void access_chain_full(bool read_strobe, bool addr_latch) {
    ZizPpu& p = ppu;
    if (hw_sched.ppu_sm_rest) {
        p.rd = read_strobe;
        hw_cart_ppu_rd(read_strobe);
        p.ale = addr_latch;
        return;
    }
    p.rl[0] = p.rd_sr;
    p.rl[2] = !p.rl[1];
    p.rl[4] = !p.rl[3];
    p.pd_rb = p.rl[4] && !p.rl[2];
    p.rd_ale = p.rl[2] && !p.rl[4];
    p.rd = read_strobe || p.pd_rb;
    hw_cart_ppu_rd(p.rd != 0);
    p.wl[0] = p.wr_sr;
    p.wl[2] = !p.wl[1];
    p.wl[4] = !p.wl[3];
    p.wr_ale = p.wl[2] && !p.wl[4];
    p.tstep_latch = p.db_par;
    p.ale = p.rd_ale || p.wr_ale || addr_latch;
    if ((p.rd_ale || p.wr_ale) && !p.rd) {
        p.vbus = p.v;
        p.octal_latch = static_cast<uint8_t>(p.v);
    }
}

inline void access_chain_half() {
    ZizPpu& p = ppu;
    if (hw_sched.ppu_sm_rest) {
        p.ale = 0;
        p.wr = 0;
        return;
    }
    if (p.pd_rb || p.tstep_latch) {
        if (p.blnk_latch) {
            p.v = static_cast<uint16_t>((p.v + (p.inc32 ? 32 : 1)) & 0x7FFF);
        } else {
            ppu_v_vertical_step();
        }
    }
    p.ale = p.rd_ale || p.wr_ale;
    if (p.pd_rb) {
        p.read_buffer = vram_fetch();
        if (p.ale) p.octal_latch = static_cast<uint8_t>(p.vbus);
    }
    p.rl[1] = !p.rl[0];
    p.rl[3] = !p.rl[2];
    if (p.rl[2]) p.rd_sr = 0;
    p.wl[1] = !p.wl[0];
    p.wl[3] = !p.wl[2];
    if (p.wl[2]) p.wr_sr = 0;
    p.db_par = p.wl[2] && !p.wl[0];
    p.wr = p.db_par && !p.pal_enable;
    if (p.db_par) ppu_store_write_data();
    hw_sched.ppu_sm_rest = !(p.rd_sr | p.wr_sr | p.rl[0] | p.rl[2] | p.rl[4] | p.wl[0] | p.wl[2] | p.wl[4] | p.pd_rb |
                    p.rd_ale | p.wr_ale | p.db_par | p.tstep_latch) &&
                  p.rl[1] && p.rl[3] && p.wl[1] && p.wl[3];
}

inline void mask_delays(int line) {
    ZizPpu& p = ppu;
    if (p.w2001_delay && --p.w2001_delay == 0) {
        const uint8_t m = p.w2001_value;
        p.show_bg8 = (m >> 1) & 1;
        p.show_spr8 = (m >> 2) & 1;
        p.show_bg = p.instant_bg = (m >> 3) & 1;
        p.show_spr = p.instant_spr = (m >> 4) & 1;
    }
    if (p.w2001_oam_delay && --p.w2001_oam_delay == 0) {
        if (p.w2001_was_rendering && (p.w2001_value & 0x18) == 0 && ppu_sprite_line(line) && !p.oamc_pending)
            p.oamc_disabled = 1;
    }
    if (p.w2001_emph_delay && --p.w2001_emph_delay == 0) {
        p.greyscale = p.w2001_value & 1;
        p.emphasis = p.w2001_value >> 5;
    }
}

// The state allows the quiet paths but for the scroll registers' delays
// ($2005 and $2006 on their way to t and v), which the quiet dots can take
// with kScroll.
inline bool settled_but_scroll() {
    const ZizPpu& p = ppu;
    if (!hw_sched.ppu_sm_rest || ppu_quiet_disabled) return false;
    if (p.w2001_delay | p.w2001_emph_delay | p.w2001_oam_delay | p.oamc_disabled | p.oamc_disabled_now |
        p.oamc_reenabled | p.palc_disabled | p.palc_v_left)
        return false;
    // A pending OAM corruption waits for a sprite-line dot with rendering
    // on, which applies it; every dot before that leaves it alone. With
    // rendering off only a $2001 write (which clears hw_sched.ppu_quiet) can bring
    // that dot; on lines 240-260 the way to line 261 goes through the full
    // dots of the line change, so the one at 261/0 applies it.
    if (p.oamc_pending && ppu_rendering() && ppu_sprite_line(p.scanline)) return false;
    if (p.eval_bg != p.show_bg || p.eval_spr != p.show_spr || p.instant_bg != p.show_bg ||
        p.instant_spr != p.show_spr)
        return false;
    return p.render_count == (ppu_rendering() ? 5 : 0);
}

// The state after a full dot allows the quiet paths: see hw_sched.ppu_quiet.
inline bool settled() {
    const ZizPpu& p = ppu;
    return (p.w2005_delay | p.w2006_delay | p.copy_v) == 0 && settled_but_scroll();
}

// Whether the quiet paths may run at all: settled, or settled but for the
// scroll registers' delays, which they take along. hw_sched.ppu_quiet is
// never set while the quiet paths are switched off.
inline bool quiet_allowed() { return hw_sched.ppu_quiet || settled_but_scroll(); }

// The latches of a quiet dot with the rendering strobes down, after the
// advance.
inline void blank_latches_quiet(ZizPpu& p) {
    p.vset_latch1 = p.vset == 0;
    if (p.vset && !p.vset_latch2) p.vblank = 1;
    take_read2002(p);
    p.overflow_late = p.overflow;
    p.blnk_latch = 1;
    p.pal_enable = (p.vbus & 0x3F00) == 0x3F00;
    p.rd = 0;
    hw_cart_ppu_rd(false);
    p.ale = 0;
    p.oam_latch = p.oam_buffer;
    if (p.oam2_reset) --p.oam2_reset;
}

// Steps 3 and 8-19 of the full dot on lines 240-260 away from the line
// events (dots 2-339 after the advance), quiet.
template <bool kScroll>
inline void blank_dot_quiet() {
    ZizPpu& p = ppu;
    if (kScroll) ppu_scroll_delay_2005(p);
    ++p.dot;
    blank_latches_quiet(p);
    if (kScroll) ppu_scroll_delay_2006(p, p.scanline, p.dot);
    if (!ppu_rendering()) p.vbus = p.v;
    ppu_shift_colors();
    ppu_io_decay_step();
    if (hw_cart.a12_watch) hw_cart_ppu_addr_watch(p.vbus);
}

// The full dot on lines 0-239 / 261 while rendering, quiet, for dots 3-340
// after the advance. kScroll: with the scroll registers' delays.
template <bool kScroll>
inline void render_dot_quiet(int line, uint16_t d) {
    ZizPpu& p = ppu;
    if (kScroll) ppu_scroll_delay_2005(p);
    ppu_scroll_updates_quiet(line, d);
    const int dot = ++d;
    p.dot = d;
    p.vset_latch1 = p.vset == 0;
    if (p.vset && !p.vset_latch2) p.vblank = 1;
    take_read2002(p);
    p.blnk_latch = 0;
    p.pal_enable = 0;
    ppu_render_latches_quiet(p, dot);
    if (kScroll) ppu_scroll_delay_2006(p, line, dot);
    ppu_sprite_dot_quiet(line, dot);
    ppu_shift_colors();
    ppu_render_dot_quiet(line, dot);
    ppu_io_decay_step();
    if (hw_cart.a12_watch) hw_cart_ppu_addr_watch(p.vbus);
}

// The full dot on lines 0-239 / 261 while rendering, quiet, for dots 0-2
// after the advance, but dot 0 of line 0, where the odd-frame skip acts:
// the line change, the line capture and the line's first fetches.
inline void render_edge_dot_quiet() {
    ZizPpu& p = ppu;
    advance_and_line_events();
    const int line = p.scanline;
    const int dot = p.dot;
    if (dot == 2) {
        p.skipped_dot = 0;
    } else if (dot == 1 && line < 240) {
        capture_line(line);
    }
    p.blnk_latch = 0;
    p.pal_enable = 0;
    ppu_render_latches_quiet(p, dot);
    if (dot == 0) {
        if (!p.oam2_full) ppu_oam2_step();
    } else {
        ppu_sprite_dot_quiet(line, dot);
    }
    ppu_shift_colors();
    if (dot == 0)
        ppu_render_dot0_quiet(line);
    else
        ppu_render_dot_quiet(line, dot);
    ppu_io_decay_step();
    if (hw_cart.a12_watch) hw_cart_ppu_addr_watch(p.vbus);
}

// The full dot on lines 0-239 / 261 with rendering off, quiet, for dots 3-340
// after the advance.
template <bool kScroll>
inline void idle_dot_quiet(int line) {
    ZizPpu& p = ppu;
    if (kScroll) ppu_scroll_delay_2005(p);
    const int dot = ++p.dot;
    blank_latches_quiet(p);
    if (kScroll) ppu_scroll_delay_2006(p, line, dot);
    p.vbus = p.v;
    ppu_shift_colors();
    ppu_idle_dot_quiet(line, dot);
    ppu_io_decay_step();
    if (hw_cart.a12_watch) hw_cart_ppu_addr_watch(p.vbus);
}

// The quiet path a dot has, by where it stands and whether rendering is on.
enum class QuietPath : uint8_t { kNone, kRender, kEdge, kBlank, kIdle };

// The quiet path of the next dot; kNone where only the full dot will do.
// kScroll: with the scroll registers' delays, away from the line edges.
template <bool kScroll>
inline QuietPath quiet_path() {
    const ZizPpu& p = ppu;
    const uint16_t d = p.dot;
    const uint16_t line = p.scanline;
    if (ppu_rendering() && ppu_sprite_line(line)) {
        if (d >= 2 && d <= 339) {
            // The dot entering 261/340 decides the odd-frame skip: full path.
            if (line == 261 && d == 339) return QuietPath::kNone;
            return QuietPath::kRender;
        }
        if (kScroll) return QuietPath::kNone;
        // The next line's first dot where it is a rendering line other than
        // line 0 (240 and the skip are for the full path).
        if (d == 340 && line >= 239) return QuietPath::kNone;
        return QuietPath::kEdge;
    }
    if (line >= 240 && line <= 260 && d >= 2 && d <= 338) return QuietPath::kBlank;
    if (!ppu_rendering() && ppu_sprite_line(line) && d >= 2 && d <= 339 && !(line == 261 && d == 339))
        return QuietPath::kIdle;
    return QuietPath::kNone;
}

// Runs the next dot on `path` (not kNone), which quiet_path<kScroll> gave.
template <bool kScroll>
inline void run_quiet_path(QuietPath path) {
    const ZizPpu& p = ppu;
    switch (path) {
        case QuietPath::kRender: render_dot_quiet<kScroll>(p.scanline, p.dot); break;
        case QuietPath::kEdge: render_edge_dot_quiet(); break;
        case QuietPath::kBlank: blank_dot_quiet<kScroll>(); break;
        default: idle_dot_quiet<kScroll>(p.scanline); break;
    }
}

// Takes the quiet path when this dot has one.
template <bool kScroll>
inline bool quiet_dot() {
    const QuietPath path = quiet_path<kScroll>();
    if (path == QuietPath::kNone) return false;
    run_quiet_path<kScroll>(path);
    return true;
}

// The full dot: exact for every state.
[[gnu::noinline]] void full_dot() {
    ZizPpu& p = ppu;

    // 1. $2005 delay.
    ppu_scroll_delay_2005(p);

    // 2. Scroll updates, decided on the dot before it advances.
    bool rendering = ppu_rendering();
    const uint16_t d = p.dot;
    // Only dots 256, 257 and 280-304 move `v` here.
    if (static_cast<uint16_t>(d - 256) <= 48 && rendering && p.render_count && ppu_sprite_line(p.scanline)) {
        if (d == 256) {
            ppu_v_vertical_step();
        } else if (d == 257) {
            p.v = static_cast<uint16_t>((p.v & 0x7BE0) | (p.t & 0x041F));
        } else if (p.scanline == 261 && d >= 280 && d <= 304) {
            p.v = static_cast<uint16_t>((p.v & 0x041F) | (p.t & 0x7BE0));
        }
    }

    // 3. Advance, line events, vertical-blank pipeline.
    advance_and_line_events();
    const int line = p.scanline;

    // 4. Odd-frame skip and line capture. The skip is decided on entering
    // line 261 dot 340, from the show flags as dot 339 left them; the value
    // 2 in `skipped_dot` carries that decision to line 0 dot 0.
    if (line == 261 && p.dot == 340) p.skipped_dot = (p.odd_frame && rendering) ? 2 : 0;
    if (p.dot <= 2) [[unlikely]] {
        if (p.dot == 0 && line == 0 && p.skipped_dot == 2) {
            p.dot = 1;
            p.skipped_dot = 1;
        } else if (p.dot == 2) {
            p.skipped_dot = 0;
        }
        if (p.dot == 1 && line < 240) capture_line(line);
    }
    const int dot = p.dot;

    // 5. Evaluation copies (later in the dot at align 1).
    const uint8_t align = hw.align;
    if (align != 1) {
        p.eval_bg = p.show_bg;
        p.eval_spr = p.show_spr;
    }

    // 6. Blanking and the rendering strobes.
    const bool blank = !rendering || (line >= 240 && line <= 260);
    p.blnk_latch = blank;
    p.pal_enable = blank && (p.vbus & 0x3F00) == 0x3F00;
    const bool read_strobe = !blank && (dot & 1) == 0;
    const bool addr_strobe = !blank && (dot & 1) != 0;

    // 7. $2007 access chains.
    access_chain_full(read_strobe, addr_strobe);

    // 8-9. $2006 delay.
    p.oam_latch = p.oam_buffer;
    ppu_scroll_delay_2006(p, line, dot);

    // 10.
    if (p.oam2_reset) --p.oam2_reset;

    // 11. Sprite evaluation, fetches and OAM corruption.
    if (ppu_sprite_line(line)) ppu_sprite_dot(line, dot);

    // 12.
    if (align == 1) {
        p.eval_bg = p.show_bg;
        p.eval_spr = p.show_spr;
    }

    // 13.
    if (ppu_rendering()) {
        if (p.render_count <= 4) ++p.render_count;
    } else {
        p.render_count = 0;
        p.vbus = p.v;
    }

    // 14. $2001 delays.
    mask_delays(line);

    // 15.
    ppu_shift_colors();

    // 16. Background fetches, composition, sprite shifters, pixel output.
    if (ppu_sprite_line(line) || (line == 240 && dot == 0)) ppu_render_dot(line, dot);

    // 17. Read-buffer load of a $2007 read.
    if (p.pd_rb) {
        p.read_buffer = vram_fetch();
        if (p.ale) p.octal_latch = static_cast<uint8_t>(p.vbus);
    }

    // 18.
    ppu_io_decay_step();

    // 19.
    if (hw_cart.a12_watch) hw_cart_ppu_addr_watch(p.vbus);
}

}  // namespace

void ppu_dot() {
    if (hw_sched.ppu_quiet) {
        if (quiet_dot<false>()) return;
        full_dot();
        return;
    }
    // After a register access: where only the scroll registers' delays are
    // in flight, the quiet dot takes them.
    if (settled_but_scroll() && !ppu_scroll_delay_arms_corruption(ppu) && quiet_dot<true>()) {
        // A quiet dot leaves what settled_but_scroll() reads as it was: it
        // runs no access chain and no $2001 delay, touches no corruption
        // state, and its copy of t into v arms no palette corruption (that
        // dot is a full one). Only the delays decide.
        const ZizPpu& p = ppu;
        hw_sched.ppu_quiet = (p.w2005_delay | p.w2006_delay | p.copy_v) == 0;
        return;
    }
    full_dot();
    hw_sched.ppu_quiet = settled();
}

namespace {

// Half-dot step 5: the vertical-blank and sprite-0 pipelines.
inline void half_dot_pipelines(ZizPpu& p) {
    p.vset = p.vblank_pending;
    p.vblank_pending = 0;
    p.vset_latch2 = !p.vset_latch1;
    ppu_s0hit_pipeline(p);
}

// The half dot in the settled state: no access chain in flight and the eval
// copies equal the show flags.
inline void quiet_half_dot(ZizPpu& p, bool rendering) {
    ppu_half_dot_fetch_side(p, rendering && ppu_sprite_line(p.scanline));
    if (rendering) p.oam_buffer = p.oam_buffer_in;
    half_dot_pipelines(p);
    p.ale = 0;
    p.wr = 0;
}

// How many of the next dots, up to `room`, are line-edge dots of a settled
// rendering line that ppu_dot would run quiet: dots 340, 0, 1 and 2, but for
// the change to lines 240 and 0 (the full path's). With the scroll
// registers' delays in flight, only those no delay acts on. `allowed`:
// quiet_allowed() as it stands.
inline uint32_t line_edge_dots(uint32_t room, bool allowed) {
    const ZizPpu& p = ppu;
    const int d = p.dot;
    if (ppu_quiet_disabled || (d >= 2 && d < 339) || !ppu_rendering()) return 0;
    const int line = p.scanline;
    if (!ppu_sprite_line(line)) return 0;
    uint32_t n;
    if (d == 339)
        n = line == 261 ? 0 : line == 239 ? 1 : 4;
    else if (d == 340)
        n = line >= 239 ? 0 : 3;
    else
        n = static_cast<uint32_t>(2 - d);
    if (!hw_sched.ppu_quiet) {
        if (!allowed) return 0;
        const uint32_t free = ppu_scroll_delay_free_dots(p, d);
        if (free < n) n = free;
    }
    return n < room ? n : room;
}

// n line-edge dots (see line_edge_dots), each followed by its half dot.
// `clock` as for ppu_render_span_quiet.
inline void line_edge_quiet(uint32_t n, PpuClock* clock) {
    ZizPpu& p = ppu;
    for (; n; --n) {
        if (clock) {
            clock->sample_before_dot();
            hw.cycles = clock->cycles();
        }
        if (p.dot == 339)
            render_dot_quiet<false>(p.scanline, 339);
        else
            render_edge_dot_quiet();
        if (clock) clock->advance(4);
        quiet_half_dot(p, true);
    }
}

}  // namespace

PpuPlan ppu_plan(uint32_t room) {
    const ZizPpu& p = ppu;
    const int d = p.dot;
    const bool quiet = hw_sched.ppu_quiet;
    const bool allowed = quiet_allowed();
    if (allowed && d >= 2 && d < 338) {
        // Away from the line edges a settled line runs as one span: with
        // fetches (rendering on a rendering line, the vertical-blank
        // pipeline at rest) or without (every other line). The scroll
        // registers' delays run in it too.
        const bool fetching = ppu_rendering() && ppu_sprite_line(p.scanline);
        if (!fetching || (p.vset | p.vblank_pending) == 0) {
            const uint32_t most = static_cast<uint32_t>(339 - d);
            const uint32_t n = room < most ? room : most;
            const PpuRun run = !fetching ? PpuRun::kBlankSpan : quiet ? PpuRun::kSpan : PpuRun::kScrollingSpan;
            return {run, n, 0};
        }
    }
    if (const uint32_t n = line_edge_dots(room, allowed)) return {PpuRun::kLineEdge, n, 0};
    QuietPath path = QuietPath::kNone;
    if (quiet)
        path = quiet_path<false>();
    else if (allowed && !ppu_scroll_delay_arms_corruption(p))
        path = quiet_path<true>();
    if (path == QuietPath::kNone) return {PpuRun::kFullDot, 1, 0};
    return {PpuRun::kQuietDot, 1, static_cast<uint8_t>(path)};
}

namespace {

// The dot ppu_plan chose, by its path (see ppu_dot).
inline void planned_dot(const PpuPlan& plan) {
    if (plan.run == PpuRun::kFullDot) {
        full_dot();
        if (!hw_sched.ppu_quiet) hw_sched.ppu_quiet = settled();
        return;
    }
    const QuietPath path = static_cast<QuietPath>(plan.path);
    if (hw_sched.ppu_quiet) {
        run_quiet_path<false>(path);
        return;
    }
    run_quiet_path<true>(path);
    const ZizPpu& p = ppu;
    hw_sched.ppu_quiet = (p.w2005_delay | p.w2006_delay | p.copy_v) == 0;
}

}  // namespace

void ppu_run_steps(uint32_t ticks, uint8_t first_tick, uint64_t first_cycles) {
    const bool watch = hw_cart.a12_watch != 0;
    // The board's looks at the PPU of the owed ticks 0 (see ppu_sample)
    // run among the dots; the spans then take the clock dot by dot.
    const bool sampled = (hw_board.caps & kBoardPpuSample) && hw_cart.cpu_clocked;
    const bool clocked = watch || sampled;
    const uint64_t now = hw.cycles;
    const uint32_t align = hw.align & 3;
    PpuClock clock{first_tick, first_cycles};
    const uint64_t end_ticks = first_tick + uint64_t{ticks};
    if (sampled) clock.sample_at = first_tick == 0 ? 0 : 12;
    PpuClock* const span_clock = clocked ? &clock : nullptr;
    // Up to the first dot.
    while (ticks && ((clock.tick() + align) & 3) != 0) {
        if (((clock.tick() + align) & 3) == 2) ppu_half_dot();
        clock.advance(1);
        --ticks;
    }
    while (ticks >= 4) {
        ZizPpu& p = ppu;
        const PpuPlan plan = ppu_plan(ticks / 4);
        switch (plan.run) {
            case PpuRun::kSpan:
            case PpuRun::kScrollingSpan:
            case PpuRun::kBlankSpan: {
                const int d = p.dot;
                const int end = d + static_cast<int>(plan.dots);
                if (plan.run == PpuRun::kSpan)
                    ppu_render_span_quiet(p.scanline, d, end, span_clock);
                else if (plan.run == PpuRun::kScrollingSpan)
                    ppu_render_span_scrolling(p.scanline, d, end, span_clock);
                else
                    ppu_blank_span_quiet(p.scanline, d, end, span_clock);
                const uint32_t ran = static_cast<uint32_t>(p.dot - d);
                if (!hw_sched.ppu_quiet) hw_sched.ppu_quiet = (p.w2005_delay | p.w2006_delay | p.copy_v) == 0;
                if (!clocked) clock.advance(4 * ran);
                ticks -= ran * 4;
                if (ran == plan.dots) continue;
                // A span stops short only before a copy into v that arms the
                // palette corruption: that dot is a full one.
                if (sampled) clock.sample_before_dot();
                if (watch) hw.cycles = clock.cycles();
                ppu_dot();
                break;
            }
            case PpuRun::kLineEdge:
                // The delays only count down on these dots; the copy flag
                // drops on the first.
                if (!hw_sched.ppu_quiet) ppu_scroll_delays_pass(p, plan.dots);
                line_edge_quiet(plan.dots, span_clock);
                if (!hw_sched.ppu_quiet) hw_sched.ppu_quiet = (p.w2005_delay | p.w2006_delay | p.copy_v) == 0;
                if (!clocked) clock.advance(4 * plan.dots);
                ticks -= plan.dots * 4;
                continue;
            case PpuRun::kQuietDot:
            case PpuRun::kFullDot:
                if (sampled) clock.sample_before_dot();
                if (watch) hw.cycles = clock.cycles();
                planned_dot(plan);
                break;
        }
        ppu_half_dot();
        clock.advance(4);
        ticks -= 4;
    }
    if (ticks >= 1) {
        if (sampled) clock.sample_before_dot();
        if (watch) hw.cycles = clock.cycles();
        ppu_dot();
    }
    if (ticks >= 3) ppu_half_dot();
    // A tick 0 owed after the last dot.
    if (sampled && clock.sample_at < end_ticks) {
        clock.sample_at = end_ticks;
        hw_board.row->ppu_sample();
    }
    hw.cycles = now;
}

// Filtered A12 rises in one line while the background uses $0000. A12 is
// high only in the sprite pattern fetches, the last four dots of each 8-dot
// sprite slot, and a rise passes the filter only after A12 was low for 3
// CPU cycles (at least 7 dots), which the four name-table dots between two
// slots are not. 8x8 sprites, all from one table, give at most one rise a
// line; 8x16 sprites, each from its tile's table, at most one in two slots.
inline uint32_t max_a12_clocks_per_line() { return ppu.sprite16 ? 4 : 1; }

uint32_t ppu_deferrable_ticks() {
    // Of the unsettled states only the scroll registers' delays may run
    // late: they change t, fine X and v inside the PPU, which nothing outside
    // sees before the next register access brings the PPU up to date, except
    // the address bus when v takes t (see below). The same test as the
    // quiet paths' (ppu_plan).
    if (!quiet_allowed()) return 0;
    constexpr int32_t kLine = 341;
    constexpr int32_t kFrame = 262 * kLine;
    const int32_t pos = ppu.scanline * kLine + ppu.dot;
    // Event windows [start, end] in dots; the frame end and vertical-blank
    // set take a few dots of pipeline after 241/0.
    int32_t nearest = kFrame;
    auto window = [&](int32_t start, int32_t end) {
        if (pos >= start && pos <= end) {
            nearest = 0;
            return;
        }
        int32_t d = start - pos;
        if (d < 0) d += kFrame;
        if (d < nearest) nearest = d;
    };
    window(241 * kLine, 241 * kLine + 8);
    window(261 * kLine, 261 * kLine + 4);
    if (hw_observe_line >= 0 && hw_observe_line < 262) window(hw_observe_line * kLine, hw_observe_line * kLine + 2);
    // A board that follows the fetches: its IRQ may change at a line start,
    // which comes at most once a line, from the last dummy fetches of the
    // line before to the first tile fetches of the line (kPpuLineStart*).
    // Every line counts, so the window closed is never after the first line
    // start that may change the IRQ.
    if (hw_board.row->line_starts_before_irq && ppu_rendering()) {
        const uint32_t passable = hw_board.row->line_starts_before_irq();
        if (passable < 262) {
            int32_t l = ppu.scanline + (ppu.dot > kPpuLineStartAfter ? 1 : 0);
            l = static_cast<int32_t>((static_cast<uint32_t>(l) + passable) % 262);
            if (l == 0) {
                window(kFrame - kPpuLineStartBefore, kFrame - 1);
                window(0, kPpuLineStartAfter);
            } else {
                window(l * kLine - kPpuLineStartBefore, l * kLine + kPpuLineStartAfter);
            }
        }
    }
    uint32_t safe_clocks = UINT32_MAX;
    // A pending $2006 write puts t on the address bus for a dot when it
    // reaches v, a rise of A12 the fetches do not account for: it may take
    // one of the counter's clocks.
    const bool copy_pending = ppu.w2006_delay != 0;
    if (hw_cart.a12_watch && (ppu_rendering() || copy_pending)) {
        uint32_t clocks = hw_cart_a12_clocks_before_irq();
        if (copy_pending && clocks != UINT32_MAX) {
            if (clocks == 0) return 0;
            --clocks;
        }
        if (ppu_rendering()) safe_clocks = clocks;
    }
    if (safe_clocks != UINT32_MAX) {
        // A12 rises may raise the cartridge IRQ: the pattern fetches with
        // A12 set run exact (the sprite fetches of each rendering line, or
        // everywhere when the background uses $1000), except on the lines
        // whose clocks the counter cannot reach 0 with.
        if (ppu.bg_table) return 0;
        uint32_t safe_lines = safe_clocks / max_a12_clocks_per_line();
        int32_t l = ppu.scanline;
        bool next_frame = false;
        for (int n = 0; n <= 262; ++n) {
            if (ppu_sprite_line(l) && (next_frame || pos <= l * kLine + 322)) {
                if (safe_lines == 0) {
                    window(l * kLine + 256, l * kLine + 322);
                    break;
                }
                --safe_lines;
            }
            if (++l == 262) {
                l = 0;
                next_frame = true;
            }
        }
    }
    // The odd-frame skip can bring an event one dot closer; keep a margin.
    const int32_t dots = nearest - 4;
    return dots > 0 ? static_cast<uint32_t>(dots) * 4 : 0;
}

namespace {

// The full half dot: exact for every state.
[[gnu::noinline]] void full_half_dot() {
    ZizPpu& p = ppu;
    ppu_half_dot_fetch_side(p, ppu_rendering() && ppu_sprite_line(p.scanline));
    if (p.eval_bg | p.eval_spr | p.show_bg | p.show_spr) p.oam_buffer = p.oam_buffer_in;
    half_dot_pipelines(p);
    access_chain_half();
}

}  // namespace


void ppu_half_dot() {
    if (!hw_sched.ppu_quiet) {
        full_half_dot();
        return;
    }
    quiet_half_dot(ppu, ppu_rendering());
}

namespace {

// After a dot of a line without fetches (lines 240-260, or rendering off),
// whether the next n dots (n >= 3) only repeat it: nothing in the
// pipelines, the address bus steady and unseen by the board, the I/O latch
// not due to decay.
inline bool blank_dots_repeat(const ZizPpu& p, uint32_t n) {
    if ((p.vset | p.vblank_pending | p.read2002 | p.oam2_reset | p.commit) != 0) return false;
    if (p.io_bus != 0 && p.io_decay_next - p.io_decay_clock <= n) return false;
    if (!(ppu_span_paths(hw_cart.a12_watch != 0) & kPpuSpanGroups)) return false;
    return !hw_cart.a12_watch || ((p.vbus >> 12) & 1) == hw_cart.a12;
}

// n such dots with their half dots in one step.
inline void blank_dots_bulk(ZizPpu& p, int line, uint32_t n, bool rendering, bool idle) {
    if (idle) ppu_idle_dots_quiet(line, n);
    p.dot = static_cast<uint16_t>(p.dot + n);
    if (p.io_bus != 0) p.io_decay_clock += n;
    // Three shifts fill both colour pipelines with their newest colour.
    std::memset(p.color + 1, p.color[0], 3);
    std::memset(ppu_background_color + 1, ppu_background_color[0], 3);
    // The first dot latched the palette enable from the bus before it settled.
    p.pal_enable = (p.vbus & 0x3F00) == 0x3F00;
    p.oam_latch = p.oam_buffer;
    if (rendering) p.oam_buffer = p.oam_buffer_in;
    ppu_s0hit_pipeline_settle(p);
}

}  // namespace

void ppu_blank_span_quiet(int line, int d, int end, PpuClock* clock) {
    ZizPpu& p = ppu;
    const bool rendering = ppu_rendering();
    const bool idle = line < 240 || line == 261;
    for (; d < end; ++d) {
        // A copy that arms the palette corruption needs no full dot here:
        // on lines 240-260 it arms nothing, and on a visible line with
        // rendering off the quiet dot composes its pixel through the full
        // composition, which takes the corruption on the same dot.
        const bool scroll = (p.w2005_delay | p.w2006_delay | p.copy_v) != 0;
        if (clock) {
            clock->sample_before_dot();
            hw.cycles = clock->cycles();
        }
        if (idle) {
            if (scroll)
                idle_dot_quiet<true>(line);
            else
                idle_dot_quiet<false>(line);
        } else {
            if (scroll)
                blank_dot_quiet<true>();
            else
                blank_dot_quiet<false>();
        }
        if (clock) clock->advance(4);
        quiet_half_dot(p, rendering);
        const uint32_t rest = static_cast<uint32_t>(end - d - 1);
        if (rest >= 3 && !scroll && blank_dots_repeat(p, rest)) {
            blank_dots_bulk(p, line, rest, rendering, idle);
            if (clock) clock->advance(4 * rest);
            return;
        }
    }
}
