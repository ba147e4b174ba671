// The board table in its fixed order, the row look-up and the binding of
// the loaded board.
#include "cart/board_table.h"

#include "cart/cart_boards.h"
#include "cart/hw_cart.h"

// Rows follow the fixed board order of the feature list; boards added later
// are inserted at their place so the first-match search keeps its order.
const ZizBoard* const MAPPERS[] = {
    &BOARD_FDS, &BOARD_MMC5,
    &BOARD_FME7, &BOARD_NAMCO163, &BOARD_SS88006, &BOARD_RAMBO1, &BOARD_TENGEN800037, &BOARD_TC0190,
    &BOARD_G101, &BOARD_H3001, &BOARD_X1005, &BOARD_X1005_MIRRORING, &BOARD_X1017, &BOARD_X1017_NES2,
    &BOARD_TC0690, &BOARD_NAMCO175, &BOARD_SUNSOFT4, &BOARD_SUNSOFT3,
    &BOARD_CALTRON, &BOARD_CNROM_PROTECTED, &BOARD_ACTIVE,
    &BOARD_DATACH, &BOARD_BA_JUMP2, &BOARD_BANDAI_FCG, &BOARD_BANDAI_X24C01,
    &BOARD_VRC7, &BOARD_VRC6A, &BOARD_VRC6B, &BOARD_VRC4AC, &BOARD_VRC2A, &BOARD_VRC2B_VRC4EF,
    &BOARD_VRC2C_VRC4BD, &BOARD_VRC3,
    &BOARD_NSF, &BOARD_NTDEC2722,
    &BOARD_MMC2, &BOARD_MMC4, &BOARD_QUATTRO, &BOARD_SUNSOFT1, &BOARD_CRAZY_CLIMBER, &BOARD_BANDAI74,
    &BOARD_JF16, &BOARD_SUNSOFT2_89, &BOARD_SUNSOFT2_93, &BOARD_TAM_S1, &BOARD_JF17, &BOARD_JF19, &BOARD_JF13,
    &BOARD_JF10, &BOARD_LROG017, &BOARD_OEKA_KIDS, &BOARD_DEATH_RACE, &BOARD_SACHEN3015, &BOARD_SA008,
    &BOARD_BANDAI74_ONE_SCREEN, &BOARD_JF11, &BOARD_HES, &BOARD_UN1ROM, &BOARD_J87, &BOARD_NINA03,
    &BOARD_NAMCO109, &BOARD_DXROM, &BOARD_NAMCO118_88, &BOARD_NAMCO118_95, &BOARD_NAMCO118_154,
    &BOARD_VRC1, &BOARD_CAMERICA, &BOARD_BNROM, &BOARD_CPROM, &BOARD_COLOR_DREAMS,
    &BOARD_NROM, &BOARD_MMC1, &BOARD_MMC1A, &BOARD_UXROM, &BOARD_CNROM,
    &BOARD_MMC3, &BOARD_TXSROM, &BOARD_TQROM, &BOARD_AXROM, &BOARD_GXROM,
};
const size_t MAPPERS_COUNT = sizeof(MAPPERS) / sizeof(MAPPERS[0]);

namespace {

// What a number without a row binds: a board with no parts.
constexpr ZizBoard kNoBoard{.number = 0xFFFFFFFFu, .name = "unsupported"};

const ZizBoard* find_in(const ZizBoard* const* rows, size_t count, uint32_t mapper) {
    for (size_t i = 0; i < count; ++i)
        if (rows[i]->number == mapper) return rows[i];
    return nullptr;
}

}  // namespace

ZizBoardLive hw_board = {&kNoBoard, 0};

const ZizBoard* hw_cart_board_row(uint32_t mapper) { return find_in(MAPPERS, MAPPERS_COUNT, mapper); }

// The row of a number for the framework: a supported board's, else the row
// with no parts.
const ZizBoard& cart_board_of(uint32_t mapper) {
    if (const ZizBoard* row = hw_cart_board_row(mapper)) return *row;
    return kNoBoard;
}

uint32_t hw_cart_board_caps(const ZizBoard& row) {
    uint32_t caps = row.caps & BOARD_DECLARED_CAPS;
    switch (row.watch) {
        case ZizWatch::A12Counter: caps |= BOARD_WATCH_A12_EDGES | BOARD_WATCH_COUNTS_ONLY; break;
        case ZizWatch::A12Banking: caps |= BOARD_WATCH_A12_EDGES; break;
        default: break;
    }
    if (row.fetch_latch) caps |= BOARD_FETCH_LATCHES;
    if (row.chr_read) caps |= BOARD_PATTERN_READS;
    if (row.chr_index) caps |= BOARD_CHR_INDEX;
    if (row.nt_read || row.nt_write) caps |= BOARD_NT_ROUTED;
    if (row.nt_a10) caps |= BOARD_NT_PAGE;
    if (row.read_snoop) caps |= BOARD_READ_SNOOP;
    if (row.irq) caps |= BOARD_OWN_IRQ;
    if (row.audio_level) caps |= BOARD_AUDIO;
    if (row.ppu_sample) caps |= BOARD_PPU_SAMPLE;
    return caps;
}

void hw_cart_bind_board() {
    const ZizBoard& row = cart_board_of(hw_cart.mapper);
    hw_board.row = &row;
    hw_board.caps = hw_cart_board_caps(row);
    hw_cart.a12_watch = row.ppu_watch != nullptr;
    hw_cart.cpu_clocked = row.cpu_clock != nullptr;
    hw_cart.late_clocked = row.cpu_clock_late != nullptr;
}
