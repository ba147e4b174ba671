// The game layer's variables: its options, the run control that the options
// and menus queue for the frame driver, and the widescreen compositor's
// tracking state. One instance per process, all on the emulation thread.
#pragma once

#include <cstdint>

// Display settings the window and the [Game] keys share.
extern int32_t borvik_filter_mode;    // display filter 0-4
extern int32_t borvik_voxel_enabled;  // voxel view on
extern int32_t borvik_voxel_pitch;
extern int32_t borvik_voxel_yaw;
extern int32_t borvik_voxel_zoom;
// borvik_bezel_enabled is declared with the display calls (runtime/host_display.h).

namespace borvik {

// Worlds: 0 Garden Land, 1 Fruit Land, 2 Cake Land, 3 Toy Land, 4 Special Zones.
constexpr int kWorldCount = 5;
// The last level of each world.
extern const int32_t level_limits[kWorldCount];

// Options.
extern int32_t achievements_enabled;
extern int32_t freeze_timer;
extern int32_t invincibility;
extern int32_t infinite_lives;
extern int32_t selected_hardcore;
// 0 no hardcore run; 1 in progress; 2 ended by a death; 3 cleared.
extern int32_t hardcore_status;
extern int32_t boss_rush;
extern int32_t selected_zephyr;  // 0 Original, 1 Zephyr Revel, for the next run
extern int32_t zephyr_mode;      // the current run's
extern int32_t selected_world;   // 0-4
extern int32_t selected_level;   // 1..level_limits[selected_world]
extern int32_t enabled;          // widescreen
extern int32_t mode;             // view mode: 0 native, 1 16:9, 2 adaptive

// Command-line diagnostics.
extern uint8_t boss_input_check;
extern uint8_t boss_scene_check;
extern const char* voxel_capture;  // the option's own word, or null
extern int32_t voxel_capture_frame;
extern int64_t voxel_capture_count;  // frame ends counted while a capture is asked for

// Run control.
extern int32_t reset_queued;          // the next frame start powers the console on again
extern int32_t pending_level;         // the next world start takes the selected world and level
extern uint8_t skip_title_requested;  // the queued restart presses through the title at once
extern int32_t boot_frame;            // frames since the queued restart
extern int32_t boss_entry_pending;    // Boss Rush: the next ready room sends the player on to the boss
// 0 none, 1 cinematic, 2 room or combat, 3 end or transition.
extern int32_t boss_presentation;
extern int32_t combat_check_frames;
extern uint32_t diagnostic_frame;  // frames counted while a boss phase is set

// Widescreen compositor.
constexpr int kWaterW = 32;
constexpr int kWaterH = 16;
extern uint32_t last_water[kWaterH * kWaterW];  // row-major, anchored to the native picture
extern uint8_t have_water;       // last_water belongs to the current scene
extern uint8_t toy_water_ready;  // the sampled tile of worlds 3 and 4 is learned
extern int32_t uncertain_frames;
// Where each sampled water cell comes from in the background; same layout as last_water.
extern uint16_t toy_water_pattern[kWaterH * kWaterW];
extern uint8_t toy_water_palette[kWaterH * kWaterW];
extern uint8_t toy_water_bit[kWaterH * kWaterW];

// Forgets the learned scene: no tile, nothing uncertain.
void clear_water_tracking();

// Back to the values at program start (registrations stay); for test fixtures.
void reset_variables();

}  // namespace borvik
