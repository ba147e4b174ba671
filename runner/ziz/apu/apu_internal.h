// Shared between the APU step and the audio output path; not part of the
// machine's interface.
#pragma once

#include <cstdint>

#include "apu/apu.h"
#include "cart/hw_cart.h"

// Beside the record, not saved: the length counters have taken every
// pending reload and halt bit (1), so the steps between half-frame clocks
// have nothing to do. Cleared by register writes, power-on and state access.
extern uint8_t apu_length_settled;

// Noise periods and DMC rates, in CPU cycles, by register value.
constexpr uint16_t noise_period_table[16] = {4,   8,   16,  32,  64,  96,   128,  160,
                                             202, 254, 380, 508, 762, 1016, 2034, 4068};
constexpr uint16_t dmc_rate_table[16] = {428, 380, 340, 320, 286, 254, 226, 214,
                                         190, 160, 142, 128, 106, 84,  72,  54};

constexpr uint32_t kApuRingSize = 32768;
constexpr uint32_t kApuRingMask = kApuRingSize - 1;

// Output state: sample accumulator, the two console filter chains and the
// ring the host drains.
struct ZizApuAudio {
    uint8_t enabled;
    int console;    // 2 Famicom filter, anything else the NES chain
    double step;    // CPU cycles per output sample
    double phase;   // cycles accumulated towards the next sample
    double sum;     // sum of the mixed values of those cycles
    uint32_t count;
    double hp90_in, hp90_out;
    double hp440_in, hp440_out;
    double lp_out;
    double a90, a440, b14k;
    double hp37_in, hp37_out;
    double a37;
    int16_t ring[kApuRingSize];
    uint32_t write_index, read_index;
    float pulse_table[31];
    float tnd_table[203];
};
extern ZizApuAudio apu_audio;

// Filters one averaged value and writes the sample to the ring.
void apu_audio_emit(double x);

// One CPU cycle of output: levels are pulse 1, pulse 2, triangle, noise
// (0-15) and DMC (0-127).
inline void apu_audio_mix(int p1, int p2, int t, int n, int d) {
    ZizApuAudio& a = apu_audio;
    float m = a.pulse_table[p1 + p2] + a.tnd_table[3 * t + 2 * n + d];
    a.count += 1;
    a.phase += 1.0;
    a.sum += static_cast<double>(m) + hw_cart_audio_level();
    if (a.phase >= a.step) {
        a.phase -= a.step;
        double x = a.sum / a.count;
        a.sum = 0;
        a.count = 0;
        apu_audio_emit(x);
    }
}

// Controller shift timing, first thing in every step.
inline void apu_ports_shift_step() {
    if (apu.strobe) {
        apu.shift_delay[0] = 0;
        apu.shift_delay[1] = 0;
        return;
    }
    for (int p = 0; p < 2; ++p) {
        if (apu.shift_delay[p] && --apu.shift_delay[p] == 0)
            apu.shift[p] = static_cast<uint8_t>((apu.shift[p] << 1) | 1);
    }
}

// Controller latch on get cycles.
inline void apu_ports_latch_step() {
    if (apu.strobe) {
        if (!apu.strobed) {
            apu.strobed = 1;
            apu.shift[0] = apu.buttons[0];
            apu.shift[1] = apu.buttons[1];
        }
    } else {
        apu.strobed = 0;
    }
}
