// Disk System sound channel: a 64-step wavetable voice whose pitch the
// modulation unit bends, a volume and a modulation envelope, the master
// volume, and in the hardware profile a 2 kHz output low-pass.
#include <cmath>
#include <cstring>
#include <numbers>

#include "cart/fds.h"
#include "cart/fds_internal.h"
#include "diag/ring.h"

namespace {

// Channel-wide values outside the cartridge record.
bool s_mesen2_audio = false;
// The hardware profile sets both flags, so it shares the register and clock behaviour of
// s_mesen2_audio and differs in the output stage.
bool s_hardware_output = false;
// Steps since the last fds_audio_frame_end; they feed the event ring and don't affect the sound.
uint32_t s_wave_steps = 0;
uint32_t s_mod_steps = 0;
double s_filter_y = 0.0;
double s_filter_alpha = -1.0;  // worked out on first use

constexpr uint32_t kMasterMultiplier[4] = {36, 24, 17, 14};
// Entry 4 is a placeholder: fds_audio_clock treats that code as a counter reset before it looks
// here.
constexpr int kModStep[8] = {0, 1, 2, 4, 0, -4, -2, -1};
constexpr uint8_t kModReset = 4;

ZizFdsSound& sound() { return hw_cart.fds.sound; }

uint32_t envelope_period(const ZizFdsEnvelope& e, uint8_t master_speed) {
    // Speed 0 with the power-on master speed 232 gives 8 * 232 = 1856 clocks per gain step. A
    // master speed of 0 gives 0, and fds_audio_clock then runs neither envelope.
    return (static_cast<uint32_t>(e.speed) * 8u + 8u) * master_speed;
}

void envelope_write(ZizFdsEnvelope& e, uint32_t& timer, uint8_t value, uint8_t master_speed) {
    e.speed = value & 0x3F;
    e.inc = (value >> 6) & 1;
    e.off = value >> 7;
    timer = envelope_period(e, master_speed);
    // With bit 7 set the envelope is off and the low six bits become the gain directly, up to 63.
    // Otherwise the gain stays and moves from its present value.
    if (value & 0x80) e.gain = value & 0x3F;
}

// The pitch offset the modulation counter and gain give the wave.
void update_mod_out() {
    ZizFdsSound& s = sound();
    const int32_t temp = static_cast<int32_t>(s.mod_counter) * s.mod.gain;
    const int32_t rem = temp & 0x0F;
    // Counter 10 and gain 20 give 200, so t is 12 with remainder 8; bit 11 is clear and the
    // counter positive, so t becomes 14. At wave_freq 1024 that yields 14336 / 64 = 224.
    int32_t t = static_cast<int16_t>(static_cast<uint16_t>(temp)) >> 4;
    if (rem != 0 && !(temp & 0x800)) t += s.mod_counter >= 0 ? 2 : -1;
    if (t >= 192)
        t -= 256;
    else if (t < -64)
        t += 256;
    const int32_t p = t * static_cast<int32_t>(s.wave_freq);
    // Divides by 64 and rounds with the highest bit shifted out.
    s.mod_out = (p >> 6) + ((p >> 5) & 1);
}

// An envelope timer reached zero: reload it and move the gain one step.
[[gnu::noinline]] void envelope_fire(ZizFdsEnvelope& e, uint32_t& timer, uint8_t master_speed, uint16_t which) {
    timer = envelope_period(e, master_speed);
    const uint8_t before = e.gain;
    if (e.inc) {
        // Ramping up stops at 32. A gain set directly above that stays where it is until the
        // envelope counts down.
        if (e.gain < 32) ++e.gain;
    } else if (e.gain > 0) {
        --e.gain;
    }
    if (e.gain != before) ziz_ring_push(kFdsEvEnv, which, e.gain);
}

uint8_t wave_output(const ZizFdsSound& s, uint8_t sample) {
    // Directly set gains above 32 sound no louder than 32.
    const uint32_t gain = s.vol.gain < 32 ? s.vol.gain : 32;
    // 1152 is 32 * 36, so full gain at master volume 0 passes the sample unchanged, 63 staying 63.
    return static_cast<uint8_t>(gain * kMasterMultiplier[s.master_vol] * sample / 1152u);
}

void wave_advance(ZizFdsSound& s, int32_t f) {
    // Callers pass a positive f. Each carry out of 16 bits moves one wave step: f = 1024 needs 64
    // clocks per step and 4096 for the whole wave.
    const uint32_t sum = static_cast<uint32_t>(s.wave_acc) + static_cast<uint32_t>(f);
    s.wave_acc = static_cast<uint16_t>(sum);
    if (sum > 0xFFFF) {
        s.wave_pos = (s.wave_pos + 1) & 63;
        ++s_wave_steps;
    }
}

void put_u16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void put_u32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

void put_envelope(uint8_t* p, const ZizFdsEnvelope& e) {
    p[0] = e.speed;
    p[1] = e.gain;
    p[2] = e.off;
    p[3] = e.inc;
}

}  // namespace

void fds_audio_set_profile(int32_t profile) {
    s_mesen2_audio = profile == kFdsProfileMESEN2 || profile == kFdsProfileHardware;
    s_hardware_output = profile == kFdsProfileHardware;
}

void fds_audio_power_on() {
    sound().master_speed = 232;
    s_wave_steps = 0;
    s_mod_steps = 0;
    s_filter_y = 0.0;
}

void fds_audio_write(uint16_t addr, uint8_t value) {
    ZizFdsSound& s = sound();
    if (addr < 0x4080) {
        // The mask maps 0x4040 to step 0 and 0x407F to step 63. Without wave_write the write is
        // ignored.
        if (s.wave_write) s.wave[addr & 63] = value & 63;
        return;
    }
    // Must precede the regs store, which is indexed from 0x4080.
    if (addr > 0x408A) return;
    s.regs[addr - 0x4080] = value;
    switch (addr) {
        case 0x4080:
            envelope_write(s.vol, s.vol_timer, value, s.master_speed);
            if (s_mesen2_audio) update_mod_out();
            break;
        case 0x4082:
            s.wave_freq = static_cast<uint16_t>((s.wave_freq & 0xF00) | value);
            if (s_mesen2_audio) update_mod_out();
            break;
        case 0x4083:
            s.env_disabled = (value >> 6) & 1;
            s.halt = value >> 7;
            // The exact profiles rewind the wave once, at the write; the other one does so in
            // fds_audio_clock for as long as halt is set.
            if (s_mesen2_audio && s.halt) s.wave_pos = 0;
            if (s.env_disabled) {
                // The timers stand still while disabled, so reloading them here gives a full
                // period after re-enabling.
                s.vol_timer = envelope_period(s.vol, s.master_speed);
                s.mod_timer = envelope_period(s.mod, s.master_speed);
            }
            s.wave_freq = static_cast<uint16_t>((s.wave_freq & 0x0FF) | (value & 0x0F) << 8);
            if (s_mesen2_audio) update_mod_out();
            break;
        case 0x4084:
            envelope_write(s.mod, s.mod_timer, value, s.master_speed);
            update_mod_out();
            break;
        case 0x4085:
            // Sign-extends seven bits: 0x3F gives 63 and 0x40 gives -64.
            s.mod_counter = static_cast<int8_t>(static_cast<uint8_t>(value << 1)) >> 1;
            update_mod_out();
            break;
        case 0x4086:
            s.mod_freq = static_cast<uint16_t>((s.mod_freq & 0xF00) | value);
            break;
        case 0x4087:
            s.mod_freq = static_cast<uint16_t>((s.mod_freq & 0x0FF) | (value & 0x0F) << 8);
            s.mod_disabled = value >> 7;
            if (s.mod_disabled) s.mod_acc = 0;
            break;
        case 0x4088:
            // The table takes writes only while modulation is stopped. Each write fills two
            // entries, so 32 writes fill all 64 and bring mod_pos back to where it began.
            if (s.mod_disabled) {
                s.mod_table[s.mod_pos] = value & 7;
                s.mod_table[(s.mod_pos + 1) & 63] = value & 7;
                s.mod_pos = (s.mod_pos + 2) & 63;
            }
            break;
        case 0x4089:
            s.master_vol = value & 3;
            s.wave_write = value >> 7;
            break;
        case 0x408A:
            // Running timers keep their count and take up a nonzero speed at their next reload; 0
            // stops both envelopes at once.
            s.master_speed = value;
            break;
        default:  // $4081
            break;
    }
}

bool fds_audio_read(uint16_t addr, uint8_t& value) {
    const ZizFdsSound& s = sound();
    uint8_t v;
    // Without wave_write the address doesn't matter: the step now playing is returned.
    if (addr >= 0x4040 && addr < 0x4080)
        v = s.wave_write ? s.wave[addr & 63] : s.wave[s.wave_pos];
    else if (addr == 0x4090)
        v = s.vol.gain;
    else if (addr == 0x4092)
        v = s.mod.gain;
    else
        return false;
    // The channel drives six bits; the top two keep what the caller passed in.
    value = static_cast<uint8_t>((value & 0xC0) | (v & 0x3F));
    return true;
}

void fds_audio_clock() {
    ZizFdsSound& s = sound();
    // Envelopes run first, then the modulator, then the wave, so a new gain or counter bends the
    // pitch within the same clock.
    if (!s.env_disabled && !s.halt && s.master_speed) {
        if (!s.vol.off && --s.vol_timer == 0) envelope_fire(s.vol, s.vol_timer, s.master_speed, 0);
        if (!s.mod.off && --s.mod_timer == 0) {
            envelope_fire(s.mod, s.mod_timer, s.master_speed, 1);
            update_mod_out();
        }
    }
    if (!s.mod_disabled && s.mod_freq) {
        const uint32_t sum = static_cast<uint32_t>(s.mod_acc) + s.mod_freq;
        s.mod_acc = static_cast<uint16_t>(sum);
        if (sum > 0xFFFF) {
            const uint8_t code = s.mod_table[s.mod_pos] & 7;
            if (code == kModReset) {
                s.mod_counter = 0;
            } else {
                const int c = s.mod_counter + kModStep[code];
                // Wraps to seven signed bits: 63 + 1 becomes -64.
                s.mod_counter = static_cast<int8_t>(((c + 64) & 127) - 64);
            }
            s.mod_pos = (s.mod_pos + 1) & 63;
            ++s_mod_steps;
            update_mod_out();
        }
    }
    // A strongly negative mod_out can bring this to zero or below; the wave then holds its step.
    const int32_t f = static_cast<int32_t>(s.wave_freq) + s.mod_out;
    if (s_mesen2_audio) {
        // During wave writes the exact profiles freeze the output level while the phase runs on;
        // the other profile keeps the output live and stops the phase.
        if (!s.wave_write) s.out = wave_output(s, s.wave[s.wave_pos]);
        if (!s.halt && f > 0) wave_advance(s, f);
    } else if (s.halt) {
        s.wave_pos = 0;
        s.out = wave_output(s, s.wave[0]);
    } else {
        s.out = wave_output(s, s.wave[s.wave_pos]);
        if (f > 0 && !s.wave_write) wave_advance(s, f);
    }
}

double fds_audio_level() {
    const ZizFdsSound& s = sound();
    if (!s_hardware_output) return s.out * 0.004;
    // One-pole coefficient, about 0.007, for one call per clock at 1789772.667 Hz. The filter
    // moves on every call, so extra calls would shift its cutoff.
    if (s_filter_alpha < 0.0) s_filter_alpha = 1.0 - std::exp(-2.0 * std::numbers::pi * 2000.0 / 1789772.667);
    s_filter_y += (s.out * 0.00566917917977328 - s_filter_y) * s_filter_alpha;
    return s_filter_y;
}

void fds_audio_frame_end() {
    if (s_wave_steps || s_mod_steps)
        ziz_ring_push(kFdsEvAudio, static_cast<uint16_t>(s_mod_steps > 0xFFFF ? 0xFFFF : s_mod_steps), s_wave_steps);
    s_wave_steps = 0;
    s_mod_steps = 0;
}

size_t ziz_fds_audio_state(uint8_t* buffer) {
    // A null buffer asks for the size. The offsets below are a fixed layout: the master speed
    // appears at both 10 and 21, and bytes 101 to 104 stay zero.
    if (!buffer) return kZizFdsAudioStateSize;
    const ZizFdsSound& s = sound();
    uint8_t* p = buffer;
    std::memset(p, 0, kZizFdsAudioStateSize);
    put_envelope(p, s.vol);
    put_u16(p + 4, s.wave_freq);
    put_u32(p + 6, s.vol_timer);
    p[10] = s.master_speed;
    put_envelope(p + 11, s.mod);
    put_u16(p + 15, s.mod_freq);
    put_u32(p + 17, s.mod_timer);
    p[21] = s.master_speed;
    p[22] = static_cast<uint8_t>(s.mod_counter);
    p[23] = s.mod_disabled;
    p[24] = s.mod_pos;
    put_u16(p + 25, s.mod_acc);
    std::memcpy(p + 27, s.mod_table, 64);
    put_u32(p + 91, static_cast<uint32_t>(s.mod_out));
    p[95] = s.wave_write;
    p[96] = s.env_disabled;
    p[97] = s.halt;
    p[98] = s.master_vol;
    put_u16(p + 99, s.wave_acc);
    p[105] = s.wave_pos;
    p[106] = s.out;
    std::memcpy(p + 107, s.wave, 64);
    return kZizFdsAudioStateSize;
}

void fds_audio_state_dump(FILE* out) {
    const ZizFdsSound& s = sound();
    std::fprintf(out, "fds.vol speed=%u gain=%u off=%u inc=%u freq=%03X timer=%u\n", s.vol.speed, s.vol.gain,
                 s.vol.off, s.vol.inc, s.wave_freq, s.vol_timer);
    std::fprintf(out,
                 "fds.mod speed=%u gain=%u off=%u inc=%u freq=%03X timer=%u counter=%d disabled=%u pos=%u acc=%04X "
                 "out=%d\n",
                 s.mod.speed, s.mod.gain, s.mod.off, s.mod.inc, s.mod_freq, s.mod_timer, s.mod_counter,
                 s.mod_disabled, s.mod_pos, s.mod_acc, s.mod_out);
    std::fprintf(out, "fds.sound master_speed=%02X env_disabled=%u halt=%u master_vol=%u wave_write=%u pos=%u acc=%04X out=%u\n",
                 s.master_speed, s.env_disabled, s.halt, s.master_vol, s.wave_write, s.wave_pos, s.wave_acc, s.out);
    std::fputs("fds.wave", out);
    for (uint8_t w : s.wave) std::fprintf(out, " %02X", w);
    std::fputs("\nfds.mod_table ", out);
    // Entries are three bits wide, so one digit each is readable without separators.
    for (uint8_t m : s.mod_table) std::fprintf(out, "%u", m);
    std::fputc('\n', out);
}
