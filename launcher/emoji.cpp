// Emoji sequences in UTF-8 text, and the flag sheet that draws country
// flags. This build has no colour-font renderer: the back-end probe fails
// once, and only flags the sheet holds are rendered.
#include "launcher/emoji.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

#include "launcher/images.h"

namespace emoji {

namespace {

// Finding and drawing are separate paths that share no state. The scan decodes UTF-8, matches code
// points against two range tables and extends a match over selectors, skin tones, tags and
// joiners. Drawing cuts two-letter flags out of a sheet held in file-level variables and sends the
// rest to a back-end probed once, so a sheet must be loaded before a flag can come from it.
// Bitmaps handed out own their pixels and stay usable after the sheet is unloaded.
struct Range {
    uint32_t lo, hi;
};

// Emoji by themselves; whole blocks count, assigned or not. Sorted.
constexpr Range kPresentation[] = {
    {0x231A, 0x231B},   {0x23E9, 0x23EC},   {0x23F0, 0x23F0},   {0x23F3, 0x23F3},   {0x25FD, 0x25FE},
    {0x2614, 0x2615},   {0x2648, 0x2653},   {0x267F, 0x267F},   {0x2693, 0x2693},   {0x26A1, 0x26A1},
    {0x26AA, 0x26AB},   {0x26BD, 0x26BE},   {0x26C4, 0x26C5},   {0x26CE, 0x26CE},   {0x26D4, 0x26D4},
    {0x26EA, 0x26EA},   {0x26F2, 0x26F3},   {0x26F5, 0x26F5},   {0x26FA, 0x26FA},   {0x26FD, 0x26FD},
    {0x2705, 0x2705},   {0x270A, 0x270B},   {0x2728, 0x2728},   {0x274C, 0x274C},   {0x274E, 0x274E},
    {0x2753, 0x2755},   {0x2757, 0x2757},   {0x2795, 0x2797},   {0x27B0, 0x27B0},   {0x27BF, 0x27BF},
    {0x2B1B, 0x2B1C},   {0x2B50, 0x2B50},   {0x2B55, 0x2B55},   {0x1F004, 0x1F004}, {0x1F0CF, 0x1F0CF},
    {0x1F18E, 0x1F18E}, {0x1F191, 0x1F19A}, {0x1F201, 0x1F201}, {0x1F21A, 0x1F21A}, {0x1F22F, 0x1F22F},
    {0x1F232, 0x1F236}, {0x1F238, 0x1F23A}, {0x1F250, 0x1F251}, {0x1F300, 0x1F64F}, {0x1F680, 0x1F6FF},
    {0x1F7E0, 0x1F7EB}, {0x1F900, 0x1F9FF}, {0x1FA70, 0x1FAFF},
};

// Shown as text unless U+FE0F follows. Sorted.
constexpr Range kTextDefault[] = {
    {0x00A9, 0x00A9},   {0x00AE, 0x00AE},   {0x203C, 0x203C},   {0x2049, 0x2049}, {0x2122, 0x2122},
    {0x2139, 0x2139},   {0x2194, 0x2199},   {0x21A9, 0x21AA},   {0x2328, 0x2328}, {0x23CF, 0x23CF},
    {0x23ED, 0x23EF},   {0x23F1, 0x23F2},   {0x23F8, 0x23FA},   {0x24C2, 0x24C2}, {0x25AA, 0x25AB},
    {0x25B6, 0x25B6},   {0x25C0, 0x25C0},   {0x25FB, 0x25FC},   {0x2600, 0x2604}, {0x260E, 0x260E},
    {0x2611, 0x2611},   {0x2618, 0x2618},   {0x261D, 0x261D},   {0x2620, 0x2620}, {0x2622, 0x2623},
    {0x2626, 0x2626},   {0x262A, 0x262A},   {0x262E, 0x262F},   {0x2638, 0x263A}, {0x2640, 0x2640},
    {0x2642, 0x2642},   {0x265F, 0x2660},   {0x2663, 0x2663},   {0x2665, 0x2666}, {0x2668, 0x2668},
    {0x267B, 0x267B},   {0x267E, 0x267E},   {0x2692, 0x2697},   {0x2699, 0x2699}, {0x269B, 0x269C},
    {0x26A0, 0x26A7},   {0x26B0, 0x26B1},   {0x26C8, 0x26CF},   {0x26D1, 0x26D1}, {0x26D3, 0x26D3},
    {0x26E9, 0x26F1},   {0x26F4, 0x26F4},   {0x26F7, 0x26F9},   {0x2702, 0x2704}, {0x2708, 0x2709},
    {0x270C, 0x270D},   {0x270F, 0x270F},   {0x2712, 0x2712},   {0x2714, 0x2714}, {0x2716, 0x2716},
    {0x271D, 0x271D},   {0x2721, 0x2721},   {0x2733, 0x2734},   {0x2744, 0x2744}, {0x2747, 0x2747},
    {0x2763, 0x2764},   {0x27A1, 0x27A1},   {0x2934, 0x2935},   {0x2B05, 0x2B07}, {0x3030, 0x3030},
    {0x303D, 0x303D},   {0x3297, 0x3297},   {0x3299, 0x3299},   {0x1F170, 0x1F171}, {0x1F17E, 0x1F17F},
    {0x1F202, 0x1F202}, {0x1F237, 0x1F237},
};

constexpr uint32_t kVs16 = 0xFE0F;
constexpr uint32_t kKeycap = 0x20E3;
constexpr uint32_t kJoiner = 0x200D;
constexpr uint32_t kCancelTag = 0xE007F;

// Needs a table sorted by lo without overlaps: the search finds the first range starting above cp,
// so only the range before it can hold cp. For 0x231B that is 0x231A..0x231B, a hit; 0x231C lands
// on the same range and fails on hi.
template <size_t N>
bool in_ranges(const Range (&table)[N], uint32_t cp) {
    const Range* it = std::upper_bound(std::begin(table), std::end(table), cp,
                                       [](uint32_t v, const Range& r) { return v < r.lo; });
    return it != std::begin(table) && cp <= (it - 1)->hi;
}

// These also fall inside kPresentation's 0x1F300..0x1F64F, so a skin tone standing alone is an
// element.
bool is_skin_tone(uint32_t cp) { return cp >= 0x1F3FB && cp <= 0x1F3FF; }
bool is_tag(uint32_t cp) { return cp >= 0xE0020 && cp <= 0xE007E; }
bool is_regional(uint32_t cp) { return cp >= 0x1F1E6 && cp <= 0x1F1FF; }
bool is_continuation(uint8_t b) { return b >= 0x80 && b <= 0xBF; }

// The code point at `pos` and its size; size 0 at the end.
struct Next {
    uint32_t cp;
    size_t size;
};
// Size 0 marks the end, because utf8_decode uses at least one byte when any remain; cp 0 alone
// could be a real zero byte.
Next peek(const uint8_t* bytes, size_t n, size_t pos) {
    Next next{0, 0};
    if (pos < n) next.size = utf8_decode(bytes + pos, n - pos, &next.cp);
    return next;
}

}  // namespace

bool is_emoji_presentation(uint32_t cp) { return in_ranges(kPresentation, cp); }
bool is_emoji_text_default(uint32_t cp) { return in_ranges(kTextDefault, cp); }

size_t utf8_decode(const uint8_t* bytes, size_t available, uint32_t* out) {
    if (available == 0 || !bytes) {
        *out = 0;
        return 0;
    }
    const uint8_t b = bytes[0];
    if (b < 0x80) {
        *out = b;
        return 1;
    }
    size_t size = 0;
    uint32_t cp = 0;
    if (b >= 0xC0 && b <= 0xDF) {
        size = 2;
        cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        size = 3;
        cp = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF7) {
        size = 4;
        cp = b & 0x07;
    }
    // Size is still 0 for leads 0x80..0xBF and 0xF8..0xFF. The length test keeps the loop below
    // from reading past the buffer.
    if (size == 0 || available < size) {
        *out = 0xFFFD;
        return 1;
    }
    for (size_t i = 1; i < size; ++i) {
        // Only the lead byte is used up, so the byte that broke the sequence is decoded afresh by
        // the next call.
        if (!is_continuation(bytes[i])) {
            *out = 0xFFFD;
            return 1;
        }
        // Each continuation adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        cp = (cp << 6) | (bytes[i] & 0x3F);
    }
    *out = cp;
    return size;
}

size_t scan_element(const uint8_t* bytes, size_t n) {
    const Next first = peek(bytes, n, 0);
    if (first.size == 0) return 0;
    const uint32_t b = first.cp;
    size_t pos = first.size;

    // These are ordinary text unless a keycap mark closes them, so a selector alone is not enough.
    // '1' U+FE0F U+20E3 gives 1 + 3 + 3 = 7 bytes.
    if (b == '#' || b == '*' || (b >= '0' && b <= '9')) {
        Next next = peek(bytes, n, pos);
        if (next.size && next.cp == kVs16) {
            pos += next.size;
            next = peek(bytes, n, pos);
        }
        return next.size && next.cp == kKeycap ? pos + next.size : 0;
    }
    if (is_regional(b)) {
        const Next next = peek(bytes, n, pos);
        return next.size && is_regional(next.cp) ? pos + next.size : pos;
    }
    // Presentation is tested first, so a code point in both tables, such as U+26CE, needs no
    // selector. Here the selector is required: U+2764 U+FE0F gives 6 bytes, U+2764 alone gives 0.
    if (!is_emoji_presentation(b)) {
        const Next next = peek(bytes, n, pos);
        if (!is_emoji_text_default(b) || !next.size || next.cp != kVs16) return 0;
        pos += next.size;
        const Next tone = peek(bytes, n, pos);
        return tone.size && is_skin_tone(tone.cp) ? pos + tone.size : pos;
    }

    Next next = peek(bytes, n, pos);
    if (next.size && next.cp == kVs16) {
        pos += next.size;
        next = peek(bytes, n, pos);
    }
    if (!is_skin_tone(b) && next.size && is_skin_tone(next.cp)) {
        pos += next.size;
        next = peek(bytes, n, pos);
    }
    // The run counts only when the cancel tag closes it, so it is measured in tags_end and pos
    // moves last; an unclosed run leaves the element ending before its tags. U+1F3F4 with five
    // tags and the cancel tag takes 4 + 20 + 4 = 28 bytes.
    if (next.size && is_tag(next.cp)) {
        size_t tags_end = pos;
        while (next.size && is_tag(next.cp)) {
            tags_end += next.size;
            next = peek(bytes, n, tags_end);
        }
        if (next.size && next.cp == kCancelTag) pos = tags_end + next.size;
    }
    return pos;
}

}  // namespace emoji

int plinth_emoji_scan(const char* text, size_t length, size_t from, size_t* start, size_t* size) {
    if (!text || !start || !size) return 0;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text);
    size_t p = from;
    size_t element = 0;
    while (p < length) {
        element = emoji::scan_element(bytes + p, length - p);
        if (element) break;
        uint32_t cp = 0;
        p += std::max<size_t>(1, emoji::utf8_decode(bytes + p, length - p, &cp));
    }
    if (!element) return 0;
    size_t end = p + element;
    // A joiner is taken only together with an element behind it, so a trailing one stays outside.
    // Two 4-byte emoji around a 3-byte joiner give size 11.
    while (end < length) {
        uint32_t cp = 0;
        const size_t joiner = emoji::utf8_decode(bytes + end, length - end, &cp);
        if (cp != emoji::kJoiner) break;
        const size_t next = end + joiner < length ? emoji::scan_element(bytes + end + joiner, length - end - joiner) : 0;
        if (!next) break;
        end += joiner + next;
    }
    *start = p;
    *size = end - p;
    return 1;
}

// ---- Flag sheet ----

namespace {

constexpr int kGrid = 26;
// The largest flag bitmap side drawn; a larger request is refused rather
// than allocated.
constexpr int kMaxFlagSide = 4096;

// An empty sheet means none is loaded, and the sizes are then 0; code that divides by a cell size
// has to test for the sheet first.
std::vector<uint8_t> g_sheet;
int g_sheet_w = 0;
int g_cell_w = 0;
int g_cell_h = 0;
bool g_present[kGrid][kGrid] = {};

bool g_probed = false;
bool g_backend = false;

int letter_index(char c) {
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return c >= 'A' && c <= 'Z' ? c - 'A' : -1;
}

// The decoder also reads JPEG, TGA and BMP, so this signature test is what limits sheets to PNG. A
// file under 8 bytes fails the read count.
bool is_png(const char* path) {
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    uint8_t head[8] = {};
    const bool ok = std::fread(head, 1, sizeof head, f) == sizeof head && std::memcmp(head, kSignature, 8) == 0;
    std::fclose(f);
    return ok;
}

void probe_backend() {
    if (g_probed) return;
    // Set before the attempt, so a failure is remembered and not retried.
    g_probed = true;
    EmojiBitmap test{};
    static const char kGrinningFace[] = "\xF0\x9F\x98\x80";
    g_backend = plinth_emoji_render_win32(kGrinningFace, 4, 16, &test);
    if (g_backend) plinth_emoji_free(&test);
}

}  // namespace

// No global is touched until every check has passed, which is how a refused file leaves the
// earlier sheet in place.
bool plinth_emoji_flags_load(const char* path) {
    if (!path || !path[0] || !is_png(path)) return false;
    int w = 0, h = 0;
    uint8_t* pixels = launcher_image_load_rgba(path, &w, &h);
    if (!pixels) return false;
    // Cells must divide the sheet exactly: 520 x 390 gives 20 x 15 cells, while a width of 530
    // leaves 10 over and is refused.
    if (w < kGrid || h < kGrid || w % kGrid || h % kGrid) {
        launcher_image_free(pixels);
        return false;
    }
    g_sheet.assign(pixels, pixels + size_t(w) * size_t(h) * 4);
    launcher_image_free(pixels);
    g_sheet_w = w;
    g_cell_w = w / kGrid;
    g_cell_h = h / kGrid;
    // Each cell is rewritten, so flags of an earlier sheet do not linger. The search ends at the
    // first pixel with alpha: the inner break leaves only the x loop, and !any ends the y loop.
    for (int r = 0; r < kGrid; ++r) {
        for (int c = 0; c < kGrid; ++c) {
            bool any = false;
            for (int y = 0; y < g_cell_h && !any; ++y) {
                const uint8_t* row = &g_sheet[(size_t(r * g_cell_h + y) * size_t(w) + size_t(c * g_cell_w)) * 4];
                for (int x = 0; x < g_cell_w; ++x) {
                    if (row[x * 4 + 3]) {
                        any = true;
                        break;
                    }
                }
            }
            g_present[r][c] = any;
        }
    }
    return true;
}

bool plinth_emoji_flags_available() { return !g_sheet.empty(); }

void plinth_emoji_flags_unload() {
    g_sheet.clear();
    g_sheet.shrink_to_fit();
    g_sheet_w = g_cell_w = g_cell_h = 0;
    std::memset(g_present, 0, sizeof g_present);
}

bool plinth_emoji_flags_has(char first, char second) {
    const int r = letter_index(first), c = letter_index(second);
    return plinth_emoji_flags_available() && r >= 0 && c >= 0 && g_present[r][c];
}

bool plinth_emoji_flags_code(const char* text, size_t length, char* first, char* second) {
    if (!text || length != 8) return false;
    const auto* b = reinterpret_cast<const uint8_t*>(text);
    for (int i = 0; i < 8; i += 4) {
        // F0 9F 87 followed by A6..BF is U+1F1E6..U+1F1FF, so the last byte gives the letter: BA -
        // A6 = 20, 'U'.
        if (b[i] != 0xF0 || b[i + 1] != 0x9F || b[i + 2] != 0x87 || b[i + 3] < 0xA6 || b[i + 3] > 0xBF) return false;
    }
    if (first) *first = char('A' + (b[3] - 0xA6));
    if (second) *second = char('A' + (b[7] - 0xA6));
    return true;
}

bool plinth_emoji_flags_render(char first, char second, int pixel_height, EmojiBitmap* out) {
    if (!out) return false;
    *out = EmojiBitmap{};
    const int r = letter_index(first), c = letter_index(second);
    if (!plinth_emoji_flags_available() || r < 0 || c < 0 || pixel_height <= 0 || pixel_height > kMaxFlagSide ||
        !g_present[r][c])
        return false;
    const int H = pixel_height;
    // Adding 0.5 rounds the width when it is cut to int: a 20 x 15 cell at height 30 gives 40.5,
    // so 40.
    const float wf = float(H) * float(g_cell_w) / float(g_cell_h) + 0.5f;
    // Checked as a float because converting a value outside int's range is undefined; the negated
    // test also refuses NaN.
    if (!(wf >= 1.0f) || wf >= float(kMaxFlagSide + 1)) return false;
    const int W = int(wf);
    auto* pixels = static_cast<uint8_t*>(std::calloc(size_t(W) * size_t(H) * 4, 1));
    if (!pixels) return false;
    // Source pixels per output pixel. With a 20-wide cell drawn 8 wide the step is 2.5, so index 0
    // covers [0, 2) and index 1 covers [2, 5). When enlarging, the lo + 1 minimum still gives one
    // pixel, so source pixels repeat.
    const float sx = float(g_cell_w) / float(W);
    const float sy = float(g_cell_h) / float(H);
    // The source span [lo, hi) of output index i along one axis.
    auto span = [](int i, float step, int limit, int* lo, int* hi) {
        *lo = int(float(i) * step);
        *hi = std::min(std::max(*lo + 1, int(float(i + 1) * step)), limit);
    };
    const size_t cell_x0 = size_t(c) * size_t(g_cell_w);
    const size_t cell_y0 = size_t(r) * size_t(g_cell_h);
    for (int y = 0; y < H; ++y) {
        int y0, y1;
        span(y, sy, g_cell_h, &y0, &y1);
        if (y0 >= y1) continue;  // past the cell: transparent black
        for (int x = 0; x < W; ++x) {
            int x0, x1;
            span(x, sx, g_cell_w, &x0, &x1);
            if (x0 >= x1) continue;
            double sum_r = 0, sum_g = 0, sum_b = 0, weights = 0;
            for (int sy_i = y0; sy_i < y1; ++sy_i) {
                const uint8_t* row = &g_sheet[((cell_y0 + size_t(sy_i)) * size_t(g_sheet_w) + cell_x0) * 4];
                for (int sx_i = x0; sx_i < x1; ++sx_i) {
                    const uint8_t* p = row + size_t(sx_i) * 4;
                    // Weighting by alpha keeps the colour stored in transparent pixels out of the
                    // average.
                    const double w = p[3] / 255.0;
                    sum_r += p[0] * w;
                    sum_g += p[1] * w;
                    sum_b += p[2] * w;
                    weights += w;
                }
            }
            if (weights <= 0) continue;
            // Colour is divided by the summed alpha, but alpha by the pixel count: one opaque red
            // and one clear pixel give red 255 and alpha 128, not a darkened red.
            const double count = double(y1 - y0) * double(x1 - x0);
            auto channel = [](double v) { return uint8_t(std::clamp(int(v), 0, 255)); };
            uint8_t* o = pixels + (size_t(y) * size_t(W) + size_t(x)) * 4;
            o[0] = channel(sum_r / weights + 0.5);
            o[1] = channel(sum_g / weights + 0.5);
            o[2] = channel(sum_b / weights + 0.5);
            o[3] = channel(weights / count * 255.0 + 0.5);
        }
    }
    *out = EmojiBitmap{W, H, pixels};
    return true;
}

// ---- Rendering ----

bool plinth_emoji_render(const char* text, size_t length, int pixel_height, EmojiBitmap* out) {
    if (!out) return false;
    *out = EmojiBitmap{};
    if (pixel_height <= 0 || !text || length == 0) return false;
    char first = 0, second = 0;
    // The cell is checked before rendering, so a flag missing from the sheet goes on to the
    // back-end instead of failing here.
    if (plinth_emoji_flags_code(text, length, &first, &second) && plinth_emoji_flags_has(first, second))
        return plinth_emoji_flags_render(first, second, pixel_height, out);
    probe_backend();
    if (!g_backend) return false;
    return plinth_emoji_render_win32(text, length, pixel_height, out);
}

// Pixels must come from the malloc family. Zeroing the record makes a repeated call free null,
// which does nothing.
void plinth_emoji_free(EmojiBitmap* bitmap) {
    if (!bitmap) return;
    std::free(bitmap->pixels);
    *bitmap = EmojiBitmap{};
}

bool plinth_emoji_backend_available() {
    probe_backend();
    return g_backend;
}

const char* plinth_emoji_backend_name() { return plinth_emoji_backend_available() ? "directwrite" : "none"; }

// This answer is what probe_backend records, so g_backend stays false and plinth_emoji_render
// stops before calling here.
bool plinth_emoji_render_win32(const char* text, size_t length, int pixel_height, EmojiBitmap* out) {
    if (!out) return false;
    *out = EmojiBitmap{};
    (void)text;
    (void)length;
    (void)pixel_height;
    return false;  // no colour-font engine on this platform
}

bool plinth_emoji_render_freetype() { return false; }

const char* plinth_emoji_freetype_name() { return "none"; }
