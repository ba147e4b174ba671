// The ImGui side of the launcher's emoji text: the sprites as glyphs of the
// font atlas, and the input callback that keeps a text field in display
// form while the user types.
#pragma once

#include <imgui.h>

// Gives every rendered sprite a custom glyph for its code point in `font`:
// the sprite's size, advance width + 1, centred on a line of `pixel_size`
// atlas pixels; the others get rect_id -1. Call before the atlas is built.
// Returns the number of glyphs added.
int emoji_atlas_add_glyphs(ImFontAtlas* atlas, ImFont* font, float pixel_size);

// After the build: copies each sprite's pixels into its rectangle of the
// atlas's RGBA texture data and marks its glyph as coloured, so that the
// text colour does not tint it.
void emoji_atlas_copy_pixels(ImFontAtlas* atlas, ImFont* font);

// The text-input callback for fields that take emoji (register it with
// ImGuiInputTextFlags_CallbackEdit): on every edit the whole buffer is put
// into display form, working on at most 1023 bytes, and the cursor is kept
// after the same character. Returns 0.
int emoji_input_callback(ImGuiInputTextCallbackData* data);
