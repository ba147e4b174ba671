// config.ini: the defaults as written, round trips, the loader's reading of
// values, sections and keys, bad values, the game's keys and failed saves.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "frontend/settings.h"
#include "default_config.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;


// Binary mode writes line ends exactly as given, which the CR LF check relies on. An existing file
// is replaced whole.
void spit(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// Field by field, so a new settings field goes unnoticed by the round-trip tests until it is added
// here. The bindings are compared as raw bytes: whatever lies behind the end of a device string
// counts too, so both sides should start from ziz_settings_default.
bool same(const ZizSettings& a, const ZizSettings& b) {
    return a.window_scale == b.window_scale && a.fullscreen == b.fullscreen && a.integer_scale == b.integer_scale &&
           a.linear_filter == b.linear_filter && a.audio_enabled == b.audio_enabled && a.volume == b.volume &&
           a.skip_launcher == b.skip_launcher && a.view_mode == b.view_mode && a.fds_auto_swap == b.fds_auto_swap &&
           a.fds_fast_load == b.fds_fast_load && std::strcmp(a.bios, b.bios) == 0 &&
           std::memcmp(&a.bindings, &b.bindings, sizeof a.bindings) == 0;
}

// The size check must come first: with a tail longer than s the subtraction would wrap around and
// compare would throw.
bool ends_with(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Gives a test its own folder with a config.ini path in it. The file itself does not exist until a
// test saves or spits one.
class Settings : public testing::Test {
protected:
    fs::path dir;
    fs::path ini;
    void SetUp() override {
        // Process id and test name together keep test processes running side by side out of each
        // other's folders.
        dir = fs::temp_directory_path() / ("ziz_settings_" + std::to_string(::getpid()) + "_" +
                                           testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
        ini = dir / "config.ini";
    }
    void TearDown() override {
        // FailedSaveKeepsTheOldFile takes write access away from the folder, and an assertion
        // could leave it that way. Without the permission back, remove_all could not delete the
        // entries.
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(dir);
    }

    // Loads text over the defaults; returns the settings and the messages.
    std::pair<ZizSettings, std::string> load(const std::string& text, const ZizSettingsExtension* ext = nullptr) {
        spit(ini, text);
        ZizSettings s;
        // Starting from the defaults on every call means that a value the loader skips shows up as
        // its default, and that one table row cannot affect the next.
        ziz_settings_default(&s);
        char* buf = nullptr;
        size_t len = 0;
        FILE* messages = open_memstream(&buf, &len);
        // EXPECT rather than ASSERT, since a fatal assertion needs a function returning void. A
        // file with unreadable values still counts as loaded; the complaints go to the messages
        // stream.
        EXPECT_TRUE(ziz_settings_load(&s, ini.c_str(), messages, ext));
        // The memory stream sets buf and len for good when it is closed, so the close has to come
        // before the string is built. The buffer then belongs to the caller, hence the free.
        std::fclose(messages);
        std::string out(buf, len);
        std::free(buf);
        return {s, out};
    }
};

TEST_F(Settings, DefaultsAreWrittenAndReadBackByteForByte) {
    ZizSettings s;
    ziz_settings_default(&s);
    ASSERT_TRUE(ziz_settings_save(&s, ini.c_str(), nullptr));
    // Compares against the whole expected text, so a change to a default, a key's spelling or the
    // section order must be made in default_config.h too.
    EXPECT_EQ(ziztest::read_text(ini), ziztest::kDefaultConfig);

    // A file with every field changed survives load and save unchanged.
    s.window_scale = 5;
    s.fullscreen = 2;
    s.integer_scale = 0;
    s.linear_filter = 1;
    s.audio_enabled = 0;
    s.volume = 42;
    s.skip_launcher = 1;
    s.view_mode = 2;
    s.fds_auto_swap = 1;
    s.fds_fast_load = 0;
    std::snprintf(s.bios, sizeof s.bios, "%s", "/bios/disksys.rom");
    s.bindings.source[0] = 1;
    s.bindings.deadzone[1] = 77;
    std::snprintf(s.bindings.device[1], sizeof s.bindings.device[1], "%s", "03000000de280000ff11000001000000");
    // The text searches further down show how these numbers are spelled: key 4 is written as A,
    // pad value 1065 as a+start, and the shortcut's pad value 110 as righttrigger-.
    s.bindings.button[1][kZizButtonA] = {4, 1065};
    s.bindings.shortcut[kZizShortcutScreenshot] = {0, 110};
    ASSERT_TRUE(ziz_settings_save(&s, ini.c_str(), nullptr));
    const std::string written = ziztest::read_text(ini);

    ZizSettings back;
    ziz_settings_default(&back);
    ASSERT_TRUE(ziz_settings_load(&back, ini.c_str(), stderr, nullptr));
    EXPECT_TRUE(same(back, s));
    ASSERT_TRUE(ziz_settings_save(&back, ini.c_str(), nullptr));
    // Comparing the second save with the first catches values that load correctly but would be
    // written in another form.
    EXPECT_EQ(ziztest::read_text(ini), written);
    EXPECT_NE(written.find("a = A\n"), std::string::npos);
    EXPECT_NE(written.find("a = a+start\n"), std::string::npos);
    EXPECT_NE(written.find("screenshot = righttrigger-\n"), std::string::npos);
    EXPECT_NE(written.find("AutoSwap = on\nFastLoad = off\n"), std::string::npos);

    // CR LF line ends read the same.
    std::string crlf;
    // Both arms build a std::string because the conditional needs one common type for the
    // two-character line end and the single character.
    for (char c : written) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    spit(ini, crlf);
    ZizSettings from_crlf;
    ziz_settings_default(&from_crlf);
    ASSERT_TRUE(ziz_settings_load(&from_crlf, ini.c_str(), stderr, nullptr));
    EXPECT_TRUE(same(from_crlf, s));
}

// Numbers out of range are pulled to the nearest limit without a message: WindowScale 0 becomes 1
// and 12 becomes 8. On/off values fold to 1 when not zero, so LinearFilter = -1 reads as 1.
// Unreadable numbers keep the default and are reported. Keys before a section or in an unknown one
// are passed over silently, while "[Display" without its bracket still opens the section.
TEST_F(Settings, ValuesAreClampedFoldedOrKept) {
    struct Case {
        const char* text;
        // A pointer to member lets one table check different fields; the loop applies it to the
        // loaded settings with s.*.
        int32_t ZizSettings::*field;
        int32_t want;
        // Needed beside the value: the default scale is 3, so for "3x" the number alone cannot
        // tell a kept default from a prefix read as 3.
        bool reported;
    } cases[] = {
        {"[Display]\nWindowScale = 0\n", &ZizSettings::window_scale, 1, false},
        {"[Display]\nWindowScale = 12\n", &ZizSettings::window_scale, 8, false},
        {"[Display]\nWindowScale = 3x\n", &ZizSettings::window_scale, 3, true},
        {"[Display]\nWindowScale = \n", &ZizSettings::window_scale, 3, true},
        {"[Display]\nWindowScale = +5 \n", &ZizSettings::window_scale, 5, false},
        {"[Display]\nWindowScale = 99999999999\n", &ZizSettings::window_scale, 3, true},
        {"[Display]\nFullscreen = 7\n", &ZizSettings::fullscreen, 2, false},
        {"[Display]\nIntegerScale = 5\n", &ZizSettings::integer_scale, 1, false},
        {"[Display]\nLinearFilter = -1\n", &ZizSettings::linear_filter, 1, false},
        {"[Audio]\nVolume = -5\n", &ZizSettings::volume, 0, false},
        {"[Audio]\nEnabled = 0\n", &ZizSettings::audio_enabled, 0, false},
        {"[Launcher]\nSkipLauncher = 2\n", &ZizSettings::skip_launcher, 1, false},
        {"[Game]\nViewMode = 9\n", &ZizSettings::view_mode, 2, false},
        {"[display]\nwindowscale = 4\n", &ZizSettings::window_scale, 4, false},
        {"WindowScale = 4\n", &ZizSettings::window_scale, 3, false},
        {"[Displays]\nWindowScale = 4\n", &ZizSettings::window_scale, 3, false},
        {"[Display\nWindowScale = 4\n", &ZizSettings::window_scale, 4, false},
        {"[Display]\n  WindowScale=6  \n; comment\n# comment\nnonsense\n", &ZizSettings::window_scale, 6, false},
        {"[Display]\nWindowScale = 5\n[Audio]\nWindowScale = 7\n", &ZizSettings::window_scale, 5, false},
    };
    for (const Case& c : cases) {
        auto [s, messages] = load(c.text);
        EXPECT_EQ(s.*(c.field), c.want) << c.text;
        EXPECT_EQ(!messages.empty(), c.reported) << c.text << messages;
    }
    auto [s, messages] = load("[Display]\nFullscreen = 1\nWindowScale = 3x\n");
    // Lines count from 1 and section headers are included: [Display] is 1, Fullscreen 2, the bad
    // value 3.
    EXPECT_EQ(messages, ini.string() + ":3: cannot read WindowScale = 3x (kept the default)\n");
}

// One file mixes accepted, clamped and ignored lines, and none of them may cause a message.
// Unknown sections such as Gamepad.Player3 and unknown shortcut names such as "a" are dropped
// silently.
TEST_F(Settings, InputFdsAndBindingSections) {
    auto [s, messages] = load(
        "[Input]\n"
        "Player1Source = 1\n"
        "player2Source = 0\n"
        "Player2DEADZONE = 150\n"
        "Player1Device = abcdefabcdefabcdefabcdefabcdefabcdefabcdefabcdef\n"
        "[FDS]\n"
        "AutoSwap = ON\n"
        "FastLoad =\n"
        "Bios = C:\\bios\\disksys.rom\n"
        "[Keyboard.Player2]\n"
        "a = Space\n"
        "start = esc\n"
        "[keyboard.Player1]\n"
        "a = Space\n"
        "[Gamepad.Player1]\n"
        "b = LeftTrigger+\n"
        "select = a+b\n"
        "[Gamepad.Player3]\n"
        "a = b\n"
        "[Keyboard.shortcuts]\n"
        "a = Q\n"
        "rewind = Backspace\n"
        "[Gamepad.Shortcuts]\n"
        "menu = none\n");
    EXPECT_EQ(messages, "");
    EXPECT_EQ(s.bindings.source[0], 1);
    EXPECT_EQ(s.bindings.source[1], 2) << "Input keys begin with Player as written";
    // 150 is clamped to 100. Behind the exact "Player2" prefix the rest of the key matches in any
    // case, so DEADZONE is found.
    EXPECT_EQ(s.bindings.deadzone[1], 100);
    // The 48 characters sent are cut to 39, without a message.
    EXPECT_STREQ(s.bindings.device[0], "abcdefabcdefabcdefabcdefabcdefabcdefabc");
    EXPECT_EQ(s.fds_auto_swap, 1);
    // An empty FastLoad is a valid value of its own, stored as -1, next to 0 for off and 1 for on.
    EXPECT_EQ(s.fds_fast_load, -1);
    EXPECT_STREQ(s.bios, "C:\\bios\\disksys.rom");
    EXPECT_EQ(s.bindings.button[1][kZizButtonA].key, 44);
    EXPECT_EQ(s.bindings.button[1][kZizButtonStart].key, 41);
    EXPECT_EQ(s.bindings.button[0][kZizButtonA].key, 29) << "a lower-case Keyboard prefix is no binding section";
    EXPECT_EQ(s.bindings.button[0][kZizButtonB].pad, 109);
    EXPECT_EQ(s.bindings.button[0][kZizButtonSelect].pad, 1003);
    // Still the default: the "a = b" under Gamepad.Player3 must not spill over into player 1.
    EXPECT_EQ(s.bindings.button[0][kZizButtonA].pad, 1);
    EXPECT_EQ(s.bindings.shortcut[kZizShortcutRewind].key, 42);
    EXPECT_EQ(s.bindings.shortcut[kZizShortcutMenu].pad, 0);

    struct Bad {
        const char* text;
        const char* key;
    } bad[] = {
        {"[FDS]\nAutoSwap = yes\n", "AutoSwap"},
        {"[Keyboard.Player1]\nup = Nowhere\n", "up"},
        {"[Gamepad.Shortcuts]\ndisk = A + B\n", "disk"},
        {"[Input]\nPlayer1Deadzone = lots\n", "Player1Deadzone"},
    };
    for (const Bad& b : bad) {
        auto [kept, report] = load(b.text);
        ZizSettings d;
        ziz_settings_default(&d);
        EXPECT_TRUE(same(kept, d)) << b.text;
        EXPECT_NE(report.find(std::string(":2: cannot read ") + b.key + " = "), std::string::npos) << report;
    }
}

// Stands in for a game with settings of its own: load records what it is handed, in order, and
// save writes one fixed line.
struct GameKeys {
    std::vector<std::string> seen;
    static void load(void* ctx, const char* key, const char* value) {
        // The cast holds only while the extension's context pointer is the address of a GameKeys,
        // as the test below sets it.
        static_cast<GameKeys*>(ctx)->seen.push_back(std::string(key) + "=" + value);
    }
    static void save(void*, FILE* f) { std::fputs("WidescreenEnabled = 1\n", f); }
};

TEST_F(Settings, GameKeysGoToTheExtension) {
    GameKeys game;
    const ZizSettingsExtension ext{&game, GameKeys::load, GameKeys::save};
    auto [s, messages] = load("[Game]\nViewMode = 1\nWidescreenEnabled = 1\nBezelMode=0\n[Display]\nOther = 1\n", &ext);
    EXPECT_EQ(s.view_mode, 1);
    // ViewMode is taken by the loader and not passed on, and Other is not passed on because it
    // stands under [Display]. The game sees just the unknown keys of [Game], without the spaces
    // around "=".
    EXPECT_EQ(game.seen, (std::vector<std::string>{"WidescreenEnabled=1", "BezelMode=0"}));
    ASSERT_TRUE(ziz_settings_save(&s, ini.c_str(), &ext));
    const std::string text = ziztest::read_text(ini);
    // The game's lines follow ViewMode directly, so [Game] has to be the last section written;
    // anything after it would break this check.
    EXPECT_TRUE(ends_with(text, "[Game]\nViewMode = 1\nWidescreenEnabled = 1\n")) << text;
}

TEST_F(Settings, FailedSaveKeepsTheOldFile) {
    spit(ini, "old\n");
    ZizSettings s;
    ziz_settings_default(&s);
    // No temporary file can be made in a folder without write access.
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
    // Root may write regardless of the mode bits, so the effect is tested rather than the user id.
    if (::access(dir.c_str(), W_OK) == 0) {
        fs::permissions(dir, fs::perms::owner_all);
        // Running as root: make the target a folder, which no file can replace.
        fs::remove(ini);
        fs::create_directory(ini);
        EXPECT_FALSE(ziz_settings_save(&s, ini.c_str(), nullptr));
        EXPECT_TRUE(fs::is_directory(ini));
    } else {
        EXPECT_FALSE(ziz_settings_save(&s, ini.c_str(), nullptr));
        fs::permissions(dir, fs::perms::owner_all);
        EXPECT_EQ(ziztest::read_text(ini), "old\n");
    }
    // In both branches a failed save must also clean up after itself.
    for (const auto& e : fs::directory_iterator(dir))
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
    // Saving does not create missing parent folders.
    EXPECT_FALSE(ziz_settings_save(&s, (dir / "missing" / "config.ini").c_str(), nullptr));
    ZizSettings untouched;
    ziz_settings_default(&untouched);
    EXPECT_FALSE(ziz_settings_load(&untouched, (dir / "nothing.ini").c_str(), stderr, nullptr));
}

// Blanks around the number and a sign are allowed, but the whole text must be one decimal number.
// 2147483647 is the largest int32_t; one more fails instead of wrapping or clamping.
TEST(SettingsText, StrictIntegers) {
    struct Case {
        const char* text;
        bool ok;
        int32_t value;
    } cases[] = {{"42", true, 42},   {"  -7", true, -7}, {"+3 \t", true, 3}, {"3x", false, 0}, {"", false, 0},
                 {"-", false, 0},    {" ", false, 0},    {"1 2", false, 0},  {"0x10", false, 0},
                 {"2147483647", true, 2147483647},       {"2147483648", false, 0}};
    for (const Case& c : cases) {
        int32_t v = 0;
        EXPECT_EQ(parse_int(c.text, &v), c.ok) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
    EXPECT_TRUE(eq_ci("WindowScale", "windowSCALE"));
    // A text that merely begins the other is not equal.
    EXPECT_FALSE(eq_ci("WindowScale", "WindowScal"));
}

}  // namespace
