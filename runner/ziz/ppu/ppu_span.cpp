// Bulk paths of the PPU: whole spans of settled rendering dots between two
// observations, run as tile groups and sprite slots from the latched state
// instead of dot by dot. Every span leaves the record exactly as the dot
// machine (ppu.cpp, ppu_render.cpp, ppu_sprites.cpp) would.
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "cart/hw_cart.h"
#include "machine/hw_bus.h"
#include "ppu/ppu.h"
#include "ppu/ppu_dot_parts.h"
#include "ppu/ppu_internal.h"

namespace {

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
    bool fixed_allowed;  // the board allows fixed pages (PPU_SPAN_FIXED_PAGES)
    bool pages_known;    // fixed_reads and page are set (span_fixed_reads)
    const uint8_t* const* page;
    // Background colours of two pixels at once: entry lo | hi << 4 holds
    // the colours of palette indices lo and hi (0-15) in its two bytes.
    const uint16_t* pairs;
};

// The colour tables made from the background palette, with the palette
// they were made from: compared once as a span starts (nothing changes the
// palette inside a span), the pair table rebuilt at once when it differs
// and the whole-tile table (TileColours) the next time a run of groups
// asks for it.
struct PaletteMemo {
    uint64_t from[2];  // the 16 background palette bytes
    bool built;        // `from` and `pairs` are set
    bool tiles_built;  // the whole-tile table matches `from`
    uint16_t pairs[256];
};
PaletteMemo palette_memo;

const uint16_t* background_pairs(const uint8_t* palette) {
    PaletteMemo& t = palette_memo;
    uint64_t now[2];
    std::memcpy(now, palette, 16);
    if (((now[0] ^ t.from[0]) | (now[1] ^ t.from[1])) != 0 || !t.built) [[unlikely]] {
        t.from[0] = now[0];
        t.from[1] = now[1];
        for (int i = 0; i < 256; ++i)
            t.pairs[i] = static_cast<uint16_t>((palette[i & 15] & 0x3F) | (palette[i >> 4] & 0x3F) << 8);
        t.built = true;
        t.tiles_built = false;
    }
    return t.pairs;
}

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

bool fixed_read_pages(const uint8_t** page);

// The fixed pages last worked out, with everything they were worked out
// from; a board that picks the nametable page itself is asked every time.
struct FixedPagesMemo {
    bool valid;
    bool fixed;
    uint32_t caps;
    uint32_t small;  // chr_is_ram, chr_ciram_mask, four_screen and mirroring
    uint32_t chr_len;
    const uint8_t* chr_data;
    uint64_t chr_off[4];  // the cart's chr_off, two slots a word
    const uint8_t* page[12];
};
FixedPagesMemo fixed_pages_memo;

inline uint32_t fixed_pages_small(const ZizCart& k) {
    return k.chr_is_ram | static_cast<uint32_t>(k.chr_ciram_mask) << 8 |
           static_cast<uint32_t>(k.header.four_screen) << 16 | static_cast<uint32_t>(k.mirroring) << 24;
}

[[gnu::noinline]] const uint8_t* const* memo_fixed_pages_anew() {
    FixedPagesMemo& m = fixed_pages_memo;
    const ZizCart& k = hw_cart;
    const uint32_t caps = hw_board.caps;
    m.fixed = fixed_read_pages(m.page);
    m.valid = !(caps & kBoardNtPage);
    m.caps = caps;
    m.small = fixed_pages_small(k);
    m.chr_len = k.chr_len;
    m.chr_data = k.chr_data;
    std::memcpy(m.chr_off, k.chr_off, sizeof m.chr_off);
    return m.fixed ? m.page : nullptr;
}

inline const uint8_t* const* memo_fixed_pages() {
    static_assert(sizeof(FixedPagesMemo::chr_off) == sizeof(ZizCart::chr_off));
    const FixedPagesMemo& m = fixed_pages_memo;
    const ZizCart& k = hw_cart;
    uint64_t off[4];
    std::memcpy(off, k.chr_off, sizeof off);
    const uint64_t changed = (off[0] ^ m.chr_off[0]) | (off[1] ^ m.chr_off[1]) | (off[2] ^ m.chr_off[2]) |
                             (off[3] ^ m.chr_off[3]) | (hw_board.caps ^ m.caps) | (fixed_pages_small(k) ^ m.small) |
                             (k.chr_len ^ m.chr_len) |
                             (reinterpret_cast<uintptr_t>(k.chr_data) ^ reinterpret_cast<uintptr_t>(m.chr_data));
    if (changed != 0 || !m.valid) [[unlikely]]
        return memo_fixed_pages_anew();
    return m.fixed ? m.page : nullptr;
}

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

// Bit 7 - k of the index in bit 0 of byte k: eight pixels of a shifter
// window, first dot in byte 0.
constexpr auto kSpreadBits = [] {
    std::array<uint64_t, 256> t{};
    for (int x = 0; x < 256; ++x)
        for (int k = 0; k < 8; ++k) t[x] |= static_cast<uint64_t>((x >> (7 - k)) & 1) << (8 * k);
    return t;
}();

// Background read of a group fetch: the address latch holds the low byte
// of `vb`, the read strobe is up, no write pulse.
inline uint8_t group_read(uint16_t vb) { return ppu_bus_byte<PpuStrobes::Read>(vb, vb); }

// The sprite side of a quiet rendering dot and its half dot.
[[gnu::always_inline]] inline void group_sprite_dot(ZizPpu& p, int line, int dot) {
    p.overflow_late = p.overflow;
    p.oam_latch = p.oam_buffer;
    if (p.oam2_reset) --p.oam2_reset;
    ppu_sprite_dot_quiet(line, dot);
    if (p.oam2_reset && --p.oam2_reset == 0) {
        p.oam2_addr = 0;
        p.oam2_full = 0;
    }
    p.oam_buffer = p.oam_buffer_in;
}

// Dots dot .. dot+2n-1 (dot odd, 3 <= dot, dot+2n-1 <= 62) of the
// secondary-OAM clear on a visible line, sprite side, with the reset counter
// at rest: each pair fills one cell with $FF and steps the address.
inline void group_clear_pairs(ZizPpu& p, int n) {
    p.overflow_late = p.overflow;
    p.oam_latch = 0xFF;
    p.oam_buffer_in = 0xFF;
    p.oam_buffer = 0xFF;
    uint8_t addr = p.oam2_addr;
    uint8_t full = p.oam2_full;
    if (!full && addr + n < 32) {
        // The address does not reach the end.
        std::memset(p.oam2 + addr, 0xFF, static_cast<size_t>(n));
        p.oam2_addr = static_cast<uint8_t>(addr + n);
        return;
    }
    for (int k = 0; k < n; ++k) {
        p.oam2[addr & 31] = 0xFF;
        if (!full && ++addr >= 32) {
            addr = 0;
            full = 1;
        }
    }
    p.oam2_addr = addr;
    p.oam2_full = full;
}

// The evaluation walk on a visible line, sprite side, for the pairs of dots
// from `dot` (odd, >= 67) up to `last` (odd, <= 253) while the walk is
// between sprites (or has wrapped) and the sprite at oam_addr is not on the
// line; runs in registers and returns the first dot it did not run.
[[gnu::always_inline]] inline int walk_between_sprites(ZizPpu& p, int line, int dot, int last) {
    if (p.oam2_reset | p.eval_odd_corrupt) return dot;
    uint8_t a = p.oam_addr;
    bool wrapped = p.eval_wrapped != 0;
    const bool scan = p.eval_tick == 0;
    const bool full = p.oam2_full != 0;
    const bool nine = p.eval_nine != 0;
    const uint16_t h = p.sprite16 ? 16 : 8;
    uint8_t y = 0, scanned_y = 0;
    uint16_t row = 0;
    bool any_scanned = false;
    const int first = dot;
    if (scan && !nine && !full && !wrapped) {
        // Fewer than eight found: the address steps a sprite at a time, and
        // only the last sprite passed over is kept. An address inside a
        // sprite takes one step to reach the next sprite's start.
        int passed = -1;
        if (dot <= last && (a & 3) != 0) {
            if (static_cast<uint16_t>((line & 0xFF) - p.oam[a]) >= h) {
                passed = a;
                dot += 2;
                if (a >= 0xFC) {
                    a = 0;
                    wrapped = true;
                } else {
                    a = static_cast<uint8_t>((a & 0xFC) + 4);
                }
            } else {
                return dot;  // on the line: nothing to walk past
            }
        }
        if (dot <= last && !wrapped) {
            // Sprites from a / 4 on: off the line up to the first one on it,
            // the end of OAM or the last pair of the run. A short run looks
            // at its sprites one by one.
            const int i = a >> 2;
            const int pairs = (last - dot) / 2 + 1;
            int k = 0;
            if (pairs < 8) {
                while (k < pairs && i + k < 64 &&
                       static_cast<uint16_t>((line & 0xFF) - p.oam[4 * (i + k)]) >= h)
                    ++k;
            } else {
                const uint64_t on = sprites_on_line(p.oam, line & 0xFF, h) >> i;
                const int off = on ? std::countr_zero(on) : 64 - i;
                k = off < pairs ? off : pairs;
            }
            if (k > 0) {
                passed = 4 * (i + k - 1);
                dot += 2 * k;
                if (i + k == 64) {
                    a = 0;
                    wrapped = true;
                } else {
                    a = static_cast<uint8_t>(4 * (i + k));
                }
            }
        }
        if (passed >= 0) {
            scanned_y = y = p.oam[passed];
            row = static_cast<uint16_t>((line & 0xFF) - scanned_y);
            any_scanned = true;
        }
    }
    for (; dot <= last; dot += 2) {
        if (wrapped) {
            // After the wrap only the address moves, four bytes a pair, and
            // the latch ends with the byte read at the last pair.
            const int k = (last - dot) / 2 + 1;
            const uint8_t base = a & 0xFC;
            y = p.oam[k == 1 ? a : static_cast<uint8_t>(base + 4 * (k - 1))];
            a = static_cast<uint8_t>(base + 4 * k);
            dot += 2 * k;
            break;
        }
        // A sprite off the line moves the address on; one on it stops the walk.
        const uint8_t next_y = p.oam[a];
        const uint16_t r = static_cast<uint16_t>((line & 0xFF) - next_y);
        if (!scan || (!nine && r < h)) break;
        const uint8_t next = (nine || !full) ? static_cast<uint8_t>((a & 0xFC) + 4)
                                             : static_cast<uint8_t>((a & 3) != 3 ? a + 5 : a + 1);
        wrapped = next < a && next < 4;
        a = next;
        scanned_y = next_y;
        row = r;
        any_scanned = true;
        y = next_y;
    }
    if (dot == first) return dot;
    const uint8_t c = p.oam2_addr & 31;
    if (any_scanned) {
        if (!full) p.oam2[c] = scanned_y;
        p.sprite_row = row;
    }
    p.oam_addr = a;
    p.eval_wrapped = wrapped;
    p.overflow_late = p.overflow;
    p.oam_latch = y;
    p.oam_buffer_in = p.oam2[c];
    p.oam_buffer = p.oam_buffer_in;
    return dot;
}

// The sprite side of dots `dot` .. `end` (dot odd, end even, end <= 256),
// two at a time; inside the evaluation walk it goes as far as it can in
// one run.
[[gnu::always_inline]] inline void sprite_side_run(ZizPpu& p, int line, int dot, int end) {
    while (dot < end) {
        if (dot >= 67 && dot <= 253) {
            const int next = walk_between_sprites(p, line, dot, end - 1 < 253 ? end - 1 : 253);
            if (next != dot) {
                dot = next;
                continue;
            }
        } else if (dot >= 3 && dot <= 61 && p.oam2_reset == 0) {
            const int stop = end - 1 < 61 ? end - 1 : 61;
            const int pairs = (stop - dot) / 2 + 1;
            group_clear_pairs(p, pairs);
            dot += 2 * pairs;
            continue;
        }
        group_sprite_dot(p, line, dot);
        group_sprite_dot(p, line, dot + 1);
        dot += 2;
    }
}

// The sprite side of dots `dot` .. `last` (1 <= dot <= last <= 256): an
// even first or odd last dot alone, the pairs between as in a run of groups.
inline void sprite_side_range(ZizPpu& p, int line, int dot, int last) {
    if ((dot & 1) == 0) group_sprite_dot(p, line, dot++);
    const int end = last & ~1;
    if (dot < end) sprite_side_run(p, line, dot, end);
    if ((last & 1) && dot <= last) group_sprite_dot(p, line, last);
}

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

// The fetch stream of a tile group (dots d+1 .. d+8): name, attribute and
// both pattern planes with their commits, the eight background shifts
// (the attribute shifters fill with the latched bits) and, without fixed
// pages, the latches and strobes as the last dot and its half dot leave
// them. kFixed and kWatched are c.fixed_reads and whether c.clock is set,
// as compile-time choices.
template <bool kFixed, bool kWatched>
[[gnu::always_inline]] inline void group_fetch_tile(ZizPpu& p, GroupRegs& r, int d, SpanContext& c) {
    const uint32_t fill_lo = (r.attr_latch & 1) ? 0xFF : 0;
    const uint32_t fill_hi = (r.attr_latch & 2) ? 0xFF : 0;
    // The fetches: name, attribute, then both pattern planes. Groups run
    // only for boards whose address watch acts on an A12 change alone (see
    // SpanContext::groups), and A12 is low on the four nametable dots and
    // bg_table on the four pattern dots: the watch can act only at the first
    // of each (where it may bank CHR before the read), and it leaves its A12
    // as the address has it.
    const auto read = [&c](uint16_t vb) {
        return kFixed ? c.page[vb >> 10][vb & 0x3FF] : group_read(vb);
    };
    const uint16_t v = r.v;
    const uint16_t name_addr = static_cast<uint16_t>(0x2000 | (v & 0x0FFF));
    if (kWatched && hw_cart.a12 != 0) span_watch_at(c, name_addr, 0);
    const uint8_t name = read(name_addr);
    const uint16_t attr_addr = static_cast<uint16_t>(0x23C0 | (v & 0x0C00) | ((v >> 4) & 0x38) | ((v >> 2) & 7));
    const uint8_t attr_byte = read(attr_addr);
    const uint16_t pattern = static_cast<uint16_t>((p.bg_table << 12) | (name << 4) | ((v >> 12) & 7));
    if (kWatched && p.bg_table != hw_cart.a12) span_watch_at(c, pattern, 16);
    const uint8_t lo = read(pattern);
    const uint8_t hi = read(static_cast<uint16_t>(pattern | 8));
    if (kWatched) c.clock->advance(32);
    r.attr_latch = static_cast<uint8_t>((attr_byte >> (v & 2) >> ((v >> 4) & 4)) & 3);
    // Eight shifts, then the new tile in the low bytes.
    r.bg_lo = static_cast<uint16_t>((r.bg_lo << 8) | lo);
    r.bg_hi = static_cast<uint16_t>((r.bg_hi << 8) | hi);
    r.attr_lo = static_cast<uint16_t>((r.attr_lo << 8) | fill_lo);
    r.attr_hi = static_cast<uint16_t>((r.attr_hi << 8) | fill_hi);
    r.v = ppu_coarse_x_step(v);
    // Without fixed pages the board may look at the record at the next
    // group's reads: the latches and strobes are stored now. With them, no
    // board code but a counting watch (which reads only the address it is
    // given) runs between groups, and the caller stores the last group's
    // from `r`; the dot counter still moves for the watch's trace.
    if constexpr (kFixed) {
        r.pattern = pattern;
        if constexpr (kWatched) p.dot = static_cast<uint16_t>(d + 8);
    } else {
        group_fetch_latches(p, pattern, lo, hi, r.attr_latch, d);
    }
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

// Where the fetches of a run of groups through fixed pages read: the
// name row and attribute row of the nametable v points into, and the
// pattern table's pages. A coarse X step that leaves the nametable moves
// the rows (fixed_fetch_rows); nothing else in v changes along a line.
struct FixedFetch {
    const uint8_t* name_row;         // nametable bytes of v's coarse Y
    const uint8_t* attr_row;         // attribute bytes of v's coarse Y
    const uint8_t* const* patterns;  // the four pages of the background table
    uint16_t fine_y;                 // v's fine Y, the row within each tile
    uint16_t attr_shift_y;           // 4 in the lower half of an attribute square
    uint16_t table;                  // the background table, $0000 or $1000
};

inline void fixed_fetch_rows(FixedFetch& f, const SpanContext& c, uint16_t v) {
    const uint8_t* nt = c.page[8 + ((v >> 10) & 3)];
    f.name_row = nt + (v & 0x3E0);
    f.attr_row = nt + 0x3C0 + ((v >> 4) & 0x38);
}

inline FixedFetch fixed_fetch_start(const ZizPpu& p, const SpanContext& c, uint16_t v) {
    FixedFetch f;
    fixed_fetch_rows(f, c, v);
    f.patterns = c.page + (p.bg_table ? 4 : 0);
    f.fine_y = static_cast<uint16_t>((v >> 12) & 7);
    f.attr_shift_y = static_cast<uint16_t>((v >> 4) & 4);
    f.table = static_cast<uint16_t>(p.bg_table << 12);
    return f;
}

// The attribute shifters' fill for each attribute latch, as the top two
// lanes of a word of the four background shifters (bg_lo, bg_hi, attr_lo,
// attr_hi from the low lane up).
constexpr uint64_t kAttributeFill[4] = {0, 0xFFull << 32, 0xFFull << 48, 0xFFull << 32 | 0xFFull << 48};
constexpr uint64_t kShifterHighBytes = 0xFF00FF00FF00FF00ull;

// group_fetch_tile with fixed pages, reading through the rows of `f`, with
// the four background shifters in one word (`shifters`, lanes as in
// kAttributeFill); the tile's name goes to `name`, from which the caller
// makes the last tile's latches (group_fetch_latches).
template <bool kWatched>
[[gnu::always_inline]] inline void group_fetch_fixed(ZizPpu& p, GroupRegs& r, uint64_t& shifters, FixedFetch& f,
                                                     uint8_t& name, int d, SpanContext& c) {
    const uint64_t fill = kAttributeFill[r.attr_latch & 3];
    const uint16_t v = r.v;
    const unsigned x = v & 0x1F;
    if (kWatched && hw_cart.a12 != 0) span_watch_at(c, static_cast<uint16_t>(0x2000 | (v & 0x0FFF)), 0);
    name = f.name_row[x];
    const uint8_t attr_byte = f.attr_row[x >> 2];
    if (kWatched && (f.table >> 12) != hw_cart.a12)
        span_watch_at(c, static_cast<uint16_t>(f.table | (name << 4) | f.fine_y), 16);
    const uint8_t* tile = f.patterns[name >> 6] + (((name & 0x3F) << 4) | f.fine_y);
    const uint8_t lo = tile[0];
    const uint8_t hi = tile[8];
    if (kWatched) c.clock->advance(32);
    r.attr_latch = static_cast<uint8_t>((attr_byte >> ((v & 2) | f.attr_shift_y)) & 3);
    shifters = ((shifters << 8) & kShifterHighBytes) | lo | static_cast<uint64_t>(hi) << 16 | fill;
    if (x == 0x1F) {
        r.v = static_cast<uint16_t>((v & 0x7FE0) ^ 0x400);
        fixed_fetch_rows(f, c, r.v);
    } else {
        r.v = static_cast<uint16_t>(v + 1);
    }
    if constexpr (kWatched) p.dot = static_cast<uint16_t>(d + 8);
}

// The pixel stream of dots d+1 .. d+n (n <= 8) inside one tile group of a
// visible line, from the shifters as they stand. n is a compile-time
// choice, so that every loop over the dots unrolls.
template <int n>
[[gnu::always_inline]] inline void group_pixels(ZizPpu& p, GroupRegs& r, int line, int d, SpanContext& c) {
    static_assert(n >= 1 && n <= 8);
    // Background pixels of the n dots, the first in bit 7: the pixel of
    // dot d+1+j sits at bit 15 - fine_x after j shifts.
    const unsigned sh = 8u - (p.fine_x & 7u);
    const uint32_t fill_lo = (r.attr_latch & 1) ? 0xFF : 0;
    const uint32_t fill_hi = (r.attr_latch & 2) ? 0xFF : 0;
    const bool bg_on = c.look.bg_from <= d + 1;
    const uint32_t lo8 = bg_on ? (r.bg_lo >> sh) & 0xFF : 0;
    const uint32_t hi8 = bg_on ? (r.bg_hi >> sh) & 0xFF : 0;
    const uint32_t al8 = ((((r.attr_lo & 0xFFu) << 8) | fill_lo) >> sh) & 0xFF;
    const uint32_t ah8 = ((((r.attr_hi & 0xFFu) << 8) | fill_hi) >> sh) & 0xFF;

    // Palette index of each dot's background pixel, one byte per dot; the
    // attribute bits only count where the pixel is opaque.
    const uint32_t opaque = lo8 | hi8;
    const uint64_t pix = kSpreadBits[lo8] | (kSpreadBits[hi8] << 1) | (kSpreadBits[al8 & opaque] << 2) |
                         (kSpreadBits[ah8 & opaque] << 3);
    const uint64_t opaque_bytes = kSpreadBits[opaque];
    // The background colour of each dot, one byte per dot (first dot in
    // byte 0). Each even byte of `pairs_at` holds its own and the next
    // dot's index.
    const uint64_t pairs_at = pix | (pix >> 4);
    uint64_t bg_new = 0;
#pragma GCC unroll 4
    for (int j = 0; j < 8; j += 2) bg_new |= static_cast<uint64_t>(c.pairs[(pairs_at >> (8 * j)) & 0xFF]) << (8 * j);
    uint64_t old = __builtin_bswap32(r.pipe);
    uint64_t old_bg = __builtin_bswap32(r.bg_pipe);
    group_pixels_from<n>(p, line, d, c, bg_new, opaque_bytes, old, old_bg);
    r.pipe = __builtin_bswap32(static_cast<uint32_t>(old));
    r.bg_pipe = __builtin_bswap32(static_cast<uint32_t>(old_bg));
}

// The pixels of dots d+1 .. d+n (1 <= n <= 7) inside one tile group of a
// visible line with a sprite pixel in the shifters, as group_pixels<n>
// makes them; kept out of line, as parts seldom meet sprites.
[[gnu::noinline]] void part_pixels_sprites(ZizPpu& p, int line, int d, int n, SpanContext& c) {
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
    // Background pixels of the eight dots from d+1, the first in bit 7, as
    // group_pixels makes them.
    const unsigned sh = 8u - (p.fine_x & 7u);
    const uint32_t fill_lo = (p.attr_latch & 1) ? 0xFF : 0;
    const uint32_t fill_hi = (p.attr_latch & 2) ? 0xFF : 0;
    const bool bg_on = c.look.bg_from <= d + 1;
    const uint32_t lo8 = bg_on ? (p.bg_lo >> sh) & 0xFF : 0;
    const uint32_t hi8 = bg_on ? (p.bg_hi >> sh) & 0xFF : 0;
    const uint32_t al8 = ((((p.attr_lo & 0xFFu) << 8) | fill_lo) >> sh) & 0xFF;
    const uint32_t ah8 = ((((p.attr_hi & 0xFFu) << 8) | fill_hi) >> sh) & 0xFF;
    const uint32_t opaque = lo8 | hi8;
    const uint64_t pix = kSpreadBits[lo8] | (kSpreadBits[hi8] << 1) | (kSpreadBits[al8 & opaque] << 2) |
                         (kSpreadBits[ah8 & opaque] << 3);
    const uint64_t opaque_bytes = kSpreadBits[opaque];
    const uint64_t pairs_at = pix | (pix >> 4);
    const uint16_t* const pairs = c.pairs;
    uint64_t colours = 0;
#pragma GCC unroll 4
    for (int j = 0; j < n; j += 2) colours |= static_cast<uint64_t>(pairs[(pairs_at >> (8 * j)) & 0xFF]) << (8 * j);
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
TileColours tile_colours;

// The whole-tile table of the palette the span started with (see
// PaletteMemo; background_pairs has run for it).
const TileColours& span_tile_colours() {
    TileColours& t = tile_colours;
    PaletteMemo& m = palette_memo;
    if (!m.tiles_built) [[unlikely]] {
        uint8_t palette[16];
        std::memcpy(palette, m.from, 16);
        for (int a = 0; a < 4; ++a) {
            uint8_t colour[4];
            colour[0] = palette[0] & 0x3F;
            for (int q = 1; q < 4; ++q) colour[q] = static_cast<uint8_t>((palette[a * 4 + q] & 0x3F) | 0x80);
            // Two pixels from each half of q first.
            uint16_t two[16];
            for (int h = 0; h < 16; ++h) two[h] = static_cast<uint16_t>(colour[h >> 2] | colour[h & 3] << 8);
            for (int q = 0; q < 256; ++q) t.quads[a][q] = two[q >> 4] | static_cast<uint32_t>(two[q & 15]) << 16;
        }
        m.tiles_built = true;
    }
    return t;
}

// Bit k of the index in bit 2k: a plane's pixels spread apart, so that the
// other plane's fit between them.
constexpr auto kSpreadPairs = [] {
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

// Whole groups from d up to `end` (both multiples of 8), dots d+1 .. end of
// a visible line, each with its half dot: what span_dot does for each dot,
// but for the sprite side, which the caller runs first (sprite_side_run).
// In each group the pixels come from the shifters as they stand at its
// start (the tile it fetches only reaches them after the last shift), then
// the four fetches and their commits follow, with the address watch where
// `watch` is set. The read and watch choices are made once and the
// background state stays in locals throughout. The
// shifters' pixels are kept as the colours of the two tiles they hold (the
// one shown at the group's start and the next), made once when a tile is
// fetched: a group's eight pixels are the shown tile's from fine x on,
// followed by the next tile's first ones.
inline void span_group_run(int line, int d, int end, SpanContext& c, bool watch) {
    const auto run = [&]<bool kFixed, bool kWatched, bool kSprites>() {
        ZizPpu& p = ppu;
        GroupRegs r = group_regs_load(p);
        const TileColours& t = span_tile_colours();
        uint64_t shown = tile_word_any(c, static_cast<uint8_t>(r.bg_lo >> 8), static_cast<uint8_t>(r.bg_hi >> 8),
                                       static_cast<uint8_t>(r.attr_lo), static_cast<uint8_t>(r.attr_hi));
        uint64_t next =
            tile_word(t, static_cast<uint8_t>(r.bg_lo), static_cast<uint8_t>(r.bg_hi), r.attr_latch);
        const unsigned from_shown = 8u * (p.fine_x & 7u);
        const unsigned from_next = 63u - from_shown;  // after a shift by 1, so that fine x 0 takes none
        const uint64_t backdrop = (p.palette[0] & 0x3Fu) * kPpuBytes01;
        FixedFetch f{};
        uint64_t shifters = 0;
        if constexpr (kFixed) {
            f = fixed_fetch_start(p, c, r.v);
            static_assert(offsetof(GroupRegs, bg_hi) == offsetof(GroupRegs, bg_lo) + 2 &&
                          offsetof(GroupRegs, attr_hi) == offsetof(GroupRegs, bg_lo) + 6);
            std::memcpy(&shifters, &r.bg_lo, 8);
        }
        uint8_t name = 0;
        uint64_t old = __builtin_bswap32(r.pipe);
        uint64_t old_bg = __builtin_bswap32(r.bg_pipe);
        const int start = d;
        for (; d < end; d += 8) {
            const uint64_t w = (shown >> from_shown) | ((next << 1) << from_next);
            const bool bg_on = c.look.bg_from <= d + 1;
            const uint64_t colours = bg_on ? w & (0x3F * kPpuBytes01) : backdrop;
            const uint64_t opaque = bg_on ? (w >> 7) & kPpuBytes01 : 0;
            if (!kSprites && old == old_bg) {
                group_pixels_alike(line, d, c, colours, opaque, old);
                old_bg = old;
            } else {
                group_pixels_from<8, kSprites>(p, line, d, c, colours, opaque, old, old_bg);
            }
            if constexpr (kFixed) {
                group_fetch_fixed<kWatched>(p, r, shifters, f, name, d, c);
                shown = next;
                next = tile_word(t, static_cast<uint8_t>(shifters), static_cast<uint8_t>(shifters >> 16),
                                 r.attr_latch);
            } else {
                group_fetch_tile<false, kWatched>(p, r, d, c);
                shown = next;
                next = tile_word(t, static_cast<uint8_t>(r.bg_lo), static_cast<uint8_t>(r.bg_hi), r.attr_latch);
            }
        }
        if constexpr (!kSprites) {
            // Empty sprite shifters stay empty up to dot 256: the x counters
            // run down by the run's dots, and the sprite-0 hit pipeline,
            // with nothing new coming in, settles as after any group.
            c.counted += static_cast<uint32_t>(end - start);
            ppu_s0hit_pipeline_settle(p);
        }
        r.pipe = __builtin_bswap32(static_cast<uint32_t>(old));
        r.bg_pipe = __builtin_bswap32(static_cast<uint32_t>(old_bg));
        if constexpr (kFixed) {
            std::memcpy(&r.bg_lo, &shifters, 8);
            r.pattern = static_cast<uint16_t>(f.table | (name << 4) | f.fine_y);
            group_fetch_latches(p, r, end - 8);
        }
        group_regs_store(p, r);
    };
    uint64_t lo, hi;
    std::memcpy(&lo, ppu.spr_lo, 8);
    std::memcpy(&hi, ppu.spr_hi, 8);
    const bool sprites = (lo | hi) != 0;
    if (c.clock && !watch) c.clock->advance(static_cast<uint32_t>(4 * (end - d)));
    if (span_fixed_reads(c)) {
        if (watch) {
            if (sprites) run.template operator()<true, true, true>();
            else run.template operator()<true, true, false>();
        } else {
            if (sprites) run.template operator()<true, false, true>();
            else run.template operator()<true, false, false>();
        }
    } else {
        if (watch) run.template operator()<false, true, true>();
        else run.template operator()<false, false, true>();
    }
}

// The groups of span_group_run, with the watch where it may act. The watch
// acts only on an A12 change (see group_fetch_tile): with A12 low and the
// background table at $0000 no fetch of the run changes it, and the clock
// moves once for the whole run. With the table at $1000 each group pulls
// A12 low at its name fetch and back high at its pattern fetch, 16 master
// ticks later: on a board that only counts filtered rises no such rise
// counts, so a run that finds A12 high runs without the watch and leaves it
// as its last group's pulse would. (A run that finds it low keeps the
// watch: its first rise may count.)
inline void span_groups(int line, int d, int end, SpanContext& c) {
    static_assert(16 / 12 + 1 < kHwCartA12Filter, "a group's A12 pulse is shorter than the filter");
    bool watch = c.clock && (hw_cart.a12 | ppu.bg_table) != 0;
    const bool fold = watch && ppu.bg_table && hw_cart.a12 && hw_cart_a12_short_pulses_fold();
    // The last group's name fetch, at its first master tick.
    const uint64_t last_fall =
        fold ? c.clock->first_cycles + (c.clock->ticks + 4 * static_cast<uint64_t>(end - 8 - d)) / 12 : 0;
    if (fold) watch = false;
    span_group_run(line, d, end, c, watch);
    if (fold) hw_cart_a12_short_pulses(last_fall);
}

// n half-dot shifts of the background shifters (ppu_bg_shift n times, with
// the attribute latch as it stands): the pattern shifters take 0 (low) and
// 1 (high), the attribute shifters the latched bits. Per n, the bits each
// lane keeps and, per attribute latch, the bits that come in.
struct ShiftBy {
    uint64_t keep;
    uint64_t fill[4];
};
constexpr auto kShiftBy = [] {
    std::array<ShiftBy, 9> t{};
    for (int n = 0; n <= 8; ++n) {
        const uint64_t ones = (1ull << n) - 1;
        t[n].keep = ((0xFFFFull << n) & 0xFFFF) * 0x0001000100010001ull;
        for (int a = 0; a < 4; ++a)
            t[n].fill[a] = (ones << 16) | ((a & 1) ? ones << 32 : 0) | ((a & 2) ? ones << 48 : 0);
    }
    return t;
}();

inline void bg_shift_by(int n) {
    ZizPpu& p = ppu;
    uint64_t w;
    std::memcpy(&w, &p.bg_lo, 8);
    const ShiftBy& s = kShiftBy[n];
    w = ((w << n) & s.keep) | s.fill[p.attr_latch & 3];
    std::memcpy(&p.bg_lo, &w, 8);
}

// The fetch steps of dots d+1 .. e inside one tile group (phases d & 7 ..
// (e - 1) & 7), each with its watch (kWatch) and half-dot commit, as
// straight-line code with the fetch latches in locals; the part's
// background shifts go ahead of the group's last commit, which no earlier
// commit of the part touches the shifters before. kFixed: the reads go
// through the span's fixed pages (c.fixed_reads), as in group_fetch_tile.
template <bool kWatch, bool kFixed>
[[gnu::always_inline]] inline void part_fetches(ZizPpu& p, int d, int e, SpanContext& c) {
    uint16_t v = p.v;
    uint16_t vbus = p.vbus;
    uint16_t par = p.par_chr;
    uint8_t latch = p.octal_latch;
    uint8_t data = p.fetch_data;
    const uint16_t table = static_cast<uint16_t>(p.bg_table << 12);
    const auto watch = [&](uint16_t vb) {
        if constexpr (kWatch) span_watch(c, vb);
    };
    // An address step (odd dot): the bus and the address latch take it.
    const auto address = [&](uint16_t a) {
        vbus = a;
        latch = static_cast<uint8_t>(a);
        watch(a);
    };
    // A read step (even dot): the byte goes on the bus.
    const auto fetch = [&](uint16_t a) {
        if constexpr (kFixed) data = c.page[a >> 10][a & 0x3FF];
        else data = group_read(a);
        vbus = static_cast<uint16_t>((a & 0xFF00) | data);
        watch(vbus);
    };
    int left = e - d;
    bool last_commit = false;
    switch (d & 7) {
        case 0:
            address(static_cast<uint16_t>(0x2000 | (v & 0x0FFF)));
            if (--left == 0) break;
            [[fallthrough]];
        case 1:
            fetch(static_cast<uint16_t>(0x2000 | (v & 0x0F00) | latch));
            par = static_cast<uint16_t>((par & 0x100F) | (data << 4));
            if (--left == 0) break;
            [[fallthrough]];
        case 2:
            address(static_cast<uint16_t>(0x23C0 | (v & 0x0C00) | ((v >> 4) & 0x38) | ((v >> 2) & 7)));
            if (--left == 0) break;
            [[fallthrough]];
        case 3:
            fetch(static_cast<uint16_t>(0x2300 | (v & 0x0C00) | latch));
            p.attribute = static_cast<uint8_t>((data >> (v & 2) >> ((v >> 4) & 4)) & 3);
            if (--left == 0) break;
            [[fallthrough]];
        case 4:
            par = static_cast<uint16_t>(table | (par & 0x0FF0) | ((v >> 12) & 7));
            address(par);
            if (--left == 0) break;
            [[fallthrough]];
        case 5:
            fetch(static_cast<uint16_t>((par & 0xFF00) | latch));
            p.lo_plane = data;
            if (--left == 0) break;
            [[fallthrough]];
        case 6:
            par = static_cast<uint16_t>(table | (par & 0x0FF0) | ((v >> 12) & 7) | 8);
            address(par);
            if (--left == 0) break;
            [[fallthrough]];
        default:
            fetch(static_cast<uint16_t>((par & 0xFF00) | latch));
            last_commit = true;
            break;
    }
    bg_shift_by(e - d);
    if (last_commit) {
        p.hi_plane = data;
        p.bg_lo = static_cast<uint16_t>((p.bg_lo & 0xFF00) | p.lo_plane);
        p.bg_hi = static_cast<uint16_t>((p.bg_hi & 0xFF00) | data);
        p.attr_latch = p.attribute;
        v = ppu_coarse_x_step(v);
    }
    p.v = v;
    p.vbus = vbus;
    p.par_chr = par;
    p.octal_latch = latch;
    p.fetch_data = data;
}

// Dots d+1 .. e of a visible line inside one tile's fetch group, not the
// whole group (1 <= d + 1 <= e <= 256): the sprite side and the pixels as
// in span_group, then the fetches with their watches and commits.
[[gnu::noinline]] void span_group_part(int line, int d, int e, SpanContext& c) {
    ZizPpu& p = ppu;
    sprite_side_range(p, line, d + 1, e);
    uint64_t slo, shi;
    std::memcpy(&slo, p.spr_lo, 8);
    std::memcpy(&shi, p.spr_hi, 8);
    if ((slo | shi) != 0) {
        part_pixels_sprites(p, line, d, e - d, c);
    } else {
        switch (e - d) {
            case 1: part_pixels<1>(p, line, d, c); break;
            case 2: part_pixels<2>(p, line, d, c); break;
            case 3: part_pixels<3>(p, line, d, c); break;
            case 4: part_pixels<4>(p, line, d, c); break;
            case 5: part_pixels<5>(p, line, d, c); break;
            case 6: part_pixels<6>(p, line, d, c); break;
            default: part_pixels<7>(p, line, d, c); break;
        }
    }
    if (p.commit) {
        // A commit still pending from before the span: the steps one by one.
        const bool watch_idle = !c.clock || (c.edges_only && hw_cart.a12 == 0 && p.bg_table == 0);
        for (int dot = d + 1; dot <= e; ++dot) {
            ppu_bg_fetch_step<true>((dot - 1) & 7);
            if (watch_idle) {
                if (c.clock) c.clock->advance(4);
            } else {
                span_watch(c, p.vbus);
            }
            p.dot = static_cast<uint16_t>(dot);
            if (dot == e) bg_shift_by(e - d);
            if (p.commit) ppu_commit();
        }
    } else {
        // Without a watch that acts (none, or A12 low throughout) the
        // fetches run without it and the clock moves once.
        const bool watch = c.clock && !(c.edges_only && hw_cart.a12 == 0 && p.bg_table == 0);
        if (span_fixed_reads(c)) {
            if (watch) part_fetches<true, true>(p, d, e, c);
            else part_fetches<false, true>(p, d, e, c);
        } else {
            if (watch) part_fetches<true, false>(p, d, e, c);
            else part_fetches<false, false>(p, d, e, c);
        }
        if (!watch && c.clock) c.clock->advance(static_cast<uint32_t>(4 * (e - d)));
    }
    p.dot = static_cast<uint16_t>(e);
    p.rd = (e & 1) == 0;
    p.ale = 0;
    p.wr = 0;
}

// Dots d+1 .. d+8 (d = 320 or 328): the fetch group of one of the next
// line's first two tiles, with the reset counter at rest. No pixel is
// composed; the sprite side latches the secondary-OAM byte at its address
// each dot.
[[gnu::always_inline]] inline void span_group_next_tile(int d, SpanContext& c) {
    ZizPpu& p = ppu;
    const uint8_t b = p.oam2[p.oam2_addr & 31];
    p.overflow_late = p.overflow;
    p.oam_latch = b;
    p.oam_buffer_in = b;
    p.oam_buffer = b;
    group_without_pixels(p);
    GroupRegs r = group_regs_load(p);
    // As in span_groups: with A12 low and the background table at $0000
    // the watch cannot act.
    const bool watch = c.clock && (hw_cart.a12 | p.bg_table) != 0;
    if (c.clock && !watch) c.clock->advance(32);
    if (span_fixed_reads(c)) {
        if (watch) group_fetch_tile<true, true>(p, r, d, c);
        else group_fetch_tile<true, false>(p, r, d, c);
        group_fetch_latches(p, r, d);
    } else {
        if (watch) group_fetch_tile<false, true>(p, r, d, c);
        else group_fetch_tile<false, false>(p, r, d, c);
    }
    group_regs_store(p, r);
}

// Each byte with its bits in reverse order (ppu_reverse_bits).
constexpr auto kReversedBits = [] {
    std::array<uint8_t, 256> t{};
    for (int b = 0; b < 256; ++b) t[b] = ppu_reverse_bits(static_cast<uint8_t>(b));
    return t;
}();

// Dots d+1 .. d+8 (256 <= d <= 312): the fetches of sprite slot
// (d - 256) / 8 on a visible line, with the reset counter at rest. Two
// garbage name fetches, then the pattern planes; the sprite side walks
// secondary OAM as it goes. No pixel is composed.
//
// Each dot's latch takes the byte the dot before read from secondary OAM,
// whose address steps after dots 0, 1, 2 and 7: the slot's Y, tile,
// attributes and x are the bytes at its first four addresses, and dots 3-7
// all read the fourth. Tile commits after dots 1 and 3 overwrite the same
// bits, so only the second shows. A12 is low on the four name dots and
// follows the pattern address on the four pattern dots: the address watch
// (which acts on A12 changes alone where slots run) can only act at dots 0
// and 4.
[[gnu::always_inline]] inline void span_sprite_slot(int line, int d, SpanContext& c) {
    ZizPpu& p = ppu;
    flush_counted(c);
    const int i = (d - 256) >> 3;
    const int h = p.sprite16 ? 16 : 8;
    // Slot 0 starts with the vertical step (dot 257) and the horizontal copy
    // (dot 258) and still outputs the line's last three pixels.
    const bool first = i == 0;
    if (first) ppu_v_vertical_step();
    // The sprite side: four secondary-OAM bytes and the address steps.
    uint8_t a = p.oam2_addr;
    uint8_t full = p.oam2_full;
    uint8_t y, tile, attr, x;
    if (!full && a < 28) {
        // The four steps stay short of the end.
        y = p.oam2[a];
        tile = p.oam2[a + 1];
        attr = p.oam2[a + 2];
        x = p.oam2[a + 3];
        a = static_cast<uint8_t>(a + 4);
    } else {
        const auto next = [&] {
            const uint8_t b = p.oam2[a & 31];
            if (!full && ++a >= 32) {
                a = 0;
                full = 1;
            }
            return b;
        };
        y = next();
        tile = next();
        attr = next();
        x = next();
    }
    p.oam2_addr = a;
    p.oam2_full = full;
    // Dot 0: the name address.
    const uint16_t name_addr = static_cast<uint16_t>(0x2000 | (p.v & 0x0FFF));
    if (c.clock && hw_cart.a12 != 0) span_watch_at(c, name_addr, 0);
    if (first) p.v = static_cast<uint16_t>((p.v & 0x7BE0) | (p.t & 0x041F));
    // The reads go through the span's fixed pages where it has them: then
    // nothing outside the PPU sees a read, and the garbage name fetch whose
    // byte nobody keeps is left out.
    const bool fixed = span_fixed_reads(c);
    const auto read = [fixed, &c](uint16_t a) { return fixed ? c.page[a >> 10][a & 0x3FF] : group_read(a); };
    // Dot 1: garbage name fetch (the address latch still holds dot 0's low byte).
    const uint16_t fetch_addr = static_cast<uint16_t>(0x2000 | (p.v & 0x0F00) | (name_addr & 0xFF));
    p.sprite_row = static_cast<uint16_t>((line & 0xFF) - y);
    if (!fixed) group_read(fetch_addr);
    // Dots 2 and 3: tile number and attributes, garbage name fetch.
    p.load_tile = tile;
    p.spr_attr[i] = p.load_attr = attr;
    const uint16_t name2 = static_cast<uint16_t>(0x2000 | (p.v & 0x0FFF));
    p.fetch_data = read(name2);
    p.par_chr = static_cast<uint16_t>((p.par_chr & 0x100F) | (tile << 4));
    // Dots 4-7: x, the low plane's address and byte, the high plane's.
    p.spr_x[i] = x;
    const uint16_t low_addr = ppu_sprite_pattern_addr(false);
    const uint16_t high_addr = static_cast<uint16_t>(low_addr | 8);
    if (c.clock && ((low_addr >> 12) & 1) != hw_cart.a12) span_watch_at(c, low_addr, 16);
    const bool flip = (attr & 0x40) != 0;
    const bool on_line = p.sprite_row < h;
    const auto pattern_byte = [flip, on_line](uint8_t b) {
        if (flip) b = kReversedBits[b];
        return on_line ? b : static_cast<uint8_t>(0);
    };
    p.spr_lo[i] = pattern_byte(read(low_addr));
    const uint8_t hi = read(high_addr);
    p.spr_hi[i] = pattern_byte(hi);
    if (c.clock) c.clock->advance(32);
    p.par_chr = high_addr;
    p.vbus = static_cast<uint16_t>((high_addr & 0xFF00) | hi);

    p.octal_latch = static_cast<uint8_t>(high_addr);
    p.oam_latch = x;
    p.oam_buffer_in = x;
    p.oam_buffer = x;
    p.overflow_late = p.overflow;
    p.cur_has_s0 = p.next_has_s0;
    p.oam_addr = 0;
    if (first) {
        // Dots 257-259 output pixels 253-255, three dots behind; the half
        // dot of 257 shifts the background once more.
        for (int k = 0; k < 3; ++k) {
            ppu_shift_colors();
            ppu_output_pixel(line, 253 + k);
        }
        ppu_bg_shift();
    }
    group_without_pixels(p);
    group_end_strobes(p, d);
}

// Dots d+1 .. e of sprite slot (d - 256) / 8 on a visible line, where a
// span starts or ends inside the slot (256 <= d < e <= the slot's last
// dot), with the reset counter at rest and no commit pending: each dot as
// span_dot runs it, in straight-line code from the dot's phase on, with
// the bus, the address latch and the secondary-OAM walk in locals. The
// odd dots (even phases) put an address on the bus, which the latch
// takes; the even ones latch the bus as it stands and read. Each dot reads
// the secondary-OAM byte at the address, which steps after phases 0, 1, 2
// and 7, and uses the byte the dot before read. The tile commits of phases
// 1 and 3 land on their half dot. No pixel is composed; kFirst (slot 0)
// also takes the vertical step and the horizontal copy and outputs the
// line's last three pixels.
template <bool kFirst>
[[gnu::noinline]] void span_slot_part(int line, int d, int e, SpanContext& c) {
    ZizPpu& p = ppu;
    flush_counted(c);
    const int i = (d - 256) >> 3;
    const bool fixed = span_fixed_reads(c);
    uint8_t a = p.oam2_addr;
    uint8_t full = p.oam2_full;
    uint8_t latch = p.octal_latch;
    uint16_t vbus = p.vbus;
    uint8_t prev = p.oam_buffer;  // the secondary-OAM byte the dot before read
    uint8_t before = prev;        // the one before that, for oam_latch
    int dot = d + 1;
    const auto read = [&](uint16_t at) { return fixed ? c.page[at >> 10][at & 0x3FF] : group_read(at); };
    // The secondary-OAM byte of a dot, with the address step after it.
    const auto take = [&](bool step) {
        before = prev;
        prev = p.oam2[a & 31];
        if (step && !full && ++a >= 32) {
            a = 0;
            full = 1;
        }
    };
    // The end of a dot: the address watch, which acts only on an A12
    // change where slots run (see SpanContext::groups), at the dot's own
    // cycle; the clock moves once for the whole part.
    const auto watch = [&] {
        if (c.clock && ((vbus >> 12) & 1) != hw_cart.a12) {
            p.dot = static_cast<uint16_t>(dot);
            hw.cycles = c.clock->first_cycles + (c.clock->ticks + 4 * static_cast<uint64_t>(dot - d - 1)) / 12;
            hw_cart_ppu_addr_watched(vbus);
        }
        ++dot;
    };
    // Dots 257-259 output the line's last three pixels.
    const auto output = [&] {
        if constexpr (kFirst) {
            ppu_shift_colors();
            ppu_output_pixel(line, dot - 4);
        }
    };
    // A nametable read on an even dot (phases 1 and 3), whose commit takes
    // the sprite's tile number into the pattern address.
    const auto name_fetch = [&] {
        const uint16_t at = static_cast<uint16_t>(0x2000 | (p.v & 0x0F00) | latch);
        const uint8_t b = read(at);
        vbus = static_cast<uint16_t>((at & 0xFF00) | b);
        p.fetch_data = b;
    };
    const auto commit_tile = [&] { p.par_chr = static_cast<uint16_t>((p.par_chr & 0x100F) | (p.load_tile << 4)); };
    // A pattern byte on an even dot (phases 5 and 7): rows outside the
    // sprite give 0.
    const auto pattern_fetch = [&](bool high_plane) {
        p.par_chr = ppu_sprite_pattern_addr(high_plane);
        const uint16_t at = static_cast<uint16_t>((p.par_chr & 0x3F00) | latch);
        uint8_t b = read(at);
        vbus = static_cast<uint16_t>((p.par_chr & 0xFF00) | b);
        if (p.load_attr & 0x40) b = kReversedBits[b];
        return p.sprite_row < (p.sprite16 ? 16 : 8) ? b : static_cast<uint8_t>(0);
    };
    int left = e - d;
    switch (d & 7) {
        case 0:
            if constexpr (kFirst) ppu_v_vertical_step();
            take(true);
            vbus = static_cast<uint16_t>(0x2000 | (p.v & 0x0FFF));
            latch = static_cast<uint8_t>(vbus);
            output();
            watch();
            if constexpr (kFirst) ppu_bg_shift();
            if (--left == 0) break;
            [[fallthrough]];
        case 1:
            if constexpr (kFirst) p.v = static_cast<uint16_t>((p.v & 0x7BE0) | (p.t & 0x041F));
            latch = static_cast<uint8_t>(vbus);
            take(true);
            p.sprite_row = static_cast<uint16_t>((line & 0xFF) - before);
            name_fetch();
            output();
            watch();
            commit_tile();
            if (--left == 0) break;
            [[fallthrough]];
        case 2:
            take(true);
            p.load_tile = before;
            vbus = static_cast<uint16_t>(0x2000 | (p.v & 0x0FFF));
            latch = static_cast<uint8_t>(vbus);
            output();
            watch();
            if (--left == 0) break;
            [[fallthrough]];
        case 3:
            latch = static_cast<uint8_t>(vbus);
            take(false);
            p.spr_attr[i] = p.load_attr = before;
            name_fetch();
            watch();
            commit_tile();
            if (--left == 0) break;
            [[fallthrough]];
        case 4:
            take(false);
            p.spr_x[i] = before;
            p.par_chr = vbus = ppu_sprite_pattern_addr(false);
            latch = static_cast<uint8_t>(vbus);
            watch();
            if (--left == 0) break;
            [[fallthrough]];
        case 5:
            latch = static_cast<uint8_t>(vbus);
            take(false);
            p.spr_lo[i] = pattern_fetch(false);
            watch();
            if (--left == 0) break;
            [[fallthrough]];
        case 6:
            take(false);
            p.par_chr = vbus = ppu_sprite_pattern_addr(true);
            latch = static_cast<uint8_t>(vbus);
            watch();
            if (--left == 0) break;
            [[fallthrough]];
        default:
            latch = static_cast<uint8_t>(vbus);
            take(true);
            p.spr_hi[i] = pattern_fetch(true);
            watch();
            break;
    }
    const int n = e - d;
    if (c.clock) c.clock->advance(static_cast<uint32_t>(4 * n));
    // The colour pipelines of the dots that output nothing: each shift
    // past the third only repeats the newest colour.
    int shifts = n;
    if constexpr (kFirst) shifts = e <= 259 ? 0 : e - (d > 259 ? d : 259);
    if (shifts >= 3) {
        std::memset(p.color + 1, p.color[0], 3);
        std::memset(ppu_background_color + 1, ppu_background_color[0], 3);
    } else {
        for (int k = 0; k < shifts; ++k) ppu_shift_colors();
    }
    if (n >= 3) {
        ppu_s0hit_pipeline_settle(p);
    } else {
        ppu_s0hit_pipeline(p);
        if (n == 2) ppu_s0hit_pipeline(p);
    }
    p.oam2_addr = a;
    p.oam2_full = full;
    p.octal_latch = latch;
    p.vbus = vbus;
    p.oam_latch = before;
    p.oam_buffer_in = prev;
    p.oam_buffer = prev;
    p.overflow_late = p.overflow;
    p.cur_has_s0 = p.next_has_s0;
    p.oam_addr = 0;
    p.commit = 0;
    p.dot = static_cast<uint16_t>(e);
    p.rd = (e & 1) == 0;
    p.ale = 0;
    p.wr = 0;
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
                {
                    const int slot_end = (d & ~7) + 8;
                    const int e = slot_end < stop ? slot_end : stop;
                    if (d < 264) span_slot_part<true>(line, d, e, c);
                    else span_slot_part<false>(line, d, e, c);
                    d = e;
                    continue;
                }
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

// The 1 KB pages the span's pattern and nametable fetches read, where the
// board allows fixed pages (PPU_SPAN_FIXED_PAGES) and maps every page
// whole.
bool fixed_read_pages(const uint8_t** page) {
    const ZizCart& k = hw_cart;
    if (!k.chr_data) return false;
    for (int i = 0; i < 8; ++i) {
        const uint32_t off = k.chr_off[i];
        if (off & 0x3FF) return false;
        if (k.chr_ciram_mask & (1u << i)) {
            page[i] = ppu.ciram + (off & 0xC00);
        } else {
            if (k.chr_is_ram && k.chr_len && off + 0x400 > k.chr_len) return false;
            page[i] = k.chr_data + off;
        }
    }
    for (int q = 0; q < 4; ++q) page[8 + q] = ppu.ciram + ppu_nt_page(static_cast<uint16_t>(0x2000 | q << 10));
    return true;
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
    c.groups = line < 240 && !c.decay_per_dot && (paths & PPU_SPAN_GROUPS);
    c.fixed_allowed = c.groups && (paths & PPU_SPAN_FIXED_PAGES);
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
