// The picture processing unit: a dot-by-dot model of the chip's bus,
// register delays, background and sprite pipelines, driven by the master
// clock (ppu_dot / ppu_half_dot) and the CPU bus (ppu_read / ppu_write).
#pragma once

#include <cstddef>
#include <cstdint>

#include "diag/field_table.h"
#include <cstdio>

// The whole PPU state. Saved raw in save states and snapshots, so the byte
// layout (little-endian, explicit padding) is a file format.
struct ZizPpu {
    uint16_t scanline;  // 0-239 visible, 240 post-render, 241-260 vblank, 261 pre-render
    uint16_t dot;       // 0-340
    uint8_t odd_frame;
    uint8_t skipped_dot;
    uint8_t nmi_enable;
    uint8_t inc32;
    uint8_t sprite16;
    uint8_t sprite_table;
    uint8_t bg_table;
    uint8_t greyscale;
    uint8_t emphasis;  // bit 0 red, bit 1 green, bit 2 blue
    uint8_t show_bg8;
    uint8_t show_spr8;
    uint8_t show_bg;
    uint8_t show_spr;
    uint8_t eval_bg;
    uint8_t eval_spr;
    uint8_t instant_bg;
    uint8_t instant_spr;
    uint8_t render_count;
    uint8_t w2001_value;
    uint8_t w2001_delay;
    uint8_t w2001_emph_delay;
    uint8_t w2001_oam_delay;
    uint8_t w2001_was_rendering;
    uint8_t w2005_value;
    uint8_t w2005_delay;
    uint8_t w2006_delay;
    uint8_t copy_v;
    uint8_t pad0;
    uint16_t w2006_value;
    uint16_t w2006_old_v;
    uint16_t v;
    uint16_t t;
    uint8_t fine_x;
    uint8_t addr_latch;
    uint8_t vblank;
    uint8_t s0hit;
    uint8_t s0hit_late;
    uint8_t s0hit_pending1;
    uint8_t s0hit_pending2;
    uint8_t can_s0hit;
    uint8_t overflow;
    uint8_t overflow_late;
    uint8_t vset;
    uint8_t vset_latch1;
    uint8_t vset_latch2;
    uint8_t vblank_pending;
    uint8_t read2002;
    uint8_t io_bus;
    uint64_t io_decay_clock;
    uint64_t io_decay_deadline[8];
    uint64_t io_decay_next;  // earliest pending deadline, all ones when none
    uint8_t read_buffer;
    uint8_t oam_addr;
    uint16_t vbus;
    uint8_t octal_latch;
    uint8_t ale;
    uint8_t rd;
    uint8_t wr;
    uint8_t rd_sr;
    uint8_t wr_sr;
    uint8_t rl[5];
    uint8_t wl[5];
    uint8_t pd_rb;
    uint8_t rd_ale;
    uint8_t wr_ale;
    uint8_t db_par;
    uint8_t tstep_latch;
    uint8_t blnk_latch;
    uint8_t pal_enable;
    uint8_t write_data;
    uint16_t par_chr;
    uint8_t fetch_data;
    uint8_t commit;  // 1 name, 2 attribute, 4 low plane, 8 high plane
    uint8_t lo_plane;
    uint8_t hi_plane;
    uint8_t attribute;
    uint8_t attr_latch;
    uint16_t bg_lo;
    uint16_t bg_hi;
    uint16_t attr_lo;
    uint16_t attr_hi;
    uint8_t oam2[32];
    uint8_t oam2_addr;
    uint8_t oam2_full;
    uint8_t oam2_reset;
    uint8_t eval_tick;
    uint8_t eval_wrapped;
    uint8_t eval_nine;
    uint8_t eval_odd_corrupt;
    uint8_t pad1;
    uint16_t sprite_row;
    uint8_t oam_buffer_in;
    uint8_t oam_buffer;
    uint8_t oam_latch;
    uint8_t spr_lo[8];
    uint8_t spr_hi[8];
    uint8_t spr_attr[8];
    uint8_t spr_x[8];
    uint8_t load_tile;
    uint8_t load_attr;
    uint8_t next_has_s0;
    uint8_t cur_has_s0;
    uint8_t oamc_disabled;
    uint8_t oamc_disabled_now;
    uint8_t oamc_pending;
    uint8_t oamc_index;
    uint8_t oamc_reenabled;
    uint8_t palc_disabled;
    uint8_t palc_v_left;
    uint8_t color[4];  // [0] composed this dot, [1]-[3] the dots before
    uint8_t oam[256];
    uint8_t palette[32];
    uint8_t ciram[4096];  // 2 KB used unless the cartridge is four-screen
};

static_assert(sizeof(ZizPpu) == 4656);
static_assert(offsetof(ZizPpu, dot) == 2);
static_assert(offsetof(ZizPpu, odd_frame) == 4);
static_assert(offsetof(ZizPpu, nmi_enable) == 6);
static_assert(offsetof(ZizPpu, show_spr) == 16);
static_assert(offsetof(ZizPpu, render_count) == 21);
static_assert(offsetof(ZizPpu, copy_v) == 30);
static_assert(offsetof(ZizPpu, pad0) == 31);
static_assert(offsetof(ZizPpu, w2006_value) == 32);
static_assert(offsetof(ZizPpu, v) == 36);
static_assert(offsetof(ZizPpu, t) == 38);
static_assert(offsetof(ZizPpu, fine_x) == 40);
static_assert(offsetof(ZizPpu, vblank) == 42);
static_assert(offsetof(ZizPpu, can_s0hit) == 47);
static_assert(offsetof(ZizPpu, read2002) == 54);
static_assert(offsetof(ZizPpu, io_bus) == 55);
static_assert(offsetof(ZizPpu, io_decay_clock) == 56);
static_assert(offsetof(ZizPpu, io_decay_deadline) == 64);
static_assert(offsetof(ZizPpu, io_decay_next) == 128);
static_assert(offsetof(ZizPpu, read_buffer) == 136);
static_assert(offsetof(ZizPpu, vbus) == 138);
static_assert(offsetof(ZizPpu, rd_sr) == 144);
static_assert(offsetof(ZizPpu, rl) == 146);
static_assert(offsetof(ZizPpu, wl) == 151);
static_assert(offsetof(ZizPpu, pd_rb) == 156);
static_assert(offsetof(ZizPpu, write_data) == 163);
static_assert(offsetof(ZizPpu, par_chr) == 164);
static_assert(offsetof(ZizPpu, bg_lo) == 172);
static_assert(offsetof(ZizPpu, attr_hi) == 178);
static_assert(offsetof(ZizPpu, oam2) == 180);
static_assert(offsetof(ZizPpu, oam2_addr) == 212);
static_assert(offsetof(ZizPpu, eval_odd_corrupt) == 218);
static_assert(offsetof(ZizPpu, pad1) == 219);
static_assert(offsetof(ZizPpu, sprite_row) == 220);
static_assert(offsetof(ZizPpu, oam_latch) == 224);
static_assert(offsetof(ZizPpu, spr_lo) == 225);
static_assert(offsetof(ZizPpu, spr_hi) == 233);
static_assert(offsetof(ZizPpu, spr_attr) == 241);
static_assert(offsetof(ZizPpu, spr_x) == 249);
static_assert(offsetof(ZizPpu, load_tile) == 257);
static_assert(offsetof(ZizPpu, cur_has_s0) == 260);
static_assert(offsetof(ZizPpu, oamc_index) == 264);
static_assert(offsetof(ZizPpu, palc_v_left) == 267);
static_assert(offsetof(ZizPpu, color) == 268);
static_assert(offsetof(ZizPpu, oam) == 272);
static_assert(offsetof(ZizPpu, palette) == 528);
static_assert(offsetof(ZizPpu, ciram) == 560);

extern ZizPpu ppu;

// One row of the field table that drives the state hash and dump.
using ZizPpuField = ZizStateField;
constexpr size_t kPpuFieldCount = 109;
extern const ZizPpuField ppu_fields[kPpuFieldCount];

// Scroll and control state of one visible line, taken at its dot 1. Saved
// raw in save states.
struct ZizFrameLine {
    uint16_t v;
    uint8_t fine_x;
    uint8_t ctrl;  // sprite_table << 3 | bg_table << 4 | sprite16 << 5
    uint8_t mask;  // greyscale | show_bg8 << 1 | show_spr8 << 2 | show_bg << 3 | show_spr << 4 | emphasis << 5
    uint8_t pad;
};
static_assert(sizeof(ZizFrameLine) == 6);
static_assert(offsetof(ZizFrameLine, fine_x) == 2);
static_assert(offsetof(ZizFrameLine, ctrl) == 3);
static_assert(offsetof(ZizFrameLine, mask) == 4);
static_assert(offsetof(ZizFrameLine, pad) == 5);

// Frame buffers, rows of 256 pixels.
extern uint16_t hw_frame_index[240][256];  // colour | emphasis << 6
extern uint8_t hw_frame_bg[240][256];      // 1 where the background is opaque
extern ZizFrameLine hw_frame_lines[240];
extern uint16_t frame_background_index[240][256];  // background layer alone, as hw_frame_index
extern uint8_t frame_sprite_oam[256];            // OAM as seen at the start of the frame
extern uint32_t frame_sprite_pixels[16][512];    // sprite s at columns 8s..8s+7, 0 = transparent

// The background layer as ARGB rows, made from frame_background_index by
// each call into one buffer the next call overwrites (one thread at a time).
const uint32_t* ziz_frame_background_argb();
// Marks the whole background layer as never drawn (ARGB 0).
void ppu_background_layer_clear();
const uint8_t* ziz_frame_sprite_oam();
const uint32_t* ziz_frame_sprite_argb();
const ZizFrameLine* ziz_frame_lines();
const uint8_t* ziz_frame_bg_opaque();

// Clock and bus entry points.
void ppu_dot();
void ppu_half_dot();
// Runs `ticks` owed master ticks of PPU work, the first being tick
// `first_tick` (0-11) of a CPU cycle during which hw.cycles was
// `first_cycles`; the cartridge's address watch sees each dot's own cycle.
void ppu_run_steps(uint32_t ticks, uint8_t first_tick, uint64_t first_cycles);
// What the PPU runs next from where it stands, and for how many dots:
// the one decision behind ppu_run_steps. Each dot comes with its half dot.
enum class PpuRun : uint8_t {
    kFullDot,        // one dot, exact for every state
    kQuietDot,       // one dot on its quiet path (`path`)
    kLineEdge,       // the dots around a settled rendering line's change
    kSpan,           // a settled rendering line's dots away from its edges
    kScrollingSpan,  // the same with the scroll registers' delays running
    kBlankSpan,      // dots without fetches (rendering off, lines 240-260)
};
struct PpuPlan {
    PpuRun run;
    uint32_t dots;  // 1 .. the room asked for
    uint8_t path;   // kQuietDot: which quiet path (the PPU's own detail)
};
// The plan for at most `room` dots (room >= 1). A span may still stop
// short, before a copy into v that arms the palette corruption.
PpuPlan ppu_plan(uint32_t room);
// Master ticks the PPU can run from its present position before a line
// event may change what it shows outside (vertical blank, frame end, the
// observed line); 0 unless settled but for the scroll registers' delays.
uint32_t ppu_deferrable_ticks();
uint8_t ppu_read(uint16_t addr);
void ppu_write(uint16_t addr, uint8_t value);
// A register write applied while the PPU still owes `owed_ticks` master
// ticks before the write's moment, the first at tick `first_tick` of its CPU
// cycle (ppu_regs.cpp): done only when the write changes nothing but t, the
// write toggle and the start of the copy of t into v, and the caller has run
// the dots ppu_dots_before_ahead names; otherwise kPpuAheadNone and nothing
// changed. `effect_ticks`: master ticks after the write until it has taken
// effect.
enum PpuAhead : int {
    kPpuAheadNone,
    kPpuAheadDone,   // complete
    kPpuAheadTicks,  // $2000: its two ticks inside the access are the caller's to run
    kPpuAheadDelay,  // $2005: ppu_write_ahead_settle if the PPU stops inside its delay
};
PpuAhead ppu_write_ahead(uint16_t addr, uint8_t value, uint8_t prev_bus, uint32_t owed_ticks, uint32_t first_tick,
                         uint32_t* effect_ticks);
// The PPU was brought `ticks` master ticks past a $2005 write applied ahead:
// while its delay still runs, t and the toggle go back to what they hold
// then.
void ppu_write_ahead_settle(uint32_t ticks);
// Whether a write is one ppu_write_ahead may take, from the register, the
// value and the PPU's state (true while a $2005 delay still runs).
bool ppu_write_only_t(uint16_t addr, uint8_t value, uint8_t prev_bus);
// Dots the PPU must run before a write that ppu_write_only_t takes may go
// ahead of the rest of the `owed_dots`: through a scroll delay still running
// and the last dot (among the owed ones and the write's own) that copies t
// into v, unless the write leaves t as it is. 0 when none, UINT32_MAX when
// that cannot be known yet.
uint32_t ppu_dots_before_ahead(uint16_t addr, uint8_t value, uint8_t prev_bus, uint32_t owed_dots);
// Dots to run until past the last of the PPU's next `dots` that may copy t
// into v; 0 when none may, UINT32_MAX when that cannot be known yet.
uint32_t ppu_dots_through_t_copies(uint32_t dots);
// Dots until the scroll registers' pending delays have run; 0 when none.
uint32_t ppu_scroll_delay_dots();

void ppu_power_on();

// Test switch: with false every dot takes the full path (the quiet paths
// must leave exactly the same state).
void ppu_set_quiet_paths(bool enabled);

uint64_t ppu_state_hash(uint64_t seed);
// Whether a record (from a save state) holds a position in the frame, scroll
// and address registers, write delays, colours and flags the chip can reach.
bool ppu_state_valid(const ZizPpu& record);
void ppu_state_dump(FILE* out);

// Rendering pieces, shared between the PPU source files.
void capture_line(int line);
uint8_t bg_fetch();
uint8_t vram_fetch();
