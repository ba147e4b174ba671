// What the window asks of the game layer while it shows a picture: a display
// filter, the bezel and motion effects. The game layer defines these; a
// program without one links the generic forms of the default host library,
// which filter nothing and show no bezel or motion.
#pragma once

#include <cstdint>

struct SDL_Renderer;
struct SDL_Texture;

// A texture of the filtered picture, or null to show the picture as it is.
// *scale is the texture's size multiple: always written, 1 unless a texture
// comes back.
SDL_Texture* borvik_filter_texture(SDL_Renderer* renderer, const uint32_t* pixels, int width, int height, int* scale);
// Destroys the textures the display calls made and keeps no pointer to them;
// the window calls it before it destroys the renderer that made them.
void borvik_display_release();

// Nonzero while the picture is drawn inside the bezel artwork.
int borvik_bezel_active();
// The bezel setting itself; the window reads it after drawing.
extern int borvik_bezel_enabled;

int borvik_motion_active();
void borvik_motion_reset();
void borvik_motion_draw(SDL_Renderer* renderer, const uint32_t* pixels, int width, int height, float alpha);
