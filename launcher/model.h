// The launcher's state record, its system profiles and the operations on
// it. Every screen draws from the model and changes it only through the
// launcher_model_* operations. Operations take the model first and do
// nothing (gates answer false) for a null model.
#pragma once

#include <cstddef>
#include <cstdint>

#include "launcher/launcher_api.h"

struct LauncherModel;

enum LauncherView : int32_t {
    LAUNCHER_VIEW_DASHBOARD = 0,
    LAUNCHER_VIEW_SETTINGS = 1,
    LAUNCHER_VIEW_CONTROLLER = 2,
    LAUNCHER_VIEW_NETPLAY = 3,
    LAUNCHER_VIEW_MODS = 4,
    LAUNCHER_VIEW_ASSIST = 5,
    LAUNCHER_VIEW_CREDITS = 6,
    LAUNCHER_VIEW_LOBBY = 7,
    LAUNCHER_VIEW_NETPLAY_MODE = 8,
    LAUNCHER_VIEW_SIGN_IN = 9,
};

enum LauncherAction : int32_t {
    LAUNCHER_ACTION_NONE = 0,
    LAUNCHER_ACTION_PLAY = 1,
    LAUNCHER_ACTION_QUIT = 2,
    LAUNCHER_ACTION_RELAUNCH = 3,
};

struct LauncherPadButton {
    const char* label;
    int32_t index;
};

// The console features the screens read, in their fixed order.
struct LauncherProfileFeatures {
    int32_t save_kind;  // 2 memory cards, 1 battery save (with a save path), 0 none
    int32_t save_slots;
    bool (*memcard_preview)(const LauncherModel* model, int slot, int value);
    int32_t flags[20];  // ws_cells is the 17th, disc_based the 19th
};
constexpr int kProfileFeatureWsCells = 16;
constexpr int kProfileFeatureDiscBased = 18;

struct LauncherDiscIdentityRecord;

// A constant per-console record.
struct LauncherSystemProfile {
    const char* id;
    const char* platform;
    const char* short_id;
    const char* media;  // "Disc" or "ROM"
    const LauncherPadButton* buttons;
    int32_t button_count;
    const char* pad_art[3];  // pad, analog pad, digital pad
    int32_t max_players;
    const int32_t* pad_mode_list;  // ids of the pad modes
    int32_t pad_mode_count;
    int32_t pak_ports_unlimited;
    LauncherProfileFeatures features;
    bool (*identify)(LauncherModel* model, PlinthLauncherCDiscIdentity* out);
    int32_t hotkey_mask;
    const char* const* dashboard_panels;  // null-terminated panel ids
    const char* const* settings_panels;
    const char* const* controller_panels;
    const char* const* screen_kinds;
    int32_t screen_kind_count;
    const char* const* profile_rom_patterns;
    int32_t profile_rom_pattern_count;
    const char* profile_rom_filter;
    const char* renderer_names[2];
    int32_t hide_sample_rate;
    const char* brand_image;
    const char* wordmark_image;
    // Bindings: keyboard keys per button in the console's own store (0 for
    // a console without one), whether its stores keep controller inputs,
    // and the Controller view's grid as button indices listed column by
    // column (null: buttons in index order).
    int32_t key_slots;
    int32_t pad_bindings;
    const int32_t* bind_layout;
    int32_t bind_layout_columns;
    int32_t bind_layout_rows;
};

extern const LauncherSystemProfile kSystemProfilePsx;
extern const LauncherSystemProfile kSystemProfileSnes;
extern const LauncherSystemProfile kSystemProfileN64;
extern const LauncherSystemProfile kSystemProfileGenesis;
extern const LauncherSystemProfile kSystemProfileGba;
extern const LauncherSystemProfile kSystemProfileNes;
extern const LauncherSystemProfile kSystemProfileGbc;
extern const LauncherSystemProfile kSystemProfileGb;
extern const LauncherSystemProfile kSystemProfileNds;
extern const LauncherSystemProfile kSystemProfile_smsgg;
extern const LauncherSystemProfile kSystemProfile_vb;

bool launcher_profile_disc_based(const LauncherSystemProfile* profile);
bool launcher_profile_ws_cells(const LauncherSystemProfile* profile);

constexpr int kLauncherMaxDiscs = 8;
constexpr int kLauncherLabelSize = 32;

struct LauncherModel {
    // Game-info copies: texts keep the caller's pointers.
    const char* title;
    const char* region;
    const char* platform;
    const char* console_id;
    const char* media_noun;
    const char* icon_path;
    const char* boxart_path;
    bool identity_offered;
    const char* identity_text;
    bool assist_tools_offered;
    const char* assist_text;
    const char* credits_text;
    bool in_game;
    uint32_t expected_crc32;
    bool has_crc32;
    const uint8_t (*sha256_list)[32];
    size_t sha256_count;
    const char* const* sha1_list;
    size_t sha1_count;
    const char* config_path;
    const char* binds_path;
    const char* rom_sidecar;
    const char* save_path;
    bool save_offered;
    bool msu1_offered;
    const char* msu1_help;
    const char* msu1_patch_path;
    const char* password_text_path;
    const char* password_label;
    const char* password_binary_path;
    const char* password_label_alt;
    int32_t password_save_size;
    int32_t password_offset;
    const char* const* rom_patterns;
    int32_t rom_pattern_count;
    const char* rom_filter;
    const char* const* bios_patterns;
    int32_t bios_pattern_count;
    const char* bios_filter;
    bool widescreen_offered, window_size_offered, renderer_offered, internal_resolution_offered,
        antialiasing_offered, texture_filter_offered, screen_kind_offered, frame_interp_offered, spu_hq_offered,
        skip_fmv_offered, turbo_loads_offered, deadzone_offered, integer_scale_offered, hd_pack_offered,
        zapper_offered, solar_offered, adaptive_view_offered, sharp_fractional_offered, affine_filter_offered,
        perspective_offered, rewind_offered, vsync_offered, shader_offered, fmv_filter_offered, stylus_offered,
        frame_blend_offered, run_ahead_offered, scanlines_offered, launcher_hotkey_offered, controller_panel_hidden,
        pad_modes_offered, pad_mode_selectable, mouse_offered, gyro_offered, bindings_hidden;
    int32_t fixed_pad_mode;
    int32_t players;
    int32_t aspect_bits;
    const char* const* aspect_names;
    int32_t aspect_count;
    bool aspect_experimental;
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
    bool shortcuts_offered;
    const char* const* shortcut_names;
    int32_t shortcut_count;
    int32_t shortcut_default_keys[8];
    int32_t shortcut_default_pads[8];
    int (*disc_identify)(const char* path, PlinthLauncherCDiscIdentity* out);
    int (*sbi_convert)(const char* image, const char* sbi_path, char* out, size_t out_size, char* message,
                       size_t message_size);
    int (*memcard_inspect)(const char* path, uint8_t out[24]);
    int (*pak_inspect)(const char* cartridge, const char* save_or_null, uint8_t out[152]);
    bool bios_offered;
    const char* bios_label;
    int (*bios_verify)(const char* bios_path, PlinthLauncherCBiosStatus* out);
    int (*bios_verify_ex)(void* user, const char* bios_path, const char* rom_path, PlinthLauncherCBiosStatus* out);
    void* bios_verify_user;
    bool no_side_files;
    void (*persist_paths)(void* user, const char* rom_path, const char* bios_path);
    void (*persist_disc_paths)(void* user, const char* const* disc_paths, int count, const char* bios_path);
    void* persist_user;
    bool setup_enabled, always_show_setup, build_required, chain_rebuild, restart_after_build, toolchain_feature,
        prepare_selected_file;
    // The game's job callbacks and texts (null unless setup_enabled, but for
    // the two optimisations).
    PlinthLauncherCPrepareFn prepare_disc;
    PlinthLauncherCPrepareProgressFn prepare_disc_progress;
    int (*prepare_bios)(const char* bios_path, char* message, size_t message_size, PlinthLauncherCProgressFn progress,
                        void* job);
    PlinthLauncherCPrepareProgressFn rebuild;
    PlinthLauncherCPrepareProgressFn pgo_optimize;
    PlinthLauncherCPrepareProgressFn fmv_timing_optimize;
    int (*toolchain_check)(void);
    int (*toolchain_ensure)(int mode, const char* zip_path, char* message, size_t message_size,
                            PlinthLauncherCProgressFn progress, void* job);
    int (*toolchain_version)(char* installed, size_t installed_size, char* latest, size_t latest_size);
    const char* (*toolchain_missing_note)(void);
    const char *bios_prepare_title, *bios_prepare_note, *bios_prepare_button, *bios_prepare_progress_text,
        *bios_ready_text, *disc_prepare_progress_text, *disc_ready_text, *rebuild_progress_text, *rebuild_done_text,
        *pgo_progress_text, *pgo_done_text, *fmv_timing_progress_text, *fmv_timing_done_text, *setup_title,
        *generate_step_heading, *generate_step_note, *generate_step_button;
    bool netplay_available;
    const PlinthLauncherCNetplayCallbacks* netplay;
    bool netplay_autostart;
    const char* netplay_autostart_source;
    const char* const* netplay_views;
    int32_t netplay_view_count;
    void (*netplay_notify)(int active, int view, int not_lobby);

    // Pak inspection
    uint8_t pak_info[4][152];
    bool pak_info_valid[4];

    // ROM patch results and their game-info copies
    char prepared_rom_path[512];
    char patch_note[512];
    char patch_status[256];  // why the last patch step stopped, or that it succeeded
    char prepared_sha1[41];
    bool rom_patch_offered;
    const char* patch_cache_dir;
    const char* expected_patched_sha1;

    // Mods interface: init leaves it null (this program supplies none), so
    // the Mods page's manager is empty. The page's selections, tab and search.
    const PlinthLauncherCModCallbacks* mods;
    int32_t mod_feature_selected;
    int32_t mod_package_selected;
    bool mod_show_packages;
    char mod_search[96];

    const LauncherSystemProfile* profile;

    // ROM selection and checks
    bool rom_set;
    char rom_path[512];
    char rom_sha1_hex[41];
    char rom_file_name[128];
    char rom_size_label[48];
    bool crc32_ok, sha256_ok, sha1_ok;
    bool msu1_offer, msu1_done;

    // Discs
    const PlinthLauncherCDisc* discs;
    int32_t disc_count;
    int32_t disc_selected;
    char disc_paths[kLauncherMaxDiscs][512];
    char disc_labels[kLauncherMaxDiscs][32];
    PlinthLauncherCDiscIdentity disc_identity;

    // Settings
    PlinthLauncherCSettings settings;
    PlinthLauncherCSettings defaults_copy;
    bool defaults_valid;
    bool settings_supported;

    // Pages and dialogs
    int32_t view;    // LauncherView
    int32_t action;  // LauncherAction
    int32_t config_player;
    bool setup_open;
    int32_t setup_step;
    bool restore_defaults_open;
    bool skip_confirm_open;
    bool pgo_confirm_open;
    bool fmv_confirm_open;
    char status_message[256];

    // BIOS state
    bool bios_ok, bios_optional, bios_needs_build, bios_not_needed, bios_rejected;
    char bios_status[256];
    bool bios_confirm_open;
    char bios_pending_path[512];
    bool bios_uncommitted;
    char bios_previous_path[512];
    bool bios_build_from_setup;
    bool bios_play_prompt_open;

    // Prepare-job state
    bool job_running;    // a job was started and its result not yet taken
    float job_anim;      // 0..1 phase of the pulse while the progress is unknown
    float job_progress;  // last fraction the job reported; -1 unknown
    char job_title[128];
    char job_status[256];
    char job_error[256];
    bool build_done;
    char relaunch_exe[512];
    bool toolchain_auto_download;
    bool toolchain_present;
    bool toolchain_update_available;
    bool toolchain_update_skipped;
    char toolchain_installed_version[64];
    char toolchain_latest_version[64];
    char toolchain_zip_path[512];

    // Netplay texts and state (the netplay screens own their use)
    int32_t netplay_mode;  // 0 none chosen, 1 LAN / Direct IP, 2 online
    bool lobby_is_lan;     // the room the player is in or hosts is a LAN / Direct IP room
    int32_t selected_lobby;  // browser row, -1 none
    char name_edit[64];
    bool name_dialog_open, name_prompted;
    char name_error[128];
    char lobby_name_error[128];
    bool host_dialog_open, network_dialog_open, join_dialog_open, join_direct_open, automatch_open,
        match_found_shown;
    char lobby_url[256];
    char lobby_name[96];
    char host_password[64];
    char host_port[16];
    char host_ip[64];       // the advertised host address
    char preferred_ip[64];  // the address the user chose last
    int32_t host_ip_count;
    struct HostIp {
        char address[64];
        char label[64];
    } host_ips[8];
    char direct_address[96];  // host:port of the LAN / Direct IP room the player is in or hosts
    bool hosting_lan;
    char direct_host[64];
    char direct_port[16];
    char join_password[64];
    char netplay_status[160];
    char netplay_autostart_text[96];
    bool netplay_autostart_shown;
    int32_t input_delay_frames;
    int32_t input_prediction_frames;
    int32_t room_seats;
    int32_t room_size;
    bool rollback_allowed;
    bool netplay_active;
    bool lobby_browser_seen;
    char mod_status[256];  // last result or error line of a mod operation

    // Lobby room settings, chat boxes and the moderation dialogs
    bool lobby_settings_open;
    bool manual_input_delay;
    bool manual_input_prediction;
    char public_ip_text[64];
    bool public_ip_queried;
    char match_relay_text[200];
    char lobby_chat_input[256];
    uint32_t lobby_chat_seen;
    bool lobby_chat_refocus;
    char server_chat_input[256];
    uint32_t server_chat_seen;
    bool server_chat_refocus;
    bool moderation_dialog_open;
    bool report_dialog_open;
    char report_message_id[40];
    char report_sender[64];
    int32_t report_reason;  // 0..6
    char report_note[512];
    char report_error[160];

    // Capture state: a binding capture (a player button, or a shortcut row
    // with capture_assist), a hotkey capture and a camera capture.
    bool capture_active;
    int32_t capture_index;
    int32_t capture_slot;  // 0 primary, 1 alternate key
    bool capture_pad;
    bool capture_assist;
    bool capture_mouse_ok;
    bool map_all_active;
    bool map_all_wait_release;
    int32_t map_all_step;
    bool hotkey_capture_active;
    int32_t hotkey_capture_index;
    bool camera_capture_active;
    int32_t camera_capture_index;

    // Controller identities
    int32_t pad_instance_id[8];
    char pad_display_name[8][64];

    // Zapper options, kept in the NES key store.
    bool zapper_mouse;
    bool zapper_crosshair;

    // Devices: the memory cards of this run (created now, inspected, a
    // usable card, bit i = block i + 1 in use) and the password shown.
    bool memcard_new[2];
    bool memcard_inspected[2];
    bool memcard_valid[2];
    uint16_t memcard_used[2];
    char password_text[128];

    // Label buffers, filled by the binding glue: per player and button the
    // primary key, the second key and the controller input; the NES camera
    // keys; the hotkeys in [KeyMap] order.
    char key_labels[8][24][kLauncherLabelSize];
    char alt_key_labels[8][24][kLauncherLabelSize];
    char pad_labels[8][24][kLauncherLabelSize];
    char camera_labels[12][kLauncherLabelSize];
    char hotkey_labels[18][kLauncherLabelSize];
};

// 1 when both texts are non-null and equal with A-Z folded to lower case.
int lps_streq_ci(const char* a, const char* b);

void launcher_model_init(LauncherModel* model, const PlinthLauncherCSettings* settings,
                         const PlinthLauncherCGameInfo* game_info, const char* rom_path);
void launcher_model_set_view(LauncherModel* model, int view);
// Seats of a netplay room, 2 to 8: the player count, or the provider's
// room-size limit for an online (lan 0) or LAN / Direct IP room when it
// answers 2 or more.
int launcher_model_netplay_room_max_players(const LauncherModel* model, int lan = 0);
int launcher_model_pak_ports(const LauncherModel* model);
void launcher_model_apply_internal_resolution_settings(LauncherModel* model);
void launcher_model_apply_renderer_settings(LauncherModel* model);
// Players the controller panels show.
int launcher_model_visible_player_count(const LauncherModel* model);

// ROM and disc selection, verification and commit.
void launcher_model_set_rom(LauncherModel* model, const char* path);
void launcher_model_commit(const LauncherModel* model, PlinthLauncherCSettings* out);
const char* launcher_model_rom_path(LauncherModel* model);
const char* launcher_model_effective_rom_path(const LauncherModel* model);

// ROM patches: the chosen patch file lives in the settings; the Play button's
// prepare step applies it and publishes the result in the patch cache.
void launcher_model_set_rom_patch(LauncherModel* model, const char* path);
void launcher_model_clear_rom_patch(LauncherModel* model);
void launcher_model_toggle_rom_patch(LauncherModel* model);
// 1 when the launch may go ahead, 0 when it must not (patch_status says why).
int launcher_model_prepare_rom_patch(LauncherModel* model);
bool launcher_model_rom_verified(const LauncherModel* model);
// A ROM or disc image is chosen and could be read (its size label is not "--").
bool launcher_model_rom_readable(const LauncherModel* model);
// The disc image's identity check found it unknown or wrong (verdict 0 or 3).
bool launcher_model_disc_rejected(const LauncherModel* model);
int launcher_model_disc_count(const LauncherModel* model);
int launcher_model_disc_selected(const LauncherModel* model);
int launcher_model_disc_number(const LauncherModel* model, int i);
const char* launcher_model_disc_label(LauncherModel* model, int i);
const char* launcher_model_disc_path(const LauncherModel* model, int i);
const char* launcher_model_disc_suggested_name(const LauncherModel* model, int i);
bool launcher_model_disc_ready(const LauncherModel* model, int i);
int launcher_model_discs_ready_count(const LauncherModel* model);
void launcher_model_select_disc(LauncherModel* model, int i);
void launcher_model_set_disc_path(LauncherModel* model, int i, const char* path);
int launcher_model_autofill_sibling_discs(LauncherModel* model);

// Side files: one path on the first line.
int lm_cache_candidate_path(const char* dir, const char* name, char* out, size_t size);
int lm_try_cached_rom_name(const char* name, char* out);  // out holds 1024 bytes
void lm_write_sidecar_in_dir(const char* dir, const char* name, const char* value);

// BIOS state and the gates.
void launcher_model_refresh_bios_status(LauncherModel* model);
bool launcher_model_bios_applies(const LauncherModel* model);
bool launcher_model_bios_missing(const LauncherModel* model);
void launcher_model_set_bios_path(LauncherModel* model, const char* path);
void launcher_model_request_bios_path(LauncherModel* model, const char* path);
void launcher_model_bios_confirm_accept(LauncherModel* model);
void launcher_model_bios_confirm_cancel(LauncherModel* model);
bool launcher_model_bios_blocks_play(const LauncherModel* model);
void launcher_model_bios_play_prompt(LauncherModel* model);
void launcher_model_bios_play_use_openbios(LauncherModel* model);
void launcher_model_bios_play_generate(LauncherModel* model);
void launcher_model_bios_play_cancel(LauncherModel* model);
void lm_bios_kick_generate(LauncherModel* model);
void lm_bios_revert_uncommitted(LauncherModel* model);
bool launcher_model_setup_media_confirm_only(const LauncherModel* model);
bool launcher_model_setup_needs_bios_regen(const LauncherModel* model);
bool launcher_model_bios_prepare_available(const LauncherModel* model);
const char* launcher_model_bios_prepare_title(const LauncherModel* model);
const char* launcher_model_bios_prepare_note(const LauncherModel* model);
const char* launcher_model_bios_prepare_button(const LauncherModel* model);
const char* launcher_model_setup_bios_regen_blocker(const LauncherModel* model);
bool launcher_model_can_start_bios_regen(const LauncherModel* model);
void launcher_model_setup_start_bios_regen(LauncherModel* model);
bool launcher_model_can_finish_setup(const LauncherModel* model);
void launcher_model_finish_setup(LauncherModel* model);
bool launcher_model_can_launch(const LauncherModel* model);
bool launcher_model_netplay_disc_ok(const LauncherModel* model);
void lm_persist_setup_sidecars(LauncherModel* model);

// Prepare jobs: one at a time on a worker thread, which sees only the job
// record (the callback and its inputs are copied in at the start). The
// setup screen polls once per frame; the poll turns a finished job into
// model state.
void launcher_model_begin_bios_prepare(LauncherModel* model);
void launcher_model_start_rebuild(LauncherModel* model);
void launcher_model_begin_rebuild_locked(LauncherModel* model);
void launcher_model_request_pgo_optimize(LauncherModel* model);
void launcher_model_pgo_confirm_cancel(LauncherModel* model);
void launcher_model_pgo_confirm_accept(LauncherModel* model);
void launcher_model_request_fmv_timing_optimize(LauncherModel* model);
void launcher_model_fmv_timing_confirm_cancel(LauncherModel* model);
void launcher_model_fmv_timing_confirm_accept(LauncherModel* model);
bool launcher_model_can_advance_toolchain(const LauncherModel* model);
void launcher_model_skip_toolchain_update(LauncherModel* model);
void launcher_model_start_ensure_toolchain(LauncherModel* model);
void launcher_model_start_prepare_disc(LauncherModel* model, const char* path);
void launcher_model_poll_prepare_disc(LauncherModel* model);
// The toolchain probes of the start (init calls it).
void lm_probe_toolchain(LauncherModel* model);
// Waits for a worker still running and lets go of the job: the launcher
// calls it before its model goes away.
void launcher_prep_wait();

// Page operations and restoring the game's default settings.
// Brings the rewind depth (50, 100, 150, 200; else 50) and interval (1, 4,
// 8, 12, 15; else 15) into their sets and, when clamp_run_ahead is set, the
// run-ahead frames into 0..4.
void lm_settle_rewind_and_run_ahead(PlinthLauncherCSettings* settings, bool clamp_run_ahead);
void launcher_model_open_config(LauncherModel* model, int player);
bool launcher_model_can_restore_defaults(const LauncherModel* model);
void launcher_model_request_restore_defaults(LauncherModel* model);
void launcher_model_restore_defaults(LauncherModel* model);
void launcher_model_cancel_restore_defaults(LauncherModel* model);

// The skip-launcher switch of the dashboard's footer.
void launcher_model_request_skip_toggle(LauncherModel* model);
void launcher_model_skip_confirm(LauncherModel* model);
void launcher_model_skip_cancel(LauncherModel* model);

// Settings operations: each control of the settings screens changes one
// setting through one of these and shows the matching label. An operation
// whose "offered" switch is off, or whose index lies outside its list,
// changes nothing; labels never return null (formatted ones live in a
// buffer of the operation's own, valid until it runs again).
int launcher_model_cycle_scale(LauncherModel* model);
void launcher_model_set_scale(LauncherModel* model, int scale);
void launcher_model_toggle_filter(LauncherModel* model);
void launcher_model_cycle_scaling_filter(LauncherModel* model);
const char* launcher_model_scaling_filter_label(const LauncherModel* model);
void launcher_model_toggle_affine_filter(LauncherModel* model);
void launcher_model_toggle_frame_blend(LauncherModel* model);
void launcher_model_set_run_ahead(LauncherModel* model, int frames);
void launcher_model_toggle_widescreen(LauncherModel* model);
void launcher_model_toggle_adaptive_view(LauncherModel* model);
void launcher_model_cycle_view_mode(LauncherModel* model);
const char* launcher_model_view_mode_label(const LauncherModel* model);
const char* launcher_model_aspect_label(const LauncherModel* model);
bool launcher_model_aspect_offered(const LauncherModel* model, int kind);
void launcher_model_cycle_aspect(LauncherModel* model);
void launcher_model_cycle_display_layout(LauncherModel* model);
const char* launcher_model_display_layout_label(const LauncherModel* model);
void launcher_model_ws_cells_delta(LauncherModel* model, int delta);
const char* launcher_model_ws_cells_label(const LauncherModel* model);
void launcher_model_cycle_freq(LauncherModel* model);
void launcher_model_volume_delta(LauncherModel* model, int delta);
void launcher_model_cycle_window_size(LauncherModel* model);
const char* launcher_model_window_size_label(const LauncherModel* model);
void launcher_model_cycle_supersampling(LauncherModel* model);
const char* launcher_model_supersampling_label(const LauncherModel* model);
void launcher_model_cycle_aa(LauncherModel* model);
const char* launcher_model_aa_label(const LauncherModel* model);
void launcher_model_toggle_texture_filter(LauncherModel* model);
const char* launcher_model_texture_filter_label(const LauncherModel* model);
void launcher_model_cycle_fmv_filter(LauncherModel* model);
const char* launcher_model_fmv_filter_label(const LauncherModel* model);
void launcher_model_set_shader_path(LauncherModel* model, const char* path);
void launcher_model_clear_shader_path(LauncherModel* model);
int launcher_model_toggle_geometry_correction(LauncherModel* model);
void launcher_model_toggle_perspective_texturing(LauncherModel* model);
bool launcher_model_geometry_correction_inert(const LauncherModel* model);
void launcher_model_cycle_screen_kind(LauncherModel* model);
const char* launcher_model_screen_kind_label(const LauncherModel* model);
void launcher_model_toggle_scanlines(LauncherModel* model);
void launcher_model_set_scanline_strength_pct(LauncherModel* model, int pct);
int launcher_model_scanline_strength_pct(const LauncherModel* model);
int launcher_model_toggle_frame_interp(LauncherModel* model);
int launcher_model_cycle_interp_fps(LauncherModel* model);
const char* launcher_model_interp_fps_label(const LauncherModel* model);
int launcher_model_toggle_spu_hq(LauncherModel* model);
void launcher_model_toggle_rewind_enabled(LauncherModel* model);
void launcher_model_cycle_rewind_depth(LauncherModel* model);
const char* launcher_model_rewind_depth_label(const LauncherModel* model);
void launcher_model_cycle_rewind_interval(LauncherModel* model);
const char* launcher_model_rewind_interval_label(const LauncherModel* model);
void launcher_model_set_vsync(LauncherModel* model, int mode);
void launcher_model_cycle_vsync(LauncherModel* model);
const char* launcher_model_vsync_label(const LauncherModel* model);
void launcher_model_toggle_vsync(LauncherModel* model);
int launcher_model_toggle_skip_fmv(LauncherModel* model);
int launcher_model_toggle_turbo_loads(LauncherModel* model);
int launcher_model_cycle_fullscreen(LauncherModel* model);
const char* launcher_model_fullscreen_label(const LauncherModel* model);
void launcher_model_set_fullscreen(LauncherModel* model, int mode);
void launcher_model_toggle_fullscreen(LauncherModel* model);
void launcher_model_cycle_language(LauncherModel* model);
const char* launcher_model_language_label(const LauncherModel* model);
int launcher_model_cycle_deadzone_pct(LauncherModel* model);
const char* launcher_model_deadzone_pct_label(const LauncherModel* model);

// The renderer and internal-resolution choices over the game's lists.
int launcher_model_renderer_count(const LauncherModel* model);
bool launcher_model_renderer_offered(const LauncherModel* model);
const char* launcher_model_renderer_id(const LauncherModel* model);
const char* launcher_model_renderer_note(const LauncherModel* model);
const char* launcher_model_renderer_label_at(const LauncherModel* model, int i);
const char* launcher_model_renderer_label(const LauncherModel* model);
void launcher_model_toggle_renderer(LauncherModel* model);
void launcher_model_set_renderer(LauncherModel* model, int i);
void launcher_model_set_renderer_id(LauncherModel* model, const char* id);
bool launcher_model_internal_resolution_offered(const LauncherModel* model);
int launcher_model_internal_resolution_count(const LauncherModel* model);
const char* launcher_model_internal_resolution_label_at(const LauncherModel* model, int i);
int launcher_model_internal_resolution_index(const LauncherModel* model);
const char* launcher_model_internal_resolution_label(const LauncherModel* model);
void launcher_model_set_internal_resolution(LauncherModel* model, int i);
const char* launcher_model_internal_resolution_note(const LauncherModel* model);

// The device settings the display and audio cards change.
const char* launcher_model_freq_label(const LauncherModel* model);
void launcher_model_set_audio_device(LauncherModel* model, const char* name);
const char* launcher_model_audio_device_label(const LauncherModel* model);
void launcher_model_toggle_msu1(LauncherModel* model);
void launcher_model_set_msu1_dir(LauncherModel* model, const char* dir);
void launcher_model_toggle_integer_scale(LauncherModel* model);
void launcher_model_toggle_hdpack(LauncherModel* model);
void launcher_model_set_hdpack_dir(LauncherModel* model, const char* dir);
