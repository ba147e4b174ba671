// Drawing pieces the controller screens share: theme colours, dim text,
// cell buttons that show a listening state, the bordered blocks, right
// alignment, tooltips and the "Input Profile Saved!" note.
#pragma once

#include <imgui.h>

#include "menu/launcher_theme.h"

struct LauncherModel;

namespace ctlview {

// The theme of the screen being drawn (each public drawing function sets
// it before it draws).
extern const LauncherTheme* g_theme;

// How long "Input Profile Saved!" stays after a save, in seconds of the
// user-interface clock.
constexpr double kSavedNoteSeconds = 2.5;

ImVec4 col(const LauncherColor& c);
ImU32 col32(const LauncherColor& c);
const char* tr(const char* text);
void dim(const char* text);

bool profile_is(const LauncherModel* m, const char* id);
bool gamepad_with_guid(const LauncherModel* m, int player);
// The profile's label of a button, "?" outside the profile.
const char* button_label(const LauncherModel* m, int button);
// SDL's name of a scancode, "(unbound)" for 0 or a code without a name.
const char* scancode_text(int code);

// A button in the accent colours while it listens for an input.
bool listening_button(const char* label, const char* id, float width);
bool cell_button(const char* label, const char* id, float width, bool listening, const char* listening_text);
// The next item on the same line, its right edge at the block's.
void right_aligned(float width);
void tooltip(const char* text);
// "Input Profile Saved!" beside the last item until the deadline.
void saved_note(double until);

// A bordered block of the Controller view, as high as its content.
void begin_block(const char* id);
void end_block();

}  // namespace ctlview
