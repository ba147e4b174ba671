// A test host for the netplay room: a game with the fake netplay provider,
// then plinth_launcher_run_window once. Arguments: CONFIG_PATH MODE, where
// MODE is
//   guest  the launcher opens on the lobby browser with one LAN room that a
//          second fake in this process hosts on 127.0.0.1; joining it puts
//          the player in the room;
//   host   the player already hosts a room of three and may start it.
// Both rooms hold the same members and chat (a flag in one line). A started
// match is ready at once. Prints "result=N match=HEX" (the settings'
// netplay_match record after the run) and the provider's calls, one per
// line as "call: ...".
#include <cstdio>
#include <cstring>
#include <string>

#include "launcher/launcher_api.h"
#include "launcher/net_endpoint.h"
#include "launcher/netplay_api.h"
#include "tests/launcher/fake_netplay.h"

namespace {

FakeNetplay* g_fake = nullptr;
int (*g_start)(void*, const PlinthLauncherCSettings*) = nullptr;

// The fake's start, then the match is ready as a lobby server would report.
int start_and_ready(void* ctx, const PlinthLauncherCSettings* settings) {
    const int rc = g_start(ctx, settings);
    if (rc == 0) g_fake->match_is_ready = true;
    return rc;
}

PlinthLauncherCNetplayMember member(int slot, const char* name, const char* country, bool self, bool host,
                                    int latency) {
    PlinthLauncherCNetplayMember m{};
    m.slot = slot;
    std::snprintf(m.name, sizeof m.name, "%s", name);
    std::snprintf(m.account_id, sizeof m.account_id, "acct-%s", name);
    std::snprintf(m.country, sizeof m.country, "%s", country);
    m.is_self = self;
    m.is_host = host;
    m.ready = host ? 0 : 1;
    m.latency_ms = latency;
    return m;
}

PlinthLauncherCNetplayChatLine line(const char* sender, const char* text, uint32_t stamp, bool self) {
    PlinthLauncherCNetplayChatLine l{};
    std::snprintf(l.sender, sizeof l.sender, "%s", sender);
    std::snprintf(l.sender_account_id, sizeof l.sender_account_id, "acct-%s", sender);
    std::snprintf(l.message_id, sizeof l.message_id, "msg-%u", stamp);
    std::snprintf(l.text, sizeof l.text, "%s", text);
    l.stamp = stamp;
    l.is_self = self;
    return l;
}

void fill_room(FakeNetplay& f, bool local_hosts) {
    f.room_max_players_answer = 3;
    f.members = {member(0, "Mika", "FI", local_hosts, true, 0), member(1, "Rosa", "BR", !local_hosts, false, 48),
                 member(2, "Jun", "JP", false, false, 96)};
    // "Bonjour" with the flag of France: regional indicators F and R.
    f.lobby_chat = {line("Rosa", "hello from the south!", 1, !local_hosts),
                    line("Jun", "Bonjour \xF0\x9F\x87\xAB\xF0\x9F\x87\xB7 ready when you are", 2, false)};
    for (int i = 0; i < int(kLauncherNetplayMatchSize); ++i) f.match_record[i] = uint8_t(i * 7 + 1);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: netplay_room_host CONFIG guest|host\n");
        return 64;
    }
    const bool guest = std::strcmp(argv[2], "guest") == 0;
    static char sidecar[1100];
    std::snprintf(sidecar, sizeof sidecar, "%s", argv[1]);
    if (char* slash = std::strrchr(sidecar, '/'))
        std::strcpy(slash + 1, "rom.cfg");
    else
        std::strcpy(sidecar, "rom.cfg");

    FakeNetplay fake;
    g_fake = &fake;
    g_start = fake.table.start_match;
    fake.table.start_match = start_and_ready;
    fake.connected = true;
    fake.player_name = "Rosa";

    // The room another player hosts, for the guest to join over loopback.
    FakeNetplay other;
    if (guest) {
        PlinthLauncherCSettings none{};
        const int port = launcher_udp_find_free_port(7777, 33);
        const std::string endpoint = "127.0.0.1:" + std::to_string(port);
        if (port < 0 || other.table.host_lobby(other.table.ctx, "Mika's Lobby", endpoint.c_str(), "", &none, 1, 3) != 0) {
            std::fprintf(stderr, "no loopback port for the hosted room\n");
            return 77;
        }
        PlinthLauncherCNetplayLobby row{};
        std::snprintf(row.lobby_id, sizeof row.lobby_id, "lan:127.0.0.1:%d", other.hosted_port());
        std::snprintf(row.name, sizeof row.name, "Mika's Lobby");
        std::snprintf(row.country, sizeof row.country, "FI");
        row.players = 1;
        row.max_players = 3;
        row.latency_ms = -1;
        fake.lobbies = {row};
        fill_room(fake, false);
    } else {
        fake.in_room = true;
        fake.hosting = true;
        fill_room(fake, true);
    }

    PlinthLauncherCGameInfo gi{};
    gi.title = "Launcher Test Game";
    gi.platform = "NINTENDO ENTERTAINMENT SYSTEM";
    gi.console_id = "nes";
    gi.media_noun = "ROM";
    gi.config_path = argv[1];
    gi.rom_sidecar = sidecar;
    gi.players = 2;
    gi.netplay_enabled = 1;
    gi.netplay = &fake.table;
    gi.netplay_autostart = 1;
    PlinthLauncherCSettings settings{};
    settings.volume = 70;
    std::snprintf(settings.player_name, sizeof settings.player_name, "%s", guest ? "Rosa" : "Mika");
    // Stale bytes the launcher must replace with the provider's record.
    std::memset(settings.netplay_match, 0xEE, sizeof settings.netplay_match);

    plinth_launcher_set_preserve_sdl(0);
    char out[1024] = {};
    const int result = plinth_launcher_run_window("Netplay Room Test", &settings, &gi, ".", "", out, sizeof out);
    std::string hex;
    for (uint8_t b : settings.netplay_match) {
        char two[3];
        std::snprintf(two, sizeof two, "%02x", b);
        hex += two;
    }
    std::printf("result=%d match=%s\n", result, hex.c_str());
    for (const std::string& call : fake.calls) std::printf("call: %s\n", call.c_str());
    return 0;
}
