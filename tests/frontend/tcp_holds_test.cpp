// Inputs held through the control commands, counted down pass by pass as
// the window loop does: how many passes a request keeps player 1's A down.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "frontend/tcp_server.h"
#include "frontend/window_internal.h"
#include "loopback_port.h"

namespace {

// The window session the units under test work on.
zizwin::WindowSession& session() { return zizwin::window_session(); }

class TcpHolds : public ::testing::Test {
protected:
    void SetUp() override {
        session().opt.tcp_port = ziztest::free_loopback_port();
        ASSERT_GT(session().opt.tcp_port, 0);
        zizwin::tcp_open(session());
        ziz_tcp_set_sink([](const char* line, void* user) { static_cast<TcpHolds*>(user)->replies.emplace_back(line); },
                         this);
    }
    void TearDown() override {
        ziz_tcp_set_sink(nullptr, nullptr);
        zizwin::tcp_close();
        session().opt.tcp_port = 0;
    }

    // Serves the request in the current pass, then runs passes (count down,
    // merge) until A is up; the number of passes that saw it down.
    int passes_with_a(const std::string& request) {
        const std::string line = request + "\n";
        ziz_tcp_feed(line.data(), line.size());
        int passes = 0;
        for (bool first = true; passes <= 40000; first = false) {
            if (!first) zizwin::tcp_count_down(session());
            ZizInputResult in{};
            zizwin::tcp_merge_input(session(), &in);
            if (!(in.pad[0] & 0x80)) break;
            ++passes;
        }
        return passes;
    }

    std::vector<std::string> replies;
};

TEST_F(TcpHolds, FramesAreClampedToOneThrough36000) {
    const struct {
        const char* frames;  // the member as sent, empty for none
        int passes;
    } cases[] = {{"", 3}, {"7", 7}, {"1", 1}, {"0", 1}, {"-5", 1}, {"36000", 36000}, {"100000", 36000}};
    for (const auto& c : cases) {
        replies.clear();
        std::string request = R"({"cmd":"action","id":9,"name":"a")";
        if (*c.frames) request += std::string(R"(,"frames":)") + c.frames;
        request += "}";
        EXPECT_EQ(passes_with_a(request), c.passes) << request;
        ASSERT_EQ(replies.size(), 1u) << request;
        EXPECT_EQ(replies[0], R"({"id":9,"ok":true})");
    }
}

TEST_F(TcpHolds, ARequestWhileHeldRenewsTheCount) {
    ASSERT_EQ(passes_with_a(R"({"cmd":"action","id":1,"name":"a","frames":2})"), 2);
    const char first[] = "{\"cmd\":\"action\",\"id\":2,\"name\":\"a\",\"frames\":10}\n";
    ziz_tcp_feed(first, std::strlen(first));
    for (int i = 0; i < 8; ++i) zizwin::tcp_count_down(session());  // 2 passes left
    EXPECT_EQ(passes_with_a(R"({"cmd":"action","id":3,"name":"a","frames":5})"), 5)
        << "the count starts anew, neither added to nor kept";
}

}  // namespace
