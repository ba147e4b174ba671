// The program of the differential tests: every opcode in several operand
// forms, each followed by a JAM, in a 32 KB NROM image whose unused bytes
// are all JAM ($02). Shared by the image writer (a build step that feeds the
// translator) and the tests, so both see the same bytes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../../runner/ziz/machine/cpu.h"
#include "../../runner/ziz/machine/cpu_opcodes.h"

namespace diffprog {

constexpr uint16_t kVectorTarget = 0xF800;  // NMI, reset and IRQ/BRK vectors
constexpr uint16_t kFarTarget = 0xF900;     // a JAM in another window
constexpr uint8_t kFill = 0x02;

struct Case {
    uint16_t addr;
    uint8_t bytes[3];
    uint8_t length;
};

struct Operand {
    uint8_t lo, hi;
};

struct Layout {
    std::vector<Case> cases;
    uint8_t prg[0x8000];
    uint16_t hook_site = 0;      // a case with a declared hook site
    uint16_t spin_site = 0;      // a declared hook site on a jump to itself (not a case)
    uint16_t overlap_outer = 0;  // LDA #$A9 / NOP / JAM, entered at +0 and +1
    uint16_t chain_site = 0;     // a counted loop of one-step instructions, then a JAM (not a case)

    uint8_t& at(uint16_t a) { return prg[a - 0x8000]; }

    void put(uint16_t addr, std::initializer_list<uint8_t> bytes) {
        Case c{addr, {kFill, kFill, kFill}, static_cast<uint8_t>(bytes.size())};
        int i = 0;
        for (uint8_t b : bytes) {
            c.bytes[i++] = b;
            at(static_cast<uint16_t>(addr + i - 1)) = b;
        }
        cases.push_back(c);
    }

    Layout() {
        std::memset(prg, kFill, sizeof prg);
        uint16_t next = 0x8010;
        // Stride 4 keeps a JAM after every instruction; skip window ends.
        auto place = [&](std::initializer_list<uint8_t> bytes) {
            if ((next & 0xFFF) > 0xFF0) next = static_cast<uint16_t>((next & 0xF000) + 0x1010);
            put(next, bytes);
            next = static_cast<uint16_t>(next + 4);
        };
        for (int op = 0; op < 256; ++op) {
            const uint8_t o = static_cast<uint8_t>(op);
            const CpuOp& row = kCpuOps[op];
            if (row.kind == CpuKind::BRANCH) continue;  // branches have their own pages
            const int len = row.length;
            if (row.kind == CpuKind::JSR || row.kind == CpuKind::JMP) {  // same quarter and another window
                const uint16_t self = (next & 0xFFF) > 0xFF0 ? static_cast<uint16_t>((next & 0xF000) + 0x1010) : next;
                const uint16_t after = static_cast<uint16_t>(self + 3);
                place({o, static_cast<uint8_t>(after), static_cast<uint8_t>(after >> 8)});
                place({o, static_cast<uint8_t>(kFarTarget), static_cast<uint8_t>(kFarTarget >> 8)});
                continue;
            }
            if (row.kind == CpuKind::JMPI) {  // a pointer in RAM and one on a page end
                place({o, 0x00, 0x02});
                place({o, 0xFF, 0x10});
                continue;
            }
            if (len == 1) {
                place({o});
                continue;
            }
            if (len == 2) {
                for (uint8_t b : {uint8_t{0x00}, uint8_t{0x9B}, uint8_t{0xFF}}) place({o, b});
                continue;
            }
            static const Operand abs_forms[] = {{0x00, 0x03}, {0xFF, 0x12}, {0x7F, 0x7F}, {0xA5, 0xFF},
                                                {0x01, 0x80}, {0x02, 0x20}, {0xA9, 0x83}, {0x20, 0xCA},
                                                {0x4C, 0xFF}, {0xF0, 0x06}, {0xC0, 0x8F}};
            for (const Operand& f : abs_forms) place({o, f.lo, f.hi});
        }
        // Two decodes that overlap: $A9 $A9 $EA $02 entered at +0 (LDA #$A9,
        // NOP, JAM) and at +1 (LDA #$EA, JAM).
        overlap_outer = next;
        put(next, {0xA9, 0xA9, 0xEA});
        put(static_cast<uint16_t>(next + 1), {0xA9, 0xEA});
        next = static_cast<uint16_t>(next + 8);
        // The hook site: LDA $0300 after the overlap pair.
        hook_site = next;
        put(next, {0xAD, 0x00, 0x03});
        next = static_cast<uint16_t>(next + 4);
        // A hook site on JMP to itself: never jams, so it is no case of the
        // matrix; its own test runs it.
        spin_site = next;
        at(next) = 0x4C;
        at(static_cast<uint16_t>(next + 1)) = static_cast<uint8_t>(next);
        at(static_cast<uint16_t>(next + 2)) = static_cast<uint8_t>(next >> 8);
        next = static_cast<uint16_t>(next + 4);
        // LDX #$C8; loop: LDA $00; INC $10; DEX; BNE loop; JAM: 200 passes
        // of instructions that each run in one step where the bus has room.
        if ((next & 0xFFF) > 0xFF0) next = static_cast<uint16_t>((next & 0xF000) + 0x1010);
        chain_site = next;
        static constexpr uint8_t kChain[] = {0xA2, 0xC8, 0xA5, 0x00, 0xE6, 0x10, 0xCA, 0xD0, 0xF9};
        for (const uint8_t b : kChain) at(next++) = b;
        next = static_cast<uint16_t>(next + 3);

        // Branches: two pages each from $C100, targets landing on fill.
        uint16_t page = 0xC100;
        for (int code = 0; code < 256; ++code) {
            if (kCpuOps[code].kind != CpuKind::BRANCH) continue;
            const uint8_t op = static_cast<uint8_t>(code);
            put(static_cast<uint16_t>(page + 0x10), {op, 0x05});  // same page
            put(static_cast<uint16_t>(page + 0x80), {op, 0x80});  // back 128, same page
            put(static_cast<uint16_t>(page + 0xF0), {op, 0x20});  // forward into the next page
            put(static_cast<uint16_t>(page + 0x110), {op, 0xD0}); // back into the previous page
            put(static_cast<uint16_t>(page + 0x180), {op, 0x7F}); // forward across the page end
            page = static_cast<uint16_t>(page + 0x200);
        }
        put(0xDFF0, {0x10, 0x20});  // BPL into the next window
        put(0xDFF8, {0x30, 0x20});  // BMI into the next window

        for (uint16_t v : {uint16_t{0xFFFA}, uint16_t{0xFFFC}, uint16_t{0xFFFE}}) {
            at(v) = static_cast<uint8_t>(kVectorTarget);
            at(static_cast<uint16_t>(v + 1)) = static_cast<uint8_t>(kVectorTarget >> 8);
        }
    }

    // The iNES image: header, PRG, 8 KB of CHR.
    std::vector<uint8_t> image() const {
        std::vector<uint8_t> out = {'N', 'E', 'S', 0x1A, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        out.insert(out.end(), prg, prg + sizeof prg);
        out.resize(out.size() + 0x2000, 0);
        return out;
    }

    // Miss-log seeds: every case and the vector target (PRG bank = window
    // on this 32 KB board).
    std::string seeds() const {
        std::string s = "# differential test program\n";
        char line[48];
        for (const Case& c : cases) {
            std::snprintf(line, sizeof line, "4k:%02X:%04X 1\n", (c.addr - 0x8000) >> 12, c.addr);
            s += line;
        }
        for (const uint16_t site : {spin_site, chain_site}) {
            std::snprintf(line, sizeof line, "4k:%02X:%04X 1\n", (site - 0x8000) >> 12, site);
            s += line;
        }
        std::snprintf(line, sizeof line, "4k:%02X:%04X 1\n", (kVectorTarget - 0x8000) >> 12, kVectorTarget);
        return s + line;
    }

    std::string toml() const {
        std::string text = "[program]\nname = \"native-diff\"\n";
        const auto site = [&text](const char* name, uint16_t a) {
            char block[160];
            std::snprintf(block, sizeof block,
                          "\n[[mod_function_hook]]\nname = \"%s\"\naddress = 0x%04X\nlength = 3\nbank = %d\n"
                          "window = %d\n",
                          name, a, (a - 0x8000) >> 12, (a >> 12) & 7);
            text += block;
        };
        site("diff.site", hook_site);
        site("diff.spin", spin_site);
        return text;
    }
};

}  // namespace diffprog
