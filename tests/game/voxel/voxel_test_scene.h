// A scene of the voxel renderer over buffers the test owns: a flat picture,
// a row-major tile map, heights per position and optional solid tile colours.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "files/png_writer.h"
#include "ppu/palette.h"
#include "voxel/nes_voxel.h"

namespace voxeltest {

class TestScene {
public:
    std::vector<uint32_t> picture;
    std::vector<uint8_t> map;
    std::vector<float> heights;
    uint32_t tile_colours[256] = {};  // pixels of each tile id when use_tile_colours() is on
    NesVoxelScene scene{};

    TestScene(int width, int height, int map_w, int map_h, int tile_size)
        : picture(static_cast<size_t>(width) * height, 0xFF000000u),
          map(static_cast<size_t>(map_w) * map_h, 0),
          heights(static_cast<size_t>(map_w) * map_h, 0.0f) {
        scene.pixels = picture.data();
        scene.width = width;
        scene.height = height;
        scene.src_w = std::min(width, map_w * tile_size);
        scene.src_h = std::min(height, map_h * tile_size);
        scene.map = map.data();
        scene.map_w = map_w;
        scene.map_h = map_h;
        scene.map_stride = map_w;
        scene.tile_size = tile_size;
        scene.height_fn = &TestScene::height_of;
        scene.user = this;
        scene.pitch = 45.0f;
        scene.distance = 2.0f * static_cast<float>(std::max(map_w, map_h) * tile_size);
    }
    TestScene(const TestScene&) = delete;
    TestScene& operator=(const TestScene&) = delete;

    uint8_t& tile(int x, int y) { return map[static_cast<size_t>(y) * scene.map_w + x]; }
    float& height(int x, int y) { return heights[static_cast<size_t>(y) * scene.map_w + x]; }
    uint32_t& pixel(int x, int y) { return picture[static_cast<size_t>(y) * scene.width + x]; }

    // Tile pixels from tile_colours instead of the flat picture.
    void use_tile_colours() { scene.pixels_fn = &TestScene::solid_tile; }

    // Looks at a world point on the ground from the given angles.
    void look_at(float x, float z, float pitch, float yaw, float distance) {
        scene.has_target = 1;
        scene.target_x = x;
        scene.target_z = z;
        scene.pitch = pitch;
        scene.yaw = yaw;
        scene.distance = distance;
    }

    bool render() { return nes_voxel_render(&scene); }

    bool save(const char* path) const { return ziz_write_png(path, picture.data(), scene.width, scene.height); }

    size_t count(uint32_t colour) const {
        return static_cast<size_t>(std::count(picture.begin(), picture.end(), colour));
    }

private:
    static float height_of(uint8_t, int32_t x, int32_t y, void* user) {
        const auto* self = static_cast<const TestScene*>(user);
        return self->heights[static_cast<size_t>(y) * self->scene.map_w + x];
    }
    static void solid_tile(uint32_t* out, int32_t stride, uint8_t tile, int32_t, int32_t, void* user) {
        const auto* self = static_cast<const TestScene*>(user);
        for (int y = 0; y < 8; ++y) std::fill(out + y * stride, out + y * stride + 8, self->tile_colours[tile]);
    }
};

// No visible sprites, black background colour, empty pattern tables.
inline void reset_ppu_copies() {
    hw_palette_init();
    borvik_voxel_ctrl = 0;
    std::memset(borvik_voxel_oam, 0xFF, sizeof borvik_voxel_oam);
    std::memset(borvik_voxel_pal, 0x0F, sizeof borvik_voxel_pal);
    std::memset(borvik_voxel_chr, 0, sizeof borvik_voxel_chr);
}

inline void set_sprite(int index, int x, int y, int tile, int attributes = 0) {
    borvik_voxel_oam[index * 4] = static_cast<uint8_t>(y);
    borvik_voxel_oam[index * 4 + 1] = static_cast<uint8_t>(tile);
    borvik_voxel_oam[index * 4 + 2] = static_cast<uint8_t>(attributes);
    borvik_voxel_oam[index * 4 + 3] = static_cast<uint8_t>(x);
}

// Fills a 16-byte pattern so that every pixel has the given 2-bit value.
inline void solid_pattern(int address, int value) {
    std::memset(borvik_voxel_chr + address, (value & 1) ? 0xFF : 0, 8);
    std::memset(borvik_voxel_chr + address + 8, (value & 2) ? 0xFF : 0, 8);
}

}  // namespace voxeltest
