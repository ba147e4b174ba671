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
#include "launcher/images.h"
#include "menu/achievement_badges.h"
#include "menu/imgui_menu.h"
#include "menu/imgui_shim.h"

namespace {

// Control Setup rows: the eight buttons, then source, defaults and back.
const char* const kControlLabels[ZIZ_BUTTON_COUNT] = {
    "A - Ice pillars", "B - Freeze/Push", "Select", "Start / Pause", "Up", "Down", "Left", "Right"};
const char* const kSourceNames[] = {"Disabled", "Keyboard", "Controller"};
constexpr int kRowSource = 8, kRowDefaults = 9, kRowBack = 10, kControlRows = 11;

constexpr int kAxisCaptureMagnitude = 20000;
constexpr int kPageSize = 6;
constexpr double kCardSeconds = 5.5, kFadeIn = 0.2, kFadeOut = 0.4;
constexpr float kCardArtW = 2171.0f, kCardArtH = 724.0f;

struct AchievementCard {
    std::string title;
    std::string description;
    int points;
};

using Clock = uint64_t (*)();

// The views of the one menu: the ImGui context on the window's renderer,
// the artwork and unlock sound, the queued cards, the achievement browser
// and Control Setup with its binding capture.
struct Views {
    bool ready = false;
    ImGuiContext* ctx = nullptr;
    SDL_Renderer* ren = nullptr;
    ZizSettings* settings = nullptr;
    Clock clock = nullptr;
    ImFont* browser_font = nullptr;
    SDL_Texture* background = nullptr;
    SDL_Texture* logo = nullptr;
    SDL_Texture* achievement_art = nullptr;
    SDL_Texture* badges[kBorvikBadgeCount][2] = {};  // locked, unlocked
    SDL_AudioSpec unlock_spec{};
    Uint8* unlock_wav = nullptr;
    Uint32 unlock_length = 0;
    SDL_AudioDeviceID unlock_device = 0;
    int last_level = -1;
    std::deque<AchievementCard> achievements;
    uint64_t achievement_start = 0;
    float card_alpha = 0.0f;
    bool browser_open = false;
    int browser_selected = 0;
    std::vector<const PlinthRuntimeUiItem*> browser_items;
    const PlinthRuntimeUiItemOps* browser_callbacks = nullptr;
    bool controls_open = false;
    int controls_row = 0;
    int controls_column = 0;
    int capture = -1;
    bool controls_return = false;
    bool controls_consumed = false;
    std::string asset_root;
    bool asset_root_set = false;
};

Views s_views;

uint64_t now_ms() { return s_views.clock ? s_views.clock() : SDL_GetTicks64(); }

// The folder holding assets/, with its trailing slash.
std::string asset_root() {
    if (s_views.asset_root_set) return s_views.asset_root;
    char* base = SDL_GetBasePath();
    std::string root = base ? base : "";
    SDL_free(base);
    return root;
}

SDL_Texture* load_art(const char* name) {
    const std::string path = asset_root() + "assets/borvik/" + name;
    int w = 0, h = 0;
    uint8_t* pixels = launcher_image_load_rgba(path.c_str(), &w, &h);
    if (!pixels) return nullptr;
    SDL_Texture* texture = nullptr;
    if (SDL_Surface* surface =
            SDL_CreateRGBSurfaceWithFormatFrom(pixels, w, h, 32, w * 4, SDL_PIXELFORMAT_RGBA32)) {
        texture = SDL_CreateTextureFromSurface(s_views.ren, surface);
        SDL_FreeSurface(surface);
    }
    launcher_image_free(pixels);
    if (texture) {
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    }
    return texture;
}

void load_unlock_sound() {
    const std::string path = asset_root() + "assets/borvik/unlock.wav";
    if (!SDL_LoadWAV(path.c_str(), &s_views.unlock_spec, &s_views.unlock_wav, &s_views.unlock_length)) return;
    SDL_AudioSpec want = s_views.unlock_spec;
    want.callback = nullptr;
    want.userdata = nullptr;
    s_views.unlock_device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
}

bool unlocked(const PlinthRuntimeUiItem* row) {
    int32_t v = 0;
    return s_views.browser_callbacks && s_views.browser_callbacks->get_value &&
           s_views.browser_callbacks->get_value(s_views.browser_callbacks->ctx, row, &v) && v != 0;
}

SDL_Texture* badge_of(const PlinthRuntimeUiItem* row, bool on) {
    const int n = plinth_runtime_ui_achievement_number(row ? row->key : nullptr);
    return n >= 0 && n < kBorvikBadgeCount ? s_views.badges[n][on ? 1 : 0] : nullptr;
}

int wrap(int v, int n) { return ((v % n) + n) % n; }

// --- Control Setup ---

void save_settings() { ziz_ui_save_settings(); }

void close_controls() {
    s_views.controls_open = false;
    s_views.capture = -1;
    if (s_views.controls_return) plinth_runtime_ui_open(ziz_ui_runtime());
    s_views.controls_return = false;
}

void controls_activate() {
    if (!s_views.settings) return;
    ZizBindings& b = s_views.settings->bindings;
    if (s_views.controls_row < ZIZ_BUTTON_COUNT) {
        s_views.capture = s_views.controls_row;
    } else if (s_views.controls_row == kRowSource) {
        b.source[0] = (std::clamp(b.source[0], 0, 2) + 1) % 3;
        save_settings();
    } else if (s_views.controls_row == kRowDefaults) {
        ZizBindings defaults;
        ziz_bindings_default(&defaults);
        std::memcpy(b.button[0], defaults.button[0], sizeof b.button[0]);
        b.source[0] = defaults.source[0];
        b.deadzone[0] = defaults.deadzone[0];
        save_settings();
    } else {
        close_controls();
    }
}

void capture_event(const SDL_Event& e) {
    ZizBinding& bind = s_views.settings->bindings.button[0][s_views.capture];
    if (e.type == SDL_KEYDOWN && e.key.keysym.scancode == SDL_SCANCODE_ESCAPE) {
        s_views.capture = -1;
        return;
    }
    if (s_views.controls_column == 0) {
        if (e.type != SDL_KEYDOWN || e.key.repeat) return;
        bind.key = e.key.keysym.scancode;
    } else if (e.type == SDL_CONTROLLERAXISMOTION && std::abs(int(e.caxis.value)) > kAxisCaptureMagnitude) {
        bind.pad = ziz_pad_axis_code(e.caxis.axis, e.caxis.value > 0);
    } else if (e.type == SDL_CONTROLLERBUTTONDOWN) {
        bind.pad = ziz_pad_button_code(e.cbutton.button);
    } else {
        return;
    }
    s_views.capture = -1;
    save_settings();
}

// --- Drawing helpers ---

constexpr ImGuiWindowFlags kViewFlags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                        ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse |
                                        ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoNav;

ImFont* menu_font() { return s_views.browser_font ? s_views.browser_font : ImGui::GetFont(); }

void draw_controls(float W, float H) {
    ImDrawList* back = ImGui::GetBackgroundDrawList();
    if (s_views.background) back->AddImage(s_views.background, ImVec2(0, 0), ImVec2(W, H));
    back->AddRectFilled(ImVec2(0, 0), ImVec2(W, H), IM_COL32(0, 0, 0, 0x66));

    ImGui::SetNextWindowPos(ImVec2(W * 0.5f, H * 0.5f), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(ImVec2(W >= 1100 ? W * 0.7f : W * 0.9f, H * 0.92f), ImGuiCond_Always);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(22, 18));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 18);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, ImVec4(0.045f, 0.075f, 0.12f, 1));
    if (s_views.browser_font) imgui_shim::push_font(s_views.browser_font);
    if (ImGui::Begin("##control-setup", nullptr, kViewFlags)) {
        ImGui::SetWindowFontScale(std::clamp(H / 900.0f, 0.65f, 1.25f));
        ImGui::TextColored(ImVec4(0.3f, 0.75f, 0.95f, 1), "Control Setup");
        ImGui::TextWrapped("Choose a binding, then press a key or controller button. Changes save automatically.");
        ImGui::Separator();
        const ZizBindings& b = s_views.settings->bindings;
        if (ImGui::BeginTable("##bindings", 3, ImGuiTableFlags_SizingStretchProp)) {
            ImGui::TableSetupColumn("Action", ImGuiTableColumnFlags_WidthStretch, 1.4f);
            ImGui::TableSetupColumn("Keyboard", ImGuiTableColumnFlags_WidthStretch, 1.0f);
            ImGui::TableSetupColumn("Controller", ImGuiTableColumnFlags_WidthStretch, 1.0f);
            ImGui::TableHeadersRow();
            for (int row = 0; row < ZIZ_BUTTON_COUNT; ++row) {
                ImGui::PushID(row);
                ImGui::TableNextRow();
                ImGui::TableSetColumnIndex(0);
                ImGui::TextUnformatted(kControlLabels[row]);
                for (int column = 0; column < 2; ++column) {
                    ImGui::TableSetColumnIndex(column + 1);
                    char text[96];
                    const bool capturing = s_views.capture == row && s_views.controls_column == column;
                    if (capturing) std::snprintf(text, sizeof text, "Press input... (Esc cancels)");
                    else if (column == 0) ziz_key_text(b.button[0][row].key, text, sizeof text);
                    else ziz_pad_text(b.button[0][row].pad, text, sizeof text);
                    const bool lit = capturing || (s_views.controls_row == row && s_views.controls_column == column);
                    ImGui::PushID(column);
                    if (ImGui::Selectable(text, lit)) {
                        s_views.controls_row = row;
                        s_views.controls_column = column;
                        s_views.capture = row;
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
            const int row = kRowSource + i;
            ImGui::PushID(100 + i);
            if (ImGui::Selectable(lines[i], s_views.controls_row == row)) {
                s_views.controls_row = row;
                controls_activate();
            }
            ImGui::PopID();
        }
        ImGui::TextWrapped(
            "D-pad / Arrows: select   Left / Right: keyboard or controller   A / Enter: change   B / Esc: back");
    }
    ImGui::End();
    if (s_views.browser_font) imgui_shim::pop_font();
    ImGui::PopStyleColor();
    ImGui::PopStyleVar(2);
}

void draw_browser(float W, float H) {
    const int n = int(s_views.browser_items.size());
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
    if (s_views.browser_font) imgui_shim::push_font(s_views.browser_font);
    const float s = std::clamp(H / 720.0f, 0.8f, 1.6f);
    if (ImGui::Begin("##achievement-browser", nullptr, kViewFlags)) {
        ImGui::SetWindowFontScale(s);
        int unlocked_count = 0;
        for (const PlinthRuntimeUiItem* row : s_views.browser_items) unlocked_count += unlocked(row);
        ImGui::TextColored(ImVec4(1, 0.83f, 0.5f, 1), "Achievements");
        ImGui::SameLine();
        ImGui::Text("  %d / %d unlocked", unlocked_count, n);
        ImGui::TextDisabled("Local challenges saved on this PC");
        ImGui::Separator();

        const ImVec2 avail = ImGui::GetContentRegionAvail();
        const float pane_h = std::max(avail.y - 90, 1.0f);
        const int page_first = s_views.browser_selected / kPageSize * kPageSize;
        if (imgui_shim::begin_child("##achievement-list", ImVec2(avail.x * 0.48f, pane_h), true,
                                    ImGuiWindowFlags_NoNav)) {
            ImGui::SetWindowFontScale(s);
            const float r = std::max((pane_h - 28) / kPageSize - 10, 26.0f);
            const float bsize = std::min(r, 48 * s);
            const float line_h = ImGui::GetTextLineHeight();
            ImDrawList* draw = ImGui::GetWindowDrawList();
            for (int i = page_first; i < std::min(page_first + kPageSize, n); ++i) {
                const PlinthRuntimeUiItem* row = s_views.browser_items[size_t(i)];
                const ImVec2 top = ImGui::GetCursorScreenPos();
                ImGui::PushID(i);
                if (ImGui::Selectable("##entry", i == s_views.browser_selected, 0, ImVec2(0, r)))
                    s_views.browser_selected = i;
                ImGui::PopID();
                if (SDL_Texture* badge = badge_of(row, unlocked(row)))
                    draw->AddImage(badge, top, ImVec2(top.x + bsize, top.y + bsize));
                draw->AddText(ImVec2(top.x + bsize + 12, top.y + (r - line_h) / 2), IM_COL32(235, 242, 255, 255),
                              row->label ? row->label : "");
            }
        }
        ImGui::EndChild();
        ImGui::SameLine();
        if (imgui_shim::begin_child("##achievement-detail", ImVec2(0, pane_h), true, ImGuiWindowFlags_NoNav)) {
            ImGui::SetWindowFontScale(s);
            const PlinthRuntimeUiItem* row = s_views.browser_items[size_t(s_views.browser_selected)];
            const bool on = unlocked(row);
            if (SDL_Texture* badge = badge_of(row, on)) ImGui::Image(badge, ImVec2(96 * s, 96 * s));
            ImGui::TextWrapped("%s", row->label ? row->label : "");
            if (on) ImGui::TextColored(ImVec4(0.55f, 0.95f, 0.65f, 1), "UNLOCKED");
            else ImGui::TextColored(ImVec4(0.75f, 0.8f, 0.9f, 1), "LOCKED");
            ImGui::Separator();
            ImGui::TextWrapped("%s", row->description ? row->description : "");
        }
        ImGui::EndChild();
        if (ImGui::Button("Prev")) s_views.browser_selected = wrap(s_views.browser_selected - kPageSize, n);
        ImGui::SameLine();
        ImGui::Text("Page %d / %d", s_views.browser_selected / kPageSize + 1, (n + kPageSize - 1) / kPageSize);
        ImGui::SameLine();
        if (ImGui::Button("Next")) s_views.browser_selected = wrap(s_views.browser_selected + kPageSize, n);
        ImGui::SameLine();
        if (ImGui::Button("Back")) s_views.browser_open = false;
        ImGui::SetWindowFontScale(s * 0.8f);
        ImGui::TextUnformatted("Up/Down: select   Left/Right: page   B/Esc: back");
    }
    ImGui::End();
    if (s_views.browser_font) imgui_shim::pop_font();
    ImGui::PopStyleColor(3);
    ImGui::PopStyleVar(3);
}

// Text centred on a box of the card, made smaller when wider than the box;
// with an outline, first eight black copies around it.
void fitted_text(ImDrawList* draw, ImVec2 centre, float box_w, float size, ImU32 colour, float alpha,
                 const char* text, bool outline, float offset) {
    ImFont* font = menu_font();
    ImVec2 extent = font->CalcTextSizeA(size, FLT_MAX, 0, text);
    if (extent.x > box_w && extent.x > 0) {
        size *= box_w / extent.x;
        extent = font->CalcTextSizeA(size, FLT_MAX, 0, text);
    }
    const ImVec2 at(centre.x - extent.x / 2, centre.y - extent.y / 2);
    if (outline) {
        const ImU32 black = IM_COL32(0, 0, 0, int(alpha * 255));
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (dx || dy) draw->AddText(font, size, ImVec2(at.x + dx * offset, at.y + dy * offset), black, text);
    }
    draw->AddText(font, size, at, colour, text);
}

ImU32 faded(int r, int g, int b, float a) { return IM_COL32(r, g, b, int(a * 255)); }

void play_unlock_sound() {
    if (!s_views.unlock_wav || !s_views.unlock_device) return;
    int level = SDL_MIX_MAXVOLUME;
    if (s_views.settings) {
        if (s_views.settings->volume <= 0 || !s_views.settings->audio_enabled) return;
        level = std::min(s_views.settings->volume, 100) * SDL_MIX_MAXVOLUME / 100;
    }
    std::vector<Uint8> mixed(s_views.unlock_length, s_views.unlock_spec.silence);
    SDL_MixAudioFormat(mixed.data(), s_views.unlock_wav, s_views.unlock_spec.format, s_views.unlock_length, level);
    SDL_ClearQueuedAudio(s_views.unlock_device);
    SDL_QueueAudio(s_views.unlock_device, mixed.data(), s_views.unlock_length);
    SDL_PauseAudioDevice(s_views.unlock_device, 0);
    s_views.last_level = level;
}

void draw_card(float W, float H) {
    if (s_views.achievement_start == 0) {
        s_views.achievement_start = std::max<uint64_t>(now_ms(), 1);
        s_views.last_level = -1;
        play_unlock_sound();
    }
    const double t = double(now_ms() - s_views.achievement_start) / 1000.0;
    if (t >= kCardSeconds) {
        s_views.achievements.pop_front();
        s_views.achievement_start = 0;
        s_views.card_alpha = 0;
        return;
    }
    const float a = float(std::min({t / kFadeIn, (kCardSeconds - t) / kFadeOut, 1.0}));
    s_views.card_alpha = a;
    const AchievementCard& card = s_views.achievements.front();

    if (s_views.achievement_art) {
        ImDrawList* draw = ImGui::GetForegroundDrawList();
        const float cw = std::min({std::max(H - 36, 1.0f) * kCardArtW / kCardArtH, std::max(W - 36, 1.0f),
                                   kCardArtW / 2});
        const float ch = cw * kCardArtH / kCardArtW;
        const float x = W - 18 - cw + (1 - a) * 40, y = H - 18 - ch;
        draw->AddImage(s_views.achievement_art, ImVec2(x, y), ImVec2(x + cw, y + ch), ImVec2(0, 0), ImVec2(1, 1),
                       faded(255, 255, 255, a));
        for (const PlinthRuntimeUiItem* row : s_views.browser_items) {
            if (!row->label || card.title != row->label) continue;
            if (SDL_Texture* badge = badge_of(row, true))
                draw->AddImage(badge, ImVec2(x + 0.055f * cw, y + 0.45f * ch),
                               ImVec2(x + 0.055f * cw + 0.14f * cw, y + 0.45f * ch + 0.14f * cw), ImVec2(0, 0),
                               ImVec2(1, 1), faded(255, 255, 255, a));
            break;
        }
        const float o = std::max(0.002f * cw, 1.0f);
        auto box_centre = [&](float bx, float by, float bw, float bh) {
            return ImVec2(x + (bx + bw / 2) * cw, y + (by + bh / 2) * ch);
        };
        fitted_text(draw, box_centre(0.225f, 0.49f, 0.56f, 0.22f), 0.56f * cw, 0.065f * cw, faded(255, 218, 20, a),
                    a, card.title.c_str(), true, o);
        fitted_text(draw, ImVec2(x + 0.5125f * cw, y + 0.7925f * ch), 0.575f * cw, 0.02f * cw,
                    faded(15, 15, 15, a), a, card.description.c_str(), false, o);
        char points[16];
        std::snprintf(points, sizeof points, "%d", card.points);
        fitted_text(draw, box_centre(0.892f, 0.685f, 0.06f, 0.15f), 0.06f * cw, 0.045f * cw,
                    faded(255, 224, 25, a), a, points, true, o);
        return;
    }

    ImGui::SetNextWindowPos(ImVec2(W - 18 + (1 - a) * 40, H - 18), ImGuiCond_Always, ImVec2(1, 1));
    ImGui::SetNextWindowSize(ImVec2(std::min(W - 32, 440.0f), 0), ImGuiCond_Always);
    ImGui::SetNextWindowBgAlpha(0.97f);
    ImGui::PushStyleVar(ImGuiStyleVar_Alpha, a);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(18, 16));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 10);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, ImVec4(0.035f, 0.07f, 0.045f, 0.97f));
    ImGui::PushStyleColor(ImGuiCol_Border, ImVec4(0.15f, 0.65f, 0.25f, 1));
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
void draw_frame(PlinthRuntimeUi* ui) {
    ImGui::SetCurrentContext(s_views.ctx);
    imgui_shim::renderer_new_frame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    const ImVec2 size = ImGui::GetIO().DisplaySize;
    if (s_views.controls_open && s_views.settings) {
        draw_controls(size.x, size.y);
    } else if (!s_views.browser_open) {
        if (s_views.browser_font) imgui_shim::push_font(s_views.browser_font);
        plinth_runtime_ui_render_imgui(ui);
        if (s_views.browser_font) imgui_shim::pop_font();
    } else {
        draw_browser(size.x, size.y);
    }
    if (!s_views.achievements.empty()) draw_card(size.x, size.y);
    ImGui::Render();
    imgui_shim::renderer_draw(ImGui::GetDrawData(), s_views.ren);
}

void release_textures() {
    plinth_runtime_ui_set_artwork(nullptr, nullptr);
    for (int i = 0; i < kBorvikBadgeCount; ++i) {
        for (int on = 0; on < 2; ++on) {
            plinth_runtime_ui_set_achievement_badge(i, on, nullptr);
            if (s_views.badges[i][on]) SDL_DestroyTexture(s_views.badges[i][on]);
            s_views.badges[i][on] = nullptr;
        }
    }
    for (SDL_Texture** t : {&s_views.background, &s_views.logo, &s_views.achievement_art}) {
        if (*t) SDL_DestroyTexture(*t);
        *t = nullptr;
    }
}

}  // namespace

bool ziz_ui_init(SDL_Window* window, SDL_Renderer* renderer, const ZizUiHost* host) {
    if (s_views.ready) ziz_ui_shutdown();
    if (!ziz_ui_menu_create(host)) {
        std::fprintf(stderr, "ziz ui: the runtime menu could not be created\n");
        return false;
    }
    s_views.ctx = ImGui::CreateContext();
    ImGui::SetCurrentContext(s_views.ctx);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.Fonts->AddFontDefault();
    const std::string font = asset_root() + "assets/fonts/LatoLatin-Regular.ttf";
    if (SDL_RWops* probe = SDL_RWFromFile(font.c_str(), "rb")) {
        SDL_RWclose(probe);
        s_views.browser_font = io.Fonts->AddFontFromFileTTF(font.c_str(), 24.0f);
    }
    ImGui::StyleColorsDark();
    if (!ImGui_ImplSDL2_InitForSDLRenderer(window)) {
        std::fprintf(stderr, "ziz ui: ImGui SDL2 platform initialization failed\n");
        ImGui::DestroyContext(s_views.ctx);
        s_views.ctx = nullptr;
        s_views.browser_font = nullptr;
        ziz_ui_menu_destroy();
        return false;
    }
    if (!imgui_shim::renderer_init(renderer)) {
        std::fprintf(stderr, "ziz ui: ImGui SDL_Renderer2 initialization failed\n");
        ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext(s_views.ctx);
        s_views.ctx = nullptr;
        s_views.browser_font = nullptr;
        ziz_ui_menu_destroy();
        return false;
    }
    s_views.ren = renderer;
    s_views.settings = host ? host->settings : nullptr;
    s_views.clock = host ? host->now_ms : nullptr;
    s_views.browser_open = false;
    s_views.browser_selected = 0;
    s_views.browser_items.clear();
    s_views.browser_callbacks = nullptr;

    const ZizHostExtras* x = host ? host->extras : nullptr;
    if (x) {
        s_views.browser_callbacks = x->item_callbacks;
        if (x->items)
            for (intptr_t i = 0; i < x->item_count; ++i)
                if (x->items[i].section && std::strcmp(x->items[i].section, "Achievements") == 0)
                    s_views.browser_items.push_back(&x->items[i]);
        if (ziz_host_has_game_menu(x)) {
            s_views.background = load_art("background.bmp");
            s_views.logo = load_art("logo.bmp");
            s_views.achievement_art = load_art("achievement-card.png");
            for (int i = 0; i < kBorvikBadgeCount; ++i) {
                for (int on = 0; on < 2; ++on) {
                    char name[64];
                    borvik_badge_file(name, sizeof name, i, on != 0);
                    s_views.badges[i][on] = load_art(name);
                    if (s_views.badges[i][on]) SDL_SetTextureScaleMode(s_views.badges[i][on], SDL_ScaleModeNearest);
                    plinth_runtime_ui_set_achievement_badge(i, on, s_views.badges[i][on]);
                }
            }
            plinth_runtime_ui_set_artwork(s_views.background, s_views.logo);
            load_unlock_sound();
        }
    }
    s_views.ready = true;
    return true;
}

void ziz_ui_shutdown() {
    if (s_views.ready) {
        if (s_views.unlock_device) SDL_CloseAudioDevice(s_views.unlock_device);
        s_views.unlock_device = 0;
        if (s_views.unlock_wav) SDL_FreeWAV(s_views.unlock_wav);
        s_views.unlock_wav = nullptr;
        s_views.unlock_length = 0;
        s_views.last_level = -1;
        s_views.achievements.clear();
        s_views.achievement_start = 0;
        s_views.settings = nullptr;
        s_views.clock = nullptr;
        s_views.browser_open = false;
        s_views.browser_items.clear();
        s_views.browser_callbacks = nullptr;
        s_views.controls_open = false;
        s_views.capture = -1;
        s_views.browser_font = nullptr;
        release_textures();
        ImGui::SetCurrentContext(s_views.ctx);
        imgui_shim::renderer_shutdown();
        ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext(s_views.ctx);
        s_views.ctx = nullptr;
        s_views.ren = nullptr;
        s_views.ready = false;
    }
    ziz_ui_menu_destroy();
}

void ziz_ui_process_event(const SDL_Event* event) {
    if (!s_views.ready || !event) return;
    ImGui::SetCurrentContext(s_views.ctx);
    ImGui_ImplSDL2_ProcessEvent(event);
    s_views.controls_consumed = false;
    if (s_views.controls_open && s_views.capture >= 0 && s_views.settings) {
        s_views.controls_consumed = true;
        capture_event(*event);
    }
}

void ziz_ui_render() {
    PlinthRuntimeUi* ui = ziz_ui_runtime();
    if (!s_views.ready || !ui) return;
    if (!s_views.controls_open && !s_views.browser_open && !plinth_runtime_ui_is_open(ui) &&
        !plinth_runtime_ui_toast_visible(ui) && s_views.achievements.empty())
        return;
    ziz_ui_menu_refresh();
    {
        const zizwin::OutputPixels output(s_views.ren);  // ImGui draws in output pixels
        draw_frame(ui);
    }
    SDL_SetRenderDrawBlendMode(s_views.ren, SDL_BLENDMODE_NONE);
}

void ziz_ui_achievement(const char* title, const char* description, int points) {
    if (title) {
        s_views.achievements.push_back({title, description ? description : "", points});
        return;
    }
    s_views.achievements.clear();
    s_views.achievement_start = 0;
    if (s_views.unlock_device) SDL_ClearQueuedAudio(s_views.unlock_device);
}

void ziz_ui_open_achievements() {
    if (!s_views.ready || s_views.browser_items.empty()) return;
    plinth_runtime_ui_close(ziz_ui_runtime());
    s_views.browser_selected = 0;
    s_views.browser_open = true;
}

bool ziz_ui_achievements_is_open() { return s_views.browser_open; }

void ziz_ui_achievements_nav(uint32_t code) {
    const int n = int(s_views.browser_items.size());
    if (!s_views.browser_open || n == 0) return;
    int step = 0;
    switch (code) {
    case PLINTH_NAV_TOGGLE:
    case PLINTH_NAV_BACK: s_views.browser_open = false; return;
    case PLINTH_NAV_UP: step = -1; break;
    case PLINTH_NAV_DOWN: step = 1; break;
    case PLINTH_NAV_LEFT: step = -kPageSize; break;
    case PLINTH_NAV_RIGHT: step = kPageSize; break;
    default: break;
    }
    s_views.browser_selected = wrap(s_views.browser_selected + step, n);
}

void ziz_ui_open_controls() {
    if (!s_views.settings) return;
    PlinthRuntimeUi* ui = ziz_ui_runtime();
    s_views.controls_return = plinth_runtime_ui_is_open(ui);
    plinth_runtime_ui_close(ui);
    s_views.controls_open = true;
    s_views.controls_row = 0;
    s_views.controls_column = 0;
    s_views.capture = -1;
}

bool ziz_ui_controls_is_open() { return s_views.controls_open; }

void ziz_ui_controls_nav(uint32_t code) {
    if (!s_views.controls_open || s_views.capture >= 0 || s_views.controls_consumed) return;
    switch (code) {
    case PLINTH_NAV_TOGGLE:
    case PLINTH_NAV_BACK: close_controls(); break;
    case PLINTH_NAV_UP: s_views.controls_row = wrap(s_views.controls_row - 1, kControlRows); break;
    case PLINTH_NAV_DOWN: s_views.controls_row = wrap(s_views.controls_row + 1, kControlRows); break;
    case PLINTH_NAV_LEFT:
    case PLINTH_NAV_RIGHT: s_views.controls_column = 1 - s_views.controls_column; break;
    case PLINTH_NAV_ACCEPT: controls_activate(); break;
    default: break;
    }
}

namespace zizui {

ViewProbe probe() {
    ViewProbe p{};
    p.cards = int(s_views.achievements.size());
    p.card_started = s_views.achievement_start != 0;
    p.card_alpha = s_views.card_alpha;
    p.sound_level = s_views.last_level;
    p.sound_queued = s_views.unlock_device ? SDL_GetQueuedAudioSize(s_views.unlock_device) : 0;
    p.has_sound = s_views.unlock_wav && s_views.unlock_device;
    p.has_card_art = s_views.achievement_art != nullptr;
    p.browser_entries = int(s_views.browser_items.size());
    p.browser_selected = s_views.browser_selected;
    p.controls_row = s_views.controls_row;
    p.controls_column = s_views.controls_column;
    p.capture = s_views.capture;
    return p;
}

void set_asset_root(const char* folder) {
    s_views.asset_root_set = folder != nullptr;
    s_views.asset_root = folder ? folder : "";
    if (s_views.asset_root_set && !s_views.asset_root.empty() && s_views.asset_root.back() != '/')
        s_views.asset_root += '/';
}

}  // namespace zizui
