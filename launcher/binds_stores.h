// The consoles' binding stores: process-wide tables with built-in defaults,
// loaded from their file on first use and written through on every change.
// Files shared with a console's runtime are edited in place and keep their
// foreign lines; files the launcher owns are rewritten whole. Keys are SDL
// scancodes (0 unbound, 513..517 mouse buttons 1..5). Out-of-range calls
// change nothing and queries then answer 0; a file that cannot be written
// keeps the change in memory only.
#pragma once

#include <cstddef>
#include <cstdint>

// --- Gamepad binding store (input.ini beside a console's key file) -----------

constexpr int kPuiPadMaxButtons = 24;
constexpr int kPuiPadMaxMaps = 16;
constexpr int PUI_PAD_MAX_STORES = 4;

// A console's static description of its input.ini.
struct PuiPadBindSpec {
    const char* const* key_names;      // input.ini key per button, lower case
    const char* const* default_binds;  // built-in source per button
    int button_count;
    int cardinal_count;
    int cardinal_first;
    int default_deadzone;  // percent
    int key_width;         // key column when writing; 0: longest key name, at least 11
    const char* seed_text;
    const char* const* legacy_probes;  // null-terminated line prefixes, or null
};

// One controller's profile, keyed by its GUID text (case-sensitive).
struct PuiPadMap {
    char guid[40];
    char name[64];
    int name_custom;
    int deadzone;
    char binds[kPuiPadMaxButtons][48];
    int used;
};

struct PuiPadBindStore {
    const PuiPadBindSpec* spec;
    char binds[kPuiPadMaxButtons][48];  // the file's default mapping
    PuiPadMap maps[kPuiPadMaxMaps];
    int loaded;
    char path[1024];
};

extern const PuiPadBindSpec kPsxPadSpec;
extern const PuiPadBindSpec kSnesPadSpec;
extern const PuiPadBindSpec kN64PadSpec;

// A null path means "input.ini" in the working folder; an empty or null
// GUID makes every GUID operation do nothing.
void pui_pad_binds_init(const PuiPadBindSpec* spec, const char* path);
void pui_pad_binds_label(const PuiPadBindSpec* spec, const char* path, const char* guid, int button, char* out,
                         size_t cap);
void pui_pad_binds_set(const PuiPadBindSpec* spec, const char* path, const char* guid, int button, int type, int index,
                       int direction);
void pui_pad_binds_reset(const PuiPadBindSpec* spec, const char* path, const char* guid);
void pui_pad_binds_remember(const PuiPadBindSpec* spec, const char* path, const char* guid, const char* name,
                            int deadzone);
void pui_pad_binds_save_profile(const PuiPadBindSpec* spec, const char* path, const char* guid, const char* name,
                                int custom, int deadzone);
void pui_pad_binds_rename(const PuiPadBindSpec* spec, const char* path, const char* guid, const char* name);
void pui_pad_binds_delete(const PuiPadBindSpec* spec, const char* path, const char* guid);
int pui_pad_binds_known_count(const PuiPadBindSpec* spec, const char* path);
bool pui_pad_binds_known_at(const PuiPadBindSpec* spec, const char* path, int i, char* guid_out, size_t guid_cap,
                            char* name_out, size_t name_cap);
void pui_pad_binds_name(const PuiPadBindSpec* spec, const char* path, const char* guid, char* out, size_t cap);
bool pui_pad_binds_name_is_custom(const PuiPadBindSpec* spec, const char* path, const char* guid);
int pui_pad_binds_deadzone(const PuiPadBindSpec* spec, const char* path, const char* guid);
void pui_pad_binds_sibling_path(const char* path, const char* name, char* out, size_t cap);

// Per-console wrappers: the operations above with the console's spec.
void pui_psx_pad_binds_init(const char* path);
void pui_psx_pad_binds_label(const char* path, const char* guid, int button, char* out, size_t cap);
void pui_psx_pad_binds_set(const char* path, const char* guid, int button, int type, int index, int direction);
void pui_psx_pad_binds_reset(const char* path, const char* guid);
void pui_psx_pad_binds_remember(const char* path, const char* guid, const char* name, int deadzone);
void pui_psx_pad_binds_save_profile(const char* path, const char* guid, const char* name, int custom, int deadzone);
void pui_psx_pad_binds_rename(const char* path, const char* guid, const char* name);
void pui_psx_pad_binds_delete(const char* path, const char* guid);
int pui_psx_pad_binds_known_count(const char* path);
bool pui_psx_pad_binds_known_at(const char* path, int i, char* guid_out, size_t guid_cap, char* name_out,
                                size_t name_cap);
void pui_psx_pad_binds_name(const char* path, const char* guid, char* out, size_t cap);
bool pui_psx_pad_binds_name_is_custom(const char* path, const char* guid);
int pui_psx_pad_binds_deadzone(const char* path, const char* guid);

void pui_snes_pad_binds_init(const char* path);
void pui_snes_pad_binds_label(const char* path, const char* guid, int button, char* out, size_t cap);
void pui_snes_pad_binds_set(const char* path, const char* guid, int button, int type, int index, int direction);
void pui_snes_pad_binds_reset(const char* path, const char* guid);
void pui_snes_pad_binds_remember(const char* path, const char* guid, const char* name, int deadzone);
void pui_snes_pad_binds_save_profile(const char* path, const char* guid, const char* name, int custom, int deadzone);
void pui_snes_pad_binds_rename(const char* path, const char* guid, const char* name);
void pui_snes_pad_binds_delete(const char* path, const char* guid);
int pui_snes_pad_binds_known_count(const char* path);
bool pui_snes_pad_binds_known_at(const char* path, int i, char* guid_out, size_t guid_cap, char* name_out,
                                 size_t name_cap);
void pui_snes_pad_binds_name(const char* path, const char* guid, char* out, size_t cap);
bool pui_snes_pad_binds_name_is_custom(const char* path, const char* guid);
int pui_snes_pad_binds_deadzone(const char* path, const char* guid);

void pui_n64_pad_binds_init(const char* path);
void pui_n64_pad_binds_source(const char* path, const char* guid, int button, char* out, size_t cap);
void pui_n64_pad_binds_set(const char* path, const char* guid, int button, int type, int index, int direction);
void pui_n64_pad_binds_reset(const char* path, const char* guid);
void pui_n64_pad_binds_remember(const char* path, const char* guid, const char* name, int deadzone);
void pui_n64_pad_binds_save_profile(const char* path, const char* guid, const char* name, int custom, int deadzone);
void pui_n64_pad_binds_rename(const char* path, const char* guid, const char* name);
void pui_n64_pad_binds_delete(const char* path, const char* guid);
int pui_n64_pad_binds_known_count(const char* path);
bool pui_n64_pad_binds_known_at(const char* path, int i, char* guid_out, size_t guid_cap, char* name_out,
                                size_t name_cap);
void pui_n64_pad_binds_name(const char* path, const char* guid, char* out, size_t cap);
bool pui_n64_pad_binds_name_is_custom(const char* path, const char* guid);
int pui_n64_pad_binds_deadzone(const char* path, const char* guid);

void pui_n64_pad_binds_path(const char* binds_file, char* out, size_t cap);
// The store's source name of a config.ini order-list token, or null.
const char* pui_snes_pad_binds_legacy_token(const char* token);
int pui_snes_pad_binds_index_from_ui(int i);

// --- NES key store (keybinds.ini, edited in place) ---------------------------
// Players 0..3, buttons up, down, left, right, a, b, start, select; camera
// actions look_up .. toggle (0..11).

void pui_nes_binds_init(const char* path);
int pui_nes_binds_get(const char* path, int player, int button);
void pui_nes_binds_set(const char* path, int player, int button, int code);
void pui_nes_binds_reset(const char* path, int player);
void pui_nes_zapper_get(const char* path, int* mouse, int* crosshair);
void pui_nes_zapper_set(const char* path, int mouse, int crosshair);
int pui_nes_camera_bind_get(const char* path, int action);
void pui_nes_camera_bind_set(const char* path, int action, int code);
void pui_nes_camera_bind_reset(const char* path);

// --- PSX key store (keybinds.ini, rewritten whole) ---------------------------
// Players 0..4, inputs 0..23, slot 0 primary and 1 second key.

void pui_psx_binds_init(const char* path);
int pui_psx_binds_get(const char* path, int player, int input);
int pui_psx_binds_get_slot(const char* path, int player, int input, int slot);
void pui_psx_binds_set(const char* path, int player, int input, int code);
void pui_psx_binds_set_slot(const char* path, int player, int input, int slot, int code);
void pui_psx_binds_save(const char* path);
void pui_psx_binds_reset(const char* path, int player);

// --- N64 store (input.cfg, rewritten whole) ----------------------------------
// Device 0 kb, 1 pad; inputs 0..17; slots 0..1. Kinds: 0 none (value -1),
// 1 key, 2 button, 3 axis+, 4 axis-, 5 joybtn, 6 joyaxis+, 7 joyaxis-.

void pui_n64_binds_init(const char* path);
void pui_n64_binds_get(const char* path, int device, int input, int slot, int* kind, int* value);
void pui_n64_binds_set(const char* path, int device, int input, int slot, int kind, int value);
void pui_n64_binds_reset_device(const char* path, int device);
void pui_n64_binds_label(int kind, int value, char* out, size_t cap);

// --- Genesis store ([input.pN] of settings.ini, edited in place) -------------
// Players 0..3, buttons Up, Down, Left, Right, A, B, C, Start, X, Y, Z, Mode.

void pui_genesis_binds_init(const char* path);
int pui_genesis_binds_get_key(const char* path, int player, int button);
int pui_genesis_binds_get_pad(const char* path, int player, int button, int* kind, int* index, int* sign);
void pui_genesis_binds_set_key(const char* path, int player, int button, int code);
void pui_genesis_binds_set_pad(const char* path, int player, int button, int type, int index, int direction);
void pui_genesis_binds_reset(const char* path, int player);
int gen_button_by_name(const char* name);

// --- GB store (keyboard lines of runtime_prefs.ini, edited in place) --------
// Actions up, down, left, right, a, b, start, select; slots 0..1; codes
// 0..511. A null path keeps the store in memory.

void pui_gb_binds_init(const char* path);
int pui_gb_binds_get_slot(const char* path, int action, int slot);
int pui_gb_binds_get(const char* path, int action);
void pui_gb_binds_set_slot(const char* path, int action, int slot, int code);
void pui_gb_binds_set(const char* path, int action, int code);
void pui_gb_binds_reset(const char* path);

// --- Generic two-player keybinds file (keybinds.ini, rewritten whole) ------
// Player 2 means player 2, any other value player 1. Rows a, b, x, y, l, r,
// start, select, up, down, left, right, l2, r2, l3, r3.

constexpr int kKeybindsRows = 16;
void plinthui_keybinds_init(const char* near);
const int (*plinthui_keybinds_get())[kKeybindsRows];
int plinthui_keybinds_button_count();
const char* plinthui_keybinds_button_name(int row);
int plinthui_keybinds_get_button(int player, int row);
void plinthui_keybinds_set_button(int player, int row, int code);
void plinthui_keybinds_reset_player(int player);
void plinthui_keybinds_save();
int plinthui_keybinds_read_player(const uint8_t* keys, int player);
