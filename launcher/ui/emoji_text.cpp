// The sprites behind the launcher's emoji text, and the display and
// restore forms of a text.
#include "launcher/ui/emoji_text.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace {

// A sprite's index is its identity: code point minus kEmojiFirstCodepoint. Entries may only be
// appended, since moving or erasing one would make display texts already handed out show and
// restore to another emoji.
std::vector<EmojiSprite> g_emoji_sprites;
std::unordered_map<std::string, size_t> g_emoji_lookup;
int g_emoji_px = 0;
uint64_t g_emoji_sprite_bytes = 0;
bool g_emoji_atlas_dirty = false;
EmojiRenderFn s_render = plinth_emoji_render;

constexpr size_t kCodepointBytes = 3;

// Writes the fixed three-byte UTF-8 form, which suits the whole sprite range, and no NUL. U+E041
// gives EE 81 81.
void encode(int32_t cp, char* out) {
    out[0] = char(0xE0 | ((cp >> 12) & 0x0F));
    out[1] = char(0x80 | ((cp >> 6) & 0x3F));
    out[2] = char(0x80 | (cp & 0x3F));
}

// Renders the sprite at the current size; true when it took pixels.
bool render_sprite(EmojiSprite& s) {
    // The old pixels are dropped first, so a failure leaves an empty sprite. Their bytes aren't
    // taken off g_emoji_sprite_bytes here: callers pass either a new sprite or one whose bytes
    // they have already dropped from the total.
    s.rendered = false;
    s.width = s.height = 0;
    s.pixels.clear();
    EmojiBitmap bitmap{};
    if (!s_render(s.text.data(), s.text.size(), g_emoji_px, &bitmap)) return false;
    if (!bitmap.pixels || bitmap.width <= 0 || bitmap.height <= 0) {
        plinth_emoji_free(&bitmap);
        return false;
    }
    const size_t bytes = size_t(bitmap.width) * size_t(bitmap.height) * 4;
    s.pixels.assign(bitmap.pixels, bitmap.pixels + bytes);
    s.width = bitmap.width;
    s.height = bitmap.height;
    s.rendered = true;
    // The pixels were copied above, so the bitmap can go. Bitmaps from a replaced renderer are
    // freed here too, so they must be ones plinth_emoji_free can release.
    plinth_emoji_free(&bitmap);
    g_emoji_sprite_bytes += bytes;
    g_emoji_atlas_dirty = true;
    return true;
}

// The code point that shows this sequence, or 0 when it stays text.
int32_t codepoint_for(const std::string& sequence) {
    if (g_emoji_px <= 0) return 0;
    const auto found = g_emoji_lookup.find(sequence);
    // A known sequence is answered before the limits are checked, so sprites already made keep
    // showing once a limit is reached.
    if (found != g_emoji_lookup.end()) {
        const EmojiSprite& s = g_emoji_sprites[found->second];
        return s.rendered ? s.codepoint : 0;
    }
    // The count limit keeps code points at or below U+E3FF. The byte total is checked before
    // rendering, so a total exactly at the budget still admits one more sprite.
    if (g_emoji_sprites.size() >= kEmojiMaxSprites || g_emoji_sprite_bytes > kEmojiSpriteByteBudget) return 0;
    EmojiSprite s;
    s.text = sequence;
    s.codepoint = kEmojiFirstCodepoint + int32_t(g_emoji_sprites.size());
    render_sprite(s);  // a failure is kept, so the sequence is not tried again
    // The size before push_back is the index the sprite is about to get, the same number its code
    // point was made from.
    g_emoji_lookup.emplace(sequence, g_emoji_sprites.size());
    g_emoji_sprites.push_back(std::move(s));
    const EmojiSprite& added = g_emoji_sprites.back();
    return added.rendered ? added.codepoint : 0;
}

}  // namespace

// `out` must not be the buffer `text` points to: its first byte is cleared before the text is
// measured.
void emoji_display(const char* text, char* out, size_t capacity) {
    if (!out || capacity == 0) return;
    out[0] = '\0';
    if (!text) return;
    const size_t length = std::strlen(text);
    size_t p = 0, u = 0;
    // Copies up to n bytes while they fit.
    auto put = [&](const char* from, size_t n) {
        // u stays at or below capacity - 1, which leaves a byte for the NUL and keeps this
        // subtraction from wrapping.
        const size_t room = capacity - 1 - u;
        const size_t taken = std::min(n, room);
        std::memcpy(out + u, from, taken);
        u += taken;
    };
    while (u + 1 < capacity) {
        size_t start = 0, size = 0;
        const bool found = plinth_emoji_scan(text, length, p, &start, &size) != 0;
        put(text + p, (found ? start : length) - p);
        if (!found) break;
        const int32_t cp = codepoint_for(std::string(text + start, size));
        if (cp) {
            // Needs three bytes and the NUL. With capacity 8, a code point fits at u = 4 (bytes 4
            // to 6, NUL at 7) but not at 5. Stopping here, not skipping, keeps later text from
            // closing up over the gap.
            if (u + kCodepointBytes >= capacity) break;
            encode(cp, out + u);
            u += kCodepointBytes;
        } else {
            put(text + start, size);
        }
        p = start + size;
        if (p >= length) break;
    }
    out[u] = '\0';
}

std::string emoji_display(const char* text, size_t capacity) {
    std::string out(capacity, '\0');
    emoji_display(text, out.data(), capacity);
    out.resize(std::strlen(out.c_str()));
    return out;
}

// Walks the text one UTF-8 group at a time, sized by the lead byte, and copies whatever isn't a
// sprite code point unchanged. As in emoji_display, `out` must be a separate buffer.
void emoji_restore(const char* text, char* out) {
    if (!out) return;
    out[0] = '\0';
    if (!text) return;
    const size_t length = std::strlen(text);
    const size_t limit = kEmojiTextCapacity - 1;
    size_t u = 0;
    for (size_t i = 0; i < length;) {
        const auto lead = static_cast<uint8_t>(text[i]);
        size_t group = 1;
        if (lead >= 0xC0 && lead <= 0xDF) group = 2;
        else if (lead >= 0xE0 && lead <= 0xEF) group = 3;
        else if (lead >= 0xF0 && lead <= 0xF7) group = 4;
        // A group cut off by the end of the text is copied byte by byte, so the decoding below
        // never reads past it.
        if (group > length - i) group = 1;
        const char* piece = text + i;
        size_t piece_size = group;
        if (group == kCodepointBytes) {
            const int32_t cp = int32_t(((lead & 0x0F) << 12) | ((uint8_t(text[i + 1]) & 0x3F) << 6) |
                                       (uint8_t(text[i + 2]) & 0x3F));
            // EE 80 85 decodes to U+E005, index 5. Codes beyond the sprites made so far stay as
            // they are. A sprite that isn't rendered still restores, since its text outlives its
            // pixels.
            const int64_t index = int64_t(cp) - kEmojiFirstCodepoint;
            if (index >= 0 && index < int64_t(g_emoji_sprites.size())) {
                piece = g_emoji_sprites[size_t(index)].text.data();
                piece_size = g_emoji_sprites[size_t(index)].text.size();
            }
        }
        // A sequence can be longer than the three bytes it replaces, so the output may outgrow the
        // input; the check is made on the whole piece, so none is written in part.
        if (u + piece_size > limit) break;
        std::memcpy(out + u, piece, piece_size);
        u += piece_size;
        i += group;
    }
    out[u] = '\0';
}

int emoji_text_pixel_size() { return g_emoji_px; }

void emoji_text_set_pixel_size(int pixel_height) {
    if (pixel_height == g_emoji_px) return;
    g_emoji_px = std::max(0, pixel_height);
    // The total is counted afresh as the sprites render again. Their code points don't change, so
    // texts already in display form stay valid.
    g_emoji_sprite_bytes = 0;
    for (EmojiSprite& s : g_emoji_sprites) {
        if (g_emoji_px > 0 && g_emoji_sprite_bytes <= kEmojiSpriteByteBudget) {
            render_sprite(s);
        } else {
            s.rendered = false;
            s.width = s.height = 0;
            s.pixels.clear();
        }
    }
    // Needed even when nothing was rendered: at size 0 the atlas still holds glyphs of sprites
    // that no longer have pixels.
    if (!g_emoji_sprites.empty()) g_emoji_atlas_dirty = true;
}

std::vector<EmojiSprite>& emoji_text_sprites() { return g_emoji_sprites; }
uint64_t emoji_text_sprite_bytes() { return g_emoji_sprite_bytes; }
bool emoji_text_atlas_dirty() { return g_emoji_atlas_dirty; }
void emoji_text_clear_atlas_dirty() { g_emoji_atlas_dirty = false; }

// Sprites already made keep their pixels; the new renderer serves only later renders.
void emoji_text_set_renderer(EmojiRenderFn render) { s_render = render ? render : plinth_emoji_render; }

// Code points are handed out again from index 0 afterwards, so display texts must be restored
// before this call. The renderer set by emoji_text_set_renderer stays.
void emoji_text_reset() {
    g_emoji_sprites.clear();
    g_emoji_lookup.clear();
    g_emoji_px = 0;
    g_emoji_sprite_bytes = 0;
    g_emoji_atlas_dirty = false;
}
