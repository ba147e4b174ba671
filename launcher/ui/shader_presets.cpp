/*
 * Finds shader files on disk and converts their paths between the forms a menu and the settings
 * need. A scan walks a folder, drops hidden entries and other file types, and pairs each remaining
 * file with a display label and a full path. That full path is then compared with the shader in
 * use, or shortened into the text to store. No state is kept between calls.
 */
#include "launcher/ui/shader_presets.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

std::string forward_slashes(std::string s) {
    std::replace(s.begin(), s.end(), '\\', '/');
    return s;
}

std::string lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool hidden_part(const fs::path& relative) {
    for (const fs::path& part : relative) {
        const std::string s = part.string();
        if (!s.empty() && (s[0] == '.' || s[0] == '_')) return true;
    }
    return false;
}

}  // namespace

std::string shader_preset_label(const std::string& relative) {
    std::string label = forward_slashes(relative);
    for (char& c : label)
        if (c == '-' || c == '/' || c == '_') c = ' ';
    bool word_start = true;
    for (char& c : label) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (word_start) c = char(std::toupper(u));
        word_start = std::isspace(u);
    }
    return label;
}

std::vector<ShaderPresetEntry> scan_shader_presets(const std::string& root) {
    std::vector<ShaderPresetEntry> out;
    std::error_code ec;
    if (root.empty() || !fs::exists(root, ec)) return out;
    fs::recursive_directory_iterator it(root, fs::directory_options::none, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // Separate from ec, so an entry whose type cannot be read is skipped while the walk goes
        // on.
        std::error_code type_ec;
        if (!it->is_regular_file(type_ec) || type_ec) continue;
        const fs::path& p = it->path();
        const std::string ext = lower(p.extension().string());
        if (ext != ".glsl" && ext != ".glslp") continue;
        std::error_code rel_ec;
        const fs::path relative = fs::relative(p, root, rel_ec);
        // Judged on the path below root, so a dotted folder above root hides nothing. fs::relative
        // resolves symbolic links, so a linked file that lies outside root begins with ".." and is
        // dropped here too.
        if (rel_ec || relative.empty() || hidden_part(relative)) continue;
        fs::path stem = relative;
        stem.replace_extension();
        out.push_back({shader_preset_label(stem.string()), forward_slashes(p.string())});
    }
    std::sort(out.begin(), out.end(),
              [](const ShaderPresetEntry& a, const ShaderPresetEntry& b) { return a.label < b.label; });
    return out;
}

bool shader_path_matches(const std::string& preset, const char* current, const std::string& current_beside_program) {
    if (!current || !current[0]) return false;
    std::error_code ec;
    // Compares file identity, so differing spellings of one path match; a file that does not exist
    // sets ec and counts as no match.
    if (fs::equivalent(preset, current, ec) && !ec) return true;
    ec.clear();
    return !current_beside_program.empty() && fs::equivalent(preset, current_beside_program, ec) && !ec;
}

std::string shader_preset_stored_path(const std::string& preset, const std::string& root, bool beside_program) {
    std::error_code ec;
    const fs::path relative = beside_program ? fs::relative(preset, root, ec) : fs::relative(preset, ec);
    if (ec || relative.empty()) return forward_slashes(preset);
    return forward_slashes(beside_program ? "assets/shaders/" + relative.string() : relative.string());
}
