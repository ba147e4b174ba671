// The fast-load and automatic-swap plan and the frame pacing of disk loads.
#include "runtime/fds_host.h"

#include <cstdio>

#include "cart/fds.h"

const ZizFdsHleAxis nes_fds_hle_axes[2] = {
    {"auto-swap", "AutoSwap", "Auto disk swap", "Put in the side the game asks for."},
    {"fast-load", "FastLoad", "Fast disk loading", "Run disk loads at full speed."},
};

namespace {

ZizHleRequest s_request;
ZizHlePlan s_plan;
char s_text[48] = "HLE OFF";

int8_t ZizHlePair::*const kMember[2] = {&ZizHlePair::auto_swap, &ZizHlePair::fast_load};

struct Decision {
    bool on;
    bool any_set;
    const char* source;
};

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

void print_axis(const char* prefix, const char* word, bool on, bool refused, const char* source, const char* reason) {
    std::printf("%s %s %s (%s)%s%s", prefix, word, refused ? "REFUSED" : on ? "on" : "off", source,
                refused ? ": " : "", refused ? reason : "");
}

}  // namespace

ZizHleRequest* ziz_host_hle_request() { return &s_request; }
const ZizHlePlan* ziz_host_hle_plan() { return &s_plan; }
const char* ziz_host_hle_text() { return s_text; }

void hle_apply() {
    const Decision swap = decide(0);
    const Decision fast = decide(1);
    ZizHlePlan plan;
    plan.swap_source = swap.source;
    plan.fast_source = fast.source;
    if (s_request.disk_program) {
        if (swap.on) {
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
        if (swap.on) plan.swap_refused = 1, plan.swap_reason = kNotDisk;
        if (fast.on) plan.fast_refused = 1, plan.fast_reason = kNotDisk;
    }
    s_plan = plan;
    const ZizFdsHleConfig config{plan.swap_on, plan.fast_on, s_request.anchor, s_request.id_ptr};
    ziz_fds_hle_configure(&config);
    std::snprintf(s_text, sizeof s_text, "HLE%s%s%s%s", plan.swap_on ? " SWAP" : "", plan.fast_on ? " FAST" : "",
                  !plan.swap_on && !plan.fast_on ? " OFF" : "", plan.swap_refused ? " (NO SWAP)" : "");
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
    s_request.settings.*kMember[axis] = static_cast<int8_t>(value > 0 ? 1 : value < 0 ? -1 : 0);
    hle_apply();
}

const char* ziz_host_hle_toggle(int axis) {
    if (axis >= 0 && axis <= 1) {
        const bool on = axis == 0 ? s_plan.swap_on : s_plan.fast_on;
        s_request.toggle.*kMember[axis] = on ? 0 : 1;
        hle_apply();
    }
    return s_text;
}

double ziz_host_frame_seconds() { return 0.016639267339780495; }

bool ziz_host_frame_unpaced() { return s_plan.fast_on && ziz_fds_hle_loading(); }
