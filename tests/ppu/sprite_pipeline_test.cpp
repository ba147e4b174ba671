// The sprite shifters, counters and the front-sprite choice of one pixel,
// checked against a plain per-sprite model over many random line states.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "ppu/ppu.h"
#include "ppu/ppu_internal.h"
#include "support/test_support.h"

namespace {

struct Sprites {
    uint8_t lo[8], hi[8], attr[8], x[8];
};

// Reference: the first sprite (lowest index) whose leading pattern bit is
// opaque and whose counter has run out wins; its colour index, or -1.
int front_index(const Sprites& s, bool skipped_dot) {
    for (int i = 0; i < 8; ++i) {
        const int q = ((s.hi[i] >> 7) << 1) | (s.lo[i] >> 7);
        if (q && (skipped_dot || s.x[i] == 0)) return ((s.attr[i] & 3) | 4) * 4 + q;
    }
    return -1;
}

// Reference: one dot of shifting.
void shift_reference(Sprites& s, bool rendering, bool skipped_dot) {
    for (int i = 0; i < 8; ++i) {
        if (!rendering) {
            if (s.x[i]) --s.x[i];
        } else if (skipped_dot || s.x[i] == 0) {
            s.lo[i] = static_cast<uint8_t>(s.lo[i] << 1);
            s.hi[i] = static_cast<uint8_t>(s.hi[i] << 1);
        } else {
            --s.x[i];
        }
    }
}

void load(const Sprites& s) {
    std::memcpy(ppu.spr_lo, s.lo, 8);
    std::memcpy(ppu.spr_hi, s.hi, 8);
    std::memcpy(ppu.spr_attr, s.attr, 8);
    std::memcpy(ppu.spr_x, s.x, 8);
}

uint8_t pick(std::mt19937& rng, int zero_percent) {
    return (rng() % 100) < static_cast<unsigned>(zero_percent) ? 0 : static_cast<uint8_t>(rng());
}

class SpritePipeline : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<uint8_t> image = ziztest::make_nrom_program({0x4C, 0x00, 0x80});
        ASSERT_TRUE(ziztest::power_on_image(image));
        for (int i = 0; i < 32; ++i) ppu.palette[i] = static_cast<uint8_t>(i + 0x20);
    }

    // One pixel dot of line 10 with the background off; returns the colour
    // composed this dot.
    uint8_t run_pixel(int dot, bool show_spr, bool skipped) {
        ppu.show_bg = 0;
        ppu.show_spr = show_spr;
        ppu.show_spr8 = 1;
        ppu.eval_bg = ppu.eval_spr = 0;  // no fetches: only composition and shifting
        ppu.skipped_dot = skipped;
        ppu.scanline = 10;
        ppu.dot = static_cast<uint16_t>(dot);
        ppu.v = 0;
        ppu_render_dot(10, dot);
        return ppu.color[0];
    }
};

TEST_F(SpritePipeline, FrontSpriteAndShiftMatchPerSpriteModel) {
    std::mt19937 rng(12345);
    int opaque_hits = 0, later_winners = 0;
    for (int iter = 0; iter < 20000; ++iter) {
        Sprites s;
        const int zeros = static_cast<int>(rng() % 100);
        for (int i = 0; i < 8; ++i) {
            s.lo[i] = pick(rng, zeros);
            s.hi[i] = pick(rng, zeros);
            s.attr[i] = static_cast<uint8_t>(rng() & 0xE3);
            s.x[i] = (rng() & 1) ? 0 : pick(rng, zeros);
        }
        const bool skipped = (rng() % 8) == 0;
        load(s);
        const int want = front_index(s, skipped);
        const uint8_t got = run_pixel(20, true, skipped);
        if (want >= 0) {
            ++opaque_hits;
            if (!((s.lo[0] | s.hi[0]) & 0x80)) ++later_winners;
            ASSERT_EQ(got, ppu.palette[want] & 0x3F) << "iteration " << iter;
        } else {
            ASSERT_EQ(got, ppu.palette[0] & 0x3F) << "iteration " << iter;
        }
        shift_reference(s, true, skipped);
        ASSERT_EQ(0, std::memcmp(ppu.spr_lo, s.lo, 8)) << "iteration " << iter;
        ASSERT_EQ(0, std::memcmp(ppu.spr_hi, s.hi, 8)) << "iteration " << iter;
        ASSERT_EQ(0, std::memcmp(ppu.spr_x, s.x, 8)) << "iteration " << iter;
    }
    // The random states covered both outcomes and winners past slot 0.
    EXPECT_GT(opaque_hits, 1000);
    EXPECT_GT(later_winners, 100);
}

TEST_F(SpritePipeline, CountersRunDownWithoutRendering) {
    std::mt19937 rng(777);
    for (int iter = 0; iter < 5000; ++iter) {
        Sprites s;
        for (int i = 0; i < 8; ++i) {
            s.lo[i] = pick(rng, 50);
            s.hi[i] = pick(rng, 50);
            s.attr[i] = 0;
            s.x[i] = pick(rng, 40);
        }
        load(s);
        run_pixel(30, false, false);
        shift_reference(s, false, false);
        ASSERT_EQ(0, std::memcmp(ppu.spr_lo, s.lo, 8)) << "iteration " << iter;
        ASSERT_EQ(0, std::memcmp(ppu.spr_hi, s.hi, 8)) << "iteration " << iter;
        ASSERT_EQ(0, std::memcmp(ppu.spr_x, s.x, 8)) << "iteration " << iter;
    }
}

TEST_F(SpritePipeline, BackgroundInFrontOfPrioritySprite) {
    Sprites s{};
    s.lo[0] = 0x80;  // sprite 0 opaque, behind the background
    s.attr[0] = 0x21;
    s.hi[1] = 0x80;  // sprite 1 opaque, in front
    s.attr[1] = 0x02;
    load(s);
    ppu.show_bg = 1;
    ppu.show_bg8 = 1;
    ppu.show_spr = 1;
    ppu.show_spr8 = 1;
    ppu.fine_x = 0;
    ppu.bg_lo = 0x8000;  // background pixel 1, palette 0
    ppu.bg_hi = 0;
    ppu.attr_lo = ppu.attr_hi = 0;
    ppu.eval_bg = ppu.eval_spr = 0;
    ppu.skipped_dot = 0;
    ppu.scanline = 10;
    ppu.dot = 40;
    ppu.v = 0;
    ppu_render_dot(10, 40);
    // Sprite 0 is the front sprite even though sprite 1 would show: the
    // background wins.
    EXPECT_EQ(ppu.color[0], ppu.palette[1] & 0x3F);
    EXPECT_EQ(hw_frame_bg[10][39], 1);
}

}  // namespace
