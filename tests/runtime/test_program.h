// The small cartridge program of the hook and dispatch tests and the
// addresses the test index declares for it.
#pragma once

#include <cstdint>
#include <vector>

namespace rtprog {

// $8000 JSR $8030; JSR $8020; JSR $8040; STA $01; JMP $800B (parks there).
// $8020 LDA #$11; STA $00; RTS   (hook site "t.hit", content checked)
// $8030 LDA #$22; STA $03; RTS   (hook site "t.other", declared on other bytes)
// $8040 LDA #$33; STA $04; RTS   (unnamed hook site, no content test)
// $9000 a run of NOPs ending in JMP $9000; the test index translates the NOPs.
constexpr uint16_t kHit = 0x8020;
constexpr uint16_t kOther = 0x8030;
constexpr uint16_t kAnon = 0x8040;
constexpr uint16_t kNopStart = 0x9000;
constexpr uint16_t kNopEnd = 0x9010;  // first untranslated address: JMP $9000

inline const uint8_t kHitBytes[] = {0xA9, 0x11, 0x85, 0x00, 0x60};

inline std::vector<uint8_t> code() {
    std::vector<uint8_t> c(0x2000, 0xEA);
    const uint8_t main[] = {0x20, 0x30, 0x80, 0x20, 0x20, 0x80, 0x20, 0x40, 0x80, 0x85, 0x01, 0x4C, 0x0B, 0x80};
    const uint8_t other[] = {0xA9, 0x22, 0x85, 0x03, 0x60};
    const uint8_t anon[] = {0xA9, 0x33, 0x85, 0x04, 0x60};
    for (size_t i = 0; i < sizeof main; ++i) c[i] = main[i];
    for (size_t i = 0; i < sizeof kHitBytes; ++i) c[kHit - 0x8000 + i] = kHitBytes[i];
    for (size_t i = 0; i < sizeof other; ++i) c[kOther - 0x8000 + i] = other[i];
    for (size_t i = 0; i < sizeof anon; ++i) c[kAnon - 0x8000 + i] = anon[i];
    c[kNopEnd - 0x8000] = 0x4C;
    c[kNopEnd - 0x8000 + 1] = static_cast<uint8_t>(kNopStart);
    c[kNopEnd - 0x8000 + 2] = static_cast<uint8_t>(kNopStart >> 8);
    return c;
}

// Chunk calls made by the test index.
extern int chunk_calls;

}  // namespace rtprog
