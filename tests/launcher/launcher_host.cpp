// A test host for the launcher window: a fake NES game's configuration,
// then plinth_launcher_run_window once. Arguments: CONFIG_PATH ROM_PATH
// [SHA256_HEX]. The game's default settings differ from the given ones in
// their volume (35 against 70). Prints "result=N out=[PATH] skip=S
// volume=V" on standard output.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "launcher/launcher_api.h"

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

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: launcher_host CONFIG ROM [SHA256]\n");
        return 64;
    }
    static uint8_t digest[1][32];
    static char sidecar[1100];
    std::snprintf(sidecar, sizeof sidecar, "%s", argv[1]);
    if (char* slash = std::strrchr(sidecar, '/'))
        std::strcpy(slash + 1, "rom.cfg");
    else
        std::strcpy(sidecar, "rom.cfg");

    PlinthLauncherCGameInfo gi{};
    gi.title = "Launcher Test Game";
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
    PlinthLauncherCSettings defaults{};
    defaults.volume = 35;
    gi.defaults = &defaults;
    PlinthLauncherCSettings settings{};
    settings.volume = 70;
    plinth_launcher_set_preserve_sdl(0);
    char out[1024] = {};
    const int result = plinth_launcher_run_window("Launcher Test", &settings, &gi, ".", argv[2], out, sizeof out);
    std::printf("result=%d out=[%s] skip=%d volume=%d\n", result, out, settings.skip_launcher, settings.volume);
    return 0;
}
