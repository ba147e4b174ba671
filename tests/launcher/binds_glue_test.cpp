// The binding glue over the stores: routing by profile, the settings-table
// form of this program, the labels and the config.ini parts it owns.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "launcher/binds_glue.h"
#include "launcher/binds_stores.h"
#include "launcher/model.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;

using ziztest::read_text;

class BindGlue : public ::testing::Test {
protected:
    fs::path old_cwd = fs::current_path();
    fs::path dir = fs::temp_directory_path() / ("ziz_binds_glue_" + std::to_string(::getpid()));
    std::unique_ptr<LauncherModel> model = std::make_unique<LauncherModel>();
    LauncherModel* m = model.get();
    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::current_path(dir);
        m->players = 2;
    }
    void TearDown() override {
        fs::current_path(old_cwd);
        fs::remove_all(dir);
    }
    void use(const LauncherSystemProfile& profile, bool shortcuts) {
        m->profile = &profile;
        m->shortcuts_offered = shortcuts;
    }
    void gamepad(int p, const char* guid, const char* name = "") {
        m->settings.player_source[p] = 2;
        std::strcpy(m->settings.pad_guid[p], guid);
        std::strcpy(m->pad_display_name[p], name);
    }
};

// This program: the NES profile whose game supplies its own shortcut
// bindings. Player bindings live in the settings' tables; keybinds.ini is
// never read, made or changed, neither at load nor by any binding change.
TEST_F(BindGlue, SettingsTableFormNeverTouchesTheNesStore) {
    use(kSystemProfileNes, true);
    ziztest::write_text("config.ini", "[KeyMap]\nturbo = none\nRewind = F6 # mine\n; x\nbogus = Q\n");
    m->defaults_valid = true;
    m->defaults_copy.key_binds[0][4] = 29;
    m->defaults_copy.pad_binds[0][4] = 1;
    launcher_binds_load(m, "config.ini", nullptr);
    EXPECT_STREQ(m->hotkey_labels[0], "Alt+Return");
    EXPECT_STREQ(m->hotkey_labels[4], "(unbound)");
    EXPECT_STREQ(m->hotkey_labels[14], "F6");
    EXPECT_STREQ(m->hotkey_labels[5], "");
    EXPECT_STREQ(m->camera_labels[0], "");

    launcher_binds_set_button(m, 1, 4, 14);            // A on K
    launcher_binds_set_pad_button(m, 1, 5, 1, 2, 0);   // B on SDL button 2
    launcher_binds_set_pad_button(m, 2, 0, 2, 1, -1);  // player 2 Up on left stick up
    EXPECT_EQ(m->settings.key_binds[0][4], 14);
    EXPECT_STREQ(m->key_labels[0][4], "K");
    EXPECT_EQ(m->settings.pad_binds[0][5], 3);
    EXPECT_EQ(m->settings.pad_binds[1][0], 102);
    launcher_binds_set_button(m, 1, 5, 0);  // Backspace unbinds
    EXPECT_EQ(m->settings.key_binds[0][5], 0);
    launcher_binds_set_button_slot(m, 1, 0, 0, 26);  // the other key operations land there too
    launcher_binds_set_button_slot(m, 1, 1, 1, 26);
    launcher_binds_set_field(m, 2, 2, 0, 1, 22);
    EXPECT_EQ(m->settings.key_binds[0][0], 26);
    EXPECT_EQ(m->settings.key_binds[0][1], 0);
    EXPECT_EQ(m->settings.key_binds[1][2], 22);
    launcher_binds_set_button(m, 1, 8, 14);  // beyond the profile's eight buttons
    launcher_binds_set_button(m, 0, 0, 14);
    launcher_binds_set_button(m, 9, 0, 14);
    EXPECT_EQ(m->settings.key_binds[0][8], 0);
    launcher_binds_set_camera(m, 0, 4);
    launcher_binds_reset_camera(m);
    EXPECT_STREQ(m->camera_labels[0], "");
    launcher_binds_reset_player(m, 1);
    EXPECT_EQ(m->settings.key_binds[0][4], 29);
    EXPECT_EQ(m->settings.pad_binds[0][5], 0);
    EXPECT_EQ(m->settings.pad_binds[0][4], 1);
    EXPECT_FALSE(fs::exists("keybinds.ini"));
}

// Without the game's own shortcuts the NES store is the one used.
TEST_F(BindGlue, NesStoreFormRoutesToKeybinds) {
    use(kSystemProfileNes, false);
    launcher_binds_load(m, nullptr, "my_binds.ini");
    EXPECT_TRUE(fs::exists("my_binds.ini"));
    EXPECT_FALSE(fs::exists("config.ini"));
    EXPECT_TRUE(m->zapper_mouse);
    EXPECT_STREQ(m->key_labels[0][4], "Z");
    EXPECT_STREQ(m->key_labels[1][7], "Right Shift");
    EXPECT_STREQ(m->camera_labels[6], "Keypad +");
    launcher_binds_set_button(m, 1, 6, 0);
    EXPECT_NE(read_text("my_binds.ini").find("[player1]\na = Z\nb = X\nselect = \\\nstart = None\n"),
              std::string::npos);
    EXPECT_STREQ(m->key_labels[0][6], "(unbound)");
    launcher_binds_set_camera(m, 11, 44);
    EXPECT_STREQ(m->camera_labels[11], "Space");
    EXPECT_EQ(m->settings.key_binds[0][6], 0);
}

TEST_F(BindGlue, HotkeysAndKeyLabels) {
    use(kSystemProfileNes, true);
    launcher_binds_load(m, "config.ini", nullptr);
    launcher_binds_set_hotkey(m, 0, 0, 0);
    launcher_binds_set_hotkey(m, 3, SDLK_F5, 0x0040 | 0x0002);  // left Ctrl, right Shift
    launcher_binds_set_hotkey(m, 18, SDLK_F5, 0);
    launcher_binds_set_hotkey(m, -1, SDLK_F5, 0);
    EXPECT_EQ(read_text("config.ini"), "[KeyMap]\nFullscreen = None\nPauseDimmed = Ctrl+Shift+F5\n");
    EXPECT_STREQ(m->hotkey_labels[0], "(unbound)");
    EXPECT_STREQ(m->hotkey_labels[3], "Ctrl+Shift+F5");
    // [keymap] in any case; the last line of a key wins; other sections end it.
    ziztest::write_text("config.ini", "[keymap]\nPause = A\nPAUSE = B\n[Other]\nReset = C\n");
    launcher_binds_load(m, "config.ini", nullptr);
    EXPECT_STREQ(m->hotkey_labels[2], "B");
    EXPECT_STREQ(m->hotkey_labels[1], "Ctrl+R");

    char out[32];
    const struct {
        int code;
        const char* label;
    } rows[] = {{514, "Mouse2"}, {0, "(unbound)"}, {518, "(unbound)"}, {-3, "(unbound)"}, {4, "A"}};
    for (const auto& r : rows) {
        scancode_label(r.code, out);
        EXPECT_STREQ(out, r.label) << r.code;
    }
}

TEST_F(BindGlue, SnesOrderListsAndProfiles) {
    use(kSystemProfileSnes, false);
    ziztest::write_text("config.ini", "[GamepadMap]\nControls = DpadUp,DpadDown # old\n");
    launcher_binds_load(m, "config.ini", nullptr);
    EXPECT_TRUE(fs::exists("keybinds.ini")) << "the two-player file in the working folder";
    EXPECT_STREQ(m->pad_labels[0][0], "D-Pad Up");
    EXPECT_STREQ(m->pad_labels[0][4], "B") << "defaults for the positions the list lacks";
    EXPECT_STREQ(m->key_labels[0][4], "X");

    const std::string before = read_text("config.ini");
    launcher_binds_set_pad_button(m, 1, 4, 2, 0, 1);   // axis 0: nothing
    launcher_binds_set_pad_button(m, 1, 4, 2, 5, -1);  // R2 needs the positive side
    launcher_binds_set_pad_button(m, 1, 4, 1, 15, 0);  // no token for button 15
    launcher_binds_set_pad_button(m, 3, 4, 1, 9, 0);
    EXPECT_EQ(read_text("config.ini"), before);
    launcher_binds_set_pad_button(m, 1, 4, 1, 9, 0);  // A on the left shoulder
    EXPECT_STREQ(m->pad_labels[0][4], "L1");
    launcher_binds_set_pad_button(m, 2, 9, 2, 5, 1);  // player 2 R on the right trigger
    EXPECT_STREQ(m->pad_labels[1][9], "R2");
    EXPECT_EQ(read_text("config.ini"),
              "[GamepadMap]\nControls = DpadUp, DpadDown, DpadLeft, DpadRight, Back, Start, Lb, A, Y, X, Lb, Rb\n"
              "ControlsP2 = DpadUp, DpadDown, DpadLeft, DpadRight, Back, Start, B, A, Y, X, Lb, R2\n");
    launcher_binds_reset_player(m, 1);
    EXPECT_NE(read_text("config.ini")
                  .find("Controls = DpadUp, DpadDown, DpadLeft, DpadRight, Back, Start, B, A, Y, X, Lb, Rb\n"),
              std::string::npos);
    launcher_binds_set_button(m, 3, 0, 4);  // the two-player file keeps two players
    EXPECT_EQ(plinthui_keybinds_get_button(1, 8), 82);

    // Controller profiles: save, rename, apply, delete.
    gamepad(0, "abc", "Pad");
    m->settings.deadzone[0] = 130;
    launcher_binds_save_snes_gamepad(m, 1);
    launcher_binds_rename_snes_gamepad(m, 1, "Mine");
    EXPECT_NE(read_text("config.ini")
                  .find("\n[Controller.abc]\nControls = DpadUp, DpadDown, DpadLeft, DpadRight, "
                        "Back, Start, B, A, Y, X, Lb, Rb\nDeadzone = 100\nName = Mine\n"
                        "NameCustom = 1\n"),
              std::string::npos);
    EXPECT_TRUE(launcher_binds_snes_profile_exists(m, 1));
    m->settings.deadzone[0] = 5;
    std::strcpy(m->pad_display_name[0], "x");
    launcher_binds_apply_snes_pad_profile(m, 1);
    EXPECT_EQ(m->settings.deadzone[0], 100);
    EXPECT_STREQ(m->pad_display_name[0], "Mine");
    launcher_binds_delete_snes_gamepad(m, 1);
    EXPECT_FALSE(launcher_binds_snes_profile_exists(m, 1));
    launcher_binds_apply_snes_pad_profile(m, 1);
    EXPECT_EQ(m->settings.deadzone[0], 10);

    // A second controller is given to player 2 when it is on Gamepad
    // without one; player 1's own controller is not taken.
    m->settings.player_source[1] = 2;
    LauncherGamepadInfo pads[2] = {{7, "Pad", "abc", 0, 0}, {9, "Other", "def", 0, 0}};
    launcher_binds_hydrate_snes_pad_names(m, pads, 2);
    EXPECT_STREQ(m->settings.pad_guid[1], "def");
    EXPECT_EQ(m->pad_instance_id[1], 9);
    EXPECT_EQ(m->pad_instance_id[0], 7);
}

TEST_F(BindGlue, PsxControllerNamesAndSync) {
    use(kSystemProfilePsx, false);
    gamepad(0, "12345");
    gamepad(1, "030000005e0400008e02000000007200");
    launcher_binds_load(m, nullptr, "keys/keybinds.ini");
    EXPECT_FALSE(fs::exists("keys")) << "writes to a missing folder fail quietly";
    EXPECT_STREQ(m->pad_display_name[0], "Controller 12345");
    EXPECT_STREQ(m->pad_display_name[1],
                 "Controller \xE2\x80\xA6"
                 "00007200");
    EXPECT_STREQ(m->key_labels[0][6], "X");
    EXPECT_STREQ(m->pad_labels[0][6], "a");

    // Two gamepad players without a GUID and one controller: both get it.
    fs::create_directories("keys");
    gamepad(0, "");
    gamepad(1, "");
    LauncherGamepadInfo pad = {3, "Stick", "aaaa1111", 0, 0};
    launcher_binds_sync_psx_pad_sources(m, &pad, 1);
    EXPECT_STREQ(m->settings.pad_guid[0], "aaaa1111");
    EXPECT_STREQ(m->settings.pad_guid[1], "aaaa1111");
    EXPECT_EQ(m->pad_instance_id[1], 3);
    EXPECT_STREQ(m->pad_display_name[0], "Stick");

    // Bindings land in input.ini beside the key file, by GUID.
    launcher_binds_set_pad_button(m, 1, 0, 1, 11, 0);
    launcher_binds_set_pad_button(m, 1, 6, 1, 3, 0);
    EXPECT_STREQ(m->pad_labels[0][6], "y");
    launcher_binds_prepare_psx_launch(m, &pad, 1);
    const std::string ini = read_text("keys/input.ini");
    EXPECT_NE(ini.find("[gamepads]\naaaa1111 = Stick\n"), std::string::npos);
    EXPECT_NE(ini.find("[mapping.aaaa1111]\ndeadzone  = 0\nname_custom = 0\nup        = dpup\n"), std::string::npos);

    // Deleting the profile puts every player of that controller on the keyboard.
    launcher_binds_delete_psx_gamepad(m, 1);
    EXPECT_EQ(m->settings.player_source[0], 1);
    EXPECT_EQ(m->settings.player_source[1], 1);
    EXPECT_EQ(launcher_binds_psx_known_count(), 0);
}

// N64: keys go to the shared keyboard device; a controller input goes to
// the controller's profile and is mirrored into input.cfg's pad device.
TEST_F(BindGlue, N64RoutesKeysAndMirrorsControllerInputs) {
    use(kSystemProfileN64, false);
    launcher_binds_load(m, nullptr, nullptr);
    EXPECT_FALSE(fs::exists("input.cfg"));
    EXPECT_TRUE(fs::exists("input.ini"));
    EXPECT_STREQ(m->key_labels[0][0], "X");
    EXPECT_STREQ(m->pad_labels[0][0], "a");
    gamepad(0, "g64", "Pad");
    launcher_binds_set_field(m, 1, 0, 0, 1, 4);
    EXPECT_STREQ(m->key_labels[1][0], "A") << "one keyboard device for every player";
    launcher_binds_set_pad_button(m, 1, 2, 2, 5, 1);
    launcher_binds_set_field(m, 1, 3, 0, 0, -1);
    EXPECT_STREQ(m->pad_labels[0][2], "righttrigger+");
    std::string cfg = read_text("input.cfg");
    EXPECT_NE(cfg.find("kb.A.0=key:4\n"), std::string::npos);
    EXPECT_NE(cfg.find("pad.Z.0=axis+:5\n"), std::string::npos);
    EXPECT_EQ(cfg.find("pad.START.0"), std::string::npos) << "unbound on the controller device";
    EXPECT_NE(read_text("input.ini").find("[mapping.g64]\n"), std::string::npos);
    launcher_binds_reset_player(m, 1);
    EXPECT_NE(read_text("input.cfg").find("pad.START.0=button:6\n"), std::string::npos);
    EXPECT_STREQ(m->pad_labels[0][2], "lefttrigger+");
    launcher_binds_reset_player(m, 2);
    EXPECT_NE(read_text("input.cfg").find("kb.A.0=key:27\n"), std::string::npos);
}

// The PSX and N64 profiles label each button after the store input of the
// same index: a label finds the store's default key and controller input
// of the input it names.
TEST_F(BindGlue, ButtonLabelsNameTheirStoresInputs) {
    struct Row {
        const LauncherSystemProfile* profile;
        const char* label;
        const char *key, *pad;  // the store's defaults for that input
    };
    const Row rows[] = {
        {&kSystemProfilePsx, "Triangle", "A", "y"},
        {&kSystemProfilePsx, "Cross", "X", "a"},
        {&kSystemProfilePsx, "Square", "Z", "x"},
        {&kSystemProfilePsx, "L2", "E", "lefttrigger"},
        {&kSystemProfilePsx, "R1", "W", "rightshoulder"},
        {&kSystemProfilePsx, "L3", "T", "leftstick"},
        {&kSystemProfilePsx, "Select", "Right Shift", "back"},
        {&kSystemProfilePsx, "RStick Left", "(unbound)", "rightx-"},
        {&kSystemProfileN64, "Start", "Return", "start"},
        {&kSystemProfileN64, "D-Up", "Up", "dpup"},
        {&kSystemProfileN64, "L", "Q", "leftshoulder"},
        {&kSystemProfileN64, "C-Up", "I", "righty-"},
        {&kSystemProfileN64, "C-Right", "L", "rightx+"},
        {&kSystemProfileN64, "Stick Left", "A", "leftx-"},
    };
    for (const Row& r : rows) {
        use(*r.profile, false);
        gamepad(0, "g1");
        launcher_binds_load(m, nullptr, nullptr);
        int b = 0;
        while (b < r.profile->button_count && std::strcmp(r.profile->buttons[b].label, r.label) != 0) ++b;
        ASSERT_LT(b, r.profile->button_count) << r.label;
        EXPECT_STREQ(m->key_labels[0][b], r.key) << r.profile->id << " " << r.label;
        EXPECT_STREQ(m->pad_labels[0][b], r.pad) << r.profile->id << " " << r.label;
    }
}

TEST_F(BindGlue, GenesisAndGameBoyStores) {
    use(kSystemProfileGenesis, false);
    launcher_binds_load(m, nullptr, nullptr);
    EXPECT_STREQ(m->key_labels[1][0], "I");
    EXPECT_STREQ(m->pad_labels[0][0], "dpup");
    launcher_binds_set_pad_button(m, 1, 4, 2, 2, -1);
    EXPECT_STREQ(m->pad_labels[0][4], "rightx-");
    launcher_binds_set_button(m, 3, 0, 4);
    launcher_binds_set_pad_button(m, 3, 0, 1, 0, 0);
    EXPECT_EQ(read_text("settings.ini").find("[input.p3]"), std::string::npos);
    EXPECT_NE(read_text("settings.ini").find("pad.A = axis:2:-\n"), std::string::npos);

    use(kSystemProfileGb, false);
    launcher_binds_load(m, nullptr, nullptr);
    launcher_binds_set_button(m, 1, 2, 82);  // Left on the Up arrow
    EXPECT_STREQ(m->key_labels[0][0], "(unbound)");
    EXPECT_STREQ(m->key_labels[0][2], "Up");
    EXPECT_STREQ(m->alt_key_labels[0][2], "A");
    launcher_binds_set_button(m, 2, 0, 4);
    EXPECT_EQ(read_text("runtime_prefs.ini").find("keyboard.up.0=key:4"), std::string::npos);
}

}  // namespace
