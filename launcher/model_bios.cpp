// The BIOS choice and its verdict, the first-run setup gates, the launch
// gate and the side files that remember the user's picks. A BIOS that
// needs a build goes to the game's prepare jobs (model_jobs.cpp).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "launcher/model.h"
#include "launcher/paths.h"

namespace {

// full_or_same gets no destination size and copies up to this many bytes, so a buffer passed as
// its out needs at least this much room.
constexpr size_t kStoredPath = 512;

bool has_bios_prepare(const LauncherModel* m) { return m->prepare_bios != nullptr; }
bool has_disc_prepare(const LauncherModel* m) { return m->prepare_disc || m->prepare_disc_progress; }

const char* game_text_or(const char* text, const char* fallback) { return (text && text[0]) ? text : fallback; }

// A user's path made absolute, or kept as it is when that fails.
void full_or_same(const char* path, char* out) {
    char full[260];
    if (launcher_full_path(path, full, sizeof full))
        launcher_copy_text(out, kStoredPath, full);
    else
        launcher_copy_text(out, kStoredPath, path);
}

// Runs the game's check on a path; -1 without any check.
int run_check(const LauncherModel* m, const char* bios_path, PlinthLauncherCBiosStatus* st) {
    // Zeroed first, so a field the game's check leaves alone reads as no. The extended check wins
    // over the plain one and also gets the ROM path, or an empty string while no ROM is set.
    // Callers take a negative answer as no check and 0 as a failed one.
    std::memset(st, 0, sizeof *st);
    if (m->bios_verify_ex) return m->bios_verify_ex(m->bios_verify_user, bios_path, m->rom_set ? m->rom_path : "", st);
    if (m->bios_verify) return m->bios_verify(bios_path, st);
    return -1;
}

void set_status(LauncherModel* m, const char* text) { launcher_copy_text(m->bios_status, sizeof m->bios_status, text); }

// Last step of a BIOS change. The caller must already have put the settled path in
// settings.bios_path, because the refresh judges that path and the side files are written from it.
// With the previous and pending paths dropped here, a later revert has nothing to undo.
void commit_or_clear(LauncherModel* m) {
    m->bios_uncommitted = false;
    m->bios_previous_path[0] = 0;
    m->bios_pending_path[0] = 0;
    launcher_model_refresh_bios_status(m);
    lm_persist_setup_sidecars(m);
}

// Cuts at whichever kind of slash comes last, so C:\games/run.exe gives C:\games. It fails without
// a separator or when the folder is longer than 1023 characters; out may have been changed by
// then, so use it only on true.
bool folder_of(const char* path, std::string* out) {
    const char* a = std::strrchr(path, '/');
    const char* b = std::strrchr(path, '\\');
    const char* cut = a > b ? a : b;
    if (!cut) return false;
    out->assign(path, size_t(cut - path));
    return out->size() <= 1023;
}

void write_three(const char* dir, const char* rom, const char* disc, const char* bios) {
    lm_write_sidecar_in_dir(dir, "rom.cfg", rom);
    lm_write_sidecar_in_dir(dir, "disc.cfg", disc);
    lm_write_sidecar_in_dir(dir, "bios.cfg", bios);
}

}  // namespace

// Rebuilds the whole BIOS verdict from the stored path and the game's check. The launch, play and
// setup gates read the resulting flags and do not ask the check again, so this has to run after
// the path changes.
void launcher_model_refresh_bios_status(LauncherModel* m) {
    if (!m) return;
    // Clearing bios_rejected as well means that a refusal from launcher_model_request_bios_path
    // lasts until the next refresh.
    m->bios_not_needed = m->bios_rejected = m->bios_ok = m->bios_optional = m->bios_needs_build = false;
    m->bios_status[0] = 0;
    if (!m->bios_offered) {
        m->bios_ok = true;
        return;
    }
    const char* path = m->settings.bios_path;
    PlinthLauncherCBiosStatus st;
    const int answered = run_check(m, path, &st);
    // Without an answer from the game, a chosen file only has to be readable, and an empty path
    // stands for OpenBIOS and passes.
    if (answered < 0) {
        if (path[0]) {
            m->bios_ok = launcher_file_readable(path);
            if (!m->bios_ok) set_status(m, "BIOS file not found.");
        } else {
            m->bios_ok = true;
            set_status(m, "Using OpenBIOS.");
        }
        return;
    }
    // bios_ok and bios_needs_build both stay false here, so launcher_model_can_launch refuses.
    if (answered == 0) {
        set_status(m, "BIOS verification failed.");
        return;
    }
    // The buffer was handed to the game's check, so a terminator is forced before it is read as a
    // string.
    st.message[sizeof st.message - 1] = 0;
    m->bios_not_needed = st.not_needed != 0;
    m->bios_ok = st.not_needed != 0 || st.ok != 0;
    m->bios_optional = st.optional != 0;
    // An empty path is never marked for a build, whatever the check says. A chosen file can be ok
    // and need a build at the same time.
    m->bios_needs_build = path[0] && st.needs_build != 0;
    set_status(m, st.message);
    if (!path[0] && !st.message[0] && m->bios_ok && !m->bios_label) set_status(m, "Using OpenBIOS.");
}

bool launcher_model_bios_applies(const LauncherModel* m) { return m && m->bios_offered && !m->bios_not_needed; }

bool launcher_model_bios_missing(const LauncherModel* m) {
    return m && m->bios_offered && !m->bios_not_needed && !m->bios_ok;
}

// Stores the path without asking or refusing; the verdict is worked out afterwards by the refresh.
// launcher_model_request_bios_path is the variant that checks first. A null or empty path clears
// the choice.
void launcher_model_set_bios_path(LauncherModel* m, const char* path) {
    if (!m) return;
    if (path && path[0])
        full_or_same(path, m->settings.bios_path);
    else
        m->settings.bios_path[0] = 0;
    commit_or_clear(m);
}

// Checks a path before it replaces the stored one. It ends in a commit, in a rejection that leaves
// the stored path alone, or in a pending choice that needs a build. Outside setup the pending
// choice waits for the user's answer; inside setup it is stored at once but marked uncommitted.
void launcher_model_request_bios_path(LauncherModel* m, const char* path) {
    if (!m) return;
    char candidate[kStoredPath] = {};
    if (path && path[0]) {
        full_or_same(path, candidate);
        // Picking the stored file again does nothing, even if the letter case differs: no check
        // runs and no side file is rewritten.
        if (m->settings.bios_path[0] && lps_streq_ci(m->settings.bios_path, candidate)) return;
    } else if (!m->settings.bios_path[0]) {
        return;
    }
    PlinthLauncherCBiosStatus st;
    const int answered = run_check(m, candidate, &st);
    // An empty candidate is committed whatever the check answered. A file the game cannot judge is
    // committed too, and the refresh then tests whether it can be read.
    if (answered < 0 || !candidate[0]) {
        if (!candidate[0]) {
            m->settings.bios_path[0] = 0;
            commit_or_clear(m);
        } else {
            full_or_same(candidate, m->settings.bios_path);
            commit_or_clear(m);
        }
        return;
    }
    // A failed check is turned into a needs-build result, so the pick goes on to the pending route
    // below instead of the rejection.
    if (answered == 0) {
        std::memset(&st, 0, sizeof st);
        launcher_copy_text(st.message, sizeof st.message, "BIOS verification failed.");
        st.needs_build = 1;
    }
    st.message[sizeof st.message - 1] = 0;
    if (!st.ok && !st.needs_build) {
        set_status(m, st.message[0] ? st.message : "That file is not a usable BIOS.");
        // Set without a refresh, which would clear this flag and replace the message with the
        // verdict on the stored path.
        m->bios_rejected = true;
        return;
    }
    // needs_build outranks ok: a file with both set is not committed here.
    if (!st.needs_build) {
        full_or_same(candidate, m->settings.bios_path);
        commit_or_clear(m);
        return;
    }
    const char* note = st.message[0] ? st.message
                                     : "This retail BIOS is not compiled into the current build. Generate & rebuild "
                                       "to add it (or Use OpenBIOS).";
    launcher_copy_text(m->bios_pending_path, sizeof m->bios_pending_path, candidate);
    set_status(m, note);
    // The stored path stays untouched while the question is open;
    // launcher_model_bios_confirm_accept copies the pending one over it.
    if (!m->setup_open) {
        m->bios_confirm_open = true;
        return;
    }
    // Only the first uncommitted pick saves the old path. With A committed, picking B and then C
    // keeps A as the previous path, so a revert returns to A and not to B.
    if (!m->bios_uncommitted)
        launcher_copy_text(m->bios_previous_path, sizeof m->bios_previous_path, m->settings.bios_path);
    launcher_copy_text(m->settings.bios_path, sizeof m->settings.bios_path, candidate);
    m->bios_uncommitted = true;
    // The refresh empties bios_status and runs the check again, so the note is kept to fill the
    // line if that leaves no text.
    char kept[256];
    launcher_copy_text(kept, sizeof kept, note);
    launcher_model_refresh_bios_status(m);
    if (!m->bios_status[0]) set_status(m, kept);
}

// Moves the pending path into the settings but leaves it uncommitted, with the old path saved, so
// that lm_bios_kick_generate can still revert it when no build can start.
void launcher_model_bios_confirm_accept(LauncherModel* m) {
    if (!m || m->job_running) return;
    m->bios_confirm_open = false;
    launcher_copy_text(m->bios_previous_path, sizeof m->bios_previous_path, m->settings.bios_path);
    launcher_copy_text(m->settings.bios_path, sizeof m->settings.bios_path, m->bios_pending_path);
    m->bios_uncommitted = true;
    launcher_model_refresh_bios_status(m);
    lm_bios_kick_generate(m);
}

void launcher_model_bios_confirm_cancel(LauncherModel* m) {
    if (!m) return;
    m->bios_confirm_open = false;
    m->bios_pending_path[0] = 0;
    if (m->bios_build_from_setup) {
        m->bios_build_from_setup = false;
        m->setup_open = true;
    }
    // The note about the pending file is still in bios_status; the refresh puts back the verdict
    // on the stored path.
    launcher_model_refresh_bios_status(m);
}

// Picks the way to build the chosen BIOS in: the game's own BIOS job first, then a disc prepare if
// the toolchain is there. Where neither can start, the uncommitted path is reverted, except when
// setup is reopened at step 0 to get the toolchain.
void lm_bios_kick_generate(LauncherModel* m) {
    if (!m || m->job_running) return;
    if (!m->setup_enabled) {
        lm_bios_revert_uncommitted(m);
        m->bios_build_from_setup = false;
        return;
    }
    m->setup_open = false;
    m->bios_confirm_open = false;
    m->bios_play_prompt_open = false;
    if (has_bios_prepare(m) && m->settings.bios_path[0]) {
        launcher_model_begin_bios_prepare(m);
        return;
    }
    // The check can only switch toolchain_present on; a negative answer leaves the earlier finding
    // in place.
    if (m->toolchain_feature && m->toolchain_check && m->toolchain_check()) m->toolchain_present = true;
    if (m->toolchain_feature && !m->toolchain_present) {
        if (m->bios_build_from_setup || m->build_required) {
            m->setup_open = true;
            m->setup_step = 0;
            m->bios_build_from_setup = false;
        } else {
            m->bios_build_from_setup = false;
            lm_bios_revert_uncommitted(m);
        }
        return;
    }
    if (m->rom_set && m->rom_path[0] && has_disc_prepare(m)) {
        // The start persists the side files; the rebuild that follows a
        // prepared disc compiles the BIOS in.
        char path[kStoredPath];
        // A copy, because the callee also receives the model that owns rom_path and could change
        // it while reading its argument.
        launcher_copy_text(path, sizeof path, m->rom_path);
        launcher_model_start_prepare_disc(m, path);
        return;
    }
    lm_bios_revert_uncommitted(m);
    m->bios_build_from_setup = false;
    m->setup_open = true;
    m->setup_step = 1;
}

void lm_bios_revert_uncommitted(LauncherModel* m) {
    if (!m || !m->bios_uncommitted) return;
    // Has to come before commit_or_clear, which empties bios_previous_path.
    launcher_copy_text(m->settings.bios_path, sizeof m->settings.bios_path, m->bios_previous_path);
    commit_or_clear(m);
}

// Tells whether the BIOS is what stands in the way of play. It answers false while the ROM is
// unreadable or the disc rejected, since those problems come first, and false for an empty path.
bool launcher_model_bios_blocks_play(const LauncherModel* m) {
    if (!m || !m->bios_offered || m->job_running || !launcher_model_rom_readable(m)) return false;
    if (launcher_profile_disc_based(m->profile) && launcher_model_disc_rejected(m)) return false;
    if (!m->settings.bios_path[0]) return false;
    // A file that is ok but still needs a build passes launcher_model_can_launch and is held back
    // here. When the game supplies a label, a file that is merely not ok does not count.
    return m->bios_needs_build || (!m->bios_label && !m->bios_ok);
}

void launcher_model_bios_play_prompt(LauncherModel* m) {
    if (m) m->bios_play_prompt_open = true;
}

void launcher_model_bios_play_use_openbios(LauncherModel* m) {
    if (!m) return;
    m->bios_play_prompt_open = false;
    launcher_model_request_bios_path(m, "");
}

void launcher_model_bios_play_generate(LauncherModel* m) {
    if (!m || m->job_running) return;
    m->bios_play_prompt_open = false;
    lm_bios_kick_generate(m);
}

void launcher_model_bios_play_cancel(LauncherModel* m) {
    if (m) m->bios_play_prompt_open = false;
}

bool launcher_model_setup_media_confirm_only(const LauncherModel* m) {
    return m && m->setup_enabled && !m->build_required && has_disc_prepare(m);
}

bool launcher_model_setup_needs_bios_regen(const LauncherModel* m) {
    return m && m->setup_enabled && m->bios_offered && m->settings.bios_path[0] && m->bios_needs_build;
}

bool launcher_model_bios_prepare_available(const LauncherModel* m) {
    return m && m->setup_enabled && has_bios_prepare(m);
}

const char* launcher_model_bios_prepare_title(const LauncherModel* m) {
    return game_text_or(m ? m->bios_prepare_title : nullptr, "Prepare this BIOS");
}

const char* launcher_model_bios_prepare_note(const LauncherModel* m) {
    return game_text_or(m ? m->bios_prepare_note : nullptr,
                        "This BIOS is not part of the build yet. Preparing it compiles a backend from your own image "
                        "on this machine, once; no disc or rebuild is needed. Or switch back to OpenBIOS to play "
                        "now.");
}

const char* launcher_model_bios_prepare_button(const LauncherModel* m) {
    return game_text_or(m ? m->bios_prepare_button : nullptr, "Prepare BIOS");
}

// Null means either that no build is needed or that nothing blocks it, so
// launcher_model_can_start_bios_regen tests the need separately.
const char* launcher_model_setup_bios_regen_blocker(const LauncherModel* m) {
    if (!launcher_model_setup_needs_bios_regen(m)) return nullptr;
    if (m->job_running) return "Wait for the current job to finish";
    // The game's BIOS job works without a disc, so the disc conditions below do not apply to it.
    if (has_bios_prepare(m)) return nullptr;
    if (!has_disc_prepare(m)) return "Generate is unavailable (project/SDK not found)";
    if (!m->rom_path[0] || !launcher_model_rom_readable(m)) return "Select a disc image first";
    if (m->disc_count >= 2 && launcher_model_discs_ready_count(m) < m->disc_count)
        return "Locate every disc of the set first";
    if (launcher_profile_disc_based(m->profile) && launcher_model_disc_rejected(m)) return "Disc image not accepted";
    return nullptr;
}

bool launcher_model_can_start_bios_regen(const LauncherModel* m) {
    return launcher_model_setup_needs_bios_regen(m) && !launcher_model_setup_bios_regen_blocker(m);
}

void launcher_model_setup_start_bios_regen(LauncherModel* m) {
    if (!launcher_model_can_start_bios_regen(m)) return;
    // Set before the call, which closes setup and then reads this flag to decide whether to reopen
    // it for a missing toolchain.
    if (m->setup_open) m->bios_build_from_setup = true;
    lm_bios_kick_generate(m);
}

bool launcher_model_can_launch(const LauncherModel* m) {
    if (!m || !launcher_model_rom_readable(m)) return false;
    if (m->rom_patch_offered && m->settings.rom_patch_enabled && !m->settings.rom_patch_path[0]) return false;
    if (launcher_profile_disc_based(m->profile)) {
        if (launcher_model_disc_rejected(m)) return false;
    } else {
        // Hashes count only for profiles that are not disc based. Each kind the game supplies must
        // match; a kind it does not supply is skipped.
        if (m->has_crc32 && !m->crc32_ok) return false;
        if (m->sha256_count && !m->sha256_ok) return false;
        if (m->sha1_count && !m->sha1_ok) return false;
    }
    if (m->bios_offered && !m->bios_ok) return false;
    return !m->job_running;
}

bool launcher_model_can_finish_setup(const LauncherModel* m) {
    if (!m || m->job_running || !m->rom_set || !m->rom_path[0]) return false;
    if (m->bios_offered && !m->bios_ok) return false;
    if (m->disc_count >= 2 && launcher_model_discs_ready_count(m) < m->disc_count) return false;
    if (m->build_required && !m->build_done) return false;
    if (launcher_profile_disc_based(m->profile)) {
        if (launcher_model_disc_rejected(m)) return false;
        // Netplay adds a condition on the disc layout, so a disc can be good enough to launch and
        // still keep setup from finishing.
        if (m->netplay_available && !m->disc_identity.layout_ok) return false;
    }
    return true;
}

void launcher_model_finish_setup(LauncherModel* m) {
    if (!launcher_model_can_finish_setup(m)) return;
    lm_persist_setup_sidecars(m);
    m->setup_open = false;
    m->job_status[0] = 0;
    m->job_error[0] = 0;
}

bool launcher_model_netplay_disc_ok(const LauncherModel* m) {
    if (!m || !m->netplay_available) return false;
    if (!launcher_profile_disc_based(m->profile)) return true;
    return m->rom_set && m->disc_identity.verdict == 1 && m->disc_identity.layout_ok && m->disc_identity.disc_key[0];
}

// Writes the current picks to the side files and then tells the game. Paths come straight from the
// model, so it must be settled before the call.
void lm_persist_setup_sidecars(LauncherModel* m) {
    if (!m) return;
    const std::string rom = m->rom_path;
    const std::string bios = (m->bios_offered && m->settings.bios_path[0]) ? m->settings.bios_path : "";
    std::string disc = rom;
    const int discs = std::min(m->disc_count, kLauncherMaxDiscs);
    if (m->disc_count >= 2) {
        std::string joined;
        // The list, one path per line, replaces the single ROM path only if at least one disc can
        // be read and the text stays within 4159 bytes. Paths of 2000 and 2200 bytes make 4201
        // with the newline, so the ROM path is written instead of a cut list.
        bool exists = false, too_long = false;
        for (int i = 0; i < discs; ++i) {
            const char* p = launcher_model_disc_path(m, i);
            exists = exists || launcher_file_readable(p);
            if (i) joined += '\n';
            joined += p;
            if (joined.size() > 4159) too_long = true;
        }
        if (exists && !too_long) disc = joined;
    }
    // This switch stops the files only; the callbacks below still run. The same three files go to
    // each target folder, including that of the program to be relaunched, so it finds the picks
    // too.
    if (!m->no_side_files) {
        write_three(nullptr, rom.c_str(), disc.c_str(), bios.c_str());
        char folder[1024];
        if (launcher_exe_folder(folder, sizeof folder)) write_three(folder, rom.c_str(), disc.c_str(), bios.c_str());
        std::string relaunch_folder;
        if (m->relaunch_exe[0] && folder_of(m->relaunch_exe, &relaunch_folder))
            write_three(relaunch_folder.c_str(), rom.c_str(), disc.c_str(), bios.c_str());
    }
    // A set of discs goes to the disc callback alone. The plain callback serves as the fallback
    // when there are fewer than two discs or no disc callback.
    if (m->disc_count >= 2 && m->persist_disc_paths) {
        const char* paths[kLauncherMaxDiscs];
        for (int i = 0; i < discs; ++i) paths[i] = launcher_model_disc_path(m, i);
        m->persist_disc_paths(m->persist_user, paths, discs, bios.c_str());
    } else if (m->persist_paths) {
        m->persist_paths(m->persist_user, rom.c_str(), bios.c_str());
    }
}

// Switching the skip off takes effect at once; switching it on only opens a question, and
// launcher_model_skip_confirm makes the change.
void launcher_model_request_skip_toggle(LauncherModel* m) {
    if (!m) return;
    if (m->settings.skip_launcher)
        m->settings.skip_launcher = 0;
    else
        m->skip_confirm_open = true;
}

void launcher_model_skip_confirm(LauncherModel* m) {
    if (!m) return;
    m->settings.skip_launcher = 1;
    m->skip_confirm_open = false;
}

void launcher_model_skip_cancel(LauncherModel* m) {
    if (m) m->skip_confirm_open = false;
}
