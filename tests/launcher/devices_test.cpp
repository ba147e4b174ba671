// The launcher's devices on real files in a private folder: the password
// record in a battery save, memory cards and their masks, transfer-pak
// modes, solar trims, the MSU-1 copy beside the ROM, and the battery-save
// import and clear with their backup.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "launcher/binds_glue.h"
#include "launcher/devices.h"
#include "launcher/memcard_format.h"
#include "launcher/model.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

using ziztest::read_text;

void write_file(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

// A fake memory-card check: a file of the card's size starting with "MC"
// is valid; its directory entries whose first byte is 0x51 are in use.
int g_inspect_calls = 0;
int inspect_card(const char* path, uint8_t out[24]) {
    ++g_inspect_calls;
    const std::string card = read_text(path);
    if (card.size() != kMemcardImageSize) return 0;
    out[0] = card.compare(0, 2, "MC") == 0;
    for (int b = 0; b < 15; ++b) out[8 + b] = uint8_t(card[size_t(b + 1) * kMemcardFrameSize]) == 0x51;
    return 1;
}
int inspect_nothing(const char*, uint8_t[24]) { return 0; }

// A fake pak check: a "*.gb" or "*.gbc" cartridge is read, anything else
// refused.
int inspect_pak(const char* cart, const char* save, uint8_t out[152]) {
    const std::string ext = fs::path(cart).extension().string();
    if (ext != ".gb" && ext != ".gbc") return 0;
    TpakCartInfo info{};
    std::snprintf(info.title, sizeof info.title, "%s", fs::path(cart).stem().c_str());
    std::snprintf(info.save_text, sizeof info.save_text, "%s", save ? "own save" : "auto");
    info.colour = 2;
    std::memcpy(out, &info, sizeof info);
    return 1;
}

class Devices : public ::testing::Test {
protected:
    fs::path dir, old_cwd;
    std::unique_ptr<LauncherModel> model = std::make_unique<LauncherModel>();
    LauncherModel* m = model.get();
    PlinthLauncherCGameInfo gi{};
    PlinthLauncherCSettings settings{};
    std::string save;  // the game's battery save

    void SetUp() override {
        old_cwd = fs::current_path();
        dir = fs::temp_directory_path() / ("ziz_launcher_devices_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::current_path(dir);
        save = (dir / "game.sav").string();
        gi.platform = "NINTENDO ENTERTAINMENT SYSTEM";
        gi.rom_sidecar = "rom.cfg";
        gi.players = 1;
        g_inspect_calls = 0;
    }
    void TearDown() override {
        fs::current_path(old_cwd);
        fs::remove_all(dir);
    }
    void init() { launcher_model_init(m, &settings, &gi, ""); }
    // The game keeps its password in the battery save at `offset`.
    void binary_password(int offset, int save_size = 0) {
        gi.save_path = save.c_str();
        gi.password_binary_path = save.c_str();
        gi.password_offset = offset;
        gi.password_save_size = save_size;
        init();
    }
};

std::string record(const std::vector<uint8_t>& digits, uint8_t version, int check_delta) {
    std::string r("ZOVPASS\0", 8);
    r += char(version);
    for (uint8_t d : digits) r += char(d);
    r += char(launcher_password_check(digits.data()) + check_delta);
    return r;
}

const std::vector<uint8_t> kDigits = {1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4};

TEST(PasswordRecord, CheckByteOfKnownDigits) {
    // Worked by hand: h = 0x9A, then XOR each digit, times 33 after all but
    // the last, in 8 bits.
    const uint8_t ones[12] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, eights[12] = {8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8};
    EXPECT_EQ(launcher_password_check(kDigits.data()), 0x56);
    EXPECT_EQ(launcher_password_check(ones), 0x1A);
    EXPECT_EQ(launcher_password_check(eights), 0x5A);
}

// Typed text: written into the save at the offset and shown back, or
// refused with the save left as it was.
TEST_F(Devices, PasswordCommitRoundTripAndRefusals) {
    struct Case {
        const char* typed;
        bool accepted;
    };
    const Case cases[] = {
        {"1234-5678-1234", true},       {" 1234 5678\t1234\r\n", true}, {"123456781234", true},
        {"1234-5678-1239", false},      {"0234-5678-1234", false},      {"1234-5678-123", false},
        {"1234-5678-12341", false},     {"1234_5678-1234", false},      {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        fs::remove(save);
        binary_password(16);
        launcher_model_password_commit(m, c.typed);
        if (!c.accepted) {
            EXPECT_FALSE(fs::exists(save));
            EXPECT_STREQ(m->password_text, "");
            continue;
        }
        EXPECT_STREQ(m->password_text, "1234-5678-1234");
        const std::string file = read_text(save);
        ASSERT_EQ(file.size(), 2048u);  // the default save size
        EXPECT_EQ(file.substr(0, 16), std::string(16, '\0'));
        EXPECT_EQ(file.substr(16, 22), record(kDigits, 1, 0));
        EXPECT_EQ(file.substr(38), std::string(2048 - 38, '\0'));
        // A fresh model reads it back at start.
        binary_password(16);
        EXPECT_STREQ(m->password_text, "1234-5678-1234");
    }
}

// Only a whole, valid record is shown.
TEST_F(Devices, PasswordReloadAcceptsOnlyAValidRecord) {
    struct Case {
        const char* what;
        std::string bytes;
        bool shown;
    };
    std::vector<uint8_t> nine = kDigits;
    nine[5] = 9;
    std::string bad_magic = record(kDigits, 1, 0);
    bad_magic[0] = 'z';
    const Case cases[] = {
        {"valid", record(kDigits, 1, 0), true},
        {"check byte one above", record(kDigits, 1, +1), false},
        {"check byte one below", record(kDigits, 1, -1), false},
        {"version 2", record(kDigits, 2, 0), false},
        {"digit 9 with its own check byte", record(nine, 1, 0), false},
        {"magic", bad_magic, false},
        {"cut short", record(kDigits, 1, 0).substr(0, 21), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(save, std::string(100, 'x') + c.bytes);
        binary_password(100);
        EXPECT_STREQ(m->password_text, c.shown ? "1234-5678-1234" : "");
    }
}

// The save grows to hold the record and never shrinks; what lies around
// the record is kept.
TEST_F(Devices, PasswordSaveGrowth) {
    struct Case {
        int offset, save_size;
        size_t before, after;
    };
    const Case cases[] = {{4096, 0, 0, 4118}, {0, 0, 0, 2048}, {0, 512, 100, 512}, {10, 0, 5000, 5000}, {4096, 0, 3000, 4118}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset << " " << c.save_size << " " << c.before);
        fs::remove(save);
        std::string old;
        for (size_t i = 0; i < c.before; ++i) old += char('a' + i % 26);
        if (c.before) write_file(save, old);
        binary_password(c.offset, c.save_size);
        launcher_model_password_commit(m, "8888-8888-8888");
        EXPECT_STREQ(m->password_text, "8888-8888-8888");
        const std::string file = read_text(save);
        ASSERT_EQ(file.size(), c.after);
        const size_t at = size_t(c.offset);
        EXPECT_EQ(file.substr(0, std::min(at, c.before)), old.substr(0, std::min(at, c.before)));
        if (c.before > at + 22) {
            EXPECT_EQ(file.substr(at + 22, c.before - at - 22), old.substr(at + 22));
        }
        if (c.after > c.before && c.before > at + 22) {
            EXPECT_EQ(file.substr(c.before), std::string(c.after - c.before, '\0'));
        }
        EXPECT_EQ(file.substr(at, 8), std::string("ZOVPASS\0", 8));
    }
}

// A text password file: written as typed with a line end, read back
// without CR or LF; a missing folder writes nothing.
TEST_F(Devices, PasswordTextFile) {
    const std::string path = (dir / "password.txt").string();
    gi.password_text_path = path.c_str();
    gi.password_label = "Code";
    init();
    EXPECT_STREQ(launcher_model_password_label(m), "Code");
    launcher_model_password_commit(m, "ABC-9");
    EXPECT_EQ(read_text(path), "ABC-9\n");
    EXPECT_STREQ(m->password_text, "ABC-9");
    write_file(path, "line one\r\nline two\n");
    launcher_model_password_reload(m);
    EXPECT_STREQ(m->password_text, "line one");

    const std::string missing = (dir / "nowhere" / "password.txt").string();
    gi.password_text_path = missing.c_str();
    init();
    launcher_model_password_commit(m, "ABC-9");
    EXPECT_FALSE(fs::exists(missing));
    EXPECT_STREQ(m->password_text, "");
}

// Memory-card masks: inspected cards show their blocks, new cards and cards
// a callback could not read show none, and without a callback the preview
// masks stand in.
TEST_F(Devices, MemcardBlocksUsed) {
    std::string card(kMemcardImageSize, '\xff');
    plinthui_memcard_format_image(reinterpret_cast<uint8_t*>(card.data()));
    for (int block : {1, 2, 15}) card[size_t(block) * kMemcardFrameSize] = char(0x51);
    write_file(dir / "used.mcr", card);
    write_file(dir / "junk.mcr", "junk");
    struct Case {
        const char* what;
        int (*inspect)(const char*, uint8_t[24]);
        const char* path;
        int slot;
        int mask;
        bool valid;
    };
    const Case cases[] = {
        {"no callback, slot 1", nullptr, "used.mcr", 0, 0x25, false},
        {"no callback, slot 2", nullptr, "used.mcr", 1, 0x09, false},
        {"inspected", inspect_card, "used.mcr", 1, 0x4003, true},
        {"callback refuses", inspect_card, "junk.mcr", 0, 0, false},
        {"callback, no path", inspect_card, "", 0, 0, false},
        {"callback always fails", inspect_nothing, "used.mcr", 1, 0, false},
        {"slot out of range", inspect_card, "used.mcr", 2, 0, false},
        {"negative slot", nullptr, "used.mcr", -1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gi.memcard_inspect = c.inspect;
        init();
        launcher_model_set_memcard_path(m, c.slot, c.path);
        EXPECT_EQ(launcher_model_memcard_blocks_used(m, c.slot), c.mask);
        if (c.slot >= 0 && c.slot < 2) {
            EXPECT_EQ(m->memcard_valid[c.slot], c.valid);
        }
    }
    EXPECT_EQ(launcher_model_memcard_blocks_used(nullptr, 0), 0);
}

// "New" writes a formatted card, keeps its path and inspects it; a folder
// that does not exist leaves the slot as it was.
TEST_F(Devices, NewMemcard) {
    gi.platform = "PLAYSTATION";
    gi.memcard_inspect = inspect_card;
    std::snprintf(settings.memcard_path[1], sizeof settings.memcard_path[1], "old.mcr");
    init();
    const std::string missing = (dir / "nowhere" / "card.mcr").string();
    launcher_model_new_memcard(m, 1, missing.c_str());
    EXPECT_FALSE(fs::exists(missing));
    EXPECT_STREQ(m->settings.memcard_path[1], "old.mcr");
    EXPECT_FALSE(m->memcard_new[1]);

    const std::string path = (dir / "card.mcr").string();
    launcher_model_new_memcard(m, 1, path.c_str());
    EXPECT_EQ(fs::file_size(path), kMemcardImageSize);
    EXPECT_EQ(m->settings.memcard_path[1], path);
    EXPECT_TRUE(m->memcard_new[1] && m->memcard_inspected[1] && m->memcard_valid[1]);
    EXPECT_EQ(launcher_model_memcard_blocks_used(m, 1), 0);
    // Choosing another file ends the card's "new" state.
    launcher_model_set_memcard_path(m, 1, path.c_str());
    EXPECT_FALSE(m->memcard_new[1]);

    // A path the settings cannot hold whole writes nothing.
    fs::path deep = dir;
    while (deep.string().size() < 520) deep /= std::string(100, 'd');
    fs::create_directories(deep);
    const fs::path long_path = deep / "card.mcr";
    launcher_model_new_memcard(m, 0, long_path.c_str());
    EXPECT_FALSE(fs::exists(long_path));
    EXPECT_STREQ(m->settings.memcard_path[0], "");
}

// Init inspects both cards and reloads the password.
TEST_F(Devices, InitInspectsCardsAndReloadsThePassword) {
    write_file(save, record(kDigits, 1, 0));
    std::string card(kMemcardImageSize, '\xff');
    plinthui_memcard_format_image(reinterpret_cast<uint8_t*>(card.data()));
    card[kMemcardFrameSize * 3] = char(0x51);
    write_file(dir / "a.mcr", card);
    std::snprintf(settings.memcard_path[0], sizeof settings.memcard_path[0], "a.mcr");
    gi.memcard_inspect = inspect_card;
    binary_password(0);
    EXPECT_STREQ(m->password_text, "1234-5678-1234");
    EXPECT_TRUE(m->memcard_inspected[0]);
    EXPECT_EQ(launcher_model_memcard_blocks_used(m, 0), 0x4);
    EXPECT_FALSE(m->memcard_inspected[1]);
    EXPECT_EQ(g_inspect_calls, 1);  // slot 2 has no path
}

// Pak modes: automatic counts as on with a cartridge; a toggle writes the
// opposite; clearing returns to automatic; the cartridge is inspected.
TEST_F(Devices, TransferPakModes) {
    gi.platform = "NINTENDO 64";  // one pak port per player
    gi.players = 2;
    gi.pak_inspect = inspect_pak;
    std::snprintf(settings.pak_rom_paths[0], sizeof settings.pak_rom_paths[0], "red.gb");
    init();
    // At start: port 1 inspected from the settings, in automatic mode.
    ASSERT_NE(launcher_model_tpak_info(m, 0), nullptr);
    EXPECT_STREQ(launcher_model_tpak_info(m, 0)->title, "red");
    struct Case {
        const char* what;
        int port;
        int mode;
        const char* cart;
        bool enabled;
    };
    const Case cases[] = {
        {"automatic with a cartridge", 0, 0, "red.gb", true},
        {"automatic without one", 1, 0, "", false},
        {"off with a cartridge", 0, -1, "red.gb", false},
        {"on without one", 1, 1, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m->settings.tpak_mode[c.port] = c.mode;
        std::snprintf(m->settings.pak_rom_paths[c.port], 512, "%s", c.cart);
        EXPECT_EQ(launcher_model_tpak_enabled(m, c.port), c.enabled);
        launcher_model_toggle_tpak(m, c.port);
        EXPECT_EQ(m->settings.tpak_mode[c.port], c.enabled ? -1 : 1);
        EXPECT_EQ(launcher_model_tpak_enabled(m, c.port), !c.enabled);
    }
    // A cartridge turns the pak on and is inspected with its save.
    m->settings.tpak_mode[1] = -1;
    launcher_model_set_tpak_rom(m, 1, "blue.gbc");
    launcher_model_set_tpak_save(m, 1, "blue.sav");
    EXPECT_EQ(m->settings.tpak_mode[1], 1);
    ASSERT_NE(launcher_model_tpak_info(m, 1), nullptr);
    EXPECT_STREQ(launcher_model_tpak_info(m, 1)->save_text, "own save");
    launcher_model_set_tpak_rom(m, 1, "not-a-cart.bin");
    EXPECT_EQ(launcher_model_tpak_info(m, 1), nullptr);
    launcher_model_clear_tpak(m, 1);
    EXPECT_EQ(m->settings.tpak_mode[1], 0);
    EXPECT_STREQ(m->settings.pak_save_paths[1], "");
    EXPECT_FALSE(launcher_model_tpak_enabled(m, 1));
    // Port 3 lies beyond the two players' ports.
    launcher_model_set_tpak_rom(m, 2, "red.gb");
    EXPECT_STREQ(m->settings.pak_rom_paths[2], "");
    EXPECT_FALSE(launcher_model_tpak_enabled(m, 2));
}

TEST_F(Devices, SolarTrimsAndClamps) {
    gi.solar_offered = 1;
    init();
    struct Text {
        const char* in;
        const char* zip;
        const char* country;
    };
    for (const Text& t : {Text{"  12345678901234567  ", "123456789012345", "1234567"}, Text{"\t90210\t", "90210", "90210"},
                          Text{" a b ", "a b", "a b"}, Text{nullptr, "", ""}, Text{" \t ", "", ""}}) {
        SCOPED_TRACE(t.in ? t.in : "(null)");
        launcher_model_set_solar_zip(m, t.in);
        launcher_model_set_solar_country(m, t.in);
        EXPECT_STREQ(m->settings.solar_zip, t.zip);
        EXPECT_STREQ(m->settings.solar_country, t.country);
    }
    struct Number {
        int in, step, sun, source;
    };
    for (const Number& n : {Number{100, 8, 300, 1}, Number{-1, 0, 300, 1}, Number{0, 0, 300, 0}, Number{5, 5, 300, 1},
                            Number{1201, 8, 1200, 1}, Number{900, 8, 900, 1}}) {
        SCOPED_TRACE(n.in);
        launcher_model_set_solar_manual_step(m, n.in);
        launcher_model_set_solar_full_sun(m, n.in);
        launcher_model_set_solar_source(m, n.in);
        EXPECT_EQ(m->settings.solar_manual_step, n.step);
        EXPECT_EQ(m->settings.solar_full_sun, n.sun);
        EXPECT_EQ(m->settings.solar_source, n.source);
    }
    // Not offered: nothing changes.
    gi.solar_offered = 0;
    init();
    launcher_model_set_solar_zip(m, "123");
    launcher_model_set_solar_full_sun(m, 100);
    EXPECT_STREQ(m->settings.solar_zip, "");
    EXPECT_EQ(m->settings.solar_full_sun, 0);
}

TEST(Msu1, TargetPath) {
    struct Case {
        const char* rom;
        const char* target;
    };
    const Case cases[] = {{"dir/Game.sfc", "dir/Game.msu1.sfc"},   {"rom", "rom.msu1"},
                          {"a.b/rom", "a.b/rom.msu1"},              {"dir\\G.x.sfc", "dir\\G.x.msu1.sfc"},
                          {"/abs/path/Game.smc", "/abs/path/Game.msu1.smc"}, {"", ".msu1"}};
    for (const Case& c : cases) {
        char out[kMsu1TargetPathSize];
        EXPECT_TRUE(lm_msu1_target_path(c.rom, out, sizeof out));
        EXPECT_STREQ(out, c.target);
    }
    // A result that does not fit is refused, not cut.
    const std::string long_rom = std::string(590, 'd') + "/Game.sfc";
    char out[kMsu1TargetPathSize] = "x";
    EXPECT_FALSE(lm_msu1_target_path(long_rom.c_str(), out, sizeof out));
    EXPECT_STREQ(out, "");
}

// The patched copy lands beside the ROM and becomes the selected ROM; the
// ROM itself is only read. A bad patch writes nothing.
TEST_F(Devices, Msu1PatchWritesACopyBesideTheRom) {
    std::string rom(64, '\0');
    for (int i = 0; i < 64; ++i) rom[size_t(i)] = char(i);
    write_file(dir / "Game.sfc", rom);
    // One record: 3 bytes "XYZ" at offset 4.
    write_file(dir / "msu1.ips", std::string("PATCH\0\0\x04\0\x03XYZEOF", 16));
    write_file(dir / "bad.ips", "PATCH\0\0");
    gi.platform = "SUPER NINTENDO";
    gi.msu1_offered = 1;
    std::string patch_path;  // the game info points at it
    for (const char* patch : {"bad.ips", "msu1.ips"}) {
        SCOPED_TRACE(patch);
        patch_path = (dir / patch).string();
        gi.msu1_patch_path = patch_path.c_str();
        init();
        launcher_model_set_rom(m, (dir / "Game.sfc").c_str());
        m->msu1_offer = true;  // no digest to verify against in this game info
        testing::internal::CaptureStderr();
        launcher_model_apply_msu1_patch(m);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(read_text(dir / "Game.sfc"), rom);
        if (std::strcmp(patch, "bad.ips") == 0) {
            EXPECT_EQ(err, "launcher: IPS patch failed (" + patch_path + ")\n");
            EXPECT_FALSE(fs::exists(dir / "Game.msu1.sfc"));
            EXPECT_FALSE(m->msu1_done);
            continue;
        }
        const std::string target = (dir / "Game.msu1.sfc").string();
        EXPECT_EQ(err, "launcher: wrote MSU-1 patched ROM: " + target + "\n");
        EXPECT_EQ(read_text(target), rom.substr(0, 4) + "XYZ" + rom.substr(7));
        EXPECT_EQ(std::string(m->rom_path), target);
        EXPECT_TRUE(m->msu1_done);
        EXPECT_FALSE(m->msu1_offer);
        for (const auto& entry : fs::directory_iterator(dir))
            EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
    }
    // Skipping answers the offer without writing.
    init();
    m->msu1_offer = true;
    launcher_model_skip_msu1_patch(m);
    EXPECT_TRUE(m->msu1_done && !m->msu1_offer);
}

// Import and clear keep the replaced save as ".bak", and do nothing when
// that backup cannot be written.
TEST_F(Devices, SramImportAndClearBackUpFirst) {
    gi.save_path = save.c_str();
    init();
    write_file(dir / "other.srm", "NEW");
    const std::string bak = save + ".bak";

    // No save yet: imported, no backup.
    launcher_model_import_sram(m, "other.srm");
    EXPECT_EQ(read_text(save), "NEW");
    EXPECT_FALSE(fs::exists(bak));

    write_file(save, "OLD");
    launcher_model_import_sram(m, "missing.srm");
    EXPECT_EQ(read_text(save), "OLD") << "an unreadable choice changes nothing";
    EXPECT_FALSE(fs::exists(bak));
    launcher_model_import_sram(m, "other.srm");
    EXPECT_EQ(read_text(save), "NEW");
    EXPECT_EQ(read_text(bak), "OLD");

    // Importing the backup swaps the two.
    launcher_model_import_sram(m, bak.c_str());
    EXPECT_EQ(read_text(save), "OLD");
    EXPECT_EQ(read_text(bak), "NEW");

    launcher_model_clear_sram(m);
    EXPECT_FALSE(fs::exists(save));
    EXPECT_EQ(read_text(bak), "OLD");
    launcher_model_clear_sram(m);  // nothing to clear: the backup stays
    EXPECT_EQ(read_text(bak), "OLD");

    // A backup that cannot be written (a folder holds its name) stops both.
    write_file(save, "ONLY COPY");
    fs::remove(bak);
    fs::create_directories(fs::path(bak) / "inside");
    launcher_model_import_sram(m, "other.srm");
    EXPECT_EQ(read_text(save), "ONLY COPY");
    launcher_model_clear_sram(m);
    EXPECT_EQ(read_text(save), "ONLY COPY");
    EXPECT_TRUE(fs::is_directory(bak));

    // A save in a folder that does not exist: nothing is written.
    const std::string missing = (dir / "nowhere" / "game.sav").string();
    gi.save_path = missing.c_str();
    init();
    launcher_model_import_sram(m, "other.srm");
    EXPECT_FALSE(fs::exists(dir / "nowhere"));
    EXPECT_FALSE(launcher_model_sram_present(m));
}

// The multitap shows more than two players only on the PlayStation and
// only while it is on; the stylus toggle writes 1 and -1.
TEST_F(Devices, MultitapPlayersAndStylus) {
    gi.platform = "PLAYSTATION";
    gi.players = 4;
    gi.pad_modes_offered = 1;
    gi.pad_mode_selectable = 1;
    init();
    EXPECT_TRUE(launcher_model_multitap_available(m));
    EXPECT_EQ(launcher_model_visible_player_count(m), 2);
    launcher_model_toggle_multitap(m);
    EXPECT_EQ(launcher_model_visible_player_count(m), 4);
    EXPECT_TRUE(launcher_model_multitap_analog_available(m));
    launcher_model_toggle_multitap_analog(m);
    EXPECT_TRUE(launcher_model_multitap_analog_enabled(m));
    m->config_player = 3;
    launcher_model_toggle_multitap(m);
    EXPECT_EQ(m->config_player, 1);
    EXPECT_EQ(launcher_model_visible_player_count(m), 2);
    EXPECT_FALSE(launcher_model_multitap_analog_enabled(m) && launcher_model_multitap_enabled(m));

    // A fixed analog pad mode rules the analog option out.
    gi.pad_mode_selectable = 0;
    gi.fixed_pad_mode = 2;
    init();
    EXPECT_FALSE(launcher_model_multitap_analog_available(m));

    // Other consoles show every player and have no multitap.
    gi.platform = "SEGA GENESIS";
    init();
    EXPECT_FALSE(launcher_model_multitap_available(m));
    EXPECT_EQ(launcher_model_visible_player_count(m), 4);
    launcher_model_toggle_multitap(m);
    EXPECT_EQ(m->settings.multitap, 0);
    EXPECT_EQ(launcher_model_visible_player_count(nullptr), 1);

    EXPECT_FALSE(launcher_model_virtual_stylus_enabled(m));
    launcher_model_toggle_virtual_stylus(m);
    EXPECT_EQ(m->settings.virtual_stylus, 0) << "not offered";
    gi.stylus_offered = 1;
    init();
    EXPECT_TRUE(launcher_model_virtual_stylus_enabled(m));  // 0 counts as on
    launcher_model_toggle_virtual_stylus(m);
    EXPECT_EQ(m->settings.virtual_stylus, -1);
    launcher_model_toggle_virtual_stylus(m);
    EXPECT_EQ(m->settings.virtual_stylus, 1);
}

// The Zapper's options go to the NES key store and come back from it.
TEST_F(Devices, ZapperOptionsLiveInTheKeyStore) {
    gi.zapper_offered = 1;
    init();
    launcher_binds_load(m, nullptr, "keys.ini");
    ASSERT_TRUE(m->zapper_mouse && m->zapper_crosshair);
    launcher_model_toggle_zapper_crosshair(m);
    EXPECT_FALSE(m->zapper_crosshair);
    const std::string keys = read_text("keys.ini");
    EXPECT_NE(keys.find("mouse = true\n"), std::string::npos) << keys;
    EXPECT_NE(keys.find("crosshair = false\n"), std::string::npos) << keys;
    launcher_model_toggle_zapper_mouse(m);
    init();
    launcher_binds_load(m, nullptr, "keys.ini");
    EXPECT_FALSE(m->zapper_mouse);
    EXPECT_FALSE(m->zapper_crosshair);

    gi.zapper_offered = 0;
    init();
    launcher_binds_load(m, nullptr, "keys.ini");
    launcher_model_toggle_zapper_mouse(m);
    EXPECT_FALSE(m->zapper_mouse);
    EXPECT_NE(read_text("keys.ini").find("mouse = false\n"), std::string::npos);
}

}  // namespace
