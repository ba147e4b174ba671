// The save-state slot of the running image and the short note that
// reports slot saves and loads.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "diag/ring.h"
#include "frontend/window_internal.h"
#include "runtime/cart_files.h"
#include "runtime/session.h"
#include "runtime/state.h"

namespace zizwin {

namespace {

constexpr uint64_t kNoteMs = 2500;

// Stores the texts, cut to their buffers, and restarts the display time; a null text becomes an
// empty one.
void keep_note(Toasts& t, const char* title, const char* body) {
    std::snprintf(t.note_title, sizeof t.note_title, "%s", title ? title : "");
    std::snprintf(t.note_body, sizeof t.note_body, "%s", body ? body : "");
    t.note_until = now_ms() + kNoteMs;
}

}  // namespace

void state_loaded(WindowSession& w) {
    // The loaded state carries its own frame number; the window's counter follows it so that later
    // frame reports agree with the machine.
    w.frames_done = ziz_ring_frame;
    ziz_session_state_loaded();
}

// For "/games/Foo.nes" on a cartridge the path ends in "saves/Foo.cycstate". A path ending in a
// separator uses the name "game".
void state_slot(const WindowSession& w, char* path, size_t size) {
    const char* image = w.opt.image;
    const char* base = image;
    for (const char* p = image; *p; ++p)
        if (*p == '/' || *p == '\\') base = p + 1;
    char name[512];
    std::snprintf(name, sizeof name, "%.511s", *base ? base : "game");
    // Only the last extension is cut, and a leading dot is kept so that ".nes" does not become an
    // empty name.
    char* dot = std::strrchr(name, '.');
    if (dot && dot != name) *dot = '\0';

    char folder[kPathSize];
    ziz_program_folder(folder, sizeof folder);
    char saves[kPathSize + 8];
    std::snprintf(saves, sizeof saves, "%s/saves", folder);
    ::mkdir(saves, 0777);  // an existing folder is fine; a failure shows when the slot is written
    std::snprintf(path, size, "%s/%s.%s", saves, name, w.fds ? "state" : "cycstate");
}

void note(WindowSession& w, const char* title, const char* body) {
    Toasts& t = w.toast;
    keep_note(t, title, body);
    std::printf("[ziz state] f=%ld %s%s%s\n", static_cast<long>(w.frames_done), t.note_title,
                t.note_body[0] ? ": " : "", t.note_body);
    std::fflush(stdout);
}

void game_toast(WindowSession& w, const char* title, const char* body) {
    Toasts& t = w.toast;
    keep_note(t, title, body);
    // An expiry of 0 makes note_showing false at once, before show_toast runs.
    if (!t.note_title[0] && !t.note_body[0]) t.note_until = 0;  // an empty toast takes the one up down
    show_toast(w, now_ms());
}

// The returned pointers lead into the session's own buffers and change with the next note.
bool note_showing(const WindowSession& w, uint64_t now, const char** title, const char** body) {
    if (now >= w.toast.note_until) return false;
    *title = w.toast.note_title;
    *body = w.toast.note_body;
    return true;
}

bool save_state_slot(WindowSession& w) {
    char path[1200];
    state_slot(w, path, sizeof path);
    char message[256] = "";
    const bool ok = ziz_state_save_file(path, message, sizeof message);
    if (ok) note(w, "STATE SAVED", nullptr);
    else note(w, "STATE NOT SAVED", message);
    return ok;
}

bool load_state_slot(WindowSession& w) {
    char path[1200];
    state_slot(w, path, sizeof path);
    char message[256] = "";
    if (!ziz_state_load_file(path, message, sizeof message)) {
        note(w, "STATE NOT LOADED", message);
        return false;
    }
    // The snapshots belong to the play before the load. A failed load returns earlier and keeps
    // them.
    w.rewind.empty();
    // Runs before note, which prints frames_done.
    state_loaded(w);
    note(w, "STATE LOADED", nullptr);
    return true;
}

}  // namespace zizwin
