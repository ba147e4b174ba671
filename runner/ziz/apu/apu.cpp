// The channels, the frame counter, the DMC reader and the IRQ sources: one
// step per CPU cycle. The parts that only shape the sound run only while
// audio output is on.
#include <cstdint>

#include "apu/apu.h"
#include "apu/apu_internal.h"
#include "cart/hw_cart.h"
#include "machine/hw_bus.h"

// Set once length_step has taken pending reloads and halt bits, letting it return early; a
// register write or a half-frame clock clears it.
uint8_t apu_length_settled;
// Coming apu_cycle calls that need only counting. Whatever gives the next step work must zero
// this, as apu_write and apu_read_status do.
uint32_t apu_idle_steps;

namespace {

constexpr uint8_t length_table[32] = {10, 254, 20,  2,  40, 4,  80, 6,  160, 8,  60, 10, 14, 12, 26, 14,
                                      12, 16,  24,  18, 48, 20, 96, 22, 192, 24, 72, 26, 16, 28, 32, 30};

// Length counter load from a $4003/$4007/$400B/$400F write.
inline void length_load(ZizApuLength& u, uint8_t value) {
    // A disabled channel ignores the load. Otherwise the value is only staged, because length_step
    // must know whether a half-frame clock falls in the same step. The top five bits pick the
    // entry: 0x08 gives index 1, length 254.
    if (!u.enabled) return;
    u.reload_value = length_table[value >> 3];
    u.reload_pending = 1;
}

// Picks a delay by the current half of the put/get pair. Callers pass values one apart, so the
// countdown ends on the same half whichever half the write came in.
inline uint8_t put_delay(uint8_t on_put, uint8_t on_get) { return apu.put ? on_put : on_get; }

// Sweep target period of pulse i.
inline int sweep_target(int i) {
    const ZizApuPulse& p = apu.pulse[i];
    uint8_t r = apu.reg[1 + 4 * i];
    int period = p.period;
    int delta = period >> (r & 7);
    if (!(r & 0x08)) return period + delta;
    // Pulse 0 subtracts one more than pulse 1: period 100 with shift 1 gives 49 here and 50 there.
    // Small differences stop at 0 instead of going negative.
    if (i == 0) return period - delta < 2 ? 0 : period - delta - 1;
    return period - delta;  // never below 0: delta <= period
}

// The divider spans its low nibble plus one clocks: with 3, the volume drops on every fourth
// clock. At 0 it stays there, or returns to 15 when bit 5 is set. A start request overrides all
// this for one clock.
inline void envelope_clock(uint8_t reg, uint8_t& start, uint8_t& divider, uint8_t& volume) {
    if (start) {
        start = 0;
        volume = 15;
        divider = reg & 0x0F;
    } else if (divider) {
        --divider;
    } else {
        divider = reg & 0x0F;
        if (volume)
            --volume;
        else if (reg & 0x20)
            volume = 15;
    }
}

void quarter_clock() {
    envelope_clock(apu.reg[0x0], apu.pulse[0].env_start, apu.pulse[0].env_divider, apu.pulse[0].env_volume);
    envelope_clock(apu.reg[0x4], apu.pulse[1].env_start, apu.pulse[1].env_divider, apu.pulse[1].env_volume);
    envelope_clock(apu.reg[0xC], apu.noise.env_start, apu.noise.env_divider, apu.noise.env_volume);
    ZizApuTriangle& t = apu.tri;
    const uint8_t r = apu.reg[0x8];
    if (t.linear_reload) {
        t.linear = r & 0x7F;
    } else if (t.linear) {
        --t.linear;
    }
    // While bit 7 is set the reload flag survives, so the linear counter is refilled on each
    // quarter clock and cannot run out.
    if (!(r & 0x80)) t.linear_reload = 0;
}

void sweep_clock() {
    for (int i = 0; i < 2; ++i) {
        ZizApuPulse& p = apu.pulse[i];
        const uint8_t r = apu.reg[1 + 4 * i];
        const uint8_t reload = (r >> 4) & 7;
        if ((r & 0x80) && (r & 7) && p.sweep_divider == 0) {
            int target = sweep_target(i);
            // A period below 8 or a target above 0x7FF leaves the period alone, yet the divider
            // still restarts.
            if (p.period >= 8 && target <= 0x7FF) p.period = static_cast<uint16_t>(target);
            p.sweep_divider = reload;
            p.sweep_reload = 0;
        } else if (p.sweep_divider == 0 || p.sweep_reload) {
            p.sweep_divider = reload;
            p.sweep_reload = 0;
        } else {
            --p.sweep_divider;
        }
    }
}

// Runs with sound off as well, since apu_read_status reports these counters. It also consumes
// apu.half, so sweep_clock has to run before it.
void length_step() {
    if (!apu.half) {
        // Between half-frame clocks only pending reloads and disabled
        // channels change a counter; once they are taken nothing changes
        // until the next register write or half clock.
        if (apu_length_settled) return;
        for (ZizApuLength& u : apu.len) {
            if (u.reload_pending) {
                u.counter = u.reload_value;
                u.reload_pending = 0;
            }
            if (!u.enabled) u.counter = 0;
        }
        apu.len[0].halt = (apu.reg[0x0] >> 5) & 1;
        apu.len[1].halt = (apu.reg[0x4] >> 5) & 1;
        apu.len[2].halt = (apu.reg[0x8] >> 7) & 1;
        apu.len[3].halt = (apu.reg[0xC] >> 5) & 1;
        apu_length_settled = 1;
        return;
    }
    for (ZizApuLength& u : apu.len) {
        if (apu.half) {
            // A load that meets the half-frame clock counts only if the counter is at 0, and is
            // then not decremented. With the counter at 5, the load is dropped and the counter
            // becomes 4.
            if (u.reload_pending && u.counter == 0) {
                u.counter = u.reload_value;  // reload_pending stays for the next step
            } else {
                u.reload_pending = 0;
                if (u.counter && !u.halt) --u.counter;
            }
        } else if (u.reload_pending) {
            u.counter = u.reload_value;
            u.reload_pending = 0;
        }
        // A disabled channel holds its counter at 0, also against a reload
        // that was still pending when $4015 cleared it.
        if (!u.enabled) u.counter = 0;
    }
    apu.half = 0;
    apu_length_settled = 0;
    // Halt bits are copied after the counters are clocked, so a halt change written just before a
    // half-frame clock affects the following one.
    apu.len[0].halt = (apu.reg[0x0] >> 5) & 1;
    apu.len[1].halt = (apu.reg[0x4] >> 5) & 1;
    apu.len[2].halt = (apu.reg[0x8] >> 7) & 1;
    apu.len[3].halt = (apu.reg[0xC] >> 5) & 1;
}

void frame_counter_step() {
    // 255 means no restart is pending. During a countdown the old sequence goes on and can still
    // raise clocks; at 0 the counter restarts and this step raises none.
    if (apu.reset_delay == 0) {
        apu.reset_delay = 255;
        apu.counter = 1;
        return;
    }
    if (apu.reset_delay <= 127) --apu.reset_delay;
    const uint16_t n = ++apu.counter;
    switch (n) {
        case 7457:
        case 22371:
            apu.quarter = 1;
            break;
        case 14913:
            apu.quarter = 1;
            apu.half = 1;
            break;
        case 29828:
            // frame_irq is the flag that status reads see, and it rises even when inhibited; step
            // 29830 then clears it. frame_irq_out feeds the interrupt line and is held back by the
            // inhibit bit.
            if (!apu.five_step) apu.frame_irq = 1;
            break;
        case 29829:
            if (!apu.five_step) {
                apu.quarter = 1;
                apu.half = 1;
                apu.frame_irq = 1;
                if (!apu.irq_inhibit) apu.frame_irq_out = 1;
            }
            break;
        case 29830:
            if (!apu.five_step) {
                apu.frame_irq = !apu.irq_inhibit;
                if (!apu.irq_inhibit) apu.frame_irq_out = 1;
                apu.counter = 0;
            }
            break;
        case 37281:
            if (apu.five_step) {
                apu.quarter = 1;
                apu.half = 1;
            }
            break;
        case 37282:
            if (apu.five_step) apu.counter = 0;
            break;
        default:
            break;
    }
}

// The DMC output unit's clock: one bit of the shifter, and a new output
// cycle (with a fetch request) every eight bits.
void dmc_output_clock() {
    apu.dmc_timer = apu.dmc_rate;
    if (!apu.dmc_out_silent) {
        if (apu.dmc_shifter & 1) {
            // The level moves by 2 only when the result stays within 0 to 127; otherwise it holds
            // instead of wrapping.
            if (apu.dmc_level < 126) apu.dmc_level += 2;
        } else {
            if (apu.dmc_level >= 2) apu.dmc_level -= 2;
        }
    }
    apu.dmc_shifter >>= 1;
    if (--apu.dmc_bits != 0) return;
    apu.dmc_bits = 8;
    // With no byte buffered, the next eight bits leave the level untouched.
    apu.dmc_out_silent = !apu.dmc_have_buffer;
    if (apu.dmc_have_buffer) {
        apu.dmc_shifter = apu.dmc_buffer;
        apu.dmc_have_buffer = 0;
    }
    // An armed abort asks for a fetch even when no bytes remain. No second request is raised while
    // one is active or the cooldown stands at 2.
    if (apu.dmc_bytes != 0 || apu.implicit_abort_armed) {
        if (!apu.dmc_dma && apu.dmc_dma_cooldown != 2) {
            apu.dmc_dma = 1;
            apu.dmc_dma_halt = 1;
        }
        if (apu.implicit_abort_armed) {
            apu.implicit_abort = 1;
            apu.implicit_abort_armed = 0;
        }
        apu.dmc_silent = 0;
    } else {
        // Tells write_4015 that playback has run dry, so a restart must request its first fetch
        // itself.
        apu.dmc_silent = 1;
    }
}

inline uint8_t volume_of(uint8_t reg, uint8_t env_volume) { return (reg & 0x10) ? (reg & 0x0F) : env_volume; }

struct ApuLevels {
    int pulse1, pulse2, triangle, noise, dmc;
};

// Output level of every channel: 0-15 for the first four, 0-127 for the DMC.
inline ApuLevels apu_channel_levels() {
    // Read from bit 7 at step 0 down to bit 0 at step 7: 0x40 is high at step 1 only.
    static constexpr uint8_t duty[4] = {0x40, 0x60, 0x78, 0x9F};
    ApuLevels out{};
    int* pulse_out[2] = {&out.pulse1, &out.pulse2};
    for (int i = 0; i < 2; ++i) {
        const ZizApuPulse& p = apu.pulse[i];
        const uint8_t r = apu.reg[4 * i];
        const bool high = (duty[r >> 6] >> (7 - p.step)) & 1;
        // The sweep target mutes the channel even while the sweep is disabled: period 0x400 with
        // shift 0 and no negate targets 0x800 and is silent.
        if (!high || apu.len[i].counter == 0 || p.period < 8 || sweep_target(i) > 0x7FF)
            *pulse_out[i] = 0;
        else
            *pulse_out[i] = volume_of(r, p.env_volume);
    }
    out.triangle = apu.tri.output;
    out.noise = (apu.len[3].counter == 0 || (apu.noise.lfsr & 1)) ? 0 : volume_of(apu.reg[0xC], apu.noise.env_volume);
    out.dmc = apu.dmc_level;
    return out;
}

void channel_timers() {
    // Pulse timers move on get steps only, every second cycle; noise and triangle timers move on
    // each call.
    if (!apu.put) {
        for (ZizApuPulse& p : apu.pulse) {
            if (p.timer == 0) {
                p.timer = p.period;
                p.step = (p.step + 1) & 7;
            } else {
                --p.timer;
            }
        }
    }
    ZizApuNoise& n = apu.noise;
    if (n.timer == 0) {
        const int tap = (apu.reg[0xE] & 0x80) ? 6 : 1;
        const uint16_t feedback = (n.lfsr ^ (n.lfsr >> tap)) & 1;
        n.lfsr = static_cast<uint16_t>((n.lfsr >> 1) | (feedback << 14));
        // The step that finds 0 counts too, so subtracting 1 makes the shifter advance once per
        // n.period cycles.
        n.timer = static_cast<uint16_t>(n.period - 1);
    } else {
        --n.timer;
    }
    ZizApuTriangle& t = apu.tri;
    if (t.timer == 0) {
        t.timer = t.period;
        // When either counter is 0 the sequence stops where it is, so the output holds its level
        // rather than falling to 0.
        if (apu.len[2].counter && t.linear) t.step = (t.step + 1) & 31;
    } else {
        --t.timer;
    }
    // Periods below 2 keep the last output instead of following the very fast steps.
    if (t.period >= 2) t.output = static_cast<uint8_t>(t.step < 16 ? 15 - t.step : t.step - 16);
}

bool idle_steps_on = true;

// How many steps after this one have nothing to do but count: no port
// shift or latch, no pending delay, flag or clock, no frame-counter event
// and no DMC output clock before them, sound off.
uint32_t idle_run() {
    const ZizApu& a = apu;
    if (!idle_steps_on || apu_audio.enabled || !apu_length_settled) return 0;
    if (a.strobe | a.strobed | a.shift_delay[0] | a.shift_delay[1] | a.frame_irq_clear | a.dmc_start_delay |
        a.dmc_enable_delay | a.quarter | a.half | a.dmc_dma_cooldown)
        return 0;
    if (a.reset_delay <= 127) return 0;
    // The next frame-counter value with work.
    static constexpr uint16_t four[] = {7457, 14913, 22371, 29828};
    static constexpr uint16_t five[] = {7457, 14913, 22371, 37281};
    const uint16_t* events = a.five_step ? five : four;
    uint32_t frame_room = 0;
    // The event step itself must run in full, hence the minus one: counter 1000 leaves 6456 steps
    // before 7457. Past the last listed event the room stays 0, so the closing steps of the
    // sequence run in full.
    for (int i = 0; i < 4; ++i) {
        if (events[i] > a.counter) {
            frame_room = events[i] - a.counter - 1u;
            break;
        }
    }
    // The get step that takes the DMC timer to 0 (it moves by 2 per get;
    // the next step is a get when put is 0).
    const uint16_t t = a.dmc_timer;
    // The room below is right only for an even timer of at least 2. With t = 10, the timer reaches
    // 0 on the ninth step if a get comes next, leaving 8, and on the tenth otherwise, leaving 9.
    if (t < 2 || (t & 1)) return 0;
    const uint32_t dmc_room = a.put ? t - 1u : t - 2u;
    return frame_room < dmc_room ? frame_room : dmc_room;
}

}  // namespace

// Drops any run already granted, so the next step is a full one under either setting.
void apu_set_idle_steps(bool on) {
    idle_steps_on = on;
    apu_idle_steps = 0;
}

// Advances one CPU cycle. The order matters: flag clears and DMC work come first, then the frame
// counter, whose quarter and half clocks are used up in this same step, then the mix from the
// updated counters.
void apu_cycle() {
    ZizApu& a = apu;
    // These updates must match what a full step does to the DMC timer, the counter and the phase,
    // or results would differ with idle steps on.
    if (apu_idle_steps) {
        --apu_idle_steps;
        if (!a.put) a.dmc_timer = static_cast<uint16_t>(a.dmc_timer - 2);
        ++a.counter;
        a.put ^= 1;
        return;
    }
    apu_ports_shift_step();

    if (a.put) {
        // Done ahead of frame_counter_step, so a frame event in this same step can raise the flag
        // again.
        if (a.frame_irq_clear) {
            a.frame_irq_out = 0;
            a.frame_irq = 0;
            a.frame_irq_clear = 0;
        }
        // Counts put steps only; a start that comes due while a fetch is active is dropped.
        if (a.dmc_start_delay && --a.dmc_start_delay == 0 && !a.dmc_dma) {
            a.dmc_dma = 1;
            a.dmc_dma_halt = 1;
            a.dmc_silent = 0;
        }
    } else {
        apu_ports_latch_step();
        a.dmc_timer = static_cast<uint16_t>(a.dmc_timer - 2);
        if (a.dmc_timer == 0) dmc_output_clock();
        if (a.dmc_dma_cooldown) a.dmc_dma_cooldown = static_cast<uint8_t>(a.dmc_dma_cooldown - 2);
    }

    // A stop empties dmc_bytes only when the delay ends, so a fetch may still be requested in
    // between.
    if (a.dmc_enable_delay && --a.dmc_enable_delay == 0) {
        a.dmc_playing = a.dmc_enable;
        if (!a.dmc_enable) a.dmc_bytes = 0;
    }

    frame_counter_step();

    const bool sound = apu_audio.enabled != 0;
    // The flag is cleared even with sound off; left set, it would keep idle_run at 0. The half
    // flag stays up for length_step.
    if (a.quarter) {
        a.quarter = 0;
        if (sound) quarter_clock();
    }
    if (a.half && sound) sweep_clock();
    length_step();

    if (sound) {
        channel_timers();
        const ApuLevels l = apu_channel_levels();
        apu_audio_mix(l.pulse1, l.pulse2, l.triangle, l.noise, l.dmc);
    }

    a.put ^= 1;
    // Must follow the phase flip, because idle_run takes put as the phase of the next step.
    apu_idle_steps = idle_run();
}

void apu_sample_irq() {
    hw.irq_line = (apu.dmc_irq | apu.frame_irq_out | (hw_cart_irq() ? 1 : 0)) ? 1 : 0;
    // Comes after the line is sampled, so a frame flag passed on here reaches irq_line one sample
    // later.
    if (apu.frame_irq && !apu.irq_inhibit) apu.frame_irq_out = 1;
}

uint8_t apu_read_status() {
    // The clear requested below needs a full step to carry it out.
    apu_idle_steps = 0;
    uint8_t v = static_cast<uint8_t>((apu.dmc_irq ? 0x80 : 0) | (apu.frame_irq ? 0x40 : 0) | (hw.internal_bus & 0x20) |
                                     ((apu.dmc_enable && apu.dmc_bytes) ? 0x10 : 0));
    for (int i = 0; i < 4; ++i)
        if (apu.len[i].counter) v |= static_cast<uint8_t>(1 << i);
    hw.internal_bus = v;
    // Deferred to the next put step, so another read before then can still see the frame flag. Bit
    // 5 of the result comes from the internal bus.
    apu.frame_irq_clear = 1;
    return v;
}

namespace {

void write_4015(uint8_t value) {
    ZizApu& a = apu;
    a.dmc_enable = (value >> 4) & 1;
    for (int i = 0; i < 4; ++i) {
        a.len[i].enabled = (value >> i) & 1;
        // Takes effect at once; length_step holds the counter at 0 against a reload still pending.
        if (!a.len[i].enabled) a.len[i].counter = 0;
    }
    a.dmc_enable_delay = put_delay(3, 4);
    if (a.dmc_enable) {
        // Setting the enable bit again mid-sample does not restart it; address and length are
        // loaded only when no bytes remain.
        if (a.dmc_bytes == 0) {
            a.dmc_bytes = a.dmc_sample_len;
            a.dmc_addr = a.dmc_sample_addr;
            if (a.dmc_silent) a.dmc_start_delay = 2;
        }
        // Arms the abort when the next dmc_output_clock is nine steps away on a get or eight on a
        // put; that clock consumes it.
        if ((!a.put && a.dmc_timer == 10) || (a.put && a.dmc_timer == 8)) a.implicit_abort_armed = 1;
    } else if ((!a.put && a.dmc_timer == 2) || (a.put && a.dmc_timer == a.dmc_rate)) {
        a.dmc_enable_delay = put_delay(5, 6);
    }
    a.dmc_irq = 0;
}

}  // namespace

void apu_write(uint16_t addr, uint8_t value) {
    ZizApu& a = apu;
    // Clearing both counts makes the next step run in full and look at the registers again.
    apu_length_settled = 0;
    apu_idle_steps = 0;
    if (addr <= 0x400F) a.reg[addr & 0xF] = value;
    switch (addr) {
        case 0x4001:
        case 0x4005:
            a.pulse[(addr >> 2) & 1].sweep_reload = 1;
            break;
        case 0x4002:
        case 0x4006: {
            ZizApuPulse& p = a.pulse[(addr >> 2) & 1];
            // Replaces the low eight bits only: period 0x2FD with a write of 0x10 becomes 0x210.
            p.period = static_cast<uint16_t>((p.period & 0x700) | value);
            break;
        }
        case 0x4003:
        case 0x4007: {
            const int i = (addr >> 2) & 1;
            ZizApuPulse& p = a.pulse[i];
            length_load(a.len[i], value);
            p.period = static_cast<uint16_t>((p.period & 0xFF) | ((value & 7) << 8));
            // The duty sequence and envelope restart, but the running timer is left alone.
            p.step = 0;
            p.env_start = 1;
            break;
        }
        case 0x400A:
            a.tri.period = static_cast<uint16_t>((a.tri.period & 0x700) | value);
            break;
        case 0x400B:
            length_load(a.len[2], value);
            a.tri.period = static_cast<uint16_t>((a.tri.period & 0xFF) | ((value & 7) << 8));
            a.tri.linear_reload = 1;
            break;
        case 0x400E:
            a.noise.period = noise_period_table[value & 0xF];
            break;
        case 0x400F:
            length_load(a.len[3], value);
            a.noise.env_start = 1;
            break;
        case 0x4010:
            a.dmc_irq_enable = (value >> 7) & 1;
            a.dmc_loop = (value >> 6) & 1;
            // The countdown under way continues; the new rate applies from the next reload.
            a.dmc_rate = dmc_rate_table[value & 0xF];
            if (!(value & 0x80)) a.dmc_irq = 0;
            break;
        case 0x4011:
            a.dmc_level = value & 0x7F;
            break;
        case 0x4012:
            // Addresses go in steps of 64 bytes, so 0xFF gives 0xFFC0. A sample already playing
            // keeps its own dmc_addr.
            a.dmc_sample_addr = static_cast<uint16_t>(0xC000 | (value << 6));
            break;
        case 0x4013:
            // Lengths go in steps of 16 plus one: 0 gives 1 byte and 0xFF gives 4081.
            a.dmc_sample_len = static_cast<uint16_t>((value << 4) + 1);
            break;
        case 0x4014:
            // Only records the request and rewinds the index; no byte is copied here.
            a.oam_dma_page = value;
            a.oam_dma_index = 0;
            a.oam_dma = 1;
            a.oam_dma_first = 1;
            break;
        case 0x4015:
            write_4015(value);
            break;
        case 0x4016:
            a.strobe = value & 1;
            if (!a.strobe) a.strobed = 0;
            break;
        case 0x4017:
            a.five_step = (value >> 7) & 1;
            a.irq_inhibit = (value >> 6) & 1;
            // Selecting five steps clocks both units in the next step, without waiting for the
            // delayed counter restart.
            if (value & 0x80) {
                a.quarter = 1;
                a.half = 1;
            }
            if (value & 0x40) {
                a.frame_irq_out = 0;
                a.frame_irq = 0;
            }
            a.reset_delay = put_delay(3, 4);
            break;
        default:
            break;
    }
}
