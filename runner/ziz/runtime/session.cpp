/*
 * Connects the program to the game layer's extras: it fetches them once, collects their
 * command-line options and forwards the session start and frame events to whichever callbacks are
 * set. Options are only queued during parsing; ziz_session_start applies them in command-line
 * order before power_on and stops at the first one refused. Finished frames and loaded states also
 * mark the render service's picture as outdated. The mod functions are stubs.
 */
#include "runtime/session.h"

#include <cstdlib>
#include <cstring>

#include "runtime/hooks.h"
#include "runtime/mod_api.h"
#include "runtime/render.h"

namespace {

// Holds borrowed pointers, so the option table and the argument strings must outlive the queue.
// The value is null for an option that takes none.
struct TakenOption {
    const char* name;
    const char* value;
};

// Kept apart from the pointer because null is a valid answer that must not be asked for again.
bool s_extras_read = false;
const ZizHostExtras* s_extras = nullptr;
TakenOption* s_taken = nullptr;
size_t s_taken_n = 0;
size_t s_taken_cap = 0;

bool append_taken(const char* name, const char* value) {
    if (s_taken_n == s_taken_cap) {
        const size_t cap = s_taken_cap ? s_taken_cap * 2 : 8;
        void* p = std::realloc(s_taken, cap * sizeof(TakenOption));
        // A failed realloc leaves the old block in place, so the options already queued remain
        // usable.
        if (!p) return false;
        s_taken = static_cast<TakenOption*>(p);
        s_taken_cap = cap;
    }
    s_taken[s_taken_n++] = {name, value};
    return true;
}

const ZizHostOption* option_table(const ZizHostExtras* x, size_t* count) {
    *count = 0;
    // The count is tested while still signed; a negative one would turn into a huge size_t.
    if (!x || !x->options || x->option_count <= 0) return nullptr;
    *count = static_cast<size_t>(x->option_count);
    return x->options;
}

}  // namespace

const ZizHostExtras* ziz_session_extras() {
    if (!s_extras_read) {
        s_extras = ziz_host_extras();
        s_extras_read = true;
    }
    return s_extras;
}

bool ziz_session_take_option(int argc, const char* const* argv, int* index, int* needs_value) {
    if (needs_value) *needs_value = 0;
    size_t count = 0;
    const ZizHostOption* rows = option_table(ziz_session_extras(), &count);
    if (!rows || !argv || !index || *index < 0 || *index >= argc || !argv[*index]) return false;
    const char* word = argv[*index];
    for (size_t r = 0; r < count; ++r) {
        const ZizHostOption& row = rows[r];
        if (!row.name || std::strcmp(row.name, word) != 0) continue;
        const char* value = nullptr;
        if (row.takes_value) {
            // Tested before *index moves, so it still points at the option when the value is
            // missing. On success it rests on the last word taken: an option at 3 with a value
            // leaves 4.
            if (*index + 1 >= argc) {
                if (needs_value) *needs_value = 1;
                return false;
            }
            ++*index;
            value = argv[*index];
        }
        if (!append_taken(row.name, value)) {
            if (needs_value) *needs_value = 1;
            return false;
        }
        return true;
    }
    return false;
}

void ziz_session_print_options(FILE* stream) {
    size_t count = 0;
    const ZizHostOption* rows = option_table(ziz_session_extras(), &count);
    if (!rows || !stream) return;
    std::fprintf(stream, "       game options:\n");
    for (size_t r = 0; r < count; ++r) {
        const ZizHostOption& row = rows[r];
        std::fprintf(stream, "         %s%s  %s\n", row.name ? row.name : "", row.takes_value ? " VALUE" : "",
                     row.help ? row.help : "");
    }
}

bool ziz_session_start() {
    const ZizHostExtras* x = ziz_session_extras();
    // Comes before the callbacks below, so a failure here leaves the game layer without options
    // applied or power_on called.
    if (!ziz_hooks_validate()) {
        std::fprintf(stderr,
                     "[ziz hooks] a mod plugin is registered for a hook site this program does not declare; fix "
                     "game.toml [[mod_function_hook]] or the plugin\n");
        return false;
    }
    for (size_t k = 0; k < s_taken_n; ++k) {
        const TakenOption& t = s_taken[k];
        // A queued option without an apply_option callback counts as refused, rather than being
        // dropped silently.
        if (!x || !x->apply_option || !x->apply_option(x->user, t.name, t.value)) {
            std::fprintf(stderr, "%s: invalid value%s%s\n", t.name, t.value ? " " : "", t.value ? t.value : "");
            return false;
        }
    }
    if (x && x->power_on) x->power_on(x->user);
    ziz_render_frame_done();
    return true;
}

void ziz_session_frame_begin() {
    const ZizHostExtras* x = ziz_session_extras();
    if (x && x->frame_begin) x->frame_begin(x->user);
}

void ziz_session_frame_end() {
    // Raised before the frame_end callback, so a present made from inside it already composes the
    // new frame.
    ziz_render_frame_done();
    const ZizHostExtras* x = ziz_session_extras();
    if (x && x->frame_end) x->frame_end(x->user);
    ziz_mod_frame_end();
}

// A state load can change the picture without a frame having run, so the composed canvas must not
// be reused.
void ziz_session_state_loaded() { ziz_render_frame_done(); }

// Only the count is reset; the allocated array stays for the next options.
void ziz_session_forget_options() { s_taken_n = 0; }

// Succeeds even when a root is given, so asking for mods prints a notice but does not stop the
// program. The message buffer is left untouched.
bool ziz_session_mods_init(const char* root, char*, size_t) {
    if (root) std::fprintf(stderr, "[mods] this program is built without mod support; %s is not read\n", root);
    return true;
}

bool ziz_session_mods_enabled() { return false; }

const PlinthLauncherCModCallbacks* ziz_session_mods_provider() { return nullptr; }

bool ziz_session_mods_start(const char*, char*, size_t) { return true; }

void ziz_session_mods_reapply() {}
