// The debug script driver and its PNG captures.
#include "launcher/debug_driver.h"

#include <SDL.h>
#include <SDL_opengl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "files/png_writer.h"
#include "launcher/capture.h"
#include "launcher/launch_files.h"
#include "launcher/model.h"
#include "launcher/paths.h"
#include "launcher/platform.h"
#include "launcher/window_metrics.h"

namespace {

// Plays a command string against the launcher: init copies the string, cuts it at the semicolons
// in place and keeps pointers into that copy, and the step function, called by the frame loop,
// acts on the next piece. Click, key and text commands push synthetic SDL events, so they reach
// the launcher through its event queue on a later poll, while views, player choice, captures and
// quitting are set on the model directly. All of it shares file-level variables without locks, so
// init has to come before the first step and both belong on one thread.
bool g_active = false;
// The entries of g_cmds point into this buffer, so it must not change while a script runs.
char g_script[2048];
const char* g_cmds[64];
int g_cmd_count = 0;
int g_cmd_index = 0;
int g_wait_frames = 0;
char s_text[256];

Uint32 window_id(const LauncherPlatform* p) { return (p && p->window) ? SDL_GetWindowID(p->window) : 0; }

// Pushed key and text events name the launcher window, so a backend that
// routes events by window does not drop them.
Uint32 s_key_window = 0;

bool starts(const char* s, const char* prefix) { return std::strncmp(s, prefix, std::strlen(prefix)) == 0; }

}  // namespace

void launcher_debug_init() {
    g_active = false;
    g_cmd_count = g_cmd_index = g_wait_frames = 0;
    const char* v = SDL_getenv("ZIV_SCRIPT");
    if (!v || !v[0]) return;
    launcher_copy_text(g_script, sizeof g_script, v);
    char* p = g_script;
    // Stops at 64 commands, the size of g_cmds; the rest is dropped. For "wait:5; quit" the first
    // pass stores "wait:5", the second skips the space and stores "quit", and the null p ends the
    // loop.
    while (p && g_cmd_count < 64) {
        char* semi = std::strchr(p, ';');
        if (semi) *semi = 0;
        while (*p == ' ') ++p;
        // An empty piece, as from ";;" or a final semicolon, takes no slot and so costs no frame.
        if (*p) g_cmds[g_cmd_count++] = p;
        p = semi ? semi + 1 : nullptr;
    }
    // A script of nothing but separators leaves the driver off; if it were active, the first step
    // would quit the launcher.
    if (g_cmd_count > 0) {
        g_active = true;
        std::fprintf(stderr, "[dbg] script: %d commands\n", g_cmd_count);
    }
}

bool launcher_debug_active() { return g_active; }

void synth_click(LauncherPlatform* p, float fx, float fy) {
    const int x = int(fx), y = int(fy);
    const Uint32 id = window_id(p);
    // Moves the real pointer too, so code that asks SDL for the mouse position agrees with the
    // events queued below.
    if (p && p->window) SDL_WarpMouseInWindow(p->window, x, y);
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = id;
    e.motion.x = x;
    e.motion.y = y;
    SDL_PushEvent(&e);
    push_left_click(id, x, y);
}

void push_left_click(uint32_t window_id, int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.windowID = window_id;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = SDL_PRESSED;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
    // SDL_PushEvent copies the event, so the same struct can be altered and queued again.
    e.type = SDL_MOUSEBUTTONUP;
    e.button.state = SDL_RELEASED;
    SDL_PushEvent(&e);
}

namespace {

// A key pressed by the script is let go one frame later: ImGui 1.86 reads
// the keys' state once per frame, so a press and release in the same frame
// would never be seen.
SDL_Event s_release{};
bool s_release_pending = false;

void release_pending_key() {
    if (!s_release_pending) return;
    s_release_pending = false;
    SDL_PushEvent(&s_release);
}

}  // namespace

void synth_key(int keycode) {
    // There is one slot for a held-back release. An earlier key's release goes out before the slot
    // is reused, or that key would stay down.
    release_pending_key();
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.windowID = s_key_window;
    e.key.state = SDL_PRESSED;
    e.key.repeat = 0;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(keycode);
    e.key.keysym.sym = keycode;
    e.key.keysym.mod = KMOD_NONE;
    SDL_PushEvent(&e);
    e.type = SDL_KEYUP;
    e.key.state = SDL_RELEASED;
    s_release = e;
    s_release_pending = true;
}

void launcher_debug_step(LauncherPlatform* p, LauncherModel* m) {
    if (!g_active) return;
    // Comes before the early returns, so a held key is let go even during a wait or after an
    // action was chosen.
    release_pending_key();
    if (!m || m->action != LAUNCHER_ACTION_NONE) return;
    // After "wait:3" the next three calls return here, counting 3 down to 0, and the fourth runs
    // the next command.
    if (g_wait_frames > 0) {
        --g_wait_frames;
        return;
    }
    // Running out of commands quits the launcher, so a script needs no "quit" at its end. A final
    // wait is still served first.
    if (g_cmd_index >= g_cmd_count) {
        m->action = LAUNCHER_ACTION_QUIT;
        return;
    }
    s_key_window = window_id(p);
    const char* cmd = g_cmds[g_cmd_index++];
    if (starts(cmd, "view:")) {
        struct Row {
            const char* name;
            int view;
        };
        // A name missing from this table leaves the view as it is, without a message.
        static const Row kViews[] = {{"dashboard", 0}, {"settings", 1},     {"controller", 2}, {"assist_tools", 5},
                                     {"credits", 6},   {"netplay_mode", 8}, {"netplay", 3},    {"lobby", 7}};
        const char* name = cmd + 5;
        for (const Row& r : kViews)
            if (std::strcmp(name, r.name) == 0) {
                if (r.view == 3) m->lobby_browser_seen = false;
                launcher_model_set_view(m, r.view);
                break;
            }
    } else if (starts(cmd, "player:")) {
        m->config_player = std::clamp(launcher_leading_int(cmd + 7), 0, 7);
    } else if (starts(cmd, "capbtn:")) {
        launcher_model_begin_capture(m, launcher_leading_int(cmd + 7));
    } else if (starts(cmd, "caphk:")) {
        launcher_model_begin_hk_capture(m, launcher_leading_int(cmd + 6));
    } else if (starts(cmd, "size:")) {
        LauncherSize size{};
        if (launcher_parse_bounds(cmd + 5, &size) && p && p->window) {
            SDL_SetWindowSize(p->window, size.width, size.height);
            launcher_platform_refresh_metrics(p);
        }
    } else if (starts(cmd, "click:")) {
        float x = 0, y = 0;
        // Both numbers are required: "click:100" is ignored.
        if (std::sscanf(cmd + 6, "%f,%f", &x, &y) == 2) synth_click(p, x, y);
    } else if (starts(cmd, "key:")) {
        const char* name = cmd + 4;
        if (std::strcmp(name, "escape") == 0) {
            synth_key(SDLK_ESCAPE);
        } else {
            // Takes SDL's own key names, such as "Return" or "Left Shift".
            const SDL_Keycode k = SDL_GetKeyFromName(name);
            if (k == SDLK_UNKNOWN)
                std::fprintf(stderr, "[dbg] unknown key: %s\n", name);
            else
                synth_key(k);
        }
    } else if (starts(cmd, "text:")) {
        launcher_copy_text(s_text, sizeof s_text, cmd + 5);
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = s_key_window;
        // The event's text array holds 32 bytes with the terminator, so one command delivers at
        // most 31 bytes.
        launcher_copy_text(e.text.text, 32, s_text);
        SDL_PushEvent(&e);
    } else if (starts(cmd, "wait:")) {
        g_wait_frames = std::max(0, launcher_leading_int(cmd + 5));
    } else if (starts(cmd, "shot:")) {
        if (p) launcher_capture_png(cmd + 5, p->drawable_width, p->drawable_height);
    } else if (std::strcmp(cmd, "quit") == 0) {
        m->action = LAUNCHER_ACTION_QUIT;
    } else {
        std::fprintf(stderr, "[dbg] unknown command: %s\n", cmd);
    }
}

bool launcher_capture_png(const char* path, int width, int height) {
    if (width <= 0 || height <= 0) return false;
    std::vector<unsigned char> rgba;
    std::vector<uint32_t> argb;
    try {
        // Widened before multiplying, so that a large picture does not overflow int.
        rgba.resize(size_t(width) * size_t(height) * 4);
        argb.resize(size_t(width) * size_t(height));
    } catch (...) {
        return false;
    }
    // Rows must follow each other without padding, because the loop below steps by exactly width *
    // 4 bytes.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // OpenGL's rows run bottom to top; the picture's run top to bottom.
    for (int y = 0; y < height; ++y) {
        // With 480 rows, picture row 0 is read from OpenGL row 479.
        const unsigned char* src = rgba.data() + size_t(height - 1 - y) * size_t(width) * 4;
        // Pixels are stored as 0xAARRGGBB with the framebuffer's alpha replaced by opaque: bytes
        // 0x12, 0x34, 0x56 become 0xFF123456.
        uint32_t* dst = argb.data() + size_t(y) * size_t(width);
        for (int x = 0; x < width; ++x, src += 4)
            dst[x] = 0xFF000000u | uint32_t(src[0]) << 16 | uint32_t(src[1]) << 8 | uint32_t(src[2]);
    }
    // A null path skips the writer and is reported like a failed write.
    const bool ok = path && ziz_write_png(path, argb.data(), width, height);
    if (!ok) {
        std::fprintf(stderr, "[dbg] shot FAILED -> %s\n", path ? path : "");
        return false;
    }
    std::fprintf(stderr, "[dbg] shot -> %s (%dx%d)\n", path, width, height);
    return true;
}
