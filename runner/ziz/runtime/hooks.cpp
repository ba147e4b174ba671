/*
 * Binds the plugins' function hooks to the sites the program declares, and runs them when
 * execution reaches such an address. ziz_hooks_validate must come first: it builds the address
 * bitmap and the plugin list of each site, and the hooks stay disarmed unless it succeeds.
 * ziz_hooks_due is the quick test on the bitmap, and ziz_hooks_fire does the full work of checking
 * the mapped code and calling the plugins. Counts gather per site and in total, and
 * ziz_hooks_frame_end moves the per-frame ones into the event ring.
 */
#include "runtime/hooks.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "diag/ring.h"
#include "files/crc32.h"
#include "machine/machine.h"
#include "runtime/mod_registry.h"

uint8_t ziz_hooks_armed = 0;
uint8_t ziz_hook_hit = 0;
// Address that ziz_hooks_due lets through once without a hook, or -1 for none, a value no 16-bit
// pc can equal.
int32_t ziz_hook_passed = -1;

namespace {

constexpr uint16_t kRingModHook = 28;
constexpr int kMaxContent = 16;

ZizHookSiteEntry* s_sites = nullptr;
// One bit for each of the 65536 addresses: $8003 is bit 3 of byte $1000.
uint8_t s_bits[8192];
ZizHookStats s_total;
bool s_validated = false;
bool s_suspended = false;

// Also the registry's listener, so the flag follows plugins being switched on and off. Disarming
// drops the passed address, which would otherwise suppress a hook after rearming.
void update_armed() {
    const bool armed =
        ziz_native_hook_site_count > 0 && s_validated && !s_suspended && nes_mod_function_hooks_active() > 0;
    ziz_hooks_armed = armed ? 1 : 0;
    if (!armed) ziz_hook_passed = -1;
}

bool named(const char* s) { return s && *s; }

// Whether the mapped bytes at the site are the ones it was declared on.
bool content_matches(const ZizHookSite& site, uint16_t pc) {
    // Longer sites do not fit the buffer and count as a mismatch. Length 0 means the site is
    // declared without a content check.
    if (site.length > kMaxContent) return false;
    if (site.length == 0) return true;
    uint8_t bytes[kMaxContent];
    for (int k = 0; k < site.length; ++k)
        if (!ziz_debug_peek(static_cast<uint16_t>(pc + k), &bytes[k])) return false;
    return nes_crc32(0, bytes, site.length) == site.check;
}

// Return from the hooked routine without bus cycles.
void emulate_rts() {
    // The pushed address lies above the stack pointer, low byte first, and points one before the
    // next instruction. With S = $FB, $34 at $01FC and $12 at $01FD, execution goes on at $1235
    // with S = $FD. The casts keep the pointer within the stack page.
    const uint8_t lo = hw.ram[0x100 + static_cast<uint8_t>(cpu.s + 1)];
    const uint8_t hi = hw.ram[0x100 + static_cast<uint8_t>(cpu.s + 2)];
    cpu.s = static_cast<uint8_t>(cpu.s + 2);
    cpu.pc = static_cast<uint16_t>((hi << 8 | lo) + 1);
}

}  // namespace

bool ziz_hooks_validate() {
    std::free(s_sites);
    s_sites = nullptr;
    std::memset(s_bits, 0, sizeof s_bits);
    s_total = {};
    const uint32_t n = ziz_native_hook_site_count;
    bool ok = true;

    if (n > 0) {
        s_sites = static_cast<ZizHookSiteEntry*>(std::calloc(n, sizeof(ZizHookSiteEntry)));
        if (!s_sites) {
            std::fprintf(stderr, "[ziz hooks] out of memory for %u hook sites\n", n);
            s_validated = false;
            nes_mod_function_hooks_set_listener(update_armed);
            update_armed();
            return false;
        }
        for (uint32_t i = 0; i < n; ++i) {
            const uint16_t a = ziz_native_hook_sites[i].address;
            s_bits[a >> 3] |= static_cast<uint8_t>(1u << (a & 7));
        }
    }

    // Errors do not end the loop, so one run reports every bad registration. A named site needs
    // both name and address to match, an unnamed one only the address, and one plugin can be bound
    // to several sites.
    for (int j = 0; j < nes_mod_function_hook_count(); ++j) {
        const char* name = nullptr;
        uint16_t address = 0;
        nes_mod_function_hook_at(j, &name, &address, nullptr, nullptr);
        bool matched = false;
        for (uint32_t i = 0; s_sites && i < n; ++i) {
            const ZizHookSite& site = ziz_native_hook_sites[i];
            if (named(site.name)) {
                if (!named(name) || std::strcmp(name, site.name) != 0) continue;
                if (address != site.address) {
                    std::fprintf(stderr, "[ziz hooks] plugin %s registered at $%04X, but game.toml declares that site at $%04X\n",
                                 name, address, site.address);
                    ok = false;
                    continue;
                }
            } else if (address != site.address) {
                continue;
            }
            // Set before the limit test, so a plugin turned away from a full site is not also
            // reported as having no site.
            matched = true;
            ZizHookSiteEntry& e = s_sites[i];
            if (e.plugin_count >= kZizHookMaxPerSite) {
                std::fprintf(stderr, "[ziz hooks] more than %d plugins at site %s $%04X\n", kZizHookMaxPerSite,
                             named(site.name) ? site.name : "", site.address);
                ok = false;
                continue;
            }
            // Stores the registry index, not the function. ziz_hooks_fire looks it up on each call
            // and so sees the current enabled state, but the indexes must still mean the same
            // plugins.
            e.plugins[e.plugin_count++] = j;
        }
        if (!matched) {
            std::fprintf(stderr,
                         "[ziz hooks] plugin %s registered at $%04X: this program declares no such "
                         "[[mod_function_hook]] site (game.toml)\n",
                         named(name) ? name : "?", address);
            ok = false;
        }
    }

    s_validated = ok;
    nes_mod_function_hooks_set_listener(update_armed);
    update_armed();
    return ok;
}

void ziz_hooks_suspend(bool on) {
    s_suspended = on;
    update_armed();
}

bool ziz_hooks_due(uint16_t pc) {
    if (!((s_bits[pc >> 3] >> (pc & 7)) & 1)) return false;
    if (static_cast<int32_t>(pc) == ziz_hook_passed) return false;
    // With an interrupt or reset waiting, that goes first and the hook is not due yet.
    return !cpu.nmi_take && !cpu.irq_take && !cpu.reset_pending;
}

void ziz_hooks_fire(uint16_t pc) {
    if (!s_sites) return;
    for (uint32_t i = 0; i < ziz_native_hook_site_count; ++i) {
        const ZizHookSite& site = ziz_native_hook_sites[i];
        ZizHookSiteEntry& e = s_sites[i];
        if (site.address != pc || e.plugin_count == 0) continue;
        // The address alone is not enough, as other code can be mapped there; a mismatch is
        // counted and no plugin is called.
        if (!content_matches(site, pc)) {
            ++e.mismatches;
            ++s_total.mismatches;
            continue;
        }
        for (int k = 0; k < e.plugin_count; ++k) {
            int enabled = 0;
            NesModFunctionFn fn = nullptr;
            if (!nes_mod_function_hook_at(e.plugins[k], nullptr, nullptr, &enabled, &fn) || !enabled || !fn) continue;
            ++e.callbacks;
            ++s_total.callbacks;
            ++e.frame_calls;
            // A nonzero result means the plugin did the routine's work: control returns to the
            // routine's caller, and later plugins are not asked.
            if (fn(pc) != 0) {
                ++e.handled;
                ++s_total.handled;
                ++e.frame_handled;
                emulate_rts();
                return;
            }
            // A plugin that moved pc without claiming the call has redirected execution, so the
            // remaining hooks for the old address no longer apply.
            if (cpu.pc != pc) return;
        }
    }
}

void ziz_hooks_frame_end() {
    if (!s_sites) return;
    for (uint32_t i = 0; i < ziz_native_hook_site_count; ++i) {
        ZizHookSiteEntry& e = s_sites[i];
        if (e.frame_calls > 0) {
            // Capped at 65535 to fit the upper half of the word, with the site index in the lower:
            // 3 handled calls at site 2 give 0x00030002.
            const uint32_t handled = e.frame_handled < 65535 ? static_cast<uint32_t>(e.frame_handled) : 65535u;
            ziz_ring_push_len(kRingModHook, ziz_native_hook_sites[i].address, handled << 16 | (i & 0xFFFFu),
                              static_cast<uint32_t>(e.frame_calls));
        }
        e.frame_calls = 0;
        e.frame_handled = 0;
    }
}

void ziz_hooks_stats(int index, ZizHookStats* out) {
    if (!out) return;
    // A negative index asks for the totals; an index without a site gives zeros.
    if (index < 0) {
        *out = s_total;
    } else if (s_sites && static_cast<uint32_t>(index) < ziz_native_hook_site_count) {
        const ZizHookSiteEntry& e = s_sites[index];
        *out = {e.callbacks, e.handled, e.mismatches};
    } else {
        *out = {};
    }
}
