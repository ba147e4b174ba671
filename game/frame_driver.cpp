// The game's power-on step, its frame driver and the standard-bytes restore.
#include <climits>
#include <cstdio>

#include "achievements.h"
#include "apu/apu.h"
#include "cart/cart_record.h"
#include "game_layer.h"
#include "game_ram.h"
#include "game_state.h"
#include "machine/machine.h"
#include "runtime/host_display.h"
#include "runtime/render.h"
#include "runtime/run.h"
#include "title_menu.h"
#include "toast.h"
#include "voxel_view.h"

namespace borvik {

namespace {

constexpr uint8_t kPadA = 0x80, kPadStart = 0x10, kPadLeft = 0x02, kPadRight = 0x01;
constexpr int32_t kPlayerReady = 1;       // the diagnostics wait for it
constexpr int32_t kPlayerInBoss = 0x41;  // where a Boss Rush title skip stops
constexpr int32_t kLevelGivenUp = 1801;  // boot frames after which a pending level is dropped

// Stops at the top, so a long-running counter neither overflows nor comes round to a trigger value
// again.
int32_t plus_one(int32_t v) { return v < INT32_MAX ? v + 1 : v; }

void boss_diagnostic_line() {
    std::fprintf(stderr, "boss player:");
    for (uint16_t a = 0x0400; a <= 0x040F; ++a) std::fprintf(stderr, " %02x", peek(a));
    std::fprintf(stderr, " C1=%02x DC=%02x B1=%02x E8=%02x input=%02x\n", peek(0x00C1), peek(0x00DC), peek(0x00B1),
                 peek(0x00E8), peek(0x0086));
}

// A pending level is reason enough to go on. Without one, Boss Rush continues while a boss entry
// is pending, or until the boss presentation starts or the player byte reaches 0x41.
bool skip_goes_on() {
    if (pending_level != 0) return true;
    return boss_rush && (boss_entry_pending != 0 || (boss_presentation == 0 && peek(kRamPlayer) != kPlayerInBoss));
}

// Runs the title sequence inside one frame start, pressing Start on its
// schedule; hook plug-ins fire in these frames as in any other.
void skip_title() {
    // Bounds the loop, so a title that never reaches its goal cannot hang the frame start.
    const int32_t limit = boss_rush ? 6000 : 1800;
    while (skip_goes_on() && boot_frame < limit) {
        const int32_t f = boot_frame++;
        ziz_set_controller(0, start_pressed_at(f) ? kPadStart : 0);
        ziz_run_frame();
    }
    // Releases Start, which may still be down if the loop ended on a press frame.
    ziz_set_controller(0, 0);
}

void queued_restart() {
    // Cleared first, so a request raised during the restart is not lost.
    reset_queued = 0;
    if (enabled) borvik_bezel_enabled = 0;
    title_menu_reset();
    ziz_power_on(0);
    ziz_run_power_on();
    selected_zephyr = 0;
    zephyr_mode = 0;
    restore_standard_bytes();
    clear_water_tracking();
    // The Start schedule counts from here, so this must come before skip_title.
    boot_frame = 0;
    if (skip_title_requested == 1) {
        skip_title_requested = 0;
        skip_title();
    }
}

}  // namespace

// Three presses of two frames each, at 120, 300 and 600. Both skip_title and the pending-level
// step in level_frame follow it.
bool start_pressed_at(int32_t f) { return f == 120 || f == 121 || f == 300 || f == 301 || f == 600 || f == 601; }

// The offsets apply to a program of exactly 131,072 bytes; a cartridge of another size is left
// alone. Repeating the call writes the same bytes again.
void restore_standard_bytes() {
    if (!hw_cart.prg_data || hw_cart.prg_len != 131072) return;
    for (size_t i = 0; i < zephyr_change_count; ++i)
        hw_cart.prg_data[zephyr_changes[i].offset] = zephyr_changes[i].standard;
}

bool power_on(void*) {
    if (enabled) borvik_bezel_enabled = 0;
    title_menu_reset();
    achievement_attempt_restart();
    selected_zephyr = 0;
    zephyr_mode = 0;
    restore_standard_bytes();
    boss_presentation = 0;
    clear_water_tracking();
    ziz_render_set_compositor(compose, nullptr);
    // The boss input check overrides the chosen view with mode 1.
    apply_view_mode(boss_input_check ? 1 : mode);
    return true;
}

// The order decides who wins: later steps overwrite the controller set by earlier ones, and the
// hardcore rules clear the cheats before the infinite-lives step can use them.
void level_frame(void*) {
    // The title-screen menu takes its input first, ahead of the game; then
    // the voxel view's.
    title_input();
    borvik_voxel_controls();
    // Cheats and the hardcore rules.
    if (invincibility && hardcore_status == 0) poke(kRamFlags, peek(kRamFlags) & ~0x02);
    // Repeated every frame, so a cheat switched on during a hardcore run lasts no longer than the
    // next frame start. Status 2 also blanks the pad.
    if (hardcore_status != 0) {
        boss_rush = freeze_timer = invincibility = infinite_lives = 0;
        poke(kRamLives, 0);
        if (hardcore_status == 2) ziz_set_controller(0, 0);
    }

    // Boss diagnostics.
    if (boss_scene_check == 1 && boss_presentation == 2 && peek(kRamPlayer) == kPlayerReady) {
        combat_check_frames = plus_one(combat_check_frames);
        // The counter passes 120 once, so the flag is set a single time.
        if (combat_check_frames == 120) poke(kRamFlags, peek(kRamFlags) | 0x01);
    }
    if (boss_presentation == 2 && boss_input_check == 1 && peek(kRamPlayer) == kPlayerReady) {
        // Holds right for 60 frames, then left for 60, and so on.
        uint8_t pad = diagnostic_frame % 120 < 60 ? kPadRight : kPadLeft;
        if (boss_scene_check == 1) pad |= kPadA;
        ziz_set_controller(0, pad);
    }
    if (boss_presentation != 0) {
        ++diagnostic_frame;
        if (boss_input_check == 1 && diagnostic_frame % 30 == 0) boss_diagnostic_line();
    }

    if (reset_queued != 0) queued_restart();

    // Steers only on press frames and otherwise leaves the pad alone. With boot_frame at 1800, the
    // limit of an ordinary title skip, this step makes it 1801 and drops the level at once.
    if (pending_level != 0) {
        const int32_t f = boot_frame;
        boot_frame = plus_one(boot_frame);
        if (start_pressed_at(f)) ziz_set_controller(0, kPadStart);
        if (boot_frame >= kLevelGivenUp) pending_level = 0;
    }

    // Tops up only from 8 or below, so a higher count is not lowered.
    if (hardcore_status == 0 && infinite_lives && peek(kRamLives) <= 8) poke(kRamLives, 9);

    // Worlds count from 0, so 4 means the fourth is done. Moving to status 3 shows the message
    // once and keeps the cheats off.
    if (hardcore_status == 1 && pending_level == 0 && peek(kRamWorld) >= 4) {
        hardcore_status = 3;
        show_toast("1 Life, 1 Credit", "Clear! All four worlds completed without a death.");
    }
    if (boss_rush && pending_level == 0 && peek(kRamWorld) >= 4) {
        // Cleared so the message appears only once.
        boss_rush = 0;
        show_toast("Boss Rush", "All four bosses cleared");
    }
}

void capture_frame(void*) {
    // Runs ahead of the capture test, so achievements advance whether or not a capture was asked
    // for.
    achievement_frame();
    if (!voxel_capture) return;
    // Counted past the capture frame, so the capture happens once.
    if (++voxel_capture_count != voxel_capture_frame) return;
    borvik_voxel_enabled = 1;
    write_voxel_capture(voxel_capture);
}

}  // namespace borvik
