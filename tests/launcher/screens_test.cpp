// Pieces of the launcher screens that need no window: the colour key of
// old-style art, asset paths and the panel registry.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "launcher/model.h"
#include "launcher/textures.h"
#include "launcher/ui/launcher_imgui.h"

namespace {

TEST(LauncherColorKey, Tolerance) {
    // A 1 x 1 image: its one pixel is the key, so it becomes transparent.
    uint8_t one[4] = {10, 20, 30, 255};
    launcher_apply_colorkey(one, 1, 1, 0);
    EXPECT_EQ(one[3], 0);
    // Tolerance 24 around a (255, 0, 255) key.
    uint8_t px[12] = {255, 0, 255, 255, 250, 0, 250, 255, 200, 0, 255, 255};
    launcher_apply_colorkey(px, 3, 1, 24);
    EXPECT_EQ(px[3], 0);
    EXPECT_EQ(px[7], 0);
    EXPECT_EQ(px[11], 255);
    EXPECT_EQ(px[4], 250);  // colours stay, only alpha changes
    // No key: untouched.
    uint8_t same[4] = {1, 2, 3, 255};
    launcher_apply_colorkey(same, 1, 1, -1);
    EXPECT_EQ(same[3], 255);
}

TEST(LauncherAssets, Paths) {
    EXPECT_EQ(asset("/abs\\dir/file.png"), "/abs/dir/file.png");
    EXPECT_EQ(asset("C:\\games\\x.png"), "C:/games/x.png");
    const std::string rel = asset("assets\\img\\pad.tga");
    EXPECT_EQ(rel.find('\\'), std::string::npos);
    ASSERT_GT(rel.size(), std::strlen("/assets/img/pad.tga"));
    EXPECT_EQ(rel.substr(rel.size() - 19), "/assets/img/pad.tga");
    EXPECT_EQ(rel[0], '/');  // behind the program's folder
    const std::string base = asset("");
    EXPECT_EQ(rel, base + "assets/img/pad.tga");
}

TEST(LauncherPanels, RegistryAndAvailability) {
    int rows = 0;
    for (const LauncherPanel* p = launcher_panels_all(); p->id; ++p) ++rows;
    EXPECT_EQ(rows, 12);
    EXPECT_EQ(launcher_panel_find(nullptr), nullptr);
    EXPECT_EQ(launcher_panel_find("nope"), nullptr);
    const LauncherPanel* system = launcher_panel_find("system");
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->page, 1);
    EXPECT_FALSE(launcher_panel_available(nullptr, nullptr));

    // The system panel shows only where a BIOS applies.
    auto model = std::make_unique<LauncherModel>();
    PlinthLauncherCGameInfo gi{};
    gi.platform = "FAMICOM DISK SYSTEM";
    gi.rom_sidecar = "/nonexistent/rom.cfg";
    launcher_model_init(model.get(), nullptr, &gi, nullptr);
    EXPECT_FALSE(launcher_panel_available(system, model.get()));
    gi.bios_offered = 1;
    launcher_model_init(model.get(), nullptr, &gi, nullptr);
    EXPECT_TRUE(launcher_panel_available(system, model.get()));
    EXPECT_TRUE(launcher_panel_available(launcher_panel_find("game"), model.get()));
}

}  // namespace
