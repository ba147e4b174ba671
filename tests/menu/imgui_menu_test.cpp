// The ImGui menu renderer in a real SDL window (dummy video driver, software
// renderer): each frame clears to a picture, draws the menu through the
// package's SDL backends and is read back from the renderer.
#include <gtest/gtest.h>

#include <SDL.h>
#include <imgui_internal.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "menu/imgui_menu.h"
#include "menu/imgui_shim.h"
#include "menu/launcher_theme.h"

namespace {

constexpr uint8_t kPicR = 200, kPicG = 120, kPicB = 40;

std::map<std::string, int32_t> g_values;
int get_value(void*, const PlinthRuntimeUiItem* item, int32_t* out) {
    auto it = g_values.find(item->key);
    if (it == g_values.end()) return 0;
    *out = it->second;
    return 1;
}
int set_value(void*, const PlinthRuntimeUiItem* item, int32_t v) {
    g_values[item->key] = v;
    return 1;
}
int run_action(void*, const PlinthRuntimeUiItem*) { return 1; }

const PlinthRuntimeUiItem kItems[] = {
    {"graphics.integer_scale", "Graphics", "Integer scaling", nullptr, PLINTH_UI_TOGGLE, 0, 1, 1, nullptr, 0, nullptr},
    {"audio.volume", "Graphics", "Volume", nullptr, PLINTH_UI_INTEGER, 0, 100, 5, nullptr, 0, nullptr},
    {"ziz.quit", "System", "Quit", nullptr, PLINTH_UI_ACTION, 0, 0, 0, nullptr, 0, nullptr},
};

struct MenuDeleter {
    void operator()(PlinthRuntimeUi* ui) const { plinth_runtime_ui_destroy(ui); }
};

std::unique_ptr<PlinthRuntimeUi, MenuDeleter> make_menu(const char* theme = "nes") {
    PlinthRuntimeUiDesc d{};
    d.title = "Menu";
    d.subtitle = "NES";
    d.items = kItems;
    d.item_count = std::size(kItems);
    d.get_value = get_value;
    d.set_value = set_value;
    d.run_action = run_action;
    d.theme = theme;
    g_values = {{"graphics.integer_scale", 0}, {"audio.volume", 50}};
    return std::unique_ptr<PlinthRuntimeUi, MenuDeleter>(plinth_runtime_ui_create(&d));
}

// One SDL window with a software renderer and an ImGui context on the
// package's backends, for the life of a test.
class MenuWindow {
public:
    MenuWindow(int width, int height) : width_(width), height_(height) {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        if (SDL_Init(SDL_INIT_VIDEO) != 0) return;
        window_ = SDL_CreateWindow("menu", 0, 0, width, height, 0);
        if (window_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        if (!renderer_) return;
        ImGui::CreateContext();
        ImGui::GetIO().IniFilename = nullptr;
        ImGui::GetIO().LogFilename = nullptr;
        ready_ = ImGui_ImplSDL2_InitForSDLRenderer(window_) && imgui_shim::renderer_init(renderer_);
    }
    ~MenuWindow() {
        if (ready_) {
            imgui_shim::renderer_shutdown();
            ImGui_ImplSDL2_Shutdown();
        }
        if (ImGui::GetCurrentContext()) ImGui::DestroyContext();
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (window_) SDL_DestroyWindow(window_);
        SDL_Quit();
    }
    bool ready() const { return ready_; }

    // Draws one frame over the picture; the mouse at (x, y), button held
    // when `down` and the wheel turned by `wheel`, or away from the window.
    void frame(PlinthRuntimeUi* ui, float x = -1, float y = -1, bool down = false, float wheel = 0) {
        SDL_SetRenderDrawColor(renderer_, kPicR, kPicG, kPicB, 255);
        SDL_RenderClear(renderer_);
        imgui_shim::renderer_new_frame();
        ImGui_ImplSDL2_NewFrame();
        ImGuiIO& io = ImGui::GetIO();
        if (x >= 0) {
            imgui_shim::mouse_pos(io, x, y);
            imgui_shim::mouse_button(io, 0, down);
            imgui_shim::mouse_wheel(io, wheel);
        }
        ImGui::NewFrame();
        plinth_runtime_ui_render_imgui(ui);
        ImGui::Render();
        imgui_shim::renderer_draw(ImGui::GetDrawData(), renderer_);
        pixels_.assign(size_t(width_) * height_, 0);
        SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels_.data(), width_ * 4);
    }
    // A click: pressed on one frame, released on the next.
    void click(PlinthRuntimeUi* ui, float x, float y) {
        frame(ui, x, y, false);
        frame(ui, x, y, true);
        frame(ui, x, y, false);
    }
    uint32_t at(int x, int y) const { return pixels_[size_t(y) * width_ + x]; }

private:
    int width_, height_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    bool ready_ = false;
    std::vector<uint32_t> pixels_;
};

// An ImGui context without a window, enough to lay the menu out at a
// display size and look at where it put the footer.
class Layout {
public:
    Layout() {
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.LogFilename = nullptr;
        unsigned char* atlas = nullptr;
        int w = 0, h = 0;
        io.Fonts->GetTexDataAsRGBA32(&atlas, &w, &h);
    }
    ~Layout() { ImGui::DestroyContext(); }
    Layout(const Layout&) = delete;
    Layout& operator=(const Layout&) = delete;
    void frame(PlinthRuntimeUi* ui, float width, float height) {
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(width, height);
        io.DeltaTime = 1.0f / 60;
        ImGui::NewFrame();
        plinth_runtime_ui_render_imgui(ui);
        ImGui::EndFrame();
    }
};

#define REQUIRE_WINDOW(w)                                                        \
    if (!(w).ready()) GTEST_FAIL() << "no SDL window or renderer: " << SDL_GetError()

// The window submitted this frame whose name contains `part`, or null.
::ImGuiWindow* submitted(const char* part) {
    for (::ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
        if (w->Active && strstr(w->Name, part)) return w;
    return nullptr;
}

void expect_rgb_near(uint32_t got, float r, float g, float b, int tolerance, const char* what) {
    const int er = int(r + 0.5f), eg = int(g + 0.5f), eb = int(b + 0.5f);
    EXPECT_NEAR(int((got >> 16) & 0xFF), er, tolerance) << what;
    EXPECT_NEAR(int((got >> 8) & 0xFF), eg, tolerance) << what;
    EXPECT_NEAR(int(got & 0xFF), eb, tolerance) << what;
}

TEST(ImGuiMenu, BackdropDimsThePictureAndThePanelTakesTheThemeColour) {
    struct Case {
        float backdrop;
        int alpha;
    } cases[] = {{150.0f / 255.0f, 150}, {0.5f, 128}};
    for (const Case& c : cases) {
        MenuWindow window(800, 600);
        REQUIRE_WINDOW(window);
        auto ui = make_menu();
        plinth_runtime_ui_open(ui.get());
        plinth_runtime_ui_set_backdrop(ui.get(), c.backdrop, 1.0f);
        window.frame(ui.get());
        const float keep = (255 - c.alpha) / 255.0f;
        const float r = kPicR * keep, g = kPicG * keep, b = kPicB * keep;
        expect_rgb_near(window.at(2, 2), r, g, b, 2, "corner");
        expect_rgb_near(window.at(797, 597), r, g, b, 2, "corner");
        // Inside the menu window, outside its children: bg at 0.98 over the
        // dimmed picture; inside the section list: panel at 0.96 over that.
        const LauncherTheme t = launcher_theme_nes();
        const float wr = t.bg.r * 255 * 0.98f + r * 0.02f, wg = t.bg.g * 255 * 0.98f + g * 0.02f,
                    wb = t.bg.b * 255 * 0.98f + b * 0.02f;
        expect_rgb_near(window.at(36, 300), wr, wg, wb, 2, "window background");
        expect_rgb_near(window.at(60, 450), t.panel.r * 255 * 0.96f + wr * 0.04f, t.panel.g * 255 * 0.96f + wg * 0.04f,
                        t.panel.b * 255 * 0.96f + wb * 0.04f, 2, "panel");
    }
}

TEST(ImGuiMenu, ColumnsFollowTheWindowWidth) {
    {
        MenuWindow window(700, 500);
        REQUIRE_WINDOW(window);
        auto ui = make_menu();
        plinth_runtime_ui_open(ui.get());
        window.frame(ui.get());
        ASSERT_NE(submitted("##plinth-runtime-ui"), nullptr);
        EXPECT_FLOAT_EQ(submitted("##plinth-runtime-ui")->Size.x, 652);  // 700 less two margins of 24
        ASSERT_NE(submitted("##sections"), nullptr);
        EXPECT_FLOAT_EQ(submitted("##sections")->Size.x, 200);  // 0.27 x 652 raised to 200
        EXPECT_NE(submitted("##items"), nullptr);
        EXPECT_EQ(submitted("##content"), nullptr);
    }
    MenuWindow window(600, 500);
    REQUIRE_WINDOW(window);
    auto ui = make_menu();
    plinth_runtime_ui_open(ui.get());
    window.frame(ui.get());
    EXPECT_EQ(submitted("##sections"), nullptr);
    ASSERT_NE(submitted("##content"), nullptr);
    // Clicking a section in one column enters it; "< Back" leaves it.
    const ImVec2 pos = submitted("##content")->Pos;
    window.click(ui.get(), pos.x + 60, pos.y + 24 + 20);
    EXPECT_TRUE(ui->in_items);
    EXPECT_EQ(ui->section, 0u);
    window.frame(ui.get());
    ::ImGuiWindow* content = submitted("##content");
    ASSERT_NE(content, nullptr);
    window.click(ui.get(), content->Pos.x + 24 + 10, content->Pos.y + 24 + 5);
    EXPECT_FALSE(ui->in_items);
}

// The row under the mouse at height y of the items pane, found by hovering.
int hovered_row(MenuWindow& window, PlinthRuntimeUi* ui, float x, float y) {
    ui->in_items = 0;
    ui->item = 99;
    window.frame(ui, x, y);
    return ui->in_items ? int(ui->item) : -1;
}

TEST(ImGuiMenu, ClicksToggleRowsSelectIntegerRowsAndStepWithPlus) {
    MenuWindow window(800, 600);
    REQUIRE_WINDOW(window);
    auto ui = make_menu();
    plinth_runtime_ui_open(ui.get());
    window.frame(ui.get());
    ASSERT_NE(submitted("##items"), nullptr);
    const ImVec2 pos = submitted("##items")->Pos, size = submitted("##items")->Size;
    // The middle of each row, found by hovering down the pane.
    const float x = pos.x + 60;
    float first[2] = {-1, -1}, last[2] = {-1, -1};
    for (float y = pos.y; y < pos.y + 200; y += 4) {
        const int row = hovered_row(window, ui.get(), x, y);
        if (row < 0 || row > 1) continue;
        if (first[row] < 0) first[row] = y;
        last[row] = y;
    }
    ASSERT_GT(first[0], 0);
    ASSERT_GT(first[1], 0);
    const float toggle_y = (first[0] + last[0]) / 2, integer_y = (first[1] + last[1]) / 2;

    window.click(ui.get(), x, toggle_y);
    EXPECT_EQ(g_values["graphics.integer_scale"], 1);
    window.click(ui.get(), x, integer_y);
    EXPECT_EQ(ui->item, 1u);
    EXPECT_EQ(g_values["audio.volume"], 50);  // only selected
    // "+" sits at the right edge of the row, less the item spacing.
    const float plus_x = pos.x + size.x - 24 - 8 - 19;
    window.click(ui.get(), plus_x, integer_y);
    EXPECT_EQ(g_values["audio.volume"], 55);
    EXPECT_STREQ(ui->status, "Saved");
}

TEST(ImGuiMenu, ConfirmationReplacesTheWindowAndTheToastOutlivesIt) {
    MenuWindow window(800, 600);
    REQUIRE_WINDOW(window);
    auto ui = make_menu();
    plinth_runtime_ui_open(ui.get());
    plinth_runtime_ui_enter_section(ui.get(), 1);
    plinth_runtime_ui_adjust_current(ui.get(), 1, 1, 0);
    ASSERT_NE(ui->confirm_item, nullptr);
    window.frame(ui.get());
    EXPECT_NE(submitted("Confirm Exit##runtime-quit"), nullptr);
    EXPECT_EQ(submitted("##plinth-runtime-ui"), nullptr);

    // Closed with both toast texts empty: nothing at all; with a toast, the
    // toast alone over an undimmed picture.
    plinth_runtime_ui_close(ui.get());
    window.frame(ui.get());
    EXPECT_EQ(submitted("##plinth-runtime-ui-toast"), nullptr);
    expect_rgb_near(window.at(400, 20), kPicR, kPicG, kPicB, 0, "no toast");
    plinth_runtime_ui_set_toast(ui.get(), "Saved", "State 1");
    window.frame(ui.get());  // a window fitted to its content is measured on its first frame
    window.frame(ui.get());
    ::ImGuiWindow* toast = submitted("##plinth-runtime-ui-toast");
    ASSERT_NE(toast, nullptr);
    EXPECT_FLOAT_EQ(toast->Pos.y, 24);
    EXPECT_NEAR(toast->Pos.x + toast->Size.x / 2, 400, 1);
    expect_rgb_near(window.at(2, 2), kPicR, kPicG, kPicB, 0, "undimmed corner");
}

TEST(ImGuiMenu, StatusLineCountsOnlyDrawnFrames) {
    MenuWindow window(800, 600);
    REQUIRE_WINDOW(window);
    auto ui = make_menu();
    plinth_runtime_ui_set_status(ui.get(), "Done");
    ui->status_frames = 2;
    window.frame(ui.get());
    EXPECT_EQ(ui->status_frames, 2);  // closed: not counted
    plinth_runtime_ui_open(ui.get());
    window.frame(ui.get());
    window.frame(ui.get());
    EXPECT_EQ(ui->status_frames, 0);
    window.frame(ui.get());
    EXPECT_EQ(ui->status_frames, 0);
}

TEST(ImGuiMenu, ANewlySelectedRowScrollsIntoView) {
    std::vector<PlinthRuntimeUiItem> rows(30);
    std::vector<std::string> keys(30);
    for (size_t i = 0; i < rows.size(); ++i) {
        keys[i] = "row." + std::to_string(i);
        rows[i] = {keys[i].c_str(), "Long", keys[i].c_str(), nullptr, PLINTH_UI_INTEGER, 0, 9, 1, nullptr, 0, nullptr};
    }
    PlinthRuntimeUiDesc d{};
    d.items = rows.data();
    d.item_count = rows.size();
    d.get_value = get_value;
    std::unique_ptr<PlinthRuntimeUi, MenuDeleter> ui(plinth_runtime_ui_create(&d));
    MenuWindow window(800, 600);
    REQUIRE_WINDOW(window);
    plinth_runtime_ui_open(ui.get());
    plinth_runtime_ui_enter_section(ui.get(), 0);
    ui->item = 25;
    window.frame(ui.get());
    window.frame(ui.get());  // the scroll takes effect on the next frame
    ASSERT_NE(submitted("##items"), nullptr);
    const float scrolled = submitted("##items")->Scroll.y;
    EXPECT_GT(scrolled, 0);
    // The user scrolls away: the unchanged selection does not pull back.
    const ImVec2 pane = submitted("##items")->Pos;
    window.frame(ui.get(), pane.x + 100, pane.y + 100, false, 3);
    window.frame(ui.get(), pane.x + 100, pane.y + 100);
    const float user = submitted("##items")->Scroll.y;
    EXPECT_LT(user, scrolled);
    window.frame(ui.get());
    EXPECT_EQ(submitted("##items")->Scroll.y, user);
    ui->item = 0;
    window.frame(ui.get());
    window.frame(ui.get());
    EXPECT_EQ(submitted("##items")->Scroll.y, 0);
}

bool empty(const PlinthRuntimeUiImguiRect& r) { return r.x1 <= r.x0 || r.y1 <= r.y0; }
bool overlap(const PlinthRuntimeUiImguiRect& a, const PlinthRuntimeUiImguiRect& b) {
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}
bool inside(const PlinthRuntimeUiImguiRect& r, const PlinthRuntimeUiImguiRect& in) {
    constexpr float kRounding = 0.5f;
    return r.x0 >= in.x0 - kRounding && r.y0 >= in.y0 - kRounding && r.x1 <= in.x1 + kRounding &&
           r.y1 <= in.y1 + kRounding;
}

// At every window scale (the 256 x 240 picture times 1 to 8) a status, even
// one of the longest, keeps clear of the Resume button, and the footer
// stays inside the window: the hint whole from scale 2 on (scale 1 leaves
// it out to keep room for the rows).
TEST(ImGuiMenu, FooterKeepsTheStatusClearOfResumeAtEveryWindowScale) {
    const std::string longest(47, 'm');
    Layout layout;
    for (int scale = 1; scale <= 8; ++scale) {
        for (const char* theme : {"nes", "borvik"}) {
            for (const char* status : {"No state to load for this game", longest.c_str()}) {
                auto ui = make_menu(theme);
                ui->desc.select_label = "Enter / A";
                ui->desc.back_label = "Backspace / B";
                plinth_runtime_ui_open(ui.get());
                plinth_runtime_ui_set_status(ui.get(), status);
                layout.frame(ui.get(), 256.0f * scale, 240.0f * scale);
                const PlinthRuntimeUiImguiFooter f = plinth_runtime_ui_imgui_footer();
                SCOPED_TRACE(std::string(theme) + " at scale " + std::to_string(scale) + ": " + status);
                ASSERT_FALSE(empty(f.status));
                ASSERT_FALSE(empty(f.resume));
                EXPECT_FALSE(overlap(f.status, f.resume));
                EXPECT_TRUE(inside(f.status, f.inner));
                EXPECT_TRUE(inside(f.resume, f.inner));
                if (scale >= 2) {
                    EXPECT_FALSE(empty(f.hint));
                }
                if (!empty(f.hint)) {
                    EXPECT_FALSE(overlap(f.hint, f.resume));
                    EXPECT_FALSE(overlap(f.hint, f.status));
                    EXPECT_TRUE(inside(f.hint, f.inner));
                }
            }
        }
    }
}

// The standard catalogue drawn with the menu's real font (24 pixels, as the
// window loads it) at every window scale in both themes: in every section,
// each row's caption, value, description and step buttons are whole inside
// the row and clear of each other, rows do not overlap, the title clears
// the subtitle, and the footer hint breaks only between its groups, each
// line fitting the hint's column. A toast over the open menu leaves its
// title and subtitle in view.
TEST(ImGuiMenu, TextsStayWholeAndApartWithTheMenuFont) {
#ifndef ZIZ_MENU_FONT
    GTEST_SKIP() << "Lato-Regular.ttf (Debian package fonts-lato) was not found at configure time";
#else
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    ASSERT_NE(io.Fonts->AddFontFromFileTTF(ZIZ_MENU_FONT, 24.0f), nullptr);
    unsigned char* atlas = nullptr;
    int aw = 0, ah = 0;
    io.Fonts->GetTexDataAsRGBA32(&atlas, &aw, &ah);
    for (const char* theme : {"nes", "borvik"}) {
        const std::string hint_groups = strcmp(theme, "borvik") == 0
                                            ? "A: Select    B: Back    D-pad: Navigate"
                                            : "Enter / A  Select    Backspace / B  Back    D-pad / Arrows  Navigate";
        PlinthRuntimeUiStandardDesc d{};
        d.base.title = "Borvik Quarlen";
        d.base.subtitle = "NES PLINTH";
        d.base.theme = theme;
        d.base.select_label = "Enter / A";
        d.base.back_label = "Backspace / B";
        // Every row answers its lowest value, the window scale 3.
        d.base.get_value = [](void*, const PlinthRuntimeUiItem* item, int32_t* out) {
            *out = strcmp(item->key, "display.window_scale") == 0 ? 3 : item->min;
            return 1;
        };
        d.features = ~0ull;
        d.view_modes = 6;
        std::unique_ptr<PlinthRuntimeUi, MenuDeleter> ui(plinth_runtime_ui_create_standard(&d));
        ASSERT_NE(ui, nullptr);
        plinth_runtime_ui_open(ui.get());
        for (int scale = 1; scale <= 8; ++scale) {
            for (uint64_t section = 0; section < ui->section_count; ++section) {
                ui->section = section;
                ui->in_items = 1;
                ui->item = 0;
                io.DisplaySize = ImVec2(256.0f * scale, 240.0f * scale);
                io.DeltaTime = 1.0f / 60;
                ImGui::NewFrame();
                plinth_runtime_ui_render_imgui(ui.get());
                ImGui::EndFrame();
                const PlinthRuntimeUiImguiLayout& l = plinth_runtime_ui_imgui_layout();
                const PlinthRuntimeUiImguiFooter f = plinth_runtime_ui_imgui_footer();
                SCOPED_TRACE(std::string(theme) + " at scale " + std::to_string(scale) + ", section " +
                             ui->sections[section]);
                EXPECT_FALSE(overlap(l.title, l.subtitle));
                ASSERT_GT(l.row_count, 0);
                for (int r = 0; r < l.row_count; ++r) {
                    const PlinthRuntimeUiImguiRow& row = l.rows[r];
                    SCOPED_TRACE("row " + std::to_string(r));
                    const PlinthRuntimeUiImguiRect parts[] = {row.caption, row.value, row.description, row.minus,
                                                              row.plus};
                    for (size_t i = 0; i < std::size(parts); ++i) {
                        if (empty(parts[i])) continue;
                        EXPECT_TRUE(inside(parts[i], row.row)) << "part " << i;
                        for (size_t j = i + 1; j < std::size(parts); ++j)
                            EXPECT_FALSE(overlap(parts[i], parts[j])) << "parts " << i << " and " << j;
                    }
                    if (r > 0) {
                        EXPECT_FALSE(overlap(l.rows[r - 1].row, row.row));
                    }
                }
                if (empty(f.hint)) continue;
                // The hint is measured at the frame's font size, the title's height.
                const float size = (l.title.y1 - l.title.y0) / ImGui::GetFontSize();
                std::string joined, line;
                for (const char* c = l.hint;; ++c) {
                    if (*c == '\n' || !*c) {
                        EXPECT_LE(ImGui::CalcTextSize(line.c_str()).x * size, f.hint.x1 - f.hint.x0 + 1) << line;
                        joined += (joined.empty() ? "" : "    ") + line;
                        line.clear();
                        if (!*c) break;
                    } else {
                        line += *c;
                    }
                }
                EXPECT_EQ(joined, hint_groups);
            }
            plinth_runtime_ui_set_toast(ui.get(), "STATE SAVED", nullptr);
            for (int frame = 0; frame < 2; ++frame) {  // fitted to its content on the first
                ImGui::NewFrame();
                plinth_runtime_ui_render_imgui(ui.get());
                ImGui::EndFrame();
            }
            ::ImGuiWindow* toast = submitted("##plinth-runtime-ui-toast");
            ASSERT_NE(toast, nullptr);
            const PlinthRuntimeUiImguiRect box = {toast->Pos.x, toast->Pos.y, toast->Pos.x + toast->Size.x,
                                                  toast->Pos.y + toast->Size.y};
            const PlinthRuntimeUiImguiLayout& l = plinth_runtime_ui_imgui_layout();
            SCOPED_TRACE(std::string(theme) + " toast at scale " + std::to_string(scale));
            EXPECT_FALSE(overlap(box, l.title));
            EXPECT_FALSE(overlap(box, l.subtitle));
            plinth_runtime_ui_set_toast(ui.get(), nullptr, nullptr);
        }
    }
    ImGui::DestroyContext();
#endif
}

TEST(ImGuiMenu, AchievementNumbers) {
    EXPECT_EQ(plinth_runtime_ui_achievement_number("borvik.achievement.0"), 0);
    EXPECT_EQ(plinth_runtime_ui_achievement_number("borvik.achievement.23"), 23);
    EXPECT_EQ(plinth_runtime_ui_achievement_number("borvik.achievement.2x"), -1);
    EXPECT_EQ(plinth_runtime_ui_achievement_number("borvik.achievement."), -1);
    EXPECT_EQ(plinth_runtime_ui_achievement_number("borvik.achievement.-1"), -1);
    EXPECT_EQ(plinth_runtime_ui_achievement_number("borvik.level"), -1);
    EXPECT_EQ(plinth_runtime_ui_achievement_number(nullptr), -1);
}

}  // namespace
