#include "machine/hw_fast.h"

#include "diag/trace.h"
#include "machine/cpu.h"
#include "ppu/ppu.h"

bool hw_fast_check() {
    const ZizApu& a = apu;
    // The interrupt inputs as each cycle samples them stay as they are: the
    // IRQ line low (or masked, as no whole instruction clears I), no NMI edge.
    const bool irq_steady = hw.irq_line == ((a.dmc_irq | a.frame_irq_out | (hw_cart_irq() ? 1 : 0)) ? 1 : 0) &&
                            (a.frame_irq_out || !(a.frame_irq && !a.irq_inhibit)) && (!hw.irq_line || cpu.i);
    const bool nmi_steady = cpu.nmi_line == (ppu.nmi_enable != 0 && ppu.vblank != 0);
    hw_sched.fast_ok = hw_sched.lazy && hw.tick == 1 && !hw_isolated && !ziz_trace_enabled &&
                 !ziz_trace_cycle_hook && !hw_cart.cpu_clocked && !hw_cart.late_clocked &&
                 !(hw_board.caps & (kBoardLowWrites | kBoardReadSnoop)) &&
                 !a.oam_dma && !a.dmc_dma && irq_steady && nmi_steady && !cpu.nmi_pending && !cpu.nmi_take &&
                 !cpu.irq_take && !cpu.reset_pending && !cpu.jammed;
    return hw_sched.fast_ok;
}
