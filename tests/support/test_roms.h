// Reading a test ROM's own verdict: the text it prints into the nametables,
// or the result record it keeps in cartridge RAM at $6000.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

namespace ziztest {

enum class RomVerdict { None, Passed, Failed, NeedsReset };
inline void PrintTo(RomVerdict v, std::ostream* os) {
    static const char* const kNames[] = {"no verdict", "passed", "failed", "asks for a reset press"};
    *os << kNames[static_cast<int>(v)];
}

// Both nametables as text, one line per non-empty tile row (tiles are ASCII).
std::string nametable_text();
// "Passed"/"Failed" in any letter case; also read with capitals drawn from
// tiles $20 below ASCII ("0ASSED"), as some ROMs do.
RomVerdict screen_verdict(const std::string& text);

// The $6000 record: status byte, signature DE B0 61 at $6001, text from
// $6004. Verdict None while the record is absent or the test still runs.
struct RomRecord {
    bool present = false;  // the signature is there
    RomVerdict verdict = RomVerdict::None;
    uint8_t status = 0x80;
    std::string text;
};
RomRecord result_record();

// The ROM's verdict so far. Once the $6000 record carries its signature it
// alone decides, when its status leaves $80: a multi-test ROM prints
// "Passed" after each of its tests while the status stays $80 until the
// last. Without a record, the text on screen decides. `text`, when given,
// receives the text judged.
RomVerdict rom_verdict(std::string* text = nullptr);

// The power-on fills of CPU RAM (values of ziz_ram_init), named for test cases.
struct RamFill {
    int32_t value;
    const char* name;
};
inline constexpr RamFill kRamFills[] = {{0, "pattern"}, {1, "zeros"}, {2, "ones"}};
inline void PrintTo(const RamFill& fill, std::ostream* os) { *os << fill.name << " fill"; }

// Runs the CPU until the PPU ends the frame; false when no frame ended
// within `cycle_limit` CPU cycles.
bool run_frame_bounded(uint64_t cycle_limit = 40000);

// A gtest-safe name from a ROM path ("cpu/instr_misc/01-abs_x_wrap.nes" ->
// "cpu_instr_misc_01_abs_x_wrap").
std::string rom_test_name(const std::string& path);

}  // namespace ziztest
