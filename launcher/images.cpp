// The image decoder: a private copy of stb_image with only its PNG, JPEG, TGA
// and BMP readers (the in-game menu's artwork is BMP), every image converted
// to four 8-bit channels (16-bit PNG samples keep their high byte).
#include "launcher/images.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_TGA
#define STBI_ONLY_BMP
#include <stb_image.h>

uint8_t* launcher_image_load_rgba(const char* path, int* out_width, int* out_height) {
    if (!path || !path[0]) return nullptr;
    int width = 0, height = 0, channels = 0;
    stbi_uc* pixels = stbi_load(path, &width, &height, &channels, 4);
    if (!pixels) return nullptr;
    if (width <= 0 || height <= 0) {
        stbi_image_free(pixels);
        return nullptr;
    }
    if (out_width) *out_width = width;
    if (out_height) *out_height = height;
    return pixels;
}

void launcher_image_free(uint8_t* pixels) {
    if (pixels) stbi_image_free(pixels);
}
