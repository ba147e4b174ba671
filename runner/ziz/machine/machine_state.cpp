// Whole-machine hashes and text dumps: the memories, and the registers of
// the bus, the cartridge, the PPU and the APU.
#include <cinttypes>
#include <cstdio>
#include <initializer_list>

#include "apu/apu.h"
#include "cart/fds.h"
#include "cart/hw_cart.h"
#include "diag/trace.h"
#include "machine/hw_bus.h"
#include "machine/machine.h"
#include "ppu/ppu.h"

namespace {

// Borrowed views of the live memories, not copies. A memory the cartridge lacks keeps a null
// pointer and length 0 from the zero initialisation in regions().
struct Regions {
    const uint8_t* ciram;
    size_t ciram_len;
    const uint8_t* chr_ram;
    size_t chr_len;
    const uint8_t* wram;
    size_t wram_len;
};

Regions regions() {
    Regions r{};
    r.ciram = ppu.ciram;
    r.ciram_len = hw_cart.header.four_screen ? 4096 : 2048;
    if (hw_cart.chr_data && hw_cart.chr_ram_len) {
        r.chr_ram = hw_cart.chr_data + hw_cart.chr_ram_off;
        r.chr_len = hw_cart.chr_ram_len;
    }
    if (hw_cart.wram_present) {
        r.wram = hw_cart.wram;
        r.wram_len = hw_cart.wram_size;
    }
    return r;
}

// The exram bytes a board keeps beside its registers (its row says how
// many: all of it on the MMC5, the sound RAM on the Namco 163).
size_t exram_length() { return hw_cart_exram_state(); }

}  // namespace

uint64_t ziz_mem_state_hash() {
    const Regions r = regions();
    uint64_t h = ziz_mem_hash(hw.cycles, hw.ram, r.ciram, r.ciram_len, ppu.oam, ppu.palette, r.chr_ram, r.chr_len,
                              r.wram, r.wram_len, &hw_frame_index[0][0]);
    // EEPROM bytes are bounded by both the chip's size and its array. These optional memories are
    // mixed in after the common ones, and the order is part of the result: changing it changes the
    // hash of the same state.
    for (const ZizEeprom& e : hw_cart.eeprom)
        for (size_t i = 0; i < e.size && i < sizeof e.data; ++i) h = ziz_trace_mix(h, e.data[i]);
    for (size_t i = 0, n = exram_length(); i < n; ++i) h = ziz_trace_mix(h, hw_cart.exram[i]);
    if (hw_cart_is_disk_system()) h = fds_media_hash(h);
    return h;
}

void ziz_mem_state_dump(FILE* out) {
    const Regions r = regions();
    ziz_mem_dump(out, hw.cycles, hw.ram, r.ciram, r.ciram_len, ppu.oam, ppu.palette, r.chr_ram, r.chr_len, r.wram,
                 r.wram_len, &hw_frame_index[0][0]);
    const size_t n = exram_length();
    for (size_t i = 0; i < n; ++i) {
        // Puts 32 bytes on a line, each line starting with the label. With 33 bytes, index 32
        // opens a second line and, being the last, also ends it; with none, nothing is printed.
        const char* prefix = i == 0 ? "exram " : (i % 32 == 0 ? "\nexram " : " ");
        std::fprintf(out, "%s%02X%s", prefix, hw_cart.exram[i], i + 1 == n ? "\n" : "");
    }
}

uint64_t ziz_hw_state_hash() {
    // Packs the position into separate bit fields: scanline from bit 0, dot from 16, tick from 32
    // and align from 40. Scanline 241, dot 1, tick 4, align 2 gives 0204000100F1 in hex.
    const uint64_t seed = static_cast<uint64_t>(ppu.scanline) | static_cast<uint64_t>(ppu.dot) << 16 |
                          static_cast<uint64_t>(hw.tick) << 32 | static_cast<uint64_t>(hw.align) << 40;
    uint64_t v = hw.cpu_addr;
    // Multiplying by 131 before each addition makes the position of a byte count, so two flags
    // that swap values change the result. hw.cycles is not folded in here, though the dump prints
    // it; ziz_mem_state_hash passes it on instead.
    for (uint8_t b : {hw.cpu_reading, hw.data_bus, hw.internal_bus, hw.data_driven, hw.irq_line}) v = v * 131 + b;
    uint64_t h = ziz_trace_mix(seed, v);
    h = hw_cart_state_hash(h);
    h = ppu_state_hash(h);
    h = apu_state_hash(h);
    return h;
}

void ziz_hw_state_dump(FILE* out) {
    std::fprintf(out,
                 "hw.tick %02X\nhw.align %02X\nhw.cycles %llu\nhw.cpu_addr %04X\nhw.cpu_reading %02X\n"
                 "hw.data_bus %02X\nhw.internal_bus %02X\nhw.data_driven %02X\nhw.irq_line %02X\n",
                 hw.tick, hw.align, static_cast<unsigned long long>(hw.cycles), hw.cpu_addr, hw.cpu_reading,
                 hw.data_bus, hw.internal_bus, hw.data_driven, hw.irq_line);
    hw_cart_state_dump(out);
    ppu_state_dump(out);
    apu_state_dump(out);
}
