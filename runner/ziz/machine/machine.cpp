/*
 * Brings the whole machine to its power-on state and then gives the host access to it: battery
 * images, live memory, controller input, audio and the picture. The parts keep their state in
 * global records, so the memory pointers handed out lead into the running machine, not to copies.
 * The ARGB picture differs: it is converted on request into one static buffer, which the next
 * conversion overwrites.
 */
#include "machine/machine.h"

#include <cstring>

#include "apu/apu.h"
#include "cart/hw_cart.h"
#include "diag/ring.h"
#include "machine/hw_bus.h"
#include "ppu/palette.h"
#include "ppu/ppu.h"

int32_t ziz_ram_init = 0;

namespace {

bool s_palette_built = false;
uint32_t s_frame_argb[256 * 240];

}  // namespace

// The order matters: hw_power_on clears the bus record, so RAM is filled after it, and the
// cartridge, PPU and APU are reset before the closing tick-0 work steps them.
void ziz_power_on(int align) {
    if (!s_palette_built) {
        hw_palette_init();
        s_palette_built = true;
    }
    hw_power_on(static_cast<uint8_t>(align & 3));
    ziz_ring_reset();
    for (unsigned a = 0; a < sizeof hw.ram; ++a) {
        if (ziz_ram_init == 1) {
            hw.ram[a] = 0x00;
        } else if (ziz_ram_init == 2) {
            hw.ram[a] = 0xFF;
        } else {
            // Compares address bits 1 and 4: bytes 0-1 get F0 and 2-3 get 0F, while from 16 on the
            // two swap, so the pattern repeats every 32 bytes.
            hw.ram[a] = ((a >> 1) & 1) == ((a >> 4) & 1) ? 0xF0 : 0x0F;
        }
    }
    hw_cart_power_on();
    ppu_power_on();
    apu_power_on();
    hw_frame_done = 0;
    hw_dma_stalls = 0;
    // The first cycle's tick-0 work: no full dot and no board clock here.
    if (hw.align == 2) ppu_half_dot();
    apu_cycle();
    // Tick 0 has just been done by hand, so the clock goes on at tick 1; with 0 here that tick
    // would run again.
    hw.tick = 1;
}

size_t ziz_nvram_size(int slot) {
    ZizCartPart parts[3];
    size_t total = 0;
    for (int i = 0, n = hw_cart_save_slot(slot, parts); i < n; ++i) total += parts[i].size;
    return total;
}

// The size must match the slot's total exactly, and a null buffer passes only when that total is
// zero. Parts are packed back to back in hw_cart_save_slot's order, which ziz_nvram_import relies
// on.
bool ziz_nvram_export(int slot, uint8_t* dst, size_t size) {
    if (size != ziz_nvram_size(slot) || (!dst && size)) return false;
    ZizCartPart parts[3];
    for (int i = 0, n = hw_cart_save_slot(slot, parts); i < n; ++i) {
        if (parts[i].size) std::memcpy(dst, parts[i].data, parts[i].size);
        // An EEPROM page still in its write cycle is saved as the chip
        // holds it once the cycle ends; the live chip is left as it is.
        for (const ZizEeprom& e : hw_cart.eeprom) {
            // The part is matched to its chip by data pointer. With pending_base 8 and binary mask
            // 0101, bytes 8 and 10 of the exported part are replaced.
            if (parts[i].data != e.data || e.commit_cycle == 0) continue;
            for (unsigned b = 0; b < 4; ++b)
                if ((e.pending_mask & (1u << b)) && e.pending_base + b < parts[i].size)
                    dst[e.pending_base + b] = e.pending[b];
        }
        dst += parts[i].size;
    }
    return true;
}

bool ziz_nvram_import(int slot, const uint8_t* src, size_t size) {
    if (size != ziz_nvram_size(slot) || (!src && size)) return false;
    ZizCartPart parts[3];
    for (int i = 0, n = hw_cart_save_slot(slot, parts); i < n; ++i) {
        if (parts[i].size) std::memcpy(parts[i].data, src, parts[i].size);
        src += parts[i].size;
    }
    return true;
}

// 32-bit FNV-1a, wrapping modulo 2^32; with no PRG data the result is the starting value.
uint32_t ziz_prg_hash() {
    uint32_t h = 0x811C9DC5u;
    for (uint32_t i = 0; i < hw_cart.prg_len; ++i) h = (h ^ hw_cart.prg_data[i]) * 16777619u;
    return h;
}

const char* ziz_hw_name() { return "zovozaviv"; }

uint8_t* ziz_cpu_ram() { return hw.ram; }

uint8_t* ziz_cart_ram(size_t* size) {
    if (!hw_cart.wram_present) {
        if (size) *size = 0;
        return nullptr;
    }
    if (size) *size = hw_cart.wram_size;
    return hw_cart.wram;
}

uint8_t* ziz_chr_ram(size_t* size) {
    if (!hw_cart.chr_data || !hw_cart.chr_ram_len) {
        if (size) *size = 0;
        return nullptr;
    }
    if (size) *size = hw_cart.chr_ram_len;
    return hw_cart.chr_data + hw_cart.chr_ram_off;
}

uint8_t* ziz_ppu_ciram(size_t* size) {
    if (size) *size = hw_cart.header.four_screen ? 4096 : 2048;
    return ppu.ciram;
}

uint8_t* ziz_ppu_palette() { return ppu.palette; }

uint8_t* ziz_ppu_oam() { return ppu.oam; }

bool ziz_debug_peek(uint16_t addr, uint8_t* out) {
    if (addr < 0x2000) {
        *out = hw.ram[addr & 0x7FF];
        return true;
    }
    if (addr >= 0x8000) {
        // Bits 12-14 pick one of eight 4 KB windows: 9ABC uses window 1, offset ABC.
        const uint32_t off = hw_cart.prg_off[(addr >> 12) & 7];
        if (off & kHwPrgOpen) return false;
        if (off & kHwPrgWram) {
            *out = hw_cart.wram[(off | (addr & 0xFFFu)) & 0x1FFFFu];
        } else {
            if (!hw_cart.prg_data) return false;
            *out = hw_cart.prg_data[off | (addr & 0xFFFu)];
        }
        return true;
    }
    if (addr >= 0x6000 && hw_cart.wram_present && hw_cart.wram_size) {
        if (hw_cart_is_disk_system()) {
            *out = hw_cart.wram[addr - 0x6000];
        } else {
            *out = hw_cart.wram[((addr & 0x1FFFu) + hw_cart.wram_off) % hw_cart.wram_size];
        }
        return true;
    }
    // Addresses 2000-5FFF always end here, with *out left untouched.
    return false;
}

void ziz_set_controller(int port, uint8_t buttons) { hw_set_controller(port & 1, buttons); }

uint64_t ziz_cycle_count() { return hw.cycles; }

const uint16_t* ziz_frame_index() { return &hw_frame_index[0][0]; }

const uint32_t* ziz_frame_argb() {
    const uint16_t* index = &hw_frame_index[0][0];
    for (size_t i = 0; i < 256 * 240; ++i) s_frame_argb[i] = hw_palette_argb[index[i] & 0x1FF];
    return s_frame_argb;
}

bool ziz_audio_enable(int rate) {
    apu_audio_enable(rate > 0, rate);
    return rate > 0;
}

int ziz_audio_read(int16_t* out, int max) { return apu_audio_read(out, max); }

void ziz_set_console(int model) { apu_set_console(model); }

int ziz_console() { return apu_console(); }

const char* ziz_console_name(int model) {
    switch (model) {
        case 1: return "nes";
        case 2: return "famicom";
        default: return "default";
    }
}
