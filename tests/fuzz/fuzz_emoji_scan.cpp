// Feeds arbitrary bytes to the emoji sequence scanner and walks every
// sequence it finds: each lies inside the text, after the offset asked for,
// starts with an element and does not overlap the one before. Then the
// text's display form (every sequence a glyph, through a renderer that
// always succeeds) must restore to the text byte for byte whenever the text
// is well-formed UTF-8 without code points of the glyph range.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "launcher/emoji.h"
#include "launcher/ui/emoji_text.h"

namespace {

bool one_pixel(const char*, size_t, int, EmojiBitmap* out) {
    auto* px = static_cast<uint8_t*>(std::calloc(4, 1));
    *out = EmojiBitmap{1, 1, px};
    return px != nullptr;
}

// Every code point decodes whole, and none lies in the glyph range.
bool round_trips(const std::string& text) {
    const auto* b = reinterpret_cast<const uint8_t*>(text.data());
    for (size_t i = 0; i < text.size();) {
        uint32_t cp = 0;
        const size_t used = emoji::utf8_decode(b + i, text.size() - i, &cp);
        if (used == 1 && b[i] >= 0x80) return false;
        if (cp >= uint32_t(kEmojiFirstCodepoint) && cp < uint32_t(kEmojiFirstCodepoint) + kEmojiMaxSprites)
            return false;
        i += used;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    size_t from = 0, last_end = 0;
    while (from <= size) {
        size_t start = 0, length = 0;
        if (!plinth_emoji_scan(text, size, from, &start, &length)) break;
        if (start < from || start < last_end || length == 0 || start + length > size) std::abort();
        const size_t element = emoji::scan_element(data + start, size - start);
        if (element == 0 || element > length) std::abort();
        last_end = start + length;
        from = last_end;
    }

    static bool seeded = [] {
        emoji_text_set_renderer(one_pixel);
        emoji_text_set_pixel_size(16);
        return true;
    }();
    (void)seeded;
    const std::string line(text, strnlen(text, std::min<size_t>(size, kEmojiTextCapacity - 1)));
    char shown[kEmojiTextCapacity], restored[kEmojiTextCapacity];
    emoji_display(line.c_str(), shown, sizeof shown);
    if (std::strlen(shown) > line.size()) std::abort();
    emoji_restore(shown, restored);
    if (round_trips(line) && line != restored) std::abort();
    return 0;
}
