// The Mods page in ImGui frames without a window, over fake interfaces:
// typed integer and text values, the feature tab's list (selection, empty
// texts), "Disable all" with a failing change, the packages tab with its
// search and the remove dialog, and links leaving only through the
// replaceable opener. Buttons are pressed through keyboard navigation.
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "launcher/model.h"
#include "launcher/ui/mods_page.h"
#include "menu/launcher_theme.h"
#include "runtime/mods_interface.h"

namespace {

// An ImGui context with a built font atlas and no backend; each frame draws
// into one full-size window and returns the text ImGui logged.
class Frames {
public:
    Frames() {
        ctx_ = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(1100, 700);
        io.DeltaTime = 1.0f / 60;
        io.KeyMap[ImGuiKey_Enter] = kEnter;
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
        mods_page_reset();
    }
    ~Frames() {
        mods_page_reset();
        ImGui::DestroyContext(ctx_);
    }
    // Presses the button labelled `label` in the first window whose name
    // contains `window`, as the keyboard would: one frame gives it the
    // navigation focus (a window newly focused may first move it to its
    // first item), the next holds the activate input down on it.
    template <typename Draw>
    void press(const char* window, const char* label, Draw draw) {
        for (int step = 0; step < 2; ++step) {
            for (ImGuiWindow* w : GImGui->Windows)
                if (std::strstr(w->Name, window)) {
                    if (step == 0) ImGui::FocusWindow(w);
                    ImGui::SetFocusID(w->GetID(label), w);
                    GImGui->NavDisableHighlight = false;
                    break;
                }
            ImGui::GetIO().NavInputs[ImGuiNavInput_Activate] = step == 1 ? 1.0f : 0.0f;
            draw();
            ImGui::GetIO().NavInputs[ImGuiNavInput_Activate] = 0.0f;
        }
    }
    template <typename Draw>
    std::string frame(Draw draw) {
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
        ImGui::Begin("test", nullptr, ImGuiWindowFlags_NoDecoration);
        ImGui::LogToBuffer();
        draw();
        const std::string text = GImGui->LogBuffer.c_str();
        ImGui::LogFinish();
        ImGui::End();
        ImGui::Render();
        return text;
    }
    static constexpr int kEnter = 1;

private:
    ImGuiContext* ctx_;
};

PlinthLauncherCModOption integer_option(const char* value, int64_t min, int64_t max, int64_t step) {
    PlinthLauncherCModOption o{};
    std::strcpy(o.id, "count");
    std::strcpy(o.label, "Count");
    std::strcpy(o.value, value);
    o.type = 7;
    o.min = min;
    o.max = max;
    o.step = step;
    return o;
}

// Focuses the field, selects its text, types, presses Enter; the yielded
// values go back into the option as an interface that stores them would.
std::vector<std::string> type_into(PlinthLauncherCModOption& o, const char* typed, bool text_field) {
    Frames f;
    std::vector<std::string> yielded;
    ImGuiIO& io = ImGui::GetIO();
    for (int frame = 0; frame < 8; ++frame) {
        io.KeysDown[Frames::kEnter] = frame == 4;
        if (frame == 3)
            for (const char* c = typed; *c; ++c) io.AddInputCharacter(static_cast<unsigned char>(*c));
        f.frame([&] {
            ImGui::PushID(o.id);
            if (frame == 0) ImGui::SetKeyboardFocusHere();
            char out[128] = "unchanged";
            const bool changed = text_field ? draw_mod_text_option(&o, out) : draw_mod_integer_option(&o, out);
            if (changed) {
                yielded.push_back(out);
                std::strcpy(o.value, out);
            } else {
                EXPECT_STREQ(out, "unchanged");
            }
            ImGui::PopID();
        });
    }
    return yielded;
}

TEST(LauncherModsPage, IntegerTypedValueIsClampedAndSnapped) {
    struct Case {
        const char* start;
        int64_t min, max, step;
        const char* typed;
        const char* stored;
    } cases[] = {
        {"2", 0, 10, 3, "8", "6"},
        {"2", 0, 10, 3, "40", "9"},
        {"5", 3, 20, 4, "-9", "3"},
        {"0", -100, 100, 1, "-42", "-42"},
        {"1", 5, 2, 1, "3", "5"},  // max below min: only min
    };
    for (const Case& c : cases) {
        PlinthLauncherCModOption o = integer_option(c.start, c.min, c.max, c.step);
        const std::vector<std::string> yielded = type_into(o, c.typed, false);
        ASSERT_EQ(yielded.size(), 1u) << c.typed;
        EXPECT_EQ(yielded[0], c.stored) << c.typed << " in " << c.min << ".." << c.max << " step " << c.step;
    }
}

TEST(LauncherModsPage, TextOptionYieldsOnlyWhenLeft) {
    PlinthLauncherCModOption o{};
    std::strcpy(o.id, "name");
    std::strcpy(o.label, "Name");
    std::strcpy(o.value, "old");
    o.type = PLINTH_MOD_OPTION_TEXT;
    const std::vector<std::string> yielded = type_into(o, "new text", true);
    EXPECT_EQ(yielded, std::vector<std::string>{"new text"});
}

// ---- The feature tab over a fake interface ----

std::vector<PlinthLauncherCModFeature> g_features;
int feature_count(void*) { return static_cast<int>(g_features.size()); }
int get_feature(void*, int i, PlinthLauncherCModFeature* out) {
    if (i < 0 || i >= static_cast<int>(g_features.size())) return 0;
    *out = g_features[static_cast<size_t>(i)];
    return 1;
}
int get_feature_option(void*, const char*, const PlinthLauncherCModFeature*, int, PlinthLauncherCModOption*) {
    return 0;
}
int set_feature_enabled(void*, const char*, const PlinthLauncherCModFeature*, int) { return 1; }
int set_feature_option(void*, const char*, const PlinthLauncherCModFeature*, const PlinthLauncherCModOption*,
                       const char*) {
    return 1;
}

PlinthLauncherCModFeature feature(const char* id, const char* group, const char* name, int concealable = 0) {
    PlinthLauncherCModFeature f{};
    std::strcpy(f.id, id);
    std::strcpy(f.package_id, "pack");
    std::strcpy(f.group, group);
    std::strcpy(f.name, name);
    f.concealable = concealable;
    return f;
}

// The page over a model of its own that holds the given interface (the
// launcher's init never takes one), drawn frame by frame.
struct Page {
    std::unique_ptr<LauncherModel> model = std::make_unique<LauncherModel>();
    LauncherTheme theme = launcher_theme_by_name("nes");
    Frames frames;
    explicit Page(const PlinthLauncherCModCallbacks* mods) {
        PlinthLauncherCGameInfo gi{};
        gi.rom_sidecar = "/nonexistent/rom.cfg";
        launcher_model_init(model.get(), nullptr, &gi, nullptr);
        model->mods = mods;
        model->view = LAUNCHER_VIEW_MODS;
    }
    std::string draw() {
        return frames.frame([&] { draw_mods_page(model.get(), &theme); });
    }
    void press(const char* window, const char* label) {
        frames.press(window, label, [&] { draw(); });
    }
};

PlinthLauncherCModCallbacks feature_interface() {
    PlinthLauncherCModCallbacks mods{};
    mods.feature_count = feature_count;
    mods.get_feature = get_feature;
    mods.get_feature_option = get_feature_option;
    mods.set_feature_enabled = set_feature_enabled;
    mods.set_feature_option = set_feature_option;
    return mods;
}

TEST(LauncherModsPage, FeatureTabListAndSelection) {
    PlinthLauncherCModCallbacks mods = feature_interface();
    mods.conceal = 1;
    Page page(&mods);
    LauncherModel* model = page.model.get();
    auto draw = [&] { return page.draw(); };

    // Index 0 is concealed; in sorted order "Audio/Echo" (index 2) is first.
    g_features = {feature("hidden", "Audio", "Aaa", 1), feature("sky", "Video", "Sky"),
                  feature("echo", "Audio", "Echo")};
    std::string text = draw();
    EXPECT_EQ(model->mod_feature_selected, 2);
    EXPECT_NE(text.find("Echo"), std::string::npos);
    EXPECT_EQ(text.find("Aaa"), std::string::npos) << text;
    EXPECT_LT(text.find("Audio"), text.find("Video"));

    // A selection beyond the list is clamped, then moved to a listed one.
    model->mod_feature_selected = 40;
    draw();
    EXPECT_EQ(model->mod_feature_selected, 2);
    model->mod_feature_selected = 1;
    draw();
    EXPECT_EQ(model->mod_feature_selected, 1);

    std::strcpy(model->mod_search, "no such thing");
    text = draw();
    EXPECT_NE(text.find("No matching features."), std::string::npos) << text;
    model->mod_search[0] = 0;
    g_features.clear();
    text = draw();
    EXPECT_NE(text.find("No mod features installed."), std::string::npos) << text;
    EXPECT_EQ(model->mod_feature_selected, 0);

    // Without mods and without ROM patching the page draws nothing.
    model->mods = nullptr;
    EXPECT_EQ(draw(), "");
}

// "Disable all" pressed in a frame: the third change fails, the two made
// before it are undone, newest first, and the failure's text is shown.
std::vector<std::string> g_set_log;
int g_fail_at = -1;
int logging_set_enabled(void*, const char*, const PlinthLauncherCModFeature* f, int enabled) {
    const bool fail = static_cast<int>(g_set_log.size()) == g_fail_at;
    g_set_log.push_back(std::string(f->id) + (enabled ? "+" : "-") + (fail ? "!" : ""));
    if (fail) return 0;
    for (PlinthLauncherCModFeature& mine : g_features)
        if (std::strcmp(mine.id, f->id) == 0) mine.enabled = enabled;
    return 1;
}
const char* out_of_space(void*) { return "out of space"; }

TEST(LauncherModsPage, DisableAllFailingAtTheThirdRestoresTwo) {
    PlinthLauncherCModCallbacks mods = feature_interface();
    mods.set_feature_enabled = logging_set_enabled;
    mods.last_error = out_of_space;
    Page page(&mods);
    LauncherModel* model = page.model.get();
    g_features = {feature("a", "G", "A"), feature("b", "G", "B"), feature("c", "G", "C"), feature("d", "G", "D")};
    for (PlinthLauncherCModFeature& f : g_features) f.enabled = 1;
    g_set_log.clear();
    g_fail_at = 2;
    page.draw();
    page.press("test", "Disable all");
    EXPECT_EQ(g_set_log, (std::vector<std::string>{"a-", "b-", "c-!", "b+", "a+"}));
    for (const PlinthLauncherCModFeature& feat : g_features) EXPECT_EQ(feat.enabled, 1) << feat.id;
    EXPECT_STREQ(model->mod_status, "out of space");
    EXPECT_NE(page.draw().find("out of space"), std::string::npos);

    g_set_log.clear();
    g_fail_at = -1;
    page.press("test", "Disable all");
    EXPECT_EQ(g_set_log, (std::vector<std::string>{"a-", "b-", "c-", "d-"}));
    EXPECT_STREQ(model->mod_status, "All mod features disabled. Changes apply on PLAY.");
}

// The packages tab of an interface without features: the conceal switch
// has nothing to hide, every package shows its state, the search filters,
// and removing the first package keeps the selection at 0.
struct FakePackage {
    const char* id;
    const char* name;
    int enabled;
};
std::vector<FakePackage> g_packages;
std::vector<std::string> g_removed;
int package_count(void*) { return static_cast<int>(g_packages.size()); }
int get_package(void*, int i, PlinthLauncherCModPackage* out) {
    if (i < 0 || i >= static_cast<int>(g_packages.size())) return 0;
    std::strcpy(out->id, g_packages[static_cast<size_t>(i)].id);
    std::strcpy(out->name, g_packages[static_cast<size_t>(i)].name);
    std::strcpy(out->version, "2.0");
    out->enabled = g_packages[static_cast<size_t>(i)].enabled;
    out->removable = 1;
    return 1;
}
int remove_package(void*, const PlinthLauncherCModPackage* p, const char* version) {
    g_removed.push_back(std::string(p->id) + "@" + version);
    g_packages.erase(g_packages.begin());
    return 1;
}

TEST(LauncherModsPage, PackagesTab) {
    PlinthLauncherCModCallbacks mods{};
    mods.package_count = package_count;
    mods.get_package = get_package;
    mods.remove_package = remove_package;
    Page page(&mods);
    LauncherModel* model = page.model.get();
    auto draw = [&] { return page.draw(); };
    g_packages = {{"one", "First Pack", 1}, {"two", "Second Pack", 0}};
    g_removed.clear();

    std::string text = draw();
    EXPECT_NE(text.find("2.0  [enabled]"), std::string::npos) << text;
    EXPECT_NE(text.find("2.0  [disabled]"), std::string::npos) << text;
    EXPECT_EQ(text.find("Features"), std::string::npos);  // no feature tab without the feature slots
    std::strcpy(model->mod_search, "SECOND");
    text = draw();
    EXPECT_EQ(text.find("First Pack\n"), std::string::npos);
    EXPECT_NE(text.find("Second Pack"), std::string::npos);
    std::strcpy(model->mod_search, "nothing like it");
    EXPECT_NE(draw().find("No matching packages."), std::string::npos);
    model->mod_search[0] = 0;

    model->mod_package_selected = 9;  // gone: the first listed one is selected
    draw();
    EXPECT_EQ(model->mod_package_selected, 0);
    page.press("##mod_detail", "Remove");
    draw();
    page.press("Remove mod package?", "Remove");
    EXPECT_EQ(g_removed, std::vector<std::string>{"one@2.0"});
    EXPECT_EQ(model->mod_package_selected, 0);
    text = draw();
    EXPECT_NE(text.find("Second Pack"), std::string::npos);
}

std::vector<std::string> g_opened;
bool record_opener(const char* url) {
    g_opened.push_back(url);
    return true;
}

TEST(LauncherModsPage, LinksGoOnlyThroughTheOpener) {
    const ModLinkOpener before = mods_page_set_link_opener(record_opener);
    g_opened.clear();
    EXPECT_TRUE(mods_page_open_link("https://example.test/mod"));
    EXPECT_FALSE(mods_page_open_link("file:///etc/passwd"));
    EXPECT_FALSE(mods_page_open_link("javascript:alert(1)"));
    EXPECT_FALSE(mods_page_open_link(nullptr));
    EXPECT_EQ(g_opened, std::vector<std::string>{"https://example.test/mod"});
    EXPECT_EQ(mods_page_set_link_opener(before), record_opener);
}

}  // namespace
