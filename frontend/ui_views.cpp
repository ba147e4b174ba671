// The in-game menu's views in the game window, drawn with Dear ImGui on the
// SDL_Renderer: the runtime menu, Control Setup with its binding capture,
// the achievement browser and the queued unlock cards with their sound.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "frontend/bindings.h"
#include "frontend/output_pixels.h"
#include "frontend/ui_menu.h"
#include "frontend/ui_views_probe.h"
#include "frontend/window_internal.h"
#include "launcher/images.h"
#include "menu/achievement_badges.h"
#include "menu/imgui_menu.h"
#include "menu/imgui_shim.h"

namespace {

// Control Setup rows: the eight buttons, then source, defaults and back.
const char* const kControlLabels[kZizButtonCount] = {
    "A - Ice pillars", "B - Freeze/Push", "Select", "Start / Pause", "Up", "Down", "Left", "Right"};
// Indexed by the stored input source, which both readers clamp to 0..2 before use; the order here
// is the order in which the source row cycles.
const char* const kSourceNames[] = {"Disabled", "Keyboard", "Controller"};
// Rows 0 to 7 are the buttons, so kRowSource has to equal kZizButtonCount. draw_controls numbers
// its last three lines kRowSource + i, which fixes the order source, defaults, back, and
// kControlRows is the modulus for wrapping Up and Down.
constexpr int kRowSource = 8, kRowDefaults = 9, kRowBack = 10, kControlRows = 11;

// Controller axes run from -32768 to 32767, so a stick must travel about 61% of its range before
// it is taken as a binding. Drift or a light touch does not end the capture.
constexpr int kAxisCaptureMagnitude = 20000;
constexpr int kPageSize = 6;
// The card's time includes both fades: it is fully opaque from 0.2 s to 5.1 s and gone at 5.5 s.
constexpr double kCardSeconds = 5.5, kFadeIn = 0.2, kFadeOut = 0.4;
// Size of the card artwork in pixels. draw_card takes the card's proportions from it and limits
// the card to half this width.
constexpr float kCardArtW = 2171.0f, kCardArtH = 724.0f;

// The strings are copies, so the caller's text may go away while the card waits in the queue.
struct AchievementCard {
    std::string title;
    std::string description;
    int points;
};

using Clock = uint64_t (*)();

}  // namespace

namespace zizwin {

// The views of the window's menu: the ImGui context on the window's
// renderer, the artwork and unlock sound, the queued cards, the achievement
// browser and Control Setup with its binding capture.
struct Views {
    // Set as the last step of ziz_ui_init and cleared by ziz_ui_shutdown; event handling and
    // rendering do nothing while it is false.
    bool ready = false;
    ImGuiContext* ctx = nullptr;
    SDL_Renderer* ren = nullptr;
    // Borrowed from the host record, not owned. Control Setup cannot be opened while it is null.
    ZizSettings* settings = nullptr;
    Clock clock = nullptr;
    ImFont* browser_font = nullptr;
    SDL_Texture* background = nullptr;
    SDL_Texture* logo = nullptr;
    SDL_Texture* achievement_art = nullptr;
    // Entries stay null where a picture did not load. The same textures are lent to the runtime
    // menu, so they must be taken back there before they are destroyed.
    SDL_Texture* badges[kBorvikBadgeCount][2] = {};  // locked, unlocked
    SDL_AudioSpec unlock_spec{};
    Uint8* unlock_wav = nullptr;
    Uint32 unlock_length = 0;
    SDL_AudioDeviceID unlock_device = 0;
    // SDL mixing level (0 to 128) of the current card's sound, or -1 when that card played none.
    int last_level = -1;
    std::deque<AchievementCard> achievements;
    // Clock reading at which the front card was first drawn; 0 means that its time has not
    // started.
    uint64_t achievement_start = 0;
    float card_alpha = 0.0f;
    bool browser_open = false;
    int browser_selected = 0;
    // Pointers into the host's item array, not copies: the array must stay in place until
    // ziz_ui_shutdown or the next ziz_ui_init clears the list.
    std::vector<const PlinthRuntimeUiItem*> browser_items;
    const PlinthRuntimeUiItemOps* browser_callbacks = nullptr;
    bool controls_open = false;
    int controls_row = 0;
    int controls_column = 0;
    // Button row waiting for an input, or -1 when none is. Whether a key or a controller input is
    // awaited follows from controls_column.
    int capture = -1;
    // Remembers that the menu was open when Control Setup replaced it, so that closing the view
    // brings it back.
    bool controls_return = false;
    // True when the latest event went to the binding capture. ziz_ui_controls_nav then ignores the
    // navigation press that the same event may produce.
    bool controls_consumed = false;
    std::string asset_root;
    bool asset_root_set = false;
};

// Views is defined in this source file, so creation and deletion both sit here, where the type is
// complete.
Views* new_views() { return new Views; }
void ViewsRelease::operator()(Views* v) const { delete v; }

}  // namespace zizwin

namespace {

using zizwin::Views;

// The views of the window session's menu: the functions of ui_menu.h reach
// them here and hand them on.
Views& session_views() { return *zizwin::window_session().views; }

// Milliseconds from the host's clock if it gave one, otherwise from SDL; card timing goes through
// here.
uint64_t now_ms(const Views& v) { return v.clock ? v.clock() : SDL_GetTicks64(); }

// The folder holding assets/, with its trailing slash.
std::string asset_root(const Views& v) {
    // A folder given through set_asset_root wins over the program's own folder.
    if (v.asset_root_set) return v.asset_root;
    // SDL returns an allocated string ending in a separator, or null on failure. With null the
    // root is empty and asset paths become relative to the working directory; SDL_free accepts the
    // null.
    char* base = SDL_GetBasePath();
    std::string root = base ? base : "";
    SDL_free(base);
    return root;
}

// Loads one picture as a texture on the window's renderer, or returns null if any step fails.
// v.ren must already be set, which is why ziz_ui_init stores it before loading artwork. The caller
// owns the texture.
SDL_Texture* load_art(const Views& v, const char* name) {
    const std::string path = asset_root(v) + "assets/borvik/" + name;
    int w = 0, h = 0;
    uint8_t* pixels = launcher_image_load_rgba(path.c_str(), &w, &h);
    if (!pixels) return nullptr;
    SDL_Texture* texture = nullptr;
    // The surface only refers to the pixels, four bytes each and so w * 4 bytes a row. They can be
    // freed only after the texture has been made and the surface released.
    if (SDL_Surface* surface =
            SDL_CreateRGBSurfaceWithFormatFrom(pixels, w, h, 32, w * 4, SDL_PIXELFORMAT_RGBA32)) {
        texture = SDL_CreateTextureFromSurface(v.ren, surface);
        SDL_FreeSurface(surface);
    }
    launcher_image_free(pixels);
    if (texture) {
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    }
    return texture;
}

// Loads the sound and opens a device for it. If either step fails, play_unlock_sound finds the WAV
// or the device missing and the cards appear silently.
void load_unlock_sound(Views& v) {
    const std::string path = asset_root(v) + "assets/borvik/unlock.wav";
    if (!SDL_LoadWAV(path.c_str(), &v.unlock_spec, &v.unlock_wav, &v.unlock_length)) return;
    SDL_AudioSpec want = v.unlock_spec;
    // Without a callback the device works in queue mode, which SDL_QueueAudio needs.
    want.callback = nullptr;
    want.userdata = nullptr;
    // No format changes are allowed, so SDL converts to whatever the hardware wants and
    // play_unlock_sound can mix in the WAV's own format.
    v.unlock_device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
}

// Asks the game's callback afresh each time, so the browser follows unlocks while it is open. A
// missing callback or a failed read counts as locked.
bool unlocked(const Views& v, const PlinthRuntimeUiItem* row) {
    int32_t value = 0;
    return v.browser_callbacks && v.browser_callbacks->get_value &&
           v.browser_callbacks->get_value(v.browser_callbacks->ctx, row, &value) && value != 0;
}

// The range check keeps a row whose number lies outside the badge table from indexing it; such a
// row gets no badge, the same result as a picture that did not load.
SDL_Texture* badge_of(const Views& v, const PlinthRuntimeUiItem* row, bool on) {
    const int n = plinth_runtime_ui_achievement_number(row ? row->key : nullptr);
    return n >= 0 && n < kBorvikBadgeCount ? v.badges[n][on ? 1 : 0] : nullptr;
}

// Remainder that is never negative for a positive n, since C++ keeps the sign of v: wrap(-1, 11)
// gives -1, then 10, then 10. It also takes steps larger than n, and n must not be 0.
int wrap(int v, int n) { return ((v % n) + n) % n; }

// --- Control Setup ---

void save_settings() { ziz_ui_save_settings(); }

// Drops a pending capture and reopens the menu only if it was open before. The flag is cleared so
// that it cannot carry over to a later close.
void close_controls(Views& v) {
    v.controls_open = false;
    v.capture = -1;
    if (v.controls_return) plinth_runtime_ui_open(ziz_ui_runtime());
    v.controls_return = false;
}

// Acts on the selected row, for the Accept press and for mouse clicks on the last three rows. A
// button row only starts the capture; its binding changes later, in capture_event.
void controls_activate(Views& v) {
    if (!v.settings) return;
    ZizBindings& b = v.settings->bindings;
    if (v.controls_row < kZizButtonCount) {
        v.capture = v.controls_row;
    } else if (v.controls_row == kRowSource) {
        // The clamp brings an out-of-range stored value back before stepping: 0, 1, 2 go to 1, 2,
        // 0, and a stored 7 counts as 2 and becomes 0.
        b.source[0] = (std::clamp(b.source[0], 0, 2) + 1) % 3;
        save_settings();
    } else if (v.controls_row == kRowDefaults) {
        // The defaults are built in a separate record and only the entries at index 0 are copied,
        // so whatever else the bindings hold is kept.
        ZizBindings defaults;
        ziz_bindings_default(&defaults);
        std::memcpy(b.button[0], defaults.button[0], sizeof b.button[0]);
        b.source[0] = defaults.source[0];
        b.deadzone[0] = defaults.deadzone[0];
        save_settings();
    } else {
        close_controls(v);
    }
}

// Takes one event while a capture is pending. The caller must have checked that settings exist and
// capture is not -1, because both are used at once. An event that does not fit the column returns
// early and leaves the capture waiting.
void capture_event(Views& v, const SDL_Event& e) {
    ZizBinding& bind = v.settings->bindings.button[0][v.capture];
    // Tested before the column, so Escape cancels a controller capture as well and can never be
    // bound to a button here.
    if (e.type == SDL_KEYDOWN && e.key.keysym.scancode == SDL_SCANCODE_ESCAPE) {
        v.capture = -1;
        return;
    }
    if (v.controls_column == 0) {
        // Repeats are skipped because the key that started the capture may still be held; its
        // repeats would otherwise become the binding at once.
        if (e.type != SDL_KEYDOWN || e.key.repeat) return;
        bind.key = e.key.keysym.scancode;
    } else if (e.type == SDL_CONTROLLERAXISMOTION && std::abs(int(e.caxis.value)) > kAxisCaptureMagnitude) {
        // The direction is part of the code: the two halves of one axis can be bound to different
        // buttons.
        bind.pad = ziz_pad_axis_code(e.caxis.axis, e.caxis.value > 0);
    } else if (e.type == SDL_CONTROLLERBUTTONDOWN) {
        bind.pad = ziz_pad_button_code(e.cbutton.button);
    } else {
        return;
    }
    // Reached only after a binding was stored, so cancelled captures and ignored events do not
    // write the settings.
    v.capture = -1;
    save_settings();
}

// --- Drawing helpers ---

constexpr ImGuiWindowFlags kViewFlags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                        ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse |
                                        ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoNav;

ImFont* menu_font(const Views& v) { return v.browser_font ? v.browser_font : ImGui::GetFont(); }

// Draws Control Setup and handles mouse clicks in the same pass. It reads v.settings without a
// check; draw_frame calls it only when they exist.
void draw_controls(Views& v, float W, float H) {
    ImDrawList* back = ImGui::GetBackgroundDrawList();
    if (v.background) back->AddImage(v.background, ImVec2(0, 0), ImVec2(W, H));
    back->AddRectFilled(ImVec2(0, 0), ImVec2(W, H), IM_COL32(0, 0, 0, 0x66));

    // The pivot of 0.5, 0.5 places the window's centre, not its corner, at the middle of the
    // picture.
    ImGui::SetNextWindowPos(ImVec2(W * 0.5f, H * 0.5f), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(ImVec2(W >= 1100 ? W * 0.7f : W * 0.9f, H * 0.92f), ImGuiCond_Always);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(22, 18));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 18);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, ImVec4(0.045f, 0.075f, 0.12f, 1));
    if (v.browser_font) imgui_shim::push_font(v.browser_font);
    if (ImGui::Begin("##control-setup", nullptr, kViewFlags)) {
        ImGui::SetWindowFontScale(std::clamp(H / 900.0f, 0.65f, 1.25f));
        ImGui::TextColored(ImVec4(0.3f, 0.75f, 0.95f, 1), "Control Setup");
        ImGui::TextWrapped("Choose a binding, then press a key or controller button. Changes save automatically.");
        ImGui::Separator();
        // A reference to the live settings, so a change made by a click or a capture shows without
        // any copying back.
        const ZizBindings& b = v.settings->bindings;
        if (ImGui::BeginTable("##bindings", 3, ImGuiTableFlags_SizingStretchProp)) {
            ImGui::TableSetupColumn("Action", ImGuiTableColumnFlags_WidthStretch, 1.4f);
            ImGui::TableSetupColumn("Keyboard", ImGuiTableColumnFlags_WidthStretch, 1.0f);
            ImGui::TableSetupColumn("Controller", ImGuiTableColumnFlags_WidthStretch, 1.0f);
            ImGui::TableHeadersRow();
            for (int row = 0; row < kZizButtonCount; ++row) {
                // Several buttons can show the same binding text, and ImGui derives a widget's
                // identity from its label. The row and column IDs keep those cells apart.
                ImGui::PushID(row);
                ImGui::TableNextRow();
                ImGui::TableSetColumnIndex(0);
                ImGui::TextUnformatted(kControlLabels[row]);
                for (int column = 0; column < 2; ++column) {
                    ImGui::TableSetColumnIndex(column + 1);
                    char text[96];
                    const bool capturing = v.capture == row && v.controls_column == column;
                    if (capturing) std::snprintf(text, sizeof text, "Press input... (Esc cancels)");
                    else if (column == 0) ziz_key_text(b.button[0][row].key, text, sizeof text);
                    else ziz_pad_text(b.button[0][row].pad, text, sizeof text);
                    const bool lit = capturing || (v.controls_row == row && v.controls_column == column);
                    ImGui::PushID(column);
                    // A click selects the cell and starts its capture in one go, where navigation
                    // needs a move and then Accept.
                    if (ImGui::Selectable(text, lit)) {
                        v.controls_row = row;
                        v.controls_column = column;
                        v.capture = row;
                    }
                    ImGui::PopID();
                }
                ImGui::PopID();
            }
            ImGui::EndTable();
        }
        ImGui::Separator();
        char source[64];
        std::snprintf(source, sizeof source, "Input source: %s", kSourceNames[std::clamp(b.source[0], 0, 2)]);
        const char* lines[] = {source, "Restore gameplay defaults", "Back"};
        for (int i = 0; i < 3; ++i) {
            // i = 0, 1, 2 gives rows 8, 9, 10, matching the order of lines to the row constants
            // that controls_activate tests.
            const int row = kRowSource + i;
            ImGui::PushID(100 + i);
            if (ImGui::Selectable(lines[i], v.controls_row == row)) {
                v.controls_row = row;
                // This may close the view through the Back row. The rest of the window is still
                // finished, so ImGui's begin, end, push and pop calls stay paired.
                controls_activate(v);
            }
            ImGui::PopID();
        }
        ImGui::TextWrapped(
            "D-pad / Arrows: select   Left / Right: keyboard or controller   A / Enter: change   B / Esc: back");
    }
    // ImGui requires End even when Begin returned false, so it stands outside the block, as do the
    // pops of font, colour and style.
    ImGui::End();
    if (v.browser_font) imgui_shim::pop_font();
    ImGui::PopStyleColor();
    ImGui::PopStyleVar(2);
}

// Draws the list page and the detail pane of the selected entry, with mouse handling in the same
// pass. An empty list returns before anything is pushed, so the code below can index browser_items
// and divide pages freely.
void draw_browser(Views& v, float W, float H) {
    const int n = int(v.browser_items.size());
    if (n == 0) return;
    ImGui::GetBackgroundDrawList()->AddRectFilled(ImVec2(0, 0), ImVec2(W, H), IM_COL32(10, 19, 35, 190));
    ImGui::SetNextWindowPos(ImVec2(0.06f * W, 0.07f * H), ImGuiCond_Always);
    ImGui::SetNextWindowSize(ImVec2(0.88f * W, 0.86f * H), ImGuiCond_Always);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(22, 18));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 14);
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(12, 10));
    ImGui::PushStyleColor(ImGuiCol_WindowBg, ImVec4(0.08f, 0.13f, 0.22f, 1));
    ImGui::PushStyleColor(ImGuiCol_Header, ImVec4(0.22f, 0.34f, 0.5f, 1));
    ImGui::PushStyleColor(ImGuiCol_HeaderHovered, ImVec4(0.27f, 0.42f, 0.6f, 1));
    if (v.browser_font) imgui_shim::push_font(v.browser_font);
    const float s = std::clamp(H / 720.0f, 0.8f, 1.6f);
    if (ImGui::Begin("##achievement-browser", nullptr, kViewFlags)) {
        ImGui::SetWindowFontScale(s);
        int unlocked_count = 0;
        // Each true adds 1, so the sum is the number of unlocked rows.
        for (const PlinthRuntimeUiItem* row : v.browser_items) unlocked_count += unlocked(v, row);
        ImGui::TextColored(ImVec4(1, 0.83f, 0.5f, 1), "Achievements");
        ImGui::SameLine();
        ImGui::Text("  %d / %d unlocked", unlocked_count, n);
        ImGui::TextDisabled("Local challenges saved on this PC");
        ImGui::Separator();

        const ImVec2 avail = ImGui::GetContentRegionAvail();
        // Leaves 90 pixels below the panes for the buttons and the hint. The floor of 1 matters
        // because ImGui gives zero and negative child sizes a different meaning.
        const float pane_h = std::max(avail.y - 90, 1.0f);
        // Integer division finds the page from the selection, so no page number is stored: entry 8
        // gives 8 / 6 = 1 and a page that starts at entry 6.
        const int page_first = v.browser_selected / kPageSize * kPageSize;
        if (imgui_shim::begin_child("##achievement-list", ImVec2(avail.x * 0.48f, pane_h), true,
                                    ImGuiWindowFlags_NoNav)) {
            ImGui::SetWindowFontScale(s);
            // Shares the pane among six rows, less the 10 pixels of item spacing set above. A pane
            // 478 high gives 450 / 6 - 10 = 65 per row; the floor of 26 keeps rows usable in a
            // small window.
            const float r = std::max((pane_h - 28) / kPageSize - 10, 26.0f);
            const float bsize = std::min(r, 48 * s);
            const float line_h = ImGui::GetTextLineHeight();
            ImDrawList* draw = ImGui::GetWindowDrawList();
            for (int i = page_first; i < std::min(page_first + kPageSize, n); ++i) {
                const PlinthRuntimeUiItem* row = v.browser_items[size_t(i)];
                // Taken before the Selectable moves the cursor on; the badge and the label are
                // then painted over the row from this corner.
                const ImVec2 top = ImGui::GetCursorScreenPos();
                ImGui::PushID(i);
                // The label starts with ## and so shows nothing. The click area covers the whole
                // row, and PushID tells the equal labels apart.
                if (ImGui::Selectable("##entry", i == v.browser_selected, 0, ImVec2(0, r)))
                    v.browser_selected = i;
                ImGui::PopID();
                if (SDL_Texture* badge = badge_of(v, row, unlocked(v, row)))
                    draw->AddImage(badge, top, ImVec2(top.x + bsize, top.y + bsize));
                draw->AddText(ImVec2(top.x + bsize + 12, top.y + (r - line_h) / 2), IM_COL32(235, 242, 255, 255),
                              row->label ? row->label : "");
            }
        }
        // EndChild is needed whatever begin_child returned.
        ImGui::EndChild();
        ImGui::SameLine();
        if (imgui_shim::begin_child("##achievement-detail", ImVec2(0, pane_h), true, ImGuiWindowFlags_NoNav)) {
            ImGui::SetWindowFontScale(s);
            // Read after the list was handled, so a click shows its details in the same frame. The
            // index is valid because it comes from the list itself or from wrap.
            const PlinthRuntimeUiItem* row = v.browser_items[size_t(v.browser_selected)];
            const bool on = unlocked(v, row);
            if (SDL_Texture* badge = badge_of(v, row, on)) ImGui::Image(badge, ImVec2(96 * s, 96 * s));
            ImGui::TextWrapped("%s", row->label ? row->label : "");
            if (on) ImGui::TextColored(ImVec4(0.55f, 0.95f, 0.65f, 1), "UNLOCKED");
            else ImGui::TextColored(ImVec4(0.75f, 0.8f, 0.9f, 1), "LOCKED");
            ImGui::Separator();
            ImGui::TextWrapped("%s", row->description ? row->description : "");
        }
        ImGui::EndChild();
        // Moves by six entries, not to the start of a page, and wraps over the number of entries:
        // with 20 entries, entry 2 goes to -4 and so to 16.
        if (ImGui::Button("Prev")) v.browser_selected = wrap(v.browser_selected - kPageSize, n);
        ImGui::SameLine();
        // The total rounds up: 20 entries give 25 / 6 = 4 pages, the last one holding two.
        ImGui::Text("Page %d / %d", v.browser_selected / kPageSize + 1, (n + kPageSize - 1) / kPageSize);
        ImGui::SameLine();
        if (ImGui::Button("Next")) v.browser_selected = wrap(v.browser_selected + kPageSize, n);
        ImGui::SameLine();
        // Only clears the flag; the window is still completed for this frame. The menu is not
        // reopened, unlike on leaving Control Setup.
        if (ImGui::Button("Back")) v.browser_open = false;
        ImGui::SetWindowFontScale(s * 0.8f);
        ImGui::TextUnformatted("Up/Down: select   Left/Right: page   B/Esc: back");
    }
    ImGui::End();
    if (v.browser_font) imgui_shim::pop_font();
    ImGui::PopStyleColor(3);
    ImGui::PopStyleVar(3);
}

// Text centred on a box of the card, made smaller when wider than the box;
// with an outline, first eight black copies around it.
void fitted_text(const Views& v, ImDrawList* draw, ImVec2 centre, float box_w, float size, ImU32 colour, float alpha,
                 const char* text, bool outline, float offset) {
    ImFont* font = menu_font(v);
    ImVec2 extent = font->CalcTextSizeA(size, FLT_MAX, 0, text);
    // Text width grows with font size, so one scaling step is enough: 300 wide at size 20 in a box
    // of 150 becomes size 10. It is measured again because the centring needs the new extent.
    if (extent.x > box_w && extent.x > 0) {
        size *= box_w / extent.x;
        extent = font->CalcTextSizeA(size, FLT_MAX, 0, text);
    }
    const ImVec2 at(centre.x - extent.x / 2, centre.y - extent.y / 2);
    // The black copies go first so that the coloured text lies on top. They take alpha separately
    // because colour already has its own alpha packed in.
    if (outline) {
        const ImU32 black = IM_COL32(0, 0, 0, int(alpha * 255));
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (dx || dy) draw->AddText(font, size, ImVec2(at.x + dx * offset, at.y + dy * offset), black, text);
    }
    draw->AddText(font, size, at, colour, text);
}

// Expects a between 0 and 1 and scales it to the 0 to 255 alpha byte.
ImU32 faded(int r, int g, int b, float a) { return IM_COL32(r, g, b, int(a * 255)); }

// Plays the sound once at the user's volume, or not at all when audio is off or the volume is 0.
// last_level is written only when something was queued.
void play_unlock_sound(Views& v) {
    if (!v.unlock_wav || !v.unlock_device) return;
    int level = SDL_MIX_MAXVOLUME;
    if (v.settings) {
        if (v.settings->volume <= 0 || !v.settings->audio_enabled) return;
        // Turns a percentage into SDL's scale, whose maximum is 128: 50 gives 64, and settings
        // above 100 count as 100.
        level = std::min(v.settings->volume, 100) * SDL_MIX_MAXVOLUME / 100;
    }
    // SDL_MixAudioFormat adds the scaled source to what the target holds, so the target starts as
    // silence. The loaded WAV stays at full level for the next card.
    std::vector<Uint8> mixed(v.unlock_length, v.unlock_spec.silence);
    SDL_MixAudioFormat(mixed.data(), v.unlock_wav, v.unlock_spec.format, v.unlock_length, level);
    // Drops what is left of an earlier sound so that the new one starts at once and does not wait
    // behind it.
    SDL_ClearQueuedAudio(v.unlock_device);
    SDL_QueueAudio(v.unlock_device, mixed.data(), v.unlock_length);
    // SDL opens audio devices paused; queued data is not heard until this call.
    SDL_PauseAudioDevice(v.unlock_device, 0);
    v.last_level = level;
}

void draw_card(Views& v, float W, float H) {
    // Time starts when a card is first drawn, not when it is queued, so cards waiting behind
    // others do not use up their time. The sound starts here too, once per card.
    if (v.achievement_start == 0) {
        v.achievement_start = std::max<uint64_t>(now_ms(v), 1);
        v.last_level = -1;
        play_unlock_sound(v);
    }
    const double t = double(now_ms(v) - v.achievement_start) / 1000.0;
    // Ends this card and draws none in this frame. Setting the start to 0 makes the next card, if
    // there is one, begin on the following frame.
    if (t >= kCardSeconds) {
        v.achievements.pop_front();
        v.achievement_start = 0;
        v.card_alpha = 0;
        return;
    }
    // The smallest of fade-in, fade-out and 1 wins: t = 0.1 gives 0.1 / 0.2 = 0.5, t = 3 gives 1,
    // and t = 5.3 gives 0.2 / 0.4 = 0.5.
    const float a = float(std::min({t / kFadeIn, (kCardSeconds - t) / kFadeOut, 1.0}));
    v.card_alpha = a;
    const AchievementCard& card = v.achievements.front();

    if (v.achievement_art) {
        ImDrawList* draw = ImGui::GetForegroundDrawList();
        // The narrowest of three limits: the width that fits the height, the window less its
        // margins, and half the artwork. At 1280 by 720 these are about 2051, 1244 and 1085.5, so
        // the card is 1085.5 wide and 362 high.
        const float cw = std::min({std::max(H - 36, 1.0f) * kCardArtW / kCardArtH, std::max(W - 36, 1.0f),
                                   kCardArtW / 2});
        const float ch = cw * kCardArtH / kCardArtW;
        // Rests 18 pixels from the right and bottom edges. The last term shifts it up to 40 pixels
        // to the right while alpha is low, so it slides in and out with the fades.
        const float x = W - 18 - cw + (1 - a) * 40, y = H - 18 - ch;
        draw->AddImage(v.achievement_art, ImVec2(x, y), ImVec2(x + cw, y + ch), ImVec2(0, 0), ImVec2(1, 1),
                       faded(255, 255, 255, a));
        // A card carries no achievement number, so its badge is found by comparing the title with
        // the row labels. The first match ends the search, and a title without a match is drawn
        // without a badge.
        for (const PlinthRuntimeUiItem* row : v.browser_items) {
            if (!row->label || card.title != row->label) continue;
            if (SDL_Texture* badge = badge_of(v, row, true))
                draw->AddImage(badge, ImVec2(x + 0.055f * cw, y + 0.45f * ch),
                               ImVec2(x + 0.055f * cw + 0.14f * cw, y + 0.45f * ch + 0.14f * cw), ImVec2(0, 0),
                               ImVec2(1, 1), faded(255, 255, 255, a));
            break;
        }
        const float o = std::max(0.002f * cw, 1.0f);
        // Turns a box given as fractions of the card into its centre on the screen: 0.225 with
        // width 0.56 lies at 0.505 of the card's width.
        auto box_centre = [&](float bx, float by, float bw, float bh) {
            return ImVec2(x + (bx + bw / 2) * cw, y + (by + bh / 2) * ch);
        };
        fitted_text(v, draw, box_centre(0.225f, 0.49f, 0.56f, 0.22f), 0.56f * cw, 0.065f * cw, faded(255, 218, 20, a),
                    a, card.title.c_str(), true, o);
        fitted_text(v, draw, ImVec2(x + 0.5125f * cw, y + 0.7925f * ch), 0.575f * cw, 0.02f * cw,
                    faded(15, 15, 15, a), a, card.description.c_str(), false, o);
        char points[16];
        std::snprintf(points, sizeof points, "%d", card.points);
        fitted_text(v, draw, box_centre(0.892f, 0.685f, 0.06f, 0.15f), 0.06f * cw, 0.045f * cw,
                    faded(255, 224, 25, a), a, points, true, o);
        // The card drawn from artwork is complete; the plain window below serves only when the
        // artwork did not load.
        return;
    }

    // With pivot 1, 1 the position is the window's bottom right corner, so the card grows upwards
    // from it as its text wraps to more lines.
    ImGui::SetNextWindowPos(ImVec2(W - 18 + (1 - a) * 40, H - 18), ImGuiCond_Always, ImVec2(1, 1));
    ImGui::SetNextWindowSize(ImVec2(std::min(W - 32, 440.0f), 0), ImGuiCond_Always);
    ImGui::SetNextWindowBgAlpha(0.97f);
    ImGui::PushStyleVar(ImGuiStyleVar_Alpha, a);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(18, 16));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 10);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, ImVec4(0.035f, 0.07f, 0.045f, 0.97f));
    ImGui::PushStyleColor(ImGuiCol_Border, ImVec4(0.15f, 0.65f, 0.25f, 1));
    // Without inputs, focus or navigation the card cannot take clicks or the selection from the
    // view under it.
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoInputs |
                                   ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav |
                                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_AlwaysAutoResize;
    if (ImGui::Begin("##offline-achievement", nullptr, flags)) {
        ImGui::TextColored(ImVec4(0.4f, 1, 0.45f, 1), "ACHIEVEMENT UNLOCKED   %d G", card.points);
        ImGui::Separator();
        ImGui::Spacing();
        ImGui::TextWrapped("%s", card.title.c_str());
        ImGui::TextWrapped("%s", card.description.c_str());
    }
    ImGui::End();
    ImGui::PopStyleColor(2);
    ImGui::PopStyleVar(3);
}

// One ImGui frame: the open view, then the front card.
void draw_frame(Views& v, PlinthRuntimeUi* ui) {
    // ImGui works on one global current context, so it is selected before any other call. The
    // renderer and platform backends must then start their frames before ImGui::NewFrame.
    ImGui::SetCurrentContext(v.ctx);
    imgui_shim::renderer_new_frame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    const ImVec2 size = ImGui::GetIO().DisplaySize;
    // Control Setup comes first if both views are open, then the browser, then the menu.
    if (v.controls_open && v.settings) {
        draw_controls(v, size.x, size.y);
    } else if (!v.browser_open) {
        if (v.browser_font) imgui_shim::push_font(v.browser_font);
        // Also reached while the menu is closed, because ziz_ui_render starts a frame for a toast
        // or a card alone.
        plinth_runtime_ui_render_imgui(ui);
        if (v.browser_font) imgui_shim::pop_font();
    } else {
        draw_browser(v, size.x, size.y);
    }
    if (!v.achievements.empty()) draw_card(v, size.x, size.y);
    ImGui::Render();
    imgui_shim::renderer_draw(ImGui::GetDrawData(), v.ren);
}

// Takes each texture back from the runtime menu before destroying it, so the menu never holds a
// pointer to a destroyed one. Must run while the renderer still exists.
void release_textures(Views& v) {
    plinth_runtime_ui_set_artwork(nullptr, nullptr);
    for (int i = 0; i < kBorvikBadgeCount; ++i) {
        for (int on = 0; on < 2; ++on) {
            plinth_runtime_ui_set_achievement_badge(i, on, nullptr);
            if (v.badges[i][on]) SDL_DestroyTexture(v.badges[i][on]);
            v.badges[i][on] = nullptr;
        }
    }
    for (SDL_Texture** t : {&v.background, &v.logo, &v.achievement_art}) {
        if (*t) SDL_DestroyTexture(*t);
        *t = nullptr;
    }
}

}  // namespace

// Starts with the menu, then the ImGui context, the platform backend and the renderer backend. A
// failure undoes the steps already done in reverse order and returns false with ready unset;
// missing artwork, font or sound is not a failure.
bool ziz_ui_init(SDL_Window* window, SDL_Renderer* renderer, const ZizUiHost* host) {
    Views& v = session_views();
    // A second call without a shutdown first releases the earlier context, textures and audio
    // device.
    if (v.ready) ziz_ui_shutdown();
    if (!ziz_ui_menu_create(host)) {
        std::fprintf(stderr, "ziz ui: the runtime menu could not be created\n");
        return false;
    }
    v.ctx = ImGui::CreateContext();
    ImGui::SetCurrentContext(v.ctx);
    ImGuiIO& io = ImGui::GetIO();
    // Null names stop ImGui from writing its ini and log files.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    // Added first, so it is the font ImGui falls back to when browser_font is missing.
    io.Fonts->AddFontDefault();
    const std::string font = asset_root(v) + "assets/fonts/LatoLatin-Regular.ttf";
    // ImGui asserts when asked to load a font file it cannot open, so the file is tried through
    // SDL first.
    if (SDL_RWops* probe = SDL_RWFromFile(font.c_str(), "rb")) {
        SDL_RWclose(probe);
        v.browser_font = io.Fonts->AddFontFromFileTTF(font.c_str(), 24.0f);
    }
    ImGui::StyleColorsDark();
    if (!ImGui_ImplSDL2_InitForSDLRenderer(window)) {
        std::fprintf(stderr, "ziz ui: ImGui SDL2 platform initialization failed\n");
        ImGui::DestroyContext(v.ctx);
        v.ctx = nullptr;
        // The font belongs to the destroyed context's atlas, so the pointer must not outlive it.
        v.browser_font = nullptr;
        ziz_ui_menu_destroy();
        return false;
    }
    if (!imgui_shim::renderer_init(renderer)) {
        std::fprintf(stderr, "ziz ui: ImGui SDL_Renderer2 initialization failed\n");
        ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext(v.ctx);
        v.ctx = nullptr;
        v.browser_font = nullptr;
        ziz_ui_menu_destroy();
        return false;
    }
    // Set before the artwork is loaded below, since load_art makes its textures on this renderer.
    v.ren = renderer;
    v.settings = host ? host->settings : nullptr;
    v.clock = host ? host->now_ms : nullptr;
    v.browser_open = false;
    v.browser_selected = 0;
    v.browser_items.clear();
    v.browser_callbacks = nullptr;

    const ZizHostExtras* x = host ? host->extras : nullptr;
    if (x) {
        v.browser_callbacks = x->item_callbacks;
        // Keeps pointers to the rows of the "Achievements" section in the host's order;
        // ziz_ui_open_achievements does nothing if none is found.
        if (x->items)
            for (intptr_t i = 0; i < x->item_count; ++i)
                if (x->items[i].section && std::strcmp(x->items[i].section, "Achievements") == 0)
                    v.browser_items.push_back(&x->items[i]);
        if (ziz_host_has_game_menu(x)) {
            v.background = load_art(v, "background.bmp");
            v.logo = load_art(v, "logo.bmp");
            v.achievement_art = load_art(v, "achievement-card.png");
            for (int i = 0; i < kBorvikBadgeCount; ++i) {
                for (int on = 0; on < 2; ++on) {
                    char name[64];
                    borvik_badge_file(name, sizeof name, i, on != 0);
                    v.badges[i][on] = load_art(v, name);
                    // Replaces the linear scaling set by load_art, so badge pixels stay sharp when
                    // enlarged.
                    if (v.badges[i][on]) SDL_SetTextureScaleMode(v.badges[i][on], SDL_ScaleModeNearest);
                    plinth_runtime_ui_set_achievement_badge(i, on, v.badges[i][on]);
                }
            }
            plinth_runtime_ui_set_artwork(v.background, v.logo);
            load_unlock_sound(v);
        }
    }
    v.ready = true;
    return true;
}

// Textures go before the renderer backend, and the backends before the context they belong to. The
// menu is destroyed even if the views never became ready.
void ziz_ui_shutdown() {
    Views& v = session_views();
    if (v.ready) {
        if (v.unlock_device) SDL_CloseAudioDevice(v.unlock_device);
        v.unlock_device = 0;
        if (v.unlock_wav) SDL_FreeWAV(v.unlock_wav);
        v.unlock_wav = nullptr;
        v.unlock_length = 0;
        v.last_level = -1;
        v.achievements.clear();
        v.achievement_start = 0;
        v.settings = nullptr;
        v.clock = nullptr;
        v.browser_open = false;
        v.browser_items.clear();
        v.browser_callbacks = nullptr;
        v.controls_open = false;
        v.capture = -1;
        v.browser_font = nullptr;
        release_textures(v);
        ImGui::SetCurrentContext(v.ctx);
        imgui_shim::renderer_shutdown();
        ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext(v.ctx);
        v.ctx = nullptr;
        v.ren = nullptr;
        v.ready = false;
    }
    ziz_ui_menu_destroy();
}

void ziz_ui_process_event(const SDL_Event* event) {
    Views& v = session_views();
    if (!v.ready || !event) return;
    ImGui::SetCurrentContext(v.ctx);
    ImGui_ImplSDL2_ProcessEvent(event);
    // Cleared for every event, so the flag covers only the navigation that follows from this one.
    v.controls_consumed = false;
    if (v.controls_open && v.capture >= 0 && v.settings) {
        // Set before capture_event, which puts capture back to -1 when it finishes. Without the
        // flag, the Escape that cancels a capture would then pass the check in ziz_ui_controls_nav
        // and close the view as well.
        v.controls_consumed = true;
        capture_event(v, *event);
    }
}

void ziz_ui_render() {
    Views& v = session_views();
    PlinthRuntimeUi* ui = ziz_ui_runtime();
    if (!v.ready || !ui) return;
    // With no view, menu, toast or card to show, no ImGui frame is started at all.
    if (!v.controls_open && !v.browser_open && !plinth_runtime_ui_is_open(ui) &&
        !plinth_runtime_ui_toast_visible(ui) && v.achievements.empty())
        return;
    ziz_ui_menu_refresh();
    {
        // The inner block ends this object's life as soon as the frame is drawn, before the
        // renderer is used again.
        const zizwin::OutputPixels output(v.ren);  // ImGui draws in output pixels
        draw_frame(v, ui);
    }
    // Leaves the renderer with blending off for draws, so later fills replace pixels and do not
    // mix with them.
    SDL_SetRenderDrawBlendMode(v.ren, SDL_BLENDMODE_NONE);
}

void ziz_ui_achievement(const char* title, const char* description, int points) {
    Views& v = session_views();
    // Only queues the card; its sound and its time start in draw_card when it reaches the front. A
    // null description becomes empty text.
    if (title) {
        v.achievements.push_back({title, description ? description : "", points});
        return;
    }
    v.achievements.clear();
    v.achievement_start = 0;
    if (v.unlock_device) SDL_ClearQueuedAudio(v.unlock_device);
}

void ziz_ui_open_achievements() {
    Views& v = session_views();
    if (!v.ready || v.browser_items.empty()) return;
    // The browser takes the menu's place, and the selection starts at the first entry each time.
    plinth_runtime_ui_close(ziz_ui_runtime());
    v.browser_selected = 0;
    v.browser_open = true;
}

bool ziz_ui_achievements_is_open() { return session_views().browser_open; }

void ziz_ui_achievements_nav(uint32_t code) {
    Views& v = session_views();
    const int n = int(v.browser_items.size());
    if (!v.browser_open || n == 0) return;
    int step = 0;
    switch (code) {
    case PLINTH_NAV_TOGGLE:
    case PLINTH_NAV_BACK: v.browser_open = false; return;
    case PLINTH_NAV_UP: step = -1; break;
    case PLINTH_NAV_DOWN: step = 1; break;
    case PLINTH_NAV_LEFT: step = -kPageSize; break;
    case PLINTH_NAV_RIGHT: step = kPageSize; break;
    default: break;
    }
    // Wraps over the entries: with 20 of them, Right from 18 gives 24 and so 4, and Up from 0
    // gives 19. An unknown code leaves step at 0 and the selection unchanged.
    v.browser_selected = wrap(v.browser_selected + step, n);
}

void ziz_ui_open_controls() {
    Views& v = session_views();
    if (!v.settings) return;
    PlinthRuntimeUi* ui = ziz_ui_runtime();
    // Must be read before the close on the next line, or the menu would never count as open.
    v.controls_return = plinth_runtime_ui_is_open(ui);
    plinth_runtime_ui_close(ui);
    v.controls_open = true;
    v.controls_row = 0;
    v.controls_column = 0;
    v.capture = -1;
}

bool ziz_ui_controls_is_open() { return session_views().controls_open; }

void ziz_ui_controls_nav(uint32_t code) {
    Views& v = session_views();
    // While a capture waits, presses belong to it. controls_consumed also blocks the press that
    // has just ended one.
    if (!v.controls_open || v.capture >= 0 || v.controls_consumed) return;
    switch (code) {
    case PLINTH_NAV_TOGGLE:
    case PLINTH_NAV_BACK: close_controls(v); break;
    case PLINTH_NAV_UP: v.controls_row = wrap(v.controls_row - 1, kControlRows); break;
    case PLINTH_NAV_DOWN: v.controls_row = wrap(v.controls_row + 1, kControlRows); break;
    case PLINTH_NAV_LEFT:
    // Swaps 0 and 1 on any row. On the last three rows it has no visible effect, but the column is
    // kept for the next button row.
    case PLINTH_NAV_RIGHT: v.controls_column = 1 - v.controls_column; break;
    case PLINTH_NAV_ACCEPT: controls_activate(v); break;
    default: break;
    }
}

namespace zizui {

// Copies the current state out and changes nothing. sound_queued is in bytes and 0 without a
// device; has_sound needs both the WAV and an open device.
ViewProbe probe() {
    Views& v = session_views();
    ViewProbe p{};
    p.cards = int(v.achievements.size());
    p.card_started = v.achievement_start != 0;
    p.card_alpha = v.card_alpha;
    p.sound_level = v.last_level;
    p.sound_queued = v.unlock_device ? SDL_GetQueuedAudioSize(v.unlock_device) : 0;
    p.has_sound = v.unlock_wav && v.unlock_device;
    p.has_card_art = v.achievement_art != nullptr;
    p.browser_entries = int(v.browser_items.size());
    p.browser_selected = v.browser_selected;
    p.controls_row = v.controls_row;
    p.controls_column = v.controls_column;
    p.capture = v.capture;
    return p;
}

// Null returns to the program's own folder. It affects later loads only; pictures, font and sound
// are read during ziz_ui_init, so it has to be called before that.
void set_asset_root(const char* folder) {
    Views& v = session_views();
    v.asset_root_set = folder != nullptr;
    v.asset_root = folder ? folder : "";
    // The file names are appended directly, so a missing slash is added: "data" becomes "data/".
    if (v.asset_root_set && !v.asset_root.empty() && v.asset_root.back() != '/')
        v.asset_root += '/';
}

}  // namespace zizui
