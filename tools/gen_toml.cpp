/*
 * Turns declaration text into tables and rows of values, then reads the program's descriptor and
 * hook sites out of them. Parsing goes line by line: a header line selects the table that later
 * keys go into, and each value must end on the line it starts on. Failures return false with a
 * message, which carries the line number once parsing has begun. The readers work on the parsed
 * document and treat absent keys as "keep the default", so callers can set defaults first.
 */
#include "gen_toml.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <type_traits>
#include <fstream>
#include <sstream>

namespace zizgen {

namespace {

// A reading position in one line. It holds a reference, so the string must outlive it and stay
// unchanged.
struct Cursor {
    const std::string& s;
    size_t i = 0;
    void blanks() {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    }
    // Also moves past blanks, which toml_parse relies on: after a false result, i stands on the
    // line's first significant character.
    bool at_end_of_line() {
        blanks();
        return i >= s.size() || s[i] == '#';
    }
};

// Appends to v's text and items, so v must be fresh. On success the cursor stands just past the
// value; the caller checks what follows.
bool parse_value(Cursor& c, TomlValue* v, std::string* error) {
    c.blanks();
    if (c.i >= c.s.size()) {
        *error = "missing value";
        return false;
    }
    const char ch = c.s[c.i];
    if (ch == '"' || ch == '\'') {
        v->type = TomlValue::Type::kString;
        ++c.i;
        while (c.i < c.s.size() && c.s[c.i] != ch) {
            char x = c.s[c.i++];
            // Escapes count only in double quotes. Besides \n and \t, the escaped character stands
            // for itself, so \" does not end the string.
            if (ch == '"' && x == '\\' && c.i < c.s.size()) {
                const char e = c.s[c.i++];
                x = e == 'n' ? '\n' : e == 't' ? '\t' : e;
            }
            v->text += x;
        }
        if (c.i >= c.s.size()) {
            *error = "unterminated string";
            return false;
        }
        ++c.i;
        return true;
    }
    if (ch == '[') {
        v->type = TomlValue::Type::kArray;
        ++c.i;
        // Commas are optional and one may trail, as in [1, 2,]. If the line ends before the
        // bracket, the nested call fails with "missing value", which also ends this loop.
        for (;;) {
            c.blanks();
            if (c.i < c.s.size() && c.s[c.i] == ']') {
                ++c.i;
                return true;
            }
            TomlValue item;
            if (!parse_value(c, &item, error)) return false;
            v->items.push_back(item);
            c.blanks();
            if (c.i < c.s.size() && c.s[c.i] == ',') ++c.i;
        }
    }
    // A dot is not part of a word: 1.5 yields 1, and toml_parse then rejects the rest as trailing
    // text.
    size_t end = c.i;
    while (end < c.s.size() && (std::isalnum(static_cast<unsigned char>(c.s[end])) || c.s[end] == '_' ||
                                c.s[end] == '-' || c.s[end] == '+'))
        ++end;
    std::string word = c.s.substr(c.i, end - c.i);
    c.i = end;
    if (word == "true" || word == "false") {
        v->type = TomlValue::Type::kBool;
        v->number = word == "true";
        return true;
    }
    // Underscores only group digits: 0x80_00 becomes 0x8000. Base 0 lets the prefix choose the
    // radix, and leftover characters, as in 12ab, make the value bad.
    std::string digits;
    for (char x : word)
        if (x != '_') digits += x;
    char* stop = nullptr;
    const long long n = std::strtoll(digits.c_str(), &stop, 0);
    if (digits.empty() || *stop) {
        *error = "bad value '" + word + "'";
        return false;
    }
    v->type = TomlValue::Type::kInt;
    v->number = n;
    return true;
}

// Accepts a null table, so the result of doc.table() can be passed without a test.
const TomlValue* find(const TomlTable* t, const std::string& key) {
    if (!t) return nullptr;
    auto it = t->find(key);
    return it == t->end() ? nullptr : &it->second;
}

}  // namespace

// Adds to doc without clearing it, and on failure leaves the lines read so far in place.
bool toml_parse(const std::string& text, TomlDoc* doc, std::string* error) {
    std::istringstream in(text);
    std::string line;
    TomlTable* current = &doc->tables[""];
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        Cursor c{line};
        if (c.at_end_of_line()) continue;
        const std::string where = "line " + std::to_string(number) + ": ";
        // Must come before the single bracket test, which would match these lines too.
        if (line.compare(c.i, 2, "[[") == 0) {
            const size_t close = line.find("]]", c.i);
            if (close == std::string::npos) {
                *error = where + "unterminated [[";
                return false;
            }
            auto& rows = doc->arrays[line.substr(c.i + 2, close - c.i - 2)];
            rows.emplace_back();
            // Adding a row may move the earlier ones, so the pointer is taken anew after each
            // addition.
            current = &rows.back();
            continue;
        }
        if (line[c.i] == '[') {
            const size_t close = line.find(']', c.i);
            if (close == std::string::npos) {
                *error = where + "unterminated [";
                return false;
            }
            // Naming a table again reopens it; a repeated key replaces the earlier value.
            current = &doc->tables[line.substr(c.i + 1, close - c.i - 1)];
            continue;
        }
        const size_t eq = line.find('=', c.i);
        if (eq == std::string::npos) {
            *error = where + "expected key = value";
            return false;
        }
        std::string key = line.substr(c.i, eq - c.i);
        while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.pop_back();
        if (key.size() >= 2 && key.front() == '"' && key.back() == '"') key = key.substr(1, key.size() - 2);
        c.i = eq + 1;
        TomlValue v;
        std::string e;
        // parse_value sets e whenever it fails, so an empty e means the value was good but
        // something other than a comment followed it.
        if (!parse_value(c, &v, &e) || !c.at_end_of_line()) {
            *error = where + (e.empty() ? "trailing text" : e);
            return false;
        }
        (*current)[key] = v;
    }
    return true;
}

bool toml_parse_file(const std::string& path, TomlDoc* doc, std::string* error) {
    std::ifstream f(path);
    if (!f) {
        *error = "cannot read";
        return false;
    }
    std::stringstream ss;
    ss << f.rdbuf();
    return toml_parse(ss.str(), doc, error);
}

std::vector<std::string> toml_strings(const TomlTable* table, const std::string& key) {
    std::vector<std::string> out;
    const TomlValue* v = find(table, key);
    if (!v) return out;
    if (v->type == TomlValue::Type::kString) out.push_back(v->text);
    // A string value has no items, so this adds nothing to it. Arrays inside the array are passed
    // over.
    for (const TomlValue& item : v->items)
        if (item.type == TomlValue::Type::kString) out.push_back(item.text);
    return out;
}

bool toml_descriptor(const TomlDoc& doc, Descriptor* desc, std::string* error) {
    // The top level is read first, so a key in [program] overrides the same key there.
    for (const char* name : {"", "program"}) {
        const TomlTable* t = doc.table(name);
        auto text = [&](const char* key, std::string* out) {
            if (const TomlValue* v = find(t, key); v && v->type == TomlValue::Type::kString) *out = v->text;
        };
        auto number = [&](const char* key, int64_t lo, int64_t hi, auto* out) {
            const TomlValue* v = find(t, key);
            if (!v) return true;
            // The range is tested on the 64-bit value before narrowing; otherwise a console of 256
            // would be stored as 0. A wrong type is an error here, while text() ignores it.
            if (v->type != TomlValue::Type::kInt || v->number < lo || v->number > hi) {
                *error = std::string(key) + " out of range";
                return false;
            }
            *out = static_cast<std::remove_reference_t<decltype(*out)>>(v->number);
            return true;
        };
        text("name", &desc->program_name);
        text("display_name", &desc->display_name);
        text("fds_bios_path", &desc->fds_bios_path);
        text("fds_image_path", &desc->fds_image_path);
        text("fds_hle", &desc->fds_hle);
        if (!number("console", 0, 255, &desc->console) ||
            !number("fds_bios_crc32", 0, 0xFFFFFFFFll, &desc->fds_bios_crc32) ||
            !number("write_exit_floor", 0x2000, 0x8000, &desc->write_exit_floor))
            return false;
    }
    return true;
}

// Keeps the rows in file order and leaves the consistency checks to Program::add_hook.
std::vector<HookSite> toml_hooks(const TomlDoc& doc) {
    std::vector<HookSite> out;
    auto it = doc.arrays.find("mod_function_hook");
    if (it == doc.arrays.end()) return out;
    for (const TomlTable& row : it->second) {
        HookSite h;
        if (const TomlValue* v = find(&row, "name")) h.name = v->text;
        if (const TomlValue* v = find(&row, "address")) h.address = static_cast<uint16_t>(v->number);
        // Capped, not wrapped: 256 becomes 255, which add_hook refuses, instead of 0, which would
        // mean a site without a byte check.
        if (const TomlValue* v = find(&row, "length")) h.length = static_cast<uint8_t>(std::min<int64_t>(v->number, 255));
        if (const TomlValue* v = find(&row, "bank")) h.bank = static_cast<int>(v->number);
        if (const TomlValue* v = find(&row, "window")) h.window = static_cast<int>(v->number);
        out.push_back(h);
    }
    return out;
}

}  // namespace zizgen
