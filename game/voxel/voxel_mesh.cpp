// Immediate-mode textured triangles over the voxel rasteriser. Shares the
// depth buffer and the overlay coverage mask with the scene renderer.
#include <algorithm>

#include "voxel/voxel_raster.h"

namespace voxel {
namespace {

// True between a successful begin and the end; binding and drawing check it first.
bool s_mesh_active = false;
// Serves only as the draw target: begin fills in the pixels and the size and leaves the rest zero.
NesVoxelScene s_mesh_scene;
NesVoxelView s_mesh_ctx;
NesVoxelTexture s_mesh_texture;
uint32_t s_mesh_color_overlay = 0;

// Replaces the whole texture state and copies the current tint into it. The texel pointer is kept,
// not the texels, so the caller's buffer must stay valid until the last triangle that uses it.
void bind(const uint32_t* texels, int32_t width, int32_t height, int32_t stride, float brightness, int32_t alpha_test,
          int32_t overlay, int32_t bilinear, int32_t alpha_ref) {
    if (!s_mesh_active) return;
    s_mesh_texture = NesVoxelTexture{texels,     width,   height,   stride,    brightness,
                                     alpha_test, overlay, bilinear, alpha_ref, s_mesh_color_overlay};
}

}  // namespace
}  // namespace voxel

using namespace voxel;

int nes_voxel_mesh_begin(uint32_t* pixels, int32_t width, int32_t height, const NesVoxelCamera* camera) {
    // Cleared before the checks, so a refused begin also ends a pass that was still open.
    s_mesh_active = false;
    if (!pixels || !camera || width < 1 || width > kMaxWidth || height < 1 || height > kMaxHeight) return 0;
    s_mesh_scene = NesVoxelScene{};
    s_mesh_scene.pixels = pixels;
    s_mesh_scene.width = width;
    s_mesh_scene.height = height;
    s_mesh_ctx = NesVoxelView{};
    s_mesh_ctx.surface = &s_mesh_scene;
    // The buffer holds inverse depth, so 0 is infinitely far and any projected point passes. This
    // wipes depth left by an earlier scene render; its size limit is why width and height are
    // checked above.
    std::fill(s_depth, s_depth + static_cast<size_t>(width) * static_cast<size_t>(height), 0.0f);
    build_camera_basis(&s_mesh_ctx, {camera->eye[0], camera->eye[1], camera->eye[2]},
                       {camera->look_at[0], camera->look_at[1], camera->look_at[2]}, 0.0f);
    // The focal length is in pixels: a 256 wide buffer with the default 0.92 gives 235.52.
    s_mesh_ctx.focal = static_cast<float>(width) * (camera->focal > 0.05f ? camera->focal : 0.92f);
    s_mesh_ctx.centre_x = static_cast<float>(width) * 0.5f;
    s_mesh_ctx.centre_y =
        static_cast<float>(height) * (camera->horizon > 0.05f && camera->horizon < 0.95f ? camera->horizon : 0.59f);
    // With null pixels in the texture, triangles sent before the first bind are skipped.
    s_mesh_texture = NesVoxelTexture{};
    s_mesh_color_overlay = 0;
    s_mesh_active = true;
    return 1;
}

void nes_voxel_mesh_bind_texture(const uint32_t* texels, int32_t width, int32_t height, int32_t stride,
                                 float brightness, int32_t alpha_test) {
    bind(texels, width, height, stride, brightness, alpha_test, 0, 0, 0);
}

void nes_voxel_mesh_bind_texture_bilinear(const uint32_t* texels, int32_t width, int32_t height, int32_t stride,
                                          float brightness, int32_t alpha_test) {
    bind(texels, width, height, stride, brightness, alpha_test, 0, 1, 0);
}

void nes_voxel_mesh_bind_texture_bilinear_overlay(const uint32_t* texels, int32_t width, int32_t height, int32_t stride,
                                                  float brightness, int32_t alpha_ref) {
    if (!s_mesh_active) return;
    bind(texels, width, height, stride, brightness, 1, 1, 1, std::max(alpha_ref, 0));
    // Each overlay bind starts a new layer, even with the same texture: its triangles may cover
    // earlier overlays but not each other.
    std::fill(s_overlay_coverage,
              s_overlay_coverage + static_cast<size_t>(s_mesh_scene.width) * static_cast<size_t>(s_mesh_scene.height),
              uint8_t{0});
}

void nes_voxel_mesh_set_color_overlay(uint32_t argb) {
    s_mesh_color_overlay = argb;
    // The bound texture takes the new tint at once, so it can change between triangles without
    // another bind.
    if (s_mesh_active) s_mesh_texture.tint = argb;
}

void nes_voxel_mesh_triangle(const NesVoxelVertex* a, const NesVoxelVertex* b, const NesVoxelVertex* c) {
    if (!s_mesh_active || !s_mesh_texture.pixels || !a || !b || !c) return;
    NesVoxelScreenVertex screen[3];
    const NesVoxelVertex* corners[3] = {a, b, c};
    for (int i = 0; i < 3; ++i) {
        // There is no clipping at the near plane: one corner less than 1 unit in front of the eye
        // drops the whole triangle.
        if (!project(s_mesh_ctx, {corners[i]->x, corners[i]->y, corners[i]->z}, &screen[i])) return;
        // project leaves u and v unset, and draw_triangle rejects values that are not finite, so
        // both must be filled in here.
        screen[i].u = corners[i]->u;
        screen[i].v = corners[i]->v;
    }
    draw_triangle(&s_mesh_scene, screen[0], screen[1], screen[2], s_mesh_texture);
}

void nes_voxel_mesh_end() { s_mesh_active = false; }
