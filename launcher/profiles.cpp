// The eleven console profiles: media, buttons, pad art, panels, patterns.
#include <iterator>

#include "launcher/model.h"

namespace {

// The PSX and N64 buttons follow their key stores' input order: a
// button's index is its input in the store.
constexpr LauncherPadButton kPsxButtons[] = {
    {"Up", 0},          {"Down", 1},         {"Left", 2},         {"Right", 3},        {"Triangle", 4},
    {"Circle", 5},      {"Cross", 6},        {"Square", 7},       {"L1", 8},           {"L2", 9},
    {"R1", 10},         {"R2", 11},          {"L3", 12},          {"R3", 13},          {"Start", 14},
    {"Select", 15},     {"LStick Up", 16},   {"LStick Down", 17}, {"LStick Left", 18}, {"LStick Right", 19},
    {"RStick Up", 20},  {"RStick Down", 21}, {"RStick Left", 22}, {"RStick Right", 23}};
// Three profiles use this table: SNES, smsgg and vb. Renaming or renumbering a button here changes
// it for all of them, and kSnesBindLayout refers to these numbers as well.
constexpr LauncherPadButton kSnesButtons[] = {{"Up", 0}, {"Down", 1}, {"Left", 2},   {"Right", 3},
                                              {"A", 4},  {"B", 5},    {"X", 6},      {"Y", 7},
                                              {"L", 8},  {"R", 9},    {"Start", 10}, {"Select", 11}};
// Each number equals the entry's position, and kN64BindLayout names buttons by it ("Z" is 2,
// "Stick Up" is 14). A button inserted in the middle would break the match with the key store and
// put wrong buttons into the grid.
constexpr LauncherPadButton kN64Buttons[] = {
    {"A", 0},          {"B", 1},           {"Z", 2},           {"Start", 3},       {"D-Up", 4},
    {"D-Down", 5},     {"D-Left", 6},      {"D-Right", 7},     {"L", 8},           {"R", 9},
    {"C-Up", 10},      {"C-Down", 11},     {"C-Left", 12},     {"C-Right", 13},    {"Stick Up", 14},
    {"Stick Down", 15}, {"Stick Left", 16}, {"Stick Right", 17}};
// The Controller view's grids, column by column: SNES d-pad, face
// buttons, shoulders and Start/Select; N64 d-pad with A and B, Z and
// Start with the stick, the C buttons with the shoulders.
constexpr int32_t kSnesBindLayout[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
// Three columns of six, matching the 3 and 6 that follow the layout in the N64 profile. Read in
// sixes, 4 to 7, 0 and 1 are the d-pad, A and B; 2, 3 and 14 to 17 are Z, Start and the stick; 10
// to 13, 8 and 9 are the C buttons, L and R. All 18 inputs occur once, so a new button needs a
// place here and a larger grid in the profile.
constexpr int32_t kN64BindLayout[] = {4, 5, 6, 7, 0, 1, 2, 3, 14, 15, 16, 17, 10, 11, 12, 13, 8, 9};
// C takes number 6, so X, Y and Z are 7, 8 and 9, while the SNES table has X at 6. A button number
// has meaning only together with its own system's table.
constexpr LauncherPadButton kGenesisButtons[] = {{"Up", 0}, {"Down", 1}, {"Left", 2}, {"Right", 3},
                                                 {"A", 4},  {"B", 5},    {"C", 6},    {"X", 7},
                                                 {"Y", 8},  {"Z", 9},    {"Start", 10}, {"Mode", 11}};
// Ten buttons without X and Y, which puts L at 6 and Start at 8; in the SNES table those are 8 and
// 10.
constexpr LauncherPadButton kGbaButtons[] = {{"Up", 0}, {"Down", 1}, {"Left", 2}, {"Right", 3}, {"A", 4},
                                             {"B", 5},  {"L", 6},    {"R", 7},    {"Start", 8}, {"Select", 9}};
// The NES order, the one the frontend converts its bindings into.
constexpr LauncherPadButton kNesButtons[] = {{"Up", 0}, {"Down", 1}, {"Left", 2},  {"Right", 3},
                                             {"A", 4},  {"B", 5},    {"Start", 6}, {"Select", 7}};
// Same names and numbers as the NES table but kept apart, so a change to the NES order does not
// reach the two Game Boy profiles that share this one.
constexpr LauncherPadButton kGbButtons[] = {{"Up", 0}, {"Down", 1}, {"Left", 2},  {"Right", 3},
                                            {"A", 4},  {"B", 5},    {"Start", 6}, {"Select", 7}};
// Equal to kSnesButtons entry for entry, but a table of its own: editing that one leaves the DS
// alone.
constexpr LauncherPadButton kNdsButtons[] = {{"Up", 0}, {"Down", 1}, {"Left", 2}, {"Right", 3},
                                             {"A", 4},  {"B", 5},    {"X", 6},    {"Y", 7},
                                             {"L", 8},  {"R", 9},    {"Start", 10}, {"Select", 11}};

// Genesis is the only profile with such a list; the other ten pass nullptr with a count of 0.
constexpr int32_t kGenesisPadModes[] = {1, 2};

// These panel lists enter a profile without a count, so the closing nullptr is the only mark of
// their end. A new name goes before it.
const char* const kDashGameControllerSave[] = {"game", "controller", "save", nullptr};
const char* const kDashGameController[] = {"game", "controller", nullptr};
const char* const kDashN64[] = {"game", "controller", "tpak", nullptr};
const char* const kDashNds[] = {"game", "controller", "identity", nullptr};
const char* const kSetPsx[] = {"video", "audio", "input", "system", "hotkeys", nullptr};
// Shared by SNES, smsgg and vb, as the next list is by N64, Genesis and both Game Boys. A panel
// meant for one of them needs a separate list.
const char* const kSetVideoAudioHotkeys[] = {"video", "audio", "hotkeys", nullptr};
const char* const kSetVideoAudio[] = {"video", "audio", nullptr};
const char* const kSetGba[] = {"video", "audio", "system", "solar", "hotkeys", nullptr};
const char* const kSetNes[] = {"video", "audio", "system", nullptr};
const char* const kSetNds[] = {"video", "audio", "input", nullptr};
// All eleven profiles point at this list, so a name added here reaches every system.
const char* const kControllerPanels[] = {"controller_config", nullptr};

// The screen names and the file patterns below are passed with a std::size count, so they carry no
// closing nullptr; one added here would be counted as an entry.
const char* const kGbaScreens[] = {"Raw", "Unlit", "Frontlit", "Backlit", "Classic"};
const char* const kGbScreens[] = {"DMG",
                                  "Game Boy Pocket",
                                  "Game Boy Light",
                                  "Black & White",
                                  "Amber (Phosphor)",
                                  "Super Game Boy",
                                  "Super Game Boy (No Border)"};

// "*.bin" also stands in the Genesis and GBA lists, so an extension can fit several systems and
// does not identify one.
const char* const kPsxPatterns[] = {"*.cue", "*.bin", "*.car", "*.sbi", "*.chd"};
const char* const kSnesPatterns[] = {"*.sfc", "*.smc", "*.fig", "*.swc"};
const char* const kN64Patterns[] = {"*.z64", "*.n64", "*.v64"};
const char* const kGenesisPatterns[] = {"*.bin", "*.md", "*.gen", "*.smd"};
const char* const kGbaPatterns[] = {"*.gba", "*.agb", "*.bin"};
const char* const kNesPatterns[] = {"*.nes"};
const char* const kGbPatterns[] = {"*.gb", "*.gbc", "*.sgb"};
const char* const kNdsPatterns[] = {"*.nds", "*.srl"};

// Feature flags: only ws_cells and disc_based are read so far.
constexpr LauncherProfileFeatures features(int32_t save_kind, int32_t save_slots, bool ws_cells, bool disc_based) {
    // The empty braces zero the flags first, so a feature without a line below reads as off.
    LauncherProfileFeatures f{save_kind, save_slots, nullptr, {}};
    f.flags[kProfileFeatureWsCells] = ws_cells;
    f.flags[kProfileFeatureDiscBased] = disc_based;
    return f;
}

}  // namespace

// The values are matched to the members by position alone. A member added in the middle of the
// struct shifts every later value in all eleven profiles, and neighbouring zeros and nulls may
// still compile. This is the only profile marked disc_based and the only one with three pad
// images; the others fill the unused image places with nullptr.
const LauncherSystemProfile kSystemProfilePsx = {
    "psx", "PLAYSTATION", "psx", "Disc", kPsxButtons, std::size(kPsxButtons),
    {"pad.tga", "pad_analog.tga", "pad_digital.tga"}, 8, nullptr, 0, 0, features(2, 2, false, true), nullptr,
    0x2C391, kDashGameControllerSave, kSetPsx, kControllerPanels, nullptr, 0, kPsxPatterns, std::size(kPsxPatterns),
    "PlayStation disc / SBI (.cue/.bin/.car/.sbi/.chd)", {nullptr, nullptr}, 0, "brand_psx.tga", nullptr,
    2, 0, nullptr, 0, 0};

// Twelve buttons fill the grid of 3 columns by 4 rows given at the end. smsgg and vb share the
// button table but pass no layout.
const LauncherSystemProfile kSystemProfileSnes = {
    "snes", "SUPER NINTENDO", nullptr, "ROM", kSnesButtons, std::size(kSnesButtons), {"pad.tga", nullptr, nullptr},
    2, nullptr, 0, 0, features(0, 0, false, false), nullptr, 0xC7FF, kDashGameController, kSetVideoAudioHotkeys,
    kControllerPanels, nullptr, 0, kSnesPatterns, std::size(kSnesPatterns), "SNES ROM (.sfc .smc .fig .swc)",
    {nullptr, nullptr}, 0, nullptr, nullptr,
    1, 1, kSnesBindLayout, 3, 4};

// The only profile that names a wordmark image; its brand image, the place just before, stays
// null.
const LauncherSystemProfile kSystemProfileN64 = {
    "n64", "NINTENDO 64", "n64", "ROM", kN64Buttons, std::size(kN64Buttons), {"pad_n64.tga", nullptr, nullptr}, 4,
    nullptr, 0, 1, features(0, 0, false, false), nullptr, 0x7FF, kDashN64, kSetVideoAudio, kControllerPanels,
    nullptr, 0, kN64Patterns, std::size(kN64Patterns), "N64 ROM (.z64 .n64 .v64)", {nullptr, nullptr}, 0, nullptr,
    "wordmark_n64.tga",
    1, 1, kN64BindLayout, 3, 6};

// The only profile with ws_cells on, and so the only one for which launcher_profile_ws_cells
// answers true.
const LauncherSystemProfile kSystemProfileGenesis = {
    "genesis", "SEGA GENESIS", "genesis", "ROM", kGenesisButtons, std::size(kGenesisButtons),
    {"pad_genesis.tga", nullptr, nullptr}, 4, kGenesisPadModes, std::size(kGenesisPadModes), 0,
    features(0, 0, true, false), nullptr, 0x7FF, kDashGameController, kSetVideoAudio, kControllerPanels, nullptr, 0,
    kGenesisPatterns, std::size(kGenesisPatterns), "Sega Genesis ROM (.bin/.md/.gen/.smd)", {nullptr, nullptr}, 0,
    "brand_genesis.tga", nullptr,
    1, 1, nullptr, 0, 0};

const LauncherSystemProfile kSystemProfileGba = {
    "gba", "GAME BOY ADVANCE", "gba", "ROM", kGbaButtons, std::size(kGbaButtons), {"pad_gba.tga", nullptr, nullptr},
    1, nullptr, 0, 0, features(0, 0, false, false), nullptr, 0x3F5, kDashGameController, kSetGba, kControllerPanels,
    kGbaScreens, std::size(kGbaScreens), kGbaPatterns, std::size(kGbaPatterns), "Game Boy Advance ROM (.gba)",
    {nullptr, nullptr}, 0, nullptr, nullptr,
    0, 0, nullptr, 0, 0};

// The only profile that fills the pair of names; everywhere else both are null.
const LauncherSystemProfile kSystemProfileNes = {
    "nes", "NINTENDO ENTERTAINMENT SYSTEM", "nes", "ROM", kNesButtons, std::size(kNesButtons),
    {"pad_nes.tga", nullptr, nullptr}, 4, nullptr, 0, 0, features(0, 0, false, false), nullptr, 0x7FF,
    kDashGameController, kSetNes, kControllerPanels, nullptr, 0, kNesPatterns, std::size(kNesPatterns),
    "NES ROM (.nes)", {"Accelerated", "Software"}, 1, "brand_nes.tga", nullptr,
    0, 0, nullptr, 0, 0};

// Takes its buttons, screens and patterns from the same tables as the Game Boy profile, so both
// accept .gb, .gbc and .sgb files. The two differ only in id, titles, images and the file
// description.
const LauncherSystemProfile kSystemProfileGbc = {
    "gbc", "GAME BOY COLOR", "gbc", "ROM", kGbButtons, std::size(kGbButtons), {"pad_gbc.tga", nullptr, nullptr}, 1,
    nullptr, 0, 0, features(0, 0, false, false), nullptr, 0x7FF, kDashGameController, kSetVideoAudio,
    kControllerPanels, kGbScreens, std::size(kGbScreens), kGbPatterns, std::size(kGbPatterns),
    "Game Boy Color ROM (.gbc/.gb)", {nullptr, nullptr}, 0, "brand_gbc.tga", nullptr,
    2, 0, nullptr, 0, 0};

const LauncherSystemProfile kSystemProfileGb = {
    "gb", "GAME BOY", "gb", "ROM", kGbButtons, std::size(kGbButtons), {"pad_gb.tga", nullptr, nullptr}, 1, nullptr,
    0, 0, features(0, 0, false, false), nullptr, 0x7FF, kDashGameController, kSetVideoAudio, kControllerPanels,
    kGbScreens, std::size(kGbScreens), kGbPatterns, std::size(kGbPatterns), "Game Boy ROM (.gb/.gbc)",
    {nullptr, nullptr}, 0, "brand_gb.tga", nullptr,
    2, 0, nullptr, 0, 0};

const LauncherSystemProfile kSystemProfileNds = {
    "nds", "NINTENDO DS", "nds", "ROM", kNdsButtons, std::size(kNdsButtons), {"pad_nds.tga", nullptr, nullptr}, 1,
    nullptr, 0, 0, features(0, 0, false, false), nullptr, 0x7FF, kDashNds, kSetNds, kControllerPanels, nullptr, 0,
    kNdsPatterns, std::size(kNdsPatterns), "Nintendo DS ROM (.nds .srl)", {nullptr, nullptr}, 1, "brand_nds.tga",
    nullptr,
    0, 0, nullptr, 0, 0};

// Has no file patterns and no description. By the rule in pickers.h an empty pattern list allows
// every extension, so the count must stay 0 while the pointer is null.
const LauncherSystemProfile kSystemProfile_smsgg = {
    "smsgg", "MASTER SYSTEM", nullptr, "ROM", kSnesButtons, std::size(kSnesButtons), {"pad.tga", nullptr, nullptr},
    2, nullptr, 0, 0, features(0, 0, false, false), nullptr, 0x7FF, kDashGameController, kSetVideoAudioHotkeys,
    kControllerPanels, nullptr, 0, nullptr, 0, nullptr, {nullptr, nullptr}, 0, nullptr, nullptr,
    0, 0, nullptr, 0, 0};

// Same values as smsgg apart from the id and the title.
const LauncherSystemProfile kSystemProfile_vb = {
    "vb", "VIRTUAL BOY", nullptr, "ROM", kSnesButtons, std::size(kSnesButtons), {"pad.tga", nullptr, nullptr}, 2,
    nullptr, 0, 0, features(0, 0, false, false), nullptr, 0x7FF, kDashGameController, kSetVideoAudioHotkeys,
    kControllerPanels, nullptr, 0, nullptr, 0, nullptr, {nullptr, nullptr}, 0, nullptr, nullptr,
    0, 0, nullptr, 0, 0};

// A null profile gives false, so callers need no check of their own. Among the profiles here only
// PSX gives true.
bool launcher_profile_disc_based(const LauncherSystemProfile* profile) {
    return profile && profile->features.flags[kProfileFeatureDiscBased];
}

bool launcher_profile_ws_cells(const LauncherSystemProfile* profile) {
    return profile && profile->features.flags[kProfileFeatureWsCells];
}
