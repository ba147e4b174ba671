// The cartridge's calls for the rest of the machine and the runtime: the
// bus and PPU sides, sound, battery slots, state checks and the image
// loader. The record itself is in cart_record.h; the board table and the
// capability bits the fast paths go by are in board_table.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "cart/board_table.h"
#include "cart/cart_record.h"

bool hw_cart_supports(uint32_t mapper);
const char* hw_cart_mapper_name(uint32_t mapper);
void hw_cart_power_on();

// CPU side.
bool hw_cart_cpu_read(uint16_t addr, uint8_t& value);
void hw_cart_cpu_write(uint16_t addr, uint8_t value);
void hw_cart_read_snoop_board(uint16_t addr, uint8_t value);
// Told of every CPU read of $8000-$FFFF once its byte is known.
inline void hw_cart_cpu_read_snoop(uint16_t addr, uint8_t value) {
    if (hw_board.caps & kBoardReadSnoop) hw_cart_read_snoop_board(addr, value);
}
// The board's clocks: tick 0 of every CPU cycle while cpu_clocked is set,
// tick 11 while late_clocked is set.
inline void hw_cart_cpu_clock() {
    if (auto clock = hw_board.row->cpu_clock) clock();
}
inline void hw_cart_cpu_clock_late() {
    if (auto clock = hw_board.row->cpu_clock_late) clock();
}
// The cartridge's IRQ output.
inline bool hw_cart_irq() { return (hw_board.caps & kBoardOwnIrq) ? hw_board.row->irq() : hw_cart.irq_out != 0; }

// Expansion audio: the board's contribution to each CPU cycle's APU mix, in
// the mixer's units, and whether its sound exists only on the Famicom.
inline double hw_cart_audio_level() { return (hw_board.caps & kBoardAudio) ? hw_board.row->audio_level() : 0.0; }
inline bool hw_cart_famicom_only() { return (hw_board.caps & kBoardFamicomAudio) != 0; }
// The cartridge's FM sound core outside the record (the VRC7's, while one
// is powered on): its snapshot size (0 without a core), copies out and in,
// and its rebuild from the register copy after a save state restored the
// record.
size_t hw_cart_sound_snapshot_size();
void hw_cart_sound_snapshot(uint8_t* out);
void hw_cart_sound_restore(const uint8_t* in);
void hw_cart_sound_reloaded();

// PPU side.
uint8_t hw_cart_chr_read_board(uint16_t addr);
// A PPU pattern read ($0000-$1FFF) with the read strobe active.
// The byte of a pattern address through `chr_off`.
inline uint8_t hw_cart_chr_banked(uint16_t addr) {
    uint32_t index = hw_cart.chr_off[(addr >> 10) & 7] | (addr & 0x3FFu);
    if (hw_cart.chr_is_ram && hw_cart.chr_len) index %= hw_cart.chr_len;
    return hw_cart.chr_data ? hw_cart.chr_data[index] : 0;
}
inline uint8_t hw_cart_chr_read(uint16_t addr) {
    if (hw_board.caps & (kBoardPatternReads | kBoardFetchLatches)) return hw_cart_chr_read_board(addr);
    return hw_cart_chr_banked(addr);
}
// The CHR buffer index of a pattern address by the board's banking (the
// render services' view; the PPU reads through hw_cart_chr_read).
uint32_t hw_cart_chr_index(uint16_t addr);
// The PPU's /RD line after a dot: the end of a read strobe takes a fetch
// latch that a pattern read armed, or ends the strobe a board counts reads
// by.
inline void hw_cart_ppu_rd(bool active) {
    if (!active && (hw_board.caps & kBoardFetchLatches)) hw_board.row->fetch_latch();
}
void hw_cart_ppu_data_read();
// Nametable routing: a board may supply or swallow a nametable access
// (true when it takes it; `value` comes in as the bus byte), or choose the
// CIRAM page (0 or $400) itself.
inline bool hw_cart_nt_read(uint16_t addr, bool reading, uint8_t& value) {
    return (hw_board.caps & kBoardNtRouted) && hw_board.row->nt_read(addr, reading, value);
}
inline bool hw_cart_nt_write(uint16_t addr, uint8_t value) {
    return (hw_board.caps & kBoardNtRouted) && hw_board.row->nt_write(addr, value);
}
// The CIRAM page of a nametable address: the board's choice, else what
// the mirroring (or four-screen wiring) gives.
uint16_t hw_cart_nt_a10(uint16_t vbus);
// Whether $6000-$7FFF is only the RAM window (or nothing) on this board, in
// a bank no PPU activity changes: an access there neither sees nor changes
// anything of the PPU's.
inline bool hw_cart_wram_window_plain() { return (hw_board.caps & kBoardRamWindowPlain) != 0; }
// Whether the board follows the PPU every CPU cycle, so no PPU step may be
// owed.
inline bool hw_cart_follows_ppu() { return (hw_board.caps & kBoardFollowsPpu) != 0; }
// Whether the board's watch only acts on a change of A12.
inline bool hw_cart_watch_a12_edges_only() { return (hw_board.caps & kBoardWatchA12Edges) != 0; }
// Called with the PPU address bus after every full dot while a12_watch is set.
inline void hw_cart_ppu_addr_watched(uint16_t vbus) {
    if (auto watch = hw_board.row->ppu_watch) watch(vbus);
}
// The same, returning early where only an A12 change matters.
inline void hw_cart_ppu_addr_watch(uint16_t vbus) {
    if (hw_cart_watch_a12_edges_only() && ((vbus >> 12) & 1) == hw_cart.a12) return;
    hw_cart_ppu_addr_watched(vbus);
}
// A12 rises less than this many CPU cycles after the last fall do not
// clock a counting board's counter (kBoardWatchCountsOnly).
constexpr uint64_t kHwCartA12Filter = 3;
// Whether a run of A12 pulses each low for fewer than kHwCartA12Filter
// cycles may be folded into hw_cart_a12_short_pulses: on boards whose watch
// only counts filtered rises such pulses clock nothing.
inline bool hw_cart_a12_short_pulses_fold() { return (hw_board.caps & kBoardWatchCountsOnly) != 0; }
// What such a run of pulses leaves, the last one falling at cycle
// `last_fall`: A12 high, low last from that cycle on.
inline void hw_cart_a12_short_pulses(uint64_t last_fall) {
    hw_cart.a12 = 1;
    hw_cart.a12_low_cycle = last_fall;
}
// The watch may run after the CPU has moved on (with hw.cycles set back to
// the dot's cycle): it changes nothing the CPU sees, except the IRQ while
// the IRQ, within the A12 clocks counted by hw_cart_a12_clocks_before_irq.
bool hw_cart_a12_may_run_late();
// How many A12 counter clocks from now cannot raise the cartridge IRQ
// (UINT32_MAX while the IRQ is off).
uint32_t hw_cart_a12_clocks_before_irq();

// Queries of the native-code dispatcher.
bool hw_prg_is_rom(uint16_t addr);
bool hw_prg_is_stable();

// Battery slots and board RAM.
// The memories of battery slot `slot`, in order; returns how many.
int hw_cart_save_slot(int slot, ZizCartPart out[3]);
// The bytes of `exram` that belong to the board's state (memory hash, dumps).
inline size_t hw_cart_exram_state() { return hw_board.row->exram_state; }
// The board's RAM fills $6000-$DFFF in one piece (the Disk System).
inline bool hw_cart_is_disk_system() { return (hw_board.caps & kBoardDiskSystem) != 0; }

// The board's part of the hardware-state hash and dump.
uint64_t hw_cart_state_hash(uint64_t seed);
void hw_cart_state_dump(FILE* out);
// Whether a record (from a save state) describes the loaded cartridge, keeps
// every bank inside its memories and holds board registers the board can
// reach.
bool hw_cart_state_valid(const ZizCart& record);

// Starts a scan of `text` (8, 12 or 13 digits with a valid check digit) on
// the Datach's reader, `cycles_per_module` CPU cycles per bar module (1 to
// 1000000). False, with nothing changed, for any other board or input.
bool ziz_scan_barcode(const char* text, uint32_t cycles_per_module);

// The image loader: parses an iNES / NES 2.0 image, commits it into hw_cart
// and powers the board on. Returns false (and changes nothing) on rejection.
bool ziz_load_ines(const uint8_t* data, size_t size);

// What an image would load as, without loading it: the header after the
// defaults and the known-dump corrections, and the console type (header
// byte 7 bits 0-1). False where the loader turns the image away for its
// header or its length; whether the board and the console are supported is
// asked at load.
bool ziz_ines_peek(const uint8_t* data, size_t size, ZizCartHeader& header, uint8_t& console);
