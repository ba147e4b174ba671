// Which instruction starts the translator takes from a seed, and where it
// puts hook checks.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "gen_program.h"
#include "gen_toml.h"

namespace {

using zizgen::Program;

// Three 4 KB banks of NOP-free filler ($02, JAM) with code poked in.
struct Prg {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(3 * 0x1000, 0x02);
    void put(int bank, uint16_t addr, const std::vector<uint8_t>& code) {
        size_t at = static_cast<size_t>(bank) * 0x1000 + (addr & 0xFFF);
        for (uint8_t b : code) bytes[at++] = b;
    }
};

std::vector<uint16_t> starts(const Program& p, int bank, int window) {
    std::vector<uint16_t> out;
    auto it = p.views().find(bank * 8 + window);
    if (it == p.views().end()) return out;
    for (int off = 0; off < 0x1000; ++off)
        if (it->second.starts[off]) out.push_back(static_cast<uint16_t>(0x8000 + window * 0x1000 + off));
    return out;
}

using Starts = std::vector<uint16_t>;

TEST(Coverage, DecodingFollowsTheSixFiveOhTwosControlFlow) {
    struct Row {
        const char* what;
        uint16_t seed;
        std::vector<uint8_t> code;
        Starts expected;
    };
    const std::vector<Row> rows = {
        // JSR: the target in another window is not followed, the bytes after the call are.
        {"JSR then fall-through", 0x8000, {0x20, 0x00, 0x90, 0xA9, 0x01, 0x60}, {0x8000, 0x8003, 0x8005}},
        // BRK continues at its address plus two.
        {"BRK chain", 0x8100, {0x00, 0xFF, 0x00, 0xFF, 0xEA, 0x60}, {0x8100, 0x8102, 0x8104, 0x8105}},
        // JMP inside the window is followed; the fall-through is not.
        {"JMP in window", 0x8200, {0x4C, 0x10, 0x82, 0xEA}, {0x8200, 0x8210}},
        {"JMP to another window", 0x8300, {0x4C, 0x00, 0xA0, 0xEA}, {0x8300}},
        // A branch: both ways; RTS, RTI and JMP () end the decode.
        {"branch both ways", 0x8400, {0xD0, 0x02, 0x60, 0x02, 0x40}, {0x8400, 0x8402, 0x8404}},
        {"JMP indirect", 0x8500, {0x6C, 0x00, 0x03, 0xEA}, {0x8500}},
        // Nothing starts in the last three bytes of a window.
        {"call at the window end", 0x8FFC, {0x20, 0x00, 0x03}, {0x8FFC}},
        {"seed in the last bytes", 0x8FFE, {}, {}},
    };
    for (const Row& r : rows) {
        Prg prg;
        prg.put(0, r.seed, r.code);
        // The JMP and branch targets hold a JAM; RTI at $8404 needs no more.
        Program p(prg.bytes, {});
        p.seed(0, r.seed);
        p.finish();
        EXPECT_EQ(starts(p, 0, 0), r.expected) << r.what;
    }
}

TEST(Coverage, OverlappingDecodesAreBothKept) {
    Prg prg;
    prg.put(0, 0x8300, {0xA9, 0xA9, 0xEA, 0x60});
    Program p(prg.bytes, {});
    p.seed(0, 0x8300);
    p.seed(0, 0x8301);
    p.finish();
    EXPECT_EQ(starts(p, 0, 0), (Starts{0x8300, 0x8301, 0x8302, 0x8303}));
}

TEST(Coverage, SeedsOutsideRomOrBeyondTheBanksAreIgnored) {
    Prg prg;
    Program p(prg.bytes, {});
    EXPECT_FALSE(p.seed(0, 0x6000));
    EXPECT_FALSE(p.seed(3, 0x8000));
    EXPECT_TRUE(p.seed(2, 0xA000));
    p.finish();
    EXPECT_EQ(starts(p, 2, 2), (Starts{0xA000}));
    EXPECT_EQ(p.start_count(), 1u);
}

// The index has one row per 4 KB bank of the image, the game's 32 or more:
// a seed in the last bank is translated and its row names that bank's tables.
TEST(Coverage, IndexHasARowForEveryBankOfTheImage) {
    for (int banks : {3, 32, 64}) {
        Program p(std::vector<uint8_t>(static_cast<size_t>(banks) * 0x1000, 0x60), {});
        EXPECT_TRUE(p.seed(banks - 1, 0xB000)) << banks;
        EXPECT_FALSE(p.seed(banks, 0xB000)) << banks;
        p.finish();
        EXPECT_TRUE(p.bank_has_code(banks - 1)) << banks;

        const std::string index = p.index_unit();
        const size_t open = index.find("VIEWS[kViewBanks][kZizViewSlots] = {\n");
        ASSERT_NE(open, std::string::npos) << banks;
        std::vector<std::string> rows;
        for (size_t at = index.find('\n', open) + 1; index.compare(at, 2, "};") != 0;) {
            const size_t end = index.find('\n', at);
            rows.push_back(index.substr(at, end - at));
            at = end + 1;
        }
        ASSERT_EQ(rows.size(), static_cast<size_t>(banks));
        char last[96];
        std::snprintf(last, sizeof last, "    {{}, {}, {}, {ziz_bits_b%02X_s3, ziz_chunks_b%02X_s3}, {}, {}, {}, {}},",
                      banks - 1, banks - 1);
        EXPECT_EQ(rows.back(), last);
        EXPECT_NE(index.find("kViewBanks = " + std::to_string(banks) + ";"), std::string::npos) << banks;
    }
}

// A hook check goes into every bank whose bytes at the site match the
// declared bank's, and the site is seeded there; a bank with other bytes at
// the same address gets neither, even when its code starts there too.
TEST(Coverage, HookChecksFollowTheSiteBytes) {
    Prg prg;
    for (int b : {0, 2}) prg.put(b, 0x8440, {0xA5, 0x10, 0x60});
    prg.put(1, 0x8440, {0xA5, 0x11, 0x60});
    Program p(prg.bytes, {});
    std::string error;
    zizgen::HookSite site;
    site.name = "t.site";
    site.address = 0x8440;
    site.length = 3;
    site.bank = 0;
    ASSERT_TRUE(p.add_hook(site, &error)) << error;
    p.seed(1, 0x8440);
    p.finish();
    const uint8_t expected_bytes[3] = {0xA5, 0x10, 0x60};
    EXPECT_EQ(p.hooks()[0].check, zizgen::crc32(expected_bytes, 3));
    for (int b = 0; b < 3; ++b) {
        auto it = p.views().find(b * 8);
        ASSERT_NE(it, p.views().end()) << b;
        EXPECT_TRUE(it->second.starts[0x440]) << b;
        EXPECT_EQ(it->second.hook_checks[0x440], b != 1) << b;
    }

    zizgen::HookSite bad = site;
    bad.window = 3;
    EXPECT_FALSE(p.add_hook(bad, &error));
    bad = site;
    bad.length = 17;
    EXPECT_FALSE(p.add_hook(bad, &error));
}

TEST(Coverage, DeclarationFileGivesDescriptorHooksAndSeeds) {
    const char* text =
        "# game\n[program]\nname = \"game\"\nconsole = 1\ncycle_seed_file = [\"a.log\", \"b.log\"]\n\n"
        "[[mod_function_hook]]\nname = \"g.one\"\naddress = 0x82BB\nlength = 6\nbank = 0x0C\nwindow = 0\n"
        "[[mod_function_hook]]\nname = \"g.two\"  # trailing comment\naddress = 0xA2C2\nlength = 6\nbank = 2\n";
    zizgen::TomlDoc doc;
    std::string error;
    ASSERT_TRUE(zizgen::toml_parse(text, &doc, &error)) << error;
    zizgen::Descriptor d;
    ASSERT_TRUE(zizgen::toml_descriptor(doc, &d, &error)) << error;
    EXPECT_EQ(d.program_name, "game");
    EXPECT_EQ(d.console, 1);
    EXPECT_EQ(zizgen::toml_strings(doc.table("program"), "cycle_seed_file"), (std::vector<std::string>{"a.log", "b.log"}));
    const auto hooks = zizgen::toml_hooks(doc);
    ASSERT_EQ(hooks.size(), 2u);
    EXPECT_EQ(hooks[0].address, 0x82BB);
    EXPECT_EQ(hooks[0].bank, 0x0C);
    EXPECT_EQ(hooks[1].name, "g.two");
    EXPECT_EQ(hooks[1].window, -1);

    zizgen::TomlDoc broken;
    EXPECT_FALSE(zizgen::toml_parse("[program]\nname = \"open\n", &broken, &error));
    EXPECT_FALSE(zizgen::toml_parse("[program]\nconsole = twelve\n", &broken, &error));
}

}  // namespace
