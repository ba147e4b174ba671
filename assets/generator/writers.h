// File writers for the generated artwork: BMP (24-bit, or 32-bit with an
// alpha mask), uncompressed TGA, PNG through stb, and 16-bit PCM WAV.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "canvas.h"

namespace art {

bool write_bmp24(const std::string& path, const Canvas& c);
bool write_bmp32(const std::string& path, const Canvas& c);
bool write_tga32(const std::string& path, const Canvas& c);
bool write_png(const std::string& path, const Canvas& c);
bool write_wav_mono16(const std::string& path, int rate, const std::vector<int16_t>& samples);

}  // namespace art
