// Board hooks on the PPU side: nametable routing and PPU-address watching.
#include "cart/hw_cart.h"

// No built board owns nametable memory; CIRAM answers every access.
bool hw_cart_nt_read(uint16_t, bool, uint8_t&) { return false; }

bool hw_cart_nt_write(uint16_t, uint8_t) { return false; }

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
            const unsigned m = c.ctrl & 7;
            if ((c.ctrl & 0x20) && ((c.ctrl & 3) == 0 || (c.ctrl & 3) == 3)) {
                const unsigned g = ((c.ctrl >> 2) & 3) ^ ((c.ctrl & 3) == 3 ? 1u : 0u);
                switch (g) {
                    case 0: page = (vbus >> 10) & 1; break;
                    case 1: page = (vbus >> 11) & 1; break;
                    case 2: page = 0; break;
                    default: page = 1; break;
                }
                break;
            }
            unsigned reg;
            if (m == 1 || m == 5)
                reg = 4 + q;
            else if (m >= 2 && m <= 4)
                reg = (q & 1) ? 7 : 6;
            else
                reg = q < 2 ? 6 : 7;
            page = c.vrc_chr[reg] & 1;
            break;
        }
    }
    return static_cast<uint16_t>(page << 10);
}

// Only boards with an A12-driven counter or latch react; none is built yet.
void hw_cart_ppu_addr_watched(uint16_t) {}
