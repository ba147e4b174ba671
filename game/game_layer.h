// The game layer's functions: what the host-extras record points to, the
// rule plug-ins, the save-state section and the picture steps. The runtime
// and the window reach all of it through ziz_host_extras and the display
// calls (runtime/host_display.h); tests call the pieces directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "runtime/host_extras.h"

// The normal picture of play: the render service's picture with the sprites
// drawn again across the full width and the native edges treated.
const uint32_t* borvik_flat_present(int* width, int* height);

// The present step after the title screen: the voxel view's 426 x 240
// picture while the view is on and the status bar shows, otherwise the flat
// picture. The context is not used.
const uint32_t* borvik_voxel_present(void* context, int* width, int* height);
// The voxel view's per-frame input step; it takes no input.
void borvik_voxel_controls();

// The "borvik.presentation" save-state section.
uint32_t borvik_state_get(void* buffer, uint32_t capacity);
int borvik_state_validate(const void* data, uint32_t length);
int borvik_state_set(const void* data, uint32_t length);

namespace borvik {

// View mode, [Game] keys, options and the assists gate.
int get_mode(void* user);
bool set_mode(void* user, int mode);
void load_setting(void* user, const char* key, const char* value);
void save_setting(void* user, FILE* file);
constexpr int kOptionCount = 7;
extern const ZizHostOption level_options[kOptionCount];
bool level_option(void* user, const char* name, const char* value);
// Stores a view mode of 0-2 and sets the width mode it stands for.
void apply_view_mode(int mode);
bool assists_allowed(void* user);

// Power-on and the frame driver.
bool power_on(void* user);
void level_frame(void* user);
// The frame-end step: the voxel capture of --voxel-capture, once.
void capture_frame(void* user);
// The frames of a restart at which the frame driver presses Start.
bool start_pressed_at(int32_t boot_frame);

// The PRG ROM bytes that tell the standard game mode from Zephyr Revel.
struct ZephyrChange {
    uint32_t offset;  // in PRG ROM
    uint8_t standard;
    uint8_t alternate;
    uint8_t zero[2];
};
static_assert(sizeof(ZephyrChange) == 8);
extern const ZephyrChange zephyr_changes[];
extern const size_t zephyr_change_count;
// Writes every standard byte into a 128 KB PRG ROM; nothing for any other size.
void restore_standard_bytes();

// The "borvik.presentation" record, little-endian; version 1 lacks zephyr_mode.
struct BorvikPresentationState {
    uint32_t version;
    int32_t boss_presentation;
    int32_t boss_rush;
    int32_t boss_entry_pending;
    int32_t selected_world;
    int32_t selected_level;
    int32_t pending_level;
    int32_t reset_queued;
    int32_t boot_frame;
    int32_t zephyr_mode;
};
static_assert(sizeof(BorvikPresentationState) == 40);
static_assert(offsetof(BorvikPresentationState, selected_world) == 16);
static_assert(offsetof(BorvikPresentationState, boot_frame) == 32);
static_assert(offsetof(BorvikPresentationState, zephyr_mode) == 36);
constexpr uint32_t kPresentationV1Size = 36;
constexpr uint32_t kPresentationV2Size = 40;

// Rule plug-ins; each takes the hook site's address and returns nonzero
// when the routine is to be skipped.
int invincibility_overlap_hook(uint16_t pc);
int invincibility_hazard_hook(uint16_t pc);
int invincibility_player_death_hook(uint16_t pc);
int freeze_timer_hook(uint16_t pc);
int invincibility_hook(uint16_t pc);
int hardcore_death_hook(uint16_t pc);
int boss_phase_hook(uint16_t pc);
int special_start_hook(uint16_t pc);
int level_hook(uint16_t pc);
int boss_room_hook(uint16_t pc);

struct RulePlugin {
    const char* name;  // also the hook site's name in the game's declarations
    uint16_t address;
    int (*handler)(uint16_t pc);
};
// Registered in this order, the presentation section between the two lists.
extern const RulePlugin rule_plugins_first[];
extern const size_t rule_plugins_first_count;
extern const RulePlugin rule_plugins_second[];
extern const size_t rule_plugins_second_count;

// The widescreen compositor (a ZizCompositorFn).
int compose(uint32_t* canvas, int width, int height, int native_x0, const uint32_t* native, void* user);

}  // namespace borvik
