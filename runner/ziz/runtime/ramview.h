// Compiled views of code that lives in RAM.
#pragma once

#include <cstdint>

// Cycles spent in views, entries, validated, rejected, invalidated by
// stores, block exits after code stores, RAM instructions interpreted.
extern uint64_t ziz_ramview_stats[7];

void ziz_ramview_power_on();
int ziz_ramview_count();
int ziz_ramview_find(uint16_t pc);
void ziz_ramview_run(int view);
void ziz_ramview_interp(uint16_t pc);
void ziz_ramview_frame_end();
