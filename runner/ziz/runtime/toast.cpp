/*
 * Keeps one sink pointer; replacing it returns the old one, so a caller can put it back.
 */
#include "runtime/toast.h"

namespace {

ZizToastSink s_sink = nullptr;

}  // namespace

ZizToastSink ziz_toast_set_sink(ZizToastSink sink) {
    const ZizToastSink before = s_sink;
    s_sink = sink;
    return before;
}

void ziz_toast_show(const char* title, const char* body) {
    if (s_sink) s_sink(title, body);
}
