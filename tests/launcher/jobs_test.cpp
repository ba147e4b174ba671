// The prepare jobs against fake game callbacks that block until the test
// lets them go on: what each kind of job leaves in the model, starts
// refused while one runs, progress reports, the chained rebuild and the
// relaunch after a build, and the worker's independence from the model.
// The program also runs under ThreadSanitizer (scripts/test.sh).
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "launcher/model.h"

namespace {

namespace fs = std::filesystem;

// One fake job callback shared by every kind. It runs in stages: each
// progress report is a stage, and returning is the last one; a stage runs
// only once the test has allowed it.
struct FakeGame {
    // Guards the fields below, which the test thread and the job's worker thread share. Tests use
    // them without the lock only before a job starts or after it has ended.
    std::mutex mu;
    std::condition_variable cv;
    // The highest stage the test has released. The worker waits on it, while reached goes the
    // other way and tells the test how far the callback got.
    int allowed = 0;
    // Counts finished reports only; the return has its own flag, returned.
    int reached = 0;
    bool returned = false;
    std::vector<std::pair<float, std::string>> reports;
    int answer = 1;
    std::string result;
    std::string message;
    // What the calls received.
    std::vector<std::string> inputs;
    std::vector<int> modes;
    std::vector<std::string> zips;

    // Puts allowed back to 0, so the next callback blocks at its first stage. Call it only while
    // no callback runs, and before setting the answers, which it wipes.
    void reset() {
        std::lock_guard<std::mutex> lock(mu);
        allowed = reached = 0;
        returned = false;
        reports.clear();
        answer = 1;
        result.clear();
        message.clear();
        inputs.clear();
        modes.clear();
        zips.clear();
    }
    void wait_for_stage(int stage) {
        std::unique_lock<std::mutex> lock(mu);
        // The wait gives up mu, so the test can raise allowed. The condition is checked first, so
        // a stage released before the worker arrives is not missed.
        cv.wait(lock, [&] { return allowed >= stage; });
    }
    void mark_reached(int stage) {
        std::lock_guard<std::mutex> lock(mu);
        reached = stage;
        cv.notify_all();
    }
    // Lets the callback run through `stage` and waits until it got there.
    void let_through(int stage) {
        std::unique_lock<std::mutex> lock(mu);
        allowed = stage;
        cv.notify_all();
        // reached is raised after the progress call has returned, so the report has been handed
        // over by then and one poll can show it. Use this for report stages only: the return never
        // raises reached, and waiting for it here would not end.
        cv.wait(lock, [&] { return reached >= stage; });
    }
    void release_all() {
        std::lock_guard<std::mutex> lock(mu);
        // Far above any stage used here, so later callbacks run without blocking too, until the
        // next reset.
        allowed = 1 << 20;
        cv.notify_all();
    }
    int calls() {
        std::lock_guard<std::mutex> lock(mu);
        return int(inputs.size());
    }

    // The body of all the fake callbacks, run on the launcher's worker thread. With n reports,
    // stages 1 to n send one each and stage n + 1 returns; without reports stage 1 is the return.
    // Each call counts its stages from 1 again.
    int run(const char* input, char* result_out, size_t result_size, char* message_out, size_t message_size,
            PlinthLauncherCProgressFn progress, void* job, int mode = -1, const char* zip = nullptr) {
        size_t report_count;
        {
            std::lock_guard<std::mutex> lock(mu);
            // Recorded before the first wait, so calls() includes a callback that is still
            // blocked. Null becomes a visible text because a std::string cannot be built from a
            // null pointer.
            inputs.push_back(input ? input : "(null)");
            modes.push_back(mode);
            zips.push_back(zip ? zip : "(null)");
            report_count = reports.size();
        }
        for (size_t i = 0; i < report_count; ++i) {
            wait_for_stage(int(i) + 1);
            std::pair<float, std::string> r;
            {
                std::lock_guard<std::mutex> lock(mu);
                // Copied under the lock, which is dropped before progress is called, so the
                // launcher's code never runs while mu is held.
                r = reports[i];
            }
            if (progress) progress(job, r.first, r.second.c_str());
            mark_reached(int(i) + 1);
        }
        wait_for_stage(int(report_count) + 1);
        std::lock_guard<std::mutex> lock(mu);
        // Read only after the last stage was released. The buffers are optional: the BIOS and
        // toolchain callbacks have no result and pass null. snprintf cuts a long text to the
        // buffer and still ends it with a zero.
        if (result_out) std::snprintf(result_out, result_size, "%s", result.c_str());
        if (message_out) std::snprintf(message_out, message_size, "%s", message.c_str());
        // Set just before the return, so a test that sees it knows the callback is done but not
        // yet that the launcher has noticed; that still takes polling.
        returned = true;
        cv.notify_all();
        return answer;
    }
};

// The callback signatures leave no room for a pointer of the test's own, so the fake is reached
// through this global. All tests share it, which is why SetUp resets it.
FakeGame g_fake;

int fake_with_progress(const char* input, char* result, size_t result_size, char* message, size_t message_size,
                       PlinthLauncherCProgressFn progress, void* job) {
    return g_fake.run(input, result, result_size, message, message_size, progress, job);
}
// The form without progress: any reports would be skipped, but their stages would still have to be
// released.
int fake_plain(const char* input, char* result, size_t result_size, char* message, size_t message_size) {
    return g_fake.run(input, result, result_size, message, message_size, nullptr, nullptr);
}
int fake_bios(const char* bios_path, char* message, size_t message_size, PlinthLauncherCProgressFn progress,
              void* job) {
    return g_fake.run(bios_path, nullptr, 0, message, message_size, progress, job);
}
// This callback takes no input path, so an empty one is recorded, and the mode and zip are what a
// test can look at.
int fake_toolchain(int mode, const char* zip, char* message, size_t message_size, PlinthLauncherCProgressFn progress,
                   void* job) {
    return g_fake.run("", nullptr, 0, message, message_size, progress, job, mode, zip);
}

// The stream closes on return, so the file is complete before a job reads it.
void write_file(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary);
    out << bytes;
}

class LauncherJobs : public ::testing::Test {
protected:
    fs::path dir;
    std::string rom, sidecar;
    std::unique_ptr<LauncherModel> model = std::make_unique<LauncherModel>();
    // Holds raw pointers, among them one into sidecar, so that string must not change or go away
    // while gi is in use.
    PlinthLauncherCGameInfo gi{};

    void SetUp() override {
        g_fake.reset();
        dir = fs::temp_directory_path() / ("ziz_launcher_jobs_" + std::to_string(::getpid()));
        // Clears what an earlier process with the same id may have left behind.
        fs::remove_all(dir);
        fs::create_directories(dir);
        rom = (dir / "game.bin").string();
        write_file(rom, std::string(64, 'x'));
        sidecar = (dir / "rom.cfg").string();
        gi.platform = "PLAYSTATION";
        gi.media_noun = "Disc";
        gi.rom_sidecar = sidecar.c_str();
        gi.no_side_files = 1;  // nothing written outside the folder
        gi.setup_enabled = 1;
        gi.prepare_disc_progress = fake_with_progress;
        gi.rebuild = fake_with_progress;
        gi.pgo_optimize = fake_with_progress;
        gi.fmv_timing_optimize = fake_with_progress;
        gi.prepare_bios = fake_bios;
        gi.toolchain_ensure = fake_toolchain;
        gi.toolchain_feature = 1;
    }
    void TearDown() override {
        // The order matters. A test that failed early may have left a callback blocked, and the
        // wait would never end without the release. The folder goes last, when no worker can be
        // using it.
        g_fake.release_all();
        launcher_prep_wait();
        fs::remove_all(dir);
    }
    LauncherModel* init() {
        // Tests change gi first and then call this. Tests that loop call it again on the same
        // model object for each round.
        launcher_model_init(model.get(), nullptr, &gi, rom.c_str());
        return model.get();
    }
    // Polls until the job's result was taken (bounded, so that a fault
    // fails the test instead of hanging it).
    void poll_until_idle(LauncherModel* m) {
        for (int i = 0; i < 20000 && m->job_running; ++i) {
            // In spite of its name this poll takes the result of every kind of job, and
            // job_running drops only through it. 20000 rounds of 250 microseconds allow at least 5
            // seconds.
            launcher_model_poll_prepare_disc(m);
            if (m->job_running) std::this_thread::sleep_for(std::chrono::microseconds(250));
        }
        ASSERT_FALSE(m->job_running) << "the job never finished";
    }
};

// The starts of the six kinds, each from the operation a screen calls.
enum class Kind { Disc, Rebuild, Pgo, FmvTiming, Bios, Toolchain };

// Only starts the job and does not wait. The callback stays blocked until the test releases it, so
// job_running can be checked in between.
void start(LauncherModel* m, Kind kind, const std::string& rom) {
    switch (kind) {
    case Kind::Disc:
        launcher_model_start_prepare_disc(m, rom.c_str());
        break;
    case Kind::Rebuild:
        launcher_model_start_rebuild(m);
        break;
    case Kind::Pgo:
        // The request only opens the confirmation dialog; the job starts with the accept. The FMV
        // timing job below works the same way.
        launcher_model_request_pgo_optimize(m);
        launcher_model_pgo_confirm_accept(m);
        break;
    case Kind::FmvTiming:
        launcher_model_request_fmv_timing_optimize(m);
        launcher_model_fmv_timing_confirm_accept(m);
        break;
    case Kind::Bios:
        // This start takes its path from the settings and not from an argument, so the path goes
        // in first. The ROM file stands in for a BIOS.
        std::snprintf(m->settings.bios_path, sizeof m->settings.bios_path, "%s", rom.c_str());
        launcher_model_begin_bios_prepare(m);
        break;
    case Kind::Toolchain:
        launcher_model_start_ensure_toolchain(m);
        break;
    }
}

TEST_F(LauncherJobs, OutcomeTextsPerKind) {
    const std::string built = (dir / "built.bin").string();
    write_file(built, std::string(32, 'y'));
    struct Case {
        const char* name;
        Kind kind;
        int answer;
        std::string result, message;
        const char* status;
        const char* error;
        bool plain = false;  // the game gives the prepare callback without progress
    };
    // For disc and build jobs an answer of 1 is not enough, since an empty result counts as a
    // failure; BIOS and toolchain jobs have no result and succeed without one. A message from the
    // game replaces the default error text.
    const Case cases[] = {
        {"disc ready", Kind::Disc, 1, built, "", "Disc ready.", ""},
        {"disc ready without progress", Kind::Disc, 1, built, "", "Disc ready.", "", true},
        {"disc without a result", Kind::Disc, 1, "", "", "", "Disc prepare failed."},
        {"disc failed with message", Kind::Disc, 0, "", "cue sheet unreadable", "", "cue sheet unreadable"},
        {"rebuild done", Kind::Rebuild, 1, "/opt/game/game2", "", "Build complete.", ""},
        {"rebuild without a result", Kind::Rebuild, 1, "", "", "", "Rebuild failed."},
        {"rebuild failed silently", Kind::Rebuild, 0, "/opt/game/game2", "", "", "Rebuild failed."},
        {"pgo done", Kind::Pgo, 1, "/opt/game/game3", "", "FMV optimize complete.", ""},
        {"pgo failed", Kind::Pgo, 0, "", "", "", "FMV optimize failed."},
        {"fmv timing done", Kind::FmvTiming, 1, "/opt/game/game4", "", "FMV timing applied.", ""},
        {"fmv timing failed with message", Kind::FmvTiming, 0, "", "toml missing", "", "toml missing"},
        {"bios ready", Kind::Bios, 1, "", "", "BIOS ready.", ""},
        {"bios failed", Kind::Bios, 0, "", "", "", "BIOS prepare failed."},
        {"toolchain ready", Kind::Toolchain, 1, "", "", "Build tools ready — continue with BIOS and disc.", ""},
        {"toolchain failed with message", Kind::Toolchain, 0, "", "disk full", "", "disk full"},
        {"toolchain failed silently", Kind::Toolchain, 0, "", "", "", "Toolchain install failed."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_fake.reset();
        g_fake.answer = c.answer;
        g_fake.result = c.result;
        g_fake.message = c.message;
        // Just one of the two prepare callbacks is set, so the plain row can only succeed through
        // the one without progress.
        gi.prepare_disc = c.plain ? fake_plain : nullptr;
        gi.prepare_disc_progress = c.plain ? nullptr : fake_with_progress;
        LauncherModel* m = init();
        // Starts on the toolchain step, so that the move to step 1 after a good install can be
        // seen.
        m->setup_step = 0;
        start(m, c.kind, rom);
        ASSERT_TRUE(m->job_running);
        EXPECT_STRNE(m->job_status, "") << "a start shows its start text";
        g_fake.release_all();
        poll_until_idle(m);
        EXPECT_STREQ(m->job_status, c.status);
        EXPECT_STREQ(m->job_error, c.error);
        // The bar goes back to -1, its value for no known fraction, after success and failure
        // alike.
        EXPECT_FLOAT_EQ(m->job_progress, -1.0f);
        // Each row expects either a status or an error, so a filled status marks the rows that
        // succeed.
        const bool ok = c.status[0] != 0;
        switch (c.kind) {
        case Kind::Disc:
            EXPECT_EQ(m->build_done, ok);
            // Success switches the model to the prepared file; a failure leaves the ROM it started
            // with.
            EXPECT_STREQ(m->rom_path, ok ? built.c_str() : rom.c_str());
            break;
        case Kind::Rebuild:
        case Kind::Pgo:
        case Kind::FmvTiming:
            EXPECT_EQ(m->build_done, ok);
            // The silently failed rebuild does supply a path, yet with an answer of 0 that path
            // must not be kept.
            EXPECT_STREQ(m->relaunch_exe, ok ? c.result.c_str() : "");
            // A finished build does not relaunch by itself; that takes restart_after_build, which
            // has its own test.
            EXPECT_EQ(m->action, LAUNCHER_ACTION_NONE);
            break;
        case Kind::Toolchain:
            EXPECT_EQ(m->toolchain_present, ok);
            EXPECT_EQ(m->setup_step, ok ? 1 : 0) << "a failed install stays on the toolchain step";
            EXPECT_EQ(g_fake.modes.at(0), 1) << "a fresh automatic install";
            break;
        case Kind::Bios:
            EXPECT_EQ(g_fake.inputs.at(0), rom);
            break;
        }
    }
}

TEST_F(LauncherJobs, GameTextsReplaceTheDefaults) {
    gi.rebuild_progress_text = "Compiling the sources";
    gi.rebuild_done_text = "All compiled";
    g_fake.result = "/opt/game/game2";
    LauncherModel* m = init();
    launcher_model_start_rebuild(m);
    // The callback is still blocked, so this can only be the start text.
    EXPECT_STREQ(m->job_status, "Compiling the sources");
    g_fake.release_all();
    poll_until_idle(m);
    EXPECT_STREQ(m->job_status, "All compiled");
}

TEST_F(LauncherJobs, AMissingCallbackReportsItsKind) {
    gi.rebuild = nullptr;
    LauncherModel* m = init();
    launcher_model_start_rebuild(m);
    EXPECT_FALSE(m->job_running) << "a start needs the callback";
    // The locked form has no checks of its own: the worker says what is
    // missing.
    launcher_model_begin_rebuild_locked(m);
    ASSERT_TRUE(m->job_running);
    // With no callback there is nothing to block, so the job ends without a release.
    poll_until_idle(m);
    EXPECT_STREQ(m->job_error, "No rebuild callback.");
    EXPECT_STREQ(m->job_status, "");
}

TEST_F(LauncherJobs, StartsWhileAJobRunsAreIgnored) {
    gi.chain_rebuild = 0;
    LauncherModel* m = init();
    launcher_model_start_rebuild(m);
    ASSERT_TRUE(m->job_running);
    // Kept to show that no refused start overwrites the text of the running job.
    const std::string status = m->job_status;
    launcher_model_start_rebuild(m);
    launcher_model_start_prepare_disc(m, rom.c_str());
    std::snprintf(m->settings.bios_path, sizeof m->settings.bios_path, "%s", rom.c_str());
    launcher_model_begin_bios_prepare(m);
    launcher_model_request_pgo_optimize(m);
    EXPECT_FALSE(m->pgo_confirm_open);
    // Forced open by hand, because the refused request did not open it and the accept needs a
    // dialog to act on.
    m->pgo_confirm_open = true;
    launcher_model_pgo_confirm_accept(m);
    EXPECT_TRUE(m->pgo_confirm_open) << "accepting is refused too, the dialog stays";
    launcher_model_start_ensure_toolchain(m);
    EXPECT_FALSE(launcher_model_can_advance_toolchain(m));
    EXPECT_EQ(m->job_status, status);
    // A second launcher model cannot start beside it either.
    auto other = std::make_unique<LauncherModel>();
    // The running job belongs to the whole process and not to one model, so a fresh model is
    // refused as well.
    launcher_model_init(other.get(), nullptr, &gi, rom.c_str());
    launcher_model_start_rebuild(other.get());
    EXPECT_FALSE(other->job_running);
    // A poll from a model that does not own the job must leave its result for the owner, which
    // still collects it below.
    launcher_model_poll_prepare_disc(other.get());

    g_fake.release_all();
    poll_until_idle(m);
    // A single call after everything has ended shows that the refused starts were not queued for
    // later either.
    EXPECT_EQ(g_fake.calls(), 1);
    EXPECT_EQ(g_fake.inputs.at(0), rom);
}

TEST_F(LauncherJobs, ProgressUnknownThenFractions) {
    // Three reports make stages 1 to 3, and the return is stage 4.
    g_fake.reports = {{-1.0f, "Unpacking sources…"}, {0.25f, ""}, {0.75f, "Linking"}};
    g_fake.result = "/opt/game/game2";
    LauncherModel* m = init();
    launcher_model_start_rebuild(m);
    EXPECT_STREQ(m->job_status, "Building game…");
    EXPECT_FLOAT_EQ(m->job_progress, -1.0f);

    g_fake.let_through(1);
    // Reports reach the model only through a poll; let_through alone leaves the model as it was.
    launcher_model_poll_prepare_disc(m);
    EXPECT_FLOAT_EQ(m->job_progress, -1.0f) << "no fraction yet: the bar pulses";
    EXPECT_STREQ(m->job_status, "Unpacking sources…");
    const float anim = m->job_anim;
    launcher_model_poll_prepare_disc(m);
    EXPECT_GT(m->job_anim, anim) << "the pulse moves on every poll";

    g_fake.let_through(2);
    launcher_model_poll_prepare_disc(m);
    EXPECT_FLOAT_EQ(m->job_progress, 0.25f);
    EXPECT_STREQ(m->job_status, "Unpacking sources…") << "an empty text keeps the line";

    g_fake.let_through(3);
    launcher_model_poll_prepare_disc(m);
    EXPECT_FLOAT_EQ(m->job_progress, 0.75f);
    EXPECT_STREQ(m->job_status, "Linking");
    // All reports are in, but the callback still waits at its return, so the job is not over.
    EXPECT_TRUE(m->job_running);

    g_fake.release_all();
    poll_until_idle(m);
    EXPECT_FLOAT_EQ(m->job_progress, -1.0f);
    EXPECT_STREQ(m->job_status, "Build complete.");
}

TEST_F(LauncherJobs, APreparedDiscChainsTheRebuildInOnePoll) {
    gi.chain_rebuild = 1;
    const std::string prepared = (dir / "prepared.cue").string();
    write_file(prepared, "FILE \"x.bin\" BINARY\n");
    g_fake.result = prepared;
    LauncherModel* m = init();
    launcher_model_start_prepare_disc(m, rom.c_str());
    {
        // Let the disc job return, then hold the rebuild at its start.
        std::unique_lock<std::mutex> lock(g_fake.mu);
        g_fake.allowed = 1;
        g_fake.cv.notify_all();
        // Waits for the return flag, by which time the disc result has been written out and the
        // fields below may change.
        g_fake.cv.wait(lock, [] { return g_fake.returned; });
        // A poll is what starts the rebuild, and none has run yet, so the new result is in place
        // before the second callback can read it.
        g_fake.returned = false;
        g_fake.result = "/opt/game/rebuilt";
    }
    // The worker sets done right after the callback returns.
    for (int i = 0; i < 20000 && std::strcmp(m->rom_path, prepared.c_str()) != 0; ++i) {
        launcher_model_poll_prepare_disc(m);
        ASSERT_TRUE(m->job_running) << "the rebuild follows in the same poll";
        std::this_thread::sleep_for(std::chrono::microseconds(250));
    }
    ASSERT_STREQ(m->rom_path, prepared.c_str());
    EXPECT_TRUE(m->job_running);
    EXPECT_STREQ(m->job_status, "Building game…");
    // A prepared disc on its own would set build_done, as the outcome table shows. With the
    // rebuild chained it has to wait for the second job.
    EXPECT_FALSE(m->build_done);

    {
        std::lock_guard<std::mutex> lock(g_fake.mu);
        g_fake.allowed = 2;
        g_fake.cv.notify_all();
    }
    poll_until_idle(m);
    ASSERT_EQ(g_fake.calls(), 2);
    EXPECT_EQ(g_fake.inputs.at(1), prepared) << "the rebuild works on the prepared disc";
    EXPECT_STREQ(m->relaunch_exe, "/opt/game/rebuilt");
    EXPECT_TRUE(m->build_done);
}

TEST_F(LauncherJobs, RestartAfterBuildEndsWithTheRelaunch) {
    // With this set, the successful build itself asks for the relaunch, where the outcome table
    // expects the action to stay NONE.
    gi.restart_after_build = 1;
    g_fake.result = "/opt/game/bin/game-pgo";
    LauncherModel* m = init();
    launcher_model_request_pgo_optimize(m);
    EXPECT_TRUE(m->pgo_confirm_open);
    launcher_model_pgo_confirm_accept(m);
    EXPECT_FALSE(m->pgo_confirm_open);
    EXPECT_STREQ(m->job_title, "Optimize FMV Playback");
    g_fake.release_all();
    poll_until_idle(m);
    EXPECT_EQ(m->action, LAUNCHER_ACTION_RELAUNCH);
    EXPECT_STREQ(m->relaunch_exe, "/opt/game/bin/game-pgo");
    EXPECT_STREQ(m->job_status, "FMV optimize complete — restarting…");
}

TEST_F(LauncherJobs, ABuildKeepsOrRevertsTheTrialBios) {
    gi.build_required = 1;
    gi.bios_offered = 1;
    const std::string previous = (dir / "previous.bin").string();
    write_file(previous, "old");
    struct Case {
        int answer;
        const char* kept;  // "trial" or "previous"
        bool setup_reopens;
    };
    // The result path is the same in both rounds, so the answer alone decides whether the trial
    // BIOS stays or the previous one returns.
    for (const Case& c : {Case{1, "trial", false}, Case{0, "previous", true}}) {
        SCOPED_TRACE(c.answer);
        g_fake.reset();
        g_fake.answer = c.answer;
        g_fake.result = "/opt/game/game2";
        LauncherModel* m = init();
        // A BIOS tried from the setup: the build decides whether it stays.
        std::snprintf(m->bios_previous_path, sizeof m->bios_previous_path, "%s", previous.c_str());
        // The ROM file plays the trial BIOS here; it only has to differ from the previous path.
        std::snprintf(m->settings.bios_path, sizeof m->settings.bios_path, "%s", rom.c_str());
        m->bios_uncommitted = true;
        // Closed beforehand, so that a setup found open afterwards was reopened by the failed
        // build.
        m->setup_open = false;
        launcher_model_start_rebuild(m);
        g_fake.release_all();
        poll_until_idle(m);
        // Either outcome settles the trial, so the flag and the remembered path are both cleared.
        EXPECT_FALSE(m->bios_uncommitted);
        EXPECT_STREQ(m->bios_previous_path, "");
        EXPECT_STREQ(m->settings.bios_path, std::string(c.kept) == "trial" ? rom.c_str() : previous.c_str());
        EXPECT_EQ(m->setup_open, c.setup_reopens);
        if (c.setup_reopens) {
            EXPECT_EQ(m->setup_step, 1);
        }
    }
}

TEST_F(LauncherJobs, TheWorkerNeedsOnlyTheJobRecord) {
    g_fake.result = "/opt/game/game2";
    LauncherModel* m = init();
    launcher_model_start_rebuild(m);
    ASSERT_TRUE(m->job_running);
    // The window is gone: its model is wiped and freed while the game's
    // callback still runs.
    std::memset(static_cast<void*>(m), 0xA5, sizeof *m);
    model.reset();
    g_fake.release_all();
    // Takes no model, so it can wait for the job even after the window's model is gone.
    launcher_prep_wait();
    ASSERT_EQ(g_fake.calls(), 1);
    EXPECT_EQ(g_fake.inputs.at(0), rom);
}

TEST_F(LauncherJobs, ClosingWaitsForTheRunningJob) {
    LauncherModel* m = init();
    launcher_model_start_rebuild(m);
    ASSERT_TRUE(m->job_running);
    // Released a moment after the wait began: a wait that does not join
    // returns while the callback is still blocked.
    std::thread releaser([] {
        // The pause gives the wait below time to begin while the callback is still blocked.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        g_fake.release_all();
    });
    launcher_prep_wait();
    {
        std::lock_guard<std::mutex> lock(g_fake.mu);
        EXPECT_TRUE(g_fake.returned) << "the wait ended before the game's callback";
    }
    // Joined before the test goes on, since destroying a std::thread that was not joined ends the
    // program.
    releaser.join();
    // The finished job belongs to nobody now: the old model's poll takes
    // nothing, and a new job can start.
    launcher_model_poll_prepare_disc(m);
    // Still true because only taking a result clears it, and this model no longer has one to take.
    EXPECT_TRUE(m->job_running);
    auto next = std::make_unique<LauncherModel>();
    launcher_model_init(next.get(), nullptr, &gi, rom.c_str());
    launcher_model_start_rebuild(next.get());
    EXPECT_TRUE(next->job_running);
    // No new release is needed: release_all still holds for later calls, so this job runs straight
    // through.
    poll_until_idle(next.get());
}

}  // namespace
