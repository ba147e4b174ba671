// Machine state kept outside the raw records: the Disk System media and its
// fast-load layer, and a cartridge sound core. Those layers install their
// entry points here; absent ones take no room in snapshots and save states.
#pragma once

#include <cstddef>
#include <cstdint>

struct ZizMachineParts {
    // Disk media record (not the side streams) for in-memory snapshots.
    size_t (*media_snapshot_size)();
    void (*media_snapshot)(uint8_t* out);
    void (*media_restore)(const uint8_t* in);
    // Disk media blob of save states: with no buffer returns the size;
    // deserialize with apply false only checks it against the live disk.
    size_t (*media_serialize)(uint8_t* buf, size_t cap);
    bool (*media_deserialize)(const uint8_t* data, size_t length, bool apply);
    // The fast-load record.
    void* (*hle_state_ptr)(size_t* size);
    // Cartridge sound core.
    size_t (*sound_snapshot_size)();
    void (*sound_snapshot)(uint8_t* out);
    void (*sound_restore)(const uint8_t* in);
    void (*sound_reloaded)();
};

// Size of the fast-load record, part of the save-state layout signature.
constexpr size_t kZizFdsHleStateSize = 80;

// Installs the parts (copied); null removes them.
void ziz_machine_parts_set(const ZizMachineParts* parts);
const ZizMachineParts& ziz_machine_parts();
// Whether the loaded cartridge is the Disk System.
bool ziz_machine_is_fds();
