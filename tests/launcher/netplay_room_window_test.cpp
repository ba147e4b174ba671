// The netplay room as a user sees it: the room test host under a private
// Xvfb (X11 driver, Mesa's OpenGL, 96 DPI), driven by ZIV_SCRIPT. A guest
// joins a room over loopback and sees its seats and chat; a host starts the
// match with PLAY and the launcher hands back the provider's match record.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "menu/launcher_theme.h"
#include "support/child_process.h"
#include "support/golden_image.h"
#include "support/test_support.h"
#include "support/xvfb.h"

namespace {

namespace fs = std::filesystem;

struct Image {
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
    const uint8_t* at(int x, int y) const { return &rgb[(size_t(y) * w + x) * 3]; }
    // Pixels in [x0, x1) x [y0, y1) that pass the test.
    template <class F>
    int count(int x0, int y0, int x1, int y1, F pass) const {
        int n = 0;
        for (int y = y0; y < y1 && y < h; ++y)
            for (int x = x0; x < x1 && x < w; ++x) n += pass(at(x, y)) ? 1 : 0;
        return n;
    }
};

Image load_png(const fs::path& p) {
    Image img;
    ziztest::read_png_rgb(p, &img.w, &img.h, &img.rgb);
    return img;
}

struct Result {
    int status = -1;
    std::string out, err;
};

class NetplayRoomWindow : public ::testing::Test {
protected:
    void SetUp() override {
        work_ = ziztest::fresh_test_dir("netplay_room_window");
    }

    // The host in the work folder, on the private display, with a script.
    Result run(const ziztest::Xvfb& x, const char* mode, const std::string& script) {
        std::vector<std::string> env = {"ZIV_SCRIPT=" + script, "DISPLAY=" + x.display(), "SDL_VIDEODRIVER=x11",
                                        "ASAN_OPTIONS=detect_leaks=0", "PATH=/usr/bin:/bin", "HOME=" + work_.string()};
        for (const char* keep : {"UBSAN_OPTIONS"})
            if (const char* v = std::getenv(keep)) env.push_back(std::string(keep) + "=" + v);
        const fs::path out = work_ / "host.out", err = work_ / "host.err";
        Result r;
        r.status = ziztest::wait_child(ziztest::start_child({NETPLAY_ROOM_HOST, (work_ / "config.ini").string(), mode},
                                                            env, {work_, out, err}))
                       .status;
        r.out = ziztest::read_text(out);
        r.err = ziztest::read_text(err);
        return r;
    }

    fs::path work_;
};

// Where the script clicks, in window coordinates of the 1100 x 880 window:
// the browser row's Join button and the footer's PLAY.
constexpr const char* kJoin = "click:715,208";
constexpr const char* kPlay = "click:970,818";

TEST_F(NetplayRoomWindow, GuestJoinsAndSeesTheRoomThenAHostStartsTheMatch) {
    const ziztest::Xvfb x("1280x1024x24", "96");
    NEED_XVFB(x);
    const LauncherTheme theme = launcher_theme_nes();

    Result r = run(x, "guest", std::string("wait:3;") + kJoin + ";wait:4;shot:room_guest.png");
    if (r.status == 77) GTEST_SKIP() << "no free loopback port for the room: " << r.err;
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("call: join_lobby \"lan:127.0.0.1:"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("result=1 "), std::string::npos) << "the script quits without a match";
    const Image guest = load_png(work_ / "room_guest.png");
    ASSERT_EQ(guest.w, 1100) << r.err;
    // Three seats read "Host" or "Connected" in the positive colour.
    auto good = [&](const uint8_t* p) {
        return std::abs(p[0] - int(theme.good.r * 255)) < 40 && std::abs(p[1] - int(theme.good.g * 255)) < 40 &&
               std::abs(p[2] - int(theme.good.b * 255)) < 40;
    };
    for (int row = 0; row < 3; ++row) EXPECT_GT(guest.count(430, 198 + 46 * row, 510, 222 + 46 * row, good), 20) << row;
    // The chat's second line carries the flag of France from the sheet: its
    // blue band, which no text colour of the theme has.
    auto flag_blue = [](const uint8_t* p) { return p[2] > 140 && p[0] < 110 && p[2] > p[1] + 40; };
    if (fs::exists(fs::path(NETPLAY_ROOM_HOST).parent_path() / "assets/img/flags.png"))
        EXPECT_GT(guest.count(700, 212, 1070, 238, flag_blue), 8);
    else
        std::fprintf(stderr, "no flag sheet in the build (package famfamfam-flag-png): the flag is not checked\n");
    // The guest waits for the host: no PLAY in the corner.
    auto accent = [&](const uint8_t* p) { return std::abs(p[0] - int(theme.accent.r * 255)) < 40 && p[1] < 90; };
    EXPECT_LT(guest.count(870, 800, 1070, 836, accent), 200);

    r = run(x, "host", std::string("wait:3;shot:room_host.png;") + kPlay + ";wait:5");
    ASSERT_EQ(r.status, 0) << r.err;
    const Image host = load_png(work_ / "room_host.png");
    ASSERT_EQ(host.w, 1100) << r.err;
    EXPECT_GT(host.count(870, 800, 1070, 836, accent), 2000) << "PLAY is enabled for three seated players";
    std::string record;
    for (int i = 0; i < 244; ++i) {
        char two[3];
        std::snprintf(two, sizeof two, "%02x", (i * 7 + 1) & 0xFF);
        record += two;
    }
    EXPECT_NE(r.out.find("result=0 match=" + record + "\n"), std::string::npos) << r.out.substr(0, 600);
    // The start in its order: rollback, the delay for the slowest other
    // member (96 ms), the prediction after it, the pre-start flag, the start,
    // then the match taken.
    std::vector<std::string> start;
    for (const char* slot : {"call: set_rollback", "call: set_input_delay", "call: set_input_prediction",
                             "call: set_prestart_flag", "call: start_match", "call: match_info", "call: ack_match"}) {
        const size_t at = r.out.find(slot);
        ASSERT_NE(at, std::string::npos) << slot;
        start.push_back(r.out.substr(at, r.out.find('\n', at) - at));
    }
    EXPECT_EQ(start, (std::vector<std::string>{"call: set_rollback 1", "call: set_input_delay 7",
                                               "call: set_input_prediction 11", "call: set_prestart_flag 1",
                                               "call: start_match", "call: match_info", "call: ack_match"}));
    for (size_t i = 1; i < start.size(); ++i)
        EXPECT_LT(r.out.find(start[i - 1]), r.out.find(start[i])) << start[i];
}

}  // namespace
