// The in-game menu of the window: the runtime menu with the frontend's own
// rows, the game's rows and the standard catalogue, and its views (Control
// Setup, the achievement browser, unlock cards) drawn with Dear ImGui over
// the picture. One menu per process, the window session's, used from the
// window's thread only.
//
// The window loop, the game layer and the TCP commands meet the menu only
// through these functions. Navigation codes are PlinthRuntimeUiNav.
#pragma once

#include <cstdint>

#include "frontend/ui_host.h"
#include "menu/runtime_menu.h"

struct SDL_Window;
struct SDL_Renderer;
union SDL_Event;

// --- The menu and its rows ---------------------------------------------

// Builds the row table and the menu from the host record (copied); null
// when the menu cannot be made.
PlinthRuntimeUi* ziz_ui_menu_create(const ZizUiHost* host);
void ziz_ui_menu_destroy();
// Rewrites the rows' live texts (the shortcut rows' bindings).
void ziz_ui_menu_refresh();
PlinthRuntimeUi* ziz_ui_runtime();

// True while Control Setup, the achievement browser or the menu is open.
bool ziz_ui_menu_open();
// The menu shortcut: backs out of Control Setup or the browser, else opens
// or closes the menu.
void ziz_ui_toggle_menu();
// One navigation press, to the open view or the menu.
void ziz_ui_nav(uint32_t code, bool repeat);
// The toast over the picture; two nulls clear it.
void ziz_ui_set_toast(const char* title, const char* body);

// A setting by its row key, as the menu reads and writes it; false without
// a menu or settings, or for a key nobody answers. A set that succeeds
// writes config.ini.
bool ziz_ui_setting_get(const char* key, int32_t* out);
bool ziz_ui_setting_set(const char* key, int32_t value);
void ziz_ui_save_settings();
void ziz_ui_quit();
bool ziz_ui_load_save_state();

// --- Views -------------------------------------------------------------

// Builds the menu and its ImGui context on the window's renderer; false
// (with a message on standard error) leaves the menu unavailable.
bool ziz_ui_init(SDL_Window* window, SDL_Renderer* renderer, const ZizUiHost* host);
// Releases everything; always destroys the menu.
void ziz_ui_shutdown();
// Every SDL event of the window, before the loop routes it: ImGui's input
// and the binding capture of Control Setup.
void ziz_ui_process_event(const SDL_Event* event);
// Draws the open view, the toast and the unlock cards over the picture;
// call after the picture is drawn and before presenting.
void ziz_ui_render();

// Queues an unlock card; a null title clears the queue and its sound.
void ziz_ui_achievement(const char* title, const char* description, int points);

void ziz_ui_open_achievements();
bool ziz_ui_achievements_is_open();
void ziz_ui_achievements_nav(uint32_t code);

void ziz_ui_open_controls();
bool ziz_ui_controls_is_open();
void ziz_ui_controls_nav(uint32_t code);
