/*
 * Draws the launcher's mod page afresh each frame: an optional ROM patch block, the packages that
 * failed to load, then a list of features or packages with a detail pane beside it. Records are
 * fetched through the model's callback table into local structs, and edits go back through the
 * same table; a refused edit goes to mod_note_error. The option editors serve both packages and
 * features, because an OptionSource hides which of the two is being edited. Text being typed,
 * integer edits and the pending removal outlive a frame in file-level variables, which
 * mods_page_reset clears. The public drawing functions that take a theme store it before they call
 * the helpers, which read it unchecked.
 */
#include "launcher/ui/mods_page.h"

#include <SDL_misc.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "launcher/i18n.h"
#include "launcher/mod_filters.h"
#include "launcher/mod_rules.h"
#include "launcher/model.h"
#include "launcher/paths.h"
#include "launcher/ui/controller_view.h"
#include "launcher/ui/file_browser.h"
#include "launcher/ui/launcher_imgui.h"
#include "menu/imgui_shim.h"
#include "menu/launcher_theme.h"

namespace {

// Must be set before muted, link or draw_options runs, since they dereference it without a null
// check.
const LauncherTheme* s_th = nullptr;

ImVec4 col(const LauncherColor& c) { return ImVec4(c.r, c.g, c.b, c.a); }
const char* tr(const char* text) { return launcher_i18n_text(text); }

// Package text reaches this, so it is printed unformatted: a percent sign in a name stays a
// percent sign.
void colored(const LauncherColor& c, const char* text) {
    ImGui::PushStyleColor(ImGuiCol_Text, col(c));
    ImGui::TextUnformatted(text);
    ImGui::PopStyleColor();
}
// TextWrapped takes a format string, so the text is passed as an argument to "%s" and not as the
// format itself.
void colored_wrapped(const LauncherColor& c, const char* text) {
    ImGui::PushStyleColor(ImGuiCol_Text, col(c));
    ImGui::TextWrapped("%s", text);
    ImGui::PopStyleColor();
}
void muted(const char* text) { colored(s_th->text_dim, text); }
// Applies to the item submitted just before the call, because IsItemHovered asks about the last
// item. Another widget drawn in between would take over the tooltip. Null or empty text shows
// nothing.
void wrapped_tooltip(const char* text, float width) {
    if (!text || !text[0] || !ImGui::IsItemHovered()) return;
    ImGui::BeginTooltip();
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + width);
    ImGui::TextUnformatted(text);
    ImGui::PopTextWrapPos();
    ImGui::EndTooltip();
}

// SDL_OpenURL returns 0 on success, hence the comparison.
bool desktop_opener(const char* url) { return SDL_OpenURL(url) == 0; }
// Not null at any time: the setter puts desktop_opener in place of a null argument, so
// mods_page_open_link can call it unchecked.
ModLinkOpener s_opener = desktop_opener;

// A link labelled `label` that opens `url`.
void link(const char* label, const char* url) {
    // The URL goes on the ID stack so that two links with the same label but different targets
    // remain separate widgets.
    ImGui::PushID(url);
    if (imgui_shim::text_link(label, ImGui::GetColorU32(col(s_th->accent2)))) mods_page_open_link(url);
    ImGui::PopID();
    // Shows the full target on hover, since the label may say something else.
    wrapped_tooltip(url, 420);
}

// Draws nothing without a URL; a URL without a label is shown as "Project page".
void source_line(const char* label, const char* url) {
    if (!url[0]) return;
    muted(tr("Source: "));
    ImGui::SameLine(0, 0);
    link(label[0] ? label : tr("Project page"), url);
}

// ---- Option editors ----

// The shared text buffer and the field that holds it.
char s_text_buffer[128];
// The ImGui ID of the text field being edited, 0 when there is none. A field takes ownership when
// it is activated and gives it up when it is deactivated.
ImGuiID s_text_owner = 0;

// The working number of one integer field, kept between frames so that typing and stepping have
// somewhere to live. loaded_from is the stored text the number came from; when the stored text
// differs from it, the number is parsed again.
struct IntegerEdit {
    bool loaded = false;
    int64_t value = 0;
    std::string loaded_from;
};
// Keyed by the ID of the "##integer" field, which depends on the IDs pushed around it. Entries
// stay until mods_page_reset.
std::unordered_map<ImGuiID, IntegerEdit> s_integer_edits;

void editor_tooltip(const PlinthLauncherCModOption& o) { wrapped_tooltip(o.description, 420); }

// Puts the label on the left and the editor at x 260, 230 wide. The width applies to the next item
// only, so the editor has to follow directly.
void editor_label(const PlinthLauncherCModOption& o) {
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(o.label);
    ImGui::SameLine(260);
    ImGui::SetNextItemWidth(230);
}

using ChoiceFetch = std::function<bool(int index, PlinthLauncherCModChoice* out)>;

// Returns true only in the frame in which an entry is picked, and writes out only then. out must
// hold 128 bytes.
bool draw_choice_option(const PlinthLauncherCModOption& o, const ChoiceFetch& fetch, char* out) {
    editor_label(o);
    // All choices are collected before the combo opens, because the closed combo already needs the
    // label that belongs to the stored value.
    std::vector<PlinthLauncherCModChoice> choices;
    for (int i = 0; i < o.choice_count; ++i) {
        PlinthLauncherCModChoice c;
        if (fetch(i, &c)) choices.push_back(c);
    }
    // A stored value that matches no choice is shown as it is, so the user still sees what is set.
    const char* preview = o.value;
    for (const PlinthLauncherCModChoice& c : choices)
        if (std::strcmp(c.value, o.value) == 0) preview = c.label[0] ? c.label : c.value;
    bool changed = false;
    if (ImGui::BeginCombo("##choice", preview)) {
        for (size_t i = 0; i < choices.size(); ++i) {
            const PlinthLauncherCModChoice& c = choices[i];
            // The index is the ID, so choices with equal labels do not collide.
            ImGui::PushID(static_cast<int>(i));
            if (ImGui::Selectable(c.label[0] ? c.label : c.value, std::strcmp(c.value, o.value) == 0)) {
                launcher_copy_text(out, 128, c.value);
                changed = true;
            }
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }
    editor_tooltip(o);
    return changed;
}

// The editor of one option; true with the new value text in out.
bool draw_option_editor(const PlinthLauncherCModOption& o, const ChoiceFetch& fetch, char* out) {
    // Types other than switch, choice and text are edited as integers.
    switch (o.type) {
    case PLINTH_MOD_OPTION_SWITCH: {
        // Only the exact text "true" counts as on. Any other value shows an empty box, and the
        // first click then stores "true".
        bool on = std::strcmp(o.value, "true") == 0;
        const bool changed = ImGui::Checkbox(o.label, &on);
        editor_tooltip(o);
        if (changed) launcher_copy_text(out, 128, on ? "true" : "false");
        return changed;
    }
    case PLINTH_MOD_OPTION_CHOICE:
        return draw_choice_option(o, fetch, out);
    case PLINTH_MOD_OPTION_TEXT:
        return draw_mod_text_option(&o, out);
    default:
        return draw_mod_integer_option(&o, out);
    }
}

// The options of a package or a feature, under group headings.
struct OptionSource {
    // Lets draw_options work without knowing whose options they are. The callers' lambdas capture
    // their locals by reference, so a source must not outlive the function that builds it.
    int count;
    std::function<bool(int, PlinthLauncherCModOption*)> fetch;
    std::function<bool(const PlinthLauncherCModOption&, int, PlinthLauncherCModChoice*)> fetch_choice;
    std::function<bool(const PlinthLauncherCModOption&, const char*)> store;
    const char* default_group;
    std::function<bool(const PlinthLauncherCModOption&)> shown;  // null: every option
    // When false, the option's locked field is ignored and the editor stays active.
    bool honour_locked;
};

// Fetches and draws the options in index order and stores a change as soon as an editor reports
// it. An option that cannot be fetched is skipped, as is one that the shown filter rejects.
void draw_options(LauncherModel* m, const OptionSource& src) {
    bool first = true;
    std::string group;
    for (int i = 0; i < src.count; ++i) {
        PlinthLauncherCModOption o;
        if (!src.fetch(i, &o)) continue;
        if (src.shown && !src.shown(o)) continue;
        // A heading is drawn whenever the group differs from that of the last drawn option, so
        // options of a group need to be neighbours: groups A, A, B, A give the headings A, B, A.
        // The first flag is needed for an opening option with an empty group, which would
        // otherwise equal the empty start value and get no heading.
        if (first || group != o.group) {
            group = o.group;
            first = false;
            ImGui::Spacing();
            colored(s_th->accent, o.group[0] ? o.group : tr(src.default_group));
            ImGui::Separator();
        }
        // The editors use fixed names such as "##text" and "##integer". The option's id on the
        // stack tells them apart, and the text owner and the integer edits are keyed by the
        // result.
        ImGui::PushID(o.id);
        const bool locked = src.honour_locked && o.locked;
        ImGui::BeginDisabled(locked);
        char value[128] = {};
        // Binds the current option, so an editor can ask for a choice by index alone.
        const ChoiceFetch fetch = [&](int index, PlinthLauncherCModChoice* out) {
            return src.fetch_choice(o, index, out);
        };
        const bool changed = draw_option_editor(o, fetch, value);
        ImGui::EndDisabled();
        // The lock is tested again here, so a locked option is not stored even if its editor
        // reports a change. A refused value is not kept here: the next frame fetches the option
        // again and shows what is stored.
        if (changed && !locked && !src.store(o, value)) mod_note_error(m);
        ImGui::PopID();
    }
}

// ---- ROM patch block ----

void draw_rom_patch(LauncherModel* m) {
    imgui_shim::begin_child("##rom_patch", ImVec2(0, 170), true);
    eyebrow_tracked(tr("ROM PATCH"));
    bool on = m->settings.rom_patch_enabled != 0;
    // The model does the toggling and on is not passed along; the box reads the setting again next
    // frame.
    if (ImGui::Checkbox(tr("Enable ROM patch"), &on)) launcher_model_toggle_rom_patch(m);
    // Right-aligns the two buttons: Browse is 95 wide, the gap 8 and Clear 70, so the row starts
    // 173 before the right edge of the content. Changing a button's width means changing this sum
    // too.
    ImGui::SameLine(ImGui::GetWindowContentRegionMax().x - (95 + 70 + 8));
    if (ImGui::Button(tr("Browse..."), ImVec2(95, 28)))
        ui_pick_file(m, tr("Select ROM patch"), {"*.ips", "*.ips32", "*.bps"}, tr("ROM patches"),
                     [m](const char* path) {
                         // A null path leaves the current patch as it is.
                         if (path) launcher_model_set_rom_patch(m, path);
                     });
    ImGui::SameLine(0, 8);
    ImGui::BeginDisabled(!m->settings.rom_patch_path[0]);
    if (ImGui::Button(tr("Clear"), ImVec2(70, 28))) launcher_model_clear_rom_patch(m);
    ImGui::EndDisabled();
    if (m->settings.rom_patch_path[0]) {
        // The path is cut at the front, so the file name at its end stays readable; the tooltip
        // has the whole path.
        char cut[512];
        muted(elide_left(m->settings.rom_patch_path, ImGui::GetContentRegionAvail().x, cut, sizeof cut));
        wrapped_tooltip(m->settings.rom_patch_path, 600);
    } else {
        muted(tr("No patch selected"));
    }
    if (m->patch_note[0]) ImGui::TextWrapped("%s", m->patch_note);
    if (m->patch_status[0]) colored_wrapped(s_th->accent, m->patch_status);
    ImGui::EndChild();
}

// ---- Load failures ----

void draw_load_failures(const PlinthLauncherCModCallbacks* mods) {
    // Both callbacks are optional; without them there is no failure list.
    if (!mods->failed_count || !mods->get_failed) return;
    const int n = mod_failed_count(mods);
    if (n < 1) return;
    char title[96];
    // The translated text is used as the format, so each translation must keep exactly one %d. The
    // count also becomes part of the header's ID: when it changes, ImGui sees a new header, which
    // starts open.
    std::snprintf(title, sizeof title,
                  tr(n == 1 ? "%d mod package could not be loaded" : "%d mod packages could not be loaded"), n);
    if (ImGui::CollapsingHeader(title, ImGuiTreeNodeFlags_DefaultOpen)) {
        ImGui::PushStyleColor(ImGuiCol_Text, col(s_th->text_dim));
        ImGui::TextWrapped(
            "%s", tr("These are not installed. Fix the manifest and restart, or run: vantle validate <path>"));
        ImGui::PopStyleColor();
        for (int i = 0; i < n; ++i) {
            PlinthLauncherCModLoadFailure f;
            // A failure that cannot be fetched is skipped, so fewer entries than the title's count
            // may appear.
            if (!mod_fetch_failure(mods, i, &f)) continue;
            colored_wrapped(s_th->bad, f.title);
            if (f.detail[0]) ImGui::TextWrapped("%s", f.detail);
        }
    }
    ImGui::Separator();
}

// ---- Install button ----

void install_button(LauncherModel* m) {
    const PlinthLauncherCModCallbacks* mods = m->mods;
    const char* ext = mod_package_extension(mods);
    char label[96];
    std::snprintf(label, sizeof label, "%s %s", tr("Install"), ext);
    if (!ImGui::Button(label) || !mods->install_package) return;
    // The completion captures only the model and looks up the callback table again when it runs,
    // because the dialog answers later and the table may be gone by then. A null path installs
    // nothing.
    ui_pick_file(m, tr("Install Mod Package"), {std::string("*") + ext}, mod_package_filter(mods),
                 [m](const char* path) {
                     if (!path || !m->mods || !m->mods->install_package) return;
                     if (m->mods->install_package(m->mods->context, path))
                         launcher_copy_text(m->mod_status, sizeof m->mod_status,
                                            tr("Package installed. Changes apply when you press PLAY."));
                     else
                         mod_note_error(m);
                 });
}

// ---- Packages tab ----

PlinthLauncherCModPackage s_remove_package;
// Stays true from the click on Remove until the dialog is answered. s_remove_package holds a full
// copy of the package, so the dialog keeps naming and removing the same one even if the selection
// moves.
bool s_remove_open = false;

void draw_remove_modal(LauncherModel* m) {
    // Opened only if it is not open already, since this runs every frame. OpenPopup and
    // BeginPopupModal both derive the popup's ID from the current ID stack, so they must stay at
    // the same level.
    if (s_remove_open && !ImGui::IsPopupOpen("Remove mod package?")) ImGui::OpenPopup("Remove mod package?");
    // EndPopup may be called only when this returned true, hence the early return.
    if (!ImGui::BeginPopupModal("Remove mod package?", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return;
    // A translation has to keep two %s, the name before the version.
    ImGui::Text(tr("Remove %s %s from this installation?"), s_remove_package.name, s_remove_package.version);
    bool close = false;
    if (ImGui::Button(tr("Cancel"), ImVec2(110, 0))) close = true;
    ImGui::SameLine();
    if (ImGui::Button(tr("Remove"), ImVec2(110, 0))) {
        const PlinthLauncherCModCallbacks* mods = m->mods;
        // After a removal the selection moves up one row but not below 0: removing package 3
        // selects 2, removing package 0 leaves 0. If that index is not a listed package, the list
        // corrects it on its next pass.
        if (mods && mods->remove_package &&
            mods->remove_package(mods->context, &s_remove_package, s_remove_package.version))
            m->mod_package_selected = std::max(0, m->mod_package_selected - 1);
        else
            mod_note_error(m);
        // The dialog closes after a failed removal as well; the error has been noted in the model
        // by then.
        close = true;
    }
    if (close) {
        s_remove_open = false;
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
}

// When capable is set, features are switched and configured on their own tab, so the package's
// Enabled box and its options are left out here.
void draw_package_detail(LauncherModel* m, const PlinthLauncherCModPackage& p, bool capable) {
    const PlinthLauncherCModCallbacks* mods = m->mods;
    colored(s_th->accent2, p.name);
    ImGui::SameLine();
    muted(p.version);
    draw_linkified_mod_author(p.author, p.author_links, p.author_link_count, s_th);
    if (p.description[0]) ImGui::TextWrapped("%s", p.description);
    source_line(p.source_label, p.source_url);
    if (p.license[0]) {
        char line[96];
        std::snprintf(line, sizeof line, tr("License: %s"), p.license);
        muted(line);
    }
    if (!capable) {
        // A local copy for the checkbox. The record is not changed; the next fetch shows whether
        // the switch was accepted. A missing callback is handled like a refusal.
        bool on = p.enabled != 0;
        if (ImGui::Checkbox(tr("Enabled"), &on) &&
            (!mods->set_package_enabled || !mods->set_package_enabled(mods->context, &p, on ? 1 : 0)))
            mod_note_error(m);
    }
    // The version picker appears only if all three callbacks exist and at least two versions are
    // installed, as there is nothing to choose from one.
    if (mods->version_count && mods->get_version && mods->select_version &&
        mods->version_count(mods->context, &p) >= 2) {
        const int n = mods->version_count(mods->context, &p);
        ImGui::SetNextItemWidth(170);
        if (ImGui::BeginCombo("##mod_version", p.version)) {
            for (int i = 0; i < n; ++i) {
                PlinthLauncherCModVersion v;
                if (!mod_fetch_version(mods, &p, i, &v)) continue;
                ImGui::PushID(i);
                if (ImGui::Selectable(v.version, v.current != 0) && !mods->select_version(mods->context, &p, &v))
                    mod_note_error(m);
                ImGui::PopID();
            }
            ImGui::EndCombo();
        }
        wrapped_tooltip(tr("Select an installed version (rollback)"), 420);
    }
    if (p.removable && ImGui::Button(tr("Remove"))) {
        s_remove_package = p;
        s_remove_open = true;
    }
    // Called every frame and not just on the click, because ImGui closes a popup that is no longer
    // submitted.
    draw_remove_modal(m);
    if (p.option_count >= 1 && !capable) {
        const char* search = m->mod_search;
        OptionSource src;
        src.count = p.option_count;
        src.fetch = [&](int i, PlinthLauncherCModOption* o) { return mod_fetch_option(mods, &p, i, o); };
        src.fetch_choice = [&](const PlinthLauncherCModOption& o, int i, PlinthLauncherCModChoice* c) {
            return mod_fetch_choice(mods, &p, &o, i, c);
        };
        src.store = [&](const PlinthLauncherCModOption& o, const char* v) {
            // Without a set_option callback this returns false, so draw_options reports the edit
            // as an error.
            return mods->set_option && mods->set_option(mods->context, &p, &o, v);
        };
        src.default_group = "General";
        // Reuses the package search for options: a copy of the package gets the option's label as
        // its name, and the option's description and group as its description. The other fields
        // remain the package's own.
        src.shown = [&](const PlinthLauncherCModOption& o) {
            if (!search[0]) return true;
            PlinthLauncherCModPackage as_option = p;
            launcher_copy_text(as_option.name, sizeof as_option.name, o.label);
            const std::string about = std::string(o.description) + " " + o.group;
            launcher_copy_text(as_option.description, sizeof as_option.description, about.c_str());
            return mod_text_matches(search, as_option);
        };
        // Package options can be edited whatever their locked field says.
        src.honour_locked = false;
        draw_options(m, src);
    }
}

// Draws the list first and the detail pane second, so a click or a corrected selection shows in
// the same frame.
void draw_mod_packages(LauncherModel* m, bool capable) {
    const PlinthLauncherCModCallbacks* mods = m->mods;
    if (!mods->package_count || !mods->get_package) return;
    install_button(m);
    ImGui::SameLine();
    ImGui::SetNextItemWidth(300);
    // The features tab edits the same buffer, so a search carries over when the user changes tabs.
    ImGui::InputTextWithHint("##mod_search", tr("Search mods and options..."), m->mod_search, sizeof m->mod_search);
    if (m->mod_status[0]) {
        ImGui::SameLine();
        colored(s_th->bad, m->mod_status);
    }

    const int count = mod_package_count(mods);
    imgui_shim::begin_child("##mod_list", ImVec2(300, 0), true);
    // first is the first listed package whether or not it passes the search; drawn counts only the
    // rows that pass.
    int first = -1, drawn = 0;
    bool selection_listed = false;
    PlinthLauncherCModPackage p;
    for (int i = 0; i < count; ++i) {
        if (!mod_fetch_package(mods, i, &p) || !launcher_mod_package_listed(mods, p.id)) continue;
        if (first < 0) first = i;
        // Noted before the search test, so a search that hides the selected package does not move
        // the selection.
        if (i == m->mod_package_selected) selection_listed = true;
        if (!mod_text_matches(m->mod_search, p)) continue;
        ++drawn;
        // ImGui hides what follows "##" but makes it part of the ID, so two packages with the same
        // name and version remain separate rows.
        char label[320];
        if (capable)
            std::snprintf(label, sizeof label, "%s\n%s##pkg%d", p.name, p.version, i);
        else
            std::snprintf(label, sizeof label, "%s\n%s  %s##pkg%d", p.name, p.version,
                          p.enabled ? "[enabled]" : "[disabled]", i);
        if (ImGui::Selectable(label, i == m->mod_package_selected, 0, ImVec2(0, 52))) m->mod_package_selected = i;
        if (p.has_error) colored_wrapped(s_th->bad, p.error);
    }
    if (!drawn) muted(tr("No matching packages."));
    // Covers a selection that points at an unlisted package or past the end. With package 0
    // unlisted, 1 and 2 listed and 0 selected, the selection becomes 1.
    if (!selection_listed && first >= 0) m->mod_package_selected = first;
    ImGui::EndChild();

    ImGui::SameLine();
    imgui_shim::begin_child("##mod_detail", ImVec2(0, 0), true);
    // p still holds whatever the loop fetched last, so the selected package is fetched anew. The
    // listed test is repeated because with no listed package the selection is left unchanged.
    if (mod_fetch_package(mods, m->mod_package_selected, &p) && launcher_mod_package_listed(mods, p.id))
        draw_package_detail(m, p, capable);
    else
        muted(tr("Install or select a package to configure it."));
    ImGui::EndChild();
}

// ---- Features tab ----

const char* tier_word(int tier) {
    // Returns the untranslated word, or an empty string for any other tier; callers pass it
    // through tr.
    return tier == PLINTH_MOD_TIER_EXPERIMENTAL ? "EXPERIMENTAL" : tier == PLINTH_MOD_TIER_DEVELOPER ? "DEVELOPER" : "";
}
const LauncherColor& tier_colour(int tier) {
    return tier == PLINTH_MOD_TIER_EXPERIMENTAL ? s_th->bad : s_th->accent2;
}
// An empty result means that the tier needs no explanation, and draw_feature_detail uses that to
// skip the paragraph.
const char* tier_explanation(int tier) {
    if (tier == PLINTH_MOD_TIER_EXPERIMENTAL)
        return "Works, but has not been validated on this game. Expect rough edges, and turn it off if something "
               "looks wrong.";
    if (tier == PLINTH_MOD_TIER_DEVELOPER)
        return "A work-in-progress instrument rather than a player feature. Released builds do not include it -- you "
               "are seeing it because this is a local build.";
    return "";
}

void draw_feature_row(LauncherModel* m, const ModFeatureListItem& item) {
    const PlinthLauncherCModCallbacks* mods = m->mods;
    const PlinthLauncherCModFeature& f = item.feature;
    // The package id is pushed as well as the feature id, because two packages may use the same
    // feature id.
    ImGui::PushID(f.package_id);
    ImGui::PushID(f.id);
    bool on = f.enabled != 0;
    // The callback is used without a null check. draw_mod_features gets here only after
    // mod_features_capable has accepted the table.
    if (ImGui::Checkbox("##enabled", &on) && !mods->set_feature_enabled(mods->context, f.package_id, &f, on ? 1 : 0))
        mod_note_error(m);
    // Offers the opposite of the fetched state: an enabled feature reads "Disable".
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s %s", tr(f.enabled ? "Disable" : "Enable"), f.name);
    if (f.has_problem) {
        ImGui::SameLine();
        colored(s_th->bad, "!");
        wrapped_tooltip(f.problem, 420);
    }
    if (f.tier == PLINTH_MOD_TIER_EXPERIMENTAL || f.tier == PLINTH_MOD_TIER_DEVELOPER) {
        ImGui::SameLine();
        colored(tier_colour(f.tier), f.tier == PLINTH_MOD_TIER_EXPERIMENTAL ? "EXP" : "DEV");
        // Tested here as well as in wrapped_tooltip, so the tip text is put together only while
        // the mark is hovered.
        if (ImGui::IsItemHovered()) {
            const std::string tip = std::string(tr(tier_word(f.tier))) + "\n" + tr(tier_explanation(f.tier));
            wrapped_tooltip(tip.c_str(), 420);
        }
    }
    ImGui::SameLine();
    std::string package_line = f.package_name[0] ? f.package_name : f.package_id;
    if (f.package_version[0]) package_line += std::string("  ") + f.package_version;
    const std::string label = std::string(f.name) + "\n" + package_line;
    // Stores the index in the callback table, not the row in the sorted and filtered list; the
    // detail pane fetches by it.
    if (ImGui::Selectable(label.c_str(), item.index == m->mod_feature_selected, 0, ImVec2(0, 44)))
        m->mod_feature_selected = item.index;
    ImGui::PopID();
    ImGui::PopID();
}

// Draws one block per resource: label, status, path, a pick button and, for an optional one with a
// path, a clear button. Needs all three resource callbacks and at least one resource.
void draw_feature_files(LauncherModel* m, const PlinthLauncherCModFeature& f) {
    const PlinthLauncherCModCallbacks* mods = m->mods;
    if (!mods->resource_count || !mods->get_resource || !mods->set_resource) return;
    const int n = mods->resource_count(mods->context, f.package_id, &f);
    if (n <= 0) return;
    ImGui::Separator();
    colored(s_th->accent, tr("Files"));
    for (int i = 0; i < n; ++i) {
        PlinthLauncherCModResource r;
        if (!mod_fetch_resource(mods, &f, i, &r)) continue;
        ImGui::PushID(r.id);
        if (r.required)
            ImGui::TextUnformatted(r.label);
        else
            ImGui::Text("%s %s", r.label, tr("(optional)"));
        if (r.description[0]) ImGui::TextWrapped("%s", r.description);
        // A valid resource gets the accent colour. An invalid one is marked bad if it is required
        // or has a path, so an optional file that was picked but fails is bad, while an optional
        // one left empty is only dimmed.
        const LauncherColor& c = r.valid ? s_th->accent2 : (r.required || r.path[0]) ? s_th->bad : s_th->text_dim;
        colored(c, r.status[0] ? r.status : tr("Not selected"));
        if (r.path[0]) {
            muted(launcher_file_name_part(r.path));
            wrapped_tooltip(r.path, 600);
        }
        // "directory" and "folder" both ask for a folder; any other kind asks for a file.
        const bool folder = std::strcmp(r.kind, "directory") == 0 || std::strcmp(r.kind, "folder") == 0;
        const char* button = folder ? (r.path[0] ? "Change folder" : "Select folder")
                                    : (r.path[0] ? "Change file" : "Select file");
        // The completion keeps copies: the records are gone by the time a
        // dialog answers.
        const std::string package_id = f.package_id, feature_id = f.id, resource_id = r.id, label = r.label;
        auto on_pick = [m, package_id, feature_id, resource_id, label](const char* path) {
            const PlinthLauncherCModCallbacks* mc = m->mods;
            // The table is looked up again at answer time, and a null path leaves the selection
            // unchanged.
            if (!path || !mc || !mc->set_resource) return;
            if (mc->set_resource(mc->context, package_id.c_str(), feature_id.c_str(), resource_id.c_str(), path)) {
                char line[256];
                std::snprintf(line, sizeof line, tr("%s verified. Changes apply on PLAY."), label.c_str());
                launcher_copy_text(m->mod_status, sizeof m->mod_status, line);
            } else {
                mod_note_error(m);
            }
        };
        if (ImGui::Button(tr(button))) {
            if (folder) {
                ui_pick_folder(m, r.label, on_pick);
            } else {
                std::vector<std::string> patterns;
                const std::string all = r.patterns;
                size_t at = 0;
                // Splits the comma-separated patterns. For "*.bin, *.iso" (12 characters) the
                // first comma is at 5 and gives "*.bin"; at becomes 6 and the rest, trimmed, gives
                // "*.iso"; at is then 13 and the loop ends. min turns a search that finds no comma
                // into the end of the string.
                while (at <= all.size()) {
                    const size_t comma = std::min(all.find(',', at), all.size());
                    std::string piece = all.substr(at, comma - at);
                    // A piece of nothing but spaces becomes empty here. In the next line
                    // find_last_not_of then returns npos, and npos + 1 wraps to 0, which is a
                    // valid position in an empty string.
                    piece.erase(0, piece.find_first_not_of(' '));
                    piece.erase(piece.find_last_not_of(' ') + 1);
                    // Drops the empty pieces that doubled or trailing commas leave; an empty
                    // pattern text gives an empty list.
                    if (!piece.empty()) patterns.push_back(piece);
                    at = comma + 1;
                }
                ui_pick_file(m, r.label, patterns, r.filter[0] ? r.filter : nullptr, on_pick);
            }
        }
        if (!r.required && r.path[0]) {
            ImGui::SameLine();
            if (ImGui::Button(tr("Clear selection"))) {
                // An empty path stands for clearing the selection. Required resources do not get
                // this button.
                if (mods->set_resource(mods->context, f.package_id, f.id, r.id, "")) {
                    char line[256];
                    std::snprintf(line, sizeof line, tr("%s selection cleared. Changes apply on PLAY."), r.label);
                    launcher_copy_text(m->mod_status, sizeof m->mod_status, line);
                } else {
                    mod_note_error(m);
                }
            }
        }
        ImGui::PopID();
    }
}

void draw_feature_detail(LauncherModel* m, const PlinthLauncherCModFeature& f) {
    const PlinthLauncherCModCallbacks* mods = m->mods;
    colored(s_th->accent2, f.name);
    if (f.tier == PLINTH_MOD_TIER_EXPERIMENTAL || f.tier == PLINTH_MOD_TIER_DEVELOPER) {
        ImGui::SameLine();
        colored(tier_colour(f.tier), tr(tier_word(f.tier)));
    }
    if (f.group[0]) {
        ImGui::SameLine();
        muted(f.group);
    }
    char from[320];
    // The space before the version is a separate argument, so a package without one leaves no
    // trailing space: "From Pack 1.2" or just "From Pack".
    std::snprintf(from, sizeof from, "%s %s%s%s", tr("From"), f.package_name[0] ? f.package_name : f.package_id,
                  f.package_version[0] ? " " : "", f.package_version);
    muted(from);
    draw_linkified_mod_author(f.author, f.author_links, f.author_link_count, s_th);
    source_line(f.source_label, f.source_url);
    if (tier_explanation(f.tier)[0]) colored_wrapped(tier_colour(f.tier), tr(tier_explanation(f.tier)));
    if (f.description[0]) ImGui::TextWrapped("%s", f.description);
    if (f.camera) {
        ImGui::Separator();
        colored(s_th->accent, tr("3D camera controls"));
        if (f.enabled) {
            ImGui::TextWrapped("%s", tr("This mod adds live camera input. Review the current right-stick and keyboard "
                                        "bindings before playing."));
            if (ImGui::Button(tr("Review Camera Bindings"))) launcher_model_open_config(m, 0);
        } else {
            ImGui::TextWrapped("%s", tr("Enable this feature to expose its camera bindings on the Controller page."));
        }
    }
    draw_feature_files(m, f);
    draw_mod_feature_diagnostics(mods, s_th, &f);
    if (f.option_count > 0) {
        ImGui::Separator();
        OptionSource src;
        // shown stays unset, so the search text, which filters a package's options, does not hide
        // a feature's options.
        src.count = f.option_count;
        src.fetch = [&](int i, PlinthLauncherCModOption* o) { return mod_fetch_feature_option(mods, &f, i, o); };
        src.fetch_choice = [&](const PlinthLauncherCModOption& o, int i, PlinthLauncherCModChoice* c) {
            return mod_fetch_feature_choice(mods, &f, &o, i, c);
        };
        src.store = [&](const PlinthLauncherCModOption& o, const char* v) {
            return mods->set_feature_option(mods->context, f.package_id, &f, &o, v) != 0;
        };
        src.default_group = "Configuration";
        // Unlike package options, locked feature options are greyed out and not stored.
        src.honour_locked = true;
        draw_options(m, src);
    }
}

}  // namespace

// Returns the previous opener so that a caller can put it back later. Null selects the desktop
// opener.
ModLinkOpener mods_page_set_link_opener(ModLinkOpener opener) {
    const ModLinkOpener before = s_opener;
    s_opener = opener ? opener : desktop_opener;
    return before;
}

// Links drawn on this page pass through here, so mod_link_allowed sees each URL before the opener
// does. False means refused or not opened.
bool mods_page_open_link(const char* url) {
    if (!mod_link_allowed(url)) {
        std::fprintf(stderr, "[launcher] refused to open a link that is not http or https\n");
        return false;
    }
    return s_opener(url);
}

// Forgets unfinished edits and a pending removal. The link opener and the theme are kept.
void mods_page_reset() {
    s_text_owner = 0;
    s_text_buffer[0] = 0;
    s_integer_edits.clear();
    s_remove_open = false;
    s_remove_package = PlinthLauncherCModPackage{};
}

// Returns true once, in the frame in which an edit ends, with the text in out_value, which must
// hold 128 bytes. Null arguments draw nothing.
bool draw_mod_text_option(const PlinthLauncherCModOption* option, char* out_value) {
    if (!option || !out_value) return false;
    const PlinthLauncherCModOption& o = *option;
    editor_label(o);
    const ImGuiID id = ImGui::GetID("##text");
    // A field that is not being edited takes the stored value every frame, so a change made
    // elsewhere shows at once. The owner skips this and keeps the buffer.
    if (s_text_owner != id) launcher_copy_text(s_text_buffer, sizeof s_text_buffer, o.value);
    ImGui::InputText("##text", s_text_buffer, sizeof s_text_buffer);
    if (ImGui::IsItemActivated()) s_text_owner = id;
    bool changed = false;
    // Reported when the field is left after a change and not on each key, so the option is stored
    // once per edit.
    if (ImGui::IsItemDeactivatedAfterEdit()) {
        launcher_copy_text(out_value, 128, s_text_buffer);
        changed = true;
    }
    // The owner is compared because another field may have been activated earlier in the same
    // frame; clearing it blindly would take the buffer from that field.
    if (ImGui::IsItemDeactivated() && s_text_owner == id) s_text_owner = 0;
    editor_tooltip(o);
    return changed;
}

// Draws a number field with minus and plus buttons. Returns true when typing ends or a button
// steps the value, with the snapped number as text in out_value, which must hold 128 bytes.
bool draw_mod_integer_option(const PlinthLauncherCModOption* option, char* out_value) {
    if (!option || !out_value) return false;
    const PlinthLauncherCModOption& o = *option;
    // The group makes label, field and buttons a single item, so the tooltip requested after
    // EndGroup covers them all.
    ImGui::BeginGroup();
    editor_label(o);
    const ImGuiID id = ImGui::GetID("##integer");
    IntegerEdit& edit = s_integer_edits[id];
    // Parses at first use, after a commit and when the stored text has changed. It does not parse
    // while the user types, because the stored text stays the same and the typed number must
    // survive.
    if (!edit.loaded || edit.loaded_from != o.value) {
        edit.value = mod_int_parse(o.value, o.min, o.max);
        edit.loaded_from = o.value;
        edit.loaded = true;
    }
    const float button = ImGui::GetFrameHeight();
    const float gap = ImGui::GetStyle().ItemInnerSpacing.x;
    // Leaves room for the two buttons inside the usual 230: with a frame height of 24 and a gap of
    // 4 the field gets 230 - 56 = 174. The minimum of 40 matters when a large font makes the
    // buttons wide.
    ImGui::SetNextItemWidth(std::max(40.0f, 230 - 2 * (button + gap)));
    ImGui::InputScalar("##integer", ImGuiDataType_S64, &edit.value, nullptr, nullptr, "%" PRId64);
    // Both queries concern the last item, so they must come before the buttons are drawn.
    const bool typed = ImGui::IsItemDeactivatedAfterEdit();
    const bool typing = ImGui::IsItemActive();
    bool stepped = false;
    ImGui::SameLine(0, gap);
    if (ImGui::Button("-", ImVec2(button, button))) {
        edit.value = mod_int_step(edit.value, -1, o.step);
        stepped = true;
    }
    ImGui::SameLine(0, gap);
    if (ImGui::Button("+", ImVec2(button, button))) {
        edit.value = mod_int_step(edit.value, 1, o.step);
        stepped = true;
    }
    ImGui::EndGroup();
    editor_tooltip(o);
    // A step counts only while the field is not active; during typing the commit waits until the
    // field is left.
    if (!typed && !(stepped && !typing)) return false;
    // Typed and stepped numbers are both brought to the option's range and step here, before
    // anything is stored.
    edit.value = mod_int_snap(edit.value, o.min, o.max, o.step);
    std::snprintf(out_value, 128, "%" PRId64, edit.value);
    // Read the stored value back next frame: what the interface kept shows.
    edit.loaded = false;
    return true;
}

// Draws the author text in pieces, some of them links. Stores the theme itself, so it can be
// called on its own.
void draw_linkified_mod_author(const char* author, const PlinthLauncherCModAuthorLink* links, int link_count,
                               const LauncherTheme* theme) {
    if (!author || !author[0] || !theme) return;
    s_th = theme;
    muted(tr("by: "));
    for (const ModAuthorPiece& piece : mod_author_pieces(author, links, link_count)) {
        // Zero spacing joins the pieces, so the line reads like the original text.
        ImGui::SameLine(0, 0);
        // A piece is an offset and a length into author with no terminator of its own, so it is
        // copied into a string.
        const std::string text(author + piece.begin, piece.length);
        // A negative index marks plain text; links is read only for the others.
        if (piece.link >= 0)
            link(text.c_str(), links[piece.link].url);
        else
            muted(text.c_str());
    }
}

void draw_mod_feature_diagnostics(const PlinthLauncherCModCallbacks* mods, const LauncherTheme* theme,
                                  const PlinthLauncherCModFeature* feature) {
    if (!mods || !theme || !feature) return;
    s_th = theme;
    const PlinthLauncherCModFeature& f = *feature;
    // The problem text is shown even when has_problem is not set, but then dimmed and not as an
    // error.
    if (f.problem[0]) colored_wrapped(f.has_problem ? theme->bad : theme->text_dim, f.problem);
    if (!mods->diagnostic_count || !mods->get_diagnostic) return;
    const int n = mods->diagnostic_count(mods->context, f.package_id, &f);
    if (n < 1) return;
    colored(theme->accent, tr("Validation"));
    ImGui::Separator();
    for (int i = 0; i < n; ++i) {
        PlinthLauncherCModDiagnostic d;
        if (!mod_fetch_diagnostic(mods, &f, i, &d)) continue;
        // Severity 2 is drawn as an error, any other value dimmed.
        colored_wrapped(d.severity == 2 ? theme->bad : theme->text_dim, d.message);
        char line[320];
        if (d.resource[0]) {
            std::snprintf(line, sizeof line, tr("Resource: %s"), d.resource);
            muted(line);
        }
        // Drawn only if related_b is set. With both names the line ends in "a / b"; with an empty
        // related_a it has just the second name.
        if (d.related_b[0]) {
            std::snprintf(line, sizeof line, tr("Also involved: %s%s%s"), d.related_a, d.related_a[0] ? " / " : "",
                          d.related_b);
            muted(line);
        }
    }
}

// Draws the features tab: toolbar, grouped list, detail. Does nothing unless the callback table
// supports features.
void draw_mod_features(LauncherModel* m, const LauncherTheme* theme) {
    if (!m || !theme || !mod_features_capable(m->mods)) return;
    s_th = theme;
    const PlinthLauncherCModCallbacks* mods = m->mods;
    install_button(m);
    ImGui::SameLine();
    if (ImGui::Button(tr("Enable all"))) set_all_mod_features(m, true);
    wrapped_tooltip(tr("Enable every installed mod feature"), 420);
    ImGui::SameLine();
    if (ImGui::Button(tr("Disable all"))) set_all_mod_features(m, false);
    wrapped_tooltip(tr("Disable every installed mod feature"), 420);
    ImGui::SameLine();
    ImGui::SetNextItemWidth(300);
    ImGui::InputTextWithHint("##mod_search", tr("Search features, groups, packages..."), m->mod_search,
                             sizeof m->mod_search);
    if (m->mod_status[0]) colored_wrapped(theme->bad, m->mod_status);

    // The list: listed features that pass the search, sorted.
    const int count = mod_feature_count(mods);
    std::vector<ModFeatureListItem> items;
    int listed = 0, first_listed = -1;
    bool selection_listed = false;
    // Handled apart because clamp needs a lower bound that is not above the upper one, and count -
    // 1 would be -1.
    if (count == 0) {
        m->mod_feature_selected = 0;
    } else {
        m->mod_feature_selected = std::clamp(m->mod_feature_selected, 0, count - 1);
        ModFeatureListItem item{};
        for (int j = 0; j < count; ++j) {
            if (!mod_fetch_feature(mods, j, &item.feature) || !launcher_mod_feature_listed(mods, &item.feature))
                continue;
            ++listed;
            if (first_listed < 0) first_listed = j;
            // As in the package list, this precedes the search test, so typing a search does not
            // move a selection it hides.
            if (j == m->mod_feature_selected) selection_listed = true;
            if (!mod_feature_matches(m->mod_search, item.feature)) continue;
            item.index = j;
            items.push_back(item);
        }
    }
    // Stable, so features that compare equal keep the order of the callback table. It must come
    // before the grouping below, which only joins neighbours.
    std::stable_sort(items.begin(), items.end(), mod_feature_less);
    // A lost selection goes to the top visible row, or to the first listed feature if the search
    // hides all. With 2 and 5 listed, 3 selected and 5 sorted first, it becomes 5; if nothing
    // matches, it becomes 2.
    if (listed > 0 && !selection_listed) m->mod_feature_selected = items.empty() ? first_listed : items.front().index;

    imgui_shim::begin_child("##mod_feature_list", ImVec2(330, 0), true);
    // Each pass handles one run of equal groups, from i up to but not including end. Groups A, A,
    // B give the runs 0 to 2 and 2 to 3.
    for (size_t i = 0; i < items.size();) {
        const char* group = items[i].feature.group;
        size_t end = i + 1;
        while (end < items.size() && std::strcmp(items[end].feature.group, group) == 0) ++end;
        // ImGui takes the ID from the part after "###" alone, so a header stays folded or open
        // even when the translated "General" changes with the language.
        const std::string header = std::string(group[0] ? group : tr("General")) + "###" +
                                   (group[0] ? group : "##general");
        // Opens each group during a search, so that matches are not hidden under a folded header.
        if (m->mod_search[0]) ImGui::SetNextItemOpen(true);
        if (ImGui::CollapsingHeader(header.c_str(), ImGuiTreeNodeFlags_DefaultOpen))
            for (size_t k = i; k < end; ++k) draw_feature_row(m, items[k]);
        i = end;
    }
    if (items.empty()) muted(tr(count > 0 ? "No matching features." : "No mod features installed."));
    ImGui::EndChild();

    ImGui::SameLine();
    imgui_shim::begin_child("##mod_feature_detail", ImVec2(0, 0), true);
    // Fetched by index and not taken from items, because the search may have left the selected
    // feature out of that list.
    PlinthLauncherCModFeature selected;
    if (listed > 0 && mod_fetch_feature(mods, m->mod_feature_selected, &selected))
        draw_feature_detail(m, selected);
    else
        muted(tr("Install or select a feature to configure it."));
    ImGui::EndChild();
}

// The page's entry point. The ROM patch block and the mod list are independent: either can appear
// alone, and without both nothing is drawn.
void draw_mods_page(LauncherModel* m, const LauncherTheme* theme) {
    if (!m || !theme) return;
    s_th = theme;
    const PlinthLauncherCModCallbacks* mods = m->mods;
    if (!mods && !m->rom_patch_offered) return;
    if (m->rom_patch_offered) {
        draw_rom_patch(m);
        if (!mods) return;
        ImGui::Dummy(ImVec2(0, 6));
    }
    draw_load_failures(mods);
    const bool capable = mod_features_capable(mods);
    if (capable) {
        // The choice of tab lives in the model, so it lasts between frames. Without feature
        // support the tabs are not drawn and the package list is used whatever the model says.
        if (ImGui::RadioButton(tr("Features"), !m->mod_show_packages)) m->mod_show_packages = false;
        ImGui::SameLine();
        if (ImGui::RadioButton(tr("Installed packages"), m->mod_show_packages)) m->mod_show_packages = true;
        if (!m->mod_show_packages) {
            draw_mod_features(m, theme);
            return;
        }
    }
    draw_mod_packages(m, capable);
}
