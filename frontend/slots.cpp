// The save-state slot of the running image, the rewind ring and the short
// note that reports slot saves and loads.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "diag/ring.h"
#include "frontend/window_internal.h"
#include "runtime/cart_files.h"
#include "runtime/session.h"
#include "runtime/state.h"

namespace zizwin {

ZizRewindRing s_rewind;

namespace {

constexpr uint64_t kNoteMs = 2500;

char s_note_title[64] = "";
char s_note_body[128] = "";
uint64_t s_note_until = 0;

// After a state load: the loop counts on from the loaded frame.
void state_loaded() {
    s_frames_done = ziz_ring_frame;
    ziz_session_state_loaded();
}

}  // namespace

void state_slot(char* path, size_t size) {
    const char* base = s_image;
    for (const char* p = s_image; *p; ++p)
        if (*p == '/' || *p == '\\') base = p + 1;
    char name[512];
    std::snprintf(name, sizeof name, "%.511s", *base ? base : "game");
    char* dot = std::strrchr(name, '.');
    if (dot && dot != name) *dot = '\0';

    char folder[kPathSize];
    ziz_program_folder(folder, sizeof folder);
    char saves[kPathSize + 8];
    std::snprintf(saves, sizeof saves, "%s/saves", folder);
    ::mkdir(saves, 0777);  // an existing folder is fine; a failure shows when the slot is written
    std::snprintf(path, size, "%s/%s.%s", saves, name, s_fds ? "state" : "cycstate");
}

namespace {

void keep_note(const char* title, const char* body) {
    std::snprintf(s_note_title, sizeof s_note_title, "%s", title ? title : "");
    std::snprintf(s_note_body, sizeof s_note_body, "%s", body ? body : "");
    s_note_until = now_ms() + kNoteMs;
}

}  // namespace

void note(const char* title, const char* body) {
    keep_note(title, body);
    std::printf("[ziz state] f=%ld %s%s%s\n", static_cast<long>(s_frames_done), s_note_title,
                s_note_body[0] ? ": " : "", s_note_body);
    std::fflush(stdout);
}

void game_toast(const char* title, const char* body) {
    keep_note(title, body);
    if (!s_note_title[0] && !s_note_body[0]) s_note_until = 0;  // an empty toast takes the one up down
    show_toast(now_ms());
}

bool note_showing(uint64_t now, const char** title, const char** body) {
    if (now >= s_note_until) return false;
    *title = s_note_title;
    *body = s_note_body;
    return true;
}

bool save_state_slot() {
    char path[1200];
    state_slot(path, sizeof path);
    char message[256] = "";
    const bool ok = ziz_state_save_file(path, message, sizeof message);
    if (ok) note("STATE SAVED", nullptr);
    else note("STATE NOT SAVED", message);
    return ok;
}

bool load_state_slot() {
    char path[1200];
    state_slot(path, sizeof path);
    char message[256] = "";
    if (!ziz_state_load_file(path, message, sizeof message)) {
        note("STATE NOT LOADED", message);
        return false;
    }
    s_rewind.empty();
    state_loaded();
    note("STATE LOADED", nullptr);
    return true;
}

void rewind_step() {
    if (s_rewind.restore() == ZizRewindRing::Restore::Restored) state_loaded();
}

}  // namespace zizwin
