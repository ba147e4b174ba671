// State and routines the units of the window frontend share: the options
// and settings, the window and its renderer, the presentation, the
// save-state slot and rewind ring, and the controllers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frontend/bindings.h"
#include "frontend/rewind.h"
#include "frontend/settings.h"
#include "frontend/ui_host.h"
#include "runtime/host_extras.h"

struct SDL_Window;
struct SDL_Renderer;

namespace zizwin {

constexpr size_t kPathSize = 1024;
constexpr double kFramePeriod = 1.0 / 60.0988;  // one NES frame, in seconds

// Options and settings (launch.cpp).
extern const char* s_vpad_path;
extern long s_exit_after;  // -1: none
extern char s_set_path[kPathSize];
extern int s_tcp_port;
extern bool s_hidden;
extern bool s_pause_unfocused;
extern const char* s_present_out;
extern int s_present_every;
extern char s_image[kPathSize];
extern const ZizHostExtras* s_extras;
extern ZizSettings s_set;
extern bool s_fds;

// The game's [Game] keys through its host extras.
const ZizSettingsExtension* game_keys();
// Writes config.ini when a settings path is set; reports a failure.
void save_settings();

// The window loop (window.cpp).
// assets/borvik/NAME in the program's folder (SDL's base path).
void borvik_asset_path(char* out, size_t size, const char* name);
extern SDL_Window* s_win;
extern SDL_Renderer* s_ren;
extern uint32_t s_frames_done;
uint64_t now_ms();
// The in-game menu was made for this window.
extern bool s_have_menu;
// The record the in-game menu gets: settings, extras and the window's services.
ZizUiHost ui_host();
// The in-game menu on the window (false when it cannot be made), and its end.
bool start_menu();
void stop_menu();
// Polls every waiting SDL event: to the menu first, then the window's own
// handling and, while menu_open, the menu's navigation keys and buttons.
void drain_events(bool menu_open);
// The toast over the picture: the state note or the game's last toast while
// it lasts. Runs once per iteration, and again when the game raises a toast.
extern bool s_toast_up;
extern char s_toast_title[64];
extern char s_toast_body[256];
void show_toast(uint64_t now);

// Presentation (present.cpp).
// The picture to show: the game's own, else the runtime's.
const uint32_t* current_picture(int* width, int* height);
bool ensure_texture(int w, int h);
// Tells the video width modes the size of the renderer's output.
void report_output_size();
void apply_settings();
// Reads the whole output back and writes it to path as a PNG of *w by *h.
enum class OutputPng { kNoOutput, kNoMemory, kNotWritten, kWritten };
OutputPng write_output_png(const char* path, int* w, int* h);
void present(uint64_t iteration);
void present_shutdown();

// Save-state slot, rewind ring and the state note (slots.cpp).
extern ZizRewindRing s_rewind;
void state_slot(char* path, size_t size);
bool save_state_slot();
bool load_state_slot();
void note(const char* title, const char* body);
// The sink of the game layer's toasts: each one takes the note's place, on
// screen at once and for the note's time.
void game_toast(const char* title, const char* body);
// Steps the ring back one snapshot (while rewind is held).
void rewind_step();
// Whether the state note is on screen, with its texts.
bool note_showing(uint64_t now, const char** title, const char** body);

// Virtual controller and game controllers (vpad.cpp).
void load_vpad_script();
bool vpad_attach();
bool vpad_attached();
void vpad_set_button(int button, bool down);
void vpad_apply_due();
void open_pads();
void close_pads();
void close_vpad();
// Fills the controller part of the input record.
void read_pads(ZizInputState* input);

// Loopback control (tcp_commands.cpp).
// Chooses the port, registers the commands and listens when there is one.
void tcp_open();
void tcp_close();
// Counts the held inputs down, releasing those that run out; run before the
// requests of the pass are served, so a hold of N is pressed in N passes.
void tcp_count_down();
// Held keys into the keyboard state, held buttons and shortcuts into the
// evaluation's result.
void tcp_merge_keys(uint8_t* keys);
void tcp_merge_input(ZizInputResult* in);
// Answers a pending screenshot of the window's output (after the menu is drawn).
void tcp_answer_ui_shot();

}  // namespace zizwin
