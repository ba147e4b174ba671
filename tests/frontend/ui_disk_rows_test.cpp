// The in-game menu's Disk System rows on a loaded disk image (the stand-in
// BIOS and the tests' disk program, or a blank image of many sides): the
// rows and side choices, the drive worked through them, their live texts,
// and the two fast-load switches with their enable rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cart/fds.h"
#include "frontend/settings.h"
#include "frontend/ui_menu.h"
#include "machine/machine.h"
#include "runtime/fds_host.h"
#include "runtime/run.h"
#include "support/fds_image.h"

namespace {

using namespace ziztest;

ZizSettings g_settings;
int g_apply = 0;
uint64_t g_clock = 1000;

void host_apply() { ++g_apply; }
void host_save() {}
uint32_t host_frames() { return 500; }
uint64_t host_now() { return g_clock; }

ZizUiHost disk_host() {
    ziz_settings_default(&g_settings);
    ZizUiHost host{};
    host.settings = &g_settings;
    host.is_fds = 1;
    host.apply_settings = host_apply;
    host.save_settings = host_save;
    host.frames_done = host_frames;
    host.now_ms = host_now;
    host.title = "Disk";
    return host;
}

bool load(const std::vector<uint8_t>& image) {
    const std::vector<uint8_t>& bios = fds_standin_bios();
    ZizFdsOptions options;
    ziz_fds_default_options(&options);
    if (!ziz_load_fds(bios.data(), bios.size(), image.data(), image.size(), &options)) return false;
    ziz_power_on(0);
    ziz_run_power_on();
    return true;
}

// The fast-load plan as the disk start-up leaves it for the program: two
// sides with headers, the anchor known.
void plan_for_the_program() {
    ZizHleRequest* r = ziz_host_hle_request();
    *r = ZizHleRequest{};
    r->disk_program = 1;
    r->anchor_known = 1;
    r->sides = r->sides_with_header = 2;
    r->anchor = kFdsStandinAnchor;
    r->id_ptr = kFdsStandinIdPtr;
    hle_apply();
}

const PlinthRuntimeUiItem* row_of(const PlinthRuntimeUi* ui, const std::string& key) {
    for (uint64_t i = 0; i < ui->desc.item_count; ++i)
        if (key == ui->desc.items[i].key) return &ui->desc.items[i];
    return nullptr;
}

std::vector<std::string> keys_of(const PlinthRuntimeUi* ui) {
    std::vector<std::string> keys;
    for (uint64_t i = 0; i < ui->desc.item_count; ++i) keys.push_back(ui->desc.items[i].key);
    return keys;
}

int32_t value_of(const char* key) {
    int32_t v = -99;
    EXPECT_TRUE(ziz_ui_setting_get(key, &v)) << key;
    return v;
}

bool run(PlinthRuntimeUi* ui, const char* key) {
    const PlinthRuntimeUiItem* row = row_of(ui, key);
    return row && ui->desc.run_action(ui->desc.user, row);
}

bool enabled(PlinthRuntimeUi* ui, const char* key) { return ui->desc.is_enabled(ui->desc.user, row_of(ui, key)); }

class UiDiskRows : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(fds_standin_bios().size(), 8192u) << "the stand-in BIOS was not built";
        g_apply = 0;
        g_clock = 1000;
    }
    void TearDown() override { ziz_ui_menu_destroy(); }
};

TEST_F(UiDiskRows, RowsAndSideChoices) {
    ASSERT_TRUE(load(make_fds_program_image(FdsFormat::Headered, 0)));
    const ZizUiHost host = disk_host();
    PlinthRuntimeUi* ui = ziz_ui_menu_create(&host);
    ASSERT_NE(ui, nullptr);
    EXPECT_STREQ(ui->desc.subtitle, "FAMICOM DISK SYSTEM");
    const std::vector<std::string> keys = keys_of(ui);
    const auto first = std::find(keys.begin(), keys.end(), "launcher.enabled");
    const std::vector<std::string> frontend(first, keys.end());
    EXPECT_EQ(frontend, (std::vector<std::string>{"launcher.enabled", "ziz.disk.side", "ziz.disk.next",
                                                  "ziz.disk.eject", "ziz.hle.0", "ziz.hle.1", "ziz.controls",
                                                  "ziz.shortcut.0", "ziz.shortcut.1", "ziz.shortcut.2",
                                                  "ziz.shortcut.3", "ziz.shortcut.4", "ziz.shortcut.5",
                                                  "ziz.shortcut.6", "ziz.shortcut.7", "ziz.quit"}));
    const PlinthRuntimeUiItem* side = row_of(ui, "ziz.disk.side");
    ASSERT_EQ(side->choice_count, 3u);
    EXPECT_EQ(side->min, -1);
    EXPECT_EQ(side->max, 1);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(side->choice_values[i], i - 1);
    EXPECT_STREQ(plinth_runtime_ui_choice_label(side, -1), "Empty");
    EXPECT_STREQ(plinth_runtime_ui_choice_label(side, 1), "Disk 1 Side B");
    const PlinthRuntimeUiItem* fast = row_of(ui, "ziz.hle.1");
    EXPECT_STREQ(fast->label, "Fast disk loading");
    EXPECT_STREQ(plinth_runtime_ui_choice_label(fast, 0), "Off");
    EXPECT_STREQ(plinth_runtime_ui_choice_label(fast, -1), "Game default");

    // Twenty sides offer "Empty" and the first sixteen.
    FdsImageSpec many;
    for (uint8_t s = 0; s < 20; ++s) many.sides.push_back({static_cast<uint8_t>(s % 2), static_cast<uint8_t>(s / 2), {}});
    ASSERT_TRUE(load(make_fds_image(many)));
    ASSERT_EQ(ziz_fds_side_count(), 20u);
    ui = ziz_ui_menu_create(&host);
    ASSERT_NE(ui, nullptr);
    side = row_of(ui, "ziz.disk.side");
    ASSERT_EQ(side->choice_count, 17u);
    EXPECT_EQ(side->max, 15);
    EXPECT_STREQ(side->choices[16], "Disk 8 Side B");
    EXPECT_EQ(side->choice_values[16], 15);
}

TEST_F(UiDiskRows, TheDriveThroughTheRows) {
    ASSERT_TRUE(load(make_fds_program_image(FdsFormat::Headered, 0)));
    const ZizUiHost host = disk_host();
    PlinthRuntimeUi* ui = ziz_ui_menu_create(&host);
    ASSERT_NE(ui, nullptr);
    const PlinthRuntimeUiItem* side_row = row_of(ui, "ziz.disk.side");
    ASSERT_EQ(ziz_fds_side(), 0);
    EXPECT_EQ(value_of("ziz.disk.side"), 0);
    EXPECT_STREQ(side_row->description, "Motor off. Save: SAVING OFF");  // no save file in this run
    EXPECT_STREQ(row_of(ui, "ziz.disk.eject")->label, "Eject the disk");

    // "Empty" ejects; the eject row then offers the side that was in.
    EXPECT_TRUE(ziz_ui_setting_set("ziz.disk.side", -1));
    EXPECT_EQ(ziz_fds_side(), -1);
    EXPECT_EQ(value_of("ziz.disk.side"), -1);
    ziz_ui_menu_refresh();
    EXPECT_STREQ(side_row->description, "The drive is empty.");
    EXPECT_STREQ(row_of(ui, "ziz.disk.eject")->label, "Insert DISK 1 SIDE A");
    EXPECT_FALSE(ziz_ui_setting_set("ziz.disk.side", -1)) << "nothing to eject";
    EXPECT_TRUE(run(ui, "ziz.disk.eject"));
    EXPECT_EQ(ziz_fds_side(), 0);

    // A side chosen becomes the swap target: the drive empties at once and
    // the row shows the target; the eject row drops the swap.
    EXPECT_TRUE(ziz_ui_setting_set("ziz.disk.side", 1));
    EXPECT_EQ(ziz_fds_side(), -1);
    EXPECT_EQ(value_of("ziz.disk.side"), 1);
    ziz_ui_menu_refresh();
    EXPECT_STREQ(side_row->description, "Swapping: the drive is empty for a moment.");
    EXPECT_STREQ(row_of(ui, "ziz.disk.eject")->label, "Eject the disk");
    EXPECT_TRUE(run(ui, "ziz.disk.eject"));
    EXPECT_EQ(value_of("ziz.disk.side"), -1) << "the swap was dropped";
    EXPECT_EQ(ziz_host_disk_action()->target, -1);
    EXPECT_FALSE(ziz_ui_setting_set("ziz.disk.side", 2)) << "past the last side";

    // The next-side row presses the button: with no toast up the first
    // press only shows the drive, the second acts, so one run swaps.
    EXPECT_TRUE(run(ui, "ziz.disk.eject"));
    ASSERT_EQ(ziz_fds_side(), 0);
    g_clock += 60000;  // any earlier toast is long gone
    EXPECT_TRUE(run(ui, "ziz.disk.next"));
    EXPECT_EQ(ziz_fds_side(), -1);
    EXPECT_EQ(value_of("ziz.disk.side"), 1);
}

TEST_F(UiDiskRows, FastLoadSwitches) {
    ASSERT_TRUE(load(make_fds_program_image(FdsFormat::Headered, 0)));
    plan_for_the_program();
    const ZizUiHost host = disk_host();
    PlinthRuntimeUi* ui = ziz_ui_menu_create(&host);
    ASSERT_NE(ui, nullptr);
    const PlinthRuntimeUiItem* swap = row_of(ui, "ziz.hle.0");
    const PlinthRuntimeUiItem* fast = row_of(ui, "ziz.hle.1");
    EXPECT_STREQ(fast->description, "Run disk loads at full speed. Now off (default).");
    EXPECT_EQ(value_of("ziz.hle.1"), -1);

    // A choice is the settings layer of the plan.
    const int applied = g_apply;
    EXPECT_TRUE(ziz_ui_setting_set("ziz.hle.1", 1));
    EXPECT_EQ(g_settings.fds_fast_load, 1);
    EXPECT_EQ(value_of("ziz.hle.1"), 1);
    EXPECT_TRUE(ziz_host_hle_plan()->fast_on);
    EXPECT_STREQ(ziz_host_hle_text(), "HLE FAST");
    EXPECT_GT(g_apply, applied);
    ziz_ui_menu_refresh();
    EXPECT_STREQ(fast->description, "Run disk loads at full speed. Now on (your setting).");
    EXPECT_TRUE(enabled(ui, "ziz.hle.1"));

    // A switch the command line decides cannot be changed here.
    ziz_host_hle_request()->cli.fast_load = 0;
    hle_apply();
    EXPECT_FALSE(enabled(ui, "ziz.hle.1"));
    EXPECT_TRUE(enabled(ui, "ziz.hle.0"));

    // A refused swap says why and stays enabled only to be switched back.
    ziz_host_hle_request()->anchor_known = 0;
    EXPECT_TRUE(ziz_ui_setting_set("ziz.hle.0", 1));
    EXPECT_TRUE(ziz_host_hle_plan()->swap_refused);
    ziz_ui_menu_refresh();
    EXPECT_STREQ(swap->description, "Unavailable: no disk-ID check anchor is known for this BIOS.");
    EXPECT_TRUE(enabled(ui, "ziz.hle.0"));
    // Left at the game's default, a refused swap cannot be chosen here.
    ziz_host_hle_request()->game.auto_swap = 1;
    EXPECT_TRUE(ziz_ui_setting_set("ziz.hle.0", -1));
    EXPECT_EQ(g_settings.fds_auto_swap, -1);
    EXPECT_TRUE(ziz_host_hle_plan()->swap_refused);
    EXPECT_FALSE(enabled(ui, "ziz.hle.0"));
}

}  // namespace
