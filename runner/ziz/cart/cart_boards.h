// Inside the board layer: the rows each family file defines, the routines
// the framework and the rows share, and the counters, watches, nametable
// routing and state pieces that rows name.
#pragma once

#include <cstdint>
#include <cstdio>

#include "cart/board_helpers.h"
#include "cart/board_table.h"
#include "cart/hw_cart.h"

// The rows of the supported boards, by family file.
// boards_bandai.cpp
extern const ZizBoard kBoardDatach, kBoardBaJump2, kBoardBandaiFcg, kBoardBandaiX24c01;
// boards_discrete.cpp
extern const ZizBoard kBoardNrom, kBoardUxrom, kBoardUn1rom, kBoardCnrom, kBoardCprom, kBoardAxrom, kBoardGxrom,
    kBoardBnrom;
// boards_latch.cpp
extern const ZizBoard kBoardColorDreams, kBoardDeathRace, kBoardCnromProtected, kBoardSunsoft1, kBoardSunsoft2_89,
    kBoardSunsoft2_93, kBoardCrazyClimber, kBoardBandai74, kBoardBandai74OneScreen, kBoardJf16, kBoardTamS1,
    kBoardLrog017, kBoardJf17, kBoardJf19, kBoardJf13, kBoardJf10, kBoardJf11, kBoardJ87, kBoardOekaKids,
    kBoardNina03, kBoardSachen3015, kBoardSa008, kBoardHes, kBoardCamerica, kBoardQuattro;
// boards_jaleco.cpp
extern const ZizBoard kBoardSs88006;
// boards_multicart.cpp
extern const ZizBoard kBoardCaltron, kBoardActive, kBoardNsf;
// boards_namco.cpp
extern const ZizBoard kBoardNamco163, kBoardNamco175;
// boards_ntdec.cpp
extern const ZizBoard kBoardNtdec2722;
// boards_sunsoft.cpp
extern const ZizBoard kBoardFme7, kBoardSunsoft4, kBoardSunsoft3;
// boards_taito.cpp
extern const ZizBoard kBoardTc0190, kBoardTc0690, kBoardX1005, kBoardX1005Mirroring, kBoardX1017, kBoardX1017Nes2;
// boards_tengen.cpp
extern const ZizBoard kBoardRambo1, kBoardTengen800037;
// boards_vabu.cpp
extern const ZizBoard kBoardG101, kBoardH3001;
// boards_mmc5.cpp
extern const ZizBoard kBoardMmc5;
// boards_mmc1.cpp
extern const ZizBoard kBoardMmc1, kBoardMmc1a;
// boards_mmc2.cpp
extern const ZizBoard kBoardMmc2, kBoardMmc4;
// boards_vrc.cpp
extern const ZizBoard kBoardVrc7, kBoardVrc6a, kBoardVrc6b, kBoardVrc4ac, kBoardVrc2a, kBoardVrc2bVrc4ef,
    kBoardVrc2cVrc4bd, kBoardVrc3, kBoardVrc1;
// boards_mmc3.cpp
extern const ZizBoard kBoardMmc3, kBoardTxsrom, kBoardTqrom, kBoardDxrom, kBoardNamco118_88, kBoardNamco118_95,
    kBoardNamco118_154, kBoardNamco109;
// boards_fds.cpp
extern const ZizBoard kBoardFds;

// The row of a latch board whose registers are all at $8000-$FFFF: its RAM
// window is the plain RAM rule.
constexpr ZizBoard cart_latch_row(uint32_t number, const char* name, void (*power_on)(),
                                  void (*write_high)(uint16_t, uint8_t)) {
    return {
        .number = number,
        .name = name,
        .caps = kBoardRamWindowPlain,
        .power_on = power_on,
        .write_high = write_high,
    };
}

// The bound row's wiring of a shared chip (ZizBoard::variant).
inline uint8_t board_variant() { return hw_board.row->variant; }

// The row of a number: its kMappers row, else a row with no parts
// (board_table.cpp).
const ZizBoard& cart_board_of(uint32_t mapper);

// The last 8 KB and the last 16 KB PRG bank numbers (a board's fixed
// banks; one less is the second-last, bank numbers wrap).
inline uint32_t last_prg8() { return hw_cart.prg_banks4k / 2 - 1; }
inline uint32_t last_prg16() { return hw_cart.prg_banks4k / 4 - 1; }

// The default $6000-$7FFF cartridge RAM rule (hw_cart.cpp).
bool cart_wram_read(uint16_t addr, uint8_t& value);
void cart_wram_write(uint16_t addr, uint8_t value);
// The CIRAM page the mirroring (or the four-screen wiring) gives
// (cart_ppu_hooks.cpp).
uint16_t cart_mirroring_nt_a10(uint16_t vbus);

// MMC1 / MMC1A (boards_mmc1.cpp).
void mmc1_write(uint16_t addr, uint8_t value);
void mmc1_apply();
void mmc1_power_on();

// MMC3, TxSROM, TQROM (4, 118, 119) and the Namco 108 family (88, 95, 154,
// 206), which shares the MMC3 banking; Namco 109 (76) (boards_mmc3.cpp).
void mmc3_write(uint16_t addr, uint8_t value);
void mmc3_apply();
void mmc3_power_on();
void namco108_write(uint16_t addr, uint8_t value);
void namco108_power_on();
void namco109_write(uint16_t addr, uint8_t value);
void namco109_power_on();

// The VRC6's two pulses and sawtooth (sound_vrc6.cpp): a write to sound
// register r (0-8; pulse 1, pulse 2, sawtooth, three each), one CPU cycle
// of the channels, and the level in mixer units.
void vrc6_sound_write(unsigned r, uint8_t value);
void vrc6_sound_step();
double vrc6_sound_level();

// The VRC7's FM sound (sound_vrc7.cpp): the registers the chip takes, the
// core's life with the board (dropped at every power-on, created by the
// VRC7's), its reset by control bit 6, a register write (stored in the
// board's copy and passed on), one CPU cycle, and the level in mixer units.
bool vrc7_register_accepted(uint8_t r);
void vrc7_sound_drop();
void vrc7_sound_power_on();
void vrc7_sound_reset();
void vrc7_sound_write(uint8_t reg, uint8_t value);
void vrc7_sound_step();
double vrc7_sound_level();

// The MMC5's pulses and PCM channel (sound_mmc5.cpp) for the MMC5 board:
// writes of $5000-$5015, reads of $5010 and $5015 (true when answered),
// the PCM channel's read mode fed by CPU reads, one CPU cycle, and the level
// in mixer units.
void mmc5_sound_write(uint16_t addr, uint8_t value);
bool mmc5_sound_read(uint16_t addr, uint8_t& value);
void mmc5_pcm_read_snoop(uint16_t addr, uint8_t value);
void mmc5_sound_step();
double mmc5_sound_level();

// The Sunsoft 5B (sound_5b.cpp) for the FME-7 board: a write to sound
// register r (0-15; register 13 restarts the envelope), one CPU cycle (after
// the board's IRQ counter), and the level in mixer units.
void s5b_sound_write(unsigned reg, uint8_t value);
void s5b_sound_step();
double s5b_sound_level();
// The Namco 163's wavetable channels (sound_namco163.cpp), read from the
// sound RAM at the start of `exram`: one CPU cycle, and the level in mixer
// units (by submapper).
void namco163_sound_step();
double namco163_sound_level();

// Counters clocked on every CPU cycle (cart_irq.cpp).
void vrc_cpu_clock();       // VRC2/4/6/7
void vrc3_cpu_clock();      // VRC3
void bandai_cpu_clock();    // 16, 153, 157, 159
void jaleco_cpu_clock();    // 18
void namco163_cpu_clock();  // 19
void ntdec_cpu_clock();     // 40
void tc0690_cpu_clock();    // 48: the IRQ delay
void rambo_cpu_clock();     // 64, 158
void h3001_cpu_clock();     // 65
void sunsoft3_cpu_clock();  // 67
void fme7_cpu_clock();      // 69
// PPU address watches (cart_irq.cpp).
void mmc3_a12_watch(uint16_t vbus);    // the MMC3 counter on filtered A12 rises
void tc0690_a12_watch(uint16_t vbus);  // the same counter, IRQ after a delay
void rambo_a12_watch(uint16_t vbus);
void oeka_kids_watch(uint16_t vbus);
void oeka_kids_map_chr();  // the CHR banks of the latch and the fetched nametable
void bandai153_watch(uint16_t vbus);
void bandai153_map_prg();  // the PRG banks with the outer bank of the current CHR register
void datach_watch(uint16_t vbus);
// Whether ZIZ_MMC3_TRACE asks for a line per MMC3 counter clock.
bool mmc3_trace_on();

// Nametable routing (cart_ppu_hooks.cpp).
bool namco163_nt_read(uint16_t addr, bool reading, uint8_t& value);
bool namco163_nt_write(uint16_t addr, uint8_t value);
uint16_t namco163_nt_a10(uint16_t vbus);
bool sunsoft4_nt_read(uint16_t addr, bool reading, uint8_t& value);
bool sunsoft4_nt_write(uint16_t addr, uint8_t value);
bool vrc6_nt_read(uint16_t addr, bool reading, uint8_t& value);
bool vrc6_nt_write(uint16_t addr, uint8_t value);
uint16_t vrc6_nt_a10(uint16_t vbus);
uint16_t rambo158_nt_a10(uint16_t vbus);
uint16_t x1_207_nt_a10(uint16_t vbus);

// The boards' own values of the hardware hash and dump (cart_state.cpp).
void cart_hash_pattern_latch(ZizCartHash& h);  // MMC2, MMC4, Oeka Kids
void cart_hash_vrc(ZizCartHash& h);            // the VRC fields
void cart_hash_vrc6(ZizCartHash& h);           // VRC fields, VRC6 sound
void cart_hash_vrc7(ZizCartHash& h);           // VRC fields, VRC7 block
void cart_hash_mmc5(ZizCartHash& h);
void cart_hash_namco(ZizCartHash& h);
void cart_hash_jaleco(ZizCartHash& h);
void cart_hash_rambo(ZizCartHash& h);
void cart_hash_fme7(ZizCartHash& h);
void cart_hash_bandai(ZizCartHash& h);  // VRC fields, EEPROMs
void cart_hash_datach(ZizCartHash& h);  // the same, then the bar stream
void cart_dump_pattern_latch(FILE* out);
void cart_dump_vrc(FILE* out);
void cart_dump_vrc6(FILE* out);  // VRC6 sound, then the VRC fields
void cart_dump_vrc7(FILE* out);  // VRC7 block, then the VRC fields
void cart_dump_fme7(FILE* out);
