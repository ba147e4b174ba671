// A test host for the launcher window: a fake NES game's configuration,
// then plinth_launcher_run_window once. Arguments: CONFIG_PATH ROM_PATH
// [SHA256_HEX] [--menu] [--bios GOOD_SIZE] [--netplay|--netplay-off]. The
// game's default settings
// differ from the given ones in their volume (35 against 70). Prints
// "result=N out=[PATH] skip=S volume=V bios=[PATH]" on standard output.
//
// --menu registers a fake game menu of "borvik." items whose callbacks
// print "[game] get|set|run KEY..." lines; --bios offers a BIOS whose
// check accepts only a file of GOOD_SIZE bytes; --netplay hands over the
// fake netplay provider with a few lobbies (the player named "Ann"), and
// --netplay-off the same table with netplay switched off; both print
// "netplay_calls=N" with the number of calls the provider saw.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "launcher/launcher_api.h"
#include "menu/runtime_menu.h"
#include "tests/launcher/fake_netplay.h"

namespace {

bool parse_hex(const char* hex, uint8_t out[32]) {
    if (!hex || std::strlen(hex) != 64) return false;
    for (int i = 0; i < 32; ++i) {
        unsigned v = 0;
        if (std::sscanf(hex + 2 * i, "%2x", &v) != 1) return false;
        out[i] = uint8_t(v);
    }
    return true;
}

// The fake game: values by key, every call printed.
std::map<std::string, int> g_values;

int get_value(void*, const PlinthRuntimeUiItem* item, int32_t* out) {
    *out = g_values[item->key];
    return 1;
}
int set_value(void*, const PlinthRuntimeUiItem* item, int32_t v) {
    std::printf("[game] set %s=%d\n", item->key, v);
    g_values[item->key] = v;
    return 1;
}
int run_action(void*, const PlinthRuntimeUiItem* item) {
    std::printf("[game] run %s\n", item->key);
    return 1;
}

const char* const kFilters[] = {"Off", "CRT Soft", "LCD Grid", "Sharp", "Warm Composite"};
const char* const kWorlds[] = {"Garden Land", "Fruit Land", "Cake Land", "Toy Land", "Special Zones"};

PlinthRuntimeUiItem item(const char* key, const char* section, const char* label, int kind,
                         const char* description = "", const char* const* choices = nullptr, int count = 0) {
    PlinthRuntimeUiItem i{};
    i.key = key;
    i.section = section;
    i.label = label;
    i.description = description;
    i.kind = kind;
    i.choices = choices;
    i.choice_count = uint64_t(count);
    return i;
}

const PlinthRuntimeUiItem kItems[] = {
    item("borvik.hardcore", "Additional Modes", "Hardcore", 0),
    item("borvik.boss_rush", "Additional Modes", "Boss Rush", 0),
    item("borvik.start_mode", "Additional Modes", "Start", 3),
    item("borvik.start_boss_rush", "Additional Modes", "Start Boss Rush", 3),
    item("borvik.reset_title", "Additional Modes", "Title", 3),
    item("borvik.start_level", "Level select", "Start Level", 3),
    item("borvik.filter", "Display Options", "Display filter", 2, "", kFilters, 5),
    item("borvik.widescreen", "Display Options", "Widescreen", 0),
    item("borvik.infinite_lives", "Cheats", "Infinite Lives", 0),
    item("borvik.invincibility", "Cheats", "Invincibility", 0),
    item("borvik.freeze_timer", "Cheats", "Freeze Timer", 0),
    item("borvik.world", "Level select", "World", 2, "", kWorlds, 5),
    item("borvik.level", "Level select", "Level", 1),
    item("borvik.achievements_enabled", "Achievement Options", "Achievements", 0),
    item("borvik.reset_achievements", "Achievement Options", "Reset", 3),
    item("borvik.achievement.0", "Achievements", "First Steps", 0, "Clear the first level."),
    item("borvik.achievement.1", "Achievements", "Sweet Tooth", 0, "Reach Cake Land."),
    item("borvik.achievement.23", "Achievements", "Completionist", 0),
};

// The BIOS check: a file of the expected size, else the reason.
long g_bios_size = 0;
int bios_verify(void*, const char* bios_path, const char*, PlinthLauncherCBiosStatus* out) {
    *out = PlinthLauncherCBiosStatus{};
    struct stat st {};
    if (bios_path && bios_path[0] && ::stat(bios_path, &st) == 0 && st.st_size == g_bios_size) {
        out->ok = 1;
        std::snprintf(out->message, sizeof out->message, "FDS BIOS OK");
    } else if (bios_path && bios_path[0]) {
        std::snprintf(out->message, sizeof out->message, "not an FDS BIOS: %s", bios_path);
    } else {
        std::snprintf(out->message, sizeof out->message, "No FDS BIOS selected");
    }
    return 1;
}

PlinthLauncherCNetplayLobby lobby(const char* id, const char* name, int players, int max_players, int latency,
                                  const char* country, int locked, int spectators) {
    PlinthLauncherCNetplayLobby l{};
    std::snprintf(l.lobby_id, sizeof l.lobby_id, "%s", id);
    std::snprintf(l.name, sizeof l.name, "%s", name);
    std::snprintf(l.country, sizeof l.country, "%s", country);
    l.players = players;
    l.max_players = max_players;
    l.latency_ms = latency;
    l.has_password = locked;
    l.spectators_allowed = spectators > 0;
    l.spectator_capacity = spectators;
    return l;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: launcher_host CONFIG ROM [SHA256] [--menu] [--bios SIZE]\n");
        return 64;
    }
    static uint8_t digest[1][32];
    static char sidecar[1100];
    std::snprintf(sidecar, sizeof sidecar, "%s", argv[1]);
    if (char* slash = std::strrchr(sidecar, '/'))
        std::strcpy(slash + 1, "rom.cfg");
    else
        std::strcpy(sidecar, "rom.cfg");

    bool menu = false;
    int netplay = 0;  // 1 on, 2 handed over but switched off
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--menu") == 0) menu = true;
        if (std::strcmp(argv[i], "--netplay") == 0) netplay = 1;
        if (std::strcmp(argv[i], "--netplay-off") == 0) netplay = 2;
        if (std::strcmp(argv[i], "--bios") == 0 && i + 1 < argc) g_bios_size = std::atol(argv[++i]);
    }

    PlinthLauncherCGameInfo gi{};
    gi.title = menu ? "Borvik Quarlen NES Plinth" : "Launcher Test Game";
    gi.platform = "NINTENDO ENTERTAINMENT SYSTEM";
    gi.console_id = "nes";
    gi.media_noun = "ROM";
    gi.config_path = argv[1];
    gi.rom_sidecar = sidecar;
    gi.players = 1;
    gi.integer_scale_offered = 1;
    if (argc > 3 && parse_hex(argv[3], digest[0])) {
        gi.sha256_list = digest;
        gi.sha256_count = 1;
    }
    static const char* const kBiosPatterns[] = {"*.rom", "*.bin"};
    if (g_bios_size > 0) {
        gi.platform = "FAMICOM DISK SYSTEM";
        gi.bios_offered = 1;
        gi.bios_label = "FDS BIOS";
        gi.bios_verify_ex = bios_verify;
        gi.bios_patterns = kBiosPatterns;
        gi.bios_pattern_count = 2;
        gi.bios_filter = "Famicom Disk System BIOS";
        gi.no_side_files = 1;
    }
    PlinthLauncherCSettings defaults{};
    defaults.volume = 35;
    gi.defaults = &defaults;
    PlinthLauncherCSettings settings{};
    settings.volume = 70;
    if (const char* bios = std::getenv("HOST_BIOS_PATH")) std::snprintf(settings.bios_path, sizeof settings.bios_path, "%s", bios);
    static const PlinthRuntimeUiItemOps ops{nullptr, get_value, set_value, run_action, nullptr, nullptr, nullptr,
                                            nullptr, nullptr};
    if (menu) {
        g_values["borvik.level"] = 1;
        g_values["borvik.achievements_enabled"] = 1;
        g_values["borvik.achievement.1"] = 1;
        if (std::getenv("HOST_HARDCORE")) g_values["borvik.hardcore"] = 1;
        plinth_launcher_set_game_menu(kItems, sizeof kItems / sizeof kItems[0], &ops);
    }
    static FakeNetplay fake;
    if (netplay) {
        gi.netplay = &fake.table;
        gi.netplay_enabled = netplay == 1;
        std::snprintf(settings.player_name, sizeof settings.player_name, "Ann");
        fake.connected = true;
        fake.lobbies = {lobby("lan:127.0.0.1:7790", "Garden party", 1, 2, 12, "de", 0, 0),
                        lobby("online-7", "Cake run", 2, 4, -1, "jp", 1, 4),
                        lobby("online-9", "", 1, 2, 140, "", 0, 2)};
        fake.host_addresses = {{"192.168.1.20", "LAN"}, {"203.0.113.5", "Public"}};
    }
    plinth_launcher_set_preserve_sdl(0);
    char out[1024] = {};
    const int result = plinth_launcher_run_window("Launcher Test", &settings, &gi, ".", argv[2], out, sizeof out);
    std::printf("result=%d out=[%s] skip=%d volume=%d bios=[%s]\n", result, out, settings.skip_launcher,
                settings.volume, settings.bios_path);
    if (netplay) std::printf("netplay_calls=%zu\n", fake.calls.size());
    return 0;
}
