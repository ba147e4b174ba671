#include "toast.h"

namespace borvik {
namespace {

ToastLog s_log{0, nullptr, nullptr};

}  // namespace

// The in-game menu draws the toast once the window has one; a headless run
// shows none.
void show_toast(const char* title, const char* body) {
    ++s_log.count;
    s_log.title = title;
    s_log.body = body;
}

const ToastLog& toast_log() { return s_log; }

}  // namespace borvik
