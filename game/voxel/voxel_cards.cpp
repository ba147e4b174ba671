// Sprite cards: the OAM entries that make up one object are gathered into a
// group, painted with the NES sprite rules into a small picture, trimmed, and
// stood on the ground under the object's feet.
#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "ppu/palette.h"
#include "voxel/voxel_scene.h"

namespace voxel {
namespace {

// A card image is 2048 pixels. gather keeps a group within the 32 rows, while card_max_width may
// allow more than 64 columns, in which case paint drops the columns past the edge.
constexpr int kCardWidth = 64;
constexpr int kCardHeight = 32;
constexpr int kMaxMembers = 16;

struct Bounds {
    int32_t left, top, right, bottom;  // screen pixels, right and bottom exclusive
};

struct Sprite {
    int32_t x, y, tile, attributes;
};

Sprite oam_entry(int i) {
    return {borvik_voxel_oam[i * 4 + 3], borvik_voxel_oam[i * 4], borvik_voxel_oam[i * 4 + 1],
            borvik_voxel_oam[i * 4 + 2]};
}

// Handles the cards of one frame. run picks a seed, gather fills members_ and bounds_ around it,
// and draw_group turns those into a quad, using card_ as scratch that each painted group
// overwrites. The scene and view are held by reference and must outlive the object.
class CardBuilder {
public:
    CardBuilder(const NesVoxelScene& scene, const NesVoxelView& view)
        : s_(scene), view_(view), sprite_height_((borvik_voxel_ctrl & 0x20) ? 16 : 8) {}

    void run() {
        for (int i = 0; i < 64; ++i) {
            const int64_t top = int64_t{oam_entry(i).y} + 1;
            visible_[i] = top < 240 && s_.src_y < top + sprite_height_ && top < int64_t{s_.src_y} + s_.src_h;
            used_[i] = false;
        }
        // The camera's right vector flattened onto the ground, so the foot edge of a card stays
        // level even when the camera rolls.
        across_ = normalised({view_.right.x, 0.0f, view_.right.z});
        for (int seed = 63; seed >= 0; --seed) {
            if (!visible_[seed] || used_[seed]) continue;
            gather(seed);
            // A group refused here or by the filter below keeps its used_ marks, so its members
            // cannot come back as seeds of smaller groups.
            if (s_.group_fn &&
                !s_.group_fn(members_, count_, bounds_.left, bounds_.top, bounds_.right, bounds_.bottom, s_.user))
                continue;
            if (s_.card_filter_fn &&
                !s_.card_filter_fn(bounds_.left, bounds_.top, bounds_.right, bounds_.bottom, s_.user))
                continue;
            draw_group();
        }
    }

private:
    const NesVoxelScene& s_;
    const NesVoxelView& view_;
    const int32_t sprite_height_;
    bool visible_[64];
    bool used_[64];
    Vec3 across_;
    int32_t members_[kMaxMembers];
    int32_t count_ = 0;
    Bounds bounds_{};
    uint32_t card_[kCardWidth * kCardHeight];

    Bounds sprite_bounds(int i) const {
        const Sprite e = oam_entry(i);
        return {e.x, e.y + 1, e.x + 8, e.y + 1 + sprite_height_};
    }

    // A nonzero verdict of the callback is final. The built-in test wants entries at most 4 apart
    // in OAM, at most 9 pixels apart across, and at most 9 (8 x 8) or 17 (8 x 16) apart down, as
    // the strict limit is 8 | 2 = 10 or 16 | 2 = 18.
    bool joins(int32_t member, int32_t candidate) const {
        if (s_.connect_fn) {
            const int32_t verdict = s_.connect_fn(member, candidate, s_.user);
            if (verdict != 0) return verdict > 0;
        }
        const Sprite m = oam_entry(member), c = oam_entry(candidate);
        return std::abs(candidate - member) <= 4 && std::abs(c.x - m.x) <= 9 &&
               std::abs(c.y - m.y) < (sprite_height_ | 2);
    }

    // Grows the group breadth first: members_ is also the queue, and k visits entries appended
    // while the loop runs, so a chain of neighbours joins even when its ends are far apart.
    void gather(int seed) {
        const int32_t max_width = s_.card_max_width > 0 ? s_.card_max_width : 32;
        members_[0] = seed;
        count_ = 1;
        used_[seed] = true;
        bounds_ = sprite_bounds(seed);
        for (int k = 0; k < count_ && count_ < kMaxMembers; ++k) {
            for (int j = 63; j >= 0 && count_ < kMaxMembers; --j) {
                if (!visible_[j] || used_[j] || !joins(members_[k], j)) continue;
                const Bounds b = sprite_bounds(j);
                const Bounds grown{std::min(bounds_.left, b.left), std::min(bounds_.top, b.top),
                                   std::max(bounds_.right, b.right), std::max(bounds_.bottom, b.bottom)};
                // A candidate that would make the group too large stays unused and becomes a seed
                // later. With the width limit at 32, sprites at x 100, 108, 116 and 124 fill the
                // group (100 to 132) and one at 132 is left out.
                if (grown.right - grown.left > max_width || grown.bottom - grown.top > kCardHeight) continue;
                used_[j] = true;
                members_[count_++] = j;
                bounds_ = grown;
            }
        }
    }

    // Paints the members, lower OAM indices on top; pixels beyond the card
    // image are dropped.
    void paint() {
        std::fill(std::begin(card_), std::end(card_), 0u);
        bool member[64] = {};
        // Flags by OAM index let the loop below paint in OAM order, whatever order gather found
        // the members in.
        for (int k = 0; k < count_; ++k) member[members_[k]] = true;
        for (int i = 63; i >= 0; --i) {
            if (!member[i]) continue;
            const Sprite e = oam_entry(i);
            int32_t tile = e.tile, table = (borvik_voxel_ctrl & 0x08) ? 0x1000 : 0;
            // In 8 x 16 mode bit 0 of the tile picks the pattern table and the even tile is the
            // upper half. Tile 0x25, row 10, reads 0x1000 + (1 + 0x24) * 16 + 2 = 0x1252, with the
            // high plane 8 bytes on.
            if (sprite_height_ == 16) {
                tile = e.tile & 0xFE;
                table = (e.tile & 1) * 0x1000;
            }
            // Sprite palettes fill the upper 16 bytes of palette RAM, four entries each.
            const int32_t palette = 16 + (e.attributes & 3) * 4;
            for (int32_t k = 0; k < sprite_height_; ++k) {
                // The vertical flip mirrors the full sprite height, so an 8 x 16 sprite also swaps
                // its two tiles.
                const int32_t row = (e.attributes & 0x80) ? sprite_height_ - 1 - k : k;
                const int32_t address = table + (row / 8 + tile) * 16 + (row & 7);
                const uint8_t low = borvik_voxel_chr[address], high = borvik_voxel_chr[address + 8];
                const int32_t iy = e.y + 1 - bounds_.top + k;
                for (int32_t c = 0; c < 8; ++c) {
                    const int bit = (e.attributes & 0x40) ? c : 7 - c;
                    const int value = ((high >> bit) & 1) << 1 | ((low >> bit) & 1);
                    const int32_t ix = e.x - bounds_.left + c;
                    // Value 0 is transparent and leaves what a higher index painted. Only the
                    // upper limits need a test, since bounds_ starts at the leftmost and topmost
                    // member.
                    if (value == 0 || ix >= kCardWidth || iy >= kCardHeight) continue;
                    card_[iy * kCardWidth + ix] = hw_palette_argb[borvik_voxel_pal[palette + value] & 0x3F];
                }
            }
        }
    }

    // The bounds of the painted pixels, or false when there are none.
    bool trim(Bounds* out) const {
        int32_t left = kCardWidth, top = kCardHeight, right = 0, bottom = 0;
        for (int32_t y = 0; y < kCardHeight; ++y)
            for (int32_t x = 0; x < kCardWidth; ++x)
                if (card_[y * kCardWidth + x] >> 24) {
                    left = std::min(left, x);
                    right = std::max(right, x + 1);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y + 1);
                }
        // A painted pixel makes right at least 1, so 0 means an empty image.
        if (right == 0) return false;
        *out = {bounds_.left + left, bounds_.top + top, bounds_.left + right, bounds_.top + bottom};
        return true;
    }

    void draw_group() {
        paint();
        Bounds card;
        if (!trim(&card)) return;
        if (s_.card_rows_fn) {
            const int32_t rows = s_.card_rows_fn(members_, count_, s_.user);
            // Rows are cut from the top, so the feet and the foot point stay where they were.
            if (rows > 0 && rows < card.bottom - card.top) card.top = card.bottom - rows;
        }
        if (s_.card_clip) {
            card.left = std::max(card.left, 0);
            card.top = std::max(card.top, s_.src_y);
            card.right = std::min(card.right, s_.src_w);
            card.bottom = static_cast<int32_t>(std::min<int64_t>(card.bottom, int64_t{s_.src_y} + s_.src_h));
            if (card.left >= card.right || card.top >= card.bottom) return;
        }

        // Foot point.
        const float cx = static_cast<float>(card.left + card.right) * 0.5f;
        float ground, x, z;
        if (s_.relief == 1) {
            // In relief mode the picture stands upright, so the ground height is the distance from
            // the card's bottom to the bottom of the source: src_y 32, src_h 192 and bottom 200
            // give 24.
            ground = static_cast<float>(int64_t{s_.src_y} + s_.src_h - card.bottom);
            x = cx + s_.foot_dx;
            z = s_.foot_dz;
        } else {
            const int32_t fz = card.bottom - s_.src_y;
            // In tile mode the foot row is the depth into the map and must lie in 0..src_h - 1.
            // The bottom is exclusive, so a card ending exactly at src_y + src_h is not drawn.
            if (fz < 0 || fz >= s_.src_h) return;
            const int32_t column = clamp_to_int(s_.foot_dx + cx, INT32_MIN, INT32_MAX) / s_.tile_size;
            const int32_t row = clamp_to_int(s_.foot_dz + static_cast<float>(fz), INT32_MIN, INT32_MAX) / s_.tile_size;
            float height = map_height(s_, column, row);
            if (s_.ground_fn) height = s_.ground_fn(card.left, card.top, card.right, card.bottom, height, s_.user);
            // A negative height, from the map or from ground_fn, counts as level ground.
            ground = std::max(height, 0.0f);
            x = cx + s_.foot_dx;
            z = static_cast<float>(fz) + s_.foot_dz;
        }
        // The shadow stays at the unpulled foot point; only the card moves towards the eye.
        const float foot_x = x, foot_z = z;
        if (s_.card_pull > 0.0f) {
            const Vec3 towards = normalised({view_.eye.x - x, 0.0f, view_.eye.z - z});
            x += s_.card_pull * towards.x;
            z += s_.card_pull * towards.z;
        }

        const float scale = s_.card_scale > 0.0f ? s_.card_scale : 1.0f;
        float card_w = static_cast<float>(card.right - card.left) * scale;
        float card_h = static_cast<float>(card.bottom - card.top) * scale;
        // The lift of 0.2 puts the card's foot above its shadow, which lies 0.08 over the same
        // ground.
        const Vec3 base{x, ground + 0.2f, z};
        if (s_.card_keep_size) {
            // Scaling by depth / focal cancels the perspective. At depth 300 and focal 200 a 16
            // unit card becomes 24 units, which project to 24 * 200 / 300 = 16 pixels.
            const float k = dot(base - view_.eye, view_.forward) / view_.focal;
            if (k > 0.0f) {
                card_w *= k;
                card_h *= k;
            }
        }

        // Drawn before the card, so that the card covers it. The width already includes the
        // scaling above.
        if (s_.shadow_fn) {
            const float strength = s_.shadow_fn(card.left, card.top, card.right, card.bottom, s_.user);
            if (strength > 0.0f)
                draw_card_shadow(view_, foot_x, ground, foot_z, card_w, s_.shadow_size > 0.0f ? s_.shadow_size : 0.62f,
                                 strength * (s_.shadow_alpha > 0.0f ? s_.shadow_alpha : 0.38f));
        }

        const Vec3 up = s_.card_face_camera ? view_.up : Vec3{0.0f, 1.0f, 0.0f};
        const Vec3 half = across_ * (card_w * 0.5f);
        const Vec3 bl = base - half, br = base + half;
        const Vec3 rise = up * card_h;
        // Points straight into card_ at the trimmed corner, with the full image width as stride,
        // so trimming and clipping need no copy.
        NesVoxelTexture texture =
            plain_texture(card_ + (card.top - bounds_.top) * kCardWidth + (card.left - bounds_.left),
                          card.right - card.left, card.bottom - card.top, kCardWidth);
        texture.alpha_test = 1;
        // An overlay card ignores the depth buffer and claims pixels in the coverage mask, so the
        // first overlay drawn at a pixel stays in front of later ones.
        texture.overlay = s_.overlay_fn && s_.overlay_fn(card.left, card.top, card.right, card.bottom, s_.user);
        // The corners go clockwise from the top left, the order in which draw_quad hands out
        // texture coordinates.
        draw_quad(view_, bl + rise, br + rise, br, bl, texture);
    }
};

}  // namespace

void draw_sprite_cards(const NesVoxelScene& scene, const NesVoxelView& view) { CardBuilder(scene, view).run(); }

}  // namespace voxel
