// The APU record itself: power-on values, the field table with its hash and
// text dump, host access to the button bytes and the debug accessors.
#include <cstring>
#include <initializer_list>
#include <iterator>

#include "apu/apu.h"
#include "apu/apu_internal.h"
#include "diag/field_table.h"
#include "diag/trace.h"

// Holds the single live record that the step, the DMA engines and the ports all change, and gives
// the host its ways in. Power-on fills it with a state that apu_state_valid accepts; save and load
// reach its raw bytes through apu_state_ptr, while the hash and dump walk the field table. Two
// values beside the record, apu_length_settled and apu_idle_steps, cache what the step has worked
// out from it. Code that changes what they rest on has to clear them, or the coming steps would
// act on the old contents.
ZizApu apu;

// Takes offset and size from the struct itself, so a row follows its field if the layout moves. An
// array is one row: len becomes offset 11, size 20.
#define APU_FIELD(name) \
    ZizApuField { #name, static_cast<uint16_t>(offsetof(ZizApu, name)), static_cast<uint16_t>(sizeof(ZizApu::name)) }

// Table order differs from record order only in the DMC bytes.
const ZizApuField apu_fields[kApuFieldCount] = {
    APU_FIELD(put),
    APU_FIELD(five_step),
    APU_FIELD(irq_inhibit),
    APU_FIELD(reset_delay),
    APU_FIELD(counter),
    APU_FIELD(quarter),
    APU_FIELD(half),
    APU_FIELD(frame_irq),
    APU_FIELD(frame_irq_clear),
    APU_FIELD(frame_irq_out),
    APU_FIELD(len),
    APU_FIELD(reg),
    APU_FIELD(dmc_irq_enable),
    APU_FIELD(dmc_loop),
    APU_FIELD(dmc_irq),
    APU_FIELD(dmc_rate),
    APU_FIELD(dmc_timer),
    APU_FIELD(dmc_level),
    APU_FIELD(dmc_sample_addr),
    APU_FIELD(dmc_sample_len),
    APU_FIELD(dmc_bytes),
    APU_FIELD(dmc_addr),
    APU_FIELD(dmc_buffer),
    APU_FIELD(dmc_shifter),
    APU_FIELD(dmc_have_buffer),
    APU_FIELD(dmc_out_silent),
    APU_FIELD(dmc_bits),
    APU_FIELD(dmc_silent),
    APU_FIELD(dmc_playing),
    APU_FIELD(dmc_enable),
    APU_FIELD(dmc_enable_delay),
    APU_FIELD(dmc_start_delay),
    APU_FIELD(dmc_dma_cooldown),
    APU_FIELD(implicit_abort),
    APU_FIELD(implicit_abort_armed),
    APU_FIELD(dmc_dma),
    APU_FIELD(dmc_dma_halt),
    APU_FIELD(oam_dma),
    APU_FIELD(oam_dma_first),
    APU_FIELD(oam_dma_halt),
    APU_FIELD(oam_dma_aligned),
    APU_FIELD(oam_dma_page),
    APU_FIELD(oam_dma_index),
    APU_FIELD(oam_dma_value),
    APU_FIELD(strobe),
    APU_FIELD(strobed),
    APU_FIELD(shift),
    APU_FIELD(shift_delay),
    APU_FIELD(buttons),
};

#undef APU_FIELD

// Zeroes everything first, then sets the fields whose resting value is not zero. Several of these
// matter to apu_state_valid, which rejects a zero dmc_rate, dmc_timer, dmc_bits or noise period.
void apu_power_on() {
    std::memset(&apu, 0, sizeof apu);
    apu_length_settled = 0;
    apu_idle_steps = 0;
    apu.put = 1;
    // 255 means no restart is pending; 0 to 4 are delays.
    apu.reset_delay = 255;
    apu.dmc_rate = 428;
    apu.dmc_timer = 1022;
    apu.dmc_sample_addr = 0xC000;
    apu.dmc_addr = 0xC000;
    apu.dmc_sample_len = 1;
    apu.dmc_bits = 8;
    apu.dmc_silent = 1;
    apu.dmc_out_silent = 1;
    // The shift register feeds back an XOR of its own bits, so from zero it would never leave
    // zero.
    apu.noise.lfsr = 1;
    apu.noise.period = 4;
    apu.tri.output = 15;
}

// The caches are cleared only at this call, not at a later write through the pointer. Ask for the
// pointer again before each write once steps have run in between.
void* apu_state_ptr(size_t* size) {
    apu_length_settled = 0;  // the caller may write the record
    apu_idle_steps = 0;
    if (size) *size = sizeof apu;
    return &apu;
}

// Looks only at the record passed in and leaves the live one alone, so a loaded state can be
// checked before it replaces anything. Fields in which any byte is acceptable, such as reg,
// buttons, shift and the OAM page, index and value, are not tested.
bool apu_state_valid(const ZizApu& a) {
    auto flags = [](std::initializer_list<uint8_t> values) {
        for (uint8_t v : values)
            if (v > 1) return false;
        return true;
    };
    // The parameter is a reference to exactly 16 entries, so a table of another length does not
    // compile.
    auto one_of = [](uint16_t v, const uint16_t (&table)[16]) {
        for (uint16_t t : table)
            if (t == v) return true;
        return false;
    };
    if (!flags({a.put, a.five_step, a.irq_inhibit, a.quarter, a.half, a.frame_irq, a.frame_irq_clear,
                a.frame_irq_out, a.dmc_irq_enable, a.dmc_loop, a.dmc_irq, a.dmc_silent, a.dmc_have_buffer,
                a.dmc_out_silent, a.dmc_playing, a.dmc_enable, a.implicit_abort, a.implicit_abort_armed, a.dmc_dma,
                a.dmc_dma_halt, a.oam_dma, a.oam_dma_first, a.oam_dma_halt, a.oam_dma_aligned, a.strobe, a.strobed}))
        return false;
    // Frame counter: a $4017 write restarts it 3 or 4 steps later (255 when
    // idle); the five-step sequence is the longest.
    if ((a.reset_delay > 4 && a.reset_delay != 255) || a.counter > 37282 + 4) return false;
    // Only the three flags are tested here; counter and reload_value may hold any byte.
    for (const ZizApuLength& l : a.len)
        if (!flags({l.halt, l.reload_pending, l.enabled})) return false;
    // DMC: the timer counts down by 2 from a table rate (1022 at power-on)
    // and is reloaded as it reaches 0.
    if (!one_of(a.dmc_rate, dmc_rate_table) || (a.dmc_timer & 1) || a.dmc_timer < 2 || a.dmc_timer > 1022)
        return false;
    // The cooldown is 2 after a DMC fetch and 0 at rest; 1 is refused.
    if (a.dmc_level > 127 || a.dmc_bits < 1 || a.dmc_bits > 8 || a.dmc_enable_delay > 6 || a.dmc_start_delay > 2 ||
        (a.dmc_dma_cooldown != 0 && a.dmc_dma_cooldown != 2))
        return false;
    // Sample addresses are $C000 plus a multiple of 64, and lengths are a multiple of 16 plus 1,
    // up to 255 * 16 + 1 = 4081. The running address may be as low as $8000 because dmc_read wraps
    // there from $FFFF.
    if (a.dmc_sample_addr < 0xC000 || (a.dmc_sample_addr & 0x3F) || a.dmc_sample_len > 4081 ||
        (a.dmc_sample_len & 15) != 1 || a.dmc_bytes > 4081 || a.dmc_addr < 0x8000)
        return false;
    if (a.shift_delay[0] > 2 || a.shift_delay[1] > 2) return false;
    // Periods and timers are 11-bit values, envelopes 4-bit and the sweep divider 3-bit.
    for (const ZizApuPulse& p : a.pulse) {
        if (p.period > 0x7FF || p.timer > 0x7FF || p.step > 7 || p.env_start > 1 || p.env_divider > 15 ||
            p.env_volume > 15 || p.sweep_divider > 7 || p.sweep_reload > 1)
            return false;
    }
    const ZizApuTriangle& t = a.tri;
    if (t.period > 0x7FF || t.timer > 0x7FF || t.step > 31 || t.linear > 127 || t.linear_reload > 1 || t.output > 15)
        return false;
    const ZizApuNoise& n = a.noise;
    // The timer has to stay below 4068, the longest period in the table.
    return one_of(n.period, noise_period_table) && n.timer < 4068 && n.lfsr <= 0x7FFF && n.env_start <= 1 &&
           n.env_divider <= 15 && n.env_volume <= 15;
}

// The table ends at buttons, so records that differ only in pulse, tri or noise hash the same.
uint64_t apu_state_hash(uint64_t h) { return ziz_field_table_hash(h, &apu, apu_fields, std::size(apu_fields)); }

void apu_state_dump(FILE* out) { ziz_field_table_dump(out, "apu.", &apu, apu_fields, std::size(apu_fields)); }

// Changes only the button byte. The game sees it once apu_ports_latch_step copies it into the
// shift register under strobe. Only the low bit of port counts, so 2 selects port 0.
void hw_set_controller(int port, uint8_t value) { apu.buttons[port & 1] = value; }

uint8_t hw_get_controller(int port) { return apu.buttons[port & 1]; }

// Uses frame_irq_out, the output copy, not the frame_irq flag.
bool apu_irq_output() { return (apu.dmc_irq | apu.frame_irq_out) != 0; }

uint16_t apu_noise_lfsr() { return apu.noise.lfsr; }

void apu_debug_set_noise(uint16_t lfsr, uint16_t timer) {
    apu.noise.lfsr = lfsr;
    apu.noise.timer = timer;
}

// The idle step count depends on when this timer runs out, so a new value makes the old count
// wrong.
void apu_debug_set_dmc_timer(uint16_t timer) {
    apu.dmc_timer = timer;
    apu_idle_steps = 0;
}

// Copies without touching the record or the idle count, so it can be called between steps without
// altering the run. The pointer must not be null.
void apu_debug_dmc(ZizApuDmcDebug* out) {
    out->addr = apu.dmc_addr;
    out->bytes = apu.dmc_bytes;
    out->timer = apu.dmc_timer;
    out->buffer = apu.dmc_buffer;
    out->have_buffer = apu.dmc_have_buffer;
    out->shifter = apu.dmc_shifter;
    out->bits = apu.dmc_bits;
    out->out_silent = apu.dmc_out_silent;
    out->playing = apu.dmc_playing;
    out->enable = apu.dmc_enable;
    out->dma = apu.dmc_dma;
}
