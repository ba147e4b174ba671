// Disk saves: the sides a game has written, kept in a file of their own
// beside the untouched disk image and put back at the next start.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cart/fds.h"

// What a disk save is bound to: the image's side data as loaded.
struct ZizFdsIdentity {
    uint32_t crc32;
    uint64_t fnv64;
    uint32_t side_bytes;
    uint16_t side_count;
    uint16_t side_size;
};

bool nes_fds_identity_equal(const ZizFdsIdentity& a, const ZizFdsIdentity& b);
ZizFdsIdentity nes_fds_identity(const ZizFdsImage& image);

enum : int { kFdsFlushMotorStill = 1, kFdsFlushEject = 2, kFdsFlushExit = 3, kFdsFlushUnsavedTooLong = 4 };

// Opens the disk save after the image was loaded: reads and applies the
// file at save_path (null: saving off). Returns 1, or 0 after a message when
// the program must stop.
int fds_save_open(const char* save_path, const char* import_path, const char* export_path, const uint8_t* image,
                  size_t size, const ZizFdsOptions* options);
// After every frame: starts the unsaved clock, flushes after a still motor
// or a long unsaved stretch.
void fds_save_frame(long frame);
// 1 when nothing was due or everything was written, 0 on a failure.
int fds_save_flush(int reason);
// After power-on: records the loaded save in the event ring.
void fds_save_powered_on();
const char* ziz_host_disk_save_status();
// Disk saves written this run, and the disk-save path (null: none).
uint32_t fds_save_count();
const char* fds_save_path();

// The disk-save file of the changed sides of the loaded media, in memory,
// for the current identity and options; false when it cannot hold them.
bool fds_save_build(uint8_t** out, size_t* out_size, uint32_t* records);
// Checks a whole disk-save file and that it was made for this identity;
// *reason gets the refusal.
bool fds_save_check(const uint8_t* data, size_t size, const ZizFdsIdentity& identity, const char** reason);
// Puts the sides of a checked disk-save file back into the media; false
// with *bad_side when one is refused.
bool fds_save_apply(const uint8_t* data, uint32_t* bad_side);

// For tests: forgets everything.
void fds_save_reset();
