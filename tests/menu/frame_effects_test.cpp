// Frame blend and flash guard on synthetic frames, with padded strides whose
// padding must stay untouched.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "menu/frame_effects.h"

namespace {

// No test frame is filled with this value, so a write that strays past a row's visible pixels
// shows up in padding_intact().
constexpr uint32_t kPad = 0xA5A5A5A5u;

// A frame of width x height pixels with `pad` spare pixels at the end of
// every row, filled with kPad.
struct Frame {
    int width, height, stride_pixels;
    std::vector<uint32_t> data;
    // Everything is set to kPad first and fill() then overwrites just the visible pixels, so the
    // order matters. With the default pad of 3, a 5 pixel row has a stride of 8 pixels, which is
    // 32 bytes.
    Frame(int w, int h, uint32_t colour, int pad = 3) : width(w), height(h), stride_pixels(w + pad) {
        data.assign(size_t(stride_pixels) * h, kPad);
        fill(colour);
    }
    void fill(uint32_t colour) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) at(x, y) = colour;
    }
    uint32_t& at(int x, int y) { return data[size_t(y) * stride_pixels + x]; }
    // The functions under test take the stride in bytes, while stride_pixels counts 4-byte pixels.
    int stride() const { return stride_pixels * 4; }
    bool padding_intact() const {
        for (int y = 0; y < height; ++y)
            for (int x = width; x < stride_pixels; ++x)
                if (data[size_t(y) * stride_pixels + x] != kPad) return false;
        return true;
    }
    bool all(uint32_t colour) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (at(x, y) != colour) return false;
        return true;
    }
};

// Lets unique_ptr release the handle through the library's own destroy call, also when a test
// returns early.
struct BlendDeleter {
    void operator()(PlinthFrameBlend* b) const { plinth_frame_blend_destroy(b); }
};
struct GuardDeleter {
    void operator()(PlinthFlashGuard* g) const { plinth_flash_guard_destroy(g); }
};

int blend(PlinthFrameBlend* b, Frame& f) { return plinth_frame_blend_apply(b, f.data.data(), f.width, f.height, f.stride()); }
int hold(PlinthFrameBlend* b, Frame& f) {
    return plinth_frame_blend_apply_holding(b, f.data.data(), f.width, f.height, f.stride());
}
int guard(PlinthFlashGuard* g, Frame& f) { return plinth_flash_guard_apply(g, f.data.data(), f.width, f.height, f.stride()); }

TEST(FrameBlend, MixesWithTheFrameBefore) {
    std::unique_ptr<PlinthFrameBlend, BlendDeleter> b(plinth_frame_blend_create());
    Frame black(5, 3, 0xFF000000u), white(5, 3, 0xFFFFFFFFu), red(5, 3, 0xFFFF0000u);
    EXPECT_EQ(blend(b.get(), black), 0);  // first: only kept
    EXPECT_TRUE(black.all(0xFF000000u));
    // Each channel is averaged and rounded down: (0 + 255) / 2 = 127, or 0x7F.
    EXPECT_EQ(blend(b.get(), white), 1);
    EXPECT_TRUE(white.all(0xFF7F7F7Fu));
    // Red over the incoming white gives (0 + 255) / 2 = 0x7F in green and blue. Had the blended
    // 0x7F frame been kept instead, red would drop to (255 + 127) / 2 = 0xBF.
    EXPECT_EQ(blend(b.get(), red), 1);  // against white as it came in, not as shown
    EXPECT_TRUE(red.all(0xFFFF7F7Fu));
    EXPECT_TRUE(black.padding_intact() && white.padding_intact() && red.padding_intact());

    Frame wide(6, 3, 0xFF102030u);
    EXPECT_EQ(blend(b.get(), wide), 0);  // a size change starts over
    EXPECT_TRUE(wide.all(0xFF102030u));

    Frame narrow(6, 3, 0xFFFFFFFFu);
    // A row of 6 pixels needs 24 bytes, so a stride of 23 is refused and the pixels stay as they
    // were.
    EXPECT_EQ(plinth_frame_blend_apply(b.get(), narrow.data.data(), 6, 3, 6 * 4 - 1), 0);
    EXPECT_TRUE(narrow.all(0xFFFFFFFFu));
    EXPECT_EQ(plinth_frame_blend_apply(nullptr, narrow.data.data(), 6, 3, 24), 0);
    EXPECT_EQ(plinth_frame_blend_apply(b.get(), narrow.data.data(), 0, 3, 24), 0);

    plinth_frame_blend_reset(b.get());
    // The size matches the frame kept before, yet after a reset the next frame is again a first
    // one with nothing to mix.
    EXPECT_EQ(blend(b.get(), narrow), 0);
}

TEST(FrameBlend, HoldingNeverChangesWhatIsHeld) {
    std::unique_ptr<PlinthFrameBlend, BlendDeleter> b(plinth_frame_blend_create());
    Frame first(4, 4, 0xFF000000u);
    EXPECT_EQ(hold(b.get(), first), 0);  // nothing held yet: size taken, frame untouched
    EXPECT_TRUE(first.all(0xFF000000u));
    // Still 0, because the call before took the size without storing the picture.
    EXPECT_EQ(hold(b.get(), first), 0);
    // This is the call that stores the black frame which the loop below mixes with.
    EXPECT_EQ(blend(b.get(), first), 0);
    // If holding stored its input, the second white frame would meet white and come out as 0xFF
    // instead of 0x7F.
    for (int i = 0; i < 3; ++i) {
        Frame f(4, 4, 0xFFFFFFFFu);
        EXPECT_EQ(hold(b.get(), f), 1);
        EXPECT_TRUE(f.all(0xFF7F7F7Fu)) << i;
        EXPECT_TRUE(f.padding_intact());
    }
    Frame other(3, 4, 0xFFFFFFFFu);
    EXPECT_EQ(hold(b.get(), other), 0);
    EXPECT_TRUE(other.all(0xFFFFFFFFu));
}

// The first pixel's channels after the guard.
uint32_t shown(PlinthFlashGuard* g, Frame& f) {
    guard(g, f);
    return f.at(0, 0);
}

TEST(FlashGuard, BlackToWhiteRisesInSteps) {
    std::unique_ptr<PlinthFlashGuard, GuardDeleter> g(plinth_flash_guard_create());
    EXPECT_EQ(plinth_flash_guard_get_limit(g.get()), 12);
    Frame f(16, 8, 0xFF000000u);
    EXPECT_EQ(shown(g.get(), f), 0xFF000000u);
    // The default limit is 12, and the first two white frames rise by 11 each, to 0x0B and then
    // 0x16. The third passes at full white, so a plain cut is toned down for two frames.
    const uint32_t expected[] = {0x800B0B0Bu, 0x80161616u, 0x80FFFFFFu, 0x80FFFFFFu};
    for (uint32_t e : expected) {
        f.fill(0x80FFFFFFu);  // alpha comes from the current frame
        EXPECT_EQ(shown(g.get(), f), e);
        EXPECT_TRUE(f.all(e));
        EXPECT_TRUE(f.padding_intact());
    }
    PlinthFlashGuardStats st;
    plinth_flash_guard_get_stats(g.get(), &st);
    // One black frame and four white ones; the first frame counts too.
    EXPECT_EQ(st.frames, 5u);
    EXPECT_EQ(st.attenuated, 2u);
    // A change in one direction is no flash; it takes a reversal.
    EXPECT_EQ(st.flashes, 0u);
    EXPECT_EQ(st.peak, 255);
    EXPECT_EQ(st.flashing, 0);
}

TEST(FlashGuard, AlternatingFramesAreOneFlashingEpisode) {
    std::unique_ptr<PlinthFlashGuard, GuardDeleter> g(plinth_flash_guard_create());
    Frame f(8, 8, 0xFF000000u);
    PlinthFlashGuardStats st;
    for (int i = 0; i < 10; ++i) {
        f.fill(i % 2 ? 0xFFFFFFFFu : 0xFF000000u);
        const uint32_t out = shown(g.get(), f);
        if (i % 2) {
            // The black frame in between brings the level back down, so each white frame gets just
            // the first step of 11.
            EXPECT_EQ(out, 0xFF0B0B0Bu) << "frame " << i;  // every white frame toned down
        }
        plinth_flash_guard_get_stats(g.get(), &st);
        // White at frame 1 and black at frame 2 make the first reversal. Later reversals belong to
        // the same episode, so the count stays at 1.
        EXPECT_EQ(st.flashes, i >= 2 ? 1u : 0u) << "frame " << i;
    }
    EXPECT_EQ(st.flashing, 1);
    // Steady white after the last reversal: still toned down past the two
    // frames an ordinary cut gets, while the episode lasts.
    int toned = 0;
    // Frame 9 was white, so these frames add no reversal, and 45 of them are enough for the
    // episode to end.
    for (int i = 0; i < 45; ++i) {
        f.fill(0xFFFFFFFFu);
        toned += guard(g.get(), f);
    }
    EXPECT_GT(toned, 2);
    plinth_flash_guard_get_stats(g.get(), &st);
    EXPECT_EQ(st.flashing, 0);
    EXPECT_EQ(st.flashes, 1u);
}

TEST(FlashGuard, SteadyPicturesSizeChangesAndOff) {
    std::unique_ptr<PlinthFlashGuard, GuardDeleter> g(plinth_flash_guard_create());
    Frame steady(7, 5, 0xFF336699u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(guard(g.get(), steady), 0);
    EXPECT_TRUE(steady.all(0xFF336699u));
    PlinthFlashGuardStats st;
    plinth_flash_guard_get_stats(g.get(), &st);
    EXPECT_EQ(st.peak, 0);

    Frame other(9, 5, 0xFFFFFFFFu);  // a new size: shown unchanged, the new reference
    EXPECT_EQ(guard(g.get(), other), 0);
    EXPECT_TRUE(other.all(0xFFFFFFFFu));
    other.fill(0xFF000000u);
    // A fall from white to black is limited just as a rise is.
    EXPECT_EQ(guard(g.get(), other), 1);

    // Limits are clamped to 0 through 255, and 0 turns the guard off.
    plinth_flash_guard_set_limit(g.get(), -4);
    EXPECT_EQ(plinth_flash_guard_get_limit(g.get()), 0);
    plinth_flash_guard_get_stats(g.get(), &st);
    const uint64_t frames = st.frames;
    // White after black would be toned down if the guard were on.
    other.fill(0xFFFFFFFFu);
    EXPECT_EQ(guard(g.get(), other), 0);
    EXPECT_TRUE(other.all(0xFFFFFFFFu));
    plinth_flash_guard_get_stats(g.get(), &st);
    EXPECT_EQ(st.frames, frames);  // off: nothing counted
    plinth_flash_guard_set_limit(g.get(), 300);
    EXPECT_EQ(plinth_flash_guard_get_limit(g.get()), 255);

    // st still holds the earlier count, so reading 0 shows that a null guard clears the struct
    // rather than leaving it alone.
    plinth_flash_guard_get_stats(nullptr, &st);
    EXPECT_EQ(st.frames, 0u);
    // A null output has nothing to check; the call just has to return.
    plinth_flash_guard_get_stats(g.get(), nullptr);
    EXPECT_EQ(plinth_flash_guard_get_limit(nullptr), 0);
}

}  // namespace
