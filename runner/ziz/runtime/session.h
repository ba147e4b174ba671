// The runtime's door to the game layer: its options, the session start and
// the calls around every frame.
#pragma once

#include <cstddef>
#include <cstdio>

#include "runtime/host_extras.h"

struct PlinthLauncherCModCallbacks;

const ZizHostExtras* ziz_session_extras();
// Takes argv[*index] when it is one of the game's options. False when the
// word is none of them, and also, with *needs_value set, when the option's
// value word is missing at the end of the line or the option could not be
// queued: the caller then reports "needs a value" and ends the program.
bool ziz_session_take_option(int argc, const char* const* argv, int* index, int* needs_value);
void ziz_session_print_options(FILE* stream);
bool ziz_session_start();
void ziz_session_frame_begin();
void ziz_session_frame_end();
void ziz_session_state_loaded();
// Drops the queued game options; the program queues them once per process,
// test fixtures start each case from none.
void ziz_session_forget_options();

// This program has no mod support.
bool ziz_session_mods_init(const char* root, char* message, size_t message_size);
bool ziz_session_mods_enabled();
const PlinthLauncherCModCallbacks* ziz_session_mods_provider();
bool ziz_session_mods_start(const char* image_path, char* message, size_t message_size);
void ziz_session_mods_reapply();
