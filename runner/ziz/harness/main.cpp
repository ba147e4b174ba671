// The runner's entry: command line, image loading, identity check, saves,
// power-on, then the window or the headless run.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cart/hw_cart.h"
#include "diag/ring.h"
#include "files/read_file.h"
#include "frontend/sdl_frontend.h"
#include "harness/disk_start.h"
#include "harness/headless.h"
#include "harness/options.h"
#include "machine/machine.h"
#include "runtime/cart_files.h"
#include "runtime/fds_host.h"
#include "runtime/fds_save.h"
#include "runtime/native_index.h"
#include "runtime/run.h"
#include "runtime/session.h"
#include "runtime/video.h"

namespace {

// The largest image either format can describe: a header and trainer, then
// 64 MB each of PRG and CHR ROM (a disk image is far smaller).
constexpr size_t kMaxImageSize = 16 + 512 + (size_t{64} << 20) * 2;

void cannot_load(const char* path) {
    std::fprintf(stderr, "cannot load %s (invalid or unsupported cartridge; see runner/ziz/MAPPERS.md)\n", path);
}

}  // namespace

int main(int argc, char** argv) {
    ziz_ring_dump_at_exit_from_env();

    ZizOptions o;
    if (argc > 1) {
        const int status = parse_command_line(argc, argv, &o);
        if (status >= 0) return status;
    }
    if (!o.image) o.image = ziz_native_fds_image_path;

    // The Disk System's settings layer and BIOS; a cartridge needs neither.
    ZizDiskWindowLayer window;
    if (!o.headless) {
        for (const auto& [word, value] : o.window_options) ziz_sdl_option(word.c_str(), value.c_str());
        window.error_box = ziz_sdl_error_box;
        if (ziz_sdl_prelaunch(&o.image, o.fds_bios, window.hle_pair, &window.config_bios) != 0) return 0;
    }
    if (!o.image || !*o.image) {
        print_usage(stderr, argv[0]);
        ziz_session_print_options(stderr);
        return 2;
    }

    std::vector<uint8_t> image;
    if (ziz_read_file(o.image, kMaxImageSize, &image) != ZizReadResult::ok) {
        cannot_load(o.image);
        return 2;
    }
    ZizCartMeta meta{};
    bool cart = false;
    const bool is_disk = disk_image_chosen(image, o.image, &cart, &meta);
    if (is_disk) {
        if (o.acccoin || o.spam_page >= 0) {
            std::fputs("--acccoin/--spam need a cartridge\n", stderr);
            return 2;
        }
        const int status = start_disk(o, image, window, &meta);
        if (status >= 0) return status;
    } else if (!cart || !ziz_load_ines(image.data(), image.size())) {
        cannot_load(o.image);
        return 2;
    }

    if (ziz_native_program_name) {
        if (ziz_cart_identity_hash(meta) != ziz_native_cart_hash) {
            std::fputs("Cartridge metadata differs from the compiled program; regenerate native code\n", stderr);
            return 2;
        }
        const uint32_t prg_hash = ziz_prg_hash();
        if (prg_hash != ziz_native_prg_hash) {
            std::fprintf(stderr, "PRG ROM does not match the ROM '%s' was compiled from (hash %08X, expected %08X)\n",
                         ziz_native_program_name, prg_hash, ziz_native_prg_hash);
            return 2;
        }
    }

    // Headless runs use --save-file alone; they never create a default save.
    // A window run keeps a battery board's RAM in the saves folder.
    // On a disk the --save-file value names the disk save.
    const char* battery_path = o.no_save || is_disk ? nullptr : o.save_file;
    char default_battery[kZizSavePathSize];
    if (!o.headless && !o.no_save && !battery_path && ziz_nvram_size(0) > 0) {
        if (!default_save_path(o.image, "sav", default_battery, sizeof default_battery)) {
            std::fputs("cannot create cartridge save path\n", stderr);
            return 2;
        }
        battery_path = default_battery;
    }
    const char* datach_path = o.no_save ? nullptr : o.datach_save_file;
    if ((battery_path && !save_paths_distinct(battery_path, o.image)) ||
        (datach_path && !save_paths_distinct(datach_path, o.image))) {
        std::fputs("save files must be different from the ROM image\n", stderr);
        return 2;
    }
    if (battery_path && datach_path && !save_paths_distinct(battery_path, datach_path)) {
        std::fputs("cartridge and Datach saves must use different files\n", stderr);
        return 2;
    }
    if (!save_load(battery_path, 0) || !save_load(datach_path, 1)) return 2;

    // The scan here only checks the code and the board: power-on clears the
    // reader, and the headless loop scans at --barcode-frame.
    if (o.barcode && (o.barcode_frame < 0 || !ziz_scan_barcode(o.barcode, o.barcode_module_cycles))) {
        std::fputs("barcode requires Datach, 8/12/13 digits with valid checksum, and a positive module duration\n",
                   stderr);
        return 2;
    }

    char message[512];
    if (o.headless && (!ziz_session_mods_init(o.mods_root, message, sizeof message) ||
                       !ziz_session_mods_start(o.image, message, sizeof message))) {
        std::fprintf(stderr, "%s\n", message);
        return 2;
    }

    ziz_run_native = o.interp_only ? 0 : 1;
    ziz_ram_init = o.ram_init;
    ziz_set_console(o.console >= 0 ? o.console : ziz_native_console);
    ziz_power_on(o.align);
    ziz_run_power_on();
    if (is_disk) fds_save_powered_on();
    ziz_state_set_host(&kHostState);
    if (o.present_size) ziz_video_window_resized(o.present_w, o.present_h);
    if (!ziz_session_start()) return 2;

    if (!o.headless) {
        ziz_sdl_present_out(o.present_out, o.present_every);
        ziz_sdl_image_path(o.image);
        const char* title = ziz_native_display_name   ? ziz_native_display_name
                            : ziz_native_program_name ? ziz_native_program_name
                                                      : o.image;
        const int result = ziz_sdl_main(title, o.scale);
        const bool disk_saved = fds_save_flush(kFdsFlushExit) == 1;
        if (!save_write(battery_path, 0)) return 2;
        if (!save_write(datach_path, 1) || !disk_saved) return 2;
        return result;
    }

    return headless_run(o, image.data(), image.size(), meta.header_len, meta.prg_rom_size, battery_path, datach_path);
}
