// The rewind ring over the probe ROM: snapshot spacing, the 300-slot and
// byte limits dropping the oldest, a jump back in time starting anew, and
// restores that bring back the machine of the snapshot's frame.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "cart/cart_record.h"
#include "diag/ring.h"
#include "frontend/rewind.h"
#include "machine/machine.h"
#include "runtime/run.h"
#include "runtime/state.h"
#include "probe_machine.h"
#include "support/test_support.h"

namespace {

struct MachineHash {
    uint64_t mem, hw;
    bool operator==(const MachineHash&) const = default;
};

MachineHash hash_now() { return {ziz_mem_state_hash(), ziz_hw_state_hash()}; }

size_t state_size() {
    uint8_t* data = nullptr;
    size_t size = 0;
    char message[256];
    EXPECT_TRUE(ziz_state_save(&data, &size, message, sizeof message)) << message;
    std::free(data);
    return size;
}

class Rewind : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ziztest::power_on_probe());
    }
    // Runs one frame and offers the ring a snapshot, as the window does.
    static void frame(ZizRewindRing& ring) {
        ziz_run_frame();
        ring.capture(ziz_ring_frame);
    }
};

TEST_F(Rewind, RestoresEveryThirdFrameNewestFirst) {
    ZizRewindRing ring;
    std::vector<std::pair<uint64_t, MachineHash>> taken;
    for (int i = 0; i < 20; ++i) {
        const int before = ring.count();
        frame(ring);
        if (ring.count() > before) taken.emplace_back(ziz_ring_frame, hash_now());
    }
    ASSERT_EQ(taken.size(), 7u);  // frames 1, 4, ..., 19
    for (size_t i = 0; i < taken.size(); ++i) EXPECT_EQ(taken[i].first, 1 + 3 * i);
    EXPECT_EQ(ring.bytes(), taken.size() * state_size());

    for (size_t i = taken.size(); i-- > 3;) {
        ASSERT_EQ(ring.restore(), ZizRewindRing::Restore::Restored);
        EXPECT_EQ(ziz_ring_frame, taken[i].first);
        EXPECT_TRUE(hash_now() == taken[i].second) << "frame " << taken[i].first;
    }
    EXPECT_EQ(ring.count(), 3);
    EXPECT_EQ(ring.newest_frame(), 7u);

    // Play resumes from frame 10; frame 11 lies four after the newest left.
    frame(ring);
    EXPECT_EQ(ring.count(), 4);
    EXPECT_EQ(ring.newest_frame(), 11u);
    frame(ring);
    frame(ring);
    EXPECT_EQ(ring.count(), 4);
    frame(ring);
    EXPECT_EQ(ring.count(), 5);
    EXPECT_EQ(ring.newest_frame(), 14u);

    while (ring.restore() == ZizRewindRing::Restore::Restored) {
    }
    EXPECT_EQ(ziz_ring_frame, 1u);
    EXPECT_EQ(ring.count(), 0);
    EXPECT_EQ(ring.bytes(), 0u);
    EXPECT_EQ(ring.restore(), ZizRewindRing::Restore::Empty);
}

TEST_F(Rewind, FullRingDropsTheOldest) {
    ziz_run_frame();
    const uint64_t size = state_size();
    ZizRewindRing ring;
    for (uint64_t f = 1; f <= 3 * 300 + 1; f += 3) ring.capture(f);
    EXPECT_EQ(ring.count(), 300);
    EXPECT_EQ(ring.bytes(), 300 * size);
    EXPECT_EQ(ring.newest_frame(), 3u * 300 + 1);

    // The oldest go first: a ring of four after six snapshots holds the last four.
    ZizRewindRing four(4, ZizRewindRing::kBudget);
    for (uint64_t f = 1; f <= 16; f += 3) four.capture(f);
    EXPECT_EQ(four.count(), 4);
    for (uint64_t want : {16u, 13u, 10u, 7u}) {
        EXPECT_EQ(four.newest_frame(), want);
        ASSERT_EQ(four.restore(), ZizRewindRing::Restore::Restored);
    }
    EXPECT_EQ(four.restore(), ZizRewindRing::Restore::Empty);

    // A byte budget of three and a half snapshots holds three.
    ZizRewindRing small(300, size * 7 / 2);
    for (uint64_t f = 1; f <= 30; f += 3) small.capture(f);
    EXPECT_EQ(small.count(), 3);
    EXPECT_EQ(small.bytes(), 3 * size);
    EXPECT_EQ(small.newest_frame(), 28u);

    // A snapshot over the budget switches capture off, silently.
    ZizRewindRing tiny(300, size - 1);
    testing::internal::CaptureStderr();
    tiny.capture(1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(tiny.count(), 0);
    EXPECT_TRUE(tiny.capture_off());
    tiny.capture(10);
    EXPECT_EQ(tiny.count(), 0);
    tiny.empty();
    EXPECT_FALSE(tiny.capture_off());
}

TEST_F(Rewind, TimeGoingBackStartsTheRingAnew) {
    ZizRewindRing ring;
    for (uint64_t f = 10; f <= 40; f += 3) ring.capture(f);
    ASSERT_EQ(ring.count(), 11);
    ring.capture(41);  // too soon after 40
    EXPECT_EQ(ring.count(), 11);
    ring.capture(25);  // a state load elsewhere went back
    EXPECT_EQ(ring.count(), 1);
    EXPECT_EQ(ring.newest_frame(), 25u);
    ring.capture(25);  // the same frame again is no step forward either
    EXPECT_EQ(ring.count(), 1);
}

}  // namespace
