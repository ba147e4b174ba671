// The netplay pages in ImGui frames without a window, against the fake
// provider: what a browser frame asks of the provider and how often, the
// name prompt, the lost-connection line, the room switch, the footer's
// actions (its call-to-action answered by the test) and a run without a
// provider, which calls nothing.
#include <gtest/gtest.h>
#include <imgui.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "launcher/model.h"
#include "launcher/moderation.h"
#include "launcher/netplay_ops.h"
#include "launcher/ui/netplay_screens.h"
#include "menu/launcher_theme.h"
#include "support/files.h"
#include "support/test_support.h"
#include "tests/launcher/fake_netplay.h"

namespace {

namespace fs = std::filesystem;

// The footer's call-to-action: clicked when its id is the one named.
std::string g_click_cta;
// The footer draws no real buttons here: it calls this in their place, and a true return is a
// click. The enabled test comes first, so a disabled action cannot fire even while g_click_cta
// names it. The name stays set between frames, which means the same button is clicked again on the
// next frame until a test clears it.
bool cta(const char* id, const char*, float, float, bool enabled) { return enabled && g_click_cta == id; }

class NetplayScreens : public ::testing::Test {
protected:
    // The working directory moves into a fresh folder, so a file named by a relative path lands
    // there and not in the build tree. The run state of the netplay code is reset here and again
    // in TearDown, since it would otherwise carry over from one test to the next within the
    // process.
    void SetUp() override {
        dir_ = ziztest::fresh_test_dir("ziz_netplay_screens");
        old_cwd_ = fs::current_path();
        fs::current_path(dir_);
        plinth_moderation_load(dir_.c_str());
        np_reset_run_state();
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        // With both names null ImGui writes neither its ini nor its log file into the working
        // directory.
        io.IniFilename = nullptr;
        io.LogFilename = nullptr;
        // No platform backend runs, so the display size and the time step have to be supplied by
        // hand before the first NewFrame.
        io.DisplaySize = ImVec2(1280, 800);
        io.DeltaTime = 1.0f / 60;
        unsigned char* pixels;
        int w, h;
        // Asking for the pixels builds the font atlas, which normally falls to a renderer backend
        // and has to exist before a frame begins. The pixels themselves are not used.
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
        theme_ = launcher_theme_by_name(nullptr);
        g_click_cta.clear();
        init(true);
    }
    void TearDown() override {
        ImGui::DestroyContext();
        np_reset_run_state();
        // The old working directory comes back before the folder is deleted, so the process does
        // not sit in a directory that is gone.
        fs::current_path(old_cwd_);
        fs::remove_all(dir_);
    }
    // Builds a new model over a cleared game info; a test may call it again to replace the one
    // from SetUp. The provider table is handed over even when netplay is disabled, so the flag
    // alone must keep the pages from using it. The call log is emptied before launcher_model_init,
    // which means a call made while the model starts is recorded too.
    void init(bool enabled) {
        gi_ = PlinthLauncherCGameInfo{};
        gi_.platform = "NINTENDO ENTERTAINMENT SYSTEM";
        gi_.rom_sidecar = "/nonexistent/rom.cfg";
        gi_.netplay_enabled = enabled;
        gi_.netplay = &fake.table;
        model = std::make_unique<LauncherModel>();
        fake.calls.clear();
        launcher_model_init(model.get(), &settings, &gi_, nullptr);
    }
    // One frame of a page, its footer row and the dialogs.
    void frame(void (*page)(LauncherModel*, const LauncherTheme&)) {
        // The order matters: the room switch may change the view first, then the page may change
        // it again, and the footer tests the view that results. A page that moves to the browser
        // therefore gets the browser's footer in the same frame. The page argument is drawn
        // whatever the view is, and null leaves just the switch, footer and dialogs.
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
        ImGui::Begin("##launcher");
        np_lobby_auto_switch(model.get());
        if (page) page(model.get(), theme_);
        if (model->view == LAUNCHER_VIEW_NETPLAY) draw_netplay_footer_row(model.get(), theme_, 0, 700, 1200, cta);
        draw_netplay_dialogs(model.get(), theme_);
        ImGui::End();
        // Render ends the frame so that the next NewFrame may begin; the draw data goes nowhere.
        ImGui::Render();
    }
    LauncherModel* m() { return model.get(); }

    // gi_ points at this object's table, so a slot replaced by a test is in force on the next
    // frame without another init. It is declared before the model and so outlives it at
    // destruction.
    FakeNetplay fake;
    PlinthLauncherCSettings settings{};
    PlinthLauncherCGameInfo gi_{};
    std::unique_ptr<LauncherModel> model;
    LauncherTheme theme_{};
    fs::path dir_, old_cwd_;
};

TEST_F(NetplayScreens, BrowserFramesAskTheProviderOnceAndPollItEachFrame) {
    // A player name keeps the name prompt shut, which the last checks rely on.
    std::snprintf(m()->settings.player_name, sizeof m()->settings.player_name, "Ann");
    fs::create_directories(kNetplaySettingsFolder);
    // The saved address has to be on disk before the first browser frame, which reads it and
    // passes it to the provider.
    ASSERT_TRUE(ziztest::write_text(kNetplaySettingsPath, "lobby_url=https://saved.test/\n"));
    fake.host_addresses = {{"192.168.0.2", "LAN"}};
    fake.connected = true;
    // Mode 2 is the online server and mode 1 the LAN; the presence reported to the provider
    // carries the same number.
    m()->netplay_mode = 2;
    launcher_model_set_view(m(), LAUNCHER_VIEW_NETPLAY);
    // Three frames tell one-time work from repeated work: a count of 1 below was done on the first
    // visit only, a count of 3 is done per frame.
    for (int i = 0; i < 3; ++i) frame(draw_netplay);

    EXPECT_EQ(fake.count("set_lobby_url"), 1);
    EXPECT_EQ(fake.last_args("set_lobby_url"), "\"https://saved.test/\"");
    EXPECT_STREQ(m()->host_ip, "192.168.0.2");
    EXPECT_EQ(fake.count("refresh_lobbies"), 1);
    EXPECT_EQ(fake.count("connect"), 0);  // already connected
    EXPECT_EQ(fake.count("pump"), 3);
    EXPECT_EQ(fake.count("set_presence"), 3);
    EXPECT_EQ(fake.last_args("set_presence"), "2");
    EXPECT_EQ(fake.count("set_blocked_ids"), 1);
    EXPECT_FALSE(m()->name_dialog_open);
    EXPECT_STREQ(m()->netplay_status, "");

    // LAN browsing reports itself as such.
    m()->netplay_mode = 1;
    frame(draw_netplay);
    EXPECT_EQ(fake.last_args("set_presence"), "1");
}

TEST_F(NetplayScreens, UnreachableServerAndTheNamePrompt) {
    m()->netplay_mode = 2;
    launcher_model_set_view(m(), LAUNCHER_VIEW_NETPLAY);
    // Not connected but connecting: the page has to show progress and leave the running attempt
    // alone instead of starting a second one.
    fake.connecting = true;
    frame(draw_netplay);
    EXPECT_EQ(fake.count("connect"), 0);  // an attempt is under way
    EXPECT_STREQ(m()->netplay_status, "Connecting to lobby server…");
    // Nobody has a name: the prompt opens once per run.
    EXPECT_TRUE(m()->name_dialog_open);
    EXPECT_TRUE(m()->name_prompted);
    // Stands in for the player dismissing the prompt without typing a name. name_prompted stays
    // set, so the next frame must not open it again.
    m()->name_dialog_open = false;
    fake.connecting = false;
    frame(draw_netplay);
    EXPECT_FALSE(m()->name_dialog_open);
    EXPECT_STREQ(m()->netplay_status, "Could not reach lobby server.");
    // With no name there is nothing to send, so the provider is never given an empty one.
    EXPECT_EQ(fake.count("set_player_name"), 0);
}

TEST_F(NetplayScreens, ReadyMatchFromTheBrowserEndsTheLauncher) {
    std::snprintf(m()->settings.player_name, sizeof m()->settings.player_name, "Ann");
    const int32_t head[2] = {7, 1};
    // Nonzero bytes at the head of the record let the comparison below fail if the record is not
    // copied into the settings. The comparison covers its full length, not just these eight bytes.
    std::memcpy(fake.match_record, head, sizeof head);
    fake.match_is_ready = true;
    launcher_model_set_view(m(), LAUNCHER_VIEW_NETPLAY);
    frame(draw_netplay);
    EXPECT_EQ(m()->action, LAUNCHER_ACTION_PLAY);
    EXPECT_EQ(std::memcmp(m()->settings.netplay_match, fake.match_record, sizeof fake.match_record), 0);
}

TEST_F(NetplayScreens, RoomPageFollowsTheProvider) {
    launcher_model_set_view(m(), LAUNCHER_VIEW_NETPLAY);
    fake.in_room = true;
    // No page is drawn, so the change of view does not depend on the browser page running.
    frame(nullptr);
    EXPECT_EQ(m()->view, LAUNCHER_VIEW_LOBBY);
    // Set while in the room, so that leaving it has something to clear. A flag left behind would
    // count as being in a room once the in_lobby slot is absent, as the end of this test shows.
    m()->lobby_is_lan = true;
    fake.in_room = false;
    frame(nullptr);
    EXPECT_EQ(m()->view, LAUNCHER_VIEW_NETPLAY);
    EXPECT_FALSE(m()->lobby_is_lan);
    EXPECT_FALSE(m()->lobby_browser_seen);
    // Without the slot the model's own flag says where the player is.
    fake.table.in_lobby = nullptr;
    m()->lobby_is_lan = true;
    frame(nullptr);
    EXPECT_EQ(m()->view, LAUNCHER_VIEW_LOBBY);
}

TEST_F(NetplayScreens, FooterHostLobbyPreparesTheDialog) {
    launcher_model_set_view(m(), LAUNCHER_VIEW_NETPLAY);
    m()->netplay_mode = 1;
    m()->lobby_browser_seen = true;
    g_click_cta = "##np_host";
    frame(nullptr);  // no player name yet: the name dialog first
    EXPECT_TRUE(m()->name_dialog_open);
    EXPECT_FALSE(m()->host_dialog_open);

    m()->name_dialog_open = false;
    std::snprintf(m()->settings.player_name, sizeof m()->settings.player_name, "Ann");
    // An empty lobby name makes the dialog build one from the player's name, here "Ann" to "Ann's
    // Lobby", and the old password must not carry over into the new room.
    m()->lobby_name[0] = 0;
    std::snprintf(m()->host_password, sizeof m()->host_password, "old");
    fake.local_address = "10.0.0.9";
    frame(nullptr);
    EXPECT_TRUE(m()->host_dialog_open);
    EXPECT_TRUE(m()->hosting_lan);
    EXPECT_STREQ(m()->lobby_name, "Ann's Lobby");
    EXPECT_STREQ(m()->host_password, "");
    EXPECT_STREQ(m()->host_ip, "10.0.0.9");
    EXPECT_EQ(fake.count("refresh_lobbies"), 0);  // a LAN room needs no server
    // Without this the next frame would click the host button again and prepare the dialog anew,
    // so it would not show that the dialog stays open by itself.
    g_click_cta.clear();
    frame(nullptr);  // the dialog draws over the browser
    EXPECT_TRUE(m()->host_dialog_open);
}

TEST_F(NetplayScreens, FooterAutomatchJoinsTheDefaultQueueOrSaysWhyNot) {
    launcher_model_set_view(m(), LAUNCHER_VIEW_NETPLAY);
    m()->netplay_mode = 2;
    m()->lobby_browser_seen = true;
    g_click_cta = "##np_automatch";
    // A lambda without captures converts to the plain function pointer of the slot. It replaces
    // the fake's own function.
    fake.table.automatch_offered = [](void*) { return 0; };
    frame(nullptr);
    EXPECT_EQ(fake.count("join_queue"), 0);  // the server offers none: disabled
    fake.table.automatch_offered = [](void*) { return 1; };
    // A nonzero answer from join_queue is a refusal, and the status line then shows the provider's
    // automatch text.
    fake.table.join_queue = [](void*, const char*) { return 1; };
    fake.automatch_text = "queue closed";
    frame(nullptr);
    EXPECT_STREQ(m()->netplay_status, "queue closed");
    // Brings back the recording join_queue, whose arguments are checked below. It also resets
    // automatch_offered, which therefore has to be replaced once more.
    fake.restore_all_slots();
    fake.table.automatch_offered = [](void*) { return 1; };
    frame(nullptr);
    EXPECT_EQ(fake.last_args("join_queue"), "\"\"");
    EXPECT_STREQ(m()->netplay_status, "");
}

TEST_F(NetplayScreens, SignInPageMovesOnOnceSignedIn) {
    fake.sign_in_offered_answer = 1;
    launcher_model_set_view(m(), LAUNCHER_VIEW_SIGN_IN);
    // States 0, 1 and 3 all keep the player on the sign-in page; only 2 counts as signed in.
    for (const int state : {0, 1, 3}) {
        fake.sign_in_state_answer = state;
        frame(draw_netplay_signin_page);
        EXPECT_EQ(m()->view, LAUNCHER_VIEW_SIGN_IN) << state;
    }
    fake.sign_in_state_answer = 2;
    frame(draw_netplay_signin_page);
    EXPECT_EQ(m()->view, LAUNCHER_VIEW_NETPLAY);
    EXPECT_EQ(m()->netplay_mode, 2);
    EXPECT_FALSE(m()->lobby_browser_seen);
    EXPECT_STREQ(m()->netplay_status, "Connecting to lobby server…");
    // Three waiting frames and the one that moves on: one pump a frame, even though that last
    // frame also draws the browser's footer.
    EXPECT_EQ(fake.count("pump"), 4);
}

TEST_F(NetplayScreens, WithoutAProviderThePagesCallNothing) {
    init(false);
    // The fake is given a connection, an error and a lobby to report, so a page that consulted it
    // despite the disabled flag would have something to act on.
    fake.connected = true;
    fake.error_code = "need_players";
    fake.lobbies.push_back(PlinthLauncherCNetplayLobby{});
    launcher_model_set_view(m(), LAUNCHER_VIEW_NETPLAY_MODE);
    frame(draw_netplay_mode_page);
    launcher_model_set_view(m(), LAUNCHER_VIEW_SIGN_IN);
    frame(draw_netplay_signin_page);
    launcher_model_set_view(m(), LAUNCHER_VIEW_NETPLAY);
    // Opening every dialog at once takes the frame through the drawing code of each, and any of
    // them could be the one that calls the provider.
    m()->host_dialog_open = m()->name_dialog_open = m()->network_dialog_open = true;
    m()->join_dialog_open = m()->join_direct_open = m()->automatch_open = true;
    g_click_cta = "##np_host";
    frame(draw_netplay);
    // The second frame catches work that a page puts off until after its first visit.
    frame(draw_netplay);
    EXPECT_TRUE(fake.calls.empty());
    EXPECT_EQ(m()->view, LAUNCHER_VIEW_NETPLAY);
    EXPECT_FALSE(fs::exists(kNetplaySettingsPath));
}

}  // namespace
