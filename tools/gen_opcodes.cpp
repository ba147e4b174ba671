// The NMOS 6502 opcode matrix, official and unofficial, as the translator
// classifies it.
#include <array>

#include "gen_program.h"

namespace zizgen {

namespace {

// Builds a 256-entry table giving each opcode byte its mnemonic, kind, addressing mode and
// instruction length, and hands out entries by opcode. The constructor fills the regular columns
// of the matrix with the group helpers, then sets the irregular opcodes one at a time. Each write
// goes through set(), which takes the length from the mode, and a later write to the same opcode
// replaces the earlier one, so order matters. The table is built on the first lookup and is
// read-only from then on.
constexpr uint8_t mode_length(Mode m) {
    switch (m) {
        // Lengths include the opcode byte, so a mode without operand bytes gives 1.
        case Mode::IMP:
        case Mode::ACC: return 1;
        case Mode::ABS:
        case Mode::ABSX:
        case Mode::ABSY:
        // Even the indirect jump carries a full 16-bit pointer address, hence 3.
        case Mode::IND: return 3;
        // One operand byte: immediate, zero page, the (zp) forms and relative branches. A mode
        // added to the enum without its own case also lands here.
        default: return 2;
    }
}

struct Table {
    std::array<OpInfo, 256> ops{};

    // Replaces the whole entry, length included, so any manual change to a field has to come after
    // this call.
    void set(uint8_t op, const char* name, Kind kind, Mode mode) { ops[op] = {name, kind, mode, mode_length(mode)}; }

    // The eight-column groups of the matrix: (zp,X) zp imm abs (zp),Y zp,X abs,Y abs,X.
    void group(uint8_t base, const char* name, Kind kind) {
        // Paired by index with offs; reorder both or neither. Base 0xA0 with i = 4 gives 0xA0 +
        // 0x11 = 0xB1, LDA (zp),Y.
        const Mode modes[8] = {Mode::IZX, Mode::ZP, Mode::IMM, Mode::ABS, Mode::IZY, Mode::ZPX, Mode::ABSY, Mode::ABSX};
        const uint8_t offs[8] = {0x01, 0x05, 0x09, 0x0D, 0x11, 0x15, 0x19, 0x1D};
        for (int i = 0; i < 8; ++i) set(static_cast<uint8_t>(base + offs[i]), name, kind, modes[i]);
    }
    // Read-modify-write columns: zp abs zp,X abs,X.
    void rmw(uint8_t base, const char* name) {
        set(static_cast<uint8_t>(base + 0x06), name, Kind::RMW, Mode::ZP);
        set(static_cast<uint8_t>(base + 0x0E), name, Kind::RMW, Mode::ABS);
        set(static_cast<uint8_t>(base + 0x16), name, Kind::RMW, Mode::ZPX);
        set(static_cast<uint8_t>(base + 0x1E), name, Kind::RMW, Mode::ABSX);
    }
    // The unofficial combinations one column right: (zp,X) zp abs (zp),Y zp,X abs,Y abs,X.
    void rmw_combined(uint8_t base, const char* name) {
        // There is no immediate column here, but unlike rmw() there are (zp,X), (zp),Y and abs,Y
        // forms: base 0xC0 + 0x1B = 0xDB is DCP abs,Y.
        const Mode modes[7] = {Mode::IZX, Mode::ZP, Mode::ABS, Mode::IZY, Mode::ZPX, Mode::ABSY, Mode::ABSX};
        const uint8_t offs[7] = {0x03, 0x07, 0x0F, 0x13, 0x17, 0x1B, 0x1F};
        for (int i = 0; i < 7; ++i) set(static_cast<uint8_t>(base + offs[i]), name, Kind::RMW, modes[i]);
    }

    // Gives all 256 opcodes an entry. Only 0x89 is written twice, apart from the length adjustment
    // for BRK.
    Table() {
        group(0x00, "ORA", Kind::READ);
        group(0x20, "AND", Kind::READ);
        group(0x40, "EOR", Kind::READ);
        group(0x60, "ADC", Kind::READ);
        group(0x80, "STA", Kind::STORE);
        group(0xA0, "LDA", Kind::READ);
        group(0xC0, "CMP", Kind::READ);
        group(0xE0, "SBC", Kind::READ);
        set(0x89, "NOP", Kind::READ, Mode::IMM);  // STA has no immediate form
        // Bases 0x80 and 0xA0 are left out because those columns hold the STX and LDX families,
        // which store or load instead of modifying memory and index zero page by Y. They are set
        // individually below.
        rmw(0x00, "ASL");
        rmw(0x20, "ROL");
        rmw(0x40, "LSR");
        rmw(0x60, "ROR");
        rmw(0xC0, "DEC");
        rmw(0xE0, "INC");
        // 0x80 and 0xA0 are skipped here too: those slots belong to SAX, LAX, LAS and the SHX
        // kind.
        rmw_combined(0x00, "SLO");
        rmw_combined(0x20, "RLA");
        rmw_combined(0x40, "SRE");
        rmw_combined(0x60, "RRA");
        rmw_combined(0xC0, "DCP");
        rmw_combined(0xE0, "ISC");
        set(0x0A, "ASL", Kind::IMPL, Mode::ACC);
        set(0x2A, "ROL", Kind::IMPL, Mode::ACC);
        set(0x4A, "LSR", Kind::IMPL, Mode::ACC);
        set(0x6A, "ROR", Kind::IMPL, Mode::ACC);

        set(0x86, "STX", Kind::STORE, Mode::ZP);
        set(0x8E, "STX", Kind::STORE, Mode::ABS);
        set(0x96, "STX", Kind::STORE, Mode::ZPY);
        set(0x84, "STY", Kind::STORE, Mode::ZP);
        set(0x8C, "STY", Kind::STORE, Mode::ABS);
        set(0x94, "STY", Kind::STORE, Mode::ZPX);
        set(0x87, "SAX", Kind::STORE, Mode::ZP);
        set(0x8F, "SAX", Kind::STORE, Mode::ABS);
        set(0x97, "SAX", Kind::STORE, Mode::ZPY);
        set(0x83, "SAX", Kind::STORE, Mode::IZX);

        set(0xA2, "LDX", Kind::READ, Mode::IMM);
        set(0xA6, "LDX", Kind::READ, Mode::ZP);
        set(0xAE, "LDX", Kind::READ, Mode::ABS);
        set(0xB6, "LDX", Kind::READ, Mode::ZPY);
        set(0xBE, "LDX", Kind::READ, Mode::ABSY);
        set(0xA0, "LDY", Kind::READ, Mode::IMM);
        set(0xA4, "LDY", Kind::READ, Mode::ZP);
        set(0xAC, "LDY", Kind::READ, Mode::ABS);
        set(0xB4, "LDY", Kind::READ, Mode::ZPX);
        set(0xBC, "LDY", Kind::READ, Mode::ABSX);
        set(0xE0, "CPX", Kind::READ, Mode::IMM);
        set(0xE4, "CPX", Kind::READ, Mode::ZP);
        set(0xEC, "CPX", Kind::READ, Mode::ABS);
        set(0xC0, "CPY", Kind::READ, Mode::IMM);
        set(0xC4, "CPY", Kind::READ, Mode::ZP);
        set(0xCC, "CPY", Kind::READ, Mode::ABS);
        set(0x24, "BIT", Kind::READ, Mode::ZP);
        set(0x2C, "BIT", Kind::READ, Mode::ABS);
        set(0xA7, "LAX", Kind::READ, Mode::ZP);
        set(0xB7, "LAX", Kind::READ, Mode::ZPY);
        set(0xAF, "LAX", Kind::READ, Mode::ABS);
        set(0xBF, "LAX", Kind::READ, Mode::ABSY);
        set(0xA3, "LAX", Kind::READ, Mode::IZX);
        set(0xB3, "LAX", Kind::READ, Mode::IZY);
        set(0xBB, "LAS", Kind::READ, Mode::ABSY);
        set(0x0B, "ANC", Kind::READ, Mode::IMM);
        set(0x2B, "ANC", Kind::READ, Mode::IMM);
        set(0x4B, "ALR", Kind::READ, Mode::IMM);
        set(0x6B, "ARR", Kind::READ, Mode::IMM);
        set(0x8B, "ANE", Kind::READ, Mode::IMM);
        set(0xAB, "LXA", Kind::READ, Mode::IMM);
        set(0xCB, "SBX", Kind::READ, Mode::IMM);
        set(0xEB, "SBC", Kind::READ, Mode::IMM);

        // NOPs with an operand are classed as READ with their real mode, so the length still
        // covers the operand bytes: 2 for 0x80, 3 for 0x0C.
        for (uint8_t op : {0x80, 0x82, 0xC2, 0xE2}) set(op, "NOP", Kind::READ, Mode::IMM);
        for (uint8_t op : {0x04, 0x44, 0x64}) set(op, "NOP", Kind::READ, Mode::ZP);
        for (uint8_t op : {0x14, 0x34, 0x54, 0x74, 0xD4, 0xF4}) set(op, "NOP", Kind::READ, Mode::ZPX);
        set(0x0C, "NOP", Kind::READ, Mode::ABS);
        for (uint8_t op : {0x1C, 0x3C, 0x5C, 0x7C, 0xDC, 0xFC}) set(op, "NOP", Kind::READ, Mode::ABSX);
        // The official NOP, 0xEA, shares this list with the unofficial one-byte ones.
        for (uint8_t op : {0x1A, 0x3A, 0x5A, 0x7A, 0xDA, 0xEA, 0xFA}) set(op, "NOP", Kind::IMPL, Mode::IMP);

        // The opcode is held as a one-character string so that both columns can be const char*.
        const char* implied[][2] = {{"\x18", "CLC"}, {"\x38", "SEC"}, {"\x58", "CLI"}, {"\x78", "SEI"},
                                    {"\xB8", "CLV"}, {"\xD8", "CLD"}, {"\xF8", "SED"}, {"\x88", "DEY"},
                                    {"\xC8", "INY"}, {"\xCA", "DEX"}, {"\xE8", "INX"}, {"\xAA", "TAX"},
                                    {"\xA8", "TAY"}, {"\x8A", "TXA"}, {"\x98", "TYA"}, {"\xBA", "TSX"},
                                    {"\x9A", "TXS"}};
        // Plain char may be signed, making "\xB8" read as -72; the cast turns it back into 0xB8
        // before it is used as an index.
        for (auto& e : implied) set(static_cast<uint8_t>(e[0][0]), e[1], Kind::IMPL, Mode::IMP);

        const char* branches[8] = {"BPL", "BMI", "BVC", "BVS", "BCC", "BCS", "BNE", "BEQ"};
        // Branches sit 0x20 apart, so the name order fixes the opcode: i = 3 gives 0x10 + 0x60 =
        // 0x70, BVS.
        for (int i = 0; i < 8; ++i) set(static_cast<uint8_t>(0x10 + i * 0x20), branches[i], Kind::BRANCH, Mode::REL);

        set(0x00, "BRK", Kind::BRK, Mode::IMP);
        // Must follow the set() above, which stored length 1 for the implied mode.
        ops[0x00].length = 2;  // the return address skips a padding byte
        set(0x20, "JSR", Kind::JSR, Mode::ABS);
        set(0x40, "RTI", Kind::RTI, Mode::IMP);
        set(0x60, "RTS", Kind::RTS, Mode::IMP);
        set(0x4C, "JMP", Kind::JMP, Mode::ABS);
        set(0x6C, "JMP", Kind::JMPI, Mode::IND);
        set(0x08, "PHP", Kind::PHP, Mode::IMP);
        set(0x28, "PLP", Kind::PLP, Mode::IMP);
        set(0x48, "PHA", Kind::PHA, Mode::IMP);
        set(0x68, "PLA", Kind::PLA, Mode::IMP);
        // The other four opcodes ending in 2 are not jams: 0x82, 0xC2 and 0xE2 are NOPs and 0xA2
        // is LDX, all set above.
        for (uint8_t op : {0x02, 0x12, 0x22, 0x32, 0x42, 0x52, 0x62, 0x72, 0x92, 0xB2, 0xD2, 0xF2})
            set(op, "JAM", Kind::JAM, Mode::IMP);

        set(0x9C, "SHY", Kind::SHX, Mode::ABSX);
        set(0x9E, "SHX", Kind::SHX, Mode::ABSY);
        set(0x9F, "SHA", Kind::SHX, Mode::ABSY);
        set(0x9B, "TAS", Kind::SHX, Mode::ABSY);
        set(0x93, "SHA", Kind::SHX, Mode::IZY);
    }
};

// A function-local static is constructed once, on the first call, so lookups work even from
// another file's static initializers.
const Table& table() {
    static const Table t;
    return t;
}

}  // namespace

// A uint8_t index cannot leave the 256 entries, so no range check is needed. The reference points
// into the static table; callers do not own it.
const OpInfo& op_info(uint8_t opcode) { return table().ops[opcode]; }

}  // namespace zizgen
