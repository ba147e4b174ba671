// The MMC5 (mapper 5): four PRG modes with RAM mappable into the ROM area,
// two CHR register sets chosen by what the PPU fetches, 1 KB of ExRAM (extra
// nametable, extended attributes or plain RAM), a fill-mode nametable, a
// vertical split, a line IRQ found by watching the PPU's fetches, a timer
// IRQ, an 8x8 multiplier and its sound (sound_mmc5.cpp).
//
// The chip has no line counter input: it follows the PPU through the reads
// it sees. Three reads of one nametable address in a row are the dummy
// fetches that end a line; three CPU cycles without a PPU read mean the PPU
// stopped rendering.
#include <cstdio>
#include <cstdlib>

#include "cart/cart_boards.h"
#include "cart/hw_cart.h"
#include "machine/hw_bus.h"
#include "ppu/ppu.h"

namespace {

ZizMmc5& mmc5() { return hw_cart.mmc5; }

bool rendering_enabled(uint8_t mask) { return (mask & 0x18) != 0; }

// ---------------------------------------------------------------------------
// PRG

// The slot offset (with its RAM or unmapped flag) of the 8 KB RAM page p.
uint32_t ram_page(uint8_t p) {
    const ZizCart& c = hw_cart;
    const ZizCartHeader& h = c.header;
    if (c.wram_size == 0) return kHwPrgOpen;
    const uint32_t page = (p & 3u) * 8192;
    if (h.prg_ram_size && h.prg_nvram_size) {
        if (p & 4) return kHwPrgWram | (page % h.prg_ram_size);
        return kHwPrgWram | (h.prg_ram_size + page % h.prg_nvram_size);
    }
    switch (c.wram_size) {
        case 32768: return (p & 4) ? kHwPrgOpen : (kHwPrgWram | page);
        case 16384: return kHwPrgWram | ((p >> 2) & 1u) * 8192;
        case 8192: return (p & 4) ? kHwPrgOpen : kHwPrgWram;
        default: return kHwPrgWram | (((p & 0xFu) * 8192) % c.wram_size);
    }
}

// 8 KB at CPU quarter q ($8000 + q * 8 KB) from a register: ROM bank
// (value AND $7F) with bit 7 set (always for a ROM-only slot), else RAM.
void map_quarter(int q, uint8_t reg, bool rom_only = false) {
    if (rom_only || (reg & 0x80)) {
        map_prg8(q, reg & 0x7Fu);
        return;
    }
    const uint32_t off = ram_page(reg);
    hw_cart.prg_off[2 * q] = off;
    hw_cart.prg_off[2 * q + 1] = (off & kHwPrgOpen) ? off : off + 4096;
}

void map_prg() {
    const ZizMmc5& m = mmc5();
    const uint8_t* r = m.prg_regs;  // $5113-$5117
    switch (m.prg_mode) {
        case 0: map_prg32((r[4] >> 2) & 0x1Fu); break;
        case 1:
            map_quarter(0, r[2] & 0xFE);
            map_quarter(1, r[2] | 1);
            map_quarter(2, r[4] & 0xFE, true);
            map_quarter(3, r[4] | 1, true);
            break;
        case 2:
            map_quarter(0, r[2] & 0xFE);
            map_quarter(1, r[2] | 1);
            map_quarter(2, r[3]);
            map_quarter(3, r[4], true);
            break;
        default:
            map_quarter(0, r[1]);
            map_quarter(1, r[2]);
            map_quarter(2, r[3]);
            map_quarter(3, r[4], true);
            break;
    }
}

bool ram_writes_enabled() { return mmc5().ram_protect1 == 2 && mmc5().ram_protect2 == 1; }

// ---------------------------------------------------------------------------
// CHR

// The CHR buffer index of a pattern address.
uint32_t chr_index(uint16_t addr) {
    const ZizCart& c = hw_cart;
    const ZizMmc5& m = mmc5();
    const uint32_t s = (addr >> 10) & 7;
    uint32_t unit;
    if (m.exram_active && m.split_active) {
        unit = m.split_bank * 4u + (s & 3);
    } else if (m.exram_active && m.exram_mode == 1) {
        unit = (uint32_t{m.chr_upper} << 8) | ((m.ext_attr & 0x3Fu) << 2) | (s & 3);
    } else {
        const uint32_t mask = ~0u << (3 - (m.chr_mode & 3));
        const uint32_t low = ~mask & 7;
        bool set_b;
        if (!(m.ppuctrl & 0x20))
            set_b = false;
        else if (m.in_frame && rendering_enabled(m.ppumask))
            set_b = m.exram_active != 0;
        else
            set_b = m.last_set != 0;
        const uint16_t reg = set_b ? m.chr_regs[8 + ((low | s) & 3)] : m.chr_regs[low | s];
        unit = (reg & mask) | (low & s);
    }
    uint32_t index = (addr & 0x3FFu) | ((unit & (c.chr_banks1k - 1)) << 10);
    if (c.chr_is_ram && c.chr_len) index %= c.chr_len;
    return index;
}

// ---------------------------------------------------------------------------
// Fetch tracker

bool trace_on() {
    static const bool on = std::getenv("ZIZ_MMC5_TRACE") != nullptr;
    return on;
}

// The frame state as a rendering-enable write to $2001 leaves it.
void restart_frame() {
    ZizMmc5& m = mmc5();
    m.split_y = m.split_scroll;
    m.irq_pending = 0;
    m.in_frame = 0;
    m.line = 0;
    m.repeats = 0;
    m.last_nt_addr = 0xFFFF;
}

// Every PPU read with the read strobe; only the first of a strobe counts.
void track_fetch(uint16_t addr) {
    ZizMmc5& m = mmc5();
    if (m.fetch_seen) return;
    if (trace_on())
        std::fprintf(stderr, "M5 %04x fetch=%u line=%u frame=%u repeats=%u split=%u y=%u nt=%u\n", addr,
                     m.fetch_index, m.line, m.in_frame, m.repeats, m.split_active, m.split_y, m.split_nt_pos);
    m.fetch_seen = 1;

    // A new line after the dummy fetches of the last one.
    bool started_line = false, ended_frame = false;
    if (m.repeats == 3) {
        started_line = true;
        if (m.in_frame) {
            const uint8_t old = m.line++;
            if (old == 239) {
                ended_frame = true;
                restart_frame();
            } else {
                if (m.line == m.irq_line && m.irq_line != 0) m.irq_pending = 1;
                m.split_y = m.split_y == 239 ? 0 : static_cast<uint8_t>(m.split_y + 1);
            }
        } else {
            m.line = 0;
            m.irq_pending = 0;
            m.in_frame = 1;
            m.split_y = m.split_scroll;
        }
        m.fetch_index = 1;
        m.repeats = 0;
    } else if (m.in_frame) {
        ++m.fetch_index;
    }

    const bool nametable = addr >= 0x2000 && addr < 0x3000;
    if (!nametable)
        m.repeats = 0;
    else if (addr == m.last_nt_addr)
        ++m.repeats;
    else
        m.repeats = 1;
    m.last_nt_addr = addr;
    if (m.repeats == 3) m.fetch_index = 0;

    const bool busy = started_line ? !ended_frame : m.in_frame != 0;
    m.exram_active = (m.fetch_index < 128 || m.fetch_index >= 160) && rendering_enabled(m.ppumask) &&
                     (busy || m.repeats == 3);

    // A tile fetch: its ExRAM byte, and where the split stands.
    if (nametable && (addr & 0x3FF) < 960 && m.exram_active) {
        const unsigned column = m.fetch_index >= 160 ? (m.fetch_index - 160u) / 4 : (m.fetch_index / 4u + 2) & 31;
        m.ext_attr = hw_cart.exram[addr & 0x3FF];
        m.split_active = (m.split_ctrl & 0x80) && m.exram_mode < 2 &&
                         ((column < (m.split_ctrl & 31u)) != ((m.split_ctrl & 0x40) != 0));
        const unsigned next = m.split_y == 239 ? 0 : m.split_y + 1u;
        const unsigned row = ((m.fetch_index > 159 || (m.repeats == 3 && busy)) ? next : m.split_y) >> 3;
        m.split_nt_pos = static_cast<uint16_t>(column + row * 32);
        m.split_tile = hw_cart.exram[(row * 32 + column) & 0x3FF];
    }
}

// ---------------------------------------------------------------------------
// Handlers

void mmc5_power_on() {
    ZizMmc5& m = mmc5();
    m.prg_mode = 3;
    m.exram_mode = 3;
    m.ram_protect1 = 1;
    m.ram_protect2 = 2;
    m.prg_regs[0] = 0;
    m.prg_regs[1] = 0x80;
    m.prg_regs[2] = 0x81;
    m.prg_regs[3] = 0x82;
    m.prg_regs[4] = 0xFF;
    m.pin_dir = 0xC0;
    m.pcm_value = 0xFF;
    m.last_nt_addr = 0xFFFF;
    map_prg();
    map_chr8(0);
}

void write_ppu_register(uint16_t addr, uint8_t value) {
    ZizMmc5& m = mmc5();
    if ((addr & 7) == 0) {
        m.ppuctrl = value;
    } else if ((addr & 7) == 1) {
        if (rendering_enabled(value) && !rendering_enabled(m.ppumask)) restart_frame();
        if (!rendering_enabled(value)) m.exram_active = m.split_active = 0;
        m.ppumask = value;
    }
}

void write_chr_reg(unsigned r, uint8_t value) {
    ZizMmc5& m = mmc5();
    const uint32_t bank = ((uint32_t{m.chr_upper} << 8) | value) << (3 - (m.chr_mode & 3));
    m.chr_regs[r] = static_cast<uint16_t>((bank & 0x3FF) | (value & 1u));
    m.last_set = r >= 8;
}

void write_register(uint16_t addr, uint8_t value) {
    ZizMmc5& m = mmc5();
    if (addr >= 0x5000 && addr <= 0x5015) {
        mmc5_sound_write(addr, value);
        return;
    }
    if (addr >= 0x5120 && addr <= 0x512B) {
        write_chr_reg(addr - 0x5120u, value);
        return;
    }
    if (addr >= 0x5113 && addr <= 0x5117) {
        m.prg_regs[addr - 0x5113] = value;
        map_prg();
        return;
    }
    switch (addr) {
        case 0x5100: m.prg_mode = value & 3; map_prg(); break;
        case 0x5101: m.chr_mode = value & 3; break;
        case 0x5102: m.ram_protect1 = value & 3; break;
        case 0x5103: m.ram_protect2 = value & 3; break;
        case 0x5104: m.exram_mode = value & 3; break;
        case 0x5105: m.nt_map = value; break;
        case 0x5106: m.fill_tile = value; break;
        case 0x5107: m.fill_attr = value & 3; break;
        case 0x5130: m.chr_upper = value & 3; break;
        case 0x5200: m.split_ctrl = value; break;
        case 0x5201:
            m.split_scroll = value;
            if (!m.in_frame) m.split_y = value;
            break;
        case 0x5202: m.split_bank = value; break;
        case 0x5203: m.irq_line = value; break;
        case 0x5204: m.irq_enable = value >> 7; break;
        case 0x5205: m.mul_a = value; break;
        case 0x5206: m.mul_b = value; break;
        case 0x5207: m.pin_dir = value; break;
        case 0x5208: m.pin_data = value; break;
        case 0x5209:
            m.timer = static_cast<uint16_t>((m.timer & 0xFF00) | value);
            m.timer_running = m.timer != 0;
            m.timer_ack_cycle = hw.cycles + 1;
            break;
        case 0x520A:
            m.timer = static_cast<uint16_t>((m.timer & 0x00FF) | value << 8);
            m.timer_ack_cycle = hw.cycles + 1;
            break;
        default: break;
    }
}

// A RAM byte at `within` of the RAM that a slot or page offset maps, when
// writes reach it.
void ram_write(uint32_t off, uint32_t within, uint8_t value) {
    if (!(off & kHwPrgWram) || (off & kHwPrgOpen) || !ram_writes_enabled()) return;
    hw_cart.wram[((off & ~kHwPrgWram) + within) & 0x1FFFFu] = value;
}

// Every CPU write below $8000 (the chip sees the PPU's registers too).
void mmc5_write_low(uint16_t addr, uint8_t value) {
    ZizMmc5& m = mmc5();
    if (addr >= 0x2000 && addr < 0x4000) {
        write_ppu_register(addr, value);
    } else if (addr >= 0x5C00 && addr < 0x6000) {
        if (m.exram_mode < 2)
            hw_cart.exram[addr & 0x3FF] = m.in_frame ? value : 0;
        else if (m.exram_mode == 2)
            hw_cart.exram[addr & 0x3FF] = value;
    } else if (addr >= 0x6000) {
        ram_write(ram_page(m.prg_regs[0]), addr & 0x1FFFu, value);
    } else if (addr >= 0x5000) {
        write_register(addr, value);
    }
}

void mmc5_write_high(uint16_t addr, uint8_t value) {
    ram_write(hw_cart.prg_off[(addr >> 12) & 7], addr & 0xFFFu, value);
}

bool mmc5_cpu_read(uint16_t addr, uint8_t& value) {
    ZizMmc5& m = mmc5();
    if (addr >= 0x6000) {
        const uint32_t off = ram_page(m.prg_regs[0]);
        if (off & kHwPrgOpen) return false;
        value = hw_cart.wram[((off & ~kHwPrgWram) + (addr & 0x1FFFu)) & 0x1FFFFu];
        return true;
    }
    if (addr >= 0x5C00) {
        if (m.exram_mode < 2) return false;
        value = hw_cart.exram[addr & 0x3FF];
        return true;
    }
    if (mmc5_sound_read(addr, value)) return true;
    const unsigned product = unsigned{m.mul_a} * m.mul_b;
    switch (addr) {
        case 0x5204:
            value = static_cast<uint8_t>((m.irq_pending << 7) | (m.in_frame << 6));
            m.irq_pending = 0;
            return true;
        case 0x5205: value = static_cast<uint8_t>(product); return true;
        case 0x5206: value = static_cast<uint8_t>(product >> 8); return true;
        case 0x5208: value = static_cast<uint8_t>((value & 0x3F) | (m.pin_data & ~m.pin_dir & 0xC0)); return true;
        case 0x5209:
            value = static_cast<uint8_t>(m.timer_irq << 7);
            m.timer_irq = 0;
            return true;
        default: return false;
    }
}

void mmc5_read_snoop(uint16_t addr, uint8_t value) {
    if (addr == 0xFFFA || addr == 0xFFFB) {
        // The fetches the PPU still owes come before the restart, and how
        // far it may lag is worked out again from the new state.
        hw_ppu_sync();
        hw_sched_invalidate();
        restart_frame();
    }
    mmc5_pcm_read_snoop(addr, value);
}

// Whether the PPU read anything in the CPU cycle now starting.
void mmc5_ppu_sample() {
    ZizMmc5& m = mmc5();
    if (ppu.rd) {
        m.idle_cycles = 0;
    } else if (m.idle_cycles < 3 && ++m.idle_cycles == 3) {
        // The PPU stopped reading: out of the frame.
        m.split_active = m.exram_active = 0;
        m.repeats = 0;
        m.in_frame = 0;
        m.last_nt_addr = 0xFFFF;
        m.split_y = m.split_scroll;
    }
}

// The line starts that cannot change the IRQ output. With the IRQ pending
// the next one may clear it (a new frame). Otherwise the counter reaches
// the IRQ line no sooner than counting up from where it stands, or, after
// a new frame (which takes a line start of its own), from 0.
uint32_t mmc5_line_starts_before_irq() {
    const ZizMmc5& m = mmc5();
    if (!m.irq_enable || (!m.irq_pending && m.irq_line == 0)) return UINT32_MAX;
    if (m.irq_pending) return 0;
    const uint32_t counting = m.in_frame && m.line < m.irq_line ? uint32_t{m.irq_line} - m.line : UINT32_MAX;
    const uint32_t restarting = uint32_t{m.irq_line} + 1;
    return (counting < restarting ? counting : restarting) - 1;
}

void mmc5_cpu_clock() {
    ZizMmc5& m = mmc5();
    if (m.timer_running && hw.cycles != m.timer_ack_cycle && --m.timer == 0) {
        m.timer_running = 0;
        m.timer_irq = 1;
    }
    mmc5_sound_step();
}

bool mmc5_irq() {
    const ZizMmc5& m = mmc5();
    if ((m.irq_enable && m.irq_pending) || m.timer_irq) return true;
    return m.pcm_irq && (m.pcm_ctrl & 0x80);
}

uint8_t mmc5_chr_read(uint16_t addr) {
    track_fetch(addr);
    return hw_cart.chr_data ? hw_cart.chr_data[chr_index(addr)] : 0;
}

// The end of a read strobe: the next read counts again.
void mmc5_strobe_end() { mmc5().fetch_seen = 0; }

// The source of a nametable quarter: 0 and 1 CIRAM pages, 2 ExRAM, 3 fill.
unsigned nt_source(uint16_t addr) { return (mmc5().nt_map >> (2 * ((addr >> 10) & 3))) & 3; }

uint16_t mmc5_nt_a10(uint16_t vbus) { return (nt_source(vbus) & 1) ? 0x400 : 0; }

bool mmc5_nt_read(uint16_t addr, bool reading, uint8_t& value) {
    if (!reading) return true;
    track_fetch(addr);
    const ZizMmc5& m = mmc5();
    const bool attribute = (addr & 0x3FF) >= 0x3C0;
    if (m.exram_active && m.split_active) {
        const unsigned pos = m.split_nt_pos;
        if (attribute) {
            const uint8_t a = hw_cart.exram[(960 + (pos >> 7) * 8 + ((pos >> 2) & 7)) & 0x3FF];
            value = static_cast<uint8_t>(0x55 * ((a >> ((pos & 2) | ((pos >> 4) & 4))) & 3));
        } else {
            value = m.split_tile;
        }
        return true;
    }
    if (m.exram_active && m.exram_mode == 1 && attribute) {
        value = static_cast<uint8_t>(0x55 * (m.ext_attr >> 6));
        return true;
    }
    switch (nt_source(addr)) {
        case 2: value = m.exram_mode >= 2 ? 0 : hw_cart.exram[addr & 0x3FF]; return true;
        case 3: value = attribute ? static_cast<uint8_t>(0x55 * m.fill_attr) : m.fill_tile; return true;
        default: return false;
    }
}

bool mmc5_nt_write(uint16_t addr, uint8_t value) {
    switch (nt_source(addr)) {
        case 2:
            if (mmc5().exram_mode < 2) hw_cart.exram[addr & 0x3FF] = value;
            return true;
        case 3: return true;
        default: return false;
    }
}

// Battery slot 0 with the ExRAM behind the usual parts when it is kept.
int mmc5_save_slot(int slot, ZizCartPart out[3]) {
    int n = cart_standard_save_slot(slot, out);
    const ZizCartHeader& h = hw_cart.header;
    if (n && (h.battery || h.prg_nvram_size)) out[n++] = {hw_cart.exram, sizeof hw_cart.exram};
    return n;
}

}  // namespace

const ZizBoard kBoardMmc5{
    .number = 5,
    .name = "MMC5",
    .ram_default = 1,
    .caps = kBoardLowWrites | kBoardFollowsPpu,
    .exram_state = 1024,
    .power_on = mmc5_power_on,
    .write_high = mmc5_write_high,
    .write_low = mmc5_write_low,
    .cpu_read = mmc5_cpu_read,
    .read_snoop = mmc5_read_snoop,
    .cpu_clock = mmc5_cpu_clock,
    .ppu_sample = mmc5_ppu_sample,
    .line_starts_before_irq = mmc5_line_starts_before_irq,
    .irq = mmc5_irq,
    .chr_read = mmc5_chr_read,
    .chr_index = chr_index,
    .fetch_latch = mmc5_strobe_end,
    .nt_a10 = mmc5_nt_a10,
    .nt_read = mmc5_nt_read,
    .nt_write = mmc5_nt_write,
    .audio_level = mmc5_sound_level,
    .save_slot = mmc5_save_slot,
    .hash = cart_hash_mmc5,
};
