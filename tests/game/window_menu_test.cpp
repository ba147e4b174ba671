// The game's rows in the real in-game menu of a window (SDL's dummy
// drivers), driven by key events through the window's own event routing,
// and the title-screen menu reaching the window's settings through the
// menu services the window lends the game layer.
#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "frontend/sdl_frontend.h"
#include "frontend/ui_menu.h"
#include "frontend/window_internal.h"
#include "game_fixture.h"
#include "game_layer.h"
#include "game_state.h"
#include "machine/machine.h"
#include "menu_items.h"
#include "runtime/menu_services.h"
#include "support/files.h"
#include "title_menu.h"

namespace {

namespace fs = std::filesystem;
using zizwin::window_session;

constexpr uint8_t kPadRight = 0x01;

class GameMenuWindow : public testing::Test {
protected:
    void SetUp() override {
        ::setenv("SDL_VIDEODRIVER", "dummy", 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        gametest::reset_game();
        ASSERT_TRUE(gametest::load_standin());
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
        window = SDL_CreateWindow("game menu", 0, 0, 512, 480, SDL_WINDOW_HIDDEN);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
        ASSERT_NE(renderer, nullptr) << SDL_GetError();
        dir = fs::temp_directory_path() / ("game_menu_window_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        zizwin::WindowSession& w = window_session();
        w.win = window;
        w.ren = renderer;
        w.extras = ziz_host_extras();
        ziz_settings_default(&w.set);
        std::snprintf(w.opt.set_path, zizwin::kPathSize, "%s", (dir / "config.ini").c_str());
        std::snprintf(w.opt.image, zizwin::kPathSize, "%s", (dir / "standin.nes").c_str());
        ASSERT_TRUE(zizwin::ensure_texture(w, 256, 240));
        zizwin::apply_settings(w);
        ASSERT_TRUE(zizwin::start_menu(w));
        ui = ziz_ui_runtime();
        ASSERT_NE(ui, nullptr);
    }
    void TearDown() override {
        zizwin::WindowSession& w = window_session();
        zizwin::stop_menu(w);
        zizwin::present_shutdown(w);
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) SDL_DestroyWindow(window);
        w.win = nullptr;
        w.ren = nullptr;
        w.extras = nullptr;
        w.opt.set_path[0] = '\0';
        w.opt.image[0] = '\0';
        SDL_Quit();
        fs::remove_all(dir);
    }

    // A key pressed and released, then one turn of the loop's event step
    // and drawing.
    void key(SDL_Scancode sc) {
        SDL_Event ev{};
        ev.type = SDL_KEYDOWN;
        ev.key.windowID = SDL_GetWindowID(window);
        ev.key.state = SDL_PRESSED;
        ev.key.keysym.scancode = sc;
        ev.key.keysym.sym = SDL_GetKeyFromScancode(sc);
        SDL_PushEvent(&ev);
        ev.type = SDL_KEYUP;
        ev.key.state = SDL_RELEASED;
        SDL_PushEvent(&ev);
        zizwin::drain_events(window_session(), ziz_ui_menu_open());
        SDL_RenderClear(renderer);
        ziz_ui_render();
        SDL_RenderPresent(renderer);
    }

    // Opens the menu and moves to the row of this key with the arrow keys
    // and Return, as a user would.
    void go_to(const char* key_name) {
        uint64_t section = 0, row = 0;
        bool found = false;
        for (uint64_t s = 0; s < ui->section_count && !found; ++s)
            for (uint64_t r = 0; r < plinth_runtime_ui_section_item_count(ui, s) && !found; ++r)
                if (std::string(plinth_runtime_ui_section_item(ui, s, r)->key) == key_name) {
                    section = s;
                    row = r;
                    found = true;
                }
        ASSERT_TRUE(found) << key_name;
        if (!ziz_ui_menu_open()) ziz_ui_toggle_menu();
        if (ui->in_items) key(SDL_SCANCODE_BACKSPACE);
        for (int i = 0; i < 32 && ui->section != section; ++i) key(SDL_SCANCODE_DOWN);
        ASSERT_EQ(ui->section, section) << key_name;
        key(SDL_SCANCODE_RETURN);
        ASSERT_TRUE(ui->in_items);
        for (int i = 0; i < 64 && ui->item != row; ++i) key(SDL_SCANCODE_DOWN);
        ASSERT_STREQ(plinth_runtime_ui_current_item(ui)->key, key_name);
    }

    std::string config() const { return ziztest::read_text(dir / "config.ini"); }

    // The title screen's backdrop and words in the stand-in's nametable.
    static void title_screen() {
        size_t size = 0;
        uint8_t* ciram = ziz_ppu_ciram(&size);
        ciram[0xC8] = 0x00;
        ciram[0xE8] = 0x01;
        const uint8_t start[] = {0xF8, 0xF9, 0xE6, 0xF7, 0xF9};
        const uint8_t password[] = {0xF5, 0xE6, 0xF8, 0xF8, 0xFC, 0xF4, 0xF7, 0xE9};
        std::copy(std::begin(start), std::end(start), ciram + 0x28C);
        std::copy(std::begin(password), std::end(password), ciram + 0x2CC);
    }
    // One frame start with Right newly pressed on port 0, on a title page row.
    static void title_right(int page, int sel) {
        ziz_set_controller(0, 0);
        ziz_host_extras()->frame_begin(nullptr);
        borvik::title_menu_state().page = page;
        borvik::title_menu_state().sel = sel;
        ziz_set_controller(0, kPadRight);
        ziz_host_extras()->frame_begin(nullptr);
    }

    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    PlinthRuntimeUi* ui = nullptr;
    fs::path dir;
};

// The menu takes the game's title and theme, offers no view-mode row and
// lists "System" last; a cheat chosen there is written to config.ini; the
// achievement reset asks first with No highlighted.
TEST_F(GameMenuWindow, RowsInTheRealMenu) {
    EXPECT_STREQ(ui->desc.title, "Borvik Quarlen");
    EXPECT_STREQ(ui->desc.subtitle, "NES PLINTH");
    for (uint64_t s = 0; s < ui->section_count; ++s)
        for (uint64_t r = 0; r < plinth_runtime_ui_section_item_count(ui, s); ++r)
            EXPECT_STRNE(plinth_runtime_ui_section_item(ui, s, r)->key, "display.view_mode");
    ASSERT_GT(ui->section_count, 0u);
    EXPECT_STREQ(ui->sections[ui->section_count - 1], "System");

    go_to("borvik.invincibility");
    key(SDL_SCANCODE_RETURN);
    EXPECT_EQ(borvik::invincibility, 1);
    EXPECT_NE(config().find("Invincibility = 1"), std::string::npos) << config();

    go_to("borvik.reset_achievements");
    key(SDL_SCANCODE_RETURN);
    ASSERT_NE(ui->confirm_item, nullptr);
    EXPECT_STREQ(ui->confirm_item->key, "borvik.reset_achievements");
    EXPECT_EQ(ui->confirm_yes, 0);
    key(SDL_SCANCODE_RETURN);  // No
    EXPECT_EQ(ui->confirm_item, nullptr);

    // The voxel view's key, which has no row, through the window's menu.
    EXPECT_TRUE(ziz_ui_setting_set("borvik.voxel", 1));
    EXPECT_EQ(borvik_voxel_enabled, 1);
}

// The title menu's value rows reach the window's own settings: VOLUME goes
// 95, 100, 0 and WINDOW SCALE from 8 to 1, each saved to config.ini.
TEST_F(GameMenuWindow, TitleMenuStepsTheWindowSettings) {
    zizwin::WindowSession& w = window_session();
    title_screen();
    ASSERT_TRUE(borvik::title_showing());
    w.set.volume = 95;
    title_right(3, 1);
    EXPECT_EQ(w.set.volume, 100);
    title_right(3, 1);
    EXPECT_EQ(w.set.volume, 0);
    EXPECT_NE(config().find("Volume = 0"), std::string::npos) << config();
    w.set.window_scale = 8;
    title_right(2, 1);
    EXPECT_EQ(w.set.window_scale, 1);
    EXPECT_NE(config().find("WindowScale = 1"), std::string::npos) << config();
}

// A hardcore start from the menu closes the assists gate and a state save
// is refused with its reason; "End hardcore run" opens the gate again.
TEST_F(GameMenuWindow, HardcoreStartAndEndMoveTheAssistsGate) {
    const ZizHostExtras* x = ziz_host_extras();
    go_to("borvik.start_hardcore");
    key(SDL_SCANCODE_RETURN);
    EXPECT_EQ(borvik::hardcore_status, 1);
    EXPECT_FALSE(ziz_ui_menu_open());  // the start closes the menu
    EXPECT_FALSE(x->assists_allowed(nullptr));
    EXPECT_FALSE(zizwin::save_state_slot(window_session()));
    EXPECT_STREQ(window_session().toast.note_body, "Save/load states are disabled in this hardcore run");

    go_to("borvik.end_hardcore");
    key(SDL_SCANCODE_RETURN);
    EXPECT_EQ(borvik::hardcore_status, 0);
    EXPECT_TRUE(x->assists_allowed(nullptr));
}

// The window loop after a hardcore start: rewind, held on the controller
// from the first frame, is refused, so the frames run on to --exit-after.
// With the gate open the loop would rewind (an empty ring) instead of
// running frames; a timer then ends the run after 10 s with frames missing.
TEST(GameWindowLoop, HardcoreStartRefusesRewind) {
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    gametest::reset_game();
    ASSERT_TRUE(gametest::load_standin());
    ASSERT_EQ(borvik::action_by_key("borvik.start_hardcore"), 1);
    const fs::path dir = fs::temp_directory_path() / ("game_rewind_refused_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string script = (dir / "pad.txt").string();
    std::ofstream(script) << "0 lefttrigger+\n";

    zizwin::WindowSession& w = window_session();
    w.extras = ziz_host_extras();
    ziz_settings_default(&w.set);
    ziz_sdl_option("--hidden", "");
    ziz_sdl_option("--exit-after", "30");
    ziz_sdl_option("--virtual-pad", script.c_str());
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_TIMER), 0);
    const SDL_TimerID guard = SDL_AddTimer(
        10000,
        [](Uint32, void*) -> Uint32 {
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
            return 0;
        },
        nullptr);
    const int status = ziz_sdl_main("standin", 1);
    SDL_RemoveTimer(guard);
    w.opt.vpad_path = nullptr;
    w.opt.exit_after = -1;
    w.extras = nullptr;
    EXPECT_EQ(status, 0);
    EXPECT_EQ(w.frames_done, 30u);
    EXPECT_NE(borvik::hardcore_status, 0);  // in progress, or ended by a death of the stand-in's
    fs::remove_all(dir);
}

}  // namespace
