// The virtual controller's script: steps, comments, axes, chords and the
// line-ending dash; a bad token stops reading with the earlier steps kept.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "frontend/vpad_script.h"

namespace {

namespace fs = std::filesystem;

// Expected step in sparse form: axes lists only index and value pairs, and expect_steps takes an
// axis left out as 0, so a stray axis value fails the test too.
struct Want {
    int32_t frame;
    uint32_t buttons;
    std::vector<std::pair<int, int16_t>> axes;
};

class VpadScript : public testing::Test {
protected:
    // The process id keeps test processes running at the same time from sharing one script file.
    fs::path file = fs::temp_directory_path() / ("ziz_vpad_" + std::to_string(::getpid()) + ".txt");
    void TearDown() override { fs::remove(file); }

    bool read(const std::string& text, std::vector<ZizVpadStep>* steps) {
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the reader opens it. Binary mode keeps "\r\n" as written.
        std::ofstream(file, std::ios::binary) << text;
        return ziz_vpad_read_script(file.c_str(), steps);
    }
};

void expect_steps(const std::vector<ZizVpadStep>& got, const std::vector<Want>& want) {
    // Stops this helper before the loop could index past the end of got; the calling test still
    // goes on.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].frame, want[i].frame);
        EXPECT_EQ(got[i].buttons, want[i].buttons);
        int16_t axes[kZizPadAxes] = {};
        for (auto [a, v] : want[i].axes) axes[a] = v;
        for (int a = 0; a < kZizPadAxes; ++a) EXPECT_EQ(got[i].axes[a], axes[a]) << "axis " << a;
    }
}

TEST_F(VpadScript, StepsAndTheirInputs) {
    std::vector<ZizVpadStep> steps;
    ASSERT_TRUE(read("# a comment\n"
                     "\n"
                     "   \t\n"
                     "  120 a+start\n"
                     "130\tdpup  leftx- righttrigger+\r\n"
                     "140 none\n"
                     "300\n"
                     "310 - a\n"
                     "50 b y\n"
                     "no frame here\n"
                     "   # indented comment\n",
                     &steps));
    // Steps stay in file order, so 50 follows 310. "a+start" sets bits 0 and 6, giving 65; in "310
    // - a" the dash ends the line, so a is not pressed.
    expect_steps(steps, {
                            {120, 1u << 0 | 1u << 6, {}},
                            {130, 1u << 11, {{0, -32768}, {5, 32767}}},
                            {140, 0, {}},
                            {300, 0, {}},
                            {310, 0, {}},
                            {50, 1u << 1 | 1u << 3, {}},
                        });
}

TEST_F(VpadScript, BadTokenStopsReading) {
    std::vector<ZizVpadStep> steps;
    testing::internal::CaptureStderr();
    // The step at 30 is dropped whole, and 40 is not reached although x follows a valid frame.
    EXPECT_FALSE(read("10 a\n20 b\n30 jump\n40 x\n", &steps));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, file.string() + ": unknown controller input jump\n");
    expect_steps(steps, {{10, 1u, {}}, {20, 2u, {}}});

    testing::internal::CaptureStderr();
    EXPECT_FALSE(ziz_vpad_read_script((file.string() + ".missing").c_str(), &steps));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "cannot read " + file.string() + ".missing\n");
    // The vector still holds the first script's two steps: a file that cannot be opened neither
    // clears nor adds any.
    EXPECT_EQ(steps.size(), 2u);
}

}  // namespace
