// A two-operator FM synthesizer of the kind the VRC7 carries: six melodic
// channels, a custom patch plus fifteen built-in ones, log-sine and
// exponent tables, four-stage envelopes, tremolo and vibrato LFOs and
// modulator feedback. One call computes one sample at the chip's rate
// (3,579,545 / 72 Hz). The record holds no pointers, so a snapshot is a
// plain copy.
#pragma once

#include <cstdint>

struct ZizFmOperator {
    uint32_t phase;    // 19-bit accumulator: 10 integer, 9 fraction bits
    int16_t out[2];    // the last two outputs (feedback of the modulator)
    uint8_t level;     // envelope attenuation, 0 (loudest) to 127
    uint8_t state;     // FmEnvelope
    uint8_t pad[2];
};

struct ZizFmCore {
    uint8_t regs[64];
    ZizFmOperator op[12];  // channel c: modulator 2c, carrier 2c + 1
    uint32_t eg_counter;   // one step per sample, shared by all envelopes
    uint32_t am_counter;   // tremolo LFO, samples into its 13,440-sample cycle
    uint32_t pm_counter;   // vibrato LFO, samples into its 8,192-sample cycle
};

// Everything silent and zeroed, except the vibrato LFO, which keeps running
// through a reset.
void fm_reset(ZizFmCore& fm);
// Register write ($00-$07 custom patch, $10-$35 channel registers). A key
// bit going on starts the notes' envelopes, going off releases them.
void fm_write(ZizFmCore& fm, uint8_t reg, uint8_t value);
// One sample: the sum of the six channels, -1536..+1536.
int fm_sample(ZizFmCore& fm);
// Zeroes the tremolo LFO.
void fm_clear_tremolo(ZizFmCore& fm);
