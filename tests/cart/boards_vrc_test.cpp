// The Konami VRC boards on built images whose bytes tell their bank:
// register writes go through the CPU bus, and the result is read back
// through CPU reads ($8000-$FFFF bytes are the 8 KB bank number), the CHR
// slots the PPU reads and the nametable page.
#include <gtest/gtest.h>

#include <array>
#include <utility>
#include <vector>

#include "cart/hw_cart.h"
#include "irq_program.h"
#include "machine/cpu.h"
#include "machine/hw_bus.h"
#include "ppu/ppu.h"
#include "support/test_support.h"

namespace {

constexpr uint32_t kKb = 1024;

struct Layout {
    uint16_t mapper;
    uint8_t sub = 0;
    uint8_t prg_ram = 7;  // NES 2.0 PRG-RAM size shift (0: none; 7: 8 KB; 5: 2 KB)
};

// 128 KB PRG (every byte its 8 KB bank's number) and 512 KB CHR ROM (every
// byte the low byte of its 1 KB bank's number).
void load(const Layout& l) {
    ziztest::InesSpec spec;
    spec.mapper = l.mapper;
    spec.flags7 = 0x08;
    spec.byte8 = static_cast<uint8_t>(l.sub << 4);
    spec.prg_16k = 8;
    spec.chr_8k = 64;
    spec.byte10 = l.prg_ram;
    std::vector<uint8_t> img = ziztest::make_ines(spec);
    uint8_t* prg = img.data() + 16;
    for (uint32_t i = 0; i < 128 * kKb; ++i) prg[i] = static_cast<uint8_t>(i >> 13);
    uint8_t* chr = prg + 128 * kKb;
    for (uint32_t i = 0; i < 512 * kKb; ++i) chr[i] = static_cast<uint8_t>(i >> 10);
    ASSERT_TRUE(ziz_load_ines(img.data(), img.size()));
}

// The 8 KB banks at $8000, $A000, $C000, $E000 as the CPU reads them.
std::array<int, 4> prg() { return {hw_read(0x8000), hw_read(0xA000), hw_read(0xC000), hw_read(0xE000)}; }

// The 1 KB CHR bank of a slot: the buffer offset, checked against the byte
// a pattern read returns.
uint32_t chr(int slot) {
    const uint32_t bank = hw_cart.chr_off[slot] / kKb;
    EXPECT_EQ(hw_cart_chr_read(static_cast<uint16_t>(slot * 0x400 + 5)), bank & 0xFF) << "slot " << slot;
    return bank;
}

std::array<uint32_t, 8> chr_slots() {
    std::array<uint32_t, 8> out{};
    for (int i = 0; i < 8; ++i) out[i] = chr(i);
    return out;
}

// 'V'ertical, 'H'orizontal, 'L'ower or 'U'pper one-screen.
char layout() {
    const uint16_t a = hw_cart_nt_a10(0x2400), b = hw_cart_nt_a10(0x2800);
    if (a == 0 && b == 0) return 'L';
    if (a != 0 && b != 0) return 'U';
    return a != 0 ? 'V' : 'H';
}

// The four settings of a VRC mirroring register: vertical, horizontal,
// lower and upper one-screen.
void expect_mirroring_settings(uint16_t reg) {
    const char modes[] = {'V', 'H', 'L', 'U'};
    for (uint8_t m = 0; m < 4; ++m) {
        hw_write(reg, m);
        EXPECT_EQ(layout(), modes[m]) << "setting " << int(m);
    }
}

}  // namespace

// Which CHR register half each address reaches on each wiring and
// submapper: $B000 first puts 5 into the low bits of register 0, then a
// write of $13 goes to the address under test.
TEST(VrcBoards, Vrc2And4RegisterSelectByWiring) {
    struct Case {
        uint16_t mapper;
        uint8_t sub;
        uint16_t addr;
        uint32_t slot0, slot1;  // CHR banks of slots 0 and 1 afterwards
    };
    const Case cases[] = {
        // VRC4a/c: A1/A2 or A6/A7.
        {21, 0, 0xB002, 0x135, 0},   {21, 0, 0xB040, 0x135, 0}, {21, 0, 0xB004, 5, 3}, {21, 0, 0xB080, 5, 3},
        {21, 1, 0xB040, 3, 0},       {21, 2, 0xB002, 3, 0},     {21, 2, 0xB040, 0x135, 0},
        // VRC2a: A1 is bit 0, A0 bit 1; four upper bits; the board drops CHR A10.
        {22, 0, 0xB002, 0x35 >> 1, 0}, {22, 0, 0xB001, 5 >> 1, 3 >> 1}, {22, 0, 0xB040, 3 >> 1, 0},
        // VRC2b / VRC4e/f: A0/A1 or A2/A3.
        {23, 0, 0xB001, 0x135, 0},   {23, 0, 0xB004, 0x135, 0}, {23, 0, 0xB002, 5, 3}, {23, 0, 0xB008, 5, 3},
        {23, 1, 0xB004, 3, 0},       {23, 2, 0xB001, 3, 0},     {23, 3, 0xB001, 0x35, 0}, {23, 3, 0xB004, 3, 0},
        // VRC2c / VRC4b/d: A1/A0 or A3/A2.
        {25, 0, 0xB002, 0x135, 0},   {25, 0, 0xB008, 0x135, 0}, {25, 0, 0xB001, 5, 3}, {25, 0, 0xB004, 5, 3},
        {25, 1, 0xB008, 3, 0},       {25, 2, 0xB002, 3, 0},     {25, 3, 0xB002, 0x35, 0}, {25, 3, 0xB008, 3, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "mapper " << k.mapper << " sub " << int(k.sub) << " $" << std::hex
                                        << k.addr);
        load({k.mapper, k.sub});
        hw_write(0xB000, 5);
        hw_write(k.addr, 0x13);
        EXPECT_EQ(chr(0), k.slot0);
        EXPECT_EQ(chr(1), k.slot1);
    }
}

// PRG banking, the VRC4 swap, mirroring and the IRQ registers at the
// board's own $9000 / $F000 register numbers.
TEST(VrcBoards, Vrc2And4PrgMirroringAndIrq) {
    // Register numbers 1, 2, 3 of mapper 21 submapper 1 (A1, A2).
    load({21, 1});
    EXPECT_EQ(prg(), (std::array<int, 4>{0, 1, 14, 15}));
    EXPECT_TRUE(hw_cart.cpu_clocked);
    hw_write(0x8000, 3);
    hw_write(0xA000, 0x24);  // five bits
    EXPECT_EQ(prg(), (std::array<int, 4>{3, 4, 14, 15}));
    hw_write(0x9004, 2);  // PRG swap
    EXPECT_EQ(prg(), (std::array<int, 4>{14, 4, 3, 15}));
    hw_write(0x9002, 0);  // register 1 of $9000 changes nothing
    EXPECT_EQ(prg()[0], 14);
    expect_mirroring_settings(0x9000);

    // IRQ: latch $FE in two nibbles, CPU-cycle mode; $FF is the last count
    // before the IRQ and the reload.
    hw_write(0xF000, 0xE);
    hw_write(0xF002, 0xF);
    hw_write(0xF004, 0x07);  // enable, cycle mode, enable again after the acknowledge
    EXPECT_EQ(hw_cart.irq_counter, 0xFE);
    int fired_after = -1;
    for (int i = 1; i <= 4 && fired_after < 0; ++i) {
        ++hw.cycles;
        hw_cart_cpu_clock();
        if (hw_cart_irq()) fired_after = i;
    }
    EXPECT_EQ(fired_after, 3);  // the write's own cycle, $FF, then the IRQ
    EXPECT_EQ(hw_cart.irq_counter, 0xFE);
    hw_write(0xF006, 0);  // acknowledge: mode bit 0 keeps it enabled
    EXPECT_FALSE(hw_cart_irq());
    EXPECT_TRUE(hw_cart.irq_enable);
    hw_write(0xF004, 0x06);
    hw_write(0xF006, 0);
    EXPECT_FALSE(hw_cart.irq_enable);

    // A VRC2 has no PRG swap, one mirroring bit and no IRQ registers.
    load({23, 3});
    EXPECT_FALSE(hw_cart.cpu_clocked);
    hw_write(0x8000, 3);
    hw_write(0x9002, 2);
    EXPECT_EQ(prg(), (std::array<int, 4>{3, 1, 14, 15}));
    EXPECT_EQ(layout(), 'V');  // $9002 wrote the mirroring: 2 AND 1
    hw_write(0xF002, 0x0F);
    EXPECT_EQ(hw_cart.irq_latch, 0);
}

// The $6000-$7FFF window: the VRC2's latch bit without RAM, a VRC4's RAM
// enable and its 2 KB RAM.
TEST(VrcBoards, Vrc2And4RamWindow) {
    load({22, 0, 0});
    hw.data_bus = 0x40;
    hw_write(0x6000, 0xFF);
    EXPECT_EQ(hw_read(0x6123) & 1, 1);
    hw_write(0x7000, 0x00);  // not the latch
    EXPECT_EQ(hw_read(0x6000) & 1, 1);
    hw_write(0x6FFF, 0xFE);
    EXPECT_EQ(hw_read(0x6000) & 1, 0);

    load({21, 0, 5});  // 2 KB
    ASSERT_EQ(hw_cart.wram_size, 2048u);
    hw_write(0x6000, 0x5A);
    hw.data_bus = 0;
    EXPECT_EQ(hw_read(0x6000), 0) << "RAM off until $9004 bit 0";
    hw_write(0x9004, 1);
    hw_write(0x6000, 0x5A);
    hw.data_bus = 0;
    EXPECT_EQ(hw_read(0x6800), 0x5A);
    hw_write(0x7000, 0x77);
    hw.data_bus = 0;
    EXPECT_EQ(hw_read(0x6000), 0x5A);
    hw.data_bus = 0x33;
    EXPECT_EQ(hw_read(0x7000), 0x33) << "open bus";

    load({25, 3});  // a VRC2 with RAM: always enabled
    hw_write(0x7FFF, 0x99);
    hw.data_bus = 0;
    EXPECT_EQ(hw_read(0x7FFF), 0x99);
}

// VRC6 CHR modes (ctrl AND 3, bit 5), the mapper-26 line swap, PRG and RAM.
TEST(VrcBoards, Vrc6BankingAndLineSwap) {
    using Slots = std::array<uint32_t, 8>;
    const uint32_t R[8] = {0x03, 0x13, 0x23, 0x33, 0x43, 0x53, 0x63, 0x73};
    struct Case {
        uint8_t ctrl;
        Slots slots;
    };
    const Case cases[] = {
        {0x20, {R[0], R[1], R[2], R[3], R[4], R[5], R[6], R[7]}},
        {0x21, {R[0] & 0xFE, R[0] | 1, R[1] & 0xFE, R[1] | 1, R[2] & 0xFE, R[2] | 1, R[3] & 0xFE, R[3] | 1}},
        {0x01, {R[0], R[0], R[1], R[1], R[2], R[2], R[3], R[3]}},
        {0x22, {R[0], R[1], R[2], R[3], R[4] & 0xFE, R[4] | 1, R[5] & 0xFE, R[5] | 1}},
        {0x03, {R[0], R[1], R[2], R[3], R[4], R[4], R[5], R[5]}},
    };
    for (uint16_t mapper : {24, 26}) {
        load({mapper});
        EXPECT_EQ(prg(), (std::array<int, 4>{0, 1, 0, 15}));
        // Mapper 26 swaps A0 and A1: $D001 is register 2 there.
        const unsigned swap[4] = {0, mapper == 26 ? 2u : 1u, mapper == 26 ? 1u : 2u, 3};
        for (uint16_t b = 0; b < 4; ++b) {
            hw_write(static_cast<uint16_t>(0xD000 + swap[b]), R[b]);
            hw_write(static_cast<uint16_t>(0xE000 + swap[b]), R[4 + b]);
        }
        for (const Case& k : cases) {
            SCOPED_TRACE(testing::Message() << "mapper " << mapper << " ctrl $" << std::hex << int(k.ctrl));
            hw_write(0xB003, k.ctrl);
            EXPECT_EQ(chr_slots(), k.slots);
        }
        hw_write(0x8000, 0x13);  // four bits: 16 KB bank 3
        hw_write(0xC000, 0x25);  // five bits: 8 KB bank 5 (of 16)
        EXPECT_EQ(prg(), (std::array<int, 4>{6, 7, 5, 15}));
        // Sound register 1 of pulse 1 is $9001 on 24 and $9002 on 26.
        hw_write(mapper == 26 ? 0x9002 : 0x9001, 0xAB);
        EXPECT_EQ(hw_cart.vrc6.regs[1], 0xAB);
        // RAM follows ctrl bit 7.
        hw_write(0xB003, 0x80);
        hw_write(0x6000, 0x42);
        hw.data_bus = 0;
        EXPECT_EQ(hw_read(0x6000), 0x42);
        hw_write(0xB003, 0x00);
        hw.data_bus = 0;
        EXPECT_EQ(hw_read(0x6000), 0);
    }
}

// VRC7: the register select line per submapper (A3, A4 or either), the
// sound ports and their lock by ctrl bit 6.
TEST(VrcBoards, Vrc7SelectLinesAndSoundPorts) {
    struct Case {
        uint8_t sub;
        uint16_t addr;
        bool selects;  // the write reaches the $A000 bank (register 1)
    };
    const Case cases[] = {
        {0, 0x8008, true}, {0, 0x8010, true}, {0, 0x8000, false},
        {1, 0x8008, true}, {1, 0x8010, false},
        {2, 0x8008, false}, {2, 0x8010, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "sub " << int(k.sub) << " $" << std::hex << k.addr);
        load({85, k.sub});
        EXPECT_EQ(prg(), (std::array<int, 4>{0, 1, 2, 15}));
        hw_write(k.addr, 0x47);  // six bits: 7
        EXPECT_EQ(prg(), (std::array<int, 4>{k.selects ? 0 : 7, k.selects ? 7 : 1, 2, 15}));
        hw_write(0x9000, 9);
        EXPECT_EQ(prg()[2], 9) << "$9000 with the select line clear";
        hw_write(static_cast<uint16_t>(0xB000 | (k.addr & 0xFFF)), 0x55);
        EXPECT_EQ(chr(k.selects ? 3 : 2), 0x55u);
    }
    load({85, 0});
    expect_mirroring_settings(0xE000);
    hw_write(0xE008, 0x42);
    EXPECT_EQ(hw_cart.irq_latch, 0x42);
    // RAM follows ctrl bit 7.
    hw_write(0xE000, 0x80);
    hw_write(0x6000, 0x24);
    hw.data_bus = 0;
    EXPECT_EQ(hw_read(0x6000), 0x24);

    // Sound ports: $9010 the address, $9030 the data.
    hw_write(0x9010, 0x30);
    hw_write(0x9030, 0xAB);
    EXPECT_EQ(hw_cart.vrc7.regs[0x30], 0xAB);
    hw_write(0x9010, 0x08);  // not an FM register
    hw_write(0x9030, 0x11);
    EXPECT_EQ(hw_cart.vrc7.regs[0x08], 0);
    hw_write(0x8020, 0x05);  // A5 set outside the port: ignored
    EXPECT_EQ(prg()[0], 0);
    hw_write(0xE000, 0xC0);  // ctrl bit 6 rising: the sound resets, its ports lock
    EXPECT_EQ(hw_cart.vrc7.regs[0x30], 0);
    EXPECT_EQ(hw_cart.vrc7.address, 0);
    hw_write(0x9010, 0x30);
    hw_write(0x9030, 0x12);
    EXPECT_EQ(hw_cart.vrc7.regs[0x30], 0);
    EXPECT_EQ(hw_cart.vrc7.address, 0);
    hw_write(0xE000, 0x80);
    hw_write(0x9010, 0x31);
    hw_write(0x9030, 0x12);
    EXPECT_EQ(hw_cart.vrc7.regs[0x31], 0x12);
}

// VRC1 banking with the CHR high bits in $9000; VRC3 PRG and IRQ latch.
TEST(VrcBoards, Vrc1AndVrc3) {
    load({75, 0, 0});
    EXPECT_EQ(prg()[3], 15);
    EXPECT_EQ(layout(), 'V');
    hw_write(0x8000, 0x15);
    hw_write(0xA000, 6);
    hw_write(0xC000, 7);
    hw_write(0xE000, 3);
    hw_write(0xF000, 4);
    EXPECT_EQ(prg(), (std::array<int, 4>{5, 6, 7, 15}));
    EXPECT_EQ(chr(0), 3 * 4u);
    EXPECT_EQ(chr(4), 4 * 4u);
    hw_write(0x9000, 7);
    EXPECT_EQ(layout(), 'H');
    EXPECT_EQ(chr(0), 0x13 * 4u);
    EXPECT_EQ(chr(7), 0x14 * 4u + 3);

    load({73});
    EXPECT_EQ(prg(), (std::array<int, 4>{0, 1, 14, 15}));
    hw_write(0xF000, 0x0D);  // three bits: 16 KB bank 5
    EXPECT_EQ(prg(), (std::array<int, 4>{10, 11, 14, 15}));
    for (uint16_t i = 0; i < 4; ++i) hw_write(static_cast<uint16_t>(0x8000 + i * 0x1000), static_cast<uint8_t>(0x14 - i));
    EXPECT_EQ(hw_cart.irq_latch16, 0x1234);
    hw_write(0xC000, 2);
    EXPECT_EQ(hw_cart.irq_counter16, 0x1234);
    EXPECT_TRUE(hw_cart.irq_enable);
}

namespace {

// A program that makes the writes, clears I and loops; its IRQ handler
// writes the acknowledge register and returns.
std::vector<uint8_t> irq_program(uint16_t mapper, uint8_t sub, const std::vector<std::pair<uint16_t, uint8_t>>& writes,
                                 uint16_t ack) {
    carttest::BoardProgram p;
    for (const auto& [addr, value] : writes) p.write(addr, value);
    p.cli().spin();
    p.handler({0x48, 0x8D, static_cast<uint8_t>(ack), static_cast<uint8_t>(ack >> 8), 0x68, 0x40});  // PHA; STA; PLA; RTI
    return p.image(mapper, sub);
}

}  // namespace

// The line counter with latch $FE: the first IRQ two lines after the
// control write, then one every two lines (2 x 341 / 3 CPU cycles), each
// taken by a handler that acknowledges it.
TEST(VrcBoards, LineIrqEveryTwoLines) {
    struct Case {
        const char* what;
        uint16_t mapper;
        uint8_t sub;
        std::vector<std::pair<uint16_t, uint8_t>> writes;  // latch $FE, then control $03
        uint16_t ack;
    };
    const Case cases[] = {
        {"VRC4", 21, 1, {{0xF000, 0x0E}, {0xF002, 0x0F}, {0xF004, 0x03}}, 0xF006},
        {"VRC6", 24, 0, {{0xF000, 0xFE}, {0xF001, 0x03}}, 0xF002},
        {"VRC7", 85, 0, {{0xE008, 0xFE}, {0xF000, 0x03}}, 0xF008},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(ziztest::power_on_image(irq_program(c.mapper, c.sub, c.writes, c.ack)));
        std::vector<uint64_t> entries;
        uint64_t control_cycle = 0;
        while (entries.size() < 200 && hw.cycles < 200000) {
            cpu_interp_step();
            if (!control_cycle && hw_cart.irq_enable) control_cycle = hw.cycles;
            if (cpu.pc == carttest::BoardProgram::kHandler) entries.push_back(hw.cycles);
        }
        ASSERT_EQ(entries.size(), 200u);
        // Two lines to the first IRQ (entry takes up to an instruction and
        // the seven-cycle interrupt sequence).
        const double line = 341.0 / 3.0;
        EXPECT_GE(static_cast<double>(entries[0] - control_cycle), 2 * line - 1);
        EXPECT_LE(static_cast<double>(entries[0] - control_cycle), 2 * line + 14);
        for (size_t i = 1; i < entries.size(); ++i) {
            const double gap = static_cast<double>(entries[i] - entries[i - 1]);
            EXPECT_NEAR(gap, 2 * line, 4.0) << "IRQ " << i;
        }
        EXPECT_NEAR(static_cast<double>(entries.back() - entries.front()) / (entries.size() - 1), 2 * line, 0.1);
    }
}
