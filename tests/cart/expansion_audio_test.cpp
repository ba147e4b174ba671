// Cartridge sound chips heard the way a user hears them: a built program
// writes the chip's registers with the console's own sound silent, the
// runner records a WAV file, and the test measures pitch (zero crossings
// over a second) and level (the magnitude at one frequency, so the
// console's filters cancel out of a ratio).
#include <gtest/gtest.h>


#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "cart/fm_core.h"
#include "cart/hw_cart.h"
#include "machine/machine.h"
#include "runtime/run.h"
#include "runtime/snapshot.h"
#include "support/audio_analysis.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

constexpr double kCpuHz = 1789772.6666666667;
constexpr int kFrames = 80;        // about 1.33 s
constexpr size_t kSettle = 12000;  // the first quarter second: filters settle

using Write = ziztest::RegisterWrite;
using ziztest::crossing_pitch_hz;
using ziztest::magnitude;
using ziztest::rms;

using ziztest::sound_program;

// Frames the envelope of `s` in blocks of `n` samples (RMS each).
std::vector<double> envelope(const std::vector<double>& s, size_t n) {
    std::vector<double> out;
    for (size_t i = 0; i + n <= s.size(); i += n) out.push_back(rms({s.begin() + i, s.begin() + i + n}));
    return out;
}

class ExpansionAudio : public testing::Test {
protected:
    fs::path dir;

    void SetUp() override { dir = ziztest::fresh_test_dir("ziz_audio"); }
    void TearDown() override { fs::remove_all(dir); }

    // The recorded samples after the settling time.
    std::vector<double> record(const std::vector<uint8_t>& image, int frames = kFrames) {
        ziztest::write_file(dir / "sound.nes", image);
        const ziztest::RunResult run =
            ziztest::run_in(dir, ZIZ_BINARY, "sound.nes --frames " + std::to_string(frames) + " --wav-out sound.wav");
        EXPECT_EQ(run.status, 0) << run.err;
        const std::vector<double> out = ziztest::wav_samples(dir / "sound.wav", kSettle);
        EXPECT_GT(out.size() + kSettle, static_cast<size_t>(frames) * 790) << "the whole run recorded";
        return out;
    }
};

}  // namespace

// Pulse 1789773/(16(P+1)) Hz, sawtooth 1789773/(14(P+1)) Hz, the $9003
// speed-ups, on both wirings (mapper 26 swaps A0 and A1).
TEST_F(ExpansionAudio, Vrc6Pitch) {
    struct Case {
        const char* what;
        uint16_t mapper;
        std::vector<Write> writes;
        double hz;
    };
    const Case cases[] = {
        {"pulse 1, period $1FF", 24, {{0x9000, 0x7F}, {0x9001, 0xFF}, {0x9002, 0x81}}, kCpuHz / (16 * 512)},
        {"pulse 2 on mapper 26, period $0C8", 26, {{0xA000, 0x7F}, {0xA002, 0xC8}, {0xA001, 0x80}},
         kCpuHz / (16 * 201)},
        {"sawtooth, period $1FF", 24, {{0xB000, 0x20}, {0xB001, 0xFF}, {0xB002, 0x81}}, kCpuHz / (14 * 512)},
        {"pulse 1, period $1FF >> 4", 24, {{0x9003, 0x02}, {0x9000, 0x7F}, {0x9001, 0xFF}, {0x9002, 0x81}},
         kCpuHz / (16 * 32)},
        {"pulse 1, period $FFF >> 8", 24, {{0x9003, 0x06}, {0x9000, 0x7F}, {0x9001, 0xFF}, {0x9002, 0x8F}},
         kCpuHz / (16 * 16)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<double> s = record(sound_program(c.mapper, c.writes));
        EXPECT_GT(rms(s), 500.0);
        EXPECT_NEAR(crossing_pitch_hz(s), c.hz, c.hz * 0.002);
    }
}

// Duty (D+1)/16: the fundamental of a pulse of duty d is in proportion to
// sin(pi d). Halt ($9003 bit 0) stops the channels; clearing the enable bit
// silences one.
TEST_F(ExpansionAudio, Vrc6DutyHaltAndEnable) {
    const double hz = kCpuHz / (16 * 512);
    const auto pulse = [](uint8_t duty_volume, uint8_t high) {
        return std::vector<Write>{{0x9000, duty_volume}, {0x9001, 0xFF}, {0x9002, high}};
    };
    const double half = magnitude(record(sound_program(24, pulse(0x7F, 0x81))), hz);
    const double quarter = magnitude(record(sound_program(24, pulse(0x3F, 0x81))), hz);
    const double sixteenth = magnitude(record(sound_program(24, pulse(0x0F, 0x81))), hz);
    EXPECT_NEAR(quarter / half, std::sin(M_PI / 4), 0.02);
    EXPECT_NEAR(sixteenth / half, std::sin(M_PI / 16), 0.02);
    // Half the volume, half the level.
    const double low = magnitude(record(sound_program(24, pulse(0x77, 0x81))), hz);
    EXPECT_NEAR(low / half, 7.0 / 15.0, 0.02);

    std::vector<Write> halted = pulse(0x7F, 0x81);
    halted.push_back({0x9003, 0x01});
    EXPECT_LT(rms(record(sound_program(24, halted))), 20.0);
    EXPECT_LT(rms(record(sound_program(24, pulse(0x7F, 0x01)))), 20.0);
}

// MMC5 pulses: 1789773/(16(t+1)) Hz on either channel, the level in step
// with the volume, and a note of length index 1 ending after 254/240 s.
TEST_F(ExpansionAudio, Mmc5PulsePitchLevelAndLength) {
    const auto pulse = [](uint16_t base, uint8_t duty_volume, uint8_t low, uint8_t high) {
        return std::vector<Write>{{0x5015, 0x03},
                                  {base, duty_volume},
                                  {static_cast<uint16_t>(base + 2), low},
                                  {static_cast<uint16_t>(base + 3), high}};
    };
    const double hz1 = kCpuHz / (16 * 512), hz2 = kCpuHz / (16 * 201);
    const std::vector<double> p1 = record(sound_program(5, pulse(0x5000, 0xBF, 0xFF, 0x01)));
    EXPECT_NEAR(crossing_pitch_hz(p1), hz1, hz1 * 0.002);
    const std::vector<double> p2 = record(sound_program(5, pulse(0x5004, 0xBF, 0xC8, 0x00)));
    EXPECT_NEAR(crossing_pitch_hz(p2), hz2, hz2 * 0.002);
    const double low = magnitude(record(sound_program(5, pulse(0x5000, 0xB7, 0xFF, 0x01))), hz1);
    EXPECT_NEAR(low / magnitude(p1, hz1), 7.0 / 15.0, 0.02);
    // Not enabled in $5015: the length load is refused and nothing sounds.
    std::vector<Write> off = pulse(0x5000, 0xBF, 0xFF, 0x01);
    off[0].value = 0x02;
    EXPECT_LT(rms(record(sound_program(5, off))), 20.0);

    // Length index 1 (254 quarter frames of the chip's 240 Hz divider),
    // halt clear: the note ends 254/240 s after power-on. Blocks of 10 ms.
    const std::vector<double> env = envelope(record(sound_program(5, pulse(0x5000, 0x9F, 0xFF, 0x09))), 480);
    ASSERT_GT(env.size(), 100u);
    const double loud = env[10];
    size_t end = 0;
    while (end < env.size() && env[end] > 0.1 * loud) ++end;
    const double end_s = (kSettle + end * 480.0) / ziztest::kWavRate;
    EXPECT_NEAR(end_s, 254.0 / 240.0, 0.015);
    for (size_t i = end + 1; i < env.size(); ++i) EXPECT_LT(env[i], 0.02 * loud) << "block " << i;
}

// The PCM channel: a square wave written to $5011 in write mode, and the
// same wave fed by the CPU's reads of $8000-$BFFF in read mode; both give
// the pitch of their loop and one level.
TEST_F(ExpansionAudio, Mmc5PcmWriteAndReadModes) {
    constexpr uint8_t kN = 200;
    const auto program = [](bool read_mode) {
        std::vector<uint8_t> img = sound_program(5, {});
        uint8_t* prg = img.data() + 16;
        prg[0] = 0xC0;  // the bytes read mode feeds ($8000, $8001)
        prg[1] = 0x40;
        std::vector<uint8_t> code = {0x78, 0xA9, static_cast<uint8_t>(read_mode ? 1 : 0), 0x8D, 0x10, 0x50};
        const uint16_t loop = static_cast<uint16_t>(0xE000 + code.size());
        for (const uint8_t value : {0xC0, 0x40}) {
            if (read_mode)
                code.insert(code.end(), {0xAD, static_cast<uint8_t>(value == 0xC0 ? 0 : 1), 0x80});  // LDA $800x
            else
                code.insert(code.end(), {0xA9, value, 0x8D, 0x11, 0x50});  // LDA #v; STA $5011
            code.insert(code.end(), {0xA2, kN, 0xCA, 0xD0, 0xFD});       // LDX #N; DEX; BNE
        }
        code.insert(code.end(), {0x4C, static_cast<uint8_t>(loop), static_cast<uint8_t>(loop >> 8)});
        std::copy(code.begin(), code.end(), prg + 0x6000);
        return img;
    };
    // Cycles per period: two halves of the delay loop (5N - 1), its LDX (2)
    // and the access (6 for a load and store, 4 for a read), and the jump.
    const double hz_write = kCpuHz / (2 * (5 * kN - 1 + 2 + 6) + 3), hz_read = kCpuHz / (2 * (5 * kN - 1 + 2 + 4) + 3);
    const std::vector<double> written = record(program(false)), read = record(program(true));
    EXPECT_NEAR(crossing_pitch_hz(written), hz_write, hz_write * 0.002);
    EXPECT_NEAR(crossing_pitch_hz(read), hz_read, hz_read * 0.002);
    EXPECT_GT(rms(written), 500.0);
    EXPECT_NEAR(magnitude(read, hz_read) / magnitude(written, hz_write), 1.0, 0.03);
}

namespace {

// FM register writes through the VRC7's address and data ports.
void fm(std::vector<Write>& w, uint8_t reg, uint8_t value) {
    w.push_back({0x9010, reg});
    w.push_back({0x9030, value});
}

// The custom patch, then channel `ch` keyed on with F-number, block and
// volume.
std::vector<Write> fm_note(const uint8_t (&patch)[8], unsigned fnum, unsigned block, uint8_t volume,
                           uint8_t instrument = 0, int ch = 0) {
    std::vector<Write> w;
    for (uint8_t r = 0; r < 8; ++r) fm(w, r, patch[r]);
    fm(w, static_cast<uint8_t>(0x10 + ch), static_cast<uint8_t>(fnum));
    fm(w, static_cast<uint8_t>(0x30 + ch), static_cast<uint8_t>(instrument << 4 | volume));
    fm(w, static_cast<uint8_t>(0x20 + ch), static_cast<uint8_t>(0x10 | block << 1 | (fnum >> 8)));
    return w;
}

// A near-pure sine: modulator at level 63, multiplier 1 on both operators,
// instant attack, no decay, release 15; the carrier sustained.
constexpr uint8_t kSine[8] = {0x01, 0x21, 0x3F, 0x00, 0xF0, 0xF0, 0x0F, 0x0F};

}  // namespace

// F-number 290 in block 4 is 440 Hz; volume 4 is 12 dB under volume 0.
TEST_F(ExpansionAudio, Vrc7PitchAndVolume) {
    const std::vector<double> loud = record(sound_program(85, fm_note(kSine, 290, 4, 0)));
    EXPECT_NEAR(crossing_pitch_hz(loud), 440.0, 1.0);
    const std::vector<double> quiet = record(sound_program(85, fm_note(kSine, 290, 4, 4)));
    EXPECT_NEAR(20 * std::log10(magnitude(quiet, 440.0) / magnitude(loud, 440.0)), -12.0, 0.5);
    // Submapper 1 has no sound; $0F bit 2 mutes it.
    std::vector<uint8_t> sub1 = sound_program(85, fm_note(kSine, 290, 4, 0));
    sub1[8] = 0x10;
    sub1[7] |= 0x08;
    EXPECT_LT(rms(record(sub1)), 20.0);
    std::vector<Write> muted = fm_note(kSine, 290, 4, 0);
    fm(muted, 0x0F, 0x04);
    EXPECT_LT(rms(record(sound_program(85, muted))), 20.0);
}

// Tremolo: the level swings about 3.7 times a second by at most 4.875 dB.
TEST_F(ExpansionAudio, Vrc7Tremolo) {
    uint8_t patch[8];
    std::copy(std::begin(kSine), std::end(kSine), patch);
    patch[1] |= 0x80;
    const std::vector<double> env = envelope(record(sound_program(85, fm_note(patch, 290, 4, 0)), 180), 480);
    const auto [lo, hi] = std::minmax_element(env.begin(), env.end());
    const double depth = 20 * std::log10(*hi / *lo);
    EXPECT_GT(depth, 4.0);
    EXPECT_LT(depth, 4.875 + 0.2);
    double mean = 0;
    for (double v : env) mean += v;
    mean /= env.size();
    std::vector<double> centred;
    for (double v : env) centred.push_back(v - mean);
    EXPECT_NEAR(crossing_pitch_hz(centred) / 480, 3.7, 0.2);  // 100 envelope values a second
}

// Each built-in instrument sounds exactly as the custom patch holding its
// bytes (the core alone: sample for sample over 20,000 samples).
TEST(Vrc7Core, BuiltInPatchesEqualTheirBytes) {
    constexpr uint8_t kRom[15][8] = {
        {0x03, 0x21, 0x05, 0x06, 0xE8, 0x81, 0x42, 0x27}, {0x13, 0x41, 0x14, 0x0D, 0xD8, 0xF6, 0x23, 0x12},
        {0x11, 0x11, 0x08, 0x08, 0xFA, 0xB2, 0x20, 0x12}, {0x31, 0x61, 0x0C, 0x07, 0xA8, 0x64, 0x61, 0x27},
        {0x32, 0x21, 0x1E, 0x06, 0xE1, 0x76, 0x01, 0x28}, {0x02, 0x01, 0x06, 0x00, 0xA3, 0xE2, 0xF4, 0xF4},
        {0x21, 0x61, 0x1D, 0x07, 0x82, 0x81, 0x11, 0x07}, {0x23, 0x21, 0x22, 0x17, 0xA2, 0x72, 0x01, 0x17},
        {0x35, 0x11, 0x25, 0x00, 0x40, 0x73, 0x72, 0x01}, {0xB5, 0x01, 0x0F, 0x0F, 0xA8, 0xA5, 0x51, 0x02},
        {0x17, 0xC1, 0x24, 0x07, 0xF8, 0xF8, 0x22, 0x12}, {0x71, 0x23, 0x11, 0x06, 0x65, 0x74, 0x18, 0x16},
        {0x01, 0x02, 0xD3, 0x05, 0xC9, 0x95, 0x03, 0x02}, {0x61, 0x63, 0x0C, 0x00, 0x94, 0xC0, 0x33, 0xF6},
        {0x21, 0x72, 0x0D, 0x00, 0xC1, 0xD5, 0x56, 0x06},
    };
    const auto play = [](const uint8_t (&custom)[8], uint8_t instrument) {
        ZizFmCore core;
        std::memset(&core, 0, sizeof core);
        fm_reset(core);
        for (uint8_t r = 0; r < 8; ++r) fm_write(core, r, custom[r]);
        fm_write(core, 0x10, 0x22);
        fm_write(core, 0x30, static_cast<uint8_t>(instrument << 4));
        fm_write(core, 0x20, 0x19);  // key on, block 4, F-number 290
        std::vector<int> out;
        for (int i = 0; i < 20000; ++i) out.push_back(fm_sample(core));
        return out;
    };
    for (uint8_t i = 1; i <= 15; ++i) {
        SCOPED_TRACE(int(i));
        const std::vector<int> rom = play(kRom[i - 1], i), custom = play(kRom[i - 1], 0);
        EXPECT_NE(*std::max_element(rom.begin(), rom.end()), 0);
        EXPECT_EQ(std::mismatch(rom.begin(), rom.end(), custom.begin()).first - rom.begin(),
                  static_cast<long>(rom.size()))
            << "first differing sample";
        // Another instrument's bytes do not give its sound.
        EXPECT_NE(play(kRom[i % 15], 0), rom);
    }
}

// Key-off with release 15 and sustain off: silent within 100 ms. The
// key-off moment is where the run parts from one that keeps the key down.
TEST_F(ExpansionAudio, Vrc7KeyOffAndSixChannels) {
    std::vector<Write> held = fm_note(kSine, 290, 4, 0);
    held.push_back({0, 45});
    std::vector<Write> released = held;
    fm(released, 0x20, 0x08 | 1);
    fm(held, 0x20, 0x10 | 0x08 | 1);  // the key stays down: the same program length
    const std::vector<double> a = record(sound_program(85, held)), b = record(sound_program(85, released));
    ASSERT_EQ(a.size(), b.size());
    size_t parted = 0;
    while (parted < a.size() && a[parted] == b[parted]) ++parted;
    ASSERT_LT(parted, a.size() - 9600);
    const std::vector<double> after(b.begin() + static_cast<long>(parted + 4800), b.begin() + static_cast<long>(parted + 9600));
    EXPECT_LT(rms(after), 0.01 * rms(a));

    // Six channels at full volume, the loudest patch: no sample clips.
    constexpr uint8_t kFull[8] = {0x01, 0x21, 0x00, 0x07, 0xF0, 0xF0, 0x0F, 0x0F};
    std::vector<Write> six;
    for (int ch = 0; ch < 6; ++ch) {
        const std::vector<Write> w = fm_note(kFull, 200 + 40 * ch, 4, 0, 0, ch);
        six.insert(six.end(), w.begin(), w.end());
    }
    const std::vector<double> s = record(sound_program(85, six), 40);
    double peak = 0;
    for (double v : s) peak = std::max(peak, std::abs(v));
    EXPECT_GT(peak, 8000.0);
    EXPECT_LT(peak, 32767.0);
}

namespace {

// A register of the 5B through the FME-7's address ($C000) and data ($E000)
// ports.
void psg(std::vector<Write>& w, uint8_t reg, uint8_t value) {
    w.push_back({0xC000, reg});
    w.push_back({0xE000, value});
}

// Tone A alone (no noise, B and C silent) at `period` and volume `volume`.
std::vector<Write> psg_tone_a(unsigned period, uint8_t volume) {
    std::vector<Write> w;
    psg(w, 0, static_cast<uint8_t>(period));
    psg(w, 1, static_cast<uint8_t>(period >> 8));
    psg(w, 7, 0x3E);
    psg(w, 8, volume);
    return w;
}

// The magnitude of `hz` in samples [from, to) seconds of a recording.
double magnitude_in(const std::vector<double>& s, double hz, double from, double to) {
    const auto at = [&](double t) { return s.begin() + static_cast<long>(t * ziztest::kWavRate); };
    return magnitude({at(from), at(to)}, hz);
}

}  // namespace

// Tone 1789773/(32 period) Hz on each channel, the period's high register
// taking only its low four bits; volume 13 is 6 dB under 15.
TEST_F(ExpansionAudio, Sunsoft5bToneAndVolume) {
    struct Case {
        const char* what;
        std::vector<std::pair<uint8_t, uint8_t>> regs;
        double hz;
    };
    const Case cases[] = {
        {"A, period 100", {{0, 100}, {1, 0}, {7, 0x3E}, {8, 15}}, kCpuHz / (32 * 100)},
        {"B, period $123", {{2, 0x23}, {3, 0x01}, {7, 0x3D}, {9, 15}}, kCpuHz / (32 * 0x123)},
        {"C, period $0FE, high bits ignored", {{4, 0xFE}, {5, 0xF0}, {7, 0x3B}, {10, 15}}, kCpuHz / (32 * 0xFE)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Write> w;
        for (const auto& [reg, value] : c.regs) psg(w, reg, value);
        const std::vector<double> s = record(sound_program(69, w));
        EXPECT_GT(rms(s), 500.0);
        EXPECT_NEAR(crossing_pitch_hz(s), c.hz, c.hz * 0.002);
    }
    const double hz = kCpuHz / (32 * 100);
    const double full = magnitude(record(sound_program(69, psg_tone_a(100, 15))), hz);
    const double v13 = magnitude(record(sound_program(69, psg_tone_a(100, 13))), hz);
    EXPECT_NEAR(20 * std::log10(v13 / full), -6.0, 0.1);
}

// A register 13 write through the data port restarts the envelope: shape
// $09 falls from full at 1.5 dB every 16 E cycles and then holds silence.
TEST_F(ExpansionAudio, Sunsoft5bEnvelopeFromItsShapeWrite) {
    constexpr unsigned kPeriod = 0x1000;
    std::vector<Write> w = psg_tone_a(100, 0x10);  // channel A follows the envelope
    psg(w, 11, static_cast<uint8_t>(kPeriod));
    psg(w, 12, static_cast<uint8_t>(kPeriod >> 8));
    psg(w, 13, 0x09);
    const std::vector<double> s = record(sound_program(69, w), 90);
    const double hz = kCpuHz / (32 * 100);
    // The recording starts a quarter second after power-on; the ramp lasts
    // 31 steps, 1.14 s.
    const double early = magnitude_in(s, hz, 0.05, 0.25), later = magnitude_in(s, hz, 0.35, 0.55);
    const double db_per_s = 1.5 * kCpuHz / (16.0 * kPeriod);
    EXPECT_NEAR(20 * std::log10(later / early), -0.3 * db_per_s, 1.0);
    EXPECT_LT(magnitude_in(s, hz, 0.95, 1.2), 0.01 * early) << "silent once the ramp has ended";
}

namespace {

// A sound RAM byte stream through the Namco 163's port: the address with
// auto-increment at $F800, then the bytes at $4800.
void sound_ram(std::vector<Write>& w, uint8_t addr, const std::vector<uint8_t>& bytes) {
    w.push_back({0xF800, static_cast<uint8_t>(0x80 | addr)});
    for (uint8_t b : bytes) w.push_back({0x4800, b});
}

constexpr uint32_t kNamcoFreq = 0x0F00;

// A 16-step sine at RAM 0, played by channels 6 and 7 at one frequency and
// volume; `channels` in use (1: channel 7 alone, 2: both).
std::vector<Write> namco_note(unsigned channels, uint8_t volume) {
    constexpr uint8_t kWave[16] = {8, 11, 13, 14, 15, 14, 13, 11, 8, 5, 3, 2, 1, 2, 3, 5};
    std::vector<uint8_t> packed;
    for (int i = 0; i < 16; i += 2) packed.push_back(static_cast<uint8_t>(kWave[i] | kWave[i + 1] << 4));
    std::vector<Write> w;
    sound_ram(w, 0x00, packed);
    // Frequency low, phase, frequency middle, phase, frequency high and
    // length 16, phase, wave address, volume.
    const std::vector<uint8_t> channel = {static_cast<uint8_t>(kNamcoFreq), 0, static_cast<uint8_t>(kNamcoFreq >> 8),
                                          0, static_cast<uint8_t>(0xF0 | (kNamcoFreq >> 16)), 0, 0x00, volume};
    std::vector<uint8_t> both = channel;
    both.insert(both.end(), channel.begin(), channel.end());
    both.back() = static_cast<uint8_t>((channels - 1) << 4 | volume);  // $7F: channel 7's volume, the count
    sound_ram(w, 0x70, both);
    return w;
}

// The image at a NES 2.0 submapper.
std::vector<uint8_t> with_submapper(std::vector<uint8_t> image, uint8_t submapper) {
    image[7] |= 0x08;
    image[8] = static_cast<uint8_t>(submapper << 4);
    return image;
}

}  // namespace

// Channels take turns of 15 CPU cycles: going from one channel to two
// halves every channel's pitch.
TEST_F(ExpansionAudio, Namco163PitchHalvesWithTwoChannels) {
    for (unsigned n : {1u, 2u}) {
        SCOPED_TRACE(n);
        const double hz = kNamcoFreq * kCpuHz / (15.0 * n * 65536 * 16);
        const std::vector<double> s = record(sound_program(19, namco_note(n, 8)));
        EXPECT_GT(rms(s), 500.0);
        EXPECT_NEAR(crossing_pitch_hz(s), hz, hz * 0.002);
    }
}

// The output gain by submapper, against submapper 0; submapper 2 and the
// disable bit ($E000 bit 6) are silent.
TEST_F(ExpansionAudio, Namco163GainBySubmapper) {
    const double hz = kNamcoFreq * kCpuHz / (15.0 * 65536 * 16);
    const double base = magnitude(record(with_submapper(sound_program(19, namco_note(1, 8)), 0)), hz);
    ASSERT_GT(base, 0.0);
    const struct {
        uint8_t submapper;
        double db;
    } gains[] = {{1, 0.0}, {3, 0.0}, {4, 4.5}, {5, 6.75}};
    for (const auto& g : gains) {
        SCOPED_TRACE(int(g.submapper));
        const double m = magnitude(record(with_submapper(sound_program(19, namco_note(1, 8)), g.submapper)), hz);
        EXPECT_NEAR(20 * std::log10(m / base), g.db, 0.1);
    }
    EXPECT_LT(rms(record(with_submapper(sound_program(19, namco_note(1, 8)), 2))), 20.0);
    std::vector<Write> disabled = namco_note(1, 8);
    disabled.push_back({0xE000, 0x40});
    EXPECT_LT(rms(record(sound_program(19, disabled))), 20.0);
}

namespace {

std::vector<std::string> lines_from(const fs::path& path, long first, bool drop_hw) {
    std::ifstream in(path);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) {
        if (std::stol(line) < first) continue;
        if (drop_hw) line = line.substr(0, line.find(" hw="));
        out.push_back(line);
    }
    return out;
}

}  // namespace

// A program with its sound playing, saved after frame 60 and loaded, runs
// on as the uninterrupted run; two loads of one state agree to the sample.
// The VRC7's state keeps its registers, not the FM core, so a load restarts
// its notes: there the hardware hash (which holds the sound's output) may
// differ, the CPU, memory and trace may not.
TEST_F(ExpansionAudio, SaveStatesResumeTheSound) {
    std::vector<Write> vrc7 = fm_note(kSine, 290, 4, 0);
    fm(vrc7, 0x00, 0x41);  // vibrato on the modulator
    // 5B: tone A, noise on B, a repeating triangle envelope on C.
    std::vector<Write> s5b = psg_tone_a(100, 12);
    for (const auto& [reg, value] : std::vector<std::pair<uint8_t, uint8_t>>{
             {4, 0x80}, {6, 0x0F}, {7, 0x2A}, {9, 10}, {10, 0x10}, {11, 0x40}, {12, 0}, {13, 0x0E}})
        psg(s5b, reg, value);
    // Namco 163: two channels, channel 6 a little higher.
    std::vector<Write> n163 = namco_note(2, 8);
    sound_ram(n163, 0x70, {0x55});
    const struct {
        uint16_t mapper;
        std::vector<Write> writes;
    } cases[] = {
        {24, {{0x9000, 0x5F}, {0x9001, 0x80}, {0x9002, 0x81}, {0xB000, 0x2A}, {0xB001, 0x40}, {0xB002, 0x82}}},
        {26, {{0xA000, 0x3A}, {0xA002, 0x40}, {0xA001, 0x81}}},
        {85, vrc7},
        {69, s5b},
        {19, n163},
        {5, {{0x5015, 0x03}, {0x5000, 0xBF}, {0x5002, 0x80}, {0x5003, 0x01}, {0x5004, 0x4F}, {0x5006, 0x30},
             {0x5007, 0x21}, {0x5011, 0x60}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mapper);
        const std::vector<uint8_t> image = sound_program(c.mapper, c.writes);
        const fs::path rom = dir / "sound.nes";
        ziztest::write_file(rom, image);
        const auto run = [&](const std::string& args) {
            return ziztest::run_in(dir, ZIZ_BINARY, "sound.nes " + args).status;
        };
        ASSERT_EQ(run("--frames 90 --hash-out full.txt"), 0);
        ASSERT_EQ(run("--frames 61 --save-state 60:s.cyc --hash-out first.txt"), 0);
        ASSERT_EQ(run("--frames 90 --load-state s.cyc --hash-out a.txt --wav-out a.wav"), 0);
        ASSERT_EQ(run("--frames 90 --load-state s.cyc --hash-out b.txt --wav-out b.wav"), 0);
        const bool fm = c.mapper == 85;
        const std::vector<std::string> full = lines_from(dir / "full.txt", 61, fm);
        ASSERT_EQ(full.size(), 29u);
        EXPECT_EQ(lines_from(dir / "a.txt", 0, fm), full);
        EXPECT_EQ(ziztest::read_file(dir / "a.txt"), ziztest::read_file(dir / "b.txt"));
        const std::vector<uint8_t> wav = ziztest::read_file(dir / "a.wav");
        EXPECT_GT(wav.size(), 44u + 2 * 20000);
        EXPECT_EQ(wav, ziztest::read_file(dir / "b.wav"));
    }
}

// A machine snapshot (rewind) carries the FM core itself: the run after a
// restore repeats the run after the snapshot, core byte for core byte.
TEST(Vrc7Snapshot, RestoresTheCoreExactly) {
    ASSERT_TRUE(ziztest::power_on_image(ziztest::make_nrom_program({0x4C, 0x00, 0x80})));
    EXPECT_EQ(hw_cart_sound_snapshot_size(), 0u) << "no core without a VRC7";

    std::vector<Write> w = fm_note(kSine, 290, 4, 0);
    fm(w, 0x00, 0x41);
    fm(w, 0x01, 0xE1);  // vibrato and tremolo: both LFOs matter
    ASSERT_TRUE(ziztest::power_on_image(sound_program(85, w)));
    ziz_run_power_on();
    ASSERT_EQ(hw_cart_sound_snapshot_size(), sizeof(ZizFmCore));
    for (int f = 0; f < 20; ++f) ziz_run_frame();
    ZizSnapshot* snap = ziz_snapshot_new();
    ASSERT_NE(snap, nullptr);
    ziz_snapshot_take(snap);
    std::vector<uint8_t> at_snapshot(sizeof(ZizFmCore)), first(sizeof(ZizFmCore)), second(sizeof(ZizFmCore));
    hw_cart_sound_snapshot(at_snapshot.data());
    std::vector<uint64_t> hashes_first, hashes_second;
    for (int f = 0; f < 10; ++f) {
        ziz_run_frame();
        hashes_first.push_back(ziz_hw_state_hash());
    }
    hw_cart_sound_snapshot(first.data());
    ziz_snapshot_restore(snap);
    for (int f = 0; f < 10; ++f) {
        ziz_run_frame();
        hashes_second.push_back(ziz_hw_state_hash());
    }
    hw_cart_sound_snapshot(second.data());
    ziz_snapshot_free(snap);
    EXPECT_NE(first, at_snapshot);
    EXPECT_EQ(first, second);
    EXPECT_EQ(hashes_first, hashes_second);
}
