// The shader row's preset scan on a small temporary tree.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "launcher/ui/shader_presets.h"

namespace {

namespace fs = std::filesystem;

// Builds a small tree in the temp directory, scans it, and then reuses the same files for the path
// matching and stored-path checks, so the tree has to stay until the last of them. The process id
// in the name keeps parallel runs apart, and the first remove_all clears what an aborted run with
// the same id left.
TEST(ShaderPresets, ScanLabelsSkipsAndSorts) {
    const fs::path base = fs::temp_directory_path() / ("ziz_shader_presets_" + std::to_string(::getpid()));
    const fs::path root = base / "shaders";
    fs::remove_all(base);
    for (const char* d : {"crt", "_wip", ".git", "deep/er"}) fs::create_directories(root / d);
    fs::create_directories(base / "outside");
    for (const char* f : {"b.glsl", "A.glsl", "a-b.glsl", "Test.GLSLP", "crt/crt-soft.glslp", "crt/notes.txt",
                          "_wip/test.glsl", ".hidden.glsl", ".git/x.glsl", "deep/er/x_y.glsl", "shader.glsl.bak"})
        std::ofstream(root / f) << "//";
    std::ofstream(base / "outside" / "linked.glsl") << "//";
    fs::create_directory_symlink(base / "outside", root / "linkdir");  // not entered

    const std::vector<ShaderPresetEntry> presets = scan_shader_presets(root.string());
    std::vector<std::string> labels, paths;
    for (const ShaderPresetEntry& p : presets) {
        labels.push_back(p.label);
        paths.push_back(p.path);
    }
    // Six of the twelve files survive. Names or directories starting with a dot or underscore are
    // dropped, as are notes.txt and the .bak file, while Test.GLSLP shows that the extension's
    // case is ignored.
    EXPECT_EQ(labels, (std::vector<std::string>{"A", "A B", "B", "Crt Crt Soft", "Deep Er X Y", "Test"}));
    EXPECT_EQ(paths.front(), (root / "A.glsl").string());
    EXPECT_EQ(paths[3], (root / "crt" / "crt-soft.glslp").string());

    EXPECT_TRUE(scan_shader_presets((base / "none").string()).empty());
    EXPECT_TRUE(scan_shader_presets("").empty());

    // Matching by file identity, directly or beside the program.
    const std::string soft = (root / "crt" / "crt-soft.glslp").string();
    EXPECT_TRUE(shader_path_matches(soft, (root / "crt" / ".." / "crt" / "crt-soft.glslp").c_str(), ""));
    EXPECT_TRUE(shader_path_matches(soft, "assets/shaders/crt/crt-soft.glslp", soft));
    // An empty path matches nothing, even though the third argument is the very file.
    EXPECT_FALSE(shader_path_matches(soft, "", soft));
    EXPECT_FALSE(shader_path_matches(soft, (root / "b.glsl").c_str(), ""));
    EXPECT_FALSE(shader_path_matches(soft, (root / "gone.glsl").c_str(), ""));

    EXPECT_EQ(shader_preset_stored_path(soft, root.string(), true), "assets/shaders/crt/crt-soft.glslp");
    const fs::path old_cwd = fs::current_path();
    // The unbundled form is relative to the working directory, which is process-wide, so it is
    // restored before base is deleted.
    fs::current_path(base);
    EXPECT_EQ(shader_preset_stored_path(soft, root.string(), false), "shaders/crt/crt-soft.glslp");
    fs::current_path(old_cwd);
    fs::remove_all(base);
}

TEST(ShaderPresets, Labels) {
    // Each separator becomes one space, so x__y keeps two.
    const std::pair<const char*, const char*> rows[] = {
        {"crt/crt-soft", "Crt Crt Soft"}, {"a-b", "A B"}, {"x__y", "X  Y"}, {"sub\\zz", "Sub Zz"}, {"9lives", "9lives"}};
    for (const auto& [in, out] : rows) EXPECT_EQ(shader_preset_label(in), out) << in;
}

}  // namespace
