/*
 * Gives the game layer's variables their starting values and can put them back. Menu callbacks,
 * settings keys and command-line options write these globals directly, so range checks belong to
 * those writers and nothing here enforces them. Each starting value stands twice, once in its
 * definition and once in reset_variables, and a changed default has to be changed in both places.
 */
#include "game_state.h"

#include <cstring>

#include "achievements.h"
#include "runtime/host_display.h"
#include "title_menu.h"

int32_t borvik_filter_mode = 0;
int32_t borvik_voxel_enabled = 0;
int32_t borvik_voxel_pitch = 59;
int32_t borvik_voxel_yaw = 2;
int32_t borvik_voxel_zoom = 100;
int borvik_bezel_enabled = 0;

namespace borvik {

// Levels count from 1, so an entry is both the last level and the number of levels. Callers must
// check the world before indexing.
const int32_t level_limits[kWorldCount] = {17, 17, 16, 17, 30};

int32_t achievements_enabled = 1;
int32_t freeze_timer = 0;
int32_t invincibility = 0;
int32_t infinite_lives = 0;
int32_t selected_hardcore = 0;
int32_t hardcore_status = 0;
int32_t boss_rush = 0;
int32_t selected_zephyr = 0;
int32_t zephyr_mode = 0;
int32_t selected_world = 0;
int32_t selected_level = 1;
int32_t enabled = 1;
int32_t mode = 0;

uint8_t boss_input_check = 0;
uint8_t boss_scene_check = 0;
const char* voxel_capture = nullptr;
int32_t voxel_capture_frame = 1800;
int64_t voxel_capture_count = 0;

int32_t reset_queued = 0;
int32_t pending_level = 0;
uint8_t skip_title_requested = 0;
int32_t boot_frame = 0;
int32_t boss_entry_pending = 0;
int32_t boss_presentation = 0;
int32_t combat_check_frames = 0;
uint32_t diagnostic_frame = 0;

uint32_t last_water[kWaterH * kWaterW];
uint8_t have_water = 0;
uint8_t toy_water_ready = 0;
int32_t uncertain_frames = 0;
uint16_t toy_water_pattern[kWaterH * kWaterW];
uint8_t toy_water_palette[kWaterH * kWaterW];
uint8_t toy_water_bit[kWaterH * kWaterW];

// Only the flags and the counter are cleared; the sampled arrays keep their old contents until
// they are written again.
void clear_water_tracking() {
    uncertain_frames = 0;
    have_water = 0;
    toy_water_ready = 0;
}

void reset_variables() {
    borvik_filter_mode = 0;
    borvik_voxel_enabled = 0;
    borvik_voxel_pitch = 59;
    borvik_voxel_yaw = 2;
    borvik_voxel_zoom = 100;
    borvik_bezel_enabled = 0;
    achievements_enabled = 1;
    freeze_timer = invincibility = infinite_lives = 0;
    selected_hardcore = hardcore_status = boss_rush = 0;
    selected_zephyr = zephyr_mode = 0;
    selected_world = 0;
    selected_level = 1;
    enabled = 1;
    mode = 0;
    boss_input_check = boss_scene_check = 0;
    voxel_capture = nullptr;
    voxel_capture_frame = 1800;
    voxel_capture_count = 0;
    reset_queued = pending_level = 0;
    skip_title_requested = 0;
    boot_frame = boss_entry_pending = boss_presentation = combat_check_frames = 0;
    diagnostic_frame = 0;
    std::memset(last_water, 0, sizeof last_water);
    std::memset(toy_water_pattern, 0, sizeof toy_water_pattern);
    std::memset(toy_water_palette, 0, sizeof toy_water_palette);
    std::memset(toy_water_bit, 0, sizeof toy_water_bit);
    clear_water_tracking();
    achievement_forget();
    title_menu_reset();
    // Set after title_menu_reset, so that the reset cannot overwrite it.
    title_menu_state().stride = 256;
}

}  // namespace borvik
