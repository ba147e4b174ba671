/*
 * Judges a test ROM from the emulator's global state: the record in cartridge RAM comes first, and
 * the nametable text counts only when the record's signature is absent. A cartridge must be loaded
 * and powered on before these functions mean anything. A caller can step one frame, ask for the
 * verdict, and repeat until it is no longer None.
 */
#include "support/test_roms.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <utility>

#include "cart/cart_record.h"
#include "machine/cpu.h"
#include "machine/hw_bus.h"
#include "ppu/ppu.h"

namespace ziztest {

std::string nametable_text() {
    std::string text;
    for (int row = 0; row < 60; ++row) {
        std::string line;
        for (int col = 0; col < 32; ++col) {
            const uint8_t b = ppu.ciram[row * 32 + col];
            line += (b >= 0x20 && b < 0x7F) ? static_cast<char>(b) : ' ';
        }
        // On a blank line the search gives npos, and npos + 1 wraps to 0, so the whole line is
        // erased.
        line.erase(line.find_last_not_of(' ') + 1);
        if (!line.empty()) text += line + "\n";
    }
    return text;
}

RomVerdict screen_verdict(const std::string& text) {
    std::string both = text + "\n";
    // The second copy lifts $20-$3F by $20, turning "0ASSED" into "PASSED" ($30 becomes $50). The
    // newline keeps a match from spanning both copies.
    for (char c : text) both += (c >= 0x20 && c < 0x40) ? static_cast<char>(c + 0x20) : c;
    std::transform(both.begin(), both.end(), both.begin(), [](unsigned char c) { return std::toupper(c); });
    // Failure is tested first, so a screen showing both words counts as failed.
    if (both.find("FAIL") != std::string::npos) return RomVerdict::Failed;
    if (both.find("PASSED") != std::string::npos) return RomVerdict::Passed;
    return RomVerdict::None;
}

RomRecord result_record() {
    RomRecord r;
    const uint8_t* w = hw_cart.wram;
    if (!hw_cart.wram_present || hw_cart.wram_size < 0x100 || w[1] != 0xDE || w[2] != 0xB0 || w[3] != 0x61)
        return r;
    r.present = true;
    r.status = w[0];
    r.text.assign(reinterpret_cast<const char*>(w + 4), strnlen(reinterpret_cast<const char*>(w + 4), 0xF0));
    // Status $80 and values above $81 leave the verdict None; $01-$7F are failures.
    if (r.status == 0x81) r.verdict = RomVerdict::NeedsReset;
    else if (r.status < 0x80) r.verdict = r.status == 0 ? RomVerdict::Passed : RomVerdict::Failed;
    return r;
}

RomVerdict rom_verdict(std::string* text) {
    RomRecord r = result_record();
    if (r.present) {
        if (text) *text = std::move(r.text);
        return r.verdict;
    }
    std::string screen = nametable_text();
    const RomVerdict v = screen_verdict(screen);
    if (text) *text = std::move(screen);
    return v;
}

bool run_frame_bounded(uint64_t cycle_limit) {
    const uint64_t limit = hw.cycles + cycle_limit;
    hw_frame_done = 0;
    while (!hw_frame_done) {
        // Checked between steps, so the last step may run past the limit.
        if (hw.cycles > limit) return false;
        if (cpu.jammed)
            cpu_jam_cycle();
        else
            cpu_interp_step();
    }
    hw_frame_done = 0;
    return true;
}

std::string rom_test_name(const std::string& path) {
    std::string name = path;
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".nes") == 0) name.resize(name.size() - 4);
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
}

}  // namespace ziztest
