// The APU record itself: power-on values, the field table with its hash and
// text dump, host access to the button bytes and the debug accessors.
#include <cstring>
#include <iterator>

#include "apu/apu.h"
#include "apu/apu_internal.h"
#include "diag/field_table.h"
#include "diag/trace.h"

ZizApu apu;

#define APU_FIELD(name) \
    ZizApuField { #name, static_cast<uint16_t>(offsetof(ZizApu, name)), static_cast<uint16_t>(sizeof(ZizApu::name)) }

// Table order differs from record order only in the DMC bytes.
const ZizApuField apu_fields[APU_FIELD_COUNT] = {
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

void apu_power_on() {
    std::memset(&apu, 0, sizeof apu);
    apu_length_settled = 0;
    apu_idle_steps = 0;
    apu.put = 1;
    apu.reset_delay = 255;
    apu.dmc_rate = 428;
    apu.dmc_timer = 1022;
    apu.dmc_sample_addr = 0xC000;
    apu.dmc_addr = 0xC000;
    apu.dmc_sample_len = 1;
    apu.dmc_bits = 8;
    apu.dmc_silent = 1;
    apu.dmc_out_silent = 1;
    apu.noise.lfsr = 1;
    apu.noise.period = 4;
    apu.tri.output = 15;
}

void* apu_state_ptr(size_t* size) {
    apu_length_settled = 0;  // the caller may write the record
    apu_idle_steps = 0;
    if (size) *size = sizeof apu;
    return &apu;
}

uint64_t apu_state_hash(uint64_t h) { return ziz_field_table_hash(h, &apu, apu_fields, std::size(apu_fields)); }

void apu_state_dump(FILE* out) { ziz_field_table_dump(out, "apu.", &apu, apu_fields, std::size(apu_fields)); }

void hw_set_controller(int port, uint8_t value) { apu.buttons[port & 1] = value; }

uint8_t hw_get_controller(int port) { return apu.buttons[port & 1]; }

bool apu_irq_output() { return (apu.dmc_irq | apu.frame_irq_out) != 0; }

uint16_t apu_noise_lfsr() { return apu.noise.lfsr; }

void apu_debug_set_noise(uint16_t lfsr, uint16_t timer) {
    apu.noise.lfsr = lfsr;
    apu.noise.timer = timer;
}

void apu_debug_set_dmc_timer(uint16_t timer) {
    apu.dmc_timer = timer;
    apu_idle_steps = 0;
}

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
