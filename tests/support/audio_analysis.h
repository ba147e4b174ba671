// Sound as the tests measure it: the runner's WAV files read back, and the
// pitch and level of a recording.
#pragma once

#include <cstddef>
#include <filesystem>
#include <vector>

namespace ziztest {

// The rate of the runner's --wav-out files (mono, 16-bit).
constexpr double kWavRate = 48000.0;

// The samples of a mono 16-bit PCM WAV file from the `skip`-th on; empty
// when the file is missing or not such a WAV file.
std::vector<double> wav_samples(const std::filesystem::path& path, size_t skip = 0);

// Pitch from the rising zero crossings: whole periods between the first and
// the last, with the crossing points interpolated; 0 without a period.
double crossing_pitch_hz(const std::vector<double>& samples, double rate = kWavRate);

// Frequency of the strongest component (Hann window, zero-padded FFT, the
// bin's centre).
double peak_hz(const std::vector<double>& samples, double rate = kWavRate);

// The magnitude of one frequency (a single DFT bin, any frequency).
double magnitude(const std::vector<double>& samples, double hz, double rate = kWavRate);

double rms(const std::vector<double>& samples);

}  // namespace ziztest
