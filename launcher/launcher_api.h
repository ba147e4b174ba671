// The launcher's public records and entry points: what a game hands to the
// launcher (its configuration, the settings record, the BIOS check) and
// what it gets back (play or quit, the image to start, the changed
// settings). Plain records; ints used as flags mean non-zero = yes.
#pragma once

#include <cstddef>
#include <cstdint>

struct PlinthRuntimeUiItem;
struct PlinthRuntimeUiItemOps;
// Netplay provider and mods interface tables: this program supplies
// neither, so only pointers to them travel.
struct PlinthLauncherCNetplayCallbacks;
struct PlinthLauncherCModCallbacks;

constexpr size_t kLauncherNetplayMatchSize = 244;

// The settings record copied into the launcher and back out of it.
struct PlinthLauncherCSettings {
    // Display
    int32_t output_method;  // 0 SDL, 1 SDL software, 2 OpenGL
    int32_t window_scale;
    int32_t fullscreen;  // 0 off, 1 borderless, 2 exclusive
    int32_t ignore_aspect_ratio;
    int32_t linear_filtering;
    int32_t widescreen;
    int32_t display_aspect;
    int32_t window_width;
    int32_t renderer_index;
    char renderer_id[64];
    int32_t supersampling;
    int32_t antialiasing;
    int32_t texture_filter;
    int32_t screen_kind;
    int32_t frame_interp;
    int32_t interp_fps;
    int32_t integer_scale;
    int32_t widescreen_cells;
    int32_t adaptive_view;
    int32_t sharp_fractional;
    int32_t affine_filter;
    int32_t display_layout;
    int32_t geometry_correction;
    int32_t perspective_texturing;
    char shader_path[512];
    int32_t fmv_filter;
    int32_t vsync;
    int32_t frame_blend;
    int32_t run_ahead;
    int32_t scanlines;
    int32_t scanline_strength;
    int32_t internal_resolution;
    int32_t hdpack;
    char hdpack_dir[512];
    // Audio
    int32_t audio_enabled;
    int32_t audio_rate;
    int32_t volume;
    char audio_device[128];
    int32_t spu_hq;
    int32_t skip_fmv;
    int32_t turbo_loads;
    int32_t msu1_enabled;
    char msu1_dir[512];
    int32_t language_index;
    // Players and bindings
    int32_t player_source[8];  // 0 none, 1 keyboard, 2 gamepad
    int32_t deadzone[8];
    int32_t pad_mode[8];
    char pad_guid[8][40];
    int32_t pad_instance[8];
    int32_t key_binds[8][24];  // SDL scancodes, 0 unbound
    int32_t pad_binds[8][24];  // LauncherPadCode
    int32_t shortcut_keys[8];
    int32_t shortcut_pads[8];
    int32_t mouse_source;
    float mouse_sensitivity;
    int32_t mouse_invert_x;
    int32_t mouse_invert_y;
    int32_t mouse_binds[3];
    float gyro_sensitivity;
    int32_t multitap;
    int32_t multitap_analog;
    // Devices
    int32_t memcard_enabled[2];
    char memcard_path[2][512];
    char pak_rom_paths[4][512];
    char pak_save_paths[4][512];
    int32_t tpak_mode[4];
    int32_t virtual_stylus;
    char solar_zip[16];
    char solar_country[8];
    int32_t solar_source;
    int32_t solar_manual_step;
    int32_t solar_full_sun;
    // Launch and paths
    int32_t skip_launcher;
    char bios_path[512];
    int32_t disc_number;
    int32_t rom_patch_enabled;
    char rom_patch_path[512];
    char patch_source_rom[512];
    char patched_sha1[41];
    char patched_crc32[9];
    int32_t rewind_enabled;
    int32_t rewind_depth;
    int32_t rewind_interval;
    int32_t fast_forward_speed;
    int32_t assist_enabled;
    char console_nickname[64];
    // Netplay
    char player_name[64];
    int32_t netplay_view;
    alignas(4) uint8_t netplay_match[kLauncherNetplayMatchSize];
};

// One configured disc of a multi-disc game.
struct PlinthLauncherCDisc {
    int32_t number;  // below 1: index + 1
    const char* label;
    const char* default_path;
};

struct PlinthLauncherCDiscIdentity {
    char serial[16];
    char region[8];
    int32_t iso_header_ok;
    int32_t verdict;  // 1 verified, 2 with warnings, 3 failed, other not recognised
    int32_t tracks;
    int32_t layout_ok;
    char disc_key[65];
    char note[160];
    int32_t sbi_state;  // 2 SBI file OK, 1 missing, other not applicable
};

// What a BIOS check answers. The launcher zeroes it before every call.
struct PlinthLauncherCBiosStatus {
    int32_t ok;
    int32_t optional;
    char message[160];
    int32_t needs_build;
    int32_t not_needed;
};
static_assert(sizeof(PlinthLauncherCBiosStatus) == 176);
static_assert(offsetof(PlinthLauncherCBiosStatus, message) == 8);
static_assert(offsetof(PlinthLauncherCBiosStatus, needs_build) == 168);
static_assert(offsetof(PlinthLauncherCBiosStatus, not_needed) == 172);

// The progress report a job callback may call on the worker thread: a
// fraction (below 0: unknown) and an optional line of text.
typedef void (*PlinthLauncherCProgressFn)(void* job, float progress, const char* text);
// A job on an input file: writes its result path and, on failure, a
// message; non-zero on success.
typedef int (*PlinthLauncherCPrepareFn)(const char* input, char* result, size_t result_size, char* message,
                                        size_t message_size);
typedef int (*PlinthLauncherCPrepareProgressFn)(const char* input, char* result, size_t result_size, char* message,
                                                size_t message_size, PlinthLauncherCProgressFn progress, void* job);

// A game's launcher configuration. The launcher never writes it; it and
// everything it points to must stay valid for the whole launcher run.
struct PlinthLauncherCGameInfo {
    // Titles and identity
    const char* title;
    const char* region;
    const char* platform;
    const char* console_id;
    const char* media_noun;
    const char* icon_path;
    const char* boxart_path;
    int32_t identity_offered;
    const char* identity_text;
    int32_t assist_tools_offered;
    const char* assist_text;
    const char* credits_text;
    int32_t in_game;
    // Expected digests
    uint32_t expected_crc32;
    int32_t has_crc32;
    const uint8_t (*sha256_list)[32];
    size_t sha256_count;
    const char* const* sha1_list;
    size_t sha1_count;
    // Files and paths
    const char* config_path;
    const char* binds_path;
    const char* rom_sidecar;
    const char* save_path;
    int32_t msu1_offered;
    const char* msu1_help;
    const char* msu1_patch_path;
    const char* patch_cache_dir;
    const char* expected_patched_sha1;
    const char* password_text_path;
    const char* password_label;
    const char* password_binary_path;
    const char* password_label_alt;
    int32_t password_save_size;
    int32_t password_offset;
    // File patterns
    const char* const* rom_patterns;
    int32_t rom_pattern_count;
    const char* rom_filter;
    const char* const* bios_patterns;
    int32_t bios_pattern_count;
    const char* bios_filter;
    // Offered switches
    int32_t widescreen_offered;
    int32_t window_size_offered;
    int32_t renderer_offered;
    int32_t internal_resolution_offered;
    int32_t antialiasing_offered;
    int32_t texture_filter_offered;
    int32_t screen_kind_offered;
    int32_t frame_interp_offered;
    int32_t spu_hq_offered;
    int32_t skip_fmv_offered;
    int32_t turbo_loads_offered;
    int32_t deadzone_offered;
    int32_t integer_scale_offered;
    int32_t hd_pack_offered;
    int32_t zapper_offered;
    int32_t solar_offered;
    int32_t adaptive_view_offered;
    int32_t sharp_fractional_offered;
    int32_t affine_filter_offered;
    int32_t perspective_offered;
    int32_t rewind_offered;
    int32_t vsync_offered;
    int32_t shader_offered;
    int32_t fmv_filter_offered;
    int32_t stylus_offered;
    int32_t frame_blend_offered;
    int32_t run_ahead_offered;
    int32_t scanlines_offered;
    int32_t launcher_hotkey_offered;
    int32_t rom_patch_offered;
    int32_t display_aspect_offered;
    int32_t controller_panel_hidden;
    int32_t pad_modes_offered;
    int32_t pad_mode_selectable;
    int32_t fixed_pad_mode;
    int32_t mouse_offered;
    int32_t gyro_offered;
    int32_t bindings_hidden;
    // Players and choices
    int32_t players;
    int32_t aspect_bits;  // bit 1: 16:9, bit 2: 21:9
    const char* const* aspect_names;
    int32_t aspect_count;
    int32_t aspect_experimental;
    const char* aspect_experimental_label;
    const char* aspect_experimental_tooltip;
    const char* const* language_names;
    int32_t language_count;
    const char* const* audio_devices;
    int32_t audio_device_count;
    const char* const* renderer_labels;
    int32_t renderer_count;
    const char* const* renderer_ids;
    const char* renderer_note;
    const char* const* internal_resolution_labels;
    const int32_t* internal_resolution_values;
    int32_t internal_resolution_count;
    const char* internal_resolution_note;
    const char* const* display_layouts;
    int32_t display_layout_count;
    int32_t pak_ports;
    int32_t fast_forward_min;
    int32_t fast_forward_max;
    const PlinthLauncherCSettings* defaults;
    // Shortcuts
    int32_t shortcuts_offered;
    const char* const* shortcut_names;
    int32_t shortcut_count;
    const int32_t* shortcut_default_keys;  // 8 entries
    const int32_t* shortcut_default_pads;  // 8 entries
    // Discs
    const PlinthLauncherCDisc* discs;
    int32_t disc_count;
    int (*disc_identify)(const char* path, PlinthLauncherCDiscIdentity* out);
    int (*sbi_convert)(const char* image, const char* sbi_path, char* out, size_t out_size, char* message,
                       size_t message_size);
    // Device callbacks
    int (*memcard_inspect)(const char* path, uint8_t out[24]);
    int (*pak_inspect)(const char* cartridge, const char* save_or_null, uint8_t out[152]);
    // BIOS
    int32_t bios_offered;
    const char* bios_label;
    int (*bios_verify)(const char* bios_path, PlinthLauncherCBiosStatus* out);
    int (*bios_verify_ex)(void* user, const char* bios_path, const char* rom_path, PlinthLauncherCBiosStatus* out);
    void* bios_verify_user;
    int32_t no_side_files;
    void (*persist_paths)(void* user, const char* rom_path, const char* bios_path);
    void (*persist_disc_paths)(void* user, const char* const* disc_paths, int count, const char* bios_path);
    void* persist_user;
    // Setup and jobs. This program leaves the whole group zero. All job
    // callbacks but the three toolchain probes run on the launcher's worker
    // thread and must not touch the launcher; they report through their
    // buffers and the progress function, handing its job pointer back.
    int32_t setup_enabled;
    int32_t always_show_setup;
    int32_t build_required;
    int32_t chain_rebuild;
    int32_t restart_after_build;
    int32_t toolchain_feature;
    int32_t prepare_selected_file;
    PlinthLauncherCPrepareFn prepare_disc;
    PlinthLauncherCPrepareProgressFn prepare_disc_progress;
    int (*prepare_bios)(const char* bios_path, char* message, size_t message_size, PlinthLauncherCProgressFn progress,
                        void* job);
    PlinthLauncherCPrepareProgressFn rebuild;
    PlinthLauncherCPrepareProgressFn pgo_optimize;
    PlinthLauncherCPrepareProgressFn fmv_timing_optimize;
    int (*toolchain_check)(void);
    // mode: 0 install from zip_path, 1 download and install, 2 download an
    // update.
    int (*toolchain_ensure)(int mode, const char* zip_path, char* message, size_t message_size,
                            PlinthLauncherCProgressFn progress, void* job);
    int (*toolchain_version)(char* installed, size_t installed_size, char* latest, size_t latest_size);
    const char* (*toolchain_missing_note)(void);
    // Job and setup texts; null or empty: the launcher's own.
    const char* bios_prepare_title;
    const char* bios_prepare_note;
    const char* bios_prepare_button;
    const char* bios_prepare_progress_text;
    const char* bios_ready_text;
    const char* disc_prepare_progress_text;
    const char* disc_ready_text;
    const char* rebuild_progress_text;
    const char* rebuild_done_text;
    const char* pgo_progress_text;
    const char* pgo_done_text;
    const char* fmv_timing_progress_text;
    const char* fmv_timing_done_text;
    const char* setup_title;
    const char* generate_step_heading;
    const char* generate_step_note;
    const char* generate_step_button;
    // Netplay
    int32_t netplay_enabled;
    const PlinthLauncherCNetplayCallbacks* netplay;
    int32_t netplay_autostart;
    const char* netplay_autostart_text;
    const char* const* netplay_views;
    int32_t netplay_view_count;
    void (*netplay_notify)(int active, int view, int not_lobby);
    // Mods: not taken into the launcher's model.
    const PlinthLauncherCModCallbacks* mods;
};

// Opens the launcher window and runs it until the user plays or quits.
// Returns 0 play (out_path set), 3 play after a rebuild, 1 quit or a
// refused launch record, 2 when the picker self-test ran or the window
// could not be opened. settings and game_info may be null.
int plinth_launcher_run_window(const char* title, PlinthLauncherCSettings* settings,
                               const PlinthLauncherCGameInfo* game_info, const char* base_folder, const char* rom_path,
                               char* out_path, size_t out_size);

// Whether SDL stays initialised after the launcher window closes.
void plinth_launcher_set_preserve_sdl(int preserve);

// The program to start after a rebuild: 1 and the path, or 0.
int plinth_launcher_relaunch_exe(char* buf, size_t size);

// Registers the game's own menu rows (kept, not copied) for the game page.
void plinth_launcher_set_game_menu(const PlinthRuntimeUiItem* items, size_t count,
                                   const PlinthRuntimeUiItemOps* callbacks);

// "Dear ImGui".
const char* launcher_backend_name();
