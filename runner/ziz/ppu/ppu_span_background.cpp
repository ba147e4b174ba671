// Tile groups of the span paths: the background fetches of whole and part
// groups (through the board, or through fixed pages where the board maps
// every page whole), their pixels, and the fetch groups of the next line's
// first two tiles.
#include <array>
#include <cstddef>
#include <cstring>

#include "ppu/ppu_span_parts.h"
#include "ppu/ppu_span_pixels.h"

namespace ppu_span {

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
static PaletteMemo palette_memo;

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

static bool fixed_read_pages(const uint8_t** page);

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
static FixedPagesMemo fixed_pages_memo;

inline uint32_t fixed_pages_small(const ZizCart& k) {
    return k.chr_is_ram | static_cast<uint32_t>(k.chr_ciram_mask) << 8 |
           static_cast<uint32_t>(k.header.four_screen) << 16 | static_cast<uint32_t>(k.mirroring) << 24;
}

[[gnu::noinline]] static const uint8_t* const* memo_fixed_pages_anew() {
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

const uint8_t* const* memo_fixed_pages() {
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

static TileColours tile_colours;

// The whole-tile table of the palette the span started with (see
// PaletteMemo; background_pairs has run for it).
static const TileColours& span_tile_colours() {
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
void span_groups(int line, int d, int end, SpanContext& c) {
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
void span_group_next_tile(int d, SpanContext& c) {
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

// The 1 KB pages the span's pattern and nametable fetches read, where the
// board allows fixed pages (kPpuSpanFixedPages) and maps every page
// whole.
static bool fixed_read_pages(const uint8_t** page) {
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

}  // namespace ppu_span
