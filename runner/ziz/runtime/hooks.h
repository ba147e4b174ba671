// Hook sites: matching registered plug-ins to the declared sites, arming,
// the due test, firing with the content check, and the counters.
#pragma once

#include <cstdint>

#include "runtime/native_index.h"

constexpr int kZizHookMaxPerSite = 8;

struct ZizHookStats {
    uint64_t callbacks;
    uint64_t handled;
    uint64_t mismatches;
};

struct ZizHookSiteEntry {
    int32_t plugins[kZizHookMaxPerSite];  // registry indices, in registration order
    int32_t plugin_count;
    int32_t frame_calls;
    int32_t frame_handled;
    uint64_t callbacks;
    uint64_t handled;
    uint64_t mismatches;
};

bool ziz_hooks_validate();
void ziz_hooks_suspend(bool on);
bool ziz_hooks_due(uint16_t pc);
void ziz_hooks_fire(uint16_t pc);
void ziz_hooks_frame_end();
void ziz_hooks_stats(int index, ZizHookStats* out);
