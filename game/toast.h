// Short notices over the picture: a title and a one-sentence body.
#pragma once

#include <cstdint>

namespace borvik {

void show_toast(const char* title, const char* body);

// The toasts shown so far in this process, and the last one.
struct ToastLog {
    uint32_t count;
    const char* title;
    const char* body;
};
const ToastLog& toast_log();

}  // namespace borvik
