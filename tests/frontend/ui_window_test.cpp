// The in-game menu in a real SDL window, driven as a user drives it: key and
// controller events pushed with SDL_PushEvent go through the window loop's
// own event routing, and every step is read back from the renderer. Once
// with the dummy video driver and SDL's software renderer, and once under a
// private Xvfb with SDL's OpenGL renderer, whose pictures must match the
// software ones. A pointer resting over the rows is tried on the X11
// driver under a private Xvfb too, with the control port beside the keys.
#include <gtest/gtest.h>

#include <SDL.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "frontend/tcp_server.h"
#include "frontend/ui_menu.h"
#include "frontend/ui_views_probe.h"
#include "frontend/window_internal.h"
#include "launcher/debug_driver.h"
#include "loopback_port.h"
#include "menu/launcher_theme.h"
#include "support/child_process.h"
#include "support/test_support.h"
#include "support/xvfb.h"

namespace {

// The window session the units under test work on.
zizwin::WindowSession& session() { return zizwin::window_session(); }

namespace fs = std::filesystem;

constexpr int kW = 512, kH = 480;  // a 256 x 240 picture at scale 2
constexpr uint8_t kPicR = 40, kPicG = 160, kPicB = 220;
constexpr const char* kChildEnv = "ZIZ_MENU_WINDOW_CHILD";
constexpr const char* kHoverChildEnv = "ZIZ_MENU_HOVER_CHILD";

using Frame = std::vector<uint32_t>;

int channel(uint32_t c, int shift) { return int(c >> shift & 0xFF); }

// The colour of c over the picture's pixel at opacity alpha.
bool near_blend(uint32_t got, float r, float g, float b, float alpha, int under_r, int under_g, int under_b, int tol) {
    const float want[3] = {r * 255 * alpha + under_r * (1 - alpha), g * 255 * alpha + under_g * (1 - alpha),
                           b * 255 * alpha + under_b * (1 - alpha)};
    for (int i = 0; i < 3; ++i)
        if (std::fabs(channel(got, 16 - 8 * i) - want[i]) > tol) return false;
    return true;
}

int g_quits = 0;
void record_quit() { ++g_quits; }

// One walk through the menu; the frames read back at the marked steps.
struct Walk {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* picture = nullptr;
    std::string renderer_name;
    std::vector<Frame> frames;
    std::string error;
    fs::path dir;

    bool start(const char* video_driver, const char* render_driver) {
        setenv("SDL_VIDEODRIVER", video_driver, 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) != 0) return fail("SDL_Init");
        window = SDL_CreateWindow("menu", 0, 0, kW, kH, 0);
        if (!window) return fail("window");
        int index = -1;
        for (int i = 0; i < SDL_GetNumRenderDrivers(); ++i) {
            SDL_RendererInfo info;
            if (SDL_GetRenderDriverInfo(i, &info) == 0 && std::strcmp(info.name, render_driver) == 0) index = i;
        }
        if (index < 0) return fail("no renderer by that name");
        renderer = SDL_CreateRenderer(window, index, 0);
        if (!renderer) return fail("renderer");
        SDL_RendererInfo info;
        SDL_GetRendererInfo(renderer, &info);
        renderer_name = info.name;

        dir = fs::temp_directory_path() / ("ziz_menu_window_" + std::to_string(::getpid()) + "_" + video_driver);
        fs::remove_all(dir);
        fs::create_directories(dir);
        session().win = window;
        session().ren = renderer;
        ziz_settings_default(&session().set);
        session().set.window_scale = 2;
        session().set.bindings.device[0][0] = 'g';
        session().set.bindings.button[1][0] = ZizBinding{SDL_SCANCODE_K, 9};
        std::snprintf(session().opt.set_path, zizwin::kPathSize, "%s", (dir / "config.ini").c_str());
        if (!zizwin::ensure_texture(session(), 256, 240)) return fail("texture");
        // The picture, drawn through a texture of its own as the window does.
        picture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 256, 240);
        if (!picture) return fail("picture");
        const std::vector<uint32_t> fill(256 * 240, 0xFF000000u | kPicR << 16 | kPicG << 8 | kPicB);
        SDL_UpdateTexture(picture, nullptr, fill.data(), 256 * 4);
        zizwin::apply_settings(session());
        ZizUiHost host = zizwin::ui_host(session());
        host.request_quit = record_quit;
        if (!ziz_ui_init(window, renderer, &host)) return fail("ziz_ui_init");
        // The mouse rests on the bare backdrop in the corner.
        SDL_WarpMouseInWindow(window, kW - 1, kH - 1);
        return true;
    }
    bool fail(const char* what) {
        error = std::string(what) + ": " + SDL_GetError();
        return false;
    }
    // The control port on a free loopback port, and a client of it.
    bool serve_tcp() {
        const int port = ziztest::free_loopback_port();
        if (port == 0) return false;
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(port));
        session().opt.tcp_port = port;
        session().have_menu = true;
        zizwin::tcp_open(session());
        if (ziz_tcp_port() == 0) return false;
        client = ::socket(AF_INET, SOCK_STREAM, 0);
        return ::connect(client, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    // One request; the loop runs until its reply is in.
    std::string request(const std::string& line) {
        const std::string out = line + "\n";
        if (::send(client, out.data(), out.size(), 0) != ssize_t(out.size())) return "";
        std::string reply;
        for (int pass = 0; pass < 50; ++pass) {
            iterate();
            char c;
            while (::recv(client, &c, 1, MSG_DONTWAIT) == 1) {
                if (c == '\n') return reply;
                reply += c;
            }
        }
        return reply;
    }
    // The pointer moved to (x, y) in the window.
    void pointer(int x, int y) {
        SDL_WarpMouseInWindow(window, x, y);
        step();
    }
    // A left click where the pointer rests.
    void click() {
        int x = 0, y = 0;
        SDL_GetMouseState(&x, &y);
        push_left_click(SDL_GetWindowID(window), x, y);
        step();
    }
    int client = -1;

    ~Walk() {
        if (client >= 0) ::close(client);
        zizwin::tcp_close();
        session().opt.tcp_port = 0;
        session().have_menu = false;
        ziz_ui_shutdown();
        zizwin::present_shutdown(session());
        if (picture) SDL_DestroyTexture(picture);
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) SDL_DestroyWindow(window);
        session().win = nullptr;
        session().ren = nullptr;
        session().opt.set_path[0] = '\0';
        SDL_Quit();
        if (!dir.empty()) fs::remove_all(dir);
    }

    // An iteration of the loop: the events, then the picture with the menu
    // over it, read back.
    Frame iterate() {
        ziz_tcp_poll();
        zizwin::drain_events(session(), ziz_ui_menu_open());
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, picture, nullptr, nullptr);
        ziz_ui_render();
        Frame px(size_t(kW) * kH);
        SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(), kW * 4);
        SDL_RenderPresent(renderer);
        return px;
    }
    // Two iterations, so ImGui has laid out what the step changed.
    Frame step() {
        iterate();
        Frame f = iterate();
        return f;
    }
    Frame key(SDL_Scancode sc, bool repeat = false) {
        SDL_Event ev{};
        ev.type = SDL_KEYDOWN;
        ev.key.windowID = SDL_GetWindowID(window);
        ev.key.state = SDL_PRESSED;
        ev.key.repeat = repeat ? 1 : 0;
        ev.key.keysym.scancode = sc;
        ev.key.keysym.sym = SDL_GetKeyFromScancode(sc);
        SDL_PushEvent(&ev);
        ev.type = SDL_KEYUP;
        ev.key.state = SDL_RELEASED;
        SDL_PushEvent(&ev);
        return step();
    }
    Frame button(int b) {
        SDL_Event ev{};
        ev.type = SDL_CONTROLLERBUTTONDOWN;
        ev.cbutton.button = uint8_t(b);
        ev.cbutton.state = SDL_PRESSED;
        SDL_PushEvent(&ev);
        ev.type = SDL_CONTROLLERBUTTONUP;
        ev.cbutton.state = SDL_RELEASED;
        SDL_PushEvent(&ev);
        return step();
    }
    Frame axis(int a, int value) {
        SDL_Event ev{};
        ev.type = SDL_CONTROLLERAXISMOTION;
        ev.caxis.axis = uint8_t(a);
        ev.caxis.value = int16_t(value);
        SDL_PushEvent(&ev);
        return step();
    }
    std::string config() const { return ziztest::read_text(dir / "config.ini"); }
};

// The walk itself; fills frames with the pictures to compare across
// renderers (menu open, confirmation, Control Setup, capture).
void walk(Walk& w) {
    PlinthRuntimeUi* ui = ziz_ui_runtime();
    ASSERT_NE(ui, nullptr);
    const uint32_t picture = 0xFF000000u | kPicR << 16 | kPicG << 8 | kPicB;

    // Closed and no toast: the picture untouched.
    Frame px = w.step();
    for (uint32_t c : px) ASSERT_EQ(c, picture);

    // Opened as the menu shortcut does: the backdrop dims the corners by
    // 150/255 and the menu window has the theme's background.
    ziz_ui_toggle_menu();
    px = w.step();
    ASSERT_TRUE(ziz_ui_menu_open());
    const float dim = 150.0f / 255.0f;
    for (size_t corner : {size_t(0), size_t(kW - 1), size_t(kW) * (kH - 1)})
        EXPECT_TRUE(near_blend(px[corner], 0, 0, 0, dim, kPicR, kPicG, kPicB, 2)) << std::hex << px[corner];
    const LauncherTheme t = launcher_theme_by_name("nes");
    const uint32_t under = px[0];
    const uint32_t panel = px[size_t(kH / 2) * kW + 28];  // inside the window's left margin
    EXPECT_TRUE(near_blend(panel, t.bg.r, t.bg.g, t.bg.b, 0.98f, channel(under, 16), channel(under, 8),
                           channel(under, 0), 3))
        << std::hex << panel;
    w.frames.push_back(px);

    // Down to Graphics, in, and Integer scaling flips off: config.ini follows.
    w.key(SDL_SCANCODE_DOWN);
    w.key(SDL_SCANCODE_RETURN);
    ASSERT_STREQ(plinth_runtime_ui_current_item(ui)->key, "graphics.integer_scale");
    ASSERT_EQ(session().set.integer_scale, 1) << "on by default";
    ASSERT_TRUE(SDL_RenderGetIntegerScale(w.renderer));
    w.key(SDL_SCANCODE_SPACE);
    EXPECT_EQ(session().set.integer_scale, 0);
    EXPECT_NE(w.config().find("IntegerScale = 0\n"), std::string::npos);
    EXPECT_FALSE(SDL_RenderGetIntegerScale(w.renderer)) << "the display settings were applied";
    w.key(SDL_SCANCODE_BACKSPACE);
    EXPECT_FALSE(ui->in_items);

    // Quit asks first; only Yes asks the window to end.
    w.key(SDL_SCANCODE_DOWN);
    w.key(SDL_SCANCODE_DOWN);
    w.key(SDL_SCANCODE_KP_ENTER);
    for (int i = 0; i < 3; ++i) w.key(SDL_SCANCODE_DOWN);
    ASSERT_STREQ(plinth_runtime_ui_current_item(ui)->key, "ziz.quit");
    px = w.key(SDL_SCANCODE_RETURN);
    ASSERT_NE(ui->confirm_item, nullptr) << "Quit to Desktop? is asked";
    w.frames.push_back(px);
    w.key(SDL_SCANCODE_RIGHT);
    w.key(SDL_SCANCODE_RETURN);
    EXPECT_EQ(g_quits, 0) << "No";
    EXPECT_EQ(ui->confirm_item, nullptr);
    w.key(SDL_SCANCODE_RETURN);
    w.key(SDL_SCANCODE_BACKSPACE);  // back out of the question
    EXPECT_EQ(g_quits, 0);
    w.key(SDL_SCANCODE_RETURN);
    w.button(SDL_CONTROLLER_BUTTON_A);  // Yes, from the controller
    EXPECT_EQ(g_quits, 1);
    w.button(SDL_CONTROLLER_BUTTON_B);
    EXPECT_FALSE(ui->in_items);

    // Control Setup, from the Controls section.
    w.key(SDL_SCANCODE_DOWN);
    w.key(SDL_SCANCODE_DOWN);
    w.key(SDL_SCANCODE_RETURN);
    ASSERT_STREQ(plinth_runtime_ui_current_item(ui)->key, "ziz.controls");
    px = w.key(SDL_SCANCODE_RETURN);
    ASSERT_TRUE(ziz_ui_controls_is_open());
    EXPECT_FALSE(plinth_runtime_ui_is_open(ui));
    w.frames.push_back(px);

    ZizBinding& a = session().set.bindings.button[0][kZizButtonA];
    // A key: Return starts the capture of A's key, Q is stored.
    px = w.key(SDL_SCANCODE_RETURN);
    EXPECT_EQ(zizui::probe().capture, 0);
    w.frames.push_back(px);
    w.key(SDL_SCANCODE_Q, true);
    EXPECT_EQ(zizui::probe().capture, 0) << "a repeat is not a press";
    w.key(SDL_SCANCODE_Q);
    EXPECT_EQ(a.key, SDL_SCANCODE_Q);
    EXPECT_NE(w.config().find("a = Q\n"), std::string::npos);
    // Return during a capture is the binding and activates nothing else.
    w.key(SDL_SCANCODE_RETURN);
    w.key(SDL_SCANCODE_RETURN);
    EXPECT_EQ(a.key, SDL_SCANCODE_RETURN);
    EXPECT_EQ(zizui::probe().capture, -1);
    EXPECT_EQ(zizui::probe().controls_row, 0);
    // Escape cancels and keeps the binding.
    w.key(SDL_SCANCODE_RETURN);
    w.key(SDL_SCANCODE_ESCAPE);
    EXPECT_EQ(zizui::probe().capture, -1);
    EXPECT_EQ(a.key, SDL_SCANCODE_RETURN);
    EXPECT_TRUE(ziz_ui_controls_is_open());

    // The controller column: a button, then an axis (15000 is too little).
    w.key(SDL_SCANCODE_RIGHT);
    EXPECT_EQ(zizui::probe().controls_column, 1);
    w.key(SDL_SCANCODE_RETURN);
    w.key(SDL_SCANCODE_Z);  // a key is no controller input
    EXPECT_EQ(zizui::probe().capture, 0);
    w.button(SDL_CONTROLLER_BUTTON_Y);
    EXPECT_EQ(a.pad, SDL_CONTROLLER_BUTTON_Y + 1);
    w.key(SDL_SCANCODE_RETURN);
    w.axis(1, 15000);
    EXPECT_EQ(zizui::probe().capture, 0);
    w.axis(1, -25000);
    EXPECT_EQ(a.pad, 102);
    EXPECT_EQ(zizui::probe().capture, -1);

    // Input source cycles; defaults restore player 1's buttons and keep its
    // controller and player 2.
    w.key(SDL_SCANCODE_UP);
    w.key(SDL_SCANCODE_UP);
    w.key(SDL_SCANCODE_UP);
    EXPECT_EQ(zizui::probe().controls_row, 8);
    const int source = session().set.bindings.source[0];
    w.key(SDL_SCANCODE_RETURN);
    EXPECT_EQ(session().set.bindings.source[0], (source + 1) % 3);
    w.key(SDL_SCANCODE_DOWN);
    w.key(SDL_SCANCODE_RETURN);
    EXPECT_EQ(a.key, SDL_SCANCODE_Z);
    EXPECT_EQ(a.pad, SDL_CONTROLLER_BUTTON_A + 1);
    EXPECT_EQ(session().set.bindings.source[0], source);
    EXPECT_EQ(session().set.bindings.device[0][0], 'g');
    EXPECT_EQ(session().set.bindings.button[1][0].key, SDL_SCANCODE_K);
    EXPECT_NE(w.config().find("a = Z\n"), std::string::npos);

    // Back returns to the menu it came from; the menu shortcut's key
    // (Escape) is left to the shortcut, so it does not back out here.
    w.key(SDL_SCANCODE_ESCAPE);
    EXPECT_TRUE(ziz_ui_controls_is_open());
    w.key(SDL_SCANCODE_BACKSPACE);
    EXPECT_FALSE(ziz_ui_controls_is_open());
    EXPECT_TRUE(plinth_runtime_ui_is_open(ui));

    // Closed by the shortcut, with a toast: only the toast is drawn.
    ziz_ui_toggle_menu();
    px = w.step();
    for (uint32_t c : px) ASSERT_EQ(c, picture);
    ziz_ui_set_toast("STATE SAVED", nullptr);
    px = w.step();
    EXPECT_EQ(px[size_t(kH - 1) * kW], picture) << "no backdrop under a toast";
    size_t changed = 0;
    for (uint32_t c : px) changed += c != picture;
    EXPECT_GT(changed, 200u);
    EXPECT_LT(changed, size_t(kW) * kH / 4);
}

TEST(MenuWindow, DummyDriverWalkThroughTheLoopsRouting) {
    if (std::getenv(kChildEnv) || std::getenv(kHoverChildEnv)) GTEST_SKIP();
    g_quits = 0;
    Walk w;
    ASSERT_TRUE(w.start("dummy", "software")) << w.error;
    walk(w);
}

// Hover makes a row current only in a frame in which the pointer moved or a
// button went down: a pointer resting over a row leaves the cursor where
// the keyboard, a controller or the control port took it. Run on the X11
// driver, where the pointer is a real one (the dummy driver gives no window
// the pointer's focus, so the menu never sees it).
TEST(MenuWindow, HoverChild) {
    if (!std::getenv(kHoverChildEnv)) GTEST_SKIP() << "run by ARestingPointerLeavesNavigationAlone";
    Walk w;
    ASSERT_TRUE(w.start("x11", "software")) << w.error;
    ASSERT_TRUE(w.serve_tcp());
    PlinthRuntimeUi* ui = ziz_ui_runtime();
    ASSERT_NE(ui, nullptr);
    ziz_ui_toggle_menu();
    uint64_t audio = 0;
    while (audio < ui->section_count && std::strcmp(ui->sections[audio], "Audio") != 0) ++audio;
    plinth_runtime_ui_enter_section(ui, audio);  // rows: Audio, Volume
    w.step();
    // Volume's row, found by moving the pointer down the window's middle.
    int volume_y = -1;
    for (int y = 0; y < kH && volume_y < 0; y += 12) {
        w.pointer(kW / 2, y);
        if (ui->in_items && ui->item == 1) volume_y = y + 12;
    }
    ASSERT_GT(volume_y, 0);

    enum Act { kKeyUp, kPadUp, kPortUp, kMove, kClick };
    const struct Case {
        const char* what;
        std::vector<Act> acts;
        uint64_t row;
    } cases[] = {
        {"keyboard", {kKeyUp}, 0},
        {"controller", {kPadUp}, 0},
        {"control port", {kPortUp}, 0},
        {"pointer moved after the keyboard", {kKeyUp, kMove}, 1},
        {"click after the keyboard", {kKeyUp, kClick}, 1},
    };
    for (const Case& c : cases) {
        w.pointer(kW - 1, kH - 1);  // off the rows
        w.pointer(kW / 2, volume_y);
        ASSERT_EQ(ui->item, 1u) << c.what << ": the pointer moved onto Volume";
        for (Act a : c.acts) {
            switch (a) {
            case kKeyUp: w.key(SDL_SCANCODE_UP); break;
            case kPadUp: w.button(SDL_CONTROLLER_BUTTON_DPAD_UP); break;
            case kPortUp:
                EXPECT_EQ(w.request(R"({"cmd":"menu","nav":"up","id":4})"), R"({"id":4,"ok":true,"open":true})");
                break;
            case kMove: w.pointer(kW / 2, volume_y + 3); break;
            case kClick: w.click(); break;
            }
        }
        for (int i = 0; i < 3; ++i) w.iterate();  // the pointer rests
        EXPECT_TRUE(ui->in_items) << c.what;
        EXPECT_EQ(ui->item, c.row) << c.what;
    }
    EXPECT_EQ(session().set.volume, 100) << "a click on an integer row only selects it";
}

TEST(MenuWindow, ARestingPointerLeavesNavigationAlone) {
    if (std::getenv(kChildEnv) || std::getenv(kHoverChildEnv)) GTEST_SKIP();
    const ziztest::Xvfb x;
    NEED_XVFB(x);
    // As in the OpenGL child, the X11 driver's libdbus globals keep the
    // child out of the leak check.
    const std::vector<std::string> vars{std::string(kHoverChildEnv) + "=1", "DISPLAY=" + x.display(),
                                        "ASAN_OPTIONS=detect_leaks=0"};
    const pid_t pid = ziztest::start_child({fs::read_symlink("/proc/self/exe").string(),
                                            "--gtest_filter=MenuWindow.HoverChild"},
                                           ziztest::env_with(vars));
    ASSERT_NE(pid, -1);
    EXPECT_EQ(ziztest::wait_child(pid).status, 0) << "the pointer cases failed (their output is above)";
}

// The child of the Xvfb test: the walk on the X11 driver with OpenGL, its
// pictures written raw to the folder the parent names.
TEST(MenuWindow, OpenGlChild) {
    const char* out = std::getenv(kChildEnv);
    if (!out) GTEST_SKIP() << "run by OpenGlUnderXvfbMatchesSoftware";
    g_quits = 0;
    zizui::set_asset_root(out);  // no assets/ there: ImGui's own font, as in the parent
    Walk w;
    ASSERT_TRUE(w.start("x11", "opengl")) << w.error;
    ASSERT_EQ(w.renderer_name, "opengl");
    walk(w);
    for (size_t i = 0; i < w.frames.size(); ++i)
        std::ofstream(fs::path(out) / std::to_string(i), std::ios::binary)
            .write(reinterpret_cast<const char*>(w.frames[i].data()), std::streamsize(w.frames[i].size() * 4));
}

TEST(MenuWindow, OpenGlUnderXvfbMatchesSoftware) {
    if (std::getenv(kChildEnv) || std::getenv(kHoverChildEnv)) GTEST_SKIP();
    const ziztest::Xvfb x;
    NEED_XVFB(x);
    const fs::path out = fs::temp_directory_path() / ("ziz_menu_gl_" + std::to_string(::getpid()));
    fs::remove_all(out);
    fs::create_directories(out);

    // The child runs this binary again on the X server. SDL's X11 driver
    // loads libdbus, whose globals stay allocated, so the child skips the
    // leak check; the walk's own leaks are checked by the dummy-driver test.
    std::string exe = fs::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=MenuWindow.OpenGlChild";
    const std::vector<std::string> vars{std::string(kChildEnv) + "=" + out.string(), "DISPLAY=" + x.display(),
                                        "ASAN_OPTIONS=detect_leaks=0"};
    const pid_t pid = ziztest::start_child({exe, filter}, ziztest::env_with(vars));
    ASSERT_NE(pid, -1);
    ASSERT_EQ(ziztest::wait_child(pid).status, 0) << "the OpenGL walk failed";

    // Both walks draw with ImGui's own bitmap font: the smoothed edges of a
    // font from assets/ fall further apart between the two rasterisers
    // than the shapes this compares.
    g_quits = 0;
    zizui::set_asset_root(out.c_str());
    Walk w;
    ASSERT_TRUE(w.start("dummy", "software")) << w.error;
    walk(w);
    zizui::set_asset_root(nullptr);
    ASSERT_EQ(w.frames.size(), 4u);
    for (size_t i = 0; i < w.frames.size(); ++i) {
        const std::string raw = ziztest::read_text(out / std::to_string(i));
        ASSERT_EQ(raw.size(), w.frames[i].size() * 4) << i;
        const auto* gl = reinterpret_cast<const uint32_t*>(raw.data());
        // Lines and the edges of rounded shapes fall up to a pixel apart
        // between the two rasterisers: a pixel agrees when one of the
        // software picture's pixels around it has its colour.
        const Frame& sw = w.frames[i];
        auto differ = [](uint32_t p, uint32_t q) {
            int worst = 0;
            for (int shift : {0, 8, 16}) worst = std::max(worst, std::abs(channel(p, shift) - channel(q, shift)));
            return worst;
        };
        size_t apart = 0, exact = 0;
        for (int y = 0; y < kH; ++y) {
            for (int x0 = 0; x0 < kW; ++x0) {
                const uint32_t c = gl[size_t(y) * kW + x0];
                exact += differ(c, sw[size_t(y) * kW + x0]) <= 8;
                bool found = false;
                for (int dy = -1; dy <= 1 && !found; ++dy)
                    for (int dx = -1; dx <= 1 && !found; ++dx) {
                        const int yy = std::clamp(y + dy, 0, kH - 1), xx = std::clamp(x0 + dx, 0, kW - 1);
                        found = differ(c, sw[size_t(yy) * kW + xx]) <= 24;
                    }
                apart += !found;
            }
        }
        EXPECT_GT(exact, sw.size() * 95 / 100) << "frame " << i;
        EXPECT_LT(apart, sw.size() / 200) << "frame " << i;
    }
    fs::remove_all(out);
}

}  // namespace
