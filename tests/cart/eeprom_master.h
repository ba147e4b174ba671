// The bus master side of the two-wire EEPROM protocol, as a board's program
// drives it: `Lines` supplies lines(scl, sda), one line change per CPU
// cycle, and data_line(), the level of the data line (true = high).
#pragma once

#include <cstdint>

namespace carttest {

template <class Lines>
struct EepromMaster : Lines {
    using Lines::data_line;
    using Lines::lines;

    void start() {
        lines(0, 1);
        lines(1, 1);
        lines(1, 0);
        lines(0, 0);
    }
    void stop() {
        lines(0, 0);
        lines(1, 0);
        lines(1, 1);
    }
    // Sends a byte, most significant bit first; true when acknowledged.
    bool send(uint8_t b) {
        for (int i = 7; i >= 0; --i) {
            const bool bit = (b >> i) & 1;
            lines(0, bit);
            lines(1, bit);
            lines(0, bit);
        }
        lines(0, 1);
        lines(1, 1);
        const bool ack = !data_line();
        lines(0, 1);
        return ack;
    }
    // Reads a byte and answers with an acknowledge (more) or without one.
    uint8_t receive(bool more) {
        uint8_t b = 0;
        for (int i = 0; i < 8; ++i) {
            lines(1, 1);
            b = static_cast<uint8_t>((b << 1) | (data_line() ? 1 : 0));
            lines(0, 1);
        }
        lines(0, !more);
        lines(1, !more);
        lines(0, !more);
        return b;
    }
};

}  // namespace carttest
