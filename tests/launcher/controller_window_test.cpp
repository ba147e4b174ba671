// The Controller view in the real runner: its launcher under a private
// Xvfb, driven by ZIV_SCRIPT, a key capture on player 1's A, then what
// the picture shows and what config.ini keeps.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "scripted_window.h"

namespace {

namespace fs = std::filesystem;

using scripted_window::Image;
using scripted_window::load_png;

class ControllerWindow : public ::testing::Test {
protected:
    fs::path work;
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        work = fs::temp_directory_path() /
               ("ziz_controller_window_" + std::string(info->name()) + "_" + std::to_string(::getpid()));
        fs::remove_all(work);
        fs::create_directories(work);
        std::string rom("NES\x1a\x02\x01\0\0\0\0\0\0\0\0\0\0", 16);
        rom.append(32768 + 8192, '\0');
        std::ofstream(work / "game.nes", std::ios::binary) << rom;
    }
    void TearDown() override { fs::remove_all(work); }

    // The runner's launcher on the display, with the script; the launcher's
    // quit ends the program.
    int run(const ziztest::Xvfb& x, const std::string& script, std::string* err) {
        return scripted_window::run({ZIZ_BINARY, "game.nes", "--config", "config.ini", "--exit-after", "5"}, x, script,
                                    work, {"ZOVOZAVIV_SHOW_LAUNCHER=1"}, err);
    }
};

// "capbtn:4" listens for player 1's A (the launcher's button 4, the
// frontend's first); K lands in the settings, the cell shows it, and the
// runner writes it to config.ini. The console's own key file is never
// made.
TEST_F(ControllerWindow, KeyCaptureOnTheAButton) {
    const ziztest::Xvfb x("1280x1024x24", "96");
    NEED_XVFB(x);
    ziztest::write_text(work / "config.ini", "[Input]\nPlayer1Source = 1\n");
    std::string err;
    // Then a click on the key cell of the host shortcuts' Screenshot row,
    // and F5; the last click, on an empty spot, leaves the pointer where
    // the second run leaves it.
    ASSERT_EQ(run(x,
                  "view:controller; wait:2; shot:before.png; capbtn:4; key:K; wait:2; click:565,672; wait:2; key:F5; "
                  "click:300,830; wait:2; shot:captured.png; quit",
                  &err),
              0)
        << err;
    const std::string config = ziztest::read_text(work / "config.ini");
    const std::string bound_a = "[Keyboard.Player1]\na = K\n";
    const size_t section = config.find("[Keyboard.Player1]\n");
    ASSERT_NE(section, std::string::npos) << config;
    EXPECT_EQ(config.compare(section, bound_a.size(), bound_a), 0) << config;
    const size_t shortcuts = config.find("[Keyboard.Shortcuts]\n");
    ASSERT_NE(shortcuts, std::string::npos) << config;
    EXPECT_NE(config.find("\nscreenshot = F5\n", shortcuts), std::string::npos) << config;
    EXPECT_FALSE(fs::exists(work / "keybinds.ini"));
    EXPECT_FALSE(fs::exists(fs::path(ZIZ_BINARY).parent_path() / "keybinds.ini"));

    // The same view drawn from the config.ini that now binds A to K and the
    // screenshot to F5.
    ASSERT_EQ(run(x, "view:controller; click:300,830; wait:2; shot:bound.png; quit", &err), 0) << err;
    const Image before = load_png(work / "before.png"), captured = load_png(work / "captured.png"),
                bound = load_png(work / "bound.png");
    ASSERT_GT(captured.w, 0);
    EXPECT_EQ(captured.w, bound.w);
    EXPECT_EQ(captured.h, bound.h);
    EXPECT_TRUE(captured.rgb == bound.rgb) << "the captured key is not drawn as a bound K";
    // Before the capture the cell showed the default key (Z).
    EXPECT_EQ(before.rgb.size(), captured.rgb.size());
    EXPECT_FALSE(before.rgb == captured.rgb);
}

}  // namespace
