// Disk System fast-load layer: recognising the BIOS's disk-ID request,
// matching identities, the swap and bump timing, load spans, host changes
// and the configuration.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "cart/fds.h"
#include "fds_test_util.h"
#include "machine/hw_bus.h"
#include "support/fds_image.h"

using namespace fdstest;
using namespace ziztest;

namespace {

constexpr uint16_t kAnchor = 0xE010;
constexpr uint16_t kId = 0x0300;  // where the expected ID sits in RAM

ZizFdsHleStatus status() {
    ZizFdsHleStatus s{};
    ziz_fds_hle_status(&s);
    return s;
}

ZizFdsHleState& state() { return *static_cast<ZizFdsHleState*>(fds_hle_state_ptr(nullptr)); }

void configure(bool swap, uint16_t anchor = kAnchor, bool fast = false) {
    const ZizFdsHleConfig c{static_cast<uint8_t>(swap), static_cast<uint8_t>(fast), anchor, 0x00};
    ziz_fds_hle_configure(&c);
}

void set_up(const std::vector<uint8_t>& image, bool swap = true) {
    hle_off();
    ASSERT_TRUE(load(image, options(kFdsProfileMesen)));
    configure(swap);
    hw.ram[0x00] = kId & 0xFF;
    hw.ram[0x01] = kId >> 8;
}

void expect_id(std::vector<uint8_t> id) {
    id.resize(10, 0xFF);
    std::memcpy(&hw.ram[kId], id.data(), 10);
}

// The opcode fetch at the anchor and the operand fetch in the next cycle.
void request(uint32_t dma_stalls = 0) {
    hw.cycles = 1000;
    hw_dma_stalls = 0;
    fds_hle_snoop(kAnchor);
    hw.cycles = 1001 + dma_stalls;
    hw_dma_stalls = dma_stalls;
    fds_hle_snoop(kAnchor + 1);
    hw_dma_stalls = 0;
}

void frame_end(int n = 1) {
    for (int i = 0; i < n; ++i) {
        fds_hle_frame_end();
        ++ziz_ring_frame;
    }
}

// The codes of the fds.hle events since `from`.
std::vector<uint16_t> hle_codes(uint64_t from) {
    std::vector<uint16_t> codes;
    for (const ZizRingEvent& e : events(27, from)) codes.push_back(e.a);
    return codes;
}

std::vector<uint8_t> one_sided() {
    FdsImageSpec spec = fds_program_spec(FdsFormat::Raw, 0);
    spec.sides.resize(1);
    return make_fds_image(spec);
}

}  // namespace

TEST(FdsHle, OnlyTheInstructionAtTheAnchorIsARequest) {
    set_up(make_fds_program_image(FdsFormat::Raw, 0));
    expect_id({});
    struct Step {
        uint16_t addr;
        uint64_t cycle;
        uint32_t stalls;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        uint32_t requests;
    };
    const Case cases[] = {
        {"opcode then operand", {{kAnchor, 10, 0}, {kAnchor + 1, 11, 0}}, 1},
        {"operand after a DMA stole two cycles", {{kAnchor, 10, 0}, {kAnchor + 1, 13, 2}}, 1},
        {"data read, operand later", {{kAnchor, 10, 0}, {kAnchor + 1, 15, 0}}, 0},
        {"the next byte alone", {{kAnchor + 1, 11, 0}}, 0},
        {"a second operand read does not count twice", {{kAnchor, 10, 0}, {kAnchor + 1, 11, 0}, {kAnchor + 1, 11, 0}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const uint32_t before = status().id_requests;
        for (const Step& s : c.steps) {
            hw.cycles = s.cycle;
            hw_dma_stalls = s.stalls;
            fds_hle_snoop(s.addr);
        }
        hw_dma_stalls = 0;
        EXPECT_EQ(status().id_requests - before, c.requests);
        state().armed = 0;
    }
    configure(false, 0);
    request();
    EXPECT_EQ(status().anchor_known, 0);
}

TEST(FdsHle, IdentityMatching) {
    const std::vector<uint8_t> image = make_fds_program_image(FdsFormat::Headered, 0);
    // The identity: maker, name, type, revision, side, disk, disk type, next.
    struct Case {
        const char* what;
        std::vector<uint8_t> id;
        int drive;
        uint32_t mask;
        uint16_t code;
        int pending;
    };
    const Case cases[] = {
        {"side B wanted, A in the drive", {0x5A, 'Z', 'I', 'Z', ' ', 0, 1, 0, 0, 0}, 0, 2, 3, 1},
        {"wildcards but the side", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1}, 0, 2, 3, 1},
        {"the side in the drive", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0}, 0, 1, 2, -1},
        {"every side matches, A in the drive", {}, 0, 3, 2, -1},
        {"every side matches, drive empty", {}, -1, 3, 4, -1},
        {"another maker", {0x01}, 0, 0, 5, -1},
        {"side B wanted, drive empty", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1}, -1, 2, 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set_up(image);
        if (c.drive < 0) {
            ASSERT_TRUE(fds_drive_eject(0));
        }
        expect_id(c.id);
        const uint64_t mark = ziz_ring_total();
        request();
        const std::vector<ZizRingEvent> req = events(24, mark);
        ASSERT_EQ(req.size(), 1u);
        EXPECT_EQ(req[0].a, kId);
        EXPECT_EQ(req[0].b, c.mask);
        EXPECT_EQ(req[0].value, c.drive < 0 ? 255u : static_cast<uint32_t>(c.drive));
        const std::vector<ZizRingEvent> bytes = events(25, mark);
        ASSERT_EQ(bytes.size(), 1u);
        std::vector<uint8_t> id = c.id;
        id.resize(10, 0xFF);
        EXPECT_EQ(bytes[0].b, id[0] | id[1] << 8 | id[2] << 16 | static_cast<uint32_t>(id[3]) << 24);
        EXPECT_EQ(bytes[0].a, id[8] | id[9] << 8);
        EXPECT_EQ(hle_codes(mark), std::vector<uint16_t>{c.code});
        EXPECT_EQ(status().pending_side, c.pending);
    }
    // A side whose stream does not start with a disk header never matches.
    set_up(image);
    uint32_t len = 0;
    const uint8_t* s = ziz_fds_side_stream(1, &len);
    std::vector<uint8_t> other(s, s + len);
    other[3538] = 0x02;
    ASSERT_TRUE(ziz_fds_set_side_stream(1, other.data(), len));
    expect_id({});
    const uint64_t mark = ziz_ring_total();
    request();
    EXPECT_EQ(events(24, mark)[0].b, 1u);
    // Without the swap switched on the request is only counted.
    set_up(image, false);
    configure(false);
    expect_id({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1});
    request();
    EXPECT_EQ(status().id_requests, 1u);
    EXPECT_EQ(status().pending_side, -1);
}

TEST(FdsHle, SwapTiming) {
    set_up(make_fds_program_image(FdsFormat::Raw, 0));
    expect_id({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1});
    const uint64_t mark = ziz_ring_total();
    request();
    EXPECT_TRUE(status().auto_swap);
    frame_end();  // the request's frame: side A leaves
    EXPECT_EQ(ziz_fds_side(), -1);
    EXPECT_TRUE(status().loading);
    frame_end(2);
    EXPECT_EQ(ziz_fds_side(), -1);
    frame_end();  // three frames later side B is in
    EXPECT_EQ(ziz_fds_side(), 1);
    EXPECT_EQ(status().auto_swaps, 1u);
    EXPECT_EQ(status().reinserts, 0u);
    EXPECT_EQ(status().pending_side, -1);
    EXPECT_EQ(hle_codes(mark), (std::vector<uint16_t>{3, 7, 8}));
    const std::vector<ZizRingEvent> side = events(10, mark);
    ASSERT_EQ(side.size(), 2u);
    EXPECT_EQ(side[0].a, 2);
    EXPECT_EQ(side[1].b, 1u);
}

TEST(FdsHle, HostChangeDropsThePendingSwap) {
    set_up(make_fds_program_image(FdsFormat::Raw, 0));
    expect_id({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1});
    request();
    frame_end();
    ASSERT_EQ(ziz_fds_side(), -1);
    const uint64_t mark = ziz_ring_total();
    ASSERT_TRUE(ziz_fds_insert(0));
    EXPECT_EQ(hle_codes(mark), std::vector<uint16_t>{9});
    EXPECT_EQ(status().pending_side, -1);
    frame_end(5);
    EXPECT_EQ(ziz_fds_side(), 0);
    // Polling cannot bump until the next request.
    for (int i = 0; i < 40; ++i) {
        fds_hle_status_read();
        frame_end();
    }
    EXPECT_EQ(ziz_fds_side(), 0);
    EXPECT_EQ(status().reinserts, 0u);
}

TEST(FdsHle, PollingBumps) {
    set_up(one_sided());
    const uint64_t mark = ziz_ring_total();
    fds_hle_data();  // drive activity arms the bump
    frame_end();
    for (int i = 0; i < 19; ++i) {
        fds_hle_status_read();
        frame_end();
    }
    EXPECT_EQ(ziz_fds_side(), 0);
    fds_hle_status_read();
    frame_end();  // the 20th polling frame: bump, eject at once
    EXPECT_EQ(ziz_fds_side(), -1);
    frame_end(9);
    EXPECT_EQ(ziz_fds_side(), -1);
    frame_end();  // reinserted 10 frames after the eject
    EXPECT_EQ(ziz_fds_side(), 0);
    EXPECT_EQ(status().reinserts, 1u);
    EXPECT_EQ(hle_codes(mark), (std::vector<uint16_t>{6, 7, 8}));
    EXPECT_EQ(events(27, mark)[0].b, 0u);  // the same side first
    // The next bump moves on: (0 + 1) mod 1 is side 0 again.
    fds_hle_data();
    frame_end();
    for (int i = 0; i < 20; ++i) {
        fds_hle_status_read();
        frame_end();
    }
    frame_end(10);
    EXPECT_EQ(ziz_fds_side(), 0);
    EXPECT_EQ(status().reinserts, 2u);
    EXPECT_EQ(state().bumps, 2);
    // Polling that pauses for more than 30 frames starts counting afresh.
    fds_hle_data();
    frame_end();
    for (int i = 0; i < 15; ++i) {
        fds_hle_status_read();
        frame_end();
    }
    frame_end(31);
    EXPECT_EQ(state().poll_frames, 0);
    for (int i = 0; i < 15; ++i) {
        fds_hle_status_read();
        frame_end();
    }
    EXPECT_EQ(status().pending_side, -1);
    EXPECT_EQ(state().poll_frames, 15);
}

TEST(FdsHle, LoadingAndSpans) {
    set_up(make_fds_program_image(FdsFormat::Raw, 0), false);
    configure(false, kAnchor, true);
    EXPECT_FALSE(ziz_fds_hle_loading());
    const uint64_t mark = ziz_ring_total();
    const uint32_t first = ziz_ring_frame;
    fds_hle_transfer();
    frame_end();
    EXPECT_TRUE(ziz_fds_hle_loading());
    frame_end();
    EXPECT_FALSE(ziz_fds_hle_loading());
    // A rewind keeps loading on until the head is ready.
    fds_hle_rewind();
    frame_end(5);
    EXPECT_TRUE(ziz_fds_hle_loading());
    fds_hle_ready();
    frame_end();
    EXPECT_FALSE(ziz_fds_hle_loading());
    EXPECT_EQ(status().load_spans, 1u);  // still open
    frame_end(29);
    EXPECT_TRUE(events(26, mark).empty());
    frame_end();  // the 31st idle frame closes it
    const std::vector<ZizRingEvent> span = events(26, mark);
    ASSERT_EQ(span.size(), 1u);
    EXPECT_EQ(span[0].a, 0x8000 | 6);  // fast-load on, 6 loading frames
    EXPECT_EQ(span[0].b, first);
    EXPECT_EQ(span[0].value, 7u);  // first to last loading frame
    EXPECT_EQ(status().load_spans, 1u);
    // After a disk-ID request loading holds for 60 more frames.
    expect_id({});
    request();
    frame_end(61);
    EXPECT_TRUE(ziz_fds_hle_loading());
    frame_end();
    EXPECT_FALSE(ziz_fds_hle_loading());
}

TEST(FdsHle, Configuration) {
    set_up(make_fds_program_image(FdsFormat::Raw, 0));
    uint64_t mark = ziz_ring_total();
    configure(true, 0);  // no anchor: no swap
    EXPECT_FALSE(status().auto_swap);
    EXPECT_EQ(hle_codes(mark), std::vector<uint16_t>{1});
    mark = ziz_ring_total();
    configure(false, 0);
    EXPECT_TRUE(hle_codes(mark).empty());  // nothing changed

    // Switching the swap off while an insert is due inserts at once.
    configure(true);
    expect_id({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1});
    request();
    frame_end();
    ASSERT_EQ(ziz_fds_side(), -1);
    configure(false);
    EXPECT_EQ(ziz_fds_side(), 1);
    EXPECT_EQ(status().pending_side, -1);

    // Power-on keeps the switches and the anchor and clears the rest.
    configure(true, kAnchor, true);
    state().id_requests = 9;
    state().hold = 4;
    mark = ziz_ring_total();
    fds_hle_power_on();
    EXPECT_TRUE(status().auto_swap);
    EXPECT_TRUE(status().fast_load);
    EXPECT_TRUE(status().anchor_known);
    EXPECT_EQ(status().id_requests, 0u);
    EXPECT_EQ(state().hold, 0);
    EXPECT_EQ(hle_codes(mark), std::vector<uint16_t>{1});
    size_t size = 0;
    fds_hle_state_ptr(&size);
    EXPECT_EQ(size, 80u);

    // The state hash covers the swap only while it is on.
    const uint64_t on = fds_hle_state_hash(3);
    state().swap_delay = 7;
    EXPECT_NE(fds_hle_state_hash(3), on);
    configure(false);
    EXPECT_EQ(fds_hle_state_hash(3), 3u);
}
