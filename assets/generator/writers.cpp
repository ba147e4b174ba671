/*
 * Builds each output file completely in memory, then writes it to disk in one go. The BMP, TGA and
 * WAV writers append their header fields and data to a Bytes buffer in exact file order, so the
 * sequence of calls is the file layout, and save stores the result. The PNG writer instead hands
 * the canvas's 8-bit RGBA to stb. Each writer returns false when the file could not be written.
 */
#include "writers.h"

#include <cstdio>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace art {
namespace {

// Multi-byte values go out low byte first whatever the host's byte order: u32(54) appends 36 00 00
// 00 in hex.
struct Bytes {
    std::vector<uint8_t> b;
    void u8(unsigned v) { b.push_back(static_cast<uint8_t>(v)); }
    void u16(unsigned v) {
        u8(v & 0xFF);
        u8((v >> 8) & 0xFF);
    }
    void u32(uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    }
};

// Buffered data may fail only at the flush, so fclose's result counts too. It is called before ok
// is tested, which closes the file even after a short write.
bool save(const std::string& path, const Bytes& out) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(out.b.data(), 1, out.b.size(), f) == out.b.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace

bool write_bmp24(const std::string& path, const Canvas& c) {
    const int w = c.width(), h = c.height();
    // BMP rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes, and (15 + 3) & ~3
    // gives 16.
    const uint32_t stride = (static_cast<uint32_t>(w) * 3 + 3) & ~3u;
    Bytes o;
    o.u8('B');
    o.u8('M');
    o.u32(14 + 40 + stride * h);
    o.u32(0);
    o.u32(14 + 40);
    o.u32(40);
    o.u32(static_cast<uint32_t>(w));
    o.u32(static_cast<uint32_t>(h));  // bottom-up
    o.u16(1);
    o.u16(24);
    o.u32(0);  // BI_RGB
    o.u32(stride * h);
    o.u32(2835);
    o.u32(2835);
    o.u32(0);
    o.u32(0);
    for (int y = h - 1; y >= 0; --y) {
        uint32_t n = 0;
        for (int x = 0; x < w; ++x, n += 3) {
            const Rgba& p = c.at(x, y);
            // Flattened onto black: these pictures are opaque.
            o.u8(Canvas::to8(p.b * p.a));
            o.u8(Canvas::to8(p.g * p.a));
            o.u8(Canvas::to8(p.r * p.a));
        }
        // n already counts the row's pixel bytes, so this adds 0 to 3 bytes of padding.
        for (; n < stride; ++n) o.u8(0);
    }
    return save(path, o);
}

bool write_bmp32(const std::string& path, const Canvas& c) {
    const int w = c.width(), h = c.height();
    const uint32_t header = 108;  // with colour masks, the alpha mask included
    Bytes o;
    o.u8('B');
    o.u8('M');
    // Four-byte pixels keep rows aligned by themselves, so no stride is needed.
    o.u32(14 + header + 4u * w * h);
    o.u32(0);
    o.u32(14 + header);
    o.u32(header);
    o.u32(static_cast<uint32_t>(w));
    o.u32(static_cast<uint32_t>(h));
    o.u16(1);
    o.u16(32);
    o.u32(3);  // BI_BITFIELDS
    o.u32(4u * w * h);
    o.u32(2835);
    o.u32(2835);
    o.u32(0);
    o.u32(0);
    // The masks go red, green, blue, alpha; read as little-endian words, they match the B, G, R, A
    // bytes written below.
    o.u32(0x00FF0000);
    o.u32(0x0000FF00);
    o.u32(0x000000FF);
    o.u32(0xFF000000);
    o.u32(0x73524742);  // sRGB
    for (int i = 0; i < 12; ++i) o.u32(0);  // end points and gamma, unused
    for (int y = h - 1; y >= 0; --y)
        for (int x = 0; x < w; ++x) {
            const Rgba& p = c.at(x, y);
            // Colour is stored unmultiplied, since alpha has its own channel here.
            o.u8(Canvas::to8(p.b));
            o.u8(Canvas::to8(p.g));
            o.u8(Canvas::to8(p.r));
            o.u8(Canvas::to8(p.a));
        }
    return save(path, o);
}

bool write_tga32(const std::string& path, const Canvas& c) {
    Bytes o;
    o.u8(0);  // no image id
    o.u8(0);  // no colour map
    o.u8(2);  // uncompressed true colour
    for (int i = 0; i < 5; ++i) o.u8(0);
    o.u16(0);
    o.u16(0);
    o.u16(static_cast<unsigned>(c.width()));
    o.u16(static_cast<unsigned>(c.height()));
    o.u8(32);
    o.u8(0x28);  // 8 alpha bits, top row first
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x) {
            const Rgba& p = c.at(x, y);
            o.u8(Canvas::to8(p.b));
            o.u8(Canvas::to8(p.g));
            o.u8(Canvas::to8(p.r));
            o.u8(Canvas::to8(p.a));
        }
    return save(path, o);
}

bool write_png(const std::string& path, const Canvas& c) {
    const std::vector<uint8_t> px = c.rgba8();
    return stbi_write_png(path.c_str(), c.width(), c.height(), 4, px.data(), c.width() * 4) != 0;
}

bool write_wav_mono16(const std::string& path, int rate, const std::vector<int16_t>& samples) {
    const uint32_t data = static_cast<uint32_t>(samples.size() * 2);
    Bytes o;
    for (char ch : std::string("RIFF")) o.u8(static_cast<uint8_t>(ch));
    // The RIFF size leaves out its own first 8 bytes: the 44-byte header counts as 36.
    o.u32(36 + data);
    for (char ch : std::string("WAVEfmt ")) o.u8(static_cast<uint8_t>(ch));
    o.u32(16);
    o.u16(1);  // PCM
    o.u16(1);  // mono
    o.u32(static_cast<uint32_t>(rate));
    // Bytes per second: a rate of 44100 gives 88200.
    o.u32(static_cast<uint32_t>(rate) * 2);
    o.u16(2);
    o.u16(16);
    for (char ch : std::string("data")) o.u8(static_cast<uint8_t>(ch));
    o.u32(data);
    for (int16_t s : samples) o.u16(static_cast<uint16_t>(s));
    return save(path, o);
}

}  // namespace art
