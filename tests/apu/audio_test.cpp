// Audio output path: sample timing at the host rate, the ring and its
// overflow rule, console filter selection, and a played tone end to end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "apu/apu_internal.h"
#include "apu_test_util.h"

namespace {

// Checks the path from APU cycles or injected mixer values to the 16-bit samples a host reads.
// Some tests clock the APU or run a program, others push values in with apu_debug_emit to isolate
// the filter and the ring. The sample ring and the console choice are global, so the fixture
// empties and resets them around each test.
class Audio : public testing::Test {
protected:
    void SetUp() override {
        apu_power_on();
        apu_set_console(0);
        drain();
    }
    void TearDown() override {
        apu_audio_enable(false, 0);
        apu_set_console(0);
        drain();
    }
    // Reads until the ring reports nothing left and returns the total, which also lets a test
    // count the samples that were waiting.
    static size_t drain() {
        int16_t buf[1024];
        size_t total = 0;
        for (int n; (n = apu_audio_read(buf, 1024)) > 0;) total += static_cast<size_t>(n);
        return total;
    }
    // A varied input in the mixer's range.
    static double input(int i) { return ((i * 7919) % 1000) / 2000.0; }
};

TEST_F(Audio, SamplesAverageFortyOrFortyOneCyclesAt44100) {
    apu_audio_enable(true, 44100);
    std::vector<uint64_t> at;
    // A sample is noticed by the write index moving. Nothing is read meanwhile, as about 1086
    // samples fit well within the ring.
    uint32_t w = apu_audio.write_index;
    for (uint64_t c = 1; c <= 44100; ++c) {
        apu_cycle();
        if (apu_audio.write_index != w) {
            w = apu_audio.write_index;
            at.push_back(c);
        }
    }
    ASSERT_GT(at.size(), 1000u);
    // Starts at the second sample because the first has no earlier one to measure from.
    for (size_t i = 1; i < at.size(); ++i) {
        const uint64_t d = at[i] - at[i - 1];
        ASSERT_TRUE(d == 40 || d == 41) << "gap " << d << " at sample " << i;
    }
    // 44100 cycles at 40.58 cycles per sample.
    EXPECT_EQ(at.size(), 1086u);
}

TEST_F(Audio, SilentChannelsSettleToZero) {
    apu_audio_enable(true, 48000);
    for (int i = 0; i < 1789773; ++i) apu_cycle();  // one second
    // Larger than the ring's 32767 samples, so the count returned shows the ring's limit and not
    // the buffer's.
    std::vector<int16_t> out(40000);
    int n = apu_audio_read(out.data(), static_cast<int>(out.size()));
    ASSERT_EQ(n, 32767) << "one second at 48 kHz overflows the ring";
    for (int i = n - 100; i < n; ++i) EXPECT_EQ(out[i], 0) << i;
}

TEST_F(Audio, OverflowKeepsTheNewest32767Samples) {
    apu_audio_enable(true, 48000);
    // Holds the whole audio record, so both passes can start from the same state; static keeps the
    // copy off the stack.
    static ZizApuAudio saved;
    saved = apu_audio;
    // Reference: the same 40000 inputs, read as they come.
    std::vector<int16_t> expected;
    // Each sample is read as soon as it is made, so the ring never fills and all 40000 outputs are
    // kept as the reference.
    for (int i = 0; i < 40000; ++i) {
        apu_debug_emit(input(i));
        int16_t v;
        ASSERT_EQ(apu_audio_read(&v, 1), 1);
        expected.push_back(v);
    }
    apu_audio = saved;
    for (int i = 0; i < 40000; ++i) apu_debug_emit(input(i));
    int16_t dummy = 0;
    // A read of zero samples must consume nothing; the full count expected below depends on it.
    EXPECT_EQ(apu_audio_read(&dummy, 0), 0);
    std::vector<int16_t> got(40000);
    ASSERT_EQ(apu_audio_read(got.data(), 40000), 32767);
    got.resize(32767);
    // The oldest 40000 - 32767 = 7233 samples are lost, so the match starts at expected[7233].
    EXPECT_TRUE(std::equal(got.begin(), got.end(), expected.end() - 32767));
    EXPECT_EQ(apu_audio_read(got.data(), 10), 0);
}

TEST_F(Audio, DisablingFreezesOutputAndKeepsTheRing) {
    apu_audio_enable(true, 48000);
    for (int i = 0; i < 3729; ++i) apu_cycle();  // 100 samples of 37.29 cycles
    apu_audio_enable(false, 48000);
    const ZizApuPulse pulse = apu.pulse[0];
    apu_write(0x4015, 0x01);
    apu_write(0x4002, 0x10);
    // With output on, this stretch would add over 500 samples; the drain below must still find
    // just the 100 made earlier.
    for (int i = 0; i < 20000; ++i) apu_cycle();
    EXPECT_EQ(apu.pulse[0].timer, pulse.timer) << "channel timers stand still";
    EXPECT_EQ(apu.pulse[0].step, pulse.step);
    apu_audio_enable(true, 48000);
    EXPECT_EQ(drain(), 100u);
    apu_audio_enable(true, 0);
    EXPECT_EQ(apu_audio.enabled, 0) << "a rate of 0 disables";
}

TEST_F(Audio, ConsoleModelSelectsTheFilter) {
    // First sample of a step input through each chain, from the same state.
    auto step_response = [](int request) {
        static ZizApuAudio saved;
        apu_set_console(request);
        apu_audio_enable(true, 48000);
        // Saved after the console and rate are set, so restoring it undoes the emitted sample but
        // keeps that setup.
        saved = apu_audio;
        apu_debug_emit(0.5);
        int16_t v = 0;
        EXPECT_EQ(apu_audio_read(&v, 1), 1);
        apu_audio = saved;
        return v;
    };
    const int16_t nes = step_response(1);
    const int16_t famicom = step_response(2);
    EXPECT_NE(nes, famicom);
    EXPECT_EQ(apu_console(), 2);
    EXPECT_EQ(step_response(0), nes) << "automatic: NROM is a NES board";
    EXPECT_EQ(apu_console(), 1);

    const uint16_t mapper = hw_cart.mapper;
    // The cart record is global, so the old mapper is put back and bound again at the end for
    // later tests.
    hw_cart.mapper = 19;  // a board with Famicom-only sound
    hw_cart_bind_board();
    EXPECT_EQ(step_response(0), famicom);
    EXPECT_EQ(apu_console(), 2);
    hw_cart.mapper = mapper;
    hw_cart_bind_board();
}

// Pulse 1 at 440 Hz, 50% duty, constant volume 15, length halted.
const std::vector<uint8_t> kTone = {
    0xA9, 0x01, 0x8D, 0x15, 0x40,  // LDA #$01; STA $4015
    0xA9, 0xBF, 0x8D, 0x00, 0x40,  // LDA #$BF; STA $4000
    0xA9, 0xFD, 0x8D, 0x02, 0x40,  // LDA #$FD; STA $4002
    0xA9, 0x00, 0x8D, 0x03, 0x40,  // LDA #$00; STA $4003
    0x4C, 0x14, 0x80,              // JMP *
};

TEST_F(Audio, PlayedToneIsAudibleUnclippedAndInTune) {
    ASSERT_TRUE(aputest::boot(kTone));
    // Comes after boot, which powers the APU on again; the drain then discards whatever was
    // waiting, so the count starts at zero.
    apu_audio_enable(true, 48000);
    drain();
    std::vector<int16_t> samples;
    std::vector<int16_t> buf(4096);
    const uint64_t ten_seconds = 17897727;
    const uint64_t start = hw.cycles;
    while (hw.cycles - start < ten_seconds) {
        // A frame's worth of cycles makes about 800 samples, so reading after each batch keeps the
        // ring far from overflow. The last batch is cut to the cycles left, though whole
        // instructions may run slightly past the end.
        aputest::run_cycles(std::min<uint64_t>(29781, ten_seconds - (hw.cycles - start)));  // about one frame
        for (int n; (n = apu_audio_read(buf.data(), static_cast<int>(buf.size()))) > 0;)
            samples.insert(samples.end(), buf.begin(), buf.begin() + n);
    }
    ASSERT_NEAR(static_cast<double>(samples.size()), 480000.0, 50.0);

    // Skip the first 100 ms while the high-pass filters settle.
    const size_t from = 4800;
    int peak = 0;
    double sq = 0;
    size_t crossings = 0, clip_run = 0, longest_clip_run = 0;
    for (size_t i = from; i < samples.size(); ++i) {
        const int v = samples[i];
        peak = std::max(peak, std::abs(v));
        sq += static_cast<double>(v) * v;
        // Zero counts as positive, so a wave gives two crossings per period; the rate is therefore
        // halved below to get Hz.
        if ((v >= 0) != (samples[i - 1] >= 0)) ++crossings;
        // Any sample off the rails resets the run, so the longest run measures consecutive clipped
        // samples.
        clip_run = (v >= 32767 || v <= -32768) ? clip_run + 1 : 0;
        longest_clip_run = std::max(longest_clip_run, clip_run);
    }
    const double seconds = (samples.size() - from) / 48000.0;
    const double rms = std::sqrt(sq / (samples.size() - from));
    std::printf("tone: peak %d, rms %.1f, %.1f Hz\n", peak, rms, crossings / 2.0 / seconds);
    RecordProperty("peak", peak);
    RecordProperty("rms", static_cast<int>(rms));
    EXPECT_GT(rms, 1000.0);
    EXPECT_LT(peak, 32767);
    EXPECT_EQ(longest_clip_run, 0u);
    // 1789772.67 / (16 * 254) = 440.4 Hz.
    EXPECT_NEAR(crossings / 2.0 / seconds, 440.4, 2.0);
}

}  // namespace
