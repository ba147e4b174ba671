// The display filter through SDL's software renderer: the texture it
// returns is drawn onto a surface and read back.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "display_filter.h"
#include "game_state.h"
#include "runtime/host_display.h"

namespace {

// Checks the display filter's modes 1 to 4 pixel by pixel, and the inputs for which it gives no
// texture. The fixture builds a software renderer over a small surface. A picture test sets the
// global mode, passes a few pixels to filtered, which draws the texture and reads it back, and
// then looks up colours with at. filtered must run first, since it records the row width that at
// needs. Output (x, y) comes from input pixel (x / 4, y / 4). The last test watches the filter's
// counters instead of its pixels.
struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Rgb& c) { return os << c.r << "/" << c.g << "/" << c.b; }

// Spreads one level over the three colour bytes at full alpha: 50 is 0x32 and gives 0xFF323232. v
// must stay within 0 to 255, or the product carries into the next byte.
uint32_t grey(int v) { return 0xFF000000u | static_cast<uint32_t>(v) * 0x010101u; }

class Filter : public testing::Test {
protected:
    void SetUp() override {
        borvik::reset_variables();
        // The renderer draws only here, so a picture may be at most 16 by 16: at scale 4 that
        // fills 64 by 64.
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888);
        ASSERT_NE(surface_, nullptr) << SDL_GetError();
        renderer_ = SDL_CreateSoftwareRenderer(surface_);
        ASSERT_NE(renderer_, nullptr) << SDL_GetError();
    }
    // The filter lets go of its texture while the renderer still exists, and the renderer goes
    // before the surface it draws to. TearDown also runs after a failed ASSERT in SetUp, hence the
    // null tests.
    void TearDown() override {
        borvik::filter_release();
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (surface_) SDL_FreeSurface(surface_);
    }

    // Filters the picture and reads back the texture at its own size.
    std::vector<uint32_t> filtered(const std::vector<uint32_t>& picture, int w, int h) {
        int scale = 0;
        SDL_Texture* t = borvik_filter_texture(renderer_, picture.data(), w, h, &scale);
        // ASSERT needs a function that returns void, so a null texture is reported here and handed
        // on as an empty vector, which the callers assert against.
        EXPECT_NE(t, nullptr);
        EXPECT_EQ(scale, 4);
        if (!t) return {};
        // Without blending the copy puts down the texture's own colours, whatever their alpha.
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_NONE);
        const SDL_Rect out{0, 0, 4 * w, 4 * h};
        SDL_RenderClear(renderer_);
        SDL_RenderCopy(renderer_, t, nullptr, &out);
        // 4w by 4h pixels are 16 * w * h elements. The pitch passed below is also 16 * w, but in
        // bytes: 4w pixels of 4 bytes.
        std::vector<uint32_t> pixels(static_cast<size_t>(16) * w * h);
        EXPECT_EQ(SDL_RenderReadPixels(renderer_, &out, SDL_PIXELFORMAT_ARGB8888, pixels.data(), 16 * w), 0)
            << SDL_GetError();
        width_ = 4 * w;
        return pixels;
    }
    Rgb at(const std::vector<uint32_t>& out, int x, int y) const {
        const uint32_t p = out[static_cast<size_t>(y) * width_ + x];
        return {static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF)};
    }

    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    int width_ = 0;
};

TEST_F(Filter, NothingToFilter) {
    const std::vector<uint32_t> picture(2049 * 2, grey(50));
    // Five rows pair a valid mode with a side that is zero, negative or 2049; the last three pair
    // a valid size with modes 0, 5 and -1.
    struct Case {
        int mode, w, h;
    } cases[] = {{1, 0, 1}, {1, 1, 0}, {1, 2049, 1}, {1, 1, 2049}, {1, -4, 1}, {0, 4, 4}, {5, 4, 4}, {-1, 4, 4}};
    for (const Case& c : cases) {
        borvik_filter_mode = c.mode;
        // Starts at neither 1 nor 4, so the 1 expected below must have been written by the call
        // that returned null.
        int scale = 9;
        EXPECT_EQ(borvik_filter_texture(renderer_, picture.data(), c.w, c.h, &scale), nullptr)
            << c.mode << " " << c.w << "x" << c.h;
        EXPECT_EQ(scale, 1);
    }
    borvik_filter_mode = 1;
    int scale = 9;
    EXPECT_EQ(borvik_filter_texture(nullptr, picture.data(), 4, 4, &scale), nullptr);
    EXPECT_EQ(scale, 1);
    EXPECT_EQ(borvik_filter_texture(renderer_, nullptr, 4, 4, &scale), nullptr);
}

TEST_F(Filter, CrtSoftScanlinesAndMask) {
    borvik_filter_mode = 1;
    // Two white pixels: column phases 0 and 1.
    const std::vector<uint32_t> out = filtered({grey(255), grey(255)}, 2, 1);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(at(out, 0, 0), (Rgb{200, 191, 179}));  // bright mask, dark scanline
    EXPECT_EQ(at(out, 1, 0), (Rgb{200, 191, 179}));
    EXPECT_EQ(at(out, 2, 0), (Rgb{177, 169, 159}));  // dim mask column
    EXPECT_EQ(at(out, 3, 0), (Rgb{177, 169, 159}));
    EXPECT_EQ(at(out, 0, 2), (Rgb{255, 255, 255}));  // the bright scanline saturates
    EXPECT_EQ(at(out, 4, 0), (Rgb{177, 169, 159}));  // phase 1: bright at sub-columns 1 and 2
    EXPECT_EQ(at(out, 5, 0), (Rgb{200, 191, 179}));
    EXPECT_EQ(at(out, 6, 0), (Rgb{200, 191, 179}));
    EXPECT_EQ(at(out, 7, 0), (Rgb{177, 169, 159}));
}

TEST_F(Filter, LcdGridDarkensAllButOneCorner) {
    borvik_filter_mode = 2;
    const int w = 8, h = 3;
    const std::vector<uint32_t> out = filtered(std::vector<uint32_t>(w * h, grey(255)), w, h);
    ASSERT_FALSE(out.empty());
    // In each 4 by 4 block only the pixel in the last column and last row gets 201; the other
    // fifteen get 184.
    for (int y = 0; y < 4 * h; ++y)
        for (int x = 0; x < 4 * w; ++x) {
            const int v = x % 4 == 3 && y % 4 == 3 ? 201 : 184;
            ASSERT_EQ(at(out, x, y), (Rgb{v, v, v})) << x << "," << y;
        }
}

TEST_F(Filter, WarmCompositeAndSharp) {
    borvik_filter_mode = 4;
    std::vector<uint32_t> out = filtered(std::vector<uint32_t>(9, grey(100)), 3, 3);
    ASSERT_FALSE(out.empty());
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) ASSERT_EQ(at(out, x, y), (Rgb{106, 101, 92})) << x << "," << y;

    // A uniform picture stays as it is.
    borvik_filter_mode = 3;
    // The three channels differ, so a swap of red and blue would show here, as it would not with a
    // grey.
    out = filtered(std::vector<uint32_t>(9, 0xFF336699u), 3, 3);
    ASSERT_FALSE(out.empty());
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) ASSERT_EQ(at(out, x, y), (Rgb{0x33, 0x66, 0x99})) << x << "," << y;

    // At the corner the pixel stands in for its missing left and upper
    // neighbours: 200 + (200 - (200 + 200 + 40 + 100) / 4) x 0.35 = 222.75.
    out = filtered({grey(200), grey(100), grey(40), grey(0)}, 2, 2);
    ASSERT_FALSE(out.empty());
    // (0, 0) and (3, 3) are opposite corners of the same input pixel's block, so both show its one
    // sharpened value, 222.75 rounded up.
    EXPECT_EQ(at(out, 0, 0), (Rgb{223, 223, 223}));
    EXPECT_EQ(at(out, 3, 3), (Rgb{223, 223, 223}));
    // (1, 1): 0 + (0 - (40 + 100 + 0 + 0) / 4) x 0.35 clamps to 0.
    EXPECT_EQ(at(out, 7, 7), (Rgb{0, 0, 0}));
}

TEST_F(Filter, TablesAndTextureAreKept) {
    const std::vector<uint32_t> picture(8 * 4, grey(128));
    int scale = 0;
    borvik_filter_mode = 1;
    SDL_Texture* first = borvik_filter_texture(renderer_, picture.data(), 4, 4, &scale);
    ASSERT_NE(first, nullptr);
    // Taken after the first call, so the checks below count only what later calls add.
    const borvik::FilterStats start = borvik::filter_stats();
    EXPECT_EQ(borvik_filter_texture(renderer_, picture.data(), 4, 4, &scale), first);
    EXPECT_EQ(borvik::filter_stats().table_builds, start.table_builds);
    EXPECT_EQ(borvik::filter_stats().textures_made, start.textures_made);

    borvik_filter_mode = 2;
    borvik_filter_texture(renderer_, picture.data(), 4, 4, &scale);
    borvik_filter_mode = 1;
    borvik_filter_texture(renderer_, picture.data(), 4, 4, &scale);
    // Going to mode 2 and back to 1 costs one build each: tables of an earlier mode are not kept.
    // The size stays 4 by 4, so the texture does.
    EXPECT_EQ(borvik::filter_stats().table_builds, start.table_builds + 2);
    EXPECT_EQ(borvik::filter_stats().textures_made, start.textures_made);

    // Sizes that alternate make the texture anew each time.
    borvik_filter_texture(renderer_, picture.data(), 8, 4, &scale);
    borvik_filter_texture(renderer_, picture.data(), 4, 4, &scale);
    SDL_Texture* last = borvik_filter_texture(renderer_, picture.data(), 8, 4, &scale);
    EXPECT_EQ(borvik::filter_stats().textures_made, start.textures_made + 3);
    int w = 0, h = 0;
    ASSERT_EQ(SDL_QueryTexture(last, nullptr, nullptr, &w, &h), 0);
    EXPECT_EQ(w, 32);
    EXPECT_EQ(h, 16);
}

}  // namespace
