// Decoding of the launcher's image files (PNG, JPEG, TGA) into 8-bit RGBA
// pixels, also used by the in-game menu for its artwork.
#pragma once

#include <cstdint>

// Pixels of the file, width x height x 4 bytes, rows top to bottom, R G B A;
// null for a null or empty path or a file that cannot be opened or decoded.
// Width and height are stored through the pointers that are not null. The
// caller frees the pixels with launcher_image_free.
uint8_t* launcher_image_load_rgba(const char* path, int* out_width, int* out_height);

// Frees pixels from launcher_image_load_rgba; null is ignored.
void launcher_image_free(uint8_t* pixels);
