// Emoji sprites in the font atlas, and the emoji-aware text-input callback.
#include "launcher/ui/emoji_atlas.h"

#include <algorithm>
#include <cstring>

#include "launcher/ui/emoji_text.h"

// Every sprite's rect_id is set to -1 before the checks, so an id from an earlier atlas can't be
// taken for a rectangle of this one. The vertical offset is half the spare height: a sprite 16
// high on a line of 20 starts 2 pixels down.
int emoji_atlas_add_glyphs(ImFontAtlas* atlas, ImFont* font, float pixel_size) {
    int added = 0;
    for (EmojiSprite& s : emoji_text_sprites()) {
        s.rect_id = -1;
        if (!atlas || !font || !s.rendered) continue;
        s.rect_id = atlas->AddCustomRectFontGlyph(font, ImWchar(s.codepoint), s.width, s.height, float(s.width + 1),
                                                  ImVec2(0, (pixel_size - float(s.height)) / 2));
        ++added;
    }
    return added;
}

void emoji_atlas_copy_pixels(ImFontAtlas* atlas, ImFont* font) {
    if (!atlas) return;
    bool any = false;
    // Fetching the RGBA data makes ImGui build or convert the texture if it hasn't yet, so it is
    // fetched only when a sprite has a rectangle.
    for (const EmojiSprite& s : emoji_text_sprites()) any = any || (s.rendered && s.rect_id >= 0);
    if (!any) return;
    unsigned char* tex = nullptr;
    int tex_w = 0, tex_h = 0;
    atlas->GetTexDataAsRGBA32(&tex, &tex_w, &tex_h);
    if (!tex) return;
    for (const EmojiSprite& s : emoji_text_sprites()) {
        if (!s.rendered || s.rect_id < 0) continue;
        const ImFontAtlasCustomRect* r = atlas->GetCustomRectByIndex(s.rect_id);
        // A rectangle that found no place has no valid X and Y, and copying there would write
        // outside the texture.
        if (!r->IsPacked()) continue;
        const int w = std::min<int>(s.width, r->Width), h = std::min<int>(s.height, r->Height);
        // Rows are copied singly because the strides differ: the texture's is tex_w pixels, the
        // sprite's its own full width, even where w is smaller.
        for (int y = 0; y < h; ++y)
            std::memcpy(tex + (size_t(r->Y + y) * size_t(tex_w) + r->X) * 4, &s.pixels[size_t(y) * size_t(s.width) * 4],
                        size_t(w) * 4);
        if (font) {
            if (const ImFontGlyph* g = font->FindGlyphNoFallback(ImWchar(s.codepoint)))
                const_cast<ImFontGlyph*>(g)->Colored = 1;
        }
    }
}

int emoji_input_callback(ImGuiInputTextCallbackData* data) {
    if (!data || data->EventFlag != ImGuiInputTextFlags_CallbackEdit || !data->Buf) return 0;
    char restored[kEmojiTextCapacity];
    // The buffer can mix code points from earlier edits with emoji just typed; restoring first
    // lets the scan see whole sequences.
    emoji_restore(data->Buf, restored);
    const std::string display = emoji_display(restored, kEmojiTextCapacity);
    if (display == data->Buf || display.size() >= size_t(std::max(0, data->BufSize))) return 0;
    const int cursor = std::clamp(data->CursorPos, 0, std::min(data->BufTextLen, int(kEmojiTextCapacity - 1)));
    // The text before the cursor is converted alone, and its length is the new cursor. With "ab"
    // and a 4-byte emoji before it, the cursor moves from 6 to 5 once the emoji becomes a 3-byte
    // code point.
    const std::string before(data->Buf, size_t(cursor));
    emoji_restore(before.c_str(), restored);
    const std::string before_display = emoji_display(restored, kEmojiTextCapacity);
    data->DeleteChars(0, data->BufTextLen);
    data->InsertChars(0, display.c_str());
    // Set last, since deleting and inserting move the cursor themselves.
    data->CursorPos = data->SelectionStart = data->SelectionEnd = int(before_display.size());
    return 0;
}
