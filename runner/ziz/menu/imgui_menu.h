// Draws the runtime menu with Dear ImGui inside a frame its caller has
// begun: the dimmed backdrop, the menu window, the yes/no confirmation and
// the toast. Colours and metrics come from the menu's console theme.
#pragma once

#include "menu/runtime_menu.h"

// Does nothing for a null menu or without a current ImGui context.
void plinth_runtime_ui_render_imgui(PlinthRuntimeUi* ui);

// Where the last frame that drew the menu window put its footer, in display
// pixels: the window's inner rectangle, the hint, the status line and the
// Resume button. What that frame did not draw has an empty rectangle.
struct PlinthRuntimeUiImguiRect {
    float x0, y0, x1, y1;
};
struct PlinthRuntimeUiImguiFooter {
    PlinthRuntimeUiImguiRect inner, hint, status, resume;
};
PlinthRuntimeUiImguiFooter plinth_runtime_ui_imgui_footer();

// The same frame's rows of the current section, in display pixels (scroll
// included), the first kPlinthRuntimeUiImguiRows of them: the row, its
// caption, value, description and "-" / "+" buttons. What a row did not
// draw has an empty rectangle. Also the title and subtitle, and the lines of
// the footer hint as drawn (groups joined by four spaces, lines by '\n').
constexpr int kPlinthRuntimeUiImguiRows = 32;
struct PlinthRuntimeUiImguiRow {
    PlinthRuntimeUiImguiRect row, caption, value, description, minus, plus;
};
struct PlinthRuntimeUiImguiLayout {
    PlinthRuntimeUiImguiRect title, subtitle;
    int row_count;
    PlinthRuntimeUiImguiRow rows[kPlinthRuntimeUiImguiRows];
    char hint[160];
};
const PlinthRuntimeUiImguiLayout& plinth_runtime_ui_imgui_layout();

// Badge textures of achievement rows 0..22 (unlocked 0 or 1), and the
// artwork of the "borvik" theme. Texture handles are the renderer
// backend's (SDL textures here); the renderer never owns them. Null clears.
void plinth_runtime_ui_set_achievement_badge(int index, int unlocked, void* texture);
void plinth_runtime_ui_set_artwork(void* background, void* logo);

// N for a key "borvik.achievement.N" (decimal, nothing after it), else -1.
int plinth_runtime_ui_achievement_number(const char* key);
