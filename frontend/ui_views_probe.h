// What the tests of the in-game menu's views look at, and the one thing
// they change: the folder the artwork, font and sound are read from.
#pragma once

#include <cstdint>

namespace zizui {

struct ViewProbe {
    int cards;                 // unlock cards queued, the front one included
    bool card_started;         // the front card has been shown
    float card_alpha;          // its opacity when last drawn
    int sound_level;           // mix level of the front card's sound; -1 none
    uint32_t sound_queued;     // bytes waiting on the unlock device
    bool has_sound;            // the unlock sound and its device are ready
    bool has_card_art;
    int browser_entries;
    int browser_selected;
    int controls_row;
    int controls_column;
    int capture;               // row being captured, -1 none
};
ViewProbe probe();

// Replaces SDL's base path as the folder holding assets/ (null: the base
// path again). Takes effect at the next ziz_ui_init.
void set_asset_root(const char* folder);

}  // namespace zizui
