// The cartridge's part of the machine's hardware hash and text dump: the
// values every board has, then the board's own (its row's hash and dump,
// made of the pieces below). The order and width of every value is part of
// the format. Also the copy of the record a save state stores.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "cart/cart_boards.h"
#include "cart/hw_cart.h"
#include "diag/trace.h"

// ---------------------------------------------------------------------------
// Hash pieces

void cart_hash_pattern_latch(ZizCartHash& p) {
    p.add(hw_cart.pattern_pending);
    p.add(hw_cart.pattern_addr);
}

// The VRC fields, which other boards use too (the Bandai counter, the Taito
// X1 RAM enable codes).
void cart_hash_vrc(ZizCartHash& p) {
    const ZizCart& c = hw_cart;
    for (uint16_t v : c.vrc_chr) p.add(v);
    p.add(c.irq_latch16);
    p.add(c.irq_counter16);
    // The prescaler is signed, so it is widened through int64_t first: -1 enters the hash as 64
    // one bits, whatever the width of the field.
    p.add(static_cast<uint64_t>(static_cast<int64_t>(c.irq_prescaler)));
    p.add(c.irq_mode);
    p.add(c.write_cycle);
}

// The shared VRC values go in first and the sound channels after them; cart_dump_vrc6 prints the
// two groups the other way round.
void cart_hash_vrc6(ZizCartHash& p) {
    const ZizCart& c = hw_cart;
    cart_hash_vrc(p);
    for (int ch = 0; ch < 3; ++ch) {
        // The registers lie flat, three to a channel: channel 1 takes entries 3, 4 and 5, followed
        // by its own timer and step before channel 2 starts.
        for (int r = 0; r < 3; ++r) p.add(c.vrc6.regs[ch * 3 + r]);
        p.add(c.vrc6.timers[ch]);
        p.add(c.vrc6.steps[ch]);
    }
    p.add(c.vrc6.control);
    p.add(c.vrc6.accumulator);
}

// Added field by field, which keeps the block's two pads out of the hash.
void cart_hash_vrc7(ZizCartHash& p) {
    const ZizCart& c = hw_cart;
    cart_hash_vrc(p);
    p.add(c.vrc7.address);
    p.add(c.vrc7.phase);
    p.add(c.vrc7.output);
    for (uint8_t r : c.vrc7.regs) p.add(r);
}

// The block goes in as raw memory, pads included, so two equal states hash alike only while their
// pads match too. Adding, resizing or moving a field changes the hash.
void cart_hash_mmc5(ZizCartHash& p) { p.bytes(&hw_cart.mmc5, sizeof hw_cart.mmc5); }

// The CIRAM mask lies outside the namco block, so it needs its own add after the raw bytes.
void cart_hash_namco(ZizCartHash& p) {
    p.bytes(&hw_cart.namco, sizeof hw_cart.namco);
    p.add(hw_cart.chr_ciram_mask);
}

void cart_hash_jaleco(ZizCartHash& p) { p.bytes(&hw_cart.jaleco, sizeof hw_cart.jaleco); }

// Stops short of pad0, unlike the whole-block pieces: a field placed behind the pad would be left
// out of the hash.
void cart_hash_rambo(ZizCartHash& p) { p.bytes(&hw_cart.rambo, offsetof(ZizRambo, pad0)); }

void cart_hash_fme7(ZizCartHash& p) { p.bytes(&hw_cart.fme7, sizeof hw_cart.fme7); }

// The Bandai boards: VRC fields, then both EEPROM records.
void cart_hash_bandai(ZizCartHash& p) {
    cart_hash_vrc(p);
    // Both records go in whole, so a page still waiting for its write cycle and the state of the
    // lines count as well as the size and address.
    p.bytes(hw_cart.eeprom, sizeof hw_cart.eeprom);
}

// The Datach: the Bandai values, then the bar stream.
void cart_hash_datach(ZizCartHash& p) {
    const ZizCart& c = hw_cart;
    cart_hash_bandai(p);
    // The whole array counts, including modules past barcode_count. ziz_scan_barcode clears it
    // before each scan, so an 8-digit code (132 modules) leaves no tail of an earlier 13-digit one
    // (160 modules).
    p.bytes(c.barcode_bits, sizeof c.barcode_bits);
    p.bytes(&c.barcode_count, sizeof c.barcode_count);
    p.bytes(&c.barcode_cycles, sizeof c.barcode_cycles);
    // This is the absolute CPU cycle of the scan, from which datach_bar_bit works out the current
    // module; the same code scanned at another cycle hashes differently.
    p.bytes(&c.barcode_start, sizeof c.barcode_start);
}

// ---------------------------------------------------------------------------
// Dump pieces

void cart_dump_pattern_latch(FILE* f) {
    std::fprintf(f, "cart.pattern_pending %u\ncart.pattern_addr %04X\n", hw_cart.pattern_pending, hw_cart.pattern_addr);
}

void cart_dump_vrc(FILE* f) {
    const ZizCart& c = hw_cart;
    for (unsigned i = 0; i < 8; ++i) std::fprintf(f, "cart.vrc_chr[%u] %03X\n", i, c.vrc_chr[i]);
    std::fprintf(f, "cart.irq_latch16 %04X\ncart.irq_counter16 %04X\ncart.irq_prescaler %d\ncart.irq_mode %u\n",
                 c.irq_latch16, c.irq_counter16, c.irq_prescaler, c.irq_mode);
}

void cart_dump_vrc6(FILE* f) {
    const ZizCart& c = hw_cart;
    std::fprintf(f, "cart.vrc6.control %u\ncart.vrc6.accumulator %u\n", c.vrc6.control, c.vrc6.accumulator);
    // Channel 2, for example, prints registers 6, 7 and 8 with timers[2] and steps[2].
    for (unsigned ch = 0; ch < 3; ++ch)
        std::fprintf(f, "cart.vrc6.ch%u %02X %02X %02X timer=%u step=%u\n", ch, c.vrc6.regs[ch * 3],
                     c.vrc6.regs[ch * 3 + 1], c.vrc6.regs[ch * 3 + 2], c.vrc6.timers[ch], c.vrc6.steps[ch]);
    cart_dump_vrc(f);
}

void cart_dump_vrc7(FILE* f) {
    const ZizCart& c = hw_cart;
    // The output is read as a signed 16-bit sample, so a stored FFFF prints as -1. The phase is
    // cast because %llu needs exactly that type.
    std::fprintf(f, "cart.vrc7.address %02X\ncart.vrc7.phase %llu\ncart.vrc7.output %d\n", c.vrc7.address,
                 static_cast<unsigned long long>(c.vrc7.phase), static_cast<int>(static_cast<int16_t>(c.vrc7.output)));
    for (unsigned i = 0; i < 64; ++i) std::fprintf(f, "cart.vrc7.reg%02X %02X\n", i, c.vrc7.regs[i]);
    cart_dump_vrc(f);
}

void cart_dump_fme7(FILE* f) {
    const ZizFme7& k = hw_cart.fme7;
    std::fprintf(f,
                 "cart.fme7.command %X\ncart.fme7.prg %02X %02X %02X %02X\ncart.fme7.mirror %u\n"
                 "cart.fme7.irq_ctrl %02X\ncart.fme7.counter %04X\n",
                 k.command, k.prg[0], k.prg[1], k.prg[2], k.prg[3], k.mirror, k.irq_control, k.counter);
    for (unsigned i = 0; i < 8; ++i) std::fprintf(f, "cart.fme7.chr[%u] %02X\n", i, k.chr[i]);
    // Joins four bytes, lowest first: 01 02 03 00 gives 30201. The top byte is cast before its
    // shift because a byte promotes to int, and 80 shifted by 24 would not fit in one.
    const uint32_t lfsr = static_cast<uint32_t>(k.noise_shift[0]) | k.noise_shift[1] << 8 | k.noise_shift[2] << 16 |
                          static_cast<uint32_t>(k.noise_shift[3]) << 24;
    std::fprintf(f, "cart.5b.address %02X\ncart.5b.env %u up=%u hold=%u count=%u\ncart.5b.lfsr %05X\n", k.s5b_addr,
                 k.env_level, k.env_direction, k.env_hold, k.env_counter, lfsr);
    for (unsigned i = 0; i < 16; ++i) std::fprintf(f, "cart.5b.reg%X %02X\n", i, k.s5b_regs[i]);
}

// ---------------------------------------------------------------------------
// Entry points. The board is the record's own (its mapper's row), so a
// record's hash does not depend on which board was bound last.

uint64_t hw_cart_state_hash(uint64_t seed) {
    const ZizCart& c = hw_cart;
    ZizCartHash p;
    for (uint32_t off : c.prg_off) p.add(off);
    for (uint32_t off : c.chr_off) p.add(off);
    // A braced list needs one common type, so a field of another width put in here fails to
    // compile instead of being cut to eight bits.
    for (uint8_t v : {c.mirroring, c.wram_readable, c.wram_writable, c.shift, c.shift_count, c.ctrl, c.chr0, c.chr1,
                      c.prg, c.bank_select})
        p.add(v);
    for (uint8_t r : c.reg) p.add(r);
    for (uint8_t v : {c.mirror_reg, c.ram_protect, c.irq_latch, c.irq_counter, c.irq_reload, c.irq_enable, c.irq_out,
                      c.a12, c.latch})
        p.add(v);
    // A row without a hash function adds nothing, leaving just the common values. The pieces read
    // hw_cart themselves and need only the accumulator.
    if (auto hash = cart_board_of(c.mapper).hash) hash(p);
    // The seed is mixed in last, with the finished cartridge hash, so the caller can chain this
    // result with other parts.
    return ziz_trace_mix(seed, p.h);
}

void hw_cart_state_dump(FILE* f) {
    const ZizCart& c = hw_cart;
    // The board's own lines come first here, while the hash takes them last.
    if (auto dump = cart_board_of(c.mapper).dump) dump(f);
    // Offsets print raw: a PRG slot may carry the kHwPrgWram or kHwPrgOpen flag, so the number is
    // not always a place in PRG ROM.
    for (int i = 0; i < 8; ++i) std::fprintf(f, "cart.prg_off[%d] %06X\n", i, c.prg_off[i]);
    for (int i = 0; i < 8; ++i) std::fprintf(f, "cart.chr_off[%d] %06X\n", i, c.chr_off[i]);
    std::fprintf(f, "cart.mirroring %02X\ncart.wram_readable %02X\ncart.wram_writable %02X\n", c.mirroring,
                 c.wram_readable, c.wram_writable);
    std::fprintf(f, "cart.shift %02X\ncart.shift_count %02X\ncart.ctrl %02X\ncart.chr0 %02X\ncart.chr1 %02X\ncart.prg %02X\n",
                 c.shift, c.shift_count, c.ctrl, c.chr0, c.chr1, c.prg);
    std::fprintf(f, "cart.bank_select %02X\n", c.bank_select);
    for (int i = 0; i < 8; ++i) std::fprintf(f, "cart.reg[%d] %02X\n", i, c.reg[i]);
    std::fprintf(f,
                 "cart.mirror_reg %02X\ncart.ram_protect %02X\ncart.irq_latch %02X\ncart.irq_counter %02X\n"
                 "cart.irq_reload %02X\ncart.irq_enable %02X\ncart.irq_out %02X\ncart.a12 %02X\ncart.latch %02X\n",
                 c.mirror_reg, c.ram_protect, c.irq_latch, c.irq_counter, c.irq_reload, c.irq_enable, c.irq_out,
                 c.a12, c.latch);
}

// Meant for a copy, not the live record, which would lose its PRG and CHR pointers here. Every pad
// added to the record or its blocks needs a line of its own.
void hw_cart_clear_padding(ZizCart& c) {
    // Addresses differ between runs, so keeping them would make equal states store different
    // bytes.
    c.prg_data = nullptr;
    c.chr_data = nullptr;
    std::memset(c.pad0, 0, sizeof c.pad0);
    std::memset(c.pad1, 0, sizeof c.pad1);
    std::memset(c.header.pad0, 0, sizeof c.header.pad0);
    for (ZizEeprom& e : c.eeprom) std::memset(e.pad0, 0, sizeof e.pad0);
    std::memset(c.pad2, 0, sizeof c.pad2);
    std::memset(c.pad3, 0, sizeof c.pad3);
    std::memset(c.pad4, 0, sizeof c.pad4);
    c.pad5 = 0;
    std::memset(c.pad6, 0, sizeof c.pad6);
    c.mmc5.pad0 = 0;
    c.mmc5.pad1 = 0;
    std::memset(c.mmc5.pad2, 0, sizeof c.mmc5.pad2);
    for (ZizMmc5Pulse& p : c.mmc5.pulse) p.pad0 = 0;
    c.namco.pad0 = 0;
    c.rambo.pad0 = 0;
    c.fme7.pad0 = 0;
    c.fds.drive.pad0 = 0;
    std::memset(c.fds.drive.pad1, 0, sizeof c.fds.drive.pad1);
    c.fds.sound.pad0 = 0;
    std::memset(c.fds.sound.pad1, 0, sizeof c.fds.sound.pad1);
    std::memset(c.vrc7.pad0, 0, sizeof c.vrc7.pad0);
    std::memset(c.vrc7.pad1, 0, sizeof c.vrc7.pad1);
}
