// The PPU record's power-on state, its field table, state hash and dump.
#include <cstring>
#include <initializer_list>
#include <iterator>

#include "diag/field_table.h"
#include "diag/trace.h"
#include "machine/hw_bus.h"
#include "ppu/palette.h"
#include "ppu/ppu.h"
#include "ppu/ppu_internal.h"

// Stored inverted, so the zero a global starts with means the quiet paths are enabled.
uint8_t ppu_quiet_disabled;

void ppu_set_quiet_paths(bool enabled) {
    // The sync comes before the change so that it runs under the old setting. The quiet flag is
    // then dropped and the schedule invalidated, so no decision made under that setting is kept.
    hw_ppu_sync();
    ppu_quiet_disabled = !enabled;
    hw_sched.ppu_quiet = 0;
    hw_sched_invalidate();
}

// The field's own name becomes its text, so renaming a member also renames its dump entry. Offset
// and size are cut to 16 bits, so listed fields must lie within the first 64 KiB of the record.
#define PPU_FIELD(f) {#f, static_cast<uint16_t>(offsetof(ZizPpu, f)), static_cast<uint16_t>(sizeof(ZizPpu::f))}

// The hash and the dump both walk this table, so a member absent from it affects neither; ciram,
// palette and oam are among those. An array is one entry with its full size. Too many entries fail
// to compile, but too few leave zero-filled ones at the end, so kPpuFieldCount must change with
// the list.
const ZizPpuField ppu_fields[kPpuFieldCount] = {
    PPU_FIELD(scanline),         PPU_FIELD(dot),
    PPU_FIELD(odd_frame),        PPU_FIELD(skipped_dot),
    PPU_FIELD(nmi_enable),       PPU_FIELD(inc32),
    PPU_FIELD(sprite16),         PPU_FIELD(sprite_table),
    PPU_FIELD(bg_table),         PPU_FIELD(greyscale),
    PPU_FIELD(emphasis),         PPU_FIELD(show_bg8),
    PPU_FIELD(show_spr8),        PPU_FIELD(show_bg),
    PPU_FIELD(show_spr),         PPU_FIELD(eval_bg),
    PPU_FIELD(eval_spr),         PPU_FIELD(instant_bg),
    PPU_FIELD(instant_spr),      PPU_FIELD(render_count),
    PPU_FIELD(w2001_value),      PPU_FIELD(w2001_delay),
    PPU_FIELD(w2001_emph_delay), PPU_FIELD(w2001_oam_delay),
    PPU_FIELD(w2001_was_rendering), PPU_FIELD(w2005_value),
    PPU_FIELD(w2005_delay),      PPU_FIELD(w2006_delay),
    PPU_FIELD(copy_v),           PPU_FIELD(w2006_value),
    PPU_FIELD(w2006_old_v),      PPU_FIELD(v),
    PPU_FIELD(t),                PPU_FIELD(fine_x),
    PPU_FIELD(addr_latch),       PPU_FIELD(vblank),
    PPU_FIELD(s0hit),            PPU_FIELD(s0hit_late),
    PPU_FIELD(s0hit_pending1),   PPU_FIELD(s0hit_pending2),
    PPU_FIELD(can_s0hit),        PPU_FIELD(overflow),
    PPU_FIELD(overflow_late),    PPU_FIELD(vset),
    PPU_FIELD(vset_latch1),      PPU_FIELD(vset_latch2),
    PPU_FIELD(vblank_pending),   PPU_FIELD(read2002),
    PPU_FIELD(io_bus),           PPU_FIELD(io_decay_clock),
    PPU_FIELD(io_decay_deadline), PPU_FIELD(read_buffer),
    PPU_FIELD(oam_addr),         PPU_FIELD(vbus),
    PPU_FIELD(octal_latch),      PPU_FIELD(ale),
    PPU_FIELD(rd),               PPU_FIELD(wr),
    PPU_FIELD(rd_sr),            PPU_FIELD(wr_sr),
    PPU_FIELD(rl),               PPU_FIELD(wl),
    PPU_FIELD(pd_rb),            PPU_FIELD(rd_ale),
    PPU_FIELD(wr_ale),           PPU_FIELD(db_par),
    PPU_FIELD(tstep_latch),      PPU_FIELD(blnk_latch),
    PPU_FIELD(pal_enable),       PPU_FIELD(write_data),
    PPU_FIELD(par_chr),          PPU_FIELD(fetch_data),
    PPU_FIELD(commit),           PPU_FIELD(lo_plane),
    PPU_FIELD(hi_plane),         PPU_FIELD(attribute),
    PPU_FIELD(attr_latch),       PPU_FIELD(bg_lo),
    PPU_FIELD(bg_hi),            PPU_FIELD(attr_lo),
    PPU_FIELD(attr_hi),          PPU_FIELD(oam2),
    PPU_FIELD(oam2_addr),        PPU_FIELD(oam2_full),
    PPU_FIELD(oam2_reset),       PPU_FIELD(eval_tick),
    PPU_FIELD(eval_wrapped),     PPU_FIELD(eval_nine),
    PPU_FIELD(eval_odd_corrupt), PPU_FIELD(sprite_row),
    PPU_FIELD(oam_buffer_in),    PPU_FIELD(oam_buffer),
    PPU_FIELD(oam_latch),        PPU_FIELD(spr_lo),
    PPU_FIELD(spr_hi),           PPU_FIELD(spr_attr),
    PPU_FIELD(spr_x),            PPU_FIELD(load_tile),
    PPU_FIELD(load_attr),        PPU_FIELD(next_has_s0),
    PPU_FIELD(cur_has_s0),       PPU_FIELD(oamc_disabled),
    PPU_FIELD(oamc_disabled_now), PPU_FIELD(oamc_pending),
    PPU_FIELD(oamc_index),       PPU_FIELD(oamc_reenabled),
    PPU_FIELD(palc_disabled),    PPU_FIELD(palc_v_left),
    PPU_FIELD(color),
};

#undef PPU_FIELD

namespace {

// Bytes 00 00 28 00 ... of palette RAM as the chip wakes up.
constexpr uint8_t kPowerOnPalette[32] = {
    0x00, 0x00, 0x28, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x01, 0x01, 0x20, 0x00, 0x08, 0x00, 0x02,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x21, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00,
};

}  // namespace

void ppu_power_on() {
    // Must come first: everything below sets only the values that differ from zero or live outside
    // the record.
    std::memset(&ppu, 0, sizeof ppu);
    hw_sched.ppu_sm_rest = 0;
    hw_sched.ppu_quiet = 0;
    std::memset(ppu_background_color, 0, sizeof ppu_background_color);
    // Zero would be a real clock value, so "no decay due" needs its own marker.
    ppu.io_decay_next = kPpuNoDeadline;
    ppu.odd_frame = 1;
    std::memset(ppu.oam2, 0xFF, sizeof ppu.oam2);
    // Bytes come in pairs of F0 and 0F, and the order flips every 16 bytes: 0 and 1 give F0, 2 and
    // 3 give 0F, while 16 and 17 start with 0F.
    for (int i = 0; i < 2048; ++i) ppu.ciram[i] = (((i >> 1) ^ (i >> 4)) & 1) == 0 ? 0xF0 : 0x0F;
    std::memcpy(ppu.palette, kPowerOnPalette, sizeof kPowerOnPalette);
    std::memset(hw_frame_index, 0, sizeof hw_frame_index);
    std::memset(hw_frame_lines, 0, sizeof hw_frame_lines);
    std::memset(hw_frame_bg, 0, sizeof hw_frame_bg);
    ppu_background_layer_clear();
    hw_palette_init();
}

// Checks a record passed in, not the live one, and changes nothing. It covers flags, delays,
// counters and registers whose range is narrower than their type; it does not look at oam2_addr,
// which the sprite code masks with 31 wherever it indexes oam2.
bool ppu_state_valid(const ZizPpu& p) {
    for (uint8_t v : {p.odd_frame, p.nmi_enable, p.inc32, p.sprite16, p.greyscale, p.show_bg8, p.show_spr8,
                      p.show_bg, p.show_spr, p.addr_latch, p.vblank})
        if (v > 1) return false;
    // Register writes take effect after at most this many dots.
    if (p.w2001_delay > 2 || p.w2001_oam_delay > 3 || p.w2001_emph_delay > 2 || p.w2005_delay > 2 ||
        p.w2006_delay > 5)
        return false;
    // Palette entries are six bits wide, so 0x3F is the highest colour number.
    for (uint8_t c : p.palette)
        if (c > 0x3F) return false;
    for (uint8_t c : p.color)
        if (c > 0x3F) return false;
    // The limits are inclusive: 262 lines of 341 dots, three-bit emphasis and fine X, and 15-bit v
    // and t. eval_tick stays within 3 because evaluation advances it modulo four.
    return p.scanline <= 261 && p.dot <= 340 && p.emphasis <= 7 && p.fine_x <= 7 && p.v <= 0x7FFF &&
           p.t <= 0x7FFF && p.render_count <= 5 && p.eval_tick <= 3;
}

uint64_t ppu_state_hash(uint64_t seed) { return ziz_field_table_hash(seed, &ppu, ppu_fields, std::size(ppu_fields)); }

void ppu_state_dump(FILE* out) { ziz_field_table_dump(out, "ppu.", &ppu, ppu_fields, std::size(ppu_fields)); }
