// The headless run: input scripts, disk events, the frame loop and its
// output files, and the end report.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "files/png_writer.h"

struct ZizOptions;

// Queues a scripted disk action: "eject"/"DISK_EJECT", "insert"/"DISK_INSERT"
// (optional side), "select"/"DISK_SELECT" (side required), "action"/"DISK_ACTION".
bool add_disk_event(int32_t frame, const char* action, const char* argument);
// Reads an input script of controller steps and disk commands; "input:"
// line on standard output, "cannot read" on standard error.
bool load_input(const char* path);
// The script reader itself, over the text of a script named path. Ignored
// lines and words are reported to messages (when not null), at most 20 of
// them and then their count.
bool load_input_text(const char* path, const uint8_t* data, size_t size, FILE* messages);
// Applies the script steps due at `frame` and sets both controllers.
void input_tick(long frame);
// Forgets every script step and disk event (for tests).
void headless_reset_scripts();
// The buttons a script holds on a port after the last input_tick.
uint8_t input_held(int port);

// The 44-byte header of a mono 16-bit 48 kHz WAV with `samples` samples.
void wav_header(FILE* file, uint32_t samples);
void write_hash_line(FILE* file, long frame);
// Merges this run's ROM misses into the miss log at path and rewrites it.
// False (after "cannot read") when an old log is there but cannot be read;
// a log that cannot be rewritten is only reported.
bool write_miss_log(const char* path);

// Runs the headless loop after power-on; returns the exit status.
int headless_run(const ZizOptions& options, const uint8_t* image, size_t image_size, uint32_t prg_offset,
                 uint32_t prg_size, const char* battery_path, const char* datach_path);
