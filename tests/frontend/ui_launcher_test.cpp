// The hand-over to the launcher: the settings converted both ways with
// the button reordering and the clamps, the shortcut rows of a cartridge
// and a disk image, and the launcher's BIOS check on real files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "files/crc32.h"
#include "frontend/bindings.h"
#include "frontend/settings.h"
#include "frontend/ui_launcher.h"
#include "runtime/fds_bios.h"
#include "support/fds_image.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

TEST(UiLauncher, ShortcutRows) {
    int list[8];
    ASSERT_EQ(ziz_ui_shortcut_list(false, list), 7);
    EXPECT_EQ(list[0], kZizShortcutMenu);
    EXPECT_EQ(list[6], kZizShortcutRewind);
    ASSERT_EQ(ziz_ui_shortcut_list(true, list), 8);
    EXPECT_EQ(list[0], kZizShortcutDisk);
    EXPECT_EQ(list[7], kZizShortcutRewind);
}

TEST(UiLauncher, ConversionBothWays) {
    ZizSettings s;
    ziz_settings_default(&s);
    s.bindings.button[0][kZizButtonUp] = {82, 112};
    s.bindings.button[0][kZizButtonA] = {27, 1};
    s.bindings.button[1][kZizButtonSelect] = {44, 5};
    s.bindings.shortcut[kZizShortcutMenu] = {41, 7};
    s.bindings.shortcut[kZizShortcutDisk] = {60, 9};
    std::strcpy(s.bios, "/bios/disksys.rom");
    std::strcpy(s.bindings.device[1], "0300aaaa");
    s.volume = 33;
    int list[8];
    const int count = ziz_ui_shortcut_list(false, list);
    PlinthLauncherCSettings l{};
    to_launcher(&s, &l, list, count);
    // The launcher's order: Up, Down, Left, Right, A, B, Start, Select.
    EXPECT_EQ(l.key_binds[0][0], 82);
    EXPECT_EQ(l.pad_binds[0][0], 112);
    EXPECT_EQ(l.key_binds[0][4], 27);
    EXPECT_EQ(l.key_binds[1][7], 44);
    EXPECT_EQ(l.shortcut_keys[0], 41);  // the menu shortcut leads for a cartridge
    EXPECT_STREQ(l.bios_path, "/bios/disksys.rom");
    EXPECT_STREQ(l.pad_guid[1], "0300aaaa");
    EXPECT_EQ(l.volume, 33);

    // Binding player 1's Up in the launcher changes ZizBindings' Up, not A.
    l.key_binds[0][0] = 99;
    l.shortcut_keys[6] = 77;  // rewind
    l.window_scale = 12;
    l.fullscreen = -1;
    l.volume = 250;
    l.integer_scale = 5;
    l.player_source[0] = 9;
    l.deadzone[1] = -4;
    ZizSettings back = s;
    from_launcher(&l, &back, list, count);
    EXPECT_EQ(back.bindings.button[0][kZizButtonUp].key, 99);
    EXPECT_EQ(back.bindings.button[0][kZizButtonA].key, 27);
    EXPECT_EQ(back.bindings.shortcut[kZizShortcutRewind].key, 77);
    EXPECT_EQ(back.bindings.shortcut[kZizShortcutDisk].key, 60);  // not a cartridge row: untouched
    EXPECT_EQ(back.window_scale, 8);
    EXPECT_EQ(back.fullscreen, 0);
    EXPECT_EQ(back.volume, 100);
    EXPECT_EQ(back.integer_scale, 1);
    EXPECT_EQ(back.bindings.source[0], 2);
    EXPECT_EQ(back.bindings.deadzone[1], 0);

    // A disk image's rows start with the disk shortcut.
    const int disk = ziz_ui_shortcut_list(true, list);
    PlinthLauncherCSettings d{};
    to_launcher(&s, &d, list, disk);
    EXPECT_EQ(d.shortcut_keys[0], 60);
    EXPECT_EQ(d.shortcut_keys[1], 41);
}

void put(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::string wrong_file(size_t size, uint32_t crc, uint32_t expected) {
    char out[160];
    std::snprintf(out, sizeof out, "Not the FDS BIOS: %zu bytes, CRC %08X (expected 8192 bytes, CRC %08X)", size, crc,
                  expected);
    return out;
}

// The check the launcher calls back while the user picks a BIOS, on real
// files: the stand-in BIOS (made right by its side file, or by the game's
// expected CRC), a wrong file, a missing one, a disk image and a cartridge.
TEST(UiLauncher, BiosCheck) {
    const std::vector<uint8_t>& standin = ziztest::fds_standin_bios();
    ASSERT_EQ(standin.size(), 8192u) << "the stand-in BIOS was not built";
    const fs::path dir = fs::temp_directory_path() / ("ziz_bios_verify_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const uint32_t crc = nes_crc32(0, standin.data(), standin.size());
    const std::string good = (dir / "good.rom").string();   // right by its side file
    const std::string plain = (dir / "plain.bin").string();  // the same bytes, no side file
    const std::string longer = (dir / "long.rom").string();  // the BIOS and one byte more
    const std::string gone = (dir / "gone.rom").string();
    const std::string disk = (dir / "game.fds").string();
    const std::string cart = ZIZ_PROBE_ROM;
    put(good, standin);
    char side[64];
    std::snprintf(side, sizeof side, "crc32 = 0x%08X\n", crc);
    std::ofstream(dir / "good.toml") << side;
    put(plain, standin);
    std::vector<uint8_t> more = standin;
    more.push_back(0);
    put(longer, more);
    put(disk, ziztest::make_fds_program_image(ziztest::FdsFormat::Headered, 0));
    const std::string cart_named_fds = (dir / "cart.fds").string();
    put(cart_named_fds, ziztest::read_file(cart));
    const uint32_t more_crc = nes_crc32(0, more.data(), more.size());
    const std::string wrong = wrong_file(8193, more_crc, kZizFdsStandardBiosCrc32);
    char ok_msg[64];
    std::snprintf(ok_msg, sizeof ok_msg, "FDS BIOS OK (CRC %08X)", crc);
    const std::string from_cli = std::string(ok_msg) + ", from --fds-bios (--fds-bios, this run)";

    struct Case {
        const char* what;
        std::string cli, chosen, image;
        uint32_t crc_override;
        int ok, not_needed;
        std::string message;
    };
    const Case cases[] = {
        {"cartridge: not needed, whatever is chosen", "", gone, cart, 0, 1, 1, ""},
        {"no image yet: not needed", "", "", "", 0, 1, 1, ""},
        {"a cartridge named .fds is still a cartridge", "", "", cart_named_fds, 0, 1, 1, ""},
        {"disk, right file", "", good, disk, 0, 1, 0, ok_msg},
        {"disk, nothing chosen", "", "", disk, 0, 0, 0, "No FDS BIOS selected"},
        {"disk, chosen file gone", "", gone, disk, 0, 0, 0, "The selected file is gone. No FDS BIOS selected"},
        {"disk, wrong file", "", longer, disk, 0, 0, 0, wrong},
        {"disk, the right bytes but no side file", "", plain, disk, 0, 0, 0,
         wrong_file(8192, crc, kZizFdsStandardBiosCrc32)},
        {"the game's CRC: checked even without a disk image", "", plain, "", crc, 1, 0, ok_msg},
        {"the game's CRC decides over the side file", "", longer, cart, crc, 0, 0, wrong_file(8193, more_crc, crc)},
        {"--fds-bios, nothing chosen", good, "", disk, 0, 1, 0, from_cli},
        {"--fds-bios, a right file chosen", good, plain, disk, crc, 1, 0, from_cli},
        {"--fds-bios, a wrong file chosen", good, longer, disk, 0, 0, 0, wrong},
        {"--fds-bios missing, a right file chosen", gone, good, disk, 0, 0, 0,
         "Cannot read --fds-bios " + gone + " (--fds-bios, this run)"},
        {"--fds-bios wrong", longer, "", disk, 0, 0, 0, std::string(wrong) + " (--fds-bios, this run)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZizBiosSources sources;
        sources.cli = c.cli.c_str();
        sources.crc_override = c.crc_override;
        PlinthLauncherCBiosStatus st;
        std::memset(&st, 0x5A, sizeof st);
        ASSERT_EQ(ziz_ui_bios_verify(&sources, c.chosen.c_str(), c.image.c_str(), &st), 1);
        EXPECT_EQ(st.ok, c.ok);
        EXPECT_EQ(st.not_needed, c.not_needed);
        EXPECT_EQ(st.optional, 0);
        EXPECT_EQ(st.needs_build, 0);
        EXPECT_EQ(std::string(st.message), c.message);
    }

    // Without sources nothing is judged, but the record is still cleared.
    PlinthLauncherCBiosStatus st;
    std::memset(&st, 0x5A, sizeof st);
    EXPECT_EQ(ziz_ui_bios_verify(nullptr, good.c_str(), disk.c_str(), &st), 0);
    EXPECT_EQ(st.ok, 0);
    EXPECT_EQ(st.message[0], 0);
    fs::remove_all(dir);
}

}  // namespace
