// The window loop: opens the window, renderer and audio device, then runs
// the machine one NES frame per iteration, reading the inputs through the
// bindings, acting on shortcuts, rewinding or pausing, queueing the audio,
// presenting and pacing to the console's frame rate.
#include <SDL.h>

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "diag/ring.h"
#include "files/png_writer.h"
#include "frontend/sdl_frontend.h"
#include "frontend/tcp_server.h"
#include "frontend/ui_host.h"
#include "frontend/ui_menu.h"
#include "frontend/window_internal.h"
#include "machine/machine.h"
#include "runtime/fds_host.h"
#include "runtime/host_display.h"
#include "runtime/menu_services.h"
#include "runtime/run.h"
#include "runtime/session.h"
#include "runtime/toast.h"
#include "runtime/video.h"

namespace zizwin {

// The 64-bit tick count is used because SDL's 32-bit one wraps after about 49 days.
uint64_t now_ms() { return SDL_GetTicks64(); }

namespace {

constexpr const char* kWindowTitle = "Borvik Quarlen v0.0.4";
constexpr int kAudioRate = 48000;
constexpr int kAudioChunk = 4096;
constexpr int kMaxWindowScale = 8;

// The menu host's services and the toast sink carry no context: they work
// on the process's window session.
void host_apply_settings() { apply_settings(window_session()); }
void host_save_settings() { save_settings(window_session()); }
void host_request_quit() { window_session().running = false; }
uint32_t host_frames_done() { return window_session().frames_done; }
bool host_save_state_slot() { return save_state_slot(window_session()); }
bool host_load_state_slot() { return load_state_slot(window_session()); }
void toast_sink(const char* title, const char* body) { game_toast(window_session(), title, body); }

// What the game layer may ask of the menu while the window shows it.
constexpr ZizMenuServices kMenuServices = {
    .setting_get = ziz_ui_setting_get,
    .setting_set = ziz_ui_setting_set,
    .save_settings = ziz_ui_save_settings,
    .menu_open = ziz_ui_menu_open,
    .toggle_menu = ziz_ui_toggle_menu,
    .open_controls = ziz_ui_open_controls,
    .open_achievements = ziz_ui_open_achievements,
    .load_save_state = ziz_ui_load_save_state,
    .quit = ziz_ui_quit,
    .achievement = ziz_ui_achievement,
};

// The number after the highest "ziz_shot_<digits>.png" in the working
// folder, so earlier screenshots are never replaced.
int next_free_shot() {
    int next = 0;
    DIR* dir = ::opendir(".");
    if (!dir) return next;
    while (const dirent* e = ::readdir(dir)) {
        const char* name = e->d_name;
        if (std::strncmp(name, "ziz_shot_", 9) != 0) continue;
        const char* digits = name + 9;
        const char* end = digits;
        while (std::isdigit(static_cast<unsigned char>(*end))) ++end;
        // At most eight digits are accepted, which keeps atoi within int. "ziz_shot_0007.png"
        // gives 7 and makes next 8, while "ziz_shot_.png" and "ziz_shot_7a.png" are passed over.
        if (end == digits || end - digits > 8 || std::strcmp(end, ".png") != 0) continue;
        const int n = std::atoi(digits);
        if (n >= next) next = n + 1;
    }
    ::closedir(dir);
    return next;
}

// The counter outlives the call and does not go back, so a number is used up even when writing the
// picture fails. The folder is scanned each time to catch files added meanwhile, and the access
// test steps over names that are already taken.
void take_screenshot(const WindowSession& w, int* counter) {
    *counter = std::max(*counter, next_free_shot());
    char name[32];
    do {
        std::snprintf(name, sizeof name, "ziz_shot_%04d.png", (*counter)++);
    } while (::access(name, F_OK) == 0);
    int pw = 0, ph = 0;
    const uint32_t* picture = current_picture(w, &pw, &ph);
    if (picture && ziz_write_png(name, picture, pw, ph)) std::printf("saved %s\n", name);
}

// Rewind and fast-forward are allowed unless the extras supply a callback that says no.
bool assists_allowed(const WindowSession& w) {
    const ZizHostExtras* x = w.extras;
    return !x || !x->assists_allowed || x->assists_allowed(x->user);
}

// With no callback in the spec, SDL plays what pump_audio queues. A failure leaves w.audio at 0,
// which the later audio code tests for. The device starts paused and is released once the machine
// accepts the rate.
void open_audio(WindowSession& w) {
    SDL_AudioSpec want;
    SDL_zero(want);
    want.freq = kAudioRate;
    want.format = AUDIO_S16LSB;
    want.channels = 1;
    want.samples = 1024;
    SDL_AudioSpec have;
    w.audio = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!w.audio) {
        std::fprintf(stderr, "SDL audio: %s (continuing without sound)\n", SDL_GetError());
        return;
    }
    w.audio_rate = have.freq;
    if (ziz_audio_enable(have.freq)) SDL_PauseAudioDevice(w.audio, 0);
}

// Drains the machine's audio; queues it only while the game plays at its
// own pace and less than 100 ms is waiting.
void pump_audio(const WindowSession& w, bool queue) {
    int16_t chunk[kAudioChunk];
    // The limit is in bytes, two per mono sample: at 48000 Hz it is 4800 samples, or 9600 bytes.
    // It is checked before a chunk is added, so the queue can pass it by up to one chunk.
    const Uint32 limit = static_cast<Uint32>(w.audio_rate / 10) * 2;
    const ZizSettings& set = w.set;
    for (int n; (n = ziz_audio_read(chunk, kAudioChunk)) > 0;) {
        // Skipped chunks have already been read, so sound made during fast-forward is dropped here
        // instead of being heard later.
        if (!queue || !set.audio_enabled || !w.audio || SDL_GetQueuedAudioSize(w.audio) >= limit) continue;
        if (set.volume < 100)
            for (int i = 0; i < n; ++i) chunk[i] = static_cast<int16_t>(chunk[i] * set.volume / 100);
        SDL_QueueAudio(w.audio, chunk, static_cast<Uint32>(n) * sizeof(int16_t));
    }
}

// Goes from the presenter's resources to the renderer to the window, since each depends on the
// next. The null tests let window_failed use it after a partial start.
void destroy_window(WindowSession& w) {
    present_shutdown(w);
    if (w.ren) SDL_DestroyRenderer(w.ren);
    if (w.win) SDL_DestroyWindow(w.win);
    w.ren = nullptr;
    w.win = nullptr;
}

// The error is printed before the teardown, whose own SDL calls could replace the message.
int window_failed(WindowSession& w) {
    std::fprintf(stderr, "SDL window: %s\n", SDL_GetError());
    destroy_window(w);
    SDL_Quit();
    return 1;
}

// The icon is optional: if it cannot be loaded, the window keeps its default one.
void set_icon(SDL_Window* win) {
    char path[kPathSize + 32];
    borvik_asset_path(path, sizeof path, "icon.bmp");
    if (SDL_Surface* icon = SDL_LoadBMP(path)) {
        SDL_SetWindowIcon(win, icon);
        SDL_FreeSurface(icon);
    }
}

// Whether a key or controller button is the menu shortcut's own.
bool menu_key(const ZizSettings& set, SDL_Scancode key) { return set.bindings.shortcut[kZizShortcutMenu].key == key; }
bool menu_button(const ZizSettings& set, int button) {
    return set.bindings.shortcut[kZizShortcutMenu].pad == ziz_pad_button_code(button);
}

// The menu's navigation code of a key or controller button, or -1.
int nav_code_of_key(const ZizSettings& set, SDL_Scancode key) {
    switch (key) {
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_SPACE:
        case SDL_SCANCODE_KP_ENTER: return PLINTH_NAV_ACCEPT;
        case SDL_SCANCODE_BACKSPACE: return PLINTH_NAV_BACK;
        case SDL_SCANCODE_ESCAPE: return menu_key(set, key) ? -1 : int{PLINTH_NAV_BACK};
        case SDL_SCANCODE_UP: return PLINTH_NAV_UP;
        case SDL_SCANCODE_DOWN: return PLINTH_NAV_DOWN;
        case SDL_SCANCODE_LEFT: return PLINTH_NAV_LEFT;
        case SDL_SCANCODE_RIGHT: return PLINTH_NAV_RIGHT;
        default: return -1;
    }
}

// The menu shortcut's button is excluded first, whatever it is bound to, for the same reason as
// Escape on the keyboard.
int nav_code_of_button(const ZizSettings& set, int button) {
    if (menu_button(set, button)) return -1;
    switch (button) {
        case SDL_CONTROLLER_BUTTON_A: return PLINTH_NAV_ACCEPT;
        case SDL_CONTROLLER_BUTTON_B: return PLINTH_NAV_BACK;
        case SDL_CONTROLLER_BUTTON_DPAD_UP: return PLINTH_NAV_UP;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return PLINTH_NAV_DOWN;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return PLINTH_NAV_LEFT;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return PLINTH_NAV_RIGHT;
        default: return -1;
    }
}

}  // namespace

// SDL's base path ends in a separator, so none is added. Without a base path the result is
// relative to the working folder. The string from SDL belongs to the caller and is freed here.
void borvik_asset_path(char* out, size_t size, const char* name) {
    char* base = SDL_GetBasePath();
    std::snprintf(out, size, "%sassets/borvik/%s", base ? base : "", name);
    SDL_free(base);
}

// Polling also refreshes the keyboard and controller state that the loop reads afterwards, so this
// must come first. The menu_open value is fixed for the whole batch, even if one of its events
// closes the menu.
void drain_events(WindowSession& w, bool menu_open) {
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
        ziz_ui_process_event(&ev);  // nothing without a menu
        switch (ev.type) {
            case SDL_QUIT: w.running = false; break;
            case SDL_WINDOWEVENT:
                if (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) report_output_size(w);
                break;
            case SDL_CONTROLLERDEVICEADDED:
            // Reopens the whole set rather than the one device, because a change can renumber the
            // others.
            case SDL_CONTROLLERDEVICEREMOVED: open_pads(w); break;
            case SDL_KEYDOWN:
                if (menu_open) {
                    const int code = nav_code_of_key(w.set, ev.key.keysym.scancode);
                    if (code >= 0) ziz_ui_nav(static_cast<uint32_t>(code), ev.key.repeat != 0);
                }
                break;
            case SDL_CONTROLLERBUTTONDOWN:
                if (menu_open) {
                    const int code = nav_code_of_button(w.set, ev.cbutton.button);
                    if (code >= 0) ziz_ui_nav(static_cast<uint32_t>(code), false);
                }
                break;
            default: break;
        }
    }
}

// Texts are copied into t.title and t.body while a toast is up. When none is, those buffers keep
// their old text, so t.up decides whether they count. The menu gets null pointers to take its
// toast down.
void show_toast(WindowSession& w, uint64_t now) {
    Toasts& t = w.toast;
    const char* title = nullptr;
    const char* body = nullptr;
    // A disk toast takes precedence over the state note.
    ZizDiskToast toast;
    if (ziz_host_is_disk() && ziz_disk_action_toast(ziz_host_disk_action(), now, &toast)) {
        char hint[64];
        ziz_binding_hint(w.set.bindings.shortcut[kZizShortcutDisk], hint, sizeof hint);
        ziz_disk_toast_text(&toast, hint, t.disk_title, sizeof t.disk_title, t.disk_body, sizeof t.disk_body);
        title = t.disk_title;
        body = t.disk_body;
        t.up = true;
    } else {
        t.up = note_showing(w, now, &title, &body);
    }
    if (t.up) {
        std::snprintf(t.title, sizeof t.title, "%s", title);
        std::snprintf(t.body, sizeof t.body, "%s", body);
    }
    if (w.have_menu) ziz_ui_set_toast(t.up ? title : nullptr, t.up ? body : nullptr);
}

// Without a menu the game still runs: have_menu stays false, and the calls that need a menu test
// it first.
bool start_menu(WindowSession& w) {
    const ZizUiHost host = ui_host(w);
    w.have_menu = ziz_ui_init(w.win, w.ren, &host);
    if (w.have_menu) ziz_menu_services_install(&kMenuServices);
    return w.have_menu;
}

// The services are withdrawn before the menu shuts down, so the game layer cannot call into a menu
// that is gone.
void stop_menu(WindowSession& w) {
    if (w.have_menu) {
        ziz_menu_services_install(nullptr);
        ziz_ui_shutdown();
    }
    w.have_menu = false;
}

// The services reach the process's window session, which is the one w is.
ZizUiHost ui_host(WindowSession& w) {
    return ZizUiHost{&w.set,
                     w.extras,
                     static_cast<uint8_t>(w.fds ? 1 : 0),
                     host_apply_settings,
                     host_save_settings,
                     host_request_quit,
                     host_frames_done,
                     now_ms,
                     kWindowTitle,
                     host_save_state_slot,
                     host_load_state_slot,
                     ziz_session_mods_provider(),
                     w.opt.image,
                     ziz_session_mods_reapply};
}

}  // namespace zizwin

using namespace zizwin;

int ziz_sdl_main(const char* title, int scale) {
    (void)title;  // the window carries the game's own title
    WindowSession& w = window_session();
    SDL_SetMainReady();
    // A hidden window has no focus, and SDL drops controller events for unfocused programs unless
    // this hint is set.
    if (w.opt.hidden) SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO | SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) != 0) {
        std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
        return 1;
    }
    if (!w.opt.set_path[0]) ziz_settings_default(&w.set);
    // A scale below 1 keeps the one from the settings; 12 is cut to 8.
    if (scale >= 1) w.set.window_scale = std::min(scale, kMaxWindowScale);
    // Must precede start_menu, which passes the flag on to the menu's host.
    w.fds = ziz_host_is_disk();  // the image is loaded by now, whatever it is

    int pw = 0, ph = 0;
    // Called for the picture's size alone. A 256 by 240 picture at scale 3 opens a window of 768
    // by 720.
    current_picture(w, &pw, &ph);
    const int ws = w.set.window_scale;
    w.win = SDL_CreateWindow(kWindowTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, pw * ws, ph * ws,
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | (w.opt.hidden ? SDL_WINDOW_HIDDEN : 0));
    if (!w.win) return window_failed(w);
    w.ren = SDL_CreateRenderer(w.win, -1, SDL_RENDERER_ACCELERATED);
    set_icon(w.win);
    // Falls back to SDL's software renderer where no accelerated one can be made.
    if (!w.ren) w.ren = SDL_CreateRenderer(w.win, -1, SDL_RENDERER_SOFTWARE);
    if (!w.ren || !ensure_texture(w, pw, ph)) return window_failed(w);
    apply_settings(w);
    ziz_video_window_ready();
    report_output_size(w);
    start_menu(w);
    ziz_toast_set_sink(toast_sink);

    open_audio(w);
    // The virtual controller is attached before open_pads, so that the first listing of devices
    // already includes it.
    load_vpad_script(w);
    tcp_open(w);
    open_pads(w);

    const uint64_t freq = SDL_GetPerformanceFrequency();
    const uint64_t ticks_per_frame = static_cast<uint64_t>(kFramePeriod * static_cast<double>(freq));
    // A quarter of a second, in counter ticks: the most lateness the pacing below tries to make
    // up.
    const uint64_t late_limit = freq / 4;
    uint64_t deadline = SDL_GetPerformanceCounter();
    uint64_t last_present = 0;
    SDL_SetWindowTitle(w.win, kWindowTitle);

    uint8_t keys[kZizKeyCount];
    uint8_t held_before[kZizShortcutCount] = {};
    bool menu_was_open = false;
    bool suppress_pads = false;
    int shot_counter = 0;
    uint64_t iteration = 0;
    w.frames_done = 0;  // counted per window, also when a process opens more than one
    w.running = true;
    do {
        vpad_apply_due(w);
        tcp_count_down(w);
        ziz_tcp_poll();

        drain_events(w, w.have_menu && ziz_ui_menu_open());

        int key_count = 0;
        const Uint8* state = SDL_GetKeyboardState(&key_count);
        for (int k = 0; k < kZizKeyCount; ++k) keys[k] = k < key_count && state[k] ? 1 : 0;
        // Merged before ziz_input_eval, so these keys pass through the bindings like those of the
        // keyboard. What tcp_merge_input adds comes after the bindings and bypasses them.
        tcp_merge_keys(w, keys);
        ZizInputState input{};
        input.keys = keys;
        input.key_count = kZizKeyCount;
        read_pads(w, &input);
        ZizInputResult in;
        ziz_input_eval(&w.set.bindings, &input, &in);
        tcp_merge_input(w, &in);

        // True on the iteration where a shortcut goes down. held_before is updated after the last
        // shortcut test, so holding one does not repeat its action.
        auto pressed_now = [&](int i) { return in.shortcut[i] && !held_before[i]; };
        const uint64_t now_msec = now_ms();
        if (pressed_now(kZizShortcutMenu) && w.have_menu) {
            ziz_ui_toggle_menu();
            std::printf("[ziz ui] f=%ld menu %s\n", static_cast<long>(w.frames_done),
                        ziz_ui_menu_open() ? "open" : "closed");
            std::fflush(stdout);
        }
        if (pressed_now(kZizShortcutFullscreen)) {
            w.set.fullscreen = w.set.fullscreen == 0 ? 1 : 0;
            apply_settings(w);
            save_settings(w);
        }
        // Asks the menu again instead of using an earlier answer, since the menu shortcut may have
        // toggled it a few lines up.
        if (pressed_now(kZizShortcutSaveState) && !(w.have_menu && ziz_ui_menu_open())) save_state_slot(w);
        if (pressed_now(kZizShortcutLoadState) && !(w.have_menu && ziz_ui_menu_open())) load_state_slot(w);
        if (pressed_now(kZizShortcutScreenshot)) take_screenshot(w, &shot_counter);
        if (pressed_now(kZizShortcutDisk) && ziz_host_is_disk())
            ziz_host_disk_press(now_msec, static_cast<long>(w.frames_done));
        std::memcpy(held_before, in.shortcut, sizeof held_before);
        // Read after the shortcuts have acted; the rest of the iteration relies on this one value.
        const bool menu_open = w.have_menu && ziz_ui_menu_open();
        show_toast(w, now_msec);

        // Hidden windows are exempt, as they would otherwise stay paused for want of focus.
        const bool focus_pause =
            w.opt.pause_unfocused && !w.opt.hidden && !(SDL_GetWindowFlags(w.win) & SDL_WINDOW_INPUT_FOCUS);
        const bool assists = assists_allowed(w);
        // empty() discards the history here. Once assists are allowed again, rewinding cannot
        // reach back past the stretch where they were not.
        if (!assists && w.rewind.count() > 0) w.rewind.empty();
        const bool rewinding = in.shortcut[kZizShortcutRewind] && assists && !menu_open && !focus_pause;
        bool fast = in.shortcut[kZizShortcutFastForward] && assists;
        const bool paused = menu_open || focus_pause;
        if (!borvik_motion_active()) borvik_motion_reset();
        // The button that closed the menu may still be held and would reach the game as a press.
        if (menu_was_open && !menu_open) suppress_pads = true;

        bool unpaced = false;
        if (rewinding) {
            rewind_step(w);
            if (w.audio) SDL_ClearQueuedAudio(w.audio);
        } else if (!paused) {
            uint8_t p1 = in.pad[0], p2 = in.pad[1];
            if (suppress_pads) {
                // Both pads must read 0 before input passes again. If A closed the menu, the game
                // sees 0 until A is released, and the next press goes through.
                if (p1 == 0 && p2 == 0) suppress_pads = false;
                p1 = p2 = 0;
            }
            // Order matters: the disk action and the pads are set before the frame that should see
            // them runs. ziz_host_disk_frame gets the count before this frame, ziz_host_frame_done
            // the count including it. The rewind capture follows the finished frame.
            ziz_host_disk_frame(now_msec, static_cast<long>(w.frames_done));
            ziz_set_controller(0, p1);
            ziz_set_controller(1, p2);
            ziz_session_frame_begin();
            ziz_run_frame();
            ziz_session_frame_end();
            ++w.frames_done;
            ziz_host_frame_done(static_cast<long>(w.frames_done));
            if (assists) w.rewind.capture(ziz_ring_frame);
            // An unpaced disk frame makes the loop run fast without the shortcut, but only with
            // assists allowed. Otherwise fast stays false and the loop keeps to its deadlines.
            unpaced = ziz_host_is_disk() && ziz_host_frame_unpaced();
            fast = assists && (in.shortcut[kZizShortcutFastForward] || unpaced);
        }

        // Called while paused or rewinding too, because it must still drain the machine's audio.
        pump_audio(w, !rewinding && !fast && !menu_open && !focus_pause);

        const uint64_t present_time = SDL_GetPerformanceCounter();
        // Fast running presents at most 30 times a second, so drawing does not hold it back.
        // Unpaced frames without assists are presented no closer than one frame period apart, and
        // normal play presents each iteration.
        const uint64_t interval = fast ? freq / 30 : (unpaced ? ticks_per_frame : 0);
        if (present_time - last_present >= interval) {
            present(w, iteration);
            last_present = present_time;
        }

        // A negative exit_after means no limit. The count stands still while paused, so the limit
        // is not reached then.
        if (w.opt.exit_after >= 0 && static_cast<long>(w.frames_done) >= w.opt.exit_after) w.running = false;

        const uint64_t now = SDL_GetPerformanceCounter();
        // Moving the deadline along keeps normal pacing from owing or claiming time once fast
        // running ends.
        if (fast) {
            deadline = now;
        } else {
            const uint64_t target = deadline + ticks_per_frame;
            if (now >= target) {
                // The next deadline builds on the target, not on the present time, so small delays
                // do not add up. With a million ticks a second, 20000 late keeps the target and
                // the following frames skip waiting until they catch up, while 300000 late exceeds
                // the limit of 250000 and drops the backlog.
                deadline = now - target > late_limit ? now : target;
            } else {
                const uint64_t ms = (target - now) * 1000 / freq;
                // SDL_Delay can oversleep, so it stops about a millisecond short and the loop
                // below spins out the rest. With 9.6 ms left, ms is 9, the delay is 8, and 1.6 ms
                // are spun.
                if (ms >= 2) SDL_Delay(static_cast<Uint32>(ms - 1));
                while (SDL_GetPerformanceCounter() < target) {
                }
                deadline = target;
            }
        }
        ++iteration;
        menu_was_open = menu_open;
    } while (w.running);

    // From here on the order undoes the start: the toast sink and the menu go before the window
    // and renderer they work with, devices are closed while SDL still runs, and SDL_Quit is last.
    save_settings(w);
    w.rewind.empty();
    tcp_close();
    ziz_toast_set_sink(nullptr);
    stop_menu(w);
    if (w.audio) SDL_CloseAudioDevice(w.audio);
    w.audio = 0;
    close_pads(w);
    close_vpad(w);
    destroy_window(w);
    SDL_Quit();
    return 0;
}
