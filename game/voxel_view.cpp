// The voxel view of play: the playfield's background tiles stand as columns
// (bright tiles 3 units tall), 2 x 2 decorations stand up as cards, the
// sprites stand as cards on the ground and the status bar stays flat at the
// top. Everything is gathered from the last frame's PPU state on every call.
#include "voxel_view.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "game_layer.h"
#include "game_state.h"
#include "machine/machine.h"
#include "picture_scan.h"
#include "runtime/render.h"
#include "voxel/nes_voxel.h"

namespace borvik {
namespace {

constexpr int kMapSize = kViewMapW * kViewMapH;
constexpr int kFirstMapLine = 20;  // scanline of map row 0
constexpr int kCardLine = 100;      // the sprite settings are taken on this scanline
constexpr int kBrightLevel = 0x8C;  // a pixel is bright when red, green and blue all reach it
constexpr int kBrightPixels = 16;   // of 64: the tile stands tall
constexpr float kTall = 3.0f;
constexpr int kStatusWhite = 15;    // white pixels that show the status bar

VoxelViewTables s_tables;
uint32_t s_picture[kViewWidth * kViewHeight];

// The first tiles of the 2 x 2 decorations (then n + 1 below, n + 2 right,
// n + 3 below right).
constexpr uint8_t kDecorationTiles[] = {0, 112, 116, 120, 124, 128, 132, 136, 196, 200, 240, 244, 248, 252};

// The strips of tiles 40-46 that lie in pairs.
bool strip_tile(int tile) { return tile == 40 || tile == 42 || tile == 44 || tile == 46; }

int at(int x, int y) { return y * kViewMapW + x; }

bool on_map(int32_t x, int32_t y) { return x >= 0 && x < kViewMapW && y >= 0 && y < kViewMapH; }

// Status bar: at least 15 white pixels in rows 8-15, columns 8-47.
bool status_bar_shows(const uint32_t* frame) {
    int white = 0;
    for (int y = 8; y <= 15; ++y)
        for (int x = 8; x <= 47; ++x) white += is_white(frame[y * kNativeW + x]);
    return white >= kStatusWhite;
}

void gather_tile_map() {
    for (int j = 0; j < kViewMapH; ++j) {
        const int line = 8 * j + kFirstMapLine;
        const int sx = ziz_render_line_scroll_x(line);
        const int sy = ziz_render_line_scroll_y(line) % 480;
        const int row = (sy % 240) / 8;
        const int base = 0x2000 + (sy / 240) * 0x800;
        const bool top_lines = sy % 240 <= 15;  // the nametable's first 16 lines
        const int bg_table = ziz_render_line_bg_table(line);
        for (int l = 0; l < kViewMapW; ++l) {
            const int x = sx + 1 + 8 * l;
            const int table = base + ((x >> 8) & 1) * 0x400;
            const int cx = (x >> 3) & 31;
            uint8_t tile, palette;
            if (!top_lines) {
                tile = ziz_render_nametable(static_cast<uint16_t>(table + row * 32 + cx));
                const uint8_t attribute =
                    ziz_render_nametable(static_cast<uint16_t>(table + 0x3C0 + (row / 4) * 8 + cx / 4));
                palette = (attribute >> ((cx & 2) | ((row & 2) << 1))) & 3;
            } else {
                tile = ziz_render_nametable(static_cast<uint16_t>(table + 0x40));
                palette = (ziz_render_nametable(static_cast<uint16_t>(table + 0x3C0)) >> 4) & 3;
            }
            const int p = at(l, j);
            s_tables.tiles[p] = tile;
            s_tables.palettes[p] = palette;
            s_tables.patterns[p] = static_cast<uint16_t>(bg_table + tile * 16);
        }
    }
}

void gather_heights() {
    std::memset(s_tables.decorations, 0, sizeof s_tables.decorations);
    uint32_t pixels[64];
    for (int y = 0; y < kViewMapH; ++y)
        for (int x = 0; x < kViewMapW; ++x) {
            voxel_tile_pixels(pixels, 8, s_tables.tiles[at(x, y)], x, y, nullptr);
            int bright = 0;
            for (const uint32_t c : pixels)
                bright += red_of(c) >= kBrightLevel && green_of(c) >= kBrightLevel && blue_of(c) >= kBrightLevel;
            s_tables.heights[at(x, y)] = bright >= kBrightPixels ? kTall : 0.0f;
        }
}

void gather_decorations() {
    for (int r = 0; r + 1 < kViewMapH; ++r)
        for (int c = 0; c + 1 < kViewMapW; ++c) {
            const int cells[4] = {at(c, r), at(c + 1, r), at(c, r + 1), at(c + 1, r + 1)};
            bool taken = false;
            for (const int p : cells) taken = taken || s_tables.decorations[p] != 0;
            if (taken) continue;
            const int n = s_tables.tiles[cells[0]];
            if (!std::count(std::begin(kDecorationTiles), std::end(kDecorationTiles), n)) continue;
            if (s_tables.tiles[cells[1]] != n + 2 || s_tables.tiles[cells[2]] != n + 1 ||
                s_tables.tiles[cells[3]] != n + 3)
                continue;
            for (const int p : cells) {
                s_tables.decorations[p] = -1;
                s_tables.heights[p] = kTall;
            }
            s_tables.decorations[cells[0]] = 1;
        }
}

// OAM entry k in the PPU copy.
struct Entry {
    int x, y, tile;
};
Entry entry(int k) {
    const uint8_t* o = borvik_voxel_oam + 4 * k;
    return {o[3], o[0], o[1]};
}
bool entry_at(int k, int x, int y) {
    const Entry e = entry(k);
    return e.x == x && e.y == y;
}

// How many entries from i on belong to one object: strips of the 40-46
// tiles, 3 x 2 and 2 x 2 blocks, pairs side by side.
int run_length(int i, int sh) {
    if (i == 63) return 1;
    const Entry e = entry(i);
    const int X = e.x, Y = e.y;
    if (strip_tile(e.tile) && entry_at(i + 1, X + 8, Y) && entry(i + 1).tile == e.tile + 2) {
        if (i >= 61) return 2;
        const int t = entry(i + 2).tile;
        if (strip_tile(t) && entry_at(i + 2, X + 16, Y) && entry_at(i + 3, X + 24, Y) && entry(i + 3).tile == t + 2) {
            if (i <= 58) {
                const int t2 = entry(i + 4).tile;
                if (strip_tile(t2) && entry_at(i + 4, X + 32, Y) && entry_at(i + 5, X + 40, Y) &&
                    entry(i + 5).tile == t2 + 2)
                    return 6;
            }
            return 4;
        }
    }
    if (i <= 58 && entry_at(i + 1, X + 8, Y) && entry_at(i + 2, X + 16, Y) && entry_at(i + 3, X, Y + sh) &&
        entry_at(i + 4, X + 8, Y + sh) && entry_at(i + 5, X + 16, Y + sh))
        return 6;
    if (i <= 60 && entry_at(i + 1, X + 8, Y) && entry_at(i + 2, X, Y + sh) && entry_at(i + 3, X + 8, Y + sh))
        return 4;
    if (entry_at(i + 1, X + 8, Y)) return 2;
    return 1;
}

void gather_sprites() {
    borvik_voxel_ctrl = static_cast<uint8_t>((ziz_render_line_sprite16(kCardLine) ? 0x20 : 0) |
                                             (ziz_render_line_sprite_table(kCardLine) == 0x1000 ? 0x08 : 0));
    std::memcpy(borvik_voxel_oam, ziz_render_oam(), sizeof borvik_voxel_oam);
    const int sh = (borvik_voxel_ctrl & 0x20) ? 16 : 8;
    for (int i = 0; i < 64;) {
        const int len = run_length(i, sh);
        for (int k = i; k < i + len; ++k) s_tables.sprite_groups[k] = static_cast<uint8_t>(i);
        i += len;
    }
    for (int i = 0; i < 32; ++i) borvik_voxel_pal[i] = ziz_render_palette(i);
    for (int a = 0; a < 0x2000; ++a) borvik_voxel_chr[a] = ziz_render_chr(static_cast<uint16_t>(a));
}

// Rows 0-23 once more from the nametables, background only, so that no
// sprite shows in the status bar; the nametable line drawn is the row's
// own less 4 (rows 0-3 take the last lines of the lower nametables).
void redraw_status_rows(const uint32_t* frame) {
    for (int y = 0; y < kViewStatusRows; ++y) {
        const int e = y >= 4 ? y - 4 : y + 476;
        const int line = e % 240;
        const int sx = ziz_render_line_scroll_x(y);
        const int base = 0x2000 + (e / 240) * 0x800;
        const int bg_table = ziz_render_line_bg_table(y);
        uint32_t* out = s_picture + y * kViewWidth + kViewNativeX;
        for (int x = 0; x < kNativeW; ++x) {
            const int X = sx + x;
            const int table = base + ((X >> 8) & 1) * 0x400;
            const int cx = (X >> 3) & 31;
            const uint8_t tile = ziz_render_nametable(static_cast<uint16_t>(table + (line / 8) * 32 + cx));
            const uint8_t attribute =
                ziz_render_nametable(static_cast<uint16_t>(table + 0x3C0 + (line / 32) * 8 + cx / 4));
            const int pattern = bg_table + tile * 16 + (e & 7);
            const int bit = 7 - (X & 7);
            const int v = ((ziz_render_chr(static_cast<uint16_t>(pattern)) >> bit) & 1) |
                          ((ziz_render_chr(static_cast<uint16_t>(pattern + 8)) >> bit) & 1) << 1;
            const int palette = (attribute >> ((cx & 2) | ((line >> 2) & 4))) & 3;
            out[x] = ziz_render_color(v ? v + 4 * palette : 0);
        }
    }
    // The last four status rows repeat the frame's first eight pixels.
    for (int y = 20; y < kViewStatusRows; ++y)
        for (int x = 0; x < kNativeW; ++x) s_picture[y * kViewWidth + kViewNativeX + x] = frame[y * kNativeW + (x & 7)];
}

void compose_flat_picture(const uint32_t* frame) {
    std::memset(s_picture, 0, sizeof s_picture);
    for (int y = 0; y < kViewHeight; ++y)
        std::memcpy(s_picture + y * kViewWidth + kViewNativeX, frame + y * kNativeW, kNativeW * sizeof(uint32_t));
    redraw_status_rows(frame);
}

// The view's fixed scene; its camera does not follow the voxel camera settings.
NesVoxelScene make_scene() {
    NesVoxelScene s{};
    s.pixels = s_picture;
    s.width = kViewWidth;
    s.height = kViewHeight;
    s.src_x = kViewNativeX;
    s.src_y = kFirstMapLine;
    s.src_w = kNativeW;
    s.src_h = 8 * kViewMapH;
    s.map = s_tables.tiles;
    s.map_w = kViewMapW;
    s.map_h = kViewMapH;
    s.map_stride = kViewMapW;
    s.map_column_major = 0;
    s.tile_size = 8;
    s.height_fn = voxel_tile_height;
    s.pixels_fn = voxel_tile_pixels;
    s.billboard_fn = voxel_tile_billboard;
    s.relief = 0;
    s.origin_x = 1.0f;
    s.pitch = 59.0f;
    s.yaw = 2.0f;
    s.roll = 0.0f;
    s.distance = 460.0f;
    s.horizon = 0.55f;
    s.card_scale = 1.0f;
    s.card_max_width = 48;
    s.card_face_camera = 1;
    s.card_pull = 0.5f;
    s.ground_fn = voxel_sprite_ground;
    s.connect_fn = voxel_sprite_connect;
    s.sprites = 1;
    s.hud_rows = kViewStatusRows;
    s.sky_top = 0xFF071731u;
    s.sky_bottom = 0xFF143A66u;
    return s;
}

}  // namespace

const VoxelViewTables& voxel_view_tables() { return s_tables; }

void voxel_tile_pixels(uint32_t* out, int32_t stride, uint8_t, int32_t x, int32_t y, void*) {
    uint32_t pixels[64];
    std::fill(std::begin(pixels), std::end(pixels), ziz_render_color(0));
    if (on_map(x, y)) {
        const int p = at(x, y);
        const uint16_t pattern = s_tables.patterns[p];
        ziz_render_tile(pixels, 8, 8, 0, 0, pattern, s_tables.palettes[p], 0, nullptr, nullptr);
        // A decoration stands without its background.
        if (s_tables.decorations[p] != 0)
            for (int r = 0; r < 8; ++r) {
                const uint8_t planes = ziz_render_chr(static_cast<uint16_t>(pattern + r)) |
                                       ziz_render_chr(static_cast<uint16_t>(pattern + r + 8));
                for (int c = 0; c < 8; ++c)
                    if (!((planes >> (7 - c)) & 1)) pixels[r * 8 + c] = 0;
            }
    }
    for (int r = 0; r < 8; ++r) std::memcpy(out + r * stride, pixels + r * 8, 8 * sizeof(uint32_t));
}

float voxel_tile_height(uint8_t, int32_t x, int32_t y, void*) {
    return on_map(x, y) ? s_tables.heights[at(x, y)] : 0.0f;
}

int32_t voxel_tile_billboard(uint8_t, int32_t x, int32_t y, int32_t* width_tiles, int32_t* height_tiles, void*) {
    if (width_tiles) *width_tiles = 2;
    if (height_tiles) *height_tiles = 2;
    return on_map(x, y) ? s_tables.decorations[at(x, y)] : 0;
}

// The ground under a card: the highest tile of the map row at its feet over
// the columns it spans, half a unit up.
float voxel_sprite_ground(int32_t left, int32_t, int32_t right, int32_t bottom, float height, void*) {
    const int c0 = left < -7 ? 0 : std::min(left / 8, kViewMapW - 1);
    const int c1 = right < -6 ? 0 : std::min((right - 1) / 8, kViewMapW - 1);
    if (c0 > c1) return height + 0.5f;
    const int row = bottom < 17 ? 0 : std::min((bottom - 24) / 8, kViewMapH - 1);
    float ground = height;
    for (int c = c0; c <= c1; ++c) ground = std::max(ground, s_tables.heights[at(c, row)]);
    return ground + 0.5f;
}

int32_t voxel_sprite_connect(int32_t a, int32_t b, void*) {
    if (a < 0 || a > 63 || b < 0 || b > 63) return -1;
    return s_tables.sprite_groups[a] == s_tables.sprite_groups[b] ? 1 : -1;
}

}  // namespace borvik

using namespace borvik;

const uint32_t* borvik_voxel_present(void*, int* width, int* height) {
    if (borvik_voxel_enabled == 0) return borvik_flat_present(width, height);
    const uint32_t* frame = ziz_frame_argb();
    if (!status_bar_shows(frame)) return borvik_flat_present(width, height);
    gather_tile_map();
    gather_heights();
    gather_decorations();
    gather_sprites();
    compose_flat_picture(frame);
    const NesVoxelScene scene = make_scene();
    if (!nes_voxel_render(&scene)) return borvik_flat_present(width, height);
    if (width) *width = kViewWidth;
    if (height) *height = kViewHeight;
    return s_picture;
}

void borvik_voxel_controls() {}
