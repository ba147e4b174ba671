/*
 * Turns a controller script into a list of steps, one per line that starts with a frame number.
 * The reader splits the line into tokens in place, has each translated to a code, and folds the
 * codes into a step that starts out all released and centred. Lines without a leading number are
 * skipped, while an unknown token ends the reading.
 */
#include "frontend/vpad_script.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kLinePiece = 256;  // lines are read in pieces of at most 255 characters

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Adds one parsed controller code to the step.
void apply_code(ZizVpadStep* step, int32_t code) {
    // The code's range tells its kind: single button, axis end, or chord, whose offset is itself a
    // button mask. On an axis, two neighbouring codes share one index, and the odd code is the
    // positive end.
    if (code >= kZizPadButtonBase && code < kZizPadAxisBase) {
        step->buttons |= 1u << (code - kZizPadButtonBase);
    } else if (code >= kZizPadAxisBase && code < kZizPadChordBase) {
        const int axis = (code - kZizPadAxisBase) / 2;
        if (axis < kZizPadAxes) step->axes[axis] = (code & 1) ? 32767 : -32768;
    } else if (code > kZizPadChordBase) {
        step->buttons |= static_cast<uint32_t>(code - kZizPadChordBase);
    }
}

}  // namespace

bool ziz_vpad_read_script(const char* path, std::vector<ZizVpadStep>* steps) {
    FILE* f = path ? std::fopen(path, "r") : nullptr;
    if (!f) {
        std::fprintf(stderr, "cannot read %s\n", path ? path : "");
        return false;
    }
    char line[kLinePiece];
    while (std::fgets(line, sizeof line, f)) {
        char* p = line;
        while (*p == ' ' || *p == '\t') ++p;
        if (!*p || *p == '\r' || *p == '\n' || *p == '#') continue;
        char* end = nullptr;
        const long frame = std::strtol(p, &end, 10);
        if (end == p) continue;

        ZizVpadStep step{};
        step.frame = static_cast<int32_t>(frame);
        p = end;
        for (;;) {
            while (is_blank(*p)) ++p;
            if (!*p) break;
            char* token = p;
            while (*p && !is_blank(*p)) ++p;
            // Ends the token in place and steps past the separator, so the next search starts
            // behind the new terminator.
            if (*p) *p++ = '\0';
            if (std::strcmp(token, "-") == 0) break;
            int32_t code = 0;
            if (!ziz_pad_parse(token, &code)) {
                std::fprintf(stderr, "%s: unknown controller input %s\n", path, token);
                std::fclose(f);
                return false;
            }
            apply_code(&step, code);
        }
        steps->push_back(step);
    }
    std::fclose(f);
    return true;
}
