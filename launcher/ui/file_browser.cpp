/*
 * Lets the user pick a file, a save name or a folder, and passes the answer to a callback. The
 * request functions fill a PickRequest and hand it to ui_pick, which tries the platform's dialog
 * and falls back to a built-in browser when there is none or it gives no answer. The browser's
 * whole state is g_picker: open_builtin_picker fills it, the navigation functions change its
 * folder and file name, builtin_picker_confirm checks the choice, and builtin_picker_finish closes
 * the browser and runs the callback. Confirming doesn't finish by itself; the caller does both, in
 * that order.
 */
#include "launcher/ui/file_browser.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>

#include "launcher/model.h"
#include "launcher/paths.h"
#include "launcher/pickers.h"

namespace fs = std::filesystem;

// There is one built-in dialog at a time, and opening another replaces it.
BuiltinPickerState g_picker;
// True after a native dialog was tried and gave no answer; a later answer doesn't clear it.
bool g_native_picker_failed = false;

namespace {

char g_pick_buf[512];

// The error_code forms are used here and below so that an unreadable path counts as "no" instead
// of throwing.
bool is_regular_file(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_regular_file(path, ec);
}

bool is_folder(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_directory(path, ec);
}

std::string lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string current_folder() {
    std::error_code ec;
    const fs::path p = fs::current_path(ec);
    return ec ? std::string() : p.string();
}

void reset_picker() { g_picker = BuiltinPickerState{}; }

void clear_choice() {
    g_picker.file_name[0] = '\0';
    g_picker.message[0] = '\0';
}

void say(const char* text) { launcher_copy_text(g_picker.message, sizeof g_picker.message, text); }

// Copies the strings, so a request can outlive the caller's array. Null entries are skipped, and a
// null array gives an empty list, which matches every file.
std::vector<std::string> pattern_list(const char* const* patterns, int count) {
    std::vector<std::string> out;
    for (int i = 0; patterns && i < count; ++i)
        if (patterns[i]) out.emplace_back(patterns[i]);
    return out;
}

}  // namespace

PickRequest rom_pick_request(const LauncherModel* m, const char* title, const char* const* patterns, int count,
                             const char* filter, bool embedded) {
    PickRequest r;
    r.mode = kPickOpen;
    r.title = title && title[0] ? title : "Select game file";
    r.patterns = pattern_list(patterns, count);
    if (filter) r.filter = filter;
    r.embedded = embedded;
    // The current game's file comes first, then the file named by PLINTH_DISC_HINT. If neither
    // exists, start_path stays empty and the built-in browser chooses its own starting place.
    if (m && m->rom_set && is_regular_file(m->rom_path)) {
        r.start_path = m->rom_path;
    } else if (const char* hint = std::getenv("PLINTH_DISC_HINT"); hint && is_regular_file(hint)) {
        r.start_path = hint;
    }
    return r;
}

void request_rom_picker(LauncherModel* m, const char* title, const char* const* patterns, int count,
                        const char* filter, bool embedded) {
    PickRequest r = rom_pick_request(m, title, patterns, count, filter, embedded);
    // The callback keeps the bare model pointer, and the built-in browser may run it long after
    // this function returns, so the model must outlive the dialog. A null path means cancelled and
    // changes nothing.
    r.on_pick = [m](const char* path) {
        if (path) launcher_model_set_rom(m, path);
    };
    ui_pick(m, std::move(r));
}

void request_bios_picker(LauncherModel* m, const char* title, bool embedded) {
    PickRequest r;
    r.title = title && title[0] ? title : "Select BIOS file";
    // The model's own patterns are used only when there is at least one; otherwise the general
    // pair applies, so the list is never left empty, which would match every file.
    if (m && m->bios_patterns && m->bios_pattern_count > 0) {
        r.patterns = pattern_list(m->bios_patterns, m->bios_pattern_count);
        r.filter = m->bios_filter ? m->bios_filter : "BIOS image";
    } else {
        r.patterns = {"*.bin", "*.rom"};
        r.filter = "BIOS image (.bin .rom)";
    }
    if (m) {
        if (m->settings.bios_path[0]) r.start_path = m->settings.bios_path;
        r.embedded = embedded;
    }
    r.on_pick = [m](const char* path) {
        if (path) launcher_model_request_bios_path(m, path);
    };
    ui_pick(m, std::move(r));
}

void ui_pick_file(LauncherModel* m, const char* title, std::vector<std::string> patterns, const char* filter,
                  std::function<void(const char*)> on_pick) {
    PickRequest r;
    if (title) r.title = title;
    r.patterns = std::move(patterns);
    if (filter) r.filter = filter;
    r.on_pick = std::move(on_pick);
    ui_pick(m, std::move(r));
}

void ui_pick_folder(LauncherModel* m, const char* title, std::function<void(const char*)> on_pick) {
    PickRequest r;
    r.mode = kPickFolder;
    if (title) r.title = title;
    r.on_pick = std::move(on_pick);
    ui_pick(m, std::move(r));
}

// With a native dialog the callback runs before this returns; with the built-in browser it runs
// later, from builtin_picker_finish. Callers must not count on the answer being there on return.
void ui_pick(LauncherModel* m, PickRequest request) {
    if (launcher_native_file_picker_available()) {
        const bool failed_before = g_native_picker_failed;
        g_native_picker_failed = true;  // unless the dialog answers below
        // These pointers borrow from request.patterns, so the request may be moved only after the
        // dialog call, as happens at the end.
        std::vector<const char*> patterns;
        for (const std::string& p : request.patterns) patterns.push_back(p.c_str());
        const char* const* list = patterns.empty() ? nullptr : patterns.data();
        const int count = int(patterns.size());
        const char* filter = request.filter.empty() ? nullptr : request.filter.c_str();
        const char* title = request.title.empty() ? nullptr : request.title.c_str();
        // Stays "no dialog" for a mode the switch doesn't know, which then goes to the built-in
        // browser.
        int result = kPickNoDialog;
        switch (request.mode) {
        case kPickFolder: result = launcher_try_pick_folder(title, g_pick_buf, sizeof g_pick_buf); break;
        case kPickSave:
            result = launcher_try_pick_save_file(title, list, count, filter, g_pick_buf, sizeof g_pick_buf);
            break;
        case kPickOpen:
            result = launcher_try_pick_file(title, list, count, filter, g_pick_buf, sizeof g_pick_buf);
            break;
        default: break;
        }
        // Cancelling is an answer too: without it here, closing the native dialog would open the
        // built-in one. The flag goes back to its earlier value, not to false, so a past failure
        // stays on record.
        if (result == kPickCancelled || result == kPickPicked) {
            g_native_picker_failed = failed_before;
            // The path lies in the shared g_pick_buf, which the next native pick overwrites; a
            // callback that wants to keep it must copy it.
            if (request.on_pick) request.on_pick(result == kPickPicked ? g_pick_buf : nullptr);
            return;
        }
    }
    open_builtin_picker(m, std::move(request));
}

void open_builtin_picker(const LauncherModel* m, PickRequest request) {
    // If a dialog was still open, its callback is dropped here without being called.
    reset_picker();
    BuiltinPickerState& p = g_picker;
    p.open = true;
    p.mode = request.mode;
    p.embedded = request.embedded;
    p.patterns = std::move(request.patterns);
    p.filter = std::move(request.filter);
    p.on_pick = std::move(request.on_pick);
    const char* title = !request.title.empty()              ? request.title.c_str()
                        : request.mode == kPickFolder ? "Select folder"
                        : request.mode == kPickSave   ? "Save file"
                                                      : "Select file";
    launcher_copy_text(p.title, sizeof p.title, title);

    std::string at;
    const char* appimage = std::getenv("PLINTH_APPIMAGE_PATH");
    const char* home = std::getenv("HOME");
    // The first place that exists wins: the request's start path, the current game's file, the
    // folder holding PLINTH_APPIMAGE_PATH, HOME, then the working folder.
    if (is_regular_file(request.start_path) || is_folder(request.start_path)) {
        at = request.start_path;
    } else if (m && m->rom_set && is_regular_file(m->rom_path)) {
        at = m->rom_path;
    } else if (appimage && is_folder(fs::path(appimage).parent_path().string())) {
        at = fs::path(appimage).parent_path().string();
    } else if (home) {
        at = home;
    } else {
        at = current_folder();
    }
    // A starting file is split: "/games/a.iso" opens the folder "/games" with the full path as the
    // file name, except in folder mode, which has no use for a name. The path is made absolute
    // first, because a bare "a.iso" has an empty parent.
    if (is_regular_file(at)) {
        std::error_code ec;
        const fs::path full = fs::absolute(at, ec);
        if (p.mode != kPickFolder) launcher_copy_text(p.file_name, sizeof p.file_name, (ec ? fs::path(at) : full).c_str());
        at = (ec ? fs::path(at) : full).parent_path().string();
    }
    // Catches a HOME or parent that isn't a folder; the result can still be empty when the working
    // folder can't be read.
    if (!is_folder(at)) at = current_folder();
    launcher_copy_text(p.folder, sizeof p.folder, at.c_str());
    p.focus_name = true;
}

// Compares the last path component without regard to case. A pattern can be a catch-all, an exact
// name, or "*" plus an ending: "*.bin" becomes the ending ".bin" and accepts "GAME.BIN". Other
// wildcards aren't expanded, so "disc?.bin" accepts only a file of that very name.
bool builtin_picker_matches(const char* path) {
    if (g_picker.patterns.empty()) return true;
    const std::string name = lower(fs::path(path ? path : "").filename().string());
    for (const std::string& raw : g_picker.patterns) {
        const std::string pat = lower(raw);
        if (pat.empty() || pat == "*" || pat == "*.*" || pat == name) return true;
        if (pat[0] == '*') {
            const std::string tail = pat.substr(1);
            // The length is checked first because a name shorter than the ending would make the
            // subtraction wrap.
            if (name.size() >= tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0)
                return true;
        }
    }
    return false;
}

void builtin_picker_finish(const char* path) {
    // The callback is moved out before the reset, which would destroy it, and called after, so it
    // may open a new picker without having it wiped. For the same reason `path` must not point
    // into g_picker, whose buffers are cleared before the call.
    std::function<void(const char*)> done = std::move(g_picker.on_pick);
    reset_picker();
    if (done) done(path);
}

// Folders come before files, each group by lower-cased name.
bool picker_entry_before(const PickerEntry& a, const PickerEntry& b) {
    if (a.is_dir != b.is_dir) return a.is_dir;
    return lower(fs::path(a.path).filename().string()) < lower(fs::path(b.path).filename().string());
}

std::vector<PickerEntry> builtin_picker_list() {
    // Sorted by keys made once per entry (the lower-cased name), in the
    // order picker_entry_before gives: the browser lists every frame.
    struct Keyed {
        std::string key;
        PickerEntry entry;
    };
    std::vector<Keyed> keyed;
    std::vector<PickerEntry> out;
    std::error_code ec;
    fs::directory_iterator it(g_picker.folder, fs::directory_options::skip_permission_denied, ec);
    if (ec) {
        // A message already showing is kept; as the list is made every frame, this would otherwise
        // overwrite it each time.
        if (!g_picker.message[0]) say("Unable to open this folder.");
        return out;
    }
    for (const fs::directory_entry& e : it) {
        std::error_code type_ec;
        const fs::file_status st = fs::status(e.path(), type_ec);  // through links
        // The status follows links, so a link to a folder is listed as a folder, and a link whose
        // target is gone is left out.
        if (type_ec || st.type() == fs::file_type::not_found || st.type() == fs::file_type::none) continue;
        const bool dir = fs::is_directory(st);
        // Folder mode lists only folders. The other modes list every folder, whatever the
        // patterns, so the user can still walk through them, plus the files that match.
        if (g_picker.mode == kPickFolder ? !dir : !(dir || builtin_picker_matches(e.path().c_str()))) continue;
        keyed.push_back({lower(e.path().filename().string()), {e.path().string(), dir}});
    }
    // Must stay in step with picker_entry_before. Names that differ only in case have equal keys,
    // and their order among themselves isn't fixed.
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.entry.is_dir != b.entry.is_dir) return a.entry.is_dir;
        return a.key < b.key;
    });
    out.reserve(keyed.size());
    for (Keyed& k : keyed) out.push_back(std::move(k.entry));
    return out;
}

// Checks a folder path that was put into g_picker.folder directly; it only sets or clears the
// message and leaves the path as typed, so it can be corrected.
void builtin_picker_folder_entered() {
    if (is_folder(g_picker.folder))
        g_picker.message[0] = '\0';
    else
        say("That folder does not exist or cannot be opened.");
}

void builtin_picker_up() {
    // "/games/snes" goes to "/games", and "/" is its own parent. A single relative name such as
    // "games" has an empty parent, so the call does nothing.
    const std::string parent = fs::path(g_picker.folder).parent_path().string();
    if (parent.empty()) return;
    launcher_copy_text(g_picker.folder, sizeof g_picker.folder, parent.c_str());
    clear_choice();
}

void builtin_picker_home() {
    const char* home = std::getenv("HOME");
    if (!home) return;
    launcher_copy_text(g_picker.folder, sizeof g_picker.folder, home);
    clear_choice();
}

// Entering a folder drops the chosen file, so a file from the folder just left can't be confirmed
// by mistake. A file is stored by its full listed path, and nothing is final until
// builtin_picker_confirm.
void builtin_picker_choose(const PickerEntry& e) {
    if (e.is_dir) {
        launcher_copy_text(g_picker.folder, sizeof g_picker.folder, e.path.c_str());
        g_picker.file_name[0] = '\0';
    } else {
        launcher_copy_text(g_picker.file_name, sizeof g_picker.file_name, e.path.c_str());
    }
    g_picker.message[0] = '\0';
}

// Permission to overwrite belongs to the name it was asked for, so an edited name has to be asked
// about again.
void builtin_picker_name_edited() { g_picker.overwrite_armed = false; }

// Writes `out` only when it returns true; otherwise it leaves a message for the user and the
// dialog stays open.
bool builtin_picker_confirm(std::string* out) {
    BuiltinPickerState& p = g_picker;
    if (p.mode == kPickSave) {
        fs::path name(p.file_name);
        // A text ending in a slash, such as "saves/", names a folder and has no file name, so it
        // is refused like an empty one.
        if (name.empty() || !name.has_filename()) {
            say("Type a file name to save as.");
            return false;
        }
        // "game.sav" in the folder "/games" becomes "/games/game.sav"; an absolute name ignores
        // the folder shown.
        if (!name.is_absolute()) name = fs::path(p.folder) / name;
        const fs::path parent = name.has_parent_path() ? name.parent_path() : fs::path(p.folder);
        if (!is_folder(parent.string())) {
            say("That folder does not exist.");
            return false;
        }
        std::error_code ec;
        // An existing file takes two presses: the first arms the flag and returns false, the
        // second finds it armed and goes through.
        if (fs::exists(name, ec) && !p.overwrite_armed) {
            p.overwrite_armed = true;
            say("That file already exists. Press Overwrite to replace it.");
            return false;
        }
        *out = name.string();
        return true;
    }
    if (p.mode == kPickFolder) {
        if (is_folder(p.folder)) {
            *out = p.folder;
            return true;
        }
        say("Open an existing folder first.");
        return false;
    }
    // The patterns are checked here as well as in the list, because the name can also be typed by
    // hand.
    if (is_regular_file(p.file_name) && builtin_picker_matches(p.file_name)) {
        *out = p.file_name;
        return true;
    }
    if (!p.filter.empty()) {
        char text[256];
        std::snprintf(text, sizeof text, "Select an existing file matching: %s", p.filter.c_str());
        say(text);
    } else {
        say("Select an existing file of the right type.");
    }
    return false;
}

// Follows the same flag builtin_picker_confirm reads, so the button says "Overwrite" exactly when
// the next press would replace an existing file without asking again.
const char* builtin_picker_confirm_label() {
    switch (g_picker.mode) {
    case kPickFolder: return "Use this folder";
    case kPickSave: return g_picker.overwrite_armed ? "Overwrite" : "Save here";
    default: return "Use selected file";
    }
}
