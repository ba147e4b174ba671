// Controller polling over SDL's game-controller interface.
#include "launcher/pad_poll.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>

#include "launcher/paths.h"

namespace {

// Each poll walks SDL's device list, fills one caller entry per game controller and keeps a handle
// open for it in a fixed table of slots keyed by SDL instance id. Handles whose id is not among
// the entries just filled are then closed. The button and rest queries look ids up in that table,
// so they know only controllers that an earlier poll opened, and they read the state SDL last
// updated. Shutdown closes the handles and belongs before SDL itself quits.
struct OpenPad {
    int32_t instance_id;
    SDL_GameController* controller;  // null: the slot is free
    bool gyro_on;
};

// A null controller marks a free slot, so the zeroed table starts with every slot free.
OpenPad s_open[kLauncherPadSlots];

OpenPad* find_open(int32_t instance_id) {
    for (OpenPad& slot : s_open)
        if (slot.controller && slot.instance_id == instance_id) return &slot;
    return nullptr;
}

void close_slot(OpenPad& slot) {
    if (!slot.controller) return;
    if (slot.gyro_on) SDL_GameControllerSetSensorEnabled(slot.controller, SDL_SENSOR_GYRO, SDL_FALSE);
    SDL_GameControllerClose(slot.controller);
    slot = OpenPad{};
}

OpenPad* open_slot(int device_index, int32_t instance_id, const LauncherGamepadInfo& entry) {
    for (OpenPad& slot : s_open) {
        if (slot.controller) continue;
        SDL_GameController* c = SDL_GameControllerOpen(device_index);
        // A failed open ends the search, since another slot would not help. The controller stays
        // listed without a handle and the next poll tries again.
        if (!c) return nullptr;
        slot = OpenPad{instance_id, c, false};
        // SDL allocates this string for the caller, so it is released with SDL_free; it may be
        // null.
        char* mapping = SDL_GameControllerMapping(c);
        std::fprintf(stderr, "[launcher] gamepad opened: id=%u name=\"%s\" guid=%s mapping=\"%s\"\n",
                     unsigned(instance_id), entry.name[0] ? entry.name : "Gamepad",
                     entry.guid[0] ? entry.guid : "unknown", mapping ? mapping : "");
        if (mapping) SDL_free(mapping);
        return &slot;
    }
    return nullptr;  // all slots in use: listed, opened on a later poll
}

void update_gyro(OpenPad& slot, LauncherGamepadInfo& entry, bool want_gyro) {
    if (!want_gyro) {
        if (slot.gyro_on) {
            SDL_GameControllerSetSensorEnabled(slot.controller, SDL_SENSOR_GYRO, SDL_FALSE);
            slot.gyro_on = false;
        }
        return;
    }
    // The sensor is switched on once and remembered. If enabling fails, gyro_on stays false and
    // the next poll tries again.
    if (!slot.gyro_on && SDL_GameControllerHasSensor(slot.controller, SDL_SENSOR_GYRO) &&
        SDL_GameControllerSetSensorEnabled(slot.controller, SDL_SENSOR_GYRO, SDL_TRUE) == 0)
        slot.gyro_on = true;
    float data[3] = {};
    if (slot.gyro_on && SDL_GameControllerGetSensorData(slot.controller, SDL_SENSOR_GYRO, data, 3) == 0) {
        entry.has_gyro = 1;
        // SDL gives angular speed in radians per second about x, y and z; this takes z. When the
        // read fails, the entry keeps the zeros from the poll's memset.
        entry.gyro = data[2];
    }
}

}  // namespace

int launcher_input_poll(LauncherGamepadInfo* entries, int capacity, bool want_gyro) {
    if (!entries || capacity < 1) return 0;
    const int n = capacity < kLauncherPadSlots ? capacity : kLauncherPadSlots;
    // Only the first n entries are cleared: a capacity of 20 clears 8 and leaves the other 12
    // untouched.
    std::memset(entries, 0, sizeof *entries * size_t(n));
    int filled = 0;
    const int devices = SDL_NumJoysticks();
    for (int d = 0; d < devices && filled < n; ++d) {
        if (!SDL_IsGameController(d)) continue;
        // The device index shifts as controllers come and go, while the instance id lasts for the
        // whole connection, so the id is the key.
        const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(d);
        if (id < 0) continue;
        LauncherGamepadInfo& e = entries[filled++];
        e.instance_id = id;
        const char* name = SDL_GameControllerNameForIndex(d);
        launcher_copy_text(e.name, sizeof e.name, name ? name : "Gamepad");
        SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(d), e.guid, sizeof e.guid);
        OpenPad* slot = find_open(id);
        if (!slot) slot = open_slot(d, id, e);
        if (slot) update_gyro(*slot, e, want_gyro);
    }
    // A controller left out because capacity was reached counts as vanished too: with capacity 2
    // and three controllers, the third is not kept open.
    for (OpenPad& slot : s_open) {
        if (!slot.controller) continue;
        bool listed = false;
        for (int i = 0; i < filled && !listed; ++i) listed = entries[i].instance_id == slot.instance_id;
        if (!listed) close_slot(slot);
    }
    return filled;
}

uint32_t launcher_input_gamepad_button_mask(int32_t instance_id) {
    const OpenPad* slot = find_open(instance_id);
    if (!slot) return 0;
    uint32_t mask = 0;
    for (int b = 0; b <= 20; ++b)
        if (SDL_GameControllerGetButton(slot->controller, SDL_GameControllerButton(b))) mask |= 1u << b;
    return mask;
}

bool launcher_input_gamepad_at_rest(int32_t instance_id) {
    const OpenPad* slot = find_open(instance_id);
    if (!slot) return true;
    if (launcher_input_gamepad_button_mask(instance_id)) return false;
    for (int a = 0; a <= 5; ++a) {
        const int v = SDL_GameControllerGetAxis(slot->controller, SDL_GameControllerAxis(a));
        if (v < -7999 || v > 7999) return false;
    }
    return true;
}

void launcher_input_shutdown() {
    for (OpenPad& slot : s_open) close_slot(slot);
}

int launcher_input_open_count() {
    int n = 0;
    for (const OpenPad& slot : s_open) n += slot.controller != nullptr;
    return n;
}
