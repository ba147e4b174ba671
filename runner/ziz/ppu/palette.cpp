/*
 * Computes each colour by sampling a two-level square wave at 12 phases of one colour cycle, then
 * decoding the samples into brightness and two colour differences, and those into clamped RGB.
 * hw_palette_init must run before the shared table is read, as its entries are zero until then.
 */
#include "ppu/palette.h"

#include <cmath>

uint32_t hw_palette_argb[512];

namespace {

bool s_palette_ready = false;

constexpr double kLow[4] = {0.350, 0.518, 0.962, 1.550};
constexpr double kHigh[4] = {1.094, 1.506, 1.962, 1.962};
constexpr double kBlack = 0.518;
constexpr double kWhite = 1.962;
constexpr double kAttenuation = 0.746;
constexpr double kPi = 3.14159265358979323846;

uint32_t channel(double value) {
    if (value <= 0.0) return 0;
    if (value >= 1.0) return 255;
    return static_cast<uint32_t>(value * 255.0 + 0.5);
}

uint32_t entry(int index) {
    const int hue = index & 0xF;
    int level = (index >> 4) & 3;
    const int emphasis = index >> 6;
    if (hue >= 14) level = 1;
    double low = kLow[level];
    double high = kHigh[level];
    // Equal levels give a flat wave, whose colour sums cancel without emphasis: index 0x20 stays
    // at 1.962 and decodes to white.
    if (hue == 0) low = high;
    if (hue >= 13) high = low;

    double y = 0.0, u = 0.0, v = 0.0;
    for (int p = 0; p < 12; ++p) {
        double sample = (hue + p) % 12 < 6 ? high : low;
        for (int k = 0; k < 3; ++k) {
            if ((emphasis >> k & 1) && (p + 4 * k) % 12 < 6) {
                sample *= kAttenuation;
                // Emphasis bits overlap, as bits 0 and 1 do at phases 0 and 1, but a sample is
                // attenuated once.
                break;
            }
        }
        const double s = (sample - kBlack) / (kWhite - kBlack);
        const double theta = (15.0 - 30.0 * p) * kPi / 180.0;
        y += s;
        u += s * std::cos(theta);
        v += s * std::sin(theta);
    }
    y /= 12.0;
    u /= 6.0;
    v /= 6.0;
    const double r = y + 1.14 * v;
    const double g = y - 0.581 * v - 0.395 * u;
    const double b = y + 2.032 * u;
    return 0xFF000000u | channel(r) << 16 | channel(g) << 8 | channel(b);
}

}  // namespace

void hw_palette_init() {
    if (s_palette_ready) return;
    for (int i = 0; i < 512; ++i) hw_palette_argb[i] = entry(i);
    s_palette_ready = true;
}
