// PPU register timing, frame timing, sprite-0 and OAM edge cases, palette
// and nametable addressing, the I/O latch decay, power-on and state dump.
#include <algorithm>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "cart/cart_record.h"
#include "diag/trace.h"
#include "machine/cpu.h"
#include "machine/hw_bus.h"
#include "ppu/palette.h"
#include "ppu/ppu.h"
#include "support/test_support.h"

namespace {

constexpr int kFrameDots = 341 * 262;

// An NROM machine whose CHR is solid (every pixel of every tile is value 3).
void boot(uint8_t align = 0, uint8_t flags6 = 0) {
    std::vector<uint8_t> image = ziztest::make_nrom_program({0x4C, 0x00, 0x80});  // JMP $8000
    image[6] = static_cast<uint8_t>((image[6] & 0xF0) | flags6);
    std::memset(image.data() + 16 + 32768, 0xFF, 8192);
    ASSERT_TRUE(ziztest::power_on_image(image, align));
}

// One full and one half dot, without the CPU.
void step_dot() {
    ppu_dot();
    ppu_half_dot();
}
void run_dots(int n) {
    for (int i = 0; i < n; ++i) step_dot();
}
void run_to(int line, int dot) {
    while (ppu.scanline != line || ppu.dot != dot) step_dot();
}

// Whole CPU cycles through the bus.
void cycle_read_ram() {
    hw_cycle_start(0x0000, kHwCycleRead);
    hw_read(0x0000);
    hw_cycle_finish(1);
}
uint8_t bus_read(uint16_t addr) {
    hw_cycle_start(addr, kHwCycleRead);
    uint8_t v = hw_read(addr);
    hw_cycle_finish(1);
    return v;
}
void bus_write(uint16_t addr, uint8_t value) {
    hw_cycle_start(addr, kHwCycleWrite);
    hw_write(addr, value);
    hw_cycle_finish(1);
}
void idle_cycles(int n) {
    for (int i = 0; i < n; ++i) cycle_read_ram();
}

// Opens read cycles until the PPU stands at (line, dot) when the access
// would happen, and leaves the cycle open there.
bool open_cycle_at(uint16_t addr, int kind, int line, int dot) {
    for (int i = 0; i < 4 * kFrameDots; ++i) {
        cpu.nmi_pending = 0;  // only edges from this cycle on count
        hw_cycle_start(addr, kind);
        if (ppu.scanline == line && ppu.dot == dot) return true;
        hw_read(0x0000);
        hw_cycle_finish(1);
        hw.cpu_addr = 0;
    }
    return false;
}

void set_vram_addr(uint16_t addr) {
    bus_write(0x2006, static_cast<uint8_t>(addr >> 8));
    bus_write(0x2006, static_cast<uint8_t>(addr));
    idle_cycles(3);
}
void vram_store(uint16_t addr, uint8_t value) {
    set_vram_addr(addr);
    bus_write(0x2007, value);
    idle_cycles(3);
}
uint8_t vram_load(uint16_t addr) {
    set_vram_addr(addr);
    bus_read(0x2007);  // fills the read buffer
    idle_cycles(3);
    return bus_read(0x2007);
}

TEST(PpuVblank, StatusReadRacingTheFlag) {
    struct Case {
        int line, dot;  // PPU position at the $2002 access (align 0: the next full dot is dot + 1)
        bool bit7;
        bool nmi;
    } cases[] = {
        {240, 340, false, true},  // first full dot is 241/0: flag set a dot later, NMI follows
        {241, 0, false, false},   // first full dot is 241/1: set and cleared there, no NMI
        {241, 1, true, false},    // flag already up, read clears it before the NMI sample
        {241, 4, true, true},     // NMI already sampled in the cycles before
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.line << "/" << c.dot);
        boot(0);
        ppu.nmi_enable = 1;
        ASSERT_TRUE(open_cycle_at(0x2002, kHwCycleRead, c.line, c.dot));
        const uint8_t status = hw_read(0x2002);
        hw_cycle_finish(1);
        idle_cycles(4);
        EXPECT_EQ((status & 0x80) != 0, c.bit7);
        EXPECT_EQ(cpu.nmi_pending != 0, c.nmi);
        if (!c.nmi) {
            EXPECT_EQ(ppu.vblank, 0);
        }
    }
}

TEST(PpuFrame, OddFramesAreOneDotShortWhileRendering) {
    for (bool rendering : {true, false}) {
        SCOPED_TRACE(rendering);
        boot(0);
        ppu_power_on();  // start exactly at line 0, dot 0
        if (rendering) ppu_write(0x2001, 0x08);
        std::vector<int> lengths;
        int count = 0;
        uint16_t last_line = ppu.scanline;
        while (lengths.size() < 5) {
            step_dot();
            ++count;
            if (ppu.scanline == 0 && last_line == 261) {
                lengths.push_back(count);
                count = 0;
            }
            last_line = ppu.scanline;
        }
        const std::vector<int> expected =
            rendering ? std::vector<int>{kFrameDots, kFrameDots, kFrameDots - 1, kFrameDots, kFrameDots - 1}
                      : std::vector<int>(5, kFrameDots);
        EXPECT_EQ(lengths, expected);
    }
}

// The background layer holds what the picture shows without sprites, in
// the picture's emphasis and greyscale; the picture itself keeps the sprite.
TEST(PpuFrame, BackgroundLayerLeavesSpritesOut) {
    struct Case {
        uint8_t mask;  // $2001
        uint8_t left;  // the picture's colour at x 3
    } cases[] = {
        {0x1E, 0x16},  // everything shown
        {0x3E, 0x16},  // red emphasis
        {0x1F, 0x10},  // greyscale
        {0x18, 0x21},  // left column clipped: the backdrop
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mask=" << std::hex << +c.mask);
        boot(0);
        vram_store(0x3F00, 0x21);  // backdrop
        for (uint16_t a = 0x3F03; a < 0x3F10; a += 4) vram_store(a, 0x16);  // background pixels (all value 3)
        vram_store(0x3F13, 0x2A);  // the sprite's
        ppu.oam[0] = 50;           // lines 51-58, x 100-107
        ppu.oam[1] = 0;
        ppu.oam[2] = 0;
        ppu.oam[3] = 100;
        bus_write(0x2001, c.mask);
        idle_cycles(3 * 29781);  // whole frames through the bus
        const uint8_t grey = (c.mask & 1) ? 0x30 : 0x3F;
        const uint16_t emph = static_cast<uint16_t>((c.mask >> 5) << 6);
        const uint32_t* layer = ziz_frame_background_argb() + 54 * 256;
        const auto shown = [&](uint8_t colour) { return static_cast<uint16_t>(emph | (colour & grey)); };
        EXPECT_EQ(hw_frame_index[54][3], shown(c.left));
        EXPECT_EQ(hw_frame_index[54][90], shown(0x16));
        EXPECT_EQ(hw_frame_index[54][103], shown(0x2A));
        for (int x : {3, 90, 103}) EXPECT_EQ(layer[x], hw_palette_argb[shown(x == 3 ? c.left : 0x16)]) << "x " << x;
    }
    // Power-on blanks the layer as it blanks the picture.
    ppu_power_on();
    const uint32_t* layer = ziz_frame_background_argb();
    EXPECT_EQ(std::count(layer, layer + 240 * 256, 0u), 240 * 256);
}

TEST(PpuSprites, SpriteZeroHitColumnsAndLeftClip) {
    struct Case {
        uint8_t x;
        uint8_t mask;  // $2001
        bool hit;
    } cases[] = {
        {254, 0x1E, true},   // its first pixel at x = 254
        {255, 0x1E, false},  // x = 255 never hits
        {0, 0x1E, true},     // both left-column bits set
        {0, 0x1A, false},    // sprites clipped at x 0-7
        {0, 0x1C, false},    // background clipped at x 0-7
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "x=" << +c.x << " mask=" << std::hex << +c.mask);
        boot(0);
        ppu.oam[0] = 100;  // lines 101-108
        ppu.oam[1] = 1;
        ppu.oam[2] = 0;
        ppu.oam[3] = c.x;
        ppu_write(0x2001, c.mask);
        run_to(261, 2);  // the first frame's pre-render line arms the hit
        run_to(120, 0);
        EXPECT_EQ(ppu.s0hit != 0, c.hit);
    }
}

TEST(PpuSprites, HitIsReadableNoLaterThanAnOverflowOfTheSameDot) {
    // Sprite 0 meets the background at x = 128 of line 128 while the
    // evaluation of that line finds its ninth sprite: both flags go up in
    // the same dot. $2002 read at every dot across it, at every CPU/PPU
    // phase, never shows the overflow without the hit.
    for (uint8_t align = 0; align < 4; ++align) {
        SCOPED_TRACE(testing::Message() << "align " << +align);
        std::map<int, uint8_t> status_at;  // by the dot of the access
        // Reads one cycle apart; three runs, each started a dot later, reach every dot.
        for (int shift = 0; shift < 3; ++shift) {
            boot(align);
            for (int i = 0; i < 64; ++i) {
                ppu.oam[i * 4] = i == 0 ? 127 : 128;
                ppu.oam[i * 4 + 1] = 1;
                ppu.oam[i * 4 + 2] = 0;
                ppu.oam[i * 4 + 3] = 128;
            }
            ppu_write(0x2001, 0x18);
            run_to(261, 2);  // the pre-render line arms the hit
            run_to(128, 105);
            run_dots(shift);
            while (ppu.dot < 140) {
                hw_cycle_start(0x2002, kHwCycleRead);
                const int dot = ppu.dot;
                status_at[dot] = hw_read(0x2002);
                hw_cycle_finish(1);
            }
        }
        std::string seen;
        for (int dot = 112; dot < 140; ++dot) {
            ASSERT_EQ(status_at.count(dot), 1u) << dot;
            seen += status_at[dot] & 0x40 ? 'H' : '-';
            seen += status_at[dot] & 0x20 ? 'O' : '-';
            seen += ' ';
        }
        EXPECT_EQ(seen.substr(0, 3), "-- ") << seen;
        EXPECT_EQ(seen.substr(seen.size() - 3), "HO ") << seen;
        EXPECT_EQ(seen.find("-O"), std::string::npos) << seen;
    }
}

TEST(PpuSprites, OamDataWritesDuringAndOutsideRendering) {
    boot(0);
    ppu_write(0x2001, 0x18);
    run_to(10, 100);
    ppu_write(0x2003, 0x05);
    ppu_write(0x2004, 0x77);
    EXPECT_EQ(ppu.oam[5], 0x00);
    EXPECT_EQ(ppu.oam_addr, 0x08);

    run_to(245, 0);
    ppu_write(0x2003, 0x02);
    ppu_write(0x2004, 0xFF);  // attribute byte: bits 2-4 do not exist
    ppu_write(0x2004, 0xAB);
    EXPECT_EQ(ppu.oam[2], 0xE3);
    EXPECT_EQ(ppu.oam[3], 0xAB);
    EXPECT_EQ(ppu.oam_addr, 0x04);
}

TEST(PpuSprites, SlotNameFetchesReadTheNameAtV) {
    // Every name byte differs from its address's low byte, so a fetch that
    // took its low address from the data left on the bus reads elsewhere.
    boot(0);
    for (int i = 0; i < 2048; ++i) ppu.ciram[i] = static_cast<uint8_t>(i * 7 + 0x35);
    ppu_write(0x2001, 0x08);
    run_to(261, 2);
    run_to(10, 257);
    // Slot 0: the first fetch uses `v` before the horizontal copy, the second after it.
    const uint16_t before_copy = ppu.v;
    step_dot();
    EXPECT_EQ(ppu.fetch_data, ppu.ciram[before_copy & 0x3FF]);
    for (int slot = 0; slot < 8; ++slot) {
        SCOPED_TRACE(slot);
        const int first = 258 + 8 * slot;
        run_to(10, first);
        if (slot > 0) {
            EXPECT_EQ(ppu.fetch_data, ppu.ciram[ppu.v & 0x3FF]);
        }
        run_to(10, first + 2);
        EXPECT_EQ(ppu.fetch_data, ppu.ciram[ppu.v & 0x3FF]);
    }
}

TEST(PpuPalette, MirroredEntriesAndGreyscaleRead) {
    boot(0);
    vram_store(0x3F10, 0x2A);
    EXPECT_EQ(ppu.palette[0], 0x2A);
    vram_store(0x3F07, 0xFF);
    EXPECT_EQ(ppu.palette[7], 0x3F);  // six bits kept

    set_vram_addr(0x3F10);
    bus_write(0x2002, 0xC0);  // only loads the I/O latch
    EXPECT_EQ(bus_read(0x2007), 0xC0 | 0x2A);

    bus_write(0x2001, 0x01);
    idle_cycles(2);
    set_vram_addr(0x3F00);
    bus_write(0x2002, 0x40);
    EXPECT_EQ(bus_read(0x2007), 0x40 | (0x2A & 0x30));
}

TEST(PpuVram, NametableMirroringAndBufferedReads) {
    struct Case {
        uint8_t flags6;
        uint16_t write, read;
        bool same;
    } cases[] = {
        {0x01, 0x2400, 0x2C00, true},   // vertical
        {0x01, 0x2400, 0x2800, false},
        {0x00, 0x2800, 0x2C00, true},   // horizontal
        {0x00, 0x2000, 0x2800, false},
        {0x08, 0x2400, 0x2C00, false},  // four-screen
        {0x08, 0x2C05, 0x2C05, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.write << " " << c.read << " f6=" << +c.flags6);
        boot(0, c.flags6);
        vram_store(c.read, 0x11);
        vram_store(c.write, 0x5A);
        EXPECT_EQ(vram_load(c.read) == 0x5A, c.same);
    }
}

TEST(PpuVram, PatternSlotsMappedToNametableRam) {
    boot(0);
    hw_cart.chr_ciram_mask = 0x01;  // pattern slot 0 shows CIRAM
    hw_cart.chr_off[0] = 0x400;
    vram_store(0x0005, 0x99);
    EXPECT_EQ(ppu.ciram[0x405], 0x99);
    EXPECT_EQ(vram_load(0x0005), 0x99);
    EXPECT_EQ(vram_load(0x2805), 0x99);  // the same byte through the nametable (horizontal)
}

TEST(PpuRegisters, Ctrl2000TakesThePreviousBusByteFirst) {
    // With rendering on, the horizontal copy of dot 257 runs inside the two
    // ticks of the write and sees the nametable bits of the previous byte.
    struct Case {
        uint8_t prev, value;
        uint16_t nt_x;
    } cases[] = {{0x01, 0x00, 0x400}, {0x00, 0x00, 0x000}, {0x00, 0x01, 0x000}, {0x01, 0x01, 0x400}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << +c.prev << "->" << +c.value);
        boot(0);
        ppu_write(0x2001, 0x08);
        ASSERT_TRUE(open_cycle_at(0x2000, kHwCycleWrite, 20, 257));
        hw.data_bus = c.prev;
        hw_write(0x2000, c.value);
        hw_cycle_finish(1);
        EXPECT_EQ(ppu.v & 0x400, c.nt_x);
        EXPECT_EQ(ppu.t & 0xC00, (c.value & 3) << 10);
    }
}

TEST(PpuRegisters, ScrollAndAddressDelaysByAlignment) {
    struct Case {
        uint8_t align;
        int scroll_dots, addr_dots;
    } cases[] = {{0, 1, 4}, {1, 1, 4}, {2, 2, 5}, {3, 1, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(+c.align);
        boot(c.align);
        hw.data_bus = 0x00;  // previous bus byte
        ppu_write(0x2005, 0xFD);
        EXPECT_EQ(ppu.fine_x, 0);  // the previous byte reached t at once
        EXPECT_EQ(ppu.addr_latch, 0);
        run_dots(c.scroll_dots - 1);
        EXPECT_EQ(ppu.fine_x, 0);
        run_dots(1);
        EXPECT_EQ(ppu.fine_x, 5);
        EXPECT_EQ(ppu.t & 0x1F, 0x1F);
        EXPECT_EQ(ppu.addr_latch, 1);

        ppu_write(0x2005, 0x00);
        run_dots(2);
        ppu_write(0x2006, 0x21);
        ppu_write(0x2006, 0x34);
        run_dots(c.addr_dots - 1);
        EXPECT_NE(ppu.v, 0x2134);
        run_dots(1);
        EXPECT_EQ(ppu.v, 0x2134);
    }
}

TEST(PpuRegisters, IoLatchDecaysAndStatusRenewsOnlyItsBits) {
    boot(0);
    ppu_write(0x2002, 0xFF);
    EXPECT_EQ(ppu_read(0x2000), 0xFF);
    run_dots(1786829);
    EXPECT_EQ(ppu_read(0x2005), 0xFF);
    run_dots(1);
    EXPECT_EQ(ppu_read(0x2000), 0x00);

    boot(0);
    ppu_write(0x2002, 0xFF);
    run_dots(1000000);
    ppu.vblank = 1;
    ppu.s0hit = ppu.s0hit_late = 1;
    ppu.overflow = ppu.overflow_late = 1;
    hw.tick = 0;  // as during a bus access
    EXPECT_EQ(ppu_read(0x2002), 0xFF);
    while (ppu.io_decay_clock < 1786830) step_dot();
    EXPECT_EQ(ppu.io_bus, 0xE0);  // bits 0-4 kept their first deadline
    while (ppu.io_bus != 0 && ppu.io_decay_clock < 4000000) step_dot();
    EXPECT_GT(ppu.io_decay_clock, 2786000u);
    EXPECT_EQ(ppu.io_decay_next, ~0ull);
}

TEST(PpuPowerOn, MemoriesAndCounters) {
    boot(0);
    ppu_write(0x2001, 0x18);
    ppu.oam[9] = 0x42;
    run_dots(3 * kFrameDots / 2);
    ppu_power_on();
    const uint8_t first[8] = {0xF0, 0xF0, 0x0F, 0x0F, 0xF0, 0xF0, 0x0F, 0x0F};
    EXPECT_EQ(std::memcmp(ppu.ciram, first, 8), 0);
    EXPECT_EQ(ppu.ciram[16], 0x0F);  // the pattern flips every 16 bytes
    for (int i = 2048; i < 4096; ++i) ASSERT_EQ(ppu.ciram[i], 0) << i;
    for (uint8_t b : ppu.oam) ASSERT_EQ(b, 0);
    for (uint8_t b : ppu.oam2) ASSERT_EQ(b, 0xFF);
    const uint8_t palette[32] = {0x00, 0x00, 0x28, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x01, 0x01,
                                 0x20, 0x00, 0x08, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02,
                                 0x21, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00};
    EXPECT_EQ(std::memcmp(ppu.palette, palette, 32), 0);
    EXPECT_EQ(ppu.odd_frame, 1);
    EXPECT_EQ(ppu.io_decay_next, ~0ull);
    EXPECT_EQ(ppu.scanline, 0);
    EXPECT_EQ(ppu.dot, 0);
}

TEST(PpuState, FieldTableCoversTheRegisterBytes) {
    std::vector<int> owner(272, 0);
    for (const ZizPpuField& f : ppu_fields) {
        ASSERT_NE(f.name, nullptr);
        for (int i = 0; i < f.size; ++i) ++owner[f.offset + i];
    }
    for (int i = 0; i < 272; ++i) {
        const bool unlisted = i == 31 || i == 219 || (i >= 128 && i < 136);
        EXPECT_EQ(owner[i], unlisted ? 0 : 1) << "byte " << i;
    }
}

TEST(PpuState, HashSeesEveryListedByteOnly) {
    boot(0);
    auto* bytes = reinterpret_cast<uint8_t*>(&ppu);
    const uint64_t base = ppu_state_hash(7);
    EXPECT_NE(base, ppu_state_hash(8));
    for (const ZizPpuField& f : ppu_fields) {
        for (int i = 0; i < f.size; ++i) {
            bytes[f.offset + i] ^= 0x01;
            EXPECT_NE(ppu_state_hash(7), base) << f.name << "+" << i;
            bytes[f.offset + i] ^= 0x01;
        }
    }
    ppu.oam[3] ^= 0xFF;
    ppu.palette[1] ^= 0x3F;
    ppu.ciram[100] ^= 0xFF;
    ppu.io_decay_next = 12345;
    EXPECT_EQ(ppu_state_hash(7), base);
}

TEST(PpuState, DumpFormat) {
    boot(0);
    ppu.scanline = 241;
    ppu.v = 0x2C05;
    std::memset(ppu.io_decay_deadline, 0xAB, sizeof ppu.io_decay_deadline);
    FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    ppu_state_dump(f);
    std::rewind(f);
    std::vector<std::string> lines;
    char buf[512];
    while (std::fgets(buf, sizeof buf, f)) lines.emplace_back(buf);
    std::fclose(f);
    ASSERT_EQ(lines.size(), kPpuFieldCount);
    EXPECT_EQ(lines[0], "ppu.scanline F100\n");
    EXPECT_EQ(lines[2], "ppu.odd_frame 01\n");
    EXPECT_EQ(lines.back(), "ppu.color 00000000\n");
    std::string deadlines;
    for (const auto& l : lines)
        if (l.rfind("ppu.io_decay_deadline ", 0) == 0) deadlines = l;
    std::string half;
    for (int i = 0; i < 32; ++i) half += "AB";
    EXPECT_EQ(deadlines, "ppu.io_decay_deadline " + half + " " + half + "\n");
    bool found_v = false;
    for (const auto& l : lines) found_v |= l == "ppu.v 052C\n";
    EXPECT_TRUE(found_v);
}

}  // namespace
