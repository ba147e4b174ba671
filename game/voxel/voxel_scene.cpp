// The scene renderer: sky, tile columns with their walls, billboards or the
// relief blocks, sprite cards and status rows, in that order, all drawn over
// a copy of the flat picture.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "ppu/palette.h"
#include "voxel/voxel_scene.h"

// Only bit 5 is read here: set, sprites are 16 rows tall when looking for the tiles they cover;
// clear, 8 rows.
uint8_t borvik_voxel_ctrl;
// Four bytes for each of 64 sprites; byte 0 gives the row and byte 3 the left column.
uint8_t borvik_voxel_oam[256];
uint8_t borvik_voxel_pal[32];
uint8_t borvik_voxel_chr[8192];

namespace voxel {
namespace {

// valid() holds maps to these limits because they size the static tables. The highest map position
// is 64 * 60 - 1 = 3839, which also fits the int16_t entries of s_representative.
constexpr int32_t kMaxMapWidth = 64;
constexpr int32_t kMaxMapHeight = 60;
constexpr uint32_t kSkyTop = 0xFF8CC8F0u;
constexpr uint32_t kSkyBottom = 0xFFE8F4D8u;
constexpr int64_t kBillboardMax = 32;    // pixels per billboard side
// A 4 x 4 block of 8-pixel tiles needs 32 * 32 = 1024 pixels and fits; relief_image cuts off what
// larger tiles would need beyond this.
constexpr int32_t kReliefArea = 2048;    // pixels of a relief block image
constexpr int32_t kWallMax = kMaxWidth;  // a tile edge inside the picture is never longer
constexpr int kGroundCacheSize = 8;

// The working buffers from here on are static and shared by all renders, so two renders must not
// overlap. This one keeps the flat picture, because the scene is drawn over the pixels it came
// from.
uint32_t s_source[kMaxWidth * kMaxHeight];
// 64 texels per map position, laid out as 8 x 8 even when the tile size is smaller.
uint32_t s_custom_tile_pixels[kMaxMapWidth * kMaxMapHeight * 64];
uint8_t s_contaminated[kMaxMapWidth * kMaxMapHeight];
int16_t s_representative[256];
uint32_t s_walls[4][kWallMax];
uint32_t s_billboard[kBillboardMax * kBillboardMax];
uint32_t s_relief_block[kReliefArea];
const uint32_t kNothing[1] = {0};  // texels of a tile that lies wholly outside the picture

// A tile texture and the part of it inside the picture.
struct TileTexture {
    NesVoxelTexture texture;
    TexelWindow window;
};

// Only the right and lower bounds are checked, so x and y must not be negative.
uint32_t texel_at(const TileTexture& t, int64_t x, int64_t y) {
    if (x >= t.window.width || y >= t.window.height) return 0;
    return t.texture.pixels[y * t.texture.stride + x];
}

// The weights add up to 256, so the result runs from 0 to 255 * 256 = 65280. Alpha is ignored.
uint32_t luma(uint32_t c) { return 19 * (c & 0xFF) + 183 * ((c >> 8) & 0xFF) + 54 * ((c >> 16) & 0xFF); }

// Saturates where a plain cast would wrap, since tile sizes multiplied by tile counts can exceed
// 32 bits.
int32_t to_i32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// Colours of a texture in order of first appearance, at most 64, each
// counted up to 255.
class Histogram {
public:
    // `times` lets a run of equal texels be added in one call. The sum is formed in 64 bits before
    // the cap, so 250 plus 10 gives 255 and a huge `times` cannot wrap.
    void add(uint32_t colour, uint64_t times) {
        for (int i = 0; i < count_; ++i) {
            if (colours_[i] == colour) {
                counts_[i] = static_cast<uint32_t>(std::min<uint64_t>(255, counts_[i] + times));
                return;
            }
        }
        // A 65th distinct colour is dropped, while colours already in the table go on counting.
        if (count_ == 64) return;
        colours_[count_] = colour;
        counts_[count_] = static_cast<uint32_t>(std::min<uint64_t>(255, times));
        ++count_;
    }

    // The colour the walls are painted in where the texture is brighter.
    uint32_t wall_colour(uint32_t background) const {
        // The commonest colour, with the earliest winning a tie, is the last resort below. At
        // least one colour must have been added, or entry 0 would be read unset.
        int mode = 0;
        for (int i = 1; i < count_; ++i)
            if (counts_[i] > counts_[mode]) mode = i;
        // First choice is the darkest colour that is neither the background nor nearly black: grey
        // 15 has luma 3840 and is skipped, grey 16 has 4096 and qualifies. Equal lumas go to the
        // higher count.
        int darkest = -1;
        for (int i = 0; i < count_; ++i) {
            if (colours_[i] == background || luma(colours_[i]) <= 4095) continue;
            if (darkest < 0 || luma(colours_[i]) < luma(colours_[darkest]) ||
                (luma(colours_[i]) == luma(colours_[darkest]) && counts_[i] > counts_[darkest]))
                darkest = i;
        }
        if (darkest >= 0) return colours_[darkest];
        // Reached when all colours are background or nearly black: take the commonest that is not
        // background, or the mode if the texture holds nothing but background.
        int common = -1;
        for (int i = 0; i < count_; ++i)
            if (colours_[i] != background && (common < 0 || counts_[i] > counts_[common])) common = i;
        return colours_[common >= 0 ? common : mode];
    }

private:
    uint32_t colours_[64];
    uint32_t counts_[64];
    int count_ = 0;
};

// Ordinary tiles show their own texture and can have walls. Ground and Anchor tiles show the
// ground texture without walls; an Anchor is also the top left tile of a billboard.
enum class TileKind { Ordinary, Ground, Anchor };

// Renders one scene. The picture is saved to s_source first, then overwritten with sky and
// geometry whose textures come from the saved copy or from pixels_fn. tile_texture is the common
// source of texels: walls, ground, billboards and relief images are all built from what it
// returns. Ground textures are cached in the object, so an instance serves a single run.
class SceneRenderer {
public:
    SceneRenderer(const NesVoxelScene& scene) : s_(scene), ts_(scene.tile_size) {}

    // The order matters: copy_source must precede fill_sky, which destroys the picture, and also
    // clears the depth buffer and sets background_. The camera must be set before anything is
    // projected, and the status rows come last so that they cover the scene.
    void run() {
        copy_source();
        gather_tile_pixels();
        fill_sky();
        set_camera();
        if (s_.relief == 1)
            relief_mode();
        else
            tile_mode();
        if (s_.sprites) draw_sprite_cards(s_, view_);
        status_rows();
    }

private:
    // Held by reference, and view_.surface points to it too, so the scene must outlive the
    // renderer.
    const NesVoxelScene& s_;
    // 64 bits wide so that products with map positions do not overflow for large tiles.
    const int64_t ts_;
    NesVoxelView view_{};
    uint32_t background_ = 0;
    float ground_heights_[kGroundCacheSize];
    TileTexture ground_textures_[kGroundCacheSize];
    int ground_cached_ = 0;
    uint32_t ground_key_[kBillboardMax * kBillboardMax];
    int ground_key_size_ = -1;

    int32_t position(int32_t x, int32_t y) const { return y * s_.map_w + x; }

    void copy_source() {
        // Rows are packed at the picture's width in all three buffers, so clearing the first width
        // * height entries covers the whole picture.
        const size_t count = static_cast<size_t>(s_.width) * static_cast<size_t>(s_.height);
        std::memcpy(s_source, s_.pixels, count * sizeof(uint32_t));
        std::fill(s_depth, s_depth + count, 0.0f);
        std::fill(s_overlay_coverage, s_overlay_coverage + count, uint8_t{0});
        background_ = background_colour();
    }

    void gather_tile_pixels() {
        // With pixels_fn the texels come from the caller, once per map position and before drawing
        // starts. Sprites cannot cover them, so the search for clean tiles is skipped.
        if (s_.pixels_fn) {
            for (int32_t y = 0; y < s_.map_h; ++y)
                for (int32_t x = 0; x < s_.map_w; ++x)
                    s_.pixels_fn(s_custom_tile_pixels + static_cast<size_t>(position(x, y)) * 64, 8, map_tile(s_, x, y),
                                 x, y, s_.user);
            return;
        }
        std::fill(std::begin(s_contaminated), std::end(s_contaminated), uint8_t{0});
        const int64_t sprite_height = (borvik_voxel_ctrl & 0x20) ? 16 : 8;
        for (int i = 0; i < 64; ++i) {
            const int64_t sprite_y = borvik_voxel_oam[i * 4];
            const int64_t sprite_x = borvik_voxel_oam[i * 4 + 3];
            // A sprite's first row is one below its stored row, so 239 would start at row 240,
            // below the last line of the NES picture.
            if (sprite_y >= 239) continue;
            // Tiles whose columns [x ts, (x + 1) ts) and rows [src_y + y ts, + ts)
            // meet the sprite's 8 columns and sprite_height rows.
            const int64_t top = sprite_y + 1 - s_.src_y;
            const int64_t x_first = sprite_x / ts_, x_last = std::min<int64_t>((sprite_x + 7) / ts_, s_.map_w - 1);
            // Rows are counted from src_y and clamped to the map. With 8-pixel tiles and top = 5,
            // an 8-row sprite covers rows 5 to 12 and marks tile rows 0 and 1; one that ends above
            // the map gets y_last = -1 and marks nothing.
            const int64_t y_first = std::max<int64_t>(floor_div(top, ts_), 0);
            const int64_t y_last = std::min<int64_t>(floor_div(top + sprite_height - 1, ts_), s_.map_h - 1);
            for (int64_t y = y_first; y <= y_last; ++y)
                for (int64_t x = x_first; x <= x_last; ++x) s_contaminated[y * s_.map_w + x] = 1;
        }
        // For each tile id, the first position in row order that no sprite touches; -1 remains
        // when every copy is covered or the id is absent.
        std::fill(std::begin(s_representative), std::end(s_representative), int16_t{-1});
        for (int32_t y = 0; y < s_.map_h; ++y) {
            for (int32_t x = 0; x < s_.map_w; ++x) {
                const int32_t p = position(x, y);
                int16_t& rep = s_representative[map_tile(s_, x, y)];
                if (!s_contaminated[p] && rep < 0) rep = static_cast<int16_t>(p);
            }
        }
    }

    // Rounds down for negative a, with b positive: -3 / 8 gives -1, where plain division gives 0
    // and would count a sprite wholly above the map as touching row 0.
    static int64_t floor_div(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

    void fill_sky() {
        // A colour of 0 selects the default. Opaque black, 0xFF000000, is not 0 and is kept.
        const uint32_t top = s_.sky_top ? s_.sky_top : kSkyTop;
        const uint32_t bottom = s_.sky_bottom ? s_.sky_bottom : kSkyBottom;
        for (int32_t r = 0; r < s_.height; ++r) {
            // A sky of one row takes the top colour.
            const float t = s_.height > 1 ? static_cast<float>(r) / static_cast<float>(s_.height - 1) : 0.0f;
            uint32_t colour = 0xFF000000u;
            for (int shift = 0; shift < 24; shift += 8) {
                const int32_t from = static_cast<int32_t>((top >> shift) & 0xFF);
                const int32_t to = static_cast<int32_t>((bottom >> shift) & 0xFF);
                // Each channel is blended on its own and alpha stays 255. With the default colours
                // blue goes from 240 to 216, so halfway down it is 228.
                const float value = static_cast<float>(from) + static_cast<float>(to - from) * t;
                colour |= static_cast<uint32_t>(clamp_to_int(value, 0, 255)) << shift;
            }
            std::fill(s_.pixels + static_cast<size_t>(r) * s_.width, s_.pixels + static_cast<size_t>(r + 1) * s_.width,
                      colour);
        }
    }

    void set_camera() {
        Vec3 eye, target;
        // An explicit eye and look-at point take precedence; otherwise the eye orbits the target.
        if (s_.has_eye) {
            eye = {s_.eye[0], s_.eye[1], s_.eye[2]};
            target = {s_.look_at[0], s_.look_at[1], s_.look_at[2]};
        } else {
            const float tx = s_.has_target ? s_.target_x : static_cast<float>(s_.src_w) * 0.5f;
            const float tz = s_.has_target ? s_.target_z : static_cast<float>(s_.src_h) * 0.5f;
            // A distance of 1 or less, or NaN, fails the comparison and takes the default.
            const float distance = s_.distance > 1.0f ? s_.distance : 285.0f;
            const float pitch = s_.pitch * kPi / 180.0f;
            const float yaw = s_.yaw * kPi / 180.0f;
            target = {tx, 2.0f, tz};
            // With pitch and yaw 0 the eye sits at target height, `distance` further along z.
            // Positive pitch raises it, and a yaw of 90 degrees moves it round to the +x side.
            eye = {tx + distance * cos_of(pitch) * sin_of(yaw), 2.0f + distance * sin_of(pitch),
                   tz + distance * cos_of(pitch) * cos_of(yaw)};
        }
        view_.surface = &s_;
        build_camera_basis(&view_, eye, target, s_.roll);
        // The focal length scales with the width, so the horizontal field of view does not depend
        // on picture size: 256 pixels at 0.92 give 235.52. Values outside the accepted range, here
        // and for the horizon, take the defaults.
        view_.focal = static_cast<float>(s_.width) * (s_.focal > 0.05f ? s_.focal : 0.92f);
        view_.centre_x = static_cast<float>(s_.width) * 0.5f;
        view_.centre_y =
            static_cast<float>(s_.height) * (s_.horizon > 0.05f && s_.horizon < 0.95f ? s_.horizon : 0.59f);
    }

    // The tile texture of a map position, or of its tile id's representative
    // when sprites covered it in the flat picture.
    TileTexture tile_texture(int32_t p) const {
        const int32_t size = to_i32(ts_);
        if (s_.pixels_fn) {
            const NesVoxelTexture t = plain_texture(s_custom_tile_pixels + static_cast<size_t>(p) * 64, size, size, 8);
            return {t, {size, size}};
        }
        // Must come before row and col are worked out, since it moves p to a clean copy of the
        // same tile. If there is none, the tile keeps its own pixels, sprite included.
        if (s_contaminated[p]) {
            const int32_t x = p % s_.map_w, y = p / s_.map_w;
            const int16_t rep = s_representative[map_tile(s_, x, y)];
            if (rep >= 0) p = rep;
        }
        const int64_t row = p / s_.map_w * ts_ + s_.src_y;
        const int64_t col = p % s_.map_w * ts_ + s_.src_x;
        // No pointer into s_source is formed for such a tile. The empty window makes all its
        // texels read as 0, while the texture keeps its nominal size.
        if (row >= s_.height || col >= s_.width) return {plain_texture(kNothing, size, size, 1), {0, 0}};
        const NesVoxelTexture t = plain_texture(s_source + row * s_.width + col, size, size, s_.width);
        // The window stops at the picture's edge: an 8-pixel tile at column 252 of a 256-pixel
        // picture has 4 readable columns, and the rest read as transparent instead of running into
        // the next row.
        return {t, {to_i32(std::min<int64_t>(ts_, s_.width - col)), to_i32(std::min<int64_t>(ts_, s_.height - row))}};
    }

    // Turns the callback's answer into a kind: negative is Ground, 0 Ordinary, positive an Anchor
    // of w x h tiles. The size outputs are written for an Anchor only and may be null. The
    // callback is asked about the same tile in several passes, so its answers must not change
    // during a render.
    TileKind tile_kind(int32_t x, int32_t y, int32_t* width_tiles, int32_t* height_tiles) const {
        if (!s_.billboard_fn) return TileKind::Ordinary;
        int32_t w = 1, h = 1;
        const int32_t result = s_.billboard_fn(map_tile(s_, x, y), x, y, &w, &h, s_.user);
        if (result < 0) return TileKind::Ground;
        if (result == 0) return TileKind::Ordinary;
        // A billboard that leaves the map or exceeds 32 pixels a side is treated as an ordinary
        // tile. With 16-pixel tiles 2 x 2 is accepted and 3 x 1, 48 pixels wide, is not. The sums
        // are 64-bit so that a huge w or h cannot overflow.
        if (w < 1 || h < 1 || int64_t{x} + w > s_.map_w || int64_t{y} + h > s_.map_h || w * ts_ > kBillboardMax ||
            h * ts_ > kBillboardMax)
            return TileKind::Ordinary;
        if (width_tiles) *width_tiles = w;
        if (height_tiles) *height_tiles = h;
        return TileKind::Anchor;
    }

    // The texture of ground tiles at a height: the commonest tile id among
    // the ordinary tiles of that height.
    TileTexture ground_texture(float height) {
        // Heights are compared bit for bit, so 0.0 and -0.0 have separate entries and even a NaN
        // finds its own.
        for (int i = 0; i < ground_cached_; ++i)
            if (std::memcmp(&ground_heights_[i], &height, sizeof height) == 0) return ground_textures_[i];
        int32_t counts[256] = {};
        int32_t first[256];
        int best = -1;
        int32_t best_count = 0;
        for (int32_t y = 0; y < s_.map_h; ++y) {
            for (int32_t x = 0; x < s_.map_w; ++x) {
                if (tile_kind(x, y, nullptr, nullptr) != TileKind::Ordinary) continue;
                const uint8_t tile = map_tile(s_, x, y);
                if (std::fabs(s_.height_fn(tile, x, y, s_.user) - height) > 0.01f) continue;
                if (counts[tile]++ == 0) first[tile] = position(x, y);
                // Strictly greater, so on a tie the id that reached the count first stays. The
                // texture is later taken from that id's first counted position.
                if (counts[tile] > best_count) {
                    best = tile;
                    best_count = counts[tile];
                }
            }
        }
        // With no ordinary tile at this height, map position 0 supplies the texture.
        const TileTexture texture = tile_texture(best >= 0 ? first[best] : 0);
        // Once eight heights are stored, further ones still get the right texture but scan the
        // whole map on each call.
        if (ground_cached_ < kGroundCacheSize) {
            ground_heights_[ground_cached_] = height;
            ground_textures_[ground_cached_++] = texture;
        }
        return texture;
    }

    void draw_tile_quad(Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, const TileTexture& t) {
        draw_quad(view_, p0, p1, p2, p3, t.texture, t.window);
    }

    void tile_mode() {
        // Without billboard_fn every tile is Ordinary and this texture is never drawn, so the map
        // scan is avoided.
        const TileTexture default_ground = s_.billboard_fn ? ground_texture(0.0f) : tile_texture(0);
        for (int32_t y = 0; y < s_.map_h; ++y) {
            for (int32_t x = 0; x < s_.map_w; ++x) {
                const float x0 = static_cast<float>(x * ts_) + s_.origin_x, x1 = x0 + static_cast<float>(ts_);
                const float z0 = static_cast<float>(y * ts_), z1 = z0 + static_cast<float>(ts_);
                const float h = s_.height_fn(map_tile(s_, x, y), x, y, s_.user);
                if (tile_kind(x, y, nullptr, nullptr) != TileKind::Ordinary) {
                    // Tiles at or below 0 share one ground texture, though each quad is still
                    // placed at its own height.
                    const TileTexture ground = h <= 0.0f ? default_ground : ground_texture(h);
                    draw_tile_quad({x0, h, z0}, {x1, h, z0}, {x1, h, z1}, {x0, h, z1}, ground);
                    continue;
                }
                TileTexture texture = tile_texture(position(x, y));
                // Sunken floors are darkened. The walls do not inherit this, because wall_textures
                // reads the texels and sets its own brightness.
                texture.texture.brightness = h < 0.0f ? 0.86f : 1.0f;
                draw_tile_quad({x0, h, z0}, {x1, h, z0}, {x1, h, z1}, {x0, h, z1}, texture);

                // A wall belongs to the higher tile and runs from its height down to the lower
                // neighbour. Beyond the map the neighbour's height is kOutsideHeight.
                const float north = map_height(s_, x, y - 1), south = map_height(s_, x, y + 1);
                const float west = map_height(s_, x - 1, y), east = map_height(s_, x + 1, y);
                if (!(north < h || south < h || west < h || east < h)) continue;
                // The result points to storage that the next call overwrites, so this tile's walls
                // must be drawn before moving on.
                const NesVoxelTexture* walls = wall_textures(texture);
                const TexelWindow window{std::min(to_i32(ts_), kWallMax), 1};
                if (north < h)
                    draw_quad(view_, {x1, h, z0}, {x0, h, z0}, {x0, north, z0}, {x1, north, z0}, walls[0], window);
                if (south < h)
                    draw_quad(view_, {x0, h, z1}, {x1, h, z1}, {x1, south, z1}, {x0, south, z1}, walls[1], window);
                if (west < h)
                    draw_quad(view_, {x0, h, z0}, {x0, h, z1}, {x0, west, z1}, {x0, west, z0}, walls[2], window);
                if (east < h)
                    draw_quad(view_, {x1, h, z1}, {x1, h, z0}, {x1, east, z0}, {x1, east, z1}, walls[3], window);
            }
        }
        if (s_.billboard_fn) billboards();
    }

    // The four one-texel-high wall textures of a tile (north, south, west,
    // east): its edge texels, the brighter ones repainted in the wall colour.
    const NesVoxelTexture* wall_textures(const TileTexture& tile) {
        Histogram histogram;
        const int64_t rows = std::min<int64_t>(ts_, tile.window.height);
        for (int64_t y = 0; y < rows; ++y) {
            for (int64_t x = 0; x < tile.window.width; ++x) histogram.add(texel_at(tile, x, y), 1);
            // Texels outside the picture count as colour 0, one per missing column: an 8-pixel
            // tile with 5 readable columns adds 3 per row. This and the missing rows below ensure
            // that the histogram is never empty.
            if (tile.window.width < ts_) histogram.add(0, static_cast<uint64_t>(ts_ - tile.window.width));
        }
        if (rows < ts_) histogram.add(0, static_cast<uint64_t>(ts_ - rows) * static_cast<uint64_t>(ts_));
        const uint32_t colour = histogram.wall_colour(background_);
        // One and a half times the wall colour's luma: for 10000 the limit is 15000. Brighter edge
        // texels are repainted and darker ones keep their own colour, so dark detail carries on
        // down the wall.
        const uint32_t threshold = luma(colour) + luma(colour) / 2;

        // Longer tiles fill only the kWallMax entries that s_walls holds, and the caller's window
        // keeps the rasteriser to the same part.
        const int32_t length = std::min(to_i32(ts_), kWallMax);
        const int64_t last = ts_ - 1;
        for (int32_t i = 0; i < length; ++i) {
            const uint32_t edge[4] = {texel_at(tile, i, 0), texel_at(tile, i, last), texel_at(tile, 0, i),
                                      texel_at(tile, last, i)};
            for (int w = 0; w < 4; ++w) s_walls[w][i] = luma(edge[w]) > threshold ? colour : edge[w];
        }
        // Static so that the returned pointer outlives the call.
        static NesVoxelTexture walls[4];
        const float brightness[4] = {0.62f, 0.76f, 0.62f, 0.76f};
        for (int w = 0; w < 4; ++w) {
            walls[w] = plain_texture(s_walls[w], to_i32(ts_), 1, to_i32(ts_));
            walls[w].brightness = brightness[w];
        }
        return walls;
    }

    // Colours of the ground key texture, sorted: a billboard pixel of one of
    // them is see-through.
    bool in_ground_key(uint32_t colour) {
        // Built on the first query and then kept. Only billboards() asks, and only for an Anchor,
        // whose tiles are at most 32 pixels, so ts_ * ts_ texels fit in ground_key_.
        if (ground_key_size_ < 0) {
            const TileTexture key = ground_texture(0.0f);
            ground_key_size_ = 0;
            for (int64_t y = 0; y < ts_; ++y)
                for (int64_t x = 0; x < ts_; ++x) ground_key_[ground_key_size_++] = texel_at(key, x, y);
            // binary_search needs sorted input; duplicates do no harm.
            std::sort(ground_key_, ground_key_ + ground_key_size_);
        }
        return std::binary_search(ground_key_, ground_key_ + ground_key_size_, colour);
    }

    void billboards() {
        const int32_t size = to_i32(ts_);  // at most 32 for any billboard
        for (int32_t y = 0; y < s_.map_h; ++y) {
            for (int32_t x = 0; x < s_.map_w; ++x) {
                int32_t w = 1, h = 1;
                if (tile_kind(x, y, &w, &h) != TileKind::Anchor) continue;
                for (int32_t ty = 0; ty < h; ++ty) {
                    for (int32_t tx = 0; tx < w; ++tx) {
                        // The footprint's tiles are packed into one image with a fixed row length
                        // of 32. With 16-pixel tiles, the first texel of tile (1, 1) lands at 16 *
                        // 32 + 16 = 528.
                        const TileTexture tile = tile_texture(position(x + tx, y + ty));
                        for (int32_t py = 0; py < size; ++py) {
                            for (int32_t px = 0; px < size; ++px) {
                                uint32_t c = texel_at(tile, px, py);
                                // Only alpha is cleared, and the alpha test then drops the texel.
                                // Tiles from pixels_fn carry their own alpha, so no colour is
                                // treated as see-through there.
                                if (!s_.pixels_fn && (c == background_ || in_ground_key(c))) c &= 0x00FFFFFFu;
                                s_billboard[(ty * size + py) * kBillboardMax + tx * size + px] = c;
                            }
                        }
                    }
                }
                const float scale = s_.billboard_scale > 0.0f ? s_.billboard_scale : 1.0f;
                const float card_w = static_cast<float>(w * size) * scale;
                const float card_h = static_cast<float>(h * size) * scale;
                // The middle of the card's bottom edge: centred across the footprint, on its far
                // edge in z and 0.7 above the anchor tile's height.
                const Vec3 base{
                    (static_cast<float>(x) + static_cast<float>(w) * 0.5f) * static_cast<float>(size) + s_.origin_x,
                    s_.height_fn(map_tile(s_, x, y), x, y, s_.user) + 0.7f, static_cast<float>((y + h) * size)};
                if (s_.billboard_shadow_alpha > 0.0f)
                    draw_card_shadow(view_, base.x, 0.0f, base.z, card_w,
                                     s_.billboard_shadow_size > 0.0f ? s_.billboard_shadow_size : 0.68f,
                                     s_.billboard_shadow_alpha);
                // The camera's right axis is flattened, so the bottom edge stays level even when
                // the camera rolls, while the card rises along the camera's up axis.
                const Vec3 across = normalised({view_.right.x, 0.0f, view_.right.z}) * (card_w * 0.5f);
                const Vec3 bl = base - across, br = base + across;
                const Vec3 rise = view_.up * card_h;
                NesVoxelTexture image = plain_texture(s_billboard, w * size, h * size, kBillboardMax);
                // alpha_ref stays 0 from plain_texture, so only fully transparent texels are
                // dropped.
                image.alpha_test = 1;
                draw_quad(view_, bl + rise, br + rise, br, bl, image);
            }
        }
    }

    // Highest height_fn of the n x n block at (c0, r0), at least 0; tiles
    // outside the map do not count.
    float block_height(int64_t c0, int64_t r0, int32_t n) const {
        // A block wholly outside the map yields 0, so relief_mode treats the map's surroundings as
        // empty and draws the faces along its border.
        float high = 0.0f;
        for (int64_t r = std::max<int64_t>(r0, 0); r < std::min<int64_t>(r0 + n, s_.map_h); ++r)
            for (int64_t c = std::max<int64_t>(c0, 0); c < std::min<int64_t>(c0 + n, s_.map_w); ++c) {
                const int32_t x = static_cast<int32_t>(c), y = static_cast<int32_t>(r);
                high = std::max(high, s_.height_fn(map_tile(s_, x, y), x, y, s_.user));
            }
        return high;
    }

    void relief_mode() {
        // The block side is limited to 1 to 4 tiles; values below 2 mean single tiles.
        const int32_t n = s_.relief_block < 2 ? 1 : std::min(s_.relief_block, 4);
        for (int32_t r0 = 0; r0 < s_.map_h; r0 += n) {
            for (int32_t c0 = 0; c0 < s_.map_w; c0 += n) {
                // Height only decides whether a block exists; it does not change the block's size.
                if (block_height(c0, r0, n) <= 0.01f) continue;
                const float left = block_height(c0 - n, r0, n), right = block_height(c0 + n, r0, n);
                const float up = block_height(c0, r0 - n, n), down = block_height(c0, r0 + n, n);
                const float span = static_cast<float>(n * ts_);
                const float x0 = static_cast<float>(c0 * ts_) + s_.origin_x, x1 = x0 + span;
                // The map stands upright here, with row 0 at the top. For src_h 240, 8-pixel
                // tiles, n = 2 and r0 = 4, the block spans y from 208 down to 192 and z from -8 to
                // 8.
                const float y0 = static_cast<float>(s_.src_h - r0 * ts_), y1 = y0 - span;
                const float zf = span / 2.0f, zb = -zf;

                const TexelWindow window = relief_image(c0, r0, n);
                // At the right or bottom border the image covers just the tiles that exist, but
                // the faces keep the full span, so the image is stretched: 2 remaining tiles of a
                // 4-tile block fill all 4 tile widths.
                const int32_t image_w = to_i32(std::min(n, s_.map_w - c0) * ts_);
                const int32_t image_h = to_i32(std::min(n, s_.map_h - r0) * ts_);
                NesVoxelTexture face = plain_texture(s_relief_block, image_w, image_h, window.width);
                NesVoxelTexture lit = face, dim = face;
                lit.brightness = 0.84f;
                dim.brightness = 0.72f;
                // A side face is drawn only where the neighbouring block is empty, as it would
                // otherwise be hidden between two blocks.
                if (left <= 0.01f)
                    draw_quad(view_, {x0, y0, zf}, {x0, y0, zb}, {x0, y1, zb}, {x0, y1, zf}, face, window);
                if (right <= 0.01f)
                    draw_quad(view_, {x1, y0, zb}, {x1, y0, zf}, {x1, y1, zf}, {x1, y1, zb}, face, window);
                if (up <= 0.01f) draw_quad(view_, {x0, y0, zb}, {x1, y0, zb}, {x1, y0, zf}, {x0, y0, zf}, lit, window);
                if (down <= 0.01f)
                    draw_quad(view_, {x0, y1, zf}, {x1, y1, zf}, {x1, y1, zb}, {x0, y1, zb}, dim, window);
                // The blocks form a single layer in z, so these two faces have no neighbour to
                // hide them and are drawn without a test.
                draw_quad(view_, {x0, y0, zb}, {x0, y1, zb}, {x1, y1, zb}, {x1, y0, zb}, lit, window);
                draw_quad(view_, {x1, y0, zf}, {x1, y1, zf}, {x0, y1, zf}, {x0, y0, zf}, dim, window);
            }
        }
    }

    // Lays the block's tile textures side by side in s_relief_block and
    // returns the part that fits: rows of at most kReliefArea pixels, as many
    // as the area holds.
    TexelWindow relief_image(int32_t c0, int32_t r0, int32_t n) {
        const int64_t image_w = std::min(n, s_.map_w - c0) * ts_;
        const int64_t image_h = std::min(n, s_.map_h - r0) * ts_;
        // The width is fitted first, then as many rows as the area still holds. A 4 x 4 block of
        // 16-pixel tiles is 64 x 64, so the stride is 64 and 2048 / 64 = 32 rows are kept.
        const int32_t stride = static_cast<int32_t>(std::min<int64_t>(image_w, kReliefArea));
        const int32_t rows = static_cast<int32_t>(std::min<int64_t>(image_h, kReliefArea / stride));
        for (int64_t ty = 0; ty * ts_ < rows; ++ty) {
            for (int64_t tx = 0; tx * ts_ < stride; ++tx) {
                const TileTexture tile =
                    tile_texture(position(c0 + static_cast<int32_t>(tx), r0 + static_cast<int32_t>(ty)));
                // Ends are cut to the part that fits, so the last tile may be copied in part
                // without writing past the buffer.
                const int64_t y_end = std::min<int64_t>((ty + 1) * ts_, rows);
                const int64_t x_end = std::min<int64_t>((tx + 1) * ts_, stride);
                for (int64_t y = ty * ts_; y < y_end; ++y)
                    for (int64_t x = tx * ts_; x < x_end; ++x)
                        s_relief_block[y * stride + x] = texel_at(tile, x - tx * ts_, y - ty * ts_);
            }
        }
        return {stride, rows};
    }

    void status_rows() {
        // A negative hud_rows gives a negative count and the loop does not run.
        const int32_t rows = std::min(s_.hud_rows, s_.height);
        for (int32_t r = 0; r < rows; ++r) {
            uint32_t* row = s_.pixels + static_cast<size_t>(r) * s_.width;
            if (s_.hud_fill) std::fill(row, row + s_.width, s_.hud_fill_color);
            // Only the source columns are restored from the saved picture; outside them the fill
            // colour or the scene remains. valid() lets a negative src_w through, which would
            // become a huge size in the memcpy, hence the test.
            if (s_.src_w > 0)
                std::memcpy(row + s_.src_x, s_source + static_cast<size_t>(r) * s_.width + s_.src_x,
                            static_cast<size_t>(s_.src_w) * sizeof(uint32_t));
        }
    }
};

// Checks what the fixed buffers and the callbacks rely on. billboard_fn and pixels_fn are
// optional, but height_fn is called without a test and must be present.
bool valid(const NesVoxelScene* s) {
    if (!s || !s->pixels || !s->map || !s->height_fn) return false;
    if (s->width < 1 || s->width > kMaxWidth || s->height < 1 || s->height > kMaxHeight) return false;
    if (s->map_w < 1 || s->map_w > kMaxMapWidth || s->map_h < 1 || s->map_h > kMaxMapHeight) return false;
    // Custom tiles are stored in 8 x 8 slots, so larger ones are refused; without pixels_fn the
    // tile size has no upper limit.
    if (s->tile_size < 1 || (s->pixels_fn && s->tile_size > 8)) return false;
    if (s->src_x < 0 || s->src_y < 0) return false;
    // Summed in 64 bits so that large values cannot wrap round and pass.
    return int64_t{s->src_x} + s->src_w <= s->width && int64_t{s->src_y} + s->src_h <= s->height;
}

}  // namespace

// Does no bounds check, so x and y must lie inside the map; map_height is the variant that accepts
// outside positions.
uint8_t map_tile(const NesVoxelScene& scene, int32_t x, int32_t y) {
    const ptrdiff_t stride = scene.map_stride;
    return scene.map_column_major ? scene.map[x * stride + y] : scene.map[y * stride + x];
}

// Outside positions are answered here, so height_fn is never called with coordinates beyond the
// map.
float map_height(const NesVoxelScene& scene, int32_t x, int32_t y) {
    if (x < 0 || y < 0 || x >= scene.map_w || y >= scene.map_h) return kOutsideHeight;
    return scene.height_fn(map_tile(scene, x, y), x, y, scene.user);
}

// The mask keeps the index within 64 colours. hw_palette_init must have run before the table is
// read.
uint32_t background_colour() { return hw_palette_argb[borvik_voxel_pal[0] & 0x3F]; }

}  // namespace voxel

// Returns false before touching the picture if the scene is refused. The palette is set up ahead
// of run(), whose first step looks up the background colour.
bool nes_voxel_render(const NesVoxelScene* scene) {
    if (!voxel::valid(scene)) return false;
    hw_palette_init();
    voxel::SceneRenderer(*scene).run();
    return true;
}
