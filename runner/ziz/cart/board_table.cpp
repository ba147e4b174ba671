// The board table in its fixed order, the row look-up and the binding of
// the loaded board.
#include "cart/board_table.h"

#include "cart/cart_boards.h"
#include "cart/hw_cart.h"

// Rows follow the fixed board order of the feature list; boards added later
// are inserted at their place so the first-match search keeps its order.
const ZizBoard* const kMappers[] = {
    &kBoardFds, &kBoardMmc5,
    &kBoardFme7, &kBoardNamco163, &kBoardSs88006, &kBoardRambo1, &kBoardTengen800037, &kBoardTc0190,
    &kBoardG101, &kBoardH3001, &kBoardX1005, &kBoardX1005Mirroring, &kBoardX1017, &kBoardX1017Nes2,
    &kBoardTc0690, &kBoardNamco175, &kBoardSunsoft4, &kBoardSunsoft3,
    &kBoardCaltron, &kBoardCnromProtected, &kBoardActive,
    &kBoardDatach, &kBoardBaJump2, &kBoardBandaiFcg, &kBoardBandaiX24c01,
    &kBoardVrc7, &kBoardVrc6a, &kBoardVrc6b, &kBoardVrc4ac, &kBoardVrc2a, &kBoardVrc2bVrc4ef,
    &kBoardVrc2cVrc4bd, &kBoardVrc3,
    &kBoardNsf, &kBoardNtdec2722,
    &kBoardMmc2, &kBoardMmc4, &kBoardQuattro, &kBoardSunsoft1, &kBoardCrazyClimber, &kBoardBandai74,
    &kBoardJf16, &kBoardSunsoft2_89, &kBoardSunsoft2_93, &kBoardTamS1, &kBoardJf17, &kBoardJf19, &kBoardJf13,
    &kBoardJf10, &kBoardLrog017, &kBoardOekaKids, &kBoardDeathRace, &kBoardSachen3015, &kBoardSa008,
    &kBoardBandai74OneScreen, &kBoardJf11, &kBoardHes, &kBoardUn1rom, &kBoardJ87, &kBoardNina03,
    &kBoardNamco109, &kBoardDxrom, &kBoardNamco118_88, &kBoardNamco118_95, &kBoardNamco118_154,
    &kBoardVrc1, &kBoardCamerica, &kBoardBnrom, &kBoardCprom, &kBoardColorDreams,
    &kBoardNrom, &kBoardMmc1, &kBoardMmc1a, &kBoardUxrom, &kBoardCnrom,
    &kBoardMmc3, &kBoardTxsrom, &kBoardTqrom, &kBoardAxrom, &kBoardGxrom,
};
const size_t kMappersCount = sizeof(kMappers) / sizeof(kMappers[0]);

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

const ZizBoard* hw_cart_board_row(uint32_t mapper) { return find_in(kMappers, kMappersCount, mapper); }

// The row of a number for the framework: a supported board's, else the row
// with no parts.
const ZizBoard& cart_board_of(uint32_t mapper) {
    if (const ZizBoard* row = hw_cart_board_row(mapper)) return *row;
    return kNoBoard;
}

uint32_t hw_cart_board_caps(const ZizBoard& row) {
    uint32_t caps = row.caps & kBoardDeclaredCaps;
    switch (row.watch) {
        case ZizWatch::A12Counter: caps |= kBoardWatchA12Edges | kBoardWatchCountsOnly; break;
        case ZizWatch::A12Banking: caps |= kBoardWatchA12Edges; break;
        default: break;
    }
    if (row.fetch_latch) caps |= kBoardFetchLatches;
    if (row.chr_read) caps |= kBoardPatternReads;
    if (row.chr_index) caps |= kBoardChrIndex;
    if (row.nt_read || row.nt_write) caps |= kBoardNtRouted;
    if (row.nt_a10) caps |= kBoardNtPage;
    if (row.read_snoop) caps |= kBoardReadSnoop;
    if (row.irq) caps |= kBoardOwnIrq;
    if (row.audio_level) caps |= kBoardAudio;
    if (row.ppu_sample) caps |= kBoardPpuSample;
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
