// Nametable routing: boards that pick the CIRAM page themselves or answer
// nametable accesses from their CHR memory.
#include "cart/hw_cart.h"

namespace {

// The VRC6 register that maps quarter q of the nametable space.
unsigned vrc6_nt_reg(unsigned ctrl, unsigned q) {
    const unsigned m = ctrl & 7;
    if (m == 1 || m == 5) return 4 + q;
    if (m >= 2 && m <= 4) return (q & 1) ? 7 : 6;
    return q < 2 ? 6 : 7;
}

// With ctrl bit 5 and ctrl & 3 of 0 or 3 the page follows a fixed mirroring
// rule g: 0 vertical, 1 horizontal, 2 lower page, 3 upper page.
bool vrc6_fixed_mirroring(unsigned ctrl, unsigned& g) {
    if (!(ctrl & 0x20) || ((ctrl & 3) != 0 && (ctrl & 3) != 3)) return false;
    g = ((ctrl >> 2) & 3) ^ ((ctrl & 3) == 3 ? 1u : 0u);
    return true;
}

unsigned fixed_page(unsigned g, uint16_t addr) {
    switch (g) {
        case 0: return (addr >> 10) & 1;
        case 1: return (addr >> 11) & 1;
        case 2: return 0;
        default: return 1;
    }
}

// CHR buffer index of byte `addr` of 1 KB CHR bank `bank`.
uint32_t chr_bank_index(uint32_t bank, uint16_t addr) {
    const ZizCart& c = hw_cart;
    uint32_t index = (addr & 0x3FFu) | ((bank % c.chr_banks1k) << 10);
    if (c.chr_is_ram && c.chr_len) index %= c.chr_len;
    return index;
}

// The page the mirroring setting (or the four-screen wiring) gives.
unsigned mirroring_page(uint16_t addr) {
    const unsigned q = (addr >> 10) & 3;
    if (hw_cart.header.four_screen) return q == 0 ? 0 : 1;
    switch (hw_cart.mirroring) {
        case 0: return (addr >> 11) & 1;
        case 1: return (addr >> 10) & 1;
        case 2: return 0;
        default: return 1;
    }
}

// The CHR index a board shows in place of CIRAM, or false when CIRAM answers.
bool nt_chr_index(uint16_t addr, uint32_t& index) {
    const ZizCart& c = hw_cart;
    if (!c.chr_data || !c.chr_banks1k) return false;
    const unsigned q = (addr >> 10) & 3;
    switch (c.mapper) {
        case 19: {
            const uint8_t r = c.namco.reg[8 + q];
            if (r >= 0xE0) return false;
            index = chr_bank_index(r & (c.chr_banks1k - 1), addr);
            return true;
        }
        case 68:
            if (!(c.ctrl & 0x10)) return false;
            index = chr_bank_index(c.reg[4 + mirroring_page(addr)] & (c.chr_banks1k - 1), addr);
            return true;
        case 24:
        case 26: {
            if (!(c.ctrl & 0x10)) return false;
            uint32_t bank;
            unsigned g;
            if (vrc6_fixed_mirroring(c.ctrl, g)) {
                const unsigned b = (g & 1) ? (q & 1) : ((q >> 1) & 1);
                bank = (c.vrc_chr[6 + b] & 0xFEu) | fixed_page(g, addr);
            } else {
                bank = c.vrc_chr[vrc6_nt_reg(c.ctrl, q)];
            }
            index = chr_bank_index(bank, addr);
            return true;
        }
        default:
            return false;
    }
}

}  // namespace

bool hw_cart_nt_chr_read(uint16_t addr, bool reading, uint8_t& value) {
    uint32_t index;
    if (!nt_chr_index(addr, index)) return false;
    if (reading) value = hw_cart.chr_data[index];
    return true;
}

bool hw_cart_nt_write(uint16_t addr, uint8_t value) {
    uint32_t index;
    if (!nt_chr_index(addr, index)) return false;
    // Only the VRC6 with CHR-RAM stores; ROM-backed nametables swallow writes.
    if ((hw_cart.mapper == 24 || hw_cart.mapper == 26) && hw_cart.chr_is_ram) hw_cart.chr_data[index] = value;
    return true;
}

uint16_t hw_cart_nt_a10(uint16_t vbus) {
    const ZizCart& c = hw_cart;
    const unsigned q = (vbus >> 10) & 3;
    const bool a11 = (vbus & 0x0800) != 0;
    unsigned page;
    switch (c.mapper) {
        case 19:
            page = c.namco.reg[8 + q] & 1;
            break;
        case 95:
            page = (c.reg[a11 ? 1 : 0] >> 5) & 1;
            break;
        case 118: {
            const unsigned b = (c.bank_select & 0x80) ? (q ^ 4) : q;
            page = (c.reg[b < 4 ? (b >> 1) : (2 + q)] >> 7) & 1;
            break;
        }
        case 158:
            page = c.rambo.a17[q] & 1;
            break;
        case 207:
            page = (c.reg[a11 ? 1 : 0] >> 7) & 1;
            break;
        default: {
            // VRC6 rule, also for any other board that asks.
            unsigned g;
            if (vrc6_fixed_mirroring(c.ctrl, g))
                page = fixed_page(g, vbus);
            else
                page = c.vrc_chr[vrc6_nt_reg(c.ctrl, q)] & 1;
            break;
        }
    }
    return static_cast<uint16_t>(page << 10);
}

