// The widescreen compositor's detectors, each a step of compose's decision
// order (compositor.cpp).
#pragma once

#include <cstdint>

namespace borvik {

// Toy Land and the Special Zones (world 3 or 4): learns or repeats the
// sampled water and paints the canvas; false hands the frame on.
bool sampled_water(uint32_t* canvas, int width, int height, int native_x0, const uint32_t* native, int world);

// Repaints every water cell from the sampling tables (learn 0), or learns
// the tables and the tile from the 16 x 16 block at (x, y); returns the last
// colour written.
uint32_t toy_water_sample(int learn, int x, int y);

// Open water of every other scene: a new tile in last_water (and where it
// came from), or none with the verdict whether the frame still looks like a
// water scene.
enum class WaterSource { kNone, kPeriodic, kMined, kBorderBand, kRepeated };
struct OpenWater {
    bool tile;
    bool confirmed;
    WaterSource source;
};
OpenWater open_water(const uint32_t* native, int height);

}  // namespace borvik
