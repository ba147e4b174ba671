// ROM patches: the IPS, IPS32 and BPS appliers on patches built here, and the
// Play button's patch step on real files in a private folder (the cache name,
// every refusal with its sentence, and that a refusal leaves the ROM as it
// was and no temporary behind).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "files/crc32.h"
#include "files/sha.h"
#include "launcher/model.h"
#include "launcher/rom_patch.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// For text whose length is already explicit. A plain literal picks the array overload below, which
// does not stop at the first NUL.
Bytes bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }
// A literal's bytes, NULs included.
template <size_t N>
Bytes bytes(const char (&s)[N]) {
    // N includes the literal's closing NUL, which is left off: "PATCHEOF" has N = 9 and gives 8
    // bytes.
    return Bytes(s, s + N - 1);
}

void append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }

// Lowest byte first, the order the BPS footer uses: 0x11223344 becomes 44 33 22 11.
void put_le32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

// One BPS number in its variable-length form.
Bytes bps_number(uint64_t v) {
    // Seven bits go into each byte, the lowest group first, and the high bit marks the last byte.
    // A value below 128 takes a single byte, so 5 is written as 85.
    Bytes out;
    for (;;) {
        const uint8_t x = v & 0x7F;
        v >>= 7;
        if (v == 0) {
            out.push_back(0x80 | x);
            return out;
        }
        out.push_back(x);
        // A longer form starts counting where the shorter one ends, so each continuation stands
        // for one more. 128 leaves 1 after the shift, drops to 0 here and gives 00 80; without
        // this step it would be 00 81, which reads back as 256.
        --v;
    }
}

// A BPS patch from its body (the actions), with the checksums filled in;
// target_crc_of is the target the footer vouches for.
Bytes bps_patch(const Bytes& source, uint64_t target_size, const Bytes& actions, const Bytes& target_crc_of,
                const Bytes& metadata = {}) {
    // The three sizes come first, then the metadata and the actions. The target size is passed in
    // and not taken from the target, so a test can declare one that does not fit.
    Bytes p = bytes("BPS1");
    append(p, bps_number(source.size()));
    append(p, bps_number(target_size));
    append(p, bps_number(metadata.size()));
    append(p, metadata);
    append(p, actions);
    put_le32(p, nes_crc32(0, source.data(), source.size()));
    put_le32(p, nes_crc32(0, target_crc_of.data(), target_crc_of.size()));
    // Has to come last: this checksum covers everything written so far, the other two checksums
    // included. It is computed before put_le32 appends its own bytes.
    put_le32(p, nes_crc32(0, p.data(), p.size()));
    return p;
}

// The kind sits in the low two bits (0 source read, 1 target read, 2 source copy, 3 target copy)
// with length - 1 above them. action(3, 3) is therefore (2 << 2) | 3 = 11. A length of 0 cannot be
// expressed and would wrap around.
Bytes action(int kind, uint64_t length) { return bps_number(((length - 1) << 2) | uint64_t(kind)); }

// The sign goes into the lowest bit and the distance above it: 4 becomes 8 and -5 becomes 11.
Bytes relative(int64_t distance) {
    return bps_number(distance < 0 ? (uint64_t(-distance) << 1) | 1 : uint64_t(distance) << 1);
}

// Applies the patch; on failure checks the outputs were left alone.
bool apply(const Bytes& source, const Bytes& patch, Bytes* result) {
    // Pointing out at a local gives it a known value that is not null, so a failed call that
    // stored anything at all, even null, is noticed.
    uint8_t sentinel = 0;
    uint8_t* out = &sentinel;
    size_t out_len = 12345;
    if (!rom_patch_apply(source.data(), source.size(), patch.data(), patch.size(), &out, &out_len)) {
        EXPECT_EQ(out, &sentinel);
        EXPECT_EQ(out_len, 12345u);
        return false;
    }
    // The applier hands over a malloc'd block that the caller owns, so it is copied and then
    // freed.
    result->assign(out, out + out_len);
    std::free(out);
    return true;
}

const Bytes kSource = {1, 2, 3, 4, 5, 6, 7, 8};

TEST(RomPatchApply, IpsAndIps32Records) {
    struct Case {
        const char* what;
        Bytes patch;
        Bytes want;
    };
    // An IPS record is a three-byte offset, a two-byte size and the data, with the high byte
    // first. A size of zero makes it a run: a two-byte count and the byte to repeat, so 00 03 FF
    // writes three 0xFF. In the gap case, offset 0x10 on eight source bytes gives 8 bytes kept, 8
    // zeros and 4 new ones, 20 in all. IPS32 differs in its four-byte offset and its EEOF marker.
    const std::vector<Case> cases = {
        {"header and end marker only", bytes("PATCHEOF"), kSource},
        {"one record, no end marker", bytes("PATCH\x00\x00\x01\x00\x02\xAA\xBB"), {1, 0xAA, 0xBB, 4, 5, 6, 7, 8}},
        {"ends inside the next offset field", bytes("PATCH\x00\x00\x01\x00\x01\xAA\x00"), {1, 0xAA, 3, 4, 5, 6, 7, 8}},
        {"bytes after the marker ignored", bytes("PATCHEOF\x00\x00\x00\x00\x01\xEE"), kSource},
        {"past the end zero-fills the gap", bytes("PATCH\x00\x00\x10\x00\x04\x09\x09\x09\x09" "EOF"),
         {1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 0, 0, 0, 0, 0, 9, 9, 9, 9}},
        {"run of three 0xFF at 0", Bytes{'P', 'A', 'T', 'C', 'H', 0, 0, 0, 0, 0, 0, 3, 0xFF, 'E', 'O', 'F'},
         {0xFF, 0xFF, 0xFF, 4, 5, 6, 7, 8}},
        {"IPS32 four-byte offset", Bytes{'I', 'P', 'S', '3', '2', 0, 0, 0, 7, 0, 2, 0x11, 0x22, 'E', 'E', 'O', 'F'},
         {1, 2, 3, 4, 5, 6, 7, 0x11, 0x22}},
    };
    for (const Case& c : cases) {
        Bytes got;
        ASSERT_TRUE(apply(kSource, c.patch, &got)) << c.what;
        EXPECT_EQ(got, c.want) << c.what;
    }
    // An empty source starts an empty result that records extend.
    Bytes got;
    // The record writes one byte at offset 2, so two zeros come before it. An empty vector may
    // also hand over a null source pointer with size 0.
    ASSERT_TRUE(apply({}, bytes("PATCH\x00\x00\x02\x00\x01\x05"), &got));
    EXPECT_EQ(got, (Bytes{0, 0, 5}));
}

TEST(RomPatchApply, RefusesBrokenIps) {
    // A patch may stop where the next offset would start or inside that offset, as the cases above
    // show, but not once an offset is complete. A header with nothing after it is refused too. The
    // two IPS32 patches are well formed but ask for huge results: offset 0xFFFFFFF0 plus 4 bytes
    // comes close to the 32-bit limit, and a one-byte run at 0x10000000 needs 0x10000001 bytes.
    const std::vector<std::pair<const char*, Bytes>> cases = {
        {"bare header", bytes("PATCH")},
        {"unknown header", bytes("PATCX\x00\x00\x01\x00\x01\xAA")},
        {"cut inside the size field", bytes("PATCH\x00\x00\x01\x00")},
        {"cut inside the data", bytes("PATCH\x00\x00\x01\x00\x04\xAA\xBB")},
        {"cut inside the run fields", Bytes{'P', 'A', 'T', 'C', 'H', 0, 0, 0, 0, 0, 0, 3}},
        {"IPS32 record near 4 GiB", Bytes{'I', 'P', 'S', '3', '2', 0xFF, 0xFF, 0xFF, 0xF0, 0, 4, 1, 2, 3, 4}},
        {"IPS32 run beyond the result cap", Bytes{'I', 'P', 'S', '3', '2', 0x10, 0, 0, 0, 0, 0, 0, 1, 0xFF}},
    };
    for (const auto& [what, patch] : cases) {
        Bytes got;
        EXPECT_FALSE(apply(kSource, patch, &got)) << what;
    }
}

TEST(RomPatchApply, ResultCap) {
    // A record ending exactly at the cap is taken, one byte further is not;
    // the same for a BPS target size.
    const Bytes to16 = bytes("PATCH\x00\x00\x0F\x00\x01\x01");
    // Offset 0x10 plus one byte ends at 17, where the patch above ends at 0x0F + 1 = 16.
    const Bytes to17 = bytes("PATCH\x00\x00\x10\x00\x01\x01");
    Bytes target = kSource;
    append(target, Bytes{0, 0, 0, 0, 0, 0, 0, 1});
    // Eight bytes read from the source and eight carried in the patch make up the 16-byte target.
    Bytes actions = action(0, 8);
    append(actions, action(1, 8));
    append(actions, Bytes{0, 0, 0, 0, 0, 0, 0, 1});
    const Bytes bps16 = bps_patch(kSource, 16, actions, target);
    for (const auto& [patch, cap, ok] : {std::tuple{to16, 16, true}, {to17, 16, false}, {to17, 17, true},
                                         {bps16, 16, true}, {bps16, 15, false}}) {
        // Starts as null because a refused patch leaves it alone, and freeing null does nothing.
        uint8_t* out = nullptr;
        size_t len = 0;
        EXPECT_EQ(rom_patch_apply_within(kSource.data(), kSource.size(), patch.data(), patch.size(), &out, &len,
                                         size_t(cap)),
                  ok);
        std::free(out);
    }
}

TEST(RomPatchApply, BpsActions) {
    const Bytes source = {10, 20, 30, 40, 50, 60};
    // Source read of 2, target read of 2, source copy from 4 back to 1 (-3
    // after the read moved nothing: offset 0 + 4 then -3), target copy at
    // distance 1 from the last written byte repeating it three times.
    Bytes actions;
    // A source read copies from the same position as the output and leaves the source copy offset
    // at 0, which the first relative distance below counts from.
    append(actions, action(0, 2));
    append(actions, action(1, 2));
    actions.push_back(0xAA);
    actions.push_back(0xBB);
    append(actions, action(2, 2));
    append(actions, relative(4));  // source offset 0 -> 4: copies 50, 60
    // The copy before it moved the source offset on from 4 to 6, so the distance is counted from 6
    // and not from 4.
    append(actions, action(2, 1));
    append(actions, relative(-5));  // 6 -> 1: copies 20
    // This copy overlaps its own output: it begins at index 6, the last byte written, and its
    // second and third bytes come from what it has just produced. It has to go byte by byte, since
    // a block copy would read bytes not yet written.
    append(actions, action(3, 3));
    append(actions, relative(6));  // target offset 0 -> 6: the byte just written
    const Bytes want = {10, 20, 0xAA, 0xBB, 50, 60, 20, 20, 20, 20};
    Bytes got;
    // The four metadata bytes have to be skipped, or they would be taken for actions.
    ASSERT_TRUE(apply(source, bps_patch(source, want.size(), actions, want, bytes("meta")), &got));
    EXPECT_EQ(got, want);
}

TEST(RomPatchApply, RefusesBrokenBps) {
    const Bytes source = {1, 2, 3, 4};
    Bytes fill;  // target read of all four bytes
    append(fill, action(1, 4));
    append(fill, Bytes{9, 8, 7, 6});
    const Bytes target = {9, 8, 7, 6};
    // The intact patch is applied first, so that a refusal further down comes from the change made
    // there and not from the common base.
    const Bytes good = bps_patch(source, 4, fill, target);
    Bytes got;
    ASSERT_TRUE(apply(source, good, &got));

    struct Case {
        const char* what;
        Bytes source;
        Bytes patch;
    };
    std::vector<Case> cases;
    // The last source byte differs, so the source checksum in the footer no longer fits.
    cases.push_back({"made for another source", {1, 2, 3, 5}, good});
    Bytes flipped = good;
    // Index 8 is the first data byte: four bytes of header, three one-byte sizes and one action
    // byte come before it. The checksums stay as they were.
    flipped[8] ^= 1;
    cases.push_back({"one flipped byte", source, flipped});
    // The actions still write 9, 8, 7, 6 while the footer vouches for 9, 8, 7, 7. The checksum
    // over the patch is right, so the target checksum alone has to catch it.
    cases.push_back({"target checksum wrong", source, bps_patch(source, 4, fill, Bytes{9, 8, 7, 7})});
    {
        // Source checksum right, declared size wrong.
        Bytes p = bytes("BPS1");
        // Assembled by hand because bps_patch takes this size from the source itself. All three
        // checksums are right, which leaves the size comparison to refuse it.
        append(p, bps_number(5));
        append(p, bps_number(4));
        append(p, bps_number(0));
        append(p, fill);
        put_le32(p, nes_crc32(0, source.data(), source.size()));
        put_le32(p, nes_crc32(0, target.data(), target.size()));
        put_le32(p, nes_crc32(0, p.data(), p.size()));
        cases.push_back({"wrong source size", source, p});
    }
    Bytes trailing = fill;
    // 0x80 is a complete number, 0, which would be one more source read of a single byte after the
    // target is already full.
    trailing.push_back(0x80);
    cases.push_back({"bytes left before the footer", source, bps_patch(source, 4, trailing, target)});
    // The target is declared as three bytes and the read is four long. The footer fits the first
    // three, so cutting the action short must not pass for success.
    cases.push_back({"action longer than the target", source, bps_patch(source, 3, fill, Bytes{9, 8, 7})});
    Bytes past_source;
    append(past_source, action(2, 2));
    // Two bytes from offset 3 of a four-byte source: the first exists, the second lies past the
    // end.
    append(past_source, relative(3));
    cases.push_back({"source copy past the source", source, bps_patch(source, 2, past_source, Bytes{4, 0})});
    Bytes negative;
    append(negative, action(2, 1));
    // The offset starts at 0, so a distance of -1 points before the source. In unsigned arithmetic
    // it would become a huge offset.
    append(negative, relative(-1));
    cases.push_back({"source offset below zero", source, bps_patch(source, 1, negative, Bytes{1})});
    Bytes ahead;
    append(ahead, action(3, 1));
    append(ahead, relative(0));
    // The footer vouches for the zero an unchecked copy would read.
    cases.push_back({"target copy of an unwritten byte", source, bps_patch(source, 1, ahead, Bytes{0})});
    // The declared size has to be refused before memory is asked for or the actions run.
    cases.push_back({"target of 2^60 bytes", source, bps_patch(source, uint64_t(1) << 60, fill, target)});
    cases.push_back({"metadata past the footer", source, bps_patch(source, 4, {}, target, Bytes(3, 0))});
    Bytes tiny = bytes("BPS1");
    // The smallest layout is 4 bytes of header, 3 one-byte sizes and 12 bytes of checksums, 19 in
    // all. At 18 bytes the sizes and the footer would overlap.
    tiny.resize(18, 0x80);
    cases.push_back({"18 bytes", {}, tiny});
    for (const Case& c : cases) EXPECT_FALSE(apply(c.source, c.patch, &got)) << c.what;
}

TEST(RomPatchApply, BpsNumberForms) {
    struct Case {
        Bytes in;
        bool ok;
        uint64_t value;
        size_t used;
    };
    Bytes widest(9, 0x00);  // nine continuation bytes then a bare stop: still within 64 bits
    widest.push_back(0x80);
    uint64_t widest_value = 0, shift = 1;
    // Each of the nine continuation bytes adds the next power of 128, so the sum runs from 128 to
    // 128^9 = 2^63. It stays below 2^64.
    for (int i = 0; i < 9; ++i) shift *= 128, widest_value += shift;
    // The same length with all payload bits set: the payloads add 2^63 - 1 to the sum above, which
    // no longer fits in 64 bits.
    Bytes overflow(9, 0x7F);
    overflow.push_back(0x80);
    Bytes tenth_not_stop(9, 0x00);
    // A payload of 1 in the tenth byte counts 2^63, and the continuations already make up more
    // than that, so the total overflows.
    tenth_not_stop.push_back(0x81);
    Bytes eleven(10, 0x00);
    eleven.push_back(0x80);
    // In the fourth row 01 81 reads as 1, plus 128 for the continuation, plus 1 * 128, which is
    // 257.
    const std::vector<Case> cases = {
        {{0x80}, true, 0, 1},
        {{0x85}, true, 5, 1},
        {{0x00, 0x80}, true, 128, 2},
        {{0x01, 0x81}, true, 1 + 128 + 128, 2},
        {widest, true, widest_value, 10},
        {overflow, false, 0, 0},
        {tenth_not_stop, false, 0, 0},
        {eleven, false, 0, 0},
        {{0x00, 0x00}, false, 0, 0},  // runs into the limit
        {{}, false, 0, 0},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        size_t reader = 0;
        uint64_t value = 77;
        // data() of an empty vector may be null, so the empty case passes a real address with a
        // limit of 0.
        const uint8_t none = 0;
        const uint8_t* data = c.in.empty() ? &none : c.in.data();
        EXPECT_EQ(bps_read_number(data, c.in.size(), &reader, &value), c.ok) << "case " << i;
        // After a failure neither the value nor the position is checked, so callers should not
        // count on them.
        if (c.ok) {
            EXPECT_EQ(value, c.value) << "case " << i;
            EXPECT_EQ(reader, c.used) << "case " << i;
        }
    }
}

TEST(RomPatchFiles, ExtensionAndWholeFile) {
    EXPECT_STREQ(lm_path_extension("dir.v2/game.nes"), ".nes");
    EXPECT_STREQ(lm_path_extension("dir.v2/game"), ".rom");
    // A backslash separates folders as well. The limit is twelve characters with the dot counted:
    // ".twelvechars" has 12 and is kept, ".thirteenchar" has 13 and falls back to ".rom".
    EXPECT_STREQ(lm_path_extension("c:\\a.b\\game.twelvechars"), ".twelvechars");
    EXPECT_STREQ(lm_path_extension("game.thirteenchar"), ".rom");
    EXPECT_EQ(ips_detect_format(reinterpret_cast<const uint8_t*>("PATCH"), 5), 1);
    // The fifth letter is in memory but outside the given length, so it must not be counted. The
    // answers are 0 for unknown, 1 for IPS, 2 for IPS32 and 3 for BPS.
    EXPECT_EQ(ips_detect_format(reinterpret_cast<const uint8_t*>("PATCH"), 4), 0);
    EXPECT_EQ(ips_detect_format(reinterpret_cast<const uint8_t*>("IPS32"), 5), 2);
    EXPECT_EQ(ips_detect_format(reinterpret_cast<const uint8_t*>("BPS1"), 4), 3);

    const fs::path empty = fs::temp_directory_path() / ("ziz_patch_empty_" + std::to_string(::getpid()));
    std::ofstream(empty).close();
    uint8_t* buf = nullptr;
    size_t len = 99;
    // An empty file is a success with length 0 and a buffer that is not null, which the caller has
    // to free. That sets it apart from a failed read, which leaves the pointer null.
    ASSERT_TRUE(lm_read_whole_file(empty.c_str(), &buf, &len));
    EXPECT_NE(buf, nullptr);
    EXPECT_EQ(len, 0u);
    std::free(buf);
    fs::remove(empty);
    buf = nullptr;
    EXPECT_FALSE(lm_read_whole_file(empty.c_str(), &buf, &len));
    EXPECT_EQ(buf, nullptr);
}

// The patch step of Play on files: a verified iNES ROM, a patch file and a
// cache folder inside a private folder.
class RomPatchStep : public ::testing::Test {
protected:
    fs::path dir, cache, rom, patch_file;
    std::unique_ptr<LauncherModel> model = std::make_unique<LauncherModel>();
    PlinthLauncherCGameInfo gi{};
    PlinthLauncherCSettings settings{};
    // These strings own the text that gi and sha1_list hold as bare pointers, so they have to live
    // as long as the model uses them. After a change to one of them its pointer has to be taken
    // again.
    std::string sidecar, cache_text, rom_sha1;
    const char* sha1_list[1] = {nullptr};
    Bytes rom_bytes;

    static std::string sha1_text(const Bytes& b) {
        uint8_t d[20];
        ziz_sha1(b.data(), b.size(), d);
        char out[41];
        // Each call writes two digits and a NUL that the next call overwrites. The last NUL lands
        // in out[40], which is why the array has 41 places.
        for (int i = 0; i < 20; ++i) std::snprintf(out + 2 * i, 3, "%02x", d[i]);
        return out;
    }
    // A file that cannot be opened reads as empty, so a comparison with the expected bytes fails
    // instead of throwing.
    static Bytes read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    static void write(const fs::path& p, const Bytes& b) {
        std::ofstream out(p, std::ios::binary);
        out.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    }

    void SetUp() override {
        dir = fs::temp_directory_path() / ("ziz_rom_patch_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        cache = dir / "cache";
        fs::create_directories(cache);
        rom = dir / "game.nes";
        // The explicit length keeps the NULs that fill the iNES header up to its 16 bytes.
        rom_bytes = bytes(std::string("NES\x1a\x01\x01\0\0\0\0\0\0\0\0\0\0", 16));
        for (int i = 0; i < 64; ++i) rom_bytes.push_back(uint8_t(i * 5));
        write(rom, rom_bytes);
        // The digest leaves out the 16 header bytes, so the ROM verifies by its contents alone.
        rom_sha1 = sha1_text(Bytes(rom_bytes.begin() + 16, rom_bytes.end()));
        sha1_list[0] = rom_sha1.c_str();
        patch_file = dir / "fix.ips";
        // Patch offsets count from the start of the file, header included: 0x10 is the first byte
        // after the header. The two data bytes are the ones patched() puts at 16 and 17.
        write(patch_file, bytes("PATCH\x00\x00\x10\x00\x02\xAB\xCD" "EOF"));
        sidecar = (dir / "rom.cfg").string();
        cache_text = cache.string();
        gi.platform = "NINTENDO ENTERTAINMENT SYSTEM";
        gi.rom_sidecar = sidecar.c_str();
        gi.no_side_files = 1;
        gi.sha1_list = sha1_list;
        gi.sha1_count = 1;
        gi.rom_patch_offered = 1;
        gi.patch_cache_dir = cache_text.c_str();
        settings.rom_patch_enabled = 1;
        std::snprintf(settings.rom_patch_path, sizeof settings.rom_patch_path, "%s", patch_file.c_str());
    }
    void TearDown() override { fs::remove_all(dir); }

    // Starts the model anew from the present settings, gi and rom, so a test has to change those
    // before calling this. The model object is the same each time, and earlier pointers to it see
    // the new state.
    LauncherModel* init() {
        launcher_model_init(model.get(), &settings, &gi, rom.c_str());
        return model.get();
    }
    // Source digest, a dash, the digest of the patch file, then the ROM's extension. The patch is
    // read at the time of the call, so the name follows its present contents.
    std::string cache_name() const { return rom_sha1 + "-" + sha1_text(read(patch_file)) + ".nes"; }
    Bytes patched() const {
        Bytes want = rom_bytes;
        want[16] = 0xAB;
        want[17] = 0xCD;
        return want;
    }
    // Throws if the cache folder does not exist, so a test that removes it has to check first. The
    // order of the names is not defined.
    std::vector<std::string> cache_listing() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(cache)) names.push_back(e.path().filename().string());
        return names;
    }
};

TEST_F(RomPatchStep, PublishesThePatchedRomUnderBothDigests) {
    // The folder is given with and without a closing slash, and both must lead to the same path.
    // The second round also finds the file of the first already in the cache.
    for (const std::string trailing : {"", "/"}) {
        const std::string folder = cache.string() + trailing;
        gi.patch_cache_dir = folder.c_str();
        LauncherModel* m = init();
        ASSERT_TRUE(launcher_model_rom_verified(m));
        ASSERT_EQ(launcher_model_prepare_rom_patch(m), 1) << m->patch_status;
        const std::string want_path = cache.string() + "/" + cache_name();
        EXPECT_EQ(std::string(m->prepared_rom_path), want_path);
        EXPECT_EQ(std::string(launcher_model_effective_rom_path(m)), want_path);
        EXPECT_EQ(read(want_path), patched());
        const std::string result_sha1 = sha1_text(patched());
        EXPECT_EQ(std::string(m->prepared_sha1), result_sha1);
        EXPECT_EQ(std::string(m->settings.patched_sha1), result_sha1);
        char crc[9];
        // patched() builds two separate temporaries here. Both last until the call is done and
        // hold the same bytes, so the pointer and the size belong together.
        std::snprintf(crc, sizeof crc, "%08x", unsigned(nes_crc32(0, patched().data(), patched().size())));
        EXPECT_STREQ(m->settings.patched_crc32, crc);
        EXPECT_STREQ(m->settings.patch_source_rom, rom.c_str());
        EXPECT_STREQ(m->patch_status, "Patch prepared and checksum-verified.");
        // One entry means that no temporary stayed behind and that the second round reused the
        // name instead of adding a file.
        EXPECT_EQ(cache_listing(), std::vector<std::string>{cache_name()});
    }
    // gi still points into the loop's folder string, which no longer exists, so it has to go back
    // to cache_text before the next init.
    gi.patch_cache_dir = cache_text.c_str();
    // The expected result digest, when given, must match.
    const std::string right = sha1_text(patched());
    gi.expected_patched_sha1 = right.c_str();
    EXPECT_EQ(launcher_model_prepare_rom_patch(init()), 1);
    gi.expected_patched_sha1 = "0000000000000000000000000000000000000000";
    // The patch itself applies, but the result has another digest than the one demanded, so
    // nothing is offered for launch.
    EXPECT_EQ(launcher_model_prepare_rom_patch(init()), 0);
    EXPECT_STREQ(model->patch_status, "This executable was built for a different patch release.");
    EXPECT_STREQ(model->prepared_rom_path, "");
}

TEST_F(RomPatchStep, WithoutPatchingTheSelectedRomLaunches) {
    // The settings from SetUp still have the patch enabled with a valid path. The missing offer
    // overrides them, and the step succeeds without preparing anything.
    gi.rom_patch_offered = 0;
    LauncherModel* m = init();
    EXPECT_EQ(launcher_model_prepare_rom_patch(m), 1);
    EXPECT_STREQ(m->settings.patch_source_rom, rom.c_str());
    EXPECT_STREQ(launcher_model_effective_rom_path(m), rom.c_str());
    EXPECT_TRUE(cache_listing().empty());
}

TEST_F(RomPatchStep, RefusalsLeaveTheRomAndCacheAlone) {
    const char* const kRejected = "Patch rejected: wrong source, invalid data, or checksum failure.";
    const char* const kNotWritten = "Could not write the patched-ROM cache.";
    struct Case {
        const char* what;
        std::function<void()> arrange;
        const char* status;
    };
    // Each arrange step breaks one thing in an otherwise working setup and runs before the model
    // starts. The status text shows which check refused, so a case stopped by the wrong check is
    // noticed.
    const std::vector<Case> cases = {
        {"unverified ROM", [&] { sha1_list[0] = "0123456789012345678901234567890123456789"; },
         "The source ROM must verify before applying a patch."},
        {"no cache folder given", [&] { gi.patch_cache_dir = ""; }, "Patch file or cache directory is unavailable."},
        {"patch file missing", [&] { fs::remove(patch_file); }, "Could not read the source ROM or patch file."},
        {"IPS cut inside its data", [&] { write(patch_file, bytes("PATCH\x00\x00\x10\x00\x08\xAB")); }, kRejected},
        {"IPS cut inside its size", [&] { write(patch_file, bytes("PATCH\x00\x00\x10\x00")); }, kRejected},
        {"BPS for another source",
         [&] {
             // A well-formed patch with correct checksums of its own, made for a three-byte
             // source. Just the comparison with the ROM can turn it down.
             Bytes other = {1, 2, 3};
             Bytes actions = action(1, 1);
             actions.push_back(7);
             write(patch_file, bps_patch(other, 1, actions, Bytes{7}));
         },
         kRejected},
        {"IPS32 offset near 4 GiB",
         [&] { write(patch_file, Bytes{'I', 'P', 'S', '3', '2', 0xFF, 0xFF, 0xFF, 0xF0, 0, 1, 1}); }, kRejected},
        {"cache folder missing", [&] { fs::remove_all(cache); }, kNotWritten},
        {"cache path too long",
         [&] {
             // Static because gi keeps a bare pointer to it, and the model uses that after this
             // function has returned.
             static std::string deep;
             deep = cache.string() + "/" + std::string(420, 'd');
             gi.patch_cache_dir = deep.c_str();
         },
         "The patched-ROM cache path is too long."},
        {"cache name is a link to the ROM", [&] { fs::create_symlink(rom, cache / cache_name()); }, kNotWritten},
        {"cache name is the ROM itself",
         [&] {
             // The ROM now lies exactly where the patched result would be published, so writing
             // the result would destroy the source. rom follows the move so that the checks below
             // read the right file.
             const fs::path moved = cache / cache_name();
             fs::rename(rom, moved);
             rom = moved;
         },
         kNotWritten},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Gives every case a new folder and puts back what the cases change, such as sha1_list[0],
        // patch_cache_dir and rom. Google Test's own SetUp has already run before the first round,
        // and its TearDown cleans up after the last.
        TearDown();
        SetUp();
        c.arrange();
        LauncherModel* m = init();
        EXPECT_EQ(launcher_model_prepare_rom_patch(m), 0);
        EXPECT_STREQ(m->patch_status, c.status);
        EXPECT_STREQ(m->prepared_rom_path, "");
        EXPECT_STREQ(launcher_model_effective_rom_path(m), rom.c_str());
        // This matters most for the last two cases, where the cache name leads to the ROM itself
        // through a link or directly.
        EXPECT_EQ(read(rom), rom_bytes);
        // One case removes the cache folder, and listing a folder that is not there would throw.
        if (fs::exists(cache)) {
            for (const std::string& name : cache_listing()) EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
        }
    }
}

TEST_F(RomPatchStep, ChoosingAndTogglingThePatch) {
    settings.rom_patch_enabled = 0;
    settings.rom_patch_path[0] = 0;
    LauncherModel* m = init();
    // With no path chosen the switch refuses to turn on and says why, so patching is not enabled
    // with nothing to apply.
    launcher_model_toggle_rom_patch(m);
    EXPECT_EQ(m->settings.rom_patch_enabled, 0);
    EXPECT_STREQ(m->patch_status, "Select a patch file first.");
    // Choosing a file turns patching on by itself and clears the earlier message.
    launcher_model_set_rom_patch(m, patch_file.c_str());
    EXPECT_EQ(m->settings.rom_patch_enabled, 1);
    EXPECT_STREQ(m->patch_status, "");
    ASSERT_EQ(launcher_model_prepare_rom_patch(m), 1);
    // A patched ROM has just been prepared. Turning the patch off must bring the launch path back
    // to the selected ROM even though the cached file still exists.
    launcher_model_toggle_rom_patch(m);
    EXPECT_EQ(m->settings.rom_patch_enabled, 0);
    EXPECT_STREQ(launcher_model_effective_rom_path(m), rom.c_str());
    // Clearing also drops the recorded result digest, which would otherwise describe a patch that
    // is no longer chosen.
    launcher_model_clear_rom_patch(m);
    EXPECT_STREQ(m->settings.rom_patch_path, "");
    EXPECT_STREQ(m->settings.patched_sha1, "");
    // Not offered: choosing does nothing.
    gi.rom_patch_offered = 0;
    // The settings passed in have an empty patch path, so a path found below could only come from
    // the call that should do nothing.
    m = init();
    launcher_model_set_rom_patch(m, patch_file.c_str());
    EXPECT_STREQ(m->settings.rom_patch_path, "");
}

}  // namespace
