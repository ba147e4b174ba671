#include "runtime/toast.h"

namespace {

ZizToastSink s_sink = nullptr;
ZizCardSink s_card_sink = nullptr;

}  // namespace

ZizToastSink ziz_toast_set_sink(ZizToastSink sink) {
    const ZizToastSink before = s_sink;
    s_sink = sink;
    return before;
}

void ziz_toast_show(const char* title, const char* body) {
    if (s_sink) s_sink(title, body);
}

ZizCardSink ziz_card_set_sink(ZizCardSink sink) {
    const ZizCardSink before = s_card_sink;
    s_card_sink = sink;
    return before;
}

void ziz_card_show(const char* title, const char* description, int points) {
    if (s_card_sink) s_card_sink(title, description, points);
}
