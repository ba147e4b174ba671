// Cartridge board framework: the board table, power-on, the CPU and PPU
// dispatch and the banking primitives shared by every board.
#include "cart/hw_cart.h"

#include <cstring>
#include "cart/cart_boards.h"
#include <initializer_list>

#include "machine/hw_bus.h"

ZizCart hw_cart;

// Rows follow the fixed board order of the feature list; boards added later
// are inserted at their place so the first-match search keeps its order.
const ZizMapperRow MAPPERS[] = {
    {9, "MMC2", 0, 0},
    {10, "MMC4", 0, 1},
    {94, "UN1ROM", 0, 0},
    {76, "Namco 109", 0, 0},
    {206, "DxROM", 0, 0},
    {88, "Namco 118 (CHR A16 = PPU A12)", 0, 0},
    {95, "Namco 118 (CHR A15 = CIRAM A10)", 0, 0},
    {154, "Namco 118 (CHR A16 = PPU A12, one-screen)", 0, 0},
    {34, "BNROM / NINA-001", 0, 0},
    {13, "CPROM", 0, 0},
    {0, "NROM", 0, 0},
    {1, "MMC1", 1, 1},
    {155, "MMC1A", 1, 1},
    {2, "UxROM", 0, 0},
    {3, "CNROM", 0, 0},
    {4, "MMC3", 1, 1},
    {118, "TxSROM", 1, 1},
    {119, "TQROM", 1, 0},
    {7, "AxROM", 0, 0},
    {66, "GxROM", 0, 0},
};
const size_t MAPPERS_COUNT = sizeof(MAPPERS) / sizeof(MAPPERS[0]);

static const ZizMapperRow* find_row(uint32_t mapper) {
    for (size_t i = 0; i < MAPPERS_COUNT; ++i)
        if (MAPPERS[i].number == mapper) return &MAPPERS[i];
    return nullptr;
}

bool hw_cart_supports(uint32_t mapper) { return find_row(mapper) != nullptr; }

const char* hw_cart_mapper_name(uint32_t mapper) {
    const ZizMapperRow* row = find_row(mapper);
    return row ? row->name : "unsupported";
}

// ---------------------------------------------------------------------------
// Banking primitives

static uint32_t prg_mask() { return hw_cart.prg_banks4k - 1; }
static uint32_t chr_mask() { return hw_cart.chr_banks1k - 1; }

void map_prg16(int half, uint32_t bank) {
    for (uint32_t i = 0; i < 4; ++i) hw_cart.prg_off[4 * half + i] = ((bank * 4 + i) & prg_mask()) << 12;
}

void map_prg32(uint32_t bank) {
    for (uint32_t i = 0; i < 8; ++i) hw_cart.prg_off[i] = ((bank * 8 + i) & prg_mask()) << 12;
}

void map_chr4(int half, uint32_t bank) {
    for (uint32_t i = 0; i < 4; ++i) hw_cart.chr_off[4 * half + i] = ((bank * 4 + i) & chr_mask()) << 10;
}

void map_chr8(uint32_t bank) {
    for (uint32_t i = 0; i < 8; ++i) hw_cart.chr_off[i] = ((bank * 8 + i) & chr_mask()) << 10;
}

void map_prg8(int quarter, uint32_t bank) {
    for (uint32_t i = 0; i < 2; ++i) hw_cart.prg_off[2 * quarter + i] = ((bank * 2 + i) & prg_mask()) << 12;
}

void map_chr1(int slot, uint32_t bank) { hw_cart.chr_off[slot] = (bank & chr_mask()) << 10; }

void map_chr2(int slot, uint32_t bank) {
    for (uint32_t i = 0; i < 2; ++i) hw_cart.chr_off[slot + i] = ((bank * 2 + i) & chr_mask()) << 10;
}

// PRG slot i shows byte i * 4 KB of the image, wrapped to its size, so a
// 16 KB image appears twice. Without a PRG buffer every slot is unmapped.
void nrom_reset() {
    for (uint32_t i = 0; i < 8; ++i)
        hw_cart.prg_off[i] = hw_cart.prg_banks4k ? ((i & prg_mask()) << 12) : HW_PRG_OPEN;
    map_chr8(0);
}

void cnrom_reset() { nrom_reset(); }

void gxrom_reset() { nrom_reset(); }

void uxrom_reset() {
    map_prg16(0, 0);
    map_prg16(1, (hw_cart.prg_banks4k / 4) - 1);
    map_chr8(0);
}

void axrom_reset() {
    nrom_reset();
    hw_cart.mirroring = 2;
}

// ---------------------------------------------------------------------------
// Power-on

static bool in_list(uint32_t v, std::initializer_list<uint32_t> list) {
    for (uint32_t x : list)
        if (x == v) return true;
    return false;
}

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

    // 4-5. Clock and PPU-address flags.
    const ZizMapperRow* row = find_row(c.mapper);
    c.a12_watch = row ? row->a12_watch : 0;
    c.cpu_clocked = in_list(c.mapper, {5, 16, 18, 19, 21, 24, 26, 40, 48, 64, 65, 67, 69, 73, 85, 153, 157, 158, 159}) ||
                    ((c.mapper == 23 || c.mapper == 25) && h.submapper != 3);

    // 6. Mirroring and window offset.
    c.mirroring = h.vertical ? 1 : 0;
    c.wram_off = 0;

    // 7. Cartridge RAM presence.
    uint8_t present;
    if (h.prg_rom_size != 0) {
        present = c.wram_size != 0;
    } else {
        present = c.mapper == 34 ? (c.chr_banks1k > 8) : (row ? row->ram_default : 0);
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

    // 9. Boards whose save memory is a serial EEPROM.
    if (c.mapper == 16 || c.mapper == 157 || c.mapper == 159) c.wram_present = c.wram_readable = c.wram_writable = 0;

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

    // 12.
    c.late_clocked = c.mapper == 20;

    // 13. The board's own power-on banking.
    switch (c.mapper) {
    case 1:
    case 155:
        mmc1_power_on();
        break;
    case 2:
    case 94:
        uxrom_reset();
        break;
    case 3:
        cnrom_reset();
        break;
    case 7:
        axrom_reset();
        break;
    case 13:
        cprom_power_on();
        break;
    case 66:
        gxrom_reset();
        break;
    case 9:
    case 10:
        mmc2_power_on();
        break;
    case 4:
    case 118:
    case 119:
        mmc3_power_on();
        break;
    case 88:
    case 95:
    case 154:
    case 206:
        namco108_power_on();
        break;
    case 76:
        namco109_power_on();
        break;
    default:
        nrom_reset();
        break;
    }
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

void cart_wram_write(uint16_t addr, uint8_t value) {
    if (!hw_cart.wram_present || !hw_cart.wram_writable || hw_cart.wram_size == 0) return;
    hw_cart.wram[wram_window_index(addr)] = value;
}

uint8_t hw_cart_bus_conflict(uint16_t addr, uint8_t value) {
    uint32_t off = hw_cart.prg_off[(addr >> 12) & 7];
    uint8_t driven;
    if (off & HW_PRG_WRAM)
        driven = hw_cart.wram[(off | (addr & 0xFFFu)) & 0x1FFFFu];
    else if ((off & HW_PRG_OPEN) || !hw_cart.prg_data)
        driven = hw.data_bus;
    else
        driven = hw_cart.prg_data[off | (addr & 0xFFFu)];
    return value & driven;
}

bool hw_cart_cpu_read(uint16_t addr, uint8_t& value) {
    if (addr >= 0x6000 && addr < 0x8000) return wram_window_read(addr, value);
    return false;
}

void hw_cart_cpu_write(uint16_t addr, uint8_t value) {
    const uint16_t m = hw_cart.mapper;
    if (m == 34) {
        bnrom_write(addr, value);
        return;
    }
    if (addr < 0x8000) {
        if (addr >= 0x6000) cart_wram_write(addr, value);
        return;
    }
    if (hw_cart.header.submapper == 2 && (m == 2 || m == 3 || m == 7)) value = hw_cart_bus_conflict(addr, value);
    // Board registers at $8000-$FFFF; boards without any ignore the write.
    switch (m) {
    case 1:
    case 155:
        mmc1_write(addr, value);
        break;
    case 2:
    case 3:
    case 7:
    case 13:
    case 66:
    case 94:
        discrete_write(addr, value);
        break;
    case 4:
    case 118:
    case 119:
        mmc3_write(addr, value);
        break;
    case 9:
    case 10:
        mmc2_write(addr, value);
        break;
    case 76:
        namco109_write(addr, value);
        break;
    case 88:
    case 95:
    case 154:
    case 206:
        namco108_write(addr, value);
        break;
    default:
        break;
    }
}

void hw_cart_cpu_read_snoop(uint16_t addr, uint8_t value) {}


// ---------------------------------------------------------------------------
// PPU side

void hw_cart_mmc2_pattern_seen(uint16_t addr) {
    hw_cart.pattern_pending = 1;
    hw_cart.pattern_addr = addr;
}

void hw_cart_mmc2_rd_low() { mmc2_latch_take(); }

void hw_cart_ppu_data_read() {
    if (hw_cart.mapper == 185 && hw_cart.read_count != 255) ++hw_cart.read_count;
}

// ---------------------------------------------------------------------------
// Queries of the native-code dispatcher

bool hw_prg_is_rom(uint16_t addr) {
    return addr >= 0x8000 && (hw_cart.prg_off[(addr >> 12) & 7] & (HW_PRG_WRAM | HW_PRG_OPEN)) == 0;
}

bool hw_prg_is_stable() {
    if (hw_cart.prg_banks4k <= 64) return true;
    if ((hw_cart.mapper == 1 || hw_cart.mapper == 155) && (hw_cart.ctrl & 0x10))
        return ((hw_cart.chr0 ^ hw_cart.chr1) & 0x10) == 0;
    if (hw_cart.mapper == 153) {
        uint8_t b0 = hw_cart.reg[0] & 1;
        if (b0 != (hw_cart.reg[1] & 1) || b0 != (hw_cart.reg[2] & 1)) return false;
        return b0 == (hw_cart.reg[3] & 1);
    }
    return true;
}
