// The in-place config.ini editor and the launcher's own config.ini keys,
// on real files in a private folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "launcher/ini_writer.h"
#include "launcher/launcher_api.h"
#include "launcher/launcher_settings.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

using ziztest::read_text;

class LauncherConfigFile : public ::testing::Test {
protected:
    fs::path dir = fs::temp_directory_path() / ("ziz_launcher_ini_" + std::to_string(::getpid()));
    fs::path file = dir / "config.ini";
    std::string path = file.string();
    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    void write(const std::string& text) { std::ofstream(file, std::ios::binary) << text; }
};

TEST_F(LauncherConfigFile, KeyWrites) {
    struct Row {
        const char* before;  // null: no file
        const char* section;
        const char* key;
        const char* value;
        const char* after;
    };
    const Row rows[] = {
        // A missing section goes at the end after an empty line.
        {"[A]\nx = 1", "Controller.abc", "Deadzone", "5", "[A]\nx = 1\n\n[Controller.abc]\nDeadzone = 5\n"},
        {nullptr, "S", "k", "v", "[S]\nk = v\n"},
        {"", "S", "k", nullptr, "[S]\nk = \n"},
        // CR LF ends come back as LF.
        {"[GamepadMap]\r\nControls = a\r\n", "GamepadMap", "Controls", "b", "[GamepadMap]\nControls = b\n"},
        // The commented line of the key becomes the active one, unless an
        // active line exists further down.
        {"[GamepadMap]\n#Controls = x\nOther = 1\n", "GamepadMap", "Controls", "v",
         "[GamepadMap]\nControls = v\nOther = 1\n"},
        {"[GamepadMap]\n# Controls = x\nControls = y\n", "GamepadMap", "Controls", "v",
         "[GamepadMap]\n# Controls = x\nControls = v\n"},
        // "Controls" is not a prefix of "ControlsP2"; the new line follows
        // the section's last line with content.
        {"[GamepadMap]\nControlsP2 = q\n\n[Next]\n", "GamepadMap", "Controls", "v",
         "[GamepadMap]\nControlsP2 = q\nControls = v\n\n[Next]\n"},
        // A section followed directly by another header.
        {"[A]\n[B]\nk = 1\n", "A", "k", "v", "[A]\nk = v\n[B]\nk = 1\n"},
        // Names in any case; the first section of the name counts; other
        // lines, comments and duplicates stay.
        {"; top\n[keymap]\n  PAUSE=1\n; c\n[KeyMap]\nPause = 9\n", "KeyMap", "Pause", "P",
         "; top\n[keymap]\nPause = P\n; c\n[KeyMap]\nPause = 9\n"},
    };
    for (const Row& r : rows) {
        fs::remove(file);
        if (r.before) write(r.before);
        launcher_ini_kv_write(path.c_str(), r.section, r.key, r.value);
        EXPECT_EQ(read_text(file), r.after) << (r.before ? r.before : "(no file)");
    }
    // The line is cut to 767 characters.
    fs::remove(file);
    launcher_ini_kv_write(path.c_str(), "S", "k", std::string(900, 'x').c_str());
    EXPECT_EQ(read_text(file), "[S]\nk = " + std::string(763, 'x') + "\n");

    size_t count = 99;
    EXPECT_EQ(read_whole((dir / "missing").c_str(), &count), nullptr);
    EXPECT_EQ(count, 0u);
}

// A file that exists but cannot be read as a settings file is left as it
// is, never replaced by the one new line: one too large, and a fifo (whose
// opening for writing would wait for a reader).
TEST_F(LauncherConfigFile, UnreadableFileIsLeftAlone) {
    const size_t big = (size_t(16) << 20) + 1;
    std::ofstream(file, std::ios::binary) << std::string(big, 'x');
    launcher_ini_kv_write(path.c_str(), "S", "k", "v");
    EXPECT_EQ(fs::file_size(file), big);
    size_t count = 1;
    EXPECT_EQ(read_whole(path.c_str(), &count), nullptr);
    EXPECT_EQ(count, 0u);

    const fs::path fifo = dir / "fifo.ini";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    launcher_ini_kv_write(fifo.c_str(), "S", "k", "v");
    EXPECT_TRUE(fs::is_fifo(fifo));
}

class LauncherSettingsFile : public LauncherConfigFile {
protected:
    PlinthLauncherCGameInfo gi{};
    PlinthLauncherCSettings s{};
    void SetUp() override {
        LauncherConfigFile::SetUp();
        gi.platform = "Super Nintendo";
        gi.config_path = path.c_str();
        s.window_scale = 2;
        s.vsync = 1;
        std::strcpy(s.shader_path, "old.glsl");
    }
};

TEST_F(LauncherSettingsFile, OnlyTheSnesSetupsUseTheFile) {
    const char* const platforms[] = {"NINTENDO ENTERTAINMENT SYSTEM", "FAMICOM DISK SYSTEM", "SUPER NINTENDO 64", nullptr};
    for (const char* platform : platforms) {
        gi.platform = platform;
        EXPECT_EQ(launcher_settings_supported(&gi), 0);
        write("[Graphics]\nWindowScale = 5\n");
        launcher_settings_load(&s, &gi);
        EXPECT_EQ(s.window_scale, 2);
        fs::remove(file);
        PlinthLauncherCSettings now = s;
        now.volume = 40;
        launcher_settings_save(&now, &s, &gi);
        EXPECT_FALSE(fs::exists(file));
    }
    gi.platform = "super nintendo";
    EXPECT_EQ(launcher_settings_supported(&gi), 1);
    EXPECT_EQ(launcher_settings_supported(nullptr), 0);
}

TEST_F(LauncherSettingsFile, Load) {
    gi.shader_offered = 1;
    gi.vsync_offered = 1;
    write("[Graphics]\n"
          "WindowScale = 9\n"                     // above 8: ignored
          "Shader = a;b.glsl\n"                   // text: taken whole
          "VSync = 2\n"                           // not a word of the table
          "DisplayAspect = squarepixels\n"        // not offered
          "OutputMethod = opengl ; the fast one\n"
          "Fullscreen = 1x\n"                     // not a whole number
          "no equals sign\n"
          "Unknown = 3\n"
          "[ sound ]\n"
          "volume=30 # quiet\n" +
          std::string(2100, ' ') + "Volume = 12\n"  // too long for the line buffer: skipped whole
          "EnableAudio = TRUE\n"
          "[Controller]\n"
          "GuidP1 = " + std::string(39, 'g') + "\n"
          "GuidP2 = " + std::string(40, 'h') + "\n"  // does not fit: unchanged
          "SourceP2 = 2\n");
    launcher_settings_load(&s, &gi);
    EXPECT_EQ(s.window_scale, 2);
    EXPECT_STREQ(s.shader_path, "a;b.glsl");
    EXPECT_EQ(s.vsync, 1);
    EXPECT_EQ(s.display_aspect, 0);
    EXPECT_EQ(s.output_method, 2);
    EXPECT_EQ(s.fullscreen, 0);
    EXPECT_EQ(s.volume, 30);
    EXPECT_EQ(s.audio_enabled, 1);
    EXPECT_EQ(std::string(s.pad_guid[0]), std::string(39, 'g'));
    EXPECT_STREQ(s.pad_guid[1], "");
    EXPECT_EQ(s.player_source[1], 2);

    gi.display_aspect_offered = 1;
    write("[GRAPHICS]\nDisplayAspect = squarepixels\nVSync = adaptive\nWindowScale = 3 # big\nShader = " +
          std::string(512, 's') + "\n");
    launcher_settings_load(&s, &gi);
    EXPECT_EQ(s.display_aspect, 1);
    EXPECT_EQ(s.vsync, 3);
    EXPECT_EQ(s.window_scale, 3);
    EXPECT_STREQ(s.shader_path, "a;b.glsl") << "a path of 512 characters does not fit";
}

// A fifo or a folder in the config file's place reads as no file, and a
// fifo never blocks the load.
TEST_F(LauncherSettingsFile, FifoOrFolderLoadsNothing) {
    const fs::path fifo = dir / "fifo.ini";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const fs::path& p : {fifo, dir}) {
        gi.config_path = p.c_str();
        launcher_settings_load(&s, &gi);
        EXPECT_EQ(s.window_scale, 2) << p;
        EXPECT_STREQ(s.shader_path, "old.glsl") << p;
    }
}

TEST_F(LauncherSettingsFile, SaveWritesWhatChanged) {
    gi.rewind_offered = 1;
    gi.vsync_offered = 1;
    write("# kept\n[Sound]\nVolume = 70\n");
    PlinthLauncherCSettings before = s;
    before.volume = 70;
    before.player_source[0] = 1;
    before.rewind_depth = 50;
    PlinthLauncherCSettings now = before;
    now.rewind_depth = 100;
    now.vsync = 2;
    now.player_source[0] = 2;
    now.window_scale = 9;                     // out of range: not written
    std::strcpy(now.shader_path, "new\n");    // not offered, and a line end
    std::strcpy(now.pad_guid[1], "a\rb");     // a line end: not written
    launcher_settings_save(&now, &before, &gi);
    EXPECT_EQ(read_text(file),
              "# kept\n[Sound]\nVolume = 70\n\n[Graphics]\nVSync = 0\n\n[Rewind]\nDepth = 100\n\n"
              "[Controller]\nSourceP1 = 2\n\n[GamepadMap]\nEnableGamepad1 = true\n");
}

// Load then save: nothing changed writes nothing (CR LF and all stay); one
// changed key rewrites only its line, and the line ends come back as LF.
TEST_F(LauncherSettingsFile, RoundTripTouchesOnlyTheChangedKey) {
    const std::string original =
        "; made by hand\r\n[Graphics]\r\nWindowScale = 4\r\nForeign = keep me\r\n\r\n"
        "[Sound]\r\n# Volume = 10\r\nEnableAudio = true\r\n[Other]\r\nVolume = 3\r\n";
    write(original);
    PlinthLauncherCSettings loaded = s;
    launcher_settings_load(&loaded, &gi);
    EXPECT_EQ(loaded.window_scale, 4);
    EXPECT_EQ(loaded.audio_enabled, 1);
    launcher_settings_save(&loaded, &loaded, &gi);
    EXPECT_EQ(read_text(file), original);

    PlinthLauncherCSettings now = loaded;
    now.volume = 55;  // revives the commented key of its section only
    launcher_settings_save(&now, &loaded, &gi);
    EXPECT_EQ(read_text(file),
              "; made by hand\n[Graphics]\nWindowScale = 4\nForeign = keep me\n\n"
              "[Sound]\nVolume = 55\nEnableAudio = true\n[Other]\nVolume = 3\n");
}

}  // namespace
