// The save-state fuzzers' input: raw bytes (first byte even), or edits of a
// valid state (first byte odd: a new length, then offset/value pairs), which
// reach the section walk and the record checks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "runtime/state.h"

// A state of the machine as it is now; the fuzzers' starting point.
inline std::vector<uint8_t> fuzz_state_now() {
    uint8_t* buf = nullptr;
    size_t len = 0;
    if (!ziz_state_save(&buf, &len, nullptr, 0)) std::abort();
    std::vector<uint8_t> state(buf, buf + len);
    std::free(buf);
    return state;
}

std::vector<uint8_t> fuzz_state_from(const std::vector<uint8_t>& valid, const uint8_t* data, size_t size);

// Loads the state the input makes; when it is taken, runs `after` and puts
// the valid state back.
template <typename After>
void fuzz_state_load(const std::vector<uint8_t>& valid, const uint8_t* data, size_t size, After after) {
    const std::vector<uint8_t> state = fuzz_state_from(valid, data, size);
    char message[256];
    if (!ziz_state_load(state.data(), state.size(), message, sizeof message)) return;
    after();
    if (!ziz_state_load(valid.data(), valid.size(), message, sizeof message)) std::abort();
}

inline std::vector<uint8_t> fuzz_state_from(const std::vector<uint8_t>& valid, const uint8_t* data, size_t size) {
    std::vector<uint8_t> state;
    if (size > 0 && (data[0] & 1)) {
        state = valid;
        if (size >= 4) {
            const size_t len = (static_cast<size_t>(data[1]) | static_cast<size_t>(data[2]) << 8 |
                                static_cast<size_t>(data[3]) << 16) %
                               (valid.size() + 64);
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
    return state;
}
