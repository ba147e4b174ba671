// A small test image for the game's voxel view: NROM with 8 KB of CHR RAM,
// whose NMI handler copies RAM $00-$03 to the PPU's control register, the
// scroll (x, then y) and the mask register. Tests write the pattern bytes,
// nametables, palette and OAM themselves, choose the registers and render
// one frame.
#pragma once

#include <cstdint>
#include <initializer_list>

namespace viewtest {

// Loads and powers the image on with horizontal (or vertical) mirroring,
// runs its first frame (the reset code turns the NMI on) and clears the
// pattern bytes, nametables, palette and OAM (all entries off screen).
bool power_on(bool vertical_mirroring = false);

// The registers the next frame starts with. ctrl keeps the NMI on.
struct Registers {
    uint8_t ctrl = 0x00;  // bit 5 8 x 16 sprites, bit 4 background table, bit 3 sprite table, bits 0-1 nametable
    uint8_t scroll_x = 0;
    uint8_t scroll_y = 0;
    uint8_t mask = 0x1E;  // background and sprites on, also in the leftmost 8 pixels
};

// Runs one frame whose vertical blank sets the registers.
void render_frame(const Registers& r = Registers());

// PPU memory as the test fills it.
void set_chr(uint16_t address, uint8_t value);
// The 16 pattern bytes of a tile at the address from 8 rows of 8 digits 0-3.
void set_pattern(uint16_t address, const char* rows);
void set_nametable(uint16_t address, uint8_t value);  // $2000-$2FFF through the mirroring
void set_palette(int entry, uint8_t colour);
void set_sprite(int index, int x, int y_oam, uint8_t tile, uint8_t attributes);
// Puts `white` pixels of colour $30 into the status box (rows 8-15,
// columns 8-47) of a frame scrolled to (0, 0): tile 1 of the background
// table at row 1, column 1 of the nametable at $2000, over colour $0F.
void status_bar(int white);
// The same box filled by sprite `index` (tile $FF of either sprite size,
// 20 white pixels), for frames scrolled elsewhere.
void status_sprite(int index);

// A small level on which the view has something of everything: a status
// bar, ground and platforms of bright and dark tiles, a decoration, a
// player of 2 x 2 sprites of 8 x 16 pixels and a row of strip sprites.
// Returns the registers to render it with.
Registers paint_level();

}  // namespace viewtest
