// The sprite layer of the line capture (frame_sprite_pixels), checked against
// a plain pixel-by-pixel recomputation from the same PPU state: once over
// frames built here line by line with every look a line can have, and once
// over frames of public ROMs with many sprites, on both dot paths.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "cart/cart_record.h"
#include "machine/cpu.h"
#include "machine/hw_bus.h"
#include "ppu/palette.h"
#include "ppu/ppu.h"
#include "ppu/ppu_internal.h"
#include "support/test_support.h"

namespace {

// What the capture should leave: the OAM taken at line 0 and, per sprite
// row, the colours of its opaque pixels; other pixels keep their value.
struct Layer {
    uint8_t oam[256];
    uint32_t px[16][512];

    void take_current() {
        std::memcpy(oam, frame_sprite_oam, sizeof oam);
        std::memcpy(px, frame_sprite_pixels, sizeof px);
    }

    void line(int line) {
        const ZizPpu& p = ppu;
        if (line == 0) {
            std::memcpy(oam, p.oam, sizeof oam);
            std::memset(px, 0, sizeof px);
        }
        if (!p.show_spr || !hw_cart.chr_data) return;
        const int h = p.sprite16 ? 16 : 8;
        for (int s = 0; s < 64; ++s) {
            const int y = oam[4 * s], tile = oam[4 * s + 1], attr = oam[4 * s + 2], x = oam[4 * s + 3];
            const int row = line - 1 - y;
            if (row < 0 || row >= h) continue;
            const int r = (attr & 0x80) ? h - 1 - row : row;
            const int table = p.sprite16 ? (tile & 1) : p.sprite_table;
            const int index = p.sprite16 ? ((tile & 0xFE) + (r >= 8)) : tile;
            const uint16_t a = static_cast<uint16_t>(table * 0x1000 + index * 16 + (r & 7));
            const int64_t lo_i = ppu_chr_index(a);
            const int64_t hi_i = ppu_chr_index(static_cast<uint16_t>(a + 8));
            if (lo_i < 0 || hi_i < 0) continue;
            for (int j = 0; j < 8; ++j) {
                const int sx = x + j;
                if (sx > 255 || (sx < 8 && !p.show_spr8)) continue;
                const int bit = (attr & 0x40) ? j : 7 - j;
                const int value = ((hw_cart.chr_data[lo_i] >> bit) & 1) | (((hw_cart.chr_data[hi_i] >> bit) & 1) << 1);
                if (value == 0) continue;
                int colour = p.palette[16 + 4 * (attr & 3) + value];
                if (p.greyscale) colour &= 0x30;
                px[row][8 * s + j] = hw_palette_argb[64 * p.emphasis + colour];
            }
        }
    }
};

// The first pixel where the capture and the layer differ, or "".
std::string first_difference(const Layer& want) {
    if (std::memcmp(want.px, frame_sprite_pixels, sizeof want.px) == 0) return "";
    for (int row = 0; row < 16; ++row)
        for (int c = 0; c < 512; ++c)
            if (want.px[row][c] != frame_sprite_pixels[row][c])
                return "sprite " + std::to_string(c / 8) + " row " + std::to_string(row) + " column " +
                       std::to_string(c % 8) + ": want " + std::to_string(want.px[row][c]) + ", got " +
                       std::to_string(frame_sprite_pixels[row][c]);
    return "";
}

struct Look {
    const char* name;
    bool sprite16;
    bool show_spr8;
    bool greyscale;
    uint8_t emphasis;
};

constexpr Look kLooks[] = {
    {"8x8", false, true, false, 0},
    {"8x8 left clip, greyscale", false, false, true, 0},
    {"8x16 emphasis", true, true, false, 5},
    {"8x16 left clip, greyscale, emphasis", true, false, true, 7},
};

// Random OAM leaning on the edges: sprites at the top and past the bottom,
// at the left and right borders, stacked on the same lines, every flip.
void random_oam(std::mt19937& rng) {
    for (int s = 0; s < 64; ++s) {
        uint8_t* spr = &ppu.oam[4 * s];
        switch (rng() % 4) {
            case 0: spr[0] = static_cast<uint8_t>(rng() % 4); break;
            case 1: spr[0] = static_cast<uint8_t>(224 + rng() % 32); break;
            case 2: spr[0] = 100; break;
            default: spr[0] = static_cast<uint8_t>(rng()); break;
        }
        spr[1] = static_cast<uint8_t>(rng());
        spr[2] = static_cast<uint8_t>(rng());
        switch (rng() % 3) {
            case 0: spr[3] = static_cast<uint8_t>(rng() % 12); break;
            case 1: spr[3] = static_cast<uint8_t>(244 + rng() % 12); break;
            default: spr[3] = static_cast<uint8_t>(rng()); break;
        }
    }
}

class SpriteCapture : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<uint8_t> image = ziztest::make_nrom_program({0x4C, 0x00, 0x80});
        uint8_t* chr = image.data() + 16 + 32768;
        for (int i = 0; i < 8192; ++i) chr[i] = ziztest::board_chr_byte(static_cast<uint32_t>(i));
        ASSERT_TRUE(ziztest::power_on_image(image));
    }
};

// Frames captured line by line, the look changing between lines as a
// program may change it mid-frame: colours, sprites hidden on some lines,
// the pattern table, greyscale, emphasis and the left column.
TEST_F(SpriteCapture, LinesMatchPlainRecomputation) {
    auto want = std::make_unique<Layer>();
    std::mt19937 rng(2026);
    for (const Look& look : kLooks) {
        for (int frame = 0; frame < 3; ++frame) {
            random_oam(rng);
            for (int i = 0; i < 32; ++i) ppu.palette[i] = static_cast<uint8_t>(rng() & 0x3F);
            ppu.sprite16 = look.sprite16;
            ppu.sprite_table = static_cast<uint8_t>(frame & 1);
            ppu.show_spr8 = look.show_spr8;
            ppu.greyscale = look.greyscale;
            ppu.emphasis = look.emphasis;
            ppu.show_spr = 1;
            for (int line = 0; line < 240; ++line) {
                if (line % 37 == 20) ppu.palette[16 + rng() % 16] = static_cast<uint8_t>(rng() & 0x3F);
                if (line == 60) ppu.show_spr = 0;
                if (line == 64) ppu.show_spr = 1;
                if (line == 120) ppu.sprite_table ^= 1;
                if (line == 150) ppu.greyscale ^= 1;
                if (line == 170) ppu.emphasis ^= 2;
                if (line == 200) ppu.show_spr8 ^= 1;
                // Rows the capture skips keep what they held.
                if (line == 1 && frame == 2) {
                    std::memset(frame_sprite_pixels, 0x5A, sizeof frame_sprite_pixels);
                    std::memset(want->px, 0x5A, sizeof want->px);
                }
                capture_line(line);
                want->line(line);
            }
            EXPECT_EQ(first_difference(*want), "") << look.name << ", frame " << frame;
            int opaque = 0;
            for (const auto& row : want->px)
                for (const uint32_t px : row) opaque += px != 0 && px != 0x5A5A5A5Au;
            EXPECT_GT(opaque, 1000) << look.name << ", frame " << frame;
        }
    }
}

// A frame taken up mid-way (a state loaded there) leaves the rows of lines
// before it as they were.
TEST_F(SpriteCapture, FrameTakenUpMidWayKeepsEarlierRows) {
    auto want = std::make_unique<Layer>();
    std::mt19937 rng(7);
    random_oam(rng);
    for (int i = 0; i < 32; ++i) ppu.palette[i] = static_cast<uint8_t>(i * 3 & 0x3F);
    ppu.show_spr = ppu.show_spr8 = 1;
    for (int line = 0; line < 240; ++line) capture_line(line);
    for (int i = 0; i < 256; ++i) ppu.oam[i] = static_cast<uint8_t>(rng());
    want->take_current();
    for (int line = 130; line < 240; ++line) {
        capture_line(line);
        want->line(line);
    }
    EXPECT_EQ(first_difference(*want), "");
}

struct SpriteRom {
    const char* path;
    int frames;
};

// Many sprites crossing each other and the screen edges.
constexpr SpriteRom kSpriteRoms[] = {
    {"programs/spritecans.nes", 120},
};

// Runs a ROM, recomputing each line's sprite rows once the PPU has passed
// that line's capture, and compares the layer at every frame's end.
void check_rom(const std::vector<uint8_t>& image, int frames, const std::string& what) {
    ASSERT_TRUE(ziztest::power_on_image(image)) << what;
    auto want = std::make_unique<Layer>();
    want->take_current();
    int next = 240;  // the next line whose capture is awaited; 240: none
    int compared = 0;
    uint64_t opaque = 0;  // sprite pixels seen, so that an empty layer cannot pass
    hw_frame_done = 0;
    for (int f = 0; f < frames; ++f) {
        while (!hw_frame_done) {
            if (cpu.jammed)
                cpu_jam_cycle();
            else
                cpu_interp_step();
            const int s = ppu.scanline;
            if (next == 240 && s == 0) next = 0;
            while (next < 240 && (s >= 240 || s > next || (s == next && ppu.dot >= 1))) {
                want->line(next);
                if (++next == 240) {
                    ASSERT_EQ(first_difference(*want), "") << what << ", frame " << f;
                    ++compared;
                    for (const auto& row : want->px)
                        for (const uint32_t px : row) opaque += px != 0;
                }
            }
        }
        hw_frame_done = 0;
    }
    EXPECT_GE(compared, frames - 2) << what;
    EXPECT_GT(opaque, 0u) << what;
}

TEST(SpriteCaptureRom, LayersMatchPlainRecomputation) {
    ZIZ_REQUIRE_ROMS(roms);
    for (const SpriteRom& rom : kSpriteRoms) {
        const std::filesystem::path path = roms / rom.path;
        if (!std::filesystem::exists(path)) {
            std::printf("%s not present; not checked\n", path.string().c_str());
            continue;
        }
        const std::vector<uint8_t> image = ziztest::read_file(path);
        for (const bool quiet : {true, false}) {
            ppu_set_quiet_paths(quiet);
            check_rom(image, rom.frames, std::string(rom.path) + (quiet ? " (quiet)" : " (full)"));
        }
        ppu_set_quiet_paths(true);
    }
}

}  // namespace
