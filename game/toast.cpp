#include "toast.h"

#include "runtime/toast.h"

namespace borvik {
namespace {

ToastLog s_log{0, nullptr, nullptr};

}  // namespace

// The window shows the toast for a while through the sink it installs in the
// runtime; a headless run shows none.
void show_toast(const char* title, const char* body) {
    ++s_log.count;
    s_log.title = title;
    s_log.body = body;
    ziz_toast_show(title, body);
}

const ToastLog& toast_log() { return s_log; }

}  // namespace borvik
