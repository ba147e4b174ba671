// Feeds the save-state reader two kinds of input against a small loaded
// cartridge with CHR RAM: raw bytes (first byte even), or edits of a valid
// state of that machine (first byte odd: a new length, then offset/value
// pairs), which reach the section walk and the record checks. An accepted
// state is then run for a few instructions and the machine is reset to the
// saved state for the next input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cart/hw_cart.h"
#include "machine/cpu.h"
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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (g_valid.empty()) set_up();
    std::vector<uint8_t> state;
    if (size > 0 && (data[0] & 1)) {
        state = g_valid;
        if (size >= 4) {
            const size_t len = (static_cast<size_t>(data[1]) | static_cast<size_t>(data[2]) << 8 |
                                static_cast<size_t>(data[3]) << 16) %
                               (g_valid.size() + 64);
            state.resize(len, 0);
        }
        for (size_t i = 4; i + 4 <= size && !state.empty(); i += 4) {
            const size_t off = (static_cast<size_t>(data[i]) | static_cast<size_t>(data[i + 1]) << 8 |
                                static_cast<size_t>(data[i + 2]) << 16) %
                               state.size();
            state[off] = data[i + 3];
        }
    } else if (size > 0) {
        state.assign(data + 1, data + size);
    }
    char message[256];
    if (ziz_state_load(state.data(), state.size(), message, sizeof message)) {
        for (int i = 0; i < 200; ++i) cpu_interp_step();
        for (uint32_t addr = 0; addr < 0x2000; addr += 0x3FF) (void)hw_cart_chr_read(static_cast<uint16_t>(addr));
        if (!ziz_state_load(g_valid.data(), g_valid.size(), message, sizeof message)) std::abort();
    }
    return 0;
}
