// The consoles' binding stores on real files in a private folder: new files
// against golden copies, load rules from small fixtures, and the exact
// bytes each change leaves behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "launcher/binds_stores.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;

using ziztest::read_text;

// BINDS_GOLDEN_DIR is joined with the name at each call, after SetUp has moved the working folder.
// A relative value would therefore be looked up inside the test's private folder and not in the
// source tree, so it has to be absolute.
std::string golden(const char* name) { return read_text(fs::path(BINDS_GOLDEN_DIR) / name); }

// Every test runs in a fresh folder of its own, which is also the working
// folder, since several stores default to a file there.
class BindStore : public ::testing::Test {
protected:
    // Read while the fixture object is built, which GoogleTest does anew for each test before
    // SetUp runs, so it still holds the folder from before the change.
    fs::path old_cwd = fs::current_path();
    // The process id keeps test programs running side by side apart. Tests inside one process
    // share the name, which is why both SetUp and TearDown clear the folder.
    fs::path dir = fs::temp_directory_path() / ("ziz_binds_" + std::to_string(::getpid()));
    // Leftovers go first: a crashed run may have left files under a reused process id, and many
    // tests depend on a store finding no file. The folder has to exist before it can become the
    // working folder.
    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::current_path(dir);
    }
    // The process steps out before the folder is deleted. Deleting the working folder would make
    // the next fixture's fs::current_path() fail, since its old_cwd would have nothing to read.
    void TearDown() override {
        fs::current_path(old_cwd);
        fs::remove_all(dir);
    }
    // Names are relative, so the text lands in the private folder and a store given the same name
    // finds it there.
    static void write(const char* name, const std::string& text) { ziztest::write_text(name, text); }
    // A path whose folder does not exist: every write to it fails.
    static constexpr const char* kUnwritable = "no/such/folder/file.ini";
};

// --- Gamepad binding store -------------------------------------------------------

TEST_F(BindStore, PadStoreNewFileThenProfileThenBlankLinesDropped) {
    // Neither path exists yet, so what init writes is the complete seed file and can be compared
    // byte for byte with the golden copy.
    pui_psx_pad_binds_init("input.ini");
    EXPECT_EQ(read_text("input.ini"), golden("psx_input_new.ini"));
    pui_snes_pad_binds_init("snes.ini");
    EXPECT_EQ(read_text("snes.ini"), golden("snes_input_new.ini"));

    // A profile is made from the defaults; the rewrite keeps the seed's
    // lines (the PSX runtime's [controller] too) without its blank lines.
    pui_psx_pad_binds_set("input.ini", "03abc", 6, 1, 3, 0);  // cross -> SDL button 3 "y"
    // The set above has already made the profile for this GUID; remember adds the name that the
    // lookup at the end of the test reads back.
    pui_psx_pad_binds_remember("input.ini", "03abc", "Pad One", -1);
    EXPECT_EQ(read_text("input.ini"), golden("psx_input_profile.ini"));

    // Loading it again changes nothing and writes nothing.
    const auto stamp = fs::last_write_time("input.ini");
    pui_psx_pad_binds_init("input.ini");
    EXPECT_EQ(fs::last_write_time("input.ini"), stamp);
    char out[48];
    pui_psx_pad_binds_label("input.ini", "03abc", 6, out, sizeof out);
    EXPECT_STREQ(out, "y");
    pui_psx_pad_binds_name("input.ini", "03abc", out, sizeof out);
    EXPECT_STREQ(out, "Pad One");
}

TEST_F(BindStore, PadStoreLoadRules) {
    // Values: "Disabled" is unbound, only the first source counts, a
    // direction holding another direction's default while that one still
    // holds it is repaired; other duplicates stay.
    write("input.ini",
          "ls_up = lefty-\n[mapping]\ncross = Disabled\nup = dpup, leftx-\nleft = dpright\n"
          "[mapping.ABC]\nname = First\nname = Second\ndeadzone = 250\n[gamepads]\nFFF = Pad\n");
    // The repair, traced: left holds dpright, which is right's default. The file has no line for
    // right, so right still holds dpright too, and left goes back to dpleft.
    pui_psx_pad_binds_init("input.ini");
    char out[48];
    pui_psx_pad_binds_label("input.ini", "", 6, out, sizeof out);
    EXPECT_STREQ(out, "a") << "unbound in [mapping] falls back to the built-in source";
    pui_psx_pad_binds_label("input.ini", "", 2, out, sizeof out);
    EXPECT_STREQ(out, "dpleft") << "left = dpright repaired";
    const std::string text = read_text("input.ini");
    // Rewritten rows pad the key to nine characters before " = ". "Disabled" comes back as none,
    // and the second source of "dpup, leftx-" is gone from the file.
    EXPECT_NE(text.find("cross     = none\n"), std::string::npos);
    EXPECT_NE(text.find("up        = dpup\n"), std::string::npos);
    EXPECT_NE(text.find("left      = dpleft\n"), std::string::npos) << "the repair rewrites at load";

    // GUIDs from section names are lowered: "ABC" is another controller.
    pui_psx_pad_binds_name("input.ini", "abc", out, sizeof out);
    // Of two name lines in one section the first is kept.
    EXPECT_STREQ(out, "First");
    // 250 is held to the upper limit of 100. The upper-case "ABC" in the next check has no profile
    // and gets the PSX default of 10; asking for it does not add one, as the count below stays at
    // 2.
    EXPECT_EQ(pui_psx_pad_binds_deadzone("input.ini", "abc"), 100);
    EXPECT_EQ(pui_psx_pad_binds_deadzone("input.ini", "ABC"), 10);
    pui_psx_pad_binds_name("input.ini", "fff", out, sizeof out);
    EXPECT_STREQ(out, "Pad");
    // One controller comes from the [mapping.ABC] section and one from the FFF line in [gamepads];
    // both are filed under lower-case GUIDs.
    EXPECT_EQ(pui_psx_pad_binds_known_count("input.ini"), 2);
    // GUIDs passed by a caller are taken as they are. "ABC" therefore becomes a third controller
    // next to "abc".
    pui_psx_pad_binds_rename("input.ini", "ABC", "Upper");
    EXPECT_EQ(pui_psx_pad_binds_known_count("input.ini"), 3);

    // A line longer than 255 characters is read in pieces: the tail of an
    // over-long comment is a line of its own.
    write("input.ini", "ls_up = x\n[mapping]\n;" + std::string(254, 'c') + "cross = b\n");
    pui_psx_pad_binds_init("input.ini");
    pui_psx_pad_binds_label("input.ini", "", 6, out, sizeof out);
    EXPECT_STREQ(out, "b");

    // 'up = dpdown' stays while down does not hold dpdown.
    write("input.ini", "ls_up = x\n[mapping]\nup = dpdown\ndown = a\n");
    pui_psx_pad_binds_init("input.ini");
    pui_psx_pad_binds_label("input.ini", "", 0, out, sizeof out);
    EXPECT_STREQ(out, "dpdown");
}

TEST_F(BindStore, PadStoreLegacyRewriteOnlyForPsx) {
    // Both stores get the same short file, which names a single button.
    const std::string old = "[mapping]\nup = dpup\n";
    write("psx.ini", old);
    write("snes.ini", old);
    pui_psx_pad_binds_init("psx.ini");
    pui_snes_pad_binds_init("snes.ini");
    // rs_right does not occur in the old text, so finding it shows that the PSX store filled in
    // the missing rows. The SNES file has to match the old bytes exactly.
    EXPECT_NE(read_text("psx.ini").find("rs_right  = rightx+\n"), std::string::npos);
    EXPECT_EQ(read_text("snes.ini"), old);
}

TEST_F(BindStore, PadStoreProfilesLimitsAndNames) {
    pui_n64_pad_binds_init("input.ini");
    // Unbinding shows the default mapping's source again.
    pui_n64_pad_binds_set("input.ini", "g1", 0, 1, 2, 0);
    char out[48];
    pui_n64_pad_binds_source("input.ini", "g1", 0, out, sizeof out);
    EXPECT_STREQ(out, "x");
    pui_n64_pad_binds_set("input.ini", "g1", 0, 0, 0, 0);
    // The file records the unbinding as none even though the lookup that follows answers "a". The
    // fallback happens when a source is asked for and is not written into the profile.
    EXPECT_NE(read_text("input.ini").find("[mapping.g1]\ndeadzone    = 15\nname_custom = 0\na           = none\n"),
              std::string::npos);
    pui_n64_pad_binds_source("input.ini", "g1", 0, out, sizeof out);
    EXPECT_STREQ(out, "a");
    pui_n64_pad_binds_set("input.ini", "g1", 10, 2, 3, -1);
    pui_n64_pad_binds_source("input.ini", "g1", 10, out, sizeof out);
    EXPECT_STREQ(out, "righty-");

    // Names of remembered controllers.
    pui_n64_pad_binds_remember("input.ini", "030000005e040000", "Gamepad", -1);
    pui_n64_pad_binds_remember("input.ini", "abcdef", nullptr, 40);
    char guid[40], name[64];
    ASSERT_TRUE(pui_n64_pad_binds_known_at("input.ini", 1, guid, sizeof guid, name, sizeof name));
    // The literal is split because a hex escape takes in as many hex digits as follow: joined,
    // \xA6 would swallow the "5e" after it. The three bytes are the ellipsis in UTF-8.
    EXPECT_STREQ(name,
                 "Controller \xE2\x80\xA6"
                 "5e040000");
    ASSERT_TRUE(pui_n64_pad_binds_known_at("input.ini", 2, guid, sizeof guid, name, sizeof name));
    EXPECT_STREQ(name, "Controller");
    // The last argument of remember is the deadzone; 40 was passed for this controller above.
    EXPECT_EQ(pui_n64_pad_binds_deadzone("input.ini", "abcdef"), 40);
    EXPECT_FALSE(pui_n64_pad_binds_known_at("input.ini", 3, guid, sizeof guid, name, sizeof name));
    EXPECT_FALSE(pui_n64_pad_binds_known_at("input.ini", -1, guid, sizeof guid, name, sizeof name));

    // A user's name survives remember; a delete frees the slot.
    pui_n64_pad_binds_rename("input.ini", "abcdef", "Mine");
    pui_n64_pad_binds_remember("input.ini", "abcdef", "Other", -1);
    pui_n64_pad_binds_name("input.ini", "abcdef", name, sizeof name);
    EXPECT_STREQ(name, "Mine");
    EXPECT_TRUE(pui_n64_pad_binds_name_is_custom("input.ini", "abcdef"));
    pui_n64_pad_binds_delete("input.ini", "abcdef");
    EXPECT_EQ(pui_n64_pad_binds_known_count("input.ini"), 2);

    // Long GUIDs and names are cut; the seventeenth controller gets nothing.
    const std::string long_guid(50, 'g');
    // After the delete two controllers are left, so this one lands at index 2. The cuts to 39 and
    // 63 characters equal what guid[40] and name[64] hold with their terminators. The deadzone of
    // -5 reads back as 15, the value new N64 profiles get.
    pui_n64_pad_binds_save_profile("input.ini", long_guid.c_str(), std::string(80, 'n').c_str(), 1, -5);
    ASSERT_TRUE(pui_n64_pad_binds_known_at("input.ini", 2, guid, sizeof guid, name, sizeof name));
    EXPECT_EQ(std::string(guid), long_guid.substr(0, 39));
    EXPECT_EQ(std::string(name), std::string(63, 'n'));
    EXPECT_EQ(pui_n64_pad_binds_deadzone("input.ini", long_guid.c_str()), 15);
    // Three controllers are known at this point; i runs from 3 to 15 and adds thirteen, which
    // fills the list at 16.
    for (int i = 3; i < 16; ++i) pui_n64_pad_binds_rename("input.ini", ("p" + std::to_string(i)).c_str(), "x");
    EXPECT_EQ(pui_n64_pad_binds_known_count("input.ini"), 16);
    // Taken when the list is full, so that both the rename and the set for a further controller
    // can be shown to leave the file's bytes alone.
    const std::string full = read_text("input.ini");
    pui_n64_pad_binds_rename("input.ini", "seventeen", "x");
    pui_n64_pad_binds_set("input.ini", "seventeen", 0, 1, 1, 0);
    EXPECT_EQ(pui_n64_pad_binds_known_count("input.ini"), 16);
    EXPECT_EQ(read_text("input.ini"), full);

    // Out-of-range buttons.
    pui_n64_pad_binds_source("input.ini", "g1", 18, out, sizeof out);
    EXPECT_STREQ(out, "(unbound)");
    pui_n64_pad_binds_source("input.ini", "g1", -1, out, sizeof out);
    EXPECT_STREQ(out, "(unbound)");
}

TEST_F(BindStore, PadStoreSiblingPathsAndTokens) {
    char out[64];
    // The folder part ends at the last separator of either kind and keeps its own spelling, mixed
    // slashes included. A null path counts as having no folder.
    const struct {
        const char* path;
        const char* want;
    } rows[] = {{"a/b\\keys.ini", "a/b\\input.ini"},
                {"a\\b/keys.ini", "a\\b/input.ini"},
                {"keys.ini", "input.ini"},
                {nullptr, "input.ini"}};
    for (const auto& r : rows) {
        pui_pad_binds_sibling_path(r.path, "input.ini", out, sizeof out);
        EXPECT_STREQ(out, r.want);
    }
    // An empty file name gives an empty result and not the bare folder "a/".
    pui_pad_binds_sibling_path("a/b", "", out, sizeof out);
    EXPECT_STREQ(out, "");
    EXPECT_STREQ(pui_snes_pad_binds_legacy_token("lb"), "leftshoulder");
    EXPECT_EQ(pui_snes_pad_binds_legacy_token("Paddle1"), nullptr);
    EXPECT_EQ(pui_snes_pad_binds_index_from_ui(10), 5);
    EXPECT_EQ(pui_snes_pad_binds_index_from_ui(-1), -1);
}

// Four specs fill the pool; a fifth is refused with a message.
TEST_F(BindStore, PadStorePoolRefusesAFifthSpec) {
    static const char* const keys[] = {"k"};
    static const char* const binds[] = {"a"};
    // extra2 copies extra1 field by field but is another object. It is still refused a place once
    // the pool is full, so stores are told apart by the spec's address and not by its contents.
    static const PuiPadBindSpec extra1 = {keys, binds, 1, 0, 0, 10, 0, "", nullptr};
    static const PuiPadBindSpec extra2 = extra1;
    pui_psx_pad_binds_init("a.ini");
    pui_snes_pad_binds_init("b.ini");
    pui_n64_pad_binds_init("e.ini");
    pui_pad_binds_init(&extra1, "c.ini");
    // Capturing starts after the fourth init, so the text can come from the refused one alone.
    // That init must not create its file either, while c.ini shows that the fourth spec still got
    // a store.
    testing::internal::CaptureStderr();
    pui_pad_binds_init(&extra2, "d.ini");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[pad_binds] no free store for spec"), std::string::npos);
    EXPECT_NE(err.find("raise PUI_PAD_MAX_STORES"), std::string::npos);
    EXPECT_FALSE(fs::exists("d.ini"));
    EXPECT_TRUE(fs::exists("c.ini"));
    // The key column of a spec without width is at least 11.
    EXPECT_NE(read_text("c.ini").find("[mapping]\nk           = a\n"), std::string::npos);
}

// --- NES key store ---------------------------------------------------------------------

TEST_F(BindStore, NesNewFileAndInPlaceEdits) {
    // A null path means keybinds.ini in the working folder; later calls mix null and the written
    // name and reach the same store.
    pui_nes_binds_init(nullptr);
    EXPECT_EQ(pui_nes_binds_get(nullptr, 0, 4), 29);
    EXPECT_EQ(read_text("keybinds.ini"), golden("nes_new.ini"));

    pui_nes_binds_set("keybinds.ini", 0, 6, 0);
    // Index 2 is player 3, whose defaults are unbound in every row. The new file had no section
    // for that player, so a complete one is added at the end.
    pui_nes_binds_reset("keybinds.ini", 2);
    std::string want = golden("nes_new.ini");
    // "start = Return" is 14 characters long, and find stops at the first match, player 1's row.
    // The rest of the golden text has to survive the edit unchanged.
    want.replace(want.find("start = Return"), 14, "start = None");
    want +=
        "[player3]\nup = None\ndown = None\nleft = None\nright = None\na = None\nb = None\nstart = None\n"
        "select = None\n";
    EXPECT_EQ(read_text("keybinds.ini"), want);
    EXPECT_EQ(pui_nes_binds_get(nullptr, 0, 6), 0);
    // Players run from 0 to 3 and buttons from 0 to 7; one past either end answers 0, the same as
    // an unbound key.
    EXPECT_EQ(pui_nes_binds_get(nullptr, 4, 0), 0);
    EXPECT_EQ(pui_nes_binds_get(nullptr, 0, 8), 0);
}

TEST_F(BindStore, NesLoadRules) {
    // Section names must match in case, while the key "A" and the value "enter" are accepted in
    // other spellings. "Yes" turns the mouse on, "on" leaves the crosshair at 0, and the unknown
    // key bogus is passed over.
    write("keybinds.ini",
          "[Player1]\nup = W\n[player1]\nselect = None\nstart = enter\nA = K\nbogus = Q\n[zapper]\nmouse = Yes\n"
          "crosshair = on\n[gamepad1]\nup = dpdown\n");
    pui_nes_binds_init("keybinds.ini");
    EXPECT_EQ(pui_nes_binds_get("keybinds.ini", 0, 0), 82) << "[Player1] is not a player section";
    EXPECT_EQ(pui_nes_binds_get("keybinds.ini", 0, 7), 0);
    EXPECT_EQ(pui_nes_binds_get("keybinds.ini", 0, 6), 40);
    EXPECT_EQ(pui_nes_binds_get("keybinds.ini", 0, 4), 14);
    // Started at -1, a value neither flag takes, so a getter that fails to write would show.
    int mouse = -1, crosshair = -1;
    pui_nes_zapper_get("keybinds.ini", &mouse, &crosshair);
    EXPECT_EQ(mouse, 1);
    EXPECT_EQ(crosshair, 0);
    // The camera keys the file lacked were added with their defaults.
    const std::string text = read_text("keybinds.ini");
    EXPECT_NE(text.find("up = dpdown\n\n[camera]\nlook_up = Keypad 8\n"), std::string::npos);
    EXPECT_NE(text.find("toggle = Keypad 0\n"), std::string::npos);
    // Index 11 is the last camera key, toggle, and 98 is SDL's scancode for Keypad 0. Index 12 is
    // past the end and answers 0.
    EXPECT_EQ(pui_nes_camera_bind_get("keybinds.ini", 11), 98);
    EXPECT_EQ(pui_nes_camera_bind_get("keybinds.ini", 12), 0);

    // Any value other than 0 counts as true, here 5. The existing lines are changed where they
    // stand, and "Yes" and "on" give way to false and true.
    pui_nes_zapper_set("keybinds.ini", 0, 5);
    EXPECT_NE(read_text("keybinds.ini").find("[zapper]\nmouse = false\ncrosshair = true\n"), std::string::npos);
}

// --- PSX key store ---------------------------------------------------------------------

TEST_F(BindStore, PsxNewFileAndSlots) {
    pui_psx_binds_init("keybinds.ini");
    EXPECT_EQ(read_text("keybinds.ini"), golden("psx_keys_new.ini"));

    pui_psx_binds_set_slot("keybinds.ini", 0, 4, 1, 4);  // triangle's second key = its primary A
    // One key cannot sit in both slots of a row, so moving A to the second slot empties the first
    // and the row is saved as "None, A".
    EXPECT_EQ(pui_psx_binds_get_slot("keybinds.ini", 0, 4, 0), 0);
    EXPECT_EQ(pui_psx_binds_get_slot("keybinds.ini", 0, 4, 1), 4);
    pui_psx_binds_set_slot("keybinds.ini", 0, 6, 1, 90);  // cross: X, Keypad 2
    pui_psx_binds_set("keybinds.ini", 0, 8, 516);         // l1: Mouse4
    std::string want = golden("psx_keys_new.ini");
    // Each replaced piece is 13 characters: the key padded to nine, " = " and one letter. As find
    // takes the first match, player 1's rows are the ones edited.
    want.replace(want.find("triangle  = A"), 13, "triangle  = None, A");
    want.replace(want.find("cross     = X"), 13, "cross     = X, Keypad 2");
    want.replace(want.find("l1        = Q"), 13, "l1        = Mouse4");
    EXPECT_EQ(read_text("keybinds.ini"), want);

    // Read back the same way.
    pui_psx_binds_init("keybinds.ini");
    EXPECT_EQ(pui_psx_binds_get_slot("keybinds.ini", 0, 6, 1), 90);
    EXPECT_EQ(pui_psx_binds_get("keybinds.ini", 0, 8), 516);
    EXPECT_EQ(pui_psx_binds_get("keybinds.ini", 5, 0), 0);
    // Player 5 does not exist; the set must neither change a binding nor touch the file.
    pui_psx_binds_set("keybinds.ini", 5, 0, 4);
    EXPECT_EQ(read_text("keybinds.ini"), want);
    pui_psx_binds_save("keybinds.ini");
    EXPECT_EQ(read_text("keybinds.ini"), want) << "loaded and saved unchanged";
}

TEST_F(BindStore, PsxLoadRules) {
    // Player 2 gets each of the 24 rows as None, the case in which the loader takes the section
    // for empty and uses defaults.
    std::string none_p2 = "[player2]\n";
    for (const char* k : {"up",    "down",    "left",    "right",    "triangle", "circle",  "cross",   "square",
                          "l1",    "l2",      "r1",      "r2",       "l3",       "r3",      "start",   "select",
                          "ls_up", "ls_down", "ls_left", "ls_right", "rs_up",    "rs_down", "rs_left", "rs_right"})
        none_p2 += std::string(k) + " = None\n";
    const std::string file = "[player1]\nstart = rmb\nsquare = lmb, mouse3\n" + none_p2 + "[player7]\nup = W\n";
    write("keybinds.ini", file);
    pui_psx_binds_init("keybinds.ini");
    // Mouse buttons are stored as 512 plus SDL's button number, above the keyboard's scancodes:
    // rmb and mouse3 are both button 3, so 515, and Mouse4 is 516.
    EXPECT_EQ(pui_psx_binds_get("keybinds.ini", 0, 14), 515);
    EXPECT_EQ(pui_psx_binds_get_slot("keybinds.ini", 0, 7, 1), 515);
    EXPECT_EQ(pui_psx_binds_get("keybinds.ini", 1, 0), 82) << "an all-unbound player gets the defaults";
    EXPECT_EQ(read_text("keybinds.ini"), file) << "a PSX file is not rewritten at load";

    // A file with no PSX input is replaced by the defaults.
    write("keybinds.ini", "[player1]\nup = W\n");
    pui_psx_binds_init("keybinds.ini");
    // W would be 26. Getting 82, the Up arrow, shows that the file's one line was thrown away with
    // the rest.
    EXPECT_EQ(pui_psx_binds_get("keybinds.ini", 0, 0), 82);
    EXPECT_EQ(read_text("keybinds.ini"), golden("psx_keys_new.ini"));
}

// --- N64 store -------------------------------------------------------------------------

TEST_F(BindStore, N64FileAndLoadRules) {
    pui_n64_binds_init("input.cfg");
    EXPECT_FALSE(fs::exists("input.cfg")) << "no file is made at load";
    pui_n64_binds_set("input.cfg", 0, 0, 0, 1, 4);
    EXPECT_EQ(read_text("input.cfg"), golden("n64_first_set.cfg"));

    // The kb.A and kb.B lines each break one rule: blanks around '=', a slot other than 0 or 1, a
    // lower-case input name, a missing slot number. So A keeps its default 27 and B its default
    // 29.
    write("input.cfg",
          "# c\npad.C_UP.0=axis-:3\nkb.A.0 = key:5\nkb.A.2=key:5\nkb.a.0=key:5\nkb.B=key:5\nkb.Z.0=key:30\n"
          "kb.R.0=bogus:1\nkb.L.0=none\n");
    pui_n64_binds_init("input.cfg");
    // Device 0 is the keyboard and 1 the controller; 2 is neither and answers kind 0, value -1.
    // "axis-:3" reads as kind 4, value 3, and the unknown word in kb.R.0 leaves that default, 8,
    // standing.
    const struct {
        int device, input, slot, kind, value;
    } rows[] = {{1, 10, 0, 4, 3}, {0, 0, 0, 1, 27}, {0, 1, 0, 1, 29}, {0, 2, 0, 1, 30},
                {0, 2, 1, 0, -1}, {0, 9, 0, 1, 8},  {0, 8, 0, 0, -1}, {2, 0, 0, 0, -1}};
    for (const auto& r : rows) {
        // 9 is not an expected kind or value in any row, so an output the getter leaves unwritten
        // fails the comparison.
        int kind = 9, value = 9;
        pui_n64_binds_get("input.cfg", r.device, r.input, r.slot, &kind, &value);
        EXPECT_EQ(kind, r.kind) << r.device << "." << r.input << "." << r.slot;
        EXPECT_EQ(value, r.value) << r.device << "." << r.input << "." << r.slot;
    }
    // An entry cleared to none comes back as its default.
    pui_n64_binds_set("input.cfg", 0, 0, 0, 0, -1);
    pui_n64_binds_init("input.cfg");
    int kind = 0, value = 0;
    pui_n64_binds_get("input.cfg", 0, 0, 0, &kind, &value);
    EXPECT_EQ(value, 27);

    char out[32];
    // A key without an SDL name falls back to its number, "Key 0", and an axis without a name to
    // "Axis+". Kinds 5 and 7 show raw numbers, and an empty binding is a dash, given here as UTF-8
    // bytes.
    const struct {
        int kind, value;
        const char* label;
    } labels[] = {{1, 0, "Key 0"},       {1, 4, "A"},     {4, 3, "R-Stick Up"}, {3, 9, "Axis+"},
                  {2, 12, "D-Pad Down"}, {5, 3, "Btn 3"}, {7, 2, "Axis 2-"},    {0, -1, "\xE2\x80\x94"}};
    for (const auto& l : labels) {
        pui_n64_binds_label(l.kind, l.value, out, sizeof out);
        EXPECT_STREQ(out, l.label);
    }
}

// --- Genesis and GB stores ---------------------------------------------------------

TEST_F(BindStore, GenesisSectionsKeepForeignLines) {
    write("settings.ini", "[video]\nscale = 3\n[input.p1]\n# mine\npad.A = axis:2:-\npad.B = none\n");
    pui_genesis_binds_init("settings.ini");
    int kind = 0, index = 0, sign = 0;
    // The -1 is the minus of "axis:2:-" and not a failure: kind and index are filled in as well.
    EXPECT_EQ(pui_genesis_binds_get_pad("settings.ini", 0, 4, &kind, &index, &sign), -1);
    EXPECT_EQ(kind, 2);
    EXPECT_EQ(index, 2);
    pui_genesis_binds_get_pad("settings.ini", 0, 5, &kind, &index, &sign);
    EXPECT_EQ(kind, 0);

    // Any set saves the player's complete section. Lines already there stay in place, and the
    // missing ones follow: twelve keys, then ten pads, because pad.A and pad.B are in the file.
    pui_genesis_binds_set_pad("settings.ini", 0, 7, 1, 7, 0);
    std::string p1 = "[video]\nscale = 3\n[input.p1]\n# mine\npad.A = axis:2:-\npad.B = none\n";
    const char* names[] = {"Up", "Down", "Left", "Right", "A", "B", "C", "Start", "X", "Y", "Z", "Mode"};
    const int keys[] = {82, 81, 80, 79, 29, 27, 6, 40, 4, 22, 7, 42};
    const char* pads[] = {"button:11", "button:12", "button:13", "button:14", "",          "",
                          "button:2",  "button:7",  "button:3",  "button:9",  "button:10", "button:4"};
    for (int b = 0; b < 12; ++b) p1 += std::string("key.") + names[b] + " = " + std::to_string(keys[b]) + "\n";
    for (int b = 0; b < 12; ++b)
        if (b != 4 && b != 5) p1 += std::string("pad.") + names[b] + " = " + pads[b] + "\n";
    EXPECT_EQ(read_text("settings.ini"), p1);

    // Player 2's section is added at the end.
    pui_genesis_binds_set_key("settings.ini", 1, 0, 12);
    const std::string text = read_text("settings.ini");
    EXPECT_EQ(text.substr(0, p1.size()), p1);
    // Thirty characters reach from the blank line that separates the sections into the second
    // key's name, enough to show the start of the new section.
    EXPECT_EQ(text.substr(p1.size(), 30), "\n[input.p2]\nkey.Up = 12\nkey.Do");

    // "[Input.p1]" and "key.up" differ in case and are not recognised, so Up keeps 82. A value
    // that is not a number reads as 0 and does not bring back the default.
    write("settings.ini", "[Input.p1]\nkey.Up = 5\n[input.p1]\nkey.up = 5\nkey.Down = x\n");
    pui_genesis_binds_init("settings.ini");
    EXPECT_EQ(pui_genesis_binds_get_key("settings.ini", 0, 0), 82);
    EXPECT_EQ(pui_genesis_binds_get_key("settings.ini", 0, 1), 0);
    EXPECT_EQ(pui_genesis_binds_get_key("settings.ini", 4, 0), 0);
    EXPECT_EQ(gen_button_by_name("mode"), -1);
}

TEST_F(BindStore, GbDuplicatesAndMoves) {
    const struct {
        const char* file;
        int action, slot, want;
    } rows[] = {
        // A key the user moved leaves its default place.
        {"keyboard.select.0=key:82\n", 0, 0, 0},
        {"keyboard.select.0=key:82\n", 7, 0, 82},
        // Of two user places, the lower action keeps it.
        {"keyboard.a.1=key:5\nkeyboard.start.1=key:5\n", 4, 1, 5},
        {"keyboard.a.1=key:5\nkeyboard.start.1=key:5\n", 6, 1, 0},
        // Blanks around '=' are allowed; other slots, comments and
        // unknown values change nothing.
        {"keyboard.up.0 = key:9\nkeyboard.up.2=key:9\n; keyboard.down.0=key:9\n", 0, 0, 9},
        {"keyboard.down.0=bogus\n", 1, 0, 81},
    };
    for (const auto& r : rows) {
        write("runtime_prefs.ini", r.file);
        // The rows share one path, so init has to read the file again even for a name it has
        // loaded before.
        pui_gb_binds_init("runtime_prefs.ini");
        EXPECT_EQ(pui_gb_binds_get_slot("runtime_prefs.ini", r.action, r.slot), r.want) << r.file;
    }

    write("runtime_prefs.ini", "volume=3\r\nkeyboard.left.0=key:80\n");
    pui_gb_binds_init("runtime_prefs.ini");
    // 82 is Up's default key. Giving it to Left takes it from Up, which is why keyboard.up.0 is
    // saved as none.
    pui_gb_binds_set_slot("runtime_prefs.ini", 2, 0, 82);
    // 513 is a mouse button in the PSX store's numbering. This store refuses it, and the saved
    // keyboard.left.1 is still key:4.
    pui_gb_binds_set_slot("runtime_prefs.ini", 2, 1, 513);
    // The CRLF of the volume line becomes a plain newline. keyboard.left.0 is edited where it
    // stood, and the other fifteen slots are added behind it in the order of the actions.
    EXPECT_EQ(read_text("runtime_prefs.ini"),
              "volume=3\nkeyboard.left.0=key:82\nkeyboard.up.0=none\nkeyboard.up.1=key:26\n"
              "keyboard.down.0=key:81\nkeyboard.down.1=key:22\nkeyboard.left.1=key:4\nkeyboard.right.0=key:79\n"
              "keyboard.right.1=key:7\nkeyboard.a.0=key:29\nkeyboard.a.1=key:13\nkeyboard.b.0=key:27\n"
              "keyboard.b.1=key:14\nkeyboard.start.0=key:40\nkeyboard.start.1=none\nkeyboard.select.0=key:42\n"
              "keyboard.select.1=key:229\n");
}

// --- Generic two-player file ---------------------------------------------------------

TEST_F(BindStore, KeybindsFileNewAndLoad) {
    testing::internal::CaptureStdout();
    plinthui_keybinds_init(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[Keybinds] Wrote keybinds.ini\n");
    EXPECT_EQ(read_text("keybinds.ini"), golden("keybinds_new.ini"));
    testing::internal::CaptureStdout();
    plinthui_keybinds_init(nullptr);
    // save takes no path and writes to the file the last init settled on.
    plinthui_keybinds_save();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "[Keybinds] Loaded keybinds.ini\n[Keybinds] Wrote keybinds.ini\n");
    EXPECT_EQ(read_text("keybinds.ini"), golden("keybinds_new.ini")) << "loaded and saved unchanged";

    fs::create_directories("sub");
    write("sub/keybinds.ini",
          "[Player1]\nb = Q\n[player1]\nA = Z\nselect = lctrl\nl3 = None\n[player2]\nup = W\nbogus = Q\n");
    // Just the folder of the given path counts: "sub/game.cfg" leads to sub/keybinds.ini. Players
    // are numbered from 1 here, unlike in the stores above.
    plinthui_keybinds_init("sub/game.cfg");
    EXPECT_EQ(plinthui_keybinds_get_button(1, 0), 29);
    // A now holds Z as well, 29, the same as B's default. Duplicates are left standing in this
    // file.
    EXPECT_EQ(plinthui_keybinds_get_button(1, 1), 29) << "[Player1] selects no player";
    EXPECT_EQ(plinthui_keybinds_get_button(1, 7), 224);
    EXPECT_EQ(plinthui_keybinds_get_button(2, 8), 26);
    EXPECT_EQ(plinthui_keybinds_get_button(2, 9), 81) << "rows the file does not name keep their value";
    EXPECT_EQ(plinthui_keybinds_get_button(3, 0), 29) << "any player but 2 is player 1";
    EXPECT_STREQ(plinthui_keybinds_button_name(16), "?");
    EXPECT_EQ(plinthui_keybinds_get_button(1, 16), 0);

    plinthui_keybinds_reset_player(1);
    // Laid out like SDL's keyboard state, one byte for each scancode. The two held keys come back
    // as two bits, 128 + 8 = 136.
    uint8_t keys[512] = {};
    keys[27] = keys[82] = 1;
    EXPECT_EQ(plinthui_keybinds_read_player(keys, 1), 136);
    EXPECT_EQ(plinthui_keybinds_read_player(nullptr, 1), 0);
    plinthui_keybinds_set_button(1, 14, 0);
    // Captured just to keep save's message out of the test output.
    testing::internal::CaptureStdout();
    plinthui_keybinds_save();
    testing::internal::GetCapturedStdout();
    EXPECT_NE(read_text("sub/keybinds.ini").find("l3      = None\n"), std::string::npos);
}

// --- Files that cannot be written ------------------------------------------------------

TEST_F(BindStore, UnwritableFilesKeepChangesInMemory) {
    // With no file to read and none that can be written, init still has to leave a working set of
    // bindings in memory.
    pui_psx_binds_init(kUnwritable);
    pui_psx_binds_set(kUnwritable, 0, 0, 9);
    EXPECT_EQ(pui_psx_binds_get(kUnwritable, 0, 0), 9);
    // This store and the ones below had no init for this path, so the set itself has to bring the
    // bindings into being. The get must then answer from memory, as there is no file to reread.
    pui_n64_binds_set(kUnwritable, 0, 0, 0, 1, 9);
    int kind = 0, value = 0;
    pui_n64_binds_get(kUnwritable, 0, 0, 0, &kind, &value);
    EXPECT_EQ(value, 9);
    pui_nes_binds_set(kUnwritable, 1, 0, 9);
    EXPECT_EQ(pui_nes_binds_get(kUnwritable, 1, 0), 9);
    pui_genesis_binds_set_key(kUnwritable, 0, 0, 9);
    EXPECT_EQ(pui_genesis_binds_get_key(kUnwritable, 0, 0), 9);
    pui_gb_binds_set(kUnwritable, 0, 9);
    EXPECT_EQ(pui_gb_binds_get(kUnwritable, 0), 9);
    pui_psx_pad_binds_set(kUnwritable, "g", 0, 1, 3, 0);
    char out[48];
    pui_psx_pad_binds_label(kUnwritable, "g", 0, out, sizeof out);
    EXPECT_STREQ(out, "y");
    // "no" is the first folder of the path; its absence shows that no store tried to create the
    // missing folders.
    EXPECT_FALSE(fs::exists("no"));
}

}  // namespace
