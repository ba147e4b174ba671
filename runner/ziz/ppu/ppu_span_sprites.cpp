// The sprite side of the span paths: secondary-OAM clearing and the
// evaluation walk of rendering dots 1-256, run a pair of dots at a time or
// further in one go, and the sprite slots of dots 257-320 with their
// pattern fetches.
#include <array>
#include <cstring>

#include "ppu/ppu_span_parts.h"

namespace ppu_span {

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
void sprite_side_run(ZizPpu& p, int line, int dot, int end) {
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
void sprite_side_range(ZizPpu& p, int line, int dot, int last) {
    if ((dot & 1) == 0) group_sprite_dot(p, line, dot++);
    const int end = last & ~1;
    if (dot < end) sprite_side_run(p, line, dot, end);
    if ((last & 1) && dot <= last) group_sprite_dot(p, line, last);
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
void span_sprite_slot(int line, int d, SpanContext& c) {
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
    const auto read = [fixed, &c](uint16_t at) { return fixed ? c.page[at >> 10][at & 0x3FF] : group_read(at); };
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

template void span_slot_part<true>(int line, int d, int e, SpanContext& c);
template void span_slot_part<false>(int line, int d, int e, SpanContext& c);

}  // namespace ppu_span
