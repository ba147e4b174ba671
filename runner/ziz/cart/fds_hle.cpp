// Disk System fast-load and automatic side swap. Watches the drive and the
// BIOS from outside the emulated hardware: it tells the host which frames
// load from disk, and when the BIOS checks a disk's identity it puts in
// the side that carries the identity the game expects. Nothing here changes
// what the machine reads.
#include <bit>
#include <cstring>

#include "cart/fds.h"
#include "cart/fds_internal.h"
#include "diag/ring.h"
#include "machine/hw_bus.h"

namespace {

ZizFdsHleState H;

// The fields before pad0 are the host's settings and survive fds_hle_power_on(); what follows is
// cleared there.
constexpr size_t kConfigBytes = offsetof(ZizFdsHleState, pad0);
// One bit per side in a 32-bit mask, so later sides can't be matched.
constexpr uint32_t kMaxSidesMatched = 32;
constexpr int32_t kHoldFrames = 60;
constexpr uint32_t kSpanIdleFrames = 31;
// Counted in frame ends after the eject: the disk goes out at one frame end and the target goes in
// at the third one after it.
constexpr uint8_t kSwapDelay = 3;
constexpr uint8_t kBumpDelay = 10;
constexpr uint16_t kBumpPollFrames = 20;
constexpr uint16_t kQuietFrames = 30;

enum : uint16_t {
    kHleSwitches = 1,
    kHleInDrive = 2,
    kHleSwapPlanned = 3,
    kHleSeveral = 4,
    kHleNone = 5,
    kHleBump = 6,
    kHleEject = 7,
    kHleInsert = 8,
    kHleDropped = 9,
};

void push_hle(uint16_t code, uint32_t b, uint32_t value) { ziz_ring_push_len(kFdsEvHle, code, b, value); }

uint32_t drive_side_or_none() { return fds_media.side < 0 ? 255u : static_cast<uint32_t>(fds_media.side); }

// Memory as the CPU would read it, without touching a register: the RAM,
// the adapter's RAM at $6000-$DFFF and the BIOS; 0 at the register pages.
uint8_t peek(uint16_t addr) {
    if (addr < 0x2000) return hw.ram[addr & 0x7FFu];
    if (addr >= 0x6000 && addr < 0xE000) return hw_cart.wram[addr - 0x6000u];
    if (addr >= 0xE000 && hw_cart.prg_data) {
        const uint32_t off = hw_cart.prg_off[(addr >> 12) & 7];
        if (!(off & (kHwPrgOpen | kHwPrgWram))) return hw_cart.prg_data[off | (addr & 0xFFFu)];
    }
    return 0;
}

// The 10 identity bytes of a side's disk header (maker, name, type,
// revision, side, disk, disk type and the byte after), when it has one.
bool side_identity(const ZizFdsSide& s, uint8_t out[10]) {
    const size_t block = fds_block1_offset(s.stream, s.stream_len);
    if (block == 0) return false;
    std::memcpy(out, s.stream + block + 15, 10);
    return true;
}

uint32_t matching_sides(const uint8_t expected[10]) {
    uint32_t mask = 0;
    const uint32_t n = fds_media.count < kMaxSidesMatched ? fds_media.count : kMaxSidesMatched;
    for (uint32_t side = 0; side < n; ++side) {
        uint8_t id[10];
        if (!side_identity(fds_media.sides[side], id)) continue;
        bool match = true;
        // An expected byte of 0xFF matches anything. Bit n of the result stands for side n, so
        // sides 0 and 2 give 5.
        for (int k = 0; k < 10 && match; ++k) match = expected[k] == 0xFF || expected[k] == id[k];
        if (match) mask |= 1u << side;
    }
    return mask;
}

uint32_t le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// The BIOS is executing its disk-ID check: decide which side it wants.
void disk_id_request() {
    const uint8_t zp = static_cast<uint8_t>(H.id_ptr);
    // The pointer is read low byte first from the zero page, and the cast wraps the second
    // address: with zp 0xFF the high byte comes from address 0.
    const uint16_t ptr = static_cast<uint16_t>(peek(zp) | peek(static_cast<uint8_t>(zp + 1)) << 8);
    uint8_t expected[10];
    for (int k = 0; k < 10; ++k) expected[k] = peek(static_cast<uint16_t>(ptr + k));
    const uint32_t mask = matching_sides(expected);
    ++H.id_requests;
    H.activity |= 1;
    ziz_ring_push_len(kFdsEvIdreq, ptr, mask, drive_side_or_none());
    ziz_ring_push_len(kFdsEvIdbytes, static_cast<uint16_t>(expected[8] | expected[9] << 8), le32(expected),
                      le32(expected + 4));
    // With auto swap off the request is still counted and logged, but no disk moves.
    if (!H.auto_swap) return;
    // An identity request starts the bump sequence over and lets polling arm again after a disk
    // change by the host.
    H.bumps = 0;
    H.host_changed = 0;
    const int32_t side = fds_media.side;
    // The limit of 32 also keeps the shift valid. If the side in the drive already fits, a planned
    // swap is cancelled.
    if (side >= 0 && static_cast<uint32_t>(side) < kMaxSidesMatched && ((mask >> side) & 1)) {
        push_hle(kHleInDrive, static_cast<uint32_t>(side), mask);
        H.swap_state = 0;
    } else if (std::popcount(mask) == 1) {
        H.target = static_cast<uint8_t>(std::countr_zero(mask));
        push_hle(kHleSwapPlanned, H.target, mask);
        H.swap_state = 1;
        H.swap_delay = kSwapDelay;
    } else {
        push_hle(mask ? kHleSeveral : kHleNone, mask, drive_side_or_none());
    }
}

// The polling bump of a game that keeps reading the drive status without
// asking for an identity: reinsert the side, then move on to the next.
void polling_bump(uint8_t activity, uint32_t status_reads) {
    // Disk activity, a rewind or the hold after an identity check arms the next bump and restarts
    // the counts, unless the host has changed the disk since the last identity request.
    if (activity || H.rewinding || H.hold > 0) {
        if (!H.host_changed) H.poll_armed = 1;
        H.poll_frames = 0;
        H.quiet_frames = 0;
        return;
    }
    if (!H.poll_armed || fds_media.side < 0) return;
    if (status_reads) {
        ++H.poll_frames;
        H.quiet_frames = 0;
    } else if (++H.quiet_frames > kQuietFrames) {
        H.poll_frames = 0;
        H.quiet_frames = 0;
    }
    if (H.poll_frames < kBumpPollFrames) return;
    const uint32_t side = static_cast<uint32_t>(fds_media.side);
    // The first bump reinserts the same side and later ones step on with wrap-around: from side 1
    // of 2 the next is (1 + 1) % 2 = 0.
    H.target = static_cast<uint8_t>(H.bumps == 0 ? side : (side + 1) % fds_media.count);
    push_hle(kHleBump, H.target, H.poll_frames);
    H.swap_state = 1;
    H.swap_delay = kBumpDelay;
    // Disarmed until new activity arrives, so one stretch of polling causes one bump.
    H.poll_armed = 0;
    H.poll_frames = 0;
    H.quiet_frames = 0;
    // Stops at 255, because wrapping to 0 would choose the same side again.
    if (H.bumps != 255) ++H.bumps;
}

}  // namespace

void ziz_fds_hle_configure(const ZizFdsHleConfig* config) {
    ZizFdsHleConfig c{};
    if (config) c = *config;
    // Auto swap needs the anchor address, since without it identity checks can't be noticed. A
    // null config turns both switches off.
    const uint8_t swap = c.auto_swap && c.anchor ? 1 : 0;
    const uint8_t fast = c.fast_load ? 1 : 0;
    const bool changed = swap != H.auto_swap || fast != H.fast_load;
    if (H.auto_swap && !swap && H.swap_state != 0) {
        // Switched off halfway through a swap with the disk already out: the target goes in now,
        // as no later frame end would do it.
        if (H.swap_state == 2 && fds_media.side < 0) fds_drive_insert(H.target, 2);
        H.swap_state = 0;
    }
    H.auto_swap = swap;
    H.fast_load = fast;
    H.anchor = c.anchor;
    H.id_ptr = c.id_ptr;
    if (changed) push_hle(kHleSwitches, static_cast<uint32_t>(H.auto_swap | H.fast_load << 1), H.anchor);
}

void* fds_hle_state_ptr(size_t* size) {
    if (size) *size = sizeof H;
    return &H;
}

void fds_hle_power_on() {
    std::memset(reinterpret_cast<uint8_t*>(&H) + kConfigBytes, 0, sizeof H - kConfigBytes);
    if (H.auto_swap || H.fast_load) push_hle(kHleSwitches, static_cast<uint32_t>(H.auto_swap | H.fast_load << 1), H.anchor);
}

// Sees the addresses the CPU reads. A read of the anchor only arms it; the next byte must follow
// exactly one cycle later, stalls aside. With the anchor read at cycle 1000 and no stalls, only a
// read of anchor + 1 at 1001 counts.
void fds_hle_snoop(uint16_t addr) {
    if (!H.anchor) return;
    if (addr == H.anchor) {
        H.request_cycle = hw.cycles;
        H.armed = 1;
        return;
    }
    // The operand fetch right after the opcode fetch: the instruction at the
    // anchor is running, not being read as data.
    if (H.armed && addr == static_cast<uint16_t>(H.anchor + 1) && hw.cycles == H.request_cycle + hw_dma_stalls + 1) {
        H.armed = 0;
        disk_id_request();
    }
}

void fds_hle_status_read() { ++H.status_reads; }

void fds_hle_data() { H.activity |= 2; }

void fds_hle_transfer() { H.activity |= 2; }

void fds_hle_rewind() {
    H.activity |= 4;
    H.rewinding = 1;
    H.hold = 0;
}

void fds_hle_ready() { H.rewinding = 0; }

// A change by the host overrides the automation: a pending swap is dropped, and host_changed keeps
// polling from arming until the next identity request or power-on.
void fds_hle_host_disk_change() {
    if (H.swap_state) {
        push_hle(kHleDropped, H.target, H.swap_state);
        H.swap_state = 0;
    }
    H.poll_armed = 0;
    H.poll_frames = 0;
    H.quiet_frames = 0;
    H.host_changed = 1;
}

void fds_hle_frame_end() {
    // Taken and cleared first, so what the hooks record from here on belongs to the next frame.
    const uint8_t activity = H.activity;
    const uint32_t status_reads = H.status_reads;
    H.activity = 0;
    H.status_reads = 0;
    // Uses the hold before it is counted down, so a frame with an identity check is followed by 60
    // more loading frames.
    H.loading = activity != 0 || H.rewinding || H.hold > 0 || (H.swap_state != 0 && H.auto_swap);
    if (activity & 1)
        H.hold = kHoldFrames;
    else if (H.hold > 0)
        --H.hold;

    const uint32_t frame = ziz_ring_frame;
    if (H.loading) {
        if (!H.span_open) {
            H.span_open = 1;
            H.span_start = frame;
            H.span_frames = 1;
        } else {
            ++H.span_frames;
        }
        H.span_last = frame;
        // Idle gaps of up to 30 frames stay inside one span. span_frames counts loading frames
        // only, while the reported length from first to last includes the gaps.
        H.idle_frames = 0;
    } else if (H.span_open && ++H.idle_frames >= kSpanIdleFrames) {
        H.span_open = 0;
        ++H.spans;
        const uint32_t frames = H.span_frames > 0x7FFF ? 0x7FFF : H.span_frames;
        // Bit 15 carries the fast-load switch and the low 15 bits the frame count: 100 frames with
        // it on give 0x8064.
        ziz_ring_push_len(kFdsEvSpan, static_cast<uint16_t>(H.fast_load << 15 | frames), H.span_start,
                          H.span_last - H.span_start + 1);
    }

    if (!H.auto_swap) return;
    // A bump planned here is picked up by the next test, so its eject happens in this same call.
    if (H.swap_state == 0) polling_bump(activity, status_reads);
    if (H.swap_state == 1) {
        H.ejected_side = static_cast<uint8_t>(drive_side_or_none());
        if (fds_media.side >= 0) {
            fds_drive_eject(2);
            push_hle(kHleEject, H.ejected_side, H.swap_delay);
        }
        H.swap_state = 2;
    } else if (H.swap_state == 2 && --H.swap_delay == 0) {
        H.swap_state = 0;
        // If a disk is already in the drive when the delay ends, the swap is given up without an
        // event.
        if (fds_media.side < 0 && fds_drive_insert(H.target, 2)) {
            if (H.target == H.ejected_side)
                ++H.reinserts;
            else
                ++H.auto_swaps;
            push_hle(kHleInsert, H.target, H.bumps);
        }
    }
}

bool ziz_fds_hle_loading() { return H.loading != 0; }

void ziz_fds_hle_status(ZizFdsHleStatus* out) {
    if (!out) return;
    out->auto_swap = H.auto_swap;
    out->fast_load = H.fast_load;
    out->anchor_known = H.anchor != 0;
    out->loading = H.loading;
    out->pending_side = H.swap_state ? H.target : -1;
    out->auto_swaps = H.auto_swaps;
    out->reinserts = H.reinserts;
    out->load_spans = H.spans + (H.span_open ? 1 : 0);
    out->id_requests = H.id_requests;
}

uint64_t fds_hle_state_hash(uint64_t h) {
    // With auto swap off this layer moves no disks, so its state leaves the hash unchanged. The
    // statistics counters are left out in either case.
    if (!H.auto_swap) return h;
    const uint8_t values[] = {H.swap_state,
                              H.swap_delay,
                              H.target,
                              H.poll_armed,
                              H.bumps,
                              H.host_changed,
                              H.ejected_side,
                              static_cast<uint8_t>(H.poll_frames),
                              static_cast<uint8_t>(H.poll_frames >> 8),
                              static_cast<uint8_t>(H.quiet_frames),
                              static_cast<uint8_t>(H.quiet_frames >> 8),
                              static_cast<uint8_t>(H.hold),
                              H.rewinding};
    for (uint8_t v : values) h = h * 131 + v;
    return h * 131 + 165;
}
