// The disk branch of start-up: the BIOS, the image, the save paths, the
// fixed Disk System description and the fast-load plan.
#pragma once

#include <cstdint>
#include <vector>

#include "harness/options.h"
#include "runtime/cart_files.h"

// What the window's start-up handed over: its layer of the fast-load request
// and the BIOS path of config.ini (both unset on headless runs).
struct ZizDiskWindowLayer {
    int8_t hle_pair[2] = {-1, -1};
    const char* config_bios = nullptr;
    // Shows the BIOS refusal in a window (window runs only).
    bool (*error_box)(const char* title, const char* message) = nullptr;
};

// True when the bytes are taken as a disk image (and not as a cartridge).
// *cart tells whether they decode as a cartridge, whose fields then go to
// *meta (left alone otherwise).
bool disk_image_chosen(const std::vector<uint8_t>& image, const char* path, bool* cart, ZizCartMeta* meta);

// Loads the disk with its BIOS and fills *meta with the Disk System
// description, then opens the disk save. Returns -1 to go on, else the exit
// status after a message.
int start_disk(const ZizOptions& o, const std::vector<uint8_t>& image, const ZizDiskWindowLayer& window,
               ZizCartMeta* meta);
