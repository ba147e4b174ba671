/*
 * Keeps a fixed table of save-state sections, each an id with its save, load and optional validate
 * functions. Saving code can walk it by index, while a loader looks up a section by the id.
 * Entries are appended and stay put until a reset, so an index remains valid.
 */
#include <cstring>

#include "runtime/mod_registry.h"

namespace {

NesModSavestateHook s_hooks[kNesModMaxSections];
int32_t s_count = 0;

NesModSavestateHook* find(const char* id) {
    if (!id) return nullptr;
    for (int32_t i = 0; i < s_count; ++i)
        if (std::strcmp(s_hooks[i].id, id) == 0) return &s_hooks[i];
    return nullptr;
}

// Bounds check shared by the index lookups, which answer null outside 0 to s_count - 1.
const NesModSavestateHook* at(int index) { return index >= 0 && index < s_count ? &s_hooks[index] : nullptr; }

}  // namespace

int nes_mod_register_savestate_hook(const char* id, NesModStateSaveFn save, NesModStateLoadFn load) {
    if (!id || !save || !load) return 0;
    const size_t n = strnlen(id, kNesModSectionIdSize);
    if (n == 0 || n >= kNesModSectionIdSize) return 0;
    // Registering a known id again swaps its save and load functions but keeps its index and
    // validator.
    if (NesModSavestateHook* h = find(id)) {
        h->save = save;
        h->load = load;
        return 1;
    }
    if (s_count >= kNesModMaxSections) return 0;
    NesModSavestateHook& h = s_hooks[s_count++];
    std::memcpy(h.id, id, n);
    h.id[n] = '\0';
    h.save = save;
    h.load = load;
    h.validate = nullptr;
    return 1;
}

int nes_mod_register_savestate_validator(const char* id, NesModStateValidateFn validate) {
    // A validator attaches only to an id already registered, so the section must come first; a
    // null validator is refused and cannot clear one.
    NesModSavestateHook* h = validate ? find(id) : nullptr;
    if (!h) return 0;
    h->validate = validate;
    return 1;
}

int nes_mod_savestate_hook_count() { return s_count; }

const char* nes_mod_savestate_hook_id_at(int index) {
    const NesModSavestateHook* h = at(index);
    return h ? h->id : nullptr;
}

NesModStateSaveFn nes_mod_savestate_hook_get_at(int index) {
    const NesModSavestateHook* h = at(index);
    return h ? h->save : nullptr;
}

NesModStateLoadFn nes_mod_savestate_hook_find_set(const char* id) {
    const NesModSavestateHook* h = find(id);
    return h ? h->load : nullptr;
}

NesModStateValidateFn nes_mod_savestate_hook_validate_at(int index) {
    const NesModSavestateHook* h = at(index);
    return h ? h->validate : nullptr;
}

void nes_mod_savestate_hooks_reset() {
    std::memset(s_hooks, 0, sizeof s_hooks);
    s_count = 0;
}
