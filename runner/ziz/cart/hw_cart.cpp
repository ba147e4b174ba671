// Cartridge board framework: power-on, the CPU and PPU entry points that
// call the bound board's handlers, and the banking primitives shared by
// every board.
#include "cart/hw_cart.h"

#include <bit>
#include <cstring>

#include "cart/cart_boards.h"
#include "machine/hw_bus.h"

ZizCart hw_cart;

bool hw_cart_supports(uint32_t mapper) { return hw_cart_board_row(mapper) != nullptr; }

const char* hw_cart_mapper_name(uint32_t mapper) {
    const ZizBoard* row = hw_cart_board_row(mapper);
    return row ? row->name : "unsupported";
}

// ---------------------------------------------------------------------------
// Banking primitives

static uint32_t chr_mask() { return hw_cart.chr_banks1k - 1; }

// The image's 4 KB bank that a bank number (in 4 KB units) selects. A PRG
// ROM whose size is not a power of two acts as the power-of-two chips it is
// made of, the largest first, each smaller one repeated over the space above
// the ones before it: banks inside the image stay themselves, and the top
// bank of the space, a board's "last bank", is the image's last bank.
static uint32_t prg_bank4(uint32_t bank) {
    const ZizCart& c = hw_cart;
    uint32_t b = bank & (c.prg_banks4k - 1);
    uint32_t n = (c.prg_len + 4095) / 4096;  // banks the image has
    if (b < n || n == 0) return b;  // no PRG at all (a bare record): nothing to fold
    uint32_t base = 0;
    while (b >= n) {  // n is never a power of two here, and not 0
        const uint32_t chip = std::bit_floor(n);
        base += chip;
        b -= chip;
        n -= chip;
        b &= std::bit_ceil(n) - 1;
    }
    return base + b;
}

void map_prg16(int half, uint32_t bank) {
    for (uint32_t i = 0; i < 4; ++i) hw_cart.prg_off[4 * half + i] = prg_bank4(bank * 4 + i) << 12;
}

void map_prg32(uint32_t bank) {
    for (uint32_t i = 0; i < 8; ++i) hw_cart.prg_off[i] = prg_bank4(bank * 8 + i) << 12;
}

void map_chr4(int half, uint32_t bank) {
    for (uint32_t i = 0; i < 4; ++i) hw_cart.chr_off[4 * half + i] = ((bank * 4 + i) & chr_mask()) << 10;
}

void map_chr8(uint32_t bank) {
    for (uint32_t i = 0; i < 8; ++i) hw_cart.chr_off[i] = ((bank * 8 + i) & chr_mask()) << 10;
}

void map_prg8(int quarter, uint32_t bank) {
    for (uint32_t i = 0; i < 2; ++i) hw_cart.prg_off[2 * quarter + i] = prg_bank4(bank * 2 + i) << 12;
}

void map_chr1(int slot, uint32_t bank) { hw_cart.chr_off[slot] = (bank & chr_mask()) << 10; }

void map_chr2(int slot, uint32_t bank) {
    for (uint32_t i = 0; i < 2; ++i) hw_cart.chr_off[slot + i] = ((bank * 2 + i) & chr_mask()) << 10;
}

// PRG slot i shows byte i * 4 KB of the image, wrapped to its size, so a
// 16 KB image appears twice. Without a PRG buffer every slot is unmapped.
void nrom_reset() {
    for (uint32_t i = 0; i < 8; ++i)
        hw_cart.prg_off[i] = hw_cart.prg_banks4k ? (prg_bank4(i) << 12) : kHwPrgOpen;
    map_chr8(0);
}

void cnrom_reset() { nrom_reset(); }

void gxrom_reset() { nrom_reset(); }

void uxrom_reset() {
    map_prg16(0, 0);
    map_prg16(1, last_prg16());
    map_chr8(0);
}

void axrom_reset() {
    nrom_reset();
    hw_cart.mirroring = 2;
}

// ---------------------------------------------------------------------------
// Power-on

static void eeprom_lines_reset(ZizEeprom& e) {
    e.scl = 1;
    e.sda = 1;
    e.out = 0;
    e.state = 0;
    e.next = 0;
    e.bits = 0;
    e.shift = 0;
    e.address = 0;
    std::memset(e.pending, 0, sizeof e.pending);
    e.pending_mask = 0;
    e.pending_base = 0;
    e.ack_phase = 0;
    e.commit_cycle = 0;
}

void hw_cart_power_on() {
    ZizCart& c = hw_cart;
    const ZizCartHeader& h = c.header;

    // 1. Board registers: the whole tail of the record.
    std::memset(&c.shift, 0, sizeof(ZizCart) - offsetof(ZizCart, shift));

    // 2. Volatile board RAM.
    if (!h.battery && h.prg_nvram_size == 0) std::memset(c.exram, 0, sizeof c.exram);

    // 3. Banking.
    std::memset(c.prg_off, 0, sizeof c.prg_off);
    std::memset(c.chr_off, 0, sizeof c.chr_off);
    std::memset(c.chr_writable, c.chr_is_ram, sizeof c.chr_writable);
    c.chr_ciram_mask = 0;

    // 4-5 (and 12). The board's row: its handlers, capability bits and the
    // clock and PPU-address flags.
    hw_cart_bind_board();
    const ZizBoard& row = *hw_board.row;

    // 6. Mirroring and window offset.
    c.mirroring = h.vertical ? 1 : 0;
    c.wram_off = 0;

    // 7. Cartridge RAM presence.
    uint8_t present;
    if (h.prg_rom_size != 0) {
        present = c.wram_size != 0;
    } else {
        present = row.ram_default;
        c.wram_size = present ? 8192 : 0;
    }
    c.wram_present = c.wram_readable = c.wram_writable = present;

    // 8. Volatile cartridge RAM; the battery-backed part behind it survives.
    if (h.prg_nvram_size != 0) {
        size_t n = h.prg_ram_size < sizeof c.wram ? h.prg_ram_size : sizeof c.wram;
        std::memset(c.wram, 0, n);
    } else {
        std::memset(c.wram, 0, sizeof c.wram);
    }

    // 10. EEPROM lines and the bar stream.
    eeprom_lines_reset(c.eeprom[0]);
    eeprom_lines_reset(c.eeprom[1]);
    std::memset(c.barcode_bits, 0, sizeof c.barcode_bits);
    c.barcode_count = 0;
    c.barcode_cycles = 0;
    c.barcode_start = 0;

    // 11. 5B sound registers; the noise shift register starts at 1.
    std::memset(c.fme7.s5b_regs, 0, sizeof c.fme7.s5b_regs);
    c.fme7.noise_shift[0] = 1;
    c.fme7.noise_shift[1] = 0;
    c.fme7.noise_shift[2] = 0;
    c.fme7.noise_shift[3] = 0;

    // The FM core exists only while its board is powered on.
    vrc7_sound_drop();

    // 13. The board's own power-on state and banking (boards whose save
    // memory is a serial EEPROM also turn the RAM window off here).
    if (row.power_on)
        row.power_on();
    else
        nrom_reset();

    // The RAM window of a row whose variants differ there, now that the
    // image's memory sizes are final.
    if (row.ram_window_plain && row.ram_window_plain()) hw_board.caps |= kBoardRamWindowPlain;
}

// ---------------------------------------------------------------------------
// CPU side

static inline uint32_t wram_window_index(uint16_t addr) {
    return (((addr & 0x1FFFu) + hw_cart.wram_off) % hw_cart.wram_size) & 0x1FFFFu;
}

// Default $6000-$7FFF rule.
static inline bool wram_window_read(uint16_t addr, uint8_t& value) {
    if (!hw_cart.wram_present || !hw_cart.wram_readable || hw_cart.wram_size == 0) return false;
    value = hw_cart.wram[wram_window_index(addr)];
    return true;
}

bool cart_wram_read(uint16_t addr, uint8_t& value) { return wram_window_read(addr, value); }

void cart_wram_write(uint16_t addr, uint8_t value) {
    if (!hw_cart.wram_present || !hw_cart.wram_writable || hw_cart.wram_size == 0) return;
    hw_cart.wram[wram_window_index(addr)] = value;
}

uint8_t hw_cart_bus_conflict(uint16_t addr, uint8_t value) {
    uint32_t off = hw_cart.prg_off[(addr >> 12) & 7];
    uint8_t driven;
    if (off & kHwPrgWram)
        driven = hw_cart.wram[(off | (addr & 0xFFFu)) & 0x1FFFFu];
    else if ((off & kHwPrgOpen) || !hw_cart.prg_data)
        driven = hw.data_bus;
    else
        driven = hw_cart.prg_data[off | (addr & 0xFFFu)];
    return value & driven;
}

bool hw_cart_cpu_read(uint16_t addr, uint8_t& value) {
    if (auto read = hw_board.row->cpu_read) return read(addr, value);
    if (addr >= 0x6000 && addr < 0x8000) return wram_window_read(addr, value);
    return false;
}

void hw_cart_cpu_write(uint16_t addr, uint8_t value) {
    const ZizBoard& row = *hw_board.row;
    if (addr >= 0x8000) {
        if (row.write_high) row.write_high(addr, value);
    } else if (row.write_low) {
        row.write_low(addr, value);
    } else if (addr >= 0x6000) {
        cart_wram_write(addr, value);
    }
}

void hw_cart_read_snoop_board(uint16_t addr, uint8_t value) { hw_board.row->read_snoop(addr, value); }

// ---------------------------------------------------------------------------
// PPU side

// Pattern reads of boards that change them, or whose fetch latches they arm.
uint8_t hw_cart_chr_read_board(uint16_t addr) {
    ZizCart& c = hw_cart;
    if (hw_board.caps & kBoardPatternReads) return hw_board.row->chr_read(addr);
    if (!c.pattern_pending) {
        c.pattern_pending = 1;
        c.pattern_addr = addr;
    }
    return hw_cart_chr_banked(addr);
}

uint32_t hw_cart_chr_index(uint16_t addr) {
    if (hw_board.caps & kBoardChrIndex) return hw_board.row->chr_index(addr);
    return hw_cart.chr_off[(addr >> 10) & 7] | (addr & 0x3FFu);
}

void hw_cart_ppu_data_read() {
    if (auto hook = hw_board.row->ppu_data_read) hook();
}

uint16_t hw_cart_nt_a10(uint16_t vbus) {
    if (auto page = hw_board.row->nt_a10) return page(vbus);
    return cart_mirroring_nt_a10(vbus);
}

bool hw_cart_a12_may_run_late() {
    auto late = hw_board.row->a12_may_run_late;
    return late && late();
}

uint32_t hw_cart_a12_clocks_before_irq() {
    auto clocks = hw_board.row->a12_clocks_before_irq;
    return clocks ? clocks() : UINT32_MAX;
}

// ---------------------------------------------------------------------------
// Queries of the native-code dispatcher

bool hw_prg_is_rom(uint16_t addr) {
    return addr >= 0x8000 && (hw_cart.prg_off[(addr >> 12) & 7] & (kHwPrgWram | kHwPrgOpen)) == 0;
}

bool hw_prg_is_stable() {
    if (hw_cart.prg_banks4k <= 64) return true;
    auto stable = hw_board.row->prg_is_stable;
    return !stable || stable();
}

// ---------------------------------------------------------------------------
// Battery slots

int cart_standard_save_slot(int slot, ZizCartPart out[3]) {
    ZizCart& c = hw_cart;
    const ZizCartHeader& h = c.header;
    if (slot != 0) return 0;
    const size_t prg_nv = h.prg_nvram_size <= sizeof c.wram - h.prg_ram_size ? h.prg_nvram_size : 0;
    out[0] = {c.wram + h.prg_ram_size, prg_nv};
    out[1] = {nullptr, 0};
    if (c.chr_data && h.chr_nvram_size) out[1] = {c.chr_data + c.chr_ram_off + h.chr_ram_size, h.chr_nvram_size};
    return 2;
}

int hw_cart_save_slot(int slot, ZizCartPart out[3]) {
    if (auto own = hw_board.row->save_slot) return own(slot, out);
    return cart_standard_save_slot(slot, out);
}
