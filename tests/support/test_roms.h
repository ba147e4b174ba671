// Reading a test ROM's own verdict: the text it prints into the nametables,
// or the result record it keeps in cartridge RAM at $6000.
#pragma once

#include <cstdint>
#include <string>

namespace ziztest {

enum class RomVerdict { None, Passed, Failed, NeedsReset };

// Both nametables as text, one line per non-empty tile row (tiles are ASCII).
std::string nametable_text();
// "Passed"/"Failed" in any letter case; also read with capitals drawn from
// tiles $20 below ASCII ("0ASSED"), as some ROMs do.
RomVerdict screen_verdict(const std::string& text);

// The $6000 record: status byte, signature DE B0 61 at $6001, text from
// $6004. Verdict None while the record is absent or the test still runs.
struct RomRecord {
    RomVerdict verdict = RomVerdict::None;
    uint8_t status = 0x80;
    std::string text;
};
RomRecord result_record();

// Runs the CPU until the PPU ends the frame; false when no frame ended
// within `cycle_limit` CPU cycles.
bool run_frame_bounded(uint64_t cycle_limit = 40000);

// A gtest-safe name from a ROM path ("cpu/instr_misc/01-abs_x_wrap.nes" ->
// "cpu_instr_misc_01_abs_x_wrap").
std::string rom_test_name(const std::string& path);

}  // namespace ziztest
