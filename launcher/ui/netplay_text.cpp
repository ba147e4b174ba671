// Netplay texts through the launcher's emoji sprites: names, chat lines and
// flags drawn in display form, sent back in their emoji form.
#include "launcher/ui/netplay_text.h"

#include <cstring>
#include <vector>

#include "launcher/emoji.h"
#include "launcher/ui/emoji_text.h"
#include "launcher/ui/netplay_chat.h"

void netplay_text_colored(const ImVec4& colour, const char* text, size_t max_bytes) {
    std::vector<char> shown(max_bytes + 1, '\0');
    emoji_display(text ? text : "", shown.data(), shown.size());
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    ImGui::TextUnformatted(shown.data());
    ImGui::PopStyleColor();
}

std::string netplay_text_restore(const char* text, size_t max_bytes) {
    char restored[kEmojiTextCapacity];
    emoji_restore(text ? text : "", restored);
    return std::string(restored, utf8_whole_prefix(restored, std::strlen(restored), max_bytes));
}

bool netplay_flag_drawable(char a, char b) {
    return plinth_emoji_flags_has(a, b) ||
           (plinth_emoji_backend_available() && std::strcmp(plinth_emoji_backend_name(), "directwrite") != 0);
}
