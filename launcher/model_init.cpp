// Building the model from the game's configuration, the caller's settings
// and the ROM path the caller knows; the page switch and the few derived
// counts.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "launcher/devices.h"
#include "launcher/model.h"
#include "launcher/netplay_api.h"
#include "launcher/paths.h"

namespace {

// Expects lo to be no greater than hi; otherwise the result is hi.
int clamp_int(int v, int lo, int hi) { return std::min(std::max(v, lo), hi); }

bool one_of(int v, std::initializer_list<int> set) { return std::find(set.begin(), set.end(), v) != set.end(); }

// Finds the console by its platform name, then by the options the game offers, and never returns
// null, so the rest of the setup can use the profile without a test.
const LauncherSystemProfile* choose_profile(const PlinthLauncherCGameInfo* gi) {
    if (!gi) return &kSystemProfileSnes;
    struct Row {
        const char* name;
        const LauncherSystemProfile* profile;
    };
    static const Row kRows[] = {{"GENESIS", &kSystemProfileGenesis},
                                {"SEGA GENESIS", &kSystemProfileGenesis},
                                {"GAME BOY ADVANCE", &kSystemProfileGba},
                                {"NINTENDO 64", &kSystemProfileN64},
                                {"PLAYSTATION", &kSystemProfilePsx},
                                {"SUPER NINTENDO", &kSystemProfileSnes},
                                {"NINTENDO ENTERTAINMENT SYSTEM", &kSystemProfileNes},
                                {"NINTENDO", &kSystemProfileNes},
                                {"FAMICOM", &kSystemProfileNes},
                                {"FAMICOM DISK SYSTEM", &kSystemProfileNes},
                                {"GAME BOY COLOR", &kSystemProfileGbc},
                                {"GAME BOY", &kSystemProfileGb},
                                {"NINTENDO DS", &kSystemProfileNds},
                                {"MASTER SYSTEM", &kSystemProfile_smsgg},
                                {"VIRTUAL BOY", &kSystemProfile_vb}};
    // Whole names are compared without regard to case, so the order of the rows does not matter:
    // NINTENDO does not catch NINTENDO 64. A null platform matches no row and drops to the guess
    // below.
    for (const Row& row : kRows)
        if (lps_streq_ci(gi->platform, row.name)) return row.profile;
    // An unknown platform that offers any of these options is taken for a PlayStation; otherwise
    // the SNES profile serves.
    if (gi->pad_modes_offered || gi->window_size_offered || gi->renderer_offered || gi->internal_resolution_offered ||
        gi->bios_offered)
        return &kSystemProfilePsx;
    return &kSystemProfileSnes;
}

// Copies the game's configuration into a model that must already be zeroed, because some fields
// are set only under a condition. Tables and callback sets such as rom_patterns and netplay are
// kept as pointers, so what they point to has to outlive the model.
void copy_game_info(LauncherModel* m, const PlinthLauncherCGameInfo* gi) {
    m->title = gi->title ? gi->title : "Unknown Game";
    m->region = gi->region ? gi->region : "";
    m->platform = gi->platform;
    m->console_id = gi->console_id;
    m->media_noun = gi->media_noun ? gi->media_noun : "ROM";
    m->icon_path = gi->icon_path;
    m->boxart_path = gi->boxart_path;
    m->identity_offered = gi->identity_offered;
    m->identity_text = gi->identity_text;
    m->assist_tools_offered = gi->assist_tools_offered;
    m->assist_text = gi->assist_text;
    m->credits_text = gi->credits_text;
    m->in_game = gi->in_game;
    m->expected_crc32 = gi->expected_crc32;
    m->has_crc32 = gi->has_crc32;
    m->sha256_list = gi->sha256_list;
    // A count without a list becomes 0, so the launch gate does not demand a match that nothing
    // could give.
    m->sha256_count = gi->sha256_list ? gi->sha256_count : 0;
    m->sha1_list = gi->sha1_list;
    m->sha1_count = gi->sha1_count;
    m->config_path = gi->config_path;
    m->binds_path = gi->binds_path;
    m->rom_sidecar = gi->rom_sidecar;
    m->save_path = gi->save_path;
    m->save_offered = gi->save_path != nullptr;
    m->msu1_offered = gi->msu1_offered;
    m->msu1_help = gi->msu1_help;
    m->msu1_patch_path = gi->msu1_patch_path;
    m->password_text_path = gi->password_text_path;
    m->password_label = gi->password_label;
    m->password_binary_path = gi->password_binary_path;
    m->password_label_alt = gi->password_label_alt;
    m->password_save_size = gi->password_save_size;
    m->password_offset = gi->password_offset;
    // List and count are kept in step: a count of 0 or less drops the list, and a null list forces
    // the count to 0. The BIOS patterns follow the same rule.
    m->rom_patterns = gi->rom_pattern_count > 0 ? gi->rom_patterns : nullptr;
    m->rom_pattern_count = m->rom_patterns ? gi->rom_pattern_count : 0;
    m->rom_filter = gi->rom_filter;
    m->bios_patterns = gi->bios_pattern_count > 0 ? gi->bios_patterns : nullptr;
    m->bios_pattern_count = m->bios_patterns ? gi->bios_pattern_count : 0;
    m->bios_filter = gi->bios_filter;

    m->widescreen_offered = gi->widescreen_offered;
    m->window_size_offered = gi->window_size_offered;
    m->renderer_offered = gi->renderer_offered;
    m->internal_resolution_offered = gi->internal_resolution_offered;
    m->antialiasing_offered = gi->antialiasing_offered;
    m->texture_filter_offered = gi->texture_filter_offered;
    m->screen_kind_offered = gi->screen_kind_offered;
    m->frame_interp_offered = gi->frame_interp_offered;
    m->spu_hq_offered = gi->spu_hq_offered;
    m->skip_fmv_offered = gi->skip_fmv_offered;
    m->turbo_loads_offered = gi->turbo_loads_offered;
    m->deadzone_offered = gi->deadzone_offered;
    m->integer_scale_offered = gi->integer_scale_offered;
    m->hd_pack_offered = gi->hd_pack_offered;
    m->zapper_offered = gi->zapper_offered;
    m->solar_offered = gi->solar_offered;
    m->adaptive_view_offered = gi->adaptive_view_offered;
    m->sharp_fractional_offered = gi->sharp_fractional_offered;
    m->affine_filter_offered = gi->affine_filter_offered;
    m->perspective_offered = gi->perspective_offered;
    m->rewind_offered = gi->rewind_offered;
    m->vsync_offered = gi->vsync_offered;
    m->shader_offered = gi->shader_offered;
    m->fmv_filter_offered = gi->fmv_filter_offered;
    m->stylus_offered = gi->stylus_offered;
    m->frame_blend_offered = gi->frame_blend_offered;
    m->run_ahead_offered = gi->run_ahead_offered;
    m->scanlines_offered = gi->scanlines_offered;
    m->launcher_hotkey_offered = gi->launcher_hotkey_offered;
    m->rom_patch_offered = gi->rom_patch_offered;
    m->controller_panel_hidden = gi->controller_panel_hidden;
    m->pad_modes_offered = gi->pad_modes_offered;
    m->pad_mode_selectable = gi->pad_mode_selectable;
    m->fixed_pad_mode = clamp_int(gi->fixed_pad_mode, 0, 2);
    m->mouse_offered = gi->mouse_offered;
    m->gyro_offered = gi->gyro_offered;
    m->bindings_hidden = gi->bindings_hidden;

    // 0 means not stated and gives 2 players. Other values are held to 1 to 8, so 12 becomes 8 and
    // -1 becomes 1. The console's own limit is applied later in launcher_model_init.
    m->players = gi->players == 0 ? 2 : clamp_int(gi->players, 1, 8);
    m->aspect_bits = gi->aspect_bits;
    m->aspect_names = gi->aspect_names;
    m->aspect_count = gi->aspect_count;
    m->aspect_experimental = gi->aspect_experimental;
    m->aspect_experimental_label = gi->aspect_experimental_label;
    m->aspect_experimental_tooltip = gi->aspect_experimental_tooltip;
    m->language_names = gi->language_names;
    m->language_count = gi->language_count;
    m->audio_devices = gi->audio_devices;
    m->audio_device_count = gi->audio_device_count;
    m->renderer_labels = gi->renderer_labels;
    m->renderer_count = gi->renderer_count;
    m->renderer_ids = gi->renderer_ids;
    m->renderer_note = gi->renderer_note;
    m->internal_resolution_labels = gi->internal_resolution_labels;
    m->internal_resolution_values = gi->internal_resolution_values;
    m->internal_resolution_count = gi->internal_resolution_count;
    m->internal_resolution_note = gi->internal_resolution_note;
    m->display_layouts = gi->display_layouts;
    m->display_layout_count = gi->display_layout_count;
    m->pak_ports = clamp_int(gi->pak_ports, 0, 4);
    // The maximum is raised to the minimum where needed, which keeps the later clamp of the saved
    // speed valid. A minimum of 0 with a maximum of 1 gives the range 2 to 2.
    m->fast_forward_min = gi->fast_forward_min > 0 ? gi->fast_forward_min : 2;
    m->fast_forward_max = std::max(gi->fast_forward_max, m->fast_forward_min);

    m->shortcuts_offered = gi->shortcuts_offered;
    m->shortcut_names = gi->shortcut_names;
    // Bounds the loop in validate_settings that indexes the shortcut arrays.
    m->shortcut_count = clamp_int(gi->shortcut_count, 0, 8);

    // Counts discs up to the first entry without a default path, so entries after a gap are
    // ignored: with paths in entries 0, 1 and 3 the count is 2. It also stops at
    // kLauncherMaxDiscs, the size of the path array used when saving.
    int discs = 0;
    if (gi->discs) {
        const int limit = std::min(gi->disc_count, kLauncherMaxDiscs);
        while (discs < limit && gi->discs[discs].default_path && gi->discs[discs].default_path[0]) ++discs;
    }
    m->disc_count = discs;
    m->discs = discs ? gi->discs : nullptr;
    m->disc_identify = gi->disc_identify;
    m->sbi_convert = gi->sbi_convert;
    m->memcard_inspect = gi->memcard_inspect;
    m->pak_inspect = gi->pak_inspect;

    m->bios_offered = gi->bios_offered;
    m->bios_label = gi->bios_label;
    m->bios_verify = gi->bios_verify;
    m->bios_verify_ex = gi->bios_verify_ex;
    m->bios_verify_user = gi->bios_verify_user;
    m->no_side_files = gi->no_side_files;
    m->persist_paths = gi->persist_paths;
    m->persist_disc_paths = gi->persist_disc_paths;
    m->persist_user = gi->persist_user;

    // With setup off, these fields stay zero from the initial clear. The callbacks are then null,
    // and tests such as has_bios_prepare answer no without looking at setup_enabled.
    if (gi->setup_enabled) {
        m->setup_enabled = true;
        m->always_show_setup = gi->always_show_setup;
        m->build_required = gi->build_required;
        m->chain_rebuild = gi->chain_rebuild;
        m->restart_after_build = gi->restart_after_build;
        m->toolchain_feature = gi->toolchain_feature;
        m->prepare_selected_file = gi->prepare_selected_file;
        m->prepare_disc = gi->prepare_disc;
        m->prepare_disc_progress = gi->prepare_disc_progress;
        m->prepare_bios = gi->prepare_bios;
        m->rebuild = gi->rebuild;
        m->toolchain_check = gi->toolchain_check;
        m->toolchain_ensure = gi->toolchain_ensure;
        m->toolchain_version = gi->toolchain_version;
        m->toolchain_missing_note = gi->toolchain_missing_note;
        m->bios_prepare_title = gi->bios_prepare_title;
        m->bios_prepare_note = gi->bios_prepare_note;
        m->bios_prepare_button = gi->bios_prepare_button;
        m->bios_prepare_progress_text = gi->bios_prepare_progress_text;
        m->bios_ready_text = gi->bios_ready_text;
        m->disc_prepare_progress_text = gi->disc_prepare_progress_text;
        m->disc_ready_text = gi->disc_ready_text;
        m->rebuild_progress_text = gi->rebuild_progress_text;
        m->rebuild_done_text = gi->rebuild_done_text;
        m->setup_title = gi->setup_title;
        m->generate_step_heading = gi->generate_step_heading;
        m->generate_step_note = gi->generate_step_note;
        m->generate_step_button = gi->generate_step_button;
    }
    // The two optimisations are offered whatever the setup says.
    m->pgo_optimize = gi->pgo_optimize;
    m->fmv_timing_optimize = gi->fmv_timing_optimize;
    m->pgo_progress_text = gi->pgo_progress_text;
    m->pgo_done_text = gi->pgo_done_text;
    m->fmv_timing_progress_text = gi->fmv_timing_progress_text;
    m->fmv_timing_done_text = gi->fmv_timing_done_text;

    m->netplay = gi->netplay;
    // True only when the table is there as well as the switch, so code that has tested this flag
    // can use m->netplay without a null test.
    m->netplay_available = gi->netplay_enabled && gi->netplay;
    m->netplay_autostart = gi->netplay_autostart;
    m->netplay_autostart_source = gi->netplay_autostart_text;
    m->netplay_views = gi->netplay_views;
    m->netplay_view_count =
        (m->netplay_available && gi->netplay_views) ? clamp_int(gi->netplay_view_count, 0, 16) : 0;
    m->netplay_notify = gi->netplay_notify;
    m->patch_cache_dir = gi->patch_cache_dir;
    m->expected_patched_sha1 = gi->expected_patched_sha1;
    m->mods = nullptr;
}

// Brings the saved settings into the ranges the configuration allows and derives the first model
// state from them. It runs after copy_game_info, whose counts it relies on, and before the profile
// is chosen, so m->profile is still null here.
void validate_settings(LauncherModel* m, const PlinthLauncherCGameInfo* gi) {
    PlinthLauncherCSettings& s = m->settings;
    if (m->netplay_view_count <= 0 || s.netplay_view < 0 || s.netplay_view >= m->netplay_view_count)
        s.netplay_view = 0;
    // disc_number counts from 1 and disc_selected from 0, with -1 for no discs. With 3 discs a
    // saved 5 becomes 3 and selects index 2; a saved 0 selects the first disc and stays 0.
    if (m->disc_count <= 0) {
        m->disc_selected = -1;
    } else if (s.disc_number > 0) {
        s.disc_number = std::min(s.disc_number, m->disc_count);
        m->disc_selected = s.disc_number - 1;
    } else {
        m->disc_selected = 0;
    }
    lm_settle_rewind_and_run_ahead(&s, m->run_ahead_offered);
    // The patch stays on only with a file to go with it. If the game offers no patching, the saved
    // path is dropped too.
    if (m->rom_patch_offered) {
        s.rom_patch_enabled = (s.rom_patch_enabled && s.rom_patch_path[0]) ? 1 : 0;
    } else {
        s.rom_patch_enabled = 0;
        s.rom_patch_path[0] = 0;
    }
    // 0 or less means never set and takes the minimum; the clamp then handles a saved speed
    // outside a range the game has since narrowed.
    if (s.fast_forward_speed <= 0) s.fast_forward_speed = m->fast_forward_min;
    s.fast_forward_speed = clamp_int(s.fast_forward_speed, m->fast_forward_min, m->fast_forward_max);
    s.patch_source_rom[0] = 0;
    s.patched_sha1[0] = 0;
    s.patched_crc32[0] = 0;

    // Both tables are needed, and each is copied at the full size of the model's array, not just
    // shortcut_count entries, so the game must supply that many.
    if (gi && gi->shortcut_default_keys && gi->shortcut_default_pads) {
        std::memcpy(m->shortcut_default_keys, gi->shortcut_default_keys, sizeof m->shortcut_default_keys);
        std::memcpy(m->shortcut_default_pads, gi->shortcut_default_pads, sizeof m->shortcut_default_pads);
        for (int i = 0; i < m->shortcut_count; ++i) {
            // 0 counts as unassigned, so a shortcut saved as 0 gets its default back at each
            // start.
            if (!s.shortcut_keys[i]) s.shortcut_keys[i] = m->shortcut_default_keys[i];
            if (!s.shortcut_pads[i]) s.shortcut_pads[i] = m->shortcut_default_pads[i];
        }
    } else {
        // Without the game's tables, the bindings the launcher was opened with serve as the
        // defaults.
        std::memcpy(m->shortcut_default_keys, s.shortcut_keys, sizeof m->shortcut_default_keys);
        std::memcpy(m->shortcut_default_pads, s.shortcut_pads, sizeof m->shortcut_default_pads);
    }
    // The two filters exclude each other and linear wins: with both saved as on, sharp_fractional
    // becomes 0.
    if (m->sharp_fractional_offered) {
        const bool linear = s.linear_filtering != 0;
        s.linear_filtering = linear;
        s.sharp_fractional = (s.sharp_fractional && !linear) ? 1 : 0;
    }
    if (m->frame_blend_offered) s.frame_blend = s.frame_blend != 0;
    std::memset(s.netplay_match, 0, sizeof s.netplay_match);

    // The player's name defaults to the provider's, the lobby server URL to
    // the provider's default. A table handed over with netplay switched off
    // is never called.
    const PlinthLauncherCNetplayCallbacks* np = m->netplay_available ? m->netplay : nullptr;
    // The provider's name fills an empty one only. This must precede the two uses of player_name
    // below, which seed the edit field and the lobby name.
    if (!s.player_name[0] && np && np->provider_player_name)
        launcher_copy_text(s.player_name, sizeof s.player_name, np->provider_player_name(np->ctx));
    launcher_copy_text(m->name_edit, sizeof m->name_edit, s.player_name);
    if (np && np->provider_lobby_url)
        launcher_copy_text(m->lobby_url, sizeof m->lobby_url, np->provider_lobby_url(np->ctx));
    // The name Ann gives "Ann's Lobby"; with no name the lobby name stays empty from the initial
    // clear.
    if (s.player_name[0]) std::snprintf(m->lobby_name, sizeof m->lobby_name, "%s's Lobby", s.player_name);
    launcher_copy_text(m->host_port, sizeof m->host_port, "7777");
    launcher_copy_text(m->direct_port, sizeof m->direct_port, "7777");
    launcher_copy_text(m->direct_host, sizeof m->direct_host, "127.0.0.1");
    launcher_copy_text(m->host_ip, sizeof m->host_ip, "Detecting...");
    // Starting values for a session. A provider can replace the delay and the rollback permission
    // later in launcher_model_init; -1 means that no lobby is selected.
    m->input_delay_frames = 6;
    m->input_prediction_frames = 10;
    m->selected_lobby = -1;
    m->rollback_allowed = true;

    // Copied by value and taken as the game gave them, without the range checks made on the
    // settings above.
    if (gi && gi->defaults) {
        m->defaults_copy = *gi->defaults;
        m->defaults_valid = true;
    }
    s.adaptive_view = m->adaptive_view_offered ? (s.adaptive_view != 0) : 0;
    // A memory-card switch of 0 or more means on; a negative one off.
    for (int32_t& card : s.memcard_enabled) card = card >= 0 ? 1 : 0;
}

// Fits the display and input settings to what the game offers; most values are left alone when
// their option is not offered. It reads the profile, so that must be chosen first.
void apply_display(LauncherModel* m) {
    PlinthLauncherCSettings& s = m->settings;
    // With a table of names the setting is an index into it. Otherwise the bits say which wide
    // modes exist, and a missing mode falls back to a narrower one.
    if (m->aspect_names && m->aspect_count > 0) {
        s.display_aspect = clamp_int(s.display_aspect, 0, m->aspect_count - 1);
    } else if (m->aspect_bits) {
        // Bit 0 offers mode 1 and bit 1 offers mode 2. With only bit 0 set, a saved 2 becomes 1;
        // with only bit 1 set, a saved 1 becomes 0 while a saved 2 stays.
        const bool wide = m->aspect_bits & 1, ultra = m->aspect_bits & 2;
        if (s.display_aspect <= 0) s.display_aspect = 0;
        else if (s.display_aspect == 1) s.display_aspect = wide ? 1 : 0;
        else s.display_aspect = ultra ? 2 : wide ? 1 : 0;
    }
    if (m->display_layouts && m->display_layout_count > 0)
        s.display_layout = clamp_int(s.display_layout, 0, m->display_layout_count - 1);
    else
        s.display_layout = 0;
    if (m->window_size_offered && !one_of(s.window_width, {960, 1280, 1600, 1920})) s.window_width = 960;
    if (m->internal_resolution_offered) {
        // 0 is read as unset and becomes 1; the rest is held to 1 to 4.
        s.supersampling = clamp_int(s.supersampling == 0 ? 1 : s.supersampling, 1, 4);
        launcher_model_apply_internal_resolution_settings(m);
    }
    if (m->screen_kind_offered) {
        // A profile without its own list of screen kinds is treated as having three.
        const int kinds = m->profile->screen_kinds && m->profile->screen_kind_count > 0 ? m->profile->screen_kind_count : 3;
        s.screen_kind = clamp_int(s.screen_kind, 0, kinds - 1);
    }
    if (m->texture_filter_offered) s.texture_filter = s.texture_filter != 0;
    if (m->fmv_filter_offered && (s.fmv_filter < 1 || s.fmv_filter > 4)) s.fmv_filter = 4;
    launcher_model_apply_renderer_settings(m);
    if (m->frame_interp_offered && !one_of(s.interp_fps, {0, 90, 120, 144, 165, 240})) s.interp_fps = 0;
    if (m->vsync_offered && (s.vsync < 1 || s.vsync > 3)) s.vsync = 1;
    if (m->language_count > 0) s.language_index = clamp_int(s.language_index, 0, m->language_count - 1);
    if (m->deadzone_offered) {
        // Integer division rounds down to a step of 5 before the clamp, so 13 becomes 10 and 58
        // becomes 50. Both entries then take the first one's value.
        const int dz = clamp_int(s.deadzone[0] / 5 * 5, 0, 50);
        s.deadzone[0] = dz;
        s.deadzone[1] = dz;
    }
    if (m->mouse_offered) {
        // Written as a negated comparison so that NaN is caught along with 0 and negative values.
        // Such a sensitivity means the mouse was never set up, so the whole group gets its
        // defaults, including player 1's input source. A positive value leaves the other mouse
        // settings alone.
        if (!(s.mouse_sensitivity > 0.0f)) {
            s.player_source[0] = 1;
            s.mouse_source = 1;
            s.mouse_sensitivity = 0.06f;
            s.mouse_invert_x = 0;
            s.mouse_invert_y = 1;
            s.mouse_binds[0] = 0;
            s.mouse_binds[1] = 2;
            s.mouse_binds[2] = -1;
        } else {
            s.mouse_sensitivity = std::clamp(s.mouse_sensitivity, 0.01f, 0.5f);
        }
    }
    // 0 or less, and NaN, give a neutral 1.0; a positive value is held to 0.25 to 4.
    if (m->gyro_offered)
        s.gyro_sensitivity = s.gyro_sensitivity > 0.0f ? std::clamp(s.gyro_sensitivity, 0.25f, 4.0f) : 1.0f;
    // 0 selects the default of 8 cells; other values are held to 1 to 16.
    if (launcher_profile_ws_cells(m->profile))
        s.widescreen_cells = s.widescreen_cells == 0 ? 8 : clamp_int(s.widescreen_cells, 1, 16);
}

// Starts from the player count and lowers it step by step. The result is between 0 and 4 and
// depends on the multitap setting, so it can change while the launcher runs.
int pak_port_count(const LauncherModel* m) {
    int ports = clamp_int(m->players, 1, 8);
    // Without a multitap a PlayStation has two ports: 4 players give 2.
    if (ports >= 3 && m->profile && lps_streq_ci(m->profile->id, "psx") && !m->settings.multitap) ports = 2;
    // The game's own limit applies unless the profile lifts it. Eight players with a limit of 3
    // give 3; with the limit lifted they give the final cap of 4.
    if (!(m->profile && m->profile->pak_ports_unlimited) && std::max(m->pak_ports, 0) < ports)
        ports = std::max(m->pak_ports, 0);
    return std::min(ports, 4);
}

// Tries the caller's path first, then the remembered ones.
void choose_starting_rom(LauncherModel* m, const char* rom_path) {
    if (rom_path && rom_path[0] && launcher_file_readable(rom_path)) {
        launcher_model_set_rom(m, rom_path);
        return;
    }
    const char* sidecar = (m->rom_sidecar && m->rom_sidecar[0]) ? m->rom_sidecar : "rom.cfg";
    char found[1024];
    // Comparing only the file name keeps a default side file from being tried again when the
    // game's own one has that name, whatever its folder or letter case.
    const char* file_part = launcher_file_name_part(sidecar);
    // The first side file whose first line names a file that opens.
    if (lm_try_cached_rom_name(sidecar, found) ||
        (!lps_streq_ci(file_part, "rom.cfg") && lm_try_cached_rom_name("rom.cfg", found)) ||
        (!lps_streq_ci(file_part, "disc.cfg") && lm_try_cached_rom_name("disc.cfg", found))) {
        launcher_model_set_rom(m, found);
        return;
    }
    // Nothing could be read, so the caller's path is handed on as it came, possibly null. The
    // readability test in launcher_model_init then opens setup if that is enabled.
    launcher_model_set_rom(m, rom_path);
}

// Fills the binding labels with starting texts. The first keyboard slot gets twelve default key
// names; buttons beyond those, the second keyboard slot and both pad slots start as unbound.
void seed_labels(LauncherModel* m) {
    static const char* const kDefaultKeys[] = {"Up", "Down", "Left", "Right", "X", "Z",
                                               "S",  "A",    "D",    "C",     "Enter", "RShift"};
    int buttons = m->profile ? m->profile->button_count : 12;
    // Caps the button index used on the label tables, whatever count the profile states.
    buttons = clamp_int(buttons, 0, 24);
    for (int b = 0; b < buttons; ++b) {
        launcher_copy_text(m->key_labels[0][b], kLauncherLabelSize, b < 12 ? kDefaultKeys[b] : "(unbound)");
        launcher_copy_text(m->key_labels[1][b], kLauncherLabelSize, "(unbound)");
        launcher_copy_text(m->pad_labels[0][b], kLauncherLabelSize, "(unbound)");
        launcher_copy_text(m->pad_labels[1][b], kLauncherLabelSize, "(unbound)");
    }
    for (auto& label : m->hotkey_labels) label[0] = 0;
}

}  // namespace

// Equality without regard to case, for ASCII letters only; other bytes must match exactly. A null
// argument equals nothing, not even another null, so callers can pass optional strings.
int lps_streq_ci(const char* a, const char* b) {
    if (!a || !b) return 0;
    for (;; ++a, ++b) {
        char x = *a, y = *b;
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y) return 0;
        // Reached only when both characters are equal, so a terminator here ends both strings.
        // "ab" and "abc" already differ at the third character.
        if (!x) return 1;
    }
}

// Builds the whole model, and the order matters: configuration, settings, profile, then the steps
// that need the profile, then the ROM, the BIOS verdict and finally the choice of opening page and
// setup. A null gi or settings is accepted.
void launcher_model_init(LauncherModel* m, const PlinthLauncherCSettings* settings,
                         const PlinthLauncherCGameInfo* gi, const char* rom_path) {
    if (!m) return;
    // Wipes whatever the model held without releasing anything, so a field not set below starts as
    // zero or null.
    std::memset(static_cast<void*>(m), 0, sizeof *m);
    if (gi) {
        copy_game_info(m, gi);
    } else {
        m->title = "Unknown Game";
        m->region = "";
        m->players = 2;
        m->media_noun = "ROM";
        m->fast_forward_min = 2;
        m->fast_forward_max = 2;
    }
    if (settings) m->settings = *settings;
    validate_settings(m, gi);
    m->profile = choose_profile(gi);
    // The console's limit narrows the player count here, before the room size and the pak ports
    // are derived from it.
    if (m->profile->max_players > 0) m->players = clamp_int(m->players <= 0 ? 1 : m->players, 1, m->profile->max_players);

    // Netplay seats, and the provider told the room size.
    m->room_seats = launcher_model_netplay_room_max_players(m, 0);
    if (m->netplay_available && m->netplay->set_room_size) {
        // A negative result is no answer and leaves rollback allowed; 0 forbids it and a positive
        // value allows it.
        const int r = m->netplay->set_room_size(m->netplay->ctx, m->room_seats);
        if (r >= 0) m->rollback_allowed = r != 0;
    }

    PlinthLauncherCSettings& s = m->settings;
    if (m->pad_modes_offered) {
        for (int p = 0; p < 8; ++p) {
            // A fixed mode overrides the saved one for all eight players. With a list from the
            // profile, a value not in it becomes the first entry. With neither, only 0 is
            // replaced: by 2 for input source 1 and by 1 for the others.
            if (!m->pad_mode_selectable) {
                s.pad_mode[p] = m->fixed_pad_mode;
            } else if (m->profile->pad_mode_list && m->profile->pad_mode_count > 0) {
                const int32_t* list = m->profile->pad_mode_list;
                if (std::find(list, list + m->profile->pad_mode_count, s.pad_mode[p]) == list + m->profile->pad_mode_count)
                    s.pad_mode[p] = list[0];
            } else if (s.pad_mode[p] == 0) {
                s.pad_mode[p] = s.player_source[p] == 1 ? 2 : 1;
            }
        }
    }
    // Needs the final player count, the profile and the multitap setting, so it cannot move
    // further up.
    for (int p = 0, ports = pak_port_count(m); p < ports; ++p) lm_inspect_pak(m, p);
    apply_display(m);
    choose_starting_rom(m, rom_path);
    launcher_model_password_reload(m);
    lm_inspect_memcard(m, 0);
    lm_inspect_memcard(m, 1);

    // Set directly and not through launcher_model_set_view, so the game gets no netplay notice for
    // the opening page.
    m->view = LAUNCHER_VIEW_DASHBOARD;
    m->action = LAUNCHER_ACTION_NONE;
    m->config_player = 0;
    m->setup_open = false;
    m->setup_step = 1;
    m->bios_confirm_open = false;
    m->bios_play_prompt_open = false;
    m->bios_pending_path[0] = 0;
    m->build_done = false;
    m->relaunch_exe[0] = 0;
    m->job_anim = 0.0f;
    m->job_progress = -1.0f;
    m->job_title[0] = m->job_status[0] = m->job_error[0] = 0;
    m->status_message[0] = 0;
    m->toolchain_auto_download = true;
    // Without the feature the callbacks are dropped before the toolchain probe further down, so a
    // later test of these pointers finds nothing to call.
    if (!m->toolchain_feature) {
        m->toolchain_check = nullptr;
        m->toolchain_ensure = nullptr;
        m->toolchain_version = nullptr;
        m->toolchain_missing_note = nullptr;
    }
    // Comes after choose_starting_rom because the extended BIOS check is given the ROM path, and
    // before the setup decision, which reads the verdict.
    launcher_model_refresh_bios_status(m);
    // A netplay start opens the lobby browser; a player already in a room
    // keeps the address the game handed over and the room's play settings.
    if (m->netplay_autostart && m->netplay_available) {
        const PlinthLauncherCNetplayCallbacks* np = m->netplay;
        const int in_room = np->in_lobby ? np->in_lobby(np->ctx) : 0;
        launcher_model_set_view(m, LAUNCHER_VIEW_NETPLAY);
        m->lobby_browser_seen = true;
        m->netplay_autostart_text[0] = 0;
        m->netplay_autostart_shown = false;
        if (in_room) {
            if (m->netplay_autostart_source && m->netplay_autostart_source[0]) {
                launcher_copy_text(m->netplay_autostart_text, sizeof m->netplay_autostart_text,
                                   m->netplay_autostart_source);
                launcher_copy_text(m->direct_address, sizeof m->direct_address, m->netplay_autostart_text);
                m->netplay_autostart_shown = true;
            }
            // An answer given inside a room overrides the one from set_room_size above.
            if (np->rollback_available) m->rollback_allowed = np->rollback_available(np->ctx) != 0;
            if (np->input_delay) {
                const int d = np->input_delay(np->ctx);
                // A reported delay below 2 frames is not used; the starting value of 6 stands in,
                // so 1 gives 6 and 3 stays 3.
                m->input_delay_frames = d < 2 ? 6 : d;
            }
        }
    }

    if (m->setup_enabled) {
        const bool unreadable = !launcher_model_rom_readable(m);
        // A BIOS that only needs a build does not open setup; launcher_model_bios_blocks_play
        // catches that case when the user wants to play.
        if (m->always_show_setup || unreadable || (m->bios_offered && !m->bios_ok && !m->bios_needs_build))
            m->setup_open = true;
        // Has to run before tools_wanted is worked out, which reads the toolchain state.
        lm_probe_toolchain(m);
        const bool tools_wanted =
            m->toolchain_feature && (!m->toolchain_present ||
                                     (m->toolchain_update_available && !m->toolchain_update_skipped));
        // Step 0 is shown only when setup is open and the toolchain is missing or has an update
        // the user has not skipped.
        m->setup_step = (m->setup_open && tools_wanted) ? 0 : 1;
    }
    seed_labels(m);
}

// Switches the page and tells the game when netplay begins and ends. The unsigned cast turns a
// negative view into a huge number, so a single comparison rejects everything outside 0 to 9.
void launcher_model_set_view(LauncherModel* m, int view) {
    if (!m || unsigned(view) > 9u) return;
    const bool netplay_view = view == 3 || view == 7 || view == 8 || view == 9;
    // Only the first netplay page sends the start notice; moving between netplay pages sends
    // nothing more.
    if (netplay_view && m->netplay_available && !m->netplay_active) {
        m->netplay_active = true;
        if (m->netplay_notify) m->netplay_notify(1, view, (view == 8 || view == 9) ? 1 : 0);
    } else if (view == 0 && m->netplay_active) {
        m->netplay_active = false;
        if (m->netplay_notify) m->netplay_notify(0, 0, 1);
    }
    // Leaving view 3 clears the mark; entering it does not set it, which is why
    // launcher_model_init sets it after its own switch.
    if (m->view == 3 && view != 3) m->lobby_browser_seen = false;
    m->view = view;
}

// Seats for a room, between 2 and 8. The provider's limit replaces the player count in either
// direction when it is at least 2: a limit of 4 turns 2 players into 4 seats, a limit of 12 ends
// as 8, and a limit of 1 is ignored.
int launcher_model_netplay_room_max_players(const LauncherModel* m, int lan) {
    if (!m) return 2;
    int seats = m->players <= 0 ? 2 : m->players;
    if (m->netplay_available && m->netplay->room_size_limit) {
        const int limit = m->netplay->room_size_limit(m->netplay->ctx, lan ? 1 : 0);
        if (limit >= 2) seats = limit;
    }
    return clamp_int(seats, 2, 8);
}

int launcher_model_pak_ports(const LauncherModel* m) { return m ? pak_port_count(m) : 0; }

// Keeps a saved resolution only if the game still lists its value; otherwise the first one listed
// is used. Labels, values and a positive count must all be there, or the setting is left as it is.
void launcher_model_apply_internal_resolution_settings(LauncherModel* m) {
    if (!m || !m->internal_resolution_offered || !m->internal_resolution_labels || !m->internal_resolution_values ||
        m->internal_resolution_count < 1)
        return;
    const int32_t* v = m->internal_resolution_values;
    if (std::find(v, v + m->internal_resolution_count, m->settings.internal_resolution) ==
        v + m->internal_resolution_count)
        m->settings.internal_resolution = v[0];
}

// Settles the renderer by id where the game gives ids, by index where it gives only labels, and as
// a plain 0 or 1 without either.
void launcher_model_apply_renderer_settings(LauncherModel* m) {
    if (!m || !m->renderer_offered) return;
    PlinthLauncherCSettings& s = m->settings;
    if (m->renderer_ids) {
        // The saved id decides and the saved index is ignored, so a choice survives a reordered
        // list. An empty or unknown id falls back to entry 0.
        int index = 0;
        if (s.renderer_id[0])
            for (int i = 0; i < m->renderer_count; ++i)
                if (m->renderer_ids[i] && std::strcmp(m->renderer_ids[i], s.renderer_id) == 0) {
                    index = i;
                    break;
                }
        s.renderer_index = index;
        // Writing the id back keeps it in agreement with the index after a fallback; an empty list
        // or a null entry gives an empty id.
        const char* id = (m->renderer_count > 0 && m->renderer_ids[index]) ? m->renderer_ids[index] : "";
        launcher_copy_text(s.renderer_id, sizeof s.renderer_id, id);
    } else if (m->renderer_labels && m->renderer_count > 0) {
        // A valid index is kept. One out of range goes to the first label containing "OpenGL", or
        // to 0 if there is none.
        if (s.renderer_index < 0 || s.renderer_index >= m->renderer_count) {
            s.renderer_index = 0;
            for (int i = 0; i < m->renderer_count; ++i)
                if (m->renderer_labels[i] && std::strstr(m->renderer_labels[i], "OpenGL")) {
                    s.renderer_index = i;
                    break;
                }
        }
    } else {
        s.renderer_index = s.renderer_index != 0;
    }
}
