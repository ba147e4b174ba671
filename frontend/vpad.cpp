// The virtual controller, an SDL virtual joystick driven by the script,
// and the game controllers the window reads.
#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "frontend/vpad_script.h"
#include "frontend/window_internal.h"

namespace zizwin {

// A script that fails to parse attaches no controller. Steps read before the bad token stay in the
// list, but vpad_apply_due leaves them alone while there is no device.
void load_vpad_script(WindowSession& w) {
    if (!w.opt.vpad_path) return;
    if (ziz_vpad_read_script(w.opt.vpad_path, &w.pads.script)) vpad_attach(w);
}

// Needs SDL's joystick subsystem running. The device is declared as a game controller with the
// script's button and axis counts, so open_pads can find it like a physical one.
bool vpad_attach(WindowSession& w) {
    Pads& p = w.pads;
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = kZizPadAxes;
    desc.nbuttons = kZizPadButtons;
    desc.nhats = 0;
    desc.name = "ZOVOzaviv virtual controller";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    if (index >= 0) p.vpad = SDL_JoystickOpen(index);
    if (!p.vpad) {
        std::fprintf(stderr, "virtual controller: %s\n", SDL_GetError());
        return false;
    }
    std::printf("[ziz input] virtual controller attached (%d steps)\n", static_cast<int>(p.script.size()));
    return true;
}

bool vpad_attached(const WindowSession& w) { return w.pads.vpad != nullptr; }

void vpad_set_button(WindowSession& w, int button, bool down) {
    if (w.pads.vpad) SDL_JoystickSetVirtualButton(w.pads.vpad, button, down ? 1 : 0);
}

// Runs before the events are drained, because SDL takes over virtual values at its next joystick
// update. Steps go in file order: one with a lower frame number still waits for those ahead of it.
// With 120 frames done and steps at 60, 120 and 180, the first two are applied, the second one's
// values stand, and next_step becomes 2.
void vpad_apply_due(WindowSession& w) {
    Pads& p = w.pads;
    if (!p.vpad) return;
    bool applied = false;
    while (p.next_step < p.script.size() && p.script[p.next_step].frame <= static_cast<int64_t>(w.frames_done)) {
        const ZizVpadStep& step = p.script[p.next_step++];
        // Writes the whole pad, so a button the step does not name is released. Buttons 0x9 press
        // 0 and 3 and let go of the rest.
        for (int b = 0; b < kZizPadButtons; ++b)
            SDL_JoystickSetVirtualButton(p.vpad, b, static_cast<Uint8>((step.buttons >> b) & 1u));
        for (int a = 0; a < kZizPadAxes; ++a) SDL_JoystickSetVirtualAxis(p.vpad, a, step.axes[a]);
        applied = true;
    }
    if (applied) {
        std::printf("[ziz input] f=%ld virtual controller step %d\n", static_cast<long>(w.frames_done),
                    static_cast<int>(p.next_step));
        std::fflush(stdout);
    }
}

// Entries from count on are stale handles; zeroing count is what makes a second call harmless.
void close_pads(WindowSession& w) {
    Pads& p = w.pads;
    for (int i = 0; i < p.count; ++i) SDL_GameControllerClose(p.pads[i]);
    p.count = 0;
}

// Starts over on each call, since SDL's device indices shift when a controller comes or goes. A
// pad's slot is its rank among those that opened.
void open_pads(WindowSession& w) {
    close_pads(w);
    Pads& p = w.pads;
    const int n = SDL_NumJoysticks();
    for (int i = 0; i < n && p.count < kZizMaxPads; ++i) {
        if (!SDL_IsGameController(i)) continue;
        SDL_GameController* pad = SDL_GameControllerOpen(i);
        if (!pad) continue;
        char* guid = p.guid[p.count];
        SDL_JoystickGetGUIDString(SDL_JoystickGetGUID(SDL_GameControllerGetJoystick(pad)), guid, kZizGuidSize);
        const char* name = SDL_GameControllerName(pad);
        std::printf("[ziz input] controller %d: %s (%s)\n", p.count, name ? name : "", guid);
        p.pads[p.count++] = pad;
    }
    std::fflush(stdout);
}

void close_vpad(WindowSession& w) {
    if (w.pads.vpad) SDL_JoystickClose(w.pads.vpad);
    w.pads.vpad = nullptr;
}

// Fills the first pad_count entries and leaves the others as the caller set them.
void read_pads(const WindowSession& w, ZizInputState* input) {
    const Pads& pads = w.pads;
    input->pad_count = pads.count;
    for (int i = 0; i < pads.count; ++i) {
        ZizPadState& p = input->pads[i];
        p.buttons = 0;
        for (int b = 0; b < kZizPadButtons; ++b)
            if (SDL_GameControllerGetButton(pads.pads[i], static_cast<SDL_GameControllerButton>(b)))
                p.buttons |= 1u << b;
        for (int a = 0; a < kZizPadAxes; ++a)
            p.axes[a] = SDL_GameControllerGetAxis(pads.pads[i], static_cast<SDL_GameControllerAxis>(a));
        std::memcpy(p.guid, pads.guid[i], sizeof p.guid);
    }
}

}  // namespace zizwin
