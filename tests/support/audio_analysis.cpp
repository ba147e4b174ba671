/*
 * Reads recorded sound into plain sample values and measures its pitch and level. The WAV reader
 * walks the file's chunks and yields samples in the 16-bit integer range, unscaled, which the
 * measuring functions take as they are. Pitch can be had in two independent ways, from zero
 * crossings in time or from the strongest FFT bin, while the single-frequency magnitude and the
 * RMS give levels in sample units. Nothing is kept between calls.
 */
#include "support/audio_analysis.h"

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <utility>

#include "support/test_support.h"

namespace ziztest {

namespace {

uint32_t u32_at(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

uint16_t u16_at(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }

}  // namespace

std::vector<double> wav_samples(const std::filesystem::path& path, size_t skip) {
    const std::vector<uint8_t> b = read_file(path);
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0)
        return {};
    // Set by the fmt chunk, which must therefore come before data; a data chunk met first gives an
    // empty result.
    bool mono16 = false;
    for (size_t at = 12; at + 8 <= b.size();) {
        const uint32_t size = u32_at(b, at + 4);
        const size_t body = at + 8;
        if (std::memcmp(b.data() + at, "fmt ", 4) == 0 && size >= 16 && body + 16 <= b.size())
            mono16 = u16_at(b, body) == 1 && u16_at(b, body + 2) == 1 && u16_at(b, body + 14) == 16;
        if (std::memcmp(b.data() + at, "data", 4) == 0) {
            if (!mono16) return {};
            // A declared size running past the end of the file is cut to the bytes present.
            const size_t end = std::min(b.size(), body + size);
            std::vector<double> out;
            // Each sample takes two bytes, hence 2 * skip; a lone last byte is dropped, and a skip
            // past the end gives no samples.
            for (size_t i = body + 2 * skip; i + 1 < end; i += 2) out.push_back(static_cast<int16_t>(u16_at(b, i)));
            return out;
        }
        // RIFF chunks are padded to an even length, and the pad byte is not part of the size.
        at = body + size + (size & 1);
    }
    return {};
}

double crossing_pitch_hz(const std::vector<double>& s, double rate) {
    double first = -1, last = -1;
    // Starts at -1 because the first crossing only opens a period: three crossings make two
    // periods.
    int periods = -1;
    for (size_t i = 1; i < s.size(); ++i) {
        if (s[i - 1] < 0 && s[i] >= 0) {
            // The straight line between the two samples places the crossing: from -1 to 3 it lies
            // 0.25 of a step after i - 1.
            const double t = static_cast<double>(i - 1) + s[i - 1] / (s[i - 1] - s[i]);
            if (first < 0) first = t;
            last = t;
            ++periods;
        }
    }
    return periods > 0 ? periods * rate / (last - first) : 0.0;
}

double peak_hz(const std::vector<double>& samples, double rate) {
    size_t n = 1;
    while (n < samples.size()) n <<= 1;
    std::vector<std::complex<double>> x(n);
    for (size_t i = 0; i < samples.size(); ++i) {
        const double hann =
            0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(samples.size() - 1));
        x[i] = samples[i] * hann;
    }
    // Bit-reversed reordering, which the in-place butterflies below need; with n = 8, index 1
    // swaps with 4. The i < j test keeps a pair from being swapped back.
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(x[i], x[j]);
    }
    // Each pass joins pairs of transforms of len / 2 points into one of len points, with t turning
    // by one step per k.
    for (size_t len = 2; len <= n; len <<= 1) {
        const std::complex<double> step = std::polar(1.0, -2 * std::numbers::pi / static_cast<double>(len));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> t = 1;
            for (size_t k = 0; k < len / 2; ++k, t *= step) {
                const std::complex<double> u = x[i + k], v = x[i + k + len / 2] * t;
                x[i + k] = u + v;
                x[i + k + len / 2] = u - v;
            }
        }
    }
    // Bin 0 is the constant offset and is left out; for real input the bins above n / 2 only
    // mirror those below.
    size_t best = 1;
    for (size_t k = 2; k < n / 2; ++k)
        if (std::abs(x[k]) > std::abs(x[best])) best = k;
    return static_cast<double>(best) * rate / static_cast<double>(n);
}

double magnitude(const std::vector<double>& s, double hz, double rate) {
    double re = 0, im = 0;
    const double w = 2 * std::numbers::pi * hz / rate;
    // Correlates with a cosine and a sine so that phase does not matter; a sine of amplitude A
    // over whole periods gives A / 2.
    for (size_t i = 0; i < s.size(); ++i) {
        re += s[i] * std::cos(w * static_cast<double>(i));
        im += s[i] * std::sin(w * static_cast<double>(i));
    }
    return std::hypot(re, im) / static_cast<double>(s.size());
}

double rms(const std::vector<double>& s) {
    double sum = 0;
    for (double v : s) sum += v * v;
    return std::sqrt(sum / static_cast<double>(s.size()));
}

}  // namespace ziztest
