// The window's control commands: liveness and state, held inputs, files,
// the presented width, counters and quitting. Handlers run on the window
// thread between frames; held inputs are counted down and merged by the
// window loop.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "cart/fds.h"
#include "diag/ring.h"
#include "files/png_writer.h"
#include "frontend/tcp_server.h"
#include "frontend/ui_menu.h"
#include "frontend/window_internal.h"
#include "machine/machine.h"
#include "runtime/fds_host.h"
#include "runtime/fds_save.h"
#include "runtime/hooks.h"
#include "runtime/mod_api.h"
#include "runtime/native_index.h"
#include "runtime/render.h"
#include "runtime/run.h"
#include "runtime/session.h"
#include "runtime/state.h"
#include "runtime/video.h"

namespace zizwin {

namespace {

constexpr int kHoldMax = 36000;
constexpr int kHoldDefault = 3;
constexpr int kMaxReadRam = 4096;

// Without a frames member the default of 3 stands. The lower limit matters because a count of 0
// means "not held": a request for 0 frames holds for 1, and one for 100000 holds for 36000.
int32_t hold_frames(const char* line) {
    int32_t frames = kHoldDefault;
    ziz_tcp_long(line, "frames", &frames);
    return std::clamp(frames, 1, kHoldMax);
}

// out must have room for kPathSize bytes.
bool read_path(const char* line, char* out) { return ziz_tcp_path(line, "path", out, kPathSize); }

const char* yes(bool b) { return b ? "true" : "false"; }

// Also serves as the success reply of save_state and load_state, which then carries the frame the
// machine stands at.
void cmd_ping(WindowSession& w, int id, const char*) {
    char fields[32];
    std::snprintf(fields, sizeof fields, "\"frame\":%ld", static_cast<long>(w.frames_done));
    ziz_tcp_ok(id, fields);
}

bool menu_open(const WindowSession& w) { return w.have_menu && ziz_ui_menu_open(); }

// Assembles one flat reply in a fixed buffer, with n as the write position. On a cartridge the
// drive members are filled with neutral values, such as side -1 and sides 0, so the reply keeps
// the same members for both kinds of program.
void cmd_state(WindowSession& w, int id, const char*) {
    char qt[160], qb[400], qhle[96], qsave[96], qbind[96];
    // The quoted texts bring their own quotation marks, which is why the format below has none
    // around these members.
    ziz_tcp_quote(w.toast.up ? w.toast.title : "", qt, sizeof qt);
    ziz_tcp_quote(w.toast.up ? w.toast.body : "", qb, sizeof qb);
    ziz_tcp_quote(w.fds ? ziz_host_hle_text() : "", qhle, sizeof qhle);
    ziz_tcp_quote(w.fds ? ziz_host_disk_save_status() : "", qsave, sizeof qsave);
    char hint[64];
    ziz_binding_hint(w.set.bindings.shortcut[kZizShortcutDisk], hint, sizeof hint);
    ziz_tcp_quote(hint, qbind, sizeof qbind);
    int pw = 0, ph = 0;
    current_picture(w, &pw, &ph);
    char text[2048];
    int n = std::snprintf(
        text, sizeof text,
        "\"frame\":%ld,\"menu_open\":%s,\"fds\":%s,\"side\":%d,\"sides\":%u,\"motor\":%s,\"writing\":%s,"
        "\"toast\":{\"visible\":%s,\"title\":%s,\"body\":%s},\"hle\":%s,\"disk_save\":%s,\"disk_binding\":%s,"
        "\"picture\":[%d,%d],\"dev_ui\":%s,\"plinth_ui\":%s,\"native\":%s",
        static_cast<long>(w.frames_done), yes(menu_open(w)), yes(w.fds), w.fds ? ziz_fds_side() : -1,
        w.fds ? ziz_fds_side_count() : 0u, yes(w.fds && ziz_fds_motor_on()), yes(w.fds && ziz_fds_writing()),
        yes(w.toast.up), qt, qb, qhle, qsave, qbind, pw, ph, yes(false), yes(true), yes(ziz_run_native != 0));
    // snprintf returns the length it wanted to write, not what fitted. Without this limit a cut
    // text would put text + n past the buffer and make the remaining size wrap to a huge number.
    n = std::min(n, static_cast<int>(sizeof text) - 1);
    ZizInputState pads{};
    read_pads(w, &pads);
    n += std::snprintf(text + n, sizeof text - static_cast<size_t>(n), ",\"pads\":[");
    for (int i = 0; i < pads.pad_count && n < 1984; ++i)
        n += std::snprintf(text + n, sizeof text - static_cast<size_t>(n), "%s{\"guid\":\"%s\",\"buttons\":%u}",
                           i ? "," : "", pads.pads[i].guid, pads.pads[i].buttons);
    // The last append may have pushed n beyond the buffer, so the position is checked again before
    // it is used.
    if (n < static_cast<int>(sizeof text) - 1) std::snprintf(text + n, sizeof text - static_cast<size_t>(n), "]");
    ziz_tcp_ok(id, text);
}

// A key event as the keyboard would give it to the window.
void push_key(const WindowSession& w, int scancode, bool down) {
    // A pushed event does not change SDL's own keyboard state array; tcp_merge_keys covers the
    // code that reads key states instead of events.
    SDL_Event ev;
    SDL_zero(ev);
    ev.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    ev.key.windowID = w.win ? SDL_GetWindowID(w.win) : 0;
    ev.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    ev.key.keysym.scancode = static_cast<SDL_Scancode>(scancode);
    ev.key.keysym.sym = SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(scancode));
    SDL_PushEvent(&ev);
}

void cmd_key(WindowSession& w, int id, const char* line) {
    char name[64];
    int32_t scancode = 0;
    // The scancode indexes w.tcp.key, so it has to lie between 1 and kZizKeyCount - 1.
    if (!ziz_tcp_str(line, "name", name, sizeof name) || !ziz_key_parse(name, &scancode) || scancode <= 0 ||
        scancode >= kZizKeyCount) {
        ziz_tcp_err(id, "key: name must be an SDL key name (\"D\", \"Return\", \"Escape\", \"F1\")");
        return;
    }
    // Tested before the counter is set: a key already held only has its count renewed, with no
    // second key-down. Each hold thus gives one down event here and one up event in
    // tcp_count_down.
    if (w.tcp.key[scancode] == 0) push_key(w, scancode, true);
    w.tcp.key[scancode] = hold_frames(line);
    ziz_tcp_ok(id, nullptr);
}

void cmd_pad(WindowSession& w, int id, const char* line) {
    char names[128];
    int32_t code = 0;
    if (!ziz_tcp_str(line, "buttons", names, sizeof names) || !names[0]) {
        ziz_tcp_err(id, "pad: buttons is SDL controller button names joined by + (\"leftshoulder\", \"a+start\")");
        return;
    }
    // ziz_pad_parse gives either one button, as kZizPadButtonBase plus its index, or a chord, as
    // kZizPadChordBase plus a bit mask. Index 3 becomes mask 8; a chord code of base + 9 becomes
    // mask 9, buttons 0 and 3. Other codes leave the mask 0 and are refused below.
    uint32_t mask = 0;
    if (ziz_pad_parse(names, &code)) {
        if (code >= kZizPadButtonBase && code < kZizPadButtonBase + kZizPadButtons)
            mask = 1u << (code - kZizPadButtonBase);
        else if (code > kZizPadChordBase)
            mask = static_cast<uint32_t>(code - kZizPadChordBase);
    }
    // Drops bits beyond the known buttons, so the loop below covers the whole mask and a mask of
    // such bits alone counts as unknown.
    mask &= (1u << kZizPadButtons) - 1;
    if (mask == 0) {
        ziz_tcp_err(id, "pad: unknown button names");
        return;
    }
    // The controller is attached by the first pad command that finds none; later commands go
    // straight to the buttons.
    if (!vpad_attached(w)) {
        if (!vpad_attach(w)) {
            ziz_tcp_err(id, "pad: no virtual controller");
            return;
        }
        // Opened as a game controller before anything is pressed on it: SDL
        // reports a button press as a controller event only on an open
        // controller, and Control Setup's capture goes by those events.
        SDL_PumpEvents();
        open_pads(w);
    }
    const int32_t frames = hold_frames(line);
    for (int b = 0; b < kZizPadButtons; ++b)
        if (mask & (1u << b)) {
            // The count set here is what makes tcp_count_down release the button again; pressing
            // without it would leave the button down.
            w.tcp.pad[b] = frames;
            vpad_set_button(w, b, true);
        }
    ziz_tcp_ok(id, nullptr);
}

// Sets a counter that tcp_merge_input turns into input directly, past the key and controller
// bindings. Names must match in letter case. Shortcuts are tried first and take no notice of
// player.
void cmd_action(WindowSession& w, int id, const char* line) {
    char name[32];
    if (!ziz_tcp_str(line, "name", name, sizeof name)) {
        ziz_tcp_err(id, "action: name");
        return;
    }
    int32_t player = 1;
    ziz_tcp_long(line, "player", &player);
    const int32_t frames = hold_frames(line);
    for (int i = 0; i < kZizShortcutCount; ++i)
        if (std::strcmp(name, ziz_shortcut_key(i)) == 0) {
            w.tcp.shortcut[i] = frames;
            ziz_tcp_ok(id, nullptr);
            return;
        }
    for (int i = 0; i < kZizButtonCount; ++i)
        if (std::strcmp(name, ziz_button_key(i)) == 0 && (player == 1 || player == 2)) {
            // Both players share one array, with player 2's buttons following all of player 1's. A
            // player other than 1 or 2 never reaches this index and ends in the error below.
            w.tcp.action[(player - 1) * kZizButtonCount + i] = frames;
            ziz_tcp_ok(id, nullptr);
            return;
        }
    ziz_tcp_err(id, "action: a shortcut (disk, menu, fast_forward, screenshot, fullscreen) or a button (a ... right)");
}

// The drive as the disk shortcut and the menu work it: the one-button
// action, a chosen side, or a plain eject or insert.
void cmd_disk(WindowSession& w, int id, const char* line) {
    if (!w.fds) {
        ziz_tcp_err(id, "disk: not a disk program");
        return;
    }
    // A request without "do" acts as the one-button press.
    char what[16] = "press";
    ziz_tcp_str(line, "do", what, sizeof what);
    // Stays -1 when no side is given, which makes choose and insert fail below instead of acting
    // on side 0.
    int32_t side = -1;
    ziz_tcp_long(line, "side", &side);
    const uint64_t now = SDL_GetTicks64();
    const long frame = static_cast<long>(w.frames_done);
    bool done = false;
    if (std::strcmp(what, "press") == 0)
        done = ziz_host_disk_press(now, frame) != kZizDiskNone;
    else if (std::strcmp(what, "choose") == 0)
        done = side >= 0 && ziz_host_disk_choose(now, frame, side) != kZizDiskNone;
    else if (std::strcmp(what, "eject") == 0)
        done = ziz_host_disk_eject(frame);
    else if (std::strcmp(what, "insert") == 0)
        done = side >= 0 && ziz_host_disk_insert(frame, side);
    else {
        ziz_tcp_err(id, "disk: do is press, choose, eject or insert");
        return;
    }
    if (!done) {
        ziz_tcp_err(id, "disk: refused (see the drive state)");
        return;
    }
    ziz_tcp_ok(id, nullptr);
}

// Opens or closes the menu when asked to change it, then passes one
// navigation press; the reply tells whether the menu is open afterwards.
void cmd_menu(WindowSession& w, int id, const char* line) {
    if (!w.have_menu) {
        ziz_tcp_err(id, "menu: this window has no runtime menu");
        return;
    }
    bool open = false;
    // The menu offers only a toggle, so it is used just when the wanted state differs; asking for
    // "open": true twice leaves the menu open.
    if (ziz_tcp_bool(line, "open", &open) && open != ziz_ui_menu_open()) ziz_ui_toggle_menu();
    char nav[16];
    if (ziz_tcp_str(line, "nav", nav, sizeof nav)) {
        static const char* const kNav[] = {"toggle", "back", "up", "down", "left", "right", "accept"};
        // The position in kNav is the code handed on, so "accept" is sent as 6. The assertion pins
        // only the first and last codes; the order between them has to be kept in step by hand.
        static_assert(PLINTH_NAV_TOGGLE == 0 && PLINTH_NAV_ACCEPT == 6, "navigation codes in table order");
        const auto* it = std::find_if(std::begin(kNav), std::end(kNav),
                                      [&](const char* name) { return std::strcmp(name, nav) == 0; });
        if (it == std::end(kNav)) {
            // An open request in the same line has already taken effect when this error is sent.
            ziz_tcp_err(id, "menu: nav is toggle, back, up, down, left, right or accept");
            return;
        }
        ziz_ui_nav(static_cast<uint32_t>(it - std::begin(kNav)), false);
    }
    // Asked again here, because the navigation press may itself have opened or closed the menu.
    ziz_tcp_ok(id, ziz_ui_menu_open() ? "\"open\":true" : "\"open\":false");
}

// Sets an axis's settings layer as the menu does: kept in config.ini and,
// on a disk program, handed to the fast-load plan, whose text is the reply
// (empty on a cartridge).
void cmd_hle(WindowSession& w, int id, const char* line) {
    char axis[32], value[16];
    if (!ziz_tcp_str(line, "axis", axis, sizeof axis) || !ziz_tcp_str(line, "value", value, sizeof value)) {
        ziz_tcp_err(id, "hle: axis (auto-swap, fast-load, ...) and value (on, off, default)");
        return;
    }
    // The axis is looked up in the shared table of axes, and its index there is also the number
    // passed to the host.
    const auto found = std::find_if(std::begin(nes_fds_hle_axes), std::end(nes_fds_hle_axes),
                                    [&](const ZizFdsHleAxis& a) { return std::strcmp(axis, a.word) == 0; });
    if (found == std::end(nes_fds_hle_axes)) {
        ziz_tcp_err(id, "hle: unknown axis");
        return;
    }
    const int n = static_cast<int>(found - std::begin(nes_fds_hle_axes));
    // Index 0 is the auto-swap setting and every other index falls to fast-load, so a further axis
    // in the table needs its own case here. A value other than "on" or "off" is stored as -1, the
    // default.
    int8_t* entry = n == 0 ? &w.set.fds_auto_swap : &w.set.fds_fast_load;
    *entry = std::strcmp(value, "on") == 0 ? 1 : std::strcmp(value, "off") == 0 ? 0 : -1;
    // The setting is stored and saved for a cartridge too; only a disk program has a running plan
    // to update.
    if (w.fds) ziz_host_hle_user_set(n, *entry);
    save_settings(w);
    char text[96];
    ziz_tcp_quote(w.fds ? ziz_host_hle_text() : "", text, sizeof text);
    ziz_tcp_ok(id, (std::string("\"hle\":") + text).c_str());
}

void reply_picture_file(int id, const char* path, int w, int h) {
    // Leaves room for a path in which each character takes two after quoting.
    char qpath[2 * kPathSize + 16];
    ziz_tcp_quote(path, qpath, sizeof qpath);
    std::string fields = std::string("\"path\":") + qpath + ",\"size\":[" + std::to_string(w) + "," +
                         std::to_string(h) + "]";
    ziz_tcp_ok(id, fields.c_str());
}

void cmd_screenshot(WindowSession& w, int id, const char* line) {
    // Stays in force when the request names no layer.
    char layer[16] = "picture";
    char path[kPathSize];
    if (ziz_tcp_str(line, "layer", layer, sizeof layer) && std::strcmp(layer, "picture") != 0 &&
        std::strcmp(layer, "ui") != 0) {
        ziz_tcp_err(id, "screenshot: layer is picture (the game alone) or ui (what the window presents)");
        return;
    }
    if (!read_path(line, path)) {
        ziz_tcp_err(id, "screenshot: path");
        return;
    }
    if (std::strcmp(layer, "ui") == 0) {
        // Copies the full size of ui_shot, so that array must not be larger than path.
        std::memcpy(w.tcp.ui_shot, path, sizeof w.tcp.ui_shot);
        w.tcp.ui_shot_id = id;
        // Notes who asked, since the answer is sent later by tcp_answer_ui_shot and another client
        // may be connected by then. This branch returns without a reply of its own.
        w.tcp.ui_shot_client = ziz_tcp_client_serial();
        return;
    }
    int pw = 0, ph = 0;
    const uint32_t* picture = current_picture(w, &pw, &ph);
    // The picture layer is written and answered at once, from the frame current between two steps
    // of the machine.
    if (!picture || !ziz_write_png(path, picture, pw, ph)) {
        ziz_tcp_err(id, "cannot write the file");
        return;
    }
    reply_picture_file(id, path, pw, ph);
}

void cmd_read_ram(WindowSession& w, int id, const char* line) {
    int32_t addr = 0, len = 1;
    ziz_tcp_long(line, "addr", &addr);
    ziz_tcp_long(line, "len", &len);
    // The sum is taken in 64 bits because addr may be close to the int32_t limit. Address 65535
    // with length 1 is the last byte allowed; length 2 there is refused.
    if (len < 1 || len > kMaxReadRam || addr < 0 || static_cast<int64_t>(addr) + len > 65536) {
        ziz_tcp_err(id, "read_ram: addr, len (<= 4096)");
        return;
    }
    std::string fields = "\"hex\":\"";
    // Two digits for each byte and the closing quotation mark, so the string need not grow inside
    // the loop.
    fields.reserve(fields.size() + 2 * static_cast<size_t>(len) + 1);
    static const char kHex[] = "0123456789ABCDEF";
    for (int32_t i = 0; i < len; ++i) {
        uint8_t b = 0;
        // A byte that cannot be peeked is given as 00, which keeps the digits in step with the
        // addresses: byte i is at position 2 * i.
        if (!ziz_debug_peek(static_cast<uint16_t>(addr + i), &b)) b = 0;
        fields += kHex[b >> 4];
        fields += kHex[b & 15];
    }
    fields += '"';
    ziz_tcp_ok(id, fields.c_str());
}

void cmd_ring_dump(WindowSession& w, int id, const char* line) {
    char path[kPathSize];
    if (!read_path(line, path)) {
        ziz_tcp_err(id, "ring_dump: path [first, last]");
        return;
    }
    // A negative last, the default, stands for no upper limit and is passed on as UINT32_MAX.
    int32_t first = 0, last = -1;
    ziz_tcp_long(line, "first", &first);
    ziz_tcp_long(line, "last", &last);
    FILE* f = std::fopen(path, "w");
    if (!f) {
        ziz_tcp_err(id, "cannot write the file");
        return;
    }
    ziz_ring_dump(f, static_cast<uint32_t>(first), last < 0 ? UINT32_MAX : static_cast<uint32_t>(last));
    // Buffered data may reach the disk only on closing, so a full disk can show up here for the
    // first time.
    const bool ok = std::fclose(f) == 0;
    if (!ok) {
        ziz_tcp_err(id, "cannot write the file");
        return;
    }
    ziz_tcp_ok(id, nullptr);
}

// Saves or loads the state file named by the path member; replies to
// every failure and returns whether it went through.
bool state_file(int id, const char* line, const char* usage,
                bool (*action)(const char* path, char* message, size_t message_size)) {
    char path[kPathSize];
    if (!read_path(line, path)) {
        ziz_tcp_err(id, usage);
        return false;
    }
    char message[256] = "";
    if (!action(path, message, sizeof message)) {
        ziz_tcp_err(id, message);
        return false;
    }
    // Sends nothing on success: the caller still has to answer, so that each request gets one
    // reply.
    return true;
}

void cmd_save_state(WindowSession& w, int id, const char* line) {
    if (state_file(id, line, "save_state: path", ziz_state_save_file)) cmd_ping(w, id, line);
}

void cmd_load_state(WindowSession& w, int id, const char* line) {
    if (!state_file(id, line, "load_state: path", ziz_state_load_file)) return;
    // Reached only after a successful load. The snapshots come from the play before it, and a
    // rewind would jump back there.
    w.rewind.empty();
    // Has to run before the reply, which reports frames_done; the client then sees the loaded
    // state's frame.
    state_loaded(w);
    cmd_ping(w, id, line);
}

// A width mode's name, read without regard to case, with 'x', '-' and '_'
// standing for ':'; -1 for no mode.
int video_mode(const char* text) {
    // Rewrites the name into one spelling first, so "16x9", "16-9" and "16_9" all compare equal to
    // "16:9".
    std::string m;
    for (const char* p = text; *p; ++p) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
        m += (c == 'x' || c == '-' || c == '_') ? ':' : c;
    }
    if (m == "stock" || m == "4:3" || m == "off" || m == "0") return 0;
    if (m == "16:9") return 1;
    if (m == "21:9") return 2;
    if (m == "32:9") return 3;
    if (m == "fit" || m == "adaptive" || m == "auto") return 4;
    return -1;
}

void cmd_video(WindowSession& w, int id, const char* line) {
    char text[16];
    // The mode is optional; without it the command only reports the current width.
    if (ziz_tcp_str(line, "mode", text, sizeof text)) {
        const int mode = video_mode(text);
        if (mode < 0) {
            ziz_tcp_err(id, "video: mode is stock, 16:9, 21:9, 32:9 or fit");
            return;
        }
        ziz_video_set_mode(mode);
    }
    // Read back rather than taken from the request, so the reply shows the mode in effect.
    const int mode = ziz_video_mode();
    // The drawable is reported as 0 by 0 while there is no renderer.
    int ow = 0, oh = 0;
    if (w.ren) SDL_GetRendererOutputSize(w.ren, &ow, &oh);
    char fields[256];
    std::snprintf(fields, sizeof fields,
                  "\"mode\":\"%s\",\"width\":%d,\"native_x0\":%d,\"drawable\":[%d,%d],\"compositor\":%s",
                  ziz_video_mode_name(mode), ziz_video_width(), ziz_video_native_x0(), ow, oh,
                  yes(ziz_render_has_compositor()));
    ziz_tcp_ok(id, fields);
}

void cmd_window_size(WindowSession& w, int id, const char* line) {
    int32_t ww = 0, wh = 0;
    // Both sides are required and checked before anything changes: 64 to 8192 wide and 60 to 8192
    // high.
    if (!ziz_tcp_long(line, "w", &ww) || !ziz_tcp_long(line, "h", &wh) || ww < 64 || ww > 8192 || wh < 60 ||
        wh > 8192) {
        ziz_tcp_err(id, "window_size: w, h");
        return;
    }
    if (w.win) SDL_SetWindowSize(w.win, ww, wh);
    ziz_tcp_ok(id, nullptr);
}

void cmd_mod_stats(WindowSession& w, int id, const char*) {
    // The three records are gathered one after the other and sent as one reply; the casts below
    // give each 64-bit counter the type that %llu expects.
    ZizHookStats hooks{};
    ziz_hooks_stats(-1, &hooks);
    ZizModStats calls{};
    ziz_mod_stats(&calls);
    ZizRenderStats render{};
    ziz_render_stats(&render);
    char fields[512];
    std::snprintf(fields, sizeof fields,
                  "\"hook_sites\":%u,\"armed\":%s,\"fired\":%llu,\"handled\":%llu,\"mismatched\":%llu,"
                  "\"scopes\":%llu,\"calls\":%llu,\"call_cycles\":%llu,\"call_failures\":%llu,\"composed\":%llu,"
                  "\"pillarboxed\":%llu,\"native\":%llu",
                  ziz_native_hook_site_count, yes(ziz_hooks_armed != 0),
                  static_cast<unsigned long long>(hooks.callbacks), static_cast<unsigned long long>(hooks.handled),
                  static_cast<unsigned long long>(hooks.mismatches), static_cast<unsigned long long>(calls.scopes),
                  static_cast<unsigned long long>(calls.calls), static_cast<unsigned long long>(calls.cycles),
                  static_cast<unsigned long long>(calls.failed), static_cast<unsigned long long>(render.composed),
                  static_cast<unsigned long long>(render.pillarboxed),
                  static_cast<unsigned long long>(render.native));
    ziz_tcp_ok(id, fields);
}

void cmd_quit(WindowSession& w, int id, const char*) {
    // The reply is sent before the quit request, so it does not depend on how the window loop
    // ends.
    ziz_tcp_ok(id, nullptr);
    ui_host(w).request_quit();
}

// A command of the window's session: the server's handlers carry no
// context, so each one is bound to the process's session here.
template <void (*Command)(WindowSession&, int, const char*)>
void on_session(int id, const char* line) {
    // The command is a template argument, so each instance is a plain function that fits
    // ZizTcpHandler. The session is looked up on every call rather than stored at registration.
    Command(window_session(), id, line);
}

// The commands in the order help lists them, with their summaries.
struct Command {
    const char* name;
    const char* summary;
    ZizTcpHandler handler;
};
// tcp_open registers every row, so a new command needs only its function and a line here; the
// order is the one help shows.
constexpr Command kCommands[] = {
    {"ping", "liveness; the frame counter", on_session<cmd_ping>},
    {"state", "frame, menu, drive, toast, HLE, disk save, bindings, build", on_session<cmd_state>},
    {"key", "hold an SDL key through the bindings: name, frames", on_session<cmd_key>},
    {"pad", "hold virtual game controller buttons: buttons (a+start), frames", on_session<cmd_pad>},
    {"action", "hold an action: name (a..right, disk, menu, ...), player, frames", on_session<cmd_action>},
    {"disk", "the drive: do press|choose|eject|insert, side", on_session<cmd_disk>},
    {"menu", "the runtime menu: open true|false, nav up|down|left|right|accept|back|toggle", on_session<cmd_menu>},
    {"hle", "an HLE axis as the menu sets it: axis, value on|off|default", on_session<cmd_hle>},
    {"screenshot", "layer picture (the game) | ui (what the window presents), path", on_session<cmd_screenshot>},
    {"read_ram", "CPU address space bytes: addr, len", on_session<cmd_read_ram>},
    {"ring_dump", "the always-on event ring to a file: path, first, last", on_session<cmd_ring_dump>},
    {"save_state", "write a save state (ziz_state): path", on_session<cmd_save_state>},
    {"load_state", "load a save state: path", on_session<cmd_load_state>},
    {"video", "the presented width: mode stock|16:9|21:9|32:9|fit (optional)", on_session<cmd_video>},
    {"window_size", "resize the window (Fit follows its drawable): w, h", on_session<cmd_window_size>},
    {"mod_stats", "hook sites, isolated calls, compositor counts", on_session<cmd_mod_stats>},
    {"quit", "close the window (the disk save is written first)", on_session<cmd_quit>},
};

}  // namespace

void tcp_open(WindowSession& w) {
    char* env = std::getenv("ZOVOZAVIV_ZIZ_TCP");
    const int port = ziz_tcp_choose_port(w.opt.tcp_port, env, ziz_settings_default_path());
    // A port below 1 means no server: nothing is registered and the extras are not called.
    if (port < 1) return;
    // Registration comes before the server starts, so a first request finds the commands in place.
    // The extras callback sits between the two, in time for anything it has to set up before
    // listening begins.
    for (const Command& c : kCommands) ziz_tcp_register(c.name, c.summary, c.handler);
    if (w.extras && w.extras->tcp_starting) w.extras->tcp_starting(w.extras->user);
    if (ziz_tcp_start(port))
        std::printf("[ziz tcp] listening on 127.0.0.1:%d\n", port);
    else
        std::fprintf(stderr, "[ziz tcp] cannot listen on port %d\n", port);
    // Pushes the listening message out at once even when standard output is a pipe, so a script
    // waiting for it sees it.
    std::fflush(stdout);
}

void tcp_close() {
    ziz_tcp_stop();
    ziz_tcp_reset();
}

// Takes one frame off every hold, so it is meant to run once a frame. A hold of 3 goes to 2, 1 and
// 0, and the third call releases the key or button. Input has to be merged before this runs, or a
// hold of 1 would be gone unseen.
void tcp_count_down(WindowSession& w) {
    TcpHolds& t = w.tcp;
    for (int k = 0; k < kZizKeyCount; ++k)
        if (t.key[k] != 0 && --t.key[k] == 0) push_key(w, k, false);
    for (int b = 0; b < kZizPadButtons; ++b)
        if (t.pad[b] != 0 && --t.pad[b] == 0) vpad_set_button(w, b, false);
    // Actions and shortcuts need no release event: the merge reads their counters, and a 0 simply
    // adds nothing.
    for (int32_t& n : t.action)
        if (n != 0) --n;
    for (int32_t& n : t.shortcut)
        if (n != 0) --n;
}

// Only sets entries and never clears one, so keys held on the real keyboard stay held. keys must
// have kZizKeyCount entries.
void tcp_merge_keys(const WindowSession& w, uint8_t* keys) {
    for (int k = 0; k < kZizKeyCount; ++k)
        if (w.tcp.key[k] >= 1) keys[k] = 1;
}

void tcp_merge_input(const WindowSession& w, ZizInputResult* in) {
    // The quotient gives the player and the remainder the bit, counted down from the top: button 0
    // sets bit 7 (0x80), button 2 sets bit 5 (0x20). The bits are added to what the other input
    // sources have already set.
    for (int i = 0; i < 2 * kZizButtonCount; ++i)
        if (w.tcp.action[i] != 0) in->pad[i / kZizButtonCount] |= static_cast<uint8_t>(1u << (7 - i % 8));
    for (int i = 0; i < kZizShortcutCount; ++i)
        if (w.tcp.shortcut[i] != 0) in->shortcut[i] = 1;
}

// Finishes the ui screenshot that cmd_screenshot left pending; a negative id means there is none.
void tcp_answer_ui_shot(WindowSession& w) {
    TcpHolds& t = w.tcp;
    if (t.ui_shot_id < 0) return;
    const int id = t.ui_shot_id;
    // Cleared before the work starts, so the request is handled once whether or not the file can
    // be written.
    t.ui_shot_id = -1;
    // When the asking client has gone, the file is still written but nobody is answered; a newer
    // client would take the reply for its own.
    const bool client_here = ziz_tcp_client_serial() == t.ui_shot_client;
    int ow = 0, oh = 0;
    const OutputPng result = write_output_png(w, t.ui_shot, &ow, &oh);
    // These two results get their text here so that the final error reply can use SDL_GetError for
    // every failure; for the others the message is whatever SDL holds.
    if (result == OutputPng::kNoMemory) SDL_SetError("out of memory");
    if (result == OutputPng::kNotWritten) SDL_SetError("cannot write the file");
    if (!client_here) return;
    if (result == OutputPng::kWritten)
        reply_picture_file(id, t.ui_shot, ow, oh);
    else
        ziz_tcp_err(id, SDL_GetError());
}

}  // namespace zizwin
