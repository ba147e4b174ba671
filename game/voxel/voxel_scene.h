// What the scene renderer's stages share. Internal to the renderer.
#pragma once

#include <cstdint>

#include "voxel/nes_voxel.h"
#include "voxel/voxel_raster.h"

namespace voxel {

// Height of a position outside the map.
constexpr float kOutsideHeight = -6.0f;

// Tile id at map column x, row y (both inside the map).
uint8_t map_tile(const NesVoxelScene& scene, int32_t x, int32_t y);

// height_fn of the tile, or kOutsideHeight outside the map.
float map_height(const NesVoxelScene& scene, int32_t x, int32_t y);

// The universal background colour of the PPU copies' palette.
uint32_t background_colour();

// The OAM entries stand as cards on the ground under their feet.
void draw_sprite_cards(const NesVoxelScene& scene, const NesVoxelView& view);

}  // namespace voxel
