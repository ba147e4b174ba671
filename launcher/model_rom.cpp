// Choosing the ROM or disc image, checking it against the game's digests,
// the disc list of a multi-disc game, and the side files that remember the
// choice for the next start.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "files/crc32.h"
#include "files/image_header.h"
#include "files/sha.h"
#include "launcher/model.h"
#include "launcher/paths.h"

namespace {

// Shown when an SBI file is picked too early: set_rom uses it when no disc is chosen or no
// converter is set, and set_disc_path when the slot has no path to convert against.
const char kSbiFirst[] = "Select a supported disc first, then select its matching SBI file.";

// The length test comes first, so s + n - k cannot point before the start of a string shorter than
// the suffix.
bool ends_with_ci(const char* s, const char* suffix) {
    const size_t n = std::strlen(s), k = std::strlen(suffix);
    return n >= k && lps_streq_ci(s + n - k, suffix);
}

// True when the game declares at least one kind of digest. Callers need it beside checks_passed,
// which is also true when there was nothing to check.
bool any_check(const LauncherModel* m) { return m->has_crc32 || m->sha256_count || m->sha1_count; }

// A kind that the game does not declare counts as passed, and the declared kinds must all hold.
// With a CRC32 and two SHA-1 entries, the CRC32 and one of the two SHA-1 values must match.
bool checks_passed(const LauncherModel* m) {
    return (!m->has_crc32 || m->crc32_ok) && (!m->sha256_count || m->sha256_ok) && (!m->sha1_count || m->sha1_ok);
}

// The file-name part up to its last '.', lower-cased, at most 127 bytes.
std::string stem_of(const char* path) {
    const char* name = launcher_file_name_part(path);
    const char* dot = std::strrchr(name, '.');
    // A leading dot does not start an extension, so ".iso" stays whole, while "Game.Disc 1.cue"
    // becomes "game.disc 1" once lower-cased.
    size_t len = (dot && dot != name) ? size_t(dot - name) : std::strlen(name);
    len = std::min<size_t>(len, 127);
    std::string out(name, len);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

// Fills the size label and the digest results for rom_path. The SHA flags are only ever raised
// here and an early exit changes nothing, so set_rom must clear the old results before the call.
void hash_file(LauncherModel* m) {
    FILE* f = std::fopen(m->rom_path, "rb");
    if (!f) return;
    long size = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
    // An empty file or a failed ftell leaves the label blank, which set_rom then turns into "--".
    if (size > 0) {
        std::snprintf(m->rom_size_label, sizeof m->rom_size_label, "%.2f MB (%ld Mbit)", double(size) / 1048576.0,
                      (size >> 17) & 0xFFF);
    }
    // Disc images get a size label but are not read into memory or hashed. The seek back is needed
    // because measuring the size left the position at the end.
    if (size > 0 && !launcher_profile_disc_based(m->profile) && std::fseek(f, 0, SEEK_SET) == 0) {
        std::vector<uint8_t> bytes;
        bool read_all = false;
        try {
            bytes.resize(size_t(size));
            read_all = std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
        } catch (...) {
            read_all = false;  // no memory for the file: it is not hashed
        }
        if (read_all) {
            // The digests cover only the bytes after the header, so a headered and a headerless
            // copy of the same data give the same values.
            const size_t header = ziz_image_header_size(bytes.data(), bytes.size());
            const uint8_t* body = bytes.data() + header;
            const size_t body_len = bytes.size() - header;
            m->crc32_ok = m->has_crc32 && nes_crc32(0, body, body_len) == m->expected_crc32;
            uint8_t digest[32];
            ziz_sha256(body, body_len, digest);
            // One matching entry is enough. The list pointer is tested in the loop condition, so a
            // count without a list compares nothing and leaves the flag false.
            for (size_t i = 0; i < m->sha256_count && m->sha256_list; ++i)
                if (std::memcmp(digest, m->sha256_list[i], 32) == 0) m->sha256_ok = true;
            // The hex text is produced only for games that list SHA-1 values; for the others
            // rom_sha1_hex stays the empty string set_rom stored.
            if (m->sha1_count && m->sha1_list) {
                uint8_t sha1[20];
                ziz_sha1(body, body_len, sha1);
                static const char kHex[] = "0123456789abcdef";
                for (int i = 0; i < 20; ++i) {
                    // High four bits first, so the byte 0xA7 becomes 'a' then '7'. Twenty bytes
                    // fill 40 characters, and the terminator goes in index 40.
                    m->rom_sha1_hex[2 * i] = kHex[sha1[i] >> 4];
                    m->rom_sha1_hex[2 * i + 1] = kHex[sha1[i] & 15];
                }
                m->rom_sha1_hex[40] = 0;
                for (size_t i = 0; i < m->sha1_count; ++i) {
                    const char* want = m->sha1_list[i];
                    // A null entry or one that is not 40 characters long is skipped, which also
                    // keeps the comparison below inside the string.
                    if (!want || std::strlen(want) != 40) continue;
                    bool same = true;
                    // The computed text is lower case, so the listed digits are lowered to let
                    // upper-case entries match. The cast matters because tolower is undefined for
                    // negative char values.
                    for (int k = 0; k < 40 && same; ++k)
                        same = char(std::tolower(static_cast<unsigned char>(want[k]))) == m->rom_sha1_hex[k];
                    if (same) m->sha1_ok = true;
                }
            }
        }
    }
    std::fclose(f);
}

// Brings disc_selected into range and lines it up with rom_path, then stores the matching disc
// number in the settings. Without discs the selection is -1 and the stored number is left alone.
void place_disc(LauncherModel* m) {
    if (m->disc_count < 1) {
        m->disc_selected = -1;
        return;
    }
    if (m->disc_selected < 0 || m->disc_selected >= m->disc_count) m->disc_selected = 0;
    if (m->rom_path[0]) {
        int match = -1;
        const std::string stem = stem_of(m->rom_path);
        for (int i = 0; i < m->disc_count && match < 0; ++i) {
            const char* p = launcher_model_disc_path(m, i);
            // A disc matches by its exact path or by its stem, so folder, extension and letter
            // case do not matter: "a/Game (Disc 2).cue" matches "b/game (disc 2).bin". The first
            // match wins.
            if (p[0] && (std::strcmp(p, m->rom_path) == 0 || stem_of(p) == stem)) match = i;
        }
        // A path that matches no disc is taken as a new image for the selected disc and stored in
        // its slot.
        if (match >= 0)
            m->disc_selected = match;
        else if (m->rom_set)
            launcher_copy_text(m->disc_paths[m->disc_selected], sizeof m->disc_paths[0], m->rom_path);
    }
    m->settings.disc_number = launcher_model_disc_number(m, m->disc_selected);
}

// Refreshes disc_identity for disc-based profiles. With an image chosen and a host callback set,
// the callback alone is asked; the profile's own identify runs only when one of those two is
// absent.
void identify_disc(LauncherModel* m) {
    if (!launcher_profile_disc_based(m->profile)) return;
    std::memset(&m->disc_identity, 0, sizeof m->disc_identity);
    bool identified = false;
    if (m->rom_set && m->disc_identify) {
        PlinthLauncherCDiscIdentity id{};
        if (m->disc_identify(m->rom_path, &id)) {
            PlinthLauncherCDiscIdentity& d = m->disc_identity;
            launcher_copy_text(d.serial, sizeof d.serial, id.serial);
            launcher_copy_text(d.region, sizeof d.region, id.region);
            d.iso_header_ok = id.iso_header_ok != 0;
            d.verdict = id.verdict;
            d.tracks = id.tracks;
            d.layout_ok = id.layout_ok;
            // The terminator is forced before the string copy, so text that fills the array to its
            // last byte still ends there. The note gets the same treatment below.
            id.disc_key[64] = 0;
            launcher_copy_text(d.disc_key, sizeof d.disc_key, id.disc_key);
            id.note[159] = 0;
            launcher_copy_text(d.note, sizeof d.note, id.note);
            d.sbi_state = id.sbi_state;
            identified = true;
        }
    } else if (m->profile->identify) {
        identified = m->profile->identify(m, &m->disc_identity);
    }
    if (identified) return;
    if (m->rom_set) {
        launcher_copy_text(m->disc_identity.serial, sizeof m->disc_identity.serial, "PLAC-00000");
        launcher_copy_text(m->disc_identity.region, sizeof m->disc_identity.region,
                           m->region && m->region[0] ? m->region : "NTSC-U");
        m->disc_identity.iso_header_ok = 1;
        m->disc_identity.verdict = 1;
    }
}

// Fetches the single line a side file holds, without its line ending. A missing file, an empty
// file and a blank first line all return false and leave the output untouched.
bool read_first_line(const char* path, char* out, size_t size) {
    FILE* f = std::fopen(path, "r");
    if (!f) return false;
    char line[1024];
    const bool got = std::fgets(line, sizeof line, f) != nullptr;
    std::fclose(f);
    if (!got) return false;
    size_t len = std::strlen(line);
    while (len && (line[len - 1] == '\n' || line[len - 1] == '\r')) line[--len] = 0;
    if (!len) return false;
    launcher_copy_text(out, size, line);
    return true;
}

// Either slash makes the name a path, and so does a drive prefix such as "C:rom.cfg", which has a
// colon at index 1.
bool name_is_path(const char* name) {
    return std::strchr(name, '/') || std::strchr(name, '\\') || (std::strlen(name) >= 3 && name[1] == ':');
}

}  // namespace

// Entry point for every change of image; select_disc and set_disc_path end here too. An SBI file
// is not an image itself: it is converted against the current disc and the result is set through a
// second call.
void launcher_model_set_rom(LauncherModel* m, const char* path) {
    if (!m) return;
    if (path && std::strlen(path) >= 4 && ends_with_ci(path, ".sbi")) {
        m->status_message[0] = 0;
        if (m->rom_set && m->sbi_convert) {
            char converted[512] = {};
            if (m->sbi_convert(m->rom_path, path, converted, sizeof converted, m->status_message,
                               sizeof m->status_message)) {
                converted[sizeof converted - 1] = 0;
                // The inner call clears the status text, so a converter message survives only when
                // the conversion fails. In that case the current image stays as it was.
                launcher_model_set_rom(m, converted);
            }
        } else {
            launcher_copy_text(m->status_message, sizeof m->status_message, kSbiFirst);
        }
        return;
    }
    m->status_message[0] = 0;
    m->rom_set = path && path[0];
    launcher_copy_text(m->rom_path, sizeof m->rom_path, path);
    // Everything derived from the previous file is dropped before the new one is examined.
    // Otherwise an unreadable new file would keep the old digests, size and prepared path.
    m->rom_sha1_hex[0] = 0;
    m->prepared_rom_path[0] = 0;
    m->prepared_sha1[0] = 0;
    m->patch_note[0] = 0;
    m->rom_size_label[0] = 0;
    m->crc32_ok = m->sha256_ok = m->sha1_ok = false;
    launcher_copy_text(m->rom_file_name, sizeof m->rom_file_name,
                       m->rom_set ? launcher_file_name_part(m->rom_path) : "(none)");
    if (m->rom_set) hash_file(m);
    // "--" doubles as the mark for a file whose size could not be read.
    // launcher_model_rom_readable compares against this exact text, so both places must change
    // together.
    if (!m->rom_size_label[0]) launcher_copy_text(m->rom_size_label, sizeof m->rom_size_label, "--");
    // The disc is placed and identified after hashing, and the offer below comes last because it
    // reads the fresh crc32_ok.
    place_disc(m);
    identify_disc(m);
    // crc32_ok can be true only for a game that declares a CRC32 and is not disc-based, so other
    // games do not get this offer.
    m->msu1_offer = m->msu1_offered && m->msu1_patch_path && m->msu1_patch_path[0] && m->rom_set && m->crc32_ok &&
                    !m->msu1_done;
    if (m->bios_offered && m->bios_verify_ex) launcher_model_refresh_bios_status(m);
}

// Stricter than the test in launcher_model_commit: a game that declares no digests is not reported
// as verified.
bool launcher_model_rom_verified(const LauncherModel* m) {
    return m && m->rom_set && any_check(m) && checks_passed(m);
}

// Hands the settings to the caller first, whatever the state of the image. The early returns after
// that only decide whether the ROM path is remembered in side files.
void launcher_model_commit(const LauncherModel* m, PlinthLauncherCSettings* out) {
    if (!m) return;
    if (out) *out = m->settings;
    if (m->setup_enabled || m->disc_count > 1 || launcher_profile_disc_based(m->profile) || !m->rom_path[0] ||
        !launcher_file_readable(m->rom_path))
        return;
    // A game with digests remembers only an image that passed them; a game without digests
    // remembers any readable file.
    if (any_check(m) && !(m->rom_set && checks_passed(m))) return;
    char full[1024];
    if (!launcher_full_path(m->rom_path, full, sizeof full)) return;
    const char* name = (m->rom_sidecar && m->rom_sidecar[0]) ? m->rom_sidecar : "rom.cfg";
    char target[1024];
    // The path is written twice, relative to the working directory and in the program's folder,
    // the two places lm_try_cached_rom_name looks. A sidecar name that is itself a path gives the
    // same target both times.
    if (lm_cache_candidate_path(nullptr, name, target, sizeof target)) lm_write_sidecar_in_dir(nullptr, target, full);
    char folder[1024];
    if (launcher_exe_folder(folder, sizeof folder) && lm_cache_candidate_path(folder, name, target, sizeof target))
        lm_write_sidecar_in_dir(nullptr, target, full);
}

const char* launcher_model_rom_path(LauncherModel* m) { return m ? m->rom_path : ""; }

// A prepared file takes precedence over the chosen one until set_rom clears it for the next
// choice.
const char* launcher_model_effective_rom_path(const LauncherModel* m) {
    if (!m) return "";
    return m->prepared_rom_path[0] ? m->prepared_rom_path : m->rom_path;
}

int launcher_model_disc_count(const LauncherModel* m) { return m ? m->disc_count : 0; }

// The stored index may be out of range, so it is clamped for the reader. The count test before it
// keeps the upper bound from falling below 0.
int launcher_model_disc_selected(const LauncherModel* m) {
    if (!m || m->disc_count < 1) return -1;
    return std::clamp(m->disc_selected, 0, m->disc_count - 1);
}

// A disc without a number of its own counts by position, so index 1 gives 2. The result 0 means
// there is no such disc.
int launcher_model_disc_number(const LauncherModel* m, int i) {
    if (!m || !m->discs || i < 0 || i >= m->disc_count) return 0;
    return m->discs[i].number < 1 ? i + 1 : m->discs[i].number;
}

const char* launcher_model_disc_label(LauncherModel* m, int i) {
    if (!m || !m->discs || i < 0 || i >= m->disc_count) return "";
    if (m->discs[i].label && m->discs[i].label[0]) return m->discs[i].label;
    // The made-up label lives in a buffer per disc inside the model, so labels of several discs
    // can be held at once.
    std::snprintf(m->disc_labels[i], sizeof m->disc_labels[i], "Disc %d", launcher_model_disc_number(m, i));
    return m->disc_labels[i];
}

bool launcher_model_rom_readable(const LauncherModel* m) {
    return m && m->rom_set && std::strcmp(m->rom_size_label, "--") != 0;
}

bool launcher_model_disc_rejected(const LauncherModel* m) {
    return m && (m->disc_identity.verdict == 0 || m->disc_identity.verdict == 3);
}

// A path chosen for the disc hides the game's default path. The returned pointer may lead into the
// model, so callers that go on to change the slot copy the text first.
const char* launcher_model_disc_path(const LauncherModel* m, int i) {
    if (!m || !m->discs || i < 0 || i >= m->disc_count) return "";
    if (m->disc_paths[i][0]) return m->disc_paths[i];
    return m->discs[i].default_path ? m->discs[i].default_path : "";
}

const char* launcher_model_disc_suggested_name(const LauncherModel* m, int i) {
    if (!m || !m->discs || i < 0 || i >= m->disc_count || !m->discs[i].default_path) return "";
    return launcher_file_name_part(m->discs[i].default_path);
}

bool launcher_model_disc_ready(const LauncherModel* m, int i) {
    if (!m || !m->discs || i < 0 || i >= m->disc_count) return false;
    return launcher_file_readable(launcher_model_disc_path(m, i));
}

// Null is tested in the loop condition, so a missing model counts as zero discs. Each call opens
// the question of readability anew rather than using a stored result.
int launcher_model_discs_ready_count(const LauncherModel* m) {
    int n = 0;
    for (int i = 0; m && i < m->disc_count; ++i) n += launcher_model_disc_ready(m, i);
    return n;
}

void launcher_model_select_disc(LauncherModel* m, int i) {
    if (!m || i < 0 || i >= m->disc_count || i == m->disc_selected) return;
    // The index must be set before set_rom, since place_disc stores an unmatched path under the
    // selected disc and keeps the selection when the path is empty.
    m->disc_selected = i;
    // Copied first: set_rom may store into the same disc entry.
    char path[512];
    launcher_copy_text(path, sizeof path, launcher_model_disc_path(m, i));
    launcher_model_set_rom(m, path);
}

// Stores an image for one disc, and loads it as the current ROM only when that disc is selected. A
// failed SBI conversion returns before the slot is touched.
void launcher_model_set_disc_path(LauncherModel* m, int i, const char* path) {
    if (!m || i < 0 || i >= m->disc_count) return;
    char converted[512] = {};
    if (path && ends_with_ci(path, ".sbi")) {
        m->status_message[0] = 0;
        const char* current = launcher_model_disc_path(m, i);
        if (!current[0] || !m->sbi_convert) {
            launcher_copy_text(m->status_message, sizeof m->status_message, kSbiFirst);
            return;
        }
        char current_copy[512];
        launcher_copy_text(current_copy, sizeof current_copy, current);
        if (!m->sbi_convert(current_copy, path, converted, sizeof converted, m->status_message,
                            sizeof m->status_message))
            return;
        converted[sizeof converted - 1] = 0;
        path = converted;
    }
    launcher_copy_text(m->disc_paths[i], sizeof m->disc_paths[i], path);
    if (i == m->disc_selected) {
        char effective[512];
        // Reading the path back lets a cleared slot fall back to the disc's default. The copy is
        // needed because set_rom may write to this same slot.
        launcher_copy_text(effective, sizeof effective, launcher_model_disc_path(m, i));
        launcher_model_set_rom(m, effective);
    }
}

// Takes the first readable disc as a pattern and looks for the others by changing the number in
// its path. From "Game (Disc 1).cue" it tries "Game (Disc 2).cue" for disc 2. Slots already
// readable are kept, and the return value counts the slots filled.
int launcher_model_autofill_sibling_discs(LauncherModel* m) {
    if (!m || m->disc_count < 2) return 0;
    int source = -1;
    for (int i = 0; i < m->disc_count && source < 0; ++i)
        if (launcher_model_disc_ready(m, i)) source = i;
    if (source < 0) return 0;
    const int n = launcher_model_disc_number(m, source);
    const std::string src = launcher_model_disc_path(m, source);
    static const char* const kWords[] = {"disc", "cd"};
    int filled = 0;
    for (int t = 0; t < m->disc_count; ++t) {
        if (t == source || launcher_model_disc_ready(m, t)) continue;
        const int target_number = launcher_model_disc_number(m, t);
        // With equal numbers the replacement would give back the source path, and two slots would
        // share one image.
        if (target_number == n) continue;
        bool done = false;
        for (const char* word : kWords) {
            for (int form = 0; form < 2 && !done; ++form) {
                // Form 0 looks for "disc 1" with a space and form 1 for "disc1"; both are tried
                // with "disc" before "cd".
                const std::string pattern_tail = (form == 0 ? " " : "") + std::to_string(n);
                const size_t wlen = std::strlen(word);
                std::string out;
                bool replaced = false;
                size_t i = 0;
                while (i < src.size()) {
                    bool hit = i + wlen + pattern_tail.size() <= src.size();
                    for (size_t k = 0; hit && k < wlen; ++k)
                        hit = std::tolower(static_cast<unsigned char>(src[i + k])) == word[k];
                    if (hit) hit = src.compare(i + wlen, pattern_tail.size(), pattern_tail) == 0;
                    const size_t end = i + wlen + pattern_tail.size();
                    // A further digit means a different number, so searching for "Disc 1" must not
                    // hit "Disc 12".
                    if (hit && end < src.size() && std::isdigit(static_cast<unsigned char>(src[end]))) hit = false;
                    if (hit) {
                        // The word is copied from the source to keep its letter case. The scan
                        // then goes on, so a folder "Disc 1" earlier in the path is renumbered as
                        // well.
                        out.append(src, i, wlen);
                        if (form == 0) out += ' ';
                        out += std::to_string(target_number);
                        i = end;
                        replaced = true;
                    } else {
                        out += src[i++];
                    }
                }
                // Longer results would not fit the 512-byte path buffers used by set_disc_path.
                if (!replaced || out.size() > 511) continue;
                if (launcher_file_readable(out.c_str())) {
                    launcher_model_set_disc_path(m, t, out.c_str());
                    ++filled;
                    done = true;
                }
            }
            if (done) break;
        }
    }
    return filled;
}

// Builds the side-file path and returns 1 only if it fits whole. A name that is already a path, or
// an empty folder, makes the name stand alone.
int lm_cache_candidate_path(const char* dir, const char* name, char* out, size_t size) {
    if (!name || !name[0] || !out || !size) return 0;
    int len;
    if (name_is_path(name) || !dir || !dir[0])
        len = std::snprintf(out, size, "%s", name);
    else
        len = std::snprintf(out, size, "%s/%s", dir, name);
    // snprintf returns the length it wanted to write, so a result of size or more means the text
    // was cut.
    return len > 0 && size_t(len) < size;
}

// Pass 0 tries the working directory and pass 1 the program's folder. A side file that names an
// unreadable image does not end the search. The output must hold 1024 bytes and is written only on
// success.
int lm_try_cached_rom_name(const char* name, char* out) {
    if (!out) return 0;
    char candidate[1100];
    char folder[1024];
    const bool have_folder = launcher_exe_folder(folder, sizeof folder);
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1 && !have_folder) break;
        if (!lm_cache_candidate_path(pass ? folder : nullptr, name, candidate, sizeof candidate)) continue;
        char line[1024];
        if (read_first_line(candidate, line, sizeof line) && launcher_file_readable(line)) {
            launcher_copy_text(out, 1024, line);
            return 1;
        }
    }
    return 0;
}

// Replaces the file with one line, the form read_first_line expects. An empty value deletes the
// file, so nothing is remembered.
void lm_write_sidecar_in_dir(const char* dir, const char* name, const char* value) {
    if (!name || !name[0]) return;
    std::string target;
    if (dir && dir[0]) {
        target = dir;
        if (target.back() != '/' && target.back() != '\\') target += '/';
    }
    target += name;
    if (target.size() >= 1100) return;
    if (!value || !value[0]) {
        std::remove(target.c_str());
        return;
    }
    FILE* f = std::fopen(target.c_str(), "w");
    if (!f) return;
    std::fprintf(f, "%s\n", value);
    std::fclose(f);
}
