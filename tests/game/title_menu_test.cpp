// The title-screen menu on synthetic PPU state: the test writes a small
// font into the game's letter tiles, the title backdrop and the game's two
// menu words into the nametable, renders one frame and drives the menu
// through port 0. The window's menu is a stand-in with a few settings.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "apu/apu.h"
#include "game_layer.h"
#include "game_state.h"
#include "machine/machine.h"
#include "menu_items.h"
#include "menu_test_services.h"
#include "runtime/mod_api.h"
#include "runtime/render.h"
#include "runtime/video.h"
#include "support/golden_image.h"
#include "title_menu.h"
#include "toast.h"
#include "view_image.h"

namespace {

namespace fs = std::filesystem;
using namespace borvik;

constexpr uint8_t A = 0x80, B = 0x40, kStart = 0x10, kUp = 0x08, kDown = 0x04, kLeft = 0x02, kRight = 0x01;
constexpr uint32_t kBorder = 0xFFCF739Du, kFill = 0xFFFFF4E8u, kBand = 0xFFFFD5E5u;

// 3 x 5 glyphs for 'A'-'Z' then '0'-'9', one row of three digits each.
const char* const kGlyphs[36] = {
    "010101111101101", "110101110101110", "011100100100011", "110101101101110", "111100110100111", "111100110100100",
    "011100101101011", "101101111101101", "111010010010111", "001001001101010", "101101110101101", "100100100100111",
    "101111111101101", "110101101101101", "010101101101010", "110101110100100", "010101101110011", "110101110101101",
    "011100010001110", "111010010010010", "101101101101111", "101101101101010", "101101111111101", "101101010101101",
    "101101010010010", "111001010100111", "111101101101111", "010110010010111", "110001010100111", "110001010001110",
    "101101111001001", "111100110001110", "011100111101111", "111001010010010", "111101111101111", "111101111001110",
};

// A tile of colour 1 with the glyph cut out in colour 0, the way the
// game's letters leave their strokes in colour 0.
void glyph_tile(uint16_t address, const char* glyph) {
    std::string rows(64, '1');
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 3; ++c)
            if (glyph[r * 3 + c] == '1') rows[(r + 1) * 8 + c + 2] = '0';
    viewtest::set_pattern(address, rows.c_str());
}

void write_word(uint16_t address, const char* word) {
    for (int i = 0; word[i]; ++i) viewtest::set_nametable(static_cast<uint16_t>(address + i), uint8_t(word[i] + 0xA5));
}

class TitleMenu : public testing::Test {
protected:
    void SetUp() override {
        reset_variables();
        ziz_render_reset();
        ziz_video_reset();
        menu = &gametest::install_fake_menu();
        menu->settings = {{"audio.volume", 95}, {"display.window_scale", 8}, {"display.fullscreen", 1}};
        menu->ranges = {{"audio.volume", {0, 100}}, {"display.window_scale", {1, 8}}};
        ASSERT_TRUE(viewtest::power_on());
        // The letters in the table line 200 uses ($1000); solid tiles where
        // the other table has them, so text from the wrong table shows.
        for (int i = 0; i < 26; ++i) glyph_tile(static_cast<uint16_t>(0x1000 + (0xE6 + i) * 16), kGlyphs[i]);
        for (int i = 0; i < 10; ++i) glyph_tile(static_cast<uint16_t>(0x1000 + (0xDC + i) * 16), kGlyphs[26 + i]);
        for (int t = 0xDC; t <= 0xFF; ++t)
            viewtest::set_pattern(static_cast<uint16_t>(t * 16), std::string(64, '0').c_str());
        // Two solid tiles (colours 2 and 3) alternate down the left column,
        // so each row's first pixel differs from its neighbours'.
        viewtest::set_pattern(0x1020, std::string(64, '2').c_str());
        viewtest::set_pattern(0x1030, std::string(64, '3').c_str());
        for (int row = 0; row < 30; ++row)
            viewtest::set_nametable(static_cast<uint16_t>(0x2000 + row * 32), row % 2 ? 2 : 3);
        viewtest::set_palette(0, 0x21);
        viewtest::set_palette(1, 0x30);
        viewtest::set_palette(2, 0x16);
        viewtest::set_palette(3, 0x2A);
        backdrop(true);
    }
    void TearDown() override { gametest::uninstall_fake_menu(); }

    static void backdrop(bool up) {
        viewtest::set_nametable(0x20C8, up ? 0x00 : 0x05);
        viewtest::set_nametable(0x20E8, 0x01);
    }
    static void words(const char* second) {
        write_word(0x228C, "START");
        write_word(0x22CC, second);
    }
    static void render() {
        viewtest::Registers r;
        r.ctrl = 0x10;
        viewtest::render_frame(r);
    }
    // One frame start of the menu with port 0 held as given.
    static void frame(uint8_t pad) {
        ziz_set_controller(0, pad);
        ziz_set_controller(1, 0x81);
        title_input();
    }
    static void press(uint8_t pad) {
        frame(0);
        frame(pad);
    }
    static void open_at(int page, int sel) {
        frame(0);  // the first frame opens the root
        title_menu_state().page = page;
        title_menu_state().sel = sel;
    }

    gametest::FakeMenu* menu = nullptr;
};

struct Picture {
    const uint32_t* pixels;
    int w, h;
    uint32_t at(int x, int y) const { return pixels[y * w + x]; }
};

Picture present() {
    Picture p{nullptr, 0, 0};
    p.pixels = ziz_host_extras()->present(nullptr, &p.w, &p.h);
    return p;
}

// START with PASSWORD or CONTINUE under it is the title screen; the
// backdrop alone, or a word one letter off, is not.
TEST_F(TitleMenu, RecognisedFromTheNametable) {
    struct Case {
        bool backdrop;
        const char* second;
        bool showing;
    } cases[] = {{true, "PASSWORD", true},
                 {true, "CONTINUE", true},
                 {true, "PASSWORE", false},
                 {false, "PASSWORD", false},
                 {true, nullptr, false}};
    for (const Case& c : cases) {
        ASSERT_TRUE(viewtest::power_on());
        backdrop(c.backdrop);
        if (c.second) words(c.second);
        EXPECT_EQ(title_backdrop_up(), c.backdrop);
        EXPECT_EQ(title_showing(), c.showing) << (c.second ? c.second : "no words");
    }
}

// The root page at both widths: the box, the band, the sides repeating each
// row's first native pixel, and the whole picture against its golden file.
TEST_F(TitleMenu, RootPageGeometryAndGoldens) {
    words("PASSWORD");
    render();
    const uint32_t* native = ziz_frame_argb();
    struct Case {
        int mode, width, left, right;
        const char* golden;
    } cases[] = {{0, 256, 8, 247, "title_menu_root_256.png"}, {1, 426, 53, 372, "title_menu_root_426.png"}};
    for (const Case& c : cases) {
        ziz_video_set_mode(c.mode);
        const Picture p = present();
        ASSERT_EQ(p.w, c.width);
        ASSERT_EQ(p.h, 240);
        const uint32_t band = native[140 * 256];
        const int x0 = (c.width - 256) / 2;
        for (int y : {0, 8, 16, 139, 232, 239}) {
            EXPECT_EQ(p.at(0, y), native[y * 256]) << y;
            EXPECT_EQ(p.at(c.width - 1, y), native[y * 256 + (c.width > 256 ? 0 : 255)]) << y;
            EXPECT_EQ(p.at(x0 + 100, y), native[y * 256 + 100]) << y;
        }
        EXPECT_NE(native[8 * 256], native[16 * 256]);
        EXPECT_EQ(p.at(c.left - 1, 200), band);
        EXPECT_EQ(p.at(c.right + 1, 200), band);
        EXPECT_EQ(p.at(c.left, 200), kBorder);
        EXPECT_EQ(p.at(c.right, 200), kBorder);
        EXPECT_EQ(p.at(c.left + 1, 200), kFill);
        EXPECT_EQ(p.at(c.left + 3, 140), kBorder);  // the corners are cut
        EXPECT_EQ(p.at(c.left + 2, 140), band);
        EXPECT_EQ(p.at(c.left, 142), band);
        EXPECT_EQ(p.at(c.right - 3, 231), kBorder);
        EXPECT_EQ(p.at(c.right - 2, 231), band);
        EXPECT_EQ(p.at(c.left + 3, 229), kFill);
        EXPECT_EQ(p.at(c.left, 146), kBand);  // START selected: rows 146-156
        EXPECT_EQ(p.at(c.right, 156), kBand);
        EXPECT_EQ(p.at(c.left, 157), kBorder);
        ziztest::expect_golden(fs::path(ZIZ_GAME_GOLDEN_DIR) / c.golden, p.pixels, p.w, p.h);
    }
}

// The backdrop without the words gives the widened frame alone; without
// the backdrop the voxel view's (here the flat) picture comes back.
TEST_F(TitleMenu, PictureWithoutTheMenu) {
    render();
    ziz_video_set_mode(1);
    Picture p = present();
    ASSERT_EQ(p.w, 426);
    EXPECT_EQ(p.at(200, 200), ziz_frame_argb()[200 * 256 + 115]);
    EXPECT_EQ(p.at(0, 200), ziz_frame_argb()[200 * 256]);
    backdrop(false);
    int fw = 0, fh = 0;
    const uint32_t* flat = borvik_voxel_present(nullptr, &fw, &fh);
    p = present();
    EXPECT_EQ(p.pixels, flat);
}

// While the menu is up the game sees no input and RAM $00D1 is cleared; a
// held direction repeats at the 24th frame, then every 6th, and wraps.
TEST_F(TitleMenu, HeldDownRepeatsAndWraps) {
    words("PASSWORD");
    ziz_mod_poke(0x00D1, 0x5A);
    frame(0);
    EXPECT_EQ(ziz_mod_peek(0x00D1), 0);
    EXPECT_EQ(hw_get_controller(1), 0);
    std::string moves;
    for (int f = 1; f <= 48; ++f) {
        const int before = title_menu_state().sel;
        frame(kDown);
        EXPECT_EQ(hw_get_controller(0), 0);
        if (title_menu_state().sel != before)
            moves += std::to_string(f) + ":" + std::to_string(title_menu_state().sel) + " ";
    }
    EXPECT_EQ(moves, "1:1 24:2 30:3 36:4 42:5 48:0 ");
    frame(0);
    press(kUp);
    EXPECT_EQ(title_menu_state().sel, 5);
}

// B goes back by page; on the root it does nothing.
TEST_F(TitleMenu, BackByPage) {
    words("PASSWORD");
    const int pages[][2] = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 0}, {6, 1}, {8, 0}};
    for (const auto& c : pages) {
        open_at(c[0], 1);
        press(B);
        EXPECT_EQ(title_menu_state().page, c[1]) << c[0];
        EXPECT_EQ(title_menu_state().sel, c[0] == 0 ? 1 : 0) << c[0];
    }
}

// START and PASSWORD hand the entry to the game's own menu with Start
// pressed for that frame; then input and picture go back to the game until
// the backdrop leaves.
TEST_F(TitleMenu, StartAndPasswordHandOver) {
    words("CONTINUE");
    render();
    struct Case {
        int sel;
        uint8_t entry;
    } cases[] = {{0, 8}, {1, 4}};
    for (const Case& c : cases) {
        open_at(0, c.sel);
        ziz_mod_poke(0x00D3, 9);
        press(A);
        EXPECT_EQ(ziz_mod_peek(0x00D2), c.entry);
        EXPECT_EQ(ziz_mod_peek(0x00D3), 0);
        EXPECT_EQ(hw_get_controller(0), kStart);
        EXPECT_EQ(title_menu_state().handoff, 1);
        frame(kLeft);
        EXPECT_EQ(hw_get_controller(0), kLeft);  // the game's now
        int fw = 0, fh = 0;
        EXPECT_EQ(present().pixels, borvik_voxel_present(nullptr, &fw, &fh));
        backdrop(false);
        frame(0);
        EXPECT_EQ(title_menu_state().handoff + title_menu_state().seen, 0);
        backdrop(true);
    }
}

// The additional modes: NORMAL GAME drops the hardcore choice and hands
// over; BOSS RUSH in a hardcore run is refused with the lock toast and the
// menu stays.
TEST_F(TitleMenu, ModesPage) {
    words("PASSWORD");
    hardcore_status = 1;
    open_at(5, 1);
    press(A);
    EXPECT_STREQ(toast_log().body, "Level select and Boss Rush are locked during this attempt.");
    EXPECT_EQ(title_menu_state().handoff, 0);
    EXPECT_EQ(title_menu_state().page, 5);
    EXPECT_EQ(reset_queued, 0);

    selected_hardcore = 1;
    frame(0);
    press(kUp);  // from BOSS RUSH to NORMAL GAME
    press(A);
    EXPECT_EQ(selected_hardcore, 0);
    EXPECT_EQ(hardcore_status, 0);
    EXPECT_EQ(reset_queued, 1);
    EXPECT_EQ(title_menu_state().handoff, 1);
}

// Value rows wrap at both ends and store through the game's callbacks
// (then saving) or through the window's menu, which saves by itself.
TEST_F(TitleMenu, ValuesWrap) {
    words("PASSWORD");
    struct Case {
        int page, sel;
        uint8_t pad;
        std::string key;
        int32_t want;
    } steps[] = {
        {3, 1, kRight, "audio.volume", 100},
        {3, 1, kRight, "audio.volume", 0},
        {3, 1, kLeft, "audio.volume", 100},
        {2, 1, kRight, "display.window_scale", 1},
        {2, 1, kLeft, "display.window_scale", 8},
        {2, 6, kRight, "borvik.filter", 0},
        {6, 1, A, "borvik.level", 1},
        {6, 1, kLeft, "borvik.level", 16},
        {2, 5, A, "borvik.bezel", 0},
    };
    borvik_filter_mode = 4;
    selected_world = 2;
    selected_level = 16;
    for (const Case& c : steps) {
        open_at(c.page, c.sel);
        const int saves = menu->saves;
        press(c.pad);
        int32_t v = -1;
        if (c.key.rfind("borvik.", 0) == 0)
            ASSERT_EQ(get_by_key(c.key.c_str(), &v), 1);
        else
            v = menu->settings[c.key];
        EXPECT_EQ(v, c.want) << c.key;
        EXPECT_EQ(menu->saves - saves, c.key == "borvik.bezel" ? 0 : 1) << c.key;  // a refusal saves nothing
    }
}

// The display page after FILTER stepped from 4 to 0: "FILTER OFF" on the
// last line, the bezel "N A" under widescreen, the screen mode's name.
TEST_F(TitleMenu, DisplayPageGolden) {
    words("PASSWORD");
    render();
    borvik_filter_mode = 4;
    open_at(2, 6);
    press(kRight);
    ASSERT_EQ(borvik_filter_mode, 0);
    const Picture p = present();
    ziztest::expect_golden(fs::path(ZIZ_GAME_GOLDEN_DIR) / "title_menu_display_256.png", p.pixels, p.w, p.h);
}

// The frame start runs the menu's step before anything else.
TEST_F(TitleMenu, FrameStartTakesTheInputFirst) {
    words("PASSWORD");
    ziz_set_controller(0, kDown);
    ziz_host_extras()->frame_begin(nullptr);
    EXPECT_EQ(title_menu_state().sel, 1);
    EXPECT_EQ(hw_get_controller(0), 0);
}

}  // namespace
