/*
 * Keeps a fixed table of named callbacks, each tied to a 6502 address, and runs the enabled ones
 * when execution reaches that address. Plug-ins are registered first, then switched on by name; a
 * change to the enabled set calls the listener. Table order is registration order, which decides
 * who is asked first and keeps indices stable until a reset.
 */
#include <cstring>

#include "runtime/mod_registry.h"

namespace {

NesModFunctionPlugin s_hooks[kNesModMaxPlugins];
int32_t s_count = 0;
// Equals the number of enabled plug-ins, so the entry check can return without a search when it is
// 0.
int32_t s_active = 0;
void (*s_listener)() = nullptr;
uint64_t s_hits = 0;

// Length of name when it is 1-127 characters, else 0.
size_t valid_name_length(const char* name) {
    if (!name) return 0;
    const size_t n = strnlen(name, kNesModPluginNameSize);
    // A full 128 characters would leave no room for the terminator, so such a name counts as
    // invalid.
    return n < kNesModPluginNameSize ? n : 0;
}

NesModFunctionPlugin* find(const char* name) {
    if (!name) return nullptr;
    for (int32_t i = 0; i < s_count; ++i)
        if (std::strcmp(s_hooks[i].name, name) == 0) return &s_hooks[i];
    return nullptr;
}

void notify() {
    if (s_listener) s_listener();
}

}  // namespace

int nes_mod_register_function_entry_plugin(const char* name, uint16_t address, NesModFunctionFn fn) {
    const size_t n = valid_name_length(name);
    if (n == 0 || !fn) return 0;
    // Repeating an identical registration succeeds; reusing the name for another address or
    // function fails.
    if (const NesModFunctionPlugin* p = find(name)) return p->address == address && p->fn == fn ? 1 : 0;
    if (s_count >= kNesModMaxPlugins) return 0;
    NesModFunctionPlugin& p = s_hooks[s_count++];
    std::memcpy(p.name, name, n);
    p.name[n] = '\0';
    p.address = address;
    p.enabled = 0;
    p.fn = fn;
    return 1;
}

int nes_mod_set_function_hook_enabled(const char* name, bool enabled) {
    NesModFunctionPlugin* p = find(name);
    if (!p) return 0;
    const int32_t want = enabled ? 1 : 0;
    // Returning early keeps s_active from counting a plug-in twice and spares the listener a
    // needless call.
    if (p->enabled == want) return 1;
    p->enabled = want;
    s_active += want ? 1 : -1;
    notify();
    return 1;
}

void nes_mod_disable_all_function_hooks() {
    for (int32_t i = 0; i < s_count; ++i) s_hooks[i].enabled = 0;
    s_active = 0;
    notify();
}

int nes_mod_function_hook_enabled(const char* name) {
    const NesModFunctionPlugin* p = find(name);
    return p ? p->enabled : 0;
}

int nes_mod_function_entry(uint16_t pc) {
    if (s_active == 0 || s_count == 0) return 0;
    for (int32_t i = 0; i < s_count; ++i) {
        const NesModFunctionPlugin& p = s_hooks[i];
        // A callback returning 0 declines, and the next match is asked; the first nonzero result
        // ends the search and counts as one hit.
        if (p.enabled && p.address == pc && p.fn(pc) != 0) {
            ++s_hits;
            return 1;
        }
    }
    return 0;
}

uint64_t nes_mod_function_hook_hits() { return s_hits; }

int nes_mod_function_hook_count() { return s_count; }

bool nes_mod_function_hook_at(int index, const char** name, uint16_t* address, int* enabled, NesModFunctionFn* fn) {
    if (index < 0 || index >= s_count) return false;
    const NesModFunctionPlugin& p = s_hooks[index];
    if (name) *name = p.name;
    if (address) *address = p.address;
    if (enabled) *enabled = p.enabled;
    if (fn) *fn = p.fn;
    return true;
}

int nes_mod_function_hooks_active() { return s_active; }

void nes_mod_function_hooks_set_listener(void (*listener)()) { s_listener = listener; }

void nes_mod_function_hooks_reset() {
    std::memset(s_hooks, 0, sizeof s_hooks);
    s_count = 0;
    s_active = 0;
    s_listener = nullptr;
    s_hits = 0;
}
