// Save states: the whole machine, the host's section and every registered
// game section in one buffer of tagged sections behind a 32-byte header.
// A state loads only into the same build running the same game; loading
// checks everything before it changes anything.
#pragma once

#include <cstddef>
#include <cstdint>

// The save-state header, stored little-endian without padding.
struct ziz_state {
    char magic[8];  // "CYCSTATE"
    uint32_t version;
    uint32_t prg_hash;
    uint32_t cart_hash;
    uint32_t layout;
    uint32_t name_crc;
    uint32_t frame;
};
static_assert(sizeof(ziz_state) == 32);

constexpr uint32_t kZizStateVersion = 1;
constexpr uint32_t kZizStateModMax = 1048576;
constexpr uint32_t kZizStateModIdSize = 64;

// The host's own section. save(nullptr, 0) asks the size; load with apply
// false only checks the section.
struct ZizStateHost {
    size_t (*save)(void* buf, size_t cap);
    bool (*load)(const void* data, size_t len, bool apply);
};

// Builds a state in a new buffer the caller frees with std::free.
bool ziz_state_save(uint8_t** out, size_t* length, char* message, size_t message_size);
bool ziz_state_load(const uint8_t* data, size_t length, char* message, size_t message_size);
bool ziz_state_save_file(const char* path, char* message, size_t message_size);
bool ziz_state_load_file(const char* path, char* message, size_t message_size);
// Installs the host pair (copied); null removes it.
void ziz_state_set_host(const ZizStateHost* host);

uint32_t ziz_state_layout_signature();
// The frame a caller continues at after the last successful load: the one a
// host section handed over with ziz_state_note_host_frame during that load,
// else the header's frame.
long ziz_state_loaded_frame();
void ziz_state_note_host_frame(uint32_t frame);
