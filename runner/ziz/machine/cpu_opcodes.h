// The NMOS 6502 opcode matrix, official and unofficial opcodes alike: for
// each opcode its mnemonic, the class of its cycle sequence, its addressing
// form, its length and the most cycles it can take. The interpreter
// dispatches on it and the translator decodes and emits from it; what each
// mnemonic does is in cpu_ops.h.
//
// Adding an instruction form: give the opcode its row below (the mnemonic
// first in CPU_MNEMONICS if it is new); length and most cycles follow from
// the class and the form. A new mnemonic also needs its effect in cpu_ops.h
// (read_effect, rmw_effect, implied_effect, store_value or branch_taken, by
// its class); a new class needs its cycle sequence in cpu_ops.h and its
// case in the interpreter's execute and in the translator's instruction
// writer.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>

// Mnemonics, the official ones first.
#define CPU_MNEMONICS(X)                                                                                         \
    X(ADC) X(AND) X(ASL) X(BCC) X(BCS) X(BEQ) X(BIT) X(BMI) X(BNE) X(BPL) X(BRK) X(BVC) X(BVS) X(CLC) X(CLD)     \
    X(CLI) X(CLV) X(CMP) X(CPX) X(CPY) X(DEC) X(DEX) X(DEY) X(EOR) X(INC) X(INX) X(INY) X(JMP) X(JSR) X(LDA)     \
    X(LDX) X(LDY) X(LSR) X(NOP) X(ORA) X(PHA) X(PHP) X(PLA) X(PLP) X(ROL) X(ROR) X(RTI) X(RTS) X(SBC) X(SEC)     \
    X(SED) X(SEI) X(STA) X(STX) X(STY) X(TAX) X(TAY) X(TSX) X(TXA) X(TXS) X(TYA) X(ALR) X(ANC) X(ANE) X(ARR)     \
    X(DCP) X(ISC) X(JAM) X(LAS) X(LAX) X(LXA) X(RLA) X(RRA) X(SAX) X(SBX) X(SHA) X(SHX) X(SHY) X(SLO) X(SRE)     \
    X(TAS)

// Addressing forms.
#define CPU_MODES(X) X(IMP) X(ACC) X(IMM) X(ZP) X(ZPX) X(ZPY) X(ABS) X(ABSX) X(ABSY) X(IZX) X(IZY) X(REL) X(IND)

// An enumeration made from one of the lists above, and the function that
// gives each enumerator's name as written.
#define CPU_ENUM_ITEM(m) m,
#define CPU_ENUM_TEXT(m) #m,
#define CPU_NAMED_ENUM(Type, list, name_fn)                   \
    enum class Type : uint8_t { list(CPU_ENUM_ITEM) };        \
    constexpr const char* name_fn(Type v) {                   \
        constexpr const char* names[] = {list(CPU_ENUM_TEXT)}; \
        return names[static_cast<int>(v)];                    \
    }

CPU_NAMED_ENUM(CpuMn, CPU_MNEMONICS, cpu_mnemonic_name)
CPU_NAMED_ENUM(CpuMode, CPU_MODES, cpu_mode_name)

#undef CPU_NAMED_ENUM
#undef CPU_ENUM_TEXT
#undef CPU_ENUM_ITEM

// Classes of cycle sequence.
enum class CpuKind : uint8_t {
    READ,    // reads an operand; the effect works on it
    STORE,   // writes a register value
    RMW,     // read, dummy write of the old value, write of the new one
    IMPL,    // one-byte instruction reading PC+1
    BRANCH,
    JMP,
    JMPI,
    JSR,
    RTS,
    RTI,
    BRK,
    JAM,
    PHA,
    PHP,
    PLA,
    PLP,
    SHX,  // SHY, SHX, SHA, TAS: stores with the high-byte rule
};

struct CpuOp {
    CpuMn mn;
    CpuKind kind;
    CpuMode mode;
    uint8_t length;
    uint8_t most;  // cycles, with an index carry and a taken branch across a page
    const char* name() const { return cpu_mnemonic_name(mn); }
    // Cycles without the ones that depend on the operands: a read's index
    // carry (abs,X, abs,Y, (zp),Y) and a branch taken. Stores and
    // read-modify-writes always spend the carry's cycle.
    constexpr uint8_t fewest() const {
        if (kind == CpuKind::BRANCH) return static_cast<uint8_t>(most - 2);
        if (kind == CpuKind::READ && (mode == CpuMode::ABSX || mode == CpuMode::ABSY || mode == CpuMode::IZY))
            return static_cast<uint8_t>(most - 1);
        return most;
    }
};

namespace cpu_opcodes_detail {

constexpr uint8_t length_of(CpuKind k, CpuMode m) {
    if (k == CpuKind::BRK) return 2;  // the return address skips a padding byte
    switch (m) {
        case CpuMode::IMP:
        case CpuMode::ACC: return 1;
        case CpuMode::ABS:
        case CpuMode::ABSX:
        case CpuMode::ABSY:
        case CpuMode::IND: return 3;
        default: return 2;
    }
}

// Cycles of the address and data accesses of a read or a store.
constexpr uint8_t data_cycles(CpuMode m) {
    switch (m) {
        case CpuMode::IMM: return 2;
        case CpuMode::ZP: return 3;
        case CpuMode::ZPX:
        case CpuMode::ZPY:
        case CpuMode::ABS: return 4;
        case CpuMode::ABSX:
        case CpuMode::ABSY: return 5;
        default: return 6;  // (zp,X), (zp),Y
    }
}

constexpr uint8_t most_of(CpuKind k, CpuMode m) {
    switch (k) {
        case CpuKind::READ:
        case CpuKind::STORE:
        case CpuKind::SHX: return data_cycles(m);
        case CpuKind::RMW: return static_cast<uint8_t>(data_cycles(m) + 2);
        case CpuKind::IMPL: return 2;
        case CpuKind::BRANCH: return 4;
        case CpuKind::JMP:
        case CpuKind::PHA:
        case CpuKind::PHP: return 3;
        case CpuKind::JMPI: return 5;
        case CpuKind::PLA:
        case CpuKind::PLP: return 4;
        case CpuKind::JSR:
        case CpuKind::RTS:
        case CpuKind::RTI: return 6;
        case CpuKind::BRK:
        case CpuKind::JAM: return 7;
    }
    return 7;
}

struct Builder {
    std::array<CpuOp, 256> ops{};

    constexpr void set(int op, CpuMn mn, CpuKind kind, CpuMode mode) {
        ops[op] = {mn, kind, mode, length_of(kind, mode), most_of(kind, mode)};
    }
    // The eight-column groups: (zp,X) zp imm abs (zp),Y zp,X abs,Y abs,X.
    constexpr void group(int base, CpuMn mn, CpuKind kind) {
        constexpr CpuMode modes[8] = {CpuMode::IZX, CpuMode::ZP,  CpuMode::IMM,  CpuMode::ABS,
                                      CpuMode::IZY, CpuMode::ZPX, CpuMode::ABSY, CpuMode::ABSX};
        for (int i = 0; i < 8; ++i) set(base + 1 + 4 * i, mn, kind, modes[i]);
    }
    // Read-modify-write columns: zp abs zp,X abs,X.
    constexpr void rmw(int base, CpuMn mn) {
        set(base + 0x06, mn, CpuKind::RMW, CpuMode::ZP);
        set(base + 0x0E, mn, CpuKind::RMW, CpuMode::ABS);
        set(base + 0x16, mn, CpuKind::RMW, CpuMode::ZPX);
        set(base + 0x1E, mn, CpuKind::RMW, CpuMode::ABSX);
    }
    // The unofficial combinations one column right of the groups; their
    // immediate column holds other instructions.
    constexpr void rmw_combined(int base, CpuMn mn) {
        group(base + 2, mn, CpuKind::RMW);
    }
    constexpr void each(std::initializer_list<int> list, CpuMn mn, CpuKind kind, CpuMode mode) {
        for (int op : list) set(op, mn, kind, mode);
    }

    constexpr Builder() {
        using enum CpuMn;
        using K = CpuKind;
        using M = CpuMode;
        group(0x00, ORA, K::READ);
        group(0x20, AND, K::READ);
        group(0x40, EOR, K::READ);
        group(0x60, ADC, K::READ);
        group(0x80, STA, K::STORE);
        group(0xA0, LDA, K::READ);
        group(0xC0, CMP, K::READ);
        group(0xE0, SBC, K::READ);
        rmw(0x00, ASL);
        rmw(0x20, ROL);
        rmw(0x40, LSR);
        rmw(0x60, ROR);
        rmw(0xC0, DEC);
        rmw(0xE0, INC);
        rmw_combined(0x00, SLO);
        rmw_combined(0x20, RLA);
        rmw_combined(0x40, SRE);
        rmw_combined(0x60, RRA);
        rmw_combined(0xC0, DCP);
        rmw_combined(0xE0, ISC);
        // The combinations' immediate column, and STA's.
        set(0x0B, ANC, K::READ, M::IMM);
        set(0x2B, ANC, K::READ, M::IMM);
        set(0x4B, ALR, K::READ, M::IMM);
        set(0x6B, ARR, K::READ, M::IMM);
        set(0x8B, ANE, K::READ, M::IMM);
        set(0xAB, LXA, K::READ, M::IMM);
        set(0xCB, SBX, K::READ, M::IMM);
        set(0xEB, SBC, K::READ, M::IMM);
        set(0x89, NOP, K::READ, M::IMM);
        set(0x0A, ASL, K::IMPL, M::ACC);
        set(0x2A, ROL, K::IMPL, M::ACC);
        set(0x4A, LSR, K::IMPL, M::ACC);
        set(0x6A, ROR, K::IMPL, M::ACC);

        set(0x84, STY, K::STORE, M::ZP);
        set(0x8C, STY, K::STORE, M::ABS);
        set(0x94, STY, K::STORE, M::ZPX);
        set(0x86, STX, K::STORE, M::ZP);
        set(0x8E, STX, K::STORE, M::ABS);
        set(0x96, STX, K::STORE, M::ZPY);
        set(0x83, SAX, K::STORE, M::IZX);
        set(0x87, SAX, K::STORE, M::ZP);
        set(0x8F, SAX, K::STORE, M::ABS);
        set(0x97, SAX, K::STORE, M::ZPY);

        set(0xA0, LDY, K::READ, M::IMM);
        set(0xA4, LDY, K::READ, M::ZP);
        set(0xAC, LDY, K::READ, M::ABS);
        set(0xB4, LDY, K::READ, M::ZPX);
        set(0xBC, LDY, K::READ, M::ABSX);
        set(0xA2, LDX, K::READ, M::IMM);
        set(0xA6, LDX, K::READ, M::ZP);
        set(0xAE, LDX, K::READ, M::ABS);
        set(0xB6, LDX, K::READ, M::ZPY);
        set(0xBE, LDX, K::READ, M::ABSY);
        set(0xA3, LAX, K::READ, M::IZX);
        set(0xA7, LAX, K::READ, M::ZP);
        set(0xAF, LAX, K::READ, M::ABS);
        set(0xB3, LAX, K::READ, M::IZY);
        set(0xB7, LAX, K::READ, M::ZPY);
        set(0xBF, LAX, K::READ, M::ABSY);
        set(0xBB, LAS, K::READ, M::ABSY);
        set(0xC0, CPY, K::READ, M::IMM);
        set(0xC4, CPY, K::READ, M::ZP);
        set(0xCC, CPY, K::READ, M::ABS);
        set(0xE0, CPX, K::READ, M::IMM);
        set(0xE4, CPX, K::READ, M::ZP);
        set(0xEC, CPX, K::READ, M::ABS);
        set(0x24, BIT, K::READ, M::ZP);
        set(0x2C, BIT, K::READ, M::ABS);

        each({0x80, 0x82, 0xC2, 0xE2}, NOP, K::READ, M::IMM);
        each({0x04, 0x44, 0x64}, NOP, K::READ, M::ZP);
        each({0x14, 0x34, 0x54, 0x74, 0xD4, 0xF4}, NOP, K::READ, M::ZPX);
        set(0x0C, NOP, K::READ, M::ABS);
        each({0x1C, 0x3C, 0x5C, 0x7C, 0xDC, 0xFC}, NOP, K::READ, M::ABSX);
        each({0x1A, 0x3A, 0x5A, 0x7A, 0xDA, 0xEA, 0xFA}, NOP, K::IMPL, M::IMP);

        set(0x18, CLC, K::IMPL, M::IMP);
        set(0x38, SEC, K::IMPL, M::IMP);
        set(0x58, CLI, K::IMPL, M::IMP);
        set(0x78, SEI, K::IMPL, M::IMP);
        set(0xB8, CLV, K::IMPL, M::IMP);
        set(0xD8, CLD, K::IMPL, M::IMP);
        set(0xF8, SED, K::IMPL, M::IMP);
        set(0x88, DEY, K::IMPL, M::IMP);
        set(0xC8, INY, K::IMPL, M::IMP);
        set(0xCA, DEX, K::IMPL, M::IMP);
        set(0xE8, INX, K::IMPL, M::IMP);
        set(0xAA, TAX, K::IMPL, M::IMP);
        set(0xA8, TAY, K::IMPL, M::IMP);
        set(0x8A, TXA, K::IMPL, M::IMP);
        set(0x98, TYA, K::IMPL, M::IMP);
        set(0xBA, TSX, K::IMPL, M::IMP);
        set(0x9A, TXS, K::IMPL, M::IMP);

        const CpuMn branches[8] = {BPL, BMI, BVC, BVS, BCC, BCS, BNE, BEQ};
        for (int i = 0; i < 8; ++i) set(0x10 + i * 0x20, branches[i], K::BRANCH, M::REL);

        set(0x00, BRK, K::BRK, M::IMP);
        set(0x20, JSR, K::JSR, M::ABS);
        set(0x40, RTI, K::RTI, M::IMP);
        set(0x60, RTS, K::RTS, M::IMP);
        set(0x4C, JMP, K::JMP, M::ABS);
        set(0x6C, JMP, K::JMPI, M::IND);
        set(0x08, PHP, K::PHP, M::IMP);
        set(0x28, PLP, K::PLP, M::IMP);
        set(0x48, PHA, K::PHA, M::IMP);
        set(0x68, PLA, K::PLA, M::IMP);
        each({0x02, 0x12, 0x22, 0x32, 0x42, 0x52, 0x62, 0x72, 0x92, 0xB2, 0xD2, 0xF2}, JAM, K::JAM, M::IMP);

        set(0x93, SHA, K::SHX, M::IZY);
        set(0x9B, TAS, K::SHX, M::ABSY);
        set(0x9C, SHY, K::SHX, M::ABSX);
        set(0x9E, SHX, K::SHX, M::ABSY);
        set(0x9F, SHA, K::SHX, M::ABSY);
    }
};

}  // namespace cpu_opcodes_detail

inline constexpr std::array<CpuOp, 256> kCpuOps = cpu_opcodes_detail::Builder().ops;

static_assert([] {
    for (const CpuOp& o : kCpuOps)
        if (o.length == 0) return false;
    return true;
}(), "every opcode has its row");

// Whether the opcode is one of the 151 documented instructions: an official
// mnemonic in one of its documented forms. The second immediate SBC ($EB)
// and every NOP but $EA share an official mnemonic and are not.
constexpr bool cpu_official(uint8_t op) {
    const CpuMn mn = kCpuOps[op].mn;
    if (mn == CpuMn::NOP) return op == 0xEA;
    return mn < CpuMn::ALR && op != 0xEB;
}

static_assert([] {
    int n = 0;
    for (int op = 0; op < 256; ++op) n += cpu_official(static_cast<uint8_t>(op));
    return n == 151;
}(), "151 documented opcodes");

// Whether the opcode is a one-byte NOP (official or not).
constexpr bool cpu_one_byte_nop(uint8_t op) { return kCpuOps[op].mn == CpuMn::NOP && kCpuOps[op].length == 1; }
