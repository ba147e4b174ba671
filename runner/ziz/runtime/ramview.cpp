// RAM code views without any compiled views: nothing is ever found, so every
// instruction in RAM is interpreted, and there is no code to watch.
#include "runtime/ramview.h"

#include <cstring>

#include "machine/hw_bus.h"

uint64_t ziz_ramview_stats[7];

void ziz_ramview_power_on() {
    std::memset(ziz_ramview_stats, 0, sizeof ziz_ramview_stats);
    std::memset(hw_code_watch, 0, sizeof hw_code_watch);
    hw_code_write = no_code_write;
}

int ziz_ramview_count() { return 0; }

int ziz_ramview_find(uint16_t) { return -1; }

void ziz_ramview_run(int) {}

void ziz_ramview_interp(uint16_t) {}

void ziz_ramview_frame_end() {}
