// The title-screen menu.
#include "title_menu.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "apu/apu.h"
#include "display_filter.h"
#include "game_layer.h"
#include "game_ram.h"
#include "game_state.h"
#include "machine/machine.h"
#include "menu_items.h"
#include "picture_scan.h"
#include "runtime/menu_services.h"
#include "runtime/render.h"
#include "runtime/video.h"

namespace borvik {
namespace {

constexpr uint8_t kPadA = 0x80, kPadB = 0x40, kPadSelect = 0x20, kPadStart = 0x10, kPadUp = 0x08, kPadDown = 0x04,
                  kPadLeft = 0x02, kPadRight = 0x01, kPadDirections = 0x0F;
// With the interval below, a held direction acts on the first frame and again at counts 24, 30, 36
// and so on. The delay is a multiple of the interval, so the first repeat comes exactly at the
// delay.
constexpr int kRepeatDelay = 24;  // frames a direction is held before it repeats
constexpr int kRepeatEvery = 6;

constexpr uint16_t kRamMenuInput = 0x00D1;  // cleared while the menu is up
constexpr uint16_t kRamMenuEntry = 0x00D2;  // 8 START, 4 PASSWORD in the game's own menu
constexpr uint16_t kRamMenuCursor = 0x00D3;
constexpr uint16_t kRamSavedGame = 0x00DC;  // bit 7: the game offers CONTINUE

constexpr uint32_t kBorder = 0xFFCF739Du, kFill = 0xFFFFF4E8u, kBand = 0xFFFFD5E5u, kSelected = 0xFF9B174Eu,
                   kNormal = 0xFF193C68u;
// Both rows are inclusive. The rows of a page and the footer have to fit between them, as nothing
// scrolls.
constexpr int kBandTop = 140, kBandBottom = 231;
constexpr int kFooterY = 224;

// The game's letter tiles: 'A' is tile $E6, '0' is tile $DC.
constexpr uint8_t kLetterTile = 0xA5, kDigitTile = 0xAC;
constexpr uint8_t kStartWord[] = {0xF8, 0xF9, 0xE6, 0xF7, 0xF9};
constexpr uint8_t kPasswordWord[] = {0xF5, 0xE6, 0xF8, 0xF8, 0xFC, 0xF4, 0xF7, 0xE9};
constexpr uint8_t kContinueWord[] = {0xE8, 0xF4, 0xF3, 0xF9, 0xEE, 0xF3, 0xFA, 0xEA};

// Rows are packed at the current width, not at kTitleMaxW: pixel (x, y) is at y * stride + x. The
// array is sized for the widest case.
uint32_t s_picture[kTitleMaxW * kTitleH];
TitleMenuState s_state{0, 0, 0, 0, 0, 0, 256};

// In these tables the fields are label, setting key, target, minimum, maximum and step. A target
// from 0 to 8 is an index into kPages, except 7, which choose handles apart; value and action rows
// need a key.
const TitleRow kRoot[] = {
    {"START", nullptr, kTitleStart, 0, 0, 0},
    {"PASSWORD", nullptr, kTitlePassword, 0, 0, 0},
    {"OPTIONS", nullptr, 1, 0, 0, 0},
    {"ADDITIONAL MODES", nullptr, 5, 0, 0, 0},
    {"ACHIEVEMENTS", nullptr, kTitleAchievements, 0, 0, 0},
    {"QUIT", nullptr, 8, 0, 0, 0},
};
const TitleRow kOptions[] = {
    {"DISPLAY", nullptr, 2, 0, 0, 0},  {"AUDIO", nullptr, 3, 0, 0, 0},
    {"CHEATS", nullptr, 4, 0, 0, 0},   {"LEVEL SELECT", nullptr, 6, 0, 0, 0},
    {"CONTROLS", nullptr, 7, 0, 0, 0}, {"LOAD SAVE STATE", nullptr, kTitleLoadState, 0, 0, 0},
    {"BACK", nullptr, 0, 0, 0, 0},
};
const TitleRow kDisplay[] = {
    {"SCREEN", "display.fullscreen", kTitleValue, 0, 2, 1},
    {"WINDOW SCALE", "display.window_scale", kTitleValue, 1, 8, 1},
    {"INTEGER SCALE", "graphics.integer_scale", kTitleValue, 0, 1, 1},
    {"SMOOTHING", "graphics.linear_filter", kTitleValue, 0, 1, 1},
    {"WIDESCREEN EXP.", "borvik.widescreen", kTitleValue, 0, 1, 1},
    {"BEZEL MODE", "borvik.bezel", kTitleValue, 0, 1, 1},
    {"FILTER", "borvik.filter", kTitleValue, 0, 4, 1},
    {"LAUNCHER", "launcher.enabled", kTitleValue, 0, 1, 1},
    {"BACK", nullptr, 1, 0, 0, 0},
};
const TitleRow kAudio[] = {
    {"AUDIO", "audio.enabled", kTitleValue, 0, 1, 1},
    {"VOLUME", "audio.volume", kTitleValue, 0, 100, 5},
    {"BACK", nullptr, 1, 0, 0, 0},
};
const TitleRow kCheats[] = {
    {"INFINITE LIVES", "borvik.infinite_lives", kTitleValue, 0, 1, 1},
    {"INVINCIBILITY", "borvik.invincibility", kTitleValue, 0, 1, 1},
    {"FREEZE TIMER", "borvik.freeze_timer", kTitleValue, 0, 1, 1},
    {"BACK", nullptr, 1, 0, 0, 0},
};
const TitleRow kModes[] = {
    {"NORMAL GAME", "borvik.start_mode", kTitleAction, 0, 0, 0},
    {"BOSS RUSH", "borvik.start_boss_rush", kTitleAction, 0, 0, 0},
    {"1 LIFE EXPERIMENTAL", "borvik.start_hardcore", kTitleAction, 0, 0, 0},
    {"BACK", nullptr, 0, 0, 0, 0},
};
// The maximum of 30 for LEVEL is only the fallback; title_change uses the limit of the selected
// world instead.
const TitleRow kLevel[] = {
    {"WORLD", "borvik.world", kTitleValue, 0, 4, 1},
    {"LEVEL", "borvik.level", kTitleValue, 1, 30, 1},
    {"START LEVEL", "borvik.start_level", kTitleAction, 0, 0, 0},
    {"BACK", nullptr, 1, 0, 0, 0},
};
const TitleRow kQuit[] = {
    {"CANCEL", nullptr, 0, 0, 0, 0},
    {"QUIT TO DESKTOP", nullptr, kTitleQuit, 0, 0, 0},
};

struct Page {
    const TitleRow* rows;
    int count;
    int spacing;
    int first_y;
};
constexpr int kPageCount = 9;
// Indexed by the page numbers in the row targets, in the same order as kHeaders. The tightest page
// is DISPLAY: its ninth row starts at 152 + 8 * 8 = 216 and ends at 223, just above the footer at
// 224.
const Page kPages[kPageCount] = {
    {kRoot, 6, 12, 148},  {kOptions, 7, 10, 152}, {kDisplay, 9, 8, 152}, {kAudio, 3, 12, 156}, {kCheats, 4, 12, 156},
    {kModes, 4, 12, 156}, {kLevel, 4, 12, 156},   {nullptr, 0, 0, 0},    {kQuit, 2, 12, 156},
};
const char* const kHeaders[kPageCount] = {
    "", "OPTIONS", "DISPLAY", "AUDIO", "CHEATS", "ADDITIONAL MODES", "LEVEL SELECT", "CONTROLS", "QUIT GAME?"};

// Null for a number out of range and for page 7, which has no rows; callers then draw or do
// nothing.
const Page* page_of(int32_t p) { return p >= 0 && p < kPageCount && kPages[p].rows ? &kPages[p] : nullptr; }

bool is_game_key(const char* key) { return std::strncmp(key, "borvik.", 7) == 0; }

// The key's prefix picks the store: "borvik." keys belong to the game layer, the others to the
// menu services. title_change splits its writes the same way.
bool read_value(const char* key, int32_t* value) {
    return is_game_key(key) ? get_by_key(key, value) != 0 : ziz_menu_setting_get(key, value);
}

bool nametable_holds(uint16_t address, const uint8_t* word, size_t length) {
    for (size_t i = 0; i < length; ++i)
        if (ziz_render_nametable(static_cast<uint16_t>(address + i)) != word[i]) return false;
    return true;
}

// Rows y0..y1 and columns x0..x1, both inclusive, of the picture at width w.
void fill(int w, int x0, int x1, int y0, int y1, uint32_t colour) {
    // Clipping can leave an empty span, which the x0 <= x1 test below catches before std::fill
    // would get a reversed range.
    x0 = std::max(x0, 0);
    x1 = std::min(x1, w - 1);
    for (int y = std::max(y0, 0); y <= std::min(y1, kTitleH - 1); ++y)
        if (x0 <= x1) std::fill(s_picture + y * w + x0, s_picture + y * w + x1 + 1, colour);
}

// Pixels outside the picture are dropped, so text and markers may overhang an edge. The bounds
// follow s_state.stride, which must match the width being drawn.
void put(int x, int y, uint32_t colour) {
    if (x >= 0 && x < s_state.stride && y >= 0 && y < kTitleH) s_picture[y * s_state.stride + x] = colour;
}

// The punctuation the letter tiles lack, as rows 0-6 of 8-bit masks (bit 7
// is column 0).
bool punctuation(char c, uint8_t rows[7]) {
    // Clearing first lets each case set only its inked rows, and leaves the rows blank for an
    // unknown character.
    std::memset(rows, 0, 7);
    switch (c) {
        case '!': rows[0] = rows[1] = rows[2] = rows[3] = rows[6] = 0x18; return true;
        case '-': rows[3] = 0x7C; return true;
        case '/':
            // Each row moves one column left: row 0 gives 0x02, column 6, and row 6 gives 0x80,
            // column 0.
            for (int r = 0; r < 7; ++r) rows[r] = static_cast<uint8_t>(0x80 >> (6 - r));
            return true;
        case ':': rows[2] = rows[5] = 0x18; return true;
        case ',':
            rows[5] = 0x18;
            rows[6] = 0x10;
            return true;
        case '.': rows[6] = 0x18; return true;
        default: return false;
    }
}

void draw_tile(int x, int y, uint8_t tile, uint32_t colour) {
    const int table = ziz_render_line_bg_table(200);
    for (int row = 0; row < 8; ++row) {
        const uint16_t address = static_cast<uint16_t>(table + tile * 16 + row);
        const uint8_t plane0 = ziz_render_chr(address);
        const uint8_t plane1 = ziz_render_chr(static_cast<uint16_t>(address + 8));
        for (int col = 0; col < 8; ++col)
            if (((plane0 | plane1) & (0x80 >> col)) == 0) put(x + col, y + row, colour);
    }
}

// The text a value row shows; "N A" when the value cannot be read.
void value_text(const TitleRow& row, char* out, size_t size) {
    int32_t v = 0;
    if (!read_value(row.key, &v)) {
        std::snprintf(out, size, "N A");
        return;
    }
    static const char* const kScreens[] = {"WINDOWED", "BORDERLESS", "EXCLUSIVE"};
    static const char* const kWorlds[] = {"GARDEN", "FRUIT", "CAKE", "TOY", "SPECIAL"};
    // Staying null means the plain number is printed. The filter row does so on purpose in the
    // chain below, its name being shown in the footer. The bezel and launcher tests must come
    // before the general ON/OFF case, because both rows also have a maximum of 1.
    const char* text = nullptr;
    if (std::strcmp(row.key, "display.fullscreen") == 0)
        text = v >= 0 && v <= 2 ? kScreens[v] : nullptr;
    else if (std::strcmp(row.key, "borvik.world") == 0)
        text = v >= 0 && v < kWorldCount ? kWorlds[v] : nullptr;
    else if (std::strcmp(row.key, "borvik.filter") == 0)
        text = nullptr;
    else if (std::strcmp(row.key, "borvik.bezel") == 0 && enabled)
        text = "N A";
    else if (std::strcmp(row.key, "launcher.enabled") == 0)
        text = v ? "ENABLED" : "DISABLED";
    else if (row.max == 1)
        text = v ? "ON" : "OFF";
    if (text)
        std::snprintf(out, size, "%s", text);
    else
        std::snprintf(out, size, "%d", static_cast<int>(v));
}

void draw_marker(int x, int y) {
    static const int kWidths[] = {1, 2, 3, 4, 3, 2, 1};
    for (int r = 0; r < 7; ++r)
        for (int c = 0; c < kWidths[r]; ++c) put(x + c, y + r, kSelected);
}

void draw_menu(int w) {
    // The box stops growing at a picture width of 336. At 256 it is 240 wide, from 8 to 248; at
    // 400 it is 320 wide, from 40 to 360.
    const int inner = std::min(w, 336) - 16;
    const int left = (w - inner) / 2;
    const int right = left + inner;
    // Taken from the leftmost pixel of the band's first row, so the fill that hides the game's own
    // menu text blends with the backdrop.
    const uint32_t band = ziz_frame_argb()[kBandTop * kNativeW];
    fill(w, 0, w - 1, kBandTop, kBandBottom, band);
    const bool box = w > 16;
    if (box) {
        // The top and bottom rows are inset by 3, the fill by 1 and the side lines not at all,
        // which gives the box its rounded corners.
        fill(w, left + 3, right - 4, kBandTop, kBandTop, kBorder);
        fill(w, left + 3, right - 4, kBandBottom, kBandBottom, kBorder);
        fill(w, left + 3, right - 4, kBandTop + 1, kBandTop + 2, kFill);
        fill(w, left + 3, right - 4, kBandBottom - 2, kBandBottom - 1, kFill);
        fill(w, left + 1, right - 2, kBandTop + 3, kBandBottom - 3, kFill);
        fill(w, left, left, kBandTop + 3, kBandBottom - 3, kBorder);
        fill(w, right - 1, right - 1, kBandTop + 3, kBandBottom - 3, kBorder);
    }
    const int p = s_state.page;
    const Page* page = page_of(p);
    if (!page) return;
    if (p != 0) {
        const int length = static_cast<int>(std::strlen(kHeaders[p]));
        title_text((w - 8 * length) / 2, kBandTop, kHeaders[p], kSelected);
    }
    for (int i = 0; i < page->count; ++i) {
        const TitleRow& row = page->rows[i];
        const int y = page->first_y + i * page->spacing;
        const bool selected = i == s_state.sel;
        // Painted before the label, marker and value, which would otherwise be covered.
        if (selected && box) fill(w, left, right - 1, y - 2, y + 8, kBand);
        const char* label = row.label;
        if (p == 0 && i == 1 && (peek(kRamSavedGame) & 0x80)) label = "CONTINUE";
        title_text(left + 16, y, label, selected ? kSelected : kNormal);
        if (selected) draw_marker(left + 4, y);
        if (row.target == kTitleValue) {
            char text[24];
            value_text(row, text, sizeof text);
            // Right-aligned at 8 pixels a character: "ON" in a box ending at 248 starts at 248 - 8
            // - 16 = 224.
            title_text(right - 8 - 8 * static_cast<int>(std::strlen(text)), y, text, kNormal);
        }
    }
    if (p == 2) {
        char line[40];
        const int32_t f = borvik_filter_mode;
        std::snprintf(line, sizeof line, "FILTER %s", f >= 0 && f < kFilterModes ? borvik_filter_names[f] : "");
        title_text(left + 8, kFooterY, line, kSelected);
    } else {
        title_text(left + 8, kFooterY, p == 0 ? "A START CHOOSE   DPAD MOVE" : "B BACK   DPAD CHANGE", kSelected);
    }
}

void to_page(int32_t page) {
    s_state.page = page;
    s_state.sel = 0;
    s_state.repeat = 0;
}

void choose(const TitleRow& row) {
    switch (row.target) {
        // Page 7 needs its own case, because 7 would pass the range test in the default branch and
        // open a page without rows.
        case 7: ziz_menu_open_controls(); return;
        case kTitleLoadState: ziz_menu_load_save_state(); return;
        case kTitleAchievements: ziz_menu_open_achievements(); return;
        case kTitleQuit: ziz_menu_quit(); return;
        case kTitleAction:
            // NORMAL GAME never starts a hardcore attempt.
            if (std::strcmp(row.key, "borvik.start_mode") == 0) selected_hardcore = 0;
            // The handoff is set only when the action is accepted; otherwise the menu stays up and
            // usable.
            if (action_by_key(row.key)) s_state.handoff = 1;
            return;
        case kTitleStart:
        case kTitlePassword:
            // The game's own title menu acts on the entry, with Start pressed.
            poke(kRamMenuEntry, row.target == kTitleStart ? 8 : 4);
            poke(kRamMenuCursor, 0);
            // Has to come after title_input has cleared the controller in the same call, or the
            // press would be lost. The handoff set next keeps the following calls from clearing
            // the game's input again.
            ziz_set_controller(0, kPadStart);
            s_state.handoff = 1;
            return;
        default:
            if (row.target >= 0 && row.target < kPageCount) to_page(row.target);
            return;
    }
}

}  // namespace

bool title_backdrop_up() { return ziz_render_nametable(0x20C8) == 0x00 && ziz_render_nametable(0x20E8) == 0x01; }

bool title_showing() {
    return title_backdrop_up() && nametable_holds(0x228C, kStartWord, sizeof kStartWord) &&
           (nametable_holds(0x22CC, kPasswordWord, sizeof kPasswordWord) ||
            nametable_holds(0x22CC, kContinueWord, sizeof kContinueWord));
}

// Hands over to the normal view when the backdrop is gone, after a handoff or while a level is
// pending. With the backdrop up but the menu words missing, the picture is still widened, only
// without the menu.
const uint32_t* title_menu_present(void* user, int* width, int* height) {
    if (!title_backdrop_up() || s_state.handoff || pending_level != 0) return borvik_voxel_present(user, width, height);
    const int w = std::clamp(ziz_video_width(), kNativeW, kTitleMaxW);
    // Set before any drawing, since put and title_text clip against it.
    s_state.stride = w;
    const uint32_t* native = ziz_frame_argb();
    const int x0 = (w - kNativeW) / 2;
    for (int y = 0; y < kTitleH; ++y) {
        uint32_t* row = s_picture + y * w;
        // The whole row first takes the colour of its leftmost native pixel, then the native row
        // is copied over the middle. At width 400 that leaves margins of 72 pixels on each side.
        std::fill(row, row + w, native[y * kNativeW]);
        std::copy(native + y * kNativeW, native + (y + 1) * kNativeW, row + x0);
    }
    if (title_showing()) draw_menu(w);
    if (width) *width = w;
    if (height) *height = kTitleH;
    return s_picture;
}

void title_text(int x, int y, const char* text, uint32_t colour) {
    if (!text) return;
    for (int cx = x; *text; ++text, cx += 8) {
        // Stops at the first character that would not fit whole on the right. On the left, put
        // clips pixel by pixel.
        if (cx > s_state.stride - 8) return;
        char c = *text;
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        uint8_t rows[7];
        if (c >= 'A' && c <= 'Z') {
            // The sum is cut to a byte: 'B' is 0x42 + 0xA5 = 0xE7. The digits work alike, '5'
            // giving 0x35 + 0xAC = 0xE1. A character with no tile or mask, such as a space, just
            // advances 8 pixels.
            draw_tile(cx, y, static_cast<uint8_t>(c + kLetterTile), colour);
        } else if (c >= '0' && c <= '9') {
            draw_tile(cx, y, static_cast<uint8_t>(c + kDigitTile), colour);
        } else if (punctuation(c, rows)) {
            for (int r = 0; r < 7; ++r)
                for (int col = 0; col < 8; ++col)
                    if (rows[r] & (0x80 >> col)) put(cx + col, y + r, colour);
        }
    }
}

void title_change(const TitleRow& row, int direction) {
    int32_t current = 0;
    if (!row.key || !read_value(row.key, &current)) return;
    int32_t max = row.max;
    if (std::strcmp(row.key, "borvik.level") == 0 && selected_world >= 0 && selected_world < kWorldCount)
        max = level_limits[selected_world];
    // Passing an end wraps to the other end itself, without carrying the excess: volume 98 plus 5
    // is over 100 and becomes 0, and 0 minus 5 becomes 100.
    int32_t v = current + direction * row.step;
    if (v > max)
        v = row.min;
    else if (v < row.min)
        v = max;
    if (!is_game_key(row.key)) {
        ziz_menu_setting_set(row.key, v);  // saves the settings itself when it accepts
    } else if (set_by_key(row.key, v)) {
        // Reached only when the game layer accepts the value, so a refused change is not saved.
        ziz_menu_save_settings();
    }
}

// Expects one call per frame, as the repeat timing counts calls.
void title_input() {
    const uint8_t a = hw_get_controller(0);
    const uint8_t prev = s_state.prev;
    // Stored even when the menu is not showing, so a button already held when the menu appears
    // does not count as a new press.
    s_state.prev = a;
    if (!(title_showing() && pending_level == 0 && reset_queued == 0 && !s_state.handoff)) {
        // While the backdrop stays up after a choice, the handoff holds and the menu does not
        // return. Once it is gone both flags clear, and the next title screen opens on the root
        // page.
        if (!title_backdrop_up()) s_state.handoff = s_state.seen = 0;
        return;
    }
    if (!s_state.seen) {
        to_page(0);
        s_state.seen = 1;
    }
    // The game sees no input while the menu is up.
    poke(kRamMenuInput, 0);
    ziz_set_controller(0, 0);
    ziz_set_controller(1, 0);
    // Counts frames with any direction held, so rolling from one direction to another without
    // letting go keeps the count running.
    s_state.repeat = (a & kPadDirections) ? s_state.repeat + 1 : 0;
    uint8_t presses = a & ~prev;
    if (s_state.repeat >= kRepeatDelay && s_state.repeat % kRepeatEvery == 0) presses |= a & kPadDirections;

    if (presses & kPadB) {
        const int32_t p = s_state.page;
        // Pages 1, 5 and 8 go back to the root, the other submenus to OPTIONS. The root itself
        // ignores B.
        if (p != 0) to_page(p == 1 || p == 5 || p == 8 ? 0 : 1);
        return;
    }
    const Page* page = page_of(s_state.page);
    if (!page) return;
    // Adding count - 1 avoids a negative remainder: from row 0 of 6, (0 + 5) % 6 selects row 5.
    if (presses & kPadUp) s_state.sel = (s_state.sel + page->count - 1) % page->count;
    if (presses & (kPadDown | kPadSelect)) s_state.sel = (s_state.sel + 1) % page->count;
    // Read after the move, so a direction and A pressed together act on the newly selected row.
    const TitleRow& row = page->rows[s_state.sel];
    if (row.target == kTitleValue) {
        if (presses & kPadLeft) title_change(row, -1);
        if (presses & (kPadA | kPadStart | kPadRight)) title_change(row, +1);
    } else if (presses & (kPadA | kPadStart)) {
        choose(row);
    }
}

TitleMenuState& title_menu_state() { return s_state; }

void title_menu_reset() {
    // The stride survives the reset because it describes the picture buffer, not the menu. With
    // seen back at 0, the menu starts again from the root page.
    const int32_t stride = s_state.stride;
    s_state = TitleMenuState{0, 0, 0, 0, 0, 0, stride};
}

}  // namespace borvik
