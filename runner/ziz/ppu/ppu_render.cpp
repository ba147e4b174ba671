// PPU bus access, background fetch pipeline, pixel composition, palette
// corruption and the frame buffers.
#include <array>
#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "cart/hw_cart.h"
#include "machine/hw_bus.h"
#include "ppu/palette.h"
#include "ppu/ppu.h"
#include "ppu/ppu_internal.h"

uint16_t hw_frame_index[240][256];
uint8_t hw_frame_bg[240][256];
ZizFrameLine hw_frame_lines[240];
uint32_t frame_background[240][256];
uint8_t frame_sprite_oam[256];
uint32_t frame_sprite_pixels[16][512];

alignas(4) uint8_t ppu_background_color[4];

const uint32_t* ziz_frame_background_argb() { return &frame_background[0][0]; }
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
    uint32_t index = hw_cart.chr_off[slot] | (a & 0x3FFu);
    if (hw_cart.chr_is_ram && hw_cart.chr_len) index %= hw_cart.chr_len;
    if (!hw_cart.chr_data) return -1;
    // A ROM board's extra CHR RAM sits behind the rounded ROM buffer.
    const bool in_extra_ram = hw_cart.chr_ram_len && !hw_cart.chr_is_ram && index >= hw_cart.chr_ram_off &&
                              index - hw_cart.chr_ram_off < hw_cart.chr_ram_len;
    if (index >= hw_cart.chr_len && !in_extra_ram) return -1;
    return index;
}

inline uint8_t& ciram_pattern(uint16_t a) {
    return ppu.ciram[((a & 0x3FFu) | hw_cart.chr_off[(a >> 10) & 7]) & 0xFFFu];
}

// A byte stored into the pattern range through the board's mapping.
void pattern_store(uint16_t a, uint8_t value) {
    const uint32_t slot = (a >> 10) & 7;
    if (hw_cart.chr_ciram_mask & (1u << slot)) {
        ciram_pattern(a) = value;
    } else if (hw_cart.chr_writable[slot]) {
        const int64_t i = chr_index(a);
        if (i >= 0) hw_cart.chr_data[i] = value;
    }
}

}  // namespace

uint8_t vram_fetch() {
    ZizPpu& p = ppu;
    const uint16_t vb = p.vbus;
    const uint8_t low = static_cast<uint8_t>(vb);
    uint8_t value;
    if (vb & 0x2000) {
        value = low;
        if (!hw_cart_nt_read(static_cast<uint16_t>(p.octal_latch | (vb & 0x3F00)), p.rd != 0, value))
            value = p.ciram[(vb & 0x300) | p.octal_latch | ppu_nt_page(vb)];
    } else {
        const uint16_t a = static_cast<uint16_t>(p.octal_latch | (vb & 0x1F00));
        const uint32_t slot = (vb >> 10) & 7;
        if (hw_cart.chr_ciram_mask & (1u << slot)) {
            uint8_t& cell = ciram_pattern(a);
            value = p.rd ? cell : low;
            if (p.wr) cell = low;
        } else {
            value = p.rd ? hw_cart_chr_read(a) : low;
            if (p.wr) pattern_store(a, low);
        }
    }
    p.vbus = static_cast<uint16_t>((vb & 0xFF00) | value);
    return value;
}

namespace {

// vram_fetch with the read strobe up and no write pulse.
[[gnu::always_inline]] inline uint8_t vram_read() {
    ZizPpu& p = ppu;
    const uint16_t vb = p.vbus;
    uint8_t value;
    if (vb & 0x2000) {
        value = static_cast<uint8_t>(vb);
        if (!hw_cart_nt_read(static_cast<uint16_t>(p.octal_latch | (vb & 0x3F00)), true, value))
            value = p.ciram[(vb & 0x300) | p.octal_latch | ppu_nt_page(vb)];
    } else {
        const uint16_t a = static_cast<uint16_t>(p.octal_latch | (vb & 0x1F00));
        if (hw_cart.chr_ciram_mask & (1u << ((vb >> 10) & 7)))
            value = ciram_pattern(a);
        else
            value = hw_cart_chr_read(a);
    }
    p.vbus = static_cast<uint16_t>((vb & 0xFF00) | value);
    return value;
}

}  // namespace

// The byte of a $2007 write reaching its address (write pulse of the chain).
void ppu_store_write_data() {
    ZizPpu& p = ppu;
    const uint16_t vb = p.vbus;
    if ((vb & 0x3F00) == 0x3F00) {
        p.palette[vb & ((vb & 3) ? 0x1F : 0x0F)] = p.write_data & 0x3F;
    } else if (vb & 0x2000) {
        if (!hw_cart_nt_write(static_cast<uint16_t>(p.octal_latch | (vb & 0x3F00)), p.write_data))
            p.ciram[(vb & 0x300) | p.octal_latch | ppu_nt_page(vb)] = p.write_data;
    } else if (p.wr) {
        pattern_store(static_cast<uint16_t>(p.octal_latch | (vb & 0x1F00)), p.write_data);
    }
}

// ---------------------------------------------------------------------------
// Background pipeline

namespace {

// One background fetch step; `phase` is the step within the 8-dot group.
inline uint8_t bg_fetch_phase(int phase) {
    ZizPpu& p = ppu;
    uint8_t fetched = 0;
    if (p.ale && p.rd) p.octal_latch = static_cast<uint8_t>(p.vbus);
    const uint16_t v = p.v;
    switch (phase) {
        case 0:
            p.vbus = static_cast<uint16_t>(0x2000 | (v & 0x0FFF));
            break;
        case 1:
            p.vbus = static_cast<uint16_t>(0x2000 | (v & 0x0F00) | p.octal_latch);
            fetched = p.fetch_data = vram_fetch();
            p.commit |= 1;
            break;
        case 2:
            p.vbus = static_cast<uint16_t>(0x23C0 | (v & 0x0C00) | ((v >> 4) & 0x38) | ((v >> 2) & 7));
            break;
        case 3:
            p.vbus = static_cast<uint16_t>(0x2300 | (v & 0x0C00) | p.octal_latch);
            fetched = p.fetch_data = vram_fetch();
            p.commit |= 2;
            break;
        case 4:
        case 6: {
            const uint16_t plane = phase == 6 ? 8 : 0;
            p.par_chr = static_cast<uint16_t>(((p.bg_table << 12) | (p.par_chr & 0x0FF0) | ((v >> 12) & 7)) | plane);
            p.vbus = p.par_chr;
            break;
        }
        default:  // 5, 7
            p.vbus = static_cast<uint16_t>((p.par_chr & 0xFF00) | p.octal_latch);
            fetched = p.fetch_data = vram_fetch();
            p.commit |= phase == 5 ? 4 : 8;
            break;
    }
    if (p.ale && !p.rd) p.octal_latch = static_cast<uint8_t>(p.vbus);
    return fetched;
}

// bg_fetch_phase on a quiet rendering dot: the address latch is up on the
// odd dots (even phases) and the read strobe on the even ones.
[[gnu::always_inline]] inline void bg_fetch_quiet(int dot) {
    ZizPpu& p = ppu;
    const uint16_t v = p.v;
    switch ((dot - 1) & 7) {
        case 0:
            p.vbus = static_cast<uint16_t>(0x2000 | (v & 0x0FFF));
            p.octal_latch = static_cast<uint8_t>(v);
            break;
        case 1:
            p.vbus = static_cast<uint16_t>(0x2000 | (v & 0x0F00) | p.octal_latch);
            p.fetch_data = vram_read();
            p.commit |= 1;
            break;
        case 2: {
            const uint16_t a = static_cast<uint16_t>(0x23C0 | (v & 0x0C00) | ((v >> 4) & 0x38) | ((v >> 2) & 7));
            p.vbus = a;
            p.octal_latch = static_cast<uint8_t>(a);
            break;
        }
        case 3:
            p.vbus = static_cast<uint16_t>(0x2300 | (v & 0x0C00) | p.octal_latch);
            p.fetch_data = vram_read();
            p.commit |= 2;
            break;
        case 4:
        case 6: {
            const uint16_t a = static_cast<uint16_t>((p.bg_table << 12) | (p.par_chr & 0x0FF0) | ((v >> 12) & 7) |
                                                     (((dot - 1) & 2) << 2));
            p.par_chr = a;
            p.vbus = a;
            p.octal_latch = static_cast<uint8_t>(a);
            break;
        }
        case 5:
            p.vbus = static_cast<uint16_t>((p.par_chr & 0xFF00) | p.octal_latch);
            p.fetch_data = vram_read();
            p.commit |= 4;
            break;
        default:
            p.vbus = static_cast<uint16_t>((p.par_chr & 0xFF00) | p.octal_latch);
            p.fetch_data = vram_read();
            p.commit |= 8;
            break;
    }
}

}  // namespace

uint8_t bg_fetch() {
    const int dot = ppu.dot;
    return bg_fetch_phase((dot >= 257 && dot <= 320) ? 1 : ((dot - 1) & 7));
}

namespace {

// Name fetches of dots 337-340 and the pattern address set-up of dot 0.
void edge_fetch(int line, int dot) {
    ZizPpu& p = ppu;
    if (p.rd) p.octal_latch = static_cast<uint8_t>(p.vbus);
    switch (dot) {
        case 337:
        case 339:
            p.vbus = static_cast<uint16_t>(0x2000 | (p.v & 0x0FFF));
            break;
        case 338:
            p.vbus = static_cast<uint16_t>(0x2000 | (p.v & 0x0FFF));
            p.fetch_data = vram_fetch();
            p.commit |= 1;
            break;
        case 340:
            p.fetch_data = vram_fetch();
            break;
        default:  // 0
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
    std::memcpy(P, ppu.palette, sizeof P);
    uint8_t* E = ppu.palette;
    auto nt = [](uint8_t x) { return static_cast<uint8_t>(~x); };
    if (pixel == 0) {
        const uint8_t base = P[n & 0xC];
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
    for (uint8_t& e : ppu.palette) e &= 0x3F;
}

// ---------------------------------------------------------------------------
// Composition

// The eight sprite shifters as three words, byte i = sprite i (the record
// is little-endian, so byte order matches the arrays).
static_assert(std::endian::native == std::endian::little);
constexpr uint64_t kBytes01 = 0x0101010101010101ull;
constexpr uint64_t kBytes7F = 0x7F7F7F7F7F7F7F7Full;
constexpr uint64_t kBytes80 = 0x8080808080808080ull;
constexpr uint64_t kBytesFE = 0xFEFEFEFEFEFEFEFEull;

struct SpriteWords {
    uint64_t lo, hi, x;
};

inline SpriteWords load_sprites() {
    SpriteWords w;
    std::memcpy(&w.lo, ppu.spr_lo, 8);
    std::memcpy(&w.hi, ppu.spr_hi, 8);
    std::memcpy(&w.x, ppu.spr_x, 8);
    return w;
}

// Bit 7 of each byte set where that byte of `w` is zero.
inline uint64_t zero_bytes(uint64_t w) { return ~(((w & kBytes7F) + kBytes7F) | w) & kBytes80; }

// kQuiet: rendering, not the skipped dot, no palette corruption armed.
template <bool kQuiet>
inline void compose_pixel(int line, int dot, const SpriteWords& sw, bool sprites_active) {
    ZizPpu& p = ppu;
    const bool rendering = kQuiet || ppu_rendering();
    uint8_t pix = 0;
    uint8_t pal = 0;
    if (p.show_bg && (dot > 8 || p.show_bg8)) {
        const int fx = p.fine_x & 7;
        pix = static_cast<uint8_t>(((p.bg_lo >> (15 - fx)) & 1) | (((p.bg_hi >> (15 - fx)) & 1) << 1));
        if (pix) pal = static_cast<uint8_t>(((p.attr_lo >> (7 - fx)) & 1) | (((p.attr_hi >> (7 - fx)) & 1) << 1));
    }
    hw_frame_bg[line][dot - 1] = pix != 0;
    ppu_background_color[0] = p.palette[pal * 4 + pix] & 0x3F;

    int chosen = -1;
    uint8_t q = 0;
    if (sprites_active && p.show_spr && (dot > 8 || p.show_spr8)) {
        // First sprite with an opaque leading bit whose counter has run out.
        uint64_t front = (sw.lo | sw.hi) & kBytes80;
        if (kQuiet || !p.skipped_dot) front &= zero_bytes(sw.x);
        if (front) {
            const int bit = std::countr_zero(front);
            chosen = bit >> 3;
            q = static_cast<uint8_t>((((sw.hi >> bit) & 1) << 1) | ((sw.lo >> bit) & 1));
        }
    }
    if (chosen == 0 && pix && p.show_bg && p.can_s0hit && p.cur_has_s0 && dot <= 255 && (dot > 8 || p.show_spr8)) {
        p.s0hit_pending1 = 1;
        p.can_s0hit = 0;
    }
    uint8_t index;
    if (chosen >= 0 && (pix == 0 || !(p.spr_attr[chosen] & 0x20)))
        index = static_cast<uint8_t>(((p.spr_attr[chosen] & 3) | 4) * 4 + q);
    else
        index = static_cast<uint8_t>(pal * 4 + pix);
    if (!rendering) index = ppu_pointed_palette_index(p.v);
    if (!kQuiet && (p.palc_v_left | p.palc_disabled)) [[unlikely]] {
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
inline void shift_sprites(SpriteWords w) {
    ZizPpu& p = ppu;
    if (kQuiet || ppu_rendering()) {
        if (!kQuiet && p.skipped_dot) {
            w.lo = (w.lo << 1) & kBytesFE;
            w.hi = (w.hi << 1) & kBytesFE;
        } else {
            const uint64_t zero = (zero_bytes(w.x) >> 7) * 0xFF;
            w.lo = (w.lo & ~zero) | ((w.lo << 1) & kBytesFE & zero);
            w.hi = (w.hi & ~zero) | ((w.hi << 1) & kBytesFE & zero);
            w.x -= ~zero & kBytes01;
        }
        std::memcpy(p.spr_lo, &w.lo, 8);
        std::memcpy(p.spr_hi, &w.hi, 8);
    } else {
        w.x -= (~zero_bytes(w.x) >> 7) & kBytes01;
    }
    std::memcpy(p.spr_x, &w.x, 8);
}

inline void output_pixel(int line, int x) {
    const ZizPpu& p = ppu;
    const uint8_t grey_mask = p.greyscale ? 0x30 : 0x3F;
    const uint16_t emph = static_cast<uint16_t>(p.emphasis << 6);
    hw_frame_index[line][x] = static_cast<uint16_t>(emph | (p.color[3] & grey_mask));
    frame_background[line][x] = hw_palette_argb[(ppu_background_color[3] & grey_mask) | emph];
}

}  // namespace

void ppu_render_dot(int line, int dot) {
    ZizPpu& p = ppu;
    const bool evaluating = (p.eval_bg | p.eval_spr) != 0;
    if ((dot >= 1 && dot <= 256) || (dot >= 321 && dot <= 336)) {
        if (evaluating) bg_fetch_phase((dot - 1) & 7);
        if (dot <= 256) {
            const SpriteWords sw = load_sprites();
            const bool active = (sw.lo | sw.hi | sw.x) != 0;
            if (line < 240) compose_pixel<false>(line, dot, sw, active);
            if (active) shift_sprites<false>(sw);
        }
    } else if (dot == 0 || dot >= 337) {
        if (evaluating) edge_fetch(line, dot);
    }
    if (line < 240 && dot >= 4 && dot <= 259) output_pixel(line, dot - 4);
}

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
// count_sprites_down). Otherwise as compose_pixel<true> and output_pixel.
inline void render_dot_quiet_no_sprites(int line, int dot, const SpanLook& look) {
    ZizPpu& p = ppu;
    bg_fetch_quiet(dot);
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
        frame_background[line][x] = hw_palette_argb[(ppu_background_color[3] & look.grey_mask) | look.emph];
    }
}

// n dots of x counters running down to 0.
inline void count_sprites_down(uint32_t n) {
    for (uint8_t& x : ppu.spr_x) x = x > n ? static_cast<uint8_t>(x - n) : 0;
}

}  // namespace

void ppu_render_dot_quiet(int line, int dot) {
    if (dot <= 256) {
        bg_fetch_quiet(dot);
        const SpriteWords sw = load_sprites();
        const bool active = (sw.lo | sw.hi | sw.x) != 0;
        if (line < 240) {
            compose_pixel<true>(line, dot, sw, active);
            if (active) shift_sprites<true>(sw);
            if (dot >= 4) output_pixel(line, dot - 4);
        } else if (active) {
            shift_sprites<true>(sw);
        }
    } else if (dot <= 320) {
        if (line < 240 && dot <= 259) output_pixel(line, dot - 4);
    } else if (dot <= 336) {
        bg_fetch_quiet(dot);
    } else {
        edge_fetch(line, dot);
    }
}

void ppu_idle_dots_quiet(int line, uint32_t n) {
    ZizPpu& p = ppu;
    const int first = p.dot + 1;
    const int last = p.dot + static_cast<int>(n);
    if (line < 240) {
        // The colour pipelines as the dot before left them: dot k of the
        // run outputs the colour of k - 3, from them for k <= 3.
        const uint8_t grey = p.greyscale ? 0x30 : 0x3F;
        const uint16_t emph = static_cast<uint16_t>(p.emphasis << 6);
        for (int dot = first; dot <= last; ++dot) {
            if (dot <= 256) hw_frame_bg[line][dot - 1] = 0;
            if (dot >= 4 && dot <= 259) {
                const int k = dot - first + 1;
                const uint8_t colour = k <= 3 ? p.color[3 - k] : p.color[0];
                const uint8_t bg = k <= 3 ? ppu_background_color[3 - k] : ppu_background_color[0];
                hw_frame_index[line][dot - 4] = static_cast<uint16_t>(emph | (colour & grey));
                frame_background[line][dot - 4] = hw_palette_argb[(bg & grey) | emph];
            }
        }
    }
    if (first <= 256) count_sprites_down(static_cast<uint32_t>((last < 256 ? last : 256) - first + 1));
    if (last > 256) {
        if (first <= 320) p.cur_has_s0 = p.next_has_s0;
        p.oam_buffer_in = p.oam[p.oam_addr];
        if (first <= 339 && last >= 339)
            for (uint8_t& x : p.spr_x) x = 0;
    }
}

void ppu_idle_dot_quiet(int line, int dot) {
    ZizPpu& p = ppu;
    if (dot <= 256) {
        const SpriteWords sw = load_sprites();
        const bool active = (sw.lo | sw.hi | sw.x) != 0;
        if (line < 240) compose_pixel<false>(line, dot, sw, active);
        if (active) shift_sprites<false>(sw);
    } else {
        // Sprite side: the OAM byte at oam_addr, counters cleared at 339.
        if (dot <= 320) p.cur_has_s0 = p.next_has_s0;
        p.oam_buffer_in = p.oam[p.oam_addr];
        if (dot == 339)
            for (uint8_t& x : p.spr_x) x = 0;
    }
    if (line < 240 && dot >= 4 && dot <= 259) output_pixel(line, dot - 4);
}

namespace {

struct SpanContext {
    bool decay_per_dot;
    bool no_sprite_pixels;
    bool groups;      // aligned 8-dot groups may run as one step (span_group)
    bool edges_only;  // the address watch only acts on an A12 change
    SpanLook look;
    uint32_t counted;  // x-counter steps not yet applied
    PpuClock* clock;
    // Tile fetches of whole groups read through `page` (1 KB pages of
    // $0000-$2FFF): the board's mapping stays as it is for the span.
    bool fixed_reads;
    const uint8_t* page[12];
    // Background colours of two pixels at once: entry lo | hi << 4 holds
    // the colours of palette indices lo and hi (0-15) in its two bytes.
    const uint16_t* pairs;
};

// The pair table of the background palette it was built from.
struct PalettePairs {
    uint8_t from[16];
    bool built;
    uint16_t colours[256];
};
PalettePairs palette_pairs;

const uint16_t* background_pairs(const uint8_t* palette) {
    PalettePairs& t = palette_pairs;
    if (!t.built || std::memcmp(t.from, palette, 16) != 0) {
        std::memcpy(t.from, palette, 16);
        for (int i = 0; i < 256; ++i)
            t.colours[i] = static_cast<uint16_t>((palette[i & 15] & 0x3F) | (palette[i >> 4] & 0x3F) << 8);
        t.built = true;
    }
    return t.colours;
}

// Applies the x-counter steps not yet applied.
inline void flush_counted(SpanContext& c) {
    if (c.counted) {
        count_sprites_down(c.counted);
        c.counted = 0;
    }
}

// The address watch after a dot, with hw.cycles at the dot's cycle where
// the board looks.
[[gnu::always_inline]] inline void span_watch(SpanContext& c, uint16_t vbus) {
    if (!c.clock) return;
    if (!c.edges_only || ((vbus >> 12) & 1) != hw_cart.a12) {
        hw.cycles = c.clock->cycles();
        hw_cart_ppu_addr_watched(vbus);
    }
    c.clock->advance(4);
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
// of `vb`, the read strobe is up, no write pulse (vram_read).
inline uint8_t group_read(uint16_t vb) {
    ZizPpu& p = ppu;
    uint8_t value;
    if (vb & 0x2000) {
        value = static_cast<uint8_t>(vb);
        if (!hw_cart_nt_read(vb, true, value)) value = p.ciram[(vb & 0x3FF) | ppu_nt_page(vb)];
    } else if (hw_cart.chr_ciram_mask & (1u << ((vb >> 10) & 7))) {
        value = ciram_pattern(vb);
    } else {
        value = hw_cart_chr_read(vb);
    }
    return value;
}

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

// Dots dot and dot+1 (dot odd, 3 <= dot <= 61) of the secondary-OAM clear
// on a visible line, sprite side, with the reset counter at rest.
inline void group_clear_pair(ZizPpu& p) {
    p.overflow_late = p.overflow;
    p.oam_latch = 0xFF;  // the even dot's latch; the odd dot's is overwritten
    p.oam_buffer_in = 0xFF;
    p.oam_buffer = 0xFF;
    p.oam2[p.oam2_addr & 31] = 0xFF;
    if (!p.oam2_full) ppu_oam2_step();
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
    for (; dot <= last; dot += 2) {
        const uint8_t next_y = p.oam[a];
        if (wrapped) {
            // After the wrap only the address moves.
            a = static_cast<uint8_t>((a & 0xFC) + 4);
        } else {
            // A sprite off the line moves the address on; one on it stops the walk.
            const uint16_t r = static_cast<uint16_t>((line & 0xFF) - next_y);
            if (!scan || (!nine && r < h)) break;
            const uint8_t next = (nine || !full) ? static_cast<uint8_t>((a & 0xFC) + 4)
                                                 : static_cast<uint8_t>((a & 3) != 3 ? a + 5 : a + 1);
            wrapped = next < a && next < 4;
            a = next;
            scanned_y = next_y;
            row = r;
            any_scanned = true;
        }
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

// The sprite side of dots dot and dot+1 (dot odd, <= 255), in a short
// form where the pair has one.
[[gnu::always_inline]] inline void sprite_side_pair(ZizPpu& p, int line, int dot) {
    if (dot >= 3 && dot <= 61) {
        if (p.oam2_reset == 0) {
            group_clear_pair(p);
            return;
        }
    } else if (dot >= 67 && dot <= 253) {
        if (walk_between_sprites(p, line, dot, dot) != dot) return;
    }
    group_sprite_dot(p, line, dot);
    group_sprite_dot(p, line, dot + 1);
}

// The sprite side of dots d+1 .. d+8, two at a time.
[[gnu::always_inline]] inline void group_sprite_side(ZizPpu& p, int line, int d) {
    int dot = d + 1;
    // A group wholly inside the walk goes as far as it can in one run.
    if (dot >= 67 && d + 7 <= 253) dot = walk_between_sprites(p, line, dot, d + 7);
    for (; dot < d + 9; dot += 2) sprite_side_pair(p, line, dot);
}

// The sprite side of dots `dot` .. `last` (1 <= dot <= last <= 256): an
// even first or odd last dot alone, the pairs between as in a group.
inline void sprite_side_range(ZizPpu& p, int line, int dot, int last) {
    if ((dot & 1) == 0) group_sprite_dot(p, line, dot++);
    for (; dot < last; dot += 2) sprite_side_pair(p, line, dot);
    if (dot == last) group_sprite_dot(p, line, dot);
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

// The fetch stream of a tile group (dots d+1 .. d+8): name, attribute and
// both pattern planes with their commits, the eight background shifts
// (the attribute shifters fill with the latched bits) and the strobes as
// the last dot and its half dot leave them.
[[gnu::always_inline]] inline void group_fetch_tile(ZizPpu& p, int d, SpanContext& c) {
    const uint32_t fill_lo = (p.attr_latch & 1) ? 0xFF : 0;
    const uint32_t fill_hi = (p.attr_latch & 2) ? 0xFF : 0;
    // The fetches: name, attribute, then both pattern planes. Groups run
    // only for boards whose address watch acts on an A12 change alone (see
    // SpanContext::groups), and A12 is low on the four nametable dots and
    // bg_table on the four pattern dots: the watch can act only at the first
    // of each (where it may bank CHR before the read), and it leaves its A12
    // as the address has it.
    const auto edge = [&c](uint16_t vb, uint32_t at) {
        hw.cycles = c.clock->first_cycles + (c.clock->ticks + at) / 12;
        hw_cart_ppu_addr_watched(vb);
    };
    const auto read = [&c](uint16_t vb) {
        return c.fixed_reads ? c.page[vb >> 10][vb & 0x3FF] : group_read(vb);
    };
    const uint16_t v = p.v;
    const uint16_t name_addr = static_cast<uint16_t>(0x2000 | (v & 0x0FFF));
    if (c.clock && hw_cart.a12 != 0) edge(name_addr, 0);
    const uint8_t name = read(name_addr);
    const uint16_t attr_addr = static_cast<uint16_t>(0x23C0 | (v & 0x0C00) | ((v >> 4) & 0x38) | ((v >> 2) & 7));
    const uint8_t attr_byte = read(attr_addr);
    const uint16_t pattern = static_cast<uint16_t>((p.bg_table << 12) | (name << 4) | ((v >> 12) & 7));
    if (c.clock && p.bg_table != hw_cart.a12) edge(pattern, 16);
    const uint8_t lo = read(pattern);
    const uint8_t hi = read(static_cast<uint16_t>(pattern | 8));
    if (c.clock) c.clock->advance(32);
    p.par_chr = static_cast<uint16_t>(pattern | 8);
    p.octal_latch = static_cast<uint8_t>(pattern | 8);
    p.vbus = static_cast<uint16_t>((pattern & 0xFF00) | hi);
    p.fetch_data = hi;
    p.attribute = static_cast<uint8_t>((attr_byte >> (v & 2) >> ((v >> 4) & 4)) & 3);
    p.lo_plane = lo;
    p.hi_plane = hi;
    p.attr_latch = p.attribute;
    // Eight shifts, then the new tile in the low bytes.
    p.bg_lo = static_cast<uint16_t>((p.bg_lo << 8) | lo);
    p.bg_hi = static_cast<uint16_t>((p.bg_hi << 8) | hi);
    p.attr_lo = static_cast<uint16_t>((p.attr_lo << 8) | fill_lo);
    p.attr_hi = static_cast<uint16_t>((p.attr_hi << 8) | fill_hi);
    p.v = (v & 0x1F) == 0x1F ? static_cast<uint16_t>((v & 0x7FE0) ^ 0x400) : static_cast<uint16_t>((v + 1) & 0x7FFF);
    group_end_strobes(p, d);
}

// The pixel stream of dots d+1 .. d+n (n <= 8) inside one tile group of a
// visible line, from the shifters as they stand: kN is n when the caller
// fixes it (8 for whole groups), 0 otherwise.
template <int kN>
[[gnu::always_inline]] inline void group_pixels(ZizPpu& p, int line, int d, int n, SpanContext& c) {
    if constexpr (kN != 0) n = kN;
    // Background pixels of the n dots, the first in bit 7: the pixel of
    // dot d+1+j sits at bit 15 - fine_x after j shifts.
    const unsigned sh = 8u - (p.fine_x & 7u);
    const uint32_t fill_lo = (p.attr_latch & 1) ? 0xFF : 0;
    const uint32_t fill_hi = (p.attr_latch & 2) ? 0xFF : 0;
    const bool bg_on = c.look.bg_from <= d + 1;
    const uint32_t lo8 = bg_on ? (p.bg_lo >> sh) & 0xFF : 0;
    const uint32_t hi8 = bg_on ? (p.bg_hi >> sh) & 0xFF : 0;
    const uint32_t al8 = ((((p.attr_lo & 0xFFu) << 8) | fill_lo) >> sh) & 0xFF;
    const uint32_t ah8 = ((((p.attr_hi & 0xFFu) << 8) | fill_hi) >> sh) & 0xFF;

    uint64_t slo, shi;
    std::memcpy(&slo, p.spr_lo, 8);
    std::memcpy(&shi, p.spr_hi, 8);
    const uint8_t* palette = p.palette;
    // Palette index of each dot's background pixel, one byte per dot; the
    // attribute bits only count where the pixel is opaque.
    const uint32_t opaque = lo8 | hi8;
    const uint64_t pix = kSpreadBits[lo8] | (kSpreadBits[hi8] << 1) | (kSpreadBits[al8 & opaque] << 2) |
                         (kSpreadBits[ah8 & opaque] << 3);
    const uint64_t opaque_bytes = kSpreadBits[opaque];
    if constexpr (kN == 8) {
        std::memcpy(&hw_frame_bg[line][d], &opaque_bytes, 8);
    } else {
        for (int j = 0; j < n; ++j) hw_frame_bg[line][d + j] = static_cast<uint8_t>(opaque_bytes >> (8 * j));
    }
    // The eight new colours, one byte per dot (first dot in byte 0): the
    // background's, and the picture's, where sprites may win.
    // Each even byte of `pairs_at` holds its own and the next dot's index.
    const uint64_t pairs_at = pix | (pix >> 4);
    uint64_t bg_new = 0;
#pragma GCC unroll 4
    for (int j = 0; j < 8; j += 2) bg_new |= static_cast<uint64_t>(c.pairs[(pairs_at >> (8 * j)) & 0xFF]) << (8 * j);
    uint64_t new_colours = bg_new;
    if ((slo | shi) == 0) {
        // No sprite pixel: the shifters stay empty and only the x counters run.
        c.counted += static_cast<uint32_t>(n);
        if (kN != 0 || n >= 3) {
            ppu_s0hit_pipeline_settle(p);
        } else {
            for (int j = 0; j < n; ++j) ppu_s0hit_pipeline(p);
        }
    } else {
        flush_counted(c);
        SpriteWords sw = load_sprites();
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
                    const uint64_t front = (sw.lo | sw.hi) & kBytes80 & zero_bytes(sw.x);
                    if (front) {
                        const int bit = std::countr_zero(front);
                        const int chosen = bit >> 3;
                        const uint8_t q = static_cast<uint8_t>((((sw.hi >> bit) & 1) << 1) | ((sw.lo >> bit) & 1));
                        const uint8_t attr = static_cast<uint8_t>(spr_attr >> (chosen * 8));
                        const bool bg_opaque = ((pix >> (8 * j)) & 3) != 0;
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
                const uint64_t zero = (zero_bytes(sw.x) >> 7) * 0xFF;
                sw.lo = (sw.lo & ~zero) | ((sw.lo << 1) & kBytesFE & zero);
                sw.hi = (sw.hi & ~zero) | ((sw.hi << 1) & kBytesFE & zero);
                sw.x -= ~zero & kBytes01;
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
    // Output of dots d+1 .. d+8: pixels d-3 .. d+4, three dots behind.
    const uint8_t grey = c.look.grey_mask;
    const uint16_t emph = c.look.emph;
    uint16_t* const index_row = hw_frame_index[line];
    uint32_t* const argb_row = frame_background[line];
    // The pipelines hold dots d, d-1, d-2 in bytes 0-2; the outputs take
    // dots d-2 .. d+5 in order.
    const auto oldest_first = [](const uint8_t* pipe) {
        return static_cast<uint64_t>(pipe[2]) | static_cast<uint64_t>(pipe[1]) << 8 |
               static_cast<uint64_t>(pipe[0]) << 16;
    };
    const uint64_t out = oldest_first(p.color) | (new_colours << 24);
    const uint64_t bg_out = oldest_first(ppu_background_color) | (bg_new << 24);
    if constexpr (kN == 8) {
#if defined(__SSE2__)
        // The eight picture entries widened to 16 bits in one go.
        const __m128i bytes = _mm_cvtsi64_si128(static_cast<long long>(out & (grey * 0x0101010101010101ull)));
        const __m128i wide = _mm_or_si128(_mm_unpacklo_epi8(bytes, _mm_setzero_si128()),
                                          _mm_set1_epi16(static_cast<short>(emph)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(&index_row[d - 3]), wide);
#else
#pragma GCC unroll 8
        for (int k = 0; k < 8; ++k) index_row[d - 3 + k] = static_cast<uint16_t>(emph | ((out >> (8 * k)) & grey));
#endif
#pragma GCC unroll 8
        for (int k = 0; k < 8; ++k) argb_row[d - 3 + k] = hw_palette_argb[((bg_out >> (8 * k)) & grey) | emph];
        // Newest first: dots d+8 .. d+5.
        const uint32_t pipe = __builtin_bswap32(static_cast<uint32_t>(new_colours >> 32));
        const uint32_t bg_pipe = __builtin_bswap32(static_cast<uint32_t>(bg_new >> 32));
        std::memcpy(p.color, &pipe, 4);
        std::memcpy(ppu_background_color, &bg_pipe, 4);
    } else {
        // Dots before 4 output nothing.
        for (int k = d + 1 < 4 ? 3 - d : 0; k < n; ++k) {
            index_row[d - 3 + k] = static_cast<uint16_t>(emph | ((out >> (8 * k)) & grey));
            argb_row[d - 3 + k] = hw_palette_argb[((bg_out >> (8 * k)) & grey) | emph];
        }
        // Newest first: dots d+n .. d+n-3, from the new colours or the old
        // pipeline (which holds dots d, d-1, d-2, d-3).
        uint8_t pipe[4], bg_pipe[4];
        for (int i = 0; i < 4; ++i) {
            const int j = n - 1 - i;
            pipe[i] = j >= 0 ? static_cast<uint8_t>(new_colours >> (8 * j)) : p.color[-1 - j];
            bg_pipe[i] = j >= 0 ? static_cast<uint8_t>(bg_new >> (8 * j)) : ppu_background_color[-1 - j];
        }
        std::memcpy(p.color, pipe, 4);
        std::memcpy(ppu_background_color, bg_pipe, 4);
    }
}

// Dots d+1 .. d+8 of a visible line, one tile's fetch group ((d & 7) == 0,
// d + 8 <= 256), each with its half dot: what span_dot does eight times.
// Three streams that share no state run one after the other: the sprite
// side dot by dot, the pixels from the shifters as they stand at the
// group's start (the tile fetched here only reaches them after the last
// shift), then the four fetches and their commits.
[[gnu::always_inline]] inline void span_group(int line, int d, SpanContext& c) {
    ZizPpu& p = ppu;
    group_sprite_side(p, line, d);
    group_pixels<8>(p, line, d, 8, c);
    group_fetch_tile(p, d, c);
}

// Dots d+1 .. e of a visible line inside one tile's fetch group, not the
// whole group (1 <= d + 1 <= e <= 256): the sprite side and the pixels as
// in span_group, then the fetches dot by dot, each with its watch and
// half-dot shift and commit.
[[gnu::noinline]] void span_group_part(int line, int d, int e, SpanContext& c) {
    ZizPpu& p = ppu;
    sprite_side_range(p, line, d + 1, e);
    group_pixels<0>(p, line, d, e - d, c);
    const bool watch_idle = !c.clock || (c.edges_only && hw_cart.a12 == 0 && p.bg_table == 0);
    for (int dot = d + 1; dot <= e; ++dot) {
        bg_fetch_quiet(dot);
        if (watch_idle) {
            if (c.clock) c.clock->advance(4);
        } else {
            span_watch(c, p.vbus);
        }
        p.dot = static_cast<uint16_t>(dot);
        ppu_bg_shift();
        if (p.commit) ppu_commit();
    }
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
    group_fetch_tile(p, d, c);
}

// Dots d+1 .. d+8 (256 <= d <= 312): the fetches of sprite slot
// (d - 256) / 8 on a visible line, with the reset counter at rest. Two
// garbage name fetches, then the pattern planes; the sprite side walks
// secondary OAM as it goes. No pixel is composed.
[[gnu::always_inline]] inline void span_sprite_slot(int line, int d, SpanContext& c) {
    ZizPpu& p = ppu;
    flush_counted(c);
    const int i = (d - 256) >> 3;
    const int h = p.sprite16 ? 16 : 8;
    // Slot 0 starts with the vertical step (dot 257) and the horizontal copy
    // (dot 258) and still outputs the line's last three pixels.
    const bool first = i == 0;
    if (first) ppu_v_vertical_step();
    const uint16_t name_addr = static_cast<uint16_t>(0x2000 | (p.v & 0x0FFF));
    const auto oam2_step = [&p] {
        if (!p.oam2_full) ppu_oam2_step();
    };
    // Each dot: the latch takes the byte of the last half dot, the next byte
    // comes from secondary OAM, the dot's own work, the watch, the half dot.
    uint8_t in = 0;
    const auto begin = [&p, &in] {
        p.oam_latch = p.oam_buffer;
        in = p.oam2[p.oam2_addr & 31];
    };
    const auto end = [&p, &in, &c] {
        span_watch(c, p.vbus);
        p.oam_buffer = in;
    };
    const auto pattern_byte = [&p, h](uint16_t a) {
        uint8_t b = group_read(a);
        p.vbus = static_cast<uint16_t>((a & 0xFF00) | b);
        if (p.load_attr & 0x40) b = ppu_reverse_bits(b);
        return p.sprite_row < h ? b : static_cast<uint8_t>(0);
    };
    const auto commit_tile = [&p] { p.par_chr = static_cast<uint16_t>((p.par_chr & 0x100F) | (p.load_tile << 4)); };

    begin();  // 0: name address
    p.vbus = name_addr;
    oam2_step();
    end();
    if (first) p.v = static_cast<uint16_t>((p.v & 0x7BE0) | (p.t & 0x041F));
    begin();  // 1: garbage name fetch (the address latch still holds dot 0's low byte)
    const uint16_t fetch_addr = static_cast<uint16_t>(0x2000 | (p.v & 0x0F00) | (name_addr & 0xFF));
    p.sprite_row = static_cast<uint16_t>((line & 0xFF) - p.oam_buffer);
    p.fetch_data = group_read(fetch_addr);
    p.vbus = static_cast<uint16_t>((fetch_addr & 0xFF00) | p.fetch_data);
    oam2_step();
    end();
    commit_tile();
    const uint16_t name2 = static_cast<uint16_t>(0x2000 | (p.v & 0x0FFF));
    begin();  // 2: tile number
    p.load_tile = p.oam_buffer;
    p.vbus = name2;
    oam2_step();
    end();
    begin();  // 3: attributes, garbage name fetch
    p.spr_attr[i] = p.load_attr = p.oam_buffer;
    p.fetch_data = group_read(name2);
    p.vbus = static_cast<uint16_t>((name2 & 0xFF00) | p.fetch_data);
    end();
    commit_tile();
    begin();  // 4: x, low plane address
    p.spr_x[i] = p.oam_buffer;
    p.par_chr = p.vbus = ppu_sprite_pattern_addr(false);
    end();
    begin();  // 5: low plane
    p.par_chr = ppu_sprite_pattern_addr(false);
    p.spr_lo[i] = pattern_byte(p.par_chr);
    end();
    begin();  // 6: high plane address
    p.par_chr = p.vbus = ppu_sprite_pattern_addr(true);
    end();
    begin();  // 7: high plane
    p.par_chr = ppu_sprite_pattern_addr(true);
    p.spr_hi[i] = pattern_byte(p.par_chr);
    oam2_step();
    end();

    p.octal_latch = static_cast<uint8_t>(p.par_chr);
    p.oam_buffer_in = in;
    p.overflow_late = p.overflow;
    p.cur_has_s0 = p.next_has_s0;
    p.oam_addr = 0;
    if (first) {
        // Dots 257-259 output pixels 253-255, three dots behind; the half
        // dot of 257 shifts the background once more.
        for (int k = 0; k < 3; ++k) {
            ppu_shift_colors();
            output_pixel(line, 253 + k);
        }
        ppu_bg_shift();
    }
    group_without_pixels(p);
    group_end_strobes(p, d);
}

// One dot and its half dot of ppu_render_span_quiet; d is the dot before
// the advance.
[[gnu::always_inline]] inline void span_dot(int line, int d, SpanContext& c) {
    ZizPpu& p = ppu;
    // The dot.
    ppu_scroll_updates_quiet(line, d);
    const int dot = d + 1;
    p.dot = static_cast<uint16_t>(dot);
    ppu_render_latches_quiet(p, dot);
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
                    span_group(line, d, c);
                    d += 8;
                } else {
                    const int e = tile_end < stop ? tile_end : stop;
                    span_group_part(line, d, e, c);
                    d = e;
                }
                continue;
            }
        } else if constexpr (kFirst == 257) {
            if (c.groups && (d & 7) == 0 && d >= 256 && d + 8 <= stop && ppu.oam2_reset == 0) {
                span_sprite_slot(line, d, c);
                d += 8;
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

// The 1 KB pages the span's pattern and nametable fetches read, where the
// board maps them plainly and nothing in the span can change that: no
// board-supplied nametables or pattern bytes, no fetch latches, and a watch
// that only counts.
bool fixed_read_pages(const uint8_t** page, bool watched) {
    const ZizCart& k = hw_cart;
    // (Boards with fetch latches never reach here: they run no groups.)
    if (hw_board.caps & (BOARD_NT_ROUTED | BOARD_PATTERN_READS | BOARD_FETCH_LATCHES)) return false;
    if (watched && !(hw_board.caps & BOARD_WATCH_COUNTS_ONLY)) return false;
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

}  // namespace

[[gnu::flatten]] void ppu_render_span_quiet(int line, int d, int end, PpuClock* clock) {
    ZizPpu& p = ppu;
    SpanContext c{};
    c.clock = clock;
    // vset and vblank_pending are 0 on these lines, so the vertical-blank
    // pipeline settles on its first step.
    p.vset_latch1 = 1;
    p.vset_latch2 = 0;
    take_read2002(p);
    p.blnk_latch = 0;
    p.pal_enable = 0;
    // The I/O latch decay clock moves in one step when it cannot expire here.
    c.decay_per_dot = p.io_bus != 0 && p.io_decay_next - p.io_decay_clock <= static_cast<uint64_t>(end - d);
    if (p.io_bus != 0 && !c.decay_per_dot) p.io_decay_clock += static_cast<uint64_t>(end - d);
    // Without a sprite pixel in the shifters (they only fill at dots
    // 257-320) the x counters are stepped in one go.
    uint64_t lo, hi;
    std::memcpy(&lo, p.spr_lo, 8);
    std::memcpy(&hi, p.spr_hi, 8);
    c.no_sprite_pixels = (lo | hi) == 0;
    c.look = span_look();
    // Groups leave out the per-dot decay and /RD calls, and run the address
    // watch after the sprite side and pixels: only where that changes nothing.
    c.edges_only = hw_cart_watch_a12_edges_only();
    c.groups = line < 240 && !c.decay_per_dot && !(hw_board.caps & BOARD_FETCH_LATCHES) &&
               (!clock || c.edges_only);
    c.fixed_reads = c.groups && fixed_read_pages(c.page, clock != nullptr);
    c.pairs = background_pairs(p.palette);
    span_segment<3, 64>(line, d, end, c);
    span_segment<65, 256>(line, d, end, c);
    span_segment<257, 320>(line, d, end, c);
    span_segment<321, 336>(line, d, end, c);
    span_segment<337, 339>(line, d, end, c);
    flush_counted(c);
}

// ---------------------------------------------------------------------------
// Line capture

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
        std::memcpy(frame_sprite_oam, p.oam, sizeof frame_sprite_oam);
        std::memset(frame_sprite_pixels, 0, sizeof frame_sprite_pixels);
    }
    if (!p.show_spr || !hw_cart.chr_data) return;
    const int h = p.sprite16 ? 16 : 8;
    const uint8_t grey_mask = p.greyscale ? 0x30 : 0x3F;
    for (int s = 0; s < 64; ++s) {
        const uint8_t* spr = &frame_sprite_oam[s * 4];
        const int y = spr[0], tile = spr[1], attr = spr[2], x0 = spr[3];
        const int row = line - y - 1;
        if (row < 0 || row >= h || y > 238) continue;
        const int n = (attr & 0x80) ? h - 1 - row : row;
        uint16_t a;
        if (p.sprite16)
            a = static_cast<uint16_t>(((n > 7) << 4) | ((tile >> 1) << 5) | ((tile & 1) << 12) | (n & 7));
        else
            a = static_cast<uint16_t>((tile << 4) | (p.sprite_table << 12) | (n & 7));
        const int64_t lo_i = chr_index(a);
        const int64_t hi_i = chr_index(static_cast<uint16_t>(a + 8));
        if (lo_i < 0 || hi_i < 0) continue;
        const uint8_t lo = hw_cart.chr_data[lo_i];
        const uint8_t hi = hw_cart.chr_data[hi_i];
        for (int j = 0; j < 8; ++j) {
            const int sx = x0 + j;
            if (sx > 255 || (!p.show_spr8 && sx < 8)) continue;
            const int bit = (attr & 0x40) ? j : 7 - j;
            const int qv = ((lo >> bit) & 1) | (((hi >> bit) & 1) << 1);
            if (!qv) continue;
            const uint8_t c = p.palette[16 + (attr & 3) * 4 + qv] & grey_mask;
            frame_sprite_pixels[row][8 * s + j] = hw_palette_argb[p.emphasis * 64 + c];
        }
    }
}
