// The AccuracyCoin drivers and report over a small test table built here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "harness/acccoin.h"
#include "support/test_support.h"

namespace {

// A 32 KB PRG with the table at $8100: two page pointers, then the pages.
struct FakeRom {
    std::vector<uint8_t> prg = std::vector<uint8_t>(0x8000, 0xFF);
    // Text and entries are laid down from here on, just past the two page pointers at $8100 and
    // $8102. Each write moves it forward, so the order of calls in the constructor is the layout
    // of the table.
    uint32_t at = 0x8104;
    void put(uint32_t addr, uint8_t b) { prg[addr - 0x8000] = b; }
    void word(uint32_t addr, uint16_t w) {
        put(addr, static_cast<uint8_t>(w));
        put(addr + 1, static_cast<uint8_t>(w >> 8));
    }
    // Writes the characters and the closing $FF, and returns where the string began, which is the
    // value a page pointer needs.
    uint16_t text(const std::string& s) {
        const uint32_t start = at;
        for (char c : s) put(at++, static_cast<uint8_t>(c));
        put(at++, 0xFF);
        return static_cast<uint16_t>(start);
    }
    // An entry is its name, $FF, the result address low byte first, and two more bytes left at the
    // $FF fill. ALPHA so takes 5 + 1 + 4 = 10 bytes.
    void entry(const std::string& name, uint16_t result) {
        text(name);
        word(at, result);
        at += 4;
    }
    FakeRom() {
        // The string starts at $8104, so the pointer list covers $8100 to $8103: two pages.
        word(0x8100, text("CPU PAGE"));  // the first pointer also ends the list
        entry("ALPHA", 0x0400);
        entry("BETA", 0x0401);
        entry("HIDDEN", 0x0310);  // result in page 3: not counted
        // An $FF where the next name would start ends the page.
        put(at++, 0xFF);
        word(0x8102, text("PPU PAGE"));
        entry("GAMMA", 0x0402);
        entry("DELTA", 0x0C03);  // taken modulo 2 KB: $0403
        put(at++, 0xFF);
    }
};

using ziztest::capture_text;

TEST(AccCoin, DriverPressesStartUntilTheRunBeginsThenWaitsForItToSettle) {
    AccCoinDriver d;
    acccoin_driver_init(&d);
    std::vector<uint8_t> ram(2048, 0);
    ram[0xEC] = 10;
    int presses = 0, frame = 0;
    // Never sees $35 = 1: START comes in bursts of four frames every 124 frames.
    for (; frame < 400; ++frame) presses += acccoin_driver_tick(&d, ram.data()) == 0x10;
    // Three whole periods take 372 of the 400 frames and give 12 presses; a fourth burst must not
    // have begun yet.
    EXPECT_EQ(presses, 4 * 3);
    // The loop below goes on with the same frame counter, so the driver has 600 more ticks to
    // reach state 3.
    ram[0x35] = 1;
    while (d.state != 3 && frame++ < 1000) acccoin_driver_tick(&d, ram.data());
    ASSERT_EQ(d.state, 3);
    // Cleared only once state 3 is reached, so the count below starts from a known point.
    ram[0x35] = 0;
    int frames_to_done = 0;
    while (!d.done && frames_to_done < 1000) {
        acccoin_driver_tick(&d, ram.data());
        ++frames_to_done;
    }
    EXPECT_EQ(frames_to_done, 60 + 121);
    EXPECT_EQ(d.timeout, 0);
}

TEST(AccCoin, DriverTimesOutWithoutTheMenu) {
    AccCoinDriver d;
    acccoin_driver_init(&d);
    std::vector<uint8_t> ram(2048, 0);
    int frames = 0;
    // The limit makes a driver that never finishes fail the count below rather than hang the test.
    while (!d.done && frames < 10000) {
        acccoin_driver_tick(&d, ram.data());
        ++frames;
    }
    EXPECT_EQ(frames, 3601);
    EXPECT_EQ(d.timeout, 1);
}

TEST(AccCoin, EntryResultsAndReport) {
    FakeRom rom;
    EXPECT_EQ(entry_result(rom.prg.data(), rom.prg.size(), 0, 1), 0x0401);
    // The address comes back as the table holds it; only the report reduces it to the 2 KB of RAM.
    EXPECT_EQ(entry_result(rom.prg.data(), rom.prg.size(), 1, 1), 0x0C03);
    // Page 1 has rows 0 and 1 only, so row 2 meets the end of the page and gives 0.
    EXPECT_EQ(entry_result(rom.prg.data(), rom.prg.size(), 1, 2), 0);
    EXPECT_EQ(entry_result(rom.prg.data(), rom.prg.size(), 2, 0), 0) << "no such page";

    std::vector<uint8_t> ram(2048, 0);
    ram[0x400] = 0x01;         // pass
    // The low two bits hold the outcome and the bits above them the error number: 2 + 7 * 4 = $1E,
    // as the report prints it.
    ram[0x401] = 0x02 | 7 << 2;  // fail, error 7
    ram[0x402] = 0xFF;         // skipped
    ram[0x403] = 0x00;         // not run
    AccCoinReport r;
    const std::string text = capture_text([&](FILE* f) { acccoin_report(&r, rom.prg.data(), rom.prg.size(), ram.data(), f, false); });
    EXPECT_EQ(r.total, 4u);
    EXPECT_EQ(r.passed, 1u);
    EXPECT_EQ(r.failed, 1u);
    EXPECT_EQ(r.skipped, 1u);
    EXPECT_EQ(r.not_run, 1u);
    // With the last argument false, the passed and skipped entries get no line of their own and
    // show only in the totals. DELTA is printed with its unreduced address.
    EXPECT_EQ(text,
              "  [FAIL] BETA                         $401=1E (error 7)\n"
              "  [----] DELTA                        $C03=00\n"
              "AccuracyCoin: 1/4 passed, 1 failed, 1 skipped, 1 not run\n");
}

TEST(AccCoin, TableWithoutTerminatorsEnds) {
    std::vector<uint8_t> prg(0x8000, 0x41);  // no $FF anywhere
    // The first pointer is $8104, so the list has two pages; the second pointer reads as $4141,
    // below the PRG window.
    prg[0x100] = 0x04;
    prg[0x101] = 0x81;
    AccCoinReport r;
    capture_text([&](FILE* f) { acccoin_report(&r, prg.data(), prg.size(), std::vector<uint8_t>(2048).data(), f, true); });
    EXPECT_EQ(r.total, 0u);
    EXPECT_EQ(entry_result(prg.data(), prg.size(), 0, 0), 0);
    std::vector<uint8_t> empty(0x8000, 0);
    capture_text([&](FILE* f) { acccoin_report(&r, empty.data(), empty.size(), empty.data(), f, false); });
    EXPECT_EQ(r.total, 0u) << "a first pointer below $8102 means no pages";
}

TEST(AccCoin, OnlyAWellFormedTableIsTheTestRom) {
    FakeRom rom;
    EXPECT_TRUE(acccoin_table_found(rom.prg.data(), rom.prg.size()));
    struct Case {
        const char* what;
        void (*spoil)(FakeRom&);
    } cases[] = {
        {"no pages", [](FakeRom& r) { r.word(0x8100, 0x8100); }},
        {"a page pointer inside the list", [](FakeRom& r) { r.word(0x8102, 0x8101); }},
        {"a name that is not text", [](FakeRom& r) { r.put(0x8104 + 9, 0x07); }},
        {"a page that runs off the window", [](FakeRom& r) { std::fill(r.prg.begin() + 0x104, r.prg.end(), 0x41); }},
    };
    for (const Case& c : cases) {
        // A fresh table for each case, so that a refusal can come only from that case's own
        // damage.
        FakeRom spoilt;
        c.spoil(spoilt);
        EXPECT_FALSE(acccoin_table_found(spoilt.prg.data(), spoilt.prg.size())) << c.what;
    }
    std::vector<uint8_t> zeros(0x8000, 0);
    EXPECT_FALSE(acccoin_table_found(zeros.data(), zeros.size()));
    EXPECT_FALSE(acccoin_table_found(nullptr, 0));
}

TEST(AccCoin, ReportStopsAtWhatATableCanHold) {
    // 1,792 page pointers, all to one page of entries that never ends: walked
    // page after page, the report would print millions of lines.
    std::vector<uint8_t> prg(0x8000, 0);
    // Every pointer is $9000, and the first one also ends the list there, right where the shared
    // page begins.
    for (uint32_t a = 0x100; a < 0x1000; a += 2) {
        prg[a] = 0x00;
        prg[a + 1] = 0x90;
    }
    prg[0x1000] = 'T';
    prg[0x1001] = 0xFF;
    // Six bytes per entry, with the result at $0400. The page has no closing $FF before the PRG
    // ends.
    for (uint32_t a = 0x1002; a + 6 <= 0x8000; a += 6) {
        const uint8_t entry[6] = {'A', 0xFF, 0x00, 0x04, 0, 0};
        std::copy(entry, entry + 6, prg.begin() + a);
    }
    AccCoinReport r;
    const std::string text = capture_text(
        [&](FILE* f) { acccoin_report(&r, prg.data(), prg.size(), std::vector<uint8_t>(2048).data(), f, false); });
    // The shortest possible entry is five bytes, an empty name's $FF and four more, so the space
    // after the first pointer holds at most 32510 / 5 = 6502 entries.
    const uint32_t most = (0x10000u - 0x8102u) / 5;
    // Guards against a report that keeps under the limit by giving up at once.
    EXPECT_GT(r.total, 1000u);
    EXPECT_LE(r.total, most);
    // One line per entry at most, plus the summary line.
    EXPECT_LE(static_cast<uint32_t>(std::count(text.begin(), text.end(), '\n')), most + 1);
    EXPECT_FALSE(acccoin_table_found(prg.data(), prg.size()));
}

TEST(AccCoin, SpamIsReproducibleAndCountsResults) {
    FakeRom rom;
    // Plays one fixed script of RAM changes against the given seed and returns the buttons of all
    // 200 ticks, one character each, so that runs compare as strings.
    auto run = [&](uint32_t seed, std::string* log) {
        AccCoinSpam s;
        acccoin_spam_init(&s, rom.prg.data(), rom.prg.size(), 0, 0, seed, true);
        EXPECT_EQ(s.result_a, 0x400);
        // The second result is that of the row after the chosen one: BETA follows ALPHA.
        EXPECT_EQ(s.result_b, 0x401);
        std::vector<uint8_t> ram(2048, 0);
        ram[0xEC] = 10;
        ram[0x14] = 0;
        ram[0x16] = 0;
        std::string buttons;
        const std::string text = capture_text([&](FILE* f) {
            for (int i = 0; i < 200; ++i) {
                // Each result byte holds 3 for a while before its final value. The 3 must not
                // count as a result, so the two changes here and the two below give two results,
                // one of them passed.
                if (i == 100) ram[0x400] = 3;
                if (i == 101) ram[0x400] = 1;
                if (i == 120) ram[0x401] = 3;
                if (i == 121) ram[0x401] = 2 | 5 << 2;
                buttons.push_back(static_cast<char>(acccoin_spam_tick(&s, ram.data(), f)));
            }
        });
        if (log) *log = text;
        EXPECT_EQ(s.results, 2);
        EXPECT_EQ(s.passed, 1);
        return buttons;
    };
    std::string log;
    const std::string a = run(7, &log);
    // The script is the same in each run, so any difference in the buttons comes from the seed.
    EXPECT_EQ(a, run(7, nullptr));
    EXPECT_NE(a, run(8, nullptr));
    EXPECT_NE(log.find("spam: page 1 row 0, results $400 and $401\n"), std::string::npos);
    // The failing byte is 2 + 5 * 4 = $16, and the count includes the failure itself.
    EXPECT_NE(log.find("row 1 FAIL error 5 ($401=16) after 2 results\n"), std::string::npos);
}

}  // namespace
