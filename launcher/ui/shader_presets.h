// The GLSL presets offered by the DISPLAY card's shader row: every .glsl
// and .glslp file under the shader folder, labelled after its path.
#pragma once

#include <string>
#include <vector>

struct ShaderPresetEntry {
    std::string label;
    std::string path;  // full path, forward slashes
};

// Walks `root` (symbolic links to folders are not entered; an error ends
// the walk with what was found). Files and folders whose names start with
// '.' or '_' are left out. Sorted by label, byte by byte.
std::vector<ShaderPresetEntry> scan_shader_presets(const std::string& root);

// "crt/crt-soft" becomes "Crt Crt Soft".
std::string shader_preset_label(const std::string& relative_without_extension);

// Whether a preset is the shader in use: the same file as the current path
// as given, or as resolved beside the program (`current_beside_program`).
bool shader_path_matches(const std::string& preset, const char* current, const std::string& current_beside_program);

// The path a chosen preset is stored with: under "assets/shaders/" for the
// setups that keep their settings in config.ini, else relative to the
// working folder; the full path when no relative one can be formed.
std::string shader_preset_stored_path(const std::string& preset, const std::string& root, bool beside_program);
