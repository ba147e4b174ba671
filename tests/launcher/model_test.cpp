// The launcher's model on real files in a private working folder:
// initialisation rules, ROM selection and its checks, the commit into
// rom.cfg, the side files, the BIOS verdicts and the launch gate.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "files/sha.h"
#include "launcher/model.h"
#include "launcher/paths.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

using ziztest::read_text;

// Binary mode keeps CR LF and other bytes as given. The stream closes on return, so the model can
// read the complete file straight after the call.
void write_file(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary);
    out << bytes;
}

// An iNES image: 16-byte header and `body` bytes of a counting pattern.
std::string ines(size_t body, uint8_t seed = 0) {
    // The length is given because the header contains zero bytes; building the string from the
    // pointer alone would stop at the first of them.
    std::string s("NES\x1a\x02\x01\0\0\0\0\0\0\0\0\0\0", 16);
    // Each byte is i * 7 + seed modulo 256, so another seed gives a file of the same size with
    // different content and a different digest.
    for (size_t i = 0; i < body; ++i) s += char(uint8_t(i * 7 + seed));
    return s;
}

// Hashes what follows the header. The file must be at least header bytes long, since the unsigned
// subtraction would wrap otherwise.
std::array<uint8_t, 32> digest_after(const std::string& file, size_t header) {
    std::array<uint8_t, 32> d{};
    ziz_sha256(reinterpret_cast<const uint8_t*>(file.data()) + header, file.size() - header, d.data());
    return d;
}

// Each test works in an empty folder that is also the current directory, so bare names such as
// "game.nes" resolve there. Tests adjust gi and settings, then call init, and may do so several
// times on the same model.
class LauncherModelTest : public ::testing::Test {
protected:
    fs::path dir, old_cwd;
    std::unique_ptr<LauncherModel> model = std::make_unique<LauncherModel>();
    PlinthLauncherCGameInfo gi{};
    PlinthLauncherCSettings settings{};
    // gi.rom_sidecar points into this string, so it must not be changed after SetUp.
    std::string sidecar;

    void SetUp() override {
        old_cwd = fs::current_path();
        // The process id keeps parallel test processes apart. Tests within one process share the
        // name, so leftovers are removed before the folder is made.
        dir = fs::temp_directory_path() / ("ziz_launcher_model_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::current_path(dir);
        // A full side-file path keeps both commit writes inside the folder.
        sidecar = (dir / "rom.cfg").string();
        gi.platform = "NINTENDO ENTERTAINMENT SYSTEM";
        gi.rom_sidecar = sidecar.c_str();
    }
    void TearDown() override {
        // The process leaves the folder before it is deleted; otherwise the next SetUp would ask
        // for a current directory that no longer exists.
        fs::current_path(old_cwd);
        fs::remove_all(dir);
    }
    LauncherModel* init(const char* rom = "") {
        launcher_model_init(model.get(), &settings, &gi, rom);
        return model.get();
    }
};

// Null settings, game info and ROM argument are all accepted, and the model falls back to its own
// defaults.
TEST_F(LauncherModelTest, NullGameInfoDefaults) {
    launcher_model_init(model.get(), nullptr, nullptr, nullptr);
    EXPECT_EQ(model->profile, &kSystemProfileSnes);
    EXPECT_STREQ(model->title, "Unknown Game");
    EXPECT_EQ(model->players, 2);
    EXPECT_STREQ(model->media_noun, "ROM");
    EXPECT_FALSE(model->rom_set);
    EXPECT_STREQ(model->rom_file_name, "(none)");
    EXPECT_STREQ(model->rom_size_label, "--");
    EXPECT_TRUE(model->bios_ok);  // no BIOS offered
    // The BIOS passes, so the missing ROM is what holds the launch back.
    EXPECT_FALSE(launcher_model_can_launch(model.get()));
}

// Platform names compare without regard to case, and "NINTENDO 64" must not be taken for
// "NINTENDO". An empty platform gives the PSX profile if a BIOS is offered and the SNES one if
// not. "NES" is not a recognised name and also ends at SNES.
TEST_F(LauncherModelTest, ProfileChoice) {
    struct Row {
        const char* platform;
        bool bios_offered;
        const LauncherSystemProfile* want;
    };
    const Row rows[] = {{"Famicom", false, &kSystemProfileNes},      {"fAmIcOm DiSk SyStEm", false, &kSystemProfileNes},
                        {"NINTENDO", false, &kSystemProfileNes},     {"NINTENDO 64", false, &kSystemProfileN64},
                        {"sega genesis", false, &kSystemProfileGenesis}, {"GAME BOY", false, &kSystemProfileGb},
                        {"", true, &kSystemProfilePsx},              {"", false, &kSystemProfileSnes},
                        {nullptr, false, &kSystemProfileSnes},       {"NES", false, &kSystemProfileSnes}};
    for (const Row& r : rows) {
        gi.platform = r.platform;
        gi.bios_offered = r.bios_offered;
        init();
        EXPECT_EQ(model->profile, r.want) << (r.platform ? r.platform : "(null)");
    }
}

TEST_F(LauncherModelTest, InitialisationClamps) {
    struct Players {
        int given;
        const char* platform;
        int want;
    };
    // Zero means not given and becomes 2, while a negative count is clamped to 1. The upper limit
    // depends on the platform: 12 becomes 8 on PLAYSTATION but 4 on NINTENDO.
    for (const Players& p : {Players{0, "SUPER NINTENDO", 2}, Players{12, "PLAYSTATION", 8}, Players{12, "NINTENDO", 4},
                             Players{-3, "SUPER NINTENDO", 1}}) {
        gi.players = p.given;
        gi.platform = p.platform;
        init();
        EXPECT_EQ(model->players, p.want) << p.given << " on " << p.platform;
    }
    gi.platform = "NINTENDO";
    gi.players = 1;

    // Rewind values outside the accepted ones fall back to a default, not to the nearest choice: a
    // depth of 120 becomes 50 although 150 is accepted and closer, and an interval of 7 becomes 15
    // although 4 and 12 are accepted.
    settings.rewind_interval = 30;
    settings.rewind_depth = 120;
    settings.window_width = 1000;
    settings.deadzone[0] = 23;
    init();
    EXPECT_EQ(model->settings.rewind_interval, 15);
    EXPECT_EQ(model->settings.rewind_depth, 50);
    EXPECT_EQ(model->settings.window_width, 1000);  // only snapped when offered
    EXPECT_EQ(model->settings.deadzone[0], 23);
    // The game info leaves the fast-forward limits at zero, which yields the range 2..2 and pulls
    // the speed to 2.
    EXPECT_EQ(model->fast_forward_min, 2);
    EXPECT_EQ(model->fast_forward_max, 2);
    EXPECT_EQ(model->settings.fast_forward_speed, 2);

    // Once the options are offered, the same stored values are adjusted: width 1000 becomes 960
    // and dead zone 23 becomes 20. The second player's 0 also becomes 20, and 77 further down is
    // limited to 50.
    gi.window_size_offered = 1;
    gi.deadzone_offered = 1;
    settings.rewind_interval = 7;
    init();
    EXPECT_EQ(model->settings.window_width, 960);
    EXPECT_EQ(model->settings.deadzone[0], 20);
    EXPECT_EQ(model->settings.deadzone[1], 20);
    EXPECT_EQ(model->settings.rewind_interval, 15);
    settings.deadzone[0] = 77;
    init();
    EXPECT_EQ(model->settings.deadzone[0], 50);

    // Display aspect: 2 with only 16:9 allowed becomes 1; with nothing
    // beyond 4:3 allowed it stays.
    settings.display_aspect = 2;
    gi.aspect_bits = 1;
    init();
    EXPECT_EQ(model->settings.display_aspect, 1);
    gi.aspect_bits = 0;
    init();
    EXPECT_EQ(model->settings.display_aspect, 2);

    // Netplay match block zeroed; shortcut defaults fill empty rows only.
    std::memset(settings.netplay_match, 0xAB, sizeof settings.netplay_match);
    // The arrays hold eight entries while the count below claims 12. The model has to limit the
    // count to 8 before copying, or it would read past their ends.
    const int32_t keys[8] = {10, 11, 12, 13, 14, 15, 16, 17};
    const int32_t pads[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    gi.shortcut_default_keys = keys;
    gi.shortcut_default_pads = pads;
    gi.shortcut_count = 12;
    // Zero marks an empty row. Row 1 is filled beforehand and keeps 99, while row 0 takes the
    // default 10.
    settings.shortcut_keys[1] = 99;
    init();
    EXPECT_EQ(model->shortcut_count, 8);
    // The block was filled with 0xAB before, so zeros here show that initialisation cleared it and
    // did not carry it over.
    EXPECT_EQ(model->settings.netplay_match[0], 0);
    EXPECT_EQ(model->settings.netplay_match[243], 0);
    EXPECT_EQ(model->settings.shortcut_keys[0], 10);
    EXPECT_EQ(model->settings.shortcut_keys[1], 99);
    EXPECT_EQ(model->settings.shortcut_pads[7], 8);
}

// Counting stops at the first entry with an empty path, so "c.cue" behind the gap is not reached.
// The stated count of 5 is larger than the array, and stopping at the second entry is what keeps
// the scan inside it.
TEST_F(LauncherModelTest, DiscListCountsLeadingEntriesWithPaths) {
    const PlinthLauncherCDisc discs[] = {{1, "One", "a.cue"}, {2, nullptr, ""}, {3, nullptr, "c.cue"}};
    gi.discs = discs;
    gi.disc_count = 5;
    init();
    EXPECT_EQ(model->disc_count, 1);
    // A gap in first place leaves no discs at all, even though the second entry has a path. The
    // list pointer is then null and the selection -1.
    const PlinthLauncherCDisc empty_first[] = {{1, nullptr, ""}, {2, nullptr, "b.cue"}};
    gi.discs = empty_first;
    gi.disc_count = 2;
    init();
    EXPECT_EQ(model->disc_count, 0);
    EXPECT_EQ(model->discs, nullptr);
    EXPECT_EQ(model->disc_selected, -1);
}

// Out-of-range views are dropped, not clamped: after 10 and -1 the view is still 1. Opening the
// controller page treats its player number differently and clamps it.
TEST_F(LauncherModelTest, SetViewIgnoresOutOfRange) {
    init();
    launcher_model_set_view(model.get(), 1);
    launcher_model_set_view(model.get(), 10);
    launcher_model_set_view(model.get(), -1);
    EXPECT_EQ(model->view, 1);
}

TEST_F(LauncherModelTest, RomHashesSkipTheHeader) {
    // 40,976 bytes with an iNES header: the digest covers the 40,960 after it.
    const std::string rom = ines(40960);
    write_file(dir / "game.nes", rom);
    const auto good = digest_after(rom, 16);
    // The list is a pointer to rows of 32 bytes, and gi refers to the array without copying it.
    // The digest must therefore outlive the init call that reads it.
    gi.sha256_list = reinterpret_cast<const uint8_t(*)[32]>(good.data());
    gi.sha256_count = 1;
    init("game.nes");
    EXPECT_TRUE(model->rom_set);
    EXPECT_STREQ(model->rom_file_name, "game.nes");
    // 40,960 bytes are 0.039 MB, shown as 0.04, and about 0.31 Mbit, which is shown as 0.
    EXPECT_STREQ(model->rom_size_label, "0.04 MB (0 Mbit)");
    EXPECT_TRUE(model->sha256_ok);
    EXPECT_TRUE(launcher_model_rom_verified(model.get()));
    EXPECT_TRUE(launcher_model_can_launch(model.get()));

    // One changed byte fails the check and the launch gate.
    std::string changed = rom;
    // Offset 5000 lies behind the 16-byte header, so the flipped bit is part of the hashed data.
    changed[5000] ^= 1;
    write_file(dir / "changed.nes", changed);
    // Choosing another ROM runs the checks again with the digest list from init; no new
    // initialisation is needed.
    launcher_model_set_rom(model.get(), "changed.nes");
    EXPECT_FALSE(model->sha256_ok);
    EXPECT_FALSE(launcher_model_can_launch(model.get()));

    // 1 MiB + 512 without an iNES header: a copier header is skipped.
    std::string copier(512, 'h');
    // The filler of 'h' does not start with the iNES mark, so the size decides: 1 MiB plus 512
    // bytes. The digest covers the 1 MiB after the first 512.
    for (int i = 0; i < 1 << 20; ++i) copier += char(i * 13);
    write_file(dir / "copier.bin", copier);
    const auto copier_digest = digest_after(copier, 512);
    gi.sha256_list = reinterpret_cast<const uint8_t(*)[32]>(copier_digest.data());
    init("copier.bin");
    EXPECT_STREQ(model->rom_size_label, "1.00 MB (8 Mbit)");
    EXPECT_TRUE(model->sha256_ok);
}

// A ROM that cannot be read still counts as set, so its name can be shown, but it has no size and
// fails the digest check, which closes the launch gate.
TEST_F(LauncherModelTest, UnreadableRomFailsEveryCheck) {
    const uint8_t digest[32] = {};
    gi.sha256_list = reinterpret_cast<const uint8_t(*)[32]>(digest);
    gi.sha256_count = 1;
    init("missing.nes");
    EXPECT_TRUE(model->rom_set);
    EXPECT_STREQ(model->rom_size_label, "--");
    EXPECT_FALSE(model->sha256_ok);
    EXPECT_FALSE(launcher_model_can_launch(model.get()));
    // An empty file reads as unreadable too.
    write_file(dir / "empty.nes", "");
    launcher_model_set_rom(model.get(), "empty.nes");
    EXPECT_STREQ(model->rom_size_label, "--");
}

TEST_F(LauncherModelTest, Sha1TextsCompareCaseInsensitivelyAtExactlyForty) {
    const std::string rom = ines(1000);
    write_file(dir / "game.nes", rom);
    uint8_t d[20];
    ziz_sha1(reinterpret_cast<const uint8_t*>(rom.data()) + 16, rom.size() - 16, d);
    char hex[41];
    // Each call writes two digits and a terminator that the next call overwrites. The last
    // terminator lands at index 40, hence 41 bytes.
    for (int i = 0; i < 20; ++i) std::snprintf(hex + 2 * i, 3, "%02x", d[i]);
    std::string upper = hex;
    for (char& c : upper) c = char(std::toupper(c));
    // The first forty characters are the right digest, so this entry would pass if the comparison
    // stopped there. The extra character must make it fail.
    const std::string longer = upper + "0";
    const char* upper_list[] = {upper.c_str()};
    const char* long_list[] = {longer.c_str()};
    gi.sha1_count = 1;
    gi.sha1_list = upper_list;
    init("game.nes");
    EXPECT_TRUE(model->sha1_ok);
    // The model's own text is lower case whatever the case of the list entry that matched.
    EXPECT_STREQ(model->rom_sha1_hex, hex);
    gi.sha1_list = long_list;
    init("game.nes");
    EXPECT_FALSE(model->sha1_ok);
}

// Commit does two separate things: it hands the settings back to the caller, and it records the
// ROM in rom.cfg. A failed check holds back the second but not the first.
TEST_F(LauncherModelTest, CommitWritesRomCfgOnlyAfterEveryCheckPassed) {
    const std::string rom = ines(2048);
    write_file(dir / "game.nes", rom);
    const auto good = digest_after(rom, 16);
    std::array<uint8_t, 32> bad = good;
    bad[0] ^= 1;
    PlinthLauncherCSettings out{};

    // A digest that does not match: settings come back, rom.cfg is not written.
    gi.sha256_list = reinterpret_cast<const uint8_t(*)[32]>(bad.data());
    gi.sha256_count = 1;
    settings.volume = 42;
    init("game.nes");
    launcher_model_commit(model.get(), &out);
    EXPECT_EQ(out.volume, 42);
    EXPECT_FALSE(fs::exists(sidecar));

    // A matching digest: the full path, one line.
    gi.sha256_list = reinterpret_cast<const uint8_t(*)[32]>(good.data());
    init("game.nes");
    // The settings output may be null; the ROM path is still written.
    launcher_model_commit(model.get(), nullptr);
    // The ROM was given as a bare name, but the stored line is its full path, so it does not
    // depend on the current directory.
    EXPECT_EQ(read_text(sidecar), (dir / "game.nes").string() + "\n");

    // No digests at all: not verified, yet any ROM that opens is written.
    fs::remove(sidecar);
    gi.sha256_list = nullptr;
    gi.sha256_count = 0;
    write_file(dir / "other.nes", ines(100, 3));
    // The system walks through "sub" before going back up, so this path does not open while the
    // folder is missing, although other.nes itself exists.
    init("./sub/../other.nes");
    EXPECT_FALSE(launcher_model_rom_verified(model.get()));
    EXPECT_FALSE(fs::exists(dir / "sub"));
    launcher_model_commit(model.get(), nullptr);
    EXPECT_EQ(read_text(sidecar), "");  // the path does not open: "sub" is missing
    fs::create_directories(dir / "sub");
    // The same model commits again without a new init. The file is tried at commit time, so
    // creating the folder is enough, and the stored path has "sub/.." folded away.
    launcher_model_commit(model.get(), nullptr);
    EXPECT_EQ(read_text(sidecar), (dir / "other.nes").string() + "\n");

    // Two configured discs never write rom.cfg.
    fs::remove(sidecar);
    // other.nes exists and has passed a commit just above, so the two discs are the reason that
    // nothing is written here.
    const PlinthLauncherCDisc discs[] = {{1, nullptr, "d1.nes"}, {2, nullptr, "d2.nes"}};
    gi.discs = discs;
    gi.disc_count = 2;
    init("other.nes");
    launcher_model_commit(model.get(), nullptr);
    EXPECT_FALSE(fs::exists(sidecar));
}

// An argument that opens is taken first, then the path in rom.cfg, then the one in disc.cfg. A
// candidate that does not open is passed over.
TEST_F(LauncherModelTest, StartingRomFromSideFiles) {
    write_file(dir / "a.nes", ines(64));
    write_file(dir / "b.nes", ines(64, 1));
    // A rom.cfg line naming a missing file is skipped; the next candidate
    // (disc.cfg) is tried. CR LF endings are stripped.
    write_file(sidecar, "missing.nes\r\n");
    write_file(dir / "disc.cfg", "b.nes\r\n");
    init("");
    // The path is kept as it stood in the file, without its line ending and not turned into a full
    // path.
    EXPECT_STREQ(model->rom_path, "b.nes");
    // The argument wins when it opens.
    init("a.nes");
    EXPECT_STREQ(model->rom_path, "a.nes");
    // Nothing qualifies: the argument is taken unchanged.
    fs::remove(dir / "disc.cfg");
    // rom.cfg is still there but names a missing file, so with disc.cfg gone no candidate opens.
    // The argument is kept even though it does not open either, so the player can see what was
    // asked for.
    init("nowhere.nes");
    EXPECT_STREQ(model->rom_path, "nowhere.nes");
    EXPECT_TRUE(model->rom_set);
}

TEST_F(LauncherModelTest, SidecarHelpers) {
    char out[64];
    // The folder is put in front only of relative names. A leading slash or a drive letter makes
    // the name stand on its own.
    EXPECT_EQ(lm_cache_candidate_path("folder", "rom.cfg", out, sizeof out), 1);
    EXPECT_STREQ(out, "folder/rom.cfg");
    EXPECT_EQ(lm_cache_candidate_path("folder", "/abs/rom.cfg", out, sizeof out), 1);
    EXPECT_STREQ(out, "/abs/rom.cfg");
    EXPECT_EQ(lm_cache_candidate_path("folder", "C:rom.cfg", out, sizeof out), 1);
    EXPECT_STREQ(out, "C:rom.cfg");
    EXPECT_EQ(lm_cache_candidate_path(nullptr, "", out, sizeof out), 0);
    // "folder/rom.cfg" needs 14 characters and a terminator. With room for 10 the call reports
    // failure instead of giving a shortened path.
    EXPECT_EQ(lm_cache_candidate_path("folder", "rom.cfg", out, 10), 0);  // does not fit

    lm_write_sidecar_in_dir(dir.string().c_str(), "x.cfg", "value");
    EXPECT_EQ(read_text(dir / "x.cfg"), "value\n");
    // A folder that already ends in a slash works too, and an empty value deletes the side file
    // instead of leaving an empty one.
    lm_write_sidecar_in_dir((dir.string() + "/").c_str(), "x.cfg", "");
    EXPECT_FALSE(fs::exists(dir / "x.cfg"));
}

// The chosen ROM is matched to a disc by file name without its extension, ignoring case, so "GAME
// (DISC 2).bin" selects the second .cue.
TEST_F(LauncherModelTest, DiscSelectionByStem) {
    write_file(dir / "Game (Disc 1).cue", "1");
    write_file(dir / "Game (Disc 2).cue", "2");
    const PlinthLauncherCDisc discs[] = {{0, nullptr, "Game (Disc 1).cue"}, {0, nullptr, "Game (Disc 2).cue"}};
    gi.discs = discs;
    gi.disc_count = 2;
    init("");
    launcher_model_set_rom(model.get(), "GAME (DISC 2).bin");
    EXPECT_EQ(model->disc_selected, 1);
    // The selection counts from 0 and the disc number from 1. Both entries carry number 0, so the
    // position supplies it: index 1 gives disc 2. The label is built the same way because the
    // entry has none.
    EXPECT_EQ(model->settings.disc_number, 2);
    EXPECT_STREQ(launcher_model_disc_label(model.get(), 1), "Disc 2");
    // An index past the end gives empty text, not a null pointer.
    EXPECT_STREQ(launcher_model_disc_label(model.get(), 2), "");
}

// The path of disc 2 is worked out from that of disc 1 by changing the number in both the folder
// and the file name. It replaces "unset.cue", which does not exist.
TEST_F(LauncherModelTest, AutofillSiblingDiscs) {
    fs::create_directories(dir / "Set Disc 1");
    fs::create_directories(dir / "Set Disc 2");
    write_file(dir / "Set Disc 1" / "Game Disc 1.cue", "1");
    write_file(dir / "Set Disc 2" / "Game Disc 2.cue", "2");
    // discs holds a pointer into this string, so it has to stay alive and unchanged for as long as
    // the list is used.
    const std::string first = (dir / "Set Disc 1" / "Game Disc 1.cue").string();
    const PlinthLauncherCDisc discs[] = {{1, nullptr, first.c_str()}, {2, nullptr, "unset.cue"}};
    gi.discs = discs;
    gi.disc_count = 2;
    init("");
    EXPECT_EQ(launcher_model_autofill_sibling_discs(model.get()), 1);
    EXPECT_EQ(std::string(launcher_model_disc_path(model.get(), 1)),
              (dir / "Set Disc 2" / "Game Disc 2.cue").string());
}

// The BIOS verdicts through a scripted check.
struct FakeCheck {
    // The answer says whether the check could run at all; the status carries its verdict. The
    // tests vary the two separately.
    int answer = 1;
    PlinthLauncherCBiosStatus status{};
    int calls = 0;
    std::string last_path, last_rom;
};

// Records the call before answering, so tests can tell which paths were checked and whether a
// check took place. Both paths are stored as std::string, which requires non-null pointers; an
// empty BIOS path has to arrive as empty text.
int fake_verify(void* user, const char* bios, const char* rom, PlinthLauncherCBiosStatus* out) {
    auto* f = static_cast<FakeCheck*>(user);
    ++f->calls;
    f->last_path = bios;
    f->last_rom = rom;
    *out = f->status;
    return f->answer;
}

// Keeps the number of calls and the last pair of paths that the model handed to the persist hook.
struct Persisted {
    int calls = 0;
    std::string rom, bios;
};

void persist(void* user, const char* rom, const char* bios) {
    auto* p = static_cast<Persisted*>(user);
    ++p->calls;
    p->rom = rom;
    p->bios = bios;
}

// Follows one model through a chain of requests, where each step starts from the path the previous
// one left: refused, accepted, repeated, unverifiable and cleared. Their order matters.
TEST_F(LauncherModelTest, BiosRequests) {
    FakeCheck check;
    Persisted persisted;
    gi.bios_offered = 1;
    gi.bios_label = "FDS BIOS";
    gi.bios_verify_ex = fake_verify;
    gi.bios_verify_user = &check;
    gi.no_side_files = 1;
    gi.persist_paths = persist;
    gi.persist_user = &persisted;
    write_file(dir / "disk.fds", ines(100));
    write_file(dir / "bios.rom", std::string(8192, 'b'));

    check.status.ok = 1;  // the empty path: the game locates its BIOS itself
    init("disk.fds");
    EXPECT_TRUE(model->bios_ok);
    EXPECT_STREQ(model->bios_status, "");  // a label hides "Using OpenBIOS."
    EXPECT_EQ(check.last_rom, "disk.fds");

    // A refused file is never stored.
    check.status = {};
    std::strcpy(check.status.message, "wrong size");
    // The path is still empty afterwards and the hook was not called, so a refusal touches neither
    // the settings nor what is persisted.
    launcher_model_request_bios_path(model.get(), "bios.rom");
    EXPECT_TRUE(model->bios_rejected);
    EXPECT_STREQ(model->bios_status, "wrong size");
    EXPECT_STREQ(model->settings.bios_path, "");
    EXPECT_EQ(persisted.calls, 0);

    // An accepted file is stored as a full path and persisted to the hook.
    check.status = {};
    check.status.ok = 1;
    std::strcpy(check.status.message, "good");
    launcher_model_request_bios_path(model.get(), "bios.rom");
    const std::string full = (dir / "bios.rom").string();
    EXPECT_EQ(std::string(model->settings.bios_path), full);
    // The path is made full before the check runs, so the check sees the same text that is stored
    // afterwards.
    EXPECT_EQ(check.last_path, full);
    EXPECT_EQ(persisted.calls, 1);
    EXPECT_EQ(persisted.bios, full);
    EXPECT_FALSE(fs::exists(dir / "bios.cfg"));  // no side files

    // The same file under another letter case changes nothing, no check.
    const int calls = check.calls;
    std::string upper = full;
    for (char& c : upper) c = char(std::toupper(c));
    launcher_model_request_bios_path(model.get(), upper.c_str());
    EXPECT_EQ(check.calls, calls);

    // A check that cannot run leads to the confirmation, as a build would.
    check.answer = 0;
    write_file(dir / "other.rom", "x");
    // The status still says ok from the previous step, so the zero answer alone leads to the
    // failure: a verdict counts only if the check ran.
    launcher_model_request_bios_path(model.get(), "other.rom");
    EXPECT_TRUE(model->bios_confirm_open);
    EXPECT_STREQ(model->bios_status, "BIOS verification failed.");
    // Accepting without any build: the trial is reverted to the committed file.
    launcher_model_bios_confirm_accept(model.get());
    // other.rom was only on trial. Accepting it fails without a build, so the path returns to the
    // last accepted file and nothing stays uncommitted.
    EXPECT_EQ(std::string(model->settings.bios_path), full);
    EXPECT_FALSE(model->bios_uncommitted);

    // An empty request clears the path.
    check.answer = 1;
    launcher_model_request_bios_path(model.get(), "");
    EXPECT_STREQ(model->settings.bios_path, "");
    // Clearing is persisted as well, so the hook receives an empty path in place of the old one.
    EXPECT_EQ(persisted.bios, "");
}

// Each init takes a fresh verdict from the fake, so a change to check.status shows in the model
// only after the next init.
TEST_F(LauncherModelTest, BiosGates) {
    FakeCheck check;
    gi.bios_offered = 1;
    gi.bios_verify_ex = fake_verify;
    gi.bios_verify_user = &check;
    gi.no_side_files = 1;
    write_file(dir / "game.nes", ines(100));

    // not_needed counts as ok whatever ok says, and the BIOS stops applying.
    check.status.not_needed = 1;
    init("game.nes");
    // ok is zero in this status, so the pass comes from not_needed alone.
    EXPECT_TRUE(model->bios_ok);
    EXPECT_FALSE(launcher_model_bios_applies(model.get()));
    EXPECT_TRUE(launcher_model_can_launch(model.get()));

    // A failing check blocks the launch; without a label and with a path,
    // the BIOS blocks play.
    check.status = {};
    // This is set in the settings passed to init, not through a request, because a request would
    // refuse the file and keep the path empty.
    std::strcpy(settings.bios_path, "/nonexistent/bios.rom");
    init("game.nes");
    EXPECT_FALSE(model->bios_ok);
    EXPECT_TRUE(launcher_model_bios_missing(model.get()));
    EXPECT_FALSE(launcher_model_can_launch(model.get()));
    EXPECT_TRUE(launcher_model_bios_blocks_play(model.get()));
    gi.bios_label = "FDS BIOS";
    // Nothing but the label has changed since the init above. With a label the BIOS no longer
    // blocks play, although the check still fails.
    init("game.nes");
    EXPECT_FALSE(launcher_model_bios_blocks_play(model.get()));

    // Without any check: an empty path uses the built-in BIOS, a missing
    // file is reported.
    gi.bios_verify_ex = nullptr;
    // The path is cleared by hand, since init takes whatever the settings hold and the earlier
    // rows left the missing file there.
    settings.bios_path[0] = 0;
    gi.bios_label = nullptr;
    init("game.nes");
    EXPECT_TRUE(model->bios_ok);
    EXPECT_STREQ(model->bios_status, "Using OpenBIOS.");
    std::strcpy(settings.bios_path, "/nonexistent/bios.rom");
    init("game.nes");
    EXPECT_FALSE(model->bios_ok);
    EXPECT_STREQ(model->bios_status, "BIOS file not found.");
}

// Turning the skip on needs a confirmation: the request only opens the question, and the setting
// changes on confirm. Turning it off happens at once.
TEST_F(LauncherModelTest, SkipToggle) {
    init();
    launcher_model_request_skip_toggle(model.get());
    EXPECT_TRUE(model->skip_confirm_open);
    EXPECT_EQ(model->settings.skip_launcher, 0);
    launcher_model_skip_cancel(model.get());
    EXPECT_FALSE(model->skip_confirm_open);
    launcher_model_request_skip_toggle(model.get());
    launcher_model_skip_confirm(model.get());
    EXPECT_EQ(model->settings.skip_launcher, 1);
    EXPECT_FALSE(model->skip_confirm_open);
    launcher_model_request_skip_toggle(model.get());  // on: off without asking
    EXPECT_EQ(model->settings.skip_launcher, 0);
    EXPECT_FALSE(model->skip_confirm_open);
}

// Restoring the game's defaults copies them whole over the live settings
// and brings only rewind and run-ahead back into range; without a defaults
// record nothing is offered and nothing changes.
TEST_F(LauncherModelTest, RestoreDefaults) {
    init();
    EXPECT_FALSE(launcher_model_can_restore_defaults(model.get()));
    launcher_model_request_restore_defaults(model.get());
    EXPECT_FALSE(model->restore_defaults_open);
    // Opened by hand, because the request refuses to do so without a defaults record. That it
    // stays open shows that the restore returns before changing anything.
    model->restore_defaults_open = true;
    model->settings.volume = 77;
    launcher_model_restore_defaults(model.get());
    EXPECT_TRUE(model->restore_defaults_open) << "no defaults: the confirmation stays as it was";
    EXPECT_EQ(model->settings.volume, 77);

    struct Row {
        int depth, interval, run_ahead;
        int want_depth, want_interval, want_run_ahead;
    };
    // Depths and intervals outside the accepted values become 50 and 15, as at initialisation.
    // Run-ahead is clamped to 0..4 instead, so 9 becomes 4 and -3 becomes 0.
    const Row rows[] = {{150, 12, 2, 150, 12, 2}, {70, 30, 9, 50, 15, 4}, {0, 0, -3, 50, 15, 0},
                        {200, 1, 4, 200, 1, 4},   {-50, 4, 0, 50, 4, 0}};
    for (const Row& r : rows) {
        PlinthLauncherCSettings defaults{};
        defaults.volume = 40;
        defaults.window_scale = 3;
        std::strcpy(defaults.player_name, "Default");
        defaults.rewind_depth = r.depth;
        defaults.rewind_interval = r.interval;
        defaults.run_ahead = r.run_ahead;
        // The record lives for one pass of the loop and gi only points at it, so the restore has
        // to happen within the same pass.
        gi.defaults = &defaults;
        settings.volume = 90;
        init();
        ASSERT_TRUE(launcher_model_can_restore_defaults(model.get()));
        // Initialisation keeps the player's own volume of 90; the defaults are merely made
        // available and take effect on restore.
        EXPECT_EQ(model->settings.volume, 90);
        launcher_model_request_restore_defaults(model.get());
        ASSERT_TRUE(model->restore_defaults_open);
        launcher_model_cancel_restore_defaults(model.get());
        EXPECT_FALSE(model->restore_defaults_open);
        EXPECT_EQ(model->settings.volume, 90) << "cancel keeps the settings";

        launcher_model_request_restore_defaults(model.get());
        launcher_model_restore_defaults(model.get());
        EXPECT_FALSE(model->restore_defaults_open);
        EXPECT_EQ(model->settings.volume, 40);
        EXPECT_EQ(model->settings.window_scale, 3);
        EXPECT_STREQ(model->settings.player_name, "Default");
        EXPECT_EQ(model->settings.rewind_depth, r.want_depth) << r.depth;
        EXPECT_EQ(model->settings.rewind_interval, r.want_interval) << r.interval;
        EXPECT_EQ(model->settings.run_ahead, r.want_run_ahead) << r.run_ahead;
    }
    // The last defaults record ended with the loop, so the pointer to it is dropped.
    gi.defaults = nullptr;
}

TEST_F(LauncherModelTest, OpenConfigClampsThePlayer) {
    init();
    // Player numbers run from 0 to 7. One outside that range is moved to the nearer end, so 9
    // opens player 7 and -2 opens player 0.
    for (const auto& [given, want] : {std::pair{3, 3}, {9, 7}, {-2, 0}}) {
        // The view is put back on each pass, so finding the controller view afterwards shows that
        // this call switched it and not an earlier one.
        model->view = LAUNCHER_VIEW_SETTINGS;
        launcher_model_open_config(model.get(), given);
        EXPECT_EQ(model->config_player, want) << given;
        EXPECT_EQ(model->view, LAUNCHER_VIEW_CONTROLLER);
    }
    launcher_model_open_config(nullptr, 1);  // no model: nothing happens
}

}  // namespace
