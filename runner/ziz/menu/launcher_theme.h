// Console themes: the colours and metrics that give the runtime menu and the
// launcher screens a per-console look. One builder serves every renderer.
#pragma once

#include <cstdint>

struct LauncherColor {
    float r, g, b, a;
};

struct LauncherTheme {
    LauncherColor bg;             // window background
    LauncherColor bg_alt;         // between bg and panel
    LauncherColor panel;          // panels and child regions
    LauncherColor panel_hover;    // hovered header row
    LauncherColor control;        // button fill
    LauncherColor control_hover;  // hovered button, header, selected row
    LauncherColor border;         // borders and dividers
    LauncherColor accent;         // the console's accent colour
    LauncherColor accent_active;  // pressed buttons, active headers
    LauncherColor on_accent;      // text on the accent
    LauncherColor accent2;        // second accent: outlines and titles
    LauncherColor text;
    LauncherColor text_dim;
    LauncherColor good;    // green in every theme
    LauncherColor bad;     // amber in every theme
    LauncherColor info;    // cyan in every theme
    LauncherColor shadow;  // shadows and the scanline overlay
    float gap_small;
    float gap;
    float pad;
    float window_pad;
    float rounding_small;
    float rounding;
    float row_height;
    float size_a;
    float size_b;
    float size_c;
    float size_d;
    uint32_t scanlines;  // 1: one-pixel shadow lines every 3 pixels
};

// The theme for a console or theme name ("nes", "GB", "genesis" ...); an
// unknown or null name gives the default theme.
LauncherTheme launcher_theme_by_name(const char* name);

LauncherTheme launcher_theme_n64();
LauncherTheme launcher_theme_nes();
LauncherTheme launcher_theme_gbc();
LauncherTheme launcher_theme_gb();
LauncherTheme launcher_theme_genesis();

// 0xRRGGBB of a colour, each channel rounded from 0..1.
uint32_t launcher_color_rgb(const LauncherColor& c);
