// The netplay room and chat over the fake provider, in ImGui frames without
// a window: what a room snapshot makes of the provider's answers, what a
// dropped row asks for, the host's start, and the chat box's sending,
// pasting, line cutting and hiding of ignored senders.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "launcher/launcher_api.h"
#include "launcher/model.h"
#include "launcher/moderation.h"
#include "launcher/paths.h"
#include "launcher/ui/netplay_chat.h"
#include "launcher/ui/netplay_room.h"
#include "menu/launcher_theme.h"
#include "support/test_support.h"
#include "tests/launcher/fake_netplay.h"

namespace {

// An ImGui context with a built font atlas, run one frame at a time with
// the drawing inside one full-size window. Keys go through the 1.86 key map.
class Frames {
public:
    // Stands in for a platform backend: ImGui::NewFrame needs a display size, a positive time step
    // and a built font atlas, and nothing else in the test supplies them.
    Frames() {
        ctx_ = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        // Without an ini file no window layout is loaded or saved, so one run can't change the
        // next.
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(1280, 800);
        io.DeltaTime = 1.0f / 60;
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        // Called for its side effect, which is to build the atlas. The pixels belong to the atlas
        // and are never uploaded, since nothing is shown.
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
        // In this key map an ImGuiKey names an index into io.KeysDown. press() sets that same
        // index, so the two must agree on kEnter and kV.
        io.KeyMap[ImGuiKey_Enter] = kEnter;
        io.KeyMap[ImGuiKey_V] = kV;
    }
    ~Frames() { ImGui::DestroyContext(ctx_); }

    // One complete frame. `draw` may only submit widgets: calling run() from inside it would start
    // a second frame before the first has reached Render().
    void run(const std::function<void()>& draw) {
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
        ImGui::Begin("frame", nullptr, ImGuiWindowFlags_NoDecoration);
        draw();
        ImGui::End();
        ImGui::Render();
    }
    // One frame with the key held, one with it released.
    void press(int key, bool ctrl, const std::function<void()>& draw) {
        ImGuiIO& io = ImGui::GetIO();
        io.KeyCtrl = ctrl;
        // ImGui takes a key press from the change between two frames, so the state is set before
        // NewFrame. The second frame, with the key up, lets a later press of the same key count as
        // new.
        io.KeysDown[key] = true;
        run(draw);
        io.KeysDown[key] = false;
        io.KeyCtrl = false;
        run(draw);
    }

    static constexpr int kEnter = 13;
    static constexpr int kV = 86;

private:
    ImGuiContext* ctx_;
};

// A seated member who isn't ready, since `ready` and `is_spectator` stay 0 until a test sets them.
// The account id is "acct-" plus the name, and an empty name is allowed: the snapshot test uses
// one as an open seat.
PlinthLauncherCNetplayMember member(int slot, const char* name, bool self = false, bool host = false) {
    PlinthLauncherCNetplayMember m{};
    m.slot = slot;
    std::snprintf(m.name, sizeof m.name, "%s", name);
    std::snprintf(m.account_id, sizeof m.account_id, "acct-%s", name);
    m.is_self = self;
    m.is_host = host;
    m.latency_ms = -1;
    return m;
}

// Uses `account` both as the shown sender and as the account id, so a line can be matched by the
// id given to plinth_moderation_set. `is_self` and `is_system` stay 0.
PlinthLauncherCNetplayChatLine chat_line(const char* account, const char* text, uint32_t stamp) {
    PlinthLauncherCNetplayChatLine l{};
    std::snprintf(l.sender, sizeof l.sender, "%s", account);
    std::snprintf(l.sender_account_id, sizeof l.sender_account_id, "%s", account);
    std::snprintf(l.text, sizeof l.text, "%s", text);
    l.stamp = stamp;
    return l;
}

// A launcher model with the fake as its netplay provider, and a private
// moderation list.
class NetplayRoom : public ::testing::Test {
protected:
    void SetUp() override {
        // A fresh directory keeps ignored accounts from an earlier test or run out of the
        // moderation list, which is reached through free functions and not through the model.
        dir_ = ziztest::fresh_test_dir("netplay_room");
        plinth_moderation_load(dir_.c_str());
        gi_.platform = "NINTENDO";
        gi_.rom_sidecar = "/nonexistent/rom.cfg";
        gi_.netplay_enabled = 1;
        // The model works on the fake's own table, so a test can replace or null a slot in
        // fake_.table after this setup.
        gi_.netplay = &fake_.table;
        model_ = std::make_unique<LauncherModel>();
        launcher_model_init(model_.get(), nullptr, &gi_, nullptr);
        model_->netplay_mode = 2;
        // Drops whatever the initialisation asked of the provider, so that tests count their own
        // calls alone.
        fake_.calls.clear();
    }

    // Not a pure read: np_lobby_snapshot may store the provider's room size in model_->room_size,
    // which the size test checks.
    LobbySnapshot snapshot() {
        LobbySnapshot s;
        np_lobby_snapshot(model_.get(), &fake_.table, &s);
        return s;
    }

    std::filesystem::path dir_;
    // Declared before gi_ and model_, and so destroyed after them: the table that both point to
    // outlives the model.
    FakeNetplay fake_;
    PlinthLauncherCGameInfo gi_{};
    std::unique_ptr<LauncherModel> model_;
    LauncherTheme theme_ = launcher_theme_nes();
};

TEST_F(NetplayRoom, SnapshotSizesTheRoomFromTheProviderAndItsFallbacks) {
    // The first group of fields is the input and the rest is the expected outcome. `places` counts
    // the spectator places shown, and `stored_after` is model_->room_size once the snapshot is
    // taken.
    struct Case {
        const char* what;
        int provider_size, stored_size, limit;  // room_max_players, model room_size, room_size_limit
        bool spectator_table;
        int capacity, first_spectator;
        int link_mode, link_supported;
        int seats, places, stored_after;
        bool linked;
    };
    // What is shown and what is stored can differ. A provider size of 9 shows 8 seats but stores
    // 9, and the fallback to a limit of 5 shows 5 seats but leaves the stored size at 0.
    const Case cases[] = {
        {"a size of 1 falls back to the stored size", 1, 3, 6, false, 0, 0, 0, 0, 3, 0, 3, false},
        {"a size of 0 and none stored: the room limit", 0, 0, 5, false, 0, 0, 0, 0, 5, 0, 0, false},
        {"nine seats show eight", 9, 0, 0, false, 0, 0, 0, 0, 8, 0, 9, false},
        {"six spectator places show four", 2, 0, 0, true, 6, 2, 0, 0, 2, 4, 2, false},
        {"first spectator slot 0 hides the places", 2, 0, 0, true, 3, 0, 0, 0, 2, 0, 2, false},
        {"a spectator slot table is only read when the room has one", 2, 0, 0, false, 3, 4, 0, 0, 2, 0, 2, false},
        {"four seats of a linking game are linked", 4, 0, 0, false, 0, 0, 0, 1, 4, 0, 4, true},
        {"link mode 1 links four seats", 4, 0, 0, false, 0, 0, 1, 0, 4, 0, 4, true},
        {"three seats are never linked", 3, 0, 0, false, 0, 0, 1, 1, 3, 0, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake_.room_max_players_answer = c.provider_size;
        // Set anew for each case because the snapshot writes it. Otherwise the 3 left by the first
        // case would give the second one three seats instead of the limit's five.
        model_->room_size = c.stored_size;
        fake_.room_size_limit_answer[0] = c.limit;
        fake_.spectator_table = c.spectator_table;
        fake_.spectator_capacity_answer = c.capacity;
        fake_.first_spectator_answer = c.first_spectator;
        fake_.link_mode_answer = c.link_mode;
        fake_.link_supported_answer = c.link_supported;
        const LobbySnapshot s = snapshot();
        EXPECT_EQ(s.seat_count, c.seats);
        EXPECT_EQ(s.spectator_capacity, c.places);
        EXPECT_EQ(model_->room_size, c.stored_after);
        EXPECT_EQ(s.linked, c.linked);
    }
}

TEST_F(NetplayRoom, SnapshotPlacesMembersAndListsWhoIsNotReady) {
    // Four seats are slots 0 to 3, and two spectator places from slot 10 are slots 10 and 11. Slot
    // 12 and the seated member at slot 9 therefore fall outside both tables.
    fake_.room_max_players_answer = 4;
    fake_.spectator_table = true;
    fake_.spectator_capacity_answer = 2;
    fake_.first_spectator_answer = 10;
    PlinthLauncherCNetplayMember watcher = member(11, "watcher");
    watcher.is_spectator = 1;
    PlinthLauncherCNetplayMember ready = member(2, "ready");
    ready.ready = 1;
    PlinthLauncherCNetplayMember off_table = member(12, "outside");
    off_table.is_spectator = 1;
    // Shares slot 3 with the empty-named record that follows it in the list. The later record
    // decides the seat, which is why seat 3 is first seen open.
    PlinthLauncherCNetplayMember unterminated = member(3, "");
    // Fills the whole array and leaves no terminator, so a plain string copy from it would run on
    // into the next fields.
    std::memset(unterminated.name, 'z', sizeof unterminated.name);
    std::memset(unterminated.account_id, 'a', sizeof unterminated.account_id);
    std::memset(unterminated.country, 'C', sizeof unterminated.country);
    unterminated.ready = 1;
    fake_.members = {member(0, "host", true, true), member(1, "guest"), ready, unterminated, member(3, ""), watcher,
                     off_table, member(9, "beyond")};
    const LobbySnapshot s = snapshot();
    EXPECT_TRUE(s.seat_present[0] && s.seat_present[1] && s.seat_present[2]);
    EXPECT_FALSE(s.seat_present[3]) << "an empty name is an open seat";
    EXPECT_EQ(s.seated_count, 3);
    // The record before it filled every byte of its texts: they were cut to
    // their fields.
    fake_.members.erase(fake_.members.begin() + 4);
    // With the empty record at index 4 gone, the unterminated one holds seat 3. `s` keeps the
    // earlier snapshot, and the checks on it below are not affected.
    const LobbySnapshot cut = snapshot();
    ASSERT_TRUE(cut.seat_present[3]);
    EXPECT_EQ(std::string(cut.seats[3].name), std::string(63, 'z'));
    EXPECT_EQ(std::string(cut.seats[3].account_id), std::string(39, 'a'));
    EXPECT_EQ(std::string(cut.seats[3].country), "CCC");
    // Spectator places are indexed from the first spectator slot: slot 11 less 10 is place 1,
    // while slot 12 would be place 2 of a table that has places 0 and 1.
    EXPECT_FALSE(s.spectator_present[0]);
    ASSERT_TRUE(s.spectator_present[1]);
    EXPECT_STREQ(s.spectators[1].name, "watcher");
    // Only the guest counts as waiting. The local host isn't listed although its `ready` is 0,
    // "ready" has its flag set, the watcher is a spectator, and slot 9 has no seat.
    EXPECT_EQ(s.waiting_count, 1);
    EXPECT_STREQ(s.waiting_names, "guest");

    // Eight waiting players with long names: the list is cut within its
    // 159 characters and stays a prefix of the whole list.
    fake_.room_max_players_answer = 8;
    fake_.members.clear();
    std::string whole;
    // Each name has 28 characters, so with separators the list is 8 * 28 + 7 * 2 = 238 long. Five
    // names with their separators take 150, and the cut at 159 falls inside the sixth, after
    // "player-5f".
    for (int i = 0; i < 8; ++i) {
        const std::string name = "player-" + std::to_string(i) + std::string(20, char('a' + i));
        fake_.members.push_back(member(i, name.c_str()));
        whole += (i ? ", " : "") + name;
    }
    ASSERT_GT(whole.size(), 159u);
    const LobbySnapshot full = snapshot();
    // The count covers all eight players even though the text has no room for all their names.
    EXPECT_EQ(full.waiting_count, 8);
    EXPECT_EQ(std::string(full.waiting_names), whole.substr(0, 159));
}

TEST_F(NetplayRoom, DroppedRowsMoveRequestOrRefuse) {
    // `dragged` is the slot of the row being moved, while `group` and `row` name the place it is
    // dropped on. An empty `call` means that no request may reach the provider, and `status` is
    // the message left for the player.
    struct Case {
        const char* what;
        bool host;
        int self_slot;
        int dragged, group, row;
        int can_spectate;
        bool swap_slot, seat_answer_fails;
        std::string call, status;
    };
    // Seats 0 host, 1 guest, 2 guest, 3 open; spectator places 0 (slot 4)
    // open and 1 (slot 5) taken.
    const Case cases[] = {
        {"a row dropped on itself", true, 0, 1, kRoomSeats, 1, 0, true, false, "", ""},
        {"a guest drags another player's row", false, 1, 2, kRoomSeats, 3, 0, true, false, "", ""},
        {"the host moves a guest", true, 0, 1, kRoomSeats, 3, 0, true, false, "move_member 1, 3", ""},
        {"a guest onto a taken seat asks for a swap", false, 1, 1, kRoomSeats, 2, 0, true, false, "request_swap 2", ""},
        {"a guest onto an open seat asks for it", false, 1, 1, kRoomSeats, 3, 0, true, false, "request_seat 3", ""},
        {"a refused seat", false, 1, 1, kRoomSeats, 3, 0, true, true, "request_seat 3",
         "Could not move to P4 (seat refused by the host)."},
        {"the host into the spectators without host_can_spectate", true, 0, 0, kRoomSpectators, 0, 0, true, false, "",
         "This room cannot run the match with the host in the spectator table."},
        {"the host into the spectators with host_can_spectate", true, 0, 0, kRoomSpectators, 0, 1, true, false,
         "move_member 0, 4", ""},
        {"a taken place without swaps", false, 1, 1, kRoomSpectators, 1, 0, false, false, "", "S2 is taken."},
        {"a slot no table holds", true, 0, 7, kRoomSeats, 3, 0, true, false, "", ""},
    };
    fake_.room_max_players_answer = 4;
    fake_.spectator_table = true;
    fake_.spectator_capacity_answer = 2;
    fake_.first_spectator_answer = 4;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Must come before the line below: an earlier case may have nulled request_swap, and the
        // table is shared by all cases.
        fake_.restore_all_slots();
        // A null slot is how a provider says that it can't do something, here swapping places.
        if (!c.swap_slot) fake_.table.request_swap = nullptr;
        fake_.hosting = c.host;
        fake_.host_can_spectate_answer = c.can_spectate;
        fake_.room_request_answer = c.seat_answer_fails ? -1 : 0;
        PlinthLauncherCNetplayMember watcher = member(5, "watcher");
        watcher.is_spectator = 1;
        // The local player is chosen by slot. With self_slot 7 nobody is marked as self, and the
        // dragged row isn't in either table.
        fake_.members = {member(0, "host", c.self_slot == 0, true), member(1, "ann", c.self_slot == 1),
                         member(2, "bob", c.self_slot == 2), watcher};
        // The model is shared by the cases, so a message from the previous one would otherwise be
        // taken for this one's.
        model_->netplay_status[0] = '\0';
        const LobbySnapshot s = snapshot();
        // Cleared after the snapshot, which asks the provider questions of its own. The filter
        // below then keeps the requests that change a seat and lets np_room_drop make other calls
        // freely.
        fake_.calls.clear();
        np_room_drop(model_.get(), &fake_.table, s, c.dragged, c.group, c.row);
        std::vector<std::string> requests;
        for (const std::string& call : fake_.calls)
            if (call.rfind("move_member", 0) == 0 || call.rfind("request_", 0) == 0) requests.push_back(call);
        // The message is evaluated only if the check fails, so front() is called only when there
        // is an element.
        if (c.call.empty())
            EXPECT_TRUE(requests.empty()) << requests.front();
        else
            EXPECT_EQ(requests, std::vector<std::string>{c.call});
        EXPECT_EQ(std::string(model_->netplay_status), c.status);
    }
}

TEST_F(NetplayRoom, HostPlayPicksTheDelayFromTheSlowestOtherMember) {
    // An empty `prediction` means that set_input_prediction must not be called at all, as in the
    // rows without rollback.
    struct Case {
        bool rollback;
        int latency;
        std::string delay, prediction;
    };
    // With rollback the prediction is the delay plus 4 in each row: 4 and 8, 8 and 12, 10 and 14.
    // The same 130 ms gives a delay of 8 with rollback and 7 without.
    const Case cases[] = {
        {true, 0, "set_input_delay 4", "set_input_prediction 8"},
        {true, 130, "set_input_delay 8", "set_input_prediction 12"},
        {true, 900, "set_input_delay 10", "set_input_prediction 14"},
        {false, 130, "set_input_delay 7", ""},
        {false, 2000, "set_input_delay 20", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.latency);
        PlinthLauncherCNetplayMember self = member(0, "me", true, true);
        self.latency_ms = 5000;  // the local player's own figure is left out
        PlinthLauncherCNetplayMember other = member(1, "them");
        other.latency_ms = c.latency;
        fake_.members = {self, other};
        model_->rollback_allowed = c.rollback;
        // The checks below read the last call and expect exactly one start_match, so calls from
        // the previous case must be gone.
        fake_.calls.clear();
        np_host_play(model_.get());
        // Joins the slot name and its last arguments, or gives an empty string if the slot wasn't
        // called. That lets a missing call be compared with "" in the table.
        auto last = [&](const char* slot) {
            const std::string args = fake_.last_args(slot);
            return fake_.count(slot) ? std::string(slot) + " " + args : std::string();
        };
        EXPECT_EQ(last("set_input_delay"), c.delay);
        EXPECT_EQ(last("set_input_prediction"), c.prediction);
        EXPECT_EQ(fake_.count("start_match"), 1);
        EXPECT_STREQ(model_->netplay_status, "Starting match…");
    }
    // PLAY waits for a second seated player; a guest never has it.
    struct Footer {
        bool host;
        int seated;
        bool can_play;
    };
    for (const Footer& f : {Footer{true, 1, false}, Footer{true, 2, true}, Footer{false, 2, true}}) {
        fake_.hosting = f.host;
        fake_.members = {member(0, "me", true, f.host)};
        if (f.seated > 1) fake_.members.push_back(member(1, "them"));
        const RoomFooterState state = np_room_footer_state(model_.get());
        EXPECT_EQ(state.is_host, f.host);
        EXPECT_EQ(state.can_play, f.can_play) << f.seated;
        // EXPECT_STREQ takes two null pointers as equal, so a null tooltip is expected whenever
        // play is possible.
        EXPECT_STREQ(state.play_tooltip, f.can_play ? nullptr : "Waiting for another player to join");
    }
    // No start slot: the host is told.
    fake_.table.start_match = nullptr;
    // The last footer case left two members in the room, so a lack of players isn't what stops the
    // start here.
    np_host_play(model_.get());
    EXPECT_STREQ(model_->netplay_status,
                 "Could not start lobby (need at least two players, or server rejected start).");
}

// The provider's match settings as Lobby Settings reads them: clamped, once
// per opening for the host and every frame for a guest.
TEST_F(NetplayRoom, LobbySettingsReadTheMatchSettingsOncePerOpeningForTheHost) {
    // Static because the provider's slots are plain function pointers: a lambda can become one
    // only if it captures nothing, and it can still read static variables.
    static int delay, prediction;
    fake_.table.input_delay = [](void*) { return delay; };
    fake_.table.input_prediction = [](void*) { return prediction; };
    fake_.in_room = true;
    fake_.members = {member(0, "host", true, true), member(1, "guest")};
    Frames frames;
    for (const bool host : {true, false}) {
        SCOPED_TRACE(host ? "host" : "guest");
        fake_.hosting = host;
        // Both values lie outside what the settings accept: 30 is cut to a delay of 20, and 1 is
        // raised to a prediction of 2. The second pair below tries the other ends, where a delay
        // of 1 becomes 2 and a prediction of 40 becomes 16.
        delay = 30;
        prediction = 1;
        np_open_lobby_settings(model_.get());
        frames.run([&] { draw_lobby_room(model_.get(), &theme_); });
        ASSERT_TRUE(model_->lobby_settings_open);
        EXPECT_EQ(model_->input_delay_frames, 20);
        EXPECT_EQ(model_->input_prediction_frames, 2);
        delay = 1;
        prediction = 40;
        frames.run([&] { draw_lobby_room(model_.get(), &theme_); });
        // The host keeps the values read on opening, since a reread each frame would undo edits
        // not yet sent. A guest follows the provider, so the new values show in the next frame.
        EXPECT_EQ(model_->input_delay_frames, host ? 20 : 2);
        EXPECT_EQ(model_->input_prediction_frames, host ? 2 : 16);
        model_->lobby_settings_open = false;
        // One frame with the dialog closed comes between two openings, so the next one is seen as
        // new.
        frames.run([&] { draw_lobby_room(model_.get(), &theme_); });
    }
    // Opened again, the host reads them afresh.
    fake_.hosting = true;
    // Both values are in range and differ from those the guest pass left, so only a new read can
    // produce them.
    delay = 12;
    prediction = 9;
    np_open_lobby_settings(model_.get());
    frames.run([&] { draw_lobby_room(model_.get(), &theme_); });
    EXPECT_EQ(model_->input_delay_frames, 12);
    EXPECT_EQ(model_->input_prediction_frames, 9);
}

// A swap request from another member: "Swap" accepts it; "Keep my seat"
// refuses it and every request of the next 30 seconds without asking.
TEST_F(NetplayRoom, SwapRequestsAnsweredAndDeclinedForAWhile) {
    static bool asking;
    // Stands for a provider with a pending request: it returns 1 and fills in the name and slot
    // for as long as `asking` is set, whatever was answered.
    fake_.table.incoming_swap = [](void*, char* name, size_t size, int* from) {
        if (!asking) return 0;
        std::snprintf(name, size, "Jun");
        *from = 2;
        return 1;
    };
    fake_.in_room = true;
    fake_.members = {member(0, "host", false, true), member(1, "me", true), member(2, "Jun")};
    Frames frames;
    // Recorded inside the frame because IsPopupOpen derives the popup's id from the current
    // window. Asked after the frame, it would look for a different id.
    bool prompt_open = false;
    auto frame = [&] {
        frames.run([&] {
            draw_lobby_room(model_.get(), &theme_);
            prompt_open = ImGui::IsPopupOpen("Swap seats?");
        });
    };
    // Clicks the prompt's button `index` (0 "Swap", 1 "Keep my seat") on its
    // last line: "Swap" is 120 wide, "Keep my seat" 140 after it.
    auto click = [&](int index) {
        ImGuiWindow* w = ImGui::FindWindowByName("Swap seats?");
        ASSERT_NE(w, nullptr);
        const ImGuiStyle& style = ImGui::GetStyle();
        // Aims at the middle of a button: 60 is half of "Swap", and 70 is half of "Keep my seat",
        // which starts after the first button and one item spacing. Changing the widths or the
        // order of the buttons means changing these numbers.
        const float x = w->DC.CursorStartPos.x + (index == 0 ? 60 : 120 + style.ItemSpacing.x + 70);
        const float y = w->DC.CursorMaxPos.y - ImGui::GetFrameHeight() / 2;
        ImGuiIO& io = ImGui::GetIO();
        // Three frames make a click: the pointer must hover the button before it goes down, and a
        // button acts on release.
        io.MousePos = ImVec2(x, y);
        frame();
        io.MouseDown[0] = true;
        frame();
        io.MouseDown[0] = false;
        frame();
    };
    // The order matters: declining silences later requests, so "Keep my seat" has to come second
    // or the prompt for "Swap" would never open.
    for (const int button : {0, 1}) {
        SCOPED_TRACE(button);
        asking = true;
        fake_.calls.clear();
        // Gives the popup time to open and be laid out, since click() reads its position from the
        // finished window.
        for (int i = 0; i < 3; ++i) frame();
        ASSERT_TRUE(prompt_open);
        EXPECT_EQ(fake_.count("answer_swap"), 0) << "the player is asked first";
        click(button);
        EXPECT_EQ(fake_.last_args("answer_swap"), button == 0 ? "1" : "0");
        // The fake doesn't withdraw a request once it is answered, so the test does. Otherwise the
        // next frame would meet the same request again.
        asking = false;
        frame();
        EXPECT_FALSE(prompt_open);
    }
    // Within the 30 seconds a new request is refused at once.
    asking = true;
    fake_.calls.clear();
    frame();
    frame();
    EXPECT_FALSE(prompt_open);
    // One refusal for each of the two frames, because the fake goes on reporting the request.
    EXPECT_EQ(fake_.count("answer_swap"), 2);
    EXPECT_EQ(fake_.last_args("answer_swap"), "0");
    asking = false;
}

// Adds ImGui frames and the lobby chat panel to the room fixture. The typed text, the newest stamp
// seen and the refocus flag live in the model, so they carry over from one frame to the next.
class NetplayChat : public NetplayRoom {
protected:
    void draw() {
        frames_.run([&] {
            // Built from the table for each frame, so a replaced slot takes effect at once. The
            // order is context, send, count, line.
            ChatPanelIo io{fake_.table.ctx, fake_.table.lobby_chat_send, fake_.table.lobby_chat_count,
                           fake_.table.lobby_chat_line};
            draw_chat_panel(model_.get(), &theme_, io, "lobby_chat", "CHAT", "empty", "hint", "Chat is down.",
                            model_->lobby_chat_input, &model_->lobby_chat_seen, &model_->lobby_chat_refocus);
        });
    }
    // Puts the keyboard in the field, then presses a key there.
    void press_in_field(int key, bool ctrl = false) {
        // A focus request takes effect in a later frame than the one that makes it, so two frames
        // pass before the key goes down. press() opens its own frames, and therefore gets
        // draw_frame_body and not draw().
        model_->lobby_chat_refocus = true;
        draw();
        draw();
        frames_.press(key, ctrl, [&] { draw_frame_body(); });
    }
    // The panel alone, for callers that are already inside a frame.
    void draw_frame_body() {
        ChatPanelIo io{fake_.table.ctx, fake_.table.lobby_chat_send, fake_.table.lobby_chat_count,
                       fake_.table.lobby_chat_line};
        draw_chat_panel(model_.get(), &theme_, io, "lobby_chat", "CHAT", "empty", "hint", "Chat is down.",
                        model_->lobby_chat_input, &model_->lobby_chat_seen, &model_->lobby_chat_refocus);
    }
    // Asks for the visible lines directly, so the result doesn't depend on scrolling or on what
    // the last frame drew.
    std::vector<std::string> shown() {
        ChatPanelIo io{fake_.table.ctx, fake_.table.lobby_chat_send, fake_.table.lobby_chat_count,
                       fake_.table.lobby_chat_line};
        std::vector<std::string> out;
        for (const PlinthLauncherCNetplayChatLine& l : chat_visible_lines(io, nullptr)) out.push_back(l.text);
        return out;
    }

    Frames frames_;
};

TEST_F(NetplayChat, EnterSendsTrimmedTextAndKeepsWhatCouldNotBeSent) {
    struct Case {
        const char* input;
        int answer;
        std::string sent, kept, status;
    };
    // Blank input is neither sent nor cleared. Sent text loses its outer spaces and empties the
    // field, while a nonzero answer from the provider keeps the text for another try and sets the
    // status.
    const Case cases[] = {
        {"   ", 0, "", "   ", ""},
        {"  hello there  ", 0, "lobby_chat_send \"hello there\"", "", ""},
        {"hello", 1, "lobby_chat_send \"hello\"", "hello", "Chat is down."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        frames_.run([] {});  // a frame without the field lets it go
        // While a field is active ImGui edits a copy of its own and writes that back, so text put
        // into the buffer then would be lost. This is why the field is released first.
        std::snprintf(model_->lobby_chat_input, sizeof model_->lobby_chat_input, "%s", c.input);
        fake_.chat_send_answer = c.answer;
        model_->netplay_status[0] = '\0';
        fake_.calls.clear();
        press_in_field(Frames::kEnter);
        EXPECT_EQ(fake_.count("lobby_chat_send") ? "lobby_chat_send " + fake_.last_args("lobby_chat_send") : "",
                  c.sent);
        EXPECT_EQ(std::string(model_->lobby_chat_input), c.kept);
        EXPECT_EQ(std::string(model_->netplay_status), c.status);
        draw();
        EXPECT_TRUE(ImGui::IsAnyItemActive()) << "Enter keeps the keyboard in the field";
    }
}

TEST_F(NetplayChat, APasteTooLongKeepsWholeCharactersWithinTheField) {
    // 'a' and 99 three-byte euro signs and an e-acute: 300 bytes. Within 255
    // bytes fit 'a' and 84 euro signs (253 bytes); the 85th would be cut.
    std::string paste = "a";
    for (int i = 0; i < 99; ++i) paste += "\xE2\x82\xAC";
    paste += "\xC3\xA9";
    ASSERT_EQ(paste.size(), 300u);
    model_->lobby_chat_input[0] = '\0';
    frames_.run([] {});
    ImGui::SetClipboardText(paste.c_str());
    press_in_field(Frames::kV, true);
    EXPECT_EQ(std::string(model_->lobby_chat_input), paste.substr(0, 253));
    // The field itself holds the same text, so what it shows is what Send
    // would send.
    const ImGuiInputTextState& field = ImGui::GetCurrentContext()->InputTextState;
    // The internal text state describes the field only while it is active, so this has to hold
    // before the length is read.
    ASSERT_TRUE(ImGui::IsAnyItemActive());
    // CurLenA counts UTF-8 bytes: 1 + 84 * 3 = 253, for 85 characters.
    EXPECT_EQ(field.CurLenA, 253);
}

TEST_F(NetplayChat, LinesAreCutToTheirFieldsAndIgnoredSendersHidden) {
    PlinthLauncherCNetplayChatLine unterminated = chat_line("acct-long", "", 1);
    std::memset(unterminated.text, 'x', sizeof unterminated.text);
    std::memset(unterminated.sender, 'n', sizeof unterminated.sender);
    // This line and the system line carry the account that is ignored later. They must stay
    // visible, which shows that hiding goes by more than the account id.
    PlinthLauncherCNetplayChatLine mine = chat_line("acct-pest", "my own line", 3);
    mine.is_self = 1;
    PlinthLauncherCNetplayChatLine system = chat_line("acct-pest", "the room opened", 4);
    system.is_system = 1;
    fake_.lobby_chat = {unterminated, chat_line("acct-pest", "buy gold", 2), mine, system,
                        chat_line("acct-friend", "hi", 5)};
    draw();
    EXPECT_EQ(shown(), (std::vector<std::string>{std::string(255, 'x'), "buy gold", "my own line", "the room opened", "hi"}));
    EXPECT_EQ(model_->lobby_chat_seen, 5u) << "the log followed the newest line";

    // Both nonzero levels hide the same single line, "buy gold".
    for (int level : {1, 2}) {
        SCOPED_TRACE(level);
        plinth_moderation_set("acct-pest", "pest", level);
        draw();
        EXPECT_EQ(shown(), (std::vector<std::string>{std::string(255, 'x'), "my own line", "the room opened", "hi"}));
    }
    plinth_moderation_set("acct-pest", "pest", 0);
    // All five lines are back: ignoring filters the lines as they are read and removes nothing
    // from the log.
    EXPECT_EQ(shown().size(), 5u);
}

TEST_F(NetplayChat, ReportReasonOutsideTheTableIsSentAsTheFirst) {
    launcher_copy_text(model_->report_message_id, sizeof model_->report_message_id, "msg-1");
    model_->report_dialog_open = true;
    fake_.report_answer = 1;
    // One value past the end of the reason table and one before its start.
    for (int reason : {7, -1}) {
        SCOPED_TRACE(reason);
        model_->report_reason = reason;
        frames_.run([&] { draw_netplay_report_modal(model_.get(), &theme_); });
        EXPECT_EQ(model_->report_reason, 0) << "the dialog shows the first reason";
        // Drawing the dialog has just corrected the field, so the bad value is put back to check
        // that np_send_report handles it without the dialog's help.
        model_->report_reason = reason;
        np_send_report(model_.get());
        EXPECT_EQ(fake_.last_args("report_messages"), "1, \"harassment\"");
    }
    EXPECT_TRUE(model_->report_dialog_open) << "a failed report keeps the dialog";
    EXPECT_STREQ(model_->report_error, "Could not send the report. Are you still connected?");

    // A reason inside the table is sent as it is, and an answer of 0 means success, which closes
    // the dialog and moves the message to the status line.
    model_->report_reason = 5;
    fake_.report_answer = 0;
    np_send_report(model_.get());
    EXPECT_EQ(fake_.last_args("report_messages"), "1, \"cheating_claim\"");
    EXPECT_FALSE(model_->report_dialog_open);
    EXPECT_STREQ(model_->netplay_status, "Report sent to the moderation queue.");
}

}  // namespace
