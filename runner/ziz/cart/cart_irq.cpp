// Board IRQ counters: the per-CPU-cycle clocks and the PPU address watches
// (A12 edges and the like) that the boards' rows name.
#include <cstdio>
#include <cstdlib>

#include "cart/cart_boards.h"
#include "cart/hw_cart.h"
#include "diag/trace.h"
#include "machine/hw_bus.h"
#include "ppu/ppu.h"

namespace {

// Delay between the TC0690's counter reaching zero and its IRQ.
constexpr uint8_t kTc0690Delay = 22;

int mmc3_trace = -1;  // ZIZ_MMC3_TRACE, looked up at the first clock

void rambo_counter_clock() {
    ZizCart& c = hw_cart;
    if (c.irq_reload) {
        c.irq_counter = c.irq_latch ? static_cast<uint8_t>(c.irq_latch | 1) : 0;
    } else if (c.irq_counter) {
        --c.irq_counter;
    } else {
        c.irq_counter = c.irq_latch;
    }
    c.irq_reload = 0;
}

// The MMC3 counter, clocked by a filtered A12 rise. The TC0690 raises its
// IRQ a fixed delay after reaching zero.
void mmc3_counter_clock(uint16_t vbus, bool delayed_irq) {
    ZizCart& c = hw_cart;
    if (c.irq_counter == 0 || c.irq_reload)
        c.irq_counter = c.irq_latch;
    else
        --c.irq_counter;
    if (c.irq_counter == 0 && c.irq_enable) {
        if (delayed_irq) {
            if (!c.irq_out && !c.latch) c.latch = kTc0690Delay;
        } else {
            c.irq_out = 1;
        }
    }
    c.irq_reload = 0;
    if (mmc3_trace_on())
        std::fprintf(stderr, "MMC3 clk tc=%u sl=%u dot=%u ctr=%02X out=%u vbus=%04X\n", ziz_trace_cycle,
                     static_cast<unsigned>(ppu.scanline), static_cast<unsigned>(ppu.dot),
                     static_cast<unsigned>(c.irq_counter), static_cast<unsigned>(c.irq_out),
                     static_cast<unsigned>(vbus));
}

// Tracks A12 and reports a rising edge that passes the filter.
inline bool a12_filtered_rise(uint16_t vbus) {
    ZizCart& c = hw_cart;
    if (vbus & 0x1000) {
        if (c.a12) return false;
        c.a12 = 1;
        return hw.cycles - c.a12_low_cycle >= kHwCartA12Filter;
    }
    if (c.a12) {
        c.a12 = 0;
        c.a12_low_cycle = hw.cycles;
    }
    return false;
}

// The CHR register (0-3) a pattern address of the Bandai boards uses; true
// when it changed.
bool bandai_register_follows(uint16_t vbus) {
    const uint8_t j = (vbus >> 10) & 3;
    if (j == hw_cart.bank_select) return false;
    hw_cart.bank_select = j;
    return true;
}

}  // namespace

bool mmc3_trace_on() {
    if (mmc3_trace < 0) mmc3_trace = std::getenv("ZIZ_MMC3_TRACE") != nullptr;
    return mmc3_trace != 0;
}

// ---------------------------------------------------------------------------
// CPU-cycle clocks

// The shared VRC2/4/6/7 counter, scanline mode prescaled by 341/3.
void vrc_cpu_clock() {
    ZizCart& c = hw_cart;
    if (!c.irq_enable || hw.cycles == c.write_cycle) return;
    if (!(c.irq_mode & 4)) {
        c.irq_prescaler = static_cast<int16_t>(c.irq_prescaler - 3);
        if (c.irq_prescaler > 0) return;
        c.irq_prescaler = static_cast<int16_t>(c.irq_prescaler + 341);
    }
    if (c.irq_counter == 0xFF) {
        c.irq_counter = c.irq_latch;
        c.irq_out = 1;
    } else {
        ++c.irq_counter;
    }
}

void rambo_cpu_clock() {
    ZizCart& c = hw_cart;
    ZizRambo& r = c.rambo;
    if (r.irq_delay && --r.irq_delay == 0) c.irq_out = 1;
    const bool delaying = r.irq_delay != 0;
    if (!r.irq_cycle_mode) return;
    const uint8_t old = r.prescaler;
    r.prescaler = (r.prescaler + 1) & 3;
    if (old != 3) return;
    rambo_counter_clock();
    if (c.irq_counter == 0 && c.irq_enable && !delaying && !c.irq_out) r.irq_delay = 1;
}

void bandai_cpu_clock() {
    ZizCart& c = hw_cart;
    // A page whose write cycle has ended is written even when the program
    // no longer drives the lines.
    for (ZizEeprom& e : c.eeprom) nes_eeprom_commit_due(e, hw.cycles);
    if (!c.irq_enable || hw.cycles == c.write_cycle) return;
    if (c.irq_counter16-- == 0) c.irq_out = 1;
}

void jaleco_cpu_clock() {
    ZizCart& c = hw_cart;
    ZizJaleco& j = c.jaleco;
    if (!(j.irq_control & 1)) return;
    uint16_t mask;
    if (j.irq_control & 8)
        mask = 0x000F;
    else if (j.irq_control & 4)
        mask = 0x00FF;
    else if (j.irq_control & 2)
        mask = 0x0FFF;
    else
        mask = 0xFFFF;
    if ((j.irq_counter & mask) == 0) c.irq_out = 1;
    j.irq_counter = static_cast<uint16_t>((j.irq_counter & ~mask) | ((j.irq_counter - 1) & mask));
}

void namco163_cpu_clock() {
    ZizCart& c = hw_cart;
    uint16_t& n = c.namco.irq_counter;
    if ((n & 0x8000) && (n & 0x7FFF) != 0x7FFF) {
        ++n;
        if ((n & 0x7FFF) == 0x7FFF) c.irq_out = 1;
    }
}

void ntdec_cpu_clock() {
    ZizCart& c = hw_cart;
    if (!c.irq_enable || hw.cycles == c.write_cycle || c.irq_counter16 > 4095) return;
    if (++c.irq_counter16 == 4096) c.irq_out = 1;
}

void tc0690_cpu_clock() {
    ZizCart& c = hw_cart;
    if (c.latch && --c.latch == 0) c.irq_out = 1;
}

void h3001_cpu_clock() {
    ZizCart& c = hw_cart;
    if (!c.irq_enable || c.irq_counter16 == 0) return;
    if (--c.irq_counter16 == 0) c.irq_out = 1;
}

void sunsoft3_cpu_clock() {
    ZizCart& c = hw_cart;
    if (!c.irq_enable) return;
    if (c.irq_counter16-- == 0) {
        c.irq_enable = 0;
        c.irq_out = 1;
    }
}

void fme7_cpu_clock() {
    ZizCart& c = hw_cart;
    ZizFme7& f = c.fme7;
    if (!(f.irq_control & 0x80)) return;
    if (f.counter-- == 0 && (f.irq_control & 1)) c.irq_out = 1;
}

void vrc3_cpu_clock() {
    ZizCart& c = hw_cart;
    if (!c.irq_enable || hw.cycles == c.write_cycle) return;
    const uint16_t mask = (c.irq_mode & 4) ? 0x00FF : 0xFFFF;
    if ((c.irq_counter16 & mask) != mask) {
        ++c.irq_counter16;
    } else {
        c.irq_counter16 = static_cast<uint16_t>((c.irq_counter16 & ~mask) | (c.irq_latch16 & mask));
        c.irq_out = 1;
    }
}

// ---------------------------------------------------------------------------
// PPU address watches

void mmc3_a12_watch(uint16_t vbus) {
    if (a12_filtered_rise(vbus)) mmc3_counter_clock(vbus, false);
}

void tc0690_a12_watch(uint16_t vbus) {
    if (a12_filtered_rise(vbus)) mmc3_counter_clock(vbus, true);
}

void rambo_a12_watch(uint16_t vbus) {
    ZizCart& c = hw_cart;
    if (a12_filtered_rise(vbus) && !c.rambo.irq_cycle_mode) {
        rambo_counter_clock();
        if (c.irq_counter == 0 && c.irq_enable && !c.rambo.irq_delay && !c.irq_out) c.rambo.irq_delay = 2;
    }
}

// Oeka Kids: $0000 shows the nametable's 4 KB bank, $1000 bank 3, both
// within the half `ctrl` bit 2 chooses.
void oeka_kids_map_chr() {
    const ZizCart& c = hw_cart;
    map_chr4(0, (c.ctrl & 4u) | c.chr0);
    map_chr4(1, (c.ctrl & 4u) | 3u);
}

void oeka_kids_watch(uint16_t vbus) {
    ZizCart& c = hw_cart;
    if ((vbus & 0x3000) == 0x2000 && (c.pattern_addr & 0x3000) != 0x2000) {
        c.chr0 = (vbus >> 8) & 3;
        oeka_kids_map_chr();
    }
    c.pattern_addr = vbus;
}

// BA-JUMP2: bit 0 of the CHR register the PPU address uses is PRG A18.
void bandai153_map_prg() {
    const ZizCart& c = hw_cart;
    const uint32_t outer = (c.reg[c.bank_select & 3] & 1u) * 16;
    map_prg16(0, outer + (c.prg & 0xFu));
    map_prg16(1, outer + 15);
}

void bandai153_watch(uint16_t vbus) {
    if (bandai_register_follows(vbus)) bandai153_map_prg();
}

// Datach: the small EEPROM's clock is bit 3 of the CHR register the PPU
// address uses.
void datach_watch(uint16_t vbus) {
    if (bandai_register_follows(vbus)) datach_lines();
}
