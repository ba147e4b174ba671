// Disk System sound channel: envelopes, the modulation unit and its
// rounding, the two voice forms, the low-pass of the hardware profile, the
// state copy and the frame-end step counts.
#include <gtest/gtest.h>

#include <vector>

#include "cart/fds.h"
#include "fds_test_util.h"
#include "support/fds_image.h"

using namespace fdstest;
using ziztest::FdsFormat;

namespace {

// A test may call this more than once to switch profile or start again. The CPU is never started,
// so the tests clock the sound unit themselves.
void set_up(int32_t profile) {
    ZizFdsOptions o = options(profile, -1);
    ASSERT_TRUE(load(ziztest::make_fds_program_image(FdsFormat::Raw, 0), o));
    hle_off();
}

void w(uint16_t addr, uint8_t value) { fds_cpu_write(addr, value); }

// Wave table, full volume (gain 32, master 0), envelopes off, frequency f.
void tone(const uint8_t (&wave)[64], uint16_t f) {
    // Bit 7 of $4089 opens the wave table for the writes below. The 0x00 after the loop closes it
    // again and also selects master volume 0.
    w(0x4089, 0x80);
    for (int i = 0; i < 64; ++i) w(static_cast<uint16_t>(0x4040 + i), wave[i]);
    w(0x4089, 0x00);
    // Bit 7 sets the gain directly instead of starting an envelope. Bit 6 of $4083 below then
    // holds both envelopes off, so the gain stays at 32.
    w(0x4080, 0x80 | 32);
    w(0x4082, static_cast<uint8_t>(f));
    w(0x4083, static_cast<uint8_t>(0x40 | (f >> 8)));
}

void ramp(uint8_t (&wave)[64]) {
    for (int i = 0; i < 64; ++i) wave[i] = static_cast<uint8_t>(i);
}

void run_sound(uint32_t cycles) {
    for (uint32_t i = 0; i < cycles; ++i) fds_audio_clock();
}

}  // namespace

TEST(FdsSound, OutputLevelFormula) {
    set_up(kFdsProfileMESEN2);
    struct Case {
        uint8_t gain, master, sample, out;
    };
    // Master 0 weighs the sample by 36/1152, so gain 32 gives 32 x 36 x 63 / 1152 = 63. Gain 40
    // gives the same because it counts as 32. Gain 16 with master 1 fits a weight of 24: 16 x 24 x
    // 63 / 1152 = 21. Fractions are dropped.
    const Case cases[] = {
        {32, 0, 63, 63}, {40, 0, 63, 63}, {16, 1, 63, 21}, {32, 3, 10, 3}, {0, 0, 63, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.gain) << " " << int(c.master) << " " << int(c.sample));
        uint8_t wave[64] = {};
        wave[0] = c.sample;
        tone(wave, 0);
        // Both pokes come after tone(), which itself sets gain 32 and master 0. Frequency 0 keeps
        // the position on wave[0].
        sound().vol.gain = c.gain;  // a gain above 32 can only be poked in
        w(0x4089, c.master);
        run_sound(1);
        EXPECT_EQ(sound().out, c.out);
    }
}

TEST(FdsSound, ModulationOffsetRounding) {
    set_up(kFdsProfileMesen);
    struct Case {
        int counter;
        uint8_t gain;
        uint16_t freq;
        int32_t out;
    };
    // The product is shifted right by 4. A remainder adds 2 if the counter is positive: 20 x 10 =
    // 200 gives 12 + 2 = 14, and 14 x $100 >> 6 = 56. With $103 it is 3626 / 64 = 56.7, rounded to
    // 57. Large values wrap by 256: 63 x 63 gives 248, hence -8 and -32, while -64 x 32 gives
    // -128, hence 128 and 512.
    const Case cases[] = {
        {0, 20, 0x100, 0},     {1, 16, 0x100, 4},     {1, 1, 0x100, 8},       {-1, 1, 0x100, -4},
        {-3, 3, 0x100, -4},    {63, 63, 0x100, -32},  {20, 10, 0x100, 56},    {20, 10, 0x103, 57},
        {-64, 32, 0x100, 512},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.counter << " x " << int(c.gain) << " freq " << c.freq);
        w(0x4082, static_cast<uint8_t>(c.freq));
        w(0x4083, static_cast<uint8_t>(c.freq >> 8));
        w(0x4084, static_cast<uint8_t>(0x80 | c.gain));
        // The counter is a 7-bit two's complement number, so -3 is written as $7D. No clock runs
        // before the checks: the register writes alone must update mod_out.
        w(0x4085, static_cast<uint8_t>(c.counter & 0x7F));
        EXPECT_EQ(sound().mod_counter, c.counter);
        EXPECT_EQ(sound().mod_out, c.out);
    }
}

TEST(FdsSound, ModulationTableAndCounterWrap) {
    set_up(kFdsProfileMesen);
    w(0x4087, 0x80);  // halted: the table can be written
    // Each write fills two neighbouring entries, so 32 writes cover all 64 and bring the position
    // back to 0.
    for (int i = 0; i < 32; ++i) w(0x4088, 1);  // +1 everywhere
    EXPECT_EQ(sound().mod_pos, 0);
    w(0x4088, 4);
    EXPECT_EQ(sound().mod_table[0], 4);
    EXPECT_EQ(sound().mod_table[1], 4);
    EXPECT_EQ(sound().mod_pos, 2);
    // The top of the counter's range of -64 to 63, so the next +1 has to wrap.
    w(0x4085, 63);
    w(0x4086, 0xFF);
    w(0x4087, 0x0F);  // running, frequency $FFF
    w(0x4088, 6);     // ignored while running
    EXPECT_EQ(sound().mod_table[2], 1);
    while (sound().mod_pos == 2) fds_audio_clock();
    EXPECT_EQ(sound().mod_counter, -64);  // 63 + 1 wraps
    // Code 4 resets the counter when the position comes round to it.
    while (sound().mod_pos != 1) fds_audio_clock();
    EXPECT_EQ(sound().mod_counter, 0);
}

TEST(FdsSound, HaltAndWaveWritePerProfile) {
    uint8_t wave[64];
    // A falling wave makes the sample 63 - position, so the output tells which entry is playing.
    for (int i = 0; i < 64; ++i) wave[i] = static_cast<uint8_t>(63 - i);
    for (int32_t profile : {kFdsProfileMesen, kFdsProfileMESEN2}) {
        SCOPED_TRACE(profile);
        set_up(profile);
        tone(wave, 0xFFF);
        // About 62 steps (1000 x $FFF / 2^16), short of the wrap at 64, so a position of 0 after
        // the halt can only come from a reset.
        run_sound(1000);
        const uint8_t pos = sound().wave_pos;
        ASSERT_NE(pos, 0);
        w(0x4083, 0xC0 | 0x0F);  // halt
        run_sound(500);
        if (profile == kFdsProfileMesen) {
            EXPECT_EQ(sound().wave_pos, 0);
            EXPECT_EQ(sound().out, 63);  // wave[0] at the gain
        } else {
            EXPECT_EQ(sound().wave_pos, 0);  // the $4083 write itself resets it
            // A poked position shows that the halt does not keep forcing 0 in this profile: 9
            // survives 500 clocks and plays 63 - 9 = 54.
            sound().wave_pos = 9;
            run_sound(500);
            EXPECT_EQ(sound().wave_pos, 9);
            EXPECT_EQ(sound().out, 54);  // wave[9]
        }
        w(0x4083, 0x4F);
        run_sound(100);
        const uint8_t out = sound().out;
        const uint8_t before = sound().wave_pos;
        w(0x4089, 0x80);  // wave_write
        // About 18 steps at this frequency, less than one turn of the table, so a running position
        // cannot end where it began.
        run_sound(300);
        if (profile == kFdsProfileMesen) {
            EXPECT_EQ(sound().wave_pos, before);  // stops stepping,
            sound().vol.gain = 16;                // the output still follows
            run_sound(1);
            // The sample at the held position is 63 - before. At position 6, for example, 16 x 36
            // x 57 / 1152 = 28.
            EXPECT_EQ(sound().out, 16 * 36 * (63 - before) / 1152);
        } else {
            EXPECT_NE(sound().wave_pos, before);  // keeps stepping,
            EXPECT_EQ(sound().out, out);          // output frozen
        }
    }
}

TEST(FdsSound, Envelopes) {
    set_up(kFdsProfileMesen);
    w(0x4083, 0x00);
    run_sound(200000);  // the zero timer of power-on: nothing moves
    EXPECT_EQ(sound().vol.gain, 0);
    const uint64_t mark = ziz_ring_total();
    w(0x4080, 0x40);  // speed 0, up: a step every 8 x 232 cycles
    EXPECT_EQ(sound().vol_timer, 8u * 232u);
    // The write to $4080 loads a full period of 1856 clocks, so the first step falls exactly on
    // the last of them: none after 1855, one after 1856.
    run_sound(8 * 232 - 1);
    EXPECT_EQ(sound().vol.gain, 0);
    run_sound(1);
    EXPECT_EQ(sound().vol.gain, 1);
    run_sound(8 * 232 * 40);
    EXPECT_EQ(sound().vol.gain, 32);  // stops at 32
    const std::vector<ZizRingEvent> env = events(22, mark);
    ASSERT_FALSE(env.empty());
    EXPECT_EQ(env.back().b, 32u);
    w(0x4080, 0x00);  // down
    w(0x4083, 0x40);  // envelopes disabled
    run_sound(8 * 232 * 3);
    EXPECT_EQ(sound().vol.gain, 32);
    w(0x4083, 0x00);
    run_sound(8 * 232 * 3);
    // Three full periods with the envelopes enabled again take three steps down from 32.
    EXPECT_EQ(sound().vol.gain, 29);
    // The modulation envelope moves the modulation output with it.
    w(0x4085, 10);
    // Wave frequency $100 scales the modulation output. Bit 6 of $4083 stays clear here, since the
    // modulation gain must be free to climb.
    w(0x4082, 0x00);
    w(0x4083, 0x01);
    w(0x4084, 0x40);
    run_sound(8 * 232 * 4);
    EXPECT_EQ(sound().mod.gain, 4);
    EXPECT_EQ(sound().mod_out, 16);  // 10 x 4 = 40: t = (40 >> 4) + 2 for the remainder, x $100 >> 6
}

TEST(FdsSound, RegisterReads) {
    set_up(kFdsProfileMesen);
    uint8_t wave[64];
    ramp(wave);
    tone(wave, 0);
    // In the ramp each entry equals its index, so the low six bits read back name the entry. The
    // top two bits come from the open bus.
    sound().wave_pos = 5;
    sound().mod.gain = 0x21;
    EXPECT_EQ(reg(0x4047, 0xC0), 0xC5);  // the current position
    w(0x4089, 0x80);
    EXPECT_EQ(reg(0x4047, 0x40), 0x47);  // the addressed entry
    EXPECT_EQ(reg(0x4090, 0x80), 0x80 | 32);
    EXPECT_EQ(reg(0x4092), 0x21);
    uint8_t v = 0x11;
    EXPECT_FALSE(fds_cpu_read(0x4091, v));
    EXPECT_EQ(v, 0x11);
}

TEST(FdsSound, LevelAndLowPass) {
    uint8_t wave[64];
    for (uint8_t& s : wave) s = 63;
    set_up(kFdsProfileMesen);
    tone(wave, 0);
    run_sound(1);
    // This profile has no filter: one clock is enough to reach the full level.
    EXPECT_DOUBLE_EQ(fds_audio_level(), 63 * 0.004);
    set_up(kFdsProfileHardware);
    tone(wave, 0);
    double y = 0;
    for (int i = 0; i < 100; ++i) {
        fds_audio_clock();
        y = fds_audio_level();
    }
    EXPECT_NEAR(y, 0.357 * 0.5, 0.01);  // half way after 100 cycles
    // Half way in 100 clocks means a time constant near 144 clocks, so after 20000 more only the
    // final level is left.
    for (int i = 0; i < 20000; ++i) {
        fds_audio_clock();
        y = fds_audio_level();
    }
    EXPECT_NEAR(y, 0.357, 0.0005);
    EXPECT_NEAR(hw_cart_audio_level(), 0.357, 0.0005);
}

TEST(FdsSound, StateCopyAndFrameSteps) {
    set_up(kFdsProfileMesen);
    ZizFdsSound& s = sound();
    // Mostly distinct values, so that a field copied to the wrong offset shows up in the byte
    // table below.
    s.vol = {1, 2, 3, 4};
    s.mod = {5, 6, 7, 8};
    s.wave_freq = 0x0ABC;
    s.vol_timer = 0x11223344;
    s.mod_freq = 0x0DEF;
    s.mod_timer = 0x55667788;
    s.master_speed = 0x99;
    s.mod_counter = -5;
    s.mod_disabled = 1;
    s.mod_pos = 33;
    s.mod_acc = 0xBEEF;
    s.mod_table[0] = 7;
    s.mod_table[63] = 6;
    s.mod_out = -300;
    s.wave_write = 1;
    s.env_disabled = 1;
    s.halt = 1;
    s.master_vol = 2;
    s.wave_acc = 0xCAFE;
    s.wave_pos = 44;
    s.out = 55;
    s.wave[0] = 0x3F;
    s.wave[63] = 0x21;
    uint8_t b[kZizFdsAudioStateSize + 1];
    // A guard byte just past the state, which the copy must leave alone.
    b[kZizFdsAudioStateSize] = 0xEE;
    ASSERT_EQ(ziz_fds_audio_state(b), 171u);
    EXPECT_EQ(b[kZizFdsAudioStateSize], 0xEE);
    // Multi-byte fields are stored low byte first: mod_out -300 is $FFFFFED4, so D4 is at 91 and
    // FE at 92. The one master_speed appears twice, at 10 and 21. The two 64-byte tables fill 27
    // to 90 and 107 to 170.
    const struct {
        size_t at;
        uint8_t v;
    } bytes[] = {{0, 1},     {3, 4},     {4, 0xBC},  {5, 0x0A},   {6, 0x44},   {9, 0x11},   {10, 0x99},
                 {11, 5},    {14, 8},    {15, 0xEF}, {16, 0x0D},  {17, 0x88},  {20, 0x55},  {21, 0x99},
                 {22, 0xFB}, {23, 1},    {24, 33},   {25, 0xEF},  {26, 0xBE},  {27, 7},     {90, 6},
                 {91, 0xD4}, {92, 0xFE}, {94, 0xFF}, {95, 1},     {96, 1},     {97, 1},     {98, 2},
                 {99, 0xFE}, {100, 0xCA}, {101, 0},  {104, 0},    {105, 44},   {106, 55},   {107, 0x3F},
                 {170, 0x21}};
    for (const auto& e : bytes) EXPECT_EQ(b[e.at], e.v) << "offset " << e.at;

    // Steps counted over a frame go into one event at its end.
    set_up(kFdsProfileMesen);
    uint8_t wave[64] = {};
    tone(wave, 0x800);
    w(0x4086, 0x00);
    w(0x4087, 0x08);
    // Over 2^16 clocks a 16-bit accumulator overflows exactly as often as its frequency value,
    // whatever it held at the start, so the counts below are exact.
    run_sound(65536);
    const uint64_t mark = ziz_ring_total();
    fds_audio_frame_end();
    const std::vector<ZizRingEvent> audio = events(23, mark);
    ASSERT_EQ(audio.size(), 1u);
    EXPECT_EQ(audio[0].a, 2048u);  // modulation steps: 65536 x $800 / 2^16
    EXPECT_EQ(audio[0].b, 2048u);  // wave steps
    // No clocks have run since the last frame end, so a frame without steps must add no event.
    fds_audio_frame_end();
    EXPECT_EQ(events(23, mark).size(), 1u);
}
