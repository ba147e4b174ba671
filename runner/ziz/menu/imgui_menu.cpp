// The runtime menu drawn with Dear ImGui: backdrop, menu window with its
// section list, rows, footer, status line and Resume button, the yes/no
// confirmation, and the toast. It changes the model only through the
// model's own operations and its cursor fields.
#include "menu/imgui_menu.h"

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "menu/achievement_badges.h"
#include "menu/imgui_shim.h"
#include "menu/launcher_theme.h"

namespace {

// A decimal number follows this prefix in an achievement's key; that number is also its index in
// the badge table.
constexpr const char* kAchievementPrefix = "borvik.achievement.";

// The one instance below serves every call, so what a frame leaves here (pointer, cursor, toast
// size) is read by the next one. The texture handles are only stored and drawn; nothing here
// releases them.
struct RendererState {
    void* badges[kBorvikBadgeCount][2] = {};  // locked, unlocked
    void* background = nullptr;
    void* logo = nullptr;
    // No real section or row is -1, so the first drawn list counts as moved and scrolls to its
    // selected row.
    int64_t previous_section = -1;
    int64_t previous_row = -1;
    // The pointer in the last frame that drew the open menu, and that frame.
    ImVec2 pointer = ImVec2(-FLT_MAX, -FLT_MAX);
    int pointer_frame = -1;
    PlinthRuntimeUiImguiFooter footer{};
    PlinthRuntimeUiImguiLayout layout{};
    ImVec2 toast_size = ImVec2(0, 0);  // as the previous frame fitted it
};
RendererState s;

// Whether hovering may make a row or section current in this frame: only
// when the pointer moved since the previous frame, which drew the open menu
// too, or a mouse button went down. A pointer resting over the menu then
// leaves keyboard, controller and control-port navigation where it took
// the cursor.
bool pointer_acts() {
    const ImGuiIO& io = ImGui::GetIO();
    const int frame = ImGui::GetFrameCount();
    // Tells whether the previous frame ran this too. If the menu was last drawn in frame 9 and
    // opens again in frame 21, the stored frame is not 20, so a mere difference in position does
    // not count as movement.
    const bool followed = s.pointer_frame == frame - 1;
    const ImVec2 was = s.pointer;
    // Stored before any return, so a click also updates the position the next frame compares with.
    // A second call in the same frame would find no previous frame to follow, so call this once
    // per frame.
    s.pointer = io.MousePos;
    s.pointer_frame = frame;
    for (bool clicked : io.MouseClicked)
        if (clicked) return true;
    if (!followed || !ImGui::IsMousePosValid(&io.MousePos)) return false;
    return !ImGui::IsMousePosValid(&was) || was.x != io.MousePos.x || was.y != io.MousePos.y;
}

PlinthRuntimeUiImguiRect item_rect() {
    const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
    return {a.x, a.y, b.x, b.y};
}

PlinthRuntimeUiImguiRect rect_at(ImVec2 at, ImVec2 size) { return {at.x, at.y, at.x + size.x, at.y + size.y}; }

ImVec4 v4(const LauncherColor& c) { return ImVec4(c.r, c.g, c.b, c.a); }
ImVec4 with_alpha(const LauncherColor& c, float a) { return ImVec4(c.r, c.g, c.b, a); }
ImU32 u32(const ImVec4& c) { return ImGui::ColorConvertFloat4ToU32(c); }

bool is_borvik(const PlinthRuntimeUi* ui) { return ui->desc.theme && strcmp(ui->desc.theme, "borvik") == 0; }

// Starts from the named launcher theme. The overrides apply to the open menu alone; a toast over
// the running game asks for the theme without them.
LauncherTheme menu_theme(const PlinthRuntimeUi* ui, bool with_overrides) {
    LauncherTheme t = launcher_theme_by_name(ui->desc.theme);
    if (with_overrides && is_borvik(ui)) {
        t.bg = {0.025f, 0.045f, 0.085f, 1};
        t.panel = {0.045f, 0.075f, 0.12f, 1};
        t.control = {0.08f, 0.25f, 0.43f, 1};
        t.accent = {0.3f, 0.75f, 0.95f, 1};
        t.accent2 = {0.65f, 0.94f, 1, 1};
        t.text = {0.96f, 0.98f, 1, 1};
        t.text_dim = {0.72f, 0.79f, 0.88f, 1};
        t.info = {1, 0.82f, 0.2f, 1};
        t.rounding = 18;
        t.row_height = 54;
    }
    return t;
}

// These must equal the number of pushes in push_runtime_style. Adding or removing a push there
// without changing them leaves ImGui's style stacks unbalanced.
constexpr int kStyleVars = 7, kStyleColours = 11;

void push_runtime_style(const LauncherTheme& t, bool touch, float panel_alpha) {
    const ImGuiStyle& style = ImGui::GetStyle();
    // Fingers need wider scroll bars and grabs than a mouse: a padding of 16 gives 24, raised to
    // 30, while 24 gives 36.
    const float bar = touch ? std::max(1.5f * t.window_pad, 30.0f) : style.ScrollbarSize;
    const float grab = touch ? std::max(1.5f * t.window_pad, 30.0f) : style.GrabMinSize;
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, t.rounding);
    ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, t.rounding_small);
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, t.rounding_small);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(t.window_pad, t.window_pad));
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(t.gap, t.gap));
    ImGui::PushStyleVar(ImGuiStyleVar_ScrollbarSize, bar);
    ImGui::PushStyleVar(ImGuiStyleVar_GrabMinSize, grab);
    // panel_alpha fades the window and child backgrounds alone; text, borders and buttons keep
    // their own opacity.
    ImGui::PushStyleColor(ImGuiCol_WindowBg, with_alpha(t.bg, t.bg.a * 0.98f * panel_alpha));
    ImGui::PushStyleColor(ImGuiCol_ChildBg, with_alpha(t.panel, t.panel.a * 0.96f * panel_alpha));
    ImGui::PushStyleColor(ImGuiCol_Border, v4(t.border));
    ImGui::PushStyleColor(ImGuiCol_Text, v4(t.text));
    ImGui::PushStyleColor(ImGuiCol_TextDisabled, v4(t.text_dim));
    ImGui::PushStyleColor(ImGuiCol_Header, v4(t.control_hover));
    ImGui::PushStyleColor(ImGuiCol_HeaderHovered, v4(t.panel_hover));
    ImGui::PushStyleColor(ImGuiCol_HeaderActive, v4(t.accent_active));
    ImGui::PushStyleColor(ImGuiCol_Button, v4(t.control));
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, v4(t.control_hover));
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, v4(t.accent_active));
}

void pop_runtime_style() {
    ImGui::PopStyleColor(kStyleColours);
    ImGui::PopStyleVar(kStyleVars);
}

constexpr ImGuiWindowFlags kFixedWindow = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                          ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoScrollbar |
                                          ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings;

// An empty rectangle overlaps nothing, so a title or subtitle cleared for this frame does not push
// the toast down. Edges that merely touch do not count either.
bool overlaps(const PlinthRuntimeUiImguiRect& r, float x0, float y0, float x1, float y1) {
    return r.x1 > r.x0 && r.y1 > r.y0 && r.x0 < x1 && x0 < r.x1 && r.y0 < y1 && y0 < r.y1;
}

// The toast hangs from the display's top edge. Over the open menu it would
// hide the title or subtitle it reaches: then it sits just below their line.
void draw_toast(const PlinthRuntimeUi* ui, const LauncherTheme& t, float width, bool over_menu) {
    float top = t.window_pad;
    if (over_menu) {
        // The window sizes itself to its text, so its size is known only after it is drawn; the
        // test uses the size of the last toast frame. With top 16 and height 60, a title spanning
        // 20 to 44 is reached if the widths meet too, and the toast moves to 44 plus the gap.
        const ImVec2 size = s.toast_size;
        const float x0 = (width - size.x) * 0.5f, x1 = x0 + size.x;
        const PlinthRuntimeUiImguiRect& title = s.layout.title;
        const PlinthRuntimeUiImguiRect& subtitle = s.layout.subtitle;
        if (overlaps(title, x0, top, x1, top + size.y) || overlaps(subtitle, x0, top, x1, top + size.y))
            top = std::max(title.y1, subtitle.y1) + t.gap;
    }
    // The pivot (0.5, 0) keeps the toast centred and its top edge in place whatever size it fits
    // itself to.
    ImGui::SetNextWindowPos(ImVec2(width * 0.5f, top), ImGuiCond_Always, ImVec2(0.5f, 0.0f));
    ImGui::SetNextWindowBgAlpha(ui->panel_alpha * 0.92f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, t.rounding);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(t.window_pad, t.pad));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 1.0f);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, v4(t.panel));
    ImGui::PushStyleColor(ImGuiCol_Border, with_alpha(t.accent2, t.accent2.a * 0.85f));
    ImGui::PushStyleColor(ImGuiCol_Text, v4(t.text));
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                                   ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_NoFocusOnAppearing |
                                   ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoSavedSettings;
    if (ImGui::Begin("##plinth-runtime-ui-toast", nullptr, flags)) {
        if (ui->toast_title[0]) ImGui::TextColored(v4(t.accent2), "%s", ui->toast_title);
        if (ui->toast_title[0] && ui->toast_body[0]) ImGui::Separator();
        if (ui->toast_body[0]) ImGui::TextUnformatted(ui->toast_body);
        s.toast_size = ImGui::GetWindowSize();
    }
    // ImGui wants End after every Begin, even one that returned false, so it stands outside the
    // block.
    ImGui::End();
    ImGui::PopStyleColor(3);
    ImGui::PopStyleVar(3);
}

void draw_confirmation(PlinthRuntimeUi* ui, const LauncherTheme& t, bool touch, float width, float height) {
    // The caller makes sure confirm_item is set. Its key picks the wording; a null or other key
    // gets the quit question.
    const char* key = ui->confirm_item->key ? ui->confirm_item->key : "";
    const char* heading = "Quit to Desktop?";
    const char* question = "Are you sure you want to exit the game?";
    if (strcmp(key, "borvik.reset_achievements") == 0) {
        heading = "Reset Achievements?";
        question = "Erase all local achievements and attempt progress? This cannot be undone.";
    } else if (strcmp(key, "borvik.reset_title") == 0) {
        heading = "Reset to Title Screen?";
        question = "End the current run and return to the title screen? Unsaved progress will be lost.";
    }
    push_runtime_style(t, touch, 1.0f);
    ImGui::SetNextWindowPos(ImVec2(width * 0.5f, height * 0.5f), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    // Keeps 16 pixels free on each side of a small display: a width of 400 gives a window of 368,
    // while 800 gives the full 620.
    ImGui::SetNextWindowSize(ImVec2(std::min(width - 32, 620.0f), std::min(height - 32, 300.0f)), ImGuiCond_Always);
    if (ImGui::Begin("Confirm Exit##runtime-quit", nullptr, kFixedWindow | ImGuiWindowFlags_NoNav)) {
        ImGui::SetWindowFontScale(is_borvik(ui) ? 1.0f : 1.5f);
        ImGui::TextUnformatted(heading);
        ImGui::Spacing();
        ImGui::TextWrapped("%s", question);
        ImGui::Spacing();
        ImGui::Separator();
        ImGui::Spacing();
        const float button_w = (ImGui::GetContentRegionAvail().x - 16) / 2;
        for (int yes = 1; yes >= 0; --yes) {
            // The lit button shows the model's current answer, which keys or a controller may have
            // set. Its colour is popped straight after the button so that the other one keeps the
            // normal colour.
            const bool lit = (ui->confirm_yes != 0) == (yes != 0);
            if (lit) ImGui::PushStyleColor(ImGuiCol_Button, v4(t.accent));
            const bool pressed = ImGui::Button(yes ? "Yes" : "No", ImVec2(button_w, 58));
            if (lit) ImGui::PopStyleColor();
            if (yes) ImGui::SameLine(0, 16);
            if (pressed) {
                // The same call answers all three questions. Leaving the loop here means one frame
                // sends at most one answer.
                plinth_runtime_ui_confirm_quit(ui, yes);
                break;
            }
        }
        ImGui::TextDisabled("A / Enter: Select    B / Escape: Cancel");
    }
    ImGui::End();
    pop_runtime_style();
}

void draw_sections(PlinthRuntimeUi* ui, const LauncherTheme& t, bool one_column, bool hover) {
    for (uint64_t i = 0; i < ui->section_count; ++i) {
        ImGui::PushID(int(i));
        // In one column the list gives way to the rows, so a click must also enter the section.
        // With two columns the rows are already beside the list and changing `section` is enough.
        // Hovering moves the cursor but enters nothing.
        if (ImGui::Selectable(ui->sections[i], i == ui->section, 0, ImVec2(0, t.row_height))) {
            ui->section = i;
            if (one_column) plinth_runtime_ui_enter_section(ui, i);
        } else if (hover && ImGui::IsItemHovered()) {
            ui->section = i;
        }
        ImGui::PopID();
    }
}

void value_text(const PlinthRuntimeUi* ui, const PlinthRuntimeUiItem* item, bool achievement, char* out,
                size_t size) {
    // Text and action items are answered first, since they show no number. The achievement test
    // then comes before the kinds, so that an unlocked one reads "Unlocked" whatever its kind.
    if (item->kind == PLINTH_UI_TEXT) {
        plinth_runtime_ui_current_text(ui, item, out, size);
        if (!out[0]) snprintf(out, size, "(not set)");
        return;
    }
    if (item->kind == PLINTH_UI_ACTION) {
        snprintf(out, size, "OPEN");
        return;
    }
    int32_t v = 0;
    if (!plinth_runtime_ui_current_value(ui, item, &v)) {
        snprintf(out, size, "Unavailable");
    } else if (achievement) {
        snprintf(out, size, "%s", v ? "Unlocked" : "Locked");
    } else if (item->kind == PLINTH_UI_CHOICE) {
        const char* label = plinth_runtime_ui_choice_label(item, v);
        snprintf(out, size, "%s", label ? label : "Unavailable");
    } else if (item->kind == PLINTH_UI_TOGGLE) {
        snprintf(out, size, "%s", v ? "On" : "Off");
    } else if (item->key && strcmp(item->key, "input.gyro_sensitivity") == 0) {
        // The setting is stored in hundredths: 150 is shown as "1.50x".
        snprintf(out, size, "%.2fx", v / 100.0);
    } else {
        snprintf(out, size, "%d", v);
    }
}

void draw_text_editor(PlinthRuntimeUi* ui, const PlinthRuntimeUiItem* item, const LauncherTheme& t, bool touch,
                      ImVec2 row_min, float row_w, float row_h) {
    const float frame_h = ImGui::GetFrameHeight();
    // On touch the field takes 42% of the row within bounds: a row of 1000 gives 420, one of 500
    // gives 240 instead of 210.
    const float w = touch ? std::clamp(0.42f * row_w, 240.0f, 520.0f) : 200.0f;
    const float h = touch ? std::max(0.72f * row_h, frame_h) : frame_h;
    ImGui::SetCursorScreenPos(ImVec2(row_min.x + row_w - t.pad - w, row_min.y + (row_h - h) * 0.5f));
    // InputText has no height argument; its height is the font size plus twice the vertical
    // padding. For a field 50 high with a font of 20 the padding is 15.
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding,
                        ImVec2(ImGui::GetStyle().FramePadding.x, std::max(0.0f, (h - ImGui::GetFontSize()) * 0.5f)));
    ImGui::SetNextItemWidth(w);
    // Puts the caret in the field without a click, but leaves the focus alone while another widget
    // is in use.
    if (!ImGui::IsAnyItemActive()) ImGui::SetKeyboardFocusHere();
    const bool entered = ImGui::InputText("##edit", ui->edit_text, sizeof ui->edit_text,
                                          ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_AutoSelectAll);
    ImGui::PopStyleVar();
    if (entered) {
        // Enter is the one path that commits. Escape, or another widget becoming active, ends the
        // editing without handing the text to the model.
        plinth_runtime_ui_commit_text(ui, item, ui->edit_text);
        ui->editing = 0;
    } else if (imgui_shim::key_pressed(ImGuiKey_Escape, false) ||
               (ImGui::IsAnyItemActive() && !ImGui::IsItemActive() && !ImGui::IsItemActivated())) {
        ui->editing = 0;
    }
}

void draw_items(PlinthRuntimeUi* ui, const LauncherTheme& t, bool touch, bool hover) {
    const uint64_t count = plinth_runtime_ui_section_item_count(ui, ui->section);
    // Taken before the loop, so it reports moves made since the last drawn list, such as those by
    // keys or a controller. Scrolling only then leaves the list where the user scrolled it.
    const bool moved = int64_t(ui->section) != s.previous_section || int64_t(ui->item) != s.previous_row;
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const float line_h = ImGui::GetTextLineHeight();
    for (uint64_t row = 0; row < count; ++row) {
        const PlinthRuntimeUiItem* item = plinth_runtime_ui_section_item(ui, ui->section, row);
        const bool enabled = plinth_runtime_ui_item_enabled(ui, item);
        // Fixed before the row is submitted, so a click or hover in this frame shows as a
        // selection in the next one.
        const bool selected = ui->in_items && row == ui->item;
        ImGui::PushID(int(row));
        // Makes ImGui ignore clicks on the row, and its hover test fails too, so the pointer
        // cannot select a disabled row. It must be matched by EndDisabled at the end of the row.
        if (!enabled) ImGui::BeginDisabled();

        const bool achievement = item->key && strncmp(item->key, kAchievementPrefix, strlen(kAchievementPrefix)) == 0;
        int32_t value = 0;
        const bool has_value = plinth_runtime_ui_current_value(ui, item, &value);
        void* badge = nullptr;
        const int number = plinth_runtime_ui_achievement_number(item->key);
        // A value that cannot be read shows the locked picture. A key without a number gives -1,
        // and a missing texture leaves the row without the badge's indent.
        if (number >= 0 && number < kBorvikBadgeCount) badge = s.badges[number][has_value && value ? 1 : 0];
        const float b = badge ? t.pad + 48 : 0;

        char value_buf[128];
        value_text(ui, item, achievement, value_buf, sizeof value_buf);

        const ImVec2 origin = ImGui::GetCursorScreenPos();
        const float row_w = ImGui::GetContentRegionAvail().x;
        // The floor of 80 keeps the wrap width positive in a very narrow row, at the cost of text
        // running past its edge.
        const float wrap = std::max(row_w - 2 * t.pad - b, 80.0f);
        const bool has_description = item->description && item->description[0];
        const float desc_h =
            has_description ? ImGui::CalcTextSize(item->description, nullptr, false, wrap).y : 0.0f;
        const float frame_h = ImGui::GetFrameHeight();
        const char* caption_text = item->label ? item->label : "";
        const float caption_w = ImGui::CalcTextSize(caption_text).x;
        const float value_w = ImGui::CalcTextSize(value_buf).x;
        const float step_gap = touch ? 12.0f : 6.0f;
        // On touch the button width follows from the row height, while the final height depends on
        // whether there are buttons. This first estimate breaks the circle, and `h` is later
        // raised to at least this value.
        float touch_h = std::max(line_h + 2 * t.gap + desc_h + 4, t.row_height);
        if (badge) touch_h = std::max(touch_h, 48 + 2 * t.gap);
        // Ninety percent of the row height but at least 76: a row of 80 gives 76, one of 100 gives
        // 90.
        const float step_w = touch ? std::max(0.9f * touch_h, 76.0f) : 38.0f;
        // The "-" and "+" buttons sit on the value's line, which is as high
        // as they are; the description starts below them. A caption too
        // wide to share its line with the value and the buttons puts them
        // on a line of their own under it. A row too narrow even for that
        // goes without buttons (Left and Right still step it).
        const bool integer = item->kind == PLINTH_UI_INTEGER;
        bool stepper = integer;
        // With padding 12, gap 8, no badge and a value 40 wide, the buttons need 12 + 40 + 12 + 76
        // + 6 + 8 = 154 pixels of row. Touch keeps them at any width, having no keys to step with.
        if (stepper && !touch) stepper = t.pad + b + value_w + t.pad + 2 * step_w + step_gap + t.gap <= row_w;
        // A disabled integer row draws no buttons but still reserves their width below, so its
        // value lines up with those of its neighbours.
        const bool buttons = stepper && enabled;
        const float value_line = buttons && !touch ? std::max(line_h, frame_h) : line_h;
        const float reserved = stepper ? 2 * step_w + step_gap + t.gap : 0.0f;
        // Decides between one line and two. All the parts are summed, so the caption and a
        // right-aligned value keep at least one gap between them.
        const bool beside = t.pad + b + caption_w + t.gap + value_w + t.pad + reserved <= row_w;
        const float caption_y = origin.y + t.gap + (beside ? (value_line - line_h) * 0.5f : 0.0f);
        // With a line height of 20 and a gap of 8, a value under its caption starts 30 below the
        // row's top: 8 + 20 + 2.
        const float value_top = origin.y + t.gap + (beside ? 0.0f : line_h + 2);
        const float desc_y = value_top + value_line + 2;
        // The content sets the height, and the theme's row height, the badge and the touch
        // estimate can only raise it. It must be final before the Selectable, which covers the
        // whole row.
        float h = std::max(desc_y - origin.y + desc_h + t.gap + 2, t.row_height);
        if (badge) h = std::max(h, 48 + 2 * t.gap);
        if (touch) h = std::max(h, touch_h);

        // The Selectable is submitted first and covers the row. Without the overlap flag it would
        // take the mouse from the buttons or the text field placed on top of it.
        const ImGuiSelectableFlags flags =
            (integer || item->kind == PLINTH_UI_TEXT) ? imgui_shim::kSelectableAllowOverlap : 0;
        if (ImGui::Selectable("##setting", selected, flags, ImVec2(row_w, h))) {
            ui->item = row;
            ui->in_items = 1;
            // Clicking an integer row just selects it, since it has its own buttons. The other
            // kinds hand the click to the model as a step of +1.
            if (!integer) plinth_runtime_ui_adjust_current(ui, +1, 1, 0);
        } else if (hover && ImGui::IsItemHovered()) {
            ui->item = row;
            ui->in_items = 1;
        }
        // The position where the next row begins. The text field and the buttons move the cursor
        // back into this row, so it is restored at the end; otherwise the following rows would be
        // drawn over this one.
        const ImVec2 after = ImGui::GetCursorScreenPos();
        if (selected && moved) ImGui::SetScrollHereY(0.5f);  // centres the row just submitted

        // Rows beyond the table's capacity are still drawn and usable, just not recorded, so each
        // later use tests `shown`.
        PlinthRuntimeUiImguiRow* shown =
            s.layout.row_count < kPlinthRuntimeUiImguiRows ? &s.layout.rows[s.layout.row_count++] : nullptr;
        if (shown) *shown = {rect_at(origin, ImVec2(row_w, h)), {}, {}, {}, {}, {}};
        if (badge)
            draw->AddImage(badge, ImVec2(origin.x + t.pad, origin.y + (h - 48) * 0.5f),
                           ImVec2(origin.x + t.pad + 48, origin.y + (h - 48) * 0.5f + 48));
        const ImVec4 caption = enabled ? v4(t.text) : with_alpha(t.text_dim, t.text_dim.a * 0.65f);
        const ImVec2 caption_at(origin.x + t.pad + b, caption_y);
        // The texts and the badge go straight to the draw list: they lie over the Selectable
        // without taking the mouse or moving the layout cursor.
        draw->AddText(caption_at, u32(caption), caption_text);
        if (shown) shown->caption = rect_at(caption_at, ImGui::CalcTextSize(caption_text));
        // The value is left out while its editor is open, since the field takes its place at the
        // right edge.
        const bool editing_here = selected && ui->editing && item->kind == PLINTH_UI_TEXT;
        if (!editing_here) {
            const ImVec4 colour = selected && enabled ? v4(t.accent2) : v4(t.text_dim);
            // On a line of its own the value starts no further left than the caption.
            const float right_aligned = origin.x + row_w - t.pad - reserved - value_w;
            const ImVec2 at(beside ? right_aligned : std::max(right_aligned, caption_at.x),
                            value_top + (value_line - line_h) * 0.5f);
            draw->AddText(at, u32(colour), value_buf);
            if (shown) shown->value = rect_at(at, ImGui::CalcTextSize(value_buf));
        }
        if (has_description) {
            const ImVec2 at(origin.x + t.pad + b, desc_y);
            draw->AddText(ImGui::GetFont(), ImGui::GetFontSize(), at, u32(achievement ? v4(t.text) : v4(t.text_dim)),
                          item->description, nullptr, wrap);
            if (shown) shown->description = rect_at(at, ImGui::CalcTextSize(item->description, nullptr, false, wrap));
        }

        if (editing_here) draw_text_editor(ui, item, t, touch, origin, row_w, h);
        if (buttons) {
            // Touch keeps its tall buttons centred on the row; otherwise
            // they are centred on the value's line.
            const float bh = touch ? std::max(0.72f * h, frame_h) : frame_h;
            // In a row 600 wide with a gap of 8 and buttons of 38, "+" starts at 554 and "-" at
            // 554 - 6 - 38 = 510. The value ends one padding before 510, because `reserved` adds
            // up the same widths.
            const float plus_x = origin.x + row_w - t.gap - step_w;
            const float y = touch ? origin.y + (h - bh) * 0.5f : value_top + (value_line - bh) * 0.5f;
            ImGui::SetCursorScreenPos(ImVec2(plus_x - step_gap - step_w, y));
            if (ImGui::Button("-", ImVec2(step_w, bh))) {
                // The adjusting call takes no row and works on the current one, so the cursor has
                // to be moved here first.
                ui->item = row;
                ui->in_items = 1;
                plinth_runtime_ui_adjust_current(ui, -1, 1, 0);
            }
            if (shown) shown->minus = item_rect();
            ImGui::SetCursorScreenPos(ImVec2(plus_x, y));
            if (ImGui::Button("+", ImVec2(step_w, bh))) {
                ui->item = row;
                ui->in_items = 1;
                plinth_runtime_ui_adjust_current(ui, +1, 1, 0);
            }
            if (shown) shown->plus = item_rect();
        }
        ImGui::SetCursorScreenPos(after);
        if (!enabled) ImGui::EndDisabled();
        ImGui::PopID();
    }
    // Stored after the loop, so a row picked by pointer inside it does not count as a move next
    // frame, and the list does not jump under the pointer.
    s.previous_section = int64_t(ui->section);
    s.previous_row = int64_t(ui->item);
}

constexpr const char* kVersion = "v0.0.4";

// The footer under the rows: the hint at the left, wrapped to the width
// beside the Resume button, and under both a line of its own for the status
// (with the version at its right in the borvik theme), so that no status
// runs under the button. Measured before the rows are drawn: they take the
// height it leaves.
struct Footer {
    char hint[160];
    bool show_hint;
    float hint_w;     // the hint's column, left of Resume
    float resume_w, resume_h;
    float status_w;   // the status's wrap width, left of the version
    float version_w;  // with its spacing; 0 without a version
    float height;     // from the rows' bottom edge to the inner bottom
};

// Breaks the hint between its groups ("Enter / A  Select", ...; four
// spaces apart) where the next group would not fit on the line, so that a
// group stays whole on one line whenever it fits one.
void break_hint(char* hint, float width) {
    // Each group has two spaces inside, so four spaces match only between groups. Replacing four
    // characters by one newline shortens the text, so the buffer cannot overflow.
    constexpr const char* kGap = "    ";
    char* line = hint;
    for (char* at = strstr(hint, kGap); at; at = strstr(at + 1, kGap)) {
        char* next = strstr(at + 4, kGap);
        const char* end = next ? next : at + strlen(at);
        // Measures from the start of the current line to the end of the next group. If "A  Select
        // B  Back" is too wide, the gap between the two becomes the newline and "B  Back" opens
        // the next line.
        if (ImGui::CalcTextSize(line, end).x > width) {
            *at = '\n';
            memmove(at + 1, at + 4, strlen(at + 4) + 1);
            line = at + 1;
            // The loop searches from at + 1, so stepping back one makes it resume exactly at the
            // start of the new line.
            at = line - 1;
        }
    }
}

Footer measure_footer(const PlinthRuntimeUi* ui, const LauncherTheme& t, bool touch, bool borvik, float width,
                      float avail_h, float button_h) {
    Footer f{};
    if (touch) {
        snprintf(f.hint, sizeof f.hint, "Tap a section or setting");
    } else if (borvik) {
        snprintf(f.hint, sizeof f.hint, "A: Select    B: Back    D-pad: Navigate");
    } else {
        snprintf(f.hint, sizeof f.hint, "%s  Select    %s  Back    D-pad / Arrows  Navigate",
                 ui->desc.select_label ? ui->desc.select_label : "Select",
                 ui->desc.back_label ? ui->desc.back_label : "Back");
    }
    const float gap = ImGui::GetStyle().ItemSpacing.y;
    f.resume_w = ImGui::CalcTextSize("Resume").x + 2 * t.window_pad;
    if (touch) f.resume_w = std::max(f.resume_w, 320.0f);
    // In a window narrower than the button's minimum, Resume takes the full width. The hint's
    // width then turns negative, which the test for show_hint below rejects.
    f.resume_w = std::min(f.resume_w, width);
    f.resume_h = touch ? button_h : ImGui::GetFrameHeight();
    f.hint_w = width - f.resume_w - t.gap;
    f.version_w = borvik ? ImGui::CalcTextSize(kVersion).x + t.gap : 0.0f;
    f.status_w = std::max(width - f.version_w, 1.0f);
    float status_h = ImGui::GetTextLineHeight();  // kept free while no status shows
    if (ui->status_frames > 0)
        status_h = std::max(status_h, ImGui::CalcTextSize(ui->status, nullptr, false, f.status_w).y);
    // Below the rows: their spacing, the separator's, the hint and Resume,
    // spacing, the status; one pixel for rounding.
    const float fixed = 3 * gap + status_h + 1;
    f.height = fixed + f.resume_h;
    // Less than about four font heights of width would break the hint into scraps, so it is
    // dropped.
    f.show_hint = f.hint_w >= 4 * ImGui::GetFontSize();
    if (f.show_hint) break_hint(f.hint, f.hint_w);
    if (f.show_hint) {
        const float hint_h = ImGui::CalcTextSize(f.hint, nullptr, false, f.hint_w).y;
        const float with_hint = fixed + std::max(f.resume_h, hint_h + ImGui::GetStyle().FramePadding.y);
        // The smallest windows keep their room for the rows.
        f.show_hint = avail_h - with_hint >= t.row_height;
        if (f.show_hint) f.height = with_hint;
    }
    return f;
}

void draw_footer(PlinthRuntimeUi* ui, const LauncherTheme& t, const Footer& f, float inner_right) {
    ImGui::Separator();
    if (f.show_hint) {
        ImGui::AlignTextToFramePadding();
        ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + f.hint_w);
        ImGui::TextUnformatted(f.hint);
        ImGui::PopTextWrapPos();
        s.footer.hint = item_rect();
        snprintf(s.layout.hint, sizeof s.layout.hint, "%s", f.hint);
        ImGui::SameLine();
    }
    // Set from the right edge, so Resume keeps its place with or without the hint.
    ImGui::SetCursorPosX(inner_right - f.resume_w);
    if (ImGui::Button("Resume", ImVec2(f.resume_w, f.resume_h))) plinth_runtime_ui_close(ui);
    s.footer.resume = item_rect();
    if (ui->status_frames > 0) {
        ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + f.status_w);
        ImGui::TextColored(v4(t.accent2), "%s", ui->status);
        ImGui::PopTextWrapPos();
        s.footer.status = item_rect();
        // Counts down in frames that draw this footer, so the status keeps its remaining time
        // while the menu is closed or a confirmation is up.
        --ui->status_frames;
        if (f.version_w > 0) ImGui::SameLine();
    }
    if (f.version_w > 0) {
        // version_w includes the gap before the text, which is taken off again so that the version
        // ends at the inner edge.
        ImGui::SetCursorPosX(inner_right - (f.version_w - t.gap));
        ImGui::TextDisabled("%s", kVersion);
    }
}

void draw_menu(PlinthRuntimeUi* ui, float width, float height) {
    const bool touch = ui->desc.flags & PLINTH_UI_FLAG_TOUCH;
    const bool borvik = is_borvik(ui);
    LauncherTheme t = menu_theme(ui, true);
    // Called before the confirmation can return early, so the pointer is still followed while the
    // question is up and does not seem to jump when the menu comes back.
    const bool hover = pointer_acts();
    // Cleared at the start of each menu frame, so parts not drawn this time, such as everything
    // behind a confirmation, read as empty.
    s.footer = {};
    s.layout.title = s.layout.subtitle = {};
    s.layout.row_count = 0;
    s.layout.hint[0] = '\0';

    // 1. Backdrop.
    ImDrawList* back = ImGui::GetBackgroundDrawList();
    if (borvik && s.background) back->AddImage(s.background, ImVec2(0, 0), ImVec2(width, height));
    // The borvik theme has a fixed dimming; otherwise the model's 0 to 1 alpha is rounded to a
    // byte, 0.5 becoming 128.
    const int dim = borvik ? 0x66 : int(ui->backdrop_alpha * 255.0f + 0.5f);
    back->AddRectFilled(ImVec2(0, 0), ImVec2(width, height), IM_COL32(0, 0, 0, dim));

    // 2. A pending confirmation replaces the menu window.
    if (ui->confirm_item) {
        // The toast is not drawn in such a frame either, as this returns before it.
        draw_confirmation(ui, t, touch, width, height);
        return;
    }

    // 3. Layout.
    const float d = std::min(width, height);
    float margin = 24;
    if (touch) {
        // On a smaller side of 1080 the target row height is 92. From a row height of 54 that is a
        // scale of about 1.7, applied to every spacing so that the proportions stay.
        const float scale = std::clamp(0.085f * d, 92.0f, 124.0f) / t.row_height;
        for (float* m : {&t.gap, &t.pad, &t.window_pad, &t.rounding_small, &t.rounding, &t.row_height}) *m *= scale;
        margin = std::max(0.025f * d, 20.0f);
    }
    ImVec2 limit = touch ? ImVec2(width, height) : ImVec2(780, 680);
    // Replaces the touch limit as well: a display 1280 wide allows 896, one 1000 wide allows 900.
    // The margins still apply afterwards.
    if (borvik) limit = ImVec2(width >= 1100 ? width * 0.7f : width * 0.9f, height * 0.92f);
    const ImVec2 size(std::min(width - 2 * margin, limit.x), std::min(height - 2 * margin, limit.y));
    ImGui::SetNextWindowPos(ImVec2(width * 0.5f, height * 0.5f), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(size, ImGuiCond_Always);

    // 4. Window.
    push_runtime_style(t, touch, ui->panel_alpha);
    // The model moves the cursor itself, so ImGui's own keyboard and controller navigation stays
    // off. It is let in while a text is being edited.
    const ImGuiWindowFlags flags = kFixedWindow | (ui->editing ? 0 : ImGuiWindowFlags_NoNav);
    if (ImGui::Begin("##plinth-runtime-ui", nullptr, flags)) {
        const float window_w = ImGui::GetWindowWidth();
        // 5. Font scale and logo.
        float font_scale = 1.0f;
        if (borvik) {
            font_scale = std::clamp(height / 900.0f, 0.85f, 1.35f);
        } else if (touch) {
            const float want = std::clamp(0.036f * d, 34.0f, 48.0f);
            font_scale = std::clamp(want / ImGui::GetFont()->FontSize, 1.0f, 4.0f);
        }
        // A small display gets a smaller font, at most a twentieth of its
        // smaller side high, so that the rows of a large font still fit.
        if (!touch) font_scale = std::min(font_scale, d / 20.0f / ImGui::GetFont()->FontSize);
        // Set before anything is measured: the title, the footer's height and the text widths
        // taken in this window all depend on the scale.
        ImGui::SetWindowFontScale(font_scale);
        if (borvik && s.logo) {
            const float lw = std::min(180.0f, window_w - 40);
            ImGui::SetCursorPosX((window_w - lw) * 0.5f);
            ImGui::Image(s.logo, ImVec2(lw, lw * 9.0f / 16.0f));
        }
        // 6. Title.
        const float inner_right = ImGui::GetWindowContentRegionMax().x;
        ImGui::TextColored(v4(t.accent2), "%s", ui->desc.title ? ui->desc.title : "Settings");
        s.layout.title = item_rect();
        if (ui->desc.subtitle && ui->desc.subtitle[0]) {
            ImGui::SameLine();
            ImGui::SetCursorPosX(inner_right - ImGui::CalcTextSize(ui->desc.subtitle).x);
            ImGui::TextDisabled("%s", ui->desc.subtitle);
            s.layout.subtitle = item_rect();
        }
        ImGui::Separator();
        // 7. Footer and body heights.
        const ImVec2 window_pos = ImGui::GetWindowPos();
        s.footer.inner = {window_pos.x + ImGui::GetWindowContentRegionMin().x,
                          window_pos.y + ImGui::GetWindowContentRegionMin().y, window_pos.x + inner_right,
                          window_pos.y + ImGui::GetWindowContentRegionMax().y};
        const float button_h = std::max(0.82f * t.row_height, ImGui::GetFrameHeight());
        const ImVec2 avail = ImGui::GetContentRegionAvail();
        // Must come before the body is submitted, and the same result goes to draw_footer, so the
        // reserved and the drawn footer agree.
        const Footer footer = measure_footer(ui, t, touch, borvik, avail.x, avail.y, button_h);
        // ImGui reads a child height of zero or less as "fill what is left", which would push the
        // footer out, so at least one pixel is passed.
        const float body_h = std::max(avail.y - footer.height, 1.0f);
        // 8. One or two columns.
        const char* section_name = ui->section < ui->section_count ? ui->sections[ui->section] : "";
        // The touch threshold is higher because its list is at least 280 wide, against 200
        // otherwise. A window of 700 without touch gets two columns, with 0.27 x 700 = 189 raised
        // to 200.
        if (window_w >= (touch ? 900.0f : 640.0f)) {
            const float list_w = touch ? std::clamp(0.2f * window_w, 280.0f, 520.0f)
                                       : std::clamp(0.27f * window_w, 200.0f, 290.0f);
            imgui_shim::begin_child("##sections", ImVec2(list_w, body_h), true);
            draw_sections(ui, t, false, hover);
            ImGui::EndChild();
            ImGui::SameLine();
            imgui_shim::begin_child("##items", ImVec2(0, body_h), true);
            ImGui::TextColored(v4(t.accent2), "%s", section_name);
            ImGui::Separator();
            draw_items(ui, t, touch, hover);
            ImGui::EndChild();
        } else {
            imgui_shim::begin_child("##content", ImVec2(0, body_h), true);
            if (ui->in_items) {
                if (ImGui::SmallButton("< Back")) plinth_runtime_ui_leave_section(ui);
                ImGui::SameLine();
                ImGui::TextColored(v4(t.accent2), "%s", section_name);
                ImGui::Separator();
                // Tested again because Back, just above, may have left the section in this very
                // frame.
                if (ui->in_items) draw_items(ui, t, touch, hover);
            } else {
                draw_sections(ui, t, true, hover);
            }
            ImGui::EndChild();
        }
        // 9. Footer.
        draw_footer(ui, t, footer, inner_right);
    }
    ImGui::End();
    pop_runtime_style();
    // 10. Toast.
    if (plinth_runtime_ui_toast_visible(ui)) draw_toast(ui, t, width, true);
}

}  // namespace

int plinth_runtime_ui_achievement_number(const char* key) {
    const size_t n = strlen(kAchievementPrefix);
    if (!key || strncmp(key, kAchievementPrefix, n) != 0) return -1;
    const char* digits = key + n;
    // strtol would also accept leading spaces and a sign, so the first character must be a digit.
    if (*digits < '0' || *digits > '9') return -1;
    char* end = nullptr;
    const long v = strtol(digits, &end, 10);
    // "7" gives 7 and "7x" gives -1. The bound is checked on the long, before the cast; a number
    // too large for strtol comes back as the largest long and is refused too.
    if (*end != '\0' || v > 1000000) return -1;
    return int(v);
}

// Out-of-range arguments are ignored. A null texture clears the slot, and the row is then drawn
// without a badge.
void plinth_runtime_ui_set_achievement_badge(int index, int unlocked, void* texture) {
    if (index < 0 || index >= kBorvikBadgeCount || unlocked < 0 || unlocked > 1) return;
    s.badges[index][unlocked] = texture;
}

PlinthRuntimeUiImguiFooter plinth_runtime_ui_imgui_footer() { return s.footer; }

// Refers to the live record, which the next menu frame overwrites, whereas the footer above is
// returned as a copy. After closing, both keep what the last menu frame left.
const PlinthRuntimeUiImguiLayout& plinth_runtime_ui_imgui_layout() { return s.layout; }

void plinth_runtime_ui_set_artwork(void* background, void* logo) {
    s.background = background;
    s.logo = logo;
}

void plinth_runtime_ui_render_imgui(PlinthRuntimeUi* ui) {
    // Does nothing without a model, an ImGui context or a display area, so no layout is worked out
    // from a zero size. It draws into the current ImGui frame, which the caller must have begun.
    if (!ui || !ImGui::GetCurrentContext()) return;
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    if (display.x <= 0 || display.y <= 0) return;
    if (ui->open) {
        draw_menu(ui, display.x, display.y);
    } else if (plinth_runtime_ui_toast_visible(ui)) {
        draw_toast(ui, menu_theme(ui, false), display.x, false);
    }
}
