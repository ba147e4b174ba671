// Inline parts of the dot machine that the bulk span paths reuse: the PPU
// bus access, the background fetch step, the sprite shifters as words and
// the picture output. Not part of the public API.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "cart/hw_cart.h"
#include "ppu/palette.h"
#include "ppu/ppu.h"
#include "ppu/ppu_internal.h"

// ---------------------------------------------------------------------------
// PPU bus

// The CIRAM cell a pattern address reaches on a board that maps CIRAM into
// the pattern range.
inline uint8_t& ppu_ciram_pattern(uint16_t a) {
    return ppu.ciram[((a & 0x3FFu) | hw_cart.chr_off[(a >> 10) & 7]) & 0xFFFu];
}

// A byte stored into the pattern range through the board's mapping.
void ppu_pattern_store(uint16_t a, uint8_t value);

// The strobes of a bus access.
enum class PpuStrobes {
    Live,  // as the record holds them (rd, wr): register access chains, exact dots
    Read,  // read strobe up, no write pulse: every fetch of a quiet rendering dot
};

// The byte on the PPU bus during an access to `a` (the address latch's low
// byte with the high bits of the bus); `vb` is the bus as it stands, whose
// low byte is what the bus holds when nothing drives it. A write pulse
// stores that low byte. The caller puts the byte on the bus.
template <PpuStrobes kStrobes>
[[gnu::always_inline]] inline uint8_t ppu_bus_byte(uint16_t a, uint16_t vb) {
    ZizPpu& p = ppu;
    const uint8_t low = static_cast<uint8_t>(vb);
    const bool rd = kStrobes == PpuStrobes::Read || p.rd;
    const bool wr = kStrobes == PpuStrobes::Live && p.wr;
    uint8_t value = low;
    if (a & 0x2000) {
        if (!hw_cart_nt_read(a, rd, value)) value = p.ciram[(a & 0x3FF) | ppu_nt_page(vb)];
    } else if (hw_cart.chr_ciram_mask & (1u << ((a >> 10) & 7))) {
        uint8_t& cell = ppu_ciram_pattern(a);
        if (rd) value = cell;
        if (wr) cell = low;
    } else {
        if (rd) value = hw_cart_chr_read(a);
        if (wr) ppu_pattern_store(a, low);
    }
    return value;
}

// The access the bus and address latch hold now; the byte goes on the bus.
template <PpuStrobes kStrobes>
[[gnu::always_inline]] inline uint8_t ppu_bus_access() {
    ZizPpu& p = ppu;
    const uint16_t vb = p.vbus;
    const uint8_t value = ppu_bus_byte<kStrobes>(static_cast<uint16_t>(p.octal_latch | (vb & 0x3F00)), vb);
    p.vbus = static_cast<uint16_t>((vb & 0xFF00) | value);
    return value;
}

// ---------------------------------------------------------------------------
// Scroll register delays

// Step 1 of a dot: a $2005 write reaching t and fine X.
inline void ppu_scroll_delay_2005(ZizPpu& p) {
    if (p.w2005_delay && --p.w2005_delay == 0) {
        ppu_apply_2005(p.w2005_value);
        p.addr_latch ^= 1;
    }
}

// Whether the $2006 write that reaches v on this dot arms the palette
// corruption of v leaving the palette area (see ppu_scroll_delay_2006): the
// dot is then a full one. v is still the dot's own where that can happen.
inline bool ppu_scroll_delay_arms_corruption(const ZizPpu& p) {
    return p.w2006_delay == 1 && (p.v & 0x3F00) == 0x3F00;
}

// Steps 8-9 of a dot after the advance: the last dot's copy flag drops and
// a $2006 write may reach v.
inline void ppu_scroll_delay_2006(ZizPpu& p, int line, int dot) {
    p.copy_v = 0;
    if (p.w2006_delay && --p.w2006_delay == 0) {
        const uint16_t old_v = p.v;
        p.copy_v = 1;
        p.v = p.t;
        p.vbus = p.t;
        if ((old_v & 0x3F00) == 0x3F00 && (old_v & 0x0F) && (p.v & 0x3F00) != 0x3F00 && line < 240 && dot < 257)
            p.palc_v_left = 1;
    }
}

// Of the dots from `d` (before the advance) on, how many no scroll delay
// acts on: each counts down by one a dot, and the one that reaches 0 acts
// on its dot; a copy flag left by the last dot is read only by the
// vertical step at 256 (see ppu_v_vertical_step).
inline uint32_t ppu_scroll_delay_free_dots(const ZizPpu& p, int d) {
    if (p.copy_v && d == 256) return 0;
    uint32_t n = UINT32_MAX;
    if (p.w2005_delay) n = p.w2005_delay - 1u;
    if (p.w2006_delay && p.w2006_delay - 1u < n) n = p.w2006_delay - 1u;
    return n;
}

// The delays after n such dots (n <= ppu_scroll_delay_free_dots); the
// copy flag drops on the first of them.
inline void ppu_scroll_delays_pass(ZizPpu& p, uint32_t n) {
    if (n == 0) return;
    if (p.w2005_delay) p.w2005_delay = static_cast<uint8_t>(p.w2005_delay - n);
    if (p.w2006_delay) p.w2006_delay = static_cast<uint8_t>(p.w2006_delay - n);
    p.copy_v = 0;
}

// ---------------------------------------------------------------------------
// Background fetch

// The address of a background fetch step onto the bus; on a quiet dot the
// address latch takes it.
template <bool kQuiet>
[[gnu::always_inline]] inline void ppu_bg_address(uint16_t a) {
    ppu.vbus = a;
    if (kQuiet) ppu.octal_latch = static_cast<uint8_t>(a);
}

// The read of a background fetch step at `a`, with its commit bit.
template <bool kQuiet>
[[gnu::always_inline]] inline uint8_t ppu_bg_read(uint16_t a, uint8_t commit) {
    ZizPpu& p = ppu;
    p.vbus = a;
    p.fetch_data = kQuiet ? ppu_bus_access<PpuStrobes::Read>() : vram_fetch();
    p.commit |= commit;
    return p.fetch_data;
}

// One background fetch step; `phase` is the step within the 8-dot group.
// kQuiet: a quiet rendering dot, where the address latch is up on the odd
// dots (even phases) and the read strobe on the even ones, so the latch
// takes each new address and every read has the read strobe. Otherwise the
// strobes are the record's and the read goes through vram_fetch.
template <bool kQuiet>
[[gnu::always_inline]] inline uint8_t ppu_bg_fetch_step(int phase) {
    ZizPpu& p = ppu;
    uint8_t fetched = 0;
    if (!kQuiet && p.ale && p.rd) p.octal_latch = static_cast<uint8_t>(p.vbus);
    const uint16_t v = p.v;
    switch (phase) {
        case 0:
            ppu_bg_address<kQuiet>(static_cast<uint16_t>(0x2000 | (v & 0x0FFF)));
            break;
        case 1:
            fetched = ppu_bg_read<kQuiet>(static_cast<uint16_t>(0x2000 | (v & 0x0F00) | p.octal_latch), 1);
            break;
        case 2:
            ppu_bg_address<kQuiet>(static_cast<uint16_t>(0x23C0 | (v & 0x0C00) | ((v >> 4) & 0x38) | ((v >> 2) & 7)));
            break;
        case 3:
            fetched = ppu_bg_read<kQuiet>(static_cast<uint16_t>(0x2300 | (v & 0x0C00) | p.octal_latch), 2);
            break;
        case 4:
        case 6:
            p.par_chr = static_cast<uint16_t>((p.bg_table << 12) | (p.par_chr & 0x0FF0) | ((v >> 12) & 7) |
                                              (phase & 2) << 2);
            ppu_bg_address<kQuiet>(p.par_chr);
            break;
        default:  // 5, 7
            fetched = ppu_bg_read<kQuiet>(static_cast<uint16_t>((p.par_chr & 0xFF00) | p.octal_latch), phase == 5 ? 4 : 8);
            break;
    }
    if (!kQuiet && p.ale && !p.rd) p.octal_latch = static_cast<uint8_t>(p.vbus);
    return fetched;
}

// ---------------------------------------------------------------------------
// Sprite shifters and picture output

// The eight sprite shifters as three words, byte i = sprite i (the record
// is little-endian, so byte order matches the arrays).
static_assert(std::endian::native == std::endian::little);
constexpr uint64_t kPpuBytes01 = 0x0101010101010101ull;
constexpr uint64_t kPpuBytes7F = 0x7F7F7F7F7F7F7F7Full;
constexpr uint64_t kPpuBytes80 = 0x8080808080808080ull;
constexpr uint64_t kPpuBytesFE = 0xFEFEFEFEFEFEFEFEull;

struct PpuSpriteWords {
    uint64_t lo, hi, x;
};

inline PpuSpriteWords ppu_load_sprites() {
    PpuSpriteWords w;
    std::memcpy(&w.lo, ppu.spr_lo, 8);
    std::memcpy(&w.hi, ppu.spr_hi, 8);
    std::memcpy(&w.x, ppu.spr_x, 8);
    return w;
}

// Bit 7 of each byte set where that byte of `w` is zero.
inline uint64_t ppu_zero_bytes(uint64_t w) { return ~(((w & kPpuBytes7F) + kPpuBytes7F) | w) & kPpuBytes80; }

// n dots of x counters running down to 0.
inline void ppu_count_sprites_down(uint32_t n) {
    for (uint8_t& x : ppu.spr_x) x = x > n ? static_cast<uint8_t>(x - n) : 0;
}

// Picture pixel x of `line` from the far end of both colour pipelines.
inline void ppu_output_pixel(int line, int x) {
    const ZizPpu& p = ppu;
    const uint8_t grey_mask = p.greyscale ? 0x30 : 0x3F;
    const uint16_t emph = static_cast<uint16_t>(p.emphasis << 6);
    hw_frame_index[line][x] = static_cast<uint16_t>(emph | (p.color[3] & grey_mask));
    frame_background_index[line][x] = static_cast<uint16_t>(emph | (ppu_background_color[3] & grey_mask));
}
