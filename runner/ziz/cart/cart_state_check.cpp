// The check a cartridge record from a save state passes before it replaces
// the live one: it is restored raw, so its offsets index the live memories
// and its counters drive the board's clocks.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "cart/hw_cart.h"

bool hw_cart_state_valid(const ZizCart& c) {
    const ZizCart& live = hw_cart;
    // The same cartridge: sizes, board and the flags power-on derives from it.
    if (c.prg_len != live.prg_len || c.prg_banks4k != live.prg_banks4k || c.chr_len != live.chr_len ||
        c.chr_banks1k != live.chr_banks1k || c.chr_is_ram != live.chr_is_ram || c.chr_ram_off != live.chr_ram_off ||
        c.chr_ram_len != live.chr_ram_len || c.mapper != live.mapper || c.wram_size != live.wram_size ||
        c.wram_present != live.wram_present || c.header.header_len != live.header.header_len ||
        std::memcmp(&c.header, &live.header, offsetof(ZizCartHeader, pad0)) != 0 || c.a12_watch != live.a12_watch ||
        c.cpu_clocked != live.cpu_clocked || c.late_clocked != live.late_clocked ||
        c.eeprom[0].size != live.eeprom[0].size || c.eeprom[1].size != live.eeprom[1].size)
        return false;
    const uint64_t prg_bytes = static_cast<uint64_t>(live.prg_banks4k) * 4096u;
    for (uint32_t off : c.prg_off) {
        if (off & (kHwPrgWram | kHwPrgOpen)) continue;  // masked into the record, or open bus
        if (!live.prg_data || (static_cast<uint64_t>(off) | 0xFFFu) >= prg_bytes) return false;
    }
    // The CHR buffer: the rounded ROM (or RAM), and a ROM board's CHR-RAM
    // behind it.
    const uint64_t chr_bytes = std::max(static_cast<uint64_t>(live.chr_banks1k) * 1024u,
                                        static_cast<uint64_t>(live.chr_ram_off) + live.chr_ram_len);
    for (uint32_t off : c.chr_off)
        if ((static_cast<uint64_t>(off) | 0x3FFu) >= chr_bytes) return false;
    for (uint8_t w : c.chr_writable)
        if (w > 1) return false;
    if (c.mirroring > 3 || c.wram_readable > 1 || c.wram_writable > 1) return false;
    // The MMC1's serial port takes five writes.
    if ((c.mapper == 1 || c.mapper == 155) && c.shift_count > 4) return false;
    // The 5B's envelope level picks one of its 32 amplitudes (the block
    // stays zero on every other board).
    if (c.fme7.env_level > 31) return false;
    return true;
}
