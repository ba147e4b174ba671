// The menu the game layer draws over the game's title screen, in the game's
// own letter tiles, and drives with the controller: the picture (the
// present slot), the input step that the frame start runs first, and the
// stepping of value rows.
#pragma once

#include <cstdint>

namespace borvik {

constexpr int kTitleMaxW = 864;
constexpr int kTitleH = 240;

// Whether the title backdrop is up, and whether it also shows the game's
// own two menu words (the title screen proper).
bool title_backdrop_up();
bool title_showing();

// The present slot: the menu over the widened title screen, the widened
// title screen alone while its words are not up, otherwise the voxel view's
// picture (which falls back to the flat one).
const uint32_t* title_menu_present(void* user, int* width, int* height);

// Draws text at pixel (x, y) in the game's letter tiles (upper case) and a
// few punctuation shapes, into the picture at the last built width.
void title_text(int x, int y, const char* text, uint32_t colour);

// One page row: a label and, for a value row, the setting it steps.
struct TitleRow {
    const char* label;
    const char* key;  // null for rows that only switch pages or act
    int32_t target;   // 0-8 a page (7 Control Setup), or one of the kinds below
    int32_t min, max, step;
};
enum : int32_t {
    kTitleValue = -1,
    kTitleStart = -2,
    kTitlePassword = -3,
    kTitleAction = -4,
    kTitleQuit = -5,
    kTitleAchievements = -6,
    kTitleLoadState = -7,
};

// Steps a value row by direction (-1 or +1) times its step, wrapping at
// both ends, and stores the result.
void title_change(const TitleRow& row, int direction);

// The input step: every frame start, before anything else.
void title_input();

// The menu's state; all 0 at start and after title_menu_reset, except the
// stride (256).
struct TitleMenuState {
    int32_t page;
    int32_t sel;
    int32_t repeat;   // frames a direction has been held
    uint8_t prev;     // port 0 of the previous frame
    uint8_t seen;     // opened on this showing of the title screen
    uint8_t handoff;  // control went back to the game's own title menu
    int32_t stride;
};
TitleMenuState& title_menu_state();
void title_menu_reset();

}  // namespace borvik
