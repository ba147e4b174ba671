// Records every closed bus cycle through the trace hook as text such as
// "R8000 W01FD=80", and lets a test act at the end of a chosen cycle.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "diag/trace.h"

namespace ziztest {

struct CycleLog {
    std::string text;
    size_t count = 0;
    std::function<void(size_t index)> on_cycle;  // called after cycle `index` closed

    static CycleLog*& current() {
        static CycleLog* log = nullptr;
        return log;
    }
    static void hook(const ZizTraceCycle& c) {
        CycleLog* log = current();
        char buf[32];
        if (c.kind == 'W')
            std::snprintf(buf, sizeof buf, "W%04X=%02X", c.address, c.value);
        else
            std::snprintf(buf, sizeof buf, "%c%04X", c.kind, c.address);
        if (!log->text.empty()) log->text += ' ';
        log->text += buf;
        size_t index = log->count++;
        if (log->on_cycle) log->on_cycle(index);
    }
    void start() {
        text.clear();
        count = 0;
        current() = this;
        ziz_trace_set_cycle_hook(&CycleLog::hook);
        ziz_trace_file = nullptr;
        ziz_trace_enabled = 1;
    }
    ~CycleLog() {
        ziz_trace_enabled = 0;
        ziz_trace_set_cycle_hook(nullptr);
        current() = nullptr;
    }
};

}  // namespace ziztest
