// Feeds arbitrary bytes to the netplay network settings reader as its
// file: every field stays terminated within its array, and what one read
// kept survives being written out and read again unchanged.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "launcher/model.h"
#include "launcher/netplay_ops.h"

namespace {

// The reader works in the current folder: one private folder for the run.
void enter_folder() {
    static const bool entered = [] {
        char pattern[] = "/tmp/fuzz_netplay_settings_XXXXXX";
        const char* made = mkdtemp(pattern);
        if (!made || chdir(made) != 0) std::abort();
        ::mkdir("saves", 0777);
        ::mkdir(kNetplaySettingsFolder, 0777);
        return true;
    }();
    (void)entered;
}

template <size_t N>
void check_terminated(const char (&field)[N]) {
    if (!std::memchr(field, 0, N)) std::abort();
}

// The model is large: two kept for the run, their settings fields set to
// the start values a launcher run gives them before each read.
LauncherModel* fresh_model(int which) {
    static LauncherModel* models[2] = {new LauncherModel(), new LauncherModel()};
    LauncherModel* m = models[which];
    std::memset(m->lobby_url, 0, sizeof m->lobby_url);
    std::memset(m->preferred_ip, 0, sizeof m->preferred_ip);
    std::snprintf(m->host_port, sizeof m->host_port, "7777");
    std::snprintf(m->host_ip, sizeof m->host_ip, "Detecting...");
    return m;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    enter_folder();
    FILE* f = std::fopen(kNetplaySettingsPath, "wb");
    if (!f) std::abort();
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
    LauncherModel* first = fresh_model(0);
    np_load_network_settings(first);
    check_terminated(first->lobby_url);
    check_terminated(first->host_ip);
    check_terminated(first->preferred_ip);
    check_terminated(first->host_port);

    const std::string text = np_network_settings_text(first);
    LauncherModel* second = fresh_model(1);
    np_apply_network_settings(second, text.data(), text.size());
    if (std::strcmp(first->lobby_url, second->lobby_url) != 0) std::abort();
    if (std::strcmp(first->host_port, second->host_port) != 0) std::abort();
    if (std::strcmp(first->host_ip, second->host_ip) != 0) std::abort();
    return 0;
}
