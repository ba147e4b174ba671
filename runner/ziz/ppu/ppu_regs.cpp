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
    uint64_t next = PPU_NO_DEADLINE;
    for (uint64_t d : p.io_decay_deadline)
        if (d > p.io_decay_clock && d < next) next = d;
    p.io_decay_next = next;
}

}  // namespace

void ppu_io_renew(uint8_t mask) {
    ZizPpu& p = ppu;
    const uint64_t clock = p.io_decay_clock;
    const uint64_t deadline = clock > PPU_NO_DEADLINE - PPU_IO_DECAY_DOTS ? PPU_NO_DEADLINE : clock + PPU_IO_DECAY_DOTS;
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
            ppu_sm_rest = 0;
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
            ppu_sm_rest = 0;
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
    ppu_quiet = 0;
    const uint8_t result = ppu_read_register(addr);
    ppu_quiet = 0;
    return result;
}

void ppu_write(uint16_t addr, uint8_t value) {
    if (!starts_delay(addr)) {
        ppu_write_register(addr, value);
        return;
    }
    ppu_quiet = 0;
    ppu_write_register(addr, value);
    ppu_quiet = 0;
}
