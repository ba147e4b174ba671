// Nametable routing: the page the mirroring gives, and the boards that pick
// the CIRAM page themselves or answer nametable accesses from their CHR
// memory (the handlers their rows name).
#include "cart/cart_boards.h"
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

bool has_chr() { return hw_cart.chr_data && hw_cart.chr_banks1k; }

// The CHR index each board shows in place of CIRAM, or false when CIRAM
// answers.
bool namco163_nt_index(uint16_t addr, uint32_t& index) {
    const ZizCart& c = hw_cart;
    if (!has_chr()) return false;
    const uint8_t r = c.namco.reg[8 + ((addr >> 10) & 3)];
    if (r >= 0xE0) return false;
    index = chr_bank_index(r & (c.chr_banks1k - 1), addr);
    return true;
}

bool sunsoft4_nt_index(uint16_t addr, uint32_t& index) {
    const ZizCart& c = hw_cart;
    if (!has_chr() || !(c.ctrl & 0x10)) return false;
    index = chr_bank_index(c.reg[4 + mirroring_page(addr)] & (c.chr_banks1k - 1), addr);
    return true;
}

bool vrc6_nt_index(uint16_t addr, uint32_t& index) {
    const ZizCart& c = hw_cart;
    if (!has_chr() || !(c.ctrl & 0x10)) return false;
    const unsigned q = (addr >> 10) & 3;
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

// A read the board takes (when `index_of` gives a CHR index): the CHR byte
// with the strobe, else the value unchanged.
bool chr_nt_read(bool (*index_of)(uint16_t, uint32_t&), uint16_t addr, bool reading, uint8_t& value) {
    uint32_t index;
    if (!index_of(addr, index)) return false;
    if (reading) value = hw_cart.chr_data[index];
    return true;
}

}  // namespace

uint16_t cart_mirroring_nt_a10(uint16_t vbus) {
    if (hw_cart.header.four_screen) return vbus & 0x0C00;
    return static_cast<uint16_t>(mirroring_page(vbus) << 10);
}

// Namco 163: quarters whose register is below $E0 show CHR ROM (writes are
// dropped); the others CIRAM page (register AND 1).
bool namco163_nt_read(uint16_t addr, bool reading, uint8_t& value) {
    return chr_nt_read(namco163_nt_index, addr, reading, value);
}
bool namco163_nt_write(uint16_t addr, uint8_t) {
    uint32_t index;
    return namco163_nt_index(addr, index);
}
uint16_t namco163_nt_a10(uint16_t vbus) {
    return static_cast<uint16_t>((hw_cart.namco.reg[8 + ((vbus >> 10) & 3)] & 1) << 10);
}

// Sunsoft-4: with ctrl bit 4 the nametables are CHR ROM banks; writes are
// dropped.
bool sunsoft4_nt_read(uint16_t addr, bool reading, uint8_t& value) {
    return chr_nt_read(sunsoft4_nt_index, addr, reading, value);
}
bool sunsoft4_nt_write(uint16_t addr, uint8_t) {
    uint32_t index;
    return sunsoft4_nt_index(addr, index);
}

// VRC6: with ctrl bit 4 the nametables come from CHR; only CHR-RAM stores.
bool vrc6_nt_read(uint16_t addr, bool reading, uint8_t& value) {
    return chr_nt_read(vrc6_nt_index, addr, reading, value);
}
bool vrc6_nt_write(uint16_t addr, uint8_t value) {
    uint32_t index;
    if (!vrc6_nt_index(addr, index)) return false;
    if (hw_cart.chr_is_ram) hw_cart.chr_data[index] = value;
    return true;
}
uint16_t vrc6_nt_a10(uint16_t vbus) {
    const ZizCart& c = hw_cart;
    unsigned g;
    const unsigned page = vrc6_fixed_mirroring(c.ctrl, g) ? fixed_page(g, vbus)
                                                          : c.vrc_chr[vrc6_nt_reg(c.ctrl, (vbus >> 10) & 3)] & 1;
    return static_cast<uint16_t>(page << 10);
}

// Tengen 800037: the A17 bit of the CHR bank in the quarter's slot.
uint16_t rambo158_nt_a10(uint16_t vbus) { return static_cast<uint16_t>((hw_cart.rambo.a17[(vbus >> 10) & 3] & 1) << 10); }

// Taito X1-005 with CHR mirroring: bit 7 of the 2 KB CHR register.
uint16_t x1_207_nt_a10(uint16_t vbus) {
    return static_cast<uint16_t>(((hw_cart.reg[(vbus & 0x0800) ? 1 : 0] >> 7) & 1) << 10);
}
