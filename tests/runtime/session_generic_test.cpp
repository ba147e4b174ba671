// The session layer of the generic runner, which links no game layer.
#include <gtest/gtest.h>

#include "runtime/render.h"
#include "runtime/session.h"
#include "runtime/video.h"

namespace {

TEST(SessionWithoutGame, StartsAndRefusesGameOptions) {
    EXPECT_EQ(ziz_session_extras(), nullptr);
    const char* argv[] = {"--start-level", "3"};
    // Starts at 7 so that the check for 0 proves the refusal writes needs_value.
    int index = 0, needs_value = 7;
    EXPECT_FALSE(ziz_session_take_option(2, argv, &index, &needs_value));
    EXPECT_EQ(index, 0);
    EXPECT_EQ(needs_value, 0);

    char* text = nullptr;
    size_t len = 0;
    FILE* f = open_memstream(&text, &len);
    ziz_session_print_options(f);
    // The stream's buffer and length are valid only after a flush or close, and the buffer is then
    // the caller's to free.
    std::fclose(f);
    EXPECT_EQ(len, 0u);
    free(text);

    ziz_video_reset();
    ziz_render_reset();
    int w = 0, h = 0;
    // Takes the first present before the baseline count, so the one native picture counted later
    // is due to the session start.
    ziz_render_present(&w, &h);
    ZizRenderStats s0{};
    ziz_render_stats(&s0);
    EXPECT_TRUE(ziz_session_start());
    ziz_session_frame_begin();
    ziz_render_present(&w, &h);
    ZizRenderStats s1{};
    ziz_render_stats(&s1);
    EXPECT_EQ(s1.native, s0.native + 1) << "the start bumps the render generation";
    ziz_session_frame_end();
}

}  // namespace
