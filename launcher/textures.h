// Launcher image files as OpenGL textures (the window's context must be
// current), optionally with a colour key that makes the background of
// old-style art transparent.
#pragma once

#include <cstdint>

struct LauncherTexture {
    uint32_t id;  // 0: no texture
    int32_t width, height;
};

LauncherTexture launcher_texture_load(const char* path);
// The colour of the top-left pixel, within the tolerance on each of red,
// green and blue, becomes transparent; a tolerance below 1 is exact.
LauncherTexture launcher_texture_load_colorkey(const char* path, int tolerance);
void launcher_texture_free(LauncherTexture* texture);

// The colour key on RGBA pixels in memory; tolerance -1 leaves them alone.
void launcher_apply_colorkey(uint8_t* rgba, int width, int height, int tolerance);
