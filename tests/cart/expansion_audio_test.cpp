// Cartridge sound chips heard the way a user hears them: a built program
// writes the chip's registers with the console's own sound silent, the
// runner records a WAV file, and the test measures pitch (zero crossings
// over a second) and level (the magnitude at one frequency, so the
// console's filters cancel out of a ratio).
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

constexpr double kCpuHz = 1789772.6666666667;
constexpr double kRate = 48000.0;
constexpr int kFrames = 80;        // about 1.33 s
constexpr size_t kSettle = 12000;  // the first quarter second: filters settle

struct Write {
    uint16_t addr;
    uint8_t value;
};

// A 32 KB program for a board whose last 8 KB sit at $E000: the writes in
// order, then a loop; the APU is never touched.
std::vector<uint8_t> sound_program(uint16_t mapper, const std::vector<Write>& writes) {
    ziztest::InesSpec spec;
    spec.mapper = mapper;
    spec.prg_16k = 2;
    spec.chr_8k = 1;
    std::vector<uint8_t> img = ziztest::make_ines(spec, 0xEA);
    uint8_t* prg = img.data() + 16;
    std::vector<uint8_t> code = {0x78};  // SEI
    for (const Write& w : writes) {
        code.insert(code.end(), {0xA9, w.value, 0x8D, static_cast<uint8_t>(w.addr), static_cast<uint8_t>(w.addr >> 8)});
    }
    const uint16_t loop = static_cast<uint16_t>(0xE000 + code.size());
    code.insert(code.end(), {0x4C, static_cast<uint8_t>(loop), static_cast<uint8_t>(loop >> 8)});
    std::copy(code.begin(), code.end(), prg + 0x6000);
    for (int v = 0; v < 3; ++v) {  // NMI, reset and IRQ all at $E000
        prg[0x7FFA + 2 * v] = 0x00;
        prg[0x7FFB + 2 * v] = 0xE0;
    }
    return img;
}

class ExpansionAudio : public testing::Test {
protected:
    fs::path dir;

    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("ziz_audio_" + std::to_string(::getpid()) + "_" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // The recorded samples after the settling time.
    std::vector<double> record(const std::vector<uint8_t>& image) {
        const fs::path rom = dir / "sound.nes", wav = dir / "sound.wav";
        std::ofstream(rom, std::ios::binary)
            .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
        const std::string cmd = "'" + std::string(ZIZ_BINARY) + "' '" + rom.string() + "' --frames " +
                                std::to_string(kFrames) + " --wav-out '" + wav.string() + "' >/dev/null 2>&1";
        const int raw = std::system(cmd.c_str());
        EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << cmd;
        const std::vector<uint8_t> bytes = ziztest::read_file(wav);
        std::vector<double> out;
        for (size_t i = 44 + 2 * kSettle; i + 1 < bytes.size(); i += 2)
            out.push_back(static_cast<int16_t>(bytes[i] | bytes[i + 1] << 8));
        EXPECT_GT(out.size(), 48000u) << "at least one second of sound";
        return out;
    }
};

// Pitch from the rising zero crossings: whole periods between the first
// and the last, with the crossing points interpolated.
double pitch(const std::vector<double>& s) {
    double first = -1, last = -1;
    int periods = -1;
    for (size_t i = 1; i < s.size(); ++i) {
        if (s[i - 1] < 0 && s[i] >= 0) {
            const double t = (i - 1) + s[i - 1] / (s[i - 1] - s[i]);
            if (first < 0) first = t;
            last = t;
            ++periods;
        }
    }
    return periods > 0 ? periods * kRate / (last - first) : 0.0;
}

// The magnitude of one frequency (a single DFT bin, any frequency).
double magnitude(const std::vector<double>& s, double hz) {
    double re = 0, im = 0;
    const double w = 2 * M_PI * hz / kRate;
    for (size_t i = 0; i < s.size(); ++i) {
        re += s[i] * std::cos(w * i);
        im += s[i] * std::sin(w * i);
    }
    return std::hypot(re, im) / s.size();
}

double rms(const std::vector<double>& s) {
    double sum = 0;
    for (double v : s) sum += v * v;
    return std::sqrt(sum / s.size());
}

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
        EXPECT_NEAR(pitch(s), c.hz, c.hz * 0.002);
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
