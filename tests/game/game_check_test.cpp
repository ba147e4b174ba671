// The checks around a translation: digest, fingerprint, straight runs,
// and the verify logic on synthetic manifests.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gen_check.h"
#include "gen_program.h"
#include "gen_toml.h"

namespace {

using namespace zizgen;

// Tests the tools that judge a game image and its translation: the digest, the fingerprint check,
// the decoding of code into instruction starts, and the comparison of a manifest with the stated
// coverage. The fingerprint and verify tests share a pattern: small builder functions return
// inputs that agree with each other, one test shows that these pass, and a table of cases then
// spoils one thing at a time in a fresh copy and looks for the message it must cause. A change to
// a builder therefore affects every case that starts from it, including the numbers quoted in the
// messages.
TEST(Sha256, KnownDigests) {
    // A null pointer is accepted when the length is 0, and gives the digest of the empty message.
    EXPECT_EQ(sha256_hex(nullptr, 0), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    const std::string abc = "abc";
    EXPECT_EQ(sha256_hex(reinterpret_cast<const uint8_t*>(abc.data()), abc.size()),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // 56 bytes: the padding needs a second block.
    const std::string two = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
    EXPECT_EQ(sha256_hex(reinterpret_cast<const uint8_t*>(two.data()), two.size()),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    // 1,000,000 bytes are exactly 15625 blocks of 64, so the padding falls in a block of its own
    // after a long run of full ones.
    std::vector<uint8_t> million(1000000, 'a');
    EXPECT_EQ(sha256_hex(million.data(), million.size()),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

// A 128 KB image with JMPs at two slots, the reset jump and a hook site.
struct Image {
    // 32 banks of 4 KB, numbered $00 to $1F, filled with NOP so that a test sets only the bytes it
    // cares about.
    std::vector<uint8_t> prg = std::vector<uint8_t>(128 * 1024, 0xEA);
    // Takes the CPU address as the program sees it and keeps its low 12 bits as the offset in the
    // bank: bank $1C, $C003 is PRG offset 0x1C003. Bytes that run past the end of the bank wrap to
    // its start. The bank must lie inside prg, as nothing here checks it.
    void put(int bank, uint16_t addr, std::vector<uint8_t> bytes) {
        for (size_t i = 0; i < bytes.size(); ++i) prg[bank * 0x1000 + ((addr + i) & 0xFFF)] = bytes[i];
    }
};

// Each rule gives a bank, the address of a JMP and its target. These three must match the bytes
// that sample_image writes.
Fingerprint sample_fingerprint() {
    Fingerprint fp;
    fp.prg_size = 128 * 1024;
    fp.mapper = 4;
    fp.jmps = {{0x1C, 0xC000, 0xD3A2}, {0x1C, 0xC003, 0xD407}, {0x1F, 0xFFF0, 0xC111}};
    return fp;
}

Image sample_image() {
    Image im;
    // JMP operands are stored low byte first, so $4C $A2 $D3 is JMP $D3A2. The second slot follows
    // three bytes later at $C003.
    im.put(0x1C, 0xC000, {0x4C, 0xA2, 0xD3, 0x4C, 0x07, 0xD4});
    im.put(0x1F, 0xFFF0, {0x4C, 0x11, 0xC1});
    im.put(0x0C, 0x82BB, {0xAE, 0x0A, 0x01});  // LDX abs
    return im;
}

std::vector<HookSite> sample_hooks() {
    HookSite h;
    h.name = "site";
    h.address = 0x82BB;
    h.length = 6;
    h.bank = 0x0C;
    // The window is the address's 4 KB page counted from $8000: ($82BB >> 12) & 7 is 0.
    h.window = 0;
    return {h};
}

TEST(Fingerprint, AcceptsTheStatedImage) {
    EXPECT_TRUE(check_fingerprint(sample_fingerprint(), sample_image().prg, 4, sample_hooks()).empty());
}

TEST(Fingerprint, NamesEachDifference) {
    struct Case {
        const char* what;
        // Changes the image, the mapper number or the hooks in place. The lambdas capture nothing,
        // which is what lets them convert to a plain function pointer.
        void (*spoil)(Image&, int&, std::vector<HookSite>&);
        const char* message;
    };
    // The jump cases change one byte each: $A3 at $C001 replaces a low byte and turns $D3A2 into
    // $D3A3, while $C2 at $FFF2 replaces a high byte and turns $C111 into $C211. The opcode cases
    // overwrite the first byte of the hook site. Bank $40 lies past the 32 banks of the image.
    const Case cases[] = {
        {"size", [](Image& im, int&, std::vector<HookSite>&) { im.prg.resize(64 * 1024); }, "PRG ROM is 64 KB"},
        {"board", [](Image&, int& m, std::vector<HookSite>&) { m = 1; }, "mapper 1, expected mapper 4"},
        {"slot opcode", [](Image& im, int&, std::vector<HookSite>&) { im.put(0x1C, 0xC003, {0x20}); },
         "$C003: opcode $20, expected JMP $D407"},
        {"slot target", [](Image& im, int&, std::vector<HookSite>&) { im.put(0x1C, 0xC001, {0xA3}); },
         "$C000: JMP $D3A3, expected JMP $D3A2"},
        {"reset jump", [](Image& im, int&, std::vector<HookSite>&) { im.put(0x1F, 0xFFF2, {0xC2}); },
         "$FFF0: JMP $C211, expected JMP $C111"},
        {"site is JAM", [](Image& im, int&, std::vector<HookSite>&) { im.put(0x0C, 0x82BB, {0x02}); },
         "hook site: bank $0C $82BB holds $02"},
        {"site is BRK", [](Image& im, int&, std::vector<HookSite>&) { im.put(0x0C, 0x82BB, {0x00}); },
         "holds $00"},
        {"site is a second NOP", [](Image& im, int&, std::vector<HookSite>&) { im.put(0x0C, 0x82BB, {0x1A}); },
         "holds $1A"},
        {"site is the second SBC", [](Image& im, int&, std::vector<HookSite>&) { im.put(0x0C, 0x82BB, {0xEB}); },
         "holds $EB"},
        {"site is LAX", [](Image& im, int&, std::vector<HookSite>&) { im.put(0x0C, 0x82BB, {0xAF}); },
         "holds $AF"},
        {"site bank", [](Image&, int&, std::vector<HookSite>& h) { h[0].bank = 0x40; }, "outside this image"},
    };
    for (const Case& c : cases) {
        Image im = sample_image();
        int mapper = 4;
        std::vector<HookSite> hooks = sample_hooks();
        c.spoil(im, mapper, hooks);
        const auto diffs = check_fingerprint(sample_fingerprint(), im.prg, mapper, hooks);
        // Must stop the test on an empty list, because the message below reads diffs.front().
        ASSERT_FALSE(diffs.empty()) << c.what;
        bool named = false;
        // One change may cause several messages; halving the image, for instance, also removes the
        // banks that hold the jump slots. It is enough that one of them contains the expected
        // text.
        for (const auto& d : diffs) named |= d.find(c.message) != std::string::npos;
        EXPECT_TRUE(named) << c.what << ": " << diffs.front();
    }
}

TEST(Runs, DecodeStraightOnWithoutFollowingTargets) {
    Image im;
    std::fill(im.prg.begin() + 0x1E000, im.prg.begin() + 0x1F000, 0x60);  // RTS everywhere else
    // $E000: JSR $E100; BNE +$10; BRK (pad); LDA #1; RTS; then more code.
    im.put(0x1E, 0xE000, {0x20, 0x00, 0xE1, 0xD0, 0x10, 0x00, 0xFF, 0xA9, 0x01, 0x60, 0xEA});
    im.put(0x1E, 0xE100, {0x60});
    Program straight(im.prg, Descriptor{});
    ASSERT_TRUE(straight.run(0x1E, 0xE000));
    // Views are keyed by bank * 8 + window. $E000 lies in window 6, so bank $1E is found under
    // 246.
    const View& v = straight.views().at(0x1E * 8 + 6);
    std::vector<int> got;
    for (int off = 0; off < 0x1000; ++off)
        if (v.starts[off]) got.push_back(0xE000 + off);
    // The run passes over the JSR, the untaken branch and BRK with its padding byte, and stops
    // after the RTS at $E009. $E00A is therefore no start.
    EXPECT_EQ(got, (std::vector<int>{0xE000, 0xE003, 0xE005, 0xE007, 0xE009}));

    Program closure(im.prg, Descriptor{});
    closure.seed(0x1E, 0xE000);
    const View& c = closure.views().at(0x1E * 8 + 6);
    EXPECT_TRUE(c.starts[0x100]) << "the closure follows the JSR";
    EXPECT_TRUE(c.starts[0x015]) << "and the branch";
    // The five starts of the straight run, the JSR target $E100 and the branch target $E005 + $10
    // = $E015. Both targets hold RTS, so each adds just one.
    EXPECT_EQ(c.starts.count(), 7u);
}

// ---- verify ----

Expected small_expected() {
    Expected e;
    // These totals are the sums of the two rows below: 4 + 5 starts, 2 + 1 chunks and 0 + 1
    // checks.
    e.windows = 2, e.units = 2, e.chunks = 3, e.starts = 9, e.checks = 1;
    // An exact window: its four starts, three in quarter $A000 and one in $A400, must all be found
    // with the same first and last addresses. The window after it is not exact, and its count
    // serves only as the base for coverage.
    e.views.push_back({0x10, 2, 4, 0, true, {{0xA000, 3, 0xA010, 0xA020}, {0xA400, 1, 0xA500, 0xA500}}});
    e.views.push_back({0x00, 2, 5, 1, false, {{0xA000, 5, 0xA100, 0xA1F0}}});
    e.present.push_back({0x10, 2, {0xA020}});
    e.absent.push_back({0x10, 2, {0xA322}});
    return e;
}

Manifest small_manifest() {
    Manifest m;
    // Three of the five stated starts, which gives the 60.0% looked for below. This view comes
    // first here but second in small_expected; the cases rely on views[1] being the exact one.
    m.views.push_back({0x00, 2, {0xA100, 0xA104, 0xA1F0}});
    m.views.push_back({0x10, 2, {0xA010, 0xA015, 0xA020, 0xA500}});
    m.checks.push_back({"site", 0xA104, 0x00, 2});
    return m;
}

std::vector<HookSite> small_hooks() {
    HookSite h;
    h.name = "site";
    h.address = 0xA104;
    h.length = 6;
    h.bank = 0x00;
    h.window = 2;
    return {h};
}

TEST(Verify, PassesAMatchingManifestAndReportsCoverage) {
    const VerifyResult r = verify(small_expected(), small_manifest(), small_hooks());
    EXPECT_EQ(r.problems, 0) << r.report;
    EXPECT_NE(r.report.find("bank $10 window 2    exact         4 / 4      match"), std::string::npos) << r.report;
    EXPECT_NE(r.report.find("coverage      3 / 5       60.0%"), std::string::npos) << r.report;
    EXPECT_NE(r.report.find("verify: passed"), std::string::npos);
}

TEST(Verify, FailsEachKindOfDifference) {
    struct Case {
        const char* what;
        void (*spoil)(Manifest&, std::vector<HookSite>&);
        const char* message;
    };
    // Most start lists keep four entries, so that something other than the count gives the problem
    // away: $A011 for $A010 moves a chunk's first address, and $A900 for $A500 lands in quarter
    // $A800. Some cases break a second rule too, as $A322 also moves the end of its chunk.
    const Case cases[] = {
        {"exact count", [](Manifest& m, std::vector<HookSite>&) { m.views[1].starts.push_back(0xA600); },
         "bank $10 window 2: 5 instruction starts, 4 stated"},
        {"exact chunk edge",
         [](Manifest& m, std::vector<HookSite>&) { m.views[1].starts = {0xA011, 0xA015, 0xA020, 0xA500}; },
         "quarter $A000 has 3 entries $A011-$A020, stated 3 entries $A010-$A020"},
        {"quarter not stated",
         [](Manifest& m, std::vector<HookSite>&) { m.views[1].starts = {0xA010, 0xA015, 0xA020, 0xA900}; },
         "quarter $A800 has code, none stated"},
        {"named absent", [](Manifest& m, std::vector<HookSite>&) { m.views[1].starts = {0xA010, 0xA020, 0xA322, 0xA500}; },
         "$A322 is an instruction start, stated as none"},
        {"named present",
         [](Manifest& m, std::vector<HookSite>&) { m.views[1].starts = {0xA010, 0xA015, 0xA01F, 0xA500}; },
         "$A020 is no instruction start"},
        {"window not stated", [](Manifest& m, std::vector<HookSite>&) { m.views.push_back({0x05, 1, {0x9000}}); },
         "bank $05 window 1: 1 instruction starts, no code stated there"},
        {"check in another bank", [](Manifest& m, std::vector<HookSite>&) { m.checks[0].bank = 0x10; },
         "hook site: 1 checks ( bank $10 window 2 $A104;), one stated in bank $00 window 2"},
        {"check missing", [](Manifest& m, std::vector<HookSite>&) { m.checks.clear(); }, "hook site: 0 checks"},
        {"check twice", [](Manifest& m, std::vector<HookSite>&) { m.checks.push_back(m.checks[0]); },
         "hook site: 2 checks"},
        {"undeclared check", [](Manifest& m, std::vector<HookSite>&) { m.checks.push_back({"other", 0xA100, 0, 2}); },
         "hook check other at $A100 is not declared"},
    };
    for (const Case& c : cases) {
        Manifest m = small_manifest();
        std::vector<HookSite> hooks = small_hooks();
        c.spoil(m, hooks);
        const VerifyResult r = verify(small_expected(), m, hooks);
        EXPECT_GT(r.problems, 0) << c.what;
        EXPECT_NE(r.report.find(c.message), std::string::npos) << c.what << "\n" << r.report;
        EXPECT_NE(r.report.find("problems"), std::string::npos) << c.what;
    }
}

TEST(Verify, CoverageBelowTheStatedCountIsNoProblem) {
    Manifest m = small_manifest();
    // One start of five is 20.0%. The one left is $A104, the address of the hook site.
    m.views[0].starts = {0xA104};
    const VerifyResult r = verify(small_expected(), m, small_hooks());
    EXPECT_EQ(r.problems, 0) << r.report;
    EXPECT_NE(r.report.find("20.0%"), std::string::npos) << r.report;
}

// Writes the manifest as text, parses it and reads it back; the result must still pass verify, so
// no start or check may be lost or altered on the way.
TEST(Verify, ManifestTextReadsBack) {
    const Manifest m = small_manifest();
    TomlDoc doc;
    std::string error;
    ASSERT_TRUE(toml_parse(manifest_text(m), &doc, &error)) << error;
    Manifest back;
    ASSERT_TRUE(read_manifest(doc, &back, &error)) << error;
    ASSERT_EQ(back.views.size(), 2u);
    EXPECT_EQ(back.views[1].starts, m.views[1].starts);
    ASSERT_EQ(back.checks.size(), 1u);
    EXPECT_EQ(back.checks[0].name, "site");
    EXPECT_EQ(verify(small_expected(), back, small_hooks()).problems, 0);
}

}  // namespace
