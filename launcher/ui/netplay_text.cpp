// Netplay texts: drawn as they are until emoji sprites come in.
#include "launcher/ui/netplay_text.h"

#include <cstring>

#include "launcher/ui/netplay_chat.h"

void netplay_text_colored(const ImVec4& colour, const char* text, size_t max_bytes) {
    const char* s = text ? text : "";
    const size_t n = utf8_whole_prefix(s, std::strlen(s), max_bytes);
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    ImGui::TextUnformatted(s, s + n);
    ImGui::PopStyleColor();
}

std::string netplay_text_restore(const char* text, size_t max_bytes) {
    const char* s = text ? text : "";
    return std::string(s, utf8_whole_prefix(s, std::strlen(s), max_bytes));
}

bool netplay_flag_drawable(char, char) { return false; }
