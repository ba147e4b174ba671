// The virtual controller, an SDL virtual joystick driven by the script,
// and the game controllers the window reads.
#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "frontend/vpad_script.h"
#include "frontend/window_internal.h"

namespace zizwin {

namespace {

std::vector<ZizVpadStep> s_vpad;
size_t s_vpad_next = 0;
SDL_Joystick* s_vpad_joy = nullptr;

SDL_GameController* s_pads[ZIZ_MAX_PADS] = {};
int s_pad_count = 0;
char s_pad_guid[ZIZ_MAX_PADS][ZIZ_GUID_SIZE] = {};

}  // namespace

void load_vpad_script() {
    if (!s_vpad_path) return;
    if (ziz_vpad_read_script(s_vpad_path, &s_vpad)) vpad_attach();
}

bool vpad_attach() {
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = ZIZ_PAD_AXES;
    desc.nbuttons = ZIZ_PAD_BUTTONS;
    desc.nhats = 0;
    desc.name = "ZOVOzaviv virtual controller";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    if (index >= 0) s_vpad_joy = SDL_JoystickOpen(index);
    if (!s_vpad_joy) {
        std::fprintf(stderr, "virtual controller: %s\n", SDL_GetError());
        return false;
    }
    std::printf("[ziz input] virtual controller attached (%d steps)\n", static_cast<int>(s_vpad.size()));
    return true;
}

bool vpad_attached() { return s_vpad_joy != nullptr; }

void vpad_set_button(int button, bool down) {
    if (s_vpad_joy) SDL_JoystickSetVirtualButton(s_vpad_joy, button, down ? 1 : 0);
}

void vpad_apply_due() {
    if (!s_vpad_joy) return;
    bool applied = false;
    while (s_vpad_next < s_vpad.size() && s_vpad[s_vpad_next].frame <= static_cast<int64_t>(s_frames_done)) {
        const ZizVpadStep& step = s_vpad[s_vpad_next++];
        for (int b = 0; b < ZIZ_PAD_BUTTONS; ++b)
            SDL_JoystickSetVirtualButton(s_vpad_joy, b, static_cast<Uint8>((step.buttons >> b) & 1u));
        for (int a = 0; a < ZIZ_PAD_AXES; ++a) SDL_JoystickSetVirtualAxis(s_vpad_joy, a, step.axes[a]);
        applied = true;
    }
    if (applied) {
        std::printf("[ziz input] f=%ld virtual controller step %d\n", static_cast<long>(s_frames_done),
                    static_cast<int>(s_vpad_next));
        std::fflush(stdout);
    }
}

void close_pads() {
    for (int i = 0; i < s_pad_count; ++i) SDL_GameControllerClose(s_pads[i]);
    s_pad_count = 0;
}

void open_pads() {
    close_pads();
    const int n = SDL_NumJoysticks();
    for (int i = 0; i < n && s_pad_count < ZIZ_MAX_PADS; ++i) {
        if (!SDL_IsGameController(i)) continue;
        SDL_GameController* pad = SDL_GameControllerOpen(i);
        if (!pad) continue;
        char* guid = s_pad_guid[s_pad_count];
        SDL_JoystickGetGUIDString(SDL_JoystickGetGUID(SDL_GameControllerGetJoystick(pad)), guid, ZIZ_GUID_SIZE);
        const char* name = SDL_GameControllerName(pad);
        std::printf("[ziz input] controller %d: %s (%s)\n", s_pad_count, name ? name : "", guid);
        s_pads[s_pad_count++] = pad;
    }
    std::fflush(stdout);
}

void close_vpad() {
    if (s_vpad_joy) SDL_JoystickClose(s_vpad_joy);
    s_vpad_joy = nullptr;
}

void read_pads(ZizInputState* input) {
    input->pad_count = s_pad_count;
    for (int i = 0; i < s_pad_count; ++i) {
        ZizPadState& p = input->pads[i];
        p.buttons = 0;
        for (int b = 0; b < ZIZ_PAD_BUTTONS; ++b)
            if (SDL_GameControllerGetButton(s_pads[i], static_cast<SDL_GameControllerButton>(b))) p.buttons |= 1u << b;
        for (int a = 0; a < ZIZ_PAD_AXES; ++a)
            p.axes[a] = SDL_GameControllerGetAxis(s_pads[i], static_cast<SDL_GameControllerAxis>(a));
        std::memcpy(p.guid, s_pad_guid[i], sizeof p.guid);
    }
}

}  // namespace zizwin
