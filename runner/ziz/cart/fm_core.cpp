// The FM synthesizer: every sample each channel's modulator and carrier
// advance their phase and envelope, look their level up in the log domain
// (log-sine plus attenuation, then the exponent table) and the carriers
// are summed.
#include "cart/fm_core.h"

#include <array>
#include <cmath>
#include <cstring>

namespace {

// Registers are the single source of pitch, patch and volume: fm_write stores them, and fm_sample
// decodes them afresh for each sample, so changes are heard at once. Only a change of the key bit
// touches operator state. Key-on sends both operators to Damp, and envelope_step then takes them
// through Attack, Decay and Sustain, while key-off releases the carrier. Levels are attenuation, 0
// loudest and 127 silent. Call fm_reset before the first sample, since an all-zero operator would
// count as attacking at full level.
enum FmEnvelope : uint8_t { Attack, Decay, Sustain, Release, Damp };

// The built-in instruments 1-15, eight register bytes each.
constexpr uint8_t kPatches[15][8] = {
    {0x03, 0x21, 0x05, 0x06, 0xE8, 0x81, 0x42, 0x27}, {0x13, 0x41, 0x14, 0x0D, 0xD8, 0xF6, 0x23, 0x12},
    {0x11, 0x11, 0x08, 0x08, 0xFA, 0xB2, 0x20, 0x12}, {0x31, 0x61, 0x0C, 0x07, 0xA8, 0x64, 0x61, 0x27},
    {0x32, 0x21, 0x1E, 0x06, 0xE1, 0x76, 0x01, 0x28}, {0x02, 0x01, 0x06, 0x00, 0xA3, 0xE2, 0xF4, 0xF4},
    {0x21, 0x61, 0x1D, 0x07, 0x82, 0x81, 0x11, 0x07}, {0x23, 0x21, 0x22, 0x17, 0xA2, 0x72, 0x01, 0x17},
    {0x35, 0x11, 0x25, 0x00, 0x40, 0x73, 0x72, 0x01}, {0xB5, 0x01, 0x0F, 0x0F, 0xA8, 0xA5, 0x51, 0x02},
    {0x17, 0xC1, 0x24, 0x07, 0xF8, 0xF8, 0x22, 0x12}, {0x71, 0x23, 0x11, 0x06, 0x65, 0x74, 0x18, 0x16},
    {0x01, 0x02, 0xD3, 0x05, 0xC9, 0x95, 0x03, 0x02}, {0x61, 0x63, 0x0C, 0x00, 0x94, 0xC0, 0x33, 0xF6},
    {0x21, 0x72, 0x0D, 0x00, 0xC1, 0xD5, 0x56, 0x06},
};

// Twice the frequency multiplier.
constexpr uint8_t kMul2[16] = {1, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 20, 24, 24, 30, 30};
// Key-scale attenuation by the top four F-number bits, before the octave.
constexpr uint8_t kKslBase[16] = {0, 48, 64, 74, 80, 86, 90, 94, 96, 100, 102, 104, 106, 108, 110, 112};
// Envelope step patterns by the low two bits of the rate, eight samples.
constexpr uint8_t kStepPattern[4][8] = {
    {0, 1, 0, 1, 0, 1, 0, 1}, {0, 1, 0, 1, 1, 1, 0, 1}, {0, 1, 1, 1, 0, 1, 1, 1}, {0, 1, 1, 1, 1, 1, 1, 1}};

// Vibrato: the offset added to twice the F-number at each of the eight
// positions, F >> shift with a sign.
constexpr int kVibratoShift[8] = {0, 7, 6, 7, 0, 7, 6, 7};
constexpr int kVibratoSign[8] = {0, 1, 1, 1, 0, -1, -1, -1};

// fm_sample skips the wave lookup from this level on, and envelope_step ends damping there.
constexpr uint8_t kLevelOff = 124;  // from here on the operator is silent
// A triangle of 210 steps, 64 samples each.
constexpr uint32_t kTremoloCycle = 210 * 64;
constexpr uint32_t kVibratoCycle = 8 * 1024;

struct Tables {
    std::array<uint16_t, 256> log_sine;  // -log2(sin) of a quarter wave, 1/256 units
    std::array<uint16_t, 256> exponent;  // 2^(-j/256) scaled to 1024..2042
};

const Tables& tables() {
    static const Tables t = [] {
        Tables out{};
        for (int i = 0; i < 256; ++i) {
            // The half-step offset keeps the sine away from zero, where the logarithm has no
            // finite value; the largest entry is 2137.
            out.log_sine[i] = static_cast<uint16_t>(std::lround(-std::log2(std::sin((i + 0.5) * M_PI / 512)) * 256));
            out.exponent[i] = static_cast<uint16_t>(std::lround(1024 * std::exp2((255 - i) / 256.0)));
        }
        return out;
    }();
    return t;
}

// The patch bytes of channel c: the custom patch or a built-in one.
const uint8_t* patch_of(const ZizFmCore& fm, int c) {
    // Instrument 0 uses the first eight registers as its patch, so writes to them change a
    // sounding note.
    const unsigned instrument = fm.regs[0x30 + c] >> 4;
    return instrument ? kPatches[instrument - 1] : fm.regs;
}

struct Channel {
    unsigned fnum, block;
    bool key, sustain;
};

Channel channel(const ZizFmCore& fm, int c) {
    const uint8_t hi = fm.regs[0x20 + c];
    // The F-number has nine bits, the top one in the second register: 0x35 there means F-number
    // bit 8 set, block 2, key on and sustain on.
    return {fm.regs[0x10 + c] | (hi & 1u) << 8, (hi >> 1) & 7u, (hi & 0x10) != 0, (hi & 0x20) != 0};
}

// The 6-bit rate of an envelope stage from its 4-bit rate (0: no move).
int effective_rate(unsigned r, const Channel& ch, bool ksr) {
    // A zero rate must stay zero: key scaling could otherwise start a stage that is meant to hold.
    if (r == 0) return 0;
    const unsigned rks = ksr ? ch.block * 2 + (ch.fnum >> 8) : ch.block >> 1;
    // Rate 7 at block 4 with F-number bit 8 set gives 28 + 9 = 37 with key-rate scaling, and 28 +
    // 2 = 30 without.
    const unsigned rate = 4 * r + rks;
    return static_cast<int>(rate > 63 ? 63 : rate);
}

unsigned stage_rate(const ZizFmOperator& op, const uint8_t* p, int which, const Channel& ch) {
    const bool held = p[which] & 0x20;  // sustained patch (EG type)
    switch (op.state) {
        case Damp: return 12;
        case Attack: return p[4 + which] >> 4;
        case Decay: return p[4 + which] & 0xF;
        // A patch that isn't held keeps falling at its release rate even while the key is down.
        case Sustain: return held ? 0 : p[6 + which] & 0xF;
        default:  // Release
            if (ch.sustain) return 5;
            return held ? p[6 + which] & 0xF : 7;
    }
}

void start_attack(ZizFmOperator& op, int rate) {
    // The phase restarts here and not at key-on, so the old note's damped tail keeps its waveform.
    op.phase = 0;
    if (rate >= 60) {
        op.level = 0;
        op.state = Decay;
    } else {
        op.state = Attack;
    }
}

void envelope_step(ZizFmOperator& op, const uint8_t* p, int which, const Channel& ch, uint32_t counter) {
    const bool ksr = p[which] & 0x10;
    // The sustain level covers a band of eight levels, such as 16 to 23 for value 2. Falling steps
    // are at most 2, so the band can't be jumped over.
    if (op.state == Decay && (op.level >> 3) == (p[6 + which] >> 4)) op.state = Sustain;
    if (op.state == Damp && op.level >= kLevelOff) {
        start_attack(op, effective_rate(p[4 + which] >> 4, ch, ksr));
        return;
    }
    const int rate = effective_rate(stage_rate(op, p, which, ch), ch, ksr);
    if (rate == 0) return;
    const int hi = rate >> 2, lo = rate & 3;
    const bool boosted = kStepPattern[lo][2 * ((counter >> 2) & 3)] != 0;
    if (op.state == Attack) {
        if (rate >= 60 || op.level == 0) {
            if (op.level == 0) op.state = Decay;
            return;
        }
        int k;
        if (hi <= 11) {
            const unsigned s = 13 - hi;
            // Opens a window of four successive samples every 2^s: at hi 10, s is 3 and samples 0
            // to 3 of each eight may step, if the pattern allows.
            if ((counter & ((1u << s) - 1) & ~3u) != 0 || !kStepPattern[lo][(counter >> s) & 7]) return;
            k = 4;
        } else {
            k = boosted ? 15 - hi : 16 - hi;
        }
        // Falls in proportion to what is left: 127 with k = 4 gives 127 - 7 - 1 = 119. The extra 1
        // ensures that it reaches 0, and a level of at least 1 can't go below.
        op.level = static_cast<uint8_t>(op.level - (op.level >> k) - 1);
        if (op.level == 0) op.state = Decay;
        return;
    }
    unsigned step;
    if (hi <= 12) {
        const unsigned s = 13 - hi;
        // Slower rates step less often: every second sample at most for hi 12, every 4096th for hi
        // 1.
        if ((counter & ((1u << s) - 1)) != 0) return;
        step = kStepPattern[lo][(counter >> s) & 7];
    } else if (hi == 13) {
        step = (boosted || (counter & 1) == 0) ? 1 : 0;
    } else if (hi == 14) {
        step = boosted ? 2 : 1;
    } else {
        step = 2;
    }
    const unsigned level = op.level + step;
    // Snaps to 127 once silent, so the level cannot overflow.
    op.level = static_cast<uint8_t>(level >= kLevelOff ? 127 : level);
}

// One operator's output for a phase index with an attenuation in envelope
// units: a 12-bit signed value.
int16_t operator_out(unsigned index, unsigned attenuation, bool half_wave) {
    const Tables& t = tables();
    // Feedback and modulation may push the index negative or past a full turn; the mask wraps it.
    index &= 1023;
    const bool negative = index & 512;
    unsigned i = index & 255;
    if (index & 256) i ^= 255;
    // 256 table units halve the output, so 16 attenuation units do too.
    unsigned v = t.log_sine[i] + 16 * attenuation;
    // At the cap the shift is 15 and the magnitude comes out as 0.
    if (v > 4095) v = 4095;
    unsigned magnitude = t.exponent[v & 255] >> (v >> 8);
    if (negative && half_wave) magnitude = 0;
    // Negative halves use the ones' complement, so magnitude 0 gives -1 there.
    return static_cast<int16_t>(negative ? ~static_cast<int>(magnitude) : static_cast<int>(magnitude));
}

unsigned key_scale(const Channel& ch, unsigned ksl) {
    if (ksl == 0) return 0;
    // F-number 448 in block 5 gives 110 - 32 = 78; ksl 3 keeps 78 and ksl 1 makes it 19.
    const int base = kKslBase[ch.fnum >> 5] - 16 * (7 - static_cast<int>(ch.block));
    if (base <= 0) return 0;
    static constexpr unsigned kShift[4] = {0, 2, 1, 0};  // 1.5, 3 and 6 dB per octave
    return static_cast<unsigned>(base) >> kShift[ksl];
}

}  // namespace

void fm_reset(ZizFmCore& fm) {
    // The vibrato position survives a reset; all else is cleared.
    const uint32_t vibrato = fm.pm_counter;
    std::memset(&fm, 0, sizeof fm);
    for (ZizFmOperator& op : fm.op) {
        op.level = 127;
        op.state = Release;
    }
    fm.pm_counter = vibrato;
}

void fm_clear_tremolo(ZizFmCore& fm) { fm.am_counter = 0; }

void fm_write(ZizFmCore& fm, uint8_t reg, uint8_t value) {
    if (reg >= sizeof fm.regs) return;
    const uint8_t before = fm.regs[reg];
    fm.regs[reg] = value;
    // Rewriting the register with the key bit unchanged alters pitch or sustain without restarting
    // the note.
    if (reg < 0x20 || reg > 0x25 || ((before ^ value) & 0x10) == 0) return;
    const int c = reg - 0x20;
    if (value & 0x10) {
        fm.op[2 * c].state = fm.op[2 * c + 1].state = Damp;
    } else {
        // The carrier releases; the modulator's envelope holds where it is.
        fm.op[2 * c + 1].state = Release;
    }
}

int fm_sample(ZizFmCore& fm) {
    const uint32_t am_step = fm.am_counter / 64;
    // Rises to step 105 and falls again; the shift leaves an attenuation of 0 to 13.
    const unsigned tremolo = (am_step <= 105 ? am_step : 210 - am_step) >> 3;
    const unsigned vibrato_pos = (fm.pm_counter >> 10) & 7;
    int sum = 0;
    for (int c = 0; c < 6; ++c) {
        const uint8_t* p = patch_of(fm, c);
        const Channel ch = channel(fm, c);
        int16_t mod_out = 0;
        for (int which = 0; which < 2; ++which) {
            ZizFmOperator& op = fm.op[2 * c + which];
            // The modulator's envelope moves only while the key is down; the carrier's always
            // moves, so that it can release.
            if (which == 1 || ch.key) envelope_step(op, p, which, ch, fm.eg_counter);
            const uint8_t b = p[which];
            const int v =
                (b & 0x40) ? kVibratoSign[vibrato_pos] * static_cast<int>(ch.fnum >> kVibratoShift[vibrato_pos]) : 0;
            // F-number 256 in block 4 with multiplier 1 and no vibrato adds 4096, so the 19-bit
            // phase completes a cycle in 128 samples.
            const uint32_t inc = ((((2 * ch.fnum + v) << ch.block) >> 1) * kMul2[b & 0xF]) >> 1;
            op.phase = (op.phase + inc) & 0x7FFFF;

            unsigned att = op.level + key_scale(ch, (p[2 + which] >> 6) & 3) + ((b & 0x80) ? tremolo : 0);
            // The modulator takes its total level from the patch, the carrier its volume from the
            // channel register, where 15 adds 120.
            att += which == 0 ? 2u * (p[2] & 0x3F) : 8u * (fm.regs[0x30 + c] & 0xF);
            if (att > 127) att = 127;
            int16_t out = 0;
            // A silent operator outputs 0, but its phase has already moved on.
            if (op.level < kLevelOff) {
                if (which == 0) {
                    const unsigned fb = p[3] & 7;
                    // At feedback 7 this is the mean of the last two outputs; each lower setting
                    // halves it.
                    const int feedback = fb ? (op.out[0] + op.out[1]) >> (8 - fb) : 0;
                    out = operator_out((op.phase >> 9) + feedback, att, p[3] & 0x08);
                } else {
                    // Uses the modulator's output from this same sample, which is why operator 0
                    // runs first.
                    out = operator_out((op.phase >> 9) + 2 * mod_out, att, p[3] & 0x10);
                }
            }
            op.out[1] = op.out[0];
            op.out[0] = out;
            if (which == 0) mod_out = out;
            else sum += out >> 3;
        }
    }
    // The counters are shared by all channels and move once per sample, after every channel has
    // used them.
    ++fm.eg_counter;
    if (++fm.am_counter == kTremoloCycle) fm.am_counter = 0;
    if (++fm.pm_counter == kVibratoCycle) fm.pm_counter = 0;
    // Each carrier adds -256 to 255, so the sum stays within -1536 to 1530.
    return sum;
}
