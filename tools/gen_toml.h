// The declaration file of a translated program: a small TOML subset
// (tables, arrays of tables, strings, integers, booleans and arrays of
// those) and the translator's reading of it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "gen_program.h"

namespace zizgen {

struct TomlValue {
    enum class Type { kString, kInt, kBool, kArray } type = Type::kString;
    std::string text;
    int64_t number = 0;
    std::vector<TomlValue> items;
};

using TomlTable = std::map<std::string, TomlValue>;

struct TomlDoc {
    std::map<std::string, TomlTable> tables;  // "" holds the top-level keys
    std::map<std::string, std::vector<TomlTable>> arrays;

    const TomlTable* table(const std::string& name) const {
        auto it = tables.find(name);
        return it == tables.end() ? nullptr : &it->second;
    }
};

bool toml_parse(const std::string& text, TomlDoc* doc, std::string* error);
bool toml_parse_file(const std::string& path, TomlDoc* doc, std::string* error);

// A string value or every string of an array value; empty when absent.
std::vector<std::string> toml_strings(const TomlTable* table, const std::string& key);

// The program descriptor: keys of [program] (or the top level): name,
// display_name, console, fds_bios_crc32, fds_bios_path, fds_image_path,
// fds_hle, write_exit_floor.
bool toml_descriptor(const TomlDoc& doc, Descriptor* desc, std::string* error);

// The [[mod_function_hook]] rows: name, address, length, bank, window.
std::vector<HookSite> toml_hooks(const TomlDoc& doc);

}  // namespace zizgen
