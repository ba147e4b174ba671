// Sprite side of the dot work: secondary-OAM clear, the byte-by-byte
// evaluation walk, the eight sprite fetches of a line, and the OAM
// corruption a mid-frame rendering switch leaves behind.
#include "cart/cart_record.h"
#include "ppu/ppu.h"
#include "ppu/ppu_internal.h"

namespace {

// Takes the eval_* pair, while the instant_* pair gates the walk in eval_dot and the corruption in
// ppu_sprite_dot. The two pairs are separate fields and can differ around a rendering switch, so
// they are not interchangeable.
inline bool evaluating() { return (ppu.eval_bg | ppu.eval_spr) != 0; }

// Records where rendering was switched off, for the corruption applied when
// it comes back.
inline void note_corruption() {
    // Both disable flags are dropped here, so one switch is recorded once. The index is the
    // secondary-OAM position at that moment, so callers that reset oam2_addr do it first.
    ZizPpu& p = ppu;
    p.oamc_disabled = 0;
    p.oamc_disabled_now = 0;
    p.oamc_pending = 1;
    p.oamc_index = p.oam2_addr;
}

// Copies the first 8 bytes of OAM over the recorded row, and secondary byte 0 over the byte of the
// same number. An index of 5 overwrites oam[40..47] and oam2[5]. oamc_reenabled skips the copy
// once and is cleared either way.
inline void apply_pending_corruption() {
    ZizPpu& p = ppu;
    p.oamc_pending = 0;
    if (!p.oamc_reenabled) {
        // Row 31 ends at oam[255], so any larger index must fold to 0, where the copy changes
        // nothing.
        const uint8_t row = p.oamc_index >= 32 ? 0 : p.oamc_index;
        for (int i = 0; i < 8; ++i) p.oam[row * 8 + i] = p.oam[i];
        p.oam2[row] = p.oam2[0];
    }
    p.oamc_reenabled = 0;
}

// Dots 1-64: secondary OAM filled with $FF.
void clear_dot(int line, int dot) {
    // Odd dots choose the value for oam_buffer_in; even dots store oam_buffer and step the
    // address, giving 32 stores over the 64 dots.
    ZizPpu& p = ppu;
    if (dot & 1) {
        if (!evaluating()) return;
        p.oam_buffer_in = line == 261 ? p.oam2[p.oam2_addr & 31] : 0xFF;
        if (dot == 1) {
            p.oam2_addr = 0;
            p.eval_tick = 0;
            p.eval_wrapped = 0;
        }
        if (p.oamc_disabled_now || p.oamc_disabled) note_corruption();
        if (dot == 63) p.oam2_reset = 3;
        return;
    }
    if (!evaluating()) {
        if (p.oamc_disabled_now || p.oamc_disabled) note_corruption();
        return;
    }
    if (line != 261) p.oam2[p.oam2_addr & 31] = p.oam_buffer;
    if (p.oamc_disabled) note_corruption();
    if (!p.oam2_full) ppu_oam2_step();
    // Reached only when oamc_disabled was clear, since note_corruption drops oamc_disabled_now as
    // well. It arms the corruption but leaves oamc_index as last recorded.
    if (dot == 64 && p.oamc_disabled_now) {
        p.oamc_disabled = 0;
        p.oamc_disabled_now = 0;
        p.oamc_pending = 1;
    }
}

// Dots 65-256: the evaluation walk over OAM. kQuiet: evaluating and
// rendering, no corruption armed.
template <bool kQuiet>
inline void eval_dot(int line, int dot) {
    // Odd dots read OAM; even dots store, test and advance. eval_tick says which byte of a sprite
    // is handled: 0 is the Y test, 1 to 3 are the rest. With kQuiet the switch-off checks compile
    // away, so the caller must guarantee their conditions.
    ZizPpu& p = ppu;
    if (dot == 65 && (kQuiet || evaluating())) {
        p.eval_odd_corrupt = 0;
        p.eval_wrapped = 0;
        p.eval_nine = 0;
    }
    if (dot == 255 && (kQuiet || evaluating())) p.oam2_reset = 3;
    // oamc_disabled_now lets the dots of the switch itself through after rendering has stopped, so
    // the half-done step can finish and record its corruption.
    if (!kQuiet && !(p.instant_bg | p.instant_spr | p.oamc_disabled_now)) return;

    if (dot & 1) {
        p.oam_buffer_in = p.oam[p.oam_addr];
        // A switch on an odd dot moves the OAM address at once. oamc_disabled_now stays set so
        // that the following even dot still runs, and eval_odd_corrupt tells that dot not to
        // advance the address again.
        if (!kQuiet && p.oamc_disabled_now) {
            p.oamc_disabled = 0;
            if (line != 261) ++p.oam_addr;
            p.eval_odd_corrupt = 1;
        }
        return;
    }

    const int h = p.sprite16 ? 16 : 8;
    const bool pre = line == 261 || p.eval_odd_corrupt;
    const uint8_t d = p.oam_addr;
    const uint8_t c = p.oam2_addr & 31;
    uint8_t byte_read;
    uint8_t s = 1;
    auto finish_step = [&] {
        p.eval_odd_corrupt = 0;
        // The 8-bit address wrapped past the last sprite. From 252, adding 4 gives 0, which is
        // below the old value and below 4, so the walk is over.
        p.eval_wrapped = p.oam_addr < d && p.oam_addr < 4;
    };

    // After the wrap nothing more is stored and the address moves by whole sprites. This path does
    // not call finish_step, so the state holds until the flag is cleared at the start of the next
    // clear or walk.
    if (p.eval_wrapped) {
        if (!pre) p.oam_addr = static_cast<uint8_t>((d & 0xFC) + 4);
        byte_read = p.oam2[c];
        s = !p.eval_odd_corrupt;
    } else {
        // The store comes before the range test, so a rejected Y lands in the slot too. The
        // secondary address has not stepped, so the next candidate overwrites it.
        if (line != 261 && !p.oam2_full) p.oam2[c] = p.oam_buffer;
        byte_read = p.oam2[c];
        const uint8_t tick = p.eval_tick;
        if (tick == 0) {
            p.sprite_row = static_cast<uint16_t>((line & 0xFF) - p.oam_buffer);
            const bool out = line == 261 || p.eval_nine || p.sprite_row >= h;
            if (out) {
                // Dot 66 tests the first sprite of the walk, so the sprite-zero flag follows
                // whichever entry oam_addr started on, not strictly entry 0.
                if (dot == 66) p.next_has_s0 = 0;
                if (pre) {
                    p.eval_odd_corrupt = 0;
                } else {
                    // With secondary OAM full and no ninth sprite found, the address moves
                    // diagonally: 8, 13, 18, 23, then 24. Tile, attribute and X bytes are
                    // therefore tested as if they were Y, which is the known overflow behaviour of
                    // the chip.
                    if (p.eval_nine || !p.oam2_full)
                        p.oam_addr = static_cast<uint8_t>((d & 0xFC) + 4);
                    else
                        p.oam_addr = static_cast<uint8_t>((d & 3) != 3 ? d + 5 : d + 1);
                    finish_step();
                }
            } else {
                // A ninth match only sets the overflow flag. eval_nine then makes every later Y
                // test on this line fail, so the walk continues in plain steps of four.
                if (p.oam2_full) {
                    p.eval_nine = 1;
                    p.oam_addr = static_cast<uint8_t>(d + 1);
                    p.overflow = 1;
                } else if (!p.eval_odd_corrupt) {
                    p.oam_addr = static_cast<uint8_t>(d + 1);
                    ppu_oam2_step();
                }
                if (dot == 66) p.next_has_s0 = 1;
                p.eval_tick = 1;
                finish_step();
            }
        } else {
            if (tick == 3) {
                // The X byte goes through the Y range test as well. For an aligned sprite both
                // outcomes give the same address, 7 to 8; a misaligned walk at 5 goes to 6 when in
                // range and is realigned to 4 when not.
                const int row = line - p.oam_buffer;
                if ((row >= 0 && row < h) || (pre && !p.oam2_full)) {
                    if (!pre) p.oam_addr = static_cast<uint8_t>(p.oam2_full ? d + 4 : d + 1);
                } else {
                    p.oam_addr = static_cast<uint8_t>((d + 1) & 0xFC);
                }
            } else if (!pre) {
                p.oam_addr = static_cast<uint8_t>(d + 1);
            }
            p.eval_tick = (tick + 1) & 3;
            if (line != 261 && !p.oam2_full) {
                p.oam2_addr = c;
                ppu_oam2_step();
            }
            finish_step();
        }
    }

    p.oam_buffer_in = byte_read;
    if (!kQuiet && p.oamc_disabled_now) {
        p.oamc_disabled = 0;
        p.oamc_pending = 1;
        // A partly filled slot is skipped by rounding up to the next multiple of four: 5 becomes
        // 8, and 29 becomes 32, which wraps to 0 and marks secondary OAM full.
        if (line != 261 && (p.oam2_addr & 3) != 0 && !p.eval_wrapped) {
            const uint8_t next = static_cast<uint8_t>((p.oam2_addr | 3) + 1);
            if (next >= 32) {
                p.oam2_addr = 0;
                p.oam2_full = 1;
            } else {
                p.oam2_addr = next;
            }
        }
        p.oamc_index = dot == 256 ? s : p.oam2_addr;
        p.oamc_disabled_now = 0;
    }
}

// A fetched sprite pattern byte; rows outside the sprite (empty slots) give 0.
inline uint8_t sprite_pattern_byte() {
    ZizPpu& p = ppu;
    const int h = p.sprite16 ? 16 : 8;
    // The fetch runs even for an empty slot, so bus activity does not depend on how many sprites
    // were found. Only the result is blanked.
    uint8_t b = vram_fetch();
    if (p.load_attr & 0x40) b = ppu_reverse_bits(b);
    return p.sprite_row < h ? b : 0;
}

// Dots 257-320: the eight line sprites' fetches.
template <bool kQuiet>
inline void fetch_dot(int line, int dot) {
    ZizPpu& p = ppu;
    // Evaluation worked for the following line, so its sprite-zero result becomes current only
    // now, after the visible dots.
    p.cur_has_s0 = p.next_has_s0;
    const bool eval = kQuiet || evaluating();
    if (eval) p.oam_addr = 0;
    if (!kQuiet && p.oamc_disabled) note_corruption();
    // The latch holds the low address byte because the chip shares those pins with data. Cases 5
    // and 7 rebuild the bus address from it, so this update must precede the switch.
    if (p.rd) p.octal_latch = static_cast<uint8_t>(p.vbus);
    p.oam_buffer_in = eval ? p.oam2[p.oam2_addr & 31] : p.oam[p.oam_addr];
    if (eval) {
        const int i = (dot - 257) >> 3;
        // Each slot takes eight dots and four address steps, on phases 0, 1, 2 and 7. The address
        // holds still from phase 3 to 6, so all eight slots use exactly 32 bytes. Dot 257 is slot
        // 0 phase 0, and dot 320 is slot 7 phase 7.
        switch ((dot - 1) & 7) {
            case 0:
                p.vbus = static_cast<uint16_t>(0x2000 | (p.v & 0x0FFF));
                if (!p.oam2_full) ppu_oam2_step();
                break;
            case 1:
                p.sprite_row = static_cast<uint16_t>((line & 0xFF) - p.oam_buffer);
                bg_fetch();
                if (!p.oam2_full) ppu_oam2_step();
                break;
            case 2:
                p.load_tile = p.oam_buffer;
                p.vbus = static_cast<uint16_t>(0x2000 | (p.v & 0x0FFF));
                if (!p.oam2_full) ppu_oam2_step();
                break;
            case 3:
                p.spr_attr[i] = p.load_attr = p.oam_buffer;
                bg_fetch();
                break;
            case 4:
                p.spr_x[i] = p.oam_buffer;
                p.par_chr = p.vbus = ppu_sprite_pattern_addr(false);
                break;
            case 5:
                p.par_chr = ppu_sprite_pattern_addr(false);
                p.vbus = static_cast<uint16_t>((p.par_chr & 0xFF00) | p.octal_latch);
                p.spr_lo[i] = sprite_pattern_byte();
                break;
            case 6:
                p.par_chr = p.vbus = ppu_sprite_pattern_addr(true);
                break;
            default:
                p.par_chr = ppu_sprite_pattern_addr(true);
                p.vbus = static_cast<uint16_t>((p.par_chr & 0xFF00) | p.octal_latch);
                p.spr_hi[i] = sprite_pattern_byte();
                if (!p.oam2_full) ppu_oam2_step();
                break;
        }
    }
    if (p.ale && !p.rd) p.octal_latch = static_cast<uint8_t>(p.vbus);
}

}  // namespace

void ppu_sprite_dot(int line, int dot) {
    ZizPpu& p = ppu;
    // Runs before the dot's own work, so evaluation and fetches on the dot where rendering returns
    // already see the corrupted OAM.
    if ((p.instant_bg | p.instant_spr) && p.oamc_pending) apply_pending_corruption();
    if (dot == 0) {
        if (evaluating() && !p.oam2_full) ppu_oam2_step();
    } else if (dot <= 64) {
        clear_dot(line, dot);
    } else if (dot <= 256) {
        eval_dot<false>(line, dot);
    } else if (dot <= 320) {
        fetch_dot<false>(line, dot);
    } else {
        if (p.oamc_disabled_now || p.oamc_disabled) note_corruption();
        p.oam_buffer_in = ppu_rendering() ? p.oam2[p.oam2_addr & 31] : p.oam[p.oam_addr];
        if (dot == 339) {
            if (evaluating()) p.oam2_reset = 3;
            if (!ppu_rendering())
                for (uint8_t& x : p.spr_x) x = 0;
        }
    }
}

void ppu_sprite_dot_quiet(int line, int dot) {
    // Expects dot 1 or later with evaluation and rendering on. Dot 0 would take the even branch,
    // which also stores oam_buffer, whereas ppu_sprite_dot only steps the address there.
    ZizPpu& p = ppu;
    if (dot <= 64) {
        // Secondary-OAM clear (clear_dot while evaluating, nothing armed).
        if (dot & 1) {
            p.oam_buffer_in = line == 261 ? p.oam2[p.oam2_addr & 31] : 0xFF;
            if (dot == 1) {
                p.oam2_addr = 0;
                p.eval_tick = 0;
                p.eval_wrapped = 0;
            }
            if (dot == 63) p.oam2_reset = 3;
        } else {
            if (line != 261) p.oam2[p.oam2_addr & 31] = p.oam_buffer;
            if (!p.oam2_full) ppu_oam2_step();
        }
    } else if (dot <= 256) {
        eval_dot<true>(line, dot);
    } else if (dot <= 320) {
        fetch_dot<true>(line, dot);
    } else {
        p.oam_buffer_in = p.oam2[p.oam2_addr & 31];
        if (dot == 339) p.oam2_reset = 3;
    }
}
