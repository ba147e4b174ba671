// The serial EEPROMs of the Bandai boards: a two-wire slave of 256 bytes
// (device address byte $A0/$A1, then a word address) or of 128 bytes (the
// smaller chip takes the word address and direction in its first byte).
// Writes gather in a 4-byte page that reaches the memory only when the
// chip's write cycle ends, a fixed time after the stop condition; the chip
// ignores its lines until then.
#include "cart/board_helpers.h"
#include "cart/hw_cart.h"

namespace {

// The write cycle: about 5 ms of CPU cycles.
constexpr uint64_t kWriteCycle = 8949;

bool small_chip(const ZizEeprom& e) { return e.size == 128; }

// The chip pulls the data line low for a 0 bit of the byte being read.
uint8_t drives_low(const ZizEeprom& e, unsigned bit) { return ((e.data[e.address] >> bit) & 1) ? 0 : 1; }

}  // namespace

void nes_eeprom_commit_due(ZizEeprom& e, uint64_t cycles) {
    if (e.commit_cycle == 0 || cycles < e.commit_cycle) return;
    for (unsigned i = 0; i < 4; ++i)
        if (e.pending_mask & (1u << i)) e.data[e.pending_base + i] = e.pending[i];
    e.commit_cycle = 0;
    e.pending_mask = 0;
}

void nes_eeprom_received(ZizEeprom& e) {
    switch (e.state) {
        case 1:
            if (small_chip(e)) {
                e.address = e.shift >> 1;
                e.next = (e.shift & 1) ? 5 : 3;
            } else if ((e.shift & 0xFE) == 0xA0) {
                e.next = (e.shift & 1) ? 5 : 2;
            } else {
                e.next = 0;  // another device: no acknowledge
            }
            break;
        case 2:
            e.address = e.shift;
            e.next = 3;
            break;
        case 3:
            // Writes wrap inside the 4-byte page.
            e.pending_base = e.address & 0xFC;
            e.pending[e.address & 3] = e.shift;
            e.pending_mask |= static_cast<uint8_t>(1u << (e.address & 3));
            e.address = static_cast<uint8_t>((e.address & 0xFC) | ((e.address + 1) & 3));
            e.next = 3;
            break;
        default: break;
    }
    e.state = 4;
    e.ack_phase = 0;
    e.bits = 0;
}

void nes_eeprom_lines(ZizEeprom& e, bool scl, bool sda, uint64_t cycles) {
    if (e.size == 0) return;
    nes_eeprom_commit_due(e, cycles);
    if (e.commit_cycle == 0) {
        if (scl && !e.scl) {
            // Rising clock: the master's bit, or the end of an acknowledge.
            switch (e.state) {
                case 1:
                case 2:
                case 3:
                    e.shift = static_cast<uint8_t>((e.shift << 1) | (sda ? 1 : 0));
                    if (++e.bits == 8) nes_eeprom_received(e);
                    break;
                case 4:
                    if (e.ack_phase == 1) e.ack_phase = 2;
                    break;
                case 5: ++e.bits; break;
                case 6:
                    e.next = sda ? 0 : 5;  // no acknowledge from the master ends the read
                    e.ack_phase = 1;
                    break;
                default: break;
            }
        } else if (scl && e.sda != (sda ? 1 : 0) && !e.out) {
            if (sda) {
                // Stop: a gathered page starts its write cycle.
                e.state = 0;
                if (e.pending_mask) e.commit_cycle = cycles + kWriteCycle;
            } else {
                // Start.
                e.state = 1;
                e.pending_mask = 0;
                e.bits = 0;
                e.shift = 0;
            }
        } else if (!scl && e.scl) {
            // Falling clock: the chip sets up its next output bit.
            if (e.state == 5) {
                if (e.bits == 8) {
                    e.address = static_cast<uint8_t>((e.address + 1) & (e.size - 1));
                    e.out = 0;
                    e.state = 6;
                    e.ack_phase = 0;
                } else {
                    e.out = drives_low(e, 7u - e.bits);
                }
            } else if (e.state == 4) {
                if (e.ack_phase == 0) {
                    e.out = e.next != 0;
                    e.ack_phase = 1;
                } else if (e.ack_phase == 2) {
                    e.state = e.next;
                    e.bits = 0;
                    e.out = e.next == 5 ? drives_low(e, 7) : 0;
                }
            } else if (e.state == 6 && e.ack_phase) {
                e.state = e.next;
                e.bits = 0;
                e.out = e.next == 5 ? drives_low(e, 7) : 0;
            }
        }
    }
    e.scl = scl;
    e.sda = sda;
}
