// The "borvik.presentation" save-state section: the run control, so a state
// taken during a restart or a level start resumes it.
#include <cstring>

#include "game_layer.h"
#include "game_ram.h"
#include "game_state.h"
#include "runtime/host_display.h"
#include "title_menu.h"

namespace {

using borvik::BorvikPresentationState;
using borvik::kPresentationV1Size;
using borvik::kPresentationV2Size;

constexpr int kFieldsV2 = 10;

void put32(uint8_t* p, uint32_t v) {
    for (int k = 0; k < 4; ++k) p[k] = static_cast<uint8_t>(v >> (8 * k));
}

uint32_t get32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// The record of a section of a known length and version; false otherwise.
bool read_record(const void* data, uint32_t length, BorvikPresentationState* out) {
    if (!data) return false;
    const uint32_t want = length == kPresentationV1Size ? 1 : length == kPresentationV2Size ? 2 : 0;
    const auto* p = static_cast<const uint8_t*>(data);
    if (want == 0 || get32(p) != want) return false;
    uint32_t fields[kFieldsV2] = {};
    for (uint32_t k = 0; k < length / 4; ++k) fields[k] = get32(p + 4 * k);
    static_assert(sizeof fields == sizeof *out);
    std::memcpy(out, fields, sizeof *out);
    return true;
}

// A world the level hook can index its limits with.
bool world_known(int32_t world) { return world >= 0 && world < borvik::kWorldCount; }

}  // namespace

uint32_t borvik_state_get(void* buffer, uint32_t capacity) {
    using namespace borvik;
    if (!buffer || capacity < kPresentationV2Size) return UINT32_MAX;
    const int32_t fields[kFieldsV2] = {2,
                                       boss_presentation,
                                       boss_rush,
                                       boss_entry_pending,
                                       selected_world,
                                       selected_level,
                                       pending_level,
                                       reset_queued,
                                       boot_frame,
                                       zephyr_mode};
    auto* p = static_cast<uint8_t*>(buffer);
    for (int k = 0; k < kFieldsV2; ++k) put32(p + 4 * k, static_cast<uint32_t>(fields[k]));
    return kPresentationV2Size;
}

// An absent section, or a version 1 or 2 record whose world is one of the
// five; a state from elsewhere with another world is refused whole.
int borvik_state_validate(const void* data, uint32_t length) {
    if (!data && length == 0) return 1;
    BorvikPresentationState r;
    return read_record(data, length, &r) && world_known(r.selected_world) ? 1 : 0;
}

int borvik_state_set(const void* data, uint32_t length) {
    using namespace borvik;
    if (enabled) borvik_bezel_enabled = 0;
    // An absent section is a state taken without a level choice: the first
    // level, nothing pending.
    BorvikPresentationState r{};
    r.selected_level = 1;
    if (data || length) {
        if (!read_record(data, length, &r) || !world_known(r.selected_world)) return 0;
    }
    boss_presentation = r.boss_presentation;
    boss_rush = r.boss_rush;
    boss_entry_pending = r.boss_entry_pending;
    selected_world = r.selected_world;
    const int32_t limit = level_limits[selected_world];
    selected_level = r.selected_level < 1 ? 1 : r.selected_level > limit ? limit : r.selected_level;
    pending_level = r.pending_level;
    reset_queued = r.reset_queued;
    boot_frame = r.boot_frame;
    selected_zephyr = 0;
    zephyr_mode = 0;
    restore_standard_bytes();
    if (invincibility && hardcore_status == 0) poke(kRamFlags, peek(kRamFlags) & ~0x02);
    clear_water_tracking();
    title_menu_reset();
    return 1;
}
