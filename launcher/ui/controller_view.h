// The controller screens: the compact player card, the source list, the
// Controller view (source block, the bindings table of the settings form,
// the host shortcuts) and the shortcut table of the Assist Tools page.
// Immediate-mode functions over the model; clicks become model and glue
// operations, and a started capture runs until the frame loop's capture
// rules end it.
#pragma once

#include "launcher/gamepad_info.h"
#include "launcher/textures.h"

struct LauncherModel;
struct LauncherTheme;

// The controllers the frame loop polled this frame.
extern LauncherGamepadInfo g_pads[8];
extern int g_pad_count;

// The pad art the frame loop loaded: plain, analog and digital.
struct ControllerArt {
    LauncherTexture pad, analog, digital;
};
void controller_view_set_art(const ControllerArt& art);

void draw_player_panel(LauncherModel* model, const LauncherTheme* theme, int player, float width);
void draw_source_selectables(LauncherModel* model, int player);
void draw_controller_config_view(LauncherModel* model, const LauncherTheme* theme);
// The Assist Tools page's shortcut table with its reset button.
void draw_assist_shortcut_table(LauncherModel* model, const LauncherTheme* theme);

// The auto-map of the bindings table runs (controller navigation stays
// off meanwhile).
bool controller_view_automap_running();
// Escape ended a capture in the frame loop: the auto-map stops with it.
void controller_view_escape();
// Forgets the view's own state (auto-map, rename modals, saved notes).
void controller_view_reset();

// The letter-spaced caption with an accent bar (drawn by the page shell).
void eyebrow_tracked(const char* text);
