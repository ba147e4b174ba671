// File-level routines for cartridge images: describing an image without
// loading it, the default save path, path distinctness, and battery saves.
#pragma once

#include <cstddef>
#include <cstdint>

// The cartridge metadata of an image; the fifteen fields from prg_rom_size
// to console form the identity that native code is checked against.
struct ZizCartMeta {
    uint32_t prg_rom_size;
    uint32_t chr_rom_size;
    uint32_t prg_ram_size;
    uint32_t prg_nvram_size;
    uint32_t chr_ram_size;
    uint32_t chr_nvram_size;
    uint16_t mapper;
    uint8_t submapper;
    uint8_t nes2;
    uint8_t four_screen;
    uint8_t vertical;
    uint8_t battery;
    uint8_t trainer;
    uint8_t timing;
    uint8_t console;      // header byte 7 bits 0-1
    uint32_t header_len;  // 16, or 528 with a trainer; file offset of PRG ROM
};

constexpr size_t kZizSavePathSize = 1024;

// True for a consistent iNES / NES 2.0 image that is long enough; nothing is
// loaded and the machine is not touched.
bool nes_cart_image(const uint8_t* data, size_t size, ZizCartMeta* out);

// 32-bit FNV-1a over the fifteen identity words of the metadata, each taken
// as four little-endian bytes: the value native code records as its
// cartridge identity.
uint32_t ziz_cart_identity_hash(const ZizCartMeta& meta);

// The folder of the running program without a trailing separator, or "."
// when it cannot be found or does not fit.
void ziz_program_folder(char* out, size_t out_size);

// "<program folder>/saves/<image base name>.<extension>", creating the saves
// folder. False when the folder cannot be made or the path does not fit.
bool default_save_path(const char* image_path, const char* extension, char* out, size_t out_size);

// False when both paths name the same file (compared as absolute, normalised
// paths without regard to letter case) or a full path cannot be formed.
bool save_paths_distinct(const char* a, const char* b);

// Battery slot 0 (the cartridge) or 1 (the Datach EEPROM) from or to a raw
// file of exactly ziz_nvram_size(slot) bytes. A null path does nothing.
bool save_load(const char* path, int slot);
bool save_write(const char* path, int slot);
