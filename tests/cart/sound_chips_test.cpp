// The Sunsoft 5B and Namco 163 sound units, clocked cycle by cycle on the
// cartridge record the way their boards clock them, measured from the level
// they give the mixer: pitch from rising edges over half a second, volume as
// level ratios.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "cart/cart_boards.h"
#include "cart/hw_cart.h"

namespace {

constexpr double kCpuHz = 1789772.6666666667;

void power_on(uint16_t mapper, uint8_t sub = 0) {
    std::memset(&hw_cart.header, 0, sizeof hw_cart.header);
    hw_cart.header.submapper = sub;
    hw_cart.mapper = mapper;
    hw_cart_power_on();
}

// Levels of `cycles` CPU cycles, each a box average over `window` cycles.
std::vector<double> run(void (*step)(), double (*level)(), int cycles, int window = 1) {
    std::vector<double> out;
    double sum = 0;
    std::vector<double> recent;
    for (int i = 0; i < cycles; ++i) {
        step();
        const double v = level();
        recent.push_back(v);
        sum += v;
        if (static_cast<int>(recent.size()) > window) sum -= recent[recent.size() - 1 - window];
        out.push_back(sum / std::min<int>(window, static_cast<int>(recent.size())));
    }
    return out;
}

// Pitch from rising crossings of the mid level between the first and last.
double pitch(const std::vector<double>& s) {
    const auto [lo, hi] = std::minmax_element(s.begin(), s.end());
    const double mid = (*lo + *hi) / 2;
    long first = -1, last = -1, edges = -1;
    for (size_t i = 1; i < s.size(); ++i)
        if (s[i - 1] < mid && s[i] >= mid) {
            if (first < 0) first = static_cast<long>(i);
            last = static_cast<long>(i);
            ++edges;
        }
    return edges > 0 ? edges * kCpuHz / static_cast<double>(last - first) : 0.0;
}

double peak(const std::vector<double>& s) { return *std::max_element(s.begin(), s.end()); }

}  // namespace

// Tone A at period P: 1789773 / (32 P) Hz. Volume 13 is 6 dB under 15,
// volume 1 is level entry 3, volume 0 silent.
TEST(SoundChips, Sunsoft5bToneAndVolume) {
    power_on(69);
    s5b_sound_write(0, 100);
    s5b_sound_write(1, 0);
    s5b_sound_write(7, 0x3E);  // tone A only, no noise
    s5b_sound_write(8, 15);
    const std::vector<double> full = run(s5b_sound_step, s5b_sound_level, 900000);
    EXPECT_NEAR(pitch(full), kCpuHz / (32 * 100), 0.5);
    EXPECT_NEAR(peak(full), 0.1488, 1e-9);

    s5b_sound_write(8, 13);
    EXPECT_NEAR(20 * std::log10(peak(run(s5b_sound_step, s5b_sound_level, 20000)) / peak(full)), -6.0, 1e-9);
    s5b_sound_write(8, 1);
    EXPECT_NEAR(peak(run(s5b_sound_step, s5b_sound_level, 20000)), 0.1488 * std::pow(10.0, -1.5 * 28 / 20), 1e-12);
    s5b_sound_write(8, 0);
    EXPECT_EQ(peak(run(s5b_sound_step, s5b_sound_level, 20000)), 0.0);

    // Register 13 restarts the envelope: shape $0E (continue, alternate,
    // going up) ramps 0 to 31 and back, 1.5 dB a step; volume bit 4 uses it.
    s5b_sound_write(7, 0x3F);  // tone disabled: the channel stays up
    s5b_sound_write(8, 0x10);
    s5b_sound_write(11, 1);
    s5b_sound_write(12, 0);
    s5b_sound_write(13, 0x0E);
    const std::vector<double> env = run(s5b_sound_step, s5b_sound_level, 64 * 16 * 4);
    EXPECT_NEAR(peak(env), 0.1488, 1e-9);
    EXPECT_EQ(*std::min_element(env.begin(), env.end()), 0.0);
    EXPECT_NEAR(pitch(env), kCpuHz / (16 * 62), 2.0) << "up 31 steps, down 31, 16 cycles each";
}

// One channel updated every 15 cycles; with two, each channel every 30, so
// the pitch halves. The level follows the submapper's gain (0: +12 dB,
// 4: +16.5 dB) and register 12 bit 6 silences the chip.
TEST(SoundChips, Namco163ChannelsShareTheTime) {
    for (uint8_t channels : {1, 2}) {
        SCOPED_TRACE(int(channels));
        power_on(19);
        uint8_t* ram = hw_cart.exram;
        std::fill(ram, ram + 8, 0xFF);      // a 32-sample square wave: 16 of $F,
        std::fill(ram + 8, ram + 16, 0x00);  // then 16 of 0
        uint8_t* ch7 = ram + 0x78;
        ch7[0] = 0x00;
        ch7[2] = 0x10;          // frequency $1000
        ch7[4] = 256 - 32;      // length 32
        ch7[6] = 0;             // wave at 0
        ch7[7] = static_cast<uint8_t>((channels - 1) << 4 | 15);
        const std::vector<double> s = run(namco163_sound_step, namco163_sound_level, 900000, 15 * channels);
        const double one_channel = kCpuHz / 15 / (32.0 * 65536 / 0x1000);
        EXPECT_NEAR(pitch(s), one_channel / channels, 0.5);
    }
    // Levels as peaks over more than a period of the two-channel wave, so
    // where the wave stands at one instant does not matter.
    auto loudest = [] { return peak(run(namco163_sound_step, namco163_sound_level, 40000)); };
    const double level0 = loudest();
    ASSERT_GT(level0, 0.0);
    hw_cart.header.submapper = 4;
    EXPECT_NEAR(20 * std::log10(loudest() / level0), 4.5, 1e-9);
    hw_cart.namco.reg[12] = 0x40;
    EXPECT_EQ(loudest(), 0.0);
}

// MMC5 pulses: 1789773 / (16 (t + 1)) Hz, the level in step with the
// volume, length index 1 ending the note after 254 quarter frames; the PCM
// channel written by the CPU or fed by reads in read mode.
TEST(SoundChips, Mmc5PulsesAndPcm) {
    power_on(5);
    const double quiet = mmc5_sound_level();  // the PCM value's resting level
    mmc5_sound_write(0x5015, 0x01);
    mmc5_sound_write(0x5000, 0xBF);  // duty 2, halt, constant volume 15
    mmc5_sound_write(0x5002, 0xFD);
    mmc5_sound_write(0x5003, 0x00);
    const std::vector<double> loud = run(mmc5_sound_step, mmc5_sound_level, 900000);
    EXPECT_NEAR(pitch(loud), kCpuHz / (16 * 254), 0.2);
    EXPECT_NEAR(quiet - *std::min_element(loud.begin(), loud.end()), 15 * 0.00992, 1e-12);
    mmc5_sound_write(0x5000, 0xB6);  // volume 6
    const std::vector<double> soft = run(mmc5_sound_step, mmc5_sound_level, 20000);
    EXPECT_NEAR(quiet - *std::min_element(soft.begin(), soft.end()), 6 * 0.00992, 1e-12);

    // Length index 1 (254), halt clear: silent after 254 quarter frames.
    mmc5_sound_write(0x5000, 0x9F);
    mmc5_sound_write(0x5003, 0x08);
    uint8_t status = 0;
    int cycles = 0;
    while (mmc5_sound_read(0x5015, status) && (status & 1) && cycles < 2000000) {
        mmc5_sound_step();
        ++cycles;
    }
    EXPECT_NEAR(cycles, 254 * 7457, 7457);
    EXPECT_EQ(mmc5_sound_level(), quiet);
    mmc5_sound_write(0x5003, 0x08);
    EXPECT_EQ(mmc5_sound_read(0x5015, status) ? status : 0xFF, 1) << "enabled: the write reloads the length";
    mmc5_sound_write(0x5015, 0x00);
    EXPECT_EQ(mmc5_sound_read(0x5015, status) ? status : 0xFF, 0) << "disabling clears it";

    // PCM: a CPU write, ignored in read mode, where reads of $8000-$BFFF feed it.
    mmc5_sound_write(0x5011, 0x40);
    EXPECT_NEAR(mmc5_sound_level(), -0.004420049150665695 * 0x40, 1e-12);
    mmc5_sound_write(0x5010, 0x01);
    mmc5_sound_write(0x5011, 0x20);
    mmc5_pcm_read_snoop(0xC000, 0x10);
    EXPECT_NEAR(mmc5_sound_level(), -0.004420049150665695 * 0x40, 1e-12);
    mmc5_pcm_read_snoop(0x8123, 0x10);
    EXPECT_NEAR(mmc5_sound_level(), -0.004420049150665695 * 0x10, 1e-12);
}
