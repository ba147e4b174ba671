// Software voxel renderer: turns a flat NES picture and its tile map into a
// 3D view drawn into the same ARGB buffer, with the OAM sprites standing as
// cards. Also a small immediate-mode interface for textured triangles drawn
// with the same rasteriser. No graphics interface, no allocation per frame;
// everything runs on one thread and is not re-entrant.
#pragma once

#include <cstddef>
#include <cstdint>

// A flat picture with its tile map, the camera and the options of one render.
// Callbacks all receive `user` last and must answer the same way every time
// they are asked about the same tile within one call.
struct NesVoxelScene {
    uint32_t* pixels;                    // ARGB, `width` per row: the flat picture in, the 3D view out
    int32_t width;                       // 1..1024
    int32_t height;                      // 1..480
    int32_t src_x, src_y, src_w, src_h;  // rectangle of the picture the map covers
    const uint8_t* map;                  // tile ids
    int32_t map_w;                       // 1..64
    int32_t map_h;                       // 1..60
    int32_t map_stride;                  // bytes from one row (column, when column-major) to the next
    int32_t map_column_major;            // 0: tile (x, y) at y * stride + x; else at x * stride + y
    int32_t tile_size;                   // pixels per tile side; at most 8 with pixels_fn
    float (*height_fn)(uint8_t tile, int32_t x, int32_t y, void* user);
    int32_t relief;        // 1: relief mode (the picture stands upright as blocks); else tile mode
    int32_t relief_block;  // tiles per relief block side, 1..4
    float origin_x;        // world x of the map's left edge
    // Optional: 8 rows of a tile's pixels at the given stride (always 8).
    void (*pixels_fn)(uint32_t* out, int32_t stride, uint8_t tile, int32_t x, int32_t y, void* user);
    // Optional: > 0 the tile anchors a billboard of width x height tiles (both
    // preset to 1), 0 an ordinary tile, < 0 ground only.
    int32_t (*billboard_fn)(uint8_t tile, int32_t x, int32_t y, int32_t* width_tiles, int32_t* height_tiles,
                            void* user);
    float billboard_scale;         // <= 0: 1
    float billboard_shadow_size;   // <= 0: 0.68
    float billboard_shadow_alpha;  // <= 0: no shadow
    void* user;
    float pitch, yaw, roll;  // degrees
    float distance;          // eye distance from the target; <= 1: 285
    int32_t has_target;
    float target_x, target_z;  // look-at point on the ground plane
    int32_t has_eye;
    float eye[3];
    float look_at[3];
    float focal;    // fraction of the width; <= 0.05: 0.92
    float horizon;  // projection centre row as a fraction of the height; outside (0.05, 0.95): 0.59

    // Sprite cards. Bounds are NES screen pixels, right and bottom exclusive;
    // members are OAM indices.
    float card_scale;          // world units per card pixel; <= 0: 1
    int32_t card_max_width;    // widest group in pixels; <= 0: 32
    int32_t card_face_camera;  // cards lean with the camera's up instead of standing straight
    int32_t card_keep_size;    // cards scale with their depth
    int32_t card_clip;         // card bounds clipped to the source rectangle
    float card_pull;           // > 0: cards move this far towards the eye on the ground plane
    float foot_dx, foot_dz;    // added to a card's foot point
    float (*ground_fn)(int32_t left, int32_t top, int32_t right, int32_t bottom, float height, void* user);
    int32_t (*card_rows_fn)(const int32_t* members, int32_t count, void* user);
    int32_t (*card_filter_fn)(int32_t left, int32_t top, int32_t right, int32_t bottom, void* user);
    float (*shadow_fn)(int32_t left, int32_t top, int32_t right, int32_t bottom, void* user);
    float shadow_size;   // <= 0: 0.62
    float shadow_alpha;  // <= 0: 0.38
    int32_t (*overlay_fn)(int32_t left, int32_t top, int32_t right, int32_t bottom, void* user);

    int32_t sprites;   // nonzero: draw the sprite cards
    int32_t hud_rows;  // top rows copied back from the flat picture
    int32_t hud_fill;  // fill those rows with hud_fill_color first
    uint32_t hud_fill_color;
    uint32_t sky_top, sky_bottom;  // 0: 0xFF8CC8F0 and 0xFFE8F4D8
    // < 0 never joins the two OAM entries, > 0 always, 0 the built-in test.
    int32_t (*connect_fn)(int32_t member, int32_t candidate, void* user);
    // 0 drops the group.
    int32_t (*group_fn)(const int32_t* members, int32_t count, int32_t left, int32_t top, int32_t right, int32_t bottom,
                        void* user);
};

static_assert(offsetof(NesVoxelScene, width) == 8);
static_assert(offsetof(NesVoxelScene, map) == 32);
static_assert(offsetof(NesVoxelScene, height_fn) == 64);
static_assert(offsetof(NesVoxelScene, pixels_fn) == 88);
static_assert(offsetof(NesVoxelScene, billboard_scale) == 104);
static_assert(offsetof(NesVoxelScene, user) == 120);
static_assert(offsetof(NesVoxelScene, has_eye) == 156);
static_assert(offsetof(NesVoxelScene, horizon) == 188);
static_assert(offsetof(NesVoxelScene, card_scale) == 192);
static_assert(offsetof(NesVoxelScene, ground_fn) == 224);
static_assert(offsetof(NesVoxelScene, shadow_size) == 256);
static_assert(offsetof(NesVoxelScene, overlay_fn) == 264);
static_assert(offsetof(NesVoxelScene, sprites) == 272);
static_assert(offsetof(NesVoxelScene, sky_bottom) == 292);
static_assert(offsetof(NesVoxelScene, connect_fn) == 296);
static_assert(sizeof(NesVoxelScene) == 312);

// A look-at camera of the mesh interface.
struct NesVoxelCamera {
    float eye[3];
    float look_at[3];
    float focal;    // fraction of the buffer width; <= 0.05: 0.92
    float horizon;  // projection centre row as a fraction of the height; outside (0.05, 0.95): 0.59
};
static_assert(sizeof(NesVoxelCamera) == 32);

// A world-space vertex with texel coordinates (not normalised).
struct NesVoxelVertex {
    float x, y, z;
    float u, v;
};
static_assert(sizeof(NesVoxelVertex) == 20);

// Renders the scene into its pixels. False, with the buffer untouched, when
// the scene is refused.
bool nes_voxel_render(const NesVoxelScene* scene);

// Immediate-mode triangles. begin returns 1 and starts a pass over the buffer
// (which is drawn over, not cleared), or 0 on bad arguments; binds and
// triangles outside a pass do nothing; the tint may be set at any time and is
// copied into every later bind (begin clears it).
int nes_voxel_mesh_begin(uint32_t* pixels, int32_t width, int32_t height, const NesVoxelCamera* camera);
void nes_voxel_mesh_bind_texture(const uint32_t* texels, int32_t width, int32_t height, int32_t stride,
                                 float brightness, int32_t alpha_test);
void nes_voxel_mesh_bind_texture_bilinear(const uint32_t* texels, int32_t width, int32_t height, int32_t stride,
                                          float brightness, int32_t alpha_test);
// Bilinear, drawn at most once per pixel until the next overlay bind, past
// the depth buffer; texels with alpha <= alpha_ref are dropped.
void nes_voxel_mesh_bind_texture_bilinear_overlay(const uint32_t* texels, int32_t width, int32_t height, int32_t stride,
                                                  float brightness, int32_t alpha_ref);
void nes_voxel_mesh_set_color_overlay(uint32_t argb);
void nes_voxel_mesh_triangle(const NesVoxelVertex* a, const NesVoxelVertex* b, const NesVoxelVertex* c);
void nes_voxel_mesh_end();

// The PPU state the sprite cards and the background colour are drawn from,
// filled by the caller before nes_voxel_render.
extern uint8_t borvik_voxel_ctrl;       // bit 5: 8 x 16 sprites; bit 3: 8 x 8 sprites at 0x1000
extern uint8_t borvik_voxel_oam[256];   // 64 entries of Y, tile, attributes, X
extern uint8_t borvik_voxel_pal[32];    // palette RAM
extern uint8_t borvik_voxel_chr[8192];  // pattern tables
