// What the widescreen steps share when they look at a picture: colour
// classes over 32-bit ARGB pixels (alpha ignored), the colour tally, and the
// painting of the wide canvas from the native picture and the water tile.
#pragma once

#include <cstdint>

namespace borvik {

constexpr int kNativeW = 256;

inline int red_of(uint32_t p) { return static_cast<int>((p >> 16) & 0xFF); }
inline int green_of(uint32_t p) { return static_cast<int>((p >> 8) & 0xFF); }
inline int blue_of(uint32_t p) { return static_cast<int>(p & 0xFF); }

inline bool is_black(uint32_t p) { return (p & 0xFFFFFFu) == 0; }
inline bool is_white(uint32_t p) { return (p & 0xFFFFFFu) == 0xFFFFFFu; }
inline bool is_grey(uint32_t p) {
    const int r = red_of(p);
    return r == green_of(p) && r == blue_of(p) && r >= 64;
}
inline bool is_magenta(uint32_t p) {
    const int r = red_of(p), g = green_of(p), b = blue_of(p);
    return r > g + 64 && b > g + 48 && r > 2 * g;
}
inline bool is_pale(uint32_t p) {
    const int r = red_of(p), g = green_of(p), b = blue_of(p);
    return r > 180 && b > 180 && r > g + 16 && b > g + 16;
}
inline bool is_blue(uint32_t p) {
    const int b = blue_of(p);
    return b > red_of(p) + 32 && b > green_of(p) + 32;
}
inline bool is_bright_green(uint32_t p) {
    const int r = red_of(p), g = green_of(p), b = blue_of(p);
    return g >= 161 && g > r + 64 && g > b + 64;
}
inline bool is_bright_magenta(uint32_t p) {
    const int r = red_of(p), g = green_of(p), b = blue_of(p);
    return r >= 161 && b >= 161 && r > g + 64 && b > g + 64;
}

// Distinct colours with their counts, in the order first seen; a new colour
// is ignored once the list is full. Ties go to the colour listed first.
template <int Capacity>
struct ColourTally {
    uint32_t colour[Capacity];
    uint32_t count[Capacity];
    int size = 0;

    void add(uint32_t p) {
        for (int i = 0; i < size; ++i)
            if (colour[i] == p) {
                ++count[i];
                return;
            }
        if (size < Capacity) {
            colour[size] = p;
            count[size] = 1;
            ++size;
        }
    }
    // Index of the dominant colour, or -1 when empty.
    int dominant() const { return best_except(-1); }
    // Index of the second colour, or -1 when fewer than two are listed.
    int second() const { return size < 2 ? -1 : best_except(dominant()); }

private:
    int best_except(int skip) const {
        int best = -1;
        for (int i = 0; i < size; ++i)
            if (i != skip && (best < 0 || count[i] > count[best])) best = i;
        return best;
    }
};

// Writes every canvas pixel: the native picture where it shows (with the
// edge mask only its columns 8-247), the water tile everywhere else.
void paint_canvas(uint32_t* canvas, int width, int height, int native_x0, const uint32_t* native, bool edge_mask);

// Water cell (row, column) of a canvas pixel, the column counted from the
// native picture's left edge.
inline uint32_t water_at(const uint32_t* tile, int y, int d) {
    return tile[(y & 15) * 32 + (d & 31)];
}

}  // namespace borvik
