// Compiled views of code that lives in RAM: lazy validation against the
// bytes they were compiled from, invalidation by stores, the view list, and
// the capture log of RAM code that ran on the interpreter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Cycles spent in views, entries, validated, rejected, invalidated by
// stores, block exits after code stores, RAM instructions interpreted.
extern uint64_t ziz_ramview_stats[7];
// Set when a store invalidated a valid view.
extern uint8_t ziz_ram_code_dirty;

// Code index of RAM that can hold code: CPU RAM $0000-$07FF is 0-$7FF, the
// Disk System RAM at $6000-$DFFF is $800-$87FF. False for other addresses.
constexpr uint32_t kZizCodeIndexCount = 34816;
bool ziz_ramview_code_index(uint16_t address, uint32_t* index);

void ziz_ramview_power_on();
int ziz_ramview_count();
int ziz_ramview_find(uint16_t pc);
void ziz_ramview_run(int view);
void ziz_ramview_interp(uint16_t pc);
void ziz_ramview_frame_end();

// The per-view states as bytes (0 untested, 1 valid, 2 invalid, 3 unusable);
// size 0 before the first power-on.
size_t ziz_ramview_validity_size();
void ziz_ramview_validity_get(uint8_t* out);
void ziz_ramview_validity_set(const uint8_t* in);
// After a state load: every usable view is untested again.
void ziz_ramview_revalidate();

void ziz_ramview_list(FILE* out);

bool ziz_ramview_capture_start();
bool ziz_ramview_capturing();
// Merges the log at path into this run's records and rewrites it. Returns
// the number of insn lines written, -1 (not capturing, cannot write) or
// kZizCaptureUnreadable (an old log is there but cannot be read; it is
// left as it is).
constexpr int kZizCaptureUnreadable = -2;
int ziz_ramview_capture_write(const char* path, const char* writer);
// Drops every capture record and stops capturing; for test fixtures.
void ziz_ramview_capture_reset();
