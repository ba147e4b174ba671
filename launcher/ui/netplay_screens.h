// The netplay pages drawn by the page shell: the mode choice (view 8), the
// online sign-in (view 9), the lobby browser (view 3), the browser's
// footer row, the header's player-name button and the netplay dialogs.
// What they do with the provider lives in launcher/netplay_ops.h; these
// only draw and route clicks. Inside an ImGui frame, on the UI thread.
#pragma once

struct LauncherModel;
struct LauncherTheme;

// The "Your display" head of views 3, 7 and 8: the game's netplay view
// sizes, when it offers several.
void draw_netplay_display_head(LauncherModel* model);

void draw_netplay_mode_page(LauncherModel* model, const LauncherTheme& theme);
void draw_netplay_signin_page(LauncherModel* model, const LauncherTheme& theme);
void draw_netplay(LauncherModel* model, const LauncherTheme& theme);

// One large clickable card of the mode page; true on the frame it is
// clicked.
bool np_mode_card(const LauncherTheme& theme, const char* id, const char* title, const char* text, float width,
                  bool featured);

// The browser's footer row at (x, r) in a footer w wide; `cta` draws the
// shell's call-to-action button at the cursor (true when clicked).
void draw_netplay_footer_row(LauncherModel* model, const LauncherTheme& theme, float x, float r, float w,
                             bool (*cta)(const char* id, const char* label, float w, float h, bool enabled));

// The header's player-name button (views 3 and 8), 170 x 34.
void draw_netplay_name_button(LauncherModel* model);

// Every netplay dialog, in order, each open while its flag is set.
void draw_netplay_dialogs(LauncherModel* model, const LauncherTheme& theme);

// Switches to the room page while the provider reports a room, and back to
// the browser when it no longer does.
void np_lobby_auto_switch(LauncherModel* model);

// A country flag for a two-letter code, drawn at the cursor `height` high;
// none until a flag sheet is set.
using NpFlagDrawer = void (*)(const char* code, float height);
void np_set_flag_drawer(NpFlagDrawer drawer);
void np_draw_country_flag(const char* code, float height);
