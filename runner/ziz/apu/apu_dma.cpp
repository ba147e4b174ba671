// The OAM and DMC DMA engines: they halt the CPU on a read cycle and steal
// whole cycles, reading on the APU's get half-cycles and writing on its put
// half-cycles.
#include "apu/apu.h"
#include "apu/apu_internal.h"
#include "diag/trace.h"
#include "machine/hw_bus.h"

namespace {

// A DMC fetch that may take the bus now.
inline bool dmc_fetch_wanted() { return apu.dmc_dma && (apu.dmc_playing || apu.implicit_abort); }

// A stolen cycle without an access of its own: the CPU's halted read repeats.
void dummy_read() {
    if (ziz_trace_enabled) ziz_trace_dma(true);
    hw_bus_read(hw.cpu_addr);
}

void oam_read() {
    apu.oam_dma_aligned = 1;
    apu.oam_dma_value = hw_bus_read(static_cast<uint16_t>((apu.oam_dma_page << 8) | apu.oam_dma_index));
}

void dmc_read() {
    ZizApu& a = apu;
    a.dmc_buffer = hw_bus_read(a.dmc_addr);
    a.dmc_have_buffer = 1;
    a.dmc_addr = a.dmc_addr == 0xFFFF ? 0x8000 : static_cast<uint16_t>(a.dmc_addr + 1);
    if (a.dmc_bytes) --a.dmc_bytes;
    if (a.dmc_bytes == 0) {
        if (a.dmc_loop) {
            a.dmc_addr = a.dmc_sample_addr;
            a.dmc_bytes = a.dmc_sample_len;
        } else {
            a.dmc_playing = 0;
            if (a.dmc_irq_enable) a.dmc_irq = 1;
        }
    }
    a.dmc_dma = 0;
    a.oam_dma_aligned = 0;  // an OAM byte read before this is read again
    a.dmc_dma_cooldown = 2;
}

}  // namespace

bool dma_wants_cycle() { return hw.cpu_reading && (apu.oam_dma || dmc_fetch_wanted()); }

void dma_cycle() {
    ZizApu& a = apu;
    apu_idle_steps = 0;
    if (ziz_trace_enabled) ziz_trace_dma(false);
    if (a.oam_dma && a.oam_dma_first) {
        a.oam_dma_first = 0;
        if (!a.put) a.oam_dma_halt = 1;
    }
    if (a.put) {
        if (a.oam_dma && !a.oam_dma_halt && a.oam_dma_aligned) {
            hw_bus_write(0x2004, a.oam_dma_value);
            if (++a.oam_dma_index == 0) {
                a.oam_dma = 0;
                a.oam_dma_aligned = 0;
            }
        } else {
            dummy_read();
        }
        return;
    }
    const bool dmc = dmc_fetch_wanted();
    if (a.oam_dma && dmc) {
        if (a.dmc_dma_halt && a.oam_dma_halt)
            dummy_read();
        else if (a.dmc_dma_halt)
            oam_read();
        else
            dmc_read();
    } else if (dmc) {
        if (a.dmc_dma_halt)
            dummy_read();
        else
            dmc_read();
    } else if (a.oam_dma) {
        if (a.oam_dma_halt)
            dummy_read();
        else
            oam_read();
    } else {
        dummy_read();
    }
    a.dmc_dma_halt = 0;
    a.oam_dma_halt = 0;
}

void dma_end_of_cycle() {
    if (apu.dmc_dma) apu.implicit_abort = 0;
}

bool hw_oam_dma_active() { return apu.oam_dma != 0; }
