// The stages of the iNES / NES 2.0 loader, exposed for the loader's tests and
// for readers that describe an image without loading it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cart/hw_cart.h"

// A correction for a known dump, identified by the CRC-32 of PRG+CHR ROM.
struct ZizKnownDump {
    uint32_t crc;
    uint16_t mapper;
    uint16_t header_mapper;
    uint8_t submapper;
    uint8_t mirroring;  // 0 keep, 1 horizontal, 2 vertical
    uint8_t sizes;      // 1: prg_ram / prg_nvram and battery replace the header's
    uint8_t reserved0;
    uint16_t prg_ram;
    uint16_t prg_nvram;
    uint32_t reserved1;
};
static_assert(sizeof(ZizKnownDump) == 20);
static_assert(offsetof(ZizKnownDump, prg_ram) == 12);

extern const ZizKnownDump* const nes_known_dumps;
extern const size_t nes_known_dumps_count;

// The loader with an explicit correction table (nes_known_dumps by default).
bool ziz_load_ines_with(const uint8_t* data, size_t size, const ZizKnownDump* dumps, size_t dump_count);

struct ZizInesInfo {
    ZizCartHeader header;  // decoded fields, defaults, then corrections
    uint8_t console;       // header byte 7 bits 0-1
    const ZizKnownDump* match;  // the known-dump row applied, or null
};

// Magic, header fields and the iNES 1 RAM / CHR-RAM defaults per board.
// False for null or short data, a bad magic or an oversize exponent size.
bool ziz_ines_read_header(const uint8_t* data, size_t size, ZizInesInfo& out);

// ziz_ines_read_header, then the minimum PRG size and the file length
// checks, the known-dump lookup and the per-board fixes.
bool ziz_ines_describe(const uint8_t* data, size_t size, const ZizKnownDump* dumps, size_t dump_count,
                       ZizInesInfo& out);

// Console type, timing, RAM totals, the CHR rule and the per-board limits.
// Whether the board is built at all is asked separately (hw_cart_supports).
bool ziz_ines_acceptable(const ZizInesInfo& info);

// First row of the table with this CRC whose mapper or header mapper is the
// given one; null when none.
const ZizKnownDump* ziz_known_dump_find(const ZizKnownDump* dumps, size_t dump_count, uint32_t crc,
                                        uint32_t header_mapper);
