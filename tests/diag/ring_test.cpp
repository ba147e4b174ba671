/*
 * Drives the global event ring through its push calls and checks what comes back by index, in the
 * per-kind totals and in the text dump. Events are stamped with the frame from ziz_ring_frame and
 * the cycle from hw.cycles, so the tests set those globals before they push. The tests share one
 * ring, which the fixture empties before and after each of them. The exit dump runs in child
 * processes, and the test sees only the file they leave behind.
 */
#include "diag/ring.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "machine/hw_bus.h"
#include "support/test_support.h"

namespace {

// Both bounds are frame numbers and inclusive, so (5, 5) lists frame 5 alone and the defaults let
// every frame through.
std::string dump_text(uint32_t first = 0, uint32_t last = 0xFFFFFFFFu) {
    return ziztest::capture_text([&](FILE* f) { ziz_ring_dump(f, first, last); });
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) out.push_back(line);
    return out;
}

// Event lines of a dump (the three header lines dropped).
std::vector<std::string> event_lines(uint32_t first = 0, uint32_t last = 0xFFFFFFFFu) {
    std::vector<std::string> l = lines_of(dump_text(first, last));
    // Stepping three past the start of a shorter vector would be undefined, so a cut-off dump
    // counts as having no events.
    if (l.size() < 3) return {};
    return std::vector<std::string>(l.begin() + 3, l.end());
}

class RingTest : public ::testing::Test {
protected:
    void SetUp() override {
        ziz_ring_muted = 0;
        ziz_ring_reset();
        // The cycle counter belongs to the machine, not the ring. Tests that expect cycle 0 in a
        // dump line rely on this.
        hw.cycles = 0;
    }
    // A test that stops early while muted would otherwise leave the ring deaf for whatever runs
    // next in this process.
    void TearDown() override {
        ziz_ring_muted = 0;
        ziz_ring_reset();
    }
};

TEST_F(RingTest, WrapsAfterCapacityAndFiltersDumpByFrame) {
    hw.cycles = 1000;
    // Each b equals its event's index, which lets the checks below tell which event a slot holds.
    for (uint32_t i = 0; i < kZizRingCapacity; ++i) ziz_ring_push(2, 0x4024, i);
    ziz_ring_frame = 5;
    hw.cycles = 2000;
    ziz_ring_push(7, 0, 99);  // event number 1,048,576 overwrites event 0

    EXPECT_EQ(ziz_ring_total(), kZizRingCapacity + 1u);
    EXPECT_EQ(ziz_ring_oldest(), 1u);

    ZizRingEvent e{};
    // Valid indexes now run from 1 to 1048576: event 0 has been overwritten and 1048577 has not
    // been recorded yet.
    EXPECT_FALSE(ziz_ring_get(0, e));
    EXPECT_FALSE(ziz_ring_get(kZizRingCapacity + 1u, e));
    ASSERT_TRUE(ziz_ring_get(1, e));
    EXPECT_EQ(e.b, 1u);
    ASSERT_TRUE(ziz_ring_get(kZizRingCapacity, e));
    EXPECT_EQ(e.kind, 7);
    EXPECT_EQ(e.b, 99u);
    EXPECT_EQ(e.frame, 5u);
    EXPECT_EQ(e.cycle, 2000u);

    // Only frame 5 is listed; the header still counts everything.
    std::vector<std::string> l = lines_of(dump_text(5, 5));
    ASSERT_EQ(l.size(), 4u);
    EXPECT_EQ(l[0], "# ziz event ring: 1048577 events recorded, 1048576 held (oldest index 1), capacity 1048576");
    EXPECT_EQ(l[1], "# totals since power-on (repeats included): fds.write=1048576 fds.rewind=1");
    EXPECT_EQ(l[2], "# index frame cycle kind detail [xN folded repeats]");
    EXPECT_EQ(l[3], "1048576 5 2000 fds.rewind delay=99");
}

TEST_F(RingTest, RepeatedReadsFoldIntoOneEvent) {
    hw.cycles = 100;
    ziz_ring_push(1, 0x4031, 0x1A5);
    hw.cycles = 200;
    // The stored value counts only the repeats after the first push, so ten reads give value 9,
    // which the dump prints as x10.
    for (int i = 0; i < 9; ++i) ziz_ring_push(1, 0x4031, 0x1A5);

    EXPECT_EQ(ziz_ring_total(), 1u);
    EXPECT_EQ(ziz_ring_kind_total(1), 10u);
    ZizRingEvent e{};
    ASSERT_TRUE(ziz_ring_get(0, e));
    EXPECT_EQ(e.value, 9u);
    EXPECT_EQ(e.cycle, 100u);  // the first push's cycle stays
    EXPECT_EQ(event_lines(), std::vector<std::string>{"0 0 100 fds.read 4031 A5 x10"});

    // A different address or value, or a non-folding kind, starts a new event.
    ziz_ring_push(1, 0x4030, 0x1A5);
    ziz_ring_push(1, 0x4030, 0x1A6);
    // Two identical writes stay apart. With the folded event and the two differing reads, that
    // makes 1 + 2 + 2 = 5.
    ziz_ring_push(2, 0x4024, 0);
    ziz_ring_push(2, 0x4024, 0);
    EXPECT_EQ(ziz_ring_total(), 5u);
}

TEST_F(RingTest, FoldingKeysPerKind) {
    // ram.interp folds on the chunk, keeping the first PC.
    ziz_ring_push(20, 0x0300, 0x0000);
    ziz_ring_push(20, 0x0301, 0x0000);
    ziz_ring_push(20, 0x0302, 0x0000);
    ziz_ring_push(20, 0x0400, 0x0400);
    // fds.env folds on a; the newest gain is kept.
    ziz_ring_push(22, 1, 10);
    ziz_ring_push(22, 1, 11);
    ziz_ring_push(22, 0, 11);
    // Seven pushes leave four events, and the index in front of each line counts events, not
    // pushes.
    const std::vector<std::string> want = {
        "0 0 0 ram.interp pc=0300 chunk=0000 x3",
        "1 0 0 ram.interp pc=0400 chunk=0400",
        "2 0 0 fds.env mod gain=11 x2",
        "3 0 0 fds.env volume gain=11",
    };
    EXPECT_EQ(event_lines(), want);
}

TEST_F(RingTest, NewFrameStartsNewEvent) {
    ziz_ring_push(1, 0x4030, 0x80);
    ziz_ring_frame = 1;
    // Only the frame differs from the first push. If folding crossed frames, a dump filtered to
    // frame 1 would miss this read.
    ziz_ring_push(1, 0x4030, 0x80);
    EXPECT_EQ(ziz_ring_total(), 2u);
    EXPECT_EQ(event_lines(1, 1), std::vector<std::string>{"1 1 0 fds.read 4030 80"});
}

TEST_F(RingTest, SaturatedCountStopsFolding) {
    // The count starts one short of the 32-bit maximum, so a single fold fills it. The dump prints
    // that as 4294967295 + 1, which needs more than 32 bits. One more fold would wrap the count to
    // 0, hence the new event.
    ziz_ring_push_len(1, 0x4030, 0x80, 0xFFFFFFFEu);
    ziz_ring_push(1, 0x4030, 0x80);  // reaches the maximum
    ziz_ring_push(1, 0x4030, 0x80);  // no longer folds
    EXPECT_EQ(ziz_ring_total(), 2u);
    EXPECT_EQ(event_lines(), (std::vector<std::string>{"0 0 0 fds.read 4030 80 x4294967296",
                                                       "1 0 0 fds.read 4030 80"}));
}

TEST_F(RingTest, PushLenSetsValueOfNewestEvent) {
    ziz_ring_push_len(12, 5, 0x02000100, 1234);  // value is data: no repeat suffix
    ziz_ring_push(1, 0x4030, 0x80);
    ziz_ring_push(1, 0x4030, 0x80);
    // The push part folds first, then 6 overwrites the count, which prints as x7. The kind total
    // counts calls, so it ends at 3 whatever value is set.
    ziz_ring_push_len(1, 0x4030, 0x80, 6);  // replaces the repeat count
    const std::vector<std::string> want = {
        "0 0 0 fds.wrun side=2 from=256 stored=1234 changed=5",
        "1 0 0 fds.read 4030 80 x7",
    };
    EXPECT_EQ(event_lines(), want);
    EXPECT_EQ(ziz_ring_kind_total(1), 3u);
}

TEST_F(RingTest, MutedAndUnknownPushesAreIgnored) {
    ziz_ring_push_len(9, 0, 40, 3);
    ziz_ring_muted = 1;
    ziz_ring_push(9, 0, 41);
    // While muted, the length must be dropped along with the push. Otherwise 77 would land on the
    // newest event, the one recorded before muting.
    ziz_ring_push_len(9, 0, 42, 77);
    ziz_ring_muted = 0;
    ziz_ring_push(33, 0, 1);
    // An unknown kind must leave the newest event's value alone too, which is why that value is
    // still 3 below.
    ziz_ring_push_len(200, 0, 1, 5);

    EXPECT_EQ(ziz_ring_total(), 1u);
    EXPECT_EQ(ziz_ring_kind_total(9), 1u);
    EXPECT_EQ(ziz_ring_kind_total(33), 0u);
    ZizRingEvent e{};
    ASSERT_TRUE(ziz_ring_get(0, e));
    EXPECT_EQ(e.b, 40u);
    EXPECT_EQ(e.value, 3u);
    EXPECT_STREQ(ziz_ring_kind_name(33), "?");
}

TEST_F(RingTest, ResetForgetsEventsAndTotals) {
    ziz_ring_frame = 9;
    ziz_ring_push(31, 1, 9);
    ziz_ring_reset();
    ZizRingEvent e{};
    EXPECT_EQ(ziz_ring_total(), 0u);
    EXPECT_EQ(ziz_ring_kind_total(31), 0u);
    EXPECT_EQ(ziz_ring_frame, 0u);
    EXPECT_FALSE(ziz_ring_get(0, e));
    // The totals line is printed even when no kind has a count, it just ends after the colon.
    EXPECT_EQ(lines_of(dump_text())[1], "# totals since power-on (repeats included):");
}

// One event and its expected text. The numbers are in the argument order of ziz_ring_push_len, and
// detail is what follows the kind name on the dump line.
struct DetailCase {
    uint16_t kind, a;
    uint32_t b, v;
    const char* name;
    const char* detail;
};

const DetailCase kDetails[] = {
    {0, 0x1234, 0xDEADBEEF, 0, "none", "addr=1234 value=DEADBEEF"},
    {1, 0x4030, 0x1FF, 0, "fds.read", "4030 FF"},
    {2, 0x4024, 0x00, 4, "fds.write", "4024 00 x5"},
    {3, 0, 3, 0, "fds.irq", "timerdisk"},
    {3, 0, 2, 0, "fds.irq", "disk"},
    {4, 0x4030, 1, 0, "fds.ack", "4030 cleared=timer "},
    {4, 0x4030, 3, 0, "fds.ack", "4030 cleared=timer disk"},
    {5, 0x3F, 0xAB000102, 0, "fds.byte", "pos=258 wrote=AB gap-end transfer irq crc stored"},
    {5, 0x04, 0x00000010, 0, "fds.byte", "pos=16 read=00 transfer"},
    {6, 1, 1, 0, "fds.motor", "on (end of side)"},
    {6, 0, 0, 0, "fds.motor", "off"},
    {8, 0, 70000, 0, "fds.ready", "pos=70000"},
    {10, 0, 255, 0, "fds.side", "ejected"},
    {10, 2, 1, 0, "fds.side", "side 1 inserted (hle)"},
    {10, 1, 0, 0, "fds.side", "side 0 inserted (power-on)"},
    {11, 1, 0x12345, 0, "fds.crc", "bad acc=2345"},
    {11, 0, 0, 0, "fds.crc", "good acc=0000"},
    {13, 0x0203, 4, 56, "fds.wblock", "side=2 code=3 mark=4 length=56"},
    {14, (3 << 1) | 1, 2, 65500, "fds.save", "saved (exit) sides=2 bytes=65500"},
    {14, 5 << 1, 1, 0, "fds.save", "FAILED (?) sides=1 bytes=0"},
    {15, 1, 2, 300, "fds.load", "mesen-ips sides=2 bytes=300"},
    {15, 0, 1, 65500, "fds.load", "save-file sides=1 bytes=65500"},
    {18, 0x6000, 3, 0, "view.invalid", "store=6000 view=3"},
    {21, 2, 5, 0, "view.frame", "entries=5 validated=2"},
    {23, 7, 100, 0, "fds.audio", "wave_steps=100 mod_steps=7"},
    {24, 0x0100, 0x1F, 255, "fds.idreq", "id@0100 matches=1F drive=empty"},
    {24, 0x0100, 0x2, 1, "fds.idreq", "id@0100 matches=2 drive=1"},
    {25, 0x0A09, 0x04030201, 0x08070605, "fds.idbytes", "id=01 02 03 04 05 06 07 08 09 0A"},
    {26, 0x8000 | 120, 3, 60, "fds.span", "first=3 frames=60 load_frames=120 fast"},
    {27, 1, 3, 0x2A, "fds.hle", "config auto_swap=1 fast_load=1 id_check=002A"},
    {27, 4, 0x1F, 3, "fds.hle", "ambiguous matches=1F drive=3"},
    {27, 5, 0, 2, "fds.hle", "nomatch drive=2"},
    {27, 99, 4, 5, "fds.hle", "code=99 value=4 length=5"},
    {28, 0xC000, (1u << 16) | 7, 9, "mod.hook", "site=7 pc=C000 fired=9 handled=1"},
    {29, 0x8000, 2, 1500, "mod.call", "routine=8000 calls=2 instructions=1500"},
    {30, 0x8000, 2, 1000, "mod.fail", "routine=8000 stack instructions=1000"},
    {30, 0x8000, 9, 1, "mod.fail", "routine=8000 ? instructions=1"},
    {31, 2, 10, 0, "state", "refused frame=10 bytes=0"},
    {31, 7, 1, 2, "state", "? frame=1 bytes=2"},
    {32, 256, 1, 512, "video", "width=256 mode=1 drawable=512"},
};

TEST_F(RingTest, DetailTextPerKind) {
    hw.cycles = 77;
    for (const DetailCase& c : kDetails) {
        // Emptying the ring each time puts index and frame back to 0 while the cycle stays 77, so
        // one prefix fits every case.
        ziz_ring_reset();
        ziz_ring_push_len(c.kind, c.a, c.b, c.v);
        EXPECT_STREQ(ziz_ring_kind_name(c.kind), c.name);
        std::vector<std::string> l = event_lines();
        // Stops before l[0] is read from an empty vector, and names the kind that failed.
        ASSERT_EQ(l.size(), 1u) << c.name;
        EXPECT_EQ(l[0], std::string("0 0 77 ") + c.name + " " + c.detail);
    }
}

// EXPECT_EXIT runs its block in a child process, so the environment change, the exit hook and the
// pushed event never reach the test process.
TEST_F(RingTest, DumpAtExitWritesNamedFile) {
    // The working directory is the build's own, so parallel builds do not collide.
    const std::filesystem::path path = std::filesystem::current_path() / "ziz_ring_exit_dump.txt";
    // A file left by an earlier run would make the check that nothing was written fail.
    std::filesystem::remove(path);
    EXPECT_EXIT(
        {
            setenv("ZOVOZAVIV_ZIZ_RING_DUMP", "", 1);
            ziz_ring_dump_at_exit_from_env();
            ziz_ring_push(32, 256, 1);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_FALSE(std::filesystem::exists(path));

    // The push comes after the call that arms the dump and must still show up in the file, so the
    // text has to be produced during std::exit, not when the call is made.
    EXPECT_EXIT(
        {
            setenv("ZOVOZAVIV_ZIZ_RING_DUMP", path.c_str(), 1);
            ziz_ring_dump_at_exit_from_env();
            ziz_ring_push(32, 256, 1);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");

    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    std::vector<std::string> l = lines_of(text.str());
    // Removed before the assertion, so a failed check leaves no file behind.
    std::filesystem::remove(path);
    ASSERT_EQ(l.size(), 4u);
    EXPECT_EQ(l[1], "# totals since power-on (repeats included): video=1");
    // A plain push leaves the value at 0, which this kind prints as drawable=0.
    EXPECT_EQ(l[3], "0 0 0 video width=256 mode=1 drawable=0");
}

}  // namespace
