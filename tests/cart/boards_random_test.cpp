// Every board of the table, on the smallest image it accepts, takes
// thousands of random writes mixed with CPU reads, PPU pattern and
// nametable reads and PPU address changes. Under the sanitizers any read or
// write outside a buffer ends the run; in every build the banking must
// stay inside the buffers after each step.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "cart/board_table.h"
#include "cart/hw_cart.h"
#include "machine/hw_bus.h"
#include "support/test_support.h"

namespace {

constexpr uint32_t kKb = 1024;

// The smallest layout of `mapper` that loads: PRG ROM of 4 KB upward
// (the NES 2.0 exponent form), CHR ROM, CHR-RAM or both, with or without
// PRG RAM and four screens. The image is powered on when found.
bool power_on_smallest(uint32_t mapper) {
    struct Chr {
        uint32_t rom;
        uint8_t ram_shift;
    };
    const Chr chrs[] = {{0, 7}, {8 * kKb, 0}, {0, 9}, {0, 8}, {8 * kKb, 7}, {32 * kKb, 7}, {64 * kKb, 0}};
    const uint8_t prg_rams[] = {0x00, 0x07, 0x70, 0x20, 0x10};
    for (uint32_t prg = 4 * kKb; prg <= 512 * kKb; prg *= 2)
        for (uint8_t four : {0, 8})
            for (const Chr& chr : chrs)
                for (uint8_t ram : prg_rams) {
                    ziztest::InesSpec spec;
                    spec.mapper = static_cast<uint16_t>(mapper);
                    spec.flags7 = 0x08;
                    spec.flags6 = static_cast<uint8_t>(four | ((ram & 0xF0) ? 2 : 0));
                    spec.chr_8k = chr.rom / (8 * kKb);
                    spec.byte10 = ram;
                    spec.byte11 = chr.ram_shift;
                    std::vector<uint8_t> img;
                    if (prg < 16 * kKb) {
                        // Exponent form: 1 << E bytes.
                        spec.prg_16k = 0;
                        img = ziztest::make_ines(spec, 0xEA);
                        uint8_t e = 0;
                        while ((1u << e) < prg) ++e;
                        img[4] = static_cast<uint8_t>(e << 2);
                        img[9] = static_cast<uint8_t>((img[9] & 0xF0) | 0x0F);
                        img.insert(img.begin() + 16, prg, 0xEA);
                    } else {
                        spec.prg_16k = prg / (16 * kKb);
                        img = ziztest::make_ines(spec, 0xEA);
                    }
                    if (ziztest::power_on_image(img)) return true;
                }
    return false;
}

// Every PRG slot that maps ROM points inside the PRG buffer; every CHR slot
// inside the CHR buffer (ROM and the CHR-RAM behind it).
void expect_banks_in_buffers(const char* name, int step) {
    const ZizCart& c = hw_cart;
    const uint64_t prg_size = uint64_t(c.prg_banks4k) * 4096;
    for (int slot = 0; slot < 8; ++slot) {
        const uint32_t off = c.prg_off[slot];
        if (off & (kHwPrgWram | kHwPrgOpen)) continue;  // RAM indices are masked; open reads nothing
        ASSERT_LT(uint64_t(off) | 0xFFF, prg_size) << name << " PRG slot " << slot << " step " << step;
    }
    if (c.chr_is_ram) return;  // indices wrap to the RAM
    const uint64_t chr_size = std::max<uint64_t>(uint64_t(c.chr_banks1k) * kKb, uint64_t(c.chr_ram_off) + c.chr_ram_len);
    for (int slot = 0; slot < 8; ++slot) {
        if (c.chr_ciram_mask & (1u << slot)) continue;
        ASSERT_LT(uint64_t(c.chr_off[slot]) | 0x3FF, chr_size) << name << " CHR slot " << slot << " step " << step;
    }
}

// Whole CPU cycles, so the PPU, the counters and the board's clock run.
void cycle_write(uint16_t addr, uint8_t value) {
    hw_cycle_start(addr, kHwCycleWrite);
    hw_write(addr, value);
    hw_cycle_finish(1);
}

void cycle_read(uint16_t addr) {
    hw_cycle_start(addr, kHwCycleRead);
    hw_read(addr);
    hw_cycle_finish(1);
}

}  // namespace

TEST(BoardsRandom, WritesAndReadsStayInsideTheBuffers) {
    std::mt19937 rng(2026);
    for (size_t i = 0; i < kMappersCount; ++i) {
        const ZizBoard& row = *kMappers[i];
        // The Disk System loads disk images only, never a cartridge image;
        // its drive registers have their own tests and the disk-image fuzzer.
        if (row.caps & kBoardDiskSystem) continue;
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(power_on_smallest(row.number)) << "no layout of board " << row.number << " loads";
        for (int step = 0; step < 16000; ++step) {
            const uint32_t r = rng();
            const uint8_t value = static_cast<uint8_t>(r >> 24);
            // Registers live at $4020-$FFFF; half the accesses go to
            // $8000-$FFFF, a quarter to $6000-$7FFF, the rest to $4020-$5FFF.
            uint16_t addr = static_cast<uint16_t>(r);
            switch ((r >> 16) & 3) {
                case 0:
                case 1: addr |= 0x8000; break;
                case 2: addr = static_cast<uint16_t>(0x6000 | (addr & 0x1FFF)); break;
                default: addr = static_cast<uint16_t>(0x4020 + (addr % 0x1FE0)); break;
            }
            switch ((r >> 18) & 7) {
                case 0:
                case 1:
                case 2: cycle_write(addr, value); break;
                case 3: cycle_read(addr); break;
                case 4: hw_cart_chr_read(static_cast<uint16_t>(r & 0x1FFF)); break;
                case 5: {
                    uint8_t nt = 0;
                    hw_cart_nt_a10(static_cast<uint16_t>(0x2000 | (r & 0xFFF)));
                    hw_cart_nt_read(static_cast<uint16_t>(0x2000 | (r & 0xFFF)), true, nt);
                    break;
                }
                case 6:
                    if (hw_cart.a12_watch) hw_cart_ppu_addr_watched(static_cast<uint16_t>(r & 0x3FFF));
                    hw_cart_ppu_rd(false);
                    break;
                default:
                    hw_cart_ppu_data_read();
                    hw_cart_chr_index(static_cast<uint16_t>(r & 0x1FFF));
                    break;
            }
            expect_banks_in_buffers(row.name, step);
            if (testing::Test::HasFatalFailure()) return;
        }
    }
}
