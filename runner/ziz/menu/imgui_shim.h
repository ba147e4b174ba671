// The one place where this program meets the version of Dear ImGui it is
// built with: Debian's 1.86, with 16-bit glyph codes, whose SDL2 and
// SDL_Renderer backends we compile from the package's sources.
//
// The in-game menu and the launcher call ImGui through these wrappers
// wherever the API they are written against (a later ImGui) differs from
// 1.86; everything else is called directly. Each wrapper names the later
// form it stands for. A different ImGui version stops the build here.
#pragma once

#include <imgui.h>
#include <imgui_impl_sdl.h>
#include <imgui_impl_sdlrenderer.h>

static_assert(IMGUI_VERSION_NUM == 18600, "the ImGui shim is written for Dear ImGui 1.86");
static_assert(sizeof(ImWchar) == 2, "Debian's ImGui uses 16-bit glyph codes: do not define IMGUI_USE_WCHAR32");

struct SDL_Renderer;

namespace imgui_shim {

// ImGui_ImplSDLRenderer2_Init / _Shutdown / _NewFrame of later versions.
inline bool renderer_init(SDL_Renderer* renderer) { return ImGui_ImplSDLRenderer_Init(renderer); }
inline void renderer_shutdown() { ImGui_ImplSDLRenderer_Shutdown(); }
inline void renderer_new_frame() { ImGui_ImplSDLRenderer_NewFrame(); }

// Later: ImGui_ImplSDLRenderer2_RenderDrawData(draw_data, renderer). 1.86
// draws on the renderer given at initialisation.
inline void renderer_draw(ImDrawData* draw_data, SDL_Renderer*) { ImGui_ImplSDLRenderer_RenderDrawData(draw_data); }

// Later: BeginChild(id, size, ImGuiChildFlags_Borders or 0, flags).
inline bool begin_child(const char* id, const ImVec2& size, bool border, ImGuiWindowFlags flags = 0) {
    return ImGui::BeginChild(id, size, border, flags);
}

// Later: ImGuiSelectableFlags_AllowOverlap (widgets submitted on top of the
// selectable take the clicks).
constexpr ImGuiSelectableFlags kSelectableAllowOverlap = ImGuiSelectableFlags_AllowItemOverlap;

// Later: ImGui::IsKeyPressed(ImGuiKey) with named keys. 1.86 maps the
// named key to the backend's key index first.
inline bool key_pressed(ImGuiKey key, bool repeat = true) {
    return ImGui::IsKeyPressed(ImGui::GetKeyIndex(key), repeat);
}

// Later: io.AddMousePosEvent and io.AddMouseButtonEvent. In 1.86 the state
// is written directly; call between the platform backend's new frame and
// ImGui::NewFrame, since the backend rewrites it from SDL's mouse state.
inline void mouse_pos(ImGuiIO& io, float x, float y) { io.MousePos = ImVec2(x, y); }
inline void mouse_button(ImGuiIO& io, int button, bool down) { io.MouseDown[button] = down; }
// Later: io.AddMouseWheelEvent(0, dy).
inline void mouse_wheel(ImGuiIO& io, float dy) { io.MouseWheel += dy; }

// Later: PushFont(font, size); 1.86 fonts carry their size.
inline void push_font(ImFont* font) { ImGui::PushFont(font); }
inline void pop_font() { ImGui::PopFont(); }

}  // namespace imgui_shim

// ---- The launcher's differences (SDL2 + OpenGL3 backends) ----

#include <SDL_misc.h>
#include <imgui_internal.h>

#include <string>

namespace imgui_shim {

// Later: io.ConfigNavCursorVisibleAlways. 1.86 hides the keyboard cursor
// after mouse use; call once per frame, after NewFrame, to keep it shown.
inline void keep_nav_cursor_visible() { ImGui::GetCurrentContext()->NavDisableHighlight = false; }

// Later: ImGuiCol_NavCursor.
constexpr ImGuiCol kColNavCursor = ImGuiCol_NavHighlight;

// Later: ImFontConfig::RasterizerDensity draws glyphs at size x density
// pixels and lays them out at size. 1.86 has no density: the font is
// built at the pixel size and the whole UI's text scaled back by
// io.FontGlobalScale = 1 / density (set_font_density does both).
inline void set_font_density(ImGuiIO& io, ImFontConfig& config, float size, float density) {
    if (!(density > 0.0f)) density = 1.0f;
    config.SizePixels = size * density;
    io.FontGlobalScale = 1.0f / density;
}

// Later: ImGuiChildFlags_AutoResizeY (a child as tall as its content).
// 1.86 children have a fixed height, so such a block is a group of the
// given width instead.
inline void begin_auto_height_child(const char* id, float width) {
    ImGui::PushID(id);
    ImGui::BeginGroup();
    if (width > 0.0f) ImGui::PushItemWidth(width);
}
inline void end_auto_height_child(float width) {
    if (width > 0.0f) ImGui::PopItemWidth();
    ImGui::EndGroup();
    ImGui::PopID();
}

// Later backends take the mouse position from SDL's motion and button
// events; 1.86 polls SDL's mouse state, which pushed events do not move.
// Call between the platform backend's new frame and ImGui::NewFrame with
// the position of this frame's last mouse event.
inline void mouse_pos_from_event(ImGuiIO& io, float x, float y) { io.MousePos = ImVec2(x, y); }

// Later: Enter and keypad Enter activate the focused item as Space does.
// 1.86 gives Enter to text input only. Call between the platform
// backend's new frame (which clears the nav inputs) and ImGui::NewFrame.
inline void enter_activates(ImGuiIO& io) {
    if (!(io.ConfigFlags & ImGuiConfigFlags_NavEnableKeyboard) || io.WantTextInput) return;
    for (const ImGuiKey key : {ImGuiKey_Enter, ImGuiKey_KeyPadEnter}) {
        const int index = io.KeyMap[key];
        if (index >= 0 && index < IM_ARRAYSIZE(io.KeysDown) && io.KeysDown[index])
            io.NavInputs[ImGuiNavInput_Activate] = 1.0f;
    }
}

// Later: IsItemHovered(ImGuiHoveredFlags_DelayNormal), optionally with
// AllowWhenDisabled. 1.86 has no hover delay: the last item hovered and
// the time it was first hovered are kept here, and the later version's
// normal delay (0.40 s) applies.
inline bool item_hovered_delayed(bool when_disabled = false) {
    static ImGuiID s_item = 0;
    static double s_since = 0.0;
    const ImGuiID id = ImGui::GetItemID();
    if (!ImGui::IsItemHovered(when_disabled ? ImGuiHoveredFlags_AllowWhenDisabled : 0)) {
        if (id == s_item) s_item = 0;
        return false;
    }
    if (id != s_item) {
        s_item = id;
        s_since = ImGui::GetTime();
    }
    return ImGui::GetTime() - s_since >= 0.40;
}

// Later: IsKeyPressed(ImGuiKey_GamepadFaceRight) with repeat. 1.86 reads
// the pad through the navigation inputs, where that button is Cancel
// (filled only while gamepad navigation is on).
inline bool pad_back_pressed() { return ImGui::IsNavInputTest(ImGuiNavInput_Cancel, ImGuiInputReadMode_Repeat); }

// Later: ImGuiChildFlags_Borders | ImGuiChildFlags_AutoResizeY, a bordered
// child as tall as its content. 1.86 children have a fixed height, so the
// card is a padded group with its frame drawn behind it afterwards. Cards
// do not nest (they split the window's draw list in two channels).
inline void begin_card(const char* id, float width, float padding) {
    ImGui::PushID(id);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->ChannelsSplit(2);
    dl->ChannelsSetCurrent(1);
    const float w = width > 0.0f ? width : ImGui::GetContentRegionAvail().x;
    ImGui::BeginGroup();
    ImGui::Dummy(ImVec2(w, padding));
    ImGui::Indent(padding);
    ImGui::PushItemWidth(w - 2 * padding);
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + w - 2 * padding);
}
inline void end_card(float padding, ImU32 fill, ImU32 border, float rounding) {
    ImGui::PopTextWrapPos();
    ImGui::PopItemWidth();
    ImGui::Unindent(padding);
    ImGui::Dummy(ImVec2(0, padding - ImGui::GetStyle().ItemSpacing.y));
    ImGui::EndGroup();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->ChannelsSetCurrent(0);
    dl->AddRectFilled(ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), fill, rounding);
    dl->AddRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), border, rounding);
    dl->ChannelsMerge();
    ImGui::PopID();
}

// Later: the platform layer's Platform_OpenInShellFn, which the SDL2
// backend routes to SDL_OpenURL. 1.86 has no such hook.
inline bool open_in_shell(const char* path) {
    if (!path || !path[0]) return false;
    const std::string url = std::string("file://") + path;
    return SDL_OpenURL(url.c_str()) == 0;
}

// Later: ImGui::TextLink(label), text drawn in the link colour
// (ImGuiCol_TextLink, here `color`), underlined while hovered, reachable
// by keyboard navigation; true when clicked. 1.86 has neither.
inline bool text_link(const char* label, ImU32 color) {
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    const ImVec2 size = ImGui::CalcTextSize(label, nullptr, true);
    const bool clicked = ImGui::InvisibleButton(label, ImVec2(size.x > 0 ? size.x : 1, size.y));
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddText(pos, color, label, ImGui::FindRenderedTextEnd(label));
    if (ImGui::IsItemHovered()) {
        ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        dl->AddLine(ImVec2(pos.x, pos.y + size.y), ImVec2(pos.x + size.x, pos.y + size.y), color);
    }
    return clicked;
}

}  // namespace imgui_shim

