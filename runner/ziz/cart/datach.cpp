// The Datach's wiring of its two serial EEPROMs and its barcode reader.
//
// The 256-byte chip takes its clock from bit 5 of register 13, the 128-byte
// chip from bit 3 of the CHR register the PPU address currently selects;
// both share one data line, high only while neither chip pulls it low and
// register 13 drives it high (bit 6 or 7). The reader turns a scanned code
// into a stream of bar modules that the game samples, one module per fixed
// number of CPU cycles.
#include <cstring>

#include "cart/board_helpers.h"
#include "cart/hw_cart.h"
#include "machine/hw_bus.h"

void datach_lines() {
    ZizCart& c = hw_cart;
    ZizEeprom& big = c.eeprom[0];
    ZizEeprom& small = c.eeprom[1];
    const bool big_clock = (c.ctrl >> 5) & 1;
    const bool small_clock = (c.reg[c.bank_select & 3] >> 3) & 1;
    // One chip's answer changes the shared line the other sees: settle it
    // over a few passes.
    for (int pass = 0; pass < 3; ++pass) {
        const bool sda = !big.out && !small.out && c.ctrl >= 0x40;
        nes_eeprom_lines(big, big_clock, sda, hw.cycles);
        nes_eeprom_lines(small, small_clock, sda, hw.cycles);
    }
}

uint8_t datach_bar_bit() {
    const ZizCart& c = hw_cart;
    if (c.barcode_cycles == 0 || hw.cycles < c.barcode_start) return 0;
    const uint64_t module = (hw.cycles - c.barcode_start) / c.barcode_cycles;
    return module < c.barcode_count ? c.barcode_bits[module] : 0;
}

namespace {

// The seven modules of each digit, most significant first, 1 = dark: the
// left-hand odd (L) set; the even (G) set is the right-hand (R) set
// reversed, and R is L inverted.
constexpr uint8_t kLeftOdd[10] = {0x0D, 0x19, 0x13, 0x3D, 0x23, 0x31, 0x2F, 0x3B, 0x37, 0x0B};
// For EAN-13, which of digits 2-7 use the even set, by the first digit
// (bit 5 = digit 2).
constexpr uint8_t kParity[10] = {0x00, 0x0B, 0x0D, 0x0E, 0x13, 0x19, 0x1C, 0x15, 0x16, 0x1A};

uint8_t right_code(unsigned d) { return static_cast<uint8_t>(~kLeftOdd[d] & 0x7F); }

uint8_t even_code(unsigned d) {
    const uint8_t r = right_code(d);
    uint8_t out = 0;
    for (int i = 0; i < 7; ++i)
        if (r & (1u << i)) out |= static_cast<uint8_t>(1u << (6 - i));
    return out;
}

// Weights 1, 3, 1, 3 ... from the rightmost digit: the sum is a multiple
// of ten.
bool check_digit_holds(const char* digits, size_t n) {
    unsigned sum = 0;
    for (size_t i = 0; i < n; ++i) sum += static_cast<unsigned>(digits[n - 1 - i] - '0') * (i % 2 ? 3 : 1);
    return sum % 10 == 0;
}

struct BarStream {
    uint8_t* bits;
    uint32_t n = 0;
    // Modules are stored light = 1, dark = 0.
    void light(unsigned count) {
        for (unsigned i = 0; i < count; ++i) bits[n++] = 1;
    }
    void pattern(uint8_t dark_bits, unsigned width) {
        for (int i = static_cast<int>(width) - 1; i >= 0; --i) bits[n++] = ((dark_bits >> i) & 1) ? 0 : 1;
    }
};

}  // namespace

bool ziz_scan_barcode(const char* text, uint32_t cycles_per_module) {
    ZizCart& c = hw_cart;
    if (c.mapper != 157 || !text || cycles_per_module < 1 || cycles_per_module > 1000000) return false;
    const size_t len = std::strlen(text);
    if (len != 8 && len != 12 && len != 13) return false;
    for (size_t i = 0; i < len; ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    if (!check_digit_holds(text, len)) return false;

    // A UPC-A code is the EAN-13 code with a leading 0.
    char digits[14] = "0";
    std::memcpy(len == 12 ? digits + 1 : digits, text, len);
    const bool ean8 = len == 8;
    const unsigned count = ean8 ? 8 : 13;
    unsigned d[13];
    for (unsigned i = 0; i < count; ++i) d[i] = static_cast<unsigned>(digits[i] - '0');

    std::memset(c.barcode_bits, 0, sizeof c.barcode_bits);
    BarStream s{c.barcode_bits};
    s.light(33);
    s.pattern(0x5, 3);  // start guard
    // EAN-8: digits 1-4 on the left, all odd; EAN-13: digits 2-7, odd or
    // even as the first digit says (it is carried by that choice alone).
    const unsigned first = ean8 ? 0 : 1;
    const unsigned half = ean8 ? 4 : 6;
    for (unsigned i = 0; i < half; ++i) {
        const unsigned digit = d[first + i];
        const bool even = !ean8 && ((kParity[d[0]] >> (half - 1 - i)) & 1);
        s.pattern(even ? even_code(digit) : kLeftOdd[digit], 7);
    }
    s.pattern(0x0A, 5);  // centre guard
    for (unsigned i = 0; i < half; ++i) s.pattern(right_code(d[first + half + i]), 7);
    s.pattern(0x5, 3);  // end guard
    s.light(32);
    c.barcode_count = s.n;
    c.barcode_cycles = cycles_per_module;
    c.barcode_start = hw.cycles;
    return true;
}
