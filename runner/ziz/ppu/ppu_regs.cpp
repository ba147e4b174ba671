// The CPU's view of the PPU at $2000-$3FFF: immediate register effects, the
// delays handed to the dot machine, and the decaying I/O latch.
#include "cart/hw_cart.h"
#include "machine/hw_bus.h"
#include "ppu/ppu.h"
#include "ppu/ppu_internal.h"

namespace {

// Dots from a $2001 write to its show bits / to arming OAM corruption, by align.
constexpr uint8_t kMaskDelay[4] = {2, 2, 2, 2};
constexpr uint8_t kOamDelay[4] = {2, 3, 3, 2};

void recompute_next_deadline() {
    ZizPpu& p = ppu;
    uint64_t next = kPpuNoDeadline;
    for (uint64_t d : p.io_decay_deadline)
        if (d > p.io_decay_clock && d < next) next = d;
    p.io_decay_next = next;
}

}  // namespace

void ppu_io_renew(uint8_t mask) {
    ZizPpu& p = ppu;
    const uint64_t clock = p.io_decay_clock;
    const uint64_t deadline = clock > kPpuNoDeadline - kPpuIoDecayDots ? kPpuNoDeadline : clock + kPpuIoDecayDots;
    for (int b = 0; b < 8; ++b)
        if (mask & (1u << b)) p.io_decay_deadline[b] = deadline;
    // All bits renewed: the new deadline is the only one (it lies ahead).
    if (mask == 0xFF && deadline > clock) {
        p.io_decay_next = deadline;
        return;
    }
    recompute_next_deadline();
}

// The decay clock reached the earliest deadline: drop the bits due now.
void ppu_io_decay_expire() {
    ZizPpu& p = ppu;
    const uint64_t clock = p.io_decay_clock;
    for (int b = 0; b < 8; ++b)
        if (p.io_decay_deadline[b] == clock) p.io_bus = static_cast<uint8_t>(p.io_bus & ~(1u << b));
    recompute_next_deadline();
}

namespace {

uint8_t ppu_read_register(uint16_t addr) {
    ZizPpu& p = ppu;
    uint8_t result;
    switch (addr & 7) {
        case 2: {
            const uint8_t vblank = p.vblank;
            p.read2002 = 1;
            hw_clock_run_ticks(7);
            p.addr_latch = 0;
            // The hit flag itself goes out, not its copy a dot behind: a hit
            // set in the same dot as the overflow flag is readable half a
            // dot before it, whatever the CPU/PPU phase.
            p.io_bus = static_cast<uint8_t>((vblank << 7) | (p.s0hit << 6) | (p.overflow_late << 5) | (p.io_bus & 0x1F));
            ppu_io_renew(0xE0);
            result = p.io_bus;
            break;
        }
        case 4:
            hw_clock_run_ticks(7);
            result = (p.scanline < 240 && ppu_rendering()) ? p.oam_latch : p.oam[p.oam_addr];
            p.io_bus = result;
            ppu_io_renew(0xFF);
            break;
        case 7:
            hw_cart_ppu_data_read();
            if ((p.vbus & 0x3F00) == 0x3F00) {
                result = static_cast<uint8_t>((p.io_bus & 0xC0) |
                                              (p.palette[ppu_pointed_palette_index(p.v)] & (p.greyscale ? 0x30 : 0x3F)));
            } else {
                result = p.read_buffer;
            }
            p.io_bus = result;
            ppu_io_renew(0xFF);
            hw_clock_run_ticks(7);
            p.rd_sr = 1;
            hw_sched.ppu_sm_rest = 0;
            break;
        default:
            result = p.io_bus;
            break;
    }
    return result;
}

void ppu_write_register(uint16_t addr, uint8_t value) {
    ZizPpu& p = ppu;
    p.io_bus = value;
    ppu_io_renew(0xFF);
    const uint8_t align = hw.align & 3;
    // The CPU data bus still holds the previous cycle's byte during the call.
    const uint8_t prev_bus = hw.data_bus;
    switch (addr & 7) {
        case 0:
            p.t = static_cast<uint16_t>((p.t & 0x73FF) | ((prev_bus & 3) << 10));
            hw_clock_run_ticks(2);
            p.nmi_enable = (value >> 7) & 1;
            p.inc32 = (value >> 2) & 1;
            p.sprite16 = (value >> 5) & 1;
            p.sprite_table = (value >> 3) & 1;
            p.bg_table = (value >> 4) & 1;
            p.t = static_cast<uint16_t>((p.t & 0x73FF) | ((value & 3) << 10));
            break;
        case 1: {
            p.w2001_delay = kMaskDelay[align];
            p.w2001_oam_delay = kOamDelay[align];
            const bool was_rendering = ppu_rendering();
            p.w2001_was_rendering = was_rendering;
            p.instant_bg = p.show_bg;
            p.instant_spr = p.show_spr;
            const uint16_t line = p.scanline;
            const bool frame_line = line <= 240 || line == 261;
            if ((value & 0x18) == 0 && was_rendering && frame_line) {
                p.oamc_disabled_now = 1;
                if ((p.dot & 6) == 0 && p.dot < 251 && (p.v & 0x3C00) == 0x3C00) p.palc_disabled = 1;
            }
            if ((value & 0x18) != 0 && !was_rendering && (align == 1 || align == 2) && frame_line && p.oamc_pending)
                p.oamc_reenabled = 1;
            if (align == 0 || align == 3) {
                p.greyscale = prev_bus & 1;
                p.emphasis = static_cast<uint8_t>((p.emphasis & 3) | ((prev_bus >> 7) << 2));
            }
            p.emphasis = static_cast<uint8_t>((p.emphasis & 4) | ((value >> 5) & 3));
            p.w2001_emph_delay = 2;
            p.w2001_value = value;
            break;
        }
        case 2:
            break;
        case 3:
            p.oam_addr = value;
            break;
        case 4:
            if (ppu_rendering() && ppu_sprite_line(p.scanline)) {
                p.oam_addr = static_cast<uint8_t>((p.oam_addr & 0xFC) + 4);
            } else {
                p.oam[p.oam_addr] = (p.oam_addr & 3) == 2 ? (value & 0xE3) : value;
                ++p.oam_addr;
            }
            break;
        case 5:
            p.w2005_delay = align == 2 ? 2 : 1;
            p.w2005_value = value;
            ppu_apply_2005(prev_bus);
            break;
        case 6:
            if (p.addr_latch == 0) {
                p.t = static_cast<uint16_t>((p.t & 0x00FF) | ((value & 0x3F) << 8));
                p.addr_latch = 1;
            } else {
                p.t = static_cast<uint16_t>((p.t & 0x7F00) | value);
                p.w2006_value = p.t;
                p.w2006_old_v = p.v;
                p.w2006_delay = align == 2 ? 5 : 4;
                p.addr_latch = 0;
            }
            break;
        default:
            p.write_data = value;
            hw_clock_run_ticks(7);
            p.wr_sr = 1;
            hw_sched.ppu_sm_rest = 0;
            break;
    }
}

}  // namespace

// $2001, $2005, the second $2006 write and $2007 accesses start a delay or
// an access chain, and the clock runs inside some of them: the quiet paths
// wait until a dot finds the state settled again. The other accesses only
// change what every dot reads afresh (the $2002 flag the quiet paths take
// too), so they leave the dot machine as it was.
namespace {

inline bool starts_delay(uint16_t addr) {
    switch (addr & 7) {
        case 1:
        case 5:
        case 7:
            return true;
        case 6:
            return ppu.addr_latch != 0;
        default:
            return false;
    }
}

}  // namespace

uint8_t ppu_read(uint16_t addr) {
    if ((addr & 7) != 7) return ppu_read_register(addr);
    hw_sched.ppu_quiet = 0;
    const uint8_t result = ppu_read_register(addr);
    hw_sched.ppu_quiet = 0;
    return result;
}

void ppu_write(uint16_t addr, uint8_t value) {
    if (!starts_delay(addr)) {
        ppu_write_register(addr, value);
        return;
    }
    hw_sched.ppu_quiet = 0;
    ppu_write_register(addr, value);
    hw_sched.ppu_quiet = 0;
}

// Writes applied ahead of the PPU. The first $2006 write, either $2005
// write and a $2000 write that keeps the control bits change only t, the
// write toggle and the I/O latch (fine X too, but only writes that leave it
// as it is come here). Until a dot copies t into v nothing the PPU does
// depends on them, so while the PPU owes dots that copy nothing, the write
// may land before those dots run; the I/O latch's decay clock is set so that
// the owed dots bring it where the write at its own moment leaves it. The
// second $2006 write also starts the copy of t into v: its delay counts the
// owed dots too, and the v it keeps for the vertical step is the one the
// owed dots will have left.
namespace {

// The $2005 write last applied ahead: t between its two stages, the toggle
// before it, its delay in dots, and t and the toggle it left.
struct AheadDelay {
    uint16_t t_mid;
    uint8_t latch;
    uint8_t delay;
    uint16_t t_final;
    uint8_t latch_final;
} ahead;

// Dots among the first `ticks` master ticks after a write (the write comes
// before tick 0 of its cycle).
inline uint32_t dots_after_write(uint32_t ticks) {
    const uint32_t first = (4 - (hw.align & 3)) & 3;
    return ticks > first ? (ticks - first + 3) / 4 : 0;
}

// Master ticks after a write until its `dots`-th dot has run.
inline uint32_t ticks_to_dot_after_write(uint32_t dots) {
    return ((4 - (hw.align & 3)) & 3) + 4 * (dots - 1) + 1;
}

// Whether a $2000 write leaves t as it is: both the byte still on the data
// bus and the written one select the name table t holds.
inline bool keeps_t(uint16_t addr, uint8_t value, uint8_t prev_bus) {
    const uint16_t nt = (ppu.t >> 10) & 3;
    return (addr & 7) == 0 && (prev_bus & 3) == nt && (value & 3) == nt;
}

// Dots among 1 .. 256 and 321 .. 336 of a fetching line (after the advance)
// whose half dot steps coarse X in v: each closes a tile's fetch (dot 8k).
inline uint32_t coarse_x_steps_in(uint32_t lo, uint32_t hi) {
    if (lo > hi) return 0;
    uint32_t n = 0;
    if (lo <= 256 && hi >= 8) {
        const uint32_t a = lo < 8 ? 8 : lo;
        const uint32_t b = hi > 256 ? 256 : hi;
        if (a <= b) n = b / 8 - (a - 1) / 8;
    }
    n += (lo <= 328 && hi >= 328) + (lo <= 336 && hi >= 336);
    return n;
}

// v as the owed master ticks leave it at the write: `ticks` of them, the
// first at CPU-cycle tick `first_tick`. Only the coarse X steps of the tile
// fetches can move it there (the caller has run every dot that steps v
// vertically or copies t, and nothing else is in flight); a step lands in
// the half dot two ticks after the dot that fetched the tile's high plane.
// false where the owed dots reach the odd-frame skip.
bool v_after_owed(uint32_t ticks, uint32_t first_tick, uint16_t* v) {
    const ZizPpu& p = ppu;
    const uint32_t first_phase = (first_tick + hw.align) & 3;
    const uint32_t first_dot = (4 - first_phase) & 3;
    uint32_t steps = 0;
    // The half dot of the dot the PPU last ran.
    const uint32_t pending_half = (2 - first_phase) & 3;
    if (pending_half < 2 && pending_half < ticks && (p.commit & 8)) ++steps;
    // Owed dots whose half dot is owed too.
    const uint32_t dots = ticks > first_dot + 2 ? (ticks - first_dot - 3) / 4 + 1 : 0;
    if (dots && ppu_rendering()) {
        uint32_t lo = p.dot + 1u;
        uint32_t left = dots;
        int line = p.scanline;
        while (left) {
            if (lo > 340) {
                if (line == 261) return false;
                lo = 0;
                line = line + 1;
            }
            const uint32_t hi = lo + left - 1 > 340 ? 340 : lo + left - 1;
            if (ppu_sprite_line(line)) steps += coarse_x_steps_in(lo, hi);
            left -= hi - lo + 1;
            lo = hi + 1;
        }
    }
    uint16_t x = p.v;
    for (; steps; --steps) x = ppu_coarse_x_step(x);
    *v = x;
    return true;
}

// Whether the board's watch of the PPU address bus can do nothing on the
// dot after the next `dots`: it acts only where A12 changes, and that dot
// and the one before it fetch the background, or the sprites of 8x8 size,
// on a rendering line. Name and attribute fetches keep A12 low; pattern
// fetches put the background (sprite) table on it, so with the table at
// $1000 A12 changes only on the first dot of each half of the 8-dot group.
// A copy of t into v puts t on the bus only until the same dot's fetch.
bool a12_steady_after(uint32_t dots) {
    const ZizPpu& p = ppu;
    if (!hw_cart_watch_a12_edges_only() || !ppu_rendering() || p.w2001_delay) return false;
    // d: the dot before its advance, its group step d & 7.
    uint32_t d = p.dot + dots;
    int line = p.scanline;
    if (d > 340) {
        d -= 341;
        line = line == 261 ? 0 : line + 1;
    }
    if (!ppu_sprite_line(line)) return false;
    if ((d >= 4 && d <= 250) || (d >= 324 && d <= 334)) return !p.bg_table || (d & 3) != 0;
    // The sprite fetches read name tables in the first half of each group,
    // the sprite table in the second.
    if (d >= 260 && d <= 316 && !p.sprite16) return !p.sprite_table || (d & 3) != 0;
    return false;
}

// The I/O latch takes `value` after `owed_dots` more dots of the latch it
// holds now.
void io_write_ahead(uint8_t value, uint32_t owed_dots) {
    ZizPpu& p = ppu;
    if (p.io_bus != 0) {
        if (p.io_decay_next - p.io_decay_clock > owed_dots) {
            p.io_decay_clock += owed_dots;
        } else {
            for (uint32_t i = 0; i < owed_dots; ++i) ppu_io_decay_step();
        }
    }
    p.io_bus = value;
    ppu_io_renew(0xFF);
    // The owed dots step the clock while the latch holds a set bit; the new
    // deadlines lie far beyond them.
    if (value != 0) p.io_decay_clock -= owed_dots;
}

}  // namespace

uint32_t ppu_dots_through_t_copies(uint32_t dots) {
    const ZizPpu& p = ppu;
    if (p.w2001_delay != 0) return UINT32_MAX;
    if (!ppu_rendering()) return 0;
    // Dot k (from 1) of the run has the position p.dot + k - 1 before it
    // advances; the copies happen on dot 257 of each rendering line and on
    // dots 280-304 of the pre-render line. A dot of margin on either side
    // covers the odd-frame skip. Offsets count from p.dot; on the pre-render
    // line dots 257-304 count as one.
    if (dots > 262 * 341) return UINT32_MAX;
    const int32_t hi = static_cast<int32_t>(dots);
    int32_t last = -1;
    int line = p.scanline;
    for (int32_t base = -static_cast<int32_t>(p.dot); base <= hi; base += 341) {
        if (ppu_sprite_line(line)) {
            const int32_t copy = base + (line == 261 ? 304 : 257);
            const int32_t first = base + 257;
            if (first <= hi && copy >= -1) last = copy < hi ? copy : hi;
        }
        line = line == 261 ? 0 : line + 1;
    }
    return last < 0 ? 0 : static_cast<uint32_t>(last + 2);
}

uint32_t ppu_scroll_delay_dots() {
    const ZizPpu& p = ppu;
    return p.w2005_delay > p.w2006_delay ? p.w2005_delay : p.w2006_delay;
}

bool ppu_write_only_t(uint16_t addr, uint8_t value, uint8_t prev_bus) {
    const ZizPpu& p = ppu;
    if ((addr & 7) == 0)
        return p.nmi_enable == ((value >> 7) & 1) && p.inc32 == ((value >> 2) & 1) &&
               p.sprite16 == ((value >> 5) & 1) && p.sprite_table == ((value >> 3) & 1) &&
               p.bg_table == ((value >> 4) & 1);
    // A $2005 delay still running changes the toggle and maybe fine X.
    if (p.w2005_delay != 0) return (addr & 7) == 5 || (addr & 7) == 6;
    switch (addr & 7) {
        case 5:
            return p.addr_latch != 0 || (p.fine_x == (prev_bus & 7) && p.fine_x == (value & 7));
        case 6:
            return true;
        default:
            return false;
    }
}

uint32_t ppu_dots_before_ahead(uint16_t addr, uint8_t value, uint8_t prev_bus, uint32_t owed_dots) {
    // A $2000 write that keeps t meets neither a copy nor a delay.
    if (keeps_t(addr, value, prev_bus)) return 0;
    // Any other changes t: a scroll delay still running where the PPU
    // stands, and the dots that copy t into v (among the owed ones and the
    // write's own, at most two), run first.
    const uint32_t dots = ppu_dots_through_t_copies(owed_dots + 2);
    if (dots == UINT32_MAX) return dots;
    const uint32_t delay = ppu_scroll_delay_dots();
    return delay > dots ? delay : dots;
}

PpuAhead ppu_write_ahead(uint16_t addr, uint8_t value, uint8_t prev_bus, uint32_t owed_ticks, uint32_t first_tick,
                         uint32_t* effect_ticks) {
    ZizPpu& p = ppu;
    const uint32_t first_dot = (4 - ((first_tick + hw.align) & 3)) & 3;
    const uint32_t owed_dots = owed_ticks > first_dot ? (owed_ticks - first_dot + 3) / 4 : 0;
    const bool t_kept = keeps_t(addr, value, prev_bus);
    if ((!t_kept && ppu_scroll_delay_dots() != 0) || !ppu_write_only_t(addr, value, prev_bus)) return kPpuAheadNone;
    uint32_t dots_after = 0;
    uint16_t old_v = 0;
    const bool second_2006 = (addr & 7) == 6 && p.addr_latch != 0;
    const uint8_t copy_delay = (hw.align & 3) == 2 ? 5 : 4;
    PpuAhead kind;
    switch (addr & 7) {
        case 0:
            // The two ticks the write runs inside its access see the cycle
            // before the one the owed ticks would give them: a dot among them
            // must not reach the address watch.
            dots_after = dots_after_write(2);
            if (dots_after && hw_cart.a12_watch && !a12_steady_after(owed_dots)) return kPpuAheadNone;
            *effect_ticks = 2;
            kind = kPpuAheadTicks;
            break;
        case 5:
            dots_after = (hw.align & 3) == 2 ? 2 : 1;
            *effect_ticks = ticks_to_dot_after_write(dots_after);
            kind = kPpuAheadDelay;
            break;
        default:
            if (second_2006) {
                // The delay counts down in the record, owed dots first. Its
                // copy puts t on the address bus, which may clock a counter
                // the deferral did not count on.
                if (owed_dots + copy_delay > 255) return kPpuAheadNone;
                if (hw_cart.a12_watch && hw_cart_a12_clocks_before_irq() != UINT32_MAX) return kPpuAheadNone;
                if (!v_after_owed(owed_ticks, first_tick, &old_v)) return kPpuAheadNone;
            }
            *effect_ticks = 0;
            kind = kPpuAheadDone;
            break;
    }
    if (value != 0 && p.io_decay_clock < owed_dots) return kPpuAheadNone;
    io_write_ahead(value, owed_dots);
    switch (kind) {
        case kPpuAheadTicks:
            p.t = static_cast<uint16_t>((p.t & 0x73FF) | ((value & 3) << 10));
            break;
        case kPpuAheadDelay:
            ahead.latch = p.addr_latch;
            ahead.delay = static_cast<uint8_t>(dots_after);
            ppu_apply_2005(prev_bus);
            ahead.t_mid = p.t;
            ppu_apply_2005(value);
            p.addr_latch ^= 1;
            p.w2005_value = value;
            ahead.t_final = p.t;
            ahead.latch_final = p.addr_latch;
            break;
        default:
            if (second_2006) {
                p.t = static_cast<uint16_t>((p.t & 0x7F00) | value);
                p.w2006_value = p.t;
                p.w2006_old_v = old_v;
                p.w2006_delay = static_cast<uint8_t>(owed_dots + copy_delay);
                p.addr_latch = 0;
                hw_sched.ppu_quiet = 0;
            } else {
                p.t = static_cast<uint16_t>((p.t & 0x00FF) | ((value & 0x3F) << 8));
                p.addr_latch = 1;
            }
            break;
    }
    return kind;
}

void ppu_write_ahead_settle(uint32_t ticks) {
    ZizPpu& p = ppu;
    const uint32_t dots = dots_after_write(ticks);
    if (dots >= ahead.delay || p.w2005_delay != 0 || p.t != ahead.t_final || p.addr_latch != ahead.latch_final) return;
    p.t = ahead.t_mid;
    p.addr_latch = ahead.latch;
    p.w2005_delay = static_cast<uint8_t>(ahead.delay - dots);
    hw_sched.ppu_quiet = 0;
}
