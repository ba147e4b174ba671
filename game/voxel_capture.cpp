// The files of --voxel-capture: the view's picture, the background and
// sprite patterns as pictures, and the scroll, nametable and OAM state as
// text, all of the last frame.
#include <cstdio>

#include "files/png_writer.h"
#include "game_layer.h"
#include "runtime/render.h"
#include "voxel_view.h"

namespace borvik {
namespace {

constexpr int kAtlasW = 128;
constexpr int kAtlasH = 512;
constexpr int kSpritesW = 128;
constexpr int kSpritesH = 128;

uint32_t s_atlas[kAtlasW * kAtlasH];
uint32_t s_sprites[kSpritesW * kSpritesH];

// The background pattern table of the playfield, once per background palette.
void write_atlas() {
    const uint32_t background = ziz_render_color(0);
    for (uint32_t& p : s_atlas) p = background;
    const int table = ziz_render_line_bg_table(100);
    for (int palette = 0; palette < 4; ++palette)
        for (int n = 0; n < 256; ++n)
            ziz_render_tile(s_atlas, kAtlasW, kAtlasH, (n % 16) * 8, 128 * palette + (n / 16) * 8,
                            static_cast<uint32_t>(table + 16 * n), static_cast<uint32_t>(palette), 0, nullptr,
                            nullptr);
    ziz_write_png("voxel-atlas.png", s_atlas, kAtlasW, kAtlasH);
}

// The 8 x 16 sprites of the upper pattern table in the second sprite palette.
void write_sprites() {
    for (uint32_t& p : s_sprites) p = 0;
    for (int n = 0; n < 128; ++n) {
        const int x = (n % 16) * 8, y = (n / 16) * 16;
        ziz_render_tile(s_sprites, kSpritesW, kSpritesH, x, y, static_cast<uint32_t>(0x1000 + 32 * n), 5, 0, nullptr,
                        nullptr);
        ziz_render_tile(s_sprites, kSpritesW, kSpritesH, x, y + 8, static_cast<uint32_t>(0x1010 + 32 * n), 5, 0,
                        nullptr, nullptr);
    }
    ziz_write_png("voxel-sprites.png", s_sprites, kSpritesW, kSpritesH);
}

// The scroll of the first 32 lines, then the nametable row the screen shows
// on every eighth line from 24 on.
void write_tiles() {
    std::FILE* f = std::fopen("voxel-tiles.txt", "w");
    if (!f) return;
    for (int line = 0; line < 32; ++line)
        std::fprintf(f, "scroll %d: %d %d\n", line, ziz_render_line_scroll_x(line), ziz_render_line_scroll_y(line));
    for (int y = 24; y <= 232; y += 8) {
        const int x = ziz_render_line_scroll_x(y);
        const int v = ziz_render_line_scroll_y(y) % 480;
        std::fprintf(f, "y=%03d:", y);
        for (int k = 0; k < 32; ++k) {
            const int column = x + 8 * k;
            const int address = 0x2000 + (v >= 240 ? 0x800 : 0) + ((v % 240) / 8) * 32 +
                                ((column & 0x100) ? 0x400 : 0) + (column / 8) % 32;
            std::fprintf(f, " %02X", ziz_render_nametable(static_cast<uint16_t>(address)));
        }
        std::fputc('\n', f);
    }
    std::fclose(f);
}

void write_oam() {
    std::FILE* f = std::fopen("voxel-oam.txt", "w");
    if (!f) return;
    const uint8_t* oam = ziz_render_oam();
    for (int i = 0; i < 64; ++i) {
        const uint8_t* o = oam + 4 * i;
        std::fprintf(f, "%d: x=%d y=%d tile=%02X attr=%02X\n", i, o[3], o[0] + 1, o[1], o[2]);
    }
    std::fclose(f);
}

}  // namespace

void write_voxel_capture(const char* path) {
    int width = 0, height = 0;
    const uint32_t* picture = borvik_voxel_present(nullptr, &width, &height);
    if (picture && path) ziz_write_png(path, picture, width, height);
    write_atlas();
    write_sprites();
    write_tiles();
    write_oam();
}

}  // namespace borvik
