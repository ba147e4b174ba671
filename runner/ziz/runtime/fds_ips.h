// Disk saves as IPS patches against the plain disk image, in the form other
// emulators keep them: applying a patch, taking one over at start, and
// writing one beside the disk save.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "cart/fds.h"

// Applies an IPS patch to the image. With a null out it only measures
// (*out_size); else out must hold the full patched image. Returns 1 or 0.
int nes_fds_ips_apply(const uint8_t* patch, size_t patch_size, const uint8_t* image, size_t image_size, uint8_t* out,
                      size_t out_capacity, size_t* out_size);

// The differences between two images of one size as an IPS patch.
std::vector<uint8_t> nes_fds_ips_diff(const uint8_t* original, const uint8_t* patched, size_t size);

// The plain image of the loaded media: the header when the image had one,
// then every side's blocks without gaps or check bytes, 65500 bytes a side.
// *cut is set when a side's blocks did not fit.
std::vector<uint8_t> fds_plain_image(const ZizFdsImage& loaded, bool* cut);

// Takes the patch at path over into the loaded media (the image as
// loaded is the base). *replaced gets the number of sides it changed.
bool fds_ips_import(const char* path, const ZizFdsImage& loaded, const ZizFdsOptions& options, uint32_t* replaced,
                    size_t* patch_size);
// Writes the loaded media as a patch against the image as loaded.
bool fds_ips_export(const char* path, const ZizFdsImage& loaded);
