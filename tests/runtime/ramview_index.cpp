// A native index of the RAM-view tests: no translated ROM code, four RAM
// views over CPU RAM, two of which can never run.
#include "runtime/native_index.h"

// Defines the symbols of a native index with an empty code table and four hand-made RAM views, so
// that tests can steer which view matches by storing bytes. All views share one entry function,
// which adds to this counter and sends the PC to $8000, outside any view. A test can therefore see
// that a view ran, and that the run ended after it.
int ramview_test_entries = 0;

namespace {

// Runs "the view" and leaves for ROM.
void view_entry() {
    ++ramview_test_entries;
    cpu.pc = 0x8000;
}

const uint16_t kEntry300[] = {0x0300};
const ZizRamRun kRun300[] = {{0x0300, 3}};
const uint8_t kBytesA[] = {0xA9, 0x01, 0x60};
// Differs from kBytesA only in the operand, so one store to $0301 switches between the two views
// at $0300.
const uint8_t kBytesB[] = {0xA9, 0x02, 0x60};
const uint16_t kEntry7FE[] = {0x07FE};
// Four bytes from $07FE reach $0801, past the end of the 2 KB.
const ZizRamRun kRun7FE[] = {{0x07FE, 4}};
const uint8_t kBytes4[] = {1, 2, 3, 4};
const uint16_t kEntry180[] = {0x0180};
const ZizRamRun kRun180[] = {{0x0180, 2}};

const ZizRamView kA{view_entry, kEntry300, kRun300, kBytesA, 1, 1, 0xAAAA0001u, 0x11u};
const ZizRamView kCross{view_entry, kEntry7FE, kRun7FE, kBytes4, 1, 1, 0xCCCC0002u, 0x22u};
const ZizRamView kStack{view_entry, kEntry180, kRun180, kBytes4, 1, 1, 0x55550003u, 0x33u};
const ZizRamView kB{view_entry, kEntry300, kRun300, kBytesB, 1, 1, 0xBBBB0004u, 0x44u};

}  // namespace

const ZizViewEntry VIEWS[1][kZizViewSlots] = {};
const ZizHookSite ziz_native_hook_sites[1] = {};
const uint32_t ziz_native_hook_site_count = 0;
// The order sets the view numbers 0 to 3 that the tests expect, and the count below must match it.
const ZizRamView* const ziz_native_ram_views[] = {&kA, &kCross, &kStack, &kB};
const uint32_t ziz_native_ram_view_count = 4;
const char* const ziz_native_program_name = "ramview-test";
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
