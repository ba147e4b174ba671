// The Namco 163's wavetable sound: up to eight channels in the 128-byte
// sound RAM (the start of `exram`), one channel updated every 15 CPU cycles
// from channel 7 downwards, so more channels share the time and each plays
// lower. The output is the last updated channel's sample.
#include <cmath>

#include "cart/cart_boards.h"
#include "cart/hw_cart.h"

namespace {

constexpr unsigned kTicksPerChannel = 15;

bool sound_disabled() { return hw_cart.namco.reg[12] & 0x40; }

}  // namespace

void namco163_sound_step() {
    ZizCart& c = hw_cart;
    ZizNamco& n = c.namco;
    if (sound_disabled()) return;
    if (++n.sound_tick < kTicksPerChannel) return;
    n.sound_tick = 0;
    uint8_t* ram = c.exram;
    uint8_t* ch = ram + 0x40 + 8 * (n.channel & 7);
    const uint32_t freq = ch[0] | ch[2] << 8 | (ch[4] & 3u) << 16;
    uint32_t phase = ch[1] | ch[3] << 8 | static_cast<uint32_t>(ch[5]) << 16;
    const uint32_t length = 256 - (ch[4] & 0xFCu);
    phase = (phase + freq) % (length << 16);
    ch[1] = static_cast<uint8_t>(phase);
    ch[3] = static_cast<uint8_t>(phase >> 8);
    ch[5] = static_cast<uint8_t>(phase >> 16);
    const unsigned index = ((phase >> 16) + ch[6]) & 0xFF;
    const uint8_t byte = ram[(index >> 1) & 0x7F];
    const int nibble = (index & 1) ? byte >> 4 : byte & 0xF;
    n.sample = static_cast<uint16_t>((nibble - 8) * (ch[7] & 0xF));
    // The next channel: from 7 down to 7 - (count - 1), then 7 again.
    const unsigned active = (ram[0x7F] >> 4) & 7;
    n.channel = (7 - active < n.channel) ? static_cast<uint8_t>(n.channel - 1) : 7;
}

double namco163_sound_level() {
    const ZizCart& c = hw_cart;
    if (sound_disabled()) return 0.0;
    double gain_db;
    switch (c.header.submapper) {
        case 0:
        case 1:
        case 3: gain_db = 12.0; break;
        case 4: gain_db = 16.5; break;
        case 5: gain_db = 18.75; break;
        default: return 0.0;
    }
    return static_cast<int16_t>(c.namco.sample) * std::pow(10.0, gain_db / 20.0) * 0.1488 / 225.0;
}
