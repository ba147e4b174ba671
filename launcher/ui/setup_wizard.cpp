// The first-run setup and the progress modal. The wording follows the
// console family of the game's platform name; the links of the toolchain
// and disc-dumping hints name their pages only, since this launcher opens
// nothing on the network.
#include "launcher/ui/setup_wizard.h"

#include <imgui.h>

#include <cctype>
#include <cfloat>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/i18n.h"
#include "launcher/model.h"
#include "launcher/paths.h"
#include "launcher/ui/file_browser.h"
#include "menu/launcher_theme.h"

namespace {

// Draws the setup and progress dialogs as ImGui popups, rebuilt from the LauncherModel on each
// frame. draw_setup_wizard_modal is the entry: it stores the theme in g_t, which the drawing
// helpers read, polls the running job, and then shows either the progress popup or the setup
// popup. The setup popup holds the file browser, the toolchain step or the media step, depending
// on the picker and setup_step. Clicks change model fields or call launcher_model functions, and
// the steps return true once a job is running so that the entry can swap popups. The text helpers
// at the top supply wording that depends on the console.
enum class Family { Generic, PlayStation, GameBoyAdvance, SuperNintendo };

// Only the characters of text are upper-cased, so word must be passed in capitals: "Gba" matches
// "GBA", but a word written "gba" would match nothing with letters in it. Each position of text is
// tried in turn, and the p[i] test stops the inner loop at the terminator. A null text counts as
// no match, which lets family_of pass an unset platform.
bool contains_ci(const char* text, const char* word) {
    if (!text) return false;
    const size_t n = std::strlen(word);
    for (const char* p = text; *p; ++p) {
        size_t i = 0;
        while (i < n && p[i] && std::toupper(static_cast<unsigned char>(p[i])) == word[i]) ++i;
        if (i == n) return true;
    }
    return false;
}

// The tests are substring matches made in order, and the first hit decides. "Sony PSX" gives
// PlayStation through its "PSX" part, while a null, empty or unlisted platform ends as Generic.
Family family_of(const LauncherModel* m) {
    const char* p = m->platform;
    if (contains_ci(p, "PLAYSTATION") || contains_ci(p, "PSX") || contains_ci(p, "PS1")) return Family::PlayStation;
    if (contains_ci(p, "GAME BOY ADVANCE") || contains_ci(p, "GBA")) return Family::GameBoyAdvance;
    if (contains_ci(p, "SUPER NINTENDO") || contains_ci(p, "SNES")) return Family::SuperNintendo;
    return Family::Generic;
}

ImVec4 col(const LauncherColor& c) { return ImVec4(c.r, c.g, c.b, c.a); }

// Set by draw_setup_wizard_modal before anything is drawn. The helpers below dereference it
// without a null check, so they must not be called before that assignment.
const LauncherTheme* g_t = nullptr;

const char* tr(const char* text) { return launcher_i18n_text(text); }
// Falls back when the title is null or empty, so the result can go straight into a %s of the
// messages below. noun_of does the same with "ROM".
const char* title_of(const LauncherModel* m) { return (m->title && m->title[0]) ? m->title : "this game"; }
const char* noun_of(const LauncherModel* m) { return (m->media_noun && m->media_noun[0]) ? m->media_noun : "ROM"; }

void space(float h) { ImGui::Dummy(ImVec2(0, h)); }
// The text goes through "%s" because it may be a status or error message or hold a path, and a
// percent sign in it must not be read as a format.
void wrapped(const LauncherColor& c, const char* text) {
    ImGui::PushStyleColor(ImGuiCol_Text, col(c));
    ImGui::TextWrapped("%s", text);
    ImGui::PopStyleColor();
}
void muted_wrapped(const char* text) { wrapped(g_t->text_dim, text); }
void heading(const char* text) { ImGui::TextColored(col(g_t->accent), "%s", text); }

// A link whose page this launcher does not open: its name and why.
void setup_url_link(const char* label) {
    ImGui::TextColored(col(g_t->text_dim), "%s %s", tr(label), tr("(not available offline)"));
}

// Ends with SameLine, so the caller has to draw another item straight after it; here that is
// path_or_none, which puts the path beside the badge.
void badge(bool ok) {
    ImGui::TextColored(col(ok ? g_t->good : g_t->bad), "%s", ok ? "OK" : tr("Needed"));
    ImGui::SameLine();
}

// The path cut from the front with a leading ellipsis until it fits.
void path_or_none(const char* path, float width, const char* none) {
    if (!path || !path[0]) {
        ImGui::TextColored(col(g_t->text_dim), "%s", tr(none));
        return;
    }
    std::string shown = path;
    // Each pass drops one more leading character and measures again, so "/a/game.cue" becomes
    // "…a/game.cue", then "…/game.cue", until it fits the width. The end of the path stays because
    // it holds the file name. The loop stops before the cut reaches the terminator, so at least
    // the last character remains however narrow the width.
    for (size_t cut = 1; ImGui::CalcTextSize(shown.c_str()).x > width && cut < std::strlen(path); ++cut) {
        // Bytes of the form 10xxxxxx continue a UTF-8 character. Cutting there would leave a
        // broken character after the ellipsis, so the loop moves on to the next start byte.
        if ((static_cast<unsigned char>(path[cut]) & 0xC0) == 0x80) continue;
        shown = std::string("\u2026") + (path + cut);
    }
    ImGui::TextColored(col(g_t->text), "%s", shown.c_str());
}

// Must be called directly after the item it describes, since IsItemHovered looks at the last item
// drawn. By default it also answers for disabled buttons, which ImGui otherwise reports as not
// hovered; that is how a greyed button can explain itself. Null or empty text shows nothing.
void tooltip(const char* text, bool when_disabled = true) {
    if (text && text[0] && ImGui::IsItemHovered(when_disabled ? ImGuiHoveredFlags_AllowWhenDisabled : 0))
        ImGui::SetTooltip("%s", tr(text));
}

// Both messages can show at once, the status above the error. The closing gap is added even when
// both are empty, so the button row keeps its distance from the content above.
void status_lines(const LauncherModel* m) {
    if (m->job_status[0]) {
        space(8);
        wrapped(g_t->good, m->job_status);
    }
    if (m->job_error[0]) {
        space(6);
        wrapped(g_t->bad, m->job_error);
    }
    space(14);
}

// Skipping hides the offer without clearing toolchain_update_available, so resetting
// toolchain_update_skipped, as the Back button of the media step does, brings the offer back.
bool toolchain_update_offered(const LauncherModel* m) {
    return m->toolchain_present && m->toolchain_update_available && !m->toolchain_update_skipped;
}

// Returns true when a job started (the caller leaves the popup).
bool draw_toolchain_step(LauncherModel* m) {
    // Read once at the top so that the heading, texts and buttons of this frame agree, even if the
    // Skip button changes the flag near the end.
    const bool update = toolchain_update_offered(m);
    char buf[512];
    heading(tr(update ? "Toolchain update" : "Build tools"));
    std::snprintf(buf, sizeof buf,
                  tr(update ? "%s found a newer portable cmake/clang pack. Update now (recommended), keep your current "
                              "install for this session, or install from an offline zip."
                            : "%s builds game sources on your machine. Install the portable cmake/clang pack "
                              "(cmake-clang-v1), or provide a matching zip for offline setup."),
                  title_of(m));
    muted_wrapped(buf);
    space(10);
    ImGui::TextUnformatted(tr("1. Portable toolchain"));
    muted_wrapped(tr("Automatic download pulls the latest cmake-clang-v1 release and caches it for reuse across "
                     "titles (no per-game version pin). Uncheck to browse a local zip instead (for offline machines, "
                     "grab a release asset from the repo below)."));
    // An update offer shows the line even when neither version is known. A missing version appears
    // as a dash, so an installed "1.2" with no known latest reads "Installed: 1.2   Latest: —".
    if (update || m->toolchain_installed_version[0] || m->toolchain_latest_version[0]) {
        space(4);
        std::snprintf(buf, sizeof buf, tr("Installed: %s   Latest: %s"),
                      m->toolchain_installed_version[0] ? m->toolchain_installed_version : "\u2014",
                      m->toolchain_latest_version[0] ? m->toolchain_latest_version : "\u2014");
        ImGui::TextColored(col(update ? g_t->bad : g_t->good), "%s", buf);
    }
    space(4);
    ImGui::TextColored(col(g_t->text_dim), "%s", tr("Source / manual download:"));
    ImGui::SameLine();
    setup_url_link("Toolchain source repository");
    space(6);
    bool automatic = m->toolchain_auto_download;
    if (ImGui::Checkbox(tr(update ? "Download toolchain update##tc" : "Download latest portable toolchain##tc"),
                        &automatic)) {
        m->toolchain_auto_download = automatic;
        // Switching to the automatic download drops the old error, which may concern the zip route
        // just left. Unticking the box keeps the message.
        if (automatic) m->job_error[0] = 0;
    }
    if (!m->toolchain_auto_download) {
        space(8);
        ImGui::TextUnformatted(tr("Toolchain zip"));
        muted_wrapped(tr("Choose a cmake-clang-v1-*.zip release archive of the toolchain repository, copied to this "
                         "machine beforehand."));
        setup_url_link("Open tamberl-toolchains releases");
        space(4);
        badge(m->toolchain_zip_path[0] != 0);
        path_or_none(m->toolchain_zip_path, 320, "(none selected)");
        ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(12, 6));
        if (ImGui::Button(tr("Browse zip…##tc"), ImVec2(128, 32))) {
            PickRequest r;
            r.title = "Select cmake-clang-v1 toolchain zip";
            r.patterns = {"*.zip"};
            r.filter = "Toolchain zip archives";
            if (m->toolchain_zip_path[0]) r.start_path = m->toolchain_zip_path;
            r.embedded = true;
            // The callback is stored in the request and may run after this function has returned,
            // so it captures the model pointer by value and no locals. A null path leaves the
            // earlier zip selection and any error as they were.
            r.on_pick = [m](const char* path) {
                if (!path) return;
                launcher_copy_text(m->toolchain_zip_path, sizeof m->toolchain_zip_path, path);
                m->job_error[0] = 0;
            };
            ui_pick(m, std::move(r));
        }
        ImGui::PopStyleVar();
    }
    status_lines(m);
    // The same check drives the disabled state and the tooltip below, so the button cannot be
    // clicked while the model refuses to advance.
    const bool can = launcher_model_can_advance_toolchain(m);
    ImGui::BeginDisabled(!can);
    const bool next = ImGui::Button(tr(update ? "Update##tc_next" : "Next##tc_next"), ImVec2(140, 34));
    ImGui::EndDisabled();
    if (!can) tooltip("Enable automatic download or select a toolchain zip");
    if (next) {
        launcher_model_start_ensure_toolchain(m);
        // A start request does not have to end in a running job. Only a running one makes the
        // caller close the popup; otherwise drawing goes on here, and the step stays open for
        // another try.
        if (m->job_running) return true;
    }
    if (update) {
        ImGui::SameLine();
        if (ImGui::Button(tr("Skip for now##tc_skip"), ImVec2(140, 34))) launcher_model_skip_toolchain_update(m);
        tooltip("Keep the installed toolchain for this session.", false);
    }
    ImGui::SameLine();
    if (ImGui::Button(tr("Quit"), ImVec2(100, 34))) m->action = LAUNCHER_ACTION_QUIT;
    return false;
}

// The result is used as a printf format with the title first and the noun second, so each text,
// and its translation, must keep two %s in that order. A PlayStation or Game Boy Advance game that
// offers no BIOS breaks out of the switch and gets the general one-file text.
const char* setup_required_text(Family f, bool bios) {
    switch (f) {
    case Family::PlayStation:
        if (bios) return "%s needs a %s to launch. You must legally own the dumps.";
        break;
    case Family::GameBoyAdvance:
        if (bios)
            return "%s needs a Game Boy Advance BIOS dump and a playable %s before you can launch. Pick both below "
                   "(you must legally own these dumps).";
        break;
    case Family::SuperNintendo:
        return "%s needs a playable Super Nintendo %s before you can launch. Pick your file below (you must legally "
               "own this dump).";
    default:
        break;
    }
    return bios ? "%s needs a BIOS image and a playable %s before you can launch. Pick both below (you must legally "
                  "own these dumps)."
                : "%s needs a playable %s before you can launch. Pick your file below (you must legally own this "
                  "dump).";
}

// An empty bios_path is a real choice for PlayStation: it stands for the bundled OpenBIOS and is
// shown by that name. For the other families an empty path reads as nothing selected.
void draw_bios_row(LauncherModel* m, Family f) {
    const bool ps = f == Family::PlayStation;
    ImGui::TextUnformatted(tr(f == Family::GameBoyAdvance ? "1. GBA BIOS (required)"
                              : ps                        ? "1. PlayStation BIOS (optional)"
                                                          : "1. BIOS"));
    muted_wrapped(tr(ps ? "Optional — OpenBIOS is used unless you browse for a retail dump (exactly 512 KB)."
                     : f == Family::GameBoyAdvance
                         ? "Select gba_bios.bin (16 KB), dumped from your own Game Boy Advance; setup packages do "
                           "not ship a redistributable one."
                         : "Browse for a BIOS image required by this console."));
    badge(m->bios_ok);
    path_or_none(m->settings.bios_path, 300, ps ? "OpenBIOS" : "(none selected)");
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(12, 6));
    if (ImGui::Button(tr("Browse BIOS##setup"), ImVec2(120, 32)))
        request_bios_picker(m,
                            f == Family::GameBoyAdvance ? "Select GBA BIOS (gba_bios.bin)"
                            : ps                        ? "Select PlayStation BIOS (SCPH1001.BIN)"
                                                        : "Select BIOS file",
                            true);
    ImGui::PopStyleVar();
    if (ps) {
        ImGui::SameLine();
        const bool none = !m->settings.bios_path[0];
        // The button asks for the empty path, so it is disabled when the path is empty already.
        // The same flag picks the tooltip, which therefore shows in both states.
        ImGui::BeginDisabled(none);
        if (ImGui::Button(tr("Use OpenBIOS##setup"), ImVec2(128, 32))) launcher_model_request_bios_path(m, "");
        ImGui::EndDisabled();
        tooltip(none ? "OpenBIOS is already selected." : "Switch to bundled OpenBIOS (no rebuild).");
    }
    if (m->bios_status[0])
        wrapped((m->bios_optional || m->bios_needs_build) ? g_t->bad : g_t->text_dim, m->bios_status);
    space(12);
}

const char* media_hint(Family f) {
    switch (f) {
    case Family::GameBoyAdvance: return "Select your verified Game Boy Advance ROM (.gba).";
    case Family::SuperNintendo: return "Select your Super Nintendo ROM (.sfc / .smc).";
    case Family::PlayStation:
        return "Use a .cue sheet with all of its .bin tracks, a .chd compressed dump, or an official .car "
               "re-release image. Check that every track the game needs is there: a lone .bin or .iso of one track "
               "cannot be turned into a multitrack disc.";
    default: return "Select your game ROM file.";
    }
}

// Returns true when a job started.
bool draw_media_step(LauncherModel* m) {
    const Family f = family_of(m);
    const bool bios = m->bios_offered;
    const bool ps = f == Family::PlayStation;
    // These flags shape the whole step. Regeneration takes precedence over the confirm wording in
    // the heading, and confirm_only removes the disc preparation section, since that build is
    // already there and needs just its files named again.
    const bool confirm_only = launcher_model_setup_media_confirm_only(m);
    const bool regen = launcher_model_setup_needs_bios_regen(m);
    const bool disc_prepare = (m->prepare_disc || m->prepare_disc_progress) && !confirm_only;
    char buf[640];

    if (regen) {
        if (m->prepare_bios) {
            heading(launcher_model_bios_prepare_title(m));
            muted_wrapped(launcher_model_bios_prepare_note(m));
        } else {
            heading(tr("Rebuild required for this BIOS"));
            std::snprintf(buf, sizeof buf,
                          tr("%s was built against a different BIOS. Keep your selection below and choose Generate & "
                             "rebuild to compile this one in (you need a disc image for that), or switch back to "
                             "OpenBIOS to play now."),
                          title_of(m));
            muted_wrapped(buf);
        }
    } else if (confirm_only) {
        std::snprintf(buf, sizeof buf, bios ? tr("Confirm BIOS and %s") : tr("Confirm %s"), noun_of(m));
        heading(buf);
        if (ps && bios)
            std::snprintf(buf, sizeof buf,
                          tr("This build is already generated. Select a PlayStation BIOS (or keep OpenBIOS) and a "
                             "Redump-style .cue with sibling .bin tracks so %s can launch. Your previous disc/BIOS "
                             "picks were cleared from settings."),
                          title_of(m));
        else
            std::snprintf(buf, sizeof buf,
                          bios ? tr("This build is already ready. Confirm a BIOS image and a playable %s below — "
                                    "previous picks were cleared from settings.")
                               : tr("This build is already ready. Confirm a playable %s below — the previous pick "
                                    "was cleared from settings."),
                          noun_of(m));
        muted_wrapped(buf);
    } else {
        heading(tr("Setup required"));
        std::snprintf(buf, sizeof buf, tr(setup_required_text(f, bios)), title_of(m), noun_of(m));
        muted_wrapped(buf);
    }
    space(10);
    if (bios) draw_bios_row(m, f);

    // The numbers follow the rows really drawn: with a BIOS row above, the image is step 2 and the
    // disc preparation step 3; without one they are 1 and 2.
    const char* number = bios ? "2" : "1";
    std::snprintf(buf, sizeof buf, tr("%s. %s image"), number, noun_of(m));
    ImGui::TextUnformatted(buf);
    muted_wrapped(tr(media_hint(f)));
    if (ps) setup_url_link("Disc-dumping tool project page");
    // Readability is tested first, and the disc check is reached only for a selected, readable
    // file of a disc-based profile. For other profiles a readable file is enough for the OK badge.
    bool ok = m->rom_set && launcher_model_rom_readable(m);
    if (ok && launcher_profile_disc_based(m->profile)) ok = !launcher_model_disc_rejected(m);
    badge(ok);
    path_or_none(m->rom_set ? m->rom_path : nullptr, 360, "(none selected)");
    std::snprintf(buf, sizeof buf, tr("Browse %s##setup"), noun_of(m));
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(12, 6));
    if (ImGui::Button(buf, ImVec2(128, 32))) {
        char title[128];
        std::snprintf(title, sizeof title, ps ? "Select %s (.cue/.bin/.car/.chd)" : "Select %s", noun_of(m));
        // Patterns, count and filter all switch on this one flag, so a list is never paired with
        // the count of another. The game's own list wins when it has entries; otherwise the
        // profile's is used, or null and 0 when there is no profile.
        const bool own = m->rom_patterns && m->rom_pattern_count > 0;
        const LauncherSystemProfile* p = m->profile;
        request_rom_picker(m, title, own ? m->rom_patterns : (p ? p->profile_rom_patterns : nullptr),
                           own ? m->rom_pattern_count : (p ? p->profile_rom_pattern_count : 0),
                           own ? m->rom_filter : (p ? p->profile_rom_filter : nullptr), true);
    }
    ImGui::PopStyleVar();
    if (ps && m->rom_set) {
        // Looks at the last extension only, so "game.track1.bin" gives ".bin" and shows the hint.
        // It is advice: the selection stays as it is and nothing is blocked.
        const char* dot = std::strrchr(m->rom_path, '.');
        if (dot && (lps_streq_ci(dot, ".bin") || lps_streq_ci(dot, ".img"))) {
            std::snprintf(buf, sizeof buf,
                          tr("You picked a track image (%s). Prefer the matching .cue in the same folder so "
                             "multitrack discs are handled correctly."),
                          dot);
            wrapped(g_t->bad, buf);
        }
    }

    if (disc_prepare) {
        space(12);
        const char* step = bios ? "3" : "2";
        const bool game_heading = m->generate_step_heading && m->generate_step_heading[0];
        std::snprintf(buf, sizeof buf, "%s. %s", step,
                      game_heading ? m->generate_step_heading
                                   : tr(ps ? "Generate from disc" : "Convert raw dump (optional)"));
        ImGui::TextUnformatted(buf);
        muted_wrapped((m->generate_step_note && m->generate_step_note[0])
                          ? m->generate_step_note
                          : tr(ps ? "Uses the selected disc image (.cue + track .bin files, or a single-file "
                                    ".bin/.car) with the local SDK, then verifies digests against the game identity. "
                                    "Always point Generate at the .cue when one exists."
                                  : "If your disc image is a raw dump that this game cannot boot directly, convert it "
                                    "here. Output is written next to the game."));
        // The label is chosen in order: the game's own button text, then the rebuild wording when
        // both chain_rebuild and rebuild are set, then the wording for the console.
        const char* label = (m->generate_step_button && m->generate_step_button[0]) ? m->generate_step_button
                            : (m->chain_rebuild && m->rebuild)                    ? tr("Generate & rebuild…")
                            : ps                                                  ? tr("Prepare disc…")
                                                                                  : tr("Convert raw dump…");
        // There are two ways to the same job. With prepare_selected_file the image chosen above is
        // converted, so the button waits until it is readable. Otherwise the button opens a
        // separate picker, and the job starts from its callback with the picked path, leaving
        // rom_path out of it.
        if (m->prepare_selected_file) {
            const bool can = launcher_model_rom_readable(m);
            ImGui::BeginDisabled(!can);
            const bool clicked = ImGui::Button(label, ImVec2(240, 32));
            ImGui::EndDisabled();
            if (!can) {
                std::snprintf(buf, sizeof buf, tr("Select a verified %s first"), noun_of(m));
                tooltip(buf);
            }
            if (clicked) {
                char path[512];
                // The path is handed over as a local copy, so the argument does not point into the
                // model that the same call receives and may change.
                launcher_copy_text(path, sizeof path, m->rom_path);
                launcher_model_start_prepare_disc(m, path);
            }
        } else if (ImGui::Button(label, ImVec2(240, 32))) {
            PickRequest r;
            r.title = ps ? "Select disc (.cue/.bin/.car)" : "Select raw disc dump to convert";
            r.patterns = ps ? std::vector<std::string>{"*.cue", "*.bin", "*.car"}
                            : std::vector<std::string>{"*.cue", "*.iso", "*.bin", "*.img", "*.car", "*.chd", "*.*"};
            r.filter = ps ? "PlayStation disc (.cue/.bin/.car)" : "Disc dump";
            r.embedded = true;
            r.on_pick = [m](const char* path) {
                if (path) launcher_model_start_prepare_disc(m, path);
            };
            ui_pick(m, std::move(r));
        }
        // Covers both branches above: a job that is running by now makes the caller replace this
        // popup with the progress one.
        if (m->job_running) return true;
    }

    status_lines(m);
    if (m->toolchain_feature) {
        if (ImGui::Button(tr("Back"), ImVec2(100, 34))) {
            // Going back clears the skip as well, so a toolchain update that was put off is
            // offered again, and both messages go because they belong to the step being left.
            m->setup_step = 0;
            m->toolchain_update_skipped = false;
            m->job_error[0] = m->job_status[0] = 0;
        }
        ImGui::SameLine();
    }
    // The footer has three forms, tested in this order: rebuild for a changed BIOS, a build that
    // is still required, and the normal continue button. When the disc preparation section is
    // shown, its own button starts the work, so the rebuild form is passed over.
    if (regen && !disc_prepare) {
        // Null means the rebuild may start; otherwise the text is the reason it may not. One value
        // thus both disables the button and fills its tooltip, and tooltip ignores the null.
        const char* blocker = launcher_model_setup_bios_regen_blocker(m);
        ImGui::BeginDisabled(blocker != nullptr);
        const bool go = ImGui::Button(m->prepare_bios ? launcher_model_bios_prepare_button(m) : tr("Generate & rebuild"),
                                      ImVec2(220, 34));
        ImGui::EndDisabled();
        tooltip(blocker);
        if (go) {
            launcher_model_setup_start_bios_regen(m);
            if (m->job_running) return true;
        }
        ImGui::SameLine();
        if (ImGui::Button(tr("Use OpenBIOS"), ImVec2(130, 34))) launcher_model_request_bios_path(m, "");
        tooltip("Play now with the bundled OpenBIOS (no rebuild).", false);
        ImGui::SameLine();
    } else if (m->build_required) {
        // This form has no continue button: setup finishes by itself on the first frame the model
        // allows it. The action test keeps it from finishing again once a relaunch has been
        // requested.
        if (launcher_model_can_finish_setup(m) && m->action != LAUNCHER_ACTION_RELAUNCH) {
            launcher_model_finish_setup(m);
            ImGui::CloseCurrentPopup();
        }
    } else {
        if (confirm_only)
            std::snprintf(buf, 64, bios ? tr("Confirm BIOS and %s") : tr("Confirm %s"), noun_of(m));
        else
            launcher_copy_text(buf, sizeof buf, tr("Continue to launcher"));
        const bool can = launcher_model_can_finish_setup(m);
        ImGui::BeginDisabled(!can);
        const bool finish = ImGui::Button(buf, ImVec2(220, 34));
        ImGui::EndDisabled();
        if (!can && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
            // The first cause that applies is the one shown, so a missing file is named before any
            // BIOS or disc trouble. If none of these cases matches, why stays empty and no tooltip
            // appears. The texts are translated here, which is why they go to SetTooltip directly
            // instead of through tooltip.
            char why[160] = "";
            if (!launcher_model_rom_readable(m))
                std::snprintf(why, sizeof why, tr("Select a %s first"), noun_of(m));
            else if (m->job_running)
                launcher_copy_text(why, sizeof why, tr("Wait for the current job to finish"));
            else if (bios && m->bios_needs_build)
                launcher_copy_text(why, sizeof why,
                                   tr(m->prepare_bios ? "Prepare this BIOS first, or switch to OpenBIOS"
                                                      : "Generate & rebuild with this BIOS first, or switch to OpenBIOS"));
            else if (bios && !m->bios_ok)
                launcher_copy_text(why, sizeof why, tr("BIOS check required"));
            else if (m->netplay_available && launcher_profile_disc_based(m->profile) && !m->disc_identity.layout_ok)
                launcher_copy_text(why, sizeof why, tr("Disc mount / track layout not accepted"));
            if (why[0]) ImGui::SetTooltip("%s", why);
        }
        if (finish) {
            launcher_model_finish_setup(m);
            ImGui::CloseCurrentPopup();
        }
        ImGui::SameLine();
    }
    if (ImGui::Button(tr("Quit"), ImVec2(100, 34))) m->action = LAUNCHER_ACTION_QUIT;
    return false;
}

// The match is case-sensitive and on the English wording: "WARNING" must open the line, while the
// other two phrases may stand anywhere in it. A status written differently is drawn in the accent
// colour.
bool is_warning(const char* s) {
    return std::strncmp(s, "WARNING", 7) == 0 || std::strstr(s, "Do not close") || std::strstr(s, "DO NOT");
}

void draw_setup_progress_modal(LauncherModel* m) {
    const char* id = "Setup progress";
    if (!ImGui::IsPopupOpen(id)) ImGui::OpenPopup(id);
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(ImVec2(vp->Pos.x + vp->Size.x / 2, vp->Pos.y + vp->Size.y / 2), ImGuiCond_Always,
                            ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(ImVec2(480, 0), ImGuiCond_Always);
    // EndPopup belongs only to a BeginPopupModal that returned true, so the early return must come
    // without it.
    if (!ImGui::BeginPopupModal(id, nullptr,
                                ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse))
        return;
    heading(m->job_title[0]                                           ? m->job_title
            : (m->generate_step_button && m->generate_step_button[0]) ? m->generate_step_button
                                                                      : tr("Setup"));
    char buf[320];
    std::snprintf(buf, sizeof buf, tr("Please wait — %s is working. Do not close this window."), title_of(m));
    muted_wrapped(buf);
    space(14);

    const char* line = m->job_status[0] ? m->job_status : tr("Working…");
    const float wrap = ImGui::GetContentRegionAvail().x;
    const float line_h = ImGui::GetTextLineHeight();
    // Room for two lines plus one pixel of slack against rounding. With a line height of 16 the
    // limit is 33: two lines measure 32 and fit, three measure 48 and do not.
    const float limit = 2 * line_h + 1;
    auto height = [&](const std::string& s) { return ImGui::CalcTextSize(s.c_str(), nullptr, false, wrap).y; };
    std::string shown = line;
    if (height(shown) > limit) {
        const std::string full = line;
        // Each candidate is measured with the ellipsis attached, because the added character can
        // itself push the text onto a third line.
        const size_t n = setup_status_fit_length(
            full.c_str(), full.size(), [&](size_t k) { return height(full.substr(0, k) + "\u2026") <= limit; });
        shown = full.substr(0, n) + "\u2026";
    }
    const float top = ImGui::GetCursorPosY();
    // The colour is decided from the full status, not the shortened one, so a warning phrase that
    // was cut away still turns the line red.
    wrapped(is_warning(line) ? g_t->bad : g_t->accent, shown.c_str());
    // Moves the cursor to where two lines would end, whatever was drawn. Without this the bar
    // would jump up and down as the status changes between one line and two.
    ImGui::SetCursorPosY(top + 2 * line_h + ImGui::GetStyle().ItemSpacing.y);

    space(8);
    // A negative job_progress means no known fraction, and job_anim is shown in its place. The
    // empty overlay string suppresses the percentage ImGui would otherwise print on the bar.
    ImGui::ProgressBar(m->job_progress >= 0 ? m->job_progress : m->job_anim, ImVec2(-1, 14), "");
    if (m->job_error[0]) {
        space(8);
        wrapped(g_t->bad, m->job_error);
    }
    ImGui::EndPopup();
}

}  // namespace

// Finds the longest prefix that fits by binary search over whole-character cuts. fits must be
// monotonic: once a length fails, the longer ones must fail too. For "a…b", five bytes long, the
// cuts are 0, 1, 4 and 5; if at most 4 bytes fit, the search tries 4, then 5, and returns 4. Cut 0
// is never tested, so for valid UTF-8 a result of 0 can mean that nothing fits.
size_t setup_status_fit_length(const char* text, size_t length, const std::function<bool(size_t)>& fits) {
    // The cut points: every byte that does not continue a UTF-8 sequence,
    // and the end.
    std::vector<size_t> cuts;
    // The end is added without reading text[length], so the text needs no terminator, and an empty
    // text still yields the single cut 0.
    for (size_t i = 0; i <= length; ++i)
        if (i == length || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) cuts.push_back(i);
    size_t lo = 0, hi = cuts.size() - 1;  // cuts[lo] fits, or is 0
    while (lo < hi) {
        // Rounding up is needed for the loop to end. With lo 0 and hi 1, rounding down would give
        // mid 0, and a fitting cut would set lo to 0 again without end. It also keeps mid at 1 or
        // more, so hi cannot wrap below zero.
        const size_t mid = (lo + hi + 1) / 2;
        if (fits(cuts[mid]))
            lo = mid;
        else
            hi = mid - 1;
    }
    return cuts[lo];
}

void draw_setup_wizard_modal(LauncherModel* m, const LauncherTheme* theme, void (*draw_embedded_browser)()) {
    if (!m || !theme || !m->setup_enabled || !(m->setup_open || m->job_running)) return;
    g_t = theme;
    // Polled before job_running is read, so a job that ends in this poll is no longer treated as
    // running in the same frame.
    launcher_model_poll_prepare_disc(m);
    if (m->job_running) {
        draw_setup_progress_modal(m);
        return;
    }
    const char* id = "First-run setup";
    if (!ImGui::IsPopupOpen(id)) ImGui::OpenPopup(id);
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    // While the picker is open in embedded mode, the browser takes the place of the step inside
    // this same popup, which is widened from 640 to 720 for it. Without a browser callback the
    // current step is drawn at the wider size.
    const bool browsing = g_picker.open && g_picker.embedded;
    ImGui::SetNextWindowPos(ImVec2(vp->Pos.x + vp->Size.x / 2, vp->Pos.y + vp->Size.y / 2), ImGuiCond_Always,
                            ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(ImVec2(browsing ? 720.0f : 640.0f, 0), ImGuiCond_Always);
    // The window height follows its content, so this bounds it to 92 percent of the work area;
    // longer content scrolls inside the popup.
    ImGui::SetNextWindowSizeConstraints(ImVec2(520, 0), ImVec2(FLT_MAX, vp->WorkSize.y * 0.92f));
    if (!ImGui::BeginPopupModal(id, nullptr, ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize)) return;
    bool started = false;
    if (browsing && draw_embedded_browser) {
        draw_embedded_browser();
    } else if (m->toolchain_feature && m->setup_step == 0) {
        started = draw_toolchain_step(m);
    } else {
        started = draw_media_step(m);
    }
    if (started) {
        // The setup popup is closed and ended before the progress popup is drawn, so the second is
        // opened beside it and not nested inside. Drawing it in the same frame avoids a frame with
        // no dialog content.
        ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
        draw_setup_progress_modal(m);
        return;
    }
    ImGui::EndPopup();
}
