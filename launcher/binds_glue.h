// The binding glue: the one layer between the launcher and the consoles'
// binding stores. It picks the stores of the active system profile by its
// id, routes every binding change to them and keeps the readable labels of
// all bindings in the model's label buffers, so that screens only draw.
//
// Players are numbered from 1 (launcher_binds_apply_psx_pad_profile alone
// takes a 0-based index). Every operation does nothing for a null model, a
// profile other than the one it serves and an index out of its range.
//
// Settings-table form (the NES profile with shortcuts_offered, the form the
// game supplies its own bindings in): the players' keys and controller
// inputs live in the settings' key_binds and pad_binds, which the host
// reads back. There the player set, unbind and reset operations store into
// those tables and the NES key store (keybinds.ini) is never touched.
#pragma once

#include <cstddef>
#include <cstdint>

#include "launcher/gamepad_info.h"

struct LauncherModel;

// The game info's config.ini and binding-file pointers, kept as given
// (null or empty: "config.ini", and the profile's default binding file).
extern const char* g_launcher_config_path;
extern const char* g_launcher_keybinds_path;

// --- Load and labels ---------------------------------------------------------

// Once, right after launcher_model_init: remembers both paths, loads the
// profile's stores and fills every label (hotkeys from config.ini [KeyMap]).
void launcher_binds_load(LauncherModel* model, const char* config_path, const char* binds_path);
// Refills one player's labels (1..8) from the profile's stores.
void reload_player_display(LauncherModel* model, int player);
void launcher_binds_refresh(LauncherModel* model);
void launcher_binds_refresh_camera(LauncherModel* model);

// The label of a key code: "(unbound)" for 0, "Mouse1".."Mouse5" for
// 513..517, else SDL's scancode name; out holds 32 bytes.
void scancode_label(int code, char* out);

// --- Keys ----------------------------------------------------------------------

void launcher_binds_set_button(LauncherModel* model, int player, int button, int code);
// slot 0 primary, 1 second key ("psx", "gb", "gbc").
void launcher_binds_set_button_slot(LauncherModel* model, int player, int button, int slot, int code);
// "n64": kind 1 key with a scancode, kind 0 with value -1 unbinds.
void launcher_binds_set_field(LauncherModel* model, int player, int input, int slot, int kind, int value);
void launcher_binds_reset_player(LauncherModel* model, int player);

// --- Controller inputs ---------------------------------------------------------

// type 0 unbinds, 1 is controller button `index`, 2 is controller axis
// `index` in the direction of the sign of `direction`.
void launcher_binds_set_pad_button(LauncherModel* model, int player, int button, int type, int index, int direction);
// out holds 32 bytes.
void genesis_pad_label(int type, int index, int direction, char* out);

// --- Camera, Zapper, hotkeys ---------------------------------------------------

void launcher_binds_set_camera(LauncherModel* model, int action, int code);
void launcher_binds_reset_camera(LauncherModel* model);
void launcher_binds_set_zapper(int mouse, int crosshair);
// hotkey 0..17; keycode an SDL key code (0 unbinds), modifiers SDL's
// modifier state.
void launcher_binds_set_hotkey(LauncherModel* model, int hotkey, int keycode, int modifiers);

// --- PSX controller profiles (input.ini beside the binding file) -------------

void launcher_binds_hydrate_psx_pad_names(LauncherModel* model);
void launcher_binds_sync_psx_pad_sources(LauncherModel* model, const LauncherGamepadInfo* pads, int count);
void launcher_binds_prepare_psx_launch(LauncherModel* model, const LauncherGamepadInfo* pads, int count);
bool psx_guid_claimed_by_other(const LauncherModel* model, int player, const char* guid);
void launcher_binds_apply_psx_pad_profile(LauncherModel* model, int player0);
void launcher_binds_save_psx_gamepad(LauncherModel* model, int player);
void launcher_binds_rename_psx_gamepad(LauncherModel* model, int player, const char* name);
void launcher_binds_delete_psx_gamepad(LauncherModel* model, int player);
void launcher_binds_save_psx_keyboard(LauncherModel* model, int player);
int launcher_binds_psx_known_count();
bool launcher_binds_psx_known_at(int i, char* guid_out, size_t guid_cap, char* name_out, size_t name_cap);
bool launcher_binds_psx_name_is_custom(const char* guid);

// --- N64 controller profiles ---------------------------------------------------

void launcher_binds_save_n64_gamepad(LauncherModel* model, int player);
void launcher_binds_rename_n64_gamepad(LauncherModel* model, int player, const char* name);
void launcher_binds_delete_n64_gamepad(LauncherModel* model, int player);

// --- SNES controller profiles and order lists in config.ini -------------------

bool launcher_binds_snes_profile_exists(const LauncherModel* model, int player);
void launcher_binds_hydrate_snes_pad_names(LauncherModel* model, const LauncherGamepadInfo* pads, int count);
void launcher_binds_apply_snes_pad_profile(LauncherModel* model, int player);
void launcher_binds_save_snes_gamepad(LauncherModel* model, int player);
void launcher_binds_rename_snes_gamepad(LauncherModel* model, int player, const char* name);
void launcher_binds_delete_snes_gamepad(LauncherModel* model, int player);

// The pieces of the SNES config.ini handling the glue and the Controller
// view share. Order lists hold 12 tokens of at most 47 characters.
constexpr int kSnesOrderLen = 12;
constexpr int kSnesTokenSize = 48;
bool is_snes_profile(const LauncherModel* model);
bool snes_profile_get(const char* guid, const char* key, char* out, size_t cap);
void snes_gamepad_read_config_order(int player0, char out[kSnesOrderLen][kSnesTokenSize]);
void snes_gamepad_write_config_order(int player0, const char list[kSnesOrderLen][kSnesTokenSize]);
void snes_gamepad_read_controls(int player0, char out[kSnesOrderLen][kSnesTokenSize]);
void snes_gamepad_reset_player(int player0);
// out holds 32 bytes.
void snes_gamepad_label(const char* token, char* out);
bool token_eq(const char* a, const char* b);
