// Width modes, the fit mode's aspect rule and the deferred window changes.
#include <gtest/gtest.h>

#include "diag/ring.h"
#include "runtime/video.h"

namespace {

class Video : public testing::Test {
protected:
    // The video state outlives a test, so it is reset on both sides: no test inherits a mode,
    // window size or pending change, and none leaves one behind.
    void SetUp() override { ziz_video_reset(); }
    void TearDown() override { ziz_video_reset(); }
};

TEST_F(Video, FixedModesAndNativeOffset) {
    struct Row {
        int mode, width, x0;
    };
    // The picture's 256 native columns sit centred, so x0 is (width - 256) / 2: 426 gives 85 and
    // 854 gives 299. Mode 0 comes last to show that the width also returns to 256 from a wider
    // mode.
    for (const Row& r : {Row{1, 426, 85}, Row{2, 560, 152}, Row{3, 854, 299}, Row{0, 256, 0}}) {
        ziz_video_set_mode(r.mode);
        EXPECT_EQ(ziz_video_mode(), r.mode);
        EXPECT_EQ(ziz_video_width(), r.width) << "mode " << r.mode;
        EXPECT_EQ(ziz_video_native_x0(), r.x0) << "mode " << r.mode;
    }
    ziz_video_set_mode(2);
    // Mode numbers outside 0 to 4 are ignored, so mode 2 and its width stay.
    ziz_video_set_mode(5);
    ziz_video_set_mode(-1);
    EXPECT_EQ(ziz_video_mode(), 2);
    EXPECT_EQ(ziz_video_width(), 560);
}

TEST_F(Video, FitModeFollowsTheDrawable) {
    ziz_video_set_mode(4);
    EXPECT_EQ(ziz_video_width(), 256) << "no drawable size yet";
    struct Row {
        int w, h, width;
    };
    // The expected width is 240 * w / h, taken to the nearest even number and held between 256 and
    // 854. 1024x768 gives 320, 1920x1080 gives 426.7 and so 426, 5760x1080 gives 1280 and is
    // capped, 800x1000 gives 192 and is raised.
    for (const Row& r : {Row{1024, 768, 320}, Row{3840, 1080, 854}, Row{5760, 1080, 854}, Row{800, 1000, 256},
                         Row{1920, 1080, 426}, Row{0, 0, 256}}) {
        ziz_video_window_resized(r.w, r.h);
        EXPECT_EQ(ziz_video_width(), r.width) << r.w << "x" << r.h;
    }
}

TEST_F(Video, ResizeOutsideFitModeOnlyStoresTheSize) {
    ziz_video_set_mode(1);
    ziz_video_window_resized(3840, 1080);
    EXPECT_EQ(ziz_video_width(), 426);
    ziz_video_set_mode(4);
    EXPECT_EQ(ziz_video_width(), 854) << "the stored size is used when fit mode starts";
}

TEST_F(Video, RequestedWidthsAreClampedAndEven) {
    ziz_video_set_mode(3);
    // An explicit request may reach 864, above the 854 of fit mode, and odd values round down. It
    // also drops the fixed mode 3 for mode 0.
    for (auto [asked, got] : {std::pair{301, 300}, std::pair{100, 256}, std::pair{1000, 864}, std::pair{257, 256}}) {
        ziz_video_request_width(asked);
        EXPECT_EQ(ziz_video_width(), got) << asked;
        EXPECT_EQ(ziz_video_mode(), 0);
    }
}

TEST_F(Video, WidthChangesArePushedToTheRing) {
    // The total runs on across tests, so only its growth is compared.
    const uint64_t before = ziz_ring_kind_total(32);
    ziz_video_set_mode(1);
    ziz_video_set_mode(1);
    EXPECT_EQ(ziz_ring_kind_total(32), before + 1) << "an unchanged width pushes nothing";
}

TEST_F(Video, LiveWindowDefersChangesToApply) {
    // From here a mode change shows in the mode at once, but the width waits for
    // ziz_video_apply_pending, which returns true only when it had a change to apply.
    ziz_video_window_ready();
    ziz_video_set_mode(1);
    EXPECT_EQ(ziz_video_width(), 256);
    EXPECT_EQ(ziz_video_mode(), 1);
    EXPECT_TRUE(ziz_video_apply_pending());
    EXPECT_EQ(ziz_video_width(), 426);
    EXPECT_FALSE(ziz_video_apply_pending());

    ziz_video_set_mode(2);
    ziz_video_set_mode(1);
    EXPECT_FALSE(ziz_video_apply_pending()) << "going back to the shown width cancels the change";
    EXPECT_EQ(ziz_video_width(), 426);
}

}  // namespace
