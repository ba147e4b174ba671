// The console themes. Every theme shares the metrics and the signal colours;
// the surfaces and accents differ per console family.
#include "menu/launcher_theme.h"

#include <algorithm>

namespace {

// Turns a console name, or a fixed choice of console, into a complete theme returned by value. A
// name is first matched to one of the constant palettes below, falling back to the default one,
// and the palette is then expanded into a theme by a single builder that adds the values common to
// all. Palettes hold no alpha, which is supplied during that expansion. Nothing here keeps mutable
// state, so calls may come in any order. Packing a colour into an integer is a separate step that
// works on any theme colour.
struct Rgb {
    float r, g, b;
};

// The thirteen colours that differ between themes, in record order.
struct Palette {
    // The palettes below are initialised by position and these members all have one type, so
    // reordering or inserting one shifts colours into the wrong roles without a compile error.
    Rgb bg, bg_alt, panel, panel_hover, control, control_hover, border, accent, accent_active, on_accent, accent2,
        text, text_dim;
    bool scanlines;
};

// Also the fallback for null, empty and unmatched names. Its accent and accent2 are equal, so both
// roles show one colour in this theme.
constexpr Palette kDefault = {{.039f, .051f, .086f}, {.071f, .09f, .145f},  {.078f, .102f, .157f},
                              {.125f, .165f, .243f}, {.106f, .137f, .208f}, {.145f, .188f, .278f},
                              {.169f, .208f, .314f}, {.604f, .361f, 1.f},   {.431f, .247f, .812f},
                              {1.f, 1.f, 1.f},       {.604f, .361f, 1.f},   {.925f, .933f, .965f},
                              {.529f, .565f, .659f}, true};
constexpr Palette kNes = {{.051f, .055f, .063f}, {.086f, .094f, .106f}, {.098f, .106f, .118f}, {.149f, .161f, .18f},
                          {.125f, .137f, .153f}, {.173f, .188f, .212f}, {.2f, .216f, .239f},   {.898f, .196f, .153f},
                          {.659f, .118f, .09f},  {1.f, 1.f, 1.f},       {.898f, .196f, .153f}, {.925f, .925f, .933f},
                          {.541f, .557f, .588f}, true};
// Here accent2 is a blue set against the red accent, so the two roles can't be swapped in drawing
// code without a visible change.
constexpr Palette kN64 = {{.075f, .078f, .086f}, {.106f, .11f, .122f},  {.098f, .102f, .114f}, {.145f, .153f, .169f},
                          {.125f, .129f, .145f}, {.176f, .184f, .204f}, {.204f, .212f, .235f}, {.878f, .227f, .184f},
                          {.686f, .145f, .114f}, {1.f, 1.f, 1.f},       {.204f, .451f, .878f}, {.929f, .933f, .945f},
                          {.541f, .557f, .596f}, false};
constexpr Palette kGbc = {{.055f, .039f, .063f}, {.09f, .063f, .102f},  {.102f, .071f, .114f}, {.157f, .106f, .176f},
                          {.129f, .09f, .145f},  {.18f, .125f, .204f},  {.235f, .161f, .263f}, {.859f, .239f, .616f},
                          {.643f, .157f, .451f}, {1.f, 1.f, 1.f},       {.604f, .361f, 1.f},   {.937f, .918f, .945f},
                          {.596f, .541f, .62f},  false};
// The accent is bright, so on_accent is dark, equal to bg, where most palettes use white. Text
// drawn on the accent has to take on_accent rather than assume white.
constexpr Palette kGb = {{.043f, .055f, .031f}, {.071f, .09f, .051f},  {.082f, .102f, .059f}, {.122f, .153f, .086f},
                         {.098f, .125f, .071f}, {.141f, .176f, .098f}, {.18f, .22f, .125f},   {.545f, .675f, .059f},
                         {.376f, .51f, .098f},  {.043f, .055f, .031f}, {.604f, .361f, 1.f},   {.914f, .929f, .878f},
                         {.545f, .573f, .475f}, false};
constexpr Palette kGenesis = {{.035f, .047f, .075f}, {.059f, .082f, .129f}, {.067f, .094f, .149f},
                              {.106f, .153f, .235f}, {.082f, .114f, .176f}, {.122f, .173f, .263f},
                              {.149f, .204f, .298f}, {.09f, .635f, .902f},  {.055f, .451f, .702f},
                              {1.f, 1.f, 1.f},       {.09f, .635f, .902f},  {.914f, .929f, .961f},
                              {.498f, .545f, .643f}, true};
constexpr Palette kPs = {{.039f, .047f, .078f}, {.063f, .078f, .122f}, {.071f, .094f, .149f}, {.11f, .153f, .251f},
                         {.086f, .114f, .18f},  {.129f, .176f, .271f}, {.157f, .196f, .282f}, {.18f, .49f, 1.f},
                         {.102f, .353f, .839f}, {1.f, 1.f, 1.f},       {.18f, .49f, 1.f},     {.91f, .925f, .961f},
                         {.494f, .541f, .639f}, false};
constexpr Palette kGba = {{.047f, .043f, .09f},  {.082f, .075f, .145f}, {.094f, .086f, .165f}, {.145f, .133f, .247f},
                          {.118f, .11f, .2f},    {.161f, .149f, .271f}, {.204f, .188f, .325f}, {.463f, .427f, .945f},
                          {.325f, .29f, .741f},  {1.f, 1.f, 1.f},       {.463f, .427f, .945f}, {.922f, .918f, .957f},
                          {.525f, .51f, .647f},  false};
constexpr Palette kNds = {{.035f, .043f, .055f}, {.059f, .071f, .086f}, {.075f, .086f, .102f}, {.114f, .133f, .157f},
                          {.094f, .11f, .129f},  {.133f, .165f, .192f}, {.204f, .235f, .267f}, {.078f, .788f, .886f},
                          {.047f, .553f, .667f}, {.02f, .043f, .055f},  {.329f, .573f, .929f}, {.925f, .941f, .957f},
                          {.557f, .596f, .639f}, false};

LauncherColor opaque(Rgb c) { return {c.r, c.g, c.b, 1.f}; }

LauncherTheme build(const Palette& p) {
    // Value-initialised, so a theme field added without an assignment below stays zero, which for
    // a colour means alpha 0 and therefore invisible.
    LauncherTheme t{};
    t.bg = opaque(p.bg);
    t.bg_alt = opaque(p.bg_alt);
    t.panel = opaque(p.panel);
    t.panel_hover = opaque(p.panel_hover);
    t.control = opaque(p.control);
    t.control_hover = opaque(p.control_hover);
    t.border = opaque(p.border);
    t.accent = opaque(p.accent);
    t.accent_active = opaque(p.accent_active);
    t.on_accent = opaque(p.on_accent);
    t.accent2 = opaque(p.accent2);
    t.text = opaque(p.text);
    t.text_dim = opaque(p.text_dim);
    t.good = {.275f, .89f, .608f, 1.f};
    t.bad = {.961f, .698f, .235f, 1.f};
    t.info = {.22f, .882f, .902f, 1.f};
    // Written out in full because it is translucent, while opaque() would force alpha to 1.
    t.shadow = {0.f, 0.f, 0.f, .18f};
    t.gap_small = 4;
    t.gap = 8;
    t.pad = 16;
    t.window_pad = 24;
    t.rounding_small = 6;
    t.rounding = 14;
    t.row_height = 44;
    t.size_a = 18;
    t.size_b = 34;
    t.size_c = 13;
    t.size_d = 2.5f;
    t.scanlines = p.scanlines ? 1 : 0;
    return t;
}

// Plain ASCII arithmetic, independent of the locale; digits and other characters pass through
// unchanged.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// Only the first two or three characters count: letters without regard to
// case, digits exactly.
const Palette& palette_for(const char* name) {
    // An empty name stops here too, since its terminator is below 'G', so name[1] is read only
    // when a first character exists. "snes" gets the default as well: 's' lies beyond 'p'.
    if (!name || name[0] < 'G' || name[0] > 'p') return kDefault;
    const char first = lower(name[0]);
    const char second = lower(name[1]);
    // Reads the third character only if the second isn't the terminator, so a one-letter name is
    // not read past its end.
    const char third = second ? lower(name[2]) : '\0';
    switch (first) {
    case 'g':
        if (second == 'b' && third == 'a') return kGba;
        if (second == 'b' && third == 'c') return kGbc;
        // Has to follow the two longer matches, or "gba" and "gbc" would end here. "GB" arrives
        // with third as '\0', and "gbx" also gets this palette.
        if (second == 'b') return kGb;
        if (second == 'e') return kGenesis;
        return kDefault;
    case 'n':
        if (second == 'd' && third == 's') return kNds;
        if (second == '6' && third == '4') return kN64;
        if (second == 'e' && third == 's') return kNes;
        return kDefault;
    case 'p':
        // Two letters decide, so "ps", "PS1" and "psx" all match.
        return second == 's' ? kPs : kDefault;
    default:
        return kDefault;
    }
}

}  // namespace

// Always yields a usable theme; a caller can't tell from the result that the name was unknown.
LauncherTheme launcher_theme_by_name(const char* name) { return build(palette_for(name)); }
// These fixed variants bypass name matching, so they can't fall back to the default.
LauncherTheme launcher_theme_n64() { return build(kN64); }
LauncherTheme launcher_theme_nes() { return build(kNes); }
LauncherTheme launcher_theme_gbc() { return build(kGbc); }
LauncherTheme launcher_theme_gb() { return build(kGb); }
LauncherTheme launcher_theme_genesis() { return build(kGenesis); }

uint32_t launcher_color_rgb(const LauncherColor& c) {
    // Clamping first keeps each channel within 0..255, so an out-of-range value can't spill into
    // its neighbour's bits. Adding 0.5 makes the truncating cast round: .604 gives 154.02, then
    // 154.52, then 154 (0x9A).
    auto byte = [](float v) { return uint32_t(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f); };
    // Alpha is dropped. The default accent {.604, .361, 1} packs to 0x9A5CFF.
    return byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
}
