// Prints the code points of ImGui's Japanese glyph ranges (kana, half-width
// forms and its 2,999 common ideographs), one range a line as fonttools'
// subsetter reads them: the Japanese font is cut to exactly what the
// launcher asks of it.
//   japanese_ranges <output file>
#include <cstdio>

#include <imgui.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: japanese_ranges <output file>\n");
        return 2;
    }
    FILE* out = std::fopen(argv[1], "w");
    if (!out) {
        std::fprintf(stderr, "japanese_ranges: cannot write %s\n", argv[1]);
        return 1;
    }
    ImFontAtlas atlas;
    for (const ImWchar* r = atlas.GetGlyphRangesJapanese(); r[0]; r += 2) {
        if (r[0] == r[1])
            std::fprintf(out, "U+%04X\n", static_cast<unsigned>(r[0]));
        else
            std::fprintf(out, "U+%04X-%04X\n", static_cast<unsigned>(r[0]), static_cast<unsigned>(r[1]));
    }
    return std::fclose(out) == 0 ? 0 : 1;
}
