// The Namco 163's wavetable sound: up to eight channels in the 128-byte
// sound RAM (the start of `exram`), one channel updated every 15 CPU cycles
// from channel 7 downwards, so more channels share the time and each plays
// lower. The output is the last updated channel's sample.
#include "cart/cart_boards.h"
#include "cart/hw_cart.h"

namespace {

constexpr unsigned kTicksPerChannel = 15;

bool sound_disabled() { return hw_cart.namco.reg[12] & 0x40; }

// The output gain by submapper, 10^(dB / 20): +12 dB (0, 1, 3), +16.5 dB
// (4), +18.75 dB (5). Submapper 2 (0 here) and those past the table give
// no output.
constexpr double kGain12dB = 0x1.fd93c1f526ddfp+1;     // 3.98107170553497...
constexpr double kGain16_5dB = 0x1.abbd77ab1823fp+2;   // 6.68343917568614...
constexpr double kGain18_75dB = 0x1.151bcc206af5cp+3;  // 8.65964323360065...
constexpr double kGainBySubmapper[6] = {kGain12dB, kGain12dB, 0.0, kGain12dB, kGain16_5dB, kGain18_75dB};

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
    const uint8_t sub = c.header.submapper;
    if (sub >= 6 || kGainBySubmapper[sub] == 0.0) return 0.0;
    return static_cast<int16_t>(c.namco.sample) * kGainBySubmapper[sub] * 0.1488 / 225.0;
}
