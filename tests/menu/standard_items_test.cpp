// The standard catalogue: which rows a feature mask gives, in which order,
// with which ranges and choices, followed by the caller's rows.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "menu/runtime_menu.h"

namespace {

// Gives the Menu alias its ownership rule: each menu is destroyed exactly once, when its handle
// leaves scope. unique_ptr skips the deleter for a null pointer, so a create call that returned
// null needs no special handling.
struct MenuDeleter {
    void operator()(PlinthRuntimeUi* ui) const { plinth_runtime_ui_destroy(ui); }
};
using Menu = std::unique_ptr<PlinthRuntimeUi, MenuDeleter>;

// Builds a menu from the few descriptor fields these tests vary. The extra table stays the
// caller's and must be valid during the call; a null result comes back as an empty Menu, which
// callers compare with nullptr.
Menu make(uint64_t features, const char* theme = "nes", uint32_t view_modes = 0, int32_t window_max = 0,
          const PlinthRuntimeUiItem* extra = nullptr, uint64_t extra_count = 0) {
    // Value-initialisation zeroes the fields not set below, including the three view mode label
    // pointers, so menus made here show the default labels.
    PlinthRuntimeUiStandardDesc d{};
    d.base.theme = theme;
    d.features = features;
    d.view_modes = view_modes;
    d.window_scale_max = window_max;
    d.extra_items = extra;
    d.extra_count = extra_count;
    return Menu(plinth_runtime_ui_create_standard(&d));
}

// Reads through ui at once, so the menu must not be null. The keys are copied into strings, which
// makes the vector comparisons go by text rather than by pointer.
std::vector<std::string> keys(const PlinthRuntimeUi* ui) {
    std::vector<std::string> out;
    for (uint64_t i = 0; i < ui->desc.item_count; ++i) out.push_back(ui->desc.items[i].key);
    return out;
}

TEST(StandardItems, WholeCatalogueInPlacementOrder) {
    struct Row {
        const char* key;
        const char* section;
        const char* label;
        const char* description;
        int32_t kind, min, max, step;
        uint64_t choices;
    };
    // Rows stand in the order the menu must show them. Kind 0 rows run 0 to 1, kind 3 rows have an
    // all-zero range, and kind 2 rows carry choices. The view mode row keeps max 2 although a zero
    // view_modes leaves it one choice.
    const Row expected[] = {
        {"display.fullscreen", "Display", "Fullscreen", "Choose windowed or fullscreen output.", 2, 0, 2, 1, 3},
        {"display.window_scale", "Display", "Window scale", "Resize the window in native-size steps.", 1, 1, 8, 1, 0},
        {"display.view_mode", "Display", "View mode", "Native, fixed widescreen, or live window aspect.", 2, 0, 2, 1,
         1},
        {"display.widescreen_hud", "Display", "Edge HUD", "Anchor status groups to widescreen edges.", 0, 0, 1, 1, 0},
        {"graphics.integer_scale", "Graphics", "Integer scaling", "Snap output to whole native-pixel multiples.", 0, 0,
         1, 1, 0},
        {"graphics.linear_filter", "Graphics", "Linear filter", "Smooth the final game image.", 0, 0, 1, 1, 0},
        {"graphics.texture_filter", "Graphics", "Texture filtering", "Choose nearest or linear sampling.", 2, 0, 1, 1,
         2},
        {"graphics.fmv_filter", "Graphics", "FMV filtering", "Choose how full-motion video is scaled up.", 2, 0, 3, 1,
         4},
        {"graphics.resolution_scale", "Graphics", "Resolution scale", "Set the internal rendering resolution.", 1, 1,
         8, 1, 0},
        {"graphics.color_correction", "Graphics", "Color correction", "Use display-aware handheld color correction.",
         0, 0, 1, 1, 0},
        {"graphics.lcd_ghosting", "Graphics", "LCD ghosting", "Simulate the original LCD response.", 0, 0, 1, 1, 0},
        {"audio.enabled", "Audio", "Audio", "Enable or mute game audio output.", 0, 0, 1, 1, 0},
        {"audio.volume", "Audio", "Volume", "Set the in-game mixer volume.", 1, 0, 100, 5, 0},
        {"system.resume", "System", "Resume game", "Close settings and return to the game.", 3, 0, 0, 0, 0},
        {"system.save_state", "System", "Save state", "Save the current state.", 3, 0, 0, 0, 0},
        {"system.load_state", "System", "Load state", "Load the current state slot.", 3, 0, 0, 0, 0},
        {"system.reset", "System", "Reset game", "Reset the emulated machine.", 3, 0, 0, 0, 0},
    };
    // Bits 17 and up select no row.
    Menu ui = make(0x1FFFFull | (1ull << 40));
    ASSERT_NE(ui, nullptr);
    // Must stay an ASSERT: the loop indexes items by the size of the expected table. The mask sets
    // bits 0 to 20 and 40, yet 17 rows are expected.
    ASSERT_EQ(ui->desc.item_count, std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const PlinthRuntimeUiItem& got = ui->desc.items[i];
        const Row& e = expected[i];
        // The checks below are shared by all rows, so the trace puts the failing row's key in the
        // message.
        SCOPED_TRACE(e.key);
        EXPECT_STREQ(got.key, e.key);
        EXPECT_STREQ(got.section, e.section);
        EXPECT_STREQ(got.label, e.label);
        EXPECT_STREQ(got.description, e.description);
        EXPECT_EQ(got.kind, e.kind);
        EXPECT_EQ(got.min, e.min);
        EXPECT_EQ(got.max, e.max);
        EXPECT_EQ(got.step, e.step);
        EXPECT_EQ(got.choice_count, e.choices);
    }
    const PlinthRuntimeUiItem* fullscreen = &ui->desc.items[0];
    EXPECT_STREQ(fullscreen->choices[2], "Exclusive");
    EXPECT_STREQ(ui->desc.items[6].choices[1], "Linear");
    EXPECT_STREQ(ui->desc.items[7].choices[3], "Bicubic");
    // This row has no value table, unlike the view mode row, whose values can skip numbers.
    EXPECT_EQ(ui->desc.items[7].choice_values, nullptr);
}

TEST(StandardItems, MasksPickRowsAndRanges) {
    Menu volume = make(1ull << 11);
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(keys(volume.get()), std::vector<std::string>{"audio.volume"});
    EXPECT_STREQ(volume->sections[0], "Audio");

    // Bit 16 selects one of the two graphics rows here, and both precede volume, bit 11, in the
    // full catalogue. Row order therefore can't be derived from bit order.
    Menu ordered = make((1ull << 0) | (1ull << 16) | (1ull << 7));
    EXPECT_EQ(keys(ordered.get()),
              (std::vector<std::string>{"display.fullscreen", "graphics.fmv_filter", "graphics.resolution_scale"}));

    // A limit of zero or below gives the default maximum of 8; a positive one such as 4 is used as
    // given. Each unnamed menu lives until its comparison ends, so no pointer into it may be kept.
    EXPECT_EQ(make(1ull << 1, "nes", 0, 0)->desc.items[0].max, 8);
    EXPECT_EQ(make(1ull << 1, "nes", 0, 4)->desc.items[0].max, 4);
    EXPECT_EQ(make(1ull << 1, "nes", 0, -2)->desc.items[0].max, 8);

    // The theme can change a section title while the feature bit stays the same.
    EXPECT_STREQ(make(1ull << 0, "borvik")->desc.items[0].section, "Display Options");
    EXPECT_STREQ(make(1ull << 0, "nes")->desc.items[0].section, "Display");

    // With no rows at all, creation returns null instead of an empty menu.
    EXPECT_EQ(make(0), nullptr);
    EXPECT_EQ(make(1ull << 30), nullptr);  // a bit without a row builds no row
}

TEST(StandardItems, ViewModeChoicesFollowTheOfferedModes) {
    // Bit n of modes offers mode n, and mode 0 is present even when its bit is clear. So 6, binary
    // 110, gives values 0, 1 and 2, while 4 gives 0 and 2.
    struct Case {
        uint32_t modes;
        std::vector<std::string> labels;
        std::vector<int32_t> values;
    } cases[] = {
        {0, {"Native"}, {0}},
        {6, {"Native", "16:9 fixed", "Adaptive"}, {0, 1, 2}},
        {4, {"Native", "Adaptive"}, {0, 2}},
        {2, {"Native", "16:9 fixed"}, {0, 1}},
    };
    for (const Case& c : cases) {
        Menu ui = make(1ull << 2, "nes", c.modes);
        ASSERT_NE(ui, nullptr);
        const PlinthRuntimeUiItem& row = ui->desc.items[0];
        ASSERT_EQ(row.choice_count, c.labels.size()) << c.modes;
        for (size_t i = 0; i < c.labels.size(); ++i) {
            EXPECT_EQ(row.choices[i], c.labels[i]);
            // The position of a choice is not its mode: with mask 4, "Adaptive" sits at index 1
            // but has value 2.
            EXPECT_EQ(row.choice_values[i], c.values[i]);
        }
    }
    // Filled by hand because make() takes no labels. The theme stays null here, and mask 6 offers
    // all three modes, which puts the adaptive label at index 2.
    PlinthRuntimeUiStandardDesc d{};
    d.features = 1ull << 2;
    d.view_modes = 6;
    d.native_label = "Flat";
    d.widescreen_label = "Wide";
    d.adaptive_label = "Fit";
    Menu named(plinth_runtime_ui_create_standard(&d));
    EXPECT_STREQ(named->desc.items[0].choices[0], "Flat");
    EXPECT_STREQ(named->desc.items[0].choices[2], "Fit");
}

TEST(StandardItems, ExtraRowsAreCopiedAfterTheCatalogue) {
    std::vector<PlinthRuntimeUiItem> extra(5);
    const char* names[] = {"x.0", "x.1", "x.2", "x.3", "x.4"};
    // Positional initialisation, so it depends on the field order of PlinthRuntimeUiItem. These
    // rows have no description and no choices.
    for (int i = 0; i < 5; ++i) extra[i] = {names[i], "System", names[i], nullptr, 0, 0, 1, 1, nullptr, 0, nullptr};
    // Extra rows alone are enough for a menu, even with an empty feature mask.
    Menu only = make(0, "nes", 0, 0, extra.data(), extra.size());
    ASSERT_NE(only, nullptr);
    EXPECT_EQ(keys(only.get()), (std::vector<std::string>{"x.0", "x.1", "x.2", "x.3", "x.4"}));

    // The count of 2 limits the copy, so x.2 to x.4 must not appear.
    Menu both = make((1ull << 0) | (1ull << 12), "borvik", 0, 0, extra.data(), 2);
    // Overwrites the rows before the menu is read, so a menu still pointing at this table would
    // show null keys. The key strings are literals and outlive it.
    extra.assign(5, PlinthRuntimeUiItem{});  // the caller's table may go away
    ASSERT_NE(both, nullptr);
    EXPECT_EQ(keys(both.get()), (std::vector<std::string>{"display.fullscreen", "system.resume", "x.0", "x.1"}));
    // The extra rows name "System", as system.resume does, so they join that section instead of
    // adding a third.
    EXPECT_EQ(both->section_count, 2u);
    EXPECT_STREQ(both->sections[0], "Display Options");
    EXPECT_STREQ(both->sections[1], "System");
    EXPECT_EQ(make(0, "nes", 0, 0, nullptr, 0), nullptr);
}

}  // namespace
