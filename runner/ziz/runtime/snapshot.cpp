/*
 * Copies the live machine globals into a preallocated ZizSnapshot and writes them back.
 * ziz_snapshot_new measures the variable-sized parts once; take and restore then rely on those
 * stored lengths, so one snapshot can be reused many times. Disk media, HLE state and extra sound
 * are reached through the callbacks in s_parts, which must be installed with ziz_machine_parts_set
 * before a snapshot is created, because its lengths come from them.
 */
#include "runtime/snapshot.h"

#include <cstdlib>
#include <cstring>

#include "apu/apu.h"
#include "cart/hw_cart.h"
#include "machine/hw_bus.h"
#include "runtime/machine_parts.h"
#include "runtime/ramview.h"

namespace {

// The cartridge's own sound core (the VRC7's FM core) takes the sound
// slots unless a layer installs its own.
ZizMachineParts with_cart_sound(ZizMachineParts p) {
    // The size slot decides for all three: a layer that sets it must also bring its own snapshot
    // and restore, since the size and the copy routines have to describe the same data.
    if (!p.sound_snapshot_size) {
        p.sound_snapshot_size = hw_cart_sound_snapshot_size;
        p.sound_snapshot = hw_cart_sound_snapshot;
        p.sound_restore = hw_cart_sound_restore;
    }
    if (!p.sound_reloaded) p.sound_reloaded = hw_cart_sound_reloaded;
    return p;
}

ZizMachineParts s_parts = with_cart_sound({});

// A zero length still gets one byte, so null means only that memory is short and ziz_snapshot_new
// can test each buffer the same way.
uint8_t* alloc_bytes(size_t n) { return static_cast<uint8_t*>(std::calloc(n ? n : 1, 1)); }

size_t apu_size() {
    size_t n = 0;
    apu_state_ptr(&n);
    return n;
}

size_t hle_size() {
    size_t n = 0;
    if (s_parts.hle_state_ptr) s_parts.hle_state_ptr(&n);
    return n;
}

}  // namespace

void ziz_machine_parts_set(const ZizMachineParts* parts) {
    s_parts = with_cart_sound(parts ? *parts : ZizMachineParts{});
}

const ZizMachineParts& ziz_machine_parts() { return s_parts; }

bool ziz_machine_is_fds() { return hw_cart_is_disk_system(); }

size_t ziz_cart_ram_span() {
    // Tested first, so the fixed span applies on the Disk System whatever the wram fields say; on
    // other boards the size is capped at the array.
    if (ziz_machine_is_fds()) return 32768;
    if (!hw_cart.wram_present || hw_cart.wram_size == 0) return 0;
    return hw_cart.wram_size < sizeof hw_cart.wram ? hw_cart.wram_size : sizeof hw_cart.wram;
}

ZizSnapshot* ziz_snapshot_new() {
    auto* s = static_cast<ZizSnapshot*>(std::calloc(1, sizeof(ZizSnapshot)));
    if (!s) return nullptr;
    s->chr_ram_len = hw_cart.chr_ram_len;
    s->apu_len = apu_size();
    s->media_len = s_parts.media_snapshot_size && ziz_machine_is_fds() ? s_parts.media_snapshot_size() : 0;
    s->hle_len = ziz_machine_is_fds() ? hle_size() : 0;
    s->sound_len = s_parts.sound_snapshot_size ? s_parts.sound_snapshot_size() : 0;
    s->validity_len = ziz_ramview_validity_size();
    s->cart = static_cast<ZizCart*>(std::calloc(1, sizeof(ZizCart)));
    s->chr_ram = alloc_bytes(s->chr_ram_len);
    s->apu = alloc_bytes(s->apu_len);
    s->media = alloc_bytes(s->media_len);
    s->hle = alloc_bytes(s->hle_len);
    s->sound = alloc_bytes(s->sound_len);
    s->validity = alloc_bytes(s->validity_len);
    // The struct came zeroed from calloc, so ziz_snapshot_free can release a half-built one: a
    // buffer that failed is null, which std::free ignores.
    if (!s->cart || !s->chr_ram || !s->apu || !s->media || !s->hle || !s->sound || !s->validity) {
        ziz_snapshot_free(s);
        return nullptr;
    }
    return s;
}

void ziz_snapshot_free(ZizSnapshot* s) {
    if (!s) return;
    std::free(s->cart);
    std::free(s->chr_ram);
    std::free(s->apu);
    std::free(s->media);
    std::free(s->hle);
    std::free(s->sound);
    std::free(s->validity);
    std::free(s);
}

void ziz_snapshot_take(ZizSnapshot* s) {
    s->cpu = cpu;
    s->hw = hw;
    std::memcpy(s->cart, &hw_cart, sizeof(ZizCart));
    if (s->chr_ram_len && hw_cart.chr_data)
        std::memcpy(s->chr_ram, hw_cart.chr_data + hw_cart.chr_ram_off, s->chr_ram_len);
    s->ppu = ppu;
    if (s->apu_len) std::memcpy(s->apu, apu_state_ptr(nullptr), s->apu_len);
    if (s->media_len) s_parts.media_snapshot(s->media);
    if (s->hle_len) std::memcpy(s->hle, s_parts.hle_state_ptr(nullptr), s->hle_len);
    if (s->sound_len) s_parts.sound_snapshot(s->sound);
    if (s->validity_len) ziz_ramview_validity_get(s->validity);
    std::memcpy(s->ramview_stats, ziz_ramview_stats, sizeof s->ramview_stats);
    s->ram_code_dirty = ziz_ram_code_dirty;
    s->frame_done = hw_frame_done;
    s->observe_hit = hw_observe_hit;
    s->frame_end_hit = hw_frame_end_hit;
    s->dma_stalls = hw_dma_stalls;
}

void ziz_snapshot_restore(const ZizSnapshot* s) {
    cpu = s->cpu;
    hw = s->hw;
    // The cartridge record must be back before the CHR RAM copy below, which takes chr_data and
    // chr_ram_off from it. The record carries the pointer itself, so the CHR buffer must still be
    // where it was when the snapshot was taken.
    std::memcpy(&hw_cart, s->cart, sizeof(ZizCart));
    if (s->chr_ram_len && hw_cart.chr_data)
        std::memcpy(hw_cart.chr_data + hw_cart.chr_ram_off, s->chr_ram, s->chr_ram_len);
    ppu = s->ppu;
    if (s->apu_len) std::memcpy(apu_state_ptr(nullptr), s->apu, s->apu_len);
    if (s->media_len) s_parts.media_restore(s->media);
    if (s->hle_len) std::memcpy(s_parts.hle_state_ptr(nullptr), s->hle, s->hle_len);
    if (s->sound_len) s_parts.sound_restore(s->sound);
    if (s->validity_len) ziz_ramview_validity_set(s->validity);
    std::memcpy(ziz_ramview_stats, s->ramview_stats, sizeof ziz_ramview_stats);
    ziz_ram_code_dirty = s->ram_code_dirty;
    hw_frame_done = s->frame_done;
    hw_observe_hit = s->observe_hit;
    hw_frame_end_hit = s->frame_end_hit;
    hw_dma_stalls = s->dma_stalls;
    // Runs after all the copies above, so it works on the restored machine and not on a mix of old
    // and new.
    hw_sched_after_restore();
}

const uint8_t* ziz_snapshot_cpu_ram(const ZizSnapshot* s) { return s->hw.ram; }

const uint8_t* ziz_snapshot_cart_ram(const ZizSnapshot* s, size_t* length) {
    if (length) *length = ziz_cart_ram_span();
    return s->cart->wram;
}
