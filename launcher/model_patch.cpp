// The ROM-patch step of the Play button: the chosen patch is applied to the
// verified ROM and the result published in the game's patch cache under the
// two SHA-1 digests, so that the launch starts the patched copy. The source
// ROM and the patch file are only read.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>

#include "files/crc32.h"
#include "files/save_atomic.h"
#include "files/sha.h"
#include "launcher/model.h"
#include "launcher/paths.h"
#include "launcher/rom_patch.h"

// Keeps the patch choice in the settings and turns it into a checked image on disk when asked.
// Changing the choice clears prepared_rom_path and prepared_sha1, since they belong to one choice
// only. launcher_model_prepare_rom_patch reads both files, patches in memory, compares the digest
// with an expected one if given, and writes the image before recording it. It returns 1 when the
// launch can go on, also without a patch, and 0 through refuse, which leaves the reason in
// patch_status.
static_assert(sizeof(PlinthLauncherCSettings::rom_patch_path) == 512);
static_assert(sizeof(PlinthLauncherCSettings::patch_source_rom) == 512);
// Forty hex digits and the terminator, which is what sha1_text writes.
static_assert(sizeof(PlinthLauncherCSettings::patched_sha1) == 41);
static_assert(sizeof(PlinthLauncherCSettings::patched_crc32) == 9);
static_assert(sizeof(LauncherModel::patch_status) == 256 && sizeof(LauncherModel::prepared_sha1) == 41);
static_assert(sizeof(LauncherModel::prepared_rom_path) == 512);

namespace {

const char kNotVerified[] = "The source ROM must verify before applying a patch.";
const char kUnavailable[] = "Patch file or cache directory is unavailable.";
const char kUnreadable[] = "Could not read the source ROM or patch file.";
const char kRejected[] = "Patch rejected: wrong source, invalid data, or checksum failure.";
const char kOtherRelease[] = "This executable was built for a different patch release.";
const char kTooLong[] = "The patched-ROM cache path is too long.";
const char kNotWritten[] = "Could not write the patched-ROM cache.";
const char kPrepared[] = "Patch prepared and checksum-verified.";

// Each byte gives two lowercase digits, high half first: 0x3f becomes "3f".
void sha1_text(const uint8_t* data, size_t size, char out[41]) {
    uint8_t digest[20];
    ziz_sha1(data, size, digest);
    static const char kHex[] = "0123456789abcdef";
    for (int i = 0; i < 20; ++i) {
        out[2 * i] = kHex[digest[i] >> 4];
        out[2 * i + 1] = kHex[digest[i] & 15];
    }
    out[40] = 0;
}

// Whether two paths name one file: the same file on disk (links followed),
// or the same full path when either is missing.
bool same_file(const char* a, const char* b) {
    // Device and inode also catch a hard link under another name. A cache file not yet written
    // fails stat, so the full paths decide; one that cannot be resolved counts as different.
    struct stat sa {}, sb {};
    if (::stat(a, &sa) == 0 && ::stat(b, &sb) == 0) return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    char fa[1024], fb[1024];
    return launcher_full_path(a, fa, sizeof fa) && launcher_full_path(b, fb, sizeof fb) && std::strcmp(fa, fb) == 0;
}

int refuse(LauncherModel* m, const char* why) {
    launcher_copy_text(m->patch_status, sizeof m->patch_status, why);
    return 0;
}

}  // namespace

void launcher_model_set_rom_patch(LauncherModel* m, const char* path) {
    if (!m || !m->rom_patch_offered) return;
    launcher_copy_text(m->settings.rom_patch_path, sizeof m->settings.rom_patch_path, path);
    // An empty path switches the patch off.
    m->settings.rom_patch_enabled = m->settings.rom_patch_path[0] ? 1 : 0;
    m->prepared_rom_path[0] = 0;
    m->prepared_sha1[0] = 0;
    m->patch_status[0] = 0;
}

// Does not ask for rom_patch_offered, so a stored choice can be removed even when no patch is on
// offer.
void launcher_model_clear_rom_patch(LauncherModel* m) {
    if (!m) return;
    m->settings.rom_patch_enabled = 0;
    m->settings.rom_patch_path[0] = 0;
    m->settings.patch_source_rom[0] = 0;
    m->settings.patched_sha1[0] = 0;
    m->settings.patched_crc32[0] = 0;
    m->prepared_rom_path[0] = 0;
    m->prepared_sha1[0] = 0;
    m->patch_status[0] = 0;
}

void launcher_model_toggle_rom_patch(LauncherModel* m) {
    if (!m || !m->rom_patch_offered) return;
    if (!m->settings.rom_patch_path[0]) {
        m->settings.rom_patch_enabled = 0;
        launcher_copy_text(m->patch_status, sizeof m->patch_status, "Select a patch file first.");
        return;
    }
    m->settings.rom_patch_enabled = m->settings.rom_patch_enabled ? 0 : 1;
    m->prepared_rom_path[0] = 0;
    m->prepared_sha1[0] = 0;
}

int launcher_model_prepare_rom_patch(LauncherModel* m) {
    if (!m) return 0;
    PlinthLauncherCSettings& s = m->settings;
    // Playing without a patch is a success. The results of an earlier patch are wiped, so that
    // they do not pass for this launch's ROM.
    if (!m->rom_patch_offered || !s.rom_patch_enabled) {
        m->prepared_rom_path[0] = 0;
        m->prepared_sha1[0] = 0;
        launcher_copy_text(s.patch_source_rom, sizeof s.patch_source_rom, m->rom_path);
        s.patched_sha1[0] = 0;
        s.patched_crc32[0] = 0;
        return 1;
    }
    // The digest is required too, as it forms half of the cache name.
    if (!launcher_model_rom_verified(m) || !m->rom_sha1_hex[0]) return refuse(m, kNotVerified);
    if (!s.rom_patch_path[0] || !m->patch_cache_dir || !m->patch_cache_dir[0]) return refuse(m, kUnavailable);

    uint8_t *rom = nullptr, *patch = nullptr;
    size_t rom_size = 0, patch_size = 0;
    if (!lm_read_whole_file(m->rom_path, &rom, &rom_size) || !lm_read_whole_file(s.rom_patch_path, &patch, &patch_size)) {
        std::free(rom);
        return refuse(m, kUnreadable);
    }
    uint8_t* result = nullptr;
    size_t result_size = 0;
    const bool applied = rom_patch_apply(rom, rom_size, patch, patch_size, &result, &result_size);
    // The ROM is no longer needed, while the patch bytes still go into their digest.
    std::free(rom);
    char patch_sha1[41], result_sha1[41];
    sha1_text(patch, patch_size, patch_sha1);
    std::free(patch);
    if (!applied) return refuse(m, kRejected);

    // Frees the patched image on each return from here on, refusals included.
    struct Result {
        uint8_t* p;
        ~Result() { std::free(p); }
    } owned{result};
    sha1_text(result, result_size, result_sha1);
    // strcmp minds case and sha1_text writes lowercase, so the expected digest must be lowercase.
    // A null or empty one accepts any result.
    if (m->expected_patched_sha1 && m->expected_patched_sha1[0] && std::strcmp(m->expected_patched_sha1, result_sha1))
        return refuse(m, kOtherRelease);
    // Eight digits with leading zeros and the terminator fill the nine bytes: 0x1a2b gives
    // "00001a2b".
    std::snprintf(s.patched_crc32, sizeof s.patched_crc32, "%08x", unsigned(nes_crc32(0, result, result_size)));

    const char* dir = m->patch_cache_dir;
    const size_t dir_len = std::strlen(dir);
    // The check above ruled out an empty dir, so dir_len - 1 is in range.
    const char* sep = (dir[dir_len - 1] == '/' || dir[dir_len - 1] == '\\') ? "" : "/";
    char cache[512];
    // Another ROM or patch gets its own file; the same pair with the same extension maps to one
    // name, written again on each run.
    const int len = std::snprintf(cache, sizeof cache, "%s%s%s-%s%s", dir, sep, m->rom_sha1_hex, patch_sha1,
                                  lm_path_extension(m->rom_path));
    // snprintf returns the length it needed: 511 still fits with the terminator, 512 was cut.
    if (len < 0 || size_t(len) >= sizeof cache) return refuse(m, kTooLong);
    // The inputs are only read: a cache name that reaches either of them is
    // never written.
    if (same_file(cache, m->rom_path) || same_file(cache, s.rom_patch_path)) return refuse(m, kNotWritten);
    if (!save_atomic(cache, result, result_size)) return refuse(m, kNotWritten);

    // Recorded only after the write succeeded, so a failed write never gives the model a new path.
    launcher_copy_text(m->prepared_rom_path, sizeof m->prepared_rom_path, cache);
    launcher_copy_text(m->prepared_sha1, sizeof m->prepared_sha1, result_sha1);
    launcher_copy_text(s.patched_sha1, sizeof s.patched_sha1, result_sha1);
    launcher_copy_text(s.patch_source_rom, sizeof s.patch_source_rom, m->rom_path);
    launcher_copy_text(m->patch_status, sizeof m->patch_status, kPrepared);
    return 1;
}
