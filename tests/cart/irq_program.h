// Small 6502 programs for the board IRQ tests, assembled byte by byte into
// the last 8 KB of PRG ROM ($E000). Every board these tests run keeps
// its last 8 KB at $E000 from power-on, so the reset, NMI and IRQ vectors
// point into it. The builder counts the CPU cycles of what it emits since
// the last mark, so a program can place an instruction a known number of
// cycles after a register write.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <vector>

#include "support/test_support.h"

namespace carttest {

class BoardProgram {
public:
    static constexpr uint16_t kOrigin = 0xE000;
    static constexpr uint16_t kHandler = 0xF000;

    // SEI; LDX #$FF; TXS; the APU frame IRQ inhibited.
    BoardProgram() {
        bytes({0x78, 0xA2, 0xFF, 0x9A});
        write(0x4017, 0x40);
    }

    uint16_t here() const { return static_cast<uint16_t>(kOrigin + main_.size()); }
    // CPU cycles emitted since the last mark (fixed-time code only).
    uint32_t elapsed() const { return elapsed_; }
    BoardProgram& mark() {
        elapsed_ = 0;
        return *this;
    }

    // Raw code; its cycles are not counted.
    BoardProgram& bytes(std::initializer_list<uint8_t> b) {
        main_.insert(main_.end(), b);
        return *this;
    }
    // LDA #value; STA addr: six cycles, the write on the last.
    BoardProgram& write(uint16_t addr, uint8_t value) {
        bytes({0xA9, value, 0x8D, static_cast<uint8_t>(addr), static_cast<uint8_t>(addr >> 8)});
        elapsed_ += 6;
        return *this;
    }
    // Waits for the start of the n-th vertical blank from here by polling
    // $2002 (not fixed-time).
    BoardProgram& wait_vblanks(uint8_t n) {
        return bytes({0xA2, n, 0x2C, 0x02, 0x20, 0x10, 0xFB, 0xCA, 0xD0, 0xF8});
    }
    BoardProgram& cli() {
        elapsed_ += 2;
        return bytes({0x58});
    }
    BoardProgram& nops(uint32_t n) {
        for (uint32_t i = 0; i < n; ++i) bytes({0xEA});
        elapsed_ += 2 * n;
        return *this;
    }
    // Exactly `cycles` cycles (any count but 1) of NOP, BIT $00 and
    // LDX #k / DEX / BNE loops kept within one page.
    BoardProgram& delay(uint32_t cycles) {
        assert(cycles != 1);
        while (cycles >= 12) {
            if (((here() + 2) >> 8) != ((here() + 5) >> 8)) {  // the loop would branch across a page
                nops(1);
                cycles -= 2;
                continue;
            }
            uint32_t k = (cycles - 7) / 5;  // LDX + k turns of DEX/BNE: 5k + 1 cycles, leaving 6 or more
            if (k > 256) k = 256;
            bytes({0xA2, static_cast<uint8_t>(k), 0xCA, 0xD0, 0xFD});
            elapsed_ += 5 * k + 1;
            cycles -= 5 * k + 1;
        }
        if (cycles & 1) {
            bytes({0x24, 0x00});
            elapsed_ += 3;
            cycles -= 3;
        }
        return nops(cycles / 2);
    }
    // JMP to itself.
    BoardProgram& spin() {
        const uint16_t at = here();
        return bytes({0x4C, static_cast<uint8_t>(at), static_cast<uint8_t>(at >> 8)});
    }

    // The IRQ handler's code, placed at kHandler.
    BoardProgram& handler(std::initializer_list<uint8_t> b) {
        handler_.assign(b);
        return *this;
    }

    // The image: `mapper`/`sub` in an NES 2.0 header, PRG of NOPs whose last
    // 8 KB hold the program, the CHR and RAM sizes `shape` gives.
    struct Shape {
        uint8_t prg_16k = 2;
        uint8_t chr_8k = 1;    // CHR ROM
        uint8_t prg_ram = 0;   // NES 2.0 byte 10: PRG-RAM shift, NVRAM shift in the high nibble
        uint8_t chr_ram = 0;   // NES 2.0 byte 11
    };
    std::vector<uint8_t> image(uint16_t mapper, uint8_t sub, const Shape& shape) const {
        ziztest::InesSpec spec;
        spec.mapper = mapper;
        spec.flags7 = 0x08;
        spec.byte8 = static_cast<uint8_t>(sub << 4);
        spec.byte10 = shape.prg_ram;
        spec.byte11 = shape.chr_ram;
        spec.prg_16k = shape.prg_16k;
        spec.chr_8k = shape.chr_8k;
        std::vector<uint8_t> img = ziztest::make_ines(spec, 0xEA);
        uint8_t* last = img.data() + 16 + shape.prg_16k * 0x4000 - 0x2000;
        assert(main_.size() <= kHandler - kOrigin && handler_.size() < 0xFFA);
        std::copy(main_.begin(), main_.end(), last);
        std::copy(handler_.begin(), handler_.end(), last + (kHandler - kOrigin));
        const uint8_t vectors[] = {0x00, 0xF0, 0x00, 0xE0, 0x00, 0xF0};  // NMI and IRQ: the handler
        std::copy(std::begin(vectors), std::end(vectors), last + 0x1FFA);
        return img;
    }

    std::vector<uint8_t> image(uint16_t mapper, uint8_t sub = 0) const { return image(mapper, sub, Shape{}); }

private:
    std::vector<uint8_t> main_;
    std::vector<uint8_t> handler_;
    uint32_t elapsed_ = 0;
};

}  // namespace carttest
