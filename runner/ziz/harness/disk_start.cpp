// The disk branch of start-up.
#include "harness/disk_start.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cart/fds.h"
#include "runtime/fds_bios.h"
#include "runtime/fds_hle_words.h"
#include "runtime/fds_host.h"
#include "runtime/fds_save.h"
#include "runtime/native_index.h"

namespace {

// Writes the BIOS refusal to standard error (and a window's error box).
void report_bios(const ZizOptions& o, const ZizBiosCheck& r, const ZizDiskWindowLayer& window) {
    // Matched to what the user can do: whoever passed --fds-bios is told to pass the right file, a
    // headless run cannot use the window's setting, and a window run is pointed to the launcher.
    const char* hint = o.fds_bios && *o.fds_bios ? "give --fds-bios the RAM Adapter BIOS"
                       : o.headless ? "give --fds-bios FILE, or build with game.toml [fds] bios (the window reads "
                                      "[FDS] Bios in its config.ini; headless runs do not)"
                                    : "choose it with Select BIOS... in the launcher, or set [FDS] Bios = <file> in "
                                      "config.ini beside the program";
    char message[1600];
    // Status 2 is a file that was read but has the wrong size or CRC. Any other refusal with a
    // path is a file that could not be read, and an empty path means that none was found to try.
    if (r.status == 2) {
        std::snprintf(message, sizeof message,
                      "%s (%s) is not the FDS BIOS: %zu bytes, CRC32 %08X; expected %u bytes, CRC32 %08X.\n"
                      "To use the right file, %s.",
                      r.path, r.source ? r.source : "", static_cast<size_t>(r.size), r.crc, r.expected_size,
                      r.expected_crc, hint);
    } else if (r.path[0]) {
        std::snprintf(message, sizeof message, "Cannot read the FDS BIOS %s (--fds-bios).", r.path);
    } else {
        // A BIOS chosen earlier whose file was deleted since: the check says
        // so first, and so does this message.
        static const char kGone[] = "The selected file is gone. ";
        // sizeof counts the closing zero, so one less compares just the opening words and any text
        // may follow them.
        const bool gone = std::strncmp(r.message, kGone, sizeof kGone - 1) == 0;
        std::snprintf(message, sizeof message,
                      "%s%s needs the Famicom Disk System BIOS, and none is selected.\nTo provide it, %s.",
                      gone ? kGone : "", o.image, hint);
    }
    std::fprintf(stderr, "%s\n", message);
    if (!o.headless && window.error_box) window.error_box("FDS BIOS required", message);
}

// Full-path comparison of a save path with a file it must never replace.
bool refused_against(const char* path, const char* protected_path, const char* what) {
    // A null path on either side cannot clash, so callers may pass options that were not given.
    if (!path || !protected_path || save_paths_distinct(path, protected_path)) return false;
    std::fprintf(stderr, "%s is the %s; saves never write the %s\n", path, what,
                 std::strcmp(what, "disk image") == 0 ? "image" : "BIOS");
    return true;
}

// format must hold exactly one %s, which gets the place the parser objected to. On false the
// message is already printed, so the caller just has to stop.
bool parse_layer(const char* text, ZizHlePair* pair, const char* format) {
    const char* bad = nullptr;
    if (nes_fds_hle_parse(text, pair, &bad)) return true;
    std::fprintf(stderr, format, bad);
    return false;
}

}  // namespace

// The cartridge test comes first, and an image is tried as a disk only when it fails. A false
// result therefore has two meanings, told apart by *cart: a cartridge, with *meta filled, or
// neither kind, with *meta untouched.
bool disk_image_chosen(const std::vector<uint8_t>& image, const char* path, bool* cart, ZizCartMeta* meta) {
    ZizCartMeta decoded{};
    *cart = nes_cart_image(image.data(), image.size(), &decoded);
    if (*cart) {
        *meta = decoded;
        return false;
    }
    ZizFdsImage record;
    return nes_fds_image(image.data(), image.size(), ziz_fds_quick_disk_name(path) ? 3 : 0, &record);
}

// Returns 2 after a failure and -1 when the disk is ready and start-up can go on. *meta is written
// only after the BIOS, the image and the save have been accepted.
int start_disk(const ZizOptions& o, const std::vector<uint8_t>& image, const ZizDiskWindowLayer& window,
               ZizCartMeta* meta) {
    ZizBiosSources sources;
    sources.cli = o.fds_bios;
    // Each kind of run offers one source besides --fds-bios: the window's setting, or the path
    // from game.toml when headless. The CRC override applies to both.
    sources.config = o.headless ? nullptr : window.config_bios;
    sources.toml = o.headless ? ziz_native_fds_bios_path : nullptr;
    sources.crc_override = ziz_native_fds_bios_crc32;
    ZizBiosCheck bios;
    if (ziz_fds_bios_locate(sources, true, &bios) != 0) {
        report_bios(o, bios, window);
        return 2;
    }

    ZizFdsOptions options;
    ziz_fds_default_options(&options);
    options.profile = o.fds_profile;
    options.crc = o.fds_crc;
    options.write_at = o.fds_write_at;
    options.crc_check = o.fds_crc_check ? 1 : 0;
    options.write_protect = o.fds_write_protect ? 1 : 0;
    options.boot_side = o.fds_boot_side;
    options.qd = ziz_fds_quick_disk_name(o.image) ? 1 : 0;
    if (!ziz_load_fds(bios.data.data(), bios.data.size(), image.data(), image.size(), &options)) {
        std::fprintf(stderr, "cannot load disk image %s\n", o.image);
        return 2;
    }
    // The BIOS bytes are dropped once loaded; bios.path and bios.crc are still needed below.
    bios.data = {};

    // The disk save: --save-file, else in a window run the saves folder.
    static char default_path[kZizSavePathSize];
    // default_path is static, so a save path that points into it stays valid after this function
    // returns.
    const char* save = o.save_file;
    if (!save && !o.headless && !o.no_save && default_save_path(o.image, "fdssave", default_path, sizeof default_path))
        save = default_path;
    // Comes last so that it overrules an explicit --save-file too.
    if (o.no_save) save = nullptr;
    // The refusals run before fds_save_open gets any of these paths, so a clash ends the start
    // with the files as they were.
    for (const char* path : {save, o.fds_export_ips, o.fds_import_ips}) {
        if (refused_against(path, o.image, "disk image")) return 2;
    }
    // A typo must not replace the user's BIOS either.
    for (const char* path : {save, o.fds_export_ips}) {
        if (refused_against(path, bios.path, "FDS BIOS")) return 2;
    }
    if (save && o.fds_export_ips && !save_paths_distinct(save, o.fds_export_ips)) {
        std::fputs("the disk save and --fds-export-ips must be different files\n", stderr);
        return 2;
    }
    if (!fds_save_open(save, o.fds_import_ips, o.fds_export_ips, image.data(), image.size(), &options)) return 2;

    *meta = ZizCartMeta{};
    // Describes the disk system in cartridge terms: 8 KB of BIOS ROM, 32 KB of program RAM and 8
    // KB of CHR RAM, under mapper 20, the iNES number set aside for it.
    meta->prg_rom_size = 8192;
    meta->prg_ram_size = 32768;
    meta->chr_ram_size = 8192;
    meta->mapper = 20;
    meta->vertical = 1;

    // The request lives in the host, not here, so it is cleared before use; otherwise a counter
    // such as sides_with_header would add to an earlier value.
    ZizHleRequest& request = *ziz_host_hle_request();
    request = ZizHleRequest{};
    // The || stops at the first layer with an unknown word, so one message is printed. Each layer
    // goes into its own field and nothing is merged here.
    if (!parse_layer(ziz_native_fds_hle, &request.game, "game.toml [fds] hle: unknown word at '%s'\n") ||
        !parse_layer(std::getenv("ZOVOZAVIV_FDS_HLE"), &request.env,
                     "ZOVOZAVIV_FDS_HLE: unknown word at '%s' (auto-swap, fast-load, all, off)\n") ||
        !parse_layer(o.fds_hle, &request.cli, "--fds-hle: unknown word at '%s' (auto-swap, fast-load, all, off)\n"))
        return 2;
    request.settings = {window.hle_pair[0], window.hle_pair[1]};
    request.disk_program = 1;
    const ZizHleAnchor anchor = hle_anchor(bios.path, bios.crc);
    request.anchor = anchor.anchor;
    request.id_ptr = anchor.id_ptr;
    // An anchor of 0 stands for a BIOS without a known one.
    request.anchor_known = anchor.anchor != 0;
    request.sides = ziz_fds_side_count();
    for (uint32_t side = 0; side < request.sides; ++side) {
        uint32_t length = 0;
        const uint8_t* stream = ziz_fds_side_stream(side, &length);
        // A side with no stream, or whose stream fails the block 1 check, counts in sides but not
        // here, so the two numbers may differ.
        if (stream && nes_fds_hle_block1(stream, length, nullptr)) ++request.sides_with_header;
    }
    // Takes no arguments, so the host's request has to be complete by now.
    hle_apply();

    const uint32_t sides = ziz_fds_side_count();
    // A negative side number means that no disk side is in the drive.
    std::printf("fds: %s, %u side%s, BIOS %s (CRC32 %08X), drive %s\n", o.image, sides, sides == 1 ? "" : "s",
                bios.path, bios.crc, ziz_fds_side() < 0 ? "empty" : "loaded");
    std::fflush(stdout);
    return -1;
}
