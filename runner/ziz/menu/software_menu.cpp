// The runtime menu drawn into a 32-bit ARGB frame: backdrop, panel, header,
// section or item rows, footer, status line and toast, at an integer scale
// of the frame height / 224.
#include "menu/software_menu.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "menu/argb_rows.h"
#include "menu/launcher_theme.h"

namespace plinth_argb {
namespace {

using argb_rows::load;
using argb_rows::store;

// Paints the menu over a finished frame in the caller's memory, back to front, so the order of the
// drawing steps decides what covers what. plinth_runtime_ui_render_argb8888 lays out the screen in
// small units multiplied by the scale s, and rect, outline and draw_text put the parts down, cut
// to the frame. Text is measured with the same rules it is drawn by, which keeps right-aligned
// text in place. A closed menu shows at most its toast. Drawing also changes state: each frame
// with the menu open uses up one frame of the status line.
int count_glyphs(const char* text) {
    int n = 0;
    // Bytes from 0x80 up are left out because draw_text skips them without moving on. Counting
    // them would place right-aligned text too far left.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) n += *p < 0x80;
    return n;
}

}  // namespace

void rect(uint32_t* pixels, int width, int height, int stride, int x, int y, int w, int h, uint32_t rgb,
          int alpha) {
    // The box is cut to the frame, so callers may pass one that reaches outside: x -3 with w 5
    // fills columns 0 and 1. A zero or negative size draws nothing. The sums are 64-bit so that a
    // large position plus size cannot overflow.
    const int64_t x1 = std::min<int64_t>(int64_t(x) + w, width), y1 = std::min<int64_t>(int64_t(y) + h, height);
    const int x0 = std::max(x, 0), y0 = std::max(y, 0);
    alpha = std::clamp(alpha, 0, 255);
    const uint32_t colour = 0xFF000000u | (rgb & 0xFFFFFFu);
    for (int yy = y0; yy < y1; ++yy) {
        uint8_t* row = argb_rows::row(pixels, stride, yy);
        for (int xx = x0; xx < x1; ++xx) {
            if (alpha == 255) {
                store(row, xx, colour);
                continue;
            }
            const uint32_t p = load(row, xx);
            // The result is fully opaque whatever alpha the old pixel had.
            uint32_t out = 0xFF000000u;
            for (int shift = 0; shift <= 16; shift += 8) {
                const uint32_t c = (rgb >> shift) & 0xFF, d = (p >> shift) & 0xFF;
                // Mixes each colour channel by weight: 200 over 100 at alpha 128 gives (25600 +
                // 12700) / 255 = 150.
                out |= ((c * uint32_t(alpha) + d * uint32_t(255 - alpha)) / 255) << shift;
            }
            store(row, xx, out);
        }
    }
}

void outline(uint32_t* pixels, int width, int height, int stride, int x, int y, int w, int h, int thickness,
             uint32_t rgb) {
    rect(pixels, width, height, stride, x, y, w, thickness, rgb, 255);
    // The strips lie inside the box, so an outline does not grow it. Corners are painted twice,
    // which does not show because the strips are opaque.
    rect(pixels, width, height, stride, x, y + h - thickness, w, thickness, rgb, 255);
    rect(pixels, width, height, stride, x, y, thickness, h, rgb, 255);
    rect(pixels, width, height, stride, x + w - thickness, y, thickness, h, rgb, 255);
}

void draw_text(uint32_t* pixels, int width, int height, int stride, int x, int y, int scale, uint32_t rgb,
               const char* text, int right) {
    if (!text) return;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        if (*p >= 0x80) continue;
        // A glyph is drawn whole or not at all, and the first that does not fit ends the text. At
        // scale 2 with right 100, a glyph at x 90 still fits and one at 91 does not.
        if (int64_t(x) + 5 * scale > right) return;
        const uint64_t bits = glyph(*p);
        for (int row = 0; row < 7; ++row)
            for (int col = 0; col < 5; ++col)
                if (bits >> (5 * row + 4 - col) & 1)
                    rect(pixels, width, height, stride, x + col * scale, y + row * scale, scale, scale, rgb, 255);
        x += 6 * scale;
    }
}

int text_width(const char* text, int scale) {
    const int n = text ? count_glyphs(text) : 0;
    // Each glyph advances 6 units, 5 of shape and 1 of gap, and the gap after the last is taken
    // off: 3 glyphs at scale 2 are 36 - 2 = 34 pixels wide.
    return n ? n * 6 * scale - scale : 0;
}

void render_toast_argb(const PlinthRuntimeUi* ui, uint32_t* pixels, int width, int height, int stride, int s) {
    // The stride is in bytes and a pixel takes four, so a stride too short for the width is
    // refused.
    if (!ui || !pixels || width < 1 || height < 1 || stride / 4 < width) return;
    const LauncherTheme theme = launcher_theme_by_name(ui->desc.theme);
    char body[321];
    // Works on a copy because line breaks are overwritten with NULs below, while the menu's own
    // text must stay whole for the next frame.
    snprintf(body, sizeof body, "%.320s", ui->toast_body);
    const char* lines[8];
    int count = 0;
    bool first_is_title = false;
    if (ui->toast_title[0]) {
        lines[count++] = ui->toast_title;
        first_is_title = true;
    }
    // The title uses one of the eight places, leaving seven for the body; further lines are
    // dropped. An empty line between two breaks is kept, but a break at the very end adds none.
    for (char* p = body; *p && count < 8;) {
        lines[count++] = p;
        char* nl = strchr(p, '\n');
        if (!nl) break;
        *nl = '\0';
        p = nl + 1;
    }
    if (count == 0) return;
    int widest = 0;
    for (int i = 0; i < count; ++i) widest = std::max(widest, count_glyphs(lines[i]));
    // Ten glyphs at s 2 need 120 + 16 = 136 pixels. The box is held to the frame less a margin of
    // s on each side, and draw_text then cuts the longer lines.
    const int box_w = std::min(widest * 6 * s + 8 * s, width - 2 * s);
    const int box_h = 6 * s + 9 * s * count;
    const int box_x = (width - box_w) / 2, box_y = 4 * s;
    rect(pixels, width, height, stride, box_x, box_y, box_w, box_h, launcher_color_rgb(theme.panel),
         int(ui->panel_alpha * 230.0f));
    // Half the scale would round to 0 at s 1, so small scales use one pixel.
    outline(pixels, width, height, stride, box_x, box_y, box_w, box_h, s < 3 ? 1 : s / 2,
            launcher_color_rgb(theme.accent2));
    for (int i = 0; i < count; ++i) {
        const uint32_t colour = launcher_color_rgb(i == 0 && first_is_title ? theme.accent2 : theme.text);
        draw_text(pixels, width, height, stride, box_x + 4 * s, 8 * s + 9 * s * i, s, colour, lines[i],
                  box_x + box_w - 4 * s);
    }
}

}  // namespace plinth_argb

namespace {

using namespace plinth_argb;
using argb_rows::load;
using argb_rows::store;

// The value text of an item row: ">" for actions, "?" when there is no
// value or a choice has no label for it.
void value_text(const PlinthRuntimeUi* ui, const PlinthRuntimeUiItem* item, char* out, size_t size) {
    // Actions are handled before the value is asked for, since they show a fixed sign and need no
    // value.
    if (item->kind == PLINTH_UI_ACTION) {
        snprintf(out, size, ">");
        return;
    }
    int32_t v = 0;
    if (!plinth_runtime_ui_current_value(ui, item, &v)) {
        snprintf(out, size, "?");
        return;
    }
    if (item->kind == PLINTH_UI_TOGGLE) {
        snprintf(out, size, "%s", v ? "On" : "Off");
        return;
    }
    if (item->kind == PLINTH_UI_CHOICE) {
        if (!item->choices || item->choice_count == 0) {
            snprintf(out, size, "%d", v);
            return;
        }
        const char* label = plinth_runtime_ui_choice_label(item, v);
        snprintf(out, size, "%s", label ? label : "?");
        return;
    }
    snprintf(out, size, "%d", v);
}

}  // namespace

void plinth_runtime_ui_render_argb8888(PlinthRuntimeUi* ui, uint32_t* pixels, int width, int height, int stride) {
    if (!ui || !pixels || width < 1 || height < 1 || stride / 4 < width) return;
    // Integer division keeps glyph pixels square and even: height 480 gives 2, and heights below
    // 224 still give 1.
    const int s = std::max(1, height / 224);
    const bool has_toast = plinth_runtime_ui_toast_visible(ui);
    if (!ui->open) {
        if (has_toast) render_toast_argb(ui, pixels, width, height, stride, s);
        return;
    }
    const LauncherTheme theme = launcher_theme_by_name(ui->desc.theme);
    const uint32_t c_text = launcher_color_rgb(theme.text), c_dim = launcher_color_rgb(theme.text_dim),
                   c_accent2 = launcher_color_rgb(theme.accent2), c_border = launcher_color_rgb(theme.border);

    // 1. Backdrop.
    const int a = int(std::min(255.0f, ui->backdrop_alpha * 221.0f));
    if (a >= 255) {
        rect(pixels, width, height, stride, 0, 0, width, height, 0, 255);
    } else if (a > 0) {
        for (int y = 0; y < height; ++y) {
            uint8_t* row = argb_rows::row(pixels, stride, y);
            for (int x = 0; x < width; ++x) {
                const uint32_t p = load(row, x);
                // The frame's own alpha byte is kept here, and just the three colour channels are
                // darkened.
                uint32_t out = p & 0xFF000000u;
                for (int shift = 0; shift <= 16; shift += 8)
                    out |= (((p >> shift) & 0xFF) * uint32_t(255 - a) / 255) << shift;
                store(row, x, out);
            }
        }
    }

    // 2. Panel.
    const int P = std::min(244 * s, width - 12 * s);
    const int x0 = (width - P) / 2;
    const int right = x0 + P - 8 * s;
    rect(pixels, width, height, stride, x0, 6 * s, P, height - 12 * s, launcher_color_rgb(theme.panel),
         int(ui->panel_alpha * 238.0f));
    outline(pixels, width, height, stride, x0, 6 * s, P, height - 12 * s, s, c_accent2);

    // 3. Header.
    const char* title = ui->desc.title ? ui->desc.title : "Settings";
    const char* subtitle = ui->desc.subtitle ? ui->desc.subtitle : "";
    draw_text(pixels, width, height, stride, x0 + 8 * s, 14 * s, s, c_accent2, title, right);
    int shift = 0;
    if (subtitle[0]) {
        const bool one_line = 6 * s * (count_glyphs(title) + count_glyphs(subtitle)) + 4 * s <= P - 16 * s;
        // A subtitle that does not fit beside the title goes on a second line, and shift moves the
        // rule and the rows down by the same 10 units.
        if (!one_line) shift = 10 * s;
        draw_text(pixels, width, height, stride, right - text_width(subtitle, s), one_line ? 14 * s : 24 * s, s,
                  c_dim, subtitle, right);
    }
    rect(pixels, width, height, stride, x0 + 8 * s, 30 * s + shift, P - 16 * s, s, c_border, 255);

    // 4.-6. Rows: the current section's items, or the section names.
    const uint64_t count = ui->in_items ? plinth_runtime_ui_section_item_count(ui, ui->section) : ui->section_count;
    const uint64_t selected = ui->in_items ? ui->item : ui->section;
    // At height 224 and s 1, (224 - 72) / 15 leaves room for 10 rows, or 9 when the header takes
    // two lines. At least one is shown even on a tiny frame.
    const int64_t visible = std::max<int64_t>(1, (height - 72 * s - shift) / (15 * s));
    // Scrolls just far enough to keep the selected row in view: with 10 visible and row 12
    // selected, rows 3 to 12 are shown.
    const uint64_t first = selected >= uint64_t(visible) ? selected - uint64_t(visible) + 1 : 0;
    for (uint64_t i = first; i < count && int64_t(i - first) < visible; ++i) {
        const int y = 38 * s + shift + 15 * s * int(i - first);
        const bool is_selected = i == selected;
        if (is_selected)
            rect(pixels, width, height, stride, x0 + 4 * s, y - 3 * s, P - 8 * s, 15 * s,
                 launcher_color_rgb(theme.control_hover), 255);
        if (!ui->in_items) {
            draw_text(pixels, width, height, stride, x0 + 8 * s, y, s, is_selected ? c_text : c_dim,
                      ui->sections[i], x0 + P - 12 * s);
            draw_text(pixels, width, height, stride, x0 + P - 13 * s, y, s, is_selected ? c_accent2 : c_dim, ">",
                      x0 + P);
            continue;
        }
        const PlinthRuntimeUiItem* item = plinth_runtime_ui_section_item(ui, ui->section, i);
        char value[64];
        value_text(ui, item, value, sizeof value);
        // A selected row that is disabled keeps the highlight bar but has dim text. Other rows are
        // dim either way, so the callback is asked just for the selected one.
        const bool lit = is_selected && plinth_runtime_ui_item_enabled(ui, item);
        const int value_x = right - text_width(value, s);
        // The value is placed first and the label ends 8 units before it, so a long label is cut
        // rather than drawn over the value.
        draw_text(pixels, width, height, stride, x0 + 8 * s, y, s, lit ? c_text : c_dim, item->label,
                  value_x - 8 * s);
        draw_text(pixels, width, height, stride, value_x, y, s, lit ? c_accent2 : c_dim, value, right);
    }

    // 7. Footer.
    rect(pixels, width, height, stride, x0 + 8 * s, height - 38 * s, P - 16 * s, s, c_border, 255);
    const char* hint = "UP/DOWN SELECT  LEFT/RIGHT CHANGE  ENTER ACCEPT";
    if (ui->in_items) {
        const PlinthRuntimeUiItem* item = plinth_runtime_ui_current_item(ui);
        // A row with a description shows it in place of the key help; the section list keeps the
        // help text.
        if (item && item->description && item->description[0]) hint = item->description;
    }
    draw_text(pixels, width, height, stride, x0 + 8 * s, height - 31 * s, s, c_dim, hint, right);

    // 8. Status line.
    if (ui->status_frames > 0) {
        draw_text(pixels, width, height, stride, right - text_width(ui->status, s), height - 18 * s, s, c_accent2,
                  ui->status, right);
        // The timer runs down just here, so a status set while the menu is closed waits and gets
        // its full time after opening.
        --ui->status_frames;
    }

    // 9. Toast.
    if (has_toast) render_toast_argb(ui, pixels, width, height, stride, s);
}
