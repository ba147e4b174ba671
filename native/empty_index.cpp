// The index of a build without translated code: no entry points, no hook
// sites, no RAM views and no identity to check.
#include "runtime/native_index.h"

// One row of empty cells: no bank ever matches.
const ZizViewEntry VIEWS[1][kZizViewSlots] = {};

const ZizHookSite ziz_native_hook_sites[1] = {};
const uint32_t ziz_native_hook_site_count = 0;

const ZizRamView* const ziz_native_ram_views[1] = {nullptr};
const uint32_t ziz_native_ram_view_count = 0;

const char* const ziz_native_program_name = nullptr;
const char* const ziz_native_display_name = nullptr;
const uint8_t ziz_native_console = 0;
const uint32_t ziz_native_prg_hash = 0;
const uint32_t ziz_native_cart_hash = 0;
const uint32_t ziz_native_fds_bios_crc32 = 0;
const char* const ziz_native_fds_bios_path = nullptr;
const char* const ziz_native_fds_image_path = nullptr;
const char* const ziz_native_fds_hle = nullptr;
const char* const ziz_native_rom_sha256 = nullptr;

bool ziz_native_has(uint16_t address) { return ziz_native_has_in(VIEWS, address); }

void ziz_native_run() { ziz_native_run_in(VIEWS); }
