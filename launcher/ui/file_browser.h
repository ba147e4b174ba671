// Asking the user for a file or a folder: a request goes to the desktop's
// dialog, and where that cannot run, to the launcher's own file browser,
// which is drawn with ImGui. The answer always arrives through the
// request's completion: a path, or null when the user cancelled.
//
// The browser's state and every decision it makes live here without any
// drawing, so they can be exercised without a window; the screens draw it.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct LauncherModel;

enum PickMode : int { kPickOpen = 0, kPickSave = 1, kPickFolder = 2 };

// One request, moved from the screen that builds it into the dispatcher
// and from there into the browser.
struct PickRequest {
    int mode = kPickOpen;
    std::string title;                  // empty: the mode's default
    std::vector<std::string> patterns;  // "*.nes" and the like; empty: every file
    std::string filter;                 // what the patterns describe, shown to the user
    std::string start_path;             // where the built-in browser starts
    bool embedded = false;              // drawn inside the setup wizard
    std::function<void(const char* path)> on_pick;
};

struct BuiltinPickerState {
    bool open = false;
    bool embedded = false;
    bool focus_name = false;  // the name field takes the keyboard once
    int mode = kPickOpen;
    char title[96] = "Select file";
    char folder[1024] = "";
    char file_name[1024] = "";
    char message[256] = "";
    bool overwrite_armed = false;
    std::vector<std::string> patterns;
    std::string filter;
    std::function<void(const char* path)> on_pick;
};

// One row of the browser's listing.
struct PickerEntry {
    std::string path;
    bool is_dir = false;
};

extern BuiltinPickerState g_picker;
// Set once a desktop dialog could not run; never cleared.
extern bool g_native_picker_failed;

// Request builders.
PickRequest rom_pick_request(const LauncherModel* model, const char* title, const char* const* patterns, int count,
                             const char* filter, bool embedded);
void request_rom_picker(LauncherModel* model, const char* title, const char* const* patterns, int count,
                        const char* filter, bool embedded);
void request_bios_picker(LauncherModel* model, const char* title, bool embedded);
void ui_pick_file(LauncherModel* model, const char* title, std::vector<std::string> patterns, const char* filter,
                  std::function<void(const char*)> on_pick);
void ui_pick_folder(LauncherModel* model, const char* title, std::function<void(const char*)> on_pick);

// The desktop dialog when one can run, else the built-in browser.
void ui_pick(LauncherModel* model, PickRequest request);
// Opens the built-in browser on the request, dropping (without calling)
// the completion of any request it showed before.
void open_builtin_picker(const LauncherModel* model, PickRequest request);

// Whether a file name matches the open browser's patterns.
bool builtin_picker_matches(const char* path);
// Closes the browser, then calls its completion (once) with the path or
// null.
void builtin_picker_finish(const char* path);

// The entries of the browser's folder in display order: folders first,
// then names compared after ASCII lower-casing. A folder that cannot be
// listed gives none and a message.
std::vector<PickerEntry> builtin_picker_list();
bool picker_entry_before(const PickerEntry& a, const PickerEntry& b);

// The browser's controls.
void builtin_picker_folder_entered();  // Enter in the folder field
void builtin_picker_up();
void builtin_picker_home();
void builtin_picker_choose(const PickerEntry& entry);
void builtin_picker_name_edited();
// The confirm button: true with the path to finish with, else false with
// the reason in the message.
bool builtin_picker_confirm(std::string* path);
// The confirm button's label for the current state.
const char* builtin_picker_confirm_label();
