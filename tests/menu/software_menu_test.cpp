// The software menu renderer on pixels: backdrop, panel, header, rows,
// values, footer, status and toast at scales 1 and 2, the font's rules, and
// buffers that are tiny or padded (run under ASan, nothing outside may be
// touched).
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "menu/launcher_theme.h"
#include "menu/software_menu.h"

namespace {

constexpr uint32_t kPicture = 0xFF4080C0u;

struct MenuDeleter {
    void operator()(PlinthRuntimeUi* ui) const { plinth_runtime_ui_destroy(ui); }
};

std::map<std::string, int32_t> g_values;
int get_value(void*, const PlinthRuntimeUiItem* item, int32_t* out) {
    auto it = g_values.find(item->key);
    if (it == g_values.end()) return 0;
    *out = it->second;
    return 1;
}
int disabled_is_off(void*, const PlinthRuntimeUiItem* item) { return strcmp(item->key, "row.disabled") != 0; }

const char* const kLevels[] = {"Low", "High"};
const int32_t kLevelValues[] = {1, 5};
const PlinthRuntimeUiItem kItems[] = {
    {"row.toggle", "Video", "Toggle", "Switch it.", PLINTH_UI_TOGGLE, 0, 1, 1, nullptr, 0, nullptr},
    {"row.novalue", "Video", "Missing", nullptr, PLINTH_UI_INTEGER, 0, 9, 1, nullptr, 0, nullptr},
    {"row.choice", "Video", "Level", nullptr, PLINTH_UI_CHOICE, 0, 1, 1, kLevels, 2, kLevelValues},
    {"row.action", "Video", "Run", nullptr, PLINTH_UI_ACTION, 0, 0, 0, nullptr, 0, nullptr},
    {"row.disabled", "Video", "Off", nullptr, PLINTH_UI_INTEGER, 0, 9, 1, nullptr, 0, nullptr},
    {"row.audio", "Audio", "Volume", nullptr, PLINTH_UI_INTEGER, 0, 100, 5, nullptr, 0, nullptr},
};

std::unique_ptr<PlinthRuntimeUi, MenuDeleter> make_menu(const char* title = "Menu", const char* subtitle = "NES") {
    PlinthRuntimeUiDesc d{};
    d.title = title;
    d.subtitle = subtitle;
    d.items = kItems;
    d.item_count = std::size(kItems);
    d.get_value = get_value;
    d.is_enabled = disabled_is_off;
    d.theme = "nes";
    g_values = {{"row.toggle", 1}, {"row.choice", 5}, {"row.disabled", 3}, {"row.audio", 40}};
    return std::unique_ptr<PlinthRuntimeUi, MenuDeleter>(plinth_runtime_ui_create(&d));
}

struct Canvas {
    int width, height;
    std::vector<uint32_t> px;
    Canvas(int w, int h, uint32_t fill = kPicture) : width(w), height(h), px(size_t(w) * h, fill) {}
    uint32_t at(int x, int y) const { return px[size_t(y) * width + x]; }
    void render(PlinthRuntimeUi* ui) { plinth_runtime_ui_render_argb8888(ui, px.data(), width, height, width * 4); }
    // The 5x7 cell at (x, y) read back as a glyph: set where the pixel has colour rgb.
    uint64_t cell(int x, int y, int s, uint32_t rgb) const {
        uint64_t bits = 0;
        for (int row = 0; row < 7; ++row)
            for (int col = 0; col < 5; ++col)
                if ((at(x + col * s, y + row * s) & 0xFFFFFF) == rgb) bits |= uint64_t(1) << (5 * row + 4 - col);
        return bits;
    }
    // Rightmost x below `before` in the row band [y, y + 7s) holding colour
    // rgb, or -1.
    int rightmost(int y, int s, uint32_t rgb, int before = 1 << 30) const {
        for (int x = std::min(width, before) - 1; x >= 0; --x)
            for (int yy = y; yy < y + 7 * s; ++yy)
                if ((at(x, yy) & 0xFFFFFF) == rgb) return x;
        return -1;
    }
};

const LauncherTheme kNes = launcher_theme_nes();
const uint32_t kPanel = launcher_color_rgb(kNes.panel), kAccent2 = launcher_color_rgb(kNes.accent2),
               kBorder = launcher_color_rgb(kNes.border), kBand = launcher_color_rgb(kNes.control_hover),
               kText = launcher_color_rgb(kNes.text), kDim = launcher_color_rgb(kNes.text_dim);

uint32_t mix(uint32_t colour, uint32_t under, int alpha) {
    uint32_t out = 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8) {
        const uint32_t c = (colour >> shift) & 0xFF, p = (under >> shift) & 0xFF;
        out |= ((c * alpha + p * (255 - alpha)) / 255) << shift;
    }
    return out;
}

uint32_t dim(uint32_t p, int a) {
    uint32_t out = p & 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8) out |= (((p >> shift) & 0xFF) * (255 - a) / 255) << shift;
    return out;
}

TEST(SoftwareMenu, PanelOutlineDividerAndBandAtScalesOneAndTwo) {
    struct Case {
        int width, height, s;
    } cases[] = {{256, 200, 1}, {600, 448, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        auto ui = make_menu();
        plinth_runtime_ui_open(ui.get());
        Canvas canvas(c.width, c.height);
        canvas.render(ui.get());
        const int s = c.s, P = std::min(244 * s, c.width - 12 * s), x0 = (c.width - P) / 2;
        const uint32_t backdrop = dim(kPicture, int(150.0f / 255.0f * 221.0f));
        EXPECT_EQ(canvas.at(1, 1), backdrop);                               // outside the panel
        EXPECT_EQ(canvas.at(x0 - 1, c.height / 2), backdrop);
        EXPECT_EQ(canvas.at(x0 + 3 * s, 100 * s), mix(kPanel, backdrop, 238));  // panel
        EXPECT_EQ(canvas.at(x0, 100 * s) & 0xFFFFFF, kAccent2);            // outline, 1s wide
        EXPECT_EQ(canvas.at(x0 + s - 1, 100 * s) & 0xFFFFFF, kAccent2);
        EXPECT_NE(canvas.at(x0 + s, 100 * s) & 0xFFFFFF, kAccent2);
        EXPECT_EQ(canvas.at(x0 + P - 1, 6 * s) & 0xFFFFFF, kAccent2);
        EXPECT_EQ(canvas.at(x0 + 8 * s, 30 * s) & 0xFFFFFF, kBorder);      // header divider
        EXPECT_EQ(canvas.at(x0 + P - 8 * s - 1, 31 * s - 1) & 0xFFFFFF, kBorder);
        EXPECT_EQ(canvas.at(x0 + 20 * s, c.height - 38 * s) & 0xFFFFFF, kBorder);  // footer divider
        // Section list: the first section is selected, its band starts 3s
        // above the row, 15s high, 4s inside the panel.
        EXPECT_EQ(canvas.at(x0 + 4 * s, 35 * s) & 0xFFFFFF, kBand);
        EXPECT_EQ(canvas.at(x0 + P - 4 * s - 1, 35 * s + 15 * s - 1) & 0xFFFFFF, kBand);
        EXPECT_NE(canvas.at(x0 + 4 * s, 50 * s) & 0xFFFFFF, kBand);
        EXPECT_EQ(canvas.cell(x0 + 8 * s, 38 * s, s, kText), plinth_argb::glyph('V'));   // "Video", selected
        EXPECT_EQ(canvas.cell(x0 + P - 13 * s, 38 * s, s, kAccent2), plinth_argb::glyph('>'));
        EXPECT_EQ(canvas.cell(x0 + 8 * s, 53 * s, s, kDim), plinth_argb::glyph('A'));    // "Audio"
        EXPECT_EQ(canvas.cell(x0 + 8 * s, 14 * s, s, kAccent2), plinth_argb::glyph('M')); // title
    }
}

TEST(SoftwareMenu, BackdropStrengths) {
    struct Case {
        float alpha;
        uint32_t corner;
    } cases[] = {{0.0f, kPicture}, {0.5f, dim(kPicture, 110)}, {1.2f, 0xFF000000u}};
    for (const Case& c : cases) {
        auto ui = make_menu();
        plinth_runtime_ui_open(ui.get());
        ui->backdrop_alpha = c.alpha;  // beyond what set_backdrop allows
        Canvas canvas(256, 200);
        canvas.render(ui.get());
        EXPECT_EQ(canvas.at(0, 0), c.corner) << c.alpha;
        EXPECT_EQ(canvas.at(255, 199), c.corner) << c.alpha;
    }
}

TEST(SoftwareMenu, ItemRowsRightAlignValuesAndMarkMissingOnes) {
    auto ui = make_menu();
    plinth_runtime_ui_open(ui.get());
    plinth_runtime_ui_enter_section(ui.get(), 0);
    Canvas canvas(256, 200);
    canvas.render(ui.get());
    const int x0 = 6, right = x0 + 244 - 8;
    auto row_y = [](int k) { return 38 + 15 * k; };
    // Row 0, selected and enabled: "On" in accent2 ending at the right edge.
    EXPECT_EQ(canvas.rightmost(row_y(0), 1, kAccent2, x0 + 243), right - 1);  // inside the outline
    EXPECT_EQ(canvas.cell(right - 11, row_y(0), 1, kAccent2), plinth_argb::glyph('O'));
    EXPECT_EQ(canvas.cell(x0 + 8, row_y(0), 1, kText), plinth_argb::glyph('T'));
    // No value: "?"; a valued choice: its label; an action: ">"; all dim.
    EXPECT_EQ(canvas.cell(right - 5, row_y(1), 1, kDim), plinth_argb::glyph('?'));
    EXPECT_EQ(canvas.cell(right - 5, row_y(2), 1, kDim), plinth_argb::glyph('H'));  // "HIGH" ends in H
    EXPECT_EQ(canvas.cell(right - 5, row_y(3), 1, kDim), plinth_argb::glyph('>'));
    // The footer shows the selected row's description.
    EXPECT_EQ(canvas.cell(x0 + 8, 200 - 31, 1, kDim), plinth_argb::glyph('S'));

    // A disabled selected row stays dim; a choice value with no label is "?".
    ui->item = 4;
    g_values["row.choice"] = 2;
    Canvas again(256, 200);
    again.render(ui.get());
    EXPECT_EQ(again.cell(right - 5, row_y(4), 1, kDim), plinth_argb::glyph('3'));
    EXPECT_EQ(again.cell(right - 5, row_y(2), 1, kDim), plinth_argb::glyph('?'));
    EXPECT_EQ(again.rightmost(row_y(4), 1, kAccent2, x0 + 243), x0);  // only the outline
}

TEST(SoftwareMenu, LongHeadersTakeTwoLines) {
    struct Case {
        const char* title;
        const char* subtitle;
        int divider;
    } cases[] = {
        {"Menu", "NES", 30},
        {"A title of thirty characters..", "and twenty more here", 40},
        {"A title of thirty characters..", "", 30},
    };
    for (const Case& c : cases) {
        auto ui = make_menu(c.title, c.subtitle);
        plinth_runtime_ui_open(ui.get());
        Canvas canvas(256, 200);
        canvas.render(ui.get());
        SCOPED_TRACE(c.title);
        EXPECT_EQ(canvas.at(20, c.divider) & 0xFFFFFF, kBorder);
        EXPECT_NE(canvas.at(20, 70 - c.divider) & 0xFFFFFF, kBorder);
        EXPECT_EQ(canvas.at(10, c.divider + 5) & 0xFFFFFF, kBand);  // rows moved with the divider
        if (c.subtitle[0]) {
            const int y = c.divider == 40 ? 24 : 14;
            EXPECT_EQ(canvas.rightmost(y, 1, kDim, 6 + 243), 6 + 244 - 8 - 1);
        }
    }
}

TEST(SoftwareMenu, StatusCountsDownOnlyWhileOpen) {
    auto ui = make_menu();
    plinth_runtime_ui_set_status(ui.get(), "Saved");
    ui->status_frames = 2;
    const int right = 6 + 244 - 8, y = 200 - 18;
    Canvas closed(256, 200);
    closed.render(ui.get());
    EXPECT_EQ(ui->status_frames, 2);
    plinth_runtime_ui_open(ui.get());
    for (int frame = 0; frame < 3; ++frame) {
        Canvas canvas(256, 200);
        canvas.render(ui.get());
        const bool shown = frame < 2;
        EXPECT_EQ(canvas.cell(right - 5, y, 1, kAccent2), shown ? plinth_argb::glyph('D') : 0u) << frame;
    }
    EXPECT_EQ(ui->status_frames, 0);
}

TEST(SoftwareMenu, ToastBoxAndLines) {
    struct Case {
        const char* title;
        const char* body;
        int lines;
        int widest;
    } cases[] = {
        {"Title", "one\ntwo\nthree", 4, 5},
        {"", "ends in a newline\n", 1, 17},
        {"T", "a\n\nb", 4, 1},
        {"", "1\n2\n3\n4\n5\n6\n7\n8\n9\n10", 8, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        auto ui = make_menu();
        plinth_runtime_ui_set_toast(ui.get(), c.title, c.body);
        Canvas canvas(256, 200);
        canvas.render(ui.get());  // closed: only the toast
        const int w = c.widest * 6 + 8, h = 6 + 9 * c.lines, x = (256 - w) / 2;
        EXPECT_EQ(canvas.at(x, 4) & 0xFFFFFF, kAccent2);
        EXPECT_EQ(canvas.at(x + w - 1, 4 + h - 1) & 0xFFFFFF, kAccent2);
        EXPECT_EQ(canvas.at(x + w, 4 + h - 1), kPicture);
        EXPECT_EQ(canvas.at(x + w - 1, 4 + h), kPicture);
        EXPECT_EQ(canvas.at(x + 1, 5), mix(kPanel, kPicture, 230));
        const uint32_t first = c.title[0] ? kAccent2 : launcher_color_rgb(kNes.text);
        EXPECT_EQ(canvas.cell(x + 4, 8, 1, first), plinth_argb::glyph(c.title[0] ? c.title[0] : c.body[0]));
    }
    auto ui = make_menu();
    Canvas canvas(256, 200);
    canvas.render(ui.get());
    EXPECT_EQ(canvas.at(128, 5), kPicture);  // no toast, closed: nothing drawn
}

TEST(SoftwareMenu, FontFoldsCaseAndSkipsUtf8) {
    auto draw = [](const char* text) {
        Canvas c(60, 9, 0);
        plinth_argb::draw_text(c.px.data(), c.width, c.height, c.width * 4, 1, 1, 1, 0xFFFFFF, text, 60);
        return c.px;
    };
    EXPECT_EQ(draw("abcxyz"), draw("ABCXYZ"));
    EXPECT_EQ(draw("A\xC3\xA9" "B"), draw("AB"));
    EXPECT_NE(draw("AB"), draw("BA"));
    // Characters without a glyph share the one fallback; '?' has its own.
    for (const char* other : {"\"", "$", "&", "*", ";", "@", "\\", "^", "{", "~", "\t"})
        EXPECT_EQ(draw(other), draw("`")) << other;
    EXPECT_NE(draw("?"), draw("`"));
    // Every drawable glyph is distinct from the others.
    for (int a = 0x21; a < 0x60; ++a)
        for (int b = a + 1; b < 0x60; ++b) {
            if (plinth_argb::glyph(a) != plinth_argb::glyph(uint8_t('`')) &&
                plinth_argb::glyph(b) != plinth_argb::glyph(uint8_t('`'))) {
                EXPECT_NE(plinth_argb::glyph(a), plinth_argb::glyph(b)) << char(a) << char(b);
            }
        }
    // Drawing stops before a character that would pass the right limit.
    for (int right : {16, 17}) {
        Canvas c(60, 9, 0);
        plinth_argb::draw_text(c.px.data(), 60, 9, 240, 0, 0, 1, 0xFFFFFF, "HHHH", right);
        EXPECT_EQ(c.rightmost(0, 1, 0xFFFFFF), right == 16 ? 10 : 16);  // glyphs at 0..4, 6..10, 12..16
    }
}

// Draws the open menu with a toast and a status line into a frame of the
// given size and stride (bytes), inside a block that is exactly as large as
// the frame; returns whether the bytes past each row were left alone.
bool render_into(int width, int height, int stride) {
    auto ui = make_menu("A long title for a small frame", "Subtitle");
    plinth_runtime_ui_open(ui.get());
    plinth_runtime_ui_enter_section(ui.get(), 0);
    plinth_runtime_ui_set_status(ui.get(), "Saved");
    plinth_runtime_ui_set_toast(ui.get(), "Toast", "line\nline two");
    const size_t bytes = size_t(stride) * (height - 1) + size_t(width) * 4;
    std::unique_ptr<uint8_t[]> block(new uint8_t[bytes]);
    memset(block.get(), 0x5A, bytes);
    // The renderer takes u32 pixels; the block from new[] is suitably aligned.
    plinth_runtime_ui_render_argb8888(ui.get(), reinterpret_cast<uint32_t*>(block.get()), width, height, stride);
    for (int y = 0; y + 1 < height; ++y)
        for (int b = width * 4; b < stride; ++b)
            if (block[size_t(y) * stride + b] != 0x5A) return false;
    return true;
}

TEST(SoftwareMenu, TinyAndPaddedBuffersStayInside) {
    EXPECT_TRUE(render_into(1, 1, 4));
    EXPECT_TRUE(render_into(13, 7, 52));
    EXPECT_TRUE(render_into(13, 224, 52));
    EXPECT_TRUE(render_into(100, 230, 100 * 4 + 12));
    EXPECT_TRUE(render_into(100, 460, 100 * 4 + 6));  // rows not 4-byte aligned
    // Refused outright: a stride below the row, sizes below 1, no buffer.
    Canvas canvas(8, 8);
    auto ui = make_menu();
    plinth_runtime_ui_open(ui.get());
    plinth_runtime_ui_render_argb8888(ui.get(), canvas.px.data(), 8, 8, 31);
    plinth_runtime_ui_render_argb8888(ui.get(), canvas.px.data(), 0, 8, 32);
    plinth_runtime_ui_render_argb8888(ui.get(), nullptr, 8, 8, 32);
    plinth_runtime_ui_render_argb8888(nullptr, canvas.px.data(), 8, 8, 32);
    EXPECT_EQ(canvas.px, std::vector<uint32_t>(64, kPicture));
}

}  // namespace
