// The prepare jobs: a game's long work (preparing a disc, rebuilding,
// installing its toolchain, optimising, compiling a BIOS in) run on one
// worker thread while the window keeps drawing, and the per-frame poll
// that turns the finished job into model state and messages.
//
// The worker sees only g_prep_job: the start copies the callback and its
// inputs into it, so nothing the worker does depends on the model, which
// lives with the launcher's window and may be gone by the time a callback
// returns. The launcher waits for the worker before its model goes away
// (launcher_prep_wait).
#include <cstdio>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

#include "launcher/model.h"
#include "launcher/paths.h"
#include "launcher/prep_job.h"

// Carries one job at a time from a request on the model to its outcome. The entry points check
// their callback and input and call start_job, which fills g_prep_job and starts prep_thread_main
// on it. The worker runs the callback, reports through prep_progress_cb and sets done at the very
// end. launcher_model_poll_prepare_disc copies the progress, later takes the result, joins the
// thread and calls apply_outcome, which may start a chained rebuild at once. The owner field ties
// the shared job to one model and blocks a new start until the result is taken or dropped.
static_assert(sizeof(LauncherPrepJob::input_path) == 512 && sizeof(LauncherPrepJob::result_path) == 512 &&
              sizeof(LauncherPrepJob::zip_path) == 512);
// The poll copies the result and the message into locals of 512 and 256 bytes, so a new size here
// has to be carried over to them.
static_assert(sizeof(LauncherPrepJob::message) == 256 && sizeof(LauncherPrepJob::progress_text) == 256);
static_assert(sizeof(LauncherModel::job_title) == 128 && sizeof(LauncherModel::job_status) == 256 &&
              sizeof(LauncherModel::job_error) == 256 && sizeof(LauncherModel::relaunch_exe) == 512);
// lm_probe_toolchain receives the versions in 64-byte locals, and the zip path travels through
// LauncherPrepJob::zip_path, so the sizes have to stay equal.
static_assert(sizeof(LauncherModel::toolchain_installed_version) == 64 &&
              sizeof(LauncherModel::toolchain_latest_version) == 64 && sizeof(LauncherModel::toolchain_zip_path) == 512);

namespace {

// The one job slot, reused by each start. While a job runs, its callback writes result_path and
// message here without the lock, so the two may be read only after done is seen.
LauncherPrepJob g_prep_job{};
// Guards progress, progress_text, progress_changed, owner and the hand-over
// of a finished job.
std::mutex g_prep_lock;
// The worker of the last job; joined before the next start, by the poll
// that takes its result, by launcher_prep_wait, and at the latest when the
// program ends.
struct JoinedThread {
    std::thread thread;
    // Destroying a std::thread that is still joinable ends the program through std::terminate,
    // hence the join. g_worker is declared after the job and its lock, so it is destroyed first
    // and a late worker can still use both.
    ~JoinedThread() {
        if (thread.joinable()) thread.join();
    }
};
JoinedThread g_worker;
std::thread& g_prep_thread = g_worker.thread;

// A null and an empty game_text both give the fallback. The result is one of the two pointers
// passed in, not a copy.
const char* text_or(const char* game_text, const char* fallback) {
    return (game_text && game_text[0]) ? game_text : fallback;
}

// Never call this with g_prep_lock held: the worker takes that lock in prep_progress_cb, and the
// two threads would wait for each other.
void join_worker() {
    if (g_prep_thread.joinable()) g_prep_thread.join();
}

// The start of every job, on the UI thread; the caller made the job's own
// checks. A null title leaves job_title as it is (a chained rebuild).
bool start_job(LauncherModel* m, int32_t kind, const char* input, const char* title, const char* status,
               int32_t toolchain_mode = 0, const char* zip = nullptr) {
    if (m->job_running) return false;
    {
        std::lock_guard<std::mutex> lock(g_prep_lock);
        // The owner stays set after the callback has returned, until the poll or
        // launcher_prep_wait clears it, so a result not yet taken is not overwritten either.
        if (g_prep_job.owner) return false;  // another launcher's job still runs
    }
    // A worker that finished has set done; this only reaps it.
    join_worker();
    LauncherPrepJob& job = g_prep_job;
    // Between the join and the std::thread constructor no worker exists, so the fields are filled
    // without the lock. Starting the thread makes them visible to it, which is also why a relaxed
    // store is enough for done.
    job.owner = m;
    launcher_copy_text(job.input_path, sizeof job.input_path, input);
    job.result_path[0] = job.message[0] = job.progress_text[0] = 0;
    launcher_copy_text(job.zip_path, sizeof job.zip_path, zip);
    job.progress = -1.0f;
    job.kind = kind;
    job.toolchain_mode = toolchain_mode;
    job.ok = 0;
    job.done.store(0, std::memory_order_relaxed);
    job.progress_changed = 0;
    // Cleared first, so that the job holds only what its own kind sets. A callback the model lacks
    // stays null, and prep_thread_main reports it as missing.
    job.callbacks = LauncherPrepCallbacks{};
    switch (kind) {
    case kPrepDisc:
        job.callbacks.prepare = m->prepare_disc;
        job.callbacks.with_progress = m->prepare_disc_progress;
        break;
    case kPrepRebuild:
        job.callbacks.with_progress = m->rebuild;
        break;
    case kPrepPgo:
        job.callbacks.with_progress = m->pgo_optimize;
        break;
    case kPrepFmvTiming:
        job.callbacks.with_progress = m->fmv_timing_optimize;
        break;
    case kPrepToolchain:
        job.callbacks.toolchain = m->toolchain_ensure;
        break;
    case kPrepBios:
        job.callbacks.bios = m->prepare_bios;
        break;
    default:
        break;
    }

    m->job_running = true;
    m->job_anim = 0.0f;
    m->job_progress = -1.0f;
    m->job_error[0] = 0;
    if (title) launcher_copy_text(m->job_title, sizeof m->job_title, title);
    launcher_copy_text(m->job_status, sizeof m->job_status, status);

    // std::thread throws std::system_error when no thread can be had. The start is then taken
    // back: without a worker done would never be set, so a job_running or owner left behind would
    // block later jobs.
    try {
        g_prep_thread = std::thread(prep_thread_main, &g_prep_job);
    } catch (const std::system_error&) {
        {
            std::lock_guard<std::mutex> lock(g_prep_lock);
            g_prep_job.owner = nullptr;
        }
        m->job_running = false;
        launcher_copy_text(m->job_error, sizeof m->job_error, "Failed to start prepare thread.");
        m->job_status[0] = 0;
        return false;
    }
    return true;
}

void set_status(LauncherModel* m, const char* text) { launcher_copy_text(m->job_status, sizeof m->job_status, text); }
void set_error(LauncherModel* m, const char* message, const char* fallback) {
    launcher_copy_text(m->job_error, sizeof m->job_error, text_or(message, fallback));
}

// A successful build keeps the BIOS it was started with.
void commit_trial_bios(LauncherModel* m) {
    // The trial markers are cleared before the persist call, so that it sees a model with no BIOS
    // change pending.
    m->bios_uncommitted = false;
    m->bios_previous_path[0] = 0;
    m->bios_pending_path[0] = 0;
    lm_persist_setup_sidecars(m);
}

// Only done comes from the model and may be null or empty, which is why it alone has a fallback;
// the others are fixed texts.
struct BuildTexts {
    const char* done;
    const char* done_fallback;
    const char* restarting;
    const char* failed;
};

BuildTexts build_texts(const LauncherModel* m, int32_t kind) {
    switch (kind) {
    case kPrepPgo:
        return {m->pgo_done_text, "FMV optimize complete.", "FMV optimize complete — restarting…",
                "FMV optimize failed."};
    case kPrepFmvTiming:
        return {m->fmv_timing_done_text, "FMV timing applied.", "FMV timing applied — restarting…",
                "FMV timing apply failed."};
    default:
        return {m->rebuild_done_text, "Build complete.", "Build complete — restarting…", "Rebuild failed."};
    }
}

// What a finished job leaves in the model. Returns whether the setup may
// reopen (after a failure of every kind but the toolchain's, and after a
// prepared BIOS).
bool apply_outcome(LauncherModel* m, int32_t kind, bool ok, const char* result, const char* message) {
    // The poll has joined the worker, released the owner and cleared job_running before this runs,
    // so a branch here may start a follow-up job.
    switch (kind) {
    case kPrepToolchain:
        m->job_title[0] = 0;
        // Success also clears the offered and the skipped update, so
        // launcher_model_can_advance_toolchain then passes on toolchain_present alone.
        if (ok) {
            m->toolchain_present = true;
            m->toolchain_update_available = false;
            m->toolchain_update_skipped = false;
            m->setup_step = 1;
            m->job_error[0] = 0;
            set_status(m, "Build tools ready — continue with BIOS and disc.");
        } else {
            m->job_status[0] = 0;
            set_error(m, message, "Toolchain install failed.");
        }
        return false;
    case kPrepBios:
        m->job_title[0] = 0;
        if (ok) {
            commit_trial_bios(m);
            launcher_model_refresh_bios_status(m);
            m->job_error[0] = 0;
            set_status(m, text_or(m->bios_ready_text, "BIOS ready."));
        } else {
            lm_bios_revert_uncommitted(m);
            m->job_status[0] = 0;
            set_error(m, message, "BIOS prepare failed.");
        }
        // True after success too: the poll then opens the setup again if the BIOS was chosen there
        // for a build or a build is still required.
        return true;
    case kPrepRebuild:
    case kPrepPgo:
    case kPrepFmvTiming: {
        const BuildTexts texts = build_texts(m, kind);
        // Success needs a path as well: a callback that answers 1 but leaves result_path empty
        // ends in the failure branch, with texts.failed if it gave no message.
        if (ok && result[0]) {
            launcher_copy_text(m->relaunch_exe, sizeof m->relaunch_exe, result);
            m->bios_build_from_setup = false;
            // Persisted now with the rebuilt program's folder as well.
            commit_trial_bios(m);
            m->build_done = true;
            set_status(m, text_or(texts.done, texts.done_fallback));
            m->job_error[0] = 0;
            // The restarting text replaces the done text set just above.
            if (m->restart_after_build) {
                set_status(m, texts.restarting);
                m->action = LAUNCHER_ACTION_RELAUNCH;
            }
            return false;
        }
        // bios_build_from_setup stays set on this path, because the poll still reads it to decide
        // on reopening and clears it afterwards.
        lm_bios_revert_uncommitted(m);
        m->job_status[0] = 0;
        set_error(m, message, texts.failed);
        return true;
    }
    case kPrepDisc:
    default:
        if (ok && result[0]) {
            launcher_model_set_rom(m, result);
            m->job_error[0] = 0;
            // In a chain the BIOS stays uncommitted until the rebuild ends, so that a failed build
            // can still revert it. Without a chain the disc is the end result, and the commit and
            // build_done happen here.
            if (m->chain_rebuild && m->rebuild) {
                set_status(m, text_or(m->disc_ready_text, "Sources ready — starting build…"));
                launcher_model_begin_rebuild_locked(m);
            } else {
                commit_trial_bios(m);
                m->bios_build_from_setup = false;
                m->build_done = true;
                set_status(m, text_or(m->disc_ready_text, "Disc ready."));
            }
            return false;
        }
        lm_bios_revert_uncommitted(m);
        m->job_status[0] = 0;
        set_error(m, message, "Disc prepare failed.");
        return true;
    }
}

// Skipping ends the offer although toolchain_update_available stays true.
bool update_offered(const LauncherModel* m) {
    return m->toolchain_present && m->toolchain_update_available && !m->toolchain_update_skipped;
}

}  // namespace

// Body of the worker thread: picks one callback by kind and takes any answer but 0 as success. A
// missing callback fails the job with a message and still reaches done, since the model would
// otherwise stay busy.
int prep_thread_main(LauncherPrepJob* job) {
    job->result_path[0] = 0;
    job->message[0] = 0;
    job->ok = 0;
    const LauncherPrepCallbacks& cb = job->callbacks;
    const char* missing = nullptr;
    int answer = 0;
    switch (job->kind) {
    case kPrepDisc:
        // The variant with progress wins if both are set. With prepare alone no progress arrives,
        // and job_progress stays at -1.
        if (cb.with_progress)
            answer = cb.with_progress(job->input_path, job->result_path, sizeof job->result_path, job->message,
                                      sizeof job->message, prep_progress_cb, job);
        else if (cb.prepare)
            answer = cb.prepare(job->input_path, job->result_path, sizeof job->result_path, job->message,
                                sizeof job->message);
        else
            missing = "No prepare callback.";
        break;
    case kPrepRebuild:
    case kPrepPgo:
    case kPrepFmvTiming:
        if (cb.with_progress)
            answer = cb.with_progress(job->input_path, job->result_path, sizeof job->result_path, job->message,
                                      sizeof job->message, prep_progress_cb, job);
        else
            missing = job->kind == kPrepRebuild ? "No rebuild callback."
                      : job->kind == kPrepPgo   ? "No PGO optimize callback."
                                                : "No FMV timing optimize callback.";
        break;
    case kPrepToolchain:
        // An empty zip_path is handed over as a null pointer, which is what a download job gives
        // the callback.
        if (cb.toolchain)
            answer = cb.toolchain(job->toolchain_mode, job->zip_path[0] ? job->zip_path : nullptr, job->message,
                                  sizeof job->message, prep_progress_cb, job);
        else
            missing = "No toolchain ensure callback.";
        break;
    case kPrepBios:
        if (cb.bios)
            answer = cb.bios(job->input_path, job->message, sizeof job->message, prep_progress_cb, job);
        else
            missing = "No BIOS prepare callback.";
        break;
    default:
        missing = "No prepare callback.";
        break;
    }
    // A callback may leave its buffers unterminated.
    job->result_path[sizeof job->result_path - 1] = 0;
    job->message[sizeof job->message - 1] = 0;
    if (missing) {
        launcher_copy_text(job->message, sizeof job->message, missing);
    } else {
        job->ok = answer != 0;
        // These two callbacks get no result buffer, so a fixed text marks their success.
        if (job->ok && (job->kind == kPrepToolchain || job->kind == kPrepBios))
            launcher_copy_text(job->result_path, sizeof job->result_path, "ok");
    }
    // Last: the poll copies the fields above once it sees this.
    job->done.store(1, std::memory_order_release);
    return 0;
}

// Given to the callbacks with the job as its first argument. Only the latest report is kept: three
// calls between two polls show as one update. A null or empty text leaves the previous one
// standing, so a callback can send bare numbers.
void prep_progress_cb(void* job_ptr, float progress, const char* text) {
    if (!job_ptr) return;
    auto* job = static_cast<LauncherPrepJob*>(job_ptr);
    std::lock_guard<std::mutex> lock(g_prep_lock);
    job->progress = progress;
    if (text && text[0]) launcher_copy_text(job->progress_text, sizeof job->progress_text, text);
    job->progress_changed = 1;
}

// Blocks for as long as the callback takes, as nothing here tells it to stop. The lock is taken
// after the join because the worker may need it to finish. The result is dropped and the model is
// not touched, so its job_running stays as it was.
void launcher_prep_wait() {
    join_worker();
    std::lock_guard<std::mutex> lock(g_prep_lock);
    g_prep_job.owner = nullptr;
}

void launcher_model_poll_prepare_disc(LauncherModel* m) {
    if (!m || !m->job_running) return;
    // Moves with each poll, not with time: from 0 it wraps after about 50 calls.
    m->job_anim += 0.02f;
    if (m->job_anim > 1.0f) m->job_anim = 0.0f;
    int32_t kind = 0;
    bool ok = false;
    char result[512];
    char message[256];
    {
        std::lock_guard<std::mutex> lock(g_prep_lock);
        if (g_prep_job.owner != m) return;
        if (g_prep_job.progress_changed) {
            // A negative progress keeps the last amount: after 0.4, a report of -1 with a text
            // changes only the status.
            if (g_prep_job.progress >= 0.0f) m->job_progress = g_prep_job.progress;
            if (g_prep_job.progress_text[0]) set_status(m, g_prep_job.progress_text);
            g_prep_job.progress_changed = 0;
        }
        // The acquire pairs with the release store in prep_thread_main: once 1 is read,
        // result_path, message and ok are complete, although the worker wrote them without the
        // lock.
        if (!g_prep_job.done.load(std::memory_order_acquire)) return;
        kind = g_prep_job.kind;
        ok = g_prep_job.ok != 0;
        launcher_copy_text(result, sizeof result, g_prep_job.result_path);
        launcher_copy_text(message, sizeof message, g_prep_job.message);
        // Released only after the results are copied out, because a chained job refills
        // g_prep_job.
        g_prep_job.owner = nullptr;
    }
    // The lock is free again here, and the worker has nothing left to do but return, so the wait
    // is short.
    join_worker();
    // Must come before apply_outcome, as start_job refuses a chained rebuild while job_running is
    // true.
    m->job_running = false;
    m->job_progress = -1.0f;
    const bool may_reopen = apply_outcome(m, kind, ok, result, message);
    if (may_reopen) {
        // A failed build begun from the setup reopens it at step 1; with neither flag set, only
        // the error is shown.
        if (m->bios_build_from_setup || m->build_required) {
            m->setup_open = true;
            m->setup_step = 1;
        }
        m->bios_build_from_setup = false;
    }
}

void launcher_model_begin_bios_prepare(LauncherModel* m) {
    if (!m || m->job_running || !m->prepare_bios || !m->settings.bios_path[0]) return;
    start_job(m, kPrepBios, m->settings.bios_path, text_or(m->bios_prepare_title, "Prepare this BIOS"),
              text_or(m->bios_prepare_progress_text, "Compiling your BIOS for this build…"));
}

void launcher_model_start_rebuild(LauncherModel* m) {
    if (!m || m->job_running || !m->rebuild) return;
    if (!m->rom_path[0]) {
        launcher_copy_text(m->job_error, sizeof m->job_error, "Select a ROM before rebuilding.");
        return;
    }
    // The rebuild passes no title, so that of an older job would otherwise stay.
    m->job_title[0] = 0;
    launcher_model_begin_rebuild_locked(m);
}

// Also called by apply_outcome after a prepared disc. The callers check that m->rebuild exists.
// Call it with g_prep_lock released, because start_job takes it and one thread cannot lock a
// std::mutex twice.
void launcher_model_begin_rebuild_locked(LauncherModel* m) {
    if (!m) return;
    char input[512];
    launcher_copy_text(input, sizeof input, m->rom_path);
    start_job(m, kPrepRebuild, input, nullptr, text_or(m->rebuild_progress_text, "Building game…"));
}

// The two optimisations: a confirmation, then a build on the selected file.
static void request_optimisation(LauncherModel* m, PlinthLauncherCPrepareProgressFn callback, bool LauncherModel::*open) {
    // The pointer to member selects which confirmation flag to set, so both optimisations share
    // this code.
    if (m && !m->job_running && callback) m->*open = true;
}

static void accept_optimisation(LauncherModel* m, PlinthLauncherCPrepareProgressFn callback, bool LauncherModel::*open,
                         const char* no_file, int32_t kind, const char* title, const char* status) {
    if (m->job_running || !callback) return;
    // Closed before the file check, so a missing file leaves the error and no open confirmation.
    m->*open = false;
    if (!m->rom_path[0]) {
        launcher_copy_text(m->job_error, sizeof m->job_error, no_file);
        return;
    }
    char input[512];
    launcher_copy_text(input, sizeof input, m->rom_path);
    start_job(m, kind, input, title, status);
}

void launcher_model_request_pgo_optimize(LauncherModel* m) {
    if (m) request_optimisation(m, m->pgo_optimize, &LauncherModel::pgo_confirm_open);
}

void launcher_model_pgo_confirm_cancel(LauncherModel* m) {
    if (m) m->pgo_confirm_open = false;
}

void launcher_model_pgo_confirm_accept(LauncherModel* m) {
    if (!m) return;
    accept_optimisation(m, m->pgo_optimize, &LauncherModel::pgo_confirm_open,
                        "Select a disc image before optimizing FMV.", kPrepPgo, "Optimize FMV Playback",
                        text_or(m->pgo_progress_text, "Optimizing FMV (instrument → train → rebuild)…"));
}

void launcher_model_request_fmv_timing_optimize(LauncherModel* m) {
    if (m) request_optimisation(m, m->fmv_timing_optimize, &LauncherModel::fmv_confirm_open);
}

void launcher_model_fmv_timing_confirm_cancel(LauncherModel* m) {
    if (m) m->fmv_confirm_open = false;
}

void launcher_model_fmv_timing_confirm_accept(LauncherModel* m) {
    if (!m) return;
    accept_optimisation(m, m->fmv_timing_optimize, &LauncherModel::fmv_confirm_open,
                        "Select a disc image before applying FMV timing.", kPrepFmvTiming, "Apply FMV Timing Opt",
                        text_or(m->fmv_timing_progress_text, "Regenerating sources and rebuilding…"));
}

void launcher_model_start_prepare_disc(LauncherModel* m, const char* path) {
    if (!m || m->job_running || !path || !path[0] || !(m->prepare_disc || m->prepare_disc_progress)) return;
    char input[512];
    // Copied first because path may point into the model, whose ROM path the next step can
    // replace. A disc that is already selected is not set again.
    launcher_copy_text(input, sizeof input, path);
    if (std::strcmp(m->rom_path, input) != 0) launcher_model_set_rom(m, input);
    lm_persist_setup_sidecars(m);
    // Stays blank through a chained rebuild as well, since both jobs start with a null title.
    m->job_title[0] = 0;
    start_job(m, kPrepDisc, input, nullptr, text_or(m->disc_prepare_progress_text, "Preparing disc image…"));
}

// ---- The setup's toolchain step ----

void lm_probe_toolchain(LauncherModel* m) {
    if (!m) return;
    // Without the feature the toolchain counts as present, so no later check waits for an install.
    if (!m->toolchain_feature) {
        m->toolchain_present = true;
        return;
    }
    m->toolchain_present = m->toolchain_check && m->toolchain_check() != 0;
    // toolchain_update_skipped is not reset, so a skip survives a new probe that finds the update
    // again.
    m->toolchain_update_available = false;
    m->toolchain_installed_version[0] = m->toolchain_latest_version[0] = 0;
    if (!m->toolchain_present) {
        const char* note = m->toolchain_missing_note ? m->toolchain_missing_note() : nullptr;
        if (note && note[0]) set_status(m, note);
    } else if (m->toolchain_version) {
        // Zeroed before the call and terminated after it, so the copies hold valid text even if
        // the callback writes nothing or fills a buffer to its end.
        char installed[64] = {}, latest[64] = {};
        const int newer = m->toolchain_version(installed, sizeof installed, latest, sizeof latest);
        installed[sizeof installed - 1] = latest[sizeof latest - 1] = 0;
        launcher_copy_text(m->toolchain_installed_version, sizeof m->toolchain_installed_version, installed);
        launcher_copy_text(m->toolchain_latest_version, sizeof m->toolchain_latest_version, latest);
        m->toolchain_update_available = newer != 0;
    }
}

// Starts nothing, it only answers. With an open update, no automatic download and no zip the
// answer is no; skipping the update or choosing a zip turns it into yes.
bool launcher_model_can_advance_toolchain(const LauncherModel* m) {
    if (!m) return false;
    if (!m->toolchain_feature) return true;
    if (m->job_running) return false;
    if (m->toolchain_present && (!m->toolchain_update_available || m->toolchain_update_skipped)) return true;
    if (m->toolchain_auto_download) return true;
    return m->toolchain_zip_path[0] != 0;
}

// Works only while an update is offered, so a missing toolchain cannot be skipped this way.
void launcher_model_skip_toolchain_update(LauncherModel* m) {
    if (!m || !m->toolchain_feature || !update_offered(m)) return;
    m->toolchain_update_skipped = true;
    m->setup_step = 1;
    m->job_error[0] = 0;
    set_status(m, "Keeping current toolchain — continue with BIOS and disc.");
}

void launcher_model_start_ensure_toolchain(LauncherModel* m) {
    if (!m || m->job_running) return;
    if (!m->toolchain_feature) {
        m->toolchain_present = true;
        m->setup_step = 1;
        return;
    }
    // An installed toolchain with an open update sets both flags; with a skipped update or none,
    // neither. One not marked as present is looked for again, as it may have appeared since the
    // probe. If it is found, a job runs only for an update that was not skipped, and as a plain
    // install.
    bool run = false, as_update = false;
    if (m->toolchain_update_available) {
        if (m->toolchain_present) {
            run = as_update = !m->toolchain_update_skipped;
        } else {
            const bool found = m->toolchain_check && m->toolchain_check() != 0;
            run = !found || !m->toolchain_update_skipped;
        }
    } else if (!m->toolchain_present) {
        run = !(m->toolchain_check && m->toolchain_check() != 0);
    }
    if (!run) {
        m->toolchain_present = true;
        m->setup_step = 1;
        m->job_error[0] = 0;
        set_status(m, "Using existing portable toolchain.");
        return;
    }
    if (!m->toolchain_ensure) {
        launcher_copy_text(m->job_error, sizeof m->job_error, "Toolchain install is not available in this build.");
        return;
    }
    const bool pending_update = m->toolchain_update_available && !m->toolchain_update_skipped;
    // A job needs a source, the download or a chosen zip. With neither, setup_step stays where it
    // is.
    if (!(m->toolchain_present && !pending_update) && !m->toolchain_auto_download && !m->toolchain_zip_path[0]) {
        launcher_copy_text(m->job_error, sizeof m->job_error,
                           "Select a cmake-clang-v1 toolchain zip, or enable automatic download.");
        return;
    }
    // 0 installs from the zip, 1 downloads, 2 downloads an update. An update from a zip gets 0, so
    // its title speaks of updating and its status of installing from the zip.
    const int32_t mode = m->toolchain_auto_download ? (as_update ? 2 : 1) : 0;
    const char* status = mode == 2   ? "Downloading toolchain update…"
                         : mode == 1 ? "Downloading portable cmake/clang…"
                                     : "Installing toolchain from zip…";
    // With automatic download on, a zip that is also selected is not passed.
    start_job(m, kPrepToolchain, "", as_update ? "Updating build tools…" : "Installing build tools…", status, mode,
              m->toolchain_auto_download ? nullptr : m->toolchain_zip_path);
}
