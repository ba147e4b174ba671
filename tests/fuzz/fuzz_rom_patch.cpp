// Feeds arbitrary bytes to the ROM-patch entry as a patch over a small ROM.
// The first input byte picks how much of the ROM is the source (an empty
// source included) and, in its low bit, whether a BPS patch gets its source
// and patch checksums put right first, so that the fuzzer reaches the action
// reader behind them instead of stopping at the checks. Results are capped
// at 1 MiB here so the time goes to the readers rather than to filling huge
// outputs. A taken patch must hand back a buffer within that cap, a refused
// one must hand back nothing, and the source must come through unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "files/crc32.h"
#include "launcher/rom_patch.h"

namespace {

void put_le32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    std::vector<uint8_t> rom((data[0] >> 1) * 5u);
    for (size_t i = 0; i < rom.size(); ++i) rom[i] = static_cast<uint8_t>(i * 29 + 7);
    const std::vector<uint8_t> before = rom;
    std::vector<uint8_t> patch(data + 1, data + size);
    if ((data[0] & 1) && patch.size() > 18 && std::memcmp(patch.data(), "BPS1", 4) == 0) {
        uint8_t* footer = patch.data() + patch.size() - 12;
        put_le32(footer, nes_crc32(0, rom.data(), rom.size()));
        put_le32(footer + 8, nes_crc32(0, patch.data(), patch.size() - 4));
    }
    constexpr size_t kCap = size_t{1} << 20;
    uint8_t* out = nullptr;
    size_t out_size = 0;
    if (rom_patch_apply_within(rom.data(), rom.size(), patch.data(), patch.size(), &out, &out_size, kCap)) {
        if (!out || out_size > kCap) __builtin_trap();
        // Every byte of the result is read, so the sanitizer checks it all.
        uint8_t sum = 0;
        for (size_t i = 0; i < out_size; ++i) sum = static_cast<uint8_t>(sum ^ out[i]);
        std::free(out);
        if (out_size == 0 && sum != 0) __builtin_trap();
    } else if (out || out_size) {
        __builtin_trap();
    }
    if (rom != before) __builtin_trap();
    return 0;
}
