// The VRC6's sound: two pulses with sixteen duty steps and a sawtooth fed
// by an accumulator, clocked every CPU cycle. The frequency control
// register ($9003) halts all three channels (bit 0) or speeds their timers
// up by 16 or 256 (bits 1 and 2).
#include "cart/cart_boards.h"
#include "cart/hw_cart.h"

namespace {

constexpr unsigned kSawSteps = 14;
// One level unit of the chip in the console's mixer units.
constexpr double kLevelScale = -0.00992;

bool channel_enabled(const ZizVrc6Sound& s, unsigned ch) { return s.regs[ch * 3 + 2] & 0x80; }

uint16_t channel_period(const ZizVrc6Sound& s, unsigned ch) {
    return static_cast<uint16_t>(((s.regs[ch * 3 + 2] & 0xF) << 8) | s.regs[ch * 3 + 1]);
}

void clock_channel(ZizVrc6Sound& s, unsigned ch) {
    if (ch < 2) {
        s.steps[ch] = (s.steps[ch] - 1) & 0xF;
        return;
    }
    if (++s.steps[2] == kSawSteps) {
        s.steps[2] = 0;
        s.accumulator = 0;
    } else if ((s.steps[2] & 1) == 0) {
        s.accumulator = static_cast<uint8_t>(s.accumulator + (s.regs[6] & 0x3F));
    }
}

unsigned pulse_value(const ZizVrc6Sound& s, unsigned ch) {
    const uint8_t r0 = s.regs[ch * 3];
    if (!channel_enabled(s, ch)) return 0;
    if ((r0 & 0x80) || (r0 >> 4) >= s.steps[ch]) return r0 & 0xF;
    return 0;
}

}  // namespace

void vrc6_sound_write(unsigned r, uint8_t value) {
    ZizVrc6Sound& s = hw_cart.vrc6;
    s.regs[r] = value;
    if (r % 3 != 2 || (value & 0x80)) return;
    // Clearing a channel's enable bit restarts its waveform.
    const unsigned ch = r / 3;
    if (ch < 2) {
        s.steps[ch] = 15;
    } else {
        s.steps[2] = 0;
        s.accumulator = 0;
    }
}

void vrc6_sound_step() {
    ZizVrc6Sound& s = hw_cart.vrc6;
    if (s.control & 1) return;
    const unsigned shift = (s.control & 4) ? 8 : (s.control & 2) ? 4 : 0;
    for (unsigned ch = 0; ch < 3; ++ch) {
        if (s.timers[ch] != 0) {
            --s.timers[ch];
            continue;
        }
        s.timers[ch] = static_cast<uint16_t>(channel_period(s, ch) >> shift);
        if (channel_enabled(s, ch)) clock_channel(s, ch);
    }
}

double vrc6_sound_level() {
    const ZizVrc6Sound& s = hw_cart.vrc6;
    return kLevelScale * ((s.accumulator >> 3) + pulse_value(s, 0) + pulse_value(s, 1));
}
