// What the netplay pages do with the game's provider, against the fake
// provider: error codes, joining (real loopback rooms), host addresses, the
// blocked list, Create Lobby and its port checks, the network settings
// file, the match hand-off and the model's netplay start. Each test runs in
// a private current folder (the settings file is relative to it).
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "launcher/model.h"
#include "launcher/moderation.h"
#include "launcher/netplay_ops.h"
#include "support/files.h"
#include "support/test_support.h"
#include "tests/launcher/fake_netplay.h"

namespace {

namespace fs = std::filesystem;

// A UDP port held on 127.0.0.1 for the holder's life (Linux then refuses
// the wildcard bind the launcher's port checks make).
class HeldPort {
public:
    // Neither a failed socket call nor a failed bind throws; both leave fd_ at -1. A test asks
    // held() right after construction and skips itself when the port could not be had.
    explicit HeldPort(int port) {
        fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(port));
        if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
            ::close(fd_);
            // With fd_ back at -1, held() answers false and the destructor does not close the same
            // descriptor number a second time, when it may already belong to another socket.
            fd_ = -1;
        }
    }
    ~HeldPort() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// The struct starts out zeroed, so fields not set here are 0 or empty. Text longer than a field is
// cut by snprintf. The player count is fixed at 1; a max_players of 0 stands for a row that gives
// no size.
PlinthLauncherCNetplayLobby lobby(const char* id, const char* name, int max_players, int has_password = 0) {
    PlinthLauncherCNetplayLobby l{};
    std::snprintf(l.lobby_id, sizeof l.lobby_id, "%s", id);
    std::snprintf(l.name, sizeof l.name, "%s", name);
    l.players = 1;
    l.max_players = max_players;
    l.has_password = has_password;
    return l;
}

// Fixture that drives a real LauncherModel against the fake provider. A test sets fields of fake,
// calls one np_ function and reads back the model and the recorded calls. fake is declared before
// model, so the table the launcher was handed outlives the model.
class Netplay : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = ziztest::fresh_test_dir("ziz_netplay_ops");
        // Read before the folder change below, because TearDown needs the folder the process
        // started in.
        old_cwd_ = fs::current_path();
        fs::current_path(dir_);
        plinth_moderation_load(dir_.c_str());
        // Takes no model: the run state it resets lives outside LauncherModel, and a fresh model
        // alone would still carry what an earlier test did. TearDown resets it again for whatever
        // runs next in the process.
        np_reset_run_state();
        init();
    }
    void TearDown() override {
        np_reset_run_state();
        // Leave the test folder before deleting it; otherwise the process would sit in a removed
        // folder and the next test's current_path() would fail.
        fs::current_path(old_cwd_);
        fs::remove_all(dir_);
    }
    // Also called again by tests that change the fake's defaults first, since a model takes those
    // at its start. With enabled false the table pointer is still handed over, which separates
    // "switched off" from "no table".
    void init(bool enabled = true) {
        gi_ = PlinthLauncherCGameInfo{};
        gi_.platform = "NINTENDO ENTERTAINMENT SYSTEM";
        gi_.rom_sidecar = "/nonexistent/rom.cfg";
        gi_.netplay_enabled = enabled;
        gi_.netplay = &fake.table;
        model = std::make_unique<LauncherModel>();
        // Cleared before the model starts, so calls made by launcher_model_init itself stay in the
        // record. Tests that want an empty record clear it once more.
        fake.calls.clear();
        launcher_model_init(model.get(), &settings, &gi_, nullptr);
    }
    LauncherModel* m() { return model.get(); }

    FakeNetplay fake;
    PlinthLauncherCSettings settings{};
    PlinthLauncherCGameInfo gi_{};
    std::unique_ptr<LauncherModel> model;
    fs::path dir_, old_cwd_;
};

TEST_F(Netplay, EveryErrorCodeBecomesItsMessageAndIsClearedOnce) {
    const struct {
        const char* code;
        const char* status;
    } rows[] = {
        {"password_invalid", "That password can't be used. Use a shorter one without control characters."},
        {"need_players", "Need two players before starting."},
        {"missing_endpoints", "Peer connection info missing — have guests rejoin, then retry Play."},
        {"relay_unavailable",
         "Couldn't start through the host. A guest can't reach your port, or no public endpoint was found. Remove "
         "any spectators and retry."},
        {"host_slot_fixed", "Host stays in seat 1. Rearrange guests among the other seats."},
        {"not_host", "Only the host can start the match."},
        {"not_all_ready", "Lobby server is outdated (ready gate). Retry Play, or redeploy plinth-net-server main."},
        {"connect_timeout_ice", "Online connection timed out. Allow the game through your firewall, then rejoin and retry."},
        {"connect_timeout_lan",
         "LAN connection timed out. Check the address, firewall, and that both players are still in the lobby."},
        {"peer_disconnected", "The other player stopped responding. Rejoin to retry."},
        {"transport_unavailable", "Online transport could not start. This build must include ICE/NAT traversal."},
        {"netplay_start_failed", "Netplay could not start. Check the log and retry."},
        {"disc_mismatch", "Disc dump does not match the host (TOC / tracks). Mount the same supported .cue dump."},
        {"version_mismatch", "Game version does not match the lobby."},
        {"game_mismatch", "This lobby is for a different game."},
        {"peer_needs_mods",
         "Cannot start yet: a player is missing mods this lobby uses. Open Mods to see who, or turn the mod off."},
        {"need_mods", "This lobby needs mods you do not have. Open Mods to see which, install them, then join again."},
        {"mod_offer_too_large", "Too many mods installed to announce to the lobby. Remove some and try again."},
        {"cooldown", "Matchmaking: Cooldown For Declining"},
        {"Need_Players", "Lobby error: Need_Players"},  // compared exactly
        {"brand_new_code", "Lobby error: brand_new_code"},
    };
    for (const auto& r : rows) {
        // An empty status before each row makes sure the text compared below comes from this code
        // and not from the row before.
        m()->netplay_status[0] = 0;
        fake.calls.clear();
        fake.error_code = r.code;
        np_ingest_last_error(m(), &fake.table);
        EXPECT_STREQ(m()->netplay_status, r.status) << r.code;
        EXPECT_EQ(fake.count("clear_last_error"), 1) << r.code;
        // Cleared at the provider: the next frame changes nothing.
        np_ingest_last_error(m(), &fake.table);
        EXPECT_EQ(fake.count("clear_last_error"), 1) << r.code;
        // These codes end in the status line alone. The two that reopen a dialog have their own
        // test, RejectedNamesReopenTheirDialogs.
        EXPECT_FALSE(m()->name_dialog_open || m()->host_dialog_open) << r.code;
    }

    // The provider's automatch message fills the cooldown line.
    fake.error_code = "cooldown";
    fake.automatch_text = "declined 3 matches, wait 2 minutes";
    np_ingest_last_error(m(), &fake.table);
    EXPECT_STREQ(m()->netplay_status, "Matchmaking: declined 3 matches, wait 2 minutes");

    // A long code is cut to the status line, never past it.
    fake.error_code = std::string(300, 'x');
    np_ingest_last_error(m(), &fake.table);
    // "Lobby error: " and 300 characters make 313, so the message fills the field, and the length
    // is exactly one less than its size, the last byte being the terminator. The check holds for a
    // field of up to 314 bytes.
    EXPECT_EQ(std::strlen(m()->netplay_status), sizeof m()->netplay_status - 1);
}

TEST_F(Netplay, RejectedNamesReopenTheirDialogs) {
    // A name is filled in first so that the check for an empty one below shows the rejection wiped
    // it.
    std::snprintf(m()->settings.player_name, sizeof m()->settings.player_name, "Taken");
    fake.error_code = "name_rejected";
    np_ingest_last_error(m(), &fake.table);
    EXPECT_STREQ(m()->name_error, "That name can't be used. Please pick another one.");
    EXPECT_STREQ(m()->settings.player_name, "");
    EXPECT_TRUE(m()->name_dialog_open);
    EXPECT_TRUE(m()->name_prompted);
    // The reason is shown inside the dialog through name_error, so the status line stays empty.
    EXPECT_STREQ(m()->netplay_status, "");

    fake.error_code = "lobby_name_rejected";
    np_ingest_last_error(m(), &fake.table);
    EXPECT_STREQ(m()->lobby_name_error, "That lobby name can't be used. Please rename the lobby.");
    EXPECT_TRUE(m()->host_dialog_open);
    // One clear for each of the two codes: a rejected name is acknowledged to the provider just
    // like a plain error.
    EXPECT_EQ(fake.count("clear_last_error"), 2);
}

// Three ways to have nothing to do: no code, no model together with no clear slot, and no slot to
// read a code from. Each call must return without touching the status or recording a provider
// call.
TEST_F(Netplay, NoCodeOrNoSlotClearsNothing) {
    fake.calls.clear();
    np_ingest_last_error(m(), &fake.table);  // null code
    fake.error_code = "need_players";
    fake.table.clear_last_error = nullptr;
    np_ingest_last_error(nullptr, &fake.table);
    EXPECT_STREQ(m()->netplay_status, "");
    fake.table.last_error_code = nullptr;
    np_ingest_last_error(m(), &fake.table);
    EXPECT_STREQ(m()->netplay_status, "");
    EXPECT_TRUE(fake.calls.empty());
}

TEST_F(Netplay, JoinSelectedNeedsARowThatStillExists) {
    fake.lobbies = {lobby("room-a", "A", 4), lobby("room-b", "B", 4)};
    // The second entry makes the provider fail to fill row 1 although the list still counts it.
    // Row 2 in the loop below lies past the end of the two-row list; both get the same message.
    fake.lobby_fills = {true, false};
    m()->selected_lobby = -1;
    np_join_selected(m());
    EXPECT_STREQ(m()->netplay_status, "Select a lobby from the server list.");
    for (const int row : {1, 2}) {
        m()->selected_lobby = row;
        np_join_selected(m());
        EXPECT_STREQ(m()->netplay_status, "Selected lobby is no longer available.") << row;
    }
    EXPECT_EQ(fake.count("join_lobby"), 0);
}

// Two fakes play the two sides: host opens a real UDP room on loopback, and the fixture's fake
// joins it. The rows cover a LAN room that answers, a LAN address with nobody behind it, and an
// online room.
TEST_F(Netplay, JoinSelectedJoinsALoopbackRoomOrSaysNobodyIsThere) {
    FakeNetplay host;
    if (host.table.host_lobby(host.table.ctx, "Room", "127.0.0.1:7791", "", nullptr, 1, 2) != 0)
        GTEST_SKIP() << "UDP port 7791 is in use by another program";

    fake.lobbies = {lobby("lan:127.0.0.1:7791", "LAN room", 0), lobby("lan:127.0.0.1:7792", "Empty", 3)};
    m()->selected_lobby = 0;
    np_join_selected(m());
    EXPECT_STREQ(m()->netplay_status, "");
    EXPECT_TRUE(m()->lobby_is_lan);
    EXPECT_STREQ(m()->direct_address, "127.0.0.1:7791");
    EXPECT_EQ(m()->room_size, launcher_model_netplay_room_max_players(m(), 1));  // the row gave no size
    const std::string args = fake.last_args("join_lobby");
    // The arguments are the lobby id, an empty password and the guest's own bind address. Just the
    // first two digits of the guest port are compared, because the port picked depends on which
    // ones are free on the machine.
    EXPECT_EQ(args.find("\"lan:127.0.0.1:7791\", \"\", \"0.0.0.0:77"), 0u) << args;

    m()->selected_lobby = 1;
    np_join_selected(m());
    EXPECT_STREQ(m()->netplay_status,
                 "No LAN/Direct IP lobby at that address. If the host is online, join from the server list.");

    // An online row: the room is not a LAN room and its size comes from the row.
    fake.lobbies.push_back(lobby("online-1", "Online", 6));
    m()->selected_lobby = 2;
    np_join_selected(m());
    // The earlier LAN join left lobby_is_lan true and direct_address filled; joining an online row
    // has to undo both.
    EXPECT_FALSE(m()->lobby_is_lan);
    EXPECT_STREQ(m()->direct_address, "");
    EXPECT_EQ(m()->room_size, 6);
}

TEST_F(Netplay, LockedRoomAsksForThePasswordFirst) {
    FakeNetplay host;
    host.join_password = "swordfish";
    if (host.table.host_lobby(host.table.ctx, "Room", "127.0.0.1:7793", "swordfish", nullptr, 1, 2) != 0)
        GTEST_SKIP() << "UDP port 7793 is in use by another program";
    fake.lobbies = {lobby("lan:127.0.0.1:7793", "Locked", 4, 1)};
    m()->selected_lobby = 0;
    // Left over from an earlier attempt. Opening the dialog must empty it, so that an old password
    // is not sent to a different room.
    std::snprintf(m()->join_password, sizeof m()->join_password, "stale");
    np_join_selected(m());
    EXPECT_TRUE(m()->join_dialog_open);
    EXPECT_STREQ(m()->join_password, "");
    // The row's has_password flag is enough to ask first; no join attempt goes out without a
    // password.
    EXPECT_EQ(fake.count("join_lobby"), 0);

    std::snprintf(m()->join_password, sizeof m()->join_password, "guess");
    // A wrong password leaves the dialog open for another try; the right one below closes it and
    // fills in the address and room size from the selected row.
    EXPECT_FALSE(np_join_with_password(m()));
    EXPECT_STREQ(m()->netplay_status, "Incorrect password.");
    EXPECT_TRUE(m()->join_dialog_open);

    std::snprintf(m()->join_password, sizeof m()->join_password, "swordfish");
    EXPECT_TRUE(np_join_with_password(m()));
    EXPECT_FALSE(m()->join_dialog_open);
    EXPECT_STREQ(m()->netplay_status, "");
    EXPECT_STREQ(m()->direct_address, "127.0.0.1:7793");
    EXPECT_EQ(m()->room_size, 4);
}

// 63 host characters, a colon and 5 port digits make 69 characters, or 73 with "lan:" in front.
// The address must reach the provider whole even though it is longer than the host part's 63.
TEST_F(Netplay, JoinDirectNeverCutsALongAddress) {
    const std::string host(63, 'h');
    std::snprintf(m()->direct_host, sizeof m()->direct_host, "%s", host.c_str());
    std::snprintf(m()->direct_port, sizeof m()->direct_port, "65535");
    EXPECT_FALSE(np_join_direct(m()));  // nobody there: the fake sends to loopback only
    EXPECT_EQ(fake.last_args("join_lobby").find("\"lan:" + host + ":65535\""), 0u);
    EXPECT_EQ(std::string(m()->netplay_status).rfind("No response from that IP:port.", 0), 0u);
    // The port field must be a whole number from 1 to 65535. This is stricter than
    // launcher_endpoint_port, which reads 12 from "12ab"; here "12a" keeps the join disabled.
    for (const char* port : {"0", "65536", "12a", ""}) {
        std::snprintf(m()->direct_port, sizeof m()->direct_port, "%s", port);
        EXPECT_FALSE(np_join_direct_enabled(m())) << port;
    }
}

TEST_F(Netplay, HostAddressesAreTerminatedDeduplicatedAndPicked) {
    // A provider that fills all 64 bytes: its last byte is dropped, so it
    // equals the 63-character address before it.
    PlinthLauncherCNetplayHostAddress unterminated, z63{};
    // Fills the label as well, so neither text in the struct has a terminator and the launcher
    // must add its own.
    std::memset(&unterminated, 'z', sizeof unterminated);
    std::memset(z63.address, 'z', 63);
    fake.host_addresses = {{"192.168.1.5", "LAN"}, {"", "empty"}, {"192.168.1.5", "again"}, z63, unterminated,
                           {"203.0.113.9", "Public"}};
    np_refresh_host_ip(m());
    ASSERT_EQ(m()->host_ip_count, 3);
    EXPECT_STREQ(m()->host_ips[1].address, std::string(63, 'z').c_str());
    EXPECT_STREQ(m()->host_ips[2].address, "203.0.113.9");
    EXPECT_STREQ(m()->host_ip, "192.168.1.5");  // "Detecting..." matched nothing
    EXPECT_STREQ(m()->preferred_ip, "192.168.1.5");

    // A preferred address that is in the list wins over the first entry, here the third one over
    // 192.168.1.5.
    std::snprintf(m()->preferred_ip, sizeof m()->preferred_ip, "203.0.113.9");
    np_refresh_host_ip(m());
    EXPECT_STREQ(m()->host_ip, "203.0.113.9");

    // Without candidates the LAN address stands in; without that, nothing.
    fake.host_addresses.clear();
    fake.local_address = "10.0.0.7";
    np_refresh_host_ip(m());
    ASSERT_EQ(m()->host_ip_count, 1);
    EXPECT_STREQ(m()->host_ips[0].label, "Local network");
    EXPECT_STREQ(m()->host_ip, "10.0.0.7");
    fake.local_address.clear();
    fake.table.host_address_at = nullptr;
    np_refresh_host_ip(m());
    EXPECT_EQ(m()->host_ip_count, 0);
    EXPECT_STREQ(m()->host_ip, "Unavailable");
    EXPECT_STREQ(m()->preferred_ip, "10.0.0.7");
}

TEST_F(Netplay, BlockedListGoesOncePerConnectionAndAfterEachChange) {
    fake.connected = false;
    np_push_blocks(m());
    EXPECT_EQ(fake.count("set_blocked_ids"), 0);
    fake.connected = true;
    // The first push after connecting sends the list even when it is empty; the second finds
    // nothing changed and sends nothing.
    np_push_blocks(m());
    np_push_blocks(m());
    EXPECT_EQ(fake.count("set_blocked_ids"), 1);
    EXPECT_EQ(fake.blocked_ids, "");

    // Level 2 puts the id on the list sent to the provider. Level 1, used for acct-2 below, does
    // not, so no new push follows from it.
    plinth_moderation_set("acct-1", "One", 2);
    np_push_blocks(m());
    np_push_blocks(m());
    EXPECT_EQ(fake.count("set_blocked_ids"), 2);
    EXPECT_EQ(fake.blocked_ids, "acct-1");
    plinth_moderation_set("acct-2", "Two", 1);  // ignored only: the list is the same
    np_push_blocks(m());
    EXPECT_EQ(fake.count("set_blocked_ids"), 2);

    // A new connection hears the list again.
    fake.connected = false;
    // The fake only flips a field, so the launcher learns of the lost connection through this
    // call. Without it the next push would see an unbroken connection and an unchanged list.
    np_push_blocks(m());
    fake.connected = true;
    np_push_blocks(m());
    EXPECT_EQ(fake.count("set_blocked_ids"), 3);

    // 300 ids of 39 characters arrive whole (written as a file: one save per
    // id would be slow).
    std::string want, file = "[blocked]\nacct-1 = One\n";
    // Each id is the index in 3 digits followed by 36 zeros, so 7 gives "007" and then the zeros.
    // With the terminator that fills the 40 bytes of id exactly.
    for (int i = 0; i < 300; ++i) {
        char id[40];
        std::snprintf(id, sizeof id, "%03d%036d", i, 0);
        file += std::string(id) + " = x\n";
        want += ";" + std::string(id);
    }
    ASSERT_TRUE(ziztest::write_text(dir_ / "moderation.ini", file));
    // Loading replaces the list in memory and counts as a change: the push below sends it although
    // the connection stayed up.
    plinth_moderation_load(dir_.c_str());
    np_push_blocks(m());
    EXPECT_EQ(fake.blocked_ids, "acct-1" + want);
    // The joined text is 6 characters for acct-1 plus 300 times 40 (a semicolon and 39
    // characters), 12006 in all, which is well above this bound.
    EXPECT_GT(fake.blocked_ids.size(), 10496u);
}

TEST_F(Netplay, CreateLobbyNeedsAGoodPortAndAnAddress) {
    std::snprintf(m()->host_ip, sizeof m()->host_ip, "127.0.0.1");
    const struct {
        const char* port;
        bool enabled;
    } rows[] = {{"0", false}, {"65536", false}, {"12a", false}, {"", false}, {"99999999999999999999", false},
                {"65535", true}, {"1", true}, {"007777", true}};
    // The address is valid here, so the port alone decides. Leading zeros are accepted ("007777"
    // is 7777), while the 20-digit number must be refused and not wrap round to a usable port.
    for (const auto& r : rows) {
        std::snprintf(m()->host_port, sizeof m()->host_port, "%s", r.port);
        EXPECT_EQ(np_host_create_enabled(m()), r.enabled) << r.port;
    }
    // host_port still holds "007777" from the last row, so now the address alone decides. The two
    // words are display texts kept in the same field as a real address.
    for (const char* ip : {"", "Unavailable", "Detecting..."}) {
        std::snprintf(m()->host_ip, sizeof m()->host_ip, "%s", ip);
        EXPECT_FALSE(np_host_create_enabled(m())) << ip;
    }
    char status[160] = "";
    // np_host_create makes the same check itself instead of relying on a disabled button, and
    // stops before the provider is called.
    EXPECT_FALSE(np_host_create(m(), status, sizeof status));
    EXPECT_EQ(fake.count("host_lobby"), 0);
}

TEST_F(Netplay, HeldPortMovesAnOnlineRoomOnAndRefusesALanRoom) {
    HeldPort held(7795);
    if (!held.held()) GTEST_SKIP() << "UDP port 7795 is in use by another program";
    std::snprintf(m()->host_ip, sizeof m()->host_ip, "127.0.0.1");
    std::snprintf(m()->host_port, sizeof m()->host_port, "7795");
    std::snprintf(m()->lobby_name, sizeof m()->lobby_name, "Evening");
    char status[160] = "";

    m()->hosting_lan = true;
    m()->host_dialog_open = true;
    // A LAN room keeps to the port that was typed in: when it is taken, creation stops before the
    // provider and the dialog stays open for another choice.
    EXPECT_FALSE(np_host_create(m(), status, sizeof status));
    EXPECT_STREQ(status, "Port 7795 is already in use. Choose a different port for this LAN lobby.");
    EXPECT_EQ(fake.count("host_lobby"), 0);
    EXPECT_TRUE(m()->host_dialog_open);

    m()->hosting_lan = false;
    fake.connected = true;
    ASSERT_TRUE(np_host_create(m(), status, sizeof status)) << status;
    EXPECT_STREQ(status, "");
    EXPECT_FALSE(m()->host_dialog_open);
    const int moved = fake.hosted_port();
    // The exact port is not compared, because 7796 and those after it may be taken by other
    // programs. The checks below use whatever port was found.
    EXPECT_GT(moved, 7795);
    // The port that was really used must show up everywhere: in the port field, in the room's
    // address, in the provider call and in the settings file.
    EXPECT_STREQ(m()->host_port, std::to_string(moved).c_str());
    EXPECT_EQ(m()->direct_address, "127.0.0.1:" + std::to_string(moved));
    EXPECT_FALSE(m()->lobby_is_lan);
    EXPECT_EQ(m()->room_size, m()->room_seats);
    EXPECT_EQ(fake.last_args("host_lobby"),
              "\"Evening\", \"127.0.0.1:" + std::to_string(moved) + "\", \"\", settings, 0, " +
                  std::to_string(m()->room_seats));
    // The used port is remembered for the next run.
    EXPECT_NE(ziztest::read_text(kNetplaySettingsPath).find("preferred_port=" + std::to_string(moved) + "\n"),
              std::string::npos);
}

TEST_F(Netplay, ProviderAnswersForCreateLobby) {
    std::snprintf(m()->host_ip, sizeof m()->host_ip, "127.0.0.1");
    std::snprintf(m()->host_port, sizeof m()->host_port, "7796");
    m()->hosting_lan = true;
    char status[160];
    const struct {
        int rc;
        const char* status;
    } rows[] = {{-4, "Port 7796 is already in use. Choose a different port for this LAN lobby."},
                {-9, "Could not create lobby."}};
    for (const auto& r : rows) {
        // Makes the provider answer with this code. For a LAN room, -4 gives the same words as the
        // launcher's own port check; -9 falls to the general message.
        fake.host_result_override = r.rc;
        EXPECT_FALSE(np_host_create(m(), status, sizeof status));
        EXPECT_STREQ(status, r.status);
    }
    fake.host_result_override = 0;
    fake.name_rejected_answer = 1;
    std::snprintf(m()->lobby_name, sizeof m()->lobby_name, "Rude");
    EXPECT_FALSE(np_host_create(m(), status, sizeof status));
    EXPECT_STREQ(m()->lobby_name_error, "That lobby name can't be used. Please rename the lobby.");
    // Both calls come from the two rows above. A rejected lobby name stops creation before
    // host_lobby is reached.
    EXPECT_EQ(fake.count("host_lobby"), 2);
}

TEST_F(Netplay, NetworkSettingsFileReadsAndWrites) {
    fs::create_directories(kNetplaySettingsFolder);
    // 330 characters in all. The line is dropped whole: a cut version would replace the address
    // read from the first line with a row of u's.
    const std::string long_line = "lobby_url=" + std::string(320, 'u');
    ASSERT_TRUE(ziztest::write_text(kNetplaySettingsPath, "lobby_url=https://a.test/?x=1=2\r\n"
                                                          "LOBBY_URL=https://wrong.test/\n"
                                                          "preferred_ip=\n"
                                                          "no equals sign\n" +
                                                              long_line +
                                                              "\n"
                                                              "preferred_port=7801"));
    // The first line shows that the value starts after the first "=" and loses its "\r". Keys are
    // compared with case, so LOBBY_URL is passed over, and the last line counts without a line
    // end.
    np_first_browser_frame(m());
    EXPECT_STREQ(m()->lobby_url, "https://a.test/?x=1=2");
    EXPECT_STREQ(m()->host_port, "7801");
    EXPECT_EQ(fake.last_args("set_lobby_url"), "\"https://a.test/?x=1=2\"");
    // The empty preferred address kept "Detecting..." until the refresh,
    // which found nothing.
    EXPECT_STREQ(m()->host_ip, "Unavailable");

    // Read once per run.
    fake.calls.clear();
    np_first_browser_frame(m());
    EXPECT_EQ(fake.count("set_lobby_url"), 0);

    std::snprintf(m()->preferred_ip, sizeof m()->preferred_ip, "10.1.2.3");
    // Saving writes the three keys anew in a fixed order with plain "\n" line ends; the odd lines
    // of the old file are gone.
    ASSERT_EQ(np_save_network_settings(m()), 0);
    EXPECT_EQ(ziztest::read_text(kNetplaySettingsPath),
              "lobby_url=https://a.test/?x=1=2\npreferred_ip=10.1.2.3\npreferred_port=7801\n");

    // Values are cut to their fields.
    np_apply_network_settings(m(), "preferred_port=1234567890123456789", 35);
    EXPECT_STREQ(m()->host_port, "123456789012345");
}

TEST_F(Netplay, ReadyMatchEndsTheLauncherWithTheRecord) {
    // A non-zero byte beyond the first int shows that the first int alone decides whether a match
    // is ready.
    fake.match_record[8] = 0x5a;
    np_try_launch(m());  // first int 0: no match
    EXPECT_EQ(m()->action, LAUNCHER_ACTION_NONE);
    EXPECT_EQ(fake.count("ack_match"), 0);
    const int32_t head[2] = {1, 3};
    std::memcpy(fake.match_record, head, sizeof head);
    // Marks the last byte, so the comparison below fails if the record is copied short. Byte 8
    // still holds 0x5a, as the head covers bytes 0 to 7.
    fake.match_record[kLauncherNetplayMatchSize - 1] = 0xee;
    np_try_launch(m());
    EXPECT_EQ(m()->action, LAUNCHER_ACTION_PLAY);
    EXPECT_EQ(std::memcmp(m()->settings.netplay_match, fake.match_record, kLauncherNetplayMatchSize), 0);
    EXPECT_EQ(fake.count("ack_match"), 1);
}

TEST_F(Netplay, StartTakesTheProviderDefaults) {
    fake.player_name = "Provider Pat";
    fake.lobby_url = std::string(300, 'w');
    fake.room_size_limit_answer[0] = 5;
    // SetUp already started a model with the fake's plain defaults; this builds a new one that
    // sees the values set above.
    init();
    EXPECT_STREQ(m()->settings.player_name, "Provider Pat");
    EXPECT_STREQ(m()->name_edit, "Provider Pat");
    EXPECT_STREQ(m()->lobby_name, "Provider Pat's Lobby");
    EXPECT_EQ(std::strlen(m()->lobby_url), 255u);
    EXPECT_EQ(m()->room_seats, 5);
    EXPECT_STREQ(m()->host_ip, "Detecting...");
    EXPECT_EQ(m()->selected_lobby, -1);

    // A netplay start opens the browser; a player in a room keeps the
    // handed-over address.
    fake.in_room = true;
    gi_.netplay_autostart = true;
    gi_.netplay_autostart_text = "127.0.0.1:7777";
    // Built by hand because init() resets gi_ and would wipe the two autostart fields just set.
    model = std::make_unique<LauncherModel>();
    launcher_model_init(model.get(), &settings, &gi_, nullptr);
    EXPECT_EQ(m()->view, LAUNCHER_VIEW_NETPLAY);
    EXPECT_TRUE(m()->lobby_browser_seen);
    EXPECT_STREQ(m()->direct_address, "127.0.0.1:7777");
}

// The fake is given an error, a connection and a selectable lobby, so each call below would have
// something to do if the enabled flag were ignored.
TEST_F(Netplay, WithoutAProviderNothingIsCalled) {
    fake.lobby_url = "https://lobby.test/";
    init(false);  // the table is handed over, netplay switched off
    fake.error_code = "need_players";
    fake.connected = true;
    m()->selected_lobby = 0;
    fake.lobbies = {lobby("online-1", "Online", 4)};
    np_refresh_host_ip(m());
    np_connect_and_list(m());
    np_join_selected(m());
    np_push_blocks(m());
    np_try_launch(m());
    np_host_lobby_action(m());
    // This covers the start as well: init(false) emptied the record before the model was made, so
    // not even the lobby address was passed on.
    EXPECT_TRUE(fake.calls.empty());
    EXPECT_STREQ(m()->netplay_status, "Mount the supported .cue dump before hosting.");
    EXPECT_EQ(m()->action, LAUNCHER_ACTION_NONE);
}

TEST_F(Netplay, NameSaveRenamesTheDefaultLobbyOnly) {
    std::snprintf(m()->settings.player_name, sizeof m()->settings.player_name, "Ann");
    // The lobby name counts as the default when it is the old player name followed by "'s Lobby".
    // It has to match the name being replaced, here "Ann", for the rename to follow.
    std::snprintf(m()->lobby_name, sizeof m()->lobby_name, "Ann's Lobby");
    std::snprintf(m()->name_edit, sizeof m()->name_edit, "Bea");
    m()->name_dialog_open = true;
    EXPECT_TRUE(np_name_save(m()));
    EXPECT_STREQ(m()->lobby_name, "Bea's Lobby");
    EXPECT_EQ(fake.last_args("set_player_name"), "\"Bea\"");
    std::snprintf(m()->lobby_name, sizeof m()->lobby_name, "Friday games");
    std::snprintf(m()->name_edit, sizeof m()->name_edit, "Cy");
    EXPECT_TRUE(np_name_save(m()));
    EXPECT_STREQ(m()->lobby_name, "Friday games");

    fake.name_rejected_answer = 1;
    m()->name_dialog_open = true;
    std::snprintf(m()->name_edit, sizeof m()->name_edit, "Bad");
    EXPECT_FALSE(np_name_save(m()));
    EXPECT_TRUE(m()->name_dialog_open);
    // A rejected name changes nothing: the last accepted one stays and the dialog remains open
    // with the text still to be edited.
    EXPECT_STREQ(m()->settings.player_name, "Cy");

    // Cancelling the first prompt without any name leaves netplay.
    m()->settings.player_name[0] = 0;
    m()->view = LAUNCHER_VIEW_NETPLAY;
    m()->name_prompted = true;
    np_name_cancel(m());
    EXPECT_EQ(m()->view, LAUNCHER_VIEW_DASHBOARD);
    EXPECT_FALSE(m()->name_prompted);
    EXPECT_FALSE(m()->name_dialog_open);
}

}  // namespace
