// Small text helpers the binding stores share: trimming, case folding,
// bounded copies and whole-file line I/O.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace binds_text {

// Blanks and tabs only.
std::string trim_blanks_left(const std::string& s);
std::string trim_blanks_right(const std::string& s);
// Any C white space (blank, tab, CR, LF, VT, FF).
std::string trim_space_left(const std::string& s);
std::string trim_space_right(const std::string& s);
inline std::string trim_space(const std::string& s) { return trim_space_left(trim_space_right(s)); }
std::string lower(std::string s);
bool equal_ci(const std::string& a, const std::string& b);
// At most `max` characters of s.
inline std::string cut(const std::string& s, size_t max) { return s.size() > max ? s.substr(0, max) : s; }
// Copies text (null as "") cut to cap - 1 bytes; nothing for a null out or cap 0.
void copy(char* out, size_t cap, const char* text);

// Reads a text file line by line as fgets does with a buffer of
// `buffer_size` bytes (a longer line arrives in pieces). The line keeps its
// '\n'. False when the file cannot be opened.
bool read_lines(const char* path, size_t buffer_size, std::vector<std::string>* lines);
// Splits a whole binary read at '\n'; a '\r' before the '\n' is dropped
// when drop_cr is set; text after the last '\n' is one more line.
std::vector<std::string> split_whole(const char* path, bool drop_cr, bool* opened = nullptr);
// Writes every line followed by '\n' in binary mode; false when the file
// cannot be opened.
bool write_lines(const char* path, const std::vector<std::string>& lines);
// Writes the text as it is; false when the file cannot be opened.
bool write_text(const char* path, const std::string& text);

// The text after a header line's '[' up to its first ']' (or the end).
std::string header_text(const std::string& line);

// Whole decimal number (an optional sign and at least one digit, nothing
// after); false otherwise.
bool parse_int(const std::string& s, int* out);

}  // namespace binds_text

// SDL's name of a scancode, "" when it has none or the code is out of range.
const char* binds_scancode_name(int code);
// SDL's scancode of a name, 0 when it knows none.
int binds_scancode_from_name(const char* name);
// A key file's value as a scancode: SDL's name as written, else a few
// lower-case aliases (enter, tab, lshift, esc ...); with `mouse_and_alt`
// also lalt, ralt and the mouse buttons (mouse1..5, lmb, mmb, rmb as
// 513..517). Anything else, "None" included, is 0.
int binds_key_from_name(const std::string& text, bool mouse_and_alt);
// SDL's name of a scancode, or "None".
const char* binds_key_name(int code);
