// How the netplay screens draw the texts players type and the provider
// hands over: names and chat lines may hold emoji and country flags.
#pragma once

#include <imgui.h>

#include <cstddef>
#include <string>

// Draws the text in the colour, at most `max_bytes` of it (cut on a whole
// character).
void netplay_text_colored(const ImVec4& colour, const char* text, size_t max_bytes);

// The text as plain UTF-8 for the provider, at most `max_bytes` long (cut
// on a whole character).
std::string netplay_text_restore(const char* text, size_t max_bytes);

// A flag for the upper-case letters a and b can be drawn.
bool netplay_flag_drawable(char a, char b);
