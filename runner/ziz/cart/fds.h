// The Famicom Disk System (board 20): disk images and their side streams,
// the drive, the sound channel and the fast-load layer that watches them.
// The drive and sound registers live in the cartridge record (hw_cart.fds);
// the media and the fast-load record are statics of their own units.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "cart/hw_cart.h"

// ---------------------------------------------------------------------------
// Media: images, side streams, media snapshots (fds_media.cpp)

// Load options. Zero-filled they mean: profile mesen, computed check bytes,
// writes at the head, no CRC report, not write-protected, QD by content,
// boot side 0.
struct ZizFdsOptions {
    int32_t profile;   // 0 mesen, 1 mesen2, 2 hardware
    int32_t crc;       // 0 computed check bytes, 1 the letters "Mb"
    int32_t write_at;  // 0 the byte under the head, 1 two bytes behind it
    uint8_t crc_check;
    uint8_t write_protect;
    uint8_t qd;
    uint8_t pad0;
    int32_t boot_side;  // -1 (or any index past the image) = drive empty
};
static_assert(sizeof(ZizFdsOptions) == 20);
static_assert(offsetof(ZizFdsOptions, crc_check) == 12);
static_assert(offsetof(ZizFdsOptions, boot_side) == 16);

enum : int32_t { kFdsProfileMesen = 0, kFdsProfileMESEN2 = 1, kFdsProfileHardware = 2 };
enum : int32_t { kFdsImageHeadered = 1, kFdsImageRaw = 2, kFdsImageQd = 3 };

// What an image file holds: where its sides start and how long they are.
struct ZizFdsImage {
    const uint8_t* data;
    size_t size;
    uint32_t header_offset;  // 16 or 0
    uint32_t side_size;      // 65500, or 65536 for QD
    uint32_t side_count;
    int32_t kind;  // FDS_IMAGE_*
};

struct ZizFdsSide {
    uint8_t* stream;
    uint32_t stream_len;
    uint8_t* base;  // the stream as built at load
    uint32_t base_len;
    uint32_t base_crc;  // CRC-32 of the base, which never changes
};

// The drive's current write run and the block it is writing.
struct ZizFdsWriteRun {
    uint32_t active;
    uint32_t side;
    uint32_t start;
    uint32_t bytes;
    uint32_t changed;
    uint32_t block_state;  // 0 idle, 1 mark seen, 2 in block
    uint32_t block_start;
    uint32_t block_crc_bytes;
    uint32_t block_code;
};
static_assert(sizeof(ZizFdsWriteRun) == 36);

struct ZizFdsMedia {
    ZizFdsOptions options;
    ZizFdsSide* sides;
    uint32_t count;
    int32_t side;  // in the drive, -1 empty
    uint8_t crc_sides;  // QD image: the streams carry the disk's own CRCs
    uint64_t content_hash;
    uint32_t disk_writes;
    uint64_t generation;
    ZizFdsWriteRun write_run;
};

extern ZizFdsMedia fds_media;

void ziz_fds_default_options(ZizFdsOptions* options);
// Recognises a disk image: mode 3 forces QD, 0 decides by content. False
// for anything that is not an image with at least one side.
bool nes_fds_image(const uint8_t* image, size_t size, int mode, ZizFdsImage* record);
// Builds side `side` as the drive sees it into `buffer` and returns its
// length (0 past the side count). Bytes at or past `capacity` are not
// written, so a null buffer only measures.
size_t nes_fds_side_stream(const ZizFdsImage& image, uint32_t side, bool exact, bool mesen_crc, uint8_t* buffer,
                           size_t capacity);
// Where a side stream's disk-header block (block 1) starts: the offset of
// its block code 0x01, which follows the leading zeros and a start mark
// 0x80, with at least 57 bytes from the mark on. 0 when the stream does not
// start so (block 1 never starts at 0: the mark comes first).
size_t fds_block1_offset(const uint8_t* stream, size_t length);
// Replaces the media with the image's sides. False (media unchanged) for
// an unrecognised image or when memory runs out.
bool ziz_fds_load_media(const uint8_t* image, size_t size, const ZizFdsOptions* options);

bool ziz_is_fds();
uint32_t ziz_fds_side_count();
int ziz_fds_side();
const uint8_t* ziz_fds_side_stream(uint32_t side, uint32_t* length);
const uint8_t* ziz_fds_side_base(uint32_t side, uint32_t* length);
uint32_t ziz_fds_disk_writes();
uint64_t ziz_fds_disk_generation();
bool ziz_fds_motor_on();
bool ziz_fds_writing();
// Replaces a side's stream; refused for an empty stream, a side past the
// count, the spinning side, or when memory runs out.
bool ziz_fds_set_side_stream(uint32_t side, const uint8_t* data, uint32_t length);

// The media record without the streams, for machine snapshots.
size_t fds_media_snapshot_size();
void fds_media_snapshot(uint8_t* out);
void fds_media_restore(const uint8_t* in);
// The media blob of save states. Serialize returns the size and writes only
// into a buffer of at least that size. Deserialize checks the blob against
// the loaded image and options; with apply it replaces the streams (all or
// none) and the counters.
size_t fds_media_serialize(uint8_t* buffer, size_t capacity);
bool fds_media_deserialize(const uint8_t* blob, size_t size, bool apply);
uint64_t fds_media_hash(uint64_t h);

// Loads the BIOS and a disk image as board 20 and powers the board on.
// False (machine unchanged) unless the BIOS is 8192 bytes and the image is
// taken.
bool ziz_load_fds(const uint8_t* bios, size_t bios_size, const uint8_t* image, size_t image_size,
                  const ZizFdsOptions* options);

// ---------------------------------------------------------------------------
// Drive (fds_drive.cpp)

void fds_cpu_write(uint16_t addr, uint8_t value);
// On entry `value` is the open-bus byte; true when the drive answered.
bool fds_cpu_read(uint16_t addr, uint8_t& value);
// The drive's IRQ output: its timer or a byte transfer.
inline bool fds_irq() { return (hw_cart.fds.drive.timer_irq | hw_cart.fds.drive.disk_irq) != 0; }
// One CPU cycle of timer, sound and drive.
void fds_cpu_clock();
// Board power-on: RAM adapter banking, then the drive's power-on.
void fds_reset();
void fds_power_on();
// The drive's own side change (reason 2 for the automatic swap): eject is
// false on an empty drive, insert only goes into an empty drive.
bool fds_drive_eject(int reason);
bool fds_drive_insert(int side, int reason);
// The host's side change: tells the fast-load layer first.
bool ziz_fds_eject();
bool ziz_fds_insert(int side);
uint64_t fds_state_hash(uint64_t h);
void fds_state_dump(FILE* out);
// Whether the channel fields that pick table entries are in range (for
// records restored from outside).
bool fds_block_in_range(const ZizFdsBlock& block);

// ---------------------------------------------------------------------------
// Sound channel (fds_sound.cpp)

constexpr size_t kZizFdsAudioStateSize = 171;

void fds_audio_set_profile(int32_t profile);
void fds_audio_power_on();
void fds_audio_clock();
void fds_audio_write(uint16_t addr, uint8_t value);
bool fds_audio_read(uint16_t addr, uint8_t& value);
double fds_audio_level();
void fds_audio_frame_end();
size_t ziz_fds_audio_state(uint8_t* buffer);
void fds_audio_state_dump(FILE* out);

// ---------------------------------------------------------------------------
// Fast-load and automatic side swap (fds_hle.cpp)

struct ZizFdsHleState {
    uint8_t auto_swap;
    uint8_t fast_load;
    uint16_t anchor;
    uint16_t id_ptr;
    uint8_t pad0[2];
    uint64_t request_cycle;
    uint8_t armed;
    uint8_t activity;  // bit 0 disk-ID request, 1 data access, 2 rewind
    uint8_t pad1[2];
    uint32_t status_reads;
    uint8_t rewinding;
    uint8_t pad2[3];
    int32_t hold;
    uint8_t loading;
    uint8_t span_open;
    uint8_t pad3[2];
    uint32_t span_start;
    uint32_t span_last;
    uint32_t span_frames;
    uint32_t idle_frames;
    uint32_t spans;
    uint32_t id_requests;
    uint8_t swap_state;  // 0 none, 1 eject due, 2 insert due
    uint8_t swap_delay;
    uint8_t target;
    uint8_t poll_armed;
    uint8_t bumps;
    uint8_t host_changed;
    uint8_t ejected_side;
    uint8_t pad4;
    uint16_t poll_frames;
    uint16_t quiet_frames;
    uint32_t auto_swaps;
    uint32_t reinserts;
};
static_assert(sizeof(ZizFdsHleState) == 80);
static_assert(offsetof(ZizFdsHleState, request_cycle) == 8);
static_assert(offsetof(ZizFdsHleState, status_reads) == 20);
static_assert(offsetof(ZizFdsHleState, hold) == 28);
static_assert(offsetof(ZizFdsHleState, span_start) == 36);
static_assert(offsetof(ZizFdsHleState, swap_state) == 60);
static_assert(offsetof(ZizFdsHleState, poll_frames) == 68);
static_assert(offsetof(ZizFdsHleState, reinserts) == 76);

struct ZizFdsHleConfig {
    uint8_t auto_swap;
    uint8_t fast_load;
    uint16_t anchor;  // CPU address of the BIOS's disk-ID check call, 0 none
    uint16_t id_ptr;  // zero-page pointer to the expected disk ID
};

struct ZizFdsHleStatus {
    uint8_t auto_swap;
    uint8_t fast_load;
    uint8_t anchor_known;
    uint8_t loading;
    int32_t pending_side;  // -1 none
    uint32_t auto_swaps;
    uint32_t reinserts;
    uint32_t load_spans;
    uint32_t id_requests;
};
static_assert(sizeof(ZizFdsHleStatus) == 24);

void ziz_fds_hle_configure(const ZizFdsHleConfig* config);
void* fds_hle_state_ptr(size_t* size);
void fds_hle_power_on();
// Every CPU read of $8000-$FFFF on board 20.
void fds_hle_snoop(uint16_t addr);
// Notices from the drive.
void fds_hle_status_read();
void fds_hle_data();
void fds_hle_transfer();
void fds_hle_rewind();
void fds_hle_ready();
void fds_hle_host_disk_change();
void fds_hle_frame_end();
bool ziz_fds_hle_loading();
void ziz_fds_hle_status(ZizFdsHleStatus* out);
uint64_t fds_hle_state_hash(uint64_t h);
