// The device panels of the launcher's pages: memory cards and the battery
// save, the input switches (multitap, stylus), the solar sensor and the
// transfer paks, plus the game card's battery-save row and MSU-1 block.
// Each panel shows only where the game offers its devices; every change
// goes through the devices' model operations.
#pragma once

#include <cstddef>

struct LauncherModel;
struct LauncherTheme;
struct LauncherTexture;

// Availability of the registry's device panels.
bool avail_save(const LauncherModel* model);
bool avail_tpak(const LauncherModel* model);
bool avail_input(const LauncherModel* model);
bool avail_solar(const LauncherModel* model);

void panel_save_draw(LauncherModel* model, const LauncherTheme* theme);
void panel_tpak_draw(LauncherModel* model, const LauncherTheme* theme);
void panel_input_draw(LauncherModel* model, const LauncherTheme* theme);
void panel_solar_draw(LauncherModel* model, const LauncherTheme* theme);

// The password and battery-save rows inside a card `width` wide.
void draw_save_row(LauncherModel* model, const LauncherTheme& theme, float width);
// The MSU-1 offer with its two answers, while the offer stands.
void draw_msu1_block(LauncherModel* model, const LauncherTheme& theme, float width);

// The memory-card picture the save panel draws (kept by the caller, which
// loads and frees it); null or an empty texture leaves a space instead.
void device_panels_use_memcard_art(const LauncherTexture* art);
// Set by the page shell: the memory-card cards take the column's height.
// The save panel clears it after drawing.
extern bool g_save_fill_h;

// Layout arithmetic, kept apart from the drawing.
// Memory-card slots shown: the profile's count when 1 or 2, else 2.
int memcard_slot_count(const LauncherModel* model);
struct CardRow {
    float width;  // of each card
    int per_row;
};
// Memory-card cards in `avail` with gap `gap`.
CardRow memcard_card_row(float avail, float gap, int slots);
// Player and pak cards: at least 300 wide, as many per row as fit.
CardRow device_card_row(float avail, float gap, int cards);
// The text cut at its end to `width`, with "…" appended; "…" alone when
// nothing fits. Needs a current ImGui font.
const char* elide_end(const char* text, float width, char* buf, size_t size);
