// A test host for the Mods page: the launcher's window over a model of its
// own, into which it puts a fake mods interface (the launcher's own entry
// never takes one), with ROM patching offered and the Mods view open.
// HOST_IN_GAME set: the launcher is opened over a running game.
// Argument: the ROM, whose own digest the game expects. Interface calls print "[mods] ..." lines
// on standard output; at the end "action=N".
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "files/sha.h"

#include "launcher/launcher_api.h"
#include "launcher/model.h"
#include "launcher/platform.h"
#include "launcher/ui/launcher_imgui.h"
#include "menu/launcher_theme.h"
#include "runtime/mods_interface.h"

namespace {

// The digest the launcher checks: SHA-256 of the image after its 16-byte
// header.
bool image_digest(const char* path, uint8_t out[32]) {
    // A file that can't be opened gives an empty string here, so it needs no check of its own: the
    // size test below turns it away.
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The subtraction below is unsigned: a 10-byte file would give 10 - 16, a huge length read far
    // past the buffer. Exactly 16 bytes is refused too, since nothing follows the header.
    if (bytes.size() <= 16) return false;
    ziz_sha256(bytes.data() + 16, bytes.size() - 16, out);
    return true;
}

// One row of the fake interface's data. The strings are borrowed literals that get_feature copies
// into the caller's fixed buffers.
struct FakeFeature {
    const char* id;
    const char* group;
    const char* name;
    int enabled, tier, has_problem;
};
// A row's position is the index that get_feature takes and that main selects by. No callback
// writes to the table, so a reported change doesn't alter what the page reads next.
FakeFeature g_features[] = {
    {"hud", "Display", "Large HUD", 1, 0, 0},
    {"sky", "Display", "Painted Sky", 0, 1, 1},
    {"echo", "Audio", "Echo Chamber", 1, 0, 0},
    {"trace", "Tools", "Frame Tracer", 0, 2, 0},
};
constexpr int kFeatureCount = sizeof g_features / sizeof g_features[0];

int feature_count(void*) { return kFeatureCount; }
// Returns 1 when `out` was filled and 0 for an index outside the table. Package, author and links
// are the same for every row; only "sky" gets problem text.
int get_feature(void*, int i, PlinthLauncherCModFeature* out) {
    if (i < 0 || i >= kFeatureCount) return 0;
    const FakeFeature& f = g_features[i];
    std::snprintf(out->id, sizeof out->id, "%s", f.id);
    std::snprintf(out->package_id, sizeof out->package_id, "demo.pack");
    std::snprintf(out->package_name, sizeof out->package_name, "Demo Pack");
    std::snprintf(out->package_version, sizeof out->package_version, "1.2");
    std::snprintf(out->name, sizeof out->name, "%s", f.name);
    std::snprintf(out->group, sizeof out->group, "%s", f.group);
    std::snprintf(out->author, sizeof out->author, "Ann Example and Bo");
    // The link text is just the first part of the author string above, so "and Bo" has no link of
    // its own.
    std::snprintf(out->author_links[0].text, sizeof out->author_links[0].text, "Ann Example");
    std::snprintf(out->author_links[0].url, sizeof out->author_links[0].url, "https://ann.example.test");
    out->author_link_count = 1;
    std::snprintf(out->description, sizeof out->description, "A feature of the demo pack, for the page's picture.");
    std::snprintf(out->source_url, sizeof out->source_url, "https://demo.example.test/pack");
    if (f.has_problem) std::snprintf(out->problem, sizeof out->problem, "Needs the sky texture file.");
    out->enabled = f.enabled;
    out->has_problem = f.has_problem;
    out->tier = f.tier;
    // Has to agree with get_feature_option, which accepts indexes 0 to 2.
    out->option_count = 3;
    return 1;
}
// The feature argument is ignored, so all features share these three options.
int get_feature_option(void*, const char*, const PlinthLauncherCModFeature*, int i, PlinthLauncherCModOption* out) {
    static const char* const kIds[] = {"size", "style", "speed"};
    if (i < 0 || i > 2) return 0;
    std::snprintf(out->id, sizeof out->id, "%s", kIds[i]);
    const char* labels[] = {"Show numbers", "Style", "Scroll speed"};
    std::snprintf(out->label, sizeof out->label, "%s", labels[i]);
    // Index 2 takes the type value that the page test also gives its integer options. Its value
    // "4" lies on the grid of min 0 and step 2: 0, 2, 4 and so on up to 10.
    out->type = i == 0 ? PLINTH_MOD_OPTION_SWITCH : i == 1 ? PLINTH_MOD_OPTION_CHOICE : 7;
    std::snprintf(out->value, sizeof out->value, "%s", i == 0 ? "true" : i == 1 ? "round" : "4");
    out->min = 0;
    out->max = 10;
    out->step = 2;
    // Only "style" has choices, which is why get_feature_option_choice can ignore the option it is
    // asked about. Its two values include "round", the current one.
    out->choice_count = i == 1 ? 2 : 0;
    return 1;
}
int get_feature_option_choice(void*, const char*, const PlinthLauncherCModFeature*, const PlinthLauncherCModOption*,
                              int i, PlinthLauncherCModChoice* out) {
    if (i < 0 || i > 1) return 0;
    std::snprintf(out->value, sizeof out->value, "%s", i == 0 ? "round" : "square");
    std::snprintf(out->label, sizeof out->label, "%s", i == 0 ? "Round" : "Square");
    return 1;
}
// Reports success after printing only: switching "sky" on prints "[mods] set sky 1", yet
// get_feature still returns it as disabled.
int set_feature_enabled(void*, const char*, const PlinthLauncherCModFeature* f, int enabled) {
    std::printf("[mods] set %s %d\n", f->id, enabled);
    return 1;
}
int set_feature_option(void*, const char*, const PlinthLauncherCModFeature* f, const PlinthLauncherCModOption* o,
                       const char* value) {
    std::printf("[mods] option %s.%s=%s\n", f->id, o->id, value);
    return 1;
}
// Only "hud" has a diagnostic. The count of 1 lets get_diagnostic ignore its index.
int diagnostic_count(void*, const char*, const PlinthLauncherCModFeature* f) {
    return std::strcmp(f->id, "hud") == 0 ? 1 : 0;
}
int get_diagnostic(void*, const char*, const PlinthLauncherCModFeature*, int, PlinthLauncherCModDiagnostic* out) {
    out->severity = 2;
    std::snprintf(out->message, sizeof out->message, "The HUD font is missing a glyph.");
    std::snprintf(out->resource, sizeof out->resource, "fonts/hud.png");
    return 1;
}
int apply(void*, const char* rom) {
    std::printf("[mods] apply %s\n", rom);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: mods_host ROM\n");
        return 64;
    }
    // gi keeps a pointer to this array, so it must last as long as the launcher uses the game
    // info.
    static uint8_t digest[1][32];
    PlinthLauncherCGameInfo gi{};
    gi.title = "Mods Test Game";
    gi.platform = "NINTENDO ENTERTAINMENT SYSTEM";
    gi.console_id = "nes";
    gi.rom_sidecar = "rom.cfg";
    gi.players = 1;
    gi.rom_patch_offered = 1;
    // Only the variable's presence counts: HOST_IN_GAME=0 also means in game.
    gi.in_game = std::getenv("HOST_IN_GAME") != nullptr;  // the launcher opened over a running game
    // If the ROM can't be read, the digest list stays null with count 0 and the host still starts.
    if (image_digest(argv[1], digest[0])) {
        gi.sha256_list = digest;
        gi.sha256_count = 1;
    }
    // Slots not assigned below stay null, among them the package ones. The model holds only a
    // pointer to this struct, so it must outlive the run.
    PlinthLauncherCModCallbacks mods{};
    mods.feature_count = feature_count;
    mods.get_feature = get_feature;
    mods.get_feature_option = get_feature_option;
    mods.get_feature_option_choice = get_feature_option_choice;
    mods.set_feature_enabled = set_feature_enabled;
    mods.set_feature_option = set_feature_option;
    mods.diagnostic_count = diagnostic_count;
    mods.get_diagnostic = get_diagnostic;
    mods.apply = apply;

    LauncherPlatform platform;
    if (!launcher_platform_open(&platform, "Mods Test", 1180, 960)) return 2;
    auto model = std::make_unique<LauncherModel>();
    launcher_model_init(model.get(), nullptr, &gi, argv[1]);
    // Comes after launcher_model_init, which is given no interface, and before the Mods view is
    // opened.
    model->mods = &mods;
    // An index into g_features, not a place in the page's sorted list.
    model->mod_feature_selected = 1;  // the experimental feature with a problem
    launcher_model_set_view(model.get(), LAUNCHER_VIEW_MODS);
    LauncherTheme theme = launcher_theme_by_name("nes");
    // Returns once the launcher is done; the action is printed after the window closes, behind any
    // "[mods]" lines.
    const int action = launcher_backend_run(&platform, model.get(), &theme);
    launcher_platform_close(&platform);
    std::printf("action=%d\n", action);
    return 0;
}
