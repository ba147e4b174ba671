// The picture of ordinary play, the bezel switch and the motion calls.
#include <algorithm>
#include <cstring>

#include "game_layer.h"
#include "game_state.h"
#include "picture_scan.h"
#include "ppu/ppu.h"
#include "machine/machine.h"
#include "runtime/host_display.h"
#include "runtime/render.h"

namespace {

using namespace borvik;

// Also sizes the static buffers; borvik_flat_present returns wider pictures untouched.
constexpr int kMaxW = 2048;
constexpr int H = 240;
constexpr uint32_t kOpaqueBlack = 0xFF000000u;
// 95 percent of 224 rows by 254 columns, rounded up.
constexpr int kMostlyBlack = 54052;  // of the 56,896 pixels counted

// Reused by every call, so a returned picture holds only until the next one.
uint32_t s_picture[kMaxW * H];
uint8_t s_mask[kMaxW * H];

struct NativeMeasure {
    int black = 0;        // rows 8-231, columns 1-254
    int white = 0;        // rows 8-15, columns 8-47
    int blue = 0;         // the grid of rows 32-224 and columns 16-232, every 8
    int black_rows = 0;   // rows black in at least 232 of columns 8-247
};

// The blue grid has 25 rows of 28 points, 700 in all; the white patch has 320 pixels.
NativeMeasure measure(const uint32_t* native) {
    NativeMeasure m;
    for (int y = 0; y < H; ++y) {
        const uint32_t* row = native + y * kNativeW;
        if (y >= 8 && y <= 231)
            for (int x = 1; x <= 254; ++x) m.black += is_black(row[x]);
        if (y >= 8 && y <= 15)
            for (int x = 8; x <= 47; ++x) m.white += is_white(row[x]);
        if (y >= 32 && y <= 224 && y % 8 == 0)
            for (int x = 16; x <= 232; x += 8) m.blue += is_blue(row[x]);
        int row_black = 0;
        for (int x = 8; x <= 247; ++x) row_black += is_black(row[x]);
        m.black_rows += row_black >= 232;
    }
    return m;
}

// The range is half open and counted from the native picture's left edge, so 248 to 256 covers its
// last eight columns.
void paint_columns(int width, int x0, int from, int to) {
    for (int y = 0; y < H; ++y) std::fill(s_picture + y * width + x0 + from, s_picture + y * width + x0 + to, kOpaqueBlack);
}

void black_edges(int width, int x0) {
    paint_columns(width, x0, 0, 8);
    paint_columns(width, x0, 248, 256);
}

// Passes the native column to water_at, as paint_canvas does, so the edge strips line up with the
// water beside them.
void water_edges(int width, int x0) {
    for (int y = 0; y < H; ++y) {
        uint32_t* row = s_picture + y * width + x0;
        for (int d = 0; d < 8; ++d) row[d] = water_at(last_water, y, d);
        for (int d = 248; d < 256; ++d) row[d] = water_at(last_water, y, d);
    }
}

// Changes at most the outer eight columns on each side of the native picture. The decision rests
// on the frame from ziz_frame_argb, not on s_picture, so the sprites and water already painted
// there cannot sway it.
void treat_edges(int width, int x0) {
    if (boss_presentation != 0) return;
    if (!enabled) {
        black_edges(width, x0);
        return;
    }
    const NativeMeasure m = measure(ziz_frame_argb());
    // At native width a dark frame loses eight columns per side; on a wider canvas the next case
    // blackens just the outermost one.
    if (width == kNativeW && (m.black >= kMostlyBlack || (m.black_rows >= 2 && m.blue >= 8))) {
        black_edges(width, x0);
    } else if (m.black >= kMostlyBlack) {
        paint_columns(width, x0, 0, 1);
        paint_columns(width, x0, 255, 256);
    } else if (m.white < 15 && m.blue >= 224 && have_water) {
        water_edges(width, x0);
    }
}

}  // namespace

// Works on a copy so the renderer's own picture is left alone. Sprites go on before the edges are
// treated, so the edge strips cover them. The size is reported even when the picture is null or
// does not fit and is passed through as it came.
const uint32_t* borvik_flat_present(int* width_out, int* height_out) {
    int width = 0, height = 0;
    const uint32_t* picture = ziz_render_present(&width, &height);
    if (width_out) *width_out = width;
    if (height_out) *height_out = height;
    if (!picture || width < kNativeW || width > kMaxW || height != H) return picture;
    const int x0 = (width - kNativeW) / 2;
    std::memcpy(s_picture, picture, sizeof(uint32_t) * width * H);
    // Outside the native columns the mask stays 0; for a width of 400, x0 is 72 and only columns
    // 72-327 receive background flags.
    std::memset(s_mask, 0, static_cast<size_t>(width) * H);
    const uint8_t* opaque = ziz_frame_bg_opaque();
    for (int y = 0; y < H; ++y) std::memcpy(s_mask + y * width + x0, opaque + y * kNativeW, kNativeW);
    ziz_render_sprites(s_picture, width, H, x0, s_mask, nullptr, nullptr);
    treat_edges(width, x0);
    return s_picture;
}

// The bezel shows only while the wide picture is off.
int borvik_bezel_active() { return borvik_bezel_enabled && !borvik::enabled ? 1 : 0; }

// There is no motion effect here, so this answers 0 and the two calls below do nothing.
int borvik_motion_active() { return 0; }

void borvik_motion_reset() {}

void borvik_motion_draw(SDL_Renderer*, const uint32_t*, int, int, float) {}
