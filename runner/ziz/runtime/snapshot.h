// In-memory copies of everything an isolated 6502 call can change, so the
// machine can be put back bit for bit. A snapshot belongs to the machine
// configuration (board, CHR RAM size, Disk System) it was created for.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cart/hw_cart.h"
#include "machine/cpu.h"
#include "machine/hw_bus.h"
#include "ppu/ppu.h"

struct ZizSnapshot {
    ZizCpu cpu;
    ZizHw hw;
    ZizCart* cart;
    uint8_t* chr_ram;
    uint8_t* apu;
    uint8_t* media;
    uint8_t* hle;
    uint8_t* sound;
    uint8_t* validity;
    size_t chr_ram_len;
    size_t apu_len;
    size_t media_len;
    size_t hle_len;
    size_t sound_len;
    size_t validity_len;
    ZizPpu ppu;
    uint64_t ramview_stats[7];
    uint8_t ram_code_dirty;
    uint8_t frame_done;
    uint8_t observe_hit;
    uint8_t frame_end_hit;
    uint32_t dma_stalls;
};

// Null when memory is short.
ZizSnapshot* ziz_snapshot_new();
void ziz_snapshot_free(ZizSnapshot* snapshot);
void ziz_snapshot_take(ZizSnapshot* snapshot);
void ziz_snapshot_restore(const ZizSnapshot* snapshot);
const uint8_t* ziz_snapshot_cpu_ram(const ZizSnapshot* snapshot);
// The work RAM in the snapshot's cartridge copy; the length follows the live
// board (32 KB on the Disk System, 0 without work RAM).
const uint8_t* ziz_snapshot_cart_ram(const ZizSnapshot* snapshot, size_t* length);
// Work RAM bytes of the live board that a snapshot and the mod API cover.
size_t ziz_cart_ram_span();
