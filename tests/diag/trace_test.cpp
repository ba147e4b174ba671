/*
 * Checks the running hash, text lines and hook calls produced from instruction starts and bus
 * cycles, and the hash and dump of the machine's memories. One table of steps, replayed by
 * run_step, feeds the hash, text and hook tests, so the three outputs are held to the same events.
 * The trace keeps its hash, cycle number, output file and hook in global state, which the fixture
 * clears around each test. The memory functions get their data as arguments and are tested without
 * the fixture.
 */
#include "diag/trace.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        // Text without a final newline still yields its last line, while a final newline adds no
        // empty one: "a\nb" and "a\nb\n" both give two lines.
        if (nl == std::string::npos) nl = text.size();
        lines.push_back(text.substr(pos, nl - pos));
        pos = nl + 1;
    }
    return lines;
}

class TraceTest : public ::testing::Test {
protected:
    void SetUp() override { ziz_trace_reset(); }
    void TearDown() override {
        // The file and the hook are detached here, so a test that stops early cannot leave later
        // tracing pointed at its output.
        ziz_trace_file = nullptr;
        ziz_trace_set_cycle_hook(nullptr);
        ziz_trace_reset();
    }
};

TEST(TraceMix, MatchesHandComputedValues) {
    struct Case {
        uint64_t h, v, expected;
    };
    // The values fit h ^ (v + 0x9E3779B97F4A7C15 + (h << 6) + (h >> 2)) in 64 bits. For h = 1, v =
    // 2 the sum ends in 7C15 + 2 + 40 = 7C57, and the xor with 1 gives 7C56.
    const Case cases[] = {
        {0, 0, 0x9E3779B97F4A7C15ull},
        {1, 2, 0x9E3779B97F4A7C56ull},
        {~0ull, 0, 0x21C8864680B5842Bull},  // shifts and the sum wrap
        {0x0123456789ABCDEFull, 0xFEDCBA9876543210ull, 0xE70D1AE9CB56D08Full},
    };
    for (const Case& c : cases) EXPECT_EQ(ziz_trace_mix(c.h, c.v), c.expected) << std::hex << c.h << " " << c.v;
}

struct Access {
    uint16_t addr;
    uint8_t value;
    bool write;
};

// One traced event (an instruction start or a closed bus cycle), the words it
// must feed into the hash and the trace line it must print.
struct Step {
    bool insn;
    uint8_t regs[6];  // insn: pc high, pc low, a, x, y, s (p in `last`)
    std::vector<Access> accesses;
    int dma;       // -1 CPU cycle, 0 DMA transfer cycle, 1 DMA halt cycle
    // For a bus cycle this is the final-cycle flag, printed as "done" on CPU cycles.
    uint8_t last;  // insn: p
    uint8_t db;
    // Mixed in this order, two for an instruction and one for a cycle. The write of 11 to 0200
    // gives 'W' = 57 at bit 40, the flag at bit 48, then 0200, 11 and the bus value 11.
    std::vector<uint64_t> words;
    // The letter is R or W for CPU accesses, r or w for DMA transfers, H for a halt, M for a DMA
    // cycle without an access and - for a CPU cycle without one.
    const char* line;
};

void run_step(const Step& s) {
    if (s.insn) {
        ziz_trace_instruction(uint16_t(s.regs[0] << 8 | s.regs[1]), s.regs[2], s.regs[3], s.regs[4], s.regs[5],
                              s.last);
        return;
    }
    // The DMA mark and the accesses must come before ziz_trace_cycle_end, which closes the cycle
    // they belong to. A CPU cycle makes no DMA call, so it also relies on the previous close
    // having cleared the mark.
    if (s.dma >= 0) ziz_trace_dma(s.dma == 1);
    for (const Access& a : s.accesses) ziz_trace_access(a.addr, a.value, a.write);
    ziz_trace_cycle_end(s.last, s.db);
}

// Word layouts: instruction 1<<48 | pc<<32 | a<<24 | x<<16 | y<<8 | s, then p;
// cycle char<<40 | addr<<16 | value<<8 | db (+ last<<48 outside DMA);
// DMA halt 2<<48.
const std::vector<Step> kSteps = {
    {true, {0x80, 0x00, 0x01, 0x02, 0x03, 0xFD}, {}, -1, 0x24, 0,
     {0x00018000010203FDull, 0x24}, "0 INSN PC=8000 A=01 X=02 Y=03 S=FD P=24"},
    {false, {}, {{0x8000, 0xA9, false}}, -1, 0, 0xA9, {0x00005200'8000A9A9ull}, "0 R 8000 A9 db=A9"},
    // Only the first access of a cycle counts.
    {false, {}, {{0x0200, 0x11, true}, {0x0201, 0x22, false}}, -1, 1, 0x11, {0x00015700'02001111ull},
     "1 W 0200 11 db=11 done"},
    {false, {}, {{0x8002, 0x33, false}}, 1, 0, 0x33, {0x00020000'00000000ull}, "2 H (8002)"},
    {false, {}, {{0x0300, 0x44, false}}, 0, 0, 0x44, {0x00007200'03004444ull}, "3 r 0300 44 db=44"},
    // DMA cycles never carry the final-cycle flag.
    {false, {}, {{0x2004, 0x44, true}}, 0, 1, 0x44, {0x00007700'20044444ull}, "4 w 2004 44 db=44"},
    {false, {}, {}, 0, 0, 0x44, {0x00004D00'00000044ull}, "5 M 0000 00 db=44"},
    // Nothing of the previous DMA write carries over.
    {false, {}, {}, -1, 1, 0x44, {0x00012D00'00000044ull}, "6 - 0000 00 db=44 done"},
    {true, {0xC1, 0x23, 0xFF, 0x00, 0x80, 0x00}, {}, -1, 0xC3, 0,
     {0x0001C123'FF008000ull, 0xC3}, "7 INSN PC=C123 A=FF X=00 Y=80 S=00 P=C3"},
};

TEST_F(TraceTest, HashFollowsInstructionAndCycleWords) {
    ziz_trace_hash = 0x1234;  // continues from whatever hash is loaded
    uint64_t expected = 0x1234;
    for (size_t i = 0; i < kSteps.size(); ++i) {
        run_step(kSteps[i]);
        for (uint64_t w : kSteps[i].words) expected = ziz_trace_mix(expected, w);
        // Each hash builds on the one before, so after the first mismatch every later step would
        // fail as well.
        ASSERT_EQ(ziz_trace_hash, expected) << "step " << i << ": " << kSteps[i].line;
    }
    // Nine steps, two of them instructions, which do not advance the cycle number.
    EXPECT_EQ(ziz_trace_cycle, 7u);
}

TEST_F(TraceTest, TextTraceLines) {
    bool opened = false;
    const std::string text = ziztest::capture_text([&](FILE* f) {
        // Set inside the callback, so a capture that never runs it fails by itself and not as a
        // wrong line count.
        opened = true;
        ziz_trace_file = f;
        for (const Step& s : kSteps) run_step(s);
        // The stream is lent for this callback only, so the global pointer must not outlive it.
        ziz_trace_file = nullptr;
    });
    ASSERT_TRUE(opened);

    std::vector<std::string> lines = split_lines(text);
    ASSERT_EQ(lines.size(), kSteps.size());
    for (size_t i = 0; i < kSteps.size(); ++i) EXPECT_EQ(lines[i], kSteps[i].line);
}

// The hook lambda captures nothing and needs a global to collect into.
std::vector<ZizTraceCycle> g_hooked;

TEST_F(TraceTest, HookSeesEachClosedCycle) {
    g_hooked.clear();
    ziz_trace_set_cycle_hook([](const ZizTraceCycle& c) { g_hooked.push_back(c); });

    // A reset drops an access of the cycle in progress.
    ziz_trace_access(0x1111, 0x22, true);
    ziz_trace_reset();
    for (const Step& s : kSteps) run_step(s);

    ASSERT_EQ(g_hooked.size(), 7u);
    struct Want {
        uint32_t cycle;
        uint16_t addr;
        uint8_t value, db;
        char kind;
        uint8_t dma, halt, last;
    };
    // Unlike the text letters, kind here is only R, W or -, with DMA and halt as separate flags.
    // Cycle 4 also keeps last = 1, which the hash word and the text line leave out for DMA.
    const Want want[] = {
        {0, 0x8000, 0xA9, 0xA9, 'R', 0, 0, 0}, {1, 0x0200, 0x11, 0x11, 'W', 0, 0, 1},
        {2, 0x8002, 0x33, 0x33, 'R', 1, 1, 0}, {3, 0x0300, 0x44, 0x44, 'R', 1, 0, 0},
        {4, 0x2004, 0x44, 0x44, 'W', 1, 0, 1}, {5, 0x0000, 0x00, 0x44, '-', 1, 0, 0},
        {6, 0x0000, 0x00, 0x44, '-', 0, 0, 1},
    };
    for (size_t i = 0; i < 7; ++i) {
        const ZizTraceCycle& c = g_hooked[i];
        const Want& w = want[i];
        EXPECT_EQ(c.cycle, w.cycle);
        EXPECT_EQ(c.address, w.addr) << i;
        EXPECT_EQ(c.value, w.value) << i;
        EXPECT_EQ(c.data_bus, w.db) << i;
        EXPECT_EQ(c.kind, w.kind) << i;
        EXPECT_EQ(c.is_dma, w.dma) << i;
        EXPECT_EQ(c.is_halt, w.halt) << i;
        EXPECT_EQ(c.last, w.last) << i;
    }
}

// Zero-filled machine memories; tests set the few bytes they look at.
struct Mem {
    // ram, oam, palette and frame are passed on without a length, so they must keep these sizes.
    // Only ciram, chr and wram carry one.
    std::vector<uint8_t> ram = std::vector<uint8_t>(2048);
    std::vector<uint8_t> ciram = std::vector<uint8_t>(2048);
    std::vector<uint8_t> oam = std::vector<uint8_t>(256);
    std::vector<uint8_t> palette = std::vector<uint8_t>(32);
    std::vector<uint16_t> frame = std::vector<uint16_t>(256 * 240);

    uint64_t hash(uint64_t h, const uint8_t* chr, size_t chr_len, const uint8_t* wram, size_t wram_len) const {
        return ziz_mem_hash(h, ram.data(), ciram.data(), ciram.size(), oam.data(), palette.data(), chr, chr_len,
                            wram, wram_len, frame.data());
    }
};

// Builds the expected result from one polynomial value per memory, mixed in the order given.
uint64_t mix_chain(uint64_t h, std::initializer_list<uint64_t> parts) {
    for (uint64_t p : parts) h = ziz_trace_mix(h, p);
    return h;
}

TEST(MemHash, PolynomialPerMemoryInOrder) {
    Mem m;
    // A tail of (1, 5) hashes to 1 * 131 + 5; earlier zeros add nothing.
    m.ram[2046] = 1;
    m.ram[2047] = 5;
    m.ciram[2047] = 9;
    m.palette[31] = 0xC3;  // masked to 3
    m.frame.back() = 0x1FF;  // a u16 element, not two bytes
    const uint8_t chr[2] = {1, 2};
    const uint8_t wram[2] = {0, 4};

    // The parts are ram 136, ciram 9, palette 3, then chr 1 * 131 + 2 = 133 and wram 0 * 131 + 4 =
    // 4 when present, and the frame last.
    EXPECT_EQ(m.hash(7, nullptr, 0, nullptr, 0), mix_chain(7, {136, 9, 3, 0x1FF}));
    EXPECT_EQ(m.hash(7, chr, 2, nullptr, 0), mix_chain(7, {136, 9, 3, 133, 0x1FF}));
    EXPECT_EQ(m.hash(7, nullptr, 0, wram, 2), mix_chain(7, {136, 9, 3, 4, 0x1FF}));
    EXPECT_EQ(m.hash(7, chr, 2, wram, 2), mix_chain(7, {136, 9, 3, 133, 4, 0x1FF}));
}

TEST(MemHash, OmittedMemoryDiffersFromEmptyOne) {
    Mem m;
    const uint8_t none[1] = {0};
    const uint64_t omitted = m.hash(0, nullptr, 0, nullptr, 0);
    EXPECT_EQ(omitted, mix_chain(0, {0, 0, 0, 0}));
    // A null pointer leaves the memory out. A valid pointer with length 0 still mixes in a 0, and
    // mixing 0 changes the hash, so five zero parts differ from four.
    EXPECT_NE(m.hash(0, none, 0, nullptr, 0), omitted);
    EXPECT_NE(m.hash(0, nullptr, 0, none, 0), omitted);
    EXPECT_EQ(m.hash(0, none, 0, nullptr, 0), mix_chain(0, {0, 0, 0, 0, 0}));
}

TEST(MemHash, PaletteHighBitsIgnored) {
    Mem m;
    for (int i = 0; i < 32; ++i) m.palette[i] = uint8_t(i);
    const uint64_t base = m.hash(0, nullptr, 0, nullptr, 0);
    // Puts varying values in bits 6 and 7: entry 5 becomes 0x45, which still counts as 05.
    for (int i = 0; i < 32; ++i) m.palette[i] = uint8_t(i | ((i & 3) << 6));
    EXPECT_EQ(m.hash(0, nullptr, 0, nullptr, 0), base);
    // Bit 5 is the highest that counts, so flipping it must show.
    m.palette[5] ^= 0x20;
    EXPECT_NE(m.hash(0, nullptr, 0, nullptr, 0), base);
}

TEST(MemDump, TextLayout) {
    Mem m;
    for (int i = 0; i < 2048; ++i) m.ram[i] = uint8_t(i);
    m.ciram.assign(40, 0x5A);  // one full row and a short one
    m.oam[0xFF] = 0xEE;
    for (int i = 0; i < 32; ++i) m.palette[i] = uint8_t(0xC0 | i);
    m.frame[0] = 0x123;
    // The last pixel, index 61439, to show that the dump reaches the end of the frame.
    m.frame[239 * 256 + 255] = 0x3F;
    const uint8_t wram[3] = {0xAA, 0xBB, 0xCC};

    bool opened = false;
    const std::string text = ziztest::capture_text([&](FILE* f) {
        opened = true;
        // The cycle count is larger than 32 bits can hold, so a narrowed print would show.
        ziz_mem_dump(f, 123456789012ull, m.ram.data(), m.ciram.data(), m.ciram.size(), m.oam.data(),
                     m.palette.data(), nullptr, 0, wram, 3, m.frame.data());
    });
    ASSERT_TRUE(opened);
    std::vector<std::string> lines = split_lines(text);

    // cycles, 64 ram rows, 2 ciram, 8 oam, palette, 1 wram, 240 frame lines.
    ASSERT_EQ(lines.size(), 1u + 64 + 2 + 8 + 1 + 1 + 240);
    EXPECT_EQ(lines[0], "cycles 123456789012");

    std::string row = "ram 07E0:";
    // The ram bytes repeat every 256, so the last row, at 07E0, holds E0 to FF.
    for (int i = 0xE0; i < 0x100; ++i) {
        char b[4];
        std::snprintf(b, sizeof b, " %02X", i);
        row += b;
    }
    EXPECT_EQ(lines[64], row);
    EXPECT_EQ(lines[66], "ciram 0020: 5A 5A 5A 5A 5A 5A 5A 5A");
    EXPECT_EQ(lines[74].substr(0, 9), "oam 00E0:");
    EXPECT_EQ(lines[74].substr(lines[74].size() - 3), " EE");

    std::string pal = "palette 0000:";
    for (int i = 0; i < 32; ++i) {
        char b[4];
        std::snprintf(b, sizeof b, " %02X", i);
        pal += b;
    }
    // The entries were stored with C0 set, but the dump prints them masked, as 00 to 1F.
    EXPECT_EQ(lines[75], pal);
    EXPECT_EQ(lines[76], "wram 0000: AA BB CC");

    EXPECT_EQ(lines[77].substr(0, 15), "frame   0: 123 ");
    // Ten characters of "frame   0:" and then four per pixel, a space and three hex digits.
    EXPECT_EQ(lines[77].size(), 10u + 256 * 4);
    EXPECT_EQ(lines.back().substr(0, 10), "frame 239:");
    EXPECT_EQ(lines.back().substr(lines.back().size() - 8), " 000 03F");
}

}  // namespace
