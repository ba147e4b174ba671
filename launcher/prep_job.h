// The single prepare job shared by the launcher's UI thread and its worker
// thread. The UI thread fills the record (the job's inputs and the game's
// callback for it) before the worker exists; the worker reads only this
// record and writes its result fields, then publishes `done` with release
// ordering. Progress goes through prep_progress_cb under the job's lock.
#pragma once

#include <atomic>
#include <cstdint>

#include "launcher/launcher_api.h"

struct LauncherModel;

// The game's callback for the running job, copied from the model at the
// start: the worker never looks at the model.
struct LauncherPrepCallbacks {
    PlinthLauncherCPrepareFn prepare;                // kind 0 without progress
    PlinthLauncherCPrepareProgressFn with_progress;  // kinds 0, 1, 3, 4
    int (*bios)(const char* bios_path, char* message, size_t message_size, PlinthLauncherCProgressFn progress,
                void* job);
    int (*toolchain)(int mode, const char* zip_path, char* message, size_t message_size,
                     PlinthLauncherCProgressFn progress, void* job);
};

enum LauncherPrepKind : int32_t {
    kPrepDisc = 0,
    kPrepRebuild = 1,
    kPrepToolchain = 2,
    kPrepPgo = 3,
    kPrepFmvTiming = 4,
    kPrepBios = 5,
};

struct LauncherPrepJob {
    LauncherModel* owner;  // the model that started the job; null once the poll took it
    char input_path[512];
    char result_path[512];
    char message[256];
    char progress_text[256];
    char zip_path[512];
    float progress;  // -1: none reported yet
    int32_t kind;
    int32_t toolchain_mode;
    int32_t ok;
    std::atomic<int32_t> done;
    int32_t progress_changed;
    LauncherPrepCallbacks callbacks;
};

// The worker's entry.
int prep_thread_main(LauncherPrepJob* job);
// Handed to the game's callbacks with the job pointer; ignored for null.
void prep_progress_cb(void* job, float progress, const char* text);
