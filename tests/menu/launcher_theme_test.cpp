// Every value of every console theme, and the name rules that pick one.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "menu/launcher_theme.h"

namespace {

// The order is load-bearing: the position of a name here picks its "R G B" group in each kColours
// row, so reordering or adding a name means editing those rows too.
const char* const kThemes[] = {"default", "nes", "n64", "gbc", "gb", "genesis", "ps", "gba", "nds"};

// One line per colour, one "R G B" group per theme in the order above.
struct ColourRow {
    const char* name;
    // A pointer to member, so one loop can read a different colour from the same theme through
    // theme.*row.field.
    LauncherColor LauncherTheme::*field;
    // Nine groups of three numbers, 27 in total. The bars are only for the reader and numbers()
    // drops them.
    const char* values;
};
// Holds just the colours that vary by theme. The ones shared by the whole set (good, bad, info,
// shadow) are checked directly in WholeValueTable.
const ColourRow kColours[] = {
    {"bg", &LauncherTheme::bg,
     ".039 .051 .086 | .051 .055 .063 | .075 .078 .086 | .055 .039 .063 | .043 .055 .031 | .035 .047 .075 | "
     ".039 .047 .078 | .047 .043 .09 | .035 .043 .055"},
    {"bg_alt", &LauncherTheme::bg_alt,
     ".071 .09 .145 | .086 .094 .106 | .106 .11 .122 | .09 .063 .102 | .071 .09 .051 | .059 .082 .129 | "
     ".063 .078 .122 | .082 .075 .145 | .059 .071 .086"},
    {"panel", &LauncherTheme::panel,
     ".078 .102 .157 | .098 .106 .118 | .098 .102 .114 | .102 .071 .114 | .082 .102 .059 | .067 .094 .149 | "
     ".071 .094 .149 | .094 .086 .165 | .075 .086 .102"},
    {"panel_hover", &LauncherTheme::panel_hover,
     ".125 .165 .243 | .149 .161 .18 | .145 .153 .169 | .157 .106 .176 | .122 .153 .086 | .106 .153 .235 | "
     ".11 .153 .251 | .145 .133 .247 | .114 .133 .157"},
    {"control", &LauncherTheme::control,
     ".106 .137 .208 | .125 .137 .153 | .125 .129 .145 | .129 .09 .145 | .098 .125 .071 | .082 .114 .176 | "
     ".086 .114 .18 | .118 .11 .2 | .094 .11 .129"},
    {"control_hover", &LauncherTheme::control_hover,
     ".145 .188 .278 | .173 .188 .212 | .176 .184 .204 | .18 .125 .204 | .141 .176 .098 | .122 .173 .263 | "
     ".129 .176 .271 | .161 .149 .271 | .133 .165 .192"},
    {"border", &LauncherTheme::border,
     ".169 .208 .314 | .2 .216 .239 | .204 .212 .235 | .235 .161 .263 | .18 .22 .125 | .149 .204 .298 | "
     ".157 .196 .282 | .204 .188 .325 | .204 .235 .267"},
    {"accent", &LauncherTheme::accent,
     ".604 .361 1 | .898 .196 .153 | .878 .227 .184 | .859 .239 .616 | .545 .675 .059 | .09 .635 .902 | "
     ".18 .49 1 | .463 .427 .945 | .078 .788 .886"},
    {"accent_active", &LauncherTheme::accent_active,
     ".431 .247 .812 | .659 .118 .09 | .686 .145 .114 | .643 .157 .451 | .376 .51 .098 | .055 .451 .702 | "
     ".102 .353 .839 | .325 .29 .741 | .047 .553 .667"},
    {"on_accent", &LauncherTheme::on_accent,
     "1 1 1 | 1 1 1 | 1 1 1 | 1 1 1 | .043 .055 .031 | 1 1 1 | 1 1 1 | 1 1 1 | .02 .043 .055"},
    {"accent2", &LauncherTheme::accent2,
     ".604 .361 1 | .898 .196 .153 | .204 .451 .878 | .604 .361 1 | .604 .361 1 | .09 .635 .902 | "
     ".18 .49 1 | .463 .427 .945 | .329 .573 .929"},
    {"text", &LauncherTheme::text,
     ".925 .933 .965 | .925 .925 .933 | .929 .933 .945 | .937 .918 .945 | .914 .929 .878 | .914 .929 .961 | "
     ".91 .925 .961 | .922 .918 .957 | .925 .941 .957"},
    {"text_dim", &LauncherTheme::text_dim,
     ".529 .565 .659 | .541 .557 .588 | .541 .557 .596 | .596 .541 .62 | .545 .573 .475 | .498 .545 .643 | "
     ".494 .541 .639 | .525 .51 .647 | .557 .596 .639"},
};

// Splits on white space, so a bar needs a space on both sides: "|.051" would arrive as one word
// and make std::stof throw.
std::vector<float> numbers(const char* text) {
    std::vector<float> out;
    std::istringstream in(text);
    std::string word;
    while (in >> word)
        if (word != "|") out.push_back(std::stof(word));
    return out;
}

// Uses EXPECT rather than ASSERT so that one wrong channel doesn't hide the others. `what` names
// the theme and the colour in the failure text.
void expect_colour(const LauncherColor& c, float r, float g, float b, float a, const std::string& what) {
    EXPECT_FLOAT_EQ(c.r, r) << what;
    EXPECT_FLOAT_EQ(c.g, g) << what;
    EXPECT_FLOAT_EQ(c.b, b) << what;
    EXPECT_FLOAT_EQ(c.a, a) << what;
}

TEST(LauncherTheme, WholeValueTable) {
    for (size_t t = 0; t < std::size(kThemes); ++t) {
        // Theme 0 is asked for by an unknown name, which checks the fallback and the default
        // colours in one go.
        const LauncherTheme theme = launcher_theme_by_name(t == 0 ? "zzz" : kThemes[t]);
        const std::string name = kThemes[t];
        for (const ColourRow& row : kColours) {
            const std::vector<float> v = numbers(row.values);
            // Must be fatal: the indexing below reaches v[26] for the last theme and would read
            // past a shorter vector.
            ASSERT_EQ(v.size(), 27u) << row.name;
            // Theme t owns the numbers 3t to 3t + 2. For "n64", t = 2, so its bg is v[6], v[7],
            // v[8] = .075 .078 .086.
            expect_colour(theme.*row.field, v[3 * t], v[3 * t + 1], v[3 * t + 2], 1.f, name + " " + row.name);
        }
        expect_colour(theme.good, .275f, .89f, .608f, 1.f, name + " good");
        expect_colour(theme.bad, .961f, .698f, .235f, 1.f, name + " bad");
        expect_colour(theme.info, .22f, .882f, .902f, 1.f, name + " info");
        // The one colour here that isn't opaque, hence the explicit alpha.
        expect_colour(theme.shadow, 0.f, 0.f, 0.f, .18f, name + " shadow");
        // Paired with `expected` by position, so both lists must keep the same order and length. A
        // failure prints the index: 6 means row_height, expected to be 44.
        const float metrics[] = {theme.gap_small, theme.gap,      theme.pad,        theme.window_pad,
                                 theme.rounding_small, theme.rounding, theme.row_height, theme.size_a,
                                 theme.size_b,   theme.size_c,   theme.size_d};
        const float expected[] = {4, 8, 16, 24, 6, 14, 44, 18, 34, 13, 2.5f};
        for (size_t i = 0; i < std::size(metrics); ++i) EXPECT_FLOAT_EQ(metrics[i], expected[i]) << name << " " << i;
        const bool scanlines = name == "default" || name == "nes" || name == "genesis";
        EXPECT_EQ(theme.scanlines, scanlines ? 1u : 0u) << name;
    }
}

// The accent of each theme tells them apart (gbc, gb share accent2 with
// default, but not accent).
std::string theme_name(const LauncherTheme& theme) {
    // Works backwards from a theme to its name by comparing it with each named one. Exact float
    // comparison is fine because both sides hold the same constants. Red and green of the accent
    // already differ between the nine themes.
    for (const char* name : kThemes) {
        const LauncherTheme t = launcher_theme_by_name(std::string(name) == "default" ? nullptr : name);
        if (t.accent.r == theme.accent.r && t.accent.g == theme.accent.g && t.bg.r == theme.bg.r) return name;
    }
    // Not a theme name, so an unrecognised theme fails the comparison in the caller instead of
    // passing as default.
    return "?";
}

// The cases pin down that case is ignored, that trailing characters are allowed ("nesfoo" is nes),
// and that the longer match wins ("gbA" is gba, "gbx" falls back to gb). Two letters are enough
// for "GE" and "ps", but not for "N6" or "nd".
TEST(LauncherTheme, NameRules) {
    struct Case {
        const char* name;
        const char* theme;
    } cases[] = {
        {nullptr, "default"}, {"", "default"},  {"N6", "default"}, {"N64", "n64"},     {"n64x", "n64"},
        {"NES", "nes"},       {"nes", "nes"},   {"nesfoo", "nes"}, {"NDS", "nds"},     {"nd", "default"},
        {"gbx", "gb"},        {"GB", "gb"},     {"gbA", "gba"},    {"GBC", "gbc"},     {"GE", "genesis"},
        {"genesis", "genesis"}, {"gx", "default"}, {"ps", "ps"},   {"PS1", "ps"},      {"px", "default"},
        {"snes", "default"},  {"borvik", "default"}, {"Famicom", "default"}, {"n", "default"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(theme_name(launcher_theme_by_name(c.name)), c.theme) << (c.name ? c.name : "(null)");
    }
    // theme_name() looks only at accent and bg, so the scanlines of the fallback are checked
    // separately for null and empty names.
    EXPECT_EQ(launcher_theme_by_name(nullptr).scanlines, 1u);
    EXPECT_EQ(launcher_theme_by_name("").scanlines, 1u);
    EXPECT_EQ(theme_name(launcher_theme_nes()), "nes");
    EXPECT_EQ(theme_name(launcher_theme_n64()), "n64");
    EXPECT_EQ(theme_name(launcher_theme_gbc()), "gbc");
    EXPECT_EQ(theme_name(launcher_theme_gb()), "gb");
    EXPECT_EQ(theme_name(launcher_theme_genesis()), "genesis");
}

TEST(LauncherTheme, ColoursRoundToBytes) {
    // A half rounds up: .5 * 255 = 127.5 becomes 128, which is 0x80.
    EXPECT_EQ(launcher_color_rgb({1.f, 0.f, .5f, 1.f}), 0xFF0080u);
    // Out-of-range channels clamp to FF and 00. .098 * 255 = 24.99 must give 0x19 (25), where
    // cutting off the fraction would give 0x18. Alpha leaves no trace in the result.
    EXPECT_EQ(launcher_color_rgb({2.f, -1.f, .098f, 0.f}), 0xFF0019u);
}

}  // namespace
