// A test host for the launcher window: a fake NES game's configuration,
// then plinth_launcher_run_window once. Arguments: CONFIG_PATH ROM_PATH
// [SHA256_HEX] [--menu] [--bios GOOD_SIZE] [--psx] [--netplay|--netplay-off].
// The game's default settings differ from the given ones in their volume
// (35 against 70). Prints "result=N out=[PATH] skip=S volume=V bios=[PATH]
// card1=[PATH] card2=[PATH]" on standard output.
//
// --menu registers a fake game menu of "borvik." items whose callbacks
// print "[game] get|set|run KEY..." lines; --bios offers a BIOS whose
// check accepts only a file of GOOD_SIZE bytes; --psx makes the game a
// PlayStation one with two memory cards and a card check.
//
// --console snes|psx|n64 makes the game one of that console instead, with
// no shortcut bindings of its own, so the bindings go to the console's
// stores; player 1 plays on the keyboard unless --pad GUID puts it on the
// controller of that GUID. --frame-step S advances the user-interface
// clock by S seconds a frame.
//
// --jobs gives the game the first-run setup and fake jobs: no toolchain is
// installed, a download is refused as not available offline, a zip
// installs; the setup's generate button prepares the selected ROM
// (reporting one long status line and holding for $HOST_JOB_MS
// milliseconds), a rebuild follows and the launcher ends for a relaunch.
// The jobs print "[game] ..." lines, and "relaunch=[PATH]" closes the
// output.
//
// --netplay hands over the fake netplay provider with a few lobbies (the
// player named "Ann"), and --netplay-off the same table with netplay
// switched off; both print "netplay_calls=N" with the number of calls the
// provider saw.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>

#include "launcher/launcher_api.h"
#include "launcher/ui/launcher_imgui.h"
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

// The card check: a 128 KiB image starting with "MC" is a card; its
// directory entries marked 0x51 are in use.
int inspect_card(const char* path, uint8_t out[24]) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return 0;
    static uint8_t card[131072];
    const size_t got = std::fread(card, 1, sizeof card, f);
    const bool longer = std::fgetc(f) != EOF;
    std::fclose(f);
    if (got != sizeof card || longer) return 0;
    out[0] = card[0] == 'M' && card[1] == 'C';
    for (int b = 0; b < 15; ++b) out[8 + b] = card[(b + 1) * 128] == 0x51;
    return 1;
}

// The fake jobs of --jobs.
int no_toolchain() { return 0; }
int toolchain_ensure(int mode, const char* zip, char* message, size_t message_size, PlinthLauncherCProgressFn,
                     void*) {
    std::printf("[game] toolchain mode=%d zip=[%s]\n", mode, zip ? zip : "");
    if (mode != 0) {
        std::snprintf(message, message_size, "Downloading is not available offline: choose a toolchain zip.");
        return 0;
    }
    return 1;
}
int prepare_rom(const char* input, char* result, size_t result_size, char*, size_t, PlinthLauncherCProgressFn progress,
                void* job) {
    progress(job, 0.4f,
             "Unpacking the game's sources into the build folder, checking every generated file against the "
             "game's identity, writing the project files for the portable toolchain and warming its caches before "
             "the first compile starts; this line goes on well past two lines of the progress window");
    const char* ms = std::getenv("HOST_JOB_MS");
    struct timespec hold {};
    const long total = ms ? std::atol(ms) : 0;
    hold.tv_sec = total / 1000;
    hold.tv_nsec = (total % 1000) * 1000000L;
    nanosleep(&hold, nullptr);
    std::printf("[game] prepared [%s]\n", input);
    std::snprintf(result, result_size, "%s", input);
    return 1;
}
int rebuild(const char* input, char* result, size_t result_size, char*, size_t, PlinthLauncherCProgressFn, void*) {
    std::printf("[game] rebuilt [%s]\n", input);
    std::snprintf(result, result_size, "/opt/launcher-test/game-rebuilt");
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

    bool menu = false, psx = false, jobs = false;
    int netplay = 0;  // 1 on, 2 handed over but switched off
    const char* console = nullptr;
    const char* pad_guid = nullptr;
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--menu") == 0) menu = true;
        if (std::strcmp(argv[i], "--psx") == 0) psx = true;
        if (std::strcmp(argv[i], "--jobs") == 0) jobs = true;
        if (std::strcmp(argv[i], "--netplay") == 0) netplay = 1;
        if (std::strcmp(argv[i], "--netplay-off") == 0) netplay = 2;
        if (std::strcmp(argv[i], "--bios") == 0 && i + 1 < argc) g_bios_size = std::atol(argv[++i]);
        if (std::strcmp(argv[i], "--console") == 0 && i + 1 < argc) console = argv[++i];
        if (std::strcmp(argv[i], "--pad") == 0 && i + 1 < argc) pad_guid = argv[++i];
        if (std::strcmp(argv[i], "--frame-step") == 0 && i + 1 < argc) launcher_ui_set_frame_step(std::atof(argv[++i]));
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
    struct Console {
        const char *id, *platform;
    };
    static const Console kConsoles[] = {
        {"snes", "SUPER NINTENDO"}, {"psx", "PLAYSTATION"}, {"n64", "NINTENDO 64"}};
    for (const Console& c : kConsoles)
        if (console && std::strcmp(console, c.id) == 0) {
            gi.platform = c.platform;
            gi.console_id = c.id;
            gi.players = 2;
        }
    if (jobs) {
        gi.setup_enabled = 1;
        gi.always_show_setup = 1;
        gi.build_required = 1;
        gi.toolchain_feature = 1;
        gi.toolchain_check = no_toolchain;
        gi.toolchain_ensure = toolchain_ensure;
        gi.prepare_selected_file = 1;
        gi.prepare_disc_progress = prepare_rom;
        gi.chain_rebuild = 1;
        gi.rebuild = rebuild;
        gi.restart_after_build = 1;
        gi.no_side_files = 1;
    }
    PlinthLauncherCSettings defaults{};
    defaults.volume = 35;
    gi.defaults = &defaults;
    PlinthLauncherCSettings settings{};
    settings.volume = 70;
    if (console) {
        settings.player_source[0] = pad_guid ? 2 : 1;
        if (pad_guid) std::snprintf(settings.pad_guid[0], sizeof settings.pad_guid[0], "%s", pad_guid);
    }
    if (psx) {
        gi.platform = "PLAYSTATION";
        gi.console_id = "psx";
        gi.media_noun = "Disc";
        gi.memcard_inspect = inspect_card;
        if (const char* card = std::getenv("HOST_CARD2"))
            std::snprintf(settings.memcard_path[1], sizeof settings.memcard_path[1], "%s", card);
    }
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
    std::printf("result=%d out=[%s] skip=%d volume=%d bios=[%s] card1=[%s] card2=[%s]\n", result, out,
                settings.skip_launcher, settings.volume, settings.bios_path, settings.memcard_path[0],
                settings.memcard_path[1]);
    char relaunch[512] = {};
    if (jobs) std::printf("relaunch=[%s]\n", plinth_launcher_relaunch_exe(relaunch, sizeof relaunch) ? relaunch : "");
    if (netplay) std::printf("netplay_calls=%zu\n", fake.calls.size());
    return 0;
}
