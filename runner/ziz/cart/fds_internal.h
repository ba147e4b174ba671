// Shared by the Disk System units: event kinds, the check-byte CRC and the
// profile table.
#pragma once

#include <cstdint>

#include "cart/fds.h"

// Event-ring kinds of the Disk System.
enum : uint16_t {
    kFdsEvRead = 1,
    kFdsEvWrite = 2,
    kFdsEvIrq = 3,
    kFdsEvAck = 4,
    kFdsEvByte = 5,
    kFdsEvMotor = 6,
    kFdsEvRewind = 7,
    kFdsEvReady = 8,
    kFdsEvEnd = 9,
    kFdsEvSide = 10,
    kFdsEvCrc = 11,
    kFdsEvWrun = 12,
    kFdsEvWblock = 13,
    kFdsEvEnv = 22,
    kFdsEvAudio = 23,
    kFdsEvIdreq = 24,
    kFdsEvIdbytes = 25,
    kFdsEvSpan = 26,
    kFdsEvHle = 27,
};

// The check bytes' CRC-16: reflected polynomial 0x8408, no final inversion.
constexpr uint16_t kFdsCrcPoly = 0x8408;
// A zero register after the 0x80 start mark.
constexpr uint16_t kFdsCrcAfterMark = 0x8408;

inline uint16_t fds_crc16_byte(uint16_t crc, uint8_t byte) {
    crc ^= byte;
    for (int i = 0; i < 8; ++i) crc = static_cast<uint16_t>((crc >> 1) ^ ((crc & 1) ? kFdsCrcPoly : 0));
    return crc;
}

inline uint16_t fds_crc16(uint16_t crc, const uint8_t* data, size_t n) {
    for (size_t i = 0; i < n; ++i) crc = fds_crc16_byte(crc, data[i]);
    return crc;
}

// Drive timing (the same in every profile) and the $4030 open-bus mask.
constexpr uint32_t kFdsByteCycles = 149;
constexpr uint32_t kFdsRewindCycles = 50000;
constexpr uint32_t kFdsLeadIn = 3537;
constexpr uint32_t kFdsBlockGap = 122;

struct ZizFdsProfile {
    uint32_t byte_cycles;
    uint32_t rewind_cycles;
    uint8_t open_bus_4030;
};
extern const ZizFdsProfile kFdsProfiles[3];

// The profiles that build streams and run the drive the exact way.
inline bool fds_exact_profile(int32_t profile) {
    return profile == kFdsProfileMESEN2 || profile == kFdsProfileHardware;
}

constexpr uint64_t kFdsFnvPrime = 0x100000001B3ull;
