// The cartridge record: loaded memories, banking and the registers of every
// board. Saved raw in save states, so its byte layout is a file format.
#pragma once

#include <cstddef>
#include <cstdint>

// The record holds two raw pointers. With 4-byte pointers prg_len would move from offset 8 to 4
// and the members after it would shift too.
static_assert(sizeof(void*) == 8, "the cartridge record layout assumes 64-bit pointers");

// Decoded iNES / NES 2.0 header.
struct ZizCartHeader {
    // The six sizes are in bytes. The loader keeps the exact ROM sizes here, not the rounded sizes
    // of the buffers.
    uint32_t prg_rom_size;
    uint32_t chr_rom_size;
    uint32_t prg_ram_size;
    uint32_t prg_nvram_size;
    uint32_t chr_ram_size;
    uint32_t chr_nvram_size;
    // When a known dump matches, ziz_ines_describe replaces this with the row's mapper, so it can
    // differ from the number in the file.
    uint16_t mapper;  // the header's mapper number
    uint8_t submapper;
    uint8_t nes2;
    // While set, the nametable routing ignores ZizCart::mirroring.
    uint8_t four_screen;
    // Gives only the starting value of ZizCart::mirroring, which is the one the nametable code
    // reads.
    uint8_t vertical;
    uint8_t battery;
    uint8_t trainer;
    // Bits 0-1 of NES 2.0 byte 12; 0 for an iNES 1 image.
    uint8_t timing;
    // Written out rather than left to the compiler: timing ends at 33, and seven bytes bring
    // header_len to 40, a multiple of 8. The other pad members serve the same purpose.
    uint8_t pad0[7];
    uint64_t header_len;  // 16, or 528 with a trainer
};
// A failing assert here or below means the saved layout has moved, so existing save states would
// no longer line up with the struct.
static_assert(sizeof(ZizCartHeader) == 48);
static_assert(offsetof(ZizCartHeader, mapper) == 24);
static_assert(offsetof(ZizCartHeader, timing) == 32);
static_assert(offsetof(ZizCartHeader, header_len) == 40);

// Serial EEPROM (24C01 / 24C02 style) of the Bandai boards.
struct ZizEeprom {
    // Sized for the 256-byte chip; a 128-byte one uses the same array with size set to 128.
    uint8_t data[256];
    // Capacity in bytes; the loader stores 0 where the board has no such chip.
    uint16_t size;
    uint8_t scl;
    uint8_t sda;
    uint8_t out;
    uint8_t state;
    uint8_t next;
    uint8_t bits;
    uint8_t shift;
    uint8_t address;
    uint8_t pending[4];
    uint8_t pending_mask;
    uint8_t pending_base;
    uint8_t ack_phase;
    // ack_phase is at 0x110, so seven bytes put the 64-bit commit_cycle at 0x118.
    uint8_t pad0[7];
    uint64_t commit_cycle;
};
static_assert(sizeof(ZizEeprom) == 288);
static_assert(offsetof(ZizEeprom, size) == 0x100);
static_assert(offsetof(ZizEeprom, pending) == 0x10A);
static_assert(offsetof(ZizEeprom, ack_phase) == 0x110);
static_assert(offsetof(ZizEeprom, commit_cycle) == 0x118);

// Two of these sit in ZizMmc5 from 0x50, 24 bytes in all, which puts frame_counter at 0x68.
struct ZizMmc5Pulse {
    uint8_t regs[4];
    uint8_t length;
    uint8_t duty_step;
    uint8_t env_volume;
    uint8_t env_divider;
    uint8_t start;
    uint8_t pad0;
    uint16_t timer;
};
static_assert(sizeof(ZizMmc5Pulse) == 12);

struct ZizMmc5 {
    uint8_t prg_regs[5];
    uint8_t pad0;
    // Wider than a byte because the loader admits 1 MB of CHR ROM for this board, 1024 banks of 1
    // KB.
    uint16_t chr_regs[12];
    uint8_t prg_mode;
    uint8_t chr_mode;
    uint8_t ram_protect1;
    uint8_t ram_protect2;
    uint8_t exram_mode;
    uint8_t nt_map;
    uint8_t fill_tile;
    uint8_t fill_attr;
    uint8_t chr_upper;
    uint8_t last_set;
    uint8_t ppuctrl;
    uint8_t ppumask;
    uint8_t split_ctrl;
    uint8_t split_scroll;
    uint8_t split_bank;
    uint8_t split_y;
    uint8_t split_tile;
    uint8_t split_active;
    uint8_t mul_a;
    uint8_t mul_b;
    uint8_t irq_line;
    uint8_t irq_enable;
    uint8_t irq_pending;
    uint8_t in_frame;
    uint8_t line;
    uint8_t fetch_seen;
    uint8_t idle_cycles;
    uint8_t repeats;
    uint8_t fetch_index;
    uint8_t ext_attr;
    uint8_t exram_active;
    uint8_t pad1;
    uint16_t last_nt_addr;
    uint16_t split_nt_pos;
    uint8_t pin_dir;
    uint8_t pin_data;
    uint8_t timer_running;
    uint8_t timer_irq;
    uint16_t timer;
    // Falls on 0x48 with no padding before it, so a byte added anywhere above would push it to the
    // next multiple of 8.
    uint64_t timer_ack_cycle;
    ZizMmc5Pulse pulse[2];
    uint16_t frame_counter;
    uint8_t pulse_enables;
    uint8_t pcm_ctrl;
    uint8_t pcm_irq;
    uint8_t pcm_value;
    // Fills 0x6E-0x6F so that the size is 112, a multiple of the 8-byte alignment timer_ack_cycle
    // imposes.
    uint8_t pad2[2];
};
static_assert(sizeof(ZizMmc5) == 112);
static_assert(offsetof(ZizMmc5, chr_regs) == 0x06);
static_assert(offsetof(ZizMmc5, prg_mode) == 0x1E);
static_assert(offsetof(ZizMmc5, exram_active) == 0x3C);
static_assert(offsetof(ZizMmc5, last_nt_addr) == 0x3E);
static_assert(offsetof(ZizMmc5, timer) == 0x46);
static_assert(offsetof(ZizMmc5, timer_ack_cycle) == 0x48);
static_assert(offsetof(ZizMmc5, pulse) == 0x50);
static_assert(offsetof(ZizMmc5, frame_counter) == 0x68);
static_assert(offsetof(ZizMmc5, pcm_value) == 0x6D);

// Disk System drive: timer IRQ, disk registers and the head.
struct ZizFdsDrive {
    uint16_t irq_reload;
    uint16_t irq_counter;
    uint8_t irq_enabled;
    uint8_t irq_repeat;
    uint8_t disk_regs;
    uint8_t sound_regs;
    uint8_t write_data;
    uint8_t ctrl;
    uint8_t motor;
    uint8_t xfer_reset;
    uint8_t read_mode;
    uint8_t crc_control;
    uint8_t rw_start;
    uint8_t xfer_irq;
    uint8_t ext_out;
    uint8_t timer_irq;
    uint8_t disk_irq;
    uint8_t transfer;
    uint8_t read_data;
    uint8_t bad_crc;
    uint8_t end_of_head;
    uint8_t gap_ended;
    uint8_t scanning;
    uint8_t prev_crc_control;
    uint8_t at_end;
    uint8_t pad0;
    uint16_t crc;
    // crc ends at 30; two bytes bring the 32-bit delay to 32.
    uint8_t pad1[2];
    uint32_t delay;
    uint32_t position;
};
static_assert(sizeof(ZizFdsDrive) == 40);
static_assert(offsetof(ZizFdsDrive, irq_enabled) == 4);
static_assert(offsetof(ZizFdsDrive, ext_out) == 16);
static_assert(offsetof(ZizFdsDrive, at_end) == 26);
static_assert(offsetof(ZizFdsDrive, crc) == 28);
static_assert(offsetof(ZizFdsDrive, delay) == 32);
static_assert(offsetof(ZizFdsDrive, position) == 36);

// Made of bytes only, so it has no alignment needs and the pair in ZizFdsSound takes offsets 76 to
// 83 without gaps.
struct ZizFdsEnvelope {
    uint8_t speed;
    uint8_t gain;
    uint8_t off;
    uint8_t inc;
};

// Disk System sound channel: wavetable voice, modulation unit, envelopes.
struct ZizFdsSound {
    uint8_t wave[64];
    uint8_t wave_write;
    uint8_t regs[11];  // last values written to $4080-$408A
    ZizFdsEnvelope vol;
    ZizFdsEnvelope mod;
    uint16_t wave_freq;
    uint16_t mod_freq;
    uint32_t vol_timer;
    uint32_t mod_timer;
    uint8_t master_speed;
    uint8_t env_disabled;
    uint8_t halt;
    uint8_t master_vol;
    // Signed, as the sound unit's modulation counter runs from -64 to 63.
    int8_t mod_counter;
    uint8_t mod_disabled;
    uint8_t mod_pos;
    uint8_t mod_table[64];
    // mod_table starts at the odd offset 103 and ends at 167, so one byte is needed to put mod_acc
    // on 168.
    uint8_t pad0;
    uint16_t mod_acc;
    uint16_t wave_acc;
    int32_t mod_out;
    uint8_t wave_pos;
    uint8_t out;
    uint8_t pad1[2];
};
static_assert(sizeof(ZizFdsSound) == 180);
static_assert(offsetof(ZizFdsSound, wave_write) == 64);
static_assert(offsetof(ZizFdsSound, vol) == 76);
static_assert(offsetof(ZizFdsSound, wave_freq) == 84);
static_assert(offsetof(ZizFdsSound, vol_timer) == 88);
static_assert(offsetof(ZizFdsSound, master_speed) == 96);
static_assert(offsetof(ZizFdsSound, mod_counter) == 100);
static_assert(offsetof(ZizFdsSound, mod_table) == 103);
static_assert(offsetof(ZizFdsSound, mod_acc) == 168);
static_assert(offsetof(ZizFdsSound, mod_out) == 172);
static_assert(offsetof(ZizFdsSound, wave_pos) == 176);
static_assert(offsetof(ZizFdsSound, out) == 177);

// Disk System drive and sound channel state.
struct ZizFdsBlock {
    // Both halves need only 4-byte alignment, so 40 + 180 gives 220 with no tail padding.
    ZizFdsDrive drive;
    ZizFdsSound sound;
};
static_assert(sizeof(ZizFdsBlock) == 220);
static_assert(offsetof(ZizFdsBlock, sound) == 40);

struct ZizVrc6Sound {
    // Three registers for each of the three sound channels, matching the three entries of steps
    // and timers.
    uint8_t regs[9];
    uint8_t control;
    uint8_t steps[3];
    uint8_t accumulator;
    uint16_t timers[3];
};
static_assert(sizeof(ZizVrc6Sound) == 20);

struct ZizNamco {
    // Entries 8-11 belong to the four nametable quarters. A value below 0xE0 selects a CHR bank;
    // from 0xE0 up, bit 0 selects the CIRAM page, so 0xE1 gives page 1.
    uint8_t reg[16];
    uint8_t ram_enable;
    uint8_t sound_addr;
    uint8_t auto_inc;
    uint8_t sound_tick;
    uint8_t channel;
    uint8_t pad0;
    uint16_t irq_counter;
    uint16_t sample;
};
static_assert(sizeof(ZizNamco) == 26);
static_assert(offsetof(ZizNamco, irq_counter) == 22);

struct ZizJaleco {
    uint8_t prg[3];
    uint8_t chr[8];
    uint8_t ram_control;
    uint8_t irq_reload[4];
    uint8_t irq_control;
    uint8_t mirror;
    // The byte members above add up to 18, so this is aligned without a pad.
    uint16_t irq_counter;
};
static_assert(sizeof(ZizJaleco) == 20);
static_assert(offsetof(ZizJaleco, irq_counter) == 18);

struct ZizRambo {
    uint8_t r[16];
    uint8_t irq_cycle_mode;
    uint8_t prescaler;
    uint8_t irq_delay;
    // Bit 0 of entries 0-3 selects the CIRAM page of the four nametable quarters on the 800037
    // board.
    uint8_t a17[8];
    uint8_t pad0;
};
static_assert(sizeof(ZizRambo) == 28);

struct ZizFme7 {
    uint8_t command;
    uint8_t chr[8];
    uint8_t prg[4];
    uint8_t mirror;
    uint8_t irq_control;
    uint8_t pad0;
    uint16_t counter;
    uint8_t s5b_regs[16];
    uint8_t s5b_addr;
    uint8_t s5b_div16;
    uint8_t noise_toggle;
    uint8_t noise_divider;
    uint8_t square_states;
    uint8_t env_level;
    uint8_t env_direction;
    uint8_t env_hold;
    uint16_t tone_counters[3];
    uint16_t env_counter;
    // A real uint32_t would move to offset 52 and grow the struct to 56 bytes, shifting vrc7. Code
    // has to assemble the value from bytes, noise_shift[0] being the lowest.
    uint8_t noise_shift[4];  // u32 little-endian; unaligned in the record
};
static_assert(sizeof(ZizFme7) == 54);
static_assert(offsetof(ZizFme7, counter) == 16);
static_assert(offsetof(ZizFme7, s5b_regs) == 18);
static_assert(offsetof(ZizFme7, tone_counters) == 42);
static_assert(offsetof(ZizFme7, noise_shift) == 50);

struct ZizVrc7 {
    uint8_t regs[64];
    uint8_t address;
    // address is at 64, so seven bytes put the 64-bit phase at 72.
    uint8_t pad0[7];
    uint64_t phase;
    uint16_t output;
    uint8_t pad1[6];
};
static_assert(sizeof(ZizVrc7) == 88);

// One fixed record for all boards. The loader clears everything from chr_is_ram on, so the
// pointers, lengths and bank counts must stay ahead of that member.
struct ZizCart {
    // Owned by the record and released with free() on the next load, so it must come from the
    // malloc family. The buffer is zero-padded to a power of two.
    uint8_t* prg_data;
    uint32_t prg_len;
    uint32_t prg_banks4k;
    // Owned like prg_data. Holds CHR ROM or CHR RAM, or ROM followed by RAM at chr_ram_off.
    uint8_t* chr_data;
    uint32_t chr_len;
    // A power of two from the loader, at least 4, which lets the nametable code wrap a bank with a
    // mask: with 8 banks, bank 0x0A becomes 2.
    uint32_t chr_banks1k;
    uint8_t chr_is_ram;
    uint8_t pad0[3];
    // Where CHR RAM starts in chr_data and its length: offset 0 on a RAM-only board, and length 0
    // when there is none.
    uint32_t chr_ram_off;
    uint32_t chr_ram_len;
    uint8_t chr_writable[8];
    uint8_t chr_ciram_mask;
    uint8_t pad1[3];
    // ROM offsets stay below 64 MB, which is 1 << 26, so they cannot run into the two flag bits.
    uint32_t prg_off[8];  // per 4 KB CPU slot; bit 31 = wram, bit 30 = unmapped
    uint32_t chr_off[8];  // per 1 KB PPU slot
    ZizCartHeader header;
    // Mapper 157 uses both chips; mappers 16 and 159 use only the first.
    ZizEeprom eeprom[2];
    uint8_t barcode_bits[192];
    uint32_t barcode_count;
    uint32_t barcode_cycles;
    uint64_t barcode_start;
    uint8_t exram[1024];
    // PRG RAM plus non-volatile RAM in bytes, as the loader sets it.
    uint32_t wram_size;
    uint32_t wram_off;
    uint16_t mapper;
    uint8_t mirroring;  // 0 horizontal, 1 vertical, 2/3 one-screen lower/upper
    uint8_t a12_watch;
    uint8_t cpu_clocked;
    uint8_t late_clocked;
    // Its 128 KB is also the RAM total ziz_ines_acceptable allows; raising that limit means
    // enlarging this array, and with it the save format.
    uint8_t wram[131072];
    uint8_t wram_present;
    uint8_t wram_readable;
    uint8_t wram_writable;
    // Moves the board registers to 0x207D0, a multiple of 8.
    uint8_t pad2[7];
    // Board registers, zeroed at every power-on.
    uint8_t shift;
    uint8_t shift_count;
    // Shared between boards, each with its own bit meanings; on Sunsoft-4 and VRC6, bit 4 takes
    // the nametables from CHR.
    uint8_t ctrl;
    uint8_t chr0;
    uint8_t chr1;
    uint8_t prg;
    uint8_t pad3[2];
    uint64_t write_cycle;
    uint8_t bank_select;
    // Also shared: Sunsoft-4 keeps its nametable banks in entries 4 and 5, while the Taito board
    // takes its CIRAM page from bit 7 of entries 0 and 1.
    uint8_t reg[8];
    uint8_t mirror_reg;
    uint8_t ram_protect;
    uint8_t irq_latch;
    uint8_t irq_counter;
    uint8_t irq_reload;
    uint8_t irq_enable;
    uint8_t irq_out;
    uint8_t a12;
    uint8_t pad4[7];
    uint64_t a12_low_cycle;
    uint8_t latch;
    uint8_t read_count;
    uint8_t pattern_pending;
    uint8_t pad5;
    uint16_t pattern_addr;
    // VRC6 nametables draw on entries 4-7 in some ctrl modes and on 6 and 7 alone in the others.
    uint16_t vrc_chr[8];
    uint16_t irq_latch16;
    uint16_t irq_counter16;
    // Signed, unlike the counters beside it, so it can hold a value below zero instead of
    // wrapping.
    int16_t irq_prescaler;
    uint8_t irq_mode;
    uint8_t pad6[3];
    // The board blocks lie side by side rather than in a union, so offsets and record size are the
    // same whichever mapper is loaded.
    ZizMmc5 mmc5;
    ZizFdsBlock fds;
    ZizVrc6Sound vrc6;
    ZizNamco namco;
    ZizJaleco jaleco;
    ZizRambo rambo;
    ZizFme7 fme7;
    ZizVrc7 vrc7;
};

// vrc7 starts at 0x20A00, which is 133632, and its 88 bytes give the total.
static_assert(sizeof(ZizCart) == 133720);
static_assert(offsetof(ZizCart, prg_len) == 0x08);
static_assert(offsetof(ZizCart, chr_data) == 0x10);
static_assert(offsetof(ZizCart, chr_is_ram) == 0x20);
static_assert(offsetof(ZizCart, chr_ram_off) == 0x24);
static_assert(offsetof(ZizCart, chr_writable) == 0x2C);
static_assert(offsetof(ZizCart, chr_ciram_mask) == 0x34);
static_assert(offsetof(ZizCart, prg_off) == 0x38);
static_assert(offsetof(ZizCart, chr_off) == 0x58);
static_assert(offsetof(ZizCart, header) == 0x78);
static_assert(offsetof(ZizCart, eeprom) == 0xA8);
static_assert(offsetof(ZizCart, barcode_bits) == 0x2E8);
static_assert(offsetof(ZizCart, barcode_count) == 0x3A8);
static_assert(offsetof(ZizCart, barcode_start) == 0x3B0);
static_assert(offsetof(ZizCart, exram) == 0x3B8);
static_assert(offsetof(ZizCart, wram_size) == 0x7B8);
static_assert(offsetof(ZizCart, mapper) == 0x7C0);
static_assert(offsetof(ZizCart, mirroring) == 0x7C2);
static_assert(offsetof(ZizCart, late_clocked) == 0x7C5);
static_assert(offsetof(ZizCart, wram) == 0x7C6);
static_assert(offsetof(ZizCart, wram_present) == 0x207C6);
static_assert(offsetof(ZizCart, wram_writable) == 0x207C8);
static_assert(offsetof(ZizCart, shift) == 0x207D0);
static_assert(offsetof(ZizCart, write_cycle) == 0x207D8);
static_assert(offsetof(ZizCart, bank_select) == 0x207E0);
static_assert(offsetof(ZizCart, reg) == 0x207E1);
static_assert(offsetof(ZizCart, mirror_reg) == 0x207E9);
static_assert(offsetof(ZizCart, a12) == 0x207F0);
static_assert(offsetof(ZizCart, a12_low_cycle) == 0x207F8);
static_assert(offsetof(ZizCart, latch) == 0x20800);
static_assert(offsetof(ZizCart, pattern_addr) == 0x20804);
static_assert(offsetof(ZizCart, vrc_chr) == 0x20806);
static_assert(offsetof(ZizCart, irq_latch16) == 0x20816);
static_assert(offsetof(ZizCart, irq_prescaler) == 0x2081A);
static_assert(offsetof(ZizCart, irq_mode) == 0x2081C);
static_assert(offsetof(ZizCart, mmc5) == 0x20820);
static_assert(offsetof(ZizCart, fds) == 0x20890);
static_assert(offsetof(ZizCart, vrc6) == 0x2096C);
static_assert(offsetof(ZizCart, namco) == 0x20980);
static_assert(offsetof(ZizCart, jaleco) == 0x2099A);
static_assert(offsetof(ZizCart, rambo) == 0x209AE);
static_assert(offsetof(ZizCart, fme7) == 0x209CA);
static_assert(offsetof(ZizCart, vrc7) == 0x20A00);

// The single cartridge of the process: the loader fills it, and the nametable handlers read it
// directly.
extern ZizCart hw_cart;

// prg_off flag bits.
constexpr uint32_t kHwPrgWram = 0x80000000u;
// Both flags must be tested before a prg_off entry is used as an offset, since either one puts it
// far beyond the buffers.
constexpr uint32_t kHwPrgOpen = 0x40000000u;

// Makes a copy of the record what a save state stores: clears its memory
// pointers and every padding byte, so that equal machines give equal files.
void hw_cart_clear_padding(ZizCart& record);
