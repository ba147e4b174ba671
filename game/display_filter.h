// The CPU display filter: the picture four times larger in each direction,
// as "CRT Soft", "LCD Grid", "Sharp" or "Warm Composite", in a streaming
// texture of the window's renderer (borvik_filter_texture, declared in
// runtime/host_display.h).
#pragma once

#include <cstdint>

// The filters by mode; 0 is none.
extern const char* const borvik_filter_names[5];

namespace borvik {

constexpr int kFilterModes = 5;
// The largest picture side the filter takes.
constexpr int kFilterMaxSide = 2048;

struct FilterStats {
    uint32_t table_builds;
    uint32_t textures_made;
};
FilterStats filter_stats();

// Destroys the cached texture; call before the renderer that made it goes.
void filter_release();

}  // namespace borvik
