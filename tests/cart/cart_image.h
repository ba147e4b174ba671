// Small iNES / NES 2.0 images built byte by byte for the cartridge tests.
#pragma once

#include <cstdint>
#include <vector>

#include "support/test_support.h"

namespace carttest {

// Raw header bytes plus a body of prg_bytes + chr_bytes (+ 512 with a
// trainer). PRG byte i is (i * 7 + 1), CHR byte i is (i * 13 + 3), the
// trainer is all $AA.
struct Image {
    uint8_t h[16] = {'N', 'E', 'S', 0x1A};
    uint64_t prg_bytes = 16384;
    uint64_t chr_bytes = 8192;

    Image& mapper(uint16_t m) {
        h[6] = static_cast<uint8_t>((h[6] & 0x0F) | ((m & 0x0F) << 4));
        h[7] = static_cast<uint8_t>((h[7] & 0x0F) | (m & 0xF0));
        h[8] = static_cast<uint8_t>((h[8] & 0xF0) | ((m >> 8) & 0x0F));
        return *this;
    }
    Image& nes2() {
        h[7] = static_cast<uint8_t>((h[7] & 0xF3) | 0x08);
        return *this;
    }
    Image& ines1(uint8_t prg16k, uint8_t chr8k) {
        h[4] = prg16k;
        h[5] = chr8k;
        prg_bytes = prg16k * 16384ull;
        chr_bytes = chr8k * 8192ull;
        return *this;
    }
    Image& flags6(uint8_t bits) {
        h[6] = static_cast<uint8_t>((h[6] & 0xF0) | (bits & 0x0F));
        return *this;
    }
    Image& sub(uint8_t s) {
        h[8] = static_cast<uint8_t>((h[8] & 0x0F) | (s << 4));
        return *this;
    }

    std::vector<uint8_t> bytes() const {
        std::vector<uint8_t> v(h, h + 16);
        if (h[6] & 4) v.insert(v.end(), 512, 0xAA);
        for (uint64_t i = 0; i < prg_bytes; ++i) v.push_back(static_cast<uint8_t>(i * 7 + 1));
        for (uint64_t i = 0; i < chr_bytes; ++i) v.push_back(static_cast<uint8_t>(i * 13 + 3));
        return v;
    }
};

inline uint8_t prg_byte(uint64_t i) { return static_cast<uint8_t>(i * 7 + 1); }
inline uint8_t chr_byte(uint64_t i) { return static_cast<uint8_t>(i * 13 + 3); }

// A plain NROM image: 16 KB PRG, 8 KB CHR.
inline Image nrom() { return Image{}.ines1(1, 1); }

// An NES 2.0 image whose bytes tell their bank. PRG: the first half of
// every 4 KB bank is $FF (so a write there passes a bus conflict
// unchanged), the second half holds the bank's number. CHR ROM: every byte
// holds its 1 KB bank's number.
struct BankLayout {
    uint16_t mapper;
    uint8_t sub = 0;
    uint32_t prg_kb = 128;
    uint32_t chr_kb = 64;      // CHR ROM (0: none)
    uint8_t chr_ram = 0;       // NES 2.0 CHR-RAM size byte (0: none)
    uint8_t prg_ram = 0;       // NES 2.0 PRG-RAM / NVRAM size byte (0: none)
    bool four_screen = false;
};

inline std::vector<uint8_t> numbered_banks_image(const BankLayout& l) {
    constexpr uint32_t KB = 1024;
    ziztest::InesSpec spec;
    spec.mapper = l.mapper;
    spec.flags7 = 0x08;  // NES 2.0
    spec.flags6 = l.four_screen ? 0x08 : 0x00;
    spec.byte8 = static_cast<uint8_t>(l.sub << 4);
    spec.prg_16k = l.prg_kb / 16;
    spec.chr_8k = l.chr_kb / 8;
    spec.byte10 = l.prg_ram;
    spec.byte11 = l.chr_ram;
    std::vector<uint8_t> img = ziztest::make_ines(spec);
    uint8_t* prg = img.data() + 16;
    for (uint32_t i = 0; i < l.prg_kb * KB; ++i) prg[i] = (i & 0x800) ? static_cast<uint8_t>(i >> 12) : 0xFF;
    uint8_t* chr = prg + l.prg_kb * KB;
    for (uint32_t i = 0; i < l.chr_kb * KB; ++i) chr[i] = static_cast<uint8_t>(i >> 10);
    return img;
}

}  // namespace carttest
