// Consistency of the game's data files: game.toml, the seed lists and the
// stated coverage agree with each other and with the rule-hook table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "gen_check.h"
#include "gen_toml.h"

namespace {

// Reads the game's data files from the directory the build names and checks them against each
// other. game.toml gives the hooks, the seed lists give the addresses where decoding begins,
// coverage.toml states the windows, chunks and counts expected of a translation, and
// fingerprint.toml lists the jumps an image must hold. The helpers parse a file anew on each call
// and report a failure without ending the test. What ties the files together is the pair of bank
// and window, where the window is (address >> 12) & 7. Several counts are written out here, so a
// change to the data needs a matching change in this code.
const std::string kDir = ZIZ_GAME_DIR;

// EXPECT lets the function return whatever the parser has filled in, so a broken file may cause
// further failures in the calling test; the first message names the file.
zizgen::TomlDoc parse(const std::string& rel) {
    zizgen::TomlDoc doc;
    std::string error;
    EXPECT_TRUE(zizgen::toml_parse_file(kDir + "/" + rel, &doc, &error)) << rel << ": " << error;
    return doc;
}

zizgen::Expected expected() {
    zizgen::Expected e;
    std::string error;
    EXPECT_TRUE(zizgen::load_expected(parse("expected/coverage.toml"), &e, &error)) << error;
    return e;
}

// The place of one seed: a 4 KB bank and the CPU address at which it is seen. The count on the
// seed's line is checked for form and then dropped.
struct Seed {
    int bank;
    uint16_t address;
};

std::vector<Seed> seeds(const std::string& rel) {
    std::ifstream f(kDir + "/" + rel);
    EXPECT_TRUE(f) << rel;
    std::vector<Seed> out;
    std::string line;
    while (std::getline(f, line)) {
        // Empty lines and lines that begin with # are skipped. A # later in a line is not a
        // comment and fails the comparison below.
        if (line.empty() || line[0] == '#') continue;
        unsigned bank = 0, addr = 0, count = 0;
        EXPECT_EQ(std::sscanf(line.c_str(), "4k:%2x:%4x %u", &bank, &addr, &count), 3) << rel << ": " << line;
        char again[32];
        std::snprintf(again, sizeof again, "4k:%02X:%04X %u", bank, addr, count);
        // sscanf is lenient, so the line is printed again and compared as a whole. 4k:1c:C000 1
        // parses but prints as 4k:1C:C000 1, and so fails; so does a line with trailing blanks.
        EXPECT_EQ(line, again) << rel << ": not in the miss log's form";
        out.push_back({static_cast<int>(bank), static_cast<uint16_t>(addr)});
    }
    return out;
}

// Returns a pointer into e, or null when no row states this bank in this window. e must outlive
// the pointer, which is why the tests hold it in a local variable.
const zizgen::ExpectedView* view_of(const zizgen::Expected& e, int bank, int window) {
    for (const auto& v : e.views)
        if (v.bank == bank && v.window == window) return &v;
    return nullptr;
}

// The rule hooks in the order the game layer registers them, with their
// addresses: a second listing against which game.toml's rows are checked.
const std::vector<std::pair<std::string, uint16_t>> kRuleHooks = {
    {"borvik.achievement.event-0", 0x8252}, {"borvik.achievement.event-1", 0x8167},
    {"borvik.achievement.event-2", 0x8351}, {"borvik.achievement.event-3", 0x852C},
    {"borvik.achievement.event-4", 0x98DA}, {"borvik.achievement.event-5", 0xA1BA},
    {"borvik.achievement.event-6", 0xB651}, {"borvik.achievement.event-7", 0xAC26},
    {"borvik.achievement.event-8", 0xBBCC}, {"borvik.achievement.event-9", 0xB6C2},
    {"borvik.achievement.event-10", 0xB78F}, {"borvik.achievement.event-11", 0xA8F0},
    {"borvik.invincibility.current-ice", 0xA29B}, {"borvik.invincibility.move-ice", 0xA17A},
    {"borvik.invincibility.start-ice", 0xA329}, {"borvik.invincibility.current-hazard", 0xA08B},
    {"borvik.invincibility.destination-hazard", 0xA183}, {"borvik.invincibility.player-death", 0xA099},
    {"borvik.freeze-timer.countdown", 0xCEEE}, {"borvik.invincibility.hit-0", 0xA2C2},
    {"borvik.invincibility.hit-1", 0x86C1}, {"borvik.invincibility.hit-2", 0x9C4D},
    {"borvik.invincibility.hit-3", 0x9DAD}, {"borvik.invincibility.hit-4", 0xB74F},
    {"borvik.invincibility.hit-5", 0xB799}, {"borvik.invincibility.hit-6", 0xB7E6},
    {"borvik.invincibility.hit-7", 0x8AB0}, {"borvik.invincibility.hit-8", 0x8439},
    {"borvik.hardcore.puzzle-death", 0x8679}, {"borvik.hardcore.boss-death", 0x8BB7},
    {"borvik.boss.room-visible", 0x9A43}, {"borvik.boss.clean-room", 0x9AB5},
    {"borvik.princess.clean-room", 0x9F22}, {"borvik.boss.world-transition", 0x9EC2},
    {"borvik.boss.end", 0x89FF}, {"borvik.boss.cinematic", 0x889A},
    {"borvik.boss.arena", 0x9889}, {"borvik.boss.combat", 0x9AD3},
    {"borvik.select.special-start", 0x8306}, {"borvik.select.world-init", 0x82BB},
    {"borvik.rush.room-ready", 0x83D2},
};

TEST(GameData, DescriptorIsTheGamesProgram) {
    const zizgen::TomlDoc doc = parse("game.toml");
    zizgen::Descriptor d;
    // A value other than the default, so that the 0 expected below must have been set by
    // toml_descriptor.
    d.console = 9;
    std::string error;
    ASSERT_TRUE(zizgen::toml_descriptor(doc, &d, &error)) << error;
    EXPECT_EQ(d.program_name, "game");
    EXPECT_TRUE(d.display_name.empty());
    EXPECT_EQ(d.console, 0);
    EXPECT_EQ(d.fds_bios_crc32, 0u);
    EXPECT_TRUE(d.fds_bios_path.empty() && d.fds_image_path.empty() && d.fds_hle.empty());
}

TEST(GameData, HookRowsMatchTheRuleHooks) {
    const std::vector<zizgen::HookSite> hooks = zizgen::toml_hooks(parse("game.toml"));
    // Stops the test on a wrong count, which keeps front(), back() and hooks[33] further down
    // within the vector.
    ASSERT_EQ(hooks.size(), 41u);
    std::map<std::string, uint16_t> declared;
    for (const auto& h : hooks) {
        // emplace does not overwrite: a name seen before leaves the map alone and returns false in
        // second.
        EXPECT_TRUE(declared.emplace(h.name, h.address).second) << "duplicate " << h.name;
        EXPECT_GE(h.length, 6) << h.name;
        EXPECT_LE(h.length, 9) << h.name;
        // For example, $A29B lies in window 2 and $CEEE in window 4.
        EXPECT_EQ(h.window, (h.address >> 12) & 7) << h.name;
        // The window a bank is seen in: even banks at $8000/$A000, odd ones
        // at $9000/$B000, the fixed bank $1C at $C000.
        if (h.bank == 0x1C) EXPECT_EQ(h.window, 4) << h.name;
        else EXPECT_EQ(h.window & 1, h.bank & 1) << h.name;
    }
    // Names are unique and the sizes are equal, so finding each rule hook in the loop below also
    // shows that game.toml declares no others.
    ASSERT_EQ(declared.size(), kRuleHooks.size());
    for (const auto& [name, address] : kRuleHooks) {
        auto it = declared.find(name);
        ASSERT_NE(it, declared.end()) << name;
        EXPECT_EQ(it->second, address) << name;
    }
    // Table order: the first and last rows of the declaration table.
    EXPECT_EQ(hooks.front().name, "borvik.select.world-init");
    EXPECT_EQ(hooks[33].name, "borvik.freeze-timer.countdown");
    EXPECT_EQ(hooks.back().name, "borvik.select.special-start");
}

TEST(GameData, TotalsAreTheSumsOfTheRows) {
    const zizgen::Expected e = expected();
    int starts = 0, chunks = 0, checks = 0;
    // Counts distinct banks. One bank may be stated in more than one window, which is how 27
    // windows come from 23 units.
    std::set<int> units;
    std::set<std::pair<int, int>> seen;
    for (const auto& v : e.views) {
        EXPECT_TRUE(seen.insert({v.bank, v.window}).second) << "view listed twice";
        units.insert(v.bank);
        int in_chunks = 0;
        std::set<uint16_t> quarters;
        for (const auto& c : v.chunks) {
            EXPECT_TRUE(quarters.insert(c.quarter).second);
            in_chunks += c.entries;
        }
        // The starts of a window are split among its chunks without remainder.
        EXPECT_EQ(in_chunks, v.starts) << "bank " << v.bank << " window " << v.window;
        starts += v.starts;
        chunks += static_cast<int>(v.chunks.size());
        checks += v.checks;
    }
    EXPECT_EQ(static_cast<int>(e.views.size()), e.windows);
    EXPECT_EQ(static_cast<int>(units.size()), e.units);
    EXPECT_EQ(chunks, e.chunks);
    EXPECT_EQ(starts, e.starts);
    EXPECT_EQ(checks, e.checks);
    // The figures are fixed here as well, so that rows and totals changed together in
    // coverage.toml still fail until this test is changed too.
    EXPECT_EQ(e.windows, 27);
    EXPECT_EQ(e.units, 23);
    EXPECT_EQ(e.chunks, 60);
    EXPECT_EQ(e.starts, 12355);
    EXPECT_EQ(e.checks, 41);
}

TEST(GameData, ChunksLieInTheirWindowAndQuarter) {
    // The loop binds to a member of the returned object, which keeps the whole temporary alive
    // until the loop ends.
    for (const auto& v : expected().views) {
        for (const auto& c : v.chunks) {
            EXPECT_EQ((c.quarter >> 12) & 7, v.window);
            // A quarter is a 1 KB part of a 4 KB window, named by its first address: $A000, $A400,
            // $A800 or $AC00 in window 2.
            EXPECT_EQ(c.quarter & 0x3FF, 0);
            EXPECT_LE(c.first, c.last);
            // Clearing the low ten bits gives the quarter of an address, so $A500 belongs to
            // $A400.
            EXPECT_EQ(c.first & 0xFC00, c.quarter) << std::hex << c.first;
            EXPECT_EQ(c.last & 0xFC00, c.quarter) << std::hex << c.last;
            // No two starts share a byte, so a chunk cannot hold more entries than its range has
            // addresses.
            EXPECT_LE(c.entries, c.last - c.first + 1);
            EXPECT_LE(c.last & 0xFFF, 0xFFC) << "no start in a window's last three bytes";
        }
    }
}

TEST(GameData, HookChecksPerWindowMatchTheDeclaredBanks) {
    const zizgen::Expected e = expected();
    std::map<std::pair<int, int>, int> per_view;
    for (const auto& h : zizgen::toml_hooks(parse("game.toml"))) {
        ++per_view[{h.bank, h.window}];
        const zizgen::ExpectedView* v = view_of(e, h.bank, h.window);
        // Ends the test before v is used below, where a null pointer would crash it.
        ASSERT_NE(v, nullptr) << h.name << ": its bank has no stated window";
        const bool inside = std::any_of(v->chunks.begin(), v->chunks.end(), [&](const zizgen::ExpectedChunk& c) {
            return h.address >= c.first && h.address <= c.last;
        });
        EXPECT_TRUE(inside) << h.name << " lies outside its bank's chunks";
    }
    // Indexing adds a zero for a window without hooks, so a window that states hooks but has none
    // declared fails too. The extra parentheses keep the comma inside the braces from splitting
    // the macro's arguments.
    for (const auto& v : e.views) EXPECT_EQ((per_view[{v.bank, v.window}]), v.checks) << v.bank << "/" << v.window;
}

// Every seed lies in a stated window and inside one of its chunks' ranges.
void seeds_inside(const std::vector<Seed>& list, const zizgen::Expected& e, bool need_exact) {
    for (const Seed& s : list) {
        const zizgen::ExpectedView* v = view_of(e, s.bank, (s.address >> 12) & 7);
        // This ASSERT leaves only seeds_inside: the rest of this list goes unchecked, but the
        // calling test carries on with its next list.
        ASSERT_NE(v, nullptr) << std::hex << s.bank << ":" << s.address;
        // Roots and run starts may lie only in exact windows, and the addresses of entries.txt
        // only in the others.
        EXPECT_EQ(v->exact, need_exact) << std::hex << s.bank << ":" << s.address;
        const bool inside = std::any_of(v->chunks.begin(), v->chunks.end(), [&](const zizgen::ExpectedChunk& c) {
            // Tests the range from the chunk's first start to its last. The file does not list
            // each start, so an address between two of them passes as well.
            return s.address >= c.first && s.address <= c.last;
        });
        EXPECT_TRUE(inside) << std::hex << s.bank << ":" << s.address << " outside its chunk's range";
    }
}

TEST(GameData, RootsAndRunStartsLieInsideTheirChunks) {
    const zizgen::Expected e = expected();
    const auto roots = seeds("seeds/roots.txt");
    const auto runs = seeds("seeds/runs.txt");
    seeds_inside(roots, e, true);
    seeds_inside(runs, e, true);
    seeds_inside(seeds("seeds/entries.txt"), e, false);
    // Roots and run starts are counted together for each bank. Comparing whole maps also fails on
    // a bank that is not listed below.
    std::map<int, int> per_bank;
    for (const Seed& s : roots) ++per_bank[s.bank];
    for (const Seed& s : runs) ++per_bank[s.bank];
    const std::map<int, int> stated = {{0x10, 18}, {0x11, 2},  {0x16, 1},  {0x18, 1},  {0x1A, 16}, {0x1C, 41},
                                       {0x1D, 60}, {0x1E, 72}, {0x1F, 41}, {0x02, 1},  {0x04, 1},  {0x0E, 1},
                                       {0x08, 1}};
    EXPECT_EQ(per_bank, stated);
    // Every exact window is fixed by its seeds: it has at least one.
    for (const auto& v : e.views) {
        if (!v.exact) continue;
        // A bank may have seeds in one window and none in another, so both the bank and the window
        // must agree.
        bool any = false;
        for (const auto* l : {&roots, &runs})
            for (const Seed& s : *l) any |= s.bank == v.bank && ((s.address >> 12) & 7) == v.window;
        EXPECT_TRUE(any) << "exact window without seeds: bank " << v.bank;
    }
}

TEST(GameData, JumpTableSlotsAreThreeBytesApart) {
    zizgen::Fingerprint fp;
    std::string error;
    ASSERT_TRUE(zizgen::load_fingerprint(parse("expected/fingerprint.toml"), &fp, &error)) << error;
    EXPECT_EQ(fp.prg_size, 128u * 1024);
    EXPECT_EQ(fp.mapper, 4);
    std::set<uint16_t> slots;
    for (const auto& j : fp.jmps) {
        if (j.bank != 0x1C) continue;
        // A JMP takes three bytes, so the slots stand at $C000, $C003, $C006 and so on.
        EXPECT_EQ((j.address - 0xC000) % 3, 0) << std::hex << j.address;
        EXPECT_LE(j.address, 0xC0FF);
        EXPECT_GE(j.target, 0xC000) << "slots lead into the fixed banks";
        slots.insert(j.address);
    }
    // The set drops repeats, so this counts distinct slots.
    EXPECT_EQ(slots.size(), 35u);
    // The compiled slots are exactly the jump-table roots of bank $1C.
    std::set<uint16_t> root_slots;
    // $C100 divides the jump table from the other roots in the same bank. The comparison below
    // works both ways: a slot without a root fails, and so does a root without a slot.
    for (const Seed& s : seeds("seeds/roots.txt"))
        if (s.bank == 0x1C && s.address < 0xC100) root_slots.insert(s.address);
    EXPECT_EQ(root_slots, slots);
    // The reset jump stands in bank $1F, which the loop above skips, so it is looked up separately
    // with its exact target.
    const bool reset = std::any_of(fp.jmps.begin(), fp.jmps.end(), [](const zizgen::JmpRule& j) {
        return j.bank == 0x1F && j.address == 0xFFF0 && j.target == 0xC111;
    });
    EXPECT_TRUE(reset);
}

TEST(GameData, NamedAddressesAreConsistent) {
    const zizgen::Expected e = expected();
    // Bank and window are part of the key because different banks can be seen at the same address.
    std::set<std::tuple<int, int, uint16_t>> present, absent;
    for (const auto& l : e.present)
        for (uint16_t a : l.addresses) present.insert({l.bank, l.window, a});
    for (const auto& l : e.absent)
        for (uint16_t a : l.addresses) {
            absent.insert({l.bank, l.window, a});
            EXPECT_EQ((a >> 12) & 7, l.window);
        }
    for (const auto& p : present) EXPECT_FALSE(absent.count(p)) << "both present and absent";
    // Two addresses are named outright, so the test cannot pass merely because the list of absent
    // addresses was emptied.
    EXPECT_TRUE(absent.count({0x10, 2, 0xA322}));
    EXPECT_TRUE(absent.count({0x1C, 4, 0xCFD5}));
    // No seed names an address stated as no entry.
    for (const char* f : {"seeds/roots.txt", "seeds/runs.txt", "seeds/entries.txt"})
        for (const Seed& s : seeds(f))
            EXPECT_FALSE(absent.count({s.bank, (s.address >> 12) & 7, s.address})) << f << std::hex << s.address;
}

}  // namespace
