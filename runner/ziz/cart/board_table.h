// The board table: one row per supported board, with the board's handlers
// and its capability bits. The framework (hw_cart.cpp) finds the row of the
// loaded board once, at power-on, and binds it: the row's pointer and its
// capability bits go into the live board record `hw_board`, and its flags
// into the cartridge record (`a12_watch`, `cpu_clocked`, `late_clocked`).
// Every framework entry point then calls the bound row's handler; the PPU,
// the bus and the runtime read only the bits, never the board number.
//
// Adding a board
// --------------
// 1. In the family's boards_<family>.cpp, write the handlers and one
//    `const ZizBoard` row (designated initialisers, in field order; leave
//    out what the board does not have; variants of one chip share a
//    constexpr function that builds their rows). Declare the row in
//    cart_boards.h.
//    A variant of a chip whose handlers other rows already use gets its
//    own value of `variant` (an enum in the family file; 0 for the plain
//    chip), and the shared handlers ask board_variant() for it: they never
//    compare board numbers, so a new number for a known wiring is a new
//    row and nothing else.
// 2. Put the row's address into kMappers (board_table.cpp) at its place in
//    the fixed board order: the search takes the first row of a number.
// 3. Add it to Boards.TableKeepsOrderAndFlags (tests/cart/boards_test.cpp)
//    and to runner/ziz/MAPPERS.md; the quiet-path suite, the save/load run,
//    the random-write test and the RAM window check
//    (Boards.RamWindowDeclarationsMatchBehaviour, which fails a row whose
//    window is plain without the bit as well as one with the bit whose
//    window is not) then take images of the board by themselves.
//
// Handlers
// --------
// Every handler may be null; the default is what a board without that part
// gets. The handlers run with the record `hw_cart` as their state.
//
//   power_on        step 13 of power-on: the board's own registers and
//                   banking (the record's tail is already zeroed).
//                   Default: nrom_reset.
//   write_high      CPU writes to $8000-$FFFF. Default: ignored.
//   write_low       CPU writes to $4020-$7FFF, and to every address below
//                   $4020 as well on a board with kBoardLowWrites. Default:
//                   the cartridge RAM rule at $6000-$7FFF, ignored below.
//                   A board with write_low owns the RAM window's writes: it
//                   calls cart_wram_write where the RAM rule applies.
//   cpu_read        CPU reads of $4020-$7FFF: true when the board drives the
//                   bus (the byte in `value`, which comes in as the bus).
//                   Default: the cartridge RAM rule at $6000-$7FFF.
//   ram_window_plain  for a chip whose variants differ in their RAM window:
//                   whether the loaded variant's window is plain (as
//                   kBoardRamWindowPlain says), asked once at the end of
//                   power-on, when the image's memory sizes are known; the
//                   bit is then declared for that variant. Default: `caps`
//                   alone decides.
//   read_snoop      every CPU read of $8000-$FFFF once its byte is known.
//   cpu_clock       tick 0 of every CPU cycle (sets `cpu_clocked`; the
//                   board's power_on may clear the flag for a variant
//                   without a counter).
//   cpu_clock_late  tick 11 of every CPU cycle (sets `late_clocked`).
//   ppu_sample      tick 0 of every CPU cycle, after cpu_clock (which a
//                   board with this handler must have): what the
//                   board takes from the PPU's outputs (the read strobe
//                   `ppu.rd`) as the last dot left them. While the PPU's
//                   steps are owed it runs inside their catch-up, at the
//                   same point among the dots, so it may change only state
//                   that the CPU reaches through a bus access (which brings
//                   the PPU up to date first) or the board's IRQ, within the
//                   line starts below.
//   line_starts_before_irq  for a board that follows the PPU: how many of
//                   the PPU's coming line starts (at most one a line, within
//                   a few dots of its first dot) cannot change the board's
//                   IRQ output (UINT32_MAX while none can): the PPU may run
//                   that far behind the CPU. Without it such a board keeps
//                   the PPU up to date every CPU cycle.
//   irq             the board's IRQ output. Default: `irq_out`.
//   ppu_watch       the PPU address bus after every full dot (sets
//                   `a12_watch`); `watch` below says what it looks at.
//   a12_clocks_before_irq  how many A12 counter clocks from now cannot
//                   raise the IRQ (UINT32_MAX while it is off): the PPU may
//                   run that far behind the CPU. Default: UINT32_MAX.
//   a12_may_run_late  whether the watch may run after the CPU has moved on
//                   (with hw.cycles set back to the dot's cycle): only when
//                   it changes nothing the CPU sees but the IRQ, within the
//                   clocks above. Default: false.
//   chr_read        every PPU pattern read with the read strobe; returns the
//                   byte. For boards that change or track pattern reads.
//                   Default: the byte through `chr_off`.
//   chr_index       the CHR buffer index of a pattern address for the render
//                   services, for boards whose banking is not `chr_off`.
//   fetch_latch     called at every full dot with the read strobe
//                   inactive. A pattern read through the default path with
//                   no trigger pending arms one (`pattern_pending`,
//                   `pattern_addr`), which this takes (returning at once
//                   when none is pending); a board that counts the reads of
//                   each strobe itself ends the strobe here.
//   ppu_data_read   the start of every CPU read of $2007.
//   nt_a10          the CIRAM page (0 or $400) of a nametable address.
//                   Default: the page `mirroring` (or four-screen) gives.
//   nt_read, nt_write  let the board supply or swallow a nametable access
//                   (true when it takes it); both or neither.
//   audio_level     the board's sound for this CPU cycle, in mixer units.
//   prg_is_stable   asked only with more than 256 KB of PRG: false while
//                   the PRG mapping may change during the frame. Default:
//                   true.
//   save_slot       the memories of battery slot `slot` (a board whose save
//                   memory is not the RAM's battery-backed part). Default:
//                   cart_standard_save_slot.
//   hash, dump      the board's own values of the hardware hash (after the
//                   common values) and its own dump lines (before the
//                   common lines). Default: none.
//
// Capability bits
// ---------------
// `caps` declares what no handler says; the framework adds one bit per
// handler that the fast paths must know of, so a row cannot have the
// handler without the bit. The live bits are in `hw_board.caps`. Bits that
// allow a fast path are set only where it is safe, so a row that leaves a
// bit out takes the full path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// What the board's PPU address watch looks at (kBoardWatch* bits).
enum class ZizWatch : uint8_t {
    None,          // no watch
    A12Counter,    // A12 changes only, and only to clock an IRQ counter
    A12Banking,    // A12 changes only, and they re-bank (the MMC1)
    EveryAddress,  // every address: banking or lines follow the PPU address
};

// Declared in `caps`.
// The RAM window $6000-$7FFF is only the cartridge RAM rule (or nothing),
// in a bank no PPU activity changes: an access there neither sees nor
// changes anything of the PPU's, so the bus need not bring the PPU up to
// date first.
constexpr uint32_t kBoardRamWindowPlain = 1u << 0;
// The board also receives every CPU write below $4020 (write_low).
constexpr uint32_t kBoardLowWrites = 1u << 1;
// The board's sound exists only on the Famicom.
constexpr uint32_t kBoardFamicomAudio = 1u << 2;
// The Disk System RAM adapter: its RAM fills $6000-$DFFF in one piece
// (`wram`[address - $6000]), and the machine has a disk drive and media.
constexpr uint32_t kBoardDiskSystem = 1u << 3;
// The board follows the PPU's fetches into state the CPU sees (its
// registers, its IRQ, the RAM it lets the CPU write): the PPU is brought up
// to date every CPU cycle and never left owed, unless the row bounds how far
// it may run behind (line_starts_before_irq).
constexpr uint32_t kBoardFollowsPpu = 1u << 4;
constexpr uint32_t kBoardDeclaredCaps = (1u << 8) - 1;

// Set when the row is bound.
// The watch acts only on a change of A12 (ZizWatch::A12Counter, A12Banking).
constexpr uint32_t kBoardWatchA12Edges = 1u << 8;
// The watch only clocks an IRQ counter: it never changes banking, so the
// bytes a span of fetches reads stay where they are (ZizWatch::A12Counter).
// It counts A12 rises that come kHwCartA12Filter or more cycles after the
// last fall, and keeps nothing else but A12 and the cycle it fell.
constexpr uint32_t kBoardWatchCountsOnly = 1u << 9;
// fetch_latch: the board must see every dot's read strobe, so the PPU runs
// no whole tile groups or blank-dot runs for it.
constexpr uint32_t kBoardFetchLatches = 1u << 10;
// chr_read: pattern reads go to the board, never through fixed pages.
constexpr uint32_t kBoardPatternReads = 1u << 11;
constexpr uint32_t kBoardChrIndex = 1u << 12;   // chr_index
// nt_read, nt_write: nametable reads go to the board, never through fixed
// pages.
constexpr uint32_t kBoardNtRouted = 1u << 13;
constexpr uint32_t kBoardNtPage = 1u << 14;     // nt_a10
// read_snoop: whole-instruction steps, which skip the bus, are refused (as
// for kBoardLowWrites).
constexpr uint32_t kBoardReadSnoop = 1u << 15;
constexpr uint32_t kBoardOwnIrq = 1u << 16;     // irq
constexpr uint32_t kBoardAudio = 1u << 17;       // audio_level
constexpr uint32_t kBoardPpuSample = 1u << 18;  // ppu_sample

// The running polynomial of the board's part of the hardware hash: the
// first value starts it, every further value v gives h * 131 + v.
struct ZizCartHash {
    uint64_t h = 0;
    bool started = false;
    void add(uint64_t v) {
        h = started ? h * 131 + v : v;
        started = true;
    }
    // Every byte of a range, one value each.
    void bytes(const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        for (size_t i = 0; i < n; ++i) add(b[i]);
    }
};

// One memory of a battery slot.
struct ZizCartPart {
    uint8_t* data;
    size_t size;
};

struct ZizBoard {
    uint32_t number = 0;               // iNES mapper number
    const char* name = nullptr;        // display name
    ZizWatch watch = ZizWatch::None;   // what ppu_watch looks at
    uint8_t ram_default = 0;           // cartridge RAM when no image describes it
    uint8_t variant = 0;               // which wiring of a shared chip (values named by the family file)
    uint32_t caps = 0;                 // declared capability bits (kBoardDeclaredCaps)
    uint16_t exram_state = 0;          // bytes of `exram` that are board state (memory hash, dump)

    void (*power_on)() = nullptr;
    void (*write_high)(uint16_t addr, uint8_t value) = nullptr;
    void (*write_low)(uint16_t addr, uint8_t value) = nullptr;
    bool (*cpu_read)(uint16_t addr, uint8_t& value) = nullptr;
    bool (*ram_window_plain)() = nullptr;
    void (*read_snoop)(uint16_t addr, uint8_t value) = nullptr;
    void (*cpu_clock)() = nullptr;
    void (*cpu_clock_late)() = nullptr;
    void (*ppu_sample)() = nullptr;
    uint32_t (*line_starts_before_irq)() = nullptr;
    bool (*irq)() = nullptr;
    void (*ppu_watch)(uint16_t vbus) = nullptr;
    uint32_t (*a12_clocks_before_irq)() = nullptr;
    bool (*a12_may_run_late)() = nullptr;
    uint8_t (*chr_read)(uint16_t addr) = nullptr;
    uint32_t (*chr_index)(uint16_t addr) = nullptr;
    void (*fetch_latch)() = nullptr;
    void (*ppu_data_read)() = nullptr;
    uint16_t (*nt_a10)(uint16_t addr) = nullptr;
    bool (*nt_read)(uint16_t addr, bool reading, uint8_t& value) = nullptr;
    bool (*nt_write)(uint16_t addr, uint8_t value) = nullptr;
    double (*audio_level)() = nullptr;
    bool (*prg_is_stable)() = nullptr;
    int (*save_slot)(int slot, ZizCartPart out[3]) = nullptr;
    void (*hash)(ZizCartHash& h) = nullptr;
    void (*dump)(FILE* out) = nullptr;
};

// The supported boards in their fixed order: the feature list of the
// machine. A number's row is the first with that number.
extern const ZizBoard* const kMappers[];
extern const size_t kMappersCount;

// The row of a supported board, or null.
const ZizBoard* hw_cart_board_row(uint32_t mapper);

// All capability bits of a row: its declared bits and those its handlers
// and watch kind imply.
uint32_t hw_cart_board_caps(const ZizBoard& row);

// The live board: the bound row (never null) and its capability bits (with
// the RAM window bit of the loaded variant once it is powered on).
struct ZizBoardLive {
    const ZizBoard* row;
    uint32_t caps;
};
extern ZizBoardLive hw_board;

// Binds the board of hw_cart.mapper (power-on does; so does a test that
// changes the number): the row into hw_board, its flags into hw_cart. The
// row comes from kMappers; a number without one binds a board that has no
// parts.
void hw_cart_bind_board();
