// The fast-load and automatic-swap plan and the frame pacing of disk loads.
#include "runtime/fds_host.h"

#include <cstdio>
#include <cstring>

#include "cart/fds.h"
#include "diag/ring.h"
#include "files/le_bytes.h"
#include "runtime/fds_save.h"

// Holds the host's side of the disk drive: the fast-load and auto-swap plan, the disk action and
// the record of both it and the selected side for save states. Callers fill s_request, then
// hle_apply resolves its layers into s_plan, configures the fast-load layer and rebuilds the HUD
// text. Drive operations reach the hardware through eject_logged and insert_logged, whether they
// come from the disk action's callbacks or directly from the host, so both routes log and update
// s_selected alike.
const ZizFdsHleAxis nes_fds_hle_axes[2] = {
    {"auto-swap", "AutoSwap", "Auto disk swap", "Put in the side the game asks for."},
    {"fast-load", "FastLoad", "Fast disk loading", "Run disk loads at full speed."},
};

namespace {

ZizHleRequest s_request;
ZizHlePlan s_plan;
char s_text[48] = "HLE OFF";

// Indexed by axis, in the same order as nes_fds_hle_axes; the two must change together.
int8_t ZizHlePair::*const kMember[2] = {&ZizHlePair::auto_swap, &ZizHlePair::fast_load};

struct Decision {
    bool on;
    bool any_set;
    const char* source;
};

// The first layer that is not -1 decides, and an explicit 0 counts: cli 0 over settings 1 gives
// off, from "cli".
Decision decide(int axis) {
    const struct {
        const ZizHlePair* pair;
        const char* name;
    } layers[] = {{&s_request.toggle, "toggle"},
                  {&s_request.cli, "cli"},
                  {&s_request.env, "env"},
                  {&s_request.settings, "settings"},
                  {&s_request.game, "game.toml"}};
    for (const auto& layer : layers) {
        const int8_t value = layer.pair->*kMember[axis];
        if (value >= 0) return {value == 1, true, layer.name};
    }
    return {false, false, "default"};
}

// A refused axis has its on flag at 0, so the refusal is tested first. The reason may be null
// unless refused is set.
void print_axis(const char* prefix, const char* word, bool on, bool refused, const char* source, const char* reason) {
    std::printf("%s %s %s (%s)%s%s", prefix, word, refused ? "REFUSED" : on ? "on" : "off", source,
                refused ? ": " : "", refused ? reason : "");
}

}  // namespace

ZizHleRequest* ziz_host_hle_request() { return &s_request; }
const ZizHlePlan* ziz_host_hle_plan() { return &s_plan; }
const char* ziz_host_hle_text() { return s_text; }

// Must run again after a change to s_request, since the plan, the HUD text and the configured
// layer are otherwise left as they were.
void hle_apply() {
    const Decision swap = decide(0);
    const Decision fast = decide(1);
    ZizHlePlan plan;
    plan.swap_source = swap.source;
    plan.fast_source = fast.source;
    if (s_request.disk_program) {
        if (swap.on) {
            // The first obstacle found becomes the reason. Swapping needs a known anchor, at least
            // two sides and a readable header on all of them.
            if (!s_request.anchor_known) {
                plan.swap_reason = "no disk-ID check anchor is known for this BIOS";
            } else if (s_request.sides < 2) {
                plan.swap_reason = "the image has one side";
            } else if (s_request.sides_with_header < s_request.sides) {
                plan.swap_reason = "a side has no readable disk header";
            }
            plan.swap_refused = plan.swap_reason != nullptr;
            plan.swap_on = !plan.swap_refused;
        }
        plan.fast_on = fast.on;
        plan.anchor_known = s_request.anchor_known;
    } else {
        static const char* const kNotDisk = "not a Famicom Disk System program";
        // A refusal is recorded just for a switch that was asked for on; one that is off needs no
        // reason.
        if (swap.on) plan.swap_refused = 1, plan.swap_reason = kNotDisk;
        if (fast.on) plan.fast_refused = 1, plan.fast_reason = kNotDisk;
    }
    s_plan = plan;
    const ZizFdsHleConfig config{plan.swap_on, plan.fast_on, s_request.anchor, s_request.id_ptr};
    ziz_fds_hle_configure(&config);
    std::snprintf(s_text, sizeof s_text, "HLE%s%s%s%s", plan.swap_on ? " SWAP" : "", plan.fast_on ? " FAST" : "",
                  !plan.swap_on && !plan.fast_on ? " OFF" : "", plan.swap_refused ? " (NO SWAP)" : "");
    // Stays silent when no layer sets either switch, so plain defaults print nothing.
    if (swap.any_set || fast.any_set) {
        std::printf("fds hle:");
        print_axis("", "auto-swap", plan.swap_on, plan.swap_refused, plan.swap_source, plan.swap_reason);
        print_axis(",", "fast-load", plan.fast_on, plan.fast_refused, plan.fast_source, plan.fast_reason);
        std::printf("\n");
    }
    std::fflush(stdout);
}

void ziz_host_hle_user_set(int axis, int value) {
    if (axis < 0 || axis > 1) return;
    // Any positive value stores 1, zero stores 0 and a negative one unsets the layer, letting
    // game.toml decide. A set toggle, cli or env layer still outranks the result.
    s_request.settings.*kMember[axis] = static_cast<int8_t>(value > 0 ? 1 : value < 0 ? -1 : 0);
    hle_apply();
}

const char* ziz_host_hle_toggle(int axis) {
    if (axis >= 0 && axis <= 1) {
        // Flips what is in effect, not the stored request. If auto-swap was refused it counts as
        // off, so toggling asks for on again and is refused again while the obstacle remains.
        const bool on = axis == 0 ? s_plan.swap_on : s_plan.fast_on;
        s_request.toggle.*kMember[axis] = on ? 0 : 1;
        hle_apply();
    }
    return s_text;
}

namespace {

ZizDiskAction s_action;
bool s_action_ready = false;
// The drive callbacks receive no frame number, so this must be set before the disk action is
// pressed, chosen or stepped.
long s_action_frame = 0;  // frame of the current host action, for log lines
int s_selected = 0;

void remember(int side) { s_selected = side; }

// The drive's host eject and insert with their log lines; `how` ends the
// line (" (disk action)" for the disk action's own).
bool eject_logged(long frame, const char* how) {
    // Read before the eject, because afterwards the drive is empty and would report -1.
    const int side = ziz_is_fds() ? ziz_fds_side() : -1;
    if (!ziz_is_fds() || !ziz_fds_eject()) return false;
    remember(side);
    std::printf("[ziz disk] f=%ld eject side %d%s\n", frame, side, how);
    std::fflush(stdout);
    // Flushes the disk save after a successful eject, on the disk action's route as well as the
    // host's.
    ziz_host_disk_ejected();
    return true;
}

bool insert_logged(long frame, int side, const char* how) {
    if (!ziz_is_fds() || !ziz_fds_insert(side)) return false;
    remember(side);
    std::printf("[ziz disk] f=%ld insert side %u%s\n", frame, static_cast<unsigned>(side), how);
    std::fflush(stdout);
    return true;
}

// Entries are positional and must follow the member order of ZizDiskActionOps. On a cartridge they
// answer -1, 0 or false instead of touching the drive.
const ZizDiskActionOps kDriveOps = {
    nullptr,
    [](void*) { return ziz_is_fds() ? ziz_fds_side() : -1; },
    [](void*) { return ziz_is_fds() ? ziz_fds_side_count() : 0u; },
    [](void*) { return eject_logged(s_action_frame, " (disk action)"); },
    [](void*, int side) { return insert_logged(s_action_frame, side, " (disk action)"); },
    [](void*) { return ziz_is_fds() && ziz_fds_motor_on(); },
    [](void*) { return ziz_is_fds() && ziz_fds_writing(); },
    [](void*) { return ziz_host_disk_save_status(); },
};

}  // namespace

bool ziz_host_is_disk() { return ziz_is_fds(); }

ZizDiskAction* ziz_host_disk_action() {
    if (!s_action_ready) {
        ziz_disk_action_init(&s_action, &kDriveOps);
        s_action_ready = true;
    }
    return &s_action;
}

int ziz_host_disk_press(uint64_t now_ms, long frame) {
    ZizDiskAction* m = ziz_host_disk_action();
    s_action_frame = frame;
    const int result = ziz_disk_action_press(m, now_ms, frame);
    ZizDiskToast toast;
    // Taken after the press, so the log shows the side and target that the press led to.
    ziz_disk_action_toast(m, now_ms, &toast);
    std::printf("[ziz disk] f=%ld disk action: %s (side %d, target %d)\n", frame, ziz_disk_action_name(result),
                toast.side, toast.target);
    std::fflush(stdout);
    return result;
}

int ziz_host_disk_choose(uint64_t now_ms, long frame, int side) {
    ZizDiskAction* m = ziz_host_disk_action();
    s_action_frame = frame;
    return ziz_disk_action_choose(m, now_ms, frame, side);
}

int ziz_host_disk_frame(uint64_t now_ms, long frame) {
    ZizDiskAction* m = ziz_host_disk_action();
    if (!ziz_is_fds()) return 0;
    s_action_frame = frame;
    return ziz_disk_action_frame(m, now_ms, frame);
}

bool ziz_host_disk_eject(long frame) {
    // Dropped first so that a scheduled insert cannot later override the host's own choice. The
    // schedule is lost even if the eject then fails.
    ziz_disk_action_cancel(ziz_host_disk_action());
    return eject_logged(frame, "");
}

bool ziz_host_disk_insert(long frame, int side) {
    ziz_disk_action_cancel(ziz_host_disk_action());
    return insert_logged(frame, side, "");
}

void ziz_host_disk_ejected() { fds_save_flush(kFdsFlushEject); }

int ziz_host_disk_selected() { return s_selected; }

uint32_t ziz_host_disk_select(int side) {
    ziz_host_disk_action();
    const uint32_t count = ziz_is_fds() ? ziz_fds_side_count() : 0;
    // An out-of-range side leaves the selection as it was; the returned count lets the caller
    // tell.
    if (side >= 0 && static_cast<uint32_t>(side) < count) s_selected = side;
    return count;
}

// Converts the whole frame number each time, so truncation does not add up: frame 60 gives 998 and
// frame 601 gives 10000.
uint64_t ziz_host_frame_ms(long frame) { return static_cast<uint64_t>(static_cast<double>(frame) * 1000.0 / 60.0988); }

void ziz_host_frame_done(long frame) { fds_save_frame(frame); }

size_t host_state_save(void* buffer, size_t capacity) {
    // A null or short buffer is left untouched and the needed size returned. Success returns the
    // same number, so the caller must compare its capacity.
    if (!buffer || capacity < kZizHostStateSize) return kZizHostStateSize;
    const ZizDiskAction* m = ziz_host_disk_action();
    uint8_t* p = static_cast<uint8_t*>(buffer);
    // Keeps the unused bytes 33 to 39 at zero, so equal states give equal records.
    std::memset(p, 0, kZizHostStateSize);
    ziz_put_le(p, 1, 4);
    ziz_put_le(p + 4, static_cast<uint32_t>(s_selected), 4);
    ziz_put_le(p + 8, ziz_ring_frame, 8);
    // Widened with its sign, so -1 fills all eight bytes and the load gets it back from the low
    // four.
    ziz_put_le(p + 16, static_cast<uint64_t>(static_cast<int64_t>(m->act_at)), 8);
    ziz_put_le(p + 24, static_cast<uint32_t>(m->target), 4);
    ziz_put_le(p + 28, static_cast<uint32_t>(m->last_side), 4);
    p[32] = m->waiting;
    return kZizHostStateSize;
}

// Everything is checked before anything is changed; with apply false it is a dry run. The toast
// timing and press counters are not in the record and keep their current values.
bool host_state_load(const void* data, size_t length, bool apply) {
    if (!data || length != kZizHostStateSize) return false;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    // The leading 1 is the layout mark written by host_state_save, and a frame number with its top
    // bit set is refused.
    if (ziz_get_le(p, 4) != 1 || static_cast<int64_t>(ziz_get_le(p + 8, 8)) < 0) return false;
    if (!apply) return true;
    ZizDiskAction* m = ziz_host_disk_action();
    m->target = static_cast<int32_t>(ziz_get_le(p + 24, 4));
    m->last_side = static_cast<int32_t>(ziz_get_le(p + 28, 4));
    m->act_at = static_cast<int32_t>(ziz_get_le(p + 16, 4));
    m->waiting = p[32] != 0;
    s_selected = static_cast<int32_t>(ziz_get_le(p + 4, 4));
    ziz_state_note_host_frame(static_cast<uint32_t>(ziz_get_le(p + 8, 4)));
    return true;
}

const ZizStateHost kHostState = {host_state_save, host_state_load};

double ziz_host_frame_seconds() { return 0.016639267339780495; }

// Uses the plan from the latest hle_apply, so switching fast loading off during a load restores
// pacing at the next call.
bool ziz_host_frame_unpaced() { return s_plan.fast_on && ziz_fds_hle_loading(); }
