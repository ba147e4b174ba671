// The bindings block of the Controller view, in the form the console's
// profile asks for: the PSX controller table, the PSX keyboard table with
// two keys per button, or the grid every other console uses (the console
// store's bindings, or the settings' key_binds and pad_binds where the game
// supplies its own bindings), with its layout table and auto-map.
#pragma once

struct LauncherModel;

// Draws player `player`'s block (the Controller view's theme is set).
void draw_bindings_block(LauncherModel* model, int player);

// The grid's auto-map runs for some player.
bool controller_blocks_automap_running();
void controller_blocks_stop_automap();
// Forgets the auto-map and the "Input Profile Saved!" deadlines.
void controller_blocks_reset();
