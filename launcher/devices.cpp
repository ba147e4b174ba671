// Accessories and side options: memory cards, multitap and stylus, transfer
// paks, the battery save, the MSU-1 patched ROM, the solar sensor and the
// game's password record.
#include "launcher/devices.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "files/save_atomic.h"
#include "launcher/memcard_format.h"
#include "launcher/paths.h"
#include "launcher/rom_patch.h"

// Turns the player's accessory choices into model settings and does the file work behind them.
// Setters first check the model and the slot, port or offer, then store the value; those for cards
// and paks also rerun the inspection callback, so the cached results belong to the stored path.
// Files are read whole into an owning buffer and replaced through save_atomic, with a backup first
// where a battery save is at stake. A refused or failed request returns early, mostly in silence,
// so callers learn the outcome from the model's state.
static_assert(sizeof(PlinthLauncherCSettings::memcard_path[0]) == 512);
static_assert(sizeof(PlinthLauncherCSettings::pak_rom_paths[0]) == 512);
static_assert(sizeof(PlinthLauncherCSettings::pak_save_paths[0]) == 512);
static_assert(sizeof(PlinthLauncherCSettings::solar_zip) == 16 && sizeof(PlinthLauncherCSettings::solar_country) == 8);
static_assert(sizeof(LauncherModel::password_text) == 128);
// The used mask has one bit per save block, so the field must be wide enough for the shift in
// lm_inspect_memcard.
static_assert(sizeof(LauncherModel::memcard_used[0]) * 8 > kMemcardSaveBlocks);

namespace {

// Seven letters and the zero fill the 8 bytes, and the comparison covers the zero too.
constexpr char kPasswordMagic[8] = {'Z', 'O', 'V', 'P', 'A', 'S', 'S', 0};
// Applies when the model gives no positive password_save_size.
constexpr int kDefaultPasswordSaveSize = 2048;

bool has_text(const char* s) { return s && s[0]; }

// Reads m without a null check, so callers test it first; without a profile the answer is false.
bool is_psx(const LauncherModel* m) { return m->profile && lps_streq_ci(m->profile->id, "psx"); }

bool card_slot(const LauncherModel* m, int slot) { return m && slot >= 0 && slot < 2; }

// The number of ports comes from the model, so a port can be in range for one game and refused for
// another.
bool pak_port(const LauncherModel* m, int port) { return m && port >= 0 && port < launcher_model_pak_ports(m); }

bool exists(const char* path) {
    struct stat st {};
    return ::stat(path, &st) == 0;
}

// The file reader and the IPS patcher hand out buffers that are released with free, so the default
// delete would not fit.
struct FreeDeleter {
    void operator()(uint8_t* p) const { std::free(p); }
};
using Bytes = std::unique_ptr<uint8_t, FreeDeleter>;

// The owner in out changes only on success; a failed read leaves it holding what it had.
bool read_whole(const char* path, Bytes* out, size_t* size) {
    uint8_t* data = nullptr;
    if (!lm_read_whole_file(path, &data, size)) return false;
    out->reset(data);
    return true;
}

// An existing file at path is copied to "<path>.bak" first; false when it
// exists and that copy could not be made, so the caller must not go on.
bool back_up(const char* path) {
    // With no file there is nothing to protect, which counts as success.
    if (!exists(path)) return true;
    // "game.sav" is copied to "game.sav.bak", replacing an earlier backup.
    const std::string bak = std::string(path) + ".bak";
    return lm_copy_file(path, bak.c_str());
}

// Spaces and tabs off both ends, then cut to the field.
void set_trimmed(char* out, size_t size, const char* text) {
    const char* s = text ? text : "";
    size_t n = std::strlen(s);
    while (n && (*s == ' ' || *s == '\t')) ++s, --n;
    while (n && (s[n - 1] == ' ' || s[n - 1] == '\t')) --n;
    // Cut after trimming, so leading spaces use up no room. One byte stays for the terminator: the
    // 8-byte country field holds 7 characters.
    n = std::min(n, size - 1);
    std::memcpy(out, s, n);
    out[n] = 0;
}

// Clears the old result first, so a removed or unreadable ROM never shows the previous cartridge.
// The port is not checked here; callers do that.
void inspect_pak(LauncherModel* m, int port) {
    std::memset(m->pak_info[port], 0, sizeof m->pak_info[port]);
    m->pak_info_valid[port] = false;
    const PlinthLauncherCSettings& s = m->settings;
    if (!m->pak_inspect || !s.pak_rom_paths[port][0]) return;
    // The callback fills a local record, which is copied only on success, so a half-written one
    // never reaches the model.
    uint8_t record[sizeof(TpakCartInfo)] = {};
    if (m->pak_inspect(s.pak_rom_paths[port], s.pak_save_paths[port][0] ? s.pak_save_paths[port] : nullptr, record)) {
        std::memcpy(m->pak_info[port], record, sizeof record);
        m->pak_info_valid[port] = true;
    }
}

// A negative offset counts as the start of the file.
int password_offset(const LauncherModel* m) { return m->password_offset > 0 ? m->password_offset : 0; }

}  // namespace

// ---- Password record ----

uint8_t launcher_password_check(const uint8_t digits[kPasswordDigits]) {
    // Each digit is xored in and, except for the last, the byte is multiplied by 33 modulo 256, so
    // the order of digits matters. A first digit 1 gives 0x9A ^ 1 = 0x9B, and times 33 that leaves
    // 0xFB. Records already on disk depend on these steps staying the same.
    uint8_t h = 0x9A;
    for (int i = 0; i < kPasswordDigits; ++i) {
        h ^= digits[i];
        if (i < kPasswordDigits - 1) h = uint8_t(h * 33);
    }
    return h;
}

// The digits are taken as given; launcher_password_parse is what limits them to the values 1 to 8.
LauncherPasswordRecord launcher_password_record(const uint8_t digits[kPasswordDigits]) {
    LauncherPasswordRecord r{};
    std::memcpy(r.magic, kPasswordMagic, sizeof r.magic);
    r.version = kPasswordVersion;
    std::memcpy(r.digits, digits, kPasswordDigits);
    r.check = launcher_password_check(digits);
    return r;
}

bool launcher_password_record_valid(const uint8_t* bytes, size_t length) {
    // The exact length is demanded, so a record cut short by the end of the file fails here.
    if (!bytes || length != sizeof(LauncherPasswordRecord)) return false;
    LauncherPasswordRecord r;
    // Copied into a real record, since the bytes may not be aligned for it.
    std::memcpy(&r, bytes, sizeof r);
    if (std::memcmp(r.magic, kPasswordMagic, sizeof r.magic) != 0 || r.version != kPasswordVersion) return false;
    // A matching check byte is not enough: stored values outside 1 to 8 are refused as well.
    for (uint8_t d : r.digits)
        if (d < 1 || d > 8) return false;
    return r.check == launcher_password_check(r.digits);
}

// Separators may stand anywhere, so "1234-5678-1234" and the same digits run together give the
// same result. Digits 0 and 9, other characters, and too many or too few digits fail. On failure
// digits may already be partly filled.
bool launcher_password_parse(const char* text, uint8_t digits[kPasswordDigits]) {
    if (!text) return false;
    int n = 0;
    for (const char* c = text; *c; ++c) {
        if (*c == '\t' || *c == '\n' || *c == '\r' || *c == ' ' || *c == '-') continue;
        if (*c < '1' || *c > '8' || n == kPasswordDigits) return false;
        digits[n++] = uint8_t(*c - '0');
    }
    return n == kPasswordDigits;
}

bool launcher_model_password_offered(const LauncherModel* m) {
    return m && (has_text(m->password_binary_path) || has_text(m->password_text_path));
}

// The alternative label wins over the normal one, and the fixed word is used when neither has
// text.
const char* launcher_model_password_label(const LauncherModel* m) {
    if (m && has_text(m->password_label_alt)) return m->password_label_alt;
    if (m && has_text(m->password_label)) return m->password_label;
    return "Password";
}

void launcher_model_password_reload(LauncherModel* m) {
    if (!m) return;
    // Emptied first, so a missing or invalid record shows as no password. When a binary path is
    // set it alone decides; the text path is not tried after a failure.
    m->password_text[0] = 0;
    if (has_text(m->password_binary_path)) {
        FILE* f = std::fopen(m->password_binary_path, "rb");
        if (!f) return;
        uint8_t bytes[sizeof(LauncherPasswordRecord)];
        size_t got = 0;
        // A seek beyond the end of the file succeeds but reads nothing, and the length test in
        // launcher_password_record_valid then refuses it.
        if (password_offset(m) == 0 || std::fseek(f, password_offset(m), SEEK_SET) == 0)
            got = std::fread(bytes, 1, sizeof bytes, f);
        std::fclose(f);
        if (!launcher_password_record_valid(bytes, got)) return;
        const uint8_t* d = bytes + offsetof(LauncherPasswordRecord, digits);
        std::snprintf(m->password_text, sizeof m->password_text, "%u%u%u%u-%u%u%u%u-%u%u%u%u", d[0], d[1], d[2], d[3],
                      d[4], d[5], d[6], d[7], d[8], d[9], d[10], d[11]);
        return;
    }
    if (!has_text(m->password_text_path)) return;
    FILE* f = std::fopen(m->password_text_path, "rb");
    if (!f) return;
    char line[sizeof m->password_text] = {};
    if (std::fgets(line, sizeof line, f)) {
        // Ends the text at LF or CRLF. A line without either stops at its terminator, and the
        // write below changes nothing.
        size_t n = std::strcspn(line, "\r\n");
        line[n] = 0;
        launcher_copy_text(m->password_text, sizeof m->password_text, line);
    }
    std::fclose(f);
}

void launcher_model_password_commit(LauncherModel* m, const char* text) {
    if (!m || !text) return;
    if (has_text(m->password_binary_path)) {
        uint8_t digits[kPasswordDigits];
        // Invalid input leaves both the file and the shown password as they were.
        if (!launcher_password_parse(text, digits)) return;
        const char* path = m->password_binary_path;
        // The rest of the save is kept as it is: read it whole, put the
        // record in, replace the file.
        std::vector<uint8_t> save;
        if (exists(path)) {
            Bytes data;
            size_t size = 0;
            // An existing save that cannot be read ends the commit; going on would replace it with
            // zeros around the record.
            if (!read_whole(path, &data, &size)) return;
            save.assign(data.get(), data.get() + size);
        }
        const size_t offset = size_t(password_offset(m));
        const size_t wanted = m->password_save_size > 0 ? size_t(m->password_save_size) : kDefaultPasswordSaveSize;
        // The save can grow but never shrink: an 8192-byte file stays 8192 when 2048 is wanted,
        // and a missing file gets the wanted size. The third term makes room for a record placed
        // near or past the end.
        const size_t length = std::max({save.size(), wanted, offset + sizeof(LauncherPasswordRecord)});
        save.resize(length, 0);
        const LauncherPasswordRecord record = launcher_password_record(digits);
        std::memcpy(save.data() + offset, &record, sizeof record);
        if (!save_atomic(path, save.data(), save.size())) return;
        // Read back from disk, so the field shows what was stored, in its dashed form.
        launcher_model_password_reload(m);
        return;
    }
    if (!has_text(m->password_text_path)) return;
    // The text form keeps the input as typed, without the digit check of the binary form.
    const std::string line = std::string(text) + "\n";
    if (save_atomic(m->password_text_path, line.data(), line.size())) launcher_model_password_reload(m);
}

// ---- Memory cards ----

void lm_inspect_memcard(LauncherModel* m, int slot) {
    if (!card_slot(m, slot)) return;
    // Only the flags are reset. The mask in memcard_used stays, and memcard_inspected tells
    // whether it came from the current card.
    m->memcard_inspected[slot] = false;
    m->memcard_valid[slot] = false;
    const char* path = m->settings.memcard_path[slot];
    if (!m->memcard_inspect || !path[0]) return;
    uint8_t record[kMemcardInspectSize] = {};
    if (!m->memcard_inspect(path, record)) return;
    uint16_t used = 0;
    // Bit b stands for block b: with blocks 0 and 2 in use the mask is 5.
    for (int b = 0; b < kMemcardSaveBlocks; ++b)
        if (record[kMemcardInspectFirstBlock + b]) used = uint16_t(used | (1u << b));
    m->memcard_used[slot] = used;
    // Inspected and valid are separate: the callback can succeed and still report a card that is
    // not valid.
    m->memcard_valid[slot] = record[kMemcardInspectValid] != 0;
    m->memcard_inspected[slot] = true;
}

void launcher_model_set_memcard_path(LauncherModel* m, int slot, const char* path) {
    if (!card_slot(m, slot)) return;
    launcher_copy_text(m->settings.memcard_path[slot], sizeof m->settings.memcard_path[slot], path);
    m->memcard_new[slot] = false;
    lm_inspect_memcard(m, slot);
}

void launcher_model_toggle_memcard(LauncherModel* m, int slot) {
    if (card_slot(m, slot)) m->settings.memcard_enabled[slot] = m->settings.memcard_enabled[slot] ? 0 : 1;
}

void launcher_model_new_memcard(LauncherModel* m, int slot, const char* path) {
    if (!card_slot(m, slot) || !has_text(path)) return;
    // A card whose path the settings cannot hold whole would be stored
    // under another name than the one written.
    if (std::strlen(path) >= sizeof m->settings.memcard_path[slot]) return;
    // The file is written before the settings change, so a failed format keeps the previous card
    // selected.
    if (plinthui_memcard_format_file(path) != 0) return;
    launcher_model_set_memcard_path(m, slot, path);
    // Must follow the call above, which clears this flag for any path it stores.
    m->memcard_new[slot] = true;
}

// Returns a bit mask of blocks, not a count. An inspected card gives its real mask; a new card, or
// one the inspector could not read, gives 0.
int launcher_model_memcard_blocks_used(const LauncherModel* m, int slot) {
    if (!card_slot(m, slot)) return 0;
    if (m->memcard_inspected[slot]) return m->memcard_used[slot];
    if (m->memcard_new[slot] || m->memcard_inspect) return 0;
    // Reached only when there is no inspector. The profile's preview callback then decides whether
    // the mask in the model is used.
    const auto preview = m->profile ? m->profile->features.memcard_preview : nullptr;
    if (preview && preview(m, slot, 0)) return m->memcard_used[slot];
    // Fixed masks for display: 0x25 marks blocks 0, 2 and 5, and 0x09 marks blocks 0 and 3.
    return slot == 0 ? 0x25 : 0x09;
}

// ---- Multitap, players and stylus ----

bool launcher_model_multitap_available(const LauncherModel* m) { return m && m->players > 2 && is_psx(m); }

bool launcher_model_multitap_enabled(const LauncherModel* m) {
    return launcher_model_multitap_available(m) && m->settings.multitap;
}

void launcher_model_toggle_multitap(LauncherModel* m) {
    if (!launcher_model_multitap_available(m)) return;
    const bool was_on = m->settings.multitap != 0;
    m->settings.multitap = was_on ? 0 : 1;
    // The player being configured must stay among the visible ones. Switching off in a four-player
    // game with index 3 selected leaves 2 visible and moves the index to 1.
    const int visible = was_on ? 2 : std::min(m->players, 8);
    m->config_player = std::min(m->config_player, visible - 1);
}

// A "psx" game for more than two players shows two until the multitap is on. Otherwise the count
// is held to 1 to 8, so 0 players still gives 1.
int launcher_model_visible_player_count(const LauncherModel* m) {
    if (!m) return 1;
    if (m->players > 2 && is_psx(m) && !m->settings.multitap) return 2;
    return std::clamp(m->players, 1, 8);
}

// Refused when the pad mode is fixed at 2 and cannot be chosen; a selectable mode keeps the option
// whatever fixed_pad_mode holds.
bool launcher_model_multitap_analog_available(const LauncherModel* m) {
    return launcher_model_multitap_available(m) && !(!m->pad_mode_selectable && m->fixed_pad_mode == 2);
}

bool launcher_model_multitap_analog_enabled(const LauncherModel* m) {
    return launcher_model_multitap_analog_available(m) && m->settings.multitap_analog;
}

void launcher_model_toggle_multitap_analog(LauncherModel* m) {
    if (launcher_model_multitap_analog_available(m)) m->settings.multitap_analog = m->settings.multitap_analog ? 0 : 1;
}

bool launcher_model_virtual_stylus_available(const LauncherModel* m) { return m && m->stylus_offered; }

bool launcher_model_virtual_stylus_enabled(const LauncherModel* m) {
    // Zero counts as on, so a setting never touched reads as enabled. The toggle writes -1 or 1,
    // never 0.
    return launcher_model_virtual_stylus_available(m) && m->settings.virtual_stylus >= 0;
}

void launcher_model_toggle_virtual_stylus(LauncherModel* m) {
    if (launcher_model_virtual_stylus_available(m)) m->settings.virtual_stylus = m->settings.virtual_stylus >= 0 ? -1 : 1;
}

// ---- Transfer paks ----

void lm_inspect_pak(LauncherModel* m, int port) {
    // Checks against the fixed four ports rather than the model's current number, so a port not
    // offered at the moment can be inspected too.
    if (m && port >= 0 && port < 4) inspect_pak(m, port);
}

void launcher_model_set_tpak_rom(LauncherModel* m, int port, const char* path) {
    if (!pak_port(m, port)) return;
    launcher_copy_text(m->settings.pak_rom_paths[port], sizeof m->settings.pak_rom_paths[port], path);
    // Choosing a ROM switches the pak on, even if it was switched off before. An empty path leaves
    // the mode alone.
    if (m->settings.pak_rom_paths[port][0]) m->settings.tpak_mode[port] = 1;
    inspect_pak(m, port);
}

void launcher_model_set_tpak_save(LauncherModel* m, int port, const char* path) {
    if (!pak_port(m, port)) return;
    launcher_copy_text(m->settings.pak_save_paths[port], sizeof m->settings.pak_save_paths[port], path);
    // The inspector receives ROM and save together, so a new save path can change the result.
    inspect_pak(m, port);
}

void launcher_model_clear_tpak(LauncherModel* m, int port) {
    if (!pak_port(m, port)) return;
    m->settings.pak_rom_paths[port][0] = 0;
    m->settings.pak_save_paths[port][0] = 0;
    // Mode 0 with an empty ROM path reads as off, and a ROM stored later turns the pak on.
    m->settings.tpak_mode[port] = 0;
    std::memset(m->pak_info[port], 0, sizeof m->pak_info[port]);
    m->pak_info_valid[port] = false;
}

bool launcher_model_tpak_enabled(const LauncherModel* m, int port) {
    if (!pak_port(m, port)) return false;
    const int mode = m->settings.tpak_mode[port];
    // Three states: positive is on, negative is off, and 0 follows whether a ROM path is set.
    return mode > 0 || (mode == 0 && m->settings.pak_rom_paths[port][0]);
}

void launcher_model_toggle_tpak(LauncherModel* m, int port) {
    // Writes an explicit state: mode 0 with a ROM becomes -1, which switches the pak off but keeps
    // its paths.
    if (pak_port(m, port)) m->settings.tpak_mode[port] = launcher_model_tpak_enabled(m, port) ? -1 : 1;
}

const TpakCartInfo* launcher_model_tpak_info(const LauncherModel* m, int port) {
    if (!pak_port(m, port) || !m->pak_info_valid[port]) return nullptr;
    // Points into the model, so the caller must not free it, and the next inspection or clearing
    // of this port overwrites it.
    return reinterpret_cast<const TpakCartInfo*>(m->pak_info[port]);
}

// ---- Battery save ----

bool lm_copy_file(const char* source, const char* target) {
    if (!has_text(source) || !has_text(target)) return false;
    Bytes data;
    size_t size = 0;
    // The source is in memory before the target is replaced, so both may name the same file.
    if (!read_whole(source, &data, &size)) return false;
    return save_atomic(target, data.get(), size) != 0;
}

bool launcher_model_sram_present(const LauncherModel* m) {
    if (!m || !has_text(m->save_path)) return false;
    FILE* f = std::fopen(m->save_path, "rb");
    if (!f) return false;
    // An empty file counts as present; what matters is that its size can be determined.
    const bool sized = std::fseek(f, 0, SEEK_END) == 0 && std::ftell(f) >= 0;
    std::fclose(f);
    return sized;
}

void launcher_model_import_sram(LauncherModel* m, const char* file) {
    if (!m || !has_text(m->save_path) || !has_text(file)) return;
    // The chosen file is read before anything is touched, so that choosing
    // the save itself or its backup still imports what the user chose.
    Bytes data;
    size_t size = 0;
    if (!read_whole(file, &data, &size)) return;
    // Without a backup the current save stays in place and nothing is imported.
    if (!back_up(m->save_path)) return;
    save_atomic(m->save_path, data.get(), size);
}

void launcher_model_clear_sram(LauncherModel* m) {
    if (!m || !has_text(m->save_path) || !exists(m->save_path)) return;
    // The save is removed only once its copy exists, so it can be brought back by importing the
    // ".bak" file.
    if (!back_up(m->save_path)) return;
    std::remove(m->save_path);
}

// ---- Solar sensor ----

void launcher_model_set_solar_zip(LauncherModel* m, const char* zip) {
    if (m && m->solar_offered) set_trimmed(m->settings.solar_zip, sizeof m->settings.solar_zip, zip);
}

void launcher_model_set_solar_country(LauncherModel* m, const char* country) {
    if (m && m->solar_offered) set_trimmed(m->settings.solar_country, sizeof m->settings.solar_country, country);
}

void launcher_model_set_solar_source(LauncherModel* m, int source) {
    // Any nonzero source is stored as 1.
    if (m && m->solar_offered) m->settings.solar_source = source != 0 ? 1 : 0;
}

void launcher_model_set_solar_manual_step(LauncherModel* m, int step) {
    if (m && m->solar_offered) m->settings.solar_manual_step = std::clamp(step, 0, 8);
}

void launcher_model_set_solar_full_sun(LauncherModel* m, int watts) {
    // Values outside the range move to the nearer end: 100 becomes 300 and 2000 becomes 1200.
    if (m && m->solar_offered) m->settings.solar_full_sun = std::clamp(watts, 300, 1200);
}

// ---- MSU-1 ----

bool lm_msu1_target_path(const char* rom_path, char* out, size_t size) {
    if (!out || size == 0) return false;
    out[0] = 0;
    if (!rom_path) return false;
    const char* name = launcher_file_name_part(rom_path);
    // Searched in the file name only, so a dot in a folder name is not taken for the extension.
    const char* dot = std::strrchr(name, '.');
    const int dir_len = int(name - rom_path);
    const int stem_len = int(dot ? dot - name : std::strlen(name));
    // "roms/game.sfc" has a 5-character folder part and a 4-character stem and gives
    // "roms/game.msu1.sfc". A name without a dot just gets ".msu1" at its end.
    const int n = std::snprintf(out, size, "%.*s%.*s.msu1%s", dir_len, rom_path, stem_len, name, dot ? dot : "");
    // A path that does not fit is emptied rather than returned cut, since a cut one would name
    // another file.
    if (n < 0 || size_t(n) >= size) {
        out[0] = 0;
        return false;
    }
    return true;
}

void launcher_model_apply_msu1_patch(LauncherModel* m) {
    if (!m || !m->msu1_offer || !m->rom_set || !has_text(m->msu1_patch_path)) return;
    Bytes rom, patch;
    size_t rom_size = 0, patch_size = 0;
    uint8_t* result = nullptr;
    size_t result_size = 0;
    if (!read_whole(m->rom_path, &rom, &rom_size) || !read_whole(m->msu1_patch_path, &patch, &patch_size) ||
        !ips_apply(rom.get(), rom_size, patch.get(), patch_size, &result, &result_size)) {
        std::fprintf(stderr, "launcher: IPS patch failed (%s)\n", m->msu1_patch_path);
        return;
    }
    // Takes ownership once patching has succeeded, so the later returns free the result.
    const Bytes patched(result);
    char target[kMsu1TargetPathSize];
    struct stat a {}, b {};
    // The copy never replaces the ROM it was made from, even through a link.
    const bool onto_source = lm_msu1_target_path(m->rom_path, target, sizeof target) && ::stat(target, &a) == 0 &&
                             ::stat(m->rom_path, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
    // An empty target means that no path could be built. It needs its own test, because
    // onto_source is false in that case too.
    if (!target[0] || onto_source || !save_atomic(target, patched.get(), result_size)) {
        std::fprintf(stderr, "launcher: cannot write %s\n", target[0] ? target : m->rom_path);
        return;
    }
    std::fprintf(stderr, "launcher: wrote MSU-1 patched ROM: %s\n", target);
    // Set before the ROM changes, so launcher_model_set_rom already finds the step done. The
    // patched copy then becomes the selected ROM.
    m->msu1_done = true;
    launcher_model_set_rom(m, target);
}

void launcher_model_skip_msu1_patch(LauncherModel* m) {
    if (!m || !m->msu1_offer) return;
    // Skipping withdraws the offer and also marks the step done, leaving the selected ROM
    // unchanged.
    m->msu1_offer = false;
    m->msu1_done = true;
}
