// The cartridge's part of the machine's hardware hash and text dump. The
// order and width of every value is part of the format.
#include <cinttypes>
#include <cstdio>
#include <initializer_list>

#include "cart/hw_cart.h"
#include "diag/trace.h"

namespace {

struct Poly {
    uint64_t h = 0;
    bool started = false;
    void add(uint64_t v) {
        h = started ? h * 131 + v : v;
        started = true;
    }
    void bytes(const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        for (size_t i = 0; i < n; ++i) add(b[i]);
    }
};

bool is_vrc_like(uint16_t m) {
    switch (m) {
        case 16: case 21: case 22: case 23: case 24: case 25: case 26: case 40: case 65: case 67:
        case 73: case 80: case 82: case 85: case 153: case 157: case 159: case 207: case 552:
            return true;
        default:
            return false;
    }
}

bool dumps_vrc_fields(uint16_t m) {
    switch (m) {
        case 16: case 21: case 22: case 23: case 24: case 25: case 26: case 40: case 65: case 67:
        case 73: case 85: case 153: case 157: case 159:
            return true;
        default:
            return false;
    }
}

bool has_eeproms(uint16_t m) { return m == 16 || m == 153 || m == 157 || m == 159; }

}  // namespace

uint64_t hw_cart_state_hash(uint64_t seed) {
    const ZizCart& c = hw_cart;
    const uint16_t m = c.mapper;
    Poly p;
    for (uint32_t off : c.prg_off) p.add(off);
    for (uint32_t off : c.chr_off) p.add(off);
    for (uint8_t v : {c.mirroring, c.wram_readable, c.wram_writable, c.shift, c.shift_count, c.ctrl, c.chr0, c.chr1,
                      c.prg, c.bank_select})
        p.add(v);
    for (uint8_t r : c.reg) p.add(r);
    for (uint8_t v : {c.mirror_reg, c.ram_protect, c.irq_latch, c.irq_counter, c.irq_reload, c.irq_enable, c.irq_out,
                      c.a12, c.latch})
        p.add(v);

    if (m == 9 || m == 10 || m == 96) {
        p.add(c.pattern_pending);
        p.add(c.pattern_addr);
    }
    if (m == 5) {
        p.bytes(&c.mmc5, sizeof c.mmc5);
    } else if (is_vrc_like(m)) {
        for (uint16_t v : c.vrc_chr) p.add(v);
        p.add(c.irq_latch16);
        p.add(c.irq_counter16);
        p.add(static_cast<uint64_t>(static_cast<int64_t>(c.irq_prescaler)));
        p.add(c.irq_mode);
        p.add(c.write_cycle);
        if (m == 24 || m == 26) {
            for (int ch = 0; ch < 3; ++ch) {
                for (int r = 0; r < 3; ++r) p.add(c.vrc6.regs[ch * 3 + r]);
                p.add(c.vrc6.timers[ch]);
                p.add(c.vrc6.steps[ch]);
            }
            p.add(c.vrc6.control);
            p.add(c.vrc6.accumulator);
        }
    }
    if (m == 85) {
        p.add(c.vrc7.address);
        p.add(c.vrc7.phase);
        p.add(c.vrc7.output);
        for (uint8_t r : c.vrc7.regs) p.add(r);
    }
    if (m == 19 || m == 210) {
        p.bytes(&c.namco, sizeof c.namco);
        p.add(c.chr_ciram_mask);
    }
    if (m == 18) {
        p.bytes(&c.jaleco, sizeof c.jaleco);
        return ziz_trace_mix(seed, p.h);
    }
    if (m == 64 || m == 158) p.bytes(&c.rambo, offsetof(ZizRambo, pad0));
    if (m == 69) {
        p.bytes(&c.fme7, sizeof c.fme7);
        return ziz_trace_mix(seed, p.h);
    }
    if (has_eeproms(m)) {
        p.bytes(c.eeprom, sizeof c.eeprom);
        if (m == 157) {
            p.bytes(c.barcode_bits, sizeof c.barcode_bits);
            p.bytes(&c.barcode_count, sizeof c.barcode_count);
            p.bytes(&c.barcode_cycles, sizeof c.barcode_cycles);
            p.bytes(&c.barcode_start, sizeof c.barcode_start);
        }
    }
    return ziz_trace_mix(seed, p.h);
}

void hw_cart_state_dump(FILE* f) {
    const ZizCart& c = hw_cart;
    const uint16_t m = c.mapper;
    if (m == 69) {
        const ZizFme7& k = c.fme7;
        std::fprintf(f,
                     "cart.fme7.command %X\ncart.fme7.prg %02X %02X %02X %02X\ncart.fme7.mirror %u\n"
                     "cart.fme7.irq_ctrl %02X\ncart.fme7.counter %04X\n",
                     k.command, k.prg[0], k.prg[1], k.prg[2], k.prg[3], k.mirror, k.irq_control, k.counter);
        for (unsigned i = 0; i < 8; ++i) std::fprintf(f, "cart.fme7.chr[%u] %02X\n", i, k.chr[i]);
        const uint32_t lfsr = static_cast<uint32_t>(k.noise_shift[0]) | k.noise_shift[1] << 8 |
                              k.noise_shift[2] << 16 | static_cast<uint32_t>(k.noise_shift[3]) << 24;
        std::fprintf(f, "cart.5b.address %02X\ncart.5b.env %u up=%u hold=%u count=%u\ncart.5b.lfsr %05X\n",
                     k.s5b_addr, k.env_level, k.env_direction, k.env_hold, k.env_counter, lfsr);
        for (unsigned i = 0; i < 16; ++i) std::fprintf(f, "cart.5b.reg%X %02X\n", i, k.s5b_regs[i]);
    }
    if (m == 85) {
        std::fprintf(f, "cart.vrc7.address %02X\ncart.vrc7.phase %llu\ncart.vrc7.output %d\n", c.vrc7.address,
                     static_cast<unsigned long long>(c.vrc7.phase), static_cast<int>(static_cast<int16_t>(c.vrc7.output)));
        for (unsigned i = 0; i < 64; ++i) std::fprintf(f, "cart.vrc7.reg%02X %02X\n", i, c.vrc7.regs[i]);
    }
    if (m == 24 || m == 26) {
        std::fprintf(f, "cart.vrc6.control %u\ncart.vrc6.accumulator %u\n", c.vrc6.control, c.vrc6.accumulator);
        for (unsigned ch = 0; ch < 3; ++ch)
            std::fprintf(f, "cart.vrc6.ch%u %02X %02X %02X timer=%u step=%u\n", ch, c.vrc6.regs[ch * 3],
                         c.vrc6.regs[ch * 3 + 1], c.vrc6.regs[ch * 3 + 2], c.vrc6.timers[ch], c.vrc6.steps[ch]);
    }
    if (dumps_vrc_fields(m)) {
        for (unsigned i = 0; i < 8; ++i) std::fprintf(f, "cart.vrc_chr[%u] %03X\n", i, c.vrc_chr[i]);
        std::fprintf(f, "cart.irq_latch16 %04X\ncart.irq_counter16 %04X\ncart.irq_prescaler %d\ncart.irq_mode %u\n",
                     c.irq_latch16, c.irq_counter16, c.irq_prescaler, c.irq_mode);
    }
    if (m == 9 || m == 10) std::fprintf(f, "cart.pattern_pending %u\ncart.pattern_addr %04X\n", c.pattern_pending, c.pattern_addr);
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
