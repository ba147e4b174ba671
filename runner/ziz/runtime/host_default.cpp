// The host extras and display forms of a program without a game layer.
#include "runtime/host_display.h"
#include "runtime/host_extras.h"

const ZizHostExtras* ziz_host_extras() { return nullptr; }

int borvik_bezel_enabled = 0;

SDL_Texture* borvik_filter_texture(SDL_Renderer*, const uint32_t*, int, int, int* scale) {
    if (scale) *scale = 1;
    return nullptr;
}

void borvik_display_release() {}

int borvik_bezel_active() { return 0; }

int borvik_motion_active() { return 0; }

void borvik_motion_reset() {}

void borvik_motion_draw(SDL_Renderer*, const uint32_t*, int, int, float) {}
