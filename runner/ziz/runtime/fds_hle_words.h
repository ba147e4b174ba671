// The words that switch the Disk System's automatic side swap and fast
// loading, the BIOS's disk-ID check anchor, and the disk-header test of a
// side.
#pragma once

#include <cstddef>
#include <cstdint>

// {auto-swap, fast-load}: -1 unset, 0 off, 1 on.
struct ZizHlePair {
    int8_t auto_swap = -1;
    int8_t fast_load = -1;
};

// Words separated by spaces, tabs, '+' or ','; case and '-'/'_' do not
// matter. False (with *bad_word at the first unknown word) when a word is
// not recognised. A null text is accepted and sets nothing.
bool nes_fds_hle_parse(const char* text, ZizHlePair* pair, const char** bad_word);

struct ZizHleAnchor {
    uint16_t anchor = 0;  // 0 when none is known
    uint8_t id_ptr = 0;
    uint8_t expected_count = 0;
    uint8_t expected[4] = {};
};

// The disk-ID check anchor of the loaded BIOS: built in for the standard
// BIOS, else from the BIOS side file; kept only when it lies in the BIOS and
// its expected bytes read back from the machine.
ZizHleAnchor hle_anchor(const char* bios_path, uint32_t bios_crc32);

constexpr size_t kZizFdsDiskHeaderSize = 56;
// True, with the 56 header bytes copied out, when the side stream starts
// (after its leading zeros) with a start mark and a disk-header block.
bool nes_fds_hle_block1(const uint8_t* stream, size_t length, uint8_t* header);
