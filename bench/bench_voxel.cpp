// The software voxel renderer per frame: the game view's picture size
// (426 x 240, a 32 x 27 tile map, cards for 24 sprites) and the largest
// picture (1024 x 480, a 64 x 60 map), on a synthetic platform level.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "ppu/palette.h"
#include "voxel/nes_voxel.h"

namespace {

// The vectors each hold map_w * map_h cells in row order, so the callbacks find tile (x, y) at y *
// map_w + x.
struct Level {
    int map_w, map_h;
    std::vector<uint8_t> tiles;
    std::vector<float> heights;
    // 1 marks the top left cell of a decoration, -1 its other three cells and 0 a plain tile.
    std::vector<int8_t> decorations;
};

// The scene's user pointer brings the Level back to this and the other tile callbacks; the tile
// number is not needed because heights are stored per cell.
float tile_height(uint8_t, int32_t x, int32_t y, void* user) {
    const auto* level = static_cast<const Level*>(user);
    return level->heights[static_cast<size_t>(y) * level->map_w + x];
}

// Bricks for solid tiles, speckled sky elsewhere; decorations keep a see-through background.
void tile_pixels(uint32_t* out, int32_t stride, uint8_t tile, int32_t x, int32_t y, void* user) {
    const auto* level = static_cast<const Level*>(user);
    const bool decoration = level->decorations[static_cast<size_t>(y) * level->map_w + x] != 0;
    for (int py = 0; py < 8; ++py)
        for (int px = 0; px < 8; ++px) {
            uint32_t c = hw_palette_argb[0x21];
            // The light joints are the top row plus one column, at 3 in rows 0 to 3 and at 7
            // below, which staggers the bricks.
            if (tile == 1) c = (py == 0 || px == (py < 4 ? 3 : 7)) ? hw_palette_argb[0x30] : hw_palette_argb[0x17];
            if (tile >= 2) c = ((px + py + tile) % 5) ? hw_palette_argb[0x1A] : hw_palette_argb[0x0A];
            // This test comes last so that it overrides the tile colour; 0 has no alpha, unlike
            // the palette colours.
            if (decoration && (px + py) % 3 == 0) c = 0;
            out[py * stride + px] = c;
        }
}

// The size is written for each tile, and the return value tells whether the cell starts a
// decoration, belongs to one or is plain.
int32_t tile_billboard(uint8_t, int32_t x, int32_t y, int32_t* w, int32_t* h, void* user) {
    const auto* level = static_cast<const Level*>(user);
    *w = *h = 2;
    return level->decorations[static_cast<size_t>(y) * level->map_w + x];
}

// Ground along the bottom, floating platforms, a few 2 x 2 decorations.
Level make_level(int map_w, int map_h) {
    Level level{map_w, map_h, {}, {}, {}};
    const size_t n = static_cast<size_t>(map_w) * map_h;
    level.tiles.assign(n, 0);
    level.heights.assign(n, 0.0f);
    level.decorations.assign(n, 0);
    for (int y = 0; y < map_h; ++y)
        for (int x = 0; x < map_w; ++x) {
            const size_t p = static_cast<size_t>(y) * map_w + x;
            const bool ground = y >= map_h - 3;
            // Platforms lie on rows 3, 10, 17 and so on, 6 tiles wide with gaps of 7.
            const bool platform = (y % 7 == 3) && (x % 13) < 6;
            if (ground || platform) {
                level.tiles[p] = 1;
                level.heights[p] = 3.0f;
            }
        }
    // The bounds keep the second row above the ground and the second column inside the map: 27
    // rows give y = 2, 11 and 20. Running after the platform loop lets a decoration replace
    // platform tiles.
    for (int y = 2; y + 1 < map_h - 3; y += 9)
        for (int x = 1; x + 1 < map_w; x += 11) {
            const size_t p = static_cast<size_t>(y) * map_w + x;
            level.decorations[p] = 1;
            level.decorations[p + 1] = level.decorations[p + map_w] = level.decorations[p + map_w + 1] = -1;
            for (const size_t q : {p, p + 1, p + map_w, p + map_w + 1}) {
                level.tiles[q] = 2;
                level.heights[q] = 3.0f;
            }
        }
    return level;
}

void setup_sprites() {
    hw_palette_init();
    // 0x20 is the 8 x 16 sprite bit of the NES's PPUCTRL.
    borvik_voxel_ctrl = 0x20;
    // Only the first 24 entries are set below; the others keep Y = 255, under the visible picture.
    std::memset(borvik_voxel_oam, 0xFF, sizeof borvik_voxel_oam);
    for (int i = 0; i < 0x2000; ++i) borvik_voxel_chr[i] = static_cast<uint8_t>((i * 73) ^ (i >> 3));
    for (int i = 0; i < 32; ++i) borvik_voxel_pal[i] = static_cast<uint8_t>((i * 7 + 0x11) & 0x3F);
    borvik_voxel_pal[0] = 0x21;
    // Six objects of 2 x 2 sprites of 8 x 16 pixels.
    for (int object = 0; object < 6; ++object)
        for (int k = 0; k < 4; ++k) {
            // k / 2 picks the row and k % 2 the column. Object 1 with k = 3 is entry 7: Y 60 + 20
            // + 16 = 96, tile 0x4E, X 30 + 36 + 8 = 74. Tile numbers step by 2 because an 8 x 16
            // sprite uses a pair.
            uint8_t* e = borvik_voxel_oam + (object * 4 + k) * 4;
            e[0] = static_cast<uint8_t>(60 + object * 20 + (k / 2) * 16);
            e[1] = static_cast<uint8_t>(0x40 + object * 8 + k * 2);
            e[2] = static_cast<uint8_t>(object & 3);
            e[3] = static_cast<uint8_t>(30 + object * 36 + (k % 2) * 8);
        }
}

// Four consecutive OAM entries form one object in setup_sprites: 5 and 6 both divide to 1 and
// connect, while 3 and 4 do not.
int32_t connect(int32_t a, int32_t b, void*) { return a / 4 == b / 4 ? 1 : -1; }

// The game view's fixed scene over a picture of the given size.
NesVoxelScene make_scene(std::vector<uint32_t>& picture, int width, int height, Level& level) {
    // The scene only borrows the picture, the tiles and the level, so these must outlive it and
    // their vectors must not be resized.
    NesVoxelScene s{};
    s.pixels = picture.data();
    s.width = width;
    s.height = height;
    s.src_w = level.map_w * 8;
    s.src_h = level.map_h * 8;
    // Centres the map: 426 - 256 leaves 170, so it starts at column 85.
    s.src_x = (width - s.src_w) / 2;
    s.src_y = height == 240 ? 20 : height - s.src_h;  // the game view leaves 20 status rows above the map
    s.map = level.tiles.data();
    s.map_w = level.map_w;
    s.map_h = level.map_h;
    s.map_stride = level.map_w;
    s.tile_size = 8;
    s.height_fn = tile_height;
    s.pixels_fn = tile_pixels;
    s.billboard_fn = tile_billboard;
    s.user = &level;
    s.origin_x = 1.0f;
    s.pitch = 59;
    s.yaw = 2;
    // The distance grows with the width, from 460 at 426 pixels to about 1106 at 1024.
    s.distance = 460.0f * static_cast<float>(width) / 426.0f;
    s.horizon = 0.55f;
    s.card_scale = 1.0f;
    s.card_max_width = 48;
    s.card_face_camera = 1;
    s.card_pull = 0.5f;
    s.connect_fn = connect;
    s.sprites = 1;
    s.hud_rows = 24;
    s.sky_top = 0xFF071731u;
    s.sky_bottom = 0xFF143A66u;
    return s;
}

void render(benchmark::State& state, int width, int height, int map_w, int map_h) {
    setup_sprites();
    Level level = make_level(map_w, map_h);
    std::vector<uint32_t> flat(static_cast<size_t>(width) * height, 0xFF000000u);
    std::vector<uint32_t> picture(flat.size());
    NesVoxelScene scene = make_scene(picture, width, height, level);
    for (auto _ : state) {
        // Each pass starts again from the plain picture instead of drawing over the previous
        // result; the copy is part of the measured time.
        std::memcpy(picture.data(), flat.data(), flat.size() * sizeof(uint32_t));
        if (!nes_voxel_render(&scene)) state.SkipWithError("scene refused");
        benchmark::DoNotOptimize(picture.data());
    }
}

void BM_VoxelRender426x240(benchmark::State& state) { render(state, 426, 240, 32, 27); }
// 60 tile rows of 8 pixels fill the 480 lines exactly, so make_scene puts this map at src_y 0.
void BM_VoxelRender1024x480(benchmark::State& state) { render(state, 1024, 480, 64, 60); }

BENCHMARK(BM_VoxelRender426x240)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VoxelRender1024x480)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
