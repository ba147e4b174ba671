// The game's voxel view: what it gathers from the last frame's PPU state
// and the callbacks it hands to the renderer. The window and the frame
// driver reach it through borvik_voxel_present (game_layer.h); tests look at
// its tables and call the callbacks directly.
#pragma once

#include <cstdint>

namespace borvik {

// The playfield below the status bar: 32 x 27 tiles from screen line 20.
constexpr int kViewMapW = 32;
constexpr int kViewMapH = 27;
constexpr int kViewWidth = 426;
constexpr int kViewHeight = 240;
constexpr int kViewNativeX = 85;  // column of the native picture in the view's flat picture
constexpr int kViewStatusRows = 24;

// Rebuilt from the last frame on every call; position (x, y) at y * 32 + x.
struct VoxelViewTables {
    uint8_t tiles[kViewMapW * kViewMapH];
    uint8_t palettes[kViewMapW * kViewMapH];   // background palette 0-3
    uint16_t patterns[kViewMapW * kViewMapH];  // address of the tile's first pattern byte
    // 1 at the top-left cell of a 2 x 2 decoration, -1 on its other cells.
    int8_t decorations[kViewMapW * kViewMapH];
    float heights[kViewMapW * kViewMapH];      // 0 or 3
    uint8_t sprite_groups[64];                   // per OAM entry, the first entry of its run
};
const VoxelViewTables& voxel_view_tables();

// Scene callbacks (the scene's user is null).
void voxel_tile_pixels(uint32_t* out, int32_t stride, uint8_t tile, int32_t x, int32_t y, void* user);
float voxel_tile_height(uint8_t tile, int32_t x, int32_t y, void* user);
int32_t voxel_tile_billboard(uint8_t tile, int32_t x, int32_t y, int32_t* width_tiles, int32_t* height_tiles,
                             void* user);
float voxel_sprite_ground(int32_t left, int32_t top, int32_t right, int32_t bottom, float height, void* user);
int32_t voxel_sprite_connect(int32_t a, int32_t b, void* user);

// Writes the capture picture to `path` and the four diagnostic files into
// the working directory; failures to write are ignored.
void write_voxel_capture(const char* path);

}  // namespace borvik
