// Presentation of the picture at the current width, and read-only queries
// and drawing helpers over the PPU's state for composing wider pictures.
#pragma once

#include <cstdint>

// Paints the whole width x height canvas (already opaque black) and returns
// nonzero, or returns 0 to have the stock frame pillarboxed at x0.
using ZizCompositorFn = int (*)(uint32_t* canvas, int width, int height, int x0, const uint32_t* stock_argb,
                                void* user);

struct ZizRenderStats {
    uint64_t composed;
    uint64_t pillarboxed;
    uint64_t native;
};

void ziz_render_set_compositor(ZizCompositorFn fn, void* user);
bool ziz_render_has_compositor();
void ziz_render_set_margins(int left, int right);
void ziz_render_frame_done();
void ziz_render_stats(ZizRenderStats* out);
// The picture to show, owned by the render service; rows packed at *width.
const uint32_t* ziz_render_present(int* width, int* height);

// Per-line state of the last frame; lines are clamped to 0-239.
int ziz_render_line_scroll_x(int line);
int ziz_render_line_scroll_y(int line);
int ziz_render_line_bg_table(int line);
int ziz_render_line_sprite_table(int line);
int ziz_render_line_sprite16(int line);
int ziz_render_line_mask(int line);
const uint8_t* ziz_render_oam();
uint8_t ziz_render_chr(uint16_t address);
uint8_t ziz_render_nametable(uint16_t address);
uint8_t ziz_render_palette(int i);
uint32_t ziz_render_color(int i);

// Tile flags.
enum : uint32_t { kZizTileFlipH = 1, kZizTileFlipV = 2, kZizTileBehind = 4 };

void ziz_render_tile(uint32_t* canvas, int width, int height, int x, int y, uint32_t pattern, uint32_t palette,
                     uint32_t flags, const uint8_t* behind, uint8_t* covered);

// Called per sprite with *x = x_offset + OAM X; may move the sprite, or
// return 0 to skip it.
using ZizSpriteFn = int (*)(uint32_t index, uint8_t x_oam, int first_line, int* x, void* user);

void ziz_render_sprites(uint32_t* canvas, int width, int height, int x_offset, const uint8_t* behind,
                        ZizSpriteFn callback, void* user);

// Drops the compositor and margins and forgets the last picture; for test
// fixtures.
void ziz_render_reset();
