// The game layer's display filter in the real window loop, in process: the
// window gives the filter's texture back before it destroys its renderer,
// so a later window (a new renderer) gets a texture of its own rather than
// a pointer into the renderer that is gone.
#include <gtest/gtest.h>

#include <cstdlib>

#include "display_filter.h"
#include "frontend/sdl_frontend.h"
#include "game_fixture.h"
#include "game_state.h"

namespace {

TEST(GameWindow, EachWindowGetsItsOwnFilterTexture) {
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    gametest::reset_game();
    ASSERT_TRUE(gametest::load_standin());
    ziz_sdl_option("--hidden", "");
    ziz_sdl_option("--exit-after", "2");
    borvik_filter_mode = 1;

    const borvik::FilterStats start = borvik::filter_stats();
    for (uint32_t window = 1; window <= 2; ++window) {
        ASSERT_EQ(ziz_sdl_main("standin", 1), 0) << "window " << window;
        EXPECT_EQ(borvik::filter_stats().textures_made, start.textures_made + window) << "window " << window;
    }
    borvik_filter_mode = 0;
}

}  // namespace
