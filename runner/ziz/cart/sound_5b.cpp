// The Sunsoft 5B's sound on the FME-7 board: three square-wave tone
// channels, a noise source and one envelope, counted in steps of 16 CPU
// cycles, with a logarithmic volume scale of 1.5 dB per step.
#include <array>
#include <cmath>

#include "cart/cart_boards.h"
#include "cart/hw_cart.h"

namespace {

// Mixer units of a channel at full amplitude.
constexpr double kLevelScale = 0.1488;

// Amplitude of the 32 levels: 0 and 1 silent, 31 full, 1.5 dB a step.
const std::array<double, 32>& amplitudes() {
    static const std::array<double, 32> table = [] {
        std::array<double, 32> t{};
        for (int i = 2; i < 32; ++i) t[i] = std::pow(10.0, -1.5 * (31 - i) / 20.0);
        return t;
    }();
    return table;
}

uint32_t noise_shift(const ZizFme7& f) {
    return f.noise_shift[0] | f.noise_shift[1] << 8 | f.noise_shift[2] << 16 | static_cast<uint32_t>(f.noise_shift[3]) << 24;
}

void set_noise_shift(ZizFme7& f, uint32_t v) {
    for (int i = 0; i < 4; ++i) f.noise_shift[i] = static_cast<uint8_t>(v >> (8 * i));
}

unsigned at_least_one(unsigned v) { return v ? v : 1; }

void envelope_step(ZizFme7& f) {
    const uint8_t* r = f.s5b_regs;
    if (++f.env_counter < at_least_one(r[11] | r[12] << 8)) return;
    f.env_counter = 0;
    if (f.env_hold) return;
    const bool up = f.env_direction;
    if (up ? f.env_level < 31 : f.env_level > 0) {
        f.env_level = static_cast<uint8_t>(f.env_level + (up ? 1 : -1));
        if (up ? f.env_level < 31 : f.env_level > 0) return;
    }
    // The end of a ramp: the shape decides what follows.
    const uint8_t shape = r[13];
    if (!(shape & 8)) {
        f.env_level = 0;
        f.env_hold = 1;
    } else if (shape & 1) {
        f.env_level = (((shape >> 1) & 1) == f.env_direction) ? 0 : 31;
        f.env_hold = 1;
    } else if (shape & 2) {
        f.env_direction ^= 1;
    } else {
        f.env_level = up ? 0 : 31;
    }
}

}  // namespace

void s5b_sound_write(unsigned reg, uint8_t value) {
    ZizFme7& f = hw_cart.fme7;
    f.s5b_regs[reg & 15] = value;
    if ((reg & 15) != 13) return;
    f.env_counter = 0;
    f.env_hold = 0;
    f.env_direction = (value >> 2) & 1;
    f.env_level = f.env_direction ? 0 : 31;
}

void s5b_sound_step() {
    ZizFme7& f = hw_cart.fme7;
    if (++f.s5b_div16 < 16) return;
    f.s5b_div16 = 0;
    const uint8_t* r = f.s5b_regs;
    for (unsigned c = 0; c < 3; ++c) {
        if (++f.tone_counters[c] < at_least_one(r[2 * c] | (r[2 * c + 1] & 0xF) << 8)) continue;
        f.tone_counters[c] = 0;
        f.square_states ^= static_cast<uint8_t>(1u << c);
    }
    envelope_step(f);
    f.noise_toggle ^= 1;
    if (f.noise_toggle) return;
    if (++f.noise_divider < at_least_one(r[6] & 0x1F)) return;
    f.noise_divider = 0;
    const uint32_t old = noise_shift(f);
    set_noise_shift(f, (old >> 1) | (((old ^ (old >> 3)) & 1) << 16));
}

double s5b_sound_level() {
    const ZizFme7& f = hw_cart.fme7;
    const uint8_t* r = f.s5b_regs;
    const auto& amp = amplitudes();
    const bool noise = noise_shift(f) & 1;
    double sum = 0;
    for (unsigned c = 0; c < 3; ++c) {
        const bool tone = ((r[7] | f.square_states) >> c) & 1;
        const bool noise_ok = ((r[7] >> (c + 3)) & 1) || noise;
        if (!tone || !noise_ok) continue;
        const uint8_t vol = r[8 + c];
        const unsigned v = vol & 0xF;
        sum += (vol & 0x10) ? amp[f.env_level] : (v ? amp[2 * v + 1] : 0.0);
    }
    return kLevelScale * sum;
}
