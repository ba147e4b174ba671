// The window session and the routines of the units that share it: the
// options and settings, the window and its renderer, the presentation, the
// save-state slot and rewind ring, the toast, the controllers and the held
// inputs of the control port. Every routine gets the session it works on.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "frontend/bindings.h"
#include "frontend/rewind.h"
#include "frontend/settings.h"
#include "frontend/ui_host.h"
#include "frontend/vpad_script.h"
#include "runtime/host_extras.h"

namespace zizwin {

constexpr size_t kPathSize = 1024;
constexpr double kFramePeriod = 1.0 / 60.0988;  // one NES frame, in seconds

// The window options main hands over before the window opens.
struct WindowOptions {
    const char* vpad_path = nullptr;
    long exit_after = -1;  // -1: none
    char set_path[kPathSize] = "";
    int tcp_port = 0;
    bool hidden = false;
    bool pause_unfocused = false;
    const char* present_out = nullptr;
    int present_every = 0;
    char image[kPathSize] = "";
    char rom_cfg_image[4096] = "";  // the image rom.cfg names, when the launcher is skipped
};

// The streaming texture of the picture and the bezel artwork.
struct Presentation {
    SDL_Texture* tex = nullptr;
    int tex_w = 0;
    int tex_h = 0;
    SDL_Texture* bezel = nullptr;
    bool bezel_tried = false;
};

// The short note of slot saves and loads, and the toast over the picture:
// the drive's toast, else the note or the game's last toast while it lasts.
struct Toasts {
    char note_title[64] = "";
    char note_body[128] = "";
    uint64_t note_until = 0;
    bool up = false;
    char title[64] = "";
    char body[256] = "";
    char disk_title[64] = "";
    char disk_body[256] = "";
};

// The virtual controller with its script, and the game controllers.
struct Pads {
    std::vector<ZizVpadStep> script;
    size_t next_step = 0;
    SDL_Joystick* vpad = nullptr;
    SDL_GameController* pads[kZizMaxPads] = {};
    int count = 0;
    char guid[kZizMaxPads][kZizGuidSize] = {};
};

// Inputs held through the control port, in frames left (pressed while
// nonzero), and a pending screenshot of what the window presents: path,
// request id (-1 none) and the client it belongs to.
struct TcpHolds {
    int32_t key[kZizKeyCount] = {};
    int32_t pad[kZizPadButtons] = {};
    int32_t action[2 * kZizButtonCount] = {};
    int32_t shortcut[kZizShortcutCount] = {};
    char ui_shot[kPathSize] = "";
    int ui_shot_id = -1;
    uint32_t ui_shot_client = 0;
};

// The in-game menu's row table (ui_menu.cpp) and its views (ui_views.cpp),
// complete in their own units only; the session owns one of each.
struct MenuRows;
struct Views;
struct MenuRowsRelease {
    void operator()(MenuRows* m) const;
};
struct ViewsRelease {
    void operator()(Views* v) const;
};
MenuRows* new_menu_rows();
Views* new_views();

// Everything one game window keeps between frames.
struct WindowSession {
    WindowOptions opt;
    const ZizHostExtras* extras = nullptr;
    ZizSettings set{};
    bool fds = false;

    SDL_Window* win = nullptr;
    SDL_Renderer* ren = nullptr;
    SDL_AudioDeviceID audio = 0;
    int audio_rate = 0;
    bool running = false;
    uint32_t frames_done = 0;
    bool have_menu = false;  // the in-game menu was made for this window

    Presentation present;
    Toasts toast;
    ZizRewindRing rewind;
    Pads pads;
    TcpHolds tcp;
    std::unique_ptr<MenuRows, MenuRowsRelease> menu{new_menu_rows()};
    std::unique_ptr<Views, ViewsRelease> views{new_views()};
};

// The process's one window session. Only the entry points of
// sdl_frontend.h and ui_menu.h and the callbacks that carry no context of
// their own (the menu host's services, the toast sink, the control
// commands) reach it here.
WindowSession& window_session();

// Options and settings (launch.cpp).
// The game's [Game] keys through its host extras.
const ZizSettingsExtension* game_keys();
// Writes config.ini when a settings path is set; reports a failure.
void save_settings(const WindowSession& w);

// The window loop (window.cpp).
// assets/borvik/NAME in the program's folder (SDL's base path).
void borvik_asset_path(char* out, size_t size, const char* name);
uint64_t now_ms();
// The record the in-game menu gets: settings, extras and the window's services.
ZizUiHost ui_host(WindowSession& w);
// The in-game menu on the window (false when it cannot be made), and its end.
bool start_menu(WindowSession& w);
void stop_menu(WindowSession& w);
// Polls every waiting SDL event: to the menu first, then the window's own
// handling and, while menu_open, the menu's navigation keys and buttons.
void drain_events(WindowSession& w, bool menu_open);
// The toast over the picture: the state note or the game's last toast while
// it lasts. Runs once per iteration, and again when the game raises a toast.
void show_toast(WindowSession& w, uint64_t now);

// Presentation (present.cpp).
// The picture to show: the game's own, else the runtime's.
const uint32_t* current_picture(const WindowSession& w, int* width, int* height);
bool ensure_texture(WindowSession& w, int width, int height);
// Tells the video width modes the size of the renderer's output.
void report_output_size(const WindowSession& w);
void apply_settings(WindowSession& w);
// Reads the whole output back and writes it to path as a PNG of *w by *h.
enum class OutputPng { kNoOutput, kNoMemory, kNotWritten, kWritten };
OutputPng write_output_png(const WindowSession& w, const char* path, int* width, int* height);
void present(WindowSession& w, uint64_t iteration);
void present_shutdown(WindowSession& w);

// Save-state slot and the state note (slots.cpp).
void state_slot(const WindowSession& w, char* path, size_t size);
bool save_state_slot(WindowSession& w);
bool load_state_slot(WindowSession& w);
// After a state load: the loop counts on from the loaded frame.
void state_loaded(WindowSession& w);
void note(WindowSession& w, const char* title, const char* body);
// The sink of the game layer's toasts: each one takes the note's place, on
// screen at once and for the note's time.
void game_toast(WindowSession& w, const char* title, const char* body);
// Whether the state note is on screen, with its texts.
bool note_showing(const WindowSession& w, uint64_t now, const char** title, const char** body);

// The rewind ring's step in the window (rewind.cpp): back one snapshot
// while rewind is held.
void rewind_step(WindowSession& w);

// Virtual controller and game controllers (vpad.cpp).
void load_vpad_script(WindowSession& w);
bool vpad_attach(WindowSession& w);
bool vpad_attached(const WindowSession& w);
void vpad_set_button(WindowSession& w, int button, bool down);
void vpad_apply_due(WindowSession& w);
void open_pads(WindowSession& w);
void close_pads(WindowSession& w);
void close_vpad(WindowSession& w);
// Fills the controller part of the input record.
void read_pads(const WindowSession& w, ZizInputState* input);

// Loopback control (tcp_commands.cpp).
// Chooses the port, registers the commands and listens when there is one.
void tcp_open(WindowSession& w);
void tcp_close();
// Counts the held inputs down, releasing those that run out; run before the
// requests of the pass are served, so a hold of N is pressed in N passes.
void tcp_count_down(WindowSession& w);
// Held keys into the keyboard state, held buttons and shortcuts into the
// evaluation's result.
void tcp_merge_keys(const WindowSession& w, uint8_t* keys);
void tcp_merge_input(const WindowSession& w, ZizInputResult* in);
// Answers a pending screenshot of the window's output (after the menu is drawn).
void tcp_answer_ui_shot(WindowSession& w);

}  // namespace zizwin
