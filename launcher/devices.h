// The accessories and side options a console game may offer: memory cards,
// the multitap and the virtual stylus, transfer paks, the battery save
// (import and clear, each after a backup), the MSU-1 patched ROM, the solar
// sensor, the game's password record and the Zapper's mouse options.
//
// Every operation does nothing for a null model, an option the game does
// not offer or an index out of range, and reports no error; only the MSU-1
// patch writes its outcome to standard error. Every file written here is
// replaced as a whole (save_atomic), never left part-written.
#pragma once

#include <cstddef>
#include <cstdint>

#include "launcher/model.h"

// What the game's pak callback fills for a transfer pak's cartridge.
struct TpakCartInfo {
    int32_t reserved;  // not read by the launcher
    char title[96];
    char save_text[32];
    char id[16];
    int32_t colour;  // 1 red, 2 blue, 3 yellow, 4 green; else the empty-cartridge badge
};
static_assert(sizeof(TpakCartInfo) == 152);
static_assert(sizeof(TpakCartInfo) == sizeof(LauncherModel::pak_info[0]));

// What the game's memory-card callback fills.
constexpr size_t kMemcardInspectSize = 24;
constexpr size_t kMemcardInspectValid = 0;       // non-zero: a usable card
constexpr size_t kMemcardInspectFirstBlock = 8;  // bytes 8..22: blocks 1..15, non-zero = in use
constexpr int kMemcardSaveBlocks = 15;
static_assert(kMemcardInspectFirstBlock + kMemcardSaveBlocks == kMemcardInspectSize - 1);

// The password record inside the game's battery save.
struct LauncherPasswordRecord {
    char magic[8];  // "ZOVPASS" and a zero byte
    uint8_t version;
    uint8_t digits[12];  // each 1..8
    uint8_t check;
};
static_assert(sizeof(LauncherPasswordRecord) == 22);
constexpr int kPasswordDigits = 12;
constexpr uint8_t kPasswordVersion = 1;

// The check byte over the 12 digits.
uint8_t launcher_password_check(const uint8_t digits[kPasswordDigits]);
// A record for the digits (each 1..8).
LauncherPasswordRecord launcher_password_record(const uint8_t digits[kPasswordDigits]);
// Whether the bytes are a whole, valid record (length, magic, version,
// digits and check byte).
bool launcher_password_record_valid(const uint8_t* bytes, size_t length);
// Reads a typed password: tab, LF, CR, space and '-' are skipped; exactly
// 12 digits '1'..'8' are accepted, anything else is refused.
bool launcher_password_parse(const char* text, uint8_t digits[kPasswordDigits]);

// Memory cards, slot 0 or 1.
void launcher_model_set_memcard_path(LauncherModel* model, int slot, const char* path);
void launcher_model_toggle_memcard(LauncherModel* model, int slot);
void launcher_model_new_memcard(LauncherModel* model, int slot, const char* path);
void lm_inspect_memcard(LauncherModel* model, int slot);
// Bit i set: block i + 1 in use.
int launcher_model_memcard_blocks_used(const LauncherModel* model, int slot);

// Multitap, players and stylus.
bool launcher_model_multitap_available(const LauncherModel* model);
bool launcher_model_multitap_enabled(const LauncherModel* model);
void launcher_model_toggle_multitap(LauncherModel* model);
bool launcher_model_multitap_analog_available(const LauncherModel* model);
bool launcher_model_multitap_analog_enabled(const LauncherModel* model);
void launcher_model_toggle_multitap_analog(LauncherModel* model);
bool launcher_model_virtual_stylus_available(const LauncherModel* model);
bool launcher_model_virtual_stylus_enabled(const LauncherModel* model);
void launcher_model_toggle_virtual_stylus(LauncherModel* model);

// Transfer paks, port 0 .. launcher_model_pak_ports - 1.
void launcher_model_set_tpak_rom(LauncherModel* model, int port, const char* path);
void launcher_model_set_tpak_save(LauncherModel* model, int port, const char* path);
void launcher_model_clear_tpak(LauncherModel* model, int port);
bool launcher_model_tpak_enabled(const LauncherModel* model, int port);
void launcher_model_toggle_tpak(LauncherModel* model, int port);
// Asks the game's pak callback about the port's cartridge; the record is
// cleared first and stays cleared without a callback or a cartridge.
void lm_inspect_pak(LauncherModel* model, int port);
// The port's inspected cartridge, or null when it was not inspected.
const TpakCartInfo* launcher_model_tpak_info(const LauncherModel* model, int port);

// The battery save. Both operations first copy an existing save to
// "<save>.bak" and go no further when that copy cannot be written.
void launcher_model_import_sram(LauncherModel* model, const char* file);
void launcher_model_clear_sram(LauncherModel* model);
// The save file opens for reading and its size can be taken.
bool launcher_model_sram_present(const LauncherModel* model);
// Copies source over target as a whole; false when the source cannot be
// read or the target cannot be written (the target is then unchanged).
bool lm_copy_file(const char* source, const char* target);

// The solar sensor.
void launcher_model_set_solar_zip(LauncherModel* model, const char* zip);
void launcher_model_set_solar_country(LauncherModel* model, const char* country);
void launcher_model_set_solar_source(LauncherModel* model, int source);
void launcher_model_set_solar_manual_step(LauncherModel* model, int step);
void launcher_model_set_solar_full_sun(LauncherModel* model, int watts);

// The MSU-1 patched copy of the selected ROM.
void launcher_model_apply_msu1_patch(LauncherModel* model);
void launcher_model_skip_msu1_patch(LauncherModel* model);
// dir/Game.sfc -> dir/Game.msu1.sfc, rom -> rom.msu1. False (out holds "")
// when the result does not fit.
bool lm_msu1_target_path(const char* rom_path, char* out, size_t size);
constexpr size_t kMsu1TargetPathSize = 600;

// The game's password: the record in the battery save, else a text file.
void launcher_model_password_reload(LauncherModel* model);
void launcher_model_password_commit(LauncherModel* model, const char* text);
bool launcher_model_password_offered(const LauncherModel* model);
// The shown label: the alternate label, else the label, else "Password".
const char* launcher_model_password_label(const LauncherModel* model);

// The Zapper's options, when the game offers the Zapper: flipped here and
// written to the NES key store (these two live with the binding glue).
void launcher_model_toggle_zapper_mouse(LauncherModel* model);
void launcher_model_toggle_zapper_crosshair(LauncherModel* model);
