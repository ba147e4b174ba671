// Feeds the save-state reader two kinds of input against a small loaded
// cartridge with CHR RAM: raw bytes (first byte even), or edits of a valid
// state of that machine (first byte odd: maybe a new length, then byte
// edits aimed mostly at the machine records), which reach the section walk
// and the record checks. An accepted
// state is then run for a frame's worth of cycles (a stalled clock shows as
// the fuzzer's timeout) and the machine is reset to the saved state for the
// next input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

#include "cart/hw_cart.h"
#include "machine/cpu.h"
#include "machine/hw_bus.h"
#include "machine/machine.h"
#include "runtime/run.h"
#include "runtime/state.h"

namespace {

std::vector<uint8_t> g_valid;

void set_up() {
    // NROM, 32 KB PRG of "INC $10; JMP $8000", 8 KB CHR RAM.
    std::vector<uint8_t> img(16 + 32768, 0xEA);
    const uint8_t header[16] = {'N', 'E', 'S', 0x1A, 2, 0};
    std::memcpy(img.data(), header, sizeof header);
    const uint8_t code[] = {0xE6, 0x10, 0x4C, 0x00, 0x80};
    std::memcpy(img.data() + 16, code, sizeof code);
    img[16 + 0x7FFC] = 0x00;
    img[16 + 0x7FFD] = 0x80;
    if (!ziz_load_ines(img.data(), img.size())) std::abort();
    ziz_power_on(0);
    ziz_run_power_on();
    ziz_run_frame();
    uint8_t* buf = nullptr;
    size_t len = 0;
    if (!ziz_state_save(&buf, &len, nullptr, 0)) std::abort();
    g_valid.assign(buf, buf + len);
    std::free(buf);
}

}  // namespace

// Where a targeted edit lands: the small machine records whose values the
// loader range-checks, or anywhere in the buffer.
struct Target {
    const char* tag;
    size_t start;  // the bytes of the section's data an edit may touch
    size_t size;
};
constexpr Target kTargets[] = {
    {"CPU ", 0, 20},    {"HW  ", 0, 24},
    {"PPU ", 0, 272},   {"APU ", 0, 132},
    {"CART", 0, 0x100},  // sizes, banking and the header
    {"CART", offsetof(ZizCart, shift), sizeof(ZizCart) - offsetof(ZizCart, shift)},  // board registers
};

size_t section_data(const std::vector<uint8_t>& b, const char* tag) {
    for (size_t off = 32; off + 8 <= b.size();) {
        uint32_t len = 0;
        std::memcpy(&len, b.data() + off + 4, 4);
        if (std::memcmp(b.data() + off, tag, 4) == 0) return off + 8;
        off += 8 + len;
    }
    std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (g_valid.empty()) set_up();
    std::vector<uint8_t> state;
    if (size > 0 && (data[0] & 1)) {
        // Edits of the valid state: with bit 1 a new length first, then
        // groups of {target, offset low, offset high, value}.
        state = g_valid;
        size_t i = 1;
        if ((data[0] & 2) && size >= 4) {
            const size_t len = (static_cast<size_t>(data[1]) | static_cast<size_t>(data[2]) << 8 |
                                static_cast<size_t>(data[3]) << 16) %
                               (g_valid.size() + 64);
            state.resize(len, 0);
            i = 4;
        }
        for (; i + 4 <= size && !state.empty(); i += 4) {
            const size_t which = data[i] % (std::size(kTargets) + 1);
            const size_t at = static_cast<size_t>(data[i + 1]) | static_cast<size_t>(data[i + 2]) << 8;
            size_t off = 0;
            if (which < std::size(kTargets))
                off = section_data(g_valid, kTargets[which].tag) + kTargets[which].start + at % kTargets[which].size;
            else
                off = (at | static_cast<size_t>(data[i]) << 16) % state.size();
            if (off < state.size()) state[off] = data[i + 3];
        }
    } else if (size > 0) {
        state.assign(data + 1, data + size);
    }
    char message[256];
    if (ziz_state_load(state.data(), state.size(), message, sizeof message)) {
        // A whole frame's worth of cycles with sound on: an accepted state
        // must neither stall the clock nor read past a table.
        ziz_audio_enable(48000);
        for (const uint64_t end = hw.cycles + 30000; hw.cycles < end;) {
            if (cpu.jammed)
                cpu_jam_cycle();
            else
                cpu_interp_step();
        }
        ziz_audio_enable(0);
        for (uint32_t addr = 0; addr < 0x2000; addr += 0x3FF) (void)hw_cart_chr_read(static_cast<uint16_t>(addr));
        if (!ziz_state_load(g_valid.data(), g_valid.size(), message, sizeof message)) std::abort();
    }
    return 0;
}
