// The device panels' decisions without a window: which panels a game's
// devices bring, how many memory-card and pak cards share a row, and the
// save name cut to its row (in a windowless ImGui frame with the default
// font).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "launcher/devices.h"
#include "launcher/model.h"
#include "launcher/ui/device_panels.h"
#include "menu/imgui_shim.h"

namespace {

struct Game {
    const char* platform;
    int players;
    bool stylus, solar;
    const char* cartridge;  // transfer pak 1
    bool save, tpak, input, solar_panel;
};

TEST(DevicePanels, AvailabilityFollowsTheGamesDevices) {
    const Game games[] = {
        {"PLAYSTATION", 1, false, false, nullptr, true, false, false, false},
        {"PLAYSTATION", 3, false, false, nullptr, true, false, true, false},
        {"NINTENDO ENTERTAINMENT SYSTEM", 4, false, false, nullptr, false, false, false, false},
        {"NINTENDO DS", 1, true, false, nullptr, false, false, true, false},
        {"GAME BOY ADVANCE", 1, false, true, nullptr, false, false, false, true},
        {"NINTENDO 64", 2, false, false, "red.gb", false, true, false, false},
        {"NINTENDO 64", 2, false, false, nullptr, false, false, false, false},
    };
    auto model = std::make_unique<LauncherModel>();
    for (const Game& g : games) {
        SCOPED_TRACE(testing::Message() << g.platform << " x" << g.players);
        PlinthLauncherCGameInfo gi{};
        gi.platform = g.platform;
        gi.players = g.players;
        gi.stylus_offered = g.stylus;
        gi.solar_offered = g.solar;
        gi.rom_sidecar = "/nonexistent/rom.cfg";
        PlinthLauncherCSettings s{};
        if (g.cartridge) std::strcpy(s.pak_rom_paths[1], g.cartridge);
        launcher_model_init(model.get(), &s, &gi, nullptr);
        EXPECT_EQ(avail_save(model.get()), g.save);
        EXPECT_EQ(avail_tpak(model.get()), g.tpak);
        EXPECT_EQ(avail_input(model.get()), g.input);
        EXPECT_EQ(avail_solar(model.get()), g.solar_panel);
    }
}

TEST(DevicePanels, CardRows) {
    // Memory-card slots: the profile's 1 or 2, else 2.
    LauncherProfileFeatures features{};
    LauncherSystemProfile profile = kSystemProfilePsx;
    auto model = std::make_unique<LauncherModel>();
    model->profile = &profile;
    for (const auto& [slots, shown] : {std::pair{0, 2}, {1, 1}, {2, 2}, {5, 2}, {-1, 2}}) {
        features = kSystemProfilePsx.features;
        features.save_slots = slots;
        profile.features = features;
        EXPECT_EQ(memcard_slot_count(model.get()), shown) << slots;
    }
    EXPECT_EQ(memcard_slot_count(nullptr), 2);

    struct Row {
        float avail, gap;
        int cards;
        float width;
        int per_row;
    };
    // Memory cards: 300 wide, narrower only when one card alone lacks room.
    for (const Row& r : {Row{608, 8, 2, 300, 2}, Row{607, 8, 2, 300, 1}, Row{250, 8, 2, 250, 1},
                         Row{250, 8, 1, 250, 1}, Row{1000, 8, 1, 300, 1}, Row{299, 8, 1, 299, 1}}) {
        SCOPED_TRACE(r.avail);
        const CardRow got = memcard_card_row(r.avail, r.gap, r.cards);
        EXPECT_FLOAT_EQ(got.width, r.width);
        EXPECT_EQ(got.per_row, r.per_row);
    }
    // Pak cards share the row evenly, each at least 300 wide.
    for (const Row& r : {Row{599, 16, 2, 599, 1}, Row{616, 16, 2, 300, 2}, Row{1000, 16, 4, 1000.0f / 3 - 32.0f / 3, 3},
                         Row{200, 16, 3, 200, 1}, Row{2000, 16, 1, 2000, 1}}) {
        SCOPED_TRACE(r.avail);
        const CardRow got = device_card_row(r.avail, r.gap, r.cards);
        EXPECT_FLOAT_EQ(got.width, r.width);
        EXPECT_EQ(got.per_row, r.per_row);
    }
}

// A save name longer than its row loses characters from its end and gains
// "…"; with no room at all only "…" is left.
TEST(DevicePanels, SaveNameCutToItsRow) {
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(800, 600);
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->AddFontDefault();
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    ImGui::NewFrame();
    const float letter = ImGui::CalcTextSize("a").x;
    const std::string name = "a_long_battery_save_name.srm";
    char buf[256];
    EXPECT_STREQ(elide_end(name.c_str(), 1000, buf, sizeof buf), name.c_str());
    const float row = 10 * letter;
    const std::string cut = elide_end(name.c_str(), row, buf, sizeof buf);
    ASSERT_GT(cut.size(), std::strlen("\u2026"));
    EXPECT_EQ(cut.substr(cut.size() - 3), "\u2026");
    EXPECT_EQ(name.compare(0, cut.size() - 3, cut, 0, cut.size() - 3), 0) << cut;
    EXPECT_LE(ImGui::CalcTextSize(cut.c_str()).x, row);
    // One letter more would not have fitted.
    const std::string longer = name.substr(0, cut.size() - 2) + "\u2026";
    EXPECT_GT(ImGui::CalcTextSize(longer.c_str()).x, row);
    EXPECT_STREQ(elide_end(name.c_str(), 0, buf, sizeof buf), "\u2026");
    EXPECT_STREQ(elide_end(nullptr, 100, buf, sizeof buf), "");
    ImGui::EndFrame();
    ImGui::DestroyContext();
}

}  // namespace
