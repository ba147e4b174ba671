// Audio output: averaged mixer values through the console's analog filters
// into a ring of signed 16-bit samples at the host's rate.
#include <cstdint>
#include <utility>

#include "apu/apu.h"
#include "apu/apu_internal.h"
#include "cart/hw_cart.h"

// The mixer reads the tables and step length that apu_audio_enable prepares and passes each
// averaged value to apu_audio_emit, which filters, scales and clamps it for ring_write. The host
// drains the same ring through apu_audio_read. Enabling has to come first, because tables and
// coefficients are zero until then. The console request is kept outside apu_audio and outlasts a
// disable.
ZizApuAudio apu_audio;

namespace {

int console_request = 0;  // 0 automatic, 1 NES, 2 Famicom

constexpr double kCpuHz = 1789772.6666666667;
constexpr double kRc90 = 0.0017683882565766166;
constexpr double kRc440 = 0.0003617157797543079;
constexpr double kRc14k = 0.000011368210220849678;
constexpr double kRc37 = 0.004301484948429608;

// Zero needs its own case because 8128.0 / 0 is not a constant expression. The largest sum, 15 +
// 15 = 30, gives 95.52 / (270.93 + 100), about 0.258.
constexpr float pulse_entry(int n) { return n == 0 ? 0.0f : static_cast<float>(95.52 / (8128.0 / n + 100.0)); }

template <int... N>
constexpr auto make_pulse_table(std::integer_sequence<int, N...>) {
    struct Table {
        float v[sizeof...(N)];
    };
    return Table{{pulse_entry(N)...}};
}
constexpr auto kPulseTable = make_pulse_table(std::make_integer_sequence<int, 31>{});

int resolve_console() {
    if (console_request) return console_request;
    return hw_cart_famicom_only() ? 2 : 1;
}

void ring_write(int16_t v) {
    ZizApuAudio& a = apu_audio;
    // One slot stays empty so that equal indices can only mean an empty ring. A full ring drops
    // its oldest sample: with write 5 and read 6, read moves to 7 before write becomes 6.
    if (((a.write_index + 1) & kApuRingMask) == a.read_index) a.read_index = (a.write_index + 2) & kApuRingMask;
    a.ring[a.write_index] = v;
    a.write_index = (a.write_index + 1) & kApuRingMask;
}

}  // namespace

void apu_audio_emit(double x) {
    ZizApuAudio& a = apu_audio;
    // Both filter chains run for every sample, so a console change while playing picks up a chain
    // whose history is current.
    a.hp90_out = a.a90 * (a.hp90_out + x - a.hp90_in);
    a.hp90_in = x;
    a.hp440_out = a.a440 * (a.hp440_out + a.hp90_out - a.hp440_in);
    a.hp440_in = a.hp90_out;
    a.lp_out = a.lp_out + a.b14k * (a.hp440_out - a.lp_out);
    a.hp37_out = a.a37 * (a.hp37_out + x - a.hp37_in);
    a.hp37_in = x;
    double v = (a.console == 2 ? a.hp37_out : a.lp_out) * 30000.0;
    if (v > 32767.0) v = 32767.0;
    if (v < -32768.0) v = -32768.0;
    ring_write(static_cast<int16_t>(v));
}

void apu_audio_enable(bool on, int rate) {
    ZizApuAudio& a = apu_audio;
    a.enabled = on && rate > 0;
    apu_idle_steps = 0;
    if (!a.enabled) return;
    const double r = rate;
    const double dt = 1.0 / r;
    // At 48000 Hz this is about 37.29, so a sample averages 37 or 38 cycles.
    a.step = kCpuHz / r;
    a.phase = 0;
    a.sum = 0;
    a.count = 0;
    a.console = resolve_console();
    a.a90 = kRc90 / (kRc90 + dt);
    a.a440 = kRc440 / (kRc440 + dt);
    a.b14k = dt / (kRc14k + dt);
    a.a37 = kRc37 / (kRc37 + dt);
    for (int n = 0; n < 31; ++n) a.pulse_table[n] = kPulseTable.v[n];
    a.tnd_table[0] = 0.0f;
    // The highest index the mixer can form is 3 * 15 + 2 * 15 + 127 = 202.
    for (int n = 1; n < 203; ++n) a.tnd_table[n] = static_cast<float>(163.67 / (24329.0 / n + 100.0));
}

int apu_audio_read(int16_t* out, int max) {
    ZizApuAudio& a = apu_audio;
    int n = 0;
    while (n < max && a.read_index != a.write_index) {
        out[n++] = a.ring[a.read_index];
        a.read_index = (a.read_index + 1) & kApuRingMask;
    }
    return n;
}

void apu_set_console(int console) {
    console_request = console;
    if (apu_audio.enabled) apu_audio.console = resolve_console();
}

int apu_console() { return resolve_console(); }

void apu_debug_emit(double x) { apu_audio_emit(x); }
