/*
 * Runs a tiny NES program whose picture is drawn by writing straight into PPU memory, so that
 * views can be tested without a game. power_on() has to succeed first: it loads the program,
 * clears the memory and fixes the mirroring that set_nametable() relies on. The setters then place
 * patterns, tiles, colours and sprites, and paint_level() uses them to build a whole scene.
 * render_frame() comes last, handing scroll, control and mask to the program's NMI handler through
 * RAM and running one frame.
 */
#include "view_image.h"

#include <cstring>
#include <vector>

#include "cart/hw_cart.h"
#include "machine/hw_bus.h"
#include "machine/machine.h"
#include "runtime/mod_api.h"
#include "runtime/render.h"
#include "runtime/run.h"
#include "support/test_support.h"

namespace viewtest {
namespace {

// The mirroring of the loaded image. It must agree with the header bit set in image(), or
// set_nametable() would write to a page that the PPU does not show at that address.
bool s_vertical = false;

// Reset: NMI on, then wait. NMI: $2000 = [$00], $2005 = [$01], [$02],
// $2001 = [$03].
const std::vector<uint8_t> kProgram = {
    0x78, 0xD8, 0xA9, 0x80, 0x8D, 0x00, 0x20, 0x4C, 0x07, 0x80,        // $8000
    0xA5, 0x00, 0x8D, 0x00, 0x20, 0xA5, 0x01, 0x8D, 0x05, 0x20,        // $800A
    0xA5, 0x02, 0x8D, 0x05, 0x20, 0xA5, 0x03, 0x8D, 0x01, 0x20, 0x40,  //
};

// The middle address is the reset entry at $8000; the other two point at the NMI handler at $800A.
// Bit 0 of header byte 6 selects vertical mirroring.
std::vector<uint8_t> image(bool vertical) {
    std::vector<uint8_t> img = ziztest::make_nrom_program(kProgram, 0x800A, 0x8000, 0x800A);
    img[5] = 0;  // no CHR ROM: 8 KB of CHR RAM
    img[6] = static_cast<uint8_t>((img[6] & ~1) | (vertical ? 1 : 0));
    // Header and 32 KB of program only: byte 5 now declares no CHR ROM, so no such data may
    // follow.
    img.resize(16 + 32768);
    return img;
}

}  // namespace

bool power_on(bool vertical_mirroring) {
    s_vertical = vertical_mirroring;
    const std::vector<uint8_t> img = image(vertical_mirroring);
    if (!ziz_load_ines(img.data(), img.size())) return false;
    // These are process-wide globals, put back to fixed values so that an earlier test cannot
    // influence this machine.
    std::memset(hw_code_watch, 0, sizeof hw_code_watch);
    hw_code_write = no_code_write;
    hw_isolated = 0;
    ziz_ram_init = 1;
    ziz_power_on(0);
    ziz_run_power_on();
    // The first frame lets the reset code turn the NMI on. The memory is cleared only afterwards,
    // so nothing from start-up remains in the picture.
    ziz_run_frame();
    size_t size = 0;
    uint8_t* chr = ziz_chr_ram(&size);
    if (!chr || size < 0x2000) return false;
    std::memset(chr, 0, size);
    uint8_t* ciram = ziz_ppu_ciram(&size);
    std::memset(ciram, 0, size);
    // Colour $0F is black, and $FF as a sprite's Y puts it below the visible lines, so an
    // unpainted screen shows nothing.
    std::memset(ziz_ppu_palette(), 0x0F, 32);
    std::memset(ziz_ppu_oam(), 0xFF, 256);
    return true;
}

void render_frame(const Registers& r) {
    // Bit 7 is forced on because the handler copies this byte to $2000. Without it the NMI would
    // switch itself off, and as the main loop only jumps to itself, later frames would keep old
    // registers.
    ziz_mod_poke(0x0000, static_cast<uint8_t>(r.ctrl | 0x80));
    ziz_mod_poke(0x0001, r.scroll_x);
    ziz_mod_poke(0x0002, r.scroll_y);
    ziz_mod_poke(0x0003, r.mask);
    ziz_run_frame();
    ziz_render_frame_done();
}

void set_chr(uint16_t address, uint8_t value) {
    size_t size = 0;
    ziz_chr_ram(&size)[(address & 0x1FFF) % size] = value;
}

// Takes 64 digits from '0' to '3', row by row. The low bit of each goes to the first plane and the
// high bit to the second, 8 bytes further on, with the leftmost pixel in bit 7. The row "12222223"
// gives $81 and $7F.
void set_pattern(uint16_t address, const char* rows) {
    for (int r = 0; r < 8; ++r) {
        uint8_t lo = 0, hi = 0;
        for (int c = 0; c < 8; ++c) {
            const int v = rows[r * 8 + c] - '0';
            lo = static_cast<uint8_t>(lo << 1 | (v & 1));
            hi = static_cast<uint8_t>(hi << 1 | (v >> 1 & 1));
        }
        set_chr(static_cast<uint16_t>(address + r), lo);
        set_chr(static_cast<uint16_t>(address + r + 8), hi);
    }
}

void set_nametable(uint16_t address, uint8_t value) {
    // Vertical mirroring picks the page by address bit 10, horizontal by bit 11. So $2400 is page
    // 1 when vertical, but the same page 0 as $2000 when horizontal.
    const int page = s_vertical ? (address >> 10) & 1 : (address >> 11) & 1;
    size_t size = 0;
    ziz_ppu_ciram(&size)[page * 0x400 + (address & 0x3FF)] = value;
}

void set_palette(int entry, uint8_t colour) { ziz_ppu_palette()[entry & 31] = colour; }

void set_sprite(int index, int x, int y_oam, uint8_t tile, uint8_t attributes) {
    uint8_t* o = ziz_ppu_oam() + 4 * index;
    o[0] = static_cast<uint8_t>(y_oam);
    o[1] = tile;
    o[2] = attributes;
    o[3] = static_cast<uint8_t>(x);
}

// Tile 1 of the background table holds the status bar's white pixels: the
// first `white` pixels, row by row, in colour 1 of palette 0 ($30).
void status_bar(int white) {
    // set_pattern() reads exactly 64 characters and needs no terminator, so the last element stays
    // unset.
    char rows[65];
    for (int i = 0; i < 64; ++i) rows[i] = i < white ? '1' : '0';
    set_pattern(16, rows);
    set_palette(0, 0x0F);
    set_palette(1, 0x30);
    set_nametable(0x2000 + 32 + 1, 1);  // row 1, column 1: lines 8-15, pixels 8-15
}

void status_sprite(int index) {
    char rows[65];
    for (int i = 0; i < 64; ++i) rows[i] = i < 20 ? '1' : '0';
    // Tile $FF is drawn in both tables for 8 x 8 sprites. An 8 x 16 sprite $FF uses $1FE0 and
    // $1FF0, so the same 20 pixels appear at its top in either size.
    for (const uint16_t address : {0x0FF0, 0x1FE0, 0x1FF0}) set_pattern(address, rows);
    set_palette(17, 0x30);
    set_sprite(index, 8, 7, 0xFF, 0);
}

Registers paint_level() {
    // Palettes: stone and status, bricks, the flower, the player and the strip.
    const uint8_t colours[32] = {0x0F, 0x30, 0x10, 0x00, 0x0F, 0x17, 0x27, 0x07, 0x0F, 0x1A, 0x2A, 0x0A,
                                 0x0F, 0x11, 0x21, 0x01, 0x0F, 0x16, 0x36, 0x30, 0x0F, 0x28, 0x38, 0x18,
                                 0x0F, 0x12, 0x22, 0x32, 0x0F, 0x14, 0x24, 0x34};
    for (int i = 0; i < 32; ++i) set_palette(i, colours[i]);

    set_pattern(1 * 16,  // a status glyph
                "00000000"
                "01111110"
                "01100110"
                "01100110"
                "01111110"
                "01100000"
                "01100000"
                "00000000");
    set_pattern(2 * 16,  // stone: grey with a light edge, stands tall
                "11111113"
                "12222223"
                "12222223"
                "12222223"
                "12222223"
                "12222223"
                "12222223"
                "33333333");
    set_pattern(3 * 16,  // bricks, dark: flat
                "11131111"
                "11131111"
                "33333333"
                "11111113"
                "11111113"
                "33333333"
                "22131111"
                "22131111");
    const char* flower[4] = {
        "00000111" "00001222" "00012222" "00012223" "00012222" "00001222" "00000111" "00000003",  // 112
        "00000003" "00000003" "00300003" "00330003" "00033003" "00003303" "00000333" "00000033",  // 113
        "11100000" "22210000" "22221000" "32221000" "22221000" "22210000" "11100000" "30000000",  // 114
        "30000000" "30000000" "30000300" "30003300" "30033000" "30330000" "33300000" "33000000",  // 115
    };
    for (int k = 0; k < 4; ++k) set_pattern(static_cast<uint16_t>((112 + k) * 16), flower[k]);
    // Even tiles fill their last two rows and odd tiles their first four. Stacked as one 8 x 16
    // sprite they form a plank six lines high, in rows 6 to 11.
    for (int t = 40; t < 48; ++t)  // the strip's halves: a striped plank
        set_pattern(static_cast<uint16_t>(t * 16), t % 2 ? "22222222" "11111111" "11111111" "33333333"
                                                           "00000000" "00000000" "00000000" "00000000"
                                                         : "00000000" "00000000" "00000000" "00000000"
                                                           "00000000" "00000000" "33333333" "22222222");
    // The player: 2 x 2 sprites of 8 x 16 at pattern 0x1400 (odd tile numbers).
    const char* player[8] = {
        "00000111" "00011111" "00111111" "00112222" "01122322" "01122222" "00112222" "00011111",
        "00000111" "00011111" "00111111" "00111111" "01111111" "01111111" "00111111" "00011111",
        "11100000" "11111000" "11111100" "22221100" "22322110" "22222110" "22221100" "11111000",
        "11100000" "11111000" "11111100" "11111100" "11111110" "11111110" "11111100" "11111000",
        "00001111" "00011111" "00111111" "00111111" "00011111" "00001111" "00000333" "00003333",
        "00001111" "00000111" "00000111" "00000111" "00000110" "00000110" "00003330" "00033330",
        "11110000" "11111000" "11111100" "11111100" "11111000" "11110000" "33300000" "33330000",
        "11110000" "11100000" "11100000" "11100000" "01100000" "01100000" "03330000" "03333000",
    };
    // Each pair of patterns is the upper and lower half of one sprite: $1400 and $1410 belong to
    // tile $41, the next pair to $43.
    for (int k = 0; k < 8; ++k) set_pattern(static_cast<uint16_t>(0x1400 + k * 16), player[k]);
    set_pattern(0x1480, "00033000" "00333300" "03322330" "33222233" "33222233" "03322330" "00333300" "00033000");
    set_pattern(0x1490, "00033000" "00033000" "00033000" "00033000" "00333300" "03333330" "03300330" "00000000");

    // The screen: status text, ground, a stone platform, bricks, the flower.
    for (int c = 1; c <= 12; ++c) set_nametable(static_cast<uint16_t>(0x2000 + 32 + c), 1);
    for (int r = 24; r < 30; ++r)
        for (int c = 0; c < 32; ++c) set_nametable(static_cast<uint16_t>(0x2000 + r * 32 + c), 2);
    for (int c = 12; c < 20; ++c) set_nametable(static_cast<uint16_t>(0x2000 + 16 * 32 + c), 2);
    for (int r = 20; r < 24; ++r)
        for (int c = 24; c < 28; ++c) set_nametable(static_cast<uint16_t>(0x2000 + r * 32 + c), 3);
    // The flower's tiles are numbered down the columns: 112 above 113 on the left, 114 above 115
    // on the right.
    set_nametable(0x2000 + 22 * 32 + 8, 112);
    set_nametable(0x2000 + 22 * 32 + 9, 114);
    set_nametable(0x2000 + 23 * 32 + 8, 113);
    set_nametable(0x2000 + 23 * 32 + 9, 115);
    // This attribute byte covers rows 20-23 and columns 8-11. Bits 4-5 are its lower left quarter,
    // just the flower's four tiles; $55 in the other byte gives palette 1 to all four quarters.
    set_nametable(0x23C0 + 5 * 8 + 2, 0x20);  // the flower's quarter: palette 2
    set_nametable(0x23C0 + 5 * 8 + 6, 0x55);  // the bricks: palette 1

    // The player standing on the ground (line 192), a strip of six planks
    // in the air, a small figure on the platform and one sprite over the
    // status bar.
    set_sprite(0, 40, 159, 0x41, 0);
    set_sprite(1, 48, 159, 0x43, 0);
    set_sprite(2, 40, 175, 0x45, 0);
    set_sprite(3, 48, 175, 0x47, 0);
    const uint8_t strip[6] = {40, 42, 44, 46, 40, 42};
    // Even tile numbers take 8 x 16 sprites from the table at $0000, where the planks were drawn.
    // The planks are 8 pixels apart, so they join without a gap.
    for (int k = 0; k < 6; ++k) set_sprite(4 + k, 150 + 8 * k, 90, strip[k], 1);
    set_sprite(10, 120, 111, 0x49, 1);
    set_sprite(11, 20, 4, 0x49, 1);

    Registers r;
    // The sprite numbers above count on this bit: with 8 x 8 sprites only half of each figure
    // would show.
    r.ctrl = 0x20;  // 8 x 16 sprites, background at 0x0000
    return r;
}

}  // namespace viewtest
