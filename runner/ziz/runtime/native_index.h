// What translated code and the runtime share: the index of translated entry
// points, the hook-site and RAM-view tables, the descriptor values of the
// program the code was made from, and the hook flags.
//
// Exactly one index unit is linked into a program. It defines VIEWS, the
// tables and the descriptor globals below, and ziz_native_has /
// ziz_native_run (normally by forwarding to the inline helpers at the end).
#pragma once

#include <cstddef>
#include <cstdint>

#include "cart/hw_cart.h"
#include "machine/cpu.h"
#include "machine/hw_bus.h"

// A translated chunk: runs from cpu.pc and stores cpu.pc before it returns.
using ZizChunkFn = void (*)();

// One (4 KB PRG bank, CPU slot) cell of the index. A null bits pointer means
// the bank was not translated for that slot.
struct ZizViewEntry {
    const uint8_t* bits;       // 512 bytes, one bit per address of the slot
    const ZizChunkFn* chunks;  // four, one per 1 KB quarter; null = no code
};

// VIEWS has one row per 4 KB PRG bank of the image the index was made from;
// each index unit defines it with its own bank count, and the lookups below
// take that count from the array they are given.
constexpr int kZizViewSlots = 8;
extern const ZizViewEntry VIEWS[][kZizViewSlots];

// One declared hook site.
struct ZizHookSite {
    const char* name;  // may be null
    uint16_t address;
    uint8_t length;  // bytes covered by check, 0-16; 0 = no content test
    uint8_t zero;
    uint32_t check;  // CRC-32 of the length PRG bytes at address
};
static_assert(sizeof(ZizHookSite) == 16);

extern const ZizHookSite ziz_native_hook_sites[];
extern const uint32_t ziz_native_hook_site_count;

// A compiled view of code that lives in RAM.
struct ZizRamRun {
    uint16_t address;
    uint16_t length;
};

struct ZizRamView {
    ZizChunkFn entry;
    const uint16_t* entries;
    const ZizRamRun* runs;
    const uint8_t* expected;
    uint16_t entry_count;
    uint16_t run_count;
    uint32_t hash;
    uint32_t image_id;
};

extern const ZizRamView* const ziz_native_ram_views[];
extern const uint32_t ziz_native_ram_view_count;

// Descriptor of the program the code was made from.
extern const char* const ziz_native_program_name;  // null: no identity check
extern const char* const ziz_native_display_name;
extern const uint8_t ziz_native_console;
extern const uint32_t ziz_native_prg_hash;
extern const uint32_t ziz_native_cart_hash;
extern const uint32_t ziz_native_fds_bios_crc32;
extern const char* const ziz_native_fds_bios_path;
extern const char* const ziz_native_fds_image_path;
extern const char* const ziz_native_fds_hle;
// SHA-256 (64 hex digits) of the image without its header, the digest the
// launcher checks a chosen ROM against; null when the build has none.
extern const char* const ziz_native_rom_sha256;

// Hook flags, owned by the runtime's hook layer.
extern uint8_t ziz_hooks_armed;
extern uint8_t ziz_hook_hit;
extern int32_t ziz_hook_passed;

// Entry points of the index unit.
bool ziz_native_has(uint16_t address);
void ziz_native_run();

// The index entry of an address under the current mapping, or null when the
// address is not a translated ROM instruction start there.
template <size_t Banks>
inline const ZizViewEntry* ziz_native_entry(const ZizViewEntry (&views)[Banks][kZizViewSlots], uint16_t address) {
    if (!hw_prg_is_rom(address) || !hw_prg_is_stable()) return nullptr;
    const uint32_t bank = hw_prg_bank4(address);
    if (bank >= Banks) return nullptr;
    const ZizViewEntry& e = views[bank][(address >> 12) & 7];
    if (!e.bits) return nullptr;
    const uint32_t off = address & 0xFFFu;
    if (!((e.bits[off >> 3] >> (off & 7)) & 1)) return nullptr;
    return &e;
}

template <size_t Banks>
inline bool ziz_native_has_in(const ZizViewEntry (&views)[Banks][kZizViewSlots], uint16_t address) {
    return ziz_native_entry(views, address) != nullptr;
}

// Calls chunks for as long as the PC stays on translated entries.
template <size_t Banks>
inline void ziz_native_run_in(const ZizViewEntry (&views)[Banks][kZizViewSlots]) {
    while (!hw_frame_done && !ziz_hook_hit && !cpu.jammed) {
        const uint16_t pc = cpu.pc;
        const ZizViewEntry* e = ziz_native_entry(views, pc);
        if (!e || !e->chunks) return;
        const ZizChunkFn fn = e->chunks[(pc & 0xFFFu) >> 10];
        if (!fn) return;
        fn();
    }
}
