// The hand-over to the launcher: the settings converted both ways with
// the button reordering and the clamps, the shortcut rows of a cartridge
// and a disk image, and the BIOS check's answer for a cartridge.
#include <gtest/gtest.h>

#include <cstring>

#include "frontend/bindings.h"
#include "frontend/settings.h"
#include "frontend/ui_launcher.h"

namespace {

TEST(UiLauncher, ShortcutRows) {
    int list[8];
    ASSERT_EQ(ziz_ui_shortcut_list(false, list), 7);
    EXPECT_EQ(list[0], ZIZ_SHORTCUT_MENU);
    EXPECT_EQ(list[6], ZIZ_SHORTCUT_REWIND);
    ASSERT_EQ(ziz_ui_shortcut_list(true, list), 8);
    EXPECT_EQ(list[0], ZIZ_SHORTCUT_DISK);
    EXPECT_EQ(list[7], ZIZ_SHORTCUT_REWIND);
}

TEST(UiLauncher, ConversionBothWays) {
    ZizSettings s;
    ziz_settings_default(&s);
    s.bindings.button[0][ZIZ_BUTTON_UP] = {82, 112};
    s.bindings.button[0][ZIZ_BUTTON_A] = {27, 1};
    s.bindings.button[1][ZIZ_BUTTON_SELECT] = {44, 5};
    s.bindings.shortcut[ZIZ_SHORTCUT_MENU] = {41, 7};
    s.bindings.shortcut[ZIZ_SHORTCUT_DISK] = {60, 9};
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
    EXPECT_EQ(back.bindings.button[0][ZIZ_BUTTON_UP].key, 99);
    EXPECT_EQ(back.bindings.button[0][ZIZ_BUTTON_A].key, 27);
    EXPECT_EQ(back.bindings.shortcut[ZIZ_SHORTCUT_REWIND].key, 77);
    EXPECT_EQ(back.bindings.shortcut[ZIZ_SHORTCUT_DISK].key, 60);  // not a cartridge row: untouched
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

TEST(UiLauncher, BiosCheckForACartridge) {
    PlinthLauncherCBiosStatus st;
    std::memset(&st, 0x5A, sizeof st);
    EXPECT_EQ(ziz_ui_bios_verify(nullptr, "", "game.nes", &st), 0);
    EXPECT_EQ(st.ok, 0);  // zeroed even then
    EXPECT_EQ(st.message[0], 0);
    int sources = 0;
    EXPECT_EQ(ziz_ui_bios_verify(&sources, "/nonexistent/bios.rom", "game.nes", &st), 1);
    EXPECT_EQ(st.ok, 1);
    EXPECT_EQ(st.not_needed, 1);
}

}  // namespace
