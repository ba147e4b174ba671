// Texture loading through the launcher's image decoder.
#include "launcher/textures.h"

#include <SDL_opengl.h>

#include <cstdlib>

#include "launcher/images.h"

namespace {

// Decodes, keys and uploads one image. The caller's GL context must be current, and the returned
// id belongs to the caller until launcher_texture_free.
LauncherTexture load(const char* path, int tolerance) {
    LauncherTexture t{};
    int w = 0, h = 0;
    uint8_t* pixels = launcher_image_load_rgba(path, &w, &h);
    // A failed decode returns the zeroed struct, whose id 0 means no texture.
    if (!pixels) return t;
    // Keying must come before the upload, since it edits the pixels in memory; tolerance -1 skips
    // it.
    launcher_apply_colorkey(pixels, w, h, tolerance);
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    glBindTexture(GL_TEXTURE_2D, 0);
    launcher_image_free(pixels);
    t.id = id;
    t.width = w;
    t.height = h;
    return t;
}

}  // namespace

void launcher_apply_colorkey(uint8_t* rgba, int width, int height, int tolerance) {
    if (!rgba || tolerance < 0 || width <= 0 || height <= 0) return;
    // The key is copied out first, because the loop also rewrites pixel 0.
    const int kr = rgba[0], kg = rgba[1], kb = rgba[2];
    const size_t count = size_t(width) * size_t(height);
    for (size_t i = 0; i < count; ++i) {
        uint8_t* px = rgba + 4 * i;
        // With key red 100 and tolerance 8, reds 92 to 108 match; all three channels must match.
        // Only alpha changes.
        if (std::abs(px[0] - kr) <= tolerance && std::abs(px[1] - kg) <= tolerance && std::abs(px[2] - kb) <= tolerance)
            px[3] = 0;
    }
}

LauncherTexture launcher_texture_load(const char* path) { return load(path, -1); }

LauncherTexture launcher_texture_load_colorkey(const char* path, int tolerance) {
    // Clamping to 0 keeps a negative tolerance from switching the key off.
    return load(path, tolerance < 1 ? 0 : tolerance);
}

void launcher_texture_free(LauncherTexture* t) {
    if (!t || !t->id) return;
    const GLuint id = t->id;
    glDeleteTextures(1, &id);
    // Clearing the id makes a second call do nothing.
    t->id = 0;
}
