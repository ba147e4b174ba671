// The exact dot side of the picture: the PPU bus access of register chains
// and exact dots, the background fetch pipeline, pixel composition, palette
// corruption, the per-dot quiet paths and the frame buffers. Whole spans of
// settled dots run in bulk in ppu_span.cpp.
#include <algorithm>
#include <bit>
#include <cstring>

#include "cart/hw_cart.h"
#include "machine/hw_bus.h"
#include "ppu/palette.h"
#include "ppu/ppu.h"
#include "ppu/ppu_dot_parts.h"
#include "ppu/ppu_internal.h"

// Entries are emphasis bits shifted left by 6, joined with a six-bit colour. compose_pixel puts a
// dot's colour in slot 0 of the colour pipeline and it comes out three dots later, so column x is
// written at dot x + 4. hw_frame_bg skips that delay and is written at dot x + 1.
uint16_t hw_frame_index[240][256];
uint8_t hw_frame_bg[240][256];
ZizFrameLine hw_frame_lines[240];
// kNoPixel where the background layer was never drawn, whose ARGB is 0.
uint16_t frame_background_index[240][256];
namespace {
// Zero cannot mark an undrawn pixel, because index 0 is an ordinary palette colour.
constexpr uint16_t kNoPixel = 0xFFFF;
uint32_t frame_background[240][256];
// Only the initialiser's side effect matters: it runs during static initialisation, so a request
// before the first drawn frame gives ARGB 0 instead of the colour of index 0.
[[maybe_unused]] const bool background_index_blank = [] {
    ppu_background_layer_clear();
    return true;
}();
}  // namespace
void ppu_background_layer_clear() { std::fill_n(&frame_background_index[0][0], 240 * 256, kNoPixel); }
uint8_t frame_sprite_oam[256];
uint32_t frame_sprite_pixels[16][512];

// Background-only twin of the record's color pipeline: slot 0 takes the newest dot and slot 3 is
// the one put out. Both must move in step, or the background layer would sit shifted against the
// picture.
alignas(4) uint8_t ppu_background_color[4];

// The background layer's ARGB is made here, from its palette indices, only
// when someone asks for it.
const uint32_t* ziz_frame_background_argb() {
    const uint16_t* index = &frame_background_index[0][0];
    uint32_t* argb = &frame_background[0][0];
    // The whole layer is rebuilt into one static buffer on each call, so a pointer from an earlier
    // call sees the new contents.
    for (int i = 0; i < 240 * 256; ++i) argb[i] = index[i] == kNoPixel ? 0 : hw_palette_argb[index[i]];
    return argb;
}
const uint8_t* ziz_frame_sprite_oam() { return frame_sprite_oam; }
const uint32_t* ziz_frame_sprite_argb() { return &frame_sprite_pixels[0][0]; }
const ZizFrameLine* ziz_frame_lines() { return hw_frame_lines; }
const uint8_t* ziz_frame_bg_opaque() { return &hw_frame_bg[0][0]; }

// ---------------------------------------------------------------------------
// PPU bus

namespace {

// CHR buffer index of a pattern address, or -1 when the board maps none.
inline int64_t chr_index(uint16_t a) {
    const uint32_t slot = (a >> 10) & 7;
    // The OR acts as an addition only while the slot's offset has its low ten bits clear. Address
    // $1234 gives slot 4 and offset $234 within that 1 KB page.
    uint32_t index = (hw_board.caps & kBoardChrIndex) ? hw_cart_chr_index(a) : (hw_cart.chr_off[slot] | (a & 0x3FFu));
    // CHR RAM wraps at its size. The length test also keeps the modulo from dividing by zero.
    if (hw_cart.chr_is_ram && hw_cart.chr_len) index %= hw_cart.chr_len;
    if (!hw_cart.chr_data) return -1;
    // A ROM board's extra CHR RAM sits behind the rounded ROM buffer.
    const bool in_extra_ram = hw_cart.chr_ram_len && !hw_cart.chr_is_ram && index >= hw_cart.chr_ram_off &&
                              index - hw_cart.chr_ram_off < hw_cart.chr_ram_len;
    // The signed 64-bit result keeps -1 apart from every 32-bit index, so callers must test for a
    // negative value before indexing chr_data.
    if (index >= hw_cart.chr_len && !in_extra_ram) return -1;
    return index;
}

}  // namespace

int64_t ppu_chr_index(uint16_t a) { return chr_index(a); }

void ppu_pattern_store(uint16_t a, uint8_t value) {
    const uint32_t slot = (a >> 10) & 7;
    // Nametable RAM mapped into the pattern range takes precedence over the slot's writable flag.
    // A slot with neither drops the write.
    if (hw_cart.chr_ciram_mask & (1u << slot)) {
        ppu_ciram_pattern(a) = value;
    } else if (hw_cart.chr_writable[slot]) {
        const int64_t i = chr_index(a);
        if (i >= 0) hw_cart.chr_data[i] = value;
    }
}

uint8_t vram_fetch() { return ppu_bus_access<PpuStrobes::Live>(); }

// The byte of a $2007 write reaching its address (write pulse of the chain).
void ppu_store_write_data() {
    ZizPpu& p = ppu;
    const uint16_t vb = p.vbus;
    if ((vb & 0x3F00) == 0x3F00) {
        // Entries whose low two bits are zero are shared by the background and sprite halves:
        // $3F10 masks to entry 0 and $3F14 to entry 4, while $3F11 stays entry $11.
        p.palette[vb & ((vb & 3) ? 0x1F : 0x0F)] = p.write_data & 0x3F;
    } else if (vb & 0x2000) {
        // The low address byte comes from octal_latch, since the low bus lines also carry data;
        // only the high part is taken from vbus. The board is asked first, and internal nametable
        // RAM is written only if it declines.
        if (!hw_cart_nt_write(static_cast<uint16_t>(p.octal_latch | (vb & 0x3F00)), p.write_data))
            p.ciram[(vb & 0x300) | p.octal_latch | ppu_nt_page(vb)] = p.write_data;
    } else if (p.wr) {
        // Unlike the palette and nametable branches, a pattern store also needs the write strobe
        // to be up.
        ppu_pattern_store(static_cast<uint16_t>(p.octal_latch | (vb & 0x1F00)), p.write_data);
    }
}

// ---------------------------------------------------------------------------
// Background pipeline

namespace {

// The fetch step of an exact dot.
inline uint8_t bg_fetch_phase(int phase) { return ppu_bg_fetch_step<false>(phase); }

}  // namespace

uint8_t bg_fetch() {
    const int dot = ppu.dot;
    // Dots 257-320 all use step 1, the name read; elsewhere the step repeats every eight dots, so
    // dot 8 gives 7 and dot 321 gives 0.
    return bg_fetch_phase((dot >= 257 && dot <= 320) ? 1 : ((dot - 1) & 7));
}

namespace {

// Name fetches of dots 337-340 and the pattern address set-up of dot 0.
void edge_fetch(int line, int dot) {
    ZizPpu& p = ppu;
    // With rd up, the latch takes the low byte the previous dot left on the bus, so this must
    // precede the switch. The test after the switch covers the other case, ale up without rd,
    // where the latch takes the address this dot has just set.
    if (p.rd) p.octal_latch = static_cast<uint8_t>(p.vbus);
    switch (dot) {
        case 337:
        case 339:
            p.vbus = static_cast<uint16_t>(0x2000 | (p.v & 0x0FFF));
            break;
        case 338:
            p.vbus = static_cast<uint16_t>(0x2000 | (p.v & 0x0FFF));
            p.fetch_data = vram_fetch();
            // This byte is queued for a commit; the one read at dot 340 is only left in
            // fetch_data.
            p.commit |= 1;
            break;
        case 340:
            p.fetch_data = vram_fetch();
            break;
        default:  // 0
            // Keeps the name bits and replaces the table and fine Y, with bit 3 clear for the low
            // plane. With bg_table 1, par_chr $0A50 and fine Y 3 the result is $1A53.
            p.par_chr = static_cast<uint16_t>((p.bg_table << 12) | (p.par_chr & 0x0FF0) | ((p.v >> 12) & 7));
            if (line != 261) p.vbus = p.par_chr;
            break;
    }
    if (p.ale && !p.rd) p.octal_latch = static_cast<uint8_t>(p.vbus);
}

// ---------------------------------------------------------------------------
// Palette corruption (one CPU/PPU alignment only)

void corrupt_palette(int pixel, int n) {
    uint8_t P[16];
    // The right-hand sides need the values from before the corruption, so they read this copy. The
    // &= forms may read E directly because no case writes the same entry twice.
    std::memcpy(P, ppu.palette, sizeof P);
    uint8_t* E = ppu.palette;
    auto nt = [](uint8_t x) { return static_cast<uint8_t>(~x); };
    if (pixel == 0) {
        const uint8_t base = P[n & 0xC];
        // A bitwise majority of three entries: a bit is set when at least two of them have it. For
        // n = 5 with P[4] = $0F, P[5] = $16 and P[0] = $21, the result is $07.
        E[n] = static_cast<uint8_t>((base & P[n]) | ((base | P[n]) & P[0]));
    } else if (pixel == 1) {
        switch (n) {
            case 0: E[0] = (P[13] & P[1]) | P[0]; E[4] = P[5]; E[8] = P[9]; E[12] = P[13]; break;
            case 2:
                E[2] = (P[2] | P[13]) & P[3]; E[3] = (P[2] | P[1]) & P[3]; E[6] = (P[5] | P[6]) & P[7];
                E[10] = (P[9] | P[10]) & P[11]; E[14] = P[13]; E[15] = P[13];
                break;
            case 3: E[3] &= P[13] | P[1]; E[15] = P[13]; break;
            case 4: E[0] = P[1]; E[4] = (P[13] & P[5]) | P[4]; E[8] = P[9]; E[12] = P[13]; break;
            case 6:
                E[2] = (P[2] | P[1]) & P[3]; E[6] = (P[7] | P[6]) & P[13]; E[7] = (P[7] | P[6]) & P[5];
                E[10] = (P[10] | P[9]) & P[11]; E[14] = P[13]; E[15] = P[13];
                break;
            case 7: E[7] &= P[13] | P[5]; E[15] = P[13]; break;
            case 8: E[0] = P[1]; E[4] = P[5]; E[8] = (P[13] & P[9]) | P[8]; E[12] = P[13]; break;
            case 10:
                E[2] = (P[2] | P[1]) & P[3]; E[6] = (P[13] | P[6]) & P[7]; E[10] = (P[13] | P[11]) & P[10];
                E[11] = (P[10] | P[9]) & P[11]; E[14] = P[13]; E[15] = P[13];
                break;
            case 11: E[11] &= P[13] | P[9]; E[15] = P[13]; break;
            // The plain form of this table: entry 0 of each background palette takes that
            // palette's colour 1. Cases 0, 4 and 8 do the same except in the row n points at,
            // where old and new bits mix.
            case 12: E[0] = P[1]; E[4] = P[5]; E[8] = P[9]; E[12] = P[13]; break;
            case 14:
                E[2] = (P[2] | P[1]) & P[3]; E[6] = (P[13] | P[6]) & P[7]; E[10] = (P[10] | P[9]) & P[11];
                E[14] = P[13]; E[15] = P[13];
                break;
            case 15: E[15] = P[13]; break;
            default: break;
        }
    } else if (pixel == 2) {
        switch (n) {
            case 0: E[0] = (P[14] & P[2]) | P[0]; E[4] = P[6]; E[8] = P[10]; E[12] = P[14]; break;
            case 1:
                E[1] = P[14] | ((P[2] | P[1]) & P[3]); E[3] = P[3] & (P[14] | P[2] | 0x3C);
                E[5] = (P[7] | P[6]) & P[5]; E[9] = (P[11] | P[10]) & P[9]; E[13] = P[14]; E[15] = P[14];
                break;
            case 3: E[3] &= P[14] | P[2]; E[15] = P[14]; break;
            case 4: E[0] = P[2]; E[4] = (P[14] & P[6]) | P[4]; E[8] = P[10]; E[12] = P[14]; break;
            case 5:
                E[1] = (P[2] | P[1]) & P[3]; E[5] = (P[14] | P[6]) & P[5]; E[7] = (P[14] | P[6]) & P[7];
                E[13] = P[14]; E[15] = P[14];
                break;
            case 7: E[7] &= P[14] | P[6]; break;
            case 8: E[0] = P[2]; E[4] = P[6]; E[8] = (P[14] & P[10]) | P[8]; E[12] = P[14]; break;
            case 9:
                E[1] = (P[2] | P[1]) & P[3]; E[5] = (P[5] | P[6]) & P[7]; E[9] = (P[14] | P[10] | 1) & P[9];
                E[11] = (P[14] | P[10] | 0x31) & P[11]; E[13] = P[14]; E[15] = P[14];
                break;
            case 11: E[11] &= P[14] | P[10]; E[15] = P[14]; break;
            case 12: E[0] = P[2]; E[4] = P[6]; E[8] = P[10]; E[12] = P[14]; break;
            case 13:
                E[1] = (P[2] | P[1]) & P[3]; E[5] = (P[5] | P[6]) & P[7]; E[9] = (P[9] | P[10]) & P[11];
                E[13] = P[14]; E[15] = P[14];
                break;
            case 15: E[15] = P[14]; break;
            default: break;
        }
    } else {
        switch (n) {
            case 0:
                E[0] = (P[15] & P[0]) | P[3]; E[4] &= P[7]; E[8] &= P[9] | P[10] | P[11] | P[15] | 0x22;
                E[12] = P[15];
                break;
            case 1: E[1] = (P[15] | P[1]) & P[3]; E[5] = P[7]; E[9] = P[11]; E[13] = P[15]; break;
            case 2:
            case 14: E[2] = P[3]; E[6] = P[7]; E[10] = P[11]; E[14] = P[15]; break;
            case 4:
                E[0] &= nt(P[15]) | P[1] | P[2] | P[3] | 7; E[4] &= P[15] | P[7];
                // The inverted term limits what can be cleared: E[8] loses a bit only where P[12]
                // has it and both P[11] and P[15] lack it. With P[12] = $0F, P[11] = $03 and P[15]
                // = $04, $3F becomes $37.
                E[8] &= nt(P[12]) | P[11] | P[15]; E[12] = P[12] | (P[15] & P[7]);
                break;
            case 5: E[1] = P[3]; E[5] = (P[15] | P[5]) & P[7]; E[9] = P[11]; E[13] = P[15]; break;
            case 6: E[2] = P[3]; E[6] = (P[15] | P[6]) & P[7]; E[10] = P[11]; E[14] = P[15]; break;
            case 8:
                E[0] &= nt(P[15]) | P[1] | P[2] | P[3] | 0x23; E[4] = P[7];
                E[8] &= P[15] | P[11] | nt(P[12]); E[12] = (P[15] & P[11]) | P[12];
                break;
            case 9: E[1] = P[3]; E[5] = P[7]; E[9] = (P[15] | P[9]) & P[11]; E[13] = P[15]; break;
            case 10: E[2] = P[3]; E[6] = P[7]; E[10] = (P[15] | P[10]) & P[11]; E[14] = P[15]; break;
            case 12: E[0] &= nt(P[15]) | P[1] | P[2] | P[3] | 0x37; E[4] = P[7]; E[8] &= P[11] | 0x2F; E[12] = P[15]; break;
            case 13: E[1] = P[3]; E[5] = P[7]; E[9] = P[11]; E[13] = P[15]; break;
            default: break;
        }
    }
    // The cases write only the first sixteen entries, but the mask runs over the whole array,
    // keeping every entry a six-bit colour.
    for (uint8_t& e : ppu.palette) e &= 0x3F;
}

// ---------------------------------------------------------------------------
// Composition

// kQuiet: rendering, not the skipped dot, no palette corruption armed.
template <bool kQuiet>
inline void compose_pixel(int line, int dot, const PpuSpriteWords& sw, bool sprites_active) {
    ZizPpu& p = ppu;
    const bool rendering = kQuiet || ppu_rendering();
    uint8_t pix = 0;
    uint8_t pal = 0;
    if (p.show_bg && (dot > 8 || p.show_bg8)) {
        const int fx = p.fine_x & 7;
        // Fine X picks the bit: the pattern shifters are read from bit 15 down and the attribute
        // shifters from bit 7 down, so fine X 3 reads bits 12 and 4.
        pix = static_cast<uint8_t>(((p.bg_lo >> (15 - fx)) & 1) | (((p.bg_hi >> (15 - fx)) & 1) << 1));
        // A transparent pixel keeps palette 0, so it shows entry 0 whatever its tile's attribute
        // says.
        if (pix) pal = static_cast<uint8_t>(((p.attr_lo >> (7 - fx)) & 1) | (((p.attr_hi >> (7 - fx)) & 1) << 1));
    }
    hw_frame_bg[line][dot - 1] = pix != 0;
    ppu_background_color[0] = p.palette[pal * 4 + pix] & 0x3F;

    int chosen = -1;
    uint8_t q = 0;
    if (sprites_active && p.show_spr && (dot > 8 || p.show_spr8)) {
        // First sprite with an opaque leading bit whose counter has run out.
        uint64_t front = (sw.lo | sw.hi) & kPpuBytes80;
        // On the skipped dot the counters are not consulted, so a sprite still waiting for its
        // column can be picked.
        if (kQuiet || !p.skipped_dot) front &= ppu_zero_bytes(sw.x);
        if (front) {
            // The lowest set bit belongs to the lowest sprite slot, which gives earlier sprites
            // priority. A first set bit at 23 means slot 2, and the same bit position in both
            // planes gives its colour.
            const int bit = std::countr_zero(front);
            chosen = bit >> 3;
            q = static_cast<uint8_t>((((sw.hi >> bit) & 1) << 1) | ((sw.lo >> bit) & 1));
        }
    }
    // The hit is tested before priority, so a sprite 0 hidden behind the background still counts.
    // Dot 256, the last column, never hits. Clearing can_s0hit stops further hits until it is set
    // again.
    if (chosen == 0 && pix && p.show_bg && p.can_s0hit && p.cur_has_s0 && dot <= 255 && (dot > 8 || p.show_spr8)) {
        p.s0hit_pending1 = 1;
        p.can_s0hit = 0;
    }
    uint8_t index;
    // Only the front sprite competes with the background: if its bit 5 puts it behind an opaque
    // pixel, later sprites are not tried. Sprite palettes start at entry 16, so attribute 2 with
    // colour 3 gives 27.
    if (chosen >= 0 && (pix == 0 || !(p.spr_attr[chosen] & 0x20)))
        index = static_cast<uint8_t>(((p.spr_attr[chosen] & 3) | 4) * 4 + q);
    else
        index = static_cast<uint8_t>(pal * 4 + pix);
    // With rendering off, the entry v points at replaces the composed one, and it also chooses the
    // column for the corruption below.
    if (!rendering) index = ppu_pointed_palette_index(p.v);
    if (!kQuiet && (p.palc_v_left | p.palc_disabled)) [[unlikely]] {
        // The armed flags are dropped in every alignment, even where no corruption follows. The
        // corruption comes before the palette read below, so this very dot shows the altered
        // colour.
        p.palc_v_left = 0;
        p.palc_disabled = 0;
        if (hw.align == 2) corrupt_palette(index & 3, p.v & 0xF);
    }
    p.color[0] = p.palette[index] & 0x3F;
    if (!rendering) ppu_background_color[0] = p.color[0];
}

// Counters count down to zero; a shifter moves once its counter is zero
// (every shifter at the skipped dot). Without rendering only the counters run.
template <bool kQuiet>
inline void shift_sprites(PpuSpriteWords w) {
    ZizPpu& p = ppu;
    if (kQuiet || ppu_rendering()) {
        if (!kQuiet && p.skipped_dot) {
            // The mask clears bit 0 of each byte, where the shift of the whole word would bring in
            // the top bit of the neighbouring sprite.
            w.lo = (w.lo << 1) & kPpuBytesFE;
            w.hi = (w.hi << 1) & kPpuBytesFE;
        } else {
            // Widens each zero counter's marker to a full $FF byte. It is made before the counters
            // step, so a sprite whose counter goes from 1 to 0 here first shifts on the next dot.
            const uint64_t zero = (ppu_zero_bytes(w.x) >> 7) * 0xFF;
            w.lo = (w.lo & ~zero) | ((w.lo << 1) & kPpuBytesFE & zero);
            w.hi = (w.hi & ~zero) | ((w.hi << 1) & kPpuBytesFE & zero);
            // Subtracts one only from bytes that are not zero, so no byte borrows from its
            // neighbour: counters 0 and 5 become 0 and 4.
            w.x -= ~zero & kPpuBytes01;
        }
        std::memcpy(p.spr_lo, &w.lo, 8);
        std::memcpy(p.spr_hi, &w.hi, 8);
    } else {
        w.x -= (~ppu_zero_bytes(w.x) >> 7) & kPpuBytes01;
    }
    std::memcpy(p.spr_x, &w.x, 8);
}

}  // namespace

void ppu_render_dot(int line, int dot) {
    ZizPpu& p = ppu;
    // Fetching follows these two flags, while composing and shifting ask ppu_rendering(), so the
    // two can differ on a dot.
    const bool evaluating = (p.eval_bg | p.eval_spr) != 0;
    if ((dot >= 1 && dot <= 256) || (dot >= 321 && dot <= 336)) {
        if (evaluating) bg_fetch_phase((dot - 1) & 7);
        if (dot <= 256) {
            const PpuSpriteWords sw = ppu_load_sprites();
            // With shifters and counters all zero there is no sprite to pick and nothing to move,
            // so both steps can be left out.
            const bool active = (sw.lo | sw.hi | sw.x) != 0;
            if (line < 240) compose_pixel<false>(line, dot, sw, active);
            // Must follow composition, which reads the leading bits this shifts out. It also runs
            // on lines that draw nothing.
            if (active) shift_sprites<false>(sw);
        }
    } else if (dot == 0 || dot >= 337) {
        if (evaluating) edge_fetch(line, dot);
    }
    // Dots 257-259 put out the last three columns, still in the colour pipeline when composition
    // ends at dot 256.
    if (line < 240 && dot >= 4 && dot <= 259) ppu_output_pixel(line, dot - 4);
}


// Needs a dot of at least 1. Dot 0 belongs to ppu_render_dot0_quiet; here it would run fetch step
// 7 and write column -1.
void ppu_render_dot_quiet(int line, int dot) {
    if (dot <= 256) {
        ppu_bg_fetch_step<true>((dot - 1) & 7);
        const PpuSpriteWords sw = ppu_load_sprites();
        const bool active = (sw.lo | sw.hi | sw.x) != 0;
        if (line < 240) {
            compose_pixel<true>(line, dot, sw, active);
            if (active) shift_sprites<true>(sw);
            if (dot >= 4) ppu_output_pixel(line, dot - 4);
        } else if (active) {
            shift_sprites<true>(sw);
        }
    } else if (dot <= 320) {
        if (line < 240 && dot <= 259) ppu_output_pixel(line, dot - 4);
    } else if (dot <= 336) {
        ppu_bg_fetch_step<true>((dot - 1) & 7);
    } else {
        edge_fetch(line, dot);
    }
}

void ppu_render_dot0_quiet(int line) { edge_fetch(line, 0); }

// Covers the n dots after p.dot, which it does not advance: dot 10 with n = 5 means dots 11 to 15.
// It relies on v, the palette and oam_addr holding still over the run, since it composes nothing
// and reads OAM once.
void ppu_idle_dots_quiet(int line, uint32_t n) {
    ZizPpu& p = ppu;
    const int first = p.dot + 1;
    const int last = p.dot + static_cast<int>(n);
    if (line < 240) {
        // The colour pipelines as the dot before left them: dot k of the
        // run outputs the colour of k - 3, from them for k <= 3.
        const uint8_t grey = p.greyscale ? 0x30 : 0x3F;
        // For example, emphasis 5 and colour $16 give $156, or $150 with greyscale, which keeps
        // only bits 4 and 5 of the colour.
        const uint16_t emph = static_cast<uint16_t>(p.emphasis << 6);
        for (int dot = first; dot <= last; ++dot) {
            if (dot <= 256) hw_frame_bg[line][dot - 1] = 0;
            if (dot >= 4 && dot <= 259) {
                const int k = dot - first + 1;
                // The pipeline is read without being shifted, so the first dot takes slot 2, the
                // third slot 0, and later dots repeat slot 0.
                const uint8_t colour = k <= 3 ? p.color[3 - k] : p.color[0];
                const uint8_t bg = k <= 3 ? ppu_background_color[3 - k] : ppu_background_color[0];
                hw_frame_index[line][dot - 4] = static_cast<uint16_t>(emph | (colour & grey));
                frame_background_index[line][dot - 4] = static_cast<uint16_t>(emph | (bg & grey));
            }
        }
    }
    // Only the part up to dot 256 counts: a run over dots 250 to 260 steps the counters seven
    // times.
    if (first <= 256) ppu_count_sprites_down(static_cast<uint32_t>((last < 256 ? last : 256) - first + 1));
    if (last > 256) {
        if (first <= 320) p.cur_has_s0 = p.next_has_s0;
        p.oam_buffer_in = p.oam[p.oam_addr];
        // The clear comes after the countdown, so a run spanning both ends with the counters at
        // zero.
        if (first <= 339 && last >= 339)
            for (uint8_t& x : p.spr_x) x = 0;
    }
}

void ppu_idle_dot_quiet(int line, int dot) {
    ZizPpu& p = ppu;
    if (dot <= 256) {
        const PpuSpriteWords sw = ppu_load_sprites();
        const bool active = (sw.lo | sw.hi | sw.x) != 0;
        // Uses the non-quiet form because the colour must come from v and an armed palette
        // corruption must still take effect.
        if (line < 240) compose_pixel<false>(line, dot, sw, active);
        if (active) shift_sprites<false>(sw);
    } else {
        // Sprite side: the OAM byte at oam_addr, counters cleared at 339.
        if (dot <= 320) p.cur_has_s0 = p.next_has_s0;
        // Read at each dot, so a change of oam_addr between dots is seen, unlike in the bulk run.
        p.oam_buffer_in = p.oam[p.oam_addr];
        if (dot == 339)
            for (uint8_t& x : p.spr_x) x = 0;
    }
    if (line < 240 && dot >= 4 && dot <= 259) ppu_output_pixel(line, dot - 4);
}
