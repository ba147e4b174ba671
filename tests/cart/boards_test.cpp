// The board table, and the register behaviour of the Nintendo and discrete
// boards: what a write does to the PRG / CHR banking, mirroring and the RAM
// window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "cart/fds.h"
#include "cart/hw_cart.h"
#include "machine/hw_bus.h"
#include "machine/machine.h"
#include "cart_image.h"
#include "support/fds_image.h"
#include "support/test_support.h"

using carttest::Image;

namespace {

constexpr uint32_t kKb = 1024;

void load_or_die(const Image& img) {
    auto v = img.bytes();
    ASSERT_TRUE(ziz_load_ines(v.data(), v.size()));
}

// An image of `prg_kb` PRG ROM and `chr_kb` CHR ROM (0: 8 KB CHR-RAM).
Image board(uint16_t mapper, uint32_t prg_kb, uint32_t chr_kb, uint8_t sub = 0) {
    Image img = Image{}.nes2().mapper(mapper).sub(sub);
    img.h[4] = static_cast<uint8_t>(prg_kb / 16);
    img.h[5] = static_cast<uint8_t>(chr_kb / 8);
    img.prg_bytes = prg_kb * kKb;
    img.chr_bytes = chr_kb * kKb;
    if (chr_kb == 0) img.h[11] = 0x07;  // 8 KB CHR-RAM
    return img;
}

// Banks as seen through the slots.
uint32_t prg16(int half) { return hw_cart.prg_off[4 * half] / (16 * kKb); }
uint32_t prg8(int quarter) { return hw_cart.prg_off[2 * quarter] / (8 * kKb); }
uint32_t prg32() { return hw_cart.prg_off[0] / (32 * kKb); }
uint32_t chr1(int slot) { return hw_cart.chr_off[slot] / kKb; }
uint32_t chr4(int half) { return hw_cart.chr_off[4 * half] / (4 * kKb); }

// Writes on cycles far apart, so no two count as one read-modify-write.
void write(uint16_t addr, uint8_t value) {
    hw.cycles += 10;
    hw_cart_cpu_write(addr, value);
}

// The five serial writes of one MMC1 register, low bit first.
void mmc1_reg(uint16_t addr, uint8_t value) {
    for (int i = 0; i < 5; ++i) write(addr, (value >> i) & 1);
}

// PRG address of the first byte in slot range holding `want`.
uint16_t addr_of_byte(uint8_t want) {
    for (uint32_t a = 0x8000; a < 0x10000; ++a)
        if (hw_cart.prg_data[hw_cart.prg_off[(a >> 12) & 7] | (a & 0xFFF)] == want) return static_cast<uint16_t>(a);
    return 0;
}

}  // namespace

// Every row in its place, with its name, watch, RAM default and the
// capability bits the PPU and the bus go by; a loaded image of the board
// binds the same row and bits, and sets the record's flags from them.
TEST(Boards, TableKeepsOrderAndFlags) {
    constexpr uint32_t PLAIN = kBoardRamWindowPlain, LATCH = kBoardFetchLatches, PAGE = kBoardNtPage,
                       PATTERN = kBoardPatternReads, ROUTED = kBoardNtRouted,
                       FAMICOM = kBoardFamicomAudio;
    constexpr uint32_t COUNTER = kBoardWatchA12Edges | kBoardWatchCountsOnly, BANKING = kBoardWatchA12Edges;
    constexpr uint32_t DISK = kBoardDiskSystem | kBoardFamicomAudio | kBoardReadSnoop | kBoardOwnIrq | kBoardAudio;
    struct Row {
        uint32_t number;
        const char* name;
        ZizWatch watch;
        uint8_t ram;
        uint32_t caps;
    };
    using W = ZizWatch;
    // The built boards in the order of the full table.
    constexpr uint32_t VRC6 = PLAIN | kBoardFamicomAudio | PAGE | kBoardNtRouted | kBoardAudio;
    constexpr uint32_t MMC5 = kBoardLowWrites | kBoardFollowsPpu | LATCH | PATTERN | kBoardChrIndex | ROUTED | PAGE |
                              kBoardReadSnoop | kBoardOwnIrq | kBoardAudio | kBoardPpuSample;
    constexpr uint32_t VRC24 = 0;  // plain by variant: not with the $6000 latch bit or the 2 KB RAM window
    const Row rows[] = {
        {20, "FDS RAM Adapter", W::None, 1, DISK},
        {5, "MMC5", W::None, 1, MMC5},
        {69, "Sunsoft FME-7 / 5B", W::None, 1, kBoardAudio},
        {19, "Namco 163", W::None, 0, FAMICOM | ROUTED | PAGE | kBoardAudio},
        {18, "Jaleco SS88006", W::None, 0, PLAIN},
        {64, "Tengen RAMBO-1", W::A12Counter, 0, PLAIN | COUNTER},
        {158, "Tengen 800037 (RAMBO-1, CHR A17 mirroring)", W::A12Counter, 0, PLAIN | COUNTER | PAGE},
        {33, "Taito TC0190", W::None, 0, PLAIN},
        {32, "Vabu G-101", W::None, 0, PLAIN},
        {65, "Vabu H3001", W::None, 0, PLAIN},
        {80, "Taito X1-005", W::None, 0, 0},
        {207, "Taito X1-005 (CHR mirroring)", W::None, 0, PAGE},
        {82, "Taito X1-017", W::None, 0, 0},
        {552, "Taito X1-017 (NES 2.0)", W::None, 0, 0},
        {48, "Taito TC0690", W::A12Counter, 0, PLAIN | COUNTER},
        {210, "Namco 175 / 340", W::None, 0, PLAIN},
        {68, "Sunsoft-4", W::None, 1, PLAIN | ROUTED},
        {67, "Sunsoft-3", W::None, 0, PLAIN},
        {41, "Caltron 6-in-1", W::None, 0, 0},
        {185, "CNROM + copy protection", W::None, 0, PLAIN | PATTERN},
        {228, "Active Enterprises", W::None, 0, PLAIN},
        {157, "Bandai Datach", W::EveryAddress, 0, 0},
        {153, "Bandai BA-JUMP2", W::EveryAddress, 1, 0},
        {16, "Bandai FCG / LZ93D50", W::None, 0, 0},
        {159, "Bandai LZ93D50 / X24C01", W::None, 0, 0},
        {85, "VRC7", W::None, 1, PLAIN | kBoardFamicomAudio | kBoardAudio},
        {24, "VRC6a", W::None, 1, VRC6},
        {26, "VRC6b", W::None, 1, VRC6},
        {21, "VRC4a/c", W::None, 1, VRC24},
        {22, "VRC2a", W::None, 0, VRC24},
        {23, "VRC2b / VRC4e/f", W::None, 1, VRC24},
        {25, "VRC2c / VRC4b/d", W::None, 1, VRC24},
        {73, "VRC3", W::None, 1, PLAIN},
        {31, "NSF cartridge", W::None, 0, PLAIN},
        {40, "NTDEC 2722", W::None, 0, 0},
        {9, "MMC2", W::None, 0, PLAIN | LATCH},
        {10, "MMC4", W::None, 1, PLAIN | LATCH},
        {232, "Camerica Quattro", W::None, 0, PLAIN},
        {184, "Sunsoft-1", W::None, 0, 0},
        {180, "Crazy Climber", W::None, 0, PLAIN},
        {70, "Bandai 74161/7432", W::None, 0, PLAIN},
        {78, "Vabu 74HC161 / Jaleco JF-16", W::None, 0, PLAIN},
        {89, "Sunsoft-2 (Sunsoft-3 board)", W::None, 0, PLAIN},
        {93, "Sunsoft-2 (Sunsoft-3R board)", W::None, 0, PLAIN | PATTERN},
        {97, "Vabu TAM-S1", W::None, 0, PLAIN},
        {72, "Jaleco JF-17", W::None, 0, PLAIN},
        {92, "Jaleco JF-19", W::None, 0, PLAIN},
        {86, "Jaleco JF-13", W::None, 0, 0},
        {101, "Jaleco JF-10 (mapper 101)", W::None, 0, 0},
        {77, "Vabu LROG017", W::None, 0, PLAIN},
        {96, "Bandai Oeka Kids", W::EveryAddress, 0, PLAIN},
        {144, "Color Dreams (Death Race)", W::None, 0, PLAIN},
        {146, "Sachen 3015 / SA-016", W::None, 0, PLAIN},
        {148, "Sachen SA-008-A / Tengen 800008", W::None, 0, PLAIN},
        {152, "Bandai 74161/7432 (one-screen)", W::None, 0, PLAIN},
        {140, "Jaleco JF-11/14", W::None, 0, 0},
        {113, "HES", W::None, 0, PLAIN},
        {94, "UN1ROM", W::None, 0, PLAIN},
        {87, "J87", W::None, 0, 0},
        {79, "NINA-003/006", W::None, 0, PLAIN},
        {76, "Namco 109", W::None, 0, PLAIN},
        {206, "DxROM", W::None, 0, PLAIN},
        {88, "Namco 118 (CHR A16 = PPU A12)", W::None, 0, PLAIN},
        {95, "Namco 118 (CHR A15 = CIRAM A10)", W::None, 0, PLAIN | PAGE},
        {154, "Namco 118 (CHR A16 = PPU A12, one-screen)", W::None, 0, PLAIN},
        {75, "VRC1", W::None, 0, PLAIN},
        {71, "Camerica", W::None, 0, PLAIN},
        {34, "BNROM / NINA-001", W::None, 0, 0},
        {13, "CPROM", W::None, 0, PLAIN},
        {11, "Color Dreams", W::None, 0, PLAIN},
        {0, "NROM", W::None, 0, PLAIN},
        {1, "MMC1", W::A12Banking, 1, BANKING},
        {155, "MMC1A", W::A12Banking, 1, BANKING},
        {2, "UxROM", W::None, 0, PLAIN},
        {3, "CNROM", W::None, 0, PLAIN},
        {4, "MMC3", W::A12Counter, 1, PLAIN | COUNTER},
        {118, "TxSROM", W::A12Counter, 1, PLAIN | COUNTER | PAGE},
        {119, "TQROM", W::A12Counter, 0, PLAIN | COUNTER},
        {7, "AxROM", W::None, 0, PLAIN},
        {66, "GxROM", W::None, 0, PLAIN},
    };
    ASSERT_EQ(kMappersCount, std::size(rows));
    // The boards with a CPU-clocked counter (or sound).
    const std::set<uint32_t> kCpuClocked = {5,  16, 18, 19, 21, 23, 24, 25,  26,  40, 48,
                                            64, 65, 67, 69, 73, 85, 153, 157, 158, 159};
    const std::vector<uint8_t> unit(4096, 0xEA);
    for (size_t i = 0; i < kMappersCount; ++i) {
        const ZizBoard& row = *kMappers[i];
        const Row& want = rows[i];
        SCOPED_TRACE(want.number);
        EXPECT_EQ(row.number, want.number);
        EXPECT_STREQ(row.name, want.name);
        EXPECT_STREQ(hw_cart_mapper_name(want.number), want.name);
        EXPECT_EQ(row.watch, want.watch);
        EXPECT_EQ(row.ram_default, want.ram);
        EXPECT_EQ(hw_cart_board_caps(row), want.caps) << std::hex << hw_cart_board_caps(row);

        const bool disk = want.caps & kBoardDiskSystem;
        if (disk) {
            // Disk images only: no iNES layout of the board loads.
            EXPECT_TRUE(ziztest::board_image(want.number, unit).empty());
            const std::vector<uint8_t>& bios = ziztest::fds_standin_bios();
            const std::vector<uint8_t> image = ziztest::make_fds_program_image(ziztest::FdsFormat::Headered, 0);
            ASSERT_TRUE(ziz_load_fds(bios.data(), bios.size(), image.data(), image.size(), nullptr));
        } else {
            ASSERT_FALSE(ziztest::board_image(want.number, unit).empty());
        }
        EXPECT_EQ(hw_board.row, &row);
        // A row that decides the RAM window by variant may add its bit to
        // the loaded image's (RamWindowDeclarationsMatchBehaviour checks it).
        const uint32_t variant = row.ram_window_plain ? kBoardRamWindowPlain : 0u;
        EXPECT_EQ(hw_board.caps & ~variant, want.caps);
        EXPECT_EQ(hw_cart.a12_watch, want.watch != W::None);
        EXPECT_EQ(hw_cart.cpu_clocked, kCpuClocked.count(want.number));
        EXPECT_EQ(hw_cart.late_clocked, disk ? 1 : 0);
    }
}

// What a row declares must agree with its handlers: a handler the framework
// would never call, or a fast-path bit on a board that the fast path would
// get wrong, is a fault of the row.
TEST(Boards, RowsAgreeWithTheirHandlers) {
    const std::vector<const ZizBoard*> all(kMappers, kMappers + kMappersCount);
    std::set<uint32_t> numbers;
    for (const ZizBoard* row : all) {
        SCOPED_TRACE(row->number);
        EXPECT_TRUE(numbers.insert(row->number).second) << "a second row of the number";
        ASSERT_NE(row->name, nullptr);
        EXPECT_EQ(row->caps & ~kBoardDeclaredCaps, 0u) << "only declared bits in caps";
        EXPECT_EQ(row->watch != ZizWatch::None, row->ppu_watch != nullptr) << "a watch kind needs a watch";
        EXPECT_EQ(row->nt_read != nullptr, row->nt_write != nullptr) << "nametable routing takes reads and writes";
        if (row->a12_clocks_before_irq || row->a12_may_run_late) {
            EXPECT_NE(row->ppu_watch, nullptr);
        }
        if (row->a12_clocks_before_irq) {
            EXPECT_EQ(row->watch, ZizWatch::A12Counter);
        }
        if ((row->caps & kBoardRamWindowPlain) || row->ram_window_plain) {
            // Whether the window is the RAM rule is for the behaviour to
            // show (RamWindowDeclarationsMatchBehaviour); a board that sees
            // every low write, follows the PPU into what the CPU sees or has
            // the disk adapter's RAM never has a plain window. A watch that
            // re-banks on A12 can leave it plain only in some variants.
            EXPECT_EQ(row->caps & (kBoardLowWrites | kBoardDiskSystem | kBoardFollowsPpu), 0u);
            EXPECT_FALSE((row->caps & kBoardRamWindowPlain) && row->ram_window_plain)
                << "the bit declared twice: for every variant and by variant";
            if (row->watch == ZizWatch::A12Banking) {
                EXPECT_EQ(row->caps & kBoardRamWindowPlain, 0u);
            }
        }
        // The bits that name a part the board has come with its handlers.
        if (row->caps & kBoardFamicomAudio) {
            EXPECT_NE(row->audio_level, nullptr) << "Famicom sound without sound";
        }
        if (row->caps & kBoardLowWrites) {
            EXPECT_NE(row->write_low, nullptr) << "low writes with nothing to take them";
        }
        if (row->caps & kBoardDiskSystem) {
            EXPECT_NE(row->cpu_read, nullptr) << "the adapter's RAM reaches $DFFF through the board";
            EXPECT_NE(row->write_low, nullptr);
            EXPECT_NE(row->write_high, nullptr);
        }
        if (row->caps & kBoardFollowsPpu) {
            EXPECT_TRUE(row->ppu_watch || row->chr_read || row->fetch_latch || row->nt_read)
                << "follows the PPU without seeing any of it";
        }
        // The look at the PPU runs with the board's clock; a bound on the
        // line starts is for a board that follows the fetches.
        if (row->ppu_sample) {
            EXPECT_NE(row->cpu_clock, nullptr) << "a look at the PPU each cycle without the cycle's clock";
        }
        if (row->line_starts_before_irq) {
            EXPECT_NE(row->caps & kBoardFollowsPpu, 0u) << "bounds line starts it does not follow";
        }
        // Binding by number finds this row and sets the record's flags.
        const uint16_t before = hw_cart.mapper;
        hw_cart.mapper = static_cast<uint16_t>(row->number);
        hw_cart_bind_board();
        EXPECT_EQ(hw_board.row, row);
        EXPECT_EQ(hw_cart.a12_watch, row->ppu_watch != nullptr);
        EXPECT_EQ(hw_cart.cpu_clocked, row->cpu_clock != nullptr);
        hw_cart.mapper = before;
        hw_cart_bind_board();
    }
    // A number without any row binds a board with no parts.
    hw_cart.mapper = 4095;
    hw_cart_bind_board();
    EXPECT_EQ(hw_board.caps, 0u);
    EXPECT_EQ(hw_cart.a12_watch, 0);
    load_or_die(carttest::nrom());
}

// Rows of one chip share its handlers and tell their wirings apart by
// `variant`: two rows with the same parts and the same variant would behave
// as one board, whatever their numbers say. Only numbers given to one and
// the same board may do that.
TEST(Boards, RowsWithSharedHandlersDifferInVariant) {
    const std::set<std::pair<uint32_t, uint32_t>> same_board = {
        {79, 146},  // the NINA-003/006 wiring, also numbered for the Sachen boards
    };
    const auto same_parts = [](const ZizBoard& a, const ZizBoard& b) {
        return a.watch == b.watch && a.ram_default == b.ram_default && a.variant == b.variant && a.caps == b.caps &&
               a.exram_state == b.exram_state && a.power_on == b.power_on && a.write_high == b.write_high &&
               a.write_low == b.write_low && a.cpu_read == b.cpu_read && a.ram_window_plain == b.ram_window_plain &&
               a.read_snoop == b.read_snoop && a.cpu_clock == b.cpu_clock && a.cpu_clock_late == b.cpu_clock_late &&
               a.irq == b.irq && a.ppu_watch == b.ppu_watch && a.a12_clocks_before_irq == b.a12_clocks_before_irq &&
               a.a12_may_run_late == b.a12_may_run_late && a.chr_read == b.chr_read && a.chr_index == b.chr_index &&
               a.fetch_latch == b.fetch_latch && a.ppu_data_read == b.ppu_data_read && a.nt_a10 == b.nt_a10 &&
               a.nt_read == b.nt_read && a.nt_write == b.nt_write && a.audio_level == b.audio_level &&
               a.prg_is_stable == b.prg_is_stable && a.save_slot == b.save_slot && a.hash == b.hash && a.dump == b.dump;
    };
    for (size_t i = 0; i < kMappersCount; ++i) {
        for (size_t j = i + 1; j < kMappersCount; ++j) {
            const uint32_t a = std::min(kMappers[i]->number, kMappers[j]->number);
            const uint32_t b = std::max(kMappers[i]->number, kMappers[j]->number);
            EXPECT_EQ(same_parts(*kMappers[i], *kMappers[j]), same_board.count({a, b}) == 1)
                << a << " and " << b << (same_board.count({a, b}) ? " are one board" : " cannot be told apart");
        }
    }
}

namespace {

// What the cartridge RAM rule goes by: the window of a plain board is this
// and nothing else.
struct RamRule {
    uint8_t present, readable, writable;
    uint32_t size, off;
    bool operator==(const RamRule&) const = default;
};

RamRule ram_rule_of(const ZizCart& c) {
    return {c.wram_present, c.wram_readable, c.wram_writable, c.wram_size, c.wram_off};
}

// The RAM byte an access at `addr` reaches by the rule, or -1 for none.
long rule_index(const RamRule& r, uint16_t addr, bool write) {
    if (!r.present || r.size == 0 || !(write ? r.writable : r.readable)) return -1;
    return static_cast<long>((((addr & 0x1FFFu) + r.off) % r.size) & 0x1FFFFu);
}

// The record but its RAM: the registers, the banking and the rest that an
// access to a plain window leaves alone.
std::vector<uint8_t> record_but_ram() {
    constexpr size_t from = offsetof(ZizCart, wram), to = from + sizeof(ZizCart::wram);
    std::vector<uint8_t> out(sizeof(ZizCart) - (to - from));
    const auto* p = reinterpret_cast<const uint8_t*>(&hw_cart);
    std::memcpy(out.data(), p, from);
    std::memcpy(out.data() + from, p + to, sizeof(ZizCart) - to);
    return out;
}

std::string hex(unsigned v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "$%04X", v);
    return buf;
}

// A board read of the window against the rule: empty when they agree.
std::string read_against_rule(uint16_t addr, uint8_t bus) {
    uint8_t value = bus;
    const bool driven = hw_cart_cpu_read(addr, value);
    const long at = rule_index(ram_rule_of(hw_cart), addr, false);
    if (driven != (at >= 0)) return "a read of " + hex(addr) + (driven ? " is driven" : " is not driven");
    if (driven && value != hw_cart.wram[at]) return "a read of " + hex(addr) + " gives another byte than the RAM";
    return {};
}

// Drives the loaded board through random register writes, PPU activity
// (any address on the PPU bus, pattern and nametable reads, read strobes,
// A12 edges with and without the filter's gap) and window accesses, and
// returns the first thing its RAM window does otherwise than the plain rule
// (empty when it never does).
std::string ram_window_deviation(std::mt19937& rng) {
    constexpr int kRounds = 64, kRegisterWrites = 48, kPpuSteps = 48, kWindowAccesses = 24;
    const auto window_addr = [&] { return static_cast<uint16_t>(0x6000 | (rng() & 0x1FFF)); };
    for (int round = 0; round < kRounds; ++round) {
        // Registers live at $4020-$5FFF and $8000-$FFFF; three values in
        // four have bit 7 clear, so serial ports take whole registers
        // between resets.
        for (int i = 0; i < kRegisterWrites; ++i) {
            const uint32_t r = rng();
            const uint16_t addr = (r & 3) ? static_cast<uint16_t>(0x8000 | (r >> 8))
                                          : static_cast<uint16_t>(0x4020 + (r >> 8) % 0x1FE0);
            const uint8_t value = static_cast<uint8_t>((r >> 24) & ((r & 4) ? 0x7F : 0xFF));
            hw.cycles += 2;  // never the second write of a read-modify-write
            hw_cart_cpu_write(addr, value);
        }

        // PPU activity leaves the rule's window and what it reads as they were.
        const RamRule before = ram_rule_of(hw_cart);
        uint16_t probes[4];
        uint8_t seen[4];
        bool driven[4];
        for (int i = 0; i < 4; ++i) {
            probes[i] = window_addr();
            seen[i] = 0x5A;
            driven[i] = hw_cart_cpu_read(probes[i], seen[i]);
        }
        for (int i = 0; i < kPpuSteps; ++i) {
            const uint32_t r = rng();
            const uint16_t vbus = static_cast<uint16_t>(r & 0x3FFF);
            hw.cycles += (r >> 14) & 3;
            if (hw_cart.a12_watch) hw_cart_ppu_addr_watch(vbus);
            if (vbus < 0x2000) {
                hw_cart_chr_read(vbus);
            } else {
                uint8_t nt = 0;
                hw_cart_nt_a10(vbus);
                hw_cart_nt_read(static_cast<uint16_t>(0x2000 | (vbus & 0xFFF)), true, nt);
            }
            hw_cart_ppu_rd(false);
            if (!(ram_rule_of(hw_cart) == before)) return "a PPU fetch of " + hex(vbus) + " moves the RAM window";
        }
        for (int i = 0; i < 4; ++i) {
            uint8_t now = 0x5A;
            if (hw_cart_cpu_read(probes[i], now) != driven[i] || (driven[i] && now != seen[i]))
                return "PPU activity changes what " + hex(probes[i]) + " reads";
        }

        // Window writes reach the rule's byte and nothing else of the board.
        const std::vector<uint8_t> registers = record_but_ram();
        for (int i = 0; i < kWindowAccesses; ++i) {
            const uint16_t addr = window_addr();
            const uint8_t value = static_cast<uint8_t>(rng());
            const RamRule rule = ram_rule_of(hw_cart);
            const long to = rule_index(rule, addr, true), shown = rule_index(rule, addr, false);
            const uint8_t kept = shown >= 0 ? hw_cart.wram[shown] : 0;
            hw.cycles += 2;
            hw_cart_cpu_write(addr, value);
            if (to >= 0 && hw_cart.wram[to] != value) return "a write to " + hex(addr) + " misses the RAM";
            if (to < 0 && shown >= 0 && hw_cart.wram[shown] != kept)
                return "a write to " + hex(addr) + " reaches RAM the rule keeps";
        }
        if (record_but_ram() != registers) return "writes to the window change the board";
        for (int i = 0; i < kWindowAccesses; ++i) {
            const std::string wrong = read_against_rule(window_addr(), static_cast<uint8_t>(rng()));
            if (!wrong.empty()) return wrong;
        }
        if (record_but_ram() != registers) return "reads of the window change the board";
    }

    // Every address of the window once: the whole record ends as the rule
    // says, RAM included.
    auto model = std::make_unique<ZizCart>();
    std::memcpy(model.get(), &hw_cart, sizeof(ZizCart));
    for (uint32_t a = 0x6000; a < 0x8000; ++a) {
        const uint16_t addr = static_cast<uint16_t>(a);
        const uint8_t value = static_cast<uint8_t>(rng());
        hw.cycles += 2;
        hw_cart_cpu_write(addr, value);
        const long to = rule_index(ram_rule_of(*model), addr, true);
        if (to >= 0) model->wram[to] = value;
    }
    if (std::memcmp(model.get(), &hw_cart, sizeof(ZizCart)) != 0) return "a write to every address of the window";
    for (uint32_t a = 0x6000; a < 0x8000; ++a) {
        const std::string wrong = read_against_rule(static_cast<uint16_t>(a), static_cast<uint8_t>(a * 7));
        if (!wrong.empty()) return wrong;
    }
    return {};
}

}  // namespace

// The RAM window bit against the behaviour, for every row on its own small
// image and in the layouts that decide a board's window (RAM of 0, 2, 8, 16
// and 32 KB, battery-backed or not, beside CHR ROM or CHR-RAM, PRG ROM up to
// and beyond 256 KB; always more than one bank to switch) with every
// submapper the loader takes: a board that declares it (by row or for the
// loaded variant) must keep its window to the RAM rule through whatever its
// registers and the PPU do, and a board that does not must show where its
// window is more than that.
TEST(Boards, RamWindowDeclarationsMatchBehaviour) {
    using ziztest::BoardLayout;
    constexpr uint32_t K = 1024;
    const BoardLayout layouts[] = {
        {128, 64 * K, 0, 0x07, false, false, 0},  // 8 KB RAM
        {128, 64 * K, 0, 0x00, false, false, 0},  // none
        {128, 64 * K, 0, 0x05, false, false, 0},  // 2 KB
        {128, 64 * K, 0, 0x70, true, false, 0},   // 8 KB battery-backed
        {128, 64 * K, 0, 0x08, false, false, 0},  // 16 KB beside CHR ROM
        {128, 0, 7, 0x07, false, false, 0},       // 8 KB beside 8 KB of CHR-RAM
        {256, 0, 7, 0x08, false, false, 0},       // 16 KB beside CHR-RAM
        {512, 0, 7, 0x07, false, false, 0},       // 8 KB, 512 KB of PRG
        {512, 0, 7, 0x09, false, false, 0},       // 32 KB, 512 KB of PRG
        {128, 32 * K, 7, 0x07, false, false, 0},  // CHR ROM and CHR-RAM
        {32, 32 * K, 0, 0x00, false, false, 0},   // the small discrete boards
        {32, 32 * K, 0, 0x07, false, false, 0},
        {64, 0, 7, 0x07, false, false, 0},
        {128, 0, 9, 0x00, false, false, 0},  // 32 KB of CHR-RAM
    };
    std::vector<uint8_t> unit(4096);
    for (size_t i = 0; i < unit.size(); ++i) unit[i] = static_cast<uint8_t>(i * 7 + 1);
    for (size_t i = 0; i < kMappersCount; ++i) {
        const ZizBoard& row = *kMappers[i];
        SCOPED_TRACE(row.name);
        if (row.caps & kBoardDiskSystem) {
            // Disk images only; the adapter's RAM runs on to $DFFF.
            EXPECT_EQ(row.caps & kBoardRamWindowPlain, 0u);
            continue;
        }
        // The loaded image's declaration against what the probe saw.
        const auto check = [&](uint32_t seed) {
            ASSERT_EQ(hw_board.row, &row);
            const bool declared = hw_board.caps & kBoardRamWindowPlain;
            std::mt19937 rng(seed);
            const std::string deviation = ram_window_deviation(rng);
            if (declared) {
                EXPECT_EQ(deviation, "") << "declares the plain RAM window";
            } else if (!(row.caps & kBoardFollowsPpu)) {
                // (A board that follows the PPU is never behind it: the bit
                // would buy it nothing.)
                EXPECT_NE(deviation, "") << "the RAM window is only the RAM rule: declare kBoardRamWindowPlain";
            }
        };
        // The board's own small image, which every row has.
        ASSERT_FALSE(ziztest::board_image(row.number, unit).empty());
        check(row.number);
        for (size_t l = 0; l < std::size(layouts); ++l) {
            // Submappers in the first two layouts; the rest decide sizes.
            for (uint8_t sub = 0; sub < (l < 2 ? 16 : 1); ++sub) {
                BoardLayout layout = layouts[l];
                layout.submapper = sub;
                if (ziztest::board_layout_image(row.number, unit, layout).empty()) continue;
                SCOPED_TRACE(testing::Message() << "layout " << l << ", submapper " << int{sub});
                check(static_cast<uint32_t>(row.number * 977 + l * 31 + sub));
            }
        }
    }
    load_or_die(carttest::nrom());
}

// On every board whose watch only counts (the PPU folds runs of short A12
// pulses on them): pulses each low for fewer cycles than the filter leave
// the cartridge record exactly as hw_cart_a12_short_pulses says, whatever
// the counter holds; a pulse as long as the filter does clock the counter.
TEST(Boards, ShortA12PulsesFoldOnCountingBoards) {
    int counting = 0;
    for (const ZizBoard* const* it = kMappers; it != kMappers + kMappersCount; ++it) {
        const ZizBoard& row = **it;
        if (row.watch != ZizWatch::A12Counter) continue;
        SCOPED_TRACE(row.number);
        // CHR ROM, or for TQROM's wiring CHR ROM and CHR-RAM both.
        Image with_ram = board(static_cast<uint16_t>(row.number), 128, 64);
        with_ram.h[11] = 0x07;
        bool loaded = false;
        for (const Image& img : {board(static_cast<uint16_t>(row.number), 128, 128), with_ram}) {
            const std::vector<uint8_t> v = img.bytes();
            if ((loaded = ziz_load_ines(v.data(), v.size()))) break;
        }
        ASSERT_TRUE(loaded);
        ASSERT_TRUE(hw_cart_a12_short_pulses_fold());
        ++counting;
        const auto record = [] {
            std::vector<uint8_t> bytes(sizeof(ZizCart));
            std::memcpy(bytes.data(), &hw_cart, sizeof(ZizCart));
            return bytes;
        };
        for (const uint64_t gap : {uint64_t{1}, kHwCartA12Filter - 1}) {
            for (const uint8_t counter : {uint8_t{0}, uint8_t{1}, uint8_t{6}}) {
                SCOPED_TRACE(testing::Message() << "gap " << gap << ", counter " << int{counter});
                hw_cart.a12 = 1;
                hw_cart.a12_low_cycle = 0;
                hw_cart.irq_latch = 4;
                hw_cart.irq_counter = counter;
                hw_cart.irq_enable = 1;
                hw_cart.irq_out = 0;
                const std::vector<uint8_t> start = record();
                uint64_t cycle = 1000;
                uint64_t last_fall = 0;
                for (int k = 0; k < 5; ++k) {
                    hw.cycles = cycle;
                    hw_cart_ppu_addr_watch(0x2000);
                    last_fall = cycle;
                    hw.cycles = cycle + gap;
                    hw_cart_ppu_addr_watch(0x1000);
                    cycle += 3;
                }
                const std::vector<uint8_t> watched = record();
                std::memcpy(&hw_cart, start.data(), sizeof(ZizCart));
                hw_cart_a12_short_pulses(last_fall);
                EXPECT_TRUE(record() == watched) << "the fold leaves another record than the watch";
            }
        }
        // A pulse the filter lets through clocks the counter.
        hw_cart.a12 = 1;
        hw_cart.irq_counter = 6;
        hw_cart.irq_reload = 0;
        hw.cycles = 2000;
        hw_cart_ppu_addr_watch(0x2000);
        hw.cycles = 2000 + kHwCartA12Filter;
        hw_cart_ppu_addr_watch(0x1000);
        EXPECT_NE(hw_cart.irq_counter, 6) << "a long pulse clocks the counter";
    }
    EXPECT_GT(counting, 0) << "no counting board in the table";
    load_or_die(carttest::nrom());
}

// runner/ziz/MAPPERS.md lists exactly the rows of the table, by number and
// name (sorted by number there).
TEST(Boards, MappersMdListsEveryRow) {
    std::ifstream in(ZIZ_MAPPERS_MD);
    ASSERT_TRUE(in) << ZIZ_MAPPERS_MD;
    std::map<uint32_t, std::string> listed;
    std::string line;
    const std::regex row_re(R"(^\| *([0-9]+) *\| *(.*[^ ]) *\|$)");
    while (std::getline(in, line)) {
        std::smatch m;
        if (!std::regex_match(line, m, row_re)) continue;
        EXPECT_TRUE(listed.emplace(static_cast<uint32_t>(std::stoul(m[1])), m[2]).second) << line;
    }
    std::map<uint32_t, std::string> table;
    for (size_t i = 0; i < kMappersCount; ++i) table.emplace(kMappers[i]->number, kMappers[i]->name);
    EXPECT_EQ(listed, table);
}

TEST(Boards, DiscreteLatches) {
    struct Case {
        const char* what;
        uint16_t mapper;
        uint32_t prg_kb, chr_kb;
        uint8_t value;
        uint32_t prg16_0, prg16_1;  // 16 KB banks at $8000 / $C000
        uint32_t chr4_0, chr4_1;    // 4 KB CHR banks
        int mirroring;              // -1: unchanged from the header (horizontal)
    };
    const Case cases[] = {
        {"UxROM", 2, 256, 0, 0x05, 5, 15, 0, 1, -1},
        {"UxROM wraps", 2, 128, 0, 0x0B, 3, 7, 0, 1, -1},
        {"CNROM", 3, 32, 32, 0x02, 0, 1, 4, 5, -1},
        {"AxROM lower page", 7, 256, 0, 0x03, 6, 7, 0, 1, 2},
        {"AxROM upper page", 7, 256, 0, 0x11, 2, 3, 0, 1, 3},
        {"GxROM", 66, 128, 32, 0x21, 4, 5, 2, 3, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        load_or_die(board(c.mapper, c.prg_kb, c.chr_kb));
        write(0x8000, c.value);
        EXPECT_EQ(hw_cart.latch, c.value);
        EXPECT_EQ(prg16(0), c.prg16_0);
        EXPECT_EQ(prg16(1), c.prg16_1);
        EXPECT_EQ(chr4(0), c.chr4_0);
        EXPECT_EQ(chr4(1), c.chr4_1);
        EXPECT_EQ(hw_cart.mirroring, c.mirroring < 0 ? 0 : c.mirroring);
    }
}

// Boards with bus conflicts latch the written value ANDed with the ROM byte
// under the address; UxROM, CNROM and AxROM only with submapper 2.
TEST(Boards, BusConflicts) {
    struct Case {
        const char* what;
        uint16_t mapper;
        uint8_t sub;
        uint32_t chr_kb;
        uint8_t latched;  // after writing $FF over a ROM byte $05
    };
    const Case cases[] = {
        {"UxROM submapper 2", 2, 2, 0, 0x05},
        {"UxROM submapper 0", 2, 0, 0, 0xFF},
        {"CNROM submapper 2", 3, 2, 32, 0x05},
        {"AxROM submapper 2", 7, 2, 0, 0x05},
        {"UN1ROM", 94, 0, 0, 0x05},
        {"CPROM", 13, 0, 0, 0x05},
        {"BNROM", 34, 0, 8, 0x05},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Image img = board(c.mapper, 128, c.chr_kb, c.sub);
        if (c.mapper == 13) img.h[11] = 0x08;  // 16 KB CHR-RAM
        load_or_die(img);
        const uint16_t at = addr_of_byte(0x05);
        ASSERT_NE(at, 0);
        write(at, 0xFF);
        EXPECT_EQ(hw_cart.latch, c.latched);
    }
    // The latched byte is what selects the bank.
    load_or_die(board(2, 256, 0, 2));
    write(addr_of_byte(0x05), 0xFF);
    EXPECT_EQ(prg16(0), 5u);
    load_or_die(board(94, 128, 0));
    write(addr_of_byte(0x1D), 0xFF);  // (0x1D >> 2) & 7 = 7
    EXPECT_EQ(prg16(0), 7u);
}

TEST(Boards, CpromSwitchesOnlyTheUpperHalf) {
    Image img = board(13, 32, 0);
    img.h[11] = 0x08;  // 16 KB CHR-RAM
    load_or_die(img);
    EXPECT_EQ(chr4(0), 0u);
    EXPECT_EQ(chr4(1), 0u);
    EXPECT_EQ(hw_cart.mirroring, 1);
    const uint16_t at = addr_of_byte(0xFF);
    ASSERT_NE(at, 0);
    write(at, 0x03);
    EXPECT_EQ(chr4(0), 0u);
    EXPECT_EQ(chr4(1), 3u);
}

TEST(Boards, BnromAndNina001) {
    // NINA-001 (more than 8 KB CHR ROM): registers at $7FFD-$7FFF, RAM under them.
    Image nina = board(34, 64, 64);
    nina.h[10] = 0x07;  // 8 KB PRG-RAM
    load_or_die(nina);
    write(0x7FFD, 0x01);
    write(0x7FFE, 0x05);
    write(0x7FFF, 0x1A);
    EXPECT_EQ(prg32(), 1u);
    EXPECT_EQ(chr4(0), 5u);
    EXPECT_EQ(chr4(1), 0xAu);
    EXPECT_EQ(hw_cart.wram[0x1FFE], 0x05);
    write(0x8000, 0x00);  // $8000-$FFFF is not a register on NINA-001
    EXPECT_EQ(prg32(), 1u);

    // BNROM: the 32 KB bank latch at $8000-$FFFF; $7FFD is plain RAM.
    Image bn = board(34, 128, 0);
    bn.h[10] = 0x07;
    load_or_die(bn);
    write(0x7FFD, 0x01);
    EXPECT_EQ(prg32(), 0u);
    EXPECT_EQ(hw_cart.wram[0x1FFD], 0x01);
    const uint16_t at = addr_of_byte(0xFF);
    write(at, 0x03);
    EXPECT_EQ(prg32(), 3u);
}

// ---------------------------------------------------------------------------
// MMC1

TEST(Mmc1, SerialPort) {
    load_or_die(board(1, 256, 0));
    // Power-on: PRG mode 3 with the last bank fixed, one-screen lower page.
    EXPECT_EQ(hw_cart.ctrl, 0x0C);
    EXPECT_EQ(prg16(1), 15u);
    EXPECT_EQ(hw_cart.mirroring, 2);

    // A read-modify-write's second write, on the next cycle, is ignored.
    hw.cycles = 1000;
    hw_cart_cpu_write(0xE000, 1);
    hw.cycles = 1001;
    hw_cart_cpu_write(0xE000, 0);
    EXPECT_EQ(hw_cart.shift_count, 1);
    EXPECT_EQ(hw_cart.shift, 0x10);
    // Two cycles later it counts again.
    hw.cycles = 1003;
    hw_cart_cpu_write(0xE000, 1);
    EXPECT_EQ(hw_cart.shift_count, 2);
    write(0x8000, 0x80);

    // Bit 7 restarts the sequence and forces PRG mode 3, nothing else.
    mmc1_reg(0xA000, 0x03);
    mmc1_reg(0x8000, 0x02);  // vertical, PRG mode 0
    EXPECT_EQ(hw_cart.mirroring, 1);
    write(0xE000, 1);
    write(0xE000, 1);
    write(0xE000, 0x80);
    EXPECT_EQ(hw_cart.shift_count, 0);
    EXPECT_EQ(hw_cart.shift, 0);
    EXPECT_EQ(hw_cart.ctrl, 0x0E);
    EXPECT_EQ(hw_cart.chr0, 0x03);
    EXPECT_EQ(hw_cart.prg, 0x00);
    // A fresh sequence lands whole.
    mmc1_reg(0xE000, 0x05);
    EXPECT_EQ(hw_cart.prg, 0x05);
    EXPECT_EQ(prg16(0), 5u);
    EXPECT_EQ(prg16(1), 15u);
}

TEST(Mmc1, PrgModesAndRamDisable) {
    struct Case {
        uint16_t mapper;
        uint8_t ctrl, prg;
        uint32_t lo, hi;
        bool ram;
    };
    const Case cases[] = {
        {1, 0x00, 0x07, 6, 7, true},    // 32 KB
        {1, 0x08, 0x07, 0, 7, true},    // first bank fixed
        {1, 0x0C, 0x07, 7, 15, true},   // last bank fixed
        {1, 0x0C, 0x17, 7, 15, false},  // bit 4 disables the RAM
        {155, 0x0C, 0x17, 7, 7, true},  // MMC1A: bit 4 keeps RAM, fixes bank 7
        {155, 0x08, 0x1A, 8, 10, true}, // MMC1A first-bank mode keeps bit 3
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mapper << " ctrl " << int(c.ctrl) << " prg " << int(c.prg));
        Image img = board(c.mapper, 256, 0);
        img.h[10] = 0x07;  // 8 KB PRG-RAM
        load_or_die(img);
        mmc1_reg(0x8000, c.ctrl);
        mmc1_reg(0xE000, c.prg);
        EXPECT_EQ(prg16(0), c.lo);
        EXPECT_EQ(prg16(1), c.hi);
        EXPECT_EQ(hw_cart.wram_writable, c.ram ? 1 : 0);
        hw_cart_cpu_write(0x6000, 0x77);
        uint8_t v = 0;
        EXPECT_EQ(hw_cart_cpu_read(0x6000, v), c.ram);
        if (c.ram) {
            EXPECT_EQ(v, 0x77);
        }
    }
}

// SUROM: 512 KB PRG; in 4 KB CHR mode the CHR register of the half being
// fetched supplies the 256 KB outer bank.
TEST(Mmc1, SuromOuterBankFollowsA12) {
    load_or_die(board(1, 512, 0));
    mmc1_reg(0x8000, 0x1C);  // 4 KB CHR, PRG mode 3
    mmc1_reg(0xA000, 0x10);  // chr0: upper 256 KB
    mmc1_reg(0xC000, 0x00);  // chr1: lower 256 KB
    mmc1_reg(0xE000, 0x02);
    hw_cart_ppu_addr_watched(0x0000);
    EXPECT_EQ(prg16(0), 18u);
    EXPECT_EQ(prg16(1), 31u);
    hw_cart_ppu_addr_watched(0x1FF0);
    EXPECT_EQ(hw_cart.a12, 1);
    EXPECT_EQ(prg16(0), 2u);
    EXPECT_EQ(prg16(1), 15u);
    hw_cart_ppu_addr_watched(0x2000);  // a nametable address has A12 low
    EXPECT_EQ(prg16(0), 18u);
    EXPECT_FALSE(hw_prg_is_stable());

    // In 8 KB CHR mode chr0 decides whatever the PPU fetches.
    mmc1_reg(0x8000, 0x0C);
    hw_cart_ppu_addr_watched(0x1000);
    EXPECT_EQ(prg16(0), 18u);
}

// ---------------------------------------------------------------------------
// MMC2 / MMC4

// An image whose PRG ROM is not a power of two: the board's fixed last bank
// is the image's last bank, every bank inside the image is itself, and no
// bank number reaches the zero padding behind the image.
TEST(Boards, OddSizedPrgKeepsTheLastBankLast) {
    for (const uint16_t mapper : {1, 2}) {
        for (const uint32_t kb : {48u, 80u, 96u}) {
            SCOPED_TRACE("mapper " + std::to_string(mapper) + ", " + std::to_string(kb) + " KB");
            load_or_die(board(mapper, kb, mapper == 1 ? 8 : 0));
            const uint32_t banks = kb / 16;
            EXPECT_EQ(prg16(1), banks - 1) << "the fixed bank at $C000";
            for (uint32_t k = 0; k < 16; ++k) {
                if (mapper == 1)
                    mmc1_reg(0xE000, static_cast<uint8_t>(k));
                else
                    write(0x8000, static_cast<uint8_t>(k));
                if (k < banks) {
                    EXPECT_EQ(prg16(0), k);
                }
                EXPECT_LT(hw_cart.prg_off[3] | 0xFFFu, hw_cart.prg_len) << "bank " << k << " is padding";
                EXPECT_EQ(prg16(1), banks - 1);
            }
        }
    }
}

TEST(Mmc2, LatchesSwitchOnTheirTiles) {
    struct Case {
        uint16_t mapper;
        uint16_t fetch;
        uint32_t lo, hi;  // 4 KB CHR banks after the trigger
    };
    // Power-on: both latches at 1 ($C000 / $E000 banks 2 and 4).
    const Case cases[] = {
        {9, 0x0FD8, 1, 4},  {9, 0x0FD9, 2, 4},  {9, 0x0FE8, 2, 4}, {9, 0x1FD8, 2, 3},
        {9, 0x1FDF, 2, 3},  {9, 0x1FE0, 2, 4},  {10, 0x0FD8, 1, 4}, {10, 0x0FD9, 1, 4},
        {10, 0x0FDF, 1, 4}, {10, 0x1FDA, 2, 3}, {10, 0x0FC8, 2, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mapper " << c.mapper << " fetch " << std::hex << c.fetch);
        load_or_die(board(c.mapper, 128, 128));
        write(0xB000, 1);
        write(0xC000, 2);
        write(0xD000, 3);
        write(0xE000, 4);
        EXPECT_EQ(chr4(0), 2u);
        EXPECT_EQ(chr4(1), 4u);
        hw_cart_chr_read(c.fetch);
        hw_cart_chr_read(0x0FE8);  // a trigger is pending: this fetch is not seen
        hw_cart_ppu_rd(true);      // nothing while the strobe is active
        EXPECT_EQ(chr4(0), 2u);
        hw_cart_ppu_rd(false);
        EXPECT_EQ(chr4(0), c.lo);
        EXPECT_EQ(chr4(1), c.hi);
        EXPECT_EQ(hw_cart.pattern_pending, 0);
    }
}

TEST(Mmc2, PrgAndMirroring) {
    load_or_die(board(9, 128, 128));
    EXPECT_EQ(prg8(0), 0u);
    EXPECT_EQ(prg8(1), 13u);
    EXPECT_EQ(prg8(3), 15u);
    write(0xA000, 0x25);
    EXPECT_EQ(prg8(0), 5u);
    EXPECT_EQ(prg8(1), 13u);
    write(0xF000, 1);
    EXPECT_EQ(hw_cart.mirroring, 0);
    write(0xF000, 0);
    EXPECT_EQ(hw_cart.mirroring, 1);

    load_or_die(board(10, 128, 128));
    write(0xA000, 0x03);
    EXPECT_EQ(prg16(0), 3u);
    EXPECT_EQ(prg16(1), 7u);
}

// ---------------------------------------------------------------------------
// MMC3 family

TEST(Mmc3, Banking) {
    load_or_die(board(4, 128, 128));
    EXPECT_EQ(hw_cart.mirroring, 1);
    for (int r = 0; r < 8; ++r) {
        write(0x8000, static_cast<uint8_t>(r));
        write(0x8001, static_cast<uint8_t>(0x10 + r));
    }
    // reg[0] = $10 fills slots 0-1, reg[1] = $11 slots 2-3 (2 KB, bit 0 dropped).
    const uint32_t normal[8] = {0x10, 0x11, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15};
    for (int s = 0; s < 8; ++s) EXPECT_EQ(chr1(s), normal[s]) << s;
    EXPECT_EQ(prg8(0), 0x16u & 15);
    EXPECT_EQ(prg8(1), 0x17u & 15);
    EXPECT_EQ(prg8(2), 14u);
    EXPECT_EQ(prg8(3), 15u);

    // Bit 7 swaps the CHR halves, bit 6 the $8000 / $C000 PRG banks.
    write(0x8000, 0xC0);
    for (int s = 0; s < 8; ++s) EXPECT_EQ(chr1(s ^ 4), normal[s]) << s;
    EXPECT_EQ(prg8(0), 14u);
    EXPECT_EQ(prg8(2), 0x16u & 15);

    // reg[0] = 5: 1 KB banks 4 and 5 at $0000.
    write(0x8000, 0x00);
    write(0x8001, 0x05);
    EXPECT_EQ(chr1(0), 4u);
    EXPECT_EQ(chr1(1), 5u);

    write(0xA000, 1);
    EXPECT_EQ(hw_cart.mirroring, 0);
    // RAM protect: bit 7 enables, bit 6 write-protects.
    write(0xA001, 0xC0);
    EXPECT_EQ(hw_cart.wram_readable, 1);
    EXPECT_EQ(hw_cart.wram_writable, 0);
    write(0xA001, 0x00);
    EXPECT_EQ(hw_cart.wram_readable, 0);
}

TEST(Mmc3, TqromChrRam) {
    Image img = board(119, 128, 64);
    img.h[11] = 0x07;  // 8 KB CHR-RAM beside the ROM
    load_or_die(img);
    ASSERT_EQ(hw_cart.chr_ram_len, 8 * kKb);
    write(0x8000, 2);
    write(0x8001, 0x41);
    EXPECT_EQ(hw_cart.chr_off[4], hw_cart.chr_ram_off + 1 * kKb);
    EXPECT_EQ(hw_cart.chr_writable[4], 1);
    write(0x8000, 3);
    write(0x8001, 0x05);
    EXPECT_EQ(chr1(5), 5u);
    EXPECT_EQ(hw_cart.chr_writable[5], 0);
    // A 2 KB bank in RAM: pages 2 and 3.
    write(0x8000, 0);
    write(0x8001, 0x42);
    EXPECT_EQ(hw_cart.chr_off[0], hw_cart.chr_ram_off + 2 * kKb);
    EXPECT_EQ(hw_cart.chr_off[1], hw_cart.chr_ram_off + 3 * kKb);
    EXPECT_EQ(hw_cart.chr_writable[1], 1);
}

TEST(Mmc3, TqromChrRamTakesPpuWrites) {
    Image img = board(119, 128, 64);
    img.h[11] = 0x07;
    load_or_die(img);
    ziz_power_on(0);
    auto bus_write = [](uint16_t addr, uint8_t value) {
        hw_cycle_start(addr, kHwCycleWrite);
        hw_write(addr, value);
        hw_cycle_finish(0);
    };
    auto idle = [] {
        for (int i = 0; i < 8; ++i) {
            hw_cycle_start(0, kHwCycleRead);
            hw_read(0);
            hw_cycle_finish(0);
        }
    };
    bus_write(0x8000, 2);
    bus_write(0x8001, 0x41);  // $1000-$13FF: CHR-RAM page 1
    bus_write(0x2006, 0x10);
    bus_write(0x2006, 0x10);
    idle();
    bus_write(0x2007, 0x5A);
    idle();
    EXPECT_EQ(hw_cart.chr_data[hw_cart.chr_ram_off + 1 * kKb + 0x10], 0x5A);
}

TEST(Mmc3, NamcoFamily) {
    // DxROM submapper 1: the PRG is fixed to the first 32 KB.
    load_or_die(board(206, 128, 64, 1));
    write(0x8000, 6);
    write(0x8001, 5);
    EXPECT_EQ(hw_cart.reg[6], 5);
    for (int s = 0; s < 4; ++s) EXPECT_EQ(prg8(s), static_cast<uint32_t>(s));

    // DxROM: registers only at $8000-$9FFF, masked to 6 / 4 bits.
    load_or_die(board(206, 128, 64));
    write(0x8000, 6);
    write(0x8001, 0xF5);
    EXPECT_EQ(prg8(0), 5u);
    write(0xC000, 0x07);
    write(0xE001, 0);
    EXPECT_EQ(hw_cart.irq_latch, 0);
    EXPECT_EQ(hw_cart.irq_enable, 0);

    // Mapper 88: CHR A16 follows PPU A12.
    load_or_die(board(88, 128, 128));
    write(0x8000, 0);
    write(0x8001, 0x7A);
    write(0x8000, 2);
    write(0x8001, 0x03);
    EXPECT_EQ(chr1(0), 0x3Au);
    EXPECT_EQ(chr1(1), 0x3Bu);
    EXPECT_EQ(chr1(4), 0x43u);

    // Mapper 154: one-screen page from bit 6 of any write.
    load_or_die(board(154, 128, 128));
    EXPECT_EQ(hw_cart.mirroring, 2);
    write(0xC000, 0x40);
    EXPECT_EQ(hw_cart.mirroring, 3);
    write(0x8000, 0x00);
    EXPECT_EQ(hw_cart.mirroring, 2);
}

TEST(Mmc3, Namco109) {
    load_or_die(board(76, 128, 128));
    EXPECT_EQ(prg8(1), 1u);
    EXPECT_EQ(prg16(1), 7u);
    for (int s = 0; s < 8; ++s) EXPECT_EQ(chr1(s), static_cast<uint32_t>(s & 1));
    write(0x8000, 6);
    write(0x8001, 0x13);
    write(0x8000, 4);
    write(0x8001, 0x09);
    EXPECT_EQ(prg8(0), 3u);
    EXPECT_EQ(prg16(1), 7u);
    EXPECT_EQ(chr1(4), 18u);
    EXPECT_EQ(chr1(5), 19u);
}
